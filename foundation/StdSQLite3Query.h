#pragma once
// Splitting of one CSV line into fields, shared by the single-record queries and the
// bonded execution.
#include <QString>
#include <QStringList>
#include "TStringList.h"

// Splits Line at Delim into Items (existing items are overwritten in place, surplus ones
// deleted) and returns the number of fields. Leading spaces of a field are skipped, trailing
// ones kept; a field may be enclosed in double quotes, doubled quotes standing for one.
int SplitCSVFields(const QString& Line, TStringList& Items, QChar Delim);

namespace StdSQLite3Query {
// The fields of one line by the rules above.
QStringList SplitCSVLine(QStringView Line, QChar Delim);
}  // namespace StdSQLite3Query
