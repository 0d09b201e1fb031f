#pragma once
// The results menu's context record, read from the grid, and the text shapes its copy
// commands put on the clipboard.
#include "KvdQueryRun.h"
#include "StdSQLite3.h"
#include "TStringGrid.h"
#include "TStringList.h"

#include <QList>
#include <QString>
#include <QStringList>

struct TResultsMenuRes {
    int ACol = -1, ARow = -1;
    int LineNoIdx = -1;         // 0 with the line-number column shown, else -1
    QString sSchema, sTable;
    QString sPKeys;             // key=value CR LF per key column; empty without value actions
    QStringList KeyCols;        // the key columns of sPKeys, in order
    QList<TEditValue> KeyValues;  // their values in the context row, as SQLite returned them
    QString sField, sVal;
    TStringList sRow;           // the header and the context row as CSV lines
    TStringList sCol;           // the context column from row 0 down
    TStringList sColOrigins;    // per grid column: the column of sTable it comes from, or empty
    QString sFieldOrigin;       // the same for the context column
    bool CopyValue = false, CopyRow = false, CopyCol = false;
    bool TableActions = false, RowActions = false, ValueActions = false;
    QString CopyValueCaption = QStringLiteral("[No Selection]");
    QString ValueItemCaption, SortCaption, TableItemCaption, RowItemCaption;
};

// What the fill knew of a result, kept beside the grid while its columns are dragged and
// its rows sorted: the result's own columns and rows, where each column comes from, and the
// key values of each row.
struct TResultFacts {
    int Cols = 0, Rows = 0;            // result columns ("No" counted) and data rows
    bool Cut = false;                  // the fill stopped at the screen cap
    QList<TColumnOrigin> Origins;      // per result column
    QList<bool> OneRead;               // per result column: its table is read once
    TResultKeys Keys;
    QList<int> GridCols;               // per grid column: the result column shown, -1 for none;
                                       // empty: column c shows result column c
    QList<int> RowOrder;               // per grid data row from 1: the result row it shows;
                                       // empty: in order

    int ResultCol(int GridCol) const;
    qsizetype ResultRow(int GridRow) const;   // -1 outside the result's rows
    TColumnOrigin OriginOf(int GridCol) const;
    bool OneReadOf(int GridCol) const;
    std::optional<TEditValue> KeyValue(int GridCol, int GridRow) const;
    // The grid columns that show the result, in grid order.
    QList<int> ShownCols() const;
    // The grid moved a column (TStringGrid::MoveColumn) or put its rows from FromRow on in
    // Order (ReorderGridRows).
    void MoveColumn(int From, int To, int GridColCount);
    void OrderRows(int FromRow, const QList<int>& Order);
};
// The facts of a fill; the origins, reads and keys are taken from Rows.
TResultFacts ResultFactsOf(TQueryRows& Rows);
// The shown result back in the fill's order of columns and rows, header first.
QList<QStringList> ResultCellsOf(const TStringGrid& Grid, const TResultFacts& Facts);
// The result's cells (ResultCellsOf) with the "No" column (numbered from 1) put first or taken
// away; the facts follow, in the fill's order.
void SetLineNoColumn(QList<QStringList>& Cells, TResultFacts& Facts, bool On);

// What the grid cannot tell: the window's table, its key columns and the fill's facts.
struct TResultsMenuCtx {
    bool LineNos = false;
    QString Schema, Table;
    QStringList KeyNames;               // the current table's primary-key columns
    TResultFacts Facts;
};

// Per grid column: the column of Table that it shows (empty schema read as "main", names
// ASCII case-blind), else empty.
TStringList ColumnOriginsOf(const TResultFacts& Facts, int GridCols, const QString& Schema, const QString& Table);
// The key columns a comma list names (CSV, quoted names unquoted), exactly as stored.
QStringList KeyNamesOfLabel(const QString& Label);
TResultsMenuRes PrepareMenuRes(const TStringGrid& Grid, int ACol, int ARow, const TResultsMenuCtx& Ctx);

// Copy this Row (Tags 0-9), Copy this Column (0-2, 10-14) and Copy the Header (0, 2, 10-14).
QString RowCopyText(int Tag, const TStringList& sRow);
QString ColumnCopyText(int Tag, const TStringList& sCol);
QString HeaderCopyText(int Tag, const TStringGrid& Grid, const QString& sField);
// Values joined for the list Tags 10-14.
QString QuotedValuesText(int Tag, const TStringList& Values);

// The result's own rows as CSV lines: the grid columns Cols (or the first Cols) of the header
// and Rows data rows, never the blank row or the extra column the grid keeps for the view.
TStringList ResultCSVLines(const TStringGrid& Grid, const QList<int>& Cols, int Rows);
TStringList ResultCSVLines(const TStringGrid& Grid, int Cols, int Rows);
// The full-set copy of those rows and columns: the rows of height above 4, each cell quoted
// as CopyGridToClipboard quotes it, joined by Separator, rows ended by CR LF.
QString ResultClipboardText(const TStringGrid& Grid, const QList<int>& Cols, int Rows, const QString& Separator);
// The first n grid columns.
QList<int> FirstCols(int n);
// The whole result as an XML (Tag 1) or JSON (Tag 2) document; empty when it fails.
QString ResultDocument(int Tag, const TStringList& Lines);

// The dialect picked by an answer of the format prompt.
TSQLiteExportLanguage DialectOfAnswer(const QString& Answer);
