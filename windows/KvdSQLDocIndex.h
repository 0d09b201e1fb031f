#pragma once
// The SQL statements' pages on the SQLite documentation site, and the addresses made from them.
#include "TStringList.h"

#include <QString>

// Clears List and fills it with one "STATEMENT,page" row per SQL statement, sorted case-blind.
void LoadSQLDocIndex(TStringList& List);

// The documentation site's root address, ending in "/" (global setting SQLiteDocBaseURL).
QString SQLiteDocBaseURL();

// The page address of an index row, or empty for a row without ",".
void MakeSQLDocURL(const QString& Row, QString& URL);

// The site's search address for Text (only blanks, ASCII letters and digits kept, blanks
// reduced), or empty; a non-empty search is stored as the setting LastDocSearch.
void MakeDocSearchURL(const QString& Text, QString& URL);
