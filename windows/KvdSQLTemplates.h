#pragma once
// SQL templates for the selected table: marker expansion, the INSERT/UPSERT/UPDATE
// builders over a table layout, the comparison typed at the caret, and the small rules
// (affinity, key column, qualified name) that the schema tree and value editor share.
#include "KvdTableLayout.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class TSQLite3Database;

// A text for the query editor with the part to select (characters of Text).
struct TSQLShown {
    QString Text;
    int SelStart = 0;
    int SelLength = 0;
};

// What the markers refer to, and the clock and clipboard they read.
struct TSQLTemplateEnv {
    TSQLite3Database* DB = nullptr;
    QString Table, Schema;
    QString Column;   // the field box's choice; empty: the first column
    QString Limit;    // the query row-limit clause, trimmed
    std::function<QDateTime()> Now;
    // False when the clipboard holds no text.
    std::function<bool(QString&)> Clipboard;
};

namespace KvdSQLTemplates {
// Affinity of a declared type: INTEGER, TEXT, BLOB, REAL or NUMERIC.
QString ColumnAffinity(const QString& DeclType);
// isPK, or named in the layout's PRIMARY KEY table constraint.
bool IsKeyColumn(const TTableLayout& Layout, int Col);
// QuoteIdent(schema) + "." + QuoteIdent(name); no prefix for '' or main, "temp." for temp.
// Names are never split at dots.
QString QualifiedName(const QString& Schema, const QString& Name, bool Force = false);
// The value of #CPB#: HasText false gives ''.
QString ClipboardValue(bool HasText, const QString& C);
// Column names of Table in Schema (both bound); empty when the table is unknown.
QStringList TableColumns(TSQLite3Database& DB, const QString& Table, const QString& Schema);

// Every line end as CR LF, as the editor holds it, with the selection moved along.
TSQLShown WithCRLF(const TSQLShown& S);

// Expands the markers in one pass over the template; the first two "|" of the template
// mark the selection. No "|": the caret stands before the last character.
TSQLShown ExpandTemplate(const QString& Template, const TSQLTemplateEnv& Env);

// The quick SQL templates.
QString SelectTemplate();
QString SelectAllTemplate();
QString DeleteTemplate();
QString DropTemplate(bool IsView);

// INSERT (0), UPSERT (1) or UPDATE (2) for a layout, with ";" at the end; False for any
// other kind or a layout without columns.
bool BuildRowSQL(const TTableLayout& Layout, const QString& Schema, const QString& Table, int Kind,
                 TSQLShown& Result);
// The stored CREATE statement of a table or view in Schema (name bound); empty when none.
QString StoredCreateStatement(TSQLite3Database& DB, const QString& Table, const QString& Schema, bool IsView);
// The stored CREATE statement with ";" and the table's name selected.
TSQLShown CreateStatementShown(const QString& Stored, const QString& Table);

// A comparison typed at the caret C over the selection: the text X to put in and the caret
// afterwards.
struct TCompareInsert {
    QString Text;
    int Caret = 0;
};
TCompareInsert CompareInsertion(const QString& EditorText, int C, const QString& Field, const QString& Hint);

// Tops and sizes of the quick SQL page's three panels.
struct TQuickSQLPanels {
    int ColTop = 0, MidTop = 0, TableTop = 0, LowHeight = 0, Width = 0;
};
TQuickSQLPanels QuickSQLPanels(int ClientWidth, int ClientHeight, int ColHeight);
}  // namespace KvdSQLTemplates
