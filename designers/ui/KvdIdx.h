#pragma once
// The index designer. Until its dialog is built it forwards to the index layout unit.
#include "KvdIdxLayout.h"

class TfrmKvdIdx {
public:
    static bool parseIndex(const QString& sIndexCreate, TIndexLayout& i);
    static bool reassignIndex(TIndexLayout& i, const QString& newTableName, const QString& colNameConversions);
    static QString sqlFrom(TIndexLayout& i);
};
