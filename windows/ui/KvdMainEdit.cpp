// The database window's Edit Data page: a table's rows in an editable grid, the change script
// of the tracked edits beside them, and its commit.
#include "KvdMain.h"
#include "Graphics.h"
#include "KvdMainParts.h"
#include "KvdQueryHistory.h"
#include "TStringGridView.h"

#include "ComboEnter.h"
#include "KMessg.h"
#include "StdTools.h"
#include "SynEdit.h"
#include "TPanel.h"
#include "TSplitter.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using kvdmain::panel;

namespace {
const QString kEditorInvalidText = QStringLiteral("Live Editing is only available for Normal SQL table schemas.\n\n"
                                                  "Virtual tables and Views are not currently supported.");
constexpr int EditRowHeight = 22;
constexpr int EditScriptHeight = 160;

// Keeps the editor's cells alive until its view has let go of them.
class TGridHolder : public QObject {
public:
    explicit TGridHolder(QObject* parent) : QObject(parent) {}
    TStringGrid Grid{2, 2, 1, 1};
};

// The cell editor: the cell's exact text in several lines. Enter takes it, Shift+Enter or
// Ctrl+Enter starts a new line. The editor's own line ends are mapped back to the cell's.
class TCellTextEdit : public QPlainTextEdit {
public:
    static constexpr int MaxLines = 8;
    // Set by the delegate when it creates the editor. While it is empty, a plain Enter goes to the
    // base class like any other key.
    std::function<void()> OnEnter;

    explicit TCellTextEdit(QWidget* parent) : QPlainTextEdit(parent)
    {
        setObjectName(QStringLiteral("sgEditorCell"));
        setLineWrapMode(QPlainTextEdit::NoWrap);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFrameShape(QFrame::NoFrame);
        document()->setDocumentMargin(2);
    }
    // Shows Text; a text the editor cannot give back as it is stays read-only.
    void SetCellText(const QString& Text)
    {
        // new lines take the text's first line end
        FLineEnd = QStringLiteral("\n");
        // Only the first line end counts: "a\r\nb" sets CR LF, "a\rb" sets CR, and a text of one
        // line keeps the LF set above.
        for (qsizetype i = 0; i < Text.size(); ++i) {
            if (Text[i] != u'\r' && Text[i] != u'\n') continue;
            FLineEnd = Text.mid(i, 2) == QLatin1String("\r\n") ? QStringLiteral("\r\n") : Text.mid(i, 1);
            break;
        }
        setPlainText(Text);
        FOriginal = Text;
        // The editor stores line breaks without their kind, and CellText writes them all as
        // FLineEnd. A mixed text such as "a\r\nb\nc" would come back as "a\r\nb\r\nc", so it can
        // be read but not changed.
        setReadOnly(CellText() != Text);
    }
    // toRawText is used because toPlainText would also turn no-break spaces into ordinary ones and
    // so alter the value.
    QString CellText() const { return document()->toRawText().replace(QChar::ParagraphSeparator, FLineEnd); }
    const QString& Original() const { return FOriginal; }
    // The height that shows the text's lines, up to MaxLines, never less than Least.
    int FitHeight(int Least) const
    {
        const int lines = std::min(MaxLines, std::max(1, document()->blockCount()));
        // With a line spacing of 15 and the margin of 2, three lines need 3 * 15 + 4 + 2 = 51
        // pixels. One line needs 21, so a cell 22 high keeps its 22.
        const int h = lines * fontMetrics().lineSpacing() + 2 * int(document()->documentMargin()) + 2;
        return std::max(Least, h);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        // Tested before the plain Enter, which would otherwise close the editor. The line feed
        // inserted here becomes a paragraph break, which CellText writes out with the cell's own
        // line end. In a read-only text the key is swallowed.
        if (enter && (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) {
            if (!isReadOnly()) insertPlainText(QStringLiteral("\n"));
            return;
        }
        if (enter && OnEnter) {
            OnEnter();
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
    }

private:
    QString FLineEnd, FOriginal;
};

// Edits the value editor's cells in a TCellTextEdit on the tracked text: each change goes to
// the grid as shown and to the view's OnSetEditText as typed; Esc puts the text back.
class TEditCellDelegate : public TStringGridDelegate {
public:
    TEditCellDelegate(TStringGridView* View, std::function<QString(int ACol, int ARow)> CellText)
        : TStringGridDelegate(View), FView(View), FCellText(std::move(CellText))
    {
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* e = new TCellTextEdit(parent);
        const int col = FView->GridModel()->GridCol(index.column()), row = FView->GridModel()->GridRow(index.row());
        // The text comes from the tracker and not from the grid, whose cells hold only the shown
        // form. It is set before textChanged is connected, so that opening an editor does not
        // count as a change.
        e->SetCellText(FCellText(col, row));
        QPointer<TStringGridView> view(FView);
        connect(e, &QPlainTextEdit::textChanged, e, [view, e, col, row, this] {
            // A reload or a removed row can shrink the grid while the editor is still open, so a
            // late change to a cell that no longer exists is dropped.
            if (!view || !view->Grid() || col >= view->Grid()->ColCount() || row >= view->Grid()->RowCount()) return;
            send(col, row, e->CellText());
            e->resize(e->width(), e->FitHeight(FMinHeight));
        });
        e->OnEnter = [this, e] {
            // createEditor is const while the signals are not, hence the casts. Nothing is left to
            // write at this point, as each change has already been sent; the signals just end the
            // editing.
            emit const_cast<TEditCellDelegate*>(this)->commitData(e);
            emit const_cast<TEditCellDelegate*>(this)->closeEditor(e, QAbstractItemDelegate::SubmitModelCache);
        };
        return e;
    }
    // The editor holds its text from its start on: the grid's echo of the typing is not
    // written back into it.
    void setEditorData(QWidget*, const QModelIndex&) const override {}
    // Empty because textChanged already sends each change. The base class would write the text a
    // second time, past the tracker's path.
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        auto* e = static_cast<TCellTextEdit*>(editor);
        // The cell's height is remembered for the textChanged handler, which resizes the editor
        // while typing and has no style option to ask. It is mutable as this method is const.
        FMinHeight = option.rect.height();
        QRect r = option.rect;
        r.setHeight(e->FitHeight(FMinHeight));
        e->setGeometry(r);
    }

protected:
    bool eventFilter(QObject* o, QEvent* ev) override
    {
        auto* e = dynamic_cast<TCellTextEdit*>(o);
        if (!e || ev->type() != QEvent::KeyPress) return TStringGridDelegate::eventFilter(o, ev);
        const int key = static_cast<QKeyEvent*>(ev)->key();
        // Tab moves on to the next cell, as in a one-line editor
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            emit commitData(e);
            emit closeEditor(e, key == Qt::Key_Tab ? EditNextItem : EditPreviousItem);
            return true;
        }
        // The typing has already reached the grid and the tracker, so closing the editor would not
        // undo it. The original text is sent as one more edit, and the base class then handles Esc
        // itself. An unchanged text sends nothing.
        if (key == Qt::Key_Escape && e->CellText() != e->Original()) {
            const QModelIndex i = FView->currentIndex();
            if (i.isValid())
                send(FView->GridModel()->GridCol(i.column()), FView->GridModel()->GridRow(i.row()), e->Original());
        }
        return TStringGridDelegate::eventFilter(o, ev);
    }

private:
    // The one path by which typed text leaves the editor. The grid gets the form made for display,
    // while OnSetEditText gets the exact text, which sgEditorSetEditText stores in the tracker.
    void send(int col, int row, const QString& text) const
    {
        FView->Grid()->SetCells(col, row, KvdEditTrack::EditShownText(text));
        if (FView->OnSetEditText) FView->OnSetEditText(col, row, text);
    }
    TStringGridView* FView;
    std::function<QString(int, int)> FCellText;
    mutable int FMinHeight = 0;
};

QPushButton* commandButton(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty()) b->setToolTip(hint);
    return b;
}

// The note starts hidden; loadEditor shows the loading note during a load and the invalid note
// after a failed one.
QLabel* note(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignCenter);
    l->hide();
    return l;
}

// The main schema is the empty one; schema names compare case-blind.
QString schemaKey(const QString& Schema)
{
    // " Main " and an empty name both give the empty key, and "TEMP" gives "temp".
    const QString s = Schema.trimmed().toLower();
    return s == QLatin1String("main") ? QString() : s;
}

bool sameTable(const TEditTableRef& a, const QString& Schema, const QString& Table)
{
    // Only the schema is compared case-blind; the table name must match exactly.
    return a.Table == Table && schemaKey(a.Schema) == schemaKey(Schema);
}

// The grid row and column of the view's current cell; -1 for none.
int currentRow(TStringGridView* View)
{
    const QModelIndex i = View->currentIndex();
    return i.isValid() ? View->GridModel()->GridRow(i.row()) : -1;
}

int currentCol(TStringGridView* View)
{
    const QModelIndex i = View->currentIndex();
    return i.isValid() ? View->GridModel()->GridCol(i.column()) : -1;
}
} // namespace

// Builds the page once, with the header, the editor panel and both notes hidden. Choosing a table
// shows the header, and a load shows either the editor or a note. The child widgets are made in
// the order in which they depend on each other, the grid before its view and the view before the
// splitter that controls it.
void TfrmKvdMain::buildValueEditor()
{
    auto* page = new QVBoxLayout(tsEdit);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // header: row commands, the table and its WHERE box, the select buttons
    pnlEditHdr = panel(tsEdit, "pnlEditHdr");
    pnlEditHdr->setFixedHeight(34);
    auto* hdr = new QHBoxLayout(pnlEditHdr);
    hdr->setContentsMargins(36, 4, 4, 4);
    hdr->setSpacing(4);
    pnlEditorButtons = panel(pnlEditHdr, "pnlEditorButtons");
    auto* rowCmds = new QHBoxLayout(pnlEditorButtons);
    rowCmds->setContentsMargins(0, 0, 0, 0);
    rowCmds->setSpacing(2);
    btnEditorAddRecord = commandButton(pnlEditorButtons, "btnEditorAddRecord", QStringLiteral("Add"),
                                       QStringLiteral("Add a Record / Line"));
    btnEditorDeleteLine = commandButton(pnlEditorButtons, "btnEditorDeleteLine", QStringLiteral("Delete"),
                                        QStringLiteral("Delete the selected Record / Line"));
    btnEditorResetLine = commandButton(pnlEditorButtons, "btnEditorResetLine", QStringLiteral("Reset"),
                                       QStringLiteral("Reset the selected Line (Undo all changes on it)"));
    btnEditorCopyGrid = commandButton(
        pnlEditorButtons, "btnEditorCopyGrid", QStringLiteral("Copy"),
        QStringLiteral("Copy Editor values to Clipboard in Tab-Separated format - can be pasted directly into most "
                       "Spreadsheets"));
    for (QPushButton* b : {btnEditorAddRecord, btnEditorDeleteLine, btnEditorResetLine, btnEditorCopyGrid})
        rowCmds->addWidget(b);
    hdr->addWidget(pnlEditorButtons);
    hdr->addSpacing(8);
    hdr->addWidget(new QLabel(QStringLiteral("SELECT * FROM"), pnlEditHdr));
    lblEditorTableName = new QLabel(pnlEditHdr);
    lblEditorTableName->setObjectName(QStringLiteral("lblEditorTableName"));
    QFont bold = lblEditorTableName->font();
    bold.setBold(true);
    lblEditorTableName->setFont(bold);
    hdr->addWidget(lblEditorTableName);
    hdr->addWidget(new QLabel(QStringLiteral("WHERE"), pnlEditHdr));
    edtEditorWhere = new QComboBox(pnlEditHdr);
    edtEditorWhere->setObjectName(QStringLiteral("edtEditorWhere"));
    edtEditorWhere->setEditable(true);
    // the history is kept by the load, not by Enter
    edtEditorWhere->setInsertPolicy(QComboBox::NoInsert);
    edtEditorWhere->setToolTip(QStringLiteral("Adjust the WHERE clause here to list specific lines to Edit"));
    // Enter loads the rows of the text the box shows; the keys reach the box (its line edit
    // sees only what is sent to it directly, and takes it)
    EnterKeepsShownText(edtEditorWhere);
    auto* keyUp = new kvdmain::TEventHook(edtEditorWhere, QEvent::KeyRelease, [this](QEvent* e) {
        const auto* k = static_cast<QKeyEvent*>(e);
        // The hook sits on the box and on its line edit, so one key release can come by both;
        // KeyReleaseActs decides whether this one counts.
        if (KeyReleaseActs(edtEditorWhere, k)) edtEditorWhereKeyUp(k->key(), k->modifiers());
    });
    edtEditorWhere->installEventFilter(keyUp);
    edtEditorWhere->lineEdit()->installEventFilter(keyUp);
    hdr->addWidget(edtEditorWhere, 1);
    btnEditorRefresh = commandButton(pnlEditHdr, "btnEditorRefresh", QStringLiteral(" Refresh Editor"), QString());
    btnEditorSelectTable = commandButton(pnlEditHdr, "btnEditorSelectTable", QString(),
                                         QStringLiteral("Click to start editing the selected Table"));
    hdr->addWidget(btnEditorRefresh);
    hdr->addWidget(btnEditorSelectTable);
    pnlEditHdr->hide();
    page->addWidget(pnlEditHdr);

    // the grid above the script pane
    pnlEditor = panel(tsEdit, "pnlEditor");
    auto* ed = new QVBoxLayout(pnlEditor);
    ed->setContentsMargins(0, 0, 0, 0);
    ed->setSpacing(0);
    auto* holder = new TGridHolder(nullptr);
    sgEditor = &holder->Grid;
    sgEditor->SetRowHeightDefault(EditRowHeight);
    sgEditorView = new TStringGridView(sgEditor, pnlEditor);
    // The holder joins the view only after the view exists. As its child it is deleted by the
    // QObject base destructor, after the view's own destructor has finished, so the cells outlast
    // their last user.
    holder->setParent(sgEditorView);
    sgEditorView->setObjectName(QStringLiteral("sgEditor"));
    sgEditorView->SetEditing(true);
    sgEditorView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                  QAbstractItemView::AnyKeyPressed);
    sgEditorView->setSelectionBehavior(QAbstractItemView::SelectItems);
    sgEditorView->setSelectionMode(QAbstractItemView::SingleSelection);
    sgEditorView->setTabKeyNavigation(true);
    sgEditorView->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Column 0 and row 0 are labels. The tracker's counts set the upper limits because the grid
    // never shrinks below two rows and columns: with no records, row 1 is visible but cannot be
    // edited.
    sgEditorView->OnCanEditCell = [this](int ACol, int ARow) {
        return ACol >= 1 && ACol <= fEditTrack.EditFields.size() && ARow >= 1 && ARow <= fEditTrack.Count();
    };
    sgEditorView->OnSetEditText = [this](int ACol, int ARow, const QString& Value) {
        sgEditorSetEditText(ACol, ARow, Value);
    };
    sgEditorView->setItemDelegate(new TEditCellDelegate(
        sgEditorView, [this](int ACol, int ARow) { return KvdEditTrack::EditCellText(fEditTrack, ACol, ARow); }));
    sgEditorView->OnSelectCell = [this](int ACol, int ARow) { sgEditorSelectCell(ACol, ARow); };
    ed->addWidget(sgEditorView, 1);
    splEditScript = new TSplitter(Qt::Vertical, pnlEditor);
    splEditScript->setObjectName(QStringLiteral("splEditScript"));
    splEditScript->SetControl(sgEditorView);
    splEditScript->SetMinSize(MainEditGridMinHeight);
    splEditScript->OnMoved = [this](TSplitter*) {
        // the grid's new height gives the script pane the rest
        const int rest = pnlEditor->contentsRect().height() - sgEditorView->height() - splEditScript->height();
        // The limits are opened up again so that the layout can stretch the grid when the panel
        // grows.
        sgEditorView->setMinimumHeight(MainEditGridMinHeight);
        sgEditorView->setMaximumHeight(QWIDGETSIZE_MAX);
        // The height asked for is kept apart from the actual one, so a pane squeezed by a small
        // window can return to it later.
        fEditScriptWanted = std::max(MainEditScriptMinHeight, rest);
        pnlEditScript->setFixedHeight(fEditScriptWanted);
        pnlEditScriptResize();
    };
    ed->addWidget(splEditScript);
    pnlEditScript = panel(pnlEditor, "pnlEditScript");
    fEditScriptWanted = EditScriptHeight;
    pnlEditScript->setFixedHeight(EditScriptHeight);
    auto* sl = new QHBoxLayout(pnlEditScript);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(4);
    memEditScript = new TSynEdit(pnlEditScript);
    memEditScript->setObjectName(QStringLiteral("memEditScript"));
    memEditScript->SetFont(FixedWidthFont(10));
    memEditScript->OnGutterGetText = [](int Line) { return GutterText(Line); };
    memEditScript->UpdateGutter();
    connect(memEditScript, &QsciScintilla::textChanged, this, [this] { memEditScriptChange(); });
    sl->addWidget(memEditScript, 1);
    auto* cmds = new QVBoxLayout();
    cmds->setSpacing(4);
    btnEditorCommit = commandButton(pnlEditScript, "btnEditorCommit", QStringLiteral("Commit these changes"), {});
    btnEditorClear = commandButton(pnlEditScript, "btnEditorClear", QStringLiteral("Reset all Changes"), {});
    btnEditorCopy = commandButton(pnlEditScript, "btnEditorCopy", QStringLiteral("Copy the selected SQL"), {});
    for (QPushButton* b : {btnEditorCommit, btnEditorClear, btnEditorCopy}) cmds->addWidget(b);
    cmds->addStretch(1);
    sl->addLayout(cmds);
    ed->addWidget(pnlEditScript);
    pnlEditor->installEventFilter(
        new kvdmain::TEventHook(pnlEditor, QEvent::Resize, [this] { pnlEditScriptResize(); }));
    pnlEditor->hide();
    page->addWidget(pnlEditor, 1);

    lblEditorLoading = note(tsEdit, "lblEditorLoading", QStringLiteral("Loading Editor values..."));
    lblEditorInvalid = note(tsEdit, "lblEditorInvalid", kEditorInvalidText);
    page->addWidget(lblEditorLoading, 1);
    page->addWidget(lblEditorInvalid, 1);
    imgHelpValueEditor->raise();

    connect(btnEditorAddRecord, &QPushButton::clicked, this, [this] { btnEditorAddRecordClick(); });
    connect(btnEditorDeleteLine, &QPushButton::clicked, this, [this] { btnEditorDeleteLineClick(); });
    connect(btnEditorResetLine, &QPushButton::clicked, this, [this] { btnEditorResetLineClick(); });
    connect(btnEditorCopyGrid, &QPushButton::clicked, this, [this] { btnEditorCopyGridClick(); });
    connect(btnEditorRefresh, &QPushButton::clicked, this, [this] { btnEditorRefreshClick(); });
    connect(btnEditorSelectTable, &QPushButton::clicked, this, [this] { btnEditorSelectTableClick(); });
    // Resetting all changes is the same as a reload: loadEditor asks through ConfirmEditReload and
    // then reads the rows afresh.
    connect(btnEditorClear, &QPushButton::clicked, this, [this] { btnEditorRefreshClick(); });
    connect(btnEditorCopy, &QPushButton::clicked, this, [this] { btnEditorCopyClick(); });
    connect(btnEditorCommit, &QPushButton::clicked, this, [this] { btnEditorCommitClick(); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int Index) {
        if (PageControl1->widget(Index) == tsEdit) editorPageShown();
    });
    // These three need a row to work on; sgEditorSelectCell enables them as far as the current
    // cell allows.
    for (QPushButton* b : {btnEditorDeleteLine, btnEditorResetLine, btnEditorCopyGrid}) b->setEnabled(false);
    memEditScriptChange();
}

void TfrmKvdMain::pnlEditScriptResize()
{
    // a hidden panel's size is not its own yet: its layout sets it when it shows
    if (!pnlEditor || !pnlEditor->isVisible() || !pnlEditor->testAttribute(Qt::WA_Resized)) return;
    const int h = MainEditScriptHeight(pnlEditor->contentsRect().height(), pnlEditScript->height(), fEditScriptWanted);
    // Setting the height only when it differs spares a needless layout pass on each resize.
    if (h != pnlEditScript->height()) pnlEditScript->setFixedHeight(h);
}

TEditPorts TfrmKvdMain::editPorts()
{
    // Each call makes a fresh set, so loadEditor can drop Status and the commit can add Reload
    // without touching another caller's ports.
    TEditPorts p;
    p.Ask = kvdmain::askYesNo;
    p.Notice = [](const QString& Header, const QString& Msg, int Secs) { ShowNotice(Header, Msg, Secs, true); };
    p.Status = [this](const QString& Text) { SetStatus(Text); };
    return p;
}

QStringList TfrmKvdMain::EditorTableShown() const
{
    if (fEditTrack.sel.Table.isEmpty()) return {};
    return {fEditTrack.sel.Schema, fEditTrack.sel.Table};
}

void TfrmKvdMain::SetEditorTable(const QString& TableName, const QString& SchemaName)
{
    if (!selectEditorTable(TableName, SchemaName)) return;
    // with nothing loaded the page in view takes the table at once, without a word on the
    // status line; a page not in view loads when it is shown
    if (fEditTrack.edt.Table.isEmpty() && editorPageInView()) startEditing(true);
}

bool TfrmKvdMain::selectEditorTable(const QString& TableName, const QString& SchemaName)
{
    if (TableName.isEmpty()) {
        // An empty name hides the header but leaves the earlier choice in sel.
        pnlEditHdr->hide();
        return false;
    }
    // sel is the table asked for, and cur is the one the page has taken. Only takeEditorTable
    // copies sel to cur, so until then the button offers a change of table.
    fEditTrack.sel = {SchemaName, TableName};
    btnEditorSelectTable->setText((sameTable(fEditTrack.cur, SchemaName, TableName) ? QStringLiteral(" Refresh:  ")
                                                                                    : QStringLiteral(" Change to:  ")) +
                                  TableName);
    pnlEditHdr->show();
    return true;
}

// Being the current tab is not enough, since the window or an outer page may itself be hidden.
bool TfrmKvdMain::editorPageInView() const { return PageControl1->currentWidget() == tsEdit && tsEdit->isVisible(); }

void TfrmKvdMain::editorPageShown()
{
    // Rows that are already loaded stay as they are when the user comes back to the page; only an
    // empty editor starts a load.
    if (fEditTrack.edt.Table.isEmpty()) startEditing(false);
}

void TfrmKvdMain::btnEditorSelectTableClick() { startEditing(false); }

void TfrmKvdMain::startEditing(bool Quiet)
{
    const TEditTableRef sel = fEditTrack.sel;
    // A table that the page has already taken is not loaded again from here. Callers that want its
    // rows afresh use btnEditorRefreshClick.
    if (sel.Table.isEmpty() || sameTable(fEditTrack.cur, sel.Schema, sel.Table)) return;
    takeEditorTable();
    // This has to follow takeEditorTable, which refills the box and would overwrite the text. The
    // condition 1 is true for every row, so only the limit clause bounds the list.
    edtEditorWhere->setEditText(QStringLiteral("1") + LimitClause(1));
    loadEditor(Quiet);
}

void TfrmKvdMain::takeEditorTable()
{
    fEditTrack.cur = fEditTrack.sel;
    TStringList items;
    // The key is built from the table name alone: a table Orders uses dbt_Orders_EditHist whatever
    // its schema. loadEditor writes the history back under the same key, so the two must change
    // together.
    GetListStrings(cfg, QStringLiteral("dbt_") + fEditTrack.cur.Table + QStringLiteral("_EditHist"), items, true);
    edtEditorWhere->clear();
    edtEditorWhere->addItems(items.ToQStringList());
    lblEditorTableName->setText(fEditTrack.cur.Table);
    btnEditorSelectTable->setText(QStringLiteral(" Refresh:  ") + fEditTrack.cur.Table);
    pnlEditHdr->show();
}

void TfrmKvdMain::btnEditorRefreshClick() { loadEditor(false); }

void TfrmKvdMain::loadEditor(bool Quiet)
{
    if (busyRefused()) return;
    // Counted before the question, so a load that the user declines counts too;
    // mnuTableEditData1Click compares this number to learn whether one was tried. A refusal
    // because the window is busy does not count.
    ++fEditLoads;
    TEditPorts ports = editPorts();
    if (Quiet) ports.Status = nullptr;
    // Nothing has been cleared up to here, so a declined reload leaves the script, the grid and
    // the tracked edits as they were.
    if (!ConfirmEditReload(fEditTrack, memEditScript->Text(), ports)) return;
    memEditScript->Clear();
    pnlEditorButtons->hide();
    lblEditorInvalid->hide();
    pnlEditor->hide();
    lblEditorLoading->show();
    // Stays empty unless the load succeeds, so after a failure mnuTableEditData1Click does not
    // take the table for shown.
    fEditShown = {};
    // the lists of the last load go back to it, which writes the new ones over them
    QList<QStringList> room = std::move(fEditRoom);
    ClearGrid(*sgEditor, true, false);
    fShowProgress = false;
    EndQueryProgress();

    TEditLoadResult r =
        LoadEditValues(*sql, fEditTrack, edtEditorWhere->currentText(), QStringLiteral("1") + LimitClause(1), ports,
                       std::move(room));
    if (r.Ok) {
        // the WHERE text heads its table's history
        TStringList hist;
        hist.Add(r.Where);
        // The text just used moves to the top and its older copy is left out: with A, B, C in the
        // box and B loaded, the list becomes B, A, C. It is complete before the box is cleared, as
        // it is read from there.
        for (int i = 0; i < edtEditorWhere->count(); ++i)
            if (edtEditorWhere->itemText(i) != r.Where) hist.Add(edtEditorWhere->itemText(i));
        edtEditorWhere->clear();
        edtEditorWhere->addItems(hist.ToQStringList());
        edtEditorWhere->setEditText(r.Where);
        SetListStrings(cfg, QStringLiteral("dbt_") + fEditTrack.cur.Table + QStringLiteral("_EditHist"), hist);

        sgEditor->BeginUpdate();
        // Column 0 holds the row labels, so three fields need four columns. At least two are kept,
        // to leave one beside the fixed column.
        sgEditor->SetColCount(std::max(2, int(fEditTrack.EditFields.size()) + 1));
        // The grid takes its rows before r.Cells is moved into fEditRoom on the next line; the
        // other way round it would be given an empty list.
        sgEditor->AssignRows(TGridRows(r.Cells));
        fEditRoom = std::move(r.Cells);
        sgEditor->SetFixedCols(1);
        sgEditor->SetFixedRows(1);
        sgEditor->EndUpdate();
        AutoSizeGridCols(*sgEditor, 4, 300, false, true, false, 6);
        lblEditorTableName->setText(fEditTrack.cur.Table);
        fEditShown = fEditTrack.cur;
    }
    if (!Quiet) SetStatus(r.Status);
    lblEditorLoading->hide();
    if (r.Ok) {
        pnlEditor->show();
        pnlEditorButtons->show();
        // The row buttons are set from the cell that is current after the load; with none, column
        // and row go in as -1.
        sgEditorSelectCell(currentCol(sgEditorView), currentRow(sgEditorView));
    } else {
        lblEditorInvalid->setText(r.Invalid.isEmpty() ? kEditorInvalidText : r.Invalid);
        lblEditorInvalid->show();
    }
    memEditScriptChange();
}

void TfrmKvdMain::edtEditorWhereKeyUp(int Key, Qt::KeyboardModifiers Shift)
{
    Q_UNUSED(Shift);
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) btnEditorRefreshClick();
}

void TfrmKvdMain::BuildEditScript()
{
    const QString script = KvdEditTrack::BuildEditScript(fEditTrack);
    const int caret = memEditScript->CaretPos();
    // the box keeps the values' own line ends: SetText would make each a CR LF
    memEditScript->setText(script);
    // The new script can be shorter than the old one: a caret at 40 goes to 25 when only 25
    // characters are left.
    memEditScript->SetCaretPos(std::min(caret, int(script.size())));
    memEditScriptChange();
}

void TfrmKvdMain::sgEditorSetEditText(int ACol, int ARow, const QString& Value)
{
    // When the tracker reports false, there is nothing to rebuild and the script keeps its text.
    if (!KvdEditTrack::SetCellText(fEditTrack, ACol, ARow, Value)) return;
    BuildEditScript();
    // the row may have become resettable
    sgEditorSelectCell(ACol, ARow);
}

void TfrmKvdMain::sgEditorSelectCell(int ACol, int ARow)
{
    const KvdEditTrack::TEditRowCommands c = KvdEditTrack::EditRowCommands(fEditTrack, ACol, ARow);
    btnEditorAddRecord->setEnabled(c.Add);
    btnEditorDeleteLine->setEnabled(c.Delete);
    btnEditorCopyGrid->setEnabled(c.CopyGrid);
    btnEditorResetLine->setEnabled(c.Reset);
}

void TfrmKvdMain::btnEditorAddRecordClick()
{
    const int row = KvdEditTrack::AddEditRow(fEditTrack);
    if (row < 0) return;
    // Row numbers start with the header as 0, so a new record in grid row 4 needs a row count of
    // 5. The view's model leaves the header out, which makes it model row 3.
    sgEditor->SetRowCount(row + 1);
    sgEditor->SetRowList(row, KvdEditTrack::EditRowCells(fEditTrack, row));
    sgEditorView->setCurrentIndex(sgEditorView->GridModel()->index(row - 1, 0));
    BuildEditScript();
}

void TfrmKvdMain::removeEditorRow(int Row)
{
    // the added row goes: the rows below it move up
    sgEditor->BeginUpdate();
    // The row is carried to the end and then cut off. With five records, removing row 3 moves it
    // to row 5 and shifts rows 4 and 5 up; the tracker now counts 4, so the grid keeps 5 rows with
    // the header.
    sgEditor->MoveRow(Row, sgEditor->RowCount() - 1);
    const int n = fEditTrack.Count();
    sgEditor->SetRowCount(std::max(2, n + 1));
    // The grid keeps its row 1 even without records, so the removed record's cells must be blanked
    // there.
    if (n == 0) sgEditor->SetRowList(1, QStringList());
    sgEditor->EndUpdate();
}

void TfrmKvdMain::btnEditorDeleteLineClick()
{
    const int row = currentRow(sgEditorView);
    // The tracker is changed first, and its answer tells rowCommandDone how the grid has to
    // follow.
    rowCommandDone(row, KvdEditTrack::DeleteEditRow(fEditTrack, row));
}

void TfrmKvdMain::btnEditorResetLineClick()
{
    const int row = currentRow(sgEditorView);
    rowCommandDone(row, KvdEditTrack::ResetEditRow(fEditTrack, row));
}

void TfrmKvdMain::rowCommandDone(int Row, KvdEditTrack::TEditRowAction Action)
{
    using A = KvdEditTrack::TEditRowAction;
    if (Action == A::None) return;
    // The column is read before the grid changes and the row after it, because removing a row can
    // change which one is current.
    const int col = currentCol(sgEditorView);
    if (Action == A::Removed)
        removeEditorRow(Row);
    else if (Action == A::Reset)
        sgEditor->SetRowList(Row, KvdEditTrack::EditRowCells(fEditTrack, Row));
    else
        sgEditor->SetCells(0, Row, KvdEditTrack::EditRowLabel(fEditTrack, Row));
    // In the remaining case above only the label in column 0 is redrawn; the values stay in view.
    // The buttons are then set anew, as the action may have changed what the row allows.
    sgEditorSelectCell(col, currentRow(sgEditorView));
    BuildEditScript();
}

void TfrmKvdMain::memEditScriptChange()
{
    // more than 7 characters: beyond 28 bytes of UTF-8 there are at least 8
    const bool on = memEditScript->length() > 28 || memEditScript->Text().size() > 7;
    for (QPushButton* b : {btnEditorCommit, btnEditorClear, btnEditorCopy}) b->setEnabled(on);
}

void TfrmKvdMain::btnEditorCommitClick()
{
    TEditPorts ports = editPorts();
    ports.Reload = [this] {
        // The box is emptied before the reload so that ConfirmEditReload gets an empty script and
        // not the one just committed.
        memEditScript->Clear();
        btnEditorRefreshClick();
    };
    // the commit reads the tracker before its reload refills it
    const TEditCommitResult r = CommitEditScript(*sql, fEditTrack, memEditScript->Text(), ports);
    if (r.Ran) {
        // Comes after the commit and its reload, which clears the box, so this text is what
        // remains in it.
        memEditScript->setText(r.BoxText);
        memEditScriptChange();
    }
    SetStatus(r.Status);
}

void TfrmKvdMain::btnEditorCopyClick()
{
    if (memEditScript->SelAvail()) {
        memEditScript->copy();
        return;
    }
    // Without a selection the whole script is copied. Selecting it moves the caret, which is put
    // back afterwards, and that also drops the selection.
    const int caret = memEditScript->CaretPos();
    memEditScript->selectAll();
    memEditScript->copy();
    memEditScript->SetCaretPos(caret);
}

void TfrmKvdMain::btnEditorCopyGridClick() { CopyGridToClipboard(sgEditor, QStringLiteral("\t")); }

void TfrmKvdMain::mnuTableEditData1Click()
{
    if (curTableType != QLatin1String("okTable")) return;
    const bool shown = sameTable(fEditShown, curSchema, curTable);
    const int loads = fEditLoads;
    // The choice is made before the page is shown, since showing an empty editor loads whatever
    // sel names at that moment.
    if (!shown) selectEditorTable(curTable, curSchema);
    // showing the page may load the table already
    PageControl1->setCurrentWidget(tsEdit);
    if (shown || fEditLoads != loads) return;
    // Suppose the count is 5. If showing the page loaded the table, it is 6 and the method has
    // returned. If it is still 5 after this call, startEditing found the table already taken, for
    // instance after a failed load, and the refresh below tries it again.
    btnEditorSelectTableClick();
    // a load that already ran (or was declined) is not asked for again
    if (fEditLoads == loads) btnEditorRefreshClick();
}

void TfrmKvdMain::ShowInValueEditor(const QString& Table, const QString& Schema, const QString& Where)
{
    if (Table.isEmpty()) return;
    fEditTrack.sel = {Schema, Table};
    if (!sameTable(fEditTrack.cur, Schema, Table)) takeEditorTable();
    // Set after takeEditorTable, whose refill of the box would replace the text.
    edtEditorWhere->setEditText(Where);
    // Showing the page does not start a load of its own here: sel and cur already name the same
    // table, so startEditing returns at once and the refresh below is the single load, with the
    // given WHERE text.
    PageControl1->setCurrentWidget(tsEdit);
    btnEditorRefreshClick();
}
