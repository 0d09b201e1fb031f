/*
 * Keeps an ordered list of text lines with integer tags and converts it to and from delimited
 * text, CR LF text and encoded files. A single line added to a sorted list goes through AddObject,
 * which gets its place from SortedAddIndex, which in turn searches with Find and CompareStrings;
 * this works only while the order in FItems matches the current case setting. Loading runs from
 * LoadFromStream through DecodeText to SetText, and saving runs from Text through EncodeText to
 * the device. FEncoding, set by a load, carries the file's form over to the next save.
 */
#include "TStringList.h"
#include <QFile>
#include <QIODevice>
#include <QSaveFile>
#include <algorithm>

int CompareTextASCII(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const QChar* pa = a.constData();
    const QChar* pb = b.constData();
    // Folding to upper case decides where the characters between "Z" and "a" fall: "_" (0x5F) is
    // compared with "b" as 0x42, so "ab" sorts before "a_".
    for (qsizetype i = 0; i < n; ++i) {
        char16_t ca = pa[i].unicode(), cb = pb[i].unicode();
        if (ca >= u'a' && ca <= u'z') ca -= 32;
        if (cb >= u'a' && cb <= u'z') cb -= 32;
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

QString UpperCaseASCII(const QString& s)
{
    QString r = s;
    // data() detaches r from the buffer it shares with s, so the caller's string stays as it was.
    QChar* p = r.data();
    for (qsizetype i = 0, n = r.size(); i < n; ++i)
        if (p[i] >= u'a' && p[i] <= u'z') p[i] = QChar(p[i].unicode() - 32);
    return r;
}

QString LowerCaseASCII(const QString& s)
{
    QString r = s;
    QChar* p = r.data();
    for (qsizetype i = 0, n = r.size(); i < n; ++i)
        if (p[i] >= u'A' && p[i] <= u'Z') p[i] = QChar(p[i].unicode() + 32);
    return r;
}

// ---- lines

int TStringList::CompareStrings(const QString& a, const QString& b) const
{
    if (FCaseSensitive) {
        const int c = QString::compare(a, b, Qt::CaseSensitive);
        // QString::compare promises only a sign, so the result is brought to the same -1, 0 or 1
        // that CompareTextASCII gives.
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return CompareTextASCII(a, b);
}

// Finds the index at which AddObject may insert s. When refuse comes back true nothing may be
// inserted, and the result is what AddObject hands to its own caller.
int TStringList::SortedAddIndex(const QString& s, bool& refuse) const
{
    refuse = false;
    int idx;
    // Find sets idx in both cases: to the place where s belongs when it is missing, or to the
    // first equal line, where the duplicate rule takes over.
    if (!Find(s, idx)) return idx;
    switch (FDuplicates) {
    case TDuplicates::dupIgnore: refuse = true; return idx;
    case TDuplicates::dupError: refuse = true; return -1;
    case TDuplicates::dupAccept: break;
    }
    // after the run of equal lines, so equal lines keep the order they came in
    while (idx < Count() && CompareStrings(FItems[idx].S, s) == 0) ++idx;
    return idx;
}

int TStringList::AddObject(const QString& s, qintptr o)
{
    if (FSorted) {
        bool refuse;
        const int idx = SortedAddIndex(s, refuse);
        // The tag o is dropped along with a refused line; the line already present keeps its own
        // tag.
        if (refuse) return idx;
        FItems.insert(idx, Item{s, o});
        return idx;
    }
    // FDuplicates has no say here: an unsorted list takes equal lines under every setting.
    FItems.append(Item{s, o});
    return int(FItems.size()) - 1;
}

void TStringList::InsertObject(int i, const QString& s, qintptr o)
{
    if (FSorted) { AddObject(s, o); return; }
    // An index out of range is clamped rather than refused: -5 inserts at the front, and anything
    // past the end appends.
    if (i < 0) i = 0;
    if (i > FItems.size()) i = int(FItems.size());
    FItems.insert(i, Item{s, o});
}

void TStringList::SetStrings(int i, const QString& s)
{
    if (i < 0 || i >= FItems.size()) return;
    if (!FSorted) { FItems[i].S = s; return; }
    const qintptr o = FItems[i].Obj;
    // The old line goes first, so that AddObject searches a list that is still in order and cannot
    // take the line's former text for a duplicate. The tag has to be read before this.
    FItems.removeAt(i);
    AddObject(s, o);
}

void TStringList::Delete(int i)
{
    if (i >= 0 && i < FItems.size()) FItems.removeAt(i);
}

void TStringList::Clear() { FItems.clear(); }

void TStringList::Exchange(int i, int j)
{
    if (i < 0 || j < 0 || i >= FItems.size() || j >= FItems.size() || i == j) return;
    FItems.swapItemsAt(i, j);
}

void TStringList::Move(int from, int to)
{
    if (from < 0 || to < 0 || from >= FItems.size() || to >= FItems.size() || from == to) return;
    FItems.move(from, to);
}

void TStringList::SetCapacity(int n)
{
    // Only ever a hint to grow: a smaller n neither frees memory nor cuts off lines.
    if (n > FItems.size()) FItems.reserve(n);
}

void TStringList::Assign(const TStringList& other)
{
    if (&other == this) return;
    // Only lines and tags are taken over; the sort, case, separator and encoding settings of this
    // list stay.
    FItems = other.FItems;
    // Needed even if the other list was sorted, since it may have used the other case setting.
    // Equal lines all stay, as FDuplicates acts only in SortedAddIndex.
    if (FSorted) Sort();
}

void TStringList::AddStrings(const TStringList& other)
{
    if (&other == this) {
        // Appending to FItems while iterating over the same list would invalidate the iterators,
        // so a list added to itself is read from a copy.
        const TStringList copy = other;
        AddStrings(copy);
        return;
    }
    if (FSorted) {
        // Adding one by one puts each line in its place and applies FDuplicates to it, so fewer
        // lines may arrive than the other list holds.
        for (const Item& it : other.FItems) AddObject(it.S, it.Obj);
        return;
    }
    FItems.reserve(FItems.size() + other.FItems.size());
    for (const Item& it : other.FItems) FItems.append(it);
}

int TStringList::IndexOf(const QString& s) const
{
    if (FSorted) {
        int idx;
        return Find(s, idx) ? idx : -1;
    }
    for (int i = 0; i < FItems.size(); ++i)
        if (CompareStrings(FItems[i].S, s) == 0) return i;
    return -1;
}

int TStringList::IndexOfObject(qintptr o) const
{
    // A linear search even in a sorted list, because the order of the lines says nothing about
    // their tags.
    for (int i = 0; i < FItems.size(); ++i)
        if (FItems[i].Obj == o) return i;
    return -1;
}

// ---- ordering

void TStringList::SetSorted(bool v)
{
    if (v == FSorted) return;
    FSorted = v;
    // Switching sorting off leaves the lines in the order they have; switching it on keeps equal
    // lines that are already there.
    if (v) Sort();
}

void TStringList::SetCaseSensitive(bool v)
{
    if (v == FCaseSensitive) return;
    FCaseSensitive = v;
    // The two comparisons order lines differently: "a" comes before "B" when case is ignored, but
    // after it by code unit (0x61 against 0x42). Without a new sort Find would search in the wrong
    // half.
    if (FSorted) Sort();
}

// Halves the range until lo is the first line not below s, which needs lines ordered by
// CompareStrings. With A, B, B, D, looking for "B" tests indexes 1 and 0 and ends with index 1 and
// true; looking for "C" tests 1, 2 and 3 and ends with index 3 and false. An empty list gives
// index 0 and false.
bool TStringList::Find(const QString& s, int& index) const
{
    int lo = 0, hi = Count() - 1;
    bool found = false;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int c = CompareStrings(FItems[mid].S, s);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) found = true;  // go on to the first of equal lines
        }
    }
    index = lo;
    return found;
}

// Stable, so lines that compare equal keep their relative order. It can be called on an unsorted
// list too and does not set FSorted.
void TStringList::Sort()
{
    std::stable_sort(FItems.begin(), FItems.end(), [this](const Item& a, const Item& b) {
        return CompareStrings(a.S, b.S) < 0;
    });
}

void TStringList::CustomSort(const std::function<int(const TStringList&, int, int)>& compare)
{
    if (!compare || FItems.size() < 2) return;
    // sort an index permutation so the callback always sees the list unchanged
    QList<int> order(FItems.size());
    for (int i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return compare(*this, a, b) < 0; });
    QList<Item> sorted;
    sorted.reserve(FItems.size());
    for (int i : order) sorted.append(FItems[i]);
    FItems = std::move(sorted);
}

// ---- Name=Value lines

QString TStringList::Names(int i) const
{
    if (i < 0 || i >= FItems.size()) return QString();
    const qsizetype p = FItems[i].S.indexOf(FNameValueSeparator);
    return p < 0 ? QString() : FItems[i].S.left(p);
}

QString TStringList::ValueFromIndex(int i) const
{
    if (i < 0 || i >= FItems.size()) return QString();
    const qsizetype p = FItems[i].S.indexOf(FNameValueSeparator);
    // Later separators belong to the value: "a=b=c" gives "b=c".
    return p < 0 ? QString() : FItems[i].S.mid(p + 1);
}

void TStringList::SetValueFromIndex(int i, const QString& value)
{
    if (i < 0 || i >= FItems.size()) return;
    // An empty value removes the whole line, so the indexes of the lines after it drop by one.
    if (value.isEmpty()) { Delete(i); return; }
    const qsizetype p = FItems[i].S.indexOf(FNameValueSeparator);
    // A line without a separator counts as all name: "abc" given the value "1" becomes "abc=1".
    const QString name = p < 0 ? FItems[i].S : FItems[i].S.left(p);
    SetStrings(i, name + FNameValueSeparator + value);
}

int TStringList::IndexOfName(const QString& name) const
{
    for (int i = 0; i < FItems.size(); ++i) {
        const QString& s = FItems[i].S;
        const qsizetype p = s.indexOf(FNameValueSeparator);
        // Lines without a separator have no name and are passed over. Comparing lengths first
        // spares the text comparison for most lines; an empty name matches a line that starts with
        // the separator.
        if (p < 0 || p != name.size()) continue;
        // Names ignore case even when FCaseSensitive is set, and since a sorted list is ordered by
        // whole lines, the search stays linear.
        if (CompareTextASCII(QStringView(s).left(p), name) == 0) return i;
    }
    return -1;
}

QString TStringList::Values(const QString& name) const
{
    const int i = IndexOfName(name);
    return i < 0 ? QString() : ValueFromIndex(i);
}

void TStringList::SetValues(const QString& name, const QString& value)
{
    const int i = IndexOfName(name);
    if (value.isEmpty()) {
        if (i >= 0) Delete(i);
        return;
    }
    const QString line = name + FNameValueSeparator + value;
    if (i >= 0) SetStrings(i, line);
    else Add(line);
}

// ---- delimited text

static bool NeedsQuotes(const QString& s, QChar delim, QChar quote, bool strict)
{
    // An empty line needs no quotes by this test; DelimitedWith handles the one case where that
    // would lose it.
    for (QChar c : s) {
        if (c == delim || c == quote || c == u'\0') return true;
        if (!strict && c.unicode() <= 0x20) return true;
    }
    return false;
}

QString TStringList::DelimitedWith(QChar delim, QChar quote, bool strict) const
{
    // A single empty line would otherwise come out as empty text, which SetDelimitedWith reads as
    // a list without lines.
    if (FItems.size() == 1 && FItems[0].S.isEmpty()) return QString(2, quote);
    QString r;
    for (int i = 0; i < FItems.size(); ++i) {
        if (i) r += delim;
        const QString& s = FItems[i].S;
        if (NeedsQuotes(s, delim, quote, strict)) {
            r += quote;
            for (QChar c : s) {
                // A quote inside a quoted item is doubled, so that the reader can tell it from the
                // closing one.
                if (c == quote) r += quote;
                r += c;
            }
            r += quote;
        } else {
            r += s;
        }
    }
    return r;
}

void TStringList::SetDelimitedWith(const QString& s, QChar delim, QChar quote, bool strict)
{
    Clear();
    const qsizetype n = s.size();
    // In strict mode nothing counts as blank, so spaces stay part of the items: "a b,c" gives "a
    // b" and "c". Otherwise a blank separates items just as a delimiter does, and the same text
    // gives "a", "b" and "c".
    auto blank = [&](qsizetype i) { return !strict && i < n && s[i].unicode() >= 1 && s[i].unicode() <= 0x20; };
    qsizetype p = 0;
    while (blank(p)) ++p;
    while (p < n) {
        QString item;
        if (s[p] == quote) {
            ++p;
            while (p < n) {
                if (s[p] == quote) {
                    // Two quotes in a row stand for one in the item; a single one closes it. If
                    // the closing quote never comes, the item runs to the end of the text.
                    if (p + 1 < n && s[p + 1] == quote) { item += quote; p += 2; continue; }
                    ++p;
                    break;
                }
                item += s[p++];
            }
        } else {
            const qsizetype start = p;
            while (p < n && s[p] != delim && !(!strict && s[p].unicode() <= 0x20)) ++p;
            item = s.mid(start, p - start);
        }
        Add(item);
        while (blank(p)) ++p;
        if (p < n && s[p] == delim) {
            // The loop ends after a delimiter in last position, so the empty item behind it is
            // added here: "a," gives "a" and an empty line.
            if (p + 1 == n) Add(QString());
            ++p;
            while (blank(p)) ++p;
        }
    }
}

QString TStringList::DelimitedText() const { return DelimitedWith(FDelimiter, FQuoteChar, FStrictDelimiter); }
void TStringList::SetDelimitedText(const QString& s) { SetDelimitedWith(s, FDelimiter, FQuoteChar, FStrictDelimiter); }
QString TStringList::CommaText() const { return DelimitedWith(u',', u'"', false); }
void TStringList::SetCommaText(const QString& s) { SetDelimitedWith(s, u',', u'"', false); }

// ---- text

QString TStringList::Text() const
{
    qsizetype n = 0;
    // Two extra characters per line for CR LF make the reserved size exact: "a" and "bc" need 3 +
    // 4 = 7.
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
    auto take = [&](qsizetype from, qsizetype len) {
        // A sorted list places each line and applies its duplicate rule, so the result may hold
        // fewer lines than the text. Tags all start at 0.
        if (FSorted) AddObject(QString(p + from, len), 0);
        else FItems.append(Item{QString(p + from, len), 0});
    };
    while (i < n) {
        const QChar c = p[i];
        if (c == u'\r' || c == u'\n') {
            take(start, i - start);
            // Skips the LF of a CR LF pair, which would otherwise count as a second break. CR LF,
            // LF after "a" and then "b" gives "a", an empty line and "b".
            if (c == u'\r' && i + 1 < n && p[i + 1] == u'\n') ++i;
            ++i;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < n) take(start, n - start);
}

// ---- files

QString TStringList::DecodeText(const QByteArray& b, TTextFileEncoding* found)
{
    TTextFileEncoding enc = TTextFileEncoding::Ansi;
    QString r;
    // char may be signed, in which case a byte such as 0xEF would never equal the constant without
    // this conversion.
    const auto u = [&](int i) { return quint8(b[i]); };
    if (b.size() >= 3 && u(0) == 0xEF && u(1) == 0xBB && u(2) == 0xBF) {
        enc = TTextFileEncoding::UTF8;
        r = QString::fromUtf8(b.constData() + 3, b.size() - 3);
    } else if (b.size() >= 2 && ((u(0) == 0xFF && u(1) == 0xFE) || (u(0) == 0xFE && u(1) == 0xFF))) {
        const bool le = u(0) == 0xFF;
        enc = le ? TTextFileEncoding::Unicode : TTextFileEncoding::BigEndianUnicode;
        const qsizetype units = (b.size() - 2) / 2;  // an odd last byte is dropped
        r.resize(units);
        QChar* out = r.data();
        for (qsizetype k = 0; k < units; ++k) {
            // The bytes 41 00 in little-endian order and 00 41 in big-endian order both give
            // 0x0041.
            const quint8 x = u(int(2 + 2 * k)), y = u(int(3 + 2 * k));
            out[k] = QChar(le ? char16_t(x | (y << 8)) : char16_t((x << 8) | y));
        }
    } else {
        r = QString::fromUtf8(b);
    }
    if (found) *found = enc;
    return r;
}

QByteArray TStringList::EncodeText(const QString& text, TTextFileEncoding enc)
{
    QByteArray r;
    switch (enc) {
    case TTextFileEncoding::Ansi:
        return text.toUtf8();
    case TTextFileEncoding::UTF8:
        r = QByteArray("\xEF\xBB\xBF", 3);
        r += text.toUtf8();
        return r;
    case TTextFileEncoding::Unicode:
    case TTextFileEncoding::BigEndianUnicode: {
        const bool le = enc == TTextFileEncoding::Unicode;
        // Two bytes for the mark and two per code unit, exactly what the writes through o fill. A
        // surrogate pair is simply two units.
        r.resize(2 + 2 * text.size());
        char* o = r.data();
        *o++ = le ? '\xFF' : '\xFE';
        *o++ = le ? '\xFE' : '\xFF';
        for (QChar c : text) {
            const char16_t v = c.unicode();
            const char lo = char(v & 0xFF), hi = char(v >> 8);
            *o++ = le ? lo : hi;
            *o++ = le ? hi : lo;
        }
        return r;
    }
    }
    return text.toUtf8();
}

bool TStringList::LoadFromStream(QIODevice& stream)
{
    if (!stream.isReadable()) return false;
    const QByteArray bytes = stream.readAll();
    TTextFileEncoding enc;
    const QString text = DecodeText(bytes, &enc);
    SetText(text);
    // A later save without an explicit encoding writes this form again, though line breaks of any
    // kind come back as CR LF.
    FEncoding = enc;
    return true;
}

bool TStringList::LoadFromFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) return false;
    return LoadFromStream(f);
}

bool TStringList::SaveToStream(QIODevice& stream) const
{
    const QByteArray bytes = EncodeText(Text(), FEncoding);
    return stream.write(bytes) == bytes.size();
}

bool TStringList::SaveToFile(const QString& fileName) const
{
    return SaveToFile(fileName, FEncoding);
}

bool TStringList::SaveToFile(const QString& fileName, TTextFileEncoding enc) const
{
    // written beside and renamed over, so a failed write leaves the old file whole
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly)) return false;
    const QByteArray bytes = EncodeText(Text(), enc);
    if (f.write(bytes) != bytes.size()) { f.cancelWriting(); return false; }
    // The target file is replaced only here; commit also reports failure when the rename does not
    // succeed.
    return f.commit();
}

QStringList TStringList::ToQStringList() const
{
    // Only the text goes across; the tags have no place in a QStringList.
    QStringList r;
    r.reserve(FItems.size());
    for (const Item& it : FItems) r.append(it.S);
    return r;
}

TStringList TStringList::FromQStringList(const QStringList& l)
{
    // A fresh list is unsorted, so the lines keep their order and their duplicates.
    TStringList r;
    for (const QString& s : l) r.Add(s);
    return r;
}
