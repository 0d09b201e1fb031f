// The table creation test on a 1,000,000-row WAL file, against the sqlite3 shell running the same
// script between BEGIN and ROLLBACK.
#include "BenchCommon.h"
#include "KvdDryRun.h"
#include "StdSQLite3.h"
#include "TStringList.h"
#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

namespace {

const QStringList kScript = {
    QStringLiteral("CREATE TABLE \"p\" ("),       QStringLiteral("  \"id\" INTEGER PRIMARY KEY,"),
    QStringLiteral("  \"code\" TEXT,"),           QStringLiteral("  \"v\" REAL,"),
    QStringLiteral("  \"added\" TEXT"),           QStringLiteral(");"),
    QStringLiteral("CREATE INDEX \"ix_code\" ON \"p\" (\"code\");"),
};

bool buildFixture(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) return false;
    const int rc = sqlite3_exec(db,
                                "PRAGMA journal_mode=WAL;"
                                "CREATE TABLE p(id INTEGER PRIMARY KEY, code TEXT, v REAL);"
                                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
                                "INSERT INTO p SELECT i, printf('code%07d', (i * 7919) % 1000000), i * 0.5 FROM n;"
                                "CREATE INDEX ix_code ON p(code);",
                                nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_OK;
}

// Rows and schema as one text, to compare before and after.
QString state(TSQLite3Database& db)
{
    QString out;
    db.QueryToCSV(out, QStringLiteral("SELECT count(*), total(id), (SELECT group_concat(sql) FROM sqlite_master) FROM p"),
                  true, true, 0, -1, false);
    return out;
}

int runOurs(const QString& file)
{
    TSQLite3Database db;
    if (!db.Open(file, 0, false, true, false)) return 2;
    QString E;
    if (!KvdDryRun::testTableScript(db, TStringList::FromQStringList(kScript), QString(), QStringLiteral("p"), E)) {
        std::fprintf(stderr, "%s\n", qPrintable(E));
        return 3;
    }
    return 0;
}

// The file's rows and schema as they were before the first run.
bool unchanged(const QString& file, const QString& before)
{
    TSQLite3Database db;
    if (!db.Open(file, 0, true, true, false)) return false;
    if (state(db) == before) return true;
    std::fprintf(stderr, "rows or schema changed\n");
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && QLatin1String(argv[1]) == QLatin1String("--ours")) {
        QCoreApplication app(argc, argv);
        return runOurs(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("p.sqlite"));
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty()) {
        std::fprintf(stderr, "the sqlite3 shell is not installed\n");
        return 1;
    }
    if (!buildFixture(file)) {
        std::fprintf(stderr, "could not build the fixture\n");
        return 1;
    }
    const QString script = QStringLiteral("BEGIN; DROP TABLE IF EXISTS \"p\"; ") + kScript.join(u' ') +
                           QStringLiteral(" ROLLBACK;");
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    QString before;
    {
        TSQLite3Database db;
        if (!db.Open(file, 0, true, true, false)) return 1;
        before = state(db);
    }
    // every run, of either side, must leave the file's rows and schema as they were
    bool same = true;
    const auto check = [&] { same = unchanged(file, before) && same; };
    BenchSide ours{QStringLiteral("KvdDryRun"), check,
                   [&] { return RunProcess(SelfPath(), {QStringLiteral("--ours"), file}); }};
    BenchSide base{QStringLiteral("sqlite3 BEGIN ... ROLLBACK"), check,
                   [&] { return RunProcess(shell, {file, script}, QString(), out); }};
    const BenchResult r = RunInterleaved(ours, base, 5);
    check();
    PrintBenchLine(QStringLiteral("designer_dryrun"), r, 1.30);
    return r.ok && same ? 0 : 1;
}
