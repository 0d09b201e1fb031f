// The import command's rule: the route by size and Tag, the UTF-8 read, the proposed name.
#include "KvdImportRoute.h"
#include "testmain.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
QString fileOf(const QString& Name, const QByteArray& Data)
{
    const QString path = NewTestFolder("route_" + QString(Name).remove('.')) + "/" + Name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Data);
    return path;
}
}  // namespace

TEST(ImportRoute, SizeTagAndEncodingChooseTheImport)
{
    QByteArray big(SheetImportMaxBytes - 1, 'a');
    big[10] = '\n';
    QByteArray bad(1048576, 'a');
    bad[500] = char(0xE9);
    struct Case {
        const char* name;
        QByteArray data;
        int tag;
        bool readable;
        bool toSheet;
    };
    const Case cases[] = {
        {"under.csv", big, 0, true, true},
        {"at.csv", big + "a", 0, true, false},
        {"tag1.csv", "a,b\n1,2\n", 1, true, false},
        {"tagless.csv", "a,b\n1,2\n", -1, true, false},
        {"latin.csv", bad, 0, true, false},
        {"empty.csv", "", 0, false, false},
    };
    for (const Case& c : cases) {
        const TImportRoute r = ImportRouteFor(fileOf(c.name, c.data), c.tag);
        EXPECT_EQ(r.Readable, c.readable) << c.name;
        EXPECT_EQ(r.ToSheet, c.toSheet) << c.name;
        EXPECT_EQ(r.Text.isEmpty(), !c.toSheet) << c.name;
    }
    EXPECT_FALSE(ImportRouteFor("/no/such/file.csv", 0).Readable);
    EXPECT_FALSE(ImportRouteFor(NewTestFolder("route_dir"), 0).Readable);
    // a byte-order mark is not part of the text
    EXPECT_EQ(ImportRouteFor(fileOf("bom.csv", "\xEF\xBB\xBF" "a,b\n"), 0).Text, "a,b\n");
}

TEST(ImportRoute, ProposedTableName)
{
    EXPECT_EQ(ImportTableName("/x/2023 Sales.csv"), "2023sales");
    EXPECT_EQ(ImportTableName("/x/Order-List.v2.txt"), "orderlistv2");
    EXPECT_EQ(ImportTableName("data"), "data");
}
