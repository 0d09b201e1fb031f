/*
 * Converts a CHECK constraint between its text and the key record shared with the other constraint
 * kinds, in which FKFields carries the expression. Reading works on the tokens of the text, so
 * words inside literals are not taken for keywords. Renames go to the foreign-key code, which
 * tells a CHECK by its iKeyKind. compactExpression stands apart and touches no record.
 */
#include "KvdChkLayout.h"
#include "KSqlLex.h"
#include "KvdFold.h"
#include "KvdPKeyLayout.h"
#include "KvdTableLayout.h"
#include "StdSQLite3Schema.h"
#include "StdToolsText.h"
#include <exception>

// An exception gives an empty string, which callers have to take as failure.
QString KvdChkLayout::sqlFrom(TFKeyLayout& k)
{
    try {
        QString out;
        if (!k.ConstrName.isEmpty()) out = QStringLiteral("CONSTRAINT ") + QuoteIdent(k.ConstrName) + u' ';
        out += QStringLiteral("CHECK (") + k.FKFields + u')';
        return out + KvdPKeyLayout::conflictAndComment(k);
    } catch (const std::exception&) {
        return QString();
    }
}

// k is overwritten even when the result is False: the kind and the comment are already set by
// then.
bool KvdChkLayout::parseKey(const QString& sPKeyStmnt, TFKeyLayout& k)
{
    k = TFKeyLayout();
    k.bIsTableConstraint = true;
    k.iKeyKind = 2;
    try {
        const TSqlText x(sPKeyStmnt.trimmed());
        const int n = int(x.Sig.size());
        k.Comment = x.lastComment();
        const int c = x.findWord("CHECK", 0);
        if (c < 0 || c + 1 >= n) return false;
        // A name counts only when CONSTRAINT and the name stand directly before CHECK.
        if (c >= 2 && x.Sig[c - 2].is("CONSTRAINT") && x.Sig[c - 1].isName()) k.ConstrName = x.Sig[c - 1].Value;
        // the expression with its parentheses, up to an ON CONFLICT after its last ")"
        int last = n - 1;
        int close = -1;
        bool gap = false; // the blank the expression keeps before its ON CONFLICT
        for (int i = c + 1; i < n; ++i)
            if (x.Sig[i].isPunct(u')')) close = i;
        // Starting after the last ")" keeps the search out of the expression; without any ")" it
        // starts right after CHECK.
        for (int i = qMax(close, c) + 1; i + 2 < n; ++i)
            if (x.Sig[i].is("ON") && x.Sig[i + 1].is("CONFLICT")) {
                k.iConflictClause = ConflictClauseIndex(x.Sig[i + 2].Value);
                last = i - 1;
                // In "CHECK (a>0) ON CONFLICT FAIL" the ")" is at 10 with length 1 and ON at 12;
                // 12 > 11, so there is a gap.
                gap = x.Sig[i].Pos > x.Sig[last].Pos + x.Sig[last].Len;
                break;
            }
        while (last > c && x.Sig[last].isPunct(u';')) --last;
        k.FKFields = x.cleanSpan(c + 1, last);
        if (gap && !k.FKFields.isEmpty()) k.FKFields += u' ';
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Relies on iKeyKind being 2, as parseKey sets it; with another kind the expression in FKFields
// would stay unrenamed.
bool KvdChkLayout::reassignKey(TFKeyLayout& k, const QString& newTableName, const QString& colNameConversions)
{
    return KvdFKeyLayout::reassignFKey(k, newTableName, colNameConversions);
}

QString KvdChkLayout::compactExpression(const QString& s)
{
    QString out;
    // White space is held back here and written only before a following piece, so runs shrink to
    // one blank and none is left at either end.
    bool blank = false;
    for (const TSqlTok& t : SqlLex(s)) {
        QString piece;
        if (t.Kind == TSqlTokKind::Blank) {
            blank = true;
            continue;
        }
        // On a single line a "--" comment would swallow all that follows it, hence the block form;
        // an empty one counts as white space.
        if (t.Kind == TSqlTokKind::LineComment) {
            const QString text = CompactWhiteSpace(t.Value, u' ').trimmed();
            if (text.isEmpty()) {
                blank = true;
                continue;
            }
            piece = QStringLiteral("/* ") + SafeCommentText(text) + QStringLiteral(" */");
        } else if (t.Kind == TSqlTokKind::BlockComment) {
            // an open comment would swallow the closing parenthesis
            piece = t.Closed ? CompactWhiteSpace(s.mid(t.Pos, t.Len), u' ')
                             : QStringLiteral("/* ") + SafeCommentText(CompactWhiteSpace(t.Value, u' ').trimmed()) +
                                   QStringLiteral(" */");
        } else {
            // Copied from the source by position, so white space inside literals and quoted names
            // survives.
            piece = s.mid(t.Pos, t.Len);
        }
        if (blank && !out.isEmpty()) out += u' ';
        blank = false;
        out += piece;
    }
    return out;
}
