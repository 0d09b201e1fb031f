// Replays the imports' fuzz corpora (fuzz/corpus/<target>/) through the targets' checks.
#include <gtest/gtest.h>
#include "FuzzCorpus.h"
#include "../../fuzz/ImportFuzzChecks.h"

TEST(ImportFuzzCorpus, EveryKeptInputPasses)
{
    ReplayFuzzCorpora({
        {"field_machine", ImportFuzzChecks::CheckFieldMachine},
        {"import_preview", ImportFuzzChecks::CheckImportPreview},
    });
}
