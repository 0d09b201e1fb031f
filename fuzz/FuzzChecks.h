#pragma once
// Properties the fuzz targets check; the corpus replay test checks the same on every input.
// Each check returns '' when the input passes, else what went wrong.
#include <QByteArray>
#include <QString>
#include "StdSQLite3Split.h"

namespace FuzzChecks {

inline QString Visible(QStringView s)
{
    QString r;
    for (const QChar c : s)
        if (c.unicode() > 32) r += c;
    return r;
}

// The scanner never loses text: without comments, every visible character of the script
// comes back, in order, in the statements.
inline QString CheckSplit(const QByteArray& data)
{
    const QString sql = QString::fromUtf8(data);
    for (bool remWh : {true, false}) {
        TSQLiteStatementArray sl;
        const int n = StdSQLite3Split::ReduceToStatements(sql, sl, remWh);
        if (n == -1) {
            if (!Visible(sql).isEmpty()) return QStringLiteral("visible text reported empty");
            continue;
        }
        if (n != sl.size()) return QStringLiteral("count differs from the list");
        QString joined;
        for (const QString& s : sl) {
            if (s.isEmpty() || s.front().unicode() <= 32 || s.back().unicode() <= 32)
                return QStringLiteral("statement empty or not trimmed");
            joined += s;
        }
        if (!sql.contains(QLatin1String("--")) && !sql.contains(QLatin1String("/*")) &&
            Visible(joined) != Visible(sql))
            return QStringLiteral("text lost or changed");
    }
    const QString line = StdSQLite3Split::ReduceStatementToStr(sql);
    if (line.contains(u'\r') && !sql.contains(u'\'') && !sql.contains(u'"') && !sql.contains(u'`') &&
        !sql.contains(u'[') && !sql.contains(QLatin1String("/*")))
        return QStringLiteral("line break outside quotes in the one-line form");
    return QString();
}

}  // namespace FuzzChecks
