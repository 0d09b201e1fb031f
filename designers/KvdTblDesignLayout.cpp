/*
 * Translates between a TTableLayout and the grid, preview and menus that show it, and builds the
 * changes a user makes to the layout. Grid column 0 holds captions and column c + 1 shows Cols[c];
 * the fixed rows come first, then constraints, indexes and triggers in list order, an arrangement
 * that itemAtRow resolves for captions and cells alike. fillGrid pulls the text through rowCaption
 * and cellText, and cellStyle reads the markers and letters made there to choose colours. No
 * layout is kept here: functions work on the records passed in, and the editing ones change them
 * directly.
 */
#include "KvdTblDesignLayout.h"
#include "KvdFKeyLayout.h"
#include "StdSQLite3.h"
#include "StdSQLite3Schema.h"
#include "StdToolsCSV.h"
#include "StdToolsText.h"
#include "TStringGrid.h"
#include "TStringList.h"
#include <QRegularExpression>

namespace KvdTblDesignLayout {

const char* const NewTableMarker = "-- -~<*#(Some-Unlikely-Name)#*>~- --";

namespace {

const char* const FixedCaptions[TblGridRow::FirstItem] = {
    "Column No:",        "Column Name:",      "Old Name:",      "Data Type:",
    "Key Constraint:",   "Check Constraint:", "Other Constraint:", "Collation:",
    "Default Value:",    "Foreign Key:",      "Comment:"};

// Indexed by iKeyKind: 0 primary key, 1 unique, 2 check, 3 foreign key. The same codes drive the
// menu captions and removal questions below.
const char* const ConstraintWords[4] = {"Primary Key", "Unique Index", "Check constraint", "Foreign Key"};

QString S(const char* s) { return QString::fromLatin1(s); }

// Position (from 1) of name in a comma list, compared upper-cased; 0 when absent.
int listPosition(const QString& list, const QString& name)
{
    const QString probe = name.toUpper();
    if (probe.isEmpty()) return 0;
    TStringList items;
    ParseCSVLine(list.toUpper(), items, u',');
    for (int i = 0; i < items.Count(); ++i)
        if (items[i].trimmed() == probe) return i + 1;
    return 0;
}

QString conflictName(qintptr code)
{
    // "ON CONFLICT " is 12 characters.
    return ConflictClauseSQL(int(code)).mid(12);
}

} // namespace

// Rows whose text is composed or shortened (number, key, other constraints, foreign key) are left
// out, because what they show could not be stored back into one field as it stands. Item rows are
// not editable either.
bool isEditableRow(int ARow)
{
    using namespace TblGridRow;
    return ARow == Name || ARow == Type || ARow == Check || ARow == Collation || ARow == Default ||
           ARow == Comment;
}

int gridRowCount(const TTableLayout& tbl)
{
    return TblGridRow::FirstItem + int(tbl.FKeys.size() + tbl.Idxs.size() + tbl.Trigs.size());
}

// Walks the three lists by subtracting their sizes in turn. With 2 constraints, 1 index and 3
// triggers, FirstItem + 2 is index 0 and FirstItem + 4 is trigger 1 (4 - 2 - 1).
TTblGridItem itemAtRow(const TTableLayout& tbl, int ARow)
{
    TTblGridItem it;
    int i = ARow - TblGridRow::FirstItem;
    if (i < 0) return it;
    const int nK = int(tbl.FKeys.size()), nI = int(tbl.Idxs.size()), nT = int(tbl.Trigs.size());
    if (i < nK) return {TTblGridItem::Constraint, i};
    i -= nK;
    if (i < nI) return {TTblGridItem::Index, i};
    i -= nI;
    if (nT == 0) return it;
    // A row past the end is clamped to the last trigger rather than refused, so rowCaption and
    // cellText compare against gridRowCount before they call this.
    return {TTblGridItem::Trigger, std::min(i, nT - 1)};
}

QString rowCaption(const TTableLayout& tbl, int ARow)
{
    if (ARow >= 0 && ARow < TblGridRow::FirstItem) return S(FixedCaptions[ARow]);
    if (ARow >= gridRowCount(tbl)) return QString();
    const TTblGridItem it = itemAtRow(tbl, ARow);
    switch (it.kind) {
    case TTblGridItem::Constraint: {
        const TFKeyLayout& k = tbl.FKeys[it.index];
        // A constraint without a name is numbered by its place in FKeys, from 1, as in "Primary
        // Key 2:"; an unknown kind shows no word.
        const QString word = (k.iKeyKind >= 0 && k.iKeyKind <= 3) ? S(ConstraintWords[k.iKeyKind]) + u' '
                                                                   : QString();
        const QString name = k.ConstrName.trimmed();
        return word + (name.isEmpty() ? QString::number(it.index + 1) : name) + u':';
    }
    case TTblGridItem::Index: {
        const TIndexLayout& x = tbl.Idxs[it.index];
        return (x.IdxUnique ? QStringLiteral("Unique ") : QString()) + x.IdxName + u':';
    }
    case TTblGridItem::Trigger: {
        const TTriggerLayout& t = tbl.Trigs[it.index];
        return (t.isTemp ? QStringLiteral("Temp Trigger ") : QStringLiteral("Trigger ")) + t.trigName + u':';
    }
    case TTblGridItem::None: break;
    }
    return QString();
}

// Builds a suffix such as .p.i that cellText puts behind the column number and cellStyle turns
// into a tint. The breaks keep each mark to one appearance. The .k mark stands for a table
// constraint of whichever kind that lists the column, .t for an UPDATE OF trigger (trigEvent 4)
// that names it.
QString markers(const TTableLayout& tbl, int c)
{
    if (c < 0 || c >= tbl.Cols.size()) return QString();
    const QString& name = tbl.Cols[c].fName;
    QString m;
    if (tbl.Cols[c].isPK) m += QStringLiteral(".p");
    for (const TFKeyLayout& k : tbl.FKeys)
        if (listPosition(k.OwnFields, name) > 0) { m += QStringLiteral(".k"); break; }
    for (const TIndexLayout& x : tbl.Idxs)
        if (listPosition(x.IdxFields, name) > 0) { m += QStringLiteral(".i"); break; }
    for (const TTriggerLayout& t : tbl.Trigs)
        if (t.trigEvent == 4 && listPosition(t.trigFields, name) > 0) { m += QStringLiteral(".t"); break; }
    return m;
}

// A descending key without AUTOINCREMENT reads "PK Desc." here and "Descending PK" in
// keySummaryEdited; a plain ascending key reads "Primary Key" in both. The conflict name is added
// only for codes above 0.
QString keySummary(const TFieldLayout& col)
{
    if (!col.isPK) return QString();
    QString s;
    if (!col.isAscend) s += QStringLiteral(" Desc.");
    if (col.isAutoInc) s += QStringLiteral(" AutoInc.");
    if (col.fPrimConflict > 0) s += QStringLiteral(" (") + conflictName(col.fPrimConflict) + u')';
    return s.isEmpty() ? QStringLiteral("Primary Key") : QStringLiteral("PK") + s;
}

QString keySummaryEdited(const TFieldLayout& col)
{
    if (!col.isPK) return QString();
    QString s;
    if (!col.isAscend) s += QStringLiteral("Descending ");
    if (col.isAutoInc) s += QStringLiteral("AutoInc. ");
    QString r = s.isEmpty() ? QStringLiteral("Primary Key") : s + QStringLiteral("PK");
    if (col.fPrimConflict > 0) r += QStringLiteral(" (") + conflictName(col.fPrimConflict) + u')';
    return r;
}

QString otherConstraintText(const TFieldLayout& col)
{
    QString r;
    if (col.isUnique || col.isPK) r = QStringLiteral("Unique");
    if (!col.allowNull) r += (r.isEmpty() ? QString() : QStringLiteral("; ")) + QStringLiteral("Not Null");
    return r;
}

bool hasEarlierDuplicate(const TTableLayout& tbl, int c)
{
    if (c <= 0 || c >= tbl.Cols.size()) return false;
    const int first = KvdTableLayout::findColumnIn(tbl, tbl.Cols[c].fName);
    return first >= 0 && first < c;
}

// Fixed rows come from the column record; item rows show the column's place, from 1, in the item's
// field list. Trigger cells add letters that cellStyle decodes: "2e" for the second listed field,
// "a" for a name found in the trigger body, "2ea" for both. A column or row out of range gives an
// empty string.
QString cellText(const TTableLayout& tbl, int c, int ARow)
{
    if (c < 0 || c >= tbl.Cols.size()) return QString();
    const TFieldLayout& col = tbl.Cols[c];
    switch (ARow) {
    case TblGridRow::Number: return QString::number(c + 1) + markers(tbl, c);
    case TblGridRow::Name: return col.fName;
    case TblGridRow::OldName: return col.OldName;
    case TblGridRow::Type: return col.fType + col.fVarSpec;
    case TblGridRow::Key: return keySummary(col);
    case TblGridRow::Check: return col.fCheckFunc;
    case TblGridRow::Other: return otherConstraintText(col);
    case TblGridRow::Collation: return col.fCollation;
    case TblGridRow::Default: return col.fDefVal;
    case TblGridRow::ForeignKey: return foreignKeyCaption(col.fForeignKey);
    case TblGridRow::Comment: return col.fComment;
    default: break;
    }
    if (ARow >= gridRowCount(tbl)) return QString();
    const TTblGridItem it = itemAtRow(tbl, ARow);
    int pos = 0;
    switch (it.kind) {
    case TTblGridItem::Constraint: pos = listPosition(tbl.FKeys[it.index].OwnFields, col.fName); break;
    case TTblGridItem::Index: pos = listPosition(tbl.Idxs[it.index].IdxFields, col.fName); break;
    case TTblGridItem::Trigger: {
        const TTriggerLayout& t = tbl.Trigs[it.index];
        pos = listPosition(t.trigFields, col.fName);
        QString r = pos > 0 ? QString::number(pos) + u'e' : QString();
        const QString body = t.trigExecCode.toUpper();
        // An empty name is in every text: only a real name counts.
        const auto inBody = [&](const QString& n) { return !n.isEmpty() && body.contains(n.toUpper()); };
        // The old name counts as well, so a trigger not yet converted after a rename still shows
        // its link to the column.
        if (inBody(col.fName) || inBody(col.OldName)) r += u'a';
        return r;
    }
    case TTblGridItem::None: break;
    }
    return pos > 0 ? QString::number(pos) : QString();
}

void fillGrid(const TTableLayout& tbl, TStringGrid& g)
{
    const int cols = int(tbl.Cols.size()) + 1, rows = gridRowCount(tbl);
    g.SetColCount(cols);
    g.SetRowCount(rows);
    g.SetFixedCols(1);
    g.SetFixedRows(1);
    for (int r = 0; r < rows; ++r) {
        QStringList line{rowCaption(tbl, r)};
        for (int c = 0; c + 1 < cols; ++c) line.append(cellText(tbl, c, r));
        g.SetRowList(r, line);
    }
}

// Blanks are removed and letters raised first, so "varchar ( 20 )" gives VARCHAR and 20, and
// "decimal(10,2)" gives DECIMAL and 10,2. Spec comes without parentheses, whereas fVarSpec is
// written straight after fType, so they have to be put back before it is stored there.
TTypeSpec splitTypeSpec(const QString& text)
{
    const QString t = RemoveSpaces(text).toUpper();
    const int p = int(t.indexOf(u'('));
    if (p < 0) return {t, QString()};
    TTypeSpec r{t.left(p), QString()};
    const int close = int(t.indexOf(u')', p));
    const QString inside = t.mid(p + 1, close < 0 ? -1 : close - p - 1);
    // Precision and scale stay as written.
    static const QRegularExpression twoNumbers(QStringLiteral("^\\d+,\\d+$"));
    if (twoNumbers.match(inside).hasMatch()) {
        r.Spec = inside;
        return r;
    }
    // Whatever is not a pair of numbers is reduced to a single one; a result below 1 leaves Spec
    // empty, so VARCHAR(0) ends as plain VARCHAR.
    const int n = StrToIntSafe(AlphaNumOnly(t.mid(p, 20)));
    if (n >= 1) r.Spec = QString::number(n);
    return r;
}

// Keeps the text up to the first closing parenthesis: "parent(id) ON DELETE CASCADE" shows as
// "parent(id)". A reference without a parenthesis shows nothing.
QString foreignKeyCaption(const QString& text)
{
    const int p = int(text.indexOf(u')'));
    return p < 0 ? QString() : text.left(p + 1).trimmed();
}

// Counts the line breaks before the caret, so lines start at 0 and a caret right after a break
// belongs to the new line. The position after the last character is valid.
int previewLineAt(const QString& text, int caretPos)
{
    if (text.isEmpty() || caretPos < 0 || caretPos > text.size()) return -1;
    return int(QStringView(text).left(caretPos).count(u'\n'));
}

TPreviewTarget previewLineTarget(const TTableLayout& tbl, const QStringList& lines, int L)
{
    TPreviewTarget r;
    const int n = int(tbl.Cols.size());
    if (L < 0 || L >= lines.size()) return r;
    if (L >= 1 && L <= n) {
        r.GridCol = L;
        return r;
    }
    int B = -1;
    for (int i = 0; i < lines.size() && B < 0; ++i) {
        QString s = lines[i];
        // Lines split at the line feed alone still carry the carriage return, which would defeat
        // the comparison.
        if (s.endsWith(u'\r')) s.chop(1);
        if (s == QLatin1String(");")) B = i;
    }
    if (B < 0) return r;
    const int nK = int(tbl.FKeys.size()), nI = int(tbl.Idxs.size()), nT = int(tbl.Trigs.size());
    if (L > B && L <= B + 2 * nI) {
        r.GridRow = TblGridRow::FirstItem + nK + (L - B - 1) / 2;
    } else if (L > B + 2 * nI && L <= B + 2 * nI + 8 * nT) {
        // Eight lines per trigger: the blank line and the DROP, which leaves six for the statement
        // itself.
        r.GridRow = TblGridRow::FirstItem + nK + nI + (L - B - 1 - 2 * nI) / 8;
    } else if (L == B - 1 && L > n) {
        // The line just above the closing one, when it lies beyond the columns, is the last table
        // constraint; it leads to the first column flagged as key, if there is one.
        for (int i = 0; i < n; ++i)
            if (tbl.Cols[i].isPK) {
                r.GridCol = i + 1;
                break;
            }
    }
    return r;
}

TFieldLayout newColumn(const QString& type)
{
    TFieldLayout c;
    KvdTableLayout::clrFieldLayout(c);
    c.fType = type;
    // A key on a new column is ascending: INTEGER PRIMARY KEY DESC is no rowid alias.
    c.isAscend = true;
    return c;
}

// Appends a copy under the first free numbered name: if a_2 is taken, the copy of a becomes a_3.
// The result is an index into Cols, one less than the grid column, or -1 when c is out of range.
int duplicateColumn(TTableLayout& tbl, int c)
{
    if (c < 0 || c >= tbl.Cols.size()) return -1;
    const TFieldLayout src = tbl.Cols[c];
    TFieldLayout d;
    KvdTableLayout::clrFieldLayout(d);
    int n = 2;
    while (KvdTableLayout::findColumnIn(tbl, src.fName + u'_' + QString::number(n)) >= 0) ++n;
    d.fName = src.fName + u'_' + QString::number(n);
    d.allowNull = src.allowNull;
    d.isUnique = src.isUnique;
    d.fType = src.fType;
    d.fCollation = src.fCollation;
    d.fDefVal = src.fDefVal;
    d.fCheckFunc = src.fCheckFunc;
    d.fComment = src.fComment;
    d.fForeignKey = src.fForeignKey;
    // If the source has an OldName, convTableAlteredCols now writes a line for the copy as well,
    // from the same old column.
    d.OldName = src.OldName;
    d.OldType = src.OldType;
    d.OldCollation = src.OldCollation;
    d.OldDefVal = src.OldDefVal;
    d.OldCheckFunc = src.OldCheckFunc;
    d.OldComment = src.OldComment;
    d.OldForeignKey = src.OldForeignKey;
    d.isPK = false;
    d.isAscend = true;
    d.isAutoInc = false;
    tbl.Cols.append(d);
    return int(tbl.Cols.size()) - 1;
}

// Writes the flags into column c and returns them as adjusted, so that the caller can show what
// was really stored. The argument changed names the box just clicked, which wins over one that
// contradicts it: ticking AutoInc turns Ascend on, and clearing Ascend turns AutoInc off.
TColumnFlags applyColumnFlags(TTableLayout& tbl, int c, TColumnFlags f, TFlagBox changed)
{
    if (c < 0 || c >= tbl.Cols.size()) return f;
    // SQLite takes AUTOINCREMENT only on an ascending key.
    if (changed == TFlagBox::AutoInc && f.isAutoInc) f.isAscend = true;
    if (changed == TFlagBox::Ascend && !f.isAscend) f.isAutoInc = false;
    TFieldLayout& col = tbl.Cols[c];
    col.allowNull = f.allowNull;
    col.isUnique = f.isUnique;
    col.isPK = f.isPK;
    col.isAscend = f.isAscend;
    col.isAutoInc = f.isAutoInc;
    // Other boxes leave the conflict clauses of an altered column as read.
    if (changed == TFlagBox::Conflict)
        col.fNotNullConflict = col.fUniqueConflict = col.fPrimConflict = f.conflict;
    // A key flag on one column clears it on the others; a key over several columns needs a table
    // constraint instead.
    if (col.isPK)
        for (int i = 0; i < tbl.Cols.size(); ++i)
            if (i != c) tbl.Cols[i].isPK = false;
    return f;
}

QString checkProposal(const QString& colName, const QString& colType)
{
    const QString k = colType.trimmed().left(3).toUpper();
    if (k == QLatin1String("BLO")) return colName + QStringLiteral(" != NULL");
    if (k == QLatin1String("DAT")) return colName + QStringLiteral(" > '200-01-01 00:00:00'");
    if (k == QLatin1String("NUM") || k == QLatin1String("TEX")) return colName + QStringLiteral(" <> ''");
    return colName + QStringLiteral(" > 0");
}

// Builds a constraint of the given kind on one column. For a foreign key the column's own
// reference is parsed first, because the assignments that follow have to replace what parseFKey
// may have set.
TFKeyLayout newTableConstraint(int kind, const TTableLayout& tbl, const TFieldLayout& col)
{
    TFKeyLayout k;
    const QString C = col.fName.trimmed();
    if (kind == 3 && !col.fForeignKey.trimmed().isEmpty())
        KvdFKeyLayout::parseFKey(QStringLiteral("REFERENCES ") + col.fForeignKey.trimmed(), k);
    k.bIsTableConstraint = true;
    k.iKeyKind = kind;
    k.TableSelf = tbl.tblName;
    k.OwnFields = C;
    k.ConstrName.clear();
    // For a check, FKFields holds the expression; removeConstraintQuestion reads it from there.
    if (kind == 2) k.FKFields = checkProposal(C, col.fType);
    return k;
}

TIndexLayout newColumnIndex(const TTableLayout& tbl, const TFieldLayout& col)
{
    TIndexLayout x;
    x.IdxName = QStringLiteral("Idx_") + tbl.tblName + u'_' + col.fName;
    x.IdxTable = tbl.tblName.trimmed();
    x.IdxFields = col.fName;
    return x;
}

// The body is a template: the "< col >" and '< new-val >' parts wait to be replaced, and its WHERE
// presumes a column called ID. trigEvent 4 limits the trigger to updates of the listed column, and
// markers looks for that value.
TTriggerLayout newColumnTrigger(const TTableLayout& tbl, const TFieldLayout& col, bool updateOf)
{
    TTriggerLayout t;
    t.trigName = QStringLiteral("Trig_") + tbl.tblName + u'_' + col.fName;
    t.trigExecTiming = 2;
    t.trigEvent = updateOf ? 4 : 3;
    t.trigTable = tbl.tblName.trimmed();
    t.trigFields = col.fName;
    t.trigExecCode = QStringLiteral("UPDATE ") + QuoteIdent(tbl.tblName, true, false) +
                     QStringLiteral(" SET \"< col >\" = '< new-val >' WHERE ID = NEW.ID;");
    return t;
}

TQuestionText removeIndexQuestion(const TIndexLayout& idx)
{
    return {QStringLiteral("Remove Index..."), QStringLiteral("Remove Index \"") + idx.IdxName + QStringLiteral("\" now?")};
}

TQuestionText removeConstraintQuestion(const TFKeyLayout& k)
{
    QString d;
    switch (k.iKeyKind) {
    case 0: d = QStringLiteral("Primary Key on \"") + k.OwnFields + u'"'; break;
    case 1: d = QStringLiteral("Unique Index on \"") + k.OwnFields + u'"'; break;
    case 2: d = QStringLiteral("the ") + k.FKFields + QStringLiteral(" Check"); break;
    case 3: d = QStringLiteral("Foreign Key relation to \"") + k.TableParent + u'"'; break;
    default: d = QStringLiteral("the constraint ") + k.ConstrName; break;
    }
    return {QStringLiteral("Remove Table Constraint..."), QStringLiteral("Remove ") + d + QStringLiteral(" now?")};
}

TQuestionText removeTriggerQuestion(const TTriggerLayout& t)
{
    return {QStringLiteral("Remove Trigger..."), QStringLiteral("Remove Trigger \"") + t.trigName +
                                                     QStringLiteral("\" now?\r(You cannot Undo this).")};
}

TQuestionText templateQuestion(const QString& templateName)
{
    return {QStringLiteral("Load from Template..."),
            QStringLiteral("Discard all changes and re-load using ") + templateName + QStringLiteral(" as a template?")};
}

// An existing name may begin or end with blanks. It is kept exactly while unchanged, so
// comparisons with editedTable still succeed; new names are trimmed.
QString typedTableName(const QString& text, const QString& editedTable)
{
    return text == editedTable ? text : text.trimmed();
}

// Asks for two variants of the name: one that may already exist (Name) and one that must be free
// (FreeName). If they differ, the table exists; if only the typed text differs from Name, the text
// was not acceptable. Without a connection, or with the unchanged name of the edited table,
// nothing is asked and all three stay equal.
TTableNameCheck checkTableName(TSQLite3Database* db, const QString& text, const QString& editedTable)
{
    const QString T = typedTableName(text, editedTable);
    TTableNameCheck r{T, T, 0x00FFFFFF, QString()};
    if (T != editedTable && db) {
        r.Name = db->makeValidTableName(T, QString(), true);
        r.FreeName = db->makeValidTableName(T, QString(), false);
    }
    if (r.FreeName != r.Name) {
        r.Color = 0x00EEFFFF;
        r.Hint = QStringLiteral("This table already exists (Double-Click to fix)");
    } else if (r.Name != T) {
        r.Color = 0x00EEEEFF;
        r.Hint = QStringLiteral("This table name is not accepted (Double-Click to fix)");
    } else {
        r.Hint = QStringLiteral("Name of new Table to Create");
    }
    return r;
}

QString nameExistsQuestion(const QString& T, const QString& freeName)
{
    return QStringLiteral("This table (") + T + QStringLiteral(") already exists in the database. Adjust the name to \"") +
           freeName + QStringLiteral("\"?");
}

QString nameNotAllowedQuestion(const QString& T, const QString& validName)
{
    return QStringLiteral("The requested table name (") + T + QStringLiteral(") is not allowed. Accept changing it to \"") +
           validName + QStringLiteral("\"?");
}

// Makes the script repeatable by putting a DROP in front, unless the first line has one already,
// which is where convTableLayoutToSQL writes it. The preview lines passed in stay unchanged.
QStringList testScript(const QStringList& previewLines, const TTableLayout& tbl)
{
    QStringList r = previewLines;
    if (!r.isEmpty() && r.first().toUpper().contains(QLatin1String("DROP TABLE"))) return r;
    // The DROP names the schema the CREATE goes to, so a same-named table of temp is not hit.
    QString schema = tbl.dbName.trimmed();
    if (schema.isEmpty()) schema = tbl.isTemp ? QStringLiteral("temp") : QStringLiteral("main");
    r.prepend(QStringLiteral("DROP TABLE IF EXISTS ") + QuoteIdent(schema, false, true) + u'.' +
              QuoteIdent(tbl.tblName, false, false) + u';');
    return r;
}

// Builds the background in layers, and the order matters: base colour, colour by content,
// darkening for the selection, then the marker tint over all of it. The caption column returns
// early with its own look, so the text rules at the end apply to the other columns only.
TTblCellStyle cellStyle(const TTblCellInput& in)
{
    TTblCellStyle s;
    const bool fixed = in.ACol == 0 || in.ARow == 0;
    const int row = in.ARow;
    s.Background = (fixed || in.CurrentCol) ? FixedColor : in.GridColor;
    if (in.ACol > 0 && !in.Text.isEmpty()) {
        if (row == TblGridRow::Name) s.Background = in.CurrentCol ? 0x0080F0F0 : 0x00D0FFF8;
        else if (row == TblGridRow::Key) s.Background = 0x00603080;
        else if (row == TblGridRow::Check) s.Background = 0x00D0D0FF;
        else if (row == TblGridRow::Other) s.Background = 0x00403080;
        else if (row >= TblGridRow::FirstItem && row <= TblGridRow::LastDrawnItem) {
            // The letters come from cellText; a is tested before e, so "2ea" counts as a use in
            // the body.
            if (in.Text.contains(u'a')) s.Background = 0x00C0D0F0;
            else if (in.Text.contains(u'e')) s.Background = 0x00C0FFC0;
            else s.Background = 0x00806030;
        }
    }
    if (in.Selected) s.Background = BlendColors(s.Background, 0, 0.2);
    if (in.ACol > 0 && row >= 0 && row <= TblGridRow::Comment) {
        int tint = -1;
        // The first match wins, so a column marked .p.i takes the index tint, not the key tint.
        if (in.Markers.contains(QLatin1String(".i"))) tint = 0x00FFE060;
        else if (in.Markers.contains(QLatin1String(".p"))) tint = 0x006080FF;
        else if (in.Markers.contains(QLatin1String(".k"))) tint = 0x00FF60E0;
        else if (in.Markers.contains(QLatin1String(".t"))) tint = 0x0060FF80;
        // The tint fades down the column: factor 0.30 in row 0, 0.18 in row 4, none in row 10.
        if (tint >= 0) s.Background = BlendColors(s.Background, tint, (10 - row) * 0.03);
    }
    s.RowLines = in.CurrentRow && in.NoFlags;

    if (in.ACol == 0) {
        s.Text = in.Text + u' ';
        s.AlignRight = true;
        s.Italic = true;
        if (row > TblGridRow::Comment) s.FontDelta = -1;
        s.Gradient = true;
        s.GradientLeft = in.CurrentRow ? 0x00E0C0B0 : 0x00E0FFFF;
        s.GradientRight = in.CurrentRow ? 0x00E0FFFF : 0x00E0C0B0;
        switch (row) {
        case TblGridRow::Name: s.TextColor = 0x00800000; break;
        case TblGridRow::Type: s.TextColor = 0x00000080; break;
        case TblGridRow::Collation: s.TextColor = 0x00008000; break;
        case TblGridRow::Default: s.TextColor = 0; break;
        case TblGridRow::Comment: s.TextColor = 0x00008080; break;
        default: s.TextColor = 0x00505050; break;
        }
        return s;
    }

    s.Text = in.Text;
    switch (row) {
    case TblGridRow::Number: {
        const int dot = int(in.Text.indexOf(u'.'));
        s.Text = dot < 0 ? in.Text : in.Text.left(dot);
        s.Bold = true;
        break;
    }
    case TblGridRow::Name:
        s.TextColor = in.DuplicateName ? 0x000000FF : 0x00FF0000;
        s.Bold = true;
        break;
    case TblGridRow::OldName: s.TextColor = 0x00303030; break;  // readable on every tint and the darkened selection
    case TblGridRow::Type: s.TextColor = 0x00000080; break;
    case TblGridRow::Key: s.TextColor = 0x00FFFFFF; break;
    case TblGridRow::Check: s.TextColor = 0; break;
    case TblGridRow::Other: s.TextColor = 0x0000FFFF; break;
    case TblGridRow::Collation: s.TextColor = 0x00008000; break;
    case TblGridRow::Default:
        s.TextColor = 0;
        s.Bold = true;
        break;
    case TblGridRow::ForeignKey:
        s.TextColor = 0x00800080;
        s.FontDelta = -1;
        break;
    case TblGridRow::Comment:
        s.TextColor = 0x00008080;
        s.FontDelta = -1;
        break;
    default:
        if (row >= TblGridRow::FirstItem && row <= TblGridRow::LastDrawnItem) {
            if (in.Text.isEmpty()) break;
            // Turns the codes into symbols: "2ea" becomes "==", "2e" becomes "< 2 >" and a plain
            // "1" becomes "-- 1 --".
            if (in.Text.contains(u'a')) {
                s.Text = QStringLiteral("==");
                s.TextColor = 0x00006000;
            } else if (in.Text.contains(u'e')) {
                s.Text = QStringLiteral("< ") + ExtractNumberStr(in.Text) + QStringLiteral(" >");
                s.TextColor = 0x00006000;
            } else {
                s.Text = QStringLiteral("-- ") + ExtractNumberStr(in.Text) + QStringLiteral(" --");
                s.TextColor = 0x00FFFF00;
            }
        } else {
            s.TextColor = 0x00707070;
        }
        break;
    }
    return s;
}

namespace {
QString crLines(std::initializer_list<const char*> lines)
{
    QStringList l;
    for (const char* s : lines) l.append(QString::fromLatin1(s));
    return l.join(u'\r');
}
} // namespace

// In these lists a comma starts a new line, while literals placed side by side run together into
// one; an empty literal makes a blank line. The text passes through fromLatin1, so it has to stay
// within Latin-1.
TTblHelpText helpText(TTblHelp which)
{
    switch (which) {
    case TTblHelp::ColumnProperties:
        return {S("Column Properties"),
                crLines({"Change/Select the Column Type, Column Name, Collation, Default value and any "
                         "Check-Constraints to the left.",
                         "", "Select the Column Constraints/Keys below.",
                         "    Note - Set the Column Type to exactly [ INTEGER ] to use the Primary",
                         "    Key as an alias for rowid.", "",
                         "Select [ Allow Null ] if the column may contain NULL data values.",
                         "Select [ Unique ] to specify that the Column may not contain duplicate values."}),
                1};
    case TTblHelp::TableDesign:
        return {S("Table Design"),
                crLines({"Specify the New Table name and an optional Template Table above.", "",
                         "You may select any Table to import as a template for your new Table (if you are not "
                         "altering a specific table) and click the import button to import it. (This will undo any "
                         "changes you've made so far)",
                         "",
                         "Changing any of the Table properties should update the SQL to the right.  Click \"Accept\" "
                         "when done or Copy the SQL to any other SQLite DB to create a Table with this layout."}),
                0};
    case TTblHelp::VirtualTable:
        return {S("VIRTUAL Table Support"),
                crLines({"Tick to use a virtual table and specify the virtual table module.", "",
                         "Note that Virtual Tables can take many forms, may have irregular field formats and may or "
                         "may not be supported on the current connection.",
                         "",
                         "This designer allows basic virtual table set-up (with field definitions resembling normal "
                         "tables) but do not cater for comlex virtual table parameter formats.",
                         "Edit the SQL directly for those.", "", ""}),
                1};
    case TTblHelp::Legend: return {S("Table Layout Legend"), crLines({"", "", "", "", ""}), 2};
    case TTblHelp::Dependants:
        return {S("Dependants Warning"),
                crLines({"The Table or Colum names are different to those used within one or more of the Indices "
                         "or Triggers.",
                         "You can easily repair the references by clicking on the warning, but please note:",
                         "  - Column names may still be altered. ", "  - The Table name may still be altered. ", "",
                         "You are advised to notice the Warning, but proceed with altering the Table and only once "
                         "finished, click the warning to adjust the Index and Trigger dependants accordingly."}),
                1};
    }
    return {};
}

QString columnMenuCaption(const TFieldLayout& col)
{
    return col.fName + QStringLiteral("  (") + col.fType + QStringLiteral(") ") +
           (col.isPK ? QStringLiteral(" [PK]") : QString()) + (col.isUnique ? QStringLiteral(" [U]") : QString());
}

QString constraintMenuCaption(const TFKeyLayout& k)
{
    const auto named = [&](const char* word) {
        return (S(word) + k.ConstrName).trimmed() + QStringLiteral(" on ") + k.OwnFields;
    };
    switch (k.iKeyKind) {
    case 0: return named("Primary Key ");
    case 1: return named("Unique Key ");
    case 2: return QStringLiteral("Check Constraint (") + ShortenStr(k.OwnFields, 48) + u')';
    case 3: return named("Foreign Key ");
    default: return QStringLiteral("Error");
    }
}

int constraintMenuImage(const TFKeyLayout& k)
{
    static const int images[4] = {4, 5, 7, 6};
    return k.iKeyKind >= 0 && k.iKeyKind <= 3 ? images[k.iKeyKind] : -1;
}

QString indexMenuCaption(const TIndexLayout& x) { return x.IdxName + QStringLiteral(" on ") + x.IdxFields; }

// The first letter or digit of the caption, upper-cased, stands for the menu entry, so two entries
// that start alike cannot be told apart. The result is a null character when the caption has
// neither.
QChar menuAction(const QString& caption)
{
    const QString s = AlphaNumOnly(caption).trimmed();
    return s.isEmpty() ? QChar() : s[0].toUpper();
}

// The last remaining column cannot go, since convTableLayoutToSQL gives an error for a table
// without columns. -1 means that nothing was removed.
int removeColumn(TTableLayout& tbl, int c)
{
    if (c < 0 || c >= tbl.Cols.size() || tbl.Cols.size() <= 1) return -1;
    tbl.Cols.removeAt(c);
    // the grid column before the removed one, or the first
    return std::max(c, 1);
}

// Gives the column's reference the shape of a constraint record; columnReferenceText is the way
// back. fForeignKey is stored without the keyword, so REFERENCES is put in front for the parser,
// and the fields that describe the owner are set after parsing so that they win.
TFKeyLayout columnReferenceRecord(const TTableLayout& tbl, const TFieldLayout& col)
{
    TFKeyLayout k;
    KvdFKeyLayout::parseFKey(QStringLiteral("REFERENCES ") + col.fForeignKey.trimmed(), k);
    k.bIsTableConstraint = false;
    k.iKeyKind = 3;
    k.TableSelf = tbl.tblName;
    k.OwnFields = col.fName.trimmed();
    k.ConstrName.clear();
    return k;
}

// k is a copy, so forcing its kind leaves the caller's record alone. The text after the keyword
// (10 characters) is what fForeignKey holds, for example parent(id).
QString columnReferenceText(TFKeyLayout k)
{
    k.iKeyKind = 3;
    k.bIsTableConstraint = false;
    const QString s = KvdFKeyLayout::sqlFrom(k, true);
    const int p = int(s.indexOf(QLatin1String("REFERENCES")));
    return p < 0 ? QString() : s.mid(p + 10).trimmed();
}

// newTableConstraint copies a column's reference without clearing it on the column. While both
// exist, convTableLayoutToSQL would write the reference twice, once in the column line and once as
// a constraint.
bool referenceMovedToConstraint(const TFKeyLayout& k, const TFieldLayout& col)
{
    const QString C = col.fName.trimmed();
    return !col.fForeignKey.trimmed().isEmpty() && !C.isEmpty() && k.OwnFields.contains(C, Qt::CaseInsensitive);
}

// Splits at the first dot: "main.a.b" gives main and a.b, and without a dot schema is emptied. The
// table part is cut to 250 characters. "main." returns false, yet schema has been set by then.
bool splitTemplateName(const QString& text, QString& schema, QString& table)
{
    const QString s = text.trimmed();
    const int dot = int(s.indexOf(u'.'));
    schema = dot < 0 ? QString() : s.left(dot);
    table = (dot < 0 ? s : s.mid(dot + 1)).left(250);
    return !table.isEmpty();
}

} // namespace KvdTblDesignLayout
