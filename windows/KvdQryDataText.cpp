/*
 * Works out, on plain strings alone, the comment edits and shortened texts an SQL editor shows.
 * The two flags SQLCommentKey sets match the last arguments of ToggleSQLCommentText, whose result
 * describes one change twice: as the whole new text and as a single replaced range. No state is
 * kept between calls.
 */
#include "KvdQryDataText.h"

#include "StdToolsCSV.h"
#include "StdToolsLists.h"
#include "TStringGrid.h"
#include "TStringList.h"

#include <algorithm>

namespace {
bool isBreak(QChar c)
{
    return c == u'\r' || c == u'\n';
}
}  // namespace

TSQLCommentEdit ToggleSQLCommentText(const QString& Text, int SelStart, int SelLength, bool BlockStyle, bool Add)
{
    const int len = int(Text.size());
    int a = std::clamp(SelStart, 0, len);
    int b = std::clamp(SelStart + std::max(0, SelLength), a, len);
    // Taken before the trimming below, so a selection of only a line break still counts as one.
    const bool hadSel = b > a;
    // A bare caret grows to its line without the break: caret 5 in "ab\r\ncd" gives a = 4, b = 6.
    if (hadSel) {
        // a selection ending in a line break stops on its last text line (the break stays)
        for (int k = 0; k < 2 && b > a && isBreak(Text[b - 1]); ++k) --b;
    } else {
        while (a > 0 && !isBreak(Text[a - 1])) --a;
        while (b < len && !isBreak(Text[b])) ++b;
    }
    const QString sel = Text.mid(a, b - a);
    const QString prefix = BlockStyle ? QStringLiteral("/*") : QStringLiteral("--");
    const QString suffix = BlockStyle ? QStringLiteral("*/") : QString();
    const int selLen = int(sel.size());
    const QString done = Add ? CommentLines(sel, 1, selLen, prefix, suffix, !BlockStyle)
                             : UncommentLines(sel, 1, selLen, prefix, suffix, !BlockStyle);
    TSQLCommentEdit r;
    r.Text = Text.left(a) + done + Text.mid(b);
    r.From = a;
    r.Length = b - a;
    r.With = done;
    r.SelStart = a;
    r.SelLength = int(done.size());
    r.Select = (BlockStyle && Add) || hadSel;
    return r;
}

QString PopOutCellText(const QString& Text, int Width, bool& Cut)
{
    // Width 70 allows 10 characters, with the dots added on top; a negative width allows none.
    const int limit = std::max(Width / 7, 0);
    Cut = Text.size() > limit;
    return Cut ? Text.left(limit) + QStringLiteral("...") : Text;
}

QString PopOutCaption(const QString& SQL)
{
    return QStringLiteral("SQL Query [") + SQL.left(50) + QStringLiteral("...]");
}

bool SQLCommentKey(int Key, Qt::KeyboardModifiers Shift, bool& BlockStyle, bool& Add)
{
    // Drops other modifiers such as the keypad's, which would defeat the exact comparisons below.
    const Qt::KeyboardModifiers mods = Shift & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier |
                                                Qt::MetaModifier);
    // Add may change even when the key is then refused, so the flags count only on true.
    if (mods == Qt::ControlModifier) Add = true;
    else if (mods == (Qt::ControlModifier | Qt::ShiftModifier)) Add = false;
    else return false;
    // With Shift held, a key can arrive as its shifted character, hence the pairs.
    switch (Key) {
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        BlockStyle = false;
        return true;
    case Qt::Key_8:
    case Qt::Key_Slash:
    case Qt::Key_Asterisk:
    case Qt::Key_Question:
        BlockStyle = true;
        return true;
    default:
        return false;
    }
}
