/*
 * Pins down the CSV text that queries produce, in its three forms (stream, string and list of
 * lines), and the grid cells that are made from a query without going through text. The tests run
 * small statements and compare the exact bytes: quoting, line ends, line numbers, null text and
 * where a memory limit stops the output. Failed, nested and cancelled runs are checked for what
 * each form leaves in its target. The cell form is tested against the CSV itself: the text is
 * written, read back line by line and compared cell by cell. ResultNullText is shared by the whole
 * process, so tests change it only through NullTextScope.
 */
#include "SQLiteTestUtil.h"
#include <QBuffer>
#include "StdToolsGridFill.h"

namespace {
// Sets ResultNullText for one block and puts the old value back on leaving it, also when an ASSERT
// returns early. Without that, later tests would see the changed null text.
struct NullTextScope {
    QByteArray old = ResultNullText;
    explicit NullTextScope(const QByteArray& t) { ResultNullText = t; }
    ~NullTextScope() { ResultNullText = old; }
};

// Row 1 holds a blob and a NULL, row 2 a comma, an empty blob and double quotes, so two rows cover
// the main ways a field can be written.
std::unique_ptr<TSQLite3Database> WorkedExampleDB()
{
    auto db = OpenNewDB("csv");
    RawExec(*db, "CREATE TABLE t(id INTEGER, name TEXT, score REAL, pic BLOB, note TEXT);"
                 "INSERT INTO t VALUES(1,'red',2.5,x'CAFE',NULL),(2,'blue, green',10.0,x'','say \"hi\"');");
    return db;
}
} // namespace

TEST(ResultCSV, WorkedExample)
{
    auto db = WorkedExampleDB();
    struct Case { bool convert; int lineNos; const char* text; };
    // With convert on, a blob is written as 0x and hex digits, and an empty one as nothing. With
    // it off, both become [Blob]. A line number of 1 adds the column "No" counting from 1, and -1
    // leaves it out.
    const Case cases[] = {
        {true, 1, "No,id,name,score,pic,note\r\n1,1,red,2.5,0xCAFE,NULL\r\n2,2,\"blue, green\",10.0,,\"say \"\"hi\"\"\"\r\n"},
        {false, -1, "id,name,score,pic,note\r\n1,red,2.5,[Blob],NULL\r\n2,\"blue, green\",10.0,[Blob],\"say \"\"hi\"\"\"\r\n"},
    };
    for (const Case& c : cases) {
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        // The arguments after the SQL are: blank out line breaks, omit headers, memory limit,
        // first line number, convert blobs.
        EXPECT_TRUE(db->QueryToCSVStream(buf, "SELECT * FROM t", true, false, 0, c.lineNos, c.convert));
        EXPECT_EQ(bytes, QByteArray(c.text)) << c.lineNos;
        QString s;
        EXPECT_TRUE(db->QueryToCSV(s, "SELECT * FROM t", true, false, 0, c.lineNos, c.convert));
        EXPECT_EQ(s, QString::fromUtf8(c.text));
    }
}

TEST(ResultCSV, FieldQuoting)
{
    auto db = OpenNewDB();
    // Each euro sign takes three bytes in UTF-8, so 22 characters make 66 bytes. That is over the
    // 64 at which text stays bare, which shows that the limit counts bytes and not characters.
    const QString euro22 = QString(22, QChar(0x20AC));
    struct Case { const char* name; QString sql; bool noLineBreaks; QByteArray field; };
    // Quotes are decided by content or length: a comma, a double quote, a kept line break or more
    // than 64 bytes. When breaks are blanked, CR and LF become one space each, so CR LF leaves
    // two. Such a value is quoted only for another reason, as with the comma in "x, ".
    const Case cases[] = {
        {"64 bytes bare", "SELECT '" + QString(64, u'a') + "'", false, QByteArray(64, 'a')},
        {"65 bytes quoted", "SELECT '" + QString(65, u'a') + "'", false, '"' + QByteArray(65, 'a') + '"'},
        {"22 euro signs quoted", "SELECT '" + euro22 + "'", false, '"' + euro22.toUtf8() + '"'},
        {"one quote", "SELECT '\"'", false, "\"\"\"\""},
        {"comma", "SELECT 'a,b'", false, "\"a,b\""},
        {"line break kept and quoted", "SELECT 'a' || char(10) || 'b'", false, "\"a\nb\""},
        {"line break blanked", "SELECT 'a' || char(13,10) || 'b'", true, "a  b"},
        {"quoted value blanked", "SELECT 'x,' || char(10)", true, "\"x, \""},
        {"numbers never quoted", "SELECT 1234567890123, -0.5", false, "1234567890123,-0.5"},
        {"empty text", "SELECT ''", false, ""},
        {"utf-8 text", "SELECT 'Größe'", false, "Gr\xC3\xB6\xC3\x9F" "e"},
    };
    for (const Case& c : cases) {
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        EXPECT_TRUE(db->QueryToCSVStream(buf, c.sql, c.noLineBreaks, true, 0, -1, true)) << c.name;
        EXPECT_EQ(bytes, c.field + "\r\n") << c.name;
    }
    EXPECT_EQ(CSVValueStr("a\nb"), QByteArray("\"a\nb\""));
    // With the second argument set, a break no longer calls for quotes. It is passed through as it
    // is and not turned into a space.
    EXPECT_EQ(CSVValueStr("a\nb", true), QByteArray("a\nb"));
}

TEST(ResultCSV, HeaderNamesQuoted)
{
    auto db = OpenNewDB();
    QString s;
    // SQL doubles the quote inside a name, so the second column is called q" and is doubled again
    // for the CSV. Starting at line number 0 still adds the "No" header.
    EXPECT_TRUE(db->QueryToCSV(s, "SELECT 1 AS \"a,b\", 2 AS \"q\"\"\"", false, false, 0, 0, false));
    EXPECT_EQ(s, "No,\"a,b\",\"q\"\"\"\r\n0,1,2\r\n");
    // Without line breaks the header stays one line too; with them a name holding one is quoted.
    const char* sql = "SELECT 1 AS \"two\nlines\", 2 AS \"cr\rlf\"";
    EXPECT_TRUE(db->QueryToCSV(s, sql, true, false, 0, -1, false));
    EXPECT_EQ(s, "two lines,cr lf\r\n1,2\r\n");
    EXPECT_TRUE(db->QueryToCSV(s, sql, false, false, 0, -1, false));
    EXPECT_EQ(s, "\"two\nlines\",\"cr\rlf\"\r\n1,2\r\n");
}

TEST(ResultCSV, NullTextAndListForm)
{
    auto db = OpenNewDB();
    {
        // The null text goes out as it stands, without quoting. Here a single NULL looks like two
        // fields, and the line appears to have three.
        NullTextScope nulls("a,b");
        EXPECT_EQ(CSV(*db, "SELECT NULL, 1"), "a,b,1\r\n");
    }
    TStringList list;
    list.Add("stale");
    EXPECT_TRUE(db->QueryToCSV(list, "SELECT 'a' || char(10) || 'b' AS v", false, false, 0, -1, true));
    // The list is cut at every line break, including one inside quotes, so one value fills two
    // items. Only with breaks blanked, as in the next call, does each row take exactly one item.
    EXPECT_EQ(list.ToQStringList(), QStringList({"v", "\"a", "b\""}));
    EXPECT_TRUE(db->QueryToCSV(list, "SELECT 'a' || char(10) || 'b' AS v", true, false, 0, -1, true));
    EXPECT_EQ(list.ToQStringList(), QStringList({"v", "a b"}));
    // A failed query empties the list, whereas the string form keeps its old text.
    EXPECT_FALSE(db->QueryToCSV(list, "SELECT * FROM nope", true, false, 0, -1, true));
    EXPECT_EQ(list.Count(), 0);
}

TEST(ResultCSV, MemoryLimit)
{
    auto db = OpenNewDB();
    // about 17 MiB: 17000 rows of 1 KiB text
    const char* sql = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<17000) "
                      "SELECT x, printf('%.1024c', 'z') AS pad FROM c";
    const qint64 rowLen = 1024 + 2;   // pad, CR LF, plus the digits of x and a comma
    struct Case { int limit; qint64 rows; };
    // The limit is in bytes and is tested after a row is written: 1 still lets the first row out,
    // 0 means no limit and -1 stands for 16 MiB. A rows value of -1 marks the case where the count
    // is not fixed beforehand.
    const Case cases[] = {{1, 1}, {0, 17000}, {-1, -1}};
    for (const Case& c : cases) {
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        EXPECT_TRUE(db->QueryToCSVStream(buf, sql, false, false, c.limit, -1, true)) << c.limit;
        const qint64 lines = bytes.count("\r\n");
        if (c.rows >= 0) {
            EXPECT_EQ(lines, c.rows + 1) << c.limit;
        } else {
            // stops after the row that reaches 16 MiB
            EXPECT_GE(bytes.size(), 16777216) << c.limit;
            // The last row may overshoot the limit by less than its own length. The longest row is
            // 5 digits, a comma, 1024 bytes and CR LF, 1032 in all, which fits under the 1034
            // allowed here.
            EXPECT_LT(bytes.size() - 16777216, rowLen + 8) << c.limit;
            EXPECT_LT(lines, 17001) << c.limit;
        }
        // The statistics leave out the header line.
        EXPECT_EQ(db->StatsQuery().totResultRows, lines - 1) << c.limit;
        EXPECT_TRUE(bytes.endsWith("\r\n")) << c.limit;
    }
}

TEST(ResultCSV, StatementKinds)
{
    auto db = OpenNewDB();
    LogLevelScope scope(0);
    struct Case { const char* name; const char* sql; bool noHeaders; bool ok; const char* text; };
    // The cases share one database and must run in this order: the table from the first is used by
    // the later ones, and the count of 1 proves that the second INSERT was never run. A null text
    // means that the call fails and the string keeps "old".
    const Case cases[] = {
        {"create", "CREATE TABLE t(a, b)", false, true, ""},
        {"table made", "SELECT count(*) FROM sqlite_master WHERE name='t'", true, true, "1\r\n"},
        {"no rows", "SELECT a, b FROM t", false, true, "a,b\r\n"},
        {"no rows, no headers", "SELECT a, b FROM t", true, true, ""},
        {"two statements", "INSERT INTO t VALUES(1,2); INSERT INTO t VALUES(3,4)", true, true, ""},
        {"only the first ran", "SELECT count(*) FROM t", true, true, "1\r\n"},
        {"overflow", "SELECT abs(-9223372036854775808)", true, false, nullptr},
    };
    for (const Case& c : cases) {
        QString s = "old";
        EXPECT_EQ(db->QueryToCSV(s, c.sql, false, c.noHeaders, 0, -1, true), c.ok) << c.name;
        EXPECT_EQ(s, c.text ? QString(c.text) : QString("old")) << c.name;
    }
    // Relies on the overflow being the last case. The smallest 64-bit integer has no positive
    // counterpart, so abs fails on it.
    EXPECT_EQ(db->LastError(), "DB Error: integer overflow");

    // empty SQL leaves the error text alone
    QString s = "old";
    EXPECT_FALSE(db->QueryToCSV(s, "", false, false, 0, -1, true));
    EXPECT_EQ(db->LastError(), "DB Error: integer overflow");
    EXPECT_EQ(s, "old");

    TSQLite3Database closed;
    EXPECT_FALSE(closed.QueryToCSV(s, "SELECT 1", false, false, 0, -1, true));
    EXPECT_EQ(closed.LastError(), "No valid open Database...");
}

TEST(ResultCSV, LineNumbersWithoutHeaders)
{
    auto db = OpenNewDB();
    QString s;
    EXPECT_TRUE(db->QueryToCSV(s, "SELECT 'a' UNION ALL SELECT 'b'", false, true, 0, 0, true));
    EXPECT_EQ(s, "0,a\r\n1,b\r\n");
    EXPECT_TRUE(db->QueryToCSV(s, "SELECT 'a' UNION ALL SELECT 'b'", false, true, 0, 2147483647, true));
    // The number goes on to 2147483648, one more than an int can hold, so the running counter has
    // to be wider than the int passed in.
    EXPECT_EQ(s, "2147483647,a\r\n2147483648,b\r\n");
}

TEST(ResultCSV, BusyAndCancelledRuns)
{
    auto db = OpenNewDB();
    // busy: nothing is written
    QByteArray innerBytes;
    bool innerOk = true, asked = false;
    QString innerErr;
    int firings = 0;
    bool cancelAt = false;
    // Does two jobs: on its first call it starts a second query on the busy database, and once
    // cancelAt is set it stops the outer query at the third report that has progress.
    db->SetProgressHandler([&](TSQLite3Database* s, qint64 d, qint64 t, bool& cancelled) {
        if (d == t) return;
        if (!asked) {
            // Set before the nested call, so that a report raised by that call could not start
            // another one.
            asked = true;
            QBuffer inner(&innerBytes);
            inner.open(QIODevice::WriteOnly);
            innerOk = s->QueryToCSVStream(inner, "SELECT 1", false, false, 0, -1, true);
            innerErr = s->LastError();
        }
        if (cancelAt && d > 0 && ++firings == 3) cancelled = true;
    });
    CSV(*db, "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<20000) SELECT x FROM c");
    EXPECT_TRUE(asked);
    EXPECT_FALSE(innerOk);
    EXPECT_EQ(innerErr, "Database Busy");
    EXPECT_TRUE(innerBytes.isEmpty());

    // cancelled after some rows: each form keeps what its contract says
    cancelAt = true;
    // The handler tests for exactly 3, so a counter left over from an earlier run would already be
    // past it and never cancel.
    firings = 0;
    QString s = "old";
    EXPECT_FALSE(db->QueryToCSV(s, kLongCTE, false, false, 0, -1, true));
    // The three forms differ after a cancel: the string stays as it was, the list is emptied, and
    // the stream keeps the rows already written, ending on a complete line.
    EXPECT_EQ(s, "old");
    EXPECT_EQ(db->LastError(), "DB Error: interrupted");
    firings = 0;
    TStringList list;
    list.Add("x");
    EXPECT_FALSE(db->QueryToCSV(list, kLongCTE, false, false, 0, -1, true));
    EXPECT_EQ(list.Count(), 0);
    firings = 0;
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    EXPECT_FALSE(db->QueryToCSVStream(buf, kLongCTE, false, false, 0, -1, true));
    EXPECT_TRUE(bytes.startsWith("x\r\n1\r\n2\r\n"));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // The absence of 1000000 shows that the stream stopped before that row.
    EXPECT_FALSE(bytes.contains("1000000"));
}

TEST(ResultCSV, WriteFailureIsAnError)
{
    auto db = OpenNewDB();
    QByteArray bytes;
    QBuffer readOnly(&bytes);
    // A buffer opened for reading refuses writes, which stands in for a full or broken target.
    readOnly.open(QIODevice::ReadOnly);
    EXPECT_FALSE(db->QueryToCSVStream(readOnly, "SELECT 1", false, false, 0, -1, true));
    EXPECT_TRUE(db->LastError().startsWith("Write Error: "));
    // The failure comes in the middle of a run, so the busy state must be cleared on this path
    // too.
    EXPECT_FALSE(db->IsBusy());
}

TEST(ResultCSV, ColumnOriginsFollowTheLastStatement)
{
    auto db = WorkedExampleDB();
    RawExec(*db, "CREATE VIEW v AS SELECT id AS k, name FROM t; ATTACH ':memory:' AS aux; CREATE TABLE aux.w(z);");
    using O = TColumnOrigin;
    struct Case { const char* sql; QList<O> origins; };
    // Origins name the real table column and not the alias: k is reported as id, also through the
    // view. An expression such as 1+1 has an empty origin, and a table in an attached database
    // carries that database's name.
    const Case cases[] = {
        {"SELECT id AS k, 1+1, name FROM t", {{"main", "t", "id"}, {}, {"main", "t", "name"}}},
        {"SELECT * FROM v", {{"main", "t", "id"}, {"main", "t", "name"}}},
        {"SELECT z FROM aux.w", {{"aux", "w", "z"}}},
    };
    for (const Case& c : cases) {
        QString csv;
        ASSERT_TRUE(db->QueryToCSV(csv, c.sql, true, false, 0, -1, true)) << c.sql;
        EXPECT_EQ(db->LastColumnOrigins(), c.origins) << c.sql;
    }
    TStringList lines;
    EXPECT_FALSE(db->QueryToCSV(lines, "SELECT nosuch FROM t", true, false, 0, -1, true));
    // A statement that doesn't compile must clear the origins left by the query before it.
    EXPECT_TRUE(db->LastColumnOrigins().isEmpty());
}

namespace {
// The grid's former reading of result CSV: each line of the text split into its fields.
TGridRows LinesReadBack(const QByteArray& text)
{
    TGridRows rows;
    const QByteArrayView t(text);
    qsizetype start = 0;
    // Takes CR, LF and CR LF as line ends, even inside quotes. For "a,b\r\nc" the CR at 3 ends the
    // line "a,b", the LF is skipped, start becomes 5 and "c" is added after the loop.
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] != '\r' && t[i] != '\n') continue;
        AppendDelimitedUtf8(rows, t.sliced(start, i - start), ',');
        // Without this skip the LF would end a line of its own and add an empty row after each CR
        // LF.
        if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // Text that ends with a break has start equal to its size here and gets no extra row.
    if (start < t.size()) AppendDelimitedUtf8(rows, t.sliced(start), ',');
    return rows;
}

// The cells of a query against its screen CSV read back line by line, and the text's length.
void ExpectCellsAsLines(TSQLite3Database& db, const QString& sql, int memLimit, int lineNos, const char* what)
{
    QByteArray text;
    QBuffer buf(&text);
    buf.open(QIODevice::WriteOnly);
    // Breaks are blanked because a value spread over two lines would be read back as two rows.
    const bool csvOk = db.QueryToCSVStream(buf, sql, true, false, memLimit, lineNos, false);
    // Has to be saved now, as the next query overwrites the statistics.
    const qint64 csvRows = db.StatsQuery().totResultRows;
    TGridRows cells;
    qint64 bytes = -1;
    EXPECT_EQ(db.QueryToCSVCells(cells, bytes, sql, memLimit, lineNos, false), csvOk) << what << ": " << sql;
    EXPECT_EQ(db.StatsQuery().totResultRows, csvRows) << what << ": " << sql;
    if (!csvOk) return;
    // bytes reports how long the CSV text would have been, although the cell form hands back no
    // text.
    EXPECT_EQ(bytes, text.size()) << what << ": " << sql;
    const TGridRows want = LinesReadBack(text);
    EXPECT_TRUE(cells == want) << what << ": " << sql << "\n" << text.left(300).toStdString();
    for (qsizetype r = 0; r < std::min(cells.size(), want.size()); ++r)
        EXPECT_EQ(cells.CellCount(r), want.CellCount(r)) << what << ": " << sql << " row " << r;
}
}  // namespace

TEST(ResultCSV, CellsAreTheLinesReadBack)
{
    auto db = OpenNewDB();
    // Values at the edges of the format: blanks at either end, lone and doubled quotes, line
    // breaks, 64 and 65 bytes, text equal to the null text, invalid UTF-8, a zero byte, a
    // byte-order mark, infinities, negative zero and blobs.
    const QStringList values = {
        "'plain'", "''", "' lead'", "'trail '", "char(9) || 'tab'", "'a,b'", "'say \"hi\"'", "'\"'", "'\"\"'",
        "'x\"'", "'\"x'", "'a' || char(13,10) || 'b'", "char(10) || 'x'", "'x' || char(13)", "printf('%.65c','L')",
        "printf('%.64c','L')", "'NULL'", "'a,b'", "' x'", "NULL", "CAST(X'61FF62' AS TEXT)", "CAST(X'610062' AS TEXT)",
        "CAST(X'EFBBBF62' AS TEXT)", "'Größe'", "'€,'", "1", "-9223372036854775808", "0.25", "1e20", "0.1 + 0.2",
        "-0.0", "1e999", "-1e999", "x'CAFE'", "x''",
    };
    for (const char* big : {"printf('%.1048576c','m')", "printf('%.1048576c','m') || '€' || char(10) || '\"'"})
        ExpectCellsAsLines(*db, QString("SELECT ") + big + ", 1", 0, 1, "1 MiB cell");
    // The values are tried side by side in one row and one below the other, so that each is met
    // both between other fields and at the end of a line.
    QStringList cols, rows;
    for (int i = 0; i < values.size(); ++i) {
        cols << values[i] + " AS c" + QString::number(i);
        rows << "SELECT " + QString::number(i) + ", " + values[i];
    }
    // Because the null text is written without quoting, a comma, quote or line break in it changes
    // how the line splits. The cells have to follow that split.
    for (const QByteArray& nulls : {QByteArray("NULL"), QByteArray(""), QByteArray("a,b"), QByteArray(" x"),
                                    QByteArray("\"q"), QByteArray("x\r\ny"), QByteArray("n\""), QByteArray("Ø")}) {
        NullTextScope scope(nulls);
        for (int lineNos : {-1, 1}) {
            const QByteArray what = "null text '" + nulls + "' line numbers " + QByteArray::number(lineNos);
            ExpectCellsAsLines(*db, "SELECT " + cols.join(", "), 0, lineNos, what);
            ExpectCellsAsLines(*db, rows.join(" UNION ALL "), 0, lineNos, what);
            // A query with one column makes the value the whole line, so '' gives an empty line.
            for (const QString& v : values) ExpectCellsAsLines(*db, "SELECT " + v, 0, lineNos, what);
            ExpectCellsAsLines(*db, "SELECT '' AS \"\", NULL AS \"a,b\", 1 AS \"x\ny\"", 0, lineNos, what);
        }
    }
    // the same rows at the memory limit, whichever row reaches it
    const QString many = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<40) "
                         "SELECT x, CASE WHEN x % 3 THEN 'v' || x ELSE 'q\"' || x END AS v, NULL AS n FROM c";
    // Steps the limit through 1, 8, 15 and so on. Every third row holds a quote, so q"3 with three
    // characters takes six in the CSV, and the cell form must count those six to stop at the same
    // row.
    for (int limit = 1; limit < 500; limit += 7) ExpectCellsAsLines(*db, many, limit, 1, "limit");
    // no rows, no columns, a failure
    RawExec(*db, "CREATE TABLE t(a, b)");
    // The last query repeats a good one after the failure, to show that the failure leaves nothing
    // behind.
    for (const char* sql : {"SELECT a, b FROM t", "CREATE TABLE IF NOT EXISTS u(x)", "SELECT * FROM nope", "SELECT a FROM t"})
        ExpectCellsAsLines(*db, sql, 0, -1, "kinds");
}
