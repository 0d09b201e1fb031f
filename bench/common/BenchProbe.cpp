/*
 * Measures the time from starting a process to its window's first paint, with one clock reading on
 * each side. SpawnProbe notes the time, starts this executable again and reads its output through
 * a pipe; in the child, TFirstPaintProbe prints its line and ends the event loop. The subtraction
 * works because CLOCK_MONOTONIC is the same for all processes of the system. The printed line and
 * the sscanf pattern have to change together.
 */
#include "BenchProbe.h"
#include "BenchCommon.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

double MonotonicNow()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double MedianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

TFirstPaintProbe::TFirstPaintProbe(std::function<bool()> Ready, std::function<int()> Checked)
    : fReady(std::move(Ready)), fChecked(std::move(Checked))
{
}

bool TFirstPaintProbe::eventFilter(QObject* o, QEvent* e)
{
    // fDone keeps later paints from printing a second line. The filter sees the event before the
    // widget does, and the base call below lets the painting go on.
    if (!fDone && e->type() == QEvent::Paint && fReady()) {
        fDone = true;
        // The clock is read before fChecked runs, so the check's cost stays out of the figure.
        const double t = MonotonicNow();
        std::printf("painted %.9f checked %d\n", t, fChecked());
        std::fflush(stdout);
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    }
    return QObject::eventFilter(o, e);
}

int ProbeFloor(char** argv)
{
    // QApplication keeps a reference to argc, so it has to outlive app; the value 1 hides the
    // probe's own arguments from Qt.
    int argc = 1;
    QApplication app(argc, argv);
    QWidget w;
    TFirstPaintProbe probe([] { return true; }, [] { return 0; });
    w.installEventFilter(&probe);
    w.resize(400, 300);
    w.show();
    return app.exec();
}

ProbeRun SpawnProbe(const QStringList& Args, const QList<QPair<QByteArray, QByteArray>>& Env, const QString& ErrFile)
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
    // Env comes last, so an XDG folder named there is still passed on although the loop dropped
    // the inherited one.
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
    const double t0 = MonotonicNow();
    const int err = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    // Without closing the parent's write end, read would never report the end of the output after
    // the child exits.
    close(fds[1]);
    if (err != 0) {
        close(fds[0]);
        return r;
    }

    QByteArray out;
    // The child gets 30 seconds in all, however often it writes.
    const double deadline = t0 + 30;
    for (;;) {
        const int left = int((deadline - MonotonicNow()) * 1000);
        if (left <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int n = poll(&p, 1, left);
        if (n < 0 && errno == EINTR) continue;
        // A timeout goes round again, where left has run out and the child is killed.
        if (n <= 0) continue;
        char buf[512];
        const ssize_t got = read(fds[0], buf, sizeof buf);
        if (got <= 0) break;
        out.append(buf, int(got));
    }
    close(fds[0]);
    int status = 0;
    rusage ru {};
    // This also collects a killed child, whose exitCode stays -1.
    wait4(pid, &status, 0, &ru);
    r.peakRssKiB = ru.ru_maxrss;
    if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);

    double painted = 0;
    int checked = -1;
    // Searching for the word skips anything printed before it.
    const int at = out.indexOf("painted ");
    if (at >= 0 && std::sscanf(out.constData() + at, "painted %lf checked %d", &painted, &checked) == 2) {
        // Started at 100.00 and painted at 100.35 gives 0.35 s.
        r.seconds = painted - t0;
        r.checked = checked;
        r.ok = r.exitCode == 0;
    }
    return r;
}
