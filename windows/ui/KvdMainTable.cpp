// The database window's Table Structure page: the selected table or view, its fields and
// objects grids, the row count, column metadata and the selected object's SQL.
#include "KvdMain.h"
#include "KvdMainParts.h"
#include "KvdTableCells.h"
#include "KvdTablePage.h"
#include "TStringGridView.h"

#include "Graphics.h"
#include "KMessg.h"
#include "StdTools.h"
#include "StdToolsGridFill.h"
#include "SynEdit.h"
#include "TMenuItem.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMetaMethod>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>

using namespace KvdTableCells;
using kvdmain::button;

namespace {
QLabel* label(QWidget* parent, const char* name, const QString& caption, const QRect& r)
{
    auto* l = new QLabel(caption, parent);
    if (name) l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(r);
    return l;
}

// A page command whose handler is not connected yet (property "Pending") stays disabled.
void enableCommand(QPushButton* b, bool on) { b->setEnabled(on && !b->property("Pending").toBool()); }

QString hintText(const QString& Hint)
{
    QString s = Hint;
    return s.replace(u'\r', u'\n');
}

void setupGrid(TStringGridView* v, const QString& Hint)
{
    v->setToolTip(Hint);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setShowGrid(false);
    v->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
}

// Draws line records into a cell.
void drawLines(QPainter& Canvas, const QRect& Rect, const TCellPaint& P, const TCellLines& Lines)
{
    QFont base = Canvas.font();
    const int m = QFontMetrics(base).horizontalAdvance(u'x');
    for (int k = 0; k < Lines.size(); ++k) {
        const TCellLine& l = Lines[k];
        if (l.s.isEmpty()) continue;
        QFont f = base;
        f.setPixelSize(std::max(1, P.FontHeight + l.z));
        f.setBold(l.f & 1);
        f.setItalic(l.f & 2);
        f.setUnderline(l.f & 4);
        Canvas.setFont(f);
        const QFontMetrics fm(f);
        const int w = fm.horizontalAdvance(l.s);
        const int x = l.a == 0   ? Rect.left() + m
                      : l.a == 2 ? Rect.right() + 1 - m - w
                                 : Rect.left() + Rect.width() / 2 - w / 2;
        const int y = Rect.top() + P.Top + k * P.Step;
        Canvas.setPen(ColorToQColor(l.c));
        Canvas.drawText(QPoint(x, y + fm.ascent()), l.s);
    }
    Canvas.setFont(base);
}

void drawHeader(QPainter& Canvas, const QRect& Rect, int V, const TCellPaint& P)
{
    DrawGradient(&Canvas, Rect, V, BlendColors(V, 0, 0.4), 0);
    QFont f = Canvas.font();
    f.setBold(true);
    Canvas.setFont(f);
    const QFontMetrics fm(f);
    const QString s = P.Lines.value(0).s;
    const int x = Rect.left() + Rect.width() / 2 - fm.horizontalAdvance(s) / 2;
    const int y = Rect.top() + Rect.height() / 2 - fm.height() / 2;
    Canvas.setPen(Qt::black);
    Canvas.drawText(QPoint(x, y + fm.ascent()), s);
}

int currentGridRow(TStringGridView* v)
{
    const QModelIndex i = v->currentIndex();
    return i.isValid() ? v->GridModel()->GridRow(i.row()) : -1;
}

void setCurrentCell(TStringGridView* v, int ACol, int ARow)
{
    TStringGridModel* m = v->GridModel();
    v->setCurrentIndex(m->index(ARow - m->RowOffset(), ACol - m->ColOffset()));
}
} // namespace

void TfrmKvdMain::buildTablePage()
{
    auto* lay = new QHBoxLayout(tsTable);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    auto* info = new QWidget(tsTable);
    info->setObjectName(QStringLiteral("pnlTableInfo"));
    info->setFixedWidth(210);
    imgHelpTableView->setParent(info);
    imgHelpTableView->setGeometry(12, 4, 20, 20);
    label(info, nullptr, QStringLiteral("Table:"), QRect(8, 30, 50, 20));
    lblTableName = label(info, "lblTableName", QString(), QRect(60, 30, 146, 20));
    lblTableName->setToolTip(QStringLiteral("The Selected Table Name"));
    label(info, nullptr, QStringLiteral("Primary Key:"), QRect(8, 52, 80, 20));
    lblTablePriKey = label(info, "lblTablePriKey", QString(), QRect(90, 52, 116, 20));
    lblTablePriKey->setToolTip(QStringLiteral("The Primary Key on this Table"));
    label(info, nullptr, QStringLiteral("Cols: "), QRect(8, 74, 36, 20));
    lblTableSizeCC = label(info, "lblTableSizeCC", QString(), QRect(44, 74, 40, 20));
    lblTableSizeCC->setToolTip(QStringLiteral(" Table Size (Column-count) "));
    QLabel* rows = label(info, nullptr, QStringLiteral("Rows: "), QRect(88, 74, 38, 20));
    lblTableSizeRC = label(info, "lblTableSizeRC", QStringLiteral("---"), QRect(126, 74, 56, 20));
    btnTableSizeCC = button(info, "btnTableSizeCC", QStringLiteral("#"), QRect(184, 72, 22, 22));
    connect(btnTableSizeCC, &QPushButton::clicked, this, [this] { btnTableSizeCCClick(); });
    for (QLabel* l : {rows, lblTableSizeRC})
        l->installEventFilter(new kvdmain::TEventHook(l, QEvent::MouseButtonRelease, [this] {
            if (btnTableSizeCC->isEnabled()) btnTableSizeCCClick();
        }));

    struct Cmd {
        QPushButton*& b;
        const char* name;
        const char* caption;
    };
    const Cmd cmds[] = {
        {btnTableAlter, "btnTableAlter", "Edit Layout..."},
        {btnTableCopy, "btnTableCopy", "Copy Table..."},
        {btnTableRename, "btnTableRename", "Rename Table..."},
        {btnTableEmpty, "btnTableEmpty", "Empty Table..."},
        {btnTableDrop, "btnTableDrop", "Drop Table..."},
        {btnTableCompare, "btnTableCompare", "Compare..."},
        {btnTableIndAdd, "btnTableIndAdd", "Add Index..."},
        {btnTableSQLAddIndex, "btnTableSQLAddIndex", "SQL"},
        {btnTableTrigAdd, "btnTableTrigAdd", "Add Trigger..."},
        {btnTableSQLAddTrigger, "btnTableSQLAddTrigger", "SQL"},
        {btnTableShowSchemaSQL, "btnTableShowSchemaSQL", "Show selected SQL"},
        {btnTableIndAlter, "btnTableIndAlter", "Edit Index"},
        {btnTableIndRemove, "btnTableIndRemove", "Remove Index from Table..."},
    };
    int top = 102;
    for (const Cmd& c : cmds) {
        const bool narrow = QByteArray(c.caption) == "SQL";
        if (narrow) top -= 26;
        c.b = button(info, c.name, QString::fromLatin1(c.caption),
                     narrow ? QRect(164, top, 42, 24) : QRect(8, top, 152, 24));
        c.b->setEnabled(false);
        // the table, index and trigger operations connect these and clear the mark
        c.b->setProperty("Pending", c.b != btnTableShowSchemaSQL);
        top += 26;
    }
    btnTableAlter->setToolTip(QStringLiteral("Use the Table designer to change the Table layout"));
    btnTableDrop->setToolTip(QStringLiteral("Clear and Delete the Table completely"));
    btnTableSQLAddIndex->setToolTip(
        QStringLiteral("Create and Show the Index Query in the SQL editor (without executing it)"));
    btnTableSQLAddTrigger->setToolTip(
        QStringLiteral("Create and Show the Trigger Query in the SQL editor (without executing it)"));
    btnTableSQLAddIndex->setProperty("Tag", 1);
    btnTableTrigAdd->setProperty("Tag", 10);
    btnTableSQLAddTrigger->setProperty("Tag", 11);
    connect(btnTableShowSchemaSQL, &QPushButton::clicked, this, [this] { btnTableShowSchemaSQLClick(); });

    sgFields = &fFieldsGrid;
    sgFieldsView = new TStringGridView(sgFields, tsTable);
    sgFieldsView->setObjectName(QStringLiteral("sgFields"));
    setupGrid(sgFieldsView,
              QStringLiteral("Table Schema - Select Fields here to use with the function buttons on this page"));
    sgFieldsView->OnDrawCell = [this](QPainter& c, int col, int row, const QRect& r, TGridDrawState s) {
        sgFieldsDrawCell(c, col, row, r, s);
    };
    sgFieldsView->OnSelectCell = [this](int col, int row) { sgFieldsSelectCell(col, row); };
    sgFieldsView->OnDblClick = [this] { sgFieldsDblClick(); };
    sgIndices = &fIndicesGrid;
    sgIndicesView = new TStringGridView(sgIndices, tsTable);
    sgIndicesView->setObjectName(QStringLiteral("sgIndices"));
    setupGrid(sgIndicesView, QStringLiteral("Extended Table Information (Triggers, Indices, etc.)"));
    sgIndicesView->setSelectionBehavior(QAbstractItemView::SelectItems);
    sgIndicesView->setFixedWidth(330);
    sgIndicesView->OnDrawCell = [this](QPainter& c, int col, int row, const QRect& r, TGridDrawState s) {
        sgIndicesDrawCell(c, col, row, r, s);
    };
    sgIndicesView->OnSelectCell = [this](int col, int row) { sgIndicesSelectCell(col, row); };
    lay->addWidget(info);
    lay->addWidget(sgFieldsView, 1);
    lay->addWidget(sgIndicesView);

    sgFields->SetRowHeightDefault(FieldsRowHeight);
    sgFields->SetRowHeights(0, HeaderRowHeight);
    sgIndices->SetRowHeights(0, HeaderRowHeight);
    const QStringList h = FieldsHeaders(false);
    for (int c = 0; c < h.size(); ++c) sgFields->SetCells(c, 0, h[c]);
}

void TfrmKvdMain::SelectTable(const QString& newTableName, const QString& schemaDBName)
{
    // 1
    sgFields->BeginUpdate();
    sgFields->SetColCount(6);
    sgFields->SetFixedRows(1);
    sgFields->SetRowHeightDefault(FieldsRowHeight);
    ClearGrid(*sgFields, false, false);
    curTableType = QStringLiteral("okColumn");
    // 2-3
    fShowProgress = false;
    const int page = PageControl1->indexOf(tsTable);
    PageControl1->setTabText(page, QStringLiteral("..."));
    cbSQLField->clear();
    fFieldsTag = -1;
    const TTablePage p = sql->IsOpen() ? KvdTablePage::ReadTablePage(*sql, newTableName, schemaDBName) : TTablePage();
    const bool isView = p.Kind == QLatin1String("okView");
    const int N = p.N();
    fTableRefused = false;
    // 4-5
    if (p.Kind != QLatin1String("okColumn")) {
        curTableType = p.Kind;
        curTable = newTableName;
        curSchema = schemaDBName;
        PageControl1->setTabText(page, isView ? QStringLiteral("View Layout") : QStringLiteral("Table Structure"));
        fTableRefused = p.Refused;
        const QStringList h = FieldsHeaders(isView);
        for (int c = 0; c < h.size(); ++c) sgFields->SetCells(c, 0, h[c]);
        if (N > 0) {
            sgFields->SetRowCount(N + 1);
            for (int r = 0; r < N; ++r) sgFields->SetRowList(r + 1, p.Rows[r]);
            cbSQLField->addItems(p.Fields);
        }
        const QList<int> w = FieldsColWidths(isView, p.OtherConstraints, sgFieldsView->viewport()->width());
        for (int c = 0; c < w.size(); ++c) sgFields->SetColWidths(c, w[c]);
        lblTableName->setText(curTable);
        fTableMenuTitle = TableTitle(schemaDBName, curTable);
        mnuTableSelect1->SetCaption(fTableMenuTitle);
        lblTablePriKey->setText(isView ? QString() : p.PriKey);
        lblTableSizeCC->setText(QString::number(N));
        SetEditorTable(curTable, curSchema);
    }
    sgFields->SetRowHeights(0, HeaderRowHeight);
    // the header band alone: the one empty row stays hidden
    if (N == 0) sgFields->SetRowHeights(1, 0);
    sgFields->EndUpdate();
    cbSQLField->setCurrentIndex(-1);
    // 7
    if (N > 0) {
        if (IsMainSchema(curSchema)) {
            fLastTable = curTable;
            SetListValue(cfg, QStringLiteral("dbLastTable"), fLastTable);
        }
        fillIndicesGrid();
        selectCurrentRow(sgFieldsView);
        selectCurrentRow(sgIndicesView);
        QuickQueryTable(curTable, curSchema, false, false);
    }
    // 8
    fTableCmds = N > 0 && !isView;
    for (QPushButton* b :
         {btnTableCopy, btnTableEmpty, btnTableRename, btnTableCompare, btnTableIndAdd, btnTableTrigAdd,
          btnTableSQLAddTrigger, btnTableSQLAddIndex, btnTableIndAlter, btnTableIndRemove})
        enableCommand(b, fTableCmds);
    enableCommand(btnTableAlter, fTableCmds && !fTableRefused);
    for (QPushButton* b : {btnSQLUpdate, btnSQLDelete, btnSQLInsert, btnSQLUpsert}) b->setEnabled(fTableCmds);
    btnTableSizeCC->setEnabled(N > 0);
    enableCommand(btnTableDrop, N > 0);
    btnTableShowSchemaSQL->setEnabled(N > 0 && btnTableShowSchemaSQL->isEnabled());
    // 9
    ShowRowCountInfo();
}

void TfrmKvdMain::fillIndicesGrid()
{
    QList<QStringList> rows;
    if (!KvdTablePage::ReadObjects(*sql, curTable, curSchema, rows)) return;
    sgIndices->BeginUpdate();
    CellsToGrid(*sgIndices, std::move(rows));
    sgIndices->SetFixedRows(1);
    sgIndices->SetColWidths(0, 16);
    sgIndices->SetColWidths(1, sgIndicesView->viewport()->width());
    sgIndices->SetColWidths(2, 0);
    sgIndices->SetRowHeights(0, HeaderRowHeight);
    for (int r = 1; r < sgIndices->RowCount(); ++r)
        sgIndices->SetRowHeights(r, IndicesRowLines(sgIndices->Cells(2, r)) * IndicesLineHeight);
    sgIndices->EndUpdate();
}

void TfrmKvdMain::selectCurrentRow(TStringGridView* View)
{
    TStringGrid* g = View->Grid();
    if (g->ColCount() <= g->FixedCols() + 1) return;
    int r = currentGridRow(View);
    if (r < g->FixedRows() || r >= g->RowCount()) r = g->FixedRows();
    setCurrentCell(View, 2, r);
    setCurrentCell(View, 1, r);
}

void TfrmKvdMain::ShowRowCountInfo()
{
    const QString L = LastCheckText(
        GetListFloat(cfg, QStringLiteral("T") + curTable + QStringLiteral("RCChecked"), 0, -1e300, 1e300));
    lblTableSizeRC->setText(
        GetListValue(cfg, QStringLiteral("T") + curTable + QStringLiteral("RowCount"), QStringLiteral("---")));
    btnTableSizeCC->setToolTip(hintText(RowCountButtonHint(L)));
    lblTableSizeRC->setToolTip(hintText(RowCountLabelHint(L)));
}

void TfrmKvdMain::btnTableSizeCCClick()
{
    if (curTable.isEmpty()) return;
    // 1-2
    CloseQueryPrep();
    fShowProgress = true;
    TRowCount n;
    {
        TPromptWait wait;
        TQueryPorts ports;
        ports.Notice = [this] {
            const QString hint = RowCountButtonHint(LastCheckText(
                GetListFloat(cfg, QStringLiteral("T") + curTable + QStringLiteral("RCChecked"), 0, -1e300, 1e300)));
            fQueryPrep = ShowNotice(QStringLiteral("Reading Row-count..."),
                                    QStringLiteral("Please wait while reading, this may take a while...") +
                                        hint.mid(hint.indexOf(u'\r') + 1),
                                    0, false);
        };
        ports.Progress = [this](TSQLite3Database* s, qint64 d, qint64 t, bool& c) { QueryProgress(s, d, t, c); };
        // 3-5
        n = KvdTablePage::CountRows(*sql, curTable, curSchema, ports);
    }
    if (n.Ok) {
        SetListValue(cfg, QStringLiteral("T") + curTable + QStringLiteral("RowCount"), n.Cached);
        SetListFloat(cfg, QStringLiteral("T") + curTable + QStringLiteral("RCChecked"), NowDateTime());
        ShowRowCountInfo();
    }
    // 6
    fShowProgress = false;
    CloseQueryPrep();
    EndQueryProgress();
    SetStatus(n.Message);
}

void TfrmKvdMain::btnTableShowSchemaSQLClick()
{
    const int r = currentGridRow(sgIndicesView);
    const QString Q = sgIndices->Cells(2, r).trimmed();
    if (r < 1 || Q.isEmpty()) return;
    PushQueryText(memQry->Text(), false);
    memQry->SetText(ExpandSchemaSQL(Q) + u';');
    memQry->SetSelStart(int(Q.size()) - 1);
    memQry->SetSelLength(0);
    memQry->setFocus();
}

void TfrmKvdMain::sgFieldsSelectCell(int, int ARow)
{
    if (ARow < 1 || ARow >= sgFields->RowCount()) return;
    // 1: the selection is always one whole row
    if (ARow != fFieldsTag) {
        fFieldsTag = ARow;
        const QModelIndex first = sgFieldsView->model()->index(ARow - sgFieldsView->GridModel()->RowOffset(), 0);
        sgFieldsView->selectionModel()->select(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // 2
    QStringList names;
    for (int r = 0; r < sgIndices->RowCount(); ++r) names.append(sgIndices->Cells(1, r));
    const int ref = ReferencedObjectRow(sgFields->Cells(5, ARow), names);
    if (ref > 0 && sgIndices->RowCount() > 2) setCurrentCell(sgIndicesView, 1, ref);
    // 3
    CurCol = CellColumnName(sgFields->Cells(1, ARow));
    const int i = cbSQLField->findText(CurCol, Qt::MatchFixedString);
    if (!CurCol.isEmpty() && i >= 0) cbSQLField->setCurrentIndex(i);
}

void TfrmKvdMain::sgFieldsDblClick()
{
    if (!fTableCmds || cbSQLField->currentIndex() < 0) return;
    const QString field = cbSQLField->currentText();
    bool ok = false;
    const QString M = KvdTablePage::ColumnMetaNotice(*sql, curTable, curSchema, field, ok);
    if (ok) btnSQLFieldClick();
    ShowNotice(ColumnMetaHeader(curTable, field), M, 30, true);
}

void TfrmKvdMain::sgIndicesSelectCell(int, int ARow)
{
    if (ARow < 1 || ARow >= sgIndices->RowCount()) return;
    const TObjectCommands c =
        ObjectCommandsOf(sgIndices->Cells(0, ARow), sgIndices->Cells(1, ARow), sgIndices->Cells(2, ARow));
    btnTableIndRemove->setText(c.RemoveCaption);
    btnTableIndRemove->setToolTip(c.RemoveHint);
    enableCommand(btnTableIndRemove, c.RemoveEnabled);
    btnTableIndAlter->setText(c.AlterCaption);
    btnTableIndAlter->setToolTip(c.AlterHint);
    enableCommand(btnTableIndAlter, c.AlterEnabled);
    btnTableShowSchemaSQL->setEnabled(c.ShowSQLEnabled);
}

void TfrmKvdMain::sgFieldsDrawCell(QPainter& Canvas, int ACol, int ARow, const QRect& Rect, int State)
{
    const bool current = ARow > 0 && ARow == currentGridRow(sgFieldsView);
    const int V = FieldsCellBack(ARow, State != 0 || current, sgFields->Cells(2, ARow));
    const TCellPaint p = FieldsCellPaint(ACol, ARow, sgFields->Cells(ACol, ARow), Rect.height());
    Canvas.setClipRect(Rect);
    Canvas.setPen(ColorToQColor(V));
    Canvas.setBrush(ColorToQColor(V));
    if (p.Header) {
        drawHeader(Canvas, Rect, V, p);
        return;
    }
    if (ACol == 0)
        DrawGradient(&Canvas, Rect, BlendColors(V, 0, 0.9), BlendColors(V, 0, 0.3), 1);
    else
        Canvas.drawRect(Rect);
    if (current && ACol >= 1) {
        Canvas.setPen(ColorToQColor(0x808080));
        Canvas.drawLine(Rect.topLeft(), Rect.topRight());
        Canvas.drawLine(Rect.bottomLeft(), Rect.bottomRight());
    }
    Canvas.setBrush(Qt::NoBrush);
    drawLines(Canvas, Rect, p, p.Labels);
    drawLines(Canvas, Rect, p, p.Lines);
    Canvas.setPen(ColorToQColor(0xC0C0C0));
}

void TfrmKvdMain::sgIndicesDrawCell(QPainter& Canvas, int ACol, int ARow, const QRect& Rect, int State)
{
    const QString type = sgIndices->Cells(0, ARow), name = sgIndices->Cells(1, ARow);
    const int V = IndicesCellBack(ARow, State != 0, ACol == 1 ? name : type, type);
    const TCellPaint p = IndicesCellPaint(ACol, ARow, type, name, sgIndices->Cells(2, ARow), Rect.height());
    Canvas.setClipRect(Rect);
    Canvas.setPen(ColorToQColor(ARow > 0 && ACol == 1 && (State & gdSelected) ? 0xC04000 : V));
    Canvas.setBrush(ColorToQColor(V));
    if (p.Header) {
        drawHeader(Canvas, Rect, V, p);
        return;
    }
    if (ACol == 0)
        DrawGradient(&Canvas, Rect, 0, BlendColors(V, 0, 0.4), 1);
    else
        Canvas.drawRect(Rect.adjusted(0, 0, -1, -1));
    Canvas.setBrush(Qt::NoBrush);
    drawLines(Canvas, Rect, p, p.Lines);
}
