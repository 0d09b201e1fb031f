// Layout records: adding columns, resetting and copying layouts.
#include <gtest/gtest.h>
#include "KvdTableLayout.h"

namespace {
// Starts from clrFieldLayout, so a test column differs from a cleared record only in its name and
// key flag.
TFieldLayout col(const QString& name, bool pk = false)
{
    TFieldLayout c;
    KvdTableLayout::clrFieldLayout(c);
    c.fName = name;
    c.isPK = pk;
    return c;
}
QStringList names(const TTableLayout& t)
{
    QStringList out;
    for (const TFieldLayout& c : t.Cols)
        out << c.fName;
    return out;
}
} // namespace

TEST(DesignersRecords, AddColNamesAndPlaces)
{
    // Clashes ignore case: with ID present, id becomes id1, and with id1 present as well it
    // becomes id2. Indexes 3 and 99 lie past the end of a two-column table and append just as -1
    // does.
    struct Case {
        const char* what;
        QStringList before;
        QString name;
        int atIdx;
        QStringList after;
    } cases[] = {
        {"empty name counts on", {"Field_3", "x"}, "", -1, {"Field_3", "x", "Field_4"}},
        {"name taken in other case", {"ID"}, "id", -1, {"ID", "id1"}},
        {"second clash", {"ID", "id1"}, "id", -1, {"ID", "id1", "id2"}},
        {"append at -1", {"a", "b"}, "c", -1, {"a", "b", "c"}},
        {"append at n", {"a", "b"}, "c", 3, {"a", "b", "c"}},
        {"append far out", {"a", "b"}, "c", 99, {"a", "b", "c"}},
        {"insert first", {"a", "b"}, "c", 0, {"c", "a", "b"}},
        {"insert inside", {"a", "b"}, "c", 1, {"a", "c", "b"}},
    };
    for (const Case& k : cases) {
        TTableLayout t;
        // Fills Cols directly, so the starting names do not pass through the renaming under test.
        for (const QString& n : k.before)
            t.Cols << col(n);
        TFieldLayout c = col(k.name);
        KvdTableLayout::addCol(t, c, k.atIdx);
        EXPECT_EQ(names(t), k.after) << k.what;
    }
}

TEST(DesignersRecords, AddColKeepsOnePrimaryKeyAndVirtualColumnsUntyped)
{
    TTableLayout t;
    TFieldLayout a = col("a", true), b = col("b", true);
    KvdTableLayout::addCol(t, a, -1);
    KvdTableLayout::addCol(t, b, -1);
    ASSERT_EQ(t.Cols.size(), 2);
    EXPECT_TRUE(t.Cols[0].isPK);
    // The column that held the key first keeps it; the later one is still added but loses its
    // flag.
    EXPECT_FALSE(t.Cols[1].isPK);

    TTableLayout v;
    v.isVirtual = true;
    v.virtualType = "fts5";
    TFieldLayout c = col("c");
    KvdTableLayout::addCol(v, c, -1);
    EXPECT_TRUE(v.Cols[0].fType.isEmpty());
}

TEST(DesignersRecords, FindColumnDropsBlanksOfTheProbeOnly)
{
    TTableLayout d;
    d.Cols << col("Order Id") << col("ORDERID");
    // Blanks leave the probe, giving OrderId, which matches ORDERID without regard to case. The
    // stored "Order Id" keeps its blank and so is passed over, hence index 1 and not 0.
    EXPECT_EQ(KvdTableLayout::findColumnIn(d, "  Order Id "), 1);
    EXPECT_EQ(KvdTableLayout::findColumnIn(d, "nope"), -1);
}

TEST(DesignersRecords, ClearKeepsConstraintsAndCopiesAreIndependent)
{
    TTableLayout t;
    t.isTemp = t.noRowID = t.isVirtual = true;
    t.dropExisting = true;
    t.tblName = "t";
    t.Cols << col("a");
    KvdFKeyLayout::addFKey(t.FKeys, 2);
    TIndexLayout i;
    i.IdxName = "ix";
    t.Idxs << i;
    // Taken before the clear, so it shows whether clearing reaches into an earlier copy.
    TTableLayout copy = t;
    KvdTableLayout::clrTableLayout(t);
    EXPECT_TRUE(t.ifNotEx);
    EXPECT_TRUE(t.dropExisting);
    EXPECT_FALSE(t.isTemp || t.noRowID || t.isVirtual);
    EXPECT_TRUE(t.tblName.isEmpty() && t.Cols.isEmpty() && t.Idxs.isEmpty());
    EXPECT_EQ(t.FKeys.size(), 1);
    // the copy kept everything
    EXPECT_EQ(copy.tblName, "t");
    ASSERT_EQ(copy.Cols.size(), 1);
    copy.Cols[0].fName = "changed";
    copy.Idxs[0].IdxName = "other";
    // A second copy, changed after copying, must leave the first one's column name alone.
    TTableLayout again = copy;
    again.Cols[0].fName = "x";
    EXPECT_EQ(copy.Cols[0].fName, "changed");
}
