#pragma once
// What the database window's table, column, index and trigger operations build before they run:
// rebuild inputs from layouts, names and prompts' steps, statements. No widget, no dialog.
#include <QString>
#include <QStringList>

namespace KvdTableOps {

// ---- rebuild inputs (alter, add column) ----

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

}  // namespace KvdTableOps
