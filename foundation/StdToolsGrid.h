#pragma once
// The helpers of StdTools over string grids.
#include <QString>
#include <QtGlobal>
#include "TStringGrid.h"
#include "TStringList.h"
#include "StdToolsCSV.h"

// ---- String grid helpers ---------------------------------------------------

void CSVToGrid(TStringGrid& Grid, const TStringList& Lines, QChar Delim);
void GridToCSV(TStringGrid& Grid, TStringList& Lines, QChar Delim);
void CSVTableToGrid(TStringGrid& Grid, const TCSVTableRec& Table, int FirstRow, int HeaderRow);
void AutoSizeGridCols(TStringGrid& Grid, int ExtraChars, int MaxWidth, bool FitToClient, bool UseDeviation,
                      bool IgnoreHeader, quint8 Margin);
void AutoSizeGrid(TStringGrid& Grid, int N);
bool SetGridColWidthsStr(TStringGrid& Grid, const QString& Spec);
void SortGridByCol(TStringGrid& Grid, bool Ascending, int FromRow, int Col, int Mode);
// The order SortGridByCol gives the rows from FromRow on: entry k is the row that moves to
// FromRow + k. Empty when nothing is sorted.
QList<int> GridSortOrder(const TStringGrid& Grid, bool Ascending, int FromRow, int Col, int Mode);
// Puts the rows from FromRow on in that order (cells only; heights stay by place).
void ReorderGridRows(TStringGrid& Grid, int FromRow, const QList<int>& Order);
// The text CopyGridToClipboard puts on the clipboard.
QString GridToClipboardText(const TStringGrid& Grid, const QString& Separator);
void ClearGrid(TStringGrid& Grid, bool IncludeFixed, bool KeepRowCount);
