/*
 * Stores rows of text as packed blocks cut from slabs, with FRows holding one pointer for each
 * row. Writers measure the cells, get a block through NewBlock and Allocate, fill in its ends and
 * text, and then store the pointer; readers lay a TRowView over the block and build strings from
 * it. Blocks are not freed singly: Release only moves their bytes from FLive to FDead, and Put
 * copies the grid into fresh slabs once the dead bytes weigh more. A block pointer or TRowView
 * must therefore not be kept across a Put, a clear or an assignment.
 */
#include "TGridRows.h"
#include "SysUtils.h"
#include <QStringDecoder>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

// A block: a 32-bit head (the cell count, the wide and the 32-bit-ends flags), the end of
// every cell in characters (16 or 32 bits), then the characters (1 or 2 bytes).
constexpr quint32 kWide = 1u << 30;
constexpr quint32 kEnds32 = 1u << 31;
// The two flags take the top bits, which leaves 30 bits for the count: at most 1,073,741,823 cells
// in a row.
constexpr quint32 kCountMask = kWide - 1;
constexpr qsizetype kHead = sizeof(quint32);

// Reads a block in place without owning it. The Latin-1 cells "ab", "" and "c" give the ends 2, 2,
// 3 after the 4-byte head and then the text "abc": 4 + 6 + 3 = 13 bytes. A null block gives N = 0,
// so a check against N also keeps the null pointers from being read.
struct TRowView {
    qsizetype N = 0;
    bool Wide = false;
    bool Ends32 = false;
    const char* Ends = nullptr;
    const char* Text = nullptr;

    explicit TRowView(const char* b)
    {
        if (!b) return;
        quint32 head;
        std::memcpy(&head, b, sizeof head);
        N = head & kCountMask;
        Wide = head & kWide;
        Ends32 = head & kEnds32;
        Ends = b + kHead;
        // Both sizes of end are even, so wide text starts at an even address and can be read as
        // QChar in place.
        Text = Ends + N * (Ends32 ? 4 : 2);
    }
    qsizetype End(qsizetype c) const
    {
        if (Ends32) {
            quint32 v;
            std::memcpy(&v, Ends + 4 * c, 4);
            return v;
        }
        quint16 v;
        std::memcpy(&v, Ends + 2 * c, 2);
        return v;
    }
    // A cell starts where the one before it ends, which is why only ends are stored: with ends 2,
    // 2, 3 cell 1 is empty and cell 2 starts at 2. Neither this nor End checks c against N; the
    // caller does.
    qsizetype Start(qsizetype c) const { return c > 0 ? End(c - 1) : 0; }
    qsizetype Length() const { return N > 0 ? End(N - 1) : 0; }
    // The size before rounding. A null block would still give 4 here, so Release and CopyBlock
    // rule it out first.
    qsizetype Bytes() const { return Text - Ends + kHead + Length() * (Wide ? 2 : 1); }
    QString Cell(qsizetype c) const
    {
        if (c < 0 || c >= N) return QString();
        const qsizetype s = Start(c), n = End(c) - s;
        if (n <= 0) return QString();
        if (Wide) return QString(reinterpret_cast<const QChar*>(Text) + s, n);
        return QString::fromLatin1(Text + s, n);
    }
};

constexpr qsizetype kAlign = 8;
constexpr qsizetype kFirstSlab = 4096;
// Slabs double up to kLastSmallSlab; every later one is kBigSlab, one huge page where the
// system has them, so a large grid takes a page fault per 2 MiB rather than per 4 KiB.
constexpr qsizetype kLastSmallSlab = 256 << 10;
constexpr qsizetype kBigSlab = 2 << 20;

char* NewSlab(qsizetype size)
{
#ifdef __linux__
    if (size == kBigSlab) {
        // A huge page must start on a multiple of its own size, hence the alignment. The advice
        // may be refused without harm, and a failed allocation falls through to malloc; std::free
        // takes back either kind.
        if (void* p = std::aligned_alloc(size_t(kBigSlab), size_t(kBigSlab))) {
            madvise(p, size_t(kBigSlab), MADV_HUGEPAGE);
            return static_cast<char*>(p);
        }
    }
#endif
    return static_cast<char*>(std::malloc(size_t(size)));
}
// Released bytes are reclaimed once they pass this and the bytes still held.
constexpr qsizetype kCompactAt = 1 << 16;

qsizetype Rounded(qsizetype bytes)
{
    // Rounds up to a multiple of 8, so 13 becomes 16 and 16 stays. Each block cut from a slab then
    // starts 8-aligned, as the slab itself does.
    return (bytes + kAlign - 1) & ~(kAlign - 1);
}

void PutEnd(char* Ends, bool Ends32, qsizetype c, qsizetype v)
{
    if (Ends32) {
        const quint32 e = quint32(v);
        std::memcpy(Ends + 4 * c, &e, 4);
    } else {
        const quint16 e = quint16(v);
        std::memcpy(Ends + 2 * c, &e, 2);
    }
}

// Copies Len bytes, doubled quotes made single when Undouble; answers the bytes written.
qsizetype CopyField(char* out, const char* p, qsizetype Len, bool Undouble)
{
    // Without a quote in the field there is nothing to shorten, and one memcpy does the work.
    if (!Undouble || !std::memchr(p, '"', size_t(Len))) {
        std::memcpy(out, p, size_t(Len));
        return Len;
    }
    qsizetype o = 0;
    for (qsizetype i = 0; i < Len; ++i) {
        out[o++] = p[i];
        // The first quote of a pair is already written, so the second is skipped: two quotes give
        // one, and three give two. A lone quote stays.
        if (p[i] == '"' && i + 1 < Len && p[i + 1] == '"') ++i;
    }
    return o;
}

}  // namespace

TGridRows::TGridRows(std::initializer_list<QStringList> rows)
{
    FRows.reserve(rows.size());
    for (const QStringList& r : rows) append(r);
}

TGridRows::TGridRows(const QList<QStringList>& rows)
{
    FRows.reserve(size_t(rows.size()));
    for (const QStringList& r : rows) append(r);
}

TGridRows::TGridRows(const TGridRows& o)
{
    FRows.reserve(o.FRows.size());
    // The blocks are copied one after another into this grid's own slabs, leaving released ones
    // behind; Put relies on this to compact.
    for (const char* b : o.FRows) FRows.push_back(CopyBlock(b));
}

void TGridRows::swap(TGridRows& o) noexcept
{
    // Rows and slabs must change hands together, since the pointers in FRows lead into the memory
    // that FSlabs owns.
    FRows.swap(o.FRows);
    FSlabs.swap(o.FSlabs);
    std::swap(FNext, o.FNext);
    std::swap(FLeft, o.FLeft);
    std::swap(FSlabSize, o.FSlabSize);
    std::swap(FLive, o.FLive);
    std::swap(FDead, o.FDead);
}

char* TGridRows::Allocate(qsizetype bytes)
{
    bytes = Rounded(bytes);
    if (bytes > FLeft) {
        // Sizes run 4096, 8192 and so on up to 256 KiB, then 2 MiB for each later slab. What is
        // left of the previous slab is given up, and is counted neither as live nor as dead.
        const qsizetype size = FSlabSize >= kLastSmallSlab ? kBigSlab : std::max(2 * FSlabSize, kFirstSlab);
        // The limit is a quarter of the next slab: before the first slab, a block of over 1024
        // bytes is allocated alone. FNext and FLeft stay as they are on this path.
        if (bytes > size / 4) {
            // a large block gets a slab of its own; the last slab keeps serving small ones
            char* b = static_cast<char*>(std::malloc(size_t(bytes)));
            if (!b) throw std::bad_alloc();
            FSlabs.push_back(b);
            FLive += bytes;
            return b;
        }
        char* slab = NewSlab(size);
        if (!slab) throw std::bad_alloc();
        FSlabs.push_back(slab);
        FSlabSize = size;
        FNext = slab;
        FLeft = size;
    }
    char* b = FNext;
    FNext += bytes;
    FLeft -= bytes;
    FLive += bytes;
    return b;
}

void TGridRows::Release(const char* b)
{
    if (!b) return;
    // Rounded as in Allocate, because that is the amount FLive was raised by. The block's head and
    // last end must still be intact here, as the size is read from them.
    const qsizetype bytes = Rounded(TRowView(b).Bytes());
    FLive -= bytes;
    FDead += bytes;
}

void TGridRows::FreeSlabs()
{
    // Frees the memory under every block but leaves FRows alone, so a caller that goes on using
    // the grid must clear the rows too, as resize does.
    for (char* s : FSlabs) std::free(s);
    FSlabs.clear();
    FNext = nullptr;
    FLeft = FSlabSize = FLive = FDead = 0;
}

TGridRows::TBlock TGridRows::NewBlock(qsizetype N, qsizetype Length, bool Wide, char*& Ends, char*& Text,
                                      bool& Ends32)
{
    // The largest end equals Length, so 65535 characters still fit 16-bit ends and 65536 need 32.
    // The choice covers the whole row and is handed back for the caller's PutEnd calls.
    Ends32 = Length > 0xFFFF;
    const qsizetype es = Ends32 ? 4 : 2;
    char* b = Allocate(kHead + N * es + Length * (Wide ? 2 : 1));
    const quint32 head = quint32(N) | (Wide ? kWide : 0) | (Ends32 ? kEnds32 : 0);
    std::memcpy(b, &head, sizeof head);
    Ends = b + kHead;
    Text = Ends + N * es;
    return b;
}

TGridRows& TGridRows::operator=(const TGridRows& o)
{
    if (this != &o) {
        // The copy is complete before anything here changes, so running out of memory leaves the
        // old rows in place; they are freed with the local afterwards.
        TGridRows copy(o);
        swap(copy);
    }
    return *this;
}

TGridRows& TGridRows::operator=(TGridRows&& o) noexcept
{
    if (this != &o) {
        // Clearing first means that the source receives an empty grid in the swap, not this one's
        // old rows.
        clear();
        swap(o);
    }
    return *this;
}

TGridRows::~TGridRows()
{
    FreeSlabs();
}

TGridRows::TBlock TGridRows::MakeBlock(const QString* cells, qsizetype n)
{
    if (n <= 0) return nullptr;
    qsizetype length = 0;
    bool wide = false;
    // The first pass settles size and width, as a block cannot grow later. One character beyond
    // Latin-1 makes the whole row wide: "ab" and "Ω" take 3 characters of 2 bytes each.
    for (qsizetype c = 0; c < n; ++c) {
        length += cells[c].size();
        wide = wide || !QtPrivate::isLatin1(QStringView(cells[c]));
    }
    char *ends, *text;
    bool ends32;
    char* b = NewBlock(n, length, wide, ends, text, ends32);
    qsizetype at = 0;
    for (qsizetype c = 0; c < n; ++c) {
        const QString& s = cells[c];
        if (wide) {
            std::memcpy(text + 2 * at, s.constData(), size_t(s.size()) * 2);
        } else {
            const ushort* u = s.utf16();
            char* o = text + at;
            for (qsizetype i = 0; i < s.size(); ++i) o[i] = char(u[i]);
        }
        at += s.size();
        PutEnd(ends, ends32, c, at);
    }
    return b;
}

TGridRows::TBlock TGridRows::CopyBlock(const char* b)
{
    if (!b) return nullptr;
    const qsizetype n = TRowView(b).Bytes();
    char* c = Allocate(n);
    // Ends are offsets into the text, not pointers, so a plain byte copy is valid at its new
    // address.
    std::memcpy(c, b, size_t(n));
    return c;
}

void TGridRows::Put(qsizetype row, TBlock b)
{
    Release(FRows[size_t(row)]);
    FRows[size_t(row)] = b;
    // With 100 KiB dead and 90 KiB live the grid is copied; with 100 KiB dead and 200 KiB live it
    // is not. The new block is already in FRows, so it is copied along with the others.
    if (FDead > kCompactAt && FDead > FLive) {
        // the rows move to fresh slabs; the old ones go with the released blocks
        TGridRows fresh(*this);
        swap(fresh);
    }
}

QStringList TGridRows::Row(qsizetype row) const
{
    QStringList l;
    if (row < 0 || row >= size()) return l;
    const TRowView v(FRows[size_t(row)]);
    l.reserve(v.N);
    for (qsizetype c = 0; c < v.N; ++c) l.append(v.Cell(c));
    return l;
}

QList<QStringList> TGridRows::ToList() const
{
    QList<QStringList> l;
    l.reserve(size());
    for (qsizetype r = 0; r < size(); ++r) l.append(Row(r));
    return l;
}

bool TGridRows::operator==(const QList<QStringList>& o) const
{
    // Rows are compared as lists, so a stored empty cell counts: a row of "a" differs from a row
    // of "a" and "". The width of the blocks plays no part.
    if (o.size() != size()) return false;
    for (qsizetype r = 0; r < size(); ++r)
        if (Row(r) != o[r]) return false;
    return true;
}

bool TGridRows::operator==(const TGridRows& o) const
{
    if (o.size() != size()) return false;
    for (qsizetype r = 0; r < size(); ++r)
        if (Row(r) != o.Row(r)) return false;
    return true;
}

qsizetype TGridRows::CellCount(qsizetype row) const
{
    return row >= 0 && row < size() ? TRowView(FRows[size_t(row)]).N : 0;
}

QString TGridRows::Cell(qsizetype row, qsizetype col) const
{
    if (row < 0 || row >= size()) return QString();
    return TRowView(FRows[size_t(row)]).Cell(col);
}

qsizetype TGridRows::CellLength(qsizetype row, qsizetype col) const
{
    if (row < 0 || row >= size()) return 0;
    const TRowView v(FRows[size_t(row)]);
    return col >= 0 && col < v.N ? v.End(col) - v.Start(col) : 0;
}

void TGridRows::CellLengths(qsizetype row, qsizetype Count, int* Lengths) const
{
    // A row out of range becomes an empty view, and the last loop then writes zeros for all Count
    // entries. With ends 2, 2, 3 and Count 5 the result is 2, 0, 1, 0, 0.
    const TRowView v(row >= 0 && row < size() ? FRows[size_t(row)] : nullptr);
    const qsizetype n = std::min(Count, v.N);
    qsizetype start = 0;
    for (qsizetype c = 0; c < n; ++c) {
        const qsizetype end = v.End(c);
        Lengths[c] = int(end - start);
        start = end;
    }
    for (qsizetype c = std::max<qsizetype>(n, 0); c < Count; ++c) Lengths[c] = 0;
}

int TGridRows::CompareCells(qsizetype rowA, qsizetype rowB, qsizetype col) const
{
    // Rows are not checked here and col must not be negative; a col past a row's cells compares as
    // empty text.
    const TRowView a(FRows[size_t(rowA)]), b(FRows[size_t(rowB)]);
    auto span = [col](const TRowView& v, qsizetype& s) {
        if (col >= v.N) return qsizetype(0);
        s = v.Start(col);
        return v.End(col) - s;
    };
    qsizetype sa = 0, sb = 0;
    const qsizetype na = span(a, sa), nb = span(b, sb);
    // Each cell gets a view in both widths, and the one that does not match its block is left
    // empty. Picking the pair by the flags compares mixed widths without building a string.
    const QLatin1StringView la(a.Text + sa, a.Wide ? 0 : na), lb(b.Text + sb, b.Wide ? 0 : nb);
    const QStringView wa(reinterpret_cast<const QChar*>(a.Text) + (a.Wide ? sa : 0), a.Wide ? na : 0);
    const QStringView wb(reinterpret_cast<const QChar*>(b.Text) + (b.Wide ? sb : 0), b.Wide ? nb : 0);
    if (a.Wide && b.Wide) return QtPrivate::compareStrings(wa, wb);
    if (a.Wide) return QtPrivate::compareStrings(wa, lb);
    if (b.Wide) return QtPrivate::compareStrings(la, wb);
    return QtPrivate::compareStrings(la, lb);
}

void TGridRows::resize(qsizetype n)
{
    n = std::max<qsizetype>(n, 0);
    // With no rows left no block is in use, so all slabs can go at once. Any other shrinking only
    // counts the blocks as dead, and a later Put may compact.
    if (n == 0) {
        FRows.clear();
        FreeSlabs();
        return;
    }
    for (qsizetype r = n; r < size(); ++r) Release(FRows[size_t(r)]);
    FRows.resize(size_t(n), nullptr);
}

void TGridRows::append(const QStringList& cells)
{
    // The slot is made first, so a failure to grow FRows costs no block. If making the block
    // fails, the row stays without cells.
    FRows.push_back(nullptr);
    FRows.back() = MakeBlock(cells.constData(), cells.size());
}

void TGridRows::AppendUtf8(QByteArrayView Line, const TUtf8Field* Fields, qsizetype Count, bool Undouble)
{
    FRows.push_back(nullptr);
    if (Count <= 0) return;
    const char* s = Line.data();
    bool ascii = true;
    qsizetype bytes = 0;
    // Stops at the first field that is not ASCII; the sum in bytes is then incomplete, but only
    // the ASCII branch uses it.
    for (qsizetype f = 0; f < Count && ascii; ++f) {
        ascii = IsAsciiBytes(s + Fields[f].Pos, Fields[f].Len);
        bytes += Fields[f].Len;
    }
    char *ends, *text;
    bool ends32;
    if (ascii) {
        // ASCII decodes to itself: the bytes are the Latin-1 text (undoubling only shortens it)
        char* b = NewBlock(Count, bytes, false, ends, text, ends32);
        qsizetype at = 0;
        for (qsizetype f = 0; f < Count; ++f) {
            // The block was sized for the bytes before undoubling. The ends record what was really
            // written, so a reader never sees the unused tail.
            at += CopyField(text + at, s + Fields[f].Pos, Fields[f].Len, Undouble);
            PutEnd(ends, ends32, f, at);
        }
        FRows.back() = b;
        return;
    }
    // each field decoded on its own, as a fresh decoder per field would
    thread_local QByteArray field;
    thread_local std::vector<QChar> chars;
    thread_local std::vector<qsizetype> at;
    // UTF-8 gives at most one UTF-16 unit for each byte, and there is room for one more per field.
    // The decoder does not check the buffer's end, so the fields must lie inside Line and must not
    // overlap.
    chars.resize(size_t(Line.size()) + size_t(Count) + 1);
    at.resize(size_t(Count));
    QChar* out = chars.data();
    for (qsizetype f = 0; f < Count; ++f) {
        const TUtf8Field& fd = Fields[f];
        if (fd.Len > 0) {
            // The scratch buffer only grows and may hold older bytes past n, so the decoder is
            // given exactly n.
            if (field.size() < fd.Len) field.resize(fd.Len);
            const qsizetype n = CopyField(field.data(), s + fd.Pos, fd.Len, Undouble);
            QStringDecoder utf8(QStringConverter::Utf8,
                                QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
            out = utf8.appendToBuffer(out, QByteArrayView(field.constData(), n));
        }
        at[size_t(f)] = out - chars.data();
    }
    const qsizetype length = out - chars.data();
    // Text that is not ASCII can still be Latin-1: "é" is two bytes in UTF-8 but is stored as one.
    const bool wide = !QtPrivate::isLatin1(QStringView(chars.data(), length));
    char* b = NewBlock(Count, length, wide, ends, text, ends32);
    if (wide) {
        std::memcpy(text, chars.data(), size_t(length) * 2);
    } else {
        for (qsizetype i = 0; i < length; ++i) text[i] = char(chars[size_t(i)].unicode());
    }
    for (qsizetype f = 0; f < Count; ++f) PutEnd(ends, ends32, f, at[size_t(f)]);
    FRows.back() = b;
}

void TGridRows::SetRow(qsizetype row, const QStringList& cells)
{
    if (row < 0 || row >= size()) return;
    Put(row, MakeBlock(cells.constData(), cells.size()));
}

void TGridRows::SetCell(qsizetype row, qsizetype col, const QString& s)
{
    if (row < 0 || row >= size() || col < 0) return;
    const TRowView v(FRows[size_t(row)]);
    // the same length in the same width is written in place
    if (col < v.N && v.End(col) - v.Start(col) == s.size() && (v.Wide || QtPrivate::isLatin1(QStringView(s)))) {
        // Equal length keeps all ends valid: "cat" to "dog" is written here, while "cat" to "cats"
        // rebuilds the row. A wide row stays wide here even if its text is now all Latin-1; a
        // rebuild measures it again.
        char* text = const_cast<char*>(v.Text);
        const qsizetype at = v.Start(col);
        if (v.Wide) {
            std::memcpy(text + 2 * at, s.constData(), size_t(s.size()) * 2);
        } else {
            const ushort* u = s.utf16();
            for (qsizetype i = 0; i < s.size(); ++i) text[at + i] = char(u[i]);
        }
        return;
    }
    QStringList l = Row(row);
    if (l.size() <= col) {
        // A cell past the stored ones already reads as empty, so the row is not lengthened for it.
        if (s.isEmpty()) return;
        l.resize(col + 1);
    }
    l[col] = s;
    Put(row, MakeBlock(l.constData(), l.size()));
}

void TGridRows::TruncateRow(qsizetype row, qsizetype Count)
{
    if (row < 0 || row >= size() || CellCount(row) <= Count) return;
    QStringList l = Row(row);
    // A negative Count keeps nothing, and MakeBlock then gives a null block.
    l.resize(std::max<qsizetype>(Count, 0));
    Put(row, MakeBlock(l.constData(), l.size()));
}

void TGridRows::MoveCell(qsizetype FromIndex, qsizetype ToIndex)
{
    if (FromIndex == ToIndex || FromIndex < 0 || ToIndex < 0) return;
    const qsizetype hi = std::max(FromIndex, ToIndex), lo = std::min(FromIndex, ToIndex);
    for (qsizetype r = 0; r < size(); ++r) {
        const qsizetype n = CellCount(r);
        // cells past the stored ones are empty: moving empty cells changes nothing
        if (n <= lo) continue;
        QStringList l = Row(r);
        // The row is padded so that both indexes exist: moving 0 to 3 in "a", "b" gives "b", "",
        // "", "a", and the row now stores four cells.
        if (l.size() <= hi) l.resize(hi + 1);
        l.move(FromIndex, ToIndex);
        Put(r, MakeBlock(l.constData(), l.size()));
    }
}

void TGridRows::Move(qsizetype FromIndex, qsizetype ToIndex)
{
    if (FromIndex == ToIndex || FromIndex < 0 || ToIndex < 0 || FromIndex >= size() || ToIndex >= size()) return;
    const auto from = FRows.begin() + FromIndex, to = FRows.begin() + ToIndex;
    // Only pointers move. With rows A B C D, moving 0 to 2 gives B C A D, and moving 2 to 0 gives
    // C A B D.
    if (FromIndex < ToIndex)
        std::rotate(from, from + 1, to + 1);
    else
        std::rotate(to, from, from + 1);
}

void TGridRows::Permute(const QList<int>& Order)
{
    if (Order.size() != size()) return;
    // The new order is built aside, so a bad index found halfway leaves FRows untouched. Equal
    // sizes, indexes in range and no repeats together prove a permutation: 2, 0, 1 turns A B C
    // into C A B.
    std::vector<TBlock> next(FRows.size(), nullptr);
    std::vector<bool> used(FRows.size(), false);
    for (qsizetype k = 0; k < Order.size(); ++k) {
        const int from = Order[k];
        if (from < 0 || from >= size() || used[size_t(from)]) return;  // not a permutation: nothing moves
        used[size_t(from)] = true;
        next[size_t(k)] = FRows[size_t(from)];
    }
    FRows.swap(next);
}
