/*
 * Puts query results into new tables and views of an open database, and reads results again as
 * CSV. The naming functions clean a proposal, look for it in the schemas with FindNamedObject and
 * put their questions through the callbacks in TResultsTablePorts. QueryIntoTable and
 * CreateViewFromResults then drop and create under the settled name in one transaction. Those two
 * ask nothing before they drop, so a caller has to settle the name first. Failures come back as
 * text in Status or Error beside a false result.
 */
#include "KvdResultsTables.h"

#include "KvdQueryRun.h"
#include "KvdResultsNames.h"
#include "StdSQLite3.h"
#include "StdSQLite3Schema.h"
#include "StdSQLite3Split.h"
#include "StdToolsEscape.h"
#include "StdToolsLists.h"
#include "TStringList.h"

#include <QBuffer>
#include <sqlite3.h>

namespace {
const QString kNewNameMsg = QStringLiteral("Please specify a new Table-name: ");

QString quotedName(const QString& Name)
{
    // For messages only: quotes inside Name are not doubled, so SQL text takes its names from
    // QuoteIdent or inMain.
    return u'"' + Name + u'"';
}

QString inMain(const QString& Name)
{
    return QStringLiteral("\"main\".") + QuoteIdent(Name, false, true);
}

// The name as the questions show it: qualified when it is not in main.
QString shownName(const TNamedObject& o)
{
    return o.Schema == u"main" ? o.Name : o.Schema + u'.' + o.Name;
}

QString freeName(TSQLite3Database& db, const QString& Name)
{
    // Names of every schema count as taken, not just those of main, because a temp table would
    // hide one of the same name in main from unqualified queries.
    return StdSQLite3Schema::NextFreeName(Name, [&db](const QString& n) {
        TNamedObject o;
        return FindNamedObject(db, n, o);
    });
}

// The parent question before a table with rows in its children goes: true to go on.
bool childrenAgree(TSQLite3Database& db, const TNamedObject& o, const TResultsTablePorts& Ports)
{
    // The replacing DROP goes to main, so an object elsewhere, or one that is no table, puts no
    // child rows at stake. Without an AskParent port the answer is no.
    if (o.Schema != u"main" || o.Type != u"table") return true;
    const QString children = ChildRowsText(db, o.Name, o.Schema);
    if (children.isEmpty()) return true;
    return Ports.AskParent && Ports.AskParent(ParentDropQuestion(o.Name, children));
}
}  // namespace

bool FindNamedObject(TSQLite3Database& db, const QString& Name, TNamedObject& Found)
{
    Found = TNamedObject();
    for (const QString& schema : SchemaNames(db)) {
        // Tables, views and indexes share one set of names within a schema; triggers do not, so
        // they are left out.
        auto st = db.Prepare(QStringLiteral("SELECT type, name FROM ") + QuoteIdent(schema, false, true) +
                             QStringLiteral(".sqlite_master WHERE type IN ('table', 'view', 'index')"));
        // A schema that cannot be read is passed over and the search goes on in the next one.
        if (!st) continue;
        while (st->Step() == SQLITE_ROW)
            if (SameName(st->ColumnText(1), Name)) {
                Found = {schema, st->ColumnText(1), st->ColumnText(0)};
                return true;
            }
    }
    return false;
}

QString ChildRowsText(TSQLite3Database& db, const QString& Table, const QString& Schema)
{
    const QString s = QuoteIdent(Schema.isEmpty() ? QStringLiteral("main") : Schema, false, true);
    QString value;
    // SQLite deletes a dropped table's rows through their foreign keys only while enforcement is
    // on; with it off there is nothing to warn of.
    if (!db.QuerySingleValue(value, QStringLiteral("PRAGMA foreign_keys;")) || value.trimmed() != u"1")
        return QString();
    QStringList children;
    {
        auto st = db.Prepare(QStringLiteral("SELECT DISTINCT m.name, f.\"table\" FROM ") + s +
                             QStringLiteral(".sqlite_master AS m, pragma_foreign_key_list(m.name, ?1) AS f "
                                            "WHERE m.type = 'table' ORDER BY m.name"));
        if (!st) return QString();
        st->BindText(1, Schema.isEmpty() ? QStringLiteral("main") : Schema);
        // A table's key to itself does not count, as those rows go with the table. DISTINCT tells
        // "Orders" from "orders" while SameName does not, so one child can come twice and is
        // checked against the list.
        while (st->Step() == SQLITE_ROW)
            if (SameName(st->ColumnText(1), Table) && !SameName(st->ColumnText(0), Table) &&
                !children.contains(st->ColumnText(0)))
                children.append(st->ColumnText(0));
    }
    QStringList named;
    for (const QString& c : children) {
        QString n;
        // A child whose rows cannot be counted is left out of the question, like an empty one.
        if (!db.QuerySingleValue(n, QStringLiteral("SELECT count(*) FROM ") + s + u'.' + QuoteIdent(c, false, true)))
            continue;
        if (n.trimmed() == u"0") continue;
        named.append(quotedName(c) + QStringLiteral(" (") + n.trimmed() + (n.trimmed() == u"1" ? QStringLiteral(" row)")
                                                                                                 : QStringLiteral(" rows)")));
    }
    return named.join(QStringLiteral(", "));
}

QString ParentDropQuestion(const QString& Table, const QString& Children)
{
    return QStringLiteral("Tables with foreign keys to ") + quotedName(Table) + QStringLiteral(" hold rows: ") +
           Children + QStringLiteral(". Dropping ") + quotedName(Table) +
           QStringLiteral(" deletes or changes those rows through their keys. Drop it anyway?");
}

QString CleanResultTableName(TSQLite3Database& db, const QString& Name, bool AllowExisting)
{
    // Unquoted, so the name can be compared with the user's answer and with stored names; inMain
    // quotes it again for SQL.
    const QString clean = UnquoteIdent(db.makeValidTableName(Name, QStringLiteral("main"), true));
    return AllowExisting ? clean : freeName(db, clean);
}

QString AskQueryTableName(TSQLite3Database& db, const QString& TableName, const TResultsTablePorts& Ports)
{
    QString msg = kNewNameMsg;
    QString proposal = CleanResultTableName(db, ResultTableProposal(TableName), true);
    // The loop ends on an empty answer, on a clean name that is free, or on a taken one that was
    // confirmed. Without an AskName port the answer is empty, so it ends in the first round.
    for (;;) {
        const QString answer = Ports.AskName ? Ports.AskName(msg, proposal) : QString();
        const QString cleaned = CleanResultTableName(db, answer, true);
        // The answer is not changed silently: its cleaned form comes back as the next proposal and
        // has to be accepted.
        if (!answer.isEmpty() && answer != cleaned) {
            msg = QStringLiteral("The specified Table-name contains invalid characters, Please adjust or use this "
                                 "suggested alternate: ");
            proposal = cleaned;
            continue;
        }
        TNamedObject taken;
        if (!answer.isEmpty() && FindNamedObject(db, answer, taken)) {
            // The parent question comes only after a Yes to overwriting. A No to either one asks
            // for a name again, now proposing a free one.
            if (Ports.AskYes && Ports.AskYes(QStringLiteral("Overwrite existing table ") + quotedName(shownName(taken)) +
                                             QStringLiteral(" now?")) &&
                childrenAgree(db, taken, Ports))
                return answer;
            msg = kNewNameMsg;
            proposal = CleanResultTableName(db, answer, false);
            continue;
        }
        return answer;
    }
}

QString IntoTableRefusal(const QString& Query)
{
    QString e = SQLNulError(Query);
    if (!e.isEmpty()) return QStringLiteral("Error: ") + e;
    // "SELECT 1; SELECT 2" is refused with the text of its tail, since QueryIntoTable runs the
    // first statement alone and the second would otherwise be lost without a word.
    const QString tail = TailAfterFirstStatement(Query);
    if (tail.isEmpty()) return QString();
    return QStringLiteral("Error: only one query can go into a table: ") + FirstLineOf(tail);
}

bool QueryIntoTable(TSQLite3Database& db, const QString& Name, const QString& Query, QString& Status,
                    const TResultsTablePorts& Ports)
{
    Status = IntoTableRefusal(Query);
    if (!Status.isEmpty()) return false;
    // the first statement alone, without its semicolon
    TSQLiteStatementArray statements;
    QString query = Query;
    if (StdSQLite3Split::ReduceToStatements(Query, statements, false) > 0) {
        query = statements.first().trimmed();
        while (query.endsWith(u';')) query.chop(1);
    }
    if (!db.BeginTransaction()) {
        Status = QStringLiteral("Error starting import Transaction: ") + db.LastError();
        return false;
    }
    const QString q = inMain(Name);
    // DROP and CREATE share the transaction, so a query that fails in the CREATE brings the old
    // table back with the rollback.
    if (!db.ExecuteList(QStringLiteral("DROP TABLE IF EXISTS ") + q + QStringLiteral("; \r\nCREATE TABLE ") + q +
                        QStringLiteral(" AS ") + query)) {
        Status = QStringLiteral("Error importing Query to Table: ") + db.LastError();
        // an interrupted statement may have ended the transaction already
        const bool ended = db.Handle() && sqlite3_get_autocommit(db.Handle());
        // Autocommit is read before Rollback, which would itself switch it back on. A failed
        // rollback matters only if the transaction was still open, so one that SQLite had already
        // ended gives no warning.
        if (!db.Rollback() && !ended && Ports.Warn)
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
    // Cleared first, so that a filled ReplaceTable means the user agreed to the drop in this call.
    ReplaceTable.clear();
    const QString name = CleanResultTableName(db, ResultTableProposal(TableName), true);
    TNamedObject taken;
    if (!FindNamedObject(db, name, taken)) return name;
    // only a table of main is the sheet's to replace
    if (taken.Schema == u"main" && taken.Type == u"table" && Ports.AskYes &&
        Ports.AskYes(QStringLiteral("Drop existing table ") + quotedName(taken.Name) +
                     QStringLiteral(" before importing?")) &&
        childrenAgree(db, taken, Ports)) {
        // The stored spelling goes back, so with "Orders_Result1" in the database a proposal of
        // "orders_Result1" returns "Orders_Result1".
        ReplaceTable = taken.Name;
        return taken.Name;
    }
    // Reached after a No, and without any question when the name belongs to a view, an index or an
    // object outside main.
    return freeName(db, name);
}

bool ReadResultsAgain(TSQLite3Database& db, const QString& SQL, int LineNos, QString& CSV, QString& Error,
                      qint64* CutAtRows)
{
    CSV.clear();
    Error.clear();
    if (CutAtRows) *CutAtRows = -1;
    {
        // Prepared for the read-only test alone; the block ends its life before the same SQL is
        // run below.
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
    QByteArray bytes;
    {
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        if (!db.QueryToCSVStream(buf, SQL, false, false, int(QueryScreenCap), LineNos, true)) {
            Error = db.LastError();
            return false;
        }
    }
    // The cap counts bytes of CSV, and reaching it is taken as a cut, so a result of exactly that
    // size is reported as cut too.
    if (CutAtRows && bytes.size() >= QueryScreenCap) *CutAtRows = db.StatsQuery().totResultRows;
    CSV = TextOfUTF8(bytes);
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
    // the first statement, cut where SQLite ends it (a ";" in a literal stays)
    TSQLiteStatementArray statements;
    if (StdSQLite3Split::ReduceToStatements(q, statements, false) > 0) {
        q = statements.first().trimmed();
        while (q.endsWith(u';')) q.chop(1);
    }
    return q.trimmed();
}

bool ViewNameTaken(TSQLite3Database& db, const QString& Name)
{
    TNamedObject o;
    return FindNamedObject(db, Name, o);
}

bool CreateViewFromResults(TSQLite3Database& db, const QString& Name, const QString& CreateText, QString& Status,
                           bool IsTemp)
{
    // The schema is written out because an unqualified DROP VIEW would take a temp view before one
    // in main.
    const QString drop = IsTemp ? QStringLiteral("\"temp\".") + QuoteIdent(Name, false, true) : inMain(Name);
    // CreateText has to be the whole CREATE VIEW statement for the same schema and name; nothing
    // here compares it with Name. The shared transaction keeps the old view if it fails.
    if (!db.ExecuteTransacted(QStringLiteral("DROP VIEW IF EXISTS ") + drop + QStringLiteral(";\r\n") +
                                  CreateText,
                              false)) {
        Status = QStringLiteral("Error creating View: ") + db.LastError();
        return false;
    }
    Status = QStringLiteral("Successfuly added View ") + Name + QStringLiteral("...");
    return true;
}
