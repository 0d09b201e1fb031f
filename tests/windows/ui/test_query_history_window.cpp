// The database window's undo list and History page, driven through its controls on Chinook.
#include "KMessg.h"
#include "KvdMain.h"
#include "StdToolsSettings.h"
#include "SynEdit.h"
#include "TMenuItem.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest/QTest>

#include "TestPrint.h"
#include "testmain.h"

namespace {

// The check is an EXPECT because a gtest ASSERT cannot be used in a function that returns a value;
// a failed copy therefore still returns its empty path.
QString chinookCopy(const QString& name)
{
    // each test its own file id, so its History page starts empty
    const QString file = ChinookCopy(name, name + ".sqlite");
    EXPECT_FALSE(file.isEmpty());
    return file;
}

struct Window {
    std::unique_ptr<TfrmKvdMain> w;

    // The responder is installed before the window is made, so a prompt raised while it opens is
    // already answered: No for a modal one, a default answer for a notice.
    explicit Window(const QString& file)
    {
        setMessgResponder([](const MessgPrompt& p) { return p.modal ? MessgAnswer::No() : MessgAnswer(); });
        w = std::make_unique<TfrmKvdMain>();
        // no table: its quick query would take the empty editor
        w->Init(file, "");
        w->Show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    }
    // The window goes first, while the responder is still there for anything it asks on closing;
    // then the responder is cleared for the next test.
    ~Window()
    {
        w.reset();
        setMessgResponder({});
    }
    void run(const QString& sql)
    {
        w->memQry->SetText(sql);
        QTest::mouseClick(w->btnQry, Qt::LeftButton);
    }
    // What a command does that replaces the editor's text.
    void replace(const QString& text)
    {
        // The old text must be pushed before SetText, or the list would receive the new text
        // instead.
        w->PushQueryText(w->memQry->Text(), false);
        w->memQry->SetText(text);
    }
    void ctrl(Qt::Key key) { QTest::keyClick(w->memQry, key, Qt::ControlModifier); }
    // Turns a line and column into a pixel position through the editor itself, then adds a small
    // offset so the click lands inside the character rather than on its edge. The coordinates
    // belong to the viewport, which is why the viewport gets the click.
    void doubleClickHistory(int line, int column)
    {
        TSynEdit* h = w->memHist;
        const long pos = h->positionFromLineIndex(line, column);
        const QPoint p(int(h->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, pos)) + 1,
                       int(h->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, pos)) + 4);
        QTest::mouseDClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    }
    // An entry is its text, a blank line, the separator and a line end. Splitting a page with one
    // single-line entry therefore gives 4 strings, the last one empty.
    QStringList history() const { return w->memHist->Text().split("\r\n"); }
    QStringList historyTop(int n) const { return history().mid(0, n); }
};

}  // namespace

TEST(QueryHistoryWindow, RunsFillTheHistoryPageAndADoubleClickTakesAnEntryBack)
{
    Window k(chinookCopy("histpage"));
    const QString star = "SELECT * FROM Track WHERE 1 LIMIT 1000;";
    k.run(star);
    ASSERT_EQ(k.w->lblStatus->text(), "Query Success.");
    EXPECT_EQ(k.history(), QStringList({star, "", "-------------", ""}));

    k.run("SELECT * FROM Track WHERE 1 LIMIT 20;");
    // The query differs from the first in its LIMIT number alone and gets no entry of its own; a
    // new one would make 8 strings.
    EXPECT_EQ(k.history().size(), 4);
    k.run("SELECT Name\nFROM Genre");
    EXPECT_EQ(k.historyTop(5), QStringList({"SELECT Name", "FROM Genre", "", "-------------", ""}));
    k.run("SELECT nonsense FROM nowhere");   // a failed run adds nothing
    // The two-line entry added 5 strings to the 4 before it, and the failed run left the 9 as they
    // were.
    EXPECT_EQ(k.history().size(), 9);

    k.w->memQry->SetText("typed");
    // A marker: a run would overwrite it with its own status, so finding it again shows that the
    // pick just loaded the text.
    k.w->SetStatus("idle");
    k.w->PageControl1->setCurrentWidget(k.w->tsHistory);
    k.doubleClickHistory(5, 10);   // inside the older entry
    EXPECT_EQ(k.w->memQry->Text(), star);
    EXPECT_EQ(k.w->lblStatus->text(), "idle");   // not run
    k.doubleClickHistory(1, 2);
    EXPECT_EQ(k.w->memQry->Text(), "SELECT Name\r\nFROM Genre");
    k.ctrl(Qt::Key_Up);   // the text the first pick replaced
    // The step back goes past star, which the second pick replaced, to the text typed by hand.
    EXPECT_EQ(k.w->memQry->Text(), "typed");

    // an entry of five characters or fewer is not taken
    k.w->memHist->SetText("abcde\r\n\r\n-------------\r\n\r\n" + k.w->memHist->Text());
    k.doubleClickHistory(0, 1);
    EXPECT_EQ(k.w->memQry->Text(), "typed");
}

TEST(QueryHistoryWindow, CtrlUpAndDownWalkThroughTheReplacedTexts)
{
    Window k(chinookCopy("histkeys"));
    EXPECT_TRUE(k.w->btnQryHistPrev->isHidden());
    EXPECT_TRUE(k.w->btnQryHistNext->isHidden());
    k.ctrl(Qt::Key_Up);   // nothing to step to
    EXPECT_EQ(k.w->memQry->Text(), "");

    const QStringList texts = {"SELECT * FROM Track WHERE 1 LIMIT 1000;", "DELETE FROM Track WHERE TrackId = ;",
                               "DROP TABLE IF EXISTS Track;", "SELECT a || b FROM t"};
    // Each call pushes what the editor held before: the empty text, then texts[0] to texts[2].
    // texts[3] is in the editor but has not been pushed by replace.
    for (const QString& t : texts) k.replace(t);
    EXPECT_FALSE(k.w->btnQryHistPrev->isHidden());
    EXPECT_TRUE(k.w->btnQryHistNext->isHidden());

    QStringList back;
    // The button hides when there is no older text, which ends the loop. Each round steps first
    // and records afterwards, so the starting text is not in back.
    while (!k.w->btnQryHistPrev->isHidden()) {
        k.ctrl(Qt::Key_Up);
        back << k.w->memQry->Text();
    }
    // The empty text the window began with is not offered as a step.
    EXPECT_EQ(back, QStringList({texts[2], texts[1], texts[0]}));
    k.ctrl(Qt::Key_Up);   // the button is hidden: no step
    EXPECT_EQ(k.w->memQry->Text(), texts[0]);

    QStringList forth;
    while (!k.w->btnQryHistNext->isHidden()) {
        k.ctrl(Qt::Key_Down);
        forth << k.w->memQry->Text();
    }
    // The walk ends on texts[3], so stepping back from it must have kept it.
    EXPECT_EQ(forth, QStringList({texts[1], texts[2], texts[3]}));

    // the buttons and the menu items step the same way
    QTest::mouseClick(k.w->btnQryHistPrev, Qt::LeftButton);
    EXPECT_EQ(k.w->memQry->Text(), texts[2]);
    for (QAction* a : k.w->mmnuQuery->SubMenu()->actions())
        if (a->text() == "Next Query") a->trigger();
    EXPECT_EQ(k.w->memQry->Text(), texts[3]);
}

TEST(QueryHistoryWindow, SwitchingFilesKeepsTheTextAndEachDatabaseItsPage)
{
    const QString a = chinookCopy("histfileA");
    const QString bFile = chinookCopy("histfileB");
    Window k(a);
    k.run("SELECT 'from a'");
    // Kept as lines, to compare with the page shown when this file is opened again.
    const QStringList pageA = k.w->memHist->Lines().ToQStringList();

    k.w->memQry->SetText("SELECT unsaved");
    // SetSqlFile names the next database and OpenDB then switches to it, in that order.
    k.w->SetSqlFile(bFile);
    ASSERT_TRUE(k.w->OpenDB());
    EXPECT_EQ(k.w->memQry->Text(), "");
    EXPECT_EQ(k.w->memHist->Text(), "");
    // The list of replaced texts belongs to the window and survives the switch, unlike the History
    // page, which changes with the database.
    k.ctrl(Qt::Key_Up);
    EXPECT_EQ(k.w->memQry->Text(), "SELECT unsaved");
    k.run("SELECT 'from b'");

    k.w->SetSqlFile(a);
    ASSERT_TRUE(k.w->OpenDB());
    EXPECT_EQ(k.w->memHist->Lines().ToQStringList(), pageA);
    k.ctrl(Qt::Key_Up);
    EXPECT_EQ(k.w->memQry->Text(), "SELECT 'from b'");
    k.w->SetSqlFile(bFile);
    ASSERT_TRUE(k.w->OpenDB());
    // The page of the second file comes back with the run made there earlier.
    EXPECT_EQ(k.historyTop(1), QStringList({"SELECT 'from b'"}));
}

TEST(QueryHistoryWindow, ARunCutsTheFullPageToMaxHist)
{
    Window k(chinookCopy("histcut"));
    // older entries go whole: the cut never falls inside one
    const QString sep = "-------------";
    // Entry b holds a blank line of its own, so a blank line alone must not be taken for the end
    // of an entry.
    const QStringList old = {"a1", "a2", "a3", "", sep, "", "b1", "", "b3", "", sep, "", "c1"};
    k.w->memHist->SetText(old.join("\r\n"));
    ConfigSetStr("Max_Hist", "10");
    k.run("SELECT 'new'");
    // The new entry takes 4 lines and a1 to a3 make 7. Keeping b as well would need a's separator
    // lines and b's three, 13 in all, above the limit of 10, so b and c are dropped.
    EXPECT_EQ(k.history(), QStringList({"SELECT 'new'", "", sep, ""}) + old.mid(0, 3));
    // text without separators is one older entry
    QStringList blob;
    for (int i = 0; i < 14; ++i) blob << QStringLiteral("l%1").arg(i);
    k.w->memHist->SetText(blob.join("\r\n"));
    k.run("SELECT 'newer'");
    ConfigSetStr("Max_Hist", "300");
    // 4 lines and the 14 of the block exceed 10, so the block goes whole, and the new entry is
    // left without a separator after it.
    EXPECT_EQ(k.history(), QStringList({"SELECT 'newer'"}));
}
