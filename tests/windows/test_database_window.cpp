// The database window's frame: Init, OpenDB, its settings lists and its destruction.
#include "KvdMain.h"
#include "StdTools.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>

#include "testmain.h"

namespace {
// Google Test prints std::string operands as text when a comparison fails, so QString values pass
// through here first.
std::string s(const QString& q) { return q.toStdString(); }

// Adds up 1 to 300000 one recursive row at a time, which keeps a single statement running long
// enough for a progress handler to be called in the middle of it.
const char* kLongCTE =
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 300000) SELECT sum(x) FROM c";

// Opening and closing once leaves a database path for the windows to use. A failed open is
// recorded with EXPECT, so the path is still returned and the calling test carries on.
QString newDB(const QString& dir, const QString& name)
{
    const QString f = dir + "/" + name;
    TSQLite3Database db;
    EXPECT_TRUE(db.Open(f, 0, false, false, false));
    db.Close();
    return f;
}
}  // namespace

TEST(DatabaseWindow, InitAndTheTableToSelect)
{
    const QString dir = NewTestFolder("dbwin-init");
    const QString f = newDB(dir, "tables.db");
    TStringList c;
    SetListValue(c, "dbLastTable", "U");
    // The set name is CFG_ plus the file's name without extension, so a window on tables.db finds
    // this list. It must be stored before Init runs.
    ASSERT_TRUE(SaveDataSet(c, "CFG_tables"));

    struct Case { const char* file; const char* table; const char* lastTable; bool open; };
    // A null file stands for the real database. A blank file name opens nothing and drops the
    // table too; a given table T wins over the stored one; a blank table falls back to the stored
    // U. The last row also needs U to survive the windows destroyed before it.
    const Case cases[] = {{"  ", "T", "", false}, {nullptr, "T", "T", true}, {nullptr, "  ", "U", true}};
    for (const Case& k : cases) {
        TfrmKvdMain w;
        // The blanks around the path must be trimmed, or the caption and FileID checks below would
        // not match.
        w.Init(k.file ? QString(k.file) : "  " + f + " ", k.table);
        EXPECT_EQ(s(w.LastTable()), k.lastTable) << k.table;
        EXPECT_EQ(w.Connection()->IsOpen(), k.open) << k.table;
        if (k.open) {
            EXPECT_EQ(s(w.Caption()), s("Database: tables.db  in  [ " + dir + "/ ]"));
            EXPECT_EQ(s(w.FileID()), "tables");
        } else {
            EXPECT_EQ(s(w.Caption()), "Database View");
            EXPECT_EQ(s(w.lblStatus->text()), "Starting...");
        }
    }
}

TEST(DatabaseWindow, FailedOpensKeepTheWindowUsable)
{
    const QString dir = NewTestFolder("dbwin-fail");
    {
        TfrmKvdMain w;
        const QString f = dir + "/no/such/folder/x.db";
        w.Init(f, "");
        EXPECT_FALSE(w.Connection()->IsOpen());
        EXPECT_EQ(s(w.lblStatus->text()), s("Error Opening \"" + f + "\": " + w.Connection()->LastError()));
        // Needed beside the status check, which would also pass if the error text were empty on
        // both sides.
        EXPECT_FALSE(w.Connection()->LastError().isEmpty());
    }
    // a busy connection refuses at once, keeping the editor's text
    const QString f = newDB(dir, "busy.db");
    TfrmKvdMain w;
    w.Init(f, "");
    ASSERT_TRUE(w.Connection()->IsOpen());
    w.memQry->setPlainText("SELECT 'keep me'");
    // Starts as true so that the later EXPECT_FALSE can only pass if OpenDB really ran and
    // refused.
    bool inner = true, called = false;
    QString status;
    w.Connection()->SetProgressHandler([&](TSQLite3Database*, qint64, qint64, bool&) {
        // The handler can fire many times during one query; the flag is set before OpenDB, so only
        // the first call tries it.
        if (called) return;
        called = true;
        inner = w.OpenDB();
        status = w.lblStatus->text();
    });
    QString out;
    EXPECT_TRUE(w.Connection()->QueryToCSV(out, kLongCTE, false, true, 0, -1, false));
    ASSERT_TRUE(called);
    EXPECT_FALSE(inner);
    EXPECT_EQ(s(status), "Error opening Databse - Prior Query in Progress");
    EXPECT_EQ(s(w.memQry->toPlainText()), "SELECT 'keep me'");
    EXPECT_TRUE(w.Connection()->IsOpen());
}

TEST(DatabaseWindow, DestructionWritesItsListsAndTellsTheOwner)
{
    const QString dir = NewTestFolder("dbwin-destroy");
    const QString f = newDB(dir, "life.db");
    TStringList hist;
    hist.SetText("SELECT 1;\nSELECT 2;");
    ASSERT_TRUE(SaveDataSet(hist, "HIST_life"));
    TStringList c;
    SetListValue(c, "HeaderHeight", "150");
    // Both stored sizes are too small: after Init the header is 200 high, not 150, and the tree
    // panel 120 wide, not 50.
    SetListValue(c, "ObjTreeWidth", "50");
    ASSERT_TRUE(SaveDataSet(c, "CFG_life"));

    QList<int> events;
    {
        auto* w = new TfrmKvdMain();
        // Set before Init, so anything the window reported while opening would land in events as
        // well.
        w->fSysCallback = [&](TForm* Sender, int kind, const QString&, const QString&, int, int) {
            EXPECT_EQ(Sender, w);
            events.append(kind);
            return 0;
        };
        w->Init(f, "");
        EXPECT_EQ(s(w->memHist->toPlainText()), "SELECT 1;\nSELECT 2;");
        EXPECT_EQ(w->pnlHeader->height(), 200);
        EXPECT_EQ(w->pnlDBTables->width(), 120);
        w->memHist->clear();   // an empty page leaves the stored history alone
        EXPECT_EQ(w->SysCallback(3, "", "", 0, 0), 0);
        delete w;
    }
    // The 3 is the explicit SysCallback above and the -1 comes from the destruction, so Init
    // itself must report nothing.
    EXPECT_EQ(events, QList<int>({3, -1}));
    TStringList back;
    ASSERT_TRUE(LoadDataSet(back, "HIST_life"));
    EXPECT_EQ(back.ToQStringList(), QStringList({"SELECT 1;", "SELECT 2;"}));
    TStringList cfg;
    ASSERT_TRUE(LoadDataSet(cfg, "CFG_life"));
    for (const char* key : {"FormSpec", "HeaderHeight", "ObjTreeWidth", "ShowLineNos", "TableDesignSorted",
                            "ResultsAlignText", "ResultsAlignVals", "ShowQueryWWrap"})
        EXPECT_FALSE(GetListValue(cfg, key, "").isEmpty()) << key;
    // The corrected sizes are what gets written back, replacing the 150 and 50 stored at the
    // start.
    EXPECT_EQ(GetListInt(cfg, "HeaderHeight", 0, 0, 0), 200);
    EXPECT_EQ(GetListInt(cfg, "ObjTreeWidth", 0, 0, 0), 120);

    TfrmKvdMain quiet;   // no owner: the callback answers 0
    EXPECT_EQ(quiet.SysCallback(3, "", "", 0, 0), 0);
}
