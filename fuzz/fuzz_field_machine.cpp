// The import's state machine over arbitrary bytes, settings and cuts.
#include <cstdio>
#include <cstdlib>
#include "ImportFuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString err = ImportFuzzChecks::CheckFieldMachine(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!err.isEmpty()) {
        std::fprintf(stderr, "field_machine: %s\n", err.toUtf8().constData());
        std::abort();
    }
    return 0;
}
