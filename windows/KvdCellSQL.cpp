#include "KvdCellSQL.h"
#include "StdToolsLists.h"
#include "StdToolsText.h"

namespace KvdCellSQL {

QString TrimTrailingCommas(const QString& S)
{
    QString r = S.trimmed();
    while (r.endsWith(u',')) r = r.left(r.size() - 1).trimmed();
    return r;
}

QString ColumnReferences(int ColIndex, const QString& ColName, const TStringList& Fields,
                         const QStringList& RefCells)
{
    if (ColIndex < 0) {
        const QString name = ColName.trimmed();
        if (!name.isEmpty()) ColIndex = FindStrIndex(name, Fields, false, 0, 0);
    }
    if (ColIndex < 0 || ColIndex >= Fields.Count()) return QString();
    const QString C = Fields[ColIndex];
    TStringList parts;
    DelimStrToStrings(RefCells.value(ColIndex), parts, u';', true);
    while (parts.Count() < 3) parts.Add(QString());
    struct Kind { const char* phrase; const char* one; const char* many; };
    static const Kind kinds[] = {{"' forms part of ", "Index", "Indices"},
                                 {"' is an initiator for ", "Trigger", "Triggers"},
                                 {"' is referenced by ", "Trigger", "Triggers"}};
    QString refs;
    for (int k = 0; k < 3; ++k) {
        const QString part = parts[k];
        if (part.trimmed().isEmpty()) continue;
        QString N = u'"' + TrimTrailingCommas(part) + u'"';
        const bool plural = N.contains(u',');
        if (plural) {
            ReplaceAllStr(N, QStringLiteral(","), QStringLiteral("'\rand '"));
            ReplaceAllStr(N, QStringLiteral("' "), QStringLiteral(" "));
        }
        const QString sentence = u'\'' + C + QString::fromLatin1(kinds[k].phrase) +
                                 QString::fromLatin1(plural ? kinds[k].many : kinds[k].one) + u' ' + N;
        refs = refs.isEmpty() ? sentence : refs + QStringLiteral(".\r\r") + sentence;
    }
    return refs;
}

}  // namespace KvdCellSQL
