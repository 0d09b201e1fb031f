#pragma once
// The Stats tab's picture: the connection's memory gauges and the last statement's figures as a
// list of texts and gauge ticks, and its painting into an image.
#include <QList>
#include <QString>

#include "StdSQLite3.h"

class QImage;
class QPainter;

// One tick line of a gauge, from (X1, Y1) to (X2, Y2); Color $00BBGGRR.
struct TStatsTick {
    int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    int Color = 0;
    bool operator==(const TStatsTick&) const = default;
};

// One text: Align 0 left at X, 1 centred in Width, 2 right-aligned to X + Width; Style bits
// 1 bold, 2 italic, 4 underlined, 8 one letter per line; SizeInc pixels over the base height.
struct TStatsText {
    int X = 0, Y = 0;
    QString Text;
    int Height = 0, Width = 0;
    int SizeInc = 0;
    int Align = 0;
    int Style = 0;
    int Color = 0;
};

struct TStatsPicture {
    int Width = 0, Height = 0;
    QList<TStatsText> Texts;
    QList<TStatsTick> Ticks;
};

// What a drawing reads.
struct TStatsInput {
    bool Connected = false;
    TSQliteSysStats Sys;
    TSQliteQueryStats Query;
    int CacheSize = 1, PageSize = 1024;
    int MemScaleDB = 3, MemScaleSchema = 32;
};

// A gauge's range: 0 .. Max, yellow from Yellow, red from Red.
struct TGaugeRange {
    qint64 Max = 0, Red = 0, Yellow = 0;
    bool operator==(const TGaugeRange&) const = default;
};

namespace KvdStatsDraw {
// The pixel height of the base font, Arial 8.
constexpr int BaseFontPixels = 11;

// A span in days as "--.---s", ".123s", "05.123s", "03m 05.123s", "00h 50m 01.000s", "2d 03h 04m 05s".
QString FormatDuration(double Days);
// Memory: S = ScaleMB MiB, M = (Trunc(S / 10240) + 1) * 1024: 0 .. S + M, yellow from S - M, red from S.
TGaugeRange MemoryRange(int ScaleMB);
// Statement memory, the same with S = ScaleKB KiB.
TGaugeRange StatementRange(int ScaleKB);
// Cache: C = pages * page size; yellow from 75 %, red from 90 %.
TGaugeRange CacheRange(int CacheSize, int PageSize);

// The ticks of one gauge.
QList<TStatsTick> DrawGauge(int X, int Y, int Length, bool Hanging, int Orientation, int Spacing, int ScaleMode,
                            double DimRatio, int RedColor, int YellowColor, int NormalColor, int DimColor, double Max,
                            double Red, double Yellow, double Min, double Value, int Thickness);
// The whole picture for an image of Width x Height (nothing but the frame without a connection).
TStatsPicture DrawStats(const TStatsInput& In, int Width, int Height);
// Paints the texts and ticks over what the image holds.
void PaintStats(const TStatsPicture& Picture, QImage& Image);
}  // namespace KvdStatsDraw
