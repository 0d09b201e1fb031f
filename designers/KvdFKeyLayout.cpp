/*
 * Reads a foreign-key constraint into a key record, writes a record back as SQL and applies column
 * renames to it. Column lists are kept in the record as comma text, so reading joins them and
 * writing splits them again. iKeyKind steers the writer: 0 and 1 go to the primary-key code, 2 is
 * a CHECK, anything else is written as a foreign key. What the reader cannot carry over does not
 * stop it but is reported through exact.
 */
#include "KvdFKeyLayout.h"
#include "KvdPKeyLayout.h"
#include "KvdTableLayout.h"
#include "KSqlLex.h"
#include "StdSQLite3Schema.h"
#include "KvdFold.h"
#include <exception>

// The index is the value held in iDelAction and iUpdAction, and 0 means no clause. actionAt
// returns these numbers as literals, so the order here and the numbers there must change together.
const char* const ActionNames[6] = {"", "NO ACTION", "RESTRICT", "SET NULL", "SET DEFAULT", "CASCADE"};
const char* const ConflictNames[6] = {"", "ROLLBACK", "ABORT", "FAIL", "IGNORE", "REPLACE"};

// Returns the index of the new record, which has default values apart from its kind.
int KvdFKeyLayout::addFKey(TFKeyList& KeyList, int KeyKind)
{
    TFKeyLayout k;
    k.iKeyKind = KeyKind;
    KeyList.append(k);
    return int(KeyList.size()) - 1;
}

namespace {

QString sepOf(bool noBreaks) { return noBreaks ? QStringLiteral(" ") : QStringLiteral("\r\n  "); }

// Column names of a parenthesised list; False when an item is not a single name.
bool readNameList(const TSqlText& x, int open, int close, QStringList& names)
{
    // names is filled even when the result is False: an item of several tokens goes in as one
    // entry with its text, and an empty item adds nothing.
    bool ok = true;
    for (const auto& it : x.splitItems(open, close)) {
        if (it.first == it.second && x.Sig[it.first].isName())
            names.append(x.Sig[it.first].Value);
        else if (it.first <= it.second) {
            names.append(x.cleanSpan(it.first, it.second));
            ok = false;
        } else
            ok = false;
    }
    return ok;
}

// j is the token after ON DELETE or ON UPDATE and may lie past the end, as w checks the bound.
// used is the number of tokens taken: SET NULL returns 3 with used 2. No known action gives 0 for
// both.
int actionAt(const TSqlText& x, int j, int& used)
{
    const int n = int(x.Sig.size());
    auto w = [&](int k, const char* word) { return k < n && x.Sig[k].is(word); };
    if (w(j, "SET") && w(j + 1, "NULL")) {
        used = 2;
        return 3;
    }
    if (w(j, "SET") && w(j + 1, "DEFAULT")) {
        used = 2;
        return 4;
    }
    if (w(j, "NO") && w(j + 1, "ACTION")) {
        used = 2;
        return 1;
    }
    if (w(j, "RESTRICT")) {
        used = 1;
        return 2;
    }
    if (w(j, "CASCADE")) {
        used = 1;
        return 5;
    }
    used = 0;
    return 0;
}

} // namespace

// The result is False only when there is no REFERENCES; otherwise k holds what could be read. A
// caller that wants to replace the original text by the record has to look at exact as well.
bool KvdFKeyLayout::parseFKeyExact(const QString& sFKeyStmnt, TFKeyLayout& k, bool& exact)
{
    k = TFKeyLayout();
    k.iKeyKind = 3;
    exact = true;
    const TSqlText x(sFKeyStmnt.trimmed());
    const int n = int(x.Sig.size());
    const int r = x.findWord("REFERENCES", 0);
    k.Comment = x.lastComment();
    if (r < 0) return false;
    // An unclosed token leaves it uncertain where the constraint ends.
    for (const TSqlTok& t : x.Sig)
        if (!t.Closed) exact = false;
    int i = 0;
    QString name;
    bool named = false;
    if (n > 1 && x.Sig[0].is("CONSTRAINT") && x.Sig[1].isName() && 1 < r) {
        name = x.Sig[1].Value;
        named = true;
        i = 2;
    }
    // The name is kept for the table form only. A named column constraint loses it, as sqlFrom
    // writes no name there, and so is not exact.
    if (i + 1 < r && x.Sig[i].is("FOREIGN") && x.Sig[i + 1].is("KEY")) {
        k.bIsTableConstraint = true;
        if (named) k.ConstrName = name;
        i += 2;
    } else if (named)
        exact = false;
    if (i < r) {
        QStringList own;
        // The parentheses must reach right up to REFERENCES. In "FOREIGN KEY (a, b) REFERENCES"
        // the "(" is token 2, its partner 6 and r is 7, so the test holds. Otherwise the tokens
        // are taken one by one without their commas.
        if (x.Sig[i].isPunct(u'(') && x.matchParen(i) == r - 1) {
            if (!readNameList(x, i, r - 1, own)) exact = false;
        } else {
            for (int j = i; j < r; ++j)
                if (!x.Sig[j].isPunct(u',')) {
                    if (!x.Sig[j].isName()) exact = false;
                    own.append(x.Sig[j].Value);
                }
        }
        if (!own.isEmpty()) k.OwnFields = kvdfold::JoinItems(own, QStringLiteral(","));
    }
    int j = r + 1;
    if (j < n && x.Sig[j].isName()) {
        k.TableParent = x.Sig[j].Value;
        ++j;
        if (j + 1 < n && x.Sig[j].isPunct(u'.') && x.Sig[j + 1].isName()) {
            k.TableParent += u'.' + x.Sig[j + 1].Value;
            j += 2;
        }
    } else
        exact = false;
    if (j < n && x.Sig[j].isPunct(u'(')) {
        const int close = x.matchParen(j);
        // With no closing parenthesis the rest cannot be told from the list, so the clauses after
        // it are not read.
        if (close < 0) {
            exact = false;
            j = n;
        } else {
            QStringList parent;
            if (!readNameList(x, j, close, parent)) exact = false;
            if (!parent.isEmpty()) k.FKFields = kvdfold::JoinItems(parent, QStringLiteral(","));
            j = close + 1;
        }
    }
    bool initiallyDeferred = false;
    // Clauses may come in any order, and a repeated ON DELETE or ON UPDATE replaces the earlier
    // one. The first unknown token ends the loop; what was read before it stays in k.
    while (j < n) {
        const TSqlTok& t = x.Sig[j];
        int used = 0;
        if (t.is("ON") && j + 1 < n && (x.Sig[j + 1].is("DELETE") || x.Sig[j + 1].is("UPDATE"))) {
            const int a = actionAt(x, j + 2, used);
            if (a == 0) {
                exact = false;
                break;
            }
            (x.Sig[j + 1].is("DELETE") ? k.iDelAction : k.iUpdAction) = a;
            j += 2 + used;
        } else if (t.is("MATCH") && j + 1 < n && x.Sig[j + 1].isName()) {
            j += 2; // parsed and ignored by SQLite
        } else if (t.is("NOT") && j + 1 < n && x.Sig[j + 1].is("DEFERRABLE")) {
            k.iDeferrable = 1;
            j += 2;
        } else if (t.is("DEFERRABLE")) {
            // Does not overwrite a 1 from NOT DEFERRABLE, which therefore wins in either order.
            if (k.iDeferrable == 0) k.iDeferrable = 2;
            ++j;
        } else if (t.is("INITIALLY") && j + 1 < n && (x.Sig[j + 1].is("DEFERRED") || x.Sig[j + 1].is("IMMEDIATE"))) {
            if (x.Sig[j + 1].is("DEFERRED")) initiallyDeferred = true;
            j += 2;
        } else {
            exact = false;
            break;
        }
    }
    // Decided after the loop, when all clauses are known: INITIALLY DEFERRED without DEFERRABLE
    // does not defer the check in SQLite.
    k.bDeferred = initiallyDeferred && k.iDeferrable == 2;
    return true;
}

// For callers content with a partial reading: what exact would report is dropped.
bool KvdFKeyLayout::parseFKey(const QString& sFKeyStmnt, TFKeyLayout& k)
{
    bool exact = true;
    return parseFKeyExact(sFKeyStmnt, k, exact);
}

// An exception gives an empty string, as does a column constraint without own columns.
QString KvdFKeyLayout::sqlFrom(TFKeyLayout& k, bool bNoBreaks)
{
    try {
        if (k.iKeyKind == 0 || k.iKeyKind == 1) return KvdPKeyLayout::sqlFrom(k);
        const QString S = sepOf(bNoBreaks);
        QString prefix;
        if (k.bIsTableConstraint && !k.ConstrName.isEmpty())
            prefix = QStringLiteral("CONSTRAINT ") + QuoteIdent(k.ConstrName) + u' ';
        // Writes neither conflict clause nor comment; KvdChkLayout::sqlFrom is the writer that
        // adds them.
        if (k.iKeyKind == 2) return prefix + QStringLiteral("CHECK (") + k.FKFields + u')';

        const QStringList ownItems = k.OwnFields.isEmpty() ? QStringList() : kvdfold::ParseCSVLine(k.OwnFields);
        const int n = int(ownItems.size());
        // Missing parent names are filled up from the own names at the same place: own a, b with
        // parent x gives REFERENCES p(x, b). Surplus parent names are not written.
        QStringList parentItems;
        if (n > 0) {
            parentItems = k.FKFields.isEmpty() ? QStringList() : kvdfold::ParseCSVLine(k.FKFields);
            while (parentItems.size() < n) parentItems.append(ownItems[parentItems.size()]);
        }
        QStringList own, parent;
        for (int p = 0; p < n; ++p) {
            own.append(QuoteIdent(ownItems[p]));
            parent.append(QuoteIdent(parentItems[p]));
        }
        QString out;
        // A REFERENCES clause on a column covers that column alone, so several own columns force
        // the FOREIGN KEY form even without the table flag.
        if (n > 1 || k.bIsTableConstraint)
            out += prefix + QStringLiteral("FOREIGN KEY (") + own.join(QStringLiteral(", ")) + u')' + S;
        if (!parent.isEmpty()) {
            out += QStringLiteral("REFERENCES ") + QuoteIdent(k.TableParent, false, true) + u'(' +
                   parent.join(QStringLiteral(", ")) + u')';
            // The bound only keeps the array index valid. A value such as 7 picks CASCADE here,
            // but the range test below then leaves the clause out.
            const QString delName = QString::fromLatin1(ActionNames[qBound(0, k.iDelAction, 5)]);
            const QString updName = QString::fromLatin1(ActionNames[qBound(0, k.iUpdAction, 5)]);
            const QString D = (k.iDelAction >= 0 && k.iDelAction <= 5 && !delName.isEmpty())
                                  ? QStringLiteral("ON DELETE ") + delName
                                  : QString();
            const QString U = (k.iUpdAction >= 0 && k.iUpdAction <= 5 && !updName.isEmpty())
                                  ? QStringLiteral("ON UPDATE ") + updName
                                  : QString();
            const QString DU = (D + u' ' + U).trimmed();
            if (!DU.isEmpty()) out += S + DU;
            // bDeferred outranks iDeferrable, so a record with it set is written as DEFERRABLE
            // whatever the other field says.
            if (k.bDeferred)
                out += S + QStringLiteral("DEFERRABLE INITIALLY DEFERRED");
            else if (k.iDeferrable == 2)
                out += S + QStringLiteral("DEFERRABLE INITIALLY IMMEDIATE");
            else if (k.iDeferrable == 1)
                out += S + QStringLiteral("NOT DEFERRABLE INITIALLY IMMEDIATE");
            if (!k.Comment.trimmed().isEmpty())
                out += S + QStringLiteral("/* ") + SafeCommentText(k.Comment.trimmed()) + QStringLiteral(" */");
        }
        // Without own columns nothing follows the FOREIGN KEY part, so its separator is taken off
        // again.
        if (out.endsWith(S) && parent.isEmpty()) out.chop(S.size());
        return out;
    } catch (const std::exception&) {
        return QString();
    }
}

bool KvdFKeyLayout::reassignFKey(TFKeyLayout& k, const QString& newTableName, const QString& colNameConversions,
                                 QString* sReason)
{
    // A table name is required even when only columns are renamed. sReason is not set here, nor
    // after an exception.
    if (newTableName.isEmpty()) return false;
    try {
        // The work is done on a copy, so k is unchanged unless all renames succeed.
        TFKeyLayout r = k;
        r.TableSelf = newTableName;
        QString out, why;
        // Each pair works on the result of the one before, so the order of the lines counts.
        for (const auto& [oldName, newName] : kvdfold::RenameLines(colNameConversions)) {
            if (oldName.isEmpty()) continue;
            r.OwnFields = kvdfold::RenameListItems(r.OwnFields, oldName, newName);
            // In a CHECK, FKFields is an expression over the own table and takes the renames. In a
            // foreign key it lists the parent's columns, which a rename of own columns must not
            // touch.
            if (r.iKeyKind == 2) {
                if (!kvdfold::RenameInSQL(r.FKFields, kvdfold::TRenameIn::OwnTable, newTableName, oldName, newName,
                                          false, out, why)) {
                    if (sReason) *sReason = why;
                    return false;
                }
                r.FKFields = out;
            }
            r.Comment = kvdfold::ReplaceIdent(r.Comment, oldName, newName);
        }
        k = r;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
