/*
 * Checks the helpers that fill, export, size, sort and clear a TStringGrid, and the splitters that
 * turn delimited lines into fields. The smaller tests fill a grid from short CSV lines, call a
 * helper and compare rows, columns or widths with values worked out by hand. Calls within a test
 * often share one grid, so an expectation can depend on what earlier calls left behind. The last
 * test instead keeps a plain list of rows beside the grid, applies the same changes to both and
 * compares them cell by cell.
 */
#include <gtest/gtest.h>
#include "StdToolsGrid.h"
#include "StdToolsGridFill.h"
#include "StdToolsText.h"

#include <QStringDecoder>
#include <algorithm>

namespace {
TStringList Lines(const QStringList& l) { return TStringList::FromQStringList(l); }

QList<int> Widths(const TStringGrid& g)
{
    QList<int> w;
    for (int c = 0; c < g.ColCount(); ++c) w.append(g.ColWidths(c));
    return w;
}

QStringList Column(const TStringGrid& g, int col)
{
    QStringList l;
    for (int r = 0; r < g.RowCount(); ++r) l.append(g.Cells(col, r));
    return l;
}
} // namespace

TEST(CSVToGrid, FillsRowsAndPads)
{
    // The arguments are columns, rows, fixed columns and fixed rows: here five by five with one
    // fixed row.
    TStringGrid g(5, 5, 0, 1);
    g.SetCells(0, 1, "stale");
    // One line still leaves two rows: the fixed one and an empty one below it, where the old text
    // must be gone.
    CSVToGrid(g, Lines({"id,name"}), u',');
    EXPECT_EQ(g.ColCount(), 2);
    EXPECT_EQ(g.RowCount(), 2);
    EXPECT_EQ(g.Rows(0).ToQStringList(), QStringList({"id", "name"}));
    EXPECT_EQ(g.Rows(1).ToQStringList(), QStringList({"", ""}));

    // The widest line decides the column count: the second has three fields, as its last comma is
    // quoted, and the others are padded.
    CSVToGrid(g, Lines({"a", "b,c,\"d,e\"", "f,g"}), u',');
    EXPECT_EQ(g.ColCount(), 3);
    EXPECT_EQ(g.RowCount(), 3);
    EXPECT_EQ(g.Rows(0).ToQStringList(), QStringList({"a", "", ""}));
    EXPECT_EQ(g.Rows(1).ToQStringList(), QStringList({"b", "c", "d,e"}));
    EXPECT_EQ(g.Rows(2).ToQStringList(), QStringList({"f", "g", ""}));

    // An empty list changes nothing, so the export below still reads the three rows of the fill
    // before it.
    CSVToGrid(g, TStringList(), u',');
    EXPECT_EQ(g.ColCount(), 3);
    EXPECT_EQ(g.Cells(2, 1), QString("d,e"));

    TStringList back;
    // Padding becomes part of the exported text, so a returns with two commas after it. The field
    // that holds the delimiter is quoted again.
    GridToCSV(g, back, u',');
    EXPECT_EQ(back.ToQStringList(), QStringList({"a,,", "b,c,\"d,e\"", "f,g,"}));
}

TEST(CellsToGrid, PadsKeepsTheFixedRowAndLeavesTheGridOnNoRows)
{
    TStringGrid g(5, 5, 0, 1);
    g.SetCells(0, 1, "stale");
    g.SetRowHeights(0, 35);
    CellsToGrid(g, {{"id"}});
    EXPECT_EQ(g.ColCount(), 2);
    EXPECT_EQ(g.RowCount(), 2);
    EXPECT_EQ(g.Rows(0).ToQStringList(), QStringList({"id", ""}));
    EXPECT_EQ(g.Rows(1).ToQStringList(), QStringList({"", ""}));
    EXPECT_EQ(g.RowHeights(0), 35);
    CellsToGrid(g, {{"a"}, {"b", "c", "d"}, {}});
    EXPECT_EQ(g.ColCount(), 3);
    EXPECT_EQ(g.Rows(0).ToQStringList(), QStringList({"a", "", ""}));
    EXPECT_EQ(g.Rows(2).ToQStringList(), QStringList({"", "", ""}));
    CellsToGrid(g, {});
    EXPECT_EQ(g.RowCount(), 3);
    EXPECT_EQ(g.Cells(2, 1), QString("d"));
}

// The byte splitter gives what the text splitter gives for the decoded line.
TEST(SplitDelimitedUtf8, AgreesWithTheTextSplitter)
{
    // The text splitter supplies the expected fields. The byte order mark literal is cut in two
    // before bom, since b is a hex digit and would be read into the escape.
    const QByteArray lines[] = {
        "", "a", "a,", ",", ",,", "   ", "a,  ", " a , b ", "\"x,y\",z", "\"q\"\"d\"", "\"open,x", "\"a\"b,c",
        "\"a\" ,b", "a\"\"b,\"\"", "\"\"", "\"", "x,\"", ",\"\",", "\"a,\"\"\"", "\xc3\xa9,\xc3\xbc\"\"x",
        "\xef\xbb\xbf" "bom,\xef\xbb\xbf", "\xe2\x82\xac\"\"\xe2\x82\xac", "tab\there,1.5e3",
        // invalid bytes before a delimiter, a quote or the end
        "\xc3,\xff\xfe,\"\xe2\x82\",\xe2\x82",
    };
    for (const QByteArray& l : lines) {
        // Stateless turns a sequence cut off at the end into a replacement character instead of
        // waiting for more bytes, and ConvertInitialBom keeps a leading byte order mark as a
        // character, so the wanted text has both.
        QStringDecoder utf8(QStringConverter::Utf8,
                            QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        TStringList want;
        SplitDelimitedLine(utf8.decode(l), want, u',');
        QStringList got{"stale"};
        EXPECT_EQ(SplitDelimitedUtf8(l, got, ','), want.Count()) << l.toStdString();
        EXPECT_EQ(got, want.ToQStringList()) << l.toStdString();
    }
}

TEST(CSVTableToGrid, PlacesHeaderAndRows)
{
    TCSVTableRec t;
    SetupCSVConfig(t.Cfg, true, false, false, false, false, u',', u'"');
    QString text = "a,b\r\n1,2\r\n3,4\r\n";
    ReadCSVTable(text, t);
    TStringGrid g(2, 2, 0, 1);
    CSVTableToGrid(g, t, 0, 0);
    EXPECT_EQ(g.RowCount(), 3);
    EXPECT_EQ(Column(g, 0), QStringList({"a", "1", "3"}));
    EXPECT_EQ(Column(g, 1), QStringList({"b", "2", "4"}));

    TCSVTableRec none;
    CSVTableToGrid(g, none, 1, 0);
    EXPECT_EQ(g.RowCount(), 3);
    EXPECT_EQ(g.Cells(0, 2), QString());
}

TEST(SetGridColWidthsStr, Cases)
{
    struct Case { QString widthSpec; int cols; bool ok; QList<int> widths; };
    // A refused spec leaves every width at 64, the width of an untouched column, so nothing is
    // applied halfway. The first spec also works on a grid of three columns, where the surplus
    // widths are ignored.
    const Case cases[] = {
        {"G050000007096", 5, true, {0, 0, 0, 112, 392}},
        {"G050000007096", 3, true, {0, 0, 0}},
        {"G05000000", 5, false, {64, 64, 64, 64, 64}},
        {"X050000007096", 5, false, {64, 64, 64, 64, 64}},
        {"G01FF", 2, true, {1652, 64}},
        {"G0280817F", 2, true, {128, 140}},
        {"G00", 2, false, {64, 64}},
    };
    for (const Case& c : cases) {
        TStringGrid g(c.cols, 2, 0, 1);
        EXPECT_EQ(SetGridColWidthsStr(g, c.widthSpec), c.ok) << c.widthSpec.toStdString();
        EXPECT_EQ(Widths(g), c.widths) << c.widthSpec.toStdString() << " on " << c.cols;
    }
}

TEST(SortGridByCol, ModesDirectionsAndRowsFollow)
{
    struct Case { bool asc; int mode; QStringList keys; QStringList others; };
    // Mode 1 compares numbers and gives 2, 9, 10; mode 0 compares text and gives 10, 2, 9, because
    // the character 1 sorts before 2. The header stays on top, as sorting starts at row 1.
    const Case cases[] = {
        {true, 1, {"k", "2", "9", "10"}, {"h", "c", "a", "b"}},
        {true, 0, {"k", "10", "2", "9"}, {"h", "b", "c", "a"}},
        {false, 1, {"k", "10", "9", "2"}, {"h", "b", "a", "c"}},
        {false, 0, {"k", "9", "2", "10"}, {"h", "a", "c", "b"}},
    };
    for (const Case& c : cases) {
        TStringGrid g(2, 4, 0, 1);
        CSVToGrid(g, Lines({"k,h", "9,a", "10,b", "2,c"}), u',');
        SortGridByCol(g, c.asc, 1, 0, c.mode);
        EXPECT_EQ(Column(g, 0), c.keys) << c.asc << " mode " << c.mode;
        EXPECT_EQ(Column(g, 1), c.others) << c.asc << " mode " << c.mode;
    }
    TStringGrid g(2, 4, 0, 1);
    CSVToGrid(g, Lines({"k,h", "9,a", "10,b", "2,c"}), u',');
    // Neither call may change the order: the first starts at the last row, so there is nothing to
    // swap, and the second names column 5 of a grid with two.
    SortGridByCol(g, true, 3, 0, 1);
    SortGridByCol(g, true, 1, 5, 1);
    EXPECT_EQ(Column(g, 0), QStringList({"k", "9", "10", "2"}));
    // Mode 1 reads numbers out of untidy text.
    CSVToGrid(g, Lines({"k", " 2.5e1 ", "x", "-3kg"}), u',');
    // Here -3kg counts as -3 and 2.5e1 as 25, and x lands between them.
    SortGridByCol(g, true, 1, 0, 1);
    EXPECT_EQ(Column(g, 0), QStringList({"k", "-3kg", "x", "2.5e1 "}));
}

TEST(ClearGrid, KeepsFixedCellsUnlessAsked)
{
    TStringGrid g(2, 3, 1, 1);
    CSVToGrid(g, Lines({"h,i", "r1,a", "r2,b"}), u',');
    ClearGrid(g, false, true);
    EXPECT_EQ(g.RowCount(), 3);
    EXPECT_EQ(Column(g, 0), QStringList({"h", "r1", "r2"}));
    EXPECT_EQ(Column(g, 1), QStringList({"i", "", ""}));
    ClearGrid(g, true, false);
    EXPECT_EQ(g.RowCount(), 2);
    EXPECT_EQ(g.Cells(0, 0), QString());
}

TEST(AutoSizeGridCols, Cases)
{
    // Average character width 10 px makes the arithmetic visible.
    struct Case {
        const char* name;
        QStringList lines;
        int extra, maxWidth, client;
        bool fit, dev, ignoreHeader;
        // Pixels added on both sides: six characters of 10 px with a margin of 6 give 60 + 12 =
        // 72.
        int margin;
        // Rounding shows with 2.25: two characters make 4.5 and give 4, three make 6.75 and give
        // 7.
        double avg;
        QList<int> widths;
    };
    // A header that is empty or starts with # gives width 0. Fitting scales the columns by one
    // factor of at most 1.6 and may exceed maxWidth, as 360 becomes 576; for a client of 144, two
    // columns of 50 grow to 60 and leave 24 free. Deviation takes the mean length of the data rows
    // plus two standard deviations: lengths 4, 4, 4 and 20 give 8 + 2 * 6.93 = 21.86 characters,
    // so 219 px.
    const Case cases[] = {
        {"hidden headers", {"#id,,name", "1,2,abc"}, 0, 0, 0, false, false, false, 0, 10, {0, 0, 40}},
        {"longest cell", {"ab,c", "abcdef,", "x,"}, 0, 0, 0, false, false, false, 6, 10, {72, 22}},
        {"extra chars", {"ab,c", "abcdef,"}, 2, 0, 0, false, false, false, 0, 10, {80, 30}},
        {"max width caps", {"h,i", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa,b"}, 0, 360, 0, false, false, false,
         0, 10, {360, 10}},
        {"fit stretches at most 1.6", {"ab,cd", "x,y"}, 0, 0, 1000, true, false, false, 0, 10, {32, 32}},
        {"fit fills the client", {"abcde,abcde", "x,y"}, 0, 0, 144, true, false, false, 0, 10, {60, 60}},
        {"fit after the cap", {"h,i", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa,b"}, 0, 360, 10000, true, false,
         false, 0, 10, {576, 16}},
        {"deviation over an empty row uses the header", {"abcd,e"}, 5, 0, 0, false, true, false, 1, 10, {92, 62}},
        {"deviation", {"ab,c", "aaaa,", "aaaa,", "aaaa,", "aaaaaaaaaaaaaaaaaaaa,"}, 0, 0, 0, false, true, false, 0,
         10, {219, 10}},
        {"ignore header", {"abcdefgh,c", "ab,"}, 0, 0, 0, false, false, true, 0, 10, {20, 0}},
        {"halves to even", {"ab,abc", "a,b"}, 0, 0, 0, false, false, false, 0, 2.25, {4, 7}},
    };
    for (const Case& c : cases) {
        TStringGrid g(2, 2, 0, 1);
        CSVToGrid(g, Lines(c.lines), u',');
        g.SetAvgCharWidth(c.avg);
        g.SetClientWidth(c.client);
        AutoSizeGridCols(g, c.extra, c.maxWidth, c.fit, c.dev, c.ignoreHeader, quint8(c.margin));
        EXPECT_EQ(Widths(g), c.widths) << c.name;
    }
    // A grid of the header row alone keeps the header's width.
    TStringGrid g(2, 1, 0, 0);
    g.SetCells(0, 0, "abcd");
    g.SetCells(1, 0, "e");
    g.SetAvgCharWidth(10);
    // The five extra characters are not added when there is no data row: 4 * 10 + 2 = 42, where
    // the same header above an empty row got 92.
    AutoSizeGridCols(g, 5, 0, false, true, false, 1);
    EXPECT_EQ(Widths(g), QList<int>({42, 12}));
}

// The grid's row store against a plain list model through fills from bytes, moves, sorts,
// and rows replaced by longer or wider ones.
TEST(GridRowStore, KeepsEveryCellThroughFillsMovesSortsAndReplacements)
{
    const QByteArray lines[] = {
        "a,b,c",
        ",,",                                            // empty cells
        "x",                                             // fewer fields than the header
        "1,2,3,4,5",                                     // more fields
        "\"l1\r\nl2\",\"q\"\"d\",y",                     // a line break and a doubled quote
        "\xc3\xa9t\xc3\xa9,\xe2\x82\xac,\xf0\x9f\x98\x80",  // Latin-1, BMP and astral text
        "\xc3,\xff\xfe,z\xe2\x82",                       // invalid UTF-8
        QByteArray("n\0l,\0,", 7),                       // NUL
        "\xef\xbb\xbf" "bom,b",                          // a leading BOM stays a character
        "",                                              // no fields
    };
    QList<QStringList> model;
    TGridRows rows;
    int cols = 2;
    for (const QByteArray& l : lines) {
        QStringList f;
        SplitDelimitedUtf8(l, f, ',');
        model.append(f);
        cols = std::max(cols, int(f.size()));
        AppendDelimitedUtf8(rows, l, ',');
    }
    // Compared before any padding, so the row store has to keep the different field counts of the
    // lines.
    EXPECT_EQ(rows, model);
    for (QStringList& r : model) r.resize(cols);
    TStringGrid g(2, 2, 0, 1);
    CellsToGrid(g, std::move(rows));

    // A failed ASSERT leaves only this lambda, which has to return void for that, and the later
    // steps still run. The sizes are checked first to keep the indexes below in range.
    auto same = [&](const char* step) {
        ASSERT_EQ(g.RowCount(), model.size()) << step;
        ASSERT_EQ(g.ColCount(), cols) << step;
        for (int r = 0; r < g.RowCount(); ++r) {
            ASSERT_EQ(g.RowList(r), model[r]) << step << " row " << r;
            ASSERT_EQ(g.Rows(r).ToQStringList(), model[r]) << step << " row " << r;
            for (int c = 0; c < cols; ++c) {
                ASSERT_EQ(g.Cells(c, r), model[r][c]) << step << " " << c << "," << r;
                ASSERT_EQ(g.CellLength(c, r), model[r][c].size()) << step << " " << c << "," << r;
            }
        }
    };
    same("fill");
    EXPECT_EQ(g.Cells(0, 7), QString::fromUtf8("n\0l", 3));
    EXPECT_EQ(g.Cells(0, 8), QString(QChar(0xFEFF)) + "bom");

    for (auto [from, to] : {std::pair{0, 4}, std::pair{3, 1}, std::pair{2, 3}}) {
        g.MoveColumn(from, to);
        for (QStringList& r : model) r.move(from, to);
        same("column move");
    }
    // The last move puts row 9 into the fixed row 0, so moves are not confined to data rows.
    for (auto [from, to] : {std::pair{1, 5}, std::pair{6, 2}, std::pair{9, 0}}) {
        g.MoveRow(from, to);
        model.move(from, to);
        same("row move");
    }
    // the first column holds U+FFFD and an astral character: UTF-16 code units order them
    for (int col : {0, 1, 2, 4}) {
        for (bool asc : {true, false}) {
            SortGridByCol(g, asc, 1, col, 0);
            // Descending swaps the operands instead of reversing the result, so equal keys keep
            // their order both ways and the grid's sort has to be stable too.
            std::stable_sort(model.begin() + 1, model.end(), [&](const QStringList& a, const QStringList& b) {
                return asc ? a[col] < b[col] : b[col] < a[col];
            });
            same("sort");
        }
    }
    SortGridByCol(g, true, 1, 3, 1);
    std::stable_sort(model.begin() + 1, model.end(), [](const QStringList& a, const QStringList& b) {
        return StrToFloatSafe(a[3]) < StrToFloatSafe(b[3]);
    });
    same("numeric sort");

    // longer rows: past 16-bit cell ends, and from Latin-1 to UTF-16 text
    const QString huge(70000, u'w');
    const QStringList longer{huge, QString::fromUtf16(u"\u0416x"), "", "tail", "e"};
    g.SetRowList(3, longer);
    model[3] = longer;
    same("longer row");
    g.SetCells(1, 2, QString::fromUtf16(u"\u4E2D"));    // a wide character into a one-byte row
    model[2][1] = QString::fromUtf16(u"\u4E2D");
    // Replaces 70000 characters with five, and the cells after it in the row must still be found.
    g.SetCells(0, 3, "short");
    model[3][0] = "short";
    g.SetCells(4, 5, "same");
    model[5][4] = "same";
    same("cells");
    // Columns cut off and added again have to come back empty, not with their former text.
    g.SetColCount(2);
    g.SetColCount(cols);
    for (QStringList& r : model)
        for (int c = 2; c < cols; ++c) r[c].clear();
    same("shrink and grow");
}
