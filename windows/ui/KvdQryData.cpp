/*
 * Shows an SQL text and its result rows in a separate window, where the text can be edited and run
 * again and the result copied or saved. OpenQueryPopOut makes the window, enters it in the shared
 * list and either fills it from ready CSV lines or has the query run a little later. Either way
 * the lines go through ShowRows, which fills the grid and notes the size of the result; the copy
 * and save buttons read the grid within that size. The window only borrows its database, so
 * ForgetQueryPopOutsDB must be called before that database goes away.
 */
#include "KvdQryData.h"

#include "KvdHeldFiles.h"
#include "Graphics.h"
#include "KvdQryDataText.h"
#include "KvdMain.h"
#include "KvdQueryRun.h"
#include "KvdSaveTarget.h"
#include "KvdResultsCells.h"
#include "KvdResultsCopy.h"
#include "KvdWindowServices.h"
#include "StdSQLite3.h"
#include "StdTools.h"
#include "StdToolsGrid.h"
#include "StdToolsGridFill.h"
#include "SynEdit.h"
#include "TPanel.h"
#include "TStringGridView.h"
#include "TStringList.h"

#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace {
// Blue sits in the high byte and red in the low one, the reverse of the usual web order.
constexpr int kPopOutNullColor = 0xE0D0D0;  // RGB 208, 208, 224
// In pixels. It is handed to the automatic sizing and then enforced once more by capColumns.
constexpr int kMaxColWidth = 360;

QPushButton* popButton(QWidget* parent, QHBoxLayout* row, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    row->addWidget(b);
    return b;
}

QLabel* popLabel(QWidget* parent, QHBoxLayout* row, const QString& caption)
{
    auto* l = new QLabel(caption, parent);
    row->addWidget(l);
    return l;
}

// Only narrows: a column of 500 becomes 360, one of 80 stays at 80.
void capColumns(TStringGrid& Grid)
{
    for (int c = 0; c < Grid.ColCount(); ++c)
        if (Grid.ColWidths(c) > kMaxColWidth) Grid.SetColWidths(c, kMaxColWidth);
}
}  // namespace

// Holds plain pointers in the order of opening. Nothing clears an entry by itself when a window
// dies, so each way of freeing a window has to take it out, with the destructor as the last
// resort.
QList<TfrmKvdQryData*>& QueryPopOuts()
{
    static QList<TfrmKvdQryData*> list;
    return list;
}

TfrmKvdQryData::TfrmKvdQryData(QWidget* parent) : TKForm(parent)
{
    setObjectName(QStringLiteral("frmKvdQryData"));
    setFont(QFont(QStringLiteral("Arial")));
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);
    setMinimumSize(740, 340);
    // Closing the window deletes it, so it has to be made with new, and a pointer to it may be
    // stale after any close.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(740, 602);
    // KeyUp handles the comment keys typed into the editor, so the form has to see those keys too.
    SetKeyPreview(true);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    pnlTop = new TPanel(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->SetShowCaption(false);
    pnlTop->setFixedHeight(145);
    auto* top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(4, 4, 4, 4);
    memQry = new TSynEdit(pnlTop);
    memQry->setObjectName(QStringLiteral("memQry"));
    QFont mf = FixedWidthFont(0);
    mf.setPixelSize(13);
    memQry->SetFont(mf);
    memQry->SetWordWrap(true);
    memQry->SetGutterVisible(false);
    memQry->setExtraAscent(2);
    memQry->setExtraDescent(2);
    // A guide line at column 128 only; longer lines are still accepted.
    memQry->setEdgeColumn(128);
    memQry->setEdgeMode(QsciScintilla::EdgeLine);
    top->addWidget(memQry, 1);
    auto* side = new QVBoxLayout();
    btnQry = new QPushButton(QStringLiteral("  Query"), pnlTop);
    btnQry->setObjectName(QStringLiteral("btnQry"));
    side->addWidget(btnQry);
    lblStatusCaption = new QLabel(QStringLiteral("Status:  "), pnlTop);
    side->addWidget(lblStatusCaption);
    lblStatus = new QLabel(pnlTop);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setWordWrap(true);
    lblStatus->setToolTip(QStringLiteral("Execution Status result of last Query"));
    QFont bf = lblStatus->font();
    bf.setBold(true);
    lblStatus->setFont(bf);
    lblStatus->setStyleSheet(QStringLiteral("color: rgb(0, 0, 179);"));
    // With a fixed width and word wrap a long error message grows downwards and does not squeeze
    // the editor beside it.
    lblStatus->setFixedWidth(180);
    side->addWidget(lblStatus, 1);
    top->addLayout(side);
    lay->addWidget(pnlTop);

    // The grid data is a member of this window and the view only points to it; the destructor
    // depends on this.
    sgResults = &fGrid;
    sgResultsView = new TStringGridView(sgResults, this);
    sgResultsView->setObjectName(QStringLiteral("sgResults"));
    lay->addWidget(sgResultsView, 1);

    pnlBottom = new TPanel(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlBottom->SetShowCaption(false);
    pnlBottom->setFixedHeight(31);
    auto* bottom = new QHBoxLayout(pnlBottom);
    bottom->setContentsMargins(4, 2, 4, 2);
    popLabel(pnlBottom, bottom, QStringLiteral("Copy as:"));
    btnCopyCSV = popButton(pnlBottom, bottom, "btnCopyCSV", QStringLiteral("CSV"));
    btnCopyXML = popButton(pnlBottom, bottom, "btnCopyXML", QStringLiteral("XML"));
    btnCopyJSON = popButton(pnlBottom, bottom, "btnCopyJSON", QStringLiteral("JSON"));
    btnCopyExcel = popButton(pnlBottom, bottom, "btnCopyExcel", QStringLiteral("Excel format"));
    bottom->addStretch(1);
    popLabel(pnlBottom, bottom, QStringLiteral("Save to File as:"));
    btnSaveCSV = popButton(pnlBottom, bottom, "btnSaveCSV", QStringLiteral("CSV"));
    btnSaveXML = popButton(pnlBottom, bottom, "btnSaveXML", QStringLiteral("XML"));
    btnSaveJSON = popButton(pnlBottom, bottom, "btnSaveJSON", QStringLiteral("JSON"));
    lay->addWidget(pnlBottom);

    connect(btnQry, &QPushButton::clicked, this, [this] { btnQryClick(); });
    connect(btnCopyCSV, &QPushButton::clicked, this, [this] { btnCopyCSVClick(); });
    // The number selects the format for both copying and saving: 1 is XML, 2 is JSON.
    connect(btnCopyXML, &QPushButton::clicked, this, [this] { btnCopyXMLClick(1); });
    connect(btnCopyJSON, &QPushButton::clicked, this, [this] { btnCopyXMLClick(2); });
    connect(btnCopyExcel, &QPushButton::clicked, this, [this] { btnCopyExcelClick(); });
    connect(btnSaveCSV, &QPushButton::clicked, this, [this] { btnSaveCSVClick(); });
    connect(btnSaveXML, &QPushButton::clicked, this, [this] { btnSaveXMLClick(1); });
    connect(btnSaveJSON, &QPushButton::clicked, this, [this] { btnSaveXMLClick(2); });
    OnClose = [this](TForm*) { FormClose(); };
    // Comes last, as it sets up the grid, the view and the editor made above.
    FormCreate();
}

TfrmKvdQryData::~TfrmKvdQryData()
{
    // Covers a window deleted without being closed first; if it has already left the list, nothing
    // happens.
    QueryPopOuts().removeAll(this);
    // The view is a child widget and is destroyed by the base class, after the grid member is
    // already gone. Detaching it here keeps it from reaching into a dead grid.
    sgResultsView->SetGrid(nullptr);
}

void TfrmKvdQryData::FormCreate()
{
    sgResults->SetFixedCols(0);
    // Row 0 is the header. The counts in fResultRows include it, which is why one is subtracted
    // where data rows are meant.
    sgResults->SetFixedRows(1);
    sgResults->SetRowHeightDefault(22);
    TStringGridView* v = sgResultsView;
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    v->setShowGrid(true);
    v->SetColumnMoving(true);
    v->OnDrawCell = [this](QPainter& c, int col, int row, const QRect& r, TGridDrawState s) {
        sgResultsDrawCell(c, col, row, r, s);
    };
    v->OnSelectCell = [this](int col, int row) { sgResultsSelectCell(col, row); };
    v->OnDblClick = [] {};
    v->OnMouseWheel = [this](bool down, Qt::KeyboardModifiers shift, const QPoint&) {
        return sgResultsMouseWheel(down, shift);
    };
    UseSQLHighlighter(memQry);
    // The completion helper is shared by the editors, so it is pointed at this one each time the
    // window gets the focus. With this as the context the connection ends together with the
    // window.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* w) {
        // The focus window is null when the program loses the focus, and windowHandle() is null
        // before the native window exists; without the first test these two would match.
        if (w && w == windowHandle()) UseSQLCompletion(memQry);
    });
}

void TfrmKvdQryData::FormClose()
{
    // closing frees the window (WA_DeleteOnClose); it leaves the list at once
    RemoveFromList(true);
}

// Gives -1 when the window is not in the list. The cast is needed only because the list holds
// non-const pointers.
int TfrmKvdQryData::IndexInList() const
{
    return int(QueryPopOuts().indexOf(const_cast<TfrmKvdQryData*>(this)));
}

// With KeepObject the window just leaves the list, which suits FormClose, where Qt does the
// freeing. Without it the window also frees itself, so the caller must not use it afterwards.
void TfrmKvdQryData::RemoveFromList(bool KeepObject)
{
    QueryPopOuts().removeAll(this);
    if (KeepObject) return;
    if (fRunning) {
        // its query is still on the stack: freed once that returns
        hide();
        deleteLater();
        return;
    }
    try {
        delete this;
    } catch (...) {}
}

void TfrmKvdQryData::SetStatus(const QString& Text)
{
    lblStatus->setText(Text);
}

// The target of the delayed call set up in OpenQueryPopOut. It goes through the button's handler,
// so the same checks apply as for a click.
void TfrmKvdQryData::RunQueryDelayed()
{
    btnQryClick();
}

// Takes CSV lines with the header first and replaces the grid's content. Lines may differ in
// length; the longest one sets the column count. The lines "id,name" and "1,Ann" give fResultRows
// 2 and fResultCols 2.
void TfrmKvdQryData::ShowRows(const TStringList& Rows, bool IgnoreHeader)
{
    // Hidden while the grid is filled and its columns are sized, so the steps in between are not
    // painted.
    sgResultsView->hide();
    QList<QStringList> cells;
    cells.reserve(Rows.Count());
    int cols = 0;
    TStringList items;
    for (int i = 0; i < Rows.Count(); ++i) {
        ParseCSVLine(Rows[i], items, u',');
        cells.append(items.ToQStringList());
        cols = std::max(cols, int(cells.last().size()));
    }
    // Taken before the cells are moved into the grid, since the list can't be relied on after
    // that.
    fResultRows = int(cells.size());
    fResultCols = cols;
    CellsToGrid(*sgResults, std::move(cells));
    // The sizing that follows works from the grid's own idea of the visible width, so this is
    // brought up to date first.
    sgResults->SetClientWidth(sgResultsView->viewport()->width());
    AutoSizeGridCols(*sgResults, 2, kMaxColWidth, true, true, IgnoreHeader, 6);
    capColumns(*sgResults);
    sgResultsView->show();
}

// Builds the CSV text again from the grid, limited to the result's own size. The XML and JSON
// conversions start from these lines as well.
void TfrmKvdQryData::ResultLines(TStringList& Lines) const
{
    Lines = ResultCSVLines(fGrid, fResultCols, fResultRows - 1);   // the header is row 0
}

// Runs the editor's text and shows the rows or the error. The window can be closed and freed
// during the run, so self is tested before any member is used again. fRunning turns away a second
// start and tells RemoveFromList and CloseQueryPopOuts to put off the deletion.
void TfrmKvdQryData::btnQryClick()
{
    if (fRunning) return;
    ClearGrid(*sgResults, true, false);
    // Leaves the header and one blank row below it. An empty grid therefore still has rows, and
    // only the counts reset next tell whether there is a result.
    sgResults->SetRowCount(2);
    // Reset before the run, so after a failed query copyResult finds no rows and leaves the
    // clipboard alone.
    fResultRows = fResultCols = 0;
    SetStatus(QStringLiteral("Querying..."));
    const QString q = memQry->Text().trimmed();
    // sql is null once ForgetQueryPopOutsDB has taken the database away; the window stays open but
    // can no longer query.
    if (!sql || q.isEmpty()) {
        SetStatus(QStringLiteral("No Query."));
        return;
    }
    QPointer<TfrmKvdQryData> self(this);
    fRunning = true;
    try {
        TQueryRows rows;
        const bool ok = QueryRowsToLines(*sql, q, -1, rows, TQueryPorts());
        // Must stand before fRunning is cleared, as that already writes to the window.
        if (!self) return;
        fRunning = false;
        if (ok) {
            ShowRows(rows.Lines, false);
            SetStatus(QuerySuccessText(rows.RowCount(), rows.Cut));
        } else {
            // Tested again because the database may have been forgotten while the query ran.
            SetStatus(sql ? sql->LastError() : QStringLiteral("No Query."));
        }
    } catch (const std::exception& e) {
        // An exception can also arrive after the window has gone, so the same test is needed on
        // this path.
        if (!self) return;
        fRunning = false;
        SetStatus(QStringLiteral("Query Exception (std::exception): ") + QString::fromUtf8(e.what()));
    }
}

// A result of the header alone has fResultRows 1 and is still copied, as a header with 0 data
// rows. Before the first result, or after a failed query, nothing is copied.
void TfrmKvdQryData::copyResult(const QString& Separator)
{
    // the result's own rows and columns, without the grid's padding
    if (fResultRows > 0)
        SetClipboardText(ResultClipboardText(*sgResults, FirstCols(fResultCols), fResultRows - 1, Separator));
}

void TfrmKvdQryData::btnCopyCSVClick()
{
    copyResult(QStringLiteral(","));
}

void TfrmKvdQryData::btnCopyExcelClick()
{
    copyResult(QStringLiteral("\t"));
}

void TfrmKvdQryData::btnCopyXMLClick(int Tag)
{
    try {
        TStringList lines, doc;
        ResultLines(lines);
        // The clipboard is replaced only when the conversion reports success, so a failed one
        // keeps what was there.
        if (Tag == 2 ? CSVToJSON(lines, doc, u',') : CSVToXML(lines, doc, u',')) SetClipboardText(doc.Text());
    } catch (...) {}
}

void TfrmKvdQryData::btnSaveCSVClick()
{
    TStringList lines;
    ResultLines(lines);
    if (lines.Count() > 1)
        saveLines(lines, QStringLiteral("*.csv,*.*"), QStringLiteral("CSV Files,All Files"), QStringLiteral(".csv"));
}

void TfrmKvdQryData::btnSaveXMLClick(int Tag)
{
    try {
        TStringList lines, doc;
        ResultLines(lines);
        if (Tag == 2) {
            // The dialog comes up only after the conversion has worked, so nobody picks a file for
            // a document that could not be made.
            if (CSVToJSON(lines, doc, u','))
                saveLines(doc, QStringLiteral("*.json; *.txt,*.*"), QStringLiteral("JSON Files,All Files"),
                          QStringLiteral(".json"));
        } else if (CSVToXML(lines, doc, u',')) {
            saveLines(doc, QStringLiteral("*.xml,*.*"), QStringLiteral("XML Files,All Files"), QStringLiteral(".xml"));
        }
    } catch (...) {}
}

// Asks for a file, writes the lines and opens the written file with the program the system has for
// it. When the write fails, the reason goes to the status label.
void TfrmKvdQryData::saveLines(const TStringList& Lines, const QString& Exts, const QString& Names, const QString& Ext)
{
    // The dialog runs events while it waits, and the window may be closed and freed in that time.
    QPointer<TfrmKvdQryData> self(this);
    const QString file =
        BrowseForFile(QString(), Exts, Names, Ext, false, false, false, QStringLiteral("Export data to..."));
    if (!self || file.isEmpty()) return;
    // UTF-8 without byte-order mark, CR LF after every line; a failed write opens nothing
    QByteArray bytes;
    for (int i = 0; i < Lines.Count(); ++i) bytes += Lines[i].toUtf8() + "\r\n";
    QString error;
    if (SaveBytesToTarget(file, ProgramHeldTest(), bytes, error))
        ShellOpen(file, QString(), 1, QString());
    else
        SetStatus(error);
}

// Paints one cell completely: frame and background, then either the header or the text. ARow is a
// grid row, with the header as 0.
void TfrmKvdQryData::sgResultsDrawCell(QPainter& Canvas, int ACol, int ARow, const QRect& Rect, int State)
{
    // A row this low has no room for text and is left alone.
    if (ARow < 0 || Rect.height() <= 3) return;
    const QString s = sgResults->Cells(ACol, ARow);
    const int w = Rect.width(), h = Rect.height();
    // Leaves a small gap above the text that grows with the row. At the default height of 22, 22 /
    // 1.2 is cut to 18, and (22 - 18) / 2 gives 2 pixels.
    const int vOffset = (h - int(h / 1.2)) / 2;
    QFont font = Canvas.font();
    const QModelIndex cur = sgResultsView->currentIndex();
    // The current index counts rows as the model does, so it is converted to a grid row before the
    // comparison. Every cell of the current row is then drawn as selected, not just the current
    // one.
    const bool currentRow = cur.isValid() && sgResultsView->GridModel()->GridRow(cur.row()) == ARow;
    TResultsCellCfg cfg;
    cfg.ShowHighlights = false;
    cfg.NullText = QString::fromUtf8(ResultNullText);
    const TResultsCellStyle st = ResultsCellStyle(cfg, s, ARow, State != 0 || currentRow);

    // One pixel larger to the left and top, so the line lies outside the cell's own area. The clip
    // is set only after this frame is drawn, as it would cut those lines off.
    const QRect outer = Rect.adjusted(-1, -1, 0, 0);
    Canvas.setPen(ColorToQColor(ResultsGridLineColor));
    Canvas.setBrush(ColorToQColor(st.Background));
    Canvas.drawRect(outer);
    Canvas.setBrush(Qt::NoBrush);
    Canvas.setClipRect(Rect);
    if (st.Header) {
        DrawResultsHeader(Canvas, Rect, font, s, st.FontColor);
        return;
    }
    // Comes after the background is painted, so empty cells still get their colour and lines.
    if (s.isEmpty()) return;
    font.setBold(false);
    font.setItalic(st.IsNull);
    // A font sized in pixels reports a point size of -1; it keeps its size, and only the italics
    // and the colour mark the NULL.
    if (st.IsNull && font.pointSizeF() > 1) font.setPointSizeF(font.pointSizeF() - 1);
    Canvas.setFont(font);
    const QFontMetrics fm(font);
    const int m = fm.horizontalAdvance(u'x');
    bool cut = false;
    // The NULL text is kept whole. Other text may be shortened to the cell's width, and cut then
    // changes how its left edge is worked out.
    const QString shown = st.IsNull ? s : PopOutCellText(s, w, cut);
    const int x = Rect.left() + ResultsTextX(cut ? 0 : 1, w, m, fm.horizontalAdvance(shown));
    Canvas.setPen(st.IsNull ? ReadableOn(ColorToQColor(kPopOutNullColor), {ColorToQColor(st.Background)})
                            : ColorToQColor(st.FontColor));
    Canvas.drawText(QRect(x, Rect.top() + vOffset, Rect.right() - x + 1, h - vOffset),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
}

// Needs no window of this class, only a canvas. Font is a copy, so turning it bold does not reach
// the caller, but the canvas keeps the new font and pen afterwards.
void DrawResultsHeader(QPainter& Canvas, const QRect& Rect, QFont Font, const QString& Text, int FontColor)
{
    DrawGradient(&Canvas, Rect, ResultsHeaderTopColor, ResultsFixedColor, 0);
    Font.setBold(true);
    Canvas.setFont(Font);
    const QFontMetrics fm(Font);
    const int x = Rect.left() + ResultsHeaderTextX(Rect.width(), fm.horizontalAdvance(Text));
    // Centres the text line: at top 0 with a row height of 22 and a font height of 14 this is 11 -
    // 7 = 4.
    const int y = Rect.top() + Rect.height() / 2 - fm.height() / 2;
    Canvas.setPen(ColorToQColor(FontColor));
    Canvas.drawText(QRect(x, y, Rect.right() - x + 1, fm.height()), Qt::AlignLeft | Qt::AlignTop, Text);
}

// OldRow is the caller's memory of the last selected row and is updated here. A move within the
// same row changes nothing, and neither does a negative row.
void SelectResultsRow(TStringGridView* View, int& OldRow, int ARow)
{
    if (ARow < 0 || ARow == OldRow) return;
    // the selection is always one whole row; the current cell stays where it is
    OldRow = ARow;
    // The model does not count the grid's leading rows: with an offset of 1, grid row 3 is model
    // row 2.
    const QModelIndex first = View->model()->index(ARow - View->GridModel()->RowOffset(), 0);
    View->selectionModel()->select(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Moves the top row instead of the selection; Shift and Ctrl are passed on and can change the
// step. The answer is true even without a grid.
bool ScrollResultsRows(TStringGridView* View, bool Down, Qt::KeyboardModifiers Shift)
{
    const TStringGrid* g = View->Grid();
    if (!g) return true;
    View->SetTopRow(ResultsWheelTopRow(View->TopRow(), g->RowCount(), View->VisibleRowCount(), g->FixedRows(), Down,
                                       Shift.testFlag(Qt::ShiftModifier), Shift.testFlag(Qt::ControlModifier)));
    return true;
}

void TfrmKvdQryData::sgResultsSelectCell(int, int ARow)
{
    SelectResultsRow(sgResultsView, fOldGridRow, ARow);
}

bool TfrmKvdQryData::sgResultsMouseWheel(bool Down, Qt::KeyboardModifiers Shift)
{
    return ScrollResultsRows(sgResultsView, Down, Shift);
}

// The comment keys work only while the editor has the focus. The base class gets the key in either
// case, unchanged, because memQryKeyUp takes it by value.
void TfrmKvdQryData::KeyUp(int& Key, Qt::KeyboardModifiers Shift)
{
    if (memQry->hasFocus()) memQryKeyUp(Key, Shift);
    TKForm::KeyUp(Key, Shift);
}

void TfrmKvdQryData::memQryKeyUp(int Key, Qt::KeyboardModifiers Shift)
{
    bool blockStyle = false, add = false;
    // SQLCommentKey decides whether the key is a comment key and fills in the style and the
    // direction for the call that follows.
    if (SQLCommentKey(Key, Shift, blockStyle, add)) ToggleSQLComment(memQry, blockStyle, add);
}

// Opens a window without a parent that frees itself when closed, so the returned pointer is not
// the caller's to keep. DB is borrowed and may be null, in which case a run only reports that
// there is no query.
TfrmKvdQryData* OpenQueryPopOut(int Left, int Top, TSQLite3Database* DB, const QString& SQL, const TStringList* Rows,
                                bool ShowHints)
{
    auto* w = new TfrmKvdQryData();
    QueryPopOuts().append(w);
    w->sql = DB;
    w->memQry->SetText(SQL);
    // An empty list counts as no rows, and the query is then run instead of showing a blank grid.
    const bool withRows = Rows && Rows->Count() > 0;
    if (withRows) w->ShowRows(*Rows, true);
    w->SetCaption(PopOutCaption(SQL));
    w->SetStatus(PopOutOpenedText(0, false));
    // Nearly the full height of the screen, but never below the window's minimum: 1080 gives 1040,
    // while 360 would give 320 and is raised to 340.
    if (QScreen* s = QGuiApplication::primaryScreen()) w->resize(w->width(), std::max(340, s->geometry().height() - 40));
    TApplication::SetWindowShowHint(w, ShowHints);
    w->move(Left, Top);
    w->Show();
    // Set up after Show and not run directly, so this function can return without waiting for the
    // query.
    if (!withRows) PulseCall(200, 1, TObjProcedure(w, &TfrmKvdQryData::RunQueryDelayed));
    return w;
}

// The windows stay in the list while hidden, which is how ShowQueryPopOuts finds them again.
void HideQueryPopOuts()
{
    for (TfrmKvdQryData* w : QueryPopOuts()) w->hide();
}

void ShowQueryPopOuts()
{
    for (TfrmKvdQryData* w : QueryPopOuts()) w->Show();
}

void CloseQueryPopOuts()
{
    // Works on a copy and empties the list first, because each destructor removes its window from
    // the list and would change it in the middle of the loop.
    const QList<TfrmKvdQryData*> list = QueryPopOuts();
    QueryPopOuts().clear();
    for (TfrmKvdQryData* w : list) {
        try {
            // A running window still has btnQryClick on the stack, so it is only hidden here and
            // deleted later from the event loop.
            if (w->Running()) {
                w->hide();
                w->deleteLater();
            } else {
                delete w;
            }
        } catch (...) {
            break;
        }
    }
}

// Windows on this database stay open with their rows, but their next run finds no database. Call
// it before the database is freed, as the windows keep a plain pointer to it.
void ForgetQueryPopOutsDB(TSQLite3Database* DB)
{
    if (!DB) return;
    for (TfrmKvdQryData* w : QueryPopOuts())
        if (w->sql == DB) w->sql = nullptr;
}

// The new text is worked out first from the whole text and the selection, without touching the
// editor. Only the part that changes is then replaced.
void ToggleSQLComment(TSynEdit* Editor, bool BlockStyle, bool Add)
{
    if (!Editor || Editor->ReadOnly()) return;
    const TSQLCommentEdit e =
        ToggleSQLCommentText(Editor->Text(), Editor->SelStart(), Editor->SelLength(), BlockStyle, Add);
    // If the replacement equals what is already there, the editor is left alone, so no empty undo
    // step is made and the selection stays.
    if (e.With == Editor->Text().mid(e.From, e.Length)) return;
    // one replacement, so the editor's own undo takes it back in one step
    Editor->SetSelStart(e.From);
    Editor->SetSelLength(e.Length);
    Editor->replaceSelectedText(e.With);
    // These positions refer to the text after the replacement, so they can be set only now.
    if (e.Select) {
        Editor->SetSelStart(e.SelStart);
        Editor->SetSelLength(e.SelLength);
    } else {
        // Without a selection the caret goes to the end of the range: start 10 and length 3 put it
        // at 13.
        Editor->SetCaretPos(e.SelStart + e.SelLength);
    }
}
