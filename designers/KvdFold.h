#pragma once
// Text helpers of the designers: list forms of the delimited-text routines, renames.
// ParseCSVLine and StringsToCSVLine take and give QStringList here.
#include <QString>
#include <QStringList>

namespace kvdfold {
// One delimited line into its fields (double quote as quote character, doubled inside,
// leading blanks of a field skipped, trailing blanks kept).
QStringList ParseCSVLine(const QString& line, QChar delim = u',');
// Fields into one line; a field holding a double quote or the delimiter is quoted.
QString StringsToCSVLine(const QStringList& items, QChar delim = u',');
// One comma-line field: quoted when it holds a quote or a comma or has outer blanks.
QString CSVItem(const QString& item);
// Items joined by sep, each through CSVItem.
QString JoinItems(const QStringList& items, const QString& sep);
// Items joined by ", ", each through CSVItem.
QString QuotedCommaList(const QStringList& items);
// Replaces every whole-word occurrence of oldName (letter case ignored) outside
// literals and comments; a quoted name equal to oldName is replaced keeping its quotes.
QString ReplaceIdent(const QString& sql, const QString& oldName, const QString& newName);
// Where a text that names columns stands: in the table's own definition (CHECK, index
// columns and WHERE), in a trigger of the table (WHEN and body), or in a view's query or
// another table's trigger body (Reader: only statements that read or write the table name its
// columns; NEW and OLD are not the table's).
enum class TRenameIn { OwnTable, Trigger, Reader };
// Renames column oldName of table (with isTable: the table oldName itself) in sql, only
// where a name stands for it. False, with the reason, where that cannot be told.
bool RenameInSQL(const QString& sql, TRenameIn scope, const QString& table, const QString& oldName,
                 const QString& newName, bool isTable, QString& out, QString& reason);
// Replaces whole "_"-separated parts of a name equal to oldPart (letter case ignored).
QString ReplaceNamePart(const QString& name, const QString& oldPart, const QString& newPart);
// The rename lines old=new (split at the first "="), blank lines left out.
QList<QPair<QString, QString>> RenameLines(const QString& conversions);
// Replaces the items of a comma list equal to oldName (letter case ignored); keeps ", " lists so.
QString RenameListItems(const QString& list, const QString& oldName, const QString& newName);
} // namespace kvdfold
