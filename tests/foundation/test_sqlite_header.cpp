/*
 * Checks how ReadDBFileHeader fills a header record and classes a file: 0 Ready, -1 Invalid, 1
 * Inaccessible, 2 Missing, 3 Locked. Genuine databases are made through the SQLite library and
 * damaged ones are written byte by byte, each in a new test folder. Every read goes through one
 * helper that hands over a record with a value already in it, so stale fields would show.
 */
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include "StdSQLite3.h"
#include "testmain.h"

namespace {

// The handle is closed on failure too, because sqlite3_open can return one that needs freeing even
// when it reports an error.
bool MakeDatabase(const QString& path, const char* setup)
{
    SQLite3LibrarySetUp();   // the library is configured before its first use
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
              sqlite3_exec(db, setup, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// A failed ASSERT returns only from this helper; the calling test goes on. The file is flushed and
// closed when f goes out of scope.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TSQLite3FileHeader Read(const QString& name)
{
    TSQLite3FileHeader h;
    // A leftover value that the read has to reset; the first test expects 0 afterwards.
    h.userInt = 5;
    ReadDBFileHeader(name, h);
    return h;
}

}  // namespace

TEST(FileHeader, DatabaseMadeBySQLiteIsReady)
{
    const QString dir = NewTestFolder("hdr");
    const QString path = dir + "/a.db";
    // The page size has to be set before the first table is created, since it is fixed once the
    // database has content.
    ASSERT_TRUE(MakeDatabase(path, "PRAGMA page_size=4096; PRAGMA application_id=3291; PRAGMA user_version=7;"
                                   "CREATE TABLE t(x); INSERT INTO t VALUES(1);"));
    const TSQLite3FileHeader h = Read(path);
    EXPECT_EQ(h.Status, 0);
    EXPECT_EQ(h.StatusText, "Ready");
    // The length is given because the 16 bytes include a closing zero.
    EXPECT_EQ(QByteArray(h.Ident, 16), QByteArray("SQLite format 3\0", 16));
    EXPECT_EQ(h.PageSize, 4096);
    EXPECT_EQ(h.DBTextEncoding, 1u);
    EXPECT_EQ(h.ApplicationID, 3291u);
    EXPECT_EQ(h.UserVersion, 7u);
    EXPECT_EQ(h.MaxPayload, 64);
    EXPECT_EQ(h.MinPayload, 32);
    EXPECT_EQ(h.SQLiteVersionNo, quint32(sqlite3_libversion_number()));
    // The ull suffix makes the product 64 bits wide, so a large page count cannot overflow it.
    EXPECT_EQ(h.PagesInDB * 4096ull, quint64(QFileInfo(path).size()));
    EXPECT_EQ(h.FileSize, QFileInfo(path).size());
    EXPECT_EQ(h.userInt, 0);
    // Modified is a day count since 1899-12-30 in local time.
    const QDateTime m = QFileInfo(path).lastModified();
    // The time is a fraction of the day, so noon adds 43200000 / 86400000 = 0.5. The tolerance is
    // one second.
    EXPECT_NEAR(h.Modified, QDate(1899, 12, 30).daysTo(m.date()) + m.time().msecsSinceStartOfDay() / 86400000.0,
                1.0 / 86400);

    // Blanks around the name are ignored; 65536-byte pages are stored as 1.
    const QString big = dir + "/big.db";
    ASSERT_TRUE(MakeDatabase(big, "PRAGMA page_size=65536; PRAGMA encoding='UTF-16le'; CREATE TABLE t(x);"));
    const TSQLite3FileHeader b = Read("  " + big + " ");
    EXPECT_EQ(b.StatusText, "Ready");
    // PageSize is the raw stored value, not always a size in bytes: 65536 does not fit the
    // two-byte field.
    EXPECT_EQ(b.PageSize, 1);
    EXPECT_EQ(b.DBTextEncoding, 2u);
}

TEST(FileHeader, StatusOfOtherFiles)
{
    const QString dir = NewTestFolder("hdr");
    WriteFile(dir + "/empty", QByteArray());
    // 16 + 84 = 100 bytes: the right identification followed by zeros only, which is not enough to
    // be Ready.
    WriteFile(dir + "/hundred", QByteArray("SQLite format 3\0", 16) + QByteArray(84, '\0'));
    WriteFile(dir + "/text", QByteArray(200, 'x'));
    QByteArray badPayload(200, '\0');
    badPayload.replace(0, 16, QByteArray("SQLite format 3\0", 16));
    badPayload[21] = 64;
    // SQLite writes 64 at offset 21 and 32 at offset 22; here the second is off by one.
    badPayload[22] = 33;
    WriteFile(dir + "/payload", badPayload);
    QDir().mkpath(dir + "/folder.db");
    ASSERT_EQ(mkfifo(QFile::encodeName(dir + "/pipe.db").constData(), 0600), 0);

    struct Case { QString name; int status; const char* text; qint64 size; };
    // A missing file in an existing folder is Missing, but a missing folder makes it Inaccessible.
    // A directory counts as Missing even if its name looks like a database.
    const Case cases[] = {
        {dir + "/empty", -1, "Invalid", 0},
        {dir + "/hundred", -1, "Invalid", 100},
        {dir + "/text", -1, "Invalid", 200},
        {dir + "/payload", -1, "Invalid", 200},
        {"", -1, "Invalid", 0},
        {"   ", -1, "Invalid", 0},
        {dir + "/none.db", 2, "Missing", 0},
        {dir + "/nofolder/none.db", 1, "Inaccessible", 0},
        {"no_such_file_anywhere.db", 2, "Missing", 0},
        {dir + "/folder.db", 2, "Missing", 0},
        {dir + "/folder.db/", 2, "Missing", 0},
        {"/dev/null", -1, "Invalid", 0},
        {dir + "/pipe.db", -1, "Invalid", 0},   // never opened: no writer would ever come
    };
    for (const Case& c : cases) {
        const TSQLite3FileHeader h = Read(c.name);
        EXPECT_EQ(h.Status, c.status) << c.name.toStdString();
        EXPECT_EQ(h.StatusText, c.text) << c.name.toStdString();
        // The size is reported for an Invalid file as well, such as 100 for the bare header.
        EXPECT_EQ(h.FileSize, c.size) << c.name.toStdString();
    }
}

TEST(FileHeader, UnreadableFileIsLocked)
{
    if (geteuid() == 0) GTEST_SKIP() << "root reads files of mode 000";
    const QString path = NewTestFolder("hdr") + "/locked.db";
    ASSERT_TRUE(MakeDatabase(path, "CREATE TABLE t(x);"));
    // An empty permission set is mode 000, so the file exists but cannot be opened.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions()));
    const TSQLite3FileHeader h = Read(path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(h.Status, 3);
    EXPECT_EQ(h.StatusText, "Locked");
}
