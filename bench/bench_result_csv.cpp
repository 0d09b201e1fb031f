// Result CSV into a file, against the sqlite3 shell's CSV output of the same table.
#include "BenchCommon.h"
#include "StdSQLite3.h"
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// The "ours" side: the arguments of the CSV file export.
int RunOurs(const QString& dbFile, const QString& outFile)
{
    TSQLite3Database db;
    if (!db.Open(dbFile, 0, true, true, false)) {
        std::fprintf(stderr, "%s\n", qPrintable(db.LastError()));
        return 1;
    }
    QFile out(outFile);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
    const bool ok = db.QueryToCSVStream(out, "SELECT * FROM t", false, false, 0, -1, true);
    out.close();
    if (!ok) std::fprintf(stderr, "%s\n", qPrintable(db.LastError()));
    return ok ? 0 : 1;
}

// Drops an earlier file first, since CREATE TABLE would fail on an existing t, then lets the shell
// count x from 1 to rows. Row 5001 becomes 'name 5001', 'street 1, town 54', 1250.25 and 116. The
// comma in place makes each row carry a field that CSV has to quote.
bool MakeTable(const QString& dbFile, int rows)
{
    QFile::remove(dbFile);
    const QString sql = QStringLiteral(
        "CREATE TABLE t(id INTEGER, name TEXT, place TEXT, score REAL, qty INTEGER);"
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<%1) "
        "INSERT INTO t SELECT x, 'name ' || x, 'street ' || (x % 5000) || ', town ' || (x % 97), "
        "x * 0.25, x % 977 FROM c;").arg(rows);
    return RunProcess("sqlite3", {dbFile, sql}).ok;
}

} // namespace

int main(int argc, char** argv)
{
    // The child is recognised before the temporary folder and tables are made, so its process
    // holds only the export and its peak memory is that of the export.
    if (argc == 4 && QByteArray(argv[1]) == "--ours")
        return RunOurs(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));

    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString big = dir.filePath("big.sqlite"), small = dir.filePath("small.sqlite");
    if (!MakeTable(big, 1000000) || !MakeTable(small, 10000)) {
        std::fprintf(stderr, "could not build the tables with the sqlite3 shell\n");
        return 1;
    }
    // Each side has its own file, so both outputs still exist when their sizes are printed at the
    // end.
    const QString oursOut = dir.filePath("ours.csv"), baseOut = dir.filePath("base.csv");
    const QString self = SelfPath();

    BenchSide ours{"ours", nullptr, [&] { return RunProcess(self, {"--ours", big, oursOut}); }};
    BenchSide base{"sqlite3 shell", nullptr, [&] {
                       return RunProcess("sqlite3", {"-csv", "-header", big, "SELECT * FROM t"}, QString(), baseOut);
                   }};
    const BenchResult r = RunInterleaved(ours, base, 5);

    // Memory must not grow with the row count.
    long smallRss = 0;
    // The highest peak of three small runs is the baseline. The large table has 100 times the
    // rows, so an export that kept its rows in memory would show up as growth far above the 10240
    // KiB, or 10 MiB, limit.
    for (int i = 0; i < 3; ++i) {
        const BenchRun s = RunProcess(self, {"--ours", small, dir.filePath("small.csv")});
        smallRss = std::max(smallRss, s.peakRssKiB);
    }
    std::printf("  peak RSS at 10,000 rows: %ld KiB; growth to 1,000,000 rows: %ld KiB (limit 10240)\n", smallRss,
                r.oursRss - smallRss);
    std::printf("  output: ours=%lld bytes base=%lld bytes\n", QFile(oursOut).size(), QFile(baseOut).size());
    PrintBenchLine("result_csv", r, 1.3);
    // The exit code follows the timed comparison alone; memory growth and output sizes are printed
    // for the reader.
    return r.ok ? 0 : 1;
}
