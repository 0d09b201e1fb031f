#pragma once
// CHECK constraints as the check designer shows them: its text, its reader and renames.
#include "KvdFKeyLayout.h"

namespace KvdChkLayout {
// "CONSTRAINT name CHECK (expression) ON CONFLICT x /* comment */", each part only when set.
QString sqlFrom(TFKeyLayout& k);
// Reads a CHECK constraint text into k (reset first); False when it holds no CHECK.
bool parseKey(const QString& sPKeyStmnt, TFKeyLayout& k);
// Applies column renames to OwnFields and the comment and sets TableSelf; the expression stays.
bool reassignKey(TFKeyLayout& k, const QString& newTableName, const QString& colNameConversions);
} // namespace KvdChkLayout
