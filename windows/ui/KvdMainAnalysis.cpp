// The database window's Analysis page: the analyzer's run, its report's sections and items, the
// space list drawn from space_used, and ANALYZE / REINDEX.
#include "KvdMain.h"
#include "KvdMainParts.h"
#include "TStringGridView.h"

#include "Graphics.h"
#include "KProgress.h"
#include "KvdAnalysisReport.h"
#include "KvdAnalyzerRun.h"
#include "KvdProjects.h"
#include "StdTools.h"
#include "TMenuItem.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <sqlite3.h>

using namespace KvdAnalysisReport;

namespace {
// btnAnalReanalyzeClick shows this and returns when SQLite reports an open transaction, before the
// analyzer is looked up or started.
const QString kAnalyzeInTransaction =
    QStringLiteral("Error: The Analyzer does not run inside an open transaction - Commit or Rollback it first.");
// The space list's items: a bar chart per table and index.
class TSpaceDelegate : public QStyledItemDelegate {
public:
    // Scale is kept as a pointer, not a value, so each paint reads the number that the latest load
    // of the space list left there. The pointed-to field has to outlive the list.
    TSpaceDelegate(QListWidget* List, const qint64* Scale) : QStyledItemDelegate(List), fList(List), fScale(Scale) {}

    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        return QSize(o.rect.width(), SpaceItemHeight(i.data().toString()));
    }

    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        // An item carries nothing but its text, so the sizes, the name and the index flag are
        // parsed out of it again on each paint.
        const TSpaceItem it = ParseSpaceItem(i.data().toString());
        const QRect r = o.rect;
        // A negative scale stands for a size above 2147483647: the amount past that limit is
        // stored with its sign turned. For example, -1000 becomes 1000 + 2147483647 = 2147484647.
        // Doubles keep the sum from overflowing.
        const double scale = *fScale < 0 ? double(-*fScale) + 2147483647.0 : double(*fScale);
        p->save();
        // Grey marks text that did not parse, a size of zero or less, and a size beyond the scale.
        // What passes has a size above 0 and no larger than the scale, so the scale is positive
        // and the division by unitsPerPixel below cannot be by zero.
        if (!it.Valid || it.CompressedSize <= 0 || double(it.CompressedSize) > scale) {
            p->fillRect(r, ColorToQColor(0x808080));
        } else {
            const bool focus = o.state & (QStyle::State_HasFocus | QStyle::State_Selected);
            // its own light background under its fixed text colours, in every style
            p->fillRect(r, ColorToQColor(focus ? 0xFFF0E0 : 0xFFFFFF));
            p->setPen(ColorToQColor(0xF0F0F0));
            p->drawRect(r.adjusted(0, 0, -1, -1));
            const double unitsPerPixel = scale / std::max(1, r.width());
            // Draws one bar from the left edge. Inset moves the start but not the end: with a
            // scale of 1000000 and a row 250 pixels wide, one pixel is 4000 units, so a value of
            // 400000 gives w = 100. With Inset 1 the bar starts at 1, is 99 wide and still ends at
            // 100. The max keeps a value narrower than its inset from giving a negative width.
            auto bar = [&](qint64 Value, int Inset, int Color) {
                const int w = int(double(Value) / unitsPerPixel);
                p->fillRect(QRect(r.left() + Inset, r.top() + Inset, std::max(0, w - Inset), r.height() - 2 * Inset),
                            ColorToQColor(Color));
            };
            // The order matters, as each bar is painted over the one before. The whole size goes
            // first, then payload plus unused leaf space, then payload alone, so the longer bars
            // stay visible to the right of the shorter ones.
            bar(it.CompressedSize, 1, 0xD0F0C0);
            bar(it.Payload + it.LeafUnused, 2, 0xA0F0F4);
            bar(it.Payload, 3, 0xB0B0F0);
        }
        QFont f = fList->font();
        // Tables and indexes share one flat list, so type style, colour and a deeper indent (24
        // pixels against 8) are what tell an index from a table.
        if (it.IsIndex) {
            f.setItalic(true);
            f.setPointSizeF(f.pointSizeF() - 1);
        } else {
            f.setBold(true);
            f.setPointSizeF(f.pointSizeF() + 1);
        }
        p->setFont(f);
        p->setPen(ColorToQColor(it.IsIndex ? 0xA08030 : 0x806010));
        p->drawText(r.adjusted(it.IsIndex ? 24 : 8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, it.Name);
        p->restore();
    }

private:
    QListWidget* fList;
    const qint64* fScale;
};

// Runs Fn from the event loop after each resize of the widget, once the widget has taken its size.
class TAfterResize : public QObject {
public:
    // The filter is a child of the widget it watches, so the caller need not keep the pointer, and
    // it is deleted together with the widget.
    TAfterResize(QWidget* W, std::function<void()> Fn) : QObject(W), fFn(std::move(Fn)) { W->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        // The filter sees the event before the widget has handled it, hence the zero timer. Giving
        // this as the timer's context drops a pending call if the filter is destroyed first.
        // Returning false below lets the resize go on to the widget.
        if (e->type() == QEvent::Resize) QTimer::singleShot(0, this, fFn);
        return false;
    }

private:
    std::function<void()> fFn;
};

// The section list as wide as its longest entry, within what the window leaves beside the space
// list and the grid's columns at their natural widths; a longer entry wraps.
void fitSectionList(QListWidget* List, int Room)
{
    const QFontMetrics fm(List->font());
    int widest = 0;
    for (int i = 0; i < List->count(); ++i) widest = std::max(widest, fm.horizontalAdvance(List->item(i)->text()));
    const QStyle* st = List->style();
    // The width an entry needs besides its text: item margins and frame on both sides, a vertical
    // scroll bar even when none is showing, and 4 pixels to spare.
    const int chrome = 2 * (st->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, List) + 1) + 2 * List->frameWidth() +
                       st->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, List) + 4;
    // The inner max keeps the upper bound from falling below 300, which std::clamp requires. With
    // a needed width of 450, a Room of 400 gives 400, and a Room of 200 still gives 300.
    List->setFixedWidth(std::clamp(widest + chrome, 300, std::max(300, Room)));
}
}  // namespace

void TfrmKvdMain::buildAnalysisPage()
{
    auto* v = new QVBoxLayout(tsAnal);
    v->setContentsMargins(40, 4, 4, 4);
    auto* top = new QHBoxLayout;
    btnAnalReanalyze = kvdmain::button(tsAnal, "btnAnalReanalyze", QStringLiteral("   Run Analyzer"), QRect());
    btnAnalReanalyze->setToolTip(QStringLiteral("Re-Analyze this Database"));
    lblAnalDataHeader = new QLabel(tsAnal);
    lblAnalDataHeader->setObjectName(QStringLiteral("lblAnalDataHeader"));
    lblAnalDataHeader->setToolTip(QStringLiteral("Currently selected Analysis Dataset"));
    top->addWidget(btnAnalReanalyze);
    top->addWidget(lblAnalDataHeader, 1);
    auto* body = new QHBoxLayout;
    lbAnalSects = new QListWidget(tsAnal);
    lbAnalSects->setObjectName(QStringLiteral("lbAnalSects"));
    lbAnalSects->setFixedWidth(300);
    // names are read whole: the list widens to them (fitSectionList), and wraps what is wider still
    lbAnalSects->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbAnalSects->setWordWrap(true);
    lbAnalSects->setResizeMode(QListView::Adjust);
    auto* mid = new QVBoxLayout;
    sgAnal = &fAnalGrid;
    sgAnalView = new TStringGridView(sgAnal, tsAnal);
    sgAnalView->setObjectName(QStringLiteral("sgAnal"));
    sgAnalView->setToolTip(
        QStringLiteral("Click to display item-specific information below the table (where relevant)"));
    sgAnalView->OnSelectCell = [this](int col, int row) { sgAnalSelectCell(col, row); };
    // the columns follow the grid's width, as the section list widens or the window is resized
    new TAfterResize(sgAnalView, [this] {
        // This can fire while the page holds no section, so a grid with only a header row or an
        // empty first cell is left alone.
        if (sgAnal->RowCount() > 1 && !sgAnal->Cells(0, 0).isEmpty()) AutoSizeResultColumns(*sgAnal);
    });
    lblAnalHelp = new QLabel(tsAnal);
    lblAnalHelp->setObjectName(QStringLiteral("lblAnalHelp"));
    lblAnalHelp->setToolTip(QStringLiteral("Explanation of selected Data-Item"));
    lblAnalHelp->setWordWrap(true);
    lblAnalHelp->setTextFormat(Qt::PlainText);
    lblAnalHelp->setMinimumHeight(60);
    lblAnalHelp->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mid->addWidget(sgAnalView, 1);
    mid->addWidget(lblAnalHelp);
    lbAnalStats = new QListWidget(tsAnal);
    lbAnalStats->setObjectName(QStringLiteral("lbAnalStats"));
    lbAnalStats->setFixedWidth(300);
    // The delegate gets the address of fSpaceScale, the same field LoadSpaceUsedStats passes to
    // the loader, so a reload needs no new delegate.
    lbAnalStats->setItemDelegate(new TSpaceDelegate(lbAnalStats, &fSpaceScale));
    body->addWidget(lbAnalSects);
    body->addLayout(mid, 1);
    body->addWidget(lbAnalStats);
    v->addLayout(top);
    v->addLayout(body, 1);
    connect(btnAnalReanalyze, &QPushButton::clicked, this, [this] { btnAnalReanalyzeClick(); });
    connect(lbAnalSects, &QListWidget::itemClicked, this, [this] { lbAnalSectsClick(); });
    connect(lbAnalStats, &QListWidget::itemClicked, this, [this] { lbAnalStatsClick(); });

    mmnuDatabaseAnalyze1 = kvdmain::childByCaption(mmnuDatabase, QStringLiteral("Analyze All Tables..."));
    mmnuDatabaseReIndex1 = kvdmain::childByCaption(mmnuDatabase, QStringLiteral("Re-shape All Indices..."));
    // Both items share one handler and are told apart by tag: with both found, ANALYZE gets 0 and
    // REINDEX gets 1, the value btnAnalyzeClick tests for. Changing the order of the list below
    // would swap the two commands.
    int tag = 0;
    for (TMenuItem* m : {mmnuDatabaseAnalyze1, mmnuDatabaseReIndex1}) {
        if (!m) continue;
        m->SetTag(tag++);
        m->SetOnClick([this](QObject* s) { btnAnalyzeClick(s); });
        m->setEnabled(true);
    }
}

void TfrmKvdMain::btnAnalReanalyzeClick()
{
    // 1
    if (sqlFile.isEmpty() || !sql || !sql->IsOpen()) {
        SetStatus(QStringLiteral("No active Database to Analyze..."));
        return;
    }
    // Window events still run during the analysis, so a second click can arrive here before the
    // first call has returned. The flag turns it away.
    if (fAnalyzerRunning || busyRefused()) return;
    // the analyzer reads the file from outside, and its table import needs a transaction of its own
    if (sql->Handle() && !sqlite3_get_autocommit(sql->Handle())) {
        SetStatus(kAnalyzeInTransaction);
        return;
    }
    const QString program = KvdAnalyzerRun::FindAnalyzer();
    if (program.isEmpty()) {
        SetStatus(QStringLiteral("Analyzer Error: Software (sqlite3_analyzer) not found..."));
        return;
    }
    // 5-7: the process runs while the window keeps its events
    QPointer<TKProgress> prg =
        ShowProgress(QStringLiteral("Analyzing Database (") + EntryNameOnly(sqlFile) + QStringLiteral(")..."), false,
                     false, false, true, 0x458898, 0x224450);
    // The progress window can go away while the analysis runs. The QPointer then becomes null, so
    // it is tested before each use, in Tick as well.
    if (prg) {
        prg->SetfontColor(0xE0F4F8);
        prg->advance(0, 0, QStringLiteral("Requesting Database Analysis..."));
    }
    TAnalyzerPorts ports;
    // Tick holds prg by reference, so these ports must not be used after this function returns.
    ports.Tick = [&prg](double f, bool started) {
        if (prg)
            prg->advance(0, f, started ? QStringLiteral("Reading Database Analysis (This may take a while)")
                                       : QStringLiteral("Requesting Database Analysis..."));
    };
    // Ends the run early on a stop request or when the window is waiting to be freed.
    ports.Stop = [this] { return fAnalyzerStop || fFreePending; };
    fAnalyzerRunning = true;
    // Cleared before the start, or a stop left over from an earlier run would end this one at
    // once.
    fAnalyzerStop = false;
    TAnalyzerRun r;
    {
        TPromptWait wait;
        r = KvdAnalyzerRun::RunAnalyzer(program, sqlFile, {100, AnalyzerStartMs, AnalyzerFinishMs}, ports);
    }
    // Reset ahead of the outcome checks, so that none of the early returns below leaves the button
    // refusing further runs.
    fAnalyzerRunning = false;
    if (prg) prg->endProgress();
    // A stopped run ends without a message, and a window about to be freed is not touched further.
    if (r.Outcome == TAnalyzerOutcome::Stopped || fFreePending) return;
    if (r.Outcome == TAnalyzerOutcome::NoStart) {
        SetStatus(QStringLiteral("Analisys Error: Analyzer did not respond in a timely manner..."));
        return;
    }
    if (r.Outcome == TAnalyzerOutcome::NoFinish) {
        SetStatus(QStringLiteral("Analisys Error: Analyzer did not complete in a timely manner..."));
        return;
    }
    // 8: a failed run keeps the last report
    if (r.Report.Count() < 2) {
        SetStatus(QStringLiteral("Analisys Error: Could not read Analyzer Output..."));
        return;
    }
    // the lines are shared, not copied
    dba = r.Report;
    r.Report.Clear();
    SaveDataSet(dba, QStringLiteral("DBA_") + fFileID);
    LoadAnalysis();
    // If main already has space_used, it is refreshed without asking; the question comes up only
    // when the table would be new.
    const bool store = sql->TableExists(QStringLiteral("space_used"), QStringLiteral("main")) ||
                       kvdmain::askYesNo(QStringLiteral("Databse Analysis Success"),
                                         QStringLiteral("Store additional usage info in table \"space_used\"?"), 30);
    if (store) ImportAnalysisTable();
    // LoadAnalysis may already have filled the space list, but from the table as it was before the
    // import, so it is read again here.
    LoadSpaceUsedStats();
    PageControl1->setCurrentWidget(tsAnal);
}

bool TfrmKvdMain::GetAnalysisSection(int Section, TStringList& List)
{
    // The namespace has to be spelled out: inside the class the bare name finds this method first,
    // not the free function.
    return KvdAnalysisReport::GetAnalysisSection(dba, Section, List);
}

void TfrmKvdMain::LoadAnalysis()
{
    ClearGrid(*sgAnal, true, false);
    lbAnalSects->clear();
    lbAnalStats->clear();
    lblAnalHelp->clear();
    lblAnalDataHeader->clear();
    const QStringList sections = AnalysisSections(dba);
    // A report without sections leaves the whole page blank, the space list included.
    if (sections.isEmpty()) return;
    lbAnalSects->addItems(sections);
    lbAnalSects->setCurrentRow(0);
    // Setting the current row from code does not emit itemClicked, so the handler is called by
    // hand to fill the grid.
    lbAnalSectsClick();
    // the grid's natural widths (no room to fill) tell what the section list may take
    const int client = sgAnal->ClientWidth();
    // The real client width is put back once the natural column widths have been added up.
    sgAnal->SetClientWidth(0);
    AutoSizeResultColumns(*sgAnal);
    int grid = 2 * sgAnalView->frameWidth() + sgAnalView->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, sgAnalView);
    for (int c = 0; c < sgAnal->ColCount(); ++c) grid += sgAnal->ColWidths(c);
    sgAnal->SetClientWidth(client);
    // the page's margins and spacing around the three
    fitSectionList(lbAnalSects, width() - 4 - 44 - 12 - lbAnalStats->width() - grid);
    // Runs the layout now instead of at the next event, so that the viewport width read next
    // already reflects the section list's new width.
    if (tsAnal->layout()) tsAnal->layout()->activate();
    sgAnal->SetClientWidth(sgAnalView->viewport()->width());
    AutoSizeResultColumns(*sgAnal);
    LoadSpaceUsedStats();
}

void TfrmKvdMain::ShowAnalysisSection(const QString& Title, const QString& Name)
{
    ClearGrid(*sgAnal, true, false);
    lblAnalDataHeader->setText(Title + Name);
    const QList<TAnalysisRow> rows = AnalysisSectionRows(dba, Title, Name);
    // Without rows the grid stays cleared under the new heading.
    if (!rows.isEmpty()) {
        TStringList lines;
        lines.Add(QStringLiteral("Measured Item,Value,Relative"));
        for (const TAnalysisRow& r : rows) {
            TStringList f;
            f.Add(r.Item);
            f.Add(r.Value);
            f.Add(r.Relative);
            lines.Add(StringsToCSVLine(f, u','));
        }
        CSVToGrid(*sgAnal, lines, u',');
        AutoSizeResultColumns(*sgAnal);
    }
}

void TfrmKvdMain::lbAnalSectsClick()
{
    if (QListWidgetItem* it = lbAnalSects->currentItem()) ShowAnalysisSection(it->text(), QString());
}

void TfrmKvdMain::sgAnalSelectCell(int ACol, int ARow)
{
    // Help belongs to the item names in the first column. A click on the header row or on a value
    // keeps the text already shown.
    if (ACol == 0 && ARow > 0) ShowAnalysisCellHelp(sgAnal->Cells(0, ARow));
}

void TfrmKvdMain::ShowAnalysisCellHelp(const QString& Item)
{
    lblAnalHelp->setText(AnalysisItemHelp(dba, Item));
}

void TfrmKvdMain::LoadSpaceUsedStats()
{
    lbAnalStats->clear();
    if (!sql || !sql->IsOpen()) return;
    QList<TSpaceItem> items;
    if (!KvdAnalysisReport::LoadSpaceUsedStats(*sql, items, fSpaceScale)) return;
    // Hidden while it fills, so the list is not repainted item by item.
    lbAnalStats->hide();
    for (const TSpaceItem& it : items) lbAnalStats->addItem(it.Text);
    lbAnalStats->show();
}

bool TfrmKvdMain::ImportAnalysisTable()
{
    lblAnalHelp->clear();
    // With no report loaded or no database object this returns false without a status message.
    if (dba.Count() == 0 || !sql) return false;
    SetStatus(QStringLiteral("Importing Anaysis Table..."));
    QString err;
    bool ok = false;
    {
        TPromptWait wait;
        ok = KvdAnalysisReport::ImportAnalysisTable(*sql, dba, err);
    }
    if (!ok) {
        SetStatus(QStringLiteral("Import Error: ") + err);
        return false;
    }
    // The import writes a table, so the schema shown by the window is read again.
    RefreshSchema();
    SetStatus(QStringLiteral("Analysis Table Import Success"));
    SetStatus(QString());
    return true;
}

void TfrmKvdMain::lbAnalStatsClick()
{
    QListWidgetItem* it = lbAnalStats->currentItem();
    if (!it) return;
    QStringList sections;
    for (int i = 0; i < lbAnalSects->count(); ++i) sections << lbAnalSects->item(i)->text();
    // Matches the clicked table or index to a report section by its text. A negative result means
    // no section fits, and the page stays as it is.
    const int i = SpaceItemSection(it->text(), sections);
    if (i < 0) return;
    lbAnalSects->setCurrentRow(i);
    lbAnalSectsClick();
}

void TfrmKvdMain::btnAnalyzeClick(QObject* Sender)
{
    if (busyRefused()) return;
    const bool reindex = senderTag(Sender) == 1;
    const QString stmt = reindex ? QStringLiteral("REINDEX") : QStringLiteral("ANALYZE");
    const QString what = reindex ? QStringLiteral("recreate all Indices on All attached Database Tables")
                                 : QStringLiteral("Analyze all Attached Databases and write statistics to the "
                                                  "\"sqlite_stat1\" Table");
    if (!kvdmain::askYesNo(stmt + QStringLiteral(" all..."), QStringLiteral("This will ") + what + QStringLiteral(". Continue?"),
                           30))
        return;
    SetStatus(QStringLiteral("Executing..."));
    bool ok = false;
    {
        TPromptWait wait;
        // Without a name after it, either statement covers the main database and the attached
        // ones, as the question above says.
        ok = sql->Execute(stmt);
    }
    if (!ok) {
        SetStatus(sql->LastError());
        return;
    }
    // ANALYZE may have just created sqlite_stat1, so the schema is refreshed before that table is
    // selected.
    RefreshSchema();
    // the table's own messages come first, the outcome stays on the status line
    if (!reindex) SelectTable(QStringLiteral("sqlite_stat1"), QString());
    SetStatus(reindex ? QStringLiteral("Re-Index Success.") : QStringLiteral("Analyze Success."));
}
