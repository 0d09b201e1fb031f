#pragma once
// The database window's SQL runs on its connection: the run command's road (question,
// waiting notice, then every statement or the first statement's rows) and the row road of
// generated queries, capped at 16 MiB of result text.
#include "KvdEditTrack.h"
#include "KvdQueryRules.h"
#include "StdSQLite3.h"
#include "TGridRows.h"
#include "TStringList.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <optional>

// The result text the screen shows at most; the row that reaches it is the last one.
constexpr qint64 QueryScreenCap = 16777216;

struct TQueryPorts {
    TQueryAsk Ask;                      // the yes/no question (No when empty)
    std::function<void()> Notice;       // the waiting notice, shown before the run
    TBackupProgressCallback Progress;   // the connection's progress calls; cancelled stops the run
    std::function<bool()> Cancel;       // polled at each progress call; True stops the run
};

// One primary-key column of a result as SQLite returned it, one value per row read: plain
// integers while every value is one.
struct TResultKeyColumn {
    int Col = -1;                 // the result column ("No" counted)
    QList<qint64> Ints;           // while every value is an integer
    QList<TEditValue> Values;     // from the first other value on, every value
    void Append(const TEditValue& V);
    std::optional<TEditValue> At(qsizetype Row) const;
};

struct TResultKeys {
    QList<TResultKeyColumn> Cols;
    // The value of result column Col in data row Row (0-based); none when not kept.
    std::optional<TEditValue> Value(int Col, qsizetype Row) const;
};

struct TQueryRows {
    TStringList Lines;          // the header line, then one line per row (QueryRowsToLines)
    TGridRows Cells;            // the same lines split into fields (QueryRowsToCells)
    bool Cut = false;           // the text reached the cap
    // Where each grid column comes from (the "No" column and expressions empty); none for a
    // compound SELECT, whose origins SQLite gives only for the first arm.
    QList<TColumnOrigin> Origins;
    // Per entry of Origins: its table is read once by the statement (one cursor), so the
    // columns of that table in a row come from one row of it.
    QList<bool> OneRead;
    TResultKeys Keys;
    // Data rows read.
    qint64 RowCount() const
    {
        const qint64 n = std::max<qint64>(Lines.Count(), Cells.size());
        return n > 0 ? n - 1 : 0;
    }
};

enum class TQueryRoad { None, Execute, Rows };

struct TQueryOutcome {
    TQueryRoad Road = TQueryRoad::None;   // None: nothing ran (empty text or refused)
    bool Ok = false;
    bool Refused = false;
    bool IsSchemaChange = false;
    QString Ran;      // the text that ran, prefix included
    QString Error;    // the connection's last error on a failure
    TQueryRows Rows;  // the row road's result
};

// The first statement of SQL as result CSV lines (line breaks inside values as blanks,
// header included, BLOBs as the CSV writes them), cut after the row that reaches the cap.
// LineNos >= 0 adds the "No" column from that number.
bool QueryRowsToLines(TSQLite3Database& db, const QString& SQL, int LineNos, TQueryRows& Rows,
                      const TQueryPorts& Ports);
// The same lines as the fields CSVToGrid takes from them, split while the rows are read.
bool QueryRowsToCells(TSQLite3Database& db, const QString& SQL, int LineNos, TQueryRows& Rows,
                      const TQueryPorts& Ports);

// main, temp and every attached schema, in the connection's order.
QStringList SchemaNames(TSQLite3Database& db);

// How many times SQL reads each table: every FROM and JOIN item naming it at any depth,
// views and common table expressions followed to the tables they read. Keys are table names
// folded as SQLite folds them; Unsure when a name could not be followed (a recursive view or
// expression), and then no table counts as read once.
struct TTableReads {
    QHash<QString, int> Count;
    bool Unsure = false;
    bool ReadOnce(const QString& Table) const;
};
TTableReads TableReadsOf(TSQLite3Database& db, const QString& SQL);

// True when SQL, or the CREATE text of a view it names (followed through views), holds
// UNION, INTERSECT or EXCEPT as a keyword.
bool IsCompoundQuery(TSQLite3Database& db, const QString& SQL);

// "Query to File": Tag 0 CSV (header, line breaks kept, BLOBs as 0x + hex), 1 XML, 2 JSON,
// 3-5 INSERT, REPLACE or UPDATE statements; every row, without the screen cap.
struct TQueryFileJob {
    int Tag = 0;
    QString SQL;
    TSQLiteExportLanguage Dialect = selSQLite;
    QString Table;
    int BatchSize = 64;
};
bool QueryToFile(TSQLite3Database& db, QIODevice& Out, const TQueryFileJob& Job, const TQueryPorts& Ports);

// Before a query goes to a file: one statement without NUL (else Refused, Error why), and a
// statement that writes (sqlite3_stmt_readonly false) only after the query road's question
// (Declined when the answer is No).
enum class TQueryFileGate { Go, Refused, Declined };
TQueryFileGate QueryFileGate(TSQLite3Database& db, const QString& SQL, const TQueryAsk& Ask, QString& Error);

// Whether SQL is one statement that leaves the database unchanged (sqlite3_stmt_readonly).
bool IsReadingStatement(TSQLite3Database& db, const QString& SQL);

// Every statement of SQL in order, stopping at the first failure.
bool ExecuteQueryScript(TSQLite3Database& db, const QString& SQL, const TQueryPorts& Ports);

// The run command for the text Q with the prefix Prefix ("", "EXPLAIN ", "EXPLAIN QUERY PLAN "):
// classification and question (none with SkipHist), the notice, then the execute road or the
// row road (its rows as cells).
TQueryOutcome RunQueryCommand(TSQLite3Database& db, const QString& Prefix, const QString& Q, bool SkipHist,
                              int LineNos, const TQueryPorts& Ports);
