// End-to-end: every corpus table is read, written as a script, rebuilt on a fresh
// database, and both tables must behave alike.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include "KvdTableLayout.h"
#include "StdSQLite3Master.h"
#include "StdSQLite3.h"

namespace {

// One table of the corpus: body is the SQL that builds it, and the lists hold statements run
// around it or against it.
struct Entry {
    QString name, table, schema, expect, body;
    QStringList attach, support, accept, refuse, immediate, deferred, same, message;
};

// Splits the corpus into entries. An "--@entry" line opens one, other "--@" lines fill its fields,
// and the remaining lines are collected as its SQL. Lines before the first entry are skipped.
QList<Entry> loadCorpus()
{
    QFile f(QStringLiteral(LODESTAFF_TEST_SRC "/data/create_corpus.sql"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    QList<Entry> out;
    for (const QString& raw : lines) {
        const QString l = raw;
        if (l.startsWith(QLatin1String("--@entry "))) {
            Entry e;
            e.name = l.mid(9).trimmed();
            // The table is taken to be named like the entry unless a table directive replaces
            // this.
            e.table = e.name;
            out.append(e);
            continue;
        }
        if (out.isEmpty())
            continue;
        Entry& e = out.last();
        if (l.startsWith(QLatin1String("--@"))) {
            // The key ends at the first blank: in "--@expect false" that is position 9, so six
            // characters from position 3 give expect, and the rest gives false.
            const int sp = int(l.indexOf(u' '));
            const QString key = l.mid(3, sp - 3), val = l.mid(sp + 1).trimmed();
            // A quoted table name loses its outer quotes and its doubled inner ones are halved, so
            // "a""b" is stored as a"b. List directives may be repeated and keep their order.
            if (key == QLatin1String("expect")) e.expect = val;
            else if (key == QLatin1String("table"))
                e.table = val.startsWith(u'"') ? val.mid(1, val.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\"")) : val;
            else if (key == QLatin1String("schema")) e.schema = val;
            else if (key == QLatin1String("attach")) e.attach << val;
            else if (key == QLatin1String("support")) e.support << val;
            else if (key == QLatin1String("accept")) e.accept << val;
            else if (key == QLatin1String("refuse")) e.refuse << val;
            else if (key == QLatin1String("immediate")) e.immediate << val;
            else if (key == QLatin1String("deferred")) e.deferred << val;
            else if (key == QLatin1String("same")) e.same << val;
            else if (key == QLatin1String("message")) e.message << val;
            else ADD_FAILURE() << "unknown directive " << key.toStdString();
        } else
            e.body += raw + u'\n';
    }
    return out;
}

// Owns one private in-memory connection and closes it on destruction. Pass it by reference, since
// a copy would close the same handle a second time.
struct Db {
    sqlite3* h = nullptr;
    Db() { sqlite3_open(":memory:", &h); }
    ~Db() { sqlite3_close(h); }
    // Runs one or more statements, stopping at the first that fails. Returns an empty string on
    // success and SQLite's message otherwise, so callers can test for failure and compare texts.
    QString exec(const QString& sql)
    {
        char* err = nullptr;
        const int rc = sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &err);
        QString e = rc == SQLITE_OK ? QString() : QString::fromUtf8(err ? err : "error");
        sqlite3_free(err);
        return e;
    }
    // Returns one string per row, with the columns joined by a bar. A statement that cannot be
    // prepared sets ok to false when the caller passed it, and otherwise fails the test.
    QStringList rows(const QString& sql, bool* ok = nullptr)
    {
        QStringList out;
        sqlite3_stmt* st = nullptr;
        const QByteArray u = sql.toUtf8();
        if (sqlite3_prepare_v2(h, u.constData(), -1, &st, nullptr) != SQLITE_OK) {
            if (ok) *ok = false;
            else ADD_FAILURE() << sql.toStdString() << ": " << sqlite3_errmsg(h);
            sqlite3_finalize(st);
            return out;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList r;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                // NULL gets its own marker so that it differs from an empty string in comparisons.
                r << (sqlite3_column_type(st, i) == SQLITE_NULL ? QStringLiteral("<null>") : QString::fromUtf8(p));
            }
            out << r.join(u'|');
        }
        sqlite3_finalize(st);
        if (ok) *ok = true;
        return out;
    }
};

// Quotes an identifier, doubling inner quotes: a"b becomes "a""b".
QString q(const QString& s) { QString r = s; r.replace(u'"', QLatin1String("\"\"")); return u'"' + r + u'"'; }
// Quotes a string literal, doubling apostrophes: it's becomes 'it''s'.
QString lit(const QString& s) { QString r = s; r.replace(u'\'', QLatin1String("''")); return u'\'' + r + u'\''; }

// Everything SQLite reports about the table, in a comparable form.
QStringList describe(Db& db, const QString& schema, const QString& table)
{
    const QString sch = schema.isEmpty() ? QStringLiteral("main") : schema;
    const QString P = q(sch) + u'.';
    QStringList out;
    for (QString r : db.rows(QStringLiteral("SELECT cid, name, type, \"notnull\", dflt_value, pk, hidden FROM pragma_table_xinfo(%1, %2)")
                                 .arg(lit(table), lit(sch)))) {
        QStringList f = r.split(u'|');
        // Field 2 is the declared type. Upper case and no blank before the bracket make "varchar
        // (10)" and "VARCHAR(10)" equal, so spelling alone is not reported as a difference.
        f[2] = f[2].toUpper().replace(QRegularExpression(QStringLiteral("\\s+\\(")), QStringLiteral("("));
        out << QStringLiteral("col ") + f.join(u'|');
    }
    for (const QString& r : db.rows(QStringLiteral("PRAGMA %1foreign_key_list(%2)").arg(P, q(table))))
        out << QStringLiteral("fk ") + r;
    // Sorted by name, so the order in which the two sides created their indexes does not matter.
    QStringList idx = db.rows(QStringLiteral("SELECT name, \"unique\", origin, partial FROM pragma_index_list(%1, %2) ORDER BY name")
                                  .arg(lit(table), lit(sch)));
    for (const QString& r : idx) {
        out << QStringLiteral("idx ") + r;
        const QString iname = r.section(u'|', 0, 0);
        // Covers sort direction and collation per index column. The upper case applied to these
        // rows hides differences in the case of column and collation names.
        for (const QString& x : db.rows(QStringLiteral("SELECT seqno, cid, name, \"desc\", coll, key FROM pragma_index_xinfo(%1, %2)")
                                            .arg(lit(iname), lit(sch))))
            out << QStringLiteral("idxcol ") + x.toUpper();
    }
    // Drops the first two fields, schema and name, and keeps the kind of table, column count,
    // WITHOUT ROWID and STRICT flags.
    for (const QString& r : db.rows(QStringLiteral("PRAGMA %1table_list(%2)").arg(P, q(table))))
        out << QStringLiteral("tl ") + r.section(u'|', 2);
    for (const QString& c : db.rows(QStringLiteral("SELECT name FROM pragma_table_info(%1, %2)").arg(lit(table), lit(sch)))) {
        const char *type = nullptr, *coll = nullptr;
        int nn = 0, pk = 0, ai = 0;
        if (sqlite3_table_column_metadata(db.h, sch.toUtf8().constData(), table.toUtf8().constData(),
                                          c.toUtf8().constData(), &type, &coll, &nn, &pk, &ai) == SQLITE_OK)
            out << QStringLiteral("meta %1 %2 %3").arg(c, QString::fromUtf8(coll ? coll : "").toUpper()).arg(ai);
    }
    // The temp schema keeps its catalogue under a different name.
    const QString master = sch == QLatin1String("temp") ? QStringLiteral("sqlite_temp_master") : QStringLiteral("sqlite_master");
    for (const QString& r : db.rows(QStringLiteral("SELECT type, name FROM %1%2 WHERE tbl_name = %3 AND type IN ('index','trigger') ORDER BY type, name")
                                        .arg(P, master, lit(table))))
        out << QStringLiteral("obj ") + r;
    // A temp trigger on a table of another schema is listed in the temp catalogue, so the query
    // above misses it. For a temp table that query has already found it.
    if (sch != QLatin1String("temp"))
        for (const QString& r : db.rows(QStringLiteral("SELECT name FROM sqlite_temp_master WHERE tbl_name = %1 AND type = 'trigger' ORDER BY name")
                                            .arg(lit(table))))
            out << QStringLiteral("temp trigger ") + r;
    return out;
}

// Gives source and rebuilt database the same surroundings. Schemas are attached first, since
// support statements may refer to them. A failed ASSERT leaves only this helper, not the calling
// test.
void prepare(Db& db, const Entry& e)
{
    for (const QString& a : e.attach)
        ASSERT_EQ(db.exec(QStringLiteral("ATTACH ':memory:' AS %1").arg(q(a))), QString());
    for (const QString& s : e.support)
        ASSERT_EQ(db.exec(s), QString()) << s.toStdString();
}

// Runs the entry's statements against one side, which is named in the failure text. Rows from the
// accept list stay in place, so later statements see them.
void probe(Db& db, const Entry& e, const char* side)
{
    const std::string where = e.name.toStdString() + " (" + side + ")";
    // Enforcement is a per-connection setting that has no effect inside a transaction, so it is
    // switched on before the first BEGIN. Without it orphans could go through.
    ASSERT_EQ(db.exec(QStringLiteral("PRAGMA foreign_keys = ON")), QString());
    for (const QString& s : e.accept)
        EXPECT_EQ(db.exec(s), QString()) << where << ": " << s.toStdString();
    for (const QString& s : e.refuse)
        EXPECT_NE(db.exec(s), QString()) << where << " accepted: " << s.toStdString();
    for (const QString& s : e.immediate)
        EXPECT_NE(db.exec(s), QString()) << where << " accepted orphan: " << s.toStdString();
    // A deferred key lets the orphan in at the statement and refuses it at COMMIT. An immediate
    // key would already fail at the statement.
    for (const QString& s : e.deferred) {
        ASSERT_EQ(db.exec(QStringLiteral("BEGIN")), QString());
        EXPECT_EQ(db.exec(s), QString()) << where << " refused at the statement: " << s.toStdString();
        EXPECT_NE(db.exec(QStringLiteral("COMMIT")), QString()) << where << " committed orphan: " << s.toStdString();
        // A COMMIT refused over a foreign key leaves the transaction open, and the next BEGIN
        // would then fail.
        db.exec(QStringLiteral("ROLLBACK"));
    }
}

} // namespace

// Takes each entry from source table to layout to script to rebuilt table, then compares
// structure, behaviour and a second script.
TEST(DesignersRoundTrip, EveryCorpusTableRebuildsAlike)
{
    const QList<Entry> corpus = loadCorpus();
    ASSERT_FALSE(corpus.isEmpty());
    for (const Entry& e : corpus) {
        SCOPED_TRACE(e.name.toStdString());
        Db src;
        prepare(src, e);
        ASSERT_EQ(src.exec(e.body), QString()) << e.body.toStdString();
        TTableLayout L;
        const bool read = KvdTableLayout::convDBTableToLayoutOn(src.h, nullptr, e.schema, e.table, L);
        // Such an entry must be refused by the reader, and nothing further can be checked without
        // a layout.
        if (e.expect == QLatin1String("false")) {
            EXPECT_FALSE(read) << "read a table it cannot write exactly";
            continue;
        }
        ASSERT_TRUE(read) << "not read";
        const QString script = KvdTableLayout::convTableLayoutToSQL(L);
        // Setting this variable prints each script with the source's description, as an aid when a
        // comparison fails.
        if (qEnvironmentVariableIsSet("DUMP_SCRIPTS"))
            qInfo("%s\n%s", qPrintable(script), qPrintable(describe(src, e.schema, e.table).join(u'\n')));
        Db dst;
        prepare(dst, e);
        ASSERT_EQ(dst.exec(script), QString()) << script.toStdString();
        // Compared before the probes run, while both databases hold only what their setup and
        // table scripts made.
        EXPECT_EQ(describe(src, e.schema, e.table), describe(dst, e.schema, e.table)) << script.toStdString();
        probe(src, e, "source");
        probe(dst, e, "rebuilt");
        // These queries follow the probes, so they also compare the rows those statements left
        // behind.
        for (const QString& s : e.same)
            EXPECT_EQ(src.rows(s), dst.rows(s)) << s.toStdString();
        // Both sides must fail with the same text, which also catches a lost or altered constraint
        // name when SQLite quotes it in the message.
        for (const QString& s : e.message) {
            const QString m = src.exec(s);
            EXPECT_NE(m, QString()) << "accepted: " << s.toStdString();
            EXPECT_EQ(dst.exec(s), m) << s.toStdString();
        }
        TTableLayout L2;
        ASSERT_TRUE(KvdTableLayout::convDBTableToLayoutOn(dst.h, nullptr, e.schema, e.table, L2));
        // Reading the rebuilt table must yield the very same script, so repeated round trips do
        // not drift.
        EXPECT_EQ(KvdTableLayout::convTableLayoutToSQL(L2), script) << "no fixed point";
    }
}

TEST(DesignersRoundTrip, SnapshotIsReusedUntilTheSchemaChanges)
{
    Db db;
    ASSERT_EQ(db.exec(QStringLiteral("CREATE TABLE a(x); CREATE TABLE b(y); CREATE INDEX ia ON a(x);")), QString());
    TSQLite3MasterSnapshot snap;
    TTableLayout L;
    // An empty schema here and "main" in the next call must share one cached read, or the count
    // would exceed 2.
    ASSERT_TRUE(KvdTableLayout::convDBTableToLayoutOn(db.h, &snap, QString(), QStringLiteral("a"), L));
    ASSERT_TRUE(KvdTableLayout::convDBTableToLayoutOn(db.h, &snap, QStringLiteral("main"), QStringLiteral("b"), L));
    EXPECT_EQ(snap.Reads(), 2); // main and temp, once each
    ASSERT_EQ(db.exec(QStringLiteral("CREATE INDEX ib ON b(y)")), QString());
    ASSERT_TRUE(KvdTableLayout::convDBTableToLayoutOn(db.h, &snap, QString(), QStringLiteral("b"), L));
    // The new index touches main alone, so only main is read again: 2 + 1 = 3.
    EXPECT_EQ(snap.Reads(), 3);
    ASSERT_EQ(L.Idxs.size(), 1);
    EXPECT_EQ(L.Idxs[0].IdxName, QStringLiteral("ib"));
    // An unknown table and a blank name are both refused by returning false.
    EXPECT_FALSE(KvdTableLayout::convDBTableToLayoutOn(db.h, &snap, QString(), QStringLiteral("nope"), L));
    EXPECT_FALSE(KvdTableLayout::convDBTableToLayoutOn(db.h, &snap, QString(), QStringLiteral("  "), L));
}

TEST(DesignersRoundTrip, SnapshotNeverServesAnUndoneOrReplacedSchema)
{
    // Index names tell which state of the schema a layout was read from.
    auto indexes = [](const TTableLayout& L) {
        QStringList n;
        for (const TIndexLayout& i : L.Idxs)
            n << i.IdxName;
        return n;
    };
    Db db;
    TSQLite3MasterSnapshot snap;
    TTableLayout L;
    ASSERT_EQ(db.exec(QStringLiteral("CREATE TABLE a(x, y)")), QString());
    ASSERT_TRUE(KvdTableLayout::convDBTableToLayoutOn(db.h, &snap, QString(), QStringLiteral("a"), L));
    // ROLLBACK takes schema_version back down; the next index brings it up to the same number
    for (const char* open : {"BEGIN", "SAVEPOINT s"}) {
        // A SAVEPOINT outside a transaction opens one, so the same plain ROLLBACK ends both
        // variants.
        SCOPED_TRACE(open);
        ASSERT_EQ(db.exec(QString::fromLatin1(open) + QStringLiteral("; CREATE INDEX i1 ON a(x)")), QString());
        ASSERT_TRUE(KvdTableLayout::convDBTableToLayoutOn(db.h, &snap, QString(), QStringLiteral("a"), L));
        EXPECT_EQ(indexes(L), QStringList{"i1"});
        // In the first round the table leaves schema_version at 1, i1 raises it to 2, ROLLBACK
        // returns it to 1 and i2 makes it 2 again. A cache trusting the number alone would still
        // report i1.
        ASSERT_EQ(db.exec(QStringLiteral("ROLLBACK; CREATE INDEX i2 ON a(y)")), QString());
        ASSERT_TRUE(KvdTableLayout::convDBTableToLayoutOn(db.h, &snap, QString(), QStringLiteral("a"), L));
        EXPECT_EQ(indexes(L), QStringList{"i2"});
        // Leaves the table without indexes for the next round, which expects exactly one.
        ASSERT_EQ(db.exec(QStringLiteral("DROP INDEX i2")), QString());
    }

    // DETACH and ATTACH of another file under the same name, at the same schema_version
    const QString dir = QDir::tempPath() + QStringLiteral("/lodestaff_attach_%1").arg(QCoreApplication::applicationPid());
    // SQLite creates a missing database file but not its directory.
    QDir().mkpath(dir);
    const QString f1 = dir + QStringLiteral("/one.db"), f2 = dir + QStringLiteral("/two.db");
    for (const auto& [f, sql] : {std::pair{f1, "CREATE TABLE t(a); CREATE INDEX one_i ON t(a);"},
                                 std::pair{f2, "CREATE TABLE t(b); CREATE INDEX two_i ON t(b);"}}) {
        // A file left by an earlier run would make CREATE TABLE fail.
        QFile::remove(f);
        Db w;
        // The replacements put the objects into the attached file, as in "TABLE f.t" and "INDEX
        // f.one_i"; unqualified names would land in the in-memory main. Both files run the same
        // number of schema changes and so end at equal versions.
        ASSERT_EQ(w.exec(QStringLiteral("ATTACH %1 AS f; %2").arg(lit(f), QString::fromLatin1(sql).replace("TABLE t", "TABLE f.t").replace("INDEX ", "INDEX f."))), QString());
    }
    for (const QString& f : {f1, f2, QStringLiteral(":memory:")}) {
        SCOPED_TRACE(f.toStdString());
        ASSERT_EQ(db.exec(QStringLiteral("ATTACH %1 AS aux").arg(lit(f))), QString());
        // The in-memory database starts empty, so it gets its table and index here, again by two
        // schema changes.
        if (f.startsWith(u':')) {
            ASSERT_EQ(db.exec(QStringLiteral("CREATE TABLE aux.t(c); CREATE INDEX aux.mem_i ON t(c)")), QString());
        }
        ASSERT_TRUE(KvdTableLayout::convDBTableToLayoutOn(db.h, &snap, QStringLiteral("aux"), QStringLiteral("t"), L));
        // value(0) yields a default column when the list is empty, so a missing column fails the
        // comparison instead of indexing out of range.
        EXPECT_EQ(L.Cols.value(0).fName, f == f1 ? "a" : f == f2 ? "b" : "c");
        EXPECT_EQ(indexes(L), QStringList{f == f1 ? "one_i" : f == f2 ? "two_i" : "mem_i"});
        // Frees the name aux, so the next round attaches a different database under it on the same
        // connection and snapshot.
        ASSERT_EQ(db.exec(QStringLiteral("DETACH aux")), QString());
    }
    QDir(dir).removeRecursively();
}

// Uses the snapshot held by the connection object and follows it through an outside change, a
// close and a reopening.
TEST(DesignersRoundTrip, ConnectionKeepsTheSnapshotUntilClosed)
{
    TSQLite3Database db;
    // A file on disk, because a second connection has to reach the same database. The process id
    // keeps parallel runs apart.
    const QString path = QDir::tempPath() + QStringLiteral("/lodestaff_snapshot_%1.db").arg(QCoreApplication::applicationPid());
    QFile::remove(path);
    ASSERT_TRUE(db.Open(path, 0, false, false, false)) << db.LastError().toStdString();
    ASSERT_EQ(sqlite3_exec(db.Handle(), "CREATE TABLE a(x INT); CREATE TABLE b(y TEXT);", nullptr, nullptr, nullptr), SQLITE_OK);
    TTableLayout L;
    ASSERT_TRUE(KvdTableLayout::convDBTableToLayout(&db, "main", "a", L));
    ASSERT_TRUE(KvdTableLayout::convDBTableToLayout(&db, "", "b", L));
    EXPECT_EQ(db.MasterSnapshot().Reads(), 2); // main and temp, once each
    EXPECT_EQ(L.Cols[0].fName, "y");
    // another connection changes the schema: the next read sees it
    {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "DROP TABLE b; CREATE TABLE b(z INT, w INT);", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
    }
    ASSERT_TRUE(KvdTableLayout::convDBTableToLayout(&db, "", "b", L));
    EXPECT_EQ(L.Cols.size(), 2);
    // The other connection changed only main, so one more read is expected and temp stays cached.
    EXPECT_EQ(db.MasterSnapshot().Reads(), 3);
    db.Close();
    // A closed connection gives false, not a layout from the old snapshot.
    EXPECT_FALSE(KvdTableLayout::convDBTableToLayout(&db, "", "b", L));
    ASSERT_TRUE(db.Open(path, 0, false, false, false));
    ASSERT_TRUE(KvdTableLayout::convDBTableToLayout(&db, "", "a", L));
    // Reopening reads main and temp afresh, 3 + 2 = 5. The counter carries on across Close, and
    // the refused call above adds nothing.
    EXPECT_EQ(db.MasterSnapshot().Reads(), 5);
    // Closed before the removal, since Windows does not delete a file that SQLite still holds
    // open.
    db.Close();
    QFile::remove(path);
}
