#pragma once
// General utilities of the program: text and number routines, delimited text,
// string lists, the settings store and the shell services.
#include <QString>
#include <QStringList>
#include <QByteArray>
#include <QtGlobal>
#include "TStringList.h"
#include "SysUtils.h"

// ---- Text routines ---------------------------------------------------------
// Texts are UTF-16; positions given to and answered by these routines count from 1.

// U+0000-U+001F, U+00A0, U+1680, U+180E, U+2000-U+200B, U+202F, U+205F, U+3000, U+FEFF.
bool IsWhiteSpaceChar(QChar c);

bool BitIsSet(int Value, quint8 Bit);
void DeleteAllStr(const QString& Sub, QString& S);
void DeleteChars(const QString& Chars, QString& S);
QString RemoveQuoteChars(const QString& S);
QString RemoveSpaces(const QString& S);
QString RemoveWhiteSpace(const QString& S);
QString CompactWhiteSpace(const QString& S, QChar Ch);
QString AlphaNumOnly(const QString& S);
void KeepChars(QString& S, const QString& Allowed);
void ReplaceAllStr(QString& S, const QString& Old, const QString& New, bool IgnoreCase = false);
QString PadRightStr(const QString& S, int Len, QChar Ch = u' ');
QString Int64ToHexStr(qint64 Value);
qint64 HexStrToInt64(const QString& S);
QString ProperCase(const QString& S);
bool IsNumeric(const QString& S);
int StrToIntSafe(const QString& S);
qint64 StrToInt64Safe(const QString& S);
QString IntToStrPad(int Width, QChar PadChar, qint64 Value);
int EnsureRangeInt(int Value, int Min, int Max);
qint64 EnsureRangeInt64(qint64 Value, qint64 Min, qint64 Max);
double EnsureRangeFloat(double Value, double Min, double Max);

// Removes spans from OpenMark to CloseMark; a CloseMark "EOL" (any case) ends at the line end.
// An unterminated span cuts S before it.
void RemoveDelimited(const QString& OpenMark, const QString& CloseMark, QString& S);
QString StripCommentsFromSQL(const QString& S);
QString ExtractNumberStr(const QString& S);
bool IsNumericStr(const QString& S);
double StrToFloatSafe(const QString& S);
QString ShortenStr(const QString& S, int MaxLen);
QString CountStr(const QString& Singular, const QString& Plural, const QString& Zero, qint64 Count,
                 const QString& Negative);
QString FormatNumStr(int Decimals, const QString& ThousandSep, const QString& ZeroText, double Value);
QString IncTrailingNumber(const QString& S, int Inc, int SuffixLen, int MinValue);
double StrSimilarity(const QString& A, const QString& B);
int BestMatchIndex(const QString& S, const TStringList& Items, int MinScore);
QString BestMatchStr(const QString& S, const TStringList& Items, int MinScore);
QString CellRefStr(int Col, int Row, bool AbsCol, bool AbsRow);
// Value <= 2 answers EmptyText; a non-empty NewDefaultFormat replaces the default
// pattern (first "dd/mm/yyyy") for this and later calls.
QString DateToStrDef(const QString& EmptyText, const QString& Format, const QString& NewDefaultFormat,
                     double Value);

// ---- Delimited text --------------------------------------------------------
// One delimited line: the double quote quotes, doubled inside; leading spaces are skipped,
// trailing spaces kept; an unterminated quote runs to the end of the line.

// The splitter itself, with the delimiter given. Items is overwritten in place (surplus
// lines deleted); answers the number of fields. ParseCSVLine and SplitCSVFields share it.
int SplitDelimitedLine(const QString& Line, TStringList& Items, QChar Delim);
// Candidates ",", ";", TAB, ":", "|", "&", "\", "/": the most frequent wins, earlier on ties.
// With DoubledDelim False on entry, sets it when the line separates its fields by pairs.
bool GuessCSVDelimiter(const QString& Line, QChar& Delim, bool& DoubledDelim);
// Delim u'\0' guesses the delimiter from the line.
int ParseCSVLine(const QString& Line, TStringList& Items, QChar Delim = u',');
QString StringsToCSVLine(const TStringList& Items, QChar Delim);
QString CSVQuoteField(const QString& Value, bool ReplaceDelim, const QString& Delim);
QString QuotedListStr(const TStringList& Items, const QString& OpenQuote, const QString& EscapeQuote,
                      const QString& CloseQuote);
inline QString IfThenStr(bool Cond, const QString& A, const QString& B) { return Cond ? A : B; }
bool CSVRowToPropList(const TStringList& Lines, TStringList& Out, int Row);
// The characters of a JSON string (without the enclosing quotes).
QString JSONEscapeStr(const QString& S);
// A trimmed field as one JSON value: null/true/false, a bare JSON number, else a JSON string.
QString JSONValueStr(const QString& S);
// & < > and the double quote as entities; control characters other than TAB, LF and CR
// become U+FFFD.
QString XMLEscapeStr(const QString& S);
// A field name as an XML element name: characters other than letters, digits, "_", "-"
// and "." become "_", and "_" goes before a name that does not begin with a letter or "_".
QString XMLNameStr(const QString& Name);
bool CSVToXML(const TStringList& Lines, TStringList& Out, QChar Delim);
bool CSVToJSON(const TStringList& Lines, TStringList& Out, QChar Delim);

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
void NewStringLists(TStringList*& L1);
void NewStringLists(TStringList*& L1, TStringList*& L2);
void NewStringLists(TStringList*& L1, TStringList*& L2, TStringList*& L3);
void NewStringLists(TStringList*& L1, TStringList*& L2, TStringList*& L3, TStringList*& L4);
void NewStringLists(TStringList*& L1, TStringList*& L2, TStringList*& L3, TStringList*& L4, TStringList*& L5);
void FreeStringList(TStringList*& L);
void FreeStringLists(TStringList*& L1, TStringList*& L2);
void FreeStringLists(TStringList*& L1, TStringList*& L2, TStringList*& L3);
void FreeStringLists(TStringList*& L1, TStringList*& L2, TStringList*& L3, TStringList*& L4);
void FreeStringLists(TStringList*& L1, TStringList*& L2, TStringList*& L3, TStringList*& L4, TStringList*& L5);

// ---- Settings store --------------------------------------------------------

// ---- Shell, clipboard, run-time menus and timers ---------------------------

