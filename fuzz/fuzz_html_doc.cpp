// The HTML page writer over a snapshot of hostile names and texts.
#include <cstdio>
#include <cstdlib>
#include "ToolsFuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString err =
        ToolsFuzzChecks::CheckHTMLDoc(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!err.isEmpty()) {
        std::fprintf(stderr, "html_doc: %s\n", err.toUtf8().constData());
        std::abort();
    }
    return 0;
}
