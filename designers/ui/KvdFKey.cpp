#include "KvdFKey.h"

int TfrmKvdFKey::addFKey(TFKeyList& KeyList, int KeyKind) { return KvdFKeyLayout::addFKey(KeyList, KeyKind); }
QString TfrmKvdFKey::sqlFrom(TFKeyLayout& k, bool bNoBreaks) { return KvdFKeyLayout::sqlFrom(k, bNoBreaks); }
bool TfrmKvdFKey::parseFKey(const QString& sFKeyStmnt, TFKeyLayout& k)
{
    return KvdFKeyLayout::parseFKey(sFKeyStmnt, k);
}
bool TfrmKvdFKey::reassignFKey(TFKeyLayout& k, const QString& newTableName, const QString& colNameConversions)
{
    return KvdFKeyLayout::reassignFKey(k, newTableName, colNameConversions);
}
