#include "Graphics.h"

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
    return u'$' + QStringLiteral("%1").arg(quint32(Color), 8, 16, QLatin1Char('0')).toUpper();
}

bool IdentToColor(const QString& Ident, int& Color)
{
    for (const NamedColor& c : kColorNames)
        if (Ident.compare(QLatin1String(c.Name), Qt::CaseInsensitive) == 0) {
            Color = c.Value;
            return true;
        }
    if (Ident.size() < 2 || Ident.size() > 9 || Ident[0] != u'$') return false;
    bool ok = false;
    const quint32 v = Ident.mid(1).toUInt(&ok, 16);
    if (!ok) return false;
    Color = int(v);
    return true;
}
