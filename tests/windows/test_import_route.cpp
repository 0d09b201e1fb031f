// The import command's rule: the route by size and Tag, the UTF-8 read, the proposed name.
#include "KvdImportRoute.h"
#include "testmain.h"

#include <QFile>
#include <QStringEncoder>
#include <gtest/gtest.h>

namespace {
// Each name gets its own folder, made from the name without its dots, so "under.csv" lands in a
// folder asked for as "route_undercsv" and the cases do not share files. The QFile closes when the
// function returns, so the bytes are on disk before the caller hands the path on.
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
    // One byte under the limit goes to the sheet; the "at.csv" case appends one more byte to reach
    // it exactly and must not, so the limit itself is already too big.
    QByteArray big(SheetImportMaxBytes - 1, 'a');
    big[10] = '\n';
    QByteArray bad(1048576, 'a');
    // 0xE9 opens a three-byte UTF-8 sequence, but an 'a' follows it, so the data is not valid
    // UTF-8. The file still counts as readable and only loses the sheet route.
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
        // UTF-16 without a mark is valid UTF-8 holding NULs: the large-file import reads it
        {"le.csv", QByteArray("i\0d\0,\0n\0\n\0001\0,\0R\0", 16), 0, true, false},
        {"be.csv", QByteArray("\0i\0d\0,\0n\0\n\0001\0,\0R", 16), 0, true, false},
        {"nul.csv", QByteArray("a,b\r\n1,\0\r\n", 10), 0, true, true},
    };
    // Text is filled exactly when ToSheet is set; on the other route it must stay empty even
    // though the file was readable.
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

// UTF-16 without a mark told by its NUL bytes: the high bytes of nearly every character NUL, the
// low bytes nearly never.
TEST(ImportRoute, UTF16ByNulBytes)
{
    QStringEncoder le(QStringEncoder::Utf16LE), be(QStringEncoder::Utf16BE);
    const QString ascii = "id,name\r\n1,Rock\r\n2,Jazz\r\n";
    // The two Cyrillic letters are U+0401 and U+0436, whose high byte is 04. That makes 2 of 23
    // high bytes non-NUL, so the test for UTF-16 has to tolerate a few.
    const QString past = QString::fromUtf8("id,name\r\n1,\xD0\x81\xD0\xB6\r\n2,Jazz\r\n");
    QByteArray utf32;
    // Little-endian UTF-32: the odd bytes are all NUL, as in UTF-16LE, but so is every second even
    // byte, and that must rule UTF-16 out.
    for (QChar c : ascii) utf32 += QByteArray(1, char(c.unicode())) + QByteArray(3, '\0');
    struct Case {
        const char* name;
        QByteArray head;
        TTextEncoding want;
    };
    // The cut at 33 bytes leaves 16 whole characters and half of one, as when a head ends inside a
    // character. UTF8 is also the answer for "not told by NULs", which covers marked text and a
    // lone character.
    const Case cases[] = {
        {"LE", le.encode(ascii), TTextEncoding::UTF16LE},
        {"BE", be.encode(ascii), TTextEncoding::UTF16BE},
        {"LE past U+00FF", le.encode(past), TTextEncoding::UTF16LE},
        {"BE past U+00FF", be.encode(past), TTextEncoding::UTF16BE},
        {"LE cut short", QByteArray(le.encode(ascii)).left(33), TTextEncoding::UTF16LE},
        {"with a mark", "\xFF\xFE" + QByteArray(le.encode(ascii)), TTextEncoding::UTF8},
        {"UTF-8", ascii.toUtf8(), TTextEncoding::UTF8},
        {"one NUL", QByteArray("a,b\r\n1,\0\r\n", 10), TTextEncoding::UTF8},
        {"UTF-32", utf32, TTextEncoding::UTF8},
        {"all NUL", QByteArray(64, '\0'), TTextEncoding::UTF8},
        {"one character", QByteArray("a\0", 2), TTextEncoding::UTF8},
    };
    for (const Case& c : cases) EXPECT_EQ(int(UTF16ByNulBytes(c.head)), int(c.want)) << c.name;
}

TEST(ImportRoute, ProposedTableName)
{
    // The folder and the last suffix go, then spaces, hyphens and inner dots, and the rest is
    // lower-cased. A leading digit stays, so a statement using "2023sales" has to quote it.
    EXPECT_EQ(ImportTableName("/x/2023 Sales.csv"), "2023sales");
    EXPECT_EQ(ImportTableName("/x/Order-List.v2.txt"), "orderlistv2");
    EXPECT_EQ(ImportTableName("data"), "data");
}
