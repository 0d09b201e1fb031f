// Schema reader read_view over arbitrary text.
#include <cstdio>
#include <cstdlib>
#include "DesignerFuzzChecks.h"

// Runs the read_view check on each fuzzer input; an empty message means success, anything else is
// printed before the process aborts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString err =
        DesignerFuzzChecks::CheckReadView(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!err.isEmpty()) {
        std::fprintf(stderr, "read_view: %s\n", err.toUtf8().constData());
        std::abort();
    }
    return 0;
}
