#pragma once
// Colours in the $00BBGGRR encoding; the fixed-width font.
#include <QColor>
#include <QFont>
#include <QString>
#include <initializer_list>

// Red in the low byte, blue in the third; the top byte is ignored.
inline QColor ColorToQColor(int Color)
{
    return QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
}

inline int QColorToColor(const QColor& c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

inline int RGBColor(int r, int g, int b) { return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16); }

constexpr int clBlack = 0x000000;
constexpr int clWhite = 0xFFFFFF;
constexpr int clGray = 0x808080;
constexpr int clBtnFace = 0xF0F0F0;

// The standard colour names (clNavy, ...) for the colours that have one, else "$" and eight
// hexadecimal digits.
QString ColorToString(int Color);
// The reverse: a standard name (case-blind) or "$" hex digits; false for anything else.
bool IdentToColor(const QString& Ident, int& Color);

// WCAG relative luminance (0 black .. 1 white) and the contrast ratio of two colours (1 .. 21).
double RelativeLuminance(const QColor& c);
double ContrastRatio(const QColor& a, const QColor& b);
// Black or white, whichever reads better on Back.
QColor TextColorFor(const QColor& Back);
// Text moved toward black or white, as little as it takes to read at 4.5:1 on every one of Backs.
QColor ReadableOn(const QColor& Text, std::initializer_list<QColor> Backs);

// The font of every fixed-width text (SQL editors, history, logs, code): the family
// FixedWidthFamily gives for "Courier New", asked with the TypeWriter hint and fixed pitch.
// PointSize <= 0 leaves the size to the caller (a pixel size). Needs the GUI application.
QFont FixedWidthFont(int PointSize = 10);
// Wanted when it is installed under that name and draws every character the same width; else
// the system's fixed font, else fontconfig's "monospace" family, whichever does.
QString FixedWidthFamily(const QString& Wanted);
// Whether Font draws narrow and wide characters the same width (as a user sees it, not the
// font database's flag).
bool DrawsFixedWidth(const QFont& Font);
