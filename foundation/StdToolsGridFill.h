#pragma once
// Filling a string grid from result text without a copy of the whole text.
#include <QByteArrayView>
#include <QList>
#include <QStringList>
#include <vector>
#include "TGridRows.h"
#include "TStringGrid.h"

// The fields SplitDelimitedLine gives for one line of UTF-8 text with an ASCII delimiter, as
// byte spans of the line. Fields is replaced.
void ScanDelimitedUtf8(QByteArrayView Line, char Delim, std::vector<TGridRows::TUtf8Field>& Fields);
// Those fields, each decoded on its own. Items is replaced.
int SplitDelimitedUtf8(QByteArrayView Line, QStringList& Items, char Delim);
// Those fields as one more row of Rows.
void AppendDelimitedUtf8(TGridRows& Rows, QByteArrayView Line, char Delim);
// Rows of fields into the grid as CSVToGrid puts parsed lines: at least two columns, short
// rows padded, the rows replaced in one step. No rows leave the grid as it is.
void CellsToGrid(TStringGrid& Grid, TGridRows Rows);
