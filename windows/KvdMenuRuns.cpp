// The generated menus' statements.
#include "KvdMenuRuns.h"

#include "KvdQueryRules.h"
#include "KvdViewLayout.h"
#include "StdSQLite3.h"
#include "StdSQLite3Schema.h"

namespace KvdMenuRuns {

namespace {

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
    if (!Ports.Ask || !Ports.Ask(QStringLiteral("WARNING: "), QueryConfirmText(QStringLiteral("Remove a View")), 30))
        return r;
    r.Ok = execute(DB, SQL);
    r.Status = r.Ok ? QStringLiteral("Success, Views updated.") : QStringLiteral("Failed: ") + DB.LastError();
    return r;
}

TMenuRunResult ReplaceView(TSQLite3Database& DB, TViewLayout& View)
{
    TMenuRunResult r;
    const QString x = KvdViewLayout::sqlFrom(View);
    if (!x.contains(u'\r')) {
        r.Status = QStringLiteral("View build error: ") + View.Comment;
        return r;
    }
    // DROP VIEW takes the view's INSTEAD OF triggers with it: they are made again after it.
    const QString schema = View.vSchema.isEmpty() ? QStringLiteral("main") : View.vSchema;
    QStringList triggers;
    bool ok = false;
    try {
        ok = DB.TriggersOf(schema, View.vName, triggers);
        if (ok) {
            QString script = QStringLiteral("DROP VIEW IF EXISTS ") + QuoteIdent(schema, false, true) + u'.' +
                             QuoteIdent(View.vName, false, true) + QStringLiteral(";\r\n") + x;
            if (!triggers.isEmpty()) script += QStringLiteral("\r\n;");
            for (const QString& t : triggers) script += QStringLiteral("\r\n") + t + u';';
            ok = DB.ExecuteTransacted(script, false);
        }
    } catch (...) {
        ok = false;
    }
    r.Ok = ok;
    r.Status = ok ? QStringLiteral("Successfuly updated View ") + View.vName + QStringLiteral("...")
                  : QStringLiteral("Error creating View: ") + DB.LastError();
    return r;
}

}  // namespace KvdMenuRuns
