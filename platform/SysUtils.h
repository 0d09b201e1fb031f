#pragma once
// Process-wide format settings, the platform's number syntax and its modifier keys.
#include <QString>
#include <QChar>
#include <QtGlobal>
#include <functional>

// Whether the N bytes at P are all ASCII (and so their own UTF-8 and Latin-1).
inline bool IsAsciiBytes(const char* P, qsizetype N)
{
    unsigned char acc = 0;
    for (qsizetype i = 0; i < N; ++i) acc |= static_cast<unsigned char>(P[i]);
    return acc < 0x80;
}

// Shift, Control, Alt, AltGr, Meta and the lock keys (Qt::Key values): keys that change the
// codes of others and mean nothing alone.
bool IsModifierKey(int Key);

struct TFormatSettings {
    QChar DecimalSeparator = u'.';
    QChar ThousandSeparator = u' ';
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';
    QChar ListSeparator = u',';
};

// The five separators hold from process start; the settings store fixes them again at start.
TFormatSettings& FormatSettings();

// The platform's integer syntax: optional leading blanks, an optional sign, then decimal
// digits, or hexadecimal digits after "$", "x", "X", "0x" or "0X"; the whole text is consumed.
bool TryStrToInt64(const QString& s, qint64& value);
bool TryStrToInt(const QString& s, int& value);

// Trimming removes every character up to and including U+0020.
QString Trim(const QString& s);
QString TrimLeft(const QString& s);
QString TrimRight(const QString& s);

// ---- Date and time --------------------------------------------------------
// A TDateTime is a double: days since 1899-12-30, the fraction being the time of day.
// A negative value counts its days back from that day and its fraction forward.

// Years 1..9999 of the proleptic Gregorian calendar.
bool TryEncodeDate(int year, int month, int day, double& dt);
double EncodeDate(int year, int month, int day);  // 0 for a date that does not exist
bool TryEncodeTime(int hour, int min, int sec, int msec, double& t);
double EncodeTime(int hour, int min, int sec, int msec);
// False (fields untouched) when dt is outside years 1..9999 or not a number.
bool TryDecodeDateTime(double dt, int& year, int& month, int& day,
                       int& hour, int& min, int& sec, int& msec);
void DecodeDate(double dt, int& year, int& month, int& day);
void DecodeTime(double dt, int& hour, int& min, int& sec, int& msec);
// 1 = Sunday .. 7 = Saturday
int DayOfWeek(double dt);

// Pattern forms whose output depends on the user's locale. They are written by the
// hook below; without a hook they write nothing.
enum class TDateTimeLocaleForm {
    ShortDate,   // ddddd
    LongDate,    // dddddd (or a longer run)
    ShortTime,   // t
    LongTime,    // tt (or a longer run)
    DateTime,    // c, and an empty pattern
    AmPm,        // ampm
    EraYear,     // e (count 1) or ee (count 2)
    EraName      // g (count 1) or gg (count 2)
};
using TDateTimeLocaleHook = std::function<QString(TDateTimeLocaleForm form, int count, double dt)>;
void SetDateTimeLocaleHook(TDateTimeLocaleHook hook);
// The forms of the locale QLocale() stands for when called: its date and time patterns
// (without time zones), its AM/PM texts; the era year is the year and the era "A.D.".
// The programs and the tests install it at start.
TDateTimeLocaleHook SystemDateTimeLocaleHook();

// The platform's date-time pattern language (letters in any case): quoted text,
// "/" and ":" (the process separators), d..dddd, m..mmmm (minutes right after an hour),
// y/yy, yyy/yyyy, h/hh (12-hour clock next to an AM/PM form), n/nn, s/ss, z/zz/zzz,
// am/pm, a/p, aaa/aaaa (day names) and the locale forms above. Day and month
// names come from QLocale(). False when dt cannot be decoded.
bool TryFormatDateTime(const QString& fmt, double dt, QString& out);
// The empty text when dt cannot be decoded.
QString FormatDateTime(const QString& fmt, double dt);
