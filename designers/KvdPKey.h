#pragma once
// PRIMARY KEY and UNIQUE table constraints.
#include "KvdFKey.h"

class TfrmKvdPKey {
public:
    static QString sqlFrom(TFKeyLayout& k);
};
