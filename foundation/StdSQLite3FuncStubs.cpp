// Bodies not written yet: each fails with a plain message until its family lands.
// Remove a body from here when its real one is added.
#include "StdSQLite3Functions.h"

static void notAvailable(sqlite3_context* ctx)
{
    sqlite3_result_error(ctx, "function not available", -1);
}

void SQLFuncTitleCase(sqlite3_context* c, int, sqlite3_value**) { notAvailable(c); }
void SQLFuncConcatWS(sqlite3_context* c, int, sqlite3_value**) { notAvailable(c); }
void SQLFuncConcat(sqlite3_context* c, int, sqlite3_value**) { notAvailable(c); }
void SQLFuncElt(sqlite3_context* c, int, sqlite3_value**) { notAvailable(c); }
void SQLFuncIf(sqlite3_context* c, int, sqlite3_value**) { notAvailable(c); }
void SQLFuncDateFmt(sqlite3_context* c, int, sqlite3_value**) { notAvailable(c); }

bool RegisterSQLFunctions(sqlite3*) { return false; }
void ReportSQLFuncError(sqlite3_context* Context, const QString& Message)
{
    const QByteArray m = Message.toUtf8();
    sqlite3_result_error(Context, m.constData(), int(m.size()));
}
