// The results grid's row and cell commands after the grid changed under them (a dragged
// column, a sort over a filter) and on rows whose shown texts are alike, read back by a
// second connection.
#include "ResultsGridDriver.h"

#include <QLineEdit>

using namespace resultsgrid;

// Edit, duplicate, remove and copy after AlbumId is dragged before TrackId, with and without
// the "No" column: each acts on the row and the columns the grid shows.
TEST(ResultsRows, CommandsAfterAColumnIsDragged)
{
    // The number of the act is what a failed check prints, so "2 true" means the removal with line
    // numbers on.
    enum Act { Edit, Duplicate, Remove, CopyRow };
    struct Case {
        Act act;
        // The row is found by its TrackId text, so a case doesn't depend on where the row sits in
        // the grid.
        const char* track;
        const char* status;
        const char* check;     // read through a second connection
        const char* expected;
    };
    // The expected texts tell a right target from a near miss. The edit must leave row 3 and the
    // AlbumId of row 5 alone, the duplicate of 9001 must get a key above 9002 and so sorts after
    // "spare two", and the copy must leave both added rows as they were.
    const Case cases[] = {
        {Edit, "5", "Value for \"Name\" Updated to: 1", "SELECT TrackId, Name, AlbumId FROM Track WHERE TrackId IN (3, 5)",
         "3,Fast As a Shark,3\r\n5,1,3\r\n"},
        {Duplicate, "9001", "Success: Row duplicated.",
         "SELECT Name, AlbumId FROM Track WHERE TrackId > 9001 ORDER BY TrackId", "spare two,2\r\nspare one,1\r\n"},
        {Remove, "9002", "Success: Row removed.", "SELECT TrackId FROM Track WHERE TrackId > 3503", "9001\r\n"},
        {CopyRow, "9001", "Query Success.", "SELECT count(*) FROM Track WHERE TrackId >= 9001", "2\r\n"},
    };
    // Gives the eight passes (four acts, twice) databases of their own, resultsdrag0 to
    // resultsdrag7, so a removal or edit can't change what a later case expects.
    int n = 0;
    for (bool lineNos : {false, true}) {
        for (const Case& c : cases) {
            auto k = DbWindow::Chinook(QString("resultsdrag%1").arg(n++),
                                       "INSERT INTO Track(TrackId, Name, AlbumId, MediaTypeId, Milliseconds, UnitPrice)"
                                       " VALUES (9001, 'spare one', 1, 1, 1000, 0.99), (9002, 'spare two', 2, 1, 1000, 0.99);",
                                       "Track");
            LineNumbers(*k, lineNos);
            // The order puts 9001 in the third data row, which is the 3 the "No" column shows in
            // the copied text below.
            k->run("SELECT TrackId, Name, AlbumId, MediaTypeId, Milliseconds, UnitPrice FROM Track"
                   " WHERE TrackId IN (3, 5, 9001, 9002) ORDER BY TrackId");
            // The drop target is whichever column stands first, so AlbumId ends up leftmost with
            // and without line numbers.
            Drag(*k, "AlbumId", lineNos ? "No" : "TrackId");
            const QStringList header = k->row(0).mid(0, lineNos ? 4 : 3);
            EXPECT_EQ(header, lineNos ? QStringList({"AlbumId", "No", "TrackId", "Name"})
                                      : QStringList({"AlbumId", "TrackId", "Name"}));
            // Row and column are looked up after the drag. A position taken before it would be
            // stale, because Name is the fourth caption with "No" and the third without.
            const int r = Row(*k, "TrackId", c.track);
            const int name = Col(*k, "Name");
            switch (c.act) {
            case Edit:
                // The answer is queued before the key press, because the prompt comes up while the
                // key is being handled.
                k->inputs = {"1"};
                Key(*k, name, r, Qt::Key_Return);
                break;
            case Duplicate:
                RightClick(*k, name, r);
                Trigger(k->w->mnuRowActions1, "Duplicate this Row");
                break;
            case Remove:
                // Two answers are queued for the Delete key, where the menu's removal in
                // HostileKeys gets one. The check below reads the last question, which must name
                // the key of the row and not its grid position.
                k->answers = {MessgAnswer::Yes(), MessgAnswer::Yes()};
                Key(*k, name, r, Qt::Key_Delete);
                EXPECT_EQ(k->questions().last(), "Delete current Row...Permanently remove Row with key values "
                                                 "\"TrackId=9002\" now?");
                break;
            case CopyRow:
                RightClick(*k, name, r);
                Trigger(k->w->mnuCopyRow1, "as Comma-separated (CSV)");
                EXPECT_EQ(Clip(), lineNos ? "AlbumId,No,TrackId,Name,MediaTypeId,Milliseconds,UnitPrice\r\n"
                                            "1,3,9001,spare one,1,1000,0.99\r\n"
                                          : "AlbumId,TrackId,Name,MediaTypeId,Milliseconds,UnitPrice\r\n"
                                            "1,9001,spare one,1,1000,0.99\r\n");
                break;
            }
            EXPECT_EQ(k->status(), c.status) << c.act << " " << lineNos;
            // A second connection sees only what was committed, so this also proves that the
            // change reached the database and not just the grid.
            EXPECT_EQ(k->read(c.check), c.expected) << c.act << " " << lineNos;
        }
    }
}

// A sort under an active filter shows and copies only matching rows; the full-set copies
// hold the result's own columns, not the grid's padding.
TEST(ResultsRows, SortKeepsTheFilterAndCopiesHoldTheResult)
{
    auto k = DbWindow::Chinook("resultssortfilter", nullptr, "Track");
    // With line numbers off, Name is column 0 and Milliseconds column 1, which the fixed column
    // numbers below rely on.
    LineNumbers(*k, false);
    k->run("SELECT Name, Milliseconds FROM Track");
    QTest::mouseClick(k->w->btnFilterShowHide, Qt::LeftButton);
    QTest::keyClicks(k->w->edtFilterSpec, "love");
    // the filter over 3,503 rows runs after its pause
    QTRY_VERIFY_WITH_TIMEOUT(!k->w->btnFilterSQL->isHidden(), 5000);
    // Rows the filter rejects stay in the grid with a height of 4 or less, so RowCount can't tell
    // how many match. Row 0 holds the captions and is skipped.
    auto shown = [&] {
        QStringList names;
        for (int r = 1; r < k->w->sgResults->RowCount(); ++r)
            if (k->w->sgResults->RowHeights(r) > 4) names << k->w->sgResults->Cells(0, r);
        return names;
    };
    const int matching = int(shown().size());
    // The query repeats the filter's rule in SQL: either column may match, blanks are dropped
    // first and LIKE ignores the case of ASCII letters. A name such as "Girl Over" would count,
    // since it reads "GirlOver".
    EXPECT_EQ(k->read("SELECT count(*) FROM Track WHERE replace(Name, ' ', '') LIKE '%love%' OR "
                      "replace(Milliseconds, ' ', '') LIKE '%love%'"),
              QString::number(matching) + "\r\n");
    // The click needs a row that is showing, and row 1 may be one the filter has collapsed. The
    // search counts on at least one match.
    int first = 1;
    while (k->w->sgResults->RowHeights(first) <= 4) ++first;
    // The click on column 1 picks Milliseconds as the column to sort by, and it serves both sorts
    // of the loop.
    RightClick(*k, 1, first);
    for (const char* sort : {"Numeric Descending", "Alpha-numeric Ascending"}) {
        Trigger(k->w->mnuSortByThisCol1, sort);
        // Read again after the sort, because rows have moved and the heights must have moved with
        // them. The checks are on which rows show, not on their order.
        const QStringList names = shown();
        EXPECT_EQ(names.size(), matching) << sort;
        // the filter reads the cells without their blanks
        for (const QString& n : names)
            EXPECT_TRUE(QString(n).remove(u' ').contains("love", Qt::CaseInsensitive)) << n.toStdString();
        k->w->btnCopyCSVClick();
        // One line end for the captions and one for each matching row. A copy that took the
        // collapsed rows too would give far more.
        EXPECT_EQ(Clip().count("\r\n"), matching + 1) << sort;
    }

    // one column: the grid pads a second one that no copy takes
    k->run("SELECT Name FROM Track WHERE TrackId <= 2 ORDER BY TrackId");
    // The result has one field but the grid has two columns, which is the case the two copies
    // below have to cope with.
    ASSERT_EQ(k->w->sgResults->ColCount(), 2);
    // One expected text serves both formats, since a single column needs no separator. A padding
    // column that slipped in would show as a separator at the line ends.
    const char* expected = "Name\r\nFor Those About To Rock (We Salute You)\r\nBalls to the Wall\r\n";
    k->w->btnCopyCSVClick();
    EXPECT_EQ(Clip(), expected);
    k->w->btnCopyExcelClick();
    EXPECT_EQ(Clip(), expected);
}

// Outer blanks and a text reading NULL show as stored; a main table's row count is its own.
TEST(ResultsRows, ValuesAsStoredAndCountsPerSchema)
{
    DbWindow k("resultsvalues", "CREATE TABLE t(id INTEGER PRIMARY KEY, v);"
                                "INSERT INTO t VALUES (1, '  lead'), (2, 'trail  '), (3, 'NULL'), (4, NULL);");
    LineNumbers(k, false);
    k.run("SELECT v FROM t ORDER BY id");
    EXPECT_EQ(k.status(), "Query Success.");
    QStringList cells;
    for (int r = 1; r <= 4; ++r) cells << k.w->sgResults->Cells(0, r);
    // The last two cells look the same though one row holds the text NULL and the other holds no
    // value.
    EXPECT_EQ(cells, QStringList({"  lead", "trail  ", "NULL", "NULL"}));

    const QString aux = k.folder + "/aux.sqlite";
    {
        // The block drops this connection before the window attaches the file.
        TSQLite3Database db;
        ASSERT_TRUE(db.Open(aux, 0, false, false, false));
        // Three rows here against four in main's t, so a count taken from the wrong schema can't
        // pass.
        RawExec(db, "CREATE TABLE t(x); INSERT INTO t VALUES (1), (2), (3);");
    }
    // An attached database belongs to the connection that attached it, so this has to run on the
    // window's own.
    RawExec(*k.w->Connection(), ("ATTACH '" + aux + "' AS aux").toUtf8().constData());
    k.w->SelectTable("t", "main");
    k.w->btnTableSizeCCClick();
    EXPECT_EQ(k.w->lblTableSizeRC->text(), "4");
    k.w->SelectTable("t", "aux");
    k.w->btnTableSizeCCClick();
    EXPECT_EQ(k.w->lblTableSizeRC->text(), "3");
    // No count is asked for this time. The label must go back to main's 4 and not keep the 3 of
    // the table that was shown last.
    k.w->SelectTable("t", "main");
    EXPECT_EQ(k.w->lblTableSizeRC->text(), "4");
}

// Rows whose keys show alike, a self-join and a table named in another letter case: the
// actions name the real key or stay off.
TEST(ResultsRows, HostileKeys)
{
    // The key column has no type, so SQLite keeps the text '1' and the number 1 as two different
    // keys. WITHOUT ROWID leaves the key as the only way to name a row.
    DbWindow k("resultshostile",
               "CREATE TABLE h(k PRIMARY KEY, v) WITHOUT ROWID;"
               "INSERT INTO h VALUES ('a' || char(10) || 'b', 'lf'), ('a b', 'blank'), ('1', 'text'), (1, 'int');"
               "CREATE TABLE sj(id INTEGER PRIMARY KEY, name); INSERT INTO sj VALUES (1, 'one'), (2, 'two');"
               "CREATE TABLE \"é\"(id INTEGER PRIMARY KEY, n); INSERT INTO \"é\" VALUES (1, 'small');"
               "CREATE TABLE \"É\"(id INTEGER PRIMARY KEY, n); INSERT INTO \"É\" VALUES (1, 'capital');");
    LineNumbers(k, false);
    struct Case { const char* value; const char* question; const char* left; };
    // The cases build on each other, as they share one table: four rows at the start, then three,
    // two and one left.
    const Case cases[] = {
        {"lf", "k='a\nb'", "blank int text"},
        {"text", "k='1'", "blank int"},
        {"int", "k=1", "blank"},
    };
    k.w->SelectTable("h", "main");
    for (const Case& c : cases) {
        k.run("SELECT k, v FROM h ORDER BY v");
        k.answers = {MessgAnswer::Yes()};
        // The row is found through v, because the values of k may look the same in the grid.
        RightClick(k, 1, Row(k, "v", c.value));
        Trigger(k.w->mnuRowActions1, "Remove this Row");
        // The question has to show the key as an SQL literal: quotes tell '1' from 1, and the line
        // feed must not have become a blank.
        EXPECT_EQ(k.questions().last(),
                  QString("Delete current Row...Permanently remove Row with key values \"%1\" now?").arg(c.question));
        EXPECT_EQ(k.status(), "Success: Row removed.") << c.value;
        EXPECT_EQ(k.read("SELECT group_concat(v, ' ') FROM (SELECT v FROM h ORDER BY v)"), QString(c.left) + "\r\n");
    }

    k.w->SelectTable("sj", "main");
    // Gives one row, id 1 from a and the name "two" from b. An edit that took id 1 as the key of
    // the name would overwrite "one".
    k.run("SELECT a.id, b.name FROM sj a JOIN sj b ON b.id = a.id + 1");
    RightClick(k, 1, 1);
    EXPECT_FALSE(k.w->mnuCellValueActions1->isEnabled());
    EXPECT_FALSE(k.w->mnuRowActions1->isEnabled());
    // An answer is ready in case the edit does open, so a wrong write would show in the names read
    // next.
    k.inputs = {"changed"};
    Key(k, 1, 1, Qt::Key_Return);
    EXPECT_EQ(k.read("SELECT name FROM sj ORDER BY id"), "one\r\ntwo\r\n");

    // SQLite folds the case of ASCII letters only, so these are two tables. The selected table is
    // not the one the query reads, and the actions must stay off.
    k.w->SelectTable("É", "main");
    k.run("SELECT id, n FROM \"é\"");
    RightClick(k, 1, 1);
    EXPECT_FALSE(k.w->mnuCellValueActions1->isEnabled());
    EXPECT_FALSE(k.w->mnuRowActions1->isEnabled());
    k.w->SelectTable("é", "main");
    k.run("SELECT id, n FROM \"é\"");
    k.inputs = {"edited"};
    Key(k, 1, 1, Qt::Key_Return);
    EXPECT_EQ(k.status(), "Value for \"n\" Updated to: 'edited'");
    // Both tables have a row with id 1, so the second value proves that the edit didn't land in
    // the other table.
    EXPECT_EQ(k.read("SELECT n FROM \"é\" UNION ALL SELECT n FROM \"É\""), "edited\r\ncapital\r\n");
}
