// The check constraint designer dialog, driven offscreen through its modal call.
#include "DesignerDialogTest.h"
#include "KvdChk.h"
#include "KvdTableLayout.h"
#include "SQLiteTestUtil.h"
#include "SynEdit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {
// Drives the check constraint dialog by real keys and clicks, then checks the record it hands back
// and, for accepted expressions, how SQLite enforces them. Steps are queued with WhenModal before
// editKey is called, since that call blocks until the steps close the dialog. typeInto fills the
// expression editor, and tableWith turns the accepted record into SQL for a new database.
TFKeyLayout checkCk()
{
    TFKeyLayout k;
    k.iKeyKind = 2;
    k.bIsTableConstraint = true;
    k.TableSelf = "t";
    k.ConstrName = "ck";
    k.FKFields = "a > 0";
    // Shown as ON CONFLICT FAIL in the preview. The dialog hides the box for it, so the value has
    // to come through an edit unchanged.
    k.iConflictClause = 3;
    k.Comment = "c";
    return k;
}

// Types text into an SQL editor, a line break for each "\n".
void typeInto(TSynEdit* e, const QString& text)
{
    e->SetText(QString());
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        // Return goes before each line but the first, so "a\nb" gives two lines and one break.
        if (i) QTest::keyClick(e, Qt::Key_Return);
        QTest::keyClicks(e, lines[i]);
    }
}

// The table with the record as its one constraint, written by the table writer.
QString tableWith(const TFKeyLayout& k)
{
    TTableLayout t;
    t.tblName = "t2";
    for (const char* name : {"a", "b"}) {
        TFieldLayout c;
        KvdTableLayout::clrFieldLayout(c);
        c.fName = name;
        // With no declared type SQLite stores the inserted values unconverted.
        c.fType.clear();
        t.Cols.append(c);
    }
    t.FKeys.append(k);
    return KvdTableLayout::convTableLayoutToSQL(t);
}
} // namespace

TEST(ChkDesigner, ExpressionTakenOnOneLineWithLiteralsKept)
{
    TfrmKvdChk dlg;
    TFKeyLayout k = checkCk();
    WhenModal([&](QWidget* w) {
        EXPECT_EQ(dlg.Caption(), "CHECK Constraint on t");
        EXPECT_TRUE(Find<QComboBox>(w, "cbConflictClause")->isHidden());
        EXPECT_TRUE(Find<QLabel>(w, "lblConflictClausePrompt")->isHidden());
        auto* memQry = Find<TSynEdit>(w, "memQry");
        const QString first = "CONSTRAINT ck CHECK (a > 0) ON CONFLICT FAIL /* c */";
        EXPECT_EQ(memQry->Text(), first);
        typeInto(Find<TSynEdit>(w, "memCheck"), "a > 0\n   AND b <> 'x  y'");
        EXPECT_EQ(Find<TSynEdit>(w, "memCheck")->Text(), "a > 0\r\n   AND b <> 'x  y'");
        // Typing in the expression editor leaves the preview as it was; the edit of the comment
        // below brings it up to date.
        EXPECT_EQ(memQry->Text(), first);
        QTest::keyClicks(Find<QLineEdit>(w, "edtComment"), " more");
        EXPECT_EQ(memQry->Text(), "CONSTRAINT ck CHECK (a > 0 AND b <> 'x  y') ON CONFLICT FAIL /* c more */");
        Click(w, "btnAccept");
    });
    ASSERT_TRUE(dlg.editKey(k, TStringList()));
    EXPECT_EQ(k.iConflictClause, 3);
    EXPECT_EQ(k.FKFields, "a > 0 AND b <> 'x  y'");
    EXPECT_EQ(k.Comment, "c more");

    auto db = OpenNewDB("chk");
    ASSERT_TRUE(db->ExecuteList(tableWith(k))) << db->LastError().toStdString();
    // One space differs from the literal 'x  y' and passes; two spaces equal it and fail. This
    // shows that folding the line break left the spaces inside the literal alone.
    EXPECT_TRUE(db->Execute("INSERT INTO t2 VALUES (1, 'x y')"));
    EXPECT_FALSE(db->Execute("INSERT INTO t2 VALUES (1, 'x  y')"));
    EXPECT_TRUE(db->LastError().contains("CHECK constraint failed: ck")) << db->LastError().toStdString();
}

// A "--" comment runs to the end of its line, so joining the lines unchanged would swallow "AND b
// > 0". The row (1, 0) is refused only if that second condition is still active.
TEST(ChkDesigner, LineCommentBecomesABlockComment)
{
    TfrmKvdChk dlg;
    TFKeyLayout k = checkCk();
    WhenModal([&](QWidget* w) {
        typeInto(Find<TSynEdit>(w, "memCheck"), "a > 0 -- positive\nAND b > 0");
        Click(w, "btnAccept");
    });
    ASSERT_TRUE(dlg.editKey(k, TStringList()));
    EXPECT_EQ(k.FKFields, "a > 0 /* positive */ AND b > 0");
    auto db = OpenNewDB("chkc");
    ASSERT_TRUE(db->ExecuteList(tableWith(k))) << db->LastError().toStdString();
    EXPECT_TRUE(db->Execute("INSERT INTO t2 VALUES (1, 1)"));
    EXPECT_FALSE(db->Execute("INSERT INTO t2 VALUES (1, 0)"));

    // a stored expression is shown in the same one-line form
    k.FKFields = "a > 0 -- positive\r\nAND b > 0";
    WhenModal([&](QWidget* w) {
        EXPECT_EQ(Find<TSynEdit>(w, "memCheck")->Text(), "a > 0 /* positive */ AND b > 0");
        Click(w, "btnCancel");
    });
    EXPECT_FALSE(dlg.editKey(k, TStringList()));
    // Cancel leaves even the two-line form in the record, although the editor showed the folded
    // one.
    EXPECT_EQ(k.FKFields, "a > 0 -- positive\r\nAND b > 0");
}

TEST(ChkDesigner, EmptyExpressionAcceptedAndClosingKeepsTheRecord)
{
    TfrmKvdChk dlg;
    TFKeyLayout k = checkCk();
    k.ConstrName.clear();
    k.Comment.clear();
    k.iConflictClause = 0;
    WhenModal([&](QWidget* w) {
        Find<TSynEdit>(w, "memCheck")->SetText(QString());
        // A character typed and deleted leaves the name empty but gives the preview an edit to
        // react to.
        QTest::keyClicks(Find<QLineEdit>(w, "edtName"), "x");
        QTest::keyClick(Find<QLineEdit>(w, "edtName"), Qt::Key_Backspace);
        EXPECT_EQ(Find<TSynEdit>(w, "memQry")->Text(), "CHECK ()");
        Click(w, "btnAccept");
    });
    ASSERT_TRUE(dlg.editKey(k, TStringList()));
    EXPECT_EQ(k.FKFields, "");

    const TFKeyLayout before = checkCk();
    k = before;
    WhenModal([&](QWidget* w) {
        QTest::keyClicks(Find<QLineEdit>(w, "edtName"), "2");
        // Closing the window counts as a cancel, so the typed "ck2" does not reach k.
        w->close();
    });
    EXPECT_FALSE(dlg.editKey(k, TStringList()));
    EXPECT_EQ(k.ConstrName, before.ConstrName);
    EXPECT_EQ(k.FKFields, before.FKFields);
}
