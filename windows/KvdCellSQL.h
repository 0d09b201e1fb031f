#pragma once
// The results grid's cell and row statements (shown and run) and the references text of a
// table column.
#include "KvdResultsCopy.h"
#include "TStringList.h"

#include <QList>
#include <QString>
#include <QStringList>

class TSQLite3Database;

namespace KvdCellSQL {
// S trimmed, then every trailing "," removed with the blanks before it.
QString TrimTrailingCommas(const QString& S);

// Which indexes and triggers use a column, in sentences. Fields: the table's columns;
// RefCells[i]: the references cell of Fields[i] (index names; UPDATE OF triggers; other
// triggers, each name followed by ", "). ColIndex < 0 looks ColName up (case-blind).
// Empty when the column is unknown or used by none.
QString ColumnReferences(int ColIndex, const QString& ColName, const TStringList& Fields,
                         const QStringList& RefCells);

// A plain decimal number (sign, digits, fraction, exponent) once its blanks are removed.
bool IsNumberText(const QString& V);
// NULL (trimmed, any case), the number without blanks, or an SQL string.
QString ValueText(const QString& V);

struct TCellKey {
    QString Name;          // key column
    TEditValue Value;      // its value in the row, as SQLite returned it
};

// The menu's cell and row, read for the statements: only the columns that come from the
// table are named, each once.
struct TCellRow {
    QString Schema, Table;
    QList<TCellKey> Keys;
    bool HasRow = false;   // header and row parse to the same number (above 1) of fields
    QStringList Columns, Values;
    QString Field;         // the context column of Table; empty when it is not one
    QString Val;           // the cell's text
};
// KeyNames: the table's key columns, in order (the names the menu's key lines start with).
TCellRow CellRowOf(const TResultsMenuRes& M, const QStringList& KeyNames);

// R and W: the table reference and the key condition.
QString TableRef(const TCellRow& Row);
QString KeyCondition(const TCellRow& Row, bool Marked = false);

// Row statements; Marked wraps the first value in the editor's selection markers. Empty
// when the row lacks what they need.
QString RowUpdateSQL(const TCellRow& Row, bool Marked);
QString RowInsertSQL(const TCellRow& Row, bool Marked);
QString RowDeleteSQL(const TCellRow& Row, bool Marked);
// UPDATE of the context column to the typed value.
QString ValueUpdateSQL(const TCellRow& Row, const QString& NewValue, bool Marked);
// The value commands shown: SELECT of the field (Tag 10), its UPDATE (11).
QString ValueSelectSQL(const TCellRow& Row);
QString ValueShowUpdateSQL(const TCellRow& Row);
// The grouped count of the field's values; Limit: the query row-limit clause.
QString UniqueValuesSQL(const TCellRow& Row, const QString& Limit, bool Marked);
QString TableRenameSQL(const TCellRow& Row);
QString TableDropSQL(const TCellRow& Row);

// ---- the act commands, run on the connection ----
enum class TCellAct { EditValue, Duplicate, Remove };
// Finds the row by its key cells (exactly one must answer) and writes it by the key values
// that row holds, changing exactly one row, all in one savepoint. False with Error set
// (and nothing changed) otherwise.
bool RunCellAct(TSQLite3Database& DB, TCellAct Act, const TCellRow& Row, const QString& NewValue,
                QString& Error);
}  // namespace KvdCellSQL
