/*
 * Checks how SQL statements behave when prepared through a database wrapper on SQLite: binding,
 * stepping, reading columns, and what reaches the last error and the log. The tests open a new
 * database, prepare a statement, bind before stepping and read columns after a step has returned a
 * row. Failures show up in two places, LastError on the database and a log that TakeLog hands over
 * and empties. LogLevelScope is set to 2 in the tests that read the log.
 */
#include "SQLiteTestUtil.h"

TEST(SQLiteStatement, ColumnBlobText)
{
    auto db = OpenNewDB();
    struct Case { const char* sql; const char* converted; const char* plain; };
    const Case cases[] = {
        {"SELECT x'01ABFF'", "0x01ABFF", "[Blob]"},
        {"SELECT x''", "", "[Blob]"},
        {"SELECT x'00'", "0x00", "[Blob]"},
    };
    for (const Case& c : cases) {
        auto st = db->Prepare(c.sql);
        ASSERT_TRUE(st) << c.sql;
        ASSERT_EQ(st->Step(), SQLITE_ROW) << c.sql;
        EXPECT_EQ(st->ColumnBlobText(0, true), QByteArray(c.converted)) << c.sql;
        EXPECT_EQ(st->ColumnBlobText(0, false), QByteArray(c.plain)) << c.sql;
    }
}

TEST(SQLiteStatement, BindUnknownNameReportsRange)
{
    auto db = OpenNewDB();
    LogLevelScope scope(2);
    auto st = db->Prepare("SELECT :a");
    ASSERT_TRUE(st);
    // The statement knows :a alone. SQLite numbers parameters from 1 and looks up an unknown name
    // as 0, which is outside the range.
    st->BindText(":nope", "x");
    EXPECT_EQ(db->LastError(), "DB Error: column index out of range");
    const QStringList log = TakeLog();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(LogText(log[0]), "Failed Query: SELECT :a");
    EXPECT_EQ(LogText(log[1]), "DB Error: column index out of range");
}

TEST(SQLiteStatement, BindAndReadBack)
{
    auto db = OpenNewDB();
    const QString e = QString::fromUtf8("é");
    // The length has to be given: without it the array would end at the zero byte and hold one
    // byte instead of three.
    const QByteArray blob("\x01\x00\x02", 3);
    using Bind = std::function<void(TSQLite3Statement&)>;
    // bytes is the length of the value as UTF-8 text or blob, so é counts 2 and -9007199254740993
    // counts 17. That integer is one past 2^53 in size, so a detour through a double would change
    // it.
    struct Case { const char* name; Bind bind; int type; QString text; int bytes; };
    const Case cases[] = {
        {"BindText", [&](TSQLite3Statement& s) { s.BindText(1, e); }, SQLITE_TEXT, e, 2},
        {"BindTextW", [&](TSQLite3Statement& s) { s.BindTextW(1, e); }, SQLITE_TEXT, e, 2},
        {"BindText by name", [&](TSQLite3Statement& s) { s.BindText(":v", e); }, SQLITE_TEXT, e, 2},
        {"BindInt64", [](TSQLite3Statement& s) { s.BindInt64(1, Q_INT64_C(-9007199254740993)); }, SQLITE_INTEGER,
         "-9007199254740993", 17},
        {"BindDouble", [](TSQLite3Statement& s) { s.BindDouble(":v", 2.5); }, SQLITE_FLOAT, "2.5", 3},
        {"BindNull", [](TSQLite3Statement& s) { s.BindNull(1); }, SQLITE_NULL, "", 0},
        {"BindBlob", [&](TSQLite3Statement& s) { s.BindBlob(1, blob.constData(), 3); }, SQLITE_BLOB,
         QString::fromLatin1("\x01\x00\x02", 3), 3},
        {"BindZeroBlob", [](TSQLite3Statement& s) { s.BindZeroBlob(":v", 4); }, SQLITE_BLOB,
         QString(4, QChar(0)), 4},
    };
    for (const Case& c : cases) {
        auto st = db->Prepare("SELECT :v AS v");
        ASSERT_TRUE(st) << c.name;
        c.bind(*st);
        ASSERT_EQ(st->Step(), SQLITE_ROW) << c.name;
        EXPECT_EQ(st->ColumnName(0), "v");
        // The type is read before the text, because SQLite leaves the reported type undefined once
        // a read has converted the value.
        EXPECT_EQ(st->ColumnType(0), c.type) << c.name;
        EXPECT_EQ(st->ColumnText(0), c.text) << c.name;
        EXPECT_EQ(st->ColumnBytes(0), c.bytes) << c.name;
    }
    // Both columns use parameter 1, so a single bind of 41 yields 42 and 41.
    auto st = db->Prepare("SELECT ?1 + 1, ?1");
    st->BindInt(1, 41);
    ASSERT_EQ(st->Step(), SQLITE_ROW);
    EXPECT_EQ(st->ColumnInt(0), 42);
    // Reset makes the statement ready to run again but keeps its bindings; ClearBindings is what
    // turns ?1 into NULL.
    st->Reset();
    st->ClearBindings();
    ASSERT_EQ(st->Step(), SQLITE_ROW);
    EXPECT_EQ(st->ColumnType(1), SQLITE_NULL);
    EXPECT_EQ(st->ColumnTextRAW(1), QByteArray());
}

TEST(SQLiteStatement, PrepareOutcomes)
{
    LogLevelScope scope(2);
    auto db = OpenNewDB();
    // Text with nothing but a comment compiles to no statement: the result is null, yet neither an
    // error nor a log entry is left.
    EXPECT_EQ(db->Prepare("-- only"), nullptr);
    EXPECT_EQ(db->LastError(), "");
    EXPECT_TRUE(TakeLog().isEmpty());

    // The first statement alone is compiled, so the second step is done instead of returning 2.
    auto two = db->Prepare("SELECT 1; SELECT 2");
    ASSERT_TRUE(two);
    ASSERT_EQ(two->Step(), SQLITE_ROW);
    EXPECT_EQ(two->ColumnText(0), "1");
    EXPECT_EQ(two->Step(), SQLITE_DONE);

    EXPECT_EQ(db->Prepare("SELEC 1"), nullptr);
    EXPECT_EQ(db->LastError(), "DB Error: near \"SELEC\": syntax error");
    TakeLog();

    db->Close();
    EXPECT_EQ(db->Prepare("SELECT 1"), nullptr);
    EXPECT_EQ(db->LastError(), "No valid open Database...");
    const QStringList log = TakeLog();
    ASSERT_FALSE(log.isEmpty());
    // The first 26 characters of the entry come before the text compared here.
    EXPECT_EQ(log.last().mid(26),
              "APPLICATION : Attempted to Prepare a Query while no valid Database is active. (SELECT 1)");
}

TEST(SQLiteStatement, LastQueryTextIsCut)
{
    LogLevelScope scope(2);
    auto db = OpenNewDB();
    struct Case { QString sql; QString logged; };
    // The fixed part takes 14 characters, so 114 letters make exactly 128, which is logged whole.
    // With 115 the text is 129 long and is cut to 125 plus three dots, 128 again.
    const QString s128 = "SELECT 1 AS \"" + QString(114, u'a') + "\"";
    const QString s129 = "SELECT 1 AS \"" + QString(115, u'b') + "\"";
    const Case cases[] = {
        {s128, s128},
        {s129, s129.left(125) + "..."},
        {"SELECT\t1\nAS\r\nx", "SELECT 1 AS  x"},
    };
    for (const Case& c : cases) {
        auto st = db->Prepare(c.sql);
        ASSERT_TRUE(st);
        st->BindInt(5, 1);   // fails, so the text is logged
        const QStringList log = TakeLog();
        ASSERT_EQ(log.size(), 2);
        EXPECT_EQ(LogText(log[0]), "Failed Query: " + c.logged);
    }
}
