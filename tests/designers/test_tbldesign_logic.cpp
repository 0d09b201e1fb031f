// The table designer's window-free rules: grid texts, type and key rules,
// proposals, questions, the test script and the cell colours.
#include "FieldFixture.h"
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <QRegularExpression>
#include <cmath>
#include "Graphics.h"
#include "KvdTblDesignLayout.h"
#include "StdSQLite3.h"
#include "TStringGrid.h"

using namespace KvdTblDesignLayout;

namespace {
// id (PK), name, name again, price NOT NULL, qty with a CHECK; UNIQUE (name),
// an index on price and a trigger AFTER UPDATE OF qty whose body names name.
TTableLayout gridTable()
{
    TTableLayout t;
    t.tblName = "goods";
    TFieldLayout id = col("id", "INTEGER");
    // Both flags are needed: a key without isAscend is summarised as "PK Desc." instead of
    // "Primary Key".
    id.isPK = id.isAscend = true;
    TFieldLayout price = col("price", "NUMERIC");
    price.allowNull = false;
    TFieldLayout qty = col("qty", "INTEGER");
    qty.fCheckFunc = "qty >= 0";
    t.Cols = {id, col("name"), col("name"), price, qty};
    // One constraint, one index and one trigger follow the eleven fixed rows 0 to 10, so they land
    // on rows 11, 12 and 13. Adding an item here shifts the row numbers the tests below use.
    TFKeyLayout u;
    u.bIsTableConstraint = true;
    u.iKeyKind = 1;
    u.OwnFields = "name";
    t.FKeys = {u};
    TIndexLayout ix;
    ix.IdxName = "ix_price";
    ix.IdxTable = "goods";
    ix.IdxFields = "price";
    t.Idxs = {ix};
    TTriggerLayout tr;
    tr.trigName = "tr_qty";
    tr.trigExecTiming = 2;
    tr.trigEvent = 4;
    tr.trigTable = "goods";
    tr.trigFields = "qty";
    // The body mentions name but not qty, while trigFields lists only qty. This lets the tests
    // tell the two kinds of trigger reference apart.
    tr.trigExecCode = "UPDATE log SET n = n + 1 WHERE name IS NOT NULL;";
    t.Trigs = {tr};
    return t;
}

// Runs sql on a fresh in-memory database and answers the error, empty when it ran.
QString runs(const QString& sql, sqlite3** keep = nullptr)
{
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    char* err = nullptr;
    QString out;
    // The message can be null even on failure, so a fixed word stands in; an empty answer would
    // read as success.
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK)
        out = QString::fromUtf8(err ? err : "error");
    sqlite3_free(err);
    // With keep set, the caller owns the connection and must close it, also when the script
    // failed. Without it the database is gone on return.
    if (keep) *keep = db;
    else sqlite3_close(db);
    return out;
}

QString scalar(sqlite3* db, const char* sql)
{
    // A failed prepare and a result without rows both give an empty string, while an SQL NULL
    // gives the text "NULL". A test can therefore tell a null value from a query that found
    // nothing.
    sqlite3_stmt* st = nullptr;
    QString r;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        r = sqlite3_column_type(st, 0) == SQLITE_NULL ? QStringLiteral("NULL")
                                                      : QString::fromUtf8((const char*)sqlite3_column_text(st, 0));
    // The statement has to be finalized before the caller closes the database, since sqlite3_close
    // refuses while one is open. Finalizing a null statement does nothing.
    sqlite3_finalize(st);
    return r;
}
} // namespace

TEST(TblDesignGrid, CaptionsAndCellsOfEveryRow)
{
    const TTableLayout t = gridTable();
    // Eleven fixed rows plus one constraint, one index and one trigger make 14.
    ASSERT_EQ(gridRowCount(t), 14);
    const QStringList captions = {"Column No:",      "Column Name:",      "Old Name:",        "Data Type:",
                                  "Key Constraint:", "Check Constraint:", "Other Constraint:", "Collation:",
                                  "Default Value:",  "Foreign Key:",      "Comment:",          "Unique Index 1:",
                                  "ix_price:",       "Trigger tr_qty:"};
    for (int r = 0; r < captions.size(); ++r) EXPECT_EQ(rowCaption(t, r), captions[r]) << r;

    // Row 0 with markers, then rows 4, 6 and the item rows, per column.
    struct Case { int c; QString r0, r4, r6, r11, r12, r13; };
    // Row 0 holds the column number and a mark for each role: .p for the key, .k for the unique
    // constraint, .i for the index, .t for the trigger. Both name columns get .k because matching
    // goes by name. In the item rows a number is the place in the item's field list, so qty gives
    // "1e" in the trigger row, and "a" marks a column that only the body mentions.
    const Case cases[] = {
        {0, "1.p", "Primary Key", "Unique", "", "", ""},
        {1, "2.k", "", "", "1", "", "a"},
        {2, "3.k", "", "", "1", "", "a"},
        {3, "4.i", "", "Not Null", "", "1", ""},
        {4, "5.t", "", "", "", "", "1e"},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(cellText(t, k.c, 0), k.r0) << k.c;
        EXPECT_EQ(cellText(t, k.c, 4), k.r4) << k.c;
        EXPECT_EQ(cellText(t, k.c, 6), k.r6) << k.c;
        EXPECT_EQ(cellText(t, k.c, 11), k.r11) << k.c;
        EXPECT_EQ(cellText(t, k.c, 12), k.r12) << k.c;
        EXPECT_EQ(cellText(t, k.c, 13), k.r13) << k.c;
    }
    EXPECT_EQ(cellText(t, 4, 5), "qty >= 0");
    // Only the later of two equal names counts as the duplicate; the first stays unmarked.
    EXPECT_FALSE(hasEarlierDuplicate(t, 1));
    EXPECT_TRUE(hasEarlierDuplicate(t, 2));
}

TEST(TblDesignGrid, FillGridWritesEveryCellAndDropsOldOnes)
{
    // The grid starts larger than the layout needs and full of old text, so any cell fillGrid
    // skips would show "stale".
    TStringGrid g(9, 30, 0, 0);
    for (int c = 0; c < 9; ++c)
        for (int r = 0; r < 30; ++r) g.SetCells(c, r, "stale");
    TTableLayout t = gridTable();
    fillGrid(t, g);
    // The second fill is smaller than the first: four columns plus the caption column give 5, and
    // losing the trigger row takes 14 rows to 13. Cells of the removed column and row must not
    // survive.
    t.Cols.removeLast();
    t.Trigs.clear();
    fillGrid(t, g);
    ASSERT_EQ(g.ColCount(), 5);
    ASSERT_EQ(g.RowCount(), 13);
    EXPECT_EQ(g.FixedCols(), 1);
    EXPECT_EQ(g.FixedRows(), 1);
    for (int r = 0; r < g.RowCount(); ++r) {
        EXPECT_EQ(g.Cells(0, r), rowCaption(t, r));
        // Grid column 0 holds the captions, so grid column c shows layout column c - 1.
        for (int c = 1; c < g.ColCount(); ++c) EXPECT_EQ(g.Cells(c, r), cellText(t, c - 1, r)) << c << "," << r;
    }
}

TEST(TblDesignGrid, ItemRowsAndEditableRows)
{
    TTableLayout t = gridTable();
    // The blanks around the name must not reach the caption. With no name at all the row is
    // numbered instead, as in "Unique Index 1:".
    t.FKeys[0].ConstrName = "  uq_name ";
    t.Idxs[0].IdxUnique = true;
    t.Trigs[0].isTemp = true;
    EXPECT_EQ(rowCaption(t, 11), "Unique Index uq_name:");
    EXPECT_EQ(rowCaption(t, 12), "Unique ix_price:");
    EXPECT_EQ(rowCaption(t, 13), "Temp Trigger tr_qty:");
    EXPECT_EQ(itemAtRow(t, 11).kind, TTblGridItem::Constraint);
    EXPECT_EQ(itemAtRow(t, 12).kind, TTblGridItem::Index);
    // A row past the last trigger counts as the last trigger.
    EXPECT_EQ(itemAtRow(t, 20).kind, TTblGridItem::Trigger);
    EXPECT_EQ(itemAtRow(t, 20).index, 0);
    EXPECT_EQ(itemAtRow(t, 10).kind, TTblGridItem::None);
    // Name, type, check, collation, default and comment take typed text. The item rows from 11 on
    // are not editable, nor are the number, old name, key, other constraint and foreign key rows.
    for (int r = 0; r <= 13; ++r)
        EXPECT_EQ(isEditableRow(r), r == 1 || r == 3 || r == 5 || r == 7 || r == 8 || r == 10) << r;
}

TEST(TblDesignGrid, EmptyOldNameNeverMatchesTriggerBody)
{
    TTableLayout t = gridTable();
    // An empty string is contained in every text, so a plain search for it would mark this column
    // in each trigger row.
    t.Cols[0].OldName.clear();
    // The column is called price now, yet it is marked "a", because the body is searched for the
    // old name as well.
    t.Cols[3].OldName = "name"; // renamed from a column the body names
    EXPECT_EQ(cellText(t, 0, 13), "");
    EXPECT_EQ(cellText(t, 3, 13), "a");
}

TEST(TblDesignGrid, KeySummaries)
{
    struct Case { bool pk, asc, autoinc; int conflict; QString filled, edited; };
    // The parts come in a fixed order: descending, auto-increment, then the conflict word in
    // brackets. Code 1 reads ROLLBACK, 4 reads IGNORE and 0 adds nothing. A column outside the key
    // gives an empty text in both forms.
    const Case cases[] = {
        {false, true, false, 0, "", ""},
        {true, true, false, 0, "Primary Key", "Primary Key"},
        {true, false, false, 0, "PK Desc.", "Descending PK"},
        {true, true, true, 0, "PK AutoInc.", "AutoInc. PK"},
        {true, true, false, 4, "PK (IGNORE)", "Primary Key (IGNORE)"},
        {true, false, true, 1, "PK Desc. AutoInc. (ROLLBACK)", "Descending AutoInc. PK (ROLLBACK)"},
    };
    for (const Case& k : cases) {
        TFieldLayout c = col("a", "INTEGER");
        c.isPK = k.pk;
        c.isAscend = k.asc;
        c.isAutoInc = k.autoinc;
        c.fPrimConflict = k.conflict;
        EXPECT_EQ(keySummary(c), k.filled);
        EXPECT_EQ(keySummaryEdited(c), k.edited);
    }
    TFieldLayout u = col("u");
    u.isUnique = true;
    u.allowNull = false;
    // Unique comes before Not Null, and the separator appears only when both apply.
    EXPECT_EQ(otherConstraintText(u), "Unique; Not Null");
    u.isUnique = false;
    EXPECT_EQ(otherConstraintText(u), "Not Null");
}

TEST(TblDesignRules, SplitTypeSpec)
{
    struct Case { QString in, type, spec; };
    // The type name is put in upper case and blanks around and inside the brackets go, so
    // "DECIMAL( 10 , 2 )" gives "10,2". A size of 0 and empty brackets both count as no size.
    const Case cases[] = {
        {"varchar (80)", "VARCHAR", "80"},
        {"DECIMAL(10,2)", "DECIMAL", "10,2"},
        {"DECIMAL( 10 , 2 )", "DECIMAL", "10,2"},
        {"VARCHAR()", "VARCHAR", ""},
        {"VARCHAR(255)", "VARCHAR", "255"},
        {"char(0)", "CHAR", ""},
        {"text", "TEXT", ""},
        {"", "", ""},
    };
    for (const Case& k : cases) {
        const TTypeSpec s = splitTypeSpec(k.in);
        EXPECT_EQ(s.TypeName, k.type) << k.in.toStdString();
        EXPECT_EQ(s.Spec, k.spec) << k.in.toStdString();
    }
    // VarSpec puts the brackets back around the size, but gives an empty text rather than "()"
    // when there is none.
    EXPECT_EQ(splitTypeSpec("DECIMAL(10,2)").VarSpec(), "(10,2)");
    EXPECT_EQ(splitTypeSpec("VARCHAR").VarSpec(), "");
}

TEST(TblDesignRules, ForeignKeyCaption)
{
    // The caption ends at the closing bracket, so the actions after it are cut off. A reference
    // without a column list gives an empty caption, and quotes around the parent stay.
    EXPECT_EQ(foreignKeyCaption(" p(id) ON DELETE CASCADE"), "p(id)");
    EXPECT_EQ(foreignKeyCaption("\"p\"(id)"), "\"p\"(id)");
    EXPECT_EQ(foreignKeyCaption("p"), "");
    EXPECT_EQ(foreignKeyCaption(""), "");
}

// The preview as the generator writes it, clicked line by line.
TEST(TblDesignRules, PreviewLinesSelectGridCells)
{
    TTableLayout t;
    t.tblName = "orders";
    TFieldLayout id = col("id", "INTEGER");
    id.isPK = id.isAscend = true;
    t.Cols = {id, col("name"), col("price", "NUMERIC")};
    TFKeyLayout u;
    u.bIsTableConstraint = true;
    u.iKeyKind = 1;
    u.OwnFields = "name";
    TFKeyLayout ch;
    ch.bIsTableConstraint = true;
    ch.iKeyKind = 2;
    ch.FKFields = "price > 0";
    // The two constraints take grid rows 11 and 12, which puts the index on row 13, the row the
    // click on its line must select.
    t.FKeys = {u, ch};
    TIndexLayout ix;
    ix.IdxName = "ix_price";
    ix.IdxTable = "orders";
    ix.IdxFields = "price";
    t.Idxs = {ix};
    const QString sql = KvdTableLayout::convTableLayoutToSQL(t);
    const QStringList lines = sql.split(u'\n');
    // Splitting at the line feed can leave a carriage return at the end of each piece, hence the
    // optional \r in the pattern.
    const int create = int(lines.indexOf(QRegularExpression("^CREATE INDEX.*\r?$")));
    // A missing line gives -1. The test has to stop here, because the value is used as a line
    // number below.
    ASSERT_GT(create, 0) << sql.toStdString();
    EXPECT_EQ(previewLineTarget(t, lines, create).GridRow, 13) << sql.toStdString();
    EXPECT_EQ(previewLineTarget(t, lines, 2).GridCol, 2);
    EXPECT_EQ(previewLineTarget(t, lines, 0).GridCol, -1);
    EXPECT_EQ(previewLineTarget(t, lines, 0).GridRow, -1);
    // The caret's line is the count of line breaks before it.
    const int pos = int(sql.indexOf(QLatin1String("CREATE INDEX")));
    EXPECT_EQ(previewLineAt(sql, pos), create);
    // An empty text and a position past the end have no line, so the caller must be ready for -1.
    EXPECT_EQ(previewLineAt(QString(), 0), -1);
    EXPECT_EQ(previewLineAt(sql, int(sql.size()) + 1), -1);
}

TEST(TblDesignRules, AddedIntegerKeyIsTheRowidAlias)
{
    TTableLayout t;
    t.tblName = "n";
    // ID is already an INTEGER column but not the key. The test shows that the alias goes to the
    // column added later and not to the first integer column.
    TFieldLayout first = col("ID", "INTEGER");
    first.isAscend = true;
    t.Cols = {first};
    TFieldLayout added = newColumn("TEXT");
    KvdTableLayout::addCol(t, added, int(t.Cols.size()));
    ASSERT_EQ(t.Cols.size(), 2);
    // The proposed name carries the new column's place, counted from 1.
    EXPECT_EQ(t.Cols[1].fName, "Field_2");
    t.Cols[1].fType = "INTEGER";
    TColumnFlags f;
    // The flags are copied from the column first, so that only the key box differs from the stored
    // state. The last argument of applyColumnFlags tells it which box the user changed.
    f.allowNull = t.Cols[1].allowNull;
    f.isAscend = t.Cols[1].isAscend;
    f.isPK = true;
    applyColumnFlags(t, 1, f, TFlagBox::PrimaryKey);
    const QString sql = KvdTableLayout::convTableLayoutToSQL(t);
    // SQLite makes a column the rowid alias when its type is exactly INTEGER and the key is not
    // descending, so no DESC may follow here.
    EXPECT_TRUE(sql.contains("\"Field_2\" INTEGER PRIMARY KEY")) << sql.toStdString();
    sqlite3* db = nullptr;
    // The insert leaves Field_2 out. As the alias it receives the first rowid, 1; an ordinary
    // column would read back as "NULL".
    ASSERT_EQ(runs(sql + "\nINSERT INTO \"n\"(\"ID\") VALUES (7);", &db), "");
    EXPECT_EQ(scalar(db, "SELECT \"Field_2\" FROM \"n\""), "1");
    sqlite3_close(db);
}

TEST(TblDesignRules, KeyBoxesNeverYieldARefusedScript)
{
    const TFlagBox boxes[] = {TFlagBox::AutoInc, TFlagBox::Ascend};
    // Bit 0 of start is auto-increment and bit 1 is ascending, so start 1 asks for a descending
    // auto-increment key. SQLite refuses AUTOINCREMENT on a DESC key, which is the pair the rules
    // must break up.
    for (int start = 0; start < 4; ++start)
        for (TFlagBox box : boxes)
            for (bool on : {false, true}) {
                TTableLayout t;
                t.tblName = "k";
                t.Cols = {col("id", "INTEGER")};
                TColumnFlags f;
                f.isPK = true;
                f.isAutoInc = start & 1;
                f.isAscend = start & 2;
                applyColumnFlags(t, 0, f, TFlagBox::PrimaryKey);
                // The first call may have changed what was asked for, so the flags are read back
                // from the column before the second box is set. This follows what a user would see
                // between two clicks.
                f = {t.Cols[0].allowNull, false, true, t.Cols[0].isAscend, t.Cols[0].isAutoInc, 0};
                (box == TFlagBox::AutoInc ? f.isAutoInc : f.isAscend) = on;
                const TColumnFlags shown = applyColumnFlags(t, 0, f, box);
                // The answer must match what was stored, or the boxes on screen would drift from
                // the layout.
                EXPECT_EQ(shown.isAutoInc, t.Cols[0].isAutoInc);
                const QString sql = KvdTableLayout::convTableLayoutToSQL(t);
                // Running the script lets SQLite itself judge the 16 combinations instead of
                // comparing text.
                EXPECT_EQ(runs(sql), "") << sql.toStdString();
            }
}

TEST(TblDesignRules, PrimaryKeyMovesAndConflictCodesStay)
{
    TTableLayout t;
    t.tblName = "t";
    TFieldLayout a = col("a", "INTEGER");
    a.isPK = a.isAscend = true;
    TFieldLayout b = col("b");
    // Codes 4 and 5 differ from each other and from the 0 in the flags below, so an unwanted
    // overwrite of either shows.
    b.fNotNullConflict = 4;
    b.fUniqueConflict = 5;
    t.Cols = {a, b};
    TColumnFlags f{true, false, true, true, false, 0};
    // Only one column can hold the key as a column constraint, so setting it on b has to take it
    // from a.
    applyColumnFlags(t, 1, f, TFlagBox::PrimaryKey);
    EXPECT_FALSE(t.Cols[0].isPK);
    EXPECT_TRUE(t.Cols[1].isPK);
    // markers() gives the marks without the column number, so a column with no role gives an empty
    // text and the key gives ".p".
    EXPECT_EQ(markers(t, 0), "");
    EXPECT_EQ(cellText(t, 0, TblGridRow::Key), "");
    EXPECT_EQ(markers(t, 1), ".p");
    EXPECT_EQ(t.Cols[1].fNotNullConflict, 4);
    EXPECT_EQ(t.Cols[1].fUniqueConflict, 5);
    // When the conflict box itself changes, the code is written to the not-null, unique and key
    // settings together. The key box above left the first two alone.
    f.conflict = 2;
    applyColumnFlags(t, 1, f, TFlagBox::Conflict);
    EXPECT_EQ(t.Cols[1].fNotNullConflict, 2);
    EXPECT_EQ(t.Cols[1].fUniqueConflict, 2);
    EXPECT_EQ(t.Cols[1].fPrimConflict, 2);
}

TEST(TblDesignRules, DuplicateCountsUpAndKeepsOldName)
{
    TTableLayout t;
    TFieldLayout price = col("price", "DECIMAL");
    price.OldName = "price";
    price.OldType = "DECIMAL(10,2)";
    price.isPK = true;
    price.allowNull = false;
    t.Cols = {price};
    // The answer is the index of the copy. Copying the same column twice gives price_2 and then
    // price_3, since a name already taken is passed over.
    EXPECT_EQ(duplicateColumn(t, 0), 1);
    EXPECT_EQ(duplicateColumn(t, 0), 2);
    ASSERT_EQ(t.Cols.size(), 3);
    EXPECT_EQ(t.Cols[1].fName, "price_2");
    EXPECT_EQ(t.Cols[2].fName, "price_3");
    for (int i : {1, 2}) {
        // The copies keep the old name and old type, so they still refer to the source column. The
        // key is dropped because the table already has one, while the not-null setting is kept.
        EXPECT_EQ(t.Cols[i].OldName, "price");
        EXPECT_EQ(t.Cols[i].OldType, "DECIMAL(10,2)");
        EXPECT_FALSE(t.Cols[i].isPK);
        EXPECT_TRUE(t.Cols[i].isAscend);
        EXPECT_FALSE(t.Cols[i].allowNull);
    }
    // An index past the last column adds nothing and answers -1.
    EXPECT_EQ(duplicateColumn(t, 5), -1);
}

TEST(TblDesignProposals, CheckByColumnType)
{
    struct Case { QString type, proposal; };
    // An empty type gets the same proposal as INTEGER.
    const Case cases[] = {
        {"NUMERIC", "amount <> ''"}, {"TEXT", "amount <> ''"}, {"BLOB", "amount != NULL"},
        {"DATE", "amount > '200-01-01 00:00:00'"}, {"INTEGER", "amount > 0"}, {"", "amount > 0"},
    };
    for (const Case& k : cases) EXPECT_EQ(checkProposal("amount", k.type), k.proposal);
    TTableLayout t;
    t.tblName = "t";
    // The column name arrives with blanks and the type in lower case; the proposal trims the one
    // and ignores the case of the other.
    const TFKeyLayout k = newTableConstraint(2, t, col(" amount ", "numeric"));
    EXPECT_EQ(k.FKFields, "amount <> ''");
    EXPECT_EQ(k.OwnFields, "amount");
    EXPECT_TRUE(k.bIsTableConstraint);
}

TEST(TblDesignProposals, ForeignKeyIndexAndTrigger)
{
    TTableLayout t;
    t.tblName = "c";
    TFieldLayout pid = col("pid", "INTEGER");
    pid.fForeignKey = "p(id) ON DELETE CASCADE";
    // The constraint takes its parent and parent column from the reference the column already has:
    // "p(id) ON DELETE CASCADE" gives p and id. The name stays empty.
    const TFKeyLayout fk = newTableConstraint(3, t, pid);
    EXPECT_EQ(fk.iKeyKind, 3);
    EXPECT_EQ(fk.TableParent, "p");
    EXPECT_EQ(fk.FKFields, "id");
    EXPECT_EQ(fk.OwnFields, "pid");
    EXPECT_EQ(fk.TableSelf, "c");
    EXPECT_TRUE(fk.ConstrName.isEmpty());

    // The proposed name joins the table and the column, so c and pid give Idx_c_pid.
    const TIndexLayout ix = newColumnIndex(t, pid);
    EXPECT_EQ(ix.IdxName, "Idx_c_pid");
    EXPECT_EQ(ix.IdxFields, "pid");
    EXPECT_FALSE(ix.IdxUnique);

    // A table name with a space shows where quoting applies: the code quotes it, while the
    // trigger's own name keeps it bare.
    t.tblName = "my t";
    const TTriggerLayout tr = newColumnTrigger(t, pid, true);
    EXPECT_EQ(tr.trigName, "Trig_my t_pid");
    EXPECT_EQ(tr.trigEvent, 4);
    EXPECT_EQ(tr.trigExecTiming, 2);
    // The column and the value are placeholders in angle brackets that have to be replaced before
    // the trigger is of use.
    EXPECT_EQ(tr.trigExecCode, "UPDATE \"my t\" SET \"< col >\" = '< new-val >' WHERE ID = NEW.ID;");
    // The last argument chooses the event: true gives 4, the code gridTable uses for UPDATE OF,
    // and false gives 3.
    EXPECT_EQ(newColumnTrigger(t, pid, false).trigEvent, 3);
}

TEST(TblDesignQuestions, RemovalAndTemplateTexts)
{
    TIndexLayout ix;
    ix.IdxName = "ix";
    EXPECT_EQ(removeIndexQuestion(ix).Header, "Remove Index...");
    EXPECT_EQ(removeIndexQuestion(ix).Text, "Remove Index \"ix\" now?");
    TTriggerLayout tr;
    tr.trigName = "tg";
    EXPECT_EQ(removeTriggerQuestion(tr).Header, "Remove Trigger...");
    EXPECT_EQ(removeTriggerQuestion(tr).Text, "Remove Trigger \"tg\" now?\r(You cannot Undo this).");
    struct Case { int kind; QString text; };
    // Each kind names what identifies it: the key and the unique index their own columns, the
    // check its expression from FKFields, the foreign key its parent table.
    const Case cases[] = {
        {0, "Remove Primary Key on \"a,b\" now?"},
        {1, "Remove Unique Index on \"a,b\" now?"},
        {2, "Remove the a > 0 Check now?"},
        {3, "Remove Foreign Key relation to \"p\" now?"},
    };
    for (const Case& k : cases) {
        TFKeyLayout c;
        c.iKeyKind = k.kind;
        c.OwnFields = "a,b";
        c.TableParent = "p";
        c.FKFields = k.kind == 2 ? "a > 0" : "id";
        EXPECT_EQ(removeConstraintQuestion(c).Header, "Remove Table Constraint...");
        EXPECT_EQ(removeConstraintQuestion(c).Text, k.text);
    }
    EXPECT_EQ(templateQuestion("main.orders").Header, "Load from Template...");
    EXPECT_EQ(templateQuestion("main.orders").Text,
              "Discard all changes and re-load using main.orders as a template?");
}

TEST(TblDesignTestScript, DropGoesFirstOnceAndNamesTheSchema)
{
    TTableLayout t;
    t.tblName = "My Table";
    const QStringList create = {"CREATE TABLE \"My Table\" (", "  a", ");"};
    EXPECT_EQ(testScript(create, t).first(), "DROP TABLE IF EXISTS \"main\".\"My Table\";");
    // The DROP is put in front and the lines of the script follow unchanged.
    EXPECT_EQ(testScript(create, t).mid(1), create);
    t.isTemp = true;
    EXPECT_EQ(testScript(create, t).first(), "DROP TABLE IF EXISTS \"temp\".\"My Table\";");
    // isTemp is still set here, so this shows that a schema name wins over it. Without either, the
    // DROP names main.
    t.dbName = "aux";
    EXPECT_EQ(testScript(create, t).first(), "DROP TABLE IF EXISTS \"aux\".\"My Table\";");
    // A script that already starts with a DROP, in whatever case, gets no second one.
    const QStringList dropped = {"drop table if exists x;", "CREATE TABLE x (a);"};
    EXPECT_EQ(testScript(dropped, t), dropped);

    // With temp.w present, the test's DROP of main's w leaves temp.w alone.
    t = TTableLayout();
    t.tblName = "w";
    t.Cols = {col("a")};
    const QStringList lines = KvdTableLayout::convTableLayoutToSQL(t).split(u'\n');
    sqlite3* db = nullptr;
    // SQLite looks in temp before main for a bare name, so an unqualified DROP TABLE w would
    // remove temp.w. The main table would then still exist and the CREATE would fail.
    ASSERT_EQ(runs("CREATE TABLE w(a); CREATE TEMP TABLE w(x);", &db), "");
    EXPECT_EQ(sqlite3_exec(db, testScript(lines, t).join(u'\n').toUtf8().constData(), nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    // Column x belongs to the temp table alone, so reading it back proves that table survived.
    EXPECT_EQ(scalar(db, "SELECT name FROM pragma_table_info('w', 'temp')"), "x");
    sqlite3_close(db);
}

TEST(TblDesignTableName, ColoursHintsAndQuestions)
{
    TSQLite3Database db;
    ASSERT_TRUE(db.Open(":memory:", 0, false, false, false));
    ASSERT_TRUE(db.Execute("CREATE TABLE orders(id INTEGER PRIMARY KEY)"));
    // The marker goes where the name of the table being altered would go and tells checkTableName
    // that the table is new.
    const QString marker = QString::fromLatin1(NewTableMarker);

    // The blanks are trimmed before the lookup. Name stays as typed and FreeName offers the next
    // free one, orders2, on a pale yellow background.
    TTableNameCheck c = checkTableName(&db, " orders ", marker);
    EXPECT_EQ(c.Name, "orders");
    EXPECT_EQ(c.FreeName, "orders2");
    EXPECT_EQ(c.Color, 0x00EEFFFF);
    EXPECT_EQ(c.Hint, "This table already exists (Double-Click to fix)");
    EXPECT_EQ(nameExistsQuestion("orders", c.FreeName),
              "This table (orders) already exists in the database. Adjust the name to \"orders2\"?");

    c = checkTableName(&db, "my table", marker);
    // The replacement name is not fixed here, only that it differs. The question below is
    // therefore built from c.Name.
    EXPECT_NE(c.Name, "my table");
    EXPECT_EQ(c.Color, 0x00EEEEFF);
    EXPECT_EQ(c.Hint, "This table name is not accepted (Double-Click to fix)");
    EXPECT_EQ(nameNotAllowedQuestion("my table", c.Name),
              "The requested table name (my table) is not allowed. Accept changing it to \"" + c.Name + "\"?");

    c = checkTableName(&db, "fresh", marker);
    EXPECT_EQ(c.Name, "fresh");
    EXPECT_EQ(c.Color, 0x00FFFFFF);
    EXPECT_EQ(c.Hint, "Name of new Table to Create");

    // The altered table's own name, and no connection, pass as typed.
    for (const TTableNameCheck& k : {checkTableName(&db, "orders", "orders"), checkTableName(nullptr, "my table", marker)}) {
        EXPECT_EQ(k.Name, k.FreeName);
        EXPECT_EQ(k.Color, 0x00FFFFFF);
    }
}

// Colours are $00BBGGRR.
TEST(TblDesignCellStyle, BackgroundsTintsAndSelection)
{
    const TTableLayout t = gridTable();
    struct Case { int c, r; bool currentCol, selected; int rgb; bool noMarkers = false; };
    // c is a grid column, so 1 is id, 2 is the first name column and 5 is qty. The cases with
    // noMarkers show the plain row background, the others what the tint makes of it: the last two
    // differ only in that.
    const Case cases[] = {
        {1, 4, false, false, 0x00603E97},   // (151, 62, 96)
        {5, 5, false, false, 0x00BFD7EC},   // (236, 215, 191)
        {4, 6, false, false, 0x0057457C},   // (124, 69, 87)
        {5, 13, false, false, 0x00C0FFC0},
        {2, 13, false, false, 0x00C0D0F0},
        {2, 11, false, false, 0x00806030},
        {3, 11, true, true, 0x00664D26},    // (38, 77, 102)
        {2, 1, false, false, 0x00D0FFF8, true},
        {2, 1, true, false, 0x0080F0F0, true},
        {2, 7, true, false, FixedColor, true}, // empty cell of the current column
        {2, 7, false, false, 0x00FFFFFF, true},
        {2, 7, false, false, 0x00FFF1FC},      // white tinted 0.09 toward .k
    };
    for (const Case& k : cases) {
        TTblCellInput in;
        in.ACol = k.c;
        in.ARow = k.r;
        in.Text = cellText(t, k.c - 1, k.r);
        in.Markers = k.noMarkers ? QString() : cellText(t, k.c - 1, 0);
        in.CurrentCol = k.currentCol;
        in.Selected = k.selected;
        const int got = cellStyle(in).Background;
        // The three colour bytes are compared one by one with a tolerance of 2 for rounding in the
        // blends. Compared as whole numbers, a blue value off by one would already differ by
        // 65536.
        for (int shift : {0, 8, 16})
            EXPECT_NEAR((got >> shift) & 0xFF, (k.rgb >> shift) & 0xFF, 2) << k.c << "," << k.r;
    }
}

TEST(TblDesignCellStyle, TextsAndFonts)
{
    struct Case { int c, r; QString text; bool dup; QString shown; int color; bool bold; };
    // The shown text can differ from the stored one. Row 0 keeps only the number, and a place in a
    // trigger's field list shows as "< 2 >". An "a" in the trigger cell wins over a place, so
    // "1ea" shows "==". Names are blue, and red when they repeat an earlier one.
    const Case cases[] = {
        {3, 1, "name", true, "name", 0x000000FF, true},
        {2, 1, "name", false, "name", 0x00FF0000, true},
        {1, 0, "1.p.i", false, "1", 0, true},
        {5, 13, "2e", false, "< 2 >", 0x00006000, false},
        {2, 13, "a", false, "==", 0x00006000, false},
        {2, 13, "1ea", false, "==", 0x00006000, false},
        {2, 11, "1", false, "-- 1 --", 0x00FFFF00, false},
        {2, 11, "", false, "", 0, false},
        {2, 6, "Unique", false, "Unique", 0x0000FFFF, false},
        {2, 8, "0", false, "0", 0, true},
    };
    for (const Case& k : cases) {
        TTblCellInput in;
        in.ACol = k.c;
        in.ARow = k.r;
        in.Text = k.text;
        in.DuplicateName = k.dup;
        const TTblCellStyle s = cellStyle(in);
        EXPECT_EQ(s.Text, k.shown) << k.c << "," << k.r;
        EXPECT_EQ(s.TextColor, k.color) << k.c << "," << k.r;
        EXPECT_EQ(s.Bold, k.bold) << k.c << "," << k.r;
    }
    TTblCellInput small;
    small.ACol = 1;
    small.ARow = 9;
    // Row 9, the foreign key, is drawn one step smaller than the other rows.
    EXPECT_EQ(cellStyle(small).FontDelta, -1);
}

TEST(TblDesignCellStyle, CaptionGradientRunsByCurrentRow)
{
    // ACol is left at its default, which selects the caption column.
    TTblCellInput in;
    in.ARow = 5;
    in.Text = "Check Constraint:";
    TTblCellStyle s = cellStyle(in);
    // The added blank keeps the right-aligned caption off the cell's edge.
    EXPECT_EQ(s.Text, "Check Constraint: ");
    EXPECT_TRUE(s.AlignRight && s.Italic && s.Gradient);
    EXPECT_EQ(s.GradientLeft, 0x00E0FFFF);  // (255, 255, 224)
    EXPECT_EQ(s.GradientRight, 0x00E0C0B0); // (176, 192, 224)
    in.ARow = 1;
    in.CurrentRow = true;
    in.NoFlags = true;
    s = cellStyle(in);
    // On the current row the gradient starts with the colour that ended it on an ordinary row, and
    // the caption turns dark blue.
    EXPECT_EQ(s.GradientLeft, 0x00E0C0B0);
    EXPECT_EQ(s.TextColor, 0x00800000);
    EXPECT_TRUE(s.RowLines);
    in.ARow = 12;
    // Captions of the item rows below the fixed ones use the smaller font as well.
    EXPECT_EQ(cellStyle(in).FontDelta, -1);
}

TEST(TblDesignActions, HelpTextsAreByteExact)
{
    // The line break in these texts is a single carriage return, without a line feed.
    const QString cr = "\r";
    struct Case { TTblHelp which; QString header, text; int align; };
    const Case cases[] = {
        {TTblHelp::ColumnProperties, "Column Properties",
         "Change/Select the Column Type, Column Name, Collation, Default value and any Check-Constraints to the "
         "left." + cr + cr + "Select the Column Constraints/Keys below." + cr +
             "    Note - Set the Column Type to exactly [ INTEGER ] to use the Primary" + cr +
             "    Key as an alias for rowid." + cr + cr +
             "Select [ Allow Null ] if the column may contain NULL data values." + cr +
             "Select [ Unique ] to specify that the Column may not contain duplicate values.",
         1},
        {TTblHelp::TableDesign, "Table Design",
         "Specify the New Table name and an optional Template Table above." + cr + cr +
             "You may select any Table to import as a template for your new Table (if you are not altering a "
             "specific table) and click the import button to import it. (This will undo any changes you've made so "
             "far)" + cr + cr +
             "Changing any of the Table properties should update the SQL to the right.  Click \"Accept\" when done "
             "or Copy the SQL to any other SQLite DB to create a Table with this layout.",
         0},
        {TTblHelp::VirtualTable, "VIRTUAL Table Support",
         "Tick to use a virtual table and specify the virtual table module." + cr + cr +
             "Note that Virtual Tables can take many forms, may have irregular field formats and may or may not be "
             "supported on the current connection." + cr + cr +
             "This designer allows basic virtual table set-up (with field definitions resembling normal tables) but "
             "do not cater for comlex virtual table parameter formats." + cr + "Edit the SQL directly for those." +
             cr + cr,
         1},
        {TTblHelp::Legend, "Table Layout Legend", cr + cr + cr + cr, 2},
        {TTblHelp::Dependants, "Dependants Warning",
         "The Table or Colum names are different to those used within one or more of the Indices or Triggers." +
             cr + "You can easily repair the references by clicking on the warning, but please note:" + cr +
             "  - Column names may still be altered. " + cr + "  - The Table name may still be altered. " + cr + cr +
             "You are advised to notice the Warning, but proceed with altering the Table and only once finished, "
             "click the warning to adjust the Index and Trigger dependants accordingly.",
         1},
    };
    for (const Case& k : cases) {
        const TTblHelpText h = helpText(k.which);
        EXPECT_EQ(h.Header, k.header);
        // The texts are compared exactly, blanks before a break included, so a change to helpText
        // has to be made here too.
        EXPECT_EQ(h.Text, k.text) << k.header;
        EXPECT_EQ(h.Align, k.align) << k.header;
    }
}

TEST(TblDesignActions, MenuCaptionsAndActionLetters)
{
    TFieldLayout id = col("id", "INTEGER");
    id.isPK = true;
    TFieldLayout code = col("code");
    code.isUnique = true;
    EXPECT_EQ(columnMenuCaption(id), "id  (INTEGER)  [PK]");
    EXPECT_EQ(columnMenuCaption(code), "code  (TEXT)  [U]");
    // An empty type still leaves its brackets, and a column without a role ends in a blank.
    EXPECT_EQ(columnMenuCaption(col("x", "")), "x  () ");

    struct Case { int kind; QString name, caption; int image; };
    // The name is put in as it stands, so the leading blank of " pk1 " gives two spaces. A check
    // constraint leaves its name out, and a kind outside 0 to 3 gives "Error" with no image.
    const Case cases[] = {
        {0, "", "Primary Key on a,b", 4},    {0, " pk1 ", "Primary Key  pk1 on a,b", 4},
        {1, "u1", "Unique Key u1 on a,b", 5}, {3, "", "Foreign Key on a,b", 6},
        {2, "c1", "Check Constraint (a,b)", 7}, {7, "", "Error", -1},
    };
    for (const Case& c : cases) {
        TFKeyLayout k;
        k.iKeyKind = c.kind;
        k.ConstrName = c.name;
        k.OwnFields = "a,b";
        EXPECT_EQ(constraintMenuCaption(k), c.caption);
        EXPECT_EQ(constraintMenuImage(k), c.image);
    }
    TFKeyLayout chk;
    chk.iKeyKind = 2;
    // Sixty characters are more than the caption may carry: at most 48 are left between the
    // brackets.
    chk.OwnFields = QString(60, u'x');
    EXPECT_LE(constraintMenuCaption(chk).size(), int(QString("Check Constraint ()").size()) + 48);

    TIndexLayout ix;
    ix.IdxName = "ix";
    ix.IdxFields = "a, b";
    EXPECT_EQ(indexMenuCaption(ix), "ix on a, b");

    // The action is the first letter of the caption after leading blanks and an ampersand, in
    // upper case. Captions of one menu thus need different first letters, and an empty caption
    // gives a null character.
    for (const auto& [caption, letter] : std::initializer_list<std::pair<QString, QChar>>{
             {"Select", u'S'}, {"Insert here", u'I'}, {"&Duplicate", u'D'}, {"  Remove", u'R'},
             {"Use in a new Index", u'U'}, {"Add as a Trigger", u'A'}, {"Edit...", u'E'}, {"", QChar()}})
        EXPECT_EQ(menuAction(caption), letter) << caption;
}

TEST(TblDesignActions, RemoveColumnKeepsTheLastAndNamesTheNextCurrent)
{
    TTableLayout t;
    t.Cols = {col("a"), col("b"), col("c")};
    // The valid indexes are 0 to 2, so 3 removes nothing and answers -1.
    EXPECT_EQ(removeColumn(t, 3), -1);
    EXPECT_EQ(removeColumn(t, 1), 1);
    ASSERT_EQ(t.Cols.size(), 2);
    EXPECT_EQ(t.Cols[1].fName, "c");
    // The answer is 1 although a single column is left, so it must not be used as an index into
    // Cols.
    EXPECT_EQ(removeColumn(t, 0), 1);
    EXPECT_EQ(t.Cols[0].fName, "c");
    // The last column is never removed: the call answers -1 and leaves the layout alone.
    EXPECT_EQ(removeColumn(t, 0), -1);
    EXPECT_EQ(t.Cols.size(), 1);
}

TEST(TblDesignActions, ColumnReferenceRoundTrip)
{
    TTableLayout t;
    t.tblName = "c";
    // Both the name and the reference carry outer blanks, which must be gone from the record.
    TFieldLayout pid = col(" pid ", "INTEGER");
    pid.fForeignKey = " p(id) ON DELETE CASCADE ";
    TFKeyLayout k = columnReferenceRecord(t, pid);
    EXPECT_EQ(k.iKeyKind, 3);
    // The record has the same type as a table constraint; this flag tells that it stands for a
    // reference on the column.
    EXPECT_FALSE(k.bIsTableConstraint);
    EXPECT_EQ(k.TableParent, "p");
    EXPECT_EQ(k.FKFields, "id");
    EXPECT_EQ(k.OwnFields, "pid");
    EXPECT_EQ(k.TableSelf, "c");
    EXPECT_EQ(k.iDelAction, 5);
    // The text is built again from the record, so the parent comes back quoted and the delete code
    // 5 comes back as ON DELETE CASCADE.
    EXPECT_EQ(columnReferenceText(k), "\"p\"(id) ON DELETE CASCADE");
    // a column without a reference starts empty; the parent column defaults to the own one
    pid.fForeignKey.clear();
    k = columnReferenceRecord(t, pid);
    EXPECT_TRUE(k.TableParent.isEmpty());
    k.TableParent = "my p";
    // FKFields was not filled in, so the own column pid stands in for the parent column.
    EXPECT_EQ(columnReferenceText(k), "\"my p\"(pid)");

    // the column's reference moves into a table constraint that names the column
    TFieldLayout ref = col("pid");
    ref.fForeignKey = "p(id)";
    TFKeyLayout fk;
    // The field list is matched item by item, ignoring case and the blank after the comma, so PID
    // finds pid.
    fk.OwnFields = "a, PID";
    EXPECT_TRUE(referenceMovedToConstraint(fk, ref));
    fk.OwnFields = "a";
    EXPECT_FALSE(referenceMovedToConstraint(fk, ref));
    // With no reference on the column there is nothing to move, even though the constraint names
    // it.
    ref.fForeignKey.clear();
    fk.OwnFields = "pid";
    EXPECT_FALSE(referenceMovedToConstraint(fk, ref));
}

TEST(TblDesignActions, TemplateNames)
{
    struct Case { QString text, schema, table; bool ok; };
    // The text is split at the first dot, so "aux.my.t" gives the table my.t. "main." fills in the
    // schema but answers false, so the outputs are usable only when the call succeeds.
    const Case cases[] = {
        {" main.orders ", "main", "orders", true}, {"orders", "", "orders", true},
        {"aux.my.t", "aux", "my.t", true},         {"main.", "main", "", false}, {"", "", "", false},
    };
    for (const Case& c : cases) {
        QString schema, table;
        EXPECT_EQ(splitTemplateName(c.text, schema, table), c.ok) << c.text;
        EXPECT_EQ(schema, c.schema);
        EXPECT_EQ(table, c.table);
    }
    QString schema, table;
    splitTemplateName("main." + QString(300, u't'), schema, table);
    // A table name is cut to 250 characters, so the 300 given here do not all come through.
    EXPECT_EQ(table.size(), 250);
}

TEST(TblDesignCellStyle, OldNamesAreReadableOnEveryBackgroundTheRowTakes)
{
    // Computes the relative luminance of a colour as the WCAG contrast rule defines it. Red is the
    // low byte, so it takes the weight 0.2126 without a shift.
    auto lum = [](int bgr) {
        auto lin = [](int v) {
            const double c = v / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lin(bgr & 0xFF) + 0.7152 * lin((bgr >> 8) & 0xFF) + 0.0722 * lin((bgr >> 16) & 0xFF);
    };
    for (const char* markers : {"1", "1.p", "1.k", "1.i", "1.t", "1.p.k.i.t"})
        for (int flags = 0; flags < 8; ++flags) {
            TTblCellInput in;
            in.ACol = 1;
            in.ARow = TblGridRow::OldName;
            // Bit 2 of flags chooses between a name and an empty cell; bits 0 and 1 set the
            // current column and the selection.
            in.Text = (flags & 4) ? "Composer" : "";
            in.Markers = markers;
            in.CurrentCol = flags & 1;
            in.Selected = flags & 2;
            const TTblCellStyle s = cellStyle(in);
            double a = lum(s.Background), b = lum(s.TextColor);
            // The lighter colour has to be on top of the fraction, otherwise the ratio would fall
            // below 1 for light text on a dark ground.
            if (a < b) std::swap(a, b);
            // 4.5 to 1 is the WCAG minimum for text of normal size.
            EXPECT_GE((a + 0.05) / (b + 0.05), 4.5) << markers << " " << flags;
        }
}

TEST(TblDesignCellStyle, OldNameReadsOnEveryBackground)
{
    for (const char* markers : {"", "1.p.i", "2e"})
        for (int flags = 0; flags < 16; ++flags) {
            TTblCellInput in;
            in.ACol = 2;
            in.ARow = TblGridRow::OldName;
            in.Text = "Composer";
            in.Markers = markers;
            in.CurrentCol = flags & 1;
            in.CurrentRow = flags & 2;
            in.Selected = flags & 4;
            in.NoFlags = flags & 8;
            const TTblCellStyle s = cellStyle(in);
            EXPECT_GE(ContrastRatio(ColorToQColor(s.TextColor), ColorToQColor(s.Background)), 4.5)
                << markers << " " << flags;
        }
}
