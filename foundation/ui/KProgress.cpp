/*
 * Shows a frameless progress window with one or two bars, elapsed and remaining time, and optional
 * buttons. ShowProgress builds it, and the caller then reports fractions from 0 to 1 through
 * advance. storeBar keeps the values, and repaintIfDue decides by the clock whether to redraw the
 * bars and let pending events run. The work is thus done on the caller's own thread, and buttons
 * react during those event passes. Times are held as days in a double, and endProgress finishes
 * the window's life.
 */
#include "KProgress.h"
#include "StdTools.h"
#include "Graphics.h"
#include "TPanel.h"
#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <cmath>

// Milliseconds between repaints. FormCreate reads it, so a new value counts for windows created
// afterwards.
int ProgressMinUpdateMs = 200;

namespace {
TProgressClock& clockSlot()
{
    // The static is built on first use, so a clock can be set before other globals are ready.
    static TProgressClock c;
    return c;
}

double now()
{
    // An installed clock replaces the system time; it must return days as well, because the spans
    // below are computed in days.
    if (clockSlot()) return clockSlot()();
    // Days since 1899-12-30 on the UTC time line: cheap enough for every call, and spans
    // stay right across a change of the local offset.
    return QDateTime::currentMSecsSinceEpoch() / 86400000.0 + 25569.0;
}

constexpr int kClientWidth = 680;

QLabel* label(QWidget* parent, const QString& text, int x, int y, int pixelSize = 12)
{
    auto* l = new QLabel(text, parent);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(pixelSize);
    l->setFont(f);
    l->move(x, y);
    l->adjustSize();
    return l;
}

void colorLabel(QLabel* l, int c)
{
    l->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }").arg(ColorToQColor(c).name()));
}
}

void setProgressClock(TProgressClock Clock) { clockSlot() = std::move(Clock); }

TKProgress::TKProgress(QWidget* parent) : TForm(parent)
{
    // a dialog: the window manager keeps it in front of the window that was active
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    SetPopupOwner(Application->PopupOwner(this));
    setAttribute(Qt::WA_ShowWithoutActivating);
    QFont wf(QStringLiteral("Arial"));
    wf.setPixelSize(12);
    setFont(wf);

    lblProgHeader = label(this, QString(), 28, 13, 19);
    QFont hf = lblProgHeader->font();
    hf.setItalic(true);
    lblProgHeader->setFont(hf);
    colorLabel(lblProgHeader, 0x00484040);
    lblProgItemMain = label(this, QString(), 40, 55);
    lblProgItemMain->resize(500, 18);
    bar1 = new QLabel(this);
    bar1->setGeometry(40, 76, 601, 25);
    lblProgItemSub = label(this, QString(), 40, 107);
    lblProgItemSub->resize(601, 18);
    bar2 = new QLabel(this);
    bar2->setGeometry(40, 128, 601, 19);
    lblProgElapseTimeLabel = label(this, QStringLiteral("Elapsed:"), 0, 34);
    lblProgElapseTimeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblProgElapseTimeLabel->setGeometry(429, 34, 100, 16);
    lblProgTimeElapsed = label(this, QString(), 552, 34);
    lblProgTimeElapsed->resize(120, 16);
    lblProgRemTimeLabel = label(this, QStringLiteral("Remaining:"), 0, 55);
    lblProgRemTimeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblProgRemTimeLabel->setGeometry(429, 55, 100, 16);
    lblProgTimeRem = label(this, QString(), 552, 55);
    lblProgTimeRem->resize(120, 16);

    lblOverlay = new QLabel(this);
    lblOverlay->installEventFilter(this);

    pnlButtons = new TPanel(this);
    pnlButtons->SetBevelOuter(bvNone);
    pnlButtons->SetParentBackground(true);
    pnlButtons->setGeometry(40, 0, 448, 38);
    btnCustom = new QPushButton(pnlButtons);
    btnCancel = new QPushButton(QStringLiteral("   Cancel"), pnlButtons);
    btnCustom->setObjectName("btnCustom");
    btnCancel->setObjectName("btnCancel");
    for (QPushButton* b : {btnCustom, btnCancel}) {
        b->setAutoDefault(false);
        b->resize(224, 38);
    }
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    // The stacking order matters: the overlay lies above the labels and bars to catch mouse drags,
    // and the button panel lies above the overlay so that clicks still reach the buttons.
    lblOverlay->raise();
    pnlButtons->raise();

    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState s) { appStateChanged(s); });
    // The width must be set before FormCreate, which uses it to centre the window.
    resize(kClientWidth, 128);
    FormCreate();
}

void TKProgress::FormCreate()
{
    // 1: the clock
    DTStart = now();
    // Zero lies far before any current date, so the first update is due at once.
    DTLast = 0;
    oneSecond = 1.0 / 86400;
    // 2: the shortest time between repaints
    ProgressMinUpdateMs = std::abs(ProgressMinUpdateMs);
    if (ProgressMinUpdateMs > 2000) ProgressMinUpdateMs = 2000;
    // The interval is turned into days: 200 ms becomes about 0.0000023. Zero switches the limit
    // off, and each accepted value then repaints.
    fMinUpdInterval = ProgressMinUpdateMs == 0 ? 0 : ProgressMinUpdateMs * oneSecond / 1000;
    // 3: not cancelled, an empty overlay
    fCancelled = false;
    lblOverlay->setText(QString());
    // 5: values and colours
    fProg1 = fProg2 = 0;
    fBackCol = 0x00F0EAE8;
    fBarCol = 0x00FA871F;
    fFontCol = 0x00686060;
    colorLabel(lblProgItemMain, fFontCol);
    colorLabel(lblProgItemSub, fFontCol);
    for (QLabel* l : {lblProgElapseTimeLabel, lblProgTimeElapsed, lblProgRemTimeLabel, lblProgTimeRem})
        colorLabel(l, 0x00484040);
    // 6: centred, a third down the monitor
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect m = s->geometry();
        move(m.left() + m.width() / 2 - width() / 2, m.top() + m.height() / 3);
    }
    // 7: the texts
    lblProgItemMain->setText(QStringLiteral("Overall Progress..."));
    lblProgItemSub->setText(QString());
}

void TKProgress::SetbackColor(int Value)
{
    // A negative value means no colour and leaves the present one in place.
    if (Value < 0) return;
    fBackCol = Value;
    update();
}

void TKProgress::SetfontColor(int Value)
{
    if (Value < 0) return;
    fFontCol = Value;
    for (QLabel* l : {lblProgHeader, lblProgItemMain, lblProgItemSub, lblProgElapseTimeLabel, lblProgTimeElapsed,
                      lblProgRemTimeLabel, lblProgTimeRem})
        colorLabel(l, Value);
}

// An unchanged value returns before layout, so setting a switch to what it already holds does not
// arrange the window.
#define LODESTAFF_PROGRESS_SWITCH(Name, Field) \
    void TKProgress::Set##Name(bool Value)     \
    {                                          \
        if (Field == Value) return;            \
        Field = Value;                         \
        layout();                              \
    }
LODESTAFF_PROGRESS_SWITCH(dualBars, fDualBars)
LODESTAFF_PROGRESS_SWITCH(timeRemainVisible, fShowRemain)
LODESTAFF_PROGRESS_SWITCH(timeElapseVisible, fShowElapse)
LODESTAFF_PROGRESS_SWITCH(customBtnVisible, fShowCustom)
LODESTAFF_PROGRESS_SWITCH(canCancel, fCancelable)
#undef LODESTAFF_PROGRESS_SWITCH

void TKProgress::layout()
{
    // 1: what the switches show
    lblProgRemTimeLabel->setVisible(fShowRemain);
    lblProgTimeRem->setVisible(fShowRemain);
    lblProgElapseTimeLabel->setVisible(fShowElapse);
    lblProgTimeElapsed->setVisible(fShowElapse);
    btnCustom->setVisible(fShowCustom);
    btnCancel->setVisible(fCancelable);
    bar2->setVisible(fDualBars);
    // 2: one bar or two
    const int y = bar2->y();
    // The y above is a fixed base, since layout does not move bar 2, and repeated calls give the
    // same result. With two bars extra is 19 + 21 = 40: the button row starts at 168 and the
    // window is 168 + 38 + 12 = 218 high. With one bar they are 128 and 178, or 128 high without
    // buttons.
    int extra = 0;
    if (fDualBars) {
        lblProgItemMain->setVisible(true);
        lblProgItemSub->move(lblProgItemSub->x(), y - 21);
        extra = bar2->height() + 21;
    } else {
        lblProgItemMain->setVisible(false);
        lblProgItemSub->move(lblProgItemSub->x(), lblProgItemMain->y());
    }
    // 3: the button row, right-aligned under bar 1
    int buttons = 0;
    if (fShowCustom || fCancelable) {
        const int rowW = (fShowCustom ? btnCustom->width() : 0) + (fCancelable ? btnCancel->width() : 0);
        pnlButtons->setGeometry(bar1->x() + bar1->width() - rowW, y + extra, rowW, pnlButtons->height());
        // Buttons are placed from the right edge inwards, so Cancel is rightmost. Both together
        // make a row 448 wide that starts at 40 + 601 - 448 = 193.
        int x = rowW;
        if (fCancelable) { x -= btnCancel->width(); btnCancel->move(x, 0); }
        if (fShowCustom) { x -= btnCustom->width(); btnCustom->move(x, 0); }
        pnlButtons->setVisible(true);
        buttons = pnlButtons->height() + 12;
    } else {
        pnlButtons->setVisible(false);
        // The hidden panel is still moved, because the overlay's height below is taken from its
        // position.
        pnlButtons->move(pnlButtons->x(), y + extra);
    }
    // 4: the window height
    setFixedSize(kClientWidth, y + extra + buttons);
    lblOverlay->setGeometry(0, 0, kClientWidth, std::max(0, pnlButtons->y() - 2));
}

void TKProgress::advance(double NewSubProgress, double NewMainProgress, const QString& CurDescr)
{
    if (!CurDescr.isEmpty()) lblProgItemSub->setText(CurDescr);
    bool stored = false;
    if (fDualBars) {
        // Both bars are stored before the results are combined, so a refused value for one does
        // not keep the other from being stored. A caller can pass a negative number to leave a bar
        // as it is.
        const bool main = storeBar(0, NewMainProgress);
        stored = storeBar(1, NewSubProgress) || main;
    } else {
        // With a single bar the larger value counts. It goes into both fractions, so bar 2 agrees
        // if it is switched on later.
        const double v = std::max(NewSubProgress, NewMainProgress);
        stored = storeBar(0, v) && storeBar(1, v);
    }
    // both bars in one repaint, after one look at the clock
    if (stored) repaintIfDue();
}

bool TKProgress::advanceIfNotCancelled(double NewSubProgress, double NewMainProgress, const QString& CurDescr)
{
    advance(NewSubProgress, NewMainProgress, CurDescr);
    // Asked after advance, so that whatever the event pass changed is already counted.
    return !isCancelled();
}

TKProgress::~TKProgress() = default;

void TKProgress::showEvent(QShowEvent* e)
{
    // The wait object exists while the window is shown: made here unless one is held, and released
    // by hideEvent.
    if (!fWait) fWait = std::make_unique<TPromptWait>();
    TForm::showEvent(e);
}

void TKProgress::hideEvent(QHideEvent* e)
{
    fWait.reset();
    TForm::hideEvent(e);
}

void TKProgress::endProgress()
{
    hide();
    // Deletion waits for the event loop, so a handler of this window may call this and still
    // return. The caller must drop its pointer afterwards.
    deleteLater();
}

double TKProgress::getTimeElapsed() const { return now() - DTStart; }

double TKProgress::getTargetTime() const
{
    // The estimate assumes a steady pace: 30 seconds spent at a fraction of 0.25 put the end 120
    // seconds after the start, plus one second. The lower limit keeps the elapsed time above zero.
    // Bar 1 is used if it has progress, else bar 2; with neither the result is 0, meaning no
    // estimate.
    const double e = std::max(now() - DTStart, 0.00001);
    double p = fProg1;
    if (p <= 0) p = fProg2;
    if (p <= 0) return 0;
    return DTStart + e / p + oneSecond;
}

double TKProgress::getTimeRemain() const
{
    const double t = getTargetTime();
    // The test against 2 tells a real date, a number in the tens of thousands, from the 0 that
    // means no estimate. The result can be negative once the target has passed.
    return t > 2.0 ? t - now() : 0;
}

void TKProgress::setOverallProgressDescription(const QString& newDescription)
{
    lblProgItemMain->setText(newDescription);
}

QString TKProgress::FormatSpan(double Days)
{
    if (!(Days > 0)) Days = 0;   // a span cannot be negative (an estimate already passed)
    // Only the part of a day is kept, so 1.5 days reads 12 hours. The last remainder turns a
    // fraction that rounds up to a full day into 0. For example, 0.0625 days is 5400000 ms and
    // gives 01h - 30m - 00s.
    const qint64 ms = std::llround((Days - std::floor(Days)) * 86400000.0) % 86400000;
    const qint64 s = ms / 1000;
    return QStringLiteral("%1h - %2m - %3s")
        .arg(s / 3600 % 24, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

void TKProgress::setBar(int Index, double Value)
{
    if (storeBar(Index, Value)) repaintIfDue();
}

bool TKProgress::storeBar(int Index, double Value)
{
    // A refused value leaves the old fraction standing. Values above 1 are kept here and limited
    // when the bar is painted.
    if (Value < 0 || std::isnan(Value)) return false;
    if (Index == 0) fProg1 = Value;
    else fProg2 = Value;
    return true;
}

void TKProgress::repaintIfDue()
{
    // 1: at most once per interval
    const double t = now();
    // A skipped call loses nothing but the drawing: the stored fractions appear at the next update
    // that is due.
    if (fMinUpdInterval > 0 && !(t > DTLast + fMinUpdInterval)) return;
    // 2: the elapsed and remaining times
    DTLast = t;
    lblProgTimeElapsed->setText(FormatSpan(t - DTStart));
    lblProgTimeRem->setText(FormatSpan(getTimeRemain()));
    lblProgTimeElapsed->adjustSize();
    lblProgTimeRem->adjustSize();
    // 3: the bars
    paintBar(bar1, fProg1, fBarText1);
    if (fDualBars) paintBar(bar2, fProg2, fBarText2);
    // 4: let pending events run once
    QCoreApplication::processEvents();
}

void TKProgress::paintBar(QLabel* Bar, double Fraction, QString& Text)
{
    // W, H: bar size; x: done fraction; D: done width; A, B: done and remaining colours
    // 1: the done width
    const int W = Bar->width(), H = Bar->height();
    if (W <= 0 || H <= 0) return;
    // NaN is replaced first, because clamp would let it through and the conversion to int below
    // would be undefined.
    const double x = std::clamp(std::isnan(Fraction) ? 0.0 : Fraction, 0.0, 1.0);
    // A bar 601 wide at 0.5 has 300 done columns and 301 remaining ones.
    const int D = int(std::trunc(W * x));
    const int A = fBarCol, B = BlendColors(fBarCol, 0xFFFFFF, 0.8);
    // 2: the tints the rows fade from
    const int lightA = BlendColors(A, 0xFFFFFF, 0.4), darkB = BlendColors(B, 0, 0.2);
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // 3: each row fades toward the bar colours (t: 0 .. 0.5)
    for (int i = 0; i < H; ++i) {
        // For 25 rows t ends at 24 / 25 / 2 = 0.48, so the bottom row is still a little short of
        // halfway to the bar colour.
        const double t = double(i) / H / 2;
        // a row of pixels filled: the pixels of a one-pixel line, without the line's stroking
        if (D > 0) p.fillRect(QRect(0, i, D, 1), ColorToQColor(BlendColors(lightA, A, t)));
        if (D < W) p.fillRect(QRect(D, i, W - D, 1), ColorToQColor(BlendColors(darkB, B, t)));
    }
    // 4: the frame
    p.setPen(ColorToQColor(0x00C0C0C0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, W - 1, H - 1);
    // 5: the percentage, centred
    Text = QString::number(x * 100, 'f', 1) + QLatin1Char('%');
    p.setFont(font());
    p.setPen(Qt::white);
    const QFontMetrics fm(font());
    p.drawText(W / 2 - fm.horizontalAdvance(Text) / 2, H / 2 - fm.height() / 2 + fm.ascent(), Text);
    // The painter must let go of the image before it is converted. The label then keeps the pixmap
    // and can redraw itself without another call here.
    p.end();
    Bar->setPixmap(QPixmap::fromImage(img));
}

void TKProgress::paintEvent(QPaintEvent*) { FormPaint(); }

void TKProgress::FormPaint()
{
    QPainter p(this);
    const int W = width(), H = height();
    const int light = BlendColors(fBackCol, 0xFFFFFF, 0.4);
    p.fillRect(rect(), ColorToQColor(fBackCol));
    // The rows start at 2 and end at H - 3, which leaves room for the two one-pixel frames drawn
    // afterwards.
    for (int b = 2; b <= H - 3; ++b) p.fillRect(QRect(2, b, W - 4, 1), ColorToQColor(BlendColors(light, fBackCol, double(b) / H)));
    p.setBrush(Qt::NoBrush);
    p.setPen(ColorToQColor(fFontCol));
    p.drawRect(0, 0, W - 1, H - 1);
    p.setPen(ColorToQColor(BlendColors(fFontCol, fBackCol, 0.3)));
    p.drawRect(1, 1, W - 3, H - 3);
}

bool TKProgress::eventFilter(QObject* watched, QEvent* e)
{
    const bool mouse = e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseMove
                    || e->type() == QEvent::MouseButtonRelease;
    if (watched == lblOverlay && mouse) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (e->type() == QEvent::MouseButtonPress && me->button() == Qt::LeftButton) {
            fDraggingForm = true;
            // The press point is kept in overlay coordinates. The overlay travels with the window,
            // so each move shifts by the difference: pressed at 50, 10 and now at 58, 13 moves the
            // window by 8, 3.
            fDragPos = me->position().toPoint();
        } else if (e->type() == QEvent::MouseMove && fDraggingForm) {
            move(pos() + me->position().toPoint() - fDragPos);
        } else if (e->type() == QEvent::MouseButtonRelease) {
            fDraggingForm = false;
        }
    }
    return TForm::eventFilter(watched, e);
}

void TKProgress::appStateChanged(Qt::ApplicationState State)
{
    // A hidden window is left alone, since the show at the end would bring it back.
    if (!isVisible()) return;
    const bool onTop = State == Qt::ApplicationActive;
    // Changing the flag makes Qt hide the window, so this is done only when the state differs.
    // That is also why the position is saved, restored and followed by show.
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == onTop) return;
    const QPoint at = pos();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    move(at);
    show();
}

TKProgress* ShowProgress(const QString& Header, bool DualBars, bool CanCancel, bool TimeRemainVisible,
                         bool TimeElapseVisible, int BarColor, int BackColor)
{
    // The window has no parent to delete it, so the caller has to end it with endProgress.
    auto* f = new TKProgress();
    f->lblProgHeader->setText(Header);
    // The label was sized for an empty text and would cut the header off.
    f->lblProgHeader->adjustSize();
    f->SettimeRemainVisible(TimeRemainVisible);
    f->SettimeElapseVisible(TimeElapseVisible);
    f->SetdualBars(DualBars);
    f->SetcanCancel(CanCancel);
    f->btnCustom->hide();
    // The setters skip layout when a value matches the default, so one call here makes sure the
    // window is arranged before it is shown.
    f->layout();
    // A negative colour keeps the default from FormCreate.
    if (BarColor >= 0) f->SetbarColor(BarColor);
    if (BackColor >= 0) f->SetbackColor(BackColor);
    f->Show();
    return f;
}
