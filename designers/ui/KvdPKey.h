#pragma once
// The primary and unique key designer. Until its dialog is built it forwards to the key layout unit.
#include "KvdPKeyLayout.h"

class TfrmKvdPKey {
public:
    static QString sqlFrom(TFKeyLayout& k);
};
