#include "KvdResultsFilter.h"
#include "StdSQLite3Schema.h"
#include "StdToolsText.h"

const QString FilterColPlaceholder = QStringLiteral("\"Col\"");

TFilterSpec ParseFilterSpec(const QString& Spec)
{
    QString s = RemoveQuoteChars(Spec.trimmed());
    s.replace(u' ', u',');
    while (s.contains(QLatin1String(",,"))) s.replace(QLatin1String(",,"), QLatin1String(","));
    static const char* const marks[][2] = {{",|,", ",|"}, {",+,", ",+"}, {",&,", ",+"}, {",[,", ",["},
                                           {",~,", ",~"}, {",=,", ",="},  {",],", ",]"}};
    for (const auto& m : marks) s.replace(QLatin1String(m[0]), QLatin1String(m[1]));

    TFilterSpec r;
    for (const QString& raw : s.split(u',')) {
        QString p = raw.trimmed();
        if (p.isEmpty()) continue;
        TFilterTerm t;
        const QChar l = p[0];
        if (l == u'&' || l == u'+') t.Logic = ftAnd;
        else if (l == u'*' || l == u'|') t.Logic = ftOr;
        else if (l == u'-') t.Logic = ftAndNot;
        if (l == u'&' || l == u'+' || l == u'*' || l == u'|' || l == u'-') p = p.mid(1).trimmed();
        if (!p.isEmpty()) {
            const QChar m = p[0];
            if (m == u'=') t.Method = fmEquals;
            else if (m == u'[') t.Method = fmStartsWith;
            else if (m == u']') t.Method = fmEndsWith;
            if (m == u'=' || m == u'[' || m == u']' || m == u'~') p = p.mid(1);
        }
        if (p.isEmpty()) continue;
        t.Typed = p;
        t.Text = p.toUpper();
        if (t.Logic != ftOr) ++r.AndCount;
        r.Terms.append(t);
    }
    return r;
}

namespace {
QString termSQL(const TFilterTerm& t)
{
    switch (t.Method) {
    case fmStartsWith: return QStringLiteral(" LIKE '") + t.Typed + QStringLiteral("%'");
    case fmEndsWith: return QStringLiteral(" LIKE '%") + t.Typed + u'\'';
    case fmEquals: return QStringLiteral(" = ") + QuoteSQLText(t.Typed);
    default: return QStringLiteral(" LIKE '%") + t.Typed + QStringLiteral("%'");
    }
}
}  // namespace

QString FilterConditionText(const TFilterSpec& Spec, bool Invert)
{
    QString andPart, orPart;
    int andTerms = 0;
    for (const TFilterTerm& t : Spec.Terms) {
        const QString c = FilterColPlaceholder + termSQL(t);
        if (t.Logic == ftAndNot) andPart += QStringLiteral(" AND (NOT ") + c + u')';
        else if (t.Logic == ftOr) orPart += QStringLiteral(" OR ") + c;
        else andPart += QStringLiteral(" AND ") + c;
        if (t.Logic != ftOr) ++andTerms;
    }
    const QString a = andPart.mid(5), o = orPart.mid(4);
    if (Invert) {
        QString r;
        if (!a.isEmpty()) r += QStringLiteral(" AND NOT (") + a + u')';
        if (!o.isEmpty()) r += QStringLiteral(" AND NOT (") + o + u')';
        return r;
    }
    const QString aText = andTerms > 1 ? u'(' + a + u')' : a;
    // an or term widens the whole condition, never a query's own WHERE terms
    if (!o.isEmpty()) {
        if (a.isEmpty()) return QStringLiteral(" AND (") + o + u')';
        return QStringLiteral(" AND (") + aText + QStringLiteral(" OR ") + o + u')';
    }
    return a.isEmpty() ? QString() : QStringLiteral(" AND ") + aText;
}

TFilterRun FilterGridRows(TStringGrid& Grid, const TFilterSpec& Spec, bool Invert, bool Active, bool& WasFiltered)
{
    TFilterRun run;
    if (Grid.RowCount() <= 2 || Spec.Terms.isEmpty() || !Active) {
        if (WasFiltered) Grid.SetRowHeightDefault(Grid.RowHeightDefault());
        WasFiltered = false;
        return run;
    }
    run.Acts = true;
    WasFiltered = true;
    const int needed = std::max(1, Spec.AndCount);
    const int terms = int(Spec.Terms.size());
    const QString crlf = QStringLiteral("\r\n");
    QStringList needles;
    for (const TFilterTerm& t : Spec.Terms) {
        switch (t.Method) {
        case fmStartsWith: needles << crlf + t.Text; break;
        case fmEndsWith: needles << t.Text + crlf; break;
        case fmEquals: needles << crlf + t.Text + crlf; break;
        default: needles << t.Text; break;
        }
    }
    const int def = Grid.RowHeightDefault();
    Grid.BeginUpdate();
    for (int r = 1; r < Grid.RowCount(); ++r) {
        QString text = crlf;
        for (const QString& c : Grid.RowList(r)) text += c + crlf;
        text = RemoveSpaces(text).toUpper();
        int score = 0;
        for (int i = 0; i < terms; ++i) {
            const int at = int(text.indexOf(needles[i]));
            const bool found = at >= 0;
            if (found && run.Column < 0) {
                // the cell of the match: the line breaks up to its first character
                const int col = int(QStringView(text).left(at + 1).count(u'\r')) - 1;
                run.Column = std::clamp(col, 0, Grid.ColCount() - 1);
            }
            const int logic = Spec.Terms[i].Logic;
            if (logic == ftAnd && found) ++score;
            else if (logic == ftAndNot && !found) ++score;
            else if (logic == ftOr && found) {
                score += terms;
                break;
            }
        }
        const bool show = (score >= needed) != Invert;
        const int h = show ? def : 0;
        if (Grid.RowHeights(r) != h) Grid.SetRowHeights(r, h);
    }
    Grid.EndUpdate();
    run.Condition = FilterConditionText(Spec, Invert);
    if (run.Column >= 0)
        run.Condition.replace(FilterColPlaceholder, QuoteIdent(Grid.Cells(run.Column, 0), false, true));
    return run;
}

bool FilterRunGoesOn(int& fFilterWaiting, int RowCount, int& DelayMs)
{
    DelayMs = 0;
    if (fFilterWaiting <= 0 && RowCount > 500) {
        fFilterWaiting = 1;
        DelayMs = RowCount / 5;
    }
    if (fFilterWaiting == 1) return false;
    fFilterWaiting = 0;
    return true;
}

bool DeferredFilterGoesOn(int& fFilterWaiting)
{
    if (fFilterWaiting == 1) {
        fFilterWaiting = 2;
        return true;
    }
    fFilterWaiting = 0;
    return false;
}

QString SchemaPrefix(const QString& Schema)
{
    if (Schema.isEmpty() || Schema.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0) return QString();
    if (Schema.compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0) return QStringLiteral("temp.");
    return QuoteIdent(Schema) + u'.';
}

namespace {
// A condition without its leading "AND" or "OR " and the blanks after it.
QString withoutConnector(const QString& Condition)
{
    return Condition.mid(3).trimmed();
}
}  // namespace

TFilterInsert InsertFilterCondition(const QString& Text, int SelStart, int SelLength, const QString& Condition,
                                    const QString& Table, const QString& Schema)
{
    TFilterInsert r;
    QString s = Text;
    int pos = std::clamp(SelStart, 0, int(s.size()));
    if (SelLength > 0) s.remove(pos, SelLength);
    r.Text = s;
    r.Caret = pos;
    const QString cond = Condition.trimmed();
    if (cond.isEmpty()) return r;

    if (s.trimmed().isEmpty()) {
        const QString head = QStringLiteral("SELECT * FROM ") + SchemaPrefix(Schema) + QuoteIdent(Table) +
                             QStringLiteral(" WHERE ") + withoutConnector(cond);
        r.Text = head + u';';
        r.Caret = int(head.size()) + 1;
        r.Changed = true;
        return r;
    }
    const QString where = QStringLiteral("WHERE ");
    const qsizetype one = s.indexOf(QLatin1String("WHERE 1 "), 0, Qt::CaseInsensitive);
    if (one >= 0) {
        s.remove(one + where.size(), 2);
        pos = int(one + where.size());
    }
    QString ins = cond;
    const qsizetype w = s.indexOf(where, 0, Qt::CaseInsensitive);
    if (w < 0) {
        ins = where + withoutConnector(cond);
        pos = int(s.size());
    } else {
        const int end = int(w + where.size());
        if (pos <= end) {
            ins = withoutConnector(cond);
            pos = end;
        } else if (pos <= end + 3) {
            ins = withoutConnector(cond);
        }
    }
    // inserted before: the condition, with or without its connector, is in the text
    if (s.contains(withoutConnector(cond))) return r;
    pos = std::min(pos, int(s.size()));
    const QString before = s.left(pos).trimmed();
    r.Text = before + u' ' + ins + u' ' + s.mid(pos).trimmed();
    r.Caret = int(before.size()) + 1 + int(ins.size()) + 1;
    r.Changed = true;
    return r;
}

int FindRowInGrid(const TStringGrid& Grid, const QString& Needle, int Current)
{
    const QString n = Needle.trimmed().toUpper();
    const int rows = Grid.RowCount();
    if (rows <= 1 || n.isEmpty()) return -1;
    const int start = std::clamp(Current, 0, rows - 1);
    auto matches = [&](int r) {
        if (Grid.RowHeights(r) < 5) return false;
        return Grid.RowList(r).join(QLatin1String("\r\n")).trimmed().toUpper().contains(n);
    };
    for (int r = start + 1; r < rows; ++r)
        if (matches(r)) return r;
    for (int r = 1; r <= start; ++r)
        if (matches(r)) return r;
    return -1;
}
