#pragma once
// How the results grid draws, scrolls, sizes and sorts: pure rules, no widgets.
#include <QString>
#include <QtGlobal>

constexpr int ResultsFixedColor = 0xE4E0E0;  // RGB 224, 224, 228
constexpr int ResultsGridLineColor = 0xD0D0D0;
constexpr int ResultsHeaderTopColor = 0xD0FFFF;  // RGB 255, 255, 208
constexpr int ResultsHeaderFontColor = 0xFF0000;  // RGB 0, 0, 255
constexpr int ResultsNullFontColor = 0xC0C0C0;
constexpr int ResultsFindColor = 0xAAAAFF;  // RGB 255, 170, 170
constexpr int ResultsHiLite1Color = 0x00FFFF;  // RGB 255, 255, 0
constexpr int ResultsHiLite2Color = 0xAAFFAA;  // RGB 170, 255, 170
constexpr int ResultsHiLite3Color = 0xFFFF88;  // RGB 136, 255, 255

// The window's display settings a cell is drawn with.
struct TResultsCellCfg {
    int TAlign = 1;  // text values: 0 left, 1 centre, 2 right
    int VAlign = 2;  // numeric values
    bool ShowHighlights = true;  // dimming of empty, zero and NULL cells
    QString Find, HiLite1, HiLite2, HiLite3;
    QString NullText = QStringLiteral("NULL");
    int GridColor = 0xFFFFFF;
    int FixedColor = ResultsFixedColor;
};

// How one cell looks.
struct TResultsCellStyle {
    int Background = 0xFFFFFF;
    int Highlight = -1;  // hatch colour, -1 for none
    bool Header = false;  // gradient band, bold blue, centred
    bool IsNull = false;  // italic, one point smaller
    int FontColor = 0;
    int Align = 0;  // 0 left, 1 centre, 2 right
};

// Marked: the cell is drawn in a selected, focused or fixed state, or lies on the current row.
TResultsCellStyle ResultsCellStyle(const TResultsCellCfg& Cfg, const QString& Text, int ARow, bool Marked);
// The x offset of a text of width TextWidth in a cell of width W with margin M.
int ResultsTextX(int Align, int W, int M, int TextWidth);
// The header's x offset.
int ResultsHeaderTextX(int W, int TextWidth);

// The top row after one wheel step; Shift steps 1 row (even with Ctrl), Ctrl a page less one, else 5.
int ResultsWheelTopRow(int TopRow, int RowCount, int VisibleRows, int FixedRows, bool Down, bool Shift, bool Ctrl);

// The arguments of AutoSizeGridCols for an auto-size item's Tag (0 is the sizing after a fill).
struct TResultsAutoSize {
    int ExtraChars;
    int MaxWidth;  // 0 for no limit
    bool FitToClient;
    bool UseDeviation;
    bool IgnoreHeader;
    quint8 Margin;
};
TResultsAutoSize ResultsAutoSizeArgs(int Tag, bool WiderView);

// A sort item's Tag: 10 / -10 texts, 11 / -11 numbers; negative sorts descending.
void ResultsSortArgs(int Tag, bool& Ascending, int& Mode);
// An alignment item's Tag: 0-2 align text values, 4-6 numeric values.
void ApplyResultsAlignTag(int Tag, int& TAlign, int& VAlign);
// The caption of highlighter item N (1-3).
QString ResultsHiLiteCaption(int N, const QString& Text);
