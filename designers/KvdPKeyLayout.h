#pragma once
// PRIMARY KEY and UNIQUE table constraints.
#include "KvdFKeyLayout.h"

namespace KvdPKeyLayout {
// The conflict choices of the key and check designers, by conflict code.
extern const char* const ConflictItems[6];
// What follows a key's column list or a CHECK's expression: " ON CONFLICT x" and the comment.
QString conflictAndComment(const TFKeyLayout& k);
QString sqlFrom(TFKeyLayout& k);
// Reads "PRIMARY KEY (...)" or "UNIQUE (...)" (a blank before the parenthesis) into k, reset
// first; True when at least one column was read.
bool parseKey(const QString& sPKeyStmnt, TFKeyLayout& k);
// The table and column renames of the constraint reader (whole names outside literals).
bool reassignKey(TFKeyLayout& k, const QString& newTableName, const QString& colNameConversions);
} // namespace KvdPKeyLayout
