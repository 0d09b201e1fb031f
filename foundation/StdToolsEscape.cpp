/*
 * Escapes UTF-8 bytes as JSON strings, JSON values or XML text, appended to the caller's buffer,
 * and converts between UTF-8 and UTF-16. Both escapers run one loop that copies plain stretches
 * whole and hands the remaining bytes to callbacks. Its decoder reports a malformed sequence as -1
 * with the bytes to step over, so broken input turns into U+FFFD and the work goes on. A JSON
 * value is tried as a word, then as a number, and becomes a quoted string when neither fits.
 */
#include "StdToolsEscape.h"
#include "SysUtils.h"
#include <QStringDecoder>
#include <cstring>

namespace {

const char Hex[] = "0123456789ABCDEF";
const char Replacement[] = "\xEF\xBF\xBD";

inline bool Cont(unsigned char c) { return (c & 0xC0) == 0x80; }

// A byte that needs no treatment in a JSON string.
inline bool PlainJSON(unsigned char c) { return c >= 0x20 && c <= 0x7E && c != '"' && c != '/' && c != '\\'; }

// A byte that needs no treatment in XML text.
inline bool PlainXML(unsigned char c)
{
    // DEL (0x7F) passes here, though PlainJSON stops at it. Bytes from 0x80 must be refused, so
    // that longer sequences reach the decoder whole.
    return c < 0x80 && (c >= 0x20 || c == 9 || c == 10 || c == 13) && c != '"' && c != '&' && c != '<' && c != '>';
}

// Writes the low 16 bits of u only; a larger code point has to be split into surrogates first.
void AppendU16(QByteArray& out, unsigned u)
{
    const char e[6] = {'\\', 'u', Hex[(u >> 12) & 15], Hex[(u >> 8) & 15], Hex[(u >> 4) & 15], Hex[u & 15]};
    out.append(e, 6);
}

inline bool IsBlankASCII(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }

// Copies the runs of plain bytes; hands every other ASCII byte to ascii(c) and every
// longer sequence to wide(code point or -1 when malformed, its bytes, their count).
template <class Plain, class Ascii, class Wide>
void EscapeRuns(QByteArray& out, const char* p, qsizetype n, Plain plain, Ascii ascii, Wide wide)
{
    const char* e = p + n;
    while (p < e) {
        const char* run = p;
        while (p < e && plain(static_cast<unsigned char>(*p))) ++p;
        if (p > run) out.append(run, p - run);
        // The plain run may have reached the end, where no byte is left to read.
        if (p >= e) break;
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x80) {
            ascii(c);
            ++p;
            continue;
        }
        char32_t cp;
        // The length is at least 1, also for malformed input, so the loop moves on.
        const int len = UTF8Next(p, e, cp);
        wide(cp, p, len);
        p += len;
    }
}

} // namespace

// Needs p < e. On a malformed sequence the answer counts the bytes that were good so far, and the
// byte that broke it is read anew: E2 82 41 answers 2 with -1, and the next call reads 41 as "A".
int UTF8Next(const char* p, const char* e, char32_t& cp)
{
    const auto* s = reinterpret_cast<const unsigned char*>(p);
    const qsizetype avail = e - p;
    const unsigned char c = s[0];
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    int need;
    // The narrowed ranges shut out overlong forms (after E0 and F0), surrogates (after ED) and
    // values above U+10FFFF (after F4).
    unsigned char lo = 0x80, hi = 0xBF;   // the allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) need = 1;
    else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;   // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        cp = char32_t(-1);
        return 1;
    }
    // The mask keeps the 5, 4 or 3 value bits of the lead byte; each later byte adds 6. E2 82 AC
    // grows from 0x2 to 0x82 to 0x20AC.
    char32_t v = c & (0x3F >> need);
    for (int i = 1; i <= need; ++i) {
        // The text ends inside the sequence: what is left of it counts as one malformed piece.
        if (i >= avail) {
            cp = char32_t(-1);
            return i;
        }
        const unsigned char b = s[i];
        if (i == 1 ? (b < lo || b > hi) : !Cont(b)) {
            cp = char32_t(-1);
            return i;
        }
        v = (v << 6) | (b & 0x3F);
    }
    cp = v;
    return need + 1;
}

// The output is pure ASCII, since everything outside the printable range is written as an escape.
void AppendJSONEscaped(QByteArray& out, const char* p, qsizetype n)
{
    EscapeRuns(
        out, p, n, PlainJSON,
        [&](unsigned char c) {
            switch (c) {
            case 8: out.append("\\b", 2); break;
            case 9: out.append("\\t", 2); break;
            case 10: out.append("\\n", 2); break;
            case 12: out.append("\\f", 2); break;
            case 13: out.append("\\r", 2); break;
            case '"': out.append("\\\"", 2); break;
            case '/': out.append("\\/", 2); break;
            case '\\': out.append("\\\\", 2); break;
            default: AppendU16(out, c);
            }
        },
        [&](char32_t cp, const char*, int) {
            if (cp == char32_t(-1)) cp = 0xFFFD;
            // Above U+FFFF JSON needs a surrogate pair: U+1F600 less 0x10000 is 0xF600, which
            // gives D83D and DE00.
            if (cp >= 0x10000) {
                cp -= 0x10000;
                AppendU16(out, 0xD800 + (cp >> 10));
                AppendU16(out, 0xDC00 + (cp & 0x3FF));
            } else {
                AppendU16(out, cp);
            }
        });
}

// Each step moves p past what it accepts, so the text is a number only if p ends at e.
bool IsJSONNumber(const char* p, qsizetype n)
{
    const char* e = p + n;
    auto digits = [&] {
        const char* s = p;
        while (p < e && *p >= '0' && *p <= '9') ++p;
        return p > s;
    };
    if (p < e && *p == '-') ++p;
    // A leading 0 ends the integer part, so "01" is left with a 1 and fails.
    if (p < e && *p == '0') ++p;
    else if (p >= e || *p < '1' || *p > '9' || !digits()) return false;
    if (p < e && *p == '.') {
        ++p;
        if (!digits()) return false;
    }
    if (p < e && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < e && (*p == '+' || *p == '-')) ++p;
        if (!digits()) return false;
    }
    return p == e;
}

void AppendJSONValue(QByteArray& out, const char* p, qsizetype n)
{
    if (n <= 0) {
        out.append("\"\"", 2);
        return;
    }
    // The words null, true and false, of 4 or 5 characters with their blanks.
    if (n <= 20) {
        // At most the UTF-16 units of the decoded text (stray continuation bytes count none).
        bool ascii = true;
        int units = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const unsigned char c = static_cast<unsigned char>(p[i]);
            ascii = ascii && c < 0x80;
            // A lead byte counts one unit, and one from F0 a second for the surrogate pair. This
            // spares decoding text too long to be one of the words.
            units += (c & 0xC0) != 0x80;
            units += c >= 0xF0;
        }
        QByteArray word;
        // The length is taken before trimming: " NULL" has 5 characters and gives null, " false"
        // has 6 and becomes a string.
        if (ascii && (n == 4 || n == 5)) {
            qsizetype a = 0, b = n;
            while (a < b && IsBlankASCII(static_cast<unsigned char>(p[a]))) ++a;
            while (b > a && IsBlankASCII(static_cast<unsigned char>(p[b - 1]))) --b;
            word = UpperASCII(QByteArray(p + a, b - a));
        } else if (!ascii && units <= 5) {
            // Decoding lets trimmed() remove blanks beyond ASCII, such as a no-break space before
            // null.
            const QString s = TextOfUTF8(p, n);
            if (s.size() == 4 || s.size() == 5) word = s.trimmed().toUpper().toUtf8();
        }
        if (word == "NULL" || word == "TRUE" || word == "FALSE") {
            out.append(word.toLower());
            return;
        }
    }
    // A number, once its blanks are gone.
    bool numberLike = true, blanks = false;
    for (qsizetype i = 0; i < n && numberLike; ++i) {
        const char c = p[i];
        if (c == ' ') blanks = true;
        else numberLike = (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
    }
    if (numberLike) {
        if (!blanks) {
            if (IsJSONNumber(p, n)) {
                out.append(p, n);
                return;
            }
        } else {
            QByteArray bare(p, n);
            // Blanks inside go too, so "1 234" is written as 1234. A field of blanks only ends up
            // empty, is no number and becomes a string.
            bare.replace(" ", "");
            if (IsJSONNumber(bare.constData(), bare.size())) {
                out.append(bare);
                return;
            }
        }
    }
    out.append('"');
    AppendJSONEscaped(out, p, n);
    out.append('"');
}

void AppendXMLEscaped(QByteArray& out, const char* p, qsizetype n)
{
    EscapeRuns(
        out, p, n, PlainXML,
        [&](unsigned char c) {
            switch (c) {
            case '"': out.append("&quot;", 6); break;
            case '&': out.append("&amp;", 5); break;
            case '<': out.append("&lt;", 4); break;
            case '>': out.append("&gt;", 4); break;
            // The control characters left here are not allowed in XML 1.0, not even as references.
            default: out.append(Replacement, 3);
            }
        },
        [&](char32_t cp, const char* seq, int len) {
            // Other well-formed sequences are copied as they are, whereas the JSON side turns them
            // into escapes.
            if (cp == char32_t(-1) || cp == 0xFFFE || cp == 0xFFFF) out.append(Replacement, 3);
            else out.append(seq, len);
        });
}

QString TextOfUTF8(const char* p, qsizetype n)
{
    if (n <= 0) return QString();
    // ASCII is its own UTF-8
    if (IsAsciiBytes(p, n)) return QString::fromLatin1(p, n);
    // Stateless makes a sequence cut off at the end an error at once instead of being held for a
    // next call; ConvertInitialBom keeps a leading byte order mark as a character.
    QStringDecoder d(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                 QStringConverter::Flag::ConvertInitialBom);
    return d.decode(QByteArrayView(p, n));
}

QByteArray UTF8OfText(const QString& s)
{
    const qsizetype n = s.size();
    const QChar* d = s.constData();
    for (qsizetype i = 0; i < n; ++i) {
        if (!d[i].isSurrogate()) continue;
        if (d[i].isHighSurrogate() && i + 1 < n && d[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        // The copy is made only at the first lone surrogate, and the repair starts there because
        // all before it is well paired.
        QString t = s;
        for (qsizetype k = i; k < n; ++k) {
            if (!t[k].isSurrogate()) continue;
            if (t[k].isHighSurrogate() && k + 1 < n && t[k + 1].isLowSurrogate()) ++k;
            else t[k] = QChar(0xFFFD);
        }
        return t.toUtf8();
    }
    return s.toUtf8();
}

QByteArray UpperASCII(const QByteArray& b)
{
    QByteArray r = b;
    // Bytes of longer UTF-8 sequences lie outside a to z and stay unchanged.
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return r;
}
