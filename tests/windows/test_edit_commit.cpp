// The value editor on a real connection: the load, the script of typed changes, the commit,
// each read back through a second connection.
#include "KvdEditTrack.h"
#include "StdSQLite3.h"

#include <gtest/gtest.h>
#include <QProcess>

#include "SQLiteTestUtil.h"

using namespace KvdEditTrack;

namespace {

// Fixture for one test: a new database file, the editor's connection and tracker, and ports that
// count reloads and record notices. The port lambdas capture `this`, so an EditDB must stay where
// it was built; a copy's ports would still write to the first object. The members above the
// constructor are ready before its body runs, so `path` is set when Open uses it.
struct EditDB {
    QString path = NewDBPath(QStringLiteral("edit"));
    TSQLite3Database db;
    TEditorTrack track;
    TEditLoadResult load;
    int reloads = 0;
    QStringList notices;
    TEditPorts ports;

    // Uses EXPECT and not ASSERT, because gtest's ASSERT macros return from the function, which a
    // constructor does not allow. A failed open is therefore reported while the rest of the test
    // still runs.
    explicit EditDB(const char* setup)
    {
        EXPECT_TRUE(db.Open(path, 0, false, false, false)) << db.LastError().toStdString();
        RawExec(db, setup);
        ports.Reload = [this] { ++reloads; };
        // A notice is kept as heading, message and seconds joined by '|', so that a test can
        // compare all three in one string.
        ports.Notice = [this](const QString& h, const QString& m, int secs) {
            notices << h + u'|' + m + u'|' + QString::number(secs);
        };
    }
    bool loadTable(const QString& table, const QString& schema = QString(), const QString& where = QString(),
                   QList<QStringList> room = {})
    {
        // LoadEditValues gets no table argument; it reads the table from `track.cur`, so this must
        // be set before the call. `room` hands over grid rows of an earlier load and is empty in
        // most tests.
        track.cur = {schema, table};
        load = LoadEditValues(db, track, where, QStringLiteral("1 LIMIT 200"), ports, std::move(room));
        return load.Ok;
    }
    // Types into a column by name, as a user would in the grid. Only columns in EditFields can be
    // reached, so a BLOB column, which the loads here leave out, ends in the failure below.
    void type(const char* col, int row, const QString& text)
    {
        for (int i = 0; i < track.EditFields.size(); ++i)
            if (track.EditFields[i].Name == QLatin1String(col)) {
                // Grid column 0 holds the row label, so field i stands in column i + 1. Rows count
                // from 1 because row 0 is the header.
                SetCellText(track, i + 1, row, text);
                return;
            }
        ADD_FAILURE() << "no column " << col;
    }
    // Runs the text of the query box as given, which need not match what the tracker holds. The
    // overload below builds that text from the tracker first.
    TEditCommitResult commit(const QString& box) { return CommitEditScript(db, track, box, ports); }
    TEditCommitResult commit() { return commit(BuildEditScript(track)); }
    // The rows of SQL as a second connection reads them.
    QString readBack(const QString& sql, const QString& file = QString())
    {
        // A separate connection sees only what has been committed. Reading through `db` would also
        // show changes still pending in its own transaction and so prove less.
        TSQLite3Database other;
        EXPECT_TRUE(other.Open(file.isEmpty() ? path : file, 0, false, true, false));
        return CSV(other, sql);
    }
};

// Each row has something that is easily lost: row 1 a CR LF in `note` and a blob, row 2 a real
// that needs 17 digits, row 4 NULLs in all columns that follow `qty`. `tag` has a default that an
// added row should receive.
const char* kRealUse =
    "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT NOT NULL DEFAULT 'anon', qty INTEGER, price REAL, note TEXT,"
    " pic BLOB, tag TEXT DEFAULT 'new');"
    "INSERT INTO t VALUES (1,'Ann',5,2.5,'a'||char(13,10)||'b',x'CAFE','x'), (2,'Bob',8,0.1+0.2,NULL,NULL,'y'),"
    " (3,'Cy',7,1.0,'c',NULL,'z'), (4,'Dee',1,NULL,NULL,NULL,NULL);";

TEST(EditCommit, RealUseEndToEnd)
{
    EditDB e(kRealUse);
    ASSERT_TRUE(e.loadTable("t"));
    EXPECT_EQ(e.load.Status, "Editor values loaded.");
    EXPECT_EQ(e.load.Where, "1 LIMIT 200");
    ASSERT_EQ(e.load.Cells.size(), 5);
    // `pic` is missing from the header: the BLOB column is not offered for editing, yet its
    // content must survive the commit, which the hex(pic) check below covers.
    EXPECT_EQ(e.load.Cells[0], (QStringList{"Row", "id", "name", "qty", "price", "note", "tag"}));
    // CR and LF each become one blank in the grid, so the loaded 'a', CR, LF, 'b' shows as "a  b"
    // with two blanks.
    EXPECT_EQ(e.load.Cells[1], (QStringList{"1", "1", "Ann", "5", "2.5", "a  b", "x"}));
    // The stored value is 0.30000000000000004; the grid shortens it to 0.3. The value in the
    // database must not be replaced by the shorter form.
    EXPECT_EQ(e.load.Cells[2], (QStringList{"2", "2", "Bob", "8", "0.3", "NULL", "y"}));
    EXPECT_EQ(e.load.Cells[4][0], "4");
    EXPECT_EQ(e.track.edt.Table, "t");
    EXPECT_EQ(e.track.edt.Schema, "");

    e.type("name", 1, "O'Neil");
    e.type("qty", 2, "null");
    // Text that is no number is accepted in a REAL column. It goes into the script quoted, and
    // SQLite's REAL affinity leaves it as text, as typeof(price) confirms below.
    e.type("price", 3, "n/a");
    const int row = AddEditRow(e.track);
    ASSERT_EQ(row, 5);
    e.type("name", row, "Eve");
    e.type("qty", row, "3");
    EXPECT_EQ(DeleteEditRow(e.track, 4), TEditRowAction::Marked);
    EXPECT_EQ(EditRowLabel(e.track, 4), "Deleted");
    const QString script = BuildEditScript(e.track);
    // Inserts come first, then updates, then deletes, with an empty line between groups. `tag` is
    // absent from the INSERT because its default was not touched, so SQLite fills it in. Each
    // UPDATE repeats the loaded value of the edited cell, so it finds no row if that cell has
    // changed since.
    EXPECT_EQ(script, "INSERT INTO t(id,name,qty,price,note) VALUES (NULL,'Eve',3,NULL,NULL); \r\n\r\n"
                      "UPDATE t SET name = 'O''Neil' WHERE id = 1 AND name IS 'Ann'; \r\n"
                      "UPDATE t SET qty = NULL WHERE id = 2 AND qty IS 8; \r\n"
                      "UPDATE t SET price = 'n/a' WHERE id = 3 AND price IS 1.0; \r\n\r\n"
                      "DELETE FROM t WHERE id = 4; \r\n");

    const TEditCommitResult c = e.commit(script);
    // One INSERT, three UPDATEs and one DELETE make the 5.
    EXPECT_EQ(c.Status, "Success - 5 updates succeeded");
    EXPECT_EQ(c.BoxText, "");
    EXPECT_EQ(e.reloads, 1);
    EXPECT_TRUE(e.notices.isEmpty());
    // Only `name` was in the SET part, so the line break and the blob are still as inserted,
    // although the grid showed the first as blanks and the second not at all.
    EXPECT_EQ(e.readBack("SELECT name, note = 'a'||char(13,10)||'b', hex(pic) FROM t WHERE id = 1"),
              "O'Neil,1,CAFE\r\n");
    // Compares with the full 0.1+0.2: writing back the shown 0.3 would make this 0.
    EXPECT_EQ(e.readBack("SELECT qty IS NULL, price = 0.1+0.2 FROM t WHERE id = 2"), "1,1\r\n");
    EXPECT_EQ(e.readBack("SELECT price, typeof(price) FROM t WHERE id = 3"), "n/a,text\r\n");
    // The new row gets id 5 because the INSERT runs while row 4 still exists, and SQLite takes the
    // largest rowid plus one. With the DELETE first it would have been 4.
    EXPECT_EQ(e.readBack("SELECT name, qty, price IS NULL, note IS NULL, tag FROM t WHERE id = 5"),
              "Eve,3,1,1,new\r\n");
    EXPECT_EQ(e.readBack("SELECT count(*) FROM t WHERE id = 4"), "0\r\n");
}

// Two different keys, 0.30000000000000004 and 0.3, show the same digits. The WHERE has to use the
// loaded value, as the shown one would point at the other row.
TEST(EditAddressing, RealKeyBeyondItsShownDigits)
{
    EditDB e("CREATE TABLE r(k REAL PRIMARY KEY, v TEXT); INSERT INTO r VALUES (0.1+0.2, 'old'), (0.3, 'other');");
    ASSERT_TRUE(e.loadTable("r"));
    EXPECT_EQ(e.load.Cells[1][1], "0.3");
    e.type("v", 1, "w");
    EXPECT_EQ(e.commit().Status, "Success - one update succeeded");
    // 0.3 sorts before 0.30000000000000004, so the untouched row comes first and the edited one
    // second.
    EXPECT_EQ(e.readBack("SELECT v FROM r ORDER BY k"), "other\r\nw\r\n");
}

// A line break in a key is shown as a blank, which makes it look like the other row's key. The
// UPDATE must look for the key as loaded, not as displayed.
TEST(EditAddressing, TextKeyWithLineBreak)
{
    EditDB e("CREATE TABLE s(k TEXT PRIMARY KEY, v TEXT);"
             "INSERT INTO s VALUES ('a'||char(10)||'b', 'p'), ('a b', 'q');");
    ASSERT_TRUE(e.loadTable("s"));
    // both keys show as "a b"
    EXPECT_EQ(e.load.Cells, (QList<QStringList>{{"Row", "k", "v"}, {"1", "a b", "p"}, {"2", "a b", "q"}}));
    e.type("v", 1, "w");
    EXPECT_EQ(e.commit().Status, "Success - one update succeeded");
    EXPECT_EQ(e.readBack("SELECT v FROM s ORDER BY v"), "q\r\nw\r\n");
    // The row whose key really contains a blank still has its own value.
    EXPECT_EQ(e.readBack("SELECT v FROM s WHERE k = 'a b'"), "q\r\n");
}

TEST(EditAddressing, TextKeyInAUtf16Database)
{
    EditDB e("PRAGMA encoding = 'UTF-16le'; CREATE TABLE s(k TEXT PRIMARY KEY, v TEXT);"
             "INSERT INTO s VALUES ('K\u00e4se', 'p'), ('x', 'q');");
    ASSERT_TRUE(e.loadTable("s"));
    EXPECT_EQ(e.load.Cells[1], (QStringList{"1", "K\u00e4se", "p"}));
    e.type("v", 1, "w");
    EXPECT_EQ(BuildEditScript(e.track), "UPDATE s SET v = 'w' WHERE k = 'K\u00e4se' AND v IS 'p'; \r\n");
    EXPECT_EQ(e.commit().Status, "Success - one update succeeded");
    // 'K' sorts before 'x', so the edited row comes first.
    EXPECT_EQ(e.readBack("SELECT v FROM s ORDER BY k"), "w\r\nq\r\n");
}

// The key is (a, b), but `b` has no declared type and is not loaded. With `a` alone, WHERE a = 1
// would match both rows, so the load leaves KeyFields empty and the rows can be seen but not
// changed.
TEST(EditAddressing, KeyWithAnUntypedColumnIsNotEditable)
{
    // Runs once as a rowid table and once WITHOUT ROWID. Even where a rowid exists, the load does
    // not fall back to it when the declared key cannot be used.
    for (const char* tail : {")", ") WITHOUT ROWID"}) {
        const QByteArray setup = QByteArray("CREATE TABLE c(a INTEGER, b, v TEXT, PRIMARY KEY(a,b)") + tail +
                                 ";INSERT INTO c VALUES (1,'x','p'), (1,'y','q');";
        // `setup` must outlive this call, since constData() points into it.
        EditDB e(setup.constData());
        ASSERT_TRUE(e.loadTable("c")) << tail;
        EXPECT_EQ(e.load.Cells, (QList<QStringList>{{"Row", "a", "v"}, {"1", "1", "p"}, {"2", "1", "q"}})) << tail;
        EXPECT_TRUE(e.track.KeyFields.isEmpty());
        EXPECT_EQ(DeleteEditRow(e.track, 1), TEditRowAction::None);
        // The typing itself raises no error; without a key field it just leads to no statement, so
        // the commit finds nothing to do.
        e.type("v", 1, "w");
        EXPECT_EQ(BuildEditScript(e.track), "");
        EXPECT_EQ(e.commit().Status, "No items to update...");
        EXPECT_EQ(e.readBack("SELECT b, v FROM c ORDER BY b"), "x,p\r\ny,q\r\n") << tail;
    }
}

// Both schemas have a table `t` with different columns. A statement without the schema prefix
// would reach main's `t`.
TEST(EditAddressing, AttachedSchemaBesideMain)
{
    const QString auxPath = NewDBPath(QStringLiteral("editaux"));
    EditDB e("CREATE TABLE t(x, y); INSERT INTO t VALUES (1, 2);");
    // ATTACH belongs to one connection, so it has to run on `e.db`, the one that loads and
    // commits.
    RawExec(e.db, ("ATTACH '" + auxPath.toUtf8() + "' AS aux;"
                   "CREATE TABLE aux.t(k INTEGER PRIMARY KEY, v TEXT); INSERT INTO aux.t VALUES (1, 'old');")
                      .constData());
    ASSERT_TRUE(e.loadTable("t", "aux"));
    EXPECT_EQ(e.load.Cells, (QList<QStringList>{{"Row", "k", "v"}, {"1", "1", "old"}}));
    // The tracker keeps the schema as a ready prefix with its dot, empty for a table given without
    // a schema, so it can be put straight before the table name.
    EXPECT_EQ(e.track.edt.Schema, "aux.");
    e.type("v", 1, "w");
    EXPECT_EQ(e.commit().Status, "Success - one update succeeded");
    // The second connection has nothing attached; it opens the auxiliary file directly, where the
    // table is plain `t`.
    EXPECT_EQ(e.readBack("SELECT k, v FROM t", auxPath), "1,w\r\n");
    EXPECT_EQ(e.readBack("SELECT x, y FROM t"), "1,2\r\n");
}

// One of two edited rows vanishes between load and commit. The edit of the row that is still there
// must not go in alone.
TEST(EditAddressing, RowDeletedByAnotherConnection)
{
    EditDB e("CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT); INSERT INTO t VALUES (1, 'a'), (2, 'b');");
    ASSERT_TRUE(e.loadTable("t"));
    {
        // The inner scope closes the second connection before the commit starts.
        TSQLite3Database other;
        ASSERT_TRUE(other.Open(e.path, 0, false, true, false));
        ASSERT_TRUE(other.Execute("DELETE FROM t WHERE id = 2"));
    }
    // Row 2 is typed before row 1, yet the box lists row 1 first: statements follow the row order,
    // not the order of typing.
    e.type("v", 2, "w");
    e.type("v", 1, "z");
    const TEditCommitResult c = e.commit();
    // The UPDATE of row 1 had found its row, but it was rolled back along with the failed one, so
    // it does not count as a success.
    EXPECT_EQ(c.Status, "Error: One update failed and no updates succeeded");
    EXPECT_EQ(c.BoxText, "UPDATE t SET v = 'z' WHERE id = 1 AND v IS 'a';\r\n\r\n"
                         "  -- Item failed: Changed 0 rows instead of 1: the row changed since it was loaded\r\n"
                         "UPDATE t SET v = 'w' WHERE id = 2 AND v IS 'b';\r\n\r\n");
    EXPECT_EQ(e.readBack("SELECT id, v FROM t"), "1,a\r\n");
}

// Another process changed a cell after the load: the UPDATE that would write over it finds no
// row and the commit writes nothing; a cell of the row that was not edited here stays theirs.
TEST(EditAddressing, RowChangedByAnotherProcessSinceTheLoad)
{
    // Row 1 has edits in `a` and `b` while the other process changes its `c`; row 2 is edited in
    // the very cell the other process changes. Only row 2 is a conflict.
    EditDB e("CREATE TABLE t(id INTEGER PRIMARY KEY, a TEXT, b REAL, c INTEGER);"
             "INSERT INTO t VALUES (1, 'a1', 0.1 + 0.2, 5), (2, 'a2', 1.5, NULL);");
    ASSERT_TRUE(e.loadTable("t"));
    e.type("a", 1, "mine-a1");
    e.type("b", 1, "2");
    e.type("a", 2, "mine-a2");
    // The conditions name only the edited cells, so `c` does not appear. The old value of `b` is
    // written with 17 digits, because 0.3 would not equal the stored real and the row would not be
    // found.
    EXPECT_EQ(BuildEditScript(e.track),
              "UPDATE t SET a = 'mine-a1', b = 2 WHERE id = 1 AND a IS 'a1' AND b IS 0.30000000000000004; \r\n"
              "UPDATE t SET a = 'mine-a2' WHERE id = 2 AND a IS 'a2'; \r\n");
    // Runs the sqlite3 command line tool, which must be on the PATH, to have a writer outside this
    // process. A failed ASSERT in here leaves only the lambda; the test itself goes on.
    auto shell = [&](const QString& sql) {
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {e.path, sql});
        ASSERT_TRUE(p.waitForFinished(30000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    };
    shell("UPDATE t SET a = 'theirs-a2' WHERE id = 2; UPDATE t SET c = 6 WHERE id = 1;");
    const TEditCommitResult c = e.commit();
    EXPECT_EQ(c.Status, "Error: One update failed and no updates succeeded");
    EXPECT_EQ(c.BoxText, "UPDATE t SET a = 'mine-a1', b = 2 WHERE id = 1 AND a IS 'a1' AND b IS 0.30000000000000004;"
                         "\r\n\r\n"
                         "  -- Item failed: Changed 0 rows instead of 1: the row changed since it was loaded\r\n"
                         "UPDATE t SET a = 'mine-a2' WHERE id = 2 AND a IS 'a2';\r\n\r\n");
    // Row 1 has the other process's 6 in `c` and neither of the edits made here, although its own
    // UPDATE matched. Row 2 keeps the other process's text.
    const QString before = "1,text6131,real,integer,6\r\n2,text7468656972732D6132,real,null,NULL\r\n";
    EXPECT_EQ(e.readBack("SELECT id, typeof(a) || hex(a), typeof(b), typeof(c), c FROM t"), before);

    // loaded again, the same edits go in; the other process's cell of row 1 stays
    ASSERT_TRUE(e.loadTable("t"));
    // The second load took in the other process's values as the old ones, so the condition for row
    // 2 now matches and both rows go through.
    e.type("a", 1, "mine-a1");
    e.type("b", 1, "2");
    e.type("a", 2, "mine-a2");
    EXPECT_EQ(e.commit().Status, "Success - 2 updates succeeded");
    // The typed 2 is stored as 2.0 because `b` has REAL affinity.
    EXPECT_EQ(e.readBack("SELECT id, a, typeof(b) || b, c FROM t"), "1,mine-a1,real2.0,6\r\n2,mine-a2,real1.5,NULL\r\n");
}

// The cell keeps the loaded text exactly: line breaks and outer blanks stay, and a cell typed
// back to its loaded value is not written.
TEST(EditCommit, TextKeptAsLoadedAndTyped)
{
    // Covers LF, outer blanks, CR LF and a value that is changed and then restored, one row for
    // each.
    EditDB e("CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT, n INTEGER);"
             "INSERT INTO t VALUES (1, 'x'||char(10)||'y', 1), (2, '  padded  ', 2), (3, 'a'||char(13,10)||'b', 3),"
             " (4, ' same ', 4);");
    ASSERT_TRUE(e.loadTable("t"));
    // the grid shows line breaks as blanks; the cell's own text keeps them
    EXPECT_EQ(e.load.Cells[1], (QStringList{"1", "1", "x y", "1"}));
    EXPECT_EQ(e.load.Cells[2], (QStringList{"2", "2", "  padded  ", "2"}));
    // EditCellText returns the cell's real text, not the grid's form. An editor filled from the
    // grid would turn the line break into a blank on the next change.
    EXPECT_EQ(EditCellText(e.track, 2, 1), "x\ny");
    EXPECT_EQ(EditCellText(e.track, 2, 3), "a\r\nb");
    e.type("v", 1, "x\ny!");
    e.type("v", 2, "  padded  !");
    e.type("v", 3, "a\r\nb\r\nc");
    e.type("v", 4, "other");
    e.type("v", 4, " same ");
    // 4.0 equals the loaded integer 4 as a number, so this cell is not written either and row 4
    // gives no statement at all.
    e.type("n", 4, "4.0");
    // The grid form is made anew from the typed text: each CR LF again gives two blanks.
    EXPECT_EQ(EditRowCells(e.track, 3), (QStringList{"3", "3", "a  b  c", "3"}));
    EXPECT_EQ(BuildEditScript(e.track), "UPDATE t SET v = 'x\ny!' WHERE id = 1 AND v IS 'x\ny'; \r\n"
                                        "UPDATE t SET v = '  padded  !' WHERE id = 2 AND v IS '  padded  '; \r\n"
                                        "UPDATE t SET v = 'a\r\nb\r\nc' WHERE id = 3 AND v IS 'a\r\nb'; \r\n");
    EXPECT_EQ(e.commit().Status, "Success - 3 updates succeeded");
    // Compares bytes by hex(), since a lost CR or blank would be hard to see in plain output. The
    // typeof() of `n` shows that row 4 still holds an integer after "4.0" was typed.
    EXPECT_EQ(e.readBack("SELECT id, typeof(v) || hex(v), typeof(n) || n FROM t"),
              "1,text780A7921,integer1\r\n2,text2020706164646564202021,integer2\r\n"
              "3,text610D0A620D0A63,integer3\r\n4,text2073616D6520,integer4\r\n");
}

// Untouched columns with a declared default are left out of the INSERT so that SQLite evaluates
// the default itself. Sent as a quoted string, current_timestamp would be stored as that word.
TEST(EditCommit, DefaultsLeftToSQLite)
{
    EditDB e("CREATE TABLE d(id INTEGER PRIMARY KEY, a TEXT DEFAULT 'abc', b TEXT NOT NULL DEFAULT 'x',"
             " c INT DEFAULT 5, e TEXT DEFAULT current_timestamp, f INT NOT NULL, g TEXT);");
    ASSERT_TRUE(e.loadTable("d"));
    const int row = AddEditRow(e.track);
    // A new row shows each default as the table declares it, quotes included. `f` is NOT NULL
    // without a default and starts at 0; `id` and `g` have none either and start at NULL.
    EXPECT_EQ(EditRowCells(e.track, row),
              (QStringList{"New", "NULL", "'abc'", "'x'", "5", "current_timestamp", "0", "NULL"}));
    EXPECT_EQ(BuildEditScript(e.track), "INSERT INTO d(id,f,g) VALUES (NULL,0,NULL); \r\n");
    EXPECT_EQ(e.commit().Status, "Success - one update succeeded");
    // The time differs on each run, so only its shape is checked: a date, a blank and something
    // after it.
    EXPECT_EQ(e.readBack("SELECT a, b, c, e GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] *', f FROM d"),
              "abc,x,5,1,0\r\n");

    // an emptied NOT NULL cell is written NULL, and SQLite refuses it
    ASSERT_TRUE(e.loadTable("d"));
    // AddEditRow runs first, as an argument, and returns the row to type into. In a number column
    // an empty text stands for NULL, not for 0.
    e.type("f", AddEditRow(e.track), "");
    EXPECT_EQ(BuildEditScript(e.track), "INSERT INTO d(id,f,g) VALUES (NULL,NULL,NULL); \r\n");
    const TEditCommitResult c = e.commit();
    EXPECT_EQ(c.Status, "Error: One update failed and no updates succeeded");
    // The reason is put before the failed statement as an SQL comment, so the whole box can be run
    // again without removing it.
    EXPECT_EQ(c.BoxText, "  -- Item failed: DB Error: NOT NULL constraint failed: d.f\r\n"
                         "INSERT INTO d(id,f,g) VALUES (NULL,NULL,NULL);\r\n\r\n");
    EXPECT_EQ(e.readBack("SELECT count(*) FROM d"), "1\r\n");
}

// A failed commit gives its statements back in the box; a correction made there must run even
// though a reload has cleared the tracker's own changes.
TEST(EditCommit, CheckFailureThenFixInTheBox)
{
    EditDB e("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, qty INTEGER CHECK(qty >= 0));"
             "INSERT INTO t VALUES (1, 'Ann', 5), (2, 'Bob', 8);");
    ASSERT_TRUE(e.loadTable("t"));
    e.type("name", 1, "Zed");
    e.type("qty", 2, "-1");
    const TEditCommitResult c = e.commit();
    // The first UPDATE was valid and did run, but it was undone with the failing one, so Succeeded
    // is 0 and not 1.
    EXPECT_EQ(c.Failed, 1);
    EXPECT_EQ(c.Succeeded, 0);
    EXPECT_EQ(c.Status, "Error: One update failed and no updates succeeded");
    const QString box = "UPDATE t SET name = 'Zed' WHERE id = 1 AND name IS 'Ann';\r\n\r\n"
                        "  -- Item failed: DB Error: CHECK constraint failed: qty >= 0\r\n"
                        "UPDATE t SET qty = -1 WHERE id = 2 AND qty IS 8;\r\n\r\n";
    EXPECT_EQ(c.BoxText, box);
    // A single notice covers the whole failed commit; its last field, 20, is the number of seconds
    // passed to the port.
    ASSERT_EQ(e.notices.size(), 1);
    EXPECT_EQ(e.notices[0],
              "Error updating Table|There was an Error during the previous updates.\r\r"
              "The errors and Queries are shown in the Editor's query box. You may:\r"
              " - Copy them to edit/execute elsewhere, \r"
              " - Edit/fix them inside the same Query box and try to commit again, or \r"
              " - Discard them by Refreshing the Editor.|20");
    EXPECT_EQ(e.readBack("SELECT name, qty FROM t ORDER BY id"), "Ann,5\r\nBob,8\r\n");

    // the box's own text runs after the reload
    ASSERT_TRUE(e.loadTable("t"));
    // Only the assignment matches "qty = -1"; the failure note has "qty >= 0" and stays in the
    // text, where it is skipped as a comment.
    QString fixed = c.BoxText;
    fixed.replace("qty = -1", "qty = 1");
    // The reloaded tracker holds no changes, so both updates can only come from the box. Their
    // conditions still match because the failed commit wrote nothing.
    const TEditCommitResult again = e.commit(fixed);
    EXPECT_EQ(again.Status, "Success - 2 updates succeeded");
    EXPECT_EQ(again.BoxText, "");
    EXPECT_EQ(e.readBack("SELECT name, qty FROM t ORDER BY id"), "Zed,5\r\nBob,1\r\n");
}

// Free text in the box follows the same rule as a generated script: a statement that writes must
// change exactly one row, and one failure undoes everything before it.
TEST(EditCommit, BoxTextIsAllOrNothing)
{
    EditDB e("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO t VALUES (1, 'a'), (2, 'b');");
    ASSERT_TRUE(e.loadTable("t"));
    // `failure` is what must follow "Item failed: ". In the first case the UPDATE changes one row
    // and passes, then the DELETE hits two, so both are undone. COMMIT is refused because it would
    // make the earlier UPDATE permanent. UPDATE OR ROLLBACK makes SQLite itself end the
    // transaction when id 2 collides, so the clean-up has to cope with a savepoint that is already
    // gone.
    struct Case {
        const char* box;
        const char* failure;
    } cases[] = {
        {"UPDATE t SET name = 'x' WHERE id = 1;\r\nDELETE FROM t;", "Changed 2 rows instead of 1"},
        {"UPDATE t SET name = 'x' WHERE id = 1;\r\nCOMMIT;", "Not run: the changes are committed in one transaction."},
        {"UPDATE t SET name = 'x' WHERE id = 1;\r\nUPDATE OR ROLLBACK t SET id = 2 WHERE id = 1;",
         "DB Error: UNIQUE constraint failed: t.id"},
        {"/* c */ DELETE FROM t WHERE id = 9;", "Changed 0 rows instead of 1"},
        // every statement that writes counts, whatever its first word
        {"WITH x AS (SELECT 1) DELETE FROM t;", "Changed 2 rows instead of 1"},
        {"WITH x(k) AS (SELECT 1) UPDATE t SET name = 'y' WHERE id >= (SELECT k FROM x);", "Changed 2 rows instead of 1"},
        {"REPLACE INTO t VALUES (3, 'c'), (4, 'd');", "Changed 2 rows instead of 1"},
        {"CREATE TABLE z(a);", "Changed 0 rows instead of 1"},
    };
    // All cases share one database, so each depends on the ones before having left both rows as
    // they were.
    for (const Case& c : cases) {
        const TEditCommitResult r = e.commit(c.box);
        EXPECT_EQ(r.Status, "Error: One update failed and no updates succeeded") << c.box;
        EXPECT_TRUE(r.BoxText.contains(QStringLiteral("  -- Item failed: ") + c.failure + "\r\n")) << r.BoxText;
        EXPECT_EQ(e.readBack("SELECT id, name FROM t ORDER BY id"), "1,a\r\n2,b\r\n") << c.box;
        // Nonzero means no transaction is open. A savepoint left behind would hold a lock and make
        // the next case run nested.
        EXPECT_TRUE(sqlite3_get_autocommit(e.db.Handle())) << c.box;
    }
    // A box with nothing but a comment contains no statement, which is not an error.
    EXPECT_EQ(e.commit("  -- nothing\r\n").Status, "No items to update...");
    // The refused CREATE TABLE was rolled back too, so the schema has no trace of it.
    EXPECT_EQ(e.readBack("SELECT count(*) FROM sqlite_master WHERE name = 'z'"), "0\r\n");
    // a query writes nothing; a WITH that changes one row goes in
    EXPECT_EQ(e.commit("SELECT 1; WITH x(k) AS (SELECT 2) UPDATE t SET name = 'w' WHERE id IN x;").Status,
              "Success - 2 updates succeeded");
    EXPECT_EQ(e.readBack("SELECT id, name FROM t ORDER BY id"), "1,a\r\n2,w\r\n");

    // inside a transaction the user opened, the commit nests and leaves it open
    ASSERT_TRUE(e.db.BeginTransaction());
    EXPECT_EQ(e.commit("UPDATE t SET name = 'x' WHERE id = 1;").Status, "Success - one update succeeded");
    // Zero means the outer transaction is still open: releasing a nested savepoint does not commit
    // it.
    EXPECT_FALSE(sqlite3_get_autocommit(e.db.Handle()));
    // Rolling back the outer transaction also takes away what the editor reported as a success, so
    // the name is 'a' again.
    ASSERT_TRUE(e.db.Rollback());
    EXPECT_EQ(e.readBack("SELECT name FROM t WHERE id = 1"), "a\r\n");
}

// All statements can pass and the commit still fail at its last step. That failure must be
// reported and rolled back like any other.
TEST(EditCommit, FailureAtTheEndRollsBack)
{
    // a deferred foreign key is checked only when the savepoint commits
    EditDB e("PRAGMA foreign_keys = ON; CREATE TABLE p(id INTEGER PRIMARY KEY);"
             "CREATE TABLE c(id INTEGER PRIMARY KEY, pid INTEGER REFERENCES p(id) DEFERRABLE INITIALLY DEFERRED);"
             "INSERT INTO p VALUES (1); INSERT INTO c VALUES (1, 1);");
    ASSERT_TRUE(e.loadTable("c"));
    // No parent row has id 9, but the deferred constraint lets the UPDATE itself through.
    e.type("pid", 1, "9");
    const TEditCommitResult r = e.commit();
    EXPECT_EQ(r.Status, "Error: One update failed and no updates succeeded");
    // The UPDATE carries no failure note because it worked; the note stands before the RELEASE,
    // the step that SQLite refused.
    EXPECT_EQ(r.BoxText, "UPDATE c SET pid = 9 WHERE id = 1 AND pid IS 1;\r\n\r\n"
                         "  -- Item failed: DB Error: FOREIGN KEY constraint failed\r\nRELEASE lodestaff_edit;\r\n\r\n");
    // After a refused RELEASE the savepoint stays open in SQLite, so it takes an explicit rollback
    // to get back to autocommit.
    EXPECT_TRUE(sqlite3_get_autocommit(e.db.Handle()));
    EXPECT_EQ(e.readBack("SELECT pid FROM c"), "1\r\n");
}

TEST(EditLoad, FailuresAndTheRowidKey)
{
    EditDB e("CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT); INSERT INTO t VALUES (1, 'a');"
             "CREATE VIEW v AS SELECT 1 AS a; CREATE TABLE n(a TEXT, b BLOB); INSERT INTO n VALUES ('p', x'00');");
    // An unknown column makes the load's query fail. The tracker must then be empty, or later
    // edits could be addressed with the fields of a half-finished load.
    EXPECT_FALSE(e.loadTable("t", QString(), "zz = 1"));
    EXPECT_EQ(e.load.Status, "Error loading Editor values: DB Error: no such column: zz");
    EXPECT_TRUE(e.track.edt.Table.isEmpty());
    EXPECT_TRUE(e.track.EditFields.isEmpty());

    // The condition is pasted into the SELECT, so a semicolon would start a second statement. The
    // load refuses it, gives the leftover text as the error, and the row count shows that it did
    // not run.
    EXPECT_FALSE(e.loadTable("t", QString(), "1; DELETE FROM t"));
    EXPECT_EQ(e.load.Status, "Error loading Editor values: DB Error: DELETE FROM t");
    EXPECT_EQ(e.readBack("SELECT count(*) FROM t"), "1\r\n");

    EXPECT_FALSE(e.loadTable("v"));
    // a view gives no rowid: the word is the load's own, not an earlier failure's
    EXPECT_EQ(e.load.Status, "Error: Could not read Table schema: ");
    EXPECT_FALSE(e.loadTable(""));
    EXPECT_EQ(e.load.Status, "Error: This is not an Editable Table.");

    // A condition of blanks only is replaced by the default passed in loadTable.
    ASSERT_TRUE(e.loadTable("n", QString(), "  "));
    EXPECT_EQ(e.load.Where, "1 LIMIT 200");
    // `n` declares no key, so the load adds a field for the rowid. It serves to find the row and
    // is not a grid column, as the header shows.
    ASSERT_EQ(e.track.KeyFields.size(), 1);
    EXPECT_TRUE(e.track.KeyFields[0].isRowID);
    EXPECT_EQ(e.load.Cells, (QList<QStringList>{{"Row", "a"}, {"1", "p"}}));
    e.type("a", 1, "q");
    // The rowid is quoted and compared with the loaded number, next to the usual check of the
    // edited cell's old value.
    EXPECT_EQ(BuildEditScript(e.track), "UPDATE n SET a = 'q' WHERE \"rowid\" = 1 AND a IS 'p'; \r\n");
    EXPECT_EQ(e.commit().Status, "Success - one update succeeded");
    EXPECT_EQ(e.readBack("SELECT a, hex(b) FROM n"), "q,00\r\n");
}

// A table without a declared key is edited by its rowid from its first row on; a column that
// takes the name rowid leaves the next free name to the key.
TEST(EditLoad, KeylessTablesFromTheirFirstRow)
{
    EditDB e("CREATE TABLE k(a TEXT, b INTEGER); CREATE TABLE r(rowid TEXT, v TEXT);"
             "CREATE TABLE w(a TEXT PRIMARY KEY, b TEXT) WITHOUT ROWID;");
    // `key` is the name by which the load should address the rows, `script` the INSERT for one
    // added row with only its first column typed.
    struct Case {
        const char* table;
        const char* key;
        const char* script;
    } cases[] = {{"k", "rowid", "INSERT INTO k(a,b) VALUES ('x',NULL); \r\n"},
                 {"r", "_rowid_", "INSERT INTO r(\"rowid\",v) VALUES ('x',NULL); \r\n"},
                 {"w", "a", "INSERT INTO w(a,b) VALUES ('x',NULL); \r\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        ASSERT_TRUE(e.loadTable(c.table)) << e.load.Status.toStdString();
        // The key is known although the table has no rows yet; without it AddEditRow would refuse
        // to add the first one.
        EXPECT_EQ(e.track.Count(), 0);
        ASSERT_EQ(e.track.KeyFields.size(), 1);
        EXPECT_EQ(e.track.KeyFields[0].Name, c.key);
        SetCellText(e.track, 1, AddEditRow(e.track), "x");
        EXPECT_EQ(BuildEditScript(e.track), c.script);
        EXPECT_EQ(e.commit().Status, "Success - one update succeeded");
        // A reload is needed before the second edit: only then is the added row a loaded one with
        // a key, so that the change becomes an UPDATE.
        ASSERT_TRUE(e.loadTable(c.table));
        ASSERT_EQ(e.track.Count(), 1);
        SetCellText(e.track, 2, 1, "y");
        EXPECT_EQ(e.commit().Status, "Success - one update succeeded");
        // In `r` the plain word rowid means the declared TEXT column, not SQLite's row number.
        const QString first = QString(c.table) == "r" ? "rowid" : "a";
        // The count of 1 shows that the second commit updated the row and did not add another.
        // Changing column 2 must leave the first column as text 'x'.
        EXPECT_EQ(e.readBack(QString("SELECT count(*), typeof(%1) || %1 FROM %2").arg(first, c.table)), "1,textx\r\n");
    }
    // `_rowid_` still reaches the real row number, 1, while `rowid` gives the declared column's
    // 'x'.
    EXPECT_EQ(e.readBack("SELECT _rowid_, rowid, v FROM r"), "1,x,y\r\n");
}

// Added rows leave a key that is the rowid to SQLite, NOT NULL or not, also two in one commit;
// a key that is not the rowid starts at 0.
TEST(EditCommit, AddedRowsTakeTheirRowidFromSQLite)
{
    // Only `a` and `b` have a key that is the rowid. `c` says INT where SQLite wants exactly
    // INTEGER, `d` has no rowid, and PRIMARY KEY DESC in the column definition of `f` is SQLite's
    // documented exception. For those three a NULL key would break NOT NULL, so they start at 0.
    EditDB e("CREATE TABLE a(id INTEGER NOT NULL, v TEXT, CONSTRAINT pk_a PRIMARY KEY(id));"
             "CREATE TABLE b(id integer PRIMARY KEY NOT NULL, v TEXT);"
             "CREATE TABLE c(id INT PRIMARY KEY NOT NULL, v TEXT);"
             "CREATE TABLE d(id INTEGER NOT NULL PRIMARY KEY, v TEXT) WITHOUT ROWID;"
             "CREATE TABLE f(id INTEGER PRIMARY KEY DESC NOT NULL, v TEXT);"
             "INSERT INTO a VALUES (7, 'p'); INSERT INTO b VALUES (7, 'p');");
    struct Case {
        const char* table;
        const char* dflt;
    } cases[] = {{"a", "NULL"}, {"b", "NULL"}, {"c", "0"}, {"d", "0"}, {"f", "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        ASSERT_TRUE(e.loadTable(c.table));
        EXPECT_EQ(e.track.EditFields[0].ValDefault, c.dflt);
    }
    for (const char* table : {"a", "b"}) {
        ASSERT_TRUE(e.loadTable(table));
        // Both rows are added before the commit, so neither can be given a number in advance
        // without the risk of a clash.
        SetCellText(e.track, 2, AddEditRow(e.track), "q");
        SetCellText(e.track, 2, AddEditRow(e.track), "r");
        EXPECT_EQ(BuildEditScript(e.track), QString("INSERT INTO %1(id,v) VALUES (NULL,'q'); \r\n"
                                                    "INSERT INTO %1(id,v) VALUES (NULL,'r'); \r\n").arg(table));
        EXPECT_EQ(e.commit().Status, "Success - 2 updates succeeded");
        // SQLite counts on from the existing 7, giving 8 and 9 in the order of the INSERTs.
        EXPECT_EQ(e.readBack(QString("SELECT group_concat(id || v, '|') FROM %1").arg(table)), "7p|8q|9r\r\n");
    }
}

// Everything a load leaves in the tracker, field by field.
QStringList trackDump(const TEditorTrack& t)
{
    QStringList out;
    // Walks both lists through pointers, so the fields are not copied, and in a fixed order, so
    // two dumps can be compared line by line.
    for (const TEditFieldSpecs* fields : {&t.KeyFields, &t.EditFields}) {
        for (const TEditFieldSpec& f : *fields) {
            // The sizes come first so that records left over from a longer load show up as a
            // difference of their own.
            out << f.Name + u'|' + f.Affinity + u'|' + QString::number(f.Recs.size()) + u'|' +
                       QString::number(f.oldKeys.size());
            for (const TEditFieldItem& it : f.Recs)
                out << it.oldValinDB + u'|' + it.newValEdited + u'|' + QString::number(it.iChange) + u'|' +
                           QString::number(it.oldIsNull) + u'|' + QString::number(it.oldKind) + u'|' +
                           QString::number(it.oldReal) + u'|' + QString::fromUtf8(it.oldBytes.toHex());
            // Kind, Int, Real and Bytes are all written, including those the kind does not use, so
            // that a leftover in an unused member is caught as well.
            for (const TEditValue& v : f.oldKeys)
                out << QString::number(v.Kind) + u'|' + QString::number(v.Int) + u'|' + QString::number(v.Real) +
                           u'|' + QString::fromUtf8(v.Bytes.toHex());
        }
    }
    return out;
}

// A reload over an edited tracker, given the grid rows shown, leaves what a load into an empty
// one does.
TEST(EditLoad, ReloadLeavesNothingOfTheLastLoad)
{
    EditDB e("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, qty INTEGER, price REAL, pic BLOB);"
             "INSERT INTO t VALUES (1, 'Ann', 5, 2.5, x'01'), (2, 'Gr\u00fc'||char(13,10)||'n', NULL, 0.1+0.2, NULL),"
             " (3, NULL, -7, 1e300, NULL), (4, '', 0, -0.0, NULL), (5, 'Eve', 9, NULL, NULL);"
             "CREATE TABLE u(a TEXT, b INTEGER, c TEXT, PRIMARY KEY(b, a)); INSERT INTO u VALUES ('x', 1, 'p'), ('y', 2, NULL);");
    // The order matters: many rows, fewer, many again, then another table with a two-column key
    // and back. A load that reuses memory could keep surplus rows, fields or old values at each of
    // these changes.
    struct Case {
        const char* table;
        const char* where;
    } cases[] = {{"t", "1"}, {"t", "id <= 2"}, {"t", "1"}, {"u", "1"}, {"t", "id >= 4"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " WHERE " + c.where);
        // leave changes of every kind in the tracker first
        QList<QStringList> shown = std::move(e.load.Cells);
        // False in the first round, where nothing has been loaded and there are no rows to spoil.
        // Later each loaded set has at least two rows, so rows 1 and 2 exist.
        if (e.track.Editable()) {
            SetCellText(e.track, 1, 1, "changed");
            // `shown` is kept in step with the tracker as a grid would be: the added row at the
            // end and, since index 0 is the header, the deleted row at index 2.
            shown.append(EditRowCells(e.track, AddEditRow(e.track)));
            DeleteEditRow(e.track, 2);
            shown[2][0] = "Deleted";
            // Makes a row longer than its header, which shows whether the load trims reused rows
            // or only overwrites the cells it needs.
            shown[1].append("a cell too many");
        }
        ASSERT_TRUE(e.loadTable(c.table, QString(), c.where, std::move(shown)));
        // Starts on an empty file of its own and is then pointed at e's file, so its tracker has
        // not seen a load before the one compared.
        EditDB fresh("");
        fresh.path = e.path;
        ASSERT_TRUE(fresh.db.Open(e.path, 0, false, true, false));
        ASSERT_TRUE(fresh.loadTable(c.table, QString(), c.where));
        EXPECT_EQ(e.load.Cells, fresh.load.Cells);
        EXPECT_EQ(trackDump(e.track), trackDump(fresh.track));
        // None of the changes made before the reload may come back as a statement.
        EXPECT_EQ(BuildEditScript(e.track), "");
    }
    // Row labels start again at 1 although the ids are 4 and 5. The empty name stays apart from
    // NULL, and -0.0 shows as 0.0.
    EXPECT_EQ(e.load.Cells, (QList<QStringList>{{"Row", "id", "name", "qty", "price"}, {"1", "4", "", "0", "0.0"},
                                                {"2", "5", "Eve", "9", "NULL"}}));
}

// The load stops at the same amount of text as a CSV query with a limit of 8388608. Twelve rows of
// a million characters each exceed that, so some must be left out.
TEST(EditLoad, RowsUpToTheScreenLimit)
{
    EditDB e("CREATE TABLE big(id INTEGER PRIMARY KEY, v TEXT);"
             "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 12)"
             " INSERT INTO big SELECT x, printf('%.*c', 1000000, 'a') FROM c;");
    ASSERT_TRUE(e.loadTable("big", QString(), "1"));
    TStringList lines;
    // Selects `id` twice, once as the key and once as a shown column, so that its lines are as
    // long as those of the load and the limit falls on the same row.
    ASSERT_TRUE(e.db.QueryToCSV(lines, "SELECT id,id,v FROM big WHERE 1", true, true, 8388608, -1, false));
    EXPECT_EQ(e.track.Count(), lines.Count());
    // The grid has one row more than the data because of its header.
    EXPECT_EQ(e.load.Cells.size(), lines.Count() + 1);
    EXPECT_LT(e.track.Count(), 12);
}

TEST(EditLoad, DiscardQuestion)
{
    EditDB e("CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT); INSERT INTO t VALUES (1, 'a');");
    QStringList asked;
    // Captured by reference, so setting it to true further down changes what the same port
    // answers.
    bool answer = false;
    e.ports.Ask = [&](const QString& h, const QString& m, int secs) {
        asked << h + u'|' + m + u'|' + QString::number(secs);
        return answer;
    };
    EXPECT_TRUE(ConfirmEditReload(e.track, "UPDATE t SET v = 1;", e.ports));  // nothing loaded yet
    ASSERT_TRUE(e.loadTable("t"));
    // A box with only blanks and line breaks holds nothing to lose, so the reload goes ahead
    // unasked.
    EXPECT_TRUE(ConfirmEditReload(e.track, " \r\n", e.ports));
    EXPECT_TRUE(asked.isEmpty());
    // The answer no is passed on as false: the caller must not reload.
    EXPECT_FALSE(ConfirmEditReload(e.track, "UPDATE t SET v = 1;", e.ports));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], "Refreshing Editor values|There uncommitted changes to table \"t\".\r"
                        "Discard it and continue loading new values for \"t\" now?|30");
    answer = true;
    EXPECT_TRUE(ConfirmEditReload(e.track, "UPDATE t SET v = 1;", e.ports));
}

}  // namespace
