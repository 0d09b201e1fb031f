/*
 * Checks how ReadCSVTable turns CSV text into columns, from quoting, padding and headers to
 * guessed delimiters and failed reads. A test usually fills the configuration inside a
 * TCSVTableRec with SetupCSVConfig, passes a QString that the read may extend, then compares the
 * returned row count, the columns and the error text. KeepLineBreaks and NullText have no argument
 * in that call and are assigned after it. Some tests read twice into one record, because columns
 * left by the earlier read affect the result.
 */
#include <gtest/gtest.h>
#include "StdToolsText.h"
#include "StdToolsCSV.h"
#include "StdToolsLists.h"

namespace {

struct TableCase {
    const char* name;
    QString text;
    bool header;
    bool keepEmpty;
    QChar delim;
    bool doubled;
    qintptr answer;
    QStringList headers;
    QList<QStringList> cols; // values column by column
    QString error;
};

// Writes the columns as one string, for failure messages and whole-table comparisons: header a
// with rows 1 and 3 becomes "[a: 1|3] ", blank at the end included. A column without rows and one
// with a single empty value look the same here.
QString Describe(const TCSVTableRec& t)
{
    QString s;
    for (const TCSVColumnRec& c : t.Col) s += "[" + c.Header + ": " + QStringList(c.Row).join("|") + "] ";
    return s;
}

} // namespace

TEST(ReadCSVTable, CasesTable)
{
    const QString crlf = "\r\n";
    // Values are listed by column: "3,4,5" under two names adds a column C1 whose first value is
    // empty and whose second is 5. A break inside quotes becomes "; ", or "| " when the semicolon
    // is the delimiter. A quote opens a field only at its start, blanks aside; in 5" screen it is
    // data, so the next line stays a record of its own.
    const TableCase cases[] = {
        {"header", "a,b\r\n1,2\r\n", true, false, u',', false, 1, {"a", "b"}, {{"1"}, {"2"}}, ""},
        {"no header", "a,b\r\n1,2\r\n", false, false, u',', false, 2, {"A1", "B1"}, {{"a", "1"}, {"b", "2"}}, ""},
        {"no final break", "a,b\r\n1,2", true, false, u',', false, 1, {"a", "b"}, {{"1"}, {"2"}}, ""},
        {"break in quotes ,", "\"p\r\nq\",x\r\n", false, false, u',', false, 1, {"A1", "B1"}, {{"p; q"}, {"x"}}, ""},
        {"break in quotes ;", "\"p\r\nq\";x\r\n", false, false, u';', false, 1, {"A1", "B1"}, {{"p| q"}, {"x"}}, ""},
        {"doubled quote", "x,\"a\"\"b\"\r\n", false, false, u',', false, 1, {"A1", "B1"}, {{"x"}, {"a\"b"}}, ""},
        {"quote inside field is data", "x,ab\"cd\"ef\r\n", false, false, u',', false, 1, {"A1", "B1"},
         {{"x"}, {"ab\"cd\"ef"}}, ""},
        {"text after closing quote kept", "\"a\"b,c\r\n", false, false, u',', false, 1, {"A1", "B1"},
         {{"ab"}, {"c"}}, ""},
        {"inch mark keeps later rows", "5\" screen,x\ny,z\n", false, false, u',', false, 2, {"A1", "B1"},
         {{"5\" screen", "y"}, {"x", "z"}}, ""},
        {"blank before opening quote", "a, \"b,c\"\r\n", false, false, u',', false, 1, {"A1", "B1"},
         {{"a"}, {"b,c"}}, ""},
        {"ragged row adds a column", "a,b\r\n1,2\r\n3,4,5\r\n", true, false, u',', false, 2, {"a", "b", "C1"},
         {{"1", "3"}, {"2", "4"}, {"", "5"}}, ""},
        {"short rows padded", "a,b,c\r\n1\r\n2,3\r\n", false, false, u',', false, 3, {"A1", "B1", "C1"},
         {{"a", "1", "2"}, {"b", "", "3"}, {"c", "", ""}}, ""},
        {"data before a quote", "a  b\"c,d\"\r\n", false, false, u',', false, 1, {"A1", "B1"},
         {{"a  b\"c"}, {"d\""}}, ""},
        {"blank lines dropped", "a\r\n\r\nb\r\n", false, false, u',', false, 2, {"A1"}, {{"a", "b"}}, ""},
        {"blank line kept LF", "a\n\nb\n", false, true, u',', false, 3, {"A1"}, {{"a", "", "b"}}, ""},
        {"blank line kept CRLF", "a\r\n\r\nb\r\n", false, true, u',', false, 3, {"A1"}, {{"a", "", "b"}}, ""},
        {"blank line kept CR", "a\r\rb\r", false, true, u',', false, 3, {"A1"}, {{"a", "", "b"}}, ""},
        {"doubled delimiter", "a;;b;c\r\n", false, false, u';', true, 1, {"A1", "B1"}, {{"a"}, {"b;c"}}, ""},
        {"doubled keeps quotes", "\"a;;b\"\r\n", false, false, u';', true, 1, {"A1", "B1"}, {{"\"a"}, {"b\""}}, ""},
        {"header only", "a,b\r\n", true, false, u',', false, 0, {"a", "b"}, {{}, {}}, ""},
        {"whitespace trimmed", " a\t,\tb \r\n", false, false, u',', false, 1, {"A1", "B1"}, {{"a"}, {"b"}}, ""},
        {"TAB inside a field", "a\tb,\"c\td\"\te\r\n", false, false, u',', false, 1, {"A1", "B1"}, {{"a b"}, {"c d e"}}, ""},
        {"unterminated quote", "a,\"open\nb,c\n", false, false, u',', false, 0, {}, {}, "Unterminated quoted field"},
    };
    for (const TableCase& c : cases) {
        TCSVTableRec t;
        ClearCSVTable(t);
        // The flags are positional: header, keep empty lines, keep outer blanks, guess the
        // delimiter, doubled delimiter. The two fixed at false here are turned on by tests further
        // down.
        SetupCSVConfig(t.Cfg, c.header, c.keepEmpty, false, false, c.doubled, c.delim, u'"');
        // ReadCSVTable takes its text by reference and adds a missing final break to it, so the
        // const case hands over a copy.
        QString text = c.text;
        const qintptr n = ReadCSVTable(text, t);
        EXPECT_EQ(n, c.answer) << c.name << " " << Describe(t).toStdString();
        EXPECT_EQ(t.Cfg.ErrorDescr, c.error) << c.name;
        if (!c.error.isEmpty()) continue;
        EXPECT_EQ(t.Cfg.RowCount, c.answer) << c.name;
        ASSERT_EQ(t.Col.size(), c.headers.size()) << c.name << " " << Describe(t).toStdString();
        EXPECT_EQ(t.Cfg.ColCount, c.headers.size()) << c.name;
        for (int k = 0; k < t.Col.size(); ++k) {
            EXPECT_EQ(t.Col[k].Header, c.headers[k]) << c.name << " col " << k;
            EXPECT_EQ(QStringList(t.Col[k].Row), c.cols[k]) << c.name << " col " << k << " "
                                                             << Describe(t).toStdString();
        }
    }
}

// With KeepLineBreaks the break and the tab inside the quotes come through unchanged, where the
// default read turns them into "; " and a blank. Blanks outside the quotes are still cut.
TEST(ReadCSVTable, KeepLineBreaksStillTrims)
{
    TCSVTableRec t;
    ClearCSVTable(t);
    SetupCSVConfig(t.Cfg, false, false, false, false, false, u',', u'"');
    t.Cfg.KeepLineBreaks = true;
    QString text = " \"a\r\nb\tc\" , x \r\n";
    ASSERT_EQ(ReadCSVTable(text, t), 1);
    EXPECT_EQ(t.Col[0].Row.value(0), "a\r\nb\tc");
    EXPECT_EQ(t.Col[1].Row.value(0), "x");
}

// With a NULL text, quoted fields that read it (in any number of quote pairs) gain a pair, so
// only the bare text stands for NULL.
TEST(ReadCSVTable, NullTextTellsQuotedFromBare)
{
    TCSVTableRec t;
    // The third flag keeps blanks around a field; without it " NULL " would be trimmed to the bare
    // text and count as NULL.
    SetupCSVConfig(t.Cfg, false, false, true, false, false, u',', u'"');
    t.Cfg.NullText = "NULL";
    // The third field decodes to NULL in one pair of quotes and comes out with two, so taking one
    // pair off gives its value back. NULLx and a"NULL" are not the NULL text inside whole pairs
    // and gain nothing.
    QString text = "NULL,\"NULL\",\"\"\"NULL\"\"\", NULL ,\"NULLx\",a\"NULL\"\r\n";
    ASSERT_EQ(ReadCSVTable(text, t), 1);
    const QStringList want{"NULL", "\"NULL\"", "\"\"NULL\"\"", " NULL ", "NULLx", "a\"NULL\""};
    ASSERT_EQ(t.Col.size(), want.size());
    for (int c = 0; c < want.size(); ++c) EXPECT_EQ(t.Col[c].Row.value(0), want[c]) << c;
    // QuotedNullLayers counts the pairs around the NULL text, 0 for the bare text; -1 means some
    // other value, such as one with a quote on one side only.
    for (const auto& [v, k] : {std::pair{"NULL", 0}, {"\"NULL\"", 1}, {"\"\"NULL\"\"", 2}, {"\"NULL", -1}, {"x", -1}})
        EXPECT_EQ(QuotedNullLayers(v, "NULL"), k) << v;
}

// A missing final break is appended to the caller's own string, so a length taken before the read
// no longer covers all of it. The guess flag also replaces the NUL delimiter in the configuration
// with the semicolon found.
TEST(ReadCSVTable, FinalBreakIsAddedToTheCallersText)
{
    TCSVTableRec t;
    SetupCSVConfig(t.Cfg, false, false, false, true, false, QChar(0), u'"');
    QString text = "a;b;c";
    EXPECT_EQ(ReadCSVTable(text, t), 1);
    EXPECT_EQ(text, QString("a;b;c\r\n"));
    EXPECT_EQ(t.Cfg.Delimeter, QChar(u';'));
    QString empty;
    TCSVTableRec u;
    ReadCSVTable(empty, u);
    EXPECT_EQ(empty, QString("\r\n"));
}

// The delimiter comes from the first line; the doubled style it shows holds only when the
// first data lines that are not blank separate by pairs too.
TEST(ReadCSVTable, GuessSwitchesOnDoubledDelimiters)
{
    struct Case {
        QString text;
        QChar delim;
        bool doubled;
        QString firstRow;   // the first record's fields, "|" between
    };
    // The only commas in "name,,city" form a pair, which alone would suggest the doubled style;
    // the single commas of "Ann,x,Oslo" overrule it. A data line without delimiters, such as "x",
    // overrules nothing. Four semicolons are two pairs around an empty field, while three leave a
    // single one over and turn the style off.
    const Case cases[] = {
        {"a;;b;;c\r\n1;;2;;3\r\n", u';', true, "a|b|c"},
        {"a;;b;;c\r\n", u';', true, "a|b|c"},
        {"a;;b;;c\r\n\r\n  \r\n1;;2;;3\r\n1;;;;3\r\n", u';', true, "a|b|c"},
        {"a;;b;;c\r\nx\r\n", u';', true, "a|b|c"},
        // an empty name in the first line, single separators below
        {"name,,city\r\nAnn,x,Oslo\r\n", u',', false, "name||city"},
        {"name,,city\r\n\r\nAnn,,Oslo\r\nBob,y,Rome\r\n", u',', false, "name||city"},
        {"a;;b;;c\r\n1;;2;3\r\n", u';', false, "a||b||c"},
        {"a;;b;;c\r\n1;;;2\r\n", u';', false, "a||b||c"},
    };
    for (const Case& c : cases) {
        TCSVTableRec t;
        SetupCSVConfig(t.Cfg, false, false, false, true, false, u',', u'"');
        QString text = c.text;
        ReadCSVTable(text, t);
        EXPECT_EQ(t.Cfg.Delimeter, c.delim) << c.text;
        EXPECT_EQ(t.Cfg.DoubledDelim, c.doubled) << c.text;
        QStringList first;
        for (const TCSVColumnRec& col : t.Col) first << col.Row.value(0);
        EXPECT_EQ(first.join('|'), c.firstRow) << c.text;
        EXPECT_EQ(DoubledDelimInDataLines(c.text, c.delim), c.doubled) << c.text;
    }
    // a doubled style set by the caller stays
    TCSVTableRec t;
    SetupCSVConfig(t.Cfg, false, false, false, true, true, u',', u'"');
    QString text = "a;;b\r\n1;2\r\n";
    ReadCSVTable(text, t);
    EXPECT_TRUE(t.Cfg.DoubledDelim);
}

// Without a quote character quotes are data.
TEST(ReadCSVTable, NoQuoteCharacter)
{
    TCSVTableRec t;
    SetupCSVConfig(t.Cfg, false, false, true, false, false, u'\t', QChar());
    // QChar() is the NUL character, so the text carries a real NUL before x: it has to arrive as
    // data and not open a quoted field. The tab between a and b splits as well, which gives four
    // fields.
    QString text = QString("\"Heroes\"\t\"a\tb\"\t") + QChar(0) + "x\r\n";
    ASSERT_EQ(ReadCSVTable(text, t), 1);
    ASSERT_EQ(t.Col.size(), 4);
    EXPECT_EQ(t.Col[0].Row.value(0), "\"Heroes\"");
    EXPECT_EQ(t.Col[1].Row.value(0), "\"a");
    EXPECT_EQ(t.Col[2].Row.value(0), "b\"");
    EXPECT_EQ(t.Col[3].Row.value(0), QChar(0) + QString("x"));
}

TEST(ReadCSVTable, UninitialisedConfigurationLeavesTheColumns)
{
    TCSVTableRec t;
    t.Col.append(TCSVColumnRec{false, false, "keep", {"x"}});
    QString text = "a,b\r\n";
    EXPECT_EQ(ReadCSVTable(text, t), 0);
    EXPECT_EQ(t.Cfg.ErrorDescr, QString("CSV Configuration not Initialized"));
    ASSERT_EQ(t.Col.size(), 1);
    EXPECT_EQ(t.Col[0].Header, QString("keep"));
    EXPECT_EQ(t.Col[0].Row, QList<QString>({"x"}));
}

// ColValsAllSame looks at data rows alone: the header "same" differs from the value 1 and the flag
// is still set. Values that are all empty count as the same too.
TEST(ReadCSVTable, ColumnFlags)
{
    TCSVTableRec t;
    SetupCSVConfig(t.Cfg, true, false, false, false, false, u',', u'"');
    QString text = "same,empty,mixed\r\n1,,a\r\n1,,b\r\n1,,a\r\n";
    EXPECT_EQ(ReadCSVTable(text, t), 3);
    ASSERT_EQ(t.Col.size(), 3);
    EXPECT_TRUE(t.Col[0].ColValsAllSame);
    EXPECT_FALSE(t.Col[0].ColIsEmpty);
    EXPECT_TRUE(t.Col[1].ColValsAllSame);
    // The header record counts, so a named column is never flagged empty.
    EXPECT_FALSE(t.Col[1].ColIsEmpty);
    EXPECT_FALSE(t.Col[2].ColValsAllSame);

    TCSVTableRec u;
    SetupCSVConfig(u.Cfg, false, false, false, false, false, u',', u'"');
    QString t2 = "1,\r\n2,\r\n";
    ReadCSVTable(t2, u);
    EXPECT_TRUE(u.Col[1].ColIsEmpty);
    EXPECT_FALSE(u.Col[0].ColIsEmpty);
}

TEST(ReadCSVTable, ManyRowsGrowTheCapacity)
{
    QString text = "id,v\r\n";
    for (int i = 0; i < 2500; ++i) text += QString("%1,\"v,%1\"\r\n").arg(i);
    TCSVTableRec t;
    SetupCSVConfig(t.Cfg, true, false, false, false, false, u',', u'"');
    ASSERT_EQ(ReadCSVTable(text, t), 2500);
    for (const TCSVColumnRec& c : t.Col) EXPECT_EQ(c.Row.size(), 2500);
    EXPECT_EQ(t.Col[0].Row[2499], QString("2499"));
    EXPECT_EQ(t.Col[1].Row[1000], QString("v,1000"));
}

// A field missing from a short record counts as an empty value in both flags: 1, gap, 1 is not all
// the same, wherever the gap falls, while empty, gap, gap is all the same and empty.
TEST(ReadCSVTable, FlagsOfColumnsThatShortRecordsSkip)
{
    struct Case { const char* text; bool header; bool allSame, empty; };
    const Case cases[] = {
        {"x,1\r\nx\r\nx,1\r\n", false, false, false},   // a gap between equal values
        {"x,1\r\nx,1\r\nx\r\n", false, false, false},   // a gap at the end
        {"x\r\nx,1\r\n", false, false, false},           // a gap at the start
        {"x,\r\nx\r\nx\r\n", false, true, true},          // nothing but gaps
        {"h,g\r\n1\r\n1\r\n", true, true, false},         // header named, every data row a gap
        {"h,g\r\n1,2\r\n1\r\n", true, false, false},
    };
    for (const Case& c : cases) {
        TCSVTableRec t;
        SetupCSVConfig(t.Cfg, c.header, false, false, false, false, u',', u'"');
        QString text = c.text;
        ASSERT_GT(ReadCSVTable(text, t), 0) << c.text;
        ASSERT_EQ(t.Col.size(), 2) << c.text;
        EXPECT_EQ(t.Col[1].ColValsAllSame, c.allSame) << c.text << " " << Describe(t).toStdString();
        EXPECT_EQ(t.Col[1].ColIsEmpty, c.empty) << c.text;
        EXPECT_EQ(t.Col[1].Row.size(), t.Cfg.RowCount) << c.text;
    }
}

// Reading into a used record does not reduce its columns: the second text has one, but the two
// extra ones stay, with blank names and an empty value per new row. ColCount is therefore not the
// width of the latest text.
TEST(ReadCSVTable, ReadingAgainReplacesTheRowsOfEveryColumn)
{
    TCSVTableRec t;
    SetupCSVConfig(t.Cfg, false, false, false, false, false, u',', u'"');
    QString first = "a,b,c\r\nd,e,f\r\ng,h,i\r\n";
    ASSERT_EQ(ReadCSVTable(first, t), 3);
    SetupCSVConfig(t.Cfg, true, false, false, false, false, u',', u'"');
    QString second = "n\r\n1\r\n2\r\n";
    ASSERT_EQ(ReadCSVTable(second, t), 2);
    ASSERT_EQ(t.Col.size(), 3);
    EXPECT_EQ(t.Cfg.ColCount, 3);
    EXPECT_EQ(t.Col[0].Header, QString("n"));
    EXPECT_EQ(t.Col[1].Header, QString(""));
    EXPECT_EQ(t.Col[0].Row, QList<QString>({"1", "2"}));
    EXPECT_EQ(t.Col[2].Row, QList<QString>({"", ""}));
}

TEST(ReadCSVTable, WideRecords)
{
    // 20,000 named columns; the first data record runs one column further, the second stops short
    QString text;
    for (int pass = 0; pass < 2; ++pass) {
        for (int c = 0; c < 20000; ++c) text += QString(c ? ",%1%2" : "%1%2").arg(pass ? "v" : "h").arg(c);
        text += pass ? ",extra\r\n" : "\r\n";
    }
    text += "a,b\r\n";
    TCSVTableRec t;
    SetupCSVConfig(t.Cfg, true, false, false, false, false, u',', u'"');
    ASSERT_EQ(ReadCSVTable(text, t), 2);
    ASSERT_EQ(t.Col.size(), 20001);
    EXPECT_EQ(t.Cfg.ColCount, 20001);
    EXPECT_EQ(t.Col[0].Header, QString("h0"));
    EXPECT_EQ(t.Col[19999].Header, QString("h19999"));
    // Generated names count in letters as spreadsheet columns do, with a 1 behind: index 20000 is
    // column 20,001, which is 1*17576 + 3*676 + 15*26 + 7, hence A, C, O, G.
    EXPECT_EQ(t.Col[20000].Header, QString("ACOG1"));
    EXPECT_EQ(t.Col[1].Row, QList<QString>({"v1", "b"}));
    EXPECT_EQ(t.Col[19999].Row, QList<QString>({"v19999", ""}));
    EXPECT_EQ(t.Col[20000].Row, QList<QString>({"extra", ""}));
    EXPECT_FALSE(t.Col[20000].ColValsAllSame);
}

// A quote left open fails the read, and the record it is in leaves no value behind.
TEST(ReadCSVTable, OpenQuoteLeavesOnlyTheEndedRecords)
{
    TCSVTableRec t;
    SetupCSVConfig(t.Cfg, true, false, false, false, false, u',', u'"');
    QString first = "p,q,r\r\n1,2,3\r\n";
    ASSERT_EQ(ReadCSVTable(first, t), 1);
    // Four fields of the last record have ended when the quote opens, so a fourth column exists,
    // with the generated name D1. The values x, y, z and w are taken back, while the record before
    // keeps 1 and 2 even though the read returns 0.
    QString text = "h\r\n1,2\r\nx,y,z,w,\"open\r\n";
    EXPECT_EQ(ReadCSVTable(text, t), 0);
    EXPECT_EQ(t.Cfg.ErrorDescr, QString("Unterminated quoted field"));
    EXPECT_EQ(t.Cfg.ErrorRow, 1);
    ASSERT_EQ(t.Col.size(), 4);
    EXPECT_EQ(Describe(t), QString("[h: 1] [: 2] [: ] [D1: ] "));
    // a header record left open keeps the names of the former read
    QString noHeader = "x,\"open\r\n";
    SetupCSVConfig(t.Cfg, true, false, false, false, false, u',', u'"');
    // This read puts p, q and r back as names; the fourth column left by the failed read stays,
    // with a blank name.
    ReadCSVTable(first, t);
    EXPECT_EQ(ReadCSVTable(noHeader, t), 0);
    EXPECT_EQ(Describe(t), QString("[p: ] [q: ] [r: ] [: ] "));
}
