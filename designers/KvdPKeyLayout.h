#pragma once
// PRIMARY KEY and UNIQUE table constraints.
#include "KvdFKeyLayout.h"

namespace KvdPKeyLayout {
// What follows a key's column list or a CHECK's expression: " ON CONFLICT x" and the comment.
QString conflictAndComment(const TFKeyLayout& k);
QString sqlFrom(TFKeyLayout& k);
} // namespace KvdPKeyLayout
