/*
 * Runs SplitCSVFields and the single-result queries of TSQLite3Database over tables of input and
 * expected output. Outputs are often seeded with old content first, so the checks also show
 * whether a call replaces, clears or keeps it. The database tests open their own database with
 * OpenNewDB and so do not depend on each other's order. One test calls the queries from a progress
 * handler, while Execute is still running, to pin down what a refused call returns.
 */
#include <gtest/gtest.h>
#include "StdSQLite3Query.h"

TEST(SplitCSVFields, Table)
{
    struct Case { QString line; QStringList fields; };
    // Blanks before a field go, but those after an unquoted one stay, so " b " becomes "b ". Text
    // between a closing quote and the next separator is dropped: "x"y gives x. A trailing
    // separator adds an empty last field. Three blanks make one empty field, whereas an empty line
    // makes none.
    const Case cases[] = {
        {"a, b ,\"c,\"\"d\"\"\",", {"a", "b ", "c,\"d\"", ""}},
        {"a, \"b,c\" ,", {"a", "b,c", ""}},
        {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
        {"\"\"\"\"\"\"", {"\"\""}},
        {"\"x\"y,z", {"x", "z"}},
        {"\"open,end", {"open,end"}},
        {"\"open,", {"open,"}},
        {"   ", {""}},
        {"", {}},
        {",", {"", ""}},
        {"a,,b", {"a", "", "b"}},
        {"a\"\"b,c", {"a\"b", "c"}},
        {"a, ", {"a", ""}},
        {"1,a", {"1", "a"}},
    };
    for (const Case& c : cases) {
        TStringList items;
        // Five old items carry the objects 40 to 44. The list must shrink or grow to the new field
        // count, while object 40 at index 0 shows that the first item was rewritten and not
        // deleted and added again.
        for (int i = 0; i < 5; ++i) items.AddObject(QString("old%1").arg(i), 40 + i);
        const int n = SplitCSVFields(c.line, items, u',');
        EXPECT_EQ(n, c.fields.size()) << c.line.toStdString();
        EXPECT_EQ(items.ToQStringList(), c.fields) << c.line.toStdString();
        if (n > 0) { EXPECT_EQ(items.Objects(0), 40) << "items are overwritten in place"; }
    }
    TStringList semi;
    EXPECT_EQ(SplitCSVFields("a;\"b;c\"", semi, u';'), 2);
    EXPECT_EQ(semi.ToQStringList(), QStringList({"a", "b;c"}));
}

#include "SQLiteTestUtil.h"

TEST(SingleValues, QuerySingleValue)
{
    auto db = OpenNewDB();
    struct Case { const char* sql; bool ok; const char* value; };
    // The first value that is neither NULL nor empty wins, hence 'abc' from the third row. A query
    // without rows succeeds with an empty value; a failing or empty statement returns false and
    // still clears the old value.
    const Case cases[] = {
        {"SELECT * FROM (VALUES (NULL),(''),('abc'),('def'))", true, "abc"},
        {"SELECT 1 WHERE 0", true, ""},
        {"SELECT '  x  '", true, "x"},
        {"SELECT '   '", true, ""},
        {"SELECT x'CAFE'", true, "0xCAFE"},
        {"SELECT 2.5, 'second column'", true, "2.5"},
        {"SELECT * FROM nope", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        QString v = "stale";
        EXPECT_EQ(db->QuerySingleValue(v, c.sql), c.ok) << c.sql;
        EXPECT_EQ(v, c.value) << c.sql;
    }
}

TEST(SingleValues, QuerySingleColumn)
{
    auto db = OpenNewDB();
    RawExec(*db, "CREATE TABLE t(id INTEGER, b BLOB, s TEXT);"
                 "INSERT INTO t VALUES(1, x'01ABFF', NULL), (2, x'', ''), (3, NULL, 'é'), (4, NULL, 'dd');");
    struct Case { const char* sql; int memLimit; QStringList values; };
    // Limits of 0 and -1 read all rows. Limit 2 keeps NULL, '' and 'é' and stops before 'dd', so
    // empty values use up nothing, and a cut result still returns true.
    const Case cases[] = {
        {"SELECT b FROM t ORDER BY id", 0, {"0x01ABFF", "", "", ""}},
        {"SELECT s FROM t ORDER BY id", 0, {"", "", "é", "dd"}},
        {"SELECT s FROM t ORDER BY id", 2, {"", "", "é"}},
        {"SELECT s FROM t ORDER BY id", 4, {"", "", "é", "dd"}},
        {"SELECT id FROM t ORDER BY id", 1, {"1"}},
        {"SELECT id FROM t ORDER BY id", -1, {"1", "2", "3", "4"}},
        {"SELECT id FROM t WHERE 0", 0, {}},
    };
    for (const Case& c : cases) {
        TStringList l;
        l.Add("stale");
        EXPECT_TRUE(db->QuerySingleColumn(l, c.sql, c.memLimit, false)) << c.sql;
        EXPECT_EQ(l.ToQStringList(), c.values) << c.sql << " limit " << c.memLimit;
    }
    // The last case selected no rows, so 0 shows that the statistics describe the latest query and
    // are not summed over the loop.
    EXPECT_EQ(db->StatsQuery().totResultRows, 0);

    TStringList l;
    // An empty condition is not read as "all rows": it leaves a syntax error at the closing
    // semicolon. Callers without a filter pass "1", as the call on table q does.
    EXPECT_FALSE(db->QuerySingleColumn(l, "t", "id", "", 0, false));
    EXPECT_EQ(db->LastError(), "DB Error: near \";\": syntax error");
    EXPECT_TRUE(db->QuerySingleColumn(l, "t", "id", "id > 2", 0, false));
    EXPECT_EQ(l.ToQStringList(), QStringList({"3", "4"}));
    // The column is really named a"b. The caller passes the bare name, and the quoting happens
    // inside the call.
    RawExec(*db, "CREATE TABLE q(\"a\"\"b\"); INSERT INTO q VALUES(7);");
    EXPECT_TRUE(db->QuerySingleColumn(l, "q", "a\"b", "1", 0, false)) << db->LastError().toStdString();
    EXPECT_EQ(l.ToQStringList(), QStringList({"7"}));

    // A large column grows the list ahead and keeps every row.
    EXPECT_TRUE(db->QuerySingleColumn(l, "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<5000)"
                                         " SELECT x FROM c", 0, false));
    ASSERT_EQ(l.Count(), 5000);
    EXPECT_EQ(l[4999], "5000");
    EXPECT_EQ(db->StatsQuery().totResultRows, 5000);
}

TEST(SingleValues, BusyLeavesResultsAlone)
{
    auto db = OpenNewDB();
    bool done = false, colOk = true, valOk = true, affOk = true, recOk = true;
    QString value = "stale", colErr, valErr;
    TStringList col, aff;
    col.Add("untouched");
    aff.Add("x");
    db->SetProgressHandler([&](TSQLite3Database* s, qint64 d, qint64 t, bool&) {
        if (done || d == t) return;
        // Set before the nested calls, so that a handler call arising from one of them returns at
        // once.
        done = true;
        colOk = s->QuerySingleColumn(col, "SELECT 1", 0, false);
        colErr = s->LastError();
        valOk = s->QuerySingleValue(value, "SELECT 1");
        valErr = s->LastError();
        affOk = s->QueryTypeAffinities(aff, "SELECT 1");
        TStringList rec;
        recOk = s->QuerySingleRecord(rec, "SELECT 1", false);
    });
    EXPECT_TRUE(db->Execute(QString(kLongCTE) + " LIMIT 1 OFFSET 999999"));
    ASSERT_TRUE(done);
    // Refused calls treat their outputs differently: the column list keeps its old item, while the
    // single value and the affinity list come back empty.
    EXPECT_FALSE(colOk);
    EXPECT_EQ(colErr, "Database Busy");
    EXPECT_EQ(col.ToQStringList(), QStringList{"untouched"});
    EXPECT_FALSE(valOk);
    EXPECT_EQ(valErr, "Database Busy");
    EXPECT_EQ(value, "");
    EXPECT_FALSE(affOk);
    EXPECT_EQ(aff.Count(), 0);
    EXPECT_FALSE(recOk);
}

TEST(SingleValues, RecordsAndAffinities)
{
    auto db = OpenNewDB();
    TStringList l;
    EXPECT_TRUE(db->QueryTypeAffinities(l, "SELECT 1, 2.0, 'x', x'00', NULL"));
    EXPECT_EQ(l.ToQStringList(), QStringList({"1=INTEGER", "2.0=REAL", "'x'=TEXT", "x'00'=BLOB", "NULL=NULL"}));
    // Types come from the first row, so without a row even the literal 1 is reported as NULL. The
    // name a,b is quoted because it holds a comma.
    EXPECT_TRUE(db->QueryTypeAffinities(l, "SELECT 1 AS \"a,b\", 2 AS c WHERE 0"));
    EXPECT_EQ(l.ToQStringList(), QStringList({"\"a,b\"=NULL", "c=NULL"}));
    EXPECT_FALSE(db->QueryTypeAffinities(l, "CREATE TABLE t(x)"));
    EXPECT_FALSE(db->QueryTypeAffinities(l, "SELECT * FROM nope"));
    EXPECT_EQ(db->LastError(), "DB Error: no such table: nope");

    // Only the first row is read, and NULL becomes the word NULL, unlike in QuerySingleColumn,
    // which gives an empty string.
    EXPECT_TRUE(db->QuerySingleRecord(l, "SELECT 1, 'a,b', NULL UNION ALL SELECT 2, 3, 4", false));
    EXPECT_EQ(l.ToQStringList(), QStringList({"1", "a,b", "NULL"}));
    // With true as the last argument, CR and LF turn into one blank each, so the record's text
    // stays on one line.
    EXPECT_TRUE(db->QuerySingleRecord(l, "SELECT x'CAFE', 'say \"hi\"', 'a\r\nb'", true));
    EXPECT_EQ(l.ToQStringList(), QStringList({"0xCAFE", "say \"hi\"", "a  b"}));
    EXPECT_TRUE(db->QuerySingleRecord(l, "SELECT 1 WHERE 0", false));
    EXPECT_EQ(l.Count(), 0);

    // The first flag puts the names in upper case, the second trims the values.
    EXPECT_TRUE(db->QuerySingleRecProps(l, "SELECT 1 AS a, NULL AS b, 'x y' AS c", true, false));
    EXPECT_EQ(l.ToQStringList(), QStringList({"A=1", "B=NULL", "C=x y"}));
    EXPECT_TRUE(db->QuerySingleRecProps(l, "SELECT x'01' AS Pic, '  padded ' AS Name", false, true));
    EXPECT_EQ(l.ToQStringList(), QStringList({"Pic=0x01", "Name=padded"}));
    EXPECT_TRUE(db->QuerySingleRecProps(l, "SELECT 1 AS a WHERE 0", false, false));
    EXPECT_EQ(l.Count(), 0);
    EXPECT_FALSE(db->QuerySingleRecProps(l, "SELECT * FROM nope", false, false));
}
