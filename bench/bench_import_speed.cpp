// The streaming import of a 1,000,000-row CSV file (written once by the sqlite3 shell) against
// the shell's own ".import --csv". Ours runs the import engine as Accept does (comma, double
// quote, UTF-8, header row on, the proposed types, the progress window offscreen) and reports
// its time from importFile's call to its return. Peak RSS of the whole file is compared with a
// run limited to 100,000 rows, for both destinations.
#include "BenchCommon.h"
#include "BenchHome.h"
#include "KProgress.h"
#include "KvdFileImpStream.h"
#include "StdSQLite3.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

namespace {
const char* const kFixture =
    "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM c WHERE i<1000000) SELECT i AS id, 'name'||i AS name, "
    "'a, '||(i%1000) AS note, i*0.25 AS price, i%1000 AS qty FROM c";
const QStringList kNames{"id", "name", "note", "price", "qty"};
const QStringList kTyped{"INTEGER", "TEXT", "TEXT", "REAL", "INTEGER"};
const QStringList kText{"TEXT", "TEXT", "TEXT", "TEXT", "TEXT"};

// One import in this process: dest "table" or "csv", types "typed" or "text", a row limit.
int RunOurs(const QString& Db, const QString& Csv, const QString& Dest, bool Typed, int Limit, const QString& Out)
{
    TSQLite3Database db;
    if (!db.Open(Db, 0, false, false, false)) return 2;
    KvdFileImpStream::TSettings s;
    s.Names = kNames;
    s.Types = Typed ? kTyped : kText;
    s.HeaderRow = true;
    s.ImpRows = Limit;
    std::unique_ptr<KvdFileImpStream::TRowSink> sink =
        Dest == QLatin1String("csv") ? KvdFileImpStream::CSVFileSink(Out) : KvdFileImpStream::TableSink(db, "big");
    QPointer<TKProgress> prg =
        ShowProgress(QStringLiteral("Converting File Data..."), false, true, true, true, 0x00458898, 0x00224450);
    KvdFileImpStream::TPorts p;
    p.Progress = [&prg](qint64 Done, qint64 Total) {
        return !prg || prg->advanceIfNotCancelled(0, double(Done) / double(Total), QString());
    };
    QString err;
    QElapsedTimer clock;
    clock.start();
    const bool ok = KvdFileImpStream::importFile(Csv, s, *sink, Dest != QLatin1String("csv"), p, err);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (prg) prg->endProgress();
    if (!ok) std::fprintf(stderr, "%s\n", qPrintable(err));
    std::printf("seconds=%.6f\n", seconds);
    return ok ? 0 : 1;
}

double ReadSeconds(const QString& File)
{
    QFile f(File);
    double s = 0;
    if (f.open(QIODevice::ReadOnly)) std::sscanf(f.readAll().constData(), "seconds=%lf", &s);
    return s;
}

bool FreshDB(const QString& Shell, const QString& Db, const QString& Create)
{
    QFile::remove(Db);
    return RunProcess(Shell, {Db, Create.isEmpty() ? QStringLiteral("PRAGMA user_version = 0;") : Create}).ok;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc == 8 && QByteArray(argv[1]) == "ours") {
        QTemporaryDir home;
        UseBenchHome(home.path());
        QApplication app(argc, argv);
        const auto arg = [argv](int i) { return QString::fromLocal8Bit(argv[i]); };
        return RunOurs(arg(2), arg(3), arg(4), arg(5) == QLatin1String("typed"), arg(6).toInt(), arg(7));
    }
    QCoreApplication app(argc, argv);
    const QString shell = QStandardPaths::findExecutable("sqlite3");
    if (shell.isEmpty()) {
        std::fprintf(stderr, "the sqlite3 shell is not installed\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString csv = dir.filePath("big.csv"), ourDb = dir.filePath("ours.db"), baseDb = dir.filePath("base.db");
    const QString out = dir.filePath("out.csv"), report = dir.filePath("report.txt");
    if (!RunProcess(shell, {"-csv", "-header", ":memory:", kFixture}, QString(), csv).ok) {
        std::fprintf(stderr, "cannot write the fixture\n");
        return 1;
    }
    std::printf("  fixture: %lld bytes\n", static_cast<long long>(QFileInfo(csv).size()));
    const QString self = SelfPath();
    const auto ours = [&](const QString& Dest, const QString& Types, int Limit) {
        BenchRun r = RunProcess(self, {"ours", ourDb, csv, Dest, Types, QString::number(Limit), out}, QString(), report);
        r.seconds = ReadSeconds(report);
        r.ok = r.ok && r.seconds > 0;
        return r;
    };
    const QString create = "CREATE TABLE t(\"id\" INTEGER, \"name\" TEXT, \"note\" TEXT, \"price\" REAL, \"qty\" INTEGER);";
    bool allOk = true;

    const BenchSide typed{"ours", [&] { FreshDB(shell, ourDb, QString()); }, [&] { return ours("table", "typed", 0); }};
    const BenchSide typedBase{"sqlite3 shell", [&] { FreshDB(shell, baseDb, create); },
                              [&] { return RunProcess(shell, {baseDb, ".import --csv --skip 1 " + csv + " t"}); }};
    BenchResult r = RunInterleaved(typed, typedBase, 5);
    PrintBenchLine(QStringLiteral("import_typed"), r, 1.00);
    allOk = allOk && r.ok;

    const BenchSide text{"ours", [&] { FreshDB(shell, ourDb, QString()); }, [&] { return ours("table", "text", 0); }};
    const BenchSide textBase{"sqlite3 shell", [&] { FreshDB(shell, baseDb, QString()); },
                             [&] { return RunProcess(shell, {baseDb, ".import --csv " + csv + " t"}); }};
    r = RunInterleaved(text, textBase, 5);
    std::printf("  import_text (no target): ours=%.3f base=%.3f ratio=%.2f\n", r.oursMedian, r.baseMedian,
                r.baseMedian > 0 ? r.oursMedian / r.baseMedian : 0);
    allOk = allOk && r.ok;

    const BenchSide toCsv{"ours", [&] { QFile::remove(out); }, [&] { return ours("csv", "typed", 0); }};
    r = RunInterleaved(toCsv, textBase, 5);
    std::printf("  import_csv_file (no target): ours=%.3f base=%.3f ratio=%.2f\n", r.oursMedian, r.baseMedian,
                r.baseMedian > 0 ? r.oursMedian / r.baseMedian : 0);
    allOk = allOk && r.ok;

    for (const char* dest : {"table", "csv"}) {
        long whole = 0, limited = 0;
        for (int i = 0; i < 3; ++i) {
            FreshDB(shell, ourDb, QString());
            whole = std::max(whole, ours(dest, "typed", 0).peakRssKiB);
            FreshDB(shell, ourDb, QString());
            limited = std::max(limited, ours(dest, "typed", 100000).peakRssKiB);
        }
        std::printf("  import_%s: peak RSS at 100,000 rows %ld KiB, whole file %ld KiB: growth %.1f MiB (limit 8)\n", dest,
                    limited, whole, double(whole - limited) / 1024.0);
    }
    return allOk ? 0 : 1;
}
