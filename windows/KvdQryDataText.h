#pragma once
// The comment toggler of the SQL editors, on plain text.
#include <QString>

// The outcome of toggling comments: the new text, the replaced range of the old one (From,
// Length, replaced by With) and what to select in the new text.
struct TSQLCommentEdit {
    QString Text;
    int From = 0, Length = 0;
    QString With;
    int SelStart = 0, SelLength = 0;   // in characters of Text
    bool Select = false;               // false: the caret goes to SelStart + SelLength
};

// Adds or removes "--" line comments (or a "/*" ... "*/" block) on the selection SelStart,
// SelLength of Text (CR LF lines), or on the caret's line when SelLength is 0.
TSQLCommentEdit ToggleSQLCommentText(const QString& Text, int SelStart, int SelLength, bool BlockStyle, bool Add);
