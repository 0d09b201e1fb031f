// The analyzer's report read back, space_used made from it, and the analyzer's process run.
#include "KvdAnalysisReport.h"
#include "KvdAnalyzerRun.h"
#include "StdSQLite3.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include "SQLiteTestUtil.h"

using namespace KvdAnalysisReport;

namespace {
// Reads the file anew on each call, so a test may insert lines into its copy without affecting
// another one.
TStringList storedReport()
{
    TStringList l;
    QFile f(QStringLiteral(LODESTAFF_TEST_SRC "/data/analysis_report.txt"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    for (QString s : QString::fromUtf8(f.readAll()).split(u'\n')) l.Add(s);
    return l;
}

// A program named sqlite3_analyzer in its own folder, running Script.
QString fakeAnalyzer(const QString& Name, const QByteArray& Script)
{
    const QString dir = NewTestFolder(Name);
    QFile f(dir + "/sqlite3_analyzer");
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + Script);
    // Closing writes out what QFile still buffers, so the script is complete on disk before it is
    // started.
    f.close();
    // The execute permission is needed because the file is started directly as a program, with its
    // first line naming the shell.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return f.fileName();
}

// Sorted by name, so the expected lists do not depend on the order in which the rows were
// inserted.
QStringList spaceNames(TSQLite3Database& DB)
{
    TStringList l;
    DB.QuerySingleColumn(l, "SELECT name FROM space_used ORDER BY name", 0, false);
    return l.ToQStringList();
}
}  // namespace

TEST(AnalysisReport, SectionsRowsAndHelp)
{
    const TStringList r = storedReport();
    TStringList s;
    // In this report number 3 gives the SQL part, from BEGIN; to COMMIT;, and 1 the help texts,
    // whose item names start with ">". Number 2 finds nothing, and neither does an empty report.
    ASSERT_TRUE(GetAnalysisSection(r, 3, s));
    EXPECT_EQ(s[0], "BEGIN;");
    EXPECT_EQ(s[s.Count() - 1], "COMMIT;");
    EXPECT_TRUE(GetAnalysisSection(r, 1, s));
    EXPECT_EQ(s[0], ">Page size in bytes");
    EXPECT_FALSE(GetAnalysisSection(r, 2, s));
    EXPECT_FALSE(GetAnalysisSection(TStringList(), 0, s));

    const QStringList sections = AnalysisSections(r);
    // Stops the test here if the list is too short, since the lines below index into it.
    ASSERT_GE(sections.size(), 4);
    EXPECT_EQ(sections[0], "Disk-Space Utilization Report");
    EXPECT_EQ(sections[1], "Page counts for all tables with their indices");
    EXPECT_TRUE(sections.contains("Table ALBUM and all its indices"));
    EXPECT_TRUE(sections.contains("Index IX_TITLE of table ALBUM"));

    struct Line {
        const char* text;
        bool ok;
        TAnalysisRow row;
    };
    // The run of dots parts the name from the value, and the single dot in 12.14 must not. A line
    // without a percentage leaves the third field empty; one without dots, or with nothing after
    // them, is refused.
    const Line lines[] = {
        {"Page size in bytes....... 4096      ", true, {"Page size in bytes", "4096", ""}},
        {"Pages that store data.... 246        100.0% ", true, {"Pages that store data", "246", "100.0%"}},
        {"Average payload per entry......................... 12.14     ", true,
         {"Average payload per entry", "12.14", ""}},
        {"no dot here", false, {}},
        {"Trailing dots only.......   ", false, {}},
    };
    for (const Line& l : lines) {
        TAnalysisRow row;
        EXPECT_EQ(ParseAnalysisLine(l.text, row), l.ok) << l.text;
        if (l.ok) {
            EXPECT_EQ(row, l.row) << l.text;
        }
    }
    const QList<TAnalysisRow> rows = AnalysisSectionRows(r, "Disk-Space Utilization Report", "");
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows[0], (TAnalysisRow{"Page size in bytes", "4096", ""}));
    // Here the section is asked for by the table's name alone, in lower case although the report
    // writes ALBUM.
    const QList<TAnalysisRow> album = AnalysisSectionRows(r, "", "album");
    ASSERT_FALSE(album.isEmpty());
    EXPECT_EQ(album[1], (TAnalysisRow{"Number of entries", "400", ""}));

    EXPECT_EQ(AnalysisItemHelp(r, "Page size in bytes"),
              "Page size in bytes: \r\nThe number of bytes in a single page of the database file. Usually 1024.");
    EXPECT_EQ(AnalysisItemHelp(r, "No such item"), "");
}

TEST(AnalysisReport, ImportMakesSpaceUsedOnlyOverItsOwnTable)
{
    // names that hold a comment mark and a comma, rows of 19 fields
    TStringList r = storedReport();
    // Both inserts go in at i, so the lines end up as c,d, then a--b, then track. The break is
    // needed: the track line has moved to i + 2, where the loop would meet it again and insert
    // without end.
    for (int i = 0; i < r.Count(); ++i)
        if (r[i].startsWith("INSERT INTO space_used VALUES('track'")) {
            r.Insert(i, "INSERT INTO space_used VALUES('a--b','a--b',0,0,1,1,1,2,0,0,2,0,1,0,0,3,0,0,4096);");
            r.Insert(i, "INSERT INTO space_used VALUES('c,d','c,d',0,0,1,1,1,2,0,0,2,0,1,0,0,3,0,0,4096);");
            break;
        }
    // The "--" inside the quotes is data and stays; the one after the semicolon starts a comment
    // and is cut, leaving the space before it.
    EXPECT_EQ(ImportLine("INSERT INTO t VALUES('x--y',1); -- note"), "INSERT INTO t VALUES('x--y',1); ");
    auto db = OpenNewDB("analysisimport");
    QString err;
    ASSERT_TRUE(ImportAnalysisTable(*db, r, err)) << err.toStdString();
    EXPECT_EQ(spaceNames(*db), QStringList({"a--b", "album", "c,d", "ix_title", "sqlite_schema", "track"}));
    EXPECT_EQ(CSV(*db, "SELECT compressed_size FROM space_used WHERE name='c,d'").trimmed(), "4096");
    // again over its own table
    ASSERT_TRUE(ImportAnalysisTable(*db, storedReport(), err)) << err.toStdString();
    // Six names came from the first import. Four now means the old table was replaced, not added
    // to, as the two extra rows are gone.
    EXPECT_EQ(spaceNames(*db).size(), 4);

    QList<TSpaceItem> items;
    qint64 scale = 0;
    ASSERT_TRUE(LoadSpaceUsedStats(*db, items, scale));
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(scale, 40960);
    // The items do not come in name order: ix_title is second by name but third here, after the
    // item for album at index 1.
    const TSpaceItem& ix = items[2];
    EXPECT_EQ(ix.Name, "ix_title");
    EXPECT_TRUE(ix.IsIndex);
    EXPECT_EQ(SpaceItemHeight(ix.Text), 22);
    EXPECT_EQ(SpaceItemHeight(items[1].Text), 30);
    EXPECT_EQ(ix.CompressedSize, 40960);
    EXPECT_EQ(ix.Payload, 2564);
    EXPECT_EQ(AnalysisSections(r).value(SpaceItemSection(items[1].Text, AnalysisSections(r))),
              "Table ALBUM and all its indices");

    // a user's own space_used stays
    auto own = OpenNewDB("analysisown");
    // Same name as the analysis table but other columns. The import must refuse it and leave the
    // row 42 where it is.
    RawExec(*own, "CREATE TABLE space_used(x); INSERT INTO space_used VALUES (42);");
    EXPECT_FALSE(ImportAnalysisTable(*own, r, err));
    EXPECT_EQ(err, "Table space_used exists and is not an Analysis Table");
    EXPECT_EQ(CSV(*own, "SELECT x FROM space_used").trimmed(), "42");
    EXPECT_FALSE(LoadSpaceUsedStats(*own, items, scale));
    // items still held four entries from the load above, so an empty list shows that a failed load
    // clears it.
    EXPECT_TRUE(items.isEmpty());

    // a failing statement rolls everything back
    TStringList bad = storedReport();
    // The failing line goes in just ahead of the track row, when the table has already been
    // created, so its absence afterwards shows that the creation was rolled back too.
    for (int i = 0; i < bad.Count(); ++i)
        if (bad[i].startsWith("INSERT INTO space_used VALUES('track'")) {
            bad.Insert(i, "INSERT INTO nosuch VALUES(1);");
            break;
        }
    auto fresh = OpenNewDB("analysisbad");
    EXPECT_FALSE(ImportAnalysisTable(*fresh, bad, err));
    EXPECT_NE(err.indexOf("no such table: nosuch"), -1) << err.toStdString();
    EXPECT_FALSE(fresh->TableExists("space_used", "main"));
    // A transaction left open would make the next import's BEGIN fail.
    EXPECT_FALSE(fresh->TransactionOpen());

    TStringList none;
    none.Add("just text");
    EXPECT_FALSE(ImportAnalysisTable(*fresh, none, err));
    EXPECT_EQ(err, "SQL section not found");
}

TEST(AnalyzerRun, ArgumentsOutputAndLimits)
{
    using namespace KvdAnalyzerRun;
    const QString folder = NewTestFolder("analyzerrun");
    // The name holds spaces, quotes and a $(...) that a shell would run, so it arrives unchanged
    // only if it is passed on as a plain argument.
    const QString db = folder + "/-x $(touch pwned) 'q'.db";
    QFile(db).open(QIODevice::WriteOnly);
    const QString args = folder + "/args.txt";
    // Writes each argument in brackets on a line of its own, so one line "[path]" proves that
    // there was exactly one argument and that it was not split at the spaces.
    const QString rec = fakeAnalyzer("fake_args", "for a in \"$@\"; do echo \"[$a]\" >> '" + args.toUtf8() +
                                                      "'; done\necho one\necho two\n");
    // If the touch in the name were run, pwned would appear in the current folder, which is where
    // the test looks for it.
    QDir::setCurrent(folder);
    TAnalyzerRun r = RunAnalyzer(rec, db, {}, {});
    EXPECT_EQ(r.Outcome, TAnalyzerOutcome::Done);
    EXPECT_EQ(r.Report.ToQStringList(), QStringList({"one", "two"}));
    QFile a(args);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(a.readAll()), "[" + db + "]\n");
    EXPECT_FALSE(QFile::exists(folder + "/pwned"));

    // the event loop runs while it waits
    const QString slow = fakeAnalyzer("fake_slow", "sleep 1\necho done\n");
    int fired = 0, ticks = 0;
    QTimer t;
    QObject::connect(&t, &QTimer::timeout, [&] { ++fired; });
    // A 50 ms timer could fire about 20 times during the one-second sleep. Asking for only 5
    // leaves room for a slow machine, while a blocked event loop would give none.
    t.start(50);
    TAnalyzerPorts ports;
    ports.Tick = [&](double f, bool) {
        ++ticks;
        EXPECT_GT(f, 0);
        EXPECT_LT(f, 1);
    };
    r = RunAnalyzer(slow, db, {}, ports);
    EXPECT_EQ(r.Outcome, TAnalyzerOutcome::Done);
    EXPECT_EQ(r.Report.ToQStringList(), QStringList({"done"}));
    EXPECT_GE(fired, 5);
    EXPECT_GE(ticks, 5);

    // out of time: killed
    const QString hung = fakeAnalyzer("fake_hung", "echo $$ > '" + (folder + "/pid").toUtf8() + "'\nexec sleep 30\n");
    r = RunAnalyzer(hung, db, {100, 2000, 300}, ports);
    EXPECT_EQ(r.Outcome, TAnalyzerOutcome::NoFinish);
    QFile pidFile(folder + "/pid");
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const QString pid = QString::fromLatin1(pidFile.readAll()).trimmed();
    EXPECT_FALSE(pid.isEmpty());
    // On Linux an ended process keeps its entry here until its parent has waited for it, so this
    // checks that it was collected as well as killed.
    EXPECT_FALSE(QDir("/proc/" + pid).exists());

    // stopped from outside
    int asked = 0;
    // Answers no twice and yes from the third time on, so the run is stopped while it is waiting,
    // not before it starts.
    ports.Stop = [&] { return ++asked > 2; };
    r = RunAnalyzer(hung, db, {}, ports);
    EXPECT_EQ(r.Outcome, TAnalyzerOutcome::Stopped);
    EXPECT_EQ(RunAnalyzer(QString(), db, {}, {}).Outcome, TAnalyzerOutcome::NotFound);
}

// A report larger than the pipe that carries it arrives whole, line by line; an output still held
// by a program the analyzer left running ends with the analyzer.
TEST(AnalyzerRun, LongReportsAndLeftoverHolders)
{
    using namespace KvdAnalyzerRun;
    const QString db = NewTestFolder("analyzerpipe") + "/x.db";
    QFile(db).open(QIODevice::WriteOnly);
    // 30000 lines come to more than 1.5 MB, far beyond what a pipe usually holds, so the output
    // must be read while the program runs or both would wait for each other. The printf adds a
    // CRLF line, an empty one and a last line without an end.
    const QString big = fakeAnalyzer("fake_big", "i=0\nwhile [ $i -lt 30000 ]; do\n"
                                                 "  echo \"line $i ....................................................\"\n"
                                                 "  i=$((i+1))\ndone\nprintf 'crlf\\r\\n\\r\\nlast'\n");
    TAnalyzerRun r = RunAnalyzer(big, db, {}, {});
    ASSERT_EQ(r.Outcome, TAnalyzerOutcome::Done);
    // 30000 numbered lines and the three from printf; the last counts although no line end follows
    // it.
    ASSERT_EQ(r.Report.Count(), 30003);
    EXPECT_EQ(r.Report[0], "line 0 ....................................................");
    EXPECT_EQ(r.Report[29999], "line 29999 ....................................................");
    EXPECT_EQ(r.Report[30000], "crlf");
    EXPECT_EQ(r.Report[30001], "");
    EXPECT_EQ(r.Report[30002], "last");

    // The background sleep inherits the output and keeps it open for 3 seconds after the script
    // has ended, so reading to the end of the pipe would take that long.
    const QString holder = fakeAnalyzer("fake_holder", "/bin/sleep 3 &\necho done\n");
    QElapsedTimer took;
    took.start();
    r = RunAnalyzer(holder, db, {}, {});
    // The limit lies below those 3 seconds, so it is met only if the run ends with the analyzer
    // itself.
    EXPECT_LT(took.elapsed(), 2500);
    EXPECT_EQ(r.Outcome, TAnalyzerOutcome::Done);
    EXPECT_EQ(r.Report.ToQStringList(), QStringList({"done"}));
}
