#pragma once
// Files for the project window's pages: the searches' folder (good1.db with its tables, index and
// trigger, other valid files, a text file) and the Database Info page's file.
#include <QDir>
#include <QFile>
#include <QString>
#include <sqlite3.h>

#include "testmain.h"

namespace searchfixture {

// A database file holding the script's schema, at a path given as the file system's bytes (a
// name that is not UTF-8 too).
inline bool MakeDBAt(const QByteArray& Path, const char* Script = "CREATE TABLE Customer(email TEXT);")
{
    sqlite3* h = nullptr;
    if (sqlite3_open(Path.constData(), &h) != SQLITE_OK) return false;
    const bool ok = sqlite3_exec(h, Script, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(h);
    return ok;
}

// The same at a file name.
inline bool MakeDB(const QString& File, const char* Script = "CREATE TABLE Customer(email TEXT);")
{
    return MakeDBAt(File.toUtf8(), Script);
}

constexpr const char* kGood1 =
    "CREATE TABLE Customer(email TEXT); CREATE TABLE OldCustomers(a); CREATE TABLE Custs(a); CREATE TABLE Cust(a);"
    "CREATE INDEX ixMail ON Customer(email);"
    "CREATE TRIGGER trCusts AFTER INSERT ON Custs BEGIN SELECT 1; END;";

// A file for the Database Info page: page size 4096, application id 3291, user version 12345,
// incremental auto-vacuum and WAL.
inline bool MakeInfoDB(const QString& File)
{
    return MakeDB(File, "PRAGMA page_size=4096; PRAGMA auto_vacuum=INCREMENTAL; PRAGMA application_id=3291;"
                        "PRAGMA user_version=12345; CREATE TABLE t(a); PRAGMA journal_mode=WAL;");
}

// The folder F of the searches (without a trailing "/").
inline QString MakeFolder(const QString& Name)
{
    const QString f = NewTestFolder(Name);
    QDir().mkpath(f + "/sub");
    MakeDB(f + "/good1.db", kGood1);
    for (const char* n : {"xabcx.db", "abc.sqlite", "abcfile", "Big.DB", "sub/deep.db"}) MakeDB(f + "/" + n);
    QFile t(f + "/notdb.db");
    if (t.open(QIODevice::WriteOnly)) t.write(QByteArray(200, 'x'));
    return f;
}

}  // namespace searchfixture
