// The run log's writer, result tables and durations, the Output tail and the list's cell texts.
#include "KvdScriptLog.h"
#include "StdToolsCSV.h"
#include "TStringList.h"
#include "testmain.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
// The log's lines for a table of Rows under Header.
QStringList Table(const QString& Header, const QStringList& Rows, int MaxWidth = 200, const QString& Sep = "  ")
{
    TKvdScriptLog log;
    QByteArray out;
    // The sink gathers the bytes in memory and answers true, so the layout is checked without a
    // file.
    log.Sink = [&](const QByteArray& b) { out += b; return true; };
    log.MaxWidth = MaxWidth;
    log.Sep = Sep;
    log.startTable(Header);
    for (const QString& r : Rows) log.writeTable(r);
    // Sent after the last row and before the lines are read. The widths depend on the rows, as
    // "Price" over 0.99 and 12.5 gets 8 columns, so the header line cannot be laid out before the
    // rows are known.
    log.writeTable("<FO>");
    QStringList lines = QString::fromUtf8(out).split("\r\n");
    // The text ends in a line break, so the split leaves an empty last piece; without this the
    // line counts would be one too high.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (QString& l : lines) {
        // The prefix of five characters is checked here and then cut off, so the expectations in
        // the tests hold the columns alone.
        EXPECT_TRUE(l.startsWith("  -- ")) << l.toStdString();
        l = l.mid(5);
    }
    return lines;
}
}  // namespace

TEST(ScriptLog, Entries)
{
    TKvdScriptLog log;
    QByteArray out;
    log.Sink = [&](const QByteArray& b) { out += b; return true; };
    log.writeOutput("a", false, 0, false);
    log.writeOutput("b", false, 1, true);
    log.writeOutput("", false, 0, false);
    log.writeOutput("", false, 2, false);
    log.writeOutput("c", false, 4, false);
    // "b", sent with 1 and true, comes without the "  -- " prefix that "a" and "c" get. The 2
    // brings a rule of 96 hyphens and the 4 a rule of 96 equals signs after "c", both followed by
    // a blank line.
    EXPECT_EQ(out, "  -- a\r\nb\r\n\r\n  -- " + QByteArray(96, '-') + "\r\n\r\n  -- c\r\n  -- " + QByteArray(96, '=') +
                       "\r\n\r\n");
    // OutSize counts what went to the sink, so it is compared before the test's own buffer is
    // cleared.
    EXPECT_EQ(log.OutSize, out.size());
    out.clear();
    log.statusEntry("Transaction Committed.", 2);
    // The time differs in each run, so a pattern stands for it; its anchors allow one entry and
    // nothing around it. Kind 2 is what gives "[Success]".
    EXPECT_TRUE(QString::fromUtf8(out).contains(QRegularExpression(
        R"(^  -- \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}  \|  \[Success\]    Transaction Committed\.\r\n$)")))
        << out.toStdString();
}

TEST(ScriptLog, ColumnWidthsAndAlignment)
{
    // an ID column centred at least 12 wide
    QStringList t = Table("ID", {"1", "2", "3"});
    ASSERT_EQ(t.size(), 5);
    // In 12 columns "ID" gets 5 blanks on both sides; a single digit leaves 11 to share, and the
    // odd one goes to the left: 6 before the 1 and 5 after it.
    EXPECT_EQ(t[0], "     ID     ");
    EXPECT_EQ(t[1], QString(12, '-'));
    EXPECT_EQ(t[2], "      1     ");
    // 1, 1, 2 centred at its width plus padding, the header's length at least
    t = Table("n", {"1", "1", "2"});
    EXPECT_EQ(t[1], "---");
    EXPECT_EQ(t[2], " 1 ");
    // decimals right-aligned, the longest + 4
    t = Table("Price", {"0.99", "12.5"});
    EXPECT_EQ(t[1], QString(8, '-'));
    EXPECT_EQ(t[2], "    0.99");
    // a long value wraps at blanks within the maximum width
    QString word300;
    while (word300.size() < 300) word300 += "word ";
    // Sixty times "word " is exactly 300 characters, more than one line of 200 can hold, so with
    // the header and the rule at least 4 lines come out.
    t = Table("Text", {word300.left(300)});
    ASSERT_GE(t.size(), 4);
    for (int k = 2; k < t.size(); ++k) EXPECT_LE(t[k].size(), 200);
    EXPECT_TRUE(t[2].trimmed().endsWith("word"));
    // a 30-character header over width 10 takes 3 lines ending in "-"
    t = Table("abcdefghijklmnopqrstuvwxyz0123,b", {QString(8, 'x') + " " + QString(30, 'y'), "c"}, 10);
    // A header line holds 9 characters and the "-", so three lines show 27 of the 30. The rule
    // already follows as t[3], and "123" is not shown.
    EXPECT_TRUE(t[0].startsWith("abcdefghi-"));
    EXPECT_TRUE(t[1].startsWith("jklmnopqr-"));
    EXPECT_TRUE(t[2].startsWith("stuvwxyz0-"));
    EXPECT_EQ(t[3].left(10), QString(10, '-'));
    // separators
    EXPECT_EQ(Table("a,b", {"x,y"}, 200, "TAB")[2], "  x  \t  y  ");
    EXPECT_EQ(Table("a,b", {"x,y"}, 200, "")[2], "  x      y  ");
    // no rows: only the header, at the header's width
    EXPECT_EQ(Table("abc", {}), QStringList({"abc", "---"}));
}

// A row's values reach the table as the CSV row of them reads back, multi-line ones split by
// their line breaks of every kind.
TEST(ScriptLog, RowValuesReadAsTheirCSVRow)
{
    for (const QString v : {"plain", "  lead", "\"quoted\"", "a,b", "x\"y", "", "tail  "}) {
        TStringList one;
        ParseCSVLine(CSVQuoteField(v, false, ","), one, u',');
        // A value whose CSV row parses to no field at all counts as an empty cell; the test on
        // Count() also keeps one[0] from being read in an empty list.
        EXPECT_EQ(TKvdScriptLog::TableValue(v), one.Count() ? one[0] : QString()) << v.toStdString();
    }
    TKvdScriptLog log;
    QByteArray out;
    log.Sink = [&](const QByteArray& b) { out += b; return true; };
    log.startTable("t");
    log.writeRow({"one\r\ntwo\rthree\n\nfour"});
    log.writeTable("<FO>");
    // Header and rule are 2 lines, and one, two, three and four are the other 4: the doubled line
    // feed before "four" adds no empty line.
    EXPECT_EQ(QString::fromUtf8(out).count("\r\n"), 2 + 4) << out.toStdString();
    EXPECT_TRUE(out.contains("  -- four ")) << out.toStdString();
}

TEST(ScriptLog, RunTimes)
{
    EXPECT_EQ(FormatRunTime(0), "-- --- --- --- --.----");
    // The argument is in days: 1.5 is one day and 12 hours, and 62.345 / 86400 below is one minute
    // and 2.345 seconds.
    EXPECT_EQ(FormatRunTime(1.5), "1d 12h 00m and 00.000s");
    EXPECT_EQ(FormatRunTime(62.345 / 86400), "0d 00h 01m and 02.345s");
}

TEST(ScriptLog, OutputTailStartsAtAWholeLine)
{
    const QString f = NewTestFolder("tail") + "/big.output.txt";
    QByteArray data;
    int n = 0;
    while (data.size() < 1536 * 1024) data += "line " + QByteArray::number(n++) + "\r\n";
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();
    QString text;
    ASSERT_TRUE(KvdScriptLog::LoadOutputTail(f, text));
    // The tail is the last 1 MiB of a file of at least 1.5 MiB. That cut can fall inside a line,
    // so the expected text starts after the first line feed in it, and a line break is added at
    // the end.
    const QByteArray last = data.right(1048576);
    const QByteArray want = last.mid(last.indexOf('\n') + 1) + "\r\n";
    EXPECT_EQ(text.toUtf8(), want);
    EXPECT_TRUE(text.startsWith("line "));
}

TEST(ScriptLog, ItemCells)
{
    struct Case { QString status, mode, st, md; int sc; };
    const Case cases[] = {
        {"0", "1", "Deleted", "-", 0xC06000}, {"-1", "2", "Deleted", "Verbose", 0xC06000},
        {"1", "0", "-", "Silent", 0xC0C0C0},  {"2", "-1", "Changed", "Ignored", 0x0080A0},
        {"7", "9", "Unknown (7 )", "Verbose", 0xC0C0C0},
    };
    for (const Case& c : cases) {
        // Both 0 and -1 read as "Deleted". A status outside the known ones keeps its number in the
        // text, and mode 9 is shown like mode 2, as "Verbose".
        const auto s = KvdScriptLog::ItemCellStyle(c.status, c.mode);
        EXPECT_EQ(s.StatusText, c.st);
        EXPECT_EQ(s.ModeText, c.md);
        EXPECT_EQ(s.StatusColor, c.sc);
    }
    const QString t = QString(70, 'a') + " " + QString(100, 'b');
    const QStringList l = KvdScriptLog::ItemTextLines(t);
    ASSERT_EQ(l.size(), 2);
    // The 171 characters break after the blank, which stays on the first line: 70 + 1 = 71.
    EXPECT_EQ(l[0].size(), 71);
    EXPECT_EQ(KvdScriptLog::ItemTextLines("SELECT 1;"), QStringList({"SELECT 1;"}));
}
