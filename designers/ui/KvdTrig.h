#pragma once
// The trigger designer. Until its dialog is built it forwards to the trigger layout unit.
#include "KvdTrigLayout.h"

class TfrmKvdTrig {
public:
    static bool parseTrigger(const QString& sTriggerCreate, TTriggerLayout& t);
    static bool reassignTrigger(TTriggerLayout& t, const QString& newTableName, const QString& colNameConversions);
    static QString sqlFrom(TTriggerLayout& t);
};
