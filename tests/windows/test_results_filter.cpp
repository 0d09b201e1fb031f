// The results filter: terms and row scoring, the SQL condition, its insertion into the editor
// text, the deferral over large grids and the find walk.
#include "KvdResultsFilter.h"
#include "StdSQLite3.h"
#include "TStringGrid.h"

#include <gtest/gtest.h>

#include "SQLiteTestUtil.h"

namespace {
void fill(TStringGrid& g, const QList<QStringList>& rows)
{
    g.SetFixedCols(0);
    g.SetColCount(int(rows[0].size()));
    g.SetRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) g.SetRowList(r, rows[r]);
    g.SetRowHeightDefault(22);
    g.SetRowHeights(0, 35);
}

// The data rows of a height above 0.
QList<int> visible(const TStringGrid& g)
{
    QList<int> l;
    for (int r = 1; r < g.RowCount(); ++r)
        if (g.RowHeights(r) > 0) l << r;
    return l;
}

const QList<QStringList> kRows = {{"a", "b"}, {"ABC", "DEF"}, {"abc", "q"}, {"q", "def"}, {"12", "5"},
                                  {"123", "6"}, {"a b", "zab"}, {"x", "7"}};
}  // namespace

TEST(ResultsFilter, TermsPickTheRows)
{
    struct Case { const char* spec; bool invert; QList<int> rows; };
    const Case cases[] = {
        {"abc def", false, {1}},
        {"abc,def", false, {1}},
        {"\"abc\" 'def'", false, {1}},     // quote characters are dropped
        {"abc | def", false, {1, 2, 3}},
        {"=12", false, {4}},               // 12 but not 123
        {"[ab", false, {1, 2, 6}},         // "a b" starts with AB once spaces are gone
        {"]ab", false, {6}},
        {"=ab", false, {6}},
        {"-x", false, {1, 2, 3, 4, 5, 6}},
        {"x", true, {1, 2, 3, 4, 5, 6}},
        {"[a -c", false, {6}},
        {"abc & def", false, {1}},         // a mark standing alone binds to the next word
        {"5 | 7", false, {4, 7}},
    };
    for (const Case& c : cases) {
        TStringGrid g;
        fill(g, kRows);
        bool was = false;
        const TFilterRun run = FilterGridRows(g, ParseFilterSpec(c.spec), c.invert, true, was);
        EXPECT_TRUE(run.Acts) << c.spec;
        EXPECT_TRUE(was);
        EXPECT_EQ(visible(g), c.rows) << c.spec << " invert " << c.invert;
        EXPECT_EQ(g.RowHeights(0), 35) << "the header keeps its height";
    }
}

TEST(ResultsFilter, NoTermOrInactiveShowsEveryRowAtTheDefaultHeight)
{
    TStringGrid g;
    fill(g, kRows);
    bool was = false;
    FilterGridRows(g, ParseFilterSpec("x"), false, true, was);
    ASSERT_EQ(visible(g), QList<int>{7});
    // only marks: no term, so the rows come back and row 0 gets the default height too
    EXPECT_TRUE(ParseFilterSpec("+ |").Terms.isEmpty());
    TFilterRun run = FilterGridRows(g, ParseFilterSpec("+ |"), false, true, was);
    EXPECT_FALSE(run.Acts);
    EXPECT_TRUE(run.Condition.isEmpty());
    EXPECT_FALSE(was);
    EXPECT_EQ(visible(g).size(), 7);
    EXPECT_EQ(g.RowHeights(0), 22);
    // panel closed or switch off
    FilterGridRows(g, ParseFilterSpec("x"), false, true, was);
    run = FilterGridRows(g, ParseFilterSpec("x"), false, false, was);
    EXPECT_FALSE(run.Acts);
    EXPECT_EQ(visible(g).size(), 7);
    // a grid of one data row is left alone
    TStringGrid one;
    fill(one, {{"a"}, {"b"}});
    bool was1 = false;
    EXPECT_FALSE(FilterGridRows(one, ParseFilterSpec("x"), false, true, was1).Acts);
    EXPECT_EQ(one.RowHeights(1), 22);
}

TEST(ResultsFilter, ConditionTexts)
{
    const QList<QStringList> cities = {{"id", "City", "Note"}, {"1", "x-town", "y"}, {"2", "Paris", ""}};
    struct Case { const char* spec; bool invert; const char* condition; };
    const Case cases[] = {
        // the first match is in City, so both terms read City, also where y stands in Note
        {"x |y", false, " AND (\"City\" LIKE '%x%' OR \"City\" LIKE '%y%')"},
        {"x |y", true, " AND NOT (\"City\" LIKE '%x%') AND NOT (\"City\" LIKE '%y%')"},
        {"x", false, " AND \"City\" LIKE '%x%'"},
        {"x par", false, " AND (\"City\" LIKE '%x%' AND \"City\" LIKE '%par%')"},
        {"x par |y", false, " AND ((\"City\" LIKE '%x%' AND \"City\" LIKE '%par%') OR \"City\" LIKE '%y%')"},
        {"|x |y", false, " AND (\"City\" LIKE '%x%' OR \"City\" LIKE '%y%')"},
        {"[x -]n =Paris", false,
         " AND (\"City\" LIKE 'x%' AND (NOT \"City\" LIKE '%n') AND \"City\" = 'Paris')"},
        {"x -q", true, " AND NOT (\"City\" LIKE '%x%' AND (NOT \"City\" LIKE '%q%'))"},
    };
    for (const Case& c : cases) {
        TStringGrid g;
        fill(g, cities);
        bool was = false;
        const TFilterRun run = FilterGridRows(g, ParseFilterSpec(c.spec), c.invert, true, was);
        EXPECT_EQ(run.Column, 1) << c.spec;
        EXPECT_EQ(run.Condition, QString::fromUtf8(c.condition)) << c.spec << " invert " << c.invert;
    }
    // a column name is always quoted, inner quotes doubled
    TStringGrid g;
    fill(g, {{"we\"ird", "n"}, {"ab", "1"}, {"cd", "2"}});
    bool was = false;
    EXPECT_EQ(FilterGridRows(g, ParseFilterSpec("ab"), false, true, was).Condition,
              QString(" AND \"we\"\"ird\" LIKE '%ab%'"));
    // the cell of a match that starts a cell or fills it
    fill(g, {{"a", "b", "c"}, {"pp", "qq", "rr"}, {"s", "t", "u"}});
    EXPECT_EQ(FilterGridRows(g, ParseFilterSpec("[qq"), false, true, was).Column, 1);
    EXPECT_EQ(FilterGridRows(g, ParseFilterSpec("=rr"), false, true, was).Column, 2);
    EXPECT_EQ(FilterGridRows(g, ParseFilterSpec("]pp"), false, true, was).Column, 0);
}

TEST(ResultsFilter, InsertedConditionNarrowsTheQueryOnTheDatabase)
{
    TSQLite3Database db;
    ASSERT_TRUE(db.Open(NewDBPath("filterwhere"), 0, false, false, false));
    RawExec(db, "CREATE TABLE t(id INTEGER PRIMARY KEY, city TEXT);"
                "INSERT INTO t VALUES (1,'Paris'),(3,'Limerick'),(6,'Lima'),(7,'Bonn'),(9,'Arles');");
    TStringGrid g;
    fill(g, {{"id", "city"}, {"1", "Paris"}, {"3", "Limerick"}, {"6", "Lima"}, {"7", "Bonn"}, {"9", "Arles"}});
    bool was = false;
    const TFilterRun run = FilterGridRows(g, ParseFilterSpec("ar |lim"), false, true, was);
    EXPECT_EQ(visible(g), (QList<int>{1, 2, 3, 5}));
    const QString base = "SELECT * FROM t WHERE id>5";
    const TFilterInsert ins = InsertFilterCondition(base, int(base.size()), 0, run.Condition, "t", "main");
    ASSERT_TRUE(ins.Changed);
    EXPECT_EQ(ins.Text, base + " AND (\"city\" LIKE '%ar%' OR \"city\" LIKE '%lim%') ");
    EXPECT_EQ(CSV(db, ins.Text + "ORDER BY id"), QString("6,Lima\r\n9,Arles\r\n"));
    // the whole grid through the same condition on a blank editor
    const TFilterInsert all = InsertFilterCondition("", 0, 0, run.Condition, "t", "");
    EXPECT_EQ(CSV(db, all.Text), QString("1,Paris\r\n3,Limerick\r\n6,Lima\r\n9,Arles\r\n"));
    // inverted: the rows the grid shows with Invert on
    FilterGridRows(g, ParseFilterSpec("ar |lim"), true, true, was);
    EXPECT_EQ(visible(g), QList<int>{4});
    const TFilterRun inv = FilterGridRows(g, ParseFilterSpec("ar |lim"), true, true, was);
    EXPECT_EQ(CSV(db, InsertFilterCondition("", 0, 0, inv.Condition, "t", "").Text), QString("7,Bonn\r\n"));
}

TEST(ResultsFilter, EditorInsertion)
{
    const QString c = " AND \"city\" LIKE '%ar%'";
    const QString bare = "\"city\" LIKE '%ar%'";
    struct Case { QString text; int selStart, selLen; QString table, schema; QString result; int caret; };
    const QString w1 = "SELECT * FROM t WHERE 1 LIMIT 50";
    const QString sel = "SELECT * FROM t WHERE id>5 JUNK";
    const Case cases[] = {
        {w1, int(w1.size()), 0, "t", "", "SELECT * FROM t WHERE " + bare + " LIMIT 50", 22 + int(bare.size()) + 1},
        {"select * from t where 1 limit 5", 3, 0, "t", "", "select * from t where " + bare + " limit 5", -1},
        {"SELECT * FROM t", 15, 0, "t", "", "SELECT * FROM t WHERE " + bare + " ", 16 + 6 + int(bare.size()) + 1},
        {"SELECT * FROM t WHERE id>5", 0, 0, "t", "", "SELECT * FROM t WHERE " + bare + " id>5", -1},
        {"SELECT * FROM t WHERE  x=1", 23, 0, "t", "", "SELECT * FROM t WHERE " + bare + " x=1", -1},
        {sel, 27, 4, "t", "", "SELECT * FROM t WHERE id>5" + c + " ", -1},
        {"", 0, 0, "t", "", "SELECT * FROM t WHERE " + bare + ";", 22 + int(bare.size()) + 1},
        {"  \r\n", 0, 0, "a.b", "aux", "SELECT * FROM aux.\"a.b\" WHERE " + bare + ";", -1},
        {"", 0, 0, "t", "temp", "SELECT * FROM temp.t WHERE " + bare + ";", -1},
        {"", 0, 0, "t", "my db", "SELECT * FROM \"my db\".t WHERE " + bare + ";", -1},
    };
    for (const Case& k : cases) {
        const TFilterInsert r = InsertFilterCondition(k.text, k.selStart, k.selLen, c, k.table, k.schema);
        EXPECT_TRUE(r.Changed) << k.text;
        EXPECT_EQ(r.Text, k.result);
        if (k.caret >= 0) {
            EXPECT_EQ(r.Caret, k.caret) << k.text;
        }
        // a second click inserts nothing
        const TFilterInsert again = InsertFilterCondition(r.Text, r.Caret, 0, c, k.table, k.schema);
        EXPECT_FALSE(again.Changed) << r.Text;
    }
    // an empty condition changes nothing
    EXPECT_FALSE(InsertFilterCondition("SELECT 1", 8, 0, "  ", "t", "").Changed);
}

TEST(ResultsFilter, LargeGridRunsOnceAfterThePause)
{
    // a fake clock: the delayed call is due at its start time + delay
    int now = 0, waiting = 0;
    QList<int> due;
    QList<std::pair<int, QString>> runs;
    QString text;
    const int rows = 600;
    auto apply = [&] {
        int delay = 0;
        if (!FilterRunGoesOn(waiting, rows, delay)) {
            if (delay > 0) due << now + delay;
            return;
        }
        runs.append({now, text});
    };
    for (const auto& [t, s] : {std::pair{0, "a"}, std::pair{20, "ab"}, std::pair{45, "abc"}}) {
        now = t;
        text = QString::fromLatin1(s);
        apply();
    }
    EXPECT_EQ(due, QList<int>{120});
    EXPECT_TRUE(runs.isEmpty());
    now = due.takeFirst();
    if (DeferredFilterGoesOn(waiting)) apply();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].first, 120);
    EXPECT_EQ(runs[0].second, QString("abc"));
    EXPECT_EQ(waiting, 0);
    // a late delayed call after the panel was reset runs nothing
    EXPECT_FALSE(DeferredFilterGoesOn(waiting));
    // up to 500 rows run at once
    int delay = -1;
    EXPECT_TRUE(FilterRunGoesOn(waiting, 500, delay));
    EXPECT_EQ(delay, 0);
}

TEST(ResultsFilter, FindWalk)
{
    TStringGrid g;
    fill(g, {{"city", "n"}, {"Bonn", "1"}, {"Paris", "2"}, {"Bonnet", "3"}, {"Lima", "4"}, {"x", "bon"}});
    struct Case { const char* needle; int current; int found; };
    const Case cases[] = {
        {"lima", 5, 4},    // wraps to the top
        {"bonn", 1, 3},    // the next after the current row
        {"bonn", 3, 1},
        {"paris", 2, 2},   // the current row is tested last
        {" PARIS ", 0, 2},
        {"city", 0, -1},   // row 0 is never tested
        {"zzz", 1, -1},
        {"", 1, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(FindRowInGrid(g, c.needle, c.current), c.found) << c.needle << c.current;
    // within a row the cells join by line breaks
    EXPECT_EQ(FindRowInGrid(g, "bonn\r\n1", 0), 1);
    // rows hidden by the filter are skipped
    g.SetRowHeights(3, 4);
    EXPECT_EQ(FindRowInGrid(g, "bonn", 1), 1);
    g.SetRowHeights(3, 5);
    EXPECT_EQ(FindRowInGrid(g, "bonn", 1), 3);
    TStringGrid empty;
    fill(empty, {{"a"}});
    EXPECT_EQ(FindRowInGrid(empty, "a", 0), -1);
}
