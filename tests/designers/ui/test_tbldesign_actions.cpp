// The table designer's actions driven through the real dialog: columns, the small designers, the
// pop-up menu, the questions, help and clipboard, and the creation test on real files.
#include "DesignerDialogTest.h"
#include "Dialogs.h"
#include "KProgress.h"
#include "KvdChk.h"
#include "KvdDryRun.h"
#include "KvdFKey.h"
#include "KvdTblDesign.h"
#include "KvdTrig.h"
#include "ParentChildFixture.h"
#include "SQLiteTestUtil.h"
#include "TMenuItem.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolButton>

using namespace KvdTblDesignLayout;

namespace {
// A message as the message window holds it: its CRs are line breaks there.
QString shown(QString text) { return text.replace(u'\r', u'\n'); }

QString sqlText(QWidget* w) { return Find<TSynEdit>(w, "memSQL")->Text(); }

QStringList captions(const TMenuItem* m)
{
    QStringList l;
    for (int i = 0; i < m->Count(); ++i) l.append(m->Items(i)->Caption());
    return l;
}

// Holds one database and one designer dialog for each test. Message boxes are answered by a
// responder, so no question blocks a test, and the prompts are kept in order for later checks. db
// is declared before dlg, so the dialog is destroyed first, while the database object still
// exists.
struct TblActions : ::testing::Test {
    QString path;
    std::unique_ptr<TSQLite3Database> db;
    TfrmKvdTblDesign dlg;
    QList<MessgPrompt> prompts;
    // The answer to AskYesNo; other prompts take their first button.
    MessgAnswer yesNo = MessgAnswer::Yes();

    void SetUp() override
    {
        // The lambda holds this, so TearDown must remove it before the fixture goes. yesNo is read
        // at the time of the prompt, which lets a test change its answer while the dialog is open.
        setMessgResponder([this](const MessgPrompt& p) {
            prompts << p;
            if (p.routine == QLatin1String("AskYesNo")) return yesNo;
            MessgAnswer a = MessgAnswer::Ok();
            if (!p.buttons.isEmpty()) a.result = p.buttons.first().result;
            return a;
        });
    }
    void TearDown() override
    {
        setMessgResponder({});
        // A test that stops at an ASSERT can leave the hook set; clearing it here keeps it out of
        // the next test.
        KvdDryRun::RollbackHook() = nullptr;
    }

    void openParentChild(const char* journalMode)
    {
        // path is kept for comparing the file's bytes. openWith doesn't set it, so FileBytes(path)
        // belongs with this opener.
        path = NewDBPath("tblact");
        db = std::make_unique<TSQLite3Database>();
        ASSERT_TRUE(db->Open(path, 0, false, false, false));
        CreateParentChild(*db, journalMode);
    }
    void openWith(const char* sql)
    {
        db = OpenNewDB("tblact");
        RawExec(*db, sql);
    }
    // Joins the schema and the rows of p and c into one string to compare before and after a run.
    // The ORDER BY clauses keep it independent of storage order, and both tables must exist.
    QString state()
    {
        return CSV(*db, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name") +
               CSV(*db, "SELECT * FROM p ORDER BY id") + CSV(*db, "SELECT * FROM c ORDER BY pid, x");
    }
    QString fkState() { return CSV(*db, "PRAGMA foreign_keys").trimmed(); }
    // SQLite turns autocommit off while a transaction is open, so true means that none was left
    // behind.
    bool autocommit() { return sqlite3_get_autocommit(db->Handle()) != 0; }

    // The designer on the existing table name; drive runs on the shown dialog.
    bool alter(const QString& name, const std::function<void(QWidget*)>& drive)
    {
        TTableLayout t;
        t.tblName = name;
        t.OldName = name;
        // The layout t ends with this call, so tests read the design from dlg.curTbl, during the
        // run or after it.
        return RunModal([&] { return dlg.GetDesignerTableLayout(t, db.get(), false); }, drive);
    }
    // Gives an empty prompt when no message came, so a test then fails on a text mismatch instead
    // of reading from an empty list.
    MessgPrompt lastPrompt() const { return prompts.isEmpty() ? MessgPrompt() : prompts.last(); }
};
} // namespace

// ---- the creation test

TEST_F(TblActions, CreationTestPassesAndLeavesTheDatabaseAsItWas)
{
    for (const char* mode : {"DELETE", "WAL"}) {
        SCOPED_TRACE(mode);
        openParentChild(mode);
        const QByteArray before = FileBytes(path);
        const QString was = state();
        prompts.clear();
        alter("p", [&](QWidget* w) {
            Click(w, "btnTBColAdd");
            // The added column makes the design differ from the stored table, so a creation test
            // that was not rolled back would show in state().
            EXPECT_EQ(dlg.curTbl.Cols.size(), 3);
            // the menu item, or a click on the note beside the preview
            if (QByteArray(mode) == "DELETE") dlg.mnuTableSetTestCreate1->Click();
            else Click(w, "Label11");
        });
        EXPECT_EQ(lastPrompt().header, "Table-Creation test PASSED");
        EXPECT_EQ(lastPrompt().message, "Test passed SQLite Engine verification without errors.");
        // Bytes are compared for the rollback journal only. In WAL mode changes go to a separate
        // file and a checkpoint may write them into the main one, so its bytes can differ while
        // the content is the same; state() covers that mode.
        if (QByteArray(mode) == "DELETE") {
            EXPECT_EQ(FileBytes(path), before);
        }
        EXPECT_EQ(state(), was);
        // foreign_keys is a setting of the connection and a rollback does not restore it, so it
        // needs a check of its own.
        EXPECT_EQ(fkState(), "1");
        EXPECT_TRUE(autocommit());
        // With foreign keys on, DROP TABLE in SQLite first deletes the table's rows, which can
        // cascade into children. Three rows in c show that nothing was lost that way.
        EXPECT_EQ(CSV(*db, "SELECT count(*) FROM c").trimmed(), "3");
    }
}

TEST_F(TblActions, CommitInATriggerBodyFailsTheTestAndLeavesTheFile)
{
    openParentChild("DELETE");
    const QByteArray before = FileBytes(path);
    alter("p", [&](QWidget* w) {
        // The handler is armed before the click, because the click does not return until the
        // trigger dialog has closed.
        WhenModal([](QWidget* t) {
            // The text ends the trigger body early and puts a COMMIT behind it; the closing --
            // turns whatever follows on that line into a comment. If the COMMIT ran, it would end
            // the surrounding transaction and keep the trial changes in the file.
            Find<TSynEdit>(t, "memTrigStmt")->SetText("SELECT 1; END; COMMIT; --");
            Accept(t);
        });
        Click(w, "btnTBTrigAdd");
        // Table p already has one trigger, so the new one is at index 1.
        ASSERT_EQ(dlg.curTbl.Trigs.size(), 2);
        EXPECT_TRUE(dlg.curTbl.Trigs[1].trigExecCode.startsWith("SELECT 1; END; COMMIT; --"))
            << dlg.curTbl.Trigs[1].trigExecCode;
        dlg.mnuTableSetTestCreate1->Click();
    });
    EXPECT_EQ(lastPrompt().header, "WARNING: Table-Creation Error");
    // "not authorized" is SQLite's message for a statement refused by an authorizer callback, so
    // the test failed on a refusal and not on a syntax error.
    EXPECT_TRUE(lastPrompt().message.contains("not authorized")) << lastPrompt().message;
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_TRUE(autocommit());
}

TEST_F(TblActions, CreationTestFailureTexts)
{
    openParentChild("DELETE");
    const QString rollbackWarning = "WARNING: Transaction did not roll back, possible corruption might set in.\r"
                                    "Back-up and check this database.";
    struct Case {
        const char* what;
        // before runs with the dialog open, just ahead of the creation test; after runs right
        // behind it and undoes the set-up, so the next case starts without an open transaction or
        // a hook.
        std::function<void()> before, after;
        QString text;
    } cases[] = {
        {"open transaction", [&] { ASSERT_TRUE(db->BeginTransaction()); },
         [&] {
             // nothing ran: foreign_keys untouched, the caller's transaction still open
             EXPECT_FALSE(autocommit());
             ASSERT_TRUE(db->Rollback());
             EXPECT_EQ(fkState(), "1");
         },
         "Error starting Transaction: Transaction is already opened."},
        {"failed rollback", [&] { KvdDryRun::RollbackHook() = [](TSQLite3Database&) { return false; }; },
         [&] {
             // The hook reported a failure without rolling anything back, so the transaction is
             // still open. It has to be ended here, or the next use of the connection would run
             // inside it.
             KvdDryRun::RollbackHook() = nullptr;
             ASSERT_TRUE(db->Rollback());
         },
         rollbackWarning},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        prompts.clear();
        alter("p", [&](QWidget*) {
            k.before();
            dlg.mnuTableSetTestCreate1->Click();
            k.after();
        });
        EXPECT_EQ(lastPrompt().header, "WARNING: Table-Creation Error");
        // The expected text is written with \r, while the recorded prompt holds line breaks;
        // shown() turns the one into the other.
        EXPECT_EQ(lastPrompt().message, shown(k.text));
        EXPECT_EQ(CSV(*db, "SELECT count(*) FROM c").trimmed(), "3");
    }
}

TEST_F(TblActions, CancelInTheProgressWindowRollsTheTestBack)
{
    openParentChild("DELETE");
    PadSchema(*db);
    const QByteArray before = FileBytes(path);
    bool clicked = false;
    QTimer poll;
    // With an interval of 0 the timer fires on each pass of the event loop, so it finds the
    // progress window soon after it shows. That works only while the creation test lets events be
    // processed.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* prg = qobject_cast<TKProgress*>(w); prg && prg->isVisible() && !clicked) {
                // Set ahead of the click, so a timer tick during its handling can't click a second
                // time.
                clicked = true;
                QTest::mouseClick(prg->btnCancel, Qt::LeftButton);
            }
    });
    poll.start(0);
    alter("p", [&](QWidget* w) {
        Click(w, "btnTBColAdd");
        dlg.mnuTableSetTestCreate1->Click();
    });
    poll.stop();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(lastPrompt().header, "WARNING: Table-Creation Error");
    // "interrupted" is SQLite's message for a statement stopped by sqlite3_interrupt, which tells
    // a cancel from an ordinary SQL error.
    EXPECT_TRUE(lastPrompt().message.contains("interrupted")) << lastPrompt().message;
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_TRUE(autocommit());
    EXPECT_EQ(fkState(), "1");
}

// ---- columns

TEST_F(TblActions, DuplicatesCountUpAndTheLastColumnStays)
{
    openWith("CREATE TABLE orders(id INTEGER PRIMARY KEY, price DECIMAL(10,2));");
    alter("orders", [&](QWidget* w) {
        // Grid column 0 holds the captions, so grid column 2 is Cols[1], here price. The same
        // shift by one applies to the other selectGridCell calls.
        dlg.selectGridCell(2, 1);
        Click(w, "btnTBColDup");
        dlg.selectGridCell(2, 1);
        Click(w, "btnTBColDup");
        ASSERT_EQ(dlg.curTbl.Cols.size(), 4);
        // Both copies are made from price. The second finds price_2 taken and becomes price_3, and
        // it goes behind the first copy, not directly behind its source.
        EXPECT_EQ(dlg.curTbl.Cols[2].fName, "price_2");
        EXPECT_EQ(dlg.curTbl.Cols[3].fName, "price_3");
        // Copies keep the name of the stored column they came from in OldName, while fName is made
        // unique.
        EXPECT_EQ(dlg.curTbl.Cols[2].OldName, "price");
        EXPECT_EQ(dlg.curTbl.Cols[3].OldName, "price");
        // the duplicate became the current column
        EXPECT_EQ(dlg.fSelCol, 3);
        EXPECT_EQ(Find<QLineEdit>(w, "edtColName")->text(), "price_3");

        // removing the current column makes the one before it current
        Click(w, "btnTBColDel");
        // Removing index 3 of four columns leaves indexes 0 to 2, so the selection has to step
        // back to stay in range.
        EXPECT_EQ(dlg.curTbl.Cols.size(), 3);
        EXPECT_EQ(dlg.fSelCol, 2);
    });

    QString name = "one", sql, links;
    RunModal([&] { return dlg.GetDesignerSQL(db.get(), name, sql, links, QString(), true, QString()); },
             [&](QWidget* w) {
                 // A new table starts with one column, which is the lower limit that the removal
                 // must keep.
                 ASSERT_EQ(dlg.curTbl.Cols.size(), 1);
                 EXPECT_FALSE(Find<QToolButton>(w, "btnTBColDel")->isEnabled());
                 // The button is disabled and can't be clicked, so the handler is called directly
                 // to show that it refuses as well.
                 dlg.btnColRemoveClick();
                 EXPECT_EQ(dlg.curTbl.Cols.size(), 1);
             });
}

TEST_F(TblActions, AddedIntegerKeyColumnIsTheRowid)
{
    openWith("CREATE TABLE other(x);");
    QString name = "k", sql, links;
    EXPECT_TRUE(RunModal([&] { return dlg.GetDesignerSQL(db.get(), name, sql, links, QString(), true, QString()); },
                         [&](QWidget* w) {
                             Click(w, "btnTBColAdd");
                             // The added column must be the current one, because the type and key
                             // controls below edit the current column.
                             ASSERT_EQ(dlg.fSelCol, 1);
                             Find<QComboBox>(w, "cbType")->setEditText("INTEGER");
                             Find<QCheckBox>(w, "cbPrimaryKey")->click();
                             // Only white space may stand between KEY and the closing bracket, so
                             // an added word such as AUTOINCREMENT would fail the match.
                             EXPECT_TRUE(sqlText(w).contains(QRegularExpression("\"Field_2\" INTEGER PRIMARY KEY\\s*\\)")))
                                 << sqlText(w);
                             Accept(w);
                         }));
    // sql was filled when the dialog was accepted; running it shows that the text is valid SQL and
    // not merely well-formed in the preview.
    ASSERT_EQ(ExecRc(*db, sql), SQLITE_OK) << sql;
    ASSERT_EQ(ExecRc(*db, "INSERT INTO k(ID) VALUES (7)"), SQLITE_OK);
    // The insert leaves Field_2 out. As an INTEGER PRIMARY KEY it is an alias for the rowid, so
    // SQLite fills in 1 for the first row; an ordinary column would be NULL.
    EXPECT_EQ(CSV(*db, "SELECT Field_2 FROM k").trimmed(), "1");
}

TEST_F(TblActions, CheckProposalsByColumnType)
{
    openWith("CREATE TABLE t(x);");
    QString name = "m", sql, links;
    RunModal([&] { return dlg.GetDesignerSQL(db.get(), name, sql, links, QString(), true, QString()); },
             [&](QWidget* w) {
                 Find<QLineEdit>(w, "edtColName")->setText("amount");
                 const struct { const char* type; QString proposal; } cases[] = {
                     {"NUMERIC", "amount <> ''"}, {"TEXT", "amount <> ''"}, {"BLOB", "amount != NULL"},
                     {"DATE", "amount > '200-01-01 00:00:00'"}, {"INTEGER", "amount > 0"},
                 };
                 for (const auto& k : cases) {
                     Find<QComboBox>(w, "cbType")->setEditText(k.type);
                     // Confirms that the typed type has reached the design; otherwise the proposal
                     // would still follow the type of the case before.
                     ASSERT_EQ(dlg.curTbl.Cols[0].fType, k.type);
                     // Hides the shown() helper within this loop, where it is not needed.
                     QString shown;
                     WhenModal([&](QWidget* chk) {
                         shown = Find<TSynEdit>(chk, "memCheck")->Text();
                         Click(chk, "btnCancel");
                     });
                     Click(w, "btnTBCCAdd");
                     EXPECT_EQ(shown, k.proposal) << k.type;
                 }
                 // cancelled: nothing added
                 EXPECT_TRUE(dlg.curTbl.FKeys.isEmpty());
             });
}

TEST_F(TblActions, ForeignKeysMoveIntoATableConstraintAndFromTheColumnAction)
{
    openWith("CREATE TABLE p(id INTEGER PRIMARY KEY, code); CREATE TABLE c(pid REFERENCES p(id), x);");
    alter("c", [&](QWidget* w) {
        // A reference written in the column definition is first held as text in the column and not
        // as an entry in FKeys.
        ASSERT_EQ(dlg.curTbl.Cols[0].fForeignKey.trimmed(), "p(id)");
        WhenModal([](QWidget* fk) {
            EXPECT_EQ(Find<QComboBox>(fk, "edtParent")->currentText(), "p");
            EXPECT_EQ(Find<QComboBox>(fk, "cbParentKey")->currentText(), "id");
            Accept(fk);
        });
        Click(w, "btnTBFKAdd");
        // The reference is moved, not copied: the column text is emptied as the table constraint
        // takes over, so the key isn't declared twice.
        EXPECT_TRUE(dlg.curTbl.Cols[0].fForeignKey.isEmpty());
        ASSERT_EQ(dlg.curTbl.FKeys.size(), 1);
        EXPECT_EQ(dlg.curTbl.FKeys[0].iKeyKind, 3);
        EXPECT_EQ(dlg.curTbl.FKeys[0].TableParent, "p");
        EXPECT_EQ(dlg.curTbl.FKeys[0].FKFields, "id");
        EXPECT_EQ(dlg.curTbl.FKeys[0].OwnFields, "pid");

        // the column action on x writes a one-line reference
        dlg.selectGridCell(2, 1);
        WhenModal([](QWidget* fk) {
            // The parent is typed key by key, as a user would do it. The key list must hold the
            // columns of p before the next step, since findText gives -1 for an entry that is
            // missing.
            QTest::keyClicks(Find<QComboBox>(fk, "edtParent")->lineEdit(), "p");
            auto* key = Find<QComboBox>(fk, "cbParentKey");
            key->setCurrentIndex(key->findText("id"));
            auto* del = Find<QComboBox>(fk, "cbActionDelete");
            del->setCurrentIndex(del->findText("Delete all matching child keys  ( Cascade )"));
            Accept(fk);
        });
        Click(w, "btnFKeyCol");
        EXPECT_EQ(dlg.curTbl.Cols[1].fForeignKey, "\"p\"(id) ON DELETE CASCADE");
        // The column stores the whole clause with its ON DELETE action, while the grid and the
        // label show only the part up to the closing bracket.
        EXPECT_EQ(dlg.Grid().Cells(2, TblGridRow::ForeignKey), "\"p\"(id)");
        EXPECT_EQ(Find<QLabel>(w, "lblColForeignKey")->text(), "\"p\"(id)");
    });
}

// ---- the pop-up menu

TEST_F(TblActions, PopupMenuCaptionsSeparatorsAndItems)
{
    openWith("CREATE TABLE t(id INTEGER PRIMARY KEY, code, x, UNIQUE (code), CHECK (x > 0));"
             "CREATE INDEX ix ON t(code);");
    alter("t", [&](QWidget* w) {
        EXPECT_EQ(captions(dlg.puDesign),
                  QStringList({"Add a Column", "Insert a Column", "Duplicate this Column", "-", "Columns",
                               "Keys / Constraints", "Indices", "Triggers", "-", "Table"}));
        EXPECT_EQ(captions(dlg.mnuTableSet),
                  QStringList({"Import Table layout using model table: ", "Copy Table schema SQL",
                               "Check / Debug the Table schema SQL", "View SQL documentation for \"CREATE TABLE\" "}));
        EXPECT_EQ(captions(dlg.mnuColumns),
                  QStringList({"Add column", "-", "id  (INTEGER)  [PK]", "code  () ", "x  () "}));
        // Two entries stand ahead of the columns, so column n is item n + 2: Items(2) is id and
        // Items(4) is x.
        EXPECT_EQ(captions(dlg.mnuColumns->Items(2)),
                  QStringList({"Select", "Insert here", "Duplicate", "Remove", "-", "Use in a new Index",
                               "Add as a Trigger"}));
        EXPECT_EQ(captions(dlg.mnuColumns->Items(0)),
                  QStringList({"BOOLEAN", "INT", "INTEGER", "FLOAT", "DOUBLE", "REAL", "NUMERIC", "DATE", "DATETIME",
                               "CHAR", "VARCHAR", "TEXT", "CLOB", "BLOB"}));
        // Counting from 0, entry 11 is TEXT. It is also the type that "Insert here" gives a new
        // column further down.
        EXPECT_TRUE(dlg.mnuColumns->Items(0)->Items(11)->Default());
        EXPECT_EQ(captions(dlg.mnuConstraints),
                  QStringList({"Add Primary Key", "Add Unique Index", "Add Foreign Key", "Add Check Constraint", "-",
                               "Unique Key on code", "Check Constraint (" + dlg.curTbl.FKeys[1].OwnFields + ")"}));
        EXPECT_EQ(captions(dlg.mnuIndices), QStringList({"Add Index", "-", "ix on code"}));
        EXPECT_EQ(captions(dlg.mnuIndices->Items(2)), QStringList({"Edit...", "Remove"}));
        EXPECT_EQ(captions(dlg.mnuTriggers), QStringList({"Add Trigger", "-"}));
        // the "-" items are lines only
        for (const TMenuItem* m : {dlg.puDesign, dlg.mnuColumns, dlg.mnuConstraints, dlg.mnuIndices})
            for (int i = 0; i < m->Count(); ++i)
                if (m->Items(i)->Caption() == "-") {
                    EXPECT_TRUE(m->Items(i)->isSeparator());
                    EXPECT_TRUE(m->Items(i)->text().isEmpty());
                }
        // the menu opens over the grid
        ASSERT_NE(dlg.puDesign->SubMenu(), nullptr);

        // "Edit..." of the second constraint opens the second one
        QString shown;
        WhenModal([&](QWidget* chk) {
            shown = Find<TSynEdit>(chk, "memCheck")->Text();
            Click(chk, "btnCancel");
        });
        // Four "Add" entries and a line come first, so constraint k is item k + 5: Items(6) is the
        // CHECK at index 1, and its entry 0 is "Edit...".
        dlg.mnuConstraints->Items(6)->Items(0)->Click();
        EXPECT_EQ(shown.trimmed(), "x > 0");

        // "Add column" > INTEGER appends, whatever column is selected
        dlg.selectGridCell(1, 1);
        dlg.mnuColumns->Items(0)->Items(2)->Click();
        ASSERT_EQ(dlg.curTbl.Cols.size(), 4);
        EXPECT_EQ(dlg.curTbl.Cols[3].fType, "INTEGER");
        EXPECT_EQ(dlg.fSelCol, 3);
        // Two fixed entries plus four columns: the menu has been filled again after the column was
        // added, which the next step relies on.
        EXPECT_EQ(captions(dlg.mnuColumns).size(), 6);

        // a column's "Insert here" puts a new column before it
        dlg.mnuColumns->Items(4)->Items(1)->Click();
        ASSERT_EQ(dlg.curTbl.Cols.size(), 5);
        // Item 4 was x at index 2. The new column takes that index and x moves on to 3, while code
        // at index 1 stays in place.
        EXPECT_EQ(dlg.curTbl.Cols[3].fName, "x");
        EXPECT_EQ(dlg.curTbl.Cols[2].fType, "TEXT");
        EXPECT_EQ(dlg.curTbl.Cols[1].fName, "code");
        EXPECT_EQ(dlg.fSelCol, 2);
        (void)w;
    });
}

TEST_F(TblActions, IndexAndTriggerThroughTheToolbarAndTheirGridRows)
{
    openWith("CREATE TABLE t(id INTEGER PRIMARY KEY, code);");
    alter("t", [&](QWidget* w) {
        // The selected column is what the new index and its proposed name are built from: table t
        // and column code give Idx_t_code.
        dlg.selectGridCell(2, 1);
        QString proposed;
        WhenModal([&](QWidget* idx) {
            proposed = Find<QLineEdit>(idx, "edtName")->text();
            Accept(idx);
        });
        Click(w, "btnTBIndexAdd");
        EXPECT_EQ(proposed, "Idx_t_code");
        ASSERT_EQ(dlg.curTbl.Idxs.size(), 1);
        EXPECT_EQ(dlg.curTbl.Idxs[0].IdxFields, "code");
        EXPECT_EQ(dlg.Grid().Cells(2, TblGridRow::FirstItem), "1");

        // the index row arms the toolbar's Edit, which opens that index
        dlg.selectGridCell(2, TblGridRow::FirstItem);
        // The button depends on the selected grid row, so it is checked before the click; a click
        // on a disabled button would leave the armed handler waiting.
        ASSERT_TRUE(Find<QToolButton>(w, "btnTBIndexEdit")->isEnabled());
        WhenModal([](QWidget* idx) {
            Find<QLineEdit>(idx, "edtName")->setText("ix_code");
            Accept(idx);
        });
        Click(w, "btnTBIndexEdit");
        EXPECT_EQ(dlg.curTbl.Idxs[0].IdxName, "ix_code");

        // the toolbar's trigger fires on UPDATE, the menu's on UPDATE OF the column
        dlg.selectGridCell(2, 1);
        WhenModal([](QWidget* t) { Accept(t); });
        Click(w, "btnTBTrigAdd");
        // Armed again, because a handler is set for each dialog that a click is about to open.
        WhenModal([](QWidget* t) { Accept(t); });
        dlg.mnuTriggers->Items(0)->Click();
        ASSERT_EQ(dlg.curTbl.Trigs.size(), 2);
        EXPECT_EQ(dlg.curTbl.Trigs[0].trigName, "Trig_t_code");
        // The two ways in differ by one value: the toolbar stores trigEvent 3 and the menu stores
        // 4.
        EXPECT_EQ(dlg.curTbl.Trigs[0].trigEvent, 3);
        EXPECT_EQ(dlg.curTbl.Trigs[1].trigEvent, 4);
        EXPECT_EQ(dlg.Grid().Cells(2, 0), "2.i.t");
    });
}

// ---- questions

TEST_F(TblActions, RemovalQuestionsKeepOnNoOrCountdownAndActOnYes)
{
    openWith("CREATE TABLE t(id INTEGER PRIMARY KEY, code, CHECK (code <> ''));"
             "CREATE INDEX ix ON t(code);"
             "CREATE TRIGGER tg AFTER UPDATE ON t BEGIN SELECT 1; END;");
    alter("t", [&](QWidget*) {
        struct Case {
            TMenuItem* menu;
            // The size is read through a function because a removal changes it between rounds; a
            // stored number would go stale.
            std::function<int()> count;
            const char *header, *text;
        } cases[] = {
            {dlg.mnuIndices, [&] { return int(dlg.curTbl.Idxs.size()); }, "Remove Index...", "Remove Index \"ix\" now?"},
            {dlg.mnuConstraints, [&] { return int(dlg.curTbl.FKeys.size()); }, "Remove Table Constraint...",
             "Remove the code <> '' Check now?"},
            {dlg.mnuTriggers, [&] { return int(dlg.curTbl.Trigs.size()); }, "Remove Trigger...",
             "Remove Trigger \"tg\" now?\r(You cannot Undo this)."},
        };
        for (Case& k : cases) {
            SCOPED_TRACE(k.header);
            // Yes comes last because it removes the item. After No and after the countdown the
            // item must still be there, so each round can start from a count of 1.
            for (const MessgAnswer& a : {MessgAnswer::No(), MessgAnswer::Expire(), MessgAnswer::Yes()}) {
                yesNo = a;
                prompts.clear();
                ASSERT_EQ(k.count(), 1);
                // Existing items are listed at the end of their menu, so with one item it is the
                // last entry. It is looked up afresh in each round, so no pointer is kept across a
                // possible refill of the menu.
                TMenuItem* sub = k.menu->Items(k.menu->Count() - 1);
                // Entry 0 is "Edit..." and entry 1 is "Remove".
                sub->Items(1)->Click();
                ASSERT_EQ(prompts.size(), 1);
                EXPECT_EQ(prompts[0].header, k.header);
                EXPECT_EQ(prompts[0].message, shown(k.text));
                // The question carries a countdown of 15 seconds; Expire stands for its running
                // out and must count as a refusal.
                EXPECT_EQ(prompts[0].seconds, 15);
                EXPECT_EQ(k.count(), a.result == mrYes ? 0 : 1);
            }
        }
    });
}

TEST_F(TblActions, TemplateLoadsOnlyOnYes)
{
    openWith("CREATE TABLE orders(id INTEGER PRIMARY KEY, name TEXT NOT NULL, price REAL);"
             "CREATE TABLE st(a INT) STRICT;");
    QString name = "fresh", sql, links;
    RunModal([&] { return dlg.GetDesignerSQL(db.get(), name, sql, links, QString(), true, QString()); },
             [&](QWidget* w) {
                 auto* tmpl = Find<QComboBox>(w, "cbTemplate");
                 tmpl->setCurrentIndex(tmpl->findText("main.orders"));
                 for (const MessgAnswer& a : {MessgAnswer::No(), MessgAnswer::Expire()}) {
                     yesNo = a;
                     Click(w, "btnTemplate");
                     // A new design has one column and main.orders has three, so a count of 1
                     // shows that nothing was loaded.
                     EXPECT_EQ(dlg.curTbl.Cols.size(), 1);
                 }
                 EXPECT_EQ(lastPrompt().header, "Load from Template...");
                 EXPECT_EQ(lastPrompt().message, "Discard all changes and re-load using main.orders as a template?");
                 // a template the reader refuses leaves the design as it was
                 yesNo = MessgAnswer::Yes();
                 tmpl->setCurrentIndex(tmpl->findText("main.st"));
                 Click(w, "btnTemplate");
                 EXPECT_EQ(lastPrompt().header, "WARNING: Table Designer");
                 // The answer was Yes, so it is the refused STRICT table that keeps the design
                 // unchanged. The column count alone would not prove it, as st has one column too;
                 // the name fresh is checked for that reason.
                 EXPECT_EQ(dlg.curTbl.Cols.size(), 1);
                 EXPECT_EQ(dlg.curTbl.tblName, "fresh");
                 tmpl->setCurrentIndex(tmpl->findText("main.orders"));
                 yesNo = MessgAnswer::Yes();
                 // the pop-up's template item picks the template and imports it
                 ASSERT_GE(dlg.mnuTableSetTemplate1->Count(), 1);
                 // The menu lists the templates in the order of the combo box, so the index found
                 // for main.orders picks the matching menu item.
                 dlg.mnuTableSetTemplate1->Items(tmpl->currentIndex())->Click();
                 ASSERT_EQ(dlg.curTbl.Cols.size(), 3);
                 EXPECT_EQ(dlg.curTbl.Cols[1].fName, "name");
                 EXPECT_EQ(dlg.curTbl.Cols[1].OldName, "name");
                 // Grid column 3 is Cols[2], so the grid was refilled along with the design.
                 EXPECT_EQ(dlg.Grid().Cells(3, TblGridRow::Name), "price");
             });
}

TEST_F(TblActions, DependantsFixRenamesTheIndexColumn)
{
    openWith("CREATE TABLE orders(id INTEGER PRIMARY KEY, name TEXT); CREATE INDEX ix ON orders(name);");
    alter("orders", [&](QWidget* w) {
        dlg.selectGridCell(2, 1);
        Find<QLineEdit>(w, "edtColName")->setText("title");
        auto* warn = Find<QLabel>(w, "lblDependantsWarn");
        // The index still names the old column after the rename, and that is what brings up the
        // warning.
        ASSERT_TRUE(warn->isVisible());
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(warn, &enter);
        EXPECT_EQ(Find<QLabel>(w, "lblHelpHeader")->text(), "- Dependants Warning -");
        EXPECT_EQ(Find<QLabel>(w, "lblHelpText")->text(), helpText(TTblHelp::Dependants).Text);
        yesNo = MessgAnswer::No();
        QTest::mouseClick(warn, Qt::LeftButton);
        EXPECT_EQ(lastPrompt().header, "Fix Table Dependencies");
        // After No the index must still hold the old name, which shows that the question comes
        // before any change.
        EXPECT_EQ(dlg.curTbl.Idxs[0].IdxFields, "name");
        yesNo = MessgAnswer::Yes();
        QTest::mouseClick(warn, Qt::LeftButton);
        ASSERT_GE(prompts.size(), 2);
        // Yes leads to two prompts, the question and then the result, so the question is the last
        // but one.
        EXPECT_EQ(prompts[prompts.size() - 2].header, "Fix Table Dependencies");
        EXPECT_EQ(prompts[prompts.size() - 2].message,
                  shown("This will make irreversible changes to table and column names within Indices and Triggers.\r"
                        "Fix now?"));
        EXPECT_EQ(lastPrompt().header, "Table Dependencies Fixed");
        EXPECT_EQ(lastPrompt().message, "Conversion success - Please check the Indices and Triggers to be sure.");
        EXPECT_TRUE(dlg.curTbl.Idxs[0].IdxFields.contains("title")) << dlg.curTbl.Idxs[0].IdxFields;
        EXPECT_EQ(dlg.curTbl.Idxs[0].IdxTable, "orders");
        EXPECT_FALSE(warn->isVisible());
        // The index row marks grid column 2 again, so the index is matched to the column under its
        // new name.
        EXPECT_EQ(dlg.Grid().Cells(2, TblGridRow::FirstItem), "1");
    });
}

// ---- help and clipboard

TEST_F(TblActions, HelpPanelFollowsTheHoverAndCopyTakesThePreview)
{
    openWith("CREATE TABLE t(id INTEGER PRIMARY KEY);");
    alter("t", [&](QWidget* w) {
        const struct { const char* control; TTblHelp which; bool legend; } cases[] = {
            {"imgColumnHelp", TTblHelp::ColumnProperties, false},
            {"imgTableHelp", TTblHelp::TableDesign, false},
            {"imgVirtualHelp", TTblHelp::VirtualTable, false},
            {"btnTBHelp", TTblHelp::Legend, true},
        };
        auto* panel = Find<QWidget>(w, "pnlHelp");
        for (const auto& k : cases) {
            SCOPED_TRACE(k.control);
            QEvent enter(QEvent::Enter), leave(QEvent::Leave);
            // Enter and leave events are sent by hand, so the result doesn't depend on where the
            // pointer is.
            QCoreApplication::sendEvent(Find<QWidget>(w, k.control), &enter);
            EXPECT_TRUE(panel->isVisible());
            EXPECT_EQ(Find<QLabel>(w, "lblHelpHeader")->text(), "- " + helpText(k.which).Header + " -");
            EXPECT_EQ(Find<QLabel>(w, "lblHelpText")->text(), helpText(k.which).Text);
            // The legend picture belongs to one topic alone; checking it in each round also shows
            // that it is hidden for the other three.
            EXPECT_EQ(Find<QLabel>(w, "imgLegend")->isVisible(), k.legend);
            QCoreApplication::sendEvent(Find<QWidget>(w, k.control), &leave);
            EXPECT_FALSE(panel->isVisible());
        }
        EXPECT_EQ(Find<QLabel>(w, "Label11")->text(),
                  "Please note -  While standard SQL options are provided, this designer allows you the freedom to "
                  "alter most of them witout constraint.   This naturally means that there is no guarantee it will "
                  "pass SQL Engine validation. Click this message to check the SQL validity.");

        // A known text goes in first, so a copy action that did nothing would fail the comparison.
        QGuiApplication::clipboard()->setText("old");
        dlg.mnuTableSetCopySQL1->Click();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), sqlText(w));
        // Guards against an empty preview, which would equal an empty clipboard in the check
        // above.
        EXPECT_TRUE(sqlText(w).startsWith("CREATE TABLE")) << sqlText(w);
    });
}
