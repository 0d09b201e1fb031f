// Every SQLite-dialect export and every script, run on a fresh database, gives
// back the same rows with the same types.
#include <gtest/gtest.h>
#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include "SQLiteTestUtil.h"

namespace {

// Column n has no declared type, so SQLite stores each value there as given instead of converting
// it. The tests below rely on six columns when they divide a cell count by 6.
const char* kRtSchema = "CREATE TABLE rt(id INTEGER PRIMARY KEY, i INTEGER, r REAL, t TEXT, b BLOB, n);";

// NULL in every column, then one row per value; n takes each value untyped too.
const char* kRtRows =
    "INSERT INTO rt(i,r,t,b,n) VALUES(NULL,NULL,NULL,NULL,NULL);"
    "INSERT INTO rt(i,n) VALUES(9223372036854775807,9223372036854775807),(-9223372036854775807,-9223372036854775807),"
    "  (-9223372036854775808,-9223372036854775808);"
    "INSERT INTO rt(r,n) VALUES(2.5,2.5),(10.0,10.0),(0.1+0.2,0.1+0.2),(1.0/3,1.0/3),"
    "  (123456789012345678.0,123456789012345678.0),(1e999,1e999),(-1e999,-1e999);"
    "INSERT INTO rt(t,n) VALUES('', ''),('it''s','it''s'),('say \"hi\"','say \"hi\"'),('a\\b\\','a\\b\\'),"
    "  (char(13,10),char(13,10)),(char(10),char(10)),('--','--'),('*/','*/'),(';',';'),"
    "  ('café ü 😀','café ü 😀'),(replace(hex(zeroblob(35000)),'0','x'),'x');"
    "INSERT INTO rt(b,n) VALUES(x'CAFE',x'CAFE'),(x'',x''),(randomblob(20),x'0102'),(x'00',x'00');";

// Flattens a table into one string per cell, row by row, each made of the storage type and the SQL
// literal, such as "integer:2" or "text:'changed'". An integer 1, a real 1.0 and a text '1'
// therefore all differ, as do NULL and an empty string. If the first prepare fails, the error text
// becomes the only entry.
QStringList Cells(sqlite3* db, const QString& table, const QString& order = "rowid")
{
    QStringList out;
    sqlite3_stmt* cols = nullptr;
    // Quotes inside the table name are doubled, which tables such as "it's" or ones with a line
    // break need just as much as plain names allow.
    const QByteArray q = ("SELECT * FROM \"" + QString(table).replace("\"", "\"\"") + "\" ORDER BY " + order).toUtf8();
    if (sqlite3_prepare_v2(db, q.constData(), -1, &cols, nullptr) != SQLITE_OK) {
        out.append(QString("prepare failed: ") + sqlite3_errmsg(db));
        return out;
    }
    QString sel;
    // The first statement is never stepped; it only supplies the column names from which the
    // second query is built.
    for (int c = 0; c < sqlite3_column_count(cols); ++c) {
        QString n = QString::fromUtf8(sqlite3_column_name(cols, c)).replace("\"", "\"\"");
        sel += QString(sel.isEmpty() ? "" : ",") + "typeof(\"" + n + "\")||':'||quote(\"" + n + "\")";
    }
    sqlite3_finalize(cols);
    sqlite3_stmt* st = nullptr;
    const QByteArray q2 = ("SELECT " + sel + " FROM \"" + QString(table).replace("\"", "\"\"") + "\" ORDER BY " + order)
                              .toUtf8();
    sqlite3_prepare_v2(db, q2.constData(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            out.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))));
    sqlite3_finalize(st);
    return out;
}

// Returns one entry per row with the columns joined by "|". Types are not shown, and a NULL looks
// like an empty string, so cell contents are compared with Cells instead.
QStringList Column(sqlite3* db, const char* sql)
{
    QStringList out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return {QString("error: ") + sqlite3_errmsg(db)};
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            row.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))));
        out.append(row.join("|"));
    }
    sqlite3_finalize(st);
    return out;
}

// Yields an empty array if the file cannot be opened.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Runs a whole script on a connection; every statement must succeed.
void RunScript(TSQLite3Database& db, const QByteArray& script)
{
    // SQLite allocates the message, so it has to go back through sqlite3_free, which accepts null.
    char* err = nullptr;
    const int rc = sqlite3_exec(db.Handle(), script.constData(), nullptr, nullptr, &err);
    // A failed ASSERT only leaves this helper; the calling test continues and reports its own
    // comparisons as well.
    ASSERT_EQ(rc, SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
}

} // namespace

// Loads the exported statements once into an empty table and once, as REPLACE, over rows that
// already exist, for several numbers of rows per statement.
TEST(ExportRoundTrip, StatementFilesReloadTheSameCells)
{
    auto src = OpenNewDB("rt_src");
    RawExec(*src, kRtSchema);
    RawExec(*src, kRtRows);
    const QStringList want = Cells(src->Handle(), "rt");
    // The fixture has 26 rows of 6 cells, so 156 entries. Without this check, two empty lists
    // would compare as equal.
    ASSERT_GT(want.size(), 100);

    for (int per : {0, 1, 3, 64}) {
        const QString path = NewTestFolder("sqlfile") + "/rt.sql";
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(src->QueryToSQLStream(f, "SELECT * FROM rt", seoINSERT, selSQLite, "new_table", per, 0))
            << src->LastError().toStdString();
        // Closing flushes the file's own buffer; before that, ReadFile could miss the end of the
        // script.
        f.close();
        auto dst = OpenNewDB("rt_dst");
        RawExec(*dst, kRtSchema);
        RunScript(*dst, ReadFile(path));
        EXPECT_EQ(Cells(dst->Handle(), "rt"), want) << "rows per insert " << per;

        // REPLACE over stale rows with the same ids.
        auto stale = OpenNewDB("rt_stale");
        RawExec(*stale, kRtSchema);
        // 156 / 6 gives ids 1 to 26, the same ids that the source rows received. Each exported row
        // therefore meets a stale one, and any value left over from it shows up in the comparison.
        const QByteArray fill = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<" +
                                QByteArray::number(want.size() / 6) + ") INSERT INTO rt(id,i,t) SELECT x, -x, 'stale' FROM c;";
        RawExec(*stale, fill.constData());
        QByteArray text;
        QBuffer buf(&text);
        buf.open(QIODevice::WriteOnly);
        ASSERT_TRUE(src->QueryToSQLStream(buf, "SELECT * FROM rt", seoREPLACE, selSQLite, "rt", per, 0));
        RunScript(*stale, text);
        EXPECT_EQ(Cells(stale->Handle(), "rt"), want) << "replace, rows per insert " << per;
    }
}

TEST(ExportRoundTrip, UpdateRestoresChangedRowsByTheWholeKey)
{
    auto db = OpenNewDB("upd");
    RawExec(*db, "CREATE TABLE k(a, b, v, w, PRIMARY KEY(a, b));"
                 "INSERT INTO k VALUES(1,1,'one',1.5),(1,2,'two',x'AA'),(2,1,'three',NULL);");
    QByteArray text;
    QBuffer buf(&text);
    buf.open(QIODevice::WriteOnly);
    // The export is taken before the rows change, and only for a=1, so the script holds the old
    // values of two of the three rows.
    ASSERT_TRUE(db->QueryToSQLStream(buf, "SELECT * FROM k WHERE a=1", seoUPDATE, selSQLite, "k", 64, 0));
    const QStringList want = Cells(db->Handle(), "k");
    RawExec(*db, "UPDATE k SET v='changed', w=0; ");
    RunScript(*db, text);
    // Four columns per row make the first 8 cells the rows (1,1) and (1,2). They share a, and
    // (1,1) and (2,1) share b, so matching on just one key column would write to a wrong row.
    QStringList got = Cells(db->Handle(), "k");
    // Rows (1,1) and (1,2) are back; (2,1) keeps the change.
    EXPECT_EQ(got.mid(0, 8), want.mid(0, 8));
    EXPECT_EQ(got.mid(8), QStringList({"integer:2", "integer:1", "text:'changed'", "integer:0"}));
}

TEST(ExportRoundTrip, DatabaseScriptRebuildsEverything)
{
    auto src = OpenNewDB("script_src");
    RawExec(*src, kRtSchema);
    RawExec(*src, kRtRows);
    // Each object puts a demand on the script. The seq tables have counters above their highest
    // remaining id, the trigger would add extra audit rows if it were active while child is
    // loaded, gen has columns that cannot be inserted into, and some names and values contain
    // quotes, line breaks or comment marks.
    RawExec(*src,
            "CREATE TABLE seq_a(id INTEGER PRIMARY KEY AUTOINCREMENT, v);"
            "INSERT INTO seq_a(v) VALUES(1),(2),(3),(4); DELETE FROM seq_a WHERE id IN (2,4);"
            "CREATE TABLE seq_empty(id INTEGER PRIMARY KEY AUTOINCREMENT, v);"
            "INSERT INTO seq_empty(v) VALUES(1),(2),(3); DELETE FROM seq_empty;"
            "CREATE TABLE parent(id INTEGER PRIMARY KEY, name TEXT UNIQUE);"
            "CREATE TABLE child(id INTEGER PRIMARY KEY, pid INTEGER REFERENCES parent(id), note TEXT);"
            "CREATE INDEX child_pid ON child(pid);"
            "CREATE TABLE audit(msg);"
            "CREATE TRIGGER child_ins AFTER INSERT ON child BEGIN INSERT INTO audit VALUES('child '||new.id); END;"
            "INSERT INTO parent VALUES(1,'p1'),(2,'p2');"
            "INSERT INTO child(id,pid,note) VALUES(1,1,'a'),(2,2,'b'),(3,NULL,'c');"
            "CREATE TABLE gen(a INTEGER, b INTEGER GENERATED ALWAYS AS (a*2) VIRTUAL, c TEXT AS ('x'||a) STORED);"
            "INSERT INTO gen(a) VALUES(1),(2);"
            "CREATE VIEW child_names AS SELECT c.id, p.name FROM child c JOIN parent p ON p.id=c.pid;"
            "CREATE TABLE \"it's\"(\"a\"\"b\" TEXT, x);"
            "INSERT INTO \"it's\" VALUES('q\"uote', 1);"
            "CREATE TABLE \"two\nlines\"(v); INSERT INTO \"two\nlines\" VALUES('*/ DROP TABLE rt; /*');");
    const QString path = NewTestFolder("dbscript") + "/db.sql";
    ASSERT_TRUE(src->ExportDBScript(path, 16384, true)) << src->LastError().toStdString();
    const QByteArray script = ReadFile(path);

    auto dst = OpenNewDB("script_dst");
    RunScript(*dst, script);

    // Compares the stored SQL of every object as text, leaving out the sqlite_stat tables.
    const char* master = "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_stat%' "
                         "ORDER BY type, name";
    EXPECT_EQ(Column(dst->Handle(), master), Column(src->Handle(), master));
    // The audit table must come back with its three rows, which shows that loading child did not
    // fire the trigger again.
    for (const char* t : {"rt", "seq_a", "seq_empty", "parent", "child", "audit", "gen", "it's", "two\nlines"})
        EXPECT_EQ(Cells(dst->Handle(), t), Cells(src->Handle(), t)) << t;
    const char* seq = "SELECT name, seq FROM sqlite_sequence ORDER BY name";
    EXPECT_EQ(Column(dst->Handle(), seq), Column(src->Handle(), seq));
    // Three rows were inserted and deleted, so the counter stands at 3 and the next id is 4. A
    // lost counter would start again at 1.
    RawExec(*dst, "INSERT INTO seq_empty(v) VALUES(9);");
    EXPECT_EQ(Column(dst->Handle(), "SELECT max(id) FROM seq_empty"), QStringList({"4"}));
    EXPECT_EQ(Column(dst->Handle(), "PRAGMA integrity_check"), QStringList({"ok"}));
    EXPECT_EQ(Column(dst->Handle(), "PRAGMA foreign_key_check"), QStringList());

    const QStringList lines = QString::fromUtf8(script).split("\r\n");
    for (const QString& l : lines) {
        EXPECT_FALSE(l.trimmed().startsWith("PRAGMA schema_version")) << l.toStdString();
        EXPECT_FALSE(l.startsWith("--") && l.contains("DROP TABLE rt")) << "comment stays closed: " << l.toStdString();
    }
    ASSERT_GE(lines.size(), 2);
    // The script ends with a line break, so split() leaves an empty last entry and the closing
    // message is the one before it.
    EXPECT_EQ(lines.last(), QString());
    // The elapsed time differs from run to run, so only its shape is checked, with the days fixed
    // at 0.
    static const QRegularExpression done(
        "^--   Database Export Success  \\[ 0d \\d\\dh \\d\\dm \\d\\d\\.\\d{3}s \\]  $");
    EXPECT_TRUE(done.match(lines[lines.size() - 2]).hasMatch()) << lines[lines.size() - 2].toStdString();
    // The export must leave no transaction behind, neither by the wrapper's own account nor by
    // SQLite's, where autocommit is on only outside a transaction.
    EXPECT_FALSE(src->TransactionOpen());
    EXPECT_FALSE(src->IsBusy());
    EXPECT_TRUE(sqlite3_get_autocommit(src->Handle()));
}

TEST(ExportRoundTrip, ChinookScriptReloads)
{
    const QString copy = NewTestFolder("chinook") + "/chinook.sqlite";
    ASSERT_TRUE(QFile::copy(LODESTAFF_TEST_DATA "/chinook/Chinook_Sqlite.sqlite", copy));
    // QFile::copy takes over the permissions of its source, so a read-only fixture would give a
    // read-only copy.
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    TSQLite3Database src;
    ASSERT_TRUE(src.Open(copy, 0, false, true, false));
    QByteArray script;
    QBuffer buf(&script);
    buf.open(QIODevice::WriteOnly);
    // Writes to an already open device, whereas the test above passes a path.
    ASSERT_TRUE(src.ExportDBScript(buf, 16384, true)) << src.LastError().toStdString();
    auto dst = OpenNewDB("chinook_dst");
    RunScript(*dst, script);
    for (const char* t : {"Album", "Artist", "Customer", "Employee", "Invoice", "InvoiceLine", "PlaylistTrack", "Track"})
        EXPECT_EQ(Cells(dst->Handle(), t), Cells(src.Handle(), t)) << t;
    EXPECT_EQ(Column(dst->Handle(), "PRAGMA foreign_key_check"), QStringList());
}

TEST(ExportRoundTrip, TableScriptJSONAndXMLOfTheFixture)
{
    auto src = OpenNewDB("tbl_src");
    RawExec(*src, kRtSchema);
    RawExec(*src, kRtRows);
    QByteArray script;
    QBuffer buf(&script);
    buf.open(QIODevice::WriteOnly);
    // The name is given in upper case although the table is rt, so the lookup has to ignore case.
    ASSERT_TRUE(src->ExportTableScript("RT", buf, 16384, true)) << src->LastError().toStdString();
    auto dst = OpenNewDB("tbl_dst");
    RunScript(*dst, script);
    EXPECT_EQ(Cells(dst->Handle(), "rt"), Cells(src->Handle(), "rt"));

    QByteArray json;
    QBuffer jb(&json);
    jb.open(QIODevice::WriteOnly);
    ASSERT_TRUE(src->QueryToJSONStream(jb, "SELECT i, r, t FROM rt ORDER BY id", 0, true));
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &perr);
    ASSERT_EQ(perr.error, QJsonParseError::NoError);
    const QJsonArray rows = doc.object()["data"].toArray();
    sqlite3_stmt* st = nullptr;
    // The same query is read directly through SQLite; ORDER BY id on both sides lets rows be
    // paired by position.
    sqlite3_prepare_v2(src->Handle(), "SELECT i, r, t FROM rt ORDER BY id", -1, &st, nullptr);
    int k = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        // Stops before indexing past the array if the JSON has too few rows.
        ASSERT_LT(k, rows.size());
        const QJsonObject o = rows[k++].toObject();
        if (sqlite3_column_type(st, 0) == SQLITE_INTEGER) {
            // toInteger() keeps all 64 bits; as a double, 9223372036854775807 would be rounded.
            EXPECT_EQ(o["i"].toInteger(), sqlite3_column_int64(st, 0)) << k;
        }
        if (sqlite3_column_type(st, 1) == SQLITE_FLOAT) {
            const double v = sqlite3_column_double(st, 1);
            // JSON has no number for infinity, so those values are expected as the strings Inf and
            // -Inf.
            if (std::isinf(v))
                EXPECT_EQ(o["r"].toString(), v > 0 ? QString("Inf") : QString("-Inf"));
            else
                EXPECT_EQ(o["r"].toDouble(), v) << k;
        }
        if (sqlite3_column_type(st, 2) == SQLITE_TEXT) {
            EXPECT_EQ(o["t"].toString(), QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))))
                << k;
        }
        if (sqlite3_column_type(st, 2) == SQLITE_NULL) { EXPECT_TRUE(o["t"].isNull()) << k; }
    }
    sqlite3_finalize(st);
    // Catches surplus rows in the JSON, which the loop alone would not notice.
    EXPECT_EQ(k, rows.size());

    QByteArray xml;
    QBuffer xb(&xml);
    xb.open(QIODevice::WriteOnly);
    ASSERT_TRUE(src->QueryToXMLStream(xb, "SELECT * FROM rt", 0, true));
    QXmlStreamReader r(xml);
    int records = 0;
    // The whole element name is compared, so "records" in the results block is not counted.
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == u"record") ++records;
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    // Cells gives 156 entries, and 156 / 6 makes 26 records.
    EXPECT_EQ(records, Cells(src->Handle(), "rt").size() / 6);
}
