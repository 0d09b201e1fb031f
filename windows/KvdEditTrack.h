#pragma once
// The value editor's logic: the tracked cells and rows of one table, the change rule, the
// change script and its commit plan, the load of the rows and the commit of the changes.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TSQLite3Database;
struct sqlite3_stmt;

// A value as SQLite holds it: the key values of a loaded row, and the values the commit binds.
struct TEditValue {
    enum TKind { evNull, evInteger, evReal, evText, evBlob };
    TKind Kind = evNull;
    qint64 Int = 0;
    double Real = 0;
    QByteArray Bytes;  // text as UTF-8, or the blob
    bool operator==(const TEditValue&) const = default;
};

// One cell.
struct TEditFieldItem {
    QString oldValinDB;    // the loaded text, line breaks and blanks kept (NULL as the NULL text, a
                           // BLOB as "[Blob]"); empty for an added row
    QString newValEdited;  // edit fields: the text as typed
    int iChange = 0;       // 0 unchanged, 1 added row, 2 edited cell, 3 row marked for deletion
    bool oldIsNull = false;  // the loaded value was NULL
    // edit fields: what the loaded text leaves out of the value
    TEditValue::TKind oldKind = TEditValue::evNull;
    double oldReal = 0;    // a REAL as loaded (its text is rounded)
    QByteArray oldBytes;   // a BLOB, or text that is not valid UTF-8, as loaded
};
Q_DECLARE_TYPEINFO(TEditValue, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(TEditFieldItem, Q_RELOCATABLE_TYPE);
using TEditFieldItems = QList<TEditFieldItem>;

// One column.
struct TEditFieldSpec {
    bool isQuoted = true;     // values are written as text literals (affinity not INTEGER or REAL)
    bool isPK = false;
    bool isRowID = false;
    bool notNull = false;
    QString Affinity;         // INTEGER, TEXT, BLOB, REAL or NUMERIC
    QString VarType;          // the declared type
    QString ValDefault;       // what an added row starts with (edit fields)
    bool hasDefault = false;  // declared with a default other than NULL: left to SQLite when untouched
    QString Name;             // as stored
    QString SafeName;         // QuoteIdent(Name)
    TEditFieldItems Recs;     // item i is grid row i + 1
    QList<TEditValue> oldKeys;  // key fields: the value loaded row i was read with
};
using TEditFieldSpecs = QList<TEditFieldSpec>;

struct TEditTableRef {
    QString Schema, Table;
};

struct TEditorTrack {
    TEditFieldSpecs KeyFields;   // in key order, or the pseudo column rowid
    TEditFieldSpecs EditFields;  // in table order, key columns too
    TEditTableRef sel;           // selected for editing
    TEditTableRef cur;           // asked to load
    TEditTableRef edt;           // loaded, in SQL form: schema prefix ("" / "temp." / "s".) and quoted name
    // Items per field (loaded plus added rows).
    int Count() const;
    // A key field and an edit field are known: the row commands and the script work.
    bool Editable() const;
};

namespace KvdEditTrack {

// Column set-up -------------------------------------------------------------------------

// A column from its table information; the default from dflt_value (NULL for none) as an
// added row starts with it.
TEditFieldSpec MakeEditField(const QString& Name, const QString& VarType, bool NotNull, bool IsPK,
                             const QString& DfltValue, bool DfltIsNull);
// The value an added row starts with, and whether the column declares a default other than NULL.
QString FieldDefault(const TEditFieldSpec& Field, const QString& DfltValue, bool DfltIsNull, bool& Declared);

// Values ----------------------------------------------------------------------------------

// The number test: V without blanks reads completely as a plain decimal number with an
// optional exponent; Number then holds that text.
bool EditNumberText(const QString& V, QString& Number);
// How a typed text reads in a column: NULL ("NULL" in any case, or empty in a numeric
// column), a number (not in a TEXT column), else text.
TEditValue EditValueOf(const TEditFieldSpec& Field, const QString& V);
// The SQL literal of a typed text in a column, as the script writes it.
QString EditValueSQL(const TEditFieldSpec& Field, const QString& V);
// The value a loaded cell was read with, typed as SQLite held it.
TEditValue LoadedValue(const TEditFieldItem& Item);
// A cell's text as the grid shows it: each CR and LF a blank.
QString EditShownText(const QString& V);
// The SQL literal of a value as SQLite holds it (text with NUL or invalid UTF-8 as
// CAST(X'..' AS TEXT)).
QString EditValueLiteral(const TEditValue& V);
// Column Col of the statement's current row as SQLite holds it.
TEditValue ColumnEditValue(sqlite3_stmt* St, int Col);
// Binds V to parameter Index; False when SQLite refuses it.
bool BindEditValue(sqlite3_stmt* St, int Index, const TEditValue& V);

// Changes --------------------------------------------------------------------------------

// A cell of grid column Col (1..) and grid row Row (1..) typed as Text, kept as typed. True
// when the cell's tracked value changed, so that the script must be built again.
bool SetCellText(TEditorTrack& Track, int Col, int Row, const QString& Text);
// Adds a row at the end; answers its grid row, -1 when the table is not editable.
int AddEditRow(TEditorTrack& Track);

enum class TEditRowAction { None, Removed, Unmarked, Marked, Reset };
// Delete of grid row Row: an added row is removed, a deleted one unmarked, any other marked.
TEditRowAction DeleteEditRow(TEditorTrack& Track, int Row);
// Reset of grid row Row: an added row is removed, any other gets its loaded values back.
TEditRowAction ResetEditRow(TEditorTrack& Track, int Row);

// Grid -----------------------------------------------------------------------------------

// "1".., "New" or "Deleted"; empty outside the items.
QString EditRowLabel(const TEditorTrack& Track, int Row);
// The header row: "Row" and the edit fields' names.
QStringList EditGridHeader(const TEditorTrack& Track);
// Grid row Row: its label and the tracked values as shown (what an added or reset row shows).
QStringList EditRowCells(const TEditorTrack& Track, int Row);
// The exact text of the cell in grid column Col and row Row, which the cell editor edits.
QString EditCellText(const TEditorTrack& Track, int Col, int Row);

struct TEditRowCommands {
    bool Add = true, Delete = false, CopyGrid = false, Reset = false;
};
// Which row commands a selected cell enables.
TEditRowCommands EditRowCommands(const TEditorTrack& Track, int Col, int Row);

// Script and commit plan -----------------------------------------------------------------

// The change script: INSERTs, UPDATEs, DELETEs, each ending "; " CR LF; empty when nothing is
// tracked or the table is not editable. An UPDATE sets the cells whose value differs from the
// loaded one and finds its row by the key and by each of those cells' loaded values.
QString BuildEditScript(const TEditorTrack& Track);

// One statement of the commit with its bound values (?1..), and the text the script shows.
struct TEditStatement {
    QString SQL;
    QList<TEditValue> Binds;
    QString Shown;  // as in the script, with ";"; left empty when the plan gives the script
    qsizetype ShownAt = 0, ShownSize = 0;  // where Shown stands in the script
};
// The script's statements, in its order. With Script, the script itself goes there and each
// statement's text is told by its place in it.
QList<TEditStatement> EditCommitPlan(const TEditorTrack& Track, QString* Script = nullptr);

}  // namespace KvdEditTrack

// Load and commit on the connection ---------------------------------------------------------

struct TEditPorts {
    // Question with header, message and countdown in seconds; True for Yes.
    std::function<bool(const QString& Header, const QString& Msg, int Secs)> Ask;
    // Notice with header, message and countdown in seconds.
    std::function<void(const QString& Header, const QString& Msg, int Secs)> Notice;
    // The status line while the load runs.
    std::function<void(const QString& Text)> Status;
    // The commit calls it after the statements have run, before the notice: the box is
    // cleared and the table loaded again.
    std::function<void()> Reload;
};

// The discard question before a reload: True to go on (nothing loaded, an empty box, or Yes).
bool ConfirmEditReload(const TEditorTrack& Track, const QString& BoxText, const TEditPorts& Ports);

struct TEditLoadResult {
    bool Ok = false;          // rows loaded
    QString Status;           // the status line afterwards
    QString Where;            // the WHERE text used (DefaultWhere when the box was empty)
    QList<QStringList> Cells; // grid rows: the header, then label and values per row
    QString Invalid;          // why the table cannot be edited, for the page; "" for the page's own text
};

// Loads Track.cur: key and table information, then the rows of WHERE Where (DefaultWhere
// when blank). Track's fields, items and edt are replaced; sel and cur stay. Room may hand
// back the grid rows of the previous load, which the new rows are written over.
TEditLoadResult LoadEditValues(TSQLite3Database& db, TEditorTrack& Track, const QString& Where,
                               const QString& DefaultWhere, const TEditPorts& Ports, QList<QStringList> Room = {});

struct TEditCommitResult {
    bool Ran = false;        // there were statements
    int Succeeded = 0, Failed = 0;
    QString Status;
    QString BoxText;         // the failure listing; empty when all succeeded
};

// Commits the box: bound statements of the plan when BoxText is the script as built from
// Track, else BoxText statement by statement. All in one savepoint, each statement that writes
// changing exactly one row; any failure rolls everything back.
// Track is read before Ports.Reload runs, never after, so the reload may refill it.
TEditCommitResult CommitEditScript(TSQLite3Database& db, const TEditorTrack& Track, const QString& BoxText,
                                   const TEditPorts& Ports);
