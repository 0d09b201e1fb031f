/*
 * These routines search, sort, join and cut text held in string lists or single strings, mostly
 * without regard to ASCII case. The sorted-list routines build on one binary search, which gives
 * right answers only while the list is in CompareTextASCII order, so a list must be sorted or
 * grown by sorted inserts before it is searched that way. Positions passed in or returned for
 * plain text count from 1, with 0 for no hit, while list indexes count from 0 with -1 for none.
 * Joining and splitting with a separator are a pair, as are commenting and uncommenting a
 * selection; both work on copies of the text and share no state.
 */
#include "StdToolsLists.h"
#include "StdToolsText.h"
#include <functional>
#include <utility>

// ---- String lists ----------------------------------------------------------

namespace {

inline bool IsAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
inline bool IsLineBreak(QChar c) { return c == u'\r' || c == u'\n'; }

// Case-blind compare of S with the line cut to at most n characters (n < 0: whole line).
int CompareCut(const QString& s, const QString& line, qsizetype n)
{
    return CompareTextASCII(s, n < 0 ? QStringView(line) : QStringView(line).left(n));
}

bool StartsWithCI(const QString& line, const QString& s)
{
    return line.size() >= s.size() && CompareTextASCII(QStringView(line).left(s.size()), s) == 0;
}

}  // namespace

void SortStringsCI(TStringList& Items)
{
    // This is an in-place quicksort; lines that compare equal may change their relative order. An
    // empty list gives hi = -1 and the loop never starts.
    int lo = 0, hi = Items.Count() - 1;
    // recurse into the smaller part, loop over the larger, so the depth stays logarithmic
    std::function<void(int, int)> sort = [&](int l, int h) {
        while (l < h) {
            int i = l, j = h;
            // The pivot is copied, not referenced, because the exchanges below can move its line.
            // Both scans stop at lines equal to it, which keeps them inside the range.
            const QString pivot = Items[l + (h - l) / 2];
            while (i <= j) {
                while (CompareTextASCII(Items[i], pivot) < 0) ++i;
                while (CompareTextASCII(Items[j], pivot) > 0) --j;
                if (i <= j) {
                    Items.Exchange(i, j);
                    ++i;
                    --j;
                }
            }
            if (j - l < h - i) {
                sort(l, j);
                l = i;
            } else {
                sort(i, h);
                h = j;
            }
        }
    };
    sort(lo, hi);
}

int BinSearchStrings(const QString& S, const TStringList& Items, bool PrefixMatch, bool ReturnInsertPos)
{
    const int count = Items.Count();
    // In a sorted list empty lines come first, so an empty last line means that all are empty and
    // index 0 is the first match.
    if (S.isEmpty()) return (count > 0 && Items[count - 1].isEmpty()) ? 0 : -1;
    int lo = 0, hi = count - 1;
    int found = -1, remembered = -1;
    while (found < 0 && lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int c = CompareCut(S, Items[mid], PrefixMatch ? S.size() : -1);
        if (c < 0) {
            hi = mid - 1;
        } else if (c > 0) {
            lo = mid + 1;
        } else if (!PrefixMatch) {
            found = mid;
        } else {
            remembered = mid;
            hi = mid - 1;
        }
    }
    if (PrefixMatch && remembered >= 0) return remembered;
    // When the range is used up, lo is the first line that sorts after S. Looking for "B" in "A",
    // "C" ends with lo = 1, the place to insert.
    if (found < 0 && ReturnInsertPos) return lo;
    return found;
}

int FindStrIndex(const QString& S, const TStringList& Items, bool Prefix, int First, int Last)
{
    const int count = Items.Count();
    const int end = (Last > 0 && Last < count) ? Last : count - 1;
    for (int i = std::max(First, 0); i <= end; ++i) {
        const QString& line = Items[i];
        // An empty S matches only an empty line, even with Prefix; otherwise it would be a prefix
        // of everything.
        if (S.isEmpty()) {
            if (line.isEmpty()) return i;
            continue;
        }
        if (line.size() == S.size() ? SameTextASCII(line, S) : (Prefix && line.size() > S.size() && StartsWithCI(line, S)))
            return i;
    }
    return -1;
}

// Returns the index of the line found or inserted, and Found tells which of the two it was. A
// blank S is never inserted and gives -1.
int SortedInsertStr(const QString& S, TStringList& Items, bool& Found, bool Prefix)
{
    Found = false;
    const QString t = UpperCaseASCII(Trim(S));
    if (t.isEmpty()) return -1;
    const int i = BinSearchStrings(t, Items, Prefix, true);
    if (i < 0) return -1;
    if (i >= Items.Count()) {
        Items.InsertObject(Items.Count(), S, -1);
        return Items.Count() - 1;
    }
    // The search returns the same kind of index for a hit and for a gap, so the line there has to
    // be compared again before anything is inserted.
    const QString& line = Items[i];
    if (SameTextASCII(line, t) || (Prefix && StartsWithCI(line, t))) {
        Found = true;
        return i;
    }
    Items.InsertObject(i, S, -1);
    return i;
}

int SortedAddStr(const QString& S, TStringList& Items, bool Prefix)
{
    bool found;
    return SortedInsertStr(S, Items, found, Prefix);
}

void RemoveEmptyLines(TStringList& Items)
{
    Items.BeginUpdate();
    // Runs from the end so that a deletion shifts only lines already looked at.
    for (int i = Items.Count() - 1; i >= 0; --i)
        if (Trim(Items[i]).isEmpty()) Items.Delete(i);
    Items.EndUpdate();
}

// Keeps the first of several lines that differ only in case and leaves the order of the others
// alone. Repeats are blanked first and removed in one pass at the end, so lines that were blank to
// begin with go too.
void RemoveDuplicateLines(TStringList& Items)
{
    TStringList seen;
    Items.BeginUpdate();
    for (int i = 0; i < Items.Count(); ++i) {
        bool found = false;
        // Prefix is false here, so "AB" is not taken for a repeat of an earlier "ABC".
        SortedInsertStr(UpperCaseASCII(Items[i]), seen, found, false);
        if (found) Items[i].clear();
    }
    Items.EndUpdate();
    RemoveEmptyLines(Items);
}

// Only ASCII letters next to a hit rule it out; a digit or underscore counts as a word boundary.
// For "cat" in "concat cat" the hit at 4 follows an "n" and is passed over, and 8 is returned.
int PosWholeWord(const QString& Word, const QString& Text, int Start, int Limit, bool IgnoreCase)
{
    QString w = Trim(Word);
    QString t = Text;
    if (IgnoreCase) {
        w = UpperCaseASCII(w);
        t = UpperCaseASCII(t);
    }
    qsizetype n = t.size() - w.size() + 1;
    // Start is the number of characters skipped, and Limit is the last position at which a word
    // may begin, not where it must end.
    if (Limit > 0 && Limit < n) n = Limit;
    if (w.isEmpty() || n < qsizetype(Start) + 1) return 0;
    for (qsizetype p = std::max<qsizetype>(qsizetype(Start) + 1, 1); p <= n; ++p) {
        if (QStringView(t).mid(p - 1, w.size()) != w) continue;
        if (p > 1 && IsAsciiLetter(t[p - 2])) continue;
        const qsizetype after = p - 1 + w.size();
        if (after < t.size() && IsAsciiLetter(t[after])) continue;
        return int(p);
    }
    return 0;
}

// Finds the run of WordChars around Pos, blind to case, and returns it as spelled in Text. A blank
// is never a word character, since blanks are taken out of the set.
QString WordAtPos(const QString& Text, int Pos, const QString& WordChars)
{
    const QString set = UpperCaseASCII(RemoveSpaces(Trim(WordChars)));
    const qsizetype len = Text.size();
    if (Text.isEmpty() || set.isEmpty() || Pos <= 0 || Pos > len) return QString();
    const QString t = UpperCaseASCII(Text);
    // l and r stand just outside the result. In "ab cd" with letters as the set, Pos 4 starts at l
    // = 4, r = 5 and ends at l = 3, r = 6, which cuts out "cd".
    qsizetype l = Pos < len ? Pos : Pos - 1;
    qsizetype r = Pos < len ? Pos + 1 : Pos;
    while (l >= 1 && set.contains(t[l - 1])) --l;
    while (r <= len && set.contains(t[r - 1])) ++r;
    return Trim(Text.mid(l, r - l - 1));
}

int CountCharsOf(const QString& Text, int MaxPos, const QString& Chars)
{
    const qsizetype len = Text.size();
    if (Chars.isEmpty() || len < 2) return 0;
    // The character at MaxPos itself is not counted; 0 or a value past the end takes the whole
    // text.
    const qsizetype last = (MaxPos <= 0 || MaxPos > len) ? len : MaxPos - 1;
    int hits = 0;
    for (qsizetype i = 1; i <= last; ++i) {
        if (Chars.contains(Text[i - 1])) {
            ++hits;
            // After a hit the scan skips the rest of a group as long as Chars, so with Chars
            // "\r\n" one line break counts once, not twice.
            i += Chars.size() - 1;
        }
    }
    return hits;
}

QString StringsToDelimStr(const TStringList& Items, QChar SepChar, int MaxLen)
{
    if (Items.Count() == 0) return QString();
    qint64 maxLen = MaxLen;
    // A MaxLen of 0 means no limit: twice the summed lengths is more than the result can need. A
    // negative one gives an empty text.
    if (maxLen == 0) {
        qint64 whole = 0;
        for (int i = 0; i < Items.Count(); ++i) whole += Items[i].size() + 2;
        maxLen = 2 * whole;
    }
    const QString sepBlank = QString(SepChar) + u' ';
    const QString sepDot = QString(SepChar) + u'.';
    QString r;
    for (int i = 0; i < Items.Count() && r.size() < maxLen; ++i) {
        QString t = Trim(Items[i]);
        if (t.isEmpty()) continue;
        // No item may hold the separator plus blank, as the split looks for exactly that. Items
        // "a; b" and "c" become "a;.b; c", and DelimStrToStrings turns them back into "a; b" and
        // "c".
        t.replace(sepDot, sepBlank);
        t.replace(sepBlank, sepDot);
        if (!r.isEmpty()) r += sepBlank;
        r += t;
    }
    if (maxLen >= 0 && r.size() > maxLen) r.truncate(qsizetype(maxLen));
    return r;
}

void DelimStrToStrings(const QString& Text, TStringList& Items, QChar SepChar, bool ClearFirst)
{
    if (ClearFirst) Items.Clear();
    const QString sepBlank = QString(SepChar) + u' ';
    const QString sepDot = QString(SepChar) + u'.';
    qsizetype from = 0;
    const qsizetype n = Text.size();
    Items.BeginUpdate();
    // Empty items between two separators are kept, but a separator at the very end adds no item
    // after it.
    while (from < n) {
        const qsizetype p = Text.indexOf(sepBlank, from);
        QString item = p < 0 ? Text.mid(from) : Text.mid(from, p - from);
        from = p < 0 ? n : p + 2;
        item.replace(sepDot, sepBlank);
        Items.Add(item);
    }
    Items.EndUpdate();
}

namespace {

struct Selection {
    QString before, sel, after;
};

// False when the text is to stay as it is.
bool CutSelection(const QString& Text, int SelStart, int SelLen, Selection& s)
{
    // SelStart counts from 1, and a selection running past the end is cut there; the rest is
    // therefore measured from the characters really taken.
    if (SelStart < 1) SelStart = 1;
    if (SelLen < 0) SelLen = 0;
    if (Text.isEmpty() || SelStart > Text.size()) return false;
    s.before = Text.left(SelStart - 1);
    s.sel = Text.mid(SelStart - 1, SelLen);
    s.after = Text.mid(SelStart - 1 + s.sel.size());
    return true;
}

QString JoinLines(const TStringList& lines)
{
    QString r = lines.Text();
    r.chop(2);  // the break after the last line
    return r;
}

}  // namespace

QString CommentLines(const QString& Text, int SelStart, int SelLen, const QString& Prefix,
                     const QString& Suffix, bool LineMode)
{
    if (Prefix.isEmpty()) return Text;
    Selection s;
    if (!CutSelection(Text, SelStart, SelLen, s)) return Text;
    if (LineMode || Suffix.isEmpty()) {
        TStringList lines;
        lines.SetText(s.sel);
        for (int i = 0; i < lines.Count(); ++i)
            if (!Trim(lines[i]).isEmpty()) lines[i].prepend(Prefix);
        s.sel = JoinLines(lines);
        const bool lastBlank = lines.Count() == 0 || Trim(lines[lines.Count() - 1]).isEmpty();
        // Text that goes on directly after the selection would otherwise stand behind the last
        // prefix and become part of the comment.
        if (!s.after.isEmpty() && !IsLineBreak(s.after[0]) && !lastBlank) s.sel += QStringLiteral("\r\n");
    } else {
        s.sel = Prefix + QStringLiteral("\r\n") + s.sel + QStringLiteral("\r\n") + Suffix;
    }
    return s.before + s.sel + s.after;
}

QString UncommentLines(const QString& Text, int SelStart, int SelLen, const QString& Prefix,
                       const QString& Suffix, bool LineMode)
{
    if (Prefix.isEmpty()) return Text;
    Selection s;
    if (!CutSelection(Text, SelStart, SelLen, s) || s.sel.isEmpty()) return Text;
    if (LineMode || Suffix.isEmpty()) {
        TStringList lines;
        lines.SetText(s.sel);
        for (int i = 0; i < lines.Count(); ++i) {
            // Only the first prefix of a line goes, so a line commented twice stays commented
            // once; its indent is kept.
            if (TrimLeft(lines[i]).startsWith(Prefix)) lines[i].remove(lines[i].indexOf(Prefix), Prefix.size());
        }
        s.sel = JoinLines(lines);
    } else {
        const qsizetype p = s.sel.indexOf(Prefix);
        if (p >= 0) {
            qsizetype end = p + Prefix.size();
            for (int k = 0; k < 2 && end < s.sel.size() && IsLineBreak(s.sel[end]); ++k) ++end;
            s.sel.remove(p, end - p);
            qsizetype q = s.sel.lastIndexOf(Suffix);
            // The suffix must lie after the removed prefix. When there is none, the prefix stays
            // removed and the rest is unchanged.
            if (q >= p) {
                qsizetype start = q;
                if (q > 1)
                    for (int k = 0; k < 2 && start > 0 && IsLineBreak(s.sel[start - 1]); ++k) --start;
                s.sel.remove(start, q + Suffix.size() - start);
            }
        }
    }
    return s.before + s.sel + s.after;
}

// The caller owns the list and gives it back through FreeStringList, which also resets the
// caller's pointer so that a second call does nothing.
TStringList* NewStringList() { return new TStringList(); }

void FreeStringList(TStringList*& L)
{
    delete L;
    L = nullptr;
}

