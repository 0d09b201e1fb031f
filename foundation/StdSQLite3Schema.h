#pragma once
// Identifier quoting, master-table names and SQLite's word lists.
#include <QString>
#include <QStringList>
#include <functional>
#include "TStringList.h"

// Declared type, collation and flags of one column.
struct TSQLiteColumnMetaData {
    bool isValidTable = false;
    bool isValidColumn = false;
    bool isNotNull = false;
    bool isPrimaryKey = false;
    bool isAutoInc = false;
    QString sDataType;
    QString sCollation;
};

// The name in double quotes (inner quotes doubled) when it needs them or Force is set: a
// character outside letters, digits and "_", a leading digit, or an SQLite keyword.
// With SplitDots each dot-separated part is quoted on its own.
QString QuoteIdent(const QString& Name, bool SplitDots = false, bool Force = false);
// The text as an SQL string literal: in single quotes, inner quotes doubled.
QString QuoteSQLText(const QString& Text);
// Each item trimmed and quoted, joined by ", ".
QString QuoteIdentList(const TStringList& Items, bool Force = false);
// The name trimmed; when it begins with a quote character, every such character removed.
QString UnquoteIdent(const QString& Name);
// The text with only ASCII A-Z lowered, as SQLite folds names.
QString AsciiLower(const QString& s);
// Whether two names are one to SQLite: equal after the ASCII-only fold.
bool SameName(const QString& a, const QString& b);
// Whether one of Names is the same name as Name.
bool ContainsName(const QStringList& Names, const QString& Name);
// sqlite_master, sqlite_temp_master or "<schema>".sqlite_master.
QString MasterTableFor(const QString& Schema);
// Whether the word is in one of SQLite's word lists: 0 all, 2 core functions, 3 type names,
// 4 pragmas, any other keywords.
bool IsSQLiteWord(const QString& Word, int List);

namespace StdSQLite3Schema {
// schema and table of a possibly quoted, possibly qualified name, each in double quotes.
QString QualifiedTableName(const QString& fullName);
// A suggested table name with the characters that need quoting removed and "sqlite" defused.
QString CleanTableName(const QString& suggestedName);
// name, or when `exists` knows it, its stem with the trailing number (up to 7 digits, 1 when
// none) counted up, keeping the number's width, until `exists` no longer knows it.
QString NextFreeName(const QString& name, const std::function<bool(const QString&)>& exists);
}  // namespace StdSQLite3Schema
