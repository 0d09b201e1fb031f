// The database window's query road, driven through its controls on a copy of the example.
#include "Graphics.h"
#include "KMessg.h"
#include "KProgress.h"
#include "KvdMain.h"
#include "KvdQueryRules.h"
#include "StdTools.h"
#include "SynEdit.h"
#include "TMenuItem.h"
#include "TPanel.h"
#include "TStringGridView.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest/QTest>

#include "SQLiteTestUtil.h"
#include "testmain.h"

namespace {

// A database window on a fresh copy of the example; prompts are recorded and answered.
struct Window {
    QString file;
    std::unique_ptr<TfrmKvdMain> w;
    QList<MessgPrompt> prompts;
    // No by default, so a command that asks first is declined unless a test chooses otherwise.
    MessgAnswer answer = MessgAnswer::No();

    // extraSQL runs on a connection of its own, which is gone at the end of its block, before the
    // window opens the file. Tables made there are thus present from the window's first look at
    // the schema.
    explicit Window(const char* extraSQL = nullptr)
    {
        file = NewTestFolder("queryroad") + "/ExampleData.Lodcdb";
        EXPECT_TRUE(QFile::copy(LODESTAFF_EXAMPLE_DB, file));
        // QFile::copy also copies the permissions, so a read-only example would give a copy the
        // tests could not write to.
        QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        if (extraSQL) {
            TSQLite3Database db;
            EXPECT_TRUE(db.Open(file, 0, false, false, false));
            RawExec(db, extraSQL);
        }
        // Notices are recorded as well as questions, but the chosen answer goes to modal prompts
        // alone.
        setMessgResponder([this](const MessgPrompt& p) {
            prompts << p;
            return p.modal ? answer : MessgAnswer();
        });
        w = std::make_unique<TfrmKvdMain>();
        w->Init(file, "");
        w->Show();
    }
    // The window is destroyed while prompts and answer still exist, as the responder uses both
    // through this.
    ~Window()
    {
        w.reset();
        setMessgResponder({});
    }
    QString status() const { return w->lblStatus->text(); }
    QColor font() const { return w->lblStatus->palette().color(QPalette::WindowText); }
    QColor back() const { return w->lblStatus->palette().color(QPalette::Window); }
    // Without a button the text goes to btnQry; the other run commands are reached by passing
    // theirs.
    void run(const QString& sql, QPushButton* button = nullptr)
    {
        w->memQry->SetText(sql);
        QTest::mouseClick(button ? button : w->btnQry, Qt::LeftButton);
    }
    // Cells takes the column first. Row 0 holds the column names, so data starts at row 1.
    QStringList row(int r) const
    {
        QStringList l;
        for (int c = 0; c < w->sgResults->ColCount(); ++c) l << w->sgResults->Cells(c, r);
        return l;
    }
    // Asks the window's own connection, so it sees what that connection sees. The name is put into
    // the SQL unquoted and must be a plain identifier.
    QString count(const char* table)
    {
        return CSV(*w->Connection(), QString("SELECT count(*) FROM ") + table).trimmed();
    }
    // Header and message are joined with nothing between them, so a test compares the whole
    // wording, wherever the prompt splits it.
    QStringList modalHeaders() const
    {
        QStringList l;
        for (const MessgPrompt& p : prompts)
            if (p.modal) l << p.header + p.message;
        return l;
    }
};

// A progress window that exists but is hidden does not count; the result is null when none is
// showing.
TKProgress* openProgress()
{
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TKProgress*>(t); p && p->isVisible()) return p;
    return nullptr;
}
}  // namespace

TEST(QueryRoad, TypedQueryFillsTheGrid)
{
    Window k;
    k.w->memQry->setFocus();
    QTest::keyClicks(k.w->memQry, "SELECT 1 AS a, NULL AS b, 'x,y' AS c, 2.5 AS d");
    // The keys went in one by one, so this shows that the editor added or changed nothing, such as
    // a second quote, while typing.
    EXPECT_EQ(k.w->memQry->Text(), "SELECT 1 AS a, NULL AS b, 'x,y' AS c, 2.5 AS d");
    QTest::mouseClick(k.w->btnQry, Qt::LeftButton);
    EXPECT_EQ(k.row(0), QStringList({"a", "b", "c", "d"}));
    EXPECT_EQ(k.row(1), QStringList({"1", "NULL", "x,y", "2.5"}));
    // One row of names and one of data.
    EXPECT_EQ(k.w->sgResults->RowCount(), 2);
    EXPECT_EQ(k.w->sgResults->RowHeights(0), 35);
    EXPECT_TRUE(k.w->sgResultsView->isVisible());
    EXPECT_EQ(k.status(), "Query Success.");
    EXPECT_EQ(k.font(), QColor(52, 103, 103));
    EXPECT_EQ(k.back(), QColor(221, 255, 221));
    EXPECT_TRUE(k.w->mnuResultsMakeView1->isEnabled());
    EXPECT_TRUE(k.w->mmnuResultsMakeView->isEnabled());
    // the waiting notice showed and is gone
    ASSERT_FALSE(k.prompts.isEmpty());
    EXPECT_EQ(k.prompts[0].routine, "ShowNotice");
    EXPECT_EQ(k.prompts[0].header, "Executing Query...");
    EXPECT_EQ(k.prompts[0].message, "Please wait while preparing, this may take a while...");
    EXPECT_EQ(openProgress(), nullptr);

    // a failing query empties the grid to one blank row and keeps the editor's text
    k.run("SELECT * FROM nosuch");
    EXPECT_EQ(k.status(), "Error: DB Error: no such table: nosuch");
    // red #CC0000, darkened as far as it takes to read 4.5:1 on the pink
    EXPECT_EQ(k.font().name(), "#c20000");
    // Measured on the label's real colours, so a change to either of them is checked for
    // legibility too.
    EXPECT_GE(ContrastRatio(k.font(), k.back()), 4.5);
    EXPECT_EQ(k.back(), QColor(255, 206, 206));
    // The blank grid keeps its heading row and one data row, both empty.
    EXPECT_EQ(k.w->sgResults->RowCount(), 2);
    EXPECT_EQ((k.row(0) + k.row(1)).join(""), "");
    EXPECT_EQ(k.w->memQry->Text(), "SELECT * FROM nosuch");
    EXPECT_FALSE(k.w->mmnuResultsMakeView->isEnabled());
}

TEST(QueryRoad, DeletingAsksFirst)
{
    Window k;
    const QString before = k.count("OrderItems");
    ASSERT_NE(before, "0");
    const QString question = "WARNING: You are about to Delete Data Rows...  Continue?";
    struct Case { const char* sql; MessgAnswer answer; bool asks; const char* status; };
    // A question that runs out counts as No, and a DELETE behind a WITH clause is still
    // recognised. In the last case nothing is asked, because a second statement after a row query
    // is refused outright.
    const Case cases[] = {
        {"DELETE FROM OrderItems", MessgAnswer::No(), true, "No Query."},
        {"DELETE FROM OrderItems", MessgAnswer::Expire(), true, "No Query."},
        {"WITH c(i) AS (SELECT 1) DELETE FROM OrderItems WHERE OrderItemId IN c", MessgAnswer::No(), true,
         "No Query."},
        {"SELECT 1; DELETE FROM OrderItems", MessgAnswer::No(), false,
         "Error: a row query runs one statement; not run: DELETE FROM OrderItems"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that prompts[0] below belongs to the current run.
        k.prompts.clear();
        k.answer = c.answer;
        k.run(c.sql);
        EXPECT_EQ(k.modalHeaders(), c.asks ? QStringList{question} : QStringList()) << c.sql;
        if (c.asks) {
            // The question is the first prompt of the run, ahead of any waiting notice, and
            // carries a limit of 30 seconds.
            EXPECT_EQ(k.prompts[0].seconds, 30);
        }
        EXPECT_EQ(k.status(), c.status) << c.sql;
        // Counted in the table itself, as the status alone would not show that the rows are still
        // there.
        EXPECT_EQ(k.count("OrderItems"), before) << c.sql;
        if (c.asks) {   // the normal colours
            EXPECT_EQ(k.font(), QColor(52, 103, 103));
            EXPECT_EQ(k.back(), ColorToQColor(k.w->pnlHeader->Color()));
        }
    }
    k.answer = MessgAnswer::Yes();
    k.run("DELETE FROM OrderItems");
    EXPECT_EQ(k.status(), "Query Success.");
    EXPECT_EQ(k.count("OrderItems"), "0");
}

TEST(QueryRoad, ALongRunShowsProgressAndCancels)
{
    Window k;
    // notices another test of this run left open are not this run's
    QList<QWidget*> earlier;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (qobject_cast<TKMessg*>(t) && t->isVisible()) earlier << t;
    QString noticeGone, header, busyStatus;
    bool progressSeen = false;
    QTimer inside;
    inside.setSingleShot(true);
    inside.setInterval(300);
    // Fires while k.run is still inside its click, which works because the run lets events
    // through. It looks at the open windows, tries a second run, and then cancels the first.
    QObject::connect(&inside, &QTimer::timeout, [&] {
        TKProgress* p = openProgress();
        progressSeen = p != nullptr;
        // Without a progress window there is nothing to cancel, and the guard timer ends the
        // statement.
        if (!p) return;
        header = p->lblProgHeader->text();
        bool noticeOpen = false;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (qobject_cast<TKMessg*>(t) && t->isVisible() && !earlier.contains(t)) noticeOpen = true;
        noticeGone = noticeOpen ? "open" : "gone";
        QTest::mouseClick(k.w->btnQry, Qt::LeftButton);   // from inside the run
        // Read before Cancel is clicked, since the end of the outer run writes its own status over
        // it.
        busyStatus = k.status();
        p->btnCancel->click();
    });
    // never hang: the statement is interrupted after 20 s
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] { sqlite3_interrupt(k.w->Connection()->Handle()); });
    guard.start(20000);
    // Both timers must be started before the run, whose click does not return until the statement
    // has ended.
    inside.start();
    // The recursion has no end condition, so the count cannot finish and an interrupt is what
    // stops it.
    k.run("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT count(*) FROM c");
    guard.stop();
    EXPECT_TRUE(progressSeen);
    EXPECT_EQ(header, "Executing Query - Please wait...");
    EXPECT_EQ(noticeGone, "gone");
    EXPECT_EQ(busyStatus, "Error: Busy executing a prior Query...");
    EXPECT_EQ(k.status(), "Error: DB Error: interrupted");
    EXPECT_EQ(openProgress(), nullptr);
    // Lets events still waiting after the run be handled before looking for leftover notices.
    QTest::qWait(20);
    for (QWidget* t : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TKMessg*>(t) && t->isVisible() && !earlier.contains(t));
    // A cancelled run must leave the window ready for the next one, with no busy state left
    // behind.
    k.run("SELECT 7 AS n");
    EXPECT_EQ(k.status(), "Query Success.");
    EXPECT_EQ(k.row(1).first(), "7");
}

TEST(QueryRoad, EdgeCasesOfTheRunCommands)
{
    Window k("CREATE TABLE t(id INTEGER PRIMARY KEY, create_time TEXT); INSERT INTO t VALUES(1, 'x');");
    // Set after the window has opened, so LimitClause can give 500 below only if the setting was
    // read again during the cases.
    ConfigSetStr("QryLimit", "500");   // read again by the schema refresh
    struct Case { const char* sql; QPushButton* button; const char* status; QStringList header; };
    const Case cases[] = {
        {"SELECT create_time FROM t", k.w->btnQry, "Query Success.", {""}},
        {"-- a note\r\nSELECT 1", k.w->btnQry, "Query Success.", {""}},
        {"PRAGMA table_info(t)", k.w->btnQry, "Query Success.", {"cid", "name", "type", "notnull", "dflt_value", "pk"}},
        {"PRAGMA foreign_keys = 1", k.w->btnQry, "Query Success.", {""}},
        {"EXPLAIN SELECT 1", k.w->btnExplain, "Query Success.", {"addr", "opcode", "p1", "p2", "p3", "p4", "p5", "comment"}},
        {"SELECT 1 AS one", k.w->btnExplain, "Query Success.", {"addr", "opcode", "p1", "p2", "p3", "p4", "p5", "comment"}},
        {"SELECT 1 AS one", k.w->btnQryPlan, "Query Success.", {"id", "parent", "notused", "detail"}},
        {"   ", k.w->btnQry, "No Query.", {""}},
    };
    for (const Case& c : cases) {
        k.run(c.sql, c.button);
        EXPECT_EQ(k.status(), c.status) << c.sql;
        // Compares as many cells as the case lists, so further cells of the grid are not looked
        // at.
        EXPECT_EQ(k.row(0).mid(0, c.header.size()), c.header) << c.sql;
    }
    EXPECT_EQ(k.w->LimitClause(0), " LIMIT 500");   // the schema change reloaded the schema
    ConfigSetStr("QryLimit", "1000");
    // Here the text already has its EXPLAIN, and the plan button, unlike btnExplain, ends in a
    // database error. The rest of the message is SQLite's wording and is left open.
    k.run("EXPLAIN SELECT 1", k.w->btnQryPlan);
    EXPECT_TRUE(k.status().startsWith("Error: DB Error: ")) << k.status();

    // the menu items run the same commands
    k.w->memQry->SetText("SELECT 5 AS five");
    k.w->mmnuRunQuery->trigger();
    EXPECT_EQ(k.row(1).first(), "5");
    // The editor still holds the SELECT, so the same text is now explained instead of run.
    k.w->mmnuExplainQuery->trigger();
    EXPECT_EQ(k.row(0).value(1), "opcode");

    // editor changes enable "Query to File" for row queries only, "Query Selected" with a selection
    k.w->memQry->SetText("SELECT 1");
    EXPECT_TRUE(k.w->btnQryToFile->isEnabled());
    EXPECT_TRUE(k.w->mmnuQryExport->isEnabled());
    k.w->memQry->SetText("DELETE FROM t");
    EXPECT_FALSE(k.w->btnQryToFile->isEnabled());
    EXPECT_FALSE(k.w->mmnuQryExport->isEnabled());
    EXPECT_FALSE(k.w->btnQrySelected->isEnabled());

    // Query Selected runs the characters selected, a CR LF counting two
    k.w->memQry->SetText("SELECT 'é' AS x;\nSELECT 'ü' AS y;");
    // The first statement has 16 characters and its line end 2, so the second starts at 18. The é
    // counts as one; counted in UTF-8 bytes the start would be 19.
    k.w->memQry->SetSelStart(18);
    k.w->memQry->SetSelLength(16);
    EXPECT_EQ(k.w->memQry->SelText(), "SELECT 'ü' AS y;");
    EXPECT_TRUE(k.w->btnQrySelected->isEnabled());
    QTest::mouseClick(k.w->btnQrySelected, Qt::LeftButton);
    EXPECT_EQ(k.row(0).first(), "y");
    EXPECT_EQ(k.row(1).first(), "ü");
}

TEST(QueryRoad, QuickQueryOfATable)
{
    Window k("CREATE TABLE \"my table\"(a); CREATE TABLE twelve(a);"
             "WITH RECURSIVE s(value) AS (SELECT 1 UNION ALL SELECT value + 1 FROM s WHERE value < 12) "
             "INSERT INTO twelve SELECT value FROM s;");
    k.w->memQry->SetText("SELECT 'kept'");
    k.w->QuickQueryTable("my table", "", false, false);   // a text of the user's stays
    EXPECT_EQ(k.w->memQry->Text(), "SELECT 'kept'");
    k.w->curTable = "my table";
    // With the last argument true the user's text is replaced, where the same call with false left
    // it alone.
    k.w->QuickQueryTable("my table", "", false, true);
    EXPECT_EQ(k.w->memQry->Text(), "SELECT * FROM \"my table\" WHERE 1 LIMIT 1000;");
    EXPECT_EQ(k.w->memQry->SelText(), "1");
    // The 14 characters up to the name, 10 for the quoted name and 7 for " WHERE " make 31. The
    // condition 1 is left selected, ready to be typed over.
    EXPECT_EQ(k.w->memQry->SelStart(), 31);
    // The table has one column and no rows, yet the grid shows a second, blank column.
    EXPECT_EQ(k.row(0), QStringList({"a", ""}));
    // an earlier quick query is replaced
    k.w->curTable = "twelve";
    // The last argument is false again, but the editor holds a quick query's text and not the
    // user's, so it may be replaced. The name "main" does not appear in the new text.
    k.w->QuickQueryTable("twelve", "main", true, false);
    EXPECT_EQ(k.w->memQry->Text(), "SELECT * FROM twelve WHERE 1 LIMIT 1000;");
    EXPECT_EQ(k.w->sgResults->RowCount(), 13);
    EXPECT_EQ(k.w->PageControl1->currentWidget(), k.w->tsResults);
    // no question, no status, no notice of its own
    k.w->curTable = "OrderItems";
    k.w->QuickQueryTable("OrderItems", "", false, false);
    EXPECT_TRUE(k.prompts.isEmpty());
    // a failing quick query keeps the previous rows
    k.w->QuickQueryTable("nosuch", "", false, false);
    EXPECT_EQ(k.status(), "Error: DB Error: no such table: nosuch");
    // The rows of OrderItems are still there, whereas a failed run from the button empties the
    // grid to 2 rows.
    EXPECT_GT(k.w->sgResults->RowCount(), 2);

    // the cached counts reach the database's settings
    const QString id = k.w->FileID();
    // Destroying the window is what makes its cached counts readable in the settings, so its
    // FileID has to be fetched first. The reset in the destructor then finds an empty pointer and
    // does nothing.
    k.w.reset();
    TStringList cfg;
    ASSERT_TRUE(LoadDataSet(cfg, "CFG_" + id));
    // Keys are built as T, the table name and RowCount, with the name unquoted. A table with no
    // rows is stored as the word Empty, not as 0.
    EXPECT_EQ(GetListValue(cfg, "Tmy tableRowCount", ""), "Empty");
    EXPECT_EQ(GetListValue(cfg, "TtwelveRowCount", ""), "12");
    EXPECT_GT(GetListValue(cfg, "TtwelveRCChecked", "0").toDouble(), 40000);
    // The failed quick query left no count for a table that does not exist.
    EXPECT_EQ(GetListValue(cfg, "TnosuchRowCount", ""), "");
}

TEST(QueryRoad, LargeResults)
{
    // The two tables separate row count from size: big has 100000 short rows and must load whole,
    // while wide has 20000 rows of over 1000 bytes, about 20 MB, and must be cut.
    Window k("CREATE TABLE big(id INTEGER PRIMARY KEY, v TEXT);"
             "WITH RECURSIVE s(value) AS (SELECT 1 UNION ALL SELECT value + 1 FROM s WHERE value < 100000) "
             "INSERT INTO big SELECT value, 'v' || value FROM s;"
             "CREATE TABLE wide(id INTEGER PRIMARY KEY, s TEXT);"
             "WITH RECURSIVE s(value) AS (SELECT 1 UNION ALL SELECT value + 1 FROM s WHERE value < 20000) "
             "INSERT INTO wide SELECT value, printf('%.1000c', 'w') FROM s;");
    k.run("SELECT * FROM big");
    EXPECT_EQ(k.status(), "Query Success.");
    ASSERT_EQ(k.w->sgResults->RowCount(), 100001);
    EXPECT_EQ(k.w->sgResults->Cells(0, 100000), "100000");

    k.run("SELECT * FROM wide");
    qint64 bytes = 0, last = 0;
    const int rows = k.w->sgResults->RowCount();
    EXPECT_EQ(k.status(), "Query Success. Showing the first " + QString::number(rows - 1) + " rows.");
    EXPECT_EQ(k.w->lblStatus->toolTip(), "Query Success. Showing the first " + QString::number(rows - 1) +
                                             " rows: the rest are not loaded (Query to File writes them all).");
    // Adds up the size the shown rows would have as CSV. Row 1 gives 1 for the id, 1 for the
    // comma, 1000 for the text, 2 for quotes and 2 for the line end, 1006 in all; the heading row
    // has no quotes.
    for (int r = 0; r < rows; ++r) {
        const QString line = k.w->sgResults->Cells(0, r) + "," + k.w->sgResults->Cells(1, r);
        last = line.toUtf8().size() + (r > 0 ? 2 : 0) + 2;   // quotes around the long text, CR LF
        bytes += last;
    }
    EXPECT_GE(bytes, 16777216);
    // The total reaches 16777216 with the last row and is below it without that row, so loading
    // stops right after the row that reaches the limit, at about 16600 rows.
    EXPECT_LT(bytes - last, 16777216);
    EXPECT_LT(rows, 20001);
    // the quick query of a cut result caches no count
    ConfigSetStr("QryLimit", "100000");
    k.w->RefreshSchema();
    k.w->curTable = "wide";
    k.w->QuickQueryTable("wide", "", false, true);
    ConfigSetStr("QryLimit", "1000");
    const QString id = k.w->FileID();
    k.w.reset();
    TStringList cfg;
    ASSERT_TRUE(LoadDataSet(cfg, "CFG_" + id));
    // The number of rows shown is not the table's count here, so nothing may be stored for it.
    EXPECT_EQ(GetListValue(cfg, "TwideRowCount", ""), "");
}
