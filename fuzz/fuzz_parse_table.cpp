// Schema reader parse_table over arbitrary text.
#include <cstdio>
#include <cstdlib>
#include "DesignerFuzzChecks.h"

// Passes each fuzzer input to the parse_table check and aborts on a non-empty message, turning a
// failed check into a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString err =
        DesignerFuzzChecks::CheckParseTable(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!err.isEmpty()) {
        std::fprintf(stderr, "parse_table: %s\n", err.toUtf8().constData());
        std::abort();
    }
    return 0;
}
