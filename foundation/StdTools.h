#pragma once
// General utilities of the program: text and number routines, delimited text,
// string lists, the settings store and the shell services.
#include <QString>
#include <QStringList>
#include <QByteArray>
#include <QtGlobal>
#include "TStringList.h"
#include "SysUtils.h"

// ---- CSV table reader ------------------------------------------------------

struct TCSVConfigRec {
    bool Initialized = false;
    bool HeaderPresent = false;
    bool AutoFindDelimeter = true;
    bool DoubledDelim = false;
    bool KeepEmptyLines = false;
    bool KeepWhteSpace = false;
    qintptr ColCount = 0;
    qintptr RowCount = 0;
    qintptr ErrorRow = 0;
    qintptr TempI = 0;
    QChar Delimeter = QChar(0);
    QChar QuoteChar = u'"';
    QString ErrorDescr;
};

struct TCSVColumnRec {
    bool ColIsEmpty = true;
    bool ColValsAllSame = true;
    QString Header;
    QList<QString> Row;
};

struct TCSVTableRec {
    TCSVConfigRec Cfg;
    QList<TCSVColumnRec> Col;
};

void ResetCSVConfig(TCSVConfigRec& Cfg);
void ClearCSVTable(TCSVTableRec& Table);
void SetupCSVConfig(TCSVConfigRec& Cfg, bool HeaderPresent, bool KeepEmptyLines, bool KeepWhteSpace,
                    bool AutoFindDelimeter, bool DoubledDelim, QChar Delimeter, QChar QuoteChar);
// Reads delimited text (quoted fields may span lines) into Table, column by column.
// Answers the number of data rows, 0 on error (Cfg.ErrorDescr tells why).
qintptr ReadCSVTable(QString& Text, TCSVTableRec& Table);

// ---- String grid helpers ---------------------------------------------------

#include "TStringGrid.h"

void CSVToGrid(TStringGrid& Grid, const TStringList& Lines, QChar Delim);
void GridToCSV(TStringGrid& Grid, TStringList& Lines, QChar Delim);
void CSVTableToGrid(TStringGrid& Grid, const TCSVTableRec& Table, int FirstRow, int HeaderRow);
void AutoSizeGridCols(TStringGrid& Grid, int ExtraChars, int MaxWidth, bool FitToClient, bool UseDeviation,
                      bool IgnoreHeader, quint8 Margin);
void AutoSizeGrid(TStringGrid& Grid, int N);
bool SetGridColWidthsStr(TStringGrid& Grid, const QString& Spec);
void SortGridByCol(TStringGrid& Grid, bool Ascending, int FromRow, int Col, int Mode);
// The clipboard text CopyGridToClipboard puts there.
QString GridToClipboardText(const TStringGrid& Grid, const QString& Separator);
void CopyGridToClipboard(TStringGrid* Grid, const QString& Separator);
void ClearGrid(TStringGrid& Grid, bool IncludeFixed, bool KeepRowCount);

// ---- Text routines ---------------------------------------------------------

// ---- Delimited text --------------------------------------------------------

// ---- String lists ----------------------------------------------------------

// ---- Settings store --------------------------------------------------------

// ---- Shell, clipboard, run-time menus and timers ---------------------------

