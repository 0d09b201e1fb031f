// similarity(a, b) and similar(a, b, threshold): a positional likeness score.
#include "StdSQLite3Functions.h"
#include "StdSQLite3FuncArgs.h"

using namespace sqlfunc;

namespace {

// Keyed by the character of the first text; lists the characters of the second
// text that count as look-alikes. Not symmetric.
struct LookAlike {
    // Upper case for letters, since both texts go through prepare first.
    char16_t key;
    // Ends with a zero character, which stops the loop in looksAlike.
    const char16_t* alikes;
};

// Each key may have one row only, as looksAlike stops at the first that fits. The direction
// matters: the row of 2 lists 9, but the row of 9 does not list 2.
const LookAlike kLookAlikes[] = {
    {u'1', u"!7IL"},   {u'2', u"9?LZ"},   {u'3', u"8BE"},     {u'4', u"AH"},    {u'5', u"8S"},
    {u'6', u"8CG"},    {u'7', u"/19TZ"},  {u'8', u"%0369B"},  {u'9', u"7?PQ"},  {u'0', u"8CDOQ"},
    {u'B', u"38D"},    {u'A', u"4@D"},    {u'C', u"0DEGO"},   {u'D', u"0ABDO"}, {u'E', u"3CF"},
    {u'F', u"ET"},     {u'G', u"6CQ"},    {u'H', u"4N"},      {u'I', u"!1JL"},  {u'J', u"I"},
    {u'K', u"X"},      {u'L', u"!12I"},   {u'N', u"H"},       {u'O', u"0CDQ"},  {u'P', u"9D"},
    {u'Q', u"0DGO"},   {u'S', u"$%5"},    {u'T', u"7FI"},     {u'U', u"VY"},    {u'V', u"U"},
    {u'X', u"*K"},     {u'Y', u"7V"},     {u'Z', u"/27?"},    {u'!', u"1IL"},   {u'/', u"7Z\\"},
    {u'\\', u"/S"},    {u'%', u"$&8S"},   {u'$', u"%S"},      {u'&', u"%@"},    {u'~', u"-="},
    {u'-', u"=~"},     {u'=', u"-~"},     {u'@', u"&A"},
};

bool looksAlike(char16_t first, char16_t second)
{
    for (const LookAlike& row : kLookAlikes) {
        if (row.key != first)
            continue;
        for (const char16_t* p = row.alikes; *p; ++p)
            if (*p == second)
                return true;
        return false;
    }
    return false;
}

// Strips blanks and control characters from both ends and raises only a-z; a letter such as é
// keeps its case.
QString prepare(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    QString r = s.mid(b, e - b);
    for (QChar& c : r)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return r;
}

// Needs i within both texts. The first test that holds decides: 4 for equal characters, less for
// one found next to or two places from i in the other text.
int points(const QString& s1, const QString& s2, qsizetype i)   // i is 1-based
{
    const qsizetype L1 = s1.size(), L2 = s2.size();
    auto a = [&](qsizetype k) { return s1[k - 1]; };
    auto b = [&](qsizetype k) { return s2[k - 1]; };
    if (a(i) == b(i))
        return 4;
    // The character stands on both sides of i in the other text: "XAX" against "AXA" at i = 2.
    if (i > 1 && i < L2 && a(i) == b(i - 1) && a(i) == b(i + 1))
        return 3;
    if (i > 1 && i < L1 && b(i) == a(i - 1) && b(i) == a(i + 1))
        return 3;
    if ((i > 1 && a(i) == b(i - 1)) || (i < L2 && a(i) == b(i + 1)))
        return 2;
    if ((i > 1 && b(i) == a(i - 1)) || (i < L1 && b(i) == a(i + 1)))
        return 2;
    if ((i > 2 && a(i) == b(i - 2)) || (i < L2 - 1 && a(i) == b(i + 2)))
        return 1;
    if ((i > 2 && b(i) == a(i - 2)) || (i < L1 - 1 && b(i) == a(i + 2)))
        return 1;
    // Tried last, so a pair that already earned 1 by distance is not raised to 2.
    if (looksAlike(a(i).unicode(), b(i).unicode()))
        return 2;
    return 0;
}

// Gives 0 to 1, the points over the 4 possible per compared place, with 1.5 added to the divisor
// per surplus character. "abc" and "abd" give (4+4+2)/12 = 0.83, as D is a look-alike of C; "abc"
// and "abcd" give 12/13.5 = 0.89.
double score(const QString& first, const QString& second)
{
    const QString s1 = prepare(first), s2 = prepare(second);
    const qsizetype L1 = s1.size(), L2 = s2.size();
    const qsizetype m = L1 < L2 ? L1 : L2;
    // Also 0 when both texts are empty, and it avoids a division by zero.
    if (m == 0)
        return 0.0;
    long double total = 0;
    for (qsizetype i = 1; i <= m; ++i)
        total += points(s1, s2, i);
    const long double diff = L1 > L2 ? L1 - L2 : L2 - L1;
    return double(total / (4.0L * m + 1.5L * diff));
}

} // namespace

// User data 0: similar (3 arguments), 1: similarity.
void SQLFuncSimilar(sqlite3_context* Context, int, sqlite3_value** Args)
{
    // No C++ exception may pass into SQLite's C code, so each one becomes an SQL error.
    try {
        const double s = score(TextArg(Args[0]), TextArg(Args[1]));
        // The threshold itself counts as similar. A NULL threshold reads as 0.0, which every score
        // reaches.
        if (UserData(Context) == 1)
            sqlite3_result_double(Context, s);
        else
            sqlite3_result_int(Context, sqlite3_value_double(Args[2]) <= s ? 1 : 0);
    } catch (...) {
        ReportSQLFuncError(Context, QStringLiteral("Internal similar() / similarity() function error"));
    }
}
