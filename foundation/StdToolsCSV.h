#pragma once
// Delimited text and the CSV table reader of StdTools.
#include <QString>
#include <QStringList>
#include <QList>
#include <QtGlobal>
#include "TStringList.h"

// ---- CSV table reader ------------------------------------------------------

struct TCSVConfigRec {
    bool Initialized = false;
    bool HeaderPresent = false;
    bool AutoFindDelimeter = true;
    bool DoubledDelim = false;
    bool KeepEmptyLines = false;
    bool KeepWhteSpace = false;
    // Without KeepWhteSpace: values are still trimmed, but TAB, CR and LF inside them stay.
    bool KeepLineBreaks = false;
    // When set, a quoted field that reads NullText, or NullText inside pairs of double quotes,
    // gains one more pair: the bare NullText then stands for SQL NULL alone (QuotedNullLayers).
    QString NullText;
    qintptr ColCount = 0;
    qintptr RowCount = 0;
    qintptr ErrorRow = 0;
    qintptr TempI = 0;
    QChar Delimeter = QChar(0);
    QChar QuoteChar = u'"';
    QString ErrorDescr;
    // What the read took as it stands but the user should look at, one line each: a quoted
    // field that ran over a line end and went on after its closing quote (a stray quote that
    // may have merged lines), a NUL character in a value. Lines are numbered from 1 after the
    // header.
    QStringList Warnings;
};

struct TCSVColumnRec {
    bool ColIsEmpty = true;
    bool ColValsAllSame = true;
    QString Header;
    QList<QString> Row;
};

Q_DECLARE_TYPEINFO(TCSVColumnRec, Q_RELOCATABLE_TYPE);

struct TCSVTableRec {
    TCSVConfigRec Cfg;
    QList<TCSVColumnRec> Col;
};

// The warning for a NUL character on Line (0 the header, when Header): "The header holds a NUL
// character", "Line N holds ..."; Blank: a dropped blank line after that line holds it ("A blank
// line after line N holds ..."; Line -1: before any line kept).
QString NulWarningText(qint64 Line, bool Header, bool Blank);

// The number of double-quote pairs around NullText in V (0: V is NullText), -1 when V is not
// of that form.
int QuotedNullLayers(const QString& V, const QString& NullText);

void ResetCSVConfig(TCSVConfigRec& Cfg);
void ClearCSVTable(TCSVTableRec& Table);
void SetupCSVConfig(TCSVConfigRec& Cfg, bool HeaderPresent, bool KeepEmptyLines, bool KeepWhteSpace,
                    bool AutoFindDelimeter, bool DoubledDelim, QChar Delimeter, QChar QuoteChar);
// Reads delimited text (quoted fields may span lines) into Table, column by column; a null
// QuoteChar reads no quotes. A guessed delimiter comes from the first line; the doubled style
// a guess finds there stays only when the data lines bear it out (DoubledDelimInDataLines).
// Answers the number of data rows, 0 on error (Cfg.ErrorDescr tells why).
qintptr ReadCSVTable(QString& Text, TCSVTableRec& Table);
// The delimiter ReadCSVTable guesses (Delim and DoubledDelim in and out, as GuessCSVDelimiter):
// from the first line, the doubled style kept only when DoubledDelimInDataLines.
void GuessCSVTableDelimiter(QStringView Text, QChar& Delim, bool& DoubledDelim);
// Whether the first non-blank lines after Text's first line hold Delim only written twice: none
// of them holds a single one (pairs taken left to right). True when there is no such line.
bool DoubledDelimInDataLines(QStringView Text, QChar Delim);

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
// Fields joined by Delim; a field holding a double quote or Delim, or beginning or ending
// with a blank or TAB, in double quotes (inner ones doubled).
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
// & < > and the double quote as entities; controls other than TAB, LF and CR, U+FFFE,
// U+FFFF and lone surrogates become U+FFFD.
QString XMLEscapeStr(const QString& S);
// A field name as an XML element name: characters other than letters, digits, "_", "-"
// and "." become "_", and "_" goes before a name that does not begin with a letter or "_".
QString XMLNameStr(const QString& Name);
bool CSVToXML(const TStringList& Lines, TStringList& Out, QChar Delim);
bool CSVToJSON(const TStringList& Lines, TStringList& Out, QChar Delim);
