#pragma once
// The check constraint designer. Until its dialog is built it forwards to the check layout unit.
#include "KvdChkLayout.h"

class TfrmKvdChk {
public:
    static bool parseKey(const QString& sPKeyStmnt, TFKeyLayout& k);
    static bool reassignKey(TFKeyLayout& k, const QString& newTableName, const QString& colNameConversions);
    static QString sqlFrom(TFKeyLayout& k);
};
