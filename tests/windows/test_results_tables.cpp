// Results into new tables and views, and the pop-outs' text rules.
#include "KvdQryDataText.h"
#include "KvdResultsCopy.h"
#include "KvdResultsNames.h"
#include "KvdResultsTables.h"
#include "StdSQLite3.h"
#include "TStringGrid.h"
#include "TStringList.h"

#include <gtest/gtest.h>

#include "SQLiteTestUtil.h"

namespace {

// Checks the steps that turn query results into new tables, views and CSV text. The first tests
// call plain text helpers with fixed inputs; the TablesDB tests run the database helpers on a
// newly opened database. There the prompts are replaced by lambdas that record each message and
// hand back prepared replies, so a test sets its replies before the call and reads the recorded
// lists after it. AskQueryTableName only settles on a name, and QueryIntoTable then does the
// writing, which is why the two are checked separately.
TEST(ResultsNames, Proposals)
{
    EXPECT_EQ(ResultTableProposal("orders"), "orders_Result1");
    // A name that already carries the suffix must not get a second one, as in
    // orders_Result1_Result1.
    EXPECT_EQ(ResultTableProposal("orders_Result1"), "orders_Result1");
    // "_Result" at the very start does not count
    EXPECT_EQ(ResultTableProposal("_Results"), "_Results_Result1");
    // Without a trailing number the copy starts at 2; with one the number goes up, so orders7
    // gives orders8.
    EXPECT_EQ(GridTableProposal("orders"), "orders2");
    EXPECT_EQ(GridTableProposal("orders7"), "orders8");

    // The first dot stays and later ones become underscores, a leading dot is dropped, and an
    // underscore at the end is not doubled before "View".
    EXPECT_EQ(ViewNameProposal("a.b.c", {}), "a.b_c_View_1");
    EXPECT_EQ(ViewNameProposal(".x", {}), "x_View_1");
    EXPECT_EQ(ViewNameProposal("t_", {}), "t_View_1");
    const QStringList taken{"t_View_1", "t_View_2"};
    // The counter goes up until the predicate answers false: 1 and 2 are taken, so 3 is returned.
    EXPECT_EQ(ViewNameProposal("t", [&](const QString& n) { return taken.contains(n); }), "t_View_3");
    // A predicate that calls every name taken must not loop forever. Only the first seven
    // characters are compared, as the ending is left open here.
    EXPECT_EQ(ViewNameProposal("t", [](const QString&) { return true; }).left(7), "t_View_");
}

TEST(PopOutText, CutRuleCaptionAndResultLines)
{
    bool cut = false;
    const QString v(100, u'v');
    // A width of 210 leaves room for 30 characters here, and the three dots come on top of those
    // 30.
    EXPECT_EQ(PopOutCellText(v, 210, cut), QString(30, u'v') + "...");
    EXPECT_TRUE(cut);
    // Exactly 30 characters is the limit and still fits. The flag is true from the call before, so
    // this also shows that the call sets it back to false.
    EXPECT_EQ(PopOutCellText(QString(30, u'v'), 210, cut), QString(30, u'v'));
    EXPECT_FALSE(cut);

    const QString q60 = "SELECT * FROM t WHERE id > 5 AND city LIKE '%a%' ORDER BY 1";
    // The text must be longer than 50 characters, or left(50) would return it whole and the
    // caption check would show no cutting.
    ASSERT_GT(q60.size(), 50);
    EXPECT_EQ(PopOutCaption(q60), "SQL Query [" + q60.left(50) + "...]");
    // The dots belong to the caption itself: they follow a short query too, although nothing was
    // cut.
    EXPECT_EQ(PopOutCaption("SELECT 1"), "SQL Query [SELECT 1...]");

    // a one-column result padded to two columns, and an empty one with its blank row
    TStringGrid g;
    g.SetColCount(2);
    g.SetRowCount(3);
    g.SetRowList(0, {"a", ""});
    g.SetRowList(1, {"x,y", ""});
    g.SetRowList(2, {"z", ""});
    // One real column and two data rows are asked for: the padding column is left out, row 0
    // serves as the header, and "x,y" is quoted because of its comma.
    EXPECT_EQ(ResultCSVLines(g, 1, 2).ToQStringList(), (QStringList{"a", "\"x,y\"", "z"}));
    // With zero data rows only the header is returned, even though the grid still holds further
    // rows.
    EXPECT_EQ(ResultCSVLines(g, 1, 0).ToQStringList(), QStringList{"a"});
}

TEST(PopOutText, CommentKeys)
{
    struct Case { int key; Qt::KeyboardModifiers mods; bool taken, block, add; };
    // Minus means a line comment; slash, asterisk and 8 mean a block comment. Control alone adds
    // the comment, Shift with it removes one, Alt or a missing Control leaves the key alone, and
    // the keypad flag changes nothing.
    const Case cases[] = {
        {Qt::Key_Minus, Qt::ControlModifier, true, false, true},
        {Qt::Key_Slash, Qt::ControlModifier, true, true, true},
        {Qt::Key_Asterisk, Qt::ControlModifier | Qt::KeypadModifier, true, true, true},
        {Qt::Key_Minus, Qt::ControlModifier | Qt::ShiftModifier, true, false, false},
        {Qt::Key_8, Qt::ControlModifier | Qt::ShiftModifier, true, true, false},
        {Qt::Key_Minus, Qt::ControlModifier | Qt::AltModifier, false, false, false},
        {Qt::Key_Minus, Qt::NoModifier, false, false, false},
        {Qt::Key_A, Qt::ControlModifier, false, false, false},
    };
    for (const Case& c : cases) {
        bool block = false, add = false;
        EXPECT_EQ(SQLCommentKey(c.key, c.mods, block, add), c.taken) << c.key;
        // For a key that is not taken the two outputs carry no meaning, so they are not compared.
        if (!c.taken) continue;
        EXPECT_EQ(block, c.block) << c.key;
        EXPECT_EQ(add, c.add) << c.key;
    }
}

// Googletest builds a new fixture object for each test, so tables, recorded messages and replies
// never carry over from one test to the next.
struct TablesDB : ::testing::Test {
    std::unique_ptr<TSQLite3Database> db = OpenNewDB("resultstables");
    QStringList prompts, questions, warnings;
    QStringList answers;       // given to the name prompts in turn
    // The reply to every overwrite question; No by default, so a test has to opt in to replacing
    // anything.
    bool yes = false;
    TResultsTablePorts ports;

    void SetUp() override
    {
        // The rows of t cover what CSV has to handle: a comma, quotes, a line break, a blob, an
        // empty text and NULL. Table u starts empty, so an insert that should not have run shows
        // in its row count.
        RawExec(*db, "CREATE TABLE t(id INTEGER PRIMARY KEY, city TEXT, note TEXT, pic BLOB, r REAL);"
                     "INSERT INTO t VALUES (1,'Paris','a,b',NULL,2.5),(3,'Limerick','say \"hi\"',x'CAFE',NULL),"
                     "(6,'Lima','two' || char(13,10) || 'lines',NULL,0.1+0.2),(7,'Bonn','',NULL,NULL),"
                     "(9,'Arles',NULL,NULL,NULL);"
                     "CREATE TABLE u(id INTEGER, city TEXT);");
        ports.AskName = [this](const QString& Msg, const QString& Proposal) {
            prompts << Msg + "|" + Proposal;
            // Once the prepared answers run out the proposal is accepted, so a test lists only the
            // answers that differ from it.
            return answers.isEmpty() ? Proposal : answers.takeFirst();
        };
        ports.AskYes = [this](const QString& Msg) {
            questions << Msg;
            return yes;
        };
        ports.Warn = [this](const QString& h, const QString& m) { warnings << h + m; };
    }
};

TEST_F(TablesDB, QueryIntoTableCreatesAndAFailureKeepsTheOldTable)
{
    const QString name = AskQueryTableName(*db, "t", ports);
    EXPECT_EQ(name, "t_Result1");
    QString status;
    ASSERT_TRUE(QueryIntoTable(*db, name, "SELECT 1 AS x", status, ports));
    EXPECT_EQ(status, "Success importing Query to Table \"t_Result1\".");
    EXPECT_EQ(CSV(*db, "SELECT * FROM t_Result1"), "1\r\n");

    EXPECT_FALSE(QueryIntoTable(*db, name, "SELECT nosuch FROM t", status, ports));
    EXPECT_EQ(status, "Error importing Query to Table: DB Error: no such column: nosuch");
    // The name already exists at this point, so the failed import was a replacement. The old row
    // still being there shows that the drop did not outlive the error.
    EXPECT_EQ(CSV(*db, "SELECT * FROM t_Result1"), "1\r\n");
    EXPECT_FALSE(db->TransactionOpen());
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(TablesDB, NamePromptCleansAndAsksBeforeOverwriting)
{
    RawExec(*db, "CREATE TABLE t_Result1(x);");
    // a name with a blank comes back cleaned; the existing table answered No gets a free name
    answers = {"my tab", "mytab"};
    // The first proposal is t_Result1 although that table exists: a clash is dealt with after the
    // answer. "my tab" then leads to a second prompt that offers the cleaned name.
    EXPECT_EQ(AskQueryTableName(*db, "t", ports), "mytab");
    ASSERT_EQ(prompts.size(), 2);
    EXPECT_EQ(prompts[0], "Please specify a new Table-name: |t_Result1");
    EXPECT_EQ(prompts[1], "The specified Table-name contains invalid characters, Please adjust or use this "
                          "suggested alternate: |mytab");

    prompts.clear();
    answers = {"t_Result1"};
    EXPECT_EQ(AskQueryTableName(*db, "t", ports), "t_Result2");
    // The list was not cleared after the first call, so a single entry also proves that cleaning a
    // name asks no overwrite question.
    EXPECT_EQ(questions, QStringList{"Overwrite existing table \"t_Result1\" now?"});
    EXPECT_EQ(prompts.last(), "Please specify a new Table-name: |t_Result2");

    // an empty answer ends without a name
    answers = {""};
    EXPECT_EQ(AskQueryTableName(*db, "t", ports), "");
}

TEST_F(TablesDB, SavedResultsReplaceOnlyThroughTheSheet)
{
    QString replace;
    EXPECT_EQ(SaveResultsTableName(*db, "orders", replace, ports), "orders_Result1");
    EXPECT_TRUE(replace.isEmpty());
    RawExec(*db, "CREATE TABLE orders_Result1(x); INSERT INTO orders_Result1 VALUES (1);");
    yes = false;
    // After a No the next free number is returned and nothing is marked for replacement.
    EXPECT_EQ(SaveResultsTableName(*db, "orders", replace, ports), "orders_Result2");
    EXPECT_TRUE(replace.isEmpty());
    yes = true;
    EXPECT_EQ(SaveResultsTableName(*db, "orders", replace, ports), "orders_Result1");
    // After a Yes the existing name goes into the replace output as well. The caller has to act on
    // it, since this function only reports it.
    EXPECT_EQ(replace, "orders_Result1");
    EXPECT_EQ(questions.last(), "Drop existing table \"orders_Result1\" before importing?");
    // nothing is dropped here
    EXPECT_EQ(CSV(*db, "SELECT * FROM orders_Result1"), "1\r\n");
}

TEST_F(TablesDB, ResultsReadAgainOnlyForReadOnlyStatements)
{
    QString csv, err;
    // With -1 the CSV holds just the query's columns; the call below passes 1 and gets a leading
    // "No" column.
    ASSERT_TRUE(ReadResultsAgain(*db, "SELECT note, pic FROM t WHERE id IN (3, 6) ORDER BY id", -1, csv, err));
    // Inner quotes are doubled, a line break stays inside its quotes, a blob is written as 0x and
    // hex digits, and NULL as the bare word.
    EXPECT_EQ(csv, "note,pic\r\n\"say \"\"hi\"\"\",0xCAFE\r\n\"two\r\nlines\",NULL\r\n");
    ASSERT_TRUE(ReadResultsAgain(*db, "SELECT city FROM t WHERE id = 7", 1, csv, err));
    EXPECT_EQ(csv, "No,city\r\n1,Bonn\r\n");

    // This statement starts with WITH and returns rows, so neither its first word nor its having a
    // result shows that it writes.
    const QString insert = "WITH x AS (SELECT 10, 'y') INSERT INTO u SELECT * FROM x RETURNING *";
    EXPECT_FALSE(ReadResultsAgain(*db, insert, -1, csv, err));
    EXPECT_EQ(err, "The results cannot be read again: their statement changes the database.");
    // The text of the previous successful read must not stay behind after a refusal.
    EXPECT_TRUE(csv.isEmpty());
    EXPECT_EQ(CSV(*db, "SELECT count(*) FROM u"), "0\r\n");

    EXPECT_FALSE(ReadResultsAgain(*db, "SELECT nosuch FROM t", -1, csv, err));
    EXPECT_EQ(err, "DB Error: no such column: nosuch");
}

TEST_F(TablesDB, ViewsFromResults)
{
    TStringList fields;
    fields.Add("id");
    fields.Add("my city");
    EXPECT_EQ(ViewSelectFor("", fields, "t"), "SELECT id, \"my city\"\r\n  FROM t\r\n WHERE 1");
    EXPECT_EQ(ViewSelectFor("  PRAGMA table_info(t)", fields, "t").left(15), "SELECT id, \"my ");
    // Only the first statement may go into the view; the DELETE after the semicolon is dropped.
    EXPECT_EQ(ViewSelectFor("select id from t; DELETE FROM t", fields, "t"), "select id from t");

    // the name is bound: a quote in it is a name, never SQL
    RawExec(*db, "CREATE VIEW \"v'1\" AS SELECT 1;");
    EXPECT_TRUE(ViewNameTaken(*db, "v'1"));
    // Pasted into the SQL text, this name would make the condition true for any row and count as
    // taken.
    EXPECT_FALSE(ViewNameTaken(*db, "v' OR '1'='1"));

    QString status;
    ASSERT_TRUE(CreateViewFromResults(*db, "t_View_1", "CREATE VIEW t_View_1 AS\r\nSELECT city FROM t", status));
    EXPECT_EQ(status, "Successfuly added View t_View_1...");
    EXPECT_EQ(CSV(*db, "SELECT count(*) FROM t_View_1"), "5\r\n");
    EXPECT_FALSE(CreateViewFromResults(*db, "t_View_1", "CREATE VIEW t_View_1 AS\r\nSELEC city FROM t", status));
    // Only the fixed 21-character start is compared, because the rest is the database's own
    // message.
    EXPECT_EQ(status.left(21), "Error creating View: ");
    // the old view stays
    EXPECT_EQ(CSV(*db, "SELECT count(*) FROM t_View_1"), "5\r\n");
}

}  // namespace

TEST_F(TablesDB, NamesAreFreeOnlyWhenNoSchemaHoldsThem)
{
    const QString aux = NewDBPath("resultstables_aux");
    RawExec(*db, ("ATTACH '" + aux.toUtf8() + "' AS aux;").constData());
    // One name for each way of being held: in an attached schema, in temp, in main with other
    // capitals, and by a view instead of a table.
    RawExec(*db, "CREATE TABLE aux.onlyaux(x); INSERT INTO aux.onlyaux VALUES (1);"
                 "CREATE TEMP TABLE tmpt(x); INSERT INTO tmpt VALUES (2);"
                 "CREATE TABLE \"Kase\"(x); INSERT INTO \"Kase\" VALUES (3);"
                 "CREATE VIEW SRC_View_1 AS SELECT 1;");
    struct Case { const char* answer; const char* question; const char* freeName; };
    // The question shows the holder's stored spelling, with its schema if that is not main, while
    // the next proposal keeps the typed spelling: "kase" asks about "Kase" and then offers kase2.
    const Case cases[] = {
        {"onlyaux", "Overwrite existing table \"aux.onlyaux\" now?", "onlyaux2"},
        {"tmpt", "Overwrite existing table \"temp.tmpt\" now?", "tmpt2"},
        {"kase", "Overwrite existing table \"Kase\" now?", "kase2"},
        {"src_view_1", "Overwrite existing table \"SRC_View_1\" now?", "src_view_2"},
    };
    yes = false;
    for (const Case& c : cases) {
        questions.clear();
        prompts.clear();
        // The second answer ends the prompting, so the last recorded prompt is the one with the
        // free name.
        answers = {c.answer, ""};
        EXPECT_EQ(AskQueryTableName(*db, "x", ports), "") << c.answer;
        EXPECT_EQ(questions, QStringList{c.question}) << c.answer;
        EXPECT_EQ(prompts.last(), QString("Please specify a new Table-name: |") + c.freeName) << c.answer;
    }
    // Yes replaces only what main holds
    QString status;
    for (const char* name : {"onlyaux", "tmpt", "kase"})
        ASSERT_TRUE(QueryIntoTable(*db, name, "SELECT 9 AS y", status, ports)) << status.toStdString();
    EXPECT_EQ(CSV(*db, "SELECT x FROM aux.onlyaux"), "1\r\n");
    EXPECT_EQ(CSV(*db, "SELECT x FROM temp.tmpt"), "2\r\n");
    // A second connection has neither the temp table nor the attached file, so plain names here
    // can only mean what main holds.
    TSQLite3Database other;
    ASSERT_TRUE(other.Open(db->FileName(), 0, false, true, false));
    // "Kase" is missing from the result: the import replaced it, and the new table has the
    // spelling it was asked for.
    EXPECT_EQ(CSV(other, "SELECT name FROM sqlite_master WHERE type = 'table' AND name IN ('onlyaux', 'tmpt', 'kase', "
                         "'Kase') ORDER BY name"),
              "kase\r\nonlyaux\r\ntmpt\r\n");
    EXPECT_EQ(CSV(other, "SELECT y FROM kase"), "9\r\n");
    // a proposed view steps over a name held in any letter case
    EXPECT_TRUE(ViewNameTaken(*db, "src_view_1"));
    EXPECT_EQ(ViewNameProposal("src", [&](const QString& n) { return ViewNameTaken(*db, n); }), "src_View_2");
    // saved results never take over a table of another schema
    RawExec(*db, "CREATE TABLE aux.orders_Result1(x);");
    QString replace;
    yes = true;
    // Even with Yes as the reply the number moves on, because orders_Result1 belongs to aux.
    EXPECT_EQ(SaveResultsTableName(*db, "orders", replace, ports), "orders_Result2");
    EXPECT_TRUE(replace.isEmpty());
}

TEST_F(TablesDB, AParentWithRowsInItsChildrenIsAskedAboutByName)
{
    // With enforced keys SQLite deletes a table's rows before dropping it, which sets off ON
    // DELETE CASCADE. kid2 names its parent in capitals and without a column and must still be
    // found; idle has no rows and is left out.
    RawExec(*db, "PRAGMA foreign_keys=ON; CREATE TABLE par(id INTEGER PRIMARY KEY); INSERT INTO par VALUES (1), (2);"
                 "CREATE TABLE kid(p REFERENCES par(id) ON DELETE CASCADE); INSERT INTO kid VALUES (1), (1), (2);"
                 "CREATE TABLE kid2(p REFERENCES \"PAR\" ON DELETE CASCADE); INSERT INTO kid2 VALUES (1);"
                 "CREATE TABLE idle(p REFERENCES par);");
    const QString children = "\"kid\" (3 rows), \"kid2\" (1 row)";
    EXPECT_EQ(ChildRowsText(*db, "par"), children);
    EXPECT_EQ(ParentDropQuestion("par", children),
              "Tables with foreign keys to \"par\" hold rows: \"kid\" (3 rows), \"kid2\" (1 row). Dropping \"par\" "
              "deletes or changes those rows through their keys. Drop it anyway?");
    QStringList parents;
    bool parentYes = false;
    ports.AskParent = [&](const QString& m) {
        parents << m;
        return parentYes;
    };
    yes = true;
    // The overwrite question gets Yes but the parent question No, so the name is asked for again
    // and the second answer ends it.
    answers = {"par", ""};
    EXPECT_EQ(AskQueryTableName(*db, "x", ports), "");
    EXPECT_EQ(parents, QStringList{ParentDropQuestion("par", children)});
    // Asking alone changes nothing: all three child rows are still there.
    EXPECT_EQ(CSV(*db, "SELECT count(*) FROM kid"), "3\r\n");
    // Yes to both: the name is taken, the import replaces the parent
    parentYes = true;
    answers = {"par"};
    EXPECT_EQ(AskQueryTableName(*db, "x", ports), "par");
    // without enforced keys nothing cascades, so nothing is asked
    RawExec(*db, "PRAGMA foreign_keys=OFF;");
    EXPECT_EQ(ChildRowsText(*db, "par"), "");
}

TEST_F(TablesDB, AnInterruptedImportIsNoCorruptionAndViewsCutWhereSQLiteDoes)
{
    // a statement stopped by the progress handler rolls its transaction back itself
    int calls = 0;
    // The first two calls pass and the third cancels, so the statement is stopped while it is
    // running.
    db->SetProgressHandler([&](TSQLite3Database*, qint64, qint64, bool& c) { c = ++calls > 2; });
    QString status;
    EXPECT_FALSE(QueryIntoTable(*db, "slow", QString::fromLatin1(kLongCTE), status, ports));
    EXPECT_EQ(status, "Error importing Query to Table: DB Error: interrupted");
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("|").toStdString();
    EXPECT_FALSE(db->TransactionOpen());
    // The counter stays above 2, so the handler would stop later statements too. It also refers to
    // a local variable, while the database outlives this test body.
    db->SetProgressHandler({});
    EXPECT_FALSE(db->TableExists("slow", "main"));

    TStringList fields;
    // A semicolon inside quotes does not end the statement; the first one outside them does.
    EXPECT_EQ(ViewSelectFor("SELECT 'a;b' AS x FROM t; DELETE FROM t", fields, "t"), "SELECT 'a;b' AS x FROM t");
    // The trailing comment is left out together with its semicolon, while the one in the quoted
    // column name stays.
    EXPECT_EQ(ViewSelectFor("SELECT \"c;d\" FROM t -- x;y", fields, "t"), "SELECT \"c;d\" FROM t");
}
