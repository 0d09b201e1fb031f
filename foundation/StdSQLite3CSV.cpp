// Result CSV: the rows of a query as comma-separated lines ended by CR LF.
#include "StdSQLite3ExportEngine.h"
#include "StdToolsEscape.h"
#include "StdToolsGridFill.h"
#include <QBuffer>
#include <algorithm>
#include <cstring>

namespace {

// Runs a query and delivers its rows as CSV, either as bytes to a stream or directly as grid
// cells. The public query methods lead to RunResultCSV, which prepares and binds the statement,
// notes where its columns come from and hands it to a body function. The body gives StepRows one
// callback for the header and one for the rows. WriteCSVBody appends real text, while
// WriteCSVCells stores the fields a reader of that text would get and merely counts the bytes the
// text would have. Both must therefore agree on quoting, which NeedsQuotes decides for them.
constexpr char kCSVSeparator = ',';
constexpr char kCSVQuote = '"';
constexpr qint64 kDefaultMemLimit = 16777216;

inline bool IsOuterBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Quoted: long values, a quote or comma, line breaks kept, outer blanks (a reader skips
// leading ones) and a value that reads as NullText (empty for names).
inline bool NeedsQuotes(const char* p, qsizetype n, bool NoLineBreaks, const QByteArray& NullText)
{
    // Tested first, so a long value is quoted without being searched: 64 bytes are still scanned,
    // 65 are not.
    if (n > 64) return true;
    if (n > 0 && (IsOuterBlank(p[0]) || IsOuterBlank(p[n - 1]))) return true;
    // Keeps a text apart from a real NULL, which is written bare. An empty value never gets
    // quotes.
    if (n == NullText.size() && n > 0 && std::memcmp(p, NullText.constData(), size_t(n)) == 0) return true;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = p[i];
        if (c == kCSVQuote || c == kCSVSeparator) return true;
        // With NoLineBreaks an inner break needs no quotes, because the row and header writers
        // turn it into a space afterwards.
        if (!NoLineBreaks && (c == '\r' || c == '\n')) return true;
    }
    return false;
}

void AppendCSVValue(QByteArray& out, const char* p, qsizetype n, bool NoLineBreaks, const QByteArray& NullText)
{
    if (!NeedsQuotes(p, n, NoLineBreaks, NullText)) {
        out.append(p, n);
        return;
    }
    out.append(kCSVQuote);
    const char* end = p + n;
    while (p < end) {
        // Each pass copies up to and including the next quote and then adds a second one. For a"b
        // it appends a" and then another quote, the next pass adds b, and the result is "a""b".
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

// Replaces byte for byte, so the length and the field offsets in the line stay valid; CR LF
// becomes two spaces. Bytes before from are left alone. UTF-8 uses these two byte values for
// nothing else, so no character is split.
inline void BlankLineBreaks(QByteArray& line, qsizetype from)
{
    char* d = line.data();
    for (qsizetype i = from, n = line.size(); i < n; ++i)
        if (d[i] == '\r' || d[i] == '\n') d[i] = ' ';
}

QString NameOf(const char* p) { return p ? QString::fromUtf8(p) : QString(); }

// A column computed by an expression has no origin: SQLite gives null and NameOf an empty string.
// It still gets an entry, so the list index equals the column index.
void RecordColumnOrigins(sqlite3_stmt* stmt, QList<TColumnOrigin>& origins)
{
    const int n = sqlite3_column_count(stmt);
    origins.reserve(n);
    for (int c = 0; c < n; ++c)
        origins.append({NameOf(sqlite3_column_database_name(stmt, c)), NameOf(sqlite3_column_table_name(stmt, c)),
                        NameOf(sqlite3_column_origin_name(stmt, c))});
}

// The header line without its line break.
void AppendCSVHead(QByteArray& line, sqlite3_stmt* stmt, int n, const sqlite3export::TCSVOptions& opt)
{
    // A negative AddLineNos means no number column; 0 is a valid start. AppendCSVRow makes the
    // same test, so header and rows keep the same number of fields.
    if (opt.AddLineNos >= 0) {
        line.append("No", 2);
        line.append(kCSVSeparator);
    }
    const qsizetype from = line.size();
    for (int c = 0; c < n; ++c) {
        if (c > 0) line.append(kCSVSeparator);
        const char* name = sqlite3_column_name(stmt, c);
        AppendCSVValue(line, name ? name : "", name ? qsizetype(std::strlen(name)) : 0, opt.NoLineBreaks,
                       QByteArray());
    }
    // One header line, whatever the names hold.
    if (opt.NoLineBreaks) BlankLineBreaks(line, from);
}

// A REAL as sqlite3_column_text gives it.
inline void AppendReal(QByteArray& line, sqlite3_stmt* stmt, int c)
{
    if (sqlite3export::AppendRealText(line, sqlite3_column_double(stmt, c))) return;
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
    // The byte count is asked for after the text, since the conversion to text is what settles it.
    line.append(p, sqlite3_column_bytes(stmt, c));
}

// The line of the current row without its line break.
void AppendCSVRow(QByteArray& line, sqlite3_stmt* stmt, int cols, qint64 row, const sqlite3export::TCSVOptions& opt)
{
    if (opt.AddLineNos >= 0) {
        // Widened before adding, so a large start value cannot overflow int. A start of 1 and row
        // 4 give 5.
        sqlite3export::AppendInt(line, qint64(opt.AddLineNos) + row);
        line.append(kCSVSeparator);
    }
    for (int c = 0; c < cols; ++c) {
        if (c > 0) line.append(kCSVSeparator);
        const qsizetype from = line.size();
        // The type is read before any text conversion, as SQLite leaves it undefined afterwards.
        switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER: sqlite3export::AppendInt(line, sqlite3_column_int64(stmt, c)); break;
        case SQLITE_FLOAT: AppendReal(line, stmt, c); break;
        case SQLITE_TEXT: {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            // Quoting is decided on the value as stored, before its breaks are blanked. A value
            // ending in LF is thus quoted, and the space that replaces the LF stays inside the
            // quotes.
            AppendCSVValue(line, p, sqlite3_column_bytes(stmt, c), opt.NoLineBreaks, opt.NullText);
            if (opt.NoLineBreaks) BlankLineBreaks(line, from);
            break;
        }
        case SQLITE_BLOB: sqlite3export::AppendBlobText(line, stmt, c, opt.ConvertBlobs); break;
        default:
            // SQLITE_NULL ends up here. The text is not quoted, which is what sets it apart from
            // an equal text value.
            line.append(opt.NullText);
            if (opt.NoLineBreaks) BlankLineBreaks(line, from);
            break;
        }
    }
}

sqlite3export::TCSVOptions CSVOptions(bool NoLineBreaks, bool NoHeaders, int addLineNos, bool bConvertBlobs,
                                      const std::function<void(sqlite3_stmt*)>& RowTap)
{
    sqlite3export::TCSVOptions opt;
    opt.NoLineBreaks = NoLineBreaks;
    opt.NoHeaders = NoHeaders;
    opt.AddLineNos = addLineNos;
    opt.ConvertBlobs = bConvertBlobs;
    opt.NullText = ResultNullText;
    opt.RowTap = RowTap;
    return opt;
}

// The length AppendCSVValue gives the value.
qsizetype CSVValueLength(const char* p, qsizetype n, bool NoLineBreaks, const QByteArray& NullText)
{
    if (!NeedsQuotes(p, n, NoLineBreaks, NullText)) return n;
    // Two enclosing quotes plus one more for each quote inside: a"b has 3 bytes and gives 6. Any
    // change to AppendCSVValue has to be made here too.
    return n + 2 + qsizetype(std::count(p, p + n, kCSVQuote));
}

} // namespace

QByteArray CSVValueStr(const QByteArray& Value, bool NoLineBreaks)
{
    QByteArray out;
    // With an empty null text no value is quoted for looking like NULL.
    AppendCSVValue(out, Value.constData(), Value.size(), NoLineBreaks, QByteArray());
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
    // A negative limit selects the default; 0 is passed on as it is.
    const qint64 limit = memLimit < 0 ? kDefaultMemLimit : qint64(memLimit);
    sqlite3export::TOut out(Results);
    const sqlite3export::TCSVOptions opt =
        CSVOptions(NoLineBreaks, NoHeaders, addLineNos, bConvertBlobs, FResultRowTap);
    return RunResultCSV(SQL, Params, out, [&](sqlite3_stmt* h) {
        return sqlite3export::WriteCSVBody(h, out, limit, opt, ExportHooks());
    });
}

// Shared frame for both kinds of output. Body runs before this method returns, so the callers'
// lambdas may hold references to their local variables.
bool TSQLite3Database::RunResultCSV(const QString& SQL, const QStringList& Params, sqlite3export::TOut& out,
                                    const std::function<sqlite3export::TOutcome(sqlite3_stmt*)>& Body)
{
    // Cleared before the first return, so no columns of an earlier query remain after a failure.
    FColOrigins.clear();
    if (SQL.isEmpty()) return false;

    // The busy flag is held from here to the end, around the begin and end progress calls too.
    FLastErr.clear();
    TBusyScope scope(this);
    if (!scope.Entered()) return false;
    TSQLite3Statement* st = scope.Prepare(SQL);
    if (!st || !scope.BindText(st, Params)) return false;
    // Recorded before the first step, so the origins are there even if the body fails or yields no
    // row.
    RecordColumnOrigins(st->Handle(), FColOrigins);
    const sqlite3export::TOutcome o = Body(st->Handle());
    // The counts are stored for a failed run as well.
    FStats.totResultCols = o.Cols;
    FStats.totResultRows = o.Rows;
    bool ok = o.Ok;
    // Finish is called even after a failed body, and an output error replaces the body's message.
    // After a step error FLastErr is left as it is and o.Error is not copied.
    if (!out.Finish()) {
        FLastErr = out.ErrorText();
        ok = false;
    } else if (!o.Ok && !o.StepError) {
        FLastErr = o.Error;
    }
    return scope.Finish(ok);
}

sqlite3export::TOutcome sqlite3export::WriteCSVBody(sqlite3_stmt* stmt, TOut& out, qint64 memLimit,
                                                    const TCSVOptions& opt, const THooks& hooks)
{
    int cols = 0;
    TRowWriter w;
    w.Head = [&](int, int n, TOutcome&) {
        // Stored before the early return, because the row callback needs the column count even
        // without a header.
        cols = n;
        if (opt.NoHeaders || n <= 0) return true;
        AppendCSVHead(out.Buf(), stmt, n, opt);
        out.Buf().append("\r\n", 2);
        out.Written();
        return true;
    };
    w.Row = [&](qint64 row, TOutcome&) {
        AppendCSVRow(out.Buf(), stmt, cols, row, opt);
        out.Buf().append("\r\n", 2);
        // Called while the statement still stands on this row, so the tap can read its columns.
        if (opt.RowTap) opt.RowTap(stmt);
        return true;
    };
    return StepRows(stmt, out, memLimit, TLimitRule::Reached, w, hooks);
}

sqlite3export::TOutcome sqlite3export::WriteCSVCells(sqlite3_stmt* stmt, TOut& out, TGridRows& Cells,
                                                     qint64 memLimit, const TCSVOptions& opt, const THooks& hooks)
{
    // A line read back gives each value as written, line breaks blanked, except where the
    // reader sees more than a value: a NULL text with a separator, a quote or a leading blank
    // in it, and the empty line of one empty field, which has no field. Those lines are made.
    QByteArray nullText = opt.NullText;
    // A copy is blanked because the cells show NULL without line breaks, while opt.NullText stays
    // unchanged for the quoting test.
    BlankLineBreaks(nullText, 0);
    // A null text such as a,b is written bare and would be read as two fields, so it cannot be
    // stored as one cell.
    const bool nullAsIs = !nullText.contains(kCSVSeparator) && !nullText.contains(kCSVQuote) &&
                          !nullText.startsWith(' ');
    QByteArray line;
    std::vector<TGridRows::TUtf8Field> fields;
    auto readBack = [&] {
        AppendDelimitedUtf8(Cells, line, kCSVSeparator);
        // The 2 stands for the CR LF, which line does not contain.
        out.Count(line.size() + 2);
    };
    int cols = 0;
    TRowWriter w;
    w.Head = [&](int, int n, TOutcome&) {
        cols = n;
        if (opt.NoHeaders || n <= 0) return true;
        line.resize(0);
        AppendCSVHead(line, stmt, n, opt);
        readBack();
        return true;
    };
    w.Row = [&](qint64 row, TOutcome&) {
        line.resize(0);
        fields.clear();
        // Counts what the CSV line has beyond the field contents: CR LF and the separators at
        // first, then the quotes. For the integer 7 and the text a"b it starts at 3, the quoting
        // adds 3, and the 4 content bytes make 10, the length of 7,"a""b" with its CR LF.
        qint64 bytes = 2 + (cols - 1);
        // Offsets are kept instead of pointers, since line may move in memory as it grows.
        auto field = [&](qsizetype from) { fields.push_back({from, line.size() - from}); };
        if (opt.AddLineNos >= 0) {
            sqlite3export::AppendInt(line, qint64(opt.AddLineNos) + row);
            field(0);
            ++bytes;
        }
        bool made = false;
        // Stops at the first NULL that cannot be stored as it is, because the whole line is then
        // built anew.
        for (int c = 0; c < cols && !made; ++c) {
            const qsizetype from = line.size();
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER: sqlite3export::AppendInt(line, sqlite3_column_int64(stmt, c)); break;
            case SQLITE_FLOAT: AppendReal(line, stmt, c); break;
            case SQLITE_TEXT: {
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                const int n = sqlite3_column_bytes(stmt, c);
                // Adds only the extra bytes of quoting; the content itself is counted through
                // line.size() at the end.
                bytes += CSVValueLength(p, n, true, opt.NullText) - n;
                line.append(p, n);
                BlankLineBreaks(line, from);
                break;
            }
            case SQLITE_BLOB: sqlite3export::AppendBlobText(line, stmt, c, opt.ConvertBlobs); break;
            default:
                made = !nullAsIs;
                line.append(nullText);
                break;
            }
            field(from);
        }
        // The collected fields and bytes are dropped here. The line is written as real CSV and
        // parsed, and readBack does its own counting, so the row is not counted twice.
        if (made || (fields.size() == 1 && line.isEmpty())) {
            line.resize(0);
            AppendCSVRow(line, stmt, cols, row, opt);
            readBack();
        } else {
            Cells.AppendUtf8(line, fields.data(), qsizetype(fields.size()), false);
            out.Count(bytes + line.size());
        }
        if (opt.RowTap) opt.RowTap(stmt);
        return true;
    };
    return StepRows(stmt, out, memLimit, TLimitRule::Reached, w, hooks);
}

bool TSQLite3Database::QueryToCSVCells(TGridRows& Cells, qint64& TextBytes, const QString& SQL, int memLimit,
                                       int addLineNos, bool bConvertBlobs)
{
    TextBytes = 0;
    // TOut needs a device, but this path only counts, so an empty buffer serves as one.
    QBuffer none;
    none.open(QIODevice::WriteOnly);
    sqlite3export::TOut out(none);
    // NoLineBreaks has to be true here: WriteCSVCells blanks breaks in text whatever the option
    // says, and AppendCSVRow must do the same for the lines it makes.
    const sqlite3export::TCSVOptions opt = CSVOptions(true, false, addLineNos, bConvertBlobs, FResultRowTap);
    const qint64 limit = memLimit < 0 ? kDefaultMemLimit : qint64(memLimit);
    const bool ok = RunResultCSV(SQL, QStringList(), out, [&](sqlite3_stmt* h) {
        return sqlite3export::WriteCSVCells(h, out, Cells, limit, opt, ExportHooks());
    });
    // Set after a failed run too, and then covers what was counted until the end.
    TextBytes = out.Pos();
    return ok;
}

// Results is assigned only on success; after a failure it keeps its former text. Exceptions are
// turned into false.
bool TSQLite3Database::QueryToCSV(QString& Results, const QString& SQL, bool NoLineBreaks, bool NoHeaders,
                                  int memLimit, int addLineNos, bool bConvertBlobs)
{
    try {
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        if (!QueryToCSVStream(buf, SQL, NoLineBreaks, NoHeaders, memLimit, addLineNos, bConvertBlobs)) return false;
        buf.close();
        Results = TextOfUTF8(bytes);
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
        // Unlike the QString version, this one empties the list first, so a failed query leaves no
        // old lines in it.
        Results.Clear();
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        if (!QueryToCSVStreamWith(buf, SQL, Params, NoLineBreaks, NoHeaders, memLimit, addLineNos, bConvertBlobs)) return false;
        buf.close();
        Results.SetText(TextOfUTF8(bytes));
        return true;
    } catch (...) {
        // Clears again, as SetText may have thrown after filling part of the list.
        Results.Clear();
        return false;
    }
}
