#include "KvdChkLayout.h"
#include "KSqlLex.h"
#include "KvdFold.h"
#include "KvdPKeyLayout.h"
#include "KvdTableLayout.h"
#include "StdSQLite3Schema.h"
#include <exception>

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
        if (c >= 2 && x.Sig[c - 2].is("CONSTRAINT") && x.Sig[c - 1].isName()) k.ConstrName = x.Sig[c - 1].Value;
        // the expression with its parentheses, up to an ON CONFLICT after its last ")"
        int last = n - 1;
        int close = -1;
        for (int i = c + 1; i < n; ++i)
            if (x.Sig[i].isPunct(u')')) close = i;
        for (int i = qMax(close, c) + 1; i + 2 < n; ++i)
            if (x.Sig[i].is("ON") && x.Sig[i + 1].is("CONFLICT")) {
                k.iConflictClause = ConflictClauseIndex(x.Sig[i + 2].Value);
                last = i - 1;
                break;
            }
        while (last > c && x.Sig[last].isPunct(u';')) --last;
        k.FKFields = x.cleanSpan(c + 1, last);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool KvdChkLayout::reassignKey(TFKeyLayout& k, const QString& newTableName, const QString& colNameConversions)
{
    if (newTableName.isEmpty()) return false;
    try {
        for (const auto& [o, nw] : kvdfold::RenameLines(colNameConversions)) {
            if (o.isEmpty()) continue;
            k.OwnFields = kvdfold::RenameListItems(k.OwnFields, o, nw);
            k.Comment = kvdfold::ReplaceIdent(k.Comment, o, nw);
        }
        k.TableSelf = newTableName;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
