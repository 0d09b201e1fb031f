// The large-file preview's reader against the import's state machine.
#include <cstdio>
#include <cstdlib>
#include "ImportFuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString err = ImportFuzzChecks::CheckImportPreview(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!err.isEmpty()) {
        std::fprintf(stderr, "import_preview: %s\n", err.toUtf8().constData());
        std::abort();
    }
    return 0;
}
