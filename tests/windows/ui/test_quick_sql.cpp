// The quick SQL page and ShowSQL on a copy of the Chinook sample, driven through the buttons.
#include "KMessg.h"
#include "KvdMain.h"
#include "SynEdit.h"
#include "TPanel.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QtTest/QTest>

#include "SQLiteTestUtil.h"
#include "testmain.h"

namespace {

// Each test gets its own copy of the database and a main window opened on it, with Track selected.
// The helpers read the editor and set the selection directly, without going through the tree.
struct Window {
    QString file;
    std::unique_ptr<TfrmKvdMain> w;

    explicit Window(const char* extraSQL = nullptr)
    {
        file = ChinookCopy("quicksql");
        EXPECT_FALSE(file.isEmpty());
        // The extra statements run before the window opens the file, through a connection that
        // ends with this block, so the window finds their tables and views from the start.
        if (extraSQL) {
            TSQLite3Database db;
            EXPECT_TRUE(db.Open(file, 0, false, false, false));
            RawExec(db, extraSQL);
        }
        // The responder is in place before the window is made, so a message during Init or later
        // gets a default answer and does not wait for a user.
        setMessgResponder([](const MessgPrompt&) { return MessgAnswer(); });
        w = std::make_unique<TfrmKvdMain>();
        w->Init(file, "");
        w->Show();
        select("Track", "", "okTable");
    }
    ~Window()
    {
        // The window goes first, while the responder still answers; a message raised on closing
        // would otherwise find none.
        w.reset();
        setMessgResponder({});
    }
    void select(const QString& table, const QString& schema, const QString& kind)
    {
        w->curTable = table;
        w->curSchema = schema;
        w->curTableType = kind;
        w->cbSQLField->clear();
        // The columns are read through a separate connection to the same file, so the field list
        // does not depend on what the window has loaded.
        TSQLite3Database db;
        EXPECT_TRUE(db.Open(file, 0, false, false, false));
        w->cbSQLField->addItems(KvdSQLTemplates::TableColumns(db, table, schema));
        // Qt selects the first item when items are added to an empty combo box. Resetting the
        // index gives each test a start with no field chosen.
        w->cbSQLField->setCurrentIndex(-1);
        // the templates' own guards are under test, not the page's command states
        for (QPushButton* b : {w->btnSQLUpdate, w->btnSQLDelete, w->btnSQLInsert, w->btnSQLUpsert}) b->setEnabled(true);
    }
    QString text() const { return w->memQry->Text(); }
    int start() const { return w->memQry->SelStart(); }
    int length() const { return w->memQry->SelLength(); }
    QString selected() const { return w->memQry->SelText(); }
    // The editor's text, with Fill typed at the caret, prepares as one statement (on an
    // empty database for a CREATE of what exists).
    bool prepares(const QString& Fill = {}, bool OnEmpty = false) const
    {
        QString t = text();
        // Fill goes into a copy of the text, so the editor stays as the button left it. With an
        // empty Fill the text is tested as it stands.
        t.insert(start(), Fill);
        // The tail pointer set by the prepare points into this buffer, so b has to live until the
        // last check.
        const QByteArray b = t.toUtf8();
        sqlite3* empty = nullptr;
        if (OnEmpty) sqlite3_open(":memory:", &empty);
        sqlite3_stmt* st = nullptr;
        const char* tail = nullptr;
        // Preparing compiles the statement without running it, so even the DELETE and DROP texts
        // leave the data alone. The text must suit the schema of the connection it is prepared on.
        const int rc = sqlite3_prepare_v2(OnEmpty ? empty : w->Connection()->Handle(), b.constData(), int(b.size()),
                                          &st, &tail);
        sqlite3_finalize(st);
        // Closing a null handle is harmless in SQLite, so the case without an empty database needs
        // no branch of its own.
        sqlite3_close(empty);
        // A text of blanks or comments prepares without error but gives no statement, hence the
        // test of st. Anything but white space in the tail would be a second statement or a
        // remnant.
        return rc == SQLITE_OK && st && QByteArray(tail).trimmed().isEmpty();
    }
};

}  // namespace

TEST(QuickSQL, CommandsOnChinook)
{
    Window k;
    const QString crlf = "\r\n";
    const QString cols = "TrackId, Name, AlbumId, MediaTypeId, GenreId, Composer, Milliseconds, Bytes, UnitPrice";
    const QString nk = "Name, AlbumId, MediaTypeId, GenreId, Composer, Milliseconds, Bytes, UnitPrice";
    // The key TrackId gets NULL so that SQLite assigns a number, the integer columns get 0, and
    // the text columns and UnitPrice get an empty string.
    const QString row = "(NULL, '', 0, 0, 0, '', 0, 0, '')";
    QString excluded;
    // Within an UPSERT, excluded names the row that could not be inserted. The loop gives
    // "excluded.Name, excluded.AlbumId, ..." with no comma in front.
    for (const QString& c : nk.split(", ")) excluded += (excluded.isEmpty() ? "" : ", ") + QString("excluded.") + c;
    struct Case {
        QPushButton* button;
        QString text;
        // A start of -1 is not checked. Positions count CR and LF as one character each: in the
        // INSERT, 113 characters up to the space after VALUES, 2 for the line break, 1 space and
        // "(NULL, '" with 8 make 124, between the quotes of the first name. The UPSERT indents by
        // one more space, hence 125.
        int start;
        QString selected;  // empty: nothing selected
        // Only the DELETE needs this, as it leaves its key value blank: "TrackId = ;" is no valid
        // SQL until a 1 is typed at the caret.
        QString fill = {};    // typed at the caret before preparing
    } cases[] = {
        {k.w->btnSQLSelStar, "SELECT * FROM Track WHERE 1 LIMIT 1000;", 26, "1"},
        {k.w->btnSQLSelect, "SELECT " + cols + crlf + "  FROM Track " + crlf + " WHERE 1" + crlf + " LIMIT 1000;", -1, "1"},
        {k.w->btnSQLDelete, "DELETE FROM Track WHERE TrackId = ;", 34, "", "1"},
        {k.w->btnDropTable, "DROP TABLE IF EXISTS Track;", 21, "Track"},
        {k.w->btnSQLInsert, "INSERT INTO Track(" + cols + ") VALUES " + crlf + " " + row + crlf + "," + row + crlf + "," + row +
                                crlf + ";",
         124, ""},
        {k.w->btnSQLUpdate, "UPDATE Track" + crlf + "   SET (" + nk + ")" + crlf + "     = ('', 0, 0, 0, '', 0, 0, '')" + crlf +
                                " WHERE TrackId = NULL" + crlf + ";",
         -1, "NULL"},
        {k.w->btnSQLUpsert, "INSERT INTO Track(" + cols + ") VALUES " + crlf + "  " + row + crlf + " ," + row + crlf + " ," +
                                row + crlf + "  ON CONFLICT (TrackId) DO UPDATE" + crlf + "  SET (" + nk + ")" + crlf +
                                "    = (" + excluded + ")" + crlf + ";",
         125, ""},
    };
    for (const Case& c : cases) {
        // The old text has to vanish completely; a command that added to it or did nothing would
        // leave "before" in the editor.
        k.w->memQry->SetText("before");
        QTest::mouseClick(c.button, Qt::LeftButton);
        const QString name = c.button->objectName();
        EXPECT_EQ(k.text(), c.text) << name;
        if (c.start >= 0) {
            EXPECT_EQ(k.start(), c.start) << name;
        }
        EXPECT_EQ(k.selected(), c.selected) << name;
        EXPECT_TRUE(k.prepares(c.fill)) << name;
    }

    // CREATE: the stored statement with the table's name selected
    QTest::mouseClick(k.w->btnCreateTable, Qt::LeftButton);
    EXPECT_TRUE(k.text().startsWith("CREATE TABLE [Track]\r\n(\r\n    [TrackId] INTEGER  NOT NULL,"));
    EXPECT_TRUE(k.text().endsWith("ON DELETE NO ACTION ON UPDATE NO ACTION\r\n);"));
    // "CREATE TABLE [" is 14 characters long, so the selection starts after the bracket and typing
    // a new name keeps the quoting.
    EXPECT_EQ(k.start(), 14);
    EXPECT_EQ(k.selected(), "Track");
    // Track already exists in the window's database, where this CREATE could not be prepared. On
    // the empty one it can, because SQLite does not look for the tables that foreign keys name.
    EXPECT_TRUE(k.prepares({}, true));

    // a composite key of integers keeps its values, and the UPSERT has nothing to update
    k.select("PlaylistTrack", "main", "okTable");
    QTest::mouseClick(k.w->btnSQLUpsert, Qt::LeftButton);
    EXPECT_TRUE(k.text().startsWith("INSERT INTO PlaylistTrack(PlaylistId, TrackId) VALUES \r\n  (0, 0)\r\n"));
    EXPECT_TRUE(k.text().endsWith("  ON CONFLICT (PlaylistId, TrackId) DO NOTHING\r\n;"));
    EXPECT_EQ(k.selected(), "0");
}

TEST(QuickSQL, CommandsThatDoNothing)
{
    // The table s is STRICT and has no primary key, and v is a view, neither of which the Chinook
    // sample offers.
    Window k("CREATE TABLE s(a INTEGER, b TEXT) STRICT; CREATE VIEW v AS SELECT Name FROM Track;");
    // The cases also cover an empty table name, a kind that does not fit the command (Track as
    // okIndex) and a table that does not exist. The button click must leave the editor alone in
    // each.
    struct Case {
        const char* table;
        const char* kind;
        QPushButton* button;
    } cases[] = {
        {"v", "okView", k.w->btnSQLInsert}, {"v", "okView", k.w->btnSQLUpdate}, {"v", "okView", k.w->btnSQLDelete},
        {"s", "okTable", k.w->btnSQLInsert}, {"s", "okTable", k.w->btnSQLUpsert}, {"", "okColumn", k.w->btnSQLSelStar},
        {"", "okColumn", k.w->btnCreateTable}, {"Track", "okIndex", k.w->btnDropTable},
        {"nosuch", "okTable", k.w->btnCreateTable},
    };
    for (const Case& c : cases) {
        k.select(c.table, "", c.kind);
        k.w->memQry->SetText("kept");
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_EQ(k.text(), "kept") << c.table << c.button->objectName().toStdString();
    }
    // a view still has its SELECT, DROP and CREATE
    k.select("v", "", "okView");
    QTest::mouseClick(k.w->btnDropTable, Qt::LeftButton);
    EXPECT_EQ(k.text(), "DROP VIEW IF EXISTS v;");
    QTest::mouseClick(k.w->btnCreateTable, Qt::LeftButton);
    // SQLite stores the statement without its closing semicolon, so the semicolon here is added by
    // the command.
    EXPECT_EQ(k.text(), "CREATE VIEW v AS SELECT Name FROM Track;");
    EXPECT_EQ(k.selected(), "v");
    QTest::mouseClick(k.w->btnSQLSelect, Qt::LeftButton);
    EXPECT_EQ(k.text(), "SELECT Name\r\n  FROM v \r\n WHERE 1\r\n LIMIT 1000;");
}

TEST(QuickSQL, ShowSQLSelectionAndClipboard)
{
    Window k;
    // The first two bars mark the ends of the selection and later ones are plain text: "x|y|z|w"
    // becomes "xyz|w" with y selected. A single bar sets the caret, and without one it lands
    // before the final semicolon. A bar from the clipboard is no mark. The template "ab" leaves
    // the editor as it was.
    struct Case {
        const char* tmpl;
        const char* clipboard;
        QString text;
        int start, length;
    } cases[] = {
        {"ab", nullptr, "kept", 0, 0},
        {"SELECT 1;", nullptr, "SELECT 1;", 8, 0},
        {"x|y|z|w", nullptr, "xyz|w", 1, 1},
        {"UPDATE t SET c = #CPB# WHERE c = '|';", "a|b", "UPDATE t SET c = 'a|b' WHERE c = '';", 34, 0},
        // a clipboard line break becomes CR LF and the selection follows it
        {"SELECT #CPB#, |#COL#|;", "a\nb", "SELECT 'a\r\nb', TrackId;", 15, 7},
    };
    for (const Case& c : cases) {
        if (c.clipboard) QApplication::clipboard()->setText(c.clipboard);
        k.w->memQry->SetText("kept");
        k.w->ShowSQL(c.tmpl, false);
        EXPECT_EQ(k.text(), c.text) << c.tmpl;
        // In the last case "SELECT 'a", CR LF and "b', " take 9, 2 and 4 characters, so the
        // selection starts at 15 and covers the 7 of TrackId, which is filled in although no field
        // is chosen.
        EXPECT_EQ(k.start(), c.start) << c.tmpl;
        EXPECT_EQ(k.length(), c.length) << c.tmpl;
    }
}

TEST(QuickSQL, FieldAndComparisonButtons)
{
    Window k;
    k.w->cbSQLField->setCurrentText("Name");
    ASSERT_EQ(k.w->cbSQLField->currentText(), "Name");
    k.w->memQry->SetText("SELECT * FROM Track WHERE ");
    k.w->memQry->SetSelStart(26);
    QTest::mouseClick(k.w->btnSQLCompE, Qt::LeftButton);
    EXPECT_EQ(k.text(), "SELECT * FROM Track WHERE Name = ");
    // The caret stood at 26 and "Name = " adds 7 characters, so it ends at 33, ready for the
    // value.
    EXPECT_EQ(k.start(), 33);
    // right after a typed Name only the comparison is added
    k.w->memQry->SetText("SELECT * FROM Track WHERE Name");
    k.w->memQry->SetSelStart(30);
    QTest::mouseClick(k.w->btnSQLCompE, Qt::LeftButton);
    EXPECT_EQ(k.text(), "SELECT * FROM Track WHERE Name = ");
    // the field still stands within reach before the caret
    QTest::mouseClick(k.w->btnSQLCompLIKE, Qt::LeftButton);
    EXPECT_EQ(k.text(), "SELECT * FROM Track WHERE Name =  LIKE \"%%\"");
    // The click went on from the caret at 33. The 8 characters of a space, LIKE, a space, the
    // quote and the first percent sign bring it to 41, between the two percent signs.
    EXPECT_EQ(k.start(), 41);
    // the field button types over the selection
    k.w->memQry->SetText("SELECT x FROM Track");
    // Position 7 with length 1 selects the x, which the chosen field replaces.
    k.w->memQry->SetSelStart(7);
    k.w->memQry->SetSelLength(1);
    QTest::mouseClick(k.w->btnSQLField, Qt::LeftButton);
    EXPECT_EQ(k.text(), "SELECT Name FROM Track");
    EXPECT_TRUE(k.prepares());
    // nothing chosen: the text stays
    k.w->cbSQLField->setCurrentIndex(-1);
    QTest::mouseClick(k.w->btnSQLField, Qt::LeftButton);
    EXPECT_EQ(k.text(), "SELECT Name FROM Track");
}

TEST(QuickSQL, PanelsFollowThePageSize)
{
    Window k;
    // One page is narrow and tall, the other wide and low, and both are set on the same window, so
    // the second round also tests that an earlier layout is replaced.
    for (const QSize size : {QSize(300, 400), QSize(408, 180)}) {
        k.w->tsDBQuickSQL->resize(size);
        // Pending events are delivered here so that a layout put off until then is done before the
        // panels are measured.
        QApplication::processEvents();
        QWidget* pg = k.w->tsDBQuickSQL;
        const int h = k.w->pnlQSQLCol->height();
        // The expected places come from QuickSQLPanels itself, so this tests that the panels
        // really stand there, not the arithmetic behind it. The column panel's height is an input
        // and is taken as found.
        const KvdSQLTemplates::TQuickSQLPanels p = KvdSQLTemplates::QuickSQLPanels(pg->width(), pg->height(), h);
        EXPECT_EQ(k.w->pnlQSQLCol->geometry(), QRect(0, p.ColTop, pg->width() - 2, h));
        EXPECT_EQ(k.w->pnlQSQLMid->geometry(), QRect(0, p.MidTop, pg->width() - 2, p.LowHeight));
        EXPECT_EQ(k.w->pnlQSQLTable->geometry(), QRect(0, p.TableTop, pg->width() - 2, p.LowHeight));
        EXPECT_GT(p.LowHeight, 0);
    }
}
