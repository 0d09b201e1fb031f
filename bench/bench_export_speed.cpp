// The stream exports against the sqlite3 shell on the same 1,000,000-row file: JSON,
// INSERT statements (64 rows each) and the database script. Each side runs in its own
// process; peak RSS at 1,000,000 rows is compared with the peak at 100,000 rows.
#include "BenchCommon.h"
#include "BenchExportFile.h"
#include "StdSQLite3.h"
#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Times three export forms, each written by a child process of this program and by the sqlite3
// shell from the same file. The child, started with the word ours, a form, a database and an
// output path, ends up here; a form it doesn't know leaves ok false and gives exit code 1. The
// parent builds a large and a small file, runs both sides on the large one, then the child once
// more on the small one to see how memory grows with the row count.
int ours(const QString& form, const QString& dbPath, const QString& outPath)
{
    TSQLite3Database db;
    if (!db.Open(dbPath, 0, true, true, false)) return 2;
    if (form == "script") return db.ExportDBScript(outPath, 16384, true) ? 0 : 1;
    QFile f(outPath);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 3;
    bool ok = false;
    if (form == "json") ok = db.QueryToJSONStream(f, "select * from t", 0, true);
    if (form == "insert") ok = db.QueryToSQLStream(f, "select * from t", seoINSERT, selSQLite, "t", 64, 0);
    return ok ? 0 : 1;
}

// One export to measure. The name is also the child's form argument and the end of the printed
// label; the reference is only printed, while the target goes to the result line.
struct Form {
    const char* name;
    QStringList shellArgs;   // after the database path
    double reference;        // shell time of the reference run, seconds
    double target;           // the ratio to reach
};

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && QByteArray(argv[1]) == "ours") {
        QCoreApplication app(argc, argv);
        return ours(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
    }
    QCoreApplication app(argc, argv);
    const QString shell = QStandardPaths::findExecutable("sqlite3");
    if (shell.isEmpty()) {
        std::fprintf(stderr, "the sqlite3 shell is not installed\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString big = dir.path() + "/big.db", small = dir.path() + "/small.db";
    if (!MakeExportDatabase(big, 1000000) || !MakeExportDatabase(small, 100000)) {
        std::fprintf(stderr, "cannot build the databases\n");
        return 1;
    }
    const QString out = dir.path() + "/out.txt";
    const Form forms[] = {
        {"json", {"-json", "select * from t"}, 1.03, 1.00},
        {"insert", {".mode insert t", "select * from t"}, 1.15, 1.00},
        {"script", {".dump"}, 1.16, 1.5},
    };
    bool allOk = true;
    for (const Form& f : forms) {
        const QString form = QString::fromLatin1(f.name);
        BenchSide o{"ours", {}, [&] { return RunProcess(SelfPath(), {"ours", form, big, out}); }};
        // The shell takes its arguments in order, so .mode insert is in force before the select
        // runs.
        BenchSide b{"base", {}, [&] { return RunProcess(shell, QStringList{big} + f.shellArgs, QString(), out); }};
        const BenchResult r = RunInterleaved(o, b, 5);
        const BenchRun smallRun = RunProcess(SelfPath(), {"ours", form, small, out});
        // KiB to MiB: peaks of 30720 and 24576 KiB give a growth of 6.0. The figure is printed but
        // does not affect the exit code.
        const double rssGrowthMiB = double(r.oursRss - smallRun.peakRssKiB) / 1024.0;
        std::printf("export_%s: peak RSS ours=%ld KiB (100k rows: %ld KiB, growth %.1f MiB, target <= 8) "
                    "shell=%ld KiB; shell reference %.2f s\n",
                    f.name, r.oursRss, smallRun.peakRssKiB, rssGrowthMiB, r.baseRss, f.reference);
        PrintBenchLine(QStringLiteral("export_") + form, r, f.target);
        // A failed form is remembered and the remaining ones still run.
        allOk = allOk && r.ok && smallRun.ok;
    }
    return allOk ? 0 : 1;
}
