/*
 * Splits delimited lines into fields, writes lists back as quoted lines, and turns CSV lines into
 * properties, XML or JSON. Two splitters follow the same rules: SplitDelimitedLine walks UTF-16
 * text, while ScanDelimitedUtf8 records byte spans that SplitDelimitedUtf8 decodes and
 * AppendDelimitedUtf8 passes on raw. The converters take the first line as the header, read lines
 * through ParseCSVLine and escape what they write into the output list. A change to the quoting
 * rules must go into both splitters, or the same line would split differently by encoding.
 */
#include "StdToolsCSV.h"
#include "StdToolsGridFill.h"
#include "StdToolsEscape.h"
#include "StdToolsText.h"
#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <exception>

// ---- Delimited text --------------------------------------------------------

namespace {

// Serves both as the doubled quote inside a quoted field and, in JSONValueStr, as the whole text
// of an empty JSON string.
const QString Quote2 = QStringLiteral("\"\"");
const QString Quote1 = QStringLiteral("\"");

// Pairs are replaced from the left without overlap, so four quotes become two. Unquoted fields
// pass through here as well: a""b gives a"b.
QString Undouble(QString s)
{
    if (s.contains(u'"')) s.replace(Quote2, Quote1);
    return s;
}

}  // namespace

namespace {
// One field's bytes, doubled quotes made single, as text; a BOM is kept as a character.
QString DecodeField(const char* p, qsizetype n)
{
    if (n <= 0) return QString();
    QStringDecoder utf8(QStringConverter::Utf8,
                        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    // Without a quote there is nothing to make single, so the bytes are decoded in place and the
    // copy below is avoided.
    if (!std::memchr(p, '"', size_t(n))) return utf8.decode(QByteArrayView(p, n));
    QByteArray b(p, n);
    b.replace("\"\"", "\"");
    return utf8.decode(b);
}
}  // namespace

// Stores offsets into Line, not text: the spans are valid only while Line's bytes live, and
// doubled quotes are still in them. An empty line gives no field at all.
void ScanDelimitedUtf8(QByteArrayView Line, char Delim, std::vector<TGridRows::TUtf8Field>& Fields)
{
    // the delimiter, the quote and the blank are ASCII, so byte offsets split as characters do
    const char* s = Line.data();
    const qsizetype n = Line.size();
    Fields.clear();
    auto put = [&](qsizetype from, qsizetype len) { Fields.push_back({from, std::max<qsizetype>(len, 0)}); };
    auto find = [&](qsizetype from) -> qsizetype {
        // The search may start at n, when a closing quote is the last byte of the line.
        if (from >= n) return -1;
        const void* d = std::memchr(s + from, Delim, size_t(n - from));
        return d ? static_cast<const char*>(d) - s : -1;
    };
    bool endedOnDelim = false;
    qsizetype p = 0;
    while (p < n) {
        while (p < n && s[p] == ' ') ++p;
        // Blanks after the last delimiter still make one empty field: "a, " gives "a" and "". The
        // flag is false here, so the check after the loop adds no third one.
        if (p >= n) { put(p, 0); break; }
        const char c = s[p];
        if (c == '"') {
            qsizetype close = -1;
            qsizetype j = p + 1;
            // Stops one short of the end because each quote is judged by the byte after it; the
            // last byte is handled below.
            while (j < n - 1) {
                if (s[j] == '"') {
                    if (s[j + 1] == '"') { j += 2; continue; }
                    close = j;
                    break;
                }
                ++j;
            }
            // A quote in the last position closes the field, even when the loop stepped over it as
            // half of a pair. The p test keeps a lone opening quote from closing itself.
            if (close < 0 && n - 1 > p && s[n - 1] == '"') close = n - 1;
            if (close < 0) {
                // With no closing quote the rest of the line, delimiters included, is the value:
                // "a,b with only the opening quote is the one field a,b.
                put(p + 1, n - p - 1);
                break;
            }
            put(p + 1, close - p - 1);
            // Text between the closing quote and the next delimiter is dropped: "a"x,b gives a and
            // b.
            const qsizetype d = find(close + 1);
            if (d < 0) break;
            endedOnDelim = d == n - 1;
            p = d + 1;
        } else if (c == Delim) {
            put(p, 0);
            endedOnDelim = p == n - 1;
            ++p;
        } else {
            // A quote that does not begin the field has no special meaning here, so a"b,c splits
            // at the comma. Trailing blanks stay in the value.
            qsizetype d = find(p);
            if (d < 0) d = n;
            put(p, d - p);
            endedOnDelim = d == n - 1;
            p = d + 1;
        }
    }
    if (endedOnDelim) put(n, 0);
}

int SplitDelimitedUtf8(QByteArrayView Line, QStringList& Items, char Delim)
{
    // Kept per thread so that its storage is reused from line to line; the scan clears it first.
    thread_local std::vector<TGridRows::TUtf8Field> fields;
    ScanDelimitedUtf8(Line, Delim, fields);
    Items.resize(0);
    for (const TGridRows::TUtf8Field& f : fields) Items.append(DecodeField(Line.data() + f.Pos, f.Len));
    return int(Items.size());
}

void AppendDelimitedUtf8(TGridRows& Rows, QByteArrayView Line, char Delim)
{
    thread_local std::vector<TGridRows::TUtf8Field> fields;
    ScanDelimitedUtf8(Line, Delim, fields);
    Rows.AppendUtf8(Line, fields.data(), qsizetype(fields.size()));
}

// The UTF-16 twin of ScanDelimitedUtf8. Fields overwrite the existing items from index 0, and
// leftovers of a longer earlier line are deleted from the end, so one list can be reused for many
// lines. Line must not refer to text held inside Items, which changes while Line is still being
// read.
int SplitDelimitedLine(const QString& Line, TStringList& Items, QChar Delim)
{
    const qsizetype n = Line.size();
    int count = 0;
    auto put = [&](const QString& f) {
        if (count < Items.Count()) Items.SetStrings(count, f);
        else Items.Add(f);
        ++count;
    };
    // a delimiter that separates at the very end leaves one more, empty, field; one inside
    // an unterminated quote is part of the value
    bool endedOnDelim = false;
    Items.BeginUpdate();
    qsizetype p = 0;
    while (p < n) {
        while (p < n && Line[p] == u' ') ++p;
        if (p >= n) { put(QString()); break; }
        const QChar c = Line[p];
        if (c == u'"') {
            qsizetype close = -1;
            qsizetype j = p + 1;
            while (j < n - 1) {
                if (Line[j] == u'"') {
                    if (Line[j + 1] == u'"') { j += 2; continue; }
                    close = j;
                    break;
                }
                ++j;
            }
            if (close < 0 && n - 1 > p && Line[n - 1] == u'"') close = n - 1;
            if (close < 0) {
                put(Undouble(Line.mid(p + 1)));
                break;
            }
            put(Undouble(Line.mid(p + 1, close - p - 1)));
            const qsizetype d = Line.indexOf(Delim, close + 1);
            if (d < 0) break;
            endedOnDelim = d == n - 1;
            p = d + 1;
        } else if (c == Delim) {
            put(QString());
            endedOnDelim = p == n - 1;
            ++p;
        } else {
            qsizetype d = Line.indexOf(Delim, p);
            if (d < 0) d = n;
            put(Undouble(Line.mid(p, d - p)));
            endedOnDelim = d == n - 1;
            p = d + 1;
        }
    }
    if (endedOnDelim) put(QString());
    while (Items.Count() > count) Items.Delete(Items.Count() - 1);
    Items.EndUpdate();
    return count;
}

bool GuessCSVDelimiter(const QString& Line, QChar& Delim, bool& DoubledDelim)
{
    static const char16_t candidates[] = {u',', u';', u'\t', u':', u'|', u'&', u'\\', u'/'};
    // Starting below zero lets the comma win when no candidate occurs; the strict comparison below
    // keeps the earlier candidate on a tie. Delimiters inside quoted fields are counted too.
    qsizetype best = -1;
    QChar winner = u',';
    for (char16_t cand : candidates) {
        const qsizetype k = Line.count(QChar(cand));
        if (k > best) { best = k; winner = QChar(cand); }
    }
    Delim = winner;
    // Each pair is swapped for a mark in a copy, then the marks are removed. "a,,b,,c" becomes
    // "abc", with no comma left, so the flag is set; "a,,b,c" becomes "ab,c" and leaves it alone.
    if (!DoubledDelim) {
        const QChar mark(0x00FE);
        const QString pair = QString(2, winner);
        QString copy = Line;
        qsizetype from = 0;
        // At most 129 pairs are taken out; a line with more keeps some delimiters and so leaves
        // the flag unset.
        for (int marks = 0; marks < 129; ++marks) {
            const qsizetype hit = copy.indexOf(pair, from);
            if (hit < 0) break;
            copy.replace(hit, 2, mark);
            from = hit + 1;
        }
        copy.remove(mark);
        copy = Trim(copy);
        if (!copy.isEmpty() && !copy.contains(winner)) DoubledDelim = true;
    }
    return true;
}

int ParseCSVLine(const QString& Line, TStringList& Items, QChar Delim)
{
    if (Delim == QChar(u'\0')) {
        // True on entry makes the guess skip its test for pairs, whose answer is not used here:
        // the split below is at single delimiters.
        bool skipDoubled = true;
        GuessCSVDelimiter(Line, Delim, skipDoubled);
    }
    return SplitDelimitedLine(Line, Items, Delim);
}

// Quotes only the items that need it: a and b,c with a comma give a,"b,c", and an inner quote is
// doubled.
QString StringsToCSVLine(const TStringList& Items, QChar Delim)
{
    QString r;
    for (int i = 0; i < Items.Count(); ++i) {
        if (i) r += Delim;
        const QString& s = Items[i];
        // outer blanks are quoted too: a reader skips leading ones
        const bool outer = !s.isEmpty() && (s.front() == u' ' || s.front() == u'\t' || s.back() == u' ' ||
                                            s.back() == u'\t');
        if (outer || s.contains(u'"') || s.contains(Delim)) {
            QString q = s;
            q.replace(Quote1, Quote2);
            r += u'"';
            r += q;
            r += u'"';
        } else {
            r += s;
        }
    }
    return r;
}

QString CSVQuoteField(const QString& Value, bool /*ReplaceDelim*/, const QString& Delim)
{
    QString v = Value;
    // One enclosing pair is taken off first, so a value that arrives quoted is not quoted twice:
    // "a,b" comes back as "a,b", and "ab" as plain ab.
    if (v.size() >= 2 && v.front() == u'"' && v.back() == u'"') v = v.mid(1, v.size() - 2);
    bool hadQuote = false;
    if (v.contains(u'"')) {
        v.replace(Quote1, Quote2);
        hadQuote = true;
    }
    if (hadQuote || (!Delim.isEmpty() && v.contains(Delim))) return Quote1 + v + Quote1;
    return v;
}

QString QuotedListStr(const TStringList& Items, const QString& OpenQuote, const QString& EscapeQuote,
                      const QString& CloseQuote)
{
    if (Items.Count() == 0) return QString();
    const QString open = OpenQuote;
    const QString close = CloseQuote.isEmpty() ? OpenQuote : CloseQuote;
    QString esc = EscapeQuote;
    // When both marks are the same and no escape is given, the mark escapes itself: it's between
    // single quotes becomes 'it''s'.
    if (esc.isEmpty() && close == open) esc = open;
    QString r;
    for (int i = 0; i < Items.Count(); ++i) {
        QString item = Items[i];
        if (!open.isEmpty()) item.replace(open, esc + open);
        if (!close.isEmpty() && close != open) item.replace(close, esc + close);
        if (i) r += QStringLiteral(", ");
        r += open + item + close;
    }
    return r;
}

// Row counts from the header at 0, so the first data row is 1. A row with fewer values than names
// fails with Out left empty; surplus values are ignored. Out is cleared before Lines is read, so
// they must be different lists.
bool CSVRowToPropList(const TStringList& Lines, TStringList& Out, int Row)
{
    Out.Clear();
    if (Row < 0 || Row >= Lines.Count()) return false;
    TStringList names, values;
    ParseCSVLine(Lines[0], names, u',');
    ParseCSVLine(Lines[Row], values, u',');
    if (values.Count() < names.Count()) return false;
    for (int i = 0; i < names.Count(); ++i) {
        const QString name = Trim(names[i]);
        if (!name.isEmpty()) Out.SetValues(name, values[i]);
    }
    return Out.Count() > 0;
}

QString JSONEscapeStr(const QString& S)
{
    const QByteArray u = UTF8OfText(S);
    QByteArray r;
    r.reserve(u.size() + 8);
    AppendJSONEscaped(r, u.constData(), u.size());
    // Turns each byte into one character, so it relies on AppendJSONEscaped writing ASCII only;
    // XMLEscapeStr decodes its result as UTF-8 instead.
    return QString::fromLatin1(r);
}

QString JSONValueStr(const QString& S)
{
    const QString t = Trim(S);
    if (t.isEmpty()) return Quote2;
    // Only texts of these lengths can be null, true or false, so others skip the case folding.
    if (t.size() == 4 || t.size() == 5) {
        const QString u = UpperCaseASCII(t);
        if (u == QLatin1String("NULL") || u == QLatin1String("TRUE") || u == QLatin1String("FALSE"))
            return LowerCaseASCII(t);
    }
    QString bare = t;
    // Blanks inside a number are dropped, so "1 234" is written as 1234. A text that is no number
    // is written from t, with its inner blanks kept.
    bare.remove(u' ');
    const QByteArray b = bare.toUtf8();
    if (IsJSONNumber(b.constData(), b.size())) return bare;
    return Quote1 + JSONEscapeStr(t) + Quote1;
}

QString XMLEscapeStr(const QString& S)
{
    const QByteArray u = UTF8OfText(S);
    QByteArray r;
    r.reserve(u.size() + 8);
    AppendXMLEscaped(r, u.constData(), u.size());
    return TextOfUTF8(r);
}

static bool IsXMLNameLetter(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')) return true;
    // Letters below U+00C0, such as the micro sign, are refused because XML names do not allow
    // them. Half of a surrogate pair is no letter either, so such a character becomes two
    // underscores.
    return u >= 0xC0 && c.isLetter();
}

QString XMLNameStr(const QString& Name)
{
    QString r;
    r.reserve(Name.size() + 1);
    for (QChar c : Name) {
        const bool ok = IsXMLNameLetter(c) || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-' || c == u'.';
        r += ok ? c : QChar(u'_');
    }
    // "2nd item" becomes "_2nd_item", and an empty name becomes "_", so the tag is never empty.
    if (r.isEmpty() || !(IsXMLNameLetter(r[0]) || r[0] == u'_')) r.prepend(u'_');
    return r;
}

bool CSVToXML(const TStringList& Lines, TStringList& Out, QChar Delim)
{
    if (Lines.Count() < 2) return false;
    // F and R stand outside the try block so that the error report can still give them; F is 0 if
    // the header itself failed.
    int F = 0;
    const int R = Lines.Count() - 1;
    // Records whether BeginUpdate was reached, so that the handler calls EndUpdate only when there
    // is one to match.
    bool updating = false;
    try {
        TStringList names, fields;
        F = ParseCSVLine(Lines[0], names, Delim);
        QStringList tags;
        for (int k = 0; k < F; ++k) tags.append(XMLNameStr(names[k]));
        Out.Clear();
        Out.BeginUpdate();
        updating = true;
        Out.Add(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"));
        Out.Add(QStringLiteral("<data>"));
        for (int r = 0; r < R; ++r) {
            Out.Add(QStringLiteral("  <record idx=\"") + QString::number(r) + QStringLiteral("\">"));
            // A row shorter than the header leaves its record empty but still present, which keeps
            // idx and the record total in step with the lines. Extra fields are ignored.
            if (ParseCSVLine(Lines[r + 1], fields, Delim) >= F) {
                for (int k = 0; k < F; ++k)
                    Out.Add(QStringLiteral("    <") + tags[k] + u'>' + XMLEscapeStr(fields[k]) + QStringLiteral("</")
                            + tags[k] + u'>');
            }
            Out.Add(QStringLiteral("  </record>"));
        }
        Out.Add(QStringLiteral("  <results>"));
        Out.Add(QStringLiteral("    <records>") + QString::number(R) + QStringLiteral("</records>"));
        Out.Add(QStringLiteral("    <fields>") + QString::number(F) + QStringLiteral("</fields>"));
        Out.Add(QStringLiteral("    <error></error>"));
        Out.Add(QStringLiteral("  </results>"));
        Out.Add(QStringLiteral("</data>"));
        Out.EndUpdate();
        return true;
    } catch (...) {
        if (updating) Out.EndUpdate();
        Out.Clear();
        Out.Add(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"));
        Out.Add(QStringLiteral("<data>"));
        Out.Add(QStringLiteral("  <results>"));
        Out.Add(QStringLiteral("    <records>") + QString::number(R) + QStringLiteral("</records>"));
        Out.Add(QStringLiteral("    <fields>") + QString::number(F) + QStringLiteral("</fields>"));
        Out.Add(QStringLiteral("    <error>Fatal Exception converting to XML</error>"));
        Out.Add(QStringLiteral("  </results>"));
        Out.Add(QStringLiteral("</data>"));
        return false;
    }
}

bool CSVToJSON(const TStringList& Lines, TStringList& Out, QChar Delim)
{
    // Cleared even when there are too few lines, where CSVToXML leaves Out as it was. Lines and
    // Out must be different lists, or the input would be lost here.
    Out.Clear();
    if (Lines.Count() < 2) return false;
    int F = 0;
    const int R = Lines.Count() - 1;
    bool updating = false;
    try {
        TStringList names, fields;
        F = ParseCSVLine(Lines[0], names, Delim);
        // the record-number key must not clash with a field of the header
        QString key = QStringLiteral("Record_No");
        bool first = true;
        auto clashes = [&](const QString& k) {
            for (int i = 0; i < names.Count(); ++i)
                if (SameTextASCII(names[i], k)) return true;
            return false;
        };
        // Names are compared without regard to ASCII case, and each new key is checked against the
        // whole header again.
        while (clashes(key)) {
            key = IncTrailingNumber(key, first ? 2 : 1, 0, 1);
            first = false;
        }
        QStringList keys;
        // Each key carries its leading comma because the record number comes first in every
        // object. With header a,b the second data row 1,x gives { "Record_No":1, "a":1, "b":"x" }.
        for (int k = 0; k < F; ++k) keys.append(QStringLiteral(", \"") + JSONEscapeStr(names[k]) + QStringLiteral("\":"));
        const QString recordStart = QStringLiteral("    { \"") + JSONEscapeStr(key) + QStringLiteral("\":");
        Out.BeginUpdate();
        updating = true;
        Out.Add(QStringLiteral("{ \"data\": ["));
        for (int r = 0; r < R; ++r) {
            QString line = recordStart + QString::number(r);
            if (ParseCSVLine(Lines[r + 1], fields, Delim) >= F) {
                for (int k = 0; k < F; ++k) line += keys[k] + JSONValueStr(fields[k]);
            }
            // JSON allows no comma after the last element, so only the earlier records get one.
            line += r + 1 < R ? QStringLiteral(" },") : QStringLiteral(" }");
            Out.Add(line);
        }
        Out.Add(QStringLiteral("  ],"));
        Out.Add(QStringLiteral("  \"results\": { \"records\":") + QString::number(R) + QStringLiteral(", \"fields\":")
                + QString::number(F) + QStringLiteral(", \"error\":false } "));
        Out.Add(QStringLiteral("}"));
        Out.EndUpdate();
        return true;
    } catch (...) {
        if (updating) Out.EndUpdate();
        Out.Clear();
        // Partial output is discarded and replaced by one complete object, in which "error" holds
        // a message instead of false.
        Out.Add(QStringLiteral("{ \"results\": { \"records\":") + QString::number(R) + QStringLiteral(", \"fields\":")
                + QString::number(F) + QStringLiteral(", \"error\":\"Fatal Exception converting to JSON\" } }"));
        return false;
    }
}
