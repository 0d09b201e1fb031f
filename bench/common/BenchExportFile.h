#pragma once
// The export benchmarks' table t(id, name, score, pic, note): quotes and commas in names,
// BLOBs, empty BLOBs and NULLs, line breaks and non-ASCII text in notes.
#include <QString>

bool MakeExportDatabase(const QString& path, int rows);
