// Time from process start to the project window's first paint after its deferred start-up.
// The driver reads CLOCK_MONOTONIC and starts a probe (this program again) with posix_spawn; the probe
// creates the program's windows as main does, runs the loop and, at the project window's first paint
// once start-up has ended, prints its own CLOCK_MONOTONIC and quits. Each probe gets a fresh HOME.
//   (a) the example database in Documents, no settings;
//   (b) a project listing 200 small valid databases (200 headers read under "Loading Project...");
//   (c) the floor: a probe that shows one empty QWidget.
// Offscreen always; on xcb too when DISPLAY is set (run it under xvfb-run).
#include "BenchCommon.h"
#include "BenchProbe.h"
#include "KvdApp.h"
#include "KvdOView.h"
#include "KvdProgram.h"
#include "KvdTools.h"
#include "StdTools.h"
#include "SysUtils.h"
#include "TForm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr int kRuns = 15;
constexpr int kProjectFiles = 200;
// Targets for the ratio to the floor; offscreen the floor is small and the ratio swings.
constexpr double kTargetXcb = 3.0;
constexpr double kTargetOffscreen = 10.0;

// ---- the probe ---------------------------------------------------------------

// The probes take no command line of the program: the project window would list its words as files.
int probeProgram(char** argv)
{
    SetStdToolsProfile(TStdToolsProfile::MainProgram);
    int argc = 1;
    TQtApplication app(argc, argv);
    SetDateTimeLocaleHook(SystemDateTimeLocaleHook());
    InstallToolHooks();
    CreateProgramWindows();
    if (!frmKvdOview) return 3;
    TFirstPaintProbe probe([] { return frmKvdOview && frmKvdOview->InitDone() && frmKvdOview->isVisible(); },
                           [] { return frmKvdOview ? int(frmKvdOview->DBFileStatus().Names.size()) : -1; });
    frmKvdOview->installEventFilter(&probe);
    const int rc = app.exec();
    if (frmKvdOview) frmKvdOview->removeEventFilter(&probe);
    delete frmKvdOview.data();
    delete frmKvdApp.data();
    return rc;
}

// Writes the project list of case (b) into the settings of this HOME.
int setupProject(char** argv, const QString& Folder)
{
    SetStdToolsProfile(TStdToolsProfile::MainProgram);
    int argc = 1;
    QCoreApplication app(argc, argv);
    TStringList l;
    for (int i = 0; i < kProjectFiles; ++i)
        l.Add(Folder + QStringLiteral("/db%1.sqlite").arg(i, 3, 10, QLatin1Char('0')));
    return SaveDataSet(l, QStringLiteral("DBRecent")) ? 0 : 1;
}

// ---- the driver --------------------------------------------------------------

bool copyTree(const QString& From, const QString& To)
{
    QDir().mkpath(To);
    const QDir d(From);
    for (const QFileInfo& fi : d.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = To + QLatin1Char('/') + fi.fileName();
        if (fi.isDir()) {
            if (!copyTree(fi.filePath(), target)) return false;
        } else if (!QFile::copy(fi.filePath(), target)) {
            return false;
        }
    }
    return true;
}

bool makeSmallDatabases(const QString& Folder)
{
    QDir().mkpath(Folder);
    for (int i = 0; i < kProjectFiles; ++i) {
        const QByteArray f = (Folder + QStringLiteral("/db%1.sqlite").arg(i, 3, 10, QLatin1Char('0'))).toLocal8Bit();
        sqlite3* db = nullptr;
        bool ok = sqlite3_open(f.constData(), &db) == SQLITE_OK &&
                  sqlite3_exec(db, "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO t(name) VALUES('x');",
                               nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        if (!ok) return false;
    }
    return true;
}

struct Case {
    const char* key;
    const char* title;
    QString templateHome;   // copied to a fresh HOME before each run; empty for the floor
    int expectChecked;      // files the status check must have read; -1 for the floor
    std::vector<double> times;
    long peakRss = 0;
    int failed = 0;
};

void runPlatform(const QByteArray& Platform, std::vector<Case>& Cases, const QString& Work)
{
    const QString home = Work + QStringLiteral("/home");
    for (int run = -1; run < kRuns; ++run) {   // run -1 warms the caches
        for (Case& c : Cases) {
            QDir(home).removeRecursively();
            QDir().mkpath(home);
            if (!c.templateHome.isEmpty() && !copyTree(c.templateHome, home)) {
                ++c.failed;
                continue;
            }
            const bool floor = c.expectChecked < 0;
            const QString errFile = Work + QStringLiteral("/probe.err");
            const ProbeRun r = SpawnProbe({floor ? QStringLiteral("floor") : QStringLiteral("probe")},
                                          {{"HOME", home.toLocal8Bit()}, {"QT_QPA_PLATFORM", Platform}}, errFile);
            const bool valid = r.ok && (floor || r.checked == c.expectChecked);
            if (!valid) {
                QFile err(errFile);
                const QByteArray msg = err.open(QIODevice::ReadOnly) ? err.readAll().right(2000) : QByteArray();
                std::fprintf(stderr, "startup %s %s: a run failed (exit %d, checked %d)\n%s\n", Platform.constData(),
                             c.key, r.exitCode, r.checked, msg.constData());
                ++c.failed;
                continue;
            }
            if (run < 0) continue;
            c.times.push_back(r.seconds);
            c.peakRss = std::max(c.peakRss, r.peakRssKiB);
        }
    }
    const Case& floor = Cases.back();
    const double floorMedian = MedianOf(floor.times);
    for (const Case& c : Cases) {
        const double med = MedianOf(c.times);
        const double mx = c.times.empty() ? 0 : *std::max_element(c.times.begin(), c.times.end());
        std::printf("  %s (%s) %s: median=%.3f s max=%.3f s peak RSS=%ld KiB", Platform.constData(), c.key, c.title,
                    med, mx, c.peakRss);
        if (&c != &floor) std::printf(" excess over floor=%.3f s", med - floorMedian);
        std::printf("\n");
    }
    for (const Case& c : Cases) {
        if (&c == &floor) continue;
        BenchResult r;
        r.oursMedian = MedianOf(c.times);
        r.baseMedian = floorMedian;
        r.oursRss = c.peakRss;
        r.baseRss = floor.peakRss;
        r.ok = c.failed == 0 && floor.failed == 0 && !c.times.empty();
        PrintBenchLine(QStringLiteral("startup_%1_%2").arg(QLatin1String(c.key), QString::fromLatin1(Platform)), r,
                       Platform == "xcb" ? kTargetXcb : kTargetOffscreen);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const QByteArray mode = argc >= 2 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "probe") return probeProgram(argv);
    if (mode == "floor") return ProbeFloor(argv);
    if (mode == "setup" && argc == 3) return setupProject(argv, QString::fromLocal8Bit(argv[2]));

    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/lodestaff-bench-startup-XXXXXX"));
    if (!work.isValid()) return 1;
    const QString w = work.path();

    // (a): Documents/ExampleData.Lodcdb
    const QString homeA = w + QStringLiteral("/template-a");
    QDir().mkpath(homeA + QStringLiteral("/Documents"));
    if (!QFile::copy(QStringLiteral(LODESTAFF_EXAMPLE_DB), homeA + QStringLiteral("/Documents/ExampleData.Lodcdb"))) {
        std::fprintf(stderr, "no example database at %s\n", LODESTAFF_EXAMPLE_DB);
        return 1;
    }
    // (b): the project list of 200 databases, written by the settings store itself
    const QString homeB = w + QStringLiteral("/template-b");
    const QString dbs = w + QStringLiteral("/databases");
    QDir().mkpath(homeB);
    if (!makeSmallDatabases(dbs)) return 1;
    if (SpawnProbe({QStringLiteral("setup"), dbs}, {{"HOME", homeB.toLocal8Bit()}}, w + QStringLiteral("/setup.err"))
            .exitCode != 0) {
        std::fprintf(stderr, "could not write the project list\n");
        return 1;
    }

    std::vector<QByteArray> platforms{"offscreen"};
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) platforms.push_back("xcb");
    int failed = 0;
    for (const QByteArray& p : platforms) {
        std::vector<Case> cases;
        cases.push_back({"a", "fresh HOME with the example", homeA, 1, {}, 0, 0});
        cases.push_back({"b", "project of 200 databases", homeB, kProjectFiles, {}, 0, 0});
        cases.push_back({"c", "floor: one empty QWidget", QString(), -1, {}, 0, 0});
        runPlatform(p, cases, w);
        for (const Case& c : cases) failed += c.failed;
    }
    return failed == 0 ? 0 : 1;
}
