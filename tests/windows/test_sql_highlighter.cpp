// The SQL highlighter's scanner, word table and the range it carries across lines.
#include "SynHighlighterSQL.h"

#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QStringList>

namespace {

// Indexed by the numeric token kind, so the order must follow the enum. A kind inserted there
// without a name here would shift the labels after it.
const char* const kKindNames[] = {"Comment", "Datatype", "DefaultPackage", "Exception", "Function", "Identifier",
                                  "Key", "Null", "Number", "Space", "PLSQL", "SQLPlus", "String", "Symbol",
                                  "TableName", "Unknown", "Variable", "ConditionalComment", "DelimitedIdentifier"};

// "Kind(text)" for every token of Line, joined by blanks; Range is the range before and after.
QString scan(TSynSQLSyn& syn, const QString& Line, int& Range)
{
    QStringList out;
    // The range goes in before the line, because the loop reads its first token without calling
    // Next: SetLine has already scanned it, and that scan depends on the range.
    syn.SetRange(Range);
    syn.SetLine(Line, 0);
    // Ends the loop after 999 tokens, so a scanner that stops advancing fails a test instead of
    // hanging it.
    int guard = 0;
    while (!syn.GetEol() && ++guard < 1000) {
        out << QString::fromLatin1(kKindNames[syn.GetTokenKind()]) + "(" + syn.GetToken() + ")";
        syn.Next();
    }
    Range = syn.GetRange();
    return out.join(' ');
}

QString scan(TSynSQLSyn& syn, const QString& Line)
{
    // For lines that stand alone: they start outside any string or comment and must end there too.
    // Lines that leave something open need the overload above.
    int r = rsUnknown;
    const QString s = scan(syn, Line, r);
    EXPECT_EQ(r, rsUnknown) << Line;
    return s;
}

// GoogleTest builds a new fixture for each test, so table names set in one test do not reach the
// next.
struct Highlighter : ::testing::Test {
    TSynSQLSyn syn;
    void SetUp() override
    {
        // The layout comes first because it sets table names of its own, and SetTableNames
        // replaces the whole list.
        ApplySQLSynLayout(syn);
        TStringList names;
        names.Add("Customers");
        syn.SetTableNames(names);
    }
};

}   // namespace

TEST_F(Highlighter, TokensOfOneLine)
{
    const QString forty(40, u'q');
    struct Case { QString text, tokens; };
    // A minus right after a digit stays in the number, so "1-2" is one token but "a-1" is three. A
    // second dot ends a number, and exponents are not read. Quoted words are looked up without
    // their quotes, hence Key("select"); only unknown ones become delimited identifiers. A doubled
    // quote splits a string into two tokens but stays inside a delimited name. A backslash escapes
    // nothing, and the control character 01 counts as space.
    const Case cases[] = {
        {"select", "Key(select)"},
        {"SELECT", "Key(SELECT)"},
        {"Select", "Key(Select)"},
        {"selects", "Identifier(selects)"},
        {"WITHOUT ROWID", "Key(WITHOUT) Space( ) Key(ROWID)"},
        {"rowid", "Key(rowid)"},
        {"a-1", "Identifier(a) Symbol(-) Number(1)"},
        {"1-2", "Number(1-2)"},
        {"1..5", "Number(1) Symbol(.) Symbol(.) Number(5)"},
        {"2.5e3", "Number(2.5) Identifier(e3)"},
        {"<>", "Symbol(<) Symbol(>)"},
        {"<<=", "Symbol(<<=)"},
        {"<= << >= >> == != ||", "Symbol(<=) Space( ) Symbol(<<) Space( ) Symbol(>=) Space( ) Symbol(>>) Space( ) "
                                  "Symbol(==) Space( ) Symbol(!=) Space( ) Symbol(||)"},
        {"a/=b/c", "Identifier(a) Symbol(/=) Identifier(b) Symbol(/) Identifier(c)"},
        {":name", "Variable(:name)"},
        {"@name", "Variable(@name)"},
        {": ", "Variable(:) Space( )"},
        {"$name", "Unknown($) Identifier(name)"},
        {"#\\\u00e9", "Unknown(#) Unknown(\\) Unknown(\u00e9)"},
        {"\"select\"", "Key(\"select\")"},
        {"\"Customers\"", "TableName(\"Customers\")"},
        {"customers.id", "TableName(customers) Symbol(.) Identifier(id)"},
        {"[foo]", "DelimitedIdentifier([foo])"},
        {"`a``b` x", "DelimitedIdentifier(`a``b`) Space( ) Identifier(x)"},
        {"\"a\"\"b\"c", "DelimitedIdentifier(\"a\"\"b\") Identifier(c)"},
        {"[open", "DelimitedIdentifier([open)"},
        {"\"", "DelimitedIdentifier(\")"},
        {forty, "Identifier(" + forty + ")"},
        {"'it''s' x", "String('it') String('s') Space( ) Identifier(x)"},
        {"'a\\' b", "String('a\\') Space( ) Identifier(b)"},
        {"x -- note 'a", "Identifier(x) Space( ) Comment(-- note 'a)"},
        {"/**/x", "Comment(/**/) Identifier(x)"},
        {"abs(x)", "Function(abs) Symbol(() Identifier(x) Symbol())"},
        {"INTEGER table_info sqrt e", "Datatype(INTEGER) Space( ) PLSQL(table_info) Space( ) SQLPlus(sqrt) Space( ) "
                                      "SQLPlus(e)"},
        {"\t \x01x", "Space(\t \x01) Identifier(x)"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(scan(syn, c.text), c.tokens) << c.text;
}

TEST_F(Highlighter, RangesCarryAcrossLines)
{
    // tokens[i] belongs to lines[i], so both lists need the same length. End is the range after
    // the last line.
    struct Case { const char* what; QStringList lines; QStringList tokens; int end; };
    const Case cases[] = {
        {"a string over three lines", {"'abc", "def", "g' x"},
         {"String('abc)", "String(def)", "String(g') Space( ) Identifier(x)"}, rsUnknown},
        {"a quote in the first column closes at once", {"x 'abc", "'y"},
         {"Identifier(x) Space( ) String('abc)", "String(') Identifier(y)"}, rsUnknown},
        {"a comment over an empty line", {"/* a", "", "b */ c"},
         {"Comment(/* a)", "", "Comment(b */) Space( ) Identifier(c)"}, rsUnknown},
        {"slash star slash does not close", {"/*/", "x"}, {"Comment(/*/)", "Comment(x)"}, rsComment},
        {"a string left open", {"x = 'a"}, {"Identifier(x) Space( ) Symbol(=) Space( ) String('a)"}, rsString},
        {"a delimited name never carries", {"\"abc", "def"}, {"DelimitedIdentifier(\"abc)", "Identifier(def)"},
         rsUnknown},
        {"a line comment never carries", {"-- a /*", "b"}, {"Comment(-- a /*)", "Identifier(b)"}, rsUnknown},
    };
    for (const Case& c : cases) {
        // Declared outside the inner loop so that each line starts in the range the line before it
        // left.
        int range = rsUnknown;
        for (int i = 0; i < c.lines.size(); ++i) EXPECT_EQ(scan(syn, c.lines[i], range), c.tokens[i]) << c.what;
        EXPECT_EQ(range, c.end) << c.what;
    }
    // line ends inside one scanned text stay in the range too
    int range = rsUnknown;
    // The line break becomes a space token of its own and splits the string, yet the string goes
    // on behind it until its closing quote.
    EXPECT_EQ(scan(syn, "'a\r\nb'", range), "String('a) Space(\r\n) String(b')");
    EXPECT_EQ(range, rsUnknown);
    syn.SetRange(rsString);
    syn.ResetRange();
    EXPECT_EQ(syn.GetRange(), rsUnknown);
}

TEST_F(Highlighter, TableNamesRebuildTheWordTableOnce)
{
    // The spy is created after SetUp has run, so the signals of the fixture's own setup are not
    // counted.
    QSignalSpy changed(&syn, &TSynCustomHighlighter::Changed);
    TStringList names;
    // "order" and "abs" are SQL words already, and "ORDERS" repeats "Orders" in another case.
    for (const char* n : {"Orders", "order", "ORDERS", "Invoice Lines", "abs"}) names.Add(n);
    syn.SetTableNames(names);   // names that are words already, or repeat, are skipped
    EXPECT_EQ(changed.count(), 1);
    // Skipping affects only the word table; the list itself still holds all five names.
    EXPECT_EQ(syn.TableNames().Count(), 5);
    // SQL words win over table names of the same spelling. Customers, set by the fixture, is a
    // plain identifier again because the new list replaced the old one.
    EXPECT_EQ(scan(syn, "orders order abs Customers"),
              "TableName(orders) Space( ) Key(order) Space( ) Function(abs) Space( ) Identifier(Customers)");
    EXPECT_EQ(syn.GetKeyWords(tkTableName), "");

    // IsKeyword: the SQL lists only
    for (const char* w : {"select", "INTEGER", "abs", "table_info"}) EXPECT_TRUE(syn.IsKeyword(w)) << w;
    // Being coloured is not enough: "sqrt" scans as SQLPlus and "Orders" as a table name, but
    // neither counts as a keyword.
    for (const char* w : {"sqrt", "Orders", "foo", ""}) EXPECT_FALSE(syn.IsKeyword(w)) << w;
}

TEST(HighlighterSetup, AttributesDialectAndAssign)
{
    using A = TSynHighlighterAttributes;
    // Left without the layout, so the table below checks the attributes as the constructor leaves
    // them.
    TSynSQLSyn syn;
    struct Case { TSynHighlighterAttributes* a; const char* name; const char* display; int style; };
    const Case cases[] = {
        {syn.CommentAttri(), "Comment", "Comment", A::fsItalic},
        {syn.ConditionalCommentAttri(), "ConditionalComment", "Conditional Comment", A::fsItalic},
        {syn.DataTypeAttri(), "DataType", "Data Type", A::fsBold},
        {syn.DefaultPackageAttri(), "DefaultPackages", "Default Packages", A::fsBold},
        {syn.DelimitedIdentifierAttri(), "DelimitedIdentifier", "Delimited Identifier", 0},
        {syn.ExceptionAttri(), "Exception", "Exception", A::fsItalic},
        {syn.FunctionAttri(), "Function", "Function", A::fsBold},
        {syn.IdentifierAttri(), "Identifier", "Identifier", 0},
        {syn.KeyAttri(), "ReservedWord", "Reserved Word", A::fsBold},
        {syn.NumberAttri(), "Number", "Number", 0},
        {syn.PLSQLAttri(), "PLSQL-ReservedWord", "PL/SQL Reserved Word", A::fsBold},
        {syn.SpaceAttri(), "Space", "Space", 0},
        {syn.SQLPlusAttri(), "SQLPlus-Command", "SQL*Plus Command", A::fsBold},
        {syn.StringAttri(), "String", "String", 0},
        {syn.SymbolAttri(), "Symbol", "Symbol", 0},
        {syn.TableNameAttri(), "TableName", "Table Name", 0},
        {syn.VariableAttri(), "Variable", "Variable", 0},
    };
    // Two fewer than the 19 token kinds, as tkUnknown and tkNull have no attribute of their own.
    EXPECT_EQ(syn.AttrCount(), 17);
    for (const Case& c : cases) {
        EXPECT_EQ(c.a->Name(), c.name);
        EXPECT_EQ(c.a->FriendlyName(), c.display);
        EXPECT_EQ(c.a->Style(), c.style) << c.name;
    }
    // Unknown characters are drawn like identifiers. For tkNull the result is a null pointer,
    // which a caller must be ready for.
    EXPECT_EQ(syn.AttributeOf(tkUnknown), syn.IdentifierAttri());
    EXPECT_EQ(syn.AttributeOf(tkNull), nullptr);
    EXPECT_EQ(syn.GetDefaultAttribute(2), syn.KeyAttri());
    EXPECT_EQ(syn.GetDefaultAttribute(6), nullptr);
    EXPECT_FALSE(syn.IsFilterStored());

    // the standard dialect knows no words; the SQLite one does
    EXPECT_EQ(syn.SQLDialect(), sqlStandard);
    // IdentKind depends on the dialect's word table, so the same word is a plain identifier here
    // and a key once the layout has chosen SQLite.
    EXPECT_EQ(syn.IdentKind(u"select"), tkIdentifier);
    TSynSQLSyn lite;
    ApplySQLSynLayout(lite);
    EXPECT_EQ(lite.IdentKind(u"select"), tkKey);
    EXPECT_EQ(lite.KeyAttri()->Foreground(), 0x800000);
    // The layout also takes away the bold style that the key attribute has by default.
    EXPECT_EQ(lite.KeyAttri()->Style(), 0);
    EXPECT_EQ(lite.TableNames().CommaText(), "main,sub1,sub2");
    EXPECT_EQ(lite.GetSampleSource().split("\r\n").size(), 13);

    // Created only now, so that it counts the signals of Assign and not those of building the
    // highlighter. At least one is required; how many Assign sends is left open.
    QSignalSpy changed(&syn, &TSynCustomHighlighter::Changed);
    syn.Assign(lite);
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(syn.SQLDialect(), sqlSQLite);
    // Assign must bring the words along with the dialect. Capitals are used to show that the
    // lookup still ignores case.
    EXPECT_EQ(syn.IdentKind(u"SELECT"), tkKey);
    EXPECT_EQ(syn.KeyAttri()->Foreground(), 0x800000);
    EXPECT_EQ(syn.StringAttri()->Background(), 0xE6FFE6);
    EXPECT_EQ(syn.TableNames().Count(), 0);   // words of a database stay with their highlighter
}
