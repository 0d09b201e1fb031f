/*
 * Compares two tables of one connection, first their layouts and then their data, and collects SQL
 * statements that level the differences. compare resolves the names and fills sgTableComp;
 * buildDataCompare reads the shared columns back out of that grid, so it needs a finished layout
 * comparison. Its query fills sgDataComp, showRowDetail turns one row of it into sgRowData, and
 * requestFix builds a statement from the line selected there. applyFixes runs the collected
 * statements in one transaction. Side 1 is the left table and side 2 the right one throughout.
 */
#include "KvdCompCore.h"

#include "StdSQLite3.h"
#include "StdSQLite3Schema.h"
#include "StdToolsGrid.h"
#include "StdToolsLists.h"

#include <sqlite3.h>
#include <exception>

namespace KvdCompCore {
// Put in front of both texts of a differing pair in sgDataComp. The column widths, the difference
// count and the fix buttons all depend on it, so it has to be stripped before a cell is used as a
// value.
const QString DiffMarker = QStringLiteral("<\u00EF\u00F9>");
// Stands in the key column of the second table when a row has no partner. It is placed between
// single quotes in the compare query, so it must not contain one itself.
const QString NullRowMarker = QStringLiteral("<#NULLROW>");
const QString AlwaysExpand = QStringLiteral("  ( Always expand ) ");
const QString NullKeyText = QStringLiteral("NULL key: cannot be matched");

QString StripMarker(const QString& S)
{
    return S.startsWith(DiffMarker) ? S.mid(DiffMarker.size()) : S;
}
}  // namespace KvdCompCore

using namespace KvdCompCore;

namespace {
const int DefaultRowHeight = 18;
// The position is the row inside a column's block and must agree with the cases of propertyText.
// Row 0 holds the name and row 2 the constraints, and sharedColumns reads both by these offsets.
const char* const PropertyLabels[RowsPerColumn] = {"",         "Type:",    "Constraints:", "Collation:",
                                                   "Default:", "Comment:", "Check:",       "Foreign-Key:"};

// A name always in double quotes, inner quotes doubled.
QString Q(const QString& Name)
{
    return QuoteIdent(Name, false, true);
}
// A name bare, quoted only when it needs it.
QString B(const QString& Name)
{
    return QuoteIdent(Name);
}

// The text is more than display: sharedColumns looks for "P/K" in it to find the key, so that word
// cannot be changed here alone.
QString constraintsText(const TFieldLayout& F)
{
    QString s;
    if (F.isPK) s += QStringLiteral("P/K  ");
    if (!F.allowNull) s += QStringLiteral("Not Null  ");
    if (F.isUnique) s += QStringLiteral("Unique  ");
    return s.trimmed();
}

QString propertyText(const TFieldLayout& F, int Row)
{
    switch (Row) {
    case 0: return F.fName;
    case 1: return F.fType + F.fVarSpec;
    case 2: return constraintsText(F);
    case 3: return F.fCollation;
    case 4: return F.fDefVal;
    case 5: return F.fComment;
    case 6: return F.fCheckFunc;
    default: return F.fForeignKey;
    }
}

// Name as a table of DB: a table of main by that name, else "schema.table" of an attached
// database (either part may be in double quotes). Schema is left empty for main.
bool resolveTable(TSQLite3Database* DB, const QString& Name, QString& Schema, QString& Table)
{
    Schema.clear();
    Table = Name;
    // The whole name is tried in main first, so a table of main that has a dot in its own name
    // wins over a table of an attached database.
    if (DB->TableExists(Name, QStringLiteral("main"))) return true;
    TStringList schemas;
    if (!DB->QuerySingleColumn(schemas, QStringLiteral("SELECT name FROM pragma_database_list"), 0, false)) return false;
    for (int i = 0; i < schemas.Count(); ++i) {
        const QString s = schemas[i];
        // Each schema is tried bare and in double quotes, because its name may itself hold a dot
        // or a space. For the schema my db, the name "my db"."t""1" matches the quoted prefix, and
        // the rest is unquoted to t"1.
        for (const QString& prefix : {s, QuoteIdent(s, false, true)}) {
            if (!Name.startsWith(prefix + u'.', Qt::CaseInsensitive)) continue;
            QString t = Name.mid(prefix.size() + 1);
            if (t.size() >= 2 && t.startsWith(u'"') && t.endsWith(u'"'))
                t = t.mid(1, t.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
            // A prefix that fits without such a table is no failure yet; another schema name may
            // still match.
            if (!DB->TableExists(t, s)) continue;
            Schema = SameTextASCII(s, QStringLiteral("main")) ? QString() : s;
            Table = t;
            return true;
        }
    }
    return false;
}

// Undoes the hex() that the compare query puts around the quoted key, giving back the SQL literal
// as text: 37 becomes 7.
QString decodeHex(const QString& Hex)
{
    return QString::fromUtf8(QByteArray::fromHex(Hex.toLatin1()));
}
}  // namespace

TKvdCompCore::TKvdCompCore()
    : sgTableComp(5, 1, 1, 1), sgDataComp(2, 1, 2, 1), sgRowData(3, 1, 1, 1)
{
    ViewFields = {AlwaysExpand};
    ViewField = AlwaysExpand;
}

// Members are replaced only after both names are resolved, so a wrong name leaves the previous
// comparison as it was. stbl1 and stbl2 keep the names as given, for captions and messages, while
// fTable1 and fTable2 with their schemas go into the SQL.
bool TKvdCompCore::compare(TSQLite3Database* db, const QString& tbl1, const QString& tbl2)
{
    lastError.clear();
    try {
        if (!db) {
            lastError = QStringLiteral("Null DB Reference");
            return false;
        }
        QString schema1, schema2, table1, table2;
        if (!resolveTable(db, tbl1, schema1, table1) || !resolveTable(db, tbl2, schema2, table2)) {
            lastError = QStringLiteral("Table not found");
            return false;
        }
        fSchema1 = schema1;
        fSchema2 = schema2;
        fTable1 = table1;
        fTable2 = table2;
        stbl1 = tbl1;
        stbl2 = tbl2;
        fdb = db;
        return buildLayoutCompare();
    } catch (const std::exception&) {
        lastError = QStringLiteral("Exception Comparing Tables");
        return false;
    }
}

// Reads one side: its layout, the lower-cased names of its generated columns and whether it lacks
// a rowid. False when both layout readers fail or one of the two queries cannot be prepared.
bool TKvdCompCore::readLayout(const QString& Schema, const QString& Table, TTableLayout& L, QSet<QString>& Generated,
                              bool& NoRowid)
{
    Generated.clear();
    NoRowid = false;
    const QString schema = Schema.isEmpty() ? QStringLiteral("main") : Schema;
    if (!KvdTableLayout::convDBTableToLayout(fdb, Schema, Table, L)) {
        if (!KvdTableLayout::convDBTableToLayoutXInfo(fdb, Schema, Table, L)) return false;
    }
    // In SQLite's table_xinfo, hidden is 2 for virtual and 3 for stored generated columns. They
    // can be compared but not written, so the fixes need to know them.
    auto st = fdb->Prepare(QStringLiteral("SELECT name FROM pragma_table_xinfo(?1, ?2) WHERE hidden IN (2, 3)"));
    if (!st) return false;
    st->BindText(1, Table);
    st->BindText(2, schema);
    while (st->Step() == SQLITE_ROW) Generated.insert(AsciiLower(st->ColumnText(0)));
    // wr is 1 for a WITHOUT ROWID table. The parameters are numbered, so ?1 is the table and ?2
    // the schema in both queries whatever their place in the text. A table that is not listed
    // keeps NoRowid false.
    st = fdb->Prepare(QStringLiteral("SELECT wr FROM pragma_table_list WHERE schema = ?2 AND name = ?1 COLLATE NOCASE"));
    if (!st) return false;
    st->BindText(1, Table);
    st->BindText(2, schema);
    NoRowid = st->Step() == SQLITE_ROW && st->ColumnInt(0) != 0;
    return true;
}

// Writes one column's block of rows, starting at grid row C, into grid column Side (2 left, 3
// right). A shared column gets two calls with the same C: the first marks each non-empty property
// as different, and the second compares again with both sides filled and removes the marks that no
// longer hold.
void TKvdCompCore::fillLayoutRows(const TFieldLayout& F, int Side, int C)
{
    TStringGrid& g = sgTableComp;
    if (g.RowCount() < C + RowsPerColumn) g.SetRowCount(C + RowsPerColumn);
    bool differs = false;
    for (int r = 0; r < RowsPerColumn; ++r) {
        g.SetCells(1, C + r, QString::fromLatin1(PropertyLabels[r]));
        g.SetCells(Side, C + r, propertyText(F, r));
        // Clears the summary mark of an earlier call for this block; it is set again below only if
        // a difference remains.
        g.SetCells(0, C + r, QString());
        const bool d = g.Cells(2, C + r) != g.Cells(3, C + r);
        g.SetCells(4, C + r, d ? QStringLiteral(" ! ") : QString());
        differs = differs || d;
        g.SetRowHeights(C + r, r == 0 ? int(DefaultRowHeight * 1.5) : DefaultRowHeight);
    }
    g.SetCells(0, C, QStringLiteral("Column"));
    // The row under the block's heading carries the summary mark, which buildLayoutCompare counts
    // afterwards.
    if (differs) g.SetCells(0, C + 1, QStringLiteral("  !  "));
}

// Resets everything left of an earlier comparison, reads both layouts and pairs the columns by
// name. The left columns come first in their own order, with their partners beside them, and the
// columns found only on the right follow.
bool TKvdCompCore::buildLayoutCompare()
{
    try {
        // 1
        ClearGrid(sgTableComp, true, false);
        sgTableComp.SetRowCount(1);
        ActivePage = 0;
        // Fixes are finished SQL for the tables compared before, so they must not outlive a change
        // of tables.
        Fixes.clear();
        fFixSet.clear();
        fFixSources.clear();
        FixesPageVisible = DataPageVisible = false;
        ViewFixesEnabled = false;
        ClearGrid(sgDataComp, true, false);
        ClearGrid(sgRowData, true, false);
        fKeyLiterals.clear();
        fCompared.clear();
        Sames = Missing = PropDiffs = 0;
        Equivalent = Unequivalent = CanCompareData = false;
        NoKeyReason.clear();
        // 2
        if (!fdb || !readLayout(fSchema1, fTable1, ftbl1, fGenerated1, fNoRowid1) ||
            !readLayout(fSchema2, fTable2, ftbl2, fGenerated2, fNoRowid2)) {
            lastError = QStringLiteral("Could not read Table Layouts");
            return false;
        }
        // 3
        Caption = QStringLiteral("DB Comparison:   [ ") + stbl1 + QStringLiteral(" ]   vs.  [ ") + stbl2 +
                  QStringLiteral(" ]");
        sgTableComp.BeginUpdate();
        sgTableComp.SetColCount(5);
        sgTableComp.SetRowList(0, {QStringLiteral("Item"), QStringLiteral("Property"),
                                   stbl1 + QStringLiteral(" properties"), stbl2 + QStringLiteral(" properties"),
                                   QString()});
        // 4: the right names sorted as SQLite folds them, each with its index
        QList<QPair<QString, int>> right;
        for (int i = 0; i < ftbl2.Cols.size(); ++i) right.append({ftbl2.Cols[i].fName, i});
        // The search below goes through the whole list and does not need the order; sorting
        // decides how the columns found only on the right are listed at the end.
        std::stable_sort(right.begin(), right.end(),
                         [](const auto& a, const auto& b) { return CompareTextASCII(a.first, b.first) < 0; });
        int c = 1;
        for (const TFieldLayout& f : ftbl1.Cols) {
            fillLayoutRows(f, 2, c);
            const auto it = std::find_if(right.begin(), right.end(),
                                         [&](const auto& p) { return SameTextASCII(p.first, f.fName); });
            if (it == right.end()) {
                ++Missing;
            } else {
                fillLayoutRows(ftbl2.Cols[it->second], 3, c);
                // Taking the partner out leaves in the list just those right columns that have no
                // left one. The index has to be used before this, as the iterator is invalid
                // afterwards.
                right.erase(it);
                ++Sames;
            }
            c += RowsPerColumn;
        }
        for (const auto& p : right) {
            fillLayoutRows(ftbl2.Cols[p.second], 3, c);
            ++Missing;
            c += RowsPerColumn;
        }
        // 6
        int marked = 0;
        // Visits one row per block, the one under its heading, where fillLayoutRows leaves the
        // summary mark.
        for (int r = 1; r + 1 < sgTableComp.RowCount(); r += RowsPerColumn)
            if (sgTableComp.Cells(0, r + 1).trimmed() == QLatin1String("!")) ++marked;
        // A column present on one side has a name against an empty cell and is therefore always
        // marked. With 5 marked blocks and 2 missing columns, 3 shared columns differ in their
        // properties.
        PropDiffs = marked - Missing;
        // the mark column's header once a difference stays after the pairing
        if (marked > 0) sgTableComp.SetCells(4, 0, QStringLiteral(" ! "));
        sgTableComp.EndUpdate();
        // 7
        AutoSizeGridCols(sgTableComp, 4, 0, false, false, false, 6);
        // 8
        Equivalent = Sames >= 1 && Missing == 0 && PropDiffs == 0;
        Unequivalent = Sames == 0;
        QStringList shared, fields;
        // sharedColumns reads the grid, so this works only after all blocks are written. The names
        // it collects are dropped here; just the answer about a common key matters.
        NoKeyReason = Sames > 0 ? keyProblem(sharedColumns(shared, fields)) : QString();
        CanCompareData = Sames > 0 && NoKeyReason.isEmpty();
        return true;
    } catch (const std::exception&) {
        lastError = QStringLiteral("Exception loading Tables to Compare");
        return false;
    }
}

// The shared columns in the layout grid's order, the last one that is a primary-key column on both
// sides first; True when there is one. Fields gets every name of both sides.
bool TKvdCompCore::sharedColumns(QStringList& Shared, QStringList& Fields) const
{
    QSet<QString> sharedSet;
    bool byKey = false;
    for (int r = 1; r < sgTableComp.RowCount(); ++r) {
        // Only the first row of a block has "Column" in its first cell, so this finds the blocks
        // without relying on their spacing.
        if (!sgTableComp.Cells(0, r).trimmed().toUpper().startsWith(QLatin1String("COL"))) continue;
        const QString l = sgTableComp.Cells(2, r), rt = sgTableComp.Cells(3, r);
        Fields << l.trimmed() << rt.trimmed();
        // A column without a partner still goes into Fields, but not into Shared.
        if (l.isEmpty() || !SameTextASCII(l, rt) || sharedSet.contains(AsciiLower(l))) continue;
        sharedSet.insert(AsciiLower(l));
        // Two rows below the name are the constraints. The key must be marked on both sides,
        // otherwise it could not identify rows in both tables.
        const bool pk = sgTableComp.Cells(2, r + 2).contains(QLatin1String("P/K")) &&
                        sgTableComp.Cells(3, r + 2).contains(QLatin1String("P/K"));
        if (pk) {
            // Putting the key first lets the caller take it with first(): columns a, id (key), b
            // end as id, a, b.
            Shared.prepend(l);
            byKey = true;
        } else {
            Shared.append(l);
        }
    }
    return byKey;
}

// Picks the name under which the rowid is read in both tables. A real column called rowid, _rowid_
// or oid hides that name in SQLite, so the first one that neither table uses as a column is taken;
// the result is empty when none is left.
QString TKvdCompCore::rowidName() const
{
    auto shadows = [](const TTableLayout& L, const QString& Name) {
        return std::any_of(L.Cols.cbegin(), L.Cols.cend(), [&](const TFieldLayout& c) { return SameTextASCII(c.fName, Name); });
    };
    for (const char* n : {"rowid", "_rowid_", "oid"}) {
        const QString name = QString::fromLatin1(n);
        if (!shadows(ftbl1, name) && !shadows(ftbl2, name)) return name;
    }
    return QString();
}

// An empty answer means that rows can be matched, either by a shared key or by the rowid of both
// tables. buildLayoutCompare uses it to offer the data comparison and buildDataCompare asks again
// before it builds its query.
QString TKvdCompCore::keyProblem(bool ByKey) const
{
    if (ByKey || (!fNoRowid1 && !fNoRowid2 && !rowidName().isEmpty())) return QString();
    return QStringLiteral("These tables share no single-column key and one has no rowid");
}

// Builds and runs the query for differing rows, loads them into sgDataComp, marks the differing
// pairs and opens the first row. False with lastError set also covers tables without a
// discrepancy, so false does not always mean a failure.
bool TKvdCompCore::buildDataCompare()
{
    // The page is hidden first and shown again only at the very end, so no refusal on the way
    // leaves old data on display.
    DataPageVisible = false;
    if (ActivePage == 1) ActivePage = 0;
    fRowUpdating = true;
    bool result = false;
    int missing = 0, diffs = 0;
    try {
        if (!fdb) {
            lastError = QStringLiteral("Null DB Reference");
        } else {
            // 1: the groups' names
            QStringList shared, fields;
            const bool byKey = sharedColumns(shared, fields);
            // 2
            TStringList list;
            for (const QString& f : fields) list.Add(f);
            // A column found on one side brought an empty name along, and a shared one came twice.
            RemoveEmptyLines(list);
            SortStringsCI(list);
            RemoveDuplicateLines(list);
            ViewFields = QStringList{AlwaysExpand} + list.ToQStringList();
            // The chosen column survives a new comparison as long as either table still has it.
            if (!ViewFields.contains(ViewField)) ViewField = AlwaysExpand;
            // 3
            if (shared.isEmpty()) {
                lastError = QStringLiteral(
                    "These Tables have nothing in common - Only tables with some similar columns are comparable");
            } else if (const QString why = keyProblem(byKey); !why.isEmpty()) {
                lastError = why;
            } else {
                // 4
                keyField = byKey ? shared.first() : rowidName();
                fByRowid = !byKey;
                // With a key, the first shared column does the matching and needs no comparison of
                // its own. Matched by rowid, every shared column is compared.
                fCompared = byKey ? shared.mid(1) : shared;
                // 5
                const QString k = Q(keyField);
                // The order of the result columns is fixed: the left key, the right key or the
                // marker, then a left and a right value for each compared column, and last the key
                // literal. The loops over sgDataComp rely on it: from 2 on, even columns are left
                // and odd ones right.
                QString select = QStringLiteral("A.") + k + QStringLiteral(", ifNull(B.") + k + QStringLiteral(",'") +
                                 NullRowMarker + QStringLiteral("') AS TableB");
                // IS NOT is used because it also decides about NULL: NULL against 'x' counts as
                // different and NULL against NULL as equal, whereas <> would yield NULL and lose
                // the row. The first condition keeps left rows without a partner.
                QString where = QStringLiteral("WHERE (B.") + k + QStringLiteral(" IS NULL) OR (A.") + k +
                                QStringLiteral(" IS NOT B.") + k + u')';
                for (const QString& c : fCompared) {
                    select += QStringLiteral(", A.") + Q(c) + QStringLiteral(",B.") + Q(c);
                    where += QStringLiteral(" OR (A.") + Q(c) + QStringLiteral(" IS NOT B.") + Q(c) + u')';
                }
                // quote() turns the key into an SQL literal of its own type and hex() reduces that
                // to digits and letters, so no comma, quote or line break can disturb the CSV. The
                // number 7 arrives as 37, the code of its one digit.
                select += QStringLiteral(", hex(quote(A.") + k + QStringLiteral("))");
                // The LEFT JOIN starts from the left table, so rows that exist only in the right
                // one do not appear. The text is kept in a member and run as it stands.
                DataQuery = QStringLiteral("SELECT ") + select + QStringLiteral("\r\nFROM ") + tableSQL(1, false) +
                            QStringLiteral(" AS A LEFT JOIN ") + tableSQL(2, false) + QStringLiteral(" AS B ON A.") + k +
                            QStringLiteral("=B.") + k + QStringLiteral("\r\n") + where +
                            QStringLiteral("\r\nLIMIT 1000;");
                TStringList lines;
                if (!fdb->QueryToCSV(lines, DataQuery, true, false, -1, -1, false)) {
                    lastError = QStringLiteral("Compare Query Error: ") + fdb->LastError();
                } else if (lines.Count() < 2) {
                    // 6
                    lastError = QStringLiteral("Could not find a single Discrepancy in the Data");
                } else {
                    // 7
                    CountNote = lines.Count() - 1 < 1000 ? QStringLiteral("  (Showing All) ")
                                                         : QStringLiteral("  (Showing first 1000) ");
                    // 8: the key literals leave the grid
                    sgDataComp.BeginUpdate();
                    CSVToGrid(sgDataComp, lines, u',');
                    const int lit = sgDataComp.ColCount() - 1;
                    fKeyLiterals.clear();
                    // The list has no entry for the header: entry 0 belongs to grid row 1. It must
                    // be filled before the next line cuts the column off, and the pairs below are
                    // right only once that column is gone.
                    for (int r = 1; r < sgDataComp.RowCount(); ++r) fKeyLiterals << decodeHex(sgDataComp.Cells(lit, r));
                    sgDataComp.SetColCount(lit);
                    sgDataComp.SetFixedCols(2);
                    sgDataComp.SetFixedRows(1);
                    for (int r = 1; r < sgDataComp.RowCount(); ++r) {
                        // several rows may hold a NULL key: none can be matched or named by a fix
                        if (nullKey(r)) {
                            sgDataComp.SetCells(1, r, NullKeyText);
                            continue;
                        }
                        if (rowMissing(r)) {
                            // Counted once for the whole row. Its right cells come from no row at
                            // all, so comparing them would count false value differences.
                            ++missing;
                            continue;
                        }
                        for (int c = 2; c + 1 < sgDataComp.ColCount(); c += 2) {
                            const QString a = sgDataComp.Cells(c, r), b = sgDataComp.Cells(c + 1, r);
                            if (a == b) continue;
                            // Both texts were read before either cell is changed, and both sides
                            // get the marker, so later code may test just one of them. diffs
                            // therefore counts differing pairs, not rows.
                            sgDataComp.SetCells(c, r, DiffMarker + a);
                            sgDataComp.SetCells(c + 1, r, DiffMarker + b);
                            ++diffs;
                        }
                    }
                    sgDataComp.EndUpdate();
                    // 9
                    AutoSizeGridCols(sgDataComp, 4, 0, false, true, false, 6);
                    sgDataComp.SetCells(0, 0, byKey ? QStringLiteral("PK") : keyField);
                    // The widths depend on the markers set above, and the row detail reads the
                    // finished grid, so both steps come after the marking.
                    applyViewStyle();
                    showRowDetail(1);
                    DataPageVisible = true;
                    ActivePage = 1;
                    result = true;
                }
            }
        }
    } catch (const std::exception&) {
        lastError = QStringLiteral("Fatal Exception reading Table Data");
        result = false;
    }
    // 10
    TotRowDiffs = missing;
    // The totals are set on the failing paths as well; a comparison refused before any row was
    // read reports 0.
    TotDataDiffs = diffs;
    DataHeader = QStringLiteral("Data discrepancies between \"") + stbl1 + QStringLiteral("\" and \"") + stbl2 +
                 u'"';
    fRowUpdating = false;
    return result;
}

// Names a table for SQL. A schema is always quoted and is left out for main; Quoted forces quotes
// around the table name too, otherwise it gets them only when it needs them.
QString TKvdCompCore::tableSQL(int Side, bool Quoted) const
{
    const QString& t = Side == 1 ? fTable1 : fTable2;
    const QString& schema = Side == 1 ? fSchema1 : fSchema2;
    const QString name = Quoted ? Q(t) : B(t);
    return schema.isEmpty() ? name : Q(schema) + u'.' + name;
}

// Tests the right key's column, where the query puts the marker for a left row without a partner.
bool TKvdCompCore::rowMissing(int Row) const
{
    return sgDataComp.Cells(1, Row).trimmed() == NullRowMarker;
}

// Sets the column widths of sgDataComp for the current ViewStyle and ViewField. Columns are hidden
// by width 0 and stay in the grid, so cell positions remain valid for the row detail and the
// fixes.
void TKvdCompCore::applyViewStyle()
{
    TStringGrid& g = sgDataComp;
    // 1
    if (g.ColCount() < 4 || g.RowCount() < 2) {
        // Anything smaller than the two key columns with one pair of values, or without a data
        // row, cannot be shown.
        ClearGrid(g, true, false);
        return;
    }
    // 2
    const int cols = g.ColCount();
    // One flag per grid column, set when any of its rows carries the marker. Rows without a
    // partner hold none and are skipped.
    QList<bool> differs(cols, false);
    for (int r = 1; r < g.RowCount(); ++r) {
        if (rowMissing(r)) continue;
        for (int c = 0; c < cols; ++c)
            if (!differs[c] && g.Cells(c, r).contains(DiffMarker)) differs[c] = true;
    }
    // 3
    AutoSizeGridCols(g, 0, 0, false, false, false, 6);
    const QString ref = ViewField.toUpper();
    for (int c = 0; c < cols; ++c) {
        // The column chosen in ViewField keeps its full automatic width. Column 1 is excluded, as
        // it holds the technical key of the second table and is hidden below in every style.
        if (c != 1 && g.Cells(c, 0).toUpper() == ref) continue;
        int w = std::min(g.ColWidths(c), 250);
        // From column 2 on, odd numbers are right-hand values: cvsDiffAndLeft hides such a column
        // when nothing in it differs and keeps the left one. Column 0 goes when it is just a
        // rowid.
        if ((ViewStyle == cvsDiffOnly && !differs[c]) ||
            (ViewStyle == cvsDiffAndLeft && c % 2 == 1 && !differs[c]) ||
            (c == 0 && fByRowid) || c == 1)
            w = 0;
        g.SetColWidths(c, w);
    }
}

// Turns one row of sgDataComp into a list with a line for each compared column: name, left value,
// right value. A row out of range leaves the list empty and nothing selected.
void TKvdCompCore::showRowDetail(int Row)
{
    ClearGrid(sgRowData, true, false);
    sgRowData.SetRowCount(1);
    sgRowData.SetColCount(3);
    DiscrepIdx = QStringLiteral("No matching Rows");
    SelDataRow = -1;
    SelDetailRow = -1;
    const TStringGrid& g = sgDataComp;
    if (Row >= 1 && Row < g.RowCount() && g.ColCount() >= 4) {
        SelDataRow = Row;
        // The two key columns come first, then the pairs: 8 grid columns make 3 lines.
        const int pairs = (g.ColCount() - 2) / 2;
        // 1
        sgRowData.BeginUpdate();
        sgRowData.SetColCount(3);
        sgRowData.SetRowCount(1 + pairs);
        int count = 0;
        for (int i = 0; i < pairs; ++i) {
            const QString l = g.Cells(2 + 2 * i, Row);
            sgRowData.SetRowList(1 + i, {g.Cells(2 + 2 * i, 0), l, g.Cells(3 + 2 * i, Row)});
            // The left side is enough, since a differing pair carries the marker on both. The
            // marker stays in the cells shown here, and checkFixButtons strips it.
            if (l.startsWith(DiffMarker)) ++count;
        }
        // 2
        SelRowKeyField = g.Cells(0, Row);
        sgRowData.SetRowList(0, {QStringLiteral("Columns"), QStringLiteral("in \"") + stbl1 + u'"',
                                 QStringLiteral("in \"") + stbl2 + u'"'});
        // 3
        if (nullKey(Row)) {
            sgRowData.SetColCount(2);
            TotDataSelDiffs = NullKeyText;
        } else if (rowMissing(Row)) {
            // Two columns instead of three is also the sign by which checkFixButtons recognises a
            // row that can be inserted; a NULL key has two as well but is turned away there first.
            sgRowData.SetColCount(2);
            TotDataSelDiffs = QStringLiteral("Missing Row");
        } else {
            TotDataSelDiffs = QString::number(count);
        }
        // 4
        DiscrepIdx = QString::number(Row) + QStringLiteral("  of  ") + QString::number(g.RowCount() - 1);
        sgRowData.SetFixedRows(1);
        sgRowData.SetFixedCols(1);
        sgRowData.EndUpdate();
        AutoSizeGridCols(sgRowData, 2, 0, true, true, true, 6);
        if (pairs > 0) SelDetailRow = 1;
    } else {
        TotDataSelDiffs.clear();
        SelRowKeyField.clear();
    }
    // Comes last, as the buttons depend on the selection, the cells and the column count set
    // above.
    checkFixButtons();
}

void TKvdCompCore::selectDetailRow(int Row)
{
    // A row outside the list, the header included, becomes -1, which switches the fix buttons off.
    SelDetailRow = Row >= 1 && Row < sgRowData.RowCount() ? Row : -1;
    checkFixButtons();
}

namespace {
// What the fix buttons read from the selected detail row.
struct TFixTarget {
    QString field, key, left, right;
    bool differs = false, missing = false;
    bool usable() const { return !field.isEmpty() && !key.isEmpty() && (differs || missing); }
};
}  // namespace

// Derives the three fix buttons from the selected detail line. All are off at the start, so every
// early return leaves them off.
void TKvdCompCore::checkFixButtons()
{
    FixRightEnabled = FixLeftEnabled = FixInsertEnabled = false;
    ViewFixesEnabled = FixesPageVisible;
    const int r = SelDetailRow;
    if (r < 1 || r >= sgRowData.RowCount()) return;
    const QString field = sgRowData.Cells(0, r);
    const QString key = keyLiteral(SelDataRow);
    if (field.isEmpty() || keyField.isEmpty() || key.isEmpty() || nullKey(SelDataRow)) return;
    if (sgRowData.ColCount() == 3) {
        const QString l = StripMarker(sgRowData.Cells(1, r)), rt = StripMarker(sgRowData.Cells(2, r));
        if (l.toUpper() == rt.toUpper()) return;
        // This direction writes the right value into the left table, so the right value must not
        // be empty and the left column must not be generated, because SQLite refuses to write to
        // generated columns. The next line is the mirror image.
        FixLeftEnabled = !rt.isEmpty() && !fGenerated1.contains(AsciiLower(field));
        FixRightEnabled = !l.isEmpty() && !fGenerated2.contains(AsciiLower(field));
    } else if (sgRowData.ColCount() == 2) {
        FixInsertEnabled = true;
    }
}

// Adds the statement for the selected line: Tag 1 writes the left value to the right table, 2 the
// right value to the left table, 3 inserts the missing row on the right. True only when the
// statement is new; FixRefused explains a refused request.
bool TKvdCompCore::requestFix(int Tag)
{
    // The state is worked out afresh, so the decision does not rest on buttons computed for an
    // earlier selection.
    checkFixButtons();
    FixRefused.clear();
    const bool enabled = (Tag == 1 && FixRightEnabled) || (Tag == 2 && FixLeftEnabled) || (Tag == 3 && FixInsertEnabled);
    if (!enabled) {
        // a request that cannot be made says why and stays on the page
        if (Tag >= 1 && Tag <= 3)
            FixRefused = nullKey(SelDataRow) ? NullKeyText : QStringLiteral("Select a differing value first");
        else if (FixesPageVisible)
            ActivePage = 2;
        return false;
    }
    const QString field = sgRowData.Cells(0, SelDetailRow);
    const QString key = keyLiteral(SelDataRow);
    const QString kf = Q(keyField);
    QString fix, sourceCount;
    if (Tag == 1 || Tag == 2) {
        // Sides are 1 and 2, so 3 - target is the other one. Tag 1 on column name with key id 7
        // gives UPDATE "t2" SET "name"=(SELECT "name" FROM t1 WHERE "id"=7) WHERE "id"=7; for
        // tables t1 and t2.
        const int target = Tag == 1 ? 2 : 1;
        const QString source = tableSQL(3 - target, false);
        fix = QStringLiteral("UPDATE ") + tableSQL(target, true) + QStringLiteral(" SET ") + Q(field) +
              QStringLiteral("=(SELECT ") + Q(field) + QStringLiteral(" FROM ") + source + QStringLiteral(" WHERE ") + kf + u'=' + key +
              QStringLiteral(") WHERE ") + kf + u'=' + key + u';';
        // Kept for applyFixes, which checks just before the update that the source row still
        // exists.
        sourceCount = QStringLiteral("SELECT count(*) FROM ") + source + QStringLiteral(" WHERE ") + kf + u'=' + key;
    } else {
        // a rowid name is SQLite's own word, not a name of the file
        QStringList k{fByRowid ? keyField : B(keyField)};
        // Generated columns of the right table are left out, since an INSERT may not name them.
        // The same list serves as target columns and as SELECT list, so the values stay in step.
        for (const QString& c : fCompared)
            if (!fGenerated2.contains(AsciiLower(c))) k << B(c);
        const QString K = k.join(QStringLiteral(", "));
        fix = QStringLiteral("INSERT INTO ") + tableSQL(2, false) + QStringLiteral(" (") + K + QStringLiteral(") SELECT ") +
              K + QStringLiteral(" FROM ") + tableSQL(1, false) + QStringLiteral(" WHERE ") + kf + u'=' + key + u';';
    }
    fix = QStringLiteral("  ") + fix;
    // The full text, with its two leading blanks, is the identity of a fix: the same request made
    // twice is kept once, and fFixSources finds its check by that text.
    const bool added = !fFixSet.contains(fix);
    if (added) {
        fFixSet.insert(fix);
        Fixes << fix;
        if (!sourceCount.isEmpty()) fFixSources.insert(fix, sourceCount);
    }
    FixesPageVisible = true;
    ViewFixesEnabled = true;
    return added;
}

// Fixes, fFixSet and fFixSources must lose the entry together; a text left in fFixSet would keep
// the same fix from being requested again.
void TKvdCompCore::removeFix(int Index)
{
    if (Index < 0 || Index >= Fixes.size()) return;
    const QString fix = Fixes.takeAt(Index);
    fFixSet.remove(fix);
    fFixSources.remove(fix);
}

void TKvdCompCore::clearFixes()
{
    Fixes.clear();
    fFixSet.clear();
    fFixSources.clear();
}

// The collected fixes as one script with its own transaction, or an empty list when there are
// none. applyFixes does not run this text but executes the statements one by one.
QStringList TKvdCompCore::fixScript() const
{
    if (Fixes.join(QString()).trimmed().isEmpty()) return {};
    return QStringList{QStringLiteral("BEGIN TRANSACTION;"), QString()} + Fixes +
           QStringList{QString(), QStringLiteral("END TRANSACTION;")};
}

// Runs the fixes in the order they were requested, all or none. After a failure the list is still
// there with the reason in lastError, and an empty list counts as success.
bool TKvdCompCore::applyFixes()
{
    lastError.clear();
    if (!fdb) {
        lastError = QStringLiteral("Null DB Reference");
        return false;
    }
    if (Fixes.isEmpty()) return true;
    if (!fdb->BeginTransaction()) {
        lastError = fdb->LastError();
        return false;
    }
    // Every failure after the transaction has begun goes through here, so fixes already executed
    // are undone with the rest.
    auto fail = [this](const QString& Error) {
        fdb->Rollback();
        lastError = Error;
        return false;
    };
    for (const QString& fix : Fixes) {
        // an UPDATE whose source row is gone would write NULL
        if (const auto src = fFixSources.constFind(fix); src != fFixSources.cend()) {
            QString n;
            if (!fdb->QuerySingleValue(n, *src)) return fail(fdb->LastError());
            if (n.toLongLong() < 1) return fail(QStringLiteral("Source row not found: ") + fix.trimmed());
        }
        if (!fdb->Execute(fix)) return fail(fdb->LastError());
        // sqlite3_changes counts the rows of the statement just run. 0 means the target row, or
        // the source row of an INSERT, is gone; more than 1 means the key does not single out one
        // row.
        if (sqlite3_changes(fdb->Handle()) != 1)
            return fail(QStringLiteral("Fix did not change exactly one row: ") + fix.trimmed());
    }
    if (!fdb->Commit()) return fail(fdb->LastError());
    // Done only after the commit succeeded, so a failed run keeps the requests.
    clearFixes();
    // The rows shown were read before the fixes and no longer match the tables, so the data page
    // is closed and the layout page comes to the front.
    FixesPageVisible = DataPageVisible = false;
    ViewFixesEnabled = false;
    ActivePage = 0;
    return true;
}

// Returns the title and text for one topic, with the compared table names filled in. Line breaks
// are a lone CR, and the three fix topics share the closing hint in fixTail.
TCompHelp TKvdCompCore::help(TCompHelpTopic Topic) const
{
    const QString CR = QStringLiteral("\r");
    const QString DQ = QStringLiteral("\"");
    const QString& left = stbl1;
    const QString& right = stbl2;
    const QString fixTail = CR + CR + QStringLiteral("Once added, Click [View requested Fixes] to see the complete list from "
                                                     "where you may choose to Apply or Remove them as needed. ");
    QString title, text;
    switch (Topic) {
    case chTableDiffs:
        title = QStringLiteral("Table Differences");
        text = QStringLiteral("The display on the left shows the columns found in the selected Tables, marking differing "
                              "items in shades of red as shown in the legend to the right.") +
               CR + CR +
               QStringLiteral("This view's only function is to point out differences. To change the Schema, click the "
                              "[Alter] button from the main interface's ") +
               DQ + QStringLiteral("Table Structure") + DQ +
               QStringLiteral(" page. (This view may remain open as a reference).") + CR + CR +
               (!NoKeyReason.isEmpty() ? NoKeyReason
                : CanCompareData ? QStringLiteral("Click [Data Comparison] to view differences in Data-values between "
                                                "these Tables.")
                               : QStringLiteral("Data can only be compared for Tables with relatively similar structures."));
        break;
    case chDataMain:
        title = QStringLiteral("Data Differences");
        text = QStringLiteral("This display lists the rows in the selected Tables with the same Primary Key or RowID "
                              "(whichever is available) where any shared fields have differing values.") +
               CR + CR + QStringLiteral("Select rows in the bottom section to see the details (middle section). ") + CR +
               QStringLiteral("Once some requests are added, the list will become available for actioning.");
        break;
    case chDataDiffs:
        title = QStringLiteral("Missing Data Rows");
        text = QStringLiteral("Note that the indicated ") + DQ + QStringLiteral("Missing Rows") + DQ +
               QStringLiteral(" are specifically rows in the active table (") + left +
               QStringLiteral(") which are not present in the compared table (") + right + QStringLiteral("). ") + CR +
               CR +
               QStringLiteral("There may well be Rows in the compared table which do not exist in the active table, but "
                              "they are not shown.") +
               CR +
               QStringLiteral("To see those, swap the active and compared tables by changing which table is active in "
                              "the main interface (by simply selecting it) and then choosing the opposing table to "
                              "compare against.");
        break;
    case chDataSelRow:
        title = QStringLiteral("Row Information");
        text = QStringLiteral("This section shows the currently selected Row (from the discrepancy list at the bottom).") +
               CR + CR +
               QStringLiteral("The list to the right contains the field-values for it, which can be selected and "
                              "requested to fix using the buttons on the far right (if they are different).") +
               CR + CR +
               QStringLiteral("Click [View requested Fixes] to see the complete list (if any were added) from where you "
                              "may choose to Apply or Remove them as needed. ");
        break;
    case chFixLeft:
    case chFixRight: {
        const QString l = QStringLiteral("currently active table  (") + left + QStringLiteral(" - on the LEFT)");
        const QString r = QStringLiteral("compared table (") + right + QStringLiteral(" - on the RIGHT)");
        // x is the table that gets the value and y the one that supplies it, the same direction as
        // Tag 2 of requestFix for the left button and Tag 1 for the right.
        const QString& x = Topic == chFixLeft ? l : r;
        const QString& y = Topic == chFixLeft ? r : l;
        title = QStringLiteral("Fix a differing Value");
        text = QStringLiteral("Click this button to request updating the selected field in the ") + x +
               QStringLiteral(" within the selected Row, using the Value from the corresponding Row in the ") + y +
               u'.' + fixTail;
        break;
    }
    case chFixInsert:
        title = QStringLiteral("Add a Missing Row");
        text = QStringLiteral("Click this button to request adding the currently selected Row, which is present in the "
                              "active table (") +
               left +
               QStringLiteral(") but, according to the Primary Key or Rowid (whichever is available), is NOT present "
                              "in the compared table (") +
               right + QStringLiteral(").") + fixTail;
        break;
    }
    return {QStringLiteral("- ") + title + QStringLiteral(" -"), text};
}

// Lets go of a connection that is about to disappear. DB is merely compared with the stored
// pointer, and another connection changes nothing and answers false. Afterwards buildDataCompare
// and applyFixes stop with "Null DB Reference" until compare sets a connection again.
bool TKvdCompCore::ForgetConnection(TSQLite3Database* DB)
{
    if (!DB || fdb != DB) return false;
    fdb = nullptr;
    clearFixes();
    FixesPageVisible = DataPageVisible = false;
    ActivePage = 0;
    return true;
}
