/*
 * Turns the query designer's two grids and options into a SELECT statement and produces the sample
 * rows shown for a query text. The grid functions keep one blank column or row as a placeholder,
 * which the add functions fill first and the remove functions leave behind. QryReadGrids copies
 * the cells, placeholders included, into a TQryDesign, and buildQuery skips the blank entries
 * while it assembles the clauses. QrySampleRows works from the text instead: sampleSQL swaps the
 * text's own limit for a small one, and the result or an error row goes out as CSV lines.
 */
#include "KvdQryLayout.h"
#include "StdSQLite3.h"
#include "StdSQLite3Schema.h"
#include "StdToolsCSV.h"
#include "StdToolsText.h"
#include "TStringGrid.h"
#include "TStringList.h"

namespace {

const QString CRLF = QStringLiteral("\r\n");

QString Ident(const QString& Name)
{
    return QuoteIdent(Name, false, true);
}

QString SingleQuoted(const QString& S)
{
    QString v = S;
    v.replace(u'\'', QStringLiteral("''"));
    return u'\'' + v + u'\'';
}

// Builds one parenthesised comparison. NOT goes before the column because SQLite binds it more
// loosely than = or LIKE, so (NOT a = 5) negates the whole comparison.
QString ConditionSQL(const TQryCondition& C)
{
    QString col = Ident(C.Column);
    if (C.Assertion.contains(QStringLiteral("NOT"), Qt::CaseInsensitive)) col.prepend(QStringLiteral("NOT "));
    QString tmpl = QStringLiteral("=...");
    const qsizetype open = C.Comparison.indexOf(u'[');
    // The operator is cut from between the brackets of the comparison item: "Less than        [ <
    // ... ]" gives "< ...", and the value 5 then makes "< 5". Text without a bracket keeps the
    // equality template.
    if (open >= 0) {
        tmpl = C.Comparison.mid(open + 1, 50);
        const qsizetype close = tmpl.indexOf(u']');
        if (close >= 0) tmpl.truncate(close);
        tmpl = tmpl.trimmed();
    }
    const QString typed = C.Value.trimmed();
    QString value;
    if (tmpl.contains(QStringLiteral("LIKE"), Qt::CaseInsensitive)) {
        // the pattern is one single-quoted literal
        tmpl.replace(u'"', u'\'');
        // The template's quotes were changed before the value goes in, so double quotes in the
        // typed text survive. Typed single quotes are doubled: O'Hara under "Containing" becomes
        // LIKE '%O''Hara%'. A typed % or _ still acts as a wildcard.
        value = typed;
        value.replace(u'\'', QStringLiteral("''"));
    } else if (typed.isEmpty()) {
        value = QStringLiteral("''");
    } else if (typed.contains(u'"') || typed.contains(u'\'') || IsNumeric(typed)) {
        // Numbers, and text that already holds a quote of either kind, go in as typed, which lets
        // the user enter a literal or an expression such as date('now'). Other text is quoted
        // below.
        value = typed;
    } else {
        value = SingleQuoted(typed);
    }
    tmpl.replace(QStringLiteral("..."), value);
    return u'(' + col + u' ' + tmpl + u')';
}

} // namespace

QStringList QryComparisonItems()
{
    // Only the bracketed part reaches the SQL, through ConditionSQL. QryAddFilterRows picks its
    // default by position (index 2, "Equal to"), so a change of order here changes that default.
    const char* const items[][2] = {
        {"Less than", "< ..."}, {"Less than or Equal to", "<= ..."}, {"Equal to", "= ..."},
        {"Greater than or Equal to", ">= ..."}, {"Greater than", "> ..."}, {"Different to", "!= ..."},
        {"Starting with", "LIKE \"...%\""}, {"Ending with", "LIKE \"%...\""}, {"Containing", "LIKE \"%...%\""},
        {"Similar to (ignoring case)", "LIKE \"...\""}};
    QStringList r;
    for (const auto& i : items)
        r << QString::fromLatin1(i[0]) + QString(8, u' ') + QStringLiteral("[ ") + QString::fromLatin1(i[1]) +
                 QStringLiteral(" ]");
    return r;
}

QStringList QryFunctionItems()
{
    return {"abs(#)", "avg(#)", "count(#)", "ifnull(#, \"---\")", "hex(#)", "length(#)", "lower(#)", "ltrim(#)",
            "max(#)", "max(#, x, ...)", "min(#)", "min(#, x, ...)", "nullif(#, x)", "quote(#)", "random()",
            "replace(#, \"Replace this\", \"With this\")", "round(#)", "round(#, d)", "rtrim(#)",
            "strftime(\"%Y-%m-%d %H:%M:%S\", #)", "substr(#, i, n)", "sum(#)", "total(#)", "trim(#)", "typeof(#)",
            "upper(#)"};
}

QStringList QryLimitItems()
{
    return {"1", "2", "3", "5", "10", "20", "30", "50", "100", "200", "300", "500", "1000"};
}

// Assembles the statement from the design. Blank columns and conditions are skipped, and the
// fallbacks "*" and "1" keep the SELECT list and the WHERE clause valid when nothing is left.
QString buildQuery(const TQryDesign& Q)
{
    QStringList items;
    for (const TQryColumn& c : Q.Columns) {
        const QString name = c.Name.trimmed(), heading = c.Heading.trimmed(), func = c.Function.trimmed();
        if (name.isEmpty() && func.isEmpty()) continue;
        QString alias;
        // A heading that differs from the name becomes the alias. Otherwise a function column is
        // aliased to its plain name, so sum(#) on price is still shown as price and not as the
        // expression.
        if (!heading.isEmpty() && heading != name) alias = QStringLiteral(" AS ") + SingleQuoted(heading);
        else if (!func.isEmpty()) alias = QStringLiteral(" AS ") + SingleQuoted(name);
        QString item = name.isEmpty() ? QString() : Ident(name);
        if (!func.isEmpty()) {
            QString f = func;
            f.replace(u'#', item);
            item = f;
        }
        items << item + alias;
    }
    const QString cols = items.isEmpty() ? QStringLiteral("*") : items.join(u',');

    QString conds;
    bool first = true;
    for (const TQryCondition& c : Q.Conditions) {
        if (c.Column.isEmpty()) continue;
        // The link of the first condition used is ignored, as nothing precedes it. Later links
        // without AND count as OR, and no grouping is added, so AND binds tighter: a OR b AND c
        // means a OR (b AND c).
        if (!first)
            conds += c.Link.contains(QStringLiteral("AND"), Qt::CaseInsensitive) ? CRLF + QStringLiteral("  AND ")
                                                                              : CRLF + QStringLiteral("  OR ");
        conds += ConditionSQL(c);
        first = false;
    }
    if (conds.isEmpty()) conds = QStringLiteral("1");

    QString tail;
    if (Q.Group && !Q.GroupColumn.isEmpty()) tail += QStringLiteral("GROUP BY ") + Ident(Q.GroupColumn);
    // The first sort switches on all three; the "then by" sorts have no effect without it. It is
    // also accepted in the first pass of the loop, so the ORDER BY list can't end up empty.
    if (Q.Sorts[0].Use && !Q.Sorts[0].Column.isEmpty()) {
        QStringList order;
        QStringList taken;
        for (int i = 0; i < 3; ++i) {
            const TQrySort& s = Q.Sorts[i];
            // A column already sorted on is skipped, since a second sort on the same column could
            // not change the order.
            if (!s.Use || s.Column.isEmpty() || taken.contains(s.Column)) continue;
            taken << s.Column;
            order << Ident(s.Column) + (s.Ascending ? QString() : QStringLiteral(" DESC"));
        }
        tail += QStringLiteral(" ORDER BY ") + order.join(u',');
    }
    if (Q.Limit && StrToIntSafe(Q.LimitText) > 0)
        tail += QStringLiteral(" LIMIT ") + QString::number(StrToIntSafe(Q.LimitText));
    // The ORDER BY and LIMIT parts start with a blank, which is surplus when no GROUP BY comes
    // before them.
    tail = tail.trimmed();
    if (!tail.isEmpty()) tail.prepend(CRLF);

    return QStringLiteral("SELECT ") + cols + CRLF + QStringLiteral("FROM ") + Ident(Q.Table) + CRLF +
           QStringLiteral("WHERE ") + conds + tail + u';';
}

QString sampleSQL(const QString& Text)
{
    QString s = Text.trimmed();
    if (s.isEmpty()) return QString();
    // A LIMIT that starts within the last 21 characters is cut off together with what follows it,
    // so "... LIMIT 100;" loses its limit and semicolon. The length test also matters for a failed
    // search: with 21 or more characters, p = -1 stays below size - 21 and nothing is cut.
    if (s.size() > 20) {
        const qsizetype p = s.lastIndexOf(QStringLiteral("LIMIT "));
        if (p >= s.size() - 21) s = s.left(p).trimmed();
    }
    if (s.size() > 5) {
        const qsizetype p = s.lastIndexOf(u';');
        // A semicolon among the last six characters ends the text there, because the new limit
        // must come before it: "SELECT * FROM t;" becomes "SELECT * FROM t LIMIT 6;".
        if (p >= 0 && p >= s.size() - 6) s.truncate(p);
    }
    return s + QStringLiteral(" LIMIT 6;");
}

// Rows always receives CSV lines with a heading line first when the text is blank or the query
// fails, so the grid can show errors the same way as data.
void QrySampleRows(TSQLite3Database& DB, const QString& Text, TStringList& Rows)
{
    Rows.Clear();
    const QString sample = sampleSQL(Text);
    if (sample.isEmpty()) {
        Rows.Add(QStringLiteral("Query Error,SQL Error,Occured While,Requested SQL Query"));
        Rows.Add(QStringLiteral("4,No Query,Updating Sample Query,\"\""));
        return;
    }
    QString csv;
    if (DB.QueryToCSV(csv, sample, true, false, -1, -1, false)) {
        Rows.SetText(csv);
        return;
    }
    Rows.Add(QStringLiteral("Error,SQL Error,Occured While,Requested SQL Query"));
    Rows.Add(QStringLiteral("1,Query has No Results,Updating Sample Query,") +
             CSVQuoteField(sample, false, QStringLiteral(",")));
}

void QryResetSelectGrid(TStringGrid& G)
{
    G.BeginUpdate();
    G.SetFixedCols(1);
    G.SetFixedRows(1);
    G.SetColCount(2);
    G.SetRowCount(3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) G.SetCells(c, r, QString());
    G.SetCells(0, 0, QStringLiteral("Table Column: "));
    G.SetCells(0, 1, QStringLiteral("Displayed as: "));
    G.SetCells(0, 2, QStringLiteral("SQL Function: "));
    G.EndUpdate();
}

void QryResetFilterGrid(TStringGrid& G)
{
    G.BeginUpdate();
    G.SetFixedCols(0);
    G.SetFixedRows(1);
    G.SetColCount(5);
    G.SetRowCount(2);
    const QStringList heads = {QString(), "Column", "Assertion", "Comparison", "Value"};
    for (int c = 0; c < 5; ++c) {
        G.SetCells(c, 0, heads[c]);
        G.SetCells(c, 1, QString());
    }
    G.EndUpdate();
}

void QryReadGrids(const TStringGrid& Select, const TStringGrid& Filter, TQryDesign& Q)
{
    // Columns and Conditions are replaced, while the table, grouping, sorts and limit in Q stay as
    // the caller set them. Both loops start at 1 to pass over the labels and the headings.
    Q.Columns.clear();
    for (int c = 1; c < Select.ColCount(); ++c)
        Q.Columns << TQryColumn{Select.Cells(c, 0), Select.Cells(c, 1), Select.Cells(c, 2)};
    Q.Conditions.clear();
    for (int r = 1; r < Filter.RowCount(); ++r)
        Q.Conditions << TQryCondition{Filter.Cells(0, r), Filter.Cells(1, r), Filter.Cells(2, r), Filter.Cells(3, r),
                                      Filter.Cells(4, r)};
}

void QryAddSelectColumns(TStringGrid& G, const QStringList& Names)
{
    G.BeginUpdate();
    for (const QString& n : Names) {
        int c = G.ColCount() - 1;
        // The last column is reused while its name cell is blank, as after a reset; otherwise the
        // grid grows by one. Name and heading start out equal, so buildQuery adds no alias until
        // one of them is edited or a function is set.
        if (c < 1 || !G.Cells(c, 0).isEmpty()) {
            G.SetColCount(G.ColCount() + 1);
            c = G.ColCount() - 1;
        }
        G.SetCells(c, 0, n);
        G.SetCells(c, 1, n);
        G.SetCells(c, 2, QString());
    }
    G.EndUpdate();
}

void QryAddFilterRows(TStringGrid& G, const QStringList& Names)
{
    G.BeginUpdate();
    for (const QString& n : Names) {
        int r = G.RowCount() - 1;
        if (r < 1 || !G.Cells(1, r).isEmpty()) {
            G.SetRowCount(G.RowCount() + 1);
            r = G.RowCount() - 1;
        }
        G.SetCells(0, r, r == 1 ? QStringLiteral("Where") : QStringLiteral("and"));
        G.SetCells(1, r, n);
        G.SetCells(2, r, QStringLiteral("is"));
        G.SetCells(3, r, QryComparisonItems().at(2));
        G.SetCells(4, r, QString());
    }
    G.EndUpdate();
}

void QryRemoveSelectColumn(TStringGrid& G, int Col)
{
    if (Col < 1 || Col >= G.ColCount()) return;
    G.BeginUpdate();
    // Later columns move one to the left, then the last is blanked and dropped. With labels and a
    // single column left, the count stays at 2 and the blank column remains as the placeholder.
    for (int c = Col; c < G.ColCount() - 1; ++c)
        for (int r = 0; r < G.RowCount(); ++r) G.SetCells(c, r, G.Cells(c + 1, r));
    for (int r = 0; r < G.RowCount(); ++r) G.SetCells(G.ColCount() - 1, r, QString());
    if (G.ColCount() > 2) G.SetColCount(G.ColCount() - 1);
    G.EndUpdate();
}

void QryRemoveFilterRow(TStringGrid& G, int Row)
{
    if (Row < 1 || Row >= G.RowCount()) return;
    G.BeginUpdate();
    for (int r = Row; r < G.RowCount() - 1; ++r)
        for (int c = 0; c < G.ColCount(); ++c) G.SetCells(c, r, G.Cells(c, r + 1));
    for (int c = 0; c < G.ColCount(); ++c) G.SetCells(c, G.RowCount() - 1, QString());
    if (G.RowCount() > 2) G.SetRowCount(G.RowCount() - 1);
    // Removing the first condition moves an "and" or "or" row to the top, so its link is set back
    // to "Where".
    if (!G.Cells(1, 1).isEmpty()) G.SetCells(0, 1, QStringLiteral("Where"));
    G.EndUpdate();
}

bool QryToggleFilterCell(TStringGrid& G, int Col, int Row)
{
    if (Row < 1 || Row >= G.RowCount() || G.Cells(1, Row).isEmpty()) return false;
    // Row 1 holds "Where" and can't be toggled. In later rows "and" becomes "or", and other text
    // becomes "and".
    if (Col == 0 && Row >= 2) {
        G.SetCells(0, Row, G.Cells(0, Row).compare(QStringLiteral("and"), Qt::CaseInsensitive) == 0
                               ? QStringLiteral("or") : QStringLiteral("and"));
        return true;
    }
    if (Col == 2) {
        G.SetCells(2, Row, G.Cells(2, Row).contains(QStringLiteral("not"), Qt::CaseInsensitive)
                               ? QStringLiteral("is") : QStringLiteral("is not"));
        return true;
    }
    return false;
}
