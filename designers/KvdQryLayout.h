#pragma once
// The query designer's model: its grids and options as a record, the SELECT it builds, the sample
// query and the grid edits, all without a window.
#include <QList>
#include <QString>
#include <QStringList>

class TSQLite3Database;
class TStringGrid;
class TStringList;

struct TQryColumn {
    QString Name;       // row 0 of the result grid
    QString Heading;    // row 1
    QString Function;   // row 2; # stands for the column
};

struct TQryCondition {
    QString Link;        // Where, and, or
    QString Column;
    QString Assertion;   // is, is not
    QString Comparison;  // an item of QryComparisonItems
    QString Value;
};

struct TQrySort {
    bool Use = false;    // the sort box (first) or its "then by" box
    QString Column;
    bool Ascending = true;
};

struct TQryDesign {
    QString Table;
    QList<TQryColumn> Columns;
    QList<TQryCondition> Conditions;
    bool Group = false;
    QString GroupColumn;
    TQrySort Sorts[3];
    bool Limit = true;
    QString LimitText = QStringLiteral("100");
};

// The ten comparison items and the function choices, as the choice lists offer them.
QStringList QryComparisonItems();
QStringList QryFunctionItems();
QStringList QryLimitItems();

QString buildQuery(const TQryDesign& Q);
// The editor's text as the sample runs it (limited to 6 rows); empty for a blank text.
QString sampleSQL(const QString& Text);
// The sample grid's CSV lines for the editor's text: the first rows or the error rows.
void QrySampleRows(TSQLite3Database& DB, const QString& Text, TStringList& Rows);

// The grids. Result grid: column 0 labels, one column per result column, rows name,
// heading, function. Filter grid: row 0 headings, one row per condition.
void QryResetSelectGrid(TStringGrid& G);
void QryResetFilterGrid(TStringGrid& G);
void QryReadGrids(const TStringGrid& Select, const TStringGrid& Filter, TQryDesign& Q);
void QryAddSelectColumns(TStringGrid& G, const QStringList& Names);
void QryAddFilterRows(TStringGrid& G, const QStringList& Names);
void QryRemoveSelectColumn(TStringGrid& G, int Col);
void QryRemoveFilterRow(TStringGrid& G, int Row);
// A click on a link (column 0) or assertion (column 2) cell; true when it changed.
bool QryToggleFilterCell(TStringGrid& G, int Col, int Row);
