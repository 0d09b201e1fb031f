/*
 * Pins down the text routines by their results: removing and replacing characters, stripping SQL
 * comments, reading and writing numbers, shortening, similarity, cell references, clamping and
 * dates. Most tests are tables, some holding results computed as the table is built and others
 * holding inputs or operations that a loop runs. Bad input is mostly answered with a fallback such
 * as 0 or an empty string, and the tables record which one. The routines need no set-up, except
 * that DateToStrDef remembers its default pattern between calls.
 */
#include <gtest/gtest.h>
#include "StdToolsText.h"
#include "StdToolsCSV.h"
#include "StdToolsLists.h"

namespace {
std::string S(const QString& s) { return s.toStdString(); }
const QString CRLF = QStringLiteral("\r\n");
}

TEST(TextRoutines, CharacterRemoval)
{
    // U+00A0 counts as white space and is removed, while U+00FF, the last Latin-1 character, is a
    // letter and must stay.
    const QString nbsp(QChar(0xA0)), yuml(QChar(0xFF));
    struct Case { const char* what; QString got, want; };
    // A run of white space becomes one character, even when a converted tab meets a blank that was
    // already there. IntToStrPad fills in front of the sign, hence "00-42", and never shortens a
    // number that is too wide. Int64ToHexStr gives an empty text for 0 and for negative values.
    const Case cases[] = {
        {"RemoveQuoteChars", RemoveQuoteChars("a\"b'c`d"), "abcd"},
        {"RemoveSpaces", RemoveSpaces(" a b\tc "), "ab\tc"},
        {"RemoveWhiteSpace", RemoveWhiteSpace("\ta" + nbsp + "b"), "ab"},
        {"RemoveWhiteSpace keeps U+0020 and U+00FF", RemoveWhiteSpace(" x" + yuml + QChar(0xFEFF) + QChar(0x2009)),
         " x" + yuml},
        {"CompactWhiteSpace CR LF runs", CompactWhiteSpace("a\r\n\r\nb", u','), "a,b"},
        {"CompactWhiteSpace blanks", CompactWhiteSpace("a  b", u' '), "a b"},
        {"CompactWhiteSpace keeps U+00FF", CompactWhiteSpace("a" + yuml + "  b", u' '), "a" + yuml + " b"},
        {"CompactWhiteSpace joins made and present", CompactWhiteSpace("a\t b", u' '), "a b"},
        {"AlphaNumOnly", AlphaNumOnly(QString::fromUtf8("a-b 1_é!Z")), "ab 1Z"},
        {"ProperCase", ProperCase("hELLO wORLD  x-ray 1st"), "Hello World  X-ray 1st"},
        {"PadRightStr pad", PadRightStr("ab", 4, u'.'), "ab.."},
        {"PadRightStr cut", PadRightStr("abcdef", 3, u'.'), "abc"},
        {"PadRightStr negative", PadRightStr("abc", -5, u'.'), ""},
        {"IntToStrPad", IntToStrPad(5, u'0', -42), "00-42"},
        {"IntToStrPad wider", IntToStrPad(2, u'0', 12345), "12345"},
        {"Int64ToHexStr", Int64ToHexStr(48879), "BEEF"},
        {"Int64ToHexStr 0", Int64ToHexStr(0), ""},
        {"Int64ToHexStr negative", Int64ToHexStr(-1), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    // The requested length is capped, so asking for 70000 gives 65536 characters.
    EXPECT_EQ(PadRightStr("", 70000, u'x').size(), 65536);
}

TEST(TextRoutines, InPlaceEdits)
{
    struct Case { const char* what; QString s; std::function<void(QString&)> op; QString want; };
    // DeleteAllStr goes on until nothing matches: "aabb" loses its middle "ab", the outer letters
    // meet and go too. ReplaceAllStr must not search what it has put in, or replacing "x" by "xx"
    // would never end. For RemoveDelimited, "EOL" in any case means a CR, an LF or the pair, and
    // the break is removed with the comment; a missing or empty closing mark cuts to the end of
    // the text.
    const Case cases[] = {
        {"DeleteAllStr pieces that meet", "aabb", [](QString& s) { DeleteAllStr("ab", s); }, ""},
        {"DeleteAllStr empty sub", "abc", [](QString& s) { DeleteAllStr("", s); }, "abc"},
        {"DeleteChars", "a-b_c-", [](QString& s) { DeleteChars("-_", s); }, "abc"},
        {"KeepChars", "a1b2c3", [](QString& s) { KeepChars(s, "123"); }, "123"},
        {"KeepChars empty allowed", "abc", [](QString& s) { KeepChars(s, ""); }, "abc"},
        {"ReplaceAllStr", "a.b.c", [](QString& s) { ReplaceAllStr(s, ".", "..", false); }, "a..b..c"},
        {"ReplaceAllStr never searches New", "xx", [](QString& s) { ReplaceAllStr(s, "x", "xx", false); }, "xxxx"},
        {"ReplaceAllStr case-blind", "Select sELECT", [](QString& s) { ReplaceAllStr(s, "select", "S", true); }, "S S"},
        {"ReplaceAllStr case-sensitive", "Aa", [](QString& s) { ReplaceAllStr(s, "a", "-", false); }, "A-"},
        {"ReplaceAllStr ASCII fold only", QString::fromUtf8("é É"), [](QString& s) { ReplaceAllStr(s, QString::fromUtf8("é"), "e", true); },
         QString::fromUtf8("e É")},
        {"RemoveDelimited line comment", "a -- x\r\nb", [](QString& s) { RemoveDelimited("--", "EOL", s); }, "a b"},
        {"RemoveDelimited line comment at end", "a -- x", [](QString& s) { RemoveDelimited("--", "eol", s); }, "a "},
        {"RemoveDelimited LF only", "a --x\nb --y\nc", [](QString& s) { RemoveDelimited("--", "EOL", s); }, "a b c"},
        {"RemoveDelimited CR only", "a --x\rb", [](QString& s) { RemoveDelimited("--", "EOL", s); }, "a b"},
        {"RemoveDelimited unclosed block", "x /* never closed", [](QString& s) { RemoveDelimited("/*", "*/", s); }, "x "},
        {"RemoveDelimited overlapping marks", "x/*/y", [](QString& s) { RemoveDelimited("/*", "*/", s); }, "xy"},
        {"RemoveDelimited repeated", "a/*1*/b/*2*/c", [](QString& s) { RemoveDelimited("/*", "*/", s); }, "abc"},
        {"RemoveDelimited mark across the join", "-/*x*/-y\r\nz", [](QString& s) { RemoveDelimited("--", "EOL", s); RemoveDelimited("/*", "*/", s); }, "--y\r\nz"},
        {"RemoveDelimited empty close", "a(b", [](QString& s) { RemoveDelimited("(", "", s); }, "a"},
    };
    for (const Case& c : cases) {
        // The operations change their argument, so they work on a copy of the constant table
        // entry.
        QString s = c.s;
        c.op(s);
        EXPECT_EQ(s, c.want) << c.what;
    }
    // join made by the removal itself
    QString s = "-/*x*/-a\r\nb";
    // Removing the block first joins two hyphens into a new "--", which the second call then
    // treats as a line comment. In the opposite order, as in the table above, the joined mark
    // survives.
    RemoveDelimited("/*", "*/", s);
    RemoveDelimited("--", "EOL", s);
    EXPECT_EQ(s, QString("b"));
}

TEST(TextRoutines, StripCommentsFromSQL)
{
    struct Case { QString in, out; };
    const Case cases[] = {
        {"SELECT 1 -- note" + CRLF + "FROM t", "SELECT 1 FROM t"},
        {"SELECT /* a */ 1 // x" + CRLF + "y", "SELECT  1 y"},
        {"SELECT '--x' AS a" + CRLF + "FROM t", "SELECT 'FROM t"},   // a mark in a literal counts
        {"/* a -- b" + CRLF + " */ x", " x"},                        // the line comment goes first
        {"/* a -- b */ x" + CRLF + "y", ""},                          // cut at the unclosed block comment
    };
    for (const Case& c : cases) EXPECT_EQ(StripCommentsFromSQL(c.in), c.out) << S(c.in);
}

TEST(TextRoutines, NumbersFromText)
{
    struct FloatCase { const char* in; double v; };
    // Characters that don't belong to a number are skipped, not treated as its end: "12 345" reads
    // as 12345, "1,5" as 15 and "0x10" as 010, which is 10. Values too large for a double give 0,
    // as do "inf" and "nan".
    const FloatCase floats[] = {
        {" 2.5e3 ", 2500}, {"12 345", 12345}, {"x", 0}, {"inf", 0}, {"0x10", 10}, {"-12.5kg", -12.5},
        {".5", 0.5}, {"-3", -3}, {"1e999", 0}, {"", 0}, {"nan", 0}, {"1,5", 15}, {"3e", 3},
    };
    for (const FloatCase& c : floats) EXPECT_DOUBLE_EQ(StrToFloatSafe(c.in), c.v) << c.in;

    struct IntCase { const char* in; int v; qint64 v64; };
    // Fractions are cut towards zero. StrToIntSafe keeps the low 32 bits of the 64-bit result, so
    // 4294967295 becomes -1 and 4294967296 becomes 0, while 1e19 does not fit 64 bits and gives 0
    // in both.
    const IntCase ints[] = {
        {"4294967295", -1, 4294967295LL}, {"3.9", 3, 3}, {"-3.9", -3, -3}, {"abc", 0, 0},
        {"1e19", 0, 0}, {"-9223372036854775808", 0, std::numeric_limits<qint64>::min()}, {"4294967296", 0, 4294967296LL},
    };
    for (const IntCase& c : ints) {
        EXPECT_EQ(StrToIntSafe(c.in), c.v) << c.in;
        EXPECT_EQ(StrToInt64Safe(c.in), c.v64) << c.in;
    }

    struct ExtractCase { const char* in; const char* out; };
    // The first decimal point and the first exponent mark are kept and later ones dropped:
    // "a1b2.3.4" gives "12.34" and "1e5e6" gives "1E56". An exponent without digits is left off,
    // and a text without digits gives "0".
    const ExtractCase extracts[] = {
        {"-12.5kg", "-12.5"}, {"a1b2.3.4", "12.34"}, {"1,5", "15"}, {"abc", "0"}, {"3e", "3"},
        {"-", "0"}, {"1e5e6", "1E56"}, {"x-1", "-1"},
    };
    for (const ExtractCase& c : extracts) EXPECT_EQ(ExtractNumberStr(c.in), QString(c.out)) << c.in;

    struct NumericCase { QString in; bool yes; };
    // The check looks at the form and does not ask for a digit, so ".", "-" and a single blank
    // pass while an empty text fails. Eighteen nines pass and nineteen do not.
    const NumericCase numerics[] = {
        {"1 234,5", true}, {"-.5", true}, {".", true}, {"-", true}, {" ", true},
        {"1-2", false}, {"--1", false}, {"1.2.3", false}, {"e5", false}, {"", false},
        {QString(18, u'9'), true}, {QString(19, u'9'), false}, {"+1", true}, {"1a", false},
    };
    for (const NumericCase& c : numerics) {
        EXPECT_EQ(IsNumericStr(c.in), c.yes) << S(c.in);
        EXPECT_EQ(IsNumeric(c.in), c.yes) << S(c.in);
    }

    struct HexCase { const char* in; qint64 v; };
    // An invalid character still takes up a digit of value 0, so "1G" is 1 * 16 + 0 = 16. With
    // more than 16 digits the leading ones are shifted out, and 16 F digits fill the 64 bits and
    // read as -1.
    const HexCase hexes[] = {
        {"ff", 255}, {"1G", 16}, {"", 0}, {"FFFFFFFFFFFFFFFF", -1}, {"10000000000000001", 1},
    };
    for (const HexCase& c : hexes) EXPECT_EQ(HexStrToInt64(c.in), c.v) << c.in;
}

TEST(TextRoutines, FormattedNumbersAndCounts)
{
    struct Case { int dec; const char* sep; const char* zero; double v; const char* out; };
    // Halves go to the even neighbour, so 2.5 gives "2" and 3.5 gives "4". A negative dec cuts
    // instead of rounding: 9999.9 gives "9,999". Grouping follows rounding, as 999.999 needs a
    // separator only once it has become 1,000.00.
    const Case cases[] = {
        {2, " ", "", 1234567.891, "1 234 567.89"}, {2, "", "", -2.999, "-3.00"}, {2, "", "none", 0, "none"},
        {0, "", "", 2.5, "2"}, {0, "", "", 3.5, "4"}, {2, "", "", -0.999, "-1.00"}, {2, "", "", 0.004, "0.00"},
        {-1, ",", "", 9999.9, "9,999"}, {0, ",", "", -1234.4, "-1,234"}, {3, ",", "", 123.4567, "123.457"},
        {2, ",", "", 999.999, "1,000.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatNumStr(c.dec, c.sep, c.zero, c.v), QString(c.out)) << c.v << " dec " << c.dec;

    struct CountCase { const char* one; const char* many; const char* zero; qint64 n; const char* neg; const char* out; };
    // An empty zero or negative text falls back to the plural, while a single blank asks for no
    // output at all. The number replaces "%d", but "%%d" is left as it is.
    const CountCase counts[] = {
        {"Index", "Indices", "", 0, "", "Indices"}, {"Index", "Indices", "", 1, "", "Index"},
        {"Index", "Indices", " ", 0, "", ""}, {"%d file", "%d files", "", 5, "", "5 files"},
        {"x", "%%d files", "", 5, "", "%%d files"}, {"x", "y", "", -2, " ", ""}, {"x", "y", "", -2, "", "y"},
        {"x", "y", "", -2, "minus %d", "minus -2"}, {"%d", "y", "", 1, "", "1"},
    };
    for (const CountCase& c : counts)
        EXPECT_EQ(CountStr(c.one, c.many, c.zero, c.n, c.neg), QString(c.out)) << c.many << " " << c.n;
}

TEST(TextRoutines, ShortenAndTrailingNumbers)
{
    struct Case { QString in; int max; QString out; };
    // The three dots count towards max. With 14 there is room for 11 characters, "The quick b",
    // which is cut back to the last blank; with 12 the 9 characters end exactly after a word. A
    // text without blanks is cut inside the word.
    const Case cases[] = {
        {"The quick brown fox jumps", 14, "The quick ..."},
        {"The quick brown fox jumps", 12, "The quick..."},
        {QString(20, u'w'), 12, QString(9, u'w') + "..."},
        {"short", 12, "short"},
        {"abcdefghij", 2, "ab..."},   // MaxLen is at least 5
    };
    for (const Case& c : cases) {
        const QString r = ShortenStr(c.in, c.max);
        EXPECT_EQ(r, c.out) << S(c.in) << " " << c.max;
        EXPECT_LE(r.size(), std::max(c.max, 5)) << S(c.in);
    }

    struct IncCase { QString in; int inc, suffix, min; QString out; };
    // Leading zeros keep the width, and a number may grow by a digit, as Item99 does. Without a
    // number, counting starts from 0 and the result is raised to min. suffix is the count of
    // characters at the end to step over, such as 4 for ".txt"; a negative one, or one longer than
    // the text, has no effect.
    const IncCase incs[] = {
        {"Table9", 1, 0, 0, "Table10"}, {"Col007", 1, 0, 0, "Col008"}, {"Table", 1, 0, 2, "Table2"},
        {"", 1, 0, 1, "1"}, {"Item99", 1, 0, 0, "Item100"},
        {"x" + QString(17, u'1'), 1, 0, 0, "x1" + QString(15, u'1') + "2"},
        {"T_007", 1, 0, 0, "T_008"}, {"a5.txt", 1, 4, 0, "a6.txt"}, {"ab", 3, 5, 0, "ab3"}, {"a5", 1, -2, 0, "a6"},
    };
    for (const IncCase& c : incs)
        EXPECT_EQ(IncTrailingNumber(c.in, c.inc, c.suffix, c.min), c.out) << S(c.in);
}

TEST(TextRoutines, SimilarityAndCells)
{
    const TStringList items = TStringList::FromQStringList({"orders", "customers", "cust_ids"});
    EXPECT_EQ(BestMatchIndex("custmer", items, 0), 1);
    EXPECT_EQ(BestMatchStr("custmer", items, 0), QString("customers"));
    EXPECT_EQ(BestMatchIndex("  ", items, 0), -1);
    EXPECT_EQ(BestMatchIndex("orders", TStringList(), 0), -1);
    // A minimum score that no item reaches gives -1, and BestMatchStr then returns an empty
    // string.
    EXPECT_EQ(BestMatchIndex("custmer", items, 100000), -1);
    EXPECT_EQ(BestMatchStr("zzz", TStringList::FromQStringList({"aaa"}), 1), QString());
    // ties go to the earlier item
    EXPECT_EQ(BestMatchIndex("abc", TStringList::FromQStringList({"ABC", "abc"}), 0), 0);
    EXPECT_DOUBLE_EQ(StrSimilarity("", "abc"), 0);
    // Case and the hyphen do not influence the score, so the two pairs must score the same.
    EXPECT_DOUBLE_EQ(StrSimilarity("a-b", "AB"), StrSimilarity("ab", "ab"));
    EXPECT_GT(StrSimilarity("customer", "customers"), StrSimilarity("customer", "orders"));

    struct CellCase { int col, row; bool ac, ar; const char* out; };
    // Columns are letters without a zero digit: Z is 26, AA is 27, ZZ is 26 * 26 + 26 = 702.
    // Columns and rows are held within 1 to 65535, so 0 gives A1 and 70000 gives CRXO65535.
    const CellCase cells[] = {
        {3, 7, true, true, "$C$7"}, {1, 1, false, false, "A1"}, {0, 0, false, false, "A1"},
        {26, 2, false, true, "Z$2"}, {27, 1, false, false, "AA1"}, {52, 1, false, false, "AZ1"},
        {53, 1, false, false, "BA1"}, {702, 1, false, false, "ZZ1"}, {703, 1, false, false, "AAA1"},
        {70000, 70000, false, false, "CRXO65535"},
    };
    for (const CellCase& c : cells) EXPECT_EQ(CellRefStr(c.col, c.row, c.ac, c.ar), QString(c.out)) << c.col;
}

TEST(TextRoutines, ClampsAndBits)
{
    EXPECT_EQ(EnsureRangeInt(5, 1, 3), 3);
    EXPECT_EQ(EnsureRangeInt(-5, 1, 3), 1);
    EXPECT_EQ(EnsureRangeInt(2, 1, 3), 2);
    EXPECT_EQ(EnsureRangeInt(2, 5, 1), 1);   // Min > Max: the upper bound is tested first
    EXPECT_EQ(EnsureRangeInt(0, 5, 1), 5);
    EXPECT_EQ(EnsureRangeInt64(std::numeric_limits<qint64>::max(), 0, 10), 10);
    EXPECT_DOUBLE_EQ(EnsureRangeFloat(0.5, 1, 2), 1.0);
    for (int b = 0; b < 32; ++b) EXPECT_TRUE(BitIsSet(-1, quint8(b))) << b;
    // A bit number beyond the 32 bits gives false; a plain shift by 32 would be undefined in C++.
    EXPECT_FALSE(BitIsSet(-1, 32));
    EXPECT_TRUE(BitIsSet(4, 2));
    EXPECT_FALSE(BitIsSet(4, 1));
}

TEST(TextRoutines, DateToStrDef)
{
    struct Case { const char* empty; const char* fmt; const char* newDef; double v; const char* out; };
    // The order matters, because a new default pattern stays in force for the calls after it. Day
    // 2 is 1 January 1900 and counts as empty just like 0, but 2.5 is shown with its noon time. In
    // a pattern, mm is the month and nn the minutes.
    const Case cases[] = {
        {"-", "yyyy-mm-dd hh:nn", "", 2.5, "1900-01-01 12:00"},
        {"-", "yyyy", "", 0, "-"},
        {"-", "yyyy", "", 2, "-"},
        {"-", "", "", 45000, "15/03/2023"},           // the first default pattern
        {"-", "", "yyyy.mm.dd", 45000, "2023.03.15"},  // a new default, used at once
        {"-", "", "", 45001, "2023.03.16"},            // and kept
        {"-", "yyyy", "", 1e12, ""},                   // beyond the calendar
    };
    for (const Case& c : cases)
        EXPECT_EQ(DateToStrDef(c.empty, c.fmt, c.newDef, c.v), QString(c.out)) << c.fmt << " " << c.v;
    // Puts the day-first pattern back, so the default set in the table does not carry over into
    // later tests or a repeated run.
    DateToStrDef("", "", "dd/mm/yyyy", 0);
}
