#pragma once
// The primary and unique key designer. Until its dialog is built it forwards to the key layout unit.
#include "KvdPKeyLayout.h"

class TfrmKvdPKey {
public:
    static bool parseKey(const QString& sPKeyStmnt, TFKeyLayout& k);
    static bool reassignKey(TFKeyLayout& k, const QString& newTableName, const QString& colNameConversions);
    static QString sqlFrom(TFKeyLayout& k);
};
