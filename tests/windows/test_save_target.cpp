// Files written through a save target: a text of many megabytes, handed to the disk while it
// is written, arrives whole over an old file, and a run that fails after most of it leaves
// the file as it was.
#include "KvdSaveTarget.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>

namespace {
QByteArray readAll(const QString& File)
{
    QFile f(File);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Block i: 64 KiB of one letter, so a block out of place shows.
QByteArray block(int i) { return QByteArray(64 * 1024, char('a' + i % 26)); }
}  // namespace

TEST(SaveTarget, LargeTextReplacesTheOldFileWholeAndAFailureKeepsIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("out.csv");
    constexpr int blocks = 200;   // 12.5 MiB: several rounds of write-back
    QByteArray expected;
    for (int i = 0; i < blocks; ++i) expected += block(i);

    QString error;
    ASSERT_TRUE(SaveBytesToTarget(file, {}, QByteArray(9 * 1024 * 1024, 'o'), error)) << error.toStdString();
    const auto writeAll = [&](QIODevice& Out, QString&) {
        for (int i = 0; i < blocks; ++i)
            if (Out.write(block(i)) != block(i).size()) return false;
        return true;
    };
    ASSERT_TRUE(SaveThroughTarget(file, {}, writeAll, error)) << error.toStdString();
    EXPECT_EQ(readAll(file), expected);

    const auto failLate = [&](QIODevice& Out, QString& e) {
        for (int i = 0; i < blocks - 1; ++i) Out.write(QByteArray(64 * 1024, 'x'));
        e = QStringLiteral("stopped");
        return false;
    };
    EXPECT_FALSE(SaveThroughTarget(file, {}, failLate, error));
    EXPECT_EQ(error, "stopped");
    EXPECT_EQ(readAll(file), expected);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.csv"});
}
