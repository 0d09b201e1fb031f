#include "StdSQLite3Query.h"
#include "StdTools.h"

namespace StdSQLite3Query {

QStringList SplitCSVLine(QStringView line, QChar delim)
{
    TStringList items;
    SplitDelimitedLine(line.toString(), items, delim);
    return items.ToQStringList();
}

}  // namespace StdSQLite3Query

// The same splitter as ParseCSVLine's, with the delimiter always given.
int SplitCSVFields(const QString& Line, TStringList& Items, QChar Delim)
{
    return SplitDelimitedLine(Line, Items, Delim);
}
