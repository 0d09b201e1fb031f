// The table creation test on a 1,000,000-row WAL file, followed by the designer's dependants
// check of an alter that renames a column a view uses, against the sqlite3 shell running the
// creation script between BEGIN and ROLLBACK. A second line gives what the check adds.
#include "BenchCommon.h"
#include "KvdDryRun.h"
#include "KvdTableLayout.h"
#include "KvdTblDesignLayout.h"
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
                                "CREATE INDEX ix_code ON p(code);"
                                "CREATE VIEW pv AS SELECT id, v FROM p;",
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

int runOurs(const QString& file, bool withDependants)
{
    TSQLite3Database db;
    if (!db.Open(file, 0, false, true, false)) return 2;
    QString E;
    if (!KvdDryRun::testTableScript(db, TStringList::FromQStringList(kScript), QString(), QStringLiteral("p"), E)) {
        std::fprintf(stderr, "%s\n", qPrintable(E));
        return 3;
    }
    if (!withDependants) return 0;
    // the warning of an alter that renames v: the record check and the schema check
    TTableLayout L;
    if (!KvdTableLayout::convDBTableToLayout(&db, QStringLiteral("main"), QStringLiteral("p"), L)) return 4;
    QStringList read;
    for (const TFieldLayout& c : L.Cols) read << c.OldName;
    for (TFieldLayout& c : L.Cols)
        if (c.fName == QLatin1String("v")) c.fName = QStringLiteral("value");
    const auto issues = KvdTblDesignLayout::layoutDependants(L, read) + KvdTblDesignLayout::schemaDependants(db, L, read);
    if (issues.size() != 1 || issues[0].Name != QLatin1String("View pv")) {
        std::fprintf(stderr, "the view was not named\n");
        return 5;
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
    if (argc >= 3 && (QLatin1String(argv[1]) == QLatin1String("--ours") || QLatin1String(argv[1]) == QLatin1String("--plain"))) {
        QCoreApplication app(argc, argv);
        return runOurs(QString::fromLocal8Bit(argv[2]), QLatin1String(argv[1]) == QLatin1String("--ours"));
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
    // the test alone against the test followed by the dependants check
    BenchSide plain{QStringLiteral("KvdDryRun without the dependants check"), check,
                    [&] { return RunProcess(SelfPath(), {QStringLiteral("--plain"), file}); }};
    const BenchResult d = RunInterleaved(ours, plain, 5);
    check();
    std::printf("designer_dryrun dependants check: with=%.3fs without=%.3fs adds=%.1f%%\n", d.oursMedian,
                d.baseMedian, d.baseMedian > 0 ? (d.oursMedian / d.baseMedian - 1) * 100 : 0.0);
    return r.ok && d.ok && same ? 0 : 1;
}
