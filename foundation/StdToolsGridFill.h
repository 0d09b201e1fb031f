#pragma once
// Filling a string grid from result text without a copy of the whole text.
#include <QByteArrayView>
#include <QList>
#include <QStringList>
#include "TStringGrid.h"

// SplitDelimitedLine over one line of UTF-8 text with an ASCII delimiter: the fields it
// gives for the decoded line, each decoded on its own. Items is replaced.
int SplitDelimitedUtf8(QByteArrayView Line, QStringList& Items, char Delim);
// Rows of fields into the grid as CSVToGrid puts parsed lines: at least two columns, short
// rows padded, the rows replaced in one step. No rows leave the grid as it is.
void CellsToGrid(TStringGrid& Grid, QList<QStringList> Rows);
