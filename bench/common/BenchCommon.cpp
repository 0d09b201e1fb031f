/*
 * Starts programs as child processes and turns their times into medians and a ratio. RunProcess
 * does the work for the rest: RunTimedSelf and MakeBackupSourceDB call it directly, while
 * RunInterleaved only calls the functions its two sides bring along. Failure travels in the ok
 * flags, and the figures of a failed run still enter the medians, so callers have to look at ok.
 */
#include "BenchCommon.h"
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

BenchRun RunProcess(const QString& program, const QStringList& args,
                    const QString& stdinFile, const QString& stdoutFile)
{
    BenchRun r;
    // store owns the bytes argv points into, so argv is filled only once store has stopped
    // growing.
    std::vector<QByteArray> store;
    store.push_back(program.toLocal8Bit());
    for (const QString& a : args) store.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : store) argv.push_back(b.data());
    argv.push_back(nullptr);
    const QByteArray in = stdinFile.toLocal8Bit(), out = stdoutFile.toLocal8Bit();

    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!in.isEmpty()) { int fd = open(in.constData(), O_RDONLY); if (fd >= 0) { dup2(fd, 0); close(fd); } }
        if (!out.isEmpty()) { int fd = open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644); if (fd >= 0) { dup2(fd, 1); close(fd); } }
        execvp(argv[0], argv.data());
        // _exit skips the flushing of stdio buffers copied from the parent, which would print
        // their text twice. The 127 makes ok false.
        _exit(127);
    }
    if (pid < 0) return r;
    int status = 0;
    struct rusage ru {};
    // wait4 reports the usage of this one child, where getrusage would mix in earlier children.
    wait4(pid, &status, 0, &ru);
    const auto t1 = std::chrono::steady_clock::now();
    r.seconds = std::chrono::duration<double>(t1 - t0).count();
    r.peakRssKiB = ru.ru_maxrss;
    r.cpuSeconds = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

static double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // An even count gives the upper of the two middle values: index 2 of 4.
    return v[v.size() / 2];
}

BenchResult RunInterleaved(const BenchSide& ours, const BenchSide& base, int runs)
{
    BenchResult res;
    std::vector<double> a, b;
    std::vector<double> ra, rb;
    // The times of run -1 are dropped, but its failure still clears ok.
    for (int i = -1; i < runs; ++i) {  // run -1 warms the cache
        for (const BenchSide* s : {&base, &ours}) {
            if (s->prepare) s->prepare();
            const BenchRun r = s->run();
            if (!r.ok) { res.ok = false; std::fprintf(stderr, "%s failed\n", qPrintable(s->label)); }
            if (i < 0) continue;
            (s == &ours ? a : b).push_back(r.seconds);
            (s == &ours ? ra : rb).push_back(double(r.peakRssKiB));
        }
    }
    res.oursMedian = median(a);
    res.baseMedian = median(b);
    // runs has to be at least 1, as an empty list has no largest element.
    res.oursRss = long(*std::max_element(ra.begin(), ra.end()));
    res.baseRss = long(*std::max_element(rb.begin(), rb.end()));
    return res;
}

void PrintBenchLine(const QString& name, const BenchResult& r, double target)
{
    // A base median of 0 gives ratio 0 instead of a division by zero.
    const double ratio = r.baseMedian > 0 ? r.oursMedian / r.baseMedian : 0;
    std::printf("  peak RSS: ours=%ld KiB base=%ld KiB\n", r.oursRss, r.baseRss);
    std::printf("bench %s: ours=%.3f base=%.3f ratio=%.2f target=%.2f%s\n", qPrintable(name),
                r.oursMedian, r.baseMedian, ratio, target, r.ok ? "" : " (a run failed)");
    std::fflush(stdout);
}

QString SelfPath()
{
    char buf[4096];
    // readlink writes no terminating zero, so one byte is kept free for it.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return QString();
    buf[n] = 0;
    return QString::fromLocal8Bit(buf);
}

BenchRun RunTimedSelf(const QStringList& Args, const QString& Out)
{
    BenchRun r = RunProcess(SelfPath(), Args, QString(), Out);
    QFile f(Out);
    const QByteArray s = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
    if (!s.startsWith("seconds=")) r.ok = false;
    // "seconds=" is 8 characters long, so "seconds=1.25" gives 1.25.
    r.seconds = s.mid(8).toDouble();
    return r;
}

bool MakeBackupSourceDB(const QString& File)
{
    // The arguments reach the program without a command shell, so the SQL needs no extra quoting.
    const BenchRun made = RunProcess("sqlite3", {File,
        "PRAGMA page_size=4096; CREATE TABLE t(a INTEGER, b BLOB);"
        "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM c WHERE i < 1900000)"
        " INSERT INTO t SELECT i, randomblob(90) FROM c;"});
    if (!made.ok) {
        std::fprintf(stderr, "could not make the source with the sqlite3 shell\n");
        return false;
    }
    std::printf("  source: %lld bytes\n", static_cast<long long>(QFile(File).size()));
    return true;
}
