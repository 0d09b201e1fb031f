// Replays the tools' fuzz corpora (fuzz/corpus/<target>/) through the targets' checks, and holds
// the real Chinook page to the same markup rules.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include "../../fuzz/ToolsFuzzChecks.h"
#include "SQLiteTestUtil.h"

TEST(ToolsFuzzCorpus, EveryKeptInputPasses)
{
    struct Target {
        const char* name;
        QString (*check)(const QByteArray&);
    } targets[] = {
        {"html_doc", ToolsFuzzChecks::CheckHTMLDoc},
        {"calc", ToolsFuzzChecks::CheckCalc},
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

TEST(ToolsFuzzCorpus, PageMarkupRules)
{
    const QString page = QString::fromUtf8(KvdDBDocLayout::DBDocBytes(ChinookCopy("fuzz_page"), 4));
    EXPECT_EQ(ToolsFuzzChecks::CheckPageMarkup(page), QString());
    const qsizetype at = page.indexOf("<td>");
    ASSERT_GT(at, 0);
    const struct {
        const char* inject;
        const char* finding;
    } cases[] = {{"<img src=x onerror=alert(1)>", "unknown element img"},
                 {"<script>x()</script>", "3 script elements"},
                 {"</td>", "misnested </td>"},
                 {"<a href=\"http://x\">", "a link that is not the page's own: a href=\"http://x\""}};
    for (const auto& c : cases)
        EXPECT_EQ(ToolsFuzzChecks::CheckPageMarkup(QString(page).insert(at + 4, c.inject)), QString(c.finding)) << c.inject;
}
