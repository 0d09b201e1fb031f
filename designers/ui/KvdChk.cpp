#include "KvdChk.h"

bool TfrmKvdChk::parseKey(const QString& sPKeyStmnt, TFKeyLayout& k) { return KvdChkLayout::parseKey(sPKeyStmnt, k); }
bool TfrmKvdChk::reassignKey(TFKeyLayout& k, const QString& newTableName, const QString& colNameConversions)
{
    return KvdChkLayout::reassignKey(k, newTableName, colNameConversions);
}
QString TfrmKvdChk::sqlFrom(TFKeyLayout& k) { return KvdChkLayout::sqlFrom(k); }
