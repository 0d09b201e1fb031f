#pragma once
// The table operations' runs on a connection: a table copied with its rows, a designed table
// created from its script; and the entry point of the table comparison.
#include <QString>
#include <QStringList>
#include <functional>

class TSQLite3Database;

struct TTableRunPorts {
    std::function<void(const QString&)> Status;  // the step under way
};

struct TTableRunResult {
    bool Ok = false;
    QString Status;           // the text for the status line
    bool ShowScript = false;  // a new table's script goes into the editor
    bool MarkName = false;    // with the new name selected
};

namespace KvdTableRuns {
// The tables of the main schema, in stored order.
QStringList MainTableNames(TSQLite3Database& DB);
// The tables a comparison of Schema's Table may pick: every schema's tables but that one, as
// "schema.table" where the schema is not main (main first, then by schema order).
QStringList CompareCandidates(TSQLite3Database& DB, const QString& Schema, const QString& Table);
// The same-named table of another schema, qualified ("main.Track"; main first); empty when none.
QString ComparePartner(TSQLite3Database& DB, const QString& Schema, const QString& Table);
// The comparison prompt's header: Compare "Track" to... or, outside main, Compare "DB2"."Track" to...
QString CompareHeader(const QString& Schema, const QString& Table);
// CreateText (the table's stored CREATE statement) under NewName, then the rows over Columns, in
// one transaction; rolled back on any failure. Nothing runs inside a transaction already open.
TTableRunResult CopyTable(TSQLite3Database& DB, const QString& Schema, const QString& Table,
                          const QString& CreateText, const QStringList& Columns, const QString& NewName,
                          const TTableRunPorts& Ports);
// A designer's script run whole in one transaction, without its DROP INDEX / DROP TRIGGER IF
// EXISTS statements: a name taken elsewhere fails instead of dropping that object.
TTableRunResult CreateTableFromScript(TSQLite3Database& DB, const QString& Script, const QString& NewName,
                                      const TTableRunPorts& Ports);
}  // namespace KvdTableRuns

// The comparison window's entry, filled once that window is made; while it is empty the
// compare commands stay disabled.
struct TKvdTableCompare {
    // Opens the comparison of Table with Other; False with Error set when it cannot.
    std::function<bool(TSQLite3Database* DB, const QString& Table, const QString& Other, QString& Error)> compare;
};
TKvdTableCompare& KvdTableCompare();
