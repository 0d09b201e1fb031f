/*
 * Holds the process-wide separators, parses integers and trims blanks. TryStrToInt narrows the
 * result of TryStrToInt64, so both accept the same syntax, and both leave the output untouched on
 * failure.
 */
#include "SysUtils.h"
#include <climits>
#include <QtCore/qnamespace.h>

TFormatSettings& FormatSettings()
{
    // One shared object: a change made through the reference shows in later formatting.
    static TFormatSettings fs;
    return fs;
}

bool TryStrToInt64(const QString& s, qint64& value)
{
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n && (s[i] == u' ' || s[i] == u'\t')) ++i;
    bool neg = false;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) { neg = s[i] == u'-'; ++i; }
    int base = 10;
    if (i < n && s[i] == u'$') { base = 16; ++i; }
    else if (i + 1 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) { base = 16; i += 2; }
    else if (i < n && (s[i] == u'x' || s[i] == u'X')) { base = 16; ++i; }
    // Refuses empty text as well as a bare sign or prefix such as "-", "$" or "0x".
    if (i >= n) return false;
    quint64 v = 0;
    // The negative range reaches one further: 2^63 is allowed after a minus, 2^63 - 1 otherwise.
    const quint64 limit = neg ? quint64(1) << 63 : (quint64(1) << 63) - 1;
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        int d;
        if (c >= u'0' && c <= u'9') d = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f') d = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F') d = c - u'A' + 10;
        else return false;
        if (base == 16) {
            // hexadecimal may fill all 64 bits, as the platform reads it
            if (v > (~quint64(0)) >> 4) return false;
            v = v * 16 + quint64(d);
        } else {
            // Tests v * 10 + d <= limit without overflowing. For 9223372036854775807 the last step
            // compares v = 922337203685477580 with the same bound and passes; a final 8 lowers the
            // bound by one and fails.
            if (v > (limit - quint64(d)) / 10) return false;
            v = v * 10 + quint64(d);
        }
    }
    // Negating as unsigned lets 2^63 become the smallest qint64 without signed overflow.
    // "$FFFFFFFFFFFFFFFF" gives -1.
    value = neg ? qint64(0 - v) : qint64(v);
    return true;
}

bool TryStrToInt(const QString& s, int& value)
{
    qint64 v;
    if (!TryStrToInt64(s, v)) return false;
    // Hexadecimal gets no exception here: "$FFFFFFFF" is 4294967295 and is refused.
    if (v < INT_MIN || v > INT_MAX) return false;
    value = int(v);
    return true;
}

QString Trim(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20) ++b;
    while (e > b && s[e - 1].unicode() <= 0x20) --e;
    // Text with nothing to strip is returned as it is; all-blank text gives an empty string.
    return (b == 0 && e == s.size()) ? s : s.mid(b, e - b);
}

QString TrimLeft(const QString& s)
{
    qsizetype b = 0;
    while (b < s.size() && s[b].unicode() <= 0x20) ++b;
    return b == 0 ? s : s.mid(b);
}

QString TrimRight(const QString& s)
{
    qsizetype e = s.size();
    while (e > 0 && s[e - 1].unicode() <= 0x20) --e;
    return e == s.size() ? s : s.left(e);
}

bool IsModifierKey(int Key)
{
    switch (Key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock: return true;
    default: return false;
    }
}
