#pragma once
// What the database window's table, column, index and trigger operations build before they run:
// rebuild inputs from layouts, names and prompts' steps, statements. No widget, no dialog.
#include <QString>
#include <QStringList>
#include <functional>

class TSQLite3Database;
struct TIndexLayout;
struct TTableLayout;
struct TTriggerLayout;

namespace KvdTableOps {

// ---- rebuild inputs (alter, add column) ----

// ---- table operations (copy, drop, empty, rename, new tables) ----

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
// A CREATE INDEX or CREATE TRIGGER statement with its object named in Schema and without
// IF NOT EXISTS, so that a name in use fails; a TEMP trigger and a name that is already
// qualified stay as written.
QString CreateInSchema(const QString& SQL, const QString& Schema);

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

}  // namespace KvdTableOps
