/*
 * Shows message windows that ask a question, take a text or number, or just inform, and close
 * themselves when a countdown runs out. The free routines build a window through CreateMessgForm,
 * whose setters store flags and lay the controls out again, then adjust captions and colours.
 * Modal routines call Run, which first offers the prompt to AskMessgResponder and opens the window
 * only if no answer comes back; they then turn the result into a return value and free the window.
 * ShowNotice instead returns at once and leaves a window that frees itself. Buttons, keys and the
 * timer all end in either a modal result or closeDisplay, depending on fModalMode.
 */
#include "KMessg.h"
#include "ComboEnter.h"
#include "StdTools.h"
#include "Graphics.h"
#include "SysUtils.h"
#include "TPanel.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <cmath>
#include <limits>

namespace {
// The fixed positions in the constructor are made for this width: the message box and the answer
// field span 40 to 753, and the button row is aligned with that right edge.
constexpr int kClientWidth = 780;
constexpr int kMsgFontHeight = 13;   // Tahoma 13 px
constexpr int kButtonWidth = 160;
constexpr int kButtonHeight = 40;

// The drop-down list the next created window takes (set by InputText only).
const TStringList* g_pendingItems = nullptr;

// Day 0 of the date numbers used here, so 2.0 is 1 January 1900.
const QDate kDayZero(1899, 12, 30);

// Whole days since day zero plus the elapsed part of the day: 1 January 1900 at 12:00 gives 2 +
// 0.5 = 2.5.
double toDateTime(const QDateTime& dt)
{
    const double days = kDayZero.daysTo(dt.date());
    return days + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

// Reverses toDateTime. Rounding down keeps the time part between 0 and 1 for negative values too:
// -1.25 splits into day -2 and 0.75, which is 28 December 1899 at 18:00.
QDateTime fromDateTime(double v)
{
    const double day = std::floor(v);
    // A fraction just below 1 can round up to 86400000 ms, which addMSecs would wrap to midnight
    // at the start of the same day. The cap on the next line holds it at the last millisecond
    // instead.
    const qint64 ms = qint64(std::llround((v - day) * 86400000.0));
    return QDateTime(kDayZero.addDays(qint64(day)), QTime(0, 0).addMSecs(int(std::min<qint64>(ms, 86399999))));
}

// QColor::name gives the #rrggbb form that style sheets accept.
QString cssColor(int c) { return ColorToQColor(c).name(); }
}

TKMessg::TKMessg(QWidget* parent)
    : TForm(parent)
{
    // a dialog: the window manager keeps it in front of the window that was active
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    SetPopupOwner(Application->PopupOwner(this));
    setAttribute(Qt::WA_StyledBackground, false);
    // Without tracking, Qt reports moves only while a button is held, and simply moving the mouse
    // over the window would not restart the countdown.
    setMouseTracking(true);

    lblProgHeader = new QLabel(this);
    lblProgHeader->setObjectName("lblProgHeader");
    QFont hf(QStringLiteral("Arial"));
    hf.setPixelSize(19);
    hf.setItalic(true);
    lblProgHeader->setFont(hf);
    lblProgHeader->move(28, 13);

    lblProgTimeRem = new QLabel(this);
    lblProgTimeRem->setObjectName("lblProgTimeRem");
    QFont tf(QStringLiteral("Arial"));
    tf.setPixelSize(12);
    lblProgTimeRem->setFont(tf);
    lblProgTimeRem->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblProgTimeRem->setGeometry(640, 32, 120, 16);

    lblDateTo = new QLabel(QStringLiteral("  to  "), this);
    QFont df(QStringLiteral("Tahoma"));
    df.setPixelSize(13);
    df.setBold(true);
    lblDateTo->setFont(df);
    lblDateTo->adjustSize();

    // An empty label that layout stretches over the window. Its mouse events go through
    // eventFilter, which turns them into dragging, as the frameless window has no title bar to
    // grab.
    lblOverlay = new QLabel(this);
    lblOverlay->setObjectName("lblOverlay");
    lblOverlay->setMouseTracking(true);
    lblOverlay->installEventFilter(this);

    redtMessg = new QTextEdit(this);
    redtMessg->setObjectName("redtMessg");
    redtMessg->setReadOnly(true);
    redtMessg->setFrameShape(QFrame::NoFrame);
    // Always shown, so that the width left for the text is known beforehand; laidOutHeight
    // subtracts the bar when it measures.
    redtMessg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    redtMessg->setAcceptRichText(false);
    QFont mf(QStringLiteral("Tahoma"));
    mf.setPixelSize(kMsgFontHeight);
    redtMessg->setFont(mf);
    redtMessg->setGeometry(40, 64, 713, 32);
    // A text edit gets its mouse events on the viewport, so tracking and the filter belong there
    // and not on redtMessg itself.
    redtMessg->viewport()->setMouseTracking(true);
    redtMessg->viewport()->installEventFilter(this);

    edtResp = new QComboBox(this);
    edtResp->setObjectName("edtResp");
    edtResp->setEditable(true);
    edtResp->setInsertPolicy(QComboBox::NoInsert);
    edtResp->setMaxVisibleItems(48);
    QFont ef(QStringLiteral("Arial"));
    ef.setPixelSize(15);
    edtResp->setFont(ef);
    // The x position and the width are final and layout reads them to align the date pickers and
    // buttons; the y position is only a placeholder until layout runs.
    edtResp->setGeometry(40, 0, 713, 25);
    edtResp->setStyleSheet(QStringLiteral("QComboBox { background: white; color: black; }"));
    // Enter answers on its release with the text shown
    EnterKeepsShownText(edtResp);

    edtRespPW = new QLineEdit(this);
    edtRespPW->setEchoMode(QLineEdit::Password);
    edtRespPW->setGeometry(40, 0, 713, 25);

    QFont pf(QStringLiteral("Tahoma"));
    pf.setPixelSize(15);
    const QString longDate = QLocale().dateFormat(QLocale::LongFormat);
    dtpRespDate = new QDateTimeEdit(this);
    dtpRespTo = new QDateTimeEdit(this);
    // Both pickers get their start value before the change handlers are connected, so neither
    // handler runs while the window is being built.
    for (QDateTimeEdit* d : {dtpRespDate, dtpRespTo}) {
        d->setFont(pf);
        d->setCalendarPopup(true);
        d->setDisplayFormat(longDate);
        d->resize(333, 30);
        d->setDateTime(QDateTime::currentDateTime());
    }
    dtpRespDate->move(40, 0);
    dtpRespTo->move(420, 0);
    connect(dtpRespDate, &QDateTimeEdit::dateTimeChanged, this, [this] { dtpRespDateChange(); });
    connect(dtpRespTo, &QDateTimeEdit::dateTimeChanged, this, [this] { dtpRespToChange(); });

    pnlButtons = new TPanel(this);
    pnlButtons->setObjectName("pnlButtons");
    pnlButtons->SetBevelOuter(bvNone);
    pnlButtons->SetParentBackground(true);
    pnlButtons->resize(3 * kButtonWidth, kButtonHeight);
    btnYes = new QPushButton(pnlButtons);
    btnNo = new QPushButton(pnlButtons);
    btnCancel = new QPushButton(pnlButtons);
    btnYes->setObjectName("btnYes");
    btnNo->setObjectName("btnNo");
    btnCancel->setObjectName("btnCancel");
    for (QPushButton* b : {btnYes, btnNo, btnCancel}) {
        b->setAutoDefault(false);
        // a click leaves the focus in the answer field, which would otherwise swap its text
        // for an item of another case as it loses it
        b->setFocusPolicy(Qt::TabFocus);
        b->resize(kButtonWidth - 2, kButtonHeight);
    }
    connect(btnYes, &QPushButton::clicked, this, [this] { btnYesClick(); });
    connect(btnNo, &QPushButton::clicked, this, [this] { btnNoClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

    // The drag handle lies over the labels, under the windowed controls.
    lblOverlay->raise();
    for (QWidget* w : std::initializer_list<QWidget*>{redtMessg, edtResp, edtRespPW, dtpRespDate, dtpRespTo, pnlButtons})
        w->raise();

    tmrClose = new QTimer(this);
    connect(tmrClose, &QTimer::timeout, this, [this] { tmrCloseTimer(); });

    resize(kClientWidth, 180);
    SetAlphaBlendValue(224);
    SetAlphaBlend(true);
    SetKeyPreview(true);
    // Comes last because it hides and captions the controls created above and starts the timer.
    FormCreate();
}

// Sets the starting state: a modal window with a single Ok button and no input fields. The colours
// are only stored here; the style sheets that apply them are written by SetbackColor and
// SetfontColor.
void TKMessg::FormCreate()
{
    fDisposeOf = false;
    lblOverlay->setText(QString());
    fModalMode = true;
    fShowBtns = true;
    fShowNo = fShowEdit = fShowCancel = fInitialized = false;
    fBackCol = MessgDefaultBackColor;
    btnNo->setText(QStringLiteral("No"));
    btnYes->setText(QStringLiteral("Ok"));
    btnCancel->setText(QStringLiteral("Cancel"));
    lblProgTimeRem->hide();
    lblDateTo->hide();
    dtpRespDate->hide();
    dtpRespTo->hide();
    edtRespPW->hide();
    fFontCol = MessgDefaultFontColor;
    // The short interval is for the first tick only, which finishes the setup; tmrCloseTimer then
    // switches to one tick a second.
    tmrClose->setInterval(50);
    tmrClose->start();
}

// A negative value leaves the colour as it is. The style sheet of the message box holds both
// colours, so this setter and SetfontColor each write it whole from the two fields, and their
// order does not matter.
void TKMessg::SetbackColor(int Value)
{
    if (Value < 0) return;
    fBackCol = Value;
    redtMessg->setStyleSheet(QStringLiteral("QTextEdit { background: %1; color: %2; border: none; }")
                                 .arg(cssColor(fBackCol), cssColor(fFontCol)));
    // The window background is painted by FormPaint from fBackCol, so it needs a repaint of its
    // own.
    update();
}

void TKMessg::SetfontColor(int Value)
{
    if (Value < 0) return;
    fFontCol = Value;
    lblProgHeader->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }").arg(cssColor(Value)));
    redtMessg->setStyleSheet(QStringLiteral("QTextEdit { background: %1; color: %2; border: none; }")
                                 .arg(cssColor(fBackCol), cssColor(fFontCol)));
    // The countdown label gets a blend of the font colour, not the colour itself.
    lblProgTimeRem->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }")
                                      .arg(cssColor(BlendColors(Value, 0x00080808, 0.25))));
    lblDateTo->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }").arg(cssColor(Value)));
}

QString TKMessg::noBtnText() const { return btnNo->text(); }
void TKMessg::SetnoBtnText(const QString& Value) { btnNo->setText(Value.isEmpty() ? QStringLiteral("No") : Value); }
QString TKMessg::yesBtnText() const { return btnYes->text(); }
// An empty caption falls back to Yes, whereas a window on which this is never called keeps the Ok
// set by FormCreate.
void TKMessg::SetyesBtnText(const QString& Value) { btnYes->setText(Value.isEmpty() ? QStringLiteral("Yes") : Value); }
QString TKMessg::cancelBtnText() const { return btnCancel->text(); }
void TKMessg::SetcancelBtnText(const QString& Value)
{
    btnCancel->setText(Value.isEmpty() ? QStringLiteral("Cancel") : Value);
}

bool TKMessg::isChoice() const { return !edtResp->isEditable(); }
// The choice mode has no field of its own: it is the combo box being not editable. Such a box has
// no line edit, which is why lineEdit() is tested for null wherever it is used.
void TKMessg::SetisChoice(bool Value) { edtResp->setEditable(!Value); }

// Generates the visibility setters. An unchanged value returns early; a changed one runs layout,
// which also resizes the window and centres it again, wherever it had been dragged.
#define LODESTAFF_MESSG_SWITCH(Name, Field) \
    void TKMessg::Set##Name(bool Value)     \
    {                                       \
        if (Field == Value) return;         \
        Field = Value;                      \
        layout();                           \
    }
LODESTAFF_MESSG_SWITCH(btnsVisible, fShowBtns)
LODESTAFF_MESSG_SWITCH(noBtnVisible, fShowNo)
LODESTAFF_MESSG_SWITCH(cancelBtnVisible, fShowCancel)
LODESTAFF_MESSG_SWITCH(editVisible, fShowEdit)
LODESTAFF_MESSG_SWITCH(dateVisible, fShowDate)
LODESTAFF_MESSG_SWITCH(dateToVisible, fShowDateTo)
#undef LODESTAFF_MESSG_SWITCH

namespace {
// The text's height as the box lays it out: a font whose lines are taller than the count of
// lines allows, or a line that wraps, needs more.
int laidOutHeight(const QTextEdit* Box, const QString& Text)
{
    // Measures in a separate document with the font and margin of the box, so the text on show is
    // left alone.
    QTextDocument doc;
    doc.setDefaultFont(Box->font());
    doc.setDocumentMargin(Box->document()->documentMargin());
    doc.setPlainText(Text);
    // The wrapping width must leave out the scroll bar, or lines would seem to fit that wrap in
    // the box.
    doc.setTextWidth(Box->width() - Box->verticalScrollBar()->sizeHint().width());
    return int(std::ceil(doc.size().height()));
}
}  // namespace

QString TKMessg::msgText() const { return redtMessg->toPlainText(); }

// Sizes the message box to its text and moves everything below it. The estimate is 15 pixels a
// line plus 8, so 4 lines give 68; the measured height replaces it when larger. The result is at
// least 32, and anything above 600 becomes 680, with the rest reached by scrolling.
void TKMessg::SetmsgText(const QString& Value)
{
    redtMessg->setPlainText(Value);
    TStringList lines;
    lines.SetText(Value);
    // Calculated in 64 bits and capped before it is narrowed, so a huge line count cannot overflow
    // the int.
    const qint64 computed = qint64(lines.Count()) * (kMsgFontHeight + 2) + 8;
    int h = int(std::min<qint64>(computed, 100000));
    // Skipped for long texts: above 600 the height is fixed anyway, and laying them out would be
    // wasted work.
    if (h <= 600) h = std::max(h, laidOutHeight(redtMessg, Value));
    if (h < 32) h = 32;
    else if (h > 600) h = 680;
    redtMessg->resize(redtMessg->width(), h);
    // Puts the cursor at the end, so a text longer than the box opens on its last lines.
    QTextCursor c = redtMessg->textCursor();
    c.movePosition(QTextCursor::End);
    redtMessg->setTextCursor(c);
    redtMessg->ensureCursorVisible();
    // Called even if the height stayed the same; CreateMessgForm relies on this for a layout when
    // none of its flags differed from the defaults.
    layout();
}

// Tests isHidden, not isVisible: a child of a window that is not on screen is never visible, yet
// the answer is read after the window closed or without it ever being shown. FormCreate hides the
// password field, so the combo box answers unless that field was shown since.
QString TKMessg::userText() const
{
    return edtRespPW->isHidden() ? edtResp->currentText() : edtRespPW->text();
}

// Fills both answer fields, so userText finds the value whichever one is in use. In choice mode
// setEditText has no effect, and the text is looked up among the items; without a match the
// selection stays as it was.
void TKMessg::SetuserText(const QString& Value)
{
    edtResp->setEditText(Value);
    if (!edtResp->isEditable()) {
        const int i = edtResp->findText(Value);
        if (i >= 0) edtResp->setCurrentIndex(i);
    }
    edtRespPW->setText(Value);
}

// Cuts off the time of day and answers a whole day number: 45000.75 becomes 45000.
double TKMessg::userDate() const { return std::floor(toDateTime(dtpRespDate->dateTime())); }
double TKMessg::userDateTo() const { return std::floor(toDateTime(dtpRespTo->dateTime())); }

// Values below 2.0, 0 among them, stand for no date and select the current moment.
void TKMessg::SetuserDate(double Value)
{
    dtpRespDate->setDateTime(Value < 2.0 ? QDateTime::currentDateTime() : fromDateTime(Value));
}

void TKMessg::SetuserDateTo(double Value)
{
    dtpRespTo->setDateTime(Value < 2.0 ? QDateTime::currentDateTime() : fromDateTime(Value));
}

// Keeps the range in order by pulling the end date along when the start passes it. That triggers
// dtpRespToChange, which finds both equal and does nothing, so the two handlers cannot call each
// other endlessly.
void TKMessg::dtpRespDateChange()
{
    if (dtpRespTo->dateTime() < dtpRespDate->dateTime()) dtpRespTo->setDateTime(dtpRespDate->dateTime());
}

void TKMessg::dtpRespToChange()
{
    if (dtpRespDate->dateTime() > dtpRespTo->dateTime()) dtpRespDate->setDateTime(dtpRespTo->dateTime());
}

// Stacks the visible parts downwards, with extra adding up the height used below y0. With a
// message box of 32 at y 64, y0 is 104; a 25 pixel answer field adds 33, the buttons then start at
// 104 + 33 + 12 = 149 and add 44, and the window becomes 104 + 77 + 32 = 213 high.
void TKMessg::layout()
{
    // 1: below the message box
    const int y0 = redtMessg->y() + redtMessg->height() + 8;
    int extra = 0;
    // 2: the answer field
    if (fShowEdit) {
        edtResp->move(edtResp->x(), y0);
        edtRespPW->move(edtRespPW->x(), y0);
        extra = edtResp->height() + 8;
    }
    // 3: the date pickers
    if (fShowDate) {
        dtpRespDate->move(dtpRespDate->x(), y0 + extra);
        dtpRespTo->move(dtpRespTo->x(), y0 + extra);
        lblDateTo->move(dtpRespDate->x() + dtpRespDate->width(), y0 + extra + 5);
        if (fShowDateTo) {
            // Two pickers stand side by side: the first at 40 with the width of the second, 333,
            // the label at 381 and the second at 420. Position and width are set on each pass,
            // because the single picker below uses other values.
            dtpRespDate->setGeometry(edtResp->x(), dtpRespDate->y(), dtpRespTo->width(), dtpRespDate->height());
            lblDateTo->move(dtpRespDate->x() + dtpRespDate->width() + 8, y0 + extra + 5);
        } else {
            // A single picker is centred at half the window width: 195 to 585 of 780.
            dtpRespDate->setGeometry(width() / 4, dtpRespDate->y(), width() / 2, dtpRespDate->height());
        }
        extra += dtpRespDate->height() + 8;
    }
    // 4: their height and visibility
    for (QDateTimeEdit* d : {dtpRespDate, dtpRespTo}) d->resize(d->width(), 30);
    dtpRespDate->setVisible(fShowDate);
    dtpRespTo->setVisible(fShowDate && fShowDateTo);
    lblDateTo->setVisible(fShowDate && fShowDateTo);
    // 5: the button row, right-aligned with the answer field
    if (fShowBtns) {
        // Yes always counts, the others when switched on. Yes and Cancel make 320, so the row
        // starts at 753 - 320 = 433.
        const int rowW = kButtonWidth * (1 + (fShowNo ? 1 : 0) + (fShowCancel ? 1 : 0));
        pnlButtons->setGeometry(edtResp->x() + edtResp->width() - rowW, y0 + extra + 12, rowW, kButtonHeight);
        int x = rowW;
        // Placed from the right edge inwards, so the row reads Yes, No, Cancel and a hidden button
        // leaves no gap.
        for (QPushButton* b : {btnCancel, btnNo, btnYes}) {
            const bool shown = b == btnYes || (b == btnNo ? fShowNo : fShowCancel);
            b->setVisible(shown);
            if (!shown) continue;
            x -= kButtonWidth;
            b->move(x + 2, 0);
        }
        extra += pnlButtons->height() + 4;
    }
    // 6: what is shown
    pnlButtons->setVisible(fShowBtns);
    edtResp->setVisible(fShowEdit);
    // 7: the window height
    const int h = y0 + extra + 32;
    // The fixed size also keeps the user from resizing a window whose controls have computed
    // positions.
    setFixedSize(kClientWidth, h);
    lblOverlay->setGeometry(0, 0, kClientWidth, h - 3);
    // 8: centred, a third down the monitor
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (s) {
        const QRect m = s->geometry();
        // On a monitor 1080 high, a window of 213 gets (1080 - 213) / 3 = 289 pixels above it.
        move(m.left() + m.width() / 2 - kClientWidth / 2, m.top() + (m.height() - h) / 3);
    }
}

void TKMessg::paintEvent(QPaintEvent*) { FormPaint(); }

void TKMessg::FormPaint()
{
    QPainter p(this);
    const int W = width(), H = height();
    // 1: the background
    p.fillRect(rect(), ColorToQColor(fBackCol));
    // 2: a light and a dark frame
    p.setBrush(Qt::NoBrush);
    // A one pixel outline covers one pixel more than the width and height given, so W - 1 reaches
    // the last column and the second frame lies directly inside the first.
    p.setPen(ColorToQColor(0x00D0D0D0));
    p.drawRect(0, 0, W - 1, H - 1);
    p.setPen(ColorToQColor(0x00303030));
    p.drawRect(1, 1, W - 3, H - 3);
    // 3: a sheen from the top edge, a shade from the bottom edge
    const int light = BlendColors(fBackCol, 0xFFFFFF, 0.3), dark = BlendColors(fBackCol, 0, 0.3);
    // Draws 24 lines from each edge, starting inside the two frames: rows 2 to 25 from the top and
    // H - 3 up to H - 26 at the bottom. The weight grows from 0 to 23/24, so the tint fades into
    // the plain background.
    for (int i = 0; i <= 23; ++i) {
        p.setPen(ColorToQColor(BlendColors(light, fBackCol, i / 24.0)));
        p.drawLine(2, i + 2, W - 4, i + 2);
        p.setPen(ColorToQColor(BlendColors(dark, fBackCol, i / 24.0)));
        p.drawLine(2, H - 3 - i, W - 4, H - 3 - i);
    }
}

void TKMessg::pressButton(int result)
{
    // the answer is the text shown now: closing, the box would swap it for an item of another case
    if (fModalMode && edtResp->lineEdit()) edtResp->lineEdit()->blockSignals(true);
    // In modal mode the result ends ShowModal and the routine that opened the window frees it. In
    // a notice nobody waits for the result, so every button just closes it.
    if (fModalMode) SetModalResult(result);
    else closeDisplay();
}

void TKMessg::btnYesClick() { pressButton(mrYes); }
void TKMessg::btnNoClick() { pressButton(mrNo); }
void TKMessg::btnCancelClick() { pressButton(mrCancel); }

void TKMessg::KeyUp(int& Key, Qt::KeyboardModifiers Shift)
{
    FormKeyUp(Key, Shift);
    TForm::KeyUp(Key, Shift);
}

void TKMessg::FormKeyUp(int& Key, Qt::KeyboardModifiers)
{
    // 1, 2: Enter answers Yes; Escape Cancel, else No, else Yes
    if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) && fShowBtns) {
        btnYesClick();
    } else if (Key == Qt::Key_Escape) {
        // In a notice without buttons neither Enter nor Escape closes anything; they only restart
        // the countdown below.
        if (fShowCancel) btnCancelClick();
        else if (fShowNo) btnNoClick();
        else if (fShowBtns) btnYesClick();
    }
    // 3: a key released here restarts the countdown (a release whose press went to another
    // window does not reach this handler)
    restartCountdown();
}

// Handles dragging by the overlay and counts mouse moves over the overlay and the message text as
// activity. The events are only watched: they go on to the base class and their widget.
bool TKMessg::eventFilter(QObject* watched, QEvent* e)
{
    // The type is checked first, as only these events may be cast to QMouseEvent.
    const bool mouse = e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseMove
                    || e->type() == QEvent::MouseButtonRelease;
    if (watched == lblOverlay && mouse) {
        auto* me = static_cast<QMouseEvent*>(e);
        switch (e->type()) {
        case QEvent::MouseButtonPress:
            if (me->button() == Qt::LeftButton) {
                fDraggingForm = true;
                fDragPos = me->position().toPoint();
            }
            break;
        case QEvent::MouseMove:
            // Both points are relative to the overlay, which moves with the window. Pressed at
            // (100, 10) and moved to (105, 12), the window shifts by (5, 2), and the pointer is
            // over (100, 10) again, ready for the next difference.
            if (fDraggingForm) move(pos() + me->position().toPoint() - fDragPos);
            restartCountdown();
            break;
        case QEvent::MouseButtonRelease:
            fDraggingForm = false;
            break;
        default:
            break;
        }
    } else if (watched == redtMessg->viewport() && e->type() == QEvent::MouseMove) {
        restartCountdown();
    }
    return TForm::eventFilter(watched, e);
}

void TKMessg::mouseMoveEvent(QMouseEvent* e)
{
    restartCountdown();
    TForm::mouseMoveEvent(e);
}

// Takes the window off the screen at once but frees it from the event loop, because this runs
// inside the window's own click and timer handlers, where a direct delete would pull the object
// from under the running code.
void TKMessg::closeDisplay()
{
    hide();
    fDisposeOf = true;
    deleteLater();
}

// One timer does three jobs in turn: freeing a window marked by fDisposeOf, a one-time setup on
// the first tick, and the countdown on the ticks after it.
void TKMessg::tmrCloseTimer()
{
    // 1: a window asked to go is freed
    if (fDisposeOf) {
        fDisposeOf = false;
        tmrClose->stop();
        deleteLater();
        return;
    }
    // 2: the first tick: the selection, then one tick a second
    if (!fInitialized) {
        fInitialized = true;
        // Waits for the first tick because by then the window is open and has its focus; the
        // cursor goes to the end with nothing selected, so typing adds to the default text.
        if (fShowEdit && fNoSelect && edtResp->lineEdit()) {
            edtResp->lineEdit()->deselect();
            edtResp->lineEdit()->end(false);
        }
        tmrClose->setInterval(1000);
        // The first tick takes nothing off the countdown, as only about 50 ms have passed.
        return;
    }
    // 3: the countdown, paused while the list is open
    const bool listOpen = edtResp->view() && edtResp->view()->isVisible();
    // A time of 0 or less means no countdown, and the window waits until it is answered.
    if (fTimeLeft > 0 && !listOpen) {
        --fTimeLeft;
        lblProgTimeRem->setText(QStringLiteral("Auto-continue in ") + QString::number(fTimeLeft) + QStringLiteral("s"));
        // Only the last seconds are announced: the tick from 5 to 4 shows the label, and it is
        // hidden again on the next tick after the time was raised.
        lblProgTimeRem->setVisible(fTimeLeft < 5);
        if (fTimeLeft == 0) {
            tmrClose->stop();
            // Running out of time counts as Cancel, so the routines answer false or their cancel
            // value.
            if (fModalMode) SetModalResult(mrCancel);
            else closeDisplay();
        }
    }
}

// Describes the window for AskMessgResponder as the user would see it: default text and items only
// with an answer field, and just the visible buttons, each with the result it gives.
MessgPrompt TKMessg::Prompt(const QString& Routine) const
{
    MessgPrompt p;
    p.routine = Routine;
    p.header = lblProgHeader->text();
    p.message = msgText();
    p.seconds = fTimeOrig > 0 ? fTimeOrig : 0;
    p.modal = fModalMode;
    if (fShowEdit) {
        p.defaultText = edtResp->currentText();
        for (int i = 0; i < edtResp->count(); ++i) p.items << edtResp->itemText(i);
    }
    if (fShowBtns) {
        p.buttons.append({mrYes, btnYes->text()});
        if (fShowNo) p.buttons.append({mrNo, btnNo->text()});
        if (fShowCancel) p.buttons.append({mrCancel, btnCancel->text()});
    }
    return p;
}

// Gets the answer from the responder or from the user, in that order. When the responder answers,
// the window is never shown and the timer is stopped so that no countdown goes on behind it.
int TKMessg::Run(const QString& Routine)
{
    fModalMode = true;
    MessgAnswer a;
    if (AskMessgResponder(Prompt(Routine), a)) {
        tmrClose->stop();
        if (a.expire) return mrCancel;
        // The text goes into the answer fields, so the caller reads it through userText just like
        // typed text.
        if (a.hasText) SetuserText(a.text);
        return a.result;
    }
    if (fShowEdit) edtResp->setFocus();
    else btnYes->setFocus();
    return ShowModal();
}

// ---- routines ----

TKMessg* CreateMessgForm(const QString& Header, const QString& Msg, int Seconds, bool CancelVisible, bool NoVisible,
                         bool EditVisible, bool IsChoice, bool DateVisible, bool DateToVisible)
{
    // Created without a parent: the caller owns the window, through ModalWindow in the modal
    // routines, while a notice frees itself.
    auto* f = new TKMessg();
    f->SetCountdown(Seconds);
    f->lblProgHeader->setText(Header);
    f->lblProgHeader->adjustSize();
    // These calls are needed though FormCreate stored the same colours, since only the setters
    // write the style sheets.
    f->SetbackColor(MessgDefaultBackColor);
    f->SetfontColor(MessgDefaultFontColor);
    f->SetcancelBtnVisible(CancelVisible);
    f->SetnoBtnVisible(NoVisible);
    f->SeteditVisible(EditVisible);
    f->SetisChoice(IsChoice);
    f->SetdateVisible(DateVisible);
    f->SetdateToVisible(DateToVisible);
    f->SetmsgText(Msg);
    // Filling an empty combo box selects its first item, so a default text has to be set after
    // this function returns.
    if (g_pendingItems) f->edtResp->addItems(g_pendingItems->ToQStringList());
    return f;
}

namespace {
// Modal routines free their window once the answer is read.
struct ModalWindow {
    TKMessg* f;
    // Runs after the return expression was evaluated, so results and text can still be read from
    // the window there. A copy would delete the same window twice, so hand it on by reference
    // only.
    ~ModalWindow() { delete f; }
    TKMessg* operator->() const { return f; }
};
}

namespace {
// Gives the activation back at once where a platform activates a notice anyway.
class TNoticeActivation : public QObject {
public:
    // The notice is the parent, so this filter goes away together with it.
    TNoticeActivation(QWidget* Notice, QWidget* Active) : QObject(Notice), fActive(Active) {}
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::WindowActivate && fActive && fActive->isVisible()) fActive->activateWindow();
        return QObject::eventFilter(watched, e);
    }

private:
    // Becomes null by itself if the window in use is destroyed while the notice is still up.
    QPointer<QWidget> fActive;
};
}  // namespace

// Puts up a notice and returns without waiting. The window frees itself after its countdown or a
// button, so the returned pointer must not be used once that has happened.
TKMessg* ShowNotice(const QString& Header, const QString& Msg, int Seconds, bool ButtonsVisible)
{
    g_pendingItems = nullptr;
    TKMessg* f = CreateMessgForm(Header, Msg, Seconds, false, false, false, false, false, false);
    // From here on closing means closeDisplay, since there is no modal loop to end.
    f->SetmodalMode(false);
    f->SetbtnsVisible(ButtonsVisible);
    // a tool window shown without activation: the window in use keeps the focus and its keys
    f->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    f->setAttribute(Qt::WA_ShowWithoutActivating);
    f->setFocusPolicy(Qt::NoFocus);
    // The children need this as well, or a click on a button or the text could take the focus.
    for (QWidget* w : f->findChildren<QWidget*>()) w->setFocusPolicy(Qt::NoFocus);
    if (QWidget* active = QApplication::activeWindow()) f->installEventFilter(new TNoticeActivation(f, active));
    f->Show();
    MessgAnswer ignored;
    // The responder only learns about the notice; its answer changes nothing.
    AskMessgResponder(f->Prompt(QStringLiteral("ShowNotice")), ignored);
    // Lets the notice paint itself even if the caller goes on working without returning to the
    // event loop. User input is held back, so no click or key can start other work in the middle
    // of the caller.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return f;
}

// True for Yes alone: No, Escape and a countdown that ran out all give false.
bool AskYesNo(const QString& Header, const QString& Msg, int Seconds, const QString& YesCaption,
              const QString& NoCaption)
{
    g_pendingItems = nullptr;
    ModalWindow f{CreateMessgForm(Header, Msg, Seconds, false, true, false, false, false, false)};
    f->SetyesBtnText(YesCaption);
    f->SetnoBtnText(NoCaption);
    return f->Run(QStringLiteral("AskYesNo")) == mrYes;
}

bool AskYesNoCancel(const QString& Header, const QString& Msg, bool& Cancelled, int Seconds,
                    const QString& YesCaption, const QString& NoCaption)
{
    g_pendingItems = nullptr;
    ModalWindow f{CreateMessgForm(Header, Msg, Seconds, true, true, false, false, false, false)};
    f->SetyesBtnText(YesCaption);
    f->SetnoBtnText(NoCaption);
    f->SetcancelBtnText(QStringLiteral("Cancel"));
    const int r = f->Run(QStringLiteral("AskYesNoCancel"));
    // Whatever is neither Yes nor No counts as cancelled, including the countdown running out; the
    // return value is then false.
    Cancelled = r != mrYes && r != mrNo;
    return r == mrYes;
}

namespace {
// Shared by the text and number prompts; Routine is the name the responder gets to see. Cancel,
// Escape and the countdown all give CancelValue.
QString inputText(const QString& Routine, const QString& Header, const QString& Msg, const QString& Default,
                  const QString& CancelValue, int Seconds, bool NoSelect, const TStringList* Items)
{
    // The list is published just for the creation and withdrawn right after, so that no later
    // window picks up its items.
    g_pendingItems = Items;
    ModalWindow f{CreateMessgForm(Header, Msg, Seconds, true, false, true, false, false, false)};
    g_pendingItems = nullptr;
    f->SetnoSelect(NoSelect);
    f->SetyesBtnText(QStringLiteral("Accept"));
    f->SetcancelBtnText(QStringLiteral("Cancel"));
    // Set after the items were added, replacing the first item that the combo box had selected.
    f->SetuserText(Default);
    // With the default selected, the first key typed replaces it.
    if (!NoSelect && f->edtResp->lineEdit()) f->edtResp->lineEdit()->selectAll();
    return f->Run(Routine) == mrYes ? f->userText() : CancelValue;
}

// The locale-independent number syntax: blanks, sign, digits, '.', digits, exponent.
// Answers the position where parsing fails, or -1 with the value.
int parseNumber(const QString& s, double& v)
{
    int i = 0;
    const int n = int(s.size());
    while (i < n && s[i] == u' ') ++i;
    // Collects a regular spelling for the conversion at the end, whatever short form was entered.
    QString norm;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) norm += s[i++];
    QString intPart, fracPart;
    while (i < n && s[i].isDigit() && s[i].unicode() < 128) intPart += s[i++];
    bool point = false;
    if (i < n && s[i] == u'.') {
        point = true;
        ++i;
        while (i < n && s[i].isDigit() && s[i].unicode() < 128) fracPart += s[i++];
    }
    if (intPart.isEmpty() && !point) return i;
    // Fills in the missing side of the point: .5 is converted as 0.5 and 5. as 5.0.
    norm += (intPart.isEmpty() ? QStringLiteral("0") : intPart) + u'.' + (fracPart.isEmpty() ? QStringLiteral("0") : fracPart);
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        QString exp;
        if (i < n && (s[i] == u'+' || s[i] == u'-')) exp += s[i++];
        int digits = 0;
        while (i < n && s[i].isDigit() && s[i].unicode() < 128) { exp += s[i++]; ++digits; }
        // An exponent needs a digit: 2e fails at position 2, just past its end.
        if (digits == 0) return i;
        norm += u'e' + exp;
    }
    // Something is left after a complete number: 12kg fails at position 2.
    if (i != n) return i;
    bool ok = false;
    v = QLocale::c().toDouble(norm, &ok);
    // An infinite value passes as parsed, so that MessgParseFloat can refuse it. Reported as a
    // failure, 1e999 would lose its last digit and come back as 1e99.
    if (!ok && !std::isinf(v)) return n;   // out of range: nothing to mend but the end
    return -1;
}
}

// Reads a number by removing the character at which parsing fails and trying again. From 12 kg it
// takes the blank, the k and the g, and answers 12; abc loses every character and gives false.
// Value is written on success only.
bool MessgParseFloat(const QString& Answer, double& Value)
{
    QString s = Answer.trimmed();
    while (!s.isEmpty()) {
        double v = 0;
        const int fail = parseNumber(s, v);
        if (fail < 0) {
            if (!std::isfinite(v)) return false;
            Value = v;
            return true;
        }
        // A failure at the very end removes the last character, so the loop always ends.
        s.remove(std::min(fail, int(s.size()) - 1), 1);
    }
    return false;
}

QString InputText(const QString& Header, const QString& Msg, const QString& Default, const QString& CancelValue,
                  int Seconds, bool NoSelect, const TStringList* Items)
{
    return inputText(QStringLiteral("InputText"), Header, Msg, Default, CancelValue, Seconds, NoSelect, Items);
}

namespace {
QString formatDefault(double v)
{
    // Fifteen significant digits hide binary rounding: the sum of 0.1 and 0.2 shows as 0.3.
    QString s = QString::number(v, 'g', 15);
    if (FormatSettings().DecimalSeparator != u'.') s.replace(u'.', FormatSettings().DecimalSeparator);
    return s;
}

// Text prompt and parser in one: a cancelled, empty or unreadable answer gives CancelValue.
double inputFloat(const QString& Routine, const QString& Header, const QString& Msg, int Seconds,
                  const QString& Default, double CancelValue, const TStringList* Items)
{
    // Marks a cancelled prompt within the text result, so typing exactly this word cancels too.
    const QString cancel = QStringLiteral("CANCEL");
    const QString answer = inputText(Routine, Header, Msg, Default, cancel, Seconds, false, Items);
    if (answer == cancel || answer.isEmpty()) return CancelValue;
    double v = 0;
    return MessgParseFloat(answer, v) ? v : CancelValue;
}
}

double InputFloat(const QString& Header, const QString& Msg, int Seconds, double Default, double CancelValue,
                  const TStringList* Items)
{
    return inputFloat(QStringLiteral("InputFloat"), Header, Msg, Seconds, formatDefault(Default), CancelValue, Items);
}

int InputInt(const QString& Header, const QString& Msg, int Default, int CancelValue, int Seconds,
             const TStringList* Items)
{
    const double v = inputFloat(QStringLiteral("InputInt"), Header, Msg, Seconds, QString::number(Default),
                                CancelValue, Items);
    // Cuts towards zero: 7.9 gives 7 and -7.9 gives -7. The range is tested on the double, because
    // converting a value outside it to int is undefined.
    const double t = std::trunc(v);
    // A number beyond the integer range is no answer.
    if (!(t >= double(std::numeric_limits<int>::min()) && t <= double(std::numeric_limits<int>::max())))
        return CancelValue;
    return int(t);
}

// Shows a text with a single button for up to 15 seconds without input and blocks the caller until
// it closes. How it was closed makes no difference.
void ShowNote(const QString& Msg, const QString& Header)
{
    g_pendingItems = nullptr;
    // A heading of nothing but blanks counts as missing and gets the standard one.
    const QString h = Header.trimmed().isEmpty() ? QStringLiteral("Please Note:") : Header;
    ModalWindow f{CreateMessgForm(h, Msg, 15, false, false, false, false, false, false)};
    f->SetyesBtnText(QStringLiteral("Ok"));
    f->Run(QStringLiteral("ShowNote"));
}

void ShowWarning(const QString& Msg, const QString& Title)
{
    g_pendingItems = nullptr;
    ModalWindow f{CreateMessgForm(QStringLiteral("WARNING: ") + Title, Msg, 20, false, false, false, false, false, false)};
    // Must follow the creation, which applies the default colours.
    f->SetfontColor(0x000000C0);
    f->SetbackColor(0x00D0D8FF);
    f->SetyesBtnText(QStringLiteral("Acknowledge"));
    f->Run(QStringLiteral("ShowWarning"));
}
