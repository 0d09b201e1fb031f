// The schema tree of the database window: its fill, the items' roles, focus, double-click,
// the mouse, the empty tree, the sort items and the schema commands.
#include "KMessg.h"
#include "KvdMain.h"
#include "SynEdit.h"
#include "TMenuItem.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "SQLiteTestUtil.h"
#include "StdSQLite3Schema.h"
#include "testmain.h"

namespace {

// Opens a database window on a file for the length of one test and finds tree items by their
// record names. The message responder covers the window's whole life, from before its construction
// until after its destruction, so a prompt raised at any point gets a default MessgAnswer instead
// of waiting for a user.
struct Window {
    QString file;
    std::unique_ptr<TfrmKvdMain> w;

    explicit Window(const QString& File) : file(File)
    {
        // Must come before the window is made, since construction, Init and Show run under it.
        setMessgResponder([](const MessgPrompt&) { return MessgAnswer(); });
        w = std::make_unique<TfrmKvdMain>();
        w->Init(file, "");
        w->Show();
    }
    ~Window()
    {
        // Reset by hand because members are destroyed only after the destructor body, which would
        // be after the responder has been cleared on the next line.
        w.reset();
        setMessgResponder({});
    }
    QTreeWidget* tree() const { return w->vtsDB; }
    // Walks down one level per name, so {"main", "Track", "Name"} goes from schema to table to
    // column. It compares the record's sName, not the label, because labels carry extras such as
    // "Track   (9)". The first match at a level wins. A missing name records a test failure and
    // returns null; an empty path returns null without one.
    QTreeWidgetItem* item(const QStringList& path) const
    {
        // Null stands for the root of the tree, so the first name is looked up among the top-level
        // items.
        QTreeWidgetItem* it = nullptr;
        for (const QString& p : path) {
            QTreeWidgetItem* next = nullptr;
            const int n = it ? it->childCount() : tree()->topLevelItemCount();
            for (int i = 0; i < n && !next; ++i) {
                QTreeWidgetItem* c = it ? it->child(i) : tree()->topLevelItem(i);
                if (w->NodeRecord(c)->sName == p) next = c;
            }
            EXPECT_NE(next, nullptr) << p.toStdString();
            if (!next) return nullptr;
            it = next;
        }
        return it;
    }
    // Labels of the direct children only, in tree order. The parent must not be null.
    QStringList texts(QTreeWidgetItem* parent) const
    {
        QStringList t;
        for (int i = 0; i < parent->childCount(); ++i) t << parent->child(i)->text(0);
        return t;
    }
};

// The trigger and the view give the Chinook copy node kinds that the tests look up by name: the
// trigger follows the indexes under Track, and the view becomes the last item under main.
QString chinookCopy(const QString& name)
{
    const QString f = ChinookCopy(name);
    EXPECT_FALSE(f.isEmpty());
    TSQLite3Database db;
    EXPECT_TRUE(db.Open(f, 0, false, false, false));
    RawExec(db,
            "CREATE TRIGGER trk_price BEFORE UPDATE OF UnitPrice ON Track WHEN NEW.UnitPrice < 0 BEGIN "
            "SELECT RAISE(ABORT, 'negative price'); END;"
            "CREATE VIEW CustomerNames AS SELECT CustomerId, FirstName || ' ' || LastName AS FullName, Country "
            "FROM Customer;");
    return f;
}

// Makes a new database and runs all the statements of sql on it in one call, then hands back the
// path for a window to open.
QString fileWith(const QString& name, const char* sql)
{
    const QString f = NewDBPath(name);
    TSQLite3Database db;
    EXPECT_TRUE(db.Open(f, 0, false, false, false));
    RawExec(db, sql);
    return f;
}

// Pixels of the viewport's top band that differ from its background.
int inkOf(QTreeWidget* t)
{
    // Grabbing renders the viewport off the widget itself, so the count reflects what its paint
    // code draws, including text that belongs to no item.
    const QImage img = t->viewport()->grab().toImage();
    const QRgb base = t->palette().color(QPalette::Base).rgb();
    int n = 0;
    // Looks at no more than 40 pixel rows; the minimum keeps the loop inside an image that is
    // shorter than that.
    for (int y = 0; y < qMin(img.height(), 40); ++y)
        for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) != base;
    return n;
}

}  // namespace

TEST(SchemaTree, ChinookItems)
{
    Window k(chinookCopy("tree-chinook"));
    QTreeWidget* t = k.tree();
    ASSERT_EQ(t->topLevelItemCount(), 1);
    QTreeWidgetItem* main = t->topLevelItem(0);
    EXPECT_EQ(main->text(0), "main");
    EXPECT_TRUE(main->isExpanded());
    const QFont f = main->font(0);
    EXPECT_TRUE(f.bold() && f.italic());
    EXPECT_EQ(f.pointSize(), 11);
    EXPECT_EQ(main->foreground(0).color(), QColor(0x60, 0x60, 0x60));
    EXPECT_EQ(main->data(0, TfrmKvdMain::TreeImageRole).toInt(), 1);
    // Eleven Chinook tables and the added view, which sits at index 11 after the tables.
    ASSERT_EQ(main->childCount(), 12);
    // The number in brackets is the column count: CustomerId, FullName and Country make 3.
    EXPECT_EQ(main->child(11)->text(0), "CustomerNames   (3)");
    EXPECT_EQ(main->child(11)->foreground(0).color(), QColor(0x20, 0x60, 0x80));

    QTreeWidgetItem* track = k.item({"main", "Track"});
    EXPECT_EQ(track->text(0), "Track   (9)");
    EXPECT_EQ(track->toolTip(0), "  Table \"Track\" with 9 Columns.  ");
    // Track's children are its nine columns, then its indexes, then its triggers; mid(9) skips the
    // columns.
    EXPECT_EQ(k.texts(track).mid(9),
              QStringList({"IFK_TrackAlbumId", "IFK_TrackGenreId", "IFK_TrackMediaTypeId", "trk_price"}));
    QTreeWidgetItem* name = k.item({"main", "Track", "Name"});
    EXPECT_EQ(name->text(0), "Name  -  NVARCHAR(200)");
    EXPECT_EQ(name->data(0, TfrmKvdMain::TreeImageRole).toInt(), 13);
    EXPECT_EQ(name->toolTip(0), "  Name  -  Not Null column of type NVARCHAR(200) with TEXT affinity.  ");
    // each item holds its record's index
    EXPECT_EQ(k.w->SchemaNodes()[name->data(0, Qt::UserRole).toInt()].sName, "Name");
    // The result counts the tables and views under main, not their columns, indexes or triggers.
    // The call refills the tree, so it stands last, after the item pointers have been used.
    EXPECT_EQ(k.w->FillSchemaTree(0), 12);
}

// A foreign file whose views take for ever to give a first row opens at once: each column of
// such a view shows its declared type (or none); a view with a row still shows its classes.
TEST(SchemaTree, EndlessViewsOpenWithTheirDeclaredTypes)
{
    const QString f = ChinookCopy("tree-endless");
    {
        TSQLite3Database db;
        ASSERT_TRUE(db.Open(f, 0, false, false, false));
        // In forever the recursion has no end, but its first row, 1, comes at once. slowcount must
        // read all of forever before it can give a row. slowtrack waits for an i below 0, which
        // never comes because i starts at 1 and counts up.
        RawExec(db, "CREATE VIEW forever AS WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c) SELECT i FROM c;"
                    "CREATE VIEW slowcount AS SELECT count(*) FROM forever;"
                    "CREATE VIEW slowtrack AS SELECT t.Name, t.Milliseconds, f.i FROM Track t, forever f WHERE f.i < 0;");
    }
    QElapsedTimer clock;
    // Started before the window is built, so the limit of 2000 ms covers Init, the fill of the
    // tree and Show together.
    clock.start();
    Window k(f);
    EXPECT_LT(clock.elapsed(), 2000);
    struct Case {
        const char* view;
        QStringList columns;
    };
    // count(*) and f.i are listed without a type because no row arrives and neither has a declared
    // one, while the two Track columns keep theirs. forever does yield a row, so its i shows the
    // class INTEGER.
    const Case cases[] = {
        {"slowcount", {"count(*)"}},
        {"slowtrack", {"Name  -  NVARCHAR(200)", "Milliseconds  -  INTEGER", "i"}},
        {"forever", {"i  -  INTEGER"}},
    };
    for (const Case& c : cases) {
        QTreeWidgetItem* v = k.item({"main", c.view});
        ASSERT_NE(v, nullptr) << c.view;
        EXPECT_EQ(k.texts(v), c.columns) << c.view;
    }
    // the connection's own progress handler is back: the window's query still runs and is counted
    k.w->memQry->SetText("SELECT count(*) FROM Track;");
    QTest::mouseClick(k.w->btnQry, Qt::LeftButton);
    // Row 0 of the grid is the header, so the count of tracks stands in row 1.
    EXPECT_EQ(k.w->sgResults->Cells(0, 1), "3503");
    TSQLite3Database other;
    ASSERT_TRUE(other.Open(f, 0, false, false, false));
    // Checked through a second connection while the window still has the file open.
    EXPECT_EQ(CSV(other, "PRAGMA integrity_check").trimmed(), "ok");
}

// A view over a 2,000 x 1,000 cross join takes far more than the floor of VM steps for its first
// row, yet the tree and the view's page show the row's classes, not the declared types.
TEST(SchemaTree, ASlowViewShowsTheClassesOfItsFirstRow)
{
    // The declared types NUMERIC and VARCHAR(9) differ from the stored classes REAL and TEXT, so
    // the labels tell which source was used. Adding 0.5 matters: NUMERIC affinity would turn a
    // whole number into an integer, but 1.5 stays REAL. The count(*) makes SQLite walk all
    // 2,000,000 pairs before the view's single row exists.
    const QString f = fileWith("tree-crossjoin",
                               "CREATE TABLE a(v NUMERIC); CREATE TABLE b(t VARCHAR(9));"
                               "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 2000) "
                               "INSERT INTO a SELECT i + 0.5 FROM c;"
                               "INSERT INTO b SELECT 'x' || rowid FROM a LIMIT 1000;"
                               "CREATE VIEW pairs AS SELECT count(*) AS n, a.v AS v, b.t AS t FROM a, b;");
    Window k(f);
    QTreeWidgetItem* v = k.item({"main", "pairs"});
    ASSERT_NE(v, nullptr);
    v->setExpanded(true);
    EXPECT_EQ(k.texts(v), QStringList({"n  -  INTEGER", "v  -  REAL", "t  -  TEXT"}));
    // Making the view current fills the fields grid of its page, which is read next.
    k.tree()->setCurrentItem(v);
    // One header row and one row for each of the three columns, hence the r + 1 below.
    ASSERT_EQ(k.w->sgFields->RowCount(), 4);
    const QStringList cells{"n; INTEGER;", "v; REAL;", "t; TEXT;"};
    for (int r = 0; r < 3; ++r) EXPECT_EQ(k.w->sgFields->Cells(1, r + 1), cells[r]) << r;
}

TEST(SchemaTree, FocusMouseAndDoubleClick)
{
    Window k(chinookCopy("tree-focus"));
    QTreeWidget* t = k.tree();
    // focus copies the record
    QTreeWidgetItem* albumId = k.item({"main", "Track", "AlbumId"});
    // Changing the current item is enough to update selObj; no mouse event is needed.
    t->setCurrentItem(albumId);
    EXPECT_EQ(k.w->selObj.sName, "AlbumId");
    EXPECT_EQ(k.w->selObj.sTableName, "Track");

    // right and middle press set the current item
    QTreeWidgetItem* album = k.item({"main", "Album"});
    QTreeWidgetItem* artist = k.item({"main", "Artist"});
    // visualItemRect gives viewport coordinates, which is why the events go to the viewport and
    // not to the tree widget.
    QTest::mousePress(t->viewport(), Qt::RightButton, {}, t->visualItemRect(album).center());
    QTest::mouseRelease(t->viewport(), Qt::RightButton, {}, t->visualItemRect(album).center());
    EXPECT_EQ(t->currentItem(), album);
    QTest::mousePress(t->viewport(), Qt::MiddleButton, {}, t->visualItemRect(artist).center());
    QTest::mouseRelease(t->viewport(), Qt::MiddleButton, {}, t->visualItemRect(artist).center());
    EXPECT_EQ(t->currentItem(), artist);
    EXPECT_EQ(k.w->selObj.sName, "Artist");

    // a double-click toggles the node and types its name
    k.w->memQry->SetText("SELECT id");
    // "SELECT id" has 9 characters, so the caret stands at its end.
    k.w->memQry->SetSelStart(9);
    const QPoint p = t->visualItemRect(album).center();
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, p);
    // Read after the single click, so that only the effect of the double-click is compared.
    const bool expanded = album->isExpanded();
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, p);
    EXPECT_NE(album->isExpanded(), expanded);
    // After a word that is not a keyword the name is added as a further list entry, with a comma
    // and a space before it.
    EXPECT_EQ(k.w->memQry->Text(), "SELECT id, Album");
    // Seven characters, ", Album", were put in at 9, so the caret moves to 16, behind the name and
    // with nothing selected.
    EXPECT_EQ(k.w->memQry->SelStart(), 16);
    EXPECT_EQ(k.w->memQry->SelLength(), 0);

    k.w->memQry->SetText("SELECT  FROM x");
    // Position 7 lies between the two spaces. After SELECT no comma is added, and the spaces
    // already there are kept as they are.
    k.w->memQry->SetSelStart(7);
    t->setCurrentItem(albumId);
    k.w->vtsDBDblClick();
    EXPECT_EQ(k.w->memQry->Text(), "SELECT AlbumId FROM x");
    // In an empty editor the name stands alone, without comma or space.
    k.w->memQry->Clear();
    k.w->vtsDBDblClick();
    EXPECT_EQ(k.w->memQry->Text(), "AlbumId");
    // the schema node types nothing
    t->setCurrentItem(t->topLevelItem(0));
    k.w->vtsDBDblClick();
    EXPECT_EQ(k.w->memQry->Text(), "AlbumId");

    // a right-click opens the menu built for the node's kind
    struct Menu {
        QStringList path;
        TMenuItem* root;
        const char* first;
    };
    // The first entry of each menu is a heading that names the clicked node, which shows that the
    // menu was built for this item; for main it names the database file instead.
    for (const Menu& m : {Menu{{"main"}, k.w->puDB, "[ Main Schema in Chinook_Sqlite.sqlite ]"},
                          Menu{{"main", "CustomerNames"}, k.w->puView, "[ CustomerNames ]"},
                          Menu{{"main", "Track", "IFK_TrackAlbumId"}, k.w->puIndex, "[ IFK_TrackAlbumId ]"},
                          Menu{{"main", "Track", "trk_price"}, k.w->puTrigger, "[ trk_price ]"}}) {
        QTreeWidgetItem* it = k.item(m.path);
        // An item below a collapsed parent has no visible rectangle, so the parent is expanded and
        // the item scrolled into view before its centre is taken.
        if (it->parent()) it->parent()->setExpanded(true);
        t->scrollToItem(it);
        // The signal is emitted directly with a viewport position, so the handler runs without a
        // real right-click.
        emit t->customContextMenuRequested(t->visualItemRect(it).center());
        ASSERT_NE(m.root->SubMenu(), nullptr) << m.first;
        EXPECT_TRUE(m.root->SubMenu()->isVisible()) << m.first;
        EXPECT_EQ(m.root->Items(0)->Caption(), m.first);
        // Closed before the next round, so that no pop-up from this case stays open.
        m.root->SubMenu()->hide();
    }
}

TEST(SchemaTree, SortItems)
{
    // b is created before a, so creation order and alphabetical order differ.
    Window k(fileWith("tree-sort", "CREATE TABLE b(x); CREATE TABLE a(y);"));
    QTreeWidgetItem* main = k.tree()->topLevelItem(0);
    EXPECT_EQ(k.texts(main), QStringList({"b   (1)", "a   (1)"}));
    k.w->mmnuSortAlpha->trigger();
    // Sorting refills the tree and replaces its items, so the top-level item has to be fetched
    // again.
    main = k.tree()->topLevelItem(0);
    EXPECT_EQ(k.texts(main), QStringList({"a   (1)", "b   (1)"}));
    EXPECT_TRUE(k.w->mmnuSortAlpha->isChecked());
    // clicking the checked item refills nothing
    QTreeWidgetItem* first = main->child(0);
    k.w->mmnuSortAlpha->trigger();
    EXPECT_EQ(k.tree()->topLevelItem(0)->child(0), first);
    EXPECT_TRUE(k.w->mmnuSortAlpha->isChecked());
    // The handler is called directly with the menu item as its sender. Both tables are empty and
    // have one column, so size cannot separate them and b stays before a.
    k.w->mnuTableSortByDesign1Click(k.w->mmnuSortSize);
    EXPECT_EQ(k.texts(k.tree()->topLevelItem(0)), QStringList({"b   (1)", "a   (1)"}));
    EXPECT_TRUE(k.w->mmnuSortSize->isChecked());
    // The sort items exclude one another: checking one unchecks the previous one.
    EXPECT_FALSE(k.w->mmnuSortAlpha->isChecked());
    k.w->mmnuSortCreation->trigger();
    EXPECT_EQ(k.texts(k.tree()->topLevelItem(0)), QStringList({"b   (1)", "a   (1)"}));
    EXPECT_TRUE(k.w->mmnuSortCreation->isChecked());
}

TEST(SchemaTree, SchemasEmptyTreeAndCommands)
{
    Window k(chinookCopy("tree-commands"));
    TSQLite3Database* db = k.w->Connection();
    const QString empty = NewDBPath("tree-empty-attached");
    // These statements go straight to the window's own connection, past its commands, so the tree
    // learns of them only at the refresh.
    ASSERT_TRUE(db->Execute("ATTACH DATABASE " + QuoteSQLText(empty) + " AS aux"));
    ASSERT_TRUE(db->Execute("CREATE TABLE added(a)"));
    ASSERT_TRUE(db->Execute("CREATE TEMP TABLE tt(a)"));

    // "Re-Open (Refresh Schema)" reads the attached file and the new table
    TMenuItem* reopen = k.w->mmnuDatabase->Items(0);
    ASSERT_EQ(reopen->Caption(), "Re-Open (Refresh Schema)");
    reopen->trigger();
    QTreeWidget* t = k.tree();
    QTreeWidgetItem* aux = k.item({"aux"});
    ASSERT_NE(aux, nullptr);
    // Attached schemas come after main and temp.
    EXPECT_EQ(t->indexOfTopLevelItem(aux), t->topLevelItemCount() - 1);
    EXPECT_FALSE(aux->isExpanded());
    EXPECT_EQ(aux->childCount(), 0);
    // the temp schema node selects nothing
    k.w->curTable = "Track";
    t->setCurrentItem(k.item({"temp"}));
    EXPECT_EQ(k.w->selObj.NodeKind, 0);
    EXPECT_EQ(k.w->curTable, "Track");
    EXPECT_NE(k.item({"main", "added"}), nullptr);
    // Undoes the additions, so that the schema query below sees only the objects of the Chinook
    // copy.
    ASSERT_TRUE(db->Execute("DROP TABLE added"));
    ASSERT_TRUE(db->Execute("DROP TABLE temp.tt"));
    ASSERT_TRUE(db->Execute("DETACH DATABASE aux"));

    // "Database Schema": both master tables, outside the history
    k.w->RefreshSchema();
    // Gives the editor a known text; the command replaces it with its own query, while the history
    // stays equal to the copy taken next.
    k.w->memQry->SetText("SELECT 'before'");
    const QString hist = k.w->memHist->Text();
    TMenuItem* schema = nullptr;
    // Found by its caption, so the test does not depend on its place in the menu.
    for (int i = 0; i < k.w->mmnuDatabase->Count(); ++i)
        if (k.w->mmnuDatabase->Items(i)->Caption() == "Database Schema") schema = k.w->mmnuDatabase->Items(i);
    ASSERT_NE(schema, nullptr);
    schema->trigger();
    EXPECT_EQ(k.w->sgResults->RowCount(), 26);
    EXPECT_EQ(k.w->PageControl1->currentWidget(), k.w->tsResults);
    EXPECT_EQ(k.w->memHist->Text(), hist);
    EXPECT_EQ(k.w->memQry->Text(), "SELECT * FROM \"sqlite_master\" UNION ALL SELECT * FROM \"sqlite_temp_master\"");

    // a closed connection: the empty tree paints its text
    db->Close();
    k.w->RefreshSchema();
    EXPECT_EQ(t->topLevelItemCount(), 0);
    EXPECT_EQ(k.w->lblStatus->text(), "No Tables found...");
    EXPECT_GT(inkOf(t), 0);
}

TEST(SchemaTree, HostileNamesChangeNoSQL)
{
    // Each hostile name would end a quoted identifier or string and start DROP TABLE t if it were
    // put into SQL without doubling its quotes. "a b.v" reads like a table v in the schema "a b"
    // attached below, and " t" differs from t only by its leading space.
    const QString f = fileWith("tree-hostile",
                               "CREATE TABLE t(i); INSERT INTO t VALUES (1),(2),(3),(4),(5);"
                               "CREATE TABLE \"x\"\"; DROP TABLE t; --\"(c TEXT);"
                               "CREATE VIEW \"v'; DROP TABLE t; --\" AS SELECT i FROM t;"
                               "CREATE VIEW \"a b.v\" AS SELECT 1 AS m; CREATE TABLE \" t\"(z);");
    Window k(f);
    TSQLite3Database* db = k.w->Connection();
    // The apostrophe in the path tests the quoting of the ATTACH text as well.
    const QString other = NewTestFolder("tree-hostile-other") + "/it's other.db";
    ASSERT_TRUE(db->Execute("ATTACH DATABASE " + QuoteSQLText(other) + " AS \"a b\""));
    // A second t, with three columns against one in main, shows whether the two schemas are kept
    // apart.
    ASSERT_TRUE(db->Execute("CREATE TABLE \"a b\".t(p, q, r)"));
    k.w->btnDBRefreshClick();
    QTreeWidget* t = k.tree();
    EXPECT_EQ(k.texts(t->topLevelItem(0)),
              QStringList({"t   (1)", "x\"; DROP TABLE t; --   (1)", " t   (1)", "v'; DROP TABLE t; --   (1)",
                           "a b.v   (1)"}));
    // every node focused and typed
    QList<QTreeWidgetItem*> all;
    for (int i = 0; i < t->topLevelItemCount(); ++i) all << t->topLevelItem(i);
    // The list grows while it is walked: children are appended behind their parents until no item
    // adds more, which collects the whole tree level by level. An index is used because appending
    // can invalidate iterators.
    for (int i = 0; i < all.size(); ++i)
        for (int c = 0; c < all[i]->childCount(); ++c) all << all[i]->child(c);
    for (QTreeWidgetItem* it : all) {
        // Focusing runs the code that reads the node's details under its name, and the
        // double-click then types that name into the editor.
        t->setCurrentItem(it);
        EXPECT_EQ(k.w->selObj.sName, k.w->NodeRecord(it)->sName);
        k.w->vtsDBDblClick();
    }
    // " t" beside t, each with its own column
    EXPECT_EQ(k.texts(k.item({"main", " t"})), QStringList{"z"});
    EXPECT_EQ(k.texts(k.item({"main", "t"})), QStringList{"i"});
    EXPECT_EQ(k.texts(k.item({"a b"})), QStringList{"t   (3)"});
    QString n;
    ASSERT_TRUE(db->QuerySingleValue(n, "SELECT count(*) FROM main.t"));
    // All five rows are still there, so no name was run as a statement.
    EXPECT_EQ(n, "5");
}
