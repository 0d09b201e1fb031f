/*
 * Text work shared by the layout code: comma lists pass between strings and QStringList, and
 * renamed tables or columns are carried into names, lists and SQL. The list helpers lean on the
 * global CSV routines for splitting and on CSVItem for writing, so that items holding commas or
 * quotes survive the round trip. The SQL renames work on lexer tokens: ReplaceIdent swaps matching
 * names wherever they stand, while RenameInSQL first collects the tables of a statement and then
 * decides name by name. RenameInSQL gathers its edits before touching the text, so a refusal hands
 * back the SQL as it came in.
 */
#include "KvdFold.h"
#include "KSqlLex.h"
#include "StdToolsCSV.h"
#include "StdSQLite3Schema.h"
#include <QRegularExpression>

namespace kvdfold {

QStringList ParseCSVLine(const QString& line, QChar delim)
{
    // An empty line means no fields at all, not one empty field.
    if (line.isEmpty()) return {};
    // The leading :: picks the global routine; without it the name would resolve to the overload
    // in this namespace.
    TStringList items;
    ::ParseCSVLine(line, items, delim);
    return items.ToQStringList();
}

QString StringsToCSVLine(const QStringList& items, QChar delim)
{
    return ::StringsToCSVLine(TStringList::FromQStringList(items), delim);
}

// Tokens that do not match are copied by position and length, so blanks, comments and literals
// come out character for character. No scope is considered here: a table and a column of the same
// name are both replaced, which is why SQL that must keep its meaning goes through RenameInSQL.
QString ReplaceIdent(const QString& sql, const QString& oldName, const QString& newName)
{
    if (oldName.isEmpty() || sql.isEmpty()) return sql;
    const TSqlToks toks = SqlLex(sql);
    QString out;
    out.reserve(sql.size());
    for (const TSqlTok& t : toks) {
        // A bare word has no quotes to protect the new name, so QuoteIdent decides whether it
        // needs them.
        if (t.Kind == TSqlTokKind::Word && t.Value.compare(oldName, Qt::CaseInsensitive) == 0)
            out += QuoteIdent(newName);
        else if (t.Kind == TSqlTokKind::QuotedName && t.Closed && t.Value.compare(oldName, Qt::CaseInsensitive) == 0) {
            // The opening character tells the quoting style. Brackets stand apart because their
            // closing character differs from the opening one.
            const QChar q = sql.at(t.Pos);
            if (q == u'[')
                out += u'[' + newName + u']';
            else {
                QString v = newName;
                // The quote character is doubled inside the name, so a"b put in place of "old"
                // becomes "a""b" and does not end early.
                v.replace(q, QString(q) + q);
                out += q + v + q;
            }
        } else
            out += sql.mid(t.Pos, t.Len);
    }
    return out;
}

// Works on made-up names such as those of indexes. With oldPart order_id and newPart oid,
// idx_order_id_x becomes idx_oid_x, while idx_reorder_id stays, since its match would not begin
// after a "_".
QString ReplaceNamePart(const QString& name, const QString& oldPart, const QString& newPart)
{
    if (oldPart.isEmpty()) return name;
    if (name.compare(oldPart, Qt::CaseInsensitive) == 0) return newPart;
    // the old part may itself hold "_": match it at part boundaries
    QString out;
    int i = 0;
    const int n = int(name.size()), m = int(oldPart.size());
    while (i < n) {
        const bool atStart = i == 0 || name.at(i - 1) == u'_';
        // The length test comes first, so mid() yields a full candidate; the match must then end
        // at the end of the name or before a "_".
        if (atStart && i + m <= n && name.mid(i, m).compare(oldPart, Qt::CaseInsensitive) == 0 &&
            (i + m == n || name.at(i + m) == u'_')) {
            out += newPart;
            // The scan resumes after the old part and reads only the source name, so a new part
            // that contains the old one is not replaced again.
            i += m;
            continue;
        }
        out += name.at(i++);
    }
    return out;
}

// Order is kept, because callers apply the lines one after another. A line without "=" is dropped.
// "a = b=c" gives the pair a and b=c, and "=x" gives an empty old name, which callers have to
// skip.
QList<QPair<QString, QString>> RenameLines(const QString& conversions)
{
    QList<QPair<QString, QString>> out;
    const QStringList lines = conversions.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString& l : lines) {
        if (l.trimmed().isEmpty()) continue;
        const int eq = int(l.indexOf(u'='));
        if (eq < 0) continue;
        out.append({l.left(eq).trimmed(), l.mid(eq + 1).trimmed()});
    }
    return out;
}

// Replaces the items of a comma list equal to oldName (letter case ignored).
QString RenameListItems(const QString& list, const QString& oldName, const QString& newName)
{
    if (list.isEmpty()) return list;
    QStringList items = ParseCSVLine(list);
    bool changed = false;
    for (QString& it : items)
        if (it.trimmed().compare(oldName, Qt::CaseInsensitive) == 0) {
            it = newName;
            changed = true;
        }
    // Without a match the list goes back untouched, so its quoting and spacing are not normalised
    // for nothing.
    if (!changed) return list;
    // One ", " anywhere in the list makes it the separator for the whole rebuilt list.
    return JoinItems(items, list.contains(QLatin1String(", ")) ? QStringLiteral(", ") : QStringLiteral(","));
}

QString CSVItem(const QString& item)
{
    // Outer blanks call for quotes because the reader skips leading blanks of an unquoted field.
    // An empty item passes as it is and stays an empty field.
    if (!item.contains(u'"') && !item.contains(u',') && item == item.trimmed()) return item;
    QString q = item;
    q.replace(u'"', QLatin1String("\"\""));
    return u'"' + q + u'"';
}

// Empty items keep their place: an empty item and DESC joined by ", " give ", DESC". Parallel
// lists of columns, collations and sort words rely on this to stay in step.
QString JoinItems(const QStringList& items, const QString& sep)
{
    QStringList quoted;
    for (const QString& it : items) quoted.append(CSVItem(it));
    return quoted.join(sep);
}

QString QuotedCommaList(const QStringList& items) { return JoinItems(items, QStringLiteral(", ")); }

namespace {

bool sameWord(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Words that an expression or a statement may hold as keywords: a column of such a name
// cannot be told from the keyword where it stands bare.
bool isExpressionKeyword(const QString& w)
{
    static const QStringList words = {"ABORT",   "ALL",          "AND",          "AS",
                                      "ASC",     "BETWEEN",      "BY",           "CASE",
                                      "CAST",    "COLLATE",      "CONFLICT",     "CROSS",
                                      "CURRENT", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP",
                                      "DEFAULT", "DELETE",       "DESC",         "DISTINCT",
                                      "DO",      "ELSE",         "END",          "ESCAPE",
                                      "EXCEPT",  "EXCLUDE",      "EXISTS",       "FAIL",
                                      "FALSE",   "FILTER",       "FIRST",        "FOLLOWING",
                                      "FROM",    "GLOB",         "GROUP",        "GROUPS",
                                      "HAVING",  "IGNORE",       "IN",           "INDEXED",
                                      "INNER",   "INSERT",       "INTERSECT",    "INTO",
                                      "IS",      "ISNULL",       "JOIN",         "LAST",
                                      "LEFT",    "LIKE",         "LIMIT",        "MATCH",
                                      "NATURAL", "NOT",          "NOTHING",      "NOTNULL",
                                      "NULL",    "NULLS",        "OF",           "OFFSET",
                                      "ON",      "OR",           "ORDER",        "OTHERS",
                                      "OUTER",   "OVER",         "PARTITION",    "PRECEDING",
                                      "RAISE",   "RANGE",        "RECURSIVE",    "REGEXP",
                                      "REPLACE", "RETURNING",    "RIGHT",        "ROLLBACK",
                                      "ROW",     "ROWS",         "SELECT",       "SET",
                                      "THEN",    "TIES",         "TRUE",         "UNBOUNDED",
                                      "UNION",   "UPDATE",       "USING",        "VALUES",
                                      "WHEN",    "WHERE",        "WINDOW",       "WITH"};
    return words.contains(w.toUpper());
}

// Words that end a FROM list.
bool endsTableList(const TSqlTok& t)
{
    static const char* words[] = {"WHERE", "GROUP",  "HAVING",    "ORDER",  "LIMIT",  "WINDOW", "ON",        "USING",
                                  "UNION", "EXCEPT", "INTERSECT", "SELECT", "VALUES", "SET",    "RETURNING", "OFFSET",
                                  "FROM",  "INTO",   "UPDATE",    "DELETE", "INSERT", "DO"};
    for (const char* w : words)
        if (t.is(w)) return true;
    return false;
}

// Words that may follow a table name where an alias could stand.
bool isNotAlias(const TSqlTok& t)
{
    static const char* words[] = {"JOIN",  "LEFT",    "RIGHT",   "FULL",    "INNER", "OUTER",
                                  "CROSS", "NATURAL", "DEFAULT", "INDEXED", "NOT",   "AS"};
    // Only a bare word can be a keyword here; a quoted "left" after a table name is a real alias.
    if (t.Kind != TSqlTokKind::Word) return false;
    for (const char* w : words)
        if (t.is(w)) return true;
    return endsTableList(t);
}

// What one statement says about tables, gathered before its names are judged. The indexes count in
// TSqlText::Sig, and for schema.table they point at the table part.
struct TStmtInfo {
    QList<int> tableRefs; // significant indexes of names standing for tables
    QStringList tables;   // their names
    QStringList aliases;  // aliases given to the renamed table
};

// The tables a statement of Sig[a..b) names (after FROM, JOIN, INTO, UPDATE and in FROM lists).
TStmtInfo statementTables(const TSqlText& x, int a, int b, const QString& table)
{
    TStmtInfo info;
    // Works as a stack, one entry for each open FROM list. In FROM a, (SELECT x FROM b), c the
    // inner list is pushed at depth 1 and dropped at its ")", so the comma before c again belongs
    // to the outer list at depth 0 and c is taken for a table.
    QList<int> listDepth; // depths at which a FROM list is open
    int depth = 0;
    for (int i = a; i < b; ++i) {
        const TSqlTok& t = x.Sig[i];
        if (t.isPunct(u'(')) {
            ++depth;
            continue;
        }
        if (t.isPunct(u')')) {
            while (!listDepth.isEmpty() && listDepth.last() >= depth) listDepth.removeLast();
            --depth;
            continue;
        }
        // Only a word at the depth of the innermost list closes it; the SELECT of a subquery
        // inside the list lies deeper and leaves it open.
        if (!listDepth.isEmpty() && listDepth.last() == depth && t.Kind == TSqlTokKind::Word && endsTableList(t))
            listDepth.removeLast();
        bool ref = false;
        if (i > a && t.isName()) {
            const TSqlTok& p = x.Sig[i - 1];
            // The word OR after UPDATE begins a conflict clause and is no table; the table then
            // stands three tokens after UPDATE, which the next branch picks up.
            if (p.is("FROM") || p.is("JOIN") || p.is("INTO") || (p.is("UPDATE") && !t.is("OR")))
                ref = true;
            else if (i > a + 2 && x.Sig[i - 3].is("UPDATE") && x.Sig[i - 2].is("OR"))
                ref = true; // UPDATE OR <conflict> t
            else if (p.isPunct(u',') && !listDepth.isEmpty() && listDepth.last() == depth)
                ref = true;
        }
        if (t.is("FROM")) listDepth.append(depth);
        if (!ref) continue;
        int n = i;
        // For main.t the recorded index moves on to t, so the schema name is never taken for the
        // table.
        if (n + 2 < b && x.Sig[n + 1].isPunct(u'.') && x.Sig[n + 2].isName()) n += 2; // schema.table
        info.tableRefs.append(n);
        info.tables.append(x.Sig[n].Value);
        int al = n + 1;
        if (al < b && x.Sig[al].is("AS")) ++al;
        // Aliases of other tables are not kept: a column qualified by one of them does not belong
        // to the renamed table and must stay.
        if (al < b && x.Sig[al].isName() && !isNotAlias(x.Sig[al]) && sameWord(x.Sig[n].Value, table))
            info.aliases.append(x.Sig[al].Value);
        // Resumes after the table name, so the parts of schema.table are not examined a second
        // time.
        i = n;
    }
    return info;
}

// Writes the new name in the style of the token it replaces: a bare word goes through QuoteIdent,
// a quoted name keeps its kind of quotes.
QString renamedToken(const QString& sql, const TSqlTok& t, const QString& newName)
{
    if (t.Kind == TSqlTokKind::Word) return QuoteIdent(newName);
    const QChar q = sql.at(t.Pos);
    if (q == u'[') return u'[' + newName + u']';
    QString v = newName;
    v.replace(q, QString(q) + q);
    return q + v + q;
}

} // namespace

// Handles one statement at a time, since the meaning of a bare column depends on the tables that
// statement reads. An empty text or old name counts as success with nothing changed. On false, out
// still equals sql, even if earlier statements had already yielded edits.
bool RenameInSQL(const QString& sql, TRenameIn scope, const QString& table, const QString& oldName,
                 const QString& newName, bool isTable, QString& out, QString& reason)
{
    out = sql;
    if (oldName.isEmpty() || sql.isEmpty()) return true;
    const TSqlText x(sql);
    const int n = int(x.Sig.size());
    QList<QPair<int, QString>> edits; // significant index, replacement
    int start = 0;
    while (start < n) {
        // one statement: up to a ";" outside brackets
        int end = start, depth = 0;
        for (; end < n; ++end) {
            if (x.Sig[end].isPunct(u'('))
                ++depth;
            else if (x.Sig[end].isPunct(u')'))
                --depth;
            else if (depth == 0 && x.Sig[end].isPunct(u';'))
                break;
        }
        // Taken per statement, so a table read by one statement of a trigger body does not make a
        // column in the next one ambiguous.
        const TStmtInfo info = statementTables(x, start, end, table);
        for (int i = start; i < end; ++i) {
            const TSqlTok& t = x.Sig[i];
            // Comparing token values lets quoted and bare spellings match alike; a name whose
            // quote never closes has no certain end and is left alone.
            if (!t.isName() || !t.Closed || !sameWord(t.Value, oldName)) continue;
            const bool qualified = i > start && x.Sig[i - 1].isPunct(u'.') && i - 2 >= start;
            const bool qualifier = i + 1 < end && x.Sig[i + 1].isPunct(u'.');
            // Covers both parts of schema.table: in main.t the token main is recognised through
            // the table index two places on.
            const bool isRef =
                info.tableRefs.contains(i) || (qualifier && i + 2 < end && info.tableRefs.contains(i + 2));
            if (isTable) {
                // A qualifier follows the table unless it is really an alias. In SELECT t.c FROM t
                // AS t only the t after FROM changes, because t.c refers to the alias, which keeps
                // its name.
                if (info.tableRefs.contains(i) || (qualifier && !qualified && !info.aliases.contains(t.Value)))
                    edits.append({i, renamedToken(sql, t, newName)});
                continue;
            }
            // A name before a dot, or one standing for a table, is not a column even when it is
            // spelled like one.
            if (qualifier || isRef) continue;
            if (qualified) {
                const TSqlTok& q = x.Sig[i - 2];
                // The qualifier settles ownership, so no look at the other tables is needed. NEW
                // and OLD count only in a trigger of this very table and only as bare words.
                const bool own =
                    sameWord(q.Value, table) || info.aliases.contains(q.Value, Qt::CaseInsensitive) ||
                    (scope == TRenameIn::Trigger && q.Kind == TSqlTokKind::Word && (q.is("NEW") || q.is("OLD")));
                if (own) edits.append({i, renamedToken(sql, t, newName)});
                continue;
            }
            if (i + 1 < end && x.Sig[i + 1].isPunct(u'(')) continue; // a function
            // Renaming the END of a CASE because a column is called end would break the statement,
            // so the whole rename is refused. A quoted "end" does not come here and is renamed.
            if (t.Kind == TSqlTokKind::Word && isExpressionKeyword(t.Value)) {
                reason = QStringLiteral("Column %1 cannot be told from the keyword %2").arg(oldName, t.Value.toUpper());
                return false;
            }
            // In the table's own definition no other table is in reach, so a bare name needs no
            // further proof.
            if (scope == TRenameIn::OwnTable) {
                edits.append({i, renamedToken(sql, t, newName)});
                continue;
            }
            // Tables of subqueries count as well. SELECT c FROM t is renamed, SELECT c FROM u is
            // left alone, and SELECT c FROM t JOIN u is refused, because c could come from either
            // table. With no table named, as in a WHEN clause, the bare name also stays.
            bool mine = false, other = false;
            for (const QString& tn : info.tables) (sameWord(tn, table) ? mine : other) = true;
            if (mine && other) {
                QStringList others;
                for (const QString& tn : info.tables)
                    if (!sameWord(tn, table) && !others.contains(tn, Qt::CaseInsensitive)) others.append(tn);
                reason = QStringLiteral("Column %1 is named without its table in a statement that reads %2 and %3")
                             .arg(oldName, table, others.join(QStringLiteral(", ")));
                return false;
            }
            if (mine) edits.append({i, renamedToken(sql, t, newName)});
        }
        start = end + 1;
    }
    // Edits run from the last to the first: a replacement of another length shifts only the text
    // behind it, so the token positions still to be used stay valid.
    for (int e = int(edits.size()) - 1; e >= 0; --e) {
        const TSqlTok& t = x.Sig[edits[e].first];
        out.replace(t.Pos, t.Len, edits[e].second);
    }
    return true;
}

} // namespace kvdfold
