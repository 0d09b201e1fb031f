#pragma once
// The statement scanner: cuts a script into statements and one statement into one line.
// It knows SQL's quotes, comments, bracket nesting and BEGIN ... END blocks, nothing else.
#include <QString>
#include <QStringList>

// One statement per item, in script order.
using TSQLiteStatementArray = QStringList;

namespace StdSQLite3Split {

// Cuts sql into statements (each keeps its semicolon; a block ends at its END).
// A text that is empty after trimming gives -1 and leaves SL untouched; otherwise SL is
// replaced and the count returned.
int ReduceToStatements(const QString& sql, TSQLiteStatementArray& SL, bool bRemWhSpc);

// The first statement of sql as one line: line comments dropped, lines trimmed and joined
// by single spaces.
QString ReduceStatementToStr(const QString& sql);

}  // namespace StdSQLite3Split
