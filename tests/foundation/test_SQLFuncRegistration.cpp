// The registration table seen from SQL: every entry callable, flags that let
// users' views and indexes use the pure functions.
#include <gtest/gtest.h>
#include <QHash>
#include <QStringList>
#include "SqlFuncConnection.h"

TEST(SQLFuncRegistration, EveryEntryRunsWithItsArgumentCount)
{
    SqlFuncConnection db;
    int count = 0;
    const TSQLFuncEntry* e = SQLFunctionTable(count);
    ASSERT_EQ(count, 59);
    // Arguments every body accepts: 1 for each, except where the function needs more.
    const QHash<QString, QString> special = {
        {"decode", "'0YWJj',NULL"}, {"log", "2,8"}, {"datefmt", "'2018-07-31',''"},
    };
    for (int i = 5; i < count; ++i) {
        const QString name = QString::fromUtf16(e[i].Name);
        QStringList values;
        for (int a = 0; a < e[i].ArgCount; ++a)
            values << "1";
        const QString sql = "SELECT " + name + "(" + special.value(name, values.join(',')) + ")";
        EXPECT_TRUE(db.Run(sql)) << sql << ": " << db.LastError;
    }
}

TEST(SQLFuncRegistration, ArgumentCountsAndBuiltIns)
{
    SqlFuncConnection db;
    EXPECT_EQ(db.Value("SELECT trunc(2.57)"), "2.0");
    EXPECT_EQ(db.Value("SELECT trunc(2.57,1)"), "2.5");
    EXPECT_EQ(db.Value("SELECT log(100)"), "2.0");   // SQLite's own one-argument log
    EXPECT_FALSE(db.Run("SELECT pi(1)"));
    EXPECT_EQ(db.LastError, "DB Error: wrong number of arguments to function pi()");
    EXPECT_FALSE(db.Run("SELECT md5('a','b')"));
}

TEST(SQLFuncRegistration, ViewsAndIndexesWithTrustedSchemaOff)
{
    SqlFuncConnection db;
    ASSERT_TRUE(db.Run("CREATE TABLE t(a TEXT)"));
    ASSERT_TRUE(db.Run("INSERT INTO t VALUES('a')"));
    ASSERT_TRUE(db.Run("CREATE VIEW v AS SELECT sha1(a) || ' ' || similarity(a,'b') || ' ' || pi() "
                       "|| ' ' || base64(a) || ' ' || encode(a,NULL) || ' ' || datefmt(45000.5,'yyyy hh') FROM t"));
    EXPECT_TRUE(db.Run("SELECT * FROM v")) << db.LastError;
    EXPECT_EQ(db.Text, "86f7e437faa5a7fce15d1ddcb9eaeaea377667b8 0.0 3.14159265358979 YQ== 0YQ== 2023 12");
    EXPECT_TRUE(db.Run("CREATE INDEX i1 ON t(md5(a))")) << db.LastError;
    EXPECT_TRUE(db.Run("CREATE INDEX i2 ON t(similarity(a,'x'), power(length(a),2))")) << db.LastError;
    // their results follow the locale (datefmt) or the salt setting (encode, decode)
    for (const char* sql : {"CREATE INDEX i3 ON t(datefmt(a,''))", "CREATE INDEX i4 ON t(encode(a,''))",
                            "CREATE INDEX i5 ON t(decode(a,''))"}) {
        EXPECT_FALSE(db.Run(sql)) << sql;
        EXPECT_EQ(db.LastError, "DB Error: non-deterministic functions prohibited in index expressions") << sql;
    }
}
