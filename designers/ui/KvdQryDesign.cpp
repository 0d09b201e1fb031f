/*
 * Lets the user compose a query on one table from a column grid, a filter grid and result options,
 * and shows sample rows for it. Changes to these lead to buildQuery, which collects them in a
 * TQryDesign, writes the SQL into memQBQry and requests a sample; refreshSample later runs the
 * editor's text. Three flags steer this: fBuilding stops re-entry, fQuerying merges sample
 * requests, and fActive allows sampling while the dialog is shown. Columns reach the grids through
 * the buttons or by dragging, where the fDragItem fields link the list to eventFilter. designQuery
 * supplies the connection and table, and the connection is dropped when it returns.
 */
#include "KvdQryDesign.h"
#include "KvdWindowServices.h"
#include "StdSQLite3.h"
#include "StdTools.h"
#include "SynEdit.h"
#include "TStringGridView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

// The base call does not return until the drag has ended. OnStartDrag therefore has to run before
// it, so that the drop handler in eventFilter finds the dragged names, and OnEndDrag after it, so
// that they are cleared once the drop is done.
void TQryFieldList::startDrag(Qt::DropActions supported)
{
    if (OnStartDrag) OnStartDrag();
    QListWidget::startDrag(supported);
    if (OnEndDrag) OnEndDrag();
}

TfrmKvdQryDesign::TfrmKvdQryDesign(QWidget* parent) : TForm(parent)
{
    SetCaption(QStringLiteral("Query Design"));
    resize(980, 720);
    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    pnlInner = new QWidget(scroll);
    scroll->setWidget(pnlInner);
    auto* main = new QHBoxLayout(pnlInner);

    // the column list
    auto* left = new QVBoxLayout();
    // The position in imgHelp is the topic number: eventFilter passes it to showHelp when the
    // mouse enters the label.
    for (QLabel*& img : imgHelp) {
        img = new QLabel(QStringLiteral("?"), pnlInner);
        img->setFrameShape(QFrame::Box);
        img->setFixedSize(16, 16);
        img->setAlignment(Qt::AlignCenter);
        img->installEventFilter(this);
    }
    auto* tableRow = new QHBoxLayout();
    lblQBTable = new QLabel(pnlInner);
    tableRow->addWidget(lblQBTable, 1);
    tableRow->addWidget(imgHelp[0]);
    left->addLayout(tableRow);
    clbQBFields = new TQryFieldList(pnlInner);
    clbQBFields->setSelectionMode(QAbstractItemView::ExtendedSelection);
    clbQBFields->setDragEnabled(true);
    clbQBFields->setDragDropMode(QAbstractItemView::DragOnly);
    // Right-clicks on the list change the selection in eventFilter, so no context menu may take
    // them.
    clbQBFields->setContextMenuPolicy(Qt::PreventContextMenu);
    // Both objects are watched because mouse presses arrive at the viewport, while the Leave test
    // in eventFilter compares against the list itself.
    clbQBFields->viewport()->installEventFilter(this);
    clbQBFields->installEventFilter(this);
    left->addWidget(clbQBFields);
    auto* listButtons = new QHBoxLayout();
    const char* const listHints[] = {"Select All", "Clear the Selection", "Invert the current Selection",
                                     "Find all Fields not yet added to Query"};
    // The tag is the number on the button and the action code of fieldListButton. It starts at 1,
    // so tag 4 takes its hint from listHints[3].
    for (int tag = 1; tag <= 4; ++tag) {
        auto* b = new QPushButton(QString::number(tag), pnlInner);
        b->setToolTip(QString::fromLatin1(listHints[tag - 1]));
        connect(b, &QPushButton::clicked, this, [this, tag] { fieldListButton(tag); });
        listButtons->addWidget(b);
    }
    left->addLayout(listButtons);
    main->addLayout(left);

    auto* right = new QVBoxLayout();
    // Drag and drop events reach the viewport and key presses reach the view, so the filter goes
    // on both; eventFilter treats the pair as one grid.
    auto gridView = [this](TStringGrid* g) {
        auto* v = new TStringGridView(g, pnlInner);
        v->setAcceptDrops(true);
        v->viewport()->setAcceptDrops(true);
        v->viewport()->installEventFilter(this);
        v->installEventFilter(this);
        return v;
    };
    QryResetSelectGrid(sgQBSelect);
    QryResetFilterGrid(sgQBFilter);
    sgQBSelectView = gridView(&sgQBSelect);
    sgQBSelectView->GridModel()->SetEditable(true);
    sgQBSelectView->horizontalHeader()->setSectionsMovable(true);
    sgQBFilterView = gridView(&sgQBFilter);
    // The button parameters are references to the member pointers, so the buttons created here are
    // the ones connected further down.
    auto gridRow = [&](TStringGridView* v, QPushButton*& add, QPushButton*& del, QPushButton*& clear,
                       const QString& clearText, QLabel* help) {
        auto* row = new QHBoxLayout();
        row->addWidget(v, 1);
        auto* col = new QVBoxLayout();
        add = new QPushButton(QStringLiteral("+"), pnlInner);
        del = new QPushButton(QStringLiteral("-"), pnlInner);
        clear = new QPushButton(clearText, pnlInner);
        col->addWidget(add);
        col->addWidget(del);
        col->addWidget(clear);
        col->addWidget(help);
        col->addStretch();
        row->addLayout(col);
        right->addLayout(row);
    };
    gridRow(sgQBSelectView, btnQBAddCols, btnQBDelCol, btnQBNewCols, QStringLiteral("New Column Layout   (Clear Table)"),
            imgHelp[1]);
    gridRow(sgQBFilterView, btnQBAddFilter, btnQBDelFilter, btnQBNewFilter,
            QStringLiteral("New Filter selection   (Clear Table)"), imgHelp[2]);

    // result options
    auto* opts = new QGridLayout();
    cbQBGroup = new QCheckBox(QStringLiteral("Group duplicates for column:"), pnlInner);
    cbxQBGroup = new QComboBox(pnlInner);
    opts->addWidget(cbQBGroup, 0, 0);
    opts->addWidget(cbxQBGroup, 0, 1);
    for (int i = 0; i < 3; ++i) {
        cbQBSort[i] = new QCheckBox(i == 0 ? QStringLiteral("Sort by Column:") : QStringLiteral("then by Column:"), pnlInner);
        cbxQBSort[i] = new QComboBox(pnlInner);
        cbQBAscending[i] = new QCheckBox(QStringLiteral("Ascending"), pnlInner);
        cbQBAscending[i]->setChecked(true);
        opts->addWidget(cbQBSort[i], i + 1, 0);
        opts->addWidget(cbxQBSort[i], i + 1, 1);
        opts->addWidget(cbQBAscending[i], i + 1, 2);
    }
    cbQBLimit = new QCheckBox(QStringLiteral("Limit Results to:"), pnlInner);
    cbQBLimit->setChecked(true);
    cbxQBLimit = new QComboBox(pnlInner);
    cbxQBLimit->setEditable(true);
    cbxQBLimit->addItems(QryLimitItems());
    // The preset text replaces whatever addItems selected. The change handlers are connected
    // later, so these initial values build no query.
    cbxQBLimit->setEditText(QStringLiteral("100"));
    opts->addWidget(cbQBLimit, 4, 0);
    opts->addWidget(cbxQBLimit, 4, 1);
    right->addLayout(opts);

    memQBQry = new TSynEdit(pnlInner);
    UseSQLHighlighter(memQBQry);
    right->addWidget(memQBQry, 1);
    auto* buttons = new QHBoxLayout();
    auto button = [&](QPushButton*& b, const QString& text) {
        b = new QPushButton(text, pnlInner);
        buttons->addWidget(b);
    };
    button(btnQBNewQuery, QStringLiteral("New Query"));
    button(btnQBRemake, QStringLiteral("Re-make"));
    button(btnQBCopy, QStringLiteral(" Copy Query"));
    button(btnQBPopOut, QStringLiteral("Pop-Out"));
    button(btnQBRefresh, QStringLiteral("Refresh"));
    right->addLayout(buttons);
    sgQBSampleView = new TStringGridView(&sgQBSample, pnlInner);
    right->addWidget(sgQBSampleView, 1);
    main->addLayout(right, 1);

    // This panel is a child of pnlInner but is put in no layout, so it can float above the other
    // controls; showHelp places and raises it. The two pop-up editors below work the same way.
    pnlHelp = new QFrame(pnlInner);
    pnlHelp->setFrameShape(QFrame::Box);
    pnlHelp->setAutoFillBackground(true);
    {
        auto* l = new QVBoxLayout(pnlHelp);
        lblHelpTitle = new QLabel(pnlHelp);
        lblHelpTitle->setAlignment(Qt::AlignCenter);
        lblHelpText = new QLabel(pnlHelp);
        l->addWidget(lblHelpTitle);
        l->addWidget(lblHelpText);
    }
    pnlHelp->hide();

    // the pop-up editors
    pnlColEdit = new QFrame(pnlInner);
    pnlColEdit->setFrameShape(QFrame::Box);
    pnlColEdit->setAutoFillBackground(true);
    {
        auto* l = new QGridLayout(pnlColEdit);
        lblColEdit = new QLabel(pnlColEdit);
        edtColHeading = new QLineEdit(pnlColEdit);
        cbxColFunction = new QComboBox(pnlColEdit);
        cbxColFunction->setEditable(true);
        cbxColFunction->addItems(QryFunctionItems());
        auto* ok = new QPushButton(QStringLiteral("Ok"), pnlColEdit);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), pnlColEdit);
        auto* undo = new QPushButton(QStringLiteral("Undo"), pnlColEdit);
        auto* del = new QPushButton(QStringLiteral("Delete"), pnlColEdit);
        l->addWidget(lblColEdit, 0, 0, 1, 4);
        l->addWidget(edtColHeading, 1, 0, 1, 4);
        l->addWidget(cbxColFunction, 2, 0, 1, 4);
        l->addWidget(ok, 3, 0);
        l->addWidget(cancel, 3, 1);
        l->addWidget(undo, 3, 2);
        l->addWidget(del, 3, 3);
        connect(ok, &QPushButton::clicked, this, [this] { acceptColEdit(); });
        connect(edtColHeading, &QLineEdit::returnPressed, this, [this] { acceptColEdit(); });
        connect(cancel, &QPushButton::clicked, this, [this] { closeEditors(); });
        // Undo empties the two inputs and leaves the grid alone; the column loses its heading and
        // function when Ok is pressed afterwards.
        connect(undo, &QPushButton::clicked, this, [this] {
            edtColHeading->clear();
            cbxColFunction->setEditText(QString());
        });
        connect(del, &QPushButton::clicked, this, [this] {
            // The number is copied first because closeEditors sets fEditCol to -1. The delete
            // handler of the filter editor does the same with fEditRow.
            const int c = fEditCol;
            closeEditors();
            QryRemoveSelectColumn(sgQBSelect, c);
            gridsChanged(sgQBSelectView);
        });
    }
    pnlColEdit->hide();
    pnlFilterEdit = new QFrame(pnlInner);
    pnlFilterEdit->setFrameShape(QFrame::Box);
    pnlFilterEdit->setAutoFillBackground(true);
    {
        auto* l = new QGridLayout(pnlFilterEdit);
        lblFilterEdit = new QLabel(pnlFilterEdit);
        cbxFilterComparison = new QComboBox(pnlFilterEdit);
        cbxFilterComparison->addItems(QryComparisonItems());
        cbxFilterComparison->setMaxVisibleItems(10);
        edtFilterValue = new QLineEdit(pnlFilterEdit);
        auto* ok = new QPushButton(QStringLiteral("Ok"), pnlFilterEdit);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), pnlFilterEdit);
        auto* del = new QPushButton(QStringLiteral("Delete"), pnlFilterEdit);
        l->addWidget(lblFilterEdit, 0, 0, 1, 3);
        l->addWidget(cbxFilterComparison, 1, 0, 1, 3);
        l->addWidget(edtFilterValue, 2, 0, 1, 3);
        l->addWidget(ok, 3, 0);
        l->addWidget(cancel, 3, 1);
        l->addWidget(del, 3, 2);
        connect(ok, &QPushButton::clicked, this, [this] { acceptFilterEdit(); });
        connect(edtFilterValue, &QLineEdit::returnPressed, this, [this] { acceptFilterEdit(); });
        connect(cancel, &QPushButton::clicked, this, [this] { closeEditors(); });
        connect(del, &QPushButton::clicked, this, [this] {
            const int r = fEditRow;
            closeEditors();
            QryRemoveFilterRow(sgQBFilter, r);
            gridsChanged(sgQBFilterView);
        });
    }
    pnlFilterEdit->hide();
    // Escape pressed in one of the input fields travels up to its panel, where eventFilter closes
    // the editor.
    pnlColEdit->installEventFilter(this);
    pnlFilterEdit->installEventFilter(this);

    // Section 1 with type 2 marks a drag that began in the column list. eventFilter accepts that
    // pair alone, so both values go back to 0 when the drag ends and a later drag from elsewhere
    // is refused.
    clbQBFields->OnStartDrag = [this] {
        fDragItemList = TStringList::FromQStringList(selectedNames());
        fDragItemSect = 1;
        fDragItemType = 2;
    };
    clbQBFields->OnEndDrag = [this] {
        fDragItemSect = 0;
        fDragItemType = 0;
        fDragItemList.Clear();
    };
    connect(btnQBAddCols, &QPushButton::clicked, this, [this] { addColumns(); });
    connect(btnQBAddFilter, &QPushButton::clicked, this, [this] { addFilters(); });
    connect(btnQBDelCol, &QPushButton::clicked, this, [this] { removeColumn(); });
    connect(btnQBDelFilter, &QPushButton::clicked, this, [this] { removeFilter(); });
    connect(btnQBNewCols, &QPushButton::clicked, this, [this] { newColumnLayout(); });
    connect(btnQBNewFilter, &QPushButton::clicked, this, [this] { newFilterSelection(); });
    connect(btnQBNewQuery, &QPushButton::clicked, this, [this] { resetLayout(); });
    connect(btnQBRemake, &QPushButton::clicked, this, [this] { buildQuery(); });
    connect(btnQBCopy, &QPushButton::clicked, this, [this] { copyQuery(); });
    connect(btnQBPopOut, &QPushButton::clicked, this, [this] { popOut(); });
    connect(btnQBRefresh, &QPushButton::clicked, this, [this] { requestSample(100); });
    connect(sgQBSelectView->GridModel(), &QAbstractItemModel::dataChanged, this, [this] {
        if (!fBuilding) buildQuery();
    });
    connect(sgQBSelectView->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] {
        // the grid takes the order shown
        QHeaderView* h = sgQBSelectView->horizontalHeader();
        // Names, headings and functions are copied out in display order before anything moves.
        // With columns A, B, C and C dragged to the front, the list becomes C, A, B.
        QList<QStringList> cols;
        for (int v = 0; v < h->count(); ++v) {
            const int c = sgQBSelectView->GridModel()->GridCol(h->logicalIndex(v));
            cols << QStringList{sgQBSelect.Cells(c, 0), sgQBSelect.Cells(c, 1), sgQBSelect.Cells(c, 2)};
        }
        {
            // The sections go back to their natural order, since the new order is about to be
            // stored in the cells; keeping both would apply the move twice. Signals are blocked
            // because moveSection would otherwise call this handler again. Going upwards works
            // because positions below v are already settled.
            const QSignalBlocker block(h);
            for (int v = 0; v < h->count(); ++v) h->moveSection(h->visualIndex(v), v);
        }
        // Grid column 0 is not among the copied columns, so entry i belongs in column i + 1. In
        // the example, C lands in column 1, A in 2 and B in 3.
        for (int i = 0; i < cols.size(); ++i)
            for (int r = 0; r < 3; ++r) sgQBSelect.SetCells(i + 1, r, cols[i][r]);
        buildQuery();
    });
    connect(sgQBSelectView, &QAbstractItemView::clicked, this, [this] { buildQuery(); });
    connect(sgQBFilterView, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        filterCellClick(sgQBFilterView->GridModel()->GridCol(i.column()), sgQBFilterView->GridModel()->GridRow(i.row()));
    });
    sgQBSelectView->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in viewport coordinates, but the editor panel is a child of pnlInner,
    // so it is mapped before being passed on.
    connect(sgQBSelectView, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        const QModelIndex i = sgQBSelectView->indexAt(p);
        if (i.isValid())
            selectColumnEdit(sgQBSelectView->GridModel()->GridCol(i.column()), sgQBSelectView->viewport()->mapTo(pnlInner, p));
    });
    connect(cbQBGroup, &QCheckBox::toggled, this, [this] { buildQuery(); });
    // activated fires for a choice made by the user and not for setCurrentIndex, so filling or
    // resetting the lists does not tick the box. The explicit buildQuery covers the case where the
    // box was already ticked and toggled stays silent.
    connect(cbxQBGroup, &QComboBox::activated, this, [this] {
        cbQBGroup->setChecked(true);
        buildQuery();
    });
    for (int i = 0; i < 3; ++i) {
        // The first sort box governs the whole group: it enables the second and third sort rows
        // and all three Ascending boxes. Disabled boxes keep their tick, which is why buildQuery
        // tests the first box again for the later sorts.
        connect(cbQBSort[i], &QCheckBox::toggled, this, [this, i](bool on) {
            if (i == 0)
                for (int k = 0; k < 3; ++k) {
                    if (k > 0) {
                        cbQBSort[k]->setEnabled(on);
                        cbxQBSort[k]->setEnabled(on);
                    }
                    cbQBAscending[k]->setEnabled(on);
                }
            buildQuery();
        });
        connect(cbxQBSort[i], &QComboBox::activated, this, [this, i] {
            cbQBSort[i]->setChecked(true);
            buildQuery();
        });
        connect(cbQBAscending[i], &QCheckBox::toggled, this, [this] { buildQuery(); });
    }
    connect(cbQBLimit, &QCheckBox::toggled, this, [this] { buildQuery(); });
    // While the limit is switched off, typing in the box does not rebuild the query.
    connect(cbxQBLimit, &QComboBox::editTextChanged, this, [this] {
        if (cbQBLimit->isChecked()) buildQuery();
    });
    // Setting an unticked box to false emits nothing. Ticking it first makes the second call fire
    // toggled with false, and that handler disables the dependent sort controls.
    cbQBSort[0]->setChecked(true);
    cbQBSort[0]->setChecked(false);
}

// The views point at grids that are members of this form. Members are destroyed before the base
// class deletes the child widgets, so without detaching, the views would outlive the grids they
// refer to.
TfrmKvdQryDesign::~TfrmKvdQryDesign()
{
    sgQBSelectView->SetGrid(nullptr);
    sgQBFilterView->SetGrid(nullptr);
    sgQBSampleView->SetGrid(nullptr);
}

// Fills the column lists, starts from an empty layout and stays in ShowModal until the user closes
// the form. DB may be null: the lists then stay empty and refreshSample returns without a query.
void TfrmKvdQryDesign::designQuery(TSQLite3Database* DB, const QString& TableName)
{
    sql = DB;
    selTable = TableName;
    lblQBTable->setText(TableName);
    TStringList cols;
    if (DB) DB->EnumColNames(cols, TableName);
    clbQBFields->clear();
    clbQBFields->addItems(cols.ToQStringList());
    for (QComboBox* c : {cbxQBGroup, cbxQBSort[0], cbxQBSort[1], cbxQBSort[2]}) {
        c->clear();
        c->addItems(cols.ToQStringList());
    }
    resetLayout();
    // Raised after resetLayout has built the starting query, so the first sample is requested
    // explicitly on the next line; from here on buildQuery requests them.
    fActive = true;
    requestSample(500);
    ShowModal();
    // a sample still pending must not reach a connection the caller may free now
    fActive = false;
    // refreshSample tests this pointer. A delayed call that arrives after closing therefore just
    // clears fQuerying and returns.
    sql = nullptr;
}

// The parent of pnlInner is the scroll area's viewport, and the parent of that is the scroll area.
// A viewport 800 wide gives a minimum of 796; one 500 wide gives 660, so the content scrolls
// sideways instead of being squeezed.
void TfrmKvdQryDesign::SetPanelDimensions()
{
    if (auto* scroll = qobject_cast<QScrollArea*>(pnlInner->parentWidget()->parentWidget()))
        pnlInner->setMinimumWidth(EnsureRangeInt(scroll->viewport()->width() - 4, 660, 9999));
}

void TfrmKvdQryDesign::showHelp(int Which)
{
    static const char* const titles[] = {"Column list Actions", "Query Columns/Fields Actions", "Filter list Actions"};
    static const char* const texts[] = {
        "Right-click: invert the selection.\nCtrl + Right-click: every item takes the opposite\n"
        "of the focused item's state.\nShift + Right-click: select the columns not yet in the query.\n"
        "Drag the selected columns into the Query Columns or the Filter list.",
        "Drag columns in from the column list.\nDelete key: remove the current column.\n"
        "Drag a column heading to move the column.\nRight-click a column to edit its heading and SQL function.\n"
        "In an SQL function # stands for the column value.",
        "Change a value by clicking the appropriate column.\nDrag columns in from the column list.\n"
        "Delete key: remove the current filter."};
    // Which indexes both arrays, so numbers outside 0 to 2 leave the panel as it is.
    if (Which < 0 || Which > 2) return;
    lblHelpTitle->setText(QStringLiteral("- ") + QString::fromLatin1(titles[Which]) + QStringLiteral(" -"));
    lblHelpText->setText(QString::fromLatin1(texts[Which]));
    // The size must be settled after the texts are set and before the position is worked out,
    // because the right-hand placement subtracts the panel's width. With pnlInner 960 wide and the
    // panel 300 wide, left is 630.
    pnlHelp->adjustSize();
    // Topics 0 and 1 both line up with the column grid. Topic 0 differs in its horizontal place,
    // directly to the right of the column list.
    const QWidget* grid = Which == 2 ? static_cast<QWidget*>(sgQBFilterView) : sgQBSelectView;
    const int top = grid->mapTo(pnlInner, QPoint(0, 0)).y() + 30;
    const int left = Which == 0 ? clbQBFields->mapTo(pnlInner, QPoint(clbQBFields->width(), 0)).x()
                                : pnlInner->width() - 30 - pnlHelp->width();
    pnlHelp->move(left, top);
    pnlHelp->show();
    pnlHelp->raise();
}

void TfrmKvdQryDesign::hideHelp()
{
    pnlHelp->hide();
}

void TfrmKvdQryDesign::resizeEvent(QResizeEvent* e)
{
    TForm::resizeEvent(e);
    SetPanelDimensions();
}

// The current row counts even when it is not selected, so a focused item is enough to add a
// column. With a selected and c current in a list a, b, c the result is a, c. Names come in list
// order, one per item, and the result is empty when nothing is selected or current.
QStringList TfrmKvdQryDesign::selectedNames() const
{
    QStringList r;
    for (int i = 0; i < clbQBFields->count(); ++i)
        if (clbQBFields->item(i)->isSelected() || i == clbQBFields->currentRow()) r << clbQBFields->item(i)->text();
    return r;
}

// Central step after a change: reads the grids and options, writes the SQL and requests a sample
// while the form is active. A call made while another is still running returns at once, so a
// signal raised during the build cannot recurse.
void TfrmKvdQryDesign::buildQuery()
{
    if (fBuilding) return;
    fBuilding = true;
    TQryDesign q;
    q.Table = selTable;
    QryReadGrids(sgQBSelect, sgQBFilter, q);
    q.Group = cbQBGroup->isChecked();
    q.GroupColumn = cbxQBGroup->currentText();
    // The second and third sorts count only together with the first. If box 0 is clear and box 1
    // still ticked, Sorts[1] is passed on as switched off.
    for (int i = 0; i < 3; ++i)
        q.Sorts[i] = {cbQBSort[i]->isChecked() && (i == 0 || cbQBSort[0]->isChecked()), cbxQBSort[i]->currentText(),
                      cbQBAscending[i]->isChecked()};
    q.Limit = cbQBLimit->isChecked();
    q.LimitText = cbxQBLimit->currentText();
    memQBQry->SetText(::buildQuery(q));
    fBuilding = false;
    if (fActive) requestSample(500);
}

// One request is outstanding at a time. Further calls are dropped until refreshSample clears
// fQuerying, and they do not alter the delay: a Refresh with 100 during a pending 500 waits for
// the earlier one. No change is lost by this, because the SQL is read when the sample runs.
void TfrmKvdQryDesign::requestSample(int DelayMs)
{
    if (fQuerying) return;
    fQuerying = true;
    PulseCall(DelayMs, 1, TObjProcedure(this, &TfrmKvdQryDesign::refreshSample));
}

void TfrmKvdQryDesign::refreshSample()
{
    // Cleared before the early return; otherwise one call that met a missing or busy connection
    // would block later requests for good. In that case the old sample stays visible and no retry
    // is scheduled.
    fQuerying = false;
    if (!sql || sql->IsBusy()) return;
    ClearGrid(sgQBSample, true, false);
    TStringList rows;
    // The text is taken from the editor and not from the grids, so the sample belongs to what
    // memQBQry holds at this moment. The rows come back as comma-separated lines, which CSVToGrid
    // spreads over the cells.
    QrySampleRows(*sql, memQBQry->Text(), rows);
    CSVToGrid(sgQBSample, rows, u',');
    AutoSizeGridCols(sgQBSample, 4, 360, false, false, false, 0);
}

// To be called after cells, columns or rows were changed by code: it fits the widths of the
// affected grid and then rebuilds the query.
void TfrmKvdQryDesign::gridsChanged(TStringGridView* View)
{
    AutoSizeGrid(*View->Grid(), 0);
    // the link column has no heading, which the sizing takes for a hidden column
    if (View == sgQBFilterView && sgQBFilter.ColWidths(0) == 0)
        sgQBFilter.SetColWidths(0, qRound(sgQBFilter.AvgCharWidth() * 6) + 12);
    buildQuery();
}

// Sets the selection for a button or a right-click in the list. Tag 4 works on the names in row 0
// of the column grid, starting at column 1. It also deselects the names already used: with b in
// the grid, a list a, b, c ends with a and c selected.
void TfrmKvdQryDesign::fieldListButton(int Tag)
{
    QStringList used;
    for (int c = 1; c < sgQBSelect.ColCount(); ++c) used << sgQBSelect.Cells(c, 0);
    for (int i = 0; i < clbQBFields->count(); ++i) {
        QListWidgetItem* it = clbQBFields->item(i);
        switch (Tag) {
        case 1: it->setSelected(true); break;
        case 2: it->setSelected(false); break;
        case 3: it->setSelected(!it->isSelected()); break;
        case 4: it->setSelected(!used.contains(it->text())); break;
        default: break;
        }
    }
}

void TfrmKvdQryDesign::addColumns()
{
    QryAddSelectColumns(sgQBSelect, selectedNames());
    gridsChanged(sgQBSelectView);
}

void TfrmKvdQryDesign::addFilters()
{
    QryAddFilterRows(sgQBFilter, selectedNames());
    gridsChanged(sgQBFilterView);
    // Makes the last row current, which is also the row that removeFilter then takes.
    sgQBFilterView->setCurrentIndex(sgQBFilterView->model()->index(sgQBFilterView->model()->rowCount() - 1, 0));
}

// Removes the current column, or the last one when the view has no current cell: with a ColCount
// of 4 that is column 3. The model's column is translated by GridCol because view and grid number
// their columns differently.
void TfrmKvdQryDesign::removeColumn()
{
    const QModelIndex i = sgQBSelectView->currentIndex();
    QryRemoveSelectColumn(sgQBSelect, i.isValid() ? sgQBSelectView->GridModel()->GridCol(i.column()) : sgQBSelect.ColCount() - 1);
    gridsChanged(sgQBSelectView);
}

// Same rule as removeColumn, applied to rows: the current filter goes, or the last row when none
// is current.
void TfrmKvdQryDesign::removeFilter()
{
    const QModelIndex i = sgQBFilterView->currentIndex();
    QryRemoveFilterRow(sgQBFilter, i.isValid() ? sgQBFilterView->GridModel()->GridRow(i.row()) : sgQBFilter.RowCount() - 1);
    gridsChanged(sgQBFilterView);
}

// The value -1 means that no cell is being edited, and the accept methods write only for numbers
// from 1 up. Callers that still need the edited position must read it before calling this.
void TfrmKvdQryDesign::closeEditors()
{
    pnlColEdit->hide();
    pnlFilterEdit->hide();
    fEditCol = -1;
    fEditRow = -1;
}

// The editor is closed first, since its stored column number would otherwise refer to the layout
// that has just been cleared.
void TfrmKvdQryDesign::newColumnLayout()
{
    closeEditors();
    QryResetSelectGrid(sgQBSelect);
    buildQuery();
}

void TfrmKvdQryDesign::newFilterSelection()
{
    closeEditors();
    QryResetFilterGrid(sgQBFilter);
    buildQuery();
}

// Returns grids, grouping and sorting to their starting state; the limit box and its text keep
// their values.
void TfrmKvdQryDesign::resetLayout()
{
    const bool active = fActive;
    // Unticking the boxes below fires their handlers, and each of those builds the query. With
    // fActive down they request no samples. The old value is restored before the final buildQuery,
    // which then requests one if the form was active.
    fActive = false;
    closeEditors();
    QryResetSelectGrid(sgQBSelect);
    QryResetFilterGrid(sgQBFilter);
    cbQBGroup->setChecked(false);
    cbQBSort[1]->setChecked(false);
    cbQBSort[2]->setChecked(false);
    for (QComboBox* c : {cbxQBGroup, cbxQBSort[0], cbxQBSort[1], cbxQBSort[2]}) c->setCurrentIndex(-1);
    for (QCheckBox* a : cbQBAscending) a->setChecked(true);
    cbQBSort[0]->setChecked(false);
    ClearGrid(sgQBSample, true, false);
    fActive = active;
    buildQuery();
}

void TfrmKvdQryDesign::copyQuery()
{
    SetClipboardText(memQBQry->Text());
}

// Passes the middle of this window and a point 10 pixels below the top of its screen. A frame at
// 200 that is 980 wide gives 690; without a screen the top is simply 10.
void TfrmKvdQryDesign::popOut()
{
    const QScreen* s = screen();
    const int top = (s ? s->geometry().top() : 0) + 10;
    ShowQueryPopOut(frameGeometry().left() + frameGeometry().width() / 2, top, sql, memQBQry->Text(), nullptr,
                    Application->ShowHint());
}

// Handles a click in grid coordinates, where row 0 is the heading. Rows without a column name just
// rebuild the query. QryToggleFilterCell gets the first chance, and only if it reports false can
// columns 3 and 4 open the editor for the comparison and the value.
void TfrmKvdQryDesign::filterCellClick(int Col, int Row)
{
    if (Row < 1 || sgQBFilter.Cells(1, Row).isEmpty()) {
        buildQuery();
        return;
    }
    if (QryToggleFilterCell(sgQBFilter, Col, Row)) {
        buildQuery();
        return;
    }
    if (Col == 3 || Col == 4) {
        closeEditors();
        fEditRow = Row;
        lblFilterEdit->setText(sgQBFilter.Cells(1, Row));
        const int idx = cbxFilterComparison->findText(sgQBFilter.Cells(3, Row));
        // A comparison text that is not in the list selects the third entry.
        cbxFilterComparison->setCurrentIndex(idx >= 0 ? idx : 2);
        edtFilterValue->setText(sgQBFilter.Cells(4, Row));
        // The view does not count the heading row, so grid row 1 is model row 0.
        const QRect cell = sgQBFilterView->visualRect(sgQBFilterView->model()->index(Row - 1, Col));
        const QPoint at = sgQBFilterView->viewport()->mapTo(pnlInner, cell.center());
        pnlFilterEdit->adjustSize();
        const QRect grid(sgQBFilterView->mapTo(pnlInner, QPoint(0, 0)), sgQBFilterView->size());
        // Centres the panel on the cell but keeps it within the grid. With the grid from 200 to
        // 800, a panel 240 wide and a cell centre at 780, the wanted 660 is cut to 560. The qMax
        // keeps the upper bound from falling below the lower one when the panel is wider than the
        // grid.
        const int x = qBound(grid.left(), at.x() - pnlFilterEdit->width() / 2, qMax(grid.left(), grid.right() - pnlFilterEdit->width()));
        // Places the panel above the cell so that it stays readable. For a centre at 300, a cell
        // height of 20 and a panel height of 100, the panel starts at 180 and ends 10 above the
        // cell.
        pnlFilterEdit->move(x, at.y() - cell.height() - pnlFilterEdit->height());
        pnlFilterEdit->show();
        pnlFilterEdit->raise();
        if (Col == 3) cbxFilterComparison->showPopup();
        else edtFilterValue->setFocus();
    }
    buildQuery();
}

void TfrmKvdQryDesign::acceptFilterEdit()
{
    // The row is checked because closeEditors may already have reset it to -1. The cells are
    // written before the editor is closed, as closing discards the row number.
    if (fEditRow >= 1) {
        sgQBFilter.SetCells(3, fEditRow, cbxFilterComparison->currentText());
        sgQBFilter.SetCells(4, fEditRow, edtFilterValue->text());
    }
    closeEditors();
    gridsChanged(sgQBFilterView);
}

// Opens the heading and function editor for one column. At is expected in pnlInner coordinates.
// Column 0 and columns without a name in row 0 are ignored, and an editor that is already open is
// closed without saving.
void TfrmKvdQryDesign::selectColumnEdit(int Col, const QPoint& At)
{
    if (Col < 1 || sgQBSelect.Cells(Col, 0).isEmpty()) return;
    closeEditors();
    fEditCol = Col;
    lblColEdit->setText(sgQBSelect.Cells(Col, 0));
    edtColHeading->setText(sgQBSelect.Cells(Col, 1));
    cbxColFunction->setEditText(sgQBSelect.Cells(Col, 2));
    pnlColEdit->adjustSize();
    const QRect grid(sgQBSelectView->mapTo(pnlInner, QPoint(0, 0)), sgQBSelectView->size());
    // Same clamping as for the filter editor, but around the click position; the panel opens 12
    // pixels below it.
    const int x = qBound(grid.left(), At.x() - pnlColEdit->width() / 2, qMax(grid.left(), grid.right() - pnlColEdit->width()));
    pnlColEdit->move(x, At.y() + 12);
    pnlColEdit->show();
    pnlColEdit->raise();
    edtColHeading->setFocus();
}

void TfrmKvdQryDesign::acceptColEdit()
{
    if (fEditCol >= 1) {
        // Row 1 holds the heading and row 2 the function. Row 0, the column name, is not touched.
        sgQBSelect.SetCells(fEditCol, 1, edtColHeading->text());
        sgQBSelect.SetCells(fEditCol, 2, cbxColFunction->currentText());
    }
    closeEditors();
    gridsChanged(sgQBSelectView);
}

// Receives the events of the list, the grids, the help labels and the editor panels. Returning
// true ends an event here; the cases that break go on to the base class and keep their normal
// handling.
bool TfrmKvdQryDesign::eventFilter(QObject* watched, QEvent* e)
{
    const bool selectGrid = watched == sgQBSelectView || watched == sgQBSelectView->viewport();
    const bool filterGrid = watched == sgQBFilterView || watched == sgQBFilterView->viewport();
    switch (e->type()) {
    case QEvent::Enter:
        for (int i = 0; i < 3; ++i)
            if (watched == imgHelp[i]) showHelp(i);
        break;
    case QEvent::Leave:
        if (watched == imgHelp[0] || watched == imgHelp[1] || watched == imgHelp[2] || watched == clbQBFields ||
            watched == sgQBSelectView || watched == sgQBFilterView)
            hideHelp();
        break;
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(e);
        if (watched == pnlColEdit || watched == pnlFilterEdit) {
            if (k->key() == Qt::Key_Escape) {
                // Consuming the key closes just the editor and keeps Escape from travelling on to
                // the form.
                closeEditors();
                return true;
            }
        } else if (k->key() == Qt::Key_Delete && (selectGrid || filterGrid)) {
            if (selectGrid) removeColumn();
            else removeFilter();
            return true;
        }
        break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
        if (selectGrid || filterGrid) {
            // Enter and move events both derive from QDropEvent, so one cast serves the two cases.
            // Returning true also for refused drags keeps the view's own drag handling out.
            auto* d = static_cast<QDropEvent*>(e);
            // a copy: the column list keeps its names
            if (fDragItemSect == 1 && fDragItemType == 2) {
                d->setDropAction(Qt::CopyAction);
                d->accept();
            } else {
                d->ignore();
            }
            return true;
        }
        break;
    case QEvent::Drop:
        if ((selectGrid || filterGrid) && fDragItemSect == 1 && fDragItemType == 2) {
            auto* d = static_cast<QDropEvent*>(e);
            // The names come from fDragItemList, filled when the drag began, and not from the
            // event's data. It is still filled here because OnEndDrag runs after the drop.
            if (selectGrid) QryAddSelectColumns(sgQBSelect, fDragItemList.ToQStringList());
            else QryAddFilterRows(sgQBFilter, fDragItemList.ToQStringList());
            // The action set here is reported back to the list that started the drag; an item view
            // removes its dragged rows when a drag ends as a move.
            d->setDropAction(Qt::CopyAction);
            d->accept();
            gridsChanged(selectGrid ? sgQBSelectView : sgQBFilterView);
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
        if (watched == clbQBFields->viewport() && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
            const Qt::KeyboardModifiers m = static_cast<QMouseEvent*>(e)->modifiers();
            // Alt by itself swallows the click without changing the selection. Ctrl is tested
            // before Shift, so holding both acts as Ctrl.
            if (m == Qt::AltModifier) return true;
            QListWidgetItem* focused = clbQBFields->currentItem();
            if (m & Qt::ControlModifier) {
                // The target state is fixed before the loop, which changes the focused item as
                // well. If the focused item is selected, all items become deselected; without a
                // focused item all become selected.
                const bool to = focused ? !focused->isSelected() : true;
                for (int i = 0; i < clbQBFields->count(); ++i) clbQBFields->item(i)->setSelected(to);
            } else if (m & Qt::ShiftModifier) {
                fieldListButton(4);
            } else {
                fieldListButton(3);
            }
            return true;
        }
        break;
    default:
        break;
    }
    return TForm::eventFilter(watched, e);
}
