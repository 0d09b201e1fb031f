/*
 * Lists the tables of a connection's schemas for the comparison commands, and runs the two
 * operations that make a table: a copy with its rows and a creation from a script. The listings
 * read sqlite_master through the raw handle and feed the candidate and partner searches. Both runs
 * take one path: begin, report the step, execute, then commit, or roll back and return the error
 * text. KvdTableCompare holds the shared slot through which the comparison itself is reached.
 */
#include "KvdTableRuns.h"

#include "KvdTableCells.h"
#include "KvdTableOps.h"
#include "KvdTblDesignLayout.h"
#include "StdSQLite3.h"
#include "StdSQLite3Schema.h"

#include <sqlite3.h>

namespace KvdTableRuns {

using KvdTableCells::IsMainSchema;

namespace {
// The tables of one schema, in stored order.
QStringList tableNamesIn(TSQLite3Database& DB, const QString& Schema)
{
    // A closed or busy connection gives an empty list, which callers can't tell from a schema
    // without tables. The type test leaves out views, but SQLite's own tables, such as
    // sqlite_sequence, are included.
    QStringList r;
    sqlite3* h = DB.Handle();
    if (!h || DB.IsBusy()) return r;
    const QByteArray q = (QStringLiteral("SELECT \"name\" FROM ") + QuoteIdent(Schema, false, true) +
                          QStringLiteral(".sqlite_master WHERE \"type\"='table'"))
                             .toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, q.constData(), int(q.size()), &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            r << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                   sqlite3_column_bytes(st, 0));
    sqlite3_finalize(st);
    return r;
}

// The connection's schemas, main first, from the handle.
QStringList schemaNames(TSQLite3Database& DB)
{
    QStringList r;
    // sqlite3_db_name returns null past the last schema, which ends the loop; index 0 is main, 1
    // is temp, and attached databases follow.
    if (sqlite3* h = DB.Handle())
        for (int i = 0; const char* n = sqlite3_db_name(h, i); ++i) r << QString::fromUtf8(n);
    return r;
}

bool sameSchema(const QString& A, const QString& B)
{
    return IsMainSchema(A) ? IsMainSchema(B) : A.compare(B, Qt::CaseInsensitive) == 0;
}

// "schema.table"; the schema in double quotes where that text is also the name of a main table
// (which the comparison would take first).
QString qualified(const QString& Schema, const QString& Table, const QStringList& MainTables)
{
    // If main has a table literally named DB2.Track, the table Track of schema DB2 comes out as
    // "DB2".Track, otherwise as DB2.Track.
    const QString plain = Schema + u'.' + Table;
    if (!MainTables.contains(plain, Qt::CaseInsensitive)) return plain;
    return QuoteIdent(Schema, false, true) + u'.' + Table;
}
}  // namespace

QStringList MainTableNames(TSQLite3Database& DB)
{
    return tableNamesIn(DB, QStringLiteral("main"));
}

QStringList CompareCandidates(TSQLite3Database& DB, const QString& Schema, const QString& Table)
{
    QStringList r;
    const QStringList mainTables = MainTableNames(DB);
    for (const QString& s : schemaNames(DB)) {
        const bool own = sameSchema(s, Schema);
        // The conditional yields a list by value, which the range loop keeps alive. Main's names
        // are read once and serve again in the clash test of qualified.
        for (const QString& t : IsMainSchema(s) ? mainTables : tableNamesIn(DB, s)) {
            if (own && t.compare(Table, Qt::CaseInsensitive) == 0) continue;
            r << (IsMainSchema(s) ? t : qualified(s, t, mainTables));
        }
    }
    return r;
}

QString ComparePartner(TSQLite3Database& DB, const QString& Schema, const QString& Table)
{
    const QStringList mainTables = MainTableNames(DB);
    for (const QString& s : schemaNames(DB)) {
        if (sameSchema(s, Schema)) continue;
        // The first match in schema order wins, and main's table is qualified here too, unlike in
        // CompareCandidates.
        for (const QString& t : IsMainSchema(s) ? mainTables : tableNamesIn(DB, s))
            if (t.compare(Table, Qt::CaseInsensitive) == 0) return qualified(s, t, mainTables);
    }
    return QString();
}

QString CompareHeader(const QString& Schema, const QString& Table)
{
    const QString what = IsMainSchema(Schema) ? QString() : u'"' + Schema + QStringLiteral("\".");
    return QStringLiteral("Compare ") + what + u'"' + Table + QStringLiteral("\" to...");
}

namespace {
void status(const TTableRunPorts& Ports, const QString& Text)
{
    // Calling an empty std::function throws; with this test the port may be left unset.
    if (Ports.Status) Ports.Status(Text);
}
}  // namespace

TTableRunResult CopyTable(TSQLite3Database& DB, const QString& Schema, const QString& Table,
                          const QString& CreateText, const QStringList& Columns, const QString& NewName,
                          const TTableRunPorts& Ports)
{
    TTableRunResult r;
    QString step = QStringLiteral("Creating Table \"") + NewName + u'"';
    // No rollback follows a failed begin, since a transaction open at that point was not started
    // here.
    if (!DB.BeginTransaction()) {
        r.Status = QStringLiteral("Error while ") + step + QStringLiteral(":  ") + DB.LastError();
        return r;
    }
    status(Ports, step + QStringLiteral("..."));
    const QString create = KvdTableOps::CopyCreateSQL(CreateText, Table, NewName);
    // Stands as the error when CopyCreateSQL returns an empty text: no statement ran then, so
    // LastError would not describe the failure.
    QString err = QStringLiteral("The name \"") + Table + QStringLiteral("\" was not found in its CREATE statement");
    bool ok = !create.isEmpty() && DB.Execute(create);
    if (!create.isEmpty()) err = DB.LastError();
    if (ok) {
        step = QStringLiteral("Copying Table Data");
        status(Ports, step + QStringLiteral("..."));
        ok = DB.Execute(KvdTableOps::CopyInsertSQL(NewName, Columns, Schema, Table));
        err = DB.LastError();
    }
    if (!ok) {
        r.Status = QStringLiteral("Error while ") + step + QStringLiteral(":  ") + err +
                   QStringLiteral(" - Changes rolled back.");
        DB.Rollback();
        return r;
    }
    if (!DB.Commit()) {
        // LastError is read before Rollback, which runs on the same connection and could replace
        // it. A failed commit can leave the transaction open, hence the explicit rollback.
        r.Status = QStringLiteral("Could not commit copied Table: ") + DB.LastError();
        DB.Rollback();
        return r;
    }
    r.Ok = true;
    r.Status = QStringLiteral("Success Copying Table \"") + Table + QStringLiteral("\" to \"") + NewName +
               QStringLiteral("\".");
    return r;
}

TTableRunResult CreateTableFromScript(TSQLite3Database& DB, const QString& Script, const QString& NewName,
                                      const TTableRunPorts& Ports)
{
    TTableRunResult r;
    const QString step = QStringLiteral("Creating Table ") + QuoteIdent(NewName, false, true);
    // Both flags are preset for the failure returns below; success starts again from a fresh
    // result with both off.
    r.ShowScript = true;
    r.MarkName = true;
    if (!DB.BeginTransaction()) {
        r.Status = QStringLiteral("Error while ") + step + QStringLiteral(":  ") + DB.LastError();
        return r;
    }
    status(Ports, step + QStringLiteral("..."));
    // the designer's test runs the same statements
    const QStringList run = KvdTblDesignLayout::creationStatements(Script);
    KvdTblDesignLayout::TDropLoss replaced;
    // Asked before the statements run, while the table they would drop still exists.
    const bool replaces = KvdTblDesignLayout::droppedTable(DB, run, replaced);
    if (!KvdTblDesignLayout::runCreationStatements(DB, run)) {
        r.Status = QStringLiteral("Error while ") + step + QStringLiteral(":  ") + DB.LastError();
        DB.Rollback();
        return r;
    }
    if (!DB.Commit()) {
        r.Status = QStringLiteral("Could not commit Table: ") + DB.LastError();
        r.MarkName = false;
        DB.Rollback();
        return r;
    }
    r = TTableRunResult();
    r.Ok = true;
    r.Status = QStringLiteral("Success Creating Table.");
    if (replaces)
        r.Status += QStringLiteral(" The former table \"") + replaced.Table + QStringLiteral("\" was dropped and replaced.");
    return r;
}

}  // namespace KvdTableRuns

TKvdTableCompare& KvdTableCompare()
{
    // Built on the first call and returned by reference, so a slot filled through one call is seen
    // by later ones.
    static TKvdTableCompare hook;
    return hook;
}
