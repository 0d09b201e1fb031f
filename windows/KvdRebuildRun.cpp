// Altering a table and adding a column through the one rebuild road.
#include "KvdRebuildRun.h"

#include "KvdTblDesignLayout.h"
#include "StdSQLite3.h"
#include "StdSQLite3Schema.h"

namespace KvdRebuildRun {

using namespace KvdTableOps;

namespace {

const QChar DQ = u'"';

QString Quoted(const QString& s) { return DQ + s + DQ; }

}  // namespace

// Inputs that carry an error, a trigger that refuses the change and a failed rebuild all return
// false. The first two return before the rebuild is started.
bool RunRebuild(TSQLite3Database& DB, const TRebuildInputs& In, const TRebuildRunPorts& Ports, QString& Error)
{
    Error.clear();
    if (!In.Error.isEmpty()) {
        Error = In.Error;
        return false;
    }
    TRebuildRequest request = RebuildRequest(In);
    // other tables' triggers that name a changed column: renamed with it; a removed one is not
    // rebuilt away under them
    const QString S = QuoteIdent(In.Schema.isEmpty() ? QStringLiteral("main") : In.Schema, false, true) + u'.';
    // This loop only collects statements in the request, so a refusal at a later trigger leaves
    // the earlier ones untouched in the database.
    for (const KvdTblDesignLayout::TColumnUser& u : KvdTblDesignLayout::rebuildColumnUsers(DB, In.Schema, In.Table, In.Targets, In.Sources)) {
        if (const QString why = u.Refusal(); !why.isEmpty()) {
            Error = why;
            return false;
        }
        // The drop comes before the new text, because SQLite won't create a trigger under a name
        // still in use.
        request.PostStatements << QStringLiteral("DROP TRIGGER ") + S + QuoteIdent(u.Name, false, true) + u';'
                               << u.NewSQL + u';';
    }
    // An exception becomes false here, so none passes through the Progress callback that may be
    // calling this.
    auto run = [&]() -> bool {
        try {
            return DB.RebuildTable(request);
        } catch (...) {
            return false;
        }
    };
    // With a Progress port, its return value decides success, so it must hand back what Run
    // returned.
    const bool ok = Ports.Progress ? Ports.Progress(run) : run();
    if (!ok) Error = DB.LastError();
    return ok;
}

QString LostDataQuestion(int M, int N)
{
    // With M = 3 and N = 5 the text reads "Only 3 of the 5 previous data columns are mapped to new
    // columns."
    return QStringLiteral("Only ") + QString::number(M) + QStringLiteral(" of the ") + QString::number(N) +
           QStringLiteral(" previous data columns are mapped to new columns.") + u'\r' +
           QStringLiteral("Data loss is imminent - Continue regardless?");
}

TRebuildRunResult AlterTable(TSQLite3Database& DB, const QString& Schema, const QString& Table, int OldCount,
                             TTableLayout L, const TRebuildRunPorts& Ports)
{
    TRebuildRunResult r;
    // The wanted name is saved before L is changed. For "orders" to "Orders" the layout keeps the
    // new name; for "orders" to "sales" the rebuild still runs as "orders".
    const QString newName = L.tblName;
    // Only a change of letter case happens inside the rebuild; another name follows on its own.
    if (newName.compare(Table, Qt::CaseInsensitive) != 0) L.tblName = Table;
    const TRebuildInputs in = RebuildInputs(Schema, Table, L, OldCount);
    // Inputs with an error skip the question, since RunRebuild will refuse them anyway.
    if (in.M < in.N && in.Error.isEmpty()) {
        // A missing Ask port counts as No. The result then has Changed false and an empty Status.
        if (!Ports.Ask || !Ports.Ask(QStringLiteral("WARNING: Lost Data"), LostDataQuestion(in.M, in.N), 60)) return r;
    }
    QString error;
    if (!RunRebuild(DB, in, Ports, error)) {
        r.Status = QStringLiteral("Error altering table: ") + error;
        return r;
    }
    // Set before the rename, because the rebuilt table stays in place even when the rename below
    // fails; the caller must still refresh what it knows of the schema.
    r.Changed = true;
    if (newName.compare(Table, Qt::CaseInsensitive) == 0) {
        r.Status = QStringLiteral("Table ") + Quoted(Table) + QStringLiteral(" altered successfully.");
        return r;
    }
    const QString schema = Schema.isEmpty() ? QStringLiteral("main") : Schema;
    const QString rename = QStringLiteral("ALTER TABLE ") + QuoteIdent(schema, false, true) + u'.' +
                           QuoteIdent(Table, false, true) + QStringLiteral(" RENAME TO ") +
                           QuoteIdent(newName, false, true) + u';';
    bool ok = false;
    try {
        ok = DB.Execute(rename);
    } catch (...) {
        ok = false;
    }
    // A failed rename shows only in Status, not in Changed.
    r.Status = ok ? QStringLiteral("Table ") + Quoted(Table) + QStringLiteral(" altered and re-named to ") +
                        Quoted(newName) + QStringLiteral(" successfully.")
                  : QStringLiteral("Error changing table ") + Quoted(Table) + QStringLiteral(" to ") + Quoted(newName) +
                        QStringLiteral(": ") + DB.LastError();
    return r;
}

TRebuildRunResult AddColumn(TSQLite3Database& DB, const QString& Schema, const QString& Table, TTableLayout L,
                            const QString& CurCol, const QString& Name, const QString& Type, const QString& DefVal,
                            const QString& Comment, const TRebuildRunPorts& Ports)
{
    TRebuildRunResult r;
    // Counted before the insertion, so that the new column isn't taken for one that holds old
    // data: a table read with 4 columns passes 4 although L then has 5.
    const int oldCount = int(L.Cols.size());
    InsertNewColumn(L, CurCol, Name, Type, DefVal, Comment);
    QString error;
    if (!RunRebuild(DB, RebuildInputs(Schema, Table, L, oldCount), Ports, error)) {
        r.Status = QStringLiteral("Failed to add column: ") + error;
        return r;
    }
    r.Changed = true;
    r.Status = QStringLiteral("Success adding Column ") + Name;
    return r;
}

}  // namespace KvdRebuildRun
