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
}  // namespace KvdTableOps

#include "StdSQLite3Schema.h"
#include "StdToolsLists.h"

#include <QRegularExpression>

namespace KvdTableOps {

QString TableRef(const QString& Schema, const QString& Table)
{
    const QString s = Schema.trimmed();
    return QuoteIdent(s.isEmpty() ? QStringLiteral("main") : s, false, true) + u'.' + QuoteIdent(Table, false, true);
}

QString DropTableSQL(const QString& Schema, const QString& Table)
{
    return QStringLiteral("DROP TABLE IF EXISTS ") + TableRef(Schema, Table) + u';';
}

QString EmptyTableSQL(const QString& Schema, const QString& Table)
{
    return QStringLiteral("DELETE FROM ") + TableRef(Schema, Table) + u';';
}

QString RenameTableSQL(const QString& Schema, const QString& Table, const QString& NewName)
{
    return QStringLiteral("ALTER TABLE ") + TableRef(Schema, Table) + QStringLiteral(" RENAME TO ") +
           QuoteIdent(NewName, false, true) + u';';
}

QString CopyCreateSQL(const QString& CreateText, const QString& Table, const QString& NewName)
{
    qsizetype start = -1, len = 0;
    // the word search trims the name, so a name with outer blanks is only found quoted
    const int p = Table == Table.trimmed() ? PosWholeWord(Table, CreateText, 12, 0, true) : 0;
    if (p > 0) {
        start = p - 1;
        len = Table.size();
        if (start > 0 && start + len < CreateText.size()) {
            const QChar o = CreateText[start - 1], c = CreateText[start + len];
            if ((o == u'"' && c == u'"') || (o == u'[' && c == u']') || (o == u'`' && c == u'`') ||
                (o == u'\'' && c == u'\'')) {
                --start;
                len += 2;
            }
        }
    } else {
        const QString q = QuoteIdent(Table, false, true);
        start = CreateText.indexOf(q, 12, Qt::CaseInsensitive);
        len = q.size();
    }
    if (start < 0) return QString();
    return CreateText.left(start) + QuoteIdent(NewName, false, true) + CreateText.mid(start + len);
}

QString CopyInsertSQL(const QString& NewName, const QStringList& Columns, const QString& Schema,
                      const QString& Table)
{
    QStringList q;
    for (const QString& c : Columns) q << QuoteIdent(c, false, true);
    const QString cols = q.join(u',');
    return QStringLiteral("INSERT INTO ") + QuoteIdent(NewName, false, true) + QStringLiteral(" (") + cols +
           QStringLiteral(") SELECT ") + cols + QStringLiteral(" FROM ") + TableRef(Schema, Table) + u';';
}

QString NewTableProposal(const QString& Template, const QStringList& MainTables)
{
    for (int n = 2;; ++n) {
        const QString c = Template + u'_' + QString::number(n);
        if (!MainTables.contains(c, Qt::CaseInsensitive)) return c;
    }
}

int ScriptNamePos(const QString& Script, const QString& Name)
{
    return PosWholeWord(Name, Script, 12, 36, true);
}

bool SkippedScriptStatement(const QString& Statement)
{
    static const QRegularExpression lead(QStringLiteral(R"(\A(?:\s+|--[^\n]*(?:\n|\z)|/\*.*?(?:\*/|\z))*)"),
                                         QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression drop(QStringLiteral(R"(\ADROP\s+(?:INDEX|TRIGGER)\s+IF\s+EXISTS\b)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QString s = Statement.mid(lead.match(Statement).capturedLength());
    return drop.match(s).hasMatch();
}

void RenameAnswered(TRenamePrompt& P, const QString& Answer, const QString& CurTable, const QString& Valid,
                    const QString& Free)
{
    if (Answer.isEmpty()) {
        P.Done = true;
        P.Name.clear();
        return;
    }
    if (Answer != CurTable) {
        P.Proposal = Free;
        if (Valid != Answer)
            P.Prompt = QStringLiteral("This table-name is not allowed - Please accept or edit the correction: ");
        else if (Free != Answer)
            P.Prompt = QStringLiteral("This table already exists - Please accept or edit the correction: ");
        else
            P.Prompt = QStringLiteral("New Table Name: ");
    }
    if (Answer == P.Proposal) {
        P.Done = true;
        P.Name = Answer;
    }
}

// ---- column, index and trigger commands ----

}  // namespace KvdTableOps
