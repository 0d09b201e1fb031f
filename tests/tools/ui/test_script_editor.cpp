// The script editor window offscreen: opening, failures, the item list, Save and a run.
#include "Dialogs.h"
#include "ScriptTestUtil.h"
#include "KvdMain.h"
#include "TMenuItem.h"
#include "KvdScript.h"
#include "KvdToolHooks.h"
#include "KvdTools.h"
#include "StdToolsSettings.h"
#include "SynEdit.h"
#include "TStringGridView.h"
#include "testmain.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

QString NewDB(const QString& Folder, const char* SQL = "CREATE TABLE t(id INTEGER PRIMARY KEY, v);")
{
    const QString f = NewTestFolder(Folder) + "/target.db";
    TSQLite3Database d;
    EXPECT_TRUE(d.Open(f, 0, false, false, false));
    EXPECT_TRUE(d.Execute(SQL));
    d.Close();
    return f;
}

struct ScriptEditor : ::testing::Test {
    QList<MessgPrompt> prompts;
    void SetUp() override
    {
        setMessgResponder([this](const MessgPrompt& p) {
            prompts << p;
            return p.HasButton(mrYes) ? MessgAnswer::Yes() : MessgAnswer::Ok();
        });
    }
    void TearDown() override { setMessgResponder({}); }
    static void click(QPushButton* b)
    {
        ASSERT_TRUE(b->isVisible() && b->width() > 0 && b->height() > 0) << b->text().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    static void clickRow(TfrmKvdScript* w, int row)
    {
        const QModelIndex ix = w->sgRun->model()->index(row, 4);
        const QRect r = w->sgRun->visualRect(ix);
        ASSERT_TRUE(r.isValid() && r.height() > 0);
        QTest::mouseClick(w->sgRun->viewport(), Qt::LeftButton, {}, r.center());
    }
    static void type(TfrmKvdScript* w, const QString& text)
    {
        w->memSQL->setFocus();
        w->memSQL->selectAll();
        QTest::keyClicks(w->memSQL, text);
    }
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
    QPointer<TfrmKvdScript> w = OpenScriptEditor(db, "", "");
    ASSERT_TRUE(w);
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString file = QDir(docs).filePath("SQLiteAutoScript.sql");
    EXPECT_EQ(ReadAll(file), "SELECT * FROM Main.sqlite_master; SELECT * FROM \"sqlite_temp_master\" WHERE 1;");
    EXPECT_EQ(w->fRunGrid.RowCount(), 3);
    EXPECT_EQ(w->lblStatus->text(), "Loaded 2 Script items.");
    EXPECT_EQ(ConfigGetStr("SPtargetLastScript", ""), QFileInfo(file).absoluteFilePath());
    clickRow(w, 1);
    type(w, "SELECT 42;");
    click(w->btnSave);
    EXPECT_EQ(ReadAll(file), "SELECT 42;\r\n\r\nSELECT * FROM \"sqlite_temp_master\" WHERE 1;\r\n\r\n");
    w->close();
    QApplication::processEvents();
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
    WriteScriptFile(text, "just some text, not a database at all, long enough for a header of one hundred bytes......."
                    "..........................................");
    EXPECT_EQ(OpenScriptEditor(missing, "", ""), nullptr);
    EXPECT_EQ(OpenScriptEditor(text, "", ""), nullptr);
    EXPECT_EQ(notices(), QStringList({"Failed to Initialize Script: File not found: " + missing,
                                      "Failed to Initialize Script: Not a valid SQLite3 file: " + text}));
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
    clickRow(w, 2);
    click(w->btnDelItem);
    clickRow(w, 3);
    type(w, "SELECT 33;");
    clickRow(w, 1);
    auto styleOf = [&](int row) {
        return KvdScriptLog::ItemCellStyle(w->fRunGrid.Cells(2, row), w->fRunGrid.Cells(3, row));
    };
    EXPECT_EQ(styleOf(2).StatusText, "Deleted");
    EXPECT_EQ(styleOf(2).StatusColor, 0xC06000);
    EXPECT_EQ(styleOf(3).StatusText, "Changed");
    EXPECT_EQ(styleOf(3).StatusColor, 0x0080A0);
    click(w->btnNewItem);
    EXPECT_EQ(w->fRunGrid.Cells(4, 2), "-- New Script Item");
    EXPECT_EQ(w->fSelRow, 2);
    QApplication::clipboard()->setText("SELECT 'p1'; SELECT 'p2';");
    clickRow(w, 1);
    w->btnNewItemClick(1);
    EXPECT_EQ(w->fRunGrid.Cells(4, 2), "SELECT 'p1';");
    EXPECT_EQ(w->fRunGrid.Cells(4, 3), "SELECT 'p2';");
    w->fModified = false;
    w->close();
}

TEST_F(ScriptEditor, RunWritesTheLogAndShowsIt)
{
    const QString db = NewDB("editor-run");
    const QString script = QFileInfo(db).absolutePath() + "/run.sql";
    WriteScriptFile(script, "INSERT INTO t VALUES(<@ Id DEFAULT 5 @>, 'x');\nSELECT * FROM t;\n");
    QPointer<TfrmKvdScript> w = OpenScriptEditor(db, script, "");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->lblParamCount->text(), "1");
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
    w->pgMain->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_TRUE(w->lblStats[0]->isVisible());
    EXPECT_EQ(w->lblStats[0]->text(), "2");
    EXPECT_NE(w->lblStats[6]->text(), "---");
    EXPECT_NE(w->lblStats[7]->text(), "---");
    w->close();
}

TEST_F(ScriptEditor, HookOpensTheEditor)
{
    KvdToolHooks().OpenScriptEditor = nullptr;
    InstallToolHooks();
    ASSERT_TRUE(bool(KvdToolHooks().OpenScriptEditor));
    const QString db = NewDB("editor-hook");
    const QString script = QFileInfo(db).absolutePath() + "/hook.sql";
    WriteScriptFile(script, "SELECT 7;");
    KvdToolHooks().OpenScriptEditor(db, script, "");
    TfrmKvdScript* found = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<TfrmKvdScript*>(t); s && s->isVisible()) found = s;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->fRunGrid.Cells(4, 1), "SELECT 7;");
    found->close();
}

TEST_F(ScriptEditor, OutsideChangeHugeFileAndOutsideEditor)
{
    const QString db = NewDB("editor-misc");
    const QString folder = NewTestFolder("a \"b\" c");
    const QString script = folder + "/misc.sql";
    WriteScriptFile(script, "SELECT 1;\n");
    QPointer<TfrmKvdScript> w = OpenScriptEditor(db, script, "");
    ASSERT_TRUE(w);
    // an outside change is asked about once
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QFileInfo(script).lastModified().addSecs(3), QFileDevice::FileModificationTime));
    f.close();
    prompts.clear();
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
    WriteScriptFile(big, QByteArray(2 * 1024 * 1024, 'x'));
    prompts.clear();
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
    WriteScriptFile(stub, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + argsFile.toUtf8() + "'; done\n");
    QFile::setPermissions(stub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ConfigSetStr("ScriptEditor", stub);
    click(w->btnOpenInEditor);
    for (int k = 0; k < 100 && ReadAll(argsFile).isEmpty(); ++k) QTest::qWait(50);
    EXPECT_EQ(QString::fromUtf8(ReadAll(argsFile)), QFileInfo(script).absoluteFilePath() + "\n");
    ConfigSetStr("ScriptEditor", "");
    w->close();
}

TEST_F(ScriptEditor, WheelStepsFiveOneOrAPage)
{
    const QString db = NewDB("editor-wheel");
    const QString script = QFileInfo(db).absolutePath() + "/wheel.sql";
    QByteArray text;
    for (int k = 0; k < 60; ++k) text += "SELECT " + QByteArray::number(k) + ";\n";
    WriteScriptFile(script, text);
    QPointer<TfrmKvdScript> w = OpenScriptEditor(db, script, "");
    ASSERT_TRUE(w);
    QApplication::processEvents();
    w->sgRun->SetTopRow(1);
    const int top = w->sgRun->TopRow();
    w->sgRunMouseWheel(true, Qt::NoModifier);
    EXPECT_EQ(w->sgRun->TopRow(), top + 5);
    w->sgRunMouseWheel(true, Qt::ShiftModifier);
    EXPECT_EQ(w->sgRun->TopRow(), top + 6);
    const int page = std::max(1, w->sgRun->VisibleRowCount() - 1);
    w->sgRunMouseWheel(false, Qt::ControlModifier);
    EXPECT_EQ(w->sgRun->TopRow(), std::max(1, top + 6 - page));
    w->close();
}

namespace {
void clickLabel(QLabel* l)
{
    ASSERT_TRUE(l->isVisible() && l->width() > 0 && l->height() > 0) << l->text().toStdString();
    QTest::mouseClick(l, Qt::LeftButton);
}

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
    auto rightClickRow = [&](int row) {
        clickRow(w, row);
        const QRect r = w->sgRun->visualRect(w->sgRun->model()->index(row, 4));
        QTest::mouseClick(w->sgRun->viewport(), Qt::RightButton, {}, r.center());
        QApplication::processEvents();
    };
    rightClickRow(1);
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
    setMessgResponder([&](const MessgPrompt& p) {
        prompts << p;
        return p.routine.contains("File") ? MessgAnswer::Files({add}) : MessgAnswer::Ok();
    });
    w->memSQL->setFocus();
    w->memSQL->SetText("");
    QContextMenuEvent ctx(QContextMenuEvent::Mouse, QPoint(20, 20), w->memSQL->viewport()->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(w->memSQL->viewport(), &ctx);
    QApplication::processEvents();
    EXPECT_FALSE(menuAction(w->puEdit, "Copy")->isEnabled());
    clickMenu(w->puEdit, "Add text from file...");
    EXPECT_EQ(w->memSQL->Text(), "SELECT 'added';");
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
    EXPECT_TRUE(text.startsWith(" -- New Script - ")) << text.toStdString();
    EXPECT_TRUE(text.endsWith(" \r\n\r\n\r\nSELECT * FROM sqlite_master;\r\nSELECT * FROM \"sqlite_temp_master\" WHERE 1;"));
    EXPECT_EQ(w->fScriptFile, QFileInfo(file).absoluteFilePath());
    EXPECT_EQ(w->fRunGrid.RowCount(), 3);
    QApplication::clipboard()->setText("SELECT 9;");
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
    EXPECT_EQ(found->fDBFile, QFileInfo(db).absoluteFilePath());
    EXPECT_TRUE(found->fRunGrid.Cells(4, 1).contains("UNION ALL")) << found->fRunGrid.Cells(4, 1).toStdString();
    found->close();
    QApplication::processEvents();
    main.reset();
}
