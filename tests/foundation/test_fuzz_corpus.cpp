// Replays the fuzz corpora (fuzz/corpus/<target>/) through the fuzz targets' checks.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include "../../fuzz/FuzzChecks.h"

namespace {
// Sorted by name, so that files replay in the same order on each run. A folder that does not exist
// gives an empty list, not an error.
QStringList CorpusFiles(const QString& target)
{
    const QDir dir(QStringLiteral(LODESTAFF_TEST_SRC "/../../fuzz/corpus/") + target);
    QStringList files;
    for (const QString& f : dir.entryList(QDir::Files, QDir::Name)) files.append(dir.filePath(f));
    return files;
}
}  // namespace

TEST(FuzzCorpus, StatementSplitting)
{
    const QStringList files = CorpusFiles("sql_split");
    // With no files the loop would pass without checking anything, so a wrong path has to fail
    // here.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& path : files) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        // The check returns a description of the broken rule, or an empty string when the input
        // passes.
        EXPECT_EQ(FuzzChecks::CheckSplit(f.readAll()), QString()) << path.toStdString();
    }
}

TEST(FuzzCorpus, DelimitedLines)
{
    const QStringList files = CorpusFiles("parse_csv_line");
    // An empty corpus fails here too, for the same reason.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& path : files) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_EQ(FuzzChecks::CheckParseCSVLine(f.readAll()), QString()) << path.toStdString();
    }
}
