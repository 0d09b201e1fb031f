#include "KvdPKeyLayout.h"
#include "KvdTableLayout.h"
#include "KSqlLex.h"
#include "StdSQLite3Schema.h"
#include "KvdFold.h"
#include <exception>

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
        out += k.iKeyKind == 0 ? QStringLiteral("PRIMARY KEY") : QStringLiteral("UNIQUE");
        out += QStringLiteral(" (") + items.join(QStringLiteral(", ")) + u')';
        return out + KvdPKeyLayout::conflictAndComment(k);
    } catch (const std::exception&) {
        return QString();
    }
}
