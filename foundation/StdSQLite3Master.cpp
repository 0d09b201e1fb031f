#include "StdSQLite3Master.h"
#include <sqlite3.h>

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
QString quoted(const QString& name)
{
    QString r = name;
    r.replace(u'"', QLatin1String("\"\""));
    return u'"' + r + u'"';
}

QString columnText(sqlite3_stmt* st, int i)
{
    const unsigned char* p = sqlite3_column_text(st, i);
    const int n = sqlite3_column_bytes(st, i);
    return p ? QString::fromUtf8(reinterpret_cast<const char*>(p), n) : QString();
}

bool schemaVersion(sqlite3* db, const QString& schema, qint64& v)
{
    const QByteArray sql = ("PRAGMA " + quoted(schema) + ".schema_version;").toUtf8();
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
} // namespace

namespace {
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

TSQLite3MasterSnapshot::Entry* TSQLite3MasterSnapshot::Fresh(sqlite3* db, const QString& schema)
{
    if (!db)
        return nullptr;
    const QString s = NormalSchemaName(schema);
    qint64 v = -1;
    if (!schemaVersion(db, s, v))
        return nullptr;
    auto it = FSchemas.find(s);
    if (it != FSchemas.end() && it->version == v)
        return &*it;
    const QString master = s == QLatin1String("temp") ? QStringLiteral("sqlite_temp_master")
                                                      : QStringLiteral("sqlite_master");
    const QByteArray sql =
        ("SELECT type, name, tbl_name, sql FROM " + quoted(s) + "." + master + ";").toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return nullptr;
    }
    Entry e;
    e.version = v;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        TSQLite3MasterRow r;
        r.type = columnText(st, 0);
        r.name = columnText(st, 1);
        r.tbl_name = columnText(st, 2);
        r.sqlIsNull = sqlite3_column_type(st, 3) == SQLITE_NULL;
        r.sql = columnText(st, 3);
        const int idx = int(e.rows.size());
        if (r.type == QLatin1String("table"))
            e.tables.insert(r.name, idx);
        else if (r.type == QLatin1String("index") || r.type == QLatin1String("trigger"))
            e.dependants[foldAscii(r.tbl_name)].append(idx);
        e.rows.append(r);
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        return nullptr;
    ++FReads;
    auto ins = FSchemas.insert(s, e);
    return &*ins;
}
