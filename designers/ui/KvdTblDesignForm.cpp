/*
 * Runs the table designer window and keeps the column editor, the grid and the SQL preview in step
 * with one record, curTbl. GetDesignerTableLayout loads the record, shows the form modally and
 * hands the result back only when the user accepts. User input reaches handlers that write curTbl
 * first, then the other widgets, then the preview. Setting a widget from code can fire the same
 * signals, so fEditActive is off during such writes and the handlers return at once. fSelCol is
 * the zero-based column being edited; its grid column is one higher.
 */
#include "KvdTblDesign.h"
#include "Graphics.h"
#include "KMessg.h"
#include "KvdDialogParts.h"
#include "KvdWindowServices.h"
#include "StdSQLite3.h"
#include "StdSQLite3Master.h"
#include "StdTools.h"
#include "StdToolsGrid.h"
#include "StdToolsLists.h"
#include "StdToolsText.h"
#include "SynEdit.h"
#include "TMenuItem.h"
#include "TPanel.h"
#include "TStringGridView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

using namespace KvdTblDesignLayout;

namespace {

QString S(const char* s) { return QString::fromLatin1(s); }

// The Tag property links a widget to its meaning: cbCheckChange reads it as the grid row of the
// edited field, and sgTableSelectCell stores an item index in it for the toolbar buttons.
template <class T> T* tagged(QWidget* parent, const char* name, int tag)
{
    T* w = KvdDlg::named<T>(parent, name);
    w->setProperty("Tag", tag);
    return w;
}

QComboBox* combo(QWidget* parent, const char* name, int tag, const QStringList& items, bool editable = true)
{
    auto* c = tagged<QComboBox>(parent, name, tag);
    c->setEditable(editable);
    c->addItems(items);
    // Without NoInsert, pressing Enter would add the typed text to the list.
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

QCheckBox* box(QWidget* parent, const char* name, const QString& text)
{
    auto* b = KvdDlg::named<QCheckBox>(parent, name);
    b->setText(text);
    return b;
}

QToolButton* toolButton(QWidget* bar, QHBoxLayout* row, const char* name, const char* caption, const char* hint,
                        int tag = 0)
{
    auto* b = tagged<QToolButton>(bar, name, tag);
    b->setText(S(caption));
    b->setToolTip(S(hint));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    row->addWidget(b);
    return b;
}

QLabel* helpImage(QWidget* parent, const char* name)
{
    auto* l = KvdDlg::named<QLabel>(parent, name);
    l->setText(QStringLiteral("?"));
    l->setAlignment(Qt::AlignCenter);
    l->setFixedSize(18, 18);
    l->setStyleSheet(QStringLiteral("QLabel { color: rgb(255, 255, 255); background-color: rgb(64, 112, 176); "
                                    "border-radius: 9px; font-weight: bold; }"));
    // Without tracking, Qt reports mouse moves only while a button is held down, so hovering would
    // go unnoticed.
    l->setMouseTracking(true);
    return l;
}

// An editable box is left alone when it already shows the text. setColumnType writes back into the
// box the user is typing in, and setting the same text again would move the caret to the end. In a
// fixed list an unknown text gives index -1, which clears the choice.
void setComboText(QComboBox* c, const QString& text)
{
    if (c->isEditable()) {
        if (c->currentText() != text) c->setEditText(text);
    } else {
        c->setCurrentIndex(c->findText(text));
    }
}

// A row-0 text without the marker m.
QString withoutMarker(QString text, const QString& m)
{
    // Removes every occurrence of the marker, so "2.p" becomes "2" and a caption without it comes
    // back unchanged.
    text.remove(m);
    return text;
}

} // namespace

TfrmKvdTblDesign::TfrmKvdTblDesign(QWidget* parent) : TKForm(parent) { FormCreate(); }

// The child widgets are deleted by the QWidget base destructor, which runs after the members of
// this class are gone, so the view must be detached here.
TfrmKvdTblDesign::~TfrmKvdTblDesign()
{
    // The view lets go of the grid before the grid goes.
    if (sgTable) sgTable->SetGrid(nullptr);
}

// The builders come first because the layout code below uses the widgets they create. buildActions
// comes last for the same reason.
void TfrmKvdTblDesign::FormCreate()
{
    setObjectName(QStringLiteral("frmKvdTblDesign"));
    KvdDlg::setupForm(this, 900, 600);
    resize(1400, 800);
    SetCaption(QStringLiteral("Table Designer"));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);

    buildTableOptions();
    buildColumnEditor();
    buildPreview();
    buildToolbar();
    buildGrid();
    buildHelpPanel();

    btnAccept = KvdDlg::named<QPushButton>(this, "btnAccept");
    btnAccept->setText(QStringLiteral("  Accept"));
    btnAccept->setToolTip(QStringLiteral("Accept all changes"));
    btnCancel = KvdDlg::named<QPushButton>(this, "btnCancel");
    btnCancel->setText(QStringLiteral("  Cancel"));
    btnCancel->setToolTip(QStringLiteral("Cancel all changes and close without altering"));
    // Accept goes through a handler instead of closing the form directly, because btnAcceptClick
    // may ask questions and leave the form open.
    connect(btnAccept, &QPushButton::clicked, this, [this] { btnAcceptClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

    // Layout: options and column editor left of the preview, then the toolbar, the grid, the buttons.
    auto* lay = new QVBoxLayout(this);
    auto* head = new QHBoxLayout();
    auto* left = new QVBoxLayout();
    left->addWidget(pnlTop);
    auto* colEd = new QGridLayout();
    colEd->addWidget(KvdDlg::caption(this, "Column Name:", edtColName), 0, 0);
    colEd->addWidget(edtColName, 0, 1);
    colEd->addWidget(lblColDuplicate, 0, 2);
    colEd->addWidget(lblColumn, 0, 3);
    colEd->addWidget(KvdDlg::caption(this, "Column Type:", cbType), 1, 0);
    auto* typeRow = new QHBoxLayout();
    typeRow->addWidget(cbType, 2);
    typeRow->addWidget(cbFieldSpec, 1);
    colEd->addLayout(typeRow, 1, 1);
    colEd->addWidget(cbAllowNull, 1, 2);
    colEd->addWidget(cbUnique, 1, 3);
    colEd->addWidget(KvdDlg::caption(this, "Collation:", cbCollation), 2, 0);
    colEd->addWidget(cbCollation, 2, 1);
    colEd->addWidget(cbPrimaryKey, 2, 2);
    colEd->addWidget(imgColumnHelp, 2, 3);
    colEd->addWidget(KvdDlg::caption(this, "Default Value:", cbDefault), 3, 0);
    colEd->addWidget(cbDefault, 3, 1);
    colEd->addWidget(cbPKAutoIncrement, 3, 2);
    colEd->addWidget(cbPKAscending, 3, 3);
    colEd->addWidget(KvdDlg::caption(this, "Check:", cbCheck), 4, 0);
    colEd->addWidget(cbCheck, 4, 1);
    colEd->addWidget(cbConflictClause, 4, 2, 1, 2);
    colEd->addWidget(KvdDlg::caption(this, "Comment:", edtColComment), 5, 0);
    colEd->addWidget(edtColComment, 5, 1);
    auto* fkRow = new QHBoxLayout();
    fkRow->addWidget(Label8);
    fkRow->addWidget(lblColForeignKey, 1);
    fkRow->addWidget(btnFKeyCol);
    colEd->addLayout(fkRow, 5, 2, 1, 2);
    colEd->setColumnStretch(1, 2);
    colEd->setColumnStretch(2, 1);
    left->addLayout(colEd);
    left->addWidget(lblDependantsWarn);
    left->addWidget(lblDependantsList);
    head->addLayout(left, 3);
    auto* right = new QVBoxLayout();
    right->addWidget(memSQL, 1);
    auto* note = new QHBoxLayout();
    note->addWidget(Label11, 1);
    note->addWidget(btnDocs2);
    right->addLayout(note);
    head->addLayout(right, 2);
    lay->addLayout(head, 2);
    lay->addWidget(tbDesign);
    lay->addWidget(sgTable, 3);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(btnAccept);
    buttons->addWidget(btnCancel);
    lay->addLayout(buttons);

    clrTableLayout(curTbl);
    // With editing off and fSelCol at -1 the change handlers return early, until showColumn has
    // loaded a valid column.
    fEditActive = false;
    fOldGridCol = 1;
    fOldGridRow = 1;
    fSelCol = -1;
    pnlHelp->hide();
    buildActions();
}

void TfrmKvdTblDesign::buildTableOptions()
{
    pnlTop = KvdDlg::named<QWidget>(this, "pnlTop");
    edtTableName = KvdDlg::named<QLineEdit>(pnlTop, "edtTableName");
    edtTableName->setToolTip(QStringLiteral("Name of new Table to Create"));
    // A line edit has no double-click signal, so eventFilter catches the event for
    // edtTableNameDblClick.
    edtTableName->installEventFilter(this);
    lblTableName = KvdDlg::caption(pnlTop, "Table Name:", edtTableName);
    cbTableCreateDropped = box(pnlTop, "cbTableCreateDropped", QStringLiteral("Add: \"DROP TABLE\" first "));
    cbTableCreateIfNotExist = box(pnlTop, "cbTableCreateIfNotExist", QStringLiteral("Add: \"IF NOT EXISTS\" "));
    cbTableCreateAsTemp = box(pnlTop, "cbTableCreateAsTemp", QStringLiteral("TEMP Table"));
    cbIsVirtual = box(pnlTop, "cbIsVirtual", QStringLiteral("VIRTUAL Table"));
    // Starts empty; layoutToGrid fills in the module names at each load.
    cbVirtualType = combo(pnlTop, "cbVirtualType", 0, {});
    cbTableWithoutRowID = box(pnlTop, "cbTableWithoutRowID", QStringLiteral("Create ... WITHOUT ROWID"));
    cbTemplate = combo(pnlTop, "cbTemplate", 0, {}, false);
    lblTemplate = KvdDlg::caption(pnlTop, "Template:", cbTemplate);
    btnTemplate = KvdDlg::named<QPushButton>(pnlTop, "btnTemplate");
    btnTemplate->setText(QStringLiteral("Import"));
    btnTemplate->setToolTip(QStringLiteral("Import this Template"));
    imgTableHelp = helpImage(pnlTop, "imgTableHelp");
    imgVirtualHelp = helpImage(pnlTop, "imgVirtualHelp");

    auto* g = new QGridLayout(pnlTop);
    g->setContentsMargins(0, 0, 0, 0);
    g->addWidget(lblTableName, 0, 0);
    g->addWidget(edtTableName, 0, 1);
    g->addWidget(imgTableHelp, 0, 2);
    g->addWidget(cbTableCreateAsTemp, 0, 3);
    g->addWidget(cbTableCreateIfNotExist, 0, 4);
    g->addWidget(cbTableCreateDropped, 0, 5);
    g->addWidget(lblTemplate, 1, 0);
    auto* tmpl = new QHBoxLayout();
    tmpl->addWidget(cbTemplate, 1);
    tmpl->addWidget(btnTemplate);
    g->addLayout(tmpl, 1, 1);
    g->addWidget(imgVirtualHelp, 1, 2);
    g->addWidget(cbIsVirtual, 1, 3);
    g->addWidget(cbVirtualType, 1, 4);
    g->addWidget(cbTableWithoutRowID, 1, 5);
    g->setColumnStretch(1, 1);

    // textChanged also fires on setText, so edtTableNameChange depends on fEditActive to tell
    // typing from filling.
    connect(edtTableName, &QLineEdit::textChanged, this, [this] { edtTableNameChange(); });
    // clicked comes from the user and not from setChecked, so layoutToGrid can set these boxes
    // without a callback. The handler reads the whole group at once and so need not know which box
    // was clicked.
    for (QCheckBox* b : {cbTableCreateDropped, cbTableCreateIfNotExist, cbTableCreateAsTemp, cbIsVirtual,
                         cbTableWithoutRowID})
        connect(b, &QCheckBox::clicked, this, [this] { cbTableCreateAsTempClick(); });
    // Unlike clicked, editTextChanged also fires when code clears or sets the box; the handler's
    // fEditActive test stops those calls.
    connect(cbVirtualType, &QComboBox::editTextChanged, this, [this] { cbTableCreateAsTempClick(); });
}

void TfrmKvdTblDesign::buildColumnEditor()
{
    edtColName = tagged<QLineEdit>(this, "edtColName", TblGridRow::Name);
    lblColDuplicate = KvdDlg::named<QLabel>(this, "lblColDuplicate");
    lblColDuplicate->setText(QStringLiteral("Duplicate Column Name"));
    lblColDuplicate->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
    lblColDuplicate->hide();
    lblColumn = KvdDlg::named<QLabel>(this, "lblColumn");
    lblColumn->setStyleSheet(QStringLiteral("color: rgb(128, 128, 128);"));
    cbType = combo(this, "cbType", TblGridRow::Type,
                   {S("BOOLEAN"), S("INT"), S("INTEGER"), S("FLOAT"), S("DOUBLE"), S("REAL"), S("NUMERIC"), S("DATE"),
                    S("DATETIME"), S("CHAR"), S("VARCHAR"), S("TEXT"), S("CLOB"), S("BLOB")});
    // Shares the Type tag with cbType, since both boxes edit one grid cell; cbCheckChange tells
    // them apart by the sender.
    cbFieldSpec = combo(this, "cbFieldSpec", TblGridRow::Type,
                        {QString(), S("3"), S("5"), S("8"), S("12"), S("16"), S("24"), S("32"), S("48"), S("64"),
                         S("80"), S("128"), S("256"), S("512"), S("1024")});
    cbCollation = combo(this, "cbCollation", TblGridRow::Collation, {QString(), S("BINARY"), S("NOCASE"), S("RTRIM")});
    cbDefault = combo(this, "cbDefault", TblGridRow::Default, {QString(), S("NULL"), S("0"), S("1"), S("*"), S("NEW")});
    cbCheck = combo(this, "cbCheck", TblGridRow::Check, {});
    edtColComment = tagged<QLineEdit>(this, "edtColComment", TblGridRow::Comment);
    cbAllowNull = box(this, "cbAllowNull", QStringLiteral("Allow Null"));
    cbUnique = box(this, "cbUnique", QStringLiteral("Unique"));
    cbPrimaryKey = box(this, "cbPrimaryKey", QStringLiteral("Primary Key"));
    cbPKAutoIncrement = box(this, "cbPKAutoIncrement", QStringLiteral("Auto Increment"));
    cbPKAscending = box(this, "cbPKAscending", QStringLiteral("Ascending order"));
    // The position in this list is the value exchanged with fPrimConflict, both when a column is
    // shown and when a choice is applied. Reordering or inserting entries would change the meaning
    // of stored values.
    cbConflictClause =
        combo(this, "cbConflictClause", 0,
              {S("Abort  ( Implicitly )"), S("Abort and Roll back all statements"),
               S("Abort, but keep previous statements"), S("Fail here, but keep other updates"),
               S("Ignore and skip to next update"), S("Replace data if possible, else abort")},
              false);
    Label8 = KvdDlg::named<QLabel>(this, "Label8");
    Label8->setText(QStringLiteral("Foreign Key for this column: "));
    lblColForeignKey = KvdDlg::named<QLabel>(this, "lblColForeignKey");
    lblColForeignKey->setCursor(Qt::PointingHandCursor);
    lblColForeignKey->setStyleSheet(QStringLiteral("color: rgb(128, 0, 128);"));
    btnFKeyCol = KvdDlg::named<QToolButton>(this, "btnFKeyCol");
    btnFKeyCol->setText(QStringLiteral("..."));
    for (QWidget* w : {static_cast<QWidget*>(Label8), static_cast<QWidget*>(lblColForeignKey),
                       static_cast<QWidget*>(btnFKeyCol)})
        w->setToolTip(QStringLiteral("Set Foreign-Key constraint relation for this column..."));
    imgColumnHelp = helpImage(this, "imgColumnHelp");
    lblDependantsWarn = KvdDlg::named<QLabel>(this, "lblDependantsWarn");
    lblDependantsWarn->setText(
        QStringLiteral("Warning: Some Indices or Triggers use the old Scheme.  Hover here for help..."));
    lblDependantsWarn->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0); font-weight: bold;"));
    lblDependantsWarn->setCursor(Qt::PointingHandCursor);
    lblDependantsWarn->setMouseTracking(true);
    lblDependantsWarn->hide();
    lblDependantsList = KvdDlg::named<QLabel>(this, "lblDependantsList");
    lblDependantsList->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0);"));
    lblDependantsList->setWordWrap(true);
    lblDependantsList->setTextFormat(Qt::PlainText);
    lblDependantsList->hide();

    for (QLineEdit* e : {edtColName, edtColComment})
        connect(e, &QLineEdit::textChanged, this, [this, e] { cbCheckChange(e); });
    // In an editable box editTextChanged covers typing as well as picking from the list, so one
    // connection is enough.
    for (QComboBox* c : {cbType, cbFieldSpec, cbCheck, cbCollation, cbDefault})
        connect(c, &QComboBox::editTextChanged, this, [this, c] { cbCheckChange(c); });
    for (QCheckBox* b : {cbAllowNull, cbUnique, cbPrimaryKey, cbPKAutoIncrement, cbPKAscending})
        connect(b, &QCheckBox::clicked, this, [this, b] { cbAllowNullClick(b); });
    // activated reports a choice by the user only; the setCurrentIndex call in showColumn does not
    // raise it.
    connect(cbConflictClause, &QComboBox::activated, this, [this] { cbAllowNullClick(cbConflictClause); });
}

void TfrmKvdTblDesign::buildToolbar()
{
    // Two rows, so every button stays in view at any window width the form allows.
    tbDesign = KvdDlg::named<QWidget>(this, "tbDesign");
    auto* rows = new QVBoxLayout(tbDesign);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    auto* r1 = new QHBoxLayout();
    auto* r2 = new QHBoxLayout();
    rows->addLayout(r1);
    rows->addLayout(r2);
    const auto gap = [](QHBoxLayout* r) { r->addSpacing(12); };
    btnTBColAdd = toolButton(tbDesign, r1, "btnTBColAdd", "Add Column", "Add a new Column");
    btnTBColDup = toolButton(tbDesign, r1, "btnTBColDup", "Duplicate", "Add a Duplicate of the selected column");
    btnTBColDel = toolButton(tbDesign, r1, "btnTBColDel", "Remove Column", "Remove the selected Column");
    gap(r1);
    // The tags of the four add buttons follow the key kinds that sgTableSelectCell names: 0
    // primary key, 1 unique, 2 check, 3 foreign key. That is why Foreign Key has 3 although it
    // stands before Check.
    btnTBPKAdd = toolButton(tbDesign, r1, "btnTBPKAdd", "Add Primary Key", "Add Primary Key", 0);
    btnTBUKAdd = toolButton(tbDesign, r1, "btnTBUKAdd", "Add Unique Key", "Add Unique Key", 1);
    btnTBFKAdd = toolButton(tbDesign, r1, "btnTBFKAdd", "Add Foreign Key", "Add Foreign Key", 3);
    btnTBCCAdd = toolButton(tbDesign, r1, "btnTBCCAdd", "Add Check Constraint", "Add Check Constraint", 2);
    r1->addStretch(1);
    btnTBHelp = toolButton(tbDesign, r1, "btnTBHelp", "Legend", "Help: Display Legend");
    // Tag -1 means that no item is chosen. sgTableSelectCell replaces it with the index of the
    // constraint, index or trigger under the cursor.
    btnTBConstraintEdit =
        toolButton(tbDesign, r2, "btnTBConstraintEdit", "Edit Constraint", "Alter the selected Constraint", -1);
    btnTBConstraintDel = toolButton(tbDesign, r2, "btnTBConstraintDel", "Remove Constraint", "Remove Constraint", -1);
    gap(r2);
    btnTBIndexAdd = toolButton(tbDesign, r2, "btnTBIndexAdd", "Add Index", "Add Index");
    btnTBIndexEdit = toolButton(tbDesign, r2, "btnTBIndexEdit", "Edit Index", "Alter the selected Index", -1);
    btnTBIndexRemove = toolButton(tbDesign, r2, "btnTBIndexRemove", "Remove Index", "Remove Index", -1);
    gap(r2);
    btnTBTrigAdd = toolButton(tbDesign, r2, "btnTBTrigAdd", "Add Trigger", "Add Trigger");
    btnTBTrigEdit = toolButton(tbDesign, r2, "btnTBTrigEdit", "Edit Trigger", "Alter the selected Trigger", -1);
    btnTBTrigRemove = toolButton(tbDesign, r2, "btnTBTrigRemove", "Remove Trigger", "Remove Trigger", -1);
    r2->addStretch(1);
}

// Creates the view on FGrid and routes its callbacks to the form's handlers. The view deals with
// cells, while the handlers carry changes into curTbl.
void TfrmKvdTblDesign::buildGrid()
{
    sgTable = new TStringGridView(&FGrid, this);
    sgTable->setObjectName(QStringLiteral("sgTable"));
    sgTable->SetColumnMoving(true);
    sgTable->SetEditing(true);
    // The form keeps its own selected range in fSelLeft, fSelTop, fSelRight and fSelBottom, so the
    // view's selection is turned off and cannot compete with it.
    sgTable->setSelectionMode(QAbstractItemView::NoSelection);
    sgTable->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    sgTable->OnCanEditCell = [](int, int ARow) { return isEditableRow(ARow); };
    sgTable->OnSetEditText = [this](int ACol, int ARow, const QString& Value) { sgTableSetEditText(ACol, ARow, Value); };
    sgTable->OnSelectCell = [this](int ACol, int ARow) {
        // sgTableSelectCell sets the flag to true in any case, so its value is not needed
        // afterwards.
        bool can = true;
        sgTableSelectCell(ACol, ARow, can);
    };
    sgTable->OnColumnMoved = [this](int FromIndex, int ToIndex) { sgTableColumnMoved(FromIndex, ToIndex); };
    // Must stand before the connections below, because it replaces the delegate and the vertical
    // header they refer to.
    installDrawing();
    // A closed cell editor leaves its typed text; the cell shows the value as taken.
    connect(sgTable->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        // The editor can close when no valid column is selected; then there is no record to write
        // back from.
        if (fSelCol < 0 || fSelCol >= curTbl.Cols.size()) return;
        const TFieldLayout& c = curTbl.Cols[fSelCol];
        // The type is the one text that sgTableSetEditText takes apart, into fType and fVarSpec.
        // Joining the two again shows what was really stored, while the other fields keep the
        // typed text as it is.
        FGrid.SetCells(int(fSelCol) + 1, TblGridRow::Type, c.fType + c.fVarSpec);
    });
    connect(sgTable->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { sgTableFixedCellClick(section + 1, 0); });
    connect(sgTable->verticalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { sgTableFixedCellClick(0, section + 1); });
}

void TfrmKvdTblDesign::buildPreview()
{
    memSQL = KvdDlg::named<TSynEdit>(this, "memSQL");
    memSQL->SetReadOnly(true);
    memSQL->SetGutterVisible(false);
    memSQL->SetWordWrap(false);
    // A point size: the editor sizes its lines by points.
    memSQL->SetFont(FixedWidthFont(10));
    // The editor is a scroll area, whose mouse events arrive at the viewport, so a filter on
    // memSQL itself would miss the clicks.
    memSQL->viewport()->installEventFilter(this);
    Label11 = KvdDlg::named<QLabel>(this, "Label11");
    Label11->setWordWrap(true);
    Label11->setCursor(Qt::PointingHandCursor);
    Label11->setText(QStringLiteral(
        "Please note -  While standard SQL options are provided, this designer allows you the freedom to alter most "
        "of them witout constraint.   This naturally means that there is no guarantee it will pass SQL Engine "
        "validation. Click this message to check the SQL validity."));
    btnDocs2 = KvdDlg::named<QPushButton>(this, "btnDocs2");
    btnDocs2->setText(QStringLiteral("  Documentation"));
}

void TfrmKvdTblDesign::buildHelpPanel()
{
    pnlHelp = new TPanel(this);
    pnlHelp->setObjectName(QStringLiteral("pnlHelp"));
    // The ToolTip flag makes the panel a window of its own, so it can float over the form and
    // beyond its edges although the form owns it.
    pnlHelp->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    pnlHelp->SetShowCaption(false);
    pnlHelp->SetColor(0x00E1FFFF);
    lblHelpHeader = KvdDlg::named<QLabel>(pnlHelp, "lblHelpHeader");
    QFont hf = lblHelpHeader->font();
    hf.setBold(true);
    lblHelpHeader->setFont(hf);
    lblHelpHeader->setAlignment(Qt::AlignHCenter);
    lblHelpText = KvdDlg::named<QLabel>(pnlHelp, "lblHelpText");
    lblHelpText->setWordWrap(true);
    imgLegend = KvdDlg::named<QLabel>(pnlHelp, "imgLegend");
    imgLegend->hide();
    auto* l = new QVBoxLayout(pnlHelp);
    l->addWidget(lblHelpHeader);
    l->addWidget(lblHelpText);
    l->addWidget(imgLegend);
    pnlHelp->setFixedWidth(420);
}

// Only observes: the event is handed on to the base class, so the widgets still get their normal
// mouse handling. The filter on edtTableName is installed before buildPreview creates memSQL,
// hence the null test.
bool TfrmKvdTblDesign::eventFilter(QObject* o, QEvent* e)
{
    if (o == edtTableName && e->type() == QEvent::MouseButtonDblClick) edtTableNameDblClick();
    if (memSQL && o == memSQL->viewport() && e->type() == QEvent::MouseButtonRelease) memSQLClick();
    return TKForm::eventFilter(o, e);
}

// ---- the calls ----

bool TfrmKvdTblDesign::GetDesignerTableLayout(TTableLayout& tbl, TSQLite3Database* dbLink, bool allowOtherTmpl)
{
    // Both a refusal and a cancel return false; GetDesignerSQL reads this flag to tell them apart,
    // so it is cleared at the start of each call.
    fRefused = false;
    // names are taken exactly as stored: a table " padded " is not the table "padded"
    TTableLayout t = tbl;
    // The wanted name is kept aside because a successful read replaces the whole record. With
    // OldName "orders" and tblName "orders_copy", the columns come from orders and the name stays
    // orders_copy.
    const QString R = t.tblName;
    bool ok = false;
    if (!t.OldName.isEmpty()) {
        // The read works on a copy, so a failed one leaves t as the caller gave it for the code
        // below.
        TTableLayout read = t;
        ok = convDBTableToLayout(dbLink, t.dbName, t.OldName, read);
        if (ok) {
            t = read;
            t.tblName = R;
            // a new table based on this one: its indexes and triggers become the copy's
            if (allowOtherTmpl) freeDependantNames(t, t.OldName, schemaNames(dbLink, t));
        } else if (dbLink && dbLink->TableExists(t.OldName, t.dbName)) {
            // Opening it as a new table would drop what the reader could not carry over.
            fRefused = true;
            ShowWarning(QStringLiteral("The table \"") + t.OldName +
                            QStringLiteral("\" holds parts the designer cannot read exactly; it is left unchanged."),
                        QStringLiteral("Table Designer"));
            return false;
        }
    }
    // Nothing was read, so the design starts as a new table. Only the database and a name survive:
    // the wanted name, or the old one if that is empty. OldName is cleared because there is no
    // source table to refer to.
    if (!ok) {
        const QString db = t.dbName, name = t.tblName, old = t.OldName;
        clrTableLayout(t);
        t.dbName = db;
        t.tblName = name.isEmpty() ? old : name;
        t.isTemp = db.toUpper().startsWith(QLatin1String("TEMP"));
        t.ifNotEx = false;
        t.OldName.clear();
    }
    if (t.tblName.isEmpty()) t.tblName = QStringLiteral("new_table_1");

    // fSQL is set only while the form is open. fHadSQL outlives the call, so GetDesignerSQL can
    // still build its SQL in the same mode afterwards.
    fSQL = dbLink;
    fHadSQL = dbLink != nullptr;
    curTbl = t;
    // Set only for a new table that was read from an existing one. designForName uses it to rename
    // the copied indexes and triggers when the table name changes.
    fDesignBase = ok && allowOtherTmpl ? t.tblName : QString();
    // Remembers the columns as they were read, so that dependantIssues can compare the edited
    // design with the starting point.
    fReadColumns.clear();
    if (ok)
        for (const TFieldLayout& c : t.Cols) fReadColumns << c.OldName;
    // An empty key makes the first dependantIssues call query the schema instead of reusing issues
    // found for an earlier table.
    fSchemaCheckKey.clear();
    fSchemaIssues.clear();
    fEditActive = false;
    // These options apply to creating a table, so they are locked when an existing one is being
    // altered.
    for (QWidget* w : {static_cast<QWidget*>(cbTemplate), static_cast<QWidget*>(cbTableCreateAsTemp),
                       static_cast<QWidget*>(cbTableCreateIfNotExist), static_cast<QWidget*>(cbTableCreateDropped),
                       static_cast<QWidget*>(cbVirtualType), static_cast<QWidget*>(cbIsVirtual)})
        w->setEnabled(allowOtherTmpl);
    // The marker stands for a table that does not exist yet. dependantIssues and dropAllowed test
    // for it, and the name check receives it so that it knows which table is being edited.
    fEditedTable = allowOtherTmpl ? QString::fromLatin1(NewTableMarker) : t.tblName;
    // Ends by selecting a cell, which loads the first column and switches editing on, so the form
    // is ready when runDesigner shows it.
    layoutToGrid(curTbl);
    setTableNameBox(checkTableName(nullptr, curTbl.tblName, fEditedTable));

    const int r = runDesigner();
    fEditActive = false;
    fSQL = nullptr;
    hideHelp();
    // On cancel the caller's record stays untouched, because the edits went into curTbl.
    if (r != mrOk) return false;
    tbl = curTbl;
    convTableAlteredCols(tbl);
    return true;
}

// Wraps GetDesignerTableLayout for callers that want SQL text instead of a record. The result can
// be false after an accept too, when the produced SQL holds no CREATE statement; sql, colLinkList
// and newName have been set by then.
bool TfrmKvdTblDesign::GetDesignerSQL(TSQLite3Database* dbLink, QString& newName, QString& sql, QString& colLinkList,
                                      const QString& fromTable, bool allowOtherTmpl, const QString& fromDB)
{
    QString proposal = RemoveSpaces(newName.trimmed());
    if (proposal.isEmpty()) proposal = fromTable;
    TTableLayout t;
    clrTableLayout(t);
    t.dbName = fromDB;
    t.tblName = proposal;
    t.OldName = fromTable;
    const bool accepted = GetDesignerTableLayout(t, dbLink, allowOtherTmpl);
    // A refusal leaves newName as it came in, whereas a cancel still returns the cleaned proposal
    // in it.
    if (fRefused) return false;
    newName = proposal;
    if (!accepted) return false;
    sql = KvdTableLayout::convTableLayoutToSQL(t, fHadSQL);
    colLinkList = convTableAlteredCols(t);
    newName = t.tblName;
    clrTableLayout(t);
    return !sql.isEmpty() && sql.contains(QLatin1String("CREATE "));
}

// Altering is designing with allowOtherTmpl false: the create options are locked and the table
// keeps its identity as an existing one.
bool TfrmKvdTblDesign::GetAlteredSQL(TSQLite3Database* dbLink, QString& newName, QString& sql, QString& colLinkList,
                                     const QString& fromTable, const QString& fromDB)
{
    return GetDesignerSQL(dbLink, newName, sql, colLinkList, fromTable, false, fromDB);
}

int TfrmKvdTblDesign::runDesigner()
{
    UseSQLHighlighter(memSQL);
    // Brings the preview up to date before the form shows; ShowModal then blocks until a button
    // sets the modal result.
    refreshSQL();
    KvdDlg::centre(this);
    return ShowModal();
}

// ---- filling ----

void TfrmKvdTblDesign::fillTemplates()
{
    cbTemplate->clear();
    // A busy connection is not queried; the list has already been cleared, so it stays empty until
    // the next load.
    if (!fSQL || fSQL->IsBusy()) return;
    QStringList schemas{QStringLiteral("main")};
    const QString up = curTbl.dbName.toUpper();
    // Adds the table's own database if it is neither main nor temp. A dbName of "Main" gives just
    // main, and "archive" gives main and archive.
    if (!up.isEmpty() && up != QLatin1String("TEMP") && up != QLatin1String("MAIN")) schemas.append(curTbl.dbName);
    try {
        for (const QString& schema : schemas) {
            const QList<TSQLite3MasterRow>* rows = fSQL->MasterSnapshot().Rows(fSQL->Handle(), schema);
            if (!rows) break;
            QStringList names;
            for (const TSQLite3MasterRow& r : *rows)
                if (r.type == QLatin1String("table")) names.append(r.tbl_name);
            // The visible text carries the schema, as in "main.orders", while the item data holds
            // the bare name "orders" that the search below compares with OldName.
            for (const QString& n : names) cbTemplate->addItem(schema + u'.' + n, n);
        }
    } catch (const std::exception&) {
        // the list stays as far as it was filled
    }
    // Falls back to the first entry when OldName is not listed. If two schemas hold the same table
    // name, the first match wins, and main is listed first.
    int sel = 0;
    for (int i = 0; i < cbTemplate->count(); ++i)
        if (cbTemplate->itemData(i).toString().compare(curTbl.OldName, Qt::CaseInsensitive) == 0) {
            sel = i;
            break;
        }
    if (cbTemplate->count() > 0) cbTemplate->setCurrentIndex(sel);
}

// Fills the options, the grid and the column editor from the record, and may change the record: a
// layout without columns gets one. Both the first load and a column move come through here.
void TfrmKvdTblDesign::layoutToGrid(TTableLayout& layout)
{
    // Editing is off because setText below would otherwise run edtTableNameChange. It comes back
    // on through selectGridCell, sgTableSelectCell and showColumn at the end.
    fEditActive = false;
    try {
        edtTableName->setText(layout.tblName);
        cbTableCreateAsTemp->setChecked(layout.isTemp);
        cbTableCreateIfNotExist->setChecked(layout.ifNotEx);
        cbTableCreateDropped->setChecked(layout.dropExisting);
        cbTableWithoutRowID->setChecked(layout.noRowID);
        cbIsVirtual->setChecked(layout.isVirtual);
        TStringList modules;
        modules.Add(QStringLiteral("csv"));
        modules.Add(QStringLiteral("fts3"));
        modules.Add(QStringLiteral("fts5"));
        const QString vt = layout.virtualType.trimmed();
        // A module outside the three standard names is added to the list, so that opening a table
        // that uses it still offers it.
        if (!vt.isEmpty() && modules.IndexOf(vt) < 0) SortedAddStr(vt, modules, false);
        cbVirtualType->clear();
        for (int i = 0; i < modules.Count(); ++i) cbVirtualType->addItem(modules[i]);
        // Must follow the filling: adding the first item to an empty box also selects it, so a
        // table without a module would otherwise show the first list entry.
        cbVirtualType->setEditText(layout.virtualType);

        fillTemplates();

        // The grid and the editor need at least one column to work on, so an empty design starts
        // with an ID column of type INTEGER as ascending primary key.
        if (layout.Cols.isEmpty()) {
            TFieldLayout id;
            clrFieldLayout(id);
            id.fName = QStringLiteral("ID");
            id.fType = QStringLiteral("INTEGER");
            id.isPK = true;
            id.isAscend = true;
            layout.Cols.append(id);
        }
        fillGrid(layout, FGrid);
        // The new grid may be smaller than the last one. With a remembered column 7 and a ColCount
        // of 4, the value becomes 3, the last valid column.
        fOldGridCol = std::min<qintptr>(fOldGridCol, FGrid.ColCount() - 1);
        fOldGridRow = std::min<qintptr>(fOldGridRow, FGrid.RowCount() - 1);
        sizeGrid();
        // Qt reports no change when the current cell is set to where it already is. Going to row 2
        // first makes the step to row 1 a real move, so the selection handler runs and loads
        // column 1.
        selectGridCell(1, 2);
        selectGridCell(1, 1);
        updateWarnings();
        buildPopupMenus();
    } catch (const std::exception&) {
        // After a failed fill the editors are emptied and disabled, so nothing can be typed into a
        // half-loaded design.
        showColumn(-1);
    }
}

// Loads Cols[a] into the column editor, or clears and locks the editor when a is out of range;
// callers pass -1 on purpose for that. Either way fEditActive and fSelCol are set together at the
// end, so editing is on exactly when fSelCol names a column.
void TfrmKvdTblDesign::showColumn(int a)
{
    lblColDuplicate->hide();
    // fSelCol still names the previous column while the boxes are filled. With editing on, the new
    // texts would be written into that column.
    fEditActive = false;
    const bool valid = a >= 0 && a < curTbl.Cols.size();
    const QList<QWidget*> editors{edtColName,   cbType,       cbFieldSpec,       cbCollation,   cbDefault,
                                  cbCheck,      edtColComment, cbAllowNull,      cbUnique,      cbPrimaryKey,
                                  cbPKAutoIncrement, cbPKAscending, cbConflictClause, lblColForeignKey, btnFKeyCol};
    if (!valid) {
        edtColName->clear();
        lblColumn->clear();
        lblColForeignKey->clear();
        edtColComment->clear();
        for (QComboBox* c : {cbType, cbFieldSpec, cbCollation, cbDefault, cbCheck}) c->setEditText(QString());
        cbPrimaryKey->setChecked(false);
        cbPKAutoIncrement->setChecked(false);
        cbAllowNull->setChecked(false);
        cbUnique->setChecked(false);
        cbPKAscending->setChecked(true);
        for (QWidget* w : editors) w->setEnabled(false);
        btnTBIndexAdd->setEnabled(false);
        tbDesign->setEnabled(false);
    } else {
        const TFieldLayout& c = curTbl.Cols[a];
        edtColName->setText(c.fName);
        lblColumn->setText(c.OldName);
        lblColForeignKey->setText(foreignKeyCaption(c.fForeignKey));
        edtColComment->setText(c.fComment);
        const TTypeSpec ts = splitTypeSpec(c.fType + c.fVarSpec);
        setComboText(cbType, c.fType);
        setComboText(cbCollation, c.fCollation);
        // The stored value is forced into the list's range. With six entries, 9 selects entry 5
        // and -1 selects entry 0, so the box does not end up without a choice.
        cbConflictClause->setCurrentIndex(int(std::clamp<qintptr>(c.fPrimConflict, 0, cbConflictClause->count() - 1)));
        setComboText(cbDefault, c.fDefVal);
        setComboText(cbCheck, c.fCheckFunc);
        cbPrimaryKey->setChecked(c.isPK);
        cbPKAscending->setChecked(c.isAscend);
        cbPKAutoIncrement->setChecked(c.isAutoInc);
        // Sort order and auto increment belong to a primary key, so the boxes are shown only for a
        // key column.
        cbPKAscending->setVisible(c.isPK);
        cbPKAutoIncrement->setVisible(c.isPK);
        cbAllowNull->setChecked(c.allowNull);
        cbUnique->setChecked(c.isUnique);
        setComboText(cbFieldSpec, ts.Spec);
        // The last remaining column cannot be removed, since a table needs one.
        btnTBColDel->setEnabled(curTbl.Cols.size() > 1);
        // Marks the later of two equal names: the test looks for the same name in the columns
        // before this one.
        lblColDuplicate->setVisible(hasEarlierDuplicate(curTbl, a));
        sizeGrid();
        updateWarnings();
        for (QWidget* w : editors) w->setEnabled(true);
        btnTBIndexAdd->setEnabled(true);
        tbDesign->setEnabled(true);
    }
    fEditActive = valid;
    fSelCol = valid ? a : -1;
    refreshSQL();
}

// Joins two sources: issues found inside the design itself, worked out on each call, and issues
// found in the database schema, which are cached because this runs at every change of a name.
QList<TDependantIssue> TfrmKvdTblDesign::dependantIssues()
{
    QList<TDependantIssue> r = layoutDependants(curTbl, fReadColumns);
    // the schema is asked again only when the column mapping changed
    if (fEditedTable != QLatin1String(NewTableMarker) && fSQL && !curTbl.OldName.isEmpty()) {
        QString key = curTbl.dbName + u'\x1' + curTbl.OldName;
        // The control characters keep neighbouring names apart. Without them, the pairs "ab", "c"
        // and "a", "bc" would give the same key and a real change would be missed.
        for (const TFieldLayout& c : curTbl.Cols) key += u'\x1' + c.OldName + u'\x2' + c.fName;
        // While the connection is busy the key is left as it was, so the query is made up at a
        // later call; until then the issues found earlier stay in the list.
        if (key != fSchemaCheckKey && !fSQL->IsBusy()) {
            fSchemaCheckKey = key;
            fSchemaIssues = schemaDependants(*fSQL, curTbl, fReadColumns);
        }
        r += fSchemaIssues;
    }
    return r;
}

void TfrmKvdTblDesign::updateWarnings()
{
    const QList<TDependantIssue> issues = dependantIssues();
    QStringList lines;
    for (const TDependantIssue& d : issues) lines << d.Text;
    lblDependantsList->setText(lines.join(u'\n'));
    lblDependantsList->setVisible(!lines.isEmpty());
    lblDependantsWarn->setVisible(checkTableDependantsDiffer(curTbl) || !issues.isEmpty());
    // cbAllowNullClick repeats this test, because it changes the key without calling
    // updateWarnings.
    cbTableWithoutRowID->setEnabled(checkPKeyKind(curTbl) == 1);
}

// Rebuilds the preview from curTbl, so a handler has to store its change there before calling
// this.
void TfrmKvdTblDesign::refreshSQL()
{
    const QString s = KvdTableLayout::convTableLayoutToSQL(curTbl, fSQL != nullptr);
    // Equal text is not set again, which spares the editor a needless reset of its selection and
    // undo history.
    if (s == memSQL->Text()) return;
    // The view and the caret stay where the reader left them.
    const long top = memSQL->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
    const int caret = memSQL->SelStart();
    memSQL->SetText(s);
    // The new text may be shorter: a caret at 300 in a text of 250 characters goes to 250.
    memSQL->SetSelStart(std::min(caret, int(s.size())));
    memSQL->SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, top);
}

void TfrmKvdTblDesign::sizeGrid() { AutoSizeGrid(FGrid, 24); }

// Row 0 and column 0 hold captions and cannot be current, so they are ignored along with positions
// outside the grid. Setting the current index leads on to sgTableSelectCell.
void TfrmKvdTblDesign::selectGridCell(int ACol, int ARow)
{
    TStringGridModel* m = sgTable->GridModel();
    if (!m || ACol < 1 || ARow < 1 || ACol >= FGrid.ColCount() || ARow >= FGrid.RowCount()) return;
    // The model counts without the fixed cells. With both offsets at 1, grid column 3, row 2
    // becomes model row 1, column 2.
    sgTable->setCurrentIndex(m->index(ARow - m->RowOffset(), ACol - m->ColOffset()));
}

// ---- editing ----

void TfrmKvdTblDesign::cbCheckChange(QObject* Sender)
{
    // Stops calls caused by code that fills the boxes, and keeps fSelCol from being used as an
    // index when no column is loaded.
    if (fSelCol < 0 || fSelCol >= curTbl.Cols.size() || !fEditActive || !Sender) return;
    const int tag = Sender->property("Tag").toInt();
    QString value;
    if (auto* e = qobject_cast<QLineEdit*>(Sender)) value = e->text();
    else if (auto* c = qobject_cast<QComboBox*>(Sender)) value = c->currentText();
    // setColumnType writes into cbType and cbFieldSpec, whose signals lead back here; with editing
    // off those nested calls return at once.
    fEditActive = false;
    try {
        TFieldLayout& col = curTbl.Cols[fSelCol];
        const int gc = int(fSelCol) + 1;
        switch (tag) {
        case TblGridRow::Name:
            setColumnName(value);
            // Each case updates the record and the matching grid cell, since the input came from a
            // box beside the grid. The reverse route is sgTableSetEditText.
            FGrid.SetCells(gc, TblGridRow::Name, value);
            break;
        case TblGridRow::Type:
            // The type and its size sit in two boxes but form one value, so the box that did not
            // change supplies the other half. "VARCHAR" and "20" are joined as "VARCHAR(20)"
            // before the split.
            setColumnType(splitTypeSpec(Sender == cbFieldSpec ? cbType->currentText() + u'(' + value + u')'
                                                              : value + u'(' + cbFieldSpec->currentText() + u')'));
            // col refers to the same record that setColumnType has just changed, so this is the
            // new type and not the old one.
            FGrid.SetCells(gc, TblGridRow::Type, col.fType + col.fVarSpec);
            break;
        case TblGridRow::Check: col.fCheckFunc = value; FGrid.SetCells(gc, tag, value); break;
        case TblGridRow::Collation: col.fCollation = value; FGrid.SetCells(gc, tag, value); break;
        case TblGridRow::Default: col.fDefVal = value; FGrid.SetCells(gc, tag, value); break;
        case TblGridRow::Comment: col.fComment = value; FGrid.SetCells(gc, tag, value); break;
        default: break;
        }
    } catch (const std::exception&) {
        // the form stays usable
    }
    // Stands after the catch block, so an exception in the switch does not leave the form locked
    // against further edits.
    fEditActive = true;
    refreshSQL();
}

void TfrmKvdTblDesign::setColumnName(const QString& name)
{
    // The search runs before the new name is stored, so a hit on another index is a real
    // duplicate. Finding the column itself just means that its name has not changed. Callers make
    // sure that fSelCol is valid.
    const int other = findColumn(name);
    lblColDuplicate->setVisible(other >= 0 && other != fSelCol);
    curTbl.Cols[fSelCol].fName = name;
    updateWarnings();
}

// Stores the two halves and shows them in both boxes, so a type typed into the grid appears split
// in the editor. Callers must have editing switched off, or the boxes would report back.
void TfrmKvdTblDesign::setColumnType(const TTypeSpec& ts)
{
    TFieldLayout& col = curTbl.Cols[fSelCol];
    col.fType = ts.TypeName;
    col.fVarSpec = ts.VarSpec();
    setComboText(cbType, ts.TypeName);
    setComboText(cbFieldSpec, ts.Spec);
}

// Handles the five check boxes and the conflict list together. It collects their states, lets
// applyColumnFlags settle how they affect one another, and then shows the result in the boxes and
// the grid.
void TfrmKvdTblDesign::cbAllowNullClick(QObject* Sender)
{
    if (fSelCol < 0 || fSelCol >= curTbl.Cols.size() || !fEditActive) return;
    fEditActive = false;
    try {
        // AllowNull stays as the value when the sender matches none of the tests below, which is
        // the case for cbAllowNull itself.
        TFlagBox changed = TFlagBox::AllowNull;
        if (Sender == cbUnique) changed = TFlagBox::Unique;
        else if (Sender == cbPrimaryKey) changed = TFlagBox::PrimaryKey;
        else if (Sender == cbPKAutoIncrement) changed = TFlagBox::AutoInc;
        else if (Sender == cbPKAscending) changed = TFlagBox::Ascend;
        else if (Sender == cbConflictClause) changed = TFlagBox::Conflict;
        TColumnFlags fl;
        fl.allowNull = cbAllowNull->isChecked();
        fl.isUnique = cbUnique->isChecked();
        fl.isPK = cbPrimaryKey->isChecked();
        fl.isAscend = cbPKAscending->isChecked();
        fl.isAutoInc = cbPKAutoIncrement->isChecked();
        // currentIndex() is -1 when nothing is chosen; this turns it into the first entry.
        fl.conflict = std::max(0, cbConflictClause->currentIndex());
        fl = applyColumnFlags(curTbl, int(fSelCol), fl, changed);
        // The settled flags can differ from what was clicked, so the two key options are written
        // back and shown or hidden to match.
        cbPKAscending->setChecked(fl.isAscend);
        cbPKAutoIncrement->setChecked(fl.isAutoInc);
        cbPKAscending->setVisible(fl.isPK);
        cbPKAutoIncrement->setVisible(fl.isPK);

        const TFieldLayout& col = curTbl.Cols[fSelCol];
        const int gc = int(fSelCol) + 1;
        FGrid.SetCells(gc, TblGridRow::Key, keySummaryEdited(col));
        FGrid.SetCells(gc, TblGridRow::Other, otherConstraintText(col));
        const QString p = QStringLiteral(".p");
        if (col.isPK) {
            // The test keeps a repeated click from stacking markers: "3" becomes "3.p", and "3.p"
            // stays as it is.
            if (!FGrid.Cells(gc, 0).contains(p)) FGrid.SetCells(gc, 0, FGrid.Cells(gc, 0) + p);
            // The grid shows one column as the primary key at a time, so the other columns lose
            // the marker and their Key text. If column 3 becomes the key, a caption "2.p" goes
            // back to "2".
            for (int c = 0; c < curTbl.Cols.size(); ++c) {
                if (c == fSelCol) continue;
                FGrid.SetCells(c + 1, 0, withoutMarker(FGrid.Cells(c + 1, 0), p));
                FGrid.SetCells(c + 1, TblGridRow::Key, QString());
                FGrid.SetCells(c + 1, TblGridRow::Other, otherConstraintText(curTbl.Cols[c]));
            }
        } else {
            FGrid.SetCells(gc, 0, withoutMarker(FGrid.Cells(gc, 0), p));
        }
    } catch (const std::exception&) {
        // the form stays usable
    }
    fEditActive = true;
    refreshSQL();
    // Changed captions and key texts may need other column widths.
    sizeGrid();
    cbTableWithoutRowID->setEnabled(checkPKeyKind(curTbl) == 1);
}

void TfrmKvdTblDesign::setTableNameBox(const TTableNameCheck& c)
{
    // 0x00FFFFFF stands for no special colour: the style sheet is then emptied, so the box returns
    // to its normal look after a name that was marked.
    edtTableName->setStyleSheet(c.Color == 0x00FFFFFF ? QString()
                                                      : QStringLiteral("QLineEdit { background-color: %1; }")
                                                            .arg(ColorToQColor(c.Color).name()));
    edtTableName->setProperty("Color", c.Color);
    edtTableName->setToolTip(c.Hint);
}

// Checks the name at each keystroke and shows the outcome by colour and hint, without changing
// what the user typed.
void TfrmKvdTblDesign::edtTableNameChange()
{
    if (!fEditActive) return;
    fEditActive = false;
    try {
        const TTableNameCheck c = checkTableName(fSQL, edtTableName->text(), fEditedTable);
        // The record gets the checked name, which may differ from the typed text. It has to be
        // stored before the two calls below, as both read curTbl.
        curTbl.tblName = c.Name;
        updateWarnings();
        refreshSQL();
        setTableNameBox(c);
    } catch (const std::exception&) {
        // the form stays usable
    }
    fEditActive = true;
}

void TfrmKvdTblDesign::edtTableNameDblClick()
{
    if (!fSQL || fSQL->IsBusy()) return;
    // setText raises textChanged, so edtTableNameChange stores the suggested name and refreshes
    // the preview.
    edtTableName->setText(fSQL->makeValidTableName(edtTableName->text(), QString(), false));
}

// Returns a copy of the design in which the indexes and triggers taken from the source table are
// renamed to suit the present table name. The copy is unchanged when the design is not based on
// another table, or when the connection is missing or busy.
TTableLayout TfrmKvdTblDesign::designForName() const
{
    TTableLayout t = curTbl;
    if (!fDesignBase.isEmpty() && fSQL && !fSQL->IsBusy()) freeDependantNames(t, fDesignBase, schemaNames(fSQL, t));
    return t;
}

// True means that accepting may go on. The user is asked only if a new table is to be made with
// the drop option, an idle connection is there to check with, and the SQL would drop a table that
// exists.
bool TfrmKvdTblDesign::dropAllowed()
{
    if (!curTbl.dropExisting || fEditedTable != QLatin1String(NewTableMarker) || !fSQL || fSQL->IsBusy()) return true;
    TTableLayout t = curTbl;
    TDropLoss loss;
    if (!droppedTable(*fSQL, creationStatements(KvdTableLayout::convTableLayoutToSQL(t, fHadSQL)), loss)) return true;
    const TQuestionText q = dropLossQuestion(loss);
    return AskYesNo(q.Header, q.Text, 30, QStringLiteral("Yes"), QStringLiteral("No"));
}

// Settles the table name in up to two questions, one for a name already in use and one for a name
// that has to be altered, and then runs accept. Cancelling either question leaves the form open
// and the design as it was.
void TfrmKvdTblDesign::btnAcceptClick()
{
    // the copied dependants follow the final name; a DROP of an existing table is asked for
    const auto accept = [this] {
        // Keeps the design as edited, so that a No to the drop question undoes the renaming done
        // by designForName.
        const TTableLayout asEdited = curTbl;
        curTbl = designForName();
        if (!dropAllowed()) {
            curTbl = asEdited;
            return;
        }
        // The dependants now carry names made for the final table name, so a further renaming has
        // to start from that name and no longer from the source table.
        if (!fDesignBase.isEmpty()) fDesignBase = curTbl.tblName;
        refreshSQL();
        SetModalResult(mrOk);
    };
    QString T = typedTableName(edtTableName->text(), fEditedTable);
    // Without a usable connection the typed name counts as both the checked and the free name, so
    // neither question below comes up.
    TTableNameCheck c{T, T, 0, QString()};
    if (fSQL && !fSQL->IsBusy()) c = checkTableName(fSQL, T, fEditedTable);
    QString V = c.Name;
    if (V != c.FreeName) {
        bool cancelled = false;
        const bool yes = ConfirmYesNoCancel(nameExistsQuestion(T, c.FreeName), cancelled);
        if (cancelled) return;
        // Yes takes the free name and sets T as well, so the second question is skipped. If
        // "orders" exists and "orders_1" is free, Yes goes on with orders_1, while No goes on with
        // orders.
        if (yes) V = T = c.FreeName;
    }
    // The name had to be altered to be allowed. Yes accepts the altered name at once; No puts it
    // into the box and leaves the form open, so the user can edit it further.
    if (V != T) {
        bool cancelled = false;
        const bool yes = ConfirmYesNoCancel(nameNotAllowedQuestion(T, V), cancelled);
        if (cancelled) return;
        // Editing is off so that setText does not start another name check; tblName is set by hand
        // below instead. The former state is restored, not forced on, since it may have been off.
        const bool was = fEditActive;
        fEditActive = false;
        edtTableName->setText(V);
        fEditActive = was;
        curTbl.tblName = V;
        refreshSQL();
        if (yes) accept();
        return;
    }
    const bool was = fEditActive;
    fEditActive = false;
    edtTableName->setText(V);
    fEditActive = was;
    curTbl.tblName = V;
    accept();
}

// curTbl keeps the edits, but GetDesignerTableLayout copies it to the caller only for mrOk.
void TfrmKvdTblDesign::btnCancelClick() { SetModalResult(mrCancel); }

// Reads the whole group of table options into the record, whichever of them changed.
void TfrmKvdTblDesign::cbTableCreateAsTempClick()
{
    if (!fEditActive) return;
    fEditActive = false;
    curTbl.isTemp = cbTableCreateAsTemp->isChecked();
    curTbl.ifNotEx = cbTableCreateIfNotExist->isChecked();
    curTbl.dropExisting = cbTableCreateDropped->isChecked();
    curTbl.noRowID = cbTableWithoutRowID->isChecked();
    curTbl.isVirtual = cbIsVirtual->isChecked();
    curTbl.virtualType = cbVirtualType->currentText().trimmed();
    // A virtual table needs a module, so an empty choice becomes fts5. Writing it into the box
    // raises editTextChanged and calls this method again, which returns because editing is off.
    if (curTbl.isVirtual && curTbl.virtualType.isEmpty()) {
        curTbl.virtualType = QStringLiteral("fts5");
        cbVirtualType->setEditText(curTbl.virtualType);
    }
    refreshSQL();
    fEditActive = true;
}

// ---- grid events ----

void TfrmKvdTblDesign::selectWholeColumn(int gridCol)
{
    // The range leaves out the caption row. In a grid of 12 rows, column 3 gives left and right 3,
    // top 1 and bottom 11.
    fSelLeft = fSelRight = gridCol;
    fSelTop = 1;
    fSelBottom = FGrid.RowCount() - 1;
}

void TfrmKvdTblDesign::selectWholeRow(int gridRow)
{
    fSelTop = fSelBottom = gridRow;
    fSelLeft = 1;
    fSelRight = FGrid.ColCount() - 1;
}

// Both ends of the range belong to it. The drawing code asks this for each data cell.
bool TfrmKvdTblDesign::inSelection(int ACol, int ARow) const
{
    return ACol >= fSelLeft && ACol <= fSelRight && ARow >= fSelTop && ARow <= fSelBottom;
}

// Follows the current cell: it moves the painted selection, loads the column into the editor and
// prepares the toolbar for the item under the cursor.
void TfrmKvdTblDesign::sgTableSelectCell(int ACol, int ARow, bool& CanSelect)
{
    CanSelect = true;
    // A new column selects the whole column and a new row selects the whole row. The row test
    // comes second and wins when both change: going from column 2, row 3 to column 4, row 5
    // selects row 5.
    if (ACol != fOldGridCol) {
        selectWholeColumn(ACol);
        fOldGridCol = ACol;
    }
    if (ARow != fOldGridRow) {
        selectWholeRow(ARow);
        fOldGridRow = ARow;
    }
    // A negative left edge means that no range has been set yet, as when the first cell chosen
    // equals the remembered start position.
    if (fSelLeft < 0) selectWholeColumn(ACol);
    // The view itself repaints only the cells it knows to have changed, while the form's range can
    // span a whole row or column, so the cells and both header bands are redrawn.
    sgTable->viewport()->update();
    sgTable->horizontalHeader()->viewport()->update();
    sgTable->verticalHeader()->viewport()->update();
    // Comes before the button code below, because it enables or disables the toolbar as a whole.
    showColumn(ACol - 1);

    const QString N = FGrid.Cells(ACol, TblGridRow::Name);
    // All six buttons start disabled; only the pair that fits the current row is enabled at the
    // end.
    for (QToolButton* b : {btnTBConstraintEdit, btnTBConstraintDel, btnTBIndexEdit, btnTBIndexRemove, btnTBTrigEdit,
                           btnTBTrigRemove})
        b->setEnabled(false);
    btnTBConstraintEdit->setToolTip(QStringLiteral("Alter the selected Constraint"));
    btnTBIndexEdit->setToolTip(QStringLiteral("Alter the selected Index"));
    btnTBTrigEdit->setToolTip(QStringLiteral("Alter the selected Trigger"));
    btnTBPKAdd->setToolTip(QStringLiteral("Add a Primary Key on ") + N);
    btnTBUKAdd->setToolTip(QStringLiteral("Add a Unique Index on ") + N);
    btnTBCCAdd->setToolTip(QStringLiteral("Add a Check constraint"));
    btnTBFKAdd->setToolTip(QStringLiteral("Add a Foreign Key using ") + N);
    btnTBIndexAdd->setToolTip(QStringLiteral("Add an Index on ") + N);
    btnTBTrigAdd->setToolTip(QStringLiteral("Add a Trigger on ") + N);
    // Rows down to Comment are properties of the column. The rows below list constraints, indexes
    // and triggers, which itemAtRow finds by row number.
    if (ARow <= TblGridRow::Comment) return;
    const TTblGridItem it = itemAtRow(curTbl, ARow);
    QString D;
    QToolButton *edit = nullptr, *remove = nullptr;
    switch (it.kind) {
    case TTblGridItem::Constraint: {
        static const char* const words[4] = {"Primary Key", "Unique Index", "Check constraint", "Foreign Key"};
        const TFKeyLayout& k = curTbl.FKeys[it.index];
        // The kind is tested before it indexes the four words; a value outside 0 to 3 gives a hint
        // with the name alone.
        D = (k.iKeyKind >= 0 && k.iKeyKind <= 3 ? S(words[k.iKeyKind]) : QString()) + u' ' + k.ConstrName;
        edit = btnTBConstraintEdit;
        remove = btnTBConstraintDel;
        break;
    }
    case TTblGridItem::Index:
        D = QStringLiteral("Index ") + curTbl.Idxs[it.index].IdxName;
        edit = btnTBIndexEdit;
        remove = btnTBIndexRemove;
        break;
    case TTblGridItem::Trigger:
        D = QStringLiteral("Trigger ") + curTbl.Trigs[it.index].trigName;
        edit = btnTBTrigEdit;
        remove = btnTBTrigRemove;
        break;
    // Leaves before edit and remove are used, so both pointers are set in the code after the
    // switch.
    case TTblGridItem::None: return;
    }
    remove->setToolTip(QStringLiteral("Remove ") + D);
    edit->setToolTip(QStringLiteral("Alter ") + D);
    for (QToolButton* b : {edit, remove}) {
        // The index goes into both buttons, so their actions can tell which entry of the list was
        // meant.
        b->setProperty("Tag", it.index);
        b->setEnabled(true);
    }
}

// Takes text typed into a grid cell to the record and the column editor. The cell itself is not
// written, since the text comes from there; a type is tidied when the cell editor closes.
void TfrmKvdTblDesign::sgTableSetEditText(int ACol, int ARow, const QString& Value)
{
    // Accepts only the column that is loaded in the editor. When showColumn has left fSelCol at
    // -1, editing is off too, so a negative index does not get past this test.
    if (ACol != fSelCol + 1 || ARow <= 0 || !fEditActive || fSelCol >= curTbl.Cols.size()) return;
    fEditActive = false;
    try {
        TFieldLayout& col = curTbl.Cols[fSelCol];
        switch (ARow) {
        case TblGridRow::Name:
            setColumnName(Value);
            edtColName->setText(Value);
            break;
        case TblGridRow::Type: setColumnType(splitTypeSpec(Value)); break;
        case TblGridRow::Check: col.fCheckFunc = Value; setComboText(cbCheck, Value); break;
        case TblGridRow::Collation: col.fCollation = Value; setComboText(cbCollation, Value); break;
        case TblGridRow::Default: col.fDefVal = Value; setComboText(cbDefault, Value); break;
        case TblGridRow::ForeignKey: col.fForeignKey = Value; break;
        case TblGridRow::Comment: col.fComment = Value; edtColComment->setText(Value); break;
        default: break;
        }
    } catch (const std::exception&) {
        // the form stays usable
    }
    fEditActive = true;
    refreshSQL();
}

void TfrmKvdTblDesign::sgTableGetEditText(int, int, QString&) {}

// Carries a column move made in the grid over to the record. Both indexes count the fixed column,
// so grid column 1 is Cols[0].
void TfrmKvdTblDesign::sgTableColumnMoved(int FromIndex, int ToIndex)
{
    const int from = FromIndex - 1, to = ToIndex - 1;
    if (fSelCol < 0 || from < 0 || to < 0 || from >= curTbl.Cols.size() || to >= curTbl.Cols.size()) {
        // the grid's cells moved without the record: put them back
        fillGrid(curTbl, FGrid);
        return;
    }
    // The grid already moved its cells; the selected column follows them.
    qintptr sel = fOldGridCol;
    // The remembered column shifts as the cells did. Moving 2 to 5 turns a remembered 4 into 3,
    // moving 5 to 2 turns 3 into 4, and the moved column itself takes the target index.
    if (sel == FromIndex) sel = ToIndex;
    else if (FromIndex < ToIndex && sel > FromIndex && sel <= ToIndex) --sel;
    else if (ToIndex < FromIndex && sel >= ToIndex && sel < FromIndex) ++sel;
    fOldGridCol = sel;
    curTbl.Cols.move(from, to);
    // The captions travelled with their columns, so they are numbered from 1 again before the grid
    // is filled from the reordered record.
    for (int c = 1; c < FGrid.ColCount(); ++c) FGrid.SetCells(c, 0, QString::number(c));
    layoutToGrid(curTbl);
}

// The position is not used: a click on a caption just fits the column widths to their contents.
void TfrmKvdTblDesign::sgTableFixedCellClick(int, int) { sizeGrid(); }

// Turns a click in the preview into a move in the grid. The caret gives the line, and
// previewLineTarget finds the column or item which that line describes.
void TfrmKvdTblDesign::memSQLClick()
{
    const QString text = memSQL->Text();
    if (text.isEmpty()) return;
    // A negative result means that the caret is on no usable line, and the grid stays where it is.
    const int L = previewLineAt(text, memSQL->SelStart());
    if (L < 0) return;
    const TPreviewTarget t = previewLineTarget(curTbl, text.split(u'\n'), L);
    const QModelIndex cur = sgTable->currentIndex();
    const int curCol = cur.isValid() ? sgTable->GridModel()->GridCol(cur.column()) : 1;
    const int curRow = cur.isValid() ? sgTable->GridModel()->GridRow(cur.row()) : 1;
    // A line for a column changes the column and keeps the row; a line for a constraint or similar
    // item changes the row and keeps the column. Without a current cell, both start from 1.
    if (t.GridCol > 0) selectGridCell(t.GridCol, curRow);
    else if (t.GridRow > 0) selectGridCell(curCol, t.GridRow);
}
