/*
 * Opens a SQLite database, in memory unless a path is given, and hands export tests raw statements
 * and failure hooks bound to it. Exec and Prepare report SQL errors as non-fatal test failures, so
 * a test goes on after them. Statements from Prepare belong to the caller, who finalizes them.
 */
#pragma once
// A bare SQLite connection for the export writer tests.
#include <sqlite3.h>
#include <gtest/gtest.h>
#include <QBuffer>
#include <QByteArray>
#include <QString>
#include "StdSQLite3ExportEngine.h"

class RawDb {
public:
    explicit RawDb(const QString& path = ":memory:")
    {
        sqlite3_open(path.toUtf8().constData(), &Db);
    }
    // The v2 close also accepts unfinalized statements; SQLite then frees the connection when the
    // last one is finalized.
    ~RawDb() { sqlite3_close_v2(Db); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    void Exec(const char* sql)
    {
        char* err = nullptr;
        const int rc = sqlite3_exec(Db, sql, nullptr, nullptr, &err);
        EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "") << " in " << sql;
        sqlite3_free(err);
    }
    sqlite3_stmt* Prepare(const QByteArray& sql)
    {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(Db, sql.constData(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(Db);
        return st;
    }
    sqlite3export::THooks Hooks()
    {
        sqlite3export::THooks h;
        // The hook captures this object, so the RawDb must outlive it.
        h.StepFailed = [this](int) { return QString("DB Error: ") + QString::fromUtf8(sqlite3_errmsg(Db)); };
        return h;
    }
    sqlite3* Db = nullptr;
};

// Fills the example table of the result-CSV examples.
inline void MakeExampleTable(RawDb& db)
{
    db.Exec("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, score REAL, pic BLOB, note TEXT);"
            "INSERT INTO t VALUES(1,'red',2.5,x'CAFE',NULL),(2,'blue, green',10.0,x'','say \"hi\"');");
}
