/* A loadable extension for the tests: adds lodestaff_test_ext(), which answers 'loaded'. */
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

static void loaded(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    (void)argc;
    (void)argv;
    sqlite3_result_text(ctx, "loaded", -1, SQLITE_STATIC);
}

#ifdef _WIN32
__declspec(dllexport)
#endif
int sqlite3_lodestafftestext_init(sqlite3* db, char** err, const sqlite3_api_routines* api)
{
    (void)err;
    SQLITE_EXTENSION_INIT2(api);
    return sqlite3_create_function(db, "lodestaff_test_ext", 0, SQLITE_UTF8 | SQLITE_DETERMINISTIC, 0, loaded, 0, 0);
}
