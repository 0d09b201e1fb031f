/*
 * Checks the string list: splitting and joining text, tags, name=value lines, sorting, delimited
 * text and files, along with the integer reader, the ASCII comparison and the default format
 * settings. Most tests run a table of inputs and then follow one list through a series of changes,
 * where each step depends on the state the last one left. A line and its tag have to move together
 * through inserting, deleting, sorting and exchanging. Text and files are also written back, to
 * show that reading and writing agree.
 */
#include <gtest/gtest.h>
#include "TStringList.h"
#include "SysUtils.h"

TEST(TStringList, TextSplitsAtEveryLineBreak)
{
    struct Case { QString in; QStringList lines; };
    // A break ends a line and does not start another, so a trailing one adds nothing: "\r\n" is
    // one empty line and the empty text is none.
    const Case cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"a\n\nb", {"a", "", "b"}},
        {"", {}},
        {"\r\n", {""}},
        {"x\r\n\r\n", {"x", ""}},
    };
    for (const Case& c : cases) {
        TStringList l;
        l.SetText(c.in);
        EXPECT_EQ(l.ToQStringList(), c.lines) << c.in.toStdString();
    }
    TStringList l;
    l.Add("a");
    l.Add("");
    // Each line is written with its own CR LF, also the last, so the empty last line survives a
    // later SetText.
    EXPECT_EQ(l.Text(), QString("a\r\n\r\n"));
}

TEST(TStringList, TagsFollowTheirLines)
{
    TStringList l;
    l.AddObject("a", 7);
    l.InsertObject(0, "b", 9);
    // Inserting "b" at 0 pushed "a" to 1, so this removes "a" and its 7; the 9 must still belong
    // to "b".
    l.Delete(1);
    ASSERT_EQ(l.Count(), 1);
    EXPECT_EQ(l[0], QString("b"));
    EXPECT_EQ(l.Objects(0), 9);
}

TEST(PlatformSyntax, IntegerReader)
{
    struct Case { const char* in; bool ok; qint64 v; };
    // Blanks are allowed before the number but not after it, and "$", "0x" and "X" start a hex
    // number. The last two rows are the largest 64-bit value and one more, which is refused and
    // does not wrap round.
    const Case cases[] = {
        {"12", true, 12}, {"  -7", true, -7}, {"+3", true, 3}, {"$1F", true, 31},
        {"0x10", true, 16}, {"X10", true, 16}, {"7 ", false, 0}, {"", false, 0},
        {"2.0", false, 0}, {"2a", false, 0}, {"-", false, 0},
        {"9223372036854775807", true, 9223372036854775807LL},
        {"9223372036854775808", false, 0},
    };
    for (const Case& c : cases) {
        qint64 v = -99;
        EXPECT_EQ(TryStrToInt64(c.in, v), c.ok) << c.in;
        // The value is compared only on success; what a failed call leaves in v is not laid down
        // here.
        if (c.ok) { EXPECT_EQ(v, c.v) << c.in; }
    }
}

TEST(PlatformSyntax, FormatSettingsHoldFromStart)
{
    // The expected separators are fixed characters and do not follow the machine's locale.
    EXPECT_EQ(FormatSettings().DecimalSeparator, QChar('.'));
    EXPECT_EQ(FormatSettings().ThousandSeparator, QChar(' '));
    EXPECT_EQ(FormatSettings().DateSeparator, QChar('/'));
    EXPECT_EQ(FormatSettings().TimeSeparator, QChar(':'));
    EXPECT_EQ(FormatSettings().ListSeparator, QChar(','));
}

#include <QFile>
#include "testmain.h"

// Shows a whole list as one string for the checks. A line that itself holds a bar would look like
// two, so use it only for lists without one.
static QString Joined(const TStringList& l) { return l.ToQStringList().join(u'|'); }

TEST(TStringList, CaseBlindOrderFoldsOnlyAsciiLetters)
{
    struct Case { QString a, b; int sign; };
    // Letters fold to capitals, which decides where the signs between "Z" and "a" sort: "b"
    // becomes 0x42 and comes before "_" (0x5F). The accented letters are not folded and compare by
    // their codes, 0xE9 above 0xC9.
    const Case cases[] = {
        {"abc", "ABC", 0}, {"", "a", -1}, {"ab", "abc", -1}, {"b", "_x", -1},
        {"[", "a", 1},  // "a" folds to "A" (0x41), below "[" (0x5B)
        {QString::fromUtf8("é"), QString::fromUtf8("É"), 1}, {"Z", "a", 1},
    };
    for (const Case& c : cases) {
        const int r = CompareTextASCII(c.a, c.b);
        // Only the sign of the result counts, so it is reduced to -1, 0 or 1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a.toStdString() << " vs " << c.b.toStdString();
        // Swapping the arguments must turn the sign round, or sorting and searching could disagree
        // about the order.
        const int back = CompareTextASCII(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b.toStdString() << " vs " << c.a.toStdString();
    }
    EXPECT_EQ(UpperCaseASCII(QString::fromUtf8("aéz_")), QString::fromUtf8("AéZ_"));
}

TEST(TStringList, NameValueLines)
{
    TStringList l;
    l.SetText("Key=1\r\nplain\r\nother=a=b\r\nkey=2\r\n=empty name\r\n");
    struct Case { const char* name; int index; const char* value; };
    // The name ends at the first separator, so "other=a=b" has the value "a=b". A line without one
    // has no name and is not found, while "=empty name" is found under the empty name.
    const Case cases[] = {
        {"KEY", 0, "1"}, {"key", 0, "1"}, {"other", 2, "a=b"}, {"plain", -1, ""},
        {"", 4, "empty name"}, {"ke", -1, ""}, {"Key=", -1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(l.IndexOfName(c.name), c.index) << c.name;
        EXPECT_EQ(l.Values(c.name), QString(c.value)) << c.name;
    }
    EXPECT_EQ(l.Names(1), QString());
    EXPECT_EQ(l.ValueFromIndex(1), QString());
    EXPECT_EQ(l.Names(2), QString("other"));

    l.SetValues("KEY", "9");       // replaces the first line of the name, keeps its place
    l.SetValues("new", "x");       // appends
    l.SetValues("other", "");      // removes
    l.SetValues("missing", "");    // nothing
    // The second line of the name, "key=2", is still there: setting a value touches the first
    // match only.
    EXPECT_EQ(Joined(l), QString("KEY=9|plain|key=2|=empty name|new=x"));

    l.SetNameValueSeparator(u':');
    l.Clear();
    l.Add("a:1=2");
    EXPECT_EQ(l.Values("A"), QString("1=2"));
}

TEST(TStringList, SortedModeAndDuplicates)
{
    // With dupIgnore the last "B" returns 1, the place of the "b" already there; with dupError it
    // returns -1. With dupAccept an equal line goes after the ones it equals, so "B" lands at 3,
    // behind "b".
    struct Case { TDuplicates dup; bool caseSensitive; QString lines; int lastAddIndex; };
    // lines added in this order: b, A, _x, a, B
    const Case cases[] = {
        {TDuplicates::dupIgnore, false, "A|b|_x", 1},
        {TDuplicates::dupAccept, false, "A|a|b|B|_x", 3},
        {TDuplicates::dupError, false, "A|b|_x", -1},
        {TDuplicates::dupIgnore, true, "A|B|_x|a|b", 1},
    };
    for (const Case& c : cases) {
        TStringList l;
        l.SetSorted(true);
        l.SetDuplicates(c.dup);
        l.SetCaseSensitive(c.caseSensitive);
        int last = 0;
        int tag = 1;
        for (const char* s : {"b", "A", "_x", "a", "B"}) last = l.AddObject(s, tag++);
        EXPECT_EQ(Joined(l), c.lines) << int(c.dup) << c.caseSensitive;
        EXPECT_EQ(last, c.lastAddIndex) << int(c.dup) << c.caseSensitive;
        // tags travel with their lines
        for (int i = 0; i < l.Count(); ++i) {
            const int t = int(l.Objects(i));
            // Tags count from 1 in the order of adding, so tag t belongs to string t - 1. This
            // also shows that a refused duplicate leaves the old tag alone: had "a" passed on its
            // 4, the line "A" would not match.
            const QString origin = QStringList{"b", "A", "_x", "a", "B"}[t - 1];
            EXPECT_EQ(l[i], origin);
        }
    }

    TStringList l;
    l.SetText("pear\r\nApple\r\nfig\r\n");
    // Turning sorting on also sorts the lines already in the list.
    l.SetSorted(true);
    EXPECT_EQ(Joined(l), QString("Apple|fig|pear"));
    int idx = -1;
    EXPECT_TRUE(l.Find("APPLE", idx));
    EXPECT_EQ(idx, 0);
    EXPECT_FALSE(l.Find("grape", idx));
    // A failed search gives the place where the line would go: "grape" belongs after "fig" at 1,
    // so at 2.
    EXPECT_EQ(idx, 2);
    EXPECT_EQ(l.IndexOf("FIG"), 1);
    l.Insert(0, "zz");             // a sorted list puts it at its place
    l.SetStrings(0, "kiwi");       // and moves a changed line
    EXPECT_EQ(Joined(l), QString("fig|kiwi|pear|zz"));
    l.SetCaseSensitive(true);
    // The same search found a line at 696 while case was ignored.
    EXPECT_EQ(l.IndexOf("FIG"), -1);
}

TEST(TStringList, ExchangeMovesTags)
{
    TStringList l;
    l.AddObject("a", 1);
    l.AddObject("b", 2);
    l.AddObject("c", 3);
    l.Exchange(0, 2);
    l.Exchange(0, 9);  // out of range: nothing
    EXPECT_EQ(Joined(l), QString("c|b|a"));
    EXPECT_EQ(l.Objects(0), 3);
    EXPECT_EQ(l.Objects(2), 1);
    l.SetCapacity(100);
    // The list may reserve more than asked for, but reserving adds no lines.
    EXPECT_GE(l.Capacity(), 100);
    EXPECT_EQ(l.Count(), 3);
}

TEST(TStringList, DelimitedAndCommaText)
{
    struct Case { QStringList items; QString comma; };
    // Blanks, control characters, commas and quotes cause quoting, and an inner quote is doubled.
    // A single empty line is written as "" because the empty text already stands for an empty
    // list.
    const Case cases[] = {
        {{"a", "b"}, "a,b"},
        {{"a b", "c"}, "\"a b\",c"},
        {{"x,y", "q\"r"}, "\"x,y\",\"q\"\"r\""},
        {{"a", "", "b"}, "a,,b"},
        {{"a", ""}, "a,"},
        {{""}, "\"\""},
        {{}, ""},
        {{"\tz"}, "\"\tz\""},
    };
    for (const Case& c : cases) {
        TStringList l = TStringList::FromQStringList(c.items);
        EXPECT_EQ(l.CommaText(), c.comma) << c.comma.toStdString();
        TStringList back;
        back.SetCommaText(c.comma);
        EXPECT_EQ(back.ToQStringList(), c.items) << c.comma.toStdString();
    }

    struct ReadCase { QString text; QChar delim; bool strict; QStringList items; };
    // Unless strict, blanks separate items too and are dropped around them. In strict mode only
    // the delimiter does. A delimiter at the end or start yields an empty item, and an unclosed
    // quote runs to the end of the text.
    const ReadCase reads[] = {
        {"a b,c", u',', false, {"a", "b", "c"}},
        {"a b,c", u',', true, {"a b", "c"}},
        {"  a , b  ", u',', false, {"a", "b"}},
        {"a;\"b;c\";", u';', true, {"a", "b;c", ""}},
        {"\"open,end", u',', true, {"open,end"}},
        {",a", u',', true, {"", "a"}},
    };
    for (const ReadCase& c : reads) {
        TStringList l;
        l.SetDelimiter(c.delim);
        l.SetStrictDelimiter(c.strict);
        l.SetDelimitedText(c.text);
        EXPECT_EQ(l.ToQStringList(), c.items) << c.text.toStdString() << " strict " << c.strict;
    }
    TStringList l = TStringList::FromQStringList({"a b", "c|d"});
    l.SetDelimiter(u'|');
    l.SetStrictDelimiter(true);
    // In strict mode a blank needs no quotes, but the delimiter inside "c|d" does, or it would
    // read back as two items.
    EXPECT_EQ(l.DelimitedText(), QString("a b|\"c|d\""));
}

TEST(TStringList, FilesKeepTheirEncoding)
{
    const QString dir = NewTestFolder("strings_files");
    const QString text = QString::fromUtf8("Größe=1\nb€");
    struct Case { const char* name; QByteArray bytes; TTextFileEncoding enc; };
    // The literal is broken before "e" because e is a hex digit and would be read as part of the
    // \x9F escape.
    const QByteArray utf8 = QByteArray("Gr\xC3\xB6\xC3\x9F" "e=1\r\nb\xE2\x82\xAC\r\n");
    QByteArray le("\xFF\xFE", 2), be("\xFE\xFF", 2);
    // Builds the UTF-16 bytes by hand, low byte first for one order and high byte first for the
    // other: the euro sign, 0x20AC, becomes AC 20 and 20 AC.
    for (QChar c : QString::fromUtf8("Größe=1\r\nb€\r\n")) {
        le += char(c.unicode() & 0xFF); le += char(c.unicode() >> 8);
        be += char(c.unicode() >> 8); be += char(c.unicode() & 0xFF);
    }
    // The first row has no byte order mark: its bytes are read as UTF-8, yet the encoding is
    // reported as Ansi. The others are recognised by their mark.
    const Case cases[] = {
        {"ansi", utf8, TTextFileEncoding::Ansi},
        {"utf8bom", QByteArray("\xEF\xBB\xBF") + utf8, TTextFileEncoding::UTF8},
        {"utf16le", le, TTextFileEncoding::Unicode},
        {"utf16be", be, TTextFileEncoding::BigEndianUnicode},
    };
    for (const Case& c : cases) {
        const QString in = dir + "/" + c.name + ".in";
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        // Closed before loading, so that the bytes have left the file's buffer.
        f.close();
        TStringList l;
        ASSERT_TRUE(l.LoadFromFile(in)) << c.name;
        EXPECT_EQ(l.Encoding(), c.enc) << c.name;
        EXPECT_EQ(Joined(l), QString::fromUtf8("Größe=1|b€")) << c.name;
        // Only the ASCII letters differ in case here; the ö and ß must match exactly.
        EXPECT_EQ(l.Values(QString::fromUtf8("GRößE")), QString("1")) << c.name;
        // written back in the same form, byte for byte
        const QString out = dir + "/" + c.name + ".out";
        ASSERT_TRUE(l.SaveToFile(out)) << c.name;
        QFile g(out);
        ASSERT_TRUE(g.open(QIODevice::ReadOnly));
        EXPECT_EQ(g.readAll(), c.bytes) << c.name;
    }
    // a lone LF file still comes back with CR LF
    TStringList l;
    l.SetText(text);
    ASSERT_TRUE(l.SaveToFile(dir + "/lf.txt"));
    QFile g(dir + "/lf.txt");
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    // A list that was not loaded from a file is saved as UTF-8 without a mark, and its last line
    // gets a break the source text did not have.
    EXPECT_EQ(g.readAll(), utf8);

    TStringList kept = TStringList::FromQStringList({"keep"});
    EXPECT_FALSE(kept.LoadFromFile(dir + "/missing.txt"));
    // A failed load leaves the old lines in place.
    EXPECT_EQ(Joined(kept), QString("keep"));
    // Saving does not create missing folders; it reports failure.
    EXPECT_FALSE(kept.SaveToFile(dir + "/no/such/folder/x.txt"));
}
