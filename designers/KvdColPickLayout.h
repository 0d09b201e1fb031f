#pragma once
// The column grids of the index, key and foreign-key designers: one data row per column,
// row 0 the titles. On open the record's columns come first, in the record's order, the
// other columns follow in the given order; a record column is found without regard to case.
#include <QString>
#include "TStringGrid.h"
#include "TStringList.h"

namespace KvdColPick {
// The Status cell of a used column.
inline const QString sUse = QStringLiteral("  Use");
// The preview when the writer gives nothing.
inline const QString sNoColumns = QStringLiteral("-- No Selected Columns...");

// Index and key grids: Column, Status, Collation, Order ("Descending" or empty).
enum { scColumn, scStatus, scCollation, scOrder };
// A record item that names none of cols (an index expression) gets a row of its own, so that
// accepting keeps it.
void fillSortedGrid(TStringGrid& g, const TStringList& cols, const QString& fields, const QString& collates,
                    const QString& sorts);
// The used rows in grid order: the items as a comma list, collations, and "DESC" or empty.
// With indexItems, a column of cols whose name begins with "(" or a double quote is written
// quoted, so the index writer takes it for a name.
void readSortedGrid(const TStringGrid& g, const TStringList& cols, bool indexItems, QString& fields,
                    QString& collates, QString& sorts);

// Foreign-key grids: Column, References, Status. A used column without a referenced
// column of its own refers to the same name.
enum { rcColumn, rcReferences, rcStatus };
void fillRefGrid(TStringGrid& g, const TStringList& cols, const QString& ownFields, const QString& refFields);
// The rows with a referenced column, in grid order.
void readRefGrid(const TStringGrid& g, QString& ownFields, QString& refFields);

// The first data row whose Status cell is not blank, or 0.
int firstUsedRow(const TStringGrid& g, int statusCol);
} // namespace KvdColPick
