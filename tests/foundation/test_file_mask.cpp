// File masks beyond ASCII, the order of file-system names, and the walk over a folder tree.
#include "StdToolsFileMask.h"
#include "TStringList.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

#include "testmain.h"

TEST(FileMask, MatchesByCharacterWithoutCase)
{
    struct Case { const char* mask; const char* name; bool want; };
    const Case cases[] = {
        {"*äbc*.*", "XÄBCx.db", true},     // case-blind beyond ASCII
        {"?bc.db", "äbc.db", true},        // "?" takes one character of two bytes
        {"??bc.db", "äbc.db", false},
        {"*.*db", "Big.DB", true},
        {"*.*db", "big.db2", false},
        {"a*b.*", "ab", true},             // the trailing ".*" also takes a name without a dot
        {"a*b.*", "a.b.c", true},
        {"a*b.*", "abc", false},
        {"*", ".hidden", true},
        {"", "x", true},
    };
    for (const Case& c : cases) {
        // Each case runs through both overloads, raw UTF-8 bytes with a length and a QString,
        // since they must agree. Counting bytes instead of characters would make "?" fail on the
        // two-byte ä.
        const TFileMask m(QString::fromUtf8(c.mask));
        const QByteArray n(c.name);
        EXPECT_EQ(m.Matches(n.constData(), std::size_t(n.size())), c.want) << c.mask << " " << c.name;
        EXPECT_EQ(m.Matches(QString::fromUtf8(n)), c.want) << c.mask << " " << c.name;
    }
    // names order as the program's case-blind text order does
    for (const auto& [a, b] : {std::pair{"file_a", "fileA"}, {"abc", "ABD"}, {"a", "ab"}, {"Z", "ä"}}) {
        // Only the sign counts, and equality would fall in with "greater", so the pairs all
        // differ. In file_a and fileA the underscore lies between the upper-case and lower-case
        // letters, so the order depends on which way case is folded.
        const int want = CompareTextASCII(QString::fromUtf8(a), QString::fromUtf8(b)) < 0 ? -1 : 1;
        EXPECT_EQ(CompareFileNames(a, strlen(a), b, strlen(b)) < 0 ? -1 : 1, want) << a << " " << b;
    }
}

TEST(FileMask, WalkTakesFilesAndLinksButNoFolderLinks)
{
    const QString root = NewTestFolder("walk");
    QDir().mkpath(root + "/sub/deeper");
    QDir().mkpath(root + "/.hid");
    for (const char* n : {"a.db", "sub/b.db", "sub/deeper/c.db", ".hid/d.db", ".e.db", "f.txt"}) {
        QFile f(root + "/" + n);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The link's own name fits the mask, so it would show up if it were taken for a file, and
    // sub's files would appear twice if it were followed.
    ASSERT_EQ(symlink("sub", QFile::encodeName(root + "/linked.db").constData()), 0);   // a folder
    ASSERT_EQ(symlink("a.db", QFile::encodeName(root + "/alias.db").constData()), 0);
    // A pipe is listed like a file; opening it to look inside could block.
    ASSERT_EQ(mkfifo(QFile::encodeName(root + "/pipe.db").constData(), 0600), 0);
    const auto walk = [&](bool Recursive, bool Hidden) {
        QStringList got;
        ForEachFile(root, TFileMask("*.db"), Recursive, Hidden, [&](const QByteArray& Folder, const char* Name, std::size_t Len) {
            // Folder ends in a slash, so it joins directly with the name. Cutting the root and its
            // slash leaves a relative path.
            got << QFile::decodeName(Folder + QByteArray(Name, qsizetype(Len))).mid(root.size() + 1);
        });
        // The file system returns entries in no fixed order, so they are sorted before comparing.
        got.sort();
        return got;
    };
    EXPECT_EQ(walk(false, false), QStringList({"a.db", "alias.db", "pipe.db"}));
    EXPECT_EQ(walk(true, false), QStringList({"a.db", "alias.db", "pipe.db", "sub/b.db", "sub/deeper/c.db"}));
    // The Hidden flag governs both the file .e.db and the descent into .hid.
    EXPECT_EQ(walk(true, true),
              QStringList({".e.db", ".hid/d.db", "a.db", "alias.db", "pipe.db", "sub/b.db", "sub/deeper/c.db"}));

    // a stop is asked before each folder: true on the Nth ask ends the walk there
    for (const auto& [asks, want] : {std::pair{1, QStringList()}, {2, QStringList({"a.db", "alias.db", "pipe.db"})},
                                     {3, QStringList({"a.db", "alias.db", "pipe.db", "sub/b.db"})}}) {
        QStringList got;
        int asked = 0;
        // The asks come before the root, sub and sub/deeper in turn. Stopping on the second
        // therefore leaves just the root's files, and the result false tells the caller that the
        // walk was cut short.
        const bool whole = ForEachFile(
            root, TFileMask("*.db"), true, false,
            [&](const QByteArray& Folder, const char* Name, std::size_t Len) {
                got << QFile::decodeName(Folder + QByteArray(Name, qsizetype(Len))).mid(root.size() + 1);
            },
            [&] { return ++asked == asks; });
        got.sort();
        EXPECT_FALSE(whole) << asks;
        EXPECT_EQ(got, want) << asks;
        // After a true answer the walk must not ask again.
        EXPECT_EQ(asked, asks);
    }
}
