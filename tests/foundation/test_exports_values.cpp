/*
 * Checks how single values and names are turned into JSON, XML, SQL and CSV text, mostly with
 * tables of input and expected output. Where possible a second judge is used: Qt's JSON and XML
 * parsers must accept the encoded values, and SQLite's own text of a REAL must equal the text
 * written here. SQL literals are taken from columns of a stepped statement, because the storage
 * type as well as the bytes decides the form. Malformed UTF-8, byte-order marks and infinities
 * recur throughout, as each format has its own limits for them.
 */
#include <gtest/gtest.h>
#include <QJsonDocument>
#include <QJsonArray>
#include <QXmlStreamReader>
#include <cmath>
#include <cstring>
#include <random>
#include "StdSQLite3.h"
#include "StdToolsCSV.h"
#include "StdToolsEscape.h"
#include "ExportTestDb.h"

using namespace sqlite3export;

TEST(JSONValueEncode, Cases)
{
    struct Case { QByteArray in; QByteArray out; };
    // The text alone decides the token. Spaces inside a number are dropped, so "1 234.5" becomes
    // 1234.5, and true, false and null are taken in any case with surrounding space removed, a
    // no-break space included. What JSON's number grammar rejects, such as "007", ".5", "1." or
    // "+5", stays a quoted string, and so does text of spaces alone.
    const Case cases[] = {
        {"007", "\"007\""},
        {"1 234.5", "1234.5"},
        {"-3", "-3"},
        {"1e5", "1e5"},
        {"10 20", "1020"},
        {"0", "0"},
        {"0.5", "0.5"},
        {"True", "true"},
        {" null", "null"},
        {"FALSE", "false"},
        {"nulls", "\"nulls\""},
        {"2020-01-01", "\"2020-01-01\""},
        {"caf\xC3\xA9", "\"caf\\u00E9\""},
        {"\xF0\x9F\x98\x80", "\"\\uD83D\\uDE00\""},
        {"/", "\"\\/\""},
        {"-", "\"-\""},
        {".5", "\".5\""},
        {"+5", "\"+5\""},
        {"01.5", "\"01.5\""},
        {"1.", "\"1.\""},
        {"   ", "\"   \""},
        {"", "\"\""},
        {"a\"b\\c\x01\b\t\n\f\r", "\"a\\\"b\\\\c\\u0001\\b\\t\\n\\f\\r\""},
        // malformed bytes each as U+FFFD, a leading byte-order mark kept
        {"a\xC3(\xFF", "\"a\\uFFFD(\\uFFFD\""},
        {"\xED\xA0\x80", "\"\\uFFFD\\uFFFD\\uFFFD\""},
        {"\xE2\x82", "\"\\uFFFD\""},
        {"\xEF\xBB\xBFx", "\"\\uFEFFx\""},
        {"\xC2\xA0null", "null"},
        {QByteArray("a\0b", 3), "\"a\\u0000b\""},
    };
    for (const Case& c : cases) {
        const QByteArray got = JSONValueEncode(c.in);
        EXPECT_EQ(got, c.out) << c.in.toStdString();
        // Every token is valid JSON.
        QJsonParseError err;
        // Qt's parser wants an array or object at the top level, so the single token is wrapped in
        // brackets.
        QJsonDocument::fromJson("[" + got + "]", &err);
        EXPECT_EQ(err.error, QJsonParseError::NoError) << c.in.toStdString() << " -> " << got.toStdString();
    }
}

TEST(XMLValueEncode, SpecialsAndWhatXMLCannotHold)
{
    // U+FFFD in UTF-8. One is written for each byte that cannot be decoded, so the four bytes F4
    // 90 80 80 give four of them, while a control character or U+FFFE, which XML 1.0 forbids,
    // gives one per character.
    const QByteArray R = "\xEF\xBF\xBD";
    struct Case { QByteArray in, out; };
    const Case cases[] = {
        {"a\"b&c<d>e'f", "a&quot;b&amp;c&lt;d&gt;e'f"},
        {"x\x01y\tz\r\n\xC3\xA9", "x" + R + "y\tz\r\n\xC3\xA9"},
        {"\xC3(", R + "("},                        // cut short
        {"\xC0\xAF", R + R},                      // overlong
        {"\xED\xA0\x80x", R + R + R + "x"},        // lone surrogate
        {"\xEF\xBF\xBE\xEF\xBF\xBF", R + R},        // U+FFFE, U+FFFF
        {"\xF4\x90\x80\x80", R + R + R + R},        // beyond U+10FFFF
        {"\xF0\x9F\x98\x80\xEF\xBF\xBD\xEF\xBB\xBF", "\xF0\x9F\x98\x80\xEF\xBF\xBD\xEF\xBB\xBF"},
    };
    for (const Case& c : cases) {
        const QByteArray got = XMLValueEncode(c.in);
        EXPECT_EQ(got, c.out) << c.in.toHex().toStdString();
        // Reading to the end proves the result well-formed, which the byte comparison alone would
        // not.
        QXmlStreamReader r("<a>" + got + "</a>");
        while (!r.atEnd()) r.readNext();
        EXPECT_FALSE(r.hasError()) << c.in.toHex().toStdString() << ": " << r.errorString().toStdString();
    }
    // The grid routines share the escapers: a lone UTF-16 surrogate as U+FFFD.
    const QString lone = QString("a") + QChar(0xD800) + "<";
    // The QString forms meet a different fault: half of a surrogate pair instead of bad bytes.
    // Both replace it, but only XML escapes the "<".
    EXPECT_EQ(XMLEscapeStr(lone), QString("a") + QChar(0xFFFD) + "&lt;");
    EXPECT_EQ(JSONEscapeStr(lone), "a\\uFFFD<");
    EXPECT_EQ(JSONEscapeStr(QString::fromUtf8("\xF0\x9F\x98\x80/")), "\\uD83D\\uDE00\\/");
}

TEST(SQLValueLiteral, TextThatIsNotCleanUTF8)
{
    RawDb db;
    // The columns hold "a", a zero byte and "b"; a lead byte without its continuation; and a valid
    // byte-order mark followed by "A".
    sqlite3_stmt* st = db.Prepare("SELECT CAST(X'610062' AS TEXT), CAST(X'C328' AS TEXT), CAST(X'EFBBBF41' AS TEXT)");
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // A quoted literal can hold neither a zero byte nor malformed UTF-8, so the bytes are written
    // as hex and cast back to text, which restores them exactly.
    EXPECT_EQ(SQLValueLiteral(st, 0, selSQLite), QByteArray("CAST(X'610062' AS TEXT)"));
    EXPECT_EQ(SQLValueLiteral(st, 1, selSQLite), QByteArray("CAST(X'C328' AS TEXT)"));
    // The string is split before the A because a C++ hex escape takes all the hex digits that
    // follow, and A is one.
    EXPECT_EQ(SQLValueLiteral(st, 2, selSQLite), QByteArray("'\xEF\xBB\xBF" "A'"));
    // The other dialects refuse such text: the call returns false and must leave the output as it
    // was, hence the "x" put there first. The byte-order mark is valid text and is accepted.
    for (TSQLiteExportLanguage lang : {selMySQL, selPostGres, selOracle, selMSSQL}) {
        QByteArray out = "x";
        EXPECT_FALSE(AppendSQLValue(out, st, 0, lang)) << lang;
        EXPECT_FALSE(AppendSQLValue(out, st, 1, lang)) << lang;
        EXPECT_EQ(out, "x");
        EXPECT_TRUE(AppendSQLValue(out, st, 2, lang)) << lang;
    }
    sqlite3_finalize(st);
}

TEST(TextOfUTF8, KeepsALeadingByteOrderMark)
{
    // Qt's own UTF-8 decoding drops one leading mark. With two in the input, losing even one shows
    // in the result.
    EXPECT_EQ(TextOfUTF8(QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx")), QString(QChar(0xFEFF)) + QChar(0xFEFF) + "x");
    auto db = std::make_unique<TSQLite3Database>();
    ASSERT_TRUE(db->Open(":memory:", 0, false, false, false));
    std::unique_ptr<TSQLite3Statement> st = db->Prepare("SELECT CAST(X'EFBBBF41' AS TEXT)");
    ASSERT_TRUE(st);
    ASSERT_EQ(st->Step(), SQLITE_ROW);
    // The same rule must hold on the way through a statement column and through the CSV export, or
    // the mark would vanish from exported data.
    EXPECT_EQ(st->ColumnText(0), QString(QChar(0xFEFF)) + "A");
    QString csv;
    ASSERT_TRUE(db->QueryToCSV(csv, "SELECT CAST(X'EFBBBF41' AS TEXT)", false, true, 0, -1, true));
    EXPECT_EQ(csv, QString(QChar(0xFEFF)) + "A\r\n");
}

TEST(UniqueNames, RepeatsNumberedLikeTheRecordKey)
{
    struct Case { QList<QByteArray> names, reserved, want; };
    // Names clash without regard to case, and the first one keeps its spelling. In a, a, a2 the
    // second cannot become a2, since a later column has that name, so it becomes a3. Reserved
    // names count as taken: with record_no and RECORD_NO2 reserved, Record_No moves on to
    // Record_No3.
    const Case cases[] = {
        {{"a", "b"}, {}, {"a", "b"}},
        {{"a", "A", "a"}, {}, {"a", "A2", "a3"}},
        {{"a", "a", "a2"}, {}, {"a", "a3", "a2"}},
        {{"Record_No"}, {"record_no", "RECORD_NO2"}, {"Record_No3"}},
        {{"x", "Record_No"}, {"Record_No"}, {"x", "Record_No2"}},
    };
    for (const Case& c : cases) EXPECT_EQ(UniqueNames(c.names, c.reserved), c.want) << c.names.join(',').toStdString();
}

TEST(SQLValueLiteral, EveryDialect)
{
    RawDb db;
    sqlite3_stmt* st = db.Prepare("SELECT x'CAFE', x'', 'it''s', 'a\\b\\', 42, 2.5, NULL, 1e999, -1e999, 0.1+0.2");
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    struct Case { TSQLiteExportLanguage lang; QList<QByteArray> want; };
    // Numbers and NULL read the same in each dialect. Infinity is written as 1e999 so that SQLite
    // overflows to it again when reading, and 0.1+0.2 needs 17 digits to come back as the same
    // double.
    const QList<QByteArray> common = {"42", "2.5", "NULL", "1e999", "-1e999", "0.30000000000000004"};
    // Only the first four columns differ. MySQL doubles backslashes, because it treats them as
    // escapes inside a string by default; the others keep them single.
    const Case cases[] = {
        {selSQLite, {"X'CAFE'", "X''", "'it''s'", "'a\\b\\'"}},
        {selMySQL, {"X'CAFE'", "X''", "'it''s'", "'a\\\\b\\\\'"}},
        {selPostGres, {"'\\xCAFE'::bytea", "''::bytea", "'it''s'", "'a\\b\\'"}},
        {selOracle, {"HEXTORAW('CAFE')", "EMPTY_BLOB()", "'it''s'", "'a\\b\\'"}},
        {selMSSQL, {"0xCAFE", "0x", "'it''s'", "'a\\b\\'"}},
    };
    for (const Case& c : cases) {
        // Four dialect values and six common ones line up with the ten selected columns, so the
        // index serves both.
        const QList<QByteArray> want = c.want + common;
        for (int col = 0; col < want.size(); ++col)
            EXPECT_EQ(SQLValueLiteral(st, col, c.lang), want[col]) << "dialect " << c.lang << " col " << col;
    }
    sqlite3_finalize(st);
}

TEST(FloatText, ReadsBackAsTheSameDouble)
{
    struct Case { double v; TFloatUse use; QByteArray want; };
    // A point is kept even for whole numbers, so 10.0 is not mistaken for an integer. The 17-digit
    // whole number is still written out in full, while one digit more turns to an exponent. JSON
    // has no token for infinity, so it becomes a quoted string there and bare text in XML.
    const Case cases[] = {
        {2.5, TFloatUse::SQL, "2.5"},
        {10.0, TFloatUse::SQL, "10.0"},
        {0.1 + 0.2, TFloatUse::JSON, "0.30000000000000004"},
        {1.0 / 3, TFloatUse::SQL, "0.33333333333333331"},
        {123456789012345678.0, TFloatUse::SQL, "1.2345678901234568e+17"},
        {12345678901234568.0, TFloatUse::SQL, "12345678901234568.0"},
        {1e20, TFloatUse::SQL, "1.0e+20"},
        {HUGE_VAL, TFloatUse::JSON, "\"Inf\""},
        {-HUGE_VAL, TFloatUse::XML, "-Inf"},
    };
    for (const Case& c : cases) EXPECT_EQ(FloatText(c.v, c.use), c.want) << c.v;
}

TEST(ExportNames, QuotingPerDialectAndXMLNames)
{
    struct Case { QByteArray name; TSQLiteExportLanguage lang; QByteArray ident; QByteArray table; };
    // The ident form is quoted whatever the name is; the table form only when needed, as for a
    // keyword like order or a name with a space. A quote character inside the name is doubled. For
    // MSSQL, a name that contains brackets gets double quotes instead.
    const Case cases[] = {
        {"id", selSQLite, "\"id\"", "id"},
        {"id", selMySQL, "`id`", "id"},
        {"id", selMSSQL, "[id]", "id"},
        {"[a]b", selMSSQL, "\"[a]b\"", "\"[a]b\""},
        {"a\"b", selPostGres, "\"a\"\"b\"", "\"a\"\"b\""},
        {"a`b", selMySQL, "`a``b`", "`a``b`"},
        {"order", selSQLite, "\"order\"", "\"order\""},
        {"my table", selOracle, "\"my table\"", "\"my table\""},
        {"t1", selSQLite, "\"t1\"", "t1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QuoteIdentFor(c.name, c.lang), c.ident) << c.name.toStdString();
        EXPECT_EQ(QuoteNameIfNeeded(c.name, c.lang), c.table) << c.name.toStdString();
    }
    struct XCase { QByteArray in, out; };
    // Each character that a name cannot hold becomes one underscore, so "(*)" gives three. A
    // leading digit gets an underscore in front, and an empty name becomes a single one.
    const XCase xc[] = {{"count(*)", "count___"}, {"my col", "my_col"}, {"a\"b\\c", "a_b_c"},
                        {"1st", "_1st"}, {"_ok.x-y", "_ok.x-y"}, {"", "_"}, {"caf\xC3\xA9", "caf\xC3\xA9"}};
    for (const XCase& c : xc) EXPECT_EQ(XMLName(c.in), c.out) << c.in.toStdString();
    EXPECT_EQ(CommentSafe("a */ b\r\nc"), QString("a * / b  c"));
}

namespace {
// The library's own text of a REAL, as sqlite3_column_text gives it.
class TLibraryRealText {
public:
    // One statement is prepared once and reused for each value, which keeps the several hundred
    // thousand comparisons below affordable.
    TLibraryRealText()
    {
        sqlite3_open(":memory:", &db);
        sqlite3_prepare_v2(db, "SELECT ?1", -1, &st, nullptr);
    }
    ~TLibraryRealText()
    {
        // The statement goes first: sqlite3_close refuses to close a connection that still has
        // one.
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    QByteArray operator()(double v)
    {
        sqlite3_bind_double(st, 1, v);
        sqlite3_step(st);
        // The bytes are copied at once, because the reset below ends the life of the pointer.
        QByteArray t(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_bytes(st, 0));
        // Without the reset, binding the next value would fail, as the statement is still on its
        // row.
        sqlite3_reset(st);
        return t;
    }

private:
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
};
}  // namespace

TEST(RealText, ByteForByteTheLibrarysText)
{
    TLibraryRealText library;
    // written here: the common values; left to the library: 16 and 17 digits, exponents
    struct Case { double v; bool here; };
    // False means that nothing was written and the caller must ask SQLite. The pairs around 1e-4
    // and 1e15 mark the range: 1e-4 is written here and the next double below it is not; 1e14 is,
    // and 1e15 is not. Inside the range, values needing more than 15 digits are also left to the
    // library.
    const Case cases[] = {
        {0.0, true}, {-0.0, true}, {0.25, true}, {-1.5, true}, {2.0, true}, {10.0, true}, {0.1, true},
        {0.3, true}, {1e-4, true}, {-1e-4, true}, {0.00012345678901234, true}, {123456.789, true},
        {1e14, true}, {999999999999999.0, true}, {123456789012345.0, true}, {9.99999999999999, true},
        {0.999999999999999, true}, {3.14159265358979, true}, {25000.0, true}, {0.0001000000000001, true},
        {0.1 + 0.2, false}, {1.0 / 3, false}, {9.999999999999999, false}, {0.9999999999999999, false},
        {1e15, false}, {-1e15, false}, {0.99999999999999e-4, false}, {1e-5, false}, {1e100, false},
        {5e-324, false}, {1.7976931348623157e308, false}, {HUGE_VAL, false}, {-HUGE_VAL, false},
        {std::nextafter(1e-4, 0.0), false}, {std::nextafter(1e15, 0.0), false}, {2.0000000000000004, false},
    };
    for (const Case& c : cases) {
        QByteArray here;
        EXPECT_EQ(AppendRealText(here, c.v), c.here) << c.v;
        if (c.here) EXPECT_EQ(here, library(c.v)) << c.v;
        else EXPECT_TRUE(here.isEmpty()) << c.v;
    }
    // a REAL column keeps whole numbers as integers in the file
    {
        sqlite3* db = nullptr;
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db, "CREATE TABLE r(x REAL); INSERT INTO r VALUES(10.0),(-3.0),(123456789012345.0),(1e14),"
                         "(0.5),(1e15),(12345678901234567.0)", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT x FROM r", -1, &st, nullptr);
        int rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            ASSERT_EQ(sqlite3_column_type(st, 0), SQLITE_FLOAT);
            QByteArray here;
            // The two values from 1e15 upwards are not written here and are skipped. The row was
            // counted before this, so the total of 7 still covers them.
            if (!AppendRealText(here, sqlite3_column_double(st, 0))) continue;
            EXPECT_EQ(here, QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
        }
        EXPECT_EQ(rows, 7);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    // values of few digits at every scale, their neighbours, halves at the 15th digit and
    // random bit patterns: whatever is written here is the library's text
    std::mt19937_64 rnd(20260101);
    std::uniform_int_distribution<int> digits(1, 17), scale(-22, 22);
    // A refusal passes without comparison; only text that was actually written is held against the
    // library's.
    auto check = [&](double v) {
        QByteArray t;
        if (!AppendRealText(t, v)) return;
        const QByteArray want = library(v);
        if (t != want) ADD_FAILURE() << QByteArray::number(v, 'g', 17).constData() << ": " << t.constData()
                                     << " vs " << want.constData();
    };
    for (int i = 0; i < 300000; ++i) {
        const int n = digits(rnd);
        // m has at most n digits: n = 3 gives 0 to 999 before the sign. Even 17 digits fit a
        // qint64.
        const qint64 m = qint64(rnd() % quint64(std::pow(10.0, n))) * (rnd() & 1 ? 1 : -1);
        const double v = double(m) * std::pow(10.0, scale(rnd));
        check(v);
        check(std::nextafter(v, HUGE_VAL));
        // Adds half a unit of the 15th digit, where rounding is closest. For n = 3 and a full
        // three-digit m that is 0.5e-12, as twelve decimals follow the three digits.
        check(double(m) + 0.5 * std::pow(10.0, -(15 - n)));
        double bits;
        const quint64 u = rnd();
        std::memcpy(&bits, &u, sizeof bits);
        // Random bits can form a NaN, which SQLite stores as NULL and so has no text to compare.
        if (std::isfinite(bits)) check(bits);
    }
}
