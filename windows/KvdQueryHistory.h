#pragma once
// The query editor's two histories: the undo list of editor texts and the History page.
#include "TStringList.h"

#include <QString>
#include <functional>
#include <optional>

// The undo list: one entry per editor text, trimmed, line breaks as CR LF; looked up as whole
// entries, case-blind. CurHist() is the position in it (one past the last after an ordinary push).
class TQueryUndoList {
public:
    static constexpr int MaxEntries = 256;

    // Adds Text (blank: nothing). A found entry at position 2 or later moves to the end unless
    // KeepPosition; the first two never move.
    void Push(const QString& Text, bool KeepPosition);
    // One step (Tag -1 back, 1 forward) from the editor's EditorText, which is kept first; the
    // entry to show, or none for an empty list or Tag 0 (both buttons then hide).
    std::optional<QString> Step(const QString& EditorText, int Tag);
    // After a run was added to the History page: the position is on the last entry.
    void AfterRun();

    int Count() const { return int(FItems.size()); }
    int CurHist() const { return FCur; }
    QString Entry(int Index) const { return FItems.at(Index); }
    bool PrevVisible() const { return FPrev; }
    bool NextVisible() const { return FNext; }

    // Text as the list keeps it: trimmed, every CR LF, CR or LF one CR LF.
    static QString Normalized(const QString& Text);

private:
    int indexOf(const QString& Entry) const;
    QStringList FItems;
    int FCur = 0;
    bool FPrev = false, FNext = false;
};

// Text without its trailing LIMIT clause (the part after the last WHERE), trimmed.
QString HistoryKey(const QString& Text);

// The History page's separator line between entries.
inline constexpr char16_t HistorySeparator[] = u"-------------";

// What a successful run puts on top of a page with the text PageText: Text, "", separator, ""
// as CR LF lines (a line end more when the page is not empty), or empty when the key of Text
// occurs in the page already.
QString HistoryTopText(const QString& PageText, const QString& Text);

// The line from which a page of LineCount lines is cut to at most MaxLines (Line gives a line's
// text): the end of the last whole entry that fits (the empty line above its separator), the
// newest entry kept whole when it alone is longer; -1: no cut (also for a page of one entry).
int HistoryCutLine(int LineCount, int MaxLines, const std::function<QString(int)>& Line);

// Adds a successful run to the top of the page (Text, "", separator, "") unless its key occurs
// in the page's text already, then cuts the page to at most MaxLines lines at an entry's end.
// True when the page changed.
bool AddToHistoryPage(TStringList& Page, const QString& Text, int MaxLines);

// Cuts Page when it holds more than MaxLines lines, at HistoryCutLine. True when lines were deleted.
bool CutHistoryPage(TStringList& Page, int MaxLines);

// The entry around character position Pos of the page's text (lines joined by CR LF): the
// lines between the separators ("--" lines) around it, joined by CR LF and trimmed.
QString HistoryEntryAt(const TStringList& Page, int Pos);

// The gutter text of 1-based line Line: its number for line 1 and every fifth line, else ".".
QString GutterText(int Line);

// What the context word finder found at the caret: an element of the documentation list
// (Index), or else only a word (Word, possibly empty).
struct TQuickHelp {
    int Index = -1;
    QString Word;
};

// The word finder: the SQL words around caret position Caret (characters of Text before it),
// scored against the documentation elements Items. RandomLetter gives the letters A-Z that
// make the caret marker unique in the text.
TQuickHelp FindQuickHelp(const QString& Text, int Caret, const TStringList& Items,
                         const std::function<QChar()>& RandomLetter);

// The caption of the context-help item for a finding; Enabled is false for "No Selection...".
QString QuickHelpCaption(const TQuickHelp& Help, const TStringList& Items, bool& Enabled);
