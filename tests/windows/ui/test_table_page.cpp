// The Table Structure page on a copy of the Chinook sample and on a fixture with hostile
// names: selection, the two grids, the row count, column metadata and "Show selected SQL".
#include "Graphics.h"
#include "KMessg.h"
#include "KvdMain.h"
#include "KvdTableCells.h"
#include "StdTools.h"
#include "SynEdit.h"
#include "TStringGridView.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "SQLiteTestUtil.h"
#include "testmain.h"

namespace {

struct Window {
    QString file;
    std::unique_ptr<TfrmKvdMain> w;
    QList<MessgPrompt> prompts;

    explicit Window(const char* extraSQL, bool chinook = true)
    {
        file = chinook ? ChinookCopy("tablepage") : NewTestFolder("tablepage") + "/Chinook_Sqlite.sqlite";
        EXPECT_FALSE(file.isEmpty());
        {
            TSQLite3Database db;
            EXPECT_TRUE(db.Open(file, 0, false, false, false));
            if (extraSQL) RawExec(db, extraSQL);
        }
        setMessgResponder([this](const MessgPrompt& p) {
            prompts << p;
            return p.modal ? MessgAnswer::No() : MessgAnswer();
        });
        w = std::make_unique<TfrmKvdMain>();
        w->Init(file, "");
        w->Show();
    }
    ~Window()
    {
        w.reset();
        setMessgResponder({});
    }
    QString status() const { return w->lblStatus->text(); }
    QString tab() const { return w->PageControl1->tabText(w->PageControl1->indexOf(w->tsTable)); }
    QString count(const char* table)
    {
        return CSV(*w->Connection(), QString("SELECT count(*) FROM ") + table).trimmed();
    }
    void exec(const QString& sql) { ASSERT_TRUE(w->Connection()->Execute(sql)) << w->Connection()->LastError(); }
    // Makes row r of a grid view current, as a click does.
    static void current(TStringGridView* v, int col, int row)
    {
        v->setCurrentIndex(v->GridModel()->index(row - v->GridModel()->RowOffset(), col));
    }
    static QRect cellRect(TStringGridView* v, int col, int row)
    {
        return v->visualRect(v->GridModel()->index(row - v->GridModel()->RowOffset(), col));
    }
    void clickRowCount() { QTest::mouseClick(w->btnTableSizeCC, Qt::LeftButton); }
    const MessgPrompt* lastNotice() const { return prompts.isEmpty() ? nullptr : &prompts.last(); }
};

const char* const kChinookExtras =
    "CREATE TRIGGER trk_price BEFORE UPDATE OF UnitPrice ON Track WHEN NEW.UnitPrice < 0 BEGIN "
    "SELECT RAISE(ABORT, 'negative price'); END;"
    "CREATE VIEW CustomerNames AS SELECT CustomerId, FirstName || ' ' || LastName AS FullName, Country "
    "FROM Customer;";

} // namespace

TEST(TablePageWindow, ChinookTrack)
{
    Window k(kChinookExtras);
    TfrmKvdMain& w = *k.w;
    w.memQry->SetText("");
    QTreeWidgetItem* main = w.vtsDB->topLevelItem(0);
    ASSERT_TRUE(main);
    QTreeWidgetItem* track = nullptr;
    for (int j = 0; j < main->childCount(); ++j)
        if (main->child(j)->text(0) == "Track   (9)") track = main->child(j);
    ASSERT_TRUE(track);
    // another test of this run may have left Track as the copy's last table: start on another
    w.vtsDB->setCurrentItem(main->child(0) == track ? main->child(1) : main->child(0));
    w.memQry->SetText("");
    w.vtsDB->setCurrentItem(track);

    EXPECT_EQ(k.tab(), "Table Structure");
    EXPECT_EQ(w.lblTableName->text(), "Track");
    EXPECT_EQ(w.TableMenuTitle(), "[Track]");
    EXPECT_EQ(w.lblTablePriKey->text(), "TrackId");
    EXPECT_EQ(w.lblTableSizeCC->text(), "9");
    EXPECT_EQ(w.lblTableSizeRC->text(), "---"); // 3 503 rows exceed the quick query's limit
    EXPECT_EQ(w.LastTable(), "Track");
    EXPECT_EQ(w.curTable, "Track");
    EXPECT_EQ(w.curTableType, "okTable");
    EXPECT_EQ(w.sgResults->RowCount(), 1001);
    EXPECT_EQ(w.memQry->Text(), "SELECT * FROM Track WHERE 1 LIMIT 1000;");
    EXPECT_EQ(w.cbSQLField->count(), 9);
    EXPECT_TRUE(w.btnSQLUpdate->isEnabled());
    EXPECT_TRUE(w.btnTableSizeCC->isEnabled());
    EXPECT_TRUE(w.TableCommands());

    // the fields grid: one row per column, its rows 75 px
    const TStringGrid& f = *w.sgFields;
    ASSERT_EQ(f.RowCount(), 10);
    QStringList row1;
    for (int c = 0; c < 6; ++c) row1 << f.Cells(c, 1);
    EXPECT_EQ(row1, QStringList({"1 -", "TrackId; INTEGER; ", "N P ", "; ", "; ; ", "; ; "}));
    EXPECT_EQ(f.Cells(2, 3), "I1 ");
    EXPECT_EQ(f.Cells(5, 3), "IFK_TrackAlbumId, ; ; ");
    EXPECT_EQ(f.Cells(2, 9), "N T1 E1 ");
    EXPECT_EQ(KvdTableCells::FieldsCellPaint(2, 9, f.Cells(2, 9), f.RowHeights(9)).Lines[2].s, "Activates a Trigger");
    EXPECT_EQ(f.ColWidths(4), 0);
    EXPECT_TRUE(w.sgFieldsView->isColumnHidden(4));
    EXPECT_EQ(f.RowHeights(1), 75);

    // the objects grid: table, three indexes and the trigger, rows as high as their SQL
    const TStringGrid& o = *w.sgIndices;
    QStringList kinds;
    for (int r = 1; r < o.RowCount(); ++r) kinds << o.Cells(0, r);
    EXPECT_EQ(kinds, QStringList({"table", "index", "index", "index", "trigger"}));
    EXPECT_EQ(o.ColWidths(0), 16);
    EXPECT_EQ(o.ColWidths(2), 0);
    // SQL lines wider than the column wrap: a row is at least as high as its SQL's lines need
    for (int r = 1; r < o.RowCount(); ++r) {
        EXPECT_GE(o.RowHeights(r), KvdTableCells::IndicesRowLines(o.Cells(2, r)) * 16) << r;
        EXPECT_LE(o.RowHeights(r), 32 * 16) << r;
    }
    EXPECT_GT(o.RowHeights(1), o.RowHeights(2));

    w.PageControl1->setCurrentWidget(w.tsTable);
    // at the default size the headers break onto two lines so that the last column ends inside
    // the grid; with room to spare they stand on one line in a band of 22 px
    const QHeaderView* header = w.sgFieldsView->horizontalHeader();
    const int twoLines = 2 * QFontMetrics(header->font()).height();
    EXPECT_GE(f.RowHeights(0), twoLines);
    EXPECT_EQ(header->height(), f.RowHeights(0));
    EXPECT_LE(header->sectionViewportPosition(5) + header->sectionSize(5), w.sgFieldsView->viewport()->width());
    const QSize size = w.size();
    w.resize(size.width() + 400, size.height());
    QCoreApplication::processEvents();
    EXPECT_EQ(f.RowHeights(0), 22);
    EXPECT_EQ(header->height(), 22);
    w.resize(size);
    QCoreApplication::processEvents();
    EXPECT_GE(f.RowHeights(0), twoLines);

    // the delegate paints the cells: the current row of a key column is tinted as a key
    const QImage img = w.sgFieldsView->viewport()->grab().toImage();
    const QRect keyCodes = Window::cellRect(w.sgFieldsView, 2, 1);
    EXPECT_EQ(img.pixelColor(keyCodes.left() + 3, keyCodes.center().y()),
              ColorToQColor(BlendColors(KvdTableCells::FieldsFixedColor, 0xA0A0FF, 0.3)));

    // selecting AlbumId's row makes its index the objects grid's current row
    Window::current(w.sgFieldsView, 1, 3);
    EXPECT_EQ(w.CurCol, "AlbumId");
    EXPECT_EQ(w.cbSQLField->currentText(), "AlbumId");
    EXPECT_EQ(o.Cells(1, w.sgIndicesView->currentIndex().row() + 1), "IFK_TrackAlbumId");
    EXPECT_EQ(w.btnTableIndAlter->text(), "Edit index \"IFK_TrackAlbumId\"");
    EXPECT_EQ(w.btnTableIndAlter->toolTip(),
              "Alter, index, IFK_TrackAlbumId, CREATE INDEX [IFK_TrackAlbumId] ON [Track] ([AlbumId])");
    EXPECT_TRUE(w.sgFieldsView->selectionModel()->isRowSelected(2, {}));

    // "Show selected SQL", then Ctrl+Up brings the old text back
    w.memQry->SetText("old text");
    QTest::mouseClick(w.btnTableShowSchemaSQL, Qt::LeftButton);
    const QString shown = "CREATE INDEX [IFK_TrackAlbumId] ON [Track] ([AlbumId]);";
    EXPECT_EQ(w.memQry->Text(), shown);
    EXPECT_EQ(w.memQry->SelStart(), shown.size() - 2);
    QTest::keyClick(w.memQry, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(w.memQry->Text(), "old text");

    // the row count
    k.clickRowCount();
    EXPECT_EQ(k.status(), "Success - Table \"Track\" has 3 503 rows.");
    EXPECT_EQ(w.lblTableSizeRC->text(), "3 503");
    const QDate today = QDate::currentDate();
    const QString day = QString("%1 %2 '%3")
                            .arg(today.day(), 2, 10, QChar('0'))
                            .arg(QLocale::c().monthName(today.month()))
                            .arg(today.year() % 100, 2, 10, QChar('0'));
    EXPECT_TRUE(w.lblTableSizeRC->toolTip().endsWith("Last check: " + day + " ")) << w.lblTableSizeRC->toolTip();
    EXPECT_TRUE(w.lblTableSizeRC->toolTip().startsWith(" Table Size (Row-count) - Click to refresh \n "));
    ASSERT_TRUE(k.lastNotice());
    EXPECT_EQ(k.lastNotice()->header, "Reading Row-count...");
    // the count stays with the table
    w.SelectTable("InvoiceLine", "");
    EXPECT_EQ(w.lblTableSizeRC->text(), "---");
    w.SelectTable("Track", "");
    EXPECT_EQ(w.lblTableSizeRC->text(), "3 503");

    // a double-click on Name: its metadata, and the name typed at the caret
    w.memQry->SetText("SELECT  FROM Track");
    w.memQry->SetSelStart(7);
    w.memQry->SetSelLength(0);
    Window::current(w.sgFieldsView, 1, 2);
    QTest::mouseDClick(w.sgFieldsView->viewport(), Qt::LeftButton, {}, Window::cellRect(w.sgFieldsView, 1, 2).center());
    ASSERT_TRUE(k.lastNotice());
    EXPECT_EQ(k.lastNotice()->header, "Column Metadata for \"Track\".\"Name\"");
    // the message window shows the CR as a line break
    EXPECT_EQ(k.lastNotice()->message, "Type: NVARCHAR(200);   Colation: BINARY\nNot Null;  ");
    EXPECT_EQ(k.lastNotice()->seconds, 30);
    EXPECT_EQ(w.memQry->Text(), "SELECT Name FROM Track");
}

TEST(TablePageWindow, ViewsAndUnknownNames)
{
    Window k(kChinookExtras);
    TfrmKvdMain& w = *k.w;
    w.SelectTable("CustomerNames", "");
    EXPECT_EQ(k.tab(), "View Layout");
    EXPECT_EQ(w.curTableType, "okView");
    EXPECT_EQ(w.lblTableSizeCC->text(), "3");
    EXPECT_EQ(w.lblTablePriKey->text(), "");
    EXPECT_EQ(w.sgFields->Cells(1, 0), "Names and Types");
    for (int c = 2; c < 6; ++c) EXPECT_EQ(w.sgFields->Cells(c, 0), "") << c;
    EXPECT_EQ(w.sgFields->ColWidths(3), 0);
    EXPECT_GE(w.sgFields->ColWidths(5), 120);
    EXPECT_FALSE(w.TableCommands());
    EXPECT_FALSE(w.btnSQLUpdate->isEnabled());
    EXPECT_TRUE(w.btnTableSizeCC->isEnabled());
    EXPECT_TRUE(w.btnTableShowSchemaSQL->isEnabled());
    EXPECT_EQ(w.sgResults->RowCount(), 60);
    k.clickRowCount();
    EXPECT_EQ(k.status(), "Success - Table \"CustomerNames\" has 59 rows.");

    // an unknown name empties the page and keeps the selection
    w.SelectTable("nosuch", "");
    EXPECT_EQ(w.curTable, "CustomerNames");
    EXPECT_EQ(w.curTableType, "okColumn");
    EXPECT_EQ(k.tab(), "...");
    EXPECT_EQ(w.cbSQLField->count(), 0);
    EXPECT_FALSE(w.btnTableSizeCC->isEnabled());
    EXPECT_FALSE(w.btnTableShowSchemaSQL->isEnabled());
    EXPECT_EQ(w.sgFields->RowHeights(1), 0);
}

TEST(TablePageWindow, AttachedSchemaAndHostileNames)
{
    Window k("CREATE TABLE t(a); INSERT INTO t VALUES (1), (2), (3), (4), (5);"
             "CREATE TABLE \" t\"(z); CREATE TABLE \"x\"\"; DROP TABLE t; --\"(c TEXT);",
             false);
    TfrmKvdMain& w = *k.w;
    const QString other = NewTestFolder("tablepage-other") + "/it's other.db";
    {
        TSQLite3Database o;
        ASSERT_TRUE(o.Open(other, 0, false, false, false));
        RawExec(o, "CREATE TABLE t(p, q, r); INSERT INTO t VALUES (1, 2, 3), (4, 5, 6);");
    }
    k.exec("ATTACH DATABASE " + QuoteSQLText(other) + " AS \"a b\";");

    // focus "a b".t after main.t in the schema tree; row count
    w.RefreshSchema();
    auto node = [&](const QString& schema, const QString& text) -> QTreeWidgetItem* {
        for (int i = 0; i < w.vtsDB->topLevelItemCount(); ++i) {
            QTreeWidgetItem* s = w.vtsDB->topLevelItem(i);
            if (s->text(0) != schema) continue;
            for (int j = 0; j < s->childCount(); ++j)
                if (s->child(j)->text(0) == text) return s->child(j);
        }
        return nullptr;
    };
    ASSERT_TRUE(node("main", "t   (1)") && node("a b", "t   (3)"));
    w.vtsDB->setCurrentItem(node("main", "t   (1)"));
    EXPECT_EQ(w.lblTableSizeCC->text(), "1");
    EXPECT_EQ(w.LastTable(), "t");
    w.vtsDB->setCurrentItem(node("a b", "t   (3)"));
    EXPECT_EQ(w.TableMenuTitle(), "[a b.t]");
    EXPECT_EQ(w.curSchema, "a b");
    EXPECT_EQ(w.lblTableSizeCC->text(), "3");
    EXPECT_EQ(w.cbSQLField->count(), 3);
    EXPECT_EQ(w.sgResults->RowCount(), 3);
    EXPECT_EQ(w.LastTable(), "t"); // only main tables are re-selected after a refresh
    k.clickRowCount();
    EXPECT_EQ(k.status(), "Success - Table \"t\" has 2 rows.");
    EXPECT_EQ(w.sgIndices->RowCount(), 2);
    EXPECT_EQ(w.sgIndices->Cells(1, 1), "t");

    // " t" beside t, and a name that reads as SQL
    w.SelectTable(" t", "");
    EXPECT_EQ(w.sgFields->Cells(1, 1), "z; ; ");
    EXPECT_EQ(w.TableMenuTitle(), "[ t]");
    w.SelectTable("x\"; DROP TABLE t; --", "");
    EXPECT_EQ(w.sgFields->Cells(1, 1), "c; TEXT; ");
    k.clickRowCount();
    EXPECT_EQ(k.status(), "Success - Table \"x\"; DROP TABLE t; --\" is Empty.");
    EXPECT_EQ(k.count("main.t"), "5");
}

TEST(TablePageWindow, Failures)
{
    Window k(kChinookExtras);
    TfrmKvdMain& w = *k.w;
    w.SelectTable("Genre", "");
    k.clickRowCount();
    ASSERT_EQ(w.lblTableSizeRC->text(), "25");
    const QString hint = w.lblTableSizeRC->toolTip();

    // the table goes behind the page's back
    {
        TSQLite3Database other;
        ASSERT_TRUE(other.Open(k.file, 0, false, false, false));
        RawExec(other, "PRAGMA foreign_keys = OFF; DROP TABLE Genre;");
    }
    k.clickRowCount();
    EXPECT_TRUE(k.status().startsWith("Error counting rows: ")) << k.status();
    EXPECT_TRUE(k.status().contains("no such table")) << k.status();
    EXPECT_EQ(w.lblTableSizeRC->text(), "25");
    EXPECT_EQ(w.lblTableSizeRC->toolTip(), hint);

    // column metadata on the dropped table
    w.memQry->SetText("x");
    Window::current(w.sgFieldsView, 1, 2);
    ASSERT_EQ(w.cbSQLField->currentText(), "Name");
    w.sgFieldsDblClick();
    ASSERT_TRUE(k.lastNotice());
    EXPECT_EQ(k.lastNotice()->header, "Column Metadata for \"Genre\".\"Name\"");
    EXPECT_TRUE(k.lastNotice()->message.startsWith("Request Error: ")) << k.lastNotice()->message;
    EXPECT_EQ(w.memQry->Text(), "x");
}

TEST(TablePageWindow, RefusedTableIsShown)
{
    Window k("CREATE TABLE st(a INTEGER, b TEXT) STRICT; INSERT INTO st VALUES (1, 'x');", false);
    TfrmKvdMain& w = *k.w;
    w.SelectTable("st", "");
    EXPECT_TRUE(w.TableRefused());
    EXPECT_EQ(w.lblTableSizeCC->text(), "2");
    EXPECT_EQ(w.sgFields->Cells(1, 2), "b; TEXT; ");
    EXPECT_EQ(w.sgResults->RowCount(), 2);
    EXPECT_FALSE(w.btnTableAlter->isEnabled());
    w.SelectTable("sqlite_schema", "");
    EXPECT_EQ(w.curTable, "st");
}
