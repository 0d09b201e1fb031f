// Result CSV: the rows of a query as comma-separated lines ended by CR LF.
#include "StdSQLite3.h"
#include <QBuffer>
#include <cstring>

namespace {

constexpr char kCSVSeparator = ',';
constexpr char kCSVQuote = '"';
constexpr qint64 kDefaultMemLimit = 16777216;

inline bool NeedsQuotes(const char* p, qsizetype n, bool NoLineBreaks)
{
    if (n > 64) return true;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = p[i];
        if (c == kCSVQuote || c == kCSVSeparator) return true;
        if (!NoLineBreaks && (c == '\r' || c == '\n')) return true;
    }
    return false;
}

void AppendCSVValue(QByteArray& out, const char* p, qsizetype n, bool NoLineBreaks)
{
    if (!NeedsQuotes(p, n, NoLineBreaks)) {
        out.append(p, n);
        return;
    }
    out.append(kCSVQuote);
    const char* end = p + n;
    while (p < end) {
        const char* q = static_cast<const char*>(std::memchr(p, kCSVQuote, size_t(end - p)));
        if (!q) {
            out.append(p, end - p);
            break;
        }
        out.append(p, q - p + 1);
        out.append(kCSVQuote);
        p = q + 1;
    }
    out.append(kCSVQuote);
}

inline void BlankLineBreaks(QByteArray& line, qsizetype from)
{
    char* d = line.data();
    for (qsizetype i = from, n = line.size(); i < n; ++i)
        if (d[i] == '\r' || d[i] == '\n') d[i] = ' ';
}

} // namespace

QByteArray CSVValueStr(const QByteArray& Value, bool NoLineBreaks)
{
    QByteArray out;
    AppendCSVValue(out, Value.constData(), Value.size(), NoLineBreaks);
    return out;
}

bool TSQLite3Database::QueryToCSVStream(QIODevice& Results, const QString& SQL, bool NoLineBreaks, bool NoHeaders,
                                        int memLimit, int addLineNos, bool bConvertBlobs)
{
    return QueryToCSVStreamWith(Results, SQL, QStringList(), NoLineBreaks, NoHeaders, memLimit, addLineNos,
                                bConvertBlobs);
}

bool TSQLite3Database::QueryToCSVStreamWith(QIODevice& Results, const QString& SQL, const QStringList& Params,
                                            bool NoLineBreaks, bool NoHeaders, int memLimit, int addLineNos,
                                            bool bConvertBlobs)
{
    const qint64 limit = memLimit < 0 ? kDefaultMemLimit : qint64(memLimit);
    if (SQL.isEmpty()) return false;

    // The busy flag is held from here to the end, around the begin and end progress calls too.
    TBusyScope scope(this);
    if (!scope.Entered()) return false;
    qint64 rows = 0;
    QByteArray writeError;
    TSQLite3Statement* st = scope.Prepare(SQL);
    if (!st || !scope.BindText(st, Params)) return false;
    sqlite3_stmt* h = st->Handle();
    int rc = sqlite3_step(h);
    const int n = sqlite3_column_count(h);

    QByteArray line;
    line.reserve(4096);
    auto writeLine = [&]() -> bool {
        line.append("\r\n", 2);
        const qint64 w = Results.write(line.constData(), line.size());
        line.resize(0);
        if (w < 0) {
            writeError = Results.errorString().toUtf8();
            return false;
        }
        return true;
    };

    if (!NoHeaders && n > 0) {
        if (addLineNos >= 0) {
            line.append("No", 2);
            line.append(kCSVSeparator);
        }
        for (int c = 0; c < n; ++c) {
            if (c > 0) line.append(kCSVSeparator);
            const char* name = sqlite3_column_name(h, c);
            AppendCSVValue(line, name ? name : "", name ? qsizetype(std::strlen(name)) : 0, NoLineBreaks);
        }
        if (!writeLine()) {
            FLastErr = QStringLiteral("Write Error: ") + QString::fromUtf8(writeError);
            return false;
        }
    }
    FStats.totResultCols = n;

    if (rc == SQLITE_ROW) {
        const QByteArray nullText = ResultNullText;
        while (rc == SQLITE_ROW) {
            if (addLineNos >= 0) {
                line.append(QByteArray::number(qint64(addLineNos) + rows));
                line.append(kCSVSeparator);
            }
            for (int c = 0; c < n; ++c) {
                if (c > 0) line.append(kCSVSeparator);
                const qsizetype from = line.size();
                switch (sqlite3_column_type(h, c)) {
                case SQLITE_INTEGER:
                case SQLITE_FLOAT: {
                    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(h, c));
                    line.append(p, sqlite3_column_bytes(h, c));
                    break;
                }
                case SQLITE_TEXT: {
                    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(h, c));
                    AppendCSVValue(line, p, sqlite3_column_bytes(h, c), NoLineBreaks);
                    break;
                }
                case SQLITE_BLOB:
                    line.append(st->ColumnBlobText(c, bConvertBlobs));
                    break;
                default:
                    line.append(nullText);
                    break;
                }
                if (NoLineBreaks) BlankLineBreaks(line, from);
            }
            if (!writeLine()) {
                FStats.totResultRows = rows;
                FLastErr = QStringLiteral("Write Error: ") + QString::fromUtf8(writeError);
                return false;
            }
            ++rows;
            rc = sqlite3_step(h);
            FProgress.OpCurrent = rows;
            FProgress.OpTarget = rows + 10240;
            if (limit > 0 && Results.pos() >= limit) {
                rc = SQLITE_DONE;
                break;
            }
        }
    }
    FStats.totResultRows = rows;
    if (rc != SQLITE_DONE) CheckResult(rc);
    return scope.Finish(rc == SQLITE_DONE);
}

bool TSQLite3Database::QueryToCSV(QString& Results, const QString& SQL, bool NoLineBreaks, bool NoHeaders,
                                  int memLimit, int addLineNos, bool bConvertBlobs)
{
    try {
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        if (!QueryToCSVStream(buf, SQL, NoLineBreaks, NoHeaders, memLimit, addLineNos, bConvertBlobs)) return false;
        buf.close();
        Results = QString::fromUtf8(bytes);
        return true;
    } catch (...) {
        return false;
    }
}

bool TSQLite3Database::QueryToCSV(TStringList& Results, const QString& SQL, bool NoLineBreaks, bool NoHeaders,
                                  int memLimit, int addLineNos, bool bConvertBlobs)
{
    return QueryToCSVWith(Results, SQL, QStringList(), NoLineBreaks, NoHeaders, memLimit, addLineNos, bConvertBlobs);
}

bool TSQLite3Database::QueryToCSVWith(TStringList& Results, const QString& SQL, const QStringList& Params,
                                      bool NoLineBreaks, bool NoHeaders, int memLimit, int addLineNos,
                                      bool bConvertBlobs)
{
    try {
        Results.Clear();
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        if (!QueryToCSVStreamWith(buf, SQL, Params, NoLineBreaks, NoHeaders, memLimit, addLineNos, bConvertBlobs)) return false;
        buf.close();
        Results.SetText(QString::fromUtf8(bytes));
        return true;
    } catch (...) {
        Results.Clear();
        return false;
    }
}
