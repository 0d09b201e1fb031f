/*
 * Cuts strings by one-based positions and writes dates as ISO 8601 text with their offset from
 * UTC.
 */
#include "StdHelpers.h"
#include <QDateTime>
#include <QTimeZone>
#include <cmath>

QString CopyStr(const QString& S, int Index, int Count)
{
    if (Count <= 0 || S.isEmpty()) return QString();
    // CopyStr("abcdef", 2, 3) gives "bcd"; an Index below 1 starts at the first character with
    // Count unchanged.
    if (Index < 1) Index = 1;
    if (Index > S.size()) return QString();
    return S.mid(Index - 1, Count);
}

QString TrimRightChars(const QString& S, const QString& Chars)
{
    if (Chars.isEmpty()) return S;
    qsizetype n = S.size();
    while (n > 0 && Chars.contains(S[n - 1])) --n;
    return S.left(n);
}

QString ToISO8601(const QDateTime& T)
{
    QString r = T.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    const int off = T.isValid() ? T.offsetFromUtc() : 0;
    if (off == 0) return r + u'Z';
    // Whole minutes: an offset of -12600 seconds gives 210, written as -03:30.
    const int a = std::abs(off) / 60;
    r += off < 0 ? u'-' : u'+';
    r += QStringLiteral("%1:%2").arg(a / 60, 2, 10, QChar(u'0')).arg(a % 60, 2, 10, QChar(u'0'));
    return r;
}

QString ToISO8601(double D)
{
    if (!std::isfinite(D)) return QString();
    // whole milliseconds since the epoch of day numbers
    const qint64 ms = qint64(std::llround(D * 86400000.0));
    // A D of 1.5 is 129600000 ms after this epoch, noon on 1899-12-31.
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    const QDateTime wall = epoch.addMSecs(ms); // the wall clock text, as a UTC carrier
    const QDateTime local(wall.date(), wall.time(), Qt::LocalTime);
    return ToISO8601(local.isValid() ? local : wall);
}
