#pragma once
// Argument and result helpers shared by the SQL function bodies.
#include <sqlite3.h>
#include <QByteArray>
#include <QString>
#include <new>

namespace sqlfunc {

// SQLite's UTF-8 form of a value up to its first zero byte; NULL gives nothing.
inline QByteArray Utf8Arg(sqlite3_value* v)
{
    if (sqlite3_value_type(v) == SQLITE_NULL)
        return QByteArray();
    const unsigned char* p = sqlite3_value_text(v);
    if (!p)
        throw std::bad_alloc();
    return QByteArray(reinterpret_cast<const char*>(p));
}

// The UTF-16 text of a value; NULL gives the empty text.
inline QString TextArg(sqlite3_value* v)
{
    if (sqlite3_value_type(v) == SQLITE_NULL)
        return QString();
    const void* p = sqlite3_value_text16(v);
    if (!p)
        throw std::bad_alloc();
    return QString(reinterpret_cast<const QChar*>(p), sqlite3_value_bytes16(v) / 2);
}

inline void ResultText(sqlite3_context* ctx, const QString& s)
{
    if (s.size() > 0x3FFFFFFF) {
        sqlite3_result_error_toobig(ctx);
        return;
    }
    sqlite3_result_text16(ctx, s.isNull() ? static_cast<const void*>(u"") : static_cast<const void*>(s.utf16()), int(s.size() * 2), SQLITE_TRANSIENT);
}

inline int UserData(sqlite3_context* ctx)
{
    return int(reinterpret_cast<qintptr>(sqlite3_user_data(ctx)));
}

} // namespace sqlfunc
