#pragma once
// The statement scanner: cuts a script into statements and one statement into one line.
// It knows SQL's quotes and comments, and ends statements where SQLite does: at a semicolon,
// except inside a CREATE TRIGGER body, which "END;" closes.
#include <QString>
#include <QStringList>
#include <vector>

// One statement per item, in script order.
using TSQLiteStatementArray = QStringList;

namespace StdSQLite3Split {

// Cuts sql into statements (each keeps its semicolon).
// A text that is empty after trimming gives -1 and leaves SL untouched; otherwise SL is
// replaced and the count returned.
int ReduceToStatements(const QString& sql, TSQLiteStatementArray& SL, bool bRemWhSpc);

// Where one statement of ReduceToStatementSpans lies: in the trimmed script text itself (a
// statement of one line) or in the buffer (lines joined by CR LF).
struct TStatementSpan {
    qsizetype start = 0;
    qsizetype length = 0;
    bool inBuffer = false;
};

// As ReduceToStatements, without a text per statement, so that a long script is not held
// twice: `text` is the trimmed script, each span a statement in it or in `buffer`.
int ReduceToStatementSpans(const QString& sql, bool bRemWhSpc, QStringView& text, QString& buffer,
                           std::vector<TStatementSpan>& spans);

// The first statement of sql as one line: line comments dropped, lines trimmed and joined
// by single spaces.
QString ReduceStatementToStr(const QString& sql);

}  // namespace StdSQLite3Split
