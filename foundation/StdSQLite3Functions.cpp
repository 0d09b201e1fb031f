// Registration of the program's SQL functions, the body conventions and the text functions.
#include "StdSQLite3Functions.h"
#include "SysUtils.h"
#include <cstdint>

// Registers the entries in table order. On a failure it returns false at once, and the functions
// registered before it stay on the handle.
bool RegisterSQLFunctions(sqlite3* Handle)
{
    int count = 0;
    const TSQLFuncEntry* table = SQLFunctionTable(count);
    // The chain stops at the first registration that fails.
    auto CreateSQLFunction = [Handle](const TSQLFuncEntry& e) {
        // The number itself travels in the pointer, with nothing allocated, so no destructor is
        // passed below. A body reads it back by casting the pointer to an integer. An entry with
        // -1 gives a null pointer, which reads back as 0.
        void* userData = e.UserData < 0 ? nullptr : reinterpret_cast<void*>(std::intptr_t(e.UserData));
        return sqlite3_create_function16(Handle, e.Name, e.ArgCount, SQLITE_UTF16 | e.Flags, userData, e.Body,
                                         nullptr, nullptr) == SQLITE_OK;
    };
    for (int i = 0; i < count; ++i)
        if (!CreateSQLFunction(table[i])) return false;
    return true;
}

void ReportSQLFuncError(sqlite3_context* Context, const QString& Message)
{
    const QByteArray m = Message.toUtf8();
    sqlite3_result_error(Context, m.constData(), int(m.size()));
}

// SQL NULL yields a null pointer here and so an empty text; the bodies below therefore can't tell
// NULL from ''.
QString SQLFuncArgText(sqlite3_value* Value)
{
    const void* p = sqlite3_value_text16(Value);
    if (!p) return QString();
    // Asked only after the text call, which may convert the value to UTF-16 and so change its byte
    // count. Taking the length from here keeps text beyond an embedded zero character.
    const int bytes = sqlite3_value_bytes16(Value);
    return QString(reinterpret_cast<const QChar*>(p), bytes / 2);
}

void SQLFuncResultText(sqlite3_context* Context, const QString& Text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text before returning, which is needed because the
    // bodies pass locals that die right after.
    sqlite3_result_text16(Context, Text.utf16(), int(Text.size() * 2), SQLITE_TRANSIENT);
}

namespace {

// Leading and trailing characters at or below U+0020 removed.
QString TrimControls(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20) ++b;
    while (e > b && s[e - 1].unicode() <= 0x20) --e;
    return s.mid(b, e - b);
}

} // namespace

void SQLFuncTitleCase(sqlite3_context* Context, int argc, sqlite3_value** argv)
{
    // Exceptions, such as a failed allocation, must not travel through SQLite's C frames, so each
    // body turns them into an SQL error.
    try {
        if (argc < 1) {
            ReportSQLFuncError(Context, QStringLiteral("titlecase() call without parameters"));
            return;
        }
        QString result;
        for (int i = 0; i < argc; ++i) {
            QString t = TrimControls(SQLFuncArgText(argv[i]));
            // Arguments that are NULL, empty or all blanks are dropped before the joining blank is
            // added, so they leave no double blank.
            if (t.isEmpty()) continue;
            bool up = true;
            for (QChar& c : t) {
                c = up ? c.toUpper() : c.toLower();
                // Only U+0020 starts a new word; a tab, hyphen or apostrophe doesn't.
                // "o'NEIL-smith jr" becomes "O'neil-smith Jr".
                up = c == u' ';
            }
            if (!result.isEmpty()) result += u' ';
            result += t;
        }
        SQLFuncResultText(Context, result);
    } catch (...) {
        ReportSQLFuncError(Context, QStringLiteral("Internal titlecase() function error"));
    }
}

void SQLFuncConcatWS(sqlite3_context* Context, int argc, sqlite3_value** argv)
{
    try {
        if (argc < 2) {
            ReportSQLFuncError(Context,
                               QStringLiteral("concat_ws() must specify a separator and at least 1 item to concatenate"));
            return;
        }
        const QString sep = SQLFuncArgText(argv[0]);
        QString result = SQLFuncArgText(argv[1]);
        // NULL and empty items still get their separator: concat_ws('-', 'a', NULL, 'b') gives
        // "a--b".
        for (int i = 2; i < argc; ++i) {
            result += sep;
            result += SQLFuncArgText(argv[i]);
        }
        SQLFuncResultText(Context, result);
    } catch (...) {
        ReportSQLFuncError(Context, QStringLiteral("Internal concat_ws() function error"));
    }
}

void SQLFuncConcat(sqlite3_context* Context, int argc, sqlite3_value** argv)
{
    try {
        if (argc < 1) {
            ReportSQLFuncError(Context, QStringLiteral("concat() must specify at least 1 item to concatenate"));
            return;
        }
        QString result;
        for (int i = 0; i < argc; ++i) result += SQLFuncArgText(argv[i]);
        SQLFuncResultText(Context, result);
    } catch (...) {
        ReportSQLFuncError(Context, QStringLiteral("Internal concat() function error"));
    }
}

void SQLFuncElt(sqlite3_context* Context, int argc, sqlite3_value** argv)
{
    try {
        if (argc < 2) {
            ReportSQLFuncError(Context, QStringLiteral("elt() call with less than 2 parameters"));
            return;
        }
        qint64 index = -1;
        // An index that can't be read as a number is set to -1 and so gets the same error as one
        // below 1.
        if (!TryStrToInt64(TrimControls(SQLFuncArgText(argv[0])), index)) index = -1;
        if (index < 1) {
            ReportSQLFuncError(Context, QStringLiteral("elt() - Index must be >= 1. (First element is at Index 1)"));
            return;
        }
        // argv[0] is the index itself, so argc - 1 elements exist and the index addresses argv
        // directly. In elt(2, 'a', 'b') argc is 3 and argv[2] is 'b'; index 3 is refused with a
        // count of 2.
        if (index >= argc) {
            ReportSQLFuncError(Context, QStringLiteral("elt() - Index (%1) is higher than number of elements (%2)")
                                            .arg(index)
                                            .arg(argc - 1));
            return;
        }
        SQLFuncResultText(Context, SQLFuncArgText(argv[index]));
    } catch (...) {
        ReportSQLFuncError(Context, QStringLiteral("Internal elt() function error"));
    }
}

void SQLFuncIf(sqlite3_context* Context, int argc, sqlite3_value** argv)
{
    try {
        if (argc < 3) {
            ReportSQLFuncError(Context, QStringLiteral("Internal if() function error"));
            return;
        }
        // The condition is taken as an integer, so 0.5 is cut to 0 and NULL or non-numeric text
        // counts as 0; all of these choose the third argument. The chosen value is returned as
        // text even when it was a number.
        const int cond = sqlite3_value_int(argv[0]);
        SQLFuncResultText(Context, SQLFuncArgText(argv[cond != 0 ? 1 : 2]));
    } catch (...) {
        ReportSQLFuncError(Context, QStringLiteral("Internal if() function error"));
    }
}
