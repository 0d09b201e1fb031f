// The Database Info page's texts from a header, the settings edits' leave rule and the log save.
#include "KvdDBInfo.h"
#include "KvdProjects.h"
#include "StdSQLite3.h"
#include "SearchFixture.h"
#include "StdToolsSettings.h"

#include <gtest/gtest.h>
#include <QFile>
#include <sqlite3.h>

#include "testmain.h"

namespace {
// Captions must match exactly, including the trailing colon and blank. An unknown caption records
// a failure and yields an empty text rather than dereferencing null, so a check that expects ""
// still fails when the line is absent.
QString value(const TDBInfoPage& P, const char* Caption)
{
    const TDBInfoLine* l = P.Line(QString::fromLatin1(Caption));
    EXPECT_NE(l, nullptr) << Caption;
    return l ? l->Value : QString();
}
}  // namespace

TEST(DBInfo, PageOfARealFile)
{
    const QString dir = NewTestFolder("dbinfo");
    const QString file = dir + "/my_test_db.sqlite";
    ASSERT_TRUE(searchfixture::MakeInfoDB(file));
    TSQLite3FileHeader hd;
    ReadDBFileHeader(file, hd);
    const TDBInfoPage p = DBInfoPage(file, hd);
    // The title is the file name without its extension and with underscores turned into blanks.
    EXPECT_EQ(p.Title, "my test db");
    EXPECT_EQ(p.Folder, dir + "/");
    EXPECT_EQ(value(p, "File Name: "), "my_test_db.sqlite");
    EXPECT_EQ(value(p, "Status: "), "Ready");
    // The same number twice, grouped decimal and hex: 0xCDB = 12*256 + 13*16 + 11 = 3291.
    EXPECT_EQ(value(p, "Application ID: "), "[ 3 291 ]   0xCDB");
    EXPECT_EQ(value(p, "User Version No: "), "12 345");
    // The expected version is taken from the linked SQLite library, which also wrote the file, so
    // a library upgrade does not break the check.
    EXPECT_EQ(value(p, "Last Update by: "), "SQLite ver:   " + BlankThousands(sqlite3_libversion_number(), ""));
    EXPECT_EQ(value(p, "Text Encoding: "), "UTF-8");
    EXPECT_EQ(value(p, "Write-Mode: "), "WAL Mode");
    EXPECT_EQ(value(p, "Read-Mode: "), "WAL Mode");
    EXPECT_EQ(value(p, "Vacuum Mode: "), "Incremental Vacuum");
    EXPECT_TRUE(p.Line("Largest Root B-Tree on: ")->Visible);
    EXPECT_EQ(value(p, "DB Page-Size: "), "4 096");
    EXPECT_EQ(p.Line("DB Page-Size: ")->Unit, "bytes");
    // The time differs on each run, so only the length of the text is fixed.
    EXPECT_EQ(value(p, "Last Modified: ").size(), 19);
}

TEST(DBInfo, CraftedHeaders)
{
    TSQLite3FileHeader h;
    h.StatusText = "Ready";
    h.PageSize = 4096;
    h.PagesInDB = 1310720;
    // 4096 * 1310720 = 5368709120 is more than 32 bits hold; a 32-bit product would wrap to
    // 1073741824.
    EXPECT_EQ(value(DBInfoPage("/d/x.db", h), "Implied DB Size: "), "5 368 709 120");
    // In SQLite's header a page size of 1 means 65536, which does not fit the two-byte field. Two
    // such pages give the 131072 below.
    h.PageSize = 1;
    h.PagesInDB = 2;
    h.DefaultPageCache = 2000;
    TDBInfoPage p = DBInfoPage("/d/x.db", h);
    EXPECT_EQ(value(p, "DB Page-Size: "), "65 536");
    EXPECT_EQ(value(p, "Implied DB Size: "), "131 072");
    EXPECT_EQ(value(p, "Default Page-cache: "), "2 000");
    EXPECT_EQ(p.Line("Default Page-cache: ")->Unit, "pages");
    // Fields left unset each have their own placeholder: "[ Unset ]" here, a dash for the schema
    // cookie and an empty text for the user version.
    EXPECT_EQ(value(p, "Application ID: "), "[ Unset ]");
    EXPECT_EQ(value(p, "Schema Cookie: "), "-");
    EXPECT_EQ(value(p, "User Version No: "), "");
    // The field is unsigned, but the page must show it as signed: the stored 4294954951 reads as
    // -12345, with the digits grouped after the sign.
    h.UserVersion = quint32(-12345);
    EXPECT_EQ(value(DBInfoPage("/d/x.db", h), "User Version No: "), "-12 345");
    EXPECT_FALSE(p.Line("Largest Root B-Tree on: ")->Visible);
    h.DefaultPageCache = 0;
    h.SchemaCookie = 0xAB;
    EXPECT_EQ(value(DBInfoPage("/d/x.db", h), "Default Page-cache: "), "---");
    EXPECT_EQ(value(DBInfoPage("/d/x.db", h), "Schema Cookie: "), "0xAB");

    // a missing file and no file
    TSQLite3FileHeader m;
    ReadDBFileHeader(NewTestFolder("dbinfo_missing") + "/gone_db.db", m);
    // The path given here differs from the one the header was read from: title and folder follow
    // this argument, while the status comes from the header.
    p = DBInfoPage("/x/gone_db.db", m);
    EXPECT_EQ(p.Title, "gone db");
    EXPECT_EQ(p.Folder, "/x/");
    EXPECT_EQ(value(p, "Status: "), "Missing");
    // With a missing file these stay blank, unlike the "[ Unset ]" and "-" shown for a ready
    // header.
    for (const char* c : {"Last Update by: ", "Vacuum Mode: ", "Write-Mode: ", "Read-Mode: ", "Schema Cookie: ",
                          "Application ID: "})
        EXPECT_EQ(value(p, c), "") << c;
    EXPECT_FALSE(p.Line("Largest Root B-Tree on: ")->Visible);
    // The header object is reused, so reading an empty name has to replace the earlier Missing
    // status.
    ReadDBFileHeader("", m);
    p = DBInfoPage("", m);
    EXPECT_EQ(p.Title, "---");
    EXPECT_EQ(p.Folder, "(Invalid selection)");
    EXPECT_EQ(value(p, "Status: "), "Invalid");
}

TEST(DBInfo, SettingsLeaveRule)
{
    struct Case { const char* qry; const char* edt; int q; int e; };
    // Both limits have a minimum of 10; the maximum is 100000 for queries and 10000 for edits.
    // Text without a number ends at the minimum, and "12ab" keeps its leading 12.
    const Case cases[] = {{"5", "200", 10, 200}, {"abc", "9", 10, 10}, {"200000", "20000", 100000, 10000},
                          {"12ab", "500", 12, 500}};
    for (const Case& c : cases) {
        TKvdOviewCfg cfg;
        TCfgEditTexts t{c.qry, c.edt, "<null>"};
        CfgEditsLeave(cfg, t);
        EXPECT_EQ(cfg.QryLimit, c.q) << c.qry;
        EXPECT_EQ(cfg.EdtLimit, c.e) << c.edt;
        // The edit texts are rewritten too, so the user sees the value in force: "5" becomes "10".
        EXPECT_EQ(t.QryLimit, QString::number(c.q));
        EXPECT_EQ(t.EdtLimit, QString::number(c.e));
        EXPECT_EQ(cfg.ResNULLs, "<null>");
    }
    TKvdOviewCfg cfg;
    cfg.QryLimit = 77;
    cfg.EdtLimit = 66;
    cfg.ResNULLs = "<null>";
    cfg.Max_Hist = 5;
    cfg.MaxSQLExportValuesLines = 20;
    StoreCfgEdits(cfg);
    StoreCfgSpins(cfg);
    // Storing also updates this global at once, before the settings are read back.
    EXPECT_EQ(ResultNullText, "<null>");
    const TKvdOviewCfg back = ReadOviewCfg("", 2);
    EXPECT_EQ(back.QryLimit, 77);
    EXPECT_EQ(back.EdtLimit, 66);
    EXPECT_EQ(back.ResNULLs, "<null>");
    // The 5 stored above comes back as 10, the lower bound, while the 20 on the next line is kept.
    EXPECT_EQ(back.Max_Hist, 10);
    EXPECT_EQ(back.MaxSQLExportValuesLines, 20);
    // The global and the stored setting outlive this test, so both are put back for the tests that
    // follow.
    ResultNullText = "NULL";
    ConfigSetStr("ResNULLs", "NULL");
}

TEST(DBInfo, LogSave)
{
    const QString dir = NewTestFolder("logsave");
    QString err;
    ASSERT_TRUE(SaveLogLines(dir + "/log.txt", {"one", "zwei \u00fc"}, {}, err)) << err.toStdString();
    QFile f(dir + "/log.txt");
    // Opened without the Text flag, so Qt does not translate line ends and the raw bytes can be
    // compared.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("one\r\nzwei \xC3\xBC\r\n"));
    // Saving does not create missing folders; it returns false and fills in the error text.
    EXPECT_FALSE(SaveLogLines(dir + "/no/such/log.txt", {"x"}, {}, err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_FALSE(QFile::exists(dir + "/no/such/log.txt"));
    EXPECT_EQ(LogSaveErrorText("/a b.txt", "denied"), "Could not Save to \"/a b.txt\":\rdenied");
}
