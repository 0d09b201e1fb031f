#pragma once
// The table comparison without its window: two tables of the main schema compared column by column,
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

    // -- the Part's fields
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

    // -- operations
    // Compares the layouts of tbl1 (left) and tbl2 (right) of the main schema; False with lastError.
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
    bool readLayout(const QString& Table, TTableLayout& L, QSet<QString>& Generated);
    void fillLayoutRows(const TFieldLayout& F, int Side, int C);
    bool rowMissing(int Row) const;

    QStringList fCompared;
    QStringList fKeyLiterals;
    QSet<QString> fGenerated1, fGenerated2;  // ASCII-lower names of the generated columns
    QSet<QString> fFixSet;
};
