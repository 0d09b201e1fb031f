// Replays the CSV table reader's fuzz corpus through its checks.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include "../../fuzz/FuzzCSVTable.h"

TEST(FuzzCorpus, CSVTableReader)
{
    const QDir dir(QStringLiteral(LODESTAFF_TEST_SRC "/../../fuzz/corpus/csv_table"));
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    // Fails on a missing or empty folder, which would otherwise leave the loop with nothing to
    // test.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        // An empty result is a pass; other text describes the problem and is printed with the
        // file's name.
        EXPECT_EQ(FuzzCSVTable::Check(f.readAll()), QString()) << name.toStdString();
    }
}
