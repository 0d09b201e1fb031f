#pragma once
// What the database window's table, column, index and trigger operations build before they run:
// rebuild inputs from layouts, names and prompts' steps, statements. No widget, no dialog.
#include <QString>
#include <QStringList>
#include <functional>

#include "KvdTableLayout.h"

class TSQLite3Database;
struct TRebuildRequest;
struct TRebuildRunPorts;

namespace KvdTableOps {

// ---- rebuild inputs (alter, add column) ----

// A table rebuilt to the new layout L: what RebuildTable needs, made from L alone.
// - alter, add: L as edited; new columns (empty OldName) are filled with their default literal.
// - delete a column: L without it; targets and sources are the remaining names.
// - rename a column: L with its fName changed and its indexes and triggers reassigned; the
//   sources are the OldNames (the changed column's former name).
// Indexes and triggers come from L and are made after the copy, in L's order.
struct TRebuildInputs {
    QString Schema;             // '' is main
    QString Table;              // the table as stored
    QString NewName;            // '' or Table in another letter case
    QString CreateTail;         // L's CREATE TABLE statement after its name
    QStringList Targets;        // L's column names
    QStringList Sources;        // per target: the old column, '' for a new one
    QStringList SourceExprs;    // per target: '' copies Sources[i], else the SQL written as given
    QStringList PostStatements; // L's CREATE INDEX and CREATE TRIGGER statements
    int M = 0;                  // targets with an old column
    int N = 0;                  // columns of the table as read
    QString Error;              // L gives no CREATE TABLE statement
};

// L is created in Schema under its tblName (Table, or Table in another letter case); OldCount is N.
TRebuildInputs RebuildInputs(const QString& Schema, const QString& Table, TTableLayout L, int OldCount);
TRebuildRequest RebuildRequest(const TRebuildInputs& In);
// What fills a new column's existing rows: the default as written when it is NULL, a keyword
// value, a number or starts with a quote or bracket; '' when empty; else a text literal.
QString DefaultLiteral(const QString& fDefVal);
// A column name from a prompt's answer: trimmed, no white space or quote characters, blanks,
// "." and "," as "_", no "__" left. The add-column and the rename-column prompts repeat until
// the answer equals it.
QString AdjustedColumnName(const QString& Answer);
// The add-column prompt's proposal: the adjusted name counted up past every existing name.
QString ProposedColumnName(const QString& Answer, const QStringList& Existing);
// The column that adding a column inserts into L after CurCol (ignoring case; at the end when
// none matches). Returns its position.
int InsertNewColumn(TTableLayout& L, const QString& CurCol, const QString& Name, const QString& Type,
                    const QString& DefVal, const QString& Comment);
// The add-column prompt's default: "CURRENT_TIMESTAMP" (any case) is the local time.
QString NewColumnDefault(const QString& Answer);

// ---- table operations (copy, drop, empty, rename, new tables) ----

// The table as every statement names it: "schema"."table", main for an empty schema; the name is
// never split at dots.
QString TableRef(const QString& Schema, const QString& Table);
QString DropTableSQL(const QString& Schema, const QString& Table);
QString EmptyTableSQL(const QString& Schema, const QString& Table);
// The new name carries no schema: a table is renamed within its schema.
QString RenameTableSQL(const QString& Schema, const QString& Table, const QString& NewName);

// A table's stored CREATE text made to create NewName: the first whole-word occurrence of Table
// from position 13, with its quotes, becomes the quoted new name. Empty when Table is not found.
QString CopyCreateSQL(const QString& CreateText, const QString& Table, const QString& NewName);
// The rows of Schema.Table copied into NewName over the given columns.
QString CopyInsertSQL(const QString& NewName, const QStringList& Columns, const QString& Schema,
                      const QString& Table);

// Template + "_" + n for n = 2, 3, ...: the first that is not in MainTables (case-blind).
QString NewTableProposal(const QString& Template, const QStringList& MainTables);
// Where Name stands in a designer's script: its first whole-word occurrence (case-blind) from
// position 13 up to position 36, 1-based; 0 when it is not there.
int ScriptNamePos(const QString& Script, const QString& Name);
// A DROP INDEX IF EXISTS or DROP TRIGGER IF EXISTS statement: a new table's script leaves them out.
bool SkippedScriptStatement(const QString& Statement);

// The rename prompt between two answers.
struct TRenamePrompt {
    QString Prompt = QStringLiteral("New Table Name: ");
    QString Proposal;
    bool Done = false;
    QString Name;  // once Done: the chosen name, empty when cancelled
};
// Takes one trimmed answer. Valid and Free are the answer made a valid table name with existing
// names allowed and not allowed (only read when the answer is neither empty nor CurTable).
void RenameAnswered(TRenamePrompt& P, const QString& Answer, const QString& CurTable, const QString& Valid,
                    const QString& Free);

// ---- column, index and trigger commands ----

// A column command item read from its hint ("ADD=a", "DEL=a", "REN=a", "SQL=...", "VWR=a"):
// Row is the fields grid's row of the column (the item's Tag + 1).
struct TColumnItem {
    QChar Action;  // first letter of the code
    QString Code, Payload;
    int Row = -1;
};
// False for a hint without a code before "=" or without payload, and for a Tag that is not one
// of the fields grid's columns (FieldRows counts the header row).
bool ColumnItemOf(const QString& Hint, int Tag, int FieldRows, TColumnItem& Item);

// The notice of a column's references (References empty: nothing refers to it).
struct TNoticeText {
    QString Header, Text;
    int Seconds = 0;
};
TNoticeText ColumnReferencesNotice(const QString& Column, const QString& References);

// An index or trigger command line ACTION,KIND,NAME,SQL.
struct TObjectCommand {
    QString Action;  // trimmed, upper-cased
    QString Kind;    // as written, leading blanks skipped
    QString Name, SQL;
    bool isIndex() const { return Kind.trimmed().toUpper() == QLatin1String("INDEX"); }
    // "INDEX" or "TRIGGER" for the statements
    QString Word() const { return isIndex() ? QStringLiteral("INDEX") : QStringLiteral("TRIGGER"); }
};
// False for an empty line or one of 3 fields or fewer.
bool ObjectCommandOf(const QString& Line, TObjectCommand& Cmd);
// The schema a command's statements name: Schema trimmed, "main" when blank.
QString CommandSchema(const QString& Schema);
// DROP INDEX / DROP TRIGGER IF EXISTS of the object in Schema, every name quoted.
QString DropObjectSQL(const TObjectCommand& Cmd, const QString& Schema);
// A CREATE INDEX or CREATE TRIGGER statement without IF NOT EXISTS, so that a name in use fails.
QString WithoutIfNotExists(const QString& SQL);

// The records the add commands start the designers with.
void NewIndexProposal(const QString& Table, const QString& Column, TIndexLayout& Idx);
void NewTriggerProposal(const QString& Table, const QString& Column, TTriggerLayout& Trig);

// The first column of Layout whose name equals Column ignoring case; -1 when none.
int LayoutColumnOf(const TTableLayout& Layout, const QString& Column);
// Layout without Column (its stored name in Removed), the other columns' new names carried
// to its dependants; False when there is no such column.
bool RemoveLayoutColumn(TTableLayout& Layout, const QString& Column, QString& Removed);
// Column renamed to NewName in Layout, its indexes and triggers rewritten with the line
// Column=NewName. False when there is no such column (Reason empty) or a dependant cannot be
// rewritten (Reason tells why); Layout is then unchanged.
bool RenameLayoutColumn(TTableLayout& Layout, const QString& Column, const QString& NewName, QString& Reason);

// The layout of Table for the column commands; False with the message in Status.
bool ReadColumnLayout(TSQLite3Database& DB, const QString& Schema, const QString& Table, TTableLayout& L,
                      QString& Status);
struct TColumnRun {
    bool Changed = false;  // the schema changed
    QString Status;        // empty: nothing to say
};
// Column deleted from Table (L as read) by a rebuild, after the user's confirmation; the only
// column offers to drop the table instead.
TColumnRun DeleteColumn(TSQLite3Database& DB, const QString& Schema, const QString& Table, TTableLayout L,
                        const QString& Column, const TRebuildRunPorts& Ports);
// Column renamed to NewName by a rebuild. Existing: the table's column names as shown; a
// name among them (ignoring case) is refused.
TColumnRun RenameColumn(TSQLite3Database& DB, const QString& Schema, const QString& Table, TTableLayout L,
                        const QString& Column, const QString& NewName, const QStringList& Existing,
                        const TRebuildRunPorts& Ports);

// What the index and trigger runs report and ask.
struct TObjectPorts {
    std::function<bool(const QString& Header, const QString& Text, int Seconds)> Ask;
    std::function<void(const QString& Text)> Status;  // the step under way
};
struct TObjectRun {
    bool Ok = false;
    QString Status;  // the closing text (empty: nothing to say)
};
// Creates an index or trigger: What is "Index Idx_t_a" or "Trigger Trig_t_a".
TObjectRun AddObject(TSQLite3Database& DB, const QString& What, const QString& SQL, const QString& Schema,
                     const TObjectPorts& Ports);
// REMOVE: the question, then the DROP; Table names the table in the question.
TObjectRun RemoveObject(TSQLite3Database& DB, const TObjectCommand& Cmd, const QString& Table,
                        const QString& Schema, const TObjectPorts& Ports);
// ALTER: the old object dropped and NewSQL run in one transaction; a failure keeps the old one.
TObjectRun ReplaceObject(TSQLite3Database& DB, const TObjectCommand& Cmd, const QString& NewSQL,
                         const QString& Schema, const TObjectPorts& Ports);
// The trigger T (its CREATE text SQL) tried as AddObject, or with Replaces as ReplaceObject, would
// create it, inside a savepoint that is always rolled back: a statement of its event on its table
// is prepared, not run, so that its WHEN and body compile (UPDATE OF sets its first column, UPDATE
// every column to itself). '' when it compiles, else SQLite's error.
QString TestTrigger(TSQLite3Database& DB, const TTriggerLayout& T, const QString& SQL, const QString& Schema,
                    const TObjectCommand* Replaces);

}  // namespace KvdTableOps
