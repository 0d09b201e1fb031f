#include "KvdTrig.h"

bool TfrmKvdTrig::parseTrigger(const QString& sTriggerCreate, TTriggerLayout& t)
{
    return KvdTrigLayout::parseTrigger(sTriggerCreate, t);
}
bool TfrmKvdTrig::reassignTrigger(TTriggerLayout& t, const QString& newTableName, const QString& colNameConversions)
{
    return KvdTrigLayout::reassignTrigger(t, newTableName, colNameConversions);
}
QString TfrmKvdTrig::sqlFrom(TTriggerLayout& t) { return KvdTrigLayout::sqlFrom(t); }
