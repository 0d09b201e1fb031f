// Reading tables: the records' routines and the CREATE TABLE reader.
#include "KvdTableLayout.h"
#include "KSqlLex.h"
#include "StdSQLite3Schema.h"
#include "KvdFold.h"
#include "StdToolsText.h"
#include "StdToolsCSV.h"
#include <exception>

// Turns a CREATE TABLE statement into a TTableLayout, and offers small routines to reset layouts,
// find columns and add them. parseTableExact reads the head of the statement, splits the bracketed
// list at its outer commas, and hands each item to readItem, which files it as a table constraint
// or a column. Items are first grouped by defTokens into words, quoted values, brackets and
// comments, so the readers below it never count brackets themselves. A shared exact flag starts
// true and is only ever lowered, when something in the text has no faithful place in the layout.
void KvdTableLayout::clrTableLayout(TTableLayout& tbl)
{
    tbl.isTemp = false;
    tbl.isVirtual = false;
    tbl.noRowID = false;
    tbl.ifNotEx = true;
    tbl.dbName.clear();
    tbl.tblName.clear();
    tbl.OldName.clear();
    tbl.virtualType.clear();
    tbl.colReassigns.clear();
    tbl.Idxs.clear();
    tbl.Trigs.clear();
    tbl.Cols.clear();
    tbl.layoutRefused = false;
}

// Assigning a default-constructed object first drops everything the old column held, including the
// Old values; the two fields set afterwards make the fresh column a nullable TEXT one.
void KvdTableLayout::clrFieldLayout(TFieldLayout& col)
{
    col = TFieldLayout();
    col.allowNull = true;
    col.fType = QStringLiteral("TEXT");
}

// The comparison ignores case because both sides are upper-cased. The first match wins and -1
// means no match, which addCol relies on in its renaming loop.
int KvdTableLayout::findColumnIn(const TTableLayout& layout, const QString& name)
{
    const QString probe = RemoveSpaces(name.trimmed()).toUpper();
    for (int i = 0; i < layout.Cols.size(); ++i)
        if (layout.Cols[i].fName.toUpper() == probe) return i;
    return -1;
}

// Works on the caller's col in place, so after the call col carries the name and key flag that
// were really stored.
void KvdTableLayout::addCol(TTableLayout& tbl, TFieldLayout& col, int atIdx)
{
    // n is the column count after the insertion. With 3 columns present it is 4, so an unnamed
    // column starts out as Field_4.
    const int n = int(tbl.Cols.size()) + 1;
    // A column of a virtual table with a known module is stored without a type, whatever the
    // caller supplied.
    if (tbl.isVirtual && !tbl.virtualType.isEmpty()) col.fType.clear();
    QString name = col.fName;
    if (name.isEmpty()) name = QStringLiteral("Field_") + QString::number(n);
    while (findColumnIn(tbl, name) >= 0) name = IncTrailingNumber(name, 1, 0, 1);
    col.fName = name;
    // The layout takes one column-level primary key through this routine: if an earlier column has
    // the flag, the newcomer loses it and the earlier one stays untouched.
    if (col.isPK)
        for (const TFieldLayout& c : tbl.Cols)
            if (c.isPK) {
                col.isPK = false;
                break;
            }
    // A position from 0 up to the current column count is honoured; anything else means append.
    // With 3 columns, 0 to 3 are used as given, while -1 or 4 become 3.
    const int target = (atIdx >= 0 && atIdx < n) ? atIdx : n - 1;
    tbl.Cols.insert(target, col);
}

// ---------------------------------------------------------------------------
// Splitting

namespace {

const QString kEmptyQuotes = QStringLiteral("\u00FE#Empty_Quotes#");

// One unit of a definition, coarser than a lexer token. Lexer tokens that touch each other without
// a blank are glued into one Plain, so VARCHAR(10) gives a Plain and a Bracket. Lex holds the kind
// of the last token glued in, so it describes the whole only when Parts is 1.
struct DefTok {
    enum Kind { Plain, Quoted, Bracket, Comment } K = Plain;
    QString Text; // Plain: as written; Quoted: value; Bracket: content as written; Comment: inner text
    QString Kept; // Bracket: content as kept for CHECK and DEFAULT; Quoted: the literal as written
    QChar Quote;  // Quoted: the opening character
    TSqlTokKind Lex = TSqlTokKind::Word; // Plain made of one token: its kind
    int Parts = 0;                       // Plain: lexer tokens in it
    // Requiring a Plain of exactly one word token keeps a quoted "PRIMARY" or a glued run of
    // tokens from being taken for a keyword.
    bool isWord(const char* w) const
    {
        return K == Plain && Parts == 1 && Lex == TSqlTokKind::Word &&
               Text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
};

// Text of All[a..b) kept as written unless it holds a comment or a line break; then
// comments and white space runs become one blank (outside literals).
QString keptText(const TSqlText& x, int a, int b)
{
    // Only blanks and comments are examined, so a line break inside a string literal does not
    // force the rewriting below.
    bool plainOk = true;
    for (int i = a; i < b; ++i) {
        const TSqlTok& t = x.All[i];
        if (t.isComment() || (t.Kind == TSqlTokKind::Blank &&
                              (x.Src.mid(t.Pos, t.Len).contains(u'\r') || x.Src.mid(t.Pos, t.Len).contains(u'\n'))))
            plainOk = false;
    }
    // Has to come before the slice, which reads All[a] and All[b - 1] and would go out of range on
    // an empty span.
    if (a >= b) return QString();
    if (plainOk) {
        const int s = x.All[a].Pos;
        const int e = x.All[b - 1].Pos + x.All[b - 1].Len;
        return x.Src.mid(s, e - s);
    }
    QString out;
    bool blank = false;
    for (int i = a; i < b; ++i) {
        const TSqlTok& t = x.All[i];
        if (t.isBlankOrComment()) {
            blank = true;
            continue;
        }
        // A pending blank is written only in front of a following token, so leading and trailing
        // gaps vanish and a run of blanks and comments counts once: a, a comment, a line break and
        // then > 0 come out as "a > 0".
        if (blank && !out.isEmpty()) out += u' ';
        blank = false;
        out += x.Src.mid(t.Pos, t.Len);
    }
    return out;
}

// Gives the source text of the half-open token range a to b unchanged, comments and line breaks
// included. The token indexes are turned into character offsets through Pos and Len.
QString spanText(const TSqlText& x, int a, int b)
{
    if (a >= b) return QString();
    const int s = x.All[a].Pos;
    const int e = x.All[b - 1].Pos + x.All[b - 1].Len;
    return x.Src.mid(s, e - s);
}

// Items of All[a..b) split at commas outside brackets.
QList<QPair<int, int>> splitAll(const TSqlText& x, int a, int b)
{
    // The result has at least one entry, even for an empty range, and neighbouring commas give
    // entries whose start equals their end. For "a, b(1,2), c" there are three items, since the
    // inner comma is met at depth 1.
    QList<QPair<int, int>> items;
    int depth = 0;
    int start = a;
    for (int i = a; i < b; ++i) {
        const TSqlTok& t = x.All[i];
        if (t.isPunct(u'('))
            ++depth;
        else if (t.isPunct(u')'))
            --depth;
        else if (depth == 0 && t.isPunct(u',')) {
            items.append({start, i});
            start = i + 1;
        }
    }
    items.append({start, b});
    return items;
}

// The tokens of one definition, All[a..b). exact turns False on an unclosed quote or bracket.
QList<DefTok> defTokens(const TSqlText& x, int a, int b, bool& exact)
{
    QList<DefTok> out;
    DefTok cur;
    // Ends the Plain being built. It must run before any other kind of token is appended, or the
    // units would come out in the wrong order.
    auto emitPlain = [&]() {
        if (cur.Parts > 0) out.append(cur);
        cur = DefTok();
    };
    for (int i = a; i < b; ++i) {
        const TSqlTok& t = x.All[i];
        if (t.Kind == TSqlTokKind::Blank) {
            emitPlain();
        } else if (t.isComment()) {
            emitPlain();
            DefTok c;
            c.K = DefTok::Comment;
            c.Text = t.Value;
            out.append(c);
            if (!t.Closed) exact = false;
        } else if (t.isPunct(u'(')) {
            emitPlain();
            // Finds the bracket that closes the one at i. Nested brackets stay inside the text of
            // this single unit; they are not split into units of their own.
            int depth = 0, j = i;
            for (; j < b; ++j) {
                if (x.All[j].isPunct(u'('))
                    ++depth;
                else if (x.All[j].isPunct(u')') && --depth == 0)
                    break;
            }
            DefTok br;
            br.K = DefTok::Bracket;
            if (j >= b) {
                exact = false;
                br.Text = spanText(x, i + 1, b);
                br.Kept = keptText(x, i + 1, b);
                // Moving i to the end stops the outer loop, since the unclosed bracket has
                // swallowed the rest. In the closed case i is left on the closing bracket and the
                // loop's own increment steps past it.
                i = b;
            } else {
                br.Text = spanText(x, i + 1, j);
                br.Kept = keptText(x, i + 1, j);
                i = j;
            }
            out.append(br);
        } else if (t.Kind == TSqlTokKind::String || t.Kind == TSqlTokKind::QuotedName) {
            emitPlain();
            DefTok q;
            q.K = DefTok::Quoted;
            q.Text = t.Value;
            q.Kept = x.Src.mid(t.Pos, t.Len);
            q.Quote = x.Src.at(t.Pos);
            if (!t.Closed) exact = false;
            out.append(q);
        } else {
            if (!t.Closed) exact = false;
            cur.K = DefTok::Plain;
            cur.Text += x.Src.mid(t.Pos, t.Len);
            cur.Lex = t.Kind;
            ++cur.Parts;
        }
    }
    emitPlain();
    return out;
}

// The string form handed out by splitTableColDefs: brackets and comments are told apart by the
// prefixes #B and #C, while words and quoted values carry no mark. Comments lose only their
// trailing blanks.
QString publicForm(const DefTok& d)
{
    switch (d.K) {
    case DefTok::Bracket: return QStringLiteral("#B") + d.Text;
    case DefTok::Comment: {
        QString c = QStringLiteral("#C") + d.Text;
        while (!c.isEmpty() && c.back().isSpace()) c.chop(1);
        return c;
    }
    case DefTok::Quoted: return d.Text.isEmpty() ? QString() : d.Text.trimmed();
    default: return d.Text.trimmed();
    }
}

} // namespace

// Appends to colResults without clearing it, and returns the count of the whole list, so entries
// already there are counted too. Empty input returns 0 and leaves the list alone.
qintptr KvdTableLayout::splitTableCols(const QString& tblColDefs, TStringList& colResults)
{
    try {
        const QString s = tblColDefs.trimmed();
        if (s.isEmpty()) return 0;
        const TSqlText x(s);
        const auto items = splitAll(x, 0, int(x.All.size()));
        for (int i = 0; i < items.size(); ++i) {
            QString item = spanText(x, items[i].first, items[i].second);
            // Only the last item is trimmed and dropped when empty, so a trailing comma adds no
            // entry. "a, b ," gives "a" and " b ", the latter with its blanks.
            if (i == items.size() - 1) {
                item = item.trimmed();
                if (item.isEmpty()) continue;
            }
            colResults.Add(item);
        }
        return colResults.Count();
    } catch (const std::exception&) {
        return 0;
    }
}

// Splits a single definition into its units, in the same append-and-count manner as
// splitTableCols. The exact flag is not passed on, so text with an unclosed quote or bracket still
// yields its units.
qintptr KvdTableLayout::splitTableColDefs(const QString& tblColDefs, TStringList& colResults)
{
    try {
        const QString s = tblColDefs.trimmed();
        if (s.isEmpty()) return 0;
        const TSqlText x(s);
        bool exact = true;
        for (const DefTok& d : defTokens(x, 0, int(x.All.size()), exact)) colResults.Add(publicForm(d));
        return colResults.Count();
    } catch (const std::exception&) {
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Reading one statement

namespace {

// These words end a type name and cannot serve as an unquoted constraint name. readColumn uses the
// test for both, so adding a word here changes where types stop.
bool isColumnKeyword(const DefTok& d)
{
    static const char* words[] = {"CONSTRAINT", "PRIMARY", "NOT",        "NULL",      "UNIQUE", "CHECK",
                                  "DEFAULT",    "COLLATE", "REFERENCES", "GENERATED", "AS",     "ON"};
    for (const char* w : words)
        if (d.isWord(w)) return true;
    return false;
}

// ON CONFLICT x at toks[i]; gives the code and the tokens used (0 when there is none).
int conflictAt(const QList<DefTok>& toks, int i, int& used)
{
    // Resetting used on entry lets callers share one variable across calls and test it alone to
    // learn whether a clause was found.
    used = 0;
    if (i + 2 < toks.size() && toks[i].isWord("ON") && toks[i + 1].isWord("CONFLICT")) {
        const int c = ConflictClauseIndex(toks[i + 2].Text);
        // The algorithm must be unquoted and known, that is, have a code above 0; otherwise
        // nothing is consumed and the caller meets the ON word again as a leftover.
        if (toks[i + 2].K == DefTok::Plain && c > 0) {
            used = 3;
            return c;
        }
    }
    return 0;
}

// The columns of a PRIMARY KEY or UNIQUE table constraint: names, collations, sort words.
// autoInc: the one column of a PRIMARY KEY carries AUTOINCREMENT (nullptr: not allowed).
bool readKeyColumns(const QString& content, TFKeyLayout& k, bool* autoInc = nullptr)
{
    // The bracket content is lexed afresh, so all indexes in this function refer to x and not to
    // the tokens of the statement.
    const TSqlText x(content);
    if (x.Sig.isEmpty()) return false;
    QStringList names, colls, sorts;
    bool ok = true;
    // splitItems wants an opening and a closing index around the items
    int depth = 0, first = 0;
    // These pairs hold inclusive ends, unlike those from splitAll. For "a,,b" they are {0,0},
    // {2,1} and {3,3}; the start lying beyond the end is what marks the empty middle item in the
    // loop below.
    QList<QPair<int, int>> items;
    for (int i = 0; i < x.Sig.size(); ++i) {
        if (x.Sig[i].isPunct(u'('))
            ++depth;
        else if (x.Sig[i].isPunct(u')'))
            --depth;
        else if (depth == 0 && x.Sig[i].isPunct(u',')) {
            items.append({first, i - 1});
            first = i + 1;
        }
    }
    items.append({first, int(x.Sig.size()) - 1});
    for (const auto& [a, b] : items) {
        // A nameless item is skipped in all three lists together, which keeps names, collations
        // and sort words aligned by position.
        if (a > b || !x.Sig[a].isName() || !x.Sig[a].Closed) {
            ok = false;
            continue;
        }
        QString coll, sort;
        int i = a + 1;
        if (i + 1 <= b && x.Sig[i].is("COLLATE") && x.Sig[i + 1].isName()) {
            coll = x.Sig[i + 1].Value.toUpper();
            i += 2;
        }
        if (i <= b && (x.Sig[i].is("DESC") || x.Sig[i].is("ASC"))) {
            // ASC is the default order and is kept as an empty sort word, so only DESC leaves a
            // trace.
            if (x.Sig[i].is("DESC")) sort = QStringLiteral("DESC");
            ++i;
        }
        // AUTOINCREMENT is accepted only as the last token of a sole column without collation or
        // DESC, and only when the caller passed a target for it.
        if (autoInc && i == b && x.Sig[i].is("AUTOINCREMENT") && items.size() == 1 && coll.isEmpty() &&
            sort.isEmpty()) {
            *autoInc = true;
            ++i;
        }
        // Tokens left over after the known parts make the reading inexact, as does a name with
        // outer blanks, but the column is still recorded.
        if (i <= b || x.Sig[a].Value != x.Sig[a].Value.trimmed()) ok = false;
        names.append(x.Sig[a].Value);
        colls.append(coll);
        sorts.append(sort);
    }
    // Key constraints reuse the fields of the foreign key record: OwnFields holds the names,
    // TableParent the collations and FKFields the sort words, entry by entry.
    k.OwnFields = kvdfold::QuotedCommaList(names);
    k.TableParent = kvdfold::QuotedCommaList(colls);
    k.FKFields = kvdfold::QuotedCommaList(sorts);
    return ok && !names.isEmpty();
}

// The default as the layout keeps it (see DefaultValueSQL for the way back).
QString readDefault(const DefTok& d)
{
    // Brackets are put back around the content, which marks the default as an expression.
    if (d.K == DefTok::Bracket) return u'(' + d.Kept + u')';
    if (d.K == DefTok::Quoted) {
        // The bare value is stored only if DefaultValueSQL turns it back into exactly the literal
        // that was read. Otherwise the literal stays with its quotes, so that writing it out
        // cannot change its meaning.
        if (d.Quote == u'\'' && DefaultValueSQL(d.Text) == d.Kept) return d.Text;
        return d.Kept;
    }
    const QString w = d.Text;
    if (DefaultValueSQL(w) == w) return w;
    if (d.Parts == 1 && d.Lex == TSqlTokKind::Word) return w; // a bare word default is text: the generator quotes it
    // Several glued tokens, or a single one that is not a word, that DefaultValueSQL would alter
    // are stored as a bracketed expression instead.
    return u'(' + w + u')';
}

// A column's REFERENCES clause from toks[i] (the parent); returns the index after it.
int readColumnReference(const QList<DefTok>& toks, int i, QString& fk, bool& exact)
{
    // Rebuilds the clause as normalised text in fk, starting with the parent table. The returned
    // index is always past the parent, so the loop in readColumn keeps moving.
    const int n = int(toks.size());
    const DefTok& p = toks[i];
    if (p.K == DefTok::Quoted)
        fk = QuoteIdent(p.Text);
    else if (p.K == DefTok::Plain)
        fk = p.Text;
    else {
        exact = false;
        return i + 1;
    }
    ++i;
    if (i < n && toks[i].K == DefTok::Bracket) {
        fk += u'(' + toks[i].Text + u')';
        ++i;
    }
    // Checks the bound first, so looking several words ahead near the end of the definition simply
    // gives false.
    auto w = [&](int k, const char* word) { return k < n && toks[k].isWord(word); };
    while (i < n) {
        if (w(i, "ON") && (w(i + 1, "DELETE") || w(i + 1, "UPDATE"))) {
            // used counts the words of the action itself. For ON DELETE SET NULL it is 2, so four
            // units are copied and skipped; for ON UPDATE CASCADE it is 1, giving three.
            int used = 0;
            if (w(i + 2, "SET") && (w(i + 3, "NULL") || w(i + 3, "DEFAULT")))
                used = 2;
            else if (w(i + 2, "NO") && w(i + 3, "ACTION"))
                used = 2;
            else if (w(i + 2, "CASCADE") || w(i + 2, "RESTRICT"))
                used = 1;
            if (used == 0) {
                exact = false;
                // i still points at ON here, which leaves the unknown action to the caller's
                // branch for unexpected words.
                return i;
            }
            for (int k = i; k < i + 2 + used; ++k) fk += u' ' + toks[k].Text.toUpper();
            i += 2 + used;
        } else if (w(i, "MATCH") && i + 1 < n && toks[i + 1].K == DefTok::Plain) {
            fk += QStringLiteral(" MATCH ") + toks[i + 1].Text;
            // NOT is taken only together with DEFERRABLE. In "REFERENCES p NOT NULL" the loop ends
            // at NOT and readColumn reads the null constraint.
            i += 2;
        } else if (w(i, "NOT") && w(i + 1, "DEFERRABLE")) {
            fk += QStringLiteral(" NOT DEFERRABLE");
            i += 2;
        } else if (w(i, "DEFERRABLE")) {
            fk += QStringLiteral(" DEFERRABLE");
            ++i;
        } else if (w(i, "INITIALLY") && (w(i + 1, "DEFERRED") || w(i + 1, "IMMEDIATE"))) {
            fk += QStringLiteral(" INITIALLY ") + toks[i + 1].Text.toUpper();
            i += 2;
        } else
            break;
    }
    return i;
}

// One instance serves all items of a statement, so a single item that cannot be held faithfully
// marks the whole table as inexact.
struct ReadState {
    bool exact = true;
};

// One column definition; False when it has no name.
bool readColumn(const QList<DefTok>& all, TFieldLayout& c, ReadState& st)
{
    // Comments are taken out first so that the parser below can look at neighbouring units without
    // skipping them. If there are several, the last one is kept.
    QList<DefTok> toks;
    for (const DefTok& d : all) {
        if (d.K == DefTok::Comment) {
            QString t = d.Text;
            while (!t.isEmpty() && t.back().isSpace()) t.chop(1);
            c.fComment = t;
        } else
            toks.append(d);
    }
    if (toks.isEmpty()) return false;
    const DefTok& nameTok = toks[0];
    if (nameTok.K == DefTok::Bracket) {
        st.exact = false;
        return false;
    }
    c.allowNull = true;
    c.isAscend = true;
    c.fName = nameTok.K == DefTok::Quoted ? nameTok.Text : nameTok.Text.trimmed();
    // A quoted empty name is accepted as a column name; only an unquoted one must have text.
    if (c.fName.isEmpty() && nameTok.K != DefTok::Quoted) return false;
    const int n = int(toks.size());
    int i = 1;
    QStringList type;
    if (i < n && toks[i].K == DefTok::Quoted) {
        // SQLite keeps a quoted type without its quotes (and drops a size after it)
        const QString v = toks[i].Text;
        bool plain = !v.trimmed().isEmpty() && v == v.trimmed();
        for (QChar ch : v)
            if (!(ch.isLetterOrNumber() || ch == u'_' || ch == u' ')) plain = false;
        // Any other character in a quoted type, outer blanks, or a size after it means the stored
        // type would not reproduce the text, so the reading counts as inexact.
        if (!plain || (i + 1 < n && toks[i + 1].K == DefTok::Bracket)) st.exact = false;
        type.append(v);
        ++i;
    }
    // Collects the words up to the first constraint keyword: "price DOUBLE PRECISION NOT NULL"
    // gives the type "DOUBLE PRECISION". The test on the preceding unit stops a quoted type from
    // being extended by further words.
    while (i < n && toks[i].K == DefTok::Plain && !isColumnKeyword(toks[i]) &&
           (type.isEmpty() || toks[i - 1].K == DefTok::Plain)) {
        type.append(toks[i].Text);
        ++i;
    }
    if (!type.isEmpty() && i < n && toks[i].K == DefTok::Bracket) {
        c.fVarSpec = u'(' + toks[i].Text + u')';
        ++i;
    }
    c.fType = type.join(u' ');
    bool hadCheck = false, hadDefault = false, hadPK = false, hadFK = false;
    // Constraints may come in any order, and each branch moves i forward by at least one unit,
    // which guarantees the loop ends. The had flags catch a repeated clause: the later one
    // overwrites the earlier and the reading becomes inexact.
    while (i < n) {
        const DefTok& t = toks[i];
        int used = 0;
        if (t.isWord("CONSTRAINT") && i + 1 < n &&
            (toks[i + 1].K == DefTok::Quoted || (toks[i + 1].K == DefTok::Plain && !isColumnKeyword(toks[i + 1])))) {
            // SQLite names a CHECK after the last CONSTRAINT before it; the writer puts the
            // one name after the type, so a second name or a name after the CHECK is not kept
            const QString name = toks[i + 1].Text;
            if (hadCheck || (!c.fConstraintName.isEmpty() && c.fConstraintName != name) || name.isEmpty())
                st.exact = false;
            c.fConstraintName = name;
            i += 2;
        } else if (t.isWord("PRIMARY") && i + 1 < n && toks[i + 1].isWord("KEY")) {
            if (hadPK) st.exact = false;
            hadPK = true;
            c.isPK = true;
            i += 2;
            if (i < n && toks[i].isWord("ASC"))
                ++i;
            else if (i < n && toks[i].isWord("DESC")) {
                c.isAscend = false;
                ++i;
            }
            // The clause may stand only here, after the sort word and before AUTOINCREMENT, so the
            // order of these three steps matters.
            const int code = conflictAt(toks, i, used);
            if (used) {
                c.fPrimConflict = code;
                i += used;
            }
            if (i < n && toks[i].isWord("AUTOINCREMENT")) {
                c.isAutoInc = true;
                ++i;
            }
        } else if (t.isWord("NOT") && i + 1 < n && toks[i + 1].isWord("NULL")) {
            c.allowNull = false;
            i += 2;
            const int code = conflictAt(toks, i, used);
            if (used) {
                c.fNotNullConflict = code;
                i += used;
            }
        } else if (t.isWord("NULL")) {
            ++i;
            // A bare NULL restates the default and nothing is stored. conflictAt is called just
            // for used, so that its clause is stepped over.
            if (conflictAt(toks, i, used), used) i += used;
        } else if (t.isWord("UNIQUE")) {
            c.isUnique = true;
            ++i;
            const int code = conflictAt(toks, i, used);
            if (used) {
                c.fUniqueConflict = code;
                i += used;
            }
        } else if (t.isWord("COLLATE") && i + 1 < n && toks[i + 1].K != DefTok::Bracket) {
            c.fCollation = toks[i + 1].Text.trimmed().toUpper();
            i += 2;
        } else if (t.isWord("CHECK") && i + 1 < n && toks[i + 1].K == DefTok::Bracket) {
            if (hadCheck) st.exact = false;
            hadCheck = true;
            // Uses the kept form, so comments and line breaks inside the expression are folded
            // into single blanks.
            c.fCheckFunc = toks[i + 1].Kept.trimmed();
            i += 2;
        } else if (t.isWord("DEFAULT") && i + 1 < n) {
            if (hadDefault) st.exact = false;
            hadDefault = true;
            const DefTok& v = toks[i + 1];
            // Reached only when a blank separates the sign from its operand, as in "DEFAULT - 5",
            // which is stored as "(- 5)". Written as "-5" the text is one Plain and goes to the
            // last branch.
            if (v.K == DefTok::Plain && (v.Text == u'-' || v.Text == u'+') && i + 2 < n &&
                toks[i + 2].K == DefTok::Plain) {
                if (toks[i + 2].Parts == 1 && toks[i + 2].Lex == TSqlTokKind::Number) {
                    // a blank after the sign: in brackets, SQLite reports it as written
                    c.fDefVal = u'(' + v.Text + u' ' + toks[i + 2].Text + u')';
                } else {
                    DefTok joined = toks[i + 2];
                    joined.Text = v.Text + joined.Text;
                    // Raising Parts stops readDefault from treating a signed word as a bare word
                    // default.
                    ++joined.Parts;
                    c.fDefVal = readDefault(joined);
                }
                i += 3;
            } else {
                c.fDefVal = readDefault(v);
                i += 2;
            }
        } else if (t.isWord("REFERENCES") && i + 1 < n) {
            if (hadFK) st.exact = false;
            hadFK = true;
            i = readColumnReference(toks, i + 1, c.fForeignKey, st.exact);
        } else {
            // GENERATED ALWAYS AS, a stray word, a type word after the constraints
            st.exact = false;
            // Rescues a type written after the constraints: "a NOT NULL INTEGER" still gets the
            // type INTEGER, though the reading stays marked as inexact.
            if (c.fType.isEmpty() && t.K == DefTok::Plain) {
                c.fType = t.Text.trimmed();
                if (i + 1 < n && toks[i + 1].K == DefTok::Bracket) {
                    c.fVarSpec = u'(' + toks[i + 1].Text + u')';
                    ++i;
                }
            }
            ++i;
        }
    }
    return true;
}

// Records the state as read, so it has to run after all of these fields are filled; at that point
// each Old value equals its current one.
void snapshotColumn(TFieldLayout& c)
{
    c.OldName = c.fName;
    c.OldType = c.fType;
    c.OldCollation = c.fCollation;
    c.OldDefVal = c.fDefVal;
    c.OldCheckFunc = c.fCheckFunc;
    c.OldComment = c.fComment;
    c.OldForeignKey = c.fForeignKey;
}

// One item of the list: a table constraint or a column.
void readItem(const TSqlText& x, int a, int b, TTableLayout& t, ReadState& st)
{
    // Both lists are needed: constraints are recognised in toks, free of comments, while
    // readColumn gets all, since it stores the column's comment.
    QList<DefTok> all = defTokens(x, a, b, st.exact);
    QList<DefTok> toks;
    QString comment;
    for (const DefTok& d : all) {
        if (d.K == DefTok::Comment)
            comment = d.Text.trimmed();
        else
            toks.append(d);
    }
    if (toks.isEmpty()) {
        // a comment alone, or blanks: nothing to read
        return;
    }
    QString N;
    int s = 0;
    bool named = false;
    if (toks[0].isWord("CONSTRAINT")) {
        // A named constraint needs the word, a name and at least one unit more. This also
        // guarantees that tk(0) exists further down.
        if (toks.size() < 3) {
            st.exact = false;
            return;
        }
        N = toks[1].Text;
        named = true;
        s = 2;
    }
    const int n = int(toks.size());
    // Counts from the first unit after an optional CONSTRAINT name, so the tests below are the
    // same for named and unnamed constraints. m is the number of units left from there.
    auto tk = [&](int k) -> const DefTok& { return toks[s + k]; };
    const int m = n - s;
    int used = 0;
    // PRIMARY KEY (...) and UNIQUE (...): the key columns at token Cols, then an optional conflict clause
    auto keyConstraint = [&](int Kind, int Cols) {
        TFKeyLayout& k = t.FKeys[KvdFKeyLayout::addFKey(t.FKeys, Kind)];
        k.bIsTableConstraint = true;
        k.TableSelf = t.tblName;
        k.ConstrName = N;
        bool autoInc = false;
        if (!readKeyColumns(tk(Cols).Text, k, Kind == 0 ? &autoInc : nullptr)) st.exact = false;
        int i = Cols + 1;
        if (i < m) {
            // conflictAt works on toks, hence the added s; i itself stays relative, like the
            // argument of tk.
            const int code = conflictAt(toks, s + i, used);
            if (used) {
                k.iConflictClause = code;
                i += used;
            }
        }
        if (i < m) st.exact = false;
        if (autoInc) {
            // PRIMARY KEY(a AUTOINCREMENT) is the column key of a
            const TFKeyLayout key = t.FKeys.takeLast();
            const QString name = kvdfold::ParseCSVLine(key.OwnFields).value(0);
            // Searches backwards among the columns read so far, with an exact match of case.
            int c = int(t.Cols.size()) - 1;
            while (c >= 0 && t.Cols[c].fName != name) --c;
            // The key cannot move to the column if that is absent, already a key, or has a
            // different constraint name. The entry is then put back as a table constraint, without
            // the AUTOINCREMENT.
            if (c < 0 || t.Cols[c].isPK ||
                (!N.isEmpty() && !t.Cols[c].fConstraintName.isEmpty() && t.Cols[c].fConstraintName != N)) {
                st.exact = false;
                t.FKeys.append(key);
                return;
            }
            TFieldLayout& col = t.Cols[c];
            // For "a INTEGER, PRIMARY KEY(a AUTOINCREMENT)" the result is column a with all three
            // flags set and no entry left in FKeys.
            col.isPK = col.isAutoInc = col.isAscend = true;
            col.fPrimConflict = key.iConflictClause;
            if (!N.isEmpty()) col.fConstraintName = N;
        }
    };
    if (tk(0).isWord("PRIMARY") && m >= 3 && tk(1).isWord("KEY") && tk(2).K == DefTok::Bracket) {
        keyConstraint(0, 2);
        return;
    }
    if (tk(0).isWord("UNIQUE") && m >= 2 && tk(1).K == DefTok::Bracket) {
        keyConstraint(1, 1);
        return;
    }
    if (tk(0).isWord("CHECK") && m >= 2 && tk(1).K == DefTok::Bracket) {
        TFKeyLayout& k = t.FKeys[KvdFKeyLayout::addFKey(t.FKeys, 2)];
        k.bIsTableConstraint = true;
        k.TableSelf = t.tblName;
        k.ConstrName = N;
        // For this kind of entry FKFields holds the CHECK expression, not column names.
        k.FKFields = tk(1).Kept.trimmed();
        if (m > 2) st.exact = false;
        return;
    }
    if (tk(0).isWord("FOREIGN") && m >= 4 && tk(1).isWord("KEY") && tk(2).K == DefTok::Bracket &&
        tk(3).isWord("REFERENCES")) {
        // the text from FOREIGN on, as written
        int from = a;
        // seen counts the tokens that are neither blank nor comment. A named constraint must pass
        // two of them first, so in "CONSTRAINT foreign FOREIGN KEY" the name is not mistaken for
        // the start of the clause.
        int seen = 0;
        for (int i = a; i < b; ++i) {
            const TSqlTok& lt = x.All[i];
            if (lt.isBlankOrComment()) continue;
            if (lt.is("FOREIGN") && seen >= (named ? 2 : 0)) {
                from = i;
                break;
            }
            ++seen;
        }
        const QString text = spanText(x, from, b);
        // The entry is added before parsing so that it can be filled in place, and removed again
        // on failure, so no half-read key stays in the list.
        const int idx = KvdFKeyLayout::addFKey(t.FKeys, 3);
        bool fkExact = true;
        if (KvdFKeyLayout::parseFKeyExact(text, t.FKeys[idx], fkExact)) {
            t.FKeys[idx].TableSelf = t.tblName;
            t.FKeys[idx].ConstrName = N;
            if (!fkExact || t.FKeys[idx].FKFields.isEmpty() || t.FKeys[idx].OwnFields.isEmpty()) st.exact = false;
        } else {
            t.FKeys.removeAt(idx);
            st.exact = false;
        }
        return;
    }
    if (named) {
        // A named item of an unknown kind stops here; otherwise it would be read as a column
        // called CONSTRAINT.
        st.exact = false;
        return;
    }
    TFieldLayout c;
    if (readColumn(all, c, st)) {
        snapshotColumn(c);
        t.Cols.append(c);
    } else
        st.exact = false;
}

} // namespace

// The return value tells whether a usable layout with columns was read, while exact tells whether
// the layout holds everything the statement said. A call can return true with exact false.
// slTableColSpec is input for CREATE TABLE ... AS and output otherwise.
bool KvdTableLayout::parseTableExact(const QString& sTableCreateCSV, TStringList& slTableColSpec, TTableLayout& t,
                                     bool& exact)
{
    exact = true;
    clrTableLayout(t);
    // clrTableLayout leaves ifNotEx set, which suits a new table; when reading, it may be true
    // only if the statement says IF NOT EXISTS. dropExisting and FKeys are reset here because that
    // routine does not touch them.
    t.isTemp = t.isVirtual = t.ifNotEx = t.dropExisting = t.noRowID = false;
    t.dbName.clear();
    t.tblName.clear();
    t.OldName.clear();
    t.FKeys.clear();
    try {
        const TSqlText x(sTableCreateCSV.trimmed());
        const int n = int(x.Sig.size());
        auto w = [&](int k, const char* word) { return k < n && x.Sig[k].is(word); };
        int p = x.findWord("TABLE", 0);
        if (p < 0) return false;
        for (int k = 0; k < p; ++k) {
            if (x.Sig[k].is("TEMP") || x.Sig[k].is("TEMPORARY"))
                t.isTemp = true;
            else if (x.Sig[k].is("VIRTUAL"))
                t.isVirtual = true;
            else if (!x.Sig[k].is("CREATE"))
                exact = false;
        }
        ++p;
        if (w(p, "IF") && w(p + 1, "NOT") && w(p + 2, "EXISTS")) {
            t.ifNotEx = true;
            p += 3;
        }
        if (p >= n || !(x.Sig[p].isName() || x.Sig[p].Kind == TSqlTokKind::String) || !x.Sig[p].Closed) return false;
        t.tblName = x.Sig[p].Value;
        ++p;
        if (p + 1 < n && x.Sig[p].isPunct(u'.') && x.Sig[p + 1].isName()) {
            // The name read first turns out to be the schema when a dot follows, so it moves to
            // dbName and the second one becomes the table name.
            t.dbName = t.tblName;
            t.tblName = x.Sig[p + 1].Value;
            p += 2;
        }
        t.OldName = t.tblName;
        if (w(p, "USING") && p + 1 < n && x.Sig[p + 1].isName()) {
            t.virtualType = x.Sig[p + 1].Value;
            p += 2;
        }
        if (w(p, "AS")) {
            int c = 0;
            for (int l = 0; l < slTableColSpec.Count(); ++l) {
                if (slTableColSpec[l].isEmpty()) continue;
                QStringList f = kvdfold::ParseCSVLine(slTableColSpec[l]);
                while (f.size() < 6) f.append(QString());
                TFieldLayout col;
                col.allowNull = f[3].trimmed().toInt() == 0;
                // SQLite numbers the columns of a composite key 1, 2 and so on, hence the test for
                // above zero; each of them gets the flag.
                col.isPK = f[5].trimmed().toInt() > 0;
                col.isAscend = true;
                col.fName = f[1];
                col.fType = f[2];
                col.fDefVal = f[4];
                snapshotColumn(col);
                t.Cols.append(col);
                ++c;
            }
            return c > 0;
        }
        if (p >= n || !x.Sig[p].isPunct(u'(')) return false;
        const int close = x.matchParen(p);
        if (close < 0) return false;
        // After the list: WITHOUT ROWID and comments only.
        int q = close + 1;
        // An option such as STRICT is skipped token by token and only lowers exact, so the columns
        // are still read. A semicolon is accepted solely as the final token.
        while (q < n) {
            if (w(q, "WITHOUT") && w(q + 1, "ROWID")) {
                t.noRowID = true;
                q += 2;
            } else if (x.Sig[q].isPunct(u';') && q == n - 1) {
                ++q;
            } else {
                exact = false;
                ++q;
            }
        }
        // The list itself, on the full token stream.
        int a = -1, b = -1;
        // p and close index Sig, but items need their comments and blanks, so both brackets are
        // located in All by source position. The range a to b then covers what lies between them.
        for (int i = 0; i < x.All.size(); ++i) {
            if (x.All[i].Pos == x.Sig[p].Pos) a = i + 1;
            if (x.All[i].Pos == x.Sig[close].Pos) {
                b = i;
                break;
            }
        }
        // Cleared only once the list is known to be readable, and after the AS branch has
        // returned, since that branch takes its input from it.
        slTableColSpec.Clear();
        ReadState st;
        const auto items = splitAll(x, a, b);
        for (const auto& [ia, ib] : items) {
            slTableColSpec.Add(spanText(x, ia, ib));
            readItem(x, ia, ib, t, st);
        }
        if (!st.exact) exact = false;
        return !t.Cols.isEmpty();
    } catch (const std::exception&) {
        // After an exception t may hold the items read so far, so callers must go by the return
        // value.
        exact = false;
        return false;
    }
}

// For callers that accept a partial reading: the same work, with the exact flag dropped.
bool KvdTableLayout::parseTable(const QString& sTableCreateCSV, TStringList& slTableColSpec, TTableLayout& t)
{
    bool exact = true;
    return parseTableExact(sTableCreateCSV, slTableColSpec, t, exact);
}
