/*
 * Works out figures for one grid column and turns them into display texts. CalcColumnStats reads
 * the cells in upper case, sorts them and goes through them once, counting NULLs, repeats and
 * widths while it narrows the column's kind. Averages and spread follow from the numbers collected
 * on the way. ColStatsTexts then picks and formats the figures that suit the kind, so it has to be
 * given a filled TColStats.
 */
#include "KvdColStats.h"
#include "Graphics.h"
#include "StdToolsLists.h"
#include "StdToolsText.h"

#include <algorithm>
#include <cmath>

namespace {
// The structure page's row of a column: by the field box first, else by a whole word in
// "Names and Types"; -1 when neither holds it.
int fieldRowOf(const QString& Name, const TColStatsFields& Fields)
{
    // A match in the field box settles the answer: when its index has no row, the result is -1 and
    // the word search is not tried.
    for (int i = 0; i < Fields.FieldBox.size(); ++i)
        if (Fields.FieldBox[i].compare(Name, Qt::CaseInsensitive) == 0) return i < Fields.Rows.size() ? i : -1;
    for (int i = 0; i < Fields.Rows.size(); ++i)
        if (PosWholeWord(Name, Fields.Rows[i].NamesAndTypes, 0, 0, true) > 0) return i;
    return -1;
}
}  // namespace

void CalcColumnStats(const TStringGrid& Grid, int Index, TColStats& Stats, const TColStatsFields& Fields,
                     const QString& NullText)
{
    // Clears old figures first, so an index outside the grid leaves the defaults, whose type is
    // shown as "---".
    Stats = TColStats();
    if (Index < 0 || Index >= Grid.ColCount()) return;
    const QString nullText = NullText.toUpper();
    Stats.sName = Grid.Cells(Index, 0);
    QStringList values;
    // Upper case makes "abc" and "ABC" one value for the repeat count. Row 0 is left out because
    // it holds the names.
    for (int r = 1; r < Grid.RowCount(); ++r) values << Grid.Cells(Index, r).toUpper();
    Stats.iRecords = values.size();

    const int fr = fieldRowOf(Stats.sName, Fields);
    if (fr >= 0) {
        const TColStatsFieldRow& f = Fields.Rows[fr];
        // Keeps the comment only up to its first semicolon.
        Stats.sComment = f.Comments.trimmed().section(u';', 0, 0);
        Stats.sUsedInd = f.References.trimmed();
        Stats.sUsedTrig.clear();
    }

    // Repeats are found by comparing each value with the one before it, so equal values have to be
    // neighbours.
    std::sort(values.begin(), values.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // The kind starts at the highest code and only moves down, so one text value decides the
    // column. For 0, 1, 2.5 and 7 it goes from ckBool over ckInteger to ckFloat at 2.5, and 7 does
    // not raise it again.
    Stats.iKind = ckNoValues;
    QList<double> nums;
    double sum = 0;
    qintptr dups = 0;
    QString prev;
    // the values that are neither empty nor NULL, in sorted order
    QStringList present;
    for (int i = 0; i < values.size(); ++i) {
        const QString v = values[i].trimmed();
        const bool isNull = v.isEmpty() || v == nullText;
        if (isNull) {
            ++Stats.iNulls;
        } else {
            present << v;
            const qintptr len = v.size();
            // Zero means no width yet, which works because a value counted here has at least one
            // character.
            if (Stats.iMinW == 0 || len < Stats.iMinW) Stats.iMinW = len;
            Stats.iMaxW = std::max(Stats.iMaxW, len);
            if (Stats.iKind == ckNoValues) Stats.iKind = ckBool;
            if (Stats.iKind > ckInteger && v != QLatin1String("0") && v != QLatin1String("1") &&
                v != QLatin1String("FALSE") && v != QLatin1String("TRUE"))
                Stats.iKind = ckInteger;
            // Once the kind is ckText no more numbers are collected; the figures gathered so far
            // are not shown for text.
            if (Stats.iKind > ckText) {
                if (IsNumericStr(v)) {
                    const double d = StrToFloatSafe(v);
                    if (d != std::trunc(d) && Stats.iKind > ckFloat) Stats.iKind = ckFloat;
                    if (nums.isEmpty()) Stats.dMax = Stats.dMin = d;
                    Stats.dMax = std::max(Stats.dMax, d);
                    Stats.dMin = std::min(Stats.dMin, d);
                    nums << d;
                    sum += d;
                } else {
                    Stats.iKind = ckText;
                }
            }
        }
        // Repeated NULLs count as repeats but do not cost the column its uniqueness. For A, A, B,
        // NULL, NULL there are 2 repeats in 5 records, so iCard is 3, with the NULLs counted as
        // one value.
        if (i > 0 && v == prev) {
            ++dups;
            if (!isNull) Stats.isUnique = false;
        }
        prev = v;
    }
    if ((Stats.iKind == ckFloat || Stats.iKind == ckInteger) && !nums.isEmpty()) {
        // dAvg spreads the sum over all records, dMed over the numbers alone. For 2, 4 and an
        // empty cell they are 6/3 = 2 and 6/2 = 3. The variance is taken around dMed and divided
        // by the same count, here (1 + 1)/2 = 1.
        Stats.dAvg = sum / double(Stats.iRecords);
        Stats.dMed = sum / double(nums.size());
        double var = 0;
        for (double x : nums) var += (Stats.dMed - x) * (Stats.dMed - x);
        Stats.dVar = var / double(nums.size());
        Stats.dDev = std::sqrt(Stats.dVar);
    }
    Stats.iValues = Stats.iRecords - Stats.iNulls;
    Stats.iCard = Stats.iRecords - dups;
    Stats.isEmpty = Stats.iKind == ckNoValues;
    // NULLs add one to iCard, so a column with one value and some NULLs has 2 and is not single.
    Stats.isSingle = Stats.iCard == 1 && !Stats.isEmpty;
    Stats.isUnique = Stats.isUnique && !Stats.isEmpty;
    // NULL texts are no values: they stand neither first, last nor in the middle
    if (!present.isEmpty()) {
        Stats.sMin = ProperCase(present.first());
        Stats.sMax = ProperCase(present.last());
        // With an even count this is the upper of the two middle values: the third of four.
        Stats.sMed = ProperCase(present[present.size() / 2]);
    } else if (!values.isEmpty()) {
        Stats.sMin = Stats.sMax = Stats.sMed = ProperCase(values.first());
    }
}

namespace {
// Fixed notation with Decimals places, over at most 9 significant digits.
QString fixed9(double v, int Decimals)
{
    // From 1e9 on the exponent form is used, so 1234567890 gives 1.23456789e+09. Below that,
    // rounding to 9 digits first hides floating-point noise: 123456.78949 with 4 places gives
    // 123456.7890.
    if (std::fabs(v) >= 1e9) return QString::number(v, 'g', 9);
    return QString::number(QString::number(v, 'g', 9).toDouble(), 'f', Decimals);
}
}  // namespace

TColStatsTexts ColStatsTexts(const TColStats& S, int ACol)
{
    TColStatsTexts t;
    t.Name = S.sName;
    t.Comment = S.sComment;
    t.UsedInd = S.sUsedInd;
    t.Card = QString::number(S.iCard);
    t.Widest = QString::number(S.iMaxW);
    t.Narrowest = QString::number(S.iMinW);
    t.Nulls = QString::number(S.iNulls);
    t.Idx = QString::number(ACol + 1);
    t.NotNulls = QString::number(S.iValues);
    // Zero records are caught first to avoid dividing by zero. 3 values in 4 records give "75.0
    // %".
    if (S.iRecords <= 0) t.FillRatio = QStringLiteral("---");
    else if (S.iValues < S.iRecords)
        t.FillRatio = QString::number(double(S.iValues) / double(S.iRecords) * 100, 'f', 1) + QStringLiteral(" %");
    else t.FillRatio = QStringLiteral("[ Full ]");
    switch (S.iKind) {
    case ckText:
        t.Min = S.sMin;
        t.Max = S.sMax;
        // For text the Mean field shows the middle value of the sorted list; for numbers it shows
        // dMed.
        t.Mean = S.sMed;
        t.Type = QStringLiteral("TEXT");
        break;
    case ckFloat:
    case ckInteger: {
        const bool f = S.iKind == ckFloat;
        t.Min = fixed9(S.dMin, f ? 2 : 0);
        t.Max = fixed9(S.dMax, f ? 2 : 0);
        t.Avg = fixed9(S.dAvg, f ? 4 : 1);
        t.Mean = fixed9(S.dMed, f ? 4 : 1);
        t.StdDev = fixed9(S.dDev, f ? 4 : 1);
        t.Type = f ? QStringLiteral("FLOAT") : QStringLiteral("INTEGER");
        break;
    }
    case ckBool:
        t.Min = QStringLiteral("0 / False");
        t.Max = QStringLiteral("1 / True");
        t.Avg = QStringLiteral("-");
        t.Type = QStringLiteral("BOOL");
        break;
    default:
        t.Type = QStringLiteral("---");
        break;
    }
    // The colour of a mark that does not apply; each mark has its own colour when it does.
    const int off = RGBColor(220, 226, 239);
    t.IsEmptyColor = S.isEmpty ? RGBColor(128, 128, 0) : off;
    t.IsUniqueColor = S.isUnique ? RGBColor(128, 0, 128) : off;
    t.IsSingleColor = S.isSingle ? RGBColor(0, 0, 128) : off;
    return t;
}
