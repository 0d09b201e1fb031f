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
#include <functional>
#include <optional>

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
// "Unicode" or "BE Unicode" for a head without a mark that looks like UTF-16 by its NUL bytes
// (UTF16ByNulBytes); empty otherwise.
QString WideEncodingByNulBytes(QByteArrayView Head);
// The encoding a preview of Head (the file's first bytes) is read in: the mark's when Head has
// one; for a new file, the wide encoding its NUL bytes tell, else a wide encoding kept from the
// last file only when Head holds a NUL byte, else "UTF-8"; otherwise Kept.
QString PreviewEncoding(const QString& Kept, QByteArrayView Head, bool NewFile);
// Whether Head is known to be in Encoding: it has a mark, or its NUL bytes tell that wide one.
bool EncodingCertain(const QString& Encoding, QByteArrayView Head);

// The preview of the file's first Bytes read in Encoding (an item of the box); Whole: they are
// the whole file, else a character they cut short at the end is left out. Empty with Error set
// when they do not decode.
QString DecodePreview(const QByteArray& Bytes, const QString& Encoding, bool Whole, QString& Error);

// The quotes of tab-separated text, decided over the whole text: read unless some field that
// opens with Quote (after blanks) is not closed right before a TAB, a line end or the end of the
// text (a broken field). The scan goes on past a broken field, from the next TAB or line end,
// until it has seen both a broken field and a closed one that holds a TAB or a line break (a
// spanning field): then the text's quotes disagree. Fed in pieces, as text or as UTF-8 bytes
// (the characters it looks at are ASCII).
class TTabQuoteScan {
public:
    explicit TTabQuoteScan(char Quote = '"') : FQuote(Quote) {}
    void Feed(QStringView Text) { feed(Text.utf16(), Text.size()); }
    void Feed(QByteArrayView Utf8) { feed(Utf8.data(), Utf8.size()); }
    // The end of the text: a closing quote standing last closes its field.
    void End()
    {
        if (FState == QuoteSeen && FSpans && FSpanLine == 0) FSpanLine = FFieldLine;
    }
    // True once a quoted field went on after its closing quote.
    bool Broken() const { return FBrokenLine > 0; }
    // After the whole text: whether its quotes are read (a quoted field still open is not closed).
    bool ReadsQuotes() const { return !Broken() && FState != InQuotes; }
    // Both kinds seen; the scan takes nothing more.
    bool Mixed() const { return FBrokenLine > 0 && FSpanLine > 0; }
    // The line (from 1; LF, CR LF and CR end one) where the first field of each kind opens; 0 none.
    qint64 BrokenLine() const { return FBrokenLine; }
    qint64 SpanLine() const { return FSpanLine; }

private:
    template <class Ch>
    void feed(const Ch* P, qsizetype N);
    template <class Ch>
    void lineEnd(Ch C);
    enum TState { FieldStart, Plain, InQuotes, QuoteSeen, Skip };
    TState FState = FieldStart;
    char FQuote;
    qint64 FLine = 1;
    qint64 FFieldLine = 0;   // where the quoted field being read opened
    qint64 FBrokenLine = 0;
    qint64 FSpanLine = 0;
    bool FAfterCR = false;   // the last character was a CR
    bool FSpans = false;     // the quoted field being read holds a TAB or a line break
};
// The lines where a tab-separated text's quotes disagree (TTabQuoteScan::Mixed); 0 when they do not.
struct TMixedQuotes {
    qint64 SpanLine = 0;     // a quoted field that holds a TAB or a line break
    qint64 BrokenLine = 0;   // a quoted field that goes on after its closing quote
    bool IsMixed() const { return SpanLine > 0 && BrokenLine > 0; }
};
// The finding of a scan: the lines when its quotes disagree, else none.
TMixedQuotes MixedQuotesOf(const TTabQuoteScan& Scan);
// What both imports say of such text: the two lines, one sentence (a line break inside, so that
// each line fits the message window).
QString MixedQuotesText(const TMixedQuotes& M);
// The notice shown with the preview of such a file, "Preserve Quoted Text" off.
QString MixedQuotesNotice(const TMixedQuotes& M);
// Whether text separated by Sep is read with quotes: not with doubled separators, and TAB text
// by TTabQuoteScan over the whole text; Mixed gets where its quotes disagree.
bool ReadsQuotes(const QString& Text, QChar Sep, bool DoubledSep, TMixedQuotes* Mixed = nullptr);
// The progress of a scan of the whole file: false cancels.
using TScanProgress = std::function<bool(qint64 Done, qint64 Total)>;
// TTabQuoteScan over the whole file FileName read in Encoding (an item of the box), in 1 MiB
// steps; nothing when the file cannot be read or decoded, or the scan was cancelled. Mixed gets
// where its quotes disagree.
std::optional<bool> FileReadsQuotes(const QString& FileName, const QString& Encoding, const TScanProgress& Progress = {},
                                    TMixedQuotes* Mixed = nullptr);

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
    TMixedQuotes Mixed;   // tab-separated text whose quotes disagree (UseQuotes is then off)
};
// The format of a preview; Whole: the preview is the whole text, else a quoted field it ends in
// leaves the quotes read.
TFormatEstimate estimateFormat(const QString& Preview, bool Whole = true);
// The estimate of a file from its preview (Whole: the whole file), the quotes of tab-separated
// text decided over the whole file (FileReadsQuotes) when the preview does not decide them; a
// cancelled or failed scan leaves the preview's decision.
TFormatEstimate estimateFileFormat(const QString& Preview, bool Whole, const QString& FileName, const QString& Encoding,
                                   const TScanProgress& Progress = {});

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
    bool EncodingCertain = false;   // the file's head tells the encoding (EncodingCertain)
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
