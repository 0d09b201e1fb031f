#pragma once
// The program's own SQL functions: the registration table and the shared body helpers.
#include <sqlite3.h>
#include <QString>
#include <QByteArray>

using TSQLFuncBody = void (*)(sqlite3_context*, int, sqlite3_value**);

struct TSQLFuncEntry {
    const char16_t* Name;
    int ArgCount;
    int UserData;      // -1: none passed
    TSQLFuncBody Body;
    int Flags;         // added to SQLITE_UTF16 (SQLITE_INNOCUOUS, SQLITE_DETERMINISTIC)
};

// The 59 entries, in registration order.
const TSQLFuncEntry* SQLFunctionTable(int& count);

bool RegisterSQLFunctions(sqlite3* Handle);
void ReportSQLFuncError(sqlite3_context* Context, const QString& Message);

// Body conventions: a text argument read as UTF-16 (NULL gives the empty text), and a
// text result handed over as UTF-16 for SQLite to copy.
QString SQLFuncArgText(sqlite3_value* Value);
void SQLFuncResultText(sqlite3_context* Context, const QString& Text);

// Bodies (text functions)
void SQLFuncTitleCase(sqlite3_context*, int, sqlite3_value**);
void SQLFuncConcatWS(sqlite3_context*, int, sqlite3_value**);
void SQLFuncConcat(sqlite3_context*, int, sqlite3_value**);
void SQLFuncElt(sqlite3_context*, int, sqlite3_value**);
void SQLFuncIf(sqlite3_context*, int, sqlite3_value**);
// Date, digests, Base64, envelope, similarity, math
void SQLFuncDateFmt(sqlite3_context*, int, sqlite3_value**);
void SQLFuncAdler(sqlite3_context*, int, sqlite3_value**);
void SQLFuncMD5(sqlite3_context*, int, sqlite3_value**);
void SQLFuncSHA1(sqlite3_context*, int, sqlite3_value**);
void SQLFuncSHA256(sqlite3_context*, int, sqlite3_value**);
void SQLFuncBase64(sqlite3_context*, int, sqlite3_value**);
void SQLFuncEncode(sqlite3_context*, int, sqlite3_value**);
void SQLFuncSimilar(sqlite3_context*, int, sqlite3_value**);
void SQLFuncMathConst(sqlite3_context*, int, sqlite3_value**);
void SQLFuncMath1(sqlite3_context*, int, sqlite3_value**);
void SQLFuncMath2(sqlite3_context*, int, sqlite3_value**);
void SQLFuncIsCloseTo(sqlite3_context*, int, sqlite3_value**);
