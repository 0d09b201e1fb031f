#pragma once
// The Pragma page's rules: the built-in pragma table, its value rows and side buttons, how a
// value read is shown, and the statements that set the values.
#include <QList>
#include <QString>
#include <QStringList>

class TSQLite3Database;

// One value row of the page.
struct TPragmaSettingItem {
    qintptr iIdx = 0;
    qintptr iFlags = 0;
    qintptr iKind = 0;
    qintptr iDefOpt = 0;
    qintptr iOptCount = 0;
    qint64 iMin = 0, iMax = 0;
    QString xCSVData;
    QString sName;
    QString sParamTempl;
    QString sUnits;
    QString sLink;
    QString sTitle;
    QString sVal;
    QStringList Options;
};
using TPragmaSetList = QList<TPragmaSettingItem>;

// A side button: its caption and the statement it puts into the editor.
struct TPragmaSideButton {
    QString Caption;
    QString Hint;
};

// The side buttons of one kind-0 row and the documentation address beside them.
struct TPragmaSideGroup {
    QString Link;
    QString Title;
    QList<TPragmaSideButton> Buttons;
};

// A text for the editor with the part to select (0-based start and length).
struct TPragmaEditorText {
    QString Text;
    int SelStart = 0;
    int SelLength = 0;
};

// A box after a read: its items and the one shown (-1: none).
struct TPragmaBox {
    QStringList Items;
    int Index = -1;
    QString Text() const { return Index >= 0 && Index < Items.size() ? Items[Index] : QString(); }
};

namespace KvdPragmaRules {
// The 52 rows as written.
const QStringList& PragmaTable();
// "foreign_key_check" -> "Foreign Key Check".
QString PragmaTitle(const QString& Name);
// The documentation address of an anchor: DocBase + "pragma.html" + anchor.
QString PragmaLink(const QString& DocBase, const QString& Anchor);

// The page's parts from the table: the value rows (kind above 0) in table order, and the side
// groups (kind 0 or below).
struct TPragmaPage {
    TPragmaSetList Values;
    QList<TPragmaSideGroup> Sides;
};
TPragmaPage BuildPragmaPage(const QString& DocBase);

// Whether reading the row may run "PRAGMA name;" (a read that would change the file is not sent).
bool PragmaReadable(const TPragmaSettingItem& Item);
// Reads one value: the first field of the first row, trimmed; false when the query fails.
bool ReadPragmaValue(TSQLite3Database& DB, const QString& Name, QString& Value);
// Which of Items shows Value for a row of Kind: a number selects the item whose leading number
// equals it, any other value the first item holding it as a whole word; -1 for none.
int PragmaItemFor(int Kind, const QString& Value, const QStringList& Items);
// The box after a read: kind 4 selects its item (or none; an on/off row answered with a count
// above 1 shows the count, added); other kinds show the value's number, added when none holds it.
void ShowPragmaValue(int Kind, const QString& Value, TPragmaBox& Box);
// A box text differs from the value read last (case ignored).
bool PragmaChanged(const TPragmaSettingItem& Item, const QString& BoxText);

// A box text's value (cut before its first " - ") as one literal for SQL: a number, one quoted
// string or name as written, a bare word in single quotes; false for anything else.
bool PragmaLiteral(const QString& BoxText, QString& Literal);
// "" when the box text is one literal, else the refusal shown.
QString PragmaValueError(const TPragmaSettingItem& Item, const QString& BoxText);
// The whole numbers SQLite keeps as they are for a number pragma; false for other pragmas.
struct TPragmaRange {
    qint64 Min = 0, Max = 0;
};
bool PragmaNumberRange(const QString& Name, TPragmaRange& Range);
// Before a set runs: PragmaValueError, then for a number pragma a value that is no whole
// number in its range, or that SQLite's reader for the pragma (32 or 64 bits) reads as another
// number ("Error: pragma application_id takes a whole number from ..."); "" to go.
QString PragmaSetError(const TPragmaSettingItem& Item, const QString& BoxText);
// The statement that sets a row to a box text, for the editor (its value selected); empty when
// the text is not one literal.
TPragmaEditorText PragmaSetSQL(const TPragmaSettingItem& Item, const QString& BoxText);
// The statement Update all sends for a row; empty when the text is not one literal.
QString PragmaUpdateStatement(const TPragmaSettingItem& Item, const QString& BoxText);
// The status after Update all ran Names' statements.
QString PragmaUpdateSuccess(const QStringList& Names);

// The state a pragma was set in, for the reasons SQLite keeps a value.
struct TPragmaSetState {
    bool InTransaction = false;
    bool WalMode = false;
    bool HasTables = false;
};
// A set that did not take: the value read back is the one read before, not the Literal sent.
bool PragmaKept(const QString& Literal, const QString& Before, const QString& After);
// Why a set of Name to Literal did not take, as read back (After; Before read before it): the
// kept value with its reason, or for a number pragma the other value SQLite took; "" when it
// took, or when another text names the same setting ("wal" for 'WAL').
QString PragmaSetMiss(const QString& Name, const QString& Literal, const QString& Before, const QString& After,
                      const TPragmaSetState& State);
// Whether SQLite keeps the pragma's value inside a transaction (journal_mode, foreign_keys).
bool PragmaKeptInTransaction(const QString& Name);
// Why SQLite keeps the pragma's value in that state (a known case), else "SQLite kept the old value".
QString PragmaKeptReason(const QString& Name, const TPragmaSetState& State);
// "journal_mode is still delete: it cannot change inside a transaction"
QString PragmaKeptText(const QString& Name, const QString& Value, const TPragmaSetState& State);

// A side button's text with its argument word replaced: "(TABLE" by the current table,
// "(INDEX" and "(TRIGGER" by the first index / trigger of the table page ("Index", "Trigger").
TPragmaEditorText PragmaSideText(const QString& Hint, const QString& CurTable, const QString& IndexName,
                                 const QString& TriggerName);
}  // namespace KvdPragmaRules
