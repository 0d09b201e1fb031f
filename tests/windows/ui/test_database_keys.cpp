// The database window's keys, help balloons and window commands, driven through its controls.
#include "KMessg.h"
#include "KvdMain.h"
#include "KvdToolHooks.h"
#include "StdTools.h"
#include "StdToolsSettings.h"
#include "StdToolsText.h"
#include "SynEdit.h"
#include "SysUtils.h"
#include "TMenuItem.h"
#include "TPanel.h"
#include "TStringGridView.h"

#include <gtest/gtest.h>
#include <QDate>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QWheelEvent>
#include <QtTest/QTest>

#include "testmain.h"

namespace {

// The name serves twice, so "hooks" gives a file called hooks.sqlite, which the script test later
// compares against. An empty path counts as a failure but does not stop the test.
QString chinookCopy(const QString& name)
{
    const QString file = ChinookCopy(name, name + ".sqlite");
    EXPECT_FALSE(file.isEmpty());
    return file;
}

constexpr Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers CtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

// A window on a Chinook copy; notices are recorded, questions answered by Answer.
struct Window {
    // Held by pointer so that the destructor can destroy the window at a chosen moment, before the
    // message responder is taken away.
    std::unique_ptr<TfrmKvdMain> w;
    // Modeless prompts, stored as "header | message" in the order they came up.
    QStringList notices;
    // Modal prompts in the same form, including those that are then cancelled.
    QStringList questions;
    // The result given to a modal prompt that is not cancelled outright. The responder reads it on
    // each call, so a test can change it between two steps.
    int answer = mrNo;
    // The kind argument of each fSysCallback call, in order.
    QList<int> callbacks;

    // The order matters here: the responder goes in before the form is built, so a prompt raised
    // during construction is recorded instead of blocking the test, and the callback is set before
    // Init and Show. Both lambdas capture this, so the object has to stay where it was created.
    explicit Window(const QString& file)
    {
        setMessgResponder([this](const MessgPrompt& p) {
            if (!p.modal) {
                notices << p.header + " | " + p.message;
                // A notice needs no choice, so it gets a default answer and leaves before the
                // question list is touched.
                return MessgAnswer();
            }
            questions << p.header + " | " + p.message;
            // the find prompt and Query to File's file dialog
            if (p.routine == "InputText" || p.routine == "BrowseForFile") return MessgAnswer::Cancel();
            MessgAnswer a;
            a.result = answer;
            return a;
        });
        w = std::make_unique<TfrmKvdMain>();
        w->fSysCallback = [this](TForm*, int kind, const QString&, const QString&, int, int) {
            callbacks << kind;
            return 0;
        };
        w->Init(file, "Track");
        w->Show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    }
    // The form goes first, while the responder can still answer anything it raises on closing. The
    // responder is then cleared because it points into this object and is installed globally.
    ~Window()
    {
        w.reset();
        setMessgResponder({});
    }
    // Saves the current text to the undo list before overwriting it, so the list holds what was in
    // the editor earlier, not the new text.
    void replace(const QString& text)
    {
        w->PushQueryText(w->memQry->Text(), false);
        w->memQry->SetText(text);
    }
    // Sends a press and a release straight to the given widget, whether or not it has the focus.
    // The release matters, since the state of the Query Selected button is checked after it.
    void key(QWidget* at, int k, Qt::KeyboardModifiers m = {})
    {
        QTest::keyClick(at, Qt::Key(k), m);
    }
    // Delivers the event directly without moving the real pointer. Entering needs a QEnterEvent
    // with positions, while leaving is a plain QEvent.
    void hover(QWidget* c, QEvent::Type type)
    {
        if (type == QEvent::Enter) {
            QEnterEvent e(QPointF(2, 2), QPointF(2, 2), c->mapToGlobal(QPointF(2, 2)));
            QApplication::sendEvent(c, &e);
        } else {
            QEvent e(QEvent::Leave);
            QApplication::sendEvent(c, &e);
        }
    }
    // Searches depth first and returns the first item whose caption matches exactly, padding
    // spaces and shortcut text included. Returns null when nothing matches, so a changed caption
    // makes the lookup fail.
    TMenuItem* menuItem(TMenuItem* root, const QString& caption)
    {
        for (int i = 0; i < root->Count(); ++i) {
            TMenuItem* m = root->Items(i);
            if (m->Caption() == caption) return m;
            if (TMenuItem* f = menuItem(m, caption)) return f;
        }
        return nullptr;
    }
};

// Fills the tool hooks for one test and empties them afterwards.
struct HookScope {
    // The hooks are global and the tests' lambdas capture local variables, so they must not stay
    // installed after the test. Being a destructor, this also runs when an ASSERT returns early.
    // Tests declare it before the window, so the window is destroyed first.
    ~HookScope() { KvdToolHooks() = TKvdToolHooks(); }
};

// Takes over the https and mailto schemes while it lives, so links are recorded here instead of
// starting a browser or mail program.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher()
    {
        // Qt calls the handler by its name through the meta-object, so "open" must remain a slot
        // taking a QUrl, and the class needs Q_OBJECT and the moc include at the end.
        for (const char* s : {"https", "mailto"}) QDesktopServices::setUrlHandler(QString::fromLatin1(s), this, "open");
    }
    ~UrlCatcher() override
    {
        // Unregisters both schemes so that Qt does not keep a handler pointing at a destroyed
        // object.
        for (const char* s : {"https", "mailto"}) QDesktopServices::unsetUrlHandler(QString::fromLatin1(s));
    }
    QList<QUrl> Opened;
public slots:
    void open(const QUrl& u) { Opened << u; }
};

}  // namespace

TEST(DatabaseKeys, CtrlArrowsStepThroughTheUndoList)
{
    Window k(chinookCopy("keyarrows"));
    TSynEdit* e = k.w->memQry;
    e->SetText(QString());   // drop Track's quick query: the list below starts empty
    k.key(e, Qt::Key_Up, Ctrl);   // nothing to step to: the editor's own keys, no notice
    k.key(e, Qt::Key_Down, Ctrl);
    EXPECT_TRUE(k.notices.isEmpty());

    // The three calls push "", "SELECT 1" and "SELECT 2" and leave "SELECT 3" in the editor.
    // Stepping back until the button hides ends at "SELECT 1", so the empty text is not a step of
    // its own.
    for (const char* t : {"SELECT 1", "SELECT 2", "SELECT 3"}) k.replace(t);
    while (!k.w->btnQryHistPrev->isHidden()) k.key(e, Qt::Key_Up, Ctrl);
    EXPECT_EQ(e->Text(), "SELECT 1");
    EXPECT_TRUE(k.notices.isEmpty());
    k.key(e, Qt::Key_Down, Ctrl);
    EXPECT_EQ(e->Text(), "SELECT 2");

    // Text typed over a history entry does not break the stepping: going back until the button
    // hides brings the list to its start again, which sets up the check on the hidden button.
    e->SetText("typed");
    while (!k.w->btnQryHistPrev->isHidden()) k.key(e, Qt::Key_Up, Ctrl);
    e->SetText("typed again");
    k.key(e, Qt::Key_Up, Ctrl);   // its button is hidden: the text stays
    EXPECT_EQ(e->Text(), "typed again");
    EXPECT_TRUE(k.notices.isEmpty());
    // Ctrl+Up is tied to the button being visible, but Ctrl+Left is not: from the same position it
    // replaces "typed again" with the first entry, and Ctrl+Right then moves on to the second.
    k.key(e, Qt::Key_Left, Ctrl);   // a step whether or not the button shows
    EXPECT_EQ(e->Text(), "SELECT 1");
    k.key(e, Qt::Key_Right, Ctrl);
    EXPECT_EQ(e->Text(), "SELECT 2");

    // the editor's own Ctrl keys run with no notice; other Ctrl keys show their code
    e->selectAll();
    k.key(e, Qt::Key_C, Ctrl);
    EXPECT_TRUE(k.notices.isEmpty());
    EXPECT_EQ(GetClipboardText(true), "SELECT 2");
    // J has no use in the editor, so the notice gives its code in hex and decimal: 0x4A is 74.
    k.key(e, Qt::Key_J, Ctrl);
    EXPECT_EQ(k.notices, QStringList({"Key... | Key: 0x4A - 74"}));
    // the keys of other controls show nothing
    k.notices.clear();
    // The history editor is of the same class as the query editor, yet Ctrl+Up there gives no
    // notice, so the notice is not built into the class.
    k.key(k.w->memHist, Qt::Key_Up, Ctrl);
    k.key(k.w->sgResultsView, Qt::Key_C, Ctrl);
    EXPECT_TRUE(k.notices.isEmpty());
}

// Replaces the calculator with a hook and checks that its value takes the place of the selected
// text, for each of the three keys that open it.
TEST(DatabaseKeys, CalculatorKeysPutTheValueInTheSelection)
{
    HookScope hooks;
    Window k(chinookCopy("keycalc"));
    TSynEdit* e = k.w->memQry;
    bool submit = true;
    // The hook hands the value back through its reference and reports by its return value whether
    // it was submitted. Capturing submit by reference lets the test change that answer later.
    KvdToolHooks().getCalcValue = [&submit](double& v) {
        v = 2.5;
        return submit;
    };
    for (int key : {Qt::Key_K, Qt::Key_BracketLeft, Qt::Key_BracketRight}) {
        e->SetText("SELECT 1 * x;");
        // In "SELECT 1 * x;" the x is at zero-based position 11, so a selection of length 1 covers
        // just that letter and the semicolon survives.
        e->SetSelStart(11);
        e->SetSelLength(1);
        k.key(e, key, Ctrl);
        EXPECT_EQ(e->Text(), "SELECT 1 * 2.5;") << std::hex << key;
    }
    submit = false;
    e->SetSelStart(11);
    e->SetSelLength(3);
    k.key(e, Qt::Key_K, Ctrl);
    EXPECT_EQ(e->Text(), "SELECT 1 * 2.5;");
}

// Runs the same adding and removing round trip on both editors, since the comment keys must act on
// the one that received the key.
TEST(DatabaseKeys, CommentKeysInTheQueryEditorAndOnTheHistoryPage)
{
    Window k(chinookCopy("keycomment"));
    const QString text = "SELECT 1\r\n\r\nFROM t";
    for (TSynEdit* e : {k.w->memQry, k.w->memHist}) {
        // One key with the modifiers that add a comment and those that take it away again.
        struct Case {
            int key;
            Qt::KeyboardModifiers add, remove;
        };
        const Case lines[] = {{Qt::Key_Minus, Ctrl, CtrlShift},
                              {Qt::Key_Minus, Ctrl | Qt::KeypadModifier, CtrlShift | Qt::KeypadModifier}};
        for (const Case& c : lines) {
            // Starting from fresh text for each case keeps a failure in one from spreading to the
            // next.
            e->SetText(text);
            e->selectAll();
            k.key(e, c.key, c.add);
            // The blank middle line gets no dashes, so removing the comment has to restore the
            // text exactly, line breaks included.
            EXPECT_EQ(e->Text(), "--SELECT 1\r\n\r\n--FROM t") << e->objectName().toStdString();
            e->selectAll();
            // Removal is sent as an underscore, the character Shift and minus give on a US
            // keyboard, rather than as a minus with Shift held.
            k.key(e, Qt::Key_Underscore, c.remove);
            EXPECT_EQ(e->Text(), text) << e->objectName().toStdString();
        }
        const Case blocks[] = {{Qt::Key_Slash, Ctrl, CtrlShift},
                               {Qt::Key_8, Ctrl, CtrlShift},
                               {Qt::Key_Asterisk, Ctrl | Qt::KeypadModifier, CtrlShift | Qt::KeypadModifier}};
        for (const Case& c : blocks) {
            e->SetText("SELECT 1");
            e->selectAll();
            k.key(e, c.key, c.add);
            EXPECT_EQ(e->Text(), "/*\r\nSELECT 1\r\n*/") << std::hex << c.key;
            // The selection must grow to cover the new delimiters, because the removal key below
            // is sent without selecting again.
            EXPECT_EQ(e->SelText(), e->Text());
            k.key(e, c.key, c.remove);
            EXPECT_EQ(e->Text(), "SELECT 1") << std::hex << c.key;
        }
    }
}

// Each run key should do what its button would do, and nothing while that button is disabled. The
// status text tells whether a query ran: it is set to "idle" first and changes to "Query Success."
// after a run.
TEST(DatabaseKeys, RunKeysFollowTheirButtons)
{
    Window k(chinookCopy("keyrun"));
    TSynEdit* e = k.w->memQry;
    int toFile = 0;
    // Counts clicks on the button itself, which shows whether F8 went through it. The file dialog
    // that may follow is cancelled by the responder.
    QObject::connect(k.w->btnQryToFile, &QPushButton::clicked, [&toFile] { ++toFile; });

    e->SetText("SELECT 1 AS one");
    k.w->SetStatus("idle");
    // Sent to the results grid instead of the editor, because F5 has to work wherever the focus is
    // in the window.
    k.key(k.w->sgResultsView, Qt::Key_F5);
    EXPECT_EQ(k.w->lblStatus->text(), "Query Success.");
    k.w->btnQry->setEnabled(false);
    k.w->SetStatus("idle");
    k.key(e, Qt::Key_F5);
    EXPECT_EQ(k.w->lblStatus->text(), "idle");
    k.w->btnQry->setEnabled(true);

    // F6 runs only a selection
    k.key(e, Qt::Key_End);
    EXPECT_FALSE(k.w->btnQrySelected->isEnabled());
    k.key(e, Qt::Key_F6);
    EXPECT_EQ(k.w->lblStatus->text(), "idle");
    e->SetSelStart(0);
    // Eight characters cover "SELECT 1" and leave out " AS one", so the selection is a complete
    // query by itself.
    e->SetSelLength(8);
    k.key(e, Qt::Key_F6);
    EXPECT_EQ(k.w->lblStatus->text(), "Query Success.");
    EXPECT_EQ(k.w->sgResults->Cells(0, 1), "1");

    k.w->btnQryToFile->setEnabled(false);
    k.key(e, Qt::Key_F8);
    EXPECT_EQ(toFile, 0);
    k.w->btnQryToFile->setEnabled(true);
    k.key(k.w->memHist, Qt::Key_F8);
    EXPECT_EQ(toFile, 1);
}

TEST(DatabaseKeys, PageKeysProjectWindowSelectAllAndEsc)
{
    Window k(chinookCopy("keypages"));
    // Sets a current table with the schema "main", while the window opened on Track with an empty
    // schema. If Ctrl+E loaded the editor, the schema shown below would change from "" to "main".
    k.w->curTable = "Track";
    k.w->curSchema = "main";
    k.w->curTableType = "okTable";
    k.w->memQry->SetText("SELECT 1");
    struct Case {
        int key;
        QWidget* page;
    };
    const Case cases[] = {{Qt::Key_T, k.w->tsTable},   {Qt::Key_R, k.w->tsResults}, {Qt::Key_E, k.w->tsEdit},
                          {Qt::Key_H, k.w->tsHistory}, {Qt::Key_P, k.w->tsPragma},  {Qt::Key_S, k.w->tsSettings},
                          {Qt::Key_D, k.w->tsDocs}};
    // The keys are sent from both the editor and the grid, to show that they belong to the window
    // and not to one control.
    for (QWidget* from : {static_cast<QWidget*>(k.w->memQry), static_cast<QWidget*>(k.w->sgResultsView)})
        for (const Case& c : cases) {
            k.key(from, c.key, Ctrl);
            EXPECT_EQ(k.w->PageControl1->currentWidget(), c.page) << std::hex << c.key;
        }
    // These letters also have editing commands in the editor, so the text must come through all
    // the page changes untouched.
    EXPECT_EQ(k.w->memQry->Text(), "SELECT 1");
    // Ctrl+E does not load the value editor (it holds the table the window opened on)
    EXPECT_EQ(k.w->EditorTableShown(), QStringList({"", "Track"}));

    k.key(k.w->memHist, Qt::Key_L, Ctrl);
    // Ctrl+L does not act on the window itself but reports kind 3 through fSysCallback.
    EXPECT_EQ(k.callbacks, QList<int>({3}));

    // F1 ends on the documentation page; F3 and Ctrl+F bring the results grid up and focus it
    k.w->PageControl1->setCurrentWidget(k.w->tsHistory);
    k.key(k.w->memQry, Qt::Key_F1);
    EXPECT_EQ(k.w->PageControl1->currentWidget(), k.w->tsDocs);
    for (const auto& [key, mods] : {std::pair{Qt::Key_F3, Qt::KeyboardModifiers()}, {Qt::Key_F, Ctrl}}) {
        k.w->PageControl1->setCurrentWidget(k.w->tsHistory);
        // Starting on another page with the focus in its editor means that both the page and the
        // focus have to move for the checks to pass.
        k.w->memHist->setFocus();
        k.key(k.w->memHist, key, mods);
        EXPECT_EQ(k.w->PageControl1->currentWidget(), k.w->tsResults) << std::hex << key;
        EXPECT_EQ(k.w->focusWidget(), k.w->sgResultsView) << std::hex << key;
    }
    EXPECT_EQ(k.questions.last(), "Find in Results... | Text to Find: ");   // Ctrl+F asks for the text

    // Sent to the grid, yet it selects the text of the query editor.
    k.key(k.w->sgResultsView, Qt::Key_A, Ctrl);
    EXPECT_EQ(k.w->memQry->SelText(), "SELECT 1");
    EXPECT_TRUE(k.w->btnQrySelected->isEnabled());   // after every key release

    // Esc must not close the window from either control.
    k.key(k.w->memQry, Qt::Key_Escape);
    k.key(k.w->sgResultsView, Qt::Key_Escape);
    EXPECT_TRUE(k.w->isVisible());
}

// Scintilla binds Ctrl+T, Ctrl+L and Ctrl+D to line commands by default (transpose, cut,
// duplicate). The window uses these keys for its own purposes, so in the editors they must not
// change the text.
TEST(DatabaseKeys, EditorsLeaveTheWindowsKeysAlone)
{
    Window k(chinookCopy("keybind"));
    for (TSynEdit* e : {k.w->memQry, k.w->memHist}) {
        const QString text = "line one\r\nline two";
        e->SetText(text);
        // Lines count from zero, so this is the second line. Transposing swaps a line with the one
        // above and would have no effect on the first.
        e->setCursorPosition(1, 2);
        for (int key : {Qt::Key_T, Qt::Key_L, Qt::Key_D})
            for (Qt::KeyboardModifiers m : {Ctrl, CtrlShift}) k.key(e, key, m);
        EXPECT_EQ(e->Text(), text) << e->objectName().toStdString();
        // the keypad's comment keys never zoom
        for (int key : {Qt::Key_Minus, Qt::Key_Slash}) k.key(e, key, Ctrl | Qt::KeypadModifier);
        EXPECT_EQ(e->SendScintilla(QsciScintillaBase::SCI_GETZOOM), 0) << e->objectName().toStdString();
    }
    // the editor's own select all stays
    k.w->memQry->SetText("SELECT 1");
    k.w->memQry->SetSelStart(0);
    k.key(k.w->memQry, Qt::Key_A, Ctrl);
    EXPECT_EQ(k.w->memQry->SelText(), "SELECT 1");
}

TEST(DatabaseKeys, QuerySelectedFollowsTheSelectionAfterEveryKey)
{
    Window k(chinookCopy("keysel"));
    TSynEdit* e = k.w->memQry;
    e->SetText("SELECT 1");
    k.key(e, Qt::Key_Home);
    EXPECT_FALSE(k.w->btnQrySelected->isEnabled());
    // Shift+Right selects one character and enables the button. The plain Right that follows drops
    // the selection and disables it again.
    k.key(e, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_TRUE(k.w->btnQrySelected->isEnabled());
    k.key(e, Qt::Key_Right);
    EXPECT_FALSE(k.w->btnQrySelected->isEnabled());
}

TEST(DatabaseWindowCommands, WheelScrollsThePragmaBoxesOnlyOnTheirPage)
{
    Window k(chinookCopy("wheel"));
    // Gives both boxes content 4000 pixels high so that they have room to scroll. The scroll area
    // takes ownership of the new widget and deletes the one it held.
    for (QScrollArea* s : {k.w->scbCfgPragmaValues, k.w->scbCfgPragmaButtons}) {
        auto* inner = new QWidget;
        inner->setFixedSize(100, 4000);
        s->setWidget(inner);
    }
    // Sends a wheel event directly to a widget. An angle of 120 is one notch, and negative values
    // scroll down.
    auto wheel = [&](QWidget* at, int dy) {
        QWheelEvent e(QPointF(5, 5), at->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, dy), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(at, &e);
        return e.isAccepted();
    };
    // Both scroll positions together, since the two boxes are expected to move in step.
    auto values = [&] {
        return QList<int>({k.w->scbCfgPragmaValues->verticalScrollBar()->value(),
                           k.w->scbCfgPragmaButtons->verticalScrollBar()->value()});
    };
    k.w->PageControl1->setCurrentWidget(k.w->tsPragma);
    QApplication::processEvents();
    wheel(k.w->scbCfgPragmaValues->viewport(), -120);
    // One notch is 16 pixels and moves both boxes, whichever one is under the pointer. Two more
    // notches add 32 to make 48, and one notch up over the page itself brings them back to 32.
    EXPECT_EQ(values(), QList<int>({16, 16}));
    wheel(k.w->scbCfgPragmaButtons->viewport(), -240);
    EXPECT_EQ(values(), QList<int>({48, 48}));
    wheel(k.w->tsPragma, 120);
    EXPECT_EQ(values(), QList<int>({32, 32}));

    // elsewhere the wheel is not taken
    k.w->PageControl1->setCurrentWidget(k.w->tsResults);
    EXPECT_FALSE(k.w->FormMouseWheelDown());
    k.w->memQry->SetText(QString("x\r\n").repeated(300));
    wheel(k.w->memQry->viewport(), -120);
    EXPECT_EQ(values(), QList<int>({32, 32}));
    EXPECT_GT(k.w->memQry->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE), 0);
}

// Reaching the Value Editor by its menu item just shows the page, while clicking its tab also
// loads the current table. EditorTableShown gives the schema and table last loaded, which tells
// the two apart.
TEST(DatabaseWindowCommands, TabClickLoadsTheValueEditorOncePageItemsDoNot)
{
    Window k(chinookCopy("tabs"));
    k.w->curTable = "Album";
    k.w->curSchema = "main";
    k.w->curTableType = "okTable";
    TMenuItem* valueEditor = k.menuItem(k.w->mmnuView, "Value Editor                [ Ctrl + E ]");
    ASSERT_TRUE(valueEditor);
    valueEditor->trigger();
    EXPECT_EQ(k.w->PageControl1->currentWidget(), k.w->tsEdit);
    EXPECT_EQ(k.w->EditorTableShown(), QStringList({"", "Track"}));   // the table the window opened on

    // Leaves the Value Editor first, so that the tab click is a real page change and can also hide
    // the column pop-up.
    k.w->PageControl1->setCurrentWidget(k.w->tsResults);
    QWidget* colPopUp = k.w->findChild<QWidget*>("pnlColPopUp");
    ASSERT_TRUE(colPopUp);
    colPopUp->show();
    QTabBar* bar = k.w->PageControl1->tabBar();
    // Index 2 is the Value Editor's tab, so the test depends on the order of the tabs.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    EXPECT_EQ(k.w->PageControl1->currentWidget(), k.w->tsEdit);
    EXPECT_EQ(k.w->EditorTableShown(), QStringList({"main", "Album"}));
    EXPECT_EQ(k.w->lblEditorTableName->text(), "Album");
    EXPECT_FALSE(colPopUp->isVisible());  // a page change hides the column pop-up

    // a view is not loaded
    k.w->curTable = "v";
    k.w->curTableType = "okView";
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    EXPECT_EQ(k.w->EditorTableShown(), QStringList({"main", "Album"}));

    // every page item selects its Tag's page
    const struct {
        TMenuItem* root;
        const char* caption;
        QWidget* page;
    } items[] = {{k.w->mmnuView, "View Structure              [ Ctrl + T ]", k.w->tsTable},
                 {k.w->mmnuView, "Data Analysis Page          ", k.w->tsAnal},
                 {k.w->mmnuView, "Documentation Page          [ Ctrl + D ]", k.w->tsDocs},
                 {k.w->mmnuQuery, "View Query History          [ Ctrl + H ]", k.w->tsHistory},
                 {k.w->mmnuResults, "View Results Page                          [ Ctrl + R ]", k.w->tsResults},
                 {k.w->mmnuHelp, "Documentation Page   [ Ctrl + D ]", k.w->tsDocs}};
    for (const auto& i : items) {
        // The settings page is the target of none of these items, so each one has to change the
        // page to pass.
        k.w->PageControl1->setCurrentWidget(k.w->tsSettings);
        TMenuItem* m = k.menuItem(i.root, QString::fromLatin1(i.caption));
        ASSERT_TRUE(m) << i.caption;
        m->trigger();
        EXPECT_EQ(k.w->PageControl1->currentWidget(), i.page) << i.caption;
    }
}

TEST(DatabaseWindowCommands, HelpBalloons)
{
    Window k(chinookCopy("balloons"));
    k.w->curTable = "Track";
    const int w = k.w->pnlHelp->width();
    // Alignment 0 puts the balloon's left edge at x, 1 centres it on x and 2 puts its right edge
    // there. An unknown value such as 5 behaves like 0. With a width of 60, the left edges are
    // 100, 70, 40 and 100.
    for (const auto& [align, left] : {std::pair{0, 100}, {1, 100 - w / 2}, {2, 100 - w}, {5, 100}}) {
        k.w->ShowHelp(100, 50, align, "T", "x");
        EXPECT_EQ(k.w->pnlHelp->pos(), QPoint(left, 50)) << align;
    }
    EXPECT_EQ(k.w->lblHelpHeader->text(), "- T -");

    // A help control, the page it needs in front, and the title and the two ends of its text.
    // Checking the ends leaves the middle free to change.
    struct Case {
        QWidget* control;
        QWidget* page;
        const char* title;
        QString start;
        QString end;
    };
    // The text for the table view includes the current table name, which is why curTable is set to
    // Track at the start.
    const Case cases[] = {
        {k.w->imgHelpQueryEditor, k.w->tsResults, "Query Editor", "Type your Query here, then click",
         "Successful Queries will be added to the History Page automatically."},
        {k.w->imgHelpTableView, k.w->tsTable, "Table-Specific Actions",
         "Select Columns in this table (Track) below (Middle section) to enable Column-specific functions.\r\r",
         "the large \"Query\" button at the top."},
        {k.w->imgHelpValueEditor, k.w->tsEdit, "Value Editor Actions",
         "Refresh the query to show the Table Values for the records you wish to change. (Modify the WHERE clause "
         "where needed) \rChanges are not pre-validated",
         "It is wise to make a Backup before changing Table-values."},
        {k.w->imgHelpAnalyzer, k.w->tsAnal, "Database Analysis", "Gather information about the current database",
         "run Lodestaff as Administrator for the UAC to allow the external interface."},
        {k.w->btnHelpHist, k.w->tsHistory, "Query History",
         "Successful Queries are added to the top of this History sheet.\rDouble-Click inside any Query here",
         "confusing the lines which separate queries."},
    };
    for (const Case& c : cases) {
        k.w->PageControl1->setCurrentWidget(c.page);
        QApplication::processEvents();
        k.hover(c.control, QEvent::Enter);
        EXPECT_TRUE(k.w->pnlHelp->isVisible()) << c.title;
        EXPECT_EQ(k.w->lblHelpHeader->text(), QString("- ") + c.title + " -");
        EXPECT_TRUE(k.w->HelpText().startsWith(c.start)) << c.title;
        EXPECT_TRUE(k.w->HelpText().endsWith(c.end)) << c.title;
        // the label shows each CR as a line break
        EXPECT_EQ(k.w->lblHelp->text(), QString(k.w->HelpText()).replace('\r', '\n'));
        k.hover(c.control, QEvent::Leave);
        EXPECT_FALSE(k.w->pnlHelp->isVisible()) << c.title;
    }

    // the query editor's below the editor, the History page's ending at its button
    k.hover(k.w->imgHelpQueryEditor, QEvent::Enter);
    // Positions are mapped to the window's coordinates, as the panel is placed relative to the
    // window. The balloon starts 8 pixels inside the query panel and 4 pixels below the editor.
    EXPECT_EQ(k.w->pnlHelp->x(), k.w->pnlDBQuery->mapTo(k.w.get(), QPoint()).x() + 8);
    EXPECT_EQ(k.w->pnlHelp->y(), k.w->memQry->mapTo(k.w.get(), QPoint()).y() + k.w->memQry->height() + 4);
    k.w->PageControl1->setCurrentWidget(k.w->tsHistory);
    QApplication::processEvents();
    k.hover(k.w->btnHelpHist, QEvent::Enter);
    // QRect::right() is the last column inside the rectangle, so one is added to get the edge that
    // meets the button.
    EXPECT_EQ(k.w->pnlHelp->geometry().right() + 1, k.w->btnHelpHist->mapTo(k.w.get(), QPoint()).x());
    EXPECT_EQ(k.w->pnlHelp->y(), k.w->PageControl1->mapTo(k.w.get(), QPoint()).y() + 28);
}

// The script and documentation items are enabled according to the hooks present. The test goes
// from no hooks to all of them, then removes one while the window is open.
TEST(DatabaseWindowCommands, ScriptAndDocumentationItemsGoThroughTheToolHooks)
{
    HookScope hooks;
    QStringList calls;
    {
        // This window lives in its own block so that it is gone before the next one is made, as
        // both use the one global message responder.
        Window k(chinookCopy("nohooks"));
        for (const char* c : {"Open  Previous", "New empty Script", "from Clipboard  ( Copied text )",
                              "Open from File...", "Check Schema", "Schema Documentation"})
            EXPECT_FALSE(k.menuItem(k.w->mmnuDatabase, c)->isEnabled()) << c;
    }
    // Records the three arguments as "database|file|script". The database is cut down to its file
    // name, so the expected strings do not depend on the folder of the copy.
    KvdToolHooks().OpenScriptEditor = [&calls](const QString& db, const QString& file, const QString& script) {
        calls << QFileInfo(db).fileName() + "|" + file + "|" + script;
    };
    KvdToolHooks().ShowChk = [&calls](const QString& db) { calls << "chk " + QFileInfo(db).fileName(); };
    KvdToolHooks().ShowDoc = [&calls](const QString& db) { calls << "doc " + QFileInfo(db).fileName(); };
    Window k(chinookCopy("hooks"));
    // An ASSERT here ends the lambda and not the test, so a missing item is reported, its trigger
    // is skipped and the next click still runs.
    auto click = [&](const char* caption) {
        TMenuItem* m = k.menuItem(k.w->mmnuDatabase, caption);
        ASSERT_TRUE(m && m->isEnabled()) << caption;
        m->trigger();
    };
    const QDate d = QDate::currentDate();
    // Uses the program's own date function, so the expected heading follows the same format
    // settings as the script.
    const QString today = DateToStrDef("", "", "", EncodeDate(d.year(), d.month(), d.day()));
    const QString tail = "\r\n\r\nSELECT * FROM \"sqlite_master\"\r\nUNION ALL\r\nSELECT * FROM \"sqlite_temp_master\"\r\n;";

    click("Open  Previous");
    click("Open from File...");
    click("New empty Script");
    SetClipboardText("SELECT 42;");
    click("from Clipboard  ( Copied text )");
    click("Check Schema");
    click("Schema Documentation");
    // Opening the previous script passes no file and no text, while opening from a file passes the
    // *FORCESELECT* marker as the file name. The heading of a new script has two spaces after the
    // dashes here, but one when it replaces an empty clipboard below.
    EXPECT_EQ(calls, QStringList({"hooks.sqlite||", "hooks.sqlite|*FORCESELECT|",
                                  "hooks.sqlite||" + QString(" --  New Script - ") + today + tail,
                                  "hooks.sqlite||SELECT 42;", "chk hooks.sqlite", "doc hooks.sqlite"}));

    // an empty clipboard asks; No (or the countdown) opens nothing, Yes a new script
    calls.clear();
    SetClipboardText("");
    click("from Clipboard  ( Copied text )");
    EXPECT_EQ(k.questions, QStringList({"Paste Script from Clipboard... | No Clipboard text found, create a new script?"}));
    EXPECT_TRUE(calls.isEmpty());
    k.answer = mrYes;
    click("from Clipboard  ( Copied text )");
    EXPECT_EQ(calls, QStringList({"hooks.sqlite||" + QString(" -- New Script - ") + today + tail}));

    // a hook emptied later disables its items when the menu shows
    KvdToolHooks().ShowChk = nullptr;
    // Emitting the signal by hand runs the menu's refresh without popping it up. The other item
    // stays enabled because its own hook is still set.
    emit k.w->mmnuDatabase->SubMenu()->aboutToShow();
    EXPECT_FALSE(k.menuItem(k.w->mmnuDatabase, "Check Schema")->isEnabled());
    EXPECT_TRUE(k.menuItem(k.w->mmnuDatabase, "Schema Documentation")->isEnabled());
}

TEST(DatabaseWindowCommands, HelpLinksOpenTheirTrimmedHint)
{
    // Set before the window is built so that the bug report item can pick the address up. It is
    // cleared again at the end because the setting outlives the window.
    ConfigSetStr("SupportMailAddress", "help@example.org");
    UrlCatcher urls;
    {
        Window k(chinookCopy("links"));
        for (const char* c : {"www.sqlite.org", "SQL Documentation - SQLite", "Report a bug"})
            k.menuItem(k.w->mmnuHelp, c)->trigger();
        EXPECT_FALSE(k.menuItem(k.w->mmnuHelp, "SQL Tutorial - sqltutorial.org")->isEnabled());
        // An ASSERT, since the checks below index the list and would go out of range if a link
        // were missing.
        ASSERT_EQ(urls.Opened.size(), 3);
        EXPECT_EQ(urls.Opened[0].toString(), "https://www.sqlite.org/");
        EXPECT_EQ(urls.Opened[1].toString(), "https://www.sqlite.org/lang.html");
        EXPECT_EQ(urls.Opened[2].scheme(), "mailto");
        EXPECT_EQ(urls.Opened[2].path(), "help@example.org");

        // the hint is trimmed; an empty one opens nothing
        TMenuItem* m = k.menuItem(k.w->mmnuHelp, "SQL Documentation - SQLite");
        m->SetHint("  https://www.sqlite.org/about.html \t");
        // Calls the handler directly with the item as its sender, so the hint just set is the one
        // it reads.
        k.w->mmnuHelpSQLite1Click(m);
        m->SetHint("   ");
        k.w->mmnuHelpSQLite1Click(m);
        // Three links came from the menu and one from the padded hint. The blank hint adds none,
        // so the count stops at four.
        ASSERT_EQ(urls.Opened.size(), 4);
        EXPECT_EQ(urls.Opened[3].toString(), "https://www.sqlite.org/about.html");
    }
    ConfigSetStr("SupportMailAddress", "");
}

#include "test_database_keys.moc"
