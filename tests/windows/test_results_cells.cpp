// The results grid's cell style, wheel steps, sizing and sort arguments.
#include "Graphics.h"
#include "KvdResultsCells.h"
#include "StdToolsGrid.h"
#include "StdToolsText.h"
#include "TStringGrid.h"

#include <gtest/gtest.h>

namespace {
// Runs the functions behind the results grid's look and menus over tables of literal cases: cell
// style, text offset, wheel target, column sizing, sort order and alignment tags. Each loop hands
// one case to the function under test and prints inputs of that case on a mismatch. Colours are
// plain ints with red in the low byte, as rgb packs them, so a new expected colour has to use the
// same layout. Only the sort test needs a grid; the others pass bare values.
int rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }
const int white = rgb(255, 255, 255);
// A tenth off 255 is 229.5, so expecting 230 pins the rounding as well.
const int dimWhite = rgb(230, 230, 230);  // 10 % towards black
}  // namespace

TEST(ResultsCells, DimmingOfEmptyZeroAndNull)
{
    struct Case { const char* text; int row; bool dimOn; bool marked; int bg; };
    // Dimming goes by the exact text and not by the value: 0 and 0.0 dim while 0.00 and 00 stay
    // white, and null in small letters is ordinary text. A marked cell takes its fixed colour
    // first and dims from there, so the marked 0 is blended from that colour and not from white.
    const Case cases[] = {
        {"", 1, true, false, dimWhite},
        {"0", 1, true, false, dimWhite},
        {"0.0", 1, true, false, dimWhite},
        {"NULL", 1, true, false, dimWhite},
        {"0.00", 1, true, false, white},
        {"00", 1, true, false, white},
        {"null", 1, true, false, white},
        {"x", 1, true, false, white},
        {"0", 1, false, false, white},
        {"NULL", 1, false, false, white},
        {"0", 0, true, false, white},  // the header is never dimmed
        {"x", 1, true, true, ResultsFixedColor},
        {"0", 1, true, true, BlendColors(ResultsFixedColor, 0, 0.1)},
    };
    for (const Case& c : cases) {
        TResultsCellCfg cfg;
        cfg.ShowHighlights = c.dimOn;
        EXPECT_EQ(ResultsCellStyle(cfg, QString::fromLatin1(c.text), c.row, c.marked).Background, c.bg)
            << '"' << c.text << "\" row " << c.row << " dim " << c.dimOn;
    }
    // The NULL text is the process-wide one.
    TResultsCellCfg cfg;
    // Changing NullText moves the dimming with it: the new text dims and the old NULL falls back
    // to white.
    cfg.NullText = QStringLiteral("<null>");
    EXPECT_EQ(ResultsCellStyle(cfg, QStringLiteral("<null>"), 1, false).Background, dimWhite);
    EXPECT_EQ(ResultsCellStyle(cfg, QStringLiteral("NULL"), 1, false).Background, white);
}

TEST(ResultsCells, AlignmentOfTextNumbersAndNull)
{
    struct Case { int tAlign, vAlign; const char* text; int align; };
    // Alignments are 0 left, 1 centre, 2 right. With text at 0 and numbers at 2, "1,000" still
    // counts as a number and goes right, while "12a" is text and goes left. NULL is centred under
    // each pair of settings listed.
    const Case cases[] = {
        {0, 2, "12", 2}, {0, 2, "-3.5", 2}, {0, 2, "1,000", 2}, {0, 2, "12a", 0}, {0, 2, "abc", 0},
        {1, 1, "12", 1}, {1, 1, "12a", 1}, {2, 2, "abc", 2}, {0, 0, "-3.5", 0},
        {0, 0, "NULL", 1}, {2, 0, "NULL", 1}, {0, 2, "NULL", 1},
    };
    for (const Case& c : cases) {
        TResultsCellCfg cfg;
        cfg.TAlign = c.tAlign;
        cfg.VAlign = c.vAlign;
        EXPECT_EQ(ResultsCellStyle(cfg, QString::fromLatin1(c.text), 1, false).Align, c.align)
            << c.text << " text " << c.tAlign << " numbers " << c.vAlign;
    }
    const TResultsCellStyle null = ResultsCellStyle(TResultsCellCfg(), QStringLiteral("NULL"), 3, false);
    EXPECT_TRUE(null.IsNull);
    // grey, yet readable on the plain, dimmed and marked backgrounds
    for (const bool dim : {false, true})
        for (const bool marked : {false, true}) {
            TResultsCellCfg cfg;
            cfg.ShowHighlights = dim;
            const TResultsCellStyle n = ResultsCellStyle(cfg, QStringLiteral("NULL"), 3, marked);
            const QColor c = ColorToQColor(n.FontColor);
            EXPECT_GE(ContrastRatio(c, ColorToQColor(n.Background)), 4.5) << dim << marked;
            // Equal red and green with red above 0 rule out both the header's blue and the black
            // of plain text.
            EXPECT_EQ(c.red(), c.green()) << dim << marked;
            EXPECT_GT(c.red(), 0) << dim << marked;
        }
    const TResultsCellStyle plain = ResultsCellStyle(TResultsCellCfg(), QStringLiteral("x"), 3, false);
    EXPECT_FALSE(plain.IsNull);
    EXPECT_EQ(plain.FontColor, 0);
    // In row 0 the same text is a column name, so it must not count as a missing value.
    const TResultsCellStyle head = ResultsCellStyle(TResultsCellCfg(), QStringLiteral("NULL"), 0, false);
    EXPECT_TRUE(head.Header);
    EXPECT_FALSE(head.IsNull);
    EXPECT_EQ(head.FontColor, rgb(0, 0, 255));
}

TEST(ResultsCells, HighlightOrderAndHeader)
{
    struct Case { const char* find; const char* h1; const char* h2; const char* h3; const char* text; int row; int color; };
    // The first matching term decides, in the order Find, HiLite1, HiLite2, HiLite3: with b, a and
    // c all present in abc, the Find colour wins. An empty term matches nothing, and -1 stands for
    // no highlight.
    const Case cases[] = {
        {"b", "a", "c", "", "abc", 1, rgb(255, 170, 170)},
        {"", "a", "c", "", "abc", 1, rgb(255, 255, 0)},
        {"", "", "c", "", "abc", 1, rgb(170, 255, 170)},
        {"", "x", "y", "C", "abc", 1, rgb(136, 255, 255)},
        {"", "A", "", "", "xaX", 1, rgb(255, 255, 0)},  // case-blind
        {"", "q", "", "", "abc", 1, -1},
        {"b", "a", "c", "", "abc", 0, -1},  // never the header
        {"", "a", "", "", "", 1, -1},
    };
    for (const Case& c : cases) {
        TResultsCellCfg cfg;
        cfg.Find = QString::fromLatin1(c.find);
        cfg.HiLite1 = QString::fromLatin1(c.h1);
        cfg.HiLite2 = QString::fromLatin1(c.h2);
        cfg.HiLite3 = QString::fromLatin1(c.h3);
        EXPECT_EQ(ResultsCellStyle(cfg, QString::fromLatin1(c.text), c.row, false).Highlight, c.color)
            << c.text << " row " << c.row;
    }
}

TEST(ResultsCells, TextOffsetsStayInsideTheCell)
{
    EXPECT_EQ(ResultsTextX(0, 100, 7, 30), 7);
    // A right-aligned offset is width less margin less text, 100 - 7 - 30 = 63. Centred text
    // leaves the margin out: (100 - 30) / 2 = 35.
    EXPECT_EQ(ResultsTextX(2, 100, 7, 30), 63);
    EXPECT_EQ(ResultsTextX(1, 100, 7, 30), 35);
    EXPECT_EQ(ResultsTextX(2, 100, 7, 300), 2);  // a text wider than the cell starts at its left
    EXPECT_EQ(ResultsTextX(1, 1, 7, 30), 1);
    EXPECT_EQ(ResultsHeaderTextX(100, 300), 4);
    EXPECT_EQ(ResultsHeaderTextX(100, 20), 40);
}

TEST(ResultsCells, WheelSteps)
{
    struct Case { int top; bool down, shift, ctrl; int result; };
    // The grid has 100 rows, 20 of them in view, and one header row. A plain step is 5 rows, Shift
    // makes it 1 and Ctrl a view less one row, 19, so 10 goes to 29. Going down ends at 100 - 20 =
    // 80, hence 78 stops there and not at 83.
    const Case cases[] = {
        {78, true, false, false, 80},  // stops with the last rows in view
        {80, true, false, false, 80},
        {10, true, false, false, 15},
        {10, true, true, false, 11},
        {10, true, true, true, 11},  // Shift wins over Ctrl
        {10, true, false, true, 29},
        {3, false, false, false, 1},  // never above the first data row
        {30, false, false, true, 11},
        {30, false, true, true, 29},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResultsWheelTopRow(c.top, 100, 20, 1, c.down, c.shift, c.ctrl), c.result)
            << "top " << c.top << " down " << c.down << " shift " << c.shift << " ctrl " << c.ctrl;
    // Fewer rows than fit: the top stays at the first row (the view clamps 0 to it).
    EXPECT_LE(ResultsWheelTopRow(1, 10, 20, 1, true, false, false), 1);
}

TEST(ResultsCells, AutoSizeArgumentsOfTheTags)
{
    struct Case { int tag; bool wider; int extra, max; bool fit, dev, ignoreHeader; };
    // Tag 0 fits to the client only with the wider flag, while tags 1 to 3 fit without it.
    // UseDeviation is on exactly where MaxWidth is above 0.
    const Case cases[] = {
        {0, true, 2, 360, true, true, false},   {0, false, 2, 360, false, true, false},
        {1, false, 4, 0, true, false, false},   {2, false, 2, 0, true, false, true},
        {3, false, 2, 480, true, true, true},   {4, true, 0, 240, false, true, true},
    };
    for (const Case& c : cases) {
        const TResultsAutoSize a = ResultsAutoSizeArgs(c.tag, c.wider);
        EXPECT_EQ(a.ExtraChars, c.extra) << c.tag;
        EXPECT_EQ(a.MaxWidth, c.max) << c.tag;
        EXPECT_EQ(a.FitToClient, c.fit) << c.tag;
        EXPECT_EQ(a.UseDeviation, c.dev) << c.tag;
        EXPECT_EQ(a.IgnoreHeader, c.ignoreHeader) << c.tag;
        EXPECT_EQ(a.Margin, 6) << c.tag;
    }
}

TEST(ResultsCells, SortTagsOrderTheDataRows)
{
    struct Case { int tag; QStringList order; };
    // Tag 11 compares as numbers and 10 as text, where "10" comes before "2"; a minus sign
    // reverses the order.
    const Case cases[] = {
        {11, {"2", "9", "10"}},
        {10, {"10", "2", "9"}},
        {-11, {"10", "9", "2"}},
        {-10, {"9", "2", "10"}},
    };
    for (const Case& c : cases) {
        TStringGrid g(1, 4, 0, 1);
        g.SetCells(0, 0, "n");
        g.SetCells(0, 1, "10");
        g.SetCells(0, 2, "9");
        g.SetCells(0, 3, "2");
        // Starting at false makes the positive tags fail if ResultsSortArgs leaves asc unset.
        bool asc = false;
        int mode = -1;
        ResultsSortArgs(c.tag, asc, mode);
        // Sorting starts at row 1, which keeps the header n on top.
        SortGridByCol(g, asc, 1, 0, mode);
        EXPECT_EQ(g.Cells(0, 0), QString("n")) << c.tag;
        EXPECT_EQ(QStringList({g.Cells(0, 1), g.Cells(0, 2), g.Cells(0, 3)}), c.order) << c.tag;
    }
}

TEST(ResultsCells, AlignTagsAndHiLiteCaptions)
{
    // Tags 0 and 2 write the text alignment, tag 5 that of the numbers. The start values differ
    // from the expected results, so a call that did nothing would show.
    int t = 1, v = 2;
    ApplyResultsAlignTag(0, t, v);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(v, 2);
    ApplyResultsAlignTag(5, t, v);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(v, 1);
    ApplyResultsAlignTag(2, t, v);
    EXPECT_EQ(t, 2);
    // An unset term gives the menu prompt with its number; a set one is shown itself.
    EXPECT_EQ(ResultsHiLiteCaption(2, QString()), QString("Set Hi-lighter 2..."));
    EXPECT_EQ(ResultsHiLiteCaption(1, QStringLiteral("abc")), QString("abc"));
}
