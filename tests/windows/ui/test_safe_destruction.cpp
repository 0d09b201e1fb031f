// Freeing database windows: never under a running statement or a handler that waits.
#include "KMessg.h"
#include "KProgress.h"
#include "KvdApp.h"
#include "KvdMain.h"
#include "KvdOView.h"
#include "KvdProgram.h"
#include "StdSQLite3.h"
#include "StdTools.h"
#include "SynEdit.h"
#include "TMenuItem.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include "SQLiteTestUtil.h"
#include "testmain.h"

namespace {

// Fifty million steps keep the statement running well past the 50 ms after which the tests ask for
// the window to be freed.
const QByteArray kSlowSum = RecursiveQuery(50000000, "sum(x)");

// The program with its project window started and the example listed; the host's close is recorded.
struct Program {
    QString example;
    QPointer<TfrmKvdOview> o;
    QPointer<TfrmKvdApp> host;
    bool hostClosed = false;
    // Tells the order of the shutdown: true when the database window was already gone as the host
    // closed.
    bool windowGoneAtHostClose = false;
    // The window opened last. It turns null by itself when the window is freed, and is null as
    // well when none was opened.
    QPointer<TfrmKvdMain> watched;

    Program()
    {
        QDir().mkpath(GetDocumentsFolder());
        example = GetDocumentsFolder() + "ExampleData.Lodcdb";
        // QFile::copy doesn't overwrite, so a copy left by an earlier run has to go first.
        QFile::remove(example);
        EXPECT_TRUE(QFile::copy(LODESTAFF_EXAMPLE_DB, example));
        TStringList none;
        // Stores an empty settings list, so that a header height found by cfgWritten must come
        // from a window of this run.
        SaveDataSet(none, "CFG_ExampleData");
        CreateProgramWindows();
        o = frmKvdOview.data();
        host = frmKvdApp.data();
        // Takes the place of the host's close handler and notes the state at that moment, because
        // later checks couldn't tell the order any more.
        host->OnClose = [this](TForm*) {
            hostClosed = true;
            windowGoneAtHostClose = watched.isNull();
        };
        // The start finishes in the event loop, so the test has to let events run before it opens
        // a database.
        EXPECT_TRUE(QTest::qWaitFor([this] { return o->InitDone(); }, 10000));
    }
    ~Program()
    {
        // The responder may refer to locals of the test. Those are gone by now, since the program
        // is declared first and destroyed last, so it is dropped before a window is freed.
        setMessgResponder({});
        // The tests that close the project window leave a null pointer here, and deleting null
        // does nothing.
        delete frmKvdOview.data();
        delete frmKvdApp.data();
        QFile::remove(example);
    }
    // Opens the example; the window's owner callback is wrapped to record what reaches it.
    TfrmKvdMain* open(QList<int>& kinds, std::function<void(int)> seen = {})
    {
        o->openDB(example);
        TfrmKvdMain* w = o->DBWindowOf(example);
        EXPECT_NE(w, nullptr);
        if (!w) return nullptr;
        watched = w;
        // The original callback is kept and still called after the recording, so the project
        // window goes on doing its own work. The list passed in must outlive the window, as its
        // destruction reports too.
        TSysCallbackEvent owner = w->fSysCallback;
        w->fSysCallback = [&kinds, seen, owner](TForm* Sender, int k, const QString& a, const QString& b, int i1,
                                                int i2) {
            kinds << k;
            if (seen) seen(k);
            return owner(Sender, k, a, b, i1, i2);
        };
        return w;
    }
};

bool cfgWritten()
{
    // False when the list is missing or has no header height, which is how the constructor leaves
    // it.
    TStringList cfg;
    return LoadDataSet(cfg, "CFG_ExampleData") && !GetListValue(cfg, "HeaderHeight", "").isEmpty();
}
}  // namespace

TEST(SafeDestruction, DisconnectFromInsideARunningQuery)
{
    Program p;
    QList<int> kinds;
    bool queryReturned = false, returnedBeforeGone = false, cfgBeforeGone = false;
    // Kind -1 comes from the window's destruction, so both flags are taken at that moment. The
    // query must have returned and the settings must be stored by then.
    TfrmKvdMain* raw = p.open(kinds, [&](int k) {
        if (k != -1) return;
        returnedBeforeGone = queryReturned;
        cfgBeforeGone = cfgWritten();
    });
    ASSERT_TRUE(raw);
    QPointer<TfrmKvdMain> w(raw);
    bool asked = false, hiddenInside = false, aliveInside = false;
    // the long query runs through the run command; its progress window lets this timer in
    QTimer::singleShot(50, [&] {
        asked = true;
        p.o->freeDBWindow(w);
        hiddenInside = w && !w->isVisible();
        // Gives the pulse about three chances to free the window while its statement is still on
        // the stack.
        QTest::qWait(30);   // the 10 ms pulse runs meanwhile
        aliveInside = !w.isNull();
    });
    w->memQry->SetText(QString::fromLatin1(kSlowSum));
    // The click returns only when the query has ended, so the timer above fires inside this call.
    QTest::mouseClick(w->btnQry, Qt::LeftButton);
    queryReturned = true;
    ASSERT_TRUE(asked);
    EXPECT_TRUE(hiddenInside);
    EXPECT_TRUE(aliveInside);
    ASSERT_FALSE(w.isNull());
    // SQLite reports this text for a statement that was stopped, so asking for the free cut the
    // query short and didn't wait for its sum.
    EXPECT_EQ(w->lblStatus->text(), "Error: DB Error: interrupted");
    // The window has reported nothing yet. It goes later, once the event loop runs again in the
    // wait below.
    EXPECT_TRUE(kinds.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 5000);
    EXPECT_EQ(kinds, QList<int>({-1}));
    EXPECT_TRUE(returnedBeforeGone);
    EXPECT_TRUE(cfgBeforeGone);
    EXPECT_EQ(p.o->DBWindowCount(), 0);
    EXPECT_EQ(p.o->DBWindowOf(p.example), nullptr);
}

TEST(SafeDestruction, ClosingTheProjectWindowDuringAQuery)
{
    Program p;
    QList<int> kinds;
    TfrmKvdMain* raw = p.open(kinds);
    ASSERT_TRUE(raw);
    QPointer<TfrmKvdMain> w(raw);
    bool asked = false, projectAliveInside = false;
    QTimer::singleShot(50, [&] {
        asked = true;
        // The whole project window is closed here, not just the database window, while the query
        // is still on the stack.
        p.o->Close();
        projectAliveInside = !p.o.isNull();
    });
    w->memQry->SetText(QString::fromLatin1(kSlowSum));
    QTest::mouseClick(w->btnQry, Qt::LeftButton);
    // Read before the checks, as the status label can only be looked at while the window exists.
    const bool windowAliveAfter = !w.isNull();
    ASSERT_TRUE(asked);
    EXPECT_TRUE(windowAliveAfter && w->lblStatus->text().startsWith("Error: "));
    EXPECT_TRUE(projectAliveInside);   // waits for its database window
    EXPECT_TRUE(windowAliveAfter);     // not freed under its own statement
    // The windows must go in this order: the database window, then the project window that waited
    // for it, then the host.
    QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(p.o.isNull(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(p.hostClosed, 5000);
    EXPECT_TRUE(p.windowGoneAtHostClose);
    EXPECT_EQ(kinds, QList<int>({-1}));
    EXPECT_TRUE(cfgWritten());
    // With an empty default, a text that comes back must have been stored, so the project window
    // saved its settings although its close was put off.
    EXPECT_EQ(ConfigGetStr("QryLimit", ""), "1000");
    EXPECT_NE(ConfigGetStr("frmKvdOview", ""), "");
}

TEST(SafeDestruction, AHandlerWaitingInAPromptWhileTheProjectWindowCloses)
{
    Program p;
    QList<int> kinds;
    TfrmKvdMain* raw = p.open(kinds);
    ASSERT_TRUE(raw);
    QPointer<TfrmKvdMain> w(raw);
    bool aliveInPrompt = false, hiddenInPrompt = false, aliveAfterPrompt = false, handlerDone = false;
    // Runs in place of the prompt, inside AskYesNo, so closing the project window happens while
    // the handler below is still waiting.
    setMessgResponder([&](const MessgPrompt& pr) {
        EXPECT_EQ(pr.routine, "AskYesNo") << pr.Describe();
        p.o->Close();
        QTest::qWait(50);   // pulses and the project window's retries run while the prompt waits
        aliveInPrompt = !w.isNull();
        hiddenInPrompt = w && !w->isVisible();
        return MessgAnswer::No();
    });
    // a handler of the window that asks, then goes on using its window
    QTimer::singleShot(0, raw, [&, raw] {
        const bool yes = AskYesNo("Question", "Go on?", 30, "Yes", "No");
        // Uses the window right after the prompt. Had it been freed meanwhile, this would touch a
        // dead object.
        raw->SetStatus(yes ? "yes" : "no");
        aliveAfterPrompt = !w.isNull();
        handlerDone = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(handlerDone, 5000);
    EXPECT_TRUE(aliveInPrompt);
    EXPECT_TRUE(hiddenInPrompt);
    EXPECT_TRUE(aliveAfterPrompt);
    QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(p.hostClosed, 5000);
    EXPECT_TRUE(p.windowGoneAtHostClose);
    EXPECT_EQ(kinds, QList<int>({-1}));
    EXPECT_TRUE(cfgWritten());
}

TEST(SafeDestruction, WaitsThatHoldTheFree)
{
    // each wait raises the count while it lasts, through the responder or a shown window
    struct Wait { const char* what; std::function<void(std::function<void()>)> run; };
    // The four kinds of wait take the same action and call it while they last, so one set of
    // checks covers them.
    const Wait waits[] = {
        {"question", [](std::function<void()> inside) {
             setMessgResponder([inside](const MessgPrompt&) { inside(); return MessgAnswer::No(); });
             AskYesNo("Q", "Sure?", 30, "Yes", "No");
         }},
        {"file dialog", [](std::function<void()> inside) {
             setMessgResponder([inside](const MessgPrompt&) { inside(); return MessgAnswer::Cancel(); });
             BrowseForFile("", "*.db", "Databases", "", false, true, false);
         }},
        {"platform box", [](std::function<void()> inside) {
             setMessgResponder([inside](const MessgPrompt&) { inside(); return MessgAnswer::Ok(); });
             MessageDlg("Note", mtInformation, mbOK);
         }},
        {"progress window", [](std::function<void()> inside) {
             // This wait needs no responder: the shown window itself holds the count up until
             // endProgress.
             TKProgress* prg = ShowProgress("Working", false, true, false, false, -1, -1);
             inside();
             prg->endProgress();
         }},
    };
    // One program serves the four passes, so a window must be fully gone before the next pass
    // opens the same file.
    Program p;
    for (const Wait& wt : waits) {
        QList<int> kinds;
        TfrmKvdMain* raw = p.open(kinds);
        ASSERT_TRUE(raw) << wt.what;
        QPointer<TfrmKvdMain> w(raw);
        int countInside = 0;
        bool aliveInside = false, hiddenWhenAskedAgain = false;
        wt.run([&] {
            countInside = PromptWaitCount();
            p.o->freeDBWindow(w);
            QTest::qWait(40);
            aliveInside = w && !w->isVisible();
            p.o->openDB(p.example);   // a window on its way out does not come back
            // A single window in the list shows that opening the file again neither revived the
            // old window nor added a second one.
            hiddenWhenAskedAgain = w && !w->isVisible() && p.o->DBWindowCount() == 1;
        });
        // The responder holds references to this pass's locals and must not outlive them.
        setMessgResponder({});
        EXPECT_GT(countInside, 0) << wt.what;
        EXPECT_TRUE(aliveInside) << wt.what;
        EXPECT_TRUE(hiddenWhenAskedAgain) << wt.what;
        // A count left above zero would hold back the free that the next line waits for.
        EXPECT_EQ(PromptWaitCount(), 0) << wt.what;
        QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 5000);
        EXPECT_EQ(kinds, QList<int>({-1})) << wt.what;
    }
}

TEST(SafeDestruction, OwnerCallbackKinds)
{
    Program p;
    QList<int> kinds;
    TfrmKvdMain* raw = p.open(kinds);
    ASSERT_TRUE(raw);
    QPointer<TfrmKvdMain> w(raw);

    // 3 from the window's menu raises the project window
    p.o->hide();
    // The project window was hidden first, so its being visible afterwards is the menu's doing.
    w->mmnuShowProjectDBs->trigger();
    EXPECT_TRUE(p.o->isVisible());

    // an unknown kind frees its sender only after the call has returned
    bool aliveAfterCall = false;
    // The sender is still on the stack when the callback handles kind 7, so the free has to wait
    // for the event loop.
    EXPECT_EQ(w->SysCallback(7, "", "", 0, 0), 0);
    aliveAfterCall = !w.isNull();
    EXPECT_TRUE(aliveAfterCall);
    EXPECT_EQ(p.o->DBWindowCount(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 5000);
    // -1 from its destruction removed its line
    EXPECT_EQ(kinds, QList<int>({3, 7, -1}));
    EXPECT_EQ(p.o->DBWindowCount(), 0);

    // an idle window is freed at once
    QList<int> more;
    QPointer<TfrmKvdMain> w2(p.open(more));
    ASSERT_TRUE(w2);
    // With no statement running and no prompt waiting, nothing holds the free, and the window is
    // gone when the call returns.
    p.o->freeDBWindow(w2);
    EXPECT_TRUE(w2.isNull());
    EXPECT_EQ(more, QList<int>({-1}));
}

// A window closed while its analyzer runs: the run ends, and the window goes once the handler
// has returned.
TEST(SafeDestruction, ClosedDuringTheAnalyzer)
{
    const QString dir = NewTestFolder("safe_analyzer");
    {
        QFile f(dir + "/sqlite3_analyzer");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The tools are called by full path, because PATH is about to hold nothing but this
        // folder. The sleep keeps the run going long enough to be interrupted.
        f.write("#!/bin/sh\n/bin/sleep 1\n/bin/cat '" LODESTAFF_TEST_SRC "/../data/analysis_report.txt'\n");
        // Closed before it is run, since Linux refuses to execute a file that is still open for
        // writing.
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    // Replaces the search path as a whole, so that this script is the analyzer that gets found.
    qputenv("PATH", dir.toLocal8Bit());
    Program p;
    QList<int> kinds;
    QPointer<TfrmKvdMain> w(p.open(kinds));
    ASSERT_TRUE(w);
    bool aliveInside = false;
    // 200 ms falls well inside the script's one second of sleep.
    QTimer::singleShot(200, [&] {
        p.o->freeDBWindow(w);
        aliveInside = w && !w->isVisible();
    });
    w->btnAnalReanalyzeClick();
    // Noted first, so PATH can be put back before the checks and the wait.
    const bool aliveAfter = !w.isNull();
    qputenv("PATH", path);
    EXPECT_TRUE(aliveInside);
    EXPECT_TRUE(aliveAfter);
    QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 5000);
    EXPECT_EQ(kinds, QList<int>({-1}));
}
