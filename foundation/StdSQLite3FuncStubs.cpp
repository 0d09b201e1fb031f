// Bodies not written yet: each fails with a plain message until its family lands.
// Remove a body from here when its real one is added.
#include "StdSQLite3Functions.h"

static void notAvailable(sqlite3_context* ctx)
{
    sqlite3_result_error(ctx, "function not available", -1);
}

void SQLFuncDateFmt(sqlite3_context* c, int, sqlite3_value**) { notAvailable(c); }
void SQLFuncAdler(sqlite3_context* c, int, sqlite3_value**) { notAvailable(c); }
void SQLFuncMD5(sqlite3_context* c, int, sqlite3_value**) { notAvailable(c); }
void SQLFuncSHA1(sqlite3_context* c, int, sqlite3_value**) { notAvailable(c); }
void SQLFuncSHA256(sqlite3_context* c, int, sqlite3_value**) { notAvailable(c); }
void SQLFuncBase64(sqlite3_context* c, int, sqlite3_value**) { notAvailable(c); }
void SQLFuncEncode(sqlite3_context* c, int, sqlite3_value**) { notAvailable(c); }
void SQLFuncSimilar(sqlite3_context* c, int, sqlite3_value**) { notAvailable(c); }
void SQLFuncMathConst(sqlite3_context* c, int, sqlite3_value**) { notAvailable(c); }
void SQLFuncMath1(sqlite3_context* c, int, sqlite3_value**) { notAvailable(c); }
void SQLFuncMath2(sqlite3_context* c, int, sqlite3_value**) { notAvailable(c); }
void SQLFuncIsCloseTo(sqlite3_context* c, int, sqlite3_value**) { notAvailable(c); }
