#pragma once
// The table layout records, the reader of a table and its CREATE TABLE statement, and the
// table SQL generator.
#include <QString>
#include <QHash>
#include <QList>
#include <QtGlobal>
#include "TStringList.h"
#include "KvdFKeyLayout.h"
#include "KvdIdxLayout.h"
#include "KvdTrigLayout.h"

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
    // Read from pragma_table_xinfo because the CREATE TABLE parser refused the table: the
    // designers must not rebuild it.
    bool layoutRefused = false;
};

// Conflict clauses, shared by every constraint reader and writer.
QString ConflictClauseSQL(int Code);
int ConflictClauseIndex(const QString& Text);
bool HasConflictClause(const QString& Text);

// What the generator writes for a default value (empty: no default).
QString DefaultValueSQL(const QString& fDefVal);
// The type the generator writes for a column.
QString WrittenColumnType(const TFieldLayout& c);

namespace KvdTableLayout {
// Records
void clrTableLayout(TTableLayout& tbl);
void clrFieldLayout(TFieldLayout& col);
// Inserts col into tbl; names are made unique within tbl (the designer's current layout).
void addCol(TTableLayout& tbl, TFieldLayout& col, int atIdx);
// Position of the first column whose name, upper-cased, equals name trimmed, without
// blanks and upper-cased; -1 when none.
int findColumnIn(const TTableLayout& layout, const QString& name);

// Reading
bool convDBTableToLayout(TSQLite3Database* dbLink, const QString& dbName, const QString& dbTableName,
                         TTableLayout& tblLayout);
// The same on a plain connection handle, with an optional master-table snapshot.
bool convDBTableToLayoutOn(sqlite3* db, TSQLite3MasterSnapshot* snap, const QString& dbName, const QString& dbTableName,
                           TTableLayout& tblLayout);
// A table the CREATE TABLE parser refuses, read from pragma_table_xinfo (columns that are not
// hidden: name, type, notnull, dflt_value, pk) and its master rows (indexes with SQL,
// triggers); layoutRefused is set. False when the table cannot be read at all.
bool convDBTableToLayoutXInfo(TSQLite3Database* dbLink, const QString& dbName, const QString& dbTableName,
                              TTableLayout& tblLayout);
bool parseTable(const QString& sTableCreateCSV, TStringList& slTableColSpec, TTableLayout& t);
// parseTable that also tells whether every part of the statement was read exactly.
bool parseTableExact(const QString& sTableCreateCSV, TStringList& slTableColSpec, TTableLayout& t, bool& exact);
qintptr splitTableCols(const QString& tblColDefs, TStringList& colResults);
qintptr splitTableColDefs(const QString& tblColDefs, TStringList& colResults);

// Writing
// hasConnection: the designer holds a connection (a new table name is then cleaned for SQLite).
QString convTableLayoutToSQL(TTableLayout& tbl, bool hasConnection = false);
QString convTableAlteredCols(TTableLayout& tbl);
int checkPKeyKind(TTableLayout& tbl);
bool checkTableDependantsDiffer(TTableLayout& tbl);
// False where a dependant could not be renamed; the reasons, one a line, go to sReason.
bool convTableDependants(TTableLayout& tbl, QString* sReason = nullptr);
// The statement a rebuild re-creates a dependant with: its stored CREATE text byte for byte while
// its record is as read, the stored text with the renamed columns written into it where only the
// renames changed the record, '' where the record itself must be written (edited in its
// designer, or made there). Renames: old column name (ASCII lower case) = new name.
QString storedIndexSQL(const TIndexLayout& i, const QHash<QString, QString>& Renames);
QString storedTriggerSQL(const TTriggerLayout& t, const QHash<QString, QString>& Renames);
// The column renames of tbl for those: every column whose OldName differs from its name.
QHash<QString, QString> columnRenames(const TTableLayout& tbl);
} // namespace KvdTableLayout
