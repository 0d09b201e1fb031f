// The column grids of the index, key and foreign-key designers, without a window.
#include <gtest/gtest.h>
#include "KvdColPickLayout.h"

using namespace KvdColPick;

namespace {
// The header is grid row 0, so it comes first in the list, and an empty cell still shows as
// nothing between two bars: "b|||" is a row with only its column name set.
QStringList Rows(const TStringGrid& g)
{
    QStringList out;
    for (int r = 0; r < g.RowCount(); ++r) out.append(g.RowList(r).join(u'|'));
    return out;
}
TStringList Cols(const QStringList& l) { return TStringList::FromQStringList(l); }
} // namespace

TEST(ColumnGrid, SortedGridsOpenInRecordOrderAndReadBack)
{
    struct Case {
        const char* what;
        QStringList cols;
        const char *fields, *collates, *sorts;
        QStringList rows;      // data rows after the fill
        const char* readBack;  // fields read back unchanged
    } cases[] = {
        {"used rows first, in the record's order", {"a", "b", "c"}, "c, A", "x, ", "desc, asc",
         {"c|  Use|x|Descending", "a|  Use||", "b|||"}, "c, a"},
        {"a quoted record item finds its column", {"a b", "c"}, "\"\"\"a b\"\"\"", "", "", {"a b|  Use||", "c|||"},
         "a b"},
        {"an expression keeps a row of its own", {"a"}, "\"(a + 1)\", a", "", "DESC",
         {"(a + 1)|  Use||Descending", "a|  Use||"}, "(a + 1), a"},
        {"no columns still gives one data row", {}, "", "", "", {"|||"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TStringGrid g;
        fillSortedGrid(g, Cols(c.cols), c.fields, c.collates, c.sorts);
        // Used columns come first in the order of the record, then the unused ones in table order.
        // "c, A" over a, b, c gives rows c, a, b, and A finds a whatever its case.
        EXPECT_EQ(Rows(g), QStringList({"Column|Status|Collation|Order"}) + c.rows);
        QString f, co, s;
        readSortedGrid(g, Cols(c.cols), true, f, co, s);
        EXPECT_EQ(f, c.readBack);
    }
}

TEST(ColumnGrid, IndexItemsQuoteColumnsThatLookLikeExpressions)
{
    TStringGrid g;
    const TStringList cols = Cols({"(x", "\"q", "p,q"});
    fillSortedGrid(g, cols, QString(), QString(), QString());
    for (int r = 1; r <= 3; ++r) g.SetCells(scStatus, r, sUse);
    g.SetCells(scOrder, 2, "Descending");
    QString f, co, s;
    readSortedGrid(g, cols, true, f, co, s);
    // Items are quoted twice. The column (x first becomes the SQL name "(x" so that it is not
    // taken for an expression, then its quotes are doubled for the list. p,q needs only the list
    // quoting, for its comma.
    EXPECT_EQ(f, "\"\"\"(x\"\"\", \"\"\"\"\"\"\"q\"\"\", \"p,q\"");
    EXPECT_EQ(s, ", DESC, ");
    EXPECT_EQ(co, ", , ");
    // key columns are plain names
    readSortedGrid(g, cols, false, f, co, s);
    EXPECT_EQ(f, "(x, \"\"\"q\", \"p,q\"");
}

TEST(ColumnGrid, ReferenceGridsDefaultToTheSameNameAndSkipUnknownColumns)
{
    TStringGrid g;
    // The lists pair by position: c takes z, gone is dropped as no column of the table, and a,
    // with no third reference, takes its own name.
    fillRefGrid(g, Cols({"a", "b", "c"}), "c, gone, a", "z");
    EXPECT_EQ(Rows(g), QStringList({"Column|References|Status", "c|z|  Use", "a|a|  Use", "b||"}));
    // Row 3 is b, whose Status was empty after the fill. With a reference set it is read back as
    // used.
    g.SetCells(rcReferences, 3, "y");
    QString own, ref;
    readRefGrid(g, own, ref);
    EXPECT_EQ(own, "c, a, b");
    EXPECT_EQ(ref, "z, a, y");
}
