// Reading every table of a 2,000-table file into its layout, against the sqlite3 shell's .schema.
#include "BenchCommon.h"
#include "BenchSchemaFile.h"
#include "KvdTableLayout.h"
#include "StdSQLite3.h"
#include <sqlite3.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Times the reading of table layouts in a child process against the shell's .schema, so process
// start counts on both sides. The child lists the table names, reads each table into a layout and
// exits with 0, or with 2 when the file does not open and 3 when a table cannot be read. After the
// measured rounds a separate --detail child prints how its time divides, and the parent copies
// that line to its own output.
QStringList tableNames(TSQLite3Database& db)
{
    QStringList out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db.Handle(), "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

// The measured side: one refresh of every table; with detail, also a second refresh and the scripts.
int runOurs(const QString& file, bool detail)
{
    TSQLite3Database db;
    if (!db.Open(file, 0, true, true, false))
        return 2;
    QElapsedTimer timer;
    timer.start();
    // The name query falls inside the first timing but not the second, which reuses the list.
    const QStringList names = tableNames(db);
    QList<TTableLayout> layouts;
    for (const QString& n : names) {
        TTableLayout L;
        if (!KvdTableLayout::convDBTableToLayout(&db, QString(), n, L))
            return 3;
        // Kept for the script pass below; the appending is part of the first timing.
        layouts << L;
    }
    const double first = timer.nsecsElapsed() / 1e9;
    // The measured child prints nothing, because the parent takes the time of the whole process.
    if (!detail)
        return 0;
    timer.restart();
    // Runs on the same open connection, so it can profit from what db kept of the first pass;
    // these layouts are dropped.
    for (const QString& n : names) {
        TTableLayout L;
        if (!KvdTableLayout::convDBTableToLayout(&db, QString(), n, L))
            return 3;
    }
    const double second = timer.nsecsElapsed() / 1e9;
    timer.restart();
    qint64 chars = 0;
    for (TTableLayout& L : layouts)
        chars += KvdTableLayout::convTableLayoutToSQL(L).size();
    const double scripts = timer.nsecsElapsed() / 1e9;
    std::printf("tables=%d first_refresh=%.4f second_refresh=%.4f scripts=%.4f script_chars=%lld\n",
                int(names.size()), first, second, scripts, static_cast<long long>(chars));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The size is tested first, so that args[1] and args[2] exist when they are read.
    if (args.size() >= 3 && (args[1] == QLatin1String("--ours") || args[1] == QLatin1String("--detail")))
        return runOurs(args[2], args[1] == QLatin1String("--detail"));

    QTemporaryDir dir;
    QString file, shell;
    if (!PrepareSchemaBench(dir, file, shell)) return 1;
    const QString nul = dir.filePath(QStringLiteral("out.txt"));
    BenchSide ours{QStringLiteral("convDBTableToLayout"), nullptr,
                   [&] { return RunProcess(SelfPath(), {QStringLiteral("--ours"), file}); }};
    BenchSide base{QStringLiteral("sqlite3 .schema"), nullptr,
                   [&] { return RunProcess(shell, {file, QStringLiteral(".schema")}, QString(), nul); }};
    const BenchResult r = RunInterleaved(ours, base, 5);
    const QString detail = dir.filePath(QStringLiteral("detail.txt"));
    // Informational: the result of this run does not enter the exit code.
    RunProcess(SelfPath(), {QStringLiteral("--detail"), file}, QString(), detail);
    QFile f(detail);
    if (f.open(QIODevice::ReadOnly))
        std::printf("%s", f.readAll().constData());
    PrintBenchLine(QStringLiteral("schema_read"), r, 10.0);
    return r.ok ? 0 : 1;
}
