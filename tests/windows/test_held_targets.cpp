// Every write road of the windows to a named file, given the names that lead to an open
// database or cannot be written: each is refused in its own words and the database stays byte
// for byte; a link swapped over the name while the road writes changes nothing.
#include "HeldTargetCases.h"
#include "KvdDBInfo.h"
#include "KvdFileOps.h"
#include "KvdHeldFiles.h"
#include "KvdQueryFile.h"
#include "KvdSaveTarget.h"
#include "StdToolsSettings.h"

#include <QFileInfo>

namespace {
const QString kHeld = QStringLiteral("Export failed: Error - The target file belongs to an open database");
const QString kNotRegular = QStringLiteral("Export failed: Error - The target is not a regular file");

// The refusal a case gets from a road that says "Export failed: ...".
QString exportRefusal(const THeldTargetCase& C)
{
    static const QStringList notRegular{"a symbolic-link loop", "a FIFO", "a folder"};
    return notRegular.contains(C.Name) ? kNotRegular : kHeld;
}

struct TRoad {
    const char* Name;
    // writes Target; answers the error (empty for a success)
    std::function<QString(const QString& Target)> Write;
};
}  // namespace

TEST(HeldTargets, TheSavesOfTheWindowsRefuseEveryNameOfTheOpenDatabase)
{
    THeldDatabase h("held_saves");
    const QString source = h.Dir + "/source.db";
    {
        TSQLite3Database s;
        ASSERT_TRUE(s.Open(source, 0, false, false, false));
        ASSERT_TRUE(s.Execute("CREATE TABLE x(a); INSERT INTO x VALUES(1);"));
    }
    const TRoad byExport[] = {
        {"results save", [](const QString& t) {
             QString e;
             return SaveBytesToTarget(t, ProgramHeldTest(), "\xEF\xBB\xBF" "a,b\r\n", e) ? QString() : e;
         }},
        {"query to file", [](const QString& t) {
             QString e;
             return SaveThroughTarget(t, ProgramHeldTest(), [](QIODevice& Out, QString&) { return Out.write("1\r\n") == 3; }, e)
                        ? QString() : e;
         }},
        {"query file", [](const QString& t) {
             QString e;
             return SaveQueryFile(t, "SELECT 1;", e, ProgramHeldTest()) ? QString() : e;
         }},
        {"log save", [](const QString& t) {
             QString e;
             return SaveLogLines(t, {"a line"}, ProgramHeldTest(), e) ? QString() : e;
         }},
    };
    const QList<THeldTargetCase> cases = h.Cases();
    for (const TRoad& r : byExport)
        for (const THeldTargetCase& c : cases) {
            const QString why = QString::fromLatin1(r.Name) + ": " + c.Name;
            EXPECT_EQ(r.Write(c.Target), exportRefusal(c)) << why.toStdString();
            h.ExpectUnchanged(why);
        }

    // the database roads: copies and backups, a new database from a table, a new empty one
    const TRoad databases[] = {
        {"copy", [&](const QString& t) {
             QString e;
             const TTransferResult r = RunFileTransfer({source, t, {}, {}, ProgramHeldTest()}, {}, e);
             return r == TTransferResult::Done ? QString() : r == TTransferResult::Held ? QStringLiteral("held") : e;
         }},
        {"from a table", [&](const QString& t) {
             QString e;
             const TFromTableStep r = BuildDatabaseFromTable(t, source, "x", "CREATE TABLE x(a)", e, ProgramHeldTest());
             return r == TFromTableStep::None ? QString() : r == TFromTableStep::Held ? QStringLiteral("held") : e;
         }},
        {"new database", [&](const QString& t) {
             QString e;
             return CreateNewDatabase(t, e, ProgramHeldTest()) ? QString() : e;
         }},
    };
    for (const TRoad& r : databases)
        for (const THeldTargetCase& c : cases) {
            const QString why = QString::fromLatin1(r.Name) + ": " + c.Name;
            const QString e = r.Write(c.Target);
            EXPECT_FALSE(e.isEmpty()) << why.toStdString();
            EXPECT_FALSE(e.contains("Succes", Qt::CaseInsensitive)) << why.toStdString();
            h.ExpectUnchanged(why);
        }
    QString e;
    EXPECT_EQ(RunFileTransfer({source, h.File, {}, {}, ProgramHeldTest()}, {}, e), TTransferResult::Held);
    EXPECT_EQ(RunFileTransfer({source, h.Dir + "/fifo.db", {}, {}, ProgramHeldTest()}, {}, e), TTransferResult::BackupFailed);
    EXPECT_EQ(e, "The target is not a regular file");
    EXPECT_FALSE(CreateNewDatabase(h.Dir + "/hard.db", e, ProgramHeldTest()));
    EXPECT_EQ(e, "DB Error - The target file belongs to an open database");
}

TEST(HeldTargets, ADatabaseTargetWithAJournalBesideItIsNotReplaced)
{
    const QString dir = NewTestFolder("held_journal");
    const QString source = dir + "/source.db", target = dir + "/target.db";
    {
        TSQLite3Database s;
        ASSERT_TRUE(s.Open(source, 0, false, false, false));
        ASSERT_TRUE(s.Execute("CREATE TABLE x(a); INSERT INTO x VALUES(1);"));
    }
    QString e;
    ASSERT_EQ(RunFileTransfer({source, target, {}, {}, ProgramHeldTest()}, {}, e), TTransferResult::Done) << e.toStdString();
    for (const char* s : {"-wal", "-shm", "-journal"}) {
        QFile j(target + s);
        ASSERT_TRUE(j.open(QIODevice::WriteOnly));
        j.write("left over");
        j.close();
        QFile t(target);
        ASSERT_TRUE(t.open(QIODevice::ReadOnly));
        const QByteArray bytes = t.readAll();
        EXPECT_EQ(RunFileTransfer({source, target, {}, {}, ProgramHeldTest()}, {}, e), TTransferResult::BackupFailed) << s;
        EXPECT_EQ(e, "the target has a journal beside it") << s;
        EXPECT_EQ(BuildDatabaseFromTable(target, source, "x", "CREATE TABLE x(a)", e, ProgramHeldTest()),
                  TFromTableStep::Refused) << s;
        EXPECT_EQ(e, "the target has a journal beside it") << s;
        QFile again(target);
        ASSERT_TRUE(again.open(QIODevice::ReadOnly));
        EXPECT_EQ(again.readAll(), bytes) << s;
        ASSERT_TRUE(QFile::remove(target + s));
    }
    // with nothing beside it the copy is renamed onto the target and leaves no journal
    ASSERT_EQ(RunFileTransfer({source, target, {}, {}, ProgramHeldTest()}, {}, e), TTransferResult::Done) << e.toStdString();
    EXPECT_EQ(QDir(dir).entryList({"target.db*", ".target.db*"}, QDir::Files | QDir::Dirs | QDir::Hidden),
              QStringList{"target.db"});
}

TEST(HeldTargets, TheHeldSetHoldsEveryConnectionTheSourcesAndTheSettings)
{
    THeldDatabase h("held_set");
    const QString attached = h.Dir + "/attached.db", listed = h.Dir + "/listed.sql";
    ASSERT_TRUE(h.DB.Execute("ATTACH '" + attached + "' AS aux; CREATE TABLE aux.y(b);"));
    EXPECT_TRUE(TargetHeld(attached, ProgramHeldTest()));
    EXPECT_TRUE(TargetHeld(attached + "-journal", ProgramHeldTest()));   // not made yet
    EXPECT_FALSE(TargetHeld(h.Dir + "/free.txt", ProgramHeldTest()));
    // a source's files for as long as its handle lives, and the exception of a save onto itself
    EXPECT_FALSE(TargetHeld(listed, ProgramHeldTest()));
    {
        std::shared_ptr<void> entry = AddHeldFiles([&](THeldNames& n) { n.Files << listed; });
        EXPECT_TRUE(TargetHeld(listed, ProgramHeldTest()));
        EXPECT_FALSE(TargetHeld(listed, ProgramHeldTest({}, listed)));
        EXPECT_FALSE(TargetHeld(listed + "-wal", ProgramHeldTest()));   // a plain file has no sidecars
    }
    EXPECT_FALSE(TargetHeld(listed, ProgramHeldTest()));
    // the settings files, also the global lists not written yet
    EXPECT_TRUE(TargetHeld(DataSetFileName("SystemGlobals"), ProgramHeldTest()));
    // a connection closed lets its files go
    h.DB.Close();
    EXPECT_FALSE(TargetHeld(h.File, ProgramHeldTest()));
}

TEST(HeldTargets, ALinkSwappedOverTheNameOfAResultsSaveChangesNothing)
{
    THeldDatabase h("held_race_replace");
    const QString target = h.Dir + "/out.csv";
    const QByteArray text = QByteArray("id,v\r\n").repeated(2000);
    h.RaceOver(target, [&] {
        QString e;
        SaveBytesToTarget(target, ProgramHeldTest(), text, e);
    });
}
