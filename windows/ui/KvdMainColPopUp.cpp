// The database window's column figures pop-up over the results grid's headers.
#include "Graphics.h"
#include "KvdColStats.h"
#include "KvdMain.h"
#include "TPanel.h"
#include "TStringGridView.h"
#include "TTimer.h"

#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>

namespace {
// Runs a handler on every mouse move over the watched widgets.
class TMoveWatcher : public QObject {
public:
    TMoveWatcher(QObject* parent, std::function<void()> onMove) : QObject(parent), fOnMove(std::move(onMove)) {}

protected:
    // Returning false lets the event go on to the widget, so watching changes nothing in how the
    // panel and its labels behave.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseMove) fOnMove();
        return false;
    }

private:
    std::function<void()> fOnMove;
};

// A mark's colour, moved as little as it takes to read on the panel.
void setTextColor(QLabel* l, int Color, const TPanel* Panel)
{
    const QColor pen = ReadableOn(ColorToQColor(Color), {ColorToQColor(Panel->Color())});
    l->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(pen.name()));
}
}  // namespace

// Builds the panel once, hidden, as a child of the window, and keeps the value labels in members
// for ShowColumnPopUp to fill. Being a child, it is placed in window coordinates and deleted along
// with the window.
void TfrmKvdMain::buildColPopUp()
{
    pnlColPopUp = new TPanel(this);
    pnlColPopUp->setObjectName(QStringLiteral("pnlColPopUp"));
    pnlColPopUp->SetShowCaption(false);
    pnlColPopUp->setGeometry(0, 0, 414, 230);
    // its own white, and with it its own text colour whatever the style's labels take
    pnlColPopUp->SetColor(clWhite);
    // Without tracking, Qt reports moves only while a button is held. The labels cover parts of
    // the panel and receive the moves there themselves, so each gets tracking and the filter as
    // well.
    pnlColPopUp->setMouseTracking(true);
    auto* watcher = new TMoveWatcher(this, [this] { Label19MouseMove(); });
    pnlColPopUp->installEventFilter(watcher);

    auto label = [&](const QString& text, const QRect& r, const char* name = nullptr) {
        auto* l = new QLabel(text, pnlColPopUp);
        if (name) l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(r);
        l->setMouseTracking(true);
        l->installEventFilter(watcher);
        return l;
    };
    QLabel* title = label(QStringLiteral("Result Column Info & Statistics"), QRect(10, 4, 394, 18));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    lblColPUName = label(QString(), QRect(10, 24, 250, 20), "lblColPUName");
    lblColPUName->setFont(bold);
    lblColPUType = label(QString(), QRect(270, 24, 80, 20), "lblColPUType");
    lblColPUIdx = label(QString(), QRect(360, 24, 44, 20), "lblColPUIdx");
    lblColPUComment = label(QString(), QRect(10, 44, 394, 18), "lblColPUComment");
    // two columns of caption and value
    struct Row { const char* caption; QLabel** value; const char* name; };
    const Row left[] = {{"Empty / Null:", &lblColPUNulls, "lblColPUNulls"},
                        {"Values:", &lblColPUNotNulls, "lblColPUNotNulls"},
                        {"Fill ratio:", &lblColPUFillRatio, "lblColPUFillRatio"},
                        {"Cardinality:", &lblColPUCard, "lblColPUCard"},
                        {"Narrowest:", &lblColPUNarrwest, "lblColPUNarrwest"},
                        {"Widest:", &lblColPUWidest, "lblColPUWidest"}};
    const Row right[] = {{"Min:", &lblColPUMin, "lblColPUMin"},       {"Max:", &lblColPUMax, "lblColPUMax"},
                         {"Avg:", &lblColPUAvg, "lblColPUAvg"},       {"Mean:", &lblColPUMedian, "lblColPUMedian"},
                         {"stDev:", &lblColPUStdDev, "lblColPUStdDev"}};
    // Rows are 20 pixels apart from 66: the six on the left end at 166, the five on the right at
    // 146. That leaves the right half of the row at 166 free for the three marks.
    int y = 66;
    for (const Row& r : left) {
        label(QString::fromLatin1(r.caption), QRect(10, y, 90, 18));
        *r.value = label(QString(), QRect(100, y, 100, 18), r.name);
        y += 20;
    }
    y = 66;
    for (const Row& r : right) {
        label(QString::fromLatin1(r.caption), QRect(210, y, 50, 18));
        *r.value = label(QString(), QRect(260, y, 144, 18), r.name);
        y += 20;
    }
    lblColPUIsEmpty = label(QStringLiteral("Empty"), QRect(210, 166, 50, 18), "lblColPUIsEmpty");
    lblColPUIsUnique = label(QStringLiteral("Unique"), QRect(265, 166, 60, 18), "lblColPUIsUnique");
    lblColPUisSingle = label(QStringLiteral("Singular"), QRect(330, 166, 70, 18), "lblColPUisSingle");
    for (QLabel* l : {lblColPUIsEmpty, lblColPUIsUnique, lblColPUisSingle}) l->setFont(bold);
    label(QStringLiteral("These figures are valid for the current Results only,  not all Table Data."),
          QRect(10, 192, 394, 34))
        ->setWordWrap(true);
    // Qt shows child widgets together with their parent unless they were hidden explicitly.
    pnlColPopUp->hide();

    tmrColPU = new TTimer(this);
    tmrColPU->SetEnabled(false);
    tmrColPU->SetInterval(100);
    tmrColPU->SetOnTimer([this](QObject*) { tmrColPUTimer(); });
    // Sets the indexes to -1 and the count to 0. It uses both the panel and the timer, so it has
    // to come after their creation.
    HideColumnPopUp();
}

// Starts the wait for a column's figures. A column already waiting or shown is ignored, so further
// moves within one header cell do not restart the count.
void TfrmKvdMain::HoverColumnPopUp(int ACol)
{
    if (ACol < 0 || ACol == fPUPoppedIdx || ACol >= sgResults->ColCount() || ACol == fPUHoverIdx) return;
    const bool wasShown = pnlColPopUp->isVisible();
    fPUHoverIdx = ACol;
    fPUHoverCount = 0;
    // the header cell on the screen
    QHeaderView* h = sgResultsView->horizontalHeader();
    // The view's header counts sections without the columns before ColOffset: with an offset of 1,
    // grid column 3 is section 2.
    const int section = ACol - sgResultsView->GridModel()->ColOffset();
    const QPoint topLeft = h->viewport()->mapToGlobal(QPoint(h->sectionViewportPosition(section), 0));
    const QRect cell(topLeft, QSize(h->sectionSize(section), h->height()));
    // The strip in which the cursor keeps the pop-up alive: as wide as the column, from 20 pixels
    // above the header cell down over the height of the grid view.
    fPUStayUpArea = QRect(QPoint(cell.left(), cell.top() - 20),
                          QPoint(cell.right(), cell.top() + sgResultsView->height()));
    // Centres the panel over the cell: a cell at 300 that is 80 wide, with a panel of 414, gives
    // 300 + 40 - 207 = 133. The 32 pixel gap keeps the panel above the strip, which reaches up
    // only 20.
    const QPoint at = mapFromGlobal(QPoint(cell.left() + cell.width() / 2 - pnlColPopUp->width() / 2,
                                           cell.top() - pnlColPopUp->height() - 32));
    // The inner max keeps the upper bound from falling below 0 in a window narrower than the
    // panel; std::clamp requires ordered bounds.
    pnlColPopUp->move(std::clamp(at.x(), 0, std::max(0, width() - pnlColPopUp->width())), at.y());
    tmrColPU->SetEnabled(true);
    // With a panel already up, going to another header changes the figures at once, with no new
    // wait.
    if (wasShown) ShowColumnPopUp(ACol);
}

// Runs every 100 ms while a column is hovered. The count is tested before it is raised, so ticks
// one to five bring it to 5 and the sixth shows the panel, after about 600 ms.
void TfrmKvdMain::tmrColPUTimer()
{
    // The cursor is polled because leaving the strip need not send an event to this window. Once
    // outside, hiding also stops the timer.
    if (fPUHoverIdx >= 0 && fPUStayUpArea.contains(QCursor::pos())) {
        if (fPUPoppedIdx >= 0) return;
        if (fPUHoverCount > 4) ShowColumnPopUp(fPUHoverIdx);
        ++fPUHoverCount;
    } else {
        HideColumnPopUp();
    }
}

void TfrmKvdMain::ShowColumnPopUp(int ACol)
{
    if (ACol < 0 || ACol >= sgResults->ColCount()) {
        HideColumnPopUp();
        return;
    }
    TColStats s;
    CalcColumnStats(ACol, s);
    // A column without records or without a name has nothing to show. Hiding here also takes down
    // a panel still showing another column.
    if (s.iRecords <= 0 || s.sName.isEmpty()) {
        HideColumnPopUp();
        return;
    }
    const TColStatsTexts t = ColStatsTexts(s, ACol);
    const std::pair<QLabel*, QString> texts[] = {
        {lblColPUName, t.Name},          {lblColPUComment, t.Comment},   {lblColPUCard, t.Card},
        {lblColPUWidest, t.Widest},      {lblColPUNarrwest, t.Narrowest}, {lblColPUNulls, t.Nulls},
        {lblColPUIdx, t.Idx},            {lblColPUNotNulls, t.NotNulls}, {lblColPUFillRatio, t.FillRatio},
        {lblColPUMin, t.Min},            {lblColPUMax, t.Max},           {lblColPUAvg, t.Avg},
        {lblColPUMedian, t.Mean},        {lblColPUStdDev, t.StdDev},     {lblColPUType, t.Type}};
    for (const auto& [l, text] : texts) l->setText(text);
    setTextColor(lblColPUIsEmpty, t.IsEmptyColor, pnlColPopUp);
    setTextColor(lblColPUIsUnique, t.IsUniqueColor, pnlColPopUp);
    setTextColor(lblColPUisSingle, t.IsSingleColor, pnlColPopUp);
    // Marks the column as shown: from here on the timer only watches the cursor, and
    // HoverColumnPopUp ignores this column.
    fPUPoppedIdx = ACol;
    pnlColPopUp->show();
    pnlColPopUp->raise();
}

// Returns the pop-up to its resting state. All three numbers are reset together with the timer, so
// that a later hover over the same column is not taken for one already in progress.
void TfrmKvdMain::HideColumnPopUp()
{
    pnlColPopUp->hide();
    tmrColPU->SetEnabled(false);
    fPUHoverCount = 0;
    fPUPoppedIdx = -1;
    fPUHoverIdx = -1;
}

void TfrmKvdMain::Label19MouseMove()
{
    HideColumnPopUp();
}

void TfrmKvdMain::ColPopUpMouseUp(int ACol, int ARow)
{
    // A click in the data puts the panel away. A click on the hovered header lifts the count far
    // above the limit of 4, so the next tick shows the figures without the rest of the wait.
    if (ARow > 0) HideColumnPopUp();
    else if (ARow == 0 && ACol >= 0 && ACol == fPUHoverIdx) fPUHoverCount = 1000;
}

// Gathers what the window knows about the fields and leaves the figures to the free function of
// the same name. The leading :: is needed there, as the plain name would find this member.
void TfrmKvdMain::CalcColumnStats(int Index, TColStats& Stats) const
{
    TColStatsFields f;
    for (int i = 0; i < cbSQLField->count(); ++i) f.FieldBox << cbSQLField->itemText(i);
    // the Table Structure page's fields grid: names and types, comments and defaults, references
    if (const auto* v = findChild<TStringGridView*>(QStringLiteral("sgFields")); v && v->Grid()) {
        const TStringGrid& g = *v->Grid();
        // Row 0 holds the headings and is skipped. If the grid is not found, f.Rows stays empty
        // and the figures are worked out without these details.
        for (int r = 1; r < g.RowCount(); ++r) f.Rows.append({g.Cells(1, r), g.Cells(3, r), g.Cells(5, r)});
    }
    ::CalcColumnStats(*sgResults, Index, Stats, f, QString::fromUtf8(ResultNullText));
}
