#pragma once
// The row writers behind the connection's result CSV, JSON, XML, SQL and script exports.
// One loop steps the statement; each format adds its head, row and tail. The connection's
// methods add the busy flag, statistics and errors.
#include <sqlite3.h>
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <functional>
#include "StdSQLite3.h"

namespace sqlite3export {

// Buffered writer that knows the stream position and remembers a failed write. Text is
// appended to Buf(); Written() hands it to the device once enough has gathered.
class TOut {
public:
    explicit TOut(QIODevice& d);
    ~TOut() { Flush(); }
    TOut(const TOut&) = delete;
    TOut& operator=(const TOut&) = delete;

    QByteArray& Buf() { return FBuf; }
    // Text that is counted as written but kept elsewhere.
    void Count(qint64 n) { FDone += n; }
    void Write(const QByteArray& b) { FBuf += b; }
    void Write(const char* s) { FBuf.append(s); }
    void Written()
    {
        if (FBuf.size() >= FlushSize) Flush();
    }
    qint64 Pos() const { return FDone + FBuf.size(); }
    // Hands the buffer to the device.
    bool Flush();
    // Flush and, for a file, push its own buffer to the system.
    bool Finish();
    bool Failed() const { return FFailed; }
    // "Write Error: " and the device's message.
    QString ErrorText() const;

    static constexpr qsizetype FlushSize = 64 * 1024;

private:
    QIODevice& FDev;
    QByteArray FBuf;
    QString FError;
    qint64 FDone = 0;
    bool FFailed = false;
};

struct THooks {
    // Rows written so far (the connection's progress counters).
    std::function<void(qint64 rows)> RowWritten;
    // A step failed with this code: record it and answer the last error text.
    std::function<QString(int rc)> StepFailed;
};

struct TOutcome {
    bool Ok = false;
    qint64 Rows = 0;
    int Cols = 0;
    bool HadRow = false;     // the first step gave a row with columns
    bool StepError = false;  // a step failed (Error holds the connection's text)
    QString Error;           // why the run failed
};

// When the memory limit ends a run: the position after the row has reached it, has gone
// beyond it, or the text before the row had gone beyond it.
enum class TLimitRule { Reached, Beyond, BeyondBeforeRow };

// The format's parts of one run. Head sees the first step's code and the column count
// and may refuse the run (false, o.Error set); Row appends the current row to the output
// (false, o.Error set: the run stops); RowEnd follows the step after each row, told whether
// the run ended there without a failure; Tail closes the text after the last step.
struct TRowWriter {
    std::function<bool(int rc, int cols, TOutcome& o)> Head;
    std::function<bool(qint64 row, TOutcome& o)> Row;
    std::function<void(bool endedClean)> RowEnd;
    std::function<void(int rc, TOutcome& o)> Tail;
};

// The one row loop: steps stmt, lets the writer render into out, stops at the memory limit
// (0: none), a failed step, a failed write or a refused row.
TOutcome StepRows(sqlite3_stmt* stmt, TOut& out, qint64 memLimit, TLimitRule rule, const TRowWriter& w,
                  const THooks& hooks);

enum class TFloatUse { SQL, JSON, XML };

// SQLite's text of a REAL when it reads back as the same double, else 17
// significant digits; infinities per use.
void AppendFloat(QByteArray& out, double v, TFloatUse use);
QByteArray FloatText(double v, TFloatUse use);
void AppendInt(QByteArray& out, qint64 v);
// The text SQLite gives a REAL (sqlite3_column_text), byte for byte, where it can be made
// here without the library's printf; false (nothing appended) for the library to make it.
bool AppendRealText(QByteArray& out, double v);
// "[Blob]" or "0x" and upper-case hex (empty for no bytes).
void AppendBlobText(QByteArray& out, sqlite3_stmt* stmt, int col, bool convert);
// One value of the current row as an SQL literal of the language. False (nothing
// appended) for a TEXT holding NUL or invalid UTF-8 in a language without a form for it;
// SQLite takes such text as CAST(X'..' AS TEXT).
bool AppendSQLValue(QByteArray& out, sqlite3_stmt* stmt, int col, TSQLiteExportLanguage lang);
// The same for a value held apart: Type an SQLITE_ type; I, R or the N bytes at P as it says.
bool AppendSQLLiteral(QByteArray& out, int Type, qint64 I, double R, const char* P, int N,
                      TSQLiteExportLanguage lang);
// The same as a text; empty when the language cannot hold the value.
QByteArray SQLValueLiteral(sqlite3_stmt* stmt, int col, TSQLiteExportLanguage lang);
// A column name quoted for the language.
QByteArray QuoteIdentFor(const QByteArray& name, TSQLiteExportLanguage lang);
// A table name quoted for the language only where it needs it.
QByteArray QuoteNameIfNeeded(const QByteArray& name, TSQLiteExportLanguage lang);
// A JSON string of UTF-8 text.
QByteArray JSONString(const QByteArray& utf8);
// A valid XML element name made from a column name.
QByteArray XMLName(const QByteArray& utf8);
// Each name that repeats an earlier one (ASCII case-blind) or one of reserved becomes
// name2, name3, ...: the first of these still free.
QList<QByteArray> UniqueNames(const QList<QByteArray>& names, const QList<QByteArray>& reserved = {});
// "*/" in a comment neutralised and line breaks turned into blanks.
QString CommentSafe(const QString& s);
// The language's name in texts.
QString LanguageName(TSQLiteExportLanguage lang);

// The JSON document after its opening "{ " up to its closing line.
TOutcome WriteJSONBody(sqlite3_stmt* stmt, TOut& out, qint64 memLimit, bool convertBlobs,
                       const THooks& hooks);
// The XML document after "<data>" up to "</data>".
TOutcome WriteXMLBody(sqlite3_stmt* stmt, TOut& out, qint64 memLimit, bool convertBlobs,
                      const QByteArray& nullText, const THooks& hooks);
// The JSON and XML tails for a run that never got a statement row.
void WriteJSONEmpty(TOut& out, const QString* error);
void WriteXMLEmpty(TOut& out, const QString* error);

struct TCSVOptions {
    bool NoLineBreaks = false;
    bool NoHeaders = false;
    int AddLineNos = -1;
    bool ConvertBlobs = false;
    QByteArray NullText;
    std::function<void(sqlite3_stmt*)> RowTap;   // after each row written, on that row
};
// Result CSV: the header line (unless NoHeaders) and one line per row.
TOutcome WriteCSVBody(sqlite3_stmt* stmt, TOut& out, qint64 memLimit, const TCSVOptions& opt,
                      const THooks& hooks);
// The same lines (NoLineBreaks) as rows of the fields ScanDelimitedUtf8 finds in them,
// appended to Cells; out only counts the text.
TOutcome WriteCSVCells(sqlite3_stmt* stmt, TOut& out, TGridRows& Cells, qint64 memLimit, const TCSVOptions& opt,
                       const THooks& hooks);

struct TSQLTarget {
    QByteArray Table;          // as written into the statements (already quoted)
    QStringList KeyColumns;    // UPDATE: the table's key columns, unquoted
};

// INSERT/REPLACE/UPDATE statements for the rows. UPDATE with a key column
// missing from the result fails before anything is written.
TOutcome WriteSQLBody(sqlite3_stmt* stmt, TOut& out, TSQLiteExportOperation op,
                      TSQLiteExportLanguage lang, const TSQLTarget& target, int rowsPerInsert, qint64 memLimit,
                      const THooks& hooks);

// The data INSERTs of a table script: batches of about querySize characters,
// each closed by a line holding only ";".
TOutcome WriteTableInserts(sqlite3_stmt* stmt, TOut& out, const QByteArray& quotedTable,
                           int querySize, const THooks& hooks);

inline const char* CrLf() { return "\r\n"; }

} // namespace sqlite3export
