// Every stream export on a full file system: the call fails with the system's message,
// also when all that is missing is the last piece still in the file's own buffer.
#include <gtest/gtest.h>
#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <functional>
#include "SQLiteTestUtil.h"

namespace {

// A 2 MiB tmpfs of its own, unmounted at the end.
class FullDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dir = NewTestFolder("tmpfs");
        QProcess p;
        p.start("mount", {"-t", "tmpfs", "-o", "size=2m", "tmpfs", Dir});
        if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            GTEST_SKIP() << "mounting a tmpfs is refused here: " << p.readAllStandardError().toStdString();
        Mounted = true;
    }
    void TearDown() override
    {
        if (Mounted) QProcess::execute("umount", {Dir});
    }
    // Fills the file system until a write fails.
    void Fill()
    {
        QFile f(Dir + "/filler");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (f.write(block) == block.size()) {
        }
    }
    QString Dir;
    bool Mounted = false;
};

using TExport = std::function<bool(TSQLite3Database&, QIODevice&, const QString& where)>;

} // namespace

TEST_F(FullDisk, EveryStreamExportFailsWithTheSystemsMessage)
{
    auto db = OpenNewDB("full_src");
    // About 3 MiB of rows in every format, and a small table that fits a file's buffer.
    RawExec(*db, "CREATE TABLE big(id INTEGER PRIMARY KEY, t TEXT);"
                 "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<25000) "
                 "INSERT INTO big SELECT x, printf('%0120d', x) FROM c;"
                 "CREATE TABLE small(id INTEGER PRIMARY KEY, t TEXT);"
                 "INSERT INTO small SELECT id, t FROM big WHERE id<=40;");
    struct Case { const char* name; TExport run; };
    const Case cases[] = {
        {"csv", [](TSQLite3Database& d, QIODevice& o, const QString& t) {
             return d.QueryToCSVStream(o, "SELECT * FROM " + t, false, false, 0, -1, true); }},
        {"json", [](TSQLite3Database& d, QIODevice& o, const QString& t) {
             return d.QueryToJSONStream(o, "SELECT * FROM " + t, 0, true); }},
        {"xml", [](TSQLite3Database& d, QIODevice& o, const QString& t) {
             return d.QueryToXMLStream(o, "SELECT * FROM " + t, 0, true); }},
        {"insert", [](TSQLite3Database& d, QIODevice& o, const QString& t) {
             return d.QueryToSQLStream(o, "SELECT * FROM " + t, seoINSERT, selSQLite, t, 64, 0); }},
        {"table script", [](TSQLite3Database& d, QIODevice& o, const QString& t) {
             return d.ExportTableScript(t, o, 16384, true); }},
    };
    for (const bool filled : {false, true}) {
        if (filled) Fill();
        const QString table = filled ? "small" : "big";
        for (const Case& c : cases) {
            QFile f(Dir + "/out");
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            EXPECT_FALSE(c.run(*db, f, table)) << c.name << " " << table.toStdString();
            EXPECT_EQ(db->LastError(), "Write Error: No space left on device") << c.name;
            EXPECT_FALSE(db->IsBusy()) << c.name;
            f.close();
            QFile::remove(Dir + "/out");
        }
    }
    // The database script to a file: the small table alone still does not fit.
    RawExec(*db, "DROP TABLE big;");
    EXPECT_FALSE(db->ExportDBScript(Dir + "/db.sql", 16384, true));
    EXPECT_EQ(db->LastError(), "Write Error: No space left on device");
    EXPECT_TRUE(sqlite3_get_autocommit(db->Handle()));
}
