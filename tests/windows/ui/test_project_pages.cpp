// The project window's Search, Database Info, Settings, Log and Documentation pages, the theme
// viewer and restart, and the about box with its update check against a local server.
#include "KMessg.h"
#include "KvdAbout.h"
#include "KvdDBInfo.h"
#include "KvdKeyTable.h"
#include "KvdMain.h"
#include "KvdOView.h"
#include "KvdProjects.h"
#include "KvdProgram.h"
#include "KvdSQLDocIndex.h"
#include "KvdSearch.h"
#include "KvdUpdate.h"
#include "KvdVersionTexts.h"
#include "ProjectTestProgram.h"
#include "ScriptedHttpServer.h"
#include "SearchFixture.h"
#include "Skinpeek.h"
#include "StdSQLite3.h"
#include "StdTools.h"
#include "StyleRegistry.h"
#include "SynEdit.h"
#include "TMenuItem.h"

#include <gtest/gtest.h>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QtTest/QTest>
#include <QSocketNotifier>
#include <csignal>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "SQLiteTestUtil.h"
#include "testmain.h"

// The platform's queued input road, declared as the Gui library exports it (its header is private).
class QWindowSystemInterface {
public:
    // The tag is only declared because it serves as a template argument: it selects the queued
    // variant by name, so no definition is needed here.
    class AsynchronousDelivery;
    // There is no body because the linker must find this function in the Gui library. The class
    // name, parameter types and static return type therefore have to match the exported symbol
    // exactly, or the test program does not link.
    template <typename Delivery>
    static bool handleKeyEvent(QWindow* Window, QEvent::Type Type, int Key, Qt::KeyboardModifiers Mods,
                               const QString& Text, bool AutoRepeat, ushort Count);
};

using namespace projecttest;
using namespace searchfixture;

namespace {
// While an instance lives, links of the three schemes land in Opened instead of starting a browser
// or mail program, so a test can compare them in click order. The class has a slot, so it needs
// the moc include at the end of the file.
class Urls : public QObject {
    Q_OBJECT
public:
    Urls()
    {
        // Qt calls the handler by the slot's name given as text, so renaming open() without
        // changing this string would break the recording at run time, not at compile time.
        for (const char* s : {"http", "https", "mailto"}) QDesktopServices::setUrlHandler(QString::fromLatin1(s), this, "open");
    }
    ~Urls() override
    {
        // The handlers are registered for the whole process, so they are taken back before this
        // object goes. Otherwise links opened by later tests would still be directed at it.
        for (const char* s : {"http", "https", "mailto"}) QDesktopServices::unsetUrlHandler(QString::fromLatin1(s));
    }
    QStringList Opened;
public slots:
    // The text is QUrl's own rendering of the address, which may differ from the string a link was
    // built from. Expected values that could differ are therefore passed through QUrl as well.
    void open(const QUrl& u) { Opened << u.toString(); }
};

// A control a user can reach: visible with a size.
void expectUsable(QWidget* W, const char* What)
{
    // A fatal check, because the lines below dereference W.
    ASSERT_NE(W, nullptr) << What;
    EXPECT_TRUE(W->isVisible()) << What;
    EXPECT_GT(W->width(), 0) << What;
    EXPECT_GT(W->height(), 0) << What;
}

// Sends a mouse event to the widget itself instead of calling its slot, so the enabled state and
// the control's own event handling take part. Much of what a click starts has finished when this
// returns, and many tests compare results right after it.
void click(QWidget* W, const char* What = "control")
{
    expectUsable(W, What);
    // a radio button or check box takes clicks on its mark and caption only
    const bool marked = qobject_cast<QRadioButton*>(W) || qobject_cast<QCheckBox*>(W);
    // A check box 20 pixels high is clicked at (8, 10), which is on its mark. The centre of a wide
    // one may lie in the empty space right of the caption, where the click would do nothing.
    QTest::mouseClick(W, Qt::LeftButton, {}, marked ? QPoint(8, W->height() / 2) : W->rect().center());
}

// A notice's text as the message window holds it (its lines end with LF).
QString shown(QString Text)
{
    // "a\rb" becomes "a\nb". A CR LF pair would become two line feeds, so this suits texts whose
    // lines are parted by CR alone.
    return Text.replace(u'\r', u'\n');
}

// Clicks the tab's own rectangle on the bar instead of setting the current page, so the page
// changes the way a user changes it. The page must already be on a visible tab bar, which is why
// callers show the outer page before an inner one.
void showTab(QTabWidget* Tabs, QWidget* Page)
{
    QTabBar* bar = Tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(Tabs->indexOf(Page)).center());
    ASSERT_EQ(Tabs->currentWidget(), Page);
}

// Replaces the box's content by selecting it before the keys arrive. Without the selection the
// text would be inserted into the old one. Empty Text sends no key, so the old content then stays,
// merely selected.
void typeInto(QWidget* W, const QString& Text)
{
    expectUsable(W, "text box");
    W->setFocus();
    if (auto* e = qobject_cast<QLineEdit*>(W)) e->selectAll();
    // A combo box has no selection of its own, so the text is selected in its inner line edit. The
    // box must be editable, or lineEdit() is null.
    if (auto* c = qobject_cast<QComboBox*>(W)) c->lineEdit()->selectAll();
    if (auto* b = qobject_cast<QAbstractSpinBox*>(W)) b->selectAll();
    QTest::keyClicks(W, Text);
}

// The rows' texts in list order, so a comparison checks the sorting as well as the content.
QStringList lines(const QListWidget* L)
{
    QStringList l;
    for (int i = 0; i < L->count(); ++i) l << L->item(i)->text();
    return l;
}

// A key press as the platform hands it over: queued, and delivered only by an event loop that
// takes user input.
void postKeyPress(QWindow* W, Qt::Key Key, const QString& Text)
{
    // The delivery type appears in no parameter, so it cannot be deduced and is named explicitly.
    // Press and release are queued in this order, and the call returns before either has reached a
    // widget.
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(W, QEvent::KeyPress, Key, {},
                                                                                          Text, false, 1);
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(W, QEvent::KeyRelease, Key, {},
                                                                                          Text, false, 1);
}

// The program with the window shown and active.
struct Shown : Program {
    // The base class is built first, so the project window o exists when the body activates it.
    // Keyboard focus, and the handlers that run when a box loses it, depend on the window being
    // active.
    explicit Shown(const QStringList& Entries) : Program(Entries)
    {
        o->activateWindow();
        // An EXPECT, since gtest's ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(o.data(), 5000));
    }
};

// What the system reports on a folder's files (IN_OPEN: each open; IN_MOVED_TO: each file put in
// place by a rename), counted per file name.
class FolderEvents {
public:
    // The descriptor does not block, so Read() ends once the queue is empty instead of waiting for
    // the next event. Events are reported from here on only, and only for the folder and its
    // direct entries, so an object must exist before the action it is to count.
    FolderEvents(const QString& Folder, uint32_t Kinds) : fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(inotify_add_watch(fd, QFile::encodeName(Folder).constData(), Kinds), 0);
    }
    ~FolderEvents() { ::close(fd); }
    // Lets a QSocketNotifier call back when events arrive, which is how tests act in the middle of
    // a running search.
    int Handle() const { return fd; }
    // Reads what has come so far.
    void Read()
    {
        // The buffer is read as inotify_event records, so it needs their alignment. One read can
        // return several records of different lengths, but no partial one.
        alignas(inotify_event) char buf[4096];
        ssize_t n;
        // Reads until the kernel has nothing more: the non-blocking read then returns -1 and ends
        // the loop.
        while ((n = ::read(fd, buf, sizeof buf)) > 0)
            for (char* at = buf; at < buf + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(at);
                if (e->len > 0) counts[QFile::decodeName(e->name)]++;   // the folder's own opens have no name
                // A record is a fixed header followed by len bytes of padded name. With a header
                // of 16 bytes and len 16, the next record starts 32 bytes further on. Stepping by
                // the header's size alone would read the name as a record.
                at += sizeof(inotify_event) + e->len;
            }
    }
    // The sum over the file names since construction or the last Take(). Asking does not reset it,
    // so a handler can call it repeatedly while a search runs.
    int Total()
    {
        Read();
        int t = 0;
        for (int c : counts) t += c;
        return t;
    }
    // The counts since the last call.
    QMap<QString, int> Take()
    {
        Read();
        // Hands the counts over and leaves an empty map behind, so the next call covers only what
        // happened in between.
        return std::exchange(counts, {});
    }

private:
    int fd;
    QMap<QString, int> counts;
};

// Brings the folder controls to a known state whatever the last search left. A click toggles a
// box, so each is clicked only when its state differs from the one wanted. The specify box comes
// first because the folder box is visible only while it is checked, and typeInto() requires a
// visible box.
void checkFolder(TfrmKvdOview* o, const QString& F, bool Sub)
{
    if (!o->chkSearchDBInSpecified->isChecked()) click(o->chkSearchDBInSpecified, "specify box");
    typeInto(o->edtSearchDBFolder, F);
    if (o->chkSearchDBSubFolders->isChecked() != Sub) click(o->chkSearchDBSubFolders, "sub-folder box");
}

// File opened in its database window, which then holds an uncommitted row; nil when it cannot.
QPointer<TfrmKvdMain> openInTransaction(TfrmKvdOview* o, const QString& File)
{
    // The window is looked up by its file after opening, and a null pointer tells the caller that
    // none was made.
    o->openDB(File);
    QPointer<TfrmKvdMain> w = o->DBWindowOf(File);
    if (!w) return w;
    // BEGIN without a COMMIT keeps the transaction open after the query has run. The insert needs
    // a Genre table, so File has to be a copy of the Chinook sample database.
    w->memQry->SetText("BEGIN; INSERT INTO Genre(Name) VALUES('unsaved work');");
    QTest::mouseClick(w->btnQry, Qt::LeftButton);
    EXPECT_TRUE(ConnectionInTransaction(w->Connection())) << w->lblStatus->text().toStdString();
    if (!ConnectionInTransaction(w->Connection())) return {};
    return w;
}

// The file search of folder F alone for Text, from the Search page's tab.
void searchFiles(TfrmKvdOview* o, const QString& F, const QString& Text)
{
    // The outer page has to be in front before the inner tab bar can be clicked, and the inner
    // page before its boxes are visible.
    showTab(o->pgcMain, o->tsSearch);
    showTab(o->pgcSearch, o->tsSearchDB);
    checkFolder(o, F, false);
    typeInto(o->edtSearchDBText, Text);
    click(o->btnSearchDBGo, "Find");
}
}  // namespace

// Runs the file search in its different scopes on one prepared folder: a given folder without and
// with its sub-folders, then the project's own folders. After that it covers the history's
// completion, Browse and the copy of the result list.
TEST(ProjectPages, FileSearchEndToEnd)
{
    const QString f = MakeFolder("pages_files");
    Shown p({f + "/good1.db"});
    TfrmKvdOview* o = p.o;
    searchFiles(o, f, "abc");
    // Plain text matches anywhere in a name, so "abc" also finds xabcx.db. The list comes back
    // sorted.
    EXPECT_EQ(lines(o->lbSearchResult), QStringList({f + "/abc.sqlite", f + "/abcfile", f + "/xabcx.db"}));
    // The first hit is selected and the list has the focus, so a user can go on with the keyboard.
    EXPECT_EQ(o->lbSearchResult->currentRow(), 0);
    EXPECT_TRUE(o->lbSearchResult->hasFocus());
    EXPECT_TRUE(o->btnSearchDBGo->isEnabled());

    checkFolder(o, f, true);
    typeInto(o->edtSearchDBText, "*.*db");
    QTest::keyClick(o->edtSearchDBText, Qt::Key_Return);
    // The pattern "*.*db" also takes Big.DB, so case does not count, and with the sub-folders
    // included deep.db appears under its own path.
    EXPECT_EQ(lines(o->lbSearchResult), QStringList({f + "/Big.DB", f + "/good1.db", f + "/sub/deep.db", f + "/xabcx.db"}));

    // the project's folders, without their sub-folders
    click(o->chkSearchDBInSpecified, "specify box");
    // With the box unchecked the search takes its folders from the project. Its one entry is
    // good1.db, so the same folder is searched again, this time without deep.db.
    EXPECT_FALSE(o->edtSearchDBFolder->isVisible());
    click(o->btnSearchDBGo, "Find");
    EXPECT_EQ(lines(o->lbSearchResult), QStringList({f + "/Big.DB", f + "/good1.db", f + "/xabcx.db"}));
    // the history keeps the earlier, longer text on top
    EXPECT_EQ(o->edtSearchDBText->itemText(0), "*.*db");
    // Three searches leave two entries here, because repeating "*.*db" does not store it a second
    // time.
    EXPECT_EQ(o->edtSearchDBText->itemText(1), "abc");

    // Enter searches for the text shown, not the completion it showed before Backspace
    QComboBox* box = o->edtSearchDBText;
    box->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([box] { return box->hasFocus(); }, 2000));
    box->lineEdit()->selectAll();
    QTest::keyClicks(box, "a");
    // The precondition of this step: typing "a" is completed to "abc" from the history. Backspace
    // then removes the completed part and leaves "a", and Return must not bring the completion
    // back.
    ASSERT_EQ(box->currentText(), "abc");
    QTest::keyClick(box, Qt::Key_Backspace);
    box->lineEdit()->selectAll();
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(box->currentText(), "a");

    // Browse puts the chosen file's folder in the box
    click(o->chkSearchDBInSpecified, "specify box");
    Responder r;
    // The answer is queued before the click because the file dialog is asked and answered while
    // the click is still being handled.
    r.answers << MessgAnswer::Accept(f + "/sub/deep.db");
    click(o->btnSearchDBBrowse, "browse");
    EXPECT_EQ(o->edtSearchDBFolder->text(), f + "/sub");

    // Ctrl+C copies every line
    o->lbSearchResult->setFocus();
    QTest::keySequence(o->lbSearchResult, QKeySequence::Copy);
    // The last line also ends with CR LF, hence the extra line end after the join.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), lines(o->lbSearchResult).join("\r\n") + "\r\n");
}

// A file listed under a name that is not UTF-8 cannot be reached by the listed text: Open and a
// double-click say so and how to mend it, and open nothing.
TEST(ProjectPages, SearchResultNotUtf8SaysWhy)
{
    const QString f = NewTestFolder("pages_bytes");
    // The byte E9 on its own is not valid UTF-8, so the name is given as bytes: a QString could
    // not carry it through to the file system. Decoded for the list, it shows as U+FFFD.
    ASSERT_TRUE(MakeDBAt(QFile::encodeName(f) + "/caf\xE9.db", "CREATE TABLE t(a)"));
    MakeDB(f + "/plain.db");
    Shown p({});
    TfrmKvdOview* o = p.o;
    searchFiles(o, f, "*.*db");
    const QString listed = f + "/caf\uFFFD.db";
    ASSERT_EQ(lines(o->lbSearchResult), QStringList({listed, f + "/plain.db"}));
    const QString why = "Open Database|Error opening Database: the name of \"" + listed +
                        "\" is not UTF-8 text, so the file cannot be reached by it. Renaming the file (to a name in "
                        "UTF-8) lets it be opened.";
    Responder r;
    QListWidget* list = o->lbSearchResult;
    // a double-click: its first press picks the row, the second opens it
    const QPoint at = list->visualItemRect(list->item(0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(r.notices(), QStringList({why}));
    o->lbSearchResult->setCurrentRow(0);
    click(o->btnSearchDBResultsOpen, "Open");
    // The notices add up within one Responder, so the second attempt is shown by two equal texts
    // instead of one.
    EXPECT_EQ(r.notices(), QStringList({why, why}));
    EXPECT_EQ(o->DBWindowCount(), 0);
    // the other file opens
    o->lbSearchResult->setCurrentRow(1);
    click(o->btnSearchDBResultsOpen, "Open");
    EXPECT_TRUE(QTest::qWaitFor([o] { return o->DBWindowCount() == 1; }, 5000));
}

// Beside a name that is not UTF-8, a file really named with U+FFFD lists under the same text: each
// row keeps its own file, so only the real one opens, and the other says why and is not added.
TEST(ProjectPages, SearchResultsOfOneTextKeepTheirFiles)
{
    const QString f = NewTestFolder("pages_twins");
    // The bytes EF BF BD are the UTF-8 form of U+FFFD. Both names therefore decode to the same
    // text although they are two files on disk.
    for (const char* name : {"/caf\xE9.db", "/caf\xEF\xBF\xBD.db"})
        ASSERT_TRUE(MakeDBAt(QFile::encodeName(f) + name, "CREATE TABLE t(a)"));
    Shown p({});
    TfrmKvdOview* o = p.o;
    searchFiles(o, f, "*.*db");
    const QString listed = f + "/caf\uFFFD.db";
    ASSERT_EQ(lines(o->lbSearchResult), QStringList({listed, listed}));
    // the rows in the walk's order: which one is the real name is told by what opens
    const QString why = "Open Database|Error opening Database: the name of \"" + listed +
                        "\" is not UTF-8 text, so the file cannot be reached by it. Renaming the file (to a name in "
                        "UTF-8) lets it be opened.";
    // Holds the row that opened, or -1 while none has. It must be set exactly once: the check in
    // the loop catches a second opening, the one after the loop catches none at all.
    int real = -1;
    for (int i = 0; i < 2; ++i) {
        // A new Responder for each row starts with no notices, so an empty list after the click
        // means that this very row was accepted.
        Responder r;
        o->lbSearchResult->setCurrentRow(i);
        click(o->btnSearchDBResultsOpen, "Open");
        if (r.notices().isEmpty()) {
            EXPECT_EQ(real, -1) << "both rows opened";
            real = i;
            ASSERT_TRUE(QTest::qWaitFor([o] { return o->DBWindowCount() == 1; }, 5000));
        } else {
            EXPECT_EQ(r.notices(), QStringList({why}));
            // nor is it added to the project under the other file's name
            click(o->btnSearchDBResultAddSelected, "Add Selected");
            EXPECT_EQ(r.notices(), QStringList({why, why}));
        }
    }
    ASSERT_NE(real, -1) << "the file named with U+FFFD opens";
    ASSERT_EQ(TfrmKvdMain::Windows().size(), 1);
    EXPECT_EQ(TfrmKvdMain::Windows()[0]->SqlFile(), listed);
    // Add All takes the real one only, once
    {
        Responder r;
        click(o->btnSearchDBResultAddAll, "Add All");
        // Add All goes over both rows, and the one notice belongs to the row that cannot be
        // reached by its text.
        EXPECT_EQ(r.notices(), QStringList({why}));
    }
    // Both rows have the same text and the real file was not added before, so a single entry shows
    // that it was taken once and its twin was left out.
    EXPECT_EQ(o->FileEntries().filter("caf").size(), 1);
}

// The table search over a file search's rows that list two files under one text reads each of
// them: both tables are found, each line keeps its file, and only the real one opens.
TEST(ProjectPages, TableSearchOverResultsReadsEachFileOfOneText)
{
    const QString f = NewTestFolder("pages_twin_tables");
    // The different table names are what tells the two files apart, as their listed paths are
    // identical.
    ASSERT_TRUE(MakeDBAt(QFile::encodeName(f) + "/caf\xE9.db", "CREATE TABLE tab_latin(a)"));
    ASSERT_TRUE(MakeDBAt(QFile::encodeName(f) + "/caf\xEF\xBF\xBD.db", "CREATE TABLE tab_real(a)"));
    Shown p({});
    TfrmKvdOview* o = p.o;
    searchFiles(o, f, "*.*db");
    const QString listed = f + "/caf\uFFFD.db";
    ASSERT_EQ(lines(o->lbSearchResult), QStringList({listed, listed}));
    showTab(o->pgcSearch, o->tsSearchTable);
    // Button 1 makes the table search read the files listed by the previous search. The project is
    // empty here, so hits can only come from those rows.
    click(o->rgSearchLookIn1Items->button(1), "results item");
    typeInto(o->edtSearchTableSearch, "tab");
    click(o->btnSearchTableGo, "table Find");
    ASSERT_EQ(lines(o->lbSearchResult), QStringList({listed + " | tab_latin", listed + " | tab_real"}));
    {
        Responder r;
        o->lbSearchResult->setCurrentRow(0);
        click(o->btnSearchDBResultsOpen, "Open");
        // The notice quotes the whole row, including the table part after the bar, instead of the
        // bare path.
        EXPECT_EQ(r.notices(), QStringList({"Open Database|Error opening Database: the name of \"" + listed +
                                            " | tab_latin\" is not UTF-8 text, so the file cannot be reached by it. "
                                            "Renaming the file (to a name in UTF-8) lets it be opened."}));
        EXPECT_EQ(o->DBWindowCount(), 0);
    }
    o->lbSearchResult->setCurrentRow(1);
    click(o->btnSearchDBResultsOpen, "Open");
    ASSERT_TRUE(QTest::qWaitFor([o] { return o->DBWindowCount() == 1; }, 5000));
    EXPECT_EQ(TfrmKvdMain::Windows()[0]->SqlFile(), listed);
    ::unlink((QFile::encodeName(f) + "/caf\xE9.db").constData());
}

// The start itself triggers the search: no button is pressed and the window is not activated. The
// folder and text come from the stored settings.
TEST(ProjectPages, FirstStartSearchesTheConfigFolder)
{
    const QString dir = GetAppDataFolder();
    ASSERT_TRUE(MakeDB(dir + "x.sqlitedb"));
    QFile::remove(GetDocumentsFolder() + "ExampleData.Lodcdb");
    // The settings are written before the program is built, so that its start finds them.
    ConfigSetStr("edtSearchDBFolder", dir);
    ConfigSetStr("edtSearchDBText", "*.*db");
    Program p({});
    // The search runs from the event loop after construction, so the test waits for the row
    // instead of looking once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return lines(p.o->lbSearchResult).contains(dir + "x.sqlitedb"); }, 5000))
        << lines(p.o->lbSearchResult).join('\n').toStdString();
    // The application data folder is shared by the tests, so the extra database is removed again.
    QFile::remove(dir + "x.sqlitedb");
}

// Looks for tables and for fields, first in the project's file and then among the result rows. The
// two pages share one result list and keep their choice of where to look in step, so the order of
// the searches below matters.
TEST(ProjectPages, TableAndFieldSearches)
{
    const QString f = MakeFolder("pages_tables");
    const QString g = f + "/good1.db";
    Shown p({g});
    TfrmKvdOview* o = p.o;
    showTab(o->pgcMain, o->tsSearch);
    showTab(o->pgcSearch, o->tsSearchTable);
    expectUsable(o->rgSearchLookIn1, "look inside");
    EXPECT_EQ(o->rgSearchLookIn1Items->checkedId(), 2);
    typeInto(o->edtSearchTableSearch, "cust");
    click(o->btnSearchTableGo, "table Find");
    // A row is the file and a table joined by a bar. "cust" matches anywhere in a table name
    // without regard to case, which is why OldCustomers is found.
    EXPECT_EQ(lines(o->lbSearchResult), QStringList({g + " | Cust", g + " | Customer", g + " | Custs", g + " | OldCustomers"}));
    typeInto(o->edtSearchTableSearch, "cust_");
    QTest::keyClick(o->edtSearchTableSearch, Qt::Key_Return);
    // The underscore stands for exactly one character, so "cust_" needs something after "cust".
    // Cust itself drops out while Custs stays.
    EXPECT_EQ(lines(o->lbSearchResult), QStringList({g + " | Customer", g + " | Custs", g + " | OldCustomers"}));

    showTab(o->pgcSearch, o->tsSearchField);
    typeInto(o->edtSearchFieldSearch, "email");
    click(o->btnSearchFieldGo, "field Find");
    EXPECT_EQ(lines(o->lbSearchResult), QStringList({g + " | Customer"}));
    // The text is to be matched literally. Were its quote to end the SQL string, the condition 1=1
    // would list the tables instead of giving an empty result.
    typeInto(o->edtSearchFieldSearch, "%' OR 1=1 --");
    click(o->btnSearchFieldGo, "field Find");
    EXPECT_EQ(lines(o->lbSearchResult), QStringList());

    // "results": the table search still takes the project's files, the field search does not
    const QString pdb = f + "/p.db", rdb = f + "/r.db";
    ASSERT_TRUE(MakeDB(pdb, "CREATE TABLE Cust(a);"));
    ASSERT_TRUE(MakeDB(rdb, "CREATE TABLE Cust2(a);"));
    o->setFileEntries({pdb});
    // Replacing the entries changes the list, and the status update that follows brings the files'
    // recorded state in line with it before a search uses it.
    o->updateDBStatus();
    click(o->rgSearchLookIn2Items->button(1), "results item");
    // Choosing an item on the field page also changes the table page's group, so both start from
    // the same source.
    EXPECT_EQ(o->rgSearchLookIn1Items->checkedId(), 1);
    // A row made by hand with a table that does not exist: only the part before the bar counts as
    // the file to read.
    o->lbSearchResult->addItem(rdb + " | X");
    typeInto(o->edtSearchFieldSearch, "cust");
    click(o->btnSearchFieldGo, "field Find");
    // Cust2 has a single field named a, so this hit comes from the table's name. The field search
    // is not limited to field names.
    EXPECT_EQ(lines(o->lbSearchResult), QStringList({rdb + " | Cust2"}));
    showTab(o->pgcSearch, o->tsSearchTable);
    EXPECT_EQ(o->rgSearchLookIn1Items->checkedId(), 1);
    typeInto(o->edtSearchTableSearch, "cust");
    click(o->btnSearchTableGo, "table Find");
    // The first hit is in the project's file, the second in the file left in the list by the field
    // search. Running the table search first would give another result.
    EXPECT_EQ(lines(o->lbSearchResult), QStringList({pdb + " | Cust", rdb + " | Cust2"}));
}

// Follows result rows into the project and into database windows. Besides the entries it counts
// file events, so adding a file more than once, saving twice or reading a header again shows up
// even when the final list is right.
TEST(ProjectPages, ResultsOpenAndAdd)
{
    const QString f = MakeFolder("pages_results");
    const QString g = f + "/good1.db";
    // The entry's name starts with that of the file added first but is another file. Matching by
    // the start of the path would wrongly replace it.
    Shown p({f + "/xabcx.db2"});
    TfrmKvdOview* o = p.o;
    showTab(o->pgcMain, o->tsSearch);
    o->lbSearchResult->addItems({f + "/xabcx.db | T", g + " | Custs", f + "/abcfile"});
    o->lbSearchResult->setCurrentRow(0);
    // each Add and Add All writes the project once and reads each listed file's header once
    const QFileInfo recent(DataSetFileName("DBRecent"));
    // A save shows as a rename into the data folder and a header read as an open in the test
    // folder. Both watches are set up before the first click, since earlier events are not
    // reported.
    FolderEvents saves(recent.absolutePath(), IN_MOVED_TO), reads(f, IN_OPEN);
    // the project is its list and its auto-open list
    const QMap<QString, int> savedOnce{{recent.fileName(), 1}, {QFileInfo(DataSetFileName("AutoOpenDBs")).fileName(), 1}};
    click(o->btnSearchDBResultAddSelected, "Add");
    EXPECT_EQ(o->FileEntries(), QStringList({f + "/xabcx.db2", f + "/xabcx.db | T"}));
    EXPECT_EQ(saves.Take(), savedOnce);
    EXPECT_EQ(reads.Take(), (QMap<QString, int>{{"xabcx.db", 1}}));
    o->setFileEntries({f + "/xabcx.db"});
    click(o->btnSearchDBResultAddSelected, "Add");
    // An entry for the same file without a table is replaced by the row that names one, so the
    // file is not listed twice.
    EXPECT_EQ(o->FileEntries(), QStringList({f + "/xabcx.db | T"}));
    EXPECT_EQ(saves.Take(), savedOnce);
    EXPECT_EQ(reads.Take(), (QMap<QString, int>{{"xabcx.db", 1}}));
    click(o->btnSearchDBResultAddAll, "Add All");
    // The first row is already in the project and stays a single entry, and the others follow in
    // list order.
    EXPECT_EQ(o->FileEntries(), QStringList({f + "/xabcx.db | T", g + " | Custs", f + "/abcfile"}));
    EXPECT_EQ(saves.Take(), savedOnce);
    EXPECT_EQ(reads.Take(), (QMap<QString, int>{{"abcfile", 1}, {"good1.db", 1}, {"xabcx.db", 1}}));
    TStringList stored;
    LoadDataSet(stored, "DBRecent");
    EXPECT_EQ(stored.ToQStringList(), o->FileEntries());
    EXPECT_NE(o->DBFileStatus().HeaderOf(f + "/abcfile"), nullptr);

    // Open, a double-click and Enter open the line's file with its table
    o->lbSearchResult->setCurrentRow(1);
    click(o->btnSearchDBResultsOpen, "Open");
    ASSERT_TRUE(QTest::qWaitFor([&] { return o->DBWindowOf(g) != nullptr; }, 5000));
    TfrmKvdMain* w = o->DBWindowOf(g);
    EXPECT_EQ(w->curTable, "Custs");
    o->killDBWindows();
    // The windows go away through the event loop. Waiting for none to be left ensures that a
    // window found in the next step was opened by that step.
    ASSERT_TRUE(QTest::qWaitFor([&] { return o->DBWindowCount() == 0; }, 5000));
    // The database window had taken the activation, and the key press needs the project window to
    // have it back.
    o->activateWindow();
    o->lbSearchResult->setFocus();
    o->lbSearchResult->setCurrentRow(1);
    QTest::keyClick(o->lbSearchResult, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return o->DBWindowOf(g) != nullptr; }, 5000));
    o->killDBWindows();
    ASSERT_TRUE(QTest::qWaitFor([&] { return o->DBWindowCount() == 0; }, 5000));
    o->activateWindow();
    // The list's signal is emitted directly, so this step covers what the program does on a
    // double-click, not how the list recognises one.
    emit o->lbSearchResult->itemDoubleClicked(o->lbSearchResult->item(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return o->DBWindowOf(g) != nullptr; }, 5000));
    EXPECT_EQ(o->DBWindowOf(g)->curTable, "Custs");
}

// Each search page has its own help text in one shared label. A click on that label opens the
// panel from 24 pixels to the text's height and a second click folds it again.
TEST(ProjectPages, HelpTextsAndPanels)
{
    Shown p({});
    TfrmKvdOview* o = p.o;
    showTab(o->pgcMain, o->tsSearch);
    const QWidget* tabs[] = {o->tsSearchDB, o->tsSearchTable, o->tsSearchField};
    for (int i = 0; i < 3; ++i) {
        showTab(o->pgcSearch, const_cast<QWidget*>(tabs[i]));
        EXPECT_EQ(o->lblSearchH1->text(), SearchHelpText(i));
    }
    EXPECT_TRUE(SearchHelpText(1).contains("substitue a character"));
    EXPECT_TRUE(SearchHelpText(2).contains("Databse files"));
    EXPECT_EQ(o->pnlSearchHelp->height(), 24);
    showTab(o->pgcSearch, o->tsSearchDB);
    click(o->lblSearchH1, "help");
    EXPECT_GT(o->pnlSearchHelp->height(), 24);
    EXPECT_TRUE(SearchHelpText(0).endsWith("\r\n  Folders and files whose names begin with a dot are skipped."));
    // A label lower than its size hint would cut off the end of the text, so the panel's growth
    // alone is not enough.
    EXPECT_GE(o->lblSearchH1->height(), o->lblSearchH1->sizeHint().height()) << "the help's last line shows";
    click(o->lblSearchH1, "help");
    EXPECT_EQ(o->pnlSearchHelp->height(), 24);
    const bool expanded = o->Expanded();
    click(o->btnSearchExpand, "expand");
    // Compared with the state before the click, because the starting state is not fixed by this
    // test.
    EXPECT_NE(o->Expanded(), expanded);
    EXPECT_EQ(o->btnSearchExpand->toolTip(), SearchExpandHint(o->Expanded()));
}

// A close during a search is first refused: the search is told to stop, and the window goes once
// it has. The test closes from inside the search by way of file events, then checks that no
// further file is read and that the settings are written by the final close only.
TEST(ProjectPages, CloseWhileSearching)
{
    const QString f = NewTestFolder("pages_close");
    // There are 200 files so that a close at the 50th leaves plenty unread. They hold plain text,
    // which is enough for the search to open and check them.
    for (int i = 0; i < 200; ++i) {
        QFile t(f + QString("/f%1.db").arg(i));
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        t.write("text");
    }
    // On the heap, so that the test decides when the program object goes: after the window has
    // freed itself. The QPointer turns null at that moment and is what the test waits on.
    auto* p = new Shown({f + "/f0.db"});
    QPointer<TfrmKvdOview> o = p->o;
    showTab(o->pgcMain, o->tsSearch);
    checkFolder(o, f, false);
    ConfigSetStr("QryLimit", "7");   // the window's settings write puts its own value back
    // the close comes while the search reads its 50th file
    FolderEvents reads(f, IN_OPEN);
    // The notifier can fire during the click because the search lets the event loop run between
    // files.
    QSocketNotifier seen(reads.Handle(), QSocketNotifier::Read);
    int readAtClose = -1;
    bool stillOpen = false;
    QObject::connect(&seen, &QSocketNotifier::activated, o, [&] {
        // The handler is called many times. It acts once, at the first call that finds 50 or more
        // opens, and readAtClose then blocks later calls. Total() also drains the descriptor,
        // without which the notifier would keep firing.
        if (readAtClose >= 0 || reads.Total() < 50) return;
        readAtClose = reads.Total();
        o->Close();
        // The pointer is tested first, as a close that took effect at once would have left it
        // null.
        stillOpen = o && o->SearchRunning();
    });
    // The click returns only after the search has ended, so the values set by the handler can be
    // checked directly below.
    click(o->btnSearchDBGo, "Find");
    EXPECT_TRUE(stillOpen);
    EXPECT_GE(readAtClose, 50);
    EXPECT_LT(readAtClose, 200);
    EXPECT_EQ(reads.Total(), readAtClose) << "no file is read after the close";
    EXPECT_EQ(ConfigGetStr("QryLimit", ""), "7") << "a refused close writes no settings";
    EXPECT_TRUE(QTest::qWaitFor([&] { return o.isNull(); }, 5000));
    // The value 7 was a marker put in behind the window's back. Seeing 1000 again shows that the
    // final close did write the settings.
    EXPECT_EQ(ConfigGetStr("QryLimit", ""), "1000");
    delete p;
}

// A search due once a close is accepted (the start's search timer still pending) does not run:
// the window is freed at the next turn of the event loop, which the search's ports let run.
TEST(ProjectPages, NoSearchAfterAcceptedClose)
{
    const QString f = NewTestFolder("pages_search_closed");
    auto* p = new Shown({f + "/listed.db"});
    QPointer<TfrmKvdOview> o = p->o;
    bool searched = false;
    QObject::connect(o->lbSearchResult->model(), &QAbstractItemModel::rowsInserted, [&] { searched = true; });
    // Queued before the close, so it is already due when the close has been accepted. With o as
    // its context, it is dropped if the window has been destroyed by then.
    QTimer::singleShot(0, o, [o] { o->OnFindDatabases(); });
    o->Close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return o.isNull(); }, 5000));
    EXPECT_FALSE(searched);
    delete p;
}

// Covers the stage before any file is checked: collecting the folders. A tree of 20000 empty
// folders makes the walk long enough to be interrupted, and both the number of folders opened
// afterwards and the time taken are limited.
TEST(ProjectPages, CloseDuringTheFolderWalk)
{
    const QString f = NewTestFolder("pages_close_walk");
    // The numbers are padded to five digits, giving d00000 to d19999.
    for (int i = 0; i < 20000; ++i) ASSERT_TRUE(QDir().mkdir(f + QString("/d%1").arg(i, 5, 10, QChar('0'))));
    auto* p = new Shown({f + "/listed.db"});   // a listed file: no search of its own at start
    QPointer<TfrmKvdOview> o = p->o;
    showTab(o->pgcMain, o->tsSearch);
    checkFolder(o, f, true);
    // the close comes while the walk opens its 1000th folder
    FolderEvents opens(f, IN_OPEN);
    QSocketNotifier seen(opens.Handle(), QSocketNotifier::Read);
    int openedAtClose = -1;
    QElapsedTimer sinceClose;
    QObject::connect(&seen, &QSocketNotifier::activated, o, [&] {
        if (openedAtClose >= 0 || opens.Total() < 1000) return;
        openedAtClose = opens.Total();
        // Started just before the close, so the time read after the click covers the close and the
        // unwinding of the walk. It stays at -1 when the close never happened, which the check on
        // openedAtClose reports.
        sinceClose.start();
        o->Close();
    });
    click(o->btnSearchDBGo, "Find");
    const qint64 ms = sinceClose.isValid() ? sinceClose.elapsed() : -1;
    ASSERT_GE(openedAtClose, 1000);
    EXPECT_LT(openedAtClose, 20000);
    // One more open is allowed because the walk may already be on its way to the next folder when
    // the close arrives.
    EXPECT_LE(opens.Total() - openedAtClose, 1) << "the walk ends at its next folder";
    EXPECT_LT(ms, 100);
    // This line would announce the next stage of the search, so its absence shows that an
    // abandoned walk does not go on to check files.
    EXPECT_FALSE(lines(o->lbSearchResult).contains("Checking validity..."));
    EXPECT_TRUE(QTest::qWaitFor([&] { return o.isNull(); }, 5000));
    delete p;
}

// Shows one file with known header values, then a missing file and an empty name. The order
// matters because the later steps also prove that values from the first file are cleared.
TEST(ProjectPages, DatabaseInfoPage)
{
    const QString dir = NewTestFolder("pages_info");
    const QString file = dir + "/my_test_db.sqlite";
    ASSERT_TRUE(searchfixture::MakeInfoDB(file));
    Shown p({file, dir + "/gone.db"});
    TfrmKvdOview* o = p.o;
    o->lbDBFiles->setCurrentRow(0);
    showTab(o->pgcMain, o->tsDBInfo);
    // The title is the file's name without its extension and with the underscores turned into
    // spaces.
    EXPECT_EQ(o->lblDBInfoTitle->text(), "my test db");
    EXPECT_EQ(o->lblDBInfoFolder->text(), dir + "/");
    // The value is given in decimal with a blank between the thousands, and again in hexadecimal:
    // 3291 is 12 * 256 + 13 * 16 + 11, which is 0xCDB.
    EXPECT_EQ(o->DBInfoValue("Application ID: ")->text(), "[ 3 291 ]   0xCDB");
    EXPECT_EQ(o->DBInfoValue("User Version No: ")->text(), "12 345");
    EXPECT_EQ(o->DBInfoValue("Write-Mode: ")->text(), "WAL Mode");
    EXPECT_EQ(o->DBInfoValue("Vacuum Mode: ")->text(), "Incremental Vacuum");
    EXPECT_EQ(o->DBInfoValue("DB Page-Size: ")->text(), "4 096");
    expectUsable(o->DBInfoValue("Largest Root B-Tree on: "), "root page");
    // a hovered entry shows on the page
    const QRect r = o->lbDBFiles->visualItemRect(o->lbDBFiles->item(1));
    QTest::mouseMove(o->lbDBFiles->viewport(), r.center());
    // The signal is emitted by hand as well, so the step does not depend on the list noticing the
    // simulated mouse move.
    emit o->lbDBFiles->itemEntered(o->lbDBFiles->item(1));
    EXPECT_EQ(o->DBInfoValue("Status: ")->text(), "Missing");
    // A missing file has no header to read, so the value of the file shown before must not remain.
    EXPECT_EQ(o->DBInfoValue("Write-Mode: ")->text(), "");
    EXPECT_FALSE(o->DBInfoValue("Largest Root B-Tree on: ")->isVisible());
    o->showDBInfo("");
    EXPECT_EQ(o->lblDBInfoTitle->text(), "---");
    EXPECT_EQ(o->lblDBInfoFolder->text(), "(Invalid selection)");
    EXPECT_EQ(o->DBInfoValue("Status: ")->text(), "Invalid");
}

// Types values into the boxes, checks what they become when the focus leaves, and then starts a
// second program to see them loaded again. The first one lives in its own block so that it is gone
// before the second reads the settings.
TEST(ProjectPages, SettingsPage)
{
    {
        Shown p({});
        TfrmKvdOview* o = p.o;
        showTab(o->pgcMain, o->tsSettings);
        struct Case { QLineEdit* edit; const char* typed; const char* shown; };
        // The query limit is held between 10 and 100000: 5 is raised to 10 and 200000 is lowered
        // to 100000. Text without a leading number gives the lower bound, and "12ab" keeps its
        // leading 12. The edit limit ends at 10000.
        const Case cases[] = {{o->edtCfgQryLimit, "5", "10"}, {o->edtCfgQryLimit, "abc", "10"},
                              {o->edtCfgQryLimit, "200000", "100000"}, {o->edtCfgQryLimit, "12ab", "12"},
                              {o->edtCfgEdtLimit, "20000", "10000"}};
        for (const Case& c : cases) {
            typeInto(c.edit, c.typed);
            // Moving the focus away is what makes the box correct and store its value. Reading it
            // before this would show the raw text.
            o->edtResNULLs->setFocus();
            EXPECT_EQ(c.edit->text(), c.shown) << c.typed;
        }
        // The last query limit typed was "12ab", so its corrected value is the one stored, not an
        // earlier one.
        EXPECT_EQ(ConfigGetStr("QryLimit", ""), "12");
        EXPECT_EQ(ConfigGetStr("EdtLimit", ""), "10000");
        typeInto(o->edtResNULLs, "<null>");
        o->edtCfgQryLimit->setFocus();
        TSQLite3Database db;
        ASSERT_TRUE(db.Open(":memory:", 0, false, false, false));
        QString csv;
        // The query goes through a separate in-memory database, which shows that the new text
        // reaches the result code itself and not just the settings page.
        ASSERT_TRUE(db.QueryToCSV(csv, "SELECT NULL", false, true, 0, -1, true));
        EXPECT_EQ(csv.trimmed(), "<null>");
        typeInto(o->seMaxHist, "500");
        o->seMaxExpVals->setFocus();
        typeInto(o->seMaxExpVals, "99");
        o->edtCfgQryLimit->setFocus();
        EXPECT_EQ(ConfigGetStr("Max_Hist", ""), "500");
        EXPECT_EQ(ConfigGetStr("MaxSQLExportValuesLines", ""), "99");
    }
    Shown p({});
    EXPECT_EQ(p.o->edtCfgQryLimit->text(), "12");
    EXPECT_EQ(p.o->edtCfgEdtLimit->text(), "10000");
    EXPECT_EQ(p.o->edtResNULLs->text(), "<null>");
    EXPECT_EQ(p.o->seMaxHist->value(), 500);
    EXPECT_EQ(p.o->seMaxExpVals->value(), 99);
    // later tests start with the defaults
    ConfigSetStr("MaxSQLExportValuesLines", "64");
    ConfigSetStr("ResNULLs", "NULL");
    // The text in use is a global apart from the stored setting, so resetting the setting alone
    // would leave later tests with "<null>".
    ResultNullText = "NULL";
}

// A chosen theme is stored at once but applied only by a restart. The launchers are replaced by
// functions of the test, so no process starts and the test can look at the state at the very
// moment of launching.
TEST(ProjectPages, ThemeChoiceAndRestart)
{
    // The active style and the stored one are set to the same name, so the window starts with no
    // restart pending.
    StyleRegistry::Instance().TrySetStyle("Cyan Dusk");
    ConfigSetStr("DXStyle", "Cyan Dusk");
    Shown p({});
    TfrmKvdOview* o = p.o;
    showTab(o->pgcMain, o->tsSettings);
    // The launcher is a global hook. The previous one is kept and put back so that later tests do
    // not get this test's function.
    const TSkinpeekLauncher savedPeek = SkinpeekLauncher();
    // a failing launcher only brings the button back
    SkinpeekLauncher() = [](const QStringList&, qint64*) { return false; };
    click(o->btnStylePreview, "Theme Viewer");
    EXPECT_TRUE(o->btnStylePreview->isVisible());
    EXPECT_TRUE(o->btnStylePreview->isEnabled());
    SkinpeekLauncher() = savedPeek;

    o->chooseTheme("Cyan Dusk");
    EXPECT_FALSE(o->lblCloseWarn->isVisible());
    o->chooseTheme("Nope");
    // A name that is not a known theme leaves the stored choice as it was.
    EXPECT_EQ(ConfigGetStr("DXStyle", ""), "Cyan Dusk");
    o->chooseTheme("sky");
    // The name is matched without regard to case, and the theme's own spelling is what gets shown
    // and stored.
    EXPECT_EQ(o->cbTheme->currentText(), "Sky");
    EXPECT_EQ(ConfigGetStr("DXStyle", ""), "Sky");
    EXPECT_EQ(StyleRegistry::Instance().ActiveStyleName(), "Cyan Dusk");
    expectUsable(o->lblCloseWarn, "restart label");
    EXPECT_EQ(o->lblCloseWarn->text(),
              "This setting will only take effect next time you open Lodestaff.\r\rClick here to re-open now...");

    const TRestartLauncher savedRestart = RestartLauncher();
    QString program;
    // Starts with a filler so that an empty list afterwards shows that the launcher was called and
    // passed no arguments.
    QStringList args = {"x"};
    QByteArray settingsAtLaunch;
    RestartLauncher() = [&](const QString& P, const QStringList& A, const QString&) {
        program = P;
        args = A;
        // Read inside the launcher because the new program loads its settings as it starts: they
        // have to be on disk before the launch, not just by the time the old window closes.
        for (const char* name : {"SystemConfig", "SystemGlobals"}) {
            QFile s(DataSetFileName(name));
            if (s.open(QIODevice::ReadOnly)) settingsAtLaunch += s.readAll();
        }
        return true;
    };
    QPointer<TfrmKvdOview> guard(o);
    click(o->lblCloseWarn, "restart label");
    RestartLauncher() = savedRestart;
    EXPECT_EQ(program, QCoreApplication::applicationFilePath());
    EXPECT_TRUE(args.isEmpty());
    EXPECT_TRUE(settingsAtLaunch.contains("DXSTYLE=Sky")) << settingsAtLaunch.left(2000).constData();
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 5000));
    ConfigSetStr("DXStyle", "Cyan Dusk");
}

// Two open files of one name are told apart by their folders in the close question.
TEST(ProjectPages, CloseQuestionGivesTheFolderOfSharedNames)
{
    const QString one = ChinookCopy("collide_one", "C.db"), two = ChinookCopy("collide_two", "C.db");
    const QString other = ChinookCopy("collide_other", "Other.db");
    Shown p({one, two, other});
    TfrmKvdOview* o = p.o;
    Responder r;
    for (const QString& f : {one, two, other}) ASSERT_TRUE(openInTransaction(o, f));
    // Drops what was recorded while the files were opened, so that only the prompts of the close
    // remain.
    r.prompts.clear();
    r.answers = {MessgAnswer::No()};
    o->Close();
    QStringList asked;
    // Notices are recorded too, and only modal prompts are questions that wait for an answer.
    for (const MessgPrompt& m : r.prompts)
        if (m.modal) asked << m.message;
    // Cutting 24 characters at the front and 27 at the end leaves the list of files, which is then
    // split at the commas. The first two parts carry their folder, while Other.db has no namesake
    // and stands alone.
    const QString question = "Uncommitted changes in: C.db in " + QFileInfo(one).absolutePath() + ", C.db in " +
                             QFileInfo(two).absolutePath() + ", Other.db. Close and roll them back?";
    ASSERT_EQ(asked.size(), 1);
    // the windows' order is the program's; each name is there once
    for (const QString& part : question.mid(24).chopped(27).split(", "))
        EXPECT_TRUE(asked[0].contains(part)) << asked[0].toStdString() << " / " << part.toStdString();
    // With each part found, equal length rules out extra or repeated names without fixing the
    // order of the windows.
    EXPECT_EQ(asked[0].size(), question.size());
    EXPECT_EQ(o->DBWindowCount(), 3);
    // The No left the transactions open. They are rolled back here so that the windows can go at
    // the end of the test with nothing to ask about.
    for (const QString& f : {one, two, other}) {
        TfrmKvdMain* w = o->DBWindowOf(f);
        EXPECT_TRUE(ConnectionInTransaction(w->Connection()));
        w->memQry->SetText("ROLLBACK;");
        QTest::mouseClick(w->btnQry, Qt::LeftButton);
    }
}

// A restart or close that would roll back a database window's open transaction asks first,
// naming the file; No keeps the windows, the transaction and the program, Yes rolls it back.
TEST(ProjectPages, CloseAndRestartAskBeforeRollingBack)
{
    const QString file = ChinookCopy("uncommitted", "Chinook.db");
    StyleRegistry::Instance().TrySetStyle("Cyan Dusk");
    ConfigSetStr("DXStyle", "Cyan Dusk");
    Shown p({file});
    TfrmKvdOview* o = p.o;
    Responder r;
    QPointer<TfrmKvdMain> w = openInTransaction(o, file);
    ASSERT_TRUE(w);
    showTab(o->pgcMain, o->tsSettings);
    // A theme other than the active one brings up the restart label, which the first case below
    // clicks.
    o->chooseTheme("Sky");
    int launched = 0;
    const TRestartLauncher savedRestart = RestartLauncher();
    // Counts the launches and reports success, so a restart that went ahead in spite of No would
    // be noticed.
    RestartLauncher() = [&](const QString&, const QStringList&, const QString&) { return ++launched > 0; };
    const QString question = "Uncommitted changes in: Chinook.db. Close and roll them back?";

    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"restart", [&] { click(o->lblCloseWarn, "restart label"); }},
        {"close", [&] { o->Close(); }},
        {"disconnect", [&] { o->disconnectDB(file); }},
        {"close and unlink all", [&] { o->puDBWindowsUnlinkAll1->Click(); }},
    };
    // The four ways of closing run one after another on the same open transaction. That works only
    // because each No leaves the window, its file and the uncommitted row untouched.
    for (const Case& c : cases) {
        r.prompts.clear();
        r.answers = {MessgAnswer::No()};
        c.act();
        // Windows are freed through the event loop, so a wrongly accepted close might only show
        // after it has had time to run.
        QTest::qWait(100);
        QStringList asked;
        for (const MessgPrompt& m : r.prompts)
            if (m.modal) asked << m.message;
        // Exactly one question, even where a path closes both the project window and the database
        // window.
        EXPECT_EQ(asked, QStringList({question})) << c.what;
        EXPECT_EQ(launched, 0) << c.what;
        ASSERT_TRUE(o) << c.what;
        EXPECT_TRUE(o->isVisible()) << c.what;
        ASSERT_TRUE(w) << c.what;
        EXPECT_EQ(o->DBWindowOf(file), w.data()) << c.what;
        EXPECT_TRUE(ConnectionInTransaction(w->Connection())) << c.what;
    }
    RestartLauncher() = savedRestart;

    // the row is still the window's to commit
    w->memQry->SetText("COMMIT;");
    QTest::mouseClick(w->btnQry, Qt::LeftButton);
    {
        // A second connection sees committed rows only, so finding the row here proves that the
        // COMMIT reached the file.
        TSQLite3Database db;
        ASSERT_TRUE(db.Open(file, 0, false, false, false));
        EXPECT_EQ(CSV(db, "SELECT count(*) FROM Genre WHERE Name='unsaved work'").trimmed(), "1");
    }

    // Yes rolls back: a second uncommitted row is gone after the window is disconnected
    w->memQry->SetText("BEGIN; INSERT INTO Genre(Name) VALUES('rolled back');");
    QTest::mouseClick(w->btnQry, Qt::LeftButton);
    r.prompts.clear();
    r.answers = {MessgAnswer::Yes()};
    o->disconnectDB(file);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 5000));
    // An empty queue shows that the Yes was used, so the question was asked again.
    EXPECT_TRUE(r.answers.isEmpty());
    TSQLite3Database db;
    ASSERT_TRUE(db.Open(file, 0, false, false, false));
    // Both names are counted together: the row committed earlier remains and the second one is
    // gone, which makes 1.
    EXPECT_EQ(CSV(db, "SELECT count(*) FROM Genre WHERE Name IN ('unsaved work', 'rolled back')").trimmed(), "1");
    EXPECT_EQ(CSV(db, "PRAGMA integrity_check").trimmed(), "ok");
    // with nothing open, closing asks nothing
    r.prompts.clear();
    o->openDB(file);
    o->puDBWindowsUnlinkAll1->Click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return o->DBWindowCount() == 0; }, 5000));
    for (const MessgPrompt& m : r.prompts) EXPECT_FALSE(m.modal) << m.message.toStdString();
    ConfigSetStr("DXStyle", "Cyan Dusk");
}

// Starts the real theme viewer next to its button, ends it from outside and waits for the program
// to notice. The button stays hidden and disabled while the viewer runs, so it cannot be started
// twice.
TEST(ProjectPages, ThemeViewerWithSkinpeek)
{
    StyleRegistry::Instance().TrySetStyle("Cyan Dusk");
    ConfigSetStr("DXStyle", "Cyan Dusk");
    Shown p({});
    TfrmKvdOview* o = p.o;
    showTab(o->pgcMain, o->tsSettings);
    // Worked out before the click, since the button is hidden afterwards. The place is 8 pixels
    // right of the button and 80 above its top edge.
    const QPoint want = o->btnStylePreview->mapToGlobal(QPoint(o->btnStylePreview->width() + 8, -80));
    const TSkinpeekLauncher saved = SkinpeekLauncher();
    qint64 started = 0;
    QStringList seen;
    SkinpeekLauncher() = [&](const QStringList& Args, qint64* Pid) {
        seen = Args;
        const bool ok = ShellStart(LODESTAFF_SKINPEEK_EXE, Args, QString(), Pid);
        // The process number is kept because the test has to end the viewer itself.
        started = Pid ? *Pid : 0;
        return ok;
    };
    click(o->btnStylePreview, "Theme Viewer");
    SkinpeekLauncher() = saved;
    ASSERT_GT(started, 0);
    EXPECT_FALSE(o->btnStylePreview->isVisible());
    EXPECT_FALSE(o->btnStylePreview->isEnabled());
    EXPECT_TRUE(seen.contains("c=Lodestaff Themes")) << seen.join(' ').toStdString();
    // Each coordinate is checked only when it is positive, as the window may stand where the place
    // wanted falls outside the screen.
    if (want.x() > 0) {
        EXPECT_TRUE(seen.contains("x=" + QString::number(want.x()))) << seen.join(' ').toStdString();
    }
    if (want.y() > 0) {
        EXPECT_TRUE(seen.contains("y=" + QString::number(want.y()))) << seen.join(' ').toStdString();
    }
    // Gives the viewer time to come up, so that the signal ends a running program and not one that
    // is still starting.
    QTest::qWait(1500);
    ASSERT_EQ(::kill(pid_t(started), SIGTERM), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return o->btnStylePreview->isVisible(); }, 30000));
    // The viewer was ended without a choice, so the stored theme stays and no restart is offered.
    EXPECT_EQ(ConfigGetStr("DXStyle", ""), "Cyan Dusk");
    EXPECT_FALSE(o->lblCloseWarn->isVisible());
}

// Checks the log's levels first and then saving: a refused overwrite, an accepted one and a folder
// that does not exist. The level is put back to Verbose at the end.
TEST(ProjectPages, LogPage)
{
    Shown p({});
    TfrmKvdOview* o = p.o;
    showTab(o->pgcMain, o->tsLog);
    click(o->rgLogKindItems->button(2), "Verbose");
    LogApplicationMsg("a message for the log page");
    click(o->btnLogRefresh, "Refresh");
    EXPECT_TRUE(o->memLog->toPlainText().contains("a message for the log page"));
    EXPECT_FALSE(HasSQLiteLog());
    click(o->rgLogKindItems->button(0), "Service Only");
    LogApplicationMsg("not for service only");
    click(o->btnLogRefresh, "Refresh");
    // The list was refreshed after the message was logged, so its absence comes from the chosen
    // level and not from an outdated view.
    EXPECT_FALSE(o->memLog->toPlainText().contains("not for service only"));

    const QString dir = NewTestFolder("pages_log");
    const QString file = dir + "/log.txt";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    Responder r;
    // Two answers are needed, in this order: the file name, then No to the overwrite question.
    r.answers << MessgAnswer::Accept(file) << MessgAnswer::No();
    click(o->btnLogSaveAs, "Save");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old");
    f.close();
    ASSERT_GE(r.prompts.size(), 2);
    EXPECT_EQ(r.prompts[1].header, "Save to File...");
    EXPECT_EQ(r.prompts[1].message, "The file already exists, Overwrite it?");
    EXPECT_EQ(r.prompts[1].seconds, 30);
    r.answers << MessgAnswer::Accept(file) << MessgAnswer::Yes();
    click(o->btnLogSaveAs, "Save");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray saved = f.readAll();
    f.close();
    // The file gets CR LF line ends, one after the last line too, and is UTF-8 text. The check
    // below it makes sure that no byte order mark comes first.
    EXPECT_EQ(saved, (o->memLog->toPlainText().replace("\n", "\r\n") + "\r\n").toUtf8());
    EXPECT_FALSE(saved.startsWith("\xEF\xBB\xBF"));
    r.prompts.clear();
    // The folder "none" was never made, so writing fails and must be reported without leaving a
    // file behind.
    r.answers << MessgAnswer::Accept(dir + "/none/log.txt");
    click(o->btnLogSaveAs, "Save");
    ASSERT_EQ(r.notices().size(), 1);
    EXPECT_TRUE(r.notices()[0].startsWith("File Save Error|Could not Save to \"" + dir + "/none/log.txt\":\n"))
        << r.notices()[0].toStdString();
    EXPECT_FALSE(QFile::exists(dir + "/none/log.txt"));
    click(o->btnLogClear, "Clear");
    EXPECT_EQ(o->memLog->toPlainText(), "");
    click(o->rgLogKindItems->button(2), "Verbose");
}

// Clicks the documentation links and compares the addresses that reach the desktop. The addresses
// for mail and tutorial come from settings, so a first window is opened with both empty and a
// second with both set.
TEST(ProjectPages, DocumentationPage)
{
    Urls urls;
    {
        // a link without an address cannot be clicked
        ConfigSetStr("SupportMailAddress", "");
        ConfigSetStr("SQLTutorialURL", "");
        Shown p({});
        EXPECT_FALSE(p.o->btnDocsBugReport->isEnabled());
        EXPECT_FALSE(p.o->DocsLinkButtons[6]->isEnabled());   // the tutorial
        EXPECT_TRUE(p.o->DocsLinkButtons[0]->isEnabled());
        EXPECT_FALSE(p.o->puDBWindowsReportBug1->isEnabled());
    }
    ConfigSetStr("LastDocSearch", "group concat");
    ConfigSetStr("SupportMailAddress", "bugs@example.org");
    ConfigSetStr("SQLTutorialURL", "https://tutorial.example/sql/sql_intro.asp");
    const QString f = NewTestFolder("pages_docs") + "/a.db";
    ASSERT_TRUE(MakeDB(f));
    Shown p({f});
    TfrmKvdOview* o = p.o;
    EXPECT_EQ(o->pgcMain->currentWidget(), o->tsDocs);
    EXPECT_EQ(o->edtDocsSearch->text(), "group concat");
    EXPECT_EQ(o->cbDocsSQLItem->count(), 33);
    EXPECT_EQ(o->cbDocsSQLItem->currentText(), "SELECT");
    typeInto(o->edtDocsSearch, "   ");
    click(o->btnDocsSearch, "Search");
    // A search text of blanks counts as empty and opens no page.
    EXPECT_TRUE(urls.Opened.isEmpty());
    o->cbDocsSQLItem->setCurrentIndex(o->cbDocsSQLItem->findText("PRAGMA"));
    click(o->btnDocsSQLItem, "Open");
    const THelpLinks links = HelpLinks();
    EXPECT_EQ(urls.Opened.value(0), links.DocBase + "pragma.html#syntax");
    urls.Opened.clear();
    for (QPushButton* b : o->DocsLinkButtons) click(b, "link");
    QStringList want;
    // In the order of the buttons, which are clicked from first to last. Index 6 is the tutorial
    // and the last one is the bug report, matching the indexes used above.
    for (const QString& u : {links.SQLLanguage, links.OnlineDocs, links.CoreFuncs, links.DateFuncs, links.AggrFuncs,
                             links.SQLiteHome, links.Tutorial, links.BugReport})
        want << QUrl(u).toString();
    EXPECT_EQ(urls.Opened, want);
    EXPECT_TRUE(links.BugReport.startsWith("mailto:bugs@example.org"));
    // the window menu's "Report a Bug" opens the same mail link
    urls.Opened.clear();
    ASSERT_TRUE(o->puDBWindowsReportBug1->isEnabled());
    o->puDBWindowsReportBug1->Click();
    EXPECT_EQ(urls.Opened, QStringList({want.last()}));
    ConfigSetStr("SupportMailAddress", "");
    ConfigSetStr("SQLTutorialURL", "");
}

// The about box is a single global window shown from several places. Its texts are checked against
// the SQLite library in use, so the test holds for different library versions.
TEST(ProjectPages, AboutBoxAndLinks)
{
    Urls urls;
    ConfigSetStr("MakerWebURL", "https://maker.example/");
    Shown p({});
    TfrmKvdOview* o = p.o;
    ASSERT_NE(frmKvdAbout, nullptr);
    // The first ten characters of the source id are its date, which the box gives as the release.
    EXPECT_EQ(frmKvdAbout->lblUtils->text(),
              QString("SQLite Info: \r  Release: ") + QString(sqlite3_sourceid()).left(10) + "\r  Lib ver: "
                  + sqlite3_libversion() + "\r  Lib:   libsqlite3.so.0\r  sqlite3_analyzer\r  sqlite3");
    showTab(o->pgcMain, o->tsDocs);
    click(o->btnDocsAbout, "About");
    TfrmKvdAbout* a = frmKvdAbout;
    ASSERT_TRUE(a->isVisible());
    EXPECT_EQ(a->size(), QSize(480, 400));
    // Half a pixel may be lost in each centre when sizes are odd, so a distance of 2 is accepted.
    EXPECT_LE((a->geometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center()).manhattanLength(), 2);
    EXPECT_TRUE(a->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(a->isModal());
    EXPECT_TRUE(a->lblInfo->text().startsWith("Release: " + GetAppVersionStr() + " - August - 2018\r"));
    Responder r;
    click(a->lblUtils, "library label");
    ASSERT_EQ(r.prompts.size(), 1);
    EXPECT_EQ(r.prompts[0].header, "SQLite Software Full Version: ");
    // The source id's parts are separated by blanks, and each is shown on its own line.
    EXPECT_EQ(r.prompts[0].message, QString(sqlite3_sourceid()).replace(" ", "\n"));
    EXPECT_EQ(r.prompts[0].seconds, 30);
    click(a->btnWeb, "www");
    EXPECT_EQ(urls.Opened, QStringList({"https://maker.example/"}));
    click(a->btnClose, "Close");
    EXPECT_FALSE(a->isVisible());

    // the window menu and the database window show it too
    ConfigSetStr("MakerWebURL", "");
    o->puDBWindowsAbout1->Click();
    EXPECT_TRUE(a->isVisible());
    // The address was emptied after the box had been made and shown once, so the button's state is
    // worked out anew at each showing.
    EXPECT_FALSE(a->btnWeb->isEnabled());
    a->Close();
}

// Runs the update check through no usable server, a server error, the same version and a newer one
// behind a redirect. A local server scripts the replies and records the requests, so both what is
// sent and what is shown can be compared.
TEST(ProjectPages, UpdateCheckEndToEnd)
{
    Urls urls;
    Shown p({});
    const QString v = GetAppVersionStr();
    QStringList parts = v.split('.');
    // The last part is raised as a number, so a version ending in .9 becomes one ending in .10.
    parts.last() = QString::number(parts.last().toInt() + 1);
    const QString vp = parts.join('.');
    const QByteArray path = "/checkupdate.php?id=KVLODC32";
    TfrmKvdAbout* a = ShowAboutBox();

    // no usable server: no request
    for (const char* server : {"", "ftp://127.0.0.1"}) {
        // This server is not the one configured. It runs to show that nothing is sent when the
        // address is empty or of another scheme.
        TScriptedHttpServer s;
        ConfigSetStr("UpdateServerURL", server);
        Responder r;
        click(a->btnUpdates, "Check");
        EXPECT_EQ(r.notices(), QStringList({"Error contacting Lodestaff Server|Could not contact the Server: \nPlease try again later..."}));
        EXPECT_TRUE(s.Seen.isEmpty());
    }
    struct Case { QByteArray raw; QString want; };
    const QByteArray page = "Page_url=https://example.org/p\r\n";
    const Case cases[] = {
        {TScriptedHttpServer::Status("500 Internal Server Error"),
         "Error contacting Lodestaff Server|Exception: 500 Internal Server Error\rPlease try again later..."},
        {TScriptedHttpServer::Ok("Version=" + v.toUtf8() + "\r\nRelease=May 2030\r\n" + page),
         "Software Version Verified...|You are running the latest version of this Software already\r(Version " + v +
             " released May 2030)."},
    };
    for (const Case& c : cases) {
        TScriptedHttpServer s;
        s.Answer(path, c.raw);
        // The base is given with a trailing slash here and without one in the redirect case. The
        // expected path is the same, so joining must not produce a double slash.
        ConfigSetStr("UpdateServerURL", s.Base() + "/");
        Responder r;
        click(a->btnUpdates, "Check");
        EXPECT_EQ(r.notices(), QStringList({shown(c.want)}));
        // A new server for each case starts with no recorded requests, so the count covers this
        // one check.
        ASSERT_EQ(s.Seen.size(), 1);
        EXPECT_EQ(s.Seen[0].Path, path);
    }
    // a newer version behind a redirect: the question, Yes opens the download, No nothing
    TScriptedHttpServer s;
    s.Answer(path, TScriptedHttpServer::Status("302 Found", "Location: /v2\r\n"));
    s.Answer("/v2", TScriptedHttpServer::Ok("Version=" + vp.toUtf8() + "\r\nRelease=May 2030\r\n" + page
                                            + "Download_url=https://example.org/d.tgz\r\n"));
    ConfigSetStr("UpdateServerURL", s.Base());
    bool disabledMeanwhile = false;
    QString memoFirst;
    Responder r;
    // Takes over from the Responder's own handler because the state of interest exists only while
    // the question is open: both buttons disabled and the request shown in the memo. It still
    // records into r and uses its answers, with No when none is left.
    setMessgResponder([&](const MessgPrompt& pr) {
        r.prompts << pr;
        disabledMeanwhile = !a->btnUpdates->isEnabled() && !a->btnClose->isEnabled();
        memoFirst = a->memHTTP->toPlainText().split('\n').value(0);
        return pr.modal ? (r.answers.isEmpty() ? MessgAnswer::No() : r.answers.takeFirst()) : MessgAnswer::Ok();
    });
    r.answers << MessgAnswer::Yes();
    p.o->puDBWindowsCheckUpdates1->Click();
    ASSERT_EQ(r.prompts.size(), 1);
    EXPECT_EQ(r.prompts[0].header, "Software Version Verified...");
    EXPECT_EQ(r.prompts[0].message, "A Newer version (" + vp + ") was released in May 2030, Download now?");
    EXPECT_EQ(r.prompts[0].seconds, 30);
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_EQ(memoFirst, "Request: " + s.Base() + QString::fromLatin1(path));
    EXPECT_FALSE(a->memHTTP->isVisible());
    EXPECT_TRUE(a->btnUpdates->isEnabled());
    EXPECT_EQ(urls.Opened, QStringList({"https://example.org/d.tgz"}));
    click(a->btnUpdates, "Check");
    // The queue of answers is empty by now, so the second check is answered with No and the
    // earlier download stays the only one.
    EXPECT_EQ(urls.Opened.size(), 1);
    a->Close();
    ConfigSetStr("UpdateServerURL", "");
}

// Without an update server the check stays offered: the menu item and the box's button are
// enabled, send nothing and answer the check's error notice.
TEST(ProjectPages, UpdateCheckWithoutServerStaysOffered)
{
    ConfigSetStr("UpdateServerURL", "");
    Shown p({NewTestFolder("pages_no_update") + "/listed.db"});   // no search of its own at start
    EXPECT_TRUE(p.o->puDBWindowsCheckUpdates1->isEnabled());
    Responder r;
    p.o->puDBWindowsCheckUpdates1->Click();
    EXPECT_EQ(r.notices(),
              QStringList({"Error contacting Lodestaff Server|Could not contact the Server: \nPlease try again later..."}));
    TfrmKvdAbout* a = ShowAboutBox();
    EXPECT_TRUE(a->isVisible());
    EXPECT_TRUE(a->btnUpdates->isEnabled());
    EXPECT_FALSE(a->memHTTP->isVisible());
    a->Close();
}

// Two ways out of a reply that never completes in time: the deadline and closing the box. The
// check waits inside the click while events still run, so the timers below are started first and
// act during that wait.
TEST(ProjectPages, UpdateCheckAgainstASlowServer)
{
    Shown p({NewTestFolder("pages_slow_update") + "/listed.db"});   // no search of its own at start
    TfrmKvdAbout* a = ShowAboutBox();
    const QByteArray path = "/checkupdate.php?id=KVLODC32";
    TScriptedHttpServer s;
    // a byte every 20 ms of a body that would take half an hour
    s.Trickle(path, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100000\r\n\r\n", 20);
    ConfigSetStr("UpdateServerURL", s.Base());

    // the deadline ends the check; a key typed meanwhile, on the way real input takes, is taken
    SetUpdateDeadline(600);
    showTab(p.o->pgcMain, p.o->tsSearch);
    showTab(p.o->pgcSearch, p.o->tsSearchDB);
    p.o->edtSearchDBText->setFocus();
    // Emptied first so that the box holds exactly the one key typed during the check.
    p.o->edtSearchDBText->lineEdit()->clear();
    QString typedMeanwhile;
    QTimer::singleShot(100, [&] { postKeyPress(p.o->windowHandle(), Qt::Key_K, "k"); });
    // Key at 100 ms, look at 300 ms, deadline at 600 ms: the text is recorded only if the check is
    // still running, so a key delivered after its end would not count.
    QTimer::singleShot(300, [&] { if (a->Checking()) typedMeanwhile = p.o->edtSearchDBText->currentText(); });
    {
        Responder r;
        click(a->btnUpdates, "Check");
        // The deadline of 600 ms appears in the notice as 0.6 s.
        EXPECT_EQ(r.notices(), QStringList({"Error contacting Lodestaff Server|Exception: No complete reply within 0.6 s\n"
                                            "Please try again later..."}));
    }
    EXPECT_EQ(typedMeanwhile, "k");
    EXPECT_TRUE(a->btnUpdates->isEnabled());

    // closing the box ends the wait at once, without a notice
    SetUpdateDeadline(60000);
    QElapsedTimer sinceClose;
    // The deadline is a minute now, so when the click returns soon after this timer, the close was
    // the cause.
    QTimer::singleShot(100, [&] { sinceClose.start(); a->close(); });
    {
        Responder r;
        click(a->btnUpdates, "Check");
        EXPECT_TRUE(r.prompts.isEmpty());
    }
    ASSERT_TRUE(sinceClose.isValid());
    // Measured from the close to after the click's return, which shows that the wait was cut short
    // instead of running on to the next byte or the deadline.
    EXPECT_LT(sinceClose.elapsed(), 100);
    EXPECT_FALSE(a->Checking());
    SetUpdateDeadline(0);
    ConfigSetStr("UpdateServerURL", "");
}

#include "test_project_pages.moc"
