#include "TStringList.h"

int TStringList::AddObject(const QString& s, qintptr o)
{
    FItems.append(Item{s, o});
    return int(FItems.size()) - 1;
}

void TStringList::InsertObject(int i, const QString& s, qintptr o)
{
    if (i < 0) i = 0;
    if (i > FItems.size()) i = int(FItems.size());
    FItems.insert(i, Item{s, o});
}

void TStringList::Delete(int i)
{
    if (i >= 0 && i < FItems.size()) FItems.removeAt(i);
}

void TStringList::Clear() { FItems.clear(); }

void TStringList::AddStrings(const TStringList& other)
{
    FItems.reserve(FItems.size() + other.FItems.size());
    for (const Item& it : other.FItems) FItems.append(it);
}

int TStringList::IndexOf(const QString& s) const
{
    for (int i = 0; i < FItems.size(); ++i)
        if (FItems[i].S == s) return i;
    return -1;
}

QString TStringList::Text() const
{
    qsizetype n = 0;
    for (const Item& it : FItems) n += it.S.size() + 2;
    QString r;
    r.reserve(n);
    for (const Item& it : FItems) { r += it.S; r += QLatin1String("\r\n"); }
    return r;
}

void TStringList::SetText(const QString& s)
{
    FItems.clear();
    const QChar* p = s.constData();
    const qsizetype n = s.size();
    qsizetype start = 0, i = 0;
    while (i < n) {
        const QChar c = p[i];
        if (c == u'\r' || c == u'\n') {
            FItems.append(Item{QString(p + start, i - start), 0});
            if (c == u'\r' && i + 1 < n && p[i + 1] == u'\n') ++i;
            ++i;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < n) FItems.append(Item{QString(p + start, n - start), 0});
}

QStringList TStringList::ToQStringList() const
{
    QStringList r;
    r.reserve(FItems.size());
    for (const Item& it : FItems) r.append(it.S);
    return r;
}

TStringList TStringList::FromQStringList(const QStringList& l)
{
    TStringList r;
    for (const QString& s : l) r.Add(s);
    return r;
}
