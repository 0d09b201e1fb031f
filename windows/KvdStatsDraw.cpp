/*
 * Turns a connection's memory figures and the last statement's timings into a picture and paints
 * it. DrawStats builds a TStatsPicture, a plain list of ticks and texts: the ranges come from
 * MemoryRange, StatementRange and CacheRange or are fixed, DrawGauge makes the ticks, and
 * FormatDuration and the number helpers make the wording. PaintStats then draws that list into an
 * image. Layout needs no painter, so a picture can be compared or checked without drawing it.
 */
#include "KvdStatsDraw.h"

#include "Graphics.h"
#include "StdToolsText.h"
#include "SysUtils.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <cmath>

namespace KvdStatsDraw {

namespace {
QString two(qint64 V)
{
    return QString::number(V).rightJustified(2, u'0');
}

QString fixed1(double V)
{
    QString s = QString::number(V, 'f', 1);
    s.replace(u'.', FormatSettings().DecimalSeparator);
    return s;
}

// A whole number with the process-wide thousands separator.
QString number(qint64 V)
{
    const QString digits = QString::number(V < 0 ? -V : V);
    QString r;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A separator goes in where a multiple of three digits is left: 1234567 gets one before
        // the 2 and one before the 5. The sign is added last so that it is not counted as a digit.
        if (i > 0 && (digits.size() - i) % 3 == 0) r += FormatSettings().ThousandSeparator;
        r += digits[i];
    }
    return V < 0 ? u'-' + r : r;
}

TStatsText text(int X, int Y, const QString& S, int SizeInc, int Style, int Color, int Align = 0, int Width = 0)
{
    TStatsText t;
    t.X = X;
    t.Y = Y;
    t.Text = S;
    t.Height = BaseFontPixels + SizeInc;
    t.Width = Width;
    t.SizeInc = SizeInc;
    t.Align = Align;
    t.Style = Style;
    t.Color = Color;
    return t;
}

double scaled(int Mode, double X, double Max)
{
    // With Max 100 and X 50, mode 0 gives 2500 of 10000, a quarter of the gauge; mode 2 gives 7500
    // of 10000, three quarters; other modes stay linear at half. So mode 2 spreads out small
    // values and mode 0 squeezes them.
    if (Mode == 0) return X * X;
    if (Mode == 2) return Max * Max - (Max - X) * (Max - X);
    return X;
}
}  // namespace

QString FormatDuration(double Days)
{
    // Written this way round so that NaN leaves here too, along with zero and negative spans.
    if (!(Days > 0)) return QStringLiteral("--.---s");
    const qint64 ms = std::llround(Days * 86400000.0);
    const qint64 z = ms % 1000, s = (ms / 1000) % 60, n = (ms / 60000) % 60, h = (ms / 3600000) % 24,
                 d = ms / 86400000;
    const QString zzz = QString::number(z).rightJustified(3, u'0');
    const double secs = Days * 86400.0;
    // Each form starts before its unit is full: 55 s shows as "00m 55.000s" and 23.5 h as "0d 23h
    // 30m 00s". The limits test the unrounded seconds, while the digits come from rounded
    // milliseconds.
    if (secs < 0.99) return u'.' + zzz + u's';
    if (secs < 50) return two(s) + u'.' + zzz + u's';
    if (secs < 50 * 60) return two(n) + QStringLiteral("m ") + two(s) + u'.' + zzz + u's';
    if (secs < 23 * 3600)
        return two(h + 24 * d) + QStringLiteral("h ") + two(n) + QStringLiteral("m ") + two(s) + u'.' + zzz + u's';
    const qint64 whole = qint64(std::trunc(Days));
    const qint64 rest = std::llround((Days - double(whole)) * 86400.0);
    return QString::number(whole) + QStringLiteral("d ") + two(rest / 3600 % 24) + QStringLiteral("h ") +
           two(rest / 60 % 60) + QStringLiteral("m ") + two(rest % 60) + u's';
}

namespace {
TGaugeRange scaleRange(qint64 S)
{
    // M is roughly a tenth of S in steps of 1024, and the + 1 keeps it above zero for a scale of
    // 0. For 32 KB, S is 32768, 32768 / 10240 is 3 and M is 4096, so the range is 36864, 32768,
    // 28672.
    const qint64 M = (S / 10240 + 1) * 1024;
    return {S + M, S, S - M};
}
}  // namespace

TGaugeRange MemoryRange(int ScaleMB)
{
    // Widened before the product, because 2048 MB is 2^31 bytes, one more than a 32-bit int holds.
    return scaleRange(qint64(ScaleMB) * 1048576);
}

TGaugeRange StatementRange(int ScaleKB)
{
    return scaleRange(qint64(ScaleKB) * 1024);
}

TGaugeRange CacheRange(int CacheSize, int PageSize)
{
    const qint64 C = qint64(CacheSize) * PageSize;
    return {C, qint64(std::trunc(double(C) * 0.9)), qint64(std::trunc(double(C) * 0.75))};
}

// Ticks stand Spacing pixels apart along Length and grow up to Thickness. Orientation 0 runs to
// the right, 1 down, 2 to the left and 3 up; Hanging chooses the edge the ticks start from.
QList<TStatsTick> DrawGauge(int X, int Y, int Length, bool Hanging, int Orientation, int Spacing, int ScaleMode,
                            double DimRatio, int RedColor, int YellowColor, int NormalColor, int DimColor, double Max,
                            double Red, double Yellow, double Min, double Value, int Thickness)
{
    // 1
    const int L = std::clamp(Length, 5, 100000);
    const int T = std::clamp(Thickness, 1, 100000);
    // 2
    const double min = ScaleMode == 2 ? Min * Min : scaled(ScaleMode, Min, Max);
    double top = scaled(ScaleMode, Max, Max);
    const double red = scaled(ScaleMode, Red, Max), yellow = scaled(ScaleMode, Yellow, Max),
                 value = scaled(ScaleMode, Value, Max);
    // Together these two lines keep top above min, so the division for p below has a positive
    // divisor even when Max equals Min.
    if (top < min) top = 1.01 * min;
    if (top <= min) top = min + 1;
    // 3
    const int g = std::clamp(Spacing, 0, L / 24);
    const int n = L / (g + 1);
    // 4
    const double p = double(L) / (top - min);
    // A threshold at or below the minimum is put at L + 1, beyond the last tick, and so colours
    // nothing.
    auto pos = [&](double v) { return v > min ? qint64(std::trunc((v - min) * p)) : qint64(L) + 1; };
    const qint64 yellowPos = pos(yellow), redPos = pos(red);
    // Not taken through pos: a value at the minimum must give 0, which dims the ticks after the
    // first, where pos would leave the whole gauge lit.
    const qint64 valuePos = qint64(std::trunc((value - min) * p));
    QList<TStatsTick> ticks;
    for (int i = 0; i <= n; ++i) {
        const int s = i * (g + 1);
        // Length grows with the square of the position: a quarter of T halfway along, the full T
        // at tick n, and at least one pixel.
        const int len = std::max<int>(1, int(std::trunc(double(i) * i * T / (double(n) * n))));
        // 5
        int c = NormalColor;
        // The order matters: red overrides yellow, and dimming comes last so that it mixes
        // whichever colour was chosen.
        if (yellowPos < s) c = YellowColor;
        if (redPos < s) c = RedColor;
        if (valuePos < s) c = BlendColors(c, DimColor, DimRatio);
        // 6
        TStatsTick t;
        t.Color = c;
        const int along = Orientation == 2 ? X + L - s : Orientation == 3 ? Y + L - s : 0;
        if (Orientation == 0 || Orientation == 2) {
            const int x = Orientation == 0 ? X + s : along;
            t.X1 = t.X2 = x;
            t.Y1 = Hanging ? Y : Y + T;
            t.Y2 = Hanging ? Y + len - 1 : Y + T - len + 1;
        } else {
            const int y = Orientation == 1 ? Y + s : along;
            t.Y1 = t.Y2 = y;
            t.X1 = Hanging ? X + T : X;
            t.X2 = Hanging ? X + T - len + 1 : X + len - 1;
        }
        ticks << t;
    }
    return ticks;
}

TStatsPicture DrawStats(const TStatsInput& In, int Width, int Height)
{
    TStatsPicture pic;
    pic.Width = Width;
    pic.Height = Height;
    if (!In.Connected) return pic;
    const int left = 8, top = 8, right = Width - 8, areaH = Height - 16;
    // The left column has eight rows of u, the right one nine of w. At Height 160 the area is 144,
    // so u is 18, w is 16, big is 31 and small is 14.
    const int u = areaH / 8, w = areaH / 9;
    const int big = int(std::trunc(u * 1.75)), small = int(std::trunc(u * 0.8));
    const TSQliteSysStats& S = In.Sys;
    const TSQliteQueryStats& Q = In.Query;
    constexpr int Grey = 0xC0C0C0;
    auto gauge = [&](int X, int Y, int Len, bool Hang, int Spacing, int Mode, double Dim, int R, int Yl, int N,
                     const TGaugeRange& G, qint64 V, int Thick) {
        pic.Ticks << DrawGauge(X, Y, Len, Hang, 0, Spacing, Mode, Dim, R, Yl, N, 0, double(G.Max), double(G.Red),
                               double(G.Yellow), 0, double(V), Thick);
    };
    // 4: the left column
    gauge(left, top - 8, 230, false, 1, 1, 0.8, 0x0000FF, 0x00FFFF, 0x00FF00, MemoryRange(In.MemScaleDB), S.memUsed,
          big);
    pic.Texts << text(left, top, QStringLiteral("Memory Usage: ") + fixed1(S.memUsed / 1048576.0) + QStringLiteral(" MB"),
                      2, 2, Grey);
    gauge(left, 2 * u + top - 8, 230, false, 1, 1, 0.8, 0x00A0A0, 0xA0A000, 0x00A000,
          CacheRange(In.CacheSize, In.PageSize), S.memCacheUsed, big);
    pic.Texts << text(left, 2 * u + top,
                      QStringLiteral("Cache Usage:  ") + fixed1(S.memCacheUsed / 1048576.0) + QStringLiteral(" MB"), 2,
                      2, Grey);
    gauge(left, 4 * u + top - 8, 230, false, 2, 1, 0.8, 0x0000FF, 0x80C0E0, 0xFFFF00,
          StatementRange(In.MemScaleSchema), S.memStatement, big);
    pic.Texts << text(left, 4 * u + top,
                      QStringLiteral("Statements Memory: ") + fixed1(S.memStatement / 1024.0) + QStringLiteral(" KB"),
                      2, 2, Grey);
    pic.Texts << text(left, 6 * u + top + 8,
                      QStringLiteral("Schema Memory:  ") + fixed1(S.memSchemas / 1024.0) + QStringLiteral(" KB"), 2, 2,
                      Grey);
    // Mode 2 over a fixed range: 51200 of 204800 is a quarter, but lights 1 - 0.75 * 0.75, or
    // about 43 of the 100 pixels.
    gauge(left + 130, 6 * u + top + 8, 100, true, 1, 2, 0.7, 0xC08000, 0xA0A040, 0x80C060, {204800, 102400, 51200},
          S.memSchemas, small);
    pic.Texts << text(left, 7 * u + top + 8, QStringLiteral("Tot Allocations:   ") + QString::number(S.memAllocations),
                      2, 2, Grey);
    gauge(left + 130, 7 * u + top + 8, 100, false, 3, 2, 0.7, 0xFFA0D0, 0xFFD0A0, 0xFFFF00, {2000, 1500, 1000},
          S.memAllocations, small);
    // 5: the right column
    const int lx = left + 250, vw = right - lx;
    // Label and value share one box, the label at its left edge and the value right-aligned to its
    // end. Rows 3 and 6 are left out as gaps between the groups.
    auto line = [&](int Row, const QString& Label, int LabelColor, const QString& Value, int ValueColor, int ValueInc) {
        const int inc = Row >= 4 ? 1 : 0;
        pic.Texts << text(lx, top + Row * w, Label, inc, 2, LabelColor);
        pic.Texts << text(lx, top + Row * w, Value, inc + ValueInc, 1, ValueColor, 2, vw);
    };
    line(0, QStringLiteral("Total Time:      "), Grey, FormatDuration(Q.tMain.timeElapsedTot), 0xFFD0A0, 1);
    line(1, QStringLiteral("Prepare Time:    "), 0x808080, FormatDuration(Q.tMain.timeElapsedPrepare), 0xFFD0A0, 1);
    line(2, QStringLiteral("Data Read-Write: "), 0x808080, FormatDuration(Q.tMain.timeElapsedQry), 0xFFD0A0, 1);
    line(4, QStringLiteral("VM Steps:        "), Grey, number(Q.totVMWorkDoneSteps), 0xC0E0E0, 2);
    const bool rows = Q.totResultRows > 0;
    line(5, rows ? QStringLiteral("Result Rows:     ") : QStringLiteral("Updated Records: "), Grey,
         number(rows ? Q.totResultRows : Q.totRowModsThisQuery), 0xC0D0A0, 1);
    line(7, QStringLiteral("Cache-Page writes:"), Grey, number(S.cacheCommits), 0xA040A0, 1);
    line(8, QStringLiteral("Total Updates:   "), Grey, number(S.totRowModsToDate), 0xA040A0, 1);
    return pic;
}

void PaintStats(const TStatsPicture& Picture, QImage& Image)
{
    QPainter p(&Image);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const TStatsTick& t : Picture.Ticks) {
        p.setPen(QPen(ColorToQColor(t.Color), 1));
        p.drawLine(t.X1, t.Y1, t.X2, t.Y2);
    }
    for (const TStatsText& t : Picture.Texts) {
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(std::max(1, t.Height));
        f.setBold(t.Style & 1);
        f.setItalic(t.Style & 2);
        f.setUnderline(t.Style & 4);
        p.setFont(f);
        p.setPen(ColorToQColor(t.Color));
        const QFontMetrics fm(f);
        const int h = Qt::AlignHCenter;
        const int align = (t.Align == 1 ? h : t.Align == 2 ? int(Qt::AlignRight) : int(Qt::AlignLeft)) | Qt::AlignTop;
        // Left-aligned text ignores its own Width and may run to the picture's right edge.
        const int width = t.Align == 0 ? std::max(1, Picture.Width - t.X) : std::max(1, t.Width);
        if (t.Style & 8) {
            const int step = int(fm.height() * 0.9);
            for (qsizetype i = 0; i < t.Text.size(); ++i)
                p.drawText(QRect(t.X, t.Y + int(i) * step, width, fm.height()), align, t.Text.mid(i, 1));
        } else {
            p.drawText(QRect(t.X, t.Y, width, fm.height()), align, t.Text);
        }
    }
}

}  // namespace KvdStatsDraw
