#pragma once
// A list of text lines, each with an integer tag (the object slot).
#include <QString>
#include <QList>
#include <QtGlobal>

class TStringList {
public:
    TStringList() = default;
    virtual ~TStringList() = default;
    TStringList(const TStringList&) = default;
    TStringList& operator=(const TStringList&) = default;

    int Count() const { return int(FItems.size()); }
    const QString& operator[](int i) const { return FItems[i].S; }
    QString& operator[](int i) { return FItems[i].S; }
    const QString& Strings(int i) const { return FItems[i].S; }
    void SetStrings(int i, const QString& s) { FItems[i].S = s; }
    qintptr Objects(int i) const { return FItems[i].Obj; }
    void SetObjects(int i, qintptr o) { FItems[i].Obj = o; }

    int Add(const QString& s) { return AddObject(s, 0); }
    int AddObject(const QString& s, qintptr o);
    void Insert(int i, const QString& s) { InsertObject(i, s, 0); }
    void InsertObject(int i, const QString& s, qintptr o);
    void Delete(int i);
    void Clear();
    void Assign(const TStringList& other) { FItems = other.FItems; }
    void AddStrings(const TStringList& other);
    int IndexOf(const QString& s) const;

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate() { if (FUpdateCount > 0) --FUpdateCount; }
    int UpdateCount() const { return FUpdateCount; }

    // Every line followed by CR LF.
    QString Text() const;
    // Splits at CR LF, a lone CR or a lone LF; a final break adds no empty line.
    void SetText(const QString& s);

    QStringList ToQStringList() const;
    static TStringList FromQStringList(const QStringList& l);

protected:
    struct Item { QString S; qintptr Obj = 0; };
    QList<Item> FItems;
    int FUpdateCount = 0;
};
