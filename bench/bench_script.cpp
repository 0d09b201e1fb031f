// A script of 100,000 INSERT lines between BEGIN and COMMIT: ExecuteList against the sqlite3
// shell's .read of the same file, each run on a fresh copy of the same database. Only the run
// of the script counts on both sides: ours times ExecuteList of the text in memory (as the
// editor holds it); the shell's time is its process with the script less its process with an
// empty script, taken in the same round.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <cstdio>
#include <sys/resource.h>
#include <vector>
#include "BenchCommon.h"
#include "BenchProbe.h"
#include "StdSQLite3.h"
#include "StdSQLite3Split.h"

namespace {

constexpr int kLines = 100000;
constexpr int kRounds = 9;

bool LoadScript(const QString& file, QString& script)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return false;
    script = QString::fromUtf8(f.readAll());
    return true;
}

long MinorFaults()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return long(u.ru_minflt);
}

// ExecuteList on an open connection: the seconds taken, or a negative exit code.
double TimedList(const QString& db, const QString& script, long* faults = nullptr)
{
    TSQLite3Database d;
    if (!d.Open(db, 0, false, true, false)) return -3;
    const long f0 = MinorFaults();
    QElapsedTimer timer;
    timer.start();
    if (!d.ExecuteList(script)) {
        std::fprintf(stderr, "%s\n", qPrintable(d.LastError()));
        return -4;
    }
    const double t = timer.nsecsElapsed() / 1e9;
    if (faults) *faults = MinorFaults() - f0;
    QString n;
    if (!d.QuerySingleValue(n, "SELECT count(*) FROM t") || n.toInt() != kLines) return -5;
    return t;
}

int RunOurs(const QString& db, const QString& scriptFile)
{
    QString script;
    if (!LoadScript(scriptFile, script)) return 2;
    const double t = TimedList(db, script);
    if (t < 0) return int(-t);
    std::printf("seconds=%.6f\n", t);
    return 0;
}

// Where our time goes, on fresh copies of base: the cut alone, the library's own
// prepare-step-finalize of the cut statements on a bare handle, and ExecuteList whole.
int RunDetail(const QString& base, const QString& scriptFile, const QString& dir)
{
    QString script;
    if (!LoadScript(scriptFile, script)) return 2;
    const QString raw = dir + "/raw.db", list = dir + "/list.db";
    QFile::remove(raw);
    QFile::remove(list);
    if (!QFile::copy(base, raw) || !QFile::copy(base, list)) return 2;

    // first ExecuteList, while the memory is fresh as in the measured runs
    long listFaults = 0;
    const double whole = TimedList(list, script, &listFaults);
    if (whole < 0) return int(-whole);

    QElapsedTimer timer;
    timer.start();
    QStringView text;
    QString buffer;
    std::vector<StdSQLite3Split::TStatementSpan> spans;
    StdSQLite3Split::ReduceToStatementSpans(script, true, text, buffer, spans);
    const double split = timer.nsecsElapsed() / 1e9;

    sqlite3* h = nullptr;
    if (sqlite3_open(raw.toUtf8().constData(), &h) != SQLITE_OK) return 3;
    timer.restart();
    for (const StdSQLite3Split::TStatementSpan& s : spans) {
        const QByteArray sql = (s.inBuffer ? QStringView(buffer).mid(s.start, s.length)
                                           : text.mid(s.start, s.length)).toUtf8();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, sql.constData(), int(sql.size()) + 1, &st, nullptr) != SQLITE_OK) return 3;
        sqlite3_step(st);
        sqlite3_finalize(st);
    }
    const double library = timer.nsecsElapsed() / 1e9;
    sqlite3_close(h);
    std::printf("statements=%d execute_list=%.4f (minor faults %ld) split=%.4f library=%.4f\n", int(spans.size()),
                whole, listFaults, split, library);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--ours") return RunOurs(argv[2], argv[3]);
    if (argc == 5 && QByteArray(argv[1]) == "--detail") return RunDetail(argv[2], argv[3], argv[4]);

    QTemporaryDir tmp;
    const QString base = tmp.filePath("base.db"), run = tmp.filePath("run.db");
    const QString script = tmp.filePath("script.sql"), empty = tmp.filePath("empty.sql");
    const QString out = tmp.filePath("out.txt");
    if (!RunProcess("sqlite3", {base, "CREATE TABLE t(a INTEGER, b TEXT, c REAL);"}).ok) {
        std::fprintf(stderr, "sqlite3 shell missing\n");
        return 1;
    }
    QByteArray body = "BEGIN;\n";
    body.reserve(kLines * 48);
    for (int i = 0; i < kLines; ++i)
        body += QStringLiteral("INSERT INTO t VALUES(%1,'text %1',%1.5);\n").arg(i).toUtf8();
    body += "COMMIT;\n";
    {
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write(body);
        QFile e(empty);
        if (!e.open(QIODevice::WriteOnly)) return 1;
    }
    auto fresh = [&] {
        QFile::remove(run);
        QFile::copy(base, run);
    };
    auto shell = [&](const QString& file) {
        fresh();
        return RunProcess("sqlite3", {run, ".read " + file});
    };

    BenchResult r;
    std::vector<double> ours, shellRead;
    for (int i = -1; i < kRounds; ++i) {  // round -1 warms the cache
        fresh();
        const BenchRun a = RunTimedSelf({"--ours", run, script}, out);
        const BenchRun full = shell(script);
        const BenchRun none = shell(empty);
        if (!a.ok || !full.ok || !none.ok) {
            r.ok = false;
            std::fprintf(stderr, "a run failed (ours %d, shell %d, empty shell %d)\n", a.ok, full.ok, none.ok);
        }
        if (i < 0) continue;
        ours.push_back(a.seconds);
        shellRead.push_back(full.seconds - none.seconds);
        r.oursRss = qMax(r.oursRss, a.peakRssKiB);
        r.baseRss = qMax(r.baseRss, full.peakRssKiB);
    }
    r.oursMedian = MedianOf(ours);
    r.baseMedian = MedianOf(shellRead);
    PrintBenchLine("script", r, 1.0);
    const QString detail = tmp.filePath("detail.txt");
    RunProcess(SelfPath(), {"--detail", base, script, tmp.path()}, QString(), detail);
    if (QFile d(detail); d.open(QIODevice::ReadOnly)) std::printf("  %s", d.readAll().constData());
    return r.ok ? 0 : 1;
}
