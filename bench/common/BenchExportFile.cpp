/*
 * Fills a table through the SQLite library with rows whose mix of value kinds repeats every six
 * rows.
 */
#include "BenchExportFile.h"
#include <QByteArray>
#include <sqlite3.h>

bool MakeExportDatabase(const QString& path, int rows)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) {
        // A failed open can still leave a handle that has to be closed.
        sqlite3_close(db);
        return false;
    }
    // Row 6 gets random bytes and a note, row 1 an empty BLOB and no note, row 5 neither.
    const QByteArray sql =
        "PRAGMA journal_mode=OFF; CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, score REAL, pic BLOB, note TEXT);"
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " + QByteArray::number(rows) + ") "
        "INSERT INTO t(name, score, pic, note) SELECT 'name, \"' || x || '\" here', x * 1.5 / 7, "
        "CASE x % 3 WHEN 0 THEN randomblob(16) WHEN 1 THEN x'' ELSE NULL END, "
        "CASE x % 2 WHEN 0 THEN 'line' || char(13,10) || 'ü ' || x ELSE NULL END FROM c;";
    const bool ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}
