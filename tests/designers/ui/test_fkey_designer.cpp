// The foreign key designer dialog, driven through its modal call on a real database.
#include "DesignerDialogTest.h"
#include "KvdFKey.h"
#include <QLineEdit>

namespace {
// Drives the foreign key dialog against real SQLite databases and checks the returned record, the
// generated clause and SQLite's reading of it. A test takes its tables from ParentDB and a record
// from NewKey, then passes both to editFKey inside RunModal, whose steps run while that call
// blocks. The own columns listed here fill the grid in this order, so pid is row 1 and x is row 2.
// ServicesReset stands first in the tests, so the shared window services start from defaults and
// return to them.
const TStringList kCols = Lines({"pid", "x"});

// p(id, code) and c(pid, x) in main, q(z) in the attached aux.
std::unique_ptr<TSQLite3Database> ParentDB(const char* name)
{
    auto db = OpenNewDB(name);
    RawExec(*db, "CREATE TABLE p(id INTEGER PRIMARY KEY, code); CREATE TABLE c(pid, x)");
    // The attached file takes its name from the test's own, as in "fk_main_aux", so tests do not
    // share it.
    const QString aux = NewDBPath(QStringLiteral("%1_aux").arg(QLatin1String(name)));
    EXPECT_EQ(ExecRc(*db, "ATTACH '" + aux + "' AS aux"), SQLITE_OK);
    RawExec(*db, "CREATE TABLE aux.q(z)");
    return db;
}

// A key of table c on pid with no parent yet; tests either choose the parent in the dialog or set
// it beforehand.
TFKeyLayout NewKey()
{
    TFKeyLayout k;
    k.iKeyKind = 3;
    k.bIsTableConstraint = true;
    k.TableSelf = "c";
    k.OwnFields = "pid";
    return k;
}

// Keeps the order of the list, so a comparison also checks order and count; an empty box gives an
// empty list.
QStringList Items(QComboBox* c)
{
    QStringList l;
    for (int i = 0; i < c->count(); ++i) l.append(c->itemText(i));
    return l;
}

void Choose(QComboBox* c, const QString& text)
{
    const int i = c->findText(text);
    // A failed ASSERT leaves only this helper: the box keeps its choice and the caller's steps go
    // on.
    ASSERT_GE(i, 0) << text.toStdString();
    c->setCurrentIndex(i);
}
} // namespace

TEST(FKeyDesigner, ChoosesParentAndActionAndTheTextRuns)
{
    ServicesReset services;
    auto db = ParentDB("fk_main");
    TfrmKvdFKey dlg;
    TFKeyLayout rec = NewKey();
    ASSERT_TRUE(RunModal([&] { return dlg.editFKey(rec, db.get(), "c", &kCols); }, [&](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), "Foreign Key constraint in c");
        auto* parent = Find<QComboBox>(w, "edtParent");
        EXPECT_TRUE(Items(parent).contains("c"));
        EXPECT_TRUE(Items(parent).contains("p"));
        EXPECT_FALSE(Items(parent).contains("q"));
        // Cells are own column, parent column and use. pid is ticked from the record and is
        // offered a parent column of the same name until another is chosen.
        EXPECT_EQ(GridRows(w), QStringList({"pid|pid|  Use", "x||"}));

        // Typing the parent's name loads its columns into the key box.
        QTest::keyClicks(parent->lineEdit(), "p");
        auto* key = Find<QComboBox>(w, "cbParentKey");
        EXPECT_EQ(Items(key), QStringList({"id", "code"}));
        Choose(key, "id");
        EXPECT_EQ(Preview(w), "FOREIGN KEY (pid)\r\n  REFERENCES \"p\"(id)");
        Choose(Find<QComboBox>(w, "cbActionDelete"), "Delete all matching child keys  ( Cascade )");
        EXPECT_EQ(Preview(w), "FOREIGN KEY (pid)\r\n  REFERENCES \"p\"(id)\r\n  ON DELETE CASCADE");
        EXPECT_EQ(PanelColor(w), RGBColor(244, 230, 198));
        Accept(w);
    }));
    EXPECT_EQ(rec.iKeyKind, 3);
    EXPECT_EQ(rec.TableParent, "p");
    EXPECT_EQ(rec.FKFields, "id");
    EXPECT_EQ(rec.iDelAction, 5);
    QString err;
    ASSERT_EQ(ExecRc(*db, "CREATE TABLE c2(pid, x, " + TfrmKvdFKey::sqlFrom(rec, false) + ")", &err), SQLITE_OK)
        << err.toStdString();
    // Reads the key back as SQLite parsed it, so a clause that runs but means something else is
    // caught too.
    EXPECT_EQ(CSV(*db, "SELECT \"table\", \"from\", \"to\", on_delete FROM pragma_foreign_key_list('c2')"),
              "p,pid,id,CASCADE\r\n");
}

// Each deferral choice, by what happens to an orphan row inside a transaction.
TEST(FKeyDesigner, DeferralChoicesByBehaviour)
{
    struct Row {
        const char* mode;
        bool initially;
        const char* text; // nullptr: no deferral clause
        bool failsAtCommit;
    };
    // Only DEFERRABLE INITIALLY DEFERRED lets the orphan in and fails at COMMIT; the other texts
    // refuse it at the insert. Ticking the box in the implicit mode gives the same clause as
    // ticking it in "Deferrable".
    const Row rows[] = {
        {"Not-deferrable (implicit)", false, nullptr, false},
        {"Not-deferrable (implicit)", true, "DEFERRABLE INITIALLY DEFERRED", true},
        {"Not deferrable (explicit)", false, "NOT DEFERRABLE INITIALLY IMMEDIATE", false},
        {"Deferrable", false, "DEFERRABLE INITIALLY IMMEDIATE", false},
        {"Deferrable", true, "DEFERRABLE INITIALLY DEFERRED", true},
    };
    ServicesReset services;
    auto db = ParentDB("fk_defer");
    RawExec(*db, "PRAGMA foreign_keys = ON");
    TfrmKvdFKey dlg;
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.mode) + (r.initially ? " + initially" : ""));
        TFKeyLayout rec = NewKey();
        rec.TableParent = "p";
        rec.FKFields = "id";
        ASSERT_TRUE(RunModal([&] { return dlg.editFKey(rec, db.get(), "c", &kCols); }, [&](QWidget* w) {
            Choose(Find<QComboBox>(w, "cbDeferMode"), r.mode);
            if (r.initially) Click(w, "cbDeferInitially");
            Accept(w);
        }));
        const QString text = TfrmKvdFKey::sqlFrom(rec, true);
        EXPECT_EQ(text, QString("FOREIGN KEY (pid) REFERENCES \"p\"(id)") + (r.text ? QString(" ") + r.text : QString()));

        // A table's constraint is fixed when it is created, so each choice gets a new table, ch1
        // to ch5.
        const QString child = QStringLiteral("ch%1").arg(++n);
        ASSERT_EQ(ExecRc(*db, "CREATE TABLE " + child + "(pid, x, " + text + ")"), SQLITE_OK) << text.toStdString();
        ASSERT_EQ(ExecRc(*db, "BEGIN"), SQLITE_OK);
        // p has no rows, so 99 has no parent.
        const int insert = ExecRc(*db, "INSERT INTO " + child + " VALUES (99, 1)");
        // COMMIT is tried only when the insert got through.
        const int commit = insert == SQLITE_OK ? ExecRc(*db, "COMMIT") : SQLITE_OK;
        // A refused insert or a failed deferred COMMIT leaves the transaction open, and the next
        // round's BEGIN would then fail.
        if (sqlite3_get_autocommit(db->Handle()) == 0) ExecRc(*db, "ROLLBACK");
        EXPECT_EQ(insert == SQLITE_OK, r.failsAtCommit);
        if (r.failsAtCommit) {
            // The low byte is the primary code: an extended foreign key error of 787 gives 19,
            // SQLITE_CONSTRAINT.
            EXPECT_EQ(commit & 0xFF, SQLITE_CONSTRAINT);
        }
    }
}

// One dialog object is opened twice. The first record's deferral settings must not show up in the
// second, even after a cancel.
TEST(FKeyDesigner, ReopeningShowsTheKeysOwnSettings)
{
    ServicesReset services;
    auto db = ParentDB("fk_reopen");
    TfrmKvdFKey dlg;
    TFKeyLayout first = NewKey();
    first.iDeferrable = 2;
    first.bDeferred = true;
    RunModal([&] { return dlg.editFKey(first, db.get(), "c", &kCols); }, [&](QWidget* w) { Click(w, "btnCancel"); });
    TFKeyLayout second = NewKey();
    second.bIsTableConstraint = false;
    second.iDeferrable = 1;
    // These steps press no button; the driver closes the dialog after them.
    RunModal([&] { return dlg.editFKey(second, db.get(), "c", &kCols); }, [&](QWidget* w) {
        EXPECT_EQ(Find<QComboBox>(w, "cbDeferMode")->currentIndex(), 1);
        EXPECT_FALSE(Find<QCheckBox>(w, "cbDeferInitially")->isChecked());
        EXPECT_FALSE(Find<QCheckBox>(w, "cbIsTableConstraint")->isChecked());
    });
}

TEST(FKeyDesigner, UntickingAndMissingParents)
{
    ServicesReset services;
    auto db = ParentDB("fk_untick");
    TfrmKvdFKey dlg;
    TFKeyLayout rec = NewKey();
    rec.bIsTableConstraint = false;
    rec.TableParent = "p";
    rec.FKFields = "id";
    ASSERT_TRUE(RunModal([&] { return dlg.editFKey(rec, db.get(), "c", &kCols); }, [&](QWidget* w) {
        // Acts on the current row, pid just after opening. Unticking also clears its parent
        // column, and with no row in use the preview is only an SQL comment.
        Click(w, "rgIdxIncl");
        EXPECT_EQ(GridRows(w), QStringList({"pid||", "x||"}));
        EXPECT_EQ(PanelColor(w), RGBColor(208, 208, 212));
        EXPECT_EQ(Preview(w), "-- No Selected Columns...");
        // ticking again proposes the same-named parent column
        Click(w, "rgIdxIncl");
        EXPECT_EQ(GridRows(w), QStringList({"pid|pid|  Use", "x||"}));
        // a table of an attached database only loads nothing
        auto* parent = Find<QComboBox>(w, "edtParent");
        // Emptied first, or the typed letter would be added to "p".
        parent->setEditText("");
        QTest::keyClicks(parent->lineEdit(), "q");
        // The key box still holds the columns of p, yet the typed name "q" is what the record
        // receives.
        EXPECT_EQ(Items(Find<QComboBox>(w, "cbParentKey")), QStringList({"id", "code"}));
        Accept(w);
    }));
    EXPECT_EQ(rec.TableParent, "q");
    EXPECT_EQ(rec.OwnFields, "pid");

    // without a connection the dialog still edits and accepts
    TFKeyLayout bare = NewKey();
    bare.OwnFields.clear();
    ASSERT_TRUE(RunModal([&] { return dlg.editFKey(bare, nullptr, "c", &kCols); }, [&](QWidget* w) {
        EXPECT_EQ(Find<QComboBox>(w, "edtParent")->count(), 0);
        QTest::keyClicks(Find<QComboBox>(w, "edtParent")->lineEdit(), "p");
        EXPECT_EQ(Find<QComboBox>(w, "cbParentKey")->count(), 0);
        QTest::keyClicks(Find<QLineEdit>(w, "edtName"), "fk");
        Accept(w);
    }));
    EXPECT_EQ(bare.TableParent, "p");
    EXPECT_EQ(bare.ConstrName, "fk");
    // The record went in without an own column; the dialog itself settled on pid from the given
    // list.
    EXPECT_EQ(bare.OwnFields, "pid");

    // a one-column own table proposes its column; own columns come from the database when not given
    TFKeyLayout one = NewKey();
    // Not a column of solo, so it is replaced by the one that exists.
    one.OwnFields = "other";
    RawExec(*db, "CREATE TABLE solo(only_col)");
    ASSERT_TRUE(RunModal([&] { return dlg.editFKey(one, db.get(), "solo", nullptr); }, [&](QWidget* w) {
        EXPECT_EQ(GridRows(w), QStringList({"only_col|only_col|  Use"}));
        Accept(w);
    }));
    EXPECT_EQ(one.OwnFields, "only_col");
}
