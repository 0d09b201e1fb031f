// The script editor window offscreen: opening, failures, the item list, Save and a run.
#include "Dialogs.h"
#include "ScriptTestUtil.h"
#include "ScriptEditorActs.h"
#include "KProgress.h"
#include "KvdMain.h"
#include "TMenuItem.h"
#include "KvdScript.h"
#include "KvdToolHooks.h"
#include "KvdTools.h"
#include "StdToolsSettings.h"
#include "SynEdit.h"
#include "TStringGridView.h"
#include "FileOpens.h"
#include "KvdOView.h"
#include "../../windows/ui/ProjectTestProgram.h"
#include "testmain.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <functional>
#include <QFile>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QTabBar>
#include <QTimer>
#include <QUrl>
#include <QEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The script tests take the folder of the returned path for their scripts, logs and parameter
// files, so those land beside the database. The default table makes id an alias of the rowid:
// inserting the same id twice fails, while an insert that names v alone gets the next id.
QString NewDB(const QString& Folder, const char* SQL = "CREATE TABLE t(id INTEGER PRIMARY KEY, v);")
{
    return NewScriptTarget(Folder, SQL);
}

// Stands in for the user in front of the message boxes. Prompts are kept in the order they came,
// so a test can compare the whole list. A test that sets its own responder replaces this one
// completely and has to append to prompts itself if it wants to look at them later.
struct ScriptEditor : ::testing::Test, ScriptEditorActs {
    QList<MessgPrompt> prompts;
    void SetUp() override
    {
        // Yes is given wherever a prompt offers it, otherwise Ok. This matters for runs in the end
        // mode that asks: the Yes commits them, so a test that leaves the end mode alone still
        // ends with its rows stored.
        setMessgResponder([this](const MessgPrompt& p) {
            prompts << p;
            return p.HasButton(mrYes) ? MessgAnswer::Yes() : MessgAnswer::Ok();
        });
    }
    // The installed function holds a pointer to this fixture and must be gone before the fixture
    // is destroyed, or the next prompt would write into freed memory.
    void TearDown() override { setMessgResponder({}); }
    QStringList notices() const
    {
        QStringList out;
        for (const MessgPrompt& p : prompts) out << p.header + ": " + p.message;
        return out;
    }
};

}  // namespace

TEST_F(ScriptEditor, DefaultScriptIsWrittenListedAndSaved)
{
    const QString db = NewDB("editor-default");
    // A closed editor deletes itself once events are processed. QPointer turns null at that
    // moment, where a plain pointer would be left dangling.
    QPointer<TfrmKvdScript> w = OpenScriptEditor(db, "", "");
    ASSERT_TRUE(w);
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString file = QDir(docs).filePath("SQLiteAutoScript.sql");
    EXPECT_EQ(ReadAll(file), "SELECT * FROM Main.sqlite_master; SELECT * FROM \"sqlite_temp_master\" WHERE 1;");
    // Row 0 of the run grid holds the headings, so two items give three rows and the first item is
    // row 1. The row numbers in the tests below count the same way.
    EXPECT_EQ(w->fRunGrid.RowCount(), 3);
    EXPECT_EQ(w->lblStatus->text(), "Loaded 2 Script items.");
    EXPECT_EQ(ConfigGetStr("SPtargetLastScript", ""), QFileInfo(file).absoluteFilePath());
    clickRow(w, 1);
    type(w, "SELECT 42;");
    click(w->btnSave);
    // Save writes the items back one by one, each followed by CRLF and an empty line. The text
    // typed into the edit box counts for the selected row, and the blank that stood between the
    // two statements in the default text is gone.
    EXPECT_EQ(ReadAll(file), "SELECT 42;\r\n\r\nSELECT * FROM \"sqlite_temp_master\" WHERE 1;\r\n\r\n");
    w->close();
    QApplication::processEvents();
    // Opened with the same empty arguments, the second window has to show the saved text. This
    // fails if the default script is written afresh over an existing one.
    QPointer<TfrmKvdScript> again = OpenScriptEditor(db, "", "");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->memSQL->Text(), "SELECT 42;");
    again->close();
}

TEST_F(ScriptEditor, MissingOrTextDatabaseGivesANoticeAndNoWindow)
{
    const QString folder = NewTestFolder("editor-bad");
    const QString missing = folder + "/nope.db";
    const QString text = folder + "/text.db";
    // A SQLite header takes 100 bytes and this text has more, so the file is turned down for what
    // it holds and not for being too short to read.
    WriteScriptFile(text, "just some text, not a database at all, long enough for a header of one hundred bytes......."
                    "..........................................");
    EXPECT_EQ(OpenScriptEditor(missing, "", ""), nullptr);
    EXPECT_EQ(OpenScriptEditor(text, "", ""), nullptr);
    EXPECT_EQ(notices(), QStringList({"Failed to Initialize Script: File not found: " + missing,
                                      "Failed to Initialize Script: Not a valid SQLite3 file: " + text}));
    // topLevelWidgets also lists hidden windows, so an editor that was created and merely not
    // shown fails here as well, as would one that an earlier test left alive.
    for (QWidget* t : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TfrmKvdScript*>(t), nullptr);
}

TEST_F(ScriptEditor, ItemListMarksAddsAndPastes)
{
    const QString db = NewDB("editor-list");
    const QString script = QFileInfo(db).absolutePath() + "/list.sql";
    WriteScriptFile(script, "SELECT 1;\nSELECT 2;\nSELECT 3;\n");
    QPointer<TfrmKvdScript> w = OpenScriptEditor(db, script, "");
    ASSERT_TRUE(w);
    ASSERT_EQ(w->fRunGrid.RowCount(), 4);
    // Leaves the three items in three states: row 2 deleted, row 3 retyped, row 1 untouched. The
    // last click moves the selection away from row 3 before its state is read.
    clickRow(w, 2);
    click(w->btnDelItem);
    clickRow(w, 3);
    type(w, "SELECT 33;");
    clickRow(w, 1);
    // Cells takes the column first, then the row. Columns 2 and 3 carry the state of an item and
    // column 4 its text, so the status shown is derived from two cells and is not stored as text.
    auto styleOf = [&](int row) {
        return KvdScriptLog::ItemCellStyle(w->fRunGrid.Cells(2, row), w->fRunGrid.Cells(3, row));
    };
    EXPECT_EQ(styleOf(2).StatusText, "Deleted");
    EXPECT_EQ(styleOf(2).StatusColor, 0xC06000);
    EXPECT_EQ(styleOf(3).StatusText, "Changed");
    EXPECT_EQ(styleOf(3).StatusColor, 0x0080A0);
    // With row 1 selected the new item goes in below it, as row 2, and becomes the selected one.
    // The items below move down, so the deleted one is now row 3.
    click(w->btnNewItem);
    EXPECT_EQ(w->fRunGrid.Cells(4, 2), "-- New Script Item");
    EXPECT_EQ(w->fSelRow, 2);
    QApplication::clipboard()->setText("SELECT 'p1'; SELECT 'p2';");
    clickRow(w, 1);
    // Called directly with 1, the handler takes the clipboard text and cuts it into items first.
    // Two statements below the selected row 1 become rows 2 and 3, which pushes the item added
    // before to row 4.
    w->btnNewItemClick(1);
    EXPECT_EQ(w->fRunGrid.Cells(4, 2), "SELECT 'p1';");
    EXPECT_EQ(w->fRunGrid.Cells(4, 3), "SELECT 'p2';");
    // The list still holds unsaved edits. The flag is cleared by hand so that the test can end
    // without dealing with them at the close.
    w->fModified = false;
    w->close();
}

TEST_F(ScriptEditor, RunWritesTheLogAndShowsIt)
{
    const QString db = NewDB("editor-run");
    const QString script = QFileInfo(db).absolutePath() + "/run.sql";
    // The marker names a parameter and gives its default. No value is entered in this test, so the
    // 5 is what reaches the SQL, and the log shows the statement after the replacement.
    WriteScriptFile(script, "INSERT INTO t VALUES(<@ Id DEFAULT 5 @>, 'x');\nSELECT * FROM t;\n");
    QPointer<TfrmKvdScript> w = OpenScriptEditor(db, script, "");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->lblParamCount->text(), "1");
    // End mode 0 commits without asking. The row count below is read through a separate connection
    // and would be 0 if the run had left its transaction open or rolled it back.
    w->rbEndMode[0]->setChecked(true);
    click(w->btnRun);
    const QString log = QString::fromUtf8(ReadAll(QFileInfo(db).absolutePath() + "/run.output.txt"));
    EXPECT_TRUE(log.contains("INSERT INTO t VALUES(5, 'x');")) << log.toStdString();
    EXPECT_TRUE(log.contains("[Success]    Transaction Committed.")) << log.toStdString();
    EXPECT_TRUE(w->memResult->toPlainText().contains("Transaction Committed."));
    TSQLite3Database d;
    ASSERT_TRUE(d.Open(db, 0, true, true, false));
    QString n;
    ASSERT_TRUE(d.QuerySingleValue(n, "SELECT count(*) FROM t WHERE id = 5"));
    EXPECT_EQ(n, "1");
    // A label on a page that is not current reports itself as not visible, so the page has to be
    // switched before isVisible means anything.
    w->pgMain->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_TRUE(w->lblStats[0]->isVisible());
    EXPECT_EQ(w->lblStats[0]->text(), "2");
    // Three dashes stand in a figure that is not known yet, as they do halfway through a stepped
    // run. Once the run is over both labels must hold real values.
    EXPECT_NE(w->lblStats[6]->text(), "---");
    EXPECT_NE(w->lblStats[7]->text(), "---");
    w->close();
}

TEST_F(ScriptEditor, HookOpensTheEditor)
{
    // The hooks are shared by the whole program and an earlier test may have installed them.
    // Clearing this one first makes the assertion prove that InstallToolHooks sets it.
    KvdToolHooks().OpenScriptEditor = nullptr;
    InstallToolHooks();
    ASSERT_TRUE(bool(KvdToolHooks().OpenScriptEditor));
    const QString db = NewDB("editor-hook");
    const QString script = QFileInfo(db).absolutePath() + "/hook.sql";
    WriteScriptFile(script, "SELECT 7;");
    KvdToolHooks().OpenScriptEditor(db, script, "");
    TfrmKvdScript* found = nullptr;
    // The hook hands back no window, so the editor is looked up among the top-level widgets.
    // Hidden ones are passed over, because a closed editor can linger until its deferred deletion
    // has run.
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<TfrmKvdScript*>(t); s && s->isVisible()) found = s;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->fRunGrid.Cells(4, 1), "SELECT 7;");
    found->close();
}

TEST_F(ScriptEditor, OutsideChangeHugeFileAndOutsideEditor)
{
    const QString db = NewDB("editor-misc");
    // The blanks and double quotes in the folder name are there for the last part of the test: a
    // command line that was joined and split again would break the script's path into several
    // arguments.
    const QString folder = NewTestFolder("a \"b\" c");
    const QString script = folder + "/misc.sql";
    WriteScriptFile(script, "SELECT 1;\n");
    QPointer<TfrmKvdScript> w = OpenScriptEditor(db, script, "");
    ASSERT_TRUE(w);
    // an outside change is asked about once, also when it kept the size and the time
    RewriteKeepingTime(script, "SELECT 2;\n", TKeepTime::Exact);
    prompts.clear();
    // No is the answer wherever it is offered, so the changed file is not loaded. The second check
    // then still faces a file that differs from what the window holds, and must stay silent
    // because the change was already asked about.
    setMessgResponder([this](const MessgPrompt& p) {
        prompts << p;
        return p.HasButton(mrNo) ? MessgAnswer::No() : MessgAnswer::Ok();
    });
    w->checkFileUpdated(true);
    w->checkFileUpdated(true);
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].header, "Script-File updated");
    // a huge file is asked about; the countdown adds nothing
    const QString big = folder + "/big.sql";
    // 2 * 1024 * 1024 bytes are 2048 KB, which the prompt prints with a blank between the
    // thousands: 2 048.0KB.
    WriteScriptFile(big, QByteArray(2 * 1024 * 1024, 'x'));
    prompts.clear();
    // A prompt with seconds above 0 has a countdown. Answering Expire acts out the time running
    // down with nobody there, and the edit box must then hold the same text as before.
    setMessgResponder([this](const MessgPrompt& p) {
        prompts << p;
        return p.seconds > 0 ? MessgAnswer::Expire() : MessgAnswer::Ok();
    });
    const QString before = w->memSQL->Text();
    w->addFileText(big);
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].message, "This file is huge ( 2 048.0KB ), are you sure you want to add it?");
    EXPECT_EQ(w->memSQL->Text(), before);
    // the outside editor gets the path as one argument
    const QString stub = folder + "/editor.sh";
    const QString argsFile = folder + "/args.txt";
    // The stub appends each argument it receives as a line of its own, so a path split at its
    // blanks would show as several lines. The output path stands in single quotes in the shell
    // text, which lets the blanks and double quotes of the folder through.
    WriteScriptFile(stub, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + argsFile.toUtf8() + "'; done\n");
    QFile::setPermissions(stub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    w->edtScriptEditor->setText(stub);
    click(w->btnOpenInEditor);
    // The editor runs as a process of its own, and the click does not wait for it. The file is
    // polled up to 100 times, 50 ms apart, so about five seconds at most; a stub that never starts
    // fails the comparison below.
    for (int k = 0; k < 100 && ReadAll(argsFile).isEmpty(); ++k) QTest::qWait(50);
    EXPECT_EQ(QString::fromUtf8(ReadAll(argsFile)), QFileInfo(script).absoluteFilePath() + "\n");
    w->close();
}

TEST_F(ScriptEditor, WheelStepsFiveOneOrAPage)
{
    const QString db = NewDB("editor-wheel");
    const QString script = QFileInfo(db).absolutePath() + "/wheel.sql";
    QByteArray text;
    // Sixty items are far more than the grid shows at once, so there is room to scroll down six
    // rows from the top without reaching the end.
    for (int k = 0; k < 60; ++k) text += "SELECT " + QByteArray::number(k) + ";\n";
    WriteScriptFile(script, text);
    QPointer<TfrmKvdScript> w = OpenScriptEditor(db, script, "");
    ASSERT_TRUE(w);
    QApplication::processEvents();
    w->sgRun->SetTopRow(1);
    const int top = w->sgRun->TopRow();
    // The first argument true scrolls down. From top row 1 the plain wheel goes to 6, and with
    // Shift one more to 7.
    w->sgRunMouseWheel(true, Qt::NoModifier);
    EXPECT_EQ(w->sgRun->TopRow(), top + 5);
    w->sgRunMouseWheel(true, Qt::ShiftModifier);
    EXPECT_EQ(w->sgRun->TopRow(), top + 6);
    // A page is one row less than the visible ones, so a row stays in view across the jump, and it
    // is at least 1. From row 7 with 10 visible rows the page is 9, and 7 - 9 is held at row 1;
    // with 4 visible rows the page is 3 and the result is row 4.
    const int page = std::max(1, w->sgRun->VisibleRowCount() - 1);
    w->sgRunMouseWheel(false, Qt::ControlModifier);
    EXPECT_EQ(w->sgRun->TopRow(), std::max(1, top + 6 - page));
    w->close();
}

namespace {
// QTest sends the click straight to the widget, so a label the user could neither see nor hit
// would still react to it. The assertion rules that out. A failed ASSERT leaves this helper but
// not the calling test.
void clickLabel(QLabel* l)
{
    ASSERT_TRUE(l->isVisible() && l->width() > 0 && l->height() > 0) << l->text().toStdString();
    QTest::mouseClick(l, Qt::LeftButton);
}

// Compares the whole caption, including its runs of blanks, and gives null when no action matches.
// clickMenu checks for that before it uses the result.
QAction* menuAction(QMenu* m, const QString& text)
{
    for (QAction* a : m->actions())
        if (a->text() == text) return a;
    return nullptr;
}

void clickMenu(QMenu* m, const QString& text)
{
    QAction* a = menuAction(m, text);
    ASSERT_TRUE(a && a->isEnabled() && m->isVisible()) << text.toStdString();
    // Clicks the place where the entry is drawn instead of triggering the action, so the menu has
    // to be open and laid out. The events are processed at the end so that whatever the action
    // queued has happened when the caller checks.
    const QRect r = m->actionGeometry(a);
    ASSERT_TRUE(r.width() > 0 && r.height() > 0);
    QTest::mouseClick(m, Qt::LeftButton, {}, r.center());
    QApplication::processEvents();
}
}  // namespace

TEST_F(ScriptEditor, ModeLabelsCycleAndHelpShows)
{
    const QString db = NewDB("editor-modes");
    const QString script = QFileInfo(db).absolutePath() + "/modes.sql";
    WriteScriptFile(script, "SELECT 1;\n");
    QPointer<TfrmKvdScript> w = OpenScriptEditor(db, script, "");
    ASSERT_TRUE(w);
    QApplication::processEvents();
    QStringList seen;
    // Three clicks go once round the modes and end where they began. The button has the same
    // caption in both modes that halt between items, so the label is needed to tell these two
    // apart.
    for (int k = 0; k < 3; ++k) {
        clickLabel(w->lblRunMode);
        seen << w->lblRunMode->text() + "/" + w->btnRun->text();
    }
    EXPECT_EQ(seen, QStringList({"Step/  Step", "Run to/  Step", "Run/ Run Script"}));
    EXPECT_EQ(w->lblEndMode->text(), "User (Ask)");
    clickLabel(w->lblEndMode);
    EXPECT_EQ(w->lblEndMode->text(), "Active (Commit)");
    EXPECT_TRUE(w->rbEndMode[0]->isChecked());
    // pointing at a mode label shows its help, leaving hides it
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    // The events are sent to the label by hand, so the test does not depend on where a real
    // pointer is.
    QApplication::sendEvent(w->lblEndMode, &enter);
    EXPECT_TRUE(w->pnlHelp->isVisible());
    EXPECT_EQ(w->lblHelpHead->text(), "- Script End Mode -");
    EXPECT_TRUE(w->lblHelpText->text().startsWith("Active: commit when done."));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w->lblEndMode, &leave);
    EXPECT_FALSE(w->pnlHelp->isVisible());
    // the placement is stored on close and restored by the next window
    w->resize(760, 540);
    w->close();
    QApplication::processEvents();
    QPointer<TfrmKvdScript> again = OpenScriptEditor(db, script, "");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->size(), QSize(760, 540));
    again->close();
}

TEST_F(ScriptEditor, GridMenuStatesAndEditorMenuAddsAFile)
{
    const QString db = NewDB("editor-menus");
    const QString folder = QFileInfo(db).absolutePath();
    const QString script = folder + "/menus.sql";
    WriteScriptFile(script, "SELECT 1;\nSELECT 2;\n");
    QPointer<TfrmKvdScript> w = OpenScriptEditor(db, script, "");
    ASSERT_TRUE(w);
    QApplication::processEvents();
    // The row is selected with a left click first, because the menu entries act on the selected
    // item. The right click then lands in the middle of the text column.
    auto rightClickRow = [&](int row) {
        clickRow(w, row);
        const QRect r = w->sgRun->visualRect(w->sgRun->model()->index(row, 4));
        QTest::mouseClick(w->sgRun->viewport(), Qt::RightButton, {}, r.center());
        QApplication::processEvents();
    };
    rightClickRow(1);
    // Nothing has been changed in row 1 yet, so there is nothing to undo. Excluding the item sets
    // column 3 to -1 and including it sets 1; deleting is tracked separately in column 2, which is
    // back at 1 once the item is reinstated.
    EXPECT_FALSE(menuAction(w->puRun, "Undo / Discard changes for this Item")->isEnabled());
    clickMenu(w->puRun, "Exclude / Ignore this Item");
    EXPECT_EQ(w->fRunGrid.Cells(3, 1), "-1");
    rightClickRow(1);
    clickMenu(w->puRun, "Include this Item");
    EXPECT_EQ(w->fRunGrid.Cells(3, 1), "1");
    clickRow(w, 2);
    click(w->btnDelItem);
    rightClickRow(2);
    clickMenu(w->puRun, "Reinstate this Item  ( Un-delete )");
    EXPECT_EQ(w->fRunGrid.Cells(2, 2), "1");

    const QString add = folder + "/add.sql";
    WriteScriptFile(add, "SELECT 'added';");
    // File dialogs go through the same responder as message boxes and are recognised by their
    // routine name. They get the prepared path, and other prompts get Ok.
    setMessgResponder([&](const MessgPrompt& p) {
        prompts << p;
        return p.routine.contains("File") ? MessgAnswer::Files({add}) : MessgAnswer::Ok();
    });
    w->memSQL->setFocus();
    // With an empty box there is no selection to copy, which is what the disabled Copy entry
    // shows, and the added file becomes the whole text.
    w->memSQL->SetText("");
    QContextMenuEvent ctx(QContextMenuEvent::Mouse, QPoint(20, 20), w->memSQL->viewport()->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(w->memSQL->viewport(), &ctx);
    QApplication::processEvents();
    EXPECT_FALSE(menuAction(w->puEdit, "Copy")->isEnabled());
    clickMenu(w->puEdit, "Add text from file...");
    EXPECT_EQ(w->memSQL->Text(), "SELECT 'added';");
    // The list and the edit box each keep a modified flag of their own, so both are cleared before
    // the close.
    w->fModified = false;
    w->memSQL->setModified(false);
    w->close();
}

TEST_F(ScriptEditor, NewScriptButtonsWriteTheAutoScript)
{
    const QString db = NewDB("editor-new");
    const QString script = QFileInfo(db).absolutePath() + "/new.sql";
    WriteScriptFile(script, "SELECT 1;\n");
    QPointer<TfrmKvdScript> w = OpenScriptEditor(db, script, "");
    ASSERT_TRUE(w);
    QApplication::processEvents();
    const QString file = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath("SQLiteAutoScript.sql");
    click(w->btnNewScript[0]);
    const QString text = QString::fromUtf8(ReadAll(file));
    // Only the start and the end of the new script are compared, which leaves the text between
    // them free to differ from run to run. The opening comment does not become an item of its own:
    // the grid has its heading and the two SELECTs.
    EXPECT_TRUE(text.startsWith(" -- New Script - ")) << text.toStdString();
    EXPECT_TRUE(text.endsWith(" \r\n\r\n\r\nSELECT * FROM sqlite_master;\r\nSELECT * FROM \"sqlite_temp_master\" WHERE 1;"));
    EXPECT_EQ(w->fScriptFile, QFileInfo(file).absoluteFilePath());
    EXPECT_EQ(w->fRunGrid.RowCount(), 3);
    QApplication::clipboard()->setText("SELECT 9;");
    // The second button takes the clipboard as the script. The file holds exactly that text,
    // without the line ends that Save puts after each item.
    click(w->btnNewScript[1]);
    EXPECT_EQ(ReadAll(file), "SELECT 9;");
    EXPECT_EQ(w->fRunGrid.Cells(4, 1), "SELECT 9;");
    w->close();
}

TEST_F(ScriptEditor, DatabaseWindowNewScriptItemOpensTheEditor)
{
    InstallToolHooks();
    const QString db = ChinookCopy("editor-from-main");
    auto main = std::make_unique<TfrmKvdMain>();
    main->Init(db, "Track");
    main->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    ASSERT_TRUE(main->mmnuDatabaseScriptNew1 && main->mmnuDatabaseScriptNew1->isEnabled());
    main->mmnuDatabaseScriptNew1->trigger();
    QApplication::processEvents();
    TfrmKvdScript* found = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<TfrmKvdScript*>(t); s && s->isVisible()) found = s;
    ASSERT_NE(found, nullptr);
    // The editor must work on the database of the window it was opened from, and start with the
    // SQL that window handed over instead of the default script.
    EXPECT_EQ(found->fDBFile, QFileInfo(db).absoluteFilePath());
    EXPECT_TRUE(found->fRunGrid.Cells(4, 1).contains("UNION ALL")) << found->fRunGrid.Cells(4, 1).toStdString();
    found->close();
    QApplication::processEvents();
    // The editor is closed and its events are processed before the window it came from is
    // destroyed.
    main.reset();
}

namespace {
// Shows a page of the editor through its tab.
void showPage(TfrmKvdScript* w, int Page)
{
    QTabBar* bar = w->pgMain->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(Page).center());
    QApplication::processEvents();
    ASSERT_EQ(w->pgMain->currentIndex(), Page);
}

// Reads the first Count labels of an array. The caller has to keep Count within the array, as
// nothing here can check it.
QStringList texts(QLabel* const* Labels, int Count)
{
    QStringList out;
    for (int k = 0; k < Count; ++k) out << Labels[k]->text();
    return out;
}

// Counts through a connection of its own, so rows of a transaction still open elsewhere are not
// included. A file that cannot be opened or read gives -1, which no expected count equals, so a
// lock left behind fails the test instead of passing as zero rows.
int rowsIn(const QString& DB, const char* SQL)
{
    TSQLite3Database d;
    if (!d.Open(DB, 0, true, true, false)) return -1;
    QString n;
    return d.QuerySingleValue(n, SQL) ? n.toInt() : -1;
}

// A write of another connection: false while a run holds the file.
bool othersCanWrite(const QString& DB)
{
    // BEGIN IMMEDIATE asks for the write lock at once without changing anything, and ROLLBACK
    // gives it back. The chain stops at the first call that fails, so a lock held elsewhere gives
    // false.
    TSQLite3Database d;
    return d.Open(DB, 0, false, true, false) && d.Execute("BEGIN IMMEDIATE;") && d.Execute("ROLLBACK;");
}

// About two seconds of virtual-machine work in one step.
const char* kSlowItem = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 30000000) "
                        "SELECT count(*) FROM c;";

// A new database Db and beside it the script Name.sql: an insert, the slow item, another insert.
QString slowScript(const QString& Name, QString& Db)
{
    // Db is set here for the caller, and the script's path is built from it. The two inserts
    // around the slow item show how far a run got: the first has executed when the slow item
    // starts, the second must not follow if the run was stopped there.
    Db = NewDB("editor-" + Name);
    const QString script = QFileInfo(Db).absolutePath() + "/" + Name + ".sql";
    WriteScriptFile(script, QByteArray("INSERT INTO t VALUES(1, 'a');\n") + kSlowItem + "\nINSERT INTO t VALUES(2, 'b');\n");
    return script;
}

// Calls Fn once the run executes the slow item (the second), however long the run takes to get there.
void atSlowItem(QPointer<TfrmKvdScript> W, std::function<void()> Fn)
{
    // The timer belongs to the window and the connection has it as context, so neither outlives
    // the editor. The polling works because the run keeps processing events while an item
    // executes.
    auto* t = new QTimer(W.data());
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(t, &QTimer::timeout, W.data(), [W, t, clock, Fn] {
        if (!W) return;
        // Item indexes count from 0, so 1 is the slow item. After 20 seconds Fn is called
        // regardless: a run that never gets there then fails on what Fn records, and the test does
        // not hang.
        if ((W->Runner().executing() && W->Runner().curExecuteIdx() == 1) || clock->elapsed() > 20000) {
            // The timer is stopped before Fn runs. Fn clicks buttons and processes events, and a
            // timer still active would call it a second time from inside itself.
            t->stop();
            delete clock;
            t->deleteLater();
            Fn();
        }
    });
    t->start(20);
}

}  // namespace

TEST_F(ScriptEditor, RunPageButtonsStepStopAndShowTheLastItem)
{
    const QString db = NewDB("editor-runpage");
    const QString script = QFileInfo(db).absolutePath() + "/page.sql";
    WriteScriptFile(script, "INSERT INTO t(v) VALUES('a');\nSELECT * FROM t;\nINSERT INTO t(v) VALUES('b');\n");
    QPointer<TfrmKvdScript> w = OpenScriptEditor(db, script, "");
    ASSERT_TRUE(w);
    showPage(w, 1);
    EXPECT_EQ(texts(w->lblItemStats, 7), QStringList(7, ""));
    w->rbRunMode[1]->setChecked(true);
    // Both run buttons follow the mode, the one in the header and the one on the Run page, so
    // either can be used to step.
    EXPECT_EQ(w->btnRunPage->text(), "  Step");
    EXPECT_EQ(w->btnRun->text(), "  Step");
    EXPECT_EQ(w->btnRunToEndPage->toolTip(), "Run to End");
    w->rbStatsMode[3]->setChecked(true);

    // one step: the item's own figures, the run still open
    click(w->btnRunPage);
    // After one step the insert has been executed but not committed, so the run still holds the
    // write lock and another connection is refused.
    EXPECT_FALSE(othersCanWrite(db));
    QStringList item = texts(w->lblItemStats, 7);
    EXPECT_EQ(item[0], "1");
    EXPECT_EQ(item[1], "Success.");
    EXPECT_FALSE(item[2].isEmpty());
    EXPECT_GT(item[3].toInt(), 0);
    EXPECT_EQ(item[6], "1");
    // The item total is known from the start, while the figures that depend on the end of the run
    // still show their dashes.
    EXPECT_EQ(w->lblStats[0]->text(), "3");
    EXPECT_EQ(w->lblStats[4]->text(), "-- --- --- --- --.----");
    EXPECT_EQ(w->lblStats[7]->text(), "---");
    // Run to End runs the rest; User mode is asked, the responder commits
    click(w->btnRunToEndPage);
    item = texts(w->lblItemStats, 7);
    EXPECT_EQ(item[0], "3");
    EXPECT_EQ(item[6], "1");
    EXPECT_NE(w->lblStats[7]->text(), "---");
    EXPECT_EQ(w->lblStats[3]->text(), "2");
    EXPECT_TRUE(othersCanWrite(db));
    EXPECT_EQ(rowsIn(db, "SELECT count(*) FROM t"), 2);

    // a second run stopped after one step rolls back and keeps its last item's figures
    click(w->btnRunPage);
    EXPECT_FALSE(othersCanWrite(db));
    click(w->btnStop);
    EXPECT_EQ(rowsIn(db, "SELECT count(*) FROM t"), 2);
    EXPECT_TRUE(othersCanWrite(db));
    EXPECT_EQ(texts(w->lblItemStats, 2), QStringList({"1", "Success."}));
    const QString log = QString::fromUtf8(ReadAll(QFileInfo(script).absolutePath() + "/page.output.txt"));
    EXPECT_TRUE(log.contains("[Info]       Script failed - Rolling back...")) << log.toStdString();
    EXPECT_TRUE(log.contains("Transaction Rolled back.")) << log.toStdString();
    // Stop is a decision of the user, not an error. The log reports the rollback but must not have
    // the line that a failing item leaves.
    EXPECT_FALSE(log.contains("Failed to complete")) << log.toStdString();
    EXPECT_EQ(w->lblStatus->text(), "Transaction Rolled back.");

    // the Output page opens the log with its program
    FileOpens opens;
    // The FileOpens object has to exist before the click, as its list is what shows which file was
    // asked for.
    showPage(w, 2);
    click(w->btnOpenOutput);
    EXPECT_EQ(opens.Opened, QStringList({QFileInfo(script).absolutePath() + "/page.output.txt"}));
    w->close();
}

// A finished run keeps its figures on the Run page until another script is opened; that one's
// page is empty until its own run.
TEST_F(ScriptEditor, OpeningAnotherScriptEmptiesTheRunPage)
{
    const QString db = NewDB("editor-runpage-open");
    const QString folder = QFileInfo(db).absolutePath();
    const QString first = WriteScriptFile(folder + "/first.sql", "INSERT INTO t VALUES(1, 'a');\n");
    const QString outside = WriteScriptFile(folder + "/outside.sql", "SELECT 1;\nSELECT 2;\nSELECT 'three';\n");
    // The file dialog opened by the Open button gets the second script, and other questions get
    // Yes.
    setMessgResponder([&](const MessgPrompt& p) {
        prompts << p;
        return p.routine.contains("File") ? MessgAnswer::Files({outside}) : MessgAnswer::Yes();
    });
    QPointer<TfrmKvdScript> w = OpenScriptEditor(db, first, "");
    ASSERT_TRUE(w);
    w->rbEndMode[0]->setChecked(true);
    showPage(w, 1);
    click(w->btnRunPage);
    ASSERT_FALSE(w->Runner().running());
    // The second figure is the size of the script in bytes, line ends included: the INSERT line
    // has 29 characters and a newline, 30 in all. The script opened next has 10 + 10 + 16 = 36.
    EXPECT_EQ(texts(w->lblStats, 2), QStringList({"1", "30"}));
    EXPECT_NE(w->lblStats[6]->text(), "");
    EXPECT_EQ(texts(w->lblItemStats, 2), QStringList({"1", "Success."}));
    click(w->btnOpen);
    ASSERT_EQ(w->fScriptFile, QFileInfo(outside).absoluteFilePath());
    showPage(w, 1);
    // Checked before the new script has run: a figure left over here would belong to the script
    // opened before.
    EXPECT_EQ(texts(w->lblStats, 8), QStringList(8, ""));
    EXPECT_EQ(texts(w->lblItemStats, 7), QStringList(7, ""));
    click(w->btnRunPage);
    EXPECT_EQ(texts(w->lblStats, 2), QStringList({"3", "36"}));
    EXPECT_EQ(texts(w->lblItemStats, 2), QStringList({"3", "Success."}));
    w->close();
}

TEST_F(ScriptEditor, StopDuringAnItemEndsTheRunAfterIt)
{
    QString db;
    const QString script = slowScript("stop", db);
    QPointer<TfrmKvdScript> w = OpenScriptEditor(db, script, "");
    ASSERT_TRUE(w);
    w->rbEndMode[0]->setChecked(true);
    bool stoppedDuring = false;
    // The function captures locals by reference. That works because the click on Run below does
    // not return until the run is over, so they are still alive when the timer calls it.
    atSlowItem(w, [&] {
        stoppedDuring = w->Runner().executing();
        showPage(w, 1);
        click(w->btnStop);
    });
    click(w->btnRun);
    EXPECT_TRUE(stoppedDuring);
    EXPECT_FALSE(w->Runner().running());
    EXPECT_EQ(w->Runner().curExecuteIdx(), 2);   // the third item was taken, not run
    EXPECT_EQ(w->lblStatus->text(), "Transaction Rolled back.");
    // The first insert did execute, but in the same transaction, so stopping takes it back too.
    // The log must not mention the third item's SQL at all.
    EXPECT_EQ(rowsIn(db, "SELECT count(*) FROM t"), 0);
    EXPECT_TRUE(othersCanWrite(db));
    const QString log = QString::fromUtf8(ReadAll(QFileInfo(script).absolutePath() + "/stop.output.txt"));
    EXPECT_TRUE(log.contains("[Info]       Script failed - Rolling back...")) << log.toStdString();
    EXPECT_FALSE(log.contains("Failed to complete")) << log.toStdString();
    EXPECT_FALSE(log.contains("INSERT INTO t VALUES(2, 'b');")) << log.toStdString();
    w->close();
}

TEST_F(ScriptEditor, ClosingDuringARunRollsBackAndFreesTheWindow)
{
    QString db;
    const QString script = slowScript("close", db);
    QPointer<TfrmKvdScript> w = OpenScriptEditor(db, script, "");
    ASSERT_TRUE(w);
    w->rbEndMode[0]->setChecked(true);
    // closed while the slow item executes: hidden at once, the item interrupted
    bool hiddenAtClose = false, runningAtClose = false;
    // Closing happens from inside the run, while the click on Run further down is still on the
    // call stack. The window can therefore be hidden at once but must not be destroyed yet.
    atSlowItem(w, [&] {
        runningAtClose = w->Runner().executing();
        w->close();
        hiddenAtClose = !w->isVisible();
    });
    click(w->btnRun);
    EXPECT_TRUE(runningAtClose);
    EXPECT_TRUE(hiddenAtClose);
    // The object still exists when the click returns, since the run was using it until then. The
    // deletion follows once events are processed, which the wait below does for up to five
    // seconds.
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->Runner().running());
    QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 5000);
    EXPECT_EQ(rowsIn(db, "SELECT count(*) FROM t"), 0);
    EXPECT_TRUE(othersCanWrite(db));
    const QString log = QString::fromUtf8(ReadAll(QFileInfo(script).absolutePath() + "/close.output.txt"));
    EXPECT_TRUE(log.contains("Transaction Rolled back.")) << log.toStdString();
    // The closing line of 96 equals signs shows that the log was written to its end although the
    // window was already hidden.
    EXPECT_TRUE(log.trimmed().endsWith(QString(96, '='))) << log.right(200).toStdString();
    for (QWidget* t : QApplication::topLevelWidgets()) EXPECT_FALSE(qobject_cast<TKProgress*>(t) && t->isVisible());

    // closed between two steps: the run ends as Stop does and the window goes at once
    QPointer<TfrmKvdScript> s = OpenScriptEditor(db, script, "");
    ASSERT_TRUE(s);
    // In step mode the click returns with the run open and no item executing, so there is nothing
    // to interrupt and the close itself has to roll back.
    s->rbRunMode[1]->setChecked(true);
    click(s->btnRun);
    ASSERT_TRUE(s->Runner().running());
    s->close();
    QTRY_VERIFY_WITH_TIMEOUT(s.isNull(), 5000);
    EXPECT_EQ(rowsIn(db, "SELECT count(*) FROM t"), 0);
    EXPECT_TRUE(othersCanWrite(db));
}

TEST_F(ScriptEditor, ProgressWindowsOfTheCutAndTheRun)
{
    const int savedInterval = ProgressMinUpdateMs;
    // With no minimum time between updates the progress window shows even short phases, which the
    // watcher could otherwise miss. The variable is global, so the old value is put back once the
    // run is over.
    ProgressMinUpdateMs = 0;
    const QString db = NewDB("editor-progress");
    const QString script = QFileInfo(db).absolutePath() + "/progress.sql";
    QByteArray text;
    // The inserts take the indexes 0 to 399, which makes the slow item number 400, the index the
    // watcher and the final status refer to.
    for (int k = 0; k < 400; ++k) text += "INSERT INTO t VALUES(" + QByteArray::number(k) + ", 'a fairly long value');\n";
    text += kSlowItem;
    WriteScriptFile(script, text);
    // what each progress window shows; Cancel pressed once the slow item runs
    QStringList seen;
    QPointer<TfrmKvdScript> w;
    QTimer watch;
    // An interval of 0 fires each time the event loop has nothing else to do, so the watcher sees
    // the progress window whenever the work lets events through.
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TKProgress*>(t); p && p->isVisible()) {
                const QString s = p->lblProgHeader->text() + " | " + p->lblProgItemSub->text() + " | " +
                                  (p->btnCancel->isVisible() ? "Cancel" : "no Cancel");
                if (!seen.contains(s)) seen << s;
                // While the script is still being loaded w is null, because OpenScriptEditor has
                // not returned yet. The check of w lets the same watcher serve both the loading
                // and the run.
                if (w && w->Runner().curExecuteIdx() == 400 && p->btnCancel->isVisible() &&
                    p->lblProgItemSub->text() == "Preparation - Please wait...")
                    QTest::mouseClick(p->btnCancel, Qt::LeftButton);
            }
    });
    watch.start();
    // Assigned here and declared above, since the watcher needs the variable during this very
    // call.
    w = OpenScriptEditor(db, script, "");
    ASSERT_TRUE(w);
    EXPECT_TRUE(seen.contains("Loading Script | Reading Script... | no Cancel")) << seen.join('\n').toStdString();
    seen.clear();
    w->rbEndMode[0]->setChecked(true);
    click(w->btnRun);
    watch.stop();
    ProgressMinUpdateMs = savedInterval;
    EXPECT_TRUE(seen.contains("Running Script \"progress.sql\" | Preparation - Please wait... | Cancel"))
        << seen.join('\n').toStdString();
    // The word interrupted is SQLite's own message for a statement that was broken off. The 400
    // inserts before it belong to the same transaction and go with it.
    EXPECT_EQ(w->lblStatus->text(), "Failed to complete: Script Failed in Item 400: interrupted");
    EXPECT_EQ(rowsIn(db, "SELECT count(*) FROM t"), 0);
    EXPECT_TRUE(othersCanWrite(db));
    for (QWidget* t : QApplication::topLevelWidgets()) EXPECT_FALSE(qobject_cast<TKProgress*>(t) && t->isVisible());
    w->close();
}

// A wait on a lock shows itself and ends at Cancel: a lock held by another process, and the
// script's own attachment of its target (a second lock of the same file).
TEST_F(ScriptEditor, CancelEndsAWaitOnALock)
{
    // In the second case the script blocks itself. Its first insert holds the write lock, and the
    // attached name is a second handle on the same file that waits for that lock. It can never be
    // released while the run waits, so only Cancel ends it.
    struct Case { const char* name; bool otherProcess; const char* script; };
    const Case cases[] = {
        {"another process holds the file", true, "INSERT INTO t VALUES(1, 'a');\n"},
        {"the script attaches its target", false,
         "INSERT INTO t VALUES(1, 'a');\nATTACH '%1' AS again;\nINSERT INTO again.t VALUES(2, 'b');\n"},
    };
    for (const Case& c : cases) {
        // The distance from the start of the array is the index of the case, which gives the cases
        // folders of their own, editor-lock-0 and editor-lock-1.
        const QString db = NewDB(QString("editor-lock-%1").arg(&c - cases));
        const QString script = QFileInfo(db).absolutePath() + "/lock.sql";
        WriteScriptFile(script, QString::fromLatin1(c.script).replace("%1", db).toUtf8());
        QPointer<TfrmKvdScript> w = OpenScriptEditor(db, script, "");
        ASSERT_TRUE(w) << c.name;
        w->rbEndMode[0]->setChecked(true);
        QProcess holder;
        if (c.otherProcess) {
            holder.start("sqlite3", {db});
            ASSERT_TRUE(holder.waitForStarted()) << c.name;
            // The SELECT serves as a signal. The shell works through its input in order, so once
            // its output arrives the exclusive lock is held and the run can be started against it.
            holder.write("BEGIN EXCLUSIVE;\nSELECT 'locked';\n");
            ASSERT_TRUE(holder.waitForReadyRead(5000)) << c.name;
        }
        // Cancel clicked once the wait has shown for a while
        QString waiting;
        QElapsedTimer shown, sinceCancel;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget* t : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<TKProgress*>(t);
                    p && p->isVisible() && p->lblProgItemSub->text().startsWith("Waiting for a lock on ")) {
                    waiting = p->lblProgItemSub->text();
                    if (!shown.isValid()) shown.start();
                    // Cancel waits until the message has been up for more than 300 ms, so the wait
                    // is a lasting one. sinceCancel doubles as the mark that the click was made:
                    // it is started just before the click, and later ticks do not press again.
                    if (!sinceCancel.isValid() && shown.elapsed() > 300 && p->btnCancel->isVisible()) {
                        sinceCancel.start();
                        QTest::mouseClick(p->btnCancel, Qt::LeftButton);
                    }
                }
        });
        watch.start();
        click(w->btnRun);
        // Read as soon as the run returns, this is the time the run needed to react to Cancel. If
        // Cancel was never pressed it is -1 and the first of the two limits fails.
        const qint64 afterCancel = sinceCancel.isValid() ? sinceCancel.elapsed() : -1;
        watch.stop();
        EXPECT_EQ(waiting, "Waiting for a lock on target.db") << c.name;
        EXPECT_GE(afterCancel, 0) << c.name;
        EXPECT_LT(afterCancel, 1000) << c.name;
        EXPECT_FALSE(w->Runner().running()) << c.name;
        EXPECT_EQ(w->Runner().runData().ExecuteResult, 3) << c.name;
        if (c.otherProcess) {
            // The other process must let go before the rows are counted, as its exclusive lock
            // would keep the count from being read.
            holder.write("ROLLBACK;\n.quit\n");
            holder.closeWriteChannel();
            EXPECT_TRUE(holder.waitForFinished(5000)) << c.name;
        }
        EXPECT_EQ(rowsIn(db, "SELECT count(*) FROM t"), 0) << c.name;
        TSQLite3Database check;
        ASSERT_TRUE(check.Open(db, 0, true, true, false));
        QString ok;
        EXPECT_TRUE(check.QuerySingleValue(ok, "PRAGMA integrity_check;"));
        EXPECT_EQ(ok, "ok") << c.name;
        check.Close();
        EXPECT_TRUE(othersCanWrite(db)) << c.name;
        for (QWidget* t : QApplication::topLevelWidgets()) EXPECT_FALSE(qobject_cast<TKProgress*>(t) && t->isVisible());
        w->close();
    }
}

// A COMMIT hidden behind comments ends nothing: a Test run leaves the file as it was.
TEST_F(ScriptEditor, ATestRunKeepsTheFileWhateverTheCommitsSpelling)
{
    // SQLite accepts both spellings as the end of a transaction: a comment may stand before COMMIT
    // or in place of a blank, keywords ignore case, and END TRANSACTION may carry a name. If
    // either got through to the database, the first insert would be stored for good.
    const char* scripts[] = {"INSERT INTO t VALUES(1, 'a');\n/* finish */\nCOMMIT;\nINSERT INTO t VALUES(2, 'b');\n",
                             "INSERT INTO t VALUES(1, 'a');\neNd/**/tRaNsAcTiOn x;\nINSERT INTO t VALUES(2, 'b');\n"};
    for (const char* text : scripts) {
        const QString db = NewDB(QString("editor-test-commit-%1").arg(&text - scripts));
        const QString script = QFileInfo(db).absolutePath() + "/commit.sql";
        WriteScriptFile(script, text);
        // The whole file is compared byte by byte, which is stricter than counting rows: a commit
        // that was undone by a later change would still alter the file.
        const QByteArray before = ReadAll(db);
        QPointer<TfrmKvdScript> w = OpenScriptEditor(db, script, "");
        ASSERT_TRUE(w) << text;
        // End mode 1 is the test run, which rolls back when the script has ended.
        w->rbEndMode[1]->setChecked(true);
        click(w->btnRun);
        EXPECT_FALSE(w->Runner().running()) << text;
        EXPECT_EQ(w->lblStatus->text(), "Transaction Rolled back.") << text;
        EXPECT_EQ(ReadAll(db), before) << text;
        EXPECT_TRUE(othersCanWrite(db)) << text;
        w->close();
    }
}

// A commit that waits on another process's reader and is cancelled or stopped rolls the run
// back: the file is free again and the status says what happened.
TEST_F(ScriptEditor, ACommitCancelledOrStoppedRollsBack)
{
    for (const bool stop : {false, true}) {
        const QString db = NewDB(stop ? "editor-commit-stop" : "editor-commit-cancel");
        const QString script = QFileInfo(db).absolutePath() + "/commit.sql";
        WriteScriptFile(script, "INSERT INTO t VALUES(1, 'a');\n");
        QPointer<TfrmKvdScript> w = OpenScriptEditor(db, script, "");
        ASSERT_TRUE(w);
        w->rbEndMode[0]->setChecked(true);
        QProcess reader;
        reader.start("sqlite3", {db});
        ASSERT_TRUE(reader.waitForStarted());
        // The SELECT inside the transaction keeps a read lock until that transaction ends. The
        // editor's insert can go ahead beside it, but the commit needs the file to itself, so the
        // wait begins only there.
        reader.write("BEGIN;\nSELECT count(*) FROM t;\n");
        ASSERT_TRUE(reader.waitForReadyRead(5000));
        bool pressed = false;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget* t : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<TKProgress*>(t); !pressed && p && p->isVisible() &&
                                                          p->lblProgItemSub->text().startsWith("Waiting for a lock on ")) {
                    // Marked before the click, because the click may process events and bring the
                    // timer back in here while the progress window is still up.
                    pressed = true;
                    QTest::mouseClick(stop ? w->btnStop : p->btnCancel, Qt::LeftButton);
                }
        });
        watch.start();
        click(w->btnRun);
        watch.stop();
        EXPECT_TRUE(pressed) << stop;
        EXPECT_FALSE(w->Runner().running()) << stop;
        // After a failed commit SQLite leaves the transaction open. The run has to roll it back
        // itself, or the file would stay locked behind a window that looks finished.
        EXPECT_FALSE(w->runInTransaction()) << stop;
        EXPECT_EQ(w->lblStatus->text(),
                  "Failed to Commit: DB Error: database is locked - the Script's changes were rolled back")
            << stop;
        reader.write("ROLLBACK;\n.quit\n");
        reader.closeWriteChannel();
        EXPECT_TRUE(reader.waitForFinished(5000));
        EXPECT_EQ(rowsIn(db, "SELECT count(*) FROM t"), 0) << stop;
        EXPECT_TRUE(othersCanWrite(db)) << stop;
        w->close();
    }
}

// The shell's own dump of Chinook runs through the editor into an empty file and gives every
// table the shell's .read of it gives.
TEST_F(ScriptEditor, TheShellsDumpRunsAsTheShellReadsIt)
{
    const QString chinook = ChinookCopy("editor-dump");
    ASSERT_FALSE(chinook.isEmpty());
    const QString folder = QFileInfo(chinook).absolutePath();
    const QString dump = folder + "/chinook.sql", target = folder + "/target.db", copy = folder + "/copy.db";
    // Gives the shell's error output, so an empty string means it ran, ended normally with code 0
    // and had nothing to report. A start that fails, a timeout or another exit code gives the word
    // failed.
    auto shell = [](const QStringList& Args, const QString& Out = QString()) {
        QProcess p;
        if (!Out.isEmpty()) p.setStandardOutputFile(Out);
        p.start("sqlite3", Args);
        const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        return ok ? QString::fromUtf8(p.readAllStandardError()) : QStringLiteral("failed");
    };
    ASSERT_EQ(shell({chinook, ".dump"}, dump), "");
    // The dump brings its own BEGIN TRANSACTION, which SQLite refuses inside a transaction that is
    // already open. The assertion makes sure the script really contains that case.
    ASSERT_TRUE(ReadAll(dump).startsWith("PRAGMA foreign_keys=OFF;\nBEGIN TRANSACTION;\n"));
    {   // an empty database: a header and no table
        TSQLite3Database d;
        ASSERT_TRUE(d.Open(target, 0, false, false, false));
        // SQLite writes nothing to a new file until something is stored. Creating and dropping a
        // table leaves a file with a valid header and an empty schema.
        ASSERT_TRUE(d.Execute("CREATE TABLE x(a);"));
        ASSERT_TRUE(d.Execute("DROP TABLE x;"));
    }
    QPointer<TfrmKvdScript> w = OpenScriptEditor(target, dump, "");
    ASSERT_TRUE(w);
    w->rbEndMode[0]->setChecked(true);
    click(w->btnRun);
    EXPECT_EQ(w->Runner().runData().vErr, "");
    EXPECT_EQ(w->lblStatus->text(), "Transaction Committed.");
    w->close();
    QApplication::processEvents();

    ASSERT_EQ(shell({copy, ".read " + dump}), "");
    QProcess diff;
    // sqldiff prints the SQL that would turn the first database into the second. No output and
    // exit code 0 mean that both hold the same content.
    diff.start("sqldiff", {copy, target});
    ASSERT_TRUE(diff.waitForFinished(60000));
    EXPECT_EQ(diff.exitCode(), 0);
    EXPECT_EQ(diff.readAll(), "");
    EXPECT_EQ(rowsIn(target, "SELECT count(*) FROM Track"), 3503);
    EXPECT_EQ(rowsIn(target, "SELECT count(*) FROM sqlite_master WHERE type = 'table'"), 11);
    TSQLite3Database check;
    ASSERT_TRUE(check.Open(target, 0, true, true, false));
    QString ok;
    EXPECT_TRUE(check.QuerySingleValue(ok, "PRAGMA integrity_check;"));
    EXPECT_EQ(ok, "ok");
}

// After a run the list holds what a full refill gives: here the edit stored at the Run click.
TEST_F(ScriptEditor, TheListAfterARunShowsTheStoredEdit)
{
    const QString db = NewDB("editor-refill");
    const QString script = QFileInfo(db).absolutePath() + "/refill.sql";
    WriteScriptFile(script, "SELECT 1;\nSELECT 2,\n  'two lines';\nSELECT 3;\n");
    QPointer<TfrmKvdScript> w = OpenScriptEditor(db, script, "");
    ASSERT_TRUE(w);
    w->rbEndMode[0]->setChecked(true);
    clickRow(w, 2);
    type(w, "SELECT 22;");
    // The typed text has not been stored when Run is pressed, so the click has to store it before
    // the run begins.
    click(w->btnRun);
    EXPECT_EQ(w->lblStatus->text(), "Transaction Committed.");
    auto cells = [&] {
        QStringList all;
        for (int r = 0; r < w->fRunGrid.RowCount(); ++r) all << w->fRunGrid.RowList(r).join('|');
        return all;
    };
    // The rows are copied as the run left them, the heading included, before setItemList fills the
    // list afresh. Any row the run failed to update shows up as a difference between the two.
    const QStringList after = cells();
    EXPECT_EQ(w->fRunGrid.Cells(4, 2), "SELECT 22;");
    w->setItemList();
    EXPECT_EQ(after, cells());
    w->fModified = false;
    w->close();
}

TEST_F(ScriptEditor, OpenTakesTheScriptOfALogOrParameterFile)
{
    const QString db = NewDB("editor-open");
    const QString folder = QFileInfo(db).absolutePath();
    WriteScriptFile(folder + "/first.sql", "SELECT 1;\n");
    for (const char* f : {"x.sql", "x.output.txt", "x.param.txt", "y.sql", "y.txt", "z.txt"})
        WriteScriptFile(folder + "/" + f, "SELECT '" + QByteArray(f) + "';\n");
    QPointer<TfrmKvdScript> w = OpenScriptEditor(db, folder + "/first.sql", "");
    ASSERT_TRUE(w);
    struct Case { const char* chosen; const char* opened; };
    // A log or parameter file leads to the script it is named after, and a plain .txt does so too
    // if a .sql of that name exists. There is no z.sql, so z.txt is opened itself.
    const Case cases[] = {{"x.output.txt", "x.sql"}, {"x.param.txt", "x.sql"}, {"y.txt", "y.sql"}, {"z.txt", "z.txt"}};
    for (const Case& c : cases) {
        setMessgResponder([&](const MessgPrompt& p) {
            // Questions other than the file dialog are answered No, and the prompts are not
            // recorded here.
            return p.routine.contains("File") ? MessgAnswer::Files({folder + "/" + c.chosen}) : MessgAnswer::No();
        });
        click(w->btnOpen);
        EXPECT_EQ(w->fScriptFile, folder + "/" + c.opened) << c.chosen;
    }
    w->close();
}

TEST_F(ScriptEditor, EditedParameterReachesTheRunAndTheParameterFile)
{
    const QString db = NewDB("editor-params");
    const QString folder = QFileInfo(db).absolutePath();
    const QString script = folder + "/city.sql";
    // The marker stands inside the quotes and is replaced as text. The quotes stay where they are,
    // so the value is entered as plain Oslo and reaches SQLite as a string.
    WriteScriptFile(script, "INSERT INTO t VALUES(1, '<@ City @>');\n");
    QPointer<TfrmKvdScript> w = OpenScriptEditor(db, script, "");
    ASSERT_TRUE(w);
    showPage(w, 1);
    TStringGridView* v = w->vlstScriptParams;
    ASSERT_TRUE(v->isVisible() && v->width() > 0);
    // The view's model has no heading row, unlike fParamGrid. Its row 0 is row 1 of the grid,
    // where the last check of this test finds the value again in column 1.
    const QModelIndex value = v->model()->index(0, 1);
    EXPECT_EQ(v->model()->data(v->model()->index(0, 0)).toString(), "City");
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(value).center());
    // The first key opens the cell's edit box and becomes its first character. The box does not
    // exist before that, so it is looked up afterwards and given the rest, and Return stores the
    // value.
    QTest::keyClick(v, 'O');
    auto* edit = v->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "slo");
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
    w->rbEndMode[0]->setChecked(true);
    click(w->btnRunPage);
    EXPECT_EQ(rowsIn(db, "SELECT count(*) FROM t WHERE v = 'Oslo'"), 1);
    EXPECT_TRUE(ReadAll(folder + "/city.output.txt").contains("INSERT INTO t VALUES(1, 'Oslo');"));
    click(w->btnSave);
    // Saving the script writes the parameters beside it, as one name=value line with CRLF. The
    // next window reads that file, which is how the value comes back.
    EXPECT_EQ(ReadAll(folder + "/city.param.txt"), "City=Oslo\r\n");
    w->close();
    QApplication::processEvents();
    QPointer<TfrmKvdScript> again = OpenScriptEditor(db, script, "");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->fParamGrid.Cells(1, 1), "Oslo");
    again->close();
}

TEST_F(ScriptEditor, PreferredEditorIsChosenKeptAndRemoved)
{
    const QString db = NewDB("editor-preferred");
    const QString folder = QFileInfo(db).absolutePath();
    const QString script = WriteScriptFile(folder + "/pref.sql", "SELECT 1;\n");
    const QString stub = WriteScriptFile(folder + "/stub-editor", "#!/bin/sh\n");
    QFile::setPermissions(stub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QPointer<TfrmKvdScript> w = OpenScriptEditor(db, script, "");
    ASSERT_TRUE(w);
    showPage(w, 1);
    // The button sits in a scrolled area and may be out of view at this window size. It is brought
    // into view so that the click hits it.
    w->sbRunOptions->ensureWidgetVisible(w->btnSelectEditor);
    setMessgResponder([&](const MessgPrompt& p) {
        prompts << p;
        return p.routine.contains("File") ? MessgAnswer::Files({stub}) : MessgAnswer::Ok();
    });
    click(w->btnSelectEditor);
    EXPECT_EQ(w->edtScriptEditor->text(), stub);
    EXPECT_EQ(ConfigGetStr("ScriptEditor", ""), stub);
    w->close();
    QApplication::processEvents();
    // the next window shows it; a cancelled search offers to remove it
    QPointer<TfrmKvdScript> again = OpenScriptEditor(db, script, "");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->edtScriptEditor->text(), stub);
    showPage(again, 1);
    again->sbRunOptions->ensureWidgetVisible(again->btnSelectEditor);
    prompts.clear();
    setMessgResponder([&](const MessgPrompt& p) {
        prompts << p;
        // The search for a program is cancelled and the question that follows is answered Yes.
        // That makes exactly two prompts, the second being the offer to remove the editor.
        return p.routine.contains("File") ? MessgAnswer::Cancel() : MessgAnswer::Yes();
    });
    click(again->btnSelectEditor);
    ASSERT_EQ(prompts.size(), 2);
    EXPECT_EQ(prompts[1].header, "File search cancelled");
    EXPECT_EQ(prompts[1].message, "Would you like to remove the current script Editor?\n(" + stub + ")");
    EXPECT_EQ(again->edtScriptEditor->text(), "");
    EXPECT_EQ(ConfigGetStr("ScriptEditor", "x"), "");
    again->close();
}

TEST_F(ScriptEditor, LongItemsShowShortAndNothingIsAddedWithoutARow)
{
    const QString db = NewDB("editor-long");
    const QString script = QFileInfo(db).absolutePath() + "/long.sql";
    QByteArray words;
    // Sixty lines make an item far longer than the list shows. Its line breaks and indents are
    // folded to single blanks, so the cell begins with SELECT col0, col1, and the cell text is at
    // most 148 characters long.
    for (int k = 0; k < 60; ++k) words += "  col" + QByteArray::number(k) + ",\n";
    WriteScriptFile(script, "SELECT\n" + words + "  1 FROM t;\nSELECT 2;\n");
    QPointer<TfrmKvdScript> w = OpenScriptEditor(db, script, "");
    ASSERT_TRUE(w);
    const QString shown = w->fRunGrid.Cells(4, 1);
    EXPECT_LE(shown.size(), 148);
    EXPECT_TRUE(shown.startsWith("SELECT col0, col1, col2,")) << shown.toStdString();
    const QStringList lines = KvdScriptLog::ItemTextLines(shown);
    EXPECT_EQ(lines.size(), 2);
    // no selected row: New Item adds nothing
    w->fSelRow = -1;
    click(w->btnNewItem);
    EXPECT_EQ(w->fRunGrid.RowCount(), 3);
    w->close();
}

TEST_F(ScriptEditor, AGivenTextIsCutAgainWithinTheSameSecond)
{
    const QString db = NewDB("editor-given");
    // The two windows follow each other so quickly that file times in whole seconds could be
    // equal. Each must still show the text it was given and not the items of the one before.
    for (const char* text : {"SELECT 'first';", "SELECT 'second';"}) {
        QPointer<TfrmKvdScript> w = OpenScriptEditor(db, "", text);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->fRunGrid.Cells(4, 1), text);
        w->close();
        QApplication::processEvents();
    }
}

TEST_F(ScriptEditor, ProjectWindowItemsOpenTheEditorOnTheirFile)
{
    InstallToolHooks();
    const QString db = ChinookCopy("editor-project");
    projecttest::Program p({db});
    TfrmKvdOview* o = p.o;
    ASSERT_TRUE(o);
    // Looks for a visible editor on this test's database. Events are processed first so that a
    // window just requested has appeared. Each editor is closed before the next one is opened, or
    // the search could return the old one.
    auto editorOn = [&]() -> TfrmKvdScript* {
        QApplication::processEvents();
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* s = qobject_cast<TfrmKvdScript*>(t); s && s->isVisible() && s->fDBFile == QFileInfo(db).absoluteFilePath())
                return s;
        return nullptr;
    };
    // the file list's pop-up item
    o->lbDBFiles->clearSelection();
    o->lbDBFiles->setCurrentRow(0);
    // The handler that prepares the pop-up is called directly. It has to run before the item's
    // enabled state is read, since that state depends on the selected file.
    o->puDBFilesPopup();
    ASSERT_TRUE(o->puDBFilesScriptEditor1->isEnabled());
    o->puDBFilesScriptEditor1->trigger();
    TfrmKvdScript* first = editorOn();
    ASSERT_NE(first, nullptr);
    first->close();
    QApplication::processEvents();
    // the project's database menu
    o->openDBMenu();
    TMenuItem* item = o->mnuProjectDatabases->Items(0)->Items(1);
    // The entry is reached by its position in the menu, so its caption is checked before it is
    // triggered.
    ASSERT_EQ(item->Caption(), "Open Script Processor for Database");
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    TfrmKvdScript* second = editorOn();
    ASSERT_NE(second, nullptr);
    second->close();
    QApplication::processEvents();
}

// Closing the program while a script editor's Step run is inside its transaction asks first,
// naming the file; No keeps the program and the run, whose rows are still the run's to commit.
TEST_F(ScriptEditor, ProgramCloseAsksWhileAStepRunIsOpen)
{
    InstallToolHooks();
    const QString db = ChinookCopy("editor-closeask", "Chinook.db");
    const QString script = QFileInfo(db).absolutePath() + "/step.sql";
    WriteScriptFile(script, "INSERT INTO Genre(Name) VALUES('step one');\nINSERT INTO Genre(Name) VALUES('step two');\n");
    projecttest::Program p({db});
    QPointer<TfrmKvdScript> w = OpenScriptEditor(db, script, "");
    ASSERT_TRUE(w);
    w->rbRunMode[1]->setChecked(true);
    // In step mode this runs the first insert and stops, leaving the transaction open with one
    // uncommitted row.
    click(w->btnRun);
    ASSERT_TRUE(w->runInTransaction());
    QStringList asked;
    // The modal question about closing gets No, which must keep the program open. The exact list
    // compared below also proves that it is asked once.
    setMessgResponder([&](const MessgPrompt& p) {
        asked << p.header + ": " + p.message;
        return p.modal ? MessgAnswer::No() : MessgAnswer::Ok();
    });
    p.o->Close();
    QApplication::processEvents();
    EXPECT_EQ(asked, QStringList({"Uncommitted Changes: Uncommitted changes in: Chinook.db. Close and roll them back?"}));
    ASSERT_TRUE(p.o);
    EXPECT_TRUE(p.o->isVisible());
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->runInTransaction());
    // the run goes on to its end and commits
    setMessgResponder([](const MessgPrompt& p) { return p.HasButton(mrYes) ? MessgAnswer::Yes() : MessgAnswer::Ok(); });
    showPage(w, 1);
    click(w->btnRunToEndPage);
    EXPECT_FALSE(w->runInTransaction());
    // Both rows are there: the one inserted before the refused close and the one the rest of the
    // run added.
    EXPECT_EQ(rowsIn(db, "SELECT count(*) FROM Genre WHERE Name LIKE 'step %'"), 2);
    w->close();
}

// At the window's default size a long status wraps below the file names, a word longer than its
// room broken at the line's end, and the header's buttons keep their captions whole and apart.
TEST_F(ScriptEditor, LongStatusTextsWrapAndLeaveTheHeaderButtonsWhole)
{
    const QString db = NewDB("editor-long-status");
    const QString folder = QFileInfo(db).absolutePath() + "/scripts";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString script = WriteScriptFile(folder + "/long-status.sql", "SELECT 1;\n");
    const QString params = folder + "/long-status.param.txt";
    // The folder makes the parameter file unreadable as a file, and its long path gives the first
    // status text that needs more than one line.
    ASSERT_TRUE(QDir().mkpath(params));   // a folder where the parameter file would be
    QPointer<TfrmKvdScript> w = OpenScriptEditor(db, script, "");
    ASSERT_TRUE(w);
    w->resize(983, 562);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));

    QList<QPushButton*> header;
    // The header is whatever visible button lies above the pages. The positions are mapped to the
    // window because the buttons may sit in nested containers.
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->isVisible() && b->mapTo(w.data(), QPoint()).y() < w->pgMain->y()) header << b;
    ASSERT_EQ(header.size(), 11);
    QList<int> heights;   // the header's, above the pages
    // Run after each status change, as a new text can change the number of lines and with it the
    // place of everything below. The header buttons found above are reused, so one that a long
    // text squeezes or covers is still checked.
    auto expectWhole = [&](const QString& Status, bool Long) {
        QApplication::processEvents();
        TStatusLabel* l = w->lblStatus;
        ASSERT_EQ(l->text(), Status);
        EXPECT_EQ(l->LineCount(l->width()) > 1, Long);
        EXPECT_TRUE(l->ShownWhole());
        // The shown lines joined together must give the full text, so nothing was cut off or
        // replaced by dots. Blanks at a line's end are left out of the width check, as they may
        // hang over the edge unseen.
        EXPECT_EQ(l->ShownLines().join(QString()), Status);
        for (const QString& line : l->ShownLines())
            EXPECT_LE(l->fontMetrics().horizontalAdvance(line.trimmed()), l->contentsRect().width()) << line;
        // The visible region is smaller than the label if another widget covers it or its parent
        // clips it. The same test is applied to the four file names below.
        EXPECT_EQ(l->visibleRegion().boundingRect(), l->rect());
        EXPECT_EQ(l->toolTip(), "");
        const QRect status(l->mapTo(w.data(), QPoint()), l->size());
        EXPECT_LE(status.bottom(), w->pgMain->y());
        for (QLabel* f : {w->lblDBFile, w->lblScriptFile, w->lblParamsFile, w->lblOutputFile}) {
            EXPECT_EQ(f->visibleRegion().boundingRect(), f->rect()) << f->text();
            EXPECT_LE(f->heightForWidth(f->width()), f->height()) << f->text();
        }
        for (QPushButton* b : header) {
            const QRect at(b->mapTo(w.data(), QPoint()), b->size());
            EXPECT_TRUE(w->rect().contains(at)) << b->text();
            EXPECT_FALSE(at.intersects(status)) << b->text();
            // Each button is compared with all the others. The pair of a button with itself is let
            // through, since it would always overlap.
            for (QPushButton* o : header) {
                const QRect other(o->mapTo(w.data(), QPoint()), o->size());
                EXPECT_TRUE(o == b || !at.intersects(other)) << b->text() << " on " << o->text();
            }
            // the caption within the face the style leaves for it
            QStyleOptionButton opt;
            opt.initFrom(b);
            opt.text = b->text();
            // The style gives the area left for the caption once frame and margins are taken off,
            // which is narrower than the button. The caption's width has to fit into that.
            const QRect face = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
            EXPECT_GE(face.width(), b->fontMetrics().horizontalAdvance(b->text())) << b->text();
        }
        // The pages begin where the header ends, so their top edge records how high the header was
        // for this status.
        heights << w->pgMain->y();
    };

    // the parameter file passed over; the script opens
    expectWhole("The parameter file is not a regular file: " + params, true);
    ASSERT_TRUE(QDir(params).removeRecursively());

    // a script that is no longer a regular file, reloaded
    ASSERT_TRUE(QFile::remove(script));
    // A folder now has the script's name, so the path exists but cannot be read as a script when
    // it is reloaded.
    ASSERT_TRUE(QDir().mkpath(script));
    click(w->btnReload);
    expectWhole("The script is not a regular file: " + script, true);

    // a name longer than the status's room, in a failed run's text
    ASSERT_TRUE(QDir(script).removeRecursively());
    const QString table = "a_table_name_without_any_blanks_that_is_longer_than_the_room_of_the_status_line";
    WriteScriptFile(script, "SELECT * FROM " + table.toUtf8() + ";\n");
    click(w->btnReload);
    // Guards the premise: if the name fitted into the label with the font in use, breaking inside
    // a word would not be tested at all.
    ASSERT_GT(w->lblStatus->fontMetrics().horizontalAdvance(table), w->lblStatus->width());
    w->rbEndMode[0]->setChecked(true);
    click(w->btnRun);
    expectWhole("Failed to complete: Script Failed in Item 0: DB Error: no such table: " + table, true);

    // a short text takes one line, the header its height again
    click(w->btnSave);
    expectWhole("Success saving Script File.", false);
    // The three long texts come first in the list and the short one last. Each of the three must
    // have made the header higher, which also shows that it shrinks again afterwards.
    for (int h : heights.mid(0, 3)) EXPECT_GT(h, heights.last());
    w->close();
}
