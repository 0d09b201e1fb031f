/*
 * Gathers what is displayed about one table or view over an open SQLite connection and returns it
 * as plain strings and small records. ReadTablePage first asks ObjectKind what the name stands
 * for, and that answer picks the table or the view reader; a name that is neither yields a page
 * without rows. The catalogue look-ups share masterQuery for the statement text and rowsOf for
 * binding and stepping, while the row count goes through QueryRowsToLines with the caller's ports.
 * No state is kept between calls.
 */
#include "KvdTablePage.h"

#include "KvdSQLTemplates.h"
#include "KvdTableCells.h"
#include "KvdViewLayout.h"
#include "StdSQLite3Schema.h"

#include "StdToolsText.h"

#include <sqlite3.h>

namespace KvdTablePage {
namespace {
// Every row of a look-up with bound text parameters; NULL reads as empty. False when it fails.
bool rowsOf(TSQLite3Database& DB, const QString& SQL, const QStringList& Params, QList<QStringList>& Rows)
{
    Rows.clear();
    std::unique_ptr<TSQLite3Statement> st = DB.Prepare(SQL);
    if (!st) return false;
    // SQLite numbers bound parameters from 1, so Params[0] fills ?1.
    for (int i = 0; i < Params.size(); ++i) st->BindText(i + 1, Params[i]);
    const int n = st->ColumnCount();
    int rc;
    while ((rc = st->Step()) == SQLITE_ROW) {
        QStringList r;
        for (int c = 0; c < n; ++c) r.append(st->ColumnText(c));
        Rows.append(r);
    }
    // The loop also ends on an error, and only SQLITE_DONE proves that the rows are complete.
    // After False, Rows may still hold those read before the failure.
    return rc == SQLITE_DONE;
}

QString masterQuery(const QString& Schema, const char* Columns, const char* Where)
{
    // Columns and Where go into the statement as raw SQL, so callers pass fixed text and bind
    // names through ?1.
    return QStringLiteral("SELECT ") + QLatin1String(Columns) + QStringLiteral(" FROM ") + MasterTableFor(Schema) +
           QStringLiteral(" WHERE ") + QLatin1String(Where) + u';';
}

} // namespace

QString ObjectKind(TSQLite3Database& DB, const QString& Table, const QString& Schema)
{
    QList<QStringList> kind;
    // '' is a name too: the look-up decides
    if (!rowsOf(DB, masterQuery(Schema, "type", "name = ?1 AND type IN ('table', 'view') LIMIT 1"), {Table}, kind) ||
        kind.isEmpty())
        return QStringLiteral("okColumn");
    return kind[0][0] == QLatin1String("view") ? QStringLiteral("okView") : QStringLiteral("okTable");
}

TTablePage ReadTablePage(TSQLite3Database& DB, const QString& Table, const QString& Schema,
                         KvdViewLayout::TViewClassBudget* Budget)
{
    TTablePage p;
    p.Kind = ObjectKind(DB, Table, Schema);
    if (p.Kind == QLatin1String("okTable")) {
        TTableLayout& L = p.Layout;
        if (!KvdTableLayout::convDBTableToLayout(&DB, Schema, Table, L)) {
            // The second reader is tried only after the first fails. If it fails too, the layout
            // is reset so that no half-filled columns reach the loop below; Refused is set either
            // way.
            if (!KvdTableLayout::convDBTableToLayoutXInfo(&DB, Schema, Table, L)) L = TTableLayout();
            p.Refused = true;
        }
        for (int i = 0; i < L.Cols.size(); ++i) {
            p.Rows.append(KvdTableCells::TableRowCells(L, i));
            p.Fields.append(L.Cols[i].fName);
        }
        p.OtherConstraints = KvdTableCells::HasOtherConstraints(L);
        p.PriKey = DB.GetPrimaryKeyFields(Table, Schema);
    } else if (p.Kind == QLatin1String("okView")) {
        TViewLayout v;
        KvdViewLayout::TViewClassBudget own;
        // When either read fails, Kind stays okView and the page simply has no rows.
        if (KvdViewLayout::readView(&DB, Table, Schema, v) && KvdViewLayout::readViewFields(&DB, v, Budget ? Budget : &own))
            for (int i = 0; i < v.vCols.size(); ++i) {
                // value(i) gives an empty type where vTypes is shorter than vCols.
                p.Rows.append(KvdTableCells::ViewRowCells(i, v.vCols[i], v.vTypes.value(i)));
                p.Fields.append(v.vCols[i]);
            }
    }
    return p;
}

bool ReadObjects(TSQLite3Database& DB, const QString& Table, const QString& Schema, QList<QStringList>& Rows)
{
    if (!rowsOf(DB, masterQuery(Schema, "\"type\", \"name\", \"sql\"", "\"tbl_name\"=?1"), {Table}, Rows)) return false;
    for (QStringList& r : Rows) {
        r[2].replace(u'\r', u' ');
        r[2].replace(u'\n', u' ');
    }
    // Added after the line-break pass, so even a table without objects gives one row.
    Rows.prepend({QStringLiteral("-"), QStringLiteral("DB Object Name and Definition"), QStringLiteral("sql")});
    return true;
}

TRowCount CountRows(TSQLite3Database& DB, const QString& Table, const QString& Schema, const TQueryPorts& Ports)
{
    TRowCount r;
    if (Ports.Notice) Ports.Notice();
    TQueryRows rows;
    const QString sql =
        QStringLiteral("SELECT count(*) FROM ") + KvdSQLTemplates::QualifiedName(Schema, Table, true) + u';';
    // Lines[1] is read below, so a result of fewer than two lines counts as a failure.
    if (!QueryRowsToLines(DB, sql, -1, rows, Ports) || rows.Lines.Count() < 2) {
        r.Message = QStringLiteral("Error counting rows: ") + DB.LastError();
        return r;
    }
    r.Ok = true;
    r.N = StrToInt64Safe(rows.Lines[1]);
    r.Message = KvdTableCells::RowCountMessage(Table, r.N);
    r.Cached = RowCountText(r.N);
    return r;
}

QString ColumnMetaNotice(TSQLite3Database& DB, const QString& Table, const QString& Schema, const QString& Field,
                         bool& Ok)
{
    const TSQLiteColumnMetaData m = DB.ColMetaData(Table, Field, Schema);
    Ok = m.isValidTable;
    if (!Ok) return QStringLiteral("Request Error: ") + DB.LastError();
    return KvdTableCells::ColumnMetaText(m);
}

QString RowCountKey(const QString& Schema, const QString& Table, const QString& What)
{
    const QString s = Schema.trimmed();
    // A blank schema and "main" share one key: table t with What "RowCount" gives "TtRowCount",
    // while schema aux gives "Taux.tRowCount".
    if (s.isEmpty() || SameName(s, QStringLiteral("main"))) return u'T' + Table + What;
    return u'T' + s + u'.' + Table + What;
}

} // namespace KvdTablePage
