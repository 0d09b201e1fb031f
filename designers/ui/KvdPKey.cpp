#include "KvdPKey.h"

QString TfrmKvdPKey::sqlFrom(TFKeyLayout& k) { return KvdPKeyLayout::sqlFrom(k); }
