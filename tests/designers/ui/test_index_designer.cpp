// The index designer dialog, driven through its modal call.
#include "DesignerDialogTest.h"
#include "KvdIdx.h"
#include <QLineEdit>
#include <QToolButton>

namespace {
// Drives the index designer and checks its grid, preview and returned record, and in places the
// index SQLite builds from the text. A record holds fields, sorts and collations as comma lists
// matched by position: here b is DESC with no collation, and a is NOCASE with no sort. editIndex
// runs inside RunModal, so the steps act on the open dialog and the record is checked once the
// call returns. The grid lists the index's columns first, in index order, and then the table's
// remaining ones.
TIndexLayout Sample()
{
    TIndexLayout i;
    i.IdxName = QStringLiteral("ix_t");
    i.IdxTable = QStringLiteral("t");
    i.IdxFields = QStringLiteral("b, a");
    i.IdxSorts = QStringLiteral("DESC, ");
    i.IdxCollates = QStringLiteral(", NOCASE");
    return i;
}

// Table order differs from the sample's "b, a", so a grid in table order would be noticed.
const TStringList kCols = Lines({"a", "b", "c"});

// Compares member by member; a member added to the record has to be added here too, or the cancel
// test will not see it change.
bool Same(const TIndexLayout& x, const TIndexLayout& y)
{
    return x.IdxUnique == y.IdxUnique && x.IdxName == y.IdxName && x.IdxTable == y.IdxTable &&
           x.IdxFields == y.IdxFields && x.IdxWhere == y.IdxWhere && x.IdxCollates == y.IdxCollates &&
           x.IdxSorts == y.IdxSorts && x.Comment == y.Comment;
}

// key = 1 leaves out the rowid entry that SQLite appends to an index. A line reads name, 1 for
// descending, collation, as in "b,1,BINARY".
QString Xinfo(TSQLite3Database& db, const char* index)
{
    return CSV(db, QStringLiteral("SELECT name, desc, coll FROM pragma_index_xinfo('%1') WHERE key = 1 ORDER BY seqno")
                       .arg(QLatin1String(index)));
}
} // namespace

TEST(IndexDesigner, EditsTheRecordStepByStepAndTheTextRuns)
{
    ServicesReset services;
    TfrmKvdIdx dlg;
    TIndexLayout rec = Sample();
    const bool ok = RunModal([&] { return dlg.editIndex(rec, kCols); }, [&](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), "Index on t");
        EXPECT_EQ(GridRows(w), QStringList({"b|  Use||Descending", "a|  Use|NOCASE|", "c|||"}));
        // Follows the dialog as a second record: each step makes the same change here by hand, and
        // the preview must equal the text made from it.
        TIndexLayout expect = Sample();
        EXPECT_EQ(Preview(w), TfrmKvdIdx::sqlFrom(expect));

        // Row 3 is c, not yet in use. Ticking it adds an empty third entry to sorts and collations
        // to keep the lists in step, and makes c the current row for the next click.
        DoubleClickRow(w, 3);
        expect.IdxFields = "b, a, c";
        expect.IdxSorts = "DESC, , ";
        expect.IdxCollates = ", NOCASE, ";
        EXPECT_EQ(Preview(w), TfrmKvdIdx::sqlFrom(expect));
        EXPECT_EQ(PanelColor(w), RGBColor(227, 239, 251));

        Click(w, "btnIdxDesc");
        expect.IdxSorts = "DESC, , DESC";
        EXPECT_EQ(Preview(w), TfrmKvdIdx::sqlFrom(expect));

        Click(w, "cbUnique");
        expect.IdxUnique = true;
        EXPECT_EQ(Preview(w), TfrmKvdIdx::sqlFrom(expect));

        QTest::keyClicks(Find<QLineEdit>(w, "edtWhere"), "a > 0");
        expect.IdxWhere = "a > 0";
        EXPECT_EQ(Preview(w), TfrmKvdIdx::sqlFrom(expect));
        Accept(w);
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(rec.IdxFields, "b, a, c");
    EXPECT_EQ(rec.IdxSorts, "DESC, , DESC");
    EXPECT_EQ(rec.IdxCollates, ", NOCASE, ");
    EXPECT_EQ(rec.IdxWhere, "a > 0");
    EXPECT_TRUE(rec.IdxUnique);
    EXPECT_EQ(rec.IdxTable, "t");

    auto db = OpenNewDB("idx_runs");
    RawExec(*db, "CREATE TABLE t(a, b, c)");
    QString err;
    ASSERT_EQ(ExecRc(*db, TfrmKvdIdx::sqlFrom(rec), &err), SQLITE_OK) << err.toStdString();
    // Unique and partial are both 1; the WHERE text is what makes the index partial.
    EXPECT_EQ(CSV(*db, "SELECT \"unique\", partial FROM pragma_index_list('t')"), "1,1\r\n");
    EXPECT_EQ(Xinfo(*db, "ix_t"), "b,1,BINARY\r\na,0,NOCASE\r\nc,1,BINARY\r\n");
}

TEST(IndexDesigner, MovedRowsGiveTheColumnOrderAndCancelKeepsTheRecord)
{
    ServicesReset services;
    TfrmKvdIdx dlg;
    TIndexLayout rec = Sample();
    rec.IdxFields = "b, a, c";
    rec.IdxSorts = "DESC, , ";
    rec.IdxCollates = ", NOCASE, ";
    ASSERT_TRUE(RunModal([&] { return dlg.editIndex(rec, kCols); }, [&](QWidget* w) {
        const QString before = Preview(w);
        // Grid rows count from 1 below the title row, so this puts a above b.
        MoveRow(w, 2, 1);
        // collation and order travel with the row
        EXPECT_EQ(GridRows(w), QStringList({"a|  Use|NOCASE|", "b|  Use||Descending", "c|  Use||"}));
        EXPECT_NE(Preview(w), before);
        EXPECT_TRUE(Preview(w).contains("(a COLLATE NOCASE, b DESC, c)")) << Preview(w).toStdString();
        Accept(w);
    }));
    // All three lists are reordered together: "DESC, , " becomes ", DESC, " and ", NOCASE, "
    // becomes "NOCASE, , ".
    EXPECT_EQ(rec.IdxFields, "a, b, c");
    EXPECT_EQ(rec.IdxCollates, "NOCASE, , ");
    EXPECT_EQ(rec.IdxSorts, ", DESC, ");

    const TIndexLayout kept = rec;
    EXPECT_FALSE(RunModal([&] { return dlg.editIndex(rec, kCols); }, [&](QWidget* w) {
        // The steps touch use, order, uniqueness and name, so a cancel that wrote back one of
        // these would fail the comparison.
        DoubleClickRow(w, 1);
        MoveRow(w, 3, 1);
        Click(w, "cbUnique");
        QTest::keyClicks(Find<QLineEdit>(w, "edtName"), "x");
        Click(w, "btnCancel");
    }));
    EXPECT_TRUE(Same(rec, kept));
}

TEST(IndexDesigner, EdgeRecords)
{
    ServicesReset services;
    TfrmKvdIdx dlg;
    // no columns: the preview says so and Accept still takes the record
    TIndexLayout none;
    none.IdxName = "ix";
    none.IdxTable = "t";
    EXPECT_TRUE(RunModal([&] { return dlg.editIndex(none, kCols); }, [&](QWidget* w) {
        EXPECT_EQ(Preview(w), "-- No Selected Columns...");
        Accept(w);
    }));
    EXPECT_EQ(none.IdxFields, "");

    // a column named like a grid title is found and marked
    TIndexLayout titled;
    titled.IdxTable = "t";
    // Matched without regard to case; on Accept the record takes the table's spelling, "Column".
    titled.IdxFields = "column";
    EXPECT_TRUE(RunModal([&] { return dlg.editIndex(titled, Lines({"x", "Column"})); }, [&](QWidget* w) {
        EXPECT_EQ(GridRows(w), QStringList({"Column|  Use||", "x|||"}));
        Accept(w);
    }));
    EXPECT_EQ(titled.IdxFields, "Column");

    // an expression item of a stored index stays in the record
    TIndexLayout expr;
    expr.IdxName = "ix_e";
    expr.IdxTable = "t";
    // The expression matches no name in kCols, so it would be lost if the list were rebuilt from
    // table columns alone.
    expr.IdxFields = "(a + b), c";
    EXPECT_TRUE(RunModal([&] { return dlg.editIndex(expr, kCols); }, [&](QWidget* w) { Accept(w); }));
    EXPECT_EQ(expr.IdxFields, "(a + b), c");

    // names that need quoting
    TIndexLayout odd;
    odd.IdxName = "ix o";
    odd.IdxTable = "my table";
    // One name is an SQL keyword, the other has an unclosed parenthesis; both must be quoted in
    // the text and still be told apart from expressions.
    EXPECT_TRUE(RunModal([&] { return dlg.editIndex(odd, Lines({"order", "(x"})); }, [&](QWidget* w) {
        DoubleClickRow(w, 1);
        DoubleClickRow(w, 2);
        Accept(w);
    }));
    auto db = OpenNewDB("idx_odd");
    RawExec(*db, "CREATE TABLE \"my table\"(\"order\", \"(x\")");
    QString err;
    EXPECT_EQ(ExecRc(*db, TfrmKvdIdx::sqlFrom(odd), &err), SQLITE_OK) << err.toStdString();
    EXPECT_EQ(Xinfo(*db, "ix o"), "order,0,BINARY\r\n(x,0,BINARY\r\n");
}

TEST(IndexDesigner, PanelColourAndCollationFocus)
{
    ServicesReset services;
    TfrmKvdIdx dlg;
    TIndexLayout rec = Sample();
    RunModal([&] { return dlg.editIndex(rec, kCols); }, [&](QWidget* w) {
        EXPECT_EQ(PanelColor(w), RGBColor(227, 239, 251));
        // A single click only moves to c, which is not in use, so the panel turns grey; the two
        // clicks on the box below switch its use on and off again.
        ClickRow(w, 3);
        EXPECT_EQ(PanelColor(w), RGBColor(208, 208, 212));
        Click(w, "rgIdxIncl");
        EXPECT_EQ(PanelColor(w), RGBColor(227, 239, 251));
        Click(w, "rgIdxIncl");
        EXPECT_EQ(PanelColor(w), RGBColor(208, 208, 212));

        ClickRow(w, 2);
        auto* box = Find<QComboBox>(w, "cbCollate");
        EXPECT_EQ(box->currentText(), "NOCASE");
        box->setEditText("RTRIM"); // not focused: ignored
        // Column 2 of the grid holds the collation, and row 2 is a.
        EXPECT_EQ(GridOf(w).Cells(2, 2), "NOCASE");
        box->setFocus();
        // Lets pending focus events be handled, since the box passes on a change only while it has
        // the focus.
        QApplication::processEvents();
        ASSERT_TRUE(box->hasFocus());
        box->setCurrentIndex(box->findText("BINARY"));
        EXPECT_EQ(GridOf(w).Cells(2, 2), "BINARY");
        // A chosen BINARY is written out, although SQLite would use it by default here.
        EXPECT_TRUE(Preview(w).contains("a COLLATE BINARY")) << Preview(w).toStdString();
    });
}
