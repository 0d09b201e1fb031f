/*
 * Runs the added SQL functions titlecase, concat_ws, concat, elt and if through real queries and
 * compares values and error texts. Further tests hold the registration table against what SQLite
 * reports, make a registration fail on a raw handle, and use the functions in views and indexes
 * while the schema is not trusted. Except for that raw handle, queries go through one helper that
 * folds result and error into a single answer.
 */
#include "SQLiteTestUtil.h"
#include "StdSQLite3Functions.h"

namespace {
// One value of a single-value query, or the error text.
struct Answer { bool ok; QString text; };
// The value keeps its CSV form with only the line end cut off, so a result with a comma comes back
// in quotes: concat_ws(', ', 1, 2.5) reads "1, 2.5" with the quotes included.
Answer Ask(TSQLite3Database& db, const QString& sql)
{
    QString out;
    const bool ok = db.QueryToCSV(out, sql, false, true, 0, -1, true);
    if (!ok) return {false, db.LastError()};
    if (out.endsWith("\r\n")) out.chop(2);
    return {true, out};
}
} // namespace

TEST(SQLTextFunctions, Results)
{
    auto db = OpenNewDB();
    struct Case { const char* sql; bool ok; const char* text; };
    // titlecase joins its arguments with one blank, skips NULL and empty ones and trims the ends,
    // but keeps blanks inside an argument; a hyphen starts no new word. concat_ws treats NULL as
    // empty text and keeps its separator, hence 'a--b'. Results are text even for NULL or a
    // number.
    const Case cases[] = {
        {"SELECT titlecase('  hELLO   wORLD ', NULL, '', 'x-ray')", true, "Hello   World X-ray"},
        {"SELECT titlecase('it''s a tAB' || char(9) || 'x')", true, "It's A Tab\tx"},
        {"SELECT titlecase('élan ÉCOLE')", true, "Élan École"},
        {"SELECT typeof(titlecase(NULL, ''))", true, "text"},
        {"SELECT titlecase()", false, "DB Error: titlecase() call without parameters"},
        {"SELECT concat_ws(',')", false,
         "DB Error: concat_ws() must specify a separator and at least 1 item to concatenate"},
        {"SELECT concat_ws(',','a')", true, "a"},
        {"SELECT concat_ws('-','a',NULL,'b')", true, "a--b"},
        {"SELECT concat_ws(', ', 1, 2.5)", true, "\"1, 2.5\""},
        {"SELECT concat(NULL) = '' AND typeof(concat(NULL)) = 'text'", true, "1"},
        {"SELECT concat('a', NULL, 3, 'é')", true, "a3é"},
        {"SELECT concat()", false, "DB Error: concat() must specify at least 1 item to concatenate"},
        {"SELECT elt(2,'a','b','c')", true, "b"},
        {"SELECT elt(' 3 ','a','b','c')", true, "c"},
        {"SELECT elt('$2','a','b')", true, "b"},
        {"SELECT elt('0x1','a','b')", true, "a"},
        {"SELECT typeof(elt(1, NULL))", true, "text"},
        {"SELECT elt(4,'a','b','c')", false, "DB Error: elt() - Index (4) is higher than number of elements (3)"},
        {"SELECT elt(0,'a')", false, "DB Error: elt() - Index must be >= 1. (First element is at Index 1)"},
        {"SELECT elt('x','a')", false, "DB Error: elt() - Index must be >= 1. (First element is at Index 1)"},
        {"SELECT elt(1.0,'a')", false, "DB Error: elt() - Index must be >= 1. (First element is at Index 1)"},
        {"SELECT elt(-5,'a')", false, "DB Error: elt() - Index must be >= 1. (First element is at Index 1)"},
        {"SELECT elt(1)", false, "DB Error: elt() call with less than 2 parameters"},
        {"SELECT if(-999,'yes','no')", true, "yes"},
        {"SELECT if('abc','yes','no')", true, "no"},
        {"SELECT if(0.9,'yes','no')", true, "no"},
        {"SELECT if(4294967296,'yes','no')", true, "no"},
        {"SELECT if(NULL,'yes','no')", true, "no"},
        {"SELECT if('7x','yes','no')", true, "yes"},
        {"SELECT typeof(if(1,42,0)) || if(1,42,0)", true, "text42"},
        {"SELECT typeof(if(0,'x',NULL))", true, "text"},
    };
    for (const Case& c : cases) {
        const Answer a = Ask(*db, QString::fromUtf8(c.sql));
        EXPECT_EQ(a.ok, c.ok) << c.sql << " -> " << a.text.toStdString();
        EXPECT_EQ(a.text, QString::fromUtf8(c.text)) << c.sql;
    }
}

TEST(SQLTextFunctions, RegistrationTable)
{
    auto db = OpenNewDB();
    int count = 0;
    const TSQLFuncEntry* table = SQLFunctionTable(count);
    // every entry is registered with its argument count
    for (int i = 0; i < count; ++i) {
        const QString name = QString::fromUtf16(table[i].Name);
        // builtin=0 leaves out functions of the same name that SQLite itself may bring, so the
        // count of 1 proves our registration.
        const QString sql = QStringLiteral("SELECT count(*) FROM pragma_function_list WHERE name='%1' AND narg=%2 AND builtin=0")
                                .arg(name)
                                .arg(table[i].ArgCount);
        EXPECT_EQ(Ask(*db, sql).text, "1") << name.toStdString();
    }
    // if is registered for a fixed number of arguments, so a call with two is an error.
    EXPECT_FALSE(Ask(*db, "SELECT if(1,2)").ok);

    // a failing entry stops the chain
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &h), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // On a raw handle titlecase is unknown until the functions are registered. A failed prepare
    // sets the statement to null, so there is nothing to finalize here.
    ASSERT_EQ(sqlite3_prepare_v2(h, "SELECT titlecase('a')", -1, &st, nullptr), SQLITE_ERROR);
    EXPECT_TRUE(RegisterSQLFunctions(h));
    // The recursion has no end, so after one step the statement is still running, which is the
    // state the refusal below needs.
    ASSERT_EQ(sqlite3_prepare_v2(h, "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT x FROM c",
                                 -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // replacing a function while a statement runs is refused, so the chain stops at once
    EXPECT_FALSE(RegisterSQLFunctions(h));
    // The statement has to go first, as sqlite3_close refuses a handle with unfinalized
    // statements.
    sqlite3_finalize(st);
    sqlite3_close(h);
}

TEST(SQLTextFunctions, WorkWithTrustedSchemaOff)
{
    auto db = OpenNewDB();
    RawExec(*db, "CREATE TABLE t(a); INSERT INTO t VALUES('ab cd');"
                 "CREATE VIEW v AS SELECT titlecase('ab cd') AS x;"
                 "CREATE VIEW bad AS SELECT load_extension('nothing_here') AS x;");
    EXPECT_EQ(Ask(*db, "SELECT x FROM v").text, "Ab Cd");
    // SQLite accepts only deterministic functions in an index, and with the schema untrusted they
    // must also be marked innocuous. The next index puts the other four functions to the same
    // test.
    EXPECT_TRUE(Ask(*db, "CREATE INDEX ti ON t(titlecase(a))").ok);
    EXPECT_TRUE(Ask(*db, "CREATE INDEX tc ON t(concat_ws('-', a, elt(1, a), if(1, a, a), concat(a)))").ok);
    // The counter-check: this refusal shows that the setting is in force, so the view above works
    // because of how titlecase is registered.
    const Answer bad = Ask(*db, "SELECT x FROM bad");
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.text, "DB Error: unsafe use of load_extension()");
}
