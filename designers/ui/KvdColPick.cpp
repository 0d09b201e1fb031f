/*
 * Shows columns in a grid with a side panel that edits the current row, for sorted or for
 * reference use. The grid cells hold the state and the panel is a view of one row: ShowRow copies
 * cells to the panel, and the panel's handlers write cells back and then call OnPreview. The
 * dialog's fActive flag keeps the two directions apart; it is switched off while ShowRow fills the
 * panel, so that a fill is not taken for a user's edit. Grid row 0 is not a data row, and CurRow
 * uses 0 for "no row".
 */
#include "KvdColPick.h"
#include "KvdColPickLayout.h"
#include "Graphics.h"
#include "StdToolsGrid.h"
#include "TPanel.h"
#include "TStringGridView.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

using namespace KvdColPick;

namespace {
// Clears a flag for a scope and restores what it was.
struct TQuiet {
    // Saving the old value makes nesting work: a TQuiet inside a scope that is already quiet
    // leaves the flag off when it ends.
    explicit TQuiet(bool& f) : flag(f), was(f) { flag = false; }
    ~TQuiet() { flag = was; }
    bool& flag;
    bool was;
};
} // namespace

void TKvdColPicker::ShowText(QComboBox* Box, const QString& Text)
{
    // the matching item (or none) becomes current, so choosing any item later is a change
    Box->setCurrentIndex(Box->findText(Text));
    Box->setEditText(Text);
}

// Grid is declared before FKind and so is built first, which is why its size is chosen from the
// Kind parameter and not from FKind. Active is kept as a reference: the dialog switches the picker
// on and off by changing its own variable.
TKvdColPicker::TKvdColPicker(TKind Kind, bool& Active, QWidget* parent)
    : QWidget(parent), Grid(Kind == ckSorted ? 4 : 3, 2, 0, 1), FKind(Kind), fActive(Active)
{
    sgIdxCols = new TStringGridView(&Grid, this);
    sgIdxCols->setObjectName(QStringLiteral("sgIdxCols"));
    sgIdxCols->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgIdxCols->setSelectionMode(QAbstractItemView::SingleSelection);
    sgIdxCols->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgIdxCols->SetRowMoving(true);
    sgIdxCols->OnRowMoved = [this](int From, int To) { RowMoved(From, To); };

    shCol = new TPanel(this);
    shCol->setObjectName(QStringLiteral("shCol"));
    shCol->SetCaption(QString());
    shCol->SetColor(UnusedColor(Kind));
    lblColName = new QLabel(shCol);
    lblColName->setObjectName(QStringLiteral("lblColName"));
    rgIdxIncl = new QCheckBox(QStringLiteral(" Use this Column"), shCol);
    rgIdxIncl->setObjectName(QStringLiteral("rgIdxIncl"));
    auto* side = new QVBoxLayout(shCol);
    side->addWidget(lblColName);
    side->addWidget(rgIdxIncl);
    if (Kind == ckSorted) {
        side->addWidget(new QLabel(QStringLiteral("Arrange Column"), shCol));
        btnIdxAsc = new QToolButton(shCol);
        btnIdxAsc->setObjectName(QStringLiteral("btnIdxAsc"));
        btnIdxAsc->setText(QStringLiteral("Ascending"));
        btnIdxDesc = new QToolButton(shCol);
        btnIdxDesc->setObjectName(QStringLiteral("btnIdxDesc"));
        btnIdxDesc->setText(QStringLiteral("Descending"));
        grpOrder = new QButtonGroup(this);
        grpOrder->setExclusive(true);
        for (QToolButton* b : {btnIdxAsc, btnIdxDesc}) {
            b->setCheckable(true);
            grpOrder->addButton(b);
            connect(b, &QToolButton::clicked, this, [this] { OrderClick(); });
        }
        btnIdxAsc->setChecked(true);
        auto* order = new QHBoxLayout;
        order->addWidget(btnIdxAsc);
        order->addWidget(btnIdxDesc);
        side->addLayout(order);
        side->addWidget(new QLabel(QStringLiteral("Column Collation:"), shCol));
        cbCollate = new QComboBox(shCol);
        cbCollate->setObjectName(QStringLiteral("cbCollate"));
        cbCollate->setEditable(true);
        cbCollate->addItems({QString(), QStringLiteral("NOCASE"), QStringLiteral("RTRIM"), QStringLiteral("BINARY")});
        side->addWidget(cbCollate);
        connect(cbCollate, &QComboBox::editTextChanged, this, &TKvdColPicker::CollateChange);
    } else {
        side->addWidget(new QLabel(QStringLiteral("Referenced parent key: "), shCol));
        cbParentKey = new QComboBox(shCol);
        cbParentKey->setObjectName(QStringLiteral("cbParentKey"));
        cbParentKey->setEditable(true);
        side->addWidget(cbParentKey);
        connect(cbParentKey, &QComboBox::editTextChanged, this, &TKvdColPicker::ParentKeyChange);
    }
    side->addStretch();

    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(sgIdxCols, 1);
    lay->addWidget(shCol);

    connect(rgIdxIncl, &QCheckBox::toggled, this, &TKvdColPicker::InclClick);
    connect(sgIdxCols, &QAbstractItemView::doubleClicked, this,
            [this] { rgIdxIncl->setChecked(!rgIdxIncl->isChecked()); });
    connect(sgIdxCols->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (fActive) ShowRow();
    });
}

TKvdColPicker::~TKvdColPicker()
{
    // The view is a child widget and is deleted by the QWidget base, after the member Grid is
    // gone; detaching it here keeps it from reaching a destroyed grid.
    sgIdxCols->SetGrid(nullptr);
}

int TKvdColPicker::UsedColor(TKind Kind)
{
    return Kind == ckSorted ? RGBColor(227, 239, 251) : RGBColor(244, 230, 198);
}

int TKvdColPicker::UnusedColor(TKind Kind)
{
    return Kind == ckSorted ? RGBColor(208, 208, 212) : RGBColor(212, 208, 208);
}

int TKvdColPicker::StatusCol() const { return FKind == ckSorted ? int(scStatus) : int(rcStatus); }

bool TKvdColPicker::IsDataRow(int Row) const { return Row >= 1 && Row < Grid.RowCount(); }

int TKvdColPicker::CurRow() const
{
    const QModelIndex i = sgIdxCols->currentIndex();
    return i.isValid() ? sgIdxCols->GridModel()->GridRow(i.row()) : 0;
}

void TKvdColPicker::SelectRow(int Row)
{
    if (IsDataRow(Row)) {
        // The model counts from the first data row: grid row 3 is model row 2.
        const QModelIndex i = sgIdxCols->GridModel()->index(Row - 1, 0);
        sgIdxCols->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
    }
    if (fActive) ShowRow();
}

void TKvdColPicker::FitCols()
{
    // sizing may reset the view, which loses its current row
    const int r = CurRow();
    if (FKind == ckSorted)
        AutoSizeGrid(Grid, 0);
    else
        AutoSizeGridCols(Grid, 2, 256, true, false, false, 6);
    if (IsDataRow(r) && CurRow() != r) {
        // Quiet, because putting the row back fires currentChanged, and ShowRow would then rewrite
        // the combo box the user may be typing in.
        TQuiet quiet(fActive);
        SelectRow(r);
    }
}

void TKvdColPicker::ShowRow()
{
    // Without this, setting the check box or the parent box would run InclClick or
    // ParentKeyChange, which write into the grid row being read.
    TQuiet quiet(fActive);
    const int r = CurRow();
    if (r <= 0) {
        lblColName->clear();
        rgIdxIncl->setChecked(false);
        if (cbCollate) ShowText(cbCollate, QString());
        if (cbParentKey) ShowText(cbParentKey, QString());
    } else if (FKind == ckSorted) {
        if (Grid.Cells(scOrder, r).toUpper().contains(QLatin1String("DESC")))
            btnIdxDesc->setChecked(true);
        else
            btnIdxAsc->setChecked(true);
        ShowText(cbCollate, Grid.Cells(scCollation, r));
        lblColName->setText(Grid.Cells(scColumn, r));
        rgIdxIncl->setChecked(!Grid.Cells(scStatus, r).isEmpty());
    } else {
        lblColName->setText(Grid.Cells(rcColumn, r));
        ShowText(cbParentKey, Grid.Cells(rcReferences, r));
        rgIdxIncl->setChecked(!Grid.Cells(rcStatus, r).isEmpty());
    }
    shCol->SetColor(rgIdxIncl->isChecked() ? UsedColor(FKind) : UnusedColor(FKind));
}

// Connected to clicked, which setChecked does not emit, so no fActive test is needed for the times
// ShowRow sets the buttons. Ascending is stored as an empty cell.
void TKvdColPicker::OrderClick()
{
    const int r = CurRow();
    if (!IsDataRow(r)) return;
    Grid.SetCells(scOrder, r, btnIdxDesc->isChecked() ? QStringLiteral("Descending") : QString());
    if (OnPreview) OnPreview();
}

void TKvdColPicker::CollateChange(const QString& Text)
{
    // The focus test lets through only text that changes while the user is in the box; an editable
    // combo box may have the focus on its inner line edit.
    if (!fActive || !(cbCollate->hasFocus() || (cbCollate->lineEdit() && cbCollate->lineEdit()->hasFocus())))
        return;
    const int r = CurRow();
    if (IsDataRow(r)) Grid.SetCells(scCollation, r, Text);
    if (OnPreview) OnPreview();
}

void TKvdColPicker::InclClick(bool Checked)
{
    const int r = CurRow();
    if (!fActive || !IsDataRow(r)) return;
    Grid.SetCells(StatusCol(), r, Checked ? sUse : QString());
    if (FKind == ckSorted) {
        shCol->SetColor(Checked ? UsedColor(FKind) : UnusedColor(FKind));
    } else {
        shCol->SetColor(Checked ? UsedColor(FKind) : RGBColor(208, 208, 212));
        // A newly used column without a reference is taken to refer to a parent column of the same
        // name: checking user_id with an empty reference stores user_id. Unchecking empties the
        // reference.
        if (Checked && Grid.Cells(rcReferences, r).trimmed().isEmpty())
            Grid.SetCells(rcReferences, r, Grid.Cells(rcColumn, r));
        else if (!Checked)
            Grid.SetCells(rcReferences, r, QString());
        const QString ref = Grid.Cells(rcReferences, r).trimmed();
        if (ref != cbParentKey->currentText()) ShowText(cbParentKey, ref);
    }
    if (OnPreview) OnPreview();
}

void TKvdColPicker::ParentKeyChange(const QString& Text)
{
    const int r = CurRow();
    if (!fActive || !IsDataRow(r)) return;
    const QString ref = Text.trimmed();
    // The cell is written before the check box: typing i for an unused row stores i, then the
    // toggle runs InclClick, which finds a reference and keeps it. In the other order InclClick
    // would find the cell empty and fill in the row's own column name.
    Grid.SetCells(rcReferences, r, ref);
    rgIdxIncl->setChecked(!ref.isEmpty());
    if (OnPreview) OnPreview();
}

void TKvdColPicker::RowMoved(int From, int To)
{
    Q_UNUSED(From);
    SelectRow(To);
    if (OnPreview) OnPreview();
}
