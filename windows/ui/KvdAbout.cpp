/*
 * Shows a frameless splash box with release details, a web link and an update check, and opens
 * SQLite documentation pages in the browser. The constructor builds the controls and ends in
 * FormCreate, which places the memo from the finished button positions. ShowAboutBox goes through
 * About, which refreshes the texts on each showing. CheckForUpdates reports into the memo while it
 * works, and fChecking together with the disabled buttons keeps a second check from starting.
 * Since the box can vanish during that wait, the check tests a guarded pointer before it touches
 * members again.
 */
#include "KvdAbout.h"

#include "KMessg.h"
#include "KvdKeyTable.h"
#include "KvdSQLDocIndex.h"
#include "KvdUpdate.h"
#include "KvdVersionTexts.h"
#include "StdTools.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTime>
#include <QUrl>

// Turns null by itself when the form is destroyed, which is how ShowAboutBox knows to build a new
// one.
QPointer<TfrmKvdAbout> frmKvdAbout;

// Q_INIT_RESOURCE has to be expanded outside any namespace, hence this small global function. It
// must run before the splash picture is loaded from its resource path.
static void initAboutResources() { Q_INIT_RESOURCE(lodestaff_about); }

void OpenSQLDocPage(const QString& Row)
{
    // An empty url after the call means the row gave no page, and then no browser is opened.
    QString url;
    MakeSQLDocURL(Row, url);
    if (!url.isEmpty()) ShellOpen(url, QString(), 1, QString());
}

void OpenDocSearch(const QString& Text)
{
    QString url;
    MakeDocSearchURL(Text, url);
    if (!url.isEmpty()) ShellOpen(url, QString(), 1, QString());
}

TfrmKvdAbout::TfrmKvdAbout(QWidget* Parent) : TForm(Parent)
{
    initAboutResources();
    setObjectName(QStringLiteral("frmKvdAbout"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // See-through areas of the splash picture show the desktop only while the window is also
    // frameless.
    setAttribute(Qt::WA_TranslucentBackground, true);
    setFixedSize(DesignWidth, DesignHeight);
    SetCaption(QStringLiteral("About Lodestaff"));
    imgSplash = new QLabel(this);
    imgSplash->setGeometry(0, 0, DesignWidth, DesignHeight);
    imgSplash->setPixmap(QPixmap(QStringLiteral(":/about/splash.png")));
    // light texts on the dark picture, whatever the style
    QPalette light = palette();
    light.setColor(QPalette::WindowText, QColor(0xF2, 0xF6, 0xFA));
    const auto label = [&](int x, int y, int w, int h) {
        auto* l = new TLineLabel(this);
        l->setGeometry(x, y, w, h);
        l->setPalette(light);
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return l;
    };
    auto* title = label(24, 20, 432, 40);
    QFont tf = title->font();
    tf.setPointSize(tf.pointSize() * 2);
    tf.setBold(true);
    title->setFont(tf);
    title->setText(QStringLiteral("Lodestaff"));
    lblInfo = label(24, 68, 432, 60);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblUtils = label(24, 150, 432, 120);
    lblUtils->setObjectName(QStringLiteral("lblUtils"));
    lblUtils->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal, so clicks on this label arrive through eventFilter.
    lblUtils->installEventFilter(this);
    btnUpdates = new QPushButton(QStringLiteral("Check for Updates..."), this);
    btnUpdates->setObjectName(QStringLiteral("btnUpdates"));
    btnWeb = new QPushButton(QStringLiteral("www"), this);
    btnWeb->setObjectName(QStringLiteral("btnWeb"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // The minimum sizes grow with the style's font, and the row is laid out from the bottom up:
    // with a 28 px height, y is 400 - 24 - 28 = 348. Close is set from the right edge and www
    // stands 8 px to its left, so a wider Close pushes www left.
    const int bh = std::max(28, btnUpdates->sizeHint().height());
    const int y = DesignHeight - 24 - bh;
    const int wu = std::max(150, btnUpdates->sizeHint().width());
    const int ww = std::max(60, btnWeb->sizeHint().width());
    const int wc = std::max(90, btnClose->sizeHint().width());
    btnUpdates->setGeometry(24, y, wu, bh);
    btnClose->setGeometry(DesignWidth - 24 - wc, y, wc, bh);
    btnWeb->setGeometry(DesignWidth - 24 - wc - 8 - ww, y, ww, bh);
    memHTTP = new QPlainTextEdit(this);
    memHTTP->setObjectName(QStringLiteral("memHTTP"));
    memHTTP->setReadOnly(true);
    connect(btnUpdates, &QPushButton::clicked, this, [this] { btnUpdatesClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(btnWeb, &QPushButton::clicked, this, [this] { btnWebClick(); });
    FormCreate();
}

void TfrmKvdAbout::FormCreate()
{
    // the memo from top 128 to 4 px above the buttons, between their outer edges
    const int left = btnUpdates->x();
    // QRect::right() is the last pixel inside the rectangle, so the width below needs the + 1.
    // With buttons at their minimum sizes, left is 24 and right 455, giving a width of 432, and
    // the height is 348 - 4 - 128 = 216.
    const int right = btnClose->geometry().right();
    memHTTP->setGeometry(left, 128, right - left + 1, btnUpdates->y() - 4 - 128);
    memHTTP->hide();
    // Asking for the id makes Qt create the native window now, before the first show.
    winId();
    lblUtils->clear();
    btnWeb->setEnabled(!HelpLinks().MakerWeb.trimmed().isEmpty());
}

void TfrmKvdAbout::About()
{
    // The CR splits the text into two lines, because TLineLabel shows it as a line break.
    lblInfo->setText(QStringLiteral("Release: ") + GetAppVersionStr() + QStringLiteral(" - ") + ReleaseDateText
                     + QStringLiteral("\r") + QStringLiteral("Lodestaff, by the Lodestaff makers"));
    // Filled once: later showings find the text set and leave it and the tooltip alone.
    if (lblUtils->text().isEmpty() && !AboutLibLabelText.isEmpty()) {
        lblUtils->setText(AboutLibLabelText);
        lblUtils->setToolTip(AboutLibLabelHint);
    }
    btnWeb->setEnabled(!HelpLinks().MakerWeb.trimmed().isEmpty());
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect a = s->availableGeometry();
        move(a.center() - QPoint(DesignWidth / 2, DesignHeight / 2));
    }
    Show();
    raise();
    // Lets the box paint before control returns, as the caller does not wait for it to close.
    QCoreApplication::processEvents();
}

void TfrmKvdAbout::NetCONStatus(const QString& Text)
{
    memHTTP->appendPlainText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss:zzz")) + QStringLiteral(" - ") + Text);
}

void TfrmKvdAbout::CheckForUpdates()
{
    if (fChecking) return;
    fChecking = true;
    // The callbacks hold this guarded pointer instead of a bare this, because the box may be
    // destroyed while the request runs.
    const QPointer<TfrmKvdAbout> self(this);
    for (QPushButton* b : {btnUpdates, btnClose, btnWeb}) b->setEnabled(false);
    memHTTP->clear();
    memHTTP->show();
    const QString url = UpdateRequestURL(UpdateServerURL());
    memHTTP->appendPlainText(QStringLiteral("Request: ") + url);
    TUpdateOutcome o;
    if (url.isEmpty()) {
        o = UpdateNoServerOutcome();
    } else {
        // The second callback turns true once the box is destroyed or hidden; the first drops
        // status texts that arrive after destruction.
        const TUpdateReply r = UpdateGet(url, [self](const QString& t) { if (self) self->NetCONStatus(t); },
                                         [self] { return !self || !self->isVisible(); });
        // Must come before any member access, including isVisible() below.
        if (!self) return;
        if (!isVisible()) {
            // closed meanwhile: the check ends without a word
            memHTTP->hide();
            for (QPushButton* b : {btnUpdates, btnClose}) b->setEnabled(true);
            btnWeb->setEnabled(!HelpLinks().MakerWeb.trimmed().isEmpty());
            fChecking = false;
            return;
        }
        o = EvaluateUpdateReply(r, GetAppVersionStr());
        for (const QString& l : o.MemoLines) memHTTP->appendPlainText(l);
    }
    // After an error the memo stays visible behind the notice, so its lines can be read until the
    // notice is closed.
    if (o.Kind != TUpdateOutcome::Error) memHTTP->hide();
    if (o.Kind == TUpdateOutcome::Newer) {
        if (AskYesNo(QStringLiteral("Software Version Verified..."), UpdateNewerText(o.Version, o.Release), 30, QString(),
                     QString()))
            QDesktopServices::openUrl(QUrl(o.DownloadURL));
    } else if (o.Kind == TUpdateOutcome::Latest) {
        ShowNotice(QStringLiteral("Software Version Verified..."), UpdateLatestText(GetAppVersionStr(), o.Release), 9, false);
    } else {
        ShowNotice(QStringLiteral("Error contacting Lodestaff Server"), UpdateErrorNoticeText(o.ErrorText), 9, false);
    }
    // The question or notice above waits for the user, so the box may be gone by now.
    if (!self) return;
    memHTTP->hide();
    btnUpdates->setEnabled(true);
    btnClose->setEnabled(true);
    btnWeb->setEnabled(!HelpLinks().MakerWeb.trimmed().isEmpty());
    fChecking = false;
}

void TfrmKvdAbout::btnUpdatesClick()
{
    CheckForUpdates();
}

void TfrmKvdAbout::btnCloseClick()
{
    Close();
}

void TfrmKvdAbout::btnWebClick()
{
    const QString url = HelpLinks().MakerWeb.trimmed();
    if (!url.isEmpty()) ShellOpen(url, QString(), 1, QString());
}

void TfrmKvdAbout::lblUtilsClick()
{
    // The tooltip doubles as the data source: each space becomes a line break, so "a b c" is shown
    // as three lines.
    QString t = lblUtils->toolTip();
    t.replace(u' ', QStringLiteral("\r\n"));
    ShowNotice(QStringLiteral("SQLite Software Full Version: "), t, 30, false);
}

bool TfrmKvdAbout::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == lblUtils && Event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
        lblUtilsClick();
        return true;
    }
    return TForm::eventFilter(Watched, Event);
}

TfrmKvdAbout* ShowAboutBox()
{
    if (!frmKvdAbout) frmKvdAbout = new TfrmKvdAbout();
    frmKvdAbout->About();
    return frmKvdAbout;
}
