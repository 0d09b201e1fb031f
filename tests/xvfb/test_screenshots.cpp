// The start-up flow on a real X server: the project window lists the example, the example opens in a
// database window, and both are saved as screenshots of the whole screen in the build folder. The
// window system's view is read back with xprop and xwininfo: prompts are transients of their
// window, titles are the windows' own, and the minimised host stays off the screen.
#include "DbWindowFixture.h"
#include "../tools/ui/ImportWindows.h"
#include "testmain.h"
#include "EditPageDriver.h"
#include "Graphics.h"
#include "KMessg.h"
#include "KvdAbout.h"
#include "KvdApp.h"
#include "KvdCalc.h"
#include "KvdDBDoc.h"
#include "KvdComp.h"
#include "KvdScript.h"
#include "KvdIdx.h"
#include "KvdMain.h"
#include "KvdOView.h"
#include "KvdProgram.h"
#include "KvdTableRuns.h"
#include "KvdToolHooks.h"
#include "KvdTools.h"
#include "StdSQLite3.h"
#include "StdTools.h"
#include "StyleRegistry.h"
#include "SynEdit.h"
#include "TPanel.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QHeaderView>
#include <QListWidget>
#include <QPaintEngine>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextItem>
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

// ---- every text a window draws, read through a paint engine that only records
struct TDrawnText {
    QString Text;
    QRect Box;      // in the window
    QRect Own;      // the painting widget's visible rect (the system clip)
    QRegion Clip;   // the painter's own clip, empty when none
    QColor Pen;
};

class TTextEngine : public QPaintEngine {
public:
    TTextEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    QList<TDrawnText> Texts;
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTextItem(const QPointF& p, const QTextItem& t) override
    {
        QPainter* pa = painter();
        const QTransform x = pa->deviceTransform();
        const QRectF box(p.x(), p.y() - t.ascent(), t.width(), t.ascent() + t.descent());
        Texts.append({t.text(), x.mapRect(box).toAlignedRect(), systemClip().boundingRect(),
                      pa->hasClipping() ? x.map(pa->clipRegion()) : QRegion(), pa->pen().color()});
    }
    Type type() const override { return QPaintEngine::User; }
};

class TTextRecorder : public QPaintDevice {
public:
    explicit TTextRecorder(QSize Size) : fSize(Size) {}
    ~TTextRecorder() override = default;
    QPaintEngine* paintEngine() const override { return &fEngine; }
    QList<TDrawnText>& Texts() { return fEngine.Texts; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        const QScreen* s = QGuiApplication::primaryScreen();
        switch (m) {
        case PdmWidth: return fSize.width();
        case PdmHeight: return fSize.height();
        case PdmWidthMM: return fSize.width() * 254 / 960;
        case PdmHeightMM: return fSize.height() * 254 / 960;
        case PdmDpiX: return int(s->logicalDotsPerInchX());
        case PdmDpiY: return int(s->logicalDotsPerInchY());
        case PdmPhysicalDpiX: return int(s->physicalDotsPerInchX());
        case PdmPhysicalDpiY: return int(s->physicalDotsPerInchY());
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    mutable TTextEngine fEngine;
    QSize fSize;
};

// The background under a text of colour Pen in Box: the commonest colour there (near shades counted
// together) among the pixels that are not the text itself; Pen when the text is all there is.
QColor backgroundOf(const QImage& Image, const QRect& Box, const QColor& Pen)
{
    struct Bucket { int n = 0; qint64 r = 0, g = 0, b = 0; };
    QHash<int, Bucket> buckets;
    const QRect r = Box.intersected(Image.rect());
    int all = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            ++all;
            const QColor c(Image.pixel(x, y));
            if (ContrastRatio(c, Pen) < 1.25) continue;
            Bucket& k = buckets[(c.red() >> 4) << 8 | (c.green() >> 4) << 4 | (c.blue() >> 4)];
            ++k.n;
            k.r += c.red();
            k.g += c.green();
            k.b += c.blue();
        }
    const Bucket* best = nullptr;
    int others = 0;
    for (const Bucket& k : buckets) {
        others += k.n;
        if (!best || k.n > best->n) best = &k;
    }
    if (!best || others * 10 < all) return Pen;
    return QColor(int(best->r / best->n), int(best->g / best->n), int(best->b / best->n));
}

QRect inWindow(QWidget* W, QWidget* Window) { return QRect(W->mapTo(Window, QPoint(0, 0)), W->size()); }

// What is wrong with the texts Window draws now within Area (window coordinates; all when empty): a
// text cut by its widget or cell, an elided one, and with Contrast one below 4.5:1 on its background.
// Scrolling views cut their rows and columns at their edges, not within a cell; with Across, a
// view cuts no text at its left or right edge either; a plain-text log's lines count as a grid's
// values. Disabled controls, and the SQL editors (their text scrolls), are left out.
QStringList textFaults(QWidget* Window, bool Contrast, const QRect& Area = QRect(), bool Cells = false,
                       bool Across = false)
{
    QCoreApplication::processEvents();
    QList<QRect> skip, views, cells;
    for (QWidget* d : Window->findChildren<QWidget*>()) {
        if (!d->isVisible()) continue;
        if (!d->isEnabled() || qobject_cast<TSynEdit*>(d)) skip << inWindow(d, Window);
        else if (auto* v = qobject_cast<QAbstractItemView*>(d)) {
            views << inWindow(v->viewport(), Window);
            if (!qobject_cast<QHeaderView*>(d)) cells << inWindow(v->viewport(), Window);
        } else if (auto* e = qobject_cast<QPlainTextEdit*>(d)) {
            // a log without word wrap: its lines run on past the side, as a grid's values do
            views << inWindow(e->viewport(), Window);
            cells << inWindow(e->viewport(), Window);
        } else if (auto* a = qobject_cast<QScrollArea*>(d)) views << inWindow(a->viewport(), Window);
    }
    auto within = [](const QList<QRect>& l, const QPoint& p) {
        return std::any_of(l.cbegin(), l.cend(), [&](const QRect& r) { return r.contains(p); });
    };
    TTextRecorder rec(Window->size());
    Window->render(&rec, QPoint(), QRegion(), QWidget::DrawChildren);
    const QImage shot = Contrast ? Window->grab().toImage() : QImage();
    QStringList faults;
    for (const TDrawnText& t : rec.Texts()) {
        const QPoint c = t.Box.center();
        if (t.Text.trimmed().isEmpty() || (!Area.isEmpty() && !Area.contains(c))) continue;
        // by the painting widget too: an editor's line runs on past its side
        if (std::any_of(skip.cbegin(), skip.cend(), [&](const QRect& r) { return r.contains(c) || r.contains(t.Own.center()); }))
            continue;
        const QRect inner = t.Box.adjusted(1, 1, -1, -1);
        const bool inView = std::any_of(views.cbegin(), views.cend(), [&](const QRect& r) { return r.contains(t.Own); });
        const QString at = u'"' + t.Text + QStringLiteral("\" at ") + QString::number(t.Box.x()) + u',' +
                           QString::number(t.Box.y());
        const bool dataCell = !Cells && within(cells, c);   // a data grid's values may be wider than their column
        if (dataCell) {
        } else if (t.Text.contains(QChar(0x2026))) faults << at + QStringLiteral(" is elided");
        else if (!t.Clip.isEmpty() && !QRegion(inner).subtracted(t.Clip).isEmpty())
            faults << at + QStringLiteral(" is cut by its cell");
        else if (!inView && !t.Own.contains(inner))
            faults << at + QStringLiteral(" is cut by its widget");
        // a text that a scrolling view cuts at its edge is read once scrolled in, not at the edge
        const bool atViewEdge = inView && std::none_of(views.cbegin(), views.cend(),
                                                       [&](const QRect& r) { return r.contains(t.Box); });
        const QRect across(t.Box.x(), c.y(), t.Box.width(), 1);
        if (Across && inView && std::none_of(views.cbegin(), views.cend(), [&](const QRect& r) { return r.contains(across); }))
            faults << at + QStringLiteral(" is cut by its view's side");
        if (Contrast && !atViewEdge) {
            const QColor back = backgroundOf(shot, t.Box, t.Pen);
            const double ratio = ContrastRatio(t.Pen, back);
            if (ratio < 4.5)
                faults << at + QStringLiteral(" reads %1:1 (%2 on %3)").arg(ratio, 0, 'f', 2).arg(t.Pen.name(), back.name());
        }
    }
    return faults;
}

// What textFaults finds on each page of Window in each of the 41 styles, at the window's size.
QStringList faultsInEveryStyle(QWidget* Window, int Pages, const std::function<void(int)>& ShowPage)
{
    StyleRegistry& styles = StyleRegistry::Instance();
    styles.RegisterStyleSet(ssSkinpeek);
    EXPECT_EQ(styles.StyleNames().size(), 41);
    const QString start = styles.ActiveStyleName();
    QStringList faults;
    for (const QString& name : styles.StyleNames()) {
        if (!styles.TrySetStyle(name)) continue;
        for (int p = 0; p < Pages; ++p) {
            ShowPage(p);
            for (const QString& f : textFaults(Window, true)) faults << name + ", page " + QString::number(p) + ": " + f;
        }
    }
    styles.TrySetStyle(start);
    return faults;
}

// Moves and sizes a window, and waits until the window system has done it.
void place(QWidget* W, const QRect& R)
{
    W->setGeometry(R);
    QTRY_COMPARE_WITH_TIMEOUT(W->size(), R.size(), 5000);
    QCoreApplication::processEvents();
}

// The window as a window manager maximises it: the screen's available area.
void maximise(QWidget* W) { place(W, W->screen()->availableGeometry()); }

// A database window at the size a new one has (an earlier test's window left its placement in
// the settings of the same file name).
void placeAtDefaultSize(QWidget* W)
{
    const QSize size = TfrmKvdMain().size();
    place(W, QRect(W->screen()->availableGeometry().topLeft(), size));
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

// Track's Table Structure page at the window's default size and maximised: every caption, label
// and cell text whole.
TEST(Xvfb, TrackTableStructure)
{
    auto db = DbWindow::Chinook("xvfb_track", nullptr, "Track");
    TfrmKvdMain* w = db->w.get();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, 10000));
    placeAtDefaultSize(w);
    QTest::mouseClick(w->PageControl1->tabBar(), Qt::LeftButton, {},
                      w->PageControl1->tabBar()->tabRect(w->PageControl1->indexOf(w->tsTable)).center());
    ASSERT_EQ(w->PageControl1->currentWidget(), w->tsTable);
    ASSERT_EQ(w->lblTableName->text(), "Track");
    // an index row chosen: the edit and remove commands name it
    w->sgIndicesView->setCurrentIndex(w->sgIndicesView->model()->index(1, 1));
    ASSERT_TRUE(w->btnTableIndRemove->text().startsWith("Remove index \"")) << w->btnTableIndRemove->text();
    shoot(w, "table-structure-track.png");
    const QRect page = inWindow(w->tsTable, w);
    EXPECT_EQ(textFaults(w, false, page, true), QStringList());
    // every header of the fields grid whole and inside the grid, in each style
    StyleRegistry& styles = StyleRegistry::Instance();
    styles.RegisterStyleSet(ssSkinpeek);
    const QString start = styles.ActiveStyleName();
    for (const QString& name : styles.StyleNames()) {
        if (!styles.TrySetStyle(name)) continue;
        QCoreApplication::processEvents();
        const QRect headers = inWindow(w->sgFieldsView->horizontalHeader()->viewport(), w);
        EXPECT_EQ(textFaults(w, false, headers, true, true), QStringList()) << name.toStdString();
    }
    styles.TrySetStyle(start);
    QCoreApplication::processEvents();
    for (QPushButton* b : {w->btnTableIndAlter, w->btnTableIndRemove}) {
        EXPECT_TRUE(b->isVisible() && b->width() > 0) << b->objectName().toStdString();
        EXPECT_TRUE(page.contains(inWindow(b, w))) << b->objectName().toStdString();
    }
    auto columnsWidth = [w] {
        int sum = 0;
        for (int c = 0; c < w->sgFields->ColCount(); ++c) sum += w->sgFields->ColWidths(c);
        return sum;
    };
    const int before = columnsWidth();
    maximise(w);
    shoot(w, "table-structure-track-maximised.png");
    EXPECT_EQ(textFaults(w, false, inWindow(w->tsTable, w), true), QStringList());
    // the columns fill the wider grid
    EXPECT_GE(columnsWidth(), before);
    EXPECT_GE(columnsWidth(), w->sgFieldsView->viewport()->width() - w->sgFieldsView->verticalScrollBar()->width());
}

// Track's Edit Data page with one edit pending, at the window's default size and maximised: the
// change script and Commit in view, every caption, label and header whole, and every cell whole
// in the columns below the editor's 300-pixel width cap (a longer value is elided there).
TEST(Xvfb, EditDataWithAnEditPending)
{
    auto db = DbWindow::Chinook("xvfb_edit", nullptr, "Track");
    EditPage p(*db);
    TfrmKvdMain* w = db->w.get();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, 10000));
    placeAtDefaultSize(w);
    p.show();
    ASSERT_EQ(w->PageControl1->currentWidget(), w->tsEdit);
    ASSERT_EQ(shownTable(*w), "Track");
    p.type(2, 1, "For Those About To Rock");
    ASSERT_EQ(p.script(), "UPDATE Track SET Name = 'For Those About To Rock' WHERE TrackId = 1 AND Name IS "
                          "'For Those About To Rock (We Salute You)'; \r\n");
    TStringGridView* v = w->sgEditorView;
    for (const bool max : {false, true}) {
        SCOPED_TRACE(max ? "maximised" : "default size");
        if (max) maximise(w);
        p.settle();
        shoot(w, max ? "edit-data-pending-maximised.png" : "edit-data-pending.png");
        const QRect page = inWindow(w->tsEdit, w);
        for (QWidget* c : std::initializer_list<QWidget*>{w->btnEditorCommit, w->memEditScript}) {
            EXPECT_TRUE(EditPage::visible(c) && !c->visibleRegion().isEmpty()) << c->objectName().toStdString();
            EXPECT_TRUE(page.contains(inWindow(c, w))) << c->objectName().toStdString();
        }
        EXPECT_TRUE(w->btnEditorCommit->isEnabled());
        EXPECT_EQ(textFaults(w, false, page), QStringList());
        int columns = 0;
        for (int c = 0; c < v->model()->columnCount(); ++c) {
            if (v->isColumnHidden(c) || v->columnWidth(c) >= 300) continue;
            const QRect column = QRect(v->viewport()->mapTo(w, QPoint(v->columnViewportPosition(c), 0)),
                                       QSize(v->columnWidth(c), v->viewport()->height()))
                                     .intersected(inWindow(v->viewport(), w));
            if (column.isEmpty()) continue;   // scrolled out of view
            EXPECT_EQ(textFaults(w, false, column, true), QStringList()) << c;
            ++columns;
        }
        EXPECT_GE(columns, 6);
    }
    p.click(w->btnEditorCommit);
    EXPECT_EQ(db->status(), "Success - one update succeeded");
    EXPECT_EQ(db->read("SELECT Name FROM Track WHERE TrackId = 1"), "For Those About To Rock\r\n");
}

// Every label, button, tab and grid header of the database window and the index dialog, in each
// style, at the default size and maximised: whole, and at least 4.5:1 on its background; the column
// pop-up over headers of Genre's results the same. Each style is applied once for all of them.
TEST(Xvfb, TextsReadInEveryStyle)
{
    StyleRegistry& styles = StyleRegistry::Instance();
    styles.RegisterStyleSet(ssSkinpeek);
    const QStringList names = styles.StyleNames();
    ASSERT_EQ(names.size(), 41);
    const QString start = styles.ActiveStyleName();
    auto db = DbWindow::Chinook("xvfb_styles", nullptr, "Track");
    TfrmKvdMain* w = db->w.get();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, 10000));
    placeAtDefaultSize(w);
    const QRect normal = w->geometry();
    db->run("SELECT *, NULL AS Blank, 1 AS One FROM Genre");
    ASSERT_EQ(w->sgResults->Cells(3, 0), "One") << db->status();

    // the window's pages in turn, with the right pages beside them
    auto walk = [](QWidget* Window, const QString& Style, const std::function<int()>& Pages,
                   const std::function<void(int)>& ShowPage, const QRect& Normal) {
        QStringList faults;
        for (const bool max : {false, true}) {
            if (max) maximise(Window);
            else place(Window, Normal);
            for (int p = 0; p < Pages(); ++p) {
                ShowPage(p);
                for (const QString& f : textFaults(Window, !max))
                    faults << Style + (max ? " maximised, page " : ", page ") + QString::number(p) + ": " + f;
            }
        }
        return faults;
    };
    // the pointer rests on a header of the results until the column pop-up shows that column
    const QPoint rest = QCursor::pos();
    auto hoverHeader = [w](int Col, const QString& Name) {
        HoverResultsHeader(w, Col);
        return QTest::qWaitFor([&] { return w->pnlColPopUp->isVisible() && w->lblColPUName->text() == Name; }, 5000);
    };
    // Name (unique), a column of NULLs (empty) and one of a single value: each mark lit once
    const struct {
        int col;
        const char* name;
    } heads[] = {{1, "Name"}, {2, "Blank"}, {3, "One"}};
    auto popUpFaults = [&](const QString& Style) {
        place(w, normal);
        w->PageControl1->setCurrentWidget(w->tsResults);
        QStringList faults;
        for (const auto& head : heads) {
            const QString what = Style + ", column pop-up over " + head.name;
            if (!hoverHeader(head.col, head.name)) {
                faults << what + ": not shown";
                continue;
            }
            if (!QRect(QPoint(0, 0), w->size()).contains(w->pnlColPopUp->geometry()))
                faults << what + ": it leaves the window";
            for (const QString& f : textFaults(w->pnlColPopUp, true)) faults << what + ": " + f;
        }
        QCursor::setPos(rest);
        w->HideColumnPopUp();
        return faults;
    };

    // each style once, with the index dialog on one of Track's indexes open over the window
    TIndexLayout idx;
    ASSERT_TRUE(TfrmKvdIdx::parseIndex("CREATE INDEX [IFK_TrackAlbumId] ON [Track] ([AlbumId])", idx));
    TStringList cols;
    for (const char* c : {"TrackId", "Name", "AlbumId", "MediaTypeId", "GenreId", "Composer", "Milliseconds", "Bytes",
                          "UnitPrice"})
        cols.Add(QString::fromLatin1(c));
    TfrmKvdIdx dialog;
    QStringList faults;
    bool walked = false;
    onVisible<TfrmKvdIdx>([&](TfrmKvdIdx* d) {
        const QRect dnormal = d->geometry();
        for (const QString& name : names) {
            if (!styles.TrySetStyle(name)) {
                faults << name + ": not applied";
                continue;
            }
            faults << walk(w, name, [w] { return w->PageControl1->count(); },
                           [w](int p) {
                               w->PageControl1->setCurrentIndex(p);
                               w->pgcQRight->setCurrentIndex(p % w->pgcQRight->count());
                           },
                           normal);
            faults << popUpFaults(name);
            faults << walk(d, "index dialog, " + name, [] { return 1; }, [](int) {}, dnormal);
        }
        walked = true;
        d->btnCancel->click();
    });
    EXPECT_FALSE(dialog.editIndex(idx, cols));
    EXPECT_TRUE(walked);
    place(w, normal);
    // the pop-up in the program's default style
    ASSERT_TRUE(styles.TrySetStyle("Cyan Dusk"));
    w->PageControl1->setCurrentWidget(w->tsResults);
    EXPECT_TRUE(hoverHeader(1, "Name"));
    shoot(w, "results-column-popup.png");
    QCursor::setPos(rest);
    w->HideColumnPopUp();
    styles.TrySetStyle(start);
    EXPECT_EQ(faults.size(), 0) << faults.mid(0, 60).join('\n').toStdString();
}

// The Pragma page with values read, the Analysis page with the analyzer's report, the Stats tab
// after a query and the Documentation page, each at the window's default size.
TEST(Xvfb, PagesAtWork)
{
    auto db = DbWindow::Chinook("xvfb_pages");
    TfrmKvdMain* w = db->w.get();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, 10000));
    auto showPage = [w](QWidget* Page) {
        QTest::mouseClick(w->PageControl1->tabBar(), Qt::LeftButton, {},
                          w->PageControl1->tabBar()->tabRect(w->PageControl1->indexOf(Page)).center());
        ASSERT_EQ(w->PageControl1->currentWidget(), Page);
    };

    showPage(w->tsPragma);
    ASSERT_EQ(w->PragmaControls().value(0).xCbVal->currentText(), "0");   // application_id read
    shoot(w, "pragma-page.png");
    EXPECT_EQ(textFaults(w, false, inWindow(w->tsPragma, w)), QStringList());
    // a pasted value with a second line is refused, named by its first line
    QComboBox* id = w->PragmaControls().value(0).xCbVal;
    QGuiApplication::clipboard()->setText("5 - On\nDROP TABLE PlaylistTrack");
    id->lineEdit()->selectAll();
    QTest::keyClick(id->lineEdit(), Qt::Key_V, Qt::ControlModifier);
    QTest::mouseClick(w->PragmaControls().value(0).xBtnUpdate, Qt::LeftButton);
    ASSERT_EQ(db->status(), "Error: Not a single value for pragma application_id: 5 - On ...");
    shoot(w, "pragma-refused.png");
    EXPECT_EQ(textFaults(w, true, inWindow(w->lblStatus, w)), QStringList());
    EXPECT_EQ(db->count("PlaylistTrack"), "8715");

    showPage(w->tsAnal);
    db->answers << MessgAnswer::Yes();
    QTest::mouseClick(w->btnAnalReanalyze, Qt::LeftButton);
    ASSERT_GT(w->lbAnalSects->count(), 3);
    ASSERT_GT(w->lbAnalStats->count(), 20);
    w->sgAnalView->setCurrentIndex(w->sgAnalView->model()->index(0, 0));
    ASSERT_FALSE(w->lblAnalHelp->text().isEmpty());
    shoot(w, "analysis-page.png");
    EXPECT_EQ(textFaults(w, false, inWindow(w->tsAnal, w)), QStringList());
    // the section list's entries are names to read whole, not data cells
    EXPECT_EQ(textFaults(w, false, inWindow(w->lbAnalSects->viewport(), w), true, true), QStringList());

    w->pgcQRight->setCurrentWidget(w->tsDBStats);
    db->run("SELECT * FROM Track WHERE Milliseconds > 300000");
    ASSERT_EQ(db->status(), "Query Success.");
    shoot(w, "stats-after-query.png");

    showPage(w->tsDocs);
    shoot(w, "docs-page.png");
    EXPECT_EQ(textFaults(w, false, inWindow(w->tsDocs, w)), QStringList());
}

TEST(Xvfb, DocumentationAndCalculator)
{
    TfrmKvdDBDoc doc;
    doc.loadSettings();
    const QString f = ChinookCopy("xvfb_doc");
    doc.ShowChk(f);
    place(&doc, QRect(doc.screen()->availableGeometry().topLeft(), QSize(844, 641)));
    shoot(&doc, "documentation-window.png");
    EXPECT_EQ(textFaults(&doc, true, inWindow(doc.findChild<QWidget*>("pnlHeader"), &doc)), QStringList());

    doc.hide();
    TfrmKvdCalc calc;
    calc.Show();
    for (const char* b : {"btnnum2", "btndopP", "btnnum1", "btnnum0", "btnnopE"})
        QTest::mouseClick(calc.Button(QString::fromLatin1(b)), Qt::LeftButton);
    ASSERT_EQ(calc.lblDisplay->text(), "1024");
    shoot(&calc, "calculator.png");
    EXPECT_EQ(textFaults(&calc, true), QStringList());
    // the longest input and its sign, whole at the window's size
    QTest::mouseClick(calc.Button("btnclrC"), Qt::LeftButton);
    for (int i = 0; i < KvdCalcEngine::MaxInput; ++i) QTest::mouseClick(calc.Button(QStringLiteral("btnnum%1").arg(i % 9 + 1)), Qt::LeftButton);
    QTest::mouseClick(calc.Button("btnnopI"), Qt::LeftButton);
    ASSERT_EQ(calc.lblDisplay->text().size(), KvdCalcEngine::MaxInput + 1);
    shoot(&calc, "calculator-long.png");
    EXPECT_EQ(textFaults(&calc, true), QStringList());
}

TEST(Xvfb, TableComparisonPages)
{
    LanguageSupport language;
    InstallToolHooks();
    KvdToolHooks().CreateComp();
    {
        DbWindow x("xvfb_compare",
                   // short values under longer table names: the detail grid's headers stay whole
                   "CREATE TABLE edge_left(id INTEGER PRIMARY KEY, name TEXT NOT NULL, v TEXT, extra REAL);"
                   "INSERT INTO edge_left VALUES (1,'one','a',1.5),(2,'w','b',2.5),(3,'three','c',NULL),(4,'four',NULL,4);"
                   "CREATE TABLE edge_r(id INTEGER PRIMARY KEY, name TEXT, v TEXT, other INTEGER);"
                   "INSERT INTO edge_r VALUES (1,'one','a',1),(2,'W','x',2),(4,'four','d',4);",
                   "edge_left");
        x.w->SelectTable("edge_left", "main");
        x.inputs = {"edge_r"};
        QTest::mouseClick(x.w->btnTableCompare, Qt::LeftButton);
        TfrmKvdComp* c = frmKvdComp;
        ASSERT_TRUE(c && c->isVisible());
        shoot(c, "compare-layout.png");
        EXPECT_EQ(textFaults(c, true), QStringList());
        QTest::mouseClick(c->btnCompareContent, Qt::LeftButton);
        ASSERT_EQ(c->PageControl1->currentWidget(), c->tsCompData);
        c->sgDataCompSelectCell(2, 1);
        c->sgRowDataSelectCell(1, 2);
        c->btnRDFixesClick(c->btnRDFixRight);
        c->sgDataCompSelectCell(2, 2);
        c->btnRDFixesClick(c->btnRDFixInsert);
        shoot(c, "compare-missing-row.png");
        EXPECT_EQ(textFaults(c, true), QStringList());
        // both sides' headers over short values
        c->sgDataCompSelectCell(2, 1);
        shoot(c, "compare-data.png");
        EXPECT_EQ(textFaults(c, true), QStringList());
        QTest::mouseClick(c->btnRDViewFixes, Qt::LeftButton);
        ASSERT_EQ(c->PageControl1->currentWidget(), c->tsFixes);
        shoot(c, "compare-fixes.png");
        EXPECT_EQ(textFaults(c, true), QStringList());
        const QStringList faults =
            faultsInEveryStyle(c, c->PageControl1->count(), [c](int p) { c->PageControl1->setCurrentIndex(p); });
        EXPECT_EQ(faults.size(), 0) << faults.mid(0, 40).join('\n').toStdString();
    }
    delete frmKvdComp.data();
    KvdToolHooks() = TKvdToolHooks();
    KvdTableCompare() = TKvdTableCompare();
}

namespace {
// The pen of the first text Widget draws.
QColor textPen(QWidget* Widget)
{
    TTextRecorder rec(Widget->size());
    Widget->render(&rec, QPoint(), QRegion(), QWidget::DrawChildren);
    for (const TDrawnText& t : rec.Texts())
        if (!t.Text.trimmed().isEmpty()) return t.Pen;
    return QColor();
}

// A comparison from the database window, the right table named in the prompt.
TfrmKvdComp* compareTables(DbWindow& X, const QString& Left, const QString& Right)
{
    X.w->SelectTable(Left, "main");
    X.inputs = {Right};
    QTest::mouseClick(X.w->btnTableCompare, Qt::LeftButton);
    return frmKvdComp;
}
}  // namespace

// Every help panel of the comparison window shown in turn, in each of the 41 styles: its texts
// whole and at least 4.5:1, the panel inside the window; the layout page's panel of tables
// without a shared key gives the reason. The disabled "Data Comparison" button is told apart from
// the enabled one in every style.
TEST(Xvfb, ComparisonHelpPanels)
{
    LanguageSupport language;
    InstallToolHooks();
    KvdToolHooks().CreateComp();
    StyleRegistry& styles = StyleRegistry::Instance();
    styles.RegisterStyleSet(ssSkinpeek);
    const QStringList names = styles.StyleNames();
    ASSERT_EQ(names.size(), 41);
    const QString start = styles.ActiveStyleName();
    {
        DbWindow x("xvfb_compare_help",
                   "CREATE TABLE edge_left(id INTEGER PRIMARY KEY, name TEXT NOT NULL, v TEXT);"
                   "INSERT INTO edge_left VALUES (1,'one','a'),(2,'two','b'),(3,'three','c');"
                   "CREATE TABLE edge_r(id INTEGER PRIMARY KEY, name TEXT, v TEXT);"
                   "INSERT INTO edge_r VALUES (1,'one','a'),(2,'Two','x');"
                   "CREATE TABLE nk1(a, b, PRIMARY KEY (a, b)) WITHOUT ROWID;"
                   "CREATE TABLE nk2(a, b, PRIMARY KEY (a, b)) WITHOUT ROWID;",
                   "edge_left");
        // the panel over Over in the style Style: whole, readable, inside the window
        auto panelFaults = [&](TfrmKvdComp* c, QWidget* Over, const QString& Style, const QString& What) {
            QStringList faults;
            Hover(Over);
            QCoreApplication::processEvents();
            if (!c->pnlHelp->isVisible()) faults << Style + ", " + What + ": no panel";
            else if (!QRect(QPoint(0, 0), c->size()).contains(c->pnlHelp->geometry()))
                faults << Style + ", " + What + ": the panel leaves the window";
            for (const QString& f : textFaults(c->pnlHelp, true)) faults << Style + ", " + What + ": " + f;
            Unhover(Over);
            return faults;
        };

        // tables without a shared key: the reason is the panel's last paragraph; each style once,
        // for the panel and the disabled button's text
        TfrmKvdComp* c = compareTables(x, "nk1", "nk2");
        ASSERT_TRUE(c && c->isVisible());
        ASSERT_FALSE(c->btnCompareContent->isEnabled());
        ASSERT_FALSE(c->core.NoKeyReason.isEmpty());
        QStringList faults;
        QHash<QString, QColor> off;
        for (const QString& name : names) {
            if (!styles.TrySetStyle(name)) continue;
            faults << panelFaults(c, c->imgHelpTableDiffs, name, "Table Differences, no key");
            off[name] = textPen(c->btnCompareContent);
        }
        styles.TrySetStyle(start);
        Hover(c->imgHelpTableDiffs);
        ASSERT_TRUE(c->pnlHelp->isVisible());
        EXPECT_TRUE(c->lblHelp->text().endsWith(c->core.NoKeyReason)) << c->lblHelp->text().toStdString();
        shoot(c, "compare-help.png");
        EXPECT_EQ(textFaults(c->pnlHelp, true), QStringList());
        Unhover(c->imgHelpTableDiffs);

        // tables with a key: in each style the layout page's picture and the enabled button, then
        // each help picture and fix button of the data page in turn
        c = compareTables(x, "edge_left", "edge_r");
        ASSERT_TRUE(c->btnCompareContent->isEnabled());
        QTest::mouseClick(c->btnCompareContent, Qt::LeftButton);
        ASSERT_EQ(c->PageControl1->currentWidget(), c->tsCompData);
        c->sgDataCompSelectCell(2, 1);
        c->sgRowDataSelectCell(1, 2);
        const struct {
            QWidget* over;
            const char* what;
        } helps[] = {{c->imgHelpDataMain, "Data Differences"}, {c->imgHelpDataDiffs, "Missing Data Rows"},
                     {c->imgHelpDataSelRow, "Row Information"},  {c->btnRDFixLeft, "Fix Left"},
                     {c->btnRDFixRight, "Fix Right"},          {c->btnRDFixInsert, "Add a Missing Row"}};
        QStringList apart;
        for (const QString& name : names) {
            if (!styles.TrySetStyle(name)) continue;
            c->PageControl1->setCurrentWidget(c->tsCompTable);
            faults << panelFaults(c, c->imgHelpTableDiffs, name, "Table Differences");
            const QColor on = textPen(c->btnCompareContent);
            const QImage shot = c->btnCompareContent->grab().toImage();
            const QRect all(QPoint(0, 0), shot.size());
            const double readOn = ContrastRatio(on, backgroundOf(shot, all, on));
            if (!off[name].isValid() || ContrastRatio(on, off[name]) < 1.5 || readOn < 4.5)
                apart << name + ": " + on.name() + " enabled, " + off[name].name() + " disabled";
            c->PageControl1->setCurrentWidget(c->tsCompData);
            for (const auto& h : helps) faults << panelFaults(c, h.over, name, QString::fromLatin1(h.what));
        }
        styles.TrySetStyle(start);
        EXPECT_EQ(apart, QStringList());
        // the panels as shown, one below the other, for a person to look at
        QList<QImage> panels;
        for (const auto& h : helps) {
            Hover(h.over);
            panels << c->pnlHelp->grab().toImage();
            Unhover(h.over);
        }
        int height = 0, width = 0;
        for (const QImage& p : panels) {
            height += p.height() + 8;
            width = std::max(width, p.width());
        }
        QImage sheet(width, height, QImage::Format_RGB32);
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        int y = 0;
        for (const QImage& p : panels) {
            painter.drawImage(0, y, p);
            y += p.height() + 8;
        }
        painter.end();
        EXPECT_TRUE(sheet.save(QStringLiteral(LODESTAFF_SCREENSHOT_DIR "/compare-help-panels.png")));
        EXPECT_EQ(faults.size(), 0) << faults.mid(0, 40).join('\n').toStdString();
    }
    delete frmKvdComp.data();
    KvdToolHooks() = TKvdToolHooks();
    KvdTableCompare() = TKvdTableCompare();
}

// The project window's Search page after a table search, its Database Info page and the about
// box, on a project of Chinook and the example.
TEST(Xvfb, ProjectPagesAtWork)
{
    const QString chinook = ChinookCopy("xvfb_project_pages");
    ASSERT_FALSE(chinook.isEmpty());
    QFile::remove(GetDocumentsFolder() + "ExampleData.Lodcdb");
    ConfigSetStr("LastOpenedProject", "! Default");
    TStringList l = TStringList::FromQStringList({chinook});
    SaveDataSet(l, "DBRecent");
    CreateProgramWindows();
    QTRY_VERIFY_WITH_TIMEOUT(frmKvdOview->InitDone() && frmKvdOview->isVisible(), 10000);
    QPointer<TfrmKvdOview> o = frmKvdOview.data();
    auto showTab = [](QTabWidget* Tabs, QWidget* Page) {
        QTest::mouseClick(Tabs->tabBar(), Qt::LeftButton, {}, Tabs->tabBar()->tabRect(Tabs->indexOf(Page)).center());
        ASSERT_EQ(Tabs->currentWidget(), Page);
    };
    showTab(o->pgcMain, o->tsSearch);
    showTab(o->pgcSearch, o->tsSearchTable);
    o->edtSearchTableSearch->setFocus();
    QTest::keyClicks(o->edtSearchTableSearch, "in");
    QTest::mouseClick(o->btnSearchTableGo, Qt::LeftButton);
    ASSERT_GE(o->lbSearchResult->count(), 2);
    EXPECT_TRUE(o->lbSearchResult->item(0)->text().startsWith(chinook + " | "));
    shoot(o, "project-search.png");
    EXPECT_EQ(textFaults(o, false, inWindow(o->tsSearch, o)), QStringList());

    o->lbDBFiles->setCurrentRow(0);
    showTab(o->pgcMain, o->tsDBInfo);
    ASSERT_EQ(o->DBInfoValue("Status: ")->text(), "Ready");
    shoot(o, "project-dbinfo.png");
    EXPECT_EQ(textFaults(o, false, inWindow(o->tsDBInfo, o)), QStringList());

    showTab(o->pgcMain, o->tsSettings);
    shoot(o, "project-settings.png");
    EXPECT_EQ(textFaults(o, false, inWindow(o->tsSettings, o)), QStringList());

    TfrmKvdAbout* a = ShowAboutBox();
    shoot(a, "about-box.png");
    EXPECT_EQ(textFaults(a, true), QStringList());
    a->Close();
    delete o.data();
    delete frmKvdApp.data();
}

// An import window's texts in each of the 41 styles with its warnings showing (the table
// name of an existing table), and its two help panels whole at the window's default size (each
// panel on its own: it covers parts of the window).
void expectImportTextsRead(QWidget* W, QWidget* Panel, QLineEdit* TableName, QWidget* HelpImport, QLabel* TableError,
                           const QString& What)
{
    const QString name = TableName->text();
    Hover(HelpImport);
    ASSERT_TRUE(Panel->isVisible());
    EXPECT_EQ(textFaults(Panel, true), QStringList()) << What.toStdString() << ": Create Table from Data";
    Unhover(HelpImport);
    TypeInto(TableName, "Album");
    ASSERT_FALSE(TableError->text().isEmpty());
    Hover(TableError);
    ASSERT_TRUE(Panel->isVisible());
    EXPECT_EQ(textFaults(Panel, true), QStringList()) << What.toStdString() << ": Table Error Warning";
    Unhover(TableError);
    const QStringList faults = faultsInEveryStyle(W, 1, [](int) {});
    EXPECT_EQ(faults.size(), 0) << What.toStdString() << "\n" << faults.mid(0, 40).join('\n').toStdString();
    TypeInto(TableName, name);
}

// The two import windows at work on Chinook: the sheet of a query result on its way to a new
// table, and the large-file preview of the tracks written out as CSV.
TEST(Xvfb, ImportWindowsAtWork)
{
    ToolHooksScope tools;
    auto x = DbWindow::Chinook("xvfb_import", nullptr, "Album");
    x->w->updateToTableCommands();
    x->run("SELECT AlbumId, Title, ArtistId FROM Album");
    bool sheetShown = false;
    WhenLoaded<TfrmKvdCSVImp>([&](TfrmKvdCSVImp* w) {
        ClickCell(w->sgDataView, 2, 2);
        shoot(w, "import-sheet.png");
        EXPECT_EQ(textFaults(w, true), QStringList());
        expectImportTextsRead(w, w->pnlHelp, w->edtTableName, w->imgHelpImport, w->lblTableNameError, "import sheet");
        sheetShown = true;
        Click(w->btnCancel);
    });
    x->w->mnuResultsMakeTable2->trigger();
    EXPECT_TRUE(sheetShown);

    const QString csv = x->folder + "/tracks.csv";
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("TrackId,Name,Composer,Milliseconds,UnitPrice\r\n");
        f.write(x->read("SELECT TrackId, Name, Composer, Milliseconds, UnitPrice FROM Track").toUtf8());
    }
    x->chosenFile = csv;
    bool previewShown = false;
    WhenLoaded<TfrmKvdFileImp>([&](TfrmKvdFileImp* w) {
        SetChecked(w->cbCfgUseDataHeader, true);
        Click(w->btnRefreshConstraints);
        shoot(w, "import-large-file.png");
        EXPECT_EQ(textFaults(w, true), QStringList());
        expectImportTextsRead(w, w->pnlHelp, w->edtTableName, w->imgHelpImport, w->lblTableNameError, "large-file import");
        previewShown = true;
        Click(w->btnCancel);
    });
    QTest::mouseClick(x->w->btnFileFullImport, Qt::LeftButton);
    EXPECT_TRUE(previewShown);
}

// The script editor on Chinook: the item list of a loaded script, the Run page after a run in
// Test mode, and the run log on the Output page.
TEST(Xvfb, ScriptEditorAtWork)
{
    LanguageSupport language;
    const QString db = ChinookCopy("xvfb_script");
    ASSERT_FALSE(db.isEmpty());
    const QString script = QFileInfo(db).absolutePath() + "/chinook-report.sql";
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("-- The ten best customers\n"
            "SELECT c.CustomerId, c.FirstName || ' ' || c.LastName AS Customer, c.Country, round(sum(i.Total), 2) AS Total\n"
            "  FROM Customer c JOIN Invoice i ON i.CustomerId = c.CustomerId\n"
            "  GROUP BY c.CustomerId ORDER BY Total DESC LIMIT 10;\n"
            "UPDATE Track SET UnitPrice = <@ Price DEFAULT 1.29 @> WHERE AlbumId = <@ Album DEFAULT 1 @>;\n"
            "INSERT INTO Artist(Name) VALUES('<@ Artist DEFAULT The New Band @>');\n"
            "SELECT g.Name AS Genre, count(*) AS Tracks, round(avg(t.Milliseconds) / 60000.0, 1) AS Minutes\n"
            "  FROM Track t JOIN Genre g ON g.GenreId = t.GenreId GROUP BY g.Name ORDER BY Tracks DESC;\n"
            "SELECT AlbumId, Name, UnitPrice FROM Track WHERE AlbumId = <@ Album @>;\n");
    f.close();
    QPointer<TfrmKvdScript> w = OpenScriptEditor(db, script, "");
    ASSERT_TRUE(w);
    place(w, QRect(w->screen()->availableGeometry().topLeft(), QSize(983, 562)));
    ASSERT_EQ(w->fRunGrid.RowCount(), 6);
    w->sgRunSelectCell(4, 2);
    shoot(w, "script-editor.png");
    EXPECT_EQ(textFaults(w, true), QStringList());

    w->rbEndMode[1]->setChecked(true);
    w->rbStatsMode[3]->setChecked(true);
    QTest::mouseClick(w->pgMain->tabBar(), Qt::LeftButton, {}, w->pgMain->tabBar()->tabRect(1).center());
    QTest::mouseClick(w->btnRunPage, Qt::LeftButton);
    ASSERT_FALSE(w->Runner().running());
    w->pgMain->setCurrentIndex(1);
    ASSERT_EQ(w->lblItemStats[1]->text(), "Success.");
    shoot(w, "script-run.png");
    EXPECT_EQ(textFaults(w, true), QStringList());

    w->pgMain->setCurrentIndex(2);
    ASSERT_TRUE(w->memResult->toPlainText().contains("Transaction Rolled back."));
    shoot(w, "script-output.png");
    EXPECT_EQ(textFaults(w, true), QStringList());

    // every page in every style, the run's figures and log still shown
    const QStringList faults = faultsInEveryStyle(w, w->pgMain->count(), [&w](int p) { w->pgMain->setCurrentIndex(p); });
    EXPECT_EQ(faults.size(), 0) << faults.mid(0, 60).join('\n').toStdString();
    w->close();
    QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 5000);
}

// The results grid's NULL cells in every style and the status line after a query the screen cap
// cut, at the window's default size.
TEST(Xvfb, NullCellsAndCappedStatus)
{
    auto db = DbWindow::Chinook("xvfb_nulls",
                                "CREATE TABLE big(id INTEGER PRIMARY KEY, t TEXT);"
                                "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 90000) "
                                "INSERT INTO big SELECT i, printf('%0200d', i) FROM c;",
                                "Track");
    TfrmKvdMain* w = db->w.get();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, 10000));
    placeAtDefaultSize(w);
    auto showPage = [w](QWidget* Page) {
        QTest::mouseClick(w->PageControl1->tabBar(), Qt::LeftButton, {},
                          w->PageControl1->tabBar()->tabRect(w->PageControl1->indexOf(Page)).center());
        ASSERT_EQ(w->PageControl1->currentWidget(), Page);
    };
    // faults of the texts among Texts only
    auto about = [](const QStringList& Faults, const QStringList& Texts) {
        QStringList l;
        for (const QString& f : Faults)
            for (const QString& t : Texts)
                if (f.startsWith(u'"' + t + QStringLiteral("\" at "))) l << f;
        return l;
    };

    showPage(w->tsResults);
    db->run("SELECT TrackId, Composer FROM Track WHERE Composer IS NULL LIMIT 30");
    ASSERT_EQ(w->sgResults->Cells(1, 1), "NULL");
    shoot(w, "results-null-cells.png");
    StyleRegistry& styles = StyleRegistry::Instance();
    styles.RegisterStyleSet(ssSkinpeek);
    const QString start = styles.ActiveStyleName();
    QStringList faults;
    for (const QString& name : styles.StyleNames()) {
        if (!styles.TrySetStyle(name)) continue;
        for (const QString& f : about(textFaults(w, true, inWindow(w->sgResultsView, w), true), {"NULL"}))
            faults << name + ": " + f;
    }
    styles.TrySetStyle(start);
    EXPECT_EQ(faults, QStringList());

    db->run("SELECT * FROM big");
    ASSERT_TRUE(w->lblStatus->text().startsWith("Query Success. Showing the first ")) << w->lblStatus->text().toStdString();
    shoot(w, "status-after-capped-query.png");
    EXPECT_EQ(textFaults(w, true, inWindow(w->lblStatus, w)), QStringList());
}
