// The figures of a results column and the texts of the column pop-up.
#include "Graphics.h"
#include "KvdColStats.h"
#include "TStringGrid.h"

#include <gtest/gtest.h>

namespace {
// Column 0 named "v" holding Values, one per data row.
TColStats statsOf(const QStringList& Values, const TColStatsFields& Fields = {})
{
    // One column and one row more than there are values, because the fixed row 0 takes the
    // heading; value i therefore goes to row i + 1.
    TStringGrid g(1, int(Values.size()) + 1, 0, 1);
    g.SetCells(0, 0, "v");
    for (int i = 0; i < Values.size(); ++i) g.SetCells(0, i + 1, Values[i]);
    TColStats s;
    // The last argument is the text that stands for NULL in the cells, so a cell reading "NULL"
    // counts as no value.
    CalcColumnStats(g, 0, s, Fields, "NULL");
    return s;
}
}  // namespace

TEST(ColStats, FiguresAndTexts)
{
    struct Case {
        QStringList values;
        const char *type, *values_, *nulls, *fill, *min, *max, *avg, *mean, *dev, *card;
        bool empty, unique, single;
    };
    // For 1, 2, NULL, 4 the sum is 7: Avg divides by all 4 rows (1.75, shown 1.8), Mean by the 3
    // values (2.33, shown 2.3), and the deviation divides by 3 as well (1.25, shown 1.2). Card
    // counts NULL as a value of its own, hence 4. For texts, Mean is the entry at half the count
    // in sorted order, so a, b gives B.
    const Case cases[] = {
        {{"1", "2", "NULL", "4"}, "INTEGER", "3", "1", "75.0 %", "1", "4", "1.8", "2.3", "1.2", "4", false, true,
         false},
        {{"0", "1", "1"}, "BOOL", "3", "0", "[ Full ]", "0 / False", "1 / True", "-", "", "", "2", false, false, false},
        {{"TRUE", "FALSE"}, "TEXT", "2", "0", "[ Full ]", "False", "True", "", "True", "", "2", false, true, false},
        // one text makes the column TEXT: then 10 sorts before 9
        {{"10", "9", "x"}, "TEXT", "3", "0", "[ Full ]", "10", "X", "", "9", "", "3", false, true, false},
        {{"NULL", "NULL"}, "---", "0", "2", "0.0 %", "", "", "", "", "", "1", true, false, false},
        {{"", "NULL", ""}, "---", "0", "3", "0.0 %", "", "", "", "", "", "2", true, false, false},
        {{"a", "A", "b"}, "TEXT", "3", "0", "[ Full ]", "A", "B", "", "A", "", "2", false, false, false},
        {{"a", "b"}, "TEXT", "2", "0", "[ Full ]", "A", "B", "", "B", "", "2", false, true, false},
        {{"2.5", "0.30000000000000004", "NULL", ""}, "FLOAT", "2", "2", "50.0 %", "0.30", "2.50", "0.7000",
         "1.4000", "1.1000", "4", false, true, false},
        {{"x", "x"}, "TEXT", "2", "0", "[ Full ]", "X", "X", "", "X", "", "1", false, false, true},
        // NULL is no value: never the largest text
        {{"apple", "NULL", "NULL"}, "TEXT", "1", "2", "33.3 %", "Apple", "Apple", "", "Apple", "", "2", false, true,
         false},
        {{"paris street", " lima "}, "TEXT", "2", "0", "[ Full ]", "Lima", "Paris Street", "", "Paris Street", "",
         "2", false, true, false},
    };
    for (const Case& c : cases) {
        const TColStats s = statsOf(c.values);
        // The second argument is the column index from 0; the pop-up counts from 1, so 2 is shown
        // as 3.
        const TColStatsTexts t = ColStatsTexts(s, 2);
        const QString at = c.values.join(',');
        EXPECT_EQ(t.Type, QString(c.type)) << at;
        EXPECT_EQ(t.NotNulls, QString(c.values_)) << at;
        EXPECT_EQ(t.Nulls, QString(c.nulls)) << at;
        EXPECT_EQ(t.FillRatio, QString(c.fill)) << at;
        EXPECT_EQ(t.Min, QString(c.min)) << at;
        EXPECT_EQ(t.Max, QString(c.max)) << at;
        EXPECT_EQ(t.Avg, QString(c.avg)) << at;
        EXPECT_EQ(t.Mean, QString(c.mean)) << at;
        EXPECT_EQ(t.StdDev, QString(c.dev)) << at;
        EXPECT_EQ(t.Card, QString(c.card)) << at;
        EXPECT_EQ(s.isEmpty, c.empty) << at;
        EXPECT_EQ(s.isUnique, c.unique) << at;
        EXPECT_EQ(s.isSingle, c.single) << at;
        EXPECT_EQ(t.Name, QString("v"));
        EXPECT_EQ(t.Idx, QString("3"));
        // Each of the three flags has a colour of its own when set, and all share one neutral
        // colour when not.
        EXPECT_EQ(t.IsEmptyColor, c.empty ? RGBColor(128, 128, 0) : RGBColor(220, 226, 239)) << at;
        EXPECT_EQ(t.IsUniqueColor, c.unique ? RGBColor(128, 0, 128) : RGBColor(220, 226, 239)) << at;
        EXPECT_EQ(t.IsSingleColor, c.single ? RGBColor(0, 0, 128) : RGBColor(220, 226, 239)) << at;
    }
    const TColStats s = statsOf({"ab", "abcd", "NULL"});
    // The record count includes the NULL row; the two widths are text lengths, 2 for "ab" and 4
    // for "abcd".
    EXPECT_EQ(s.iRecords, 3);
    EXPECT_EQ(s.iMinW, 2);
    EXPECT_EQ(s.iMaxW, 4);
}

TEST(ColStats, CommentAndReferencesFromTheStructurePage)
{
    TColStatsFields f;
    // The position in the field box selects the entry in Rows. The heading "v" finds "V" at
    // position 1 without regard to case.
    f.FieldBox = {"id", "V"};
    f.Rows = {{"id; INTEGER;", "", ""}, {"v; TEXT;", "  the value; DEFAULT 1 ", " idx_v, ; ; "}};
    TColStats s = statsOf({"a"}, f);
    // The comment is the part of the second cell before the ";", trimmed, so the default behind it
    // is left out. The references are trimmed at the ends only and keep their separators.
    EXPECT_EQ(s.sComment, QString("the value"));
    EXPECT_EQ(s.sUsedInd, QString("idx_v, ; ;"));
    EXPECT_TRUE(s.sUsedTrig.isEmpty());
    // not in the field box: the first row naming it as a whole word
    f.FieldBox = {"id"};
    // "vv" contains the name but is a different word, so the search goes on to the second row.
    // With "vv" alone, below, the comment stays empty.
    f.Rows = {{"vv; TEXT;", "wrong", ""}, {"V; TEXT;", "right", ""}};
    EXPECT_EQ(statsOf({"a"}, f).sComment, QString("right"));
    f.Rows = {{"vv; TEXT;", "wrong", ""}};
    EXPECT_TRUE(statsOf({"a"}, f).sComment.isEmpty());
    // a column outside the grid keeps the defaults
    TStringGrid g(1, 2, 0, 1);
    TColStats out;
    // The grid has a single column, so index 3 lies outside it and the call leaves the passed
    // record as it was constructed.
    CalcColumnStats(g, 3, out, {}, "NULL");
    EXPECT_EQ(out.iKind, 5);
    EXPECT_TRUE(out.sName.isEmpty());
}
