#pragma once
// The sheet import's logic: the sheet of delimited text with its header rows (header as read,
// column name, type, constraint, analysis flags), the name checks, the column analysis, the
// edit commands and the import into a new table. No window: the sheet is a TStringGrid.
#include "KvdFileImpSheet.h"
#include "StdToolsCSV.h"
#include "TStringGrid.h"
#include "TStringList.h"

#include <QString>
#include <functional>

class TSQLite3Database;

namespace KvdCSVImpSheet {
// The sheet's header rows: 0 header as read, 1 name, 2 type, 3 constraint, 4 flags.
constexpr int HeadCount = 5;

// The ports of the window: progress (Done of Total with the step's line; false cancels where a
// cancel is offered), the text prompt (empty: cancelled), the note.
struct TPorts {
    std::function<bool(qint64 Done, qint64 Total, const QString& Line)> Progress;
    std::function<QString(const QString& Caption, const QString& Prompt, const QString& Default)> AskText;
    std::function<void(const QString& Msg, const QString& Header)> Note;
};

// Parses csvData as the sheet reads it (header line, empty lines dropped, delimiter guessed from
// the first line, the double quote). False with e set on a reader error. A non-empty NullText
// reads the result CSV instead: comma, every value and line kept, quoted NULL texts marked
// (QuotedNullLayers). Tab-separated text whose quotes disagree (a quoted field that holds a TAB
// or a line break, another that goes on after its closing quote) reads them only when AskQuotes
// answers true to MixedQuotesQuestion.
bool ParseSheetText(QString csvData, TCSVTableRec& Data, QString& e, const QString& NullText = QString(),
                    const std::function<bool(const QString&)>& AskQuotes = {});
// The question of such text: its two lines, and Yes to read the quotes.
QString MixedQuotesQuestion(const KvdFileImpSheet::TMixedQuotes& M);
// The reader's warnings for the notice shown when the sheet loads: the first ten, one a line;
// empty when there are none.
QString ReadWarnings(const TCSVTableRec& Data);
// Fills the sheet from Data: data from HeadCount on, headers in row 0; at least one data row, and
// the text's own columns only. False (an empty 6 x 3 sheet) when there is nothing to show.
bool LoadSheet(TStringGrid& G, const TCSVTableRec& Data);

// ---- names ----
// The table-name check over Tables (upper-cased names of the main schema); ReplaceTable counts as
// free. Empty when the name is accepted; Suggestion gets the proposed correction.
QString TableNameError(const QString& Name, const TStringList& Tables, const QString& ReplaceTable,
                       QString& Suggestion);
// Reduces the names of row 1 to letters, digits and "_" (an empty result takes row 0's header)
// and answers "Duplicate Column: \"name\"" for the first repeat, else empty.
QString CheckColumnNames(TStringGrid& G);
// The two steps of CheckColumnNames; ReduceColumnNames answers the names as row 1 now holds them.
QStringList ReduceColumnNames(TStringGrid& G);
QString DuplicateColumnName(const QStringList& Names);
// The refusal of a table of Cols columns where the database allows Limit (none when Limit <= 0).
QString ColumnLimitError(int Cols, int Limit);

// ---- analysis ----
// The flags in words, one line each followed by CR LF.
QString describeFlags(const QString& Flags);
// The constraint choices for a column with these flags.
QStringList constraintChoices(const QString& Flags);
// Types, flags, unique headers and the primary-key proposal of every column (never an INTEGER
// column holding an empty value); cells reading NullText count as empty for the types. Progress: column c of the count, "Analyzing Col: " + its
// header as read.
void analyzeColumns(TStringGrid& G, const QString& NullText = QString(), const TPorts& Ports = TPorts());
// Writes Constraint to row 3 of Col; a primary key there clears every other one, "---" empties it.
void SetConstraint(TStringGrid& G, int Col, const QString& Constraint);

// ---- edit commands (on the current column Col and row Row) ----
void InsertHeader(TStringGrid& G, int Tag, int Row);
void InsertColumn(TStringGrid& G, int Tag, int Col, int AutoNumStart);
void InsertLine(TStringGrid& G, int Tag, int Row);
// False (and the note) when the sheet keeps too few columns or lines.
bool DeleteColumn(TStringGrid& G, int Col, const TPorts& Ports);
bool DeleteLine(TStringGrid& G, int Row, const TPorts& Ports);
// The value changes of "Adjust Column Values" and "Change case"; true when values changed and
// the columns need a new analysis (operations 1 to 3).
bool AdjustColumnValues(TStringGrid& G, int Tag, int Col, const TPorts& Ports);
// The text inserted at a 1-based character position (0: unchanged; past the end: appended).
QString InsertTextAt(const QString& Value, const QString& Text, int Pos);
// Every occurrence of Find (case-blind) replaced by Repl.
QString ReplaceTextCaseBlind(const QString& Value, const QString& Find, const QString& Repl);
// Sorts the data rows by Col; Tag as the sort items (10..12, 20..22); NumericAuto for "Auto".
void SortByCol(TStringGrid& G, int Tag, int Col, bool NumericAuto);
// The sheet as delimited text: row 1, then the data rows, CR LF, fields through CSVQuoteField.
QString CopyGridText(const TStringGrid& G, const QString& Separator);

// ---- the import ----
struct TImportResult {
    QString CreateSQL;   // the statements built (also when the import failed)
    QString InsertSQL;
    QString LastError;
};
// Creates the table TableName from the sheet and inserts its data rows in one transaction.
// ReplaceTable, when the name equals it (case-blind), is dropped in that transaction first.
// A non-empty NullText: a cell reading it binds SQL NULL, one with quote pairs around it binds
// the text with one pair fewer (the marks of ParseSheetText). NoTextRows: the text gave no data
// row, so a sheet whose one data line is still the empty one it keeps imports nothing ("No rows
// imported").
bool importSheet(TSQLite3Database& DB, const TStringGrid& G, const QString& TableName,
                 const QString& ReplaceTable, const TPorts& Ports, TImportResult& R,
                 const QString& NullText = QString(), bool NoTextRows = false);

// True when S is "0x" followed by an even, non-zero number of hex digits.
bool IsHexBlobText(const QString& S);
}  // namespace KvdCSVImpSheet
