// The database window's undo list of editor texts, its History page and the query editor's commands.
#include "KvdMain.h"

#include "KvdHeldFiles.h"
#include "CodeExport.h"
#include "CodeExportForm.h"
#include "KvdMainParts.h"
#include "KvdQryData.h"
#include "KvdQueryFile.h"
#include "KvdToolHooks.h"
#include "StdTools.h"
#include "SynEdit.h"
#include "TMenuItem.h"

#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <functional>

namespace {
// The History page's lines as the editor holds them, a last empty line included.
TStringList pageLines(const TSynEdit* Page)
{
    // An empty page gives no lines at all, where a plain split would give one empty line. Text
    // ending in CR LF still yields a last empty entry, so offsets counted over the lines match
    // Text().
    const QString t = Page->Text();
    return t.isEmpty() ? TStringList() : TStringList::FromQStringList(t.split(QStringLiteral("\r\n")));
}
// Reports the character position (in Text()) of a double-click in an editor.
class TDblClickFilter : public QObject {
public:
    // The editor owns the filter as its QObject parent, so FEditor cannot outlive its use here and
    // nobody has to delete the filter.
    TDblClickFilter(TSynEdit* Editor, std::function<void(int)> OnDblClick)
        : QObject(Editor), FEditor(Editor), FOnDblClick(std::move(OnDblClick))
    {
    }
    // Returns false even after reporting, so the editor still handles the double-click itself.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::MouseButtonDblClick) return false;
        const QPoint p = static_cast<QMouseEvent*>(e)->position().toPoint();
        // Scintilla answers with a byte position in its document, while the callback wants a
        // character offset into Text(). The steps below convert one into the other.
        const long pos = FEditor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINT, p.x(), long(p.y()));
        int line = 0, index = 0;
        FEditor->lineIndexFromPosition(int(pos), &line, &index);
        // earlier lines count their CR LF; within the line, bytes become characters
        const TStringList lines = pageLines(FEditor);
        int chars = 0;
        for (int i = 0; i < line && i < lines.Count(); ++i) chars += int(lines[i].size()) + 2;
        const long lineStart = FEditor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
        // Cuts the line's UTF-8 form at the byte offset and counts what is left as characters. In
        // "é12" a byte offset of 3 covers "é1", which is 2 characters, because "é" takes two
        // bytes.
        chars += int(QString::fromUtf8(FEditor->text(line).toUtf8().left(qsizetype(pos - lineStart))).size());
        FOnDblClick(chars);
        return false;
    }

private:
    TSynEdit* FEditor;
    std::function<void(int)> FOnDblClick;
};
}  // namespace

// The two buttons share one handler, and their Tag gives the direction: -1 steps back, 1 steps
// forward. Both stay enabled, and showHistButtons hides the one that has nowhere to go.
void TfrmKvdMain::connectHistory()
{
    btnQryHistPrev->setProperty("Tag", -1);
    btnQryHistPrev->setToolTip(QStringLiteral("Previous / Undo Query text   [ Ctrl + Up Arrow ]"));
    btnQryHistNext->setProperty("Tag", 1);
    btnQryHistNext->setToolTip(QStringLiteral("Next / Redo Query text   [ Ctrl + Down Arrow ]"));
    for (QPushButton* b : {btnQryHistPrev, btnQryHistNext}) {
        b->setEnabled(true);
        connect(b, &QPushButton::clicked, this, [this, b] { btnQryHistNextClick(b); });
    }
    // Mouse events of a scroll area arrive at its viewport, so the filter sits there and not on
    // memHist. The point it reads is then in the coordinates Scintilla expects.
    memHist->viewport()->installEventFilter(new TDblClickFilter(memHist, [this](int Pos) { memHistDblClick(Pos); }));
    showHistButtons();
}

// Call this after each change to pgs. The visibility is more than looks: memQryKeyUp passes the
// buttons' hidden state on when it decides whether a history key may act.
void TfrmKvdMain::showHistButtons()
{
    btnQryHistPrev->setVisible(pgs.PrevVisible());
    btnQryHistNext->setVisible(pgs.NextVisible());
}

// Callers that are about to replace the editor's text push the old text first, so that a step back
// can bring it up again.
void TfrmKvdMain::PushQueryText(const QString& Text, bool KeepPosition)
{
    pgs.Push(Text, KeepPosition);
    showHistButtons();
}

// Serves the two buttons, the Previous and Next menu items and the editor's history keys; only the
// Tag of the sender matters. Step also receives the current editor text. When it returns nothing,
// the editor and its focus stay as they are.
void TfrmKvdMain::btnQryHistNextClick(QObject* Sender)
{
    if (const std::optional<QString> e = pgs.Step(memQry->Text(), senderTag(Sender))) {
        memQry->SetText(*e);
        memQry->setFocus();
    }
    showHistButtons();
}

// Puts a query on the undo list and, unless fSkipHist is set, at the top of the History page. The
// flag holds for one call: it is cleared at the end whether or not it was used.
void TfrmKvdMain::AddQueryToHistory(const QString& Text)
{
    pgs.Push(Text, false);
    const int M = ConfigGetInt(QStringLiteral("Max_Hist"), 300, 10, 10000);
    if (!fSkipHist) {
        // edited in place: a whole new text would restyle the page
        const QString top = HistoryTopText(memHist->Text(), Text);
        // The new entry goes in before the cut is worked out, so the line count and the limit
        // already include it.
        if (!top.isEmpty()) memHist->insertAt(top, 0, 0);
        // The lines are handed over through a reader function, so only those that HistoryCutLine
        // asks for are fetched from the editor. A result of 0 or less leaves the page whole.
        const int cut = HistoryCutLine(memHist->lines(), M, [this](int i) { return memHist->text(i); });
        if (cut > 0) {
            // the line before the cut keeps no line end
            const long from = memHist->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, cut - 1);
            const long to = memHist->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
            memHist->SendScintilla(QsciScintillaBase::SCI_DELETERANGE, from, to - from);
        }
    }
    pgs.AfterRun();
    showHistButtons();
    fSkipHist = false;
}

// Pos counts characters in the page's Text(), CR LF included, as TDblClickFilter works it out. The
// entry found there replaces the query text, which is pushed first so that it can be brought back.
void TfrmKvdMain::memHistDblClick(int Pos)
{
    const QString entry = HistoryEntryAt(pageLines(memHist), Pos);
    // Entries of up to 5 characters are ignored, which also covers an empty result; one of 6
    // characters is loaded.
    if (entry.size() <= 5) return;
    PushQueryText(memQry->Text(), false);
    memQry->SetText(entry);
}

// ---- the query editor's commands ----

namespace {
// Clipboard text with the editor's line ends.
QString clipboardForEditor()
{
    return CrLfText(GetClipboardText(true));
}

// Reports the release of the given mouse buttons over a widget.
class TMouseUpFilter : public QObject {
public:
    // Owner becomes the QObject parent and frees the filter. It need not be the watched widget:
    // for the query editor the filter watches the viewport but belongs to memQry.
    TMouseUpFilter(QObject* Owner, Qt::MouseButtons Buttons, std::function<void(Qt::MouseButton)> OnUp)
        : QObject(Owner), FButtons(Buttons), FOnUp(std::move(OnUp))
    {
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonRelease) {
            const auto* m = static_cast<QMouseEvent*>(e);
            // button() is the one button whose release caused this event, so other buttons still
            // held down do not matter.
            if (FButtons.testFlag(m->button())) FOnUp(m->button());
        }
        // The event goes on to the widget, so a button still emits clicked and the editor still
        // finishes its own mouse handling.
        return false;
    }

private:
    Qt::MouseButtons FButtons;
    std::function<void(Qt::MouseButton)> FOnUp;
};
}  // namespace

// Builds the query editor's popup menu, then wires the clear button, mouse filters and gutters.
// Several items share a handler and differ by Tag, so a new item of such a group needs a Tag that
// the handler understands. updateEditorCommands comes last because it uses the items created here.
void TfrmKvdMain::buildEditorCommands()
{
    using kvdmain::check;
    using kvdmain::item;
    using kvdmain::line;
    using kvdmain::sub;
    puQry = new TMenuItem(this);
    item(puQry, QStringLiteral("Quick-Query current Table"), true, [](QObject*) {});
    mnuQryUndo1 = item(puQry, QStringLiteral("Undo"), false, [this](QObject*) { mnuQryUndo1Click(); });
    mnuQryHelpSel1 = item(puQry, QStringLiteral("Context Help"), false, [this](QObject*) { mnuQryHelpSel1Click(); });
    line(puQry);
    TMenuItem* cmt = sub(puQry, QStringLiteral("Comment Code"));
    const TNotifyEvent comment = [this](QObject* s) { mnuQryCommentAddLineCmt1Click(s); };
    mnuQryCommentAddLineCmt1 = item(
        cmt, QStringLiteral("Add SQL Line-Comment prefixes to selection ( -- ... )    [Ctrl + \"-\"]"), false, comment, 1);
    mnuQryCommentAddBlockCmt1 = item(
        cmt, QStringLiteral("Add C-style Block-Comments to selection ( /*... */ )      [Ctrl + / ]"), false, comment, 11);
    mnuQryCommentRemLineCmt1 = item(
        cmt, QStringLiteral("Remove SQL prefixed Line-Comments from selection  [Shift + Ctrl + \"-\" ]"), false, comment, 0);
    mnuQryCommentRemBlockCmt1 = item(
        cmt, QStringLiteral("Remove C-style Block-Comments from selection         [Shift + Ctrl + / ]"), false, comment, 10);
    mnuQryCalc1 = item(puQry, QStringLiteral("Add Calculator value...   [Ctrl + k ]"), false,
                       [this](QObject*) { mnuQryCalc1Click(); });
    line(puQry);
    item(puQry, QStringLiteral("Clear"), false, [this](QObject*) { mnuQryClear1Click(); });
    item(puQry, QStringLiteral("Clear && Paste"), false, [this](QObject*) { mnuQryPasteClear1Click(); });
    item(puQry, QStringLiteral("Paste at cursor               [Ctrl + V ]"), false,
         [this](QObject*) { mnuQryPaste1Click(); });
    item(puQry, QStringLiteral("Select All                         [Ctrl + A ]"), false, [](QObject*) {});
    item(puQry, QStringLiteral("Copy                                [Ctrl + C ]"), false,
         [this](QObject*) { mnuQryCopy1Click(); });
    mnuQryCopyCode1 = sub(puQry, QStringLiteral("Copy as Code"));
    line(puQry);
    // The menu items carry the same -1 and 1 as the two history buttons, so one handler can serve
    // both kinds of sender.
    const TNotifyEvent histStep = [this](QObject* s) { btnQryHistNextClick(s); };
    item(puQry, QStringLiteral("Previous Query              [Ctrl + Left]"), false, histStep, -1);
    item(puQry, QStringLiteral("Next Query                     [Ctrl + Right]"), false, histStep, 1);
    line(puQry);
    item(puQry, QStringLiteral("Load Query from File..."), false, [this](QObject*) { mnuQryQryFileLoad1Click(); });
    item(puQry, QStringLiteral("Save Query to File..."), false, [this](QObject*) { mnuQryQryFileSave1Click(); });
    line(puQry);
    TMenuItem* opts = sub(puQry, QStringLiteral("Editor Options"));
    mnuQryShowGutter1 = check(opts, QStringLiteral("Show line-numbers (Gutter)"), true,
                              [this](QObject*) { mnuQryShowGutter1Click(); });
    mnuQryWordWrap1 = check(opts, QStringLiteral("Word-Wrap"), true, [this](QObject*) { mnuQryWordWrap1Click(); });
    item(opts, QStringLiteral("SQL Code Highlighter"));
    // Query to File through the results menu's handler (the Tag picks the form)
    mnuQryExport1 = sub(puQry, QStringLiteral("Export full Query data"));
    const TNotifyEvent toFile = [this](QObject* s) { btnQryToFileClick(s); };
    item(mnuQryExport1, QStringLiteral("to CSV File..."), false, toFile, 0);
    item(mnuQryExport1, QStringLiteral("to XML File..."), false, toFile, 1);
    item(mnuQryExport1, QStringLiteral("to JSON File..."), false, toFile, 2);
    TMenuItem* toSQL = sub(mnuQryExport1, QStringLiteral("to SQL File"));
    item(toSQL, QStringLiteral("using INSERT statements..."), false, toFile, 3);
    item(toSQL, QStringLiteral("using REPLACE statements..."), false, toFile, 4);
    item(toSQL, QStringLiteral("using UPDATE on Primary Keys..."), false, toFile, 5);

    // With this policy the widget emits the signal in place of opening a menu of its own.
    memQry->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(memQry, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { puQry->SubMenu()->popup(memQry->mapToGlobal(p)); });
    // Undo and the tool hooks can change at any time between two openings, so the enabled states
    // are brought up to date each time either menu is about to show.
    for (TMenuItem* m : {puQry, mmnuQuery})
        connect(m->SubMenu(), &QMenu::aboutToShow, this, [this] { updateEditorCommands(); });

    // the clear button: a right-click pastes as well
    btnClrQry->setEnabled(true);
    btnClrQry->setToolTip(QStringLiteral("Empty/Clear Query  -  Right-Click to Clear and Paste"));
    // The left button comes in through clicked and the right one through the filter below. Adding
    // the left button to the filter as well would run the handler twice for one click.
    connect(btnClrQry, &QPushButton::clicked, this, [this] { btnClrQryMouseUp(Qt::LeftButton); });
    btnClrQry->installEventFilter(
        new TMouseUpFilter(btnClrQry, Qt::RightButton, [this](Qt::MouseButton b) { btnClrQryMouseUp(b); }));
    memQry->viewport()->installEventFilter(
        new TMouseUpFilter(memQry, Qt::LeftButton, [this](Qt::MouseButton) { memQryClick(); }));

    // the gutters and the bookmark click
    for (TSynEdit* e : {memQry, memHist}) {
        e->OnGutterGetText = [](int Line) { return GutterText(Line); };
        e->UpdateGutter();
    }
    memQry->OnGutterClick = [this](int Line) { memQryGutterClick(Line); };
    memQry->OnPasteRefused = [this](const QString& Why) { SetStatus(Why); };

    buildDocsPage();
    updateEditorCommands();
}

// The calculator items depend on whether a hook is installed at this moment, and the popup's
// export submenu copies the state of its counterpart in the main menu.
void TfrmKvdMain::updateEditorCommands()
{
    const bool calc = bool(KvdToolHooks().getCalcValue);
    for (TMenuItem* m : {mnuQryCalc1, mmnuQueryCalc1}) m->setEnabled(calc);
    mnuQryUndo1->setEnabled(memQry->isUndoAvailable());
    mnuQryExport1->setEnabled(mmnuQryExport->isEnabled());
}

void TfrmKvdMain::mnuQryCommentAddLineCmt1Click(QObject* Sender)
{
    // The tens of the Tag choose the comment style and the units the direction: 11 adds block
    // comments, 10 removes them, 1 adds line comments and 0 removes them. memQryKeyUp passes the
    // same values.
    const int tag = senderTag(Sender);
    ToggleSQLComment(memQry, tag >= 10, tag % 10 == 1);
}

void TfrmKvdMain::mnuQryCalc1Click()
{
    const auto& calc = KvdToolHooks().getCalcValue;
    double v = 0;
    // A calculator that returns false leaves the query unchanged, as does a missing hook.
    if (!calc || !calc(v)) return;
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 is written as 0.3. Without a
    // selection the number goes in at the cursor.
    memQry->replaceSelectedText(QString::number(v, 'g', 15));
}

void TfrmKvdMain::mnuQryClear1Click()
{
    memQry->Clear();
}

// The old text is pushed before it is overwritten, so it can be brought back even when the
// clipboard held nothing useful.
void TfrmKvdMain::mnuQryPasteClear1Click()
{
    PushQueryText(memQry->Text(), false);
    memQry->SetText(clipboardForEditor());
}

void TfrmKvdMain::mnuQryPaste1Click()
{
    PushQueryText(memQry->Text(), false);
    memQry->replaceSelectedText(clipboardForEditor());
}

// Either button pushes the query and empties the editor; the right one then fills it from the
// clipboard.
void TfrmKvdMain::btnClrQryMouseUp(Qt::MouseButton Button)
{
    PushQueryText(memQry->Text(), false);
    memQry->Clear();
    if (Button == Qt::RightButton) memQry->SetText(clipboardForEditor());
}

void TfrmKvdMain::mnuQryCopy1Click()
{
    // A selection shorter than 2 characters counts as none, and the whole query is copied.
    SetClipboardText(memQry->SelLength() >= 2 ? memQry->SelText() : memQry->Text());
}

// The Tag picks the code form. If no code results, the clipboard keeps what it had.
void TfrmKvdMain::mnuQryCopyCodeC1Click(QObject* Sender)
{
    auto* clicked = qobject_cast<TMenuItem*>(Sender);
    const QString code = CodifySQL(memQry->Text().trimmed(), senderTag(Sender));
    if (!code.isEmpty()) SetClipboardText(code);
    // Marks the clicked item as its submenu's default and clears the mark on its siblings, so one
    // form at a time is marked. A sender that is not a menu item skips this step.
    if (TMenuItem* parent = clicked ? clicked->Parent() : nullptr)
        for (int i = 0; i < parent->Count(); ++i) parent->Items(i)->SetDefault(parent->Items(i) == clicked);
}

void TfrmKvdMain::mnuQryCopyCodeEditClick()
{
    // A false result ends the command before anything is saved. Otherwise the settings are stored
    // first and the Copy as Code menus are then rebuilt from the new state.
    if (!EditCodifySettings(-1, -1)) return;
    TStringList l;
    l.SetText(GetCodifySettings());
    SaveDataSet(l, QStringLiteral("CodifySettings"));
    BuildCopyAsCodeMenus();
}

void TfrmKvdMain::mnuQryUndo1Click()
{
    // The test is repeated here because the menu item's enabled state is refreshed only when a
    // menu opens.
    if (memQry->isUndoAvailable()) memQry->undo();
}

void TfrmKvdMain::mnuQryQryFileLoad1Click()
{
    const QString f = BrowseForFile(QString(), QStringLiteral("*.sql*,*.*"), QStringLiteral("SQL files,All files"),
                                    QString(), false, false, false, QStringLiteral("Open SQL file..."));
    if (f.isEmpty()) return;
    QString text, err;
    // The file is read into a local string first, so a failed load touches neither the editor nor
    // the undo list.
    if (!LoadQueryFile(f, text, err)) {
        SetStatus(QStringLiteral("Error Loading Query from \"") + QFileInfo(f).fileName() + QStringLiteral("\": ") + err);
        return;
    }
    PushQueryText(memQry->Text(), false);
    memQry->SetText(text);
    SetStatus(QStringLiteral("Query Loaded successfuly."));
}

void TfrmKvdMain::mnuQryQryFileSave1Click()
{
    const QString f = BrowseForFile(QString(), QStringLiteral("*.sql*,*.*"), QStringLiteral("SQL Files,All files"),
                                    QStringLiteral("sql"), false, false, false, QStringLiteral("Save SQL file..."));
    if (f.isEmpty()) return;
    QString err;
    if (SaveQueryFile(f, memQry->Text(), err, ProgramHeldTest()))
        SetStatus(QStringLiteral("Query Saved successfuly."));
    else SetStatus(QStringLiteral("Error Saving Query to: \"") + f + QStringLiteral("\": ") + err);
}

void TfrmKvdMain::memQryGutterClick(int Line)
{
    // Every gutter click uses bookmark number 5, whichever line was clicked.
    memQry->SetBookMark(5, Line);
}
