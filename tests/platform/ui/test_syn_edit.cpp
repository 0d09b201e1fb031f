// The editor control: CR LF line ends, lines, gutter, word wrap and read-only mode.
#include "Graphics.h"
#include "SynEdit.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <gtest/gtest.h>
#include <QtTest/QTest>

namespace {
}

TEST(SynEdit, TextKeepsCrLfLineEnds)
{
    // The third and fourth rows show that LF, CR and CR LF all become CR LF. A final line end
    // closes the last line and adds no empty one: "a\r\nb\rc\n" gives three lines, and "\n\n"
    // gives two empty ones.
    struct Case { const char* in; const char* text; QStringList lines; };
    const Case cases[] = {
        {"", "", {}},
        {"SELECT 1", "SELECT 1", {"SELECT 1"}},
        {"a\nb", "a\r\nb", {"a", "b"}},
        {"a\r\nb\rc\n", "a\r\nb\r\nc\r\n", {"a", "b", "c"}},
        {"\n\n", "\r\n\r\n", {"", ""}},
    };
    // One editor serves all the rows, so each SetText must also replace what the row before left.
    TSynEdit e;
    for (const Case& c : cases) {
        e.SetText(c.in);
        EXPECT_EQ(e.Text(), c.text) << c.in;
        EXPECT_EQ(e.Lines().ToQStringList(), c.lines) << c.in;
        // An empty text counts as no lines, not as one.
        EXPECT_EQ(e.LineCount(), c.lines.size()) << c.in;
    }
    TStringList l;
    l.Add("x");
    l.Add("y");
    e.SetLines(l);
    // Lines set from a list are joined by CR LF, with none after the last.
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
    // Margin 0 is the gutter, and hiding it means giving it no width.
    EXPECT_EQ(e.marginWidth(0), 0);
    e.SetGutterVisible(true);
    EXPECT_GT(e.marginWidth(0), 0);
    e.SetWordWrap(true);
    EXPECT_TRUE(e.WordWrap());
    e.SetWordWrap(false);
    EXPECT_FALSE(e.WordWrap());
    e.SetFont(FixedWidthFont(10));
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

TEST(SynEdit, CaretInCharactersOfText)
{
    TSynEdit e;
    e.SetText(QStringLiteral("caf\u00e9\r\n\u20ac x"));
    struct Case { int pos; int line, index; };
    // Positions count characters, with CR LF as two, and not UTF-8 bytes. "café" takes 0 to 4, so
    // the second line starts at 4 + 2 = 6; 7 is just after the euro sign and 9 is the end of the
    // text.
    for (const Case c : {Case{0, 0, 0}, Case{4, 0, 4}, Case{6, 1, 0}, Case{7, 1, 1}, Case{9, 1, 3}}) {
        e.SetCaretPos(c.pos);
        EXPECT_EQ(e.CaretPos(), c.pos);
        int line = -1, index = -1;
        e.getCursorPosition(&line, &index);
        EXPECT_EQ(line, c.line) << c.pos;
        EXPECT_EQ(index, c.index) << c.pos;
        EXPECT_FALSE(e.SelAvail());
    }
    // A position past the end is cut to the length of the text.
    e.SetCaretPos(99);
    EXPECT_EQ(e.CaretPos(), 9);
}

TEST(SynEdit, GutterTextsAndBookmarks)
{
    TSynEdit e;
    // Reads the margin text from Scintilla itself, so the tests see what is drawn. The buffer
    // starts zeroed, which ends the string as long as the text stays under 32 bytes.
    auto margin = [&e](int line) {
        char buf[32] = {};
        e.SendScintilla(QsciScintillaBase::SCI_MARGINGETTEXT, static_cast<unsigned long>(line), static_cast<void*>(buf));
        return QString::fromUtf8(buf);
    };
    e.SetText("a\nb\nc");
    EXPECT_EQ(margin(2), "3");   // numbered by default
    // The handler gets line numbers counted from 1, while margin() counts from 0.
    e.OnGutterGetText = [](int Line) { return QStringLiteral("L%1").arg(Line); };
    e.UpdateGutter();
    EXPECT_EQ(margin(0), "L1");
    e.insertAt("new\r\n", 0, 0);
    // Inserting a line shifts the later ones, and their texts must follow without a call to
    // UpdateGutter.
    EXPECT_EQ(margin(3), "L4");
    e.SetSelStart(0);
    // 3 + 2 for "new" and its line end, then 1 + 2 for "a" and its own.
    e.SetSelLength(8);   // "new", "a" and their line ends
    e.removeSelectedText();
    EXPECT_EQ(e.Text(), "b\r\nc");
    EXPECT_EQ(margin(0), "L1");
    EXPECT_EQ(margin(1), "L2");
    e.SetText("x");
    EXPECT_EQ(margin(0), "L1");
    // The line count stays at 1 here, so a refresh that hangs on a change of the count alone would
    // miss it.
    e.SetText("y");   // one line for another
    EXPECT_EQ(margin(0), "L1");
    e.Clear();
    EXPECT_EQ(margin(0), "L1");

    e.SetText("0\n1\n2\n3");
    for (int n = 0; n < 10; ++n) EXPECT_EQ(e.BookMarkLine(n), -1);
    e.SetBookMark(2, 1);
    e.SetBookMark(7, 3);
    e.SetBookMark(2, 2);   // one line per bookmark
    EXPECT_EQ(e.BookMarkLine(2), 2);
    EXPECT_EQ(e.BookMarkLine(7), 3);
    e.setCursorPosition(2, 1);
    e.ToggleBookMark(2);   // on its own line: cleared
    EXPECT_EQ(e.BookMarkLine(2), -1);
    e.GotoBookMark(7);
    EXPECT_EQ(e.CaretPos(), 9);
    e.SetBookMark(10, 0);   // out of range: nothing
    e.SetBookMark(1, 99);
    EXPECT_EQ(e.BookMarkLine(1), -1);
    e.ClearBookMark(7);
    EXPECT_EQ(e.BookMarkLine(7), -1);
}

// The fixed-width font draws every character the same width on any machine, whatever fonts it
// has: a family that is missing or proportional gives way to one that is fixed by measure.
TEST(SynEdit, FixedWidthFontIsFixedAsDrawn)
{
    // QFontInfo gives the family really used, which can differ from the one the font asks for.
    const QString family = QFontInfo(FixedWidthFont()).family();
    for (const int points : {10, 9, 12}) {
        const QFont f = FixedWidthFont(points);
        const QFontMetrics m(f);
        // Four narrow and four wide letters take the same width only in a fixed-width font.
        EXPECT_EQ(m.horizontalAdvance("iiii"), m.horizontalAdvance("WWWW")) << points;
        EXPECT_GT(m.horizontalAdvance("iiii"), 0);
        EXPECT_EQ(f.pointSize(), points);
        EXPECT_EQ(f.styleHint(), QFont::TypeWriter);
        EXPECT_EQ(QFontInfo(f).family(), family) << "every fixed-width text shows one family";
    }
    // Covers a usual fixed-width name, one that does not exist, and two generic proportional ones.
    for (const char* asked : {"Courier New", "No Such Font Family 7f3a", "sans-serif", "serif"}) {
        const QString got = FixedWidthFamily(asked);
        EXPECT_TRUE(DrawsFixedWidth(QFont(got))) << asked << " gave " << got.toStdString();
    }
    TSynEdit e;
    e.SetFont(FixedWidthFont(10));
    EXPECT_EQ(QFontInfo(e.Font()).family(), family);
}
