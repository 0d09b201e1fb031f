/*
 * Turns CREATE INDEX text into a TIndexLayout and back, and carries table and column renames into
 * such a record. Columns, collations and sort words are kept as three comma lists in which the
 * same position means the same column, so code that changes one list must keep the others in step.
 * parseIndexExact fills the lists through readIndexItem and sqlFrom joins them again. An item of
 * IdxFields tells its kind by its first character, which markedName and itemName maintain for
 * names. reassignIndex edits a copy and stores it only when every rename went through.
 */
#include "KvdIdxLayout.h"
#include "KSqlLex.h"
#include "StdSQLite3Schema.h"
#include "KvdFold.h"
#include <exception>

namespace {

// A column item that would read as an expression or as a marked name is kept in double quotes.
QString markedName(const QString& name)
{
    // A column really called (x) is stored as "(x)"; without the quotes the writer and the renames
    // would treat it as an expression.
    return name.startsWith(u'(') || name.startsWith(u'"') ? QuoteIdent(name, false, true) : name;
}

// Undoes markedName, so that stored items can be compared with plain column names.
QString itemName(const QString& item) { return item.startsWith(u'"') ? UnquoteIdent(item) : item; }

// One index column: a name or an expression, then COLLATE and a sort word.
bool readIndexItem(const TSqlText& x, int first, int last, QString& field, QString& coll, QString& sort, bool& exact)
{
    if (first > last) return false;
    int e = last;
    // The test e > first keeps a column that is itself named desc from being eaten as a sort word.
    // ASC is the default order and leaves sort empty.
    if (e > first && (x.Sig[e].is("DESC") || x.Sig[e].is("DESCENDING"))) {
        sort = QStringLiteral("DESC");
        --e;
    } else if (e > first && x.Sig[e].is("ASC"))
        --e;
    if (e - 1 > first && x.Sig[e - 1].is("COLLATE") && x.Sig[e].isName()) {
        coll = x.Sig[e].Value.toUpper();
        e -= 2;
    }
    if (e == first && x.Sig[first].isName()) {
        field = markedName(x.Sig[first].Value);
        if (field != field.trimmed()) exact = false; // the comma list keeps no outer blanks
        return !field.isEmpty();
    }
    // An expression: kept as written, in parentheses.
    for (int k = first; k <= e; ++k)
        if (!x.Sig[k].Closed) exact = false;
    // The first parenthesis must close at the last token. (a)+(b) also begins with one, but its
    // partner comes too early, so the whole is wrapped as ((a)+(b)).
    if (x.Sig[first].isPunct(u'(') && x.matchParen(first) == e)
        field = x.cleanSpan(first, e);
    else
        field = u'(' + x.cleanSpan(first, e) + u')';
    return true;
}

} // namespace

// The return value and exact answer different questions: true means a name, a table and at least
// one column were found, while exact drops to false as soon as something was passed over that the
// record cannot hold. On false the record may be partly filled.
bool KvdIdxLayout::parseIndexExact(const QString& sIndexCreate, TIndexLayout& i, bool& exact)
{
    i = TIndexLayout();
    exact = true;
    try {
        const TSqlText x(sIndexCreate.trimmed());
        const int n = int(x.Sig.size());
        i.Comment = x.lastComment();
        const int a = x.findWord("INDEX", 0);
        if (a < 0) return false;
        // A word such as TEMP before INDEX has no field in the record, so the text still reads but
        // is not exact.
        for (int k = 0; k < a; ++k) {
            if (x.Sig[k].is("UNIQUE"))
                i.IdxUnique = true;
            else if (!x.Sig[k].is("CREATE"))
                exact = false;
        }
        int p = a + 1;
        // IF NOT EXISTS is stepped over without a trace in the record and does not affect exact.
        if (p + 2 < n && x.Sig[p].is("IF") && x.Sig[p + 1].is("NOT") && x.Sig[p + 2].is("EXISTS")) p += 3;
        if (p >= n || !x.Sig[p].isName()) return false;
        i.IdxName = x.Sig[p].Value;
        ++p;
        // For schema.name the part after the dot is the one recorded.
        if (p + 1 < n && x.Sig[p].isPunct(u'.') && x.Sig[p + 1].isName()) {
            i.IdxName = x.Sig[p + 1].Value;
            p += 2;
        }
        if (p < n && x.Sig[p].is("ON"))
            ++p;
        else
            exact = false;
        if (p >= n || !x.Sig[p].isName()) return false;
        i.IdxTable = x.Sig[p].Value;
        ++p;
        if (p >= n || !x.Sig[p].isPunct(u'(')) return false;
        const int close = x.matchParen(p);
        if (close < 0) return false;
        QStringList fields, colls, sorts;
        bool any = false;
        // All three lists grow together, with empty entries where nothing was stated: (a COLLATE
        // NOCASE, b DESC) gives the fields "a, b", the collations "NOCASE, " and the sort words ",
        // DESC".
        for (const auto& it : x.splitItems(p, close)) {
            QString f, c, s;
            if (readIndexItem(x, it.first, it.second, f, c, s, exact)) {
                any = true;
                fields.append(f);
                colls.append(c);
                sorts.append(s);
            } else
                exact = false;
        }
        i.IdxFields = kvdfold::QuotedCommaList(fields);
        i.IdxCollates = kvdfold::QuotedCommaList(colls);
        i.IdxSorts = kvdfold::QuotedCommaList(sorts);
        int q = close + 1;
        // Closing semicolons are set aside first, so that they do not end up in IdxWhere; a WHERE
        // with nothing behind it is not exact.
        int last = n - 1;
        while (last >= q && x.Sig[last].isPunct(u';')) --last;
        if (q <= last) {
            if (x.Sig[q].is("WHERE") && q < last)
                i.IdxWhere = x.cleanSpan(q + 1, last);
            else
                exact = false;
        }
        if (!any) exact = false;
        return any;
    } catch (const std::exception&) {
        exact = false;
        return false;
    }
}

bool KvdIdxLayout::parseIndex(const QString& sIndexCreate, TIndexLayout& i)
{
    bool exact = true;
    return parseIndexExact(sIndexCreate, i, exact);
}

// An index without columns has no valid SQL, so an empty string is returned, as it also is after
// an exception. Callers must be ready for it.
QString KvdIdxLayout::sqlFrom(TIndexLayout& i)
{
    try {
        const QStringList cols = i.IdxFields.isEmpty() ? QStringList() : kvdfold::ParseCSVLine(i.IdxFields);
        const int n = int(cols.size());
        if (n == 0) return QString();
        // Sort words and collations may be shorter than the columns or empty; the padding below
        // makes every index up to n valid.
        QStringList sorts = i.IdxSorts.isEmpty() ? QStringList() : kvdfold::ParseCSVLine(i.IdxSorts);
        QStringList colls = i.IdxCollates.isEmpty() ? QStringList() : kvdfold::ParseCSVLine(i.IdxCollates);
        while (sorts.size() < n) sorts.append(QString());
        while (colls.size() < n) colls.append(QString());
        QStringList items;
        for (int k = 0; k < n; ++k) {
            const QString& c = cols[k];
            // Expressions and marked names already stand in their SQL form; quoting them again
            // would turn an expression into a column name.
            QString item = c.startsWith(u'(') || c.startsWith(u'"') ? c : QuoteIdent(c);
            if (!colls[k].trimmed().isEmpty()) item += QStringLiteral(" COLLATE ") + QuoteIdent(colls[k].trimmed());
            if (!sorts[k].trimmed().isEmpty()) item += u' ' + sorts[k].trimmed();
            items.append(item);
        }
        const QString W = i.IdxWhere.trimmed().isEmpty() ? QString() : QStringLiteral(" WHERE ") + i.IdxWhere.trimmed();
        const QString C = i.Comment.trimmed().isEmpty()
                              ? QString()
                              : QStringLiteral(" /* ") + SafeCommentText(i.Comment.trimmed()) + QStringLiteral(" */");
        const QString U = i.IdxUnique ? QStringLiteral(" UNIQUE") : QString();
        return QStringLiteral("CREATE") + U + QStringLiteral(" INDEX ") +
               QuoteIdent(i.IdxName, false, i.IdxName.isEmpty()) + C + QStringLiteral(" ON ") +
               QuoteIdent(i.IdxTable, false, i.IdxTable.isEmpty()) + QStringLiteral(" (") +
               items.join(QStringLiteral(", ")) + u')' + W + u';';
    } catch (const std::exception&) {
        return QString();
    }
}

bool KvdIdxLayout::reassignIndex(TIndexLayout& i, const QString& newTableName, const QString& colNameConversions,
                                 QString* sReason)
{
    if (newTableName.isEmpty()) return false;
    try {
        // All edits go to this copy, which is what keeps i unchanged when a later line fails.
        TIndexLayout r = i;
        auto lines = kvdfold::RenameLines(colNameConversions);
        const QString oldTable = i.IdxTable;
        // The comparison minds letter case, so a change from Orders to orders is carried through
        // too.
        const bool tableRenamed = oldTable != newTableName;
        // The table rename goes first. The WHERE text then names the new table, and that is why
        // the column lines below pass newTableName as the table.
        if (tableRenamed) lines.prepend({oldTable, newTableName});
        QString why, out;
        for (int l = 0; l < lines.size() && why.isEmpty(); ++l) {
            const auto& [o, nw] = lines[l];
            if (o.isEmpty()) continue;
            const bool isTableLine = tableRenamed && l == 0;
            const QString table = isTableLine ? o : newTableName;
            // Index names often carry table and column names, so idx_orders_date follows a rename
            // of orders to sales as idx_sales_date.
            r.IdxName = kvdfold::ReplaceNamePart(r.IdxName, o, nw);
            if (!isTableLine) {
                const QStringList items = r.IdxFields.isEmpty() ? QStringList() : kvdfold::ParseCSVLine(r.IdxFields);
                QStringList renamed;
                for (const QString& it : items) {
                    if (!it.startsWith(u'(')) {
                        // The new name is marked again, since it may begin with a parenthesis or a
                        // quote where the old one did not.
                        renamed.append(itemName(it).compare(o, Qt::CaseInsensitive) == 0 ? markedName(nw) : it);
                    } else if (kvdfold::RenameInSQL(it, kvdfold::TRenameIn::OwnTable, table, o, nw, false, out, why))
                        renamed.append(out);
                    else
                        break;
                }
                // A failed item ends the inner loop with renamed too short; leaving here keeps
                // that partial list out of the record.
                if (!why.isEmpty()) break;
                if (!items.isEmpty()) r.IdxFields = kvdfold::QuotedCommaList(renamed);
            }
            if (!kvdfold::RenameInSQL(r.IdxWhere, kvdfold::TRenameIn::OwnTable, table, o, nw, isTableLine, out, why))
                break;
            r.IdxWhere = out;
            r.Comment = kvdfold::ReplaceIdent(r.Comment, o, nw);
        }
        if (!why.isEmpty()) {
            // The message uses the name from i, the one the user still knows, not the one already
            // altered in r.
            if (sReason) *sReason = QStringLiteral("Index ") + i.IdxName + QStringLiteral(": ") + why;
            return false;
        }
        r.IdxTable = newTableName;
        i = r;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
