#pragma once
// Shared helpers of the tests that use the SQLite layer.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <memory>
#include "StdSQLite3.h"
#include "testmain.h"

// A path for a database file that does not exist yet.
inline QString NewDBPath(const QString& name = QStringLiteral("db"))
{
    return NewTestFolder(name) + "/" + name + ".sqlite";
}

// A connection opened read-write on a fresh file.
inline std::unique_ptr<TSQLite3Database> OpenNewDB(const QString& name = QStringLiteral("db"))
{
    auto db = std::make_unique<TSQLite3Database>();
    EXPECT_TRUE(db->Open(NewDBPath(name), 0, false, false, false)) << db->LastError().toStdString();
    return db;
}

// Runs SQL directly on the handle (setup only).
inline void RawExec(TSQLite3Database& db, const char* sql)
{
    char* err = nullptr;
    const int rc = sqlite3_exec(db.Handle(), sql, nullptr, nullptr, &err);
    ASSERT_EQ(rc, SQLITE_OK) << (err ? err : "") << " in " << sql;
    sqlite3_free(err);
}

// Result CSV with the arguments of the screen's query road (line breaks kept here).
inline QString CSV(TSQLite3Database& db, const QString& sql, bool* ok = nullptr)
{
    QString out;
    const bool r = db.QueryToCSV(out, sql, false, true, 0, -1, true);
    if (ok) *ok = r;
    return out;
}

// Empties the process log and returns what it held.
inline QStringList TakeLog()
{
    TStringList l;
    GetSQLiteLog(l, true);
    return l.ToQStringList();
}

// The text part of a log line (after " : ").
inline QString LogText(const QString& line)
{
    const qsizetype i = line.indexOf(QStringLiteral(" : "));
    return i < 0 ? line : line.mid(i + 3);
}

// Sets the log level for a test and restores 0 afterwards.
struct LogLevelScope {
    explicit LogLevelScope(int level) { SysLogKind = level; TakeLog(); }
    ~LogLevelScope() { SysLogKind = 0; TakeLog(); }
};

// A recursive query over 1 .. UpTo - 1 that selects Result from it: long enough to be
// cancelled or interrupted when UpTo is large.
inline QByteArray RecursiveQuery(qint64 UpTo, const char* Result = "x")
{
    return "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " + QByteArray::number(UpTo)
           + ") SELECT " + Result + " FROM c";
}

// A query long enough for many progress firings.
inline const QByteArray kLongCTE = RecursiveQuery(1000000);
