// The project window's menus and list commands: the file list's pop-up, the "Project Databases"
// submenu, the window menu, purging and drag and drop.
#include "KvdApp.h"
#include "KvdMain.h"
#include "KvdOView.h"
#include "KvdProgram.h"
#include "KMessg.h"
#include "StdTools.h"
#include "TMenuItem.h"
#include "testmain.h"
#include "ProjectTestProgram.h"

#include <gtest/gtest.h>
#include <QCursor>
#include <QDropEvent>
#include <QMenu>
#include <QFile>
#include <QListWidget>
#include <QMimeData>
#include <QPointer>
#include <QSet>
#include <QtTest/QTest>
#include <sqlite3.h>

namespace {

// The table is needed: opening a new file writes nothing to it, and only the first change gives it
// the header of a database.
void makeDB(const QString& File)
{
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(File.toUtf8().constData(), &h), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(h, "CREATE TABLE t(x)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(h);
}

// Writes 20 lines of 27 bytes, 540 in all. That is longer than the 100-byte header of an SQLite
// file, so the file is wrong by its contents and not merely too short.
void makeText(const QString& File)
{
    QFile t(File);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write(QByteArray("plain text, not a database\n").repeated(20));
}

// Loads the stored list afresh, so a comparison with FileEntries() tells what was saved from what
// only the window holds.
QStringList savedList()
{
    TStringList l;
    LoadDataSet(l, "DBRecent");
    return l.ToQStringList();
}

using projecttest::Program;
using projecttest::Responder;

// Includes separators, which show up as "-", so comparing the result checks the grouping and the
// order as well.
QStringList captions(const TMenuItem* m)
{
    QStringList l;
    for (int i = 0; i < m->Count(); ++i) l << m->Items(i)->Caption();
    return l;
}

// Gives the first item with exactly this caption, or null when there is none. One test uses the
// null to show that a command is not offered; where the result is triggered at once, the item has
// to exist.
TMenuItem* itemNamed(const TMenuItem* m, const QString& Caption)
{
    for (int i = 0; i < m->Count(); ++i)
        if (m->Items(i)->Caption() == Caption) return m->Items(i);
    return nullptr;
}

// Selects one row, or nothing for a negative Row, and calls the pop-up's handler directly. That
// brings the commands up to date for the selection without a menu opening and waiting for the
// user.
void select(TfrmKvdOview* o, int Row)
{
    o->lbDBFiles->clearSelection();
    if (Row >= 0) o->lbDBFiles->setCurrentRow(Row);
    o->puDBFilesPopup();
}
}  // namespace

TEST(ProjectMenus, FileListCommandRules)
{
    using C = TDBFilesCmd;
    // The three flags of st stand for selected, open and ready, in that order, as the cases show.
    struct Case { const char* what; TDBMenuEntryState st; QList<C> enabled; };
    const Case cases[] = {
        {"nothing selected", {false, false, false}, {C::FindAndOpen, C::SchemaDoc, C::CloseAll, C::NewDatabase}},
        {"a bad file", {true, false, false},
         {C::FindAndOpen, C::SchemaDoc, C::ShowInFolder, C::CloseAll, C::Remove, C::NewDatabase}},
        {"a ready file", {true, false, true},
         {C::FindAndOpen, C::OpenSelected, C::ScriptEditor, C::SchemaDoc, C::ShowInFolder, C::CloseAll, C::Remove,
          C::NewDatabase, C::Duplicate, C::BackupRestore}},
        {"an open file", {true, true, true},
         {C::FindAndOpen, C::OpenSelected, C::ScriptEditor, C::SchemaDoc, C::ShowInFolder, C::Disconnect, C::CloseAll,
          C::NewDatabase, C::Duplicate, C::BackupRestore}},
    };
    // Every command is tried in every state, so one that is wrongly enabled fails just like one
    // that is wrongly disabled. A command added to the enumeration has to be added here too, or it
    // goes unchecked.
    const QList<C> all = {C::FindAndOpen, C::OpenSelected, C::ScriptEditor, C::SchemaDoc, C::ShowInFolder, C::Disconnect,
                          C::CloseAll,    C::Remove,       C::NewDatabase,  C::Duplicate, C::BackupRestore};
    for (const Case& c : cases)
        for (C cmd : all)
            EXPECT_EQ(DBFilesCmdEnabled(cmd, c.st), c.enabled.contains(cmd)) << c.what << " command " << int(cmd);

    using P = TProjectDBItem;
    struct Sub { const char* what; bool open, listed; int status; QList<P> items; };
    // An open file loses the removal, and an inaccessible one (status 1) loses the folder command.
    // The last case has status 1 as well but keeps the folder command, because the status counts
    // only for a file that is in the status list.
    const Sub subs[] = {
        {"ready", false, true, 0, {P::Open, P::ScriptProcessor, P::Separator, P::QuickBackup, P::OpenInFolder, P::RemoveReference}},
        {"open", true, true, 0, {P::Open, P::ScriptProcessor, P::Separator, P::QuickBackup, P::OpenInFolder}},
        {"missing", false, true, 2, {P::ReCheck, P::Separator, P::OpenInFolder, P::RemoveReference}},
        {"inaccessible", false, true, 1, {P::ReCheck, P::Separator, P::RemoveReference}},
        {"not in the status list", false, false, 1, {P::ReCheck, P::Separator, P::OpenInFolder, P::RemoveReference}},
    };
    for (const Sub& c : subs) EXPECT_EQ(ProjectDBItems(c.open, c.listed, c.status), c.items) << c.what;
    // For an unlisted file the given text is ignored, even when it says "Ready".
    EXPECT_EQ(ProjectDBStatusText(false, "Ready"), "*Unknown*");
    EXPECT_EQ(ProjectDBStatusText(true, "Missing"), "Missing");
}

TEST(ProjectMenus, DraggedEntryMoves)
{
    const QStringList l = {"a", "b", "c", "d"};
    struct Case { int from, to; bool moved; QStringList after; };
    // The target is the index the entry has afterwards. For 0 to 2, taking out "a" leaves b, c, d,
    // and inserting at 2 gives b, c, a, d. Index 4 is one past the end and refused, and a refused
    // or empty move leaves the list as it was.
    const Case cases[] = {
        {0, 2, true, {"b", "c", "a", "d"}}, {3, 0, true, {"d", "a", "b", "c"}}, {1, 1, false, l},
        {-1, 2, false, l},                  {1, -1, false, l},                  {1, 4, false, l},
    };
    for (const Case& c : cases) {
        QStringList x = l;
        EXPECT_EQ(MoveDraggedEntry(x, c.from, c.to), c.moved) << c.from << "->" << c.to;
        EXPECT_EQ(x, c.after) << c.from << "->" << c.to;
    }
}

// Follows the submenu through a missing file appearing, a file being opened and a reference being
// removed. The order matters: each step expects the menu and the list as the step before left
// them.
TEST(ProjectMenus, ProjectDatabasesSubmenu)
{
    const QString dir = NewTestFolder("projectmenu");
    const QString ready = dir + "/ready.db", later = dir + "/later.db";
    makeDB(ready);
    // Entry 0 has a table part behind the bar, entry 1 names a file that is created later, and 23
    // more are missing. With 25 entries the list is longer than the 20 the menu shows.
    QStringList entries = {ready + " | t", later};
    for (int i = 0; i < 23; ++i) entries << dir + QStringLiteral("/gone%1.db").arg(i);
    Program p(entries);
    TfrmKvdOview* o = p.o;
    ASSERT_EQ(o->FileEntries().size(), 25);
    o->openDBMenu();
    TMenuItem* m = o->mnuProjectDatabases;
    ASSERT_EQ(m->Count(), 21);   // 20 entries and the closing line
    EXPECT_TRUE(m->Items(20)->isSeparator());
    for (int k = 0; k < 20; ++k) {
        // The caption is the file part alone while the hint keeps the whole entry, so the table
        // part of entry 0 is found only in the hint.
        EXPECT_EQ(m->Items(k)->Caption(), listEntryFile(entries[k])) << k;
        EXPECT_EQ(m->Items(k)->Hint(), entries[k]) << k;
        EXPECT_EQ(m->Items(k)->Tag(), k);
        EXPECT_EQ(m->Items(k)->Default(), k == 0) << k;
        EXPECT_EQ(m->Items(k)->ImageIndex(), k == 0 ? 10 : 0) << k;
    }

    // The captions list everything shown and enabled only what can be used: the script processor
    // is present for a ready file but disabled.
    struct Case { int k; QStringList captions; QStringList enabled; };
    const Case cases[] = {
        {0, {"Open this Database", "Open Script Processor for Database", "-", "Quick-Backup", "Open in Folder",
             "Remove reference (Status: Ready)"},
         {"Open this Database", "Quick-Backup", "Open in Folder", "Remove reference (Status: Ready)"}},
        {1, {"Re-Check Status (Missing)", "-", "Open in Folder", "Remove reference (Status: Missing)"},
         {"Re-Check Status (Missing)", "Open in Folder", "Remove reference (Status: Missing)"}},
    };
    for (const Case& c : cases) {
        const TMenuItem* e = m->Items(c.k);
        EXPECT_EQ(captions(e), c.captions) << c.k;
        for (int i = 0; i < e->Count(); ++i) {
            const TMenuItem* sub = e->Items(i);
            if (sub->isSeparator()) continue;
            EXPECT_EQ(sub->isEnabled(), c.enabled.contains(sub->Caption())) << sub->Caption();
            // Each command carries the index of its entry in Tag, which ties it to its file, since
            // the same captions occur under many entries.
            EXPECT_EQ(sub->Tag(), c.k) << sub->Caption();
        }
    }
    EXPECT_EQ(m->Items(0)->Items(1)->Hint(), ready);   // the script processor gets the file part

    // re-checking after the file appeared rebuilds the menu with it ready
    makeDB(later);
    // The guarded pointer turns null when the item is destroyed, which shows that the menu was
    // rebuilt and not just relabelled.
    QPointer<TMenuItem> recheck = m->Items(1)->Items(0);
    recheck->trigger();
    // The rebuild replaces the very item that was triggered. Running the event loop once lets a
    // deletion put off until after the trigger take place.
    QTest::qWait(0);
    EXPECT_TRUE(recheck.isNull());
    EXPECT_EQ(m->Items(1)->Items(0)->Caption(), "Open this Database");

    // opening through the submenu, then the open file offers no removal
    m->Items(0)->Items(0)->trigger();
    ASSERT_NE(o->DBWindowOf(ready), nullptr);
    o->openDBMenu();
    EXPECT_EQ(itemNamed(m->Items(0), "Remove reference (Status: Ready)"), nullptr);

    // removing a reference saves the list; the 21st entry moves up into the menu
    itemNamed(m->Items(2), "Remove reference (Status: Missing)")->trigger();
    entries.removeAt(2);
    EXPECT_EQ(o->FileEntries(), entries);
    EXPECT_EQ(savedList(), entries);
    ASSERT_EQ(m->Count(), 21);
    EXPECT_EQ(m->Items(19)->Hint(), entries[19]);
}

TEST(ProjectMenus, FileListPopup)
{
    const QString dir = NewTestFolder("popup");
    const QString ready = dir + "/ready.db", text = dir + "/notes.db", fresh = dir + "/fresh.db";
    makeDB(ready);
    makeText(text);
    makeDB(fresh);
    // The last two entries share the beginning "x.db", which the removal at the end needs in order
    // to show that whole file parts are compared.
    Program p({ready, text, dir + "/x.db2", dir + "/x.db|T"});
    TfrmKvdOview* o = p.o;
    // Added after the program has checked its files, so this entry has no status although its
    // database exists and is good.
    o->setFileEntries(o->FileEntries() << fresh);   // listed, not yet checked

    select(o, -1);
    // The menu's Tag holds the selected row, with -1 for none.
    EXPECT_EQ(o->puDBFiles->Tag(), -1);
    EXPECT_EQ(o->puDBFilesOpenSelected1->Hint(), "");
    select(o, 1);
    EXPECT_EQ(o->puDBFiles->Tag(), 1);
    EXPECT_EQ(o->puDBFilesOpenSelected1->Hint(), text);
    // later commands are present and disabled; the file commands need a ready file
    for (TMenuItem* m : {o->puDBFilesScriptEditor1, o->puDBFilesSchemaDoc1, o->puDBFilesDuplicate1,
                         o->puDBFilesBackupRestore1})
        EXPECT_FALSE(m->isEnabled()) << m->Caption();
    EXPECT_TRUE(o->puDBFilesNewDB1->isEnabled());
    EXPECT_TRUE(o->puDBFilesRemove1->isEnabled());
    EXPECT_FALSE(o->puDBFilesDisconnect1->isEnabled());
    EXPECT_FALSE(o->puDBFilesOpenSelected1->isEnabled());

    // The cases run in order on one window: "open, ready" leaves a window behind, and the case
    // after it disconnects that window.
    struct Case { const char* what; int row; TMenuItem* item; QString header, message; int windows; };
    const Case cases[] = {
        {"open, not checked yet", 4, o->puDBFilesOpenSelected1, "Open Database",
         "Error opening Database: The selected Database Status is missing...", 0},
        {"open, invalid", 1, o->puDBFilesOpenSelected1, "Open Database",
         "Error opening Database: The selected Database file is Invalid...", 0},
        {"disconnect without a window", 0, o->puDBFilesDisconnect1, "Unlink Database",
         "Error unlinking Database: The selected Database Status is missing...", 0},
        {"open, ready", 0, o->puDBFilesOpenSelected1, "", "", 1},
        {"disconnect its window", 0, o->puDBFilesDisconnect1, "", "", 0},
    };
    for (const Case& c : cases) {
        // A new one for each case, so the prompts counted below come from this click alone.
        Responder r;
        select(o, c.row);
        // The command runs even where the pop-up has it disabled, as for the invalid file in row
        // 1. What is tested is therefore the command's own check and message, not the state of the
        // menu item.
        c.item->Click();
        if (c.header.isEmpty()) {
            EXPECT_TRUE(r.prompts.isEmpty()) << c.what;
        } else {
            ASSERT_EQ(r.prompts.size(), 1) << c.what;
            EXPECT_EQ(r.prompts[0].header, c.header) << c.what;
            EXPECT_EQ(r.prompts[0].message, c.message) << c.what;
            EXPECT_EQ(r.prompts[0].seconds, 9) << c.what;
        }
        EXPECT_EQ(o->DBWindowCount(), c.windows) << c.what;
    }

    // an open file can be disconnected, not removed
    o->openDB(ready);
    select(o, 0);
    EXPECT_TRUE(o->puDBFilesDisconnect1->isEnabled());
    EXPECT_FALSE(o->puDBFilesRemove1->isEnabled());
    o->puDBFilesCloseAll1->trigger();
    EXPECT_EQ(o->DBWindowCount(), 0);

    // removing takes the entry of that file part only, and saves
    const int row = int(o->FileEntries().indexOf(dir + "/x.db|T"));
    select(o, row);
    o->puDBFilesRemove1->trigger();
    EXPECT_EQ(o->FileEntries(), QStringList({ready, text, dir + "/x.db2", fresh}));
    EXPECT_EQ(savedList(), o->FileEntries());
}

// Runs the purge under five sets of answers, each from the same stored list, and compares both the
// window's list and the stored one, because a purge that is called off may leave the two
// different.
TEST(ProjectMenus, Purge)
{
    const QString dir = NewTestFolder("purge");
    const QString ok = dir + "/ok.db", bad = dir + "/bad.db", gone = dir + "/gone.db";
    makeDB(ok);
    makeText(bad);
    // One good file, one missing and one that is no database. Two entries can thus be purged, and
    // the last has a table part that must not hide its file.
    const QStringList saved = {ok, gone, bad + "|T"};
    Program p(saved);
    TfrmKvdOview* o = p.o;

    using M = MessgAnswer;
    const QString unsaved = dir + "/unsaved.db";
    struct Case { const char* what; QList<MessgAnswer> answers; QStringList list, stored; };
    // The first answer chooses between asking for each item and a second question about removing
    // all. With yes, no, yes, "gone.db" is kept and "bad.db" removed. A cancel after one yes
    // brings that item back as well, and after no, no the unsaved entry stays in the window but is
    // not stored.
    const Case cases[] = {
        {"each confirmed, yes then cancel", {M::Yes(), M::Yes(), M::Cancel()}, saved, saved},
        {"each confirmed, no then yes", {M::Yes(), M::No(), M::Yes()}, {ok, gone, unsaved}, {ok, gone, unsaved}},
        {"the countdown ends it like a cancel", {M::Yes(), M::Yes(), M::Expire()}, saved, saved},
        {"without confirmation", {M::No(), M::Yes()}, {ok, unsaved}, {ok, unsaved}},
        {"not at all", {M::No(), M::No()}, saved + QStringList{unsaved}, saved},
    };
    for (const Case& c : cases) {
        // The case before may have stored a shorter list, so the full one is written back and
        // loaded. The status check has to come before the extra entry is added, or that entry
        // would get a status too.
        TStringList l = TStringList::FromQStringList(saved);
        SaveDataSet(l, "DBRecent");
        o->loadProject();
        o->updateDBStatus();
        o->setFileEntries(o->FileEntries() << unsaved);   // not checked, so never purged; a cancel drops it
        Responder r;
        r.answers = c.answers;
        o->btnDBPurgeClick();
        // No answer may be left over, which shows that the purge asked at least as many questions
        // as the case expects.
        EXPECT_TRUE(r.answers.isEmpty()) << c.what;
        EXPECT_EQ(o->FileEntries(), c.list) << c.what;
        EXPECT_EQ(savedList(), c.stored) << c.what;
        EXPECT_EQ(r.prompts.value(0).header, "Remove non-Ready Items") << c.what;
        // the message window shows the CR as a line break
        EXPECT_EQ(r.prompts.value(0).message,
                  "This will remove all links for missing, inaccessible or invalid databases.\nConfirm every item?");
        // The first answer decides which question comes second: one about a single file, naming it
        // and its status, or one about all bad links together.
        if (c.answers.first().result == mrYes)
            EXPECT_EQ(r.prompts.value(1).message, "Remove the Missing link to database file \"gone.db\" now?");
        else
            EXPECT_EQ(r.prompts.value(1).message, "Are you sure you want to remove all bad links without confirmation?.");
    }
}

TEST(ProjectMenus, CascadeAndTheWindowMenu)
{
    const QString dir = NewTestFolder("cascade");
    QStringList files;
    for (int i = 0; i < 7; ++i) {
        files << dir + QStringLiteral("/w%1.db").arg(i);
        makeDB(files.last());
    }
    Program p(files);
    TfrmKvdOview* o = p.o;
    for (const QString& f : files) o->openDB(f);
    ASSERT_EQ(o->DBWindowCount(), 7);
    // Windows 1 and 3 are both 600 high, so the order of equal heights is tested too. The widths
    // grow with the index, which makes window 6 the widest, while window 4 is the highest.
    const int heights[] = {620, 600, 660, 600, 700, 630, 690};   // above the window's minimum
    QList<TfrmKvdMain*> windows;
    for (int i = 0; i < 7; ++i) {
        windows << o->DBWindowOf(files[i]);
        windows[i]->resize(1180 + 10 * i, heights[i]);
        // Checked at once, because a minimum size or the window system could change the height,
        // and the expected order below depends on it.
        ASSERT_EQ(windows[i]->height(), heights[i]) << i;
    }

    const TCascadePlan plan = o->cascadeDBWindows();
    // Seven windows fill a first column of four and three places of the second.
    EXPECT_EQ(plan.Cols, 2);
    EXPECT_EQ(plan.Rows, 4);
    const QRect desk = o->screen()->availableGeometry();
    const int W = windows[6]->frameGeometry().width(), H = windows[4]->frameGeometry().height();
    // All windows share the largest width and height, limited to what leaves 64 pixels for each
    // column and 24 for each row, but not below 96. Leaving frames aside, on a desktop of 1920 by
    // 1080 the limits are 1792 and 984, so 1240 by 700 stays as it is.
    EXPECT_EQ(plan.W, std::min(W, std::max(96, desk.width() - 2 * 64)));
    EXPECT_EQ(plan.H, std::min(H, std::max(96, desk.height() - 4 * 24)));
    // With the same numbers dy is 380 / 4 = 95, dx is 680 / 2 = 340 and shift is 1240 / 8 = 155.
    // Position 5 is the second place of the second column and lies at 340 + 155 = 495 across and
    // 95 down.
    const int dy = (desk.height() - plan.H) / 4, dx = (desk.width() - plan.W) / 2, shift = plan.W / 8;
    QSet<int> taken;
    for (int i = 0; i < 7; ++i) {
        const QPoint at = windows[i]->pos() - desk.topLeft();
        // Finds which planned position the window occupies; -1 means none. Together with the set
        // of taken positions this shows that no two windows share a place.
        int k = -1;
        for (int j = 0; j < 7; ++j)
            if (at == QPoint((j / 4) * dx + (j % 4) * shift, (j % 4) * dy)) k = j;
        ASSERT_GE(k, 0) << "window " << i << " at " << at.x() << "," << at.y();
        EXPECT_FALSE(taken.contains(k)) << "position " << k;
        taken.insert(k);
        EXPECT_TRUE(windows[i]->isVisible()) << i;
    }
    // the lowest windows take the first positions; equal heights keep the list's order
    const int byHeight[] = {1, 3, 0, 5, 2, 6, 4};
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(windows[byHeight[k]]->pos() - desk.topLeft(), plan.Positions[k]) << k;

    // the window menu: the bug report needs its address, the others act on every window
    EXPECT_TRUE(o->puDBWindowsShowPopOuts1->isEnabled());
    EXPECT_TRUE(o->puDBWindowsNewDB1->isEnabled());
    EXPECT_FALSE(o->puDBWindowsReportBug1->isEnabled());
    for (TMenuItem* m : {o->puDBWindowsCheckUpdates1, o->puDBWindowsAbout1}) EXPECT_TRUE(m->isEnabled()) << m->Caption();
    o->puDBWindowsCloseAll1->trigger();
    for (TfrmKvdMain* w : windows) EXPECT_FALSE(w->isVisible());
    // Closing all only hides the windows: the seven still count and can be shown again. Unlinking
    // below is what brings the count to 0.
    EXPECT_EQ(o->DBWindowCount(), 7);
    o->puDBWindowsShowAll1->trigger();
    for (TfrmKvdMain* w : windows) EXPECT_TRUE(w->isVisible());
    o->puDBWindowsUnlinkAll1->trigger();
    EXPECT_EQ(o->DBWindowCount(), 0);

    // the "Menu" button shows the window menu above and left of the mouse
    QCursor::setPos(300, 100);
    o->btnDBMenuClick();
    QMenu* menu = o->puDBWindows->SubMenu();
    EXPECT_TRUE(menu->isVisible());
    // That is 32 to the left of the mouse and 12 above it: 300 - 32 = 268 and 100 - 12 = 88.
    EXPECT_EQ(menu->pos(), QPoint(268, 88));
    menu->hide();

    o->puDBWindowsMinimize1->trigger();
    EXPECT_TRUE(frmKvdApp->isVisible());
    Application->Restore();
    EXPECT_FALSE(frmKvdApp->isVisible());
    o->puDBWindowsExit1->trigger();
    // The window is not destroyed within the trigger itself, so the test runs the event loop until
    // the pointer turns null, for at most five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(p.o.isNull(), 5000);
}

TEST(ProjectMenus, DragAndDropMovesAnEntry)
{
    // The files need not exist, as only the order of the entries matters here.
    const QStringList l = {"/d/a.db", "/d/b.db", "/d/c.db", "/d/d.db"};
    Program p(l);
    TfrmKvdOview* o = p.o;
    QListWidget* lb = o->lbDBFiles;
    EXPECT_EQ(o->ListDragItem(), -1);
    // A point 30 pixels under the last entry, still in the list but on no item.
    const QPoint below = lb->visualItemRect(lb->item(3)).bottomLeft() + QPoint(4, 30);
    struct Case { const char* what; int from; int onto; QStringList after; };
    const Case cases[] = {
        {"down onto the third", 0, 2, {"/d/b.db", "/d/c.db", "/d/a.db", "/d/d.db"}},
        {"up onto the first", 3, 0, {"/d/d.db", "/d/a.db", "/d/b.db", "/d/c.db"}},
        {"onto itself", 1, 1, l},
        {"below the entries", 1, -1, l},
    };
    for (const Case& c : cases) {
        TStringList saved = TStringList::FromQStringList(l);
        SaveDataSet(saved, "DBRecent");
        o->loadProject();
        lb->setCurrentRow(c.from);
        // Called directly, as a drag by the mouse would wait in an event loop of its own. It
        // records the current row as the dragged one, so the row has to be set first.
        o->lbDBFilesStartDrag();
        EXPECT_EQ(o->ListDragItem(), c.from) << c.what;
        const QPoint at = c.onto < 0 ? below : lb->visualItemRect(lb->item(c.onto)).center();
        // Left empty: the entry to move is known from ListDragItem(), not from the data that is
        // dragged.
        QMimeData mime;
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Sent to the viewport, which is the widget that receives drag events for an item view.
        QCoreApplication::sendEvent(lb->viewport(), &enter);
        EXPECT_TRUE(enter.isAccepted()) << c.what;
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(lb->viewport(), &move);
        // A move is accepted only where a drop would change the order, so the user sees beforehand
        // that dropping an entry on itself or below the list does nothing.
        EXPECT_EQ(move.isAccepted(), c.after != l) << c.what;
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Sent even after a refused move, so the drop has to turn down such a target by itself.
        QCoreApplication::sendEvent(lb->viewport(), &drop);
        EXPECT_EQ(o->FileEntries(), c.after) << c.what;
        EXPECT_EQ(savedList(), c.after) << c.what;
        // The remembered row is cleared after a refused drop too; otherwise the next drop could
        // move an entry that nobody is dragging.
        EXPECT_EQ(o->ListDragItem(), -1) << c.what;
    }
}
