// The Return that accepts a file dialog or chooses a menu item closes that window on its press;
// its release, which reaches the window shown next, answers no question and starts no command
// there. The real file dialog and the real question, worked with keys as a quick user does.
#include "KvdProjects.h"
#include "EditPageDriver.h"
#include "FileOpens.h"
#include "ResultsGridDriver.h"

#include <QFile>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>

using namespace resultsgrid;

namespace {
// The Return's release where the keys go now, in Window.
void releaseReturnIn(QWidget* Window)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window));
    QWidget* f = QApplication::focusWidget();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->window(), Window);
    QTest::keyRelease(f, Qt::Key_Return);
}

// A command worked by keys: the real file dialog, when it shows, gets Name in its file-name box
// and Return pressed there; the real question headed Header, when it shows, gets that Return's
// release, and then OnQuestion works it with its own keys. From then on the prompts are
// answered No or Cancel, and kept.
struct QuickReturn {
    QString header;
    std::function<void(TKMessg*)> onQuestion;
    bool withDialog = false, dialogSeen = false, questionSeen = false, questionStayed = false;
    QList<MessgPrompt> later;
    QPointer<QTimer> dialogWait, questionWait;

    explicit QuickReturn(const QString& Header = QString(), std::function<void(TKMessg*)> OnQuestion = {})
        : header(Header), onQuestion(std::move(OnQuestion))
    {
        setMessgResponder({});
        if (header.isEmpty()) return;
        questionWait = OnVisibleWindow<TKMessg>(
            [this](TKMessg* m) {
                questionSeen = true;
                releaseReturnIn(m);
                questionStayed = m->isVisible() && m->ModalResult() == mrNone;
                answerLater();
                onQuestion(m);
            },
            8000, [this](TKMessg* m) { return m->Modal() && m->lblProgHeader->text() == header; });
    }
    ~QuickReturn()
    {
        delete dialogWait.data();
        delete questionWait.data();
        setMessgResponder({});
    }
    QuickReturn(const QuickReturn&) = delete;
    QuickReturn& operator=(const QuickReturn&) = delete;

    void inFileDialog(const QString& Name)
    {
        withDialog = true;
        dialogWait = OnVisibleWindow<QFileDialog>([this, Name](QFileDialog* d) {
            dialogSeen = true;
            auto* box = d->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(box, nullptr);
            ASSERT_TRUE(box->isVisible() && box->width() > 0);
            // typed into the focused box, the name replaces the file the dialog proposed
            ASSERT_TRUE(QTest::qWaitForWindowActive(d));
            box->setFocus();
            box->setText(Name);
            ASSERT_EQ(d->selectedFiles(), QStringList({Name}));
            QTest::keyPress(box, Qt::Key_Return);
            if (header.isEmpty()) answerLater();
        });
    }
    void answerLater()
    {
        setMessgResponder([this](const MessgPrompt& p) {
            later << p;
            if (!p.modal) return MessgAnswer();
            if (p.HasButton(mrCancel)) return MessgAnswer::Cancel();
            return p.HasButton(mrNo) ? MessgAnswer::No() : MessgAnswer::Ok();
        });
    }
    // The question showed (after the dialog, when there was one) and its Return's release left
    // it open.
    void expectTheQuestionWaited() const
    {
        if (withDialog) {
            EXPECT_TRUE(dialogSeen);
        }
        EXPECT_TRUE(questionSeen);
        EXPECT_TRUE(questionStayed);
    }
    bool laterHeaded(const QString& Header) const
    {
        for (const MessgPrompt& p : later)
            if (p.header == Header) return true;
        return false;
    }
};

void keyOn(TKMessg* m, Qt::Key Key)
{
    ASSERT_EQ(QApplication::focusWidget()->window(), m);
    QTest::keyClick(QApplication::focusWidget(), Key);
}
}  // namespace

TEST(KeyReleases, TheRestoreWarningWaitsAndNoKeepsTheRows)
{
    DbWindow d("keys_restore", "CREATE TABLE t(a); INSERT INTO t VALUES (1);");
    const QString backup = d.folder + "/keys_restore.dbBackup";
    ASSERT_TRUE(QFile::copy(d.file, backup));
    ASSERT_TRUE(d.w->Connection()->Execute("INSERT INTO t VALUES (2)"));
    QuickReturn r("WARNING:", [](TKMessg* m) { keyOn(m, Qt::Key_Escape); });
    r.inFileDialog(backup);
    MenuItemOf(d.w->mmnuDatabase, "Full Restore (from specific file)...")->trigger();
    r.expectTheQuestionWaited();
    EXPECT_NE(d.status(), "Success: DB Restored and Opened.");
    EXPECT_EQ(d.count("t"), "2");
}

TEST(KeyReleases, TheUncommittedQuestionOfSaveAsWaitsAndNoKeepsTheTransaction)
{
    DbWindow d("keys_saveas", "CREATE TABLE t(a); INSERT INTO t VALUES (1);");
    d.run("BEGIN; INSERT INTO t VALUES (2);");
    ASSERT_TRUE(ConnectionInTransaction(d.w->Connection())) << d.status().toStdString();
    const QString copy = d.folder + "/copy.sqlite";
    QuickReturn r("Uncommitted Changes", [](TKMessg* m) { keyOn(m, Qt::Key_Escape); });
    r.inFileDialog(copy);
    MenuItemOf(d.w->mmnuDatabase, "Save Database As...")->trigger();
    r.expectTheQuestionWaited();
    EXPECT_EQ(d.status(), "Success: the copy was written to \"" + copy + "\"; the window stays on its file.");
    EXPECT_EQ(d.w->SqlFile(), d.file);
    EXPECT_TRUE(ConnectionInTransaction(d.w->Connection()));
    d.run("SELECT count(*) FROM t");
    EXPECT_EQ(d.row(1).first(), "2");
}

TEST(KeyReleases, TheAttachNameWaitsAndItsOwnEnterAnswersIt)
{
    DbWindow d("keys_attach", "CREATE TABLE t(a);");
    const QString other = d.folder + "/other.db";
    {
        TSQLite3Database db;
        ASSERT_TRUE(db.Open(other, 0, false, false, false));
        RawExec(db, "CREATE TABLE s(a);");
    }
    QString proposed;
    QuickReturn r("Attach Database as...", [&proposed](TKMessg* m) {
        proposed = m->edtResp->currentText();
        keyOn(m, Qt::Key_Return);
    });
    r.inFileDialog(other);
    MenuItemOf(d.w->mmnuDatabase, "Attach from Database File...")->trigger();
    r.expectTheQuestionWaited();
    ASSERT_FALSE(proposed.isEmpty());
    EXPECT_EQ(d.status(), "Success attaching other.db as " + proposed);
}

TEST(KeyReleases, SavingResultsWithReturnOpensNoValuePrompt)
{
    auto d = DbWindow::Chinook("keys_json", nullptr, "Genre");
    d->run("SELECT * FROM Genre");
    d->w->PageControl1->setCurrentWidget(d->w->tsResults);
    const int c = Col(*d, "Name"), row = Row(*d, "Name", "Jazz");
    RightClick(*d, c, row);
    d->w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d->w.get()));
    View(*d)->setFocus();
    View(*d)->setCurrentIndex(View(*d)->model()->index(row - 1, c));
    const QString json = d->folder + "/genre.json";
    FileOpens opens;
    QuickReturn r;
    r.inFileDialog(json);
    Trigger(kvdmain::childByCaption(d->w->puQResults, "Save these Results"), "as JSON File...");
    EXPECT_TRUE(r.dialogSeen);
    EXPECT_EQ(opens.Opened, QStringList({json}));
    // the window manager hands the activation back to the window, whose grid has the focus
    d->w->activateWindow();
    releaseReturnIn(d->w.get());
    ASSERT_EQ(QApplication::focusWidget(), View(*d));
    EXPECT_FALSE(r.laterHeaded("Update Field Value"));
    // the same cell's own Return still edits its value
    QTest::keyClick(View(*d), Qt::Key_Return);
    EXPECT_TRUE(r.laterHeaded("Update Field Value"));
}

TEST(KeyReleases, AMenuItemChosenWithReturnLeavesItsQuestionOpen)
{
    DbWindow d("keys_menu", "CREATE TABLE t(a);");
    d.w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.w.get()));
    QuickReturn r("Rebuild Database File", [](TKMessg* m) { keyOn(m, Qt::Key_Escape); });
    QMenu* menu = d.w->mmnuDatabase->SubMenu();
    ASSERT_NE(menu, nullptr);
    menu->popup(d.w->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    TMenuItem* rebuild = MenuItemOf(d.w->mmnuDatabase, "Rebuild Database File...");
    ASSERT_TRUE(menu->actions().contains(rebuild));
    menu->setActiveAction(rebuild);
    QTest::keyPress(menu, Qt::Key_Return);
    r.expectTheQuestionWaited();
    EXPECT_NE(d.status(), "File Re-build (Vacuum) Success.");
}

// The controls that take their own releases: the WHERE box (Return loads its rows) and the SQL
// editor (Ctrl + "-" comments the line) act on a release only when its press was theirs, and
// only on the last release of a held key.
TEST(KeyReleases, TheWhereBoxAndTheEditorTakeOnlyTheReleasesOfTheirPresses)
{
    DbWindow d("keys_controls", "CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT); INSERT INTO t VALUES (1, 'a');", "t");
    EditPage page(d);
    page.show();
    QWidget other;
    auto* otherBox = new QLineEdit(&other);
    other.show();
    QComboBox* where = d.w->edtEditorWhere;
    ASSERT_TRUE(EditPage::visible(where));
    ASSERT_TRUE(EditPage::visible(d.w->memQry));
    where->setEditText("zz = 1");
    d.w->SetStatus("");
    QTest::keyPress(otherBox, Qt::Key_Return);
    QTest::keyRelease(where, Qt::Key_Return);
    EXPECT_EQ(d.status(), "");
    QTest::keyPress(where, Qt::Key_Return);
    for (int i = 0; i < 3; ++i) {
        QKeyEvent rel(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(where, &rel);
        QKeyEvent rep(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(where, &rep);
    }
    EXPECT_EQ(d.status(), "");
    QTest::keyRelease(where, Qt::Key_Return);
    EXPECT_EQ(d.status(), "Error loading Editor values: DB Error: no such column: zz");

    d.w->memQry->SetText("SELECT 1");
    QTest::keyPress(otherBox, Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyRelease(d.w->memQry, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(d.w->memQry->Text(), "SELECT 1");
    QTest::keyClick(d.w->memQry, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(d.w->memQry->Text(), "--SELECT 1");
}
