// The database window's keys, mouse wheel, page changes, help balloons and the commands that
// only open other windows or pages.
#include "KvdMain.h"
#include "TStringGridView.h"

#include "KMessg.h"
#include "KvdKeyTable.h"
#include "KvdQryData.h"
#include "KvdToolHooks.h"
#include "StdTools.h"
#include "StdToolsText.h"
#include "SynEdit.h"
#include "SysUtils.h"
#include "TMenuItem.h"
#include "TPanel.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <QDate>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QWheelEvent>
#include <cstdlib>

namespace {
// Pragma page scroll step of one wheel notch.
constexpr int PragmaWheelStep = 16;

// Runs a handler on the events of a widget (or, installed on the application, of every widget).
class TEventHook : public QObject {
public:
    // The owner frees the hook as its QObject parent. The handler's captures must stay valid for
    // as long as the owner lives.
    TEventHook(QObject* Owner, std::function<bool(QObject*, QEvent*)> Handler)
        : QObject(Owner), FHandler(std::move(Handler))
    {
    }
    // The handler's result decides the event's fate: true stops it here, false lets it go on to
    // the watched widget.
    bool eventFilter(QObject* Watched, QEvent* e) override { return FHandler(Watched, e); }

private:
    std::function<bool(QObject*, QEvent*)> FHandler;
};

// Takes the keys the window gives a meaning from an editor: its own bindings go, and their
// presses never reach it (an unbound chord would type its character).
void releaseEditorKeys(TSynEdit* Editor, bool QueryEditor)
{
    const QList<int> taken = EditorKeysTaken(QueryEditor);
    QsciCommandSet* set = Editor->standardCommands();
    for (int k : taken) {
        // boundTo finds a command by its main or its alternate key. Only the slot that holds this
        // key is cleared below, so a command with two keys keeps the other one.
        QsciCommand* c = set->boundTo(k);
        if (!c) continue;
        if (c->key() == k) c->setKey(0);
        if (c->alternateKey() == k) c->setAlternateKey(0);
    }
    // The list is captured by copy because the filter outlives this function. Only presses are
    // stopped; the releases still get through, and those are what the window's key commands run
    // on.
    Editor->installEventFilter(new TEventHook(Editor, [taken](QObject*, QEvent* e) {
        if (e->type() != QEvent::KeyPress) return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        // Only the four real modifiers are kept. Qt also flags keypad keys, and with that bit left
        // in, Ctrl and the keypad minus would not equal the plain Ctrl and minus in the list.
        const Qt::KeyboardModifiers held =
            k->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
        return taken.contains(int(held) | k->key());
    }));
}

// Searches depth first in menu order and returns the first item whose caption matches exactly. If
// two items share a caption, the earlier one wins, together with anything nested below earlier
// items. Root itself is not compared.
TMenuItem* findItem(TMenuItem* Root, const QString& Caption)
{
    for (int i = 0; i < Root->Count(); ++i) {
        TMenuItem* m = Root->Items(i);
        if (m->Caption() == Caption) return m;
        if (TMenuItem* f = findItem(m, Caption)) return f;
    }
    return nullptr;
}

// The child control named Name of Page, else the page itself (its control arrives later).
QWidget* controlOr(QWidget* Page, const char* Name)
{
    QWidget* w = Page->findChild<QWidget*>(QString::fromLatin1(Name));
    return w ? w : Page;
}

QString today()
{
    const QDate d = QDate::currentDate();
    return DateToStrDef(QString(), QString(), QString(), EncodeDate(d.year(), d.month(), d.day()));
}

// The help texts mark line breaks with CR, which ShowHelp turns into LF for the label.
const QString HelpQueryEditor = QStringLiteral(
    "Type your Query here, then click either the \"Query\" button to Run the current Query (showing max 16MB of "
    "results) or \"Query to file\" to save the output (Unlimited size).\r"
    "Press Ctrl-Space while editing to complete the current word.\r\r"
    "Put the Cursor in any SQL Keyword and press F1 to See the On-line help for it.\r"
    "Successful Queries will be added to the History Page automatically.");
const QString HelpValueEditor = QStringLiteral(
    "Refresh the query to show the Table Values for the records you wish to change. (Modify the WHERE clause where "
    "needed) \r"
    "Changes are not pre-validated - Changing values in a way that violates column-constraints will cause SQL "
    "errors, but those will be listed in the same query box with the opportunity to adjust/correct them. \r\r"
    "Edit Values directly in Cells.  The SQL may be edited, copied, run elsewhere, or committed directly in the "
    "Query box.\r"
    "It is wise to make a Backup before changing Table-values.");
const QString HelpAnalyzer = QStringLiteral(
    "Gather information about the current database using the \"sqlite3_analyzer\" utility.  Analyzed tables will "
    "be listed on the left, table data in the center and a simple layout graph on the right. \r\r"
    "Once Analyzed, you will have the option to add the results as a table - This is required for the graph but "
    "not for the table-specific data.\r\r"
    "Note: You may need to run Lodestaff as Administrator for the UAC to allow the external interface.");
const QString HelpHistory = QStringLiteral(
    "Successful Queries are added to the top of this History sheet.\r"
    "Double-Click inside any Query here to display it in the editor above. \r"
    "Ctrl-Shift-k sets a bookmark and Ctrl-k finds it (k being a number key from 0 to 9).\r"
    "Please note that this History sheet is editable and supports all copy/paste/edit/code-completion functions to "
    "review, revise or even add SQL from another source. This means that you CAN break it by adding garbage or "
    "otherwise confusing the lines which separate queries.");
}  // namespace

// Connects keys, wheel, tab clicks, help balloons and menu commands to their handlers. The
// controls and the main menu must exist before this runs, since items are looked up by caption and
// filters are installed on live widgets.
void TfrmKvdMain::buildKeys()
{
    releaseEditorKeys(memQry, true);
    releaseEditorKeys(memHist, false);
    // the editors' own key releases, after the window's (its preview runs first)
    auto keyHook = [this](TSynEdit* Editor, void (TfrmKvdMain::*Handler)(int, Qt::KeyboardModifiers)) {
        // Editor and Handler are copied into the hook, as keyHook's own parameters are gone once
        // it returns. The hook returns false, so the editor sees its key releases too.
        Editor->installEventFilter(new TEventHook(Editor, [this, Editor, Handler](QObject*, QEvent* e) {
            if (e->type() == QEvent::KeyRelease) {
                const auto* k = static_cast<QKeyEvent*>(e);
                if (KeyReleaseActs(Editor, k)) (this->*Handler)(k->key(), k->modifiers());
            }
            return false;
        }));
    };
    keyHook(memQry, &TfrmKvdMain::memQryKeyUp);
    keyHook(memHist, &TfrmKvdMain::memHistKeyUp);

    // the wheel over the Pragma page (its controls pass on what they do not take)
    const auto wheel = [this](QObject*, QEvent* e) {
        if (e->type() != QEvent::Wheel) return false;
        const int dy = static_cast<QWheelEvent*>(e)->angleDelta().y();
        // A purely horizontal scroll has no vertical delta and is left to the widget.
        if (dy == 0) return false;
        bool handled = false;
        // One notch is 120 units, so a delta of 360 runs three steps, or 48 pixels. A small
        // touchpad delta such as 40 divides to 0 and is raised to one step.
        for (int n = std::max(1, std::abs(dy) / 120); n > 0; --n)
            handled = (dy < 0 ? FormMouseWheelDown() : FormMouseWheelUp()) || handled;
        return handled;
    };
    // Wheel events over a scroll area arrive at its viewport, so the viewports are watched along
    // with the page itself.
    for (QWidget* w : {static_cast<QWidget*>(tsPragma), scbCfgPragmaValues->viewport(), scbCfgPragmaButtons->viewport()})
        w->installEventFilter(new TEventHook(w, wheel));

    // tabBarClicked reports the user's clicks, also on the tab that is already current. Changing
    // the page with setCurrentIndex does not emit it.
    connect(PageControl1->tabBar(), &QTabBar::tabBarClicked, this, [this](int Index) { PageControl1Change(Index); });
    connect(pgcQRight->tabBar(), &QTabBar::tabBarClicked, this, [this](int Index) { pgcQRightChange(Index); });

    // help balloons: hover shows, leaving hides
    struct Hover { QWidget* control; void (TfrmKvdMain::*enter)(); };
    // Each control is paired with the method that shows its balloon; leaving any of them runs one
    // shared method.
    const Hover hovers[] = {{imgHelpQueryEditor, &TfrmKvdMain::imgHelpQueryEditorMouseEnter},
                            {imgHelpTableView, &TfrmKvdMain::imgHelpTableViewMouseEnter},
                            {imgHelpValueEditor, &TfrmKvdMain::imgHelpValueEditorMouseEnter},
                            {imgHelpAnalyzer, &TfrmKvdMain::imgHelpAnalyzerMouseEnter},
                            {btnHelpHist, &TfrmKvdMain::btnHelpHistMouseEnter}};
    for (const Hover& h : hovers)
        h.control->installEventFilter(new TEventHook(h.control, [this, enter = h.enter](QObject*, QEvent* e) {
            if (e->type() == QEvent::Enter) (this->*enter)();
            else if (e->type() == QEvent::Leave) imgHelpQueryEditorMouseLeave();
            return false;
        }));
    // Plain text keeps Qt from reading markup into the balloon, which can contain a table name.
    lblHelpHeader->setTextFormat(Qt::PlainText);
    lblHelp->setTextFormat(Qt::PlainText);

    // menu commands
    using THandler = void (TfrmKvdMain::*)(QObject*);
    auto handle = [this](TMenuItem* m, THandler Handler) {
        // A caption that was not found arrives as null and is passed on, so the member stays null
        // and later code has to test it.
        if (!m) return m;
        m->SetOnClick([this, Handler](QObject* s) { (this->*Handler)(s); });
        // Enables the item without looking at the hooks. UpdateToolCommands at the end of this
        // method then switches off those whose tool is absent.
        m->setEnabled(true);
        return m;
    };
    auto bind = [&handle](TMenuItem* Root, const char* Caption, THandler Handler) {
        return handle(findItem(Root, QString::fromLatin1(Caption)), Handler);
    };
    mmnuDatabaseScriptAuto1 = bind(mmnuDatabase, "Open  Previous", &TfrmKvdMain::mmnuDatabaseScriptAuto1Click);
    mmnuDatabaseScriptNew1 = bind(mmnuDatabase, "New empty Script", &TfrmKvdMain::mmnuDatabaseScriptNew1Click);
    mmnuDatabaseScriptPasted1 =
        bind(mmnuDatabase, "from Clipboard  ( Copied text )", &TfrmKvdMain::mmnuDatabaseScriptPasted1Click);
    mmnuDatabaseScriptFile1 = bind(mmnuDatabase, "Open from File...", &TfrmKvdMain::mmnuDatabaseScriptFile1Click);
    mmnuDatabaseSchemaCheck1 = bind(mmnuDatabase, "Check Schema", &TfrmKvdMain::mmnuDatabaseSchemaCheck1Click);
    mmnuDatabaseSchemaDocs1 = bind(mmnuDatabase, "Schema Documentation", &TfrmKvdMain::mmnuDatabaseSchemaDocs1Click);
    // the page items: the View menu's between its first two lines, and one each of Query, Results and Help
    int lines = 0;
    for (int i = 0; i < mmnuView->Count() && lines < 2; ++i) {
        TMenuItem* m = mmnuView->Items(i);
        if (m->isSeparator()) ++lines;
        else if (lines == 1) handle(m, &TfrmKvdMain::mmnuViewAnalysis1Click);
    }
    bind(mmnuQuery, "View Query History          [ Ctrl + H ]", &TfrmKvdMain::mmnuViewAnalysis1Click);
    bind(mmnuResults, "View Results Page                          [ Ctrl + R ]",
         &TfrmKvdMain::mmnuViewAnalysis1Click);
    bind(mmnuHelp, "Documentation Page   [ Ctrl + D ]", &TfrmKvdMain::mmnuViewAnalysis1Click);
    // the Help menu's links carry their address in the hint
    const THelpLinks links = HelpLinks();
    struct Link { const char* caption; QString address; };
    const Link linkItems[] = {{"www.sqlite.org", links.SQLiteHome},
                              {"SQL Documentation - SQLite", links.SQLLanguage},
                              {"SQL Tutorial - sqltutorial.org", links.Tutorial},
                              {"Report a bug", links.BugReport}};
    // The order matters here. bind enables the item, so the test for a blank address has to follow
    // it, and the caption may change only after the lookup that relies on the old one.
    for (const Link& l : linkItems)
        if (TMenuItem* m = bind(mmnuHelp, l.caption, &TfrmKvdMain::mmnuHelpSQLite1Click)) {
            m->SetHint(l.address);
            m->setEnabled(!l.address.trimmed().isEmpty());
            if (QLatin1String(l.caption) == QLatin1String("www.sqlite.org") && !l.address.isEmpty())
                m->SetCaption(LinkCaption(l.address));
        }
    UpdateToolCommands();
    if (QMenu* menu = mmnuDatabase->SubMenu()) connect(menu, &QMenu::aboutToShow, this, [this] { UpdateToolCommands(); });
}

// The four script commands depend on one hook, while the schema check and the documentation have
// one each. Items that buildKeys did not find are null and are passed over.
void TfrmKvdMain::UpdateToolCommands()
{
    const TKvdToolHooks& h = KvdToolHooks();
    for (TMenuItem* m : {mmnuDatabaseScriptAuto1, mmnuDatabaseScriptNew1, mmnuDatabaseScriptPasted1,
                         mmnuDatabaseScriptFile1})
        if (m) m->setEnabled(bool(h.OpenScriptEditor));
    if (mmnuDatabaseSchemaCheck1) mmnuDatabaseSchemaCheck1->setEnabled(bool(h.ShowChk));
    if (mmnuDatabaseSchemaDocs1) mmnuDatabaseSchemaDocs1->setEnabled(bool(h.ShowDoc));
}

void TfrmKvdMain::KeyUp(int& Key, Qt::KeyboardModifiers Shift)
{
    // the base form first: F5 ends its see-through look before the run starts
    TKForm::KeyUp(Key, Shift);
    // Key is passed by reference, so any change the base form makes to it is what FormKeyUp gets
    // to see.
    FormKeyUp(Key, Shift);
}

void TfrmKvdMain::FormKeyUp(int& Key, Qt::KeyboardModifiers Shift)
{
    const TKeyCmd c = FormKeyAction(Key, Shift);
    // While the results grid has the focus, the two find keys do nothing here. Otherwise the
    // Results page is brought up first, the search runs, and the grid gets the focus last.
    const bool gridFocused = sgResultsView->hasFocus();
    switch (c.Action) {
    case TKeyAction::ContextHelp: mnuQryHelpSel1Click(); break;
    case TKeyAction::FindNext:
    case TKeyAction::FindSet:
        if (!gridFocused) {
            PageControl1->setCurrentWidget(tsResults);
            if (c.Action == TKeyAction::FindNext) mnuResultsFindNext1Click();
            else mnuResultsFindSet1Click();
            sgResultsView->setFocus();
        }
        break;
    case TKeyAction::RunQuery:
        // The run keys go through the buttons, so a state that disables a button blocks its key as
        // well.
        if (btnQry->isEnabled()) btnQry->click();
        break;
    case TKeyAction::RunSelected:
        if (btnQrySelected->isEnabled()) btnQrySelected->click();
        break;
    case TKeyAction::QueryToFile:
        if (btnQryToFile->isEnabled()) btnQryToFile->click();
        break;
    case TKeyAction::ShowPage: PageControl1->setCurrentIndex(c.Page); break;
    case TKeyAction::ProjectWindow: SysCallback(3, QString(), QString(), 0, 0); break;
    case TKeyAction::SelectAllQuery: memQry->selectAll(); break;
    // Key is a reference, so setting it to 0 tells the caller that the key has been used up.
    case TKeyAction::Swallow: Key = 0; break;
    default: break;
    }
    // Runs after each key, whatever its action, because any key may have changed the selection.
    btnQrySelected->setEnabled(memQry->SelAvail());
}

void TfrmKvdMain::memQryKeyUp(int Key, Qt::KeyboardModifiers Shift)
{
    // A temporary sender that only carries a Tag, so the keys can use the menu's comment handler.
    // It lives on the stack, which is enough because the handler reads the Tag during the call.
    QObject tagged;
    auto comment = [&](int Tag) {
        tagged.setProperty("Tag", Tag);
        mnuQryCommentAddLineCmt1Click(&tagged);
    };
    // isHidden tells whether a button was hidden itself, unlike isVisible, which is also false
    // when a parent is not shown. showHistButtons sets that state, so a key can step only where a
    // button would.
    switch (QueryEditorKeyAction(Key, Shift, !btnQryHistPrev->isHidden(), !btnQryHistNext->isHidden())) {
    case TKeyAction::HistPrev: btnQryHistNextClick(btnQryHistPrev); break;
    case TKeyAction::HistNext: btnQryHistNextClick(btnQryHistNext); break;
    case TKeyAction::CalcValue: mnuQryCalc1Click(); break;
    case TKeyAction::AddLineComment: comment(1); break;
    case TKeyAction::AddBlockComment: comment(11); break;
    case TKeyAction::RemoveLineComment: comment(0); break;
    case TKeyAction::RemoveBlockComment: comment(10); break;
    case TKeyAction::KeyNotice:
        // A negative code means there is no key to report, and no notice appears.
        if (const int vk = VirtualKeyCode(Key, Shift); vk >= 0)
            ShowNotice(QStringLiteral("Key..."), KeyNoticeText(vk), 9, true);
        break;
    case TKeyAction::WordFinder:
        // With nothing selected, the key does the same as releasing the left mouse button in the
        // editor.
        if (!memQry->SelAvail()) memQryClick();
        break;
    default: break;
    }
    btnQrySelected->setEnabled(memQry->SelAvail());
}

void TfrmKvdMain::memHistKeyUp(int Key, Qt::KeyboardModifiers Shift)
{
    // Calls ToggleSQLComment directly because the menu's handler works on the query editor. The
    // first flag selects block comments, the second adds them instead of removing them.
    switch (HistoryPageKeyAction(Key, Shift)) {
    case TKeyAction::AddLineComment: ToggleSQLComment(memHist, false, true); break;
    case TKeyAction::AddBlockComment: ToggleSQLComment(memHist, true, true); break;
    case TKeyAction::RemoveLineComment: ToggleSQLComment(memHist, false, false); break;
    case TKeyAction::RemoveBlockComment: ToggleSQLComment(memHist, true, false); break;
    default: break;
    }
}

bool TfrmKvdMain::FormMouseWheelDown()
{
    // On other pages this returns false, and the wheel hook then lets the event through.
    if (PageControl1->currentWidget() != tsPragma) return false;
    // The two areas move by the same amount so that their rows stay side by side. The scroll bar
    // keeps the value within its range at the ends.
    for (QScrollArea* s : {scbCfgPragmaValues, scbCfgPragmaButtons})
        s->verticalScrollBar()->setValue(s->verticalScrollBar()->value() + PragmaWheelStep);
    return true;
}

bool TfrmKvdMain::FormMouseWheelUp()
{
    if (PageControl1->currentWidget() != tsPragma) return false;
    // Near the top the bar stops at its minimum: from 10, one step asks for -6 and ends at 0.
    for (QScrollArea* s : {scbCfgPragmaValues, scbCfgPragmaButtons})
        s->verticalScrollBar()->setValue(s->verticalScrollBar()->value() - PragmaWheelStep);
    return true;
}

void TfrmKvdMain::PageControl1Change(int Index)
{
    // A click beside the tabs gives index -1, for which widget returns null, so no page matches.
    // The value editor is loaded only when a table is current, while the column popup closes in
    // every case.
    if (PageControl1->widget(Index) == tsEdit && !curTable.isEmpty()) mnuTableEditData1Click();
    HideColumnPopUp();
}

void TfrmKvdMain::pgcQRightChange(int Index)
{
    // The statistics are drawn when their tab is clicked, so clicks on the other tabs cost
    // nothing.
    if (pgcQRight->widget(Index) == tsDBStats) DrawStats();
}

// Shows the one shared balloon panel, which all help icons reuse. Y is its top edge as given,
// while the left edge is worked out from X, the panel's width and Align.
void TfrmKvdMain::ShowHelp(int X, int Y, int Align, const QString& Title, const QString& Text)
{
    pnlHelp->move(HelpBalloonLeft(X, pnlHelp->width(), Align), Y);
    lblHelpHeader->setText(QStringLiteral("- ") + Title + QStringLiteral(" -"));
    // a label breaks lines at LF only
    QString t = Text;
    lblHelp->setText(t.replace(u'\r', u'\n'));
    fHelpText = Text;
    pnlHelp->show();
    // Brings the panel in front of its siblings, which could otherwise cover it.
    pnlHelp->raise();
}

void TfrmKvdMain::HideHelp()
{
    pnlHelp->hide();
}

void TfrmKvdMain::imgHelpQueryEditorMouseEnter()
{
    // mapTo turns each control's corner into window coordinates, which the panel's position uses.
    // With the editor's top at 60 and a height of 200, the balloon starts at 264, 4 pixels below
    // the editor.
    const QPoint q = pnlDBQuery->mapTo(this, QPoint(0, 0));
    const QPoint e = memQry->mapTo(this, QPoint(0, 0));
    ShowHelp(q.x() + 8, e.y() + memQry->height() + 4, 0, QStringLiteral("Query Editor"), HelpQueryEditor);
}

void TfrmKvdMain::imgHelpTableViewMouseEnter()
{
    const int top = PageControl1->mapTo(this, QPoint(0, 0)).y();
    // If the grid is not there, the page's own left edge is used instead.
    const int left = controlOr(tsTable, "sgFields")->mapTo(this, QPoint(0, 0)).x();
    ShowHelp(left + 12, top + 64, 0, QStringLiteral("Table-Specific Actions"),
             QStringLiteral("Select Columns in this table (") + curTable +
                 QStringLiteral(") below (Middle section) to enable Column-specific functions.\r\r"
                                "Select the Table, Triggers or Indices (Right section) to enable the functions "
                                "(Bottom-Right) for displaying (SQL), altering or deleteing them.\r\r"
                                "To Import new Tables, use the buttons to the Left of the large \"Query\" button at "
                                "the top."));
}

void TfrmKvdMain::imgHelpValueEditorMouseEnter()
{
    const int top = PageControl1->mapTo(this, QPoint(0, 0)).y();
    // The header is optional: when it is missing its height counts as 0 and the balloon sits that
    // much higher.
    QWidget* header = tsEdit->findChild<QWidget*>(QStringLiteral("pnlEditHdr"));
    ShowHelp(controlOr(tsEdit, "sgEditor")->width() / 2 + 8, top + (header ? header->height() : 0) + 46, 1,
             QStringLiteral("Value Editor Actions"), HelpValueEditor);
}

void TfrmKvdMain::imgHelpAnalyzerMouseEnter()
{
    const int top = PageControl1->mapTo(this, QPoint(0, 0)).y();
    QWidget* sections = tsAnal->findChild<QWidget*>(QStringLiteral("lbAnalSects"));
    const int left = controlOr(tsAnal, "btnAnalReanalyze")->mapTo(this, QPoint(0, 0)).x();
    ShowHelp(left + 4, top + (sections ? sections->y() : 0) + 44, 0, QStringLiteral("Database Analysis"),
             HelpAnalyzer);
}

void TfrmKvdMain::btnHelpHistMouseEnter()
{
    const int top = PageControl1->mapTo(this, QPoint(0, 0)).y();
    ShowHelp(btnHelpHist->mapTo(this, QPoint(0, 0)).x(), top + 28, 2, QStringLiteral("Query History"), HelpHistory);
}

// Shared by all five help controls, as there is only one balloon to hide.
void TfrmKvdMain::imgHelpQueryEditorMouseLeave()
{
    HideHelp();
}

// The script commands test the hook again before calling it, since the menu state may be older
// than the hook. They all pass the current database file and differ in the other two arguments.
void TfrmKvdMain::mmnuDatabaseScriptAuto1Click(QObject*)
{
    if (KvdToolHooks().OpenScriptEditor) KvdToolHooks().OpenScriptEditor(sqlFile, QString(), QString());
}

void TfrmKvdMain::mmnuDatabaseScriptNew1Click(QObject*)
{
    if (KvdToolHooks().OpenScriptEditor) KvdToolHooks().OpenScriptEditor(sqlFile, QString(), NewScriptText(today(), false));
}

void TfrmKvdMain::mmnuDatabaseScriptPasted1Click(QObject*)
{
    // Tested before the clipboard is read, so nobody is asked about a new script that could not be
    // opened.
    if (!KvdToolHooks().OpenScriptEditor) return;
    QString script = GetClipboardText(true);
    if (script.isEmpty()) {
        // Asked only when the clipboard has no text. Answering No ends the command, and Yes goes
        // on with a fresh script in place of the pasted one.
        if (!AskYesNo(QStringLiteral("Paste Script from Clipboard..."),
                      QStringLiteral("No Clipboard text found, create a new script?"), 30, QStringLiteral("Yes"),
                      QStringLiteral("No")))
            return;
        script = NewScriptText(today(), true);
    }
    // the hook may have gone while the question waited
    if (KvdToolHooks().OpenScriptEditor) KvdToolHooks().OpenScriptEditor(sqlFile, QString(), script);
}

void TfrmKvdMain::mmnuDatabaseScriptFile1Click(QObject*)
{
    if (KvdToolHooks().OpenScriptEditor)
        KvdToolHooks().OpenScriptEditor(sqlFile, QStringLiteral("*FORCESELECT"), QString());
}

void TfrmKvdMain::mmnuDatabaseSchemaCheck1Click(QObject*)
{
    if (KvdToolHooks().ShowChk) KvdToolHooks().ShowChk(sqlFile);
}

void TfrmKvdMain::mmnuDatabaseSchemaDocs1Click(QObject*)
{
    if (KvdToolHooks().ShowDoc) KvdToolHooks().ShowDoc(sqlFile);
}

void TfrmKvdMain::mmnuViewAnalysis1Click(QObject* Sender)
{
    // The item's Tag is the page index. A value outside the existing pages is ignored, so the
    // current page stays.
    const int page = senderTag(Sender);
    if (page >= 0 && page < PageControl1->count()) PageControl1->setCurrentIndex(page);
}

void TfrmKvdMain::mmnuHelpSQLite1Click(QObject* Sender)
{
    auto* m = qobject_cast<TMenuItem*>(Sender);
    // The address is the hint that buildKeys stored on the item. A sender that is not a menu item,
    // or a blank hint, gives an empty address and nothing is opened.
    const QString address = m ? m->Hint().trimmed() : QString();
    if (!address.isEmpty()) ShellOpen(address, QString(), 1, QString());
}
