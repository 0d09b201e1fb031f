/*
 * Reads and writes single BLOB cells through TSQLite3Database and checks both the bytes and the
 * state of the connection afterwards. Small helpers wrap byte arrays in QBuffer streams for
 * BlobWrite and BlobRead, while One looks at the table with plain SQLite calls, so a result is not
 * judged only by the code under test. The cases cover stream sizes, the choice of row and schema,
 * refusals with their messages, and a handler that outlives its connection. A failed write must
 * keep the old bytes and leave no transaction open.
 */
#include <gtest/gtest.h>
#include <QBuffer>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include "SQLiteTestUtil.h"

namespace {
QByteArray RandomBytes(int n)
{
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i) b[i] = char(QRandomGenerator::global()->bounded(256));
    return b;
}

// The bytes are taken by value because QBuffer needs a pointer to an array it could modify. The
// column is fixed as b and the key column as id, so test tables need both.
bool Write(TSQLite3Database& db, const QString& schema, const QString& table, const QString& id, QByteArray bytes)
{
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    return db.BlobWrite(schema, table, "b", "id", id, buf);
}

bool Read(TSQLite3Database& db, const QString& schema, const QString& table, const QString& id, QByteArray& out)
{
    // QBuffer opened with WriteOnly alone does not truncate, so without this a short value would
    // keep the tail of a longer one read before.
    out.clear();
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    return db.BlobRead(schema, table, "b", "id", id, buf);
}

QString One(TSQLite3Database& db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db.Handle(), sql, -1, &st, nullptr);
    QString r = sqlite3_step(st) == SQLITE_ROW ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
                                                : QString("<none>");
    sqlite3_finalize(st);
    return r;
}
// A stream that fails once it has handed out its first chunk.
class FailingStream : public QBuffer {
public:
    using QBuffer::QBuffer;
protected:
    qint64 readData(char* data, qint64 maxlen) override
    {
        // Returning -1 reports an error, where 0 could pass for an ordinary end of data. The
        // buffer used below holds 50000 bytes, so data is still left when the failure comes.
        if (pos() >= 32768) return -1;
        return QBuffer::readData(data, maxlen);
    }
};
} // namespace

TEST(BlobAccess, RoundTripsAcrossChunkSizes)
{
    auto db = OpenNewDB();
    RawExec(*db, "CREATE TABLE t(id TEXT, b BLOB); INSERT INTO t VALUES('k', x'01');");
    // The sizes stand around the 32768-byte chunk: a single byte, exactly one chunk, one byte
    // over, and two full chunks with 4464 bytes left. The cell starts with one byte, so its size
    // has to change as well as its content.
    for (int size : {1, 32768, 32769, 70000}) {
        const QByteArray data = RandomBytes(size);
        ASSERT_TRUE(Write(*db, "", "t", "k", data)) << size << " " << db->LastError().toStdString();
        EXPECT_EQ(One(*db, "SELECT length(b) FROM t"), QString::number(size));
        QByteArray back;
        // Written with an empty schema name and read back with "main": both reach the same table.
        ASSERT_TRUE(Read(*db, "main", "t", "k", back)) << size << " " << db->LastError().toStdString();
        EXPECT_EQ(back, data) << size;
    }
    // A stream failing after its first chunk leaves the old bytes.
    QByteArray big = RandomBytes(50000);
    FailingStream failing(&big);
    failing.open(QIODevice::ReadOnly);
    // Called directly because the Write helper would wrap the data in an ordinary QBuffer that
    // does not fail.
    EXPECT_FALSE(db->BlobWrite("", "t", "b", "id", "k", failing));
    QByteArray still;
    ASSERT_TRUE(Read(*db, "", "t", "k", still));
    // 70000 is the size left by the last pass of the loop; 50000 here would mean that the cell had
    // already been resized for the failed stream.
    EXPECT_EQ(still.size(), 70000);
    // An empty stream changes nothing.
    EXPECT_FALSE(Write(*db, "", "t", "k", QByteArray()));
    EXPECT_EQ(One(*db, "SELECT length(b) FROM t"), "70000");
    EXPECT_FALSE(db->IsBusy());
    // Autocommit is on only outside a transaction, so this shows that the failed writes left none
    // open.
    EXPECT_TRUE(sqlite3_get_autocommit(db->Handle()));
}

TEST(BlobAccess, TheFoundRowOnlyAndTheNamedSchema)
{
    auto db = OpenNewDB();
    // Two rows share the key 5, and main and aux both have a table t, so a write to the wrong row
    // or schema shows up in the queries below. The third table's name contains a single quote and
    // double quotes, which breaks SQL that quotes names carelessly.
    RawExec(*db, "CREATE TABLE t(id INTEGER, b); INSERT INTO t VALUES(5, x'AA'), (5, x'BB');"
                 "ATTACH ':memory:' AS aux; CREATE TABLE aux.t(id INTEGER, b); INSERT INTO aux.t VALUES(5, x'CC');"
                 "CREATE TABLE \"it's \"\"x\"\"\"(id INTEGER PRIMARY KEY, b); INSERT INTO \"it's \"\"x\"\"\" VALUES(-7, x'DD');");
    ASSERT_TRUE(Write(*db, "", "t", "5", "\x01\x02"));
    // Only the row with the lower rowid changes from AA to 0102; the second match keeps BB.
    EXPECT_EQ(One(*db, "SELECT group_concat(hex(b), ',') FROM (SELECT b FROM main.t ORDER BY rowid)"), "0102,BB");
    ASSERT_TRUE(Write(*db, "aux", "t", "5", "\x03"));
    EXPECT_EQ(One(*db, "SELECT hex(b) FROM aux.t"), "03");
    EXPECT_EQ(One(*db, "SELECT group_concat(hex(b), ',') FROM (SELECT b FROM main.t ORDER BY rowid)"), "0102,BB");

    QByteArray back;
    // Besides the quoted name, this covers a negative key, which as an INTEGER PRIMARY KEY is also
    // the rowid.
    EXPECT_TRUE(Read(*db, "", "it's \"x\"", "-7", back)) << db->LastError().toStdString();
    EXPECT_EQ(back, QByteArray("\xDD"));
    EXPECT_TRUE(Write(*db, "", "it's \"x\"", "-7", "\xEE"));
    EXPECT_EQ(One(*db, "SELECT hex(b) FROM \"it's \"\"x\"\"\""), "EE");

    // A key value with quotes is a value, not SQL.
    EXPECT_FALSE(Read(*db, "", "t", "1' OR '1'='1", back));
    EXPECT_FALSE(Write(*db, "", "t", "1' OR '1'='1", "\x09"));
    EXPECT_EQ(One(*db, "SELECT group_concat(hex(b), ',') FROM (SELECT b FROM main.t ORDER BY rowid)"), "0102,BB");
}

TEST(BlobAccess, FailuresCarryTheLibrarysMessage)
{
    auto db = OpenNewDB();
    // SQLite's incremental BLOB access addresses a cell by rowid, so a WITHOUT ROWID table is
    // refused even though its row exists.
    RawExec(*db, "CREATE TABLE w(id PRIMARY KEY, b) WITHOUT ROWID; INSERT INTO w VALUES(1, x'AA');"
                 "CREATE TABLE n(id INTEGER, b); INSERT INTO n VALUES(1, NULL);");
    QByteArray back;
    EXPECT_FALSE(Read(*db, "", "w", "1", back));
    EXPECT_TRUE(db->LastError().startsWith("DB Error: ")) << db->LastError().toStdString();
    EXPECT_FALSE(Write(*db, "", "w", "1", "\x01"));
    EXPECT_TRUE(db->LastError().startsWith("DB Error: "));
    // A NULL cell cannot be opened as a BLOB.
    EXPECT_FALSE(Read(*db, "", "n", "1", back));
    EXPECT_TRUE(db->LastError().contains("null")) << db->LastError().toStdString();
    EXPECT_FALSE(Read(*db, "", "missing", "1", back));
    EXPECT_TRUE(db->LastError().contains("no such table")) << db->LastError().toStdString();

    // Busy: each operation refuses with its own text.
    RawExec(*db, "CREATE TABLE t(id INTEGER, b); INSERT INTO t VALUES(1, x'AA');");
    QString readErr, writeErr;
    bool readOk = true, writeOk = true, seen = false;
    // The handler runs inside the query below, while the connection is busy. It may be called many
    // times, so seen limits the attempt to the first call. Each message is copied at once because
    // the next operation can replace LastError.
    db->SetProgressHandler([&](TSQLite3Database* s, qint64, qint64, bool&) {
        if (seen) return;
        seen = true;
        QByteArray b;
        readOk = Read(*s, "", "t", "1", b);
        readErr = s->LastError();
        writeOk = Write(*s, "", "t", "1", "\x01");
        writeErr = s->LastError();
    });
    EXPECT_FALSE(CSV(*db, kLongCTE).isEmpty());
    // Without this check, a query too short to call the handler would leave the flags at their
    // starting values and give a misleading failure.
    ASSERT_TRUE(seen);
    EXPECT_FALSE(readOk);
    EXPECT_EQ(readErr, "Database busy");
    EXPECT_FALSE(writeOk);
    // The two texts differ in the case of the B, and the comparison is exact.
    EXPECT_EQ(writeErr, "Database Busy");
    // The handler holds references to locals declared after db, which are destroyed before it, so
    // it is removed while they still exist.
    db->SetProgressHandler(nullptr);
}

TEST(BlobAccess, HandlersAreDetachedWhenTheConnectionCloses)
{
    auto db = OpenNewDB();
    RawExec(*db, "CREATE TABLE t(id, b); INSERT INTO t VALUES(1, x'AABB');");
    // The row is addressed by its rowid here, not by a key column; the first row inserted has
    // rowid 1.
    auto h = db->BlobOpen("", "t", "b", 1, false);
    ASSERT_NE(h->Handle(), nullptr);
    EXPECT_EQ(h->Bytes(), 2);
    char two[2];
    EXPECT_TRUE(h->Read(two, 2, 0));
    db->Close();
    EXPECT_EQ(h->Handle(), nullptr);
    EXPECT_EQ(h->OwnerDatabase(), nullptr);
    EXPECT_FALSE(h->Read(two, 2, 0));
    // The handler is destroyed after its connection has closed, so its clean-up has to work
    // without an owner.
    h.reset();
}

TEST(BlobAccess, ACommitRefusedByAnotherProcessFailsAndKeepsTheBlob)
{
    if (QStandardPaths::findExecutable("sqlite3").isEmpty()) GTEST_SKIP() << "the sqlite3 shell is not installed";
    // The database must be a file, since another process cannot see one held in memory.
    const QString path = NewDBPath("bloblock");
    TSQLite3Database db;
    ASSERT_TRUE(db.Open(path, 0, false, false, false));
    RawExec(db, "CREATE TABLE t(id INTEGER PRIMARY KEY, b BLOB); INSERT INTO t VALUES(1, x'010203');");

    // The shell keeps its read transaction open until its input ends.
    QProcess reader;
    reader.start("sqlite3", {path});
    ASSERT_TRUE(reader.waitForStarted());
    // BEGIN alone takes no lock in SQLite; the SELECT does. Waiting for its output proves that the
    // lock is held before the write starts.
    reader.write("BEGIN; SELECT count(*) FROM t;\n");
    ASSERT_TRUE(reader.waitForReadyRead(10000));
    EXPECT_EQ(reader.readAllStandardOutput().trimmed(), "1");

    EXPECT_FALSE(Write(db, "", "t", "1", RandomBytes(70000)));
    EXPECT_EQ(db.LastError(), "DB Error: database is locked");
    EXPECT_TRUE(sqlite3_get_autocommit(db.Handle()));
    EXPECT_FALSE(db.IsBusy());
    // End of input makes the shell exit, which releases its lock.
    reader.closeWriteChannel();
    ASSERT_TRUE(reader.waitForFinished(10000));
    EXPECT_EQ(One(db, "SELECT hex(b) FROM t"), "010203");
    db.Close();
    // Reopening drops the connection's cached pages, so the second query shows what is in the
    // file.
    ASSERT_TRUE(db.Open(path, 0, false, false, false));
    EXPECT_EQ(One(db, "SELECT hex(b) FROM t"), "010203");
}

TEST(BlobAccess, ASequentialStreamIsRefusedWithAText)
{
    auto db = OpenNewDB();
    RawExec(*db, "CREATE TABLE t(id INTEGER PRIMARY KEY, b BLOB); INSERT INTO t VALUES(1, x'01');");
    // QProcess is a sequential device, with no known size and no seeking, unlike the QBuffer
    // streams used elsewhere here.
    QProcess echo;
    echo.start("true");
    ASSERT_TRUE(echo.waitForStarted());
    EXPECT_FALSE(db->BlobWrite("", "t", "b", "id", "1", echo));
    EXPECT_FALSE(db->LastError().isEmpty());
    echo.waitForFinished();
    EXPECT_EQ(One(*db, "SELECT hex(b) FROM t"), "01");
}
