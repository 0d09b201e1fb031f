#include <gtest/gtest.h>
#include "StdSQLite3Query.h"

TEST(SplitCSVFields, Table)
{
    struct Case { QString line; QStringList fields; };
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
        for (int i = 0; i < 5; ++i) items.AddObject(QString("old%1").arg(i), 40 + i);
        const int n = SplitCSVFields(c.line, items, u',');
        EXPECT_EQ(n, c.fields.size()) << c.line.toStdString();
        EXPECT_EQ(items.ToQStringList(), c.fields) << c.line.toStdString();
        if (n > 0) EXPECT_EQ(items.Objects(0), 40) << "items are overwritten in place";
    }
    TStringList semi;
    EXPECT_EQ(SplitCSVFields("a;\"b;c\"", semi, u';'), 2);
    EXPECT_EQ(semi.ToQStringList(), QStringList({"a", "b;c"}));
}
