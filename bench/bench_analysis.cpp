// The Analysis page's full run on a 2,000-table file (the analyzer, the report's sections,
// space_used and the space list), against the analyzer writing its report and the sqlite3 shell
// running the report's SQL; also the longest gap of a 10 ms timer while the page waits and the
// memory the run takes over the report's size.
#include "BenchCommon.h"
#include "KvdAnalysisReport.h"
#include "KvdAnalyzerRun.h"
#include "StdSQLite3.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {
// The measured side on a fresh copy; the timer's longest gap goes to GapFile.
int runOurs(const QString& File, const QString& GapFile)
{
    TAnalyzerRun run;
    qint64 longest = 0;
    {
        QElapsedTimer since;
        QTimer t;
        QObject::connect(&t, &QTimer::timeout, [&] {
            if (since.isValid()) longest = std::max(longest, since.elapsed());
            since.restart();
        });
        t.start(10);
        run = KvdAnalyzerRun::RunAnalyzer(KvdAnalyzerRun::FindAnalyzer(), File, {}, {});
    }
    if (run.Outcome != TAnalyzerOutcome::Done) return 2;
    // as the page keeps it: the run's lines, shared
    TStringList report = run.Report;
    run.Report.Clear();
    if (KvdAnalysisReport::AnalysisSections(report).isEmpty()) return 3;
    TSQLite3Database db;
    if (!db.Open(File, 0, false, true, false)) return 4;
    QString err;
    if (!KvdAnalysisReport::ImportAnalysisTable(db, report, err)) return 5;
    QList<TSpaceItem> items;
    qint64 scale = 0;
    if (!KvdAnalysisReport::LoadSpaceUsedStats(db, items, scale) || items.size() < 2000) return 6;
    QFile g(GapFile);
    if (g.open(QIODevice::WriteOnly)) g.write(QByteArray::number(longest));
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 4 && QLatin1String(argv[1]) == QLatin1String("--ours"))
        return runOurs(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    // the same program at rest: the file opened, nothing run
    if (argc >= 3 && QLatin1String(argv[1]) == QLatin1String("--idle")) {
        TSQLite3Database db;
        return db.Open(QString::fromLocal8Bit(argv[2]), 0, false, true, false) ? 0 : 4;
    }

    QTemporaryDir dir;
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    const QString analyzer = KvdAnalyzerRun::FindAnalyzer();
    if (shell.isEmpty() || analyzer.isEmpty()) {
        std::fprintf(stderr, "sqlite3 or sqlite3_analyzer missing\n");
        return 1;
    }
    const QString source = dir.filePath(QStringLiteral("tables.db"));
    const QString build = dir.filePath(QStringLiteral("build.sql"));
    {
        QFile f(build);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write("BEGIN;\n");
        for (int i = 0; i < 2000; ++i)
            f.write(QStringLiteral("CREATE TABLE t%1(a INTEGER PRIMARY KEY, b TEXT, c REAL, d INT, e TEXT, f BLOB, "
                                   "g INT, h TEXT); CREATE INDEX t%1_b ON t%1(b); INSERT INTO t%1(b, e) VALUES "
                                   "('x%1', 'y');\n")
                        .arg(i)
                        .toUtf8());
        f.write("COMMIT;\n");
    }
    if (!RunProcess(shell, {source}, build).ok) return 1;
    const QString copy = dir.filePath(QStringLiteral("copy.db"));
    const QString report = dir.filePath(QStringLiteral("report.txt"));
    const QString sqlPart = dir.filePath(QStringLiteral("section3.sql"));
    const QString gap = dir.filePath(QStringLiteral("gap.txt"));
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    auto fresh = [&] {
        QFile::remove(copy);
        QFile::copy(source, copy);
    };
    BenchSide ours{QStringLiteral("analysis page"), fresh,
                   [&] { return RunProcess(SelfPath(), {QStringLiteral("--ours"), copy, gap}); }};
    BenchSide base{QStringLiteral("sqlite3_analyzer + sqlite3"), fresh, [&] {
                       BenchRun a = RunProcess(analyzer, {copy}, QString(), report);
                       // the report's SQL part, from its BEGIN on
                       QFile r(report), s(sqlPart);
                       if (r.open(QIODevice::ReadOnly) && s.open(QIODevice::WriteOnly)) {
                           const QByteArray all = r.readAll();
                           const qsizetype b = all.indexOf("\nBEGIN;");
                           s.write(b < 0 ? QByteArray() : all.mid(b + 1));
                       }
                       s.close();
                       const BenchRun q = RunProcess(shell, {copy}, sqlPart, out);
                       a.seconds += q.seconds;
                       a.peakRssKiB = std::max(a.peakRssKiB, q.peakRssKiB);
                       a.ok = a.ok && q.ok;
                       return a;
                   }};
    const BenchResult r = RunInterleaved(ours, base, 5);
    PrintBenchLine(QStringLiteral("analysis"), r, 1.5);
    QFile g(gap);
    const qint64 longest = g.open(QIODevice::ReadOnly) ? g.readAll().toLongLong() : -1;
    std::printf("  longest timer gap while waiting: %lld ms (target under 250 ms)\n", static_cast<long long>(longest));
    // memory: our peak over the same program's at rest, against the report's size
    fresh();
    const BenchRun bare = RunProcess(SelfPath(), {QStringLiteral("--idle"), copy});
    const double rise = double(r.oursRss - bare.peakRssKiB) / 1024.0;
    const double rep = double(QFileInfo(report).size()) / 1048576.0;
    std::printf("bench analysis_memory: rise=%.1f MiB report=%.1f MiB ratio=%.2f target=4.00\n", rise, rep,
                rep > 0 ? rise / rep : 0);
    return r.ok ? 0 : 1;
}
