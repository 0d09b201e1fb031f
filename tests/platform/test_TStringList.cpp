#include <gtest/gtest.h>
#include "TStringList.h"
#include "SysUtils.h"

TEST(TStringList, TextSplitsAtEveryLineBreak)
{
    struct Case { QString in; QStringList lines; };
    const Case cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"a\n\nb", {"a", "", "b"}},
        {"", {}},
        {"\r\n", {""}},
        {"x\r\n\r\n", {"x", ""}},
    };
    for (const Case& c : cases) {
        TStringList l;
        l.SetText(c.in);
        EXPECT_EQ(l.ToQStringList(), c.lines) << c.in.toStdString();
    }
    TStringList l;
    l.Add("a");
    l.Add("");
    EXPECT_EQ(l.Text(), QString("a\r\n\r\n"));
}

TEST(TStringList, TagsFollowTheirLines)
{
    TStringList l;
    l.AddObject("a", 7);
    l.InsertObject(0, "b", 9);
    l.Delete(1);
    ASSERT_EQ(l.Count(), 1);
    EXPECT_EQ(l[0], QString("b"));
    EXPECT_EQ(l.Objects(0), 9);
}

TEST(PlatformSyntax, IntegerReader)
{
    struct Case { const char* in; bool ok; qint64 v; };
    const Case cases[] = {
        {"12", true, 12}, {"  -7", true, -7}, {"+3", true, 3}, {"$1F", true, 31},
        {"0x10", true, 16}, {"X10", true, 16}, {"7 ", false, 0}, {"", false, 0},
        {"2.0", false, 0}, {"2a", false, 0}, {"-", false, 0},
        {"9223372036854775807", true, 9223372036854775807LL},
        {"9223372036854775808", false, 0},
    };
    for (const Case& c : cases) {
        qint64 v = -99;
        EXPECT_EQ(TryStrToInt64(c.in, v), c.ok) << c.in;
        if (c.ok) EXPECT_EQ(v, c.v) << c.in;
    }
}

TEST(PlatformSyntax, FormatSettingsHoldFromStart)
{
    EXPECT_EQ(FormatSettings().DecimalSeparator, QChar('.'));
    EXPECT_EQ(FormatSettings().ThousandSeparator, QChar(' '));
    EXPECT_EQ(FormatSettings().DateSeparator, QChar('/'));
    EXPECT_EQ(FormatSettings().TimeSeparator, QChar(':'));
    EXPECT_EQ(FormatSettings().ListSeparator, QChar(','));
}
