// The script runner's transaction mapping judged by SQLite's own authorizer.
#include <cstdio>
#include <cstdlib>
#include "ScriptFuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString err =
        ScriptFuzzChecks::CheckScriptTxn(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!err.isEmpty()) {
        std::fprintf(stderr, "script_txn: %s\n", err.toUtf8().constData());
        std::abort();
    }
    return 0;
}
