#pragma once
// The foreign key designer. Until its dialog is built it forwards to the constraint layout unit.
#include "KvdFKeyLayout.h"

class TfrmKvdFKey {
public:
    static int addFKey(TFKeyList& KeyList, int KeyKind);
    static QString sqlFrom(TFKeyLayout& k, bool bNoBreaks);
    static bool parseFKey(const QString& sFKeyStmnt, TFKeyLayout& k);
    static bool reassignFKey(TFKeyLayout& k, const QString& newTableName, const QString& colNameConversions);
};
