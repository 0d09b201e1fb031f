/*
 * Works out how a result grid cell looks and where its text starts, and turns numeric tags and
 * wheel steps into grid settings. ResultsCellStyle derives colours and alignment from the row, the
 * text and the configuration; ResultsTextX takes such an alignment (1 centre, 2 right, otherwise
 * left) and gives the x offset. Nothing is kept between calls: the results are returned or written
 * to the reference arguments.
 */
#include "KvdResultsCells.h"
#include "Graphics.h"
#include "StdToolsText.h"
#include <cstdlib>

namespace {
// Min first, then max, so a cell narrower than the minimum still keeps the text inside.
int EnsureRange(int v, int lo, int hi)
{
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    return v;
}

// The comparison is by exact text, so "0.00" isn't dimmed.
bool IsDimmed(const QString& Text, const QString& NullText)
{
    return Text.isEmpty() || Text == QLatin1String("0") || Text == QLatin1String("0.0") || Text == NullText;
}
}  // namespace

TResultsCellStyle ResultsCellStyle(const TResultsCellCfg& Cfg, const QString& Text, int ARow, bool Marked)
{
    TResultsCellStyle s;
    // The background, dimming included, is settled first because the null text colour below is
    // fitted to it.
    s.Background = Marked ? Cfg.FixedColor : Cfg.GridColor;
    if (ARow > 0 && Cfg.ShowHighlights && IsDimmed(Text, Cfg.NullText))
        s.Background = BlendColors(s.Background, 0, 0.1);
    if (ARow > 0 && !Text.isEmpty()) {
        // The order is the priority: a cell matching both Find and HiLite1 gets the Find colour.
        const struct { const QString& t; int color; } marks[] = {{Cfg.Find, ResultsFindColor},
                                                                 {Cfg.HiLite1, ResultsHiLite1Color},
                                                                 {Cfg.HiLite2, ResultsHiLite2Color},
                                                                 {Cfg.HiLite3, ResultsHiLite3Color}};
        for (const auto& m : marks)
            if (!m.t.isEmpty() && Text.contains(m.t, Qt::CaseInsensitive)) {
                s.Highlight = m.color;
                break;
            }
    }
    // Row 0 is tested first, so a column titled like the null text is still a header.
    if (ARow == 0) {
        s.Header = true;
        s.FontColor = ResultsHeaderFontColor;
        s.Align = 1;
    } else if (Text == Cfg.NullText) {
        s.IsNull = true;
        // the light grey darkened as far as it takes to read on the cell
        s.FontColor = QColorToColor(ReadableOn(ColorToQColor(ResultsNullFontColor), {ColorToQColor(s.Background)}));
        s.Align = 1;
    } else if (Cfg.TAlign == Cfg.VAlign) {
        s.Align = Cfg.TAlign;
    } else {
        s.Align = IsNumericStr(Text) ? Cfg.VAlign : Cfg.TAlign;
    }
    return s;
}

int ResultsTextX(int Align, int W, int M, int TextWidth)
{
    // With W = 100 and M = 4, a 30 wide text starts at 66 right-aligned and at 35 centred; a 120
    // wide one starts at 2 in both cases.
    switch (Align) {
    case 2: return EnsureRange(W - M - TextWidth, 2, W);
    case 1: return EnsureRange(W / 2 - TextWidth / 2, 2, W);
    default: return M;
    }
}

int ResultsHeaderTextX(int W, int TextWidth)
{
    return EnsureRange(W / 2 - TextWidth / 2, 4, W);
}

int ResultsWheelTopRow(int TopRow, int RowCount, int VisibleRows, int FixedRows, bool Down, bool Shift, bool Ctrl)
{
    // Shift wins over Ctrl. A Ctrl step keeps one row in view: 20 visible rows move by 19.
    const int step = Shift ? 1 : Ctrl ? VisibleRows - 1 : 5;
    if (Down) return std::min(TopRow + step, std::max(0, RowCount - VisibleRows));
    return std::max(TopRow - step, FixedRows);
}

TResultsAutoSize ResultsAutoSizeArgs(int Tag, bool WiderView)
{
    switch (Tag) {
    case 1: return {4, 0, true, false, false, 6};
    case 2: return {2, 0, true, false, true, 6};
    case 3: return {2, 480, true, true, true, 6};
    case 4: return {0, 240, false, true, true, 6};
    default: return {2, 360, WiderView, true, false, 6};
    }
}

void ResultsSortArgs(int Tag, bool& Ascending, int& Mode)
{
    Ascending = Tag >= 0;
    // The remainder keeps the sign of Tag, hence abs: -12 gives descending, mode 2.
    Mode = std::abs(Tag % 10);
}

void ApplyResultsAlignTag(int Tag, int& TAlign, int& VAlign)
{
    // Bit 4 picks the target and the low two bits the alignment: 6 sets VAlign to 2, 2 sets TAlign
    // to 2.
    if (Tag & 4)
        VAlign = Tag & 3;
    else
        TAlign = Tag & 3;
}

QString ResultsHiLiteCaption(int N, const QString& Text)
{
    return Text.isEmpty() ? QStringLiteral("Set Hi-lighter %1...").arg(N) : Text;
}
