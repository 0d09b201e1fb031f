// The checked write: a name resolved once, its folder held; a replaced file renamed onto the
// name, a direct write tested on its descriptor, a database built beside and moved in.
#include "HeldTargetCases.h"
#include "StdCheckedWrite.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <sys/stat.h>

namespace {
QByteArray readAll(const QString& File)
{
    QFile f(File);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TFileId idOf(const QString& File)
{
    struct stat st {};
    ::stat(QFile::encodeName(File).constData(), &st);
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

// The held database of the fixture by inode, and its name and sidecar names in its folder.
TWriteHeldTest heldTestOf(const THeldDatabase& H)
{
    const TFileId db = idOf(H.File), wal = idOf(H.File + "-wal"), folder = idOf(H.Dir);
    return [=](const TWriteTargetFacts& T) {
        if (T.Exists && (T.File == db || T.File == wal)) return true;
        return T.Folder == folder &&
               (T.Name == "held.db" || T.Name == "held.db-wal" || T.Name == "held.db-shm" || T.Name == "held.db-journal");
    };
}

bool replaceWith(const QString& Target, const TWriteHeldTest& Held, const QByteArray& Bytes)
{
    TCheckedTarget t(Target, Held);
    QString e;
    return t.Replace([&](QIODevice& Out, QString&) { return Out.write(Bytes) == Bytes.size(); }, e);
}

bool writeDirect(const QString& Target, const TWriteHeldTest& Held, const QByteArray& Bytes)
{
    TCheckedTarget t(Target, Held);
    std::unique_ptr<QFile> f = t.OpenDirect();
    return f && f->write(Bytes) == Bytes.size();
}

bool replaceDatabase(const QString& Target, const TWriteHeldTest& Held)
{
    TCheckedTarget t(Target, Held);
    QString e;
    return t.ReplaceDatabase(
        [](const QString& Path, QString&) {
            TSQLite3Database d;
            const bool ok = d.Open(Path, 0, false, false, false) && d.Execute("CREATE TABLE made(x);");
            d.Close();
            return ok;
        },
        e);
}
}  // namespace

TEST(CheckedWrite, EveryKindRefusesTheNamesThatLeadToAHeldDatabase)
{
    THeldDatabase h("checked_cases");
    const TWriteHeldTest held = heldTestOf(h);
    const struct {
        const char* kind;
        std::function<bool(const QString&)> write;
    } kinds[] = {
        {"replace", [&](const QString& t) { return replaceWith(t, held, "text,of,a,save\r\n"); }},
        {"direct", [&](const QString& t) { return writeDirect(t, held, "a log line\r\n"); }},
        {"database", [&](const QString& t) { return replaceDatabase(t, held); }},
    };
    for (const THeldTargetCase& c : h.Cases())
        for (const auto& k : kinds) {
            EXPECT_FALSE(k.write(c.Target)) << k.kind << ": " << c.Name.toStdString();
            h.ExpectUnchanged(QString::fromLatin1(k.kind) + ": " + c.Name);
        }
    // the FIFO and the folder stay what they were
    EXPECT_TRUE(QFileInfo(h.Dir + "/folder.db").isDir());
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(h.Dir + "/fifo.db").constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // nothing was left behind in the folder
    EXPECT_EQ(QDir(h.Dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
                  .filter(".held")
                  .size(),
              0);
}

TEST(CheckedWrite, RefusalsSayWhich)
{
    THeldDatabase h("checked_refusals");
    const QList<THeldTargetCase> cases = h.Cases();
    const TWriteHeldTest held = heldTestOf(h);
    EXPECT_EQ(TCheckedTarget(h.File, held).Refusal(), TWriteRefusal::Held);
    EXPECT_EQ(TCheckedTarget(h.Dir + "/sym.db", held).Refusal(), TWriteRefusal::Held);
    EXPECT_EQ(TCheckedTarget(h.Dir + "/loop1.db", held).Refusal(), TWriteRefusal::NotRegular);
    EXPECT_EQ(TCheckedTarget(h.Dir + "/fifo.db", held).Refusal(), TWriteRefusal::NotRegular);
    EXPECT_EQ(TCheckedTarget(h.Dir + "/folder.db", held).Refusal(), TWriteRefusal::NotRegular);
    EXPECT_EQ(TCheckedTarget(h.Dir + "/folder.db/", held).Refusal(), TWriteRefusal::NotRegular);
    EXPECT_EQ(TCheckedTarget("", held).Refusal(), TWriteRefusal::NotRegular);
    EXPECT_EQ(TCheckedTarget(h.Dir + "/missing/new.txt", held).Refusal(), TWriteRefusal::System);
    EXPECT_EQ(TCheckedTarget(h.Dir + "/new.txt", held).Refusal(), TWriteRefusal::None);
    // a database target with a journal beside it
    QFile(h.Dir + "/other.db").open(QIODevice::WriteOnly);
    QFile(h.Dir + "/other.db-journal").open(QIODevice::WriteOnly);
    TCheckedTarget journal(h.Dir + "/other.db", held);
    EXPECT_FALSE(replaceDatabase(h.Dir + "/other.db", held));
    EXPECT_TRUE(readAll(h.Dir + "/other.db").isEmpty());
    QString e;
    EXPECT_FALSE(journal.ReplaceDatabase([](const QString&, QString&) { return true; }, e));
    EXPECT_EQ(journal.Refusal(), TWriteRefusal::Journal);
}

TEST(CheckedWrite, ReplacesWholeKeepsOnFailureAndWritesThroughALink)
{
    const QString dir = NewTestFolder("checked_replace");
    const QString file = dir + "/out.csv";
    ASSERT_TRUE(replaceWith(file, {}, "old\r\n"));
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);

    // a write that fails leaves the old file and nothing beside it
    {
        TCheckedTarget t(file, {});
        QString e;
        EXPECT_FALSE(t.Replace([](QIODevice& Out, QString& Err) {
            Out.write(QByteArray(1 << 20, 'x'));
            Err = "stopped";
            return false;
        }, e));
        EXPECT_EQ(e, "stopped");
    }
    EXPECT_EQ(readAll(file), "old\r\n");
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"out.csv"});

    // a replace keeps the file's permissions
    ASSERT_TRUE(replaceWith(file, {}, "new\r\n"));
    EXPECT_EQ(readAll(file), "new\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // a link the user names is followed once: the file it names is replaced, the link stays
    const QString link = dir + "/link.csv";
    ASSERT_EQ(::symlink("out.csv", QFile::encodeName(link).constData()), 0);
    TCheckedTarget viaLink(link, {});
    EXPECT_EQ(viaLink.ResolvedName(), QFileInfo(file).canonicalFilePath());
    ASSERT_TRUE(replaceWith(link, {}, "through\r\n"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(file), "through\r\n");

    // the direct write truncates what was there
    ASSERT_TRUE(writeDirect(file, {}, "log"));
    EXPECT_EQ(readAll(file), "log");

    // a database built beside is moved in whole, with no journal left
    const QString db = dir + "/new.db";
    ASSERT_TRUE(replaceDatabase(db, {}));
    EXPECT_EQ(QDir(dir).entryList({"new.db*", ".new.db*"}, QDir::Files | QDir::Dirs | QDir::Hidden), QStringList{"new.db"});
    TSQLite3Database d;
    ASSERT_TRUE(d.Open(db, 0, true, true, false));
    QString n;
    EXPECT_TRUE(d.QuerySingleValue(n, "SELECT count(*) FROM made"));
}

// A cancelled replace removes only the new file it made: a file of the writer renamed to that
// name meanwhile stays.
TEST(CheckedWrite, ACancelledReplaceRemovesOnlyTheFileItMade)
{
    const QString dir = NewTestFolder("checked_cancel");
    TCheckedTarget t(dir + "/out.csv", {});
    ASSERT_NE(t.BeginReplace(), nullptr);
    const QStringList made = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(made.size(), 1);
    {
        QFile notes(dir + "/notes.txt");
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly) && notes.write("mine") == 4);
    }
    const QByteArray temp = QFile::encodeName(dir + '/' + made[0]);
    ASSERT_EQ(::rename(QFile::encodeName(dir + "/notes.txt").constData(), temp.constData()), 0);
    t.CancelReplace();
    EXPECT_EQ(readAll(dir + '/' + made[0]), "mine");
}

// A hard link to an open database swapped in between the last check and the open: the
// descriptor that reaches it is refused and kept open, so this process keeps its locks on the
// database (closing any descriptor of a file drops them all). Another process is the judge.
TEST(CheckedWrite, ALinkSwappedInAfterTheCheckLeavesTheDatabasesLocks)
{
    const QString shell = QStandardPaths::findExecutable("sqlite3");
    ASSERT_FALSE(shell.isEmpty()) << "the sqlite3 shell is not installed";
    const QString dir = NewTestFolder("checked_locks");
    const QString db = dir + "/locked.db";
    TSQLite3Database d;
    ASSERT_TRUE(d.Open(db, 0, false, false, false));
    ASSERT_TRUE(d.Execute("CREATE TABLE t(x)"));
    ASSERT_TRUE(d.Execute("INSERT INTO t VALUES(1)"));
    // a read transaction: this process holds a shared lock on the file
    ASSERT_EQ(sqlite3_exec(d.Handle(), "BEGIN; SELECT count(*) FROM t;", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto otherProcessGetsTheFile = [&] {
        QProcess p;
        p.start(shell, {"-batch", "-cmd", ".timeout 0", db, "BEGIN EXCLUSIVE; ROLLBACK;"});
        p.waitForFinished(10000);
        return p.exitCode() == 0 && !p.readAllStandardError().contains("locked");
    };
    ASSERT_FALSE(otherProcessGetsTheFile());

    const TFileId held = idOf(db);
    const QString target = dir + "/target.txt";
    bool armed = false;
    // the program's test; when armed, it swaps a hard link to the database over the target
    // name just after it has passed it
    const TWriteHeldTest test = [&](const TWriteTargetFacts& T) {
        if (T.Exists && T.File == held) return true;
        if (std::exchange(armed, false)) {
            const QByteArray tmp = QFile::encodeName(dir + "/swap.lnk");
            EXPECT_EQ(::link(QFile::encodeName(db).constData(), tmp.constData()), 0);
            EXPECT_EQ(::rename(tmp.constData(), QFile::encodeName(target).constData()), 0);
        }
        return false;
    };
    const struct {
        const char* kind;
        std::function<bool()> write;
    } kinds[] = {
        {"direct", [&] {
             TCheckedTarget t(target, test);
             armed = true;
             return t.OpenDirect() != nullptr;
         }},
        {"replace", [&] {
             TCheckedTarget t(target, test);
             QFile* f = t.BeginReplace();
             if (!f || f->write("new") != 3) return false;
             armed = true;
             // the rename replaces the link; the database is not touched
             return t.CommitReplace();
         }},
    };
    for (const auto& k : kinds) {
        QFile::remove(target);
        ASSERT_TRUE(replaceWith(target, {}, "plain"));
        k.write();
        EXPECT_FALSE(armed) << k.kind;
        EXPECT_FALSE(otherProcessGetsTheFile()) << k.kind << ": the database's lock was dropped";
        QString n;
        EXPECT_TRUE(d.QuerySingleValue(n, "SELECT count(*) FROM t")) << k.kind;
        EXPECT_EQ(n, "1") << k.kind;
    }
    sqlite3_exec(d.Handle(), "COMMIT;", nullptr, nullptr, nullptr);
    EXPECT_TRUE(otherProcessGetsTheFile());
}
