#include "KvdWindowServices.h"

#include "StdSQLite3.h"
#include "TStringList.h"

TKvdWindowServices& KvdWindowServices()
{
    static TKvdWindowServices services;
    return services;
}

void ShowQueryPopOut(int Left, int Top, TSQLite3Database* DB, const QString& SQL, const TStringList* Rows,
                     bool ShowHints)
{
    try {
        if (!DB || DB->TransactionOpen() || SQL.trimmed().isEmpty()) return;
        const TKvdWindowServices& s = KvdWindowServices();
        if (!s.QueryPopOut) return;
        s.QueryPopOut(Left, Top, DB, SQL, Rows && Rows->Count() > 0 ? Rows : nullptr, ShowHints);
    } catch (...) {}
}
