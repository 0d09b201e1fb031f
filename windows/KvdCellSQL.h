#pragma once
// The results grid's cell and row statements (shown and run) and the references text of a
// table column.
#include "TStringList.h"

#include <QString>
#include <QStringList>

namespace KvdCellSQL {
// S trimmed, then every trailing "," removed with the blanks before it.
QString TrimTrailingCommas(const QString& S);

// Which indexes and triggers use a column, in sentences. Fields: the table's columns;
// RefCells[i]: the references cell of Fields[i] (index names; UPDATE OF triggers; other
// triggers, each name followed by ", "). ColIndex < 0 looks ColName up (case-blind).
// Empty when the column is unknown or used by none.
QString ColumnReferences(int ColIndex, const QString& ColName, const TStringList& Fields,
                         const QStringList& RefCells);
}  // namespace KvdCellSQL
