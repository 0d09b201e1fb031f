/*
 * Serves the rows of SQLite's schema tables from a cache with one entry per schema, checked
 * against the schema version on each use. Lookups go through Fresh, which returns the cached entry
 * or reads the whole table again and indexes it by table name and by owning table.
 * TableAndDependants departs from this inside an open transaction, where it queries just the
 * wanted rows directly. The row pointers handed out point into the cache, so use them before the
 * next call on the snapshot.
 */
#include "StdSQLite3Master.h"
#include <sqlite3.h>

// An empty name means main. The fixed lower-case spellings matter because later code compares with
// "main" and "temp" exactly; other names keep their case.
QString NormalSchemaName(const QString& schema)
{
    const QString s = schema.trimmed();
    if (s.isEmpty() || s.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("main");
    if (s.compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("temp");
    return s;
}

namespace {
// Makes an SQL identifier by doubling inner quotes: a"b becomes "a""b". Schema names need this
// because they can't be bound as parameters.
QString quoted(const QString& name)
{
    QString r = name;
    r.replace(u'"', QLatin1String("\"\""));
    return u'"' + r + u'"';
}

QString columnText(sqlite3_stmt* st, int i)
{
    const unsigned char* p = sqlite3_column_text(st, i);
    // The byte count belongs to the UTF-8 form that the call above produced, so this order must
    // stay.
    const int n = sqlite3_column_bytes(st, i);
    return p ? QString::fromUtf8(reinterpret_cast<const char*>(p), n) : QString();
}

// Leaves v untouched when it returns false.
bool pragmaInt(sqlite3* db, const QString& schema, const char* pragma, qint64& v)
{
    const QByteArray sql = ("PRAGMA " + quoted(schema) + "." + pragma + ";").toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    const bool ok = sqlite3_step(st) == SQLITE_ROW;
    if (ok)
        v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return ok;
}

QString masterOf(const QString& schema)
{
    return quoted(schema) + (schema == QLatin1String("temp") ? ".sqlite_temp_master" : ".sqlite_master");
}

// Depends on the column order type, name, tbl_name, sql, which both SELECTs below must keep.
TSQLite3MasterRow rowOf(sqlite3_stmt* st)
{
    TSQLite3MasterRow r;
    r.type = columnText(st, 0);
    r.name = columnText(st, 1);
    r.tbl_name = columnText(st, 2);
    // Kept apart from the text because SQLite stores NULL for the indexes it creates itself for
    // UNIQUE and PRIMARY KEY.
    r.sqlIsNull = sqlite3_column_type(st, 3) == SQLITE_NULL;
    r.sql = columnText(st, 3);
    return r;
}
} // namespace

namespace {
// Folds only a to z, like SQLite's NOCASE, so that cached lookups match the same names as the
// direct query.
QString foldAscii(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return r;
}
} // namespace

const QList<TSQLite3MasterRow>* TSQLite3MasterSnapshot::Rows(sqlite3* db, const QString& schema)
{
    Entry* e = Fresh(db, schema);
    return e ? &e->rows : nullptr;
}

const TSQLite3MasterRow* TSQLite3MasterSnapshot::Table(sqlite3* db, const QString& schema, const QString& name)
{
    Entry* e = Fresh(db, schema);
    if (!e)
        return nullptr;
    const auto it = e->tables.constFind(name);
    return it == e->tables.constEnd() ? nullptr : &e->rows[*it];
}

QList<const TSQLite3MasterRow*> TSQLite3MasterSnapshot::Dependants(sqlite3* db, const QString& schema,
                                                                  const QString& tableName)
{
    QList<const TSQLite3MasterRow*> out;
    Entry* e = Fresh(db, schema);
    if (!e)
        return out;
    for (int i : e->dependants.value(foldAscii(tableName)))
        out.append(&e->rows[i]);
    return out;
}

bool TSQLite3MasterSnapshot::TableAndDependants(sqlite3* db, const QString& schema, const QString& name,
                                                TSQLite3MasterRow& table, QList<TSQLite3MasterRow>& dependants)
{
    dependants.clear();
    // Autocommit is off inside a transaction, where the schema may hold changes that can still be
    // rolled back.
    if (db && !sqlite3_get_autocommit(db))
        return ReadTableNow(db, NormalSchemaName(schema), name, table, dependants);
    Entry* e = Fresh(db, schema);
    if (!e)
        return false;
    const auto it = e->tables.constFind(name);
    if (it == e->tables.constEnd())
        return false;
    table = e->rows[*it];
    for (int i : e->dependants.value(foldAscii(name)))
        dependants.append(e->rows[i]);
    return true;
}

// On false the contents of table don't count: a step may fail after it was filled.
bool TSQLite3MasterSnapshot::ReadTableNow(sqlite3* db, const QString& schema, const QString& name,
                                          TSQLite3MasterRow& table, QList<TSQLite3MasterRow>& dependants)
{
    const QByteArray sql = ("SELECT type, name, tbl_name, sql FROM " + masterOf(schema) +
                            " WHERE (type = 'table' AND name = ?1)"
                            " OR (type IN ('index', 'trigger') AND tbl_name = ?1 COLLATE NOCASE);")
                               .toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    const QByteArray n = name.toUtf8();
    sqlite3_bind_text(st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
    bool found = false;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        TSQLite3MasterRow r = rowOf(st);
        if (r.type == QLatin1String("table")) {
            table = r;
            found = true;
        } else
            dependants.append(r);
    }
    sqlite3_finalize(st);
    ++FReads;
    // The table must match exactly, but its dependants match without case. Asking for "orders"
    // when the table is "Orders" collects its indexes yet finds no table, so they are dropped.
    if (rc != SQLITE_DONE || !found)
        dependants.clear();
    return rc == SQLITE_DONE && found;
}

TSQLite3MasterSnapshot::Entry* TSQLite3MasterSnapshot::Fresh(sqlite3* db, const QString& schema)
{
    if (!db)
        return nullptr;
    // Entries belong to one connection; another handle empties the cache.
    if (db != FDb) {
        FSchemas.clear();
        FDb = db;
    }
    const QString s = NormalSchemaName(schema);
    qint64 v = -1;
    if (!pragmaInt(db, s, "schema_version", v))
        return nullptr;
    const char* f = sqlite3_db_filename(db, s.toUtf8().constData());
    const QString file = f ? QString::fromUtf8(f) : QString();
    // an attached database without a file (":memory:", a temporary one) may be another one next time
    const bool keep = sqlite3_get_autocommit(db) &&
                      (s == QLatin1String("main") || s == QLatin1String("temp") || !file.isEmpty());
    // The version alone isn't enough. A change in a transaction may raise it from 5 to 6, a
    // rollback restores 5, and a different change reaches 6 again, so entries read in a
    // transaction are never reused. The file name catches another database attached under the same
    // schema name.
    auto it = FSchemas.find(s);
    if (it != FSchemas.end() && it->kept && keep && it->version == v && it->file == file)
        return &*it;
    const QByteArray sql = ("SELECT type, name, tbl_name, sql FROM " + masterOf(s) + ";").toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return nullptr;
    }
    Entry e;
    e.version = v;
    e.file = file;
    e.kept = keep;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const TSQLite3MasterRow r = rowOf(st);
        // Positions are stored rather than pointers, since the list may move its rows as it grows.
        const int idx = int(e.rows.size());
        if (r.type == QLatin1String("table"))
            e.tables.insert(r.name, idx);
        else if (r.type == QLatin1String("index") || r.type == QLatin1String("trigger"))
            e.dependants[foldAscii(r.tbl_name)].append(idx);
        e.rows.append(r);
    }
    sqlite3_finalize(st);
    // An incomplete read also discards the older entry.
    if (rc != SQLITE_DONE) {
        FSchemas.remove(s);
        return nullptr;
    }
    ++FReads;
    // Entries not marked as kept are stored too, so the returned pointer has an owner; the next
    // call rereads them.
    auto ins = FSchemas.insert(s, e);
    return &*ins;
}
