// Smaller commands of the database window: objects gone meanwhile, copies from the Table
// Structure page, key notices, the schema menus' view items and the tree after a rebuild.
#include "DbWindowFixture.h"

#include "KvdDesignerCalls.h"
#include "KvdViewLayout.h"

#include <QClipboard>
#include <QTabWidget>
#include <QTreeWidget>

namespace {
// The tree node of an object (NodeKind 0 schema, 1 table or view).
TDBObjRec nodeOf(const TfrmKvdMain& W, int NodeKind, const QString& Name)
{
    // The schema is not compared, so when two schemas hold the same name the first node in
    // SchemaNodes order wins.
    for (const TDBObjRec& r : W.SchemaNodes())
        if (r.NodeKind == NodeKind && r.sName == Name) return r;
    // No match gives a default record rather than a failure, so callers name only objects their
    // database holds.
    return {};
}

QStringList schemasShown(const TfrmKvdMain& W)
{
    // Top-level items without a node record are skipped, and the names keep the tree's order,
    // which the comparisons with a QStringList depend on.
    QStringList l;
    for (int i = 0; i < W.vtsDB->topLevelItemCount(); ++i)
        if (const TDBObjRec* r = W.NodeRecord(W.vtsDB->topLevelItem(i))) l << r->sName;
    return l;
}

// Clicks the objects grid's row that names Name, as the user picks it.
bool pickObject(TfrmKvdMain& W, const QString& Name)
{
    // Row 0 is passed over as the heading; the object's name is looked for in column 1.
    for (int r = 1; r < W.sgIndices->RowCount(); ++r) {
        if (W.sgIndices->Cells(1, r) != Name) continue;
        TStringGridModel* m = W.sgIndicesView->GridModel();
        // Cells counts in grid coordinates and the model in its own, so both offsets come off.
        // With a RowOffset of 1, grid row 3 would be model row 2.
        const QModelIndex i = m->index(r - m->RowOffset(), 1 - m->ColOffset());
        // The row has to be scrolled into view first: visualRect of a row outside the viewport
        // would put the click where no row is drawn.
        W.sgIndicesView->scrollTo(i);
        QTest::mouseClick(W.sgIndicesView->viewport(), Qt::LeftButton, {}, W.sgIndicesView->visualRect(i).center());
        return true;
    }
    return false;
}
}  // namespace

// Each case works on its own new database, so the trigger dropped in one case is there again for
// the next.
TEST(WindowCommands, RemovingAnObjectThatIsGoneSaysSo)
{
    struct Case { const char* name; const char* kind; bool dropFirst; const char* status; };
    const Case cases[] = {
        {"IFK_TrackAlbumId", "index", false, "index Removed Success."},
        {"IFK_TrackGenreId", "index", true, "DB Error: no such index: IFK_TrackGenreId"},
        {"trk_touch", "trigger", false, "trigger Removed Success."},
        {"trk_touch", "trigger", true, "DB Error: no such trigger: trk_touch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.dropFirst ? " gone" : ""));
        auto k = DbWindow::Chinook("cmd_remove", "CREATE TRIGGER trk_touch AFTER UPDATE ON Track BEGIN SELECT 1; END;");
        k->lastAnswer = MessgAnswer::Yes();
        k->w->PageControl1->setCurrentWidget(k->w->tsTable);
        k->w->SelectTable("Track", "");
        ASSERT_TRUE(pickObject(*k->w, c.name));
        ASSERT_TRUE(k->w->btnTableIndRemove->isEnabled());
        // The drop goes through a second connection after the row was picked, so the window still
        // lists the object and its own DROP meets SQLite's "no such" error.
        if (c.dropFirst) {
            TSQLite3Database other;
            ASSERT_TRUE(other.Open(k->file, 0, false, true, false));
            RawExec(other, (QString("DROP ") + c.kind + " " + c.name).toUtf8().constData());
        }
        QTest::mouseClick(k->w->btnTableIndRemove, Qt::LeftButton);
        EXPECT_EQ(k->status(), c.status);
        // The count is 0 in every case, whichever connection did the drop; the status text is what
        // tells them apart.
        EXPECT_EQ(k->read(QString("SELECT count(*) FROM sqlite_master WHERE name = '%1'").arg(c.name)), "0\r\n");
        EXPECT_EQ(k->count("Track"), "3503");
    }
}

TEST(WindowCommands, CopyOnTheTableStructurePageTakesTheShownText)
{
    auto k = DbWindow::Chinook("cmd_copy");
    k->w->PageControl1->setCurrentWidget(k->w->tsTable);
    k->w->SelectTable("Track", "");
    k->w->activateWindow();
    // Without an active window setFocus would not give the view the keyboard focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(k->w.get()));
    int indexRow = -1;
    for (int r = 1; r < k->w->sgIndices->RowCount(); ++r)
        if (k->w->sgIndices->Cells(1, r) == "IFK_TrackAlbumId") indexRow = r;
    // Still -1 here means the index was not listed, and the cases below would point at no row.
    ASSERT_GT(indexRow, 0);
    // row and col are grid coordinates, turned into model ones in the loop.
    struct Case { TStringGridView* view; int row, col; const char* text; };
    const Case cases[] = {
        {k->w->sgFieldsView, 1, 1, "TrackId\r\nType: INTEGER"},
        {k->w->sgFieldsView, 1, 2, "Primary Key\r\nNot Null"},
        {k->w->sgFieldsView, 2, 1, "Name\r\nType: NVARCHAR(200)"},
        {k->w->sgIndicesView, indexRow, 1, "IFK_TrackAlbumId\r\nCREATE INDEX [IFK_TrackAlbumId] ON [Track] ([AlbumId])"},
        {k->w->sgIndicesView, indexRow, 0, "INDEX"},
    };
    for (const Case& c : cases) {
        TStringGridModel* m = c.view->GridModel();
        c.view->setFocus();
        c.view->setCurrentIndex(m->index(c.row - m->RowOffset(), c.col - m->ColOffset()));
        // Clearing first keeps a copy that does nothing from passing on text left by an earlier
        // step.
        QApplication::clipboard()->clear();
        QTest::keyClick(c.view, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), c.text) << c.row << "," << c.col;
    }
}

TEST(WindowCommands, KeyNoticesKeepTheEditorsKeys)
{
    auto k = DbWindow::Chinook("cmd_keys");
    k->w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(k->w.get()));
    k->w->memQry->SetText("SELECT Name FROM Track");
    k->w->memQry->setFocus();
    QApplication::clipboard()->clear();
    QTest::keyClick(k->w->memQry, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(k->w->memQry, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "SELECT Name FROM Track");
    // Select all and copy belong to the editor, so neither may raise a notice.
    EXPECT_FALSE(k->shown("ShowNotice"));
    // a key the editor does not handle shows its notice, which leaves the focus where it was
    QTest::keyClick(k->w->memQry, Qt::Key_J, Qt::ControlModifier);
    EXPECT_TRUE(k->shown("ShowNotice"));
    // Runs the event loop briefly, so that a late focus or activation change would show in the two
    // checks below.
    QTest::qWait(20);
    EXPECT_EQ(QApplication::focusWidget(), k->w->memQry);
    EXPECT_EQ(QApplication::activeWindow(), k->w.get());
    // Moves the caret to the end and drops the selection Ctrl+A made; typing over that selection
    // would replace the query instead of extending it.
    QTest::keyClick(k->w->memQry, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(k->w->memQry, " LIMIT 2");
    EXPECT_EQ(k->w->memQry->Text(), "SELECT Name FROM Track LIMIT 2");
}

TEST(WindowCommands, TheSchemaMenusViewItemsRunTheirCommands)
{
    // The designer calls are shared by the whole program. A destructor resets them even when an
    // ASSERT leaves the test early.
    struct DesignerGuard {
        ~DesignerGuard() { ResetDesignerCalls(); }
    } guard;
    // Stands in for the view designer: it supplies only the name and returns true as if accepted,
    // so no dialog waits for input.
    KvdDesignerCalls().editView = [](TSQLite3Database*, TViewLayout& v) {
        v.vName = "ArtistNames";
        return true;
    };
    auto k = DbWindow::Chinook("cmd_menus", "CREATE VIEW Shown AS SELECT Name FROM Genre;");
    k->w->SelectTable("Track", "");
    k->w->PageControl1->setCurrentWidget(k->w->tsResults);
    TMenuItem* t = k->w->BuildTableMenu(nodeOf(*k->w, 1, "Track"));
    ASSERT_TRUE(t);
    TMenuItem* m = MenuItemOf(t, "View Table Structure      [ Ctrl + T ]");
    ASSERT_TRUE(m && m->isEnabled());
    m->trigger();
    EXPECT_EQ(k->w->PageControl1->currentWidget(), k->w->tsTable);

    // Back to the results page, or the next check would pass on the page the table's item left
    // open.
    k->w->PageControl1->setCurrentWidget(k->w->tsResults);
    TMenuItem* v = k->w->BuildViewMenu(nodeOf(*k->w, 1, "Shown"));
    m = MenuItemOf(v, "View Structure   [ Ctrl + T ]");
    ASSERT_TRUE(m && m->isEnabled());
    m->trigger();
    EXPECT_EQ(k->w->PageControl1->currentWidget(), k->w->tsTable);

    // The view is made from this query. Artist ids 1 and 2 pass the filter, hence the 2 rows read
    // from ArtistNames at the end.
    k->run("SELECT Name FROM Artist WHERE ArtistId < 3");
    TMenuItem* d = k->w->BuildDatabaseMenu(nodeOf(*k->w, 0, "main"));
    m = MenuItemOf(d, "Create View  (from current Query)...");
    ASSERT_TRUE(m && m->isEnabled());
    m->trigger();
    EXPECT_EQ(k->status(), "Successfuly added View ArtistNames...");
    EXPECT_EQ(k->read("SELECT count(*) FROM main.ArtistNames"), "2\r\n");
}

TEST(WindowCommands, ARebuildLeavesNoTempSchemaInTheTree)
{
    auto k = DbWindow::Chinook("cmd_temp");
    k->lastAnswer = MessgAnswer::Yes();
    k->w->SelectTable("Album", "");
    k->w->CurCol = "Title";
    k->inputs = {"INTEGER", "Rating", "0", ""};
    k->w->btnTableColAddClick();
    ASSERT_EQ(k->status(), "Success adding Column Rating");
    // A temp schema is private to its connection, so the window's own connection has to be asked.
    EXPECT_EQ(CSV(*k->w->Connection(), "SELECT count(*) FROM temp.sqlite_master"), "0\r\n");
    EXPECT_EQ(schemasShown(*k->w), QStringList({"main"}));
    // All 347 albums survive the rebuild. A sum of 0 shows the default was filled in, since a
    // column of NULLs would sum to NULL.
    EXPECT_EQ(k->read("SELECT count(*), sum(Rating) FROM Album"), "347,0\r\n");
    // a temp object the user made shows its schema
    k->run("CREATE TEMP TABLE scratch(x)");
    EXPECT_EQ(k->status(), "Query Success.");
    EXPECT_EQ(schemasShown(*k->w), QStringList({"main", "temp"}));
}
