// Replays the schema readers' fuzz corpora (fuzz/corpus/<target>/) through the targets' checks.
#include <gtest/gtest.h>
#include "FuzzCorpus.h"
#include "../../fuzz/DesignerFuzzChecks.h"

TEST(DesignersFuzzCorpus, EveryKeptInputPasses)
{
    ReplayFuzzCorpora({
        {"parse_table", DesignerFuzzChecks::CheckParseTable},
        {"parse_index", DesignerFuzzChecks::CheckParseIndex},
        {"parse_trigger", DesignerFuzzChecks::CheckParseTrigger},
        {"read_view", DesignerFuzzChecks::CheckReadView},
    });
}
