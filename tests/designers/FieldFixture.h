#pragma once
// A column record with the designer's defaults, for the layout tests.
#include "KvdTableLayout.h"

inline TFieldLayout col(const QString& name, const QString& type = QStringLiteral("TEXT"))
{
    TFieldLayout c;
    KvdTableLayout::clrFieldLayout(c);
    c.fName = name;
    c.fType = type;
    return c;
}
