// Whole-file operations without windows: names, texts, new databases, held files and transfers.
#include "KvdFileOps.h"
#include "KvdSQLTemplates.h"
#include "StdSQLite3Schema.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "SQLiteTestUtil.h"
#include "testmain.h"

namespace {
// A file that can't be opened gives the same empty array as an empty file, so callers compare it
// with content known to exist.
QByteArray readAll(const QString& File)
{
    QFile f(File);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opens a connection of its own, so the value comes from what the file stores and not from the
// settings of the connection that made it.
QString pragma(const QString& File, const char* Name)
{
    TSQLite3Database db;
    EXPECT_TRUE(db.Open(File, 0, true, true, false)) << db.LastError().toStdString();
    QString v;
    db.QuerySingleValue(v, QStringLiteral("PRAGMA ") + QString::fromLatin1(Name));
    return v;
}

// A file of about Pages pages of 4096 bytes holding table t.
void makeDB(const QString& File, int Pages, const char* Mode = "DELETE")
{
    TSQLite3Database db;
    ASSERT_TRUE(db.Open(File, 0, false, false, false));
    // The page size must come before the first table and before WAL mode, because SQLite no longer
    // changes it after either.
    RawExec(db, (QByteArray("PRAGMA page_size=4096; PRAGMA journal_mode=") + Mode).constData());
    // The recursive query counts from 1 to Pages and adds one row for each number. With 4000
    // random bytes a row nearly fills a page of 4096, so two never share one and the row count
    // sets the file size.
    RawExec(db, ("CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT); WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
                 "SELECT x + 1 FROM c WHERE x < " + QByteArray::number(Pages) + ") INSERT INTO t(v) SELECT "
                 "randomblob(4000) FROM c")
                    .constData());
}
}  // namespace

TEST(FileOps, QuickBackupNames)
{
    struct Case { const char* file; const char* backup; bool isBackup; };
    // Only the last extension of the file name is replaced, so "/d/x.tar.db" keeps ".tar". A name
    // without one gets the ending added, and the leading dot of ".hidden" does not start an
    // extension. A backup's name maps to itself. "/d/y.dbbackup" is not recognised as a backup,
    // yet its backup name is "/d/y.dbBackup".
    const Case cases[] = {
        {"/d/x.db", "/d/x.dbBackup", false},
        {"/d/x", "/d/x.dbBackup", false},
        {"/d.e/x", "/d.e/x.dbBackup", false},       // a dot in the folder is no extension
        {"/d/x.tar.db", "/d/x.tar.dbBackup", false},
        {"/d/.hidden", "/d/.hidden.dbBackup", false},
        {"/d/y.dbBackup", "/d/y.dbBackup", true},
        {"/d/y.dbbackup", "/d/y.dbBackup", false},   // exact case only
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QuickBackupName(c.file), c.backup) << c.file;
        EXPECT_EQ(IsBackupFile(c.file), c.isBackup) << c.file;
    }
}

TEST(FileOps, DatesAndProgressTexts)
{
    // The 59 seconds are cut off, not rounded up to 14:06.
    const QDateTime t(QDate(2018, 8, 3), QTime(14, 5, 59));
    EXPECT_EQ(BackupDateText(t), "14:05 on 03 Aug 2018");
    EXPECT_EQ(BackupDateText(QDateTime(QDate(2021, 12, 25), QTime(9, 7))), "09:07 on 25 Dec 2021");

    const QString f = NewTestFolder("fileops_date") + "/b.dbBackup";
    QString text;
    EXPECT_FALSE(FileDateText(f, text));
    {
        QFile w(f);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly));
        w.write("x");
    }
    {
        // The time is set through a second handle that writes nothing. Had the content been
        // written through this one, the write could have replaced the time just set.
        QFile w(f);
        ASSERT_TRUE(w.open(QIODevice::ReadWrite));
        ASSERT_TRUE(w.setFileTime(t, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(FileDateText(f, text));
    EXPECT_EQ(text, "14:05 on 03 Aug 2018");

    struct P { qint64 done, total; const char* text; };
    // A total below 1 is shown as 1, so both 0 and -3 read "of 1". The page number is passed on as
    // it is, even when it is larger than the total.
    for (const P& p : {P{0, 0, "Transferring Page 0 of 1"}, P{2, -3, "Transferring Page 2 of 1"},
                       P{512, 1300, "Transferring Page 512 of 1300"}})
        EXPECT_EQ(TransferProgressText(p.done, p.total), p.text);
}

TEST(FileOps, NewDatabase)
{
    const QString dir = NewTestFolder("fileops_new");
    const QString f = dir + "/NewDb.sqlitedb";
    QString err;
    ASSERT_TRUE(CreateNewDatabase(f, err)) << err.toStdString();
    // These four values are stored in the file itself, so they can be read back through a new
    // connection.
    EXPECT_EQ(pragma(f, "page_size"), "4096");
    EXPECT_EQ(pragma(f, "journal_mode"), "wal");
    EXPECT_EQ(pragma(f, "application_id"), "3291");
    EXPECT_EQ(pragma(f, "encoding"), "UTF-8");

    EXPECT_TRUE(NewDatabaseScript().endsWith("\r\n"));
    // Together with the check above, this means that the script ends its last line with a break as
    // well.
    EXPECT_EQ(NewDatabaseScript().count("\r\n"), 7);

    // The folder does not exist and is not created on the way; the call fails with SQLite's error
    // behind a fixed prefix.
    EXPECT_FALSE(CreateNewDatabase(dir + "/missing/x.sqlitedb", err));
    EXPECT_TRUE(err.startsWith("DB Error - ")) << err.toStdString();
}

TEST(FileOps, SidecarsAndHeldFiles)
{
    const QString dir = NewTestFolder("fileops_held");
    const QString f = dir + "/a.db";
    EXPECT_EQ(DBSidecarNames(f), QStringList({f + "-wal", f + "-shm", f + "-journal"}));
    // The database and its three side files are made as empty files, so the removal has four names
    // to clear.
    for (const QString& n : QStringList{f} + DBSidecarNames(f)) {
        QFile w(n);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(RemoveDBFile(f));
    for (const QString& n : QStringList{f} + DBSidecarNames(f)) EXPECT_FALSE(QFileInfo::exists(n)) << n.toStdString();
    EXPECT_TRUE(RemoveDBFile(f));   // nothing there is no failure

    // a connection holds its main file and every attached one, not the memory or temp schema
    makeDB(f, 1);
    const QString other = dir + "/o'ther.db";
    makeDB(other, 1);
    TSQLite3Database db;
    ASSERT_TRUE(db.Open(f, 0, false, true, false));
    // The apostrophe in the file name has to be doubled inside the SQL literal, or the statement
    // would end in the middle of the path.
    ASSERT_TRUE(db.Execute("ATTACH " + QuoteSQLText(other) + " AS aux"));
    ASSERT_TRUE(db.Execute("ATTACH ':memory:' AS mem"));
    const QStringList held = ConnectionFiles(db);
    // Two files for three named databases: the one in memory has no file to hold.
    EXPECT_EQ(held.size(), 2);
    EXPECT_TRUE(DBFileAmong(f, held));
    EXPECT_TRUE(DBFileAmong(other, held));
    // the same file under another name
    ASSERT_TRUE(QFile::link(other, dir + "/link.db"));
    EXPECT_TRUE(DBFileAmong(dir + "/link.db", held));
    EXPECT_TRUE(DBFileAmong(dir + "/./a.db", held));
    EXPECT_FALSE(DBFileAmong(dir + "/b.db", held));

    // a sidecar not made yet, named through links that point nowhere yet
    ASSERT_TRUE(QFile::link(f + "-journal", dir + "/to-journal.csv"));
    // This link is relative and counts from its own folder. It leads to to-journal.csv and from
    // there to the journal name of the open database, so two steps have to be followed although
    // the final file does not exist.
    ASSERT_TRUE(QFile::link("to-journal.csv", dir + "/to-link.csv"));
    ASSERT_TRUE(QFile::link("nowhere/x.csv", dir + "/to-nothing.csv"));
    ASSERT_TRUE(QFile::link(dir + "/new.csv", dir + "/to-new.csv"));
    // What decides is the name a path finally leads to, not whether a file is there. The "-wal"
    // name is held directly, even though this database was made in DELETE mode.
    const struct { const char* name; bool held; } links[] = {
        {"/to-journal.csv", true}, {"/to-link.csv", true}, {"/to-nothing.csv", false}, {"/to-new.csv", false},
        {"/a.db-wal", true}, {"/new.csv", false},
    };
    for (const auto& l : links) EXPECT_EQ(DBFileOrSidecarAmong(dir + l.name, held), l.held) << l.name;

    // Only the folder counts; the file itself need not exist yet. An empty name has no folder.
    EXPECT_TRUE(TargetFolderExists(dir + "/new.db"));
    EXPECT_FALSE(TargetFolderExists(dir + "/missing/new.db"));
    EXPECT_FALSE(TargetFolderExists(""));
}

TEST(FileOps, Transfers)
{
    const QString dir = NewTestFolder("fileops_transfer");
    const QString src = dir + "/src.db", dst = dir + "/dst.db";
    makeDB(src, 1200, "WAL");   // more than 512 pages: several steps

    // a full copy sees every step, the last one at its total
    QList<QPair<qint64, qint64>> steps;
    QString err;
    ASSERT_EQ(RunFileTransfer({src, dst, {}, {}, {}},
                              [&](TSQLite3Database*, qint64 d, qint64 t, bool&) { steps.append({d, t}); }, err),
              TTransferResult::Done)
        << err.toStdString();
    // More than 1200 pages at 512 a step take at least three steps: 512, 1024 and the rest.
    ASSERT_GE(steps.size(), 3);
    EXPECT_EQ(steps.last().first, steps.last().second);
    // The pattern also matches side files, so a single entry means that the copy left none beside
    // the target.
    EXPECT_EQ(QDir(dir).entryList({"dst.db*"}, QDir::Files | QDir::Hidden), QStringList{"dst.db"});
    {
        // read-write: a read-only connection would leave the WAL files, and a journal beside
        // a target refuses the next copy
        TSQLite3Database a;
        ASSERT_TRUE(a.Open(dst, 0, false, true, false));
        QString n;
        a.QuerySingleValue(n, "SELECT count(*) FROM t");
        EXPECT_EQ(n, "1200");
    }

    // a Cancel on the first step leaves an existing target byte for byte
    const QByteArray before = readAll(dst);
    int calls = 0;
    {
        TSQLite3Database s;
        ASSERT_TRUE(s.Open(src, 0, false, true, false));
        // The source now differs from the target. Without this change, pages copied before the
        // cancel could equal the old ones and go unnoticed.
        RawExec(s, "UPDATE t SET v = 'changed'");
    }
    EXPECT_EQ(RunFileTransfer({src, dst, {}, {}, {}},
                              [&](TSQLite3Database*, qint64, qint64, bool& c) { ++calls; c = true; }, err),
              TTransferResult::BackupFailed);
    EXPECT_EQ(err, "Back-up Aborted by User");
    // One call shows that no further step is taken once the flag is set.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(readAll(dst), before);
    EXPECT_FALSE(QFileInfo::exists(dst + "-journal"));

    // a cancelled copy into a new name leaves no file behind
    const QString fresh = dir + "/fresh.db";
    EXPECT_EQ(RunFileTransfer({src, fresh, {}, {}, {}}, [](TSQLite3Database*, qint64, qint64, bool& c) { c = true; }, err),
              TTransferResult::BackupFailed);
    EXPECT_FALSE(QFileInfo::exists(fresh));

    // a source that is no database fails and keeps the target
    const QString text = dir + "/notes.db";
    {
        QFile w(text);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly));
        // Real content is needed here, because SQLite accepts an empty file as an empty database.
        w.write(QByteArray("plain text\n").repeated(100));
    }
    EXPECT_EQ(RunFileTransfer({text, dst, {}, {}, {}}, {}, err), TTransferResult::BackupFailed);
    EXPECT_TRUE(err.contains("not a database")) << err.toStdString();
    EXPECT_EQ(readAll(dst), before);
    // A source that does not exist already fails at opening, which has its own result. The text
    // file above can be opened and fails only when its pages are read.
    EXPECT_EQ(RunFileTransfer({dir + "/gone.db", dst, {}, {}, {}}, {}, err), TTransferResult::OpenFailed);
}

TEST(FileOps, NewDatabaseFromATable)
{
    // The apostrophe in the folder name checks that the path is quoted when the old database is
    // attached.
    const QString dir = NewTestFolder("fileops_fromtable") + "/it's";
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString prev = dir + "/prev.db", next = dir + "/next.db";
    {
        TSQLite3Database db;
        ASSERT_TRUE(db.Open(prev, 0, false, false, false));
        RawExec(db, "CREATE TABLE \"x' OR '1'='1\"(a); CREATE TABLE \"a.b\"(id INTEGER PRIMARY KEY, v TEXT);"
                    "CREATE INDEX ix ON \"a.b\"(v); INSERT INTO \"a.b\"(v) VALUES ('one'), ('two'), (NULL);"
                    "CREATE TABLE g(a, s AS (a * 2) STORED, v AS (a + 1), b); INSERT INTO g(a, b) VALUES (1, 'x'), (2, 'y');");
        // Table names are matched as a whole and as plain data: "a.b" is one name, not a table b
        // in a schema a, and quotes in a name are ordinary characters. A name that fits no table
        // gives an empty string, and so does the name of an index.
        EXPECT_EQ(KvdSQLTemplates::StoredCreateStatement(db, "a.b", "main", false), "CREATE TABLE \"a.b\"(id INTEGER PRIMARY KEY, v TEXT)");
        EXPECT_EQ(KvdSQLTemplates::StoredCreateStatement(db, "x' OR '1'='1", "main", false), "CREATE TABLE \"x' OR '1'='1\"(a)");
        EXPECT_EQ(KvdSQLTemplates::StoredCreateStatement(db, "' OR 1=1 --", "main", false), "");
        EXPECT_EQ(KvdSQLTemplates::StoredCreateStatement(db, "ix", "main", false), "");
    }
    TSQLite3Database db;
    ASSERT_TRUE(db.Open(next, 0, false, false, false));
    QString err;
    ASSERT_EQ(FillFromPrevious(db, prev, "a.b", "CREATE TABLE \"a.b\"(id INTEGER PRIMARY KEY, v TEXT)", err),
              TFromTableStep::None)
        << err.toStdString();
    // quote() puts text in apostrophes and turns an SQL NULL into the bare word, so a copied NULL
    // can be told from a text of the same letters.
    EXPECT_EQ(CSV(db, "SELECT id, quote(v) FROM \"a.b\""), "1,'one'\r\n2,'two'\r\n3,\"NULL\"\r\n");
    // After a success the old database stays attached under this name. A further call on the same
    // connection therefore needs a DETACH first, as done below.
    EXPECT_EQ(CSV(db, "SELECT name FROM pragma_database_list WHERE name = 'PrevUsedDatabase'"), "PrevUsedDatabase\r\n");
    // The index ix on the old table is not carried over; only the table and its rows are.
    EXPECT_EQ(CSV(db, "SELECT count(*) FROM main.sqlite_master WHERE type = 'index'"), "0\r\n");
    // generated columns take no values: only the stored ones are copied, on both sides
    ASSERT_TRUE(db.Execute("DETACH \"PrevUsedDatabase\""));
    ASSERT_EQ(FillFromPrevious(db, prev, "g", "CREATE TABLE g(a, s AS (a * 2) STORED, v AS (a + 1), b)", err),
              TFromTableStep::None)
        << err.toStdString();
    // A second connection sees only committed data, so this also proves that the copy was
    // committed. The generated columns are worked out anew: a = 2 gives s = 4 and v = 3.
    TSQLite3Database other;
    ASSERT_TRUE(other.Open(next, 0, false, true, false));
    EXPECT_EQ(CSV(other, "SELECT a, s, v, b FROM g ORDER BY a"), "1,2,2,x\r\n2,4,3,y\r\n");

    // each failing step is named and stops the rest
    TSQLite3Database again;
    ASSERT_TRUE(again.Open(dir + "/again.db", 0, false, false, false));
    // The folder is missing too, and that matters: in an existing folder SQLite would create the
    // absent file and the attach would succeed.
    EXPECT_EQ(FillFromPrevious(again, dir + "/missing/none.db", "a.b", "CREATE TABLE z(a)", err),
              TFromTableStep::Attach);
    EXPECT_EQ(CSV(again, "SELECT count(*) FROM sqlite_master"), "0\r\n");
    // The name PrevUsedDatabase is still in use from the fill of g, so this call stops at the
    // attach. After the DETACH the same call gets one step further and fails because the table
    // already exists.
    EXPECT_EQ(FillFromPrevious(db, prev, "a.b", "CREATE TABLE \"a.b\"(id)", err), TFromTableStep::Attach);
    ASSERT_TRUE(db.Execute("DETACH \"PrevUsedDatabase\""));
    EXPECT_EQ(FillFromPrevious(db, prev, "a.b", "CREATE TABLE \"a.b\"(id)", err), TFromTableStep::Create);
    EXPECT_TRUE(err.contains("already exists")) << err.toStdString();
}
