/*
 * Turns colour numbers into text and back, picks text colours by contrast, and finds a font that
 * really draws at fixed width. Both text conversions scan one name table, so they agree on the
 * names. The contrast functions build on each other: luminance feeds the ratio, and the ratio
 * decides between black and white or how far a text colour must move. The font choice rests on
 * measured widths.
 */
#include "Graphics.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <cmath>
#include <utility>

namespace {
struct NamedColor {
    int Value;
    const char* Name;
};
constexpr NamedColor kColorNames[] = {
    {0x000000, "clBlack"},  {0x000080, "clMaroon"},  {0x008000, "clGreen"},     {0x008080, "clOlive"},
    {0x800000, "clNavy"},   {0x800080, "clPurple"},  {0x808000, "clTeal"},      {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"}, {0x0000FF, "clRed"},     {0x00FF00, "clLime"},      {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},   {0xFF00FF, "clFuchsia"}, {0xFFFF00, "clAqua"},      {0xFFFFFF, "clWhite"},
    {0xC0DCC0, "clMoneyGreen"}, {0xF0CAA6, "clSkyBlue"}, {0xF0FBFF, "clCream"}, {0xA4A0A0, "clMedGray"},
};
}  // namespace

QString ColorToString(int Color)
{
    for (const NamedColor& c : kColorNames)
        if (c.Value == Color) return QString::fromLatin1(c.Name);
    // The unsigned cast keeps negative values at eight digits: -1 becomes "$FFFFFFFF", which
    // IdentToColor reads back as -1.
    return u'$' + QStringLiteral("%1").arg(quint32(Color), 8, 16, QLatin1Char('0')).toUpper();
}

bool IdentToColor(const QString& Ident, int& Color)
{
    for (const NamedColor& c : kColorNames)
        if (Ident.compare(QLatin1String(c.Name), Qt::CaseInsensitive) == 0) {
            Color = c.Value;
            return true;
        }
    // Nine characters are "$" and the eight digits that fill 32 bits. Color stays untouched on
    // every failure.
    if (Ident.size() < 2 || Ident.size() > 9 || Ident[0] != u'$') return false;
    bool ok = false;
    const quint32 v = Ident.mid(1).toUInt(&ok, 16);
    if (!ok) return false;
    Color = int(v);
    return true;
}

double RelativeLuminance(const QColor& c)
{
    auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

double ContrastRatio(const QColor& a, const QColor& b)
{
    double x = RelativeLuminance(a), y = RelativeLuminance(b);
    // The lighter colour goes on top, so argument order does not matter; black and white give 1.05
    // / 0.05 = 21.
    if (x < y) std::swap(x, y);
    return (x + 0.05) / (y + 0.05);
}

QColor TextColorFor(const QColor& Back)
{
    return ContrastRatio(Back, Qt::black) >= ContrastRatio(Back, Qt::white) ? QColor(Qt::black) : QColor(Qt::white);
}

QColor ReadableOn(const QColor& Text, std::initializer_list<QColor> Backs)
{
    auto worst = [&](const QColor& c) {
        // 21 is the highest ratio there is, so an empty Backs returns Text unchanged.
        double r = 21;
        for (const QColor& b : Backs) r = std::min(r, ContrastRatio(c, b));
        return r;
    };
    if (worst(Text) >= 4.5) return Text;
    double light = 0;
    for (const QColor& b : Backs) light = std::max(light, RelativeLuminance(b));
    // Near luminance 0.18 black and white contrast about equally (0.23 / 0.05 and 1.05 / 0.23,
    // both about 4.6). The lightest background decides the direction.
    const QColor away = light > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
    // Moves in steps of 5%, so the first colour that passes is the nearest tried to Text. Step 20
    // is away itself, which is also the answer when no step passes on every background.
    for (int i = 1; i <= 20; ++i) {
        const double t = i / 20.0;
        const QColor c = QColor::fromRgbF(float(Text.redF() * (1 - t) + away.redF() * t),
                                          float(Text.greenF() * (1 - t) + away.greenF() * t),
                                          float(Text.blueF() * (1 - t) + away.blueF() * t));
        if (worst(c) >= 4.5) return c;
    }
    return away;
}

bool DrawsFixedWidth(const QFont& Font)
{
    const QFontMetrics m(Font);
    const int narrow = m.horizontalAdvance(QStringLiteral("iiii"));
    // A width of zero would make three equal measurements meaningless, so it counts as not fixed.
    return narrow > 0 && narrow == m.horizontalAdvance(QStringLiteral("WWWW")) &&
           narrow == m.horizontalAdvance(QStringLiteral("0000"));
}

namespace {
QFont Hinted(QFont f)
{
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    return f;
}
}  // namespace

QString FixedWidthFamily(const QString& Wanted)
{
    const QFont first = Hinted(QFont(Wanted));
    // a stand-in fontconfig picks for the name is not the family asked
    if (QFontInfo(first).family().compare(Wanted, Qt::CaseInsensitive) == 0 && DrawsFixedWidth(first)) return Wanted;
    for (const QFont& f : {Hinted(QFontDatabase::systemFont(QFontDatabase::FixedFont)), Hinted(QFont(QStringLiteral("monospace")))})
        if (DrawsFixedWidth(f)) return QFontInfo(f).family();
    // Nothing measured as fixed width; the caller still gets a usable name.
    return Wanted;
}

QFont FixedWidthFont(int PointSize)
{
    // chosen once: the installed fonts do not change while the program runs
    static const QString family = FixedWidthFamily(QStringLiteral("Courier New"));
    QFont f = Hinted(QFont(family));
    if (PointSize > 0) f.setPointSize(PointSize);
    return f;
}
