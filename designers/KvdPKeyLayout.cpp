/*
 * Writes and reads PRIMARY KEY and UNIQUE table constraints, using the TFKeyLayout record that
 * foreign keys use too. For these kinds TableParent and FKFields hold collations and sort words,
 * parallel to the columns in OwnFields. parseKey fills the three lists in step, and sqlFrom pads
 * and joins them again, leaving the conflict clause and comment to conflictAndComment. Renames go
 * to the foreign key code, which handles the shared record.
 */
#include "KvdPKeyLayout.h"
#include "KvdTableLayout.h"
#include "KSqlLex.h"
#include "StdSQLite3Schema.h"
#include "KvdFold.h"
#include <exception>

// Wording for people, not SQL; the clause itself comes from ConflictClauseSQL.
const char* const KvdPKeyLayout::ConflictItems[6] = {
    "Abort  ( Implicitly )",
    "Abort and Roll back all statements",
    "Abort, but keep previous statements",
    "Fail here, but keep other updates",
    "Ignore and skip to next update",
    "Replace data if possible, else abort"};

// Each part brings its own leading blank, so the result can be put straight behind a closing
// parenthesis and is empty when there is nothing to add.
QString KvdPKeyLayout::conflictAndComment(const TFKeyLayout& k)
{
    QString out;
    const QString conflict = ConflictClauseSQL(k.iConflictClause);
    if (!conflict.isEmpty()) out += u' ' + conflict;
    if (!k.Comment.trimmed().isEmpty())
        out += QStringLiteral(" /* ") + SafeCommentText(k.Comment.trimmed()) + QStringLiteral(" */");
    return out;
}

QString KvdPKeyLayout::sqlFrom(TFKeyLayout& k)
{
    try {
        const QStringList cols = k.OwnFields.isEmpty() ? QStringList() : kvdfold::ParseCSVLine(k.OwnFields);
        const int n = int(cols.size());
        QStringList colls, sorts;
        if (n > 0) {
            // Both lists are brought up to the number of columns, so a record with only OwnFields
            // set can be written as well.
            colls = k.TableParent.isEmpty() ? QStringList() : kvdfold::ParseCSVLine(k.TableParent);
            sorts = k.FKFields.isEmpty() ? QStringList() : kvdfold::ParseCSVLine(k.FKFields);
            while (colls.size() < n) colls.append(QString());
            while (sorts.size() < n) sorts.append(QString());
        }
        QStringList items;
        for (int p = 0; p < n; ++p) {
            QString item = QuoteIdent(cols[p].trimmed());
            if (!colls[p].trimmed().isEmpty()) item += QStringLiteral(" COLLATE ") + QuoteIdent(colls[p].trimmed());
            if (!sorts[p].trimmed().isEmpty()) item += u' ' + sorts[p].trimmed();
            items.append(item);
        }
        QString out;
        if (!k.ConstrName.isEmpty()) out = QStringLiteral("CONSTRAINT ") + QuoteIdent(k.ConstrName) + u' ';
        // Kind 0 gives PRIMARY KEY and any other value UNIQUE, so records of the CHECK and FOREIGN
        // KEY kinds must not be passed in.
        out += k.iKeyKind == 0 ? QStringLiteral("PRIMARY KEY") : QStringLiteral("UNIQUE");
        out += QStringLiteral(" (") + items.join(QStringLiteral(", ")) + u')';
        return out + KvdPKeyLayout::conflictAndComment(k);
    } catch (const std::exception&) {
        return QString();
    }
}

namespace {
// A blank (not only a comment) stands between the significant tokens at i and i + 1.
bool blankAfter(const TSqlText& x, int i)
{
    // Sig leaves blanks out, so the gap between the two tokens is looked up in All. A token must
    // follow i, which the caller tests first.
    const int from = x.Sig[i].Pos + x.Sig[i].Len, to = x.Sig[i + 1].Pos;
    for (const TSqlTok& t : x.All)
        if (t.Pos >= from && t.Pos < to && t.Kind == TSqlTokKind::Blank) return true;
    return false;
}
} // namespace

// The record is reset first and marked as a table constraint even when false is returned. True
// means at least one named column was read; iKeyKind stays 0 unless UNIQUE is found.
bool KvdPKeyLayout::parseKey(const QString& sPKeyStmnt, TFKeyLayout& k)
{
    k = TFKeyLayout();
    k.bIsTableConstraint = true;
    try {
        const TSqlText x(sPKeyStmnt.trimmed());
        const int n = int(x.Sig.size());
        k.Comment = x.lastComment();
        // The keyword counts only with a blank and then an opening parenthesis behind it, the form
        // sqlFrom writes.
        auto opens = [&](int w) { return w + 1 < n && x.Sig[w + 1].isPunct(u'(') && blankAfter(x, w); };
        int a = -1, open = -1;
        // The whole text is searched for PRIMARY KEY before UNIQUE gets a turn, so PRIMARY KEY
        // wins wherever it stands.
        for (int i = 0; i + 1 < n && a < 0; ++i)
            if (x.Sig[i].is("PRIMARY") && x.Sig[i + 1].is("KEY") && opens(i + 1)) {
                a = i;
                open = i + 2;
            }
        if (a < 0) {
            for (int i = 0; i < n && a < 0; ++i)
                if (x.Sig[i].is("UNIQUE") && opens(i)) {
                    a = i;
                    open = i + 1;
                }
            if (a < 0) return false;
            k.iKeyKind = 1;
        }
        for (int i = 0; i + 1 < a; ++i)
            if (x.Sig[i].is("CONSTRAINT")) {
                // In CONSTRAINT pk PRIMARY KEY (a) the word CONSTRAINT is at 0 and a is 2, so the
                // single token between them is the name. With several tokens there, their raw text
                // is taken as one name.
                k.ConstrName = (i + 2 == a && x.Sig[i + 1].isName()) ? x.Sig[i + 1].Value
                                                                      : UnquoteIdent(x.rawSpan(i + 1, a - 1).trimmed());
                break;
            }
        const int close = x.matchParen(open);
        if (close < 0) return false;
        QStringList names, colls, sorts;
        for (const auto& [f, l] : x.splitItems(open, close)) {
            if (f > l) continue;
            const TSqlTok& first = x.Sig[f];
            // A column in single quotes is accepted as a name too; an item that begins with
            // anything else is left out.
            if (!first.isName() && first.Kind != TSqlTokKind::String) continue;
            QString coll, sort;
            bool collated = false;
            // from the end: the first sort word and the last COLLATE win
            for (int w = l; w > f; --w) {
                if (x.Sig[w].is("ASC") || x.Sig[w].is("DESC")) {
                    // ASC is stored as an empty sort word, being the default. It still overwrites
                    // a DESC found further right, so the first sort word decides.
                    sort = x.Sig[w].is("DESC") ? QStringLiteral("DESC") : QString();
                } else if (!collated && w < l && x.Sig[w].is("COLLATE") && x.Sig[w + 1].isName() &&
                           !x.Sig[w + 1].Value.isEmpty()) {
                    coll = x.Sig[w + 1].Value;
                    collated = true;
                }
            }
            // Skipped before any of the three appends, so that the lists stay equally long.
            if (first.Value.isEmpty()) continue;
            names.append(first.Value);
            colls.append(coll);
            sorts.append(sort);
        }
        k.OwnFields = kvdfold::QuotedCommaList(names);
        k.TableParent = kvdfold::QuotedCommaList(colls);
        k.FKFields = kvdfold::QuotedCommaList(sorts);
        // The search begins behind the column list, and i + 2 < n makes sure that a word follows
        // ON CONFLICT.
        for (int i = close + 1; i + 2 < n; ++i)
            if (x.Sig[i].is("ON") && x.Sig[i + 1].is("CONFLICT")) {
                k.iConflictClause = ConflictClauseIndex(x.Sig[i + 2].Value);
                break;
            }
        return !names.isEmpty();
    } catch (const std::exception&) {
        return false;
    }
}

// No reason text is passed on, so a caller learns only whether the rename succeeded.
bool KvdPKeyLayout::reassignKey(TFKeyLayout& k, const QString& newTableName, const QString& colNameConversions)
{
    return KvdFKeyLayout::reassignFKey(k, newTableName, colNameConversions);
}
