#include "KvdPKey.h"

bool TfrmKvdPKey::parseKey(const QString& sPKeyStmnt, TFKeyLayout& k) { return KvdPKeyLayout::parseKey(sPKeyStmnt, k); }
bool TfrmKvdPKey::reassignKey(TFKeyLayout& k, const QString& newTableName, const QString& colNameConversions)
{
    return KvdPKeyLayout::reassignKey(k, newTableName, colNameConversions);
}
QString TfrmKvdPKey::sqlFrom(TFKeyLayout& k) { return KvdPKeyLayout::sqlFrom(k); }
