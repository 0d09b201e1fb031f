// The sheet import's logic on real connections: parsing, analysis, names, edit commands, the import.
#include "KvdCSVImpSheet.h"
#include "SQLiteTestUtil.h"
#include "StdSQLite3Schema.h"
#include "StdToolsText.h"

#include <gtest/gtest.h>

using namespace KvdCSVImpSheet;

namespace {
// A sheet from text as the sheet import loads it, analysed.
struct Sheet {
    // Rows 0 to 4 are the heading: header, column name, type, constraint and flags. Data begins at
    // row 5. The size given here is only a start, since LoadSheet fits the grid to the text.
    TStringGrid G{2, 6, 0, 5};
    QString error;
    QString warnings;   // the notice shown on loading
    // A text that does not parse leaves error set and G at its starting size, so a test checks
    // error before it looks at cells. Analyse = false keeps the sheet as loaded, for tests that
    // run the analysis themselves or look at the reader alone.
    explicit Sheet(const QString& Text, bool Analyse = true)
    {
        TCSVTableRec data;
        if (!ParseSheetText(Text, data, error)) return;
        warnings = ReadWarnings(data);
        LoadSheet(G, data);
        if (Analyse) analyzeColumns(G);
    }
    QStringList row(int r) const { return G.RowList(r); }
    QStringList col(int c) const
    {
        QStringList v;
        for (int r = HeadCount; r < G.RowCount(); ++r) v << G.Cells(c, r);
        return v;
    }
};

}  // namespace

TEST(CSVImpSheet, EndToEndImportOfPastedText)
{
    auto db = OpenNewDB("sheet_e2e");
    // The last line has no line end and must still count as a row.
    Sheet s("id,name\r\n1,a\r\n2,b");
    ASSERT_TRUE(s.error.isEmpty());
    EXPECT_EQ(s.row(1), QStringList({"id", "name"}));
    EXPECT_EQ(s.row(2), QStringList({"INTEGER", "TEXT"}));
    EXPECT_EQ(s.row(3), QStringList({"PRIMARY KEY", ""}));
    EXPECT_EQ(s.row(4), QStringList({"_I_U_____", "___U_____"}));
    TImportResult r;
    ASSERT_TRUE(importSheet(*db, s.G, "t", "", {}, r)) << r.LastError;
    // Column names are quoted even when plain, while a plain table name is left bare.
    EXPECT_EQ(r.CreateSQL, "CREATE TABLE IF NOT EXISTS t (\"id\" INTEGER PRIMARY KEY, \"name\" TEXT);");
    EXPECT_EQ(CSV(*db, "SELECT * FROM t"), "1,a\r\n2,b\r\n");
}

// A one-column text gives a one-column sheet and table; nothing the sheet adds is imported.
TEST(CSVImpSheet, OneColumnTextMakesAOneColumnTable)
{
    auto db = OpenNewDB("sheet_one_col");
    Sheet s("name\r\nalpha\r\nbeta");
    ASSERT_TRUE(s.error.isEmpty());
    // The grid starts with two columns, so a leftover second one would show here and would be
    // imported too.
    EXPECT_EQ(s.G.ColCount(), 1);
    EXPECT_EQ(CheckColumnNames(s.G), "");
    TImportResult r;
    ASSERT_TRUE(importSheet(*db, s.G, "t", "", {}, r)) << r.LastError;
    EXPECT_EQ(r.CreateSQL, "CREATE TABLE IF NOT EXISTS t (\"name\" TEXT PRIMARY KEY);");
    EXPECT_EQ(CSV(*db, "SELECT * FROM t"), "alpha\r\nbeta\r\n");
}

TEST(CSVImpSheet, TableNamesAreQuotedAndHeadersCannotShapeTheSQL)
{
    auto db = OpenNewDB("sheet_names");
    // Two keywords and a name that starts with a digit need quotes; t needs none.
    for (const char* name : {"table", "order", "2023sales", "t"}) {
        // The doubled quote makes the second header read as ");-- with one leading quote. Put into
        // the CREATE statement without doubling, that quote would end the identifier and the rest
        // would be read as SQL.
        Sheet s("a,\"\"\");--\"\r\n1,x\r\n");
        ASSERT_EQ(s.error, "");
        TImportResult r;
        ASSERT_TRUE(importSheet(*db, s.G, name, "", {}, r)) << r.LastError;
        EXPECT_EQ(CSV(*db, "SELECT a, " + QuoteIdent("\");--", false, true) + " FROM " + QuoteIdent(name)), "1,x\r\n")
            << name;
    }
    // Exactly the four imported tables, in binary order, so the digit comes before the letters. An
    // automatic index or an extra table would add a name.
    EXPECT_EQ(CSV(*db, "SELECT group_concat(name, '|') FROM (SELECT name FROM sqlite_master ORDER BY name)"),
              "2023sales|order|t|table\r\n");
    QString cols;
    ASSERT_TRUE(db->QuerySingleValue(cols, "SELECT group_concat(name, '|') FROM pragma_table_info('t')"));
    EXPECT_EQ(cols, "a|\");--");
}

TEST(CSVImpSheet, ImportFailuresRollBackWithTheirMessage)
{
    auto db = OpenNewDB("sheet_fail");
    RawExec(*db, "CREATE VIEW v AS SELECT 1 AS a;");
    {
        // an empty key value: no INTEGER PRIMARY KEY is proposed, and one chosen refuses the row;
        // a text key takes the empty value
        Sheet s("id,name\r\n1,a\r\n,b\r\n3,c\r\n");
        EXPECT_EQ(s.row(3), QStringList({"", "PRIMARY KEY"}));
        EXPECT_EQ(s.G.Cells(0, 4), "_I_U_____");
        // This also takes the key away from name. An INTEGER PRIMARY KEY must hold an integer, so
        // SQLite refuses the empty text with a datatype mismatch.
        SetConstraint(s.G, 0, "PRIMARY KEY");
        TImportResult r;
        EXPECT_FALSE(importSheet(*db, s.G, "t", "", {}, r));
        EXPECT_EQ(r.LastError, "Line 2 contained invalid data: datatype mismatch");
        EXPECT_FALSE(db->TableExists("t", ""));
        // With the key already gone from name, clearing it here leaves a table without any key,
        // and all three rows go in.
        SetConstraint(s.G, 0, "---");
        ASSERT_TRUE(importSheet(*db, s.G, "t", "", {}, r)) << r.LastError;
        EXPECT_EQ(CSV(*db, "SELECT count(*) FROM t"), "3\r\n");
        Sheet key("id,name\r\n1,a\r\n2,\r\n");
        EXPECT_EQ(key.row(2), QStringList({"INTEGER", "TEXT"}));
        EXPECT_EQ(key.row(3), QStringList({"PRIMARY KEY", ""}));
        // The values a and '' differ, so name is unique and comes first; n repeats 1 and could not
        // be the key.
        Sheet textKey("name,n\r\na,1\r\n,1\r\n");
        EXPECT_EQ(textKey.row(3), QStringList({"PRIMARY KEY", ""}));
        ASSERT_TRUE(importSheet(*db, textKey.G, "k", "", {}, r)) << r.LastError;
        // quote() tells the empty text '' from NULL, which plain CSV output would not show.
        EXPECT_EQ(CSV(*db, "SELECT quote(name) FROM k ORDER BY rowid"), "'a'\r\n''\r\n");
    }
    {
        // a text without a data row: the empty line the sheet keeps is no row, a line typed is
        TCSVTableRec data;
        QString e;
        ASSERT_TRUE(ParseSheetText("id,name\r\n", data, e)) << e;
        ASSERT_EQ(data.Cfg.RowCount, 0);
        // Built by hand, because the test needs the parsed data itself to see that it holds no
        // row.
        TStringGrid g(2, 6, 0, 5);
        LoadSheet(g, data);
        analyzeColumns(g);
        EXPECT_EQ(g.RowList(3), QStringList({"", ""}));
        TImportResult r;
        // The failure comes after all rows were passed over, and the table must not be left behind
        // empty.
        EXPECT_FALSE(importSheet(*db, g, "none", "", {}, r, QString(), true));
        EXPECT_EQ(r.LastError, "No rows imported");
        EXPECT_FALSE(db->TableExists("none", ""));
        // Row 5 is the first data line. One filled cell makes the whole line a row, with its other
        // cell imported as an empty text.
        g.SetCells(1, 5, "typed");
        ASSERT_TRUE(importSheet(*db, g, "typed", "", {}, r, QString(), true)) << r.LastError;
        EXPECT_EQ(CSV(*db, "SELECT quote(id), name FROM typed"), "'',typed\r\n");
        // The line is blank again, but a second one is inserted next to it. Both are then
        // imported, unlike the lone blank line above.
        g.SetCells(1, 5, "");
        InsertLine(g, 0, 5);
        ASSERT_TRUE(importSheet(*db, g, "inserted", "", {}, r, QString(), true)) << r.LastError;
        EXPECT_EQ(CSV(*db, "SELECT count(*) FROM inserted"), "2\r\n");
    }
    {
        // a constraint the values break: the step's own error
        Sheet s("id,name\r\n1,a\r\n2,b\r\n3,a\r\n");
        SetConstraint(s.G, 1, "UNIQUE");
        TImportResult r;
        EXPECT_FALSE(importSheet(*db, s.G, "u", "", {}, r));
        EXPECT_EQ(r.LastError, "Line 3 contained invalid data: UNIQUE constraint failed: u.name");
        EXPECT_FALSE(db->TableExists("u", ""));
    }
    {
        Sheet s("a\r\n1\r\n");
        TImportResult r;
        // CREATE TABLE IF NOT EXISTS raises no error when a view already has the name, so the
        // refusal SQLite reports is the one for writing to a view.
        EXPECT_FALSE(importSheet(*db, s.G, "v", "", {}, r));
        EXPECT_EQ(r.LastError, "Failed to Create Imported Table: DB Error: cannot modify v because it is a view");
    }
    {
        // the user's open transaction is not joined
        RawExec(*db, "BEGIN;");
        Sheet s("a\r\n1\r\n");
        TImportResult r;
        EXPECT_FALSE(importSheet(*db, s.G, "w", "", {}, r));
        EXPECT_TRUE(r.LastError.startsWith("Failed to start Import Transaction: ")) << r.LastError;
        // Autocommit still off means the user's transaction is open: the failed import neither
        // committed nor rolled it back.
        EXPECT_FALSE(sqlite3_get_autocommit(db->Handle()));
        RawExec(*db, "ROLLBACK;");
    }
}

TEST(CSVImpSheet, BlankNamesLeaveTheirColumnOut)
{
    auto db = OpenNewDB("sheet_blank");
    Sheet s("x,b,c\r\n1,2,3\r\n");
    // Row 1 holds the names used for the table. A single blank counts as no name, while the header
    // in row 0 stays x.
    s.G.SetCells(0, 1, " ");
    TImportResult r;
    // the left-out column binds nothing: no error in the log
    LogLevelScope errors(1);
    ASSERT_TRUE(importSheet(*db, s.G, "t", "", {}, r)) << r.LastError;
    EXPECT_EQ(TakeLog(), QStringList());
    // Parameter numbers follow the sheet's columns, not the places in the column list: b is column
    // 2 and binds ?2, although it is the first one inserted.
    EXPECT_EQ(r.InsertSQL, "INSERT INTO t (\"b\", \"c\") VALUES (?2, ?3);");
    EXPECT_EQ(CSV(*db, "SELECT * FROM t"), "2,3\r\n");
}

TEST(CSVImpSheet, LineBreaksBlobsAndNullsKeepTheirValues)
{
    auto db = OpenNewDB("sheet_values");
    Sheet n("id,note\r\n1,\"a\r\nb\"\r\n");
    TImportResult r;
    ASSERT_TRUE(importSheet(*db, n.G, "n", "", {}, r)) << r.LastError;
    // 61 0D 0A 62 is a, CR, LF, b: the line break inside the quoted field keeps both of its bytes.
    EXPECT_EQ(CSV(*db, "SELECT hex(note) FROM n"), "610D0A62\r\n");

    Sheet b("id,pic\r\n1,0xCAFE\r\n2,NULL\r\n");
    EXPECT_EQ(b.G.Cells(1, 2), "BLOB");
    ASSERT_TRUE(importSheet(*db, b.G, "b", "", {}, r)) << r.LastError;
    // In a BLOB column 0xCAFE becomes two bytes and the bare text NULL becomes a real NULL;
    // typeof() proves both.
    EXPECT_EQ(CSV(*db, "SELECT typeof(pic) || ':' || quote(pic) FROM b ORDER BY id"), "blob:X'CAFE'\r\nnull:NULL\r\n");
    // elsewhere the NULL text stays text, and hex that is not a whole column stays text
    Sheet t("a,b\r\nNULL,0xCA\r\nx,y\r\n");
    EXPECT_EQ(t.row(2), QStringList({"TEXT", "TEXT"}));
    // Three digits make no whole number of bytes. The prefix needs at least one pair of digits,
    // and the case of x and of the digits does not matter.
    EXPECT_FALSE(IsHexBlobText("0xCAF"));
    EXPECT_FALSE(IsHexBlobText("0x"));
    EXPECT_TRUE(IsHexBlobText("0Xcafe"));
}

// The result CSV of a query comes back value for value: NULL, BLOB, outer blanks, line breaks,
// the text NULL, all-empty rows.
TEST(CSVImpSheet, ResultsKeepTheirValuesExactly)
{
    auto db = OpenNewDB("sheet_results");
    // The rows set like values against each other: a NULL and the text NULL, that text with its
    // own quotes, an empty text, outer blanks, a line feed, and a BLOB holding one zero byte.
    RawExec(*db, "CREATE TABLE t(id INTEGER PRIMARY KEY, note TEXT, pic BLOB, n INTEGER);"
                 "INSERT INTO t VALUES (1, 'two' || char(10) || 'lines', NULL, NULL), (2, ' x ', x'CAFE', 5),"
                 "(3, 'NULL', NULL, 7), (4, '\"NULL\"', x'00', NULL), (5, '', NULL, NULL);");
    QString text;
    ASSERT_TRUE(db->QueryToCSV(text, "SELECT * FROM t", false, false, 0, -1, true)) << db->LastError();
    // The same marker must go to the parser, the analysis and the import. It keeps a database NULL
    // apart from a text cell that reads NULL.
    const QString nullText = QString::fromUtf8(ResultNullText);
    TCSVTableRec data;
    QString e;
    ASSERT_TRUE(ParseSheetText(text, data, e, nullText)) << e;
    TStringGrid g(2, 6, 0, 5);
    LoadSheet(g, data);
    analyzeColumns(g, nullText);
    // NULLs have no say in the type: pic is BLOB with two values out of five rows, and n is
    // INTEGER with two.
    EXPECT_EQ(g.RowList(2), QStringList({"INTEGER", "TEXT", "BLOB", "INTEGER"}));
    TImportResult r;
    ASSERT_TRUE(importSheet(*db, g, "copy", "", {}, r, nullText)) << r.LastError;
    // Run on both tables, so the copy is compared with its source and not with a list typed here.
    // typeof() and quote() show differences that CSV text would hide.
    const char* q = "SELECT id, quote(note), typeof(pic), quote(pic), quote(n) FROM %1 ORDER BY id";
    EXPECT_EQ(CSV(*db, QString(q).arg("copy")), CSV(*db, QString(q).arg("t")));
}

TEST(CSVImpSheet, ReaderOutcomes)
{
    struct Case {
        QString text;
        QString error;
        QString warnings;
    };
    const QString stray = "Line 1: a quoted field runs over a line end";
    const Case cases[] = {
        {"a,b\r\n\"x,1\r\n", "Import CSV Data Error - Unterminated quoted field", ""},
        {"h1,h2\r\n5\" screen,x\r\ny,z\r\n", "", ""},
        // a stray opening quote merges rows: read, but said
        {"a,b\n1,\"x\n2,\"y\n3,z\n", "", stray},
        {"a,b\n1,\"x\n2,\"  y  ,3\n", "", stray},
        {"a,b\n1,\"x\ny\"\n2,\"p\nq\"  ,r\n3,\"x\"y\n", "", ""},
        {QString("a,b\n1,x") + QChar(0) + "y" + QChar(0) + "\n2,\"p" + QChar(0) + "\"\n", "",
         "Line 1 holds a NUL character\r\nLine 2 holds a NUL character"},
        // in the header; between the CR and LF of a line end, once for the line before
        {QString("a,") + QChar(0) + "b\n1,x\n", "", "The header holds a NUL character"},
        {QString::fromLatin1(QByteArray("a,b\r\0\n1,x\0\r\0\n2,y\r\0\n3,z\n", 23)), "",
         "The header holds a NUL character\r\nLine 1 holds a NUL character\r\nLine 2 holds a NUL character"},
        // on a blank line of their own, or with a blank beside them: the blank line after the last kept
        {QString("a,b\n1,x\n") + QChar(0) + "\n" + QChar(0) + QChar(0) + "\n2,y\n", "",
         "A blank line after line 1 holds a NUL character"},
        {QString("a,b\r ") + QChar(0) + "\n1,x\n", "", "A blank line after the header holds a NUL character"},
        {"a,b\n" + QString("1,\"x\n2,\"y\n").repeated(12), "",
         "Line 1: a quoted field runs over a line end\r\nLine 2: a quoted field runs over a line end\r\n"
         "Line 3: a quoted field runs over a line end\r\nLine 4: a quoted field runs over a line end\r\n"
         "Line 5: a quoted field runs over a line end\r\nLine 6: a quoted field runs over a line end\r\n"
         "Line 7: a quoted field runs over a line end\r\nLine 8: a quoted field runs over a line end\r\n"
         "Line 9: a quoted field runs over a line end\r\nLine 10: a quoted field runs over a line end"},
    };
    for (const Case& c : cases) {
        Sheet s(c.text, false);
        EXPECT_EQ(s.error, c.error) << c.text;
        EXPECT_EQ(s.warnings, c.warnings) << c.text;
    }
    Sheet inch("h1,h2\r\n5\" screen,x\r\ny,z\r\n");
    // A quote after the first character of a field is an ordinary character, so 5" screen stays as
    // typed and opens nothing.
    EXPECT_EQ(inch.col(0), QStringList({"5\" screen", "y"}));
}

TEST(CSVImpSheet, ReplaceTableIsDroppedOnlyWhenImportedUnderItsName)
{
    auto db = OpenNewDB("sheet_replace");
    RawExec(*db, "CREATE TABLE r(x); INSERT INTO r VALUES (1), (2), (3);");
    Sheet s("y\r\n7\r\n");
    TImportResult r;
    // The table to replace is r but the import goes to r2, so r keeps its three rows.
    ASSERT_TRUE(importSheet(*db, s.G, "r2", "r", {}, r)) << r.LastError;
    EXPECT_EQ(CSV(*db, "SELECT count(*) FROM r"), "3\r\n");
    // R and r are the same table to SQLite, so the old one is dropped and the new one has the
    // column y.
    ASSERT_TRUE(importSheet(*db, s.G, "R", "r", {}, r)) << r.LastError;
    EXPECT_EQ(CSV(*db, "SELECT y FROM r"), "7\r\n");
    // a failure keeps the table whole
    RawExec(*db, "CREATE TABLE q(x); INSERT INTO q VALUES (1);");
    Sheet bad("id\r\n1\r\n\r\n");
    // The empty value under an INTEGER PRIMARY KEY makes the row fail. The old q must come back
    // with its row, so the drop has to be part of what is rolled back.
    bad.G.SetCells(0, 5, "");
    bad.G.SetCells(0, 2, "INTEGER");
    bad.G.SetCells(0, 3, "PRIMARY KEY");
    EXPECT_FALSE(importSheet(*db, bad.G, "q", "q", {}, r));
    EXPECT_EQ(CSV(*db, "SELECT * FROM q"), "1\r\n");
}

TEST(CSVImpSheet, NameChecks)
{
    TStringList tables;
    tables.Add("T1");
    tables.Add("R");
    struct Case {
        QString name;
        QString replace;
        QString error;
    };
    // Existing names are matched without regard to case, and the suggestion keeps the case typed:
    // t1 gives t2, T1 gives T2. R exists too, but r is accepted because it is the table being
    // replaced.
    const Case cases[] = {
        {"", "", "Tablename may not be Empty"},
        {"t1", "", "Tablename already Exists, try: t2"},
        {"T1", "", "Tablename already Exists, try: T2"},
        {"a b", "", "Tablename not accepted, try: ab"},
        {"r", "r", ""},
        {"new", "", ""},
    };
    for (const Case& c : cases) {
        QString suggestion;
        EXPECT_EQ(TableNameError(c.name, tables, c.replace, suggestion), c.error) << c.name;
    }

    Sheet s("ID,id,first name!,!!!\r\n1,2,3,4\r\n");
    // Puts the duplicate back on purpose, after loading and analysis have dealt with the names.
    s.G.SetCells(1, 1, "id");
    // The name !!! has no usable character, so the check falls back to the header in row 0.
    // Setting both cells shows which one is taken.
    s.G.SetCells(3, 0, "row0");
    s.G.SetCells(3, 1, "!!!");
    EXPECT_EQ(CheckColumnNames(s.G), "Duplicate Column: \"id\"");
    // The check also writes cleaned names back into row 1, even when it ends with a duplicate to
    // report.
    EXPECT_EQ(s.G.Cells(2, 1), "firstname");
    EXPECT_EQ(s.G.Cells(3, 1), "row0");
    s.G.SetCells(1, 1, "id2");
    EXPECT_EQ(CheckColumnNames(s.G), "");

    // one primary key at a time
    SetConstraint(s.G, 2, "PRIMARY KEY DESC");
    EXPECT_EQ(s.G.Cells(0, 3), "");
    EXPECT_EQ(s.G.Cells(2, 3), "PRIMARY KEY DESC");
}

TEST(CSVImpSheet, Analysis)
{
    // each column a progress step with its header as read
    Sheet h("A,A,AA\r\n1,2,3\r\n", false);
    QStringList steps;
    TPorts ports;
    // Done starts at 0, so a step is reported before its column is analysed and the last one reads
    // 2/3.
    ports.Progress = [&steps](qint64 Done, qint64 Total, const QString& Line) {
        steps << QString("%1/%2 %3").arg(Done).arg(Total).arg(Line);
        return true;
    };
    analyzeColumns(h.G, QString(), ports);
    EXPECT_EQ(steps, QStringList({"0/3 Analyzing Col: A", "1/3 Analyzing Col: A", "2/3 Analyzing Col: AA"}));
    // The second A needs another name. AA is taken by the third column, so the next candidate, AB,
    // is used.
    EXPECT_EQ(h.row(0), QStringList({"A", "AB", "AA"}));
    EXPECT_EQ(h.row(1), QStringList({"A", "AB", "AA"}));
    // 27 empty headers
    Sheet e(QString("h,").repeated(26) + "h\r\n" + QString("x,").repeated(26) + "x\r\n", false);
    for (int c = 0; c < 27; ++c) e.G.SetCells(c, 0, "");
    analyzeColumns(e.G);
    EXPECT_EQ(e.G.Cells(0, 0), "A");
    EXPECT_EQ(e.G.Cells(25, 0), "Z");
    // Column 26 is the first past Z.
    EXPECT_EQ(e.G.Cells(26, 0), "XA");

    // 5,000 headers, the last repeating the first (case-blind) and the next candidate taken too
    QStringList wide;
    for (int c = 1; c <= 4998; ++c) wide << QString("c%1").arg(c);
    wide << "C1A" << "C1";
    Sheet w(wide.join(',') + "\r\n" + QString("1,").repeated(4999) + "1\r\n");
    ASSERT_EQ(w.G.ColCount(), 5000);
    EXPECT_EQ(w.G.Cells(4998, 0), "C1A");
    // C1 equals c1 without regard to case, and C1A is taken by the column before, which leaves
    // C1B.
    EXPECT_EQ(w.G.Cells(4999, 0), "C1B");
    EXPECT_EQ(CheckColumnNames(w.G), "");
    EXPECT_EQ(ColumnLimitError(5000, 2000), "Too many Columns for a Table: 5000 (the database allows 2000)");
    // The limit itself is allowed: 2000 of 2000 gives no error.
    EXPECT_EQ(ColumnLimitError(2000, 2000), "");

    struct Case {
        QStringList values;
        QString type;
        QString flags;
    };
    const Case cases[] = {
        {{"1", "2", "3"}, "INTEGER", "_I_U_____"},
        {{"3", "2", "1"}, "INTEGER", "___U_____"},
        {{"0", "1", "2"}, "INTEGER", "___U_____"},
        {{"1.5", "2"}, "REAL", "___U_____"},
        {{"1", "x"}, "TEXT", "___U_____"},
        {{"\"1,000\"", "2"}, "INTEGER", "___U_____"},
        {{"\"a b\"", "AB"}, "TEXT", "_____S___"},
        {{"", ""}, "INTEGER", "_____S_E_"},
        {{"k", "k"}, "TEXT", "_____S___"},
    };
    for (const Case& c : cases) {
        Sheet s("h,other\r\n" + c.values.join(",9\r\n") + ",9\r\n");
        EXPECT_EQ(s.G.Cells(0, 2), c.type) << c.values.join("|");
        EXPECT_EQ(s.G.Cells(0, 4), c.flags) << c.values.join("|");
    }
    // one primary key: the first unique column's
    Sheet pk("a,b,c\r\nx,1,5\r\nx,2,6\r\n");
    // Column a repeats x. Both b and c are unique, and the key goes to b only.
    EXPECT_EQ(pk.row(3), QStringList({"", "PRIMARY KEY", ""}));
    EXPECT_EQ(describeFlags("_I_U_____"), "I - Integer-Iterated\r\nU - Unique\r\n");
    EXPECT_EQ(constraintChoices("_____S_E_"), QStringList({"---"}));
    EXPECT_EQ(constraintChoices("___U_____"),
              QStringList({"---", "NOT NULL", "UNIQUE", "PRIMARY KEY", "PRIMARY KEY ASC", "PRIMARY KEY DESC"}));
}

TEST(CSVImpSheet, EditCommands)
{
    // Positions count from 1: 3 inserts before c, and a position past the end appends.
    EXPECT_EQ(InsertTextAt("abcdef", "XY", 3), "abXYcdef");
    EXPECT_EQ(InsertTextAt("abcdef", "XY", 10), "abcdefXY");
    EXPECT_EQ(InsertTextAt("abcdef", "XY", 1), "XYabcdef");
    EXPECT_EQ(ReplaceTextCaseBlind("aAa", "a", "b"), "bbb");
    // Text put in is not searched again, or replacing a by aa would never end.
    EXPECT_EQ(ReplaceTextCaseBlind("aa", "a", "aa"), "aaaa");

    Sheet s("n,t\r\n10,x\r\n9,y\r\n100,z\r\n");
    // Action 10 sorts by number and 11 by text, where 100 comes before 9.
    SortByCol(s.G, 10, 0, true);
    EXPECT_EQ(s.col(0), QStringList({"9", "10", "100"}));
    SortByCol(s.G, 11, 0, true);
    EXPECT_EQ(s.col(0), QStringList({"10", "100", "9"}));

    QStringList notes;
    TPorts ports;
    ports.Note = [&notes](const QString& Msg, const QString& Header) { notes << Header + Msg; };
    Sheet two("a,b\r\n1,2\r\n");
    // Two columns are the minimum for a deletion to be refused. The refusal is told through the
    // Note port and the grid stays as it was.
    EXPECT_FALSE(DeleteColumn(two.G, 0, ports));
    EXPECT_FALSE(DeleteLine(two.G, 5, ports));
    EXPECT_EQ(notes, QStringList({"Please Note:You need a minimum of 1 Primary Key Column and 1 data Column for an "
                                  "Importable CSV Table.",
                                  "Please Note:You need a minimum of 1 Record / Line for an Importable CSV Table."}));
    EXPECT_EQ(two.G.ColCount(), 2);

    Sheet c("a,b\r\n1,\"x,\"\"y\"\r\n2,z\r\n");
    // Only the field that holds a comma or a quote is quoted, so the copy equals the text loaded.
    EXPECT_EQ(CopyGridText(c.G, ","), "a,b\r\n1,\"x,\"\"y\"\r\n2,z\r\n");

    // column and line commands
    InsertColumn(c.G, 2, 1, 100);
    EXPECT_EQ(c.row(0), QStringList({"a", "b_Key", "b"}));
    // The new column counts up from the last argument, 100, and gets its flags at once.
    EXPECT_EQ(c.col(1), QStringList({"100", "101"}));
    EXPECT_EQ(c.G.Cells(1, 4), "_I_U_____");
    EXPECT_TRUE(DeleteColumn(c.G, 1, ports));
    EXPECT_EQ(c.row(0), QStringList({"a", "b"}));
    InsertLine(c.G, 1, 5);
    // Mode 1 repeats the line, so the value 1 appears twice until the next step deletes one.
    EXPECT_EQ(c.col(0), QStringList({"1", "1", "2"}));
    EXPECT_TRUE(DeleteLine(c.G, 5, ports));
    // The old header moves down to become the first data line, and made-up names take its place.
    InsertHeader(c.G, 0, 5);
    EXPECT_EQ(c.row(0), QStringList({"A1", "B1"}));
    EXPECT_EQ(c.col(0), QStringList({"a", "1", "2"}));

    // value changes through the prompts
    QStringList answers{"pre"};
    // One answer is used up for each prompt. The list must hold as many as the action asks for,
    // since takeFirst() needs a non-empty list.
    ports.AskText = [&answers](const QString&, const QString&, const QString&) { return answers.takeFirst(); };
    EXPECT_TRUE(AdjustColumnValues(c.G, 101, 0, ports));
    EXPECT_EQ(c.col(0), QStringList({"prea", "pre1", "pre2"}));
    // Action 3 prompts twice, for the text to find and for its replacement.
    answers = QStringList{"RE", "RE"};   // an unchanged answer changes nothing
    EXPECT_FALSE(AdjustColumnValues(c.G, 3, 0, ports));
    answers = QStringList{"RE", "x"};
    // The search ignores case, so RE matches the re in prea and gives pxa.
    EXPECT_TRUE(AdjustColumnValues(c.G, 3, 0, ports));
    EXPECT_EQ(c.col(0), QStringList({"pxa", "px1", "px2"}));
    // The cells change although the call returns false, so the result must not be read as whether
    // values changed. Action 0 below empties the column and returns false as well.
    EXPECT_FALSE(AdjustColumnValues(c.G, 204, 0, ports));   // to title case
    EXPECT_EQ(c.col(0), QStringList({"Pxa", "Px1", "Px2"}));
    EXPECT_FALSE(AdjustColumnValues(c.G, 0, 1, ports));
    EXPECT_EQ(c.col(1), QStringList({"", "", ""}));
    EXPECT_EQ(c.G.Cells(1, 4), "_____S_E_");
}
