// The table designer dialog, driven offscreen through its modal calls with every prompt answered.
#include "DesignerDialogTest.h"
#include "Dialogs.h"
#include "FieldFixture.h"
#include "KvdDryRun.h"
#include "KvdTblDesign.h"
#include "SQLiteTestUtil.h"
#include "SynEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {
// Googletest builds this fixture anew for each test: a database holding one orders table, a
// dialog, and a message responder that records each prompt and answers it through answer. A test
// passes a modal call and a callback to RunModal. The callback works the open dialog and ends it
// with Accept or btnCancel, and the checks after the call look at what was handed back.
struct TblDesigner : ::testing::Test {
    std::unique_ptr<TSQLite3Database> db = OpenNewDB("tbldlg");
    TfrmKvdTblDesign dlg;
    QList<MessgPrompt> prompts;
    // Looked up at the moment a prompt arrives, so a test may replace it before opening the dialog
    // or from inside the driving callback. The default accepts plain messages.
    std::function<MessgAnswer(const MessgPrompt&)> answer = [](const MessgPrompt&) { return MessgAnswer::Ok(); };

    void SetUp() override
    {
        // One column for each thing the tests look at: an integer primary key, a NOT NULL with its
        // own conflict clause, and a type with a precision.
        RawExec(*db, "CREATE TABLE orders(id INTEGER PRIMARY KEY, name TEXT NOT NULL ON CONFLICT IGNORE, "
                     "price DECIMAL(10,2));");
        // The prompt is recorded before it is answered, so prompts counts the ones answered with
        // No or Cancel too, in the order they were raised.
        setMessgResponder([this](const MessgPrompt& p) {
            prompts << p;
            return answer(p);
        });
    }
    // The responder captures this fixture, so it has to go before the fixture is destroyed; a
    // later message would otherwise call into a dead object.
    void TearDown() override { setMessgResponder({}); }

    // Builds the record an alter starts from: tblName and OldName agree and Cols is empty. Columns
    // found in it afterwards were therefore put there by the dialog, which is how the refusal and
    // cancel tests tell that nothing was written back.
    TTableLayout existing(const QString& name)
    {
        TTableLayout t;
        KvdTableLayout::clrTableLayout(t);
        t.dbName = "main";
        t.tblName = name;
        t.OldName = name;
        return t;
    }
    // Alters table name through GetDesignerTableLayout, drive running on the open dialog.
    bool alter(TTableLayout& t, const std::function<void(QWidget*)>& drive)
    {
        // The driver runs while the dialog is open and sees live widgets and dlg.curTbl. The
        // caller's record t is checked only after this returns.
        return RunModal([&] { return dlg.GetDesignerTableLayout(t, db.get(), false); }, drive);
    }
    QString preview() { return dlg.memSQL->Text(); }
    // Returns the first preview line that begins with start, trimmed of indentation and line ends,
    // or an empty string if there is none, so a missing line shows up as a failed comparison in
    // the test.
    QString previewLine(const QString& start)
    {
        for (QString l : preview().split('\n')) {
            l.remove('\r');
            if (l.trimmed().startsWith(start)) return l.trimmed();
        }
        return QString();
    }
    QRect cellRect(int c, int r)
    {
        // Grid coordinates count the fixed captions while model indexes do not, hence the offsets:
        // grid column 3 is model column 2. The model also wants the row first, the reverse of this
        // helper's (c, r).
        TStringGridModel* m = dlg.sgTable->GridModel();
        return dlg.sgTable->visualRect(m->index(r - m->RowOffset(), c - m->ColOffset()));
    }
    void clickCell(int c, int r)
    {
        // An item view paints its cells on the viewport, and visualRect is measured there, so the
        // click must go to the viewport and not to the grid widget itself.
        QTest::mouseClick(dlg.sgTable->viewport(), Qt::LeftButton, {}, cellRect(c, r).center());
    }
    // Types text into grid cell (c, r) as a user does: the first key opens the cell editor.
    void typeInCell(int c, int r, const QString& text)
    {
        // Text must not be empty, as its first character is sent to the grid. The editor stays
        // open on return, which lets a test check what changes during typing; closeCellEditor
        // finishes the entry.
        clickCell(c, r);
        QTest::keyClick(dlg.sgTable, text.at(0).toLatin1());
        QLineEdit* ed = cellEditor();
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_NE(ed, nullptr);
        QTest::keyClicks(ed, text.mid(1));
    }
    // Only a visible line edit counts, since a closed editor can remain a child of the viewport
    // until the event loop deletes it.
    QLineEdit* cellEditor()
    {
        for (QLineEdit* e : dlg.sgTable->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) return e;
        return nullptr;
    }
    void closeCellEditor()
    {
        if (QLineEdit* e = cellEditor()) QTest::keyClick(e, Qt::Key_Return);
        QApplication::processEvents(); // the view closes its editor from the event loop
        EXPECT_EQ(cellEditor(), nullptr);
    }
    // Replaces the whole text by keystrokes, so the dialog reacts as it would to a user. A combo
    // box is redirected to its line edit; one that is not editable has none, and the ASSERT below
    // then stops the helper.
    void typeInto(QWidget* w, const QString& text)
    {
        if (auto* c = qobject_cast<QComboBox*>(w)) w = c->lineEdit();
        auto* e = qobject_cast<QLineEdit*>(w);
        ASSERT_NE(e, nullptr);
        e->setFocus();
        e->selectAll();
        // Typing an empty string would send no key and leave the old text selected but present, so
        // clearing needs a real Backspace.
        if (text.isEmpty()) QTest::keyClick(e, Qt::Key_Backspace);
        else QTest::keyClicks(e, text);
    }
};
} // namespace

// A new design with no base table begins with a single ID key column, and the schema argument
// "temp" ticks the temporary box. The SQL handed back is also executed, so it must be valid as
// well as contain the expected pieces.
TEST_F(TblDesigner, NewTempTableStartsWithItsNameAndAnIdKey)
{
    QString name = "t2", sql, links;
    const bool ok = RunModal(
        [&] { return dlg.GetDesignerSQL(db.get(), name, sql, links, QString(), true, "temp"); },
        [&](QWidget* w) {
            EXPECT_EQ(dlg.edtTableName->text(), "t2");
            EXPECT_TRUE(dlg.cbTableCreateAsTemp->isChecked());
            EXPECT_FALSE(dlg.cbTableCreateIfNotExist->isChecked());
            // Guards the cell reads below. On failure it leaves only the callback, before Accept
            // is reached.
            ASSERT_EQ(dlg.curTbl.Cols.size(), 1);
            EXPECT_EQ(dlg.Grid().Cells(1, 1), "ID");
            EXPECT_EQ(dlg.Grid().Cells(1, 3), "INTEGER");
            EXPECT_EQ(dlg.Grid().Cells(1, 4), "Primary Key");
            Accept(w);
        });
    EXPECT_TRUE(ok);
    EXPECT_EQ(name, "t2");
    EXPECT_TRUE(sql.contains("CREATE TEMPORARY TABLE \"temp\".\"t2\" (")) << sql;
    EXPECT_TRUE(sql.contains("  \"ID\" INTEGER PRIMARY KEY")) << sql;
    EXPECT_EQ(ExecRc(*db, sql), SQLITE_OK);
    EXPECT_TRUE(prompts.isEmpty());
}

TEST_F(TblDesigner, AlteringKeepsCaptionsConflictClausesAndPrecision)
{
    TTableLayout t = existing("orders");
    const bool ok = alter(t, [&](QWidget* w) {
        const char* captions[] = {"Column No:",        "Column Name:", "Old Name:",     "Data Type:",
                                  "Key Constraint:",   "Check Constraint:", "Other Constraint:", "Collation:",
                                  "Default Value:",    "Foreign Key:", "Comment:"};
        // Column 0 holds the captions, and their order gives the row numbers used throughout these
        // tests: 1 is the name, 2 the old name, 3 the type, 4 the key constraint and 6 the other
        // constraints.
        for (int r = 0; r < 11; ++r) EXPECT_EQ(dlg.Grid().Cells(0, r), captions[r]) << r;
        EXPECT_EQ(dlg.cbTemplate->currentText(), "main.orders");
        EXPECT_FALSE(dlg.cbTemplate->isEnabled());

        // Because of the caption column, grid column 2 is Cols[1]. The click selects it, and the
        // edit boxes and check boxes then act on that column.
        clickCell(2, 1);
        EXPECT_EQ(dlg.edtColName->text(), "name");
        dlg.cbUnique->click();
        EXPECT_EQ(previewLine("\"name\""), "\"name\" TEXT NOT NULL ON CONFLICT IGNORE UNIQUE,") << preview();

        // the type cell of price typed in again as it stands
        typeInCell(3, 3, "decimal(10,2)");
        // The cell text is split in two: "decimal(10,2)" becomes the upper-case type DECIMAL and
        // the spec "(10,2)" with its parentheses, while the spec box shows the bare "10,2". All
        // this holds while the cell editor is still open.
        EXPECT_EQ(dlg.curTbl.Cols[2].fType, "DECIMAL");
        EXPECT_EQ(dlg.curTbl.Cols[2].fVarSpec, "(10,2)");
        EXPECT_EQ(dlg.cbFieldSpec->currentText(), "10,2");
        EXPECT_TRUE(previewLine("\"price\"").startsWith("\"price\" DECIMAL(10,2)")) << preview();
        closeCellEditor();
        EXPECT_EQ(dlg.Grid().Cells(3, 3), "DECIMAL(10,2)");

        // the length box on a varchar
        typeInto(dlg.cbType, "varchar");
        // The box takes the bare number and the layout stores it in parentheses. Emptying the box
        // must leave an empty spec and not "()", so the cell falls back to plain VARCHAR.
        typeInto(dlg.cbFieldSpec, "255");
        EXPECT_EQ(dlg.curTbl.Cols[2].fType, "VARCHAR");
        EXPECT_EQ(dlg.curTbl.Cols[2].fVarSpec, "(255)");
        EXPECT_EQ(dlg.Grid().Cells(3, 3), "VARCHAR(255)");
        typeInto(dlg.cbFieldSpec, "");
        EXPECT_EQ(dlg.curTbl.Cols[2].fVarSpec, "");
        EXPECT_EQ(dlg.Grid().Cells(3, 3), "VARCHAR");
        Accept(w);
    });
    EXPECT_TRUE(ok);
    // value(0) yields a default prompt on an empty list, so building the failure text cannot read
    // out of range.
    EXPECT_TRUE(prompts.isEmpty()) << prompts.value(0).message;
    ASSERT_EQ(t.Cols.size(), 3);
    EXPECT_TRUE(t.Cols[1].isUnique);
    EXPECT_EQ(t.Cols[2].fType + t.Cols[2].fVarSpec, "VARCHAR");
    // One pair per column, each ended by CRLF. Changing the type of price does not disturb its
    // pair.
    EXPECT_EQ(t.colReassigns, "id=id\r\nname=name\r\nprice=price\r\n");
}

// The quotes belong to the SQL text only: the preview shows "My Table" quoted, and the record gets
// the name back without them.
TEST_F(TblDesigner, NameThatNeedsQuotingIsPreviewedVerbatim)
{
    RawExec(*db, "CREATE TABLE \"My Table\"(a);");
    TTableLayout t = existing("My Table");
    EXPECT_TRUE(alter(t, [&](QWidget* w) {
        EXPECT_TRUE(preview().startsWith("CREATE TABLE \"My Table\" (")) << preview();
        Accept(w);
    }));
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_EQ(t.tblName, "My Table");
}

TEST_F(TblDesigner, TablesTheReaderRefusesAreNeverOpened)
{
    // Two kinds of table the reader turns down: a STRICT table and one with a generated column.
    RawExec(*db, "CREATE TABLE st(a INT) STRICT; CREATE TABLE gc(a, b AS (a + 1));");
    for (const char* name : {"st", "gc"}) {
        prompts.clear();
        TTableLayout t = existing(name);
        // Differs from OldName and carries spaces on purpose. The warning must name the stored
        // table, and the refused call must not even trim this text.
        t.tblName = "  proposal ";
        // Called without RunModal because the refusal comes before any dialog opens, so there is
        // nothing to drive.
        EXPECT_FALSE(dlg.GetDesignerTableLayout(t, db.get(), false)) << name;
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(t.tblName, "  proposal ");
        EXPECT_TRUE(t.Cols.isEmpty());
        ASSERT_EQ(prompts.size(), 1);
        EXPECT_EQ(prompts[0].routine, "ShowWarning");
        EXPECT_EQ(prompts[0].message, QString("The table \"") + name +
                                          "\" holds parts the designer cannot read exactly; it is left unchanged.");
        EXPECT_TRUE(prompts[0].header.contains("Table Designer")) << prompts[0].header;
    }
    QString name = "copy", sql = "keep", links = "links";
    // The same refusal when the table is only the base for a new design: the name, SQL and links
    // passed in keep their values.
    EXPECT_FALSE(dlg.GetDesignerSQL(db.get(), name, sql, links, "st", true, "main"));
    EXPECT_EQ(name, "copy");
    EXPECT_EQ(sql, "keep");
    EXPECT_EQ(links, "links");
}

// The dialog has loaded the columns and changed one by the time it is cancelled, yet Cols stays
// empty and the spaces around the name survive, so edits go to the dialog's own layout until it is
// accepted.
TEST_F(TblDesigner, CancelLeavesTheCallersRecord)
{
    TTableLayout t = existing("orders");
    t.tblName = " orders ";
    EXPECT_FALSE(alter(t, [&](QWidget* w) {
        clickCell(2, 1);
        dlg.cbUnique->click();
        Click(w, "btnCancel");
    }));
    EXPECT_EQ(t.tblName, " orders ");
    EXPECT_TRUE(t.Cols.isEmpty());
}

TEST_F(TblDesigner, TableNameBoxFlagsTakenAndRefusedNames)
{
    QString name, sql, links;
    // Only the name question gets Yes, which takes the proposed name.
    answer = [](const MessgPrompt& p) {
        return p.routine == "ConfirmYesNoCancel" ? MessgAnswer::Yes() : MessgAnswer::Ok();
    };
    const bool ok = RunModal([&] { return dlg.GetDesignerSQL(db.get(), name, sql, links, QString(), true, ""); },
                             [&](QWidget* w) {
                                 typeInto(dlg.edtTableName, "my table");
                                 EXPECT_EQ(dlg.edtTableName->property("Color").toInt(), 0x00EEEEFF);
                                 EXPECT_EQ(dlg.edtTableName->toolTip(),
                                           "This table name is not accepted (Double-Click to fix)");
                                 typeInto(dlg.edtTableName, "orders");
                                 EXPECT_EQ(dlg.edtTableName->property("Color").toInt(), 0x00EEFFFF);
                                 EXPECT_EQ(dlg.edtTableName->toolTip(),
                                           "This table already exists (Double-Click to fix)");
                                 // The double-click swaps in the free name orders2 without asking.
                                 // Typing orders again then leaves the clash for Accept to find,
                                 // and that is the single prompt counted below.
                                 QTest::mouseDClick(dlg.edtTableName, Qt::LeftButton);
                                 EXPECT_EQ(dlg.edtTableName->text(), "orders2");
                                 EXPECT_EQ(dlg.edtTableName->property("Color").toInt(), 0x00FFFFFF);
                                 typeInto(dlg.edtTableName, "orders");
                                 Accept(w);
                             });
    EXPECT_TRUE(ok);
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].message,
              "This table (orders) already exists in the database. Adjust the name to \"orders2\"?");
    EXPECT_EQ(name, "orders2");
    EXPECT_TRUE(sql.contains("CREATE TABLE \"orders2\"")) << sql;
}

// With an empty name passed in, the name box starts with the base table's own name, which is
// taken. Answering No keeps it, and the dialog still accepts.
TEST_F(TblDesigner, StartingFromATableTakesItsColumnsAndAsksAboutTheName)
{
    QString name, sql, links;
    answer = [](const MessgPrompt& p) {
        return p.routine == "ConfirmYesNoCancel" ? MessgAnswer::No() : MessgAnswer::Ok();
    };
    EXPECT_TRUE(RunModal([&] { return dlg.GetDesignerSQL(db.get(), name, sql, links, "orders", true, "main"); },
                         [&](QWidget* w) {
                             EXPECT_EQ(dlg.edtTableName->text(), "orders");
                             // The caption column plus the three columns of orders.
                             EXPECT_EQ(dlg.Grid().ColCount(), 4);
                             EXPECT_EQ(dlg.Grid().Cells(3, 2), "price");
                             Accept(w);
                         }));
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].routine, "ConfirmYesNoCancel");
    EXPECT_EQ(name, "orders");
    EXPECT_TRUE(sql.contains("\"price\" DECIMAL(10,2)")) << sql;
    EXPECT_EQ(links, "id=id\r\nname=name\r\nprice=price\r\n");
}

TEST_F(TblDesigner, CancelOnTheNameQuestionKeepsTheDialogOpen)
{
    QString name = "orders", sql, links;
    answer = [](const MessgPrompt&) { return MessgAnswer::Cancel(); };
    EXPECT_FALSE(RunModal([&] { return dlg.GetDesignerSQL(db.get(), name, sql, links, QString(), true, ""); },
                          [&](QWidget* w) {
                              // Accept raises the name question, Cancel answers it, and the dialog
                              // stays open with the name untouched. The modal call therefore still
                              // needs btnCancel to end.
                              Accept(w);
                              EXPECT_TRUE(w->isVisible());
                              EXPECT_EQ(dlg.edtTableName->text(), "orders");
                              Click(w, "btnCancel");
                          }));
    EXPECT_EQ(prompts.size(), 1);
    EXPECT_EQ(name, "orders");
    EXPECT_TRUE(sql.isEmpty());
}

TEST_F(TblDesigner, PrimaryKeyMovesBetweenColumnsAndGatesWithoutRowid)
{
    TTableLayout t = existing("orders");
    EXPECT_TRUE(alter(t, [&](QWidget* w) {
        // The ".p" after the column number marks the primary key; it moves from column 1 to column
        // 2 below.
        EXPECT_EQ(dlg.Grid().Cells(1, 0), "1.p");
        EXPECT_TRUE(dlg.cbTableWithoutRowID->isEnabled());
        clickCell(2, 1);
        dlg.cbPrimaryKey->click();
        EXPECT_EQ(dlg.Grid().Cells(1, 0), "1");
        EXPECT_EQ(dlg.Grid().Cells(1, 4), "");
        // The constraints shown because of the key leave with it, and column 2 shows them from
        // then on.
        EXPECT_EQ(dlg.Grid().Cells(1, 6), "");
        EXPECT_EQ(dlg.Grid().Cells(2, 0), "2.p");
        EXPECT_EQ(dlg.Grid().Cells(2, 4), "Primary Key");
        EXPECT_EQ(dlg.Grid().Cells(2, 6), "Unique; Not Null");
        EXPECT_TRUE(dlg.cbPKAscending->isVisible());
        EXPECT_TRUE(dlg.cbTableWithoutRowID->isEnabled());
        // the two key boxes move together where SQLite would refuse the pair
        dlg.cbPKAscending->click();
        EXPECT_EQ(dlg.Grid().Cells(2, 4), "Descending PK");
        // SQLite takes AUTOINCREMENT only on an ascending key. Ticking it here turns the
        // descending key ascending again, and unticking ascending afterwards clears AUTOINCREMENT.
        dlg.cbPKAutoIncrement->click();
        EXPECT_TRUE(dlg.cbPKAscending->isChecked());
        EXPECT_EQ(dlg.Grid().Cells(2, 4), "AutoInc. PK");
        dlg.cbPKAscending->click();
        EXPECT_FALSE(dlg.cbPKAutoIncrement->isChecked());
        dlg.cbPrimaryKey->click();
        EXPECT_EQ(dlg.Grid().Cells(2, 0), "2");
        // SQLite requires a primary key for WITHOUT ROWID, so the option is disabled as soon as no
        // column is the key.
        EXPECT_FALSE(dlg.cbTableWithoutRowID->isEnabled());
        EXPECT_FALSE(dlg.cbPKAscending->isVisible());
        Accept(w);
    }));
    for (const TFieldLayout& c : t.Cols) EXPECT_FALSE(c.isPK) << c.fName;
    EXPECT_EQ(t.Cols[1].fNotNullConflict, 4); // IGNORE stays: no conflict choice was made
}

// The new design starts with ID as its key. The test adds a second column, makes it the INTEGER
// key instead, and proves by an insert that SQLite treats it as the rowid.
TEST_F(TblDesigner, AddedIntegerKeyIsTheRowidAlias)
{
    QString name = "n", sql, links;
    EXPECT_TRUE(RunModal([&] { return dlg.GetDesignerSQL(db.get(), name, sql, links, QString(), true, ""); },
                         [&](QWidget* w) {
                             TFieldLayout added = KvdTblDesignLayout::newColumn("TEXT");
                             TfrmKvdTblDesign::addCol(dlg.curTbl, added, int(dlg.curTbl.Cols.size()));
                             // The column was added straight to the layout, so the grid is
                             // refilled before column 2 can be clicked.
                             dlg.layoutToGrid(dlg.curTbl);
                             clickCell(2, 1);
                             typeInto(dlg.cbType, "INTEGER");
                             dlg.cbPrimaryKey->click();
                             EXPECT_EQ(previewLine("\"Field_2\""), "\"Field_2\" INTEGER PRIMARY KEY") << preview();
                             Accept(w);
                         }));
    // Only ID is given a value. Field_2 comes out as 1, the first rowid, which SQLite fills in
    // only for a column that is exactly INTEGER PRIMARY KEY; any other column would be NULL here.
    // That it is not 7 shows ID has lost the key.
    ASSERT_EQ(ExecRc(*db, sql + "\nINSERT INTO \"n\"(\"ID\") VALUES (7);"), SQLITE_OK) << sql;
    EXPECT_EQ(CSV(*db, "SELECT \"Field_2\" FROM \"n\"").trimmed(), "1");
}

TEST_F(TblDesigner, PreviewClicksAndColumnDragsSelectInTheGrid)
{
    RawExec(*db, "CREATE TABLE k(a, b, c, UNIQUE(a), CHECK(b > 0)); CREATE INDEX ix ON k(b);");
    TTableLayout t = existing("k");
    EXPECT_TRUE(alter(t, [&](QWidget* w) {
        const QStringList lines = preview().split('\n');
        int line = -1;
        for (int i = 0; i < lines.size() && line < 0; ++i)
            if (lines[i].startsWith("CREATE INDEX")) line = i;
        // Without the line found, the position below would be computed from -1.
        ASSERT_GT(line, 0) << preview();
        // Turns a text position, three characters into the CREATE INDEX line, into the pixel to
        // click. The extra 3 in y moves the point off the line's top edge and into the line.
        const int pos = int(dlg.memSQL->positionFromLineIndex(line, 3));
        const QPoint p(int(dlg.memSQL->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, pos)),
                       int(dlg.memSQL->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, pos)) + 3);
        QTest::mouseClick(dlg.memSQL->viewport(), Qt::LeftButton, {}, p);
        // Row 13 lies beyond the eleven captioned rows 0 to 10 that the caption test checks.
        // Selecting it in the grid must not move the caret away from the clicked position, as the
        // next check shows.
        EXPECT_EQ(dlg.sgTable->GridModel()->GridRow(dlg.sgTable->currentIndex().row()), 13);
        EXPECT_EQ(dlg.memSQL->SelStart(), pos);

        // grid column 3 dragged before column 1
        dlg.sgTable->horizontalHeader()->moveSection(2, 0);
        ASSERT_EQ(dlg.curTbl.Cols.size(), 3);
        EXPECT_EQ(dlg.curTbl.Cols[0].fName, "c");
        EXPECT_EQ(dlg.curTbl.Cols[1].fName, "a");
        EXPECT_EQ(dlg.Grid().Cells(1, 1), "c");
        EXPECT_EQ(dlg.Grid().Cells(1, 0), "1");
        EXPECT_EQ(dlg.fSelCol, 0);
        EXPECT_EQ(dlg.edtColName->text(), "c");
        Accept(w);
    }));
    EXPECT_EQ(t.Cols[0].fName, "c");
}

TEST_F(TblDesigner, CellEditingOnlyWhereAllowed)
{
    TTableLayout t = existing("orders");
    EXPECT_TRUE(alter(t, [&](QWidget* w) {
        // The old name and the key constraint cannot be typed into: the keys open no editor and
        // the cells keep their text.
        for (int row : {2, 4}) {
            clickCell(2, row);
            QTest::keyClicks(dlg.sgTable, "zz");
            EXPECT_EQ(cellEditor(), nullptr) << row;
        }
        EXPECT_EQ(dlg.Grid().Cells(2, 2), "name");
        EXPECT_EQ(dlg.Grid().Cells(2, 4), "");
        typeInCell(2, 1, "label");
        // Checked before the editor is closed: the layout, the name box and the preview follow the
        // typing itself.
        EXPECT_EQ(dlg.curTbl.Cols[1].fName, "label");
        EXPECT_EQ(dlg.edtColName->text(), "label");
        EXPECT_TRUE(previewLine("\"label\"").startsWith("\"label\" TEXT")) << preview();
        closeCellEditor();
        Accept(w);
    }));
    EXPECT_EQ(t.Cols[1].fName, "label");
    // A rename changes fName only. OldName keeps the stored name, so the column can still be
    // matched to the one in the table.
    EXPECT_EQ(t.Cols[1].OldName, "name");
}

TEST_F(TblDesigner, GeneratorAfterTheConnectionIsGoneUsesOnlyTheFlag)
{
    auto other = OpenNewDB("tbldlg_gone");
    QString name = "sqlite_x", sql, links;
    EXPECT_TRUE(RunModal([&] { return dlg.GetDesignerSQL(other.get(), name, sql, links, QString(), true, ""); },
                         [&](QWidget* w) { Accept(w); }));
    // The dialog outlives the database it was opened on, and the generator is then called with
    // that connection gone.
    other.reset();
    TTableLayout t;
    KvdTableLayout::clrTableLayout(t);
    t.tblName = "sqlite_\"odd\"";
    t.Cols = {col("a")};
    // The static generator takes no dialog argument, so the global form pointer is aimed at this
    // dialog for the one call. It is put back before the checks, as dlg is destroyed with the
    // fixture.
    QPointer<TfrmKvdTblDesign> saved = frmKvdTblDesign;
    frmKvdTblDesign = &dlg;
    const QString got = TfrmKvdTblDesign::convTableLayoutToSQL(t);
    frmKvdTblDesign = saved;
    EXPECT_TRUE(dlg.HadConnection());
    EXPECT_EQ(got, KvdTableLayout::convTableLayoutToSQL(t, true));
    // Shows that the flag matters for this odd name; if both settings gave the same SQL, the match
    // above would prove nothing.
    EXPECT_NE(got, KvdTableLayout::convTableLayoutToSQL(t, false));
}

namespace {
// Gives an empty array when the file cannot be opened.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST_F(TblDesigner, DropTableFirstOfAnExistingTableAsksAboutWhatIsLost)
{
    RawExec(*db, "INSERT INTO orders(name, price) VALUES ('a', 1), ('b', 2); CREATE INDEX ix_name ON orders(name);"
                 "CREATE TRIGGER tr_orders AFTER DELETE ON orders BEGIN SELECT 1; END;");
    // The designer only hands back SQL. Comparing the file before and after shows that neither the
    // question about the loss nor the accepted DROP text has touched the table.
    const QByteArray before = fileBytes(db->FileName());
    bool dropIt = false;
    // dropIt is captured by reference, so the callback can change the reply between its two calls
    // of Accept.
    answer = [&](const MessgPrompt& p) {
        if (p.routine == "ConfirmYesNoCancel") return MessgAnswer::No();  // keep the name
        return dropIt ? MessgAnswer::Yes() : MessgAnswer::No();
    };
    QString name, sql, links;
    bool stayed = false;
    EXPECT_TRUE(RunModal([&] { return dlg.GetDesignerSQL(db.get(), name, sql, links, QString(), true, ""); },
                         [&](QWidget* w) {
                             typeInto(dlg.edtTableName, "orders");
                             dlg.cbTableCreateDropped->click();
                             Accept(w);
                             // No to the loss: back in the designer, nothing handed back
                             stayed = w->isVisible();
                             dropIt = true;
                             Accept(w);
                         }));
    EXPECT_TRUE(stayed);
    // Each Accept asks twice, first about the taken name and then about the loss: name, drop
    // refused, name again, drop agreed. The drop warning is therefore prompts[1].
    ASSERT_EQ(prompts.size(), 4);
    EXPECT_EQ(prompts[1].routine, "AskYesNo");
    EXPECT_EQ(prompts[1].header, "WARNING: Dropping Table \"orders\"");
    EXPECT_TRUE(prompts[1].message.contains("\"orders\" (2 rows; indexes: ix_name; triggers: tr_orders)"))
        << prompts[1].message;
    EXPECT_EQ(prompts[1].buttons.size(), 2);
    EXPECT_TRUE(sql.startsWith("DROP TABLE IF EXISTS \"orders\";")) << sql;
    EXPECT_EQ(fileBytes(db->FileName()), before);

    // a DROP of a name no table has asks nothing more
    prompts.clear();
    // The first run left its result in name, and it would be the starting name of the next design.
    name.clear();
    EXPECT_TRUE(RunModal([&] { return dlg.GetDesignerSQL(db.get(), name, sql, links, QString(), true, ""); },
                         [&](QWidget* w) {
                             typeInto(dlg.edtTableName, "fresh");
                             dlg.cbTableCreateDropped->click();
                             Accept(w);
                         }));
    EXPECT_TRUE(prompts.isEmpty());
}

// The spaces are part of the stored name, so the lookup, the name box and the returned record must
// all keep them; trimming anywhere would point at a table that does not exist.
TEST_F(TblDesigner, NamesAreTakenExactlyAsStored)
{
    RawExec(*db, "CREATE TABLE \" padded \"(a INTEGER, b TEXT, c);");
    EXPECT_TRUE(db->TableExists(" padded ", "main"));
    EXPECT_FALSE(db->TableExists("padded", "main"));
    TTableLayout t = existing(" padded ");
    EXPECT_TRUE(alter(t, [&](QWidget* w) {
        EXPECT_EQ(dlg.edtTableName->text(), " padded ");
        EXPECT_EQ(dlg.Grid().ColCount(), 4);
        Accept(w);
    }));
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_EQ(t.tblName, " padded ");
    ASSERT_EQ(t.Cols.size(), 3);
    EXPECT_EQ(t.Cols[2].OldName, "c");
}

TEST_F(TblDesigner, ADesignBasedOnATableGivesItsIndexesAndTriggersFreeNames)
{
    // Index and trigger names containing the table name get the new one put in: IFK_ordersName
    // becomes IFK_orders_2Name. ix_price does not contain it and gets a number instead. SQLite
    // keeps tables and indexes in one name space, so the table ix_price_2 forces ix_price_3.
    RawExec(*db, "CREATE INDEX IFK_ordersName ON orders(name); CREATE INDEX ix_price ON orders(price);"
                 "CREATE TRIGGER orders_log AFTER INSERT ON orders BEGIN SELECT new.id; END;"
                 "CREATE TABLE ix_price_2(x);");
    QString name = "orders_2", sql, links;
    EXPECT_TRUE(RunModal([&] { return dlg.GetDesignerSQL(db.get(), name, sql, links, "orders", true, "main"); },
                         [&](QWidget* w) {
                             // the creation test answers as the creation will
                             dlg.mnuTableSetTestCreate1Click();
                             Accept(w);
                         }));
    // The only prompt is the result of the creation test, since orders_2 is a free name and Accept
    // has nothing to ask.
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].header, "Table-Creation test PASSED");
    const QStringList run = KvdTblDesignLayout::creationStatements(sql);
    EXPECT_TRUE(run.join("\n").contains("CREATE INDEX IFK_orders_2Name ON orders_2 (name)")) << sql;
    EXPECT_TRUE(run.join("\n").contains("CREATE INDEX ix_price_3 ON orders_2 (price)")) << sql;
    EXPECT_TRUE(run.join("\n").contains("TRIGGER IF NOT EXISTS orders_2_log\r\n  AFTER INSERT\r\n  ON orders_2")) << sql;
    ASSERT_TRUE(db->BeginTransaction());
    EXPECT_TRUE(KvdTblDesignLayout::runCreationStatements(*db, run)) << db->LastError();
    ASSERT_TRUE(db->Commit());
    // The originals must still belong to orders after the copy is made. The list is quoted because
    // it contains a comma; the single trigger name below is not.
    EXPECT_EQ(CSV(*db, "SELECT group_concat(name) FROM (SELECT name FROM pragma_index_list('orders') ORDER BY 1)"),
              "\"IFK_ordersName,ix_price\"\r\n");
    EXPECT_EQ(CSV(*db, "SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE tbl_name='orders' AND "
                       "type='trigger')"),
              "orders_log\r\n");
}

TEST_F(TblDesigner, TheDependantsWarningNamesWhatAnAlterBreaks)
{
    RawExec(*db, "CREATE INDEX ix_price ON orders(price); CREATE VIEW v_names AS SELECT name FROM orders;");
    TTableLayout t = existing("orders");
    EXPECT_FALSE(alter(t, [&](QWidget* w) {
        EXPECT_TRUE(dlg.lblDependantsList->isHidden());
        clickCell(3, 1);
        dlg.btnTBColDel->click();  // price
        clickCell(2, 1);
        // After price is removed, column 2 is still name. Renaming it breaks the view, which
        // selects name, while the removal breaks the index on price.
        typeInto(dlg.edtColName, "title");
        ASSERT_TRUE(dlg.lblDependantsWarn->isVisible());
        ASSERT_TRUE(dlg.lblDependantsList->isVisible());
        EXPECT_GT(dlg.lblDependantsList->height(), 0);
        EXPECT_EQ(dlg.lblDependantsList->text(),
                  "Index ix_price: no column price\nView v_names: no such column: name");
        // the fix drops the index that only the removed column made; the view stays listed
        answer = [](const MessgPrompt& p) { return p.routine == "AskYesNo" ? MessgAnswer::Yes() : MessgAnswer::Ok(); };
        // The index is taken out of the design and so out of the preview. The view remains listed,
        // as its query still names the old column.
        dlg.lblDependantsWarnClick();
        EXPECT_FALSE(preview().contains("ix_price")) << preview();
        EXPECT_EQ(dlg.lblDependantsList->text(), "View v_names: no such column: name");
        Click(w, "btnCancel");
    }));
    // The dialog was cancelled, so dropping the index in the design has not reached the database.
    EXPECT_EQ(CSV(*db, "SELECT count(*) FROM sqlite_master WHERE name IN ('ix_price', 'v_names')"), "2\r\n");
}

// Works without the fixture, so it sets and clears the message responder itself. For each table
// with indexes it designs a copy, tests the creation, runs it, and compares the indexes of both
// tables.
TEST(TblDesignerChinook, EveryTableWithIndexesMakesACopyAndKeepsItsOwn)
{
    TSQLite3Database db;
    ASSERT_TRUE(db.Open(ChinookCopy("tbldlg-chinook"), 0, false, true, false));
    TfrmKvdTblDesign dlg;
    setMessgResponder([](const MessgPrompt&) { return MessgAnswer::Ok(); });
    // Indexes that SQLite makes itself for UNIQUE or PRIMARY KEY have no SQL in sqlite_master, so
    // this lists only tables with an index from CREATE INDEX.
    const QString tables = CSV(db, "SELECT group_concat(name) FROM (SELECT DISTINCT tbl_name AS name FROM sqlite_master "
                                   "WHERE type='index' AND sql IS NOT NULL ORDER BY 1)");
    const QStringList list = tables.trimmed().remove('"').split(',');
    EXPECT_EQ(list.size(), 7) << tables;
    auto indexes = [&](const QString& t) {
        return CSV(db, "SELECT group_concat(name) FROM (SELECT name FROM pragma_index_list('" + t + "') ORDER BY 1)");
    };
    for (const QString& t : list) {
        SCOPED_TRACE(t.toStdString());
        const QString before = indexes(t);
        QString name = t + "_2", sql, links;
        ASSERT_TRUE(RunModal([&] { return dlg.GetDesignerSQL(&db, name, sql, links, t, true, "main"); },
                             [&](QWidget* w) { Accept(w); }));
        const QStringList run = KvdTblDesignLayout::creationStatements(sql);
        QString E;
        // Run on the same database just before the real creation, so the test must leave none of
        // the new objects behind or the creation would fail on their names.
        EXPECT_TRUE(KvdDryRun::testCreation(db, run, E)) << E;
        ASSERT_TRUE(db.BeginTransaction());
        EXPECT_TRUE(KvdTblDesignLayout::runCreationStatements(db, run)) << db.LastError();
        ASSERT_TRUE(db.Commit());
        EXPECT_EQ(indexes(t), before);
        // Origin 'c' counts only indexes made by CREATE INDEX, which are the ones the design must
        // repeat under new names.
        EXPECT_EQ(CSV(db, "SELECT count(*) FROM pragma_index_list('" + name + "') WHERE origin='c'"),
                  CSV(db, "SELECT count(*) FROM pragma_index_list('" + t + "') WHERE origin='c'"));
    }
    // a design that fails to create fails its test with the same message
    const QStringList bad = KvdTblDesignLayout::creationStatements("CREATE TABLE x(a);\r\nCREATE INDEX ix ON x(b);");
    QString E;
    EXPECT_FALSE(KvdDryRun::testCreation(db, bad, E));
    ASSERT_TRUE(db.BeginTransaction());
    EXPECT_FALSE(KvdTblDesignLayout::runCreationStatements(db, bad));
    EXPECT_EQ(db.LastError(), E);
    db.Rollback();
    setMessgResponder({});
}
