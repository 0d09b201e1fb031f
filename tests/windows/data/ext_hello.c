/* A loadable SQLite extension with one SQL function, ext_hello(). */
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

static void ext_hello(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    (void)argc;
    (void)argv;
    /* -1 makes SQLite measure the text up to its zero byte; SQLITE_STATIC fits because the literal
       outlives the call. */
    sqlite3_result_text(ctx, "hello", -1, SQLITE_STATIC);
}

#ifdef _WIN32
__declspec(dllexport)
#endif
int sqlite3_exthello_init(sqlite3* db, char** err, const sqlite3_api_routines* api)
{
    (void)err;
    /* Must precede other SQLite calls, which go through this table. */
    SQLITE_EXTENSION_INIT2(api);
    return sqlite3_create_function(db, "ext_hello", 0, SQLITE_UTF8 | SQLITE_INNOCUOUS, 0, ext_hello, 0, 0);
}
