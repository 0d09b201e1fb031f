/*
 * Turns the first bytes of a delimited text file into a preview sheet, and that sheet into
 * settings for the streaming import. The head's byte-order mark or NUL bytes steer the encoding,
 * the decoded text gives a format estimate, and showPreview parses the text into the grid below
 * three header rows. analyzeTypes then proposes types and missing names, validateSheet checks the
 * names and importSettings reads both back, so the grid carries the state between these steps.
 * TTabQuoteScan decides for TAB text whether quotes are quotes or plain data, over a preview or
 * the whole file.
 */
#include "KvdFileImpSheet.h"

#include "KvdCSVImpSheet.h"
#include "StdToolsGrid.h"
#include "StdToolsText.h"

#include <QFile>
#include <algorithm>

namespace KvdFileImpSheet {

// The three digits that open an item are its value: readCharCode reads them back and charCodeItem
// finds the item by them. An item's wording may change, but the digits and the blank after them
// must stay in front.
const QStringList& ColSepItems()
{
    static const QStringList items{
        QStringLiteral("000 < Null >"), QStringLiteral("009 < Tab > (Spreadsheet)"), QStringLiteral("010 < LineFeed >"),
        QStringLiteral("013 < Return >"), QStringLiteral("027 < Escape >"), QStringLiteral("032 < Space >"),
        QStringLiteral("035 < # Hash >"), QStringLiteral("038 < Ampersand & > (URL)"), QStringLiteral("043 < Plus + >"),
        QStringLiteral("044 < Comma , > (CSV)"), QStringLiteral("045 < Dash - >"), QStringLiteral("046 < Decimal Point . >"),
        QStringLiteral("047 < Slash / > (Unix)"), QStringLiteral("058 < Colon : > (Datasets)"),
        QStringLiteral("059 < Semicolon ; > (Alt CSV)"), QStringLiteral("061 < Equals = > (Cfg Files)"),
        QStringLiteral("063 < Question ? > (URL)"), QStringLiteral("064 < At-Sign @ >"),
        QStringLiteral("092 < Backslash \\ > (DOS/Win)"), QStringLiteral("095 < Underscore _ >"),
        QStringLiteral("124 < Pipe | > (Value-sets)"), QStringLiteral("126 < Tilde ~ >")};
    return items;
}

// "013,010" counts as 13 alone, because readCharCode stops after three digits.
const QStringList& EOLSepItems()
{
    static const QStringList items{
        QStringLiteral("000 < Null >"), QStringLiteral("009 < Tab >"), QStringLiteral("010 < LineFeed > (Unix/iOS)"),
        QStringLiteral("013 < Return >"), QStringLiteral("013,010 < CR+LF > (DOS/Win)"), QStringLiteral("035 < # Hash >"),
        QStringLiteral("038 < Ampersand & >"), QStringLiteral("044 < Comma , >"), QStringLiteral("046 < Point . > (Sentences)"),
        QStringLiteral("047 < Slash / > (Unix)"), QStringLiteral("058 < Colon : >"), QStringLiteral("059 < Semicolon ; > (SQL)"),
        QStringLiteral("061 < Equals = > (Base64 Enc)"), QStringLiteral("092 < Backslash \\ > (DOS/Win)"),
        QStringLiteral("095 < Underscore _ > (VB)"), QStringLiteral("124 < Pipe | >")};
    return items;
}

// No item stands for "no quote"; TParseSettings::UseQuotes turns quoting off instead, by making
// the quote a null character.
const QStringList& QuoteCharItems()
{
    static const QStringList items{
        QStringLiteral("035 < # Hash >"), QStringLiteral("034 <Double-Quotes \" > (Common)"),
        QStringLiteral("037 < Percent % > (URL)"), QStringLiteral("038 < Ampersand & > (HTML)"),
        QStringLiteral("039 < Single-Quote ' >"), QStringLiteral("047 < Slash / >"), QStringLiteral("058 < Colon : >"),
        QStringLiteral("061 < Equals = >"), QStringLiteral("063 < Question ? >"), QStringLiteral("064 < At-Sign @ >"),
        QStringLiteral("092 < Backslash \\ >"), QStringLiteral("096 < Back-Quote ` > (SQL)"), QStringLiteral("124 < Pipe | >")};
    return items;
}

const QStringList& EncodingItems()
{
    static const QStringList items{QStringLiteral("UTF-8"),   QStringLiteral("UTF-7"),      QStringLiteral("ASCII"),
                                   QStringLiteral("ANSI"),    QStringLiteral("Unicode"),    QStringLiteral("BE Unicode"),
                                   QStringLiteral("(Sys Deflt)")};
    return items;
}

// Whatever matches no line here, such as "(Sys Deflt)" or an empty text, is read as UTF-8. A new
// item in EncodingItems therefore needs its own line, or it silently becomes UTF-8.
TTextEncoding EncodingOf(const QString& Item)
{
    if (Item == QLatin1String("UTF-7")) return TTextEncoding::UTF7;
    if (Item == QLatin1String("ASCII")) return TTextEncoding::ASCII;
    if (Item == QLatin1String("ANSI")) return TTextEncoding::Windows1252;
    if (Item == QLatin1String("Unicode")) return TTextEncoding::UTF16LE;
    if (Item == QLatin1String("BE Unicode")) return TTextEncoding::UTF16BE;
    return TTextEncoding::UTF8;
}

QString EncodingOfBOM(QByteArrayView Head)
{
    if (Head.startsWith("\xEF\xBB\xBF")) return QStringLiteral("UTF-8");
    if (Head.startsWith("\xFF\xFE")) return QStringLiteral("Unicode");
    if (Head.startsWith("\xFE\xFF")) return QStringLiteral("BE Unicode");
    return QString();
}

bool IsWideEncoding(const QString& Item)
{
    return Item == QLatin1String("Unicode") || Item == QLatin1String("BE Unicode");
}

// The results must be spelled exactly as in EncodingItems, since EncodingCertain and EncodingOf
// compare them as text.
QString WideEncodingByNulBytes(QByteArrayView Head)
{
    switch (UTF16ByNulBytes(Head)) {
    case TTextEncoding::UTF16LE: return QStringLiteral("Unicode");
    case TTextEncoding::UTF16BE: return QStringLiteral("BE Unicode");
    default: return QString();
    }
}

// The tests run from the strongest evidence to the weakest: a mark wins even over a choice made in
// the box, while the NUL bytes are consulted for a new file only, so that a later choice by the
// user is not overruled by a guess.
QString PreviewEncoding(const QString& Kept, QByteArrayView Head, bool NewFile)
{
    const QString bom = EncodingOfBOM(Head);
    if (!bom.isEmpty()) return bom;
    const QString wide = NewFile ? WideEncodingByNulBytes(Head) : QString();
    if (!wide.isEmpty()) return wide;
    // Example: "Unicode" kept from the last file and a new head "a,b" without a NUL byte give
    // "UTF-8"; read as UTF-16, such text would come out as unrelated characters.
    if (NewFile && IsWideEncoding(Kept) && !Head.contains('\0')) return QStringLiteral("UTF-8");
    return Kept;
}

// showPreview uses the answer to decide whether wide text without any line end is believed or
// rejected as a wrong encoding.
bool EncodingCertain(const QString& Encoding, QByteArrayView Head)
{
    return !EncodingOfBOM(Head).isEmpty() || (IsWideEncoding(Encoding) && WideEncodingByNulBytes(Head) == Encoding);
}

// Whole goes to the decoder as its end-of-input flag. Text that decodes to nothing counts as a
// failure too, so a caller never gets an empty preview without an Error.
QString DecodePreview(const QByteArray& Bytes, const QString& Encoding, bool Whole, QString& Error)
{
    TTextDecoder dec(EncodingOf(Encoding));
    QString text;
    if (dec.Decode(Bytes, text, Whole) && !text.isEmpty()) {
        Error.clear();
        return text;
    }
    Error = QStringLiteral("Invalid code-point data for ") + Encoding + QStringLiteral(" - choose the file's encoding");
    return QString();
}

// The digits need not stand together: characters between them are skipped, and reading stops at
// the third. "044 < Comma , >" gives 44, "013,010" gives 13, "09" has too few digits and gives
// NoChar.
QChar readCharCode(const QString& Text)
{
    QString digits;
    for (QChar c : Text)
        if (c >= u'0' && c <= u'9') {
            digits += c;
            if (digits.size() == 3) break;
        }
    if (digits.size() < 3) return QChar(NoChar);
    const int n = digits.toInt();
    // 255 is the code of NoChar itself, so the largest real code is 254; "255" and "300" both end
    // as NoChar.
    return n <= 254 ? QChar(char16_t(n)) : QChar(NoChar);
}

// A comma gives "044 " and so finds "044 < Comma , > (CSV)". The blank belongs to the search text,
// and a character without an item still yields a text that readCharCode can read.
QString charCodeItem(QChar C, const QStringList& Items)
{
    const QString code = IntToStrPad(3, u'0', C.unicode()) + u' ';
    for (const QString& item : Items)
        if (item.startsWith(code, Qt::CaseInsensitive)) return item;
    return code;
}

namespace {
// The columns sized to their texts; one whose header is empty, which the sizing hides, still
// shows: every sheet column is imported and may need a name typed.
void sizeColumns(TStringGrid& G)
{
    AutoSizeGridCols(G, 2, 360, false, false, false, 6);
    // Room for eight average characters and a margin: at 7 pixels a character that is 7 * 8 + 12 =
    // 68.
    const int least = int(G.AvgCharWidth() * 8) + 12;
    for (int c = 0; c < G.ColCount(); ++c)
        if (G.ColWidths(c) <= 0) G.SetColWidths(c, least);
}
}  // namespace

// Called for TABs as well, which count no line but clear FAfterCR. For CR LF LF the CR counts one,
// the first LF belongs to it, and the second LF counts another: two lines.
template <class Ch>
void TTabQuoteScan::lineEnd(Ch C)
{
    if (C == Ch('\r')) ++FLine;
    else if (C == Ch('\n') && !FAfterCR) ++FLine;
    FAfterCR = C == Ch('\r');
}

// All state lives in members, so a piece may end anywhere, even between a closing quote and the
// TAB after it. A field becomes quoted only if its first character other than a blank is the
// quote; a quote later in a plain field, as in 5" disk, is data. Traced: "a""b" before a TAB goes
// InQuotes, QuoteSeen, InQuotes, QuoteSeen, FieldStart and is sound, while "a"b reaches Skip and
// is recorded as broken.
template <class Ch>
void TTabQuoteScan::feed(const Ch* P, qsizetype N)
{
    const Ch q = Ch(FQuote);
    const auto isBreak = [](Ch c) { return c == Ch('\t') || c == Ch('\r') || c == Ch('\n'); };
    const Ch* p = P;
    const Ch* const e = P + N;
    while (p < e && !Mixed()) {
        switch (FState) {
        case FieldStart: {
            const Ch c = *p++;
            if (isBreak(c)) {
                lineEnd(c);
                break;
            }
            FAfterCR = false;
            if (c == q) {
                FState = InQuotes;
                FFieldLine = FLine;
                FSpans = false;
            } else if (c != Ch(' ')) {
                FState = Plain;
            }
            break;
        }
        case Plain:
        case Skip:
            // up to the field's end; a broken field's rest is passed over alike
            while (p < e && !isBreak(*p)) ++p;
            if (p < e) {
                lineEnd(*p++);
                FState = FieldStart;
            }
            break;
        case InQuotes: {
            const Ch* s = p;
            while (p < e && *p != q && !isBreak(*p)) ++p;
            // Only passed characters clear the flag. With none passed, an LF may stand directly
            // after a CR and must not count a second line.
            if (p > s) FAfterCR = false;
            // The piece ends inside the quoted field; the state stays InQuotes and the next piece
            // goes on from here.
            if (p == e) break;
            if (*p == q) {
                FAfterCR = false;
                FState = QuoteSeen;
            } else {
                lineEnd(*p);
                FSpans = true;
            }
            ++p;
            break;
        }
        case QuoteSeen: {
            // a doubled quote, or the closing one, which a TAB or a line end must follow
            const Ch c = *p++;
            if (c == q) {
                FState = InQuotes;
            } else if (isBreak(c)) {
                lineEnd(c);
                // A spanning field counts only here, once it is properly closed. One that breaks
                // after its closing quote is recorded as broken instead, and only the first line
                // of each kind is kept.
                if (FSpans && FSpanLine == 0) FSpanLine = FFieldLine;
                FState = FieldStart;
            } else {
                FAfterCR = false;
                if (FBrokenLine == 0) FBrokenLine = FFieldLine;
                FState = Skip;
            }
            break;
        }
        }
    }
}

// The inline Feed overloads in the header call this template from other source files, while its
// body is here; without these two instantiations those callers would not link.
template void TTabQuoteScan::feed(const char16_t*, qsizetype);
template void TTabQuoteScan::feed(const char*, qsizetype);

// A text with only one of the two kinds gives zeros, so a broken field alone does not make IsMixed
// true.
TMixedQuotes MixedQuotesOf(const TTabQuoteScan& Scan)
{
    return Scan.Mixed() ? TMixedQuotes{Scan.SpanLine(), Scan.BrokenLine()} : TMixedQuotes();
}

QString MixedQuotesText(const TMixedQuotes& M)
{
    return QStringLiteral("The quoted value on line ") + QString::number(M.SpanLine) +
           QStringLiteral(" holds a TAB or a line break,\nbut the one on line ") + QString::number(M.BrokenLine) +
           QStringLiteral(" goes on after its closing quote.");
}

QString MixedQuotesNotice(const TMixedQuotes& M)
{
    return MixedQuotesText(M) + QStringLiteral("\n\n\"Preserve Quoted Text\" is off, so the value on line ") +
           QString::number(M.SpanLine) + QStringLiteral(" is split.\nTick it to read the quotes, or go on as shown.");
}

// Mixed is cleared before the early returns, so a caller never sees lines left from an earlier
// text.
bool ReadsQuotes(const QString& Text, QChar Sep, bool DoubledSep, TMixedQuotes* Mixed)
{
    if (Mixed) *Mixed = TMixedQuotes();
    if (DoubledSep) return false;
    // The scan is for TAB text alone; with another separator the quotes are taken as quotes
    // without looking.
    if (Sep != u'\t') return true;
    TTabQuoteScan scan;
    scan.Feed(Text);
    scan.End();
    if (Mixed) *Mixed = MixedQuotesOf(scan);
    return scan.ReadsQuotes();
}

// Mixed is written only when the scan comes to a result; on a return of nothing it keeps what the
// caller had in it.
std::optional<bool> FileReadsQuotes(const QString& FileName, const QString& Encoding, const TScanProgress& Progress,
                                    TMixedQuotes* Mixed)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const qint64 size = f.size();
    const TTextEncoding enc = EncodingOf(Encoding);
    // the 8-bit encodings carry the characters the scan looks at as they are
    const bool raw = enc == TTextEncoding::UTF8 || enc == TTextEncoding::Windows1252 || enc == TTextEncoding::ASCII;
    TTextDecoder dec(enc);
    TTabQuoteScan scan;
    QByteArray chunk(KvdFileImpStream::ChunkBytes, Qt::Uninitialized), text;
    qint64 done = 0;
    // Once both kinds of field are seen the answer cannot change, so the rest of the file is not
    // read.
    while (done < size && !scan.Mixed()) {
        const qint64 got = f.read(chunk.data(), KvdFileImpStream::ChunkBytes);
        // The size was taken at the start; a file that yields less than that gives no decision
        // rather than one over a part.
        if (got <= 0) return std::nullopt;
        QByteArrayView bytes(chunk.constData(), got);
        if (!raw) {
            text.resize(0);
            if (!dec.DecodeUtf8(bytes, text, done + got >= size)) return std::nullopt;
            bytes = text;
        } else if (done == 0 && enc == TTextEncoding::UTF8 && bytes.startsWith("\xEF\xBB\xBF")) {
            // The mark is not part of the first field. Left in, it would make that field plain and
            // hide a quote that opens right after it.
            bytes = bytes.sliced(3);
        }
        done += got;
        scan.Feed(bytes);
        if (Progress && !Progress(done, size)) return std::nullopt;
    }
    // Skipped when the scan stopped early on mixed quotes; a broken field is known by then, so
    // ReadsQuotes is false anyway.
    if (done >= size) scan.End();
    if (Mixed) *Mixed = MixedQuotesOf(scan);
    return scan.ReadsQuotes();
}

TFormatEstimate estimateFormat(const QString& Preview, bool Whole)
{
    TFormatEstimate f;
    f.QuoteChar = QStringLiteral("034 <Double-Quotes \" >");
    f.EOLSep = QStringLiteral("013,010 < CR+LF >");
    // The sample runs through the first LF at or after position 64, so a short header such as
    // "a,b" brings some data lines along. Failing that it ends at the last LF, and text without
    // any LF is sampled whole.
    qsizetype lf = Preview.indexOf(u'\n', 64);
    if (lf < 0) lf = Preview.lastIndexOf(u'\n');
    const QString sample = lf < 0 ? Preview : Preview.left(lf + 1);
    QChar sep = u',';
    bool doubled = false;
    GuessCSVDelimiter(sample, sep, doubled);
    // as the sheet's reader: a header line alone may read as doubled (a,,c), its data lines tell
    if (doubled && !DoubledDelimInDataLines(Preview, sep)) doubled = false;
    f.ColSep = charCodeItem(sep, ColSepItems());
    f.DoubledSep = doubled;
    f.UseQuotes = !doubled;
    // Only TAB text needs the scan; for the other separators the quotes stay on unless the
    // separator is doubled.
    if (sep == u'\t' && !doubled) {
        TTabQuoteScan scan;
        scan.Feed(Preview);
        if (Whole) scan.End();
        // a preview that is not the whole file may end inside a quoted field
        f.UseQuotes = Whole ? scan.ReadsQuotes() : !scan.Broken();
        f.Mixed = MixedQuotesOf(scan);
    }
    return f;
}

// Reads the whole file only for TAB text with single separators whose preview was partial and not
// already mixed; the other cases return at once without touching the file or calling Progress.
TFormatEstimate estimateFileFormat(const QString& Preview, bool Whole, const QString& FileName, const QString& Encoding,
                                   const TScanProgress& Progress)
{
    TFormatEstimate f = estimateFormat(Preview, Whole);
    // the rest of the file decides only what the preview left open: its quotes, or whether a
    // broken field there is all there is
    if (Whole || f.DoubledSep || readCharCode(f.ColSep) != u'\t' || f.Mixed.IsMixed()) return f;
    TMixedQuotes mixed;
    if (const std::optional<bool> reads = FileReadsQuotes(FileName, Encoding, Progress, &mixed)) {
        f.UseQuotes = *reads;
        f.Mixed = mixed;
    }
    return f;
}

// Walks the text from its start, since whether a line end lies inside quotes depends on everything
// before it. With a null Quote no field ever opens, and each line end counts.
QString cutPreview(const QString& Text, QChar Quote, QChar Sep, bool Whole)
{
    if (Whole) return Text;
    const qsizetype n = Text.size();
    const qsizetype windowStart = std::max<qsizetype>(0, n - 2048);
    // the last line end outside a quoted field, by the reader's quote rule
    qsizetype lastOutside = -1;
    bool inQuotes = false, fieldStart = true;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Text[i];
        if (inQuotes) {
            if (c == Quote) {
                // A doubled quote is data: both characters are passed and the field stays open.
                if (i + 1 < n && Text[i + 1] == Quote) ++i;
                else inQuotes = false;
            }
            continue;
        }
        if (c == u'\r' || c == u'\n') {
            lastOutside = i;
            fieldStart = true;
        } else if (c == Sep) {
            fieldStart = true;
        } else if (c == Quote && fieldStart && !Quote.isNull()) {
            inQuotes = true;
            fieldStart = false;
        } else if (c != u' ') {
            fieldStart = false;
        }
    }
    // For 65,536 characters the window starts at 63,488. A line end before it is not used, as
    // cutting there would throw away too much, for instance when a stray quote seems to swallow
    // the rest.
    if (lastOutside >= windowStart) return Text.left(lastOutside + 1);
    for (qsizetype i = n - 1; i >= windowStart; --i)
        if (Text[i] == u'\r' || Text[i] == u'\n') return Text.left(i + 1);
    // For a text of up to 2,048 characters this is empty, which showPreview reports as a missing
    // line end.
    return Text.left(windowStart);
}

// The checks and the parse come before BeginUpdate, so each early return leaves the update calls
// paired. A failure leaves an emptied sheet of four rows and three columns, not the previous
// preview.
bool showPreview(TStringGrid& G, const QString& Preview, bool Whole, const TParseSettings& S, QString& Error)
{
    const auto invalid = [&G](QString& E, const QString& Msg) {
        E = Msg;
        ClearGrid(G, true, false);
        G.SetRowCount(HeadCount + 1);
        G.SetColCount(3);
        return false;
    };
    if (Preview.isEmpty()) return invalid(Error, QStringLiteral("Preview Data is Empty"));
    QStringList names, types;
    // Taken before anything clears the grid; they are written back after the new data is in, so a
    // change of format does not lose names already typed.
    if (G.RowCount() > HeadCount) {
        names = G.RowList(1);
        types = G.RowList(2);
    }
    QChar quote = readCharCode(S.QuoteChar), sep = readCharCode(S.ColSep);
    if (quote == QChar(NoChar)) quote = u'"';
    if (sep == QChar(NoChar)) sep = u',';
    // the values as the import takes them: without the box, quotes are data
    if (!S.UseQuotes) quote = QChar();
    TCSVTableRec table;
    ClearCSVTable(table);
    SetupCSVConfig(table.Cfg, S.HeaderRow, false, S.KeepWhiteSpace, false, S.DoubledSep, sep, quote);
    QString text = Preview;
    const QChar eol = readCharCode(S.EOLSep);
    // Turns a chosen row end into one that the line-end checks and cutPreview know: with code 59,
    // "1,2;3,4" becomes two lines.
    if (eol != QChar(NoChar)) text.replace(eol, QStringLiteral("\r\n"));
    const bool noLineEnd = !text.contains(u'\r') && !text.contains(u'\n');
    // two bytes a character that give no line end are mostly 8-bit text read as UTF-16, unless
    // the file's head tells the encoding
    if (noLineEnd && IsWideEncoding(S.Encoding) && !S.EncodingCertain)
        return invalid(Error, QStringLiteral("The text does not read as ") + S.Encoding +
                                  QStringLiteral(" - choose the file's encoding"));
    text = cutPreview(text, quote, sep, Whole);
    if (text.size() < 2)
        return invalid(Error, QStringLiteral("The selected End-of-Line (Row Delimeter) is not found in the file."));
    // a first line that fills the preview: its cut would give columns and names of half a line
    if (noLineEnd && !Whole) return invalid(Error, QStringLiteral("The header line is longer than the preview (64 KiB)"));
    ReadCSVTable(text, table);
    if (!table.Cfg.ErrorDescr.isEmpty()) return invalid(Error, table.Cfg.ErrorDescr);
    // The fixed rows and columns are dropped while the size changes and the rows are set fixed
    // again only after the row count is certain to be at least four, so one data row remains below
    // them.
    G.BeginUpdate();
    ClearGrid(G, true, false);
    G.SetFixedCols(0);
    G.SetFixedRows(0);
    G.SetRowHeightDefault(18);
    CSVTableToGrid(G, table, HeadCount, 0);
    G.SetRowCount(std::max(G.RowCount(), HeadCount + 1));
    G.SetColCount(int(table.Col.size()));   // the text's own columns: each one is imported
    G.SetFixedRows(HeadCount);
    if (!names.isEmpty()) {
        G.SetRowList(1, names);
        G.SetRowList(2, types);
    }
    sizeColumns(G);
    G.SetRowHeights(0, 18);
    G.SetRowHeights(1, 22);
    G.SetRowHeights(2, 20);
    G.EndUpdate();
    Error.clear();
    return true;
}

// A column starts as INTEGER and only widens: "1", "2.5", "3" gives REAL, and one value that is
// not numeric gives TEXT and ends the search. Empty cells say nothing, so a column without values
// stays INTEGER. Types are overwritten at each call, names only where blank.
void analyzeTypes(TStringGrid& G)
{
    G.BeginUpdate();
    // the two rows built whole and written once: a cell written alone rewrites its row
    const QStringList headers = G.RowList(0);
    QStringList names = G.RowList(1), types = G.RowList(2);
    for (int c = 0; c < G.ColCount(); ++c) {
        QString type = QStringLiteral("INTEGER");
        for (int r = HeadCount; r < G.RowCount(); ++r) {
            const QString v = G.Cells(c, r).trimmed();
            if (v.isEmpty()) continue;
            if (!IsNumeric(v)) {
                type = QStringLiteral("TEXT");
                break;
            }
            if (v.contains(u'.')) type = QStringLiteral("REAL");
        }
        types[c] = type;
        if (names[c].trimmed().isEmpty()) names[c] = headers[c];
    }
    G.SetRowList(1, names);
    G.SetRowList(2, types);
    sizeColumns(G);
    G.SetRowHeights(1, 25);
    G.EndUpdate();
}

// Takes one name and one type for each grid column; the count of names later fixes how many values
// a row has, so both lists must keep the grid's order.
KvdFileImpStream::TSettings importSettings(const TStringGrid& G, const TParseSettings& S, int ImpRows)
{
    KvdFileImpStream::TSettings s;
    for (int c = 0; c < G.ColCount(); ++c) {
        s.Names << G.Cells(c, 1).trimmed();
        s.Types << G.Cells(c, 2).trimmed();
    }
    s.EncodingName = S.Encoding.isEmpty() ? QStringLiteral("UTF-8") : S.Encoding;
    s.Encoding = EncodingOf(s.EncodingName);
    const QChar sep = readCharCode(S.ColSep);
    s.Sep = sep == QChar(NoChar) ? QChar(u',') : sep;
    const QChar quote = readCharCode(S.QuoteChar);
    s.Quote = !S.UseQuotes || quote == QChar(NoChar) ? QChar() : quote;
    const QChar eol = readCharCode(S.EOLSep);
    // CR and LF end a row in the import in any case, so only another character is passed on.
    // "013,010" reads as 13 and therefore gives none.
    s.LineEnd = eol == QChar(NoChar) || eol == u'\r' || eol == u'\n' ? QChar() : eol;
    s.HeaderRow = S.HeaderRow;
    s.DoubledSep = S.DoubledSep;
    s.KeepWhiteSpace = S.KeepWhiteSpace;
    s.ImpRows = ImpRows;
    return s;
}

// Reports the first problem only. A CSV file as destination needs no table name and has no column
// limit.
TValidation validateSheet(TStringGrid& G, bool ValidData, bool TableNameOk, int Dest, const QString& RowLimit,
                          int MaxColumns)
{
    TValidation v;
    const QString limit = RowLimit.trimmed().toUpper();
    // 0 means no limit, so "all", "ALL" and a plain 0 all come back as "All" in the box.
    v.ImpRows = limit.contains(QLatin1String("ALL")) ? 0 : StrToIntSafe(limit);
    v.RowLimitText = v.ImpRows == 0 ? QStringLiteral("All") : QString::number(v.ImpRows);
    if (ValidData && (TableNameOk || Dest == 1)) {
        if (Dest == 0) v.Error = KvdCSVImpSheet::ColumnLimitError(G.ColCount(), MaxColumns);
        // Returns before ReduceColumnNames, so a sheet with too many columns keeps its names as
        // typed.
        if (!v.Error.isEmpty()) return v;
        const QStringList names = KvdCSVImpSheet::ReduceColumnNames(G);
        // every sheet column is imported: one without a name would be a column ""
        for (int c = 0; c < G.ColCount() && v.Error.isEmpty(); ++c)
            if (names.value(c).trimmed().isEmpty())
                v.Error = QStringLiteral("Column ") + QString::number(c + 1) + QStringLiteral(" has no name");
        if (v.Error.isEmpty()) v.Error = KvdCSVImpSheet::DuplicateColumnName(names);
    } else if (ValidData) v.Error = QStringLiteral("Problem with Table Name.");
    else v.Error = QStringLiteral("Invalid Preview Data - Re-load file.");
    return v;
}
}  // namespace KvdFileImpSheet
