// The table designer dialog, driven offscreen through its modal calls with every prompt answered.
#include "DesignerDialogTest.h"
#include "Dialogs.h"
#include "KvdTblDesign.h"
#include "SQLiteTestUtil.h"
#include "SynEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {
struct TblDesigner : ::testing::Test {
    std::unique_ptr<TSQLite3Database> db = OpenNewDB("tbldlg");
    TfrmKvdTblDesign dlg;
    QList<MessgPrompt> prompts;

    void SetUp() override
    {
        setMessgResponder([this](const MessgPrompt& p) {
            prompts << p;
            return MessgAnswer::Ok();
        });
    }
    void TearDown() override { setMessgResponder({}); }
};
[[maybe_unused]] QString preview(QWidget* w) { return Find<TSynEdit>(w, "memSQL")->Text(); }
} // namespace

TEST_F(TblDesigner, NewTempTableStartsWithItsNameAndAnIdKey)
{
    QString name = "t2", sql, links;
    const bool ok = RunModal(
        [&] { return dlg.GetDesignerSQL(db.get(), name, sql, links, QString(), true, "temp"); },
        [&](QWidget* w) {
            EXPECT_EQ(Find<QLineEdit>(w, "edtTableName")->text(), "t2");
            EXPECT_TRUE(Find<QCheckBox>(w, "cbTableCreateAsTemp")->isChecked());
            EXPECT_FALSE(Find<QCheckBox>(w, "cbTableCreateIfNotExist")->isChecked());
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
