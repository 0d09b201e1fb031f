/*
 * Plain string work that proposes names; only the view name is tested against existing ones,
 * through a callback.
 */
#include "KvdResultsNames.h"

#include "StdToolsText.h"

QString ResultTableProposal(const QString& TableName)
{
    // The search starts at index 1, so "_Result" itself still becomes "_Result_Result1".
    if (TableName.indexOf(QStringLiteral("_Result"), 1) > 0) return TableName;
    return TableName + QStringLiteral("_Result1");
}

QString GridTableProposal(const QString& TableName)
{
    return IncTrailingNumber(TableName, 1, 0, 2);
}

QString ViewNameProposal(const QString& TableName, const std::function<bool(const QString&)>& ViewExists)
{
    QString name = TableName + QStringLiteral("_View_1");
    // a bounded walk: a lookup that always answers yes cannot hang the window
    for (int i = 0; ViewExists && i < 100000 && ViewExists(name); ++i) name = IncTrailingNumber(name, 1, 0, 1);
    if (name.startsWith(u'.')) name.remove(0, 1);
    const qsizetype dot = name.indexOf(u'.');
    // Only the first dot stays as schema separator: "aux.a.b_View_1" becomes "aux.a_b_View_1".
    if (dot > 0) name = name.left(dot + 1) + name.mid(dot + 1).replace(u'.', u'_');
    while (name.contains(QStringLiteral("__"))) name.replace(QStringLiteral("__"), QStringLiteral("_"));
    return name;
}
