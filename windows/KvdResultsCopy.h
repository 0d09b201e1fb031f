#pragma once
// The results menu's context record, read from the grid, and the text shapes its copy
// commands put on the clipboard.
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

// What the grid cannot tell: the window's table, its key columns and the fill's origins.
struct TResultsMenuCtx {
    bool LineNos = false;
    QString Schema, Table;
    QStringList KeyNames;               // the current table's primary-key columns
    QList<TColumnOrigin> Origins;       // per grid column, from the fill
};

// The column of Table that each origin names (empty schema read as "main", names case-blind).
TStringList ColumnOriginsOf(const QList<TColumnOrigin>& Origins, int Cols, const QString& Schema,
                            const QString& Table);
// The key columns a comma list names (CSV, quoted names unquoted), exactly as stored.
QStringList KeyNamesOfLabel(const QString& Label);
TResultsMenuRes PrepareMenuRes(const TStringGrid& Grid, int ACol, int ARow, const TResultsMenuCtx& Ctx);

// Copy this Row (Tags 0-9), Copy this Column (0-2, 10-14) and Copy the Header (0, 2, 10-14).
QString RowCopyText(int Tag, const TStringList& sRow);
QString ColumnCopyText(int Tag, const TStringList& sCol);
QString HeaderCopyText(int Tag, const TStringGrid& Grid, const QString& sField);
// Values joined for the list Tags 10-14.
QString QuotedValuesText(int Tag, const TStringList& Values);

// The result's own rows as CSV lines: Cols columns of the header and Rows data rows, never
// the blank row or the extra column the grid keeps for the view.
TStringList ResultCSVLines(const TStringGrid& Grid, int Cols, int Rows);
// The whole result as an XML (Tag 1) or JSON (Tag 2) document; empty when it fails.
QString ResultDocument(int Tag, const TStringList& Lines);

// The dialect picked by an answer of the format prompt.
TSQLiteExportLanguage DialectOfAnswer(const QString& Answer);
