/*
 * Keeps the texts a user has edited or run, and finds the help topic for the words at the caret.
 * The undo list stores normalized texts with a position and two button flags; a step first keeps
 * the editor's text, then moves the position and sets the flags anew. The History page is a plain
 * list of lines with the newest entry on top: adding tests the entry's key against the page,
 * inserts it with its separator and then cuts old entries off the end. The help finder reduces the
 * text near the caret to SQL words and scores the documentation items against them.
 */
#include "KvdQueryHistory.h"

#include "KvdQueryFile.h"
#include "StdSQLite3Schema.h"
#include "StdToolsLists.h"
#include "SysUtils.h"

#include <algorithm>

QString TQueryUndoList::Normalized(const QString& Text)
{
    return Trim(CrLfText(Text));
}

int TQueryUndoList::indexOf(const QString& Entry) const
{
    for (int i = 0; i < FItems.size(); ++i)
        if (SameTextASCII(FItems[i], Entry)) return i;
    return -1;
}

void TQueryUndoList::Push(const QString& Text, bool KeepPosition)
{
    const QString t = Normalized(Text);
    if (t.isEmpty()) return;
    // The position is worked out in c and stored at the end if KeepPosition is set. An appended
    // text moves it up by one, so with A, B, C at position 1 and the editor holding an edited B,
    // it becomes 2 and a step back shows B again.
    int c = FCur;
    const int i = indexOf(t);
    if (i < 0) {
        FItems.append(t);
        ++c;
    } else if (i > 1 && !KeepPosition) {
        FItems.removeAt(i);
        FItems.append(t);
        if (i < c) --c;
    }
    while (FItems.size() > MaxEntries) {
        FItems.removeFirst();
        // Dropping the oldest entry shifts the others down by one, so the position follows to stay
        // on the same entry.
        --c;
    }
    if (KeepPosition) {
        FCur = c;
        FPrev = c > 0;
        FNext = FCur < Count();
    } else {
        FCur = Count();
        FPrev = true;
        FNext = false;
    }
}

std::optional<QString> TQueryUndoList::Step(const QString& EditorText, int Tag)
{
    // Tested before the push, so stepping in an empty list does not keep the editor's text.
    if (FItems.isEmpty() || Tag == 0) {
        FPrev = FNext = false;
        return std::nullopt;
    }
    Push(EditorText, true);
    const int dir = Tag < 0 ? -1 : 1;
    // After an ordinary push the position is one past the end, so the clamp is needed before it
    // can serve as an index.
    FCur = std::clamp(FCur + dir, 0, Count() - 1);
    // A step that lands on the editor's own text (it was just kept) goes on one more.
    const QString own = Normalized(EditorText);
    if (SameTextASCII(FItems[FCur], own)) {
        // With A, B, C at position 3 and a new text D, the push gives position 4, the step back
        // lands on D itself, and this moves on to C. At either end of the list the position stays.
        const int next = FCur + dir;
        if (next >= 0 && next < Count()) FCur = next;
    }
    FNext = FCur < Count() - 1;
    FPrev = FCur > 0;
    return FItems[FCur];
}

void TQueryUndoList::AfterRun()
{
    FCur = Count() - 1;
    FPrev = Count() > 1;
    FNext = false;
}

namespace {
// 1-based position of the last whole word Word in T, searching from From (1-based) on,
// each further search 6 after the previous hit; 0 when none.
int lastWholeWord(const QString& Word, const QString& T, int From)
{
    int last = 0;
    for (int p = PosWholeWord(Word, T, From - 1, 0, true); p > 0; p = PosWholeWord(Word, T, p + 5, 0, true))
        last = p;
    return last;
}
}  // namespace

QString HistoryKey(const QString& Text)
{
    const QString t = Trim(Text);
    const int w = lastWholeWord(QStringLiteral("WHERE"), t, 6);
    // Searching behind the last WHERE leaves a LIMIT inside an earlier subquery alone. "SELECT *
    // FROM t WHERE 1 LIMIT 50" gives "SELECT * FROM t WHERE 1", so runs that differ just in their
    // limit share a key.
    const int l = lastWholeWord(QStringLiteral("LIMIT"), t, w > 0 ? w + 6 : 6);
    if (l <= 0) return t;
    return Trim(t.left(l - 1));
}

int HistoryCutLine(int LineCount, int MaxLines, const std::function<QString(int)>& Line)
{
    if (LineCount <= MaxLines) return -1;
    // an entry ends at the empty line above its separator
    const QString sep = QString::fromUtf16(HistorySeparator);
    int cut = -1;
    for (int i = 0; i + 1 < LineCount; ++i) {
        if (cut >= 0 && i > MaxLines) break;
        if (Trim(Line(i)).isEmpty() && Trim(Line(i + 1)) == sep) cut = i;
    }
    return cut;
}

bool CutHistoryPage(TStringList& Page, int MaxLines)
{
    const int cut = HistoryCutLine(Page.Count(), MaxLines, [&](int i) { return Page[i]; });
    if (cut < 0) return false;
    while (Page.Count() > cut) Page.Delete(Page.Count() - 1);
    return true;
}

QString HistoryTopText(const QString& PageText, const QString& Text)
{
    const QString t = TQueryUndoList::Normalized(Text);
    // The key is looked for as a substring, so a text that is the beginning of a longer entry
    // counts as present.
    if (t.isEmpty() || PageText.contains(HistoryKey(t))) return QString();
    const QString eol = QStringLiteral("\r\n");
    return t + eol + eol + QString::fromUtf16(HistorySeparator) + eol + (PageText.isEmpty() ? QString() : eol);
}

bool AddToHistoryPage(TStringList& Page, const QString& Text, int MaxLines)
{
    const QString top = HistoryTopText(Page.Text(), Text);
    if (!top.isEmpty()) {
        TStringList lines;
        lines.SetText(TQueryUndoList::Normalized(Text));
        for (const QString& l : {QString(), QString::fromUtf16(HistorySeparator), QString()}) lines.Add(l);
        for (int i = lines.Count() - 1; i >= 0; --i) Page.Insert(0, lines[i]);
    }
    // The cut stands left of the || so that it also runs when an entry was added.
    return CutHistoryPage(Page, MaxLines) || !top.isEmpty();
}

QString HistoryEntryAt(const TStringList& Page, int Pos)
{
    const int n = Page.Count();
    if (n == 0) return QString();
    int first = 0, sepAfter = -1;
    qsizetype offset = 0;
    for (int i = 0; i < n; ++i) {
        if (Trim(Page[i]).startsWith(QStringLiteral("--"))) {
            // A separator starting before Pos moves the entry's start below it; the first one at
            // or after Pos ends the entry. With "A", "", separator, "", "B" the offsets are 0, 3,
            // 5, 20 and 22, so Pos 1 gives "A" and Pos 22 gives "B".
            if (offset < Pos) first = i + 1;
            else if (sepAfter < 0) sepAfter = i;
        }
        offset += Page[i].size() + 2;
    }
    int last = n - 1;
    if (sepAfter >= 0 && sepAfter - 1 > first) last = sepAfter - 1;
    QStringList lines;
    for (int i = first; i <= last; ++i) lines << Page[i];
    return Trim(lines.join(QStringLiteral("\r\n")));
}

QString GutterText(int Line)
{
    return Line == 1 || Line % 5 == 0 ? QString::number(Line) : QStringLiteral(".");
}

TQuickHelp FindQuickHelp(const QString& Text, int Caret, const TStringList& Items,
                         const std::function<QChar()>& RandomLetter)
{
    TQuickHelp r;
    const int C = std::clamp(Caret, 0, int(Text.size()));
    QString K = WordAtPos(Text, C, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_")).toUpper();
    if (!IsSQLiteWord(K, 0)) K.clear();

    const int S = std::max(0, C - 128);
    QString T = Text.mid(S, 256).toUpper();
    QString M = QStringLiteral("QX");
    while (T.contains(M)) M += RandomLetter();
    // The marker goes in one character before the caret, so with the caret at 7 in "SELECT " it
    // still joins the word SELECT. It consists of capital letters and therefore survives the
    // filter below.
    T.insert(std::max(0, C - S - 1), M);

    // CR becomes the blank that parts two words; the LF after it is dropped by the letter filter.
    T.replace(u'\r', u' ');
    while (T.contains(QStringLiteral("  "))) T.replace(QStringLiteral("  "), QStringLiteral(" "));
    QString clean;
    clean.reserve(T.size());
    for (QChar ch : T)
        if (ch == u' ' || (ch >= u'A' && ch <= u'Z')) clean += ch;

    QStringList words = clean.split(u' ');
    int F = -1;
    for (int i = 0; i < words.size(); ++i)
        if (words[i].contains(M)) {
            words[i].remove(M);
            F = i;
            break;
        }
    // Going backwards keeps the lower indexes valid. When the caret's own word is removed, F moves
    // to the word before it, or at 0 to the word that takes its place.
    for (int i = int(words.size()) - 1; i >= 0; --i)
        if (!IsSQLiteWord(words[i], 0)) {
            words.removeAt(i);
            if (i <= F && F > 0) --F;
        }
    if (F < 0 || F >= words.size()) return r;

    QStringList cands;
    if (!K.isEmpty()) cands << K;
    cands << words[F];
    if (F > 0) cands << words[F - 1] << words[F - 1] + u' ' + words[F];
    if (F < words.size() - 1) {
        cands << words[F + 1] << words[F] + u' ' + words[F + 1];
        if (F > 0) cands << words[F - 1] + u' ' + words[F] + u' ' + words[F + 1];
    }
    int best = 0;
    for (int e = 0; e < Items.Count(); ++e) {
        int score = 0;
        // The first candidate weighs 3, the others 2. For the caret in CREATE of "CREATE TABLE",
        // the item "CREATE TABLE" gets 3 + 2 + 2 = 7 and "CREATE INDEX" gets 5.
        for (int c = 0; c < cands.size(); ++c)
            if (Items[e].startsWith(cands[c])) score += c == 0 ? 3 : 2;
        // On equal scores the earlier item stays.
        if (score > best) {
            best = score;
            r.Index = e;
        }
    }
    if (r.Index < 0) r.Word = words[F].trimmed();
    return r;
}

QString QuickHelpCaption(const TQuickHelp& Help, const TStringList& Items, bool& Enabled)
{
    Enabled = true;
    if (Help.Index >= 0 && Help.Index < Items.Count())
        return u'"' + Items[Help.Index] + QStringLiteral("\" Documentation  -  [ F1 ]");
    if (!Help.Word.isEmpty()) return QStringLiteral("Find Help for \"") + Help.Word + QStringLiteral("\"  -  [ F1 ]");
    Enabled = false;
    return QStringLiteral("No Selection...");
}
