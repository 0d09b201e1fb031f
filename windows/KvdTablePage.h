#pragma once
// What the Table Structure page shows of a table or view, read on a connection: the fields
// grid rows, the key, the schema objects, the row count and a column's metadata.
#include "KvdQueryRun.h"
#include "KvdTableLayout.h"
#include "KvdViewLayout.h"
#include "StdSQLite3.h"

#include <QList>
#include <QString>
#include <QStringList>

struct TTablePage {
    QString Kind = QStringLiteral("okColumn"); // okTable, okView; okColumn: neither exists
    bool Refused = false;                      // the layout reader refused the table; its columns came from the pragma
    TTableLayout Layout;                       // a table's layout
    QList<QStringList> Rows;                   // the fields grid's data rows
    QStringList Fields;                        // the column names, for the field box
    QString PriKey;
    bool OtherConstraints = false;
    int N() const { return int(Rows.size()); }
};

struct TRowCount {
    bool Ok = false;
    qint64 N = 0;
    QString Message; // the status text
    QString Cached;  // the text kept as the table's row count
};

namespace KvdTablePage {
// okTable, okView or okColumn for the name exactly as stored in Schema.
QString ObjectKind(TSQLite3Database& DB, const QString& Table, const QString& Schema);
// A view's first row is stepped for within Budget (nullptr: one of ClassBudgetMs for this view).
TTablePage ReadTablePage(TSQLite3Database& DB, const QString& Table, const QString& Schema,
                         KvdViewLayout::TViewClassBudget* Budget = nullptr);
// The objects grid's rows: a header, then type, name and SQL (line breaks as blanks, NULL as
// empty) of each object of the table; False on failure.
bool ReadObjects(TSQLite3Database& DB, const QString& Table, const QString& Schema, QList<QStringList>& Rows);
// count(*) of the table in its schema; the notice is shown first.
TRowCount CountRows(TSQLite3Database& DB, const QString& Table, const QString& Schema, const TQueryPorts& Ports);
// The per-database setting key of a table's row count (What "RowCount") or its check time
// ("RCChecked"): "T" + table + What for main, the schema and "." before the table otherwise.
QString RowCountKey(const QString& Schema, const QString& Table, const QString& What);
// The column metadata notice's text; "Request Error: " + the error when the table is unknown.
QString ColumnMetaNotice(TSQLite3Database& DB, const QString& Table, const QString& Schema, const QString& Field,
                         bool& Ok);
} // namespace KvdTablePage
