// The sample window in-process, and the real skinpeek with its starter.
#include <gtest/gtest.h>
#include <QHeaderView>
#include "TStringGridView.h"
#include "Dialogs.h"
#include "Skinpane.h"
#include "Skinpeek.h"
#include "StdTools.h"
#include "StyleRegistry.h"
#include "TMenuItem.h"
#include "testmain.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTabWidget>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

// Returns the whole file, or a marker when it can't be opened, so a comparison tells a missing
// reply from an empty one.
QByteArray readBytes(const QString& f)
{
    QFile file(f);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Keeps the order of the box, so that sorting can be checked too.
QStringList comboItems(const QComboBox* cb)
{
    QStringList l;
    for (int i = 0; i < cb->count(); ++i) l << cb->itemText(i);
    return l;
}

// "Windows" is put in front because it is added apart from the entries of the set.
QStringList korveldeskNames()
{
    QStringList names{"Windows"};
    for (const auto& e : StyleRegistry::StyleSetEntries(ssKorveldesk)) names << e.first;
    return names;
}

// Gives each test the "Windows" style, an own folder and a responder that records each prompt and
// answers Ok, so no dialog waits for a user. The style registry is shared by the whole process, so
// TearDown sets the style back.
class StyleTestWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        StyleRegistry::Instance().RegisterStyleSet(ssSkinpeek);
        ASSERT_TRUE(StyleRegistry::Instance().TrySetStyle("Windows"));
        // The lambda holds this, so TearDown must take it out before the fixture is destroyed.
        setMessgResponder([this](const MessgPrompt& p) {
            prompts << p;
            return MessgAnswer::Ok();
        });
        dir = NewTestFolder("styletest");
    }
    void TearDown() override
    {
        setMessgResponder({});
        StyleRegistry::Instance().TrySetStyle("Windows");
    }
    QList<MessgPrompt> prompts;
    QString dir;
};

} // namespace

TEST_F(StyleTestWindow, WithoutParametersCentredAllStylesNoReply)
{
    TfrmStyleTest f(QStringList{});
    EXPECT_EQ(f.Caption(), "Style Preview");
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The halves are taken one by one, as whole numbers. For a screen of 800 and a window of 401
    // this gives 400 - 200 = 200, where halving the difference would give 199.
    EXPECT_EQ(f.pos(), QPoint(screen.width() / 2 - f.width() / 2, screen.height() / 2 - f.height() / 2));
    QStringList sorted = StyleRegistry::Instance().StyleNames();
    // The count covers the styles registered in this process, so it changes with the style set.
    ASSERT_EQ(sorted.size(), 41);
    // Must be the order the window sorts by, since the lists are compared item by item.
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return CompareTextASCII(a, b) < 0; });
    EXPECT_EQ(comboItems(f.cb), sorted);
    ASSERT_EQ(f.lb->count(), 41);
    EXPECT_EQ(f.cb->currentText(), "Windows");
    EXPECT_EQ(f.lb->currentItem()->text(), "Windows");
    EXPECT_EQ(f.mnuStyle->Count(), 41);
    EXPECT_EQ(f.MemoText(), "Style Preview\r\n\r\nSelect a Style to view on Page 1.\r\nClose the preview when done.\r\n");
    EXPECT_EQ(f.PageControl1->currentIndex(), 0);
    f.show();
    EXPECT_TRUE(f.close());
    // With no f= parameter, closing writes no reply.
    EXPECT_TRUE(QDir(dir).isEmpty());
    EXPECT_TRUE(prompts.isEmpty());

    TfrmStyleTest at(QStringList{"x=10", "y=20"});
    EXPECT_EQ(at.pos(), QPoint(10, 20));
}

TEST_F(StyleTestWindow, FilterStartStyleAndReply)
{
    const QString reply = dir + "/ViewerDataSet.cfg";
    // Leaves an old reply behind; the window must delete it on creation, so that a reply found
    // later is surely new.
    QFile stale(reply);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    const QStringList params{"a=Cyan Dusk", "f=" + reply, "Obsidian,Cyan Dusk"};
    {
        TfrmStyleTest f(params);
        EXPECT_FALSE(QFile::exists(reply));
        // The filter names Obsidian first, but the names are shown sorted.
        EXPECT_EQ(comboItems(f.cb), (QStringList{"Cyan Dusk", "Obsidian"}));
        EXPECT_EQ(StyleRegistry::Instance().ActiveStyleName(), "Cyan Dusk");
        EXPECT_EQ(f.MemoText(), "Style Preview\r\n\r\nSelect a Style on Page 1\r\n\r\n"
                                "Click \"Confirm\" to remember it.\r\nClose the preview to discard it.\r\n");
        ASSERT_EQ(f.mnuStyle->Count(), 2);
        EXPECT_TRUE(f.mnuStyle->Items(0)->Default());
        // One click must reach every view of the choice: the active style, the row in the list,
        // and the default mark with its bold font, which leaves the former item.
        f.mnuStyle->Items(1)->Click();
        EXPECT_EQ(StyleRegistry::Instance().ActiveStyleName(), "Obsidian");
        EXPECT_EQ(f.lb->currentRow(), 1);
        EXPECT_TRUE(f.mnuStyle->Items(1)->Default());
        EXPECT_TRUE(f.mnuStyle->Items(1)->font().bold());
        EXPECT_FALSE(f.mnuStyle->Items(0)->Default());
        f.show();
        // This button confirms: it closes the window and writes the style active now, not the one
        // it started with.
        QTest::mouseClick(f.btn2, Qt::LeftButton);
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(readBytes(reply), QByteArray("Obsidian\r\n"));
    }
    {
        // Same parameters, but closed without confirming: the reply is then the start style,
        // though Obsidian was made active.
        TfrmStyleTest f(params);
        f.lb->setCurrentRow(1);
        f.lbDblClick();
        EXPECT_EQ(StyleRegistry::Instance().ActiveStyleName(), "Obsidian");
        f.show();
        EXPECT_TRUE(f.close());
        EXPECT_EQ(readBytes(reply), QByteArray("Cyan Dusk\r\n"));
    }
    EXPECT_TRUE(prompts.isEmpty());
}

TEST_F(StyleTestWindow, NoViableStyleWarnsAndClosesItself)
{
    const QString reply = dir + "/r.cfg";
    // With no style to offer, the reply is the start name even though the filter leaves it out, or
    // a blank line if none was given.
    struct Case { QStringList params; QByteArray want; };
    const Case cases[] = {
        {{"a=Cyan Dusk", "f=" + reply, "Nope,Nada"}, "Cyan Dusk\r\n"},
        {{"f=" + reply, "Nope,Nada"}, "\r\n"},
    };
    for (const Case& c : cases) {
        // The prompts gather over the whole test, so they are emptied for the check of exactly one
        // in each row.
        prompts.clear();
        QFile::remove(reply);
        TfrmStyleTest f(c.params);
        f.show();
        ASSERT_EQ(prompts.size(), 1);
        EXPECT_EQ(prompts[0].routine, "MessageDlg");
        EXPECT_EQ(prompts[0].message, "No viable Styles to preview, Press any Key to continue...");
        EXPECT_EQ(f.cb->count(), 0);
        // The window closes itself from the event loop, so the test must let it run.
        QTRY_VERIFY_WITH_TIMEOUT(!f.isVisible(), 5000);
        EXPECT_EQ(readBytes(reply), c.want);
    }
}

TEST_F(StyleTestWindow, SamplePagesGridAndTrackBar)
{
    TfrmStyleTest f(QStringList{});
    const TStringGrid& g = f.sgGrid;
    ASSERT_EQ(g.RowCount(), 7);
    ASSERT_EQ(g.ColCount(), 16);
    // The "~" and the letters A to O make up the 16 columns.
    EXPECT_EQ(g.RowList(0).join(','), "~,A,B,C,D,E,F,G,H,I,J,K,L,M,N,O");
    EXPECT_EQ(g.Cells(3, 5), "Tot");
    EXPECT_EQ(g.Cells(4, 5), "350");
    EXPECT_EQ(g.Cells(4, 4), "===");
    EXPECT_EQ(f.ProgressBar1->value(), 80);
    f.TrackBar1->setValue(35);
    // The bar follows the slider through its change signal alone.
    EXPECT_EQ(f.ProgressBar1->value(), 35);
    QTest::mouseClick(f.btn1, Qt::LeftButton);
    EXPECT_EQ(f.PageControl1->currentIndex(), 1);
    // page 2 at the window's size: the header band and every sample row in view, the help text too
    f.show();
    // Heights and visible rows are settled only once the window is laid out and exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_GT(f.sg->horizontalHeader()->height(), 0);
    // Fixed rows form the header band and are not counted among the visible ones.
    EXPECT_EQ(f.sg->VisibleRowCount(), g.RowCount() - g.FixedRows());
    EXPECT_GT(f.Memo1->height(), 0);
    EXPECT_TRUE(f.sg->isVisible());
}

TEST_F(StyleTestWindow, FailingReplyWriteKeepsTheWindowOpen)
{
    // A file in place of the folder makes the reply impossible to write.
    QFile plain(dir + "/plain");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    TfrmStyleTest f(QStringList{"a=Sky", "f=" + dir + "/plain/r.cfg"});
    f.show();
    // A refused close keeps the choice from being lost, and the error names the path that failed.
    EXPECT_FALSE(f.close());
    EXPECT_TRUE(f.isVisible());
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].header, "Error");
    EXPECT_TRUE(prompts[0].message.contains(dir + "/plain/r.cfg")) << prompts[0].message.toStdString();
}

// ---- the real program -----------------------------------------------------------

namespace {

// Starts the real program offscreen with its own config folder.
void startSkinpeek(QProcess& p, const QString& Config, const QStringList& Args)
{
    // Starts from the current environment, so the program still finds its libraries, and changes
    // only two variables. No display is needed, and the user's own settings stay untouched.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", Config);
    p.setProcessEnvironment(env);
    // Sends the program's error output to that of the test, where a failure can be read.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Returns before the program is up, so callers wait for the start themselves.
    p.start(LODESTAFF_SKINPEEK_EXE, Args);
}

} // namespace

TEST(Skinpeek, RealProgramWritesItsReplyOnSigterm)
{
    InitSkinpeekReply();
    const QString reply = SkinpeekReplyPath();
    const QString config = NewTestFolder("skinpeekcfg");
    const QStringList args = SkinpeekArgs({0, 0}, "", true, korveldeskNames(), "Cyan Dusk", reply);
    ASSERT_EQ(args.size(), 3);
    {
        QFile stale(reply);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        // The old reply serves as a signal: the program deletes it while starting.
        stale.write("Stale\r\n");
    }
    QProcess p;
    startSkinpeek(p, config, args);
    ASSERT_TRUE(p.waitForStarted(10000));
    // Once the old file is gone, the program has come far enough to be asked to stop.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(reply), 30000);
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(30000));
    // A normal exit shows that the program handled SIGTERM and closed its window, instead of being
    // killed by the signal.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    // Compared before ReadSkinpeekReply, which removes the file once it has read it.
    EXPECT_EQ(readBytes(reply), QByteArray("Cyan Dusk\r\n"));
    EXPECT_EQ(ReadSkinpeekReply(), "Cyan Dusk");
    EXPECT_FALSE(QFile::exists(reply));
    EXPECT_TRUE(QFile::exists(config + "/skinpeek/DataSet_SYSTEMCONFIG.dblst"));
    EXPECT_TRUE(QFile::exists(config + "/skinpeek/DataSet_SYSTEMGLOBALS.dblst"));
}

TEST(Skinpeek, SigtermClosesTheOpenWarningFirst)
{
    // no style to offer: the warning waits for a key until the signal closes it
    const QString config = NewTestFolder("warncfg");
    const QString reply = NewTestFolder("warnreply") + "/r.cfg";
    QProcess p;
    startSkinpeek(p, config, {"a=Cyan Dusk", "f=" + reply, "Nope,Nada"});
    ASSERT_TRUE(p.waitForStarted(10000));
    // The settings folder shows that the program is running; the short wait after it leaves time
    // for the warning to open.
    QTRY_VERIFY_WITH_TIMEOUT(QDir(config + "/skinpeek").exists(), 30000);
    QTest::qWait(300);
    // Still running means that it waits at the warning and has not closed by itself.
    EXPECT_EQ(p.state(), QProcess::Running);
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(readBytes(reply), QByteArray("Cyan Dusk\r\n"));
}

TEST(Skinpeek, RoundTripThroughTheStarter)
{
    StyleRegistry::Instance().RegisterStyleSet(ssKorveldesk);
    ASSERT_TRUE(StyleRegistry::Instance().TrySetStyle("Cyan Dusk"));
    InitSkinpeekReply();
    const QString config = NewTestFolder("roundtripcfg");
    // The launcher is shared by the process, so the old one is kept and put back below.
    const TSkinpeekLauncher saved = SkinpeekLauncher();
    qint64 started = 0;
    // Stands in for the starter: it points the settings at the test folder just for the start,
    // since the child takes its environment at that moment, and notes the process id for the
    // signal. Without a Pid, started stays 0 and the check below fails.
    SkinpeekLauncher() = [&](const QStringList& Args, qint64* Pid) {
        const QByteArray home = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
        const bool ok = ShellStart(LODESTAFF_SKINPEEK_EXE, Args, QString(), Pid);
        qputenv("XDG_CONFIG_HOME", home);
        started = Pid ? *Pid : 0;
        return ok;
    };
    QStringList chosen;
    const bool ok = StartSkinpeek({10, 20}, "Lodestaff Themes", 30, [&](const QString& s) { chosen << s; });
    // Put back before the first ASSERT, which could return and leave a launcher that refers to
    // dead locals.
    SkinpeekLauncher() = saved;
    ASSERT_TRUE(ok);
    ASSERT_GT(started, 0);
    QTRY_VERIFY_WITH_TIMEOUT(QDir(config + "/skinpeek").exists(), 30000);
    // The id was checked to be above 0 first, because kill with 0 would signal the test's own
    // process group.
    ASSERT_EQ(::kill(pid_t(started), SIGTERM), 0);
    // The callback comes later, from the event loop, and chosen must live until then. The macro
    // runs that loop while it waits.
    QTRY_COMPARE_WITH_TIMEOUT(chosen.size(), 1, 30000);
    EXPECT_EQ(chosen, QStringList{"Cyan Dusk"});
    // After the callback nothing may be left over: the reply file is used up, nothing is pending
    // and the check timer is gone.
    EXPECT_FALSE(QFile::exists(SkinpeekReplyPath()));
    EXPECT_FALSE(SkinpeekPending());
    EXPECT_EQ(SkinpeekCheckTimer(), nullptr);
    StyleRegistry::Instance().TrySetStyle("Windows");
}
