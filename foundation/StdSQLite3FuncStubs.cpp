// Bodies not written yet: each fails with a plain message until its family lands.
// Remove a body from here when its real one is added.
#include "StdSQLite3Functions.h"

static void notAvailable(sqlite3_context* ctx)
{
    sqlite3_result_error(ctx, "function not available", -1);
}

void SQLFuncDateFmt(sqlite3_context* c, int, sqlite3_value**) { notAvailable(c); }
