#pragma once
// The results filter and find, over the grid's cell texts: filter terms, row scoring, the SQL
// condition, its insertion into the editor text, and the find walk.
#include "TStringGrid.h"

#include <QList>
#include <QString>

// Logic of a term.
enum : int { ftOr = 0, ftAnd = 1, ftAndNot = -1 };
// Method of a term.
enum : int { fmContains = 0, fmStartsWith = -1, fmEndsWith = 1, fmEquals = 2 };

struct TFilterTerm {
    QString Text;   // upper-cased, for matching
    QString Typed;  // as typed, for the SQL
    int Logic = ftAnd;
    int Method = fmContains;
};

struct TFilterSpec {
    QList<TFilterTerm> Terms;
    int AndCount = 0;  // and and and-not terms
};

// Reads a filter text: quote characters dropped, a mark standing alone binds to the next word.
TFilterSpec ParseFilterSpec(const QString& Spec);

// The column stand-in of a condition until a match names the column.
extern const QString FilterColPlaceholder;

// The SQL condition of the terms, with a leading connector, over FilterColPlaceholder.
QString FilterConditionText(const TFilterSpec& Spec, bool Invert);

struct TFilterRun {
    bool Acts = false;   // rows were shown or hidden by the terms
    int Column = -1;     // the column the first match lay in; -1 when nothing matched
    QString Condition;   // with the column's name; empty when the filter did not act
};

// Shows (default height) or hides (height 0) the data rows of Grid. The filter acts when the grid
// has more than 2 rows, there is a term and Active (panel open, switch on) holds; otherwise rows
// changed by an earlier run (WasFiltered) get the default height back. Only changed heights are
// written.
TFilterRun FilterGridRows(TStringGrid& Grid, const TFilterSpec& Spec, bool Invert, bool Active, bool& WasFiltered);

// The deferral of a run over a large grid. fFilterWaiting: 0 idle, 1 a delayed run is pending,
// 2 the delayed run is executing.
// A run's first step: false when it stops here; DelayMs above 0 asks the caller to start the
// one delayed call.
bool FilterRunGoesOn(int& fFilterWaiting, int RowCount, int& DelayMs);
// The delayed call: true when the run is to be made now.
bool DeferredFilterGoesOn(int& fFilterWaiting);

// The schema prefix of a table in SQL: none for main, "temp.", else the quoted schema and ".".
QString SchemaPrefix(const QString& Schema);

struct TFilterInsert {
    bool Changed = false;
    QString Text;
    int Caret = 0;  // one character after the inserted condition
};

// Puts Condition into the editor text. The selection (SelStart, SelLength) is deleted first; the
// caret is its start. A blank text becomes a SELECT over Schema.Table.
TFilterInsert InsertFilterCondition(const QString& Text, int SelStart, int SelLength, const QString& Condition,
                                    const QString& Table, const QString& Schema);

// The find walk: the first row after Current that holds Needle (case-blind), then from row 1 on,
// the current row last. Rows of height below 5 are skipped. -1 when none matches.
int FindRowInGrid(const TStringGrid& Grid, const QString& Needle, int Current);
