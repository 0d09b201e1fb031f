/*
 * Quotes Qt texts when streamed, and routes GoogleTest's value printing through the same
 * operators.
 */
#pragma once
// Readable Qt texts in failure messages; every test file gets these (see tests/CMakeLists.txt).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <ostream>

inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << '"' << s.toStdString() << '"'; }
inline std::ostream& operator<<(std::ostream& os, const QByteArray& s) { return os << '"' << s.toStdString() << '"'; }
// A list of a and b prints ["a", "b"]; an empty list prints [""], like one empty string.
inline std::ostream& operator<<(std::ostream& os, const QStringList& s)
{
    return os << "[\"" << s.join(QStringLiteral("\", \"")).toStdString() << "\"]";
}
// Without PrintTo, GoogleTest would print these containers element by element.
inline void PrintTo(const QString& s, std::ostream* os) { *os << s; }
inline void PrintTo(const QByteArray& s, std::ostream* os) { *os << s; }
inline void PrintTo(const QStringList& s, std::ostream* os) { *os << s; }
