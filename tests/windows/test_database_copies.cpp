// The database copies, new databases and restores reach the file they write only through the
// held folder: a link or another file swapped in after the new file is made, or the folder
// renamed or swapped for a link meanwhile, never lets SQLite write another database. A folder put
// at the private folder's name is neither used nor changed, and nothing the copy did not make is
// removed. A folder the writer may not change says so on every replace road; a full disk keeps
// the system's words.
#include "KvdFileOps.h"
#include "KvdHeldFiles.h"
#include "KvdSaveTarget.h"
#include "StdCheckedWrite.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <optional>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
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

// Runs one swap once: Folder, when given, between the private folder's making and its opening;
// else Swap, between the new file's making and SQLite's opening of it.
struct TMadeHook {
    explicit TMadeHook(std::function<void(const QString& Folder, const QString& Name)> Swap,
                       std::function<void(const QString& Folder)> Folder = {})
    {
        CheckedDatabaseMadeHook = [this, Swap](const QString& F, const QString& N) {
            if (std::exchange(fDone, true)) return;
            Swap(F, N);
        };
        if (Folder)
            CheckedPrivateFolderHook = [this, Folder](const QString& F) {
                if (std::exchange(fDone, true)) return;
                Folder(F);
            };
    }
    ~TMadeHook()
    {
        CheckedDatabaseMadeHook = nullptr;
        CheckedPrivateFolderHook = nullptr;
    }
    bool fDone = false;
};

// A folder as it stands: identity, mode, and each file's bytes.
struct TFolderState {
    ino_t ino = 0;
    mode_t mode = 0;
    QMap<QString, QByteArray> files;
    bool operator==(const TFolderState&) const = default;
};
void PrintTo(const TFolderState& S, std::ostream* Out)
{
    *Out << "inode " << S.ino << ", mode 0" << std::oct << S.mode << std::dec << ", files";
    for (auto it = S.files.cbegin(); it != S.files.cend(); ++it)
        *Out << ' ' << it.key().toStdString() << " (" << it.value().size() << " bytes)";
}
TFolderState folderState(const QString& Dir)
{
    TFolderState s;
    struct stat st {};
    if (::lstat(QFile::encodeName(Dir).constData(), &st) != 0) return s;
    s.ino = st.st_ino;
    s.mode = st.st_mode & 07777;
    for (const QString& n : QDir(Dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        s.files.insert(n, readAll(Dir + '/' + n));
    return s;
}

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

enum class TSwap {
    SymlinkAtName,
    HardLinkAtName,
    FolderRenamedAndRefilled,
    FolderSwappedForALink,
    OwnNameSwapped,
    // between the private folder's making and its opening: one of the writer's folders renamed
    // to its name, or the folder made unreadable
    WritersFolderWithFiles,
    WritersFolderWithAJournal,
    WritersEmptyOpenFolder,
    PrivateFolderUnreadable,
    // once the file is made, the private folder no longer searchable
    PrivateFolderClosed
};
enum class TRoad { Copy, NewDatabase, FromTable, RestoreIntoOwn };
}  // namespace

TEST(DatabaseCopies, OneShotSwapsNeverReachAnotherDatabase)
{
    ASSERT_FALSE(QStandardPaths::findExecutable("sqldiff").isEmpty()) << "sqldiff (sqlite3-tools) is missing";
    const char* const replacedFile = "the new file was replaced before it was written";
    const char* const replacedFolder = "the new file's folder was replaced before it was written";
    const struct {
        const char* name;
        TRoad road;
        TSwap swap;
        bool written;          // the copy is made (in the folder held), else refused
        const char* refusal;   // how a refusal ends
    } cases[] = {
        {"copy, a symbolic link to another database at the new file's name", TRoad::Copy, TSwap::SymlinkAtName, false,
         replacedFile},
        {"copy, a hard link to it", TRoad::Copy, TSwap::HardLinkAtName, false, replacedFile},
        {"copy, the folder renamed away and a folder holding such a link put in its place", TRoad::Copy,
         TSwap::FolderRenamedAndRefilled, true, ""},
        {"copy, the folder swapped for a link during the write", TRoad::Copy, TSwap::FolderSwappedForALink, true, ""},
        {"new database, a hard link at the name", TRoad::NewDatabase, TSwap::HardLinkAtName, false, replacedFile},
        {"new database, the folder swapped for a link", TRoad::NewDatabase, TSwap::FolderSwappedForALink, true, ""},
        {"database from a table, a symbolic link at the name", TRoad::FromTable, TSwap::SymlinkAtName, false,
         replacedFile},
        {"database from a table, the folder renamed and refilled", TRoad::FromTable, TSwap::FolderRenamedAndRefilled,
         true, ""},
        // SQLite itself writes nothing into a connection whose file is no longer at its name
        {"restore into the window's own file, its name swapped for a hard link to another database",
         TRoad::RestoreIntoOwn, TSwap::OwnNameSwapped, false, ""},
        {"copy, a folder of the writer holding a database named db and another file at the private folder's name",
         TRoad::Copy, TSwap::WritersFolderWithFiles, false, replacedFolder},
        {"new database, a 0700 folder of the writer holding only db-journal", TRoad::NewDatabase,
         TSwap::WritersFolderWithAJournal, false, replacedFolder},
        {"database from a table, an empty 0755 folder of the writer", TRoad::FromTable, TSwap::WritersEmptyOpenFolder,
         false, replacedFolder},
        {"copy, the private folder unreadable", TRoad::Copy, TSwap::PrivateFolderUnreadable, false,
         "Permission denied"},
        {"new database, the private folder closed once the file is made", TRoad::NewDatabase,
         TSwap::PrivateFolderClosed, false, "Permission denied"},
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
        // the writer's own folder of the case, as it was made
        const QString writers = f.base + "/projects";
        if (c.swap == TSwap::WritersFolderWithFiles) {
            ASSERT_TRUE(QDir().mkpath(writers));
            makeDB(writers + "/db", 3);
            ASSERT_TRUE(QFile(writers + "/notes.txt").open(QIODevice::WriteOnly));
            ASSERT_EQ(::chmod(enc(writers).constData(), 0755), 0);
        } else if (c.swap == TSwap::WritersFolderWithAJournal) {
            ASSERT_TRUE(QDir().mkpath(writers));
            QFile j(writers + "/db-journal");
            ASSERT_TRUE(j.open(QIODevice::WriteOnly));
            j.write("a journal of the writer's");
            j.close();
            ASSERT_EQ(::chmod(enc(writers).constData(), 0700), 0);
        } else if (c.swap == TSwap::WritersEmptyOpenFolder) {
            ASSERT_TRUE(QDir().mkpath(writers));
            ASSERT_EQ(::chmod(enc(writers).constData(), 0755), 0);
        }
        const TFolderState writersBefore = folderState(writers);
        QString privPath;   // the private folder's path, where the case changed it
        const bool atTheFolder = c.swap == TSwap::WritersFolderWithFiles ||
                                 c.swap == TSwap::WritersFolderWithAJournal ||
                                 c.swap == TSwap::WritersEmptyOpenFolder || c.swap == TSwap::PrivateFolderUnreadable;
        const std::function<void(const QString&)> atFolder = [&](const QString& Folder) {
            privPath = Folder;
            if (c.swap == TSwap::PrivateFolderUnreadable) {
                ASSERT_EQ(::chmod(enc(Folder).constData(), 0), 0);
                return;
            }
            ASSERT_EQ(::rename(enc(Folder).constData(), enc(f.base + "/made.away").constData()), 0);
            ASSERT_EQ(::rename(enc(writers).constData(), enc(Folder).constData()), 0);
        };
        TMadeHook hook(
            [&](const QString& Folder, const QString& Name) {
                privPath = Folder;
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
                case TSwap::PrivateFolderClosed:
                    ASSERT_EQ(::chmod(enc(Folder).constData(), 0), 0);
                    break;
                default: break;
                }
            },
            atTheFolder ? atFolder : nullptr);
        const QString create = "CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT)";
        QString err;
        bool done = false;
        QString written = f.target;   // where the copy is found afterwards
        {
            // root reads any folder; here it writes as a user does
            std::optional<TThreadCapsDropped> user;
            if (::geteuid() == 0) {
                user.emplace(std::initializer_list<int>{CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH});
                ASSERT_TRUE(user->Dropped());
            }
            switch (c.road) {
            case TRoad::Copy:
                done = RunFileTransfer({f.src, f.target, {}, {}, ProgramHeldTest()},
                                       [&](TSQLite3Database*, qint64, qint64, bool&) { swapBack(); }, err) ==
                       TTransferResult::Done;
                break;
            case TRoad::NewDatabase: done = CreateNewDatabase(f.target, err, ProgramHeldTest()); break;
            case TRoad::FromTable:
                done = BuildDatabaseFromTable(f.target, f.src, "t", create, err, ProgramHeldTest()) ==
                       TFromTableStep::None;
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
        }
        swapBack();
        if (c.swap == TSwap::FolderRenamedAndRefilled) written = away + "/target.db";
        switch (c.swap) {
        case TSwap::WritersFolderWithFiles:
        case TSwap::WritersFolderWithAJournal:
        case TSwap::WritersEmptyOpenFolder:
            // the writer's folder is where it was put, as it was
            ASSERT_EQ(::rename(enc(privPath).constData(), enc(writers).constData()), 0);
            EXPECT_EQ(folderState(writers), writersBefore) << "the writer's folder was changed";
            break;
        case TSwap::PrivateFolderUnreadable:
            // the folder made is left as the case left it: unread, it is not known to be the one made
            EXPECT_EQ(folderState(privPath).mode, 0u);
            EXPECT_EQ(entries(privPath), QStringList());
            ASSERT_EQ(::rmdir(enc(privPath).constData()), 0);
            break;
        case TSwap::PrivateFolderClosed:
            // unreachable, the made file stays with it
            ASSERT_EQ(::chmod(enc(privPath).constData(), 0700), 0);
            EXPECT_EQ(entries(privPath), QStringList{"db"});
            ASSERT_TRUE(QDir(privPath).removeRecursively());
            break;
        case TSwap::SymlinkAtName:
        case TSwap::HardLinkAtName: {
            // the link put in the private folder is not the copy's to remove: it stays with it
            struct stat st {}, o {};
            ASSERT_EQ(::lstat(enc(privPath + "/db").constData(), &st), 0);
            ASSERT_EQ(::stat(enc(f.other).constData(), &o), 0);
            EXPECT_TRUE(c.swap == TSwap::SymlinkAtName ? S_ISLNK(st.st_mode) : st.st_ino == o.st_ino);
            EXPECT_EQ(entries(privPath), QStringList{"db"});
            ASSERT_TRUE(QDir(privPath).removeRecursively());
            break;
        }
        default: break;
        }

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
            EXPECT_TRUE(err.endsWith(c.refusal)) << err.toStdString();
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

namespace {
// What the other user does, all set beforehand: after a fork only system calls are made.
struct TSwapPlan {
    int Shared = -1;                    // the shared folder, held
    const char* Prefix = nullptr;       // how the private folders' names begin
    const char* Folders[3] = {};        // the writer's folders in it
    int Stop = -1;                      // readable, or closed, when to stop
    int Ready = -1;                     // written once the watch is set
    bool AsNobody = false;              // the process's user and groups set to nobody's first
};

// N's digits put after Out's text (no allocation: it runs after a fork).
void appendNumber(char* Out, long N)
{
    char digits[24];
    int k = 0;
    do digits[k++] = char('0' + N % 10);
    while ((N /= 10) > 0);
    char* o = Out + std::strlen(Out);
    while (k > 0) *o++ = digits[--k];
    *o = 0;
}

// Watches the shared folder; each private folder made there is renamed away and one of the
// writer's folders put at its name (the one put in before is put back first). Answers the number
// of folders put in, -1 when one could not be put back, -2 when the watch could not be set.
long swapFolders(const TSwapPlan& P)
{
    const int ino = ::inotify_init1(IN_CLOEXEC);
    char watch[48] = "/proc/self/fd/";
    appendNumber(watch, P.Shared);
    // the watch is set first: a process of another user cannot read its own /proc/self/fd
    bool set = ino >= 0 && ::inotify_add_watch(ino, watch, IN_CREATE) >= 0;
    if (set && P.AsNobody)
        set = ::syscall(SYS_setgroups, 0, nullptr) == 0 && ::syscall(SYS_setresgid, 65534, 65534, 65534) == 0 &&
              ::syscall(SYS_setresuid, 65534, 65534, 65534) == 0;
    const char ready = set ? 1 : 0;
    if (::write(P.Ready, &ready, 1) != 1 || !set) return -2;
    const size_t prefix = std::strlen(P.Prefix);
    char in[NAME_MAX + 1] = "";
    int inFolder = -1, next = 0;
    long swaps = 0, stolen = 0;
    bool lost = false;
    const auto putBack = [&] {
        if (inFolder >= 0 && ::renameat(P.Shared, in, P.Shared, P.Folders[inFolder]) != 0) lost = true;
        inFolder = -1;
    };
    alignas(inotify_event) char buf[8192];
    pollfd fds[2] = {{ino, POLLIN, 0}, {P.Stop, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents != 0) break;
        const ssize_t n = ::read(ino, buf, sizeof buf);
        if (n <= 0) continue;
        for (char* q = buf; q < buf + n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(q);
            q += sizeof(inotify_event) + ev->len;
            if (!(ev->mask & IN_ISDIR) || ev->len == 0 || std::strncmp(ev->name, P.Prefix, prefix) != 0) continue;
            putBack();
            char away[32] = "stolen.";
            appendNumber(away, stolen);
            if (::renameat(P.Shared, ev->name, P.Shared, away) != 0) continue;   // gone already
            ++stolen;
            if (::renameat(P.Shared, P.Folders[next], P.Shared, ev->name) == 0) {
                std::memcpy(in, ev->name, std::strlen(ev->name) + 1);
                inFolder = next;
                next = (next + 1) % 3;
                ++swaps;
            }
        }
    }
    putBack();
    ::close(ino);
    return lost ? -1 : swaps;
}
}  // namespace

// For 30 s of copies into a shared folder (0777, no sticky bit), another user (nobody, where the
// test runs as root; else a thread of the same user stands in) renames each private folder away
// and one of the writer's folders to its name: a folder holding a database named db and another
// file, one holding only db-journal (0700), an empty one (0755). No file outside the private
// folders is changed, each copy is whole or refused with the system's words or the swap named,
// and nothing but the private folders taken away is left.
TEST(DatabaseCopiesRace, AnotherUserSwappingTheWritersFoldersInChangesNoneOfThem)
{
    ASSERT_FALSE(QStandardPaths::findExecutable("sqldiff").isEmpty()) << "sqldiff (sqlite3-tools) is missing";
    const QString shared = NewTestFolder("race") + "/shared";
    ASSERT_TRUE(QDir().mkpath(shared));
    // on a tmpfs where one may be mounted: the thousands of private folders taken away then go
    // with it at once, not one by one
    struct TUnmount {
        QString dir;
        ~TUnmount()
        {
            if (!dir.isEmpty()) QProcess::execute("umount", {dir});
        }
    } unmount;
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64m,mode=0777", "tmpfs", shared}) == 0)
        unmount.dir = shared;
    ASSERT_EQ(::chmod(enc(shared).constData(), 0777), 0);
    const QString src = shared + "/src.db", target = shared + "/target.db";
    makeDB(src, 40);
    const char* const folders[3] = {"projects", "journal", "empty"};
    for (const char* n : folders) ASSERT_TRUE(QDir().mkpath(shared + '/' + n));
    makeDB(shared + "/projects/db", 3);
    {
        QFile notes(shared + "/projects/notes.txt"), journal(shared + "/journal/db-journal");
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly) && notes.write("the writer's notes") > 0);
        ASSERT_TRUE(journal.open(QIODevice::WriteOnly) && journal.write("a journal of the writer's") > 0);
    }
    ASSERT_EQ(::chmod(enc(shared + "/projects").constData(), 0755), 0);
    ASSERT_EQ(::chmod(enc(shared + "/journal").constData(), 0700), 0);
    ASSERT_EQ(::chmod(enc(shared + "/empty").constData(), 0755), 0);
    QMap<QString, TFolderState> before;
    for (const char* n : folders) before.insert(n, folderState(shared + '/' + n));
    const QByteArray srcBefore = readAll(src);

    const int held = ::open(enc(shared).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int stop[2], ready[2], result[2];
    ASSERT_GE(held, 0);
    ASSERT_EQ(::pipe2(stop, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(result, O_CLOEXEC), 0);
    TSwapPlan plan;
    plan.Shared = held;
    plan.Prefix = ".target.db.";
    std::copy(std::begin(folders), std::end(folders), plan.Folders);
    plan.Stop = stop[0];
    plan.Ready = ready[1];
    plan.AsNobody = ::geteuid() == 0;
    pid_t other = -1;
    std::thread standIn;
    std::atomic<long> standInSwaps{0};
    if (plan.AsNobody) {
        other = ::fork();
        ASSERT_GE(other, 0);
        if (other == 0) {
            // the writer's ends: the stop is seen only once no one holds its end open
            ::close(stop[1]);
            ::close(ready[0]);
            ::close(result[0]);
            const long swaps = swapFolders(plan);
            _exit(::write(result[1], &swaps, sizeof swaps) == ssize_t(sizeof swaps) ? 0 : 1);
        }
    } else {
        standIn = std::thread([&] { standInSwaps = swapFolders(plan); });
    }
    char r = 0;
    const bool watching = ::read(ready[0], &r, 1) == 1 && r == 1;

    QMap<QString, int> outcomes;
    if (watching) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            QString err;
            const bool done =
                RunFileTransfer({src, target, {}, {}, ProgramHeldTest()}, {}, err) == TTransferResult::Done;
            ++outcomes[done ? QStringLiteral("written") : err];
        }
    }
    ::close(stop[1]);
    long swaps = -2;
    if (other > 0) {
        int status = 0;
        ::waitpid(other, &status, 0);
        if (::read(result[0], &swaps, sizeof swaps) != ssize_t(sizeof swaps)) swaps = -2;
    } else {
        standIn.join();
        swaps = standInSwaps;
    }
    for (const int fd : {held, stop[0], ready[0], ready[1], result[0], result[1]}) ::close(fd);
    ASSERT_TRUE(watching) << "the other user's watch could not be set";
    EXPECT_GE(swaps, 0) << (swaps == -1 ? "a folder of the writer could not be put back" : "the watch was lost");

    std::cout << "copies in 30 s with another user swapping folders in (" << swaps << " put in):";
    for (auto it = outcomes.cbegin(); it != outcomes.cend(); ++it)
        std::cout << "\n  " << it.value() << "  " << it.key().toStdString();
    std::cout << std::endl;
    for (const char* n : folders) EXPECT_EQ(folderState(shared + '/' + n), before[n]) << n << " was changed";
    EXPECT_EQ(readAll(src), srcBefore);
    const QStringList said = outcomes.keys();
    for (const QString& s : said)
        EXPECT_TRUE(s == "written" || s == "the new file's folder was replaced before it was written" ||
                    s == "No such file or directory")
            << s.toStdString();
    if (outcomes.value("written") > 0) {
        QString diff;
        EXPECT_TRUE(sameContent(target, src, &diff)) << diff.toStdString();
    }
    // beside them only the private folders taken away, each empty
    for (const QString& n : entries(shared)) {
        if (n == "src.db" || n == "target.db" || before.contains(n)) continue;
        const QString at = shared + '/' + n;
        EXPECT_TRUE(n.startsWith("stolen.") && QFileInfo(at).isDir() && entries(at).isEmpty()) << n.toStdString();
    }
}
