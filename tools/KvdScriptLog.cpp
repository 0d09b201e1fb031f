/*
 * Builds the log's text as UTF-8 bytes in one reused buffer, fLine, and hands it to Sink, adding
 * to OutSize what the sink accepted. Single entries go out at once, while table rows are held per
 * column until the row buffer is full or "<FO>" arrives. The first flush of a table sets the
 * column widths from the rows held so far and writes the header; later flushes keep those widths.
 * A table therefore needs startTable first, and "<FO>" or another startTable at its end for the
 * last rows to be written. The remaining functions format durations, read the end of a log file
 * and choose an item's cell texts.
 */
#include "KvdScriptLog.h"

#include "KvdScriptRead.h"
#include "StdToolsCSV.h"
#include "StdToolsText.h"
#include "TStringList.h"

#include <QDateTime>
#include <QIODevice>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const QByteArray kPrefix8 = QByteArrayLiteral("  -- "), kCRLF8 = QByteArrayLiteral("\r\n");

// A text as long as Width or longer is appended uncut. Centring puts the odd blank on the left:
// "abcde" in width 10 leaves 5 blanks, 3 before the text and 2 after.
void AppendAligned(QString& out, QStringView s, int width, int align)
{
    const int total = width - int(s.size());
    if (total <= 0) {
        out += s;
        return;
    }
    const int left = align == 0 ? 0 : align == 2 ? total : (total + 1) / 2;
    const qsizetype at = out.size();
    out.resize(at + width, u' ');
    std::copy(s.begin(), s.end(), out.begin() + at + left);
}

// N bytes (Ch repeated, or S) at the end of Out.
void Put(QByteArray& Out, qsizetype N, char Ch)
{
    const qsizetype at = Out.size();
    Out.resize(at + N);
    std::memset(Out.data() + at, Ch, size_t(N));
}
void Put(QByteArray& Out, const QByteArray& S)
{
    const qsizetype at = Out.size();
    Out.resize(at + S.size());
    std::memcpy(Out.data() + at, S.constData(), size_t(S.size()));
}

// Text as UTF-8 at the end of Out; ASCII is copied as it is.
void AppendUtf8(QByteArray& Out, QStringView Text)
{
    // One byte per character is reserved on the guess that the text is ASCII. At the first other
    // character Out is cut back to its old end and the whole text converted, so nothing copied so
    // far is doubled.
    const qsizetype at = Out.size();
    Out.resize(at + Text.size());
    char* d = Out.data() + at;
    for (const QChar c : Text) {
        if (c.unicode() >= 0x80) {
            Out.resize(at);
            Out += Text.toUtf8();
            return;
        }
        *d++ = char(c.unicode());
    }
}

// Latin-1 text as UTF-8 at the end of Out.
void AppendUtf8(QByteArray& Out, QLatin1StringView Text)
{
    // All bytes are checked before anything is appended, so the ASCII case can go out as raw bytes
    // without a conversion.
    for (const char c : Text)
        if (static_cast<unsigned char>(c) >= 0x80) {
            Out += QString(Text).toUtf8();
            return;
        }
    Put(Out, QByteArray::fromRawData(Text.data(), Text.size()));
}

// Text as UTF-8 at D, which has room for three bytes a character; answers the end.
char* PutUtf8(char* D, QStringView Text)
{
    // A UTF-16 unit needs at most three bytes in UTF-8, and a surrogate pair four for its two
    // units, which is why three a character is enough room. On a non-ASCII character the
    // conversion starts over at start and overwrites the ASCII already put there.
    char* const start = D;
    for (const QChar c : Text) {
        if (c.unicode() >= 0x80) {
            const QByteArray b = Text.toUtf8();
            std::memcpy(start, b.constData(), size_t(b.size()));
            return start + b.size();
        }
        *D++ = char(c.unicode());
    }
    return D;
}

// As AppendAligned, into UTF-8 at D.
char* PutAlignedUtf8(char* D, QStringView s, int width, int align)
{
    // The padding is counted in UTF-16 units before encoding; counted in bytes, a column with
    // accented letters would come out too narrow.
    const int total = width - int(s.size());
    if (total <= 0) return PutUtf8(D, s);
    const int left = align == 0 ? 0 : align == 2 ? total : (total + 1) / 2;
    std::memset(D, ' ', size_t(left));
    D = PutUtf8(D + left, s);
    std::memset(D, ' ', size_t(total - left));
    return D + (total - left);
}

char* PutBytes(char* D, const QByteArray& S)
{
    std::memcpy(D, S.constData(), size_t(S.size()));
    return D + S.size();
}

// The value of a number text; plain integers are read without the locale machinery.
double NumberOf(QStringView v)
{
    const qsizetype n = v.size();
    qsizetype i = n > 0 && v[0] == u'-' ? 1 : 0;
    if (i == n || n - i > 15) return v.toDouble();
    qint64 x = 0;
    for (; i < n; ++i) {
        const char16_t c = v[i].unicode();
        if (c < u'0' || c > u'9') return v.toDouble();
        x = x * 10 + (c - u'0');
    }
    return v[0] == u'-' ? -double(x) : double(x);
}

bool HasFraction(QStringView v)
{
    for (const QChar c : v)
        if (c == u'.' || c == u'e' || c == u'E') return true;
    return false;
}

bool HasBreak(QStringView v)
{
    for (const QChar c : v)
        if (c == u'\n' || c == u'\r') return true;
    return false;
}

// The lines of a value, split at CR LF, CR and LF.
void SplitLines(QStringView v, std::vector<QStringView>& lines)
{
    // "a\r\nb" gives "a" and "b", as CR LF counts as one break. A break at the end gives a last
    // empty line, and an empty value gives one empty line. The views point into the text behind v
    // and are valid only as long as it is.
    lines.clear();
    qsizetype from = 0;
    const qsizetype n = v.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = v[i];
        if (c != u'\r' && c != u'\n') continue;
        lines.push_back(v.mid(from, i - from));
        if (c == u'\r' && i + 1 < n && v[i + 1] == u'\n') ++i;
        from = i + 1;
    }
    lines.push_back(v.mid(from));
}

bool IsBlank(QStringView v)
{
    for (const QChar c : v)
        if (!c.isSpace()) return false;
    return true;
}

}  // namespace

QString FormatRunTime(double Span)
{
    char buf[64];
    const int n = FormatRunTime(Span, buf);
    return QString::fromLatin1(buf, n);
}

int FormatRunTime(double Span, char* Buf)
{
    static const char none[] = "-- --- --- --- --.----";
    // The copy includes the terminating zero, the returned length does not.
    if (Span <= 0) {
        std::memcpy(Buf, none, sizeof none);
        return int(sizeof none) - 1;
    }
    // Rounding to whole milliseconds comes before the split, so a carry reaches the larger units:
    // 59.9996 s shows as 01m and 00.000s, not as 60 seconds. A Span of 1.5 is 129600000 ms and
    // gives "1d 12h 00m and 00.000s".
    const qint64 ms = qint64(std::llround(Span * 86400000.0));
    const qint64 days = ms / 86400000;
    qint64 rest = ms % 86400000;
    const int h = int(rest / 3600000);
    rest %= 3600000;
    const int m = int(rest / 60000);
    rest %= 60000;
    const int n = std::snprintf(Buf, 64, "%lldd %02dh %02dm and %02d.%03ds", static_cast<long long>(days), h, m,
                                int(rest / 1000), int(rest % 1000));
    // snprintf answers the length it wanted, which can exceed the buffer; 63 is the most it can
    // have stored beside the zero.
    return std::min(n, 63);
}

bool TKvdScriptLog::writeOutput(const QString& Text, bool Stamp, int Kind, bool NoPrefix)
{
    return entry(QStringView(Text), Stamp, Kind, NoPrefix);
}

bool TKvdScriptLog::writeOutput(QLatin1StringView Text, bool Stamp, int Kind, bool NoPrefix)
{
    return entry(Text, Stamp, Kind, NoPrefix);
}

template <class T>
bool TKvdScriptLog::entry(T Text, bool Stamp, int Kind, bool NoPrefix)
{
    // Without a sink an entry counts as failed, even one that would write nothing.
    if (!Sink) return false;
    QByteArray& out = fLine;
    // resize(0) keeps the allocation, so successive entries reuse the same memory.
    out.resize(0);
    // An empty text without a stamp gives no line of its own, but Kind can still add its empty
    // line or divider. With Kind 0 nothing is left, and the entry succeeds without calling the
    // sink.
    if (!Text.isEmpty() || Stamp) {
        if (!NoPrefix) Put(out, kPrefix8);
        if (Stamp) {
            AppendUtf8(out, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
            out += "  |  ";
        }
        AppendUtf8(out, Text);
        Put(out, kCRLF8);
    }
    if (Kind == 1) Put(out, kCRLF8);
    // The divider carries the prefix even when NoPrefix is set, and an empty line follows it.
    if (Kind == 2 || Kind == 4) {
        Put(out, kPrefix8);
        Put(out, 96, Kind == 2 ? '-' : '=');
        Put(out, kCRLF8);
        Put(out, kCRLF8);
    }
    if (out.isEmpty()) return true;
    return writeLine();
}

bool TKvdScriptLog::writeLine()
{
    // OutSize grows only after the sink has accepted the bytes. fLine is left filled, so whoever
    // uses it next has to empty it first.
    if (!Sink || !Sink(fLine)) return false;
    OutSize += fLine.size();
    return true;
}

bool TKvdScriptLog::statusEntry(const QString& Value, int Kind)
{
    const char* tag = Kind == 1 ? "[Info]" : Kind == 2 ? "[Success]" : Kind == 3 ? "[ERROR]" : "[Note]";
    // The tag is padded to 12 characters plus a blank, so the values of all kinds start in the
    // same column.
    return writeOutput(QString::fromLatin1(tag).leftJustified(12) + u' ' + Value, true, 0, false);
}

QString TKvdScriptLog::separator() const
{
    QString s = fFmtRec.sSep;
    // TAB is replaced wherever it stands in the setting and in any case, so "tab|TAB" becomes a
    // tab, a bar and a tab.
    s.replace(QLatin1String("TAB"), QLatin1String("\t"), Qt::CaseInsensitive);
    return s.isEmpty() ? QStringLiteral("  ") : s;
}

void TKvdScriptLog::startTable(const QString& Header)
{
    // Rows still held belong to the previous table and must go out before its columns are reused.
    // After an "<FO>" this flush finds nothing to do.
    if (!fFmtRec.vCol.empty()) writeTable(QStringLiteral("<FO>"));
    TOutFormatRec& r = fFmtRec;
    // The settings are copied and limited here, so changing them while a table is running affects
    // only the next one.
    r.iRowBufferSz = std::clamp(RowBufferSz, 16, 4096);
    r.iMaxWidth = std::clamp(MaxWidth, 10, 1024);
    r.iPadWidth = std::clamp(PadWidth, 0, 64);
    r.sDivChar = DivChar;
    r.sSep = Sep;
    // a header as the last one is not read again
    if (Header != fHeader || fHeader.isNull()) {
        // A null fHeader compares equal to an empty Header, so without the isNull test an empty
        // first header would never be parsed.
        TStringList fields;
        ParseCSVLine(Header, fields, u',');
        fHeader = Header;
        fHeadFields = fields.ToQStringList();
    }
    // the columns' buffers are kept from the last table
    r.vCol.resize(size_t(fHeadFields.size()));
    for (qsizetype k = 0; k < fHeadFields.size(); ++k) {
        TOutFormatRec::TCol& c = r.vCol[size_t(k)];
        c.bWrapWords = true;
        c.iWidth = 0;
        c.iAlign = 0;
        c.VHead = fHeadFields[k];
        c.vText.resize(0);
        c.vEnd.clear();
        c.vEnd.reserve(size_t(std::min(r.iRowBufferSz, 64)));
    }
    r.iCols = int(r.vCol.size());
    r.iBuffRow = 0;
    // With no columns the status stays 0, and writeTable and writeRow then accept rows without
    // storing them.
    r.iStatus = r.iCols > 0 ? 1 : 0;
}

bool TKvdScriptLog::writeTable(const QString& Line)
{
    TOutFormatRec& r = fFmtRec;
    if (r.iStatus <= 0) return true;
    // The plain comparison handles the usual spelling cheaply; the second test also accepts other
    // case and inner blanks, such as "< fo >".
    if (Line == QLatin1StringView("<FO>") || Line.left(10).trimmed().remove(u' ').toUpper() == QLatin1String("<FO>")) {
        // The status stays at 2 after this, so rows that follow without a new startTable continue
        // under the same header and widths.
        const bool ok = flush();
        // the next table keeps the columns' buffers, but not a large one
        for (TOutFormatRec::TCol& c : r.vCol)
            if (c.vText.capacity() > 65536) c.vText = QString();
        return ok;
    }
    TStringList fields;
    ParseCSVLine(Line, fields, u',');
    const QStringList l = fields.ToQStringList();
    return writeRow(std::vector<QString>(l.begin(), l.end()));
}

bool TKvdScriptLog::writeRow(const std::vector<QString>& Fields)
{
    TOutFormatRec& r = fFmtRec;
    if (r.iStatus <= 0) return true;
    // Each column gets an end mark for each row, even where Fields is too short; value() relies on
    // this to find a row by its index. The values "ab", "" and "c" make vText "abc" with ends 2, 2
    // and 3. Fields beyond the last column are dropped.
    for (int k = 0; k < r.iCols; ++k) {
        TOutFormatRec::TCol& c = r.vCol[size_t(k)];
        if (size_t(k) < Fields.size()) c.vText.append(Fields[size_t(k)].constData(), Fields[size_t(k)].size());
        c.vEnd.push_back(c.vText.size());
    }
    ++r.iBuffRow;
    if (r.iBuffRow >= r.iRowBufferSz) return flush();
    return true;
}

QString TKvdScriptLog::TableValue(const QString& Value)
{
    if (!TableValueDiffers(Value)) return Value;
    TStringList one;
    // Sending the value through quoting and parsing gives the same text that a CSV row passed to
    // writeTable would show.
    ParseCSVLine(CSVQuoteField(Value, false, QStringLiteral(",")), one, u',');
    return one.Count() > 0 ? one[0] : QString();
}

bool TKvdScriptLog::TableValueDiffers(QStringView Value)
{
    // most values read back as they are: no quote, no comma, no leading blank
    if (Value.startsWith(u' ')) return true;
    for (const QChar c : Value)
        if (c == u'"' || c == u',') return true;
    return false;
}

void TKvdScriptLog::measure()
{
    // Runs once per table, at its first flush, so rows that come later are wrapped to these widths
    // and do not change them. Each column is classed as integer, real or text by its held values;
    // the class and the longest value then decide width, alignment and wrapping.
    TOutFormatRec& r = fFmtRec;
    std::vector<QStringView> lines;
    for (TOutFormatRec::TCol& c : r.vCol) {
        // With no rows only the header can set the width, limited to 16; a longer name is broken
        // over several lines by flush.
        if (r.iBuffRow == 0) {
            c.iWidth = std::clamp(int(c.VHead.size()), 1, 16);
            c.iAlign = 0;
            c.bWrapWords = false;
            continue;
        }
        enum { cInt, cReal, cText } cls = cInt;
        int e = 0;
        bool increasing = true;
        double prev = 0;
        for (int k = 0; k < r.iBuffRow; ++k) {
            const QStringView v = c.value(size_t(k));
            // A value with line breaks makes the column text, and only its longest line counts for
            // the width, as its lines are shown below each other.
            if (HasBreak(v)) {
                cls = cText;
                SplitLines(v, lines);
                for (const QStringView l : lines) e = std::max(e, int(l.size()));
                increasing = false;
                continue;
            }
            e = std::max(e, int(v.size()));
            if (v.isEmpty()) {
                increasing = false;
                continue;
            }
            if (cls != cText) {
                // A number of 11 or more characters is treated as real even without a fraction.
                // The class moves only from integer to real to text, so one real value settles it
                // for the integers after it.
                if (!IsNumericStr(v))
                    cls = cText;
                else if (v.size() >= 11 || HasFraction(v))
                    cls = cReal;
            }
            // only an integer column uses it, and a column never returns to that class
            if (increasing && cls == cInt) {
                // Signs are ignored: -1, -2, -3 counts as increasing, while 5, 5 does not. A first
                // value of 0 or any empty value also ends it.
                const double a = std::fabs(NumberOf(v));
                if ((k == 0 && a == 0) || (k > 0 && a <= prev)) increasing = false;
                prev = a;
            }
        }
        // g is the least width, taken from the header's length but kept between 3 and 9.
        int g = std::clamp(int(c.VHead.size()), 3, 9);
        bool shortText = false;
        if (cls == cText && e < 4) {
            shortText = true;
            e = 3;
        }
        // With a 5-character header and a longest value of 8, g becomes 12; the padded value needs
        // only 8 + 2 = 10, so the column is 12 wide.
        if (cls == cReal) g = std::clamp(e + 4, g, 21);
        if (cls == cInt && increasing) g = 12;
        int w = e + r.iPadWidth;
        if (w > r.iMaxWidth)
            w = r.iMaxWidth;
        else
            w = std::max(w, g);
        c.iWidth = w;
        // Longer text goes left and reals right; integers and text of at most three characters are
        // centred.
        c.iAlign = cls == cText && !shortText ? 0 : cls == cReal ? 2 : 1;
        c.bWrapWords = w > 12;
    }
}

bool TKvdScriptLog::flush()
{
    TOutFormatRec& r = fFmtRec;
    // A started table without rows passes this test, so its header and divider are still written.
    if (r.iStatus != 1 && r.iBuffRow == 0) return true;   // nothing to write
    const QString sep = separator();
    bool ok = true;
    if (r.iStatus == 1) {
        measure();
        std::vector<QStringList> heads;
        int rows = 0;
        for (const TOutFormatRec::TCol& c : r.vCol) {
            QString name = c.VHead.simplified();
            QStringList lines;
            while (lines.size() < 3) {
                // Each broken piece gives up one character to the "-": "Description" in width 5
                // becomes "Desc-", "ript-" and "ion". Three lines are the limit, and what remains
                // of the name after that is not shown.
                if (name.size() > c.iWidth && c.iWidth > 1) {
                    lines << name.left(c.iWidth - 1) + u'-';
                    name = name.mid(c.iWidth - 1);
                } else {
                    lines << name;
                    break;
                }
            }
            rows = std::max(rows, int(lines.size()));
            heads.push_back(lines);
        }
        for (int l = 0; l < rows; ++l) {
            QString line;
            for (size_t k = 0; k < r.vCol.size(); ++k) {
                const QStringList& h = heads[k];
                // Shorter headers are aligned to the bottom: with three header rows a one-line
                // name gets idx -2, -1 and 0, so it stands just above the divider.
                const int idx = l - (rows - int(h.size()));
                if (k) line += sep;
                AppendAligned(line, idx >= 0 ? QStringView(h[idx]) : QStringView(), r.vCol[k].iWidth, r.vCol[k].iAlign);
            }
            // The write comes before "&& ok", so the remaining lines are still tried after one has
            // failed.
            ok = writeOutput(line, false, 0, false) && ok;
        }
        // Only the first character of the setting is used, repeated over each column's width.
        const QChar dc = r.sDivChar.isEmpty() ? QChar(u' ') : r.sDivChar[0];
        QStringList div;
        for (const TOutFormatRec::TCol& c : r.vCol) div << QString(c.iWidth, dc);
        ok = writeOutput(div.join(sep), false, 0, false) && ok;
        r.iStatus = 2;
    }
    std::vector<QStringView> lines;
    // The cells are views into the columns' vText, which must stay unchanged until the row has
    // been built.
    std::vector<std::vector<QStringView>> cells(r.vCol.size());
    // The header's entries went through fLine and left the divider in it; without this it would be
    // written a second time ahead of the rows.
    fLine.resize(0);
    const QByteArray sep8 = sep.toUtf8();
    for (int row = 0; row < r.iBuffRow; ++row) {
        size_t height = 0;
        for (size_t k = 0; k < r.vCol.size(); ++k) {
            TOutFormatRec::TCol& c = r.vCol[k];
            std::vector<QStringView>& cell = cells[k];
            cell.clear();
            const QStringView value = c.value(size_t(row));
            if (HasBreak(value))
                SplitLines(value, lines);
            else
                lines.assign(1, value);
            for (QStringView line : lines) {
                // Blank lines take no room in a cell. A row whose values are all blank ends with
                // height 0 and writes no line.
                if (IsBlank(line)) continue;
                while (line.size() > c.iWidth) {
                    qsizetype cut = -1;
                    if (c.bWrapWords) {
                        // For width 40 the search for a blank runs from index 39 down to 20; a
                        // blank at 30 gives a cut at 31 and stays at the end of the upper line.
                        // The bound keeps a line from being cut shorter than about half the width,
                        // or more than 24 below it in wide columns.
                        const qsizetype lo = std::max<qsizetype>(c.iWidth - 24, c.iWidth / 2);
                        for (qsizetype i = c.iWidth - 1; i >= lo; --i)
                            if (line[i] == u' ') {
                                cut = i + 1;
                                break;
                            }
                        // One line without a suitable blank turns word wrapping off for this
                        // column for the rest of the table, later flushes included, since measure
                        // does not run again.
                        if (cut < 0) c.bWrapWords = false;
                    }
                    if (cut < 0) cut = c.iWidth;
                    cell.push_back(line.left(cut));
                    line = line.mid(cut);
                }
                if (!line.isEmpty()) cell.push_back(line);
            }
            height = std::max(height, cell.size());
        }
        // the row's lines are entries with the prefix, built as UTF-8 and written in chunks
        for (size_t l = 0; l < height; ++l) {
            // room for the line at three bytes a character, cut to what was written
            qsizetype room = kPrefix8.size() + kCRLF8.size() + sep8.size() * qsizetype(r.vCol.size());
            for (size_t k = 0; k < r.vCol.size(); ++k)
                room += 3 * std::max<qsizetype>(r.vCol[k].iWidth, l < cells[k].size() ? cells[k][l].size() : 0);
            const qsizetype at = fLine.size();
            fLine.resize(at + room);
            // The pointer is taken after the resize, which may move the buffer, and is used only
            // until the next one.
            char* d = PutBytes(fLine.data() + at, kPrefix8);
            for (size_t k = 0; k < r.vCol.size(); ++k) {
                if (k) d = PutBytes(d, sep8);
                d = PutAlignedUtf8(d, l < cells[k].size() ? cells[k][l] : QStringView(), r.vCol[k].iWidth,
                                   r.vCol[k].iAlign);
            }
            d = PutBytes(d, kCRLF8);
            fLine.resize(d - fLine.constData());
            // The size is checked after a complete line, so the sink always receives whole lines
            // here.
            if (fLine.size() >= 65536) {
                ok = writeLine() && ok;
                fLine.resize(0);
            }
        }
    }
    if (!fLine.isEmpty()) ok = writeLine() && ok;
    // The rows are dropped even when a write failed, so a later flush does not repeat them.
    for (TOutFormatRec::TCol& c : r.vCol) {
        c.vText.resize(0);
        c.vEnd.clear();
    }
    r.iBuffRow = 0;
    return ok;
}

namespace KvdScriptLog {

bool LoadOutputTail(const QString& FileName, QString& Text, qint64 MaxBytes)
{
    Text.clear();
    // a FIFO or device would block the open or never end
    TScriptFileRead in(FileName);
    if (!in.isOpen()) return false;
    QIODevice& f = in.device();
    const qint64 size = f.size();
    // Only the last MaxBytes are read, and the read keeps that limit if the file has grown since
    // its size was taken.
    const bool cut = size > MaxBytes;
    if (cut) f.seek(size - MaxBytes);
    QByteArray bytes = f.read(MaxBytes);
    if (cut) {
        const qsizetype lf = bytes.indexOf('\n');
        // The broken first line is removed only if it ends in the first half of what was read:
        // with 100 bytes and the break at 10, 11 bytes go; with it at 60 all are kept, so one very
        // long line cannot empty most of the text.
        if (lf >= 0 && lf < bytes.size() / 2) bytes.remove(0, lf + 1);
    }
    Text = QString::fromUtf8(bytes) + QStringLiteral("\r\n");
    return true;
}

TItemCellStyle ItemCellStyle(const QString& Status, const QString& LogMode)
{
    TItemCellStyle s;
    // Only the first character counts here, so "-1" and "05" both show as deleted; the later tests
    // compare the whole text.
    if (Status.startsWith(u'-') || Status.startsWith(u'0')) {
        s.StatusText = QStringLiteral("Deleted");
        s.StatusColor = 0xC06000;
    } else if (Status == QLatin1String("1")) {
        s.StatusText = QStringLiteral("-");
        s.StatusColor = 0xC0C0C0;
    } else if (Status == QLatin1String("2")) {
        s.StatusText = QStringLiteral("Changed");
        s.StatusColor = 0x0080A0;
    } else {
        s.StatusText = QStringLiteral("Unknown (") + Status + QStringLiteral(" )");
        s.StatusColor = 0xC0C0C0;
    }
    // Numbers outside the range take the nearest mode: -5 shows as "Ignored" and 7 as "Verbose".
    switch (std::clamp(StrToIntSafe(LogMode), -1, 2)) {
    case -1: s.ModeText = QStringLiteral("Ignored"); s.ModeColor = 0xFFC0C0; break;
    case 0: s.ModeText = QStringLiteral("Silent"); s.ModeColor = 0xE0E0E0; break;
    case 1: s.ModeText = QStringLiteral("-"); s.ModeColor = 0xC0D0E0; break;
    default: s.ModeText = QStringLiteral("Verbose"); s.ModeColor = 0x90E0A0; break;
    }
    return s;
}

QStringList ItemTextLines(const QString& Text)
{
    // A blank at index 70 gives a first line of 71 characters and a second of at most 71 more; any
    // text after that is left out. With no blank from index 63 on, the text stays in one line
    // whatever its length.
    qsizetype b = Text.indexOf(u' ', 63);   // position 64, counted from 1
    if (b >= 80) b = 73;
    if (b >= 0 && Text.size() > b + 1) return {Text.left(b + 1), Text.mid(b + 1, b + 1)};
    return {Text};
}

}  // namespace KvdScriptLog
