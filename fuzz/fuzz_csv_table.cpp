// The CSV table reader on arbitrary text, in each delimiter style.
#include <cstdio>
#include <cstdlib>
#include "FuzzCSVTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString err = FuzzCSVTable::Check(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!err.isEmpty()) {
        std::fprintf(stderr, "csv_table: %s\n", err.toUtf8().constData());
        std::abort();
    }
    return 0;
}
