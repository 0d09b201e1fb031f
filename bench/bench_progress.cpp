// A full scan counted with a progress handler that drives a real (offscreen) progress
// window every 1,000 steps, against the same query without a handler. Both sides show the
// window, so the difference is what the handler costs the query.
#include "BenchCommon.h"
#include "KProgress.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

namespace {
int handler(void* p)
{
    return static_cast<TKProgress*>(p)->advanceIfNotCancelled(-1, 0.5, "") ? 0 : 1;
}

// The scan visits every row (a bare count(*) would only count b-tree cells).
const char* kQuery = "SELECT count(*) FROM t WHERE v >= 0";

int side(const char* dbPath, bool withHandler)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "bench_progress";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbPath, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 1;
    TKProgress* p = ShowProgress("Counting", false, true, true, true, -1, -1);
    QApplication::processEvents();   // the window has painted once before the query
    if (withHandler) sqlite3_progress_handler(db, 1000, handler, p);
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, kQuery, -1, &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    const bool ok = rc == SQLITE_ROW && sqlite3_column_int64(st, 0) == 1000000;
    sqlite3_finalize(st);
    sqlite3_close(db);
    p->endProgress();
    return ok ? 0 : 1;
}

bool makeDatabase(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) return false;
    const char* sql =
        "PRAGMA journal_mode=OFF; CREATE TABLE t(id INTEGER PRIMARY KEY, v INTEGER, s TEXT);"
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000000) "
        "INSERT INTO t(v, s) SELECT x % 977, 'row ' || x FROM c;";
    const bool ok = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}
}

int main(int argc, char** argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "ours") return side(argv[2], true);
    if (argc == 3 && QByteArray(argv[1]) == "base") return side(argv[2], false);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString db = dir.path() + "/rows.db";
    if (!makeDatabase(db)) {
        std::fprintf(stderr, "cannot build the database\n");
        return 1;
    }
    BenchSide ours{"ours", {}, [&] { return RunProcess(SelfPath(), {"ours", db}); }};
    BenchSide base{"base", {}, [&] { return RunProcess(SelfPath(), {"base", db}); }};
    // 21 runs: one run's time varies widely on a busy machine
    const BenchResult r = RunInterleaved(ours, base, 21);
    PrintBenchLine("progress", r, 1.05);
    return r.ok ? 0 : 1;
}
