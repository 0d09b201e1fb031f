// The database copies, new databases and restores reach the file they write only through the
// held folder: a link or another file swapped in after the new file is made, or the folder
// renamed or swapped for a link meanwhile, never lets SQLite write another database. A folder the
// writer may not change says so on every replace road; a full disk keeps the system's words.
#include "KvdFileOps.h"
#include "KvdHeldFiles.h"
#include "KvdSaveTarget.h"
#include "StdCheckedWrite.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "SQLiteTestUtil.h"
#include "ThreadCaps.h"
#include "testmain.h"

namespace {
QByteArray readAll(const QString& File)
{
    QFile f(File);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing");
}

QByteArray enc(const QString& S)
{
    return QFile::encodeName(S);
}

void makeDB(const QString& File, int Rows)
{
    TSQLite3Database db;
    ASSERT_TRUE(db.Open(File, 0, false, false, false)) << File.toStdString();
    RawExec(db, ("CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT); WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
                 "SELECT x + 1 FROM c WHERE x < " + QByteArray::number(Rows) + ") INSERT INTO t(v) SELECT "
                 "'row ' || x FROM c")
                    .constData());
}

// sqldiff finds no difference (the shell tool of sqlite3-tools).
bool sameContent(const QString& A, const QString& B, QString* Diff = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("sqldiff"), {A, B});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        if (Diff) *Diff = QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    const QByteArray out = p.readAllStandardOutput();
    if (Diff) *Diff = QString::fromLocal8Bit(out);
    return out.isEmpty();
}

QStringList entries(const QString& Dir)
{
    return QDir(Dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Runs Swap once, between the new file's making and SQLite's opening of it.
struct TMadeHook {
    explicit TMadeHook(std::function<void(const QString& Folder, const QString& Name)> Swap)
    {
        CheckedDatabaseMadeHook = [this, Swap](const QString& F, const QString& N) {
            if (std::exchange(fDone, true)) return;
            Swap(F, N);
        };
    }
    ~TMadeHook() { CheckedDatabaseMadeHook = nullptr; }
    bool fDone = false;
};

// A case's folders: d holds the target, o the other database, e is where a link to d points.
struct TSwapFolders {
    QString base, d, o, e, src, other, target;
    explicit TSwapFolders(const QString& Name)
        : base(NewTestFolder(Name)), d(base + "/d"), o(base + "/o"), e(base + "/e"), src(base + "/src.db"),
          other(o + "/other.db"), target(d + "/target.db")
    {
        for (const QString& f : {d, o, e}) QDir().mkpath(f);
        makeDB(src, 40);
        makeDB(other, 3);
    }
};

enum class TSwap { SymlinkAtName, HardLinkAtName, FolderRenamedAndRefilled, FolderSwappedForALink, OwnNameSwapped };
enum class TRoad { Copy, NewDatabase, FromTable, RestoreIntoOwn };
}  // namespace

TEST(DatabaseCopies, OneShotSwapsNeverReachAnotherDatabase)
{
    ASSERT_FALSE(QStandardPaths::findExecutable("sqldiff").isEmpty()) << "sqldiff (sqlite3-tools) is missing";
    const struct {
        const char* name;
        TRoad road;
        TSwap swap;
        bool written;   // the copy is made (in the folder held), else refused
    } cases[] = {
        {"copy, a symbolic link to another database at the new file's name", TRoad::Copy, TSwap::SymlinkAtName, false},
        {"copy, a hard link to it", TRoad::Copy, TSwap::HardLinkAtName, false},
        {"copy, the folder renamed away and a folder holding such a link put in its place", TRoad::Copy,
         TSwap::FolderRenamedAndRefilled, true},
        {"copy, the folder swapped for a link during the write", TRoad::Copy, TSwap::FolderSwappedForALink, true},
        {"new database, a hard link at the name", TRoad::NewDatabase, TSwap::HardLinkAtName, false},
        {"new database, the folder swapped for a link", TRoad::NewDatabase, TSwap::FolderSwappedForALink, true},
        {"database from a table, a symbolic link at the name", TRoad::FromTable, TSwap::SymlinkAtName, false},
        {"database from a table, the folder renamed and refilled", TRoad::FromTable, TSwap::FolderRenamedAndRefilled,
         true},
        // SQLite itself writes nothing into a connection whose file is no longer at its name
        {"restore into the window's own file, its name swapped for a hard link to another database",
         TRoad::RestoreIntoOwn, TSwap::OwnNameSwapped, false},
    };
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TSwapFolders f("swap_" + QString::number(k++));
        const QByteArray otherBefore = readAll(f.other);
        const QString away = f.d + ".away";
        bool swappedBack = false;
        const auto swapBack = [&] {
            if (c.swap != TSwap::FolderSwappedForALink || std::exchange(swappedBack, true)) return;
            ASSERT_EQ(::unlink(enc(f.d).constData()), 0);
            ASSERT_EQ(::rename(enc(away).constData(), enc(f.d).constData()), 0);
        };
        TMadeHook hook([&](const QString& Folder, const QString& Name) {
            const QString priv = QFileInfo(Folder).fileName();
            const QByteArray at = enc(Folder + '/' + Name);
            switch (c.swap) {
            case TSwap::SymlinkAtName:
                ASSERT_EQ(::unlink(at.constData()), 0);
                ASSERT_EQ(::symlink(enc(f.other).constData(), at.constData()), 0);
                break;
            case TSwap::HardLinkAtName:
                ASSERT_EQ(::unlink(at.constData()), 0);
                ASSERT_EQ(::link(enc(f.other).constData(), at.constData()), 0);
                break;
            case TSwap::FolderRenamedAndRefilled:
                ASSERT_EQ(::rename(enc(f.d).constData(), enc(away).constData()), 0);
                ASSERT_TRUE(QDir().mkpath(f.d + '/' + priv));
                ASSERT_EQ(::symlink(enc(f.other).constData(), enc(f.d + '/' + priv + '/' + Name).constData()), 0);
                break;
            case TSwap::FolderSwappedForALink:
                // the link leads to a folder whose file of that name is the other database
                ASSERT_TRUE(QDir().mkpath(f.e + '/' + priv));
                ASSERT_EQ(::link(enc(f.other).constData(), enc(f.e + '/' + priv + '/' + Name).constData()), 0);
                ASSERT_EQ(::rename(enc(f.d).constData(), enc(away).constData()), 0);
                ASSERT_EQ(::symlink(enc(f.e).constData(), enc(f.d).constData()), 0);
                break;
            case TSwap::OwnNameSwapped: break;
            }
        });
        const QString create = "CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT)";
        QString err;
        bool done = false;
        QString written = f.target;   // where the copy is found afterwards
        switch (c.road) {
        case TRoad::Copy:
            done = RunFileTransfer({f.src, f.target, {}, {}, ProgramHeldTest()},
                                   [&](TSQLite3Database*, qint64, qint64, bool&) { swapBack(); }, err) ==
                   TTransferResult::Done;
            break;
        case TRoad::NewDatabase: done = CreateNewDatabase(f.target, err, ProgramHeldTest()); break;
        case TRoad::FromTable:
            done = BuildDatabaseFromTable(f.target, f.src, "t", create, err, ProgramHeldTest()) == TFromTableStep::None;
            break;
        case TRoad::RestoreIntoOwn: {
            // the window's connection holds own.db; a hard link keeps that file at hand
            const QString own = f.d + "/own.db", kept = f.d + "/own.keep";
            makeDB(own, 2);
            TSQLite3Database window;
            ASSERT_TRUE(window.Open(own, 0, false, true, false));
            ASSERT_EQ(::link(enc(own).constData(), enc(kept).constData()), 0);
            ASSERT_EQ(::link(enc(f.other).constData(), enc(f.d + "/swap").constData()), 0);
            ASSERT_EQ(::rename(enc(f.d + "/swap").constData(), enc(own).constData()), 0);
            const QByteArray ownBefore = readAll(kept);
            TFileTransfer t{f.src, own, {}, {}, ProgramHeldTest()};
            t.IntoConnection = &window;
            done = RunFileTransfer(t, {}, err) == TTransferResult::Done;
            EXPECT_EQ(err, "DB Error: the file was renamed or replaced since it was opened");
            window.Close();
            EXPECT_EQ(readAll(kept), ownBefore);
            EXPECT_EQ(entries(f.d), QStringList({"own.db", "own.keep"}));
            break;
        }
        }
        swapBack();
        if (c.swap == TSwap::FolderRenamedAndRefilled) written = away + "/target.db";

        EXPECT_EQ(readAll(f.other), otherBefore) << "the other database was written";
        EXPECT_EQ(done, c.written) << err.toStdString();
        if (c.written) {
            if (c.road == TRoad::NewDatabase) {
                TSQLite3Database n;
                ASSERT_TRUE(n.Open(written, 0, true, true, false));
                QString id;
                n.QuerySingleValue(id, "PRAGMA application_id");
                EXPECT_EQ(id, "3291");
            } else {
                QString diff;
                EXPECT_TRUE(sameContent(written, f.src, &diff)) << diff.toStdString();
            }
            // the folder the link led to holds only what the test put there
            if (c.swap == TSwap::FolderSwappedForALink) {
                EXPECT_EQ(entries(f.e).size(), 1);
            }
        } else if (c.road != TRoad::RestoreIntoOwn) {
            EXPECT_TRUE(err.endsWith("the new file was replaced before it was written")) << err.toStdString();
            EXPECT_EQ(entries(f.d), QStringList()) << "left in the target's folder";
            EXPECT_EQ(entries(f.o), QStringList{"other.db"}) << "left in the other folder";
        }
        EXPECT_TRUE(hook.fDone || c.road == TRoad::RestoreIntoOwn);
    }
}

// While copies to a name resolved once run one after another, the target's folder is swapped
// for a link to another folder and back: every copy said to be written is a whole database in
// the folder held, and nothing is written through the link.
TEST(DatabaseCopies, TheFolderSwappedForALinkDuringCopiesLeavesNoEmptyCopy)
{
    const TSwapFolders f("swap_race");
    const int held = ::open(enc(f.d).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    TSQLite3Database src;
    ASSERT_TRUE(src.Open(f.src, 0, false, true, false));
    TCheckedTarget target(f.target, {});
    ASSERT_EQ(target.Refusal(), TWriteRefusal::None);
    const QByteArray d = enc(f.d), away = enc(f.d + ".away"), e = enc(f.e);
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        while (!stop) {
            if (::rename(d.constData(), away.constData()) != 0) continue;
            ::symlink(e.constData(), d.constData());
            std::this_thread::yield();
            ::unlink(d.constData());
            ::rename(away.constData(), d.constData());
        }
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int runs = 0, written = 0;
    while (std::chrono::steady_clock::now() < end || runs < 20) {
        ++runs;
        QString err;
        if (!target.ReplaceDatabase([&](const QString& Path, QString&) { return src.BackupDB(Path, {}, {}, {}); }, err))
            continue;
        ++written;
        struct stat st {};
        // the copy where the folder held is, whatever its name is now
        ASSERT_EQ(::fstatat(held, "target.db", &st, 0), 0) << "run " << runs;
        EXPECT_GT(st.st_size, 0) << "run " << runs;
    }
    stop = true;
    swapper.join();
    ::close(held);
    EXPECT_GT(written, 0);
    QString diff;
    EXPECT_TRUE(sameContent(f.target, f.src, &diff)) << diff.toStdString();
    EXPECT_EQ(entries(f.e), QStringList()) << "written through the link";
    EXPECT_EQ(entries(f.d), QStringList{"target.db"});
}

// A second copy to a name while one is written to it is refused and says which copy holds it.
TEST(DatabaseCopies, ACopyToANameBeingWrittenSaysWhichCopyHoldsIt)
{
    const TSwapFolders f("copy_claim");
    const QString first = f.base + "/first.db";
    makeDB(first, 1200);
    QString inner, innerNew, innerTable;
    bool asked = false;
    QString err;
    const TTransferResult r = RunFileTransfer(
        {first, f.target, {}, {}, {}},
        [&](TSQLite3Database*, qint64, qint64, bool&) {
            if (std::exchange(asked, true)) return;
            EXPECT_EQ(RunFileTransfer({f.src, f.target, {}, {}, {}}, {}, inner), TTransferResult::BackupFailed);
            EXPECT_FALSE(CreateNewDatabase(f.target, innerNew));
            EXPECT_EQ(BuildDatabaseFromTable(f.target, f.src, "t", "CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT)",
                                             innerTable),
                      TFromTableStep::Refused);
        },
        err);
    ASSERT_EQ(r, TTransferResult::Done) << err.toStdString();
    ASSERT_TRUE(asked);
    const QString holder = "another copy to this name is being written: the copy of \"" + first + "\"";
    EXPECT_EQ(inner, holder);
    EXPECT_EQ(innerNew, "DB Error - " + holder);
    EXPECT_EQ(innerTable, holder);
    EXPECT_TRUE(sameContent(f.target, first));
    // once it is written the name is free again
    EXPECT_EQ(RunFileTransfer({f.src, f.target, {}, {}, {}}, {}, err), TTransferResult::Done) << err.toStdString();
    EXPECT_TRUE(sameContent(f.target, f.src));
}

namespace {
// Every replace road given Target; its text (empty for a success).
struct TReplaceRoad {
    const char* name;
    std::function<QString(const QString& Target, const QString& Source)> write;
};
const TReplaceRoad kReplaceRoads[] = {
    {"text save", [](const QString& t, const QString&) {
         QString e;
         return SaveBytesToTarget(t, ProgramHeldTest(), "a,b\r\n", e) ? QString() : e;
     }},
    {"copy", [](const QString& t, const QString& s) {
         QString e;
         return RunFileTransfer({s, t, {}, {}, ProgramHeldTest()}, {}, e) == TTransferResult::Done ? QString() : e;
     }},
    {"new database", [](const QString& t, const QString&) {
         QString e;
         return CreateNewDatabase(t, e, ProgramHeldTest()) ? QString() : e;
     }},
    {"database from a table", [](const QString& t, const QString& s) {
         QString e;
         const TFromTableStep r =
             BuildDatabaseFromTable(t, s, "t", "CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT)", e, ProgramHeldTest());
         return r == TFromTableStep::None ? QString() : e;
     }},
};
// The prefix each road puts before a refusal of the target.
QString roadPrefix(const QString& Road)
{
    if (Road == "text save") return "Export failed: Error - ";
    if (Road == "new database") return "DB Error - ";
    return QString();
}
}  // namespace

TEST(DatabaseCopies, AFolderTheWriterMayNotChangeSaysSoOnEveryReplaceRoad)
{
    QString dir = NewTestFolder("locked_folder") + "/locked";
    const QString src = NewTestFolder("locked_source") + "/src.db";
    ASSERT_TRUE(QDir().mkpath(dir));
    dir = QFileInfo(dir).canonicalFilePath();
    makeDB(src, 2);
    const QString existing = dir + "/there.db";
    makeDB(existing, 1);
    ::chmod(enc(existing).constData(), 0666);   // the file itself is writable
    ASSERT_EQ(::chmod(enc(dir).constData(), 0555), 0);
    const QByteArray before = readAll(existing);
    {
        TThreadCapsDropped user({CAP_DAC_OVERRIDE});
        if (!user.Dropped()) GTEST_SKIP() << "root's folder rights cannot be set aside here (not root)";
        const struct {
            const char* shape;
            QString target;
            QString text;
        } shapes[] = {
            {"an existing target", existing,
             "cannot make a new file in " + dir + ": Permission denied - the folder must be writable to replace there.db"},
            {"a new file", dir + "/new.db", "cannot make a new file in " + dir + ": Permission denied"},
        };
        for (const auto& s : shapes)
            for (const TReplaceRoad& r : kReplaceRoads)
                EXPECT_EQ(r.write(s.target, src), roadPrefix(r.name) + s.text) << s.shape << ", " << r.name;
    }
    ::chmod(enc(dir).constData(), 0755);
    EXPECT_EQ(readAll(existing), before);
    EXPECT_EQ(entries(dir), QStringList{"there.db"});
}

// A file system out of room for a new file, and one mounted read-only: the system's words.
TEST(DatabaseCopies, AFullOrReadOnlyDiskKeepsTheSystemsWords)
{
    const QString dir = NewTestFolder("full_inodes");
    const QString src = NewTestFolder("full_source") + "/src.db";
    makeDB(src, 2);
    QProcess m;
    m.start("mount", {"-t", "tmpfs", "-o", "size=4m,nr_inodes=64", "tmpfs", dir});
    if (!m.waitForFinished(10000) || m.exitStatus() != QProcess::NormalExit || m.exitCode() != 0)
        GTEST_SKIP() << "mounting a tmpfs is refused here: " << m.readAllStandardError().toStdString();
    struct Unmount {
        QString d;
        ~Unmount() { QProcess::execute("umount", {d}); }
    } unmount{dir};
    const QString existing = dir + "/there.db";
    makeDB(existing, 1);
    // no inode left for a new file
    for (int k = 0;; ++k) {
        QFile f(dir + "/fill" + QString::number(k));
        if (!f.open(QIODevice::WriteOnly)) break;
        ASSERT_LT(k, 1000);
    }
    const QByteArray before = readAll(existing);
    const auto expectAll = [&](const QString& Words) {
        for (const QString& target : {existing, dir + "/new.db"})
            for (const TReplaceRoad& r : kReplaceRoads) {
                const QString text = r.write(target, src);
                const QString why = QString::fromLatin1(r.name) + ": " + target;
                EXPECT_TRUE(text.endsWith(Words)) << why.toStdString() << ": " << text.toStdString();
                EXPECT_FALSE(text.contains("writable")) << why.toStdString();
            }
        EXPECT_EQ(readAll(existing), before);
    };
    expectAll("No space left on device");
    ASSERT_EQ(QProcess::execute("mount", {"-o", "remount,ro", dir}), 0);
    expectAll("Read-only file system");
}
