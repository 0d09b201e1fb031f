/*
 * Carries the comma lists of a key or index record into a grid and back. Filling splits the lists,
 * matches their items to the table's columns, orders the rows and writes the cells; reading walks
 * the data rows and rebuilds the lists. The lists of one record are parallel: entry i of each
 * belongs to the same item, and both directions keep it so. SizeGrid opens a grid update that the
 * calling fill function has to end.
 */
#include "KvdColPickLayout.h"
#include "KvdFold.h"
#include "StdSQLite3Schema.h"
#include <algorithm>

namespace {
QStringList Items(const QString& list)
{
    return list.isEmpty() ? QStringList() : kvdfold::ParseCSVLine(list);
}

// Collation and order lists may be shorter than the field list; an index past the end reads as
// empty. i must not be negative.
QString Item(const QStringList& l, int i) { return i < l.size() ? l[i] : QString(); }

// Index of the column an item names, or -1: the name itself, or a double-quoted name.
int FindCol(const TStringList& cols, const QString& item, const QList<bool>& taken)
{
    // The raw text is compared as well as the unquoted one, so a column whose real name begins
    // with a quote is found too. Columns already taken are passed over, so a repeated item does
    // not claim the same column twice.
    const QString t = item.trimmed();
    const QString name = t.startsWith(u'"') ? UnquoteIdent(t) : t;
    for (int c = 0; c < cols.Count(); ++c)
        if (!taken[c] && (SameTextASCII(cols[c], t) || SameTextASCII(cols[c], name))) return c;
    return -1;
}

// One row per record item first (a found column or the item itself), then the rest of cols.
struct TArranged {
    QStringList names;
    QList<int> itemOf; // record item shown in each row, -1 for none
};

// With columns a, b, c and fields C, x the rows are c, x, a, b and itemOf is 0, 1, -1, -1. Blank
// fields get no row but still count in i, so itemOf stays a valid index into the parallel lists.
TArranged Arrange(const TStringList& cols, const QStringList& fields)
{
    TArranged a;
    QList<bool> taken(cols.Count(), false);
    for (int i = 0; i < fields.size(); ++i) {
        if (fields[i].trimmed().isEmpty()) continue;
        const int c = FindCol(cols, fields[i], taken);
        if (c >= 0) taken[c] = true;
        a.names.append(c >= 0 ? cols[c] : fields[i].trimmed());
        a.itemOf.append(i);
    }
    for (int c = 0; c < cols.Count(); ++c)
        if (!taken[c]) {
            a.names.append(cols[c]);
            a.itemOf.append(-1);
        }
    return a;
}

// Leaves the update open for the caller's EndUpdate. titles needs at least colCount entries. Two
// rows are the minimum, so a data row follows the fixed title row even without columns.
void SizeGrid(TStringGrid& g, int colCount, int dataRows, const QStringList& titles)
{
    g.BeginUpdate();
    g.SetFixedCols(0);
    g.SetColCount(colCount);
    g.SetRowCount(std::max(2, dataRows + 1));
    g.SetFixedRows(1);
    // Old contents have to go first, because the fill functions write no cell for a missing value.
    for (int r = 0; r < g.RowCount(); ++r) g.SetRowList(r, QStringList());
    for (int c = 0; c < colCount; ++c) g.SetCells(c, 0, titles[c]);
}

// Compares exactly, with regard to case, unlike FindCol.
bool IsCol(const TStringList& cols, const QString& name)
{
    for (int c = 0; c < cols.Count(); ++c)
        if (cols[c] == name) return true;
    return false;
}
} // namespace

void KvdColPick::fillSortedGrid(TStringGrid& g, const TStringList& cols, const QString& fields,
                                const QString& collates, const QString& sorts)
{
    const QStringList f = Items(fields), c = Items(collates), s = Items(sorts);
    const TArranged a = Arrange(cols, f);
    SizeGrid(g, 4, int(a.names.size()),
             {QStringLiteral("Column"), QStringLiteral("Status"), QStringLiteral("Collation"), QStringLiteral("Order")});
    for (int r = 0; r < a.names.size(); ++r) {
        g.SetCells(scColumn, r + 1, a.names[r]);
        // The row number cannot index c and s, as blank fields are skipped and unused columns
        // follow; the item number can. Unused columns keep an empty Status, by which
        // readSortedGrid leaves them out.
        const int i = a.itemOf[r];
        if (i < 0) continue;
        g.SetCells(scStatus, r + 1, sUse);
        g.SetCells(scCollation, r + 1, Item(c, i).trimmed());
        if (Item(s, i).toUpper().contains(QLatin1String("DESC"))) g.SetCells(scOrder, r + 1, QStringLiteral("Descending"));
    }
    g.EndUpdate();
}

void KvdColPick::readSortedGrid(const TStringGrid& g, const TStringList& cols, bool indexItems, QString& fields,
                                QString& collates, QString& sorts)
{
    QStringList f, c, s;
    for (int r = 1; r < g.RowCount(); ++r) {
        const QString name = g.Cells(scColumn, r);
        if (g.Cells(scStatus, r).trimmed().isEmpty() || name.isEmpty()) continue;
        const bool odd = name.startsWith(u'(') || name.startsWith(u'"');
        // An expression such as (a+b) that is no column passes unchanged; a column really named
        // that way is quoted to tell the two apart.
        f.append(indexItems && odd && IsCol(cols, name) ? QuoteIdent(name, false, true) : name);
        // Appended even when empty, which keeps the three lists the same length.
        c.append(g.Cells(scCollation, r));
        // "Descending" is cut to "DESC"; an empty cell stays empty.
        s.append(g.Cells(scOrder, r).left(4).toUpper());
    }
    fields = kvdfold::QuotedCommaList(f);
    collates = kvdfold::QuotedCommaList(c);
    sorts = kvdfold::QuotedCommaList(s);
}

void KvdColPick::fillRefGrid(TStringGrid& g, const TStringList& cols, const QString& ownFields,
                             const QString& refFields)
{
    const QStringList own = Items(ownFields), ref = Items(refFields);
    TStringList names;
    for (int c = 0; c < cols.Count(); ++c) names.Add(cols[c]);
    // a foreign key names own columns only: unknown items are not offered
    QStringList known;
    QList<int> knownAt;
    // Stays all false here: this pass asks only whether an item is a column, and Arrange does the
    // claiming.
    QList<bool> taken(names.Count(), false);
    for (int i = 0; i < own.size(); ++i)
        if (FindCol(names, own[i], taken) >= 0) {
            known.append(own[i]);
            knownAt.append(i);
        }
    const TArranged a = Arrange(names, known);
    SizeGrid(g, 3, int(a.names.size()),
             {QStringLiteral("Column"), QStringLiteral("References"), QStringLiteral("Status")});
    for (int r = 0; r < a.names.size(); ++r) {
        g.SetCells(rcColumn, r + 1, a.names[r]);
        if (a.itemOf[r] < 0) continue;
        // Two steps lead back to the record, since dropped items shift the numbering. With columns
        // a, b, own fields x, b and referenced p, q, known holds b and knownAt holds 1, so row b
        // shows q and not p.
        const int i = knownAt[a.itemOf[r]];
        g.SetCells(rcStatus, r + 1, sUse);
        g.SetCells(rcReferences, r + 1, i < ref.size() ? ref[i].trimmed() : a.names[r]);
    }
    g.EndUpdate();
}

// The References cell decides whether a row is used; Status is not looked at.
void KvdColPick::readRefGrid(const TStringGrid& g, QString& ownFields, QString& refFields)
{
    QStringList o, f;
    for (int r = 1; r < g.RowCount(); ++r) {
        const QString ref = g.Cells(rcReferences, r).trimmed();
        if (ref.isEmpty() || g.Cells(rcColumn, r).isEmpty()) continue;
        o.append(g.Cells(rcColumn, r));
        f.append(ref);
    }
    ownFields = kvdfold::QuotedCommaList(o);
    refFields = kvdfold::QuotedCommaList(f);
}

// Row 0 holds the titles, so 0 cannot be mistaken for a data row.
int KvdColPick::firstUsedRow(const TStringGrid& g, int statusCol)
{
    for (int r = 1; r < g.RowCount(); ++r)
        if (!g.Cells(statusCol, r).trimmed().isEmpty()) return r;
    return 0;
}
