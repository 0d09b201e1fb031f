/*
 * Turns SQL text into string literals for several programming languages and checks the result
 * character by character. LoadCodifySettings fills a template list shared by the whole process,
 * ListCodifyNames lists it, and CodifySQL picks a template by its position there, so a load must
 * come first. CodifyWithItem takes a template directly and needs no load. A template is one line
 * of comma-separated, percent-coded fields, which CodifyLineToItem and CodifyItemToLine convert in
 * both directions.
 */
#include <gtest/gtest.h>
#include "CodeExport.h"
#include "TStringList.h"

namespace {
const QString CRLF = QStringLiteral("\r\n");

// The position in the name list is also the index CodifySQL expects, so the cases need not rely on
// the order of the templates.
int IndexOfTemplate(const QString& name)
{
    TStringList names;
    ListCodifyNames(names);
    return names.IndexOf(name);
}
}

// Runs in a process of its own under ctest, so no other test has loaded templates yet.
TEST(CodeExport, NothingConvertsBeforeALoad)
{
    // With no templates, index 0 is already out of range, and the result is empty rather than the
    // unconverted SQL.
    EXPECT_EQ(CodifySQL("SELECT 1", 0), "");
    TStringList names;
    EXPECT_EQ(ListCodifyNames(names), 0);
}

TEST(CodeExport, BuiltInTemplatesConvert)
{
    // An empty settings text loads the built-in templates.
    ASSERT_TRUE(LoadCodifySettings(QString()));
    const int c = IndexOfTemplate("C / C++"), cs = IndexOfTemplate("C#"), php = IndexOfTemplate("PHP"),
              java = IndexOfTemplate("Java"), pascal = IndexOfTemplate("Pascal"), vb = IndexOfTemplate("VB");
    struct Case { const char* what; int index; QString sql, want; };
    // Templates differ in where a line break goes: C keeps \r\n inside the literal, while Pascal
    // and VB close the literal and join the break as an expression. In the Pascal case 'a' has its
    // quotes doubled, then #13+#10 is joined with plus signs. The six built-in templates have
    // indexes 0 to 5, so 6 is the first one past the end.
    const Case cases[] = {
        {"Pascal two lines", pascal, "SELECT 'a'\r\nFROM t", ":= 'SELECT ''a''' + #13+#10 + \r\n    'FROM t';\r\n"},
        {"C one line", c, "SELECT 1", "= \"SELECT 1\";\r\n"},
        {"C escapes quotes", c, "SELECT \"a\"", R"(= "SELECT \"a\"";)" "\r\n"},
        {"C joins adjacent literals", c, "a\r\nb", R"(= "a\r\n")" "\r\n" R"(    "b";)" "\r\n"},
        {"C# joins with +", cs, "a\r\nb", R"(= "a\r\n" + )" "\r\n" R"(    "b";)" "\r\n"},
        {"PHP single quotes", php, "$id 'x'", R"(= '$id \'x\'';)" "\r\n"},
        {"Java escapes quotes", java, "SELECT \"a\"", "= \"SELECT \\\"a\\\"\";\r\n"},
        {"Java two lines", java, "a\r\nb", "= \"a\\n\" + \r\n\t\t\"b\";\r\n"},
        {"Java LF only", java, "a\nb", "= \"a\\n\" + \r\n\t\t\"b\";\r\n"},
        {"VB two lines", vb, "a\r\nb", "= \"a\" & Chr(13) & Chr(10) & _\r\n    \"b\"\r\n"},
        {"Java doubles backslashes", java, "SELECT 'C:\\temp'", "= \"SELECT 'C:\\\\temp'\";\r\n"},
        {"markers of the text stay", cs, "a<VAR_PLACEHOLDER>>>> b<CR>\r\nc<CR>>",
         "= \"a<VAR_PLACEHOLDER>>>> b<CR>\\r\\n\" + \r\n    \"c<CR>>\";\r\n"},
        {"outer blanks trimmed", c, "  x  ", "= \"x\";\r\n"},
        {"index past the end", 6, "SELECT 1", ""},
        {"negative index", -1, "SELECT 1", ""},
    };
    for (const Case& k : cases) EXPECT_EQ(CodifySQL(k.sql, k.index), k.want) << k.what;
}

TEST(CodeExport, BuiltInSettingsTextAndFields)
{
    // Fields are separated by commas and coded with a percent sign and two letters, so %CA is a
    // blank and %CC a double quote. The \\r\\n in these C++ literals is backslash text for the
    // generated code, not a real line break.
    const QString rows[] = {
        "C%CA%CP%CAC%CL%CL,=%CA,%CC,\\,,,,\\r\\n,;,%CA%CA%CA%CA%CA,96,,",
        "C%CD,=%CA,%CC,\\,%CA%CL%CA,,,\\r\\n,;,%CA%CA%CA%CA%CA,96,,",
        "Java,=%CA,%CC,\\,%CA%CL%CA,,,\\n,;,%AJ%AJ%AJ,96,,",
        "Pascal,:=%CA,%CH,%CH,%CA%CL%CA,,,%CD13%CL%CD10,;,%CA%CA%CA%CA%CA,96,O,",
        "PHP,=%CA,%CH,\\,%CA%CO%CA,,,PHP_EOL,;,%AJ%AJ%AJ,96,O,",
        "VB,=%CA,%CC,%CC,%CA%CG%CA,,_,Chr%CI13%CJ%CA%CG%CAChr%CI10%CJ,,%CA%CA%CA%CA%CA,80,O,"};
    QStringList joined;
    for (const QString& r : rows) joined << r;
    EXPECT_EQ(DefaultCodifySettings(), joined.join(CRLF));

    const QString b5(5, u' '), t3(3, u'\t');
    const TCECodifyItem want[] = {
        {"C / C++", "= ", "\"", "\\", "", "", "\\r\\n", ";", b5, "96", ""},
        {"C#", "= ", "\"", "\\", " + ", "", "\\r\\n", ";", b5, "96", ""},
        {"Java", "= ", "\"", "\\", " + ", "", "\\n", ";", t3, "96", ""},
        {"Pascal", ":= ", "'", "'", " + ", "", "#13+#10", ";", b5, "96", "O"},
        {"PHP", "= ", "'", "\\", " . ", "", "PHP_EOL", ";", t3, "96", "O"},
        {"VB", "= ", "\"", "\"", " & ", "_", "Chr(13) & Chr(10)", "", b5, "80", "O"}};
    for (int i = 0; i < 6; ++i) {
        const TCECodifyItem got = CodifyLineToItem(rows[i]);
        // Both arrays must list the members in the same order, since they are compared by
        // position.
        const QString g[] = {got.ciName, got.acs, got.qc, got.eqc, got.ccs, got.lecs, got.lbcs, got.ltcs, got.ics, got.mll, got.flg};
        const QString w[] = {want[i].ciName, want[i].acs, want[i].qc, want[i].eqc, want[i].ccs, want[i].lecs,
                             want[i].lbcs, want[i].ltcs, want[i].ics, want[i].mll, want[i].flg};
        // Field numbers from 5 up lag the row's columns by one, counting from 0. In the VB row
        // column 5 is empty and the underscore of lecs stands in column 6, yet lecs is number 5
        // here.
        for (int f = 0; f < 11; ++f) EXPECT_EQ(g[f], w[f]) << "row " << i << " field " << f;
        EXPECT_EQ(CodifyItemToLine(got), rows[i]);
    }

    // A text of blanks and line breaks counts as empty and brings back the built-in templates.
    ASSERT_TRUE(LoadCodifySettings(" \r\n\t"));
    EXPECT_EQ(GetCodifySettings(), DefaultCodifySettings());
    TStringList names;
    EXPECT_EQ(ListCodifyNames(names), 6);
    EXPECT_EQ(names.ToQStringList(), QStringList({"C / C++", "C#", "Java", "Pascal", "PHP", "VB"}));
    for (int i = 0; i < names.Count(); ++i) EXPECT_EQ(names.Objects(i), i);
}

TEST(CodeExport, LoadingOwnSettings)
{
    // a line without commas is a template named by the whole decoded line
    ASSERT_TRUE(LoadCodifySettings("My%CAOwn\nflags,=,',',+,,,,;,,32,ox,extra,"));
    // The text comes back exactly as loaded: the bare \n between the templates is accepted and is
    // not turned into \r\n.
    EXPECT_EQ(GetCodifySettings(), "My%CAOwn\nflags,=,',',+,,,,;,,32,ox,extra,");
    TStringList names;
    ASSERT_EQ(ListCodifyNames(names), 2);
    EXPECT_EQ(names[0], "My Own");
    const TCECodifyItem bare = CodifyLineToItem("My%CAOwn");
    const TCECodifyItem defaults = CodifyItemDefaults();
    EXPECT_EQ(bare.acs, defaults.acs);
    EXPECT_EQ(bare.lbcs, "\\r\\n");
    EXPECT_EQ(bare.ics, QString(5, u' '));
    EXPECT_EQ(bare.mll, "128");
    // The default assignment text is "=" without a blank, unlike the "= " of the built-in
    // templates.
    EXPECT_EQ(CodifySQL("x", 0), "=\"x\";\r\n");
    // field 11 is upper-cased, the fields past it are ignored
    const TCECodifyItem f = CodifyLineToItem("flags,=,',',+,,,,;,,32,ox,extra,");
    EXPECT_EQ(f.flg, "OX");
    EXPECT_EQ(f.mll, "32");
    // a short line keeps the defaults of the fields it does not reach
    const TCECodifyItem s = CodifyLineToItem("short,:=,");
    EXPECT_EQ(s.acs, ":=");
    EXPECT_EQ(s.qc, "\"");
    EXPECT_EQ(s.ltcs, ";");
    // a non-numeric length counts as 128
    TCECodifyItem n = CodifyItemDefaults();
    n.mll = "abc";
    // This makes 199 characters, too long for one line of 128 but short enough for two, so the
    // number of parts shows which length was used.
    const QString words = QString("word ").repeated(40).trimmed();
    const QStringList parts = CodifyWithItem(words, n).split(CRLF, Qt::SkipEmptyParts);
    ASSERT_EQ(parts.size(), 2);
}

TEST(CodeExport, PercentCode)
{
    QString ascii;
    // Starts at 1 because code 0 does not survive decoding, as the %AAb case below shows.
    for (int c = 1; c < 128; ++c) ascii += QChar(c);
    const QString nonAscii = QString::fromUtf8("Zoë Ł 漢字 ✓");
    for (const QString& s : {ascii, nonAscii}) {
        const QString enc = CodifyEncodeField(s);
        // These three characters separate fields and templates, so a coded field must not contain
        // them.
        EXPECT_FALSE(enc.contains(u',') || enc.contains(u'\r') || enc.contains(u'\n'));
        EXPECT_EQ(CodifyDecodeField(enc), s);
    }
    struct Case { const char* coded; const char* plain; };
    // The two letters act as hex digits counted from A = 0: %CM is 2 and 12, or 0x2C, the comma. A
    // pair outside that range, a code of zero and a sequence cut off at the end are dropped
    // without an error, so a%ZZb gives ab.
    const Case cases[] = {{"%CA%CC%AJ%CM%CF%AN%AK", " \"\t,%\r\n"}, {"a%ZZb", "ab"}, {"a%AAb", "ab"},
                          {"ab%C", "ab"}, {"ab%", "ab"}};
    for (const Case& c : cases) EXPECT_EQ(CodifyDecodeField(c.coded), c.plain) << c.coded;
}

TEST(CodeExport, Wrapping)
{
    // Section 1 counts from 0, so this is the C# row, which joins its parts with " + ".
    TCECodifyItem c = CodifyLineToItem(DefaultCodifySettings().section(CRLF, 1, 1));
    // From the 96 columns go 4 for the indent, 3 for " + " and 2 for the quotes, which leaves 87;
    // the first part is held to 67.
    const int budget = 96 - 4 - 3 - 2;
    // The template's indent field has 5 blanks but the output lines start with 4, just as Java's 3
    // tabs come out as 2 in the conversion cases.
    const QString indent(4, u' ');

    // words: every part within the budget, continuation parts start with their blank
    QString words;
    while (words.size() < 200) words += "abcdefg ";
    words = words.left(200).trimmed();
    const QStringList lines = CodifyWithItem(words, c).split(CRLF, Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 2);
    QString rebuilt;
    for (int k = 0; k < lines.size(); ++k) {
        QString body = lines[k];
        if (k == 0) {
            ASSERT_TRUE(body.startsWith("= \""));
            body = body.mid(3);
        } else {
            ASSERT_TRUE(body.startsWith(indent + "\" ")) << body;
            // Removes the indent and the quote but keeps the blank that starts the part, so that
            // the joined parts equal the input.
            body = body.mid(5);
        }
        const QString tail = k < lines.size() - 1 ? "\" + " : "\";";
        ASSERT_TRUE(body.endsWith(tail)) << body;
        body.chop(tail.size());
        // the first part holds 20 characters for the variable name
        EXPECT_LE(body.size() + (k == 0 ? 20 : 0), budget) << k;
        rebuilt += body;
    }
    // Proves that splitting loses and repeats no character, which the length checks alone would
    // not show.
    EXPECT_EQ(rebuilt, words);

    // the only blank after the budget: split there
    const QString longWord(120, u'x');
    // The word of 120 characters is over the budget of 87 but is not cut; the split waits for the
    // next blank.
    EXPECT_EQ(CodifyWithItem(longWord + " tail", c), "= \"" + longWord + "\" + \r\n" + indent + "\" tail\";\r\n");
    // no usable blank: the line stays whole
    EXPECT_EQ(CodifyWithItem(longWord, c), "= \"" + longWord + "\";\r\n");
}
