// The style preview starter: its arguments, the reply file and the poll machine, with a fake
// launcher and the ticks called directly.
#include <gtest/gtest.h>
#include "ChildRun.h"
#include "Skinpeek.h"
#include "StdToolsFiles.h"
#include "StdToolsSettings.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <stdexcept>

namespace {

// Plays the viewer's part: puts raw bytes at the path the starter polls, replacing what was there.
// The file closes on return, so the next direct tick sees the whole text. A failed ASSERT leaves
// only this helper, not the calling test.
void writeReply(const QByteArray& Text)
{
    QFile f(SkinpeekReplyPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Text);
}

// The style source and the launcher are global hooks reached by reference. Both lambdas capture
// this, so TearDown has to put the saved hooks back before the fixture object goes away.
class SkinpeekStarter : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedSource = SkinpeekStyleSource();
        savedLauncher = SkinpeekLauncher();
        SkinpeekStyleSource() = [this] { return styles; };
        // Records the arguments instead of starting a program, and reports launchResult, so a test
        // can play a failed launch by clearing that flag.
        SkinpeekLauncher() = [this](const QStringList& Args, qint64* Pid) {
            launched << Args;
            if (Pid) *Pid = 4242;
            return launchResult;
        };
        InitSkinpeekReply();
    }
    void TearDown() override
    {
        // ends a wait left over, without a reply
        QFile::remove(SkinpeekReplyPath());
        // The reply file is removed first, so the tick that follows has nothing to deliver. A tag
        // of 0 leaves no polls, and that tick drops the timer and the callback that captures this
        // fixture.
        if (TStyleCheckTimer* t = SkinpeekCheckTimer()) t->SetTag(0);
        CheckSkinpeekReply();
        SkinpeekStyleSource() = savedSource;
        SkinpeekLauncher() = savedLauncher;
    }
    // The callback adds the style to chosen and, if given, to Got, which lets a test with two
    // starts tell whose callback ran. Got must outlive the wait.
    bool startWaiting(int TimeoutSecs, QStringList* Got = nullptr)
    {
        return StartSkinpeek({0, 0}, QString(), TimeoutSecs, [this, Got](const QString& s) {
            chosen << s;
            if (Got) *Got << s;
        });
    }

    TSkinpeekStyles styles{{"Windows", "Cyan Dusk", "Sky"}, "Cyan Dusk"};
    bool launchResult = true;
    QList<QStringList> launched;
    QStringList chosen;
    TSkinpeekStyleSource savedSource;
    TSkinpeekLauncher savedLauncher;
};

} // namespace

TEST(SkinpeekArgs, OneArgumentPerParameter)
{
    const QStringList names{"Windows", "Cyan Dusk", "Sky"};
    struct Case { QPoint pos; QString caption; bool wait; QStringList want; };
    // A coordinate of zero or below is left out on its own: {-5, 7} gives only y=7. An empty
    // caption gives no c=, and f= appears only for a waiting start. The style names travel as one
    // comma-joined argument at the end.
    const Case cases[] = {
        {{0, 0}, "", true, {"a=Cyan Dusk", "f=/d/r.cfg", "Windows,Cyan Dusk,Sky"}},
        {{10, 20}, "Lodestaff Themes", true,
         {"x=10", "y=20", "c=Lodestaff Themes", "a=Cyan Dusk", "f=/d/r.cfg", "Windows,Cyan Dusk,Sky"}},
        {{-5, 7}, "", false, {"y=7", "a=Cyan Dusk", "Windows,Cyan Dusk,Sky"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SkinpeekArgs(c.pos, c.caption, c.wait, names, "Cyan Dusk", "/d/r.cfg"), c.want)
            << c.want.join('|').toStdString();
}

TEST(SkinpeekArgs, ReplyFolderAvoidsCommas)
{
    // The first folder wins if it has no comma, then the second is tried. With a comma in both the
    // result is empty, which the start takes as a refusal.
    EXPECT_EQ(SkinpeekReplyFolder("/home/a/cfg/", "/tmp/k/"), "/home/a/cfg/");
    EXPECT_EQ(SkinpeekReplyFolder("/home/a,b/cfg/", "/tmp/k/"), "/tmp/k/");
    EXPECT_EQ(SkinpeekReplyFolder("/home/a,b/cfg/", "/tmp/k,1/"), "");
    EXPECT_EQ(SkinpeekReplyPath(), GetAppDataPath() + "ViewerDataSet.cfg");
}

TEST_F(SkinpeekStarter, RefusedWithoutTwoStylesOrAnActiveName)
{
    // One style leaves nothing to choose from, and below an empty active name is refused too. Both
    // stop before the launcher, so the failed launch further down is the only one recorded.
    styles = {{"Windows"}, "Windows"};
    EXPECT_FALSE(startWaiting(30));
    styles = {{"Windows", "Sky"}, ""};
    EXPECT_FALSE(startWaiting(30));
    launchResult = false;
    styles = {{"Windows", "Sky"}, "Sky"};
    EXPECT_FALSE(startWaiting(30));
    EXPECT_EQ(launched.size(), 1);   // only the last one reached the launcher
    EXPECT_FALSE(SkinpeekPending());
    EXPECT_EQ(SkinpeekCheckTimer(), nullptr);
}

TEST_F(SkinpeekStarter, StartPassesTheRegisteredStyles)
{
    // Without waiting there is no f= argument, no timer and nothing pending, so the viewer is
    // started and forgotten.
    ASSERT_TRUE(StartSkinpeekEx({0, 0}, "", 30, false));
    ASSERT_EQ(launched.size(), 1);
    EXPECT_EQ(launched[0], (QStringList{"a=Cyan Dusk", "Windows,Cyan Dusk,Sky"}));
    EXPECT_FALSE(SkinpeekPending());
    EXPECT_EQ(SkinpeekCheckTimer(), nullptr);

    ASSERT_TRUE(startWaiting(30));
    EXPECT_EQ(launched[1], (QStringList{"a=Cyan Dusk", "f=" + SkinpeekReplyPath(), "Windows,Cyan Dusk,Sky"}));
    ASSERT_NE(SkinpeekCheckTimer(), nullptr);
    // Two polls a second; the time-out test depends on this when it turns seconds into ticks.
    EXPECT_EQ(SkinpeekCheckTimer()->Interval(), 500);
    EXPECT_TRUE(SkinpeekCheckTimer()->isActive());
    EXPECT_TRUE(SkinpeekPending());
}

TEST_F(SkinpeekStarter, TimeOutCountsHalfSecondPolls)
{
    ASSERT_TRUE(startWaiting(600));
    // 600 seconds at two polls a second make 1200 ticks. The loop runs 1199 of them and the wait
    // must still be on; the single tick after it is the 1200th and ends it.
    for (int i = 1; i < 1200; ++i) CheckSkinpeekReply();
    EXPECT_TRUE(SkinpeekPending());
    EXPECT_NE(SkinpeekCheckTimer(), nullptr);
    CheckSkinpeekReply();
    EXPECT_FALSE(SkinpeekPending());
    EXPECT_EQ(SkinpeekCheckTimer(), nullptr);

    // A time-out of 0 still starts a wait, which the first tick without a reply ends.
    ASSERT_TRUE(startWaiting(0));
    CheckSkinpeekReply();
    EXPECT_FALSE(SkinpeekPending());
    EXPECT_EQ(SkinpeekCheckTimer(), nullptr);
    EXPECT_TRUE(chosen.isEmpty());
}

TEST_F(SkinpeekStarter, ReplyDeliveredOnceAndConsumed)
{
    ASSERT_TRUE(startWaiting(600));
    CheckSkinpeekReply();
    CheckSkinpeekReply();
    // Only the first line counts, with its blanks trimmed: "  Sky " arrives as "Sky" and the
    // second line is dropped.
    writeReply("  Sky \r\nignored\r\n");
    CheckSkinpeekReply();
    EXPECT_EQ(chosen, QStringList{"Sky"});
    EXPECT_FALSE(QFile::exists(SkinpeekReplyPath()));
    EXPECT_FALSE(SkinpeekPending());
    EXPECT_EQ(SkinpeekCheckTimer(), nullptr);
    // A tick after the end must do nothing, as the callback has already been served.
    CheckSkinpeekReply();
    EXPECT_EQ(chosen.size(), 1);
}

TEST_F(SkinpeekStarter, EmptyFirstLineIsConsumedAndPollingGoesOn)
{
    ASSERT_TRUE(startWaiting(600));
    // The style on the second line is not used in place of the empty first one. The file is
    // deleted all the same, so the viewer can write a proper reply later in the same wait.
    writeReply("\r\nSky\r\n");
    CheckSkinpeekReply();
    EXPECT_FALSE(QFile::exists(SkinpeekReplyPath()));
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_TRUE(SkinpeekPending());
    writeReply("Sky\r\n");
    CheckSkinpeekReply();
    EXPECT_EQ(chosen, QStringList{"Sky"});
}

TEST_F(SkinpeekStarter, NewStartDeliversAWaitingReplyToTheOldCallback)
{
    QStringList first, second;
    ASSERT_TRUE(startWaiting(600, &first));
    writeReply("Sky\r\n");
    // The reply on disk answers the first launch, so the second start hands it to the first
    // callback before its own wait begins. Otherwise the new callback would receive an old choice.
    ASSERT_TRUE(startWaiting(600, &second));
    EXPECT_EQ(first, QStringList{"Sky"});
    EXPECT_TRUE(second.isEmpty());
    EXPECT_TRUE(SkinpeekPending());
    writeReply("Windows\r\n");
    CheckSkinpeekReply();
    EXPECT_EQ(first, QStringList{"Sky"});
    EXPECT_EQ(second, QStringList{"Windows"});
}

TEST_F(SkinpeekStarter, RaisingCallbackLeavesNothingBehind)
{
    int calls = 0;
    ASSERT_TRUE(StartSkinpeek({0, 0}, "", 600, [&](const QString&) {
        ++calls;
        throw std::runtime_error("callback failed");
    }));
    writeReply("Sky\r\n");
    // The exception reaches the caller of the tick, yet the timer and the pending state must be
    // gone by then, or the next tick would call the same callback again.
    EXPECT_THROW(CheckSkinpeekReply(), std::runtime_error);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(SkinpeekCheckTimer(), nullptr);
    EXPECT_FALSE(SkinpeekPending());
    // the callback is gone: a later waiting start without one delivers to nobody
    ASSERT_TRUE(StartSkinpeekEx({0, 0}, "", 600, true));
    writeReply("Sky\r\n");
    EXPECT_NO_THROW(CheckSkinpeekReply());
    EXPECT_EQ(calls, 1);
}

TEST_F(SkinpeekStarter, StaleReplyDeletedByInit)
{
    // A file left from an earlier run would otherwise be taken as the answer to the next start.
    writeReply("Old\r\n");
    InitSkinpeekReply();
    EXPECT_FALSE(QFile::exists(SkinpeekReplyPath()));
    EXPECT_EQ(ReadSkinpeekReply(), "");
}

// The folders depend on environment variables, so the case runs in a child process and the folders
// of this one stay as they are.
TEST(SkinpeekStarterChild, NoFolderWithoutCommaRefusesTheStart)
{
    const QString config = NewTestFolder("cfg,home");
    const QString tmp = NewTestFolder("tmp,dir");
    const ChildResult r = RunChildTest("SkinpeekChild.DISABLED_BothFoldersHoldAComma",
                                       {{"LODESTAFF_CHILD_CONFIG", config}, {"TMPDIR", tmp}});
    // The count matters: a filter that matches no test also ends in a PASSED line, but with 0
    // tests.
    EXPECT_TRUE(r.Output.contains("[  PASSED  ] 1 test")) << r.Output.toStdString();
}

// The prefix keeps this out of normal runs, where the folders would hold no comma and the first
// assertions would fail.
TEST(SkinpeekChild, DISABLED_BothFoldersHoldAComma)
{
    qputenv("XDG_CONFIG_HOME", qgetenv("LODESTAFF_CHILD_CONFIG"));
    ASSERT_TRUE(GetAppDataPath().contains(','));
    ASSERT_TRUE(GetAppTempPath().contains(','));
    int launches = 0;
    SkinpeekStyleSource() = [] { return TSkinpeekStyles{{"Windows", "Sky"}, "Sky"}; };
    // This launcher would succeed, so a refused start can only come from the starter itself.
    SkinpeekLauncher() = [&](const QStringList&, qint64*) { return ++launches > 0; };
    EXPECT_EQ(SkinpeekReplyPath(), "");
    EXPECT_FALSE(StartSkinpeek({0, 0}, "", 30, [](const QString&) {}));
    EXPECT_EQ(launches, 0);
    EXPECT_FALSE(SkinpeekPending());
}

TEST(ShellStart, ReportsTheStartedProcessId)
{
    const QString out = NewTestFolder("shellstart") + "/pid.txt";
    qint64 pid = -1;
    // The shell takes the argument after the command string as $0, so the file name needs no
    // quoting into the script. $$ is the shell's own process id, to be compared with the reported
    // one.
    ASSERT_TRUE(ShellStart("/bin/sh", {"-c", "echo $$ > \"$0\"", out}, "", &pid));
    EXPECT_GT(pid, 0);
    // The shell runs on its own after the start, so this waits up to 200 times 10 ms, 2 seconds,
    // for the file to get content.
    for (int i = 0; i < 200 && QFile(out).size() == 0; ++i) QThread::msleep(10);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().trimmed().toLongLong(), pid);
    pid = -1;
    // A failed start must overwrite the -1 with 0, so no old id is mistaken for a running process.
    EXPECT_FALSE(ShellStart("/nonexistent/program", {}, "", &pid));
    EXPECT_EQ(pid, 0);
}
