// datefmt(value, format): the three readings of the value, the format, the error texts.
#include <gtest/gtest.h>
#include <QLocale>
#include "SqlFuncConnection.h"
#include "SysUtils.h"

namespace {
// Value puts "error: " in front and the hook-free LastError adds "DB Error: ". The refused text
// follows the colon, without its outer blanks.
const QString kUnknown = "error: DB Error: datefmt() - Unknown date value: ";
const QString kInternal = "error: DB Error: Internal datefmt() function error";
}

// Each case supplies both arguments. A date may carry over: second 60 after 23:59 gives the next
// day, and 30 February 2018 becomes 2 March. A plain number counts days from 1899-12-30. Its
// fraction runs forward even when negative: -1.25 is day -1, 1899-12-29, plus a quarter of a day,
// 06:00.
TEST(SQLFuncDateFmt, ValuesAndFormats)
{
    SqlFuncConnection db;
    // Day and month names come from the default locale, so the expected text is built from it;
    // 2018-07-31 is a Tuesday, day 2.
    const QLocale loc;
    struct Case { const char* args; QString out; };
    // The day number 43312 is 2018-07-31, 1688 days before 45000. Format 'c' leaves out the time
    // at midnight and shows it one second later.
    const Case cases[] = {
        {"'2018-07-31 23:59:60', 'yyyy-mm-dd hh:nn:ss'", "2018-08-01 00:00:00"},
        {"'2018-12-31 23:59:60', 'yyyy-mm-dd hh:nn:ss'", "2019-01-01 00:00:00"},
        {"'2018-02-30', ''", "2018-03-02"},
        {"'2018-07-31', NULL", "2018-07-31"},
        {"'1E5', ''", "2173-10-14"},
        {"45000, ''", "2023-03-15"},
        {"'45000.5', 'yyyy-mm-dd hh:nn'", "2023-03-15 12:00"},
        {"'-1.25', 'yyyy-mm-dd hh:nn'", "1899-12-29 06:00"},
        {"'1899-12-29 06:00:00', 'yyyy-mm-dd hh:nn'", "1899-12-29 06:00"},
        {"'0001-01-01', 'dd/mm/yyyy'", "01/01/0001"},
        {"'2018-07-31 14:05:09', 'h:nn am/pm'", "2:05 pm"},
        {"'2018-07-31 14:05:09', 'HH:mm'", "14:05"},
        {"'2018-07-31 14:05:09', 'dddd d mmmm yyyy'",
         loc.dayName(2, QLocale::LongFormat) + " 31 " + loc.monthName(7, QLocale::LongFormat) + " 2018"},
        {"'2018-07-31T14:05:09', 'yyyymmdd\"T\"hhnnss'", "20180731T140509"},  // separators not looked at
        {"' 2018-07-31 ', ' yy '", "18"},                                      // both trimmed
        {"'2018- 7-31', ''", "2018-07-31"},   // a field may start with blanks
        {"'$7E2-07-31', ''", "2018-07-31"},   // and be hexadecimal
        {"'2018-07-31', 'c'", FormatDateTime("ddddd", 43312)},
        {"'2018-07-31 00:00:01', 'c'", FormatDateTime("ddddd", 43312) + " " + FormatDateTime("tt", 43312 + 1.0 / 86400)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db.Value(QString("SELECT datefmt(%1)").arg(c.args)), c.out) << c.args;
    // Type still belongs to the last case run.
    EXPECT_EQ(db.Type, SQLITE_TEXT);
}

// A value that cannot be read is quoted in the error, while one that passes as a number but cannot
// be turned into a date gives the internal error. A lower-case exponent or a leading plus is
// refused. Day 32 is refused too, although 30 February carries over.
TEST(SQLFuncDateFmt, UnknownValuesAndInternalFailures)
{
    SqlFuncConnection db;
    struct Case { const char* value; QString error; };
    const Case cases[] = {
        {"NULL", kUnknown},
        {"''", kUnknown},
        {"'2018-13-01'", kUnknown + "2018-13-01"},
        {"'1e5'", kUnknown + "1e5"},
        {"' 2018-7 -31 '", kUnknown + "2018-7 -31"},   // a field with a trailing blank
        {"'9999-01-01'", kUnknown + "9999-01-01"},
        {"'0000-01-01'", kUnknown + "0000-01-01"},
        {"'2018-07-31 24:00:00'", kUnknown + "2018-07-31 24:00:00"},
        {"'2018-07-31 23:60:00'", kUnknown + "2018-07-31 23:60:00"},
        {"'2018-07-32'", kUnknown + "2018-07-32"},
        {"'+45000'", kUnknown + "+45000"},
        {"'1E-5'", kUnknown + "1E-5"},
        {"'45 000'", kUnknown + "45 000"},
        {"'tomorrow'", kUnknown + "tomorrow"},
        {"'1E10'", kInternal},    // past the year 9999
        {"'1E400'", kInternal},   // beyond a double
        {"'.'", kInternal},       // passes the numeric filter, converts to nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(db.Value(QString("SELECT datefmt(%1, '')").arg(c.value)), c.error) << c.value;
}
