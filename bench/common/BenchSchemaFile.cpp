/*
 * Builds a SQLite file with a large schema and no rows, as one SQL text run in a single call, and
 * looks up the sqlite3 shell. PrepareSchemaBench reports on stderr which of the two steps failed.
 */
#include "BenchSchemaFile.h"
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

bool BuildSchemaFile(const QString& path)
{
    // On an existing file CREATE TABLE parent would fail.
    QFile::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    // One transaction around all statements spares a commit for each of them.
    QString sql = QStringLiteral("BEGIN; CREATE TABLE parent(id INTEGER PRIMARY KEY);");
    for (int i = 0; i < 2000; ++i) {
        const QString t = QStringLiteral("t%1").arg(i);
        // arg replaces every %1 in the text, so one call names the table throughout.
        sql += QStringLiteral("CREATE TABLE %1(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL DEFAULT 'x', "
                              "qty INT DEFAULT 0 CHECK (qty >= 0), code TEXT COLLATE NOCASE UNIQUE, "
                              "created DEFAULT CURRENT_TIMESTAMP, price REAL DEFAULT -1.5, note TEXT, "
                              "parent_id INT REFERENCES parent(id) ON DELETE CASCADE);")
                   .arg(t);
        sql += QStringLiteral("CREATE INDEX ix_%1 ON %1(name, qty DESC);").arg(t);
        // i = 0, 4, ... 1996 gives 500 triggers.
        if (i % 4 == 0)
            sql += QStringLiteral("CREATE TRIGGER tr_%1 AFTER UPDATE OF qty ON %1 WHEN new.qty > 10 BEGIN "
                                  "UPDATE %1 SET note = 'big' WHERE id = new.id; END;")
                       .arg(t);
    }
    sql += QStringLiteral("COMMIT;");
    // An error stops before COMMIT, and closing then rolls everything back.
    const bool ok = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

bool PrepareSchemaBench(const QTemporaryDir& Dir, QString& File, QString& Shell)
{
    // File lies inside Dir, so the caller keeps Dir alive while using it.
    File = Dir.filePath(QStringLiteral("schema2000.db"));
    if (!BuildSchemaFile(File)) {
        std::fprintf(stderr, "could not build the test file\n");
        return false;
    }
    Shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (Shell.isEmpty()) {
        std::fprintf(stderr, "the sqlite3 shell is not installed\n");
        return false;
    }
    return true;
}
