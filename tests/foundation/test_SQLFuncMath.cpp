// The math functions through a connection: values, types and faults.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include "SqlFuncConnection.h"

namespace {

// This has no "error: " in front because check compares LastError, not the result of Value.
const QString kMathError = "DB Error: Internal Math function error";
const double kInf = std::numeric_limits<double>::infinity();

// Comparing bit patterns makes the match exact and tells 0.0 from -0.0, which compare equal as
// doubles. The copy through memcpy avoids reading a double through a pointer of another type.
quint64 bits(double d)
{
    quint64 b;
    std::memcpy(&b, &d, 8);
    return b;
}

enum Kind { Real, Fails, Int, Text };
struct Case {
    const char* expr;
    Kind kind;
    double value = 0;       // Real and Int
    const char* text = "";  // Text
};

// The expected kind decides which fields of the connection are compared. A failed ASSERT leaves
// only this function, so the caller's loop goes on with the next case.
void check(SqlFuncConnection& db, const Case& c)
{
    const QString sql = QStringLiteral("SELECT ") + QString::fromUtf8(c.expr);
    const bool ok = db.Run(sql);
    switch (c.kind) {
    case Fails:
        EXPECT_FALSE(ok) << c.expr;
        EXPECT_EQ(db.LastError, kMathError) << c.expr;
        return;
    case Real:
        ASSERT_TRUE(ok) << c.expr << ": " << db.LastError;
        EXPECT_EQ(db.Type, SQLITE_FLOAT) << c.expr;
        EXPECT_EQ(bits(db.Double), bits(c.value)) << c.expr << " gave " << db.Double << " not " << c.value;
        return;
    case Int:
        ASSERT_TRUE(ok) << c.expr << ": " << db.LastError;
        EXPECT_EQ(db.Type, SQLITE_INTEGER) << c.expr;
        // Integers are compared through the double that Run keeps, which is exact up to 2^53.
        EXPECT_EQ(db.Double, c.value) << c.expr;
        return;
    case Text:
        ASSERT_TRUE(ok) << c.expr << ": " << db.LastError;
        EXPECT_EQ(db.Type, SQLITE_TEXT) << c.expr;
        EXPECT_EQ(db.Text, QString::fromUtf8(c.text)) << c.expr;
        return;
    }
}

} // namespace

TEST(SQLFuncMath, ConstantsBitExact)
{
    SqlFuncConnection db;
    // The patterns are the full 64 bits: minfloat() is the smallest subnormal number, not the
    // smallest normal one, and maxfloat() the largest finite double.
    struct { const char* expr; quint64 pattern; } cases[] = {
        {"pi()", 0x400921FB54442D18ull}, {"e()", 0x4005BF0A8B145769ull},
        {"minfloat()", 0x0000000000000001ull}, {"maxfloat()", 0x7FEFFFFFFFFFFFFFull},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(db.Run(QStringLiteral("SELECT ") + c.expr)) << c.expr << db.LastError;
        EXPECT_EQ(bits(db.Double), c.pattern) << c.expr;
    }
}

// Overflow is a fault but underflow is not: exp(710) fails while exp(-800) gives 0.0. NULL counts
// as 0, so sqrt(NULL) is 0.0 and inv(NULL) fails. Text counts by its leading number, which makes
// sqrt('9abc') 3.0.
TEST(SQLFuncMath, OneArgument)
{
    SqlFuncConnection db;
    // The poles differ: arcsec(0) and arccosec(0) return infinity, while cosec(0) and cot(0) fail.
    // The rounding functions fail outside the signed 64-bit range, so 1e19 is refused and 3e9
    // shows that 32 bits are not the bound. ceil(-0.5) must give positive zero.
    const Case cases[] = {
        {"minfloat()/2", Real, 0.0},
        {"power(maxfloat(),2)", Fails}, {"sqr(1e200)", Fails}, {"exp(710)", Fails},
        {"sqr(-3)", Real, 9.0}, {"exp(0)", Real, 1.0}, {"exp(-800)", Real, 0.0},
        {"sign(0)", Text, 0, "+"}, {"sign(NULL)", Text, 0, "+"}, {"sign(-0.0001)", Text, 0, "-"},
        {"typeof(sign(5))", Text, 0, "text"},
        {"sqrt(NULL)", Real, 0.0}, {"sqrt(4)", Real, 2.0}, {"sqrt(-1)", Fails}, {"sqrt('9abc')", Real, 3.0},
        {"inv(NULL)", Fails}, {"inv(4)", Real, 0.25},
        {"loge(1)", Real, 0.0}, {"loge(0)", Fails}, {"loge(-1)", Fails},
        {"lognxp1(0)", Real, 0.0}, {"lognxp1(-1)", Fails},
        {"log10(1000)", Real, 3.0}, {"log10(0)", Fails}, {"log2(8)", Real, 3.0}, {"log2(-2)", Fails},
        {"fract(-2.75)", Real, -0.75}, {"fract(1e300)", Real, 0.0},
        {"arccot(0)", Real, M_PI / 2}, {"arcsec(0)", Real, kInf}, {"arccosec(0)", Real, kInf},
        {"arcsec(0.5)", Fails}, {"arccosec(-0.5)", Fails}, {"arcsec(1)", Real, 0.0},
        {"arcsin(1)", Real, M_PI / 2}, {"arcsin(1.5)", Fails}, {"arccos(-1)", Real, M_PI}, {"arccos(2)", Fails},
        {"cosec(0)", Fails}, {"cot(0)", Fails}, {"sec(0)", Real, 1.0}, {"cos(0)", Real, 1.0},
        {"degtorad(180)", Real, M_PI}, {"radtodeg(pi())", Real, 180.0}, {"gradtorad(200)", Real, M_PI},
        {"radtograd(pi())", Real, 200.0}, {"radtocycle(pi())", Real, 0.5}, {"cycletorad(0.5)", Real, M_PI},
        {"ceil(2.1)", Real, 3.0}, {"floor(-2.5)", Real, -3.0}, {"ceil(-0.5)", Real, 0.0},
        {"ceil(2.0)", Real, 2.0}, {"floor(2.0)", Real, 2.0},
        {"ceil(3e9)", Real, 3000000000.0}, {"floor(-3e9)", Real, -3000000000.0},
        {"ceil(1e19)", Fails}, {"floor(-9223372036854775808.0)", Fails},
        {"trunc(3e9)", Real, 3000000000.0}, {"trunc(-2.7)", Real, -2.0}, {"trunc(2.57)", Real, 2.0},
        {"trunc(1e19)", Fails},
    };
    for (const Case& c : cases)
        check(db, c);
}

// div and remainder cut both operands to integers first and drop their signs. So div(7.9,2.9) is
// 7/2 = 3, remainder(-7,2) is 1, and div(7,0.5) fails because its divisor becomes 0.
TEST(SQLFuncMath, TwoAndThreeArguments)
{
    SqlFuncConnection db;
    // trunc with digits tolerates binary rounding: 0.29*100 is slightly below 29, yet
    // trunc(0.29,2) stays 0.29. In the same way 1.9999996 becomes 2.0, but 1.9999989 becomes 1.0.
    // The sign of the digit count is ignored, so -2 works as 2. hypot must not square its
    // arguments directly, since 1e300 squared overflows. A tolerance of 0 in iszero selects a
    // default lying between 0.5e-12 and 2e-12.
    const Case cases[] = {
        {"div(7,0.5)", Fails}, {"remainder(10,3)", Real, 1.0}, {"div(-10,-3)", Real, 3.0},
        {"div(7.9,2.9)", Real, 3.0}, {"div(-7,2)", Real, 3.0}, {"remainder(-7,2)", Real, 1.0},
        {"div(1e19,2)", Fails}, {"remainder(5,0)", Fails},
        {"log(2,8)", Real, 3.0}, {"log(1,8)", Fails}, {"log(0,8)", Fails}, {"log(2,0)", Fails},
        {"power(2,-2)", Real, 0.25}, {"power(0,0)", Real, 1.0}, {"power(0,0.5)", Real, 0.0},
        {"power(0,-0.5)", Real, 0.0}, {"power(0,-1)", Fails}, {"power(-8,3)", Real, -512.0},
        {"power(-8,1.0/3)", Fails}, {"power(4,0.5)", Real, 2.0}, {"power(10,400)", Fails},
        {"trunc(2.57,1)", Real, 2.5}, {"trunc(-2.57,1)", Real, -2.5}, {"trunc(0.29,2)", Real, 0.29},
        {"trunc(1.9999996,0)", Real, 2.0}, {"trunc(1.9999989,0)", Real, 1.0},
        {"trunc(123.456,-2)", Real, 123.45}, {"trunc(5,19)", Real, 5.0}, {"trunc(1e5,18)", Fails},
        {"trunc(1e19,2)", Real, 1e19}, {"trunc(0,5)", Real, 0.0},
        {"hypot(3,4)", Real, 5.0}, {"hypot(1e300,1e300)", Real, double(1e300L * std::sqrt(2.0L))},
        {"hypot(0,0)", Real, 0.0}, {"hypot(-3,0)", Real, 3.0},
        {"iszero(0.5e-12,0)", Int, 1}, {"iszero(0.1,0.2)", Int, 1}, {"iszero(0.1,-1)", Int, 0},
        {"iszero(2e-12,0)", Int, 0},
        {"iscloseto(1,1.00000000000000001,0)", Int, 1}, {"iscloseto(1,1.001,0.01)", Int, 1},
        {"iscloseto(1,1.001,0)", Int, 0},
    };
    for (const Case& c : cases)
        check(db, c);
}

// Each failing statement is followed by a valid one on the same connection. Floating-point
// exception flags stay set until cleared, so a flag left by the overflow or the division by zero
// would make the next call fail.
TEST(SQLFuncMath, FlagsClearedPerCall)
{
    SqlFuncConnection db;
    EXPECT_FALSE(db.Run("SELECT sqr(1e200)"));
    EXPECT_EQ(db.Value("SELECT sqrt(4)"), "2.0");
    EXPECT_FALSE(db.Run("SELECT inv(0)"));
    EXPECT_EQ(db.Value("SELECT loge(1)"), "0.0");
    // One statement: a fault in one row fails it, the next statement runs clean.
    EXPECT_FALSE(db.Run("SELECT sum(inv(value)) FROM (SELECT 1 AS value UNION ALL SELECT 0)"));
    EXPECT_EQ(db.Value("SELECT hypot(3,4)"), "5.0");
}
