#pragma once
// Query results into new tables and views: the SQL runs behind the database window's commands.
#include <QString>
#include <functional>

class TSQLite3Database;
class TStringList;

struct TResultsTablePorts {
    // The name prompt with its message and proposal; answers the text given.
    std::function<QString(const QString& Msg, const QString& Proposal)> AskName;
    // "Table already Exists..." with its message: true for Yes.
    std::function<bool(const QString& Msg)> AskYes;
    std::function<void(const QString& Header, const QString& Msg)> Warn;
    // The question before a table whose children hold rows is dropped: true for Yes (the
    // countdown answers No).
    std::function<bool(const QString& Msg)> AskParent;
};

// A table, view or index found by its name in one of the connection's schemas.
struct TNamedObject {
    QString Schema, Name, Type;   // Name as stored
};
// The first object named Name (ASCII case-blind, as SQLite compares names) in main, temp or an
// attached schema.
bool FindNamedObject(TSQLite3Database& db, const QString& Name, TNamedObject& Found);
// With foreign keys enforced, the tables of Schema (empty: main) whose foreign keys name Table and
// that hold rows, as "child" (3 rows), ...; empty when there are none.
QString ChildRowsText(TSQLite3Database& db, const QString& Table, const QString& Schema = QString());
// The question that names those children.
QString ParentDropQuestion(const QString& Table, const QString& Children);
// The refusal of a query for a table that holds more than one statement (or a NUL); empty when
// it may go.
QString IntoTableRefusal(const QString& Query);

// A table name as the user may give it: cleaned and unquoted; without AllowExisting the first name
// from it that no schema holds.
QString CleanResultTableName(TSQLite3Database& db, const QString& Name, bool AllowExisting);
// The table a query goes into: asked until the answer is clean and free in every schema or
// confirmed (a parent whose children hold rows asked about once more); empty when the user gives none.
QString AskQueryTableName(TSQLite3Database& db, const QString& TableName, const TResultsTablePorts& Ports);
// DROP TABLE IF EXISTS and CREATE TABLE ... AS Query in main, in one transaction; Status tells the
// outcome. A query with more than one statement is refused before anything runs; a failure leaves
// the old table as it was.
bool QueryIntoTable(TSQLite3Database& db, const QString& Name, const QString& Query, QString& Status,
                    const TResultsTablePorts& Ports);
// The name saved results go to; when that table exists, Yes keeps the name and sets ReplaceTable
// to it (the sheet replaces it), No picks a free name.
QString SaveResultsTableName(TSQLite3Database& db, const QString& TableName, QString& ReplaceTable,
                             const TResultsTablePorts& Ports);
// The rows of SQL read again as result CSV (header, line breaks kept, BLOBs as 0x + hex, the "No"
// column with LineNos >= 0), up to the screen's cap. Only a statement that leaves the database
// unchanged runs again. CutAtRows: the rows read when the cap cut them, else -1.
bool ReadResultsAgain(TSQLite3Database& db, const QString& SQL, int LineNos, QString& CSV, QString& Error,
                      qint64* CutAtRows = nullptr);

// The SELECT a view is made from: the last query's first statement, or, without a SELECT in it,
// every field of the table.
QString ViewSelectFor(const QString& LastQuery, const TStringList& Fields, const QString& TableName);
// Name is held by a table, view or index of any schema (ASCII case-blind).
bool ViewNameTaken(TSQLite3Database& db, const QString& Name);
// Replaces the view Name of main (of temp with IsTemp) by CreateText in one transaction; Status
// tells the outcome.
bool CreateViewFromResults(TSQLite3Database& db, const QString& Name, const QString& CreateText, QString& Status,
                           bool IsTemp = false);
