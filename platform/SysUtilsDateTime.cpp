/*
 * Converts between calendar fields and day-count doubles, and writes such doubles as text through
 * a pattern language. Decode is the shared core: the decoders, the formatter and the system locale
 * hook go through it, so they round alike and refuse the same values. For locale-dependent forms
 * the formatter calls one process-wide hook. The hook built here calls the formatter again, with
 * patterns translated from Qt's letters into this language's.
 */
#include "SysUtils.h"
#include <QDate>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 MSecsPerDay = 86400000;

qint64 BaseJulianDay()
{
    // Day zero of the encoding; subtracting it from a Julian day gives the whole part of a value,
    // so 1900-01-01 is 2.
    static const qint64 jd = QDate(1899, 12, 30).toJulianDay();
    return jd;
}

TDateTimeLocaleHook& LocaleHook()
{
    static TDateTimeLocaleHook hook;
    return hook;
}

struct DecodedDateTime {
    int year = 0, month = 0, day = 0, hour = 0, min = 0, sec = 0, msec = 0, dow = 0;
};

bool Decode(double dt, DecodedDateTime& r)
{
    if (!std::isfinite(dt)) return false;
    // Rounding to whole milliseconds comes before the split into day and time, so a carry reaches
    // the date: 1.9999999999 becomes midnight of day 2, not 24:00 of day 1.
    const double scaled = std::round(dt * double(MSecsPerDay));
    // beyond 9999-12-31 in either direction the date cannot be shown anyway
    if (std::fabs(scaled) > 3.2e17) return false;
    // The bound above keeps the value well inside qint64, where this cast is defined; the exact
    // year range is checked below.
    const qint64 total = qint64(scaled);
    const qint64 days = total / MSecsPerDay;  // toward zero
    qint64 ms = total % MSecsPerDay;
    // The time part counts forward even for negative values. -1.25 is -108000000 ms, giving day -1
    // and a remainder of -21600000, so it reads 1899-12-29 06:00.
    if (ms < 0) ms = -ms;
    const QDate d = QDate::fromJulianDay(BaseJulianDay() + days);
    if (!d.isValid() || d.year() < 1 || d.year() > 9999) return false;
    r.year = d.year();
    r.month = d.month();
    r.day = d.day();
    r.dow = d.dayOfWeek();  // 1 = Monday .. 7 = Sunday
    r.hour = int(ms / 3600000);
    r.min = int(ms / 60000 % 60);
    r.sec = int(ms / 1000 % 60);
    r.msec = int(ms % 1000);
    return true;
}

// The width is a minimum: Num(7, 3) is "007", while Num(123, 1) stays "123".
QString Num(int v, int width)
{
    return QString::number(v).rightJustified(width, u'0');
}

// Folds ASCII letters only, so other alphabets never match a pattern letter and are copied as
// text.
inline char16_t Up(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') ? char16_t(u - 32) : u;
}

// Only s is folded, so word must be given in upper case. A word running past the end of s does not
// match.
bool StartsWithCI(const QString& s, qsizetype i, const char* word)
{
    for (qsizetype k = 0; word[k]; ++k) {
        if (i + k >= s.size() || Up(s[i + k]) != char16_t(word[k])) return false;
    }
    return true;
}

// The length of the AM/PM form at i, or 0.
int AmPmFormAt(const QString& f, qsizetype i)
{
    if (StartsWithCI(f, i, "AM/PM")) return 5;
    if (StartsWithCI(f, i, "A/P")) return 3;
    if (StartsWithCI(f, i, "AMPM")) return 4;
    return 0;
}

// After an hour run: the first "a" or "h" further on (quoted text skipped) begins an AM/PM form.
bool AmPmFollows(const QString& f, qsizetype i)
{
    const qsizetype n = f.size();
    while (i < n) {
        const QChar c = f[i];
        if (c == u'"' || c == u'\'') {
            const qsizetype close = f.indexOf(c, i + 1);
            // The formatter takes everything after an unclosed quote as literal text, so no form
            // can follow.
            if (close < 0) return false;
            i = close + 1;
            continue;
        }
        const char16_t u = Up(c);
        // The first "a" settles it: after "hh" in "hh:nn am/pm" the answer is yes, in "hh aaa" it
        // is no, because that "a" begins a day name.
        if (u == u'A') return AmPmFormAt(f, i) > 0;
        // A later hour run takes over the search, so in "h h am/pm" only the second hour finds the
        // form ahead.
        if (u == u'H') return false;
        ++i;
    }
    return false;
}

QString LocaleForm(TDateTimeLocaleForm form, int count, double dt)
{
    const TDateTimeLocaleHook& hook = LocaleHook();
    return hook ? hook(form, count, dt) : QString();
}

}  // namespace

bool TryEncodeDate(int year, int month, int day, double& dt)
{
    // QDate also accepts years outside 1..9999, hence the separate check.
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day)) return false;
    dt = double(QDate(year, month, day).toJulianDay() - BaseJulianDay());
    return true;
}

double EncodeDate(int year, int month, int day)
{
    double dt = 0;
    // 0 is also the value of 1899-12-30; use TryEncodeDate where the two must be told apart.
    return TryEncodeDate(year, month, day, dt) ? dt : 0;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, double& t)
{
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
        return false;
    // The largest sum is 86399999, which fits an int and keeps the result below 1. 18:00 gives
    // 64800000 / 86400000 = 0.75.
    t = double(((hour * 60 + min) * 60 + sec) * 1000 + msec) / double(MSecsPerDay);
    return true;
}

double EncodeTime(int hour, int min, int sec, int msec)
{
    double t = 0;
    return TryEncodeTime(hour, min, sec, msec, t) ? t : 0;
}

bool TryDecodeDateTime(double dt, int& year, int& month, int& day, int& hour, int& min, int& sec, int& msec)
{
    DecodedDateTime d;
    // Decoding into a local first leaves the caller's fields untouched on failure.
    if (!Decode(dt, d)) return false;
    year = d.year; month = d.month; day = d.day;
    hour = d.hour; min = d.min; sec = d.sec; msec = d.msec;
    return true;
}

void DecodeDate(double dt, int& year, int& month, int& day)
{
    DecodedDateTime d;
    // Month and day 0 never occur in a real date, so zeros mark the failure.
    if (!Decode(dt, d)) { year = month = day = 0; return; }
    year = d.year; month = d.month; day = d.day;
}

void DecodeTime(double dt, int& hour, int& min, int& sec, int& msec)
{
    DecodedDateTime d;
    // Zeros here look the same as midnight; TryDecodeDateTime tells them apart.
    if (!Decode(dt, d)) { hour = min = sec = msec = 0; return; }
    hour = d.hour; min = d.min; sec = d.sec; msec = d.msec;
}

int DayOfWeek(double dt)
{
    DecodedDateTime d;
    if (!Decode(dt, d)) return 0;
    // Turns Monday-first into Sunday-first: 7 (Sunday) becomes 1 and 6 (Saturday) becomes 7. The 0
    // above means an undecodable value.
    return d.dow % 7 + 1;
}

void SetDateTimeLocaleHook(TDateTimeLocaleHook hook) { LocaleHook() = std::move(hook); }

namespace {

// A literal run of a Qt pattern, quoted for the pattern language above.
void AppendLiteral(QString& out, const QString& lit)
{
    if (lit.isEmpty()) return;
    // The pattern language has no escape inside quotes, so the text is wrapped in the quote it
    // does not contain. If it holds both kinds, its single quotes are dropped.
    const QChar q = lit.contains(u'"') ? u'\'' : u'"';
    QString body = lit;
    body.remove(q);
    out += q + body + q;
}

// Qt's date/time pattern in the letters of TryFormatDateTime; time zones are left out.
QString FromQtPattern(const QString& qt)
{
    QString out, lit;
    const qsizetype n = qt.size();
    qsizetype i = 0;
    // Literal text collects in lit until a pattern letter arrives, then goes out as one quoted
    // piece. Thus "yyyy-MM-dd" becomes yyyy"-"mm"-"dd.
    auto flush = [&] { AppendLiteral(out, lit); lit.clear(); };
    while (i < n) {
        const QChar c = qt[i];
        if (c == u'\'') {
            // Two single quotes stand for one quote character in a Qt pattern, outside quoted text
            // as well as inside it.
            if (i + 1 < n && qt[i + 1] == u'\'') { lit += u'\''; i += 2; continue; }
            qsizetype k = i + 1;
            while (k < n) {
                if (qt[k] == u'\'') {
                    if (k + 1 < n && qt[k + 1] == u'\'') { lit += u'\''; k += 2; continue; }
                    break;
                }
                lit += qt[k++];
            }
            i = k + 1;
            continue;
        }
        qsizetype k = i;
        while (k < n && qt[k] == c) ++k;
        const int count = int(k - i);
        QString token;
        switch (c.unicode()) {
        // The cap matters: five or more "d" would ask the hook for a locale date, and the hook is
        // what formats this pattern.
        case u'd': token = QString(std::min(count, 4), u'd'); break;
        case u'M': token = QString(std::min(count, 4), u'm'); break;
        case u'y': token = count <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy"); break;
        case u'h': case u'H': token = count == 1 ? QStringLiteral("h") : QStringLiteral("hh"); break;
        // Qt's "m" is always minutes, but here "m" can mean the month, so the unambiguous "n" is
        // written.
        case u'm': token = count == 1 ? QStringLiteral("n") : QStringLiteral("nn"); break;
        case u's': token = count == 1 ? QStringLiteral("s") : QStringLiteral("ss"); break;
        case u'z': token = count < 3 ? QStringLiteral("z") : QStringLiteral("zzz"); break;
        // "AP" asks for the locale's own texts through the hook; "ap" below gives a plain am or
        // pm. The "P" belongs to the same form and is consumed with it.
        case u'A': token = QStringLiteral("ampm"); if (k < n && qt[k] == u'P') ++k; break;
        case u'a': token = QStringLiteral("am/pm"); if (k < n && qt[k] == u'p') ++k; break;
        // The token stays empty, so "h:mm AP t" becomes h:nn" "ampm with no trailing blank.
        case u't':  // the zone, with the blanks before it
            while (lit.endsWith(u' ')) lit.chop(1);
            break;
        // Left unquoted, so the formatter puts the process separators in their place.
        case u'/': case u':': token = QString(count, c); break;
        // Ordinary characters join lit and skip the flush, which keeps neighbouring literals in
        // one piece.
        default: lit += qt.mid(i, count); i = k; continue;
        }
        flush();
        out += token;
        i = k;
    }
    flush();
    return out;
}

}  // namespace

TDateTimeLocaleHook SystemDateTimeLocaleHook()
{
    // The locale is read once, when the hook is made; patterns and AM/PM texts stay fixed in it
    // afterwards.
    const QLocale loc;
    const QString shortDate = FromQtPattern(loc.dateFormat(QLocale::ShortFormat));
    const QString longDate = FromQtPattern(loc.dateFormat(QLocale::LongFormat));
    const QString shortTime = FromQtPattern(loc.timeFormat(QLocale::ShortFormat));
    const QString longTime = FromQtPattern(loc.timeFormat(QLocale::LongFormat));
    const QString am = loc.amText(), pm = loc.pmText();
    // Captures by value because the locals are gone by the time the hook runs.
    return [=](TDateTimeLocaleForm form, int, double dt) -> QString {
        DecodedDateTime d;
        if (!Decode(dt, d)) return QString();
        switch (form) {
        // FromQtPattern quotes letters such as "c" and never writes "t" or "ddddd" as a form, so
        // this call does not come back for another date or time form.
        case TDateTimeLocaleForm::ShortDate: return FormatDateTime(shortDate, dt);
        case TDateTimeLocaleForm::LongDate: return FormatDateTime(longDate, dt);
        case TDateTimeLocaleForm::ShortTime: return FormatDateTime(shortTime, dt);
        case TDateTimeLocaleForm::LongTime: return FormatDateTime(longTime, dt);
        case TDateTimeLocaleForm::DateTime: {
            const QString date = FormatDateTime(shortDate, dt);
            // The time is left out only at exact midnight: 2.0 gives the date alone, 2.5 the date,
            // a blank and the long time.
            const bool midnight = d.hour == 0 && d.min == 0 && d.sec == 0 && d.msec == 0;
            return midnight ? date : date + u' ' + FormatDateTime(longTime, dt);
        }
        case TDateTimeLocaleForm::AmPm: return d.hour >= 12 ? pm : am;
        case TDateTimeLocaleForm::EraYear: return QString::number(d.year);
        case TDateTimeLocaleForm::EraName: return QStringLiteral("A.D.");
        }
        return QString();
    };
}

bool TryFormatDateTime(const QString& fmtIn, double dt, QString& out)
{
    DecodedDateTime d;
    // Nothing is written to out before this check, so it keeps its old value on failure.
    if (!Decode(dt, d)) return false;
    const QString fmt = fmtIn.isEmpty() ? QStringLiteral("c") : fmtIn;
    const QLocale loc;
    const TFormatSettings& fs = FormatSettings();
    QString r;
    const qsizetype n = fmt.size();
    qsizetype i = 0;
    char16_t lastLetter = 0;   // the last pattern letter, for "m" after an hour
    bool ampmSeen = false;     // an AM/PM form came earlier
    // Runs are counted without regard to case, so "Mm" is a run of two.
    auto runLength = [&](qsizetype at) {
        const char16_t u = Up(fmt[at]);
        qsizetype k = at;
        while (k < n && Up(fmt[k]) == u) ++k;
        return int(k - at);
    };
    while (i < n) {
        const QChar c = fmt[i];
        const char16_t u = Up(c);
        if (c == u'"' || c == u'\'') {
            const qsizetype close = fmt.indexOf(c, i + 1);
            // Without a closing quote the rest of the pattern is literal text.
            if (close < 0) { r += QStringView(fmt).mid(i + 1); break; }
            r += QStringView(fmt).mid(i + 1, close - i - 1);
            i = close + 1;
            continue;
        }
        if (c == u'/') { r += fs.DateSeparator; ++i; continue; }
        if (c == u':') { r += fs.TimeSeparator; ++i; continue; }
        // Quotes, separators and other non-letters continue the loop without touching lastLetter.
        // That is why the "mm" in "hh:mm" still sees the hour before it.
        if (u < u'A' || u > u'Z') { r += c; ++i; continue; }

        int count = runLength(i);
        char16_t token = u;
        switch (u) {
        case u'D':
            // The cap picks the form only; the whole run is measured again below, so seven "d"
            // write one long date and leave nothing over.
            count = std::min(count, 6);
            if (count == 1) r += QString::number(d.day);
            else if (count == 2) r += Num(d.day, 2);
            else if (count == 3) r += loc.dayName(d.dow, QLocale::ShortFormat);
            else if (count == 4) r += loc.dayName(d.dow, QLocale::LongFormat);
            else if (count == 5) r += LocaleForm(TDateTimeLocaleForm::ShortDate, 5, dt);
            else r += LocaleForm(TDateTimeLocaleForm::LongDate, 6, dt);
            i += runLength(i);
            break;
        case u'M':
            count = std::min(count, 4);
            // Only "m" and "mm" turn into minutes; "mmm" after an hour is still a month name.
            if (count <= 2 && lastLetter == u'H') {
                r += count == 1 ? QString::number(d.min) : Num(d.min, 2);
                // Recorded as minutes, so a second "m" run in "h:m m" is the month again.
                token = u'N';
            } else if (count == 1) r += QString::number(d.month);
            else if (count == 2) r += Num(d.month, 2);
            else if (count == 3) r += loc.monthName(d.month, QLocale::ShortFormat);
            else r += loc.monthName(d.month, QLocale::LongFormat);
            i += runLength(i);
            break;
        case u'Y':
            // One or two letters give the last two digits, more give at least four: the year 33 is
            // "33" or "0033".
            if (count <= 2) r += Num(d.year % 100, 2);
            else r += Num(d.year, 4);
            i += count;
            break;
        case u'H': {
            const qsizetype after = i + count;
            int h = d.hour;
            // Looks both ways, so "am/pm h" and "h am/pm" both use the 12-hour clock: 0 and 12
            // show as 12, 13 as 1.
            if (ampmSeen || AmPmFollows(fmt, after)) {
                h %= 12;
                if (h == 0) h = 12;
            }
            r += count == 1 ? QString::number(h) : Num(h, 2);
            i = after;
            break;
        }
        case u'N':
            r += count == 1 ? QString::number(d.min) : Num(d.min, 2);
            i += count;
            break;
        case u'S':
            r += count == 1 ? QString::number(d.sec) : Num(d.sec, 2);
            i += count;
            break;
        case u'Z':
            // Pads but never cuts: 7 ms is "7", "07" or "007", while 123 ms is "123" even for a
            // single "z".
            r += Num(d.msec, std::min(count, 3));
            i += count;
            break;
        case u'T':
            r += LocaleForm(count == 1 ? TDateTimeLocaleForm::ShortTime : TDateTimeLocaleForm::LongTime,
                            std::min(count, 2), dt);
            i += count;
            break;
        case u'C':
            r += LocaleForm(TDateTimeLocaleForm::DateTime, 1, dt);
            // Takes one letter at a time, so "cc" writes the date and time twice.
            i += 1;
            break;
        case u'E':
        case u'G':
            count = std::min(count, 2);
            r += LocaleForm(u == u'E' ? TDateTimeLocaleForm::EraYear : TDateTimeLocaleForm::EraName, count, dt);
            i += runLength(i);
            break;
        case u'A':
            if (StartsWithCI(fmt, i, "AM/PM")) {
                // The text is copied from the pattern and keeps its case: "am/PM" gives "am"
                // before noon and "PM" from 12:00 on.
                r += d.hour < 12 ? fmt.mid(i, 2) : fmt.mid(i + 3, 2);
                i += 5;
                ampmSeen = true;
            } else if (StartsWithCI(fmt, i, "A/P")) {
                r += d.hour < 12 ? fmt[i] : fmt[i + 2];
                i += 3;
                ampmSeen = true;
            } else if (StartsWithCI(fmt, i, "AMPM")) {
                r += LocaleForm(TDateTimeLocaleForm::AmPm, 1, dt);
                i += 4;
                ampmSeen = true;
            } else if (StartsWithCI(fmt, i, "AAAA")) {
                // The longer name must be tried first, since "AAA" also matches the start of
                // "AAAA" and would leave one "a" behind as text.
                r += loc.dayName(d.dow, QLocale::LongFormat);
                i += 4;
            } else if (StartsWithCI(fmt, i, "AAA")) {
                r += loc.dayName(d.dow, QLocale::ShortFormat);
                i += 3;
            } else {
                // An "a" that begins no known form is copied alone, and the next character is
                // examined afresh.
                r += c;
                ++i;
            }
            break;
        default:
            r += c;
            ++i;
            break;
        }
        // Set for literal letters too, so in "h x m" the "x" breaks the link and "m" is the month.
        lastLetter = token;
    }
    out = r;
    return true;
}

QString FormatDateTime(const QString& fmt, double dt)
{
    QString r;
    return TryFormatDateTime(fmt, dt, r) ? r : QString();
}
