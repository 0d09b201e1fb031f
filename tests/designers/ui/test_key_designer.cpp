// The primary and unique key designer dialog, driven through its modal call.
#include "DesignerDialogTest.h"
#include "KvdPKey.h"

namespace {
// Drives the key dialog with a sample unique key and checks the preview, the record written back
// on accept and, for the primary key case, the index SQLite builds from the resulting text. A
// record keeps its columns as parallel comma lists: OwnFields "b, a", FKFields "DESC, " and
// TableParent ", NOCASE" read as b descending and a with NOCASE. Both tests change the shown
// dialog, end it with Accept and read the record after the modal call returns.
TFKeyLayout Sample()
{
    TFKeyLayout k;
    k.iKeyKind = 1;
    k.bIsTableConstraint = true;
    k.TableSelf = "t";
    k.ConstrName = "uk";
    k.OwnFields = "b, a";
    k.FKFields = "DESC, ";
    k.TableParent = ", NOCASE";
    return k;
}
const TStringList kCols = Lines({"a", "b", "c"});
} // namespace

TEST(KeyDesigner, PrimaryKeyWithConflictChoiceRuns)
{
    ServicesReset services;
    TfrmKvdPKey dlg;
    TFKeyLayout rec = Sample();
    ASSERT_TRUE(RunModal([&] { return dlg.editKey(rec, kCols); }, [&](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), "Unique Key on t");
        EXPECT_EQ(GridRows(w), QStringList({"b|  Use||Descending", "a|  Use|NOCASE|", "c|||"}));
        Click(w, "cbIsPrimary");
        const QString pk = "CONSTRAINT uk PRIMARY KEY (b DESC, a COLLATE NOCASE)";
        EXPECT_EQ(Preview(w), pk);
        Find<QComboBox>(w, "cbConflictClause")->setCurrentIndex(
            Find<QComboBox>(w, "cbConflictClause")->findText("Replace data if possible, else abort"));
        // The conflict choice leaves the preview as it was; it shows up in the record alone, as
        // iConflictClause 5.
        EXPECT_EQ(Preview(w), pk);
        Accept(w);
    }));
    EXPECT_EQ(rec.iKeyKind, 0);
    EXPECT_EQ(rec.iConflictClause, 5);
    EXPECT_EQ(rec.OwnFields, "b, a");
    EXPECT_EQ(rec.FKFields, "DESC, ");
    EXPECT_EQ(rec.TableParent, ", NOCASE");

    auto db = OpenNewDB("pkey_runs");
    QString err;
    ASSERT_EQ(ExecRc(*db, "CREATE TABLE t2(a, b, c, " + TfrmKvdPKey::sqlFrom(rec) + ")", &err), SQLITE_OK)
        << err.toStdString();
    // A primary key over two columns can't be a rowid alias, so SQLite makes an automatic index
    // for it. The filter key = 1 drops the rowid entry that index_xinfo lists as well.
    EXPECT_EQ(CSV(*db, "SELECT name, desc, coll FROM pragma_index_xinfo('sqlite_autoindex_t2_1') WHERE key = 1 "
                       "ORDER BY seqno"),
              "b,1,BINARY\r\na,0,NOCASE\r\n");
}

TEST(KeyDesigner, RowsMoveWithTheirSettingsAndUnusedKeysAreAccepted)
{
    ServicesReset services;
    TfrmKvdPKey dlg;
    TFKeyLayout rec = Sample();
    ASSERT_TRUE(RunModal([&] { return dlg.editKey(rec, kCols); }, [&](QWidget* w) {
        MoveRow(w, 1, 3);
        EXPECT_EQ(Preview(w), "CONSTRAINT uk UNIQUE (a COLLATE NOCASE, b DESC)");
        Accept(w);
    }));
    EXPECT_EQ(rec.OwnFields, "a, b");
    // Empty entries hold their place: a comes first with NOCASE and b second without, giving
    // "NOCASE, ", while DESC moves to second place with b.
    EXPECT_EQ(rec.TableParent, "NOCASE, ");
    EXPECT_EQ(rec.FKFields, ", DESC");

    // unticking every column still gives a record
    ASSERT_TRUE(RunModal([&] { return dlg.editKey(rec, kCols); }, [&](QWidget* w) {
        DoubleClickRow(w, 1);
        DoubleClickRow(w, 2);
        EXPECT_EQ(Preview(w), "CONSTRAINT uk UNIQUE ()");
        Accept(w);
    }));
    EXPECT_EQ(rec.OwnFields, "");
    EXPECT_EQ(rec.iKeyKind, 1);
}
