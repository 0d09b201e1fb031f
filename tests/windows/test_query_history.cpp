// The undo list of editor texts, the History page's key, insert, cut and entry pick, the gutter.
#include "KvdQueryHistory.h"

#include <gtest/gtest.h>

#include "TestPrint.h"

namespace {

// Lists the texts from the oldest, at index 0, to the newest.
QStringList entries(const TQueryUndoList& u)
{
    QStringList l;
    for (int i = 0; i < u.Count(); ++i) l << u.Entry(i);
    return l;
}

TStringList page(const QStringList& lines)
{
    return TStringList::FromQStringList(lines);
}

}  // namespace

TEST(QueryUndoList, DropsTheOldestBeyond256AndTheBoundFollows)
{
    TQueryUndoList u;
    // Fills the list exactly to its bound, so the next push is the first that has to drop an
    // entry.
    for (int i = 0; i < 256; ++i) u.Push(QStringLiteral("q%1").arg(i), false);
    EXPECT_EQ(u.Count(), 256);
    u.Push("q256", false);
    EXPECT_EQ(u.Count(), 256);
    EXPECT_EQ(u.Entry(0), "q1");
    EXPECT_EQ(u.Entry(255), "q256");
    // After a push that does not keep the position, it stands one behind the last entry, equal to
    // the count.
    EXPECT_EQ(u.CurHist(), 256);

    // kept in place: the position moves down with the dropped entry
    ASSERT_EQ(u.Step("q256", -1), "q255");
    // The text handed over already was the last entry, at index 255, so the step goes to 254 and
    // not back to that same text.
    EXPECT_EQ(u.CurHist(), 254);
    u.Push("fresh", true);
    EXPECT_EQ(u.Entry(0), "q2");
    EXPECT_EQ(u.Entry(u.Count() - 1), "fresh");
    // The full list dropped "q1", so every entry slid down by one: "q255" went from index 254 to
    // 253, just below the position.
    EXPECT_EQ(u.CurHist(), 254);
    EXPECT_EQ(u.Entry(u.CurHist() - 1), "q255");
}

TEST(QueryUndoList, RePushMovesOnlyFromTheThirdPositionOn)
{
    struct Case { const char* text; bool keep; QStringList after; };
    // Known texts are found regardless of case. At the first two indexes a repeated text changes
    // nothing; from index 2 on the old entry goes and the new spelling is added at the end, as
    // "select c" shows. With the keep flag the list stays as it is.
    const Case cases[] = {
        {"select A", false, {"SELECT a", "SELECT b", "SELECT c", "SELECT d"}},
        {"SELECT B", false, {"SELECT a", "SELECT b", "SELECT c", "SELECT d"}},
        {"select c", false, {"SELECT a", "SELECT b", "SELECT d", "select c"}},
        {"SELECT D", false, {"SELECT a", "SELECT b", "SELECT c", "SELECT D"}},
        {"select c", true, {"SELECT a", "SELECT b", "SELECT c", "SELECT d"}},
    };
    for (const Case& c : cases) {
        TQueryUndoList u;
        for (const char* t : {"SELECT a", "SELECT b", "SELECT c", "SELECT d"}) u.Push(t, false);
        u.Push(c.text, c.keep);
        EXPECT_EQ(entries(u), c.after) << c.text << " keep " << c.keep;
    }
}

TEST(QueryUndoList, KeepsTextsExactlyWithTheirLineBreaks)
{
    TQueryUndoList u;
    u.Push("  SELECT a || b FROM t  ", false);
    u.Push("a\nb", false);
    u.Push("a\r\nb", false);
    u.Push("a\rb", false);
    u.Push(" \r\n\t ", false);
    u.Push("", false);
    // Outer blanks are trimmed and the inner ones kept. The three kinds of line break all become
    // CR LF, so three pushes leave one entry, and blank texts are not stored.
    EXPECT_EQ(entries(u), QStringList({"SELECT a || b FROM t", "a\r\nb"}));

    // An empty editor adds nothing to the list, so the step back gives the newest entry.
    EXPECT_EQ(u.Step("", -1), "a\r\nb");
    EXPECT_EQ(u.Step("a\r\nb", -1), "SELECT a || b FROM t");
}

TEST(QueryUndoList, StepsWalkBackAndForthAndTellWhichButtonsShow)
{
    TQueryUndoList u;
    EXPECT_FALSE(u.PrevVisible());
    EXPECT_EQ(u.Step("typed", -1), std::nullopt);   // nothing to step to: the text is not kept
    EXPECT_EQ(u.Count(), 0);

    // three commands replaced "one", "two", "three"; the editor holds "four"
    for (const char* t : {"one", "two", "three"}) u.Push(t, false);
    EXPECT_TRUE(u.PrevVisible());
    EXPECT_FALSE(u.NextVisible());

    // The editor's text goes into each step, because a text not yet in the list is stored by it.
    // That is how "four" can come back at the end of the way forward.
    QString editor = "four";
    QStringList back;
    while (u.PrevVisible()) back << (editor = *u.Step(editor, -1));
    // The loop ends when the button disappears, so a visibility that stayed on at the oldest entry
    // would show up here.
    EXPECT_EQ(back, QStringList({"three", "two", "one"}));
    EXPECT_TRUE(u.NextVisible());
    QStringList forth;
    while (u.NextVisible()) forth << (editor = *u.Step(editor, 1));
    EXPECT_EQ(forth, QStringList({"two", "three", "four"}));
    EXPECT_TRUE(u.PrevVisible());

    // A step of 0 gives no text and hides both buttons.
    EXPECT_EQ(u.Step(editor, 0), std::nullopt);
    EXPECT_FALSE(u.PrevVisible());
    EXPECT_FALSE(u.NextVisible());
}

TEST(QueryUndoList, AfterARunTheLastEntryIsCurrent)
{
    TQueryUndoList u;
    u.Push("SELECT 1", false);
    u.AfterRun();
    EXPECT_FALSE(u.PrevVisible());
    u.Push("SELECT 2", false);
    u.AfterRun();
    // A plain push would leave the position at 2, behind the last entry. After the run it is 1,
    // the entry just run, so stepping back skips that one and gives "SELECT 1".
    EXPECT_EQ(u.CurHist(), 1);
    EXPECT_TRUE(u.PrevVisible());
    EXPECT_FALSE(u.NextVisible());
    EXPECT_EQ(u.Step("SELECT 2", -1), "SELECT 1");
}

TEST(HistoryPage, KeyCutsOnlyTheLimitAfterTheLastWhere)
{
    struct Case { const char* text; const char* key; };
    // The key is trimmed, loses a closing semicolon, and is cut at a LIMIT standing as a word
    // after the last WHERE, or anywhere if there is no WHERE. A LIMIT in a subquery before that
    // WHERE stays, and so do "limited" and "unlimited". A text that is nothing but a LIMIT is
    // kept, as its key would be empty.
    const Case cases[] = {
        {"SELECT * FROM t WHERE x=1 LIMIT 10", "SELECT * FROM t WHERE x=1"},
        {"  select * from t limit 5 ;  ", "select * from t"},
        {"SELECT * FROM (SELECT * FROM a LIMIT 3) WHERE x=1", "SELECT * FROM (SELECT * FROM a LIMIT 3) WHERE x=1"},
        {"SELECT * FROM t WHERE a IN (SELECT b FROM u WHERE c LIMIT 1) LIMIT 5",
         "SELECT * FROM t WHERE a IN (SELECT b FROM u WHERE c LIMIT 1)"},
        {"SELECT limited FROM t WHERE unlimited", "SELECT limited FROM t WHERE unlimited"},
        {"SELECT 1 LIMIT\r\n20", "SELECT 1"},
        {"LIMIT 1", "LIMIT 1"},
    };
    for (const Case& c : cases) EXPECT_EQ(HistoryKey(c.text), c.key) << c.text;
}

TEST(HistoryPage, AddsNewKeysOnTopAndNothingForAKnownKey)
{
    TStringList p;
    EXPECT_TRUE(AddToHistoryPage(p, " SELECT 10\nFROM t LIMIT 10 ", 300));
    // The page keeps the LIMIT; the key without it serves only to find the query again, which is
    // why the next call, with LIMIT 20, adds nothing.
    EXPECT_EQ(p.ToQStringList(), QStringList({"SELECT 10", "FROM t LIMIT 10", "", "-------------", ""}));
    EXPECT_FALSE(AddToHistoryPage(p, "SELECT 10\r\nFROM t LIMIT 20", 300));
    EXPECT_FALSE(AddToHistoryPage(p, "SELECT 1", 300));   // its key is part of the page
    EXPECT_FALSE(AddToHistoryPage(p, "  ", 300));
    EXPECT_TRUE(AddToHistoryPage(p, "select 10", 300));   // the search minds case
    // The new entry brings its one line and three closing lines, 5 + 4 = 9, so the older entry now
    // begins at index 4.
    EXPECT_EQ(p.Count(), 9);
    EXPECT_EQ(p[0], "select 10");
    EXPECT_EQ(p[4], "SELECT 10");
}

TEST(HistoryPage, CutDropsOlderEntriesWhole)
{
    // a page of entries of the given line counts, newest first, each followed by "", separator, ""
    auto pageOf = [](const QList<int>& Sizes) {
        TStringList p;
        for (int e = 0; e < Sizes.size(); ++e) {
            for (int l = 0; l < Sizes[e]; ++l) p.Add(QStringLiteral("e%1 l%2").arg(e).arg(l));
            for (const QString& l : {QString(), QString::fromUtf16(HistorySeparator), QString()}) p.Add(l);
        }
        return p;
    };
    struct Case { const char* name; QList<int> sizes; int maxLines; int remain; };
    const Case cases[] = {
        {"not over the limit", {2, 2}, 10, 10},
        {"the older entry goes whole", {2, 6}, 10, 2},
        {"as many as fit", {1, 1, 1, 1, 1}, 15, 13},
        {"the newest entry is longer than the limit: kept whole", {14, 3}, 10, 14},
        {"an entry with an empty line inside is not split", {5, 2}, 9, 5},
    };
    for (const Case& c : cases) {
        TStringList p = pageOf(c.sizes);
        // The case is picked by the word "inside" in its name, so renaming it would switch off the
        // blank line in the middle of the first entry.
        if (QByteArray(c.name).contains("inside")) p[2] = "  ";
        const int lines = p.Count();
        EXPECT_EQ(CutHistoryPage(p, c.maxLines), c.remain < lines) << c.name;
        EXPECT_EQ(p.Count(), c.remain) << c.name;
        // After a cut the last line must be text of an entry, not an empty line or a separator.
        EXPECT_TRUE(p[c.remain - 1].startsWith("e") || c.remain == lines) << c.name;
    }
    // a page of one entry and no separator is never cut
    TStringList one;
    for (int i = 0; i < 30; ++i) one.Add(i % 3 ? QStringLiteral("x") : QString());
    EXPECT_FALSE(CutHistoryPage(one, 10));
    EXPECT_EQ(one.Count(), 30);

    // a new entry on a full page: the oldest go at an entry's end
    TStringList full;
    for (int i = 0; i < 4; ++i) AddToHistoryPage(full, QStringLiteral("SELECT %1 FROM t").arg(i), 300);
    ASSERT_EQ(full.Count(), 16);
    // The page grows to 20 lines before it is cut to 13, which removes the oldest query, "SELECT 0
    // FROM t".
    EXPECT_TRUE(AddToHistoryPage(full, "SELECT 4 FROM t", 15));
    EXPECT_EQ(full.Count(), 13);
    EXPECT_EQ(full[0], "SELECT 4 FROM t");
    EXPECT_EQ(full[12], "SELECT 1 FROM t");
}

TEST(HistoryPage, DoubleClickPicksTheEntryAroundThePosition)
{
    const TStringList p = page({"SELECT 2", "  FROM t", "", "-------------", "", "SELECT 1", "", "-------------", "",
                                "tail one", "tail two"});
    const QString text = p.Text();
    // Gives a character offset two places into the searched text, so the position lies within a
    // line and not at its start.
    const auto at = [&](const char* s) { return int(text.indexOf(QString::fromLatin1(s))) + 2; };
    struct Case { int pos; const char* entry; };
    // Both ends of the text are valid positions. The last entry has no separator after it and is
    // still found whole; the indent of its inner lines stays, while the empty lines around an
    // entry are left out.
    const Case cases[] = {
        {0, "SELECT 2\r\n  FROM t"},
        {at("FROM"), "SELECT 2\r\n  FROM t"},
        {at("SELECT 1"), "SELECT 1"},
        {at("tail two"), "tail one\r\ntail two"},
        {int(text.size()), "tail one\r\ntail two"},
    };
    for (const Case& c : cases) EXPECT_EQ(HistoryEntryAt(p, c.pos), c.entry) << c.pos;

    // a line comment inside an entry counts as a separator
    EXPECT_EQ(HistoryEntryAt(page({"-- note", "SELECT 3", "", "-------------", ""}), 12), "SELECT 3");
    EXPECT_EQ(HistoryEntryAt(TStringList(), 0), "");
}

TEST(QueryEditorGutter, NumbersLineOneAndEveryFifth)
{
    QStringList g;
    for (int i = 1; i <= 10; ++i) g << GutterText(i);
    EXPECT_EQ(g.join(' '), "1 . . . 5 . . . . 10");
}
