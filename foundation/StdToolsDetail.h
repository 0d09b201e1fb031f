#pragma once
// Internal delimited-text helpers of the table reader and the grid helpers.
#include <QString>
#include <QChar>
#include <QStringList>
#include <QtGlobal>

namespace stdtools_detail {
// Picks the most frequent of , ; TAB : | & \ / (earlier wins ties, "," when none
// occurs); with DoubledDelim false on entry, a line split only by doubled
// delimiters turns it on.
void GuessTableDelimiter(const QString& Line, QChar& Delim, bool& DoubledDelim);
// One delimited line into fields (double quotes, doubled inside; leading spaces
// skipped); the null delimiter guesses.
QStringList SplitLine(const QString& Line, QChar Delim);
// Fields joined by Delim, quoted when they hold a quote or Delim.
QString JoinLine(const QStringList& Items, QChar Delim);
// A value ready for a delimited line: outer quotes dropped, inner ones doubled,
// quoted when it holds Delim or a quote.
QString QuoteField(const QString& Value, const QString& Delim);
}
