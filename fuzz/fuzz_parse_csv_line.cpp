// Delimited-line splitting of arbitrary text.
#include <cstdio>
#include <cstdlib>
#include "FuzzChecks.h"

// Feeds arbitrary bytes to the CSV line check; a non-empty result is printed and aborts, so the
// fuzzer records the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString err = FuzzChecks::CheckParseCSVLine(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!err.isEmpty()) {
        std::fprintf(stderr, "parse_csv_line: %s\n", err.toUtf8().constData());
        std::abort();
    }
    return 0;
}
