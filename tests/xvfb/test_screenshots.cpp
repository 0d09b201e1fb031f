// The start-up flow on a real X server: the project window lists the example, the example opens in a
// database window, and both are saved as screenshots of the whole screen in the build folder. The
// window system's view is read back with xprop and xwininfo: prompts are transients of their
// window, titles are the windows' own, and the minimised host stays off the screen.
#include "KMessg.h"
#include "KvdApp.h"
#include "KvdMain.h"
#include "KvdOView.h"
#include "KvdProgram.h"
#include "StdSQLite3.h"
#include "StdTools.h"
#include "SynEdit.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QScreen>
#include <QSet>
#include <QtTest/QTest>

namespace {

// Distinct colours inside Rect of Image (stops counting at Enough).
int coloursIn(const QImage& Image, const QRect& Rect, int Enough = 16)
{
    const QRect r = Rect.intersected(Image.rect());
    QSet<QRgb> seen;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            seen.insert(Image.pixel(x, y));
            if (seen.size() >= Enough) return int(seen.size());
        }
    return int(seen.size());
}

// Lets the window paint, grabs the whole screen, saves it as Name and checks the window's part of it.
void shoot(QWidget* Window, const QString& Name)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window, 10000)) << Name;
    QTest::qWait(500);   // the first paints and the server's copy of them
    QScreen* screen = Window->screen();
    ASSERT_NE(screen, nullptr);
    const QImage shot = screen->grabWindow(0).toImage();
    ASSERT_FALSE(shot.isNull()) << Name;
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(LODESTAFF_SCREENSHOT_DIR)));
    const QString file = QStringLiteral(LODESTAFF_SCREENSHOT_DIR "/") + Name;
    QFile::remove(file);
    ASSERT_TRUE(shot.save(file, "PNG")) << file;

    const qreal dpr = shot.devicePixelRatio() > 0 ? shot.devicePixelRatio() : 1;
    const QRect g = Window->frameGeometry().translated(-screen->geometry().topLeft());
    const QRect inShot(QPoint(int(g.left() * dpr), int(g.top() * dpr)), QSize(int(g.width() * dpr), int(g.height() * dpr)));
    ASSERT_TRUE(inShot.intersects(shot.rect())) << Name << " lies off the screen";
    EXPECT_GT(coloursIn(QImage(file), inShot), 1) << Name << ": the window's rectangle is one flat colour";
}

// The output of an X utility (xprop, xwininfo) run on Window's native window.
QString xQuery(const QString& Tool, QWidget* Window, const QStringList& More = {})
{
    QProcess p;
    p.start(Tool, QStringList({"-id", QString::number(Window->winId())}) + More);
    if (!p.waitForFinished(10000)) return QStringLiteral("<no answer>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The window WM_TRANSIENT_FOR names, 0 when none.
quint64 transientFor(QWidget* Window)
{
    const QString out = xQuery("xprop", Window, {"WM_TRANSIENT_FOR"});
    const QRegularExpressionMatch m = QRegularExpression("window id # (0x[0-9a-fA-F]+)").match(out);
    return m.hasMatch() ? m.captured(1).toULongLong(nullptr, 16) : 0;
}

// The title the window manager shows.
QString netTitle(QWidget* Window)
{
    const QString out = xQuery("xprop", Window, {"-notype", "_NET_WM_NAME"});
    const QRegularExpressionMatch m = QRegularExpression("= \"(.*)\"").match(out);
    return m.hasMatch() ? m.captured(1) : "<none: " + out + ">";
}

void expectOwnTitle(QWidget* Window)
{
    const QString t = netTitle(Window);
    EXPECT_EQ(t, Window->windowTitle());
    EXPECT_FALSE(t.contains(" \u2014 Lodestaff")) << t;
}

// Runs f on the top-level T once it is visible (inside its modal loop).
template <class T>
void onVisible(std::function<void(T*)> f)
{
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, f] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<T*>(w); t && t->isVisible() && QTest::qWaitForWindowExposed(t, 1000)) {
                poll->deleteLater();
                f(t);
                return;
            }
    });
    poll->start();
}
}  // namespace

TEST(Xvfb, StartupAndDatabaseWindowScreenshots)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    QDir().mkpath(GetDocumentsFolder());
    const QString example = GetDocumentsFolder() + "ExampleData.Lodcdb";
    QFile::remove(example);
    ASSERT_TRUE(QFile::copy(LODESTAFF_EXAMPLE_DB, example));

    CreateProgramWindows();
    ASSERT_TRUE(frmKvdApp && frmKvdOview);
    QTRY_VERIFY_WITH_TIMEOUT(frmKvdOview->InitDone() && frmKvdOview->isVisible(), 10000);
    TfrmKvdOview* o = frmKvdOview;
    ASSERT_EQ(o->FileEntries(), QStringList({example}));
    const TSQLite3FileHeader* h = o->DBFileStatus().HeaderOf(example);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->Status, 0) << h->StatusText;
    shoot(o, "project-window.png");

    emit o->lbDBFiles->itemDoubleClicked(o->lbDBFiles->item(0));
    QPointer<TfrmKvdMain> w = o->DBWindowOf(example);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->Connection()->IsOpen());
    EXPECT_EQ(w->Caption(), ("Database: ExampleData.Lodcdb  in  [ " + GetDocumentsFolder() + " ]"));
    shoot(w, "database-window.png");

    // a typed query, coloured in the editor, its rows in the results grid
    QTest::keyClicks(w->memQry, "SELECT * FROM Customers");
    QTest::mouseClick(w->btnQry, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(w->lblStatus->text(), QString("Query Success."), 10000);
    EXPECT_GT(w->sgResults->RowCount(), 1);
    shoot(w, "query-results.png");
    expectOwnTitle(o);
    expectOwnTitle(w);

    // a notice and a question stay in front of the window that was active
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 10000));
    QPointer<TKMessg> notice = ShowNotice("Notice", "in front of its window", 9, true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(notice, 10000));
    EXPECT_EQ(transientFor(notice), quint64(w->winId()));
    notice->closeDisplay();
    quint64 questionOwner = 0;
    onVisible<TKMessg>([&](TKMessg* m) {
        questionOwner = transientFor(m);
        m->btnNoClick();
    });
    EXPECT_FALSE(AskYesNo("Question", "in front of its window", 30, "", ""));
    EXPECT_EQ(questionOwner, quint64(w->winId()));

    // the expanded pane: every header caption whole, on as many lines as it needs
    o->Show();
    o->activateWindow();
    o->expandPane(1);
    ASSERT_TRUE(o->Expanded());
    shoot(o, "project-window-expanded.png");
    for (TKvdPaneButton* b : {o->btnDBExpand, o->btnProjectAdd, o->btnProjectDelete, o->btnDBAdd, o->btnDBPurge, o->btnDBMenu}) {
        if (!b->isVisible()) continue;
        const QStringList lines = b->CaptionLines();
        const QRect r = b->CaptionRect();
        const QFontMetrics fm(b->font());
        EXPECT_EQ(lines.join(' '), b->text());
        for (const QString& l : lines) EXPECT_LE(fm.horizontalAdvance(l), r.width()) << b->text() << ": " << l;
        EXPECT_LE(int(lines.size()) * fm.lineSpacing(), r.height()) << b->text();
    }

    // minimised, the host holds the task-bar entry from off the screen
    QPointer<TfrmKvdApp> app(frmKvdApp);
    Application->Minimize(o);
    EXPECT_TRUE(app->isVisible());
    QTest::qWait(500);
    const QString info = xQuery("xwininfo", app);
    const auto field = [&](const char* Name) {
        const QRegularExpressionMatch m = QRegularExpression(QString(Name) + ":\\s+(-?\\d+)").match(info);
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    };
    const QRect onServer(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
    if (info.contains("Map State: IsViewable")) {   // mapped: then nowhere on the screen
        EXPECT_FALSE(onServer.intersects(o->screen()->geometry())) << info;
    }
    expectOwnTitle(app);
    Application->Restore();
    EXPECT_FALSE(app->isVisible());
    EXPECT_TRUE(o->isVisible());

    QPointer<TfrmKvdApp> host(frmKvdApp);
    o->Close();
    QTRY_VERIFY_WITH_TIMEOUT(frmKvdOview.isNull() && w.isNull(), 10000);
    delete host.data();
}
