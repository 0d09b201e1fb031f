/*
 * Fills a fixture table, snapshots a database through SQL queries and, once a table has been
 * rebuilt, holds the live database against that snapshot. Take gathers the stored SQL, the cells
 * and the sequence counters of the chosen schemas into a TState; the caller then runs the rebuild
 * and passes the same state with a TExpect to ExpectKept, which reads the cells again and reports
 * differences as gtest failures. The queries go through Values, which returns an error as an
 * ordinary row, so a failed query shows up as a mismatch. Dump flattens a state into text, for
 * comparing two states whole.
 */
#pragma once
// What every table rebuild must keep: take the file's state before, check it after.
#include <QMap>
#include <QString>
#include <QStringList>
#include <string>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include "StdSQLite3.h"

namespace RebuildChecks {

// The rebuild fixture: t with awkward column names and 50 rows, a cascading child c, a view v, an
// index and an audit trigger. SelectValue fills t."select"; Tail runs last.
inline std::string FaultFixture(const char* SelectValue, const char* Tail = "")
{
    // SelectValue is pasted in as SQL, not as a quoted string, so it must be an expression, and it
    // may use i. The trigger exists before the rows go in, so audit gets 50 entries; c gets the
    // ten ids 5, 10 ... 50.
    return std::string(
               "CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, \"order\" TEXT, \"group\" INT, \"a b\" REAL, "
               "\"select\" TEXT);"
               "CREATE TABLE c(tid REFERENCES t(id) ON DELETE CASCADE);"
               "CREATE TABLE audit(x);"
               "CREATE VIEW v AS SELECT id, \"order\" FROM t;"
               "CREATE INDEX t_order ON t(\"order\");"
               "CREATE TRIGGER t_ins AFTER INSERT ON t BEGIN INSERT INTO audit VALUES(new.id); END;"
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50) "
               "INSERT INTO t(\"order\", \"group\", \"a b\", \"select\") SELECT 'o' || i, i % 7, i / 3.0, ") +
           SelectValue + " FROM n;INSERT INTO c SELECT id FROM t WHERE id % 5 = 0;" + Tail;
}

// Every row of a query, its columns joined by "|"; an error gives "ERROR: " + the message.
inline QStringList Values(sqlite3* db, const QString& sql)
{
    QStringList out;
    sqlite3_stmt* st = nullptr;
    const QByteArray u = sql.toUtf8();
    // Only the first statement of sql is compiled, as no tail pointer is asked for. After a
    // failure st is still null, so there is nothing to finalize on this return.
    if (sqlite3_prepare_v2(db, u.constData(), int(u.size()), &st, nullptr) != SQLITE_OK)
        return {QStringLiteral("ERROR: ") + QString::fromUtf8(sqlite3_errmsg(db))};
    int rc;
    // rc outlives the loop because its last value tells a normal end from an error; rows read
    // before an error stay in the result, with the message after them.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QStringList row;
        // A NULL column yields a null pointer and so an empty string, the same as ''. Queries that
        // must tell them apart use typeof and quote, as Cells does.
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            row.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))));
        out.append(row.join(u'|'));
    }
    if (rc != SQLITE_DONE) out.append(QStringLiteral("ERROR: ") + QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_finalize(st);
    return out;
}

inline QString Q(const QString& name) { return QuoteIdent(name, false, true); }

// A table's cells as typeof:quote, one list per column, rows in key order (rowid, or the
// primary key of a WITHOUT ROWID table).
inline QMap<QString, QStringList> Cells(sqlite3* db, const QString& schema, const QString& table)
{
    QMap<QString, QStringList> out;
    const QString t = Q(schema) + u'.' + Q(table);
    // wr is 1 for a WITHOUT ROWID table, which has no rowid to sort by. If the table is not found,
    // value(0) is empty and the rowid order is used.
    const bool noRowid =
        Values(db, "SELECT wr FROM pragma_table_list(" + QuoteSQLText(table) + ", " + QuoteSQLText(schema) + ")")
            .value(0) == "1";
    QString order = QStringLiteral("rowid");
    if (noRowid) {
        QStringList pk;
        // pk is a column's place in the key counted from 1, and 0 outside it. Sorting by it gives
        // the key's own order: PRIMARY KEY(b, a) sorts by b, then a, wherever the columns stand in
        // the table.
        for (const QString& c : Values(db, "SELECT name FROM pragma_table_info(" + QuoteSQLText(table) + ", " +
                                               QuoteSQLText(schema) + ") WHERE pk > 0 ORDER BY pk"))
            pk.append(Q(c));
        order = pk.join(u',');
    }
    // One query per column, each with the same ORDER BY, so index n in each list is the same row.
    // The type prefix and quote keep look-alikes apart: 1 gives integer:1, '1' gives text:'1',
    // NULL gives null:NULL.
    for (const QString& c :
         Values(db, "SELECT name FROM pragma_table_info(" + QuoteSQLText(table) + ", " + QuoteSQLText(schema) + ")"))
        out[c] =
            Values(db, "SELECT typeof(" + Q(c) + ") || ':' || quote(" + Q(c) + ") FROM " + t + " ORDER BY " + order);
    return out;
}

// A plain copy of what was read, with no tie to the database, so it stays valid while tables are
// dropped and made again.
struct TState {
    QMap<QString, QString> Sql;                           // "schema.name" -> sql (lower-cased key)
    QMap<QString, QString> Tables;                        // lower-cased key -> name as stored
    QMap<QString, QMap<QString, QStringList>> TableCells; // lower-cased key -> column -> cells
    QMap<QString, QString> Sequence;                      // "schema.name" -> seq
};

// Lower case because SQLite compares names without regard to case: main and Track give
// "main.track".
inline QString Key(const QString& schema, const QString& name) { return (schema + u'.' + name).toLower(); }

inline TState Take(TSQLite3Database& db, const QStringList& schemas = {QStringLiteral("main")})
{
    TState s;
    for (const QString& sc : schemas) {
        for (const QString& row :
             Values(db.Handle(), "SELECT type, name, coalesce(sql, '') FROM " + Q(sc) + ".sqlite_master")) {
            const QStringList f = row.split(u'|');
            const QString type = f.value(0), name = f.value(1);
            // Stored SQL may itself hold "|", as in a || b, and was split there too; joining the
            // pieces from the third on restores it.
            s.Sql[Key(sc, name)] = f.mid(2).join(u'|');
            if (type == "table" && !name.startsWith("sqlite_")) {
                s.Tables[Key(sc, name)] = name;
                s.TableCells[Key(sc, name)] = Cells(db.Handle(), sc, name);
            }
            // SQLite makes this table only once an AUTOINCREMENT table has been created, so it is
            // queried only when the listing shows it.
            if (name == "sqlite_sequence")
                for (const QString& r : Values(db.Handle(), "SELECT name, seq FROM " + Q(sc) + ".sqlite_sequence"))
                    s.Sequence[Key(sc, r.section(u'|', 0, 0))] = r.section(u'|', 1);
        }
    }
    return s;
}

// The whole state as one text: schema and rows; equal before and after a refused rebuild.
inline QString Dump(const TState& s)
{
    // QMap iterates in key order, so the order in which the schema lists its objects does not
    // affect the text.
    QStringList out;
    for (auto it = s.Sql.cbegin(); it != s.Sql.cend(); ++it) out.append(it.key() + " " + it.value());
    for (auto it = s.TableCells.cbegin(); it != s.TableCells.cend(); ++it)
        for (auto c = it.value().cbegin(); c != it.value().cend(); ++c)
            out.append(it.key() + "." + c.key() + " " + c.value().join(u','));
    for (auto it = s.Sequence.cbegin(); it != s.Sequence.cend(); ++it) out.append(it.key() + " seq " + it.value());
    return out.join(u'\n');
}

inline QString Dump(TSQLite3Database& db, const QStringList& schemas = {QStringLiteral("main")})
{
    return Dump(Take(db, schemas));
}

// What a rebuild of Schema.Table must have kept.
struct TExpect {
    QString Schema = QStringLiteral("main");
    QString Table;                  // as before
    QString NewTable;               // its name afterwards ('' the same)
    // The lookup is case-sensitive, so keys are spelled as the table stores them; a column not
    // listed must keep its name.
    QMap<QString, QString> Renamed; // old column -> new column
    QStringList Dropped;            // columns no longer there
    QStringList Unchanged;          // objects whose stored SQL stays as it was
    QStringList Views;              // views that must read
    QStringList Objects;            // indexes and triggers the rebuilt table must have
    QString CascadeDelete;          // run with foreign keys on afterwards ...
    QString CascadeCheck;           // ... then this query must give "0"
};

// before must have been taken ahead of the rebuild and is looked up under the old names. Run this
// outside a transaction when CascadeDelete is set, as SQLite ignores a change of foreign_keys
// inside one.
inline void ExpectKept(TSQLite3Database& db, const TState& before, const TExpect& e)
{
    sqlite3* h = db.Handle();
    SCOPED_TRACE(("rebuild of " + e.Schema + "." + e.Table).toStdString());
    const QStringList schemas = [&] {
        QStringList l;
        for (const QString& r : Values(h, "SELECT name FROM pragma_database_list WHERE name <> 'temp'")) l.append(r);
        return l;
    }();
    for (const QString& sc : schemas) {
        // foreign_key_check returns a row per violation, so no rows means no broken reference;
        // integrity_check returns the single row "ok".
        EXPECT_EQ(Values(h, "PRAGMA " + Q(sc) + ".foreign_key_check"), QStringList()) << sc.toStdString();
        EXPECT_EQ(Values(h, "PRAGMA " + Q(sc) + ".integrity_check"), QStringList({"ok"})) << sc.toStdString();
    }
    const QString rebuilt = Key(e.Schema, e.Table);
    const QString newName = e.NewTable.isEmpty() ? e.Table : e.NewTable;
    for (auto it = before.TableCells.cbegin(); it != before.TableCells.cend(); ++it) {
        // The key is cut at its first dot, so a table name may contain dots but a schema name may
        // not.
        const QString schema = it.key().section(u'.', 0, 0);
        const bool isRebuilt = it.key() == rebuilt;
        const QString name = isRebuilt ? newName : before.Tables.value(it.key());
        SCOPED_TRACE(("table " + name).toStdString());
        // The comparison in SQL is case-sensitive, so this also checks the spelling of the new
        // name, which reading the cells would not notice.
        if (isRebuilt) {
            EXPECT_EQ(Values(h, "SELECT name FROM " + Q(e.Schema) +
                                    ".sqlite_master WHERE type = 'table' AND name = " + QuoteSQLText(name)),
                      QStringList({name}));
        }
        const QMap<QString, QStringList> now = Cells(h, schema, name);
        for (auto c = it.value().cbegin(); c != it.value().cend(); ++c) {
            if (isRebuilt && e.Dropped.contains(c.key())) {
                EXPECT_FALSE(now.contains(c.key())) << c.key().toStdString();
                continue;
            }
            // Tables other than the rebuilt one are held to their old column names, even where a
            // name also stands in Renamed.
            const QString col = isRebuilt ? e.Renamed.value(c.key(), c.key()) : c.key();
            // A missing column ends the whole function here, so the checks further down do not
            // run.
            ASSERT_TRUE(now.contains(col)) << col.toStdString();
            EXPECT_EQ(now.value(col), c.value()) << col.toStdString();
        }
    }
    // The AUTOINCREMENT counter never goes back.
    const QString seqKey = rebuilt;
    // A lost counter row reads as an empty string, which converts to 0 and so fails against an
    // earlier value such as 50.
    if (before.Sequence.contains(seqKey)) {
        const QString seq = Values(h, "SELECT seq FROM " + Q(e.Schema) + ".sqlite_sequence WHERE lower(name) = lower(" +
                                          QuoteSQLText(newName) + ")")
                                .value(0);
        EXPECT_GE(seq.toLongLong(), before.Sequence.value(seqKey).toLongLong());
    }
    for (const QString& o : e.Unchanged)
        EXPECT_EQ(
            Values(h, "SELECT coalesce(sql, '') FROM " + Q(e.Schema) + ".sqlite_master WHERE name = " + QuoteSQLText(o))
                .join("\n"),
            before.Sql.value(Key(e.Schema, o)))
            << o.toStdString();
    // Counting makes SQLite resolve the view's query, so a view that names a lost column or table
    // gives an error row.
    for (const QString& v : e.Views) {
        const QStringList r = Values(h, "SELECT count(*) FROM " + Q(e.Schema) + u'.' + Q(v));
        EXPECT_FALSE(r.value(0).startsWith("ERROR")) << v.toStdString() << ": " << r.value(0).toStdString();
    }
    for (const QString& o : e.Objects)
        EXPECT_EQ(
            Values(h, "SELECT lower(tbl_name) FROM " + Q(e.Schema) + ".sqlite_master WHERE name = " + QuoteSQLText(o)),
            QStringList({newName.toLower()}))
            << o.toStdString();
    // The delete really changes the data, so it comes after the comparisons. The connection's
    // foreign_keys setting is put back afterwards.
    if (!e.CascadeDelete.isEmpty()) {
        const QString fk = Values(h, "PRAGMA foreign_keys").value(0);
        Values(h, "PRAGMA foreign_keys=ON");
        EXPECT_EQ(Values(h, e.CascadeDelete), QStringList());
        EXPECT_EQ(Values(h, e.CascadeCheck), QStringList({"0"}));
        Values(h, "PRAGMA foreign_keys=" + fk);
    }
}

}  // namespace RebuildChecks
