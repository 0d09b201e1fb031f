/*
 * Exports SQLite databases and single tables as SQL scripts into memory and compares the text, the
 * return value and the state left on the connection. The two helpers hand back whatever was
 * written even when the export fails, so the tests can read the failure notes inside the script as
 * well as LastError(). Most tests also check that no transaction stays open and that the
 * connection is no longer busy. The longest test closes the database from inside the progress
 * callback, one call later on each pass, until an export finishes untouched.
 */
#include <gtest/gtest.h>
#include <QBuffer>
#include "SQLiteTestUtil.h"

namespace {
// The buffer writes straight into b, which is returned whether or not the export succeeds. Pass ok
// to learn the result, since a failed export leaves text behind too.
QByteArray TableScript(TSQLite3Database& db, const QString& table, int size, bool data, bool* ok = nullptr)
{
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    const bool r = db.ExportTableScript(table, buf, size, data);
    if (ok) *ok = r;
    return b;
}

QByteArray DBScript(TSQLite3Database& db, bool* ok = nullptr)
{
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    const bool r = db.ExportDBScript(buf, 16384, true);
    if (ok) *ok = r;
    return b;
}
} // namespace

TEST(ExportTableScript, BatchesAndLayout)
{
    auto db = OpenNewDB();
    // The UNIQUE column makes SQLite create an index of its own, named sqlite_autoindex_...,
    // beside the explicit ten_v. The two need different treatment in the script.
    RawExec(*db, "create table Ten(id integer primary key, v text unique);"
                 "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<10) "
                 "INSERT INTO Ten SELECT x, 'v'||x FROM c;"
                 "create index ten_v on Ten(v, id);");
    bool ok = false;
    // The name is given in another case than the table was created with. The lookup ignores case,
    // the statements use the stored spelling "Ten", and the header line keeps the caller's "TEN".
    const QByteArray big = TableScript(*db, "TEN", 16384, true, &ok);
    EXPECT_TRUE(ok) << db->LastError().toStdString();
    // Ten short rows stay well under 16384, so they share one INSERT.
    EXPECT_EQ(big.count("INSERT INTO"), 1);
    EXPECT_TRUE(big.contains("DROP TABLE IF EXISTS \"Ten\";\r\nCREATE TABLE Ten(id integer primary key, v text unique);\r\n"));
    EXPECT_TRUE(big.contains("INSERT INTO \"Ten\" (\"id\",\"v\") VALUES \r\n (1,'v1')\r\n,(2,'v2')\r\n"));
    EXPECT_TRUE(big.contains(",(10,'v10')\r\n;\r\n"));
    EXPECT_TRUE(big.contains("DROP INDEX IF EXISTS \"ten_v\";\r\nCREATE INDEX ten_v on Ten(v, id);\r\n"));
    // An automatic index has no SQL text of its own; the UNIQUE in the CREATE TABLE builds it
    // again on import.
    EXPECT_FALSE(big.contains("sqlite_autoindex"));
    EXPECT_TRUE(big.startsWith("\r\n--   Table Schema for: TEN   [ "));

    // With a size of 1 a single row already fills the batch, so ten rows give ten INSERT
    // statements and ten closing semicolons.
    const QByteArray small = TableScript(*db, "Ten", 1, true, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(small.count("INSERT INTO"), 10);
    EXPECT_EQ(small.count("\r\n;\r\n"), 10);

    const QByteArray none = TableScript(*db, "Ten", 1, false, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(none.count("INSERT INTO"), 0);

    // A failed export reports twice: in LastError() and as a comment at the end of the output, so
    // a saved script shows that it is incomplete.
    const QByteArray missing = TableScript(*db, "nope", 16384, true, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(db->LastError(), "Invalid Table Schema for nope...");
    EXPECT_TRUE(missing.endsWith("\r\n /*  Table Export FAILED for nope: Invalid Table Schema for nope...  */ \r\n"));
    EXPECT_FALSE(db->IsBusy());
    // Nonzero means that no transaction is open, so the failure path has ended the one it may have
    // begun.
    EXPECT_TRUE(sqlite3_get_autocommit(db->Handle()));
}

TEST(ExportDBScript, NoTablesFails)
{
    auto db = OpenNewDB();
    // AUTOINCREMENT creates the internal table sqlite_sequence, which stays after the drop. The
    // export must not count it as a user table.
    RawExec(*db, "CREATE TABLE a(id INTEGER PRIMARY KEY AUTOINCREMENT); INSERT INTO a DEFAULT VALUES; DROP TABLE a;");
    bool ok = true;
    const QByteArray s = DBScript(*db, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(db->LastError(), "Database has no Tables");
    EXPECT_TRUE(s.contains("\r\n /*  Expot FAILED: Database has no Tables  */ \r\n"));
    // A failed script ends in ROLLBACK instead of COMMIT, so running it undoes what it had done
    // since its BEGIN.
    EXPECT_TRUE(s.contains("\r\nROLLBACK TRANSACTION;                 -- This Export failed and should not be imported "
                           "automatically.\r\n"));
    const QList<QByteArray> lines = s.split('\n');
    ASSERT_GE(lines.size(), 2);
    // The text ends in "\r\n", so splitting at '\n' leaves an empty last piece. The closing
    // comment is therefore the last but one, and it still carries its '\r'.
    EXPECT_TRUE(lines[lines.size() - 2].startsWith(" /*  Database Export FAILED: Database has no Tables  [ 0d "))
        << lines[lines.size() - 2].toStdString();
    EXPECT_TRUE(lines[lines.size() - 2].endsWith(" ]  */ \r"));
    EXPECT_TRUE(sqlite3_get_autocommit(db->Handle()));
    EXPECT_FALSE(db->IsBusy());
}

TEST(ExportDBScript, HeaderAndClosingLines)
{
    auto db = OpenNewDB();
    RawExec(*db, "CREATE TABLE t(a); INSERT INTO t VALUES(1);");
    bool ok = false;
    QString s = QString::fromUtf8(DBScript(*db, &ok));
    EXPECT_TRUE(ok);
    // Pragma lines depend on how the library was built; leave them out.
    QStringList lines = s.split("\r\n");
    lines.removeIf([](const QString& l) { return l.contains("-- Remove to preserve"); });
    // The header takes pieces 1 to 5 and the closing block starts at n - 7. With at least 13
    // pieces that start is 6 or more, so the two ranges cannot overlap.
    ASSERT_GT(lines.size(), 12);
    EXPECT_TRUE(lines[0].startsWith("--  SQLite Database Export   [ Started: ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(" ] - SQLite " + QString(sqlite3_libversion())));
    const QStringList head = {"", "PRAGMA foreign_keys=0;               -- Switch foreign-key checking off during import.",
                              "PRAGMA defer_foreign_keys=1;         -- Defer (A Prior transaction might prevent the checking switch above).",
                              "PRAGMA ignore_check_constraints=1;   -- Switch check-constraints off during import.",
                              "BEGIN TRANSACTION;                   -- Comment out if the importer starts an automatic Transaction."};
    EXPECT_EQ(lines.mid(1, 5), head);
    const int n = int(lines.size());
    // Five pieces from n - 7 end at n - 3; the last two are left out of the comparison.
    EXPECT_EQ(lines.mid(n - 7, 5),
              QStringList({"", "COMMIT TRANSACTION;                   -- Comment out if the importer starts an automatic transaction.",
                           "ANALYZE;                              -- Suggested action. (Comment out to exclude)",
                           "-- VACUUM;                            -- Suggested action. (Uncomment to include)", ""}));
}

TEST(ExportDBScript, FileForm)
{
    auto db = OpenNewDB();
    RawExec(*db, "CREATE TABLE t(a);");
    EXPECT_FALSE(db->ExportDBScript(QString(), 16384, true));
    EXPECT_EQ(db->LastError(), "Empty Destination File");
    // The parent folders do not exist, so the file cannot be created.
    const QString bad = NewTestFolder("scriptfile") + "/missing/dir/x.sql";
    EXPECT_FALSE(db->ExportDBScript(bad, 16384, true));
    EXPECT_TRUE(db->LastError().startsWith("Could not Create file (" + bad + ") - ")) << db->LastError().toStdString();
    // A message longer than the fixed prefix shows that a reason follows the dash.
    EXPECT_GT(db->LastError().size(), QString("Could not Create file (" + bad + ") - ").size());
}

// Pass k closes the connection at the k-th progress call. The loop ends once an export makes fewer
// than k calls, so by then a Close has been tried at each call position an export reached.
TEST(ExportDBScript, CloseFromTheProgressMethodInEveryPhase)
{
    // Pragmas, counters, tables with rows, an index, a trigger and a view: each phase
    // reads the database and calls the progress method.
    const QString base = NewDBPath("close_base");
    {
        TSQLite3Database db;
        ASSERT_TRUE(db.Open(base, 0, false, false, false));
        RawExec(db, "CREATE TABLE a(id INTEGER PRIMARY KEY AUTOINCREMENT, v); INSERT INTO a(v) VALUES(1),(2);"
                    "CREATE TABLE b(x, y); CREATE INDEX b_x ON b(x);"
                    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<300) "
                    "INSERT INTO b SELECT x, 'row ' || x FROM c;"
                    "CREATE TRIGGER b_ins AFTER INSERT ON b BEGIN SELECT 1; END;"
                    "CREATE VIEW v AS SELECT x FROM b WHERE x > 1;");
        // Enough schema that its reads call the progress method too.
        for (int i = 0; i < 20; ++i)
            RawExec(db, QString("CREATE TABLE s%1(p, q); CREATE INDEX s%1_p ON s%1(p);"
                                "CREATE TRIGGER s%1_t AFTER DELETE ON s%1 BEGIN SELECT 1; END;"
                                "CREATE VIEW s%1_v AS SELECT * FROM s%1;")
                            .arg(i).toUtf8().constData());
    }
    int k = 1;
    for (;; ++k) {
        ASSERT_LT(k, 2000) << "the export never ends without the Close";
        // QFile::copy does not overwrite, so each pass needs a path where no file exists yet. The
        // copy also keeps one pass from affecting the next.
        const QString path = NewDBPath("close_run");
        ASSERT_TRUE(QFile::copy(base, path));
        TSQLite3Database db;
        ASSERT_TRUE(db.Open(path, 0, false, true, false));
        int calls = 0;
        db.SetProgressHandler([&](TSQLite3Database* s, qint64, qint64, bool&) {
            // Close runs while the export is still on the stack, so the export must not touch its
            // statements or the handle once the callback returns.
            if (++calls == k) s->Close();
        });
        QByteArray text;
        QBuffer buf(&text);
        buf.open(QIODevice::WriteOnly);
        const bool ok = db.ExportDBScript(buf, 16384, true);
        // The handler never reached its k-th call, so nothing was closed and the export must
        // succeed. If an export makes 30 calls, this happens at k = 31.
        if (calls < k) {
            EXPECT_TRUE(ok) << db.LastError().toStdString();
            break;
        }
        EXPECT_FALSE(ok) << "Close at progress call " << k;
        EXPECT_FALSE(db.IsOpen()) << k;
        EXPECT_FALSE(db.IsBusy()) << k;
        EXPECT_FALSE(db.LastError().isEmpty()) << k;
        // The connection is usable again.
        ASSERT_TRUE(db.Open(path, 0, false, true, false));
        EXPECT_EQ(CSV(db, "SELECT count(*) FROM b"), "300\r\n");
    }
    // Pass 20 must have reached its Close, so the export called the handler at least 20 times.
    // Without this the test could pass on a handler that is hardly used.
    EXPECT_GT(k, 20);
}

TEST(ExportDBScript, ReadsBesideAnotherWriterAndKeepsTriggersNamedInAnyCase)
{
    auto db = OpenNewDB("deferred");
    // The trigger names its table as T while the table was created as t, so matching triggers to
    // tables by exact spelling would lose it from the script.
    RawExec(*db, "CREATE TABLE t(a); INSERT INTO t VALUES(1); CREATE TABLE log(m);"
                 "CREATE TRIGGER t_ins AFTER INSERT ON T BEGIN INSERT INTO log VALUES(new.a); END;");
    // Another connection holds the write lock.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db->FileName().toUtf8().constData(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock but still lets others read. An export that asked for
    // the write lock itself would fail here.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO log VALUES('x');", nullptr, nullptr, nullptr),
              SQLITE_OK);
    bool ok = false;
    const QByteArray s = DBScript(*db, &ok);
    EXPECT_TRUE(ok) << db->LastError().toStdString();
    EXPECT_TRUE(s.contains("CREATE TRIGGER t_ins AFTER INSERT ON T BEGIN"));
    EXPECT_TRUE(s.contains("--   Database Export Success"));
    sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(sqlite3_get_autocommit(db->Handle()));
}
