#include "KvdView.h"

bool TfrmKvdView::readView(TSQLite3Database* DB, const QString& sViewName, const QString& sDBSchema, TViewLayout& k)
{
    return KvdViewLayout::readView(DB, sViewName, sDBSchema, k);
}
bool TfrmKvdView::readViewFields(TSQLite3Database* DB, TViewLayout& k) { return KvdViewLayout::readViewFields(DB, k); }
QString TfrmKvdView::sqlFrom(TViewLayout& k) { return KvdViewLayout::sqlFrom(k); }
