/*
 * Opens an in-memory database, registers the entries of SQLFunctionTable on it and evaluates SQL
 * for the tests. Run leaves the type, text and number of the first value in public fields, which
 * the next Run resets. Value builds on Run and turns a failure into text, so tests can compare
 * errors like results.
 */
#pragma once
// A connection carrying the program's SQL functions, for the function tests.
#include <QString>
#include <ostream>
#include <sqlite3.h>
#include "StdSQLite3Functions.h"

class SqlFuncConnection {
public:
    SqlFuncConnection()
    {
        sqlite3_open(":memory:", &db);
        // With the schema untrusted, views and indexes may call only functions flagged as
        // innocuous, so the flags in the table matter.
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        int count = 0;
        const TSQLFuncEntry* e = SQLFunctionTable(count);
        // A UserData of zero or more travels as an integer inside the pointer; a negative one
        // becomes a null pointer.
        for (int i = 0; i < count; ++i)
            sqlite3_create_function16(db, e[i].Name, e[i].ArgCount, SQLITE_UTF16 | e[i].Flags,
                                      e[i].UserData < 0 ? nullptr : reinterpret_cast<void*>(qintptr(e[i].UserData)),
                                      e[i].Body, nullptr, nullptr);
    }
    ~SqlFuncConnection() { sqlite3_close(db); }
    SqlFuncConnection(const SqlFuncConnection&) = delete;
    SqlFuncConnection& operator=(const SqlFuncConnection&) = delete;

    sqlite3* Handle() const { return db; }

    // Runs SQL and keeps the first column of the first row. False with LastError on failure.
    bool Run(const QString& sql)
    {
        LastError.clear();
        Type = SQLITE_NULL;
        Text.clear();
        Double = 0;
        sqlite3_stmt* st = nullptr;
        const QByteArray u = sql.toUtf8();
        int rc = sqlite3_prepare_v2(db, u.constData(), int(u.size()), &st, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(st);
            if (rc == SQLITE_ROW) {
                // The type is read first, because the double and text calls may convert the value
                // and leave its type undefined.
                Type = sqlite3_column_type(st, 0);
                Double = sqlite3_column_double(st, 0);
                Text = QString(reinterpret_cast<const QChar*>(sqlite3_column_text16(st, 0)),
                               sqlite3_column_bytes16(st, 0) / 2);
                rc = SQLITE_OK;
            } else if (rc == SQLITE_DONE) {
                rc = SQLITE_OK;
            }
        }
        if (rc != SQLITE_OK)
            LastError = QStringLiteral("DB Error: ") + QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        return rc == SQLITE_OK;
    }

    // The text of the first value, or "error: " + LastError.
    QString Value(const QString& sql) { return Run(sql) ? Text : QStringLiteral("error: ") + LastError; }

    QString LastError;
    int Type = SQLITE_NULL;
    QString Text;
    double Double = 0;

private:
    sqlite3* db = nullptr;
};
