// The database window's query road: running SQL, the results it shows, the status line,
// the progress window and the schema refresh.
#include "KvdMain.h"
#include "KvdProjects.h"
#include "KvdTablePage.h"
#include "KvdMainParts.h"
#include "TStringGridView.h"

#include "Graphics.h"
#include "KMessg.h"
#include "KProgress.h"
#include "KvdProgram.h"
#include "KvdQueryRun.h"
#include "KvdSQLHiliter.h"
#include "SynCompletion.h"
#include "StdTools.h"
#include "StdToolsGridFill.h"
#include "SynEdit.h"
#include "SysUtils.h"
#include "TMenuItem.h"
#include "TPanel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>
#include <cmath>

namespace {
// The results grid's row height; the header band is 1.6 times as high.
constexpr int ResultsRowHeight = 22;
// Events run at least this often while a query reports progress, between the progress
// window's own repaints.
constexpr qint64 QueryEventsMs = 100;

void runEventsIfDue()
{
    static QElapsedTimer since;
    if (since.isValid() && since.elapsed() < QueryEventsMs) return;
    QCoreApplication::processEvents();
    since.start();
}
}  // namespace

int TfrmKvdMain::senderTag(QObject* Sender)
{
    if (auto* m = qobject_cast<TMenuItem*>(Sender)) return int(m->Tag());
    return Sender ? Sender->property("Tag").toInt() : 0;
}

void TfrmKvdMain::connectQueryRoad()
{
    struct Run { QPushButton* button; TMenuItem* item; int tag; };
    const Run runs[] = {{btnQry, mmnuRunQuery, 0}, {btnExplain, mmnuExplainQuery, 1}, {btnQryPlan, mmnuQueryPlan, 2},
                        {btnQrySelected, nullptr, 10}};
    for (const Run& r : runs) {
        r.button->setProperty("Tag", r.tag);
        connect(r.button, &QPushButton::clicked, this, [this, b = r.button] { btnQryClick(b); });
        if (r.tag != 10) r.button->setEnabled(true);
        if (r.item) {
            r.item->SetOnClick([this](QObject* s) { btnQryClick(s); });
            r.item->setEnabled(true);
        }
    }
    connect(memQry, &QsciScintilla::textChanged, this, [this] { memQryChange(); });
    connect(memQry, &QsciScintilla::selectionChanged, this, [this] { memQrySelectionChange(); });
    lblStatus->setAutoFillBackground(true);
    memQryChange();
}

void TfrmKvdMain::SetStatus(const QString& Text)
{
    const TStatusColors c = StatusColorsOf(Text, pnlHeader->Color());
    QPalette p = lblStatus->palette();
    // the colour's own hue, darkened or lightened as far as its background needs
    p.setColor(QPalette::WindowText, ReadableOn(ColorToQColor(c.Font), {ColorToQColor(c.Back)}));
    p.setColor(QPalette::Window, ColorToQColor(c.Back));
    lblStatus->setPalette(p);
    lblStatus->setToolTip(QString());
    lblStatus->setText(Text);
    placeStatusLine();
}

void TfrmKvdMain::placeStatusLine()
{
    // one line keeps the row's height (a box of 24 pixels, or the font's line where that is
    // taller); each further line, up to the label's most, adds a line of the font
    constexpr int LineBox = 24, RowHeight = 81;
    const QRect at = lblStatus->geometry();
    // until the row is laid out, its width says nothing: the label keeps the width it has
    const int w = Panel17->testAttribute(Qt::WA_Resized) ? std::max(1, Panel17->width() - at.x() - 4) : at.width();
    const int lines = std::clamp(lblStatus->LineCount(w), 1, lblStatus->MaxLines());
    const int h = std::max(LineBox, lblStatus->LineHeight()) + (lines - 1) * lblStatus->LineHeight();
    lblStatus->setGeometry(at.x(), at.y(), w, h);
    Panel17->setFixedHeight(std::max(RowHeight, at.y() + h + 3));
}

QString TfrmKvdMain::LimitClause(int Kind) const
{
    return LimitClauseOf(Kind, fQryLimit, fEdtLimit);
}

bool TfrmKvdMain::CheckQueryKind(QString& SQL, bool& IsRowQuery, bool& IsSchemaChange, bool AskConfirm)
{
    return ::CheckQueryKind(SQL, IsRowQuery, IsSchemaChange, AskConfirm, fSkipHist,
                            kvdmain::askYesNo);
}

void TfrmKvdMain::memQryChange()
{
    QString text = memQry->Text();
    bool isRowQuery = false, isSchemaChange = false;
    CheckQueryKind(text, isRowQuery, isSchemaChange, false);
    btnQryToFile->setEnabled(isRowQuery);
    mmnuQryExport->setEnabled(isRowQuery);
    memQrySelectionChange();
}

void TfrmKvdMain::memQrySelectionChange()
{
    btnQrySelected->setEnabled(memQry->SelAvail());
}

void TfrmKvdMain::CloseQueryPrep()
{
    if (fQueryPrep) fQueryPrep->closeDisplay();
    fQueryPrep = nullptr;
}

void TfrmKvdMain::EndQueryProgress()
{
    if (fQryProgress) fQryProgress->endProgress();
    fQryProgress = nullptr;
}

bool TfrmKvdMain::runUnderQueryProgress(const std::function<bool()>& Run)
{
    fShowProgress = true;
    bool ok = false;
    {
        TPromptWait wait;
        ok = Run();
    }
    fShowProgress = false;
    CloseQueryPrep();
    EndQueryProgress();
    return ok;
}

void TfrmKvdMain::QueryProgress(TSQLite3Database*, qint64 iDone, qint64 iTotal, bool& cancelled)
{
    // 1-2
    cancelled = false;
    CloseQueryPrep();
    if (!fShowProgress) {
        if (fQryProgress) EndQueryProgress();
        return;
    }
    // 3: a window closed elsewhere has left its pointer empty
    auto open = [this](const char* Header) {
        if (!fQryProgress)
            fQryProgress = ShowProgress(QString::fromLatin1(Header), false, true, false, true, -1, -1);
    };
    QPointer<TKProgress> prg;
    if (iDone == 0 && iTotal <= 1) {
        // 4: preparation, the bar sweeping 0 .. 10 % once a second
        open("Executing Query - Please wait...");
        prg = fQryProgress;
        const double secs = double(QDateTime::currentMSecsSinceEpoch() % 1000) / 1000.0;
        cancelled = !prg->advanceIfNotCancelled(secs / 10, secs / 10, QStringLiteral("Preparation..."));
    } else if (iDone < iTotal) {
        // 5
        open("Querying Database - Please wait...");
        prg = fQryProgress;
        const QString line = iDone > 0 ? QStringLiteral("Progress estimated  -  Total Results:  ") + QString::number(iDone)
                                       : QStringLiteral("Progress estimated  -  not to scale )");
        const double v = double(iDone) / double(iTotal);
        cancelled = !prg->advanceIfNotCancelled(v, v, line);
    } else {
        // 6; events run once more while the connection is still busy, so filling and
        // showing the grid starts a fresh interval
        EndQueryProgress();
        QCoreApplication::processEvents();
        return;
    }
    runEventsIfDue();
    // the window may have gone while events ran; a Cancel pressed meanwhile still counts
    if (prg && prg->isCancelled()) cancelled = true;
}

namespace {
// The grid, filled while hidden, sized, its header band raised, then shown.
void showResultCells(TfrmKvdMain& W, TGridRows Cells)
{
    W.sgResultsView->hide();
    // the fill, the widths and the header height reach the view as one layout change
    W.sgResults->BeginUpdate();
    CellsToGrid(*W.sgResults, std::move(Cells));
    W.AutoSizeResultColumns(*W.sgResults);
    W.sgResults->SetRowHeights(0, int(std::trunc(ResultsRowHeight * 1.6)));
    W.sgResults->EndUpdate();
    W.sgResultsView->show();
}
}  // namespace

void TfrmKvdMain::redrawResultLineNos(bool On)
{
    if (fResultFacts.Cols <= 0 || fResultLineNos == On) return;
    QList<QStringList> cells = ResultCellsOf(*sgResults, fResultFacts);
    SetLineNoColumn(cells, fResultFacts, On);
    fResultLineNos = On;
    showResultCells(*this, TGridRows(cells));
    closeResultsFilter();
}

bool TfrmKvdMain::runRowsToGrid(const QString& SQL, qint64& RowsRead, bool& Cut)
{
    TQueryPorts ports;
    ports.Progress = [this](TSQLite3Database* s, qint64 d, qint64 t, bool& c) { QueryProgress(s, d, t, c); };
    TQueryRows rows;
    const int lineNos = mnuSettingsResultLineNos1->isChecked() ? 1 : -1;
    RowsRead = 0;
    Cut = false;
    if (!QueryRowsToCells(*sql, SQL, lineNos, rows, ports)) {
        SetStatus(QStringLiteral("Error: ") + sql->LastError());
        return false;
    }
    RowsRead = rows.RowCount();
    Cut = rows.Cut;
    fLastSuccQry = SQL;
    keepResultFacts(&rows);
    showResultCells(*this, std::move(rows.Cells));
    mnuResultsMakeView1->setEnabled(true);
    closeResultsFilter();
    return true;
}

bool TfrmKvdMain::busyRefused()
{
    if (!sql->IsBusy()) return false;
    // the running statement keeps its progress window and Cancel
    SetStatus(QStringLiteral("Error: Busy executing a prior Query..."));
    return true;
}

void TfrmKvdMain::btnQryClick(QObject* Sender)
{
    // 1
    int R = -1;
    const QModelIndex cur = sgResultsView->currentIndex();
    if (cur.isValid()) R = sgResultsView->GridModel()->GridRow(cur.row());
    const int col = cur.isValid() ? cur.column() : 0;
    sgResults->SetRowCount(2);
    // 2
    if (busyRefused()) return;
    // 3-5
    ClearGrid(*sgResults, true, false);
    keepResultFacts(nullptr);
    fSelectedEnumerationLost = true;
    SetStatus(QStringLiteral("Querying..."));
    mnuResultsMakeView1->setEnabled(false);
    const int L = mnuSettingsResultLineNos1->isChecked() ? 1 : -1;
    const int tag = senderTag(Sender);
    const QString P = QueryPrefixOf(tag);
    const QString Q = (tag / 10 == 1 && memQry->SelAvail() ? memQry->SelText() : memQry->Text()).trimmed();

    // this window outlives the events that run while the run waits or reports progress
    TPromptWait wait;
    TQueryPorts ports;
    ports.Ask = kvdmain::askYesNo;
    ports.Notice = [this] {
        fShowProgress = true;
        fQueryPrep = ShowNotice(QStringLiteral("Executing Query..."),
                                QStringLiteral("Please wait while preparing, this may take a while..."), 0, false);
    };
    ports.Progress = [this](TSQLite3Database* s, qint64 d, qint64 t, bool& c) { QueryProgress(s, d, t, c); };
    // 6-11
    TQueryOutcome o = RunQueryCommand(*sql, P, Q, fSkipHist, L, ports);
    // 12
    if (o.Road == TQueryRoad::None) {
        SetStatus(QStringLiteral("No Query."));
    } else if (o.Ok) {
        DrawStats();
        const qint64 rows = o.Rows.RowCount();
        const QString success = QuerySuccessText(rows, o.Rows.Cut);
        if (o.Road == TQueryRoad::Rows) {
            fLastSuccQry = o.Ran;
            keepResultFacts(&o.Rows);
            showResultCells(*this, std::move(o.Rows.Cells));
            if (R > 0 && R < sgResults->RowCount()) {
                const int modelRow = R - sgResultsView->GridModel()->RowOffset();
                sgResultsView->setCurrentIndex(sgResultsView->GridModel()->index(modelRow, col));
            }
            mnuResultsMakeView1->setEnabled(true);
            closeResultsFilter();
            if (PageControl1->currentIndex() > 2) PageControl1->setCurrentWidget(tsResults);
        }
        // a line too narrow for the cap's notice shows its short form, the whole text as its hint
        // (the room is what the panel leaves of the label in view)
        const QRect room = lblStatus->isVisible() ? lblStatus->visibleRegion().boundingRect().intersected(
                                                        lblStatus->contentsRect())
                                                  : lblStatus->contentsRect();
        const QString shown = o.Rows.Cut && lblStatus->fontMetrics().horizontalAdvance(success) > room.width()
                                  ? QuerySuccessShortText(rows)
                                  : success;
        SetStatus(shown);
        if (shown != success) lblStatus->setToolTip(success);
        AddQueryToHistory(o.Ran);
        if (o.IsSchemaChange) RefreshSchema();
    } else {
        if (o.Road == TQueryRoad::Execute) DrawStats();
        // a failure inside the user's own transaction rolls nothing back: the user ends it
        SetStatus(QStringLiteral("Error: ") + o.Error +
                  (ConnectionInTransaction(sql.get()) ? QStringLiteral(" - the transaction is still open") : QString()));
    }
    // 13
    fShowProgress = false;
    CloseQueryPrep();
    EndQueryProgress();
    mmnuResultsMakeView->setEnabled(mnuResultsMakeView1->isEnabled());
    fSkipHist = false;
}

void TfrmKvdMain::RunQueryToResults(const QString& SQL, bool SwitchToResults)
{
    if (SQL.trimmed().isEmpty() || busyRefused()) return;
    CloseQueryPrep();
    EndQueryProgress();
    fShowProgress = true;
    {
        TPromptWait wait;
        qint64 n = 0;
        bool cut = false;
        if (runRowsToGrid(SQL, n, cut)) fSelectedEnumerationLost = true;
    }
    fShowProgress = false;
    CloseQueryPrep();
    EndQueryProgress();
    if (SwitchToResults) PageControl1->setCurrentWidget(tsResults);
}

void TfrmKvdMain::QuickQueryTable(const QString& TableName, const QString& SchemaName, bool SwitchToResults,
                                  bool ForceShowInEditor)
{
    // 1-4
    if (TableName.isEmpty() || busyRefused()) return;
    const TQuickQuery X = QuickQueryOf(TableName, SchemaName, LimitClause(0));
    const bool toEditor = EditorTakesQuickQuery(memQry->Text(), X, ForceShowInEditor);
    // 5
    CloseQueryPrep();
    EndQueryProgress();
    fShowProgress = true;
    qint64 n = 0;
    bool cut = false, ok = false;
    {
        TPromptWait wait;
        ok = runRowsToGrid(X.Text, n, cut);
        if (ok) fSelectedEnumerationLost = false;
    }
    fShowProgress = false;
    CloseQueryPrep();
    EndQueryProgress();
    // 6
    if (toEditor) {
        PushQueryText(memQry->Text(), false);
        memQry->SetText(X.Text);
        memQry->SetSelStart(X.SelStart);
        memQry->SetSelLength(1);
    }
    // 7
    if (SwitchToResults) PageControl1->setCurrentWidget(tsResults);
    // 8: only a whole read of the table it names gives its count
    if (ok && RowCountIsWhole(n, fQryLimit, cut) && !curTable.isEmpty() && curTable == TableName &&
        KvdTablePage::RowCountKey(curSchema, curTable, QString()) == KvdTablePage::RowCountKey(SchemaName, TableName, QString())) {
        SetListValue(cfg, KvdTablePage::RowCountKey(curSchema, curTable, QStringLiteral("RowCount")), RowCountText(n));
        SetListFloat(cfg, KvdTablePage::RowCountKey(curSchema, curTable, QStringLiteral("RCChecked")), NowDateTime());
        ShowRowCountInfo();
    }
}

void TfrmKvdMain::RefreshSchema()
{
    // the tree stays as it is while a statement runs
    if (busyRefused()) return;
    // 1
    fQryLimit = ConfigGetInt(QStringLiteral("QryLimit"), 1000, 10, 100000);
    fEdtLimit = ConfigGetInt(QStringLiteral("EdtLimit"), 200, 10, 10000);
    KvdViewLayout::TViewClassBudget budget;
    struct Leave {
        KvdViewLayout::TViewClassBudget*& held;
        KvdViewLayout::TViewClassBudget* before;
        ~Leave() { held = before; }
    } leave{fRefreshBudget, fRefreshBudget};
    fRefreshBudget = &budget;
    // 2
    const int mode = mmnuSortAlpha->isChecked() ? 1 : mmnuSortSize->isChecked() ? 2 : 0;
    if (FillSchemaTree(mode) <= 0) SetStatus(QStringLiteral("No Tables found..."));
    // 3-5
    ReadPragmaValues();
    BuildAttachedMenu();
    updateLanguageSupport();
    SelectTable(fLastTable, QString());
}


void TfrmKvdMain::updateLanguageSupport()
{
    // the shared completion offers this database's words
    if (!frmKvdSQLHilite) return;
    frmKvdSQLHilite->SynCompletion->AddEditor(memQry);
    frmKvdSQLHilite->SynComplHist->AddEditor(memHist);
    TSynCompletionProposal* c = frmKvdSQLHilite->SynCompletion;
    frmKvdSQLHilite->updateSQLCodeCompHilite(SQLSyn1, c, sql.get(), true, true, true);
    // kept for the times this window becomes the active one again
    fComplItems = c->ItemList();
    fComplInserts = c->InsertList();
    frmKvdSQLHilite->CompletionOwner = this;
}

void TfrmKvdMain::takeCompletionWords()
{
    if (!frmKvdSQLHilite || frmKvdSQLHilite->CompletionOwner == this || fComplInserts.Count() == 0) return;
    TSynCompletionProposal* c = frmKvdSQLHilite->SynCompletion;
    c->Cancel();
    c->ItemList() = fComplItems;
    c->InsertList() = fComplInserts;
    frmKvdSQLHilite->CompletionOwner = this;
}

void TfrmKvdMain::changeEvent(QEvent* e)
{
    TKForm::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) takeCompletionWords();
}
