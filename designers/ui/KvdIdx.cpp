#include "KvdIdx.h"

bool TfrmKvdIdx::parseIndex(const QString& sIndexCreate, TIndexLayout& i)
{
    return KvdIdxLayout::parseIndex(sIndexCreate, i);
}
bool TfrmKvdIdx::reassignIndex(TIndexLayout& i, const QString& newTableName, const QString& colNameConversions)
{
    return KvdIdxLayout::reassignIndex(i, newTableName, colNameConversions);
}
QString TfrmKvdIdx::sqlFrom(TIndexLayout& i) { return KvdIdxLayout::sqlFrom(i); }
