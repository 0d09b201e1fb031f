// Single-value queries and the database layer's CSV line splitter.
#include "StdSQLite3Query.h"
#include "StdToolsCSV.h"
#include "StdToolsEscape.h"
#include <QBuffer>
#include "StdSQLite3.h"

namespace StdSQLite3Query {

// Reads small query results into string lists, by two routes. Column queries step a prepared
// statement inside a TBusyScope and add one item per row, and QuerySingleValue builds on them.
// Record queries let QueryToCSVStream write CSV text into a memory buffer and split its lines with
// the same splitter as the functions here. Failure is told by a false result, so callers must test
// it before they use the list.
QStringList SplitCSVLine(QStringView line, QChar delim)
{
    TStringList items;
    SplitDelimitedLine(line.toString(), items, delim);
    return items.ToQStringList();
}

}  // namespace StdSQLite3Query

// The same splitter as ParseCSVLine's, with the delimiter always given.
int SplitCSVFields(const QString& Line, TStringList& Items, QChar Delim)
{
    return SplitDelimitedLine(Line, Items, Delim);
}

// ---- Single-value queries of the connection -----------------------------------------

namespace {
// Compared with the UTF-16 size of the values read, in bytes.
constexpr qint64 kDefaultMemLimit = 16777216;

// Cuts every character up to code 32 from both ends, thus control characters and line breaks as
// well as spaces; a string of nothing else gives an empty one. Other Unicode spaces stay.
QString TrimControls(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32) ++b;
    while (e > b && s[e - 1].unicode() <= 32) --e;
    return s.mid(b, e - b);
}
}  // namespace

bool TSQLite3Database::QuerySingleColumn(TStringList& ColValues, const QString& SQL, int memLimit,
                                         bool bConvertBlobs)
{
    Q_UNUSED(bConvertBlobs);   // BLOBs always come as hexadecimal text
    return QuerySingleColumnWith(ColValues, SQL, QStringList(), memLimit);
}

// Collects the first column of the result, one item per row. A negative memLimit means the default
// and 0 means no limit. ColValues is cleared only once the scope is entered, so an empty SQL
// leaves the old items in place, while a failure in mid-read leaves the rows read so far.
bool TSQLite3Database::QuerySingleColumnWith(TStringList& ColValues, const QString& SQL, const QStringList& Params,
                                             int memLimit)
{
    const qint64 limit = memLimit < 0 ? kDefaultMemLimit : qint64(memLimit);
    if (SQL.isEmpty()) return false;
    FLastErr.clear();
    TBusyScope scope(this);
    if (!scope.Entered()) return false;
    ColValues.Clear();
    TSQLite3Statement* st = scope.Prepare(SQL);
    if (!st || !scope.BindText(st, Params)) return false;
    sqlite3_stmt* h = st->Handle();

    // The first step stands outside the loop so that a query without rows succeeds with an empty
    // list.
    int rc = sqlite3_step(h);
    if (rc == SQLITE_DONE) return scope.Finish(true);
    if (rc != SQLITE_ROW) {
        CheckResult(rc);
        return false;
    }
    FStats.totResultCols = sqlite3_column_count(h);
    qint64 total = 0, rows = 0;
    int capacityTarget = -1;
    ColValues.BeginUpdate();
    while (rc == SQLITE_ROW) {
        QString value;
        switch (sqlite3_column_type(h, 0)) {
        case SQLITE_BLOB:
            value = QString::fromLatin1(st->ColumnBlobText(0, true));
            break;
        case SQLITE_NULL:
            // NULL adds an empty item, which keeps the list at one item per row.
            break;
        default:
            value = st->ColumnText(0);
            break;
        }
        total += qint64(value.size()) * 2;
        // Stepping invalidates the current row, so value has to be filled before this. Knowing
        // already whether another row waits, the code below enlarges the list only when it is
        // needed.
        rc = sqlite3_step(h);
        ++rows;
        FProgress.OpCurrent = rows;
        FProgress.OpTarget = rows + 10240;
        // Reaching the limit counts as a normal end: the value that crossed it is still added and
        // the call returns true. It measures text and not rows, so with a limit of 1 the text
        // "abc" counts 6 and stops the loop.
        if (limit > 0 && total >= limit) rc = SQLITE_DONE;
        const int idx = ColValues.Add(value);
        // Grows in steps of 1024: index 0 raises the target from -1 to 1023, index 1023 raises it
        // to 2047.
        if (idx >= capacityTarget && rc == SQLITE_ROW) {
            capacityTarget += 1024;
            ColValues.SetCapacity(capacityTarget);
        }
    }
    ColValues.EndUpdate();
    FStats.totResultRows = rows;
    if (rc != SQLITE_DONE) CheckResult(rc);
    return scope.Finish(rc == SQLITE_DONE);
}

// Only the column name is quoted here, with a"b written as "a""b". refTable and whereClause go in
// as SQL text, so the caller must supply them in valid form, and whereClause may not be empty.
bool TSQLite3Database::QuerySingleColumn(TStringList& ColValues, const QString& refTable, const QString& refColumn,
                                         const QString& whereClause, int memLimit, bool bConvertBlobs)
{
    QString column = refColumn;
    column.replace(u'"', QLatin1String("\"\""));
    return QuerySingleColumn(ColValues,
                             QStringLiteral("SELECT \"") + column + QStringLiteral("\" FROM ") + refTable +
                                 QStringLiteral(" WHERE ") + whereClause + u';',
                             memLimit, bConvertBlobs);
}

bool TSQLite3Database::QuerySingleValue(QString& SingleValueResult, const QString& SQL)
{
    try {
        TStringList values;
        // The limit of 1 ends the reading at the first value that has any text.
        const bool ok = QuerySingleColumn(values, SQL, 1, false);
        SingleValueResult = ok ? TrimControls(values.Text()) : QString();
        return ok;
    } catch (...) {
        SingleValueResult.clear();
        return false;
    }
}

bool TSQLite3Database::QuerySingleRecord(TStringList& RowValues, const QString& SQL, bool bConvertBlobs)
{
    try {
        RowValues.Clear();
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        if (!QueryToCSVStream(buf, SQL, true, true, 1, -1, bConvertBlobs)) return false;
        // The first line is taken as the record itself, whereas QuerySingleRecProps takes it as
        // the column names. No output at all leaves RowValues empty and still returns true.
        const qsizetype eol = bytes.indexOf("\r\n");
        const QString first = TextOfUTF8(eol < 0 ? bytes : bytes.left(eol));
        if (!bytes.isEmpty()) SplitCSVFields(first, RowValues, u',');
        return true;
    } catch (...) {
        return false;
    }
}

bool TSQLite3Database::QuerySingleRecProps(TStringList& Properties_NameValuePair_List, const QString& SQL,
                                           bool UpCasePropertyNames, bool bConvertBlobs)
{
    TStringList& out = Properties_NameValuePair_List;
    try {
        out.Clear();
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        if (!QueryToCSVStream(buf, SQL, true, false, 1, -1, bConvertBlobs)) return false;
        TStringList lines;
        lines.SetText(TextOfUTF8(bytes));
        // Names and values are paired by position: the lines "id,city" and "7,Rome" give "id=7"
        // and "city=Rome". A query without a row has no second line, and the list stays empty with
        // a true result.
        if (lines.Count() >= 2) {
            TStringList values;
            SplitCSVFields(lines[0], out, u',');
            SplitCSVFields(lines[1], values, u',');
            if (values.Count() >= out.Count()) {
                for (int i = 0; i < out.Count(); ++i) {
                    QString name = out[i].trimmed();
                    if (UpCasePropertyNames) name = name.toUpper();
                    out.SetStrings(i, name + u'=' + values[i].trimmed());
                }
            }
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool TSQLite3Database::QueryTypeAffinities(TStringList& FieldAffinities_NameValuePair_List, const QString& SQL)
{
    TStringList& out = FieldAffinities_NameValuePair_List;
    out.Clear();
    if (SQL.isEmpty()) return false;
    FLastErr.clear();
    TBusyScope scope(this);
    if (!scope.Entered()) return false;
    TSQLite3Statement* st = scope.Prepare(SQL);
    if (!st) return false;
    sqlite3_stmt* h = st->Handle();
    // The statement really runs, for one step: the classes are those of the first row's values,
    // not of the declared columns. A NUMERIC column that holds 2.5 there is listed as REAL.
    const int rc = sqlite3_step(h);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        CheckResult(rc);
        return false;
    }
    const int n = sqlite3_column_count(h);
    // Statements that return no columns end here with false, after their step has been made.
    if (n <= 0) return false;
    for (int c = 0; c < n; ++c) {
        const char* name = sqlite3_column_name(h, c);
        const char* cls = "NULL";
        switch (sqlite3_column_type(h, c)) {
        case SQLITE_INTEGER: cls = "INTEGER"; break;
        case SQLITE_FLOAT: cls = "REAL"; break;
        case SQLITE_TEXT: cls = "TEXT"; break;
        case SQLITE_BLOB: cls = "BLOB"; break;
        default: break;
        }
        out.Add(QString::fromUtf8(CSVValueStr(QByteArray(name ? name : ""))) + u'=' + QLatin1String(cls));
    }
    return scope.Finish(true);
}
