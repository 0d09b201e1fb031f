// The calculator over random button presses and key strokes.
#include <cstdio>
#include <cstdlib>
#include "ToolsFuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString err =
        ToolsFuzzChecks::CheckCalc(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!err.isEmpty()) {
        std::fprintf(stderr, "calc: %s\n", err.toUtf8().constData());
        std::abort();
    }
    return 0;
}
