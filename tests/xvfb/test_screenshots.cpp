// The start-up flow on a real X server: the project window lists the example, the example opens in a
// database window, and both are saved as screenshots of the whole screen in the build folder.
#include "KvdApp.h"
#include "KvdMain.h"
#include "KvdOView.h"
#include "KvdProgram.h"
#include "StdSQLite3.h"
#include "StdTools.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QListWidget>
#include <QPixmap>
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

    QPointer<TfrmKvdApp> host(frmKvdApp);
    o->Close();
    QTRY_VERIFY_WITH_TIMEOUT(frmKvdOview.isNull() && w.isNull(), 10000);
    delete host.data();
}
