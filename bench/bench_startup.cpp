// Time from process start to the project window's first paint after its deferred start-up.
// The driver reads CLOCK_MONOTONIC and starts a probe (this program again) with posix_spawn; the probe
// creates the program's windows as main does, runs the loop and, at the project window's first paint
// once start-up has ended, prints its own CLOCK_MONOTONIC and quits. Each probe gets a fresh HOME.
//   (a) the example database in Documents, no settings;
//   (b) a project listing 200 small valid databases (200 headers read under "Loading Project...");
//   (c) the floor: a probe that shows one empty QWidget.
// Offscreen always; on xcb too when DISPLAY is set (run it under xvfb-run).
#include "BenchCommon.h"
#include "KvdApp.h"
#include "KvdOView.h"
#include "KvdProgram.h"
#include "StdTools.h"
#include "SysUtils.h"
#include "TForm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <poll.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kRuns = 15;
constexpr int kProjectFiles = 200;
// Targets for the ratio to the floor; offscreen the floor is small and the ratio swings.
constexpr double kTargetXcb = 3.0;
constexpr double kTargetOffscreen = 10.0;

double monotonicNow()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// ---- the probe ---------------------------------------------------------------

// Prints the time and the number of checked files at the watched window's first paint, then quits.
class TFirstPaintProbe : public QObject {
public:
    explicit TFirstPaintProbe(std::function<bool()> Ready, std::function<int()> Checked)
        : fReady(std::move(Ready)), fChecked(std::move(Checked)) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (!fDone && e->type() == QEvent::Paint && fReady()) {
            fDone = true;
            const double t = monotonicNow();
            std::printf("painted %.9f checked %d\n", t, fChecked());
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<bool()> fReady;
    std::function<int()> fChecked;
    bool fDone = false;
};

// The probes take no command line of the program: the project window would list its words as files.
int probeProgram(char** argv)
{
    SetStdToolsProfile(TStdToolsProfile::MainProgram);
    int argc = 1;
    TQtApplication app(argc, argv);
    SetDateTimeLocaleHook(SystemDateTimeLocaleHook());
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

int probeFloor(char** argv)
{
    int argc = 1;
    QApplication app(argc, argv);
    QWidget w;
    TFirstPaintProbe probe([] { return true; }, [] { return 0; });
    w.installEventFilter(&probe);
    w.resize(400, 300);
    w.show();
    return app.exec();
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

struct ProbeRun {
    bool ok = false;
    double seconds = 0;
    long peakRssKiB = 0;
    int checked = -1;
    int exitCode = -1;
};

// Starts this program with Args and the environment Env (added over ours), returns the time from
// just before posix_spawn to the probe's printed time.
// The probe's messages go to ErrFile.
ProbeRun spawnProbe(const QStringList& Args, const QList<QPair<QByteArray, QByteArray>>& Env, const QString& ErrFile)
{
    ProbeRun r;
    std::vector<QByteArray> argStore{SelfPath().toLocal8Bit()};
    for (const QString& a : Args) argStore.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : argStore) argv.push_back(b.data());
    argv.push_back(nullptr);

    std::vector<QByteArray> envStore;
    for (char** e = environ; *e; ++e) {
        const QByteArray kv(*e);
        const QByteArray key = kv.left(kv.indexOf('='));
        bool replaced = false;
        for (const auto& p : Env) replaced = replaced || p.first == key;
        // the XDG folders follow the fresh HOME
        if (!replaced && !key.startsWith("XDG_CONFIG_HOME") && !key.startsWith("XDG_DATA_HOME") &&
            !key.startsWith("XDG_CACHE_HOME") && !key.startsWith("XDG_STATE_HOME"))
            envStore.push_back(kv);
    }
    for (const auto& p : Env) envStore.push_back(p.first + '=' + p.second);
    std::vector<char*> envp;
    for (QByteArray& b : envStore) envp.push_back(b.data());
    envp.push_back(nullptr);

    int fds[2];
    if (pipe(fds) != 0) return r;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    const QByteArray err8 = ErrFile.toLocal8Bit();
    posix_spawn_file_actions_addopen(&fa, 2, err8.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    posix_spawn_file_actions_addclose(&fa, fds[1]);

    pid_t pid = 0;
    const double t0 = monotonicNow();
    const int err = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (err != 0) {
        close(fds[0]);
        return r;
    }

    QByteArray out;
    const double deadline = t0 + 30;
    for (;;) {
        const int left = int((deadline - monotonicNow()) * 1000);
        if (left <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int n = poll(&p, 1, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) continue;
        char buf[512];
        const ssize_t got = read(fds[0], buf, sizeof buf);
        if (got <= 0) break;
        out.append(buf, int(got));
    }
    close(fds[0]);
    int status = 0;
    rusage ru {};
    wait4(pid, &status, 0, &ru);
    r.peakRssKiB = ru.ru_maxrss;
    if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);

    double painted = 0;
    int checked = -1;
    const int at = out.indexOf("painted ");
    if (at >= 0 && std::sscanf(out.constData() + at, "painted %lf checked %d", &painted, &checked) == 2) {
        r.seconds = painted - t0;
        r.checked = checked;
        r.ok = r.exitCode == 0;
    }
    return r;
}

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

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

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
            const ProbeRun r = spawnProbe({floor ? QStringLiteral("floor") : QStringLiteral("probe")},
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
    const double floorMedian = median(floor.times);
    for (const Case& c : Cases) {
        const double med = median(c.times);
        const double mx = c.times.empty() ? 0 : *std::max_element(c.times.begin(), c.times.end());
        std::printf("  %s (%s) %s: median=%.3f s max=%.3f s peak RSS=%ld KiB", Platform.constData(), c.key, c.title,
                    med, mx, c.peakRss);
        if (&c != &floor) std::printf(" excess over floor=%.3f s", med - floorMedian);
        std::printf("\n");
    }
    for (const Case& c : Cases) {
        if (&c == &floor) continue;
        BenchResult r;
        r.oursMedian = median(c.times);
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
    if (mode == "floor") return probeFloor(argv);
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
    if (spawnProbe({QStringLiteral("setup"), dbs}, {{"HOME", homeB.toLocal8Bit()}}, w + QStringLiteral("/setup.err"))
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
