// The value editor's tracker without a connection: change rule, row commands and the script.
#include "KvdEditTrack.h"

#include <gtest/gtest.h>
#include <QHash>

using namespace KvdEditTrack;

namespace {

// A cell loaded with text: NULL, an integer, a real or text as the text reads.
TEditFieldItem loadedItem(const QString& text, bool isNull = false)
{
    // Old and new text start equal, so the item counts as unchanged. The integer test has to win
    // over the real one, because "5" parses as both; "2.5" fails as an integer and becomes a real,
    // "n" fails both and is text.
    TEditFieldItem it;
    it.oldValinDB = it.newValEdited = text;
    it.oldIsNull = isNull;
    bool isInt = false, isReal = false;
    text.toLongLong(&isInt);
    it.oldReal = text.toDouble(&isReal);
    // `isNull` is looked at first, since the text "NULL" alone would be taken for an ordinary
    // string.
    it.oldKind = isNull   ? TEditValue::evNull
                 : isInt  ? TEditValue::evInteger
                 : isReal ? TEditValue::evReal
                          : TEditValue::evText;
    return it;
}

// Builds a key column with its loaded rows. `values` are the raw keys and `literals` the same keys
// as SQL writes them, such as x and 'x'. Both lists need the same length and order, because entry
// i of each describes grid row i + 1.
TEditFieldSpec keyField(const QString& name, const QString& type, const QList<TEditValue>& values,
                        const QStringList& literals)
{
    TEditFieldSpec f = MakeEditField(name, type, true, true, QString(), true);
    for (int i = 0; i < values.size(); ++i) {
        TEditFieldItem it = loadedItem(literals[i]);
        // A key record has no typed value. Edits of a key column go into its separate entry in
        // EditFields, as with `id` in smallTrack.
        it.newValEdited.clear();
        f.Recs.append(it);
        f.oldKeys.append(values[i]);
    }
    return f;
}

// Sets only Kind and Int; the rest keeps its defaults, so that values built here can be compared
// as a whole with the binds of a plan.
TEditValue intValue(qint64 v)
{
    TEditValue x;
    x.Kind = TEditValue::evInteger;
    x.Int = v;
    return x;
}

TEditValue textValue(const QByteArray& v)
{
    TEditValue x;
    x.Kind = TEditValue::evText;
    x.Bytes = v;
    return x;
}

// t(id INTEGER PRIMARY KEY, qty INTEGER, price REAL, note TEXT) holding (1, 5, 2.5, 'n') and
// (2, 8, NULL, NULL).
TEditorTrack smallTrack()
{
    // `id` is in the tracker twice: as the key that finds a row and as a column that can be
    // edited. All fields need the same number of records, since one row number is used for all of
    // them.
    TEditorTrack t;
    t.edt = {QString(), QStringLiteral("t")};
    t.KeyFields.append(keyField("id", "INTEGER", {intValue(1), intValue(2)}, {"1", "2"}));
    TEditFieldSpec id = MakeEditField("id", "INTEGER", false, true, QString(), true);
    id.Recs = {loadedItem("1"), loadedItem("2")};
    TEditFieldSpec qty = MakeEditField("qty", "INTEGER", false, false, QString(), true);
    qty.Recs = {loadedItem("5"), loadedItem("8")};
    TEditFieldSpec price = MakeEditField("price", "REAL", false, false, QString(), true);
    price.Recs = {loadedItem("2.5"), loadedItem("NULL", true)};
    TEditFieldSpec note = MakeEditField("note", "TEXT", false, false, QString(), true);
    note.Recs = {loadedItem("n"), loadedItem("NULL", true)};
    t.EditFields = {id, qty, price, note};
    return t;
}

// Returns the grid column, which is the field's index plus 1 because column 0 is the row label. An
// unknown name gives -1.
int colOf(const TEditorTrack& t, const char* name)
{
    for (int i = 0; i < t.EditFields.size(); ++i)
        if (t.EditFields[i].Name == QLatin1String(name)) return i + 1;
    return -1;
}

TEST(EditTrack, ValuesTypedOverLoadedOnes)
{
    // For `qty` and `price` an empty text means NULL, while for the TEXT column `note` it is an
    // empty string. Numbers are compared by value, so 5.0 over 5 and 2.50 over 2.5 are no change.
    // "12 345" loses its blank, "1,5" is no number and is quoted, and 5 typed into `note` stays
    // text.
    struct Case {
        const char* col;
        const char* typed;
        const char* set;  // the UPDATE's SET part; empty: no mark and no statement
    } cases[] = {
        {"qty", "abc", "qty = 'abc'"},
        {"qty", "null", "qty = NULL"},
        {"qty", "12 345", "qty = 12345"},
        {"qty", "-", "qty = '-'"},
        {"qty", "5.4", "qty = 5.4"},
        {"qty", "", "qty = NULL"},
        {"qty", "5.0", ""},
        {"qty", " 5 ", ""},
        {"qty", "1e3", "qty = 1e3"},
        {"price", "1,5", "price = '1,5'"},
        {"price", "", "price = NULL"},
        {"price", "2.50", ""},
        {"note", "null", "note = NULL"},
        {"note", "", "note = ''"},
        {"note", "O'Neil", "note = 'O''Neil'"},
        {"note", "5", "note = '5'"},
    };
    // row 1's loaded values, which the UPDATE finds its row by
    const QHash<QString, QString> loaded{{"qty", "5"}, {"price", "2.5"}, {"note", "'n'"}};
    for (const Case& c : cases) {
        // A new tracker for each case, so that no earlier mark can add to the script.
        TEditorTrack t = smallTrack();
        const int col = colOf(t, c.col);
        SetCellText(t, col, 1, QString::fromUtf8(c.typed));
        // The condition always has the loaded value, whatever was typed: with "abc" over 5 it ends
        // in "id = 1 AND qty IS 5".
        const QString want = *c.set ? QStringLiteral("UPDATE t SET ") + c.set + QStringLiteral(" WHERE id = 1 AND ") +
                                          c.col + " IS " + loaded[c.col] + QStringLiteral("; \r\n")
                                    : QString();
        EXPECT_EQ(BuildEditScript(t), want) << c.col << " := " << c.typed;
        // 2 marks an edited cell, 0 an untouched one. The mark must agree with the script here, as
        // a cell with an equal value gets neither.
        EXPECT_EQ(t.EditFields[col - 1].Recs[0].iChange, *c.set ? 2 : 0) << c.col << " := " << c.typed;
    }
}

// SetCellText returns whether the grid must be rebuilt, which depends on the text alone. Whether a
// cell is written depends on its value, so the two answers can differ.
TEST(EditTrack, NullCellsAndTheRebuildAnswer)
{
    TEditorTrack t = smallTrack();
    const int price = colOf(t, "price");
    // a NULL typed as null or left empty is no change
    EXPECT_FALSE(SetCellText(t, price, 2, "NULL"));
    // A different spelling, so the grid has to be redrawn, but the value is still NULL and the
    // script stays empty.
    EXPECT_TRUE(SetCellText(t, price, 2, "nUlL"));
    EXPECT_TRUE(SetCellText(t, price, 2, ""));
    EXPECT_EQ(BuildEditScript(t), "");
    // a TEXT cell that held NULL
    const int note = colOf(t, "note");
    EXPECT_TRUE(SetCellText(t, note, 2, "x"));
    // IS and not = is needed in the condition: in SQL "note = NULL" is true for no row, so the
    // UPDATE would never match.
    EXPECT_EQ(BuildEditScript(t), "UPDATE t SET note = 'x' WHERE id = 2 AND note IS NULL; \r\n");
    // the mark stays when the old value is typed again, but the cell is not written; the same
    // text asks for no rebuild, a text with a blank more does
    EXPECT_TRUE(SetCellText(t, note, 2, "null"));
    EXPECT_FALSE(SetCellText(t, note, 2, "null"));
    EXPECT_EQ(t.EditFields[note - 1].Recs[1].iChange, 2);
    // Reset goes by the mark and is therefore still offered, even though the script has nothing
    // left to write for the row.
    EXPECT_TRUE(EditRowCommands(t, note, 2).Reset);
    EXPECT_EQ(BuildEditScript(t), "");
    EXPECT_TRUE(SetCellText(t, note, 2, "null "));
    // The blank is kept as typed and not trimmed away.
    EXPECT_EQ(t.EditFields[note - 1].Recs[1].newValEdited, "null ");
    // outside the data cells nothing counts
    EXPECT_FALSE(SetCellText(t, 0, 1, "x"));
    EXPECT_FALSE(SetCellText(t, 1, 3, "x"));
    EXPECT_FALSE(SetCellText(t, 5, 1, "x"));
}

// The WHERE lists the key columns in the order of KeyFields, here b before a, and after them the
// old value of the edited cell.
TEST(EditTrack, CompositeKeyInKeyOrder)
{
    TEditorTrack t;
    // The schema is stored as a finished prefix, already quoted and with its dot.
    t.edt = {QStringLiteral("\"aux\"."), QStringLiteral("c")};
    t.KeyFields.append(keyField("b", "TEXT", {textValue("x")}, {"'x'"}));
    t.KeyFields.append(keyField("a", "INTEGER", {intValue(1)}, {"1"}));
    TEditFieldSpec v = MakeEditField("v", "TEXT", false, false, QString(), true);
    v.Recs = {loadedItem("old")};
    t.EditFields = {v};
    SetCellText(t, 1, 1, "w");
    EXPECT_EQ(BuildEditScript(t), "UPDATE \"aux\".c SET v = 'w' WHERE b = 'x' AND a = 1 AND v IS 'old'; \r\n");
    // The plan is the form that is executed: values are bound instead of written into the text.
    // Numbering runs through SET, key and old value, so ?1 is the new 'w', ?2 and ?3 the key and
    // ?4 the loaded 'old'.
    const QList<TEditStatement> plan = EditCommitPlan(t);
    ASSERT_EQ(plan.size(), 1);
    EXPECT_EQ(plan[0].SQL, "UPDATE \"aux\".c SET v = ?1 WHERE b = ?2 AND a = ?3 AND v IS ?4");
    EXPECT_EQ(plan[0].Binds, (QList<TEditValue>{textValue("w"), textValue("x"), intValue(1), textValue("old")}));
    // The readable form has the same text as the script line but ends in a bare semicolon, without
    // the blank and line break.
    EXPECT_EQ(plan[0].Shown, "UPDATE \"aux\".c SET v = 'w' WHERE b = 'x' AND a = 1 AND v IS 'old';");
}

TEST(EditTrack, RowCommandsOnNewAndDeletedRows)
{
    TEditorTrack t = smallTrack();
    // The return value is the grid row of the new line: 3, after the two loaded ones.
    EXPECT_EQ(AddEditRow(t), 3);
    EXPECT_EQ(EditRowLabel(t, 3), "New");
    EXPECT_EQ(EditRowCells(t, 3), (QStringList{"New", "NULL", "NULL", "NULL", "NULL"}));
    SetCellText(t, colOf(t, "qty"), 3, "4");
    EXPECT_EQ(BuildEditScript(t), "INSERT INTO t(id,qty,price,note) VALUES (NULL,4,NULL,NULL); \r\n");

    // deleting a New row removes it
    EXPECT_EQ(DeleteEditRow(t, 3), TEditRowAction::Removed);
    EXPECT_EQ(t.Count(), 2);
    EXPECT_EQ(BuildEditScript(t), "");

    // an edited and deleted row gives only its DELETE; deleting it again undoes the mark
    SetCellText(t, colOf(t, "note"), 1, "changed");
    // The deletion mark hides the edit but does not discard it; after the mark is taken off below,
    // the same UPDATE is back in the script.
    EXPECT_EQ(DeleteEditRow(t, 1), TEditRowAction::Marked);
    EXPECT_EQ(EditRowLabel(t, 1), "Deleted");
    EXPECT_EQ(BuildEditScript(t), "DELETE FROM t WHERE id = 1; \r\n");
    EXPECT_EQ(DeleteEditRow(t, 1), TEditRowAction::Unmarked);
    EXPECT_EQ(EditRowLabel(t, 1), "1");
    EXPECT_EQ(BuildEditScript(t), "UPDATE t SET note = 'changed' WHERE id = 1 AND note IS 'n'; \r\n");

    // all three kinds, grouped with an empty line between the groups
    AddEditRow(t);
    DeleteEditRow(t, 2);
    // The groups follow a fixed order, insert, update, delete, and not the order in which the
    // changes were made.
    EXPECT_EQ(BuildEditScript(t), "INSERT INTO t(id,qty,price,note) VALUES (NULL,NULL,NULL,NULL); \r\n\r\n"
                                  "UPDATE t SET note = 'changed' WHERE id = 1 AND note IS 'n'; \r\n\r\n"
                                  "DELETE FROM t WHERE id = 2; \r\n");

    // reset: a loaded row gets its values back, a New row goes
    EXPECT_TRUE(EditRowCommands(t, 1, 1).Reset);
    EXPECT_EQ(ResetEditRow(t, 1), TEditRowAction::Reset);
    EXPECT_EQ(EditRowCells(t, 1), (QStringList{"1", "1", "5", "2.5", "n"}));
    EXPECT_FALSE(EditRowCommands(t, 1, 1).Reset);
    // Row 3 is the added one. With no loaded values to go back to, a reset takes it away.
    EXPECT_EQ(ResetEditRow(t, 3), TEditRowAction::Removed);
    // A reset also takes back a deletion mark, which leaves no change in the whole tracker.
    EXPECT_EQ(ResetEditRow(t, 2), TEditRowAction::Reset);
    EXPECT_EQ(BuildEditScript(t), "");
}

TEST(EditTrack, RowCommandsEnabledForACell)
{
    TEditorTrack t = smallTrack();
    // The first three cells are the label column, the header row and a row past the end; none
    // belongs to a loaded row, so only Add is offered. The last is a real cell, but Reset stays
    // off as nothing has changed.
    struct Case {
        int col, row;
        bool del, copy, reset;
    } cases[] = {{0, 1, false, false, false}, {1, 0, false, false, false}, {1, 3, false, false, false},
                 {2, 1, true, true, false}};
    for (const Case& c : cases) {
        const TEditRowCommands r = EditRowCommands(t, c.col, c.row);
        EXPECT_TRUE(r.Add);
        EXPECT_EQ(r.Delete, c.del) << c.col << "," << c.row;
        EXPECT_EQ(r.CopyGrid, c.copy) << c.col << "," << c.row;
        EXPECT_EQ(r.Reset, c.reset) << c.col << "," << c.row;
    }
    SetCellText(t, 2, 2, "9");
    // Asked for column 1 although the change is in column 2: Reset looks at the whole row. Row 1
    // has no change and stays without it.
    EXPECT_TRUE(EditRowCommands(t, 1, 2).Reset);
    EXPECT_FALSE(EditRowCommands(t, 1, 1).Reset);

    // without a key field the rows are there but the commands change nothing
    t.KeyFields.clear();
    EXPECT_FALSE(t.Editable());
    EXPECT_EQ(AddEditRow(t), -1);
    EXPECT_EQ(DeleteEditRow(t, 1), TEditRowAction::None);
    EXPECT_EQ(EditRowLabel(t, 2), "2");
    EXPECT_EQ(BuildEditScript(t), "");
    EXPECT_TRUE(EditCommitPlan(t).isEmpty());
}

TEST(EditTrack, DefaultsOfAddedRows)
{
    struct Case {
        const char* type;
        bool notNull;
        const char* dflt;  // nullptr: no default
        const char* start;
        bool declared;
    } cases[] = {
        {"TEXT", false, "'abc'", "'abc'", true},
        {"TEXT", true, "'x'", "'x'", true},
        {"INT", false, "5", "5", true},
        {"TEXT", false, "current_timestamp", "current_timestamp", true},
        {"INT", true, nullptr, "0", false},
        {"TEXT", true, nullptr, "", false},
        {"TEXT", false, nullptr, "NULL", false},
        {"TEXT", false, "null", "NULL", false},
        {"TEXT", true, "NULL", "0", false},
        {"INT", false, "/* seven */ 7", "7", true},
    };
    for (const Case& c : cases) {
        // The last argument says that there is no default at all, which an empty string alone
        // could not express.
        const TEditFieldSpec f = MakeEditField("c", c.type, c.notNull, false, c.dflt ? c.dflt : "", !c.dflt);
        EXPECT_EQ(f.ValDefault, c.start) << c.type << " " << (c.dflt ? c.dflt : "-");
        EXPECT_EQ(f.hasDefault, c.declared) << c.type << " " << (c.dflt ? c.dflt : "-");
    }
}

TEST(EditTrack, NumberTest)
{
    // Outer blanks and blanks between digits are dropped, so "12 345" gives 12345. A comma, an
    // unfinished exponent and hex are refused. 1e999 is well formed but beyond the range of a
    // double, so it is no number either.
    struct Case {
        const char* v;
        const char* number;  // nullptr: not a number
    } cases[] = {{"12", "12"},   {" -1.5e3 ", "-1.5e3"}, {"12 345", "12345"}, {".5", ".5"}, {"5.", "5."},
                 {"-", nullptr}, {",", nullptr},         {"1,5", nullptr},    {"1e", nullptr}, {"0x10", nullptr},
                 {"", nullptr},  {"1e999", nullptr},     {"abc", nullptr}};
    for (const Case& c : cases) {
        QString n;
        EXPECT_EQ(EditNumberText(c.v, n), c.number != nullptr) << c.v;
        // The output text is compared only on success; for a refused input the test expects
        // nothing of it.
        if (c.number) {
            EXPECT_EQ(n, c.number) << c.v;
        }
    }
}

}  // namespace
