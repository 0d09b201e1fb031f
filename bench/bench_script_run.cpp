// The script editor on a Chinook copy with a script of 100,000 statements between BEGIN; and
// COMMIT; (invoices with their lines, grouped SELECTs, now and then all of Track and an UPDATE
// with a multi-line literal), against the sqlite3 shell doing the run's own work:
// - script_run: the Run click until the run has ended, its log closed and the window ready for
//   input, against the shell on the same file with foreign keys on, .echo on, .output into a
//   file and .read of the script in the run's shape (BEGIN IMMEDIATE TRANSACTION;, the items as
//   the runner rewrites them, COMMIT;), made once from the runner's own rewrite rules;
// - script_run_plain (informational): the same run against the plain shell's .read of the script;
// - script_open: OpenScriptEditor until the list is filled (cut, list, parameter scan);
// - script_run_memory: the peak RSS rise of that run with one more SELECT of 1,000,000 rows,
//   against the same run without it.
// Each side runs in a process of its own on a fresh copy, the editor with a fresh cache; the
// rounds interleave the sides, and CPU time is shown beside wall time.
// An informational floor: the library alone on the same file, as our connections run it (foreign
// keys on), every statement prepared and stepped and every value read as text, nothing written.
#include "BenchCommon.h"
#include "BenchHome.h"
#include "BenchProbe.h"
#include "Dialogs.h"
#include "KvdScript.h"
#include "KvdScriptCache.h"
#include "KvdScriptRun.h"
#include "ProcMemory.h"
#include "StdSQLite3.h"
#include "StdSQLite3Schema.h"

#include <QPushButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QPointer>
#include <cstdio>
#include <sqlite3.h>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kBlocks = 10000;   // ten statements each

double CpuSeconds()
{
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

QByteArray MakeScript(bool BigSelect)
{
    QByteArray s = "BEGIN;\n";
    s.reserve(kBlocks * 1100);
    for (int j = 0; j < kBlocks; ++j) {
        const QByteArray id = QByteArray::number(1001 + j);
        s += "INSERT INTO Invoice (InvoiceId, CustomerId, InvoiceDate, BillingCity, Total) VALUES (" + id +
             ", 7, '2026-01-01', 'Oslo', 0);\n";
        for (int k = 1; k <= 8; ++k)
            s += "INSERT INTO InvoiceLine (InvoiceId, TrackId, UnitPrice, Quantity) VALUES (" + id + ", " +
                 QByteArray::number(1 + (j * 8 + k) % 3500) + ", 0.99, " + QByteArray::number(1 + (k % 2)) + ");\n";
        if (j == 0)
            s += "CREATE TRIGGER upd_total AFTER INSERT ON InvoiceLine BEGIN UPDATE Invoice SET Total = Total + "
                 "CASE WHEN NEW.Quantity > 1 THEN NEW.UnitPrice * NEW.Quantity ELSE NEW.UnitPrice END WHERE "
                 "InvoiceId = NEW.InvoiceId; END;\n";
        else if (j % 1000 == 500)
            s += "SELECT * FROM Track;\n";
        else if (j % 1000 == 999)
            s += "UPDATE Invoice SET BillingAddress = 'line one\n\n  line three, " + id + "' WHERE InvoiceId = " +
                 id + ";\n";
        else
            s += "SELECT BillingCity, count(*), sum(Total) FROM Invoice WHERE InvoiceId BETWEEN " +
                 QByteArray::number(j % 400) + " AND " + QByteArray::number(j % 400 + 40) +
                 " GROUP BY BillingCity;\n";
    }
    if (BigSelect)
        s += "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 1000000) "
             "SELECT i, 'row ' || i FROM c;\n";
    s += "COMMIT;\n";
    return s;
}

bool WriteFile(const QString& Name, const QByteArray& Data)
{
    QFile f(Name);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(Data) == Data.size();
}

// The progress window hides when the run closes: its log is closed then.
struct TRunEndWatch : QObject {
    QElapsedTimer* clock = nullptr;
    double at = -1;
    long hwm = -1;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Hide && at < 0 && o->inherits("TKProgress")) {
            at = double(clock->nsecsElapsed()) / 1e9;
            hwm = ProcStatusKiB("VmHWM:");
        }
        return false;
    }
};

// One editor process: open, then Run. Prints "open=<s> run=<s> rise=<KiB> after=<s>".
int RunOurs(QApplication& app, const QString& DB, const QString& Script)
{
    setMessgResponder([](const MessgPrompt& p) { return p.HasButton(mrYes) ? MessgAnswer::Yes() : MessgAnswer::Ok(); });

    QElapsedTimer clock;
    clock.start();
    QPointer<TfrmKvdScript> w = OpenScriptEditor(DB, Script, QString());
    const double open = double(clock.nsecsElapsed()) / 1e9;
    if (!w) return 3;
    const int items = w->fRunGrid.RowCount() - 1;
    w->rbEndMode[0]->setChecked(true);   // Active: commit without a question
    // the window painted before the click, so that its first paint is no part of the run
    QElapsedTimer settle;
    settle.start();
    while (!settle.hasExpired(300)) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    TRunEndWatch watch;
    watch.clock = &clock;
    app.installEventFilter(&watch);
    const long rss0 = ProcStatusKiB("VmRSS:");
    ResetPeakMemory();
    const double cpu0 = CpuSeconds();
    clock.restart();
    w->btnRun->click();
    const double click = double(clock.nsecsElapsed()) / 1e9;
    const double cpu = CpuSeconds() - cpu0;
    app.removeEventFilter(&watch);
    if (watch.at < 0) {
        watch.at = click;
        watch.hwm = ProcStatusKiB("VmHWM:");
    }

    QFile log(QFileInfo(Script).path() + "/" + QFileInfo(Script).completeBaseName() + ".output.txt");
    const QByteArray text = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    if (!text.contains("[Success]    Script Success.") || !text.contains("[Success]    Transaction Committed.")) {
        std::fprintf(stderr, "the run did not succeed:\n%s\n", text.right(2000).constData());
        return 4;
    }
    std::printf("open=%.6f run=%.6f rise=%ld after=%.6f items=%d log=%lld click=%.6f cpu=%.6f\n", open, watch.at,
                watch.hwm - rss0, click - watch.at, items, static_cast<long long>(text.size()), click, cpu);
    w->fModified = false;
    delete w.data();
    return 0;
}

// "--shape script out cache": the script cut as the editor cuts it, each item as the runner
// rewrites it, between the transaction the run opens and its commit.
int RunShape(const QString& Script, const QString& Out, const QString& CacheFile)
{
    TSQLite3Database dbs;
    TKvdScriptCache cache(dbs);
    if (!cache.openCache(CacheFile)) return 2;
    cache.setScript(Script);
    bool reused = false;
    if (cache.openScript(reused) <= 0) return 3;
    TStringList items;
    if (!dbs.QuerySingleColumn(items,
                               QStringLiteral("SELECT SQLEdit FROM %1 WHERE Status > 0 ORDER BY Srt;")
                                   .arg(QuoteIdent(cache.itemTable(), false, true)),
                               0, false))
        return 4;
    sqlite3* h = nullptr;
    if (sqlite3_open(":memory:", &h) != SQLITE_OK) return 4;
    QByteArray s = "BEGIN IMMEDIATE TRANSACTION;\n";
    for (int k = 0; k < items.Count(); ++k) {
        const QString tx = TKvdScriptRun::TransactionReplacement(h, items[k]);
        s += (tx.isEmpty() ? items[k] : tx).toUtf8() + '\n';
    }
    sqlite3_close(h);
    s += "COMMIT;\n";
    return WriteFile(Out, s) ? 0 : 5;
}

// "--floor db script": prints "<seconds> <statements>" for the loop over the file's statements.
int RunFloor(const char* DB, const QString& Script)
{
    QFile f(Script);
    if (!f.open(QIODevice::ReadOnly)) return 2;
    const QByteArray text = f.readAll();
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(DB, &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) return 3;
    sqlite3_exec(h, "PRAGMA foreign_keys=1;", nullptr, nullptr, nullptr);
    QElapsedTimer clock;
    clock.start();
    const char* p = text.constData();
    int statements = 0;
    while (*p) {
        sqlite3_stmt* st = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(h, p, -1, &st, &tail) != SQLITE_OK) {
            std::fprintf(stderr, "%s\n", sqlite3_errmsg(h));
            return 4;
        }
        if (!st) break;
        ++statements;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            for (int c = 0, n = sqlite3_column_count(st); c < n; ++c) sqlite3_column_text(st, c);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) return 5;
        p = tail;
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    sqlite3_close(h);
    std::printf("%.6f %d\n", seconds, statements);
    return 0;
}

struct TOurs {
    bool ok = false;
    long peakKiB = 0;
    double open = 0, run = 0, after = 0, click = 0, cpu = 0;
    long rise = 0;
    int items = 0;
    qint64 log = 0;
};

TOurs ParseOurs(const BenchRun& r, const QString& Out)
{
    TOurs o;
    QFile f(Out);
    const QByteArray s = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
    for (const QByteArray& kv : s.split(' ')) {
        const qsizetype eq = kv.indexOf('=');
        const QByteArray k = kv.left(eq), v = kv.mid(eq + 1);
        if (k == "open") o.open = v.toDouble();
        if (k == "run") o.run = v.toDouble();
        if (k == "after") o.after = v.toDouble();
        if (k == "rise") o.rise = v.toLong();
        if (k == "items") o.items = v.toInt();
        if (k == "log") o.log = v.toLongLong();
        if (k == "click") o.click = v.toDouble();
        if (k == "cpu") o.cpu = v.toDouble();
    }
    o.ok = r.ok && s.startsWith("open=");
    o.peakKiB = r.peakRssKiB;
    return o;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "--floor") return RunFloor(argv[2], QString::fromLocal8Bit(argv[3]));
    if (argc == 5 && QByteArray(argv[1]) == "--shape")
        return RunShape(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
    if (argc == 5 && QByteArray(argv[1]) == "--ours") {
        UseBenchHome(argv[4]);
        QApplication app(argc, argv);
        return RunOurs(app, argv[2], argv[3]);
    }

    QTemporaryDir tmp;
    const QString base = LODESTAFF_CHINOOK;
    const QString db = tmp.filePath("copy.db"), script = tmp.filePath("script.sql"), big = tmp.filePath("big.sql");
    const QString shaped = tmp.filePath("shaped.sql"), driver = tmp.filePath("driver.txt");
    const QString shellOut = tmp.filePath("shell.output.txt");
    const QString out = tmp.filePath("ours.txt");
    if (!WriteFile(script, MakeScript(false)) || !WriteFile(big, MakeScript(true))) return 1;
    if (!RunProcess("sqlite3", {":memory:", "SELECT 1;"}, QString(), "/dev/null").ok) {
        std::fprintf(stderr, "sqlite3 shell missing\n");
        return 1;
    }
    if (!RunProcess(SelfPath(), {"--shape", script, shaped, tmp.filePath("shape-cache.sqlitedb")}).ok) {
        std::fprintf(stderr, "could not make the script in the run's shape\n");
        return 1;
    }
    // the shell's side of the same work: foreign keys, every statement echoed and every result
    // written to a file, the run's transaction
    if (!WriteFile(driver, "PRAGMA foreign_keys=ON;\n.echo on\n.output " + shellOut.toUtf8() + "\n.read " +
                               shaped.toUtf8() + "\n"))
        return 1;
    std::printf("  script: %lld bytes, %d statements between BEGIN; and COMMIT;; in the run's shape %lld bytes\n",
                static_cast<long long>(QFileInfo(script).size()), kBlocks * 10,
                static_cast<long long>(QFileInfo(shaped).size()));
    int homes = 0;
    auto fresh = [&] {
        QFile::remove(db);
        if (!QFile::copy(base, db)) std::fprintf(stderr, "could not copy %s\n", qPrintable(base));
        QFile(db).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    };
    auto ours = [&](const QString& file) {
        fresh();
        const QString home = tmp.filePath("home" + QString::number(++homes));
        QDir().mkpath(home);
        return ParseOurs(RunProcess(SelfPath(), {"--ours", db, file, home}, QString(), out), out);
    };

    constexpr int kRounds = 9;
    bool ok = true;
    std::vector<double> shell, shellCpu, plain, plainCpu, floorTimes, open, run, runCpu, after, rise, withBig, bigRun;
    TOurs last;
    long shellRss = 0, oursRss = 0;
    qint64 shellLog = 0;
    for (int i = -1; i < kRounds; ++i) {  // round -1 warms the cache
        fresh();
        const BenchRun b = RunProcess("sqlite3", {db}, driver, "/dev/null");
        shellLog = QFileInfo(shellOut).size();
        fresh();
        const BenchRun p = RunProcess("sqlite3", {db, ".read " + script}, QString(), "/dev/null");
        fresh();
        const QString floorOut = tmp.filePath("floor.txt");
        const BenchRun l = RunProcess(SelfPath(), {"--floor", db, script}, QString(), floorOut);
        QFile lf(floorOut);
        const double floorSeconds = lf.open(QIODevice::ReadOnly) ? lf.readAll().split(' ').value(0).toDouble() : -1;
        const TOurs a = ours(script);
        const TOurs m = ours(big);
        if (!l.ok || floorSeconds <= 0) std::fprintf(stderr, "the floor's run failed\n");
        if (!b.ok || !p.ok || !a.ok || !m.ok) {
            ok = false;
            std::fprintf(stderr, "a run failed (shell in the run's shape %d, plain shell %d, ours %d, ours with the big "
                                 "SELECT %d)\n",
                         b.ok, p.ok, a.ok, m.ok);
        }
        std::printf("  round %d: shell %.3f s (cpu %.3f s), plain shell %.3f s; floor %.3f s; ours open %.3f s, run "
                    "%.3f s (cpu %.3f s), rise %ld KiB; with the big SELECT run %.3f s, rise %ld KiB\n",
                    i, b.seconds, b.cpuSeconds, p.seconds, floorSeconds, a.open, a.click, a.cpu, a.rise, m.click,
                    m.rise);
        std::fflush(stdout);
        if (i < 0) continue;
        shell.push_back(b.seconds);
        shellCpu.push_back(b.cpuSeconds);
        plain.push_back(p.seconds);
        plainCpu.push_back(p.cpuSeconds);
        floorTimes.push_back(floorSeconds);
        open.push_back(a.open);
        run.push_back(a.click);
        runCpu.push_back(a.cpu);
        after.push_back(a.after);
        rise.push_back(double(a.rise) / 1024.0);
        withBig.push_back(double(m.rise) / 1024.0);
        bigRun.push_back(m.click);
        shellRss = std::max(shellRss, b.peakRssKiB);
        oursRss = std::max(oursRss, a.peakKiB);
        last = a;
    }
    BenchResult r;
    r.ok = ok;
    r.baseMedian = MedianOf(shell);
    r.oursMedian = MedianOf(run);
    r.oursRss = oursRss;
    r.baseRss = shellRss;
    PrintBenchLine("script_run", r, 1.00);
    std::printf("  cpu: ours=%.3f base=%.3f ratio=%.2f; the shell's output file %lld bytes, our log %lld bytes\n",
                MedianOf(runCpu), MedianOf(shellCpu), MedianOf(runCpu) / std::max(1e-9, MedianOf(shellCpu)),
                static_cast<long long>(shellLog), static_cast<long long>(last.log));
    std::printf("bench script_run_plain: ours=%.3f base=%.3f ratio=%.2f (informational: the plain shell's .read, "
                "no foreign keys, no output, no transaction; cpu base=%.3f)\n",
                r.oursMedian, MedianOf(plain), r.oursMedian / std::max(1e-9, MedianOf(plain)), MedianOf(plainCpu));
    std::printf("  floor: the library alone, foreign keys on, every value read, nothing written: %.3f s, %.2f of the "
                "base\n",
                MedianOf(floorTimes), MedianOf(floorTimes) / std::max(1e-9, r.baseMedian));
    std::printf("  %d items; of the run, the log shown and the list brought up to date after the log closed: %.3f s\n",
                last.items, MedianOf(after));
    r.oursMedian = MedianOf(open);
    r.baseMedian = MedianOf(plain);
    PrintBenchLine("script_open", r, 2.00);
    BenchResult mem;
    mem.ok = ok;
    mem.oursMedian = MedianOf(withBig);
    mem.baseMedian = MedianOf(rise);
    PrintBenchLine("script_run_memory", mem, 1.10);
    std::printf("  run's peak RSS rise in MiB (per 100,000 items: %.1f MiB); the run with 1,000,000 rows more took "
                "%.3f s\n",
                mem.baseMedian * 100000.0 / std::max(1, last.items), MedianOf(bigRun));
    return ok ? 0 : 1;
}
