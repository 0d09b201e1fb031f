#include "KvdResultsTables.h"

#include "KvdResultsNames.h"
#include "StdSQLite3.h"
#include "StdSQLite3Schema.h"
#include "StdToolsLists.h"
#include "TStringList.h"

#include <sqlite3.h>

namespace {
const QString kNewNameMsg = QStringLiteral("Please specify a new Table-name: ");

QString quotedName(const QString& Name)
{
    return u'"' + Name + u'"';
}
}  // namespace

QString CleanResultTableName(TSQLite3Database& db, const QString& Name, bool AllowExisting)
{
    return UnquoteIdent(db.makeValidTableName(Name, QStringLiteral("main"), AllowExisting));
}

QString AskQueryTableName(TSQLite3Database& db, const QString& TableName, const TResultsTablePorts& Ports)
{
    QString msg = kNewNameMsg;
    QString proposal = CleanResultTableName(db, ResultTableProposal(TableName), true);
    for (;;) {
        const QString answer = Ports.AskName ? Ports.AskName(msg, proposal) : QString();
        const QString cleaned = CleanResultTableName(db, answer, true);
        if (!answer.isEmpty() && answer != cleaned) {
            msg = QStringLiteral("The specified Table-name contains invalid characters, Please adjust or use this "
                                 "suggested alternate: ");
            proposal = cleaned;
            continue;
        }
        if (!answer.isEmpty() && db.TableExists(answer, QStringLiteral("main"))) {
            if (Ports.AskYes && Ports.AskYes(QStringLiteral("Overwrite existing table ") + quotedName(answer) +
                                             QStringLiteral(" now?")))
                return answer;
            msg = kNewNameMsg;
            proposal = CleanResultTableName(db, answer, false);
            continue;
        }
        return answer;
    }
}

bool QueryIntoTable(TSQLite3Database& db, const QString& Name, const QString& Query, QString& Status,
                    const TResultsTablePorts& Ports)
{
    if (!db.BeginTransaction()) {
        Status = QStringLiteral("Error starting import Transaction: ") + db.LastError();
        return false;
    }
    const QString q = db.QualifiedTableName(Name);
    if (!db.ExecuteList(QStringLiteral("DROP TABLE IF EXISTS ") + q + QStringLiteral("; \r\nCREATE TABLE ") + q +
                        QStringLiteral(" AS ") + Query)) {
        Status = QStringLiteral("Error importing Query to Table: ") + db.LastError();
        if (!db.Rollback() && Ports.Warn)
            Ports.Warn(QStringLiteral("Possible Corruption"),
                       QStringLiteral("Import Query failed and could not be rolled back:\r") + db.LastError());
        return false;
    }
    if (!db.Commit()) {
        Status = QStringLiteral("Error committing import Query: ") + db.LastError();
        // an open transaction would hold the write lock and the dropped table
        db.Rollback();
        return false;
    }
    Status = QStringLiteral("Success importing Query to Table ") + quotedName(Name) + u'.';
    return true;
}

QString SaveResultsTableName(TSQLite3Database& db, const QString& TableName, QString& ReplaceTable,
                             const TResultsTablePorts& Ports)
{
    ReplaceTable.clear();
    const QString name = CleanResultTableName(db, ResultTableProposal(TableName), true);
    if (!db.TableExists(name, QStringLiteral("main"))) return name;
    if (Ports.AskYes && Ports.AskYes(QStringLiteral("Drop existing table ") + quotedName(name) +
                                     QStringLiteral(" before importing?"))) {
        ReplaceTable = name;
        return name;
    }
    return CleanResultTableName(db, name, false);
}

bool ReadResultsAgain(TSQLite3Database& db, const QString& SQL, int LineNos, QString& CSV, QString& Error)
{
    CSV.clear();
    Error.clear();
    {
        const std::unique_ptr<TSQLite3Statement> st = db.Prepare(SQL);
        if (!st) {
            Error = db.LastError();
            return false;
        }
        if (!sqlite3_stmt_readonly(st->Handle())) {
            Error = QStringLiteral("The results cannot be read again: their statement changes the database.");
            return false;
        }
    }
    if (!db.QueryToCSV(CSV, SQL, false, false, -1, LineNos, true)) {
        Error = db.LastError();
        CSV.clear();
        return false;
    }
    return true;
}

QString ViewSelectFor(const QString& LastQuery, const TStringList& Fields, const QString& TableName)
{
    QString q = LastQuery.trimmed();
    if (q.isEmpty() || PosWholeWord(QStringLiteral("SELECT"), q, 0, -1, true) <= 0) {
        QStringList names;
        for (int i = 0; i < Fields.Count(); ++i) names << QuoteIdent(Fields[i]);
        q = QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + QStringLiteral("\r\n  FROM ") +
            QuoteIdent(TableName) + QStringLiteral("\r\n WHERE 1");
    }
    const qsizetype semi = q.indexOf(u';');
    if (semi >= 0) q.truncate(semi);
    return q;
}

bool ViewNameTaken(TSQLite3Database& db, const QString& Name)
{
    const std::unique_ptr<TSQLite3Statement> st =
        db.Prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='view' AND name=?1"));
    if (!st) return false;
    st->BindText(1, Name);
    return st->Step() == SQLITE_ROW;
}

bool CreateViewFromResults(TSQLite3Database& db, const QString& Name, const QString& CreateText, QString& Status)
{
    if (!db.ExecuteTransacted(QStringLiteral("DROP VIEW IF EXISTS ") + QuoteIdent(Name) + QStringLiteral(";\r\n") +
                                  CreateText,
                              false)) {
        Status = QStringLiteral("Error creating View: ") + db.LastError();
        return false;
    }
    Status = QStringLiteral("Successfuly added View ") + Name + QStringLiteral("...");
    return true;
}
