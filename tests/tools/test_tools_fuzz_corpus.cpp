// Replays the tools' fuzz corpora (fuzz/corpus/<target>/) through the targets' checks, and holds
// the real Chinook page to the same markup rules.
#include <gtest/gtest.h>
#include "FuzzCorpus.h"
#include "../../fuzz/ToolsFuzzChecks.h"
#include "SQLiteTestUtil.h"

TEST(ToolsFuzzCorpus, EveryKeptInputPasses)
{
    ReplayFuzzCorpora({
        {"html_doc", ToolsFuzzChecks::CheckHTMLDoc},
        {"calc", ToolsFuzzChecks::CheckCalc},
    });
}

TEST(ToolsFuzzCorpus, PageMarkupRules)
{
    const QString page = QString::fromUtf8(KvdDBDocLayout::DBDocBytes(ChinookCopy("fuzz_page"), 4));
    // An empty string means no finding. The page has to pass unchanged first, so that a finding in
    // the cases below comes from the injected text alone.
    EXPECT_EQ(ToolsFuzzChecks::CheckPageMarkup(page), QString());
    // indexOf gives -1 when the page has no such cell, and the cases below would then insert at 3,
    // inside the page's head.
    const qsizetype at = page.indexOf("<td>");
    ASSERT_GT(at, 0);
    const struct {
        const char* inject;
        const char* finding;
    } cases[] = {{"<img src=x onerror=alert(1)>", "unknown element img"},
                 {"<script>x()</script>", "3 script elements"},
                 {"</td>", "misnested </td>"},
                 {"<a href=\"http://x\">", "a link that is not the page's own: a href=\"http://x\""}};
    // Each case works on its own copy, with the markup put right behind the four characters of the
    // tag.
    for (const auto& c : cases)
        EXPECT_EQ(ToolsFuzzChecks::CheckPageMarkup(QString(page).insert(at + 4, c.inject)), QString(c.finding)) << c.inject;
}
