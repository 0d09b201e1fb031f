/*
 * Holds one process-wide set of optional callbacks and forwards the designers' requests to them,
 * so the designers need not know the windows behind them. Each forwarder tests its callback first,
 * because calling an empty std::function throws.
 */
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
        // An empty row list is passed on as nullptr, so the callback has a single form of "no
        // rows" to handle.
        s.QueryPopOut(Left, Top, DB, SQL, Rows && Rows->Count() > 0 ? Rows : nullptr, ShowHints);
    } catch (...) {}
}

void UseSQLCompletion(QWidget* Editor)
{
    const TKvdWindowServices& s = KvdWindowServices();
    if (Editor && s.UseSQLCompletion) s.UseSQLCompletion(Editor);
}

void UseSQLHighlighter(QWidget* Editor)
{
    const TKvdWindowServices& s = KvdWindowServices();
    if (Editor && s.UseSQLHighlighter) s.UseSQLHighlighter(Editor);
}

QList<QPixmap> BookMarkImages()
{
    const TKvdWindowServices& s = KvdWindowServices();
    return s.BookMarkImages ? s.BookMarkImages() : QList<QPixmap>();
}
