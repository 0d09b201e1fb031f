// JSON, XML and SQL statement renderings of a query's rows, and the one row loop.
#include "StdSQLite3ExportEngine.h"
#include "StdToolsCSV.h"
#include "StdToolsEscape.h"
#include <QBuffer>
#include <QFileDevice>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <charconv>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>

namespace sqlite3export {

namespace {

// Indexed by a half-byte from 0 to 15; the digits are upper case in every literal built from it.
const char HexDigits[] = "0123456789ABCDEF";

// Writes two digits per byte, the high half first: 0xAF gives "AF". With n at 0 or below nothing
// is read, so p may then be null.
void AppendHex(QByteArray& out, const unsigned char* p, int n)
{
    if (n <= 0) return;
    const qsizetype at = out.size();
    out.resize(at + 2 * qsizetype(n));
    // Taken after the resize, which may have moved the array; the old size is the place where the
    // new digits begin.
    char* d = out.data() + at;
    for (int i = 0; i < n; ++i) {
        *d++ = HexDigits[p[i] >> 4];
        *d++ = HexDigits[p[i] & 15];
    }
}

QByteArray ColumnName(sqlite3_stmt* stmt, int col)
{
    const char* n = sqlite3_column_name(stmt, col);
    // SQLite can return a null name when memory runs out; it is treated as an empty one.
    return n ? QByteArray(n) : QByteArray();
}

QList<QByteArray> ColumnNames(sqlite3_stmt* stmt, int cols)
{
    QList<QByteArray> r;
    r.reserve(cols);
    for (int c = 0; c < cols; ++c) r.append(ColumnName(stmt, c));
    return r;
}

inline const char* TextOf(sqlite3_stmt* stmt, int col, int& n)
{
    // The text is fetched before its length, because this call may convert the value and the
    // length must be that of the UTF-8 form. The pointer holds only until the next step or
    // conversion.
    const char* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
    n = sqlite3_column_bytes(stmt, col);
    return t;
}

} // namespace

// ---- Output ---------------------------------------------------------------------

TOut::TOut(QIODevice& d) : FDev(d)
{
    // A sequential device has no position, so counting starts at 0. Otherwise it starts where the
    // device stands, and positions are those of the device.
    FDone = d.isSequential() ? 0 : d.pos();
}

// Hands the collected bytes to the device. After a failed write nothing more is sent, yet the
// bytes are still counted and dropped, so positions go on rising and the buffer does not grow.
bool TOut::Flush()
{
    if (!FBuf.isEmpty()) {
        if (!FFailed) {
            // Cleared so that a value left by some earlier call is not taken for the cause of this
            // failure.
            errno = 0;
            if (FDev.write(FBuf) != FBuf.size()) {
                // A file's short write leaves its error text empty; the system's is in errno.
                FFailed = true;
                if (errno != 0 && qobject_cast<QFileDevice*>(&FDev))
                    FError = QString::fromLocal8Bit(std::strerror(errno));
            }
        }
        FDone += FBuf.size();
        FBuf.resize(0);   // keeps the allocation
    }
    return !FFailed;
}

bool TOut::Finish()
{
    Flush();
    // A file device keeps a buffer of its own, so a full disk may show only when that is flushed.
    if (auto* f = qobject_cast<QFileDevice*>(&FDev); f && !FFailed && !f->flush()) FFailed = true;
    return !FFailed;
}

QString TOut::ErrorText() const
{
    // The system's text is preferred where Flush caught one; other devices describe the error
    // themselves.
    return QStringLiteral("Write Error: ") + (FError.isEmpty() ? FDev.errorString() : FError);
}

// ---- The row loop ---------------------------------------------------------------

TOutcome StepRows(sqlite3_stmt* stmt, TOut& out, qint64 memLimit, TLimitRule rule, const TRowWriter& w,
                  const THooks& hooks)
{
    TOutcome o;
    // The first step comes before Head, so Head knows from rc whether there will be any row at
    // all.
    int rc = sqlite3_step(stmt);
    // Read after the step, because SQLite may recompile the statement during it when the schema
    // has changed.
    const int cols = sqlite3_column_count(stmt);
    o.Cols = cols;
    // A Head that returns false ends everything here: neither a row nor the Tail is written, and
    // o.Error is what Head put there.
    if (w.Head && !w.Head(rc, cols, o)) return o;
    bool rowRefused = false;
    if (rc == SQLITE_ROW && cols > 0) {
        o.HadRow = true;
        for (;;) {
            // Remembered for the rule that judges the limit by where a row began and not by where
            // it ended.
            const qint64 start = out.Pos();
            if (!w.Row(o.Rows, o)) {
                rowRefused = true;
                break;
            }
            // The next row is fetched before the current one is closed, because RowEnd must know
            // whether another follows. The values of the written row are gone after this, so Row
            // has to use them up.
            rc = sqlite3_step(stmt);
            // Raised after the row is written, so Row sees numbers from 0 while the hook and the
            // final count start at 1.
            ++o.Rows;
            if (hooks.RowWritten) hooks.RowWritten(o.Rows);
            bool atLimit = false;
            // A limit of 0 means none, and one that is met on the last row cuts nothing off.
            if (memLimit > 0 && rc == SQLITE_ROW) {
                const qint64 pos = rule == TLimitRule::BeyondBeforeRow ? start : out.Pos();
                // With a limit of 100 and a row from 90 to 120, BeyondBeforeRow goes on because 90
                // is not past it, while Beyond and Reached stop. A row ending at exactly 100 stops
                // only Reached.
                atLimit = rule == TLimitRule::Reached ? pos >= memLimit : pos > memLimit;
            }
            if (w.RowEnd) w.RowEnd(rc != SQLITE_ROW || atLimit);
            out.Written();
            if (out.Failed()) break;
            // Being cut off by the limit counts as a normal end, so the outcome is Ok and looks
            // the same as a query that ran out of rows.
            if (atLimit) rc = SQLITE_DONE;
            if (rc != SQLITE_ROW) break;
        }
    }
    if (rowRefused) {
        // o.Error tells why
    } else if (out.Failed()) {
        o.Error = out.ErrorText();
    } else if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
        o.Ok = true;
    } else {
        // Tells the callers that StepFailed has already recorded the error, so they do not record
        // it a second time.
        o.StepError = true;
        o.Error = hooks.StepFailed ? hooks.StepFailed(rc) : QString();
    }
    // Runs after success, a refused row and a failed step alike, so that an unfinished document
    // still gets its closing part.
    if (w.Tail) w.Tail(rc, o);
    out.Written();
    return o;
}

// ---- Values ---------------------------------------------------------------------

void AppendInt(QByteArray& out, qint64 v)
{
    // The longest value, -9223372036854775808, takes 20 characters, and to_chars adds no
    // terminator.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr - buf);
}

namespace {

// "%!.15g" as SQLite writes it, where a decimal of at most 15 digits, m / 10^k, reads as v:
// then it is v rounded to 15 digits, and for 1e-4 <= |v| < 1e15 SQLite writes it without an
// exponent. m < 10^15 < 2^53 and 10^k are exact doubles, so m / 10^k is rounded once and
// equal to v only when that decimal reads as v. n: the bytes written (at most 20).
bool RealText15(double v, char* out, int& n)
{
    n = 0;
    // True for -0.0 as well, so the sign of a negative zero is dropped.
    if (v == 0) {
        std::memcpy(out, "0.0", 3);
        n = 3;
        return true;
    }
    const double a = std::fabs(v);
    // Written as a negated test so that NaN, for which each comparison is false, is turned away
    // too.
    if (!(a >= 1e-4 && a < 1e15)) return false;
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                        1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    // Tries the fewest decimals first, so no trailing zero appears. For 0.25, k = 0 gives 0 and k
    // = 1 gives 2, neither of which divides back to 0.25; k = 2 gives 25, and 25 / 100 does.
    for (int k = 0; k < int(std::size(kPow10)); ++k) {
        const double x = std::nearbyint(a * kPow10[k]);
        // From here on the value would need more than 15 digits, and larger k only make it longer.
        if (x >= 1e15) return false;
        if (x / kPow10[k] != a) continue;
        char digits[16];
        const int nd = int(std::to_chars(digits, digits + sizeof digits, qint64(x)).ptr - digits);
        char* o = out;
        if (v < 0) *o++ = '-';
        // A whole number gets ".0", so 2 is written as 2.0 and still reads as a real.
        if (k == 0) {
            std::memcpy(o, digits, size_t(nd));
            o += nd;
            std::memcpy(o, ".0", 2);
            o += 2;
        } else if (k < nd) {
            // The point falls inside the digits: -1.5 has the digits 15 with k = 1, so one digit
            // goes before the point and one behind it.
            std::memcpy(o, digits, size_t(nd - k));
            o += nd - k;
            *o++ = '.';
            std::memcpy(o, digits + nd - k, size_t(k));
            o += k;
        } else {
            *o++ = '0';
            *o++ = '.';
            // Fills the gap between the point and the first digit: 0.0025 has the digits 25 with k
            // = 4, which takes two zeros.
            for (int z = nd; z < k; ++z) *o++ = '0';
            std::memcpy(o, digits, size_t(nd));
            o += nd;
        }
        n = int(o - out);
        return true;
    }
    return false;
}

// The library's own text of a few values against RealText15: a library that writes any of
// them otherwise is left to write all of them.
bool RealText15Agrees()
{
    // A function-local static runs its initializer once, even when several threads arrive
    // together, so the library is asked only on the first call.
    static const bool agrees = [] {
        sqlite3* db = nullptr;
        // A private in-memory database, so the test touches no connection of the program.
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return false;
        }
        sqlite3_stmt* st = nullptr;
        bool same = sqlite3_prepare_v2(db, "SELECT ?1", -1, &st, nullptr) == SQLITE_OK;
        for (const double v : {0.0, -0.0, 0.25, -1.5, 2.0, 0.1, 0.3, 1e-4, 0.000123456789012345, 123456.789,
                               1e14, 999999999999999.0, 123456789012345.0, 9.99999999999999, 0.999999999999999,
                               1234567.0, 3.14159265358979, -2.5e-3}) {
            if (!same) break;
            sqlite3_bind_double(st, 1, v);
            same = sqlite3_step(st) == SQLITE_ROW;
            char buf[24];
            int n = 0;
            // Values that RealText15 declines are passed over, since there is no text of ours to
            // compare.
            if (same && RealText15(v, buf, n)) {
                const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                same = t && sqlite3_column_bytes(st, 0) == n && std::memcmp(t, buf, size_t(n)) == 0;
            }
            // Needed before the next value can be bound to the same statement.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return same;
    }();
    return agrees;
}

}  // namespace

// Returns false with out unchanged when the short form does not apply, and the caller must then
// get the text another way. The value is tried first, so the library is asked only once a value
// qualifies.
bool AppendRealText(QByteArray& out, double v)
{
    char buf[24];
    int n = 0;
    if (!RealText15(v, buf, n) || !RealText15Agrees()) return false;
    out.append(buf, n);
    return true;
}

void AppendFloat(QByteArray& out, double v, TFloatUse use)
{
    if (std::isinf(v)) {
        switch (use) {
        // SQL has no word for infinity; 1e999 is beyond the range of a double and reads back as
        // infinity. JSON has no number for it either, hence the quoted text in the next case.
        case TFloatUse::SQL: out.append(v > 0 ? "1e999" : "-1e999"); return;
        case TFloatUse::JSON: out.append(v > 0 ? "\"Inf\"" : "\"-Inf\""); return;
        case TFloatUse::XML: out.append(v > 0 ? "Inf" : "-Inf"); return;
        }
    }
    if (std::isnan(v)) {
        out.append(use == TFloatUse::JSON ? "null" : "NULL");
        return;
    }
    // The shortest text that reads back tells whether SQLite's 15 digits can.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    int digits = 0, seen = 0;
    // Counts significant digits in the shortest text: leading zeros are skipped, and trailing ones
    // raise seen but not digits. "1200" gives 2, "0.30000000000000004" gives 17. The exponent is
    // not part of the count.
    for (const char* q = buf; q < res.ptr && *q != 'e'; ++q)
        if (*q >= '0' && *q <= '9' && (seen > 0 || *q != '0')) {
            ++seen;
            if (*q != '0') digits = seen;
        }
    if (digits <= 15) {
        // The exclamation mark is SQLite's own flag: it keeps a decimal point in the text, so 5
        // comes out as 5.0.
        sqlite3_snprintf(sizeof buf, buf, "%!.15g", v);
        // The text is used only if it reads back as the same double; otherwise the longer form
        // below is written.
        if (std::strtod(buf, nullptr) == v) {
            out.append(buf);
            return;
        }
    }
    // Seventeen significant digits are enough to bring back any double exactly.
    const auto r17 = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::general, 17);
    const qsizetype n = r17.ptr - buf;
    out.append(buf, n);
    // Without a point or an exponent the text would read as an integer: 10000000000000002 becomes
    // 10000000000000002.0.
    if (!std::memchr(buf, '.', size_t(n)) && !std::memchr(buf, 'e', size_t(n))) out.append(".0", 2);
}

QByteArray FloatText(double v, TFloatUse use)
{
    QByteArray r;
    AppendFloat(r, v, use);
    return r;
}

// Without convert the content is not even fetched and a fixed mark stands for it, also for an
// empty BLOB.
void AppendBlobText(QByteArray& out, sqlite3_stmt* stmt, int col, bool convert)
{
    if (!convert) {
        out.append("[Blob]", 6);
        return;
    }
    const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, col));
    const int n = sqlite3_column_bytes(stmt, col);
    // An empty BLOB adds nothing at all, not even the 0x prefix.
    if (n <= 0 || !p) return;
    // The sum is done in 64 bits. The largest length that passes is 1073741822 bytes, whose text
    // has 2147483646 characters; one byte more would exceed INT_MAX.
    if (qint64(n) * 2 + 2 > qint64(INT_MAX)) {
        out.append("** BLOB-to-text conversion failed: BLOB length > 32-Bit max **");
        return;
    }
    out.append("0x", 2);
    AppendHex(out, p, n);
}

namespace {

// A quoted text literal: single quotes doubled, with MySQL backslashes too. False when
// the text holds NUL or invalid UTF-8 (out unchanged then).
bool AppendQuotedText(QByteArray& out, const char* t, int n, TSQLiteExportLanguage lang)
{
    // The length to return to when a byte turns up that cannot be quoted, so a half-written
    // literal never stays in out.
    const qsizetype at = out.size();
    out.append('\'');
    const char* e = t + n;
    const char* p = t;
    while (p < e) {
        // Bytes that need no care are collected into a run and appended in one go; the loop below
        // stops at a quote, NUL, a non-ASCII byte or, for MySQL, a backslash.
        const char* run = p;
        while (p < e) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c == '\'' || c == 0 || c >= 0x80 || (c == '\\' && lang == selMySQL)) break;
            ++p;
        }
        if (p > run) out.append(run, p - run);
        if (p >= e) break;
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x80) {
            char32_t cp;
            const int len = UTF8Next(p, e, cp);
            if (cp == char32_t(-1)) {
                out.truncate(at);
                return false;
            }
            // A valid sequence is copied as it stands; decoding served only to prove it valid and
            // to get its length.
            out.append(p, len);
            p += len;
        } else if (c == 0) {
            out.truncate(at);
            return false;
        } else {
            // Only a quote or a MySQL backslash arrives here, and both are escaped by writing them
            // twice: it's becomes 'it''s'.
            out.append(char(c));
            out.append(char(c));
            ++p;
        }
    }
    out.append('\'');
    return true;
}

} // namespace

// Type decides which of I, R and P with N is read; the others are ignored. False is possible only
// for text in a language other than SQLite, and out is then unchanged.
bool AppendSQLLiteral(QByteArray& out, int Type, qint64 I, double R, const char* P, int N,
                      TSQLiteExportLanguage lang)
{
    switch (Type) {
    case SQLITE_INTEGER:
        AppendInt(out, I);
        return true;
    case SQLITE_FLOAT:
        AppendFloat(out, R, TFloatUse::SQL);
        return true;
    case SQLITE_TEXT: {
        if (AppendQuotedText(out, P, N, lang)) return true;
        // Only SQLite reads such bytes back as they are.
        if (lang != selSQLite) return false;
        // The bytes are given in hex and turned back into text on reading: a, NUL, b becomes
        // CAST(X'610062' AS TEXT).
        out.append("CAST(X'");
        AppendHex(out, reinterpret_cast<const unsigned char*>(P), N);
        out.append("' AS TEXT)");
        return true;
    }
    case SQLITE_BLOB: {
        const auto* p = reinterpret_cast<const unsigned char*>(P);
        const int n = N;
        switch (lang) {
        case selSQLite:
        case selMySQL:
            out.append("X'");
            AppendHex(out, p, n);
            out.append('\'');
            break;
        case selPostGres:
            // An empty value is written as an empty string cast to bytea, so it stays distinct
            // from NULL.
            if (n <= 0) {
                out.append("''::bytea");
                break;
            }
            out.append("'\\x");
            AppendHex(out, p, n);
            out.append("'::bytea");
            break;
        case selOracle:
            // Oracle treats an empty string as NULL, so HEXTORAW('') would lose the difference
            // between an empty BLOB and none.
            if (n <= 0) {
                out.append("EMPTY_BLOB()");
                break;
            }
            out.append("HEXTORAW('");
            AppendHex(out, p, n);
            out.append("')");
            break;
        case selMSSQL:
            // SQL Server takes a bare hex number without quotes, and 0x with no digits is an empty
            // binary value.
            out.append("0x");
            AppendHex(out, p, n);
            break;
        }
        return true;
    }
    default:
        out.append("NULL", 4);
        return true;
    }
}

bool AppendSQLValue(QByteArray& out, sqlite3_stmt* stmt, int col, TSQLiteExportLanguage lang)
{
    // The type is asked for before any value is read, because a conversion by one of the column
    // calls would leave it undefined.
    const int type = sqlite3_column_type(stmt, col);
    switch (type) {
    case SQLITE_INTEGER: return AppendSQLLiteral(out, type, sqlite3_column_int64(stmt, col), 0, nullptr, 0, lang);
    case SQLITE_FLOAT: return AppendSQLLiteral(out, type, 0, sqlite3_column_double(stmt, col), nullptr, 0, lang);
    case SQLITE_TEXT: {
        int n = 0;
        const char* t = TextOf(stmt, col, n);
        return AppendSQLLiteral(out, type, 0, 0, t, n, lang);
    }
    case SQLITE_BLOB: {
        // As with text, the pointer is fetched before the length.
        const char* p = static_cast<const char*>(sqlite3_column_blob(stmt, col));
        return AppendSQLLiteral(out, type, 0, 0, p, sqlite3_column_bytes(stmt, col), lang);
    }
    default: return AppendSQLLiteral(out, SQLITE_NULL, 0, 0, nullptr, 0, lang);
    }
}

// An empty result means that the language cannot hold the value; a NULL in the column gives the
// word NULL instead.
QByteArray SQLValueLiteral(sqlite3_stmt* stmt, int col, TSQLiteExportLanguage lang)
{
    QByteArray r;
    if (!AppendSQLValue(r, stmt, col, lang)) r.clear();
    return r;
}

// Quotes in the manner of the language and doubles the closing mark inside the name: a"b becomes
// "a""b".
QByteArray QuoteIdentFor(const QByteArray& name, TSQLiteExportLanguage lang)
{
    QByteArray r;
    if (lang == selMySQL) {
        r = name;
        r.replace("`", "``");
        return '`' + r + '`';
    }
    // Brackets are used only for a name that contains none; otherwise the double-quote form below
    // is taken, which needs no rule for brackets.
    if (lang == selMSSQL && !name.contains('[') && !name.contains(']')) return '[' + name + ']';
    r = name;
    r.replace("\"", "\"\"");
    return '"' + r + '"';
}

QByteArray QuoteNameIfNeeded(const QByteArray& name, TSQLiteExportLanguage lang)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // The keyword list is SQLite's for every language. The name items stays bare, while order and
    // "my table" are quoted.
    const bool simple = plain.match(QString::fromUtf8(name)).hasMatch() &&
                        !sqlite3_keyword_check(name.constData(), int(name.size()));
    return simple ? name : QuoteIdentFor(name, lang);
}

QByteArray JSONString(const QByteArray& utf8)
{
    QByteArray r;
    r.reserve(utf8.size() + 8);
    r += '"';
    AppendJSONEscaped(r, utf8.constData(), utf8.size());
    r += '"';
    return r;
}

QByteArray XMLName(const QByteArray& utf8)
{
    return XMLNameStr(TextOfUTF8(utf8)).toUtf8();
}

QList<QByteArray> UniqueNames(const QList<QByteArray>& names, const QList<QByteArray>& reserved)
{
    // all holds each name in use anywhere, taken those already given out. Suffixed names must
    // avoid both, so that a new one does not clash with a later original.
    QSet<QByteArray> all, taken;
    for (const QByteArray& n : names) all.insert(UpperASCII(n));
    for (const QByteArray& n : reserved) {
        all.insert(UpperASCII(n));
        taken.insert(UpperASCII(n));
    }
    QList<QByteArray> r;
    r.reserve(names.size());
    for (const QByteArray& n : names) {
        QByteArray name = n;
        if (taken.contains(UpperASCII(name)))
            for (int k = 2;; ++k) {
                name = n + QByteArray::number(k);
                const QByteArray up = UpperASCII(name);
                if (!taken.contains(up) && !all.contains(up)) break;
            }
        taken.insert(UpperASCII(name));
        r.append(name);
    }
    return r;
}

// Makes a text fit for both kinds of SQL comment: the end mark of a block comment is split, and
// line breaks become blanks so that a "--" comment stays on its line.
QString CommentSafe(const QString& s)
{
    QString r = s;
    r.replace(QStringLiteral("*/"), QStringLiteral("* /"));
    r.replace(u'\r', u' ');
    r.replace(u'\n', u' ');
    return r;
}

QString LanguageName(TSQLiteExportLanguage lang)
{
    switch (lang) {
    case selSQLite: return QStringLiteral("SQLite");
    case selMySQL: return QStringLiteral("MySQL");
    case selPostGres: return QStringLiteral("PostgreSQL");
    case selOracle: return QStringLiteral("Oracle");
    case selMSSQL: return QStringLiteral("MS-SQL Server");
    }
    return QString();
}

// ---- JSON ---------------------------------------------------------------------

namespace {

// How a JSON or XML document writes the values of each storage class.
struct TDocumentForm {
    // Chooses the spelling of infinity and NaN in AppendFloat.
    TFloatUse Float;
    // Writes a text value with the escaping of the format. AppendDocumentValue adds nothing around
    // it, so marks that the format needs are up to this function.
    void (*Text)(QByteArray&, const char*, qsizetype);
    // Put on both sides of a BLOB's text: a double quote for JSON, empty for XML.
    QByteArray BlobQuote;
    bool ConvertBlobs;
    // Appended as it is, so it must already be escaped for the document.
    QByteArray Null;
};

void AppendDocumentValue(QByteArray& b, sqlite3_stmt* stmt, int c, const TDocumentForm& f)
{
    // The storage class of the value in this row decides, not the declared column type, so one
    // column may change its form from row to row.
    switch (sqlite3_column_type(stmt, c)) {
    case SQLITE_INTEGER: AppendInt(b, sqlite3_column_int64(stmt, c)); break;
    case SQLITE_FLOAT: AppendFloat(b, sqlite3_column_double(stmt, c), f.Float); break;
    case SQLITE_TEXT: {
        int n = 0;
        const char* t = TextOf(stmt, c, n);
        f.Text(b, t, n);
        break;
    }
    case SQLITE_BLOB:
        b += f.BlobQuote;
        AppendBlobText(b, stmt, c, f.ConvertBlobs);
        b += f.BlobQuote;
        break;
    default: b += f.Null;
    }
}

// Ends right before the value of "error", which WriteJSONEmpty supplies together with the closing
// brace of the results.
const char JSONEmptyHead[] = "  \"data\": [ ], \"results\": {\"records\":0, \"fields\":0, \"error\":";

} // namespace

void WriteJSONEmpty(TOut& out, const QString* error)
{
    out.Write(CrLf());
    out.Write(JSONEmptyHead);
    // The error is the bare word false when there is none, and otherwise a quoted text.
    out.Write(error ? JSONString(error->toUtf8()) : QByteArray("false"));
    out.Write(" }\r\n");
}

TOutcome WriteJSONBody(sqlite3_stmt* stmt, TOut& out, qint64 memLimit, bool convertBlobs, const THooks& hooks)
{
    const TDocumentForm form{TFloatUse::JSON, AppendJSONValue, "\"", convertBlobs, "null"};
    QByteArray key;
    QList<QByteArray> names;
    TRowWriter w;
    w.Head = [&](int rc, int cols, TOutcome&) {
        if (rc != SQLITE_ROW || cols <= 0) return true;
        const QList<QByteArray> raw = ColumnNames(stmt, cols);
        // The row number's key gives way to the columns: a query with a column record_no gets
        // Record_No2 for it.
        const QByteArray record = UniqueNames({"Record_No"}, raw).constFirst();
        key = "    { " + JSONString(record) + ":";
        // Keys are escaped and completed once here and only appended for each row. Columns are
        // kept apart from each other and from the record key, since duplicate keys in one object
        // would hide values.
        for (const QByteArray& n : UniqueNames(raw, {record})) names.append(", " + JSONString(n) + ":");
        out.Write("\"data\": [\r\n");
        return true;
    };
    w.Row = [&](qint64 row, TOutcome&) {
        QByteArray& b = out.Buf();
        b += key;
        AppendInt(b, row);
        // names is as long as the column list, because Head has filled it whenever a row is
        // written.
        for (int c = 0; c < names.size(); ++c) {
            b += names[c];
            AppendDocumentValue(b, stmt, c, form);
        }
        return true;
    };
    // JSON allows no comma after the last element, which is why the row loop has to look one row
    // ahead.
    w.RowEnd = [&](bool ended) { out.Buf().append(ended ? " }\r\n" : " },\r\n"); };
    w.Tail = [&](int, TOutcome& o) {
        // Head wrote no "data" array in this case, so the empty form brings its own.
        if (!o.HadRow) {
            const QString err = "Database Query Error: " + o.Error;
            WriteJSONEmpty(out, o.Ok ? nullptr : &err);
            return;
        }
        QByteArray& b = out.Buf();
        b += "  ],\r\n  \"results\": {\"records\":";
        AppendInt(b, o.Rows);
        b += ", \"fields\":";
        AppendInt(b, o.Cols);
        b += ", \"error\":";
        // After an error halfway, the rows written so far stay in the document, with their count
        // and the error text behind them.
        b += o.Ok ? QByteArray("false") : JSONString(("Database Query Error: " + o.Error).toUtf8());
        b += " }\r\n";
    };
    try {
        // The limit is judged by where the last row began, so the output may pass it by more than
        // one row: the row that crosses it is followed by another.
        return StepRows(stmt, out, memLimit, TLimitRule::BeyondBeforeRow, w, hooks);
    } catch (const std::exception& e) {
        TOutcome o;
        o.Error = TSQLite3Database::ExceptionText(QStringLiteral("Exception reading Query"), e);
        WriteJSONEmpty(out, &o.Error);
        return o;
    }
}

// ---- XML ----------------------------------------------------------------------

namespace {

// errorText goes in unchanged, so callers must pass it escaped or empty.
void WriteXMLResults(TOut& out, qint64 rows, int cols, const QByteArray& errorText)
{
    QByteArray& b = out.Buf();
    b += "  <results>\r\n    <records>";
    AppendInt(b, rows);
    b += "</records>\r\n    <fields> ";
    AppendInt(b, cols);
    b += "</fields>\r\n    <error>" + errorText + "</error>\r\n  </results>\r\n";
}

QByteArray XMLText(const QString& s)
{
    const QByteArray u = s.toUtf8();
    QByteArray r;
    AppendXMLEscaped(r, u.constData(), u.size());
    return r;
}

} // namespace

void WriteXMLEmpty(TOut& out, const QString* error)
{
    WriteXMLResults(out, 0, 0, error ? XMLText(*error) : QByteArray());
}

TOutcome WriteXMLBody(sqlite3_stmt* stmt, TOut& out, qint64 memLimit, bool convertBlobs,
                      const QByteArray& nullText, const THooks& hooks)
{
    QList<QByteArray> open, close;
    QByteArray nullValue;
    // Escaped once and then reused for each NULL.
    AppendXMLEscaped(nullValue, nullText.constData(), nullText.size());
    const TDocumentForm form{TFloatUse::XML, AppendXMLEscaped, QByteArray(), convertBlobs, nullValue};
    TRowWriter w;
    w.Head = [&](int rc, int cols, TOutcome&) {
        if (rc != SQLITE_ROW || cols <= 0) return true;
        QList<QByteArray> tags;
        // Tags are made from the names first and made unique afterwards, because two different
        // column names can turn into the same tag.
        for (const QByteArray& n : ColumnNames(stmt, cols)) tags.append(XMLName(n));
        for (const QByteArray& n : UniqueNames(tags)) {
            open.append("    <" + n + ">");
            close.append("</" + n + ">\r\n");
        }
        return true;
    };
    w.Row = [&](qint64 row, TOutcome&) {
        QByteArray& b = out.Buf();
        b += "  <record idx=\"";
        AppendInt(b, row);
        b += "\">\r\n";
        for (int c = 0; c < open.size(); ++c) {
            b += open[c];
            AppendDocumentValue(b, stmt, c, form);
            b += close[c];
        }
        b += "  </record>\r\n";
        return true;
    };
    w.Tail = [&](int, TOutcome& o) {
        const QByteArray err = o.Ok ? QByteArray() : "Database Query Error: " + XMLText(o.Error);
        // Without a row the field count is 0, even though the query does have columns.
        WriteXMLResults(out, o.Rows, o.HadRow ? o.Cols : 0, err);
    };
    try {
        return StepRows(stmt, out, memLimit, TLimitRule::Beyond, w, hooks);
    } catch (const std::exception& e) {
        TOutcome o;
        o.Error = TSQLite3Database::ExceptionText(QStringLiteral("Exception reading Query"), e);
        WriteXMLEmpty(out, &o.Error);
        return o;
    }
}

// ---- SQL statements -----------------------------------------------------------

namespace {

// The text of a value that the language cannot hold, for the file and the last error.
QString UnwritableValue(sqlite3_stmt* stmt, int col, qint64 row, TSQLiteExportLanguage lang)
{
    // Rows are counted from 0 inside the writer and from 1 in the message.
    return QStringLiteral("Export FAILED: the TEXT value of column ") + TextOfUTF8(ColumnName(stmt, col)) +
           QStringLiteral(" in row ") + QString::number(row + 1) +
           QStringLiteral(" holds NUL or invalid UTF-8, which ") + LanguageName(lang) +
           QStringLiteral(" text cannot take");
}

} // namespace

// Writes INSERT, REPLACE or UPDATE statements for the rows. target.Table must arrive quoted, as it
// is put into the statements unchanged; the key columns come unquoted and are matched against the
// result's column names.
TOutcome WriteSQLBody(sqlite3_stmt* stmt, TOut& out, TSQLiteExportOperation op, TSQLiteExportLanguage lang,
                      const TSQLTarget& target, int rowsPerInsert, qint64 memLimit, const THooks& hooks)
{
    // 0 puts all rows into one statement, 1 gives each row its own, and larger numbers make
    // groups. The two lines below adapt this to languages that cannot take every choice.
    int perInsert = std::clamp(rowsPerInsert, 0, 10000);
    if (lang == selOracle) perInsert = 1;
    // SQL Server accepts at most 1000 rows in one VALUES list, so "all in one" becomes groups of
    // 1000.
    if (lang == selMSSQL && (perInsert == 0 || perInsert > 1000)) perInsert = 1000;

    QList<QByteArray> names;
    QList<bool> isKey;
    QList<int> keyCols;
    QByteArray head;
    QList<QByteArray> values;
    QString unwritable;
    TRowWriter w;
    w.Head = [&](int rc, int cols, TOutcome& o) {
        if (rc != SQLITE_ROW || cols <= 0) return true;
        for (int c = 0; c < cols; ++c) names.append(QuoteIdentFor(ColumnName(stmt, c), lang));
        isKey = QList<bool>(cols, false);
        if (op == seoUPDATE) {
            for (const QString& k : target.KeyColumns) {
                // Key names are compared trimmed and without regard to ASCII case, as a query may
                // spell them differently from the table.
                const QByteArray want = UpperASCII(k.toUtf8().trimmed());
                int found = -1;
                for (int c = 0; c < cols && found < 0; ++c)
                    if (UpperASCII(ColumnName(stmt, c).trimmed()) == want) found = c;
                if (found < 0) {
                    // One missing key column discards all of them: a WHERE with only part of the
                    // key could match several rows.
                    keyCols.clear();
                    break;
                }
                keyCols.append(found);
                isKey[found] = true;
            }
            if (keyCols.isEmpty()) {
                o.Error = QStringLiteral("Cannot Update a Table without a Primary Key");
                // Returning false keeps StepRows from writing anything, so the file gets no part
                // of an UPDATE.
                return false;
            }
            // Every column a key: a SET of the keys themselves keeps the statement valid.
            if (keyCols.size() == cols) isKey = QList<bool>(cols, false);
            head = "UPDATE " + target.Table + " SET ";
            values.resize(cols);
        } else {
            // Head and column list are built once and repeated at the start of each group.
            head = (op == seoINSERT ? "INSERT" : "REPLACE");
            head += " INTO " + target.Table + " (";
            for (int c = 0; c < cols; ++c) {
                if (c > 0) head += ", ";
                head += names[c];
            }
            head += ") VALUES \r\n";
        }
        return true;
    };
    w.Row = [&](qint64 row, TOutcome& o) {
        QByteArray& b = out.Buf();
        // Where this row begins in the buffer; a refusal cuts back to here so that no half row is
        // left.
        const qsizetype at = b.size();
        auto refuse = [&](int c) {
            b.truncate(at);
            unwritable = UnwritableValue(stmt, c, row, lang);
            // The same text goes to the outcome, for the caller, and to unwritable, from which
            // Tail writes a comment into the output.
            o.Error = unwritable;
            return false;
        };
        if (op == seoUPDATE) {
            for (int c = 0; c < names.size(); ++c) {
                // All values are rendered before anything is written, since the SET part and the
                // WHERE part use them in different order. The arrays are kept from row to row.
                values[c].clear();
                if (!AppendSQLValue(values[c], stmt, c, lang)) return refuse(c);
            }
            b += head;
            bool first = true;
            for (int c = 0; c < names.size(); ++c) {
                // Key columns identify the row and are left out of SET: for id 7 and name x with
                // key id, the row reads SET "name"='x' WHERE "id"=7.
                if (isKey[c]) continue;
                if (!first) b += ", ";
                first = false;
                b += names[c];
                b += '=';
                b += values[c];
            }
            b += " WHERE ";
            for (int k = 0; k < keyCols.size(); ++k) {
                if (k > 0) b += " AND ";
                b += names[keyCols[k]];
                b += '=';
                b += values[keyCols[k]];
            }
            b += ";\r\n";
            return true;
        }
        if (perInsert == 1) {
            b += head;
            b += " (";
        } else if (row == 0) {
            b += head;
            b += '(';
        } else if (perInsert > 1 && row % perInsert == 0) {
            // Closes the running group and opens the next. With 3 rows per statement, this happens
            // at rows 3, 6 and so on; with 0 it never does.
            b += ";\r\n\r\n";
            b += head;
            b += '(';
        } else {
            b += ", \r\n(";
        }
        for (int c = 0; c < names.size(); ++c) {
            if (c > 0) b += ", ";
            // Values go straight into the buffer here, so a refusal may come after part of the
            // row, and the cut back in refuse is needed.
            if (!AppendSQLValue(b, stmt, c, lang)) return refuse(c);
        }
        b += perInsert == 1 ? ");" : ")";
        return true;
    };
    w.Tail = [&](int, TOutcome& o) {
        if (op != seoUPDATE && o.HadRow) out.Write(";");
        // The text contains a column name, which may hold line breaks; CommentSafe keeps it from
        // running out of the comment.
        if (!unwritable.isEmpty()) out.Write(("\r\n-- " + CommentSafe(unwritable) + "\r\n").toUtf8());
    };
    return StepRows(stmt, out, memLimit, TLimitRule::Reached, w, hooks);
}

// ---- Table script data ----------------------------------------------------------

TOutcome WriteTableInserts(sqlite3_stmt* stmt, TOut& out, const QByteArray& quotedTable, int querySize,
                           const THooks& hooks)
{
    QByteArray head;
    qint64 batchStart = -1;   // the position after the open batch's head; -1 when none is open
    int cols = 0;
    TRowWriter w;
    w.Head = [&](int rc, int n, TOutcome&) {
        // Kept for Row, which is not given the column count.
        cols = n;
        if (rc != SQLITE_ROW || n <= 0) return true;
        head = "INSERT INTO " + quotedTable + " (";
        for (int c = 0; c < n; ++c) {
            if (c > 0) head += ',';
            head += QuoteIdentFor(ColumnName(stmt, c), selSQLite);
        }
        head += ") VALUES \r\n";
        return true;
    };
    w.Row = [&](qint64, TOutcome&) {
        QByteArray& b = out.Buf();
        if (batchStart < 0) {
            b += head;
            // Measured behind the head, so a long column list does not use up the batch size.
            batchStart = out.Pos();
            b += " (";
        } else {
            b += ",(";
        }
        for (int c = 0; c < cols; ++c) {
            if (c > 0) b += ',';
            // The result can be ignored: for SQLite AppendSQLLiteral writes every text, in hex if
            // need be, and so does not refuse a value.
            AppendSQLValue(b, stmt, c, selSQLite);
        }
        b += ")\r\n";
        // The batch ends with the row that reaches the size. With 100 and rows of 40 bytes it
        // closes after the third, at 120; with 0 or less each row gets its own INSERT.
        if (out.Pos() - batchStart >= querySize) {
            b += ";\r\n";
            batchStart = -1;
        }
        return true;
    };
    w.Tail = [&](int, TOutcome&) {
        // Closes a batch that the rows ran out on, also after a failed step.
        if (batchStart >= 0) out.Write(";\r\n");
    };
    // A limit of 0 switches the cut-off off, so a table is written in full.
    return StepRows(stmt, out, 0, TLimitRule::Reached, w, hooks);
}

} // namespace sqlite3export

// ---- Free value renderings --------------------------------------------------------

QByteArray JSONValueEncode(const QByteArray& Value)
{
    QByteArray r;
    r.reserve(Value.size() + 8);
    AppendJSONValue(r, Value.constData(), Value.size());
    return r;
}

QByteArray XMLValueEncode(const QByteArray& Value)
{
    QByteArray r;
    r.reserve(Value.size() + 16);
    AppendXMLEscaped(r, Value.constData(), Value.size());
    return r;
}

// ---- The connection's export methods ----------------------------------------------


using namespace sqlite3export;

namespace {
// 16 MiB, used when the caller passes a negative limit. A limit of 0 is passed on as it is and
// means no limit.
constexpr qint64 DefaultExportLimit = 16777216;
} // namespace

// The hooks hold a pointer to this connection, so they must not be kept beyond the export they are
// made for.
sqlite3export::THooks TSQLite3Database::ExportHooks()
{
    THooks hooks;
    hooks.RowWritten = [this](qint64 rows) {
        FProgress.OpCurrent = rows;
        // The number of rows is not known in advance, so the target keeps moving 10240 ahead of
        // the current row.
        FProgress.OpTarget = rows + 10240;
    };
    hooks.StepFailed = [this](int rc) { return ExportStepFailed(rc); };
    return hooks;
}

QString TSQLite3Database::ExportStepFailed(int rc)
{
    // Called for its side effect: it records the failed step, and the resulting text then goes
    // into the document as well.
    CheckResult(rc);
    return FLastErr;
}

bool TSQLite3Database::ExportDocumentStream(QIODevice& Results, const QString& SQL, int memLimit, const char* Head,
                                            const char* Tail, const TExportBodyWriter& Body)
{
    const qint64 limit = memLimit < 0 ? DefaultExportLimit : qint64(memLimit);
    // Refused before the last error is cleared and before anything is written to the device.
    if (SQL.isEmpty()) return false;
    FLastErr.clear();
    TBusyScope scope(this);
    if (!scope.Entered()) return false;
    bool ok = false;
    TOut out(Results);
    TSQLite3Statement* st = scope.Prepare(SQL);
    // Head and Tail are written even when the statement could not be prepared; the document then
    // has its frame and no body.
    out.Write(Head);
    if (st) {
        const TOutcome o = Body(st->Handle(), out, limit, ExportHooks());
        if (o.HadRow) FStats.totResultCols = o.Cols;
        FStats.totResultRows = o.Rows;
        // A failed step has been recorded by the hook already, and setting the error again would
        // log it twice or replace its text.
        if (!o.Ok && !o.StepError) SetError(o.Error);
        ok = o.Ok;
    }
    if (!scope.End()) ok = false;
    out.Write(Tail);
    // Comes last, because some write errors show only on the final flush; such an error replaces
    // an earlier one.
    if (!out.Finish()) {
        FLastErr = out.ErrorText();
        ok = false;
    }
    return ok;
}

bool TSQLite3Database::QueryToJSONStream(QIODevice& Results, const QString& SQL, int memLimit, bool bConvertBlobs)
{
    // The two texts are the outer braces; WriteJSONBody supplies all that stands between them.
    return ExportDocumentStream(Results, SQL, memLimit, "{ ", "}\r\n",
                                [bConvertBlobs](sqlite3_stmt* h, TOut& out, qint64 limit, const THooks& hooks) {
                                    return WriteJSONBody(h, out, limit, bConvertBlobs, hooks);
                                });
}

bool TSQLite3Database::QueryToXMLStream(QIODevice& Results, const QString& SQL, int memLimit, bool bConvertBlobs)
{
    return ExportDocumentStream(Results, SQL, memLimit, "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<data>\r\n",
                                "</data>\r\n",
                                [bConvertBlobs](sqlite3_stmt* h, TOut& out, qint64 limit, const THooks& hooks) {
                                    return WriteXMLBody(h, out, limit, bConvertBlobs, ResultNullText, hooks);
                                });
}

namespace {
// Collects a stream export in memory and converts it in one piece, so no character is split.
// Results is assigned only on success and otherwise keeps its old content. Exceptions end here as
// false.
template <class F> bool IntoString(QString& Results, F run)
{
    try {
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        if (!run(buf)) return false;
        buf.close();
        Results = TextOfUTF8(bytes);
        return true;
    } catch (...) {
        return false;
    }
}

// The list counterpart differs on failure: Results is cleared at the start and again after an
// exception, so a failed export leaves it empty.
template <class F> bool IntoList(TStringList& Results, F run)
{
    try {
        Results.Clear();
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        if (!run(buf)) return false;
        buf.close();
        Results.SetText(TextOfUTF8(bytes));
        return true;
    } catch (...) {
        Results.Clear();
        return false;
    }
}
} // namespace

bool TSQLite3Database::QueryToJSON(QString& Results, const QString& SQL, int memLimit, bool bConvertBlobs)
{
    return IntoString(Results, [&](QIODevice& d) { return QueryToJSONStream(d, SQL, memLimit, bConvertBlobs); });
}

bool TSQLite3Database::QueryToJSON(TStringList& Results, const QString& SQL, int memLimit, bool bConvertBlobs)
{
    return IntoList(Results, [&](QIODevice& d) { return QueryToJSONStream(d, SQL, memLimit, bConvertBlobs); });
}

bool TSQLite3Database::QueryToXML(QString& Results, const QString& SQL, int memLimit, bool bConvertBlobs)
{
    return IntoString(Results, [&](QIODevice& d) { return QueryToXMLStream(d, SQL, memLimit, bConvertBlobs); });
}

bool TSQLite3Database::QueryToXML(TStringList& Results, const QString& SQL, int memLimit, bool bConvertBlobs)
{
    return IntoList(Results, [&](QIODevice& d) { return QueryToXMLStream(d, SQL, memLimit, bConvertBlobs); });
}

// Returns the first table, in the order of the schema, whose name occurs anywhere in the query,
// ignoring case. Views and attached databases are not considered. If nothing matches, the given
// name comes back, by which the caller recognises that there was no guess.
QString TSQLite3Database::ExportGuessTable(const QString& SQL, const QString& given)
{
    std::unique_ptr<TSQLite3Statement> st =
        PrepareInternal(QStringLiteral("SELECT \"name\" FROM \"main\".\"sqlite_master\" WHERE \"type\"='table'"));
    if (!st) return given;
    const QString upperSQL = SQL.toUpper();
    while (sqlite3_step(st->Handle()) == SQLITE_ROW) {
        const QString name = st->ColumnText(0);
        if (!name.isEmpty() && upperSQL.contains(name.toUpper())) return name;
    }
    return given;
}

// Fills keys with the primary key columns in key order. False means that the lookup could not be
// prepared or broke off, and keys may then hold only part of them.
bool TSQLite3Database::ExportTableKeys(const QString& table, QStringList& keys)
{
    keys.clear();
    QString schema = QStringLiteral("main");
    QString name = table;
    const qsizetype dot = table.indexOf(u'.');
    // A dot separates a schema only when a database of that name is attached; otherwise it belongs
    // to the table's name. A leading dot leaves no schema part to look for.
    if (dot > 0) {
        std::unique_ptr<TSQLite3Statement> s =
            PrepareInternal(QStringLiteral("SELECT 1 FROM pragma_database_list WHERE \"name\"=?1"));
        if (s) {
            s->BindText(1, table.left(dot));
            if (sqlite3_step(s->Handle()) == SQLITE_ROW) {
                schema = table.left(dot);
                name = table.mid(dot + 1);
            }
        }
    }
    std::unique_ptr<TSQLite3Statement> st = PrepareInternal(
        QStringLiteral("SELECT \"name\" FROM pragma_table_info(?1, ?2) WHERE \"pk\">0 ORDER BY \"pk\""));
    if (!st) return false;
    // Table and schema are bound as values, so names with quotes or blanks need no escaping.
    st->BindText(1, name);
    st->BindText(2, schema);
    int rc;
    while ((rc = sqlite3_step(st->Handle())) == SQLITE_ROW) keys.append(st->ColumnText(0));
    // The loop also ends on an error, and only SQLITE_DONE proves that the list is complete.
    return rc == SQLITE_DONE;
}

bool TSQLite3Database::QueryToSQLStream(QIODevice& Results, const QString& SQL,
                                        TSQLiteExportOperation exportOperation, TSQLiteExportLanguage exportLang,
                                        const QString& exportTableName, int valueRowsPerInsert, int memLimit)
{
    FLastErr.clear();
    const qint64 limit = memLimit < 0 ? DefaultExportLimit : qint64(memLimit);
    if (SQL.isEmpty()) return false;
    TBusyScope scope(this);
    if (!scope.Entered()) return false;
    bool ok = false;
    try {
        // The target: a guessed name is one identifier; a given "schema.table" whose
        // schema is attached is quoted in two parts.
        TSQLTarget target;
        QString table = exportTableName;
        bool guessed = false;
        // The placeholder name new_table is treated like no name at all and starts a search for a
        // table in the query.
        if (table.isEmpty() || table == u"new_table") {
            const QString g = ExportGuessTable(SQL, table);
            // A guess counts only if it changed the name; otherwise the name is handled as one
            // given by the caller.
            guessed = g != table;
            table = g;
        }
        QString keyLookup = table;
        if (!guessed) {
            const qsizetype dot = table.indexOf(u'.');
            std::unique_ptr<TSQLite3Statement> s =
                dot > 0 ? PrepareInternal(QStringLiteral("SELECT 1 FROM pragma_database_list WHERE \"name\"=?1"))
                        : nullptr;
            bool split = false;
            if (s) {
                s->BindText(1, table.left(dot));
                // The same test as in ExportTableKeys, so that the quoted target and the key
                // lookup split the name alike.
                split = sqlite3_step(s->Handle()) == SQLITE_ROW;
            }
            if (split)
                target.Table = QuoteNameIfNeeded(table.left(dot).toUtf8(), exportLang) + '.' +
                               QuoteNameIfNeeded(table.mid(dot + 1).toUtf8(), exportLang);
            else
                target.Table = QuoteNameIfNeeded(table.toUtf8(), exportLang);
        } else {
            target.Table = QuoteNameIfNeeded(table.toUtf8(), exportLang);
            keyLookup = table;
        }
        // The keys are looked up before the query is prepared, so an UPDATE that cannot be built
        // fails without running it.
        if (exportOperation == seoUPDATE) {
            QStringList keys;
            if (guessed) {
                // A guessed name comes from the main schema and may contain a dot itself, so it is
                // looked up there whole and not passed to ExportTableKeys, which might split it.
                std::unique_ptr<TSQLite3Statement> st = PrepareInternal(QStringLiteral(
                    "SELECT \"name\" FROM pragma_table_info(?1, 'main') WHERE \"pk\">0 ORDER BY \"pk\""));
                if (st) {
                    st->BindText(1, table);
                    while (sqlite3_step(st->Handle()) == SQLITE_ROW) keys.append(st->ColumnText(0));
                }
            } else {
                ExportTableKeys(keyLookup, keys);
            }
            if (keys.isEmpty()) {
                FLastErr = QStringLiteral("Cannot Update a Table without a Primary Key");
                return false;
            }
            target.KeyColumns = keys;
        }

        TSQLite3Statement* st = scope.Prepare(SQL);
        // Nothing has been written yet, so a query that does not compile leaves the device as it
        // was, unlike the JSON and XML exports with their frame.
        if (!st) return false;
        TOut out(Results);
        const TOutcome o = WriteSQLBody(st->Handle(), out, exportOperation, exportLang, target, valueRowsPerInsert,
                                        limit, ExportHooks());
        if (o.HadRow) FStats.totResultCols = o.Cols;
        FStats.totResultRows = o.Rows;
        // Covers a missing key column and a value that the language cannot hold; errors of a step
        // are already in place.
        if (!o.Ok && !o.StepError) FLastErr = o.Error;
        ok = o.Ok;
        if (!out.Finish()) {
            FLastErr = out.ErrorText();
            ok = false;
        }
    } catch (const std::exception& e) {
        // A more specific error recorded before the exception is kept.
        if (FLastErr.isEmpty()) FLastErr = ExceptionText(QStringLiteral("Query Exception"), e);
        ok = false;
    }
    return scope.Finish(ok);
}

bool TSQLite3Database::QueryToSQL(QString& Results, const QString& SQL, TSQLiteExportOperation exportOperation,
                                  TSQLiteExportLanguage exportLang, const QString& exportTableName,
                                  int valueRowsPerInsert, int memLimit)
{
    return IntoString(Results, [&](QIODevice& d) {
        return QueryToSQLStream(d, SQL, exportOperation, exportLang, exportTableName, valueRowsPerInsert, memLimit);
    });
}

bool TSQLite3Database::QueryToSQL(TStringList& Results, const QString& SQL, TSQLiteExportOperation exportOperation,
                                  TSQLiteExportLanguage exportLang, const QString& exportTableName,
                                  int valueRowsPerInsert, int memLimit)
{
    return IntoList(Results, [&](QIODevice& d) {
        return QueryToSQLStream(d, SQL, exportOperation, exportLang, exportTableName, valueRowsPerInsert, memLimit);
    });
}
