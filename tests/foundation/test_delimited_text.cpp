/*
 * Exercises the helpers that split a CSV line, guess its delimiter, quote fields and lists, and
 * turn CSV lines into name=value pairs, XML and JSON. Inputs and expected results mostly sit in
 * tables that a loop runs through. The converters take a list whose first line names the fields.
 * They differ in what a failed call does to the output list: CSVToXML leaves it alone,
 * CSVRowToPropList and CSVToJSON empty it.
 */
#include <gtest/gtest.h>
#include "StdToolsText.h"
#include "StdToolsCSV.h"
#include "StdToolsLists.h"
#include "StdSQLite3Query.h"

namespace {
std::string S(const QString& s) { return s.toStdString(); }
QStringList Lines(const TStringList& l) { return l.ToQStringList(); }
TStringList List(const QStringList& l) { return TStringList::FromQStringList(l); }
}

// Lines with "," as delimiter; each is read the same by the shared splitter.
struct SplitCase { QString line; QStringList fields; };
// Leading blanks of a field go, but a leading tab stays, and so do trailing blanks of an unquoted
// field. Text between a closing quote and the delimiter is dropped, so "x"y reads as x, where
// ReadCSVTable would keep xy. An empty line has no fields, a blank one has a single empty field.
static const SplitCase kSplitCases[] = {
    {"a, b ,\"c,\"\"d\"\"\",", {"a", "b ", "c,\"d\"", ""}},
    {"\"x\"y,z", {"x", "z"}},
    {"\"open,end", {"open,end"}},
    {"   ", {""}},
    {"", {}},
    {"a,,b", {"a", "", "b"}},
    {"a,", {"a", ""}},
    {",", {"", ""}},
    {"\"a\"\"b\"", {"a\"b"}},
    {"\"a\"\"\"", {"a\""}},
    {"\"ab\"c,d", {"ab", "d"}},
    {"a ,b", {"a ", "b"}},
    {"\tb,c", {"\tb", "c"}},
    {"a\"\"b,c\"d", {"a\"b", "c\"d"}},        // unquoted: pairs become one, a single quote stays
    {"\"\"\"\"\"\"", {"\"\""}},                // a value of two quotes as the CSV writer puts it
    {"\"", {""}},
    {"\"a\"\"", {"a\""}},                      // the last quote ends a pair and the field
    {"\"a\" , b", {"a", "b"}},
    {"a, ", {"a", ""}},
    {"\"x,", {"x,"}},                          // the delimiter belongs to the unterminated value
    {"\"a\"x,", {"a", ""}},
};

TEST(DelimitedText, ParseCSVLine)
{
    for (const SplitCase& c : kSplitCases) {
        TStringList items;
        EXPECT_EQ(ParseCSVLine(c.line, items, u','), c.fields.size()) << S(c.line);
        EXPECT_EQ(Lines(items), c.fields) << S(c.line);
        TStringList shared;
        EXPECT_EQ(SplitCSVFields(c.line, shared, u','), c.fields.size()) << S(c.line);
        EXPECT_EQ(Lines(shared), c.fields) << S(c.line);
    }
    // the list is overwritten in place: five lines shrink to two, tags of kept lines stay
    TStringList five = List({"1", "2", "3", "4", "5"});
    five.SetObjects(0, 42);
    EXPECT_EQ(ParseCSVLine("x,y", five, u','), 2);
    EXPECT_EQ(Lines(five), QStringList({"x", "y"}));
    EXPECT_EQ(five.Objects(0), 42);
    EXPECT_EQ(ParseCSVLine("", five, u','), 0);
    EXPECT_EQ(five.Count(), 0);

    struct GuessCase { QString line; QStringList fields; };
    // A NUL delimiter asks ParseCSVLine to guess: two semicolons outnumber one comma in the first
    // line, and blanks are no candidate, so "a b c" stays whole.
    const GuessCase guessed[] = {
        {"a;b;c,d", {"a", "b", "c,d"}},
        {"a b c", {"a b c"}},
        {"a\tb|c\td", {"a", "b|c", "d"}},
        {"x|y", {"x", "y"}},
    };
    for (const GuessCase& c : guessed) {
        TStringList items;
        ParseCSVLine(c.line, items, QChar(u'\0'));
        EXPECT_EQ(Lines(items), c.fields) << S(c.line);
    }
}

TEST(DelimitedText, GuessCSVDelimiter)
{
    struct Case { QString line; bool doubledIn; QChar delim; bool doubled; };
    // The guess takes doubled delimiters out and looks at what is left: "a;;b;;c" leaves no single
    // one, so the style is doubled, while "a;;b;c" leaves one. As "plain" reports doubled too, a
    // true flag does not prove that the line has pairs.
    const Case cases[] = {
        {"a;;b;;c", false, u';', true},
        {"a;;b;c", false, u';', false},
        {"a|b|c,d", false, u'|', false},
        {"plain", false, u',', true},              // no single delimiter left either
        {"a,b;c", false, u',', false},             // a tie goes to the earlier candidate
        {"a\t\tb", false, u'\t', true},
        {";;", false, u';', false},                // nothing left beside the pairs
        {"a;;b;;c", true, u';', true},             // the test runs only when False on entry
        {QString::fromUtf8("aþ;;b"), false, u';', true},
    };
    for (const Case& c : cases) {
        QChar d = u'x';
        bool doubled = c.doubledIn;
        EXPECT_TRUE(GuessCSVDelimiter(c.line, d, doubled));
        EXPECT_EQ(d, c.delim) << S(c.line);
        EXPECT_EQ(doubled, c.doubled) << S(c.line);
    }
    // only 129 pairs are taken out
    QChar d;
    bool doubled = false;
    // With 130 pairs, one remains after 129 are taken out; its semicolons count as single ones and
    // the style is refused. With 129 nothing remains.
    GuessCSVDelimiter(QString("a;;").repeated(130) + "b", d, doubled);
    EXPECT_FALSE(doubled);
    doubled = false;
    GuessCSVDelimiter(QString("a;;").repeated(129) + "b", d, doubled);
    EXPECT_TRUE(doubled);
}

TEST(DelimitedText, WritingFieldsAndLists)
{
    EXPECT_EQ(StringsToCSVLine(List({"x", "a,b", "q\"r"}), u','), QString("x,\"a,b\",\"q\"\"r\""));
    // Neither a blank nor a line break makes StringsToCSVLine quote a field, so its result can
    // span two lines.
    EXPECT_EQ(StringsToCSVLine(List({"a b", "l\nm", ""}), u';'), QString("a b;l\nm;"));
    EXPECT_EQ(StringsToCSVLine(TStringList(), u','), QString());

    struct QuoteCase { QString in; QString delim; QString out; };
    // An enclosing pair of quotes is taken off first and put back only if the content needs it:
    // "abc" comes out bare, "a,b" quoted. A lone quote is no pair but data, so it is doubled and
    // enclosed, four quotes in all. The delimiter may be longer than one character, and an empty
    // one matches nothing.
    const QuoteCase quotes[] = {
        {"\"abc\"", ",", "abc"}, {"a\"b", ",", "\"a\"\"b\""}, {"a,b", ",", "\"a,b\""},
        {"\"", ",", "\"\"\"\""}, {"\"\"", ",", ""}, {"\"a,b\"", ",", "\"a,b\""},
        {"a;b", ",", "a;b"}, {"a::b", "::", "\"a::b\""}, {"ab", "", "ab"},
    };
    for (const QuoteCase& c : quotes) EXPECT_EQ(CSVQuoteField(c.in, false, c.delim), c.out) << S(c.in);

    struct ListCase { QStringList items; const char* open; const char* esc; const char* close; const char* out; };
    // An empty close mark means that the open mark closes too. Without an escape that mark is
    // doubled inside an item; with one, the escape goes before both marks, so a] becomes [a\]]. An
    // empty open mark leaves the items bare.
    const ListCase lists[] = {
        {{"a", "b\"c"}, "\"", "", "", "\"a\", \"b\"\"c\""},
        {{"a", "b\"c"}, "[", "", "]", "[a], [b\"c]"},
        {{"a]", "["}, "[", "\\", "]", "[a\\]], [\\[]"},
        {{"", "x"}, "'", "", "", "'', 'x'"},
        {{"it's"}, "'", "\\", "", "'it\\'s'"},
        {{}, "\"", "", "", ""},
        {{"a", "b"}, "", "", "", "a, b"},
    };
    for (const ListCase& c : lists)
        EXPECT_EQ(QuotedListStr(List(c.items), c.open, c.esc, c.close), QString(c.out)) << c.out;
    EXPECT_EQ(IfThenStr(true, "a", "b"), QString("a"));
    EXPECT_EQ(IfThenStr(false, "a", "b"), QString("b"));
}

TEST(DelimitedText, CSVRowToPropList)
{
    const TStringList lines = List({"id, name ,note,,id", "1,x,,skip,2", "1"});
    TStringList out = List({"old"});
    EXPECT_TRUE(CSVRowToPropList(lines, out, 1));
    EXPECT_EQ(Lines(out), QStringList({"id=2", "name=x"}));   // empty value: no line; repeated name: the later value
    EXPECT_FALSE(CSVRowToPropList(lines, out, 2));            // fewer fields than names
    EXPECT_EQ(out.Count(), 0);
    out = List({"old"});
    EXPECT_FALSE(CSVRowToPropList(List({"a,b", "1,2"}), out, 2));
    EXPECT_EQ(out.Count(), 0);
    EXPECT_FALSE(CSVRowToPropList(List({"a,b", "1,2"}), out, -1));
    EXPECT_FALSE(CSVRowToPropList(List({"a", ""}), out, 1));   // nothing to hold
    EXPECT_TRUE(CSVRowToPropList(List({"a,b", "\"1,5\",2,3"}), out, 1));
    EXPECT_EQ(Lines(out), QStringList({"a=1,5", "b=2"}));
}

TEST(DelimitedText, JSONAndXMLValues)
{
    struct Case { QString in; QString json; };
    // A value goes out unquoted only as true, false, null or a number that fits JSON's grammar
    // once blanks are removed: "1 000" becomes 1000. "007", ".5", "+1" and "1." do not fit and
    // become strings, which also keeps leading zeros.
    const Case cases[] = {
        {" 12 ", "12"}, {"1 000", "1000"}, {"-2.5e3", "-2.5e3"}, {"Null", "null"}, {"TRUE", "true"},
        {"fAlse", "false"}, {"0", "0"}, {"-0.5", "-0.5"}, {"1E+5", "1E+5"}, {"", "\"\""}, {"   ", "\"\""},
        {"007", "\"007\""}, {"012", "\"012\""}, {"1e", "\"1e\""}, {"nulls", "\"nulls\""}, {".5", "\".5\""},
        {"+1", "\"+1\""}, {"00.5", "\"00.5\""}, {"1.", "\"1.\""}, {"--1", "\"--1\""}, {"1e5.0", "\"1e5.0\""},
        {QString::fromUtf8("é"), "\"\\u00E9\""}, {"/", "\"\\/\""}, {"a\nb", "\"a\\nb\""}, {"\n", "\"\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""}, {QString("x") + QChar(1) + "\b\f\r\t" + QChar(0x7F), "\"x\\u0001\\b\\f\\r\\t\\u007F\""},
        {QString::fromUtf8("€"), "\"\\u20AC\""},
    };
    for (const Case& c : cases) EXPECT_EQ(JSONValueStr(c.in), c.json) << S(c.in);

    struct XCase { QString in; QString out; };
    const XCase xml[] = {
        {"<", "&lt;"}, {"a&b<c>\"d'", "a&amp;b&lt;c&gt;&quot;d'"}, {"&amp;", "&amp;amp;"},
        {QString("a") + QChar(1) + QChar(0) + "\t\n\r" + QChar(0x1F), QString("a") + QChar(0xFFFD) + QChar(0xFFFD) + "\t\n\r" + QChar(0xFFFD)},
    };
    for (const XCase& c : xml) EXPECT_EQ(XMLEscapeStr(c.in), c.out) << S(c.in);

    struct NCase { QString in; QString out; };
    // Characters a name cannot hold become underscores; one that may only follow, such as a digit
    // or a hyphen, gets an underscore in front, so 1st becomes _1st.
    const NCase names[] = {
        {"count(*)", "count___"}, {"1st", "_1st"}, {"a b", "a_b"}, {"Name_1", "Name_1"}, {"_x.y-z", "_x.y-z"},
        {"", "_"}, {"-a", "_-a"}, {QString::fromUtf8("Größe"), QString::fromUtf8("Größe")}, {"x\"y", "x_y"},
    };
    for (const NCase& c : names) EXPECT_EQ(XMLNameStr(c.in), c.out) << S(c.in);
}

TEST(DelimitedText, CSVToXML)
{
    TStringList out;
    EXPECT_TRUE(CSVToXML(List({"id,name", "1,A&B"}), out, u','));
    EXPECT_EQ(Lines(out), QStringList({
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", "<data>", "  <record idx=\"0\">", "    <id>1</id>",
        "    <name>A&amp;B</name>", "  </record>", "  <results>", "    <records>1</records>",
        "    <fields>2</fields>", "    <error></error>", "  </results>", "</data>"}));

    EXPECT_TRUE(CSVToXML(List({"count(*),1st,a b", "1,2,3", "short", QString("x") + QChar(1) + ",y,z"}), out, u','));
    // mid(2, 11) skips the declaration and the opening data element, then takes 5 lines of the
    // first record, 2 of the short one and the first 4 of the last.
    EXPECT_EQ(Lines(out).mid(2, 11), QStringList({
        "  <record idx=\"0\">", "    <count___>1</count___>", "    <_1st>2</_1st>", "    <a_b>3</a_b>", "  </record>",
        "  <record idx=\"1\">", "  </record>",   // a short record keeps its element, without fields
        "  <record idx=\"2\">", QString("    <count___>x") + QChar(0xFFFD) + "</count___>", "    <_1st>y</_1st>",
        "    <a_b>z</a_b>"}));
    EXPECT_TRUE(Lines(out).contains("    <records>3</records>"));

    TStringList kept = List({"kept"});
    EXPECT_FALSE(CSVToXML(List({"id,name"}), kept, u','));
    EXPECT_EQ(Lines(kept), QStringList({"kept"}));
}

TEST(DelimitedText, CSVToJSON)
{
    TStringList out;
    EXPECT_TRUE(CSVToJSON(List({"id,name", "1,x"}), out, u','));
    EXPECT_EQ(Lines(out), QStringList({"{ \"data\": [", "    { \"Record_No\":0, \"id\":1, \"name\":\"x\" }", "  ],",
                                       "  \"results\": { \"records\":1, \"fields\":2, \"error\":false } ", "}"}));

    struct KeyCase { QString header; QString key; };
    // The key of the record number must not clash with a column name, ignoring case: Record_No
    // gives way to Record_No2 and that to Record_No3. A header with Record_No2 alone leaves the
    // plain name free.
    const KeyCase keys[] = {
        {"record_no,b", "Record_No2"}, {"Record_No,record_no2", "Record_No3"},
        {"\"RECORD_NO\",b", "Record_No2"}, {"Record_No2,b", "Record_No"},
    };
    for (const KeyCase& c : keys) {
        ASSERT_TRUE(CSVToJSON(List({c.header, "1,2"}), out, u',')) << S(c.header);
        EXPECT_TRUE(out[1].startsWith("    { \"" + c.key + "\":0, ")) << S(c.header) << " " << S(out[1]);
    }

    // A field the record lacks is left out, while an empty one is written: "1" yields just the
    // record number, "2;" an empty string under the second name.
    EXPECT_TRUE(CSVToJSON(List({"a\"b;c/d", "007;x", "1", "2;"}), out, u';'));
    EXPECT_EQ(Lines(out).mid(1, 3), QStringList({"    { \"Record_No\":0, \"a\\\"b\":\"007\", \"c\\/d\":\"x\" },",
                                                 "    { \"Record_No\":1 },", "    { \"Record_No\":2, \"a\\\"b\":2, \"c\\/d\":\"\" }"}));

    TStringList emptied = List({"old"});
    EXPECT_FALSE(CSVToJSON(List({"id,name"}), emptied, u','));
    EXPECT_EQ(emptied.Count(), 0);
}
