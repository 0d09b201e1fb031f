#pragma once
// The view designer. Until its dialog is built it forwards to the view layout unit.
#include "KvdViewLayout.h"

class TfrmKvdView {
public:
    static bool readView(TSQLite3Database* DB, const QString& sViewName, const QString& sDBSchema, TViewLayout& k);
    static bool readViewFields(TSQLite3Database* DB, TViewLayout& k);
    static QString sqlFrom(TViewLayout& k);
};
