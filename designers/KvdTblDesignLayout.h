#pragma once
// The table designer's rules that need no window: grid rows and cell texts,
// type and reference captions, proposals, questions, the test script and the
// grid's cell colours.
#include <QString>
#include <QSet>
#include <QStringList>
#include "KvdTableLayout.h"

// Rows of the transposed grid; items (constraints, indexes, triggers) follow from FirstItem.
namespace TblGridRow {
constexpr int Number = 0;
constexpr int Name = 1;
constexpr int OldName = 2;
constexpr int Type = 3;
constexpr int Key = 4;
constexpr int Check = 5;
constexpr int Other = 6;
constexpr int Collation = 7;
constexpr int Default = 8;
constexpr int ForeignKey = 9;
constexpr int Comment = 10;
constexpr int FirstItem = 11;
constexpr int LastDrawnItem = 50;
} // namespace TblGridRow

// What a grid row beyond the column properties stands for.
struct TTblGridItem {
    enum Kind { None, Constraint, Index, Trigger } kind = None;
    int index = -1;
};

struct TTypeSpec {
    QString TypeName; // upper-cased, no blanks
    QString Spec;     // the length box's text: "80", "10,2" or empty
    QString VarSpec() const { return Spec.isEmpty() ? QString() : u'(' + Spec + u')'; }
};

struct TQuestionText {
    QString Header;
    QString Text;
};

// The state one grid cell is drawn in.
struct TTblCellInput {
    int ACol = 0;
    int ARow = 0;
    QString Text;
    QString Markers;          // the row-0 text of the cell's column
    bool CurrentCol = false;  // the grid's current column
    bool CurrentRow = false;  // the grid's current row
    bool Selected = false;
    bool NoFlags = false;     // drawn without selected, focused or fixed state
    bool DuplicateName = false;
    int GridColor = 0x00FFFFFF;
};

struct TTblCellStyle {
    int Background = 0x00FFFFFF;
    int TextColor = 0;
    bool Bold = false;
    bool Italic = false;
    int FontDelta = 0;        // points added to the grid's font size
    bool AlignRight = false;  // fixed column: right-aligned with a margin of one "x"
    QString Text;
    bool Gradient = false;    // fixed column: a gradient behind the caption
    int GradientLeft = 0;
    int GradientRight = 0;
    bool RowLines = false;    // top and bottom line of the current row
};

// The table name box: the name taken (V), the next free one (X), and how the box shows it.
struct TTableNameCheck {
    QString Name;
    QString FreeName;
    int Color = 0x00FFFFFF;
    QString Hint;
};

class TSQLite3Database;
class TStringGrid;

namespace KvdTblDesignLayout {
constexpr int FixedColor = 0x00F5EBE9;
constexpr int FrameColor = 0x00E0E0E0;
constexpr int RowLineColor = 0x00B0B0B0;
// The marker that no table name equals: the name check of a new table.
extern const char* const NewTableMarker;

bool isEditableRow(int ARow);
int gridRowCount(const TTableLayout& tbl);
TTblGridItem itemAtRow(const TTableLayout& tbl, int ARow);
// Fixed-column caption of a row, and the text of table column c (from 0) in it.
QString rowCaption(const TTableLayout& tbl, int ARow);
QString cellText(const TTableLayout& tbl, int c, int ARow);
// Sizes the grid (one fixed row and column) and writes every caption and cell.
void fillGrid(const TTableLayout& tbl, TStringGrid& g);
// ".p", ".k", ".i", ".t" as they apply to column c.
QString markers(const TTableLayout& tbl, int c);
// Row 4 as the grid is filled, and as the column editor writes it.
QString keySummary(const TFieldLayout& col);
QString keySummaryEdited(const TFieldLayout& col);
QString otherConstraintText(const TFieldLayout& col);
// True when a column before c has c's name.
bool hasEarlierDuplicate(const TTableLayout& tbl, int c);

TTypeSpec splitTypeSpec(const QString& text);
QString foreignKeyCaption(const QString& text);

// A click on preview line L (from 0): the grid column or row it selects, -1 for none.
struct TPreviewTarget {
    int GridCol = -1;
    int GridRow = -1;
};
int previewLineAt(const QString& text, int caretPos);
TPreviewTarget previewLineTarget(const TTableLayout& tbl, const QStringList& lines, int L);

// A column the designer adds, of the given type.
TFieldLayout newColumn(const QString& type);
// Appends a copy of column c named c's name + "_" + the first free number; its index.
int duplicateColumn(TTableLayout& tbl, int c);
// Applies the column editor's boxes to column c; conflictChanged when the conflict choice moved.
struct TColumnFlags {
    bool allowNull = false;
    bool isUnique = false;
    bool isPK = false;
    bool isAscend = true;
    bool isAutoInc = false;
    int conflict = 0;
};
enum class TFlagBox { AllowNull, Unique, PrimaryKey, AutoInc, Ascend, Conflict };
TColumnFlags applyColumnFlags(TTableLayout& tbl, int c, TColumnFlags flags, TFlagBox changed);

QString checkProposal(const QString& colName, const QString& colType);
TFKeyLayout newTableConstraint(int kind, const TTableLayout& tbl, const TFieldLayout& col);
TIndexLayout newColumnIndex(const TTableLayout& tbl, const TFieldLayout& col);
TTriggerLayout newColumnTrigger(const TTableLayout& tbl, const TFieldLayout& col, bool updateOf);

TQuestionText removeIndexQuestion(const TIndexLayout& idx);
TQuestionText removeConstraintQuestion(const TFKeyLayout& k);
TQuestionText removeTriggerQuestion(const TTriggerLayout& t);
TQuestionText templateQuestion(const QString& templateName);

// The name box's text as a table name: the edited table's own name exactly, any other trimmed.
QString typedTableName(const QString& text, const QString& editedTable);
// T is typedTableName; the edited table's own name (or NewTableMarker) and no connection pass unchecked.
TTableNameCheck checkTableName(TSQLite3Database* db, const QString& text, const QString& editedTable);
QString nameExistsQuestion(const QString& T, const QString& freeName);
QString nameNotAllowedQuestion(const QString& T, const QString& validName);

// The creation test's script: the preview's lines behind a DROP of the table.
QStringList testScript(const QStringList& previewLines, const TTableLayout& tbl);

TTblCellStyle cellStyle(const TTblCellInput& in);

// ---- the dependants of an altered table ----
// One dependant that names a renamed or removed column: the table's own index, constraint or
// trigger (by its record), or a view or another table's trigger (by the schema check).
struct TDependantIssue {
    enum TKind { Index, Constraint, Trigger, View, OtherTrigger, OtherKey } Kind = Index;
    int Item = -1;         // in the layout's list, for the table's own ones
    QString Name;          // "Index IX_a", "Primary Key PK_t", "View v", ...
    QStringList Renamed;   // "old (now new)": the fix writes the new names
    QStringList Removed;   // columns it names that the design removed
    bool Droppable = false; // it names only removed columns: the fix drops it (indexes, constraints)
    QString Text;          // the warning's line
};
// oldColumns: the table's columns as read.
QList<TDependantIssue> layoutDependants(const TTableLayout& tbl, const QStringList& oldColumns);
// Drops the indexes and constraints that name only removed columns; how many.
int dropRemovedDependants(TTableLayout& tbl, const QStringList& oldColumns);
// The other tables' foreign keys that name a renamed or removed column, the other tables' triggers
// whose body names one (columnUsers), and the views and other tables' triggers of tbl's schema that
// break when tbl.OldName takes the layout, with SQLite's reason; nothing when no column was renamed
// or removed, or the check cannot run (busy, inside a transaction).
QList<TDependantIssue> schemaDependants(TSQLite3Database& DB, const TTableLayout& tbl, const QStringList& oldColumns);

// A trigger of another table, in a table's schema, that names a renamed or removed column of the
// table in its body (found by the SQL lexer: SQLite's own schema check misses an UPDATE's SET target).
struct TColumnUser {
    QString Name;          // as stored
    QString NewSQL;        // its CREATE text with the renamed columns renamed ('' when it cannot be)
    QStringList Renamed;   // "old (now new)"
    QStringList Removed;   // the removed columns it names
    QString Reason;        // why the renames cannot be told apart from other names
    // The warning's line.
    QString Text() const;
    // Why a rebuild may not run while it stands ('' when its rewrite may).
    QString Refusal() const;
};
// Renames: the table's old column names and their new ones; Removed: its columns that go.
QList<TColumnUser> columnUsers(TSQLite3Database& DB, const QString& Schema, const QString& Table,
                               const QList<QPair<QString, QString>>& Renames, const QStringList& Removed);
// Those a rebuild of Table changes: Sources[i] is the old column of new column Targets[i] ('' for
// a new one); the removed columns are the stored ones no source names.
QList<TColumnUser> rebuildColumnUsers(TSQLite3Database& DB, const QString& Schema, const QString& Table,
                                      const QStringList& Targets, const QStringList& Sources);
// The renames and removals of a layout against the columns as read.
void columnChanges(const TTableLayout& tbl, const QStringList& oldColumns, QList<QPair<QString, QString>>& Renames,
                   QStringList& Removed);

// ---- the create road ----
// A DROP INDEX or DROP TRIGGER IF EXISTS: a new table's script runs without them, so that an
// object of the same name elsewhere is not dropped.
bool skippedCreateStatement(const QString& Statement);
// The statements of a new table's script that the create road runs, and its test runs the same.
QStringList creationStatements(const QString& Script);
bool runCreationStatements(TSQLite3Database& DB, const QStringList& Statements);

// The existing table that the first DROP TABLE of Statements drops (the schema it names, else
// temp, main and the attached files, as SQLite looks the name up), with what goes with it.
struct TDropLoss {
    QString Schema, Table;
    qint64 Rows = 0;
    QStringList Indexes, Triggers;
};
bool droppedTable(TSQLite3Database& DB, const QStringList& Statements, TDropLoss& Loss);
TQuestionText dropLossQuestion(const TDropLoss& Loss);

// The names (ASCII lower case) of the schema tbl is created in, and of temp.
QSet<QString> schemaNames(TSQLite3Database* DB, const TTableLayout& tbl);
// A design based on the table fromTable: every index and trigger whose name is in Taken (or
// that stands on fromTable) gets a free name, fromTable replaced by tbl's name where it occurs
// in the name, then "_2", "_3", ... while the name is taken; those on fromTable move to tbl.
void freeDependantNames(TTableLayout& tbl, const QString& fromTable, const QSet<QString>& Taken);

// ---- actions ----
// The help panel's texts (lines joined by CR); Align places the panel at x (0), centred on it (1)
// or ending at it (2).
enum class TTblHelp { ColumnProperties, TableDesign, VirtualTable, Legend, Dependants };
struct TTblHelpText {
    QString Header;
    QString Text;
    int Align = 0;
};
TTblHelpText helpText(TTblHelp which);

// Pop-up menu captions and images.
QString columnMenuCaption(const TFieldLayout& col);
QString constraintMenuCaption(const TFKeyLayout& k);
int constraintMenuImage(const TFKeyLayout& k);
QString indexMenuCaption(const TIndexLayout& x);
// The action letter of a menu item: the first of its letters, digits and blanks, trimmed.
QChar menuAction(const QString& caption);

// Removes column c unless it is the last one left; the grid column that becomes current, -1 when
// nothing was removed.
int removeColumn(TTableLayout& tbl, int c);

// The column's own reference as the foreign key designer edits it, and the text it stores back.
TFKeyLayout columnReferenceRecord(const TTableLayout& tbl, const TFieldLayout& col);
QString columnReferenceText(TFKeyLayout k);
// True when an accepted table constraint k took over col's own reference.
bool referenceMovedToConstraint(const TFKeyLayout& k, const TFieldLayout& col);

// The template box's "schema.table"; false when it names no table.
bool splitTemplateName(const QString& text, QString& schema, QString& table);
} // namespace KvdTblDesignLayout
