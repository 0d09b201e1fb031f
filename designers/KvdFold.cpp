#include "KvdFold.h"
#include "KSqlLex.h"
#include "StdToolsCSV.h"
#include "StdSQLite3Schema.h"
#include <QRegularExpression>

namespace kvdfold {

QStringList ParseCSVLine(const QString& line, QChar delim)
{
    if (line.isEmpty())
        return {};
    TStringList items;
    ::ParseCSVLine(line, items, delim);
    return items.ToQStringList();
}

QString StringsToCSVLine(const QStringList& items, QChar delim)
{
    return ::StringsToCSVLine(TStringList::FromQStringList(items), delim);
}

QString ReplaceIdent(const QString& sql, const QString& oldName, const QString& newName)
{
    if (oldName.isEmpty() || sql.isEmpty())
        return sql;
    const TSqlToks toks = SqlLex(sql);
    QString out;
    out.reserve(sql.size());
    for (const TSqlTok& t : toks) {
        if (t.Kind == TSqlTokKind::Word && t.Value.compare(oldName, Qt::CaseInsensitive) == 0)
            out += QuoteIdent(newName);
        else if (t.Kind == TSqlTokKind::QuotedName && t.Closed &&
                 t.Value.compare(oldName, Qt::CaseInsensitive) == 0) {
            const QChar q = sql.at(t.Pos);
            if (q == u'[')
                out += u'[' + newName + u']';
            else {
                QString v = newName;
                v.replace(q, QString(q) + q);
                out += q + v + q;
            }
        } else
            out += sql.mid(t.Pos, t.Len);
    }
    return out;
}

QString ReplaceNamePart(const QString& name, const QString& oldPart, const QString& newPart)
{
    if (oldPart.isEmpty())
        return name;
    if (name.compare(oldPart, Qt::CaseInsensitive) == 0)
        return newPart;
    // the old part may itself hold "_": match it at part boundaries
    QString out;
    int i = 0;
    const int n = int(name.size()), m = int(oldPart.size());
    while (i < n) {
        const bool atStart = i == 0 || name.at(i - 1) == u'_';
        if (atStart && i + m <= n && name.mid(i, m).compare(oldPart, Qt::CaseInsensitive) == 0 &&
            (i + m == n || name.at(i + m) == u'_')) {
            out += newPart;
            i += m;
            continue;
        }
        out += name.at(i++);
    }
    return out;
}

QList<QPair<QString, QString>> RenameLines(const QString& conversions)
{
    QList<QPair<QString, QString>> out;
    const QStringList lines = conversions.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString& l : lines) {
        if (l.trimmed().isEmpty())
            continue;
        const int eq = int(l.indexOf(u'='));
        if (eq < 0)
            continue;
        out.append({l.left(eq).trimmed(), l.mid(eq + 1).trimmed()});
    }
    return out;
}

// Replaces the items of a comma list equal to oldName (letter case ignored).
QString RenameListItems(const QString& list, const QString& oldName, const QString& newName)
{
    if (list.isEmpty())
        return list;
    QStringList items = ParseCSVLine(list);
    bool changed = false;
    for (QString& it : items)
        if (it.trimmed().compare(oldName, Qt::CaseInsensitive) == 0) {
            it = newName;
            changed = true;
        }
    if (!changed)
        return list;
    QStringList quoted;
    for (const QString& it : items)
        quoted.append(StringsToCSVLine({it}, u','));
    return quoted.join(list.contains(QLatin1String(", ")) ? QStringLiteral(", ") : QStringLiteral(","));
}

QString QuotedCommaList(const QStringList& items)
{
    QStringList quoted;
    for (const QString& it : items)
        quoted.append(StringsToCSVLine({it}, u','));
    return quoted.join(QStringLiteral(", "));
}

} // namespace kvdfold
