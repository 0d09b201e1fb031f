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
};

// A table name as the user may give it: cleaned (existing names allowed or not) and unquoted.
QString CleanResultTableName(TSQLite3Database& db, const QString& Name, bool AllowExisting);
// The table a query goes into: asked until the answer is clean and free or confirmed; empty when
// the user gives none.
QString AskQueryTableName(TSQLite3Database& db, const QString& TableName, const TResultsTablePorts& Ports);
// DROP TABLE IF EXISTS and CREATE TABLE ... AS Query in one transaction; Status tells the outcome.
// A failure leaves the old table as it was.
bool QueryIntoTable(TSQLite3Database& db, const QString& Name, const QString& Query, QString& Status,
                    const TResultsTablePorts& Ports);
// The name saved results go to; when that table exists, Yes keeps the name and sets ReplaceTable
// to it (the sheet replaces it), No picks a free name.
QString SaveResultsTableName(TSQLite3Database& db, const QString& TableName, QString& ReplaceTable,
                             const TResultsTablePorts& Ports);
// The rows of SQL read again as result CSV (header, line breaks kept, BLOBs as 0x + hex, the "No"
// column with LineNos >= 0). Only a statement that leaves the database unchanged runs again.
bool ReadResultsAgain(TSQLite3Database& db, const QString& SQL, int LineNos, QString& CSV, QString& Error);

// The SELECT a view is made from: the last query cut before its first ";", or, without a SELECT in
// it, every field of the table.
QString ViewSelectFor(const QString& LastQuery, const TStringList& Fields, const QString& TableName);
bool ViewNameTaken(TSQLite3Database& db, const QString& Name);
// Replaces the view Name by CreateText in one transaction; Status tells the outcome.
bool CreateViewFromResults(TSQLite3Database& db, const QString& Name, const QString& CreateText, QString& Status);
