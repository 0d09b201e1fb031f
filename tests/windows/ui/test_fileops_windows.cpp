// Whole-file operations through the windows: new databases, copies, backups, restores, Save As
// and VACUUM, with the responder answering prompts and file dialogs.
#include "HeldTargetCases.h"
#include "KvdHeldFiles.h"
#include "KMessg.h"
#include "KProgress.h"
#include "KvdApp.h"
#include "KvdDesignerCalls.h"
#include "KvdFileOps.h"
#include "KvdMain.h"
#include "KvdMainParts.h"
#include "KvdOView.h"
#include "KvdProgram.h"
#include "KvdSaveTarget.h"
#include "StdTools.h"
#include "SynEdit.h"
#include "TMenuItem.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest/QTest>

#include "ProjectTestProgram.h"
#include "SQLiteTestUtil.h"
#include "ThreadCaps.h"
#include "testmain.h"

#include <algorithm>
#include <grp.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using projecttest::Program;
using projecttest::Responder;

// Gives the same empty result for a missing file as for an empty one. This lets a check that a
// sidecar no longer reads "stale" hold when the sidecar is gone altogether.
QByteArray readAll(const QString& File)
{
    QFile f(File);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file with table t(id, v) of Rows rows of about 4000 bytes each (so about Rows pages).
void makeDB(const QString& File, int Rows)
{
    TSQLite3Database db;
    ASSERT_TRUE(db.Open(File, 0, false, false, false));
    // hex() of 2000 zero bytes gives 4000 digits, cut to 3990, so two rows do not fit on one
    // 4096-byte page. The row's number stands in front, so row 2 starts with "r2", which the
    // restore tests use to tell the old text from a changed one.
    RawExec(db, ("PRAGMA page_size=4096; CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT); WITH RECURSIVE c(x) AS "
                 "(SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " + QByteArray::number(Rows) + ") INSERT INTO "
                 "t(v) SELECT 'r' || x || substr(hex(zeroblob(2000)), 1, 3990) FROM c")
                    .constData());
}

QString value(const QString& File, const QString& SQL)
{
    // Asks through a fresh connection, so the answer is what the file holds, not what a window's
    // connection sees inside a transaction of its own.
    TSQLite3Database db;
    EXPECT_TRUE(db.Open(File, 0, true, true, false)) << File.toStdString();
    QString v;
    db.QuerySingleValue(v, SQL);
    return v;
}

// The restore questions name the backup's modification time, so the tests set it to a fixed moment
// to compare the whole message.
void setFileTime(const QString& File, const QDateTime& T)
{
    QFile f(File);
    // setFileTime() needs an open file, and ReadWrite opens it without the truncation that
    // WriteOnly alone would bring.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(T, QFileDevice::FileModificationTime));
}

// Runs OnShow on each progress window as it shows; repaints (and so events) on every step.
struct ProgressHook : QObject {
    std::function<void(TKProgress*)> OnShow;
    // The interval is a program-wide setting; its value is kept here and put back by the
    // destructor. Qt drops the event filter itself when this object is destroyed.
    int saved = ProgressMinUpdateMs;
    explicit ProgressHook(std::function<void(TKProgress*)> f) : OnShow(std::move(f))
    {
        ProgressMinUpdateMs = 0;
        // Filtering on the application reaches progress windows that the code under test makes
        // itself and the test has no pointer to beforehand.
        qApp->installEventFilter(this);
    }
    ~ProgressHook() override { ProgressMinUpdateMs = saved; }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // The callback runs before the window has handled its own show event, so a click on Cancel
        // here comes at the very start of the transfer.
        if (e->type() == QEvent::Show)
            if (auto* p = qobject_cast<TKProgress*>(o)) OnShow(p);
        // False passes the event on, so the window still shows as usual.
        return false;
    }
};

// Two files in a new folder: A with Rows rows and B with one.
struct TwoFiles {
    // dir has to stand before a and b: members are initialised in the order of their declaration,
    // and both paths are built from it.
    QString dir, a, b;
    TwoFiles(const QString& Folder, const QString& A, int Rows, const QString& B)
        : dir(NewTestFolder(Folder)), a(dir + u'/' + A), b(dir + u'/' + B)
    {
        makeDB(a, Rows);
        makeDB(b, 1);
    }
};

// A database window of its own on File.
std::unique_ptr<TfrmKvdMain> window(const QString& File)
{
    // The window is opened without a project window and is not shown; the caller owns it, and its
    // file counts as open for as long as it lives.
    auto w = std::make_unique<TfrmKvdMain>();
    w->Init(File, "");
    return w;
}

// x.db of three rows and other.db, each in a window of its own.
struct TwoWindows : TwoFiles {
    // w works on x.db, while wo keeps other.db open, so that other.db can serve as a target that
    // must be refused.
    std::unique_ptr<TfrmKvdMain> w, wo;
    explicit TwoWindows(const QString& Folder) : TwoFiles(Folder, "x.db", 3, "other.db"), w(window(a)), wo(window(b)) {}
};

// An empty Sub looks among the menu's direct items. The result is null when the caption is not
// there, which some tests use to try one submenu after another.
TMenuItem* dbMenuItem(TfrmKvdMain* w, const QString& Sub, const QString& Caption)
{
    TMenuItem* parent = Sub.isEmpty() ? w->mmnuDatabase : kvdmain::childByCaption(w->mmnuDatabase, Sub);
    return kvdmain::childByCaption(parent, Caption);
}
}  // namespace

// ---- project window ----

TEST(FileOpsProject, NewDatabases)
{
    const QString dir = NewTestFolder("fo_newdb");
    const QString held = dir + "/held.db";
    makeDB(held, 3);
    Program p({held});
    TfrmKvdOview* o = p.o;
    Responder r;

    // a name without extension gets one; the new file is made, listed first and opened
    r.answers << MessgAnswer::Accept(dir + "/NewDb");
    o->puDBWindowsNewDB1->trigger();
    const QString f = dir + "/NewDb.sqlitedb";
    ASSERT_EQ(r.prompts.size(), 1);
    EXPECT_EQ(r.prompts[0].header, "Save DB File...");
    EXPECT_EQ(r.prompts[0].filter, "All files (*);;General DB files (*db)");
    EXPECT_TRUE(r.prompts[0].initialFile.endsWith("/NewDatabase.sqlitedb"));
    ASSERT_TRUE(QFileInfo::exists(f));
    EXPECT_EQ(value(f, "PRAGMA page_size"), "4096");
    EXPECT_EQ(value(f, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(value(f, "PRAGMA application_id"), "3291");
    EXPECT_EQ(value(f, "PRAGMA encoding"), "UTF-8");
    EXPECT_EQ(o->FileEntries().value(0), f);
    EXPECT_NE(o->DBWindowOf(f), nullptr);

    // an existing closed file is replaced, its old sidecars gone
    const QString old = dir + "/old.db";
    makeDB(old, 2);
    // SQLite would take a journal or write-ahead log beside the file for the new database's own,
    // so the old ones must not survive the replacement.
    for (const char* s : {"-wal", "-shm", "-journal"}) {
        QFile j(old + s);
        ASSERT_TRUE(j.open(QIODevice::WriteOnly));
        j.write("stale");
    }
    r.answers << MessgAnswer::Accept(old);
    o->newDBClick(held);   // the entry's folder is where the dialog starts
    EXPECT_TRUE(r.prompts.last().initialFile.startsWith(dir));
    EXPECT_EQ(value(old, "SELECT count(*) FROM sqlite_master"), "0");
    EXPECT_EQ(value(old, "PRAGMA application_id"), "3291");
    // The check rules out the old content, not the files: the new database is in WAL mode and may
    // have sidecars of its own.
    EXPECT_NE(readAll(old + "-journal"), "stale");
    EXPECT_NE(readAll(old + "-wal"), "stale");

    // a file open in a database window is refused and kept
    o->openDB(held);
    ASSERT_NE(o->DBWindowOf(held), nullptr);
    // The file's bytes are kept to show that the refusal comes before anything is written to it.
    const QByteArray before = readAll(held);
    r.prompts.clear();
    r.answers << MessgAnswer::Accept(held);
    o->newDBClick(QString());
    // the message window shows the CR as a line break
    EXPECT_EQ(r.notices(), QStringList({"New Database Error|Failed to Create Database:\nThe file is open in a "
                                        "Database window."}));
    EXPECT_EQ(readAll(held), before);
    EXPECT_EQ(value(held, "SELECT count(*) FROM t"), "3");

    // Cancel in the dialog does nothing
    r.answers << MessgAnswer::Cancel();
    // The entry list is compared as a whole, so a cancelled dialog may neither add an entry nor
    // reorder them.
    const QStringList entries = o->FileEntries();
    o->newDBClick(QString());
    EXPECT_EQ(o->FileEntries(), entries);
}

TEST(FileOpsProject, BackupsAndRestores)
{
    const QString dir = NewTestFolder("fo_project");
    const QString x = dir + "/x.db", y = dir + "/y.dbBackup";
    makeDB(x, 5);
    makeDB(y, 1);
    Program p({x, y});
    TfrmKvdOview* o = p.o;
    Responder r;
    // Setting the row alone does not refresh the menu, so the popup handler is called as well; it
    // prepares the items for the selected file before one is triggered.
    auto select = [o](int Row) {
        o->lbDBFiles->setCurrentRow(Row);
        o->puDBFilesPopup();
    };

    // quick backup writes x.dbBackup; a backup file is refused
    select(0);
    ASSERT_TRUE(o->puDBFilesQuickBackup1->isEnabled());
    o->puDBFilesQuickBackup1->trigger();
    EXPECT_EQ(value(dir + "/x.dbBackup", "SELECT count(*) FROM t"), "5");
    EXPECT_EQ(r.notices(), QStringList({"DB Backup|Successfuly transferred Data to: \"" + dir + "/x.dbBackup\""}));
    // notices() gathers from the recorded prompts, so they are cleared before a step whose notices
    // are compared as a full list.
    r.prompts.clear();
    select(1);
    o->puDBFilesQuickBackup1->trigger();
    EXPECT_EQ(r.notices(), QStringList({"Database Backup...|The selected file is already a Backup - Please choose a "
                                        "normal DB File."}));

    // the "Project Databases" submenu's quick backup
    QFile::remove(dir + "/x.dbBackup");
    // Opening the menu comes first, since the submenu's items are read right afterwards.
    o->openDBMenu();
    TMenuItem* qb = kvdmain::childByCaption(o->mnuProjectDatabases->Items(0), "Quick-Backup");
    ASSERT_TRUE(qb && qb->isEnabled());
    qb->trigger();
    EXPECT_TRUE(QFileInfo::exists(dir + "/x.dbBackup"));

    // full restore from the file itself changes nothing
    r.prompts.clear();
    const QByteArray before = readAll(x);
    select(0);
    r.answers << MessgAnswer::Accept(x);
    o->puDBFilesFullRestore1->trigger();
    EXPECT_EQ(r.prompts[0].header, "Find Database...");
    EXPECT_EQ(r.prompts[0].filter, "Databases (*db);;All files (*)");
    EXPECT_EQ(r.notices(), QStringList({"Database Restore|Restoring a file from within itself is an area of quantum "
                                        "physics not covered by this application..."}));
    EXPECT_EQ(readAll(x), before);

    // quick restore with Yes brings the backup's rows back
    {
        // The block closes this connection before the restore, which needs the file to be free.
        // The delete leaves 2 of the 5 rows, so a count of 5 afterwards can come from the backup
        // alone.
        TSQLite3Database db;
        ASSERT_TRUE(db.Open(x, 0, false, true, false));
        RawExec(db, "DELETE FROM t WHERE id > 2");
    }
    setFileTime(dir + "/x.dbBackup", QDateTime(QDate(2018, 8, 3), QTime(14, 5)));
    r.prompts.clear();
    r.answers << MessgAnswer::Yes();
    // Row 0 is still selected from the full restore above, so this acts on x.db.
    o->puDBFilesQuickRestore1->trigger();
    ASSERT_FALSE(r.prompts.isEmpty());
    EXPECT_EQ(r.prompts[0].header, "WARNING:");
    EXPECT_EQ(r.prompts[0].message, "Quick-Restoring will revert all changes since 14:05 on 03 Aug 2018. Continue?");
    EXPECT_EQ(r.prompts[0].seconds, 30);
    EXPECT_EQ(value(x, "SELECT count(*) FROM t"), "5");
    EXPECT_TRUE(r.notices().contains("Database Restore|Database Restored successfuly."));
    ASSERT_NE(o->DBWindowOf(x), nullptr);   // opened afterwards

    // with the file open in a window, a restore or a copy onto it is refused
    r.prompts.clear();
    // The restore above left x.db open in a window, and that is what makes both of the following
    // commands fail.
    r.answers << MessgAnswer::Yes();
    o->quickRestoreDBClick(x);
    EXPECT_EQ(r.notices(), QStringList({"DB Backup Error|The file is open in a Database window."}));
    r.prompts.clear();
    r.answers << MessgAnswer::Accept(x);
    o->duplicateDBClick(y);
    EXPECT_EQ(r.notices().value(0), "DB Backup Error|The file is open in a Database window.");
    EXPECT_EQ(value(x, "SELECT count(*) FROM t"), "5");

    // a missing backup, a missing target folder
    r.prompts.clear();
    // Three refusals are gathered in one run and compared in the order of the calls: y already is
    // a backup by its extension, lonely.db has no backup beside it, and the folder "missing" does
    // not exist.
    o->quickRestoreDBClick(y);
    o->quickRestoreDBClick(dir + "/lonely.db");
    r.answers << MessgAnswer::Accept(dir + "/missing/copy.db");
    o->fullBackupDBClick(x);
    EXPECT_EQ(r.notices(),
              QStringList({"Database Restore|The Opened Database is already a Backup - Please open a normal Database "
                           "File.",
                           "Database Restore|There is no previously made Quick-Backup found for this database.",
                           "DB Backup Error|Error accessing the Target folder"}));
}

TEST(FileOpsProject, DuplicateCancelAndSecondTransfer)
{
    // At 512 pages a step, 1300 rows of about one page each take three steps, so events can get in
    // between while the copy is still unfinished.
    const TwoFiles f("fo_dup", "big.db", 1300, "old.db");   // more than 512 pages: several steps
    const QString &dir = f.dir, &big = f.a, &old = f.b;
    Program p({big});
    TfrmKvdOview* o = p.o;
    Responder r;

    // Cancel pressed before the first step: the target stays byte for byte
    {
        ProgressHook hook([](TKProgress* pr) { pr->btnCancel->click(); });
        const QByteArray before = readAll(old);
        r.answers << MessgAnswer::Accept(old);
        o->fullBackupDBClick(big);
        EXPECT_EQ(r.notices(), QStringList({"DB Backup Error|Error: Back-up Aborted by User"}));
        EXPECT_EQ(readAll(old), before);
        // The running mark has to be dropped after a cancelled transfer as well, otherwise the
        // next transfer in this test would be refused.
        EXPECT_FALSE(o->TransferRunning());
    }

    // a second transfer from inside the progress is refused; a total of 0 shows as 1
    r.prompts.clear();
    QString stepText;
    bool inside = false;
    {
        ProgressHook hook([&](TKProgress*) {
            // The zero timer moves the work out of the show event into the event handling of a
            // later progress step, so the second copy is asked for while the first is really under
            // way.
            QTimer::singleShot(0, o, [&] {
                // The timer is set at each showing of a progress window, so the flag keeps the
                // inner part to a single run.
                if (inside) return;
                inside = true;
                EXPECT_FALSE(o->copyDB(big, dir + "/second.db", false, QString(), QString()));
                bool c = false;
                // Calls the progress step directly with nothing remaining and a total of 0, a
                // combination the real copy of a filled file does not give. The label is read at
                // once, before the next real step overwrites it.
                o->backupProgress(nullptr, 0, 0, c);
                stepText = o->TransferProgress() ? o->TransferProgress()->lblProgItemSub->text() : QString();
            });
        });
        r.answers << MessgAnswer::Accept(dir + "/dup.db");
        o->duplicateDBClick(big);
    }
    // Without this check the test could pass although the inner transfer was not tried.
    EXPECT_TRUE(inside);
    EXPECT_EQ(stepText, "Transferring Page 0 of 1");
    EXPECT_FALSE(QFileInfo::exists(dir + "/second.db"));
    // The refused inner call reports before the outer copy finishes, so its notice comes first.
    EXPECT_EQ(r.notices().value(0), "DB Backup Error|A file transfer is already in Progress");
    EXPECT_EQ(value(dir + "/dup.db", "SELECT count(*) FROM t"), "1300");
    EXPECT_NE(o->DBWindowOf(dir + "/dup.db"), nullptr);   // the duplicate opens, listed
    EXPECT_TRUE(o->FileEntries().contains(dir + "/dup.db"));
}

// ---- database window ----

TEST(FileOpsDatabaseWindow, QuickBackupAndRestore)
{
    const QString dir = NewTestFolder("fo_main_restore");
    const QString x = dir + "/x.db";
    makeDB(x, 4);
    auto w = window(x);
    Responder r;
    dbMenuItem(w.get(), "Database Backup && Restore", "Quick Backup")->trigger();
    EXPECT_EQ(w->lblStatus->text(), "Successfuly transferred Data to: \"" + dir + "/x.dbBackup\"");
    // The time is set after the backup is made, as the copy gives the file a new one.
    setFileTime(dir + "/x.dbBackup", QDateTime(QDate(2018, 8, 3), QTime(14, 5)));

    // The change goes through the window's own connection and reaches the file at once, outside a
    // transaction. The restore then has to replace a file that this very window has open.
    ASSERT_TRUE(w->Connection()->Execute("UPDATE t SET v = 'changed' WHERE id = 2"));
    r.answers << MessgAnswer::Yes();
    dbMenuItem(w.get(), "Database Backup && Restore", "Quick Restore (from last Quick Backup)")->trigger();
    ASSERT_EQ(r.prompts.size(), 1);
    EXPECT_EQ(r.prompts[0].header, "WARNING:");
    EXPECT_EQ(r.prompts[0].message, "Quick-Restoring will revert all changes since 14:05 on 03 Aug 2018. Continue?");
    EXPECT_EQ(w->lblStatus->text(), "Success: DB Restored and Opened.");
    // The restore closes and reopens the database, and the window must be back on the same path
    // with a connection that works.
    EXPECT_EQ(w->SqlFile(), x);
    QString v;
    ASSERT_TRUE(w->Connection()->QuerySingleValue(v, "SELECT substr(v, 1, 2) FROM t WHERE id = 2"));
    EXPECT_EQ(v, "r2");

    // No keeps the change
    ASSERT_TRUE(w->Connection()->Execute("UPDATE t SET v = 'changed' WHERE id = 2"));
    r.answers << MessgAnswer::No();
    dbMenuItem(w.get(), "Database Backup && Restore", "Quick Restore (from last Quick Backup)")->trigger();
    // The fresh connection finds "changed", so the update was in the file and No left it there.
    EXPECT_EQ(value(x, "SELECT v FROM t WHERE id = 2"), "changed");

    // full restore from the chosen backup; from the own file nothing happens
    r.prompts.clear();
    r.answers << MessgAnswer::Accept(x);
    dbMenuItem(w.get(), "Database Backup && Restore", "Full Restore (from specific file)...")->trigger();
    // The file dialog is the single prompt: choosing the window's own file ends the command before
    // the question about reverting changes.
    EXPECT_EQ(r.prompts.size(), 1);
    // Two answers in the order they are asked for: the file dialog first, then the question.
    r.answers << MessgAnswer::Accept(dir + "/x.dbBackup") << MessgAnswer::Yes();
    dbMenuItem(w.get(), "Database Backup && Restore", "Full Restore (from specific file)...")->trigger();
    EXPECT_EQ(r.prompts.last().message,
              "Restoring from this Backup will revert all changes since 14:05 on 03 Aug 2018. Continue?");
    EXPECT_EQ(w->lblStatus->text(), "Success: DB Restored and Opened.");
    EXPECT_EQ(value(x, "SELECT substr(v, 1, 2) FROM t WHERE id = 2"), "r2");

    // a backup file, a file without backup
    const QString b = dir + "/b.dbBackup", lone = dir + "/lone.db";
    makeDB(b, 1);
    makeDB(lone, 1);
    auto wb = window(b);
    dbMenuItem(wb.get(), "Database Backup && Restore", "Quick Backup")->trigger();
    EXPECT_EQ(wb->lblStatus->text(), "The Opened DB is already a Backup - Please open a normal DB File.");
    auto wl = window(lone);
    dbMenuItem(wl.get(), "Database Backup && Restore", "Quick Restore (from last Quick Backup)")->trigger();
    EXPECT_EQ(wl->lblStatus->text(), "There is no previously made Quick-Backup found for this database.");
}

TEST(FileOpsDatabaseWindow, SaveAsBackupAndRefusals)
{
    TwoWindows f("fo_main_saveas");
    const QString &dir = f.dir, &other = f.b;
    auto &w = f.w, &wo = f.wo;
    Responder r;

    r.answers << MessgAnswer::Accept(dir + "/saved");
    dbMenuItem(w.get(), "", "Save Database As...")->trigger();
    EXPECT_EQ(r.prompts[0].header, "Save DB File...");
    EXPECT_EQ(w->lblStatus->text(), "New Database Saved and Opened.");
    // Save As moves the window to the copy, with the default extension added to the typed name.
    EXPECT_EQ(w->SqlFile(), dir + "/saved.sqlitedb");
    EXPECT_EQ(w->Connection()->FileName(), dir + "/saved.sqlitedb");
    EXPECT_EQ(value(dir + "/saved.sqlitedb", "SELECT count(*) FROM t"), "3");

    // onto the own file, a file another window holds or has attached: refused, nothing written
    ASSERT_TRUE(wo->Connection()->Execute("ATTACH " + QuoteSQLText(dir + "/att.db") + " AS a2"));
    const QByteArray before = readAll(other);
    // The three ways a target can be in use: as this window's main file, as the other window's
    // main file, and as a database attached there.
    for (const QString& target : {dir + "/saved.sqlitedb", other, dir + "/att.db"}) {
        for (const char* item : {"Save Database As...", "Full Backup (to specific file)..."}) {
            // The status is emptied in each round, so that the message of the round before cannot
            // satisfy the check.
            w->SetStatus("");
            r.answers << MessgAnswer::Accept(target);
            TMenuItem* m = dbMenuItem(w.get(), "", item);
            // The two commands live in different places, one directly in the Database menu and one
            // in its submenu.
            if (!m) m = dbMenuItem(w.get(), "Database Backup && Restore", item);
            m->trigger();
            EXPECT_EQ(w->lblStatus->text(), "Error Saving Database - The file is open in a Database window.")
                << item << " " << target.toStdString();
        }
    }
    EXPECT_EQ(readAll(other), before);
    EXPECT_EQ(w->SqlFile(), dir + "/saved.sqlitedb");

    // "as a Copy of this Database" is Save As; a missing folder is named
    r.answers << MessgAnswer::Accept(dir + "/missing/c.db");
    dbMenuItem(w.get(), "Create New Database", "as a Copy of this Database")->trigger();
    EXPECT_EQ(w->lblStatus->text(), "Error accessing the Target folder");
    r.answers << MessgAnswer::Accept(dir + "/full.db");
    dbMenuItem(w.get(), "Database Backup && Restore", "Full Backup (to specific file)...")->trigger();
    EXPECT_EQ(w->lblStatus->text(), "Successfuly transferred Data to: \"" + dir + "/full.db\"");
    // Unlike Save As, a full backup leaves the window on the file it had.
    EXPECT_EQ(w->SqlFile(), dir + "/saved.sqlitedb");
}

// Save As, a backup and a new database from the table onto every name of an open database:
// refused, the window on its file, no success said.
TEST(FileOpsDatabaseWindow, EveryNameOfAnOpenDatabaseIsRefused)
{
    TwoWindows f("fo_main_held");
    auto& w = f.w;
    // The command that makes a database from a table needs a selected table; without one its
    // refusal would say nothing about the target.
    w->SelectTable("t", "");
    // Supplies the open database and the names it can be reached by. Each name is tried with three
    // commands, and the database is compared again after each attempt.
    THeldDatabase h("fo_main_held_db");
    Responder r;
    for (const THeldTargetCase& c : h.Cases())
        for (const char* item : {"Save Database As...", "Full Backup (to specific file)...", "containing the selected Table"}) {
            const QString why = QString::fromLatin1(item) + ": " + c.Name;
            w->SetStatus("");
            r.answers << MessgAnswer::Accept(c.Target);
            TMenuItem* m = dbMenuItem(w.get(), "", item);
            if (!m) m = dbMenuItem(w.get(), "Database Backup && Restore", item);
            if (!m) m = dbMenuItem(w.get(), "Create New Database", item);
            ASSERT_TRUE(m) << item;
            m->trigger();
            // The wording may differ between the cases, so just the beginning is compared. The
            // next check uses "Succes" because that part is common to "Success" and the messages'
            // "Successfuly".
            EXPECT_TRUE(w->lblStatus->text().startsWith("Error")) << why.toStdString() << ": " << w->lblStatus->text().toStdString();
            EXPECT_FALSE(w->lblStatus->text().contains("Succes", Qt::CaseInsensitive)) << why.toStdString();
            EXPECT_EQ(w->SqlFile(), f.a) << why.toStdString();
            h.ExpectUnchanged(why);
        }
}

TEST(FileOpsDatabaseWindow, RebuildWithVacuum)
{
    const QString x = NewTestFolder("fo_main_vacuum") + "/x.db";
    makeDB(x, 40);
    auto w = window(x);
    Responder r;
    // Deleting 35 of the 40 rows frees their pages inside the file, but the file keeps its size.
    // It shrinks when VACUUM writes it anew, which is what the comparison of sizes below shows.
    ASSERT_TRUE(w->Connection()->Execute("DELETE FROM t WHERE id > 5"));
    const qint64 before = QFileInfo(x).size();
    r.answers << MessgAnswer::Yes();
    dbMenuItem(w.get(), "", "Rebuild Database File...")->trigger();
    EXPECT_EQ(r.prompts[0].header, "Rebuild Database File");
    EXPECT_EQ(r.prompts[0].message,
              "This will rebuild / defragment the database using SQLite \"VACUUM\" function. Continue?");
    EXPECT_EQ(w->lblStatus->text(), "File Re-build (Vacuum) Success.");
    EXPECT_LT(QFileInfo(x).size(), before);

    // SQLite refuses VACUUM inside a transaction. The open one provokes a real error from the
    // library, whose own text must reach the status line.
    ASSERT_TRUE(w->Connection()->BeginTransaction());
    r.answers << MessgAnswer::Yes();
    dbMenuItem(w.get(), "", "Rebuild Database File...")->trigger();
    EXPECT_TRUE(w->lblStatus->text().contains("cannot VACUUM from within a transaction"))
        << w->lblStatus->text().toStdString();
    ASSERT_TRUE(w->Connection()->Rollback());
}

TEST(FileOpsDatabaseWindow, TransferGuards)
{
    const TwoFiles f("fo_main_guards", "big.db", 1300, "old.db");
    const QString &dir = f.dir, &big = f.a, &old = f.b;
    auto w = window(big);
    Responder r;

    // Cancel: the target byte for byte
    const QByteArray before = readAll(old);
    {
        ProgressHook hook([](TKProgress* pr) { pr->btnCancel->click(); });
        // No source is named, and the window then transfers the database it has open: the
        // uncancelled copy further down ends up with its 1300 rows.
        EXPECT_FALSE(w->TransferDBFile(QString(), old, false, QString(), QString()));
    }
    EXPECT_EQ(w->lblStatus->text(), "Error: Back-up Aborted by User");
    EXPECT_EQ(readAll(old), before);

    // a second transfer from inside the progress is refused
    QString inner;
    {
        ProgressHook hook([&](TKProgress*) {
            // The window is the timer's context object, so a pending call is dropped if the window
            // is destroyed first.
            QTimer::singleShot(0, w.get(), [&] {
                // inner serves as the result and as the mark that the inner part has run, since
                // the refusal leaves a text in the status line.
                if (!inner.isEmpty()) return;
                EXPECT_FALSE(w->TransferDBFile(QString(), dir + "/second.db", false, QString(), QString()));
                inner = w->lblStatus->text();
            });
        });
        // The refused inner call must not disturb the outer one, which still has to report success
        // and copy every row.
        EXPECT_TRUE(w->TransferDBFile(QString(), dir + "/first.db", false, QString(), QString()));
    }
    EXPECT_EQ(inner, "Error: A file transfer is already in Progress");
    EXPECT_FALSE(QFileInfo::exists(dir + "/second.db"));
    EXPECT_EQ(value(dir + "/first.db", "SELECT count(*) FROM t"), "1300");
    EXPECT_FALSE(w->TransferRunning());
}

TEST(FileOpsDatabaseWindow, ClosingDuringATransfer)
{
    const TwoFiles f("fo_main_close", "big.db", 1300, "old.db");
    const QString &big = f.a, &old = f.b;
    Program p({big});
    p.o->openDB(big);
    // A QPointer turns null when the window is destroyed, so the test can tell a window that is
    // still alive from one already freed.
    QPointer<TfrmKvdMain> w = p.o->DBWindowOf(big);
    ASSERT_TRUE(w);
    Responder r;
    const QByteArray before = readAll(old);
    bool asked = false;
    {
        ProgressHook hook([&](TKProgress*) {
            QTimer::singleShot(0, p.o, [&] {
                if (asked) return;
                asked = true;
                // Asks for the window's end from inside its own menu command, while the transfer
                // is still on the stack. The request has to stop the copy and put the deletion off
                // until that command has returned.
                p.o->freeDBWindow(w);
            });
        });
        r.answers << MessgAnswer::Accept(old);
        dbMenuItem(w, "Database Backup && Restore", "Full Backup (to specific file)...")->trigger();
        ASSERT_TRUE(asked);
        ASSERT_FALSE(w.isNull());   // not freed under its own handler
        // Closing ends the transfer the way the Cancel button does, with the same text.
        EXPECT_EQ(w->lblStatus->text(), "Error: Back-up Aborted by User");
    }
    EXPECT_EQ(readAll(old), before);
    // The deletion comes from the event loop once the command is over, so it is waited for, up to
    // 5 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 5000);
    EXPECT_EQ(p.o->DBWindowCount(), 0);
}

TEST(FileOpsDatabaseWindow, NewDatabases)
{
    TwoWindows f("fo_main_new");   // other.db is held by the second window
    const QString &dir = f.dir, &x = f.a, &other = f.b;
    auto& w = f.w;
    Responder r;

    // containing the selected table: the table and its rows, the previous file attached
    {
        // The index is added through another connection, so the window has to refresh its schema
        // afterwards. It is there to show that the new database gets the table and its rows but
        // not the index.
        TSQLite3Database db;
        ASSERT_TRUE(db.Open(x, 0, false, true, false));
        RawExec(db, "CREATE INDEX iv ON t(v)");
    }
    w->RefreshSchema();
    w->SelectTable("t", "");
    ASSERT_EQ(w->curTable, "t");
    const QString target = dir + "/fromtable.db";
    makeDB(target, 7);   // an existing closed file with stale sidecars
    for (const char* s : {"-wal", "-shm"}) {
        QFile j(target + s);
        ASSERT_TRUE(j.open(QIODevice::WriteOnly));
        j.write("stale");
    }
    // a journal beside the target would be applied to the new file: it is not replaced
    const QByteArray targetBefore = readAll(target);
    r.answers << MessgAnswer::Accept(target);
    // This first try must fail and leave the target and both sidecars as they were. They are then
    // removed by hand, and the same command has to succeed.
    w->mmnuDBCreateNewContaining->trigger();
    EXPECT_EQ(w->lblStatus->text(), "Error Saving Database - the target has a journal beside it");
    EXPECT_EQ(w->SqlFile(), x);
    EXPECT_EQ(readAll(target), targetBefore);
    for (const char* s : {"-wal", "-shm"}) {
        EXPECT_EQ(readAll(target + s), "stale") << s;
        QFile::remove(target + s);
    }
    r.answers << MessgAnswer::Accept(target);
    w->mmnuDBCreateNewContaining->trigger();
    EXPECT_EQ(w->lblStatus->text(), "New Database Saved and Opened.");
    EXPECT_EQ(w->SqlFile(), target);
    // The name needs "main", because the previous file is attached and has a table t too. Three
    // rows with ids 1 to 3 show that the 7 rows formerly in the target are gone.
    EXPECT_EQ(CSV(*w->Connection(), "SELECT count(*), min(id), max(id) FROM main.t"), "3,1,3\r\n");
    EXPECT_EQ(CSV(*w->Connection(), "SELECT count(*) FROM main.sqlite_master WHERE type = 'index'"), "0\r\n");
    // The previous file stays attached under this name, so its path is looked up in SQLite's list
    // of databases.
    EXPECT_EQ(CSV(*w->Connection(), "SELECT file FROM pragma_database_list WHERE name = 'PrevUsedDatabase'"),
              x + "\r\n");

    // the window's own file, or one another window holds, is refused
    for (const QString& f : {target, other, x}) {
        w->SetStatus("");
        r.answers << MessgAnswer::Accept(f);
        w->mmnuDBCreateNewContaining->trigger();
        EXPECT_EQ(w->lblStatus->text(), "Error Saving Database - The file is open in a Database window.")
            << f.toStdString();
    }
    EXPECT_EQ(w->SqlFile(), target);
    EXPECT_EQ(value(other, "SELECT count(*) FROM t"), "1");

    // as a new empty database: the window switches to it and shows the designer's empty table
    struct DesignerGuard {
        // Puts the designer calls back even when an assertion ends the test early.
        ~DesignerGuard() { ResetDesignerCalls(); }
    } guard;
    QString designedOn;
    // Takes the designer's place: it returns a finished table at once and notes which database it
    // was asked about. That must be the new file, so the window has to switch before it calls the
    // designer.
    KvdDesignerCalls().GetDesignerSQL = [&](TSQLite3Database* db, QString& name, QString& sql, QString&,
                                            const QString&, bool, const QString&) {
        designedOn = db->FileName();
        name = "new_table_1";
        sql = "CREATE TABLE new_table_1 (id INTEGER);";
        return true;
    };
    r.answers << MessgAnswer::Accept(dir + "/empty.sqlitedb");
    w->mmnuDBCreateNewEmpty->trigger();
    EXPECT_EQ(w->lblStatus->text(), "New Database Opened.");
    EXPECT_EQ(w->SqlFile(), dir + "/empty.sqlitedb");
    EXPECT_TRUE(QFileInfo::exists(dir + "/empty.sqlitedb"));
    EXPECT_EQ(designedOn, dir + "/empty.sqlitedb");
    EXPECT_EQ(w->memQry->Text(), "CREATE TABLE new_table_1 (id INTEGER);");
    r.answers << MessgAnswer::Accept(other);
    w->mmnuDBCreateNewEmpty->trigger();
    EXPECT_EQ(w->lblStatus->text(), "Error Saving Database - The file is open in a Database window.");
    r.answers << MessgAnswer::Accept(dir + "/missing/e.sqlitedb");
    w->mmnuDBCreateNewEmpty->trigger();
    // The missing folder is reported with another text than a file in use. After both refusals the
    // window must still be on empty.sqlitedb.
    EXPECT_EQ(w->lblStatus->text(), "Error Saving Database - Please check folder access rights.");
    EXPECT_EQ(w->SqlFile(), dir + "/empty.sqlitedb");
}

TEST(FileOpsProject, ClosingDuringATransfer)
{
    const TwoFiles f("fo_project_close", "big.db", 1300, "old.db");
    const QString &big = f.a, &old = f.b;
    Program p({big});
    Responder r;
    const QByteArray before = readAll(old);
    bool asked = false, aliveInside = false;
    // Starts as true, so the check below passes just when copyDB really returned false.
    bool copied = true;
    {
        ProgressHook hook([&](TKProgress*) {
            QTimer::singleShot(0, p.o, [&] {
                if (asked) return;
                asked = true;
                // Closes the project window while its own copyDB is still running further up the
                // stack.
                p.o->Close();
                // Events are handled for a while inside the transfer, so a window deleted too
                // early would be gone by the next line.
                QTest::qWait(50);   // the closing's retries run meanwhile
                aliveInside = !p.o.isNull();
            });
        });
        copied = p.o->copyDB(big, old, false, QString(), QString());
    }
    ASSERT_TRUE(asked);
    EXPECT_TRUE(aliveInside);
    EXPECT_FALSE(copied);
    EXPECT_EQ(readAll(old), before);
    // Once copyDB has returned, the closing can go through, and the pointer turns null when the
    // window is destroyed.
    QTRY_VERIFY_WITH_TIMEOUT(p.o.isNull(), 5000);
}

// ---- the replaced file's owner, group and mode ----

namespace {
// The process's supplementary groups for a while (all threads).
struct TExtraGroup {
    std::vector<gid_t> saved;
    bool set = false;
    explicit TExtraGroup(gid_t G)
    {
        // The first call, with size 0, asks for the number of groups and the second one fetches
        // them. The set is changed only when both agree, since otherwise it could not be put back.
        const int n = ::getgroups(0, nullptr);
        saved.resize(size_t(std::max(n, 0)));
        if (n >= 0 && ::getgroups(n, saved.data()) == n) {
            std::vector<gid_t> more = saved;
            more.push_back(G);
            // Setting the groups needs the right to do so. The flag records whether it worked, for
            // the test to check and for the destructor, which restores the old groups only after a
            // change.
            set = ::setgroups(more.size(), more.data()) == 0;
        }
    }
    ~TExtraGroup()
    {
        if (set) ::setgroups(saved.size(), saved.data());
    }
};

struct TOwner {
    uid_t uid;
    gid_t gid;
    mode_t mode;
};

TOwner ownerOf(const QString& File)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(File).constData(), &st), 0) << File.toStdString();
    // The mask keeps the permission bits with setuid, setgid and sticky, and drops the file type,
    // so the mode can be compared with a plain octal number.
    return {st.st_uid, st.st_gid, mode_t(st.st_mode & 07777)};
}

// Each road that writes a whole database to a name the user chose; run answers the text it shows.
struct TReplaceRoad {
    // The name is more than a label: roadSuccess and roadTarget choose the expected text and the
    // target file by it, so renaming a road means changing them too.
    const char* name;
    // writes Target from Source
    std::function<QString(const QString& Source, const QString& Target)> run;
};
// The roads keep the project window's pointer and a reference to the responder, so both have to
// outlive the returned list.
std::vector<TReplaceRoad> everyReplaceRoad(TfrmKvdOview* o, Responder& r)
{
    // With no notice at all the index is -1, for which value() gives an empty string. A road that
    // succeeds silently thus answers an empty text.
    const auto lastNotice = [&r] { return r.notices().value(r.notices().size() - 1); };
    return {
        {"Duplicate", [o, &r](const QString& s, const QString& t) {
             r.prompts.clear();
             r.answers << MessgAnswer::Accept(t);
             o->duplicateDBClick(s);
             return r.notices().value(0);
         }},
        {"project Quick-Backup", [o, &r](const QString& s, const QString&) {
             r.prompts.clear();
             o->quickBackupDBClick(s);
             return r.notices().value(0);
         }},
        {"Save As", [&r](const QString& s, const QString& t) {
             // The window lives just for this call, so neither the source nor the target is still
             // held when the test looks at the files.
             auto w = window(s);
             r.answers << MessgAnswer::Accept(t);
             dbMenuItem(w.get(), "", "Save Database As...")->trigger();
             return w->lblStatus->text();
         }},
        {"Quick Backup", [](const QString& s, const QString&) {
             auto w = window(s);
             dbMenuItem(w.get(), "Database Backup && Restore", "Quick Backup")->trigger();
             return w->lblStatus->text();
         }},
        {"Full Backup", [&r](const QString& s, const QString& t) {
             auto w = window(s);
             r.answers << MessgAnswer::Accept(t);
             dbMenuItem(w.get(), "Database Backup && Restore", "Full Backup (to specific file)...")->trigger();
             return w->lblStatus->text();
         }},
        {"new database from the window", [o, &r, lastNotice](const QString&, const QString& t) {
             r.prompts.clear();
             // Success without a note shows no notice, so the answer is then empty; with a note
             // the last notice carries it.
             r.answers << MessgAnswer::Accept(t);
             o->newDBClick(QString());
             return lastNotice();
         }},
        {"new database directly", [](const QString&, const QString& t) {
             // Calls the function below the windows, which has no message of its own: what is
             // answered is the bare note on what could not be kept.
             QString e, notKept;
             EXPECT_TRUE(CreateNewDatabase(t, e, ProgramHeldTest(), {}, &notKept)) << e.toStdString();
             return notKept;
         }},
        {"database from a table", [&r](const QString& s, const QString& t) {
             auto w = window(s);
             w->SelectTable("t", "");
             r.answers << MessgAnswer::Accept(t);
             w->mmnuDBCreateNewContaining->trigger();
             return w->lblStatus->text();
         }},
    };
}

// The text each road shows on success, with Note put in.
QString roadSuccess(const QString& Road, const QString& Target, const QString& Note)
{
    const QString copied = "Successfuly transferred Data to: \"" + Target + "\"";
    // The project window reports through notices, written as title and message with a bar between
    // them. The database window puts the same text without a title into its status line.
    if (Road == "Duplicate" || Road == "project Quick-Backup") return "DB Backup|" + WithNote(copied, Note);
    if (Road == "Quick Backup" || Road == "Full Backup") return WithNote(copied, Note);
    if (Road == "Save As" || Road == "database from a table") return WithNote("New Database Saved and Opened.", Note);
    if (Road == "new database from the window" && !Note.isEmpty())
        return WithNote("New Database|The new database \"" + Target + "\" was made.", Note);
    if (Road == "new database from the window") return QString();
    return Note;
}

// The target a road writes beside x.db: the quick-backup roads their own name.
QString roadTarget(const TReplaceRoad& Road, const QString& Dir)
{
    // "Quick" occurs in the names of the two quick-backup roads, which write x.dbBackup; the
    // others get the name the test chooses.
    return Dir + (QString(Road.name).contains("Quick") ? "/x.dbBackup" : "/target.db");
}
}  // namespace

// Each road that replaces a database, onto a target of another owner and group (mode 0640): as
// root both are kept; a writer that may not give files away (root without CAP_CHOWN writes as a
// user does) keeps neither owner nor a group it is not in, and the road says so; a group it has
// as a supplementary group is kept.
TEST(FileOpsOwners, AReplacedDatabaseKeepsItsOwnerGroupAndMode)
{
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs root";
    Program p({});
    TfrmKvdOview* o = p.o;
    Responder r;
    // chown takes plain numbers, so neither an account nor a group with these ids has to exist.
    const uid_t other = 4321;
    const gid_t otherGroup = 4322;
    const std::vector<TReplaceRoad> roads = everyReplaceRoad(o, r);
    // In the second row the target's owner is 0, the writer itself, so just the group 4322 is lost
    // and named. In the third, 4321 and 4322 both become 0 and the note names both. In the fourth
    // the writer belongs to 4322, and an owner may give a file to a group of its own without
    // CAP_CHOWN, so nothing is lost.
    const struct {
        const char* name;
        bool asUser;          // without CAP_CHOWN
        bool extraGroup;      // the target's group among the writer's supplementary groups
        uid_t uid;
        gid_t gid;
        uid_t keptUid;        // what the new file has
        gid_t keptGid;
        const char* note;
    } cases[] = {
        {"as root, another owner and group", false, false, other, otherGroup, other, otherGroup, ""},
        {"a group the writer is not in", true, false, 0, otherGroup, 0, 0, "its group could not be kept"},
        {"another owner and group", true, false, other, otherGroup, 0, 0, "its owner and group could not be kept"},
        {"a supplementary group of the writer", true, true, 0, otherGroup, 0, otherGroup, ""},
    };
    int k = 0;
    for (const auto& c : cases)
        for (const TReplaceRoad& road : roads) {
            const QString why = QString::fromLatin1(c.name) + ", " + road.name;
            SCOPED_TRACE(why.toStdString());
            // The counter gives each pair of case and road a new folder, so files of an earlier
            // round cannot be mistaken for results.
            const QString dir = NewTestFolder("owners_" + QString::number(k++));
            const QString src = dir + "/x.db";
            const QString target = roadTarget(road, dir);
            makeDB(src, 2);
            makeDB(target, 1);
            ASSERT_EQ(::chown(QFile::encodeName(target).constData(), c.uid, c.gid), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
            QString text;
            {
                // Both changes end with this block, because the checks and the next round's chown
                // need the full rights again.
                std::optional<TThreadCapsDropped> user;
                std::optional<TExtraGroup> group;
                if (c.asUser) user.emplace(std::initializer_list<int>{CAP_CHOWN});
                if (c.extraGroup) group.emplace(otherGroup);
                // If the right could not be dropped, root would keep owner and group after all and
                // the case would test something else, so the test stops here.
                ASSERT_TRUE(!user || user->Dropped()) << "CAP_CHOWN cannot be set aside here";
                ASSERT_TRUE(!group || group->set) << "the supplementary groups cannot be set here";
                text = road.run(src, target);
            }
            EXPECT_EQ(text, roadSuccess(road.name, target, c.note));
            const TOwner now = ownerOf(target);
            EXPECT_EQ(now.uid, c.keptUid);
            EXPECT_EQ(now.gid, c.keptGid);
            EXPECT_EQ(now.mode, mode_t(0640));
            // An empty file also opens as a database, but it has 0 pages.
            EXPECT_NE(value(target, "PRAGMA page_count"), "0") << "not a database afterwards";
        }
    // a road that asks first says it in its question
    {
        const QString dir = NewTestFolder("owners_restore");
        const QString x = dir + "/x.db";
        makeDB(x, 2);
        makeDB(dir + "/x.dbBackup", 1);
        setFileTime(dir + "/x.dbBackup", QDateTime(QDate(2018, 8, 3), QTime(14, 5)));
        ASSERT_EQ(::chown(QFile::encodeName(x).constData(), 0, otherGroup), 0);
        // Dropped after the chown above, which still needs it.
        TThreadCapsDropped user({CAP_CHOWN});
        ASSERT_TRUE(user.Dropped());
        r.prompts.clear();
        r.answers << MessgAnswer::No();
        o->quickRestoreDBClick(x);
        ASSERT_FALSE(r.prompts.isEmpty());
        // The loss is announced before anything is written, so the user can still decline. The
        // answer here is No, and the file must then keep its group.
        EXPECT_EQ(r.prompts[0].message,
                  "Quick-Restoring will revert all changes since 14:05 on 03 Aug 2018; its group cannot be kept. Continue?");
        EXPECT_EQ(ownerOf(x).gid, otherGroup);
    }
}

// A new file on every road takes what a file made at its name takes: in a setgid 2775 folder
// under umask 022 and 002 the mode and group of the program's own text save beside it (0644 or
// 0664, the folder's group), whatever the source's mode; a file replaced there keeps its own.
TEST(FileOpsOwners, ANewDatabaseTakesTheModeAndGroupOfAFileMadeAtItsName)
{
    // the folder's group: any as root, else one of the user's supplementary groups
    gid_t group = 4323;
    if (::geteuid() != 0) {
        const int n = ::getgroups(0, nullptr);
        std::vector<gid_t> groups(size_t(std::max(n, 0)));
        // The vector is cut to what the second call returned, and a failure, -1, leaves it empty,
        // so the search below finds nothing and the test is skipped.
        if (n > 0) groups.resize(size_t(std::max(::getgroups(n, groups.data()), 0)));
        // A group other than the process's own is needed: files get the own group in a plain
        // folder too, so equal groups would not show whether the folder's was taken.
        const auto g = std::find_if(groups.begin(), groups.end(), [](gid_t G) { return G != ::getegid(); });
        if (g == groups.end()) GTEST_SKIP() << "the user has no group besides its own to give the folder";
        group = *g;
    }
    Program p({});
    Responder r;
    const std::vector<TReplaceRoad> roads = everyReplaceRoad(p.o, r);
    int k = 0;
    for (const mode_t mask : {mode_t(022), mode_t(002)})
        for (const TReplaceRoad& road : roads)
            for (const bool replaced : {false, true}) {
                // Writes the mask in octal by hand: 022 is 18, and 18 / 8 and 18 % 8 give "2" and
                // "2".
                const std::string why = std::string(road.name) + ", umask 0" + std::to_string(mask / 8) +
                                        std::to_string(mask % 8) + (replaced ? ", a file replaced" : ", a new name");
                SCOPED_TRACE(why);
                const QString dir = NewTestFolder("setgid_" + QString::number(k++));
                ASSERT_EQ(::chown(QFile::encodeName(dir).constData(), uid_t(-1), group), 0);
                // The setgid bit makes new files in the folder take the folder's group instead of
                // that of the process.
                ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 02775), 0);
                const QString src = dir + "/x.db", target = roadTarget(road, dir), save = dir + "/save.csv";
                makeDB(src, 2);
                // 0640 differs from both 0644 and 0664, so a mode copied from the source would be
                // noticed.
                ASSERT_EQ(::chmod(QFile::encodeName(src).constData(), 0640), 0);
                if (replaced) {
                    makeDB(target, 1);
                    // The target was made in the setgid folder and took its group. It gets the
                    // process's own group and the mode 0600, so that keeping the old values and
                    // taking new ones give different results.
                    ASSERT_EQ(::chown(QFile::encodeName(target).constData(), uid_t(-1), ::getegid()), 0);
                    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0600), 0);
                }
                // The mask belongs to the whole process. It covers the road and the text file
                // saved beside it, and is put back before an assertion can leave the test.
                const mode_t was = ::umask(mask);
                const QString text = road.run(src, target);
                QString e;
                const bool saved = SaveBytesToTarget(save, ProgramHeldTest(), "a,b\r\n", e);
                ::umask(was);
                ASSERT_TRUE(saved) << e.toStdString();
                EXPECT_EQ(text, roadSuccess(road.name, target, QString()));
                EXPECT_NE(value(target, "PRAGMA page_count"), "0") << "not a database afterwards";
                const TOwner now = ownerOf(target), beside = ownerOf(save);
                // The text file is the yardstick and is checked first: 0666 without 022 gives
                // 0644, without 002 it gives 0664.
                EXPECT_EQ(beside.mode, mode_t(0666 & ~mask));
                EXPECT_EQ(beside.gid, group);
                if (replaced) {
                    EXPECT_EQ(now.mode, mode_t(0600));
                    EXPECT_EQ(now.gid, ::getegid());
                } else {
                    EXPECT_EQ(now.mode, beside.mode);
                    EXPECT_EQ(now.gid, beside.gid);
                }
            }
}

// A hard link to a second window's open database put at the new file's name before SQLite opens
// it: the window's Quick Backup is refused before a page is written, the second window's file
// stays byte for byte and keeps this process's locks.
TEST(FileOpsDatabaseWindow, AQuickBackupNeverWritesAnotherWindowsFile)
{
    // SQLite's file locks belong to a process and do not show within it, so a second process is
    // needed to tell whether they are still held.
    const QString shell = QStandardPaths::findExecutable("sqlite3");
    ASSERT_FALSE(shell.isEmpty()) << "the sqlite3 shell is not installed";
    TwoWindows f("fo_main_swap");
    auto &w = f.w, &wo = f.wo;
    Responder r;
    // The read inside an open transaction leaves a shared lock on other.db until the COMMIT near
    // the end.
    ASSERT_EQ(sqlite3_exec(wo->Connection()->Handle(), "BEGIN; SELECT count(*) FROM t;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    const auto otherProcessGetsTheFile = [&] {
        QProcess p;
        // An exclusive transaction cannot start while another process holds a shared lock, and a
        // timeout of 0 makes the shell give up at once. Success therefore means that this process
        // no longer has its lock.
        p.start(shell, {"-batch", "-cmd", ".timeout 0", f.b, "BEGIN EXCLUSIVE; ROLLBACK;"});
        p.waitForFinished(10000);
        return p.exitCode() == 0 && !p.readAllStandardError().contains("locked");
    };
    // Makes sure the lock is really there at the start; otherwise the same check at the end would
    // prove nothing.
    ASSERT_FALSE(otherProcessGetsTheFile());
    // read by another process: closing a descriptor of the file here would drop the lock
    const auto bytes = [&] {
        QProcess p;
        p.start("sha256sum", {f.b});
        p.waitForFinished(10000);
        return p.readAllStandardOutput();
    };
    const QByteArray before = bytes();
    bool swapped = false;
    QString priv;
    CheckedDatabaseMadeHook = [&](const QString& Folder, const QString& Name) {
        priv = Folder;
        const QByteArray at = QFile::encodeName(Folder + '/' + Name);
        // link() does not replace an existing name, so the new file is removed first. Afterwards
        // the name leads to the second window's open database.
        swapped = ::unlink(at.constData()) == 0 && ::link(QFile::encodeName(f.b).constData(), at.constData()) == 0;
    };
    dbMenuItem(w.get(), "Database Backup && Restore", "Quick Backup")->trigger();
    // The hook is program-wide and refers to local variables; it is also cleared so that the
    // second backup below runs without the swap.
    CheckedDatabaseMadeHook = nullptr;
    ASSERT_TRUE(swapped);
    EXPECT_EQ(w->lblStatus->text(), "Error: the new file was replaced before it was written");
    EXPECT_EQ(bytes(), before);
    EXPECT_FALSE(QFileInfo::exists(f.dir + "/x.dbBackup"));
    // the link put in the private folder is not the backup's to remove: the folder stays with it
    EXPECT_EQ(QDir(f.dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({QFileInfo(priv).fileName(), "other.db", "x.db"}));
    EXPECT_EQ(QDir(priv).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"db"});
    struct stat link {}, other {};
    ASSERT_EQ(::stat(QFile::encodeName(priv + "/db").constData(), &link), 0);
    ASSERT_EQ(::stat(QFile::encodeName(f.b).constData(), &other), 0);
    // The same inode number shows that the name left in the private folder is still the second
    // window's file and not a copy of it.
    EXPECT_EQ(link.st_ino, other.st_ino);
    // Closing a descriptor of a file drops the process's POSIX locks on it, whichever connection
    // took them. The refusal must therefore leave the linked file's lock in place, and the other
    // process must still be kept out.
    EXPECT_FALSE(otherProcessGetsTheFile()) << "the second window's lock was dropped";
    QString n;
    EXPECT_TRUE(wo->Connection()->QuerySingleValue(n, "SELECT count(*) FROM t"));
    EXPECT_EQ(n, "1");
    // Ends the read transaction and with it the shared lock.
    sqlite3_exec(wo->Connection()->Handle(), "COMMIT;", nullptr, nullptr, nullptr);
    // with nothing swapped in, the backup is made
    dbMenuItem(w.get(), "Database Backup && Restore", "Quick Backup")->trigger();
    // The leftover private folder from the refused attempt must not get in the way of a new
    // backup.
    EXPECT_EQ(w->lblStatus->text(), "Successfuly transferred Data to: \"" + f.dir + "/x.dbBackup\"");
    EXPECT_EQ(value(f.dir + "/x.dbBackup", "SELECT count(*) FROM t"), "3");
}
