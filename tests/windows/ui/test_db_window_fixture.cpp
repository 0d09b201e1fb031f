// The shared window fixture itself: both kinds of file open, prompts are answered in turn.
#include "DbWindowFixture.h"

TEST(DbWindowFixture, OpensMadeAndChinookFiles)
{
    {
        DbWindow k("fixturemade", "CREATE TABLE t(a); INSERT INTO t VALUES (1), (2);");
        k.run("SELECT a FROM t ORDER BY a");
        EXPECT_EQ(k.status(), "Query Success.");
        EXPECT_EQ(k.row(1).first(), "1");
        EXPECT_EQ(k.count("t"), "2");
    }
    auto c = DbWindow::Chinook("fixturechinook");
    c->run("SELECT count(*) FROM Track");
    EXPECT_EQ(c->row(1).first(), "3503");
    EXPECT_EQ(c->count("Album"), "347");
}
