#pragma once
// Text, number, date and colour routines of StdTools.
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
bool IsNumericStr(QStringView S);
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

// A colour between C1 (Ratio 0) and C2 (Ratio 1), both $00BBGGRR.
int BlendColors(int C1, int C2, double Ratio);
