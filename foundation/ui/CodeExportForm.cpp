/*
 * Lets the user edit the list of codify specifications in a modal dialog, with a live preview of
 * sample text turned into code. fSettings holds a working copy of the settings lines and fCItems
 * the same lines parsed; both are addressed by curIdx, the selected row. Selecting a row first
 * stores the edits of the old one, then fills the editors, and a change in an editor redraws the
 * preview through editedItem. fEditing is false while the editors are being filled, which keeps
 * their signals from acting. The global codify settings receive the edited lines only after
 * Accept.
 */
#include "CodeExportForm.h"
#include "Graphics.h"
#include "StdTools.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

TCodeExDialogState& CodeExDialogState()
{
    // One instance for the whole run, so placement, caption and sample text carry over from one
    // dialog to the next.
    static TCodeExDialogState s;
    return s;
}

void TClickLabel::mousePressEvent(QMouseEvent* e)
{
    // The label's own handling comes first, because OnClick may open a dialog and change the
    // label's text. An unset OnClick is skipped.
    QLabel::mousePressEvent(e);
    if (e->button() == Qt::LeftButton && OnClick) OnClick();
}

namespace {

QString SampleText()
{
    // The sample holds a long line, line breaks and both kinds of quotes, so that the line length,
    // line-break and quote settings can show an effect in the preview.
    const QString q = QStringLiteral("\"");
    return QStringLiteral("This is quite a long line: The ") + q + QStringLiteral("crazy") + q +
           QStringLiteral(" brown fox jumps over the lazy dog in an attempt to chase down the brown cow who jumped "
                          "over the moon, but succeeds only to break a leg and vies never to chase again.\r\n"
                          "This text is between two linebreaks.\r\n"
                          "These words are 'single' and ") +
           q + QStringLiteral("double") + q + QStringLiteral(" quoted.\r\nThis is the example's final line.");
}

QComboBox* TextEditor(QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setEditable(true);
    // Pressing Enter would otherwise add the typed text to the drop-down list.
    c->setInsertPolicy(QComboBox::NoInsert);
    QFont f = c->font();
    f.setBold(true);
    c->setFont(f);
    return c;
}

QString WithCRLF(const QString& s)
{
    QString r = s;
    // Existing pairs are reduced to a bare line feed first; otherwise the second replacement would
    // turn each of them into two carriage returns and a line feed.
    r.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    r.replace(u'\n', QStringLiteral("\r\n"));
    return r;
}

} // namespace

TfrmCodeEx::TfrmCodeEx(QWidget* parent) : TForm(parent)
{
    setMinimumSize(580, 340);
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto* main = new QHBoxLayout(this);

    auto* strip = new QWidget(this);
    strip->setFixedWidth(145);
    auto* stripL = new QVBoxLayout(strip);
    stripL->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(strip);
    bar->setIconSize(QSize(24, 24));
    // Takes the member pointer by reference, so the call both creates the button and fills the
    // field that is connected further down.
    auto tool = [&](QToolButton*& b, const QString& text, const QString& hint) {
        b = new QToolButton(bar);
        b->setText(text);
        b->setToolTip(hint);
        bar->addWidget(b);
    };
    tool(tbtnAdd, QStringLiteral("+"), QStringLiteral("Add a new Code specification"));
    tool(tbtnRemove, QStringLiteral("-"), QStringLiteral("Remove the selected item"));
    bar->addSeparator();
    tool(tbtnMoveUp, QStringLiteral("^"), QStringLiteral("Move Up"));
    tool(tbtnMoveDown, QStringLiteral("v"), QStringLiteral("Move Down"));
    stripL->addWidget(bar);
    lbCodeNames = new QListWidget(strip);
    stripL->addWidget(lbCodeNames);
    main->addWidget(strip);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setFixedWidth(230);
    ScrollBox1->setWidgetResizable(true);
    auto* panel = new QWidget(ScrollBox1);
    auto* pl = new QVBoxLayout(panel);
    lblCodeName = new TClickLabel(panel);
    lblCodeName->setAlignment(Qt::AlignCenter);
    lblCodeName->setFixedHeight(30);
    lblCodeName->setCursor(Qt::PointingHandCursor);
    pl->addWidget(lblCodeName);
    auto labelled = [&](const QString& caption, QWidget* w) {
        pl->addWidget(new QLabel(caption, panel));
        pl->addWidget(w);
    };
    labelled(QStringLiteral("Assignment characters:"), edtCodeAssignment = TextEditor(panel));
    labelled(QStringLiteral("Quote literal character:"), edtCodeQuote = TextEditor(panel));
    auto* escRow = new QWidget(panel);
    auto* escL = new QHBoxLayout(escRow);
    escL->setContentsMargins(0, 0, 0, 0);
    edtCodeQuoteEsc = TextEditor(escRow);
    lblCodeEscapedQuote = new QLabel(escRow);
    escL->addWidget(edtCodeQuoteEsc);
    escL->addWidget(lblCodeEscapedQuote);
    labelled(QStringLiteral("Escape Quotes by preceding it with:"), escRow);
    labelled(QStringLiteral("Concatenate strings together with:"), edtCodeConcat = TextEditor(panel));
    labelled(QStringLiteral("Chars to insert for Line-Breaks:"), edtCodeLineBreak = TextEditor(panel));
    cbCodeLBOutside = new QCheckBox(QStringLiteral("add this outside the quotes"), panel);
    pl->addWidget(cbCodeLBOutside);
    labelled(QStringLiteral("Terminate Code segment with:"), edtCodeTerminate = TextEditor(panel));
    pl->addWidget(new QLabel(QStringLiteral("Split Code into multiple lines when"), panel));
    auto* lenRow = new QWidget(panel);
    auto* lenL = new QHBoxLayout(lenRow);
    lenL->setContentsMargins(0, 0, 0, 0);
    seMaxLineLen = new QSpinBox(lenRow);
    // The box forces values into this range; storeItem keeps a stored length outside it as long as
    // the user leaves the box alone.
    seMaxLineLen->setRange(32, 4096);
    lenL->addWidget(new QLabel(QStringLiteral("longer than"), lenRow));
    lenL->addWidget(seMaxLineLen);
    lenL->addWidget(new QLabel(QStringLiteral("characters"), lenRow));
    pl->addWidget(lenRow);
    labelled(QStringLiteral("and end incomplete lines with:"), edtCodeEditorLineBreak = TextEditor(panel));
    seCodeIndentCount = new QSpinBox(panel);
    seCodeIndentCount->setRange(0, 128);
    labelled(QStringLiteral("Number of Indentations to use:"), seCodeIndentCount);
    auto* box = new QGroupBox(QStringLiteral("Indentation Character"), panel);
    auto* boxL = new QHBoxLayout(box);
    rgCodeIndentChar = new QButtonGroup(box);
    // The ids follow the order of the captions, 0 for Space and 1 for Tab; showItem and
    // editorsToItem depend on these numbers.
    int id = 0;
    for (const char* t : {"Space", "Tab"}) {
        auto* r = new QRadioButton(QString::fromLatin1(t), box);
        boxL->addWidget(r);
        rgCodeIndentChar->addButton(r, id++);
    }
    pl->addWidget(box);
    pl->addStretch();
    ScrollBox1->setWidget(panel);
    main->addWidget(ScrollBox1);

    auto* example = new QWidget(this);
    auto* el = new QVBoxLayout(example);
    memInput = new QPlainTextEdit(example);
    memInput->setLineWrapMode(QPlainTextEdit::NoWrap);
    el->addWidget(memInput);
    el->addWidget(new QLabel(QStringLiteral("Codify Example"), example));
    memOutput = new QPlainTextEdit(example);
    memOutput->setReadOnly(true);
    memOutput->setLineWrapMode(QPlainTextEdit::NoWrap);
    memOutput->setFont(FixedWidthFont(12));
    el->addWidget(memOutput);
    auto* buttons = new QHBoxLayout();
    auto button = [&](QPushButton*& b, const QString& text) {
        b = new QPushButton(text, example);
        b->setToolTip(text);
        buttons->addWidget(b);
    };
    button(btnAccept, QStringLiteral("Accept and Close"));
    button(btnCopy, QStringLiteral("Copy the code sample"));
    button(btnCancel, QStringLiteral("Cancel and Close"));
    el->addLayout(buttons);
    main->addWidget(example, 1);

    // This signal also reports moves by keyboard and by code, so the methods that change the list
    // themselves block it.
    connect(lbCodeNames, &QListWidget::currentRowChanged, this, [this] { lbCodeNamesClick(); });
    connect(tbtnAdd, &QToolButton::clicked, this, [this] { tbtnAddClick(); });
    connect(tbtnRemove, &QToolButton::clicked, this, [this] { tbtnRemoveClick(); });
    connect(tbtnMoveUp, &QToolButton::clicked, this, [this] { tbtnMoveUpClick(-1); });
    connect(tbtnMoveDown, &QToolButton::clicked, this, [this] { tbtnMoveUpClick(1); });
    lblCodeName->OnClick = [this] { lblCodeNameClick(); };
    // The two quote editors also feed the label that shows an escaped quote, so they need a
    // handler of their own, which then continues into the common one.
    for (QComboBox* c : {edtCodeQuote, edtCodeQuoteEsc})
        connect(c, &QComboBox::editTextChanged, this, [this] { edtCodeQuoteChange(); });
    for (QComboBox* c : {edtCodeAssignment, edtCodeConcat, edtCodeLineBreak, edtCodeTerminate, edtCodeEditorLineBreak})
        connect(c, &QComboBox::editTextChanged, this, [this] { edtCodeAssignmentChange(); });
    for (QSpinBox* s : {seMaxLineLen, seCodeIndentCount})
        connect(s, &QSpinBox::valueChanged, this, [this] { edtCodeAssignmentChange(); });
    connect(cbCodeLBOutside, &QCheckBox::toggled, this, [this] { edtCodeAssignmentChange(); });
    connect(memInput, &QPlainTextEdit::textChanged, this, [this] { edtCodeAssignmentChange(); });
    // idClicked comes from user clicks only, not from the setChecked call in showItem.
    connect(rgCodeIndentChar, &QButtonGroup::idClicked, this, [this] { rgCodeIndentCharClick(); });
    connect(btnAccept, &QPushButton::clicked, this, [this] { btnAcceptClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnCopy, &QPushButton::clicked, this, [this] { btnCopyClick(); });
    OnCloseQuery = [this](TForm*, bool& CanClose) { FormCloseQuery(CanClose); };
    // Comes last because it applies the remembered caption, size and position to the finished
    // form.
    FormCreate();
}

TfrmCodeEx::~TfrmCodeEx() = default;

void TfrmCodeEx::FormCreate()
{
    curIdx = -1;
    fEditing = false;
    const TCodeExDialogState& st = CodeExDialogState();
    SetCaption(st.Caption);
    // A stored size of zero or less means none is known yet, and the default size applies.
    const int w = st.Width > 0 ? st.Width : 720, h = st.Height > 0 ? st.Height : 602;
    resize(w, h);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect desk = screen ? screen->virtualGeometry() : QRect(0, 0, w, h);
    // A negative stored position means centred: on a desktop 1920 wide, a form of 720 starts at
    // 960 - 360 = 600.
    int left = st.Left >= 0 ? st.Left : desk.width() / 2 - w / 2;
    int top = st.Top >= 0 ? st.Top : desk.height() / 2 - h / 2;
    // Pulls the form back when it would pass the right edge: with the same sizes, a stored 1500
    // becomes 1200. The next line does the same at the bottom.
    if (left + w > desk.width()) left = desk.width() - w;
    if (top + h > desk.height()) top = desk.height() - h;
    move(left, top);
}

void TfrmCodeEx::FormCloseQuery(bool& CanClose)
{
    // Closing is never refused; the query serves as the moment to record the placement.
    CanClose = true;
    TCodeExDialogState& st = CodeExDialogState();
    st.Left = x();
    st.Top = y();
    st.Width = width();
    st.Height = height();
}

bool TfrmCodeEx::editSettings()
{
    fEditing = false;
    // Blank settings are replaced by the defaults in the global store itself, so this change
    // remains even if the dialog is cancelled.
    if (Trim(GetCodifySettings()).isEmpty()) LoadCodifySettings(DefaultCodifySettings());
    TCodeExDialogState& st = CodeExDialogState();
    if (Trim(st.Sample).isEmpty()) st.Sample = SampleText();
    // From here on the dialog works on this copy, which is what makes Cancel possible.
    fSettings.SetText(GetCodifySettings());
    memInput->setPlainText(st.Sample);
    reloadList();
    selectItem(0);
    const int result = ShowModal();
    // the buttons end the modal loop without a close: remember the placement here too
    bool canClose = true;
    FormCloseQuery(canClose);
    if (result != mrOk) return false;
    // btnAcceptClick has already stored the row being edited, so the working copy is complete
    // here.
    LoadCodifySettings(fSettings.ToQStringList().join(QStringLiteral("\r\n")));
    // The text box returns bare line feeds, while the sample is kept with CRLF.
    st.Sample = WithCRLF(memInput->toPlainText());
    return true;
}

void TfrmCodeEx::reloadList()
{
    fEditing = false;
    // With no current row, the selectItem call at the end cannot write the old editor contents
    // into the rebuilt list. Callers that want to keep pending edits call storeItem before coming
    // here.
    curIdx = -1;
    // Read before the list is cleared, since clearing loses the current row.
    const int remembered = lbCodeNames->currentRow();
    {
        const QSignalBlocker block(lbCodeNames);
        lbCodeNames->clear();
    }
    // An empty working copy is refilled, first from the global settings and then from the
    // defaults, so deleting the last row brings specifications back.
    if (fSettings.Count() == 0) fSettings.SetText(GetCodifySettings());
    if (fSettings.Count() == 0) fSettings.SetText(DefaultCodifySettings());
    fCItems = CodifyParseLines(fSettings);
    {
        const QSignalBlocker block(lbCodeNames);
        for (int i = 0; i < fCItems.size(); ++i) {
            auto* item = new QListWidgetItem(fCItems[i].ciName, lbCodeNames);
            item->setData(Qt::UserRole, i);
        }
    }
    // Falls back to the first row when the remembered one no longer exists or none was selected.
    selectItem(validIdx(remembered) ? remembered : 0);
}

void TfrmCodeEx::selectItem(int Index)
{
    // Must run while curIdx still names the old row. Choosing the row that is already current
    // therefore only stores its edits.
    if (validIdx(curIdx)) storeItem();
    if (Index == curIdx) return;
    // An invalid index is turned into -1, for which showItem displays the default item.
    curIdx = validIdx(Index) ? Index : -1;
    showItem();
}

void TfrmCodeEx::showItem()
{
    // Each setter below can fire a change signal; with the flag off, the preview is not drawn from
    // a half-filled set of editors.
    fEditing = false;
    const TCECodifyItem T = validIdx(curIdx) ? fCItems[curIdx] : CodifyItemDefaults();
    lblCodeName->setText(u' ' + T.ciName + u' ');
    edtCodeAssignment->setEditText(T.acs);
    edtCodeQuote->setEditText(T.qc);
    edtCodeQuoteEsc->setEditText(T.eqc);
    edtCodeConcat->setEditText(T.ccs);
    edtCodeEditorLineBreak->setEditText(T.lecs);
    edtCodeLineBreak->setEditText(T.lbcs);
    edtCodeTerminate->setEditText(T.ltcs);
    cbCodeLBOutside->setChecked(T.flg.contains(u'O'));
    bool ok = false;
    const int len = T.mll.trimmed().toInt(&ok);
    // A length that is not a whole number is shown as 128.
    seMaxLineLen->setValue(ok ? len : 128);
    const QString ics = T.ics.isEmpty() ? QString(5, u' ') : T.ics;
    // The box shows one less than the number of stored characters, so five spaces appear as 4 and
    // a single character as 0. editorsToItem adds the one back.
    seCodeIndentCount->setValue(int(ics.size()) - 1);
    rgCodeIndentChar->button(ics.startsWith(u'\t') ? 1 : 0)->setChecked(true);
    {
        const QSignalBlocker block(lbCodeNames);
        lbCodeNames->setCurrentRow(curIdx);
    }
    lblCodeEscapedQuote->setText(u' ' + edtCodeQuote->currentText() + QStringLiteral("  -->  ") +
                                 edtCodeQuoteEsc->currentText() + edtCodeQuote->currentText() + u' ');
    // Records what the editors really show after range limits and substitutes, not what T holds.
    // Later comparisons against this record then find only the user's own changes.
    editorsToItem(fShown);
    fEditing = true;
    updatePreview();
}

void TfrmCodeEx::editorsToItem(TCECodifyItem& Item)
{
    Item.acs = edtCodeAssignment->currentText();
    Item.qc = edtCodeQuote->currentText();
    Item.eqc = edtCodeQuoteEsc->currentText();
    Item.ccs = edtCodeConcat->currentText();
    Item.lecs = edtCodeEditorLineBreak->currentText();
    Item.lbcs = edtCodeLineBreak->currentText();
    Item.ltcs = edtCodeTerminate->currentText();
    Item.mll = QString::number(seMaxLineLen->value());
    // The flags are rebuilt from the check box alone, and the name is not touched, since it has no
    // editor here.
    Item.flg = cbCodeLBOutside->isChecked() ? QStringLiteral("O") : QString();
    // The extra character means the text is never empty, even with a count of 0.
    Item.ics = QString(seCodeIndentCount->value() + 1, rgCodeIndentChar->checkedId() == 1 ? u'\t' : u' ');
}

TCECodifyItem TfrmCodeEx::editedItem()
{
    TCECodifyItem now;
    editorsToItem(now);
    // Combines three states: the stored item, the editors as first shown and the editors now.
    // Without a selected row the defaults take the place of the stored item.
    return CodifyEditedItem(validIdx(curIdx) ? fCItems[curIdx] : CodifyItemDefaults(), fShown, now);
}

void TfrmCodeEx::storeItem()
{
    if (!validIdx(curIdx) || curIdx >= fSettings.Count()) return;
    // a field whose editor did not change keeps its stored text: a length outside the box's
    // range or an empty indentation stays as read
    const TCECodifyItem edited = editedItem();
    const QString line = CodifyItemToLine(edited);
    // An item without changes leaves its line in fSettings exactly as it was read, even if
    // CodifyItemToLine would write it differently.
    if (CodifyItemToLine(fCItems[curIdx]) == line) return;
    fCItems[curIdx] = edited;
    fSettings.SetStrings(curIdx, line);
}

void TfrmCodeEx::updatePreview()
{
    if (!fEditing) {
        memOutput->setPlainText(QString());
        return;
    }
    // Uses the edited state without storing it, so typing alone changes neither fCItems nor
    // fSettings.
    memOutput->setPlainText(CodifyWithItem(memInput->toPlainText(), editedItem()));
}

void TfrmCodeEx::edtCodeQuoteChange()
{
    // Refreshed even while the editors are being filled; only the preview waits for fEditing.
    lblCodeEscapedQuote->setText(u' ' + edtCodeQuote->currentText() + QStringLiteral("  -->  ") +
                                 edtCodeQuoteEsc->currentText() + edtCodeQuote->currentText() + u' ');
    edtCodeAssignmentChange();
}

void TfrmCodeEx::edtCodeAssignmentChange()
{
    if (fEditing) updatePreview();
}

void TfrmCodeEx::rgCodeIndentCharClick()
{
    edtCodeAssignmentChange();
}

void TfrmCodeEx::lbCodeNamesClick()
{
    const int i = lbCodeNames->currentRow();
    // The index test ignores a signal for the row already shown, and fEditing ignores those sent
    // during a refill.
    if (fEditing && i != curIdx) selectItem(i);
}

void TfrmCodeEx::tbtnAddClick()
{
    TCECodifyItem T = CodifyItemDefaults();
    if (validIdx(curIdx)) {
        // The new item starts as a copy of the selected one, so its pending edits are stored first
        // and are copied too.
        storeItem();
        T = fCItems[curIdx];
    }
    const QString name = Trim(InputBox(QStringLiteral("Add a new Codify Item"), QStringLiteral("New item name:"), QString()));
    if (name.isEmpty()) return;
    T.ciName = name;
    fSettings.Add(CodifyItemToLine(T));
    reloadList();
    // The new line was added at the end, while reloadList selects the row that was current before.
    selectItem(fSettings.Count() - 1);
}

void TfrmCodeEx::lblCodeNameClick()
{
    if (!validIdx(curIdx)) return;
    const QString old = fCItems[curIdx].ciName;
    const QString name = Trim(InputBox(QStringLiteral("Change Codify Name"), QStringLiteral("New item name:"), old));
    if (name.isEmpty() || name == old) return;
    // pending edits go into the line first
    storeItem();
    // reloadList resets curIdx and picks a row itself, so the index is kept to select the renamed
    // item again.
    const int idx = curIdx;
    fCItems[idx].ciName = name;
    fSettings.SetStrings(idx, CodifyItemToLine(fCItems[idx]));
    reloadList();
    selectItem(idx);
}

void TfrmCodeEx::tbtnMoveUpClick(int Tag)
{
    // Tag is -1 for up and 1 for down. Moving past either end gives an invalid target and does
    // nothing.
    const int target = curIdx + Tag;
    if (!validIdx(curIdx) || !validIdx(target) || target == curIdx) return;
    // Edits are stored by row number, so they have to reach their line before the two lines change
    // places.
    storeItem();
    fSettings.Exchange(curIdx, target);
    {
        const QSignalBlocker block(lbCodeNames);
        // reloadList remembers the list's current row; setting it to the target here makes the
        // selection follow the moved item.
        lbCodeNames->setCurrentRow(target);
    }
    reloadList();
    selectItem(target);
}

void TfrmCodeEx::tbtnRemoveClick()
{
    if (!validIdx(curIdx)) return;
    fSettings.Delete(curIdx);
    // The deleted row's edits are dropped with it and must not reach the line that moves into its
    // place. reloadList then selects that line, or the first one when the last row was deleted.
    curIdx = -1;
    reloadList();
}

void TfrmCodeEx::btnAcceptClick()
{
    // Writes to the working copy only; editSettings passes it on once the modal loop has ended
    // with mrOk.
    if (fEditing) storeItem();
    SetModalResult(mrOk);
}

void TfrmCodeEx::btnCancelClick()
{
    SetModalResult(mrCancel);
}

void TfrmCodeEx::btnCopyClick()
{
    // Selecting everything would leave the user's own selection changed, so the cursor is saved
    // here and put back after copying.
    QTextCursor keep = memOutput->textCursor();
    memOutput->selectAll();
    SetClipboardText(memOutput->toPlainText());
    memOutput->setTextCursor(keep);
}

bool EditCodifySettings(int Left, int Top)
{
    TCodeExDialogState& st = CodeExDialogState();
    // Zero or a negative value keeps the remembered position. Both values must be set before the
    // dialog is created, because its constructor reads them through FormCreate.
    if (Left > 0) st.Left = Left;
    if (Top > 0) st.Top = Top;
    // The dialog has no parent to delete it, so the pointer owns it and frees it on return.
    std::unique_ptr<TfrmCodeEx> dlg(new TfrmCodeEx());
    return dlg->editSettings();
}
