#pragma once
// The table comparison without its window: two tables of one connection compared column by column,
// then row by row (by a shared one-column primary key or by rowid), and the fixes that make the
// right table's rows equal to the left one's, run all or nothing.
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include "KvdTableLayout.h"
#include "TStringGrid.h"

class TSQLite3Database;

namespace KvdCompCore {
// In front of both values of a differing pair in the data grid; not shown.
extern const QString DiffMarker;
// The right-side key text of a row the right table lacks.
extern const QString NullRowMarker;
constexpr int RowsPerColumn = 8;
// The reference-field list's first item, which names no column.
extern const QString AlwaysExpand;
// The right-side key text of a row whose key is NULL: no row of the right table can match it.
extern const QString NullKeyText;
// The text without a leading DiffMarker.
QString StripMarker(const QString& S);
}  // namespace KvdCompCore

// The view styles of the data grid, in the radio group's order.
enum TCompViewStyle { cvsDiffOnly = 0, cvsDiffAndLeft = 1, cvsAll = 2 };

// Which help picture or fix button the help panel explains.
enum TCompHelpTopic { chTableDiffs, chDataMain, chDataDiffs, chDataSelRow, chFixLeft, chFixRight, chFixInsert };
struct TCompHelp {
    QString Header;  // "- " + title + " -"
    QString Text;
};

class TKvdCompCore {
public:
    TKvdCompCore();
    TKvdCompCore(const TKvdCompCore&) = delete;
    TKvdCompCore& operator=(const TKvdCompCore&) = delete;

    // -- the comparison's state: the connection, the two tables and their layouts, the key
    TSQLite3Database* fdb = nullptr;
    QString stbl1, stbl2;
    TTableLayout ftbl1, ftbl2;
    QString keyField;
    QString lastError;
    bool fRowUpdating = true;

    // -- the three grids the window shows
    TStringGrid sgTableComp;
    TStringGrid sgDataComp;
    TStringGrid sgRowData;

    // -- what the labels and pages show
    QString Caption;
    int Sames = 0, Missing = 0, PropDiffs = 0;
    bool Equivalent = false, Unequivalent = false, CanCompareData = false;
    QString NoKeyReason;  // why the rows cannot be matched, empty when they can
    bool DataPageVisible = false, FixesPageVisible = false;
    int ActivePage = 0;  // 0 layout, 1 data, 2 fixes
    QStringList ViewFields;  // the reference-field list, AlwaysExpand first
    QString ViewField;       // the chosen item
    int ViewStyle = cvsDiffAndLeft;
    int TotRowDiffs = 0, TotDataDiffs = 0;
    QString CountNote, DataHeader, DataQuery;
    int SelDataRow = -1, SelDetailRow = -1;
    QString SelRowKeyField, TotDataSelDiffs, DiscrepIdx;
    bool FixRightEnabled = false, FixLeftEnabled = false, FixInsertEnabled = false, ViewFixesEnabled = false;
    QStringList Fixes;  // the fix list, each statement after two blanks
    QString FixRefused;  // why the last request made no fix, empty when it did or only switched pages

    // -- operations
    // Compares the layouts of tbl1 (left) and tbl2 (right), tables of main or "schema.table" of an
    // attached database; False with lastError.
    bool compare(TSQLite3Database* db, const QString& tbl1, const QString& tbl2);
    bool buildLayoutCompare();
    // The rows: False with lastError (the window's notice adds "Error: " and ".").
    bool buildDataCompare();
    void applyViewStyle();
    void showRowDetail(int Row);
    void selectDetailRow(int Row);
    void checkFixButtons();
    // By the button's Tag (1 right, 2 left, 3 insert): True when a new fix went into the list.
    bool requestFix(int Tag);
    void removeFix(int Index);
    void clearFixes();
    // The script lines (empty without fixes).
    QStringList fixScript() const;
    // Runs every fix in one transaction, each changing exactly one row; False with lastError, nothing
    // applied, the fixes kept.
    bool applyFixes();
    // The help panel's texts.
    TCompHelp help(TCompHelpTopic Topic) const;
    // Forgets DB when it is the compared connection; True then.
    bool ForgetConnection(TSQLite3Database* DB);

    // The key literal of a data row as SQLite writes it; empty for none.
    QString keyLiteral(int Row) const { return Row >= 1 && Row < fKeyLiterals.size() + 1 ? fKeyLiterals[Row - 1] : QString(); }
    // The names of the compared columns (left names), in the data grid's order.
    QStringList comparedColumns() const { return fCompared; }

private:
    bool readLayout(const QString& Schema, const QString& Table, TTableLayout& L, QSet<QString>& Generated,
                    bool& NoRowid);
    // Side 1 (left) or 2 as SQL, with its schema when not main; Quoted always quotes the table.
    QString tableSQL(int Side, bool Quoted) const;
    bool sharedColumns(QStringList& Shared, QStringList& Fields) const;
    // The first rowid name no column of either table shadows; empty when all are.
    QString rowidName() const;
    QString keyProblem(bool ByKey) const;
    void fillLayoutRows(const TFieldLayout& F, int Side, int C);
    bool rowMissing(int Row) const;
    bool nullKey(int Row) const { return keyLiteral(Row) == QLatin1String("NULL"); }

    QStringList fCompared;
    QStringList fKeyLiterals;
    QSet<QString> fGenerated1, fGenerated2;
    bool fNoRowid1 = false, fNoRowid2 = false;  // WITHOUT ROWID
    bool fByRowid = false;                      // keyField is a rowid name
    QString fSchema1, fSchema2;                 // empty for main
    QString fTable1, fTable2;                   // the names in their schema  // ASCII-lower names of the generated columns
    QSet<QString> fFixSet;
    QHash<QString, QString> fFixSources;  // an UPDATE fix -> the count of its source row
};
