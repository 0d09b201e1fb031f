// Tables the CREATE TABLE parser refuses, read from pragma_table_xinfo instead.
#include <gtest/gtest.h>

#include "KvdFold.h"
#include "KvdTableLayout.h"
#include "SQLiteTestUtil.h"
#include "StdSQLite3Schema.h"

namespace {

const char* kRefused =
    "CREATE TABLE st(a INTEGER PRIMARY KEY, b TEXT NOT NULL DEFAULT 'x') STRICT;"
    "CREATE TABLE gc(a INT, c INT GENERATED ALWAYS AS (a + 1) STORED, d AS (a * 2));"
    "CREATE VIRTUAL TABLE ft USING fts5(title, body, tokenize = 'porter ascii');"
    "CREATE TABLE p(x PRIMARY KEY);"
    "CREATE TABLE c2(a, b NUMERIC(10,2), FOREIGN KEY(a) REFERENCES p, PRIMARY KEY(b, a));"
    "CREATE TABLE c3(x INT, \"y z\" TEXT REFERENCES \"p q\"(k) ON DELETE CASCADE, FOREIGN KEY(x, \"y z\") REFERENCES p2(m, n)) STRICT;"
    "CREATE INDEX c2_b ON c2(b DESC) WHERE b > 0;"
    "CREATE TRIGGER c2_t AFTER UPDATE OF b ON c2 BEGIN SELECT 1; END;";

QStringList names(const TTableLayout& L)
{
    QStringList n;
    for (const TFieldLayout& c : L.Cols) n << c.fName;
    return n;
}

}  // namespace

TEST(TableXInfo, ReadsWhatTheParserRefuses)
{
    auto db = OpenNewDB("xinfo");
    // The parents "p q" and p2 are never created. SQLite accepts a REFERENCES to an absent table
    // when the child is created, so the script still runs.
    RawExec(*db, kRefused);
    struct Case {
        const char* table;
        QStringList cols;
    };
    // gc lists its generated columns c and d, which plain table_info would leave out. ft lists
    // only title and body, so the hidden columns that fts5 adds must not reach the layout.
    const Case cases[] = {{"st", {"a", "b"}}, {"gc", {"a", "c", "d"}}, {"ft", {"title", "body"}}, {"c2", {"a", "b"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        TTableLayout L;
        EXPECT_FALSE(KvdTableLayout::convDBTableToLayout(db.get(), "", c.table, L));
        TTableLayout X;
        ASSERT_TRUE(KvdTableLayout::convDBTableToLayoutXInfo(db.get(), "", c.table, X));
        EXPECT_TRUE(X.layoutRefused);
        EXPECT_EQ(X.tblName, c.table);
        EXPECT_EQ(X.OldName, c.table);
        EXPECT_EQ(names(X), c.cols);
    }

    // the columns as the pragma gives them
    TTableLayout S;
    ASSERT_TRUE(KvdTableLayout::convDBTableToLayoutXInfo(db.get(), "main", "st", S));
    EXPECT_EQ(S.Cols[0].fType, "INTEGER");
    EXPECT_TRUE(S.Cols[0].isPK);
    EXPECT_FALSE(S.Cols[1].allowNull);
    EXPECT_EQ(S.Cols[1].fDefVal, "'x'");
    // The key column has no NOT NULL of its own, so it still allows null in the layout; being the
    // key does not change that flag.
    EXPECT_TRUE(S.Cols[0].allowNull);

    // a composite key is a table constraint in key order; the size part of a type is its own
    TTableLayout C;
    ASSERT_TRUE(KvdTableLayout::convDBTableToLayoutXInfo(db.get(), "", "c2", C));
    EXPECT_EQ(C.Cols[1].fType, "NUMERIC");
    EXPECT_EQ(C.Cols[1].fVarSpec, "(10,2)");
    // The key spans two columns, so neither carries isPK.
    EXPECT_FALSE(C.Cols[0].isPK);
    // its one-column foreign key sits on its column (below); WITHOUT ROWID comes from table_list
    ASSERT_EQ(C.FKeys.size(), 1);
    EXPECT_FALSE(C.noRowID);
    EXPECT_EQ(C.FKeys[0].iKeyKind, 0);
    EXPECT_TRUE(C.FKeys[0].bIsTableConstraint);
    // The table declares a before b, but PRIMARY KEY(b, a) puts b first, and OwnFields has to
    // follow the key.
    EXPECT_EQ(kvdfold::ParseCSVLine(C.FKeys[0].OwnFields), QStringList({"b", "a"}));
    ASSERT_EQ(C.Idxs.size(), 1);
    EXPECT_EQ(C.Idxs[0].IdxName, "c2_b");
    EXPECT_EQ(C.Idxs[0].IdxWhere.trimmed(), "b > 0");
    ASSERT_EQ(C.Trigs.size(), 1);
    EXPECT_EQ(C.Trigs[0].trigName, "c2_t");
    EXPECT_EQ(C.Trigs[0].trigFields.trimmed(), "b");

    // foreign keys: one column on the column, several as a table constraint
    EXPECT_EQ(C.Cols[0].fForeignKey, "p");
    TTableLayout F;
    ASSERT_TRUE(KvdTableLayout::convDBTableToLayoutXInfo(db.get(), "", "c3", F));
    // The quotes around the parent name stay, because the text must work as SQL again when it is
    // written back.
    EXPECT_EQ(F.Cols[1].fForeignKey, "\"p q\"(k) ON DELETE CASCADE");
    EXPECT_EQ(F.Cols[0].fForeignKey, "");
    ASSERT_EQ(F.FKeys.size(), 1);
    EXPECT_EQ(F.FKeys[0].iKeyKind, 3);
    EXPECT_EQ(F.FKeys[0].TableParent, "p2");
    EXPECT_EQ(kvdfold::ParseCSVLine(F.FKeys[0].OwnFields), QStringList({"x", "y z"}));
    EXPECT_EQ(kvdfold::ParseCSVLine(F.FKeys[0].FKFields), QStringList({"m", "n"}));

    // an automatic index has no SQL and no record
    TTableLayout P;
    // x has no type, so its key is not the rowid alias and SQLite backs it with an automatic
    // index.
    ASSERT_TRUE(KvdTableLayout::convDBTableToLayoutXInfo(db.get(), "", "p", P));
    EXPECT_TRUE(P.Idxs.isEmpty());
}

TEST(TableXInfo, SchemasNamesAndFailures)
{
    auto db = OpenNewDB("xinfo2");
    const QString other = NewDBPath("xinfo-other");
    // " t" and t differ only by a leading space, so a lookup that trimmed its argument would read
    // the wrong table.
    RawExec(*db, "CREATE TABLE \" t\"(z INT) STRICT; CREATE TABLE t(a INT) STRICT; CREATE TEMP TABLE tt(q);");
    ASSERT_TRUE(db->Execute("ATTACH DATABASE " + QuoteSQLText(other) + " AS \"a b\""));
    // This t has three columns and main's t has one, so reading the wrong schema shows up in the
    // names.
    RawExec(*db, "CREATE TABLE \"a b\".t(p INT, q INT, r ANY) STRICT;");

    struct Case {
        const char* schema;
        const char* table;
        bool read;
        QStringList cols;
        bool temp;
        const char* dbName;
    };
    // A temp table is reported through isTemp with an empty dbName, while an attached schema is
    // reported through dbName.
    const Case cases[] = {
        {"", " t", true, {"z"}, false, ""},       {"", "t", true, {"a"}, false, ""},
        {"a b", "t", true, {"p", "q", "r"}, false, "a b"}, {"temp", "tt", true, {"q"}, true, ""},
        {"", "nosuch", false, {}, false, ""},     {"", "", false, {}, false, ""},
        {"nosuch", "t", false, {}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.schema) + "." + c.table);
        TTableLayout L;
        ASSERT_EQ(KvdTableLayout::convDBTableToLayoutXInfo(db.get(), c.schema, c.table, L), c.read);
        if (!c.read) continue;
        EXPECT_EQ(names(L), c.cols);
        EXPECT_EQ(L.isTemp, c.temp);
        EXPECT_EQ(L.dbName, c.dbName);
    }
    db->Close();
    TTableLayout L;
    // After Close the object still exists, so this checks the closed state and the next line the
    // null pointer.
    EXPECT_FALSE(KvdTableLayout::convDBTableToLayoutXInfo(db.get(), "", "t", L));
    EXPECT_FALSE(KvdTableLayout::convDBTableToLayoutXInfo(nullptr, "", "t", L));
}
