// Program start: the host window, the project window's deferred start-up and its close.
#include "KvdApp.h"
#include "KvdOView.h"
#include "KvdProgram.h"
#include "KMessg.h"
#include "StdSQLite3.h"
#include "StdTools.h"
#include "StyleRegistry.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QtTest/QTest>

namespace {
// Converts to std::string so that a failed comparison prints readable text.
std::string s(const QString& q) { return q.toStdString(); }

QString exampleInDocuments()
{
    // Creates the folder if needed, because the copy in the first test cannot do so. The file name
    // is appended directly, so the folder text has to end with a separator.
    QDir().mkpath(GetDocumentsFolder());
    return GetDocumentsFolder() + "ExampleData.Lodcdb";
}

// Frees what a test has left over, project window first. Both pointers turn null when their window
// is gone, and deleting null does nothing, so this also works after a window has freed itself.
void endProgram()
{
    delete frmKvdOview.data();
    delete frmKvdApp.data();
}
}  // namespace

TEST(Startup, FirstStartWithTheExample)
{
    const QString example = exampleInDocuments();
    // QFile::copy does not overwrite, so a file left from an earlier run would make it fail.
    QFile::remove(example);
    ASSERT_TRUE(QFile::copy(LODESTAFF_EXAMPLE_DB, example));
    TStringList drop;
    GetSQLiteLog(drop, true);

    CreateProgramWindows();
    ASSERT_TRUE(frmKvdApp && frmKvdOview);
    // The start-up is deferred and no events have run yet, so the loading state can still be seen.
    // The wait below lets it finish.
    EXPECT_EQ(s(frmKvdApp->Caption()), "Lodestaff (Loading...)");
    EXPECT_FALSE(frmKvdOview->isVisible());
    EXPECT_EQ(s(Application->Title()), "Lodestaff");
    EXPECT_EQ(s(StyleRegistry::Instance().ActiveStyleName()), "Cyan Dusk");

    QTRY_VERIFY_WITH_TIMEOUT(frmKvdOview->InitDone(), 10000);
    EXPECT_TRUE(frmKvdOview->isVisible());
    EXPECT_FALSE(frmKvdApp->isVisible());
    EXPECT_EQ(s(frmKvdOview->Caption()), s("Lodestaff v" + GetAppVersionStr()));
    EXPECT_EQ(s(frmKvdApp->Caption()), s(frmKvdOview->Caption()));
    TStringList log;
    GetSQLiteLog(log, false);
    EXPECT_TRUE(log.Text().contains("Lodestaff Started")) << s(log.Text());

    EXPECT_EQ(frmKvdOview->FileEntries(), QStringList({example}));
    const TSQLite3FileHeader* h = frmKvdOview->DBFileStatus().HeaderOf(example);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->Status, 0);
    EXPECT_FALSE(frmKvdOview->Expanded());
    const TDrawnEntry d = DBEntryDrawParts(example, frmKvdOview->Expanded(), false, true, h->Status, h->StatusText);
    QString drawn;
    for (const TDrawPart& p : d.Parts) drawn += p.Text;
    EXPECT_EQ(s(drawn), "ExampleData.Lodcdb - ✓");

    // minimising the program shows the host; restoring brings the project window back
    Application->Minimize(frmKvdOview);
    EXPECT_TRUE(frmKvdApp->isVisible());
    Application->Restore();
    EXPECT_FALSE(frmKvdApp->isVisible());
    EXPECT_TRUE(frmKvdOview->isVisible());

    // A separate guarded pointer to the host. The handler sets a local flag, which shows that
    // closing the project window closes the host too.
    QPointer<TfrmKvdApp> host(frmKvdApp);
    bool hostClosed = false;
    host->OnClose = [&](TForm*) { hostClosed = true; };
    frmKvdOview->Close();
    QTRY_VERIFY_WITH_TIMEOUT(frmKvdOview.isNull(), 5000);   // frees itself on close
    QTRY_VERIFY_WITH_TIMEOUT(hostClosed, 5000);
    struct Case { const char* key; const char* value; };
    const Case cases[] = {{"QryLimit", "1000"}, {"EdtLimit", "200"}, {"ExpandedPane", "0"}, {"SysLogKind", "2"},
                          {"ShowTooltips", "1"}, {"LastDBatTop", "0"}};
    for (const Case& c : cases)
        EXPECT_EQ(s(ConfigGetStr(c.key, "<none>")), c.value) << c.key;
    EXPECT_GT(ConfigGetInt("FileListWidth", 0, 0, 0), 0);
    EXPECT_NE(s(ConfigGetStr("frmKvdOview", "")), "");
    endProgram();
    QFile::remove(example);
}

TEST(Startup, FirstStartWithoutFilesSearches)
{
    QFile::remove(exampleInDocuments());
    CreateProgramWindows();
    int searches = 0;
    // Set after the windows exist but before events run, which is early enough because the search
    // starts later.
    frmKvdOview->OnFindDatabases = [&] { ++searches; };
    QTRY_VERIFY_WITH_TIMEOUT(frmKvdOview->InitDone(), 10000);
    EXPECT_TRUE(frmKvdOview->FileEntries().isEmpty());
    EXPECT_EQ(frmKvdOview->pgcMain->currentWidget(), frmKvdOview->tsSearch);
    EXPECT_FALSE(frmKvdOview->Expanded());
    EXPECT_EQ(searches, 0);   // 200 ms later, not at once
    QTRY_COMPARE_WITH_TIMEOUT(searches, 1, 5000);
    // Waits longer than the 200 ms delay, so a second search would be counted.
    QTest::qWait(300);
    EXPECT_EQ(searches, 1);
    endProgram();
}

TEST(Startup, UnknownStoredStyle)
{
    const QString before = StyleRegistry::Instance().ActiveStyleName();
    ConfigSetStr("DXStyle", "Nope");
    QList<MessgPrompt> prompts;
    // Answers the message in code, so that no dialog waits for a user. Yes is given where that
    // button exists, otherwise Ok.
    setMessgResponder([&](const MessgPrompt& p) {
        prompts.append(p);
        return p.HasButton(mrYes) ? MessgAnswer::Yes() : MessgAnswer::Ok();
    });
    CreateProgramWindows();
    // Removed before the local list goes out of scope, since the responder refers to it.
    setMessgResponder({});
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts[0].message.contains("Nope")) << s(prompts[0].Describe());
    EXPECT_EQ(s(StyleRegistry::Instance().ActiveStyleName()), s(before));
    QTRY_VERIFY_WITH_TIMEOUT(frmKvdOview->InitDone(), 10000);
    EXPECT_TRUE(frmKvdOview->isVisible());
    // The unknown name stays in the settings although another style is active.
    EXPECT_EQ(s(ConfigGetStr("DXStyle", "")), "Nope");
    endProgram();
    // Settings outlast the test, so the name is cleared for later starts.
    ConfigSetStr("DXStyle", "");
}
