// The math SQL functions. Each call computes in extended precision with the
// floating-point flags cleared first; invalid operation, division by zero or
// overflow (also at the final conversion to double) fails the call.
#include "StdSQLite3Functions.h"
#include "StdSQLite3FuncArgs.h"

#include <cfenv>
#include <cmath>
#include <limits>

using namespace sqlfunc;

namespace {

// Computes the math SQL functions in long double. Apart from the constants, an entry function
// clears the floating-point flags, reads its arguments through argument and picks the operation by
// the number UserData gives. Numeric results then go to finish, which rounds to double and tests
// the flags, while yes/no and sign answers are set directly. A bad input throws MathFault from the
// helper that meets it, and the entry function turns whatever is thrown into one common SQL error.
struct MathFault {};

[[noreturn]] void fault() { throw MathFault(); }

constexpr long double kTwoPow63 = 9223372036854775808.0L;
constexpr long double kPiOver180 = 0.0174532925199432957691L;
constexpr long double k180OverPi = 57.2957795130823208767L;
constexpr long double kPiOver200 = 0.0157079632679489661919L;
constexpr long double k200OverPi = 63.6619772367581343055L;
constexpr long double kTwoPi = 6.28318530717958647703L;
constexpr long double kHalfPi = 1.57079632679489661923L;
constexpr long double kLog2E = 1.44269504088896340736L;
constexpr long double kTiny = 1e-12L;
// Inexact and underflow are left out: nearly every rounding raises inexact, and a result too small
// for a double may simply become 0.
constexpr int kFaults = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// A volatile read after the flags are cleared keeps the computation behind it.
long double argument(sqlite3_value* v)
{
    // SQLite converts NULL and text without a leading number to 0.0, so such an argument is
    // computed as 0 and does not make the result NULL.
    volatile long double x = sqlite3_value_double(v);
    return x;
}

qint64 truncToInt64(long double x)
{
    // The negated comparison also catches NaN, for which every ordering test is false. Casting a
    // value outside the 64-bit range would be undefined behaviour.
    if (!(std::fabs(x) < kTwoPow63))
        fault();
    return qint64(x);
}

// Rounds to double once; a fault raised anywhere in the call fails it.
double finish(long double r)
{
    volatile long double vr = r;
    // The narrowing can overflow by itself: with an 80-bit long double, 1e300 squared is a valid
    // 1e600 there but raises FE_OVERFLOW here, so the flags are tested only after this line.
    volatile double d = double(vr);
    if (std::fetestexcept(kFaults))
        fault();
    return d;
}

long double checkedInverse(long double x)
{
    if (x == 0)
        fault();
    return 1.0L / x;
}

long double arcsin(long double x)
{
    if (std::fabs(x) > 1)
        fault();
    // The product (1 + x) * (1 - x) keeps digits that 1 - x * x would lose when x is close to 1 or
    // -1.
    return std::atan2(x, std::sqrt((1 + x) * (1 - x)));
}

long double arccos(long double x)
{
    if (std::fabs(x) > 1)
        fault();
    return std::atan2(std::sqrt((1 + x) * (1 - x)), x);
}

long double power(long double x, long double y)
{
    // Whole exponents up to 2147483647 are done by repeated squaring, which also allows a negative
    // base. For 2^10 the bits of 10 are 1010: b runs 2, 4, 16, 256 and r takes 4 * 256 = 1024. An
    // exponent of 0 gives 1 for any base, 0 included.
    if (y == std::trunc(y) && std::fabs(y) <= 2147483647.0L) {
        quint32 n = quint32(std::fabs(y));
        long double r = 1, b = x;
        while (n) {
            if (n & 1)
                r *= b;
            n >>= 1;
            // No squaring after the last bit: the unused square could overflow and set a flag that
            // finish would take for a fault.
            if (n)
                b *= b;
        }
        return y < 0 ? checkedInverse(r) : r;
    }
    if (x == 0)
        return 0;
    if (x < 0)
        fault();
    return std::exp2(y * std::log2(x));
}

long double truncDecimals(long double x, long double y)
{
    const qint64 n = truncToInt64(std::fabs(y));
    // With more than 18 places, or a value this large, there is nothing to cut and x comes back
    // unchanged. The sign of y has been dropped, so -2 means 2 places.
    if (n > 18 || std::fabs(x) >= 9223372036854775807.0L)
        return x;
    long double p = 1;
    for (qint64 i = 0; i < n; ++i)
        p *= 10;   // exact: 10^18 fits the 64-bit mantissa
    // Shifting by just under a half towards zero turns rounding to nearest into truncation, yet
    // forgives tiny binary errors. For 2.789 with 2 places, 278.9 becomes 278.400001, then 278,
    // then 2.78; an exact 278 becomes 277.500001 and still rounds to 278.
    const long double d = x == 0 ? 0.0L : x > 0 ? -(long double)0.499999 : (long double)0.499999;
    const long double scaled = x * p + d;
    if (!(std::fabs(scaled) < kTwoPow63))
        fault();
    const long double t = std::nearbyint(scaled);   // ties to even
    if (!(std::fabs(t) < kTwoPow63))
        fault();
    return (long double)qint64(t) / p;
}

void reportFault(sqlite3_context* Context)
{
    ReportSQLFuncError(Context, QStringLiteral("Internal Math function error"));
}

} // namespace

void SQLFuncMathConst(sqlite3_context* Context, int, sqlite3_value**)
{
    switch (UserData(Context)) {
    case 0: sqlite3_result_double(Context, 3.141592653589793); break;
    case 1: sqlite3_result_double(Context, double(std::exp(1.0L))); break;
    case 2: sqlite3_result_double(Context, std::numeric_limits<double>::denorm_min()); break;
    case 3: sqlite3_result_double(Context, std::numeric_limits<double>::max()); break;
    default: reportFault(Context); break;
    }
}

void SQLFuncMath1(sqlite3_context* Context, int, sqlite3_value** Args)
{
    try {
        // The flags are sticky: one left by earlier work on this thread would fail a correct call.
        std::feclearexcept(FE_ALL_EXCEPT);
        const long double x = argument(Args[0]);
        long double r = 0;
        switch (UserData(Context)) {
        case 0: r = x * x; break;
        case 1: if (x < 0) fault(); r = std::sqrt(x); break;
        case 2: r = x * kPiOver180; break;
        case 3: r = x * k180OverPi; break;
        case 4: r = x * kPiOver200; break;
        case 5: r = x * k200OverPi; break;
        case 6: r = x / kTwoPi; break;
        case 7: r = x * kTwoPi; break;
        case 8: if (x <= 0) fault(); r = std::log2(x) / kLog2E; break;
        case 9: if (x <= -1) fault(); r = std::log1p(x); break;
        case 10: if (x <= 0) fault(); r = std::log10(x); break;
        case 11: if (x <= 0) fault(); r = std::log2(x); break;
        case 12: r = std::sin(x); break;
        case 13: r = std::cos(x); break;
        case 14: r = std::tan(x); break;
        case 15: r = checkedInverse(std::tan(x)); break;
        case 16: r = checkedInverse(std::cos(x)); break;
        case 17: r = checkedInverse(std::sin(x)); break;
        case 18:
        case 19: {
            // Ceiling (18) and floor (19) correct the truncated value by its remainder. For -2.5,
            // t is -2 and rest is -0.5, so 18 gives -2 and 19 gives -3. Values beyond the 64-bit
            // range fail.
            const qint64 t = truncToInt64(x);
            const long double rest = x - (long double)t;
            r = (long double)t;
            if (UserData(Context) == 18 && rest > 0)
                r += 1;
            if (UserData(Context) == 19 && rest < 0)
                r -= 1;
            break;
        }
        case 20: r = checkedInverse(x); break;
        case 21: ResultText(Context, x < 0 ? QStringLiteral("-") : QStringLiteral("+")); return;
        case 22: r = arcsin(x); break;
        case 23: r = arccos(x); break;
        case 24: r = std::atan(x); break;
        // Near zero the limit is returned directly, as 1.0L / x would raise the division flag at
        // 0.
        case 25: r = std::fabs(x) <= kTiny ? kHalfPi : std::atan(1.0L / x); break;
        case 26:
        case 27:
            if (std::fabs(x) <= kTiny) {
                sqlite3_result_double(Context, std::numeric_limits<double>::infinity());
                return;
            }
            if (std::fabs(x) < 1)
                fault();
            r = UserData(Context) == 26 ? arccos(1.0L / x) : arcsin(1.0L / x);
            break;
        // The fraction keeps the sign of x: -2.75 gives -0.75.
        case 28: r = x - std::trunc(x); break;
        case 29: r = (long double)truncToInt64(x); break;
        case 30: r = std::exp(x); break;
        default: fault();
        }
        sqlite3_result_double(Context, finish(r));
    } catch (...) {
        // No exception may pass from here into SQLite, which is C code.
        reportFault(Context);
    }
}

void SQLFuncMath2(sqlite3_context* Context, int, sqlite3_value** Args)
{
    try {
        std::feclearexcept(FE_ALL_EXCEPT);
        const long double x = argument(Args[0]);
        const long double y = argument(Args[1]);
        long double r = 0;
        switch (UserData(Context)) {
        case 0:
        case 1: {
            // Sign and fraction are dropped before dividing: -7.9 and 2 become 7 and 2, giving
            // quotient 3 and remainder 1.
            const quint64 a = quint64(truncToInt64(std::fabs(x)));
            const quint64 b = quint64(truncToInt64(std::fabs(y)));
            if (b == 0)
                fault();
            r = (long double)(UserData(Context) == 0 ? a / b : a % b);
            break;
        }
        case 2: {
            const long double a = std::fabs(x), b = std::fabs(y);
            // Dividing by the larger side keeps the squares small. For 3 and 4, m is 4 and the
            // result is 4 * sqrt(1 + 0.5625) = 5; two zeros are caught first because n / m would
            // be 0 / 0.
            const long double m = a > b ? a : b, n = a > b ? b : a;
            r = m == 0 ? 0.0L : m * std::sqrt(1 + (n / m) * (n / m));
            break;
        }
        case 3:
            if (x == 1 || x <= 0 || y <= 0)
                fault();
            r = std::log2(y) / std::log2(x);
            break;
        case 4: r = power(x, y); break;
        case 5: {
            // A tolerance of 0 stands for the default kTiny. A negative one is used as given, and
            // then no x passes.
            const long double tolerance = y == 0 ? kTiny : y;
            sqlite3_result_int(Context, std::fabs(x) <= tolerance ? 1 : 0);
            return;
        }
        case 6: r = truncDecimals(x, y); break;
        default: fault();
        }
        sqlite3_result_double(Context, finish(r));
    } catch (...) {
        reportFault(Context);
    }
}

void SQLFuncIsCloseTo(sqlite3_context* Context, int, sqlite3_value** Args)
{
    try {
        std::feclearexcept(FE_ALL_EXCEPT);
        const long double a = argument(Args[0]);
        const long double b = argument(Args[1]);
        const long double eps = argument(Args[2]);
        const long double tolerance = eps == 0 ? 1e-16L : eps;
        sqlite3_result_int(Context, std::fabs(a - b) <= tolerance ? 1 : 0);
    } catch (...) {
        reportFault(Context);
    }
}
