// SQL body of datefmt: a date, a date and time or a day serial, formatted.
#include "StdSQLite3Functions.h"
#include "StdSQLite3FuncArgs.h"
#include "StdToolsText.h"
#include "SysUtils.h"

#include <stdexcept>

using namespace sqlfunc;

namespace {

const QString kDefaultDateFormat = QStringLiteral("yyyy\"-\"mm\"-\"dd");

// Units From..From+Len-1 (1-based) of S as an integer within Lo..Hi.
bool DateField(const QString& S, int From, int Len, int Lo, int Hi, int& V)
{
    return TryStrToInt(S.mid(From - 1, Len), V) && V >= Lo && V <= Hi;
}

// "yyyy-mm-dd" or "yyyy-mm-dd hh:nn:ss", the separators not looked at. A day past the
// month's end rolls into the next month; second 60 carries into the minute, hour and day.
bool ReadDateText(const QString& S, double& DT)
{
    int year = 0, month = 0, day = 0, hour = 0, min = 0, sec = 0;
    if (!DateField(S, 1, 4, 1, 9998, year) || !DateField(S, 6, 2, 1, 12, month) ||
        !DateField(S, 9, 2, 1, 31, day))
        return false;
    if (S.size() == 19 && (!DateField(S, 12, 2, 0, 23, hour) || !DateField(S, 15, 2, 0, 59, min) ||
                           !DateField(S, 18, 2, 0, 60, sec)))
        return false;
    if (sec == 60) { sec = 0; ++min; }
    if (min == 60) { min = 0; ++hour; }
    if (hour > 23) { hour = 0; ++day; }
    const double date = EncodeDate(year, month, 1) + (day - 1);
    const double time = EncodeTime(hour, min, sec, 0);
    // before 1899-12-30 the days count back and the time of day forward
    DT = date < 0 ? date - time : date + time;
    return true;
}

// A day serial: the text equals its own numeric filter ("-", digits, ".", "E").
bool ReadDaySerial(const QString& S, double& DT)
{
    if (S.isEmpty() || ExtractNumberStr(S) != S) return false;
    bool ok = false;
    DT = S.toDouble(&ok);
    if (!ok) throw std::range_error("day serial");
    return true;
}

}  // namespace

void SQLFuncDateFmt(sqlite3_context* Context, int, sqlite3_value** Args)
{
    try {
        const QString value = Trim(TextArg(Args[0]));
        QString format = Trim(TextArg(Args[1]));
        if (format.isEmpty()) format = kDefaultDateFormat;
        double dt = 0;
        const bool known = (value.size() == 19 || value.size() == 10) ? ReadDateText(value, dt)
                                                                     : ReadDaySerial(value, dt);
        if (!known) {
            ReportSQLFuncError(Context, QStringLiteral("datefmt() - Unknown date value: ") + value);
            return;
        }
        QString out;
        if (!TryFormatDateTime(format, dt, out)) throw std::range_error("date out of range");
        ResultText(Context, out);
    } catch (...) {
        ReportSQLFuncError(Context, QStringLiteral("Internal datefmt() function error"));
    }
}
