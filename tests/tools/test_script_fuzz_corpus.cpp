// Replays the script tools' fuzz corpora (fuzz/corpus/<target>/) through the targets' checks.
#include <gtest/gtest.h>
#include "FuzzCorpus.h"
#include "../../fuzz/ScriptFuzzChecks.h"

TEST(ScriptFuzzCorpus, EveryKeptInputPasses)
{
    ReplayFuzzCorpora({
        {"script_cut", ScriptFuzzChecks::CheckScriptCut},
        {"script_params", ScriptFuzzChecks::CheckScriptParams},
        {"script_txn", ScriptFuzzChecks::CheckScriptTxn},
    });
}
