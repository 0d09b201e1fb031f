// "Query to File" from a database window (offscreen) on the 1,000,000-row export file,
// against the sqlite3 shell's CSV, JSON and INSERT output of the same query, and against
// the CSV stream export alone. Ours is timed from the command until its success status;
// a 10 ms timer records its longest wait meanwhile. Peak RSS at 1,000,000 rows is compared
// with the 100,000-row run.
#include "BenchCommon.h"
#include "BenchHome.h"
#include "BenchExportFile.h"
#include "Dialogs.h"
#include "KvdMain.h"
#include "StdSQLite3.h"
#include "SynEdit.h"
#include "TMenuItem.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

// The program measures itself through child processes: window drives the export command of a real
// main window, stream runs the CSV export alone, and with neither it builds two databases and
// compares. A child prints one line with its seconds and longest wait, which lands in the report
// file and is read back by ReadReport, so process start and window creation stay out of the time.
// The three formats are compared with the shell first, then the window with the stream.
const char* const kQuery = "SELECT * FROM t";

// One export through the window's command (Tag 0 CSV, 2 JSON, 3 INSERT).
int RunWindow(int tag, const QString& dbFile, const QString& outFile)
{
    // Stands in for the user at the prompts: the file dialog gets outFile, the InputText headed
    // Export to SQL File gets t, other InputText prompts get SQLite, and modal prompts of another
    // kind get No.
    setMessgResponder([&](const MessgPrompt& p) {
        if (p.routine == QLatin1String("BrowseForFile")) return MessgAnswer::Accept(outFile);
        if (p.routine == QLatin1String("InputText"))
            return MessgAnswer::Accept(p.header == QLatin1String("Export to SQL File") ? QStringLiteral("t")
                                                                                         : QStringLiteral("SQLite"));
        return p.modal ? MessgAnswer::No() : MessgAnswer();
    });
    TfrmKvdMain w;
    w.Init(dbFile, QString());
    w.Show();
    // Handles the pending show and paint events now, so they do not fall into the timed export.
    QApplication::processEvents();
    w.memQry->SetText(QString::fromLatin1(kQuery));

    QElapsedTimer clock, sinceTick;
    qint64 longestWait = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // restart returns the milliseconds since the previous tick and starts again from zero, so
        // this is the full gap between ticks, not the delay beyond 10 ms: an idle loop gives about
        // 10, a loop blocked for 180 ms gives at least 180.
        longestWait = std::max(longestWait, sinceTick.restart());
    });
    TMenuItem sender;
    sender.SetTag(tag);
    tick.start();
    sinceTick.start();
    clock.start();
    w.btnQryToFileClick(&sender);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    // A block that lasts until the export ends has no later tick to record it, so the stretch
    // since the last tick is counted by hand.
    longestWait = std::max(longestWait, sinceTick.elapsed());
    tick.stop();
    // Success is judged by this exact status text, so rewording the message in the window makes
    // every window run fail here.
    const bool ok = w.lblStatus->text() == QLatin1String("Success writing Query to File.");
    if (!ok) std::fprintf(stderr, "%s\n", qPrintable(w.lblStatus->text()));
    std::printf("seconds=%.6f wait=%lld\n", seconds, static_cast<long long>(longestWait));
    // The responder refers to this function's outFile, so it must be removed before the call
    // returns.
    setMessgResponder({});
    return ok ? 0 : 1;
}

// The CSV stream export alone, with the arguments the window's Tag 0 passes.
int RunStream(const QString& dbFile, const QString& outFile)
{
    TSQLite3Database db;
    if (!db.Open(dbFile, 0, true, true, false)) return 2;
    QFile f(outFile);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 3;
    QElapsedTimer clock;
    clock.start();
    const bool ok = db.QueryToCSVStream(f, QString::fromLatin1(kQuery), false, false, 0, -1, true);
    // Closed before the clock is read, so writing out the file's buffer belongs to the measured
    // time.
    f.close();
    std::printf("seconds=%.6f wait=0\n", double(clock.nsecsElapsed()) / 1e9);
    return ok ? 0 : 1;
}

// The zeros mean that nothing was read; a child with seconds at 0 is counted as failed.
struct Report { double seconds = 0; long wait = 0; };

Report ReadReport(const QString& file)
{
    QFile f(file);
    Report r;
    if (!f.open(QIODevice::ReadOnly)) return r;
    long long wait = 0;
    const QByteArray line = f.readAll();
    // wait is read as long long to match %lld and narrowed afterwards; it stays 0 unless both
    // fields are found.
    if (std::sscanf(line.constData(), "seconds=%lf wait=%lld", &r.seconds, &wait) == 2) r.wait = long(wait);
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && (QByteArray(argv[1]) == "window" || QByteArray(argv[1]) == "stream")) {
        QTemporaryDir home;
        UseBenchHome(home.path());
        QApplication app(argc, argv);
        const QString db = QString::fromLocal8Bit(argv[3]), out = QString::fromLocal8Bit(argv[4]);
        // The tag in argv[2] has no use in this mode, but it must be passed because the child
        // modes are recognised by five arguments.
        if (QByteArray(argv[1]) == "stream") return RunStream(db, out);
        return RunWindow(QByteArray(argv[2]).toInt(), db, out);
    }
    QCoreApplication app(argc, argv);
    const QString shell = QStandardPaths::findExecutable("sqlite3");
    if (shell.isEmpty()) {
        std::fprintf(stderr, "the sqlite3 shell is not installed\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString big = dir.filePath("big.db"), small = dir.filePath("small.db");
    if (!MakeExportDatabase(big, 1000000) || !MakeExportDatabase(small, 100000)) {
        std::fprintf(stderr, "cannot build the databases\n");
        return 1;
    }
    const QString out = dir.filePath("out.txt"), report = dir.filePath("report.txt");
    const QString self = SelfPath();
    long longestWait = 0;
    // a child that times itself: its own figure replaces the process time
    auto child = [&](const QString& mode, int tag, const QString& db) {
        BenchRun r = RunProcess(self, {mode, QString::number(tag), db, out}, QString(), report);
        const Report rep = ReadReport(report);
        r.seconds = rep.seconds;
        // A child that exits well but leaves no readable time would otherwise enter the comparison
        // with 0 seconds.
        r.ok = r.ok && rep.seconds > 0;
        longestWait = std::max(longestWait, rep.wait);
        return r;
    };

    struct Form { const char* name; int tag; QStringList shellArgs; double target; };
    // The insert form passes a dot command before the query; its t names the same table as the
    // answer RunWindow gives to the SQL prompt.
    const Form forms[] = {
        {"csv", 0, {"-csv", "-header", big, kQuery}, 1.5},
        {"json", 2, {"-json", big, kQuery}, 1.8},
        {"insert", 3, {big, ".mode insert t", kQuery}, 1.8},
    };
    bool allOk = true;
    for (const Form& f : forms) {
        const BenchSide ours{"ours", {}, [&] { return child("window", f.tag, big); }};
        const BenchSide base{"sqlite3 shell", {}, [&] { return RunProcess(shell, f.shellArgs, QString(), out); }};
        const BenchResult r = RunInterleaved(ours, base, 5);
        long smallRss = 0;
        for (int i = 0; i < 3; ++i) smallRss = std::max(smallRss, child("window", f.tag, small).peakRssKiB);
        // Taking the highest of three small runs keeps one low reading from inflating the growth.
        // With 70,000 KiB small and 74,096 KiB large, 4,096 / 1024 gives 4.0 MiB. The figure is
        // printed only and does not change the exit code.
        const double growthMiB = double(r.oursRss - smallRss) / 1024.0;
        std::printf("  query_to_file_%s: peak RSS at 100,000 rows %ld KiB, at 1,000,000 rows %ld KiB: growth %.1f MiB "
                    "(limit 8)\n",
                    f.name, smallRss, r.oursRss, growthMiB);
        PrintBenchLine(QStringLiteral("query_to_file_") + QLatin1String(f.name), r, f.target);
        allOk = allOk && r.ok;
    }
    const BenchSide window{"ours", {}, [&] { return child("window", 0, big); }};
    const BenchSide stream{"QueryToCSVStream", {}, [&] { return child("stream", 0, big); }};
    const BenchResult r = RunInterleaved(window, stream, 5);
    PrintBenchLine(QStringLiteral("query_to_file_stream"), r, 1.15);
    std::printf("  longest wait of a 10 ms timer during the window's exports: %ld ms (limit 250)\n", longestWait);
    return allOk && r.ok ? 0 : 1;
}
