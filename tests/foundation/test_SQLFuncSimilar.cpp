// similarity() and similar() through a connection.
#include <gtest/gtest.h>
#include "SqlFuncConnection.h"

// Case and outer blanks do not count, but 'é' and 'É' stay different. The expected scores fit 4
// points per letter of the shorter text, with each surplus letter adding 1.5 to the maximum:
// 'Tower' against 'Tower Jr' is 20/(20+3*1.5) = 0.8163.
TEST(SQLFuncSimilar, Scores)
{
    SqlFuncConnection db;
    struct { const char* a; const char* b; double score; } cases[] = {
        {"'Tower'", "' tower '", 1.0}, {"'Tower'", "'Towre'", 0.8}, {"'Tower'", "'Toxer'", 0.8},
        {"'Tower'", "'Tower Jr'", 0.8163265306122449}, {"'B00K'", "'BOOK'", 0.75}, {"'BOOK'", "'B00K'", 0.75},
        {"'P'", "'D'", 0.5}, {"'D'", "'P'", 0.0}, {"'hello'", "'world'", 0.4},
        {"'Pentagon'", "'Pentagan'", 0.90625}, {"'12345'", "'I2345'", 0.9}, {"'aaa'", "'aaaa'", 12 / 13.5},
        {"'abc'", "''", 0.0}, {"NULL", "NULL", 0.0}, {"'  '", "'x'", 0.0},
        // shifted letters: rule 2/3 (3 points) and rule 6/7 (1 point)
        {"'aba'", "'bab'", 7 / 12.0}, {"'abcd'", "'cdab'", 4 / 16.0},
        {"'é'", "'É'", 0.0}, {"12", "'12'", 1.0},
    };
    for (const auto& c : cases) {
        const QString sql = QString("SELECT similarity(%1,%2)").arg(c.a, c.b);
        ASSERT_TRUE(db.Run(sql)) << sql << db.LastError;
        EXPECT_EQ(db.Type, SQLITE_FLOAT) << sql;
        // The comparison is exact, so a change in the order of the floating-point operations may
        // break it.
        EXPECT_EQ(db.Double, c.score) << sql;
    }
}

// The look-alike relation is one-way. With the listed letter first, a single-letter pair earns 2
// of 4 points, 0.5; swapped, it earns nothing. Adding the reverse row to the table would change
// the second result.
TEST(SQLFuncSimilar, LookAlikeTableIsKeyedByTheFirstText)
{
    SqlFuncConnection db;
    const char* pairs[][2] = {{"P", "D"}, {"5", "8"}, {"2", "9"}, {"6", "C"}, {"8", "9"}, {"9", "Q"}, {"C", "D"},
                              {"Q", "D"}, {"T", "I"}, {"U", "Y"}, {"Y", "7"}, {"Y", "V"}, {"\\", "S"}};
    for (const auto& p : pairs) {
        for (int way = 0; way < 2; ++way) {
            const QString sql = QString("SELECT similarity('%1','%2')").arg(p[way], p[1 - way]);
            ASSERT_TRUE(db.Run(sql)) << sql;
            EXPECT_EQ(db.Double, way == 0 ? 0.5 : 0.0) << sql;
        }
    }
    // Characters without a row never earn look-alike points.
    for (const char* sql : {"SELECT similarity('M','N')", "SELECT similarity('?','2')", "SELECT similarity('W','V')"}) {
        ASSERT_TRUE(db.Run(sql));
        EXPECT_EQ(db.Double, 0.0) << sql;
    }
}

// The threshold is inclusive: a score of 0.8 passes 0.8 but not 0.81. Text that is not a number
// counts as 0, which any score reaches, so 'abc' and 'abd' pass with 'x'.
TEST(SQLFuncSimilar, Threshold)
{
    SqlFuncConnection db;
    struct { const char* sql; QString expected; } cases[] = {
        {"SELECT similar('Tower','Towre',0.8)", "1"}, {"SELECT similar('Tower','Towre',0.81)", "0"},
        {"SELECT similar('abc','',0)", "1"}, {"SELECT similar('abc','',0.1)", "0"},
        {"SELECT similar('abc','abc',NULL)", "1"}, {"SELECT similar('abc','abd','x')", "1"},
        {"SELECT typeof(similar('a','a',1)) || ' ' || typeof(similarity('a','b'))", "integer real"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db.Value(c.sql), c.expected) << c.sql;
}
