// JSON, XML and SQL statement renderings of a query's rows.
#include "StdSQLite3ExportEngine.h"
#include "StdToolsCSV.h"
#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <typeinfo>
#include <cxxabi.h>

namespace sqlite3export {

namespace {

constexpr qsizetype FlushSize = 64 * 1024;

const char HexDigits[] = "0123456789ABCDEF";

void AppendHex(QByteArray& out, const unsigned char* p, int n)
{
    const qsizetype at = out.size();
    out.resize(at + 2 * qsizetype(n));
    char* d = out.data() + at;
    for (int i = 0; i < n; ++i) {
        *d++ = HexDigits[p[i] >> 4];
        *d++ = HexDigits[p[i] & 15];
    }
}

QByteArray ColumnTextBytes(sqlite3_stmt* stmt, int col)
{
    const char* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
    const int n = sqlite3_column_bytes(stmt, col);
    return t ? QByteArray(t, n) : QByteArray();
}

QByteArray ColumnName(sqlite3_stmt* stmt, int col)
{
    const char* n = sqlite3_column_name(stmt, col);
    return n ? QByteArray(n) : QByteArray();
}

// The JSON escape of one UTF-16 text, without the enclosing quotes.
void AppendJSONEscaped(QByteArray& out, const QString& s)
{
    for (QChar qc : s) {
        const char16_t c = qc.unicode();
        switch (c) {
        case 8: out += "\\b"; break;
        case 9: out += "\\t"; break;
        case 10: out += "\\n"; break;
        case 12: out += "\\f"; break;
        case 13: out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '/': out += "\\/"; break;
        case '\\': out += "\\\\"; break;
        default:
            if (c < 32 || c > 126) {
                char b[8];
                std::snprintf(b, sizeof b, "\\u%04X", unsigned(c));
                out += b;
            } else {
                out += char(c);
            }
        }
    }
}

QString ClassNameOf(const std::exception& e)
{
    int status = 0;
    char* d = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    QString r = status == 0 && d ? QString::fromUtf8(d) : QString::fromUtf8(typeid(e).name());
    std::free(d);
    return r;
}

QString ExceptionText(const std::exception& e)
{
    return "(" + ClassNameOf(e) + "): " + QString::fromUtf8(e.what());
}

} // namespace

TOut::TOut(QIODevice& d) : FDev(d)
{
    FPos = d.isSequential() ? 0 : d.pos();
    FBuf.reserve(FlushSize + 4096);
}

void TOut::Write(const QByteArray& b)
{
    FBuf += b;
    FPos += b.size();
    if (FBuf.size() >= FlushSize) Flush();
}

bool TOut::Flush()
{
    if (!FBuf.isEmpty()) {
        if (!FFailed && FDev.write(FBuf) != FBuf.size()) FFailed = true;
        FBuf.resize(0);   // keeps the allocation
    }
    return !FFailed;
}

QByteArray FloatText(double v, TFloatUse use)
{
    if (std::isinf(v)) {
        switch (use) {
        case TFloatUse::SQL: return v > 0 ? "1e999" : "-1e999";
        case TFloatUse::JSON: return v > 0 ? "\"Inf\"" : "\"-Inf\"";
        case TFloatUse::XML: return v > 0 ? "Inf" : "-Inf";
        }
    }
    if (std::isnan(v)) return use == TFloatUse::JSON ? "null" : "NULL";
    // The shortest text that reads back tells whether SQLite's 15 digits can.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    int digits = 0, seen = 0;
    for (const char* q = buf; q < res.ptr && *q != 'e'; ++q)
        if (*q >= '0' && *q <= '9' && (seen > 0 || *q != '0')) {
            ++seen;
            if (*q != '0') digits = seen;
        }
    if (digits <= 15) {
        sqlite3_snprintf(sizeof buf, buf, "%!.15g", v);
        if (std::strtod(buf, nullptr) == v) return QByteArray(buf);
    }
    const auto r17 = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::general, 17);
    *r17.ptr = 0;
    QByteArray r(buf);
    if (!r.contains('.') && !r.contains('e')) r += ".0";
    return r;
}

QByteArray BlobText(sqlite3_stmt* stmt, int col, bool convert)
{
    if (!convert) return QByteArrayLiteral("[Blob]");
    const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, col));
    const int n = sqlite3_column_bytes(stmt, col);
    QByteArray r;
    if (n <= 0 || !p) return r;
    r.reserve(2 + 2 * qsizetype(n));
    r += "0x";
    AppendHex(r, p, n);
    return r;
}

QByteArray SQLValueLiteral(sqlite3_stmt* stmt, int col, TSQLiteExportLanguage lang)
{
    switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_INTEGER: {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(sqlite3_column_int64(stmt, col)));
        return QByteArray(buf);
    }
    case SQLITE_FLOAT:
        return FloatText(sqlite3_column_double(stmt, col), TFloatUse::SQL);
    case SQLITE_TEXT: {
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
        const int n = sqlite3_column_bytes(stmt, col);
        QByteArray r;
        r.reserve(n + 8);
        r += '\'';
        for (int i = 0; i < n; ++i) {
            const char c = t[i];
            if (c == '\'') r += '\'';
            else if (c == '\\' && lang == selMySQL) r += '\\';
            r += c;
        }
        r += '\'';
        return r;
    }
    case SQLITE_BLOB: {
        const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, col));
        const int n = sqlite3_column_bytes(stmt, col);
        QByteArray r;
        r.reserve(2 * qsizetype(n) + 16);
        switch (lang) {
        case selSQLite:
        case selMySQL:
            r += "X'";
            AppendHex(r, p, n);
            r += '\'';
            break;
        case selPostGres:
            r += "'\\x";
            AppendHex(r, p, n);
            r += "'::bytea";
            if (n <= 0) r = "''::bytea";
            break;
        case selOracle:
            if (n <= 0) return "EMPTY_BLOB()";
            r += "HEXTORAW('";
            AppendHex(r, p, n);
            r += "')";
            break;
        case selMSSQL:
            r += "0x";
            AppendHex(r, p, n);
            break;
        }
        return r;
    }
    default:
        return QByteArrayLiteral("NULL");
    }
}

QByteArray QuoteIdentFor(const QByteArray& name, TSQLiteExportLanguage lang)
{
    QByteArray r;
    if (lang == selMySQL) {
        r = name;
        r.replace("`", "``");
        return '`' + r + '`';
    }
    if (lang == selMSSQL && !name.contains('[') && !name.contains(']')) return '[' + name + ']';
    r = name;
    r.replace("\"", "\"\"");
    return '"' + r + '"';
}

QByteArray QuoteNameIfNeeded(const QByteArray& name, TSQLiteExportLanguage lang)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const bool simple = plain.match(QString::fromUtf8(name)).hasMatch() &&
                        !sqlite3_keyword_check(name.constData(), int(name.size()));
    return simple ? name : QuoteIdentFor(name, lang);
}

QByteArray JSONString(const QByteArray& utf8)
{
    QByteArray r;
    r.reserve(utf8.size() + 8);
    r += '"';
    AppendJSONEscaped(r, QString::fromUtf8(utf8));
    r += '"';
    return r;
}

QByteArray XMLName(const QByteArray& utf8)
{
    return XMLNameStr(QString::fromUtf8(utf8)).toUtf8();
}

QString CommentSafe(const QString& s)
{
    QString r = s;
    r.replace(QStringLiteral("*/"), QStringLiteral("* /"));
    r.replace(u'\r', u' ');
    r.replace(u'\n', u' ');
    return r;
}

// ---- JSON ---------------------------------------------------------------------

namespace {

const char JSONEmptyHead[] = "  \"data\": [ ], \"results\": {\"records\":0, \"fields\":0, \"error\":";

QByteArray RecordKey(sqlite3_stmt* stmt, int cols)
{
    QList<QByteArray> upper;
    for (int c = 0; c < cols; ++c) upper.append(ColumnName(stmt, c).toUpper());
    QByteArray key = "Record_No";
    for (int n = 2; upper.contains(key.toUpper()); ++n) key = "Record_No" + QByteArray::number(n);
    return key;
}

} // namespace

void WriteJSONEmpty(TOut& out, const QString* error)
{
    out.Write(CrLf());
    out.Write(JSONEmptyHead);
    out.Write(error ? JSONString(error->toUtf8()) : QByteArray("false"));
    out.Write(" }\r\n");
}

TOutcome WriteJSONBody(sqlite3_stmt* stmt, TOut& out, qint64 memLimit, bool convertBlobs, const THooks& hooks)
{
    TOutcome o;
    try {
        int rc = sqlite3_step(stmt);
        const int cols = sqlite3_column_count(stmt);
        if (rc == SQLITE_ROW && cols > 0) {
            o.HadRow = true;
            o.Cols = cols;
            const QByteArray key = "    { \"" + RecordKey(stmt, cols) + "\":";
            QList<QByteArray> names;
            for (int c = 0; c < cols; ++c) names.append(", " + JSONString(ColumnName(stmt, c)) + ":");
            out.Write("\"data\": [\r\n");
            QByteArray row;
            for (;;) {
                row.clear();
                row += key;
                row += QByteArray::number(o.Rows);
                for (int c = 0; c < cols; ++c) {
                    row += names[c];
                    switch (sqlite3_column_type(stmt, c)) {
                    case SQLITE_INTEGER: row += QByteArray::number(qint64(sqlite3_column_int64(stmt, c))); break;
                    case SQLITE_FLOAT: row += FloatText(sqlite3_column_double(stmt, c), TFloatUse::JSON); break;
                    case SQLITE_TEXT: row += JSONValueEncode(ColumnTextBytes(stmt, c)); break;
                    case SQLITE_BLOB: row += '"' + BlobText(stmt, c, convertBlobs) + '"'; break;
                    default: row += "null";
                    }
                }
                rc = sqlite3_step(stmt);
                const bool last = rc != SQLITE_ROW || (memLimit > 0 && out.Pos() > memLimit);
                row += last ? " }\r\n" : " },\r\n";
                out.Write(row);
                ++o.Rows;
                if (hooks.RowWritten) hooks.RowWritten(o.Rows);
                if (last) break;
            }
            out.Write("  ],\r\n");
            QByteArray res = "  \"results\": {\"records\":" + QByteArray::number(o.Rows) +
                             ", \"fields\":" + QByteArray::number(cols) + ", \"error\":";
            if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
                res += "false }\r\n";
                o.Ok = true;
            } else {
                const QString err = hooks.StepFailed ? hooks.StepFailed(rc) : QString();
                res += JSONString(("Database Query Error: " + err).toUtf8()) + " }\r\n";
            }
            out.Write(res);
        } else if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
            WriteJSONEmpty(out, nullptr);
            o.Ok = true;
        } else {
            const QString err = "Database Query Error: " + (hooks.StepFailed ? hooks.StepFailed(rc) : QString());
            WriteJSONEmpty(out, &err);
        }
    } catch (const std::exception& e) {
        const QString err = "Exception reading Query " + ExceptionText(e);
        WriteJSONEmpty(out, &err);
        o.Ok = false;
        o.Error = err;
    }
    return o;
}

// ---- XML ----------------------------------------------------------------------

namespace {

void WriteXMLResults(TOut& out, qint64 rows, int cols, const QByteArray& errorLine)
{
    QByteArray r = "  <results>\r\n    <records>" + QByteArray::number(rows) + "</records>\r\n    <fields> " +
                   QByteArray::number(cols) + "</fields>\r\n" + errorLine + "  </results>\r\n";
    out.Write(r);
}

QByteArray XMLErrorLine(const QByteArray& text)
{
    return "    <error>" + text + "</error>\r\n";
}

} // namespace

void WriteXMLEmpty(TOut& out, const QString* error)
{
    WriteXMLResults(out, 0, 0, XMLErrorLine(error ? XMLValueEncode(error->toUtf8()) : QByteArray()));
}

TOutcome WriteXMLBody(sqlite3_stmt* stmt, TOut& out, qint64 memLimit, bool convertBlobs,
                      const QByteArray& nullText, const THooks& hooks)
{
    TOutcome o;
    try {
        int rc = sqlite3_step(stmt);
        const int cols = sqlite3_column_count(stmt);
        if (rc == SQLITE_ROW && cols > 0) {
            o.HadRow = true;
            o.Cols = cols;
            QList<QByteArray> open, close;
            for (int c = 0; c < cols; ++c) {
                const QByteArray n = XMLName(ColumnName(stmt, c));
                open.append("    <" + n + ">");
                close.append("</" + n + ">\r\n");
            }
            const QByteArray nullValue = XMLValueEncode(nullText);
            QByteArray row;
            for (;;) {
                row.clear();
                row += "  <record idx=\"" + QByteArray::number(o.Rows) + "\">\r\n";
                for (int c = 0; c < cols; ++c) {
                    row += open[c];
                    switch (sqlite3_column_type(stmt, c)) {
                    case SQLITE_INTEGER: row += QByteArray::number(qint64(sqlite3_column_int64(stmt, c))); break;
                    case SQLITE_FLOAT: row += FloatText(sqlite3_column_double(stmt, c), TFloatUse::XML); break;
                    case SQLITE_TEXT: row += XMLValueEncode(ColumnTextBytes(stmt, c)); break;
                    case SQLITE_BLOB: row += BlobText(stmt, c, convertBlobs); break;
                    default: row += nullValue;
                    }
                    row += close[c];
                }
                row += "  </record>\r\n";
                out.Write(row);
                ++o.Rows;
                if (hooks.RowWritten) hooks.RowWritten(o.Rows);
                rc = sqlite3_step(stmt);
                if (rc != SQLITE_ROW || (memLimit > 0 && out.Pos() > memLimit)) break;
            }
            if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
                WriteXMLResults(out, o.Rows, cols, XMLErrorLine(QByteArray()));
                o.Ok = true;
            } else {
                const QString err = hooks.StepFailed ? hooks.StepFailed(rc) : QString();
                WriteXMLResults(out, o.Rows, cols, XMLErrorLine("Database Query Error: " + XMLValueEncode(err.toUtf8())));
            }
        } else if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
            WriteXMLEmpty(out, nullptr);
            o.Ok = true;
        } else {
            const QString err = "Database Query Error: " + (hooks.StepFailed ? hooks.StepFailed(rc) : QString());
            WriteXMLEmpty(out, &err);
        }
    } catch (const std::exception& e) {
        const QString err = "Exception reading Query " + ExceptionText(e);
        WriteXMLEmpty(out, &err);
        o.Ok = false;
        o.Error = err;
    }
    return o;
}

// ---- SQL statements -----------------------------------------------------------

TOutcome WriteSQLBody(sqlite3_stmt* stmt, TOut& out, TSQLiteExportOperation op, TSQLiteExportLanguage lang,
                      const TSQLTarget& target, int rowsPerInsert, qint64 memLimit, const THooks& hooks)
{
    TOutcome o;
    int perInsert = std::clamp(rowsPerInsert, 0, 10000);
    if (lang == selOracle) perInsert = 1;
    if (lang == selMSSQL && (perInsert == 0 || perInsert > 1000)) perInsert = 1000;

    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) {
        o.Ok = true;
        return o;
    }
    if (rc != SQLITE_ROW) {
        o.Error = hooks.StepFailed ? hooks.StepFailed(rc) : QString();
        return o;
    }
    const int cols = sqlite3_column_count(stmt);
    o.Cols = cols;
    if (cols <= 0) {
        o.Ok = true;
        return o;
    }
    o.HadRow = true;
    QList<QByteArray> names;
    for (int c = 0; c < cols; ++c) names.append(QuoteIdentFor(ColumnName(stmt, c), lang));

    QList<bool> isKey(cols, false);
    QList<int> keyCols;
    if (op == seoUPDATE) {
        for (const QString& k : target.KeyColumns) {
            const QByteArray want = k.trimmed().toUpper().toUtf8();
            int found = -1;
            for (int c = 0; c < cols && found < 0; ++c)
                if (ColumnName(stmt, c).trimmed().toUpper() == want) found = c;
            if (found < 0) {
                keyCols.clear();
                break;
            }
            keyCols.append(found);
            isKey[found] = true;
        }
        if (keyCols.isEmpty()) {
            o.Error = QStringLiteral("Cannot Update a Table without a Primary Key");
            o.HadRow = false;
            return o;
        }
        // Every column a key: a SET of the keys themselves keeps the statement valid.
        if (keyCols.size() == cols) isKey = QList<bool>(cols, false);
    }

    QByteArray head;
    if (op == seoUPDATE) {
        head = "UPDATE " + target.Table + " SET ";
    } else {
        head = (op == seoINSERT ? "INSERT" : "REPLACE");
        head += " INTO " + target.Table + " (";
        for (int c = 0; c < cols; ++c) {
            if (c > 0) head += ", ";
            head += names[c];
        }
        head += ") VALUES \r\n";
    }

    QByteArray text;
    QList<QByteArray> values(cols);
    for (;;) {
        for (int c = 0; c < cols; ++c) values[c] = SQLValueLiteral(stmt, c, lang);
        text.clear();
        if (op == seoUPDATE) {
            text += head;
            bool first = true;
            for (int c = 0; c < cols; ++c) {
                if (isKey[c]) continue;
                if (!first) text += ", ";
                first = false;
                text += names[c] + '=' + values[c];
            }
            text += " WHERE ";
            for (int k = 0; k < keyCols.size(); ++k) {
                if (k > 0) text += " AND ";
                text += names[keyCols[k]] + '=' + values[keyCols[k]];
            }
            text += ";\r\n";
        } else {
            QByteArray joined;
            for (int c = 0; c < cols; ++c) {
                if (c > 0) joined += ", ";
                joined += values[c];
            }
            if (perInsert == 1)
                text += head + " (" + joined + ");";
            else if (o.Rows == 0)
                text += head + "(" + joined + ")";
            else if (perInsert > 1 && o.Rows % perInsert == 0)
                text += ";\r\n\r\n" + head + "(" + joined + ")";
            else
                text += ", \r\n(" + joined + ")";
        }
        out.Write(text);
        ++o.Rows;
        if (hooks.RowWritten) hooks.RowWritten(o.Rows);
        rc = sqlite3_step(stmt);
        if (rc != SQLITE_ROW) break;
        if (memLimit > 0 && out.Pos() >= memLimit) {
            rc = SQLITE_DONE;
            break;
        }
    }
    if (op != seoUPDATE) out.Write(";");
    if (rc == SQLITE_DONE) o.Ok = true;
    else o.Error = hooks.StepFailed ? hooks.StepFailed(rc) : QString();
    return o;
}

// ---- Table script data ----------------------------------------------------------

TOutcome WriteTableInserts(sqlite3_stmt* stmt, TOut& out, const QByteArray& quotedTable, int querySize,
                           const THooks& hooks)
{
    TOutcome o;
    int rc = sqlite3_step(stmt);
    const int cols = sqlite3_column_count(stmt);
    o.Cols = cols;
    if (rc == SQLITE_ROW && cols > 0) {
        o.HadRow = true;
        QByteArray head = "INSERT INTO " + quotedTable + " (";
        for (int c = 0; c < cols; ++c) {
            if (c > 0) head += ',';
            head += QuoteIdentFor(ColumnName(stmt, c), selSQLite);
        }
        head += ") VALUES \r\n";
        QByteArray batch;
        auto flush = [&] {
            out.Write(head);
            out.Write(batch);
            out.Write(";\r\n");
            batch.clear();
        };
        while (rc == SQLITE_ROW) {
            batch += batch.isEmpty() ? " (" : ",(";
            for (int c = 0; c < cols; ++c) {
                if (c > 0) batch += ',';
                batch += SQLValueLiteral(stmt, c, selSQLite);
            }
            batch += ")\r\n";
            ++o.Rows;
            if (hooks.RowWritten) hooks.RowWritten(o.Rows);
            if (batch.size() >= querySize) flush();
            rc = sqlite3_step(stmt);
        }
        if (!batch.isEmpty()) flush();
    }
    if (rc == SQLITE_DONE || (rc == SQLITE_ROW && cols <= 0)) o.Ok = true;
    else o.Error = hooks.StepFailed ? hooks.StepFailed(rc) : QString();
    return o;
}

} // namespace sqlite3export

// ---- Free value renderings --------------------------------------------------------

namespace {

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool IsJSONNumber(const QByteArray& t)
{
    const char* p = t.constData();
    const char* e = p + t.size();
    auto digits = [&](bool& any) {
        any = false;
        while (p < e && *p >= '0' && *p <= '9') {
            ++p;
            any = true;
        }
    };
    bool any = false;
    if (p < e && *p == '-') ++p;
    if (p < e && *p == '0') ++p;
    else {
        if (p >= e || *p < '1' || *p > '9') return false;
        digits(any);
    }
    if (p < e && *p == '.') {
        ++p;
        digits(any);
        if (!any) return false;
    }
    if (p < e && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < e && (*p == '+' || *p == '-')) ++p;
        digits(any);
        if (!any) return false;
    }
    return p == e;
}

} // namespace

QByteArray JSONValueEncode(const QByteArray& Value)
{
    // Plain ASCII text without escapes is written straight from its bytes.
    bool plain = !Value.isEmpty() && Value.size() != 4 && Value.size() != 5;
    for (char ch : Value) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 32 || c > 126 || c == '"' || c == '/' || c == '\\' || c == ' ') {
            plain = false;
            break;
        }
    }
    if (plain) {
        if (IsJSONNumber(Value)) return Value;
        QByteArray r;
        r.reserve(Value.size() + 2);
        r += '"';
        r += Value;
        r += '"';
        return r;
    }
    const QString s = QString::fromUtf8(Value);
    if (s.isEmpty()) return QByteArrayLiteral("\"\"");
    if (s.size() == 4 || s.size() == 5) {
        const QString w = s.trimmed().toUpper();
        if (w == u"NULL" || w == u"TRUE" || w == u"FALSE") return w.toLower().toLatin1();
    }
    QString bare = s;
    bare.remove(u' ');
    const QByteArray bareBytes = bare.toUtf8();
    if (IsJSONNumber(bareBytes)) return bareBytes;
    QByteArray r;
    r.reserve(Value.size() + 8);
    r += '"';
    sqlite3export::AppendJSONEscaped(r, s);
    r += '"';
    return r;
}

QByteArray XMLValueEncode(const QByteArray& Value)
{
    QByteArray r;
    r.reserve(Value.size() + 16);
    for (char ch : Value) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': r += "&quot;"; break;
        case '&': r += "&amp;"; break;
        case '<': r += "&lt;"; break;
        case '>': r += "&gt;"; break;
        default:
            if (c < 0x20 && c != 9 && c != 10 && c != 13) r += "\xEF\xBF\xBD";
            else r += ch;
        }
    }
    return r;
}

// ---- The connection's export methods ----------------------------------------------

#include <QBuffer>

using namespace sqlite3export;

namespace {
constexpr qint64 DefaultExportLimit = 16777216;

QString DecodeAll(const QByteArray& b) { return QString::fromUtf8(b); }
} // namespace

sqlite3export::THooks TSQLite3Database::ExportHooks()
{
    THooks hooks;
    hooks.RowWritten = [this](qint64 rows) {
        FProgress.OpCurrent = rows;
        FProgress.OpTarget = rows + 10240;
    };
    hooks.StepFailed = [this](int rc) { return ExportStepFailed(rc); };
    return hooks;
}

QString TSQLite3Database::ExportStepFailed(int rc)
{
    CheckResult(rc);
    return FLastErr;
}

bool TSQLite3Database::ExportDocumentStream(QIODevice& Results, const QString& SQL, int memLimit, const char* Head,
                                            const char* Tail, const TExportBodyWriter& Body)
{
    DispatchPendingUpdates();
    const qint64 limit = memLimit < 0 ? DefaultExportLimit : qint64(memLimit);
    if (CheckBusy()) return false;
    if (SQL.isEmpty()) return false;
    bool ok = false;
    {
        TOut out(Results);
        TStatsRun run(this, SQL, ok, false);
        out.Write(Head);
        if (run.St) {
            const TOutcome o = Body(run.St->Handle(), out, limit, ExportHooks());
            if (o.HadRow) FStats.totResultCols = o.Cols;
            FStats.totResultRows = o.Rows;
            if (!o.Error.isEmpty()) SetError(o.Error);
            ok = o.Ok;
        }
        run.End();
        out.Write(Tail);
        if (!out.Flush()) {
            FLastErr = QStringLiteral("Write Error: ") + out.ErrorString();
            ok = false;
        }
    }
    DispatchPendingUpdates();
    return ok;
}

bool TSQLite3Database::QueryToJSONStream(QIODevice& Results, const QString& SQL, int memLimit, bool bConvertBlobs)
{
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
template <class F> bool IntoString(QString& Results, F run)
{
    try {
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        if (!run(buf)) return false;
        buf.close();
        Results = DecodeAll(bytes);
        return true;
    } catch (...) {
        return false;
    }
}

template <class F> bool IntoList(TStringList& Results, F run)
{
    try {
        Results.Clear();
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        if (!run(buf)) return false;
        buf.close();
        Results.SetText(DecodeAll(bytes));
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

bool TSQLite3Database::ExportTableKeys(const QString& table, QStringList& keys)
{
    keys.clear();
    QString schema = QStringLiteral("main");
    QString name = table;
    const qsizetype dot = table.indexOf(u'.');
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
    st->BindText(1, name);
    st->BindText(2, schema);
    int rc;
    while ((rc = sqlite3_step(st->Handle())) == SQLITE_ROW) keys.append(st->ColumnText(0));
    return rc == SQLITE_DONE;
}

bool TSQLite3Database::QueryToSQLStream(QIODevice& Results, const QString& SQL,
                                        TSQLiteExportOperation exportOperation, TSQLiteExportLanguage exportLang,
                                        const QString& exportTableName, int valueRowsPerInsert, int memLimit)
{
    DispatchPendingUpdates();
    FLastErr.clear();
    const qint64 limit = memLimit < 0 ? DefaultExportLimit : qint64(memLimit);
    if (CheckBusy()) return false;
    if (SQL.isEmpty()) return false;
    bool ok = false;
    try {
        // The target: a guessed name is one identifier; a given "schema.table" whose
        // schema is attached is quoted in two parts.
        TSQLTarget target;
        QString table = exportTableName;
        bool guessed = false;
        if (table.isEmpty() || table == u"new_table") {
            const QString g = ExportGuessTable(SQL, table);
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
        if (exportOperation == seoUPDATE) {
            QStringList keys;
            if (guessed) {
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

        TStatsRun run(this, SQL, ok, false);
        if (!run.St) return false;
        TOut out(Results);
        const TOutcome o = WriteSQLBody(run.St->Handle(), out, exportOperation, exportLang, target, valueRowsPerInsert,
                                        limit, ExportHooks());
        if (o.HadRow) FStats.totResultCols = o.Cols;
        FStats.totResultRows = o.Rows;
        if (!o.Ok && FLastErr.isEmpty()) FLastErr = o.Error;
        ok = o.Ok;
        if (!out.Flush()) {
            FLastErr = QStringLiteral("Write Error: ") + out.ErrorString();
            ok = false;
        }
    } catch (const std::exception& e) {
        if (FLastErr.isEmpty())
            FLastErr = "Query Exception (" + ExceptionClassName(e) + "): " + QString::fromUtf8(e.what());
        ok = false;
    }
    DispatchPendingUpdates();
    return ok;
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
