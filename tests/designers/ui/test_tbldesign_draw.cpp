// The table designer's grid as drawn: a screenshot kept in the build tree and sampled pixels.
#include "DesignerDialogTest.h"
#include "Dialogs.h"
#include "FieldFixture.h"
#include "KvdTblDesign.h"
#include "SQLiteTestUtil.h"

#include <QDir>
#include <QImage>
#include <QLabel>

namespace {
struct Rgb {
    int r, g, b;
};

void expectNear(const QImage& img, QPoint p, Rgb want, int tol, const std::string& what)
{
    // An ASSERT returns from this helper alone, so a point outside the image skips its own colour
    // checks and the caller goes on to the next sample.
    ASSERT_TRUE(img.rect().contains(p)) << what;
    const QColor c = img.pixelColor(p);
    EXPECT_NEAR(c.red(), want.r, tol) << what;
    EXPECT_NEAR(c.green(), want.g, tol) << what;
    EXPECT_NEAR(c.blue(), want.b, tol) << what;
}
} // namespace

TEST(TblDesignDrawing, GridScreenshotShowsRowColoursTintsAndSelection)
{
    auto db = OpenNewDB("tbldraw");
    // Column qty in the UPDATE OF clause and name in the body give the trigger's row two different
    // marks. SQLite does not resolve the body's columns at CREATE time, so name need not exist in
    // log; nothing here fires the trigger.
    RawExec(*db, "CREATE TABLE log(n);"
                 "CREATE TABLE g(id INTEGER PRIMARY KEY, name TEXT, price NUMERIC NOT NULL, "
                 "qty INTEGER CHECK (qty >= 0), UNIQUE (name));"
                 "CREATE INDEX ix_price ON g(price);"
                 "CREATE TRIGGER tr AFTER UPDATE OF qty ON g BEGIN "
                 "UPDATE log SET n = n + 1 WHERE name IS NOT NULL; END;");
    setMessgResponder([](const MessgPrompt&) { return MessgAnswer::Ok(); });
    TfrmKvdTblDesign dlg;
    TTableLayout t;
    KvdTableLayout::clrTableLayout(t);
    t.tblName = t.OldName = "g";
    RunModal([&] { return dlg.GetDesignerTableLayout(t, db.get(), false); }, [&](QWidget* w) {
        // a second column named name, the duplicate
        dlg.curTbl.Cols.insert(2, col("name"));
        dlg.layoutToGrid(dlg.curTbl);
        w->resize(1400, 800);
        QApplication::processEvents();
        const TStringGrid& g = dlg.Grid();
        ASSERT_EQ(g.ColCount(), 6);
        ASSERT_EQ(g.RowCount(), 14);
        EXPECT_EQ(g.Cells(0, 13), "Trigger tr:");
        EXPECT_EQ(g.Cells(5, 13), "1e");
        EXPECT_EQ(g.Cells(2, 13), "a");
        EXPECT_EQ(g.Cells(2, 11), "1");

        TStringGridModel* m = dlg.sgTable->GridModel();
        // Grid coordinates count the caption row and column and the model's do not, hence the
        // minus one. visualRect answers in viewport coordinates; the shift turns them into the
        // table widget's, which the grabbed image uses.
        const auto cell = [&](int c, int r) {
            return dlg.sgTable->visualRect(m->index(r - 1, c - 1))
                .translated(dlg.sgTable->viewport()->geometry().topLeft());
        };
        // The click goes to the viewport, so the shift added by cell is taken off again. Grid
        // column 3 then shows up as fSelCol 2, which counts from zero.
        QTest::mouseClick(dlg.sgTable->viewport(), Qt::LeftButton, {},
                          cell(3, 1).center() - dlg.sgTable->viewport()->geometry().topLeft());
        EXPECT_EQ(dlg.fSelCol, 2);
        EXPECT_TRUE(dlg.lblColDuplicate->isVisible());
        EXPECT_EQ(dlg.cellStyleAt(3, 1, dlg.gridDrawState(3, 1)).TextColor, 0x000000FF);

        // Grabbed after the click so that the selection is in the picture. The sample points are
        // logical coordinates used as pixel positions, which agree at a device pixel ratio of 1.
        const QImage img = dlg.sgTable->grab().toImage();
        const QString dir = QStringLiteral(QT_TESTCASE_BUILDDIR) + "/designers/artefacts";
        ASSERT_TRUE(QDir().mkpath(dir));
        EXPECT_TRUE(img.save(dir + "/tbldesign-grid.png"));

        struct Sample {
            int c, r;
            Rgb rgb;
            const char* rule;
        };
        // The last two samples share a row and a mark: the selected column has four fifths of the
        // plain colour, so 48, 96, 128 becomes 38, 77, 102 after rounding.
        const Sample samples[] = {
            {1, 4, {151, 62, 96}, "id key row tinted toward .p"},
            {5, 5, {236, 215, 191}, "qty check row tinted toward .t"},
            {4, 6, {124, 69, 87}, "price other row tinted toward .i"},
            {5, 13, {192, 255, 192}, "qty in UPDATE OF"},
            {2, 13, {240, 208, 192}, "name in the trigger body"},
            {2, 11, {48, 96, 128}, "name in the unique key"},
            {3, 11, {38, 77, 102}, "selected column darkened"},
        };
        for (const Sample& s : samples)
            expectNear(img, cell(s.c, s.r).topLeft() + QPoint(3, 2), s.rgb, 2, s.rule);

        // the captions' gradient runs one way in the current row and the other way elsewhere
        QHeaderView* vh = dlg.sgTable->verticalHeader();
        const auto caption = [&](int r) {
            return QRect(vh->geometry().left(), vh->geometry().top() + vh->sectionViewportPosition(r - 1), vh->width(),
                         vh->sectionSize(r - 1));
        };
        const QRect r5 = caption(5), r1 = caption(1);
        // Row 1 is the current row because the click landed there. The tolerance is wider than for
        // the flat cells since a gradient has already left its end colour three pixels in.
        expectNear(img, r5.topLeft() + QPoint(3, 2), {255, 255, 224}, 8, "row 5 caption, left");
        expectNear(img, QPoint(r5.right() - 3, r5.top() + 2), {176, 192, 224}, 8, "row 5 caption, right");
        expectNear(img, r1.topLeft() + QPoint(3, 2), {176, 192, 224}, 8, "current row caption, left");
        expectNear(img, QPoint(r1.right() - 3, r1.top() + 2), {255, 255, 224}, 8, "current row caption, right");
    });
    setMessgResponder({});
}
