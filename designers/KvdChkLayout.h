#pragma once
// CHECK constraints as the check designer shows them: its text, its reader and renames.
#include "KvdFKeyLayout.h"

namespace KvdChkLayout {
// "CONSTRAINT name CHECK (expression) ON CONFLICT x /* comment */", each part only when set.
QString sqlFrom(TFKeyLayout& k);
// Reads a CHECK constraint text into k (reset first); False when it holds no CHECK.
bool parseKey(const QString& sPKeyStmnt, TFKeyLayout& k);
// The table and column renames of the constraint reader: OwnFields, the comment and the
// expression (whole names outside literals).
bool reassignKey(TFKeyLayout& k, const QString& newTableName, const QString& colNameConversions);
// The expression on one line: white space outside literals and quoted names becomes single
// blanks, a "--" comment becomes a block comment; ends trimmed.
QString compactExpression(const QString& s);
} // namespace KvdChkLayout
