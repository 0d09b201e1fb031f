// The Analysis page: the analyzer's run over a file, its report on the page, space_used and its
// chart, fake analyzers that fail, and ANALYZE / REINDEX.
#include "DbWindowFixture.h"
#include "StdTools.h"
#include "TMenuItem.h"
#include "TPanel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QListWidget>
#include <QScrollBar>
#include <QTimer>

namespace {
// PATH holds only Folder while it lives.
struct PathScope {
    // This initializer runs before the constructor's body, so the old value is read before it is
    // replaced.
    QByteArray old = qgetenv("PATH");
    // With one folder in PATH the fake scripts must call cat and sleep by their full paths; echo
    // is built into the shell.
    explicit PathScope(const QString& Folder) { qputenv("PATH", Folder.toLocal8Bit()); }
    ~PathScope() { qputenv("PATH", old); }
};

// A folder with a program sqlite3_analyzer running Script.
QString fakeFolder(const QString& Name, const QByteArray& Script)
{
    const QString dir = NewTestFolder(Name);
    QFile f(dir + "/sqlite3_analyzer");
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + Script);
    // Closed before anything runs it: the script is then whole on disk, and Linux does not refuse
    // it as a file still open for writing.
    f.close();
    // Without the execute permission the file could not be started as a program.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return dir;
}

// The section list's texts in order. Tests compare two such lists to tell whether the page still
// shows the same report.
QStringList sections(const TfrmKvdMain& W)
{
    QStringList l;
    for (int i = 0; i < W.lbAnalSects->count(); ++i) l << W.lbAnalSects->item(i)->text();
    return l;
}

// The row is scrolled into view first, because its rectangle is relative to the viewport and a row
// out of view would put the click outside. A failed assertion leaves only this helper, and the
// calling test goes on.
void clickItem(QListWidget* L, int Row)
{
    L->scrollToItem(L->item(Row));
    const QRect r = L->visualItemRect(L->item(Row));
    ASSERT_FALSE(r.isEmpty());
    QTest::mouseClick(L->viewport(), Qt::LeftButton, {}, r.center());
}

// The build supplies the source folder as a string literal, which the compiler joins to the rest
// of the path. The stored report lets the fake analyzers print real output.
const QString kReport = QStringLiteral(LODESTAFF_TEST_SRC "/../data/analysis_report.txt");
}  // namespace

TEST(AnalysisPage, ChinookRunStoresTheReportAndSpaceUsed)
{
    auto k = DbWindow::Chinook("analysischinook");
    TfrmKvdMain& w = *k->w;
    // Queued before the click, since the question comes up while the click is still being handled.
    // The click returns when the run is over, so the checks below need no wait.
    k->answers << MessgAnswer::Yes();
    w.PageControl1->setCurrentWidget(w.tsAnal);
    QTest::mouseClick(w.btnAnalReanalyze, Qt::LeftButton);
    // questions() joins header and message with nothing between them, hence "SuccessStore".
    EXPECT_EQ(k->questions(), QStringList({"Databse Analysis SuccessStore additional usage info in table \"space_used\"?"}));
    TStringList stored;
    // The report is kept as a data set under the file's ID, apart from the database itself.
    LoadDataSet(stored, "DBA_" + w.FileID());
    EXPECT_GT(stored.Count(), 100);
    const QStringList s = sections(w);
    ASSERT_GE(s.size(), 3);
    EXPECT_EQ(s[0], "Disk-Space Utilization Report");
    EXPECT_EQ(s[1], "Page counts for all tables with their indices");
    EXPECT_TRUE(s.contains("Table TRACK and all its indices"));
    EXPECT_EQ(w.sgAnal->Cells(0, 0), "Measured Item");
    EXPECT_EQ(w.sgAnal->Cells(2, 0), "Relative");
    EXPECT_EQ(w.sgAnal->Cells(0, 1), "Page size in bytes");

    EXPECT_EQ(k->count("space_used"), "24");
    ASSERT_EQ(w.lbAnalStats->count(), 24);
    // The chart's full scale is ten times the largest compressed_size: a largest value of 50000
    // gives 500000.
    EXPECT_EQ(w.SpaceScale(), 10 * k->read("SELECT max(compressed_size) FROM space_used").trimmed().toLongLong());
    int album = -1;
    for (int i = 0; i < w.lbAnalStats->count(); ++i) {
        const QString t = w.lbAnalStats->item(i)->text();
        // An item's text is its row's values joined by commas. Those containing ",-1," are taken
        // as indices and must be 22 pixels high, the others 30.
        const bool index = t.contains(",-1,");
        EXPECT_EQ(w.lbAnalStats->visualItemRect(w.lbAnalStats->item(i)).height(), index ? 22 : 30) << t.toStdString();
        // The comma ends the name, so a table whose name merely begins with Album would not match.
        if (t.startsWith("Album,")) album = i;
    }
    ASSERT_GE(album, 0);
    // Clicking a chart item leads to that table's section of the report, where the name stands in
    // capitals.
    clickItem(w.lbAnalStats, album);
    EXPECT_EQ(w.lblAnalDataHeader->text(), "Table ALBUM and all its indices");

    // an item's explanation
    const QModelIndex cell = w.sgAnalView->model()->index(0, 0);
    w.sgAnalView->setCurrentIndex(cell);
    EXPECT_FALSE(w.lblAnalHelp->text().isEmpty());

    // the balloon stands at the run button
    w.imgHelpAnalyzerMouseEnter();
    EXPECT_EQ(w.pnlHelp->x(), w.btnAnalReanalyze->mapTo(&w, QPoint(0, 0)).x() + 4);

    // a second run replaces space_used without asking; it now counts space_used too
    QTest::mouseClick(w.btnAnalReanalyze, Qt::LeftButton);
    // The count includes the question of the first run, so 1 means that no new one came.
    EXPECT_EQ(k->questions().size(), 1);
    EXPECT_EQ(k->count("space_used"), "25");
    EXPECT_TRUE(sections(w).contains("Table SPACE_USED"));

    // a window opened later shows the stored report
    TfrmKvdMain again;
    again.Init(k->file, QString());
    EXPECT_EQ(sections(again), sections(w));
    EXPECT_EQ(again.lbAnalStats->count(), 25);
}

// Tables named with the words "begin" and "commit", or with ";" and a line break, are rows of
// space_used like any other: the page holds what the analyzer's own SQL gives the shell.
TEST(AnalysisPage, SpaceUsedKeepsTablesNamedLikeStatements)
{
    auto k = DbWindow::Chinook("analysisnames", "CREATE TABLE \"commit log\"(x); CREATE TABLE \"begin\"(x);"
                                                "CREATE TABLE \"semi;\ncolon\"(x); INSERT INTO \"begin\" VALUES (1);");
    // the reference: the analyzer's report read by the shell into a file of its own
    const QString report = k->folder + "/report.sql", ref = k->folder + "/ref.db";
    // The reference is made before the page's run, because that run adds space_used to the file
    // and a later report would list it too.
    QProcess analyzer;
    analyzer.setStandardOutputFile(report);
    analyzer.start("sqlite3_analyzer", {k->file});
    ASSERT_TRUE(analyzer.waitForFinished(60000));
    QProcess shell;
    // The analyzer's output is also an SQL script, so reading it in the shell creates space_used
    // in ref.db.
    shell.start("sqlite3", {ref, ".read " + report});
    ASSERT_TRUE(shell.waitForFinished(60000));
    TSQLite3Database r;
    ASSERT_TRUE(r.Open(ref, 0, false, false, false));
    // Sorting in the inner query puts the names of both databases in the same order, so the joined
    // texts can be compared.
    const QString names = CSV(r, "SELECT group_concat(name, '|') FROM (SELECT name FROM space_used ORDER BY name)");
    // Makes sure the reference holds an odd name; otherwise two equally poor lists would pass as
    // equal.
    ASSERT_TRUE(names.contains("commit log")) << names.toStdString();

    TfrmKvdMain& w = *k->w;
    k->answers << MessgAnswer::Yes();
    w.PageControl1->setCurrentWidget(w.tsAnal);
    QTest::mouseClick(w.btnAnalReanalyze, Qt::LeftButton);
    EXPECT_EQ(k->read("SELECT group_concat(name, '|') FROM (SELECT name FROM space_used ORDER BY name)"), names);
    EXPECT_EQ(w.lbAnalStats->count(), CSV(r, "SELECT count(*) FROM space_used").trimmed().toInt());
    EXPECT_EQ(k->read("PRAGMA integrity_check").trimmed(), "ok");
}

TEST(AnalysisPage, FakeAnalyzersFailAndKeepTheLastReport)
{
    DbWindow k("analysisfakes", "CREATE TABLE t(a);");
    TfrmKvdMain& w = *k.w;
    w.PageControl1->setCurrentWidget(w.tsAnal);
    {
        // Init was not called, so this window has no database and the click handler has to stop
        // with a message.
        TfrmKvdMain none;
        none.btnAnalReanalyzeClick();
        EXPECT_EQ(none.lblStatus->text(), "No active Database to Analyze...");
    }
    const QByteArray report = "/bin/cat '" + kReport.toUtf8() + "'\n";
    {
        // The fake takes a second, in which a 50 ms timer can fire about 20 times. At least 5
        // ticks show that events are still handled while the window waits for the analyzer.
        PathScope path(fakeFolder("fake_ok", "/bin/sleep 1\n" + report));
        int fired = 0;
        QTimer t;
        QObject::connect(&t, &QTimer::timeout, [&] { ++fired; });
        t.start(50);
        QTest::mouseClick(w.btnAnalReanalyze, Qt::LeftButton);
        EXPECT_GE(fired, 5);
        EXPECT_EQ(sections(w).value(0), "Disk-Space Utilization Report");
    }
    // The good report just shown is the one that the failing runs below must leave on the page.
    const QStringList before = sections(w);
    ASSERT_FALSE(before.isEmpty());
    struct Case {
        const char* name;
        QByteArray script;
        const char* status;
    };
    const QString pidFile = k.folder + "/pid";
    // The first fake ends in time, but one line is no report. The second notes its process ID and
    // then becomes sleep through exec, which keeps that ID, so the noted process is the very one
    // the window must end.
    const Case cases[] = {
        {"fake_one", "echo one\n", "Analisys Error: Could not read Analyzer Output..."},
        {"fake_hung", "echo $$ > '" + pidFile.toUtf8() + "'\nexec /bin/sleep 30\n",
         "Analisys Error: Analyzer did not complete in a timely manner..."},
    };
    // Lowered only now, since the fake above needed a full second. Half a second is far less than
    // the hung fake's 30.
    w.AnalyzerFinishMs = 500;
    for (const Case& c : cases) {
        PathScope path(fakeFolder(c.name, c.script));
        QTest::mouseClick(w.btnAnalReanalyze, Qt::LeftButton);
        EXPECT_EQ(k.status(), c.status) << c.name;
        EXPECT_EQ(sections(w), before) << c.name;
    }
    // the hung one is gone
    QFile pid(pidFile);
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
    const QString hung = QString::fromLatin1(pid.readAll()).trimmed();
    ASSERT_FALSE(hung.isEmpty());
    // A process that has ended but was not waited for still has its folder in /proc, so this shows
    // that it was both ended and collected.
    EXPECT_FALSE(QDir("/proc/" + hung).exists());
    {
        // The new folder holds no program, so the search through PATH finds nothing.
        PathScope path(NewTestFolder("fake_none"));
        QTest::mouseClick(w.btnAnalReanalyze, Qt::LeftButton);
        EXPECT_EQ(k.status(), "Analyzer Error: Software (sqlite3_analyzer) not found...");
    }
    // closing the window ends the run; the window stays until its handler is done
    {
        PathScope path(fakeFolder("fake_close", "/bin/sleep 1\n" + report));
        // The long limit is set again so that the close, and not a timeout, ends this run.
        w.AnalyzerFinishMs = 150000;
        QPointer<TfrmKvdMain> alive(&w);
        // Fires while the click below is still inside the run. The script sleeps for 1000 ms, so
        // returning in under 900 shows that the close cut it short.
        QTimer::singleShot(200, &w, [&w] { w.Close(); });
        QElapsedTimer took;
        took.start();
        QTest::mouseClick(w.btnAnalReanalyze, Qt::LeftButton);
        EXPECT_LT(took.elapsed(), 900);
        // The fixture owns the window; this pointer would turn null if closing had deleted it
        // under its running handler.
        EXPECT_TRUE(alive);
        EXPECT_FALSE(w.AnalyzerRunning());
        EXPECT_EQ(sections(w), before);
    }
}

TEST(AnalysisPage, OneArgumentForAnOddFileName)
{
    DbWindow k("analysisargs", "CREATE TABLE t(a);");
    // Blanks, a command substitution and quotes: a shell given this name unquoted would split it
    // or try to run part of it.
    const QString odd = k.folder + "/-x $(touch pwned) 'q'.db";
    {
        TSQLite3Database db;
        ASSERT_TRUE(db.Open(odd, 0, false, false, false));
        RawExec(db, "CREATE TABLE t(a);");
    }
    TfrmKvdMain w;
    w.Init(odd, QString());
    const QString args = k.folder + "/args.txt";
    // Writes each argument in brackets on a line of its own, so a split name would show as several
    // lines. The real report follows to let the run succeed.
    PathScope path(fakeFolder("fake_args", "for a in \"$@\"; do echo \"[$a]\" >> '" + args.toUtf8() +
                                               "'; done\n/bin/cat '" + kReport.toUtf8() + "'\n"));
    const QString here = QDir::currentPath();
    // The run starts in the test's folder, where the check for "pwned" looks. The working folder
    // belongs to the whole process, so it is put back right after the run.
    QDir::setCurrent(k.folder);
    w.btnAnalReanalyzeClick();
    QDir::setCurrent(here);
    QFile a(args);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(a.readAll()), "[" + odd + "]\n");
    EXPECT_FALSE(QFile::exists(k.folder + "/pwned"));
    EXPECT_EQ(sections(w).value(0), "Disk-Space Utilization Report");
}

// space_used is made only over its own kind of table, and a failing statement leaves none.
TEST(AnalysisPage, ImportErrorsLeaveTheDatabase)
{
    QFile f(kReport);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray report = f.readAll();
    QByteArray bad = report;
    // The failing statement stands just before COMMIT, when the report's earlier statements have
    // already run. The import must therefore undo work and not merely refuse to begin.
    bad.replace("COMMIT;", "INSERT INTO nosuch VALUES(1);\nCOMMIT;");
    struct Case {
        const char* name;
        const char* setup;
        QByteArray report;
        const char* status;   // its start
        bool kept;            // the user's space_used stays, else there is none
    };
    const Case cases[] = {
        {"importown", "CREATE TABLE space_used(x); INSERT INTO space_used VALUES (42);", report,
         "Import Error: Table space_used exists and is not an Analysis Table", true},
        {"importbad", "CREATE TABLE t(a);", bad, "Import Error: DB Error: no such table: nosuch", false},
    };
    for (const Case& c : cases) {
        DbWindow k(c.name, c.setup);
        // With no answers queued this one serves each modal question, however many the run asks.
        k.lastAnswer = MessgAnswer::Yes();
        const QString stored = k.folder + "/report.txt";
        QFile out(stored);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.report);
        out.close();
        // The fake prints the report from a file, so its text needs no quoting inside the script.
        PathScope path(fakeFolder(QString(c.name) + "_fake", "/bin/cat '" + stored.toUtf8() + "'\n"));
        k.w->PageControl1->setCurrentWidget(k.w->tsAnal);
        QTest::mouseClick(k.w->btnAnalReanalyze, Qt::LeftButton);
        EXPECT_TRUE(k.status().startsWith(c.status)) << k.status().toStdString();
        EXPECT_EQ(k.w->Connection()->TableExists("space_used", "main"), c.kept) << c.name;
        if (c.kept) {
            EXPECT_EQ(k.read("SELECT x FROM space_used").trimmed(), "42");
        }
        // Holds for both cases: neither a refusal nor a failed statement may leave the connection
        // inside a transaction.
        EXPECT_FALSE(k.w->Connection()->TransactionOpen()) << c.name;
        // The chart stays empty, even where the user's own space_used exists.
        EXPECT_EQ(k.w->lbAnalStats->count(), 0) << c.name;
    }
}

TEST(AnalysisPage, AnalyzeAndReindex)
{
    DbWindow k("analysisanalyze", "CREATE TABLE t(a); CREATE INDEX ix ON t(a); INSERT INTO t VALUES (1), (2);");
    // Both are queued before the first command, because the fixture answers No once they are used
    // up.
    k.answers << MessgAnswer::Yes() << MessgAnswer::Yes();
    k.w->mmnuDatabaseAnalyze1->trigger();
    EXPECT_EQ(k.questions().value(0),
              "ANALYZE all...This will Analyze all Attached Databases and write statistics to the \"sqlite_stat1\" "
              "Table. Continue?");
    EXPECT_EQ(k.status(), "Analyze Success.");
    // The window moves on to the table that ANALYZE has just written.
    EXPECT_EQ(k.w->curTable, "sqlite_stat1");
    k.w->mmnuDatabaseReIndex1->trigger();
    EXPECT_EQ(k.status(), "Re-Index Success.");
}

// At the window's default size every section entry reads whole: the list widens to Chinook's longest
// entry, wraps a longer one at its blanks, never scrolls sideways; the grid's columns fit beside it.
TEST(AnalysisPage, SectionNamesReadWholeAtTheDefaultSize)
{
    auto k = DbWindow::Chinook("analysiswidth", "CREATE TABLE \"Order line item history archive of the fiscal year "
                                                "two thousand and nineteen\"(a, b);");
    TfrmKvdMain& w = *k->w;
    // an earlier test's window may have left its placement in the settings
    w.resize(TfrmKvdMain().size());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Declining to store space_used still leaves the report on the page, and this test needs no
    // more than that.
    k->answers << MessgAnswer::No();
    w.PageControl1->setCurrentWidget(w.tsAnal);
    QTest::mouseClick(w.btnAnalReanalyze, Qt::LeftButton);
    // Lets pending layout and paint events finish before anything is measured.
    QCoreApplication::processEvents();
    QListWidget* l = w.lbAnalSects;
    ASSERT_GT(l->count(), 40);
    EXPECT_FALSE(l->horizontalScrollBar()->isVisible());
    const QFontMetrics fm(l->font());
    // The first entry is short enough for one line, so a taller row further down must have
    // wrapped.
    const int lineHeight = l->visualItemRect(l->item(0)).height();
    int wrapped = 0, widest = 0;
    for (int i = 0; i < l->count(); ++i) {
        const QString t = l->item(i)->text();
        const QRect r = l->visualItemRect(l->item(i));
        // Measures the text wrapped to the row's width less 6 pixels. The height of 10000 sets no
        // limit, so the result is the height really needed; a word too long to wrap would show as
        // excess width.
        const QRect text = fm.boundingRect(QRect(0, 0, r.width() - 6, 10000), Qt::TextWordWrap, t);
        EXPECT_LE(r.right(), l->viewport()->width()) << t.toStdString();
        EXPECT_LE(text.width(), r.width() - 6) << t.toStdString();
        EXPECT_LE(text.height(), r.height()) << t.toStdString();
        // The longest Chinook entry, measured on one line. If it were absent, widest would stay 0
        // and the check after the loop would fail.
        if (t.startsWith("Index IFK_INVOICELINEINVOICEID")) widest = fm.horizontalAdvance(t);
        if (r.height() > lineHeight) {
            ++wrapped;
            EXPECT_TRUE(t.contains(' ')) << t.toStdString();
        }
    }
    EXPECT_GT(widest, 300);
    EXPECT_GE(wrapped, 1);
    // the grid beside it shows its three columns whole
    EXPECT_FALSE(w.sgAnalView->horizontalScrollBar()->isVisible());
    int cols = 0;
    // The widths are added up as well, since a hidden scroll bar alone would not prove that the
    // columns fit.
    for (int c = 0; c < 3; ++c) cols += w.sgAnalView->columnWidth(c);
    EXPECT_LE(cols, w.sgAnalView->viewport()->width());
}
