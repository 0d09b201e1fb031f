#pragma once
// The large-file import's sheet logic: the control-character boxes, the format estimate, the
// preview and its cut, the column types and the validation. The sheet has 3 header rows
// (header as read, column name, type), data from row 3.
#include "KvdFileImpStream.h"
#include "StdToolsCSV.h"
#include "TStringGrid.h"
#include "TTextDecoder.h"

#include <QString>
#include <QStringList>

namespace KvdFileImpSheet {
constexpr int HeadCount = 3;
// The preview reads at most this many bytes of the file.
constexpr qint64 PreviewBytes = 65536;
// The character that stands for "none" in a control-character box.
constexpr char16_t NoChar = 0x00FF;

// The items of the three control-character boxes.
const QStringList& ColSepItems();
const QStringList& EOLSepItems();
const QStringList& QuoteCharItems();
// The items of the encoding box, and the encoding each stands for.
const QStringList& EncodingItems();
TTextEncoding EncodingOf(const QString& Item);
// The encoding box's item for the byte-order mark Head begins with; empty without one. A mark
// overrides the encoding chosen in the box.
QString EncodingOfBOM(QByteArrayView Head);
// "Unicode" and "BE Unicode": two bytes a character.
bool IsWideEncoding(const QString& Item);
// The encoding a preview of Head (the file's first bytes) is read in: the mark's when Head has
// one; for a new file, a wide encoding kept from the last file only when Head holds a NUL byte
// (UTF-16 text of the common characters does), else "UTF-8"; otherwise Kept.
QString PreviewEncoding(const QString& Kept, QByteArrayView Head, bool NewFile);

// The preview of the file's first Bytes read in Encoding (an item of the box); Whole: they are
// the whole file, else a character they cut short at the end is left out. Empty with Error set
// when they do not decode.
QString DecodePreview(const QByteArray& Bytes, const QString& Encoding, bool Whole, QString& Error);

// Whether a tab-separated text needs its quotes read: a field that starts with Quote (after
// blanks), ends with it right before a separator, a line end or the end of the text, and whose
// quoted part holds the separator, a line end or a doubled quote. A value that is merely in
// quotes ("Heroes") keeps them.
bool QuotedFieldNeedsQuotes(const QString& Text, QChar Sep, QChar Quote = u'"');
// Whether text separated by Sep is read with quotes: not with doubled separators, and TAB text
// only when a field needs them.
bool ReadsQuotes(const QString& Text, QChar Sep, bool DoubledSep);

// The first three digits of Text as a character code 0..254; NoChar otherwise.
QChar readCharCode(const QString& Text);
// The box text for a character: its three-digit code and a blank, or the item of Items that
// begins with that text.
QString charCodeItem(QChar C, const QStringList& Items);

struct TFormatEstimate {
    QString ColSep;
    QString EOLSep;
    QString QuoteChar;
    bool DoubledSep = false;
    bool UseQuotes = true;
};
TFormatEstimate estimateFormat(const QString& Preview);

// The settings that parse the preview (and drive the import).
struct TParseSettings {
    QString ColSep;   // the boxes' texts
    QString EOLSep;
    QString QuoteChar;
    bool DoubledSep = false;
    bool UseQuotes = true;
    bool HeaderRow = false;
    bool KeepWhiteSpace = false;
    QString Encoding;   // the encoding box's item the preview was read in
};
// The preview text cut after its last line end outside a quoted field within the last 2,048
// characters; without one, after the last line end there; without that, 2,048 characters
// before the end. Whole says the preview is the whole file (then nothing is cut).
QString cutPreview(const QString& Text, QChar Quote, QChar Sep, bool Whole);
// Parses the preview into the sheet as the import reads the file (quotes only with "Preserve
// Quoted Text"); false with Error set when it cannot. The sheet's names and types (rows 1 and
// 2) survive when the column count stays.
bool showPreview(TStringGrid& G, const QString& Preview, bool Whole, const TParseSettings& S, QString& Error);
// Proposes each column's type from the previewed data; empty names take row 0.
void analyzeTypes(TStringGrid& G);
// The streaming import's settings: the sheet's names and types, the boxes as S holds them
// (the separator a comma and the quote none when the box reads none), a row limit.
KvdFileImpStream::TSettings importSettings(const TStringGrid& G, const TParseSettings& S, int ImpRows);

struct TValidation {
    int ImpRows = 0;        // 0: all rows
    QString RowLimitText;   // the box rewritten
    QString Error;
};
// Validates the sheet for the destination (0 table, 1 CSV file); reduces the names in row 1. A
// table takes at most MaxColumns columns (no limit when 0).
TValidation validateSheet(TStringGrid& G, bool ValidData, bool TableNameOk, int Dest, const QString& RowLimit,
                          int MaxColumns = 0);
}  // namespace KvdFileImpSheet
