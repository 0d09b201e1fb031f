#pragma once
// The table layout records, the CREATE TABLE reader and the table SQL generator.
#include <QString>
#include <QList>
#include <QtGlobal>
#include "TStringList.h"
#include "KvdFKey.h"
#include "KvdIdx.h"
#include "KvdTrig.h"

class TSQLite3Database;
struct sqlite3;
class TSQLite3MasterSnapshot;

struct TFieldLayout {
    bool allowNull = false;
    bool isUnique = false;
    bool isPK = false;
    bool isAscend = false;
    bool isAutoInc = false;
    qintptr fNotNullConflict = 0;
    qintptr fUniqueConflict = 0;
    qintptr fPrimConflict = 0;
    QString fName;
    QString fType;
    QString fCollation;
    QString fDefVal;
    QString fCheckFunc;
    QString fComment;
    QString fForeignKey;
    QString fConstraintName;
    QString fVarSpec;
    QString OldName;
    QString OldType;
    QString OldCollation;
    QString OldDefVal;
    QString OldCheckFunc;
    QString OldComment;
    QString OldForeignKey;
};
using TFieldList = QList<TFieldLayout>;

struct TTableLayout {
    bool isTemp = false;
    bool isVirtual = false;
    bool ifNotEx = false;
    bool dropExisting = false;
    bool noRowID = false;
    QString dbName;
    QString tblName;
    QString OldName;
    QString virtualType;
    QString colReassigns;
    TFieldList Cols;
    TFKeyList FKeys;
    TIndexList Idxs;
    TTriggerList Trigs;
};

// Conflict clauses, shared by every constraint reader and writer.
QString ConflictClauseSQL(int Code);
int ConflictClauseIndex(const QString& Text);
bool HasConflictClause(const QString& Text);

// What the generator writes for a default value (empty: no default).
QString DefaultValueSQL(const QString& fDefVal);
// The type the generator writes for a column.
QString WrittenColumnType(const TFieldLayout& c);

class TfrmKvdTblDesign {
public:
    // Records
    static void clrTableLayout(TTableLayout& tbl);
    static void clrFieldLayout(TFieldLayout& col);
    // Inserts col into tbl; names are made unique within tbl (the designer's current layout).
    static void addCol(TTableLayout& tbl, TFieldLayout& col, int atIdx);
    // Position of the column of layout whose name matches name (see findColumn).
    static int findColumnIn(const TTableLayout& layout, const QString& name);
    // findColumn on the designer's current layout.
    int findColumn(const QString& name) const { return findColumnIn(FCurLayout, name); }

    // Reading
    static bool convDBTableToLayout(TSQLite3Database* dbLink, const QString& dbName, const QString& dbTableName,
                                    TTableLayout& tblLayout);
    // The same on a plain connection handle, with an optional master-table snapshot.
    static bool convDBTableToLayoutOn(sqlite3* db, TSQLite3MasterSnapshot* snap, const QString& dbName,
                                      const QString& dbTableName, TTableLayout& tblLayout);
    static bool parseTable(const QString& sTableCreateCSV, TStringList& slTableColSpec, TTableLayout& t);
    // parseTable that also tells whether every part of the statement was read exactly.
    static bool parseTableExact(const QString& sTableCreateCSV, TStringList& slTableColSpec, TTableLayout& t,
                                bool& exact);
    static qintptr splitTableCols(const QString& tblColDefs, TStringList& colResults);
    static qintptr splitTableColDefs(const QString& tblColDefs, TStringList& colResults);

    // Writing
    // hasConnection: the designer holds a connection (a new table name is then cleaned for SQLite).
    static QString convTableLayoutToSQL(TTableLayout& tbl, bool hasConnection = false);
    static QString convTableAlteredCols(TTableLayout& tbl);
    static int checkPKeyKind(TTableLayout& tbl);
    static bool checkTableDependantsDiffer(TTableLayout& tbl);
    // False where a dependant could not be renamed; the reasons, one a line, go to sReason.
    static bool convTableDependants(TTableLayout& tbl, QString* sReason = nullptr);

    // The designer's current layout, which findColumn reads.
    TTableLayout FCurLayout;
};
