#include "KvdQryDataText.h"

#include "StdToolsLists.h"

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
    const bool hadSel = b > a;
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
