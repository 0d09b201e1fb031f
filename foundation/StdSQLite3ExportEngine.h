#pragma once
// The row writers behind the connection's JSON, XML, SQL and script exports.
// They step a prepared statement and write into a device; the connection's methods add the busy flag, statistics and errors.
#include <sqlite3.h>
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <functional>
#include "StdSQLite3.h"

namespace sqlite3export {

// Buffered writer that knows the stream position and remembers a failed write.
class TOut {
public:
    explicit TOut(QIODevice& d);
    ~TOut() { Flush(); }
    void Write(const QByteArray& b);
    void Write(const char* s) { Write(QByteArray::fromRawData(s, qsizetype(strlen(s)))); }
    qint64 Pos() const { return FPos; }
    bool Flush();
    bool Failed() const { return FFailed; }
    QString ErrorString() const { return FDev.errorString(); }

private:
    QIODevice& FDev;
    QByteArray FBuf;
    qint64 FPos = 0;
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
    bool HadRow = false;   // the first step gave a row with columns
    QString Error;         // set when the writer itself failed (not a step)
};

enum class TFloatUse { SQL, JSON, XML };

// SQLite's text of a REAL when it reads back as the same double, else 17
// significant digits; infinities per use.
QByteArray FloatText(double v, TFloatUse use);
// "[Blob]" or "0x" and upper-case hex (empty for no bytes).
QByteArray BlobText(sqlite3_stmt* stmt, int col, bool convert);
// One value of the current row as an SQL literal of the language.
QByteArray SQLValueLiteral(sqlite3_stmt* stmt, int col, TSQLiteExportLanguage lang);
// A column name quoted for the language.
QByteArray QuoteIdentFor(const QByteArray& name, TSQLiteExportLanguage lang);
// A table name quoted for the language only where it needs it.
QByteArray QuoteNameIfNeeded(const QByteArray& name, TSQLiteExportLanguage lang);
// A JSON string of UTF-8 text.
QByteArray JSONString(const QByteArray& utf8);
// A valid XML element name made from a column name.
QByteArray XMLName(const QByteArray& utf8);
// "*/" in a comment neutralised and line breaks turned into blanks.
QString CommentSafe(const QString& s);

// The JSON document after its opening "{ " up to its closing line.
TOutcome WriteJSONBody(sqlite3_stmt* stmt, TOut& out, qint64 memLimit, bool convertBlobs,
                       const THooks& hooks);
// The XML document after "<data>" up to "</data>".
TOutcome WriteXMLBody(sqlite3_stmt* stmt, TOut& out, qint64 memLimit, bool convertBlobs,
                      const QByteArray& nullText, const THooks& hooks);
// The JSON and XML tails for a run that never got a statement row.
void WriteJSONEmpty(TOut& out, const QString* error);
void WriteXMLEmpty(TOut& out, const QString* error);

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
