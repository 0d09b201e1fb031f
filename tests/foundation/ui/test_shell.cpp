/*
 * Exercises the desktop-facing helpers: file listings and attributes, colour blending, pulse
 * timers, opening and deleting, file and question dialogs, clipboard, menus and the
 * single-instance check. The tests work on real files in new test folders. What would reach the
 * user is diverted: UrlCatcher takes the addresses meant for the desktop, and Responder answers
 * the prompts in place of a dialog. Both act on state shared by the whole process and undo it in
 * their destructors, so they should live no longer than the test that needs them. The instance
 * check needs a second process and runs a disabled test of this program as a child.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>
#include <cmath>
#include <ctime>
#include <limits>
#include <stdexcept>
#include "StdTools.h"
#include "StdHelpers.h"
#include "StdToolsInternal.h"
#include <QStandardPaths>
#include <QMenu>
#include "TMenuItem.h"
#include "LodestaffVersion.h"
#include "ChildRun.h"
#include "Dialogs.h"
#include "TForm.h"
#include "testmain.h"

namespace {

// The ASSERT returns from this helper only; the calling test is marked as failed but carries on.
// The bytes are written as given, without line-end translation.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// Catches what the shell hands to the desktop, per scheme.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    explicit UrlCatcher(const QStringList& schemes) : FSchemes(schemes)
    {
        // Qt calls the receiver's slot by its name, so open has to stay a slot with this
        // signature.
        for (const QString& s : FSchemes) QDesktopServices::setUrlHandler(s, this, "open");
    }
    ~UrlCatcher() override
    {
        // Returns each scheme to the platform's own handling, so a later test does not depend on
        // this object.
        for (const QString& s : FSchemes) QDesktopServices::unsetUrlHandler(s);
    }
    QList<QUrl> Opened;
public slots:
    void open(const QUrl& u) { Opened << u; }
private:
    QStringList FSchemes;
};

} // namespace

TEST(ListFilesCSV, RecursiveCsvOfATree)
{
    const QString root = NewTestFolder("list") + "/a/";
    QDir().mkpath(root + "b");
    writeFile(root + "x.txt", "12345");
    writeFile(root + "b/y.csv", "1,2\r\n");
    writeFile(root + "c,d.txt", "");

    TStringList rows;
    ListFilesCSV(root, "*.*", rows, -1, true, true);
    // The header and three files: the sub-folder b is walked but gets no row of its own.
    ASSERT_EQ(rows.Count(), 4) << rows.Text().toStdString();
    EXPECT_EQ(rows[0], "File,BasePath,RelPath,Name,Ext,DateTime,TimeStamp,Size,Attributes,AttribValue");

    struct Want { QString name; QString rel; qint64 size; };
    const Want wants[] = {{"x.txt", "", 5}, {"c,d.txt", "", 0}, {"y.csv", "b/", 5}};
    for (const Want& w : wants) {
        int found = -1;
        // Row 0 is the header, so the search starts at 1. The order of the rows is not assumed.
        for (int i = 1; i < rows.Count(); ++i)
            if (rows[i].contains(w.name)) found = i;
        ASSERT_GE(found, 0) << w.name.toStdString();
        const QString line = rows[found];
        TStringList fields;
        // Splitting has to respect quotes, or the comma in c,d.txt would give eleven fields
        // instead of ten.
        ParseCSVLine(line, fields, u',');
        const QStringList f = fields.ToQStringList();
        ASSERT_EQ(f.size(), 10) << line.toStdString();
        EXPECT_EQ(f[0], root + w.rel + w.name) << line.toStdString();
        EXPECT_EQ(f[1], root);
        EXPECT_EQ(f[2], w.rel) << line.toStdString();
        EXPECT_EQ(f[3], w.name);
        EXPECT_EQ(f[4], "." + QFileInfo(w.name).suffix());
        EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$").match(f[5]).hasMatch()) << line.toStdString();
        EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d{8}$").match(f[6]).hasMatch()) << line.toStdString();
        EXPECT_EQ(f[7].toLongLong(), w.size) << line.toStdString();
        // A file with no special attribute has the value 0x80, which the last column repeats in
        // decimal as 128.
        EXPECT_EQ(f[8], FileAttrStr(0x80));
        EXPECT_EQ(f[9], "128");
        // the date-time text and the day number tell the same time
        const QDateTime t = QDateTime::fromString(f[5], "yyyy-MM-dd HH:mm:ss");
        // The text stops at whole seconds while the day number has eight decimals, so the two may
        // differ by up to a second.
        EXPECT_NEAR(f[6].toDouble(), stdtools_internal::DayNumberOf(t), 1.0 / 86400.0);
        EXPECT_NE(rows.Objects(found), 0);
    }
    // the comma name is quoted in the line itself
    bool quoted = false;
    for (int i = 1; i < rows.Count(); ++i)
        quoted = quoted || rows[i].contains("\"c,d.txt\"");
    EXPECT_TRUE(quoted) << rows.Text().toStdString();

    TStringList plain;
    // With the last argument false there is no header and each row is just the full path. The
    // names are sorted because the order of a folder listing is not fixed.
    ListFilesCSV(root, "*.*", plain, -1, true, false);
    QStringList names = plain.ToQStringList();
    names.sort();
    EXPECT_EQ(names, QStringList({root + "b/y.csv", root + "c,d.txt", root + "x.txt"}));

    TStringList masked;
    ListFilesCSV(root, "*.csv", masked, -1, false, false);
    EXPECT_EQ(masked.Count(), 0) << "y.csv lies in a sub-folder";
}

TEST(ListFilesCSV, HiddenFilesOnlyWhenAsked)
{
    const QString root = NewTestFolder("hidden") + "/";
    writeFile(root + ".h", "x");
    writeFile(root + "v", "x");
    TStringList normal, all;
    ListFilesCSV(root, "*", normal, -1, false, false);
    // The attribute 0x2 adds hidden files to the normal ones: the header, v and .h make three
    // rows.
    ListFilesCSV(root, "*", all, 0x2, false, true);
    EXPECT_EQ(normal.Count(), 1);
    ASSERT_EQ(all.Count(), 3);
    EXPECT_TRUE(all.Text().contains("H........,2") || all.Text().contains("H........,3")) << all.Text().toStdString();
}

// Masks match without regard to case; a trailing ".*" also takes a name without a dot.
TEST(ListFilesCSV, MasksMatchCaseBlind)
{
    const QString root = NewTestFolder("masks") + "/";
    for (const char* n : {"xabcx.db", "abc.sqlite", "abcfile", "Big.DB", "a1b.txt", "ab", "x.db2"})
        writeFile(root + n, "x");
    struct Case { const char* mask; QStringList want; };
    // The question mark needs one character, so a?b.* takes a1b.txt but not ab. A star may stand
    // for nothing, so a*b.* takes ab as well, the missing dot included. In *.*db the end is fixed,
    // which leaves out x.db2.
    const Case cases[] = {
        {"*abc*.*", {"abc.sqlite", "abcfile", "xabcx.db"}},
        {"*.*db", {"Big.DB", "xabcx.db"}},
        {"*big.db*", {"Big.DB"}},
        {"a?b.*", {"a1b.txt"}},
        {"a*b.*", {"a1b.txt", "ab"}},
        {"*x.db*", {"x.db2", "xabcx.db"}},
    };
    for (const Case& c : cases) {
        TStringList rows;
        ListFilesCSV(root, c.mask, rows, -1, false, false);
        QStringList names;
        // Cuts the root off each path. The names are then sorted without regard to case, the order
        // in which the expected lists are written.
        for (const QString& r : rows.ToQStringList()) names << r.mid(root.size());
        names.sort(Qt::CaseInsensitive);
        EXPECT_EQ(names, c.want) << c.mask;
    }
}

TEST(FileAttrStr, LettersAtTheirPlaces)
{
    struct Case { int attr; const char* want; };
    const Case cases[] = {
        {0x1 | 0x20, ".RA......"},
        {0x10 | 0x8, "......D.."},
        {0x8, "......I.."},
        {0x100 | 0x10000, ".......V."},
        {0x100, ".......T."},
        {0x2 | 0x4 | 0x800 | 0x4000 | 0x400, "H..SCE..L"},
        {0x80, "........."},
    };
    for (const Case& c : cases) EXPECT_EQ(FileAttrStr(c.attr), QString(c.want)) << c.attr;
}

TEST(FileAttrOf, PlatformAttributes)
{
    const QString root = NewTestFolder("attr") + "/";
    writeFile(root + "f", "x");
    writeFile(root + ".dot", "x");
    writeFile(root + "ro", "x");
    QFile::setPermissions(root + "ro", QFile::ReadOwner);
    QFile::link(root + "f", root + "ln");
    // 0x80 stands alone, for a file that has none of the other attributes.
    EXPECT_EQ(FileAttrOf(root + "f"), 0x80);
    EXPECT_EQ(FileAttrOf(root + ".dot"), 0x2);
    EXPECT_EQ(FileAttrOf(root + "ro"), 0x1);
    EXPECT_EQ(FileAttrOf(root), 0x10);
    // Only the link bit is tested, since a link may carry further attributes.
    EXPECT_TRUE(FileAttrOf(root + "ln") & 0x400);
}

TEST(BlendColors, ChannelsAndRatios)
{
    struct Case { int c1, c2; double r; int want; };
    // Ratios outside 0 to 1 are clamped, and one that is not a number gives the second colour. In
    // the last case the low byte is 255 * 0.75 = 191.25, so BF, and the high byte 255 * 0.25 =
    // 63.75, so 40.
    const Case cases[] = {
        {0x000000, 0xFFFFFF, 0.5, 0x808080},
        {0x000000, 0xFFFFFF, std::numeric_limits<double>::quiet_NaN(), 0xFFFFFF},
        {0x102030, 0x405060, -3, 0x102030},
        {0x102030, 0x405060, 7, 0x405060},
        {0x7F000001, 0x00000003, 0.5, 0x000002}, // the high byte is dropped; 2 stays 2
        {0x000001, 0x000002, 0.5, 0x000002},    // 1.5 rounds to the even 2
        {0x0000FF, 0xFF0000, 0.25, 0x4000BF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BlendColors(c.c1, c.c2, c.r), c.want) << std::hex << c.c1 << " " << c.c2 << " " << c.r;
}

TEST(DrawGradient, LinesAndDirections)
{
    QImage img(40, 40, QImage::Format_RGB32);
    img.fill(Qt::black);
    {
        QPainter p(&img);
        // A gradient covers one line more than the height. An empty rectangle therefore still gets
        // two, the start colour in row 5 and the end colour in row 6.
        DrawGradient(&p, QRect(5, 5, 0, 0), 0x0000FF, 0xFF0000, 0); // red to blue, empty
    }
    EXPECT_EQ(img.pixelColor(5, 5), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(5, 6), QColor(0, 0, 255));
    EXPECT_EQ(img.pixelColor(5, 7), QColor(0, 0, 0));

    struct Case { int dir; QPoint from, to; };
    // Directions 0 to 3 run down, right, up and left. The rectangle starts at 10 with size 20, and
    // the end colour sits at 10 + 20 = 30, one past the last pixel of the QRect.
    const Case cases[] = {
        {0, {15, 10}, {15, 30}}, {1, {10, 15}, {30, 15}}, {2, {15, 30}, {15, 10}}, {3, {30, 15}, {10, 15}}};
    for (const Case& c : cases) {
        img.fill(Qt::black);
        {
            // The painter lives in its own block so that it has finished before the image is read.
            QPainter p(&img);
            DrawGradient(&p, QRect(10, 10, 20, 20), 0x0000FF, 0xFF0000, c.dir);
        }
        EXPECT_EQ(img.pixelColor(c.from), QColor(255, 0, 0)) << c.dir;
        EXPECT_EQ(img.pixelColor(c.to), QColor(0, 0, 255)) << c.dir;
        const QColor mid = img.pixelColor((c.from + c.to) / 2);
        EXPECT_NEAR(mid.red(), 128, 2) << c.dir;
        EXPECT_NEAR(mid.blue(), 128, 2) << c.dir;
    }
}

TEST(PulseCall, NothingForZeroIntervalOrCount)
{
    int calls = 0;
    QObject owner;
    PulseCall(0, 3, TObjProcedure(&owner, [&] { ++calls; }));
    PulseCall(10, 0, TObjProcedure(&owner, [&] { ++calls; }));
    PulseCall(-5, -1, TObjProcedure(&owner, [&] { ++calls; }));
    // Checked before any event runs: no timer may have been created at all, not merely one that
    // stays silent.
    EXPECT_EQ(TPulseTimer::LiveCount(), 0);
    QTest::qWait(100);
    EXPECT_EQ(calls, 0);
}

TEST(PulseCall, CountedCallsApartThenGone)
{
    QObject owner;
    QList<qint64> at;
    QElapsedTimer clock;
    clock.start();
    PulseCall(50, 3, TObjProcedure(&owner, [&] { at << clock.elapsed(); }));
    EXPECT_TRUE(at.isEmpty()) << "never inside the call";
    EXPECT_TRUE(QTest::qWaitFor([&] { return at.size() >= 3; }, 5000));
    // Four more intervals pass, enough for an unwanted fourth call to show up.
    QTest::qWait(200);
    ASSERT_EQ(at.size(), 3);
    // a late tick may come close to the next one, but none comes before its interval
    for (int i = 0; i < at.size(); ++i) EXPECT_GE(at[i], 45 * (i + 1)) << i;
    // Carries out pending deleteLater calls, so a finished timer still waiting for deletion is not
    // counted as alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TPulseTimer::LiveCount(), 0);
}

TEST(PulseCall, RaisingMethodRunsOnceMore)
{
    QObject owner;
    int calls = 0;
    // Five calls are asked for, but an exception in the first leaves just one more. The wait of
    // 300 ms is long enough for all five, so a total of 2 means the series was cut short.
    PulseCall(10, 5, TObjProcedure(&owner, [&] {
        ++calls;
        if (calls == 1) throw std::runtime_error("first pulse");
    }));
    QTest::qWait(300);
    EXPECT_EQ(calls, 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TPulseTimer::LiveCount(), 0);
}

// AllCalls is shared by the class and outlives the objects, so calls can still be counted after
// the target was deleted.
class PulseTarget : public QObject {
public:
    int Calls = 0;
    static inline int AllCalls = 0;
    void Pulse() { ++Calls; ++AllCalls; }
};

TEST(PulseCall, FreedObjectIsNeverCalled)
{
    static int called = 0;
    auto* t = new PulseTarget;
    PulseCall(20, 2, TObjProcedure(t, &PulseTarget::Pulse));
    // The method ignores the object, yet t as the owner ties it to that lifetime as well. The
    // counter is static so that the function needs no capture.
    PulseCall(20, 1, TObjProcedure(t, [] { ++called; }));
    const int before = PulseTarget::AllCalls;
    // The target dies before the event loop has run, so both series are still wholly outstanding.
    delete t;
    QTest::qWait(150);
    EXPECT_EQ(called, 0);
    EXPECT_EQ(PulseTarget::AllCalls, before);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TPulseTimer::LiveCount(), 0);

    // A method of the base class has to be accepted together with a pointer to a derived object.
    struct Derived : PulseTarget {};
    Derived alive;
    PulseCall(10, 2, TObjProcedure(&alive, &PulseTarget::Pulse));
    EXPECT_TRUE(QTest::qWaitFor([&] { return alive.Calls == 2; }, 3000));
}

TEST(ShellOpen, AddressesDocumentsAndPrograms)
{
    // The refused schemes are caught too, so a wrongly opened address shows up in Opened instead
    // of reaching the desktop.
    UrlCatcher catcher({"https", "http", "mailto", "file", "javascript", "smb"});
    const QString root = NewTestFolder("open") + "/";
    writeFile(root + "doc.txt", "x");
    writeFile(root + "run.sh", "#!/bin/sh\n");
    QFile::setPermissions(root + "run.sh", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    struct Case { QString name; bool want; QString opened; };
    // A bare name is looked up in the folder passed as the last argument. The script is refused
    // both as a path and as a file address, so the second form is no way round the first.
    const Case cases[] = {
        {"https://www.sqlite.org/lang.html", true, "https://www.sqlite.org/lang.html"},
        {"mailto:someone@example.com", true, "mailto:someone@example.com"},
        {root + "doc.txt", true, QUrl::fromLocalFile(root + "doc.txt").toString()},
        {"doc.txt", true, QUrl::fromLocalFile(root + "doc.txt").toString()}, // relative to Folder
        {root, true, QUrl::fromLocalFile(root).toString()},
        {"javascript:x", false, ""},
        {"smb://h/s", false, ""},
        {root + "run.sh", false, ""},
        {QUrl::fromLocalFile(root + "run.sh").toString(), false, ""},
        {root + "missing.txt", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        catcher.Opened.clear();
        EXPECT_EQ(ShellOpen(c.name, "", 1, root), c.want) << c.name.toStdString();
        if (c.want) {
            ASSERT_EQ(catcher.Opened.size(), 1) << c.name.toStdString();
            // A folder address may come with or without its final slash, so both sides drop it.
            EXPECT_EQ(catcher.Opened[0].toString(QUrl::StripTrailingSlash),
                      QUrl(c.opened).toString(QUrl::StripTrailingSlash)) << c.name.toStdString();
        } else {
            EXPECT_TRUE(catcher.Opened.isEmpty()) << c.name.toStdString();
        }
    }
}

TEST(ShellOpen, StartAndShowInFileManager)
{
    UrlCatcher catcher({"file"});
    // Starts a real program, found by its bare name through the search path.
    EXPECT_TRUE(ShellStart("true", {}, ""));
    EXPECT_FALSE(ShellStart("/nonexistent/program", {}, ""));
    EXPECT_FALSE(ShellStart("", {}, ""));
    EXPECT_FALSE(ShowInExplorer(NewTestFolder("gone") + "/missing.txt", 1));
    EXPECT_FALSE(ShowInExplorer("", 1));
    EXPECT_TRUE(catcher.Opened.isEmpty());

    // without a file manager on the bus the folder opens
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    const QString folder = NewTestFolder("show");
    // Creates an empty file; the temporary QFile closes it at the end of the statement.
    QFile(folder + "/f.txt").open(QIODevice::WriteOnly);
    EXPECT_TRUE(ShowInExplorer(folder + "/f.txt", 1));
    ASSERT_EQ(catcher.Opened.size(), 1);
    // The fallback opens the folder that holds the file, not the file itself.
    EXPECT_EQ(catcher.Opened[0].toLocalFile(), folder);
}

TEST(BrowseForFile, FilterAndTitle)
{
    struct Case { QString exts, names; bool all; QString filter, qt; };
    // Extensions and names are paired by position. One without a name is called after itself, as
    // with txt Files. A blank extension is skipped together with its name: in the last case x goes
    // with the blank and sql is left unnamed. With no extension at all, All Files is offered even
    // though it was not asked for.
    const Case cases[] = {
        {"csv,txt", "CSV Files", false, "CSV Files|csv|txt Files|txt", "CSV Files (csv);;txt Files (txt)"},
        {"", "", false, "All Files|*.*", "All Files (*)"},
        {"*.db;*.sqlite", "Databases", true, "Databases|*.db;*.sqlite|All Files|*.*",
         "Databases (*.db *.sqlite);;All Files (*)"},
        {" ,sql", "x, ", false, "sql Files|sql", "sql Files (sql)"},
    };
    for (const Case& c : cases) {
        const QString f = BrowseFilterStr(c.exts, c.names, c.all);
        EXPECT_EQ(f, c.filter) << c.exts.toStdString();
        EXPECT_EQ(FilterToQtFilter(f), c.qt) << c.exts.toStdString();
    }
    const QString title = Application->Title();
    EXPECT_EQ(BrowseTitleStr(false), title + " - Open File...");
    EXPECT_EQ(BrowseTitleStr(true), title + " - Save File As...");
}

namespace {
// Answers prompts for the life of the object. The functions passed in refer to locals of the test,
// so declare a Responder after them; it is then destroyed first.
struct Responder {
    explicit Responder(TMessgResponder r) { setMessgResponder(std::move(r)); }
    ~Responder() { setMessgResponder({}); }
};
} // namespace

TEST(ConfirmYesNoCancel, AnswersThroughTheResponder)
{
    struct Case { const char* what; MessgAnswer answer; bool result, cancelled; };
    const Case cases[] = {
        {"yes", MessgAnswer::Yes(), true, false},
        {"no", MessgAnswer::No(), false, false},
        {"cancel", MessgAnswer::Cancel(), false, true},
    };
    for (const Case& c : cases) {
        MessgPrompt seen;
        Responder r([&](const MessgPrompt& p) { seen = p; return c.answer; });
        // Starts as the opposite of the expected value, so the check fails if the call leaves it
        // unwritten.
        bool cancelled = !c.cancelled;
        EXPECT_EQ(ConfirmYesNoCancel("  Drop it?  ", cancelled), c.result) << c.what;
        EXPECT_EQ(cancelled, c.cancelled) << c.what;
        EXPECT_EQ(seen.routine, "ConfirmYesNoCancel");
        EXPECT_EQ(seen.message, "Drop it?");
        ASSERT_EQ(seen.buttons.size(), 3);
        EXPECT_EQ(seen.buttons[0].caption, "Yes");
        EXPECT_EQ(seen.buttons[2].caption, "Cancel");
        EXPECT_EQ(ConfirmYesNoCancel("Drop it?"), c.result) << c.what;
    }
    int asked = 0;
    // The responders of the loop are gone by now, and each cleared the setting, so this one starts
    // fresh.
    Responder r([&](const MessgPrompt&) { ++asked; return MessgAnswer::Yes(); });
    bool cancelled = false;
    // A blank message counts as a cancel, not as a plain no.
    EXPECT_FALSE(ConfirmYesNoCancel("   ", cancelled));
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(asked, 0) << "an empty message shows nothing";
}

TEST(BrowseForFile, AnswersThroughTheResponder)
{
    Application->SetTitle("Korveldesk");
    MessgPrompt seen;
    // The responder reads answer by reference, so a later assignment changes the next reply
    // without installing a new one.
    MessgAnswer answer = MessgAnswer::Files({"/data/one.db"});
    Responder r([&](const MessgPrompt& p) { seen = p; return answer; });

    EXPECT_EQ(BrowseForFile("/data/old.csv", "csv,txt", "CSV Files", "", false, true, false), "/data/one.db");
    EXPECT_EQ(seen.routine, "BrowseForFile");
    EXPECT_EQ(seen.header, "Korveldesk - Open File...");
    EXPECT_EQ(seen.filter, "CSV Files (csv);;txt Files (txt);;All Files (*)");
    EXPECT_EQ(seen.initialFile, "/data/old.csv");
    EXPECT_FALSE(seen.save);

    answer = MessgAnswer::Files({"/data/out"});
    // The default extension turns the prompt into a save dialog and completes a name that has
    // none: /data/out becomes /data/out.sql.
    EXPECT_EQ(BrowseForFile("", "sql", "", "sql", false, false, false), "/data/out.sql");
    EXPECT_EQ(seen.header, "Korveldesk - Save File As...");
    EXPECT_TRUE(seen.save);

    answer = MessgAnswer::Files({"/d/a.csv", "/d/b,c.csv", "/d/q\"x.csv"});
    // Several files come back as one CSV line: a name with a comma is quoted, and a quote inside a
    // name is doubled.
    EXPECT_EQ(BrowseForFile("", "csv", "", "csv", true, false, false), "/d/a.csv,\"/d/b,c.csv\",\"/d/q\"\"x.csv\"");
    EXPECT_TRUE(seen.multiSelect);
    EXPECT_FALSE(seen.save) << "a default extension is ignored with several files";

    answer = MessgAnswer::Cancel();
    EXPECT_EQ(BrowseForFile("", "csv", "", "", false, false, false), "");
}

TEST(ExcludeTrailingDelims, AndDeleteFolder)
{
    EXPECT_EQ(ExcludeTrailingDelims("/a/b///"), "/a/b");
    EXPECT_EQ(ExcludeTrailingDelims("/a/b"), "/a/b");
    EXPECT_EQ(ShellDelete("", false), -1);
    // The root folder has to be refused before anything is removed. This is a real call, so take
    // care when changing that check.
    EXPECT_FALSE(DeleteFolder("/", false));

    // removal does not follow a link out of the folder
    const QString keep = NewTestFolder("keep");
    writeFile(keep + "/precious", "x");
    const QString gone = NewTestFolder("gone");
    QDir().mkpath(gone + "/sub");
    writeFile(gone + "/sub/f", "x");
    // A link to a folder looks like a sub-folder to a plain recursive walk; the link has to be
    // removed and its target left alone.
    ASSERT_TRUE(QFile::link(keep, gone + "/link"));
    EXPECT_TRUE(DeleteFolder(gone + "/", false));
    EXPECT_FALSE(QFileInfo::exists(gone));
    EXPECT_TRUE(QFileInfo::exists(keep + "/precious"));
    EXPECT_FALSE(DeleteFolder(gone, false)) << "already gone";
}

TEST(SaveDebugList, WritesOnlyWithFolderAndName)
{
    UrlCatcher catcher({"file"});
    TStringList l;
    l.Add("first");
    l.Add("second");
    const QString folder = NewTestFolder("debug");
    // With either the folder or the name empty nothing is written, and nothing is opened although
    // opening was asked for.
    SaveDebugList(l, true, "", "x.txt");
    SaveDebugList(l, true, folder, "");
    EXPECT_TRUE(QDir(folder).isEmpty());
    EXPECT_TRUE(catcher.Opened.isEmpty());
    SaveDebugList(l, true, folder, "list.txt");
    QFile f(folder + "/list.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Each line ends in CR LF, the last one included.
    EXPECT_EQ(f.readAll(), QByteArray("first\r\nsecond\r\n"));
    ASSERT_EQ(catcher.Opened.size(), 1);
    EXPECT_EQ(catcher.Opened[0].toLocalFile(), folder + "/list.txt");
    // The folder does not exist; the test passes if no exception gets out.
    SaveDebugList(l, false, folder + "/missing/sub", "list.txt"); // swallowed
}

TEST(Folders, SpecialFoldersAndVersion)
{
    EXPECT_EQ(GetAppDataFolder(), QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/");
    EXPECT_EQ(GetDocumentsFolder(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/");
    EXPECT_EQ(GetDesktopFolder(), QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + "/");
    // A number without a folder gives an empty string, without the final slash that the other
    // folders have.
    EXPECT_EQ(GetSpecialFolder(99), "");
    EXPECT_TRUE(GetTempFolder().endsWith("/"));
    EXPECT_EQ(GetExeFolder(), QCoreApplication::applicationDirPath() + "/");

    EXPECT_EQ(GetAppVersionStr(), QString(LODESTAFF_VERSION_STR));
    EXPECT_EQ(GetAppVersionStr().split('.').size(), 4);
    // The nines show that a failing call still sets its outputs to zero.
    int a = 9, b = 9, c = 9, d = 9;
    EXPECT_FALSE(GetFileVersionNums(1, a, b, c, d));
    EXPECT_EQ(a + b + c + d, 0);
    EXPECT_TRUE(GetFileVersionNums(a, b, c, d));
    EXPECT_EQ(QString("%1.%2.%3.%4").arg(a).arg(b).arg(c).arg(d), GetAppVersionStr());
}

TEST(Clipboard, TextAndPictures)
{
    SetClipboardText("x");
    EXPECT_EQ(GetClipboardText(true), "x");
    EXPECT_EQ(GetClipboardText(false), "x");
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(img);
    // A picture alone on the clipboard has no text to give, and the earlier text must not linger.
    EXPECT_EQ(GetClipboardText(true), "");
}

TEST(NewMenuItem, PropertiesAndClick)
{
    QObject owner;
    QObject* sender = nullptr;
    TMenuItem* m = NewMenuItem(&owner, "&Copy", 7, [&](QObject* s) { sender = s; }, "Copies it", true, 3);
    EXPECT_EQ(m->parent(), &owner);
    EXPECT_EQ(m->Caption(), "&Copy");
    EXPECT_EQ(m->Tag(), 7);
    EXPECT_EQ(m->Hint(), "Copies it");
    EXPECT_TRUE(m->Default());
    EXPECT_TRUE(m->font().bold());
    EXPECT_EQ(m->ImageIndex(), 3);
    // The owner only controls the lifetime; an item gets a menu parent when it is added to another
    // item.
    EXPECT_EQ(m->Parent(), nullptr);
    m->trigger();
    EXPECT_EQ(sender, m);

    TMenuItem* sub = NewMenuItem(&owner, "Sub", 1, nullptr, "", false, -1);
    m->Add(sub);
    ASSERT_NE(m->SubMenu(), nullptr);
    EXPECT_EQ(m->SubMenu()->actions().size(), 1);
    // Deleting a child item also takes it out of its parent, so the count drops to zero with no
    // removal call.
    delete sub;
    EXPECT_EQ(m->Count(), 0);
}

TEST(Helpers, CopyTrimAndIso8601)
{
    // Positions count from 1. A length past the end is cut, a start past the end gives an empty
    // string, and a start of 0 acts like 1.
    EXPECT_EQ(CopyStr("abcdef", 2, 3), "bcd");
    EXPECT_EQ(CopyStr("abc", 3, 10), "c");
    EXPECT_EQ(CopyStr("abc", 4, 1), "");
    EXPECT_EQ(CopyStr("abc", 0, 2), "ab");
    EXPECT_EQ(TrimRightChars("a;, ;", "; ,"), "a");
    EXPECT_EQ(TrimRightChars("abc", ""), "abc");

    const QByteArray oldTz = qgetenv("TZ");
    struct Case { const char* tz; double day; const char* want; };
    // 2024-07-01 12:30:15.250 and 2024-01-15 08:00:00
    const double july = QDate(1899, 12, 30).daysTo(QDate(2024, 7, 1)) + (12 * 3600 + 30 * 60 + 15.25) / 86400.0;
    const double jan = QDate(1899, 12, 30).daysTo(QDate(2024, 1, 15)) + 8.0 / 24.0;
    // The day number is taken as local time, so the clock reading never changes; the zone supplies
    // the offset for that date, +02:00 in Berlin in July and +01:00 in January.
    const Case cases[] = {
        {"UTC", july, "2024-07-01T12:30:15.250Z"},
        {"Europe/Berlin", july, "2024-07-01T12:30:15.250+02:00"},
        {"Europe/Berlin", jan, "2024-01-15T08:00:00.000+01:00"},
        {"America/New_York", jan, "2024-01-15T08:00:00.000-05:00"},
    };
    for (const Case& c : cases) {
        qputenv("TZ", c.tz);
        // Makes the C library read the changed TZ.
        tzset();
        EXPECT_EQ(ToISO8601(c.day), QString(c.want)) << c.tz;
    }
    // A null value means that TZ was not set before, which differs from an empty one, so it is
    // removed rather than set.
    if (oldTz.isNull()) qunsetenv("TZ"); else qputenv("TZ", oldTz);
    tzset();
}

TEST(CheckOtherInstance, SecondProcessSeesTheFirst)
{
    const QString runtime = NewTestFolder("runtime");
    // A runtime folder has to be accessible to its owner alone under the XDG convention.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
    // Drops whatever this process may hold already, so the check below starts from nothing in the
    // new folder.
    ReleaseInstanceAtoms();
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    // This call also takes the hold and keeps it while the child runs; without that the child
    // would find no other instance.
    EXPECT_FALSE(CheckOtherInstance()) << "the first holder";
    const ChildResult r = RunChildTest("ChildProcess.DISABLED_InstanceCheck", {{"XDG_RUNTIME_DIR", runtime},
                                                                              {"LODESTAFF_WANT_OTHER", "1"}});
    EXPECT_TRUE(r.Finished);
    EXPECT_EQ(r.ExitCode, 0) << r.Output.toStdString();
    // A filter that matches no test also exits with 0, so the output has to show that one test
    // really ran.
    EXPECT_TRUE(r.Output.contains("[  PASSED  ] 1 test")) << r.Output.toStdString();
    // After the release the second child finds the same folder free and has to report no other
    // instance.
    ReleaseInstanceAtoms();
    const ChildResult alone = RunChildTest("ChildProcess.DISABLED_InstanceCheck", {{"XDG_RUNTIME_DIR", runtime},
                                                                                  {"LODESTAFF_WANT_OTHER", "0"}});
    EXPECT_EQ(alone.ExitCode, 0) << alone.Output.toStdString();
    if (old.isNull()) qunsetenv("XDG_RUNTIME_DIR"); else qputenv("XDG_RUNTIME_DIR", old);
}

// The prefix keeps this out of a normal run; it is the body of the child process above. The
// environment says which answer to expect, and an unset variable means no other instance.
TEST(ChildProcess, DISABLED_InstanceCheck)
{
    const bool want = qgetenv("LODESTAFF_WANT_OTHER") == "1";
    EXPECT_EQ(CheckOtherInstance(), want);
    ReleaseInstanceAtoms();
}

#include "test_shell.moc"
