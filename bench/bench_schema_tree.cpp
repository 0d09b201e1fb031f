// The schema tree of a 2,000-table file with 200 views: a refresh of an offscreen database
// window against the bare reading of every table and view, and against the sqlite3 shell's
// .schema; then the memory a refresh takes and keeps.
#include "BenchCommon.h"
#include "BenchProbe.h"
#include "BenchSchemaFile.h"
#include "KMessg.h"
#include "KvdMain.h"
#include "KvdProgram.h"
#include "KvdSQLHiliter.h"
#include "KvdTableLayout.h"
#include "KvdViewLayout.h"
#include "ProcMemory.h"
#include "StdSQLite3.h"

#include <sqlite3.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>
#include <vector>

namespace {

// Compares a refresh of the real window with the bare readers and with the shell, each in its own
// process, and then checks what ten refreshes do to memory. The parent builds the file, adds the
// views and starts this program again with --window, --bare, --detail or --memory; such a child
// prints one line of key=value figures into a file that the parent reads back. The window and bare
// children time themselves after a warm pass, so their start-up is left out, while the shell is
// timed from outside.
bool addViews(const QString& file)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK) {
        // sqlite3_open can leave a handle behind even when it fails, so it is closed on this path
        // too.
        sqlite3_close(db);
        return false;
    }
    // One transaction around the 200 statements, so that the file is committed once and not once
    // per view.
    QString sql = QStringLiteral("BEGIN;");
    // View v0 reads t0 and v199 reads t199. SQLite does not resolve the table or its columns at
    // CREATE VIEW, so a mismatch would only show when the view's fields are read.
    for (int i = 0; i < 200; ++i) sql += QStringLiteral("CREATE VIEW v%1 AS SELECT id, name, qty FROM t%1;").arg(i);
    sql += QStringLiteral("COMMIT;");
    const bool ok = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

QStringList names(TSQLite3Database& db, const char* type)
{
    TStringList l;
    db.QuerySingleColumn(l, QStringLiteral("SELECT name FROM sqlite_master WHERE type='%1';").arg(type), 0, false);
    return l.ToQStringList();
}

// (b): every table through the layout reader, every view through the view reader.
int runBare(const QString& file)
{
    TSQLite3Database db;
    if (!db.Open(file, 0, true, true, false)) return 2;
    const QStringList tables = names(db, "table"), views = names(db, "view");
    double t = 0;
    for (int pass = 0; pass < 2; ++pass) {  // the first pass warms the master snapshot, as the window's open does
        QElapsedTimer timer;
        timer.start();
        for (const QString& n : tables) {
            TTableLayout L;
            if (!KvdTableLayout::convDBTableToLayout(&db, QString(), n, L)) return 3;
        }
        for (const QString& n : views) {
            TViewLayout V;
            // readViewFields works on the V that readView has filled, so the order matters, and a
            // failed first call skips the second.
            if (!KvdViewLayout::readView(&db, n, QString(), V) || !KvdViewLayout::readViewFields(&db, V)) return 3;
        }
        // Overwritten by each pass, so the printed time is that of the second one alone.
        t = timer.nsecsElapsed() / 1e9;
    }
    std::printf("seconds=%.6f\n", t);
    return 0;
}

// (a): RefreshSchema until the tree is filled, the last table selected and the tree painted once.
int runWindow(int argc, char** argv, const QString& mode, const QString& file)
{
    // Has to be set before QApplication is constructed, which chooses its platform plugin then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Answers prompts with a default MessgAnswer, so that the run does not wait for a user.
    setMessgResponder([](const MessgPrompt&) { return MessgAnswer(); });
    // the language support form the program creates at start: its images and completion lists
    TfrmKvdSQLHilite support;
    // The form is declared before w and therefore destroyed after it, since locals go in reverse
    // order.
    frmKvdSQLHilite = &support;
    TfrmKvdMain w;
    w.Init(file, QStringLiteral("t1999"));
    w.Show();
    // Lets the pending show and paint events run now, so that they do not fall into a timed
    // refresh.
    QApplication::processEvents();
    auto refresh = [&] {
        w.RefreshSchema();
        // repaint() paints at once; update() would only queue the painting, and it would escape
        // the timer.
        w.vtsDB->repaint();
    };
    // An empty tree would make a refresh look fast, so it ends the run with code 3.
    if (w.vtsDB->topLevelItemCount() == 0) return 3;
    if (mode == QLatin1String("--detail")) {
        // where a refresh goes, after a warm one: the readers alone, the node fill, the tree, the refresh
        TSQLite3Database& db = *w.Connection();
        const QStringList tables = names(db, "table"), views = names(db, "view");
        refresh();
        QElapsedTimer timer;
        timer.start();
        for (const QString& n : tables) {
            TTableLayout L;
            KvdTableLayout::convDBTableToLayout(&db, QString(), n, L);
        }
        for (const QString& n : views) {
            TViewLayout V;
            KvdViewLayout::readView(&db, n, QString(), V);
            KvdViewLayout::readViewFields(&db, V);
        }
        const double bare = timer.nsecsElapsed() / 1e9;
        timer.restart();
        TDBObjRecs nodes;
        KvdSchemaNodes::FillSchemaNodes(db, 0, nodes);
        const double fill = timer.nsecsElapsed() / 1e9;
        timer.restart();
        w.FillSchemaTree(0);
        const double tree = timer.nsecsElapsed() / 1e9;
        timer.restart();
        refresh();
        const double warm = timer.nsecsElapsed() / 1e9;
        // the refresh that follows a schema change: every layout read again
        if (!db.Execute(QStringLiteral("CREATE INDEX bench_ix ON t1999(name);"))) return 4;
        // Restarted after the CREATE INDEX, so that the statement itself is not counted.
        timer.restart();
        refresh();
        const double changed = timer.nsecsElapsed() / 1e9;
        // The --memory child opens the same file later, so the index must not stay in it.
        if (!db.Execute(QStringLiteral("DROP INDEX bench_ix;"))) return 4;
        std::printf("nodes=%d readers=%.4f node_fill=%.4f tree_fill=%.4f refresh=%.4f after_index=%.4f\n",
                    int(nodes.size()), bare, fill, tree, warm, changed);
        return 0;
    }
    if (mode == QLatin1String("--window")) {
        refresh();  // warm, as the bare side's first pass
        QElapsedTimer timer;
        timer.start();
        refresh();
        std::printf("seconds=%.6f\n", timer.nsecsElapsed() / 1e9);
        return 0;
    }
    // VmHWM is the highest resident size so far. Without the reset, a peak reached while the
    // window opened would count as the rise of the refresh.
    ResetPeakMemory();
    const long before = ProcStatusKiB("VmRSS:");
    refresh();
    const long rise = ProcStatusKiB("VmHWM:") - before;
    const long first = ProcStatusKiB("VmRSS:");
    // Starts at 1 because one refresh is already done: nine more make ten.
    for (int i = 1; i < 10; ++i) refresh();
    const long tenth = ProcStatusKiB("VmRSS:");
    std::printf("hwm_rise=%ld first=%ld tenth=%ld\n", rise, first, tenth);
    setMessgResponder({});
    return 0;
}

// A side that runs this program and takes the time it prints.
BenchRun timedChild(const QString& mode, const QString& file, const QString& out)
{
    BenchRun r = RunProcess(SelfPath(), {mode, file}, QString(), out);
    QFile f(out);
    if (!f.open(QIODevice::ReadOnly)) {
        r.ok = false;
        return r;
    }
    const QByteArray s = f.readAll().trimmed();
    if (!s.startsWith("seconds=")) r.ok = false;
    // Replaces the time RunProcess took of the whole process with the child's own figure. The
    // prefix is 8 characters long, so "seconds=0.512000" gives 0.512.
    r.seconds = s.mid(8).toDouble();
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    // The mode is read from argv before any application object exists: a process may have only
    // one, and the window needs a QApplication where the bare readers do with a QCoreApplication.
    if (argc >= 3 && qstrcmp(argv[1], "--bare") == 0) {
        QCoreApplication app(argc, argv);
        return runBare(QString::fromLocal8Bit(argv[2]));
    }
    for (const char* mode : {"--window", "--memory", "--detail"})
        if (argc >= 3 && qstrcmp(argv[1], mode) == 0)
            return runWindow(argc, argv, QString::fromLatin1(mode), QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QString file, shell;
    if (!PrepareSchemaBench(dir, file, shell) || !addViews(file)) return 1;
    // the window's settings go to a folder of the run
    qputenv("HOME", dir.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toLocal8Bit());
    const QString out = dir.filePath(QStringLiteral("out.txt"));

    const BenchSide sides[] = {
        {QStringLiteral("RefreshSchema"), nullptr, [&] { return timedChild(QStringLiteral("--window"), file, out); }},
        {QStringLiteral("layout readers"), nullptr, [&] { return timedChild(QStringLiteral("--bare"), file, out); }},
        {QStringLiteral("sqlite3 .schema"), nullptr,
         [&] { return RunProcess(shell, {file, QStringLiteral(".schema")}, QString(), out); }},
    };
    std::vector<double> t[3];
    long rss[3] = {0, 0, 0};
    bool ok = true;
    for (int i = -1; i < 5; ++i)  // run -1 warms the cache
        for (int s = 0; s < 3; ++s) {
            const BenchRun r = sides[s].run();
            // A failure in the warming run counts too, although its figures are skipped below.
            if (!r.ok) {
                ok = false;
                std::fprintf(stderr, "%s failed\n", qPrintable(sides[s].label));
            }
            if (i < 0) continue;
            t[s].push_back(r.seconds);
            // Memory keeps the largest value of the counted runs, while time is reduced to a
            // median later.
            rss[s] = qMax(rss[s], r.peakRssKiB);
        }
    // Index 0 is the window, and base picks what it is held against: 1 for the bare readers, 2 for
    // the shell. Both results share ok, so one failed run marks both lines.
    auto result = [&](int base) {
        BenchResult r;
        r.oursMedian = MedianOf(t[0]);
        r.baseMedian = MedianOf(t[base]);
        r.oursRss = rss[0];
        r.baseRss = rss[base];
        r.ok = ok;
        return r;
    };
    PrintBenchLine(QStringLiteral("schema_tree"), result(1), 1.3);
    PrintBenchLine(QStringLiteral("schema_tree_shell"), result(2), 15.0);

    const QString detail = dir.filePath(QStringLiteral("detail.txt"));
    RunProcess(SelfPath(), {QStringLiteral("--detail"), file}, QString(), detail);
    QFile d(detail);
    if (d.open(QIODevice::ReadOnly)) std::printf("  %s", d.readAll().constData());
    const QString memOut = dir.filePath(QStringLiteral("memory.txt"));
    if (!RunProcess(SelfPath(), {QStringLiteral("--memory"), file}, QString(), memOut).ok) return 1;
    QFile m(memOut);
    if (!m.open(QIODevice::ReadOnly)) return 1;
    long rise = 0, first = 0, tenth = 0;
    // Fewer than three numbers means an incomplete line, and the limits below would then be tested
    // against zeros.
    if (std::sscanf(m.readAll().constData(), "hwm_rise=%ld first=%ld tenth=%ld", &rise, &first, &tenth) != 3) return 1;
    // With first=81920 and tenth=86016 KiB this is 100 * 4096 / 81920 = 5.0 percent. A first of 0
    // gives 0 and avoids the division.
    const double growth = first > 0 ? 100.0 * double(tenth - first) / double(first) : 0;
    std::printf("bench schema_tree_memory: hwm_rise=%.1f MiB limit=64 MiB\n", rise / 1024.0);
    std::printf("bench schema_tree_rss: first=%.1f MiB tenth=%.1f MiB growth=%.1f%% limit=10%%\n", first / 1024.0,
                tenth / 1024.0, growth);
    // rise is in KiB, so 64 MiB is 65536 here. The exit code is 0 only when the runs, the rise and
    // the growth all pass; the ratio limits 1.3 and 15.0 go to PrintBenchLine and are not tested
    // here.
    return ok && rise <= 64 * 1024 && growth <= 10.0 ? 0 : 1;
}
