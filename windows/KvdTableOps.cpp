#include "KvdTableOps.h"

namespace KvdTableOps {

// ---- rebuild inputs (alter, add column) ----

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
