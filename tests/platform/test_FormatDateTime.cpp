#include <gtest/gtest.h>
#include <QLocale>
#include "SysUtils.h"

namespace {
// Adding the time is right only from 1899-12-30 on. Before that the size of the fraction is the
// time: -1.25 is day -1 at 0.25, so 06:00 on 1899-12-29.
double At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return EncodeDate(y, mo, d) + EncodeTime(h, mi, s, ms);
}
}

TEST(FormatDateTime, PatternLetters)
{
    const double t = At(2018, 7, 31, 14, 5, 9, 45);
    const double morning = At(2023, 3, 5, 0, 7, 3);
    // The expected day and month names come from the default locale, so those rows hold on a
    // machine of any language. Qt counts Monday as 1, so 2 is the Tuesday of t.
    const QLocale loc;
    struct Case { const char* fmt; double dt; QString out; };
    // Times are rounded to whole milliseconds before they are split up: 86399.9996 s ends in 999.6
    // ms, which becomes 1000 and carries through to midnight of the next day.
    const Case cases[] = {
        {"yyyy-mm-dd hh:nn:ss", t, "2018-07-31 14:05:09"},
        {"\"yyyy\"-\"mm\"-\"dd\"", t, "yyyy-mm-dd"},
        {"yyyy\"-\"mm\"-\"dd", t, "2018-07-31"},
        {"d/m/yy", morning, "5/3/23"},
        {"yyy y", morning, "2023 23"},
        {"HH:mm", t, "14:05"},          // m right after an hour means minutes
        {"h:m:s", morning, "0:7:3"},
        {"hh 'h' mm", t, "14 h 05"},    // quoted text lies between, still minutes
        {"hh x mm", t, "14 x 07"},      // another letter between: month
        {"h:nn am/pm", t, "2:05 pm"},
        {"h:nn AM/PM", morning, "12:07 AM"},
        {"h:nn A/P", t, "2:05 P"},
        {"am/pm h", t, "pm 2"},         // an AM/PM form earlier also sets the 12-hour clock
        {"h 'am/pm'", t, "14 am/pm"},   // quoted: no AM/PM form
        {"h h am/pm", t, "14 2 pm"},    // the next hour comes first for the first run
        {"z zz zzz", t, "45 45 045"},
        {"s.zzz", morning, "3.000"},
        {"dddd", t, loc.dayName(2, QLocale::LongFormat)},
        {"ddd aaa", t, loc.dayName(2, QLocale::ShortFormat) + " " + loc.dayName(2, QLocale::ShortFormat)},
        {"mmm mmmm mmmmm", t, loc.monthName(7, QLocale::ShortFormat) + " " + loc.monthName(7, QLocale::LongFormat)
                                 + " " + loc.monthName(7, QLocale::LongFormat)},
        {"'unclosed yyyy", t, "unclosed yyyy"},
        {"a b!", t, "a b!"},
        {"yyyy-mm-dd hh:nn", 2.5, "1900-01-01 12:00"},
        {"yyyy-mm-dd hh:nn", -1.25, "1899-12-29 06:00"},
        {"yyyy-mm-dd hh:nn:ss", 45000.0 + 86399.9996 / 86400, "2023-03-16 00:00:00"},  // rounds to the next day
        {"dd.mm.yyyy", 45000, "15.03.2023"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTime(c.fmt, c.dt), c.out) << c.fmt;
}

TEST(FormatDateTime, SeparatorsComeFromTheFormatSettings)
{
    TFormatSettings& fs = FormatSettings();
    // fs refers to the live settings, so a copy is needed to restore them. The check is an EXPECT,
    // which does not leave the test, so the restore below it still runs.
    const TFormatSettings saved = fs;
    fs.DateSeparator = u'.';
    fs.TimeSeparator = u'h';
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", At(2020, 2, 29, 8, 30)), QString("29.02.2020 08h30"));
    fs = saved;
}

TEST(FormatDateTime, LocaleFormsGoThroughTheHook)
{
    const double t = At(2018, 7, 31, 14, 5);
    SetDateTimeLocaleHook(nullptr);
    // Without a hook the locale forms give no text, while the brackets and bars around them stay.
    EXPECT_EQ(FormatDateTime("[c|ddddd|t|ampm]", t), QString("[|||]"));
    SetDateTimeLocaleHook([](TDateTimeLocaleForm f, int count, double) {
        return QString("<%1.%2>").arg(int(f)).arg(count);
    });
    // The stub prints the number of the form and its count: "ddddd" gives form 0 with 5, "gg" form
    // 7 with 2.
    EXPECT_EQ(FormatDateTime("ddddd dddddd t tt c ampm e gg", t),
              QString("<0.5> <1.6> <2.1> <3.2> <4.1> <5.1> <6.1> <7.2>"));
    // An empty pattern is handled as "c", the same form 4 with count 1 as above.
    EXPECT_EQ(FormatDateTime("", t), QString("<4.1>"));
    EXPECT_EQ(FormatDateTime("ampm h", t), QString("<5.1> 2"));
    SetDateTimeLocaleHook(SystemDateTimeLocaleHook());
}

TEST(FormatDateTime, LocaleFormsOfTheSystemHook)
{
    // the test start installs the hook, as the program's start does
    for (const char* f : {"c", "ddddd", "dddddd", "t", "tt", "ampm"})
        EXPECT_FALSE(FormatDateTime(f, At(2018, 7, 31, 14, 5, 9)).isEmpty()) << f;

    // A default-constructed QLocale holds the current default, which the loop below replaces.
    const QLocale saved;
    struct Case { const char* locale; const char* fmt; double dt; QString out; };
    const double t = At(2018, 7, 31, 14, 5, 9);
    const double midnight = At(2018, 7, 31);
    // "c" leaves out the time only at exactly midnight; half a day later it is written again.
    const Case cases[] = {
        {"en_US", "ddddd", t, "7/31/18"},
        {"en_US", "dddddd", t, "Tuesday, July 31, 2018"},
        {"en_US", "t", t, "2:05 PM"},
        {"en_US", "tt", t, "2:05:09 PM"},   // no time zone
        {"en_US", "c", t, "7/31/18 2:05:09 PM"},
        {"en_US", "c", midnight, "7/31/18"},
        {"en_US", "", midnight + 0.5, "7/31/18 12:00:00 PM"},
        {"en_US", "ampm", midnight, "AM"},
        {"en_US", "e gg", t, "2018 A.D."},
        {"de_DE", "ddddd tt", t, "31.07.18 14:05:09"},
        {"de_DE", "dddddd", t, "Dienstag, 31. Juli 2018"},
    };
    for (const Case& c : cases) {
        QLocale::setDefault(QLocale(c.locale));
        // Installed again after the new default locale is in place, so the order of these two
        // lines matters if the hook takes the locale when it is made.
        SetDateTimeLocaleHook(SystemDateTimeLocaleHook());
        EXPECT_EQ(FormatDateTime(c.fmt, c.dt), c.out) << c.locale << " " << c.fmt;
    }
    QLocale::setDefault(saved);
    SetDateTimeLocaleHook(SystemDateTimeLocaleHook());
}

TEST(FormatDateTime, DatesOutsideTheCalendarFail)
{
    QString out = "kept";
    // One day past the last valid date, a day before 0001-01-01, and two values that are no number
    // of days at all.
    const double cases[] = {EncodeDate(9999, 12, 31) + 1, -693594.0 - 1, qQNaN(), qInf()};
    for (double dt : cases) {
        EXPECT_FALSE(TryFormatDateTime("yyyy", dt, out)) << dt;
        EXPECT_EQ(FormatDateTime("yyyy", dt), QString()) << dt;
    }
    // Checked after the loop: none of the four failed calls touched the output.
    EXPECT_EQ(out, QString("kept"));
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", EncodeDate(1, 1, 1)), QString("0001-01-01"));
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(2023, 3, 15), 45000.0);
    // An impossible date gives 0.0, the same value as 1899-12-30, so the result alone cannot tell
    // the two apart.
    EXPECT_EQ(EncodeDate(2023, 2, 29), 0.0);
    // Counts from Sunday = 1, unlike the QLocale day numbers used above.
    EXPECT_EQ(DayOfWeek(45000), 4);  // a Wednesday
}
