#pragma once
// Helpers of the documentation tests: documents as lines, files, and a file's schema facts.
#include <QFile>
#include <QString>
#include <QStringList>
#include <sqlite3.h>

#include "TStringList.h"

inline QStringList DocLines(const QString& File, int Mode, void (*Get)(TStringList&, const QString&, int))
{
    TStringList l;
    Get(l, File, Mode);
    return l.ToQStringList();
}

inline void WriteBytes(const QString& Path, const QByteArray& Data)
{
    QFile f(Path);
    if (f.open(QIODevice::WriteOnly)) f.write(Data);
}

inline QByteArray ReadBytes(const QString& Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What a rebuilt schema must keep: the master rows, each table's columns, keys and indexes, each
// view's columns, the trigger texts, and the file's page size, encoding, auto_vacuum, application_id and journal mode.
inline QString SchemaFacts(const QString& File)
{
    sqlite3* db = nullptr;
    QString out;
    if (sqlite3_open_v2(File.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return QStringLiteral("(cannot open)");
    }
    auto rows = [&](const QString& SQL) {
        sqlite3_stmt* st = nullptr;
        QStringList r;
        if (sqlite3_prepare_v2(db, SQL.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) {
                QStringList f;
                for (int c = 0; c < sqlite3_column_count(st); ++c)
                    f << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
                r << f.join(u'|');
            }
        else
            r << QStringLiteral("(error) ") + QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        return r;
    };
    auto q = [](const QString& S) { return QString(S).replace(u'\'', QStringLiteral("''")); };
    // ANALYZE's tables are the database's own statistics, not its schema
    out += rows("SELECT type, name, tbl_name FROM sqlite_master WHERE name NOT LIKE 'sqlite_stat%' ORDER BY type, name;")
               .join('\n') + '\n';
    for (const QString& t :
         rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_stat%' ORDER BY name;")) {
        out += "table " + t + '\n';
        out += rows("SELECT * FROM pragma_table_xinfo('" + q(t) + "');").join('\n') + '\n';
        out += rows("SELECT * FROM pragma_foreign_key_list('" + q(t) + "');").join('\n') + '\n';
        out += rows("SELECT type, ncol, wr, strict FROM pragma_table_list('" + q(t) + "');").join('\n') + '\n';
        for (const QString& i : rows("SELECT name, \"unique\", origin, partial FROM pragma_index_list('" + q(t) +
                                     "') ORDER BY name;")) {
            out += "index " + i + '\n';
            out += rows("SELECT * FROM pragma_index_xinfo('" + q(i.section('|', 0, 0)) + "');").join('\n') + '\n';
        }
    }
    for (const QString& v : rows("SELECT name FROM sqlite_master WHERE type = 'view' ORDER BY name;")) {
        out += "view " + v + '\n';
        out += rows("SELECT * FROM pragma_table_xinfo('" + q(v) + "');").join('\n') + '\n';
    }
    // trigger texts with their white space runs as one blank
    for (const QString& t : rows("SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'trigger' ORDER BY name;"))
        out += "trigger " + t.simplified() + '\n';
    for (const char* p : {"page_size", "encoding", "auto_vacuum", "application_id", "journal_mode"})
        out += QString::fromLatin1(p) + '=' + rows(QStringLiteral("PRAGMA ") + p + ';').join(',') + '\n';
    sqlite3_close(db);
    return out;
}
