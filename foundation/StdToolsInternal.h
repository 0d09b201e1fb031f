#pragma once
// Helpers shared by the settings store and the shell routines of StdTools.
#include <QString>
#include <QStringList>

namespace stdtools_internal {
// Trimmed, blanks removed, only ASCII letters and digits, upper-cased.
QString ReduceName(const QString& S);
// ASCII-upper-cased text (only "a".."z" folded).
QString UpperAscii(const QString& S);
// A field of a comma line: enclosing quotes dropped, inner quotes doubled,
// quoted when it holds Delim or a quote.
QString QuoteField(const QString& Value, const QString& Delim);
// Fields of one double-quoted delimited line (leading blanks of a field skipped).
QStringList SplitFields(const QString& Line, QChar Delim);
// The number in a text ("." decimal), 0 when there is none.
double FloatOf(const QString& S);
// Days since 1899-12-30 of a local date-time, and back.
double DayNumberOf(const class QDateTime& Local);
// Makes the instance marker's state exist (before any state that releases it at the end).
void TouchInstanceMarker();
}
