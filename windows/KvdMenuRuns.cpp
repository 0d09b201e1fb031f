// The generated menus' statements.
#include "KvdMenuRuns.h"

#include "KvdQueryRules.h"
#include "KvdViewLayout.h"
#include "StdSQLite3.h"
#include "StdSQLite3Schema.h"

namespace KvdMenuRuns {

namespace {

// Turns an exception into false, so that callers have a single failure path and take the reason
// from LastError.
bool execute(TSQLite3Database& DB, const QString& SQL)
{
    try {
        return DB.Execute(SQL);
    } catch (...) {
        return false;
    }
}

}  // namespace

TMenuRunResult RunMenuStatement(TSQLite3Database& DB, const QString& SQL)
{
    TMenuRunResult r;
    r.Ok = execute(DB, SQL);
    r.Status = r.Ok ? QStringLiteral("Success.") : QStringLiteral("Failed: ") + DB.LastError();
    return r;
}

TMenuRunResult RemoveView(TSQLite3Database& DB, const QString& SQL, const TMenuRunPorts& Ports)
{
    TMenuRunResult r;
    // An unset Ask counts as No. The untouched result has Ok false and an empty Status, so a
    // refusal reports nothing.
    if (!Ports.Ask || !Ports.Ask(QStringLiteral("WARNING: "), QueryConfirmText(QStringLiteral("Remove a View")), 30))
        return r;
    r.Ok = execute(DB, SQL);
    r.Status = r.Ok ? QStringLiteral("Success, Views updated.") : QStringLiteral("Failed: ") + DB.LastError();
    return r;
}

TMenuRunResult ReplaceView(TSQLite3Database& DB, TViewLayout& View)
{
    TMenuRunResult r;
    // The text from sqlFrom counts as a built statement only if it holds a carriage return;
    // otherwise View.Comment is reported as the reason, and nothing has been run yet.
    if (!KvdViewLayout::sqlFrom(View).contains(u'\r')) {
        r.Status = QStringLiteral("View build error: ") + View.Comment;
        return r;
    }
    const QString x = KvdViewLayout::sqlKeeping(View);
    // DROP VIEW takes the view's INSTEAD OF triggers with it: they are made again after it.
    const QString schema = View.vSchema.isEmpty() ? QStringLiteral("main") : View.vSchema;
    QStringList triggers;
    QString err;
    bool ok = false;
    try {
        // Must be read before the DROP, while the triggers are still in the schema.
        ok = DB.TriggersOf(schema, View.vName, triggers);
        if (ok) {
            // each statement run as written, so that the kept texts keep their comments and layout
            const QStringList run = QStringList{QStringLiteral("DROP VIEW IF EXISTS ") +
                                                    QuoteIdent(schema, false, true) + u'.' +
                                                    QuoteIdent(View.vName, false, true) + u';',
                                                x} +
                                    triggers;
            ok = DB.BeginTransaction();
            // Order matters: drop, create, then the triggers, which need the new view. The first
            // failure ends the loop.
            for (int i = 0; ok && i < run.size(); ++i) ok = DB.Execute(run[i]);
            if (ok) ok = DB.Commit();
            // Taken before the rollback, which is a further operation on the connection and could
            // replace the message.
            if (!ok) err = DB.LastError();
            // The check is needed because a failed BEGIN opens no transaction, and SQLite ends one
            // by itself on some errors.
            if (!ok && DB.TransactionOpen()) DB.Rollback();
        }
    } catch (...) {
        ok = false;
    }
    r.Ok = ok;
    r.Status = ok ? QStringLiteral("Successfuly updated View ") + View.vName + QStringLiteral("...")
                  : QStringLiteral("Error creating View: ") + (err.isEmpty() ? DB.LastError() : err);
    return r;
}

}  // namespace KvdMenuRuns
