#include "KvdTableOps.h"

#include "KSqlLex.h"
#include "StdSQLite3.h"
#include "StdSQLite3Schema.h"
#include "StdToolsText.h"
#include <QRegularExpression>

namespace KvdTableOps {

// ---- rebuild inputs (alter, add column) ----

namespace {

// The text after "CREATE [TEMP] TABLE [IF NOT EXISTS] [schema.]name", without the closing ";".
QString CreateTableTail(const QString& create)
{
    const TSqlText t(create);
    const int n = int(t.Sig.size());
    int i = 0;
    if (i < n && t.Sig[i].is("CREATE")) ++i;
    if (i < n && (t.Sig[i].is("TEMP") || t.Sig[i].is("TEMPORARY"))) ++i;
    if (i >= n || !t.Sig[i].is("TABLE")) return QString();
    ++i;
    if (i + 2 < n && t.Sig[i].is("IF") && t.Sig[i + 1].is("NOT") && t.Sig[i + 2].is("EXISTS")) i += 3;
    if (i < n && t.Sig[i].isName()) ++i;
    if (i + 1 < n && t.Sig[i].isPunct(u'.') && t.Sig[i + 1].isName()) i += 2;
    if (i >= n || !t.Sig[i].isPunct(u'(')) return QString();
    int last = n - 1;
    if (t.Sig[last].isPunct(u';')) --last;
    return t.rawSpan(i, last);
}

}  // namespace

TRebuildInputs RebuildInputs(const QString& Schema, const QString& Table, TTableLayout L, int OldCount)
{
    TRebuildInputs in;
    in.Schema = Schema;
    in.Table = Table;
    in.N = OldCount;
    if (L.tblName != Table) in.NewName = L.tblName;
    // The script names the schema; the table's own name is replaced by the rebuild's.
    L.dbName = Schema.isEmpty() ? QStringLiteral("main") : Schema;
    L.OldName = L.tblName;
    L.dropExisting = L.ifNotEx = false;
    for (const TFieldLayout& c : L.Cols) {
        in.Targets.append(c.fName);
        in.Sources.append(c.OldName);
        in.SourceExprs.append(c.OldName.isEmpty() ? DefaultLiteral(c.fDefVal) : QString());
        if (!c.OldName.isEmpty()) ++in.M;
    }
    QStringList statements;
    StdSQLite3Split::ReduceToStatements(KvdTableLayout::convTableLayoutToSQL(L, false), statements, false);
    in.CreateTail = CreateTableTail(statements.value(0));
    if (in.CreateTail.isEmpty()) {
        in.Error = statements.value(0).trimmed();
        if (in.Error.isEmpty()) in.Error = QStringLiteral("Table has Zero columns");
        return in;
    }
    for (int i = 1; i < statements.size(); ++i) {
        const TSqlText t(statements[i]);
        if (!t.Sig.isEmpty() && t.Sig[0].is("CREATE")) in.PostStatements.append(statements[i].trimmed());
    }
    return in;
}

TRebuildRequest RebuildRequest(const TRebuildInputs& In)
{
    TRebuildRequest r;
    r.Schema = In.Schema;
    r.TableName = In.Table;
    r.NewName = In.NewName;
    r.CreateTail = In.CreateTail;
    r.NewColumns = In.Targets;
    r.OldColumns = In.Sources;
    r.SourceExprs = In.SourceExprs;
    r.PostStatements = In.PostStatements;
    return r;
}

QString DefaultLiteral(const QString& fDefVal)
{
    const QString v = fDefVal.trimmed();
    if (v.isEmpty()) return QStringLiteral("''");
    static const char* const bare[] = {"NULL", "CURRENT_TIMESTAMP", "CURRENT_DATE", "CURRENT_TIME", "TRUE", "FALSE"};
    for (const char* b : bare)
        if (v.compare(QLatin1String(b), Qt::CaseInsensitive) == 0) return v;
    const QChar f = v.at(0);
    if (f == u'"' || f == u'\'' || f == u'(' || f == u'[' || f == u'`') return v;
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (IsNumericStr(v) && number.match(v).hasMatch()) return v;
    return QuoteSQLText(v);
}

QString AdjustedColumnName(const QString& Answer)
{
    QString s = RemoveWhiteSpace(Answer.trimmed());
    s.remove(u'"');
    s.remove(u'\'');
    s.remove(u'`');
    for (QChar& c : s)
        if (c == u' ' || c == u'.' || c == u',') c = u'_';
    while (s.contains(QLatin1String("__"))) s.replace(QLatin1String("__"), QLatin1String("_"));
    return s;
}

QString ProposedColumnName(const QString& Answer, const QStringList& Existing)
{
    QString s = AdjustedColumnName(Answer);
    if (s.isEmpty()) return s;
    while (Existing.contains(s, Qt::CaseInsensitive)) s = IncTrailingNumber(s, 1, 0, 2);
    return s;
}

int InsertNewColumn(TTableLayout& L, const QString& CurCol, const QString& Name, const QString& Type,
                    const QString& DefVal, const QString& Comment)
{
    TFieldLayout c;
    c.fName = Name;
    c.fType = Type;
    c.fDefVal = DefVal;
    c.fComment = Comment;
    c.allowNull = DefVal.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0;
    c.isAscend = true;
    int at = int(L.Cols.size());
    for (int i = 0; i < L.Cols.size(); ++i)
        if (L.Cols[i].fName.compare(CurCol, Qt::CaseInsensitive) == 0) {
            at = i + 1;
            break;
        }
    L.Cols.insert(at, c);
    return at;
}

QString NewColumnDefault(const QString& Answer)
{
    const QString v = Answer.trimmed();
    if (v.compare(QLatin1String("CURRENT_TIMESTAMP"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("(datetime('Now','localtime'))");
    return v;
}

// ---- table operations (copy, drop, empty, rename, new tables) ----

// ---- column, index and trigger commands ----

}  // namespace KvdTableOps
