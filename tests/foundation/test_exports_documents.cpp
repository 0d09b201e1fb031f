/*
 * Pins down the exact bytes that the JSON, XML and SQL exports of TSQLite3Database write, along
 * with their return values and error texts. Small helpers run a query into an in-memory buffer and
 * hand back both the bytes and the success flag, so a test can check a failed call's partial
 * output too. Each test opens its own database, so tables and handlers do not carry over. Where
 * exact bytes would be too strict, the output is parsed again with Qt's JSON or XML reader, or
 * only counted.
 */
#include <gtest/gtest.h>
#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <QXmlStreamReader>
#include "SQLiteTestUtil.h"

namespace {

// The two rows gather the awkward values in little space: a NULL, a comma and double quotes inside
// text, a whole-numbered REAL that must keep its ".0", and a filled and an empty blob. Several
// tests spell out the resulting bytes, so a change here means changing their expected texts as
// well.
void MakeExample(TSQLite3Database& db)
{
    RawExec(db, "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, score REAL, pic BLOB, note TEXT);"
                "INSERT INTO t VALUES(1,'red',2.5,x'CAFE',NULL),(2,'blue, green',10.0,x'','say \"hi\"');");
}

// The buffer writes straight into b, so whatever was written before a failure is still returned.
// The outcome travels separately through ok, which may be left null.
QByteArray JSON(TSQLite3Database& db, const QString& sql, bool* ok = nullptr, int limit = 0)
{
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    const bool r = db.QueryToJSONStream(buf, sql, limit, true);
    if (ok) *ok = r;
    return b;
}

QByteArray XML(TSQLite3Database& db, const QString& sql, bool* ok = nullptr, int limit = 0)
{
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    const bool r = db.QueryToXMLStream(buf, sql, limit, true);
    if (ok) *ok = r;
    return b;
}

QByteArray SQLText(TSQLite3Database& db, const QString& sql, TSQLiteExportOperation op, TSQLiteExportLanguage lang,
                   const QString& table, int perInsert, bool* ok = nullptr)
{
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    const bool r = db.QueryToSQLStream(buf, sql, op, lang, table, perInsert, 0);
    if (ok) *ok = r;
    return b;
}

// The reader's atEnd() also turns true after an error, so the loop ends on malformed input too;
// hasError() then tells the two endings apart.
bool ParsesAsXML(const QByteArray& b, QString* err = nullptr)
{
    QXmlStreamReader r(b);
    while (!r.atEnd()) r.readNext();
    if (err) *err = r.errorString();
    return !r.hasError();
}

} // namespace

TEST(QueryToJSON, WorkedExampleByteExact)
{
    auto db = OpenNewDB();
    MakeExample(*db);
    bool ok = false;
    const QByteArray got = JSON(*db, "SELECT * FROM t", &ok);
    EXPECT_TRUE(ok);
    // Record_No counts from 0 and comes before the real columns. A filled blob becomes a string
    // with a 0x prefix, an empty one just "", and NULL the bare word null.
    EXPECT_EQ(got, QByteArray("{ \"data\": [\r\n"
                              "    { \"Record_No\":0, \"id\":1, \"name\":\"red\", \"score\":2.5, \"pic\":\"0xCAFE\", "
                              "\"note\":null },\r\n"
                              "    { \"Record_No\":1, \"id\":2, \"name\":\"blue, green\", \"score\":10.0, \"pic\":\"\", "
                              "\"note\":\"say \\\"hi\\\"\" }\r\n"
                              "  ],\r\n"
                              "  \"results\": {\"records\":2, \"fields\":5, \"error\":false }\r\n"
                              "}\r\n"));
    // The added Record_No key does not count as a column: the table has five, and five are
    // reported.
    EXPECT_EQ(db->StatsQuery().totResultRows, 2);
    EXPECT_EQ(db->StatsQuery().totResultCols, 5);
    TStringList lines;
    EXPECT_TRUE(db->QueryToJSON(lines, "SELECT * FROM t", 0, true));
    // Six lines: the opening, two records, the closing bracket, the results and the closing brace.
    // The final line break does not add a seventh.
    EXPECT_EQ(lines.Count(), 6);
}

TEST(QueryToXML, WorkedExampleByteExact)
{
    auto db = OpenNewDB();
    MakeExample(*db);
    bool ok = false;
    const QByteArray got = XML(*db, "SELECT * FROM t", &ok);
    EXPECT_TRUE(ok);
    // Unlike JSON, XML writes a NULL as the plain text NULL, while an empty blob gives an empty
    // element. The space before the 5 in fields is part of the expected bytes.
    const QStringList want = {"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", "<data>", "  <record idx=\"0\">",
                              "    <id>1</id>", "    <name>red</name>", "    <score>2.5</score>",
                              "    <pic>0xCAFE</pic>", "    <note>NULL</note>", "  </record>",
                              "  <record idx=\"1\">", "    <id>2</id>", "    <name>blue, green</name>",
                              "    <score>10.0</score>", "    <pic></pic>",
                              "    <note>say &quot;hi&quot;</note>", "  </record>", "  <results>",
                              "    <records>2</records>", "    <fields> 5</fields>", "    <error></error>",
                              "  </results>", "</data>"};
    // join() puts line breaks only between the lines, so the last one is added by hand.
    EXPECT_EQ(got, (want.join("\r\n") + "\r\n").toUtf8());
}

TEST(QueryToJSON, EmptyResultsErrorsAndBusy)
{
    auto db = OpenNewDB();
    MakeExample(*db);
    bool ok = false;
    // With no rows the frame has its own layout, and fields is 0 although the table has five
    // columns.
    EXPECT_EQ(JSON(*db, "SELECT * FROM t WHERE 0", &ok),
              QByteArray("{ \r\n  \"data\": [ ], \"results\": {\"records\":0, \"fields\":0, \"error\":false }\r\n}\r\n"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(XML(*db, "SELECT * FROM t WHERE 0", &ok),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<data>\r\n  <results>\r\n"
                         "    <records>0</records>\r\n    <fields> 0</fields>\r\n    <error></error>\r\n"
                         "  </results>\r\n</data>\r\n"));
    EXPECT_TRUE(ok);

    // A step that fails after one row.
    const char* overflow = "SELECT abs(x) FROM (SELECT 1 AS x UNION ALL SELECT -9223372036854775808)";
    // The subquery yields 1 and then the smallest 64-bit integer. The first abs() works; the
    // second has no positive counterpart in 64 bits, so SQLite reports an overflow on the second
    // step.
    const QByteArray j = JSON(*db, overflow, &ok);
    EXPECT_FALSE(ok);
    // The finished record stays and the array is closed behind it, which keeps the document
    // parseable although the call returns false.
    EXPECT_TRUE(j.contains("    { \"Record_No\":0, \"abs(x)\":1 }\r\n  ],\r\n")) << j.toStdString();
    EXPECT_TRUE(j.contains("\"error\":\"Database Query Error: DB Error: integer overflow\" }")) << j.toStdString();
    QJsonParseError perr;
    QJsonDocument::fromJson(j, &perr);
    EXPECT_EQ(perr.error, QJsonParseError::NoError) << j.toStdString();
    // LastError holds the message without the "Database Query Error: " prefix that the document
    // carries.
    EXPECT_EQ(db->LastError(), "DB Error: integer overflow");
    const QByteArray x = XML(*db, overflow, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(x.contains("    <error>Database Query Error: DB Error: integer overflow</error>\r\n"));
    EXPECT_TRUE(ParsesAsXML(x));

    // Prepare errors write only the frame.
    EXPECT_EQ(JSON(*db, "SELECT * FROM nowhere", &ok), QByteArray("{ }\r\n"));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(db->LastError().contains("no such table")) << db->LastError().toStdString();

    // Busy: nothing written.
    QByteArray inner = "untouched";
    bool innerOk = true;
    QString innerErr;
    bool seen = false;
    // The handler runs in the middle of the outer query, on the same connection, which is the
    // moment when another export has to be refused. It may be called many times; seen limits the
    // attempt to the first call.
    db->SetProgressHandler([&](TSQLite3Database* s, qint64, qint64, bool&) {
        if (seen) return;
        seen = true;
        QBuffer b(&inner);
        b.open(QIODevice::WriteOnly | QIODevice::Append);
        // Each further export runs only if the one before returned false, so a false innerOk
        // proves that all three were tried and refused.
        innerOk = s->QueryToJSONStream(b, "SELECT 1", 0, true) || s->QueryToXMLStream(b, "SELECT 1", 0, true) ||
                  s->QueryToSQLStream(b, "SELECT 1", seoINSERT, selSQLite, "t", 1, 0);
        innerErr = s->LastError();
    });
    // The outer query has to run long enough for the progress handler to fire; the check on seen
    // below confirms that it did.
    EXPECT_FALSE(CSV(*db, kLongCTE).isEmpty());
    ASSERT_TRUE(seen);
    EXPECT_FALSE(innerOk);
    EXPECT_EQ(innerErr, "Database Busy");
    EXPECT_EQ(inner, QByteArray("untouched"));
    // The lambda holds references to locals that are destroyed before db, so it is removed while
    // they still exist.
    db->SetProgressHandler(nullptr);
}

TEST(QueryToJSON, RecordKeyAndAwkwardNamesStayValid)
{
    auto db = OpenNewDB();
    bool ok = false;
    // A result column already named Record_No keeps its name, and the counter moves to the first
    // free numbered key, here Record_No2.
    const QByteArray a = JSON(*db, "SELECT 1 AS Record_No, 2 AS x", &ok);
    EXPECT_TRUE(a.contains("{ \"Record_No2\":0, \"Record_No\":1")) << a.toStdString();
    // Names are compared without regard to case: RECORD_NO and record_no2 block the first two
    // candidates, which leaves Record_No3.
    const QByteArray b = JSON(*db, "SELECT 1 AS record_no2, 2 AS RECORD_NO", &ok);
    EXPECT_TRUE(b.contains("{ \"Record_No3\":0,")) << b.toStdString();

    // The column names contain parentheses and a star, a space, and a quote with a backslash; the
    // second value holds the control character U+0001.
    const char* awkward = "SELECT count(*), 'a' || char(1) || 'b' AS \"my col\", 3 AS \"a\"\"b\\c\"";
    const QByteArray j = JSON(*db, awkward, &ok);
    EXPECT_TRUE(ok);
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(j, &perr);
    ASSERT_EQ(perr.error, QJsonParseError::NoError) << j.toStdString();
    const QJsonObject row = doc.object()["data"].toArray()[0].toObject();
    EXPECT_EQ(row["count(*)"].toInt(), 1);
    // The literal is split because "\x01b" would be read as one longer hex escape.
    EXPECT_EQ(row["my col"].toString(), QString("a\x01" "b"));
    EXPECT_EQ(row["a\"b\\c"].toInt(), 3);
    const QByteArray x = XML(*db, awkward, &ok);
    QString err;
    EXPECT_TRUE(ParsesAsXML(x, &err)) << err.toStdString() << x.toStdString();
    // The characters "(", "*" and ")" cannot stand in an element name, and each becomes an
    // underscore.
    EXPECT_TRUE(x.contains("<count___>1</count___>"));
    // XML 1.0 does not allow U+0001 even in escaped form, so the expected text has the replacement
    // character U+FFFD, whose UTF-8 bytes are EF BF BD. JSON can escape it and gives the original
    // back.
    EXPECT_TRUE(x.contains("<my_col>a\xEF\xBF\xBD" "b</my_col>"));
}

TEST(QueryToJSON, MemoryLimitStopsAfterTheRowThatPassesIt)
{
    auto db = OpenNewDB();
    RawExec(*db, "CREATE TABLE n(v); WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<100) "
                 "INSERT INTO n SELECT x FROM c;");
    bool ok = false;
    // Reaching the limit counts as success, and the document is still closed properly.
    const QByteArray j = JSON(*db, "SELECT v FROM n", &ok, 100);
    EXPECT_TRUE(ok);
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(j, &perr);
    ASSERT_EQ(perr.error, QJsonParseError::NoError) << j.toStdString();
    const int rows = int(doc.object()["data"].toArray().size());
    // Only a range is checked, 2 to 9 of the 100 rows, so small changes to the record layout do
    // not break the test.
    EXPECT_GT(rows, 1);
    EXPECT_LT(rows, 10);
    // The records figure must give the rows actually written, not the rows the query could have
    // returned.
    EXPECT_EQ(doc.object()["results"].toObject()["records"].toInt(), rows);
    const QByteArray x = XML(*db, "SELECT v FROM n", &ok, 100);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(ParsesAsXML(x));
    // The space after "<record" keeps the "<records>" element out of the count.
    EXPECT_LT(x.count("<record "), 10);
}

TEST(QueryToSQL, WorkedExampleAndDialects)
{
    auto db = OpenNewDB();
    MakeExample(*db);
    struct Case { TSQLiteExportOperation op; TSQLiteExportLanguage lang; QByteArray want; };
    // The cases differ in how names are quoted and blobs are written, the empty blob included. All
    // read from t, and t also appears as the target although "new_table" is passed. The Oracle
    // case repeats the statement head for every row, and UPDATE puts the key column in WHERE and
    // the others in SET.
    const Case cases[] = {
        {seoINSERT, selSQLite,
         "INSERT INTO t (\"id\", \"name\", \"score\", \"pic\", \"note\") VALUES \r\n"
         "(1, 'red', 2.5, X'CAFE', NULL), \r\n"
         "(2, 'blue, green', 10.0, X'', 'say \"hi\"');"},
        {seoINSERT, selMySQL,
         "INSERT INTO t (`id`, `name`, `score`, `pic`, `note`) VALUES \r\n"
         "(1, 'red', 2.5, X'CAFE', NULL), \r\n"
         "(2, 'blue, green', 10.0, X'', 'say \"hi\"');"},
        {seoINSERT, selMSSQL,
         "INSERT INTO t ([id], [name], [score], [pic], [note]) VALUES \r\n"
         "(1, 'red', 2.5, 0xCAFE, NULL), \r\n"
         "(2, 'blue, green', 10.0, 0x, 'say \"hi\"');"},
        {seoREPLACE, selPostGres,
         "REPLACE INTO t (\"id\", \"name\", \"score\", \"pic\", \"note\") VALUES \r\n"
         "(1, 'red', 2.5, '\\xCAFE'::bytea, NULL), \r\n"
         "(2, 'blue, green', 10.0, ''::bytea, 'say \"hi\"');"},
        {seoTABLE, selOracle,
         "REPLACE INTO t (\"id\", \"name\", \"score\", \"pic\", \"note\") VALUES \r\n"
         " (1, 'red', 2.5, HEXTORAW('CAFE'), NULL);"
         "REPLACE INTO t (\"id\", \"name\", \"score\", \"pic\", \"note\") VALUES \r\n"
         " (2, 'blue, green', 10.0, EMPTY_BLOB(), 'say \"hi\"');;"},
        {seoUPDATE, selSQLite,
         "UPDATE t SET \"name\"='red', \"score\"=2.5, \"pic\"=X'CAFE', \"note\"=NULL WHERE \"id\"=1;\r\n"
         "UPDATE t SET \"name\"='blue, green', \"score\"=10.0, \"pic\"=X'', \"note\"='say \"hi\"' WHERE \"id\"=2;\r\n"},
    };
    for (const Case& c : cases) {
        bool ok = false;
        EXPECT_EQ(SQLText(*db, "SELECT * FROM t", c.op, c.lang, "new_table", 64, &ok), c.want)
            << "op " << c.op << " lang " << c.lang;
        EXPECT_TRUE(ok);
    }
    // A bracket in a name takes double quotes for MS-SQL.
    const QByteArray br = SQLText(*db, "SELECT 1 AS \"[a]b\"", seoINSERT, selMSSQL, "x", 64);
    EXPECT_TRUE(br.startsWith("INSERT INTO x (\"[a]b\") VALUES ")) << br.toStdString();
    // No rows: nothing written, True.
    bool ok = false;
    // An export without rows leaves out even the statement head, yet succeeds.
    EXPECT_EQ(SQLText(*db, "SELECT * FROM t WHERE 0", seoINSERT, selSQLite, "t", 64, &ok), QByteArray());
    EXPECT_TRUE(ok);
}

TEST(QueryToSQL, RowsPerInsert)
{
    auto db = OpenNewDB();
    RawExec(*db, "CREATE TABLE n(v); WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<1200) "
                 "INSERT INTO n SELECT x FROM c;");
    const QByteArray head = "INSERT INTO n (\"v\") VALUES \r\n";
    // An empty want skips the byte comparison and leaves only the number of statements to check.
    struct Case { const char* sql; TSQLiteExportLanguage lang; int per; QByteArray want; int inserts; };
    // Seven rows at 3 per statement split into 3, 3 and 1. Oracle gets one row per statement even
    // when 64 are allowed. The 1200 rows take two MS-SQL statements both for 0 and for 5000, in
    // line with SQL Server's limit of 1000 rows in one VALUES list, while SQLite takes them all in
    // one.
    const Case cases[] = {
        {"SELECT v FROM n WHERE v<=3", selSQLite, 0, head + "(1), \r\n(2), \r\n(3);", 1},
        {"SELECT v FROM n WHERE v<=2", selSQLite, 1, head + " (1);" + head + " (2);;", 2},
        {"SELECT v FROM n WHERE v<=7", selSQLite, 3,
         head + "(1), \r\n(2), \r\n(3);\r\n\r\n" + head + "(4), \r\n(5), \r\n(6);\r\n\r\n" + head + "(7);", 3},
        {"SELECT v FROM n WHERE v<=2", selOracle, 64, {}, 2},
        {"SELECT v FROM n", selMSSQL, 0, {}, 2},
        {"SELECT v FROM n", selMSSQL, 5000, {}, 2},
        {"SELECT v FROM n", selSQLite, 20000, {}, 1},
    };
    for (const Case& c : cases) {
        bool ok = false;
        const QByteArray got = SQLText(*db, c.sql, seoINSERT, c.lang, "n", c.per, &ok);
        EXPECT_TRUE(ok);
        if (!c.want.isEmpty()) { EXPECT_EQ(got, c.want) << c.sql << " per " << c.per; }
        EXPECT_EQ(got.count("INSERT INTO"), c.inserts) << c.sql << " per " << c.per << " lang " << c.lang;
    }
}

TEST(QueryToSQL, TableNameGuessAndQuoting)
{
    auto db = OpenNewDB();
    RawExec(*db, "CREATE TABLE \"Order\"(a); CREATE TABLE Orders(a); INSERT INTO Orders VALUES(1);"
                 "CREATE TABLE \"it's x\"(a); INSERT INTO \"it's x\" VALUES(2);");
    // Rows read from Orders are expected under the name Order, which needs quotes because it is an
    // SQL keyword.
    EXPECT_TRUE(SQLText(*db, "SELECT * FROM Orders", seoINSERT, selSQLite, "new_table", 64)
                    .startsWith("INSERT INTO \"Order\" ("));
    // An empty table name also has the name taken from the query, here with MySQL's backticks.
    EXPECT_TRUE(SQLText(*db, "SELECT * FROM \"it's x\"", seoINSERT, selMySQL, "", 64)
                    .startsWith("INSERT INTO `it's x` ("));
    // A name given by the caller is kept and quoted as a single identifier, so the semicolon in it
    // cannot end the statement.
    EXPECT_TRUE(SQLText(*db, "SELECT * FROM Orders", seoINSERT, selSQLite, "x; DROP TABLE Orders", 64)
                    .startsWith("INSERT INTO \"x; DROP TABLE Orders\" ("));
    RawExec(*db, "ATTACH ':memory:' AS aux; CREATE TABLE aux.k(id PRIMARY KEY, v);");
    // The query reads no table at all; its columns are matched by name to the key of aux.k. The
    // schema and table stay two parts instead of being quoted as one name.
    EXPECT_TRUE(SQLText(*db, "SELECT 1 AS id, 2 AS v", seoUPDATE, selSQLite, "aux.k", 64)
                    .startsWith("UPDATE aux.k SET \"v\"=2 WHERE \"id\"=1;"));
}

TEST(QueryToSQL, UpdateNeedsEveryKeyColumn)
{
    auto db = OpenNewDB();
    RawExec(*db, "CREATE TABLE k(a, b, v, PRIMARY KEY(a, b)); CREATE TABLE nokey(x);"
                 "CREATE TABLE \"Order ID\"(\"Order ID\" INTEGER PRIMARY KEY, v);");
    bool ok = true;
    EXPECT_EQ(SQLText(*db, "SELECT 1 AS a, 2 AS b, 3 AS v", seoUPDATE, selSQLite, "k", 64, &ok),
              QByteArray("UPDATE k SET \"v\"=3 WHERE \"a\"=1 AND \"b\"=2;\r\n"));
    EXPECT_TRUE(ok);
    struct Case { const char* sql; const char* table; };
    // Part of a composite key, a table without a key and a table that does not exist all end in
    // the same error, with nothing written.
    const Case fails[] = {{"SELECT 1 AS a, 3 AS v", "k"}, {"SELECT 1 AS x", "nokey"}, {"SELECT 1 AS x", "missing"}};
    for (const Case& c : fails) {
        // Reset for each case, so that a false can only come from this call.
        ok = true;
        EXPECT_EQ(SQLText(*db, c.sql, seoUPDATE, selSQLite, c.table, 64, &ok), QByteArray()) << c.table;
        EXPECT_FALSE(ok);
        EXPECT_EQ(db->LastError(), "Cannot Update a Table without a Primary Key") << c.table;
        // A refused export must also release the connection, or the next case would fail as busy.
        EXPECT_FALSE(db->IsBusy());
    }
    EXPECT_EQ(SQLText(*db, "SELECT 7 AS \"Order ID\", 'x' AS v", seoUPDATE, selSQLite, "Order ID", 64),
              QByteArray("UPDATE \"Order ID\" SET \"v\"='x' WHERE \"Order ID\"=7;\r\n"));
}
