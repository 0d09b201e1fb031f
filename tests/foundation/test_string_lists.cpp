/*
 * Exercises the helpers for string lists and for the text that goes in and out of them: sorting,
 * searching, sorted insertion, removing lines, word lookup, delimited text, commenting blocks, and
 * creating and freeing lists. Most tests walk a table of inputs and expected results, converting
 * between QStringList and TStringList with the small helpers at the top. List indexes count from
 * 0, while positions inside a text count from 1. The binary search and the sorted inserts rely on
 * a list that is already in case-blind ASCII order, the order SortStringsCI produces.
 */
#include <gtest/gtest.h>
#include <QRandomGenerator>
#include "StdToolsText.h"
#include "StdToolsCSV.h"
#include "StdToolsLists.h"

namespace {
std::string S(const QString& s) { return s.toStdString(); }
TStringList List(const QStringList& l) { return TStringList::FromQStringList(l); }
QStringList Lines(const TStringList& l) { return l.ToQStringList(); }
const QString CRLF = QStringLiteral("\r\n");
}

TEST(StringLists, SortStringsCI)
{
    TStringList l = List({"b", "A", "_x", "a"});
    // Tags 1 to 4 follow the original order, so after sorting "b" must still carry 1 and "_x" must
    // carry 3.
    for (int i = 0; i < l.Count(); ++i) l.SetObjects(i, i + 1);
    SortStringsCI(l);
    ASSERT_EQ(l.Count(), 4);
    // "A" and "a" compare as equal, so either may come first; the test does not ask for a stable
    // sort.
    EXPECT_TRUE(SameTextASCII(l[0], "a") && SameTextASCII(l[1], "a")) << S(l.Text());
    EXPECT_EQ(l[2], QString("b"));
    // The underscore lies between the upper-case and lower-case letters in ASCII. It sorts after
    // "b" here, which means letters are compared in their upper-case form.
    EXPECT_EQ(l[3], QString("_x"));
    EXPECT_EQ(l.Objects(2), 1);   // tags move with their lines
    EXPECT_EQ(l.Objects(3), 3);

    // a larger shuffled list with runs of equal lines ends in order, nothing lost
    TStringList big;
    // The fixed seed gives the same list on each run. With at most 600 different spellings among
    // 2000 lines, repeats are certain.
    QRandomGenerator rng(7);
    for (int i = 0; i < 2000; ++i) big.Add(QString("k%1").arg(rng.bounded(300)) + (rng.bounded(2) ? "a" : "A"));
    QStringList before = Lines(big);
    SortStringsCI(big);
    for (int i = 1; i < big.Count(); ++i) ASSERT_LE(CompareTextASCII(big[i - 1], big[i]), 0) << i;
    QStringList after = Lines(big);
    // Plain sorting brings both copies into one order, so the comparison shows that no line was
    // lost, added or changed in case.
    before.sort();
    after.sort();
    EXPECT_EQ(before, after);
    TStringList empty;
    SortStringsCI(empty);
    EXPECT_EQ(empty.Count(), 0);
}

TEST(StringLists, BinSearchAndFind)
{
    const TStringList keys = List({"A=1", "KEY=2", "KEY=3"});
    // A miss gives -1, or with insert the index where the text belongs: "B=" goes to 1, "zzz" to
    // 3, the end. With prefix, "KEY=" finds 1, the first of two lines that start with it. An empty
    // text gives -1 here even with insert.
    struct Case { QString s; bool prefix, insert; int want; };
    const Case cases[] = {
        {"KEY=", true, false, 1}, {"KEY=", false, false, -1}, {"B=", false, true, 1}, {"key=3", false, false, 2},
        {"zzz", false, true, 3}, {"0", false, true, 0}, {"k", true, false, 1}, {"x", true, true, 3},
        {"", false, true, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BinSearchStrings(c.s, keys, c.prefix, c.insert), c.want) << S(c.s) << c.prefix << c.insert;
    // An empty text can still be found when the list holds empty lines, and the first one is
    // reported.
    EXPECT_EQ(BinSearchStrings("", List({"", ""}), false, false), 0);
    EXPECT_EQ(BinSearchStrings("a", TStringList(), false, true), 0);

    const TStringList lines = List({"abc", "ABCD", "", "x", "Abc"});
    // A last of 0 means up to the end, and last itself is included: "abc" from 1 reaches index 4,
    // but with last 3 it is not found. A negative first starts at 0. Unlike the binary search,
    // this works on an unsorted list.
    struct FindCase { QString s; bool prefix; int first, last; int want; };
    const FindCase finds[] = {
        {"ABC", false, 0, 0, 0}, {"abc", false, 1, 0, 4}, {"abc", true, 1, 0, 1}, {"abc", false, 1, 3, -1},
        {"", false, 0, 0, 2}, {"", false, 3, 0, -1}, {"X", false, -5, 0, 3}, {"abcd", true, 0, 0, 1},
        {QString::fromUtf8("é"), false, 0, 0, -1},
    };
    for (const FindCase& c : finds)
        EXPECT_EQ(FindStrIndex(c.s, lines, c.prefix, c.first, c.last), c.want) << S(c.s) << " from " << c.first;
    // Case is ignored for ASCII letters alone. The ö matches because it is the same character in
    // both words, while ö and Ö stay different.
    EXPECT_EQ(FindStrIndex(QString::fromUtf8("Größe"), List({QString::fromUtf8("GRößE")}), false, 0, 0), 0);
    EXPECT_EQ(FindStrIndex(QString::fromUtf8("ö"), List({QString::fromUtf8("Ö")}), false, 0, 0), -1);
}

TEST(StringLists, SortedInsert)
{
    // The text is trimmed for comparing but stored as given, so " b " lands between "a" and "c"
    // with its blanks. A match reports the existing index and leaves the list alone; a blank text
    // gives -1 and inserts nothing.
    struct Case { QStringList lines; QString s; bool prefix; int want; bool found; QStringList after; };
    const Case cases[] = {
        {{"a", "c"}, " b ", false, 1, false, {"a", " b ", "c"}},
        {{"a", "B", "c"}, "b ", false, 1, true, {"a", "B", "c"}},
        {{"a", "c"}, "z", false, 2, false, {"a", "c", "z"}},
        {{}, "q", false, 0, false, {"q"}},
        {{"a"}, "   ", false, -1, false, {"a"}},
        {{"KEY=1", "x"}, "key=", true, 0, true, {"KEY=1", "x"}},
    };
    for (const Case& c : cases) {
        TStringList l = List(c.lines);
        // Starting from the opposite value proves that the call sets found in both outcomes.
        bool found = !c.found;
        EXPECT_EQ(SortedInsertStr(c.s, l, found, c.prefix), c.want) << S(c.s);
        EXPECT_EQ(found, c.found) << S(c.s);
        EXPECT_EQ(Lines(l), c.after) << S(c.s);
        // A newly inserted line gets the tag -1.
        if (!c.found && c.want >= 0) { EXPECT_EQ(l.Objects(c.want), -1) << S(c.s); }
    }
    TStringList l = List({"a"});
    EXPECT_EQ(SortedAddStr("0", l, false), 0);
    EXPECT_EQ(Lines(l), QStringList({"0", "a"}));
}

TEST(StringLists, RemovingLines)
{
    // Lines count as duplicates regardless of case and outer blanks, so "X" and " y " go, as do
    // the empty line and the tab. The first spelling stays, and the tag 9 moves with "y" from
    // index 3 to 1.
    TStringList l = List({"x", "X", "", "y", "x", " y ", "\t"});
    l.SetObjects(3, 9);
    RemoveDuplicateLines(l);
    EXPECT_EQ(Lines(l), QStringList({"x", "y"}));
    EXPECT_EQ(l.Objects(1), 9);

    // Lines of nothing but white space are removed, but a kept line is not trimmed: " b" retains
    // its blank and its tag.
    TStringList e = List({" ", "a", "", "\t\r", " b"});
    e.SetObjects(4, 5);
    RemoveEmptyLines(e);
    EXPECT_EQ(Lines(e), QStringList({"a", " b"}));
    EXPECT_EQ(e.Objects(1), 5);
}

TEST(StringLists, WordsInText)
{
    // The search begins after start, so start 1 in "AB AB" skips the first word and finds 4. A
    // limit above 0 is the last position where a match may begin. Digits, underscore and é count
    // as word borders, a neighbouring ASCII letter does not. The result 0 means not found.
    struct PosCase { QString word, text; int start, limit; bool ic; int want; };
    const PosCase pos[] = {
        {"AB", "AB1 AB", 0, 0, false, 1}, {"AB", "ABC", 0, 0, false, 0}, {"AB", "XAB", 0, 0, false, 0},
        {"AB", "AB AB", 1, 0, false, 4}, {"AB", "x AB", 0, 2, false, 0}, {"AB", "x AB", 0, 3, false, 3},
        {"ab", "x AB_", 0, 0, true, 3}, {"ab", "x AB", 0, 0, false, 0}, {" AB ", "(AB)", 0, 0, false, 2},
        {"", "AB", 0, 0, false, 0}, {"AB", "AB", -3, 0, false, 1}, {"ABC", "AB", 0, 0, false, 0},
        {"AB", QString::fromUtf8("éAB"), 0, 0, false, 2},
    };
    for (const PosCase& c : pos)
        EXPECT_EQ(PosWholeWord(c.word, c.text, c.start, c.limit, c.ic), c.want) << S(c.word) << " in " << S(c.text);

    const QString letters = "abcdefghijklmnopqrstuvwxyz";
    // When pos stands on a character outside chars, the word after it is taken: position 7 in
    // "select abc" is the blank and gives "abc". A pos of 0 or past the end gives an empty result.
    struct WordCase { QString text; int pos; QString chars; QString want; };
    const WordCase words[] = {
        {"select abc", 10, letters, "abc"}, {"select abc", 7, letters, "abc"}, {"select abc", 3, letters, "select"},
        {"select abc", 6, letters, "select"}, {"a", 1, letters, "a"}, {"select", 0, letters, ""},
        {"select", 7, letters, ""}, {"select", 2, "", ""}, {"t.col_1 x", 4, letters + "_1.", "t.col_1"},
        {"SELECT", 2, " A B C D E L S T ", "SELECT"},
    };
    for (const WordCase& c : words)
        EXPECT_EQ(WordAtPos(c.text, c.pos, c.chars), c.want) << S(c.text) << " @" << c.pos;

    // CR and LF together count as one break. A max of 0 means the whole text; with max 4, the
    // comma at position 4 of "a,b,c" is already outside, so 1 is counted.
    struct CountCase { QString text; int max; QString chars; int want; };
    const CountCase counts[] = {
        {"a" + CRLF + "b" + CRLF, 0, CRLF, 2}, {"a", 0, CRLF, 0}, {"a\nb\rc", 0, CRLF, 2},
        {"a\n\nb", 0, CRLF, 1},    // a lone LF passes over the character after it
        {"a,b,c", 4, ",", 1}, {"a,b,c", 99, ",", 2}, {"a,b", 0, "", 0},
    };
    for (const CountCase& c : counts)
        EXPECT_EQ(CountCharsOf(c.text, c.max, c.chars), c.want) << S(c.text) << " max " << c.max;
}

TEST(StringLists, SeparatedListText)
{
    // Items are trimmed and empty ones dropped. A separator inside an item is written as ";." so
    // that it can't be taken for the "; " between items.
    const TStringList items = List({" a ", "", "b; c", "d;.e"});
    const QString text = StringsToDelimStr(items, u';', 0);
    EXPECT_EQ(text, QString("a; b;.c; d;.e"));
    TStringList back = List({"old"});
    DelimStrToStrings(text, back, u';', true);
    // Reading turns ";." back into "; ", so an item that held ";." from the start comes back
    // changed: "d;.e" becomes "d; e". The old content is gone because the last argument is true.
    EXPECT_EQ(Lines(back), QStringList({"a", "b; c", "d; e"}));

    struct ReadCase { QString text; QStringList items; };
    // Only a semicolon followed by a blank separates. Empty items are kept at the start and in the
    // middle, but a separator at the very end adds none.
    const ReadCase reads[] = {
        {"; x", {"", "x"}}, {"x; ", {"x"}}, {"", {}}, {"a;b", {"a;b"}}, {"a; ; b", {"a", "", "b"}},
    };
    for (const ReadCase& c : reads) {
        TStringList l;
        DelimStrToStrings(c.text, l, u';', true);
        EXPECT_EQ(Lines(l), c.items) << S(c.text);
    }
    TStringList kept = List({"k"});
    DelimStrToStrings("x", kept, u';', false);
    EXPECT_EQ(Lines(kept), QStringList({"k", "x"}));

    // The limit counts characters of the joined text and may cut through an item: 6 leaves "abc;
    // d".
    EXPECT_EQ(StringsToDelimStr(List({"abc", "def", "ghi"}), u';', 6), QString("abc; d"));
    EXPECT_EQ(StringsToDelimStr(List({"abcdef", "ghi"}), u';', 3), QString("abc"));
    EXPECT_EQ(StringsToDelimStr(TStringList(), u';', 0), QString());
}

TEST(StringLists, CommentAndUncomment)
{
    struct Case { const char* what; QString text; int start, len; QString prefix, suffix; bool lineMode; QString want; };
    const QString ab = "a" + CRLF + CRLF + "b";
    // Empty lines get no prefix in line mode. If the selection ends inside a line, a break is put
    // in so the rest does not become part of the comment: "ab cd" with two characters selected
    // gives "--ab" and " cd" on separate lines. Breaks come out as CR LF even when the input had
    // LF alone.
    const Case comment[] = {
        {"line mode", ab, 1, int(ab.size()), "--", "", true, "--a" + CRLF + CRLF + "--b"},
        {"block mode", ab, 1, int(ab.size()), "/*", "*/", false, "/*" + CRLF + ab + CRLF + "*/"},
        {"empty suffix means lines", "x", 1, 1, "/*", "", false, "/*x"},
        {"rest of the line stays out", "ab cd", 1, 2, "--", "", true, "--ab" + CRLF + " cd"},
        {"selection ending at a break", "ab" + CRLF + "cd", 1, 2, "--", "", true, "--ab" + CRLF + "cd"},
        {"LF-only lines", "a\nb", 1, 3, "--", "", true, "--a" + CRLF + "--b"},
        {"start beyond the end", "abc", 9, 1, "--", "", true, "abc"},
        {"empty prefix", "abc", 1, 3, "", "", true, "abc"},
        {"start below 1", "ab", -4, 1, "--", "", true, "--a" + CRLF + "b"},
    };
    for (const Case& c : comment)
        EXPECT_EQ(CommentLines(c.text, c.start, c.len, c.prefix, c.suffix, c.lineMode), c.want) << c.what;

    const QString lines = "  --a" + CRLF + "b --c";
    const QString block = "x /*" + CRLF + "sel" + CRLF + "*/ y";
    // A mark is removed only at the start of a line, after any blanks, so the one in "b --c"
    // stays. Block mode also removes the breaks next to the marks. In the round trip, the 8 extra
    // characters are two marks and two breaks of 2 each.
    const Case uncomment[] = {
        {"line mode", lines, 1, int(lines.size()), "--", "", true, "  a" + CRLF + "b --c"},
        {"block mode", block, 1, int(block.size()), "/*", "*/", false, "x sel y"},
        {"block without prefix", "abc */", 1, 6, "/*", "*/", false, "abc */"},
        {"block without suffix", "/*abc", 1, 5, "/*", "*/", false, "abc"},
        {"round trip of the block form", "/*" + CRLF + ab + CRLF + "*/", 1, int(ab.size()) + 8, "/*", "*/", false, ab},
        {"empty selection", "--a", 1, 0, "--", "", true, "--a"},
        {"only the selection", "--a" + CRLF + "--b", 6, 3, "--", "", true, "--a" + CRLF + "b"},
    };
    for (const Case& c : uncomment)
        EXPECT_EQ(UncommentLines(c.text, c.start, c.len, c.prefix, c.suffix, c.lineMode), c.want) << c.what;
}

TEST(StringLists, NewAndFree)
{
    TStringList *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *e = nullptr;
    NewStringLists(a, b, c, d, e);
    // This has to stop the test on a null pointer, since a is dereferenced right after.
    for (TStringList* l : {a, b, c, d, e}) ASSERT_NE(l, nullptr);
    a->Add("x");
    FreeStringList(b);
    EXPECT_EQ(b, nullptr);
    FreeStringLists(a, b, c, d, e);   // some already empty
    // The braces copy the pointers at this moment, so the loop sees the values that
    // FreeStringLists wrote back.
    for (TStringList* l : {a, b, c, d, e}) EXPECT_EQ(l, nullptr);
    TStringList* one = NewStringList();
    TStringList* none = nullptr;
    FreeStringLists(one, none);
    EXPECT_EQ(one, nullptr);
}
