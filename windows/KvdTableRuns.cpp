#include "KvdTableRuns.h"

#include "KvdTableOps.h"
#include "KvdTblDesignLayout.h"
#include "StdSQLite3.h"
#include "StdSQLite3Schema.h"

#include <sqlite3.h>

namespace KvdTableRuns {

QStringList MainTableNames(TSQLite3Database& DB)
{
    QStringList r;
    sqlite3* h = DB.Handle();
    if (!h || DB.IsBusy()) return r;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, "SELECT \"name\" FROM sqlite_master WHERE \"type\"='table'", -1, &st, nullptr) ==
        SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            r << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                   sqlite3_column_bytes(st, 0));
    sqlite3_finalize(st);
    return r;
}

namespace {
void status(const TTableRunPorts& Ports, const QString& Text)
{
    if (Ports.Status) Ports.Status(Text);
}
}  // namespace

TTableRunResult CopyTable(TSQLite3Database& DB, const QString& Schema, const QString& Table,
                          const QString& CreateText, const QStringList& Columns, const QString& NewName,
                          const TTableRunPorts& Ports)
{
    TTableRunResult r;
    QString step = QStringLiteral("Creating Table \"") + NewName + u'"';
    if (!DB.BeginTransaction()) {
        r.Status = QStringLiteral("Error while ") + step + QStringLiteral(":  ") + DB.LastError();
        return r;
    }
    status(Ports, step + QStringLiteral("..."));
    const QString create = KvdTableOps::CopyCreateSQL(CreateText, Table, NewName);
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
    static TKvdTableCompare hook;
    return hook;
}
