#pragma once
// String list routines of StdTools.
#include <QString>
#include <type_traits>
#include "TStringList.h"

// ---- String lists ----------------------------------------------------------
// The case-blind order is CompareTextASCII's: "a"-"z" folded to upper case, code unit by
// code unit, a prefix first. Lines inserted by SortedInsertStr carry the tag -1.

void SortStringsCI(TStringList& Items);
// Index of a line equal to S (with PrefixMatch, the first line that begins with S), or -1;
// with ReturnInsertPos the index where S belongs when it is absent.
int BinSearchStrings(const QString& S, const TStringList& Items, bool PrefixMatch, bool ReturnInsertPos);
// Linear case-blind search from First through Last (the list's end unless 0 < Last < Count).
int FindStrIndex(const QString& S, const TStringList& Items, bool Prefix, int First, int Last);
int SortedInsertStr(const QString& S, TStringList& Items, bool& Found, bool Prefix);
int SortedAddStr(const QString& S, TStringList& Items, bool Prefix);
void RemoveEmptyLines(TStringList& Items);
void RemoveDuplicateLines(TStringList& Items);
int PosWholeWord(const QString& Word, const QString& Text, int Start, int Limit, bool IgnoreCase);
QString WordAtPos(const QString& Text, int Pos, const QString& WordChars);
int CountCharsOf(const QString& Text, int MaxPos, const QString& Chars);
// Items joined by SepChar + " "; an item's own SepChar + " " or SepChar + "." is written SepChar + ".".
QString StringsToDelimStr(const TStringList& Items, QChar SepChar, int MaxLen);
void DelimStrToStrings(const QString& Text, TStringList& Items, QChar SepChar, bool ClearFirst);
QString CommentLines(const QString& Text, int SelStart, int SelLen, const QString& Prefix,
                     const QString& Suffix, bool LineMode);
QString UncommentLines(const QString& Text, int SelStart, int SelLen, const QString& Prefix,
                       const QString& Suffix, bool LineMode);
TStringList* NewStringList();
void FreeStringList(TStringList*& L);
// Creates an empty list into each variable / frees each and sets it to nullptr.
template <typename... Lists>
    requires(std::is_same_v<Lists, TStringList> && ...)
void NewStringLists(Lists*&... L)
{
    ((L = NewStringList()), ...);
}
template <typename... Lists>
    requires(std::is_same_v<Lists, TStringList> && ...)
void FreeStringLists(Lists*&... L)
{
    (FreeStringList(L), ...);
}
