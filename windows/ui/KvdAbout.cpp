#include "KvdAbout.h"

#include "KvdSQLDocIndex.h"
#include "StdTools.h"

void OpenSQLDocPage(const QString& Row)
{
    QString url;
    MakeSQLDocURL(Row, url);
    if (!url.isEmpty()) ShellOpen(url, QString(), 1, QString());
}

void OpenDocSearch(const QString& Text)
{
    QString url;
    MakeDocSearchURL(Text, url);
    if (!url.isEmpty()) ShellOpen(url, QString(), 1, QString());
}
