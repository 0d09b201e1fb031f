// Adding a column to a table of 1,000,000 rows (two indexes, a trigger, a 200,000-row child
// with ON DELETE CASCADE) through the window's rebuild road, against the sqlite3 shell running
// the same statements; and the rebuild's peak RSS at 1,000,000 rows against 100,000 rows.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include "BenchCommon.h"
#include "KvdRebuildRun.h"
#include "KvdTableOps.h"
#include "StdSQLite3.h"

namespace {

// Runs as a child process, so its peak RSS is not mixed with that of the driver. The exit code
// tells which step failed: 3 for opening, 4 for reading the layout, 5 for the rebuild, whose
// status text goes to stderr.
int RunOurs(const QString& file)
{
    TSQLite3Database d;
    if (!d.Open(file, 500, false, true, false)) return 3;
    TTableLayout L;
    if (!KvdTableLayout::convDBTableToLayout(&d, "main", "t", L)) return 4;
    const TRebuildRunResult r = KvdRebuildRun::AddColumn(d, "main", "t", L, "n", "x", "INTEGER", "0", QString(), {});
    if (!r.Changed) {
        std::fprintf(stderr, "%s\n", qPrintable(r.Status));
        return 5;
    }
    d.Close();
    return 0;
}

// The statements our run executes, in its order, for the shell.
bool WriteShellScript(const QString& file, const QString& script)
{
    TSQLite3Database d;
    if (!d.Open(file, 500, false, true, false)) return false;
    TTableLayout L;
    if (!KvdTableLayout::convDBTableToLayout(&d, "main", "t", L)) return false;
    // Taken before InsertNewColumn changes L, because RebuildInputs gets the widened layout
    // together with the old column count, which is five for the table that Make creates.
    const int n = int(L.Cols.size());
    KvdTableOps::InsertNewColumn(L, "n", "x", "INTEGER", "0", QString());
    TRebuildPlan plan;
    if (!d.PlanRebuild(KvdTableOps::RebuildRequest(KvdTableOps::RebuildInputs("main", "t", L, n)), plan)) return false;
    // Before and Restore stay outside the transaction, while the checks run inside it, ahead of
    // COMMIT.
    QStringList all = plan.Before;
    all << "BEGIN IMMEDIATE TRANSACTION;" << plan.CountSQL << plan.Statements;
    for (const TRebuildCheck& c : plan.Checks) all += c.Statements;
    all << "COMMIT;" << plan.Restore;
    // The shell ends an SQL statement only at a semicolon, so one without it would run on into the
    // next line.
    for (QString& s : all)
        if (!s.trimmed().endsWith(';')) s += ';';
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly)) return false;
    // With .bail on the shell stops at the first error, so a failed statement is not followed by
    // COMMIT.
    f.write((".bail on\n" + all.join('\n') + '\n').toUtf8());
    return true;
}

// The indexes and the trigger come after the fills, so loading the rows leaves log empty.
// page_size precedes journal_mode because SQLite cannot change the page size in WAL mode. Child
// ids are i * 5 for i up to rows / 5: with 1,000,000 rows, 200,000 children point at 5, 10 and so
// on up to 1,000,000, each an existing parent.
bool Make(const QString& file, int rows)
{
    const QString sql =
        QString("PRAGMA page_size=4096; PRAGMA journal_mode=WAL;"
                "CREATE TABLE t(id INTEGER PRIMARY KEY, a TEXT, b TEXT, r REAL, n INTEGER);"
                "CREATE TABLE log(id, at);"
                "CREATE TABLE ch(tid INTEGER REFERENCES t(id) ON DELETE CASCADE, v);"
                "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM c WHERE i < %1)"
                " INSERT INTO t SELECT i, hex(randomblob(10)), hex(randomblob(10)), i / 7.0, i % 1000 FROM c;"
                "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM c WHERE i < %2)"
                " INSERT INTO ch SELECT i * 5, i FROM c;"
                "CREATE INDEX t_a ON t(a); CREATE INDEX t_n ON t(n, r);"
                "CREATE INDEX ch_tid ON ch(tid);"
                "CREATE TRIGGER t_ins AFTER INSERT ON t BEGIN INSERT INTO log VALUES(new.id, 1); END;")
            .arg(rows)
            .arg(rows / 5);
    return RunProcess("sqlite3", {file, sql}).ok;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--ours") return RunOurs(argv[2]);

    QTemporaryDir tmp;
    const QString src = tmp.filePath("src.db"), small = tmp.filePath("small.db"), work = tmp.filePath("work.db"),
                  script = tmp.filePath("rebuild.sql"), out = tmp.filePath("out.txt");
    if (!Make(src, 1000000) || !Make(small, 100000)) {
        std::fprintf(stderr, "could not make the sources with the sqlite3 shell\n");
        return 1;
    }
    std::printf("  source: %lld bytes\n", static_cast<long long>(QFile(src).size()));
    auto fresh = [&](const QString& from) {
        return [&, from] {
            // QFile::copy does not overwrite, so the old file has to go first. Its -wal and -shm
            // go too, or SQLite would find them beside the new copy.
            for (const char* s : {"", "-wal", "-shm"}) QFile::remove(work + s);
            QFile::copy(from, work);
        };
    };
    fresh(src)();
    if (!WriteShellScript(work, script)) {
        std::fprintf(stderr, "could not plan the rebuild\n");
        return 1;
    }
    const BenchSide ours{"ours", fresh(src), [&] { return RunProcess(SelfPath(), {"--ours", work}); }};
    const BenchSide shell{"sqlite3", fresh(src), [&] { return RunProcess("sqlite3", {work}, script, out); }};
    const BenchResult r = RunInterleaved(ours, shell, 3);

    fresh(small)();
    const BenchRun smallRun = RunProcess(SelfPath(), {"--ours", work});
    // Both figures are in KiB: a rise from 24,576 to 30,720 gives 6.0 MiB, within the limit of 8.
    // A smaller peak at 1,000,000 rows gives a negative growth, which also passes.
    const double growthMiB = double(r.oursRss - smallRun.peakRssKiB) / 1024.0;
    std::printf(
        "table_rebuild: peak RSS ours=%ld KiB (100k rows: %ld KiB, growth %.1f MiB, target <= 8) sqlite3=%ld KiB\n",
        r.oursRss, smallRun.peakRssKiB, growthMiB, r.baseRss);
    PrintBenchLine("table_rebuild", r, 1.2);
    // The exit code depends on the runs succeeding and on memory growth; the time ratio is only
    // handed to PrintBenchLine.
    return r.ok && smallRun.ok && growthMiB <= 8 ? 0 : 1;
}
