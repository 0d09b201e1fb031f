// The editor control: CR LF line ends, lines, gutter, word wrap and read-only mode.
#include "SynEdit.h"

#include <gtest/gtest.h>
#include <QtTest/QTest>

namespace {
}

TEST(SynEdit, TextKeepsCrLfLineEnds)
{
    struct Case { const char* in; const char* text; QStringList lines; };
    const Case cases[] = {
        {"", "", {}},
        {"SELECT 1", "SELECT 1", {"SELECT 1"}},
        {"a\nb", "a\r\nb", {"a", "b"}},
        {"a\r\nb\rc\n", "a\r\nb\r\nc\r\n", {"a", "b", "c"}},
        {"\n\n", "\r\n\r\n", {"", ""}},
    };
    TSynEdit e;
    for (const Case& c : cases) {
        e.SetText(c.in);
        EXPECT_EQ(e.Text(), c.text) << c.in;
        EXPECT_EQ(e.Lines().ToQStringList(), c.lines) << c.in;
        EXPECT_EQ(e.LineCount(), c.lines.size()) << c.in;
    }
    TStringList l;
    l.Add("x");
    l.Add("y");
    e.SetLines(l);
    EXPECT_EQ(e.Text(), "x\r\ny");
    EXPECT_EQ(e.eolMode(), QsciScintilla::EolWindows);
    e.Clear();
    EXPECT_EQ(e.Text(), "");
}

TEST(SynEdit, OptionsAndReadOnly)
{
    TSynEdit e;
    e.SetText("one line");
    e.SetGutterVisible(false);
    EXPECT_FALSE(e.GutterVisible());
    EXPECT_EQ(e.marginWidth(0), 0);
    e.SetGutterVisible(true);
    EXPECT_GT(e.marginWidth(0), 0);
    e.SetWordWrap(true);
    EXPECT_TRUE(e.WordWrap());
    e.SetWordWrap(false);
    EXPECT_FALSE(e.WordWrap());
    e.SetFont(QFont("Courier New", 10));
    EXPECT_EQ(e.Font().pointSize(), 10);

    // read-only stops the user, not the program
    e.SetText("");
    QTest::keyClicks(&e, "ab");
    EXPECT_EQ(e.Text(), "ab");
    e.SetReadOnly(true);
    QTest::keyClicks(&e, "cd");
    EXPECT_EQ(e.Text(), "ab");
    e.SetText("from code\n");
    EXPECT_EQ(e.Text(), "from code\r\n");
    e.Clear();
    EXPECT_EQ(e.Text(), "");
    EXPECT_TRUE(e.ReadOnly());
}
