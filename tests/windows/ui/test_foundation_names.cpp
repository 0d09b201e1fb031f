// The project window's names for foundation values are the same variables.
#include "KProgress.h"
#include "StdSQLite3.h"
#include "TStringList.h"

#include <gtest/gtest.h>

// Sets process-wide settings and checks their effect through a second name, a CSV export or a new
// progress window. Each test saves the setting it changes and puts it back at the end, because the
// tests that follow in the same process share it.
TEST(FoundationNames, LogLevelIsTheLogKind)
{
    const int saved = SysLogKind;
    SQLiteLogLevel = 0;
    EXPECT_EQ(SysLogKind, 0);
    TStringList drop;
    GetSQLiteLog(drop, true);
    LogApplicationMsg(QStringLiteral("not kept at level 0"));
    TStringList log;
    GetSQLiteLog(log, true);
    EXPECT_FALSE(log.Text().contains(QStringLiteral("not kept at level 0"))) << log.Text().toStdString();
    SQLiteLogLevel = 2;
    LogApplicationMsg(QStringLiteral("kept at level 2"));
    GetSQLiteLog(log, true);
    EXPECT_TRUE(log.Text().contains(QStringLiteral("kept at level 2")));
    SysLogKind = saved;
}

TEST(FoundationNames, NullTextReachesResultCSV)
{
    const QByteArray saved = ResultNullText;
    ResultNullText = "<null>";
    TSQLite3Database db;
    ASSERT_TRUE(db.Open(QStringLiteral(":memory:"), 0, false, false, false));
    QString csv;
    // The CSV text ends its row with a line break, so the comparison trims it.
    ASSERT_TRUE(db.QueryToCSV(csv, QStringLiteral("SELECT NULL"), false, true, 0, -1, false));
    EXPECT_EQ(csv.trimmed(), QStringLiteral("<null>"));
    ResultNullText = saved;
}

TEST(FoundationNames, ProgressIntervalIsCappedOnCreation)
{
    const int saved = ProgressMinUpdateMs;
    // Creating the progress window rewrites the setting itself: -5000 comes out as 2000, neither
    // kept nor raised to zero.
    ProgressMinUpdateMs = -5000;
    TKProgress* p = ShowProgress(QStringLiteral("N"), false, false, false, false, -1, -1);
    EXPECT_EQ(ProgressMinUpdateMs, 2000);
    delete p;
    ProgressMinUpdateMs = saved;
}
