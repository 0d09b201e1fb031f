// The create road of a designed table: the statements its script runs (and its test runs the
// same), the existing table a DROP TABLE of the script would take with it, and free names for
// the indexes and triggers of a design based on another table.
#include "KvdTblDesignLayout.h"
#include "KSqlLex.h"
#include "KvdIdxLayout.h"
#include "KvdTrigLayout.h"
#include "StdSQLite3.h"
#include "StdSQLite3Schema.h"
#include "StdSQLite3Split.h"

#include <QRegularExpression>
#include <sqlite3.h>

namespace KvdTblDesignLayout {

namespace {


// The rows of a query with bound texts, first column as text; false when it fails.
bool column(sqlite3* h, const QString& sql, const QStringList& binds, QStringList& out)
{
    // Cleared first, so that a failed prepare hands back an empty list. A step that fails later
    // leaves the rows read so far, so the return value, not the list, tells success.
    out.clear();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) return false;
    for (int i = 0; i < binds.size(); ++i) {
        const QByteArray b = binds[i].toUtf8();
        // Parameters count from 1, hence i + 1. SQLITE_TRANSIENT makes SQLite copy the bytes,
        // which is needed because b is gone at the end of each turn while the statement still runs
        // later.
        sqlite3_bind_text(st, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_bytes(st, 0));
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

QString master(const QString& schema)
{
    return QuoteIdent(schema, false, true) + QStringLiteral(".\"sqlite_master\"");
}

}  // namespace

// Judged by the first four tokens: DROP INDEX IF EXISTS x is skipped, while DROP INDEX x and DROP
// TABLE IF EXISTS x are not. The size test comes first because the tokens are then read by
// position.
bool skippedCreateStatement(const QString& Statement)
{
    const TSqlText t(Statement);
    return t.Sig.size() >= 4 && t.Sig[0].is("DROP") && (t.Sig[1].is("INDEX") || t.Sig[1].is("TRIGGER")) &&
           t.Sig[2].is("IF") && t.Sig[3].is("EXISTS");
}

QStringList creationStatements(const QString& Script)
{
    QStringList all, run;
    StdSQLite3Split::ReduceToStatements(Script, all, false);
    for (const QString& s : all)
        if (!skippedCreateStatement(s)) run << s;
    return run;
}

bool runCreationStatements(TSQLite3Database& DB, const QStringList& Statements)
{
    // The list goes over as one text, so the result answers for the whole list and does not tell
    // which statement failed.
    return DB.ExecuteList(Statements.join(QStringLiteral("\r\n")));
}

// Looks for the first DROP TABLE that hits an existing table and fills Loss with what goes with
// it. False means either that no such table was found or that it could not be looked up, as with
// no handle or a busy connection; Loss is then empty.
bool droppedTable(TSQLite3Database& DB, const QStringList& Statements, TDropLoss& Loss)
{
    Loss = TDropLoss();
    sqlite3* h = DB.Handle();
    if (!h || DB.IsBusy()) return false;
    for (const QString& s : Statements) {
        const TSqlText t(s);
        const int n = int(t.Sig.size());
        if (n < 3 || !t.Sig[0].is("DROP") || !t.Sig[1].is("TABLE")) continue;
        int i = 2;
        // For DROP TABLE IF EXISTS main.t, i moves from 2 to 4, main is first taken as the name,
        // and the dot at 5 then turns it into the schema with t at 6 as the name.
        if (i + 1 < n && t.Sig[i].is("IF") && t.Sig[i + 1].is("EXISTS")) i += 2;
        if (i >= n || !t.Sig[i].isName()) continue;
        QString schema, name = t.Sig[i].Value;
        if (i + 2 < n && t.Sig[i + 1].isPunct(u'.') && t.Sig[i + 2].isName()) {
            schema = name;
            name = t.Sig[i + 2].Value;
        }
        // as SQLite looks an unqualified name up: temp, main, then the attached files in order
        QStringList schemas;
        // In the database list temp has seq 1, so "seq"=1 is 1 for it alone and DESC puts it
        // first; main (0) and the attached files (2 and up) follow by seq. A schema written in the
        // statement is the only one searched.
        if (!schema.isEmpty()) schemas << schema;
        else if (!column(h, QStringLiteral("SELECT \"name\" FROM pragma_database_list ORDER BY \"seq\"=1 DESC, \"seq\""),
                         {}, schemas))
            return false;
        // The first schema that holds the table wins. One whose sqlite_master cannot be read is
        // passed over like one without the table.
        for (const QString& sc : schemas) {
            QStringList found;
            if (!column(h, QStringLiteral("SELECT \"name\" FROM ") + master(sc) +
                               QStringLiteral(" WHERE \"type\"='table' AND lower(\"name\")=lower(?1)"),
                        {name}, found) ||
                found.isEmpty())
                continue;
            Loss.Schema = sc;
            // The name as the schema stores it, which may differ in case from the statement's.
            Loss.Table = found[0];
            QStringList rows;
            column(h, QStringLiteral("SELECT count(*) FROM ") + QuoteIdent(sc, false, true) + u'.' +
                          QuoteIdent(Loss.Table, false, true),
                   {}, rows);
            Loss.Rows = rows.value(0).toLongLong();
            // ?1 is the table and ?2 the type, so the bound list holds the table first although ?2
            // stands first in the text. The "sql" test leaves out the automatic indexes behind
            // PRIMARY KEY and UNIQUE, which have no SQL of their own.
            const QString deps = QStringLiteral(" WHERE \"type\"=?2 AND lower(\"tbl_name\")=lower(?1) AND \"sql\" IS NOT "
                                                "NULL ORDER BY \"name\"");
            column(h, QStringLiteral("SELECT \"name\" FROM ") + master(sc) + deps, {Loss.Table, QStringLiteral("index")},
                   Loss.Indexes);
            column(h, QStringLiteral("SELECT \"name\" FROM ") + master(sc) + deps,
                   {Loss.Table, QStringLiteral("trigger")}, Loss.Triggers);
            return true;
        }
    }
    return false;
}

TQuestionText dropLossQuestion(const TDropLoss& Loss)
{
    auto names = [](const QStringList& l) { return l.isEmpty() ? QStringLiteral("none") : l.join(QStringLiteral(", ")); };
    return {QStringLiteral("WARNING: Dropping Table \"") + Loss.Table + u'"',
            QStringLiteral("\"DROP TABLE\" first drops the existing table \"") + Loss.Table + QStringLiteral("\" (") +
                QString::number(Loss.Rows) + (Loss.Rows == 1 ? QStringLiteral(" row") : QStringLiteral(" rows")) +
                QStringLiteral("; indexes: ") + names(Loss.Indexes) + QStringLiteral("; triggers: ") +
                names(Loss.Triggers) + QStringLiteral(") before the new table is created.") + u'\r' +
                QStringLiteral("Its data cannot be recovered - Drop it now?")};
}

// Lower-case names of all objects in the table's schema and in temp, the form freeDependantNames
// compares with. With no handle or a busy connection the set is empty, which reads there as
// nothing taken.
QSet<QString> schemaNames(TSQLite3Database* DB, const TTableLayout& tbl)
{
    QSet<QString> r;
    if (!DB || !DB->Handle() || DB->IsBusy()) return r;
    QString schema = tbl.dbName;
    if (tbl.isTemp) schema = QStringLiteral("temp");
    if (schema.isEmpty()) schema = QStringLiteral("main");
    QStringList names;
    for (const QString& s : {schema, QStringLiteral("temp")}) {
        if (column(DB->Handle(), QStringLiteral("SELECT \"name\" FROM ") + master(s), {}, names))
            for (const QString& n : names) r.insert(AsciiLower(n));
    }
    return r;
}

void freeDependantNames(TTableLayout& tbl, const QString& fromTable, const QSet<QString>& Taken)
{
    QSet<QString> taken = Taken;
    // SQLite lets no index share a table's name, so the new table's own name counts as taken too.
    taken.insert(AsciiLower(tbl.tblName));
    const QString to = tbl.tblName;
    auto freeName = [&](const QString& name) {
        QString n = name;
        // With a design from orders to sales, idx_Orders_date becomes idx_sales_date. The escape
        // keeps a dot or bracket in the old table name from acting as a pattern.
        if (!fromTable.isEmpty() && fromTable != to)
            n.replace(QRegularExpression(QRegularExpression::escape(fromTable), QRegularExpression::CaseInsensitiveOption),
                      to);
        if (taken.contains(AsciiLower(n))) {
            // Numbers go onto the unchanged stem: if idx_a and idx_a_2 are taken the result is
            // idx_a_3, not idx_a_2_3.
            const QString stem = n;
            for (int k = 2; taken.contains(AsciiLower(n)); ++k) n = stem + u'_' + QString::number(k);
        }
        taken.insert(AsciiLower(n));
        return n;
    };
    auto onTemplate = [&](const QString& table) { return SameName(table, fromTable); };
    for (TIndexLayout& i : tbl.Idxs) {
        // Tested against the caller's set, not the growing one: an index that is free in the
        // schema and not on the template table keeps its name, which is then reserved against the
        // names made up later.
        if (!Taken.contains(AsciiLower(i.IdxName)) && !onTemplate(i.IdxTable)) {
            taken.insert(AsciiLower(i.IdxName));
            continue;
        }
        const QString name = freeName(i.IdxName);
        // a copy's index is the copy's, whatever its expressions say
        if (onTemplate(i.IdxTable) && !KvdIdxLayout::reassignIndex(i, to, QString())) i.IdxTable = to;
        i.IdxName = name;
    }
    for (TTriggerLayout& t : tbl.Trigs) {
        if (!Taken.contains(AsciiLower(t.trigName)) && !onTemplate(t.trigTable)) {
            taken.insert(AsciiLower(t.trigName));
            continue;
        }
        // Worked out before reassignTrigger, which also rewrites trigName, and set after it, so
        // that the free name is the one that stays.
        const QString name = freeName(t.trigName);
        if (onTemplate(t.trigTable) && !KvdTrigLayout::reassignTrigger(t, to, QString())) t.trigTable = to;
        t.trigName = name;
    }
}

}  // namespace KvdTblDesignLayout
