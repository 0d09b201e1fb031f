#pragma once
// The Table Structure page's cells: the fields-grid texts and constraint codes, the drawn
// line records of both grids, their widths and row heights, and the page's small texts.
#include "KvdTableLayout.h"
#include "StdSQLite3Schema.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// One drawn text line of a cell.
struct TCellLine {
    QString s;
    int c = 0; // colour $BBGGRR
    int a = 1; // 0 left, 1 centre, 2 right
    int f = 0; // 1 bold, 2 italic, 4 underline
    int z = 0; // change of font height in pixels
    bool operator==(const TCellLine&) const = default;
};
using TCellLines = QList<TCellLine>;

// What a cell draws: the labels first, then the lines, line k at Top + k * Step.
struct TCellPaint {
    bool Header = false; // one bold centred text (Lines[0]) in the middle of the cell
    TCellLines Labels;
    TCellLines Lines;
    int Step = 0;
    int Top = 0;
    int FontHeight = 0;
};

namespace KvdTableCells {
constexpr int FieldsColor = 0xE8FFFF, FieldsFixedColor = 0xDDDDDD;
constexpr int IndicesColor = 0xF8F0EF, IndicesFixedColor = 0xFFDCB9;
constexpr int FieldsRowHeight = 75, HeaderRowHeight = 22, IndicesLineHeight = 16;

// ---- fields grid texts
QStringList FieldsHeaders(bool IsView);
// "N ", "U ", "P ", "I<n> ", "T<n> ", "E<n> " of column Col.
QString ConstraintCodes(const TTableLayout& L, int Col);
// The index names, UPDATE OF trigger names and other trigger names that use column Col.
QString ReferenceNames(const TTableLayout& L, int Col);
QStringList TableRowCells(const TTableLayout& L, int Col);
QStringList ViewRowCells(int Col, const QString& Name, const QString& Type);
// Whether any column has a constraint name, a foreign key or a check.
bool HasOtherConstraints(const TTableLayout& L);
// The six column widths, each at least the width its texts need (Needed, by column); the last
// one takes what is left of ClientWidth.
QList<int> FieldsColWidths(bool IsView, bool OtherConstraints, int ClientWidth, const QList<int>& Needed = {});
// A header text broken at blanks into lines no wider than Width, as Advance measures them (a word
// wider than that stands on a line of its own).
QStringList WrapHeader(const QString& S, int Width, const std::function<int(const QString&)>& Advance);
// The least width at which WrapHeader gives S at most Lines lines.
int HeaderWidth(const QString& S, int Lines, const std::function<int(const QString&)>& Advance);

// ---- drawing
// T wrapped at C characters into at most Count lines.
QStringList WrapText(const QString& T, int C, int Count);
int FieldsCellBack(int ARow, bool Highlighted, const QString& Codes);
TCellPaint FieldsCellPaint(int ACol, int ARow, const QString& Text, int H);
// Lines of an objects-grid row: its expanded SQL's line count + 2, within 3 .. 32.
int IndicesRowLines(const QString& SQL);
int IndicesRowLines(int SQLLines);
// The SQL lines an objects-grid row shows: expanded, indented, tabs as blanks.
QStringList IndicesSQLLines(const QString& SQL);
int IndicesCellBack(int ARow, bool Highlighted, const QString& Shown, const QString& Type);
TCellPaint IndicesCellPaint(int ACol, int ARow, const QString& Type, const QString& Name, const QString& SQL, int H);
// The same with the SQL lines as shown (wrapped to the column).
TCellPaint IndicesCellPaint(int ACol, int ARow, const QString& Type, const QString& Name, const QString& SQL,
                            const QStringList& SQLLines, int H);
// The header text up to its first "_" after the first character.
QString HeaderText(const QString& S);
// The text a cell shows, as a copy takes it: its lines with their labels, one line each.
QString CellShownText(const TCellPaint& P);

// Schema SQL as the objects grid holds it (line breaks as blanks) back into lines.
QString ExpandSchemaSQL(const QString& S);

// ---- selection
// The objects-grid row (from 1) named by the first reference of a fields-grid row, or -1.
int ReferencedObjectRow(const QString& RefsCell, const QStringList& ObjectNames);
// The column name of a fields-grid "Names and Types" cell.
QString CellColumnName(const QString& NamesCell);
struct TObjectCommands {
    QString RemoveCaption, RemoveHint, AlterCaption, AlterHint;
    bool RemoveEnabled = false, AlterEnabled = false, ShowSQLEnabled = false;
};
TObjectCommands ObjectCommandsOf(const QString& Type, const QString& Name, const QString& SQL);

// ---- page texts
// "[" + schema + "." + table + "]"; main and an empty schema give the name alone.
QString TableTitle(const QString& Schema, const QString& Table);
bool IsMainSchema(const QString& Schema);
QString RowCountMessage(const QString& Table, qint64 N);
// "Last check: " + the date or "Never".
QString LastCheckText(double Checked);
QString RowCountButtonHint(const QString& LastCheck);
QString RowCountLabelHint(const QString& LastCheck);
QString ColumnMetaHeader(const QString& Table, const QString& Field);
QString ColumnMetaText(const TSQLiteColumnMetaData& M);
} // namespace KvdTableCells
