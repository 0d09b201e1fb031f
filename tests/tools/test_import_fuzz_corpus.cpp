// Replays the imports' fuzz corpora (fuzz/corpus/<target>/) through the targets' checks.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include "../../fuzz/ImportFuzzChecks.h"

TEST(ImportFuzzCorpus, EveryKeptInputPasses)
{
    struct Target {
        const char* name;
        QString (*check)(const QByteArray&);
    } targets[] = {
        {"field_machine", ImportFuzzChecks::CheckFieldMachine},
        {"import_preview", ImportFuzzChecks::CheckImportPreview},
    };
    for (const Target& t : targets) {
        const QDir dir(QStringLiteral(LODESTAFF_TEST_SRC "/../../fuzz/corpus/") + QLatin1String(t.name));
        const QStringList files = dir.entryList(QDir::Files, QDir::Name);
        EXPECT_FALSE(files.isEmpty()) << t.name;
        for (const QString& f : files) {
            QFile in(dir.filePath(f));
            ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << f.toStdString();
            EXPECT_EQ(t.check(in.readAll()), QString()) << t.name << "/" << f.toStdString();
        }
    }
}
