/*
 * Hands each file of a target's folder, in name order, to Check, whose empty result means the
 * input passed.
 */
#pragma once
// Replays a fuzz target's kept inputs (fuzz/corpus/<Target>/) through the target's check.
#include <gtest/gtest.h>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

struct TFuzzCorpus {
    const char* Name;
    QString (*Check)(const QByteArray&);
};

inline void ReplayFuzzCorpora(std::initializer_list<TFuzzCorpus> Targets)
{
    for (const TFuzzCorpus& t : Targets) {
        const QDir dir(QStringLiteral(LODESTAFF_TEST_SRC "/../../fuzz/corpus/") + QLatin1String(t.Name));
        const QStringList files = dir.entryList(QDir::Files, QDir::Name);
        // A missing folder also lists as empty, so a wrong Name fails here.
        EXPECT_FALSE(files.isEmpty()) << t.Name;
        for (const QString& f : files) {
            QFile in(dir.filePath(f));
            // ASSERT leaves the function, so an unreadable file also skips the remaining targets.
            ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << f.toStdString();
            EXPECT_EQ(t.Check(in.readAll()), QString()) << t.Name << "/" << f.toStdString();
        }
    }
}
