// The streaming import of a 1,000,000-row CSV file (written once by the sqlite3 shell) against
// the shell's own ".import --csv". Ours runs the window's format estimate and the import engine
// as Accept does (comma, double quote, UTF-8, header row on, the proposed types, the progress
// window offscreen) and reports its time from the estimate to importFile's return.
// import_tabs: the same rows written with -tabs against the shell's ".import" in tabs mode; the
// estimate then reads the whole file for its quotes. Peak RSS of the whole file is compared with a
// run limited to 100,000 rows, for both destinations.
// import_wide: a file of 20,000 columns through the large-file window's preview, format
// estimate, type analysis and one validation (CSV destination), against the CSV table reader
// reading the same file.
#include "BenchCommon.h"
#include "BenchHome.h"
#include "KProgress.h"
#include "KvdFileImpSheet.h"
#include "KvdFileImpStream.h"
#include "StdSQLite3.h"

#include <QApplication>
#include <QGuiApplication>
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

// One import in this process: dest "table", "csv" or "tabs" (a tab-separated file into a
// table), types "typed" or "text", a row limit.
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
    {
        // the window's format estimate: the quotes of tab-separated text are decided over the
        // whole file
        QFile f(Csv);
        if (!f.open(QIODevice::ReadOnly)) return 2;
        const bool whole = f.size() < KvdFileImpSheet::PreviewBytes;
        const QString preview = KvdFileImpSheet::DecodePreview(f.read(KvdFileImpSheet::PreviewBytes), "UTF-8", whole, err);
        const KvdFileImpSheet::TFormatEstimate fmt =
            KvdFileImpSheet::estimateFileFormat(preview, whole, Csv, "UTF-8", p.Progress);
        s.Sep = KvdFileImpSheet::readCharCode(fmt.ColSep);
        s.Quote = fmt.UseQuotes ? QChar(u'"') : QChar();
        if (s.Sep != (Dest == QLatin1String("tabs") ? QChar(u'\t') : QChar(u',')) || !fmt.UseQuotes) return 2;
    }
    const bool ok = KvdFileImpStream::importFile(Csv, s, *sink, Dest != QLatin1String("csv"), p, err);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (prg) prg->endProgress();
    if (!ok) std::fprintf(stderr, "%s\n", qPrintable(err));
    std::printf("seconds=%.6f\n", seconds);
    return ok ? 0 : 1;
}

// import_wide, our side: the preview of File as the window loads it, analysed and validated.
int RunWideOurs(const QString& File)
{
    // the program has its fonts loaded before a window loads a file: the sheet's character
    // width is measured once here, outside the clock
    TStringGrid().AvgCharWidth();
    QElapsedTimer clock;
    clock.start();
    QFile f(File);
    if (!f.open(QIODevice::ReadOnly)) return 2;
    const bool whole = f.size() < KvdFileImpSheet::PreviewBytes;
    TTextDecoder dec(TTextEncoding::UTF8);
    QString text;
    if (!dec.Decode(f.read(KvdFileImpSheet::PreviewBytes), text, whole)) return 2;
    const KvdFileImpSheet::TFormatEstimate fmt = KvdFileImpSheet::estimateFormat(text);
    KvdFileImpSheet::TParseSettings s;
    s.ColSep = fmt.ColSep;
    s.EOLSep = fmt.EOLSep;
    s.QuoteChar = fmt.QuoteChar;
    s.DoubledSep = fmt.DoubledSep;
    s.UseQuotes = fmt.UseQuotes;
    TStringGrid g(3, 4, 0, 3);
    QString err;
    if (!KvdFileImpSheet::showPreview(g, text, whole, s, err)) return 1;
    KvdFileImpSheet::analyzeTypes(g);
    const KvdFileImpSheet::TValidation v = KvdFileImpSheet::validateSheet(g, true, true, 1, QStringLiteral("All"));
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (!v.Error.isEmpty() || g.ColCount() != 20000) {
        std::fprintf(stderr, "%s (%d columns)\n", qPrintable(v.Error), g.ColCount());
        return 1;
    }
    std::printf("seconds=%.6f\n", seconds);
    return 0;
}

// import_wide, the floor: the CSV table reader over the same file.
int RunWideBase(const QString& File)
{
    QElapsedTimer clock;
    clock.start();
    QFile f(File);
    if (!f.open(QIODevice::ReadOnly)) return 2;
    QString text = QString::fromUtf8(f.readAll());
    TCSVTableRec t;
    SetupCSVConfig(t.Cfg, false, false, false, false, false, u',', u'"');
    ReadCSVTable(text, t);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (!t.Cfg.ErrorDescr.isEmpty() || t.Cfg.ColCount != 20000) return 1;
    std::printf("seconds=%.6f\n", seconds);
    return 0;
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
    if (argc == 3 && (QByteArray(argv[1]) == "wide-ours" || QByteArray(argv[1]) == "wide-base")) {
        QTemporaryDir home;
        UseBenchHome(home.path());
        QGuiApplication app(argc, argv);
        const QString file = QString::fromLocal8Bit(argv[2]);
        return QByteArray(argv[1]) == "wide-ours" ? RunWideOurs(file) : RunWideBase(file);
    }
    QCoreApplication app(argc, argv);
    bool allOk = true;
    {
        // 20,000 columns of one digit each, no header row: one line within the preview
        QTemporaryDir wideDir;
        const QString wide = wideDir.filePath("wide.csv"), wideOut = wideDir.filePath("seconds.txt");
        QByteArray line;
        for (int c = 0; c < 20000; ++c) line += (c ? "," : "") + QByteArray::number(c % 10);
        QFile f(wide);
        if (!f.open(QIODevice::WriteOnly) || f.write(line + "\r\n") != line.size() + 2) return 1;
        f.close();
        const BenchSide oursWide{"preview", nullptr, [&] { return RunTimedSelf({"wide-ours", wide}, wideOut); }};
        const BenchSide baseWide{"CSV table reader", nullptr, [&] { return RunTimedSelf({"wide-base", wide}, wideOut); }};
        const BenchResult r = RunInterleaved(oursWide, baseWide, 5);
        PrintBenchLine(QStringLiteral("import_wide"), r, 5.00);
        allOk = allOk && r.ok;
    }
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

    // the same rows tab-separated, through the whole-file scan of the quotes and the import
    const QString tsv = dir.filePath("big.tsv");
    if (!RunProcess(shell, {"-tabs", "-header", ":memory:", kFixture}, QString(), tsv).ok) {
        std::fprintf(stderr, "cannot write the fixture\n");
        return 1;
    }
    const auto oursTabs = [&](int Limit) {
        BenchRun r = RunProcess(self, {"ours", ourDb, tsv, "tabs", "typed", QString::number(Limit), out}, QString(), report);
        r.seconds = ReadSeconds(report);
        r.ok = r.ok && r.seconds > 0;
        return r;
    };
    const BenchSide tabs{"ours", [&] { FreshDB(shell, ourDb, QString()); }, [&] { return oursTabs(0); }};
    const BenchSide tabsBase{"sqlite3 shell", [&] { FreshDB(shell, baseDb, create); },
                             [&] { return RunProcess(shell, {baseDb, ".mode tabs", ".import --skip 1 " + tsv + " t"}); }};
    r = RunInterleaved(tabs, tabsBase, 5);
    PrintBenchLine(QStringLiteral("import_tabs"), r, 1.00);
    allOk = allOk && r.ok;
    {
        long whole = 0, limited = 0;
        for (int i = 0; i < 3; ++i) {
            FreshDB(shell, ourDb, QString());
            whole = std::max(whole, oursTabs(0).peakRssKiB);
            FreshDB(shell, ourDb, QString());
            limited = std::max(limited, oursTabs(100000).peakRssKiB);
        }
        std::printf("  import_tabs: peak RSS at 100,000 rows %ld KiB, whole file %ld KiB: growth %.1f MiB (limit 8)\n",
                    limited, whole, double(whole - limited) / 1024.0);
    }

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
