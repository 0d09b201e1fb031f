/*
 * Decodes text that arrives in pieces, keeping characters cut in two by a piece boundary until the
 * next call. Decode gives UTF-16 through Qt's decoder for UTF-8 and UTF-16 and through iconv for
 * the rest; DecodeUtf8 checks UTF-8 input itself and copies it, sending other encodings through
 * Decode. For UTF-8 the two methods hold their leftovers in different places, so one decoder must
 * be fed through one of them from start to end. The last piece must be passed with Last set, so
 * that an unfinished character counts as an error. Once fError is set, every further call fails.
 */
#include "TTextDecoder.h"

#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <iconv.h>

// Derives from QStringDecoder to reach its protected state. With the Default flag Qt drops a
// leading byte-order mark; ConvertInitialBom keeps it as a character.
struct TTextDecoder::TQt : QStringDecoder {
    explicit TQt(QStringConverter::Encoding E, bool SkipBOM)
        : QStringDecoder(E, SkipBOM ? QStringConverter::Flag::Default : QStringConverter::Flag::ConvertInitialBom)
    {
    }
    // bytes of an unfinished character wait in the state
    bool Unfinished() const { return state.remainingChars != 0; }
    // Null means that nothing is held, which cannot be mistaken for a high surrogate.
    QChar PendingHigh;
};

struct TTextDecoder::TIconv {
    iconv_t Cd = iconv_t(-1);
    QByteArray Pending;   // leading bytes of a character that the next input finishes
    ~TIconv()
    {
        // iconv_open reports failure with this value, which must not be passed to iconv_close.
        if (Cd != iconv_t(-1)) iconv_close(Cd);
    }
};

namespace {
const char* iconvName(TTextEncoding E)
{
    switch (E) {
    case TTextEncoding::Windows1252: return "WINDOWS-1252";
    case TTextEncoding::UTF7: return "UTF-7";
    default: return "ASCII";
    }
}

// The length of the longest start of P made of whole, valid UTF-8 characters. Bad: the byte
// after it starts no valid character (not merely one that the input cuts short).
qsizetype utf8Prefix(const uchar* P, qsizetype N, bool& Bad)
{
    Bad = false;
    qsizetype i = 0;
    while (i < N) {
        while (i + 8 <= N) {
            quint64 w;
            // Tests eight bytes at once for a set top bit, so plain ASCII passes quickly. memcpy
            // allows any alignment, and the mask is the same in every byte, so byte order does not
            // matter.
            std::memcpy(&w, P + i, 8);
            if (w & 0x8080808080808080ULL) break;
            i += 8;
        }
        // The fast loop may have stopped exactly at the end, where P[i] must not be read.
        if (i >= N) break;
        const uchar b = P[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int len;
        // 0xC0 and 0xC1 could only start overlong forms, and 0x80 to 0xBF are continuation bytes;
        // neither can begin a character.
        if (b >= 0xC2 && b <= 0xDF) len = 2;
        else if (b >= 0xE0 && b <= 0xEF) len = 3;
        else if (b >= 0xF0 && b <= 0xF4) len = 4;
        else {
            Bad = true;
            return i;
        }
        // the second byte rules out overlong forms, surrogates and code points past U+10FFFF
        const uchar lo = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;
        // ED A0 80 would be the surrogate U+D800 and F4 90 80 80 would be U+110000; these upper
        // limits reject both at the second byte.
        const uchar hi = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
        for (int k = 1; k < len; ++k) {
            // Input cut short is not bad: E2 82 returns 0 with Bad false and the caller may wait
            // for more, while E2 41 is bad at once.
            if (i + k >= N) return i;
            const uchar c = P[i + k];
            if (k == 1 ? (c < lo || c > hi) : (c & 0xC0) != 0x80) {
                Bad = true;
                return i;
            }
        }
        i += len;
    }
    return i;
}

int utf8Length(uchar Lead)
{
    // Loose ranges are enough, since the byte comes from fPending, whose start utf8Prefix has
    // already accepted.
    return Lead >= 0xF0 ? 4 : Lead >= 0xE0 ? 3 : Lead >= 0xC0 ? 2 : 1;
}

// The five bytes Windows-1252 leaves open keep their Latin-1 value.
bool unassigned1252(unsigned char B)
{
    return B == 0x81 || B == 0x8D || B == 0x8F || B == 0x90 || B == 0x9D;
}
}  // namespace

TTextDecoder::TTextDecoder(TTextEncoding Encoding, bool SkipBOM) : fEncoding(Encoding), fAtStart(SkipBOM)
{
    switch (Encoding) {
    case TTextEncoding::UTF8: fQt = std::make_unique<TQt>(QStringConverter::Utf8, SkipBOM); break;
    case TTextEncoding::UTF16LE: fQt = std::make_unique<TQt>(QStringConverter::Utf16LE, SkipBOM); break;
    case TTextEncoding::UTF16BE: fQt = std::make_unique<TQt>(QStringConverter::Utf16BE, SkipBOM); break;
    default:
        fIconv = std::make_unique<TIconv>();
        // Output has to match the memory layout of QChar on a little-endian machine. Naming the
        // byte order also keeps iconv from putting a mark in front.
        fIconv->Cd = iconv_open("UTF-16LE", iconvName(Encoding));
        // The constructor reports nothing; the first decoding call returns false.
        if (fIconv->Cd == iconv_t(-1)) fError = true;
        break;
    }
}

// Defined here because TQt and TIconv are complete types only in this file, and deleting them
// needs that.
TTextDecoder::~TTextDecoder() = default;

bool TTextDecoder::Decode(const QByteArray& Bytes, QString& Out, bool Last)
{
    if (fError) return false;
    if (fQt) {
        QString t = fQt->decode(Bytes);
        // Bytes still waiting in the decoder are an error only when no more input follows.
        fError = fQt->hasError() || (Last && fQt->Unfinished());
        if (fEncoding != TTextEncoding::UTF8 && !fError) {
            // QStringDecoder lets lone surrogates through: pairs are checked here, a high half
            // at the end waits for the next step
            if (!fQt->PendingHigh.isNull()) t.prepend(std::exchange(fQt->PendingHigh, QChar()));
            // If one piece ends with D83D and the next starts with DE00, the first half is held
            // back here and put in front of the next output, where the check sees a whole pair.
            if (!t.isEmpty() && t.back().isHighSurrogate() && !Last) {
                fQt->PendingHigh = t.back();
                t.chop(1);
            }
            for (qsizetype i = 0; i < t.size() && !fError; ++i) {
                if (t[i].isHighSurrogate()) {
                    if (i + 1 < t.size() && t[i + 1].isLowSurrogate()) ++i;
                    else fError = true;
                } else if (t[i].isLowSurrogate()) {
                    // The low half of a proper pair is skipped together with its high half, so one
                    // met here stands alone.
                    fError = true;
                }
            }
        }
        // A piece with an error adds nothing to Out on this path.
        if (!fError) Out += t;
        return !fError;
    }
    TIconv& c = *fIconv;
    // Puts the start of a cut character before its remaining bytes. It is also a copy that iconv
    // may take through a non-const pointer.
    QByteArray in = c.Pending + Bytes;
    c.Pending.clear();
    char* src = in.data();
    size_t left = size_t(in.size());
    char16_t buf[4096];
    while (left > 0) {
        char* o = reinterpret_cast<char*>(buf);
        size_t oLeft = sizeof buf;
        const size_t n = iconv(c.Cd, &src, &left, &o, &oLeft);
        // Saved at once, as the append below may allocate and change errno.
        const int err = errno;
        // Appended before the result is checked, because iconv may have converted many characters
        // before it stopped.
        Out.append(reinterpret_cast<const QChar*>(buf), qsizetype((sizeof buf - oLeft) / 2));
        if (n != size_t(-1)) continue;
        // The buffer was full; src and left already point past what was converted, so the loop
        // goes on with an empty buffer.
        if (err == E2BIG) continue;
        // src stands at the byte that iconv refused. Byte 0x81 becomes U+0081, and conversion
        // resumes right after it.
        if (err == EILSEQ && fEncoding == TTextEncoding::Windows1252 && unassigned1252(static_cast<unsigned char>(*src))) {
            Out.append(QChar(char16_t(static_cast<unsigned char>(*src))));
            ++src;
            --left;
            continue;
        }
        // EINVAL means that the input ends inside a character. The rest is kept for the next call,
        // but with Last set it falls through to the error.
        if (err == EINVAL && !Last) {
            c.Pending = QByteArray(src, qsizetype(left));
            return true;
        }
        // Text converted before the faulty byte is already in Out.
        fError = true;
        return false;
    }
    if (Last) {
        // the end of a shifted run (UTF-7) writes what it still holds
        char* o = reinterpret_cast<char*>(buf);
        size_t oLeft = sizeof buf;
        if (iconv(c.Cd, nullptr, nullptr, &o, &oLeft) == size_t(-1)) fError = true;
        Out.append(reinterpret_cast<const QChar*>(buf), qsizetype((sizeof buf - oLeft) / 2));
    }
    return !fError;
}

bool TTextDecoder::DecodeUtf8(QByteArrayView Bytes, QByteArray& Out, bool Last)
{
    if (fError) return false;
    if (fEncoding != TTextEncoding::UTF8) {
        QString t;
        if (!Decode(Bytes.toByteArray(), t, Last)) return false;
        Out += t.toUtf8();
        return true;
    }
    // Out may hold earlier text, so the check for a mark has to begin where this call starts
    // writing.
    const qsizetype start = Out.size();
    const auto* p = reinterpret_cast<const uchar*>(Bytes.data());
    qsizetype n = Bytes.size();
    bool bad = false;
    if (!fPending.isEmpty()) {
        // the character the last input cut short
        const qsizetype take = std::min<qsizetype>(utf8Length(uchar(fPending[0])) - fPending.size(), n);
        fPending.append(reinterpret_cast<const char*>(p), take);
        p += take;
        n -= take;
        const qsizetype whole = utf8Prefix(reinterpret_cast<const uchar*>(fPending.constData()), fPending.size(), bad);
        if (bad || (whole < fPending.size() && Last)) {
            fError = true;
            return false;
        }
        // If the character is still incomplete, it has used up all of the input; n is then 0, and
        // the code below leaves fPending alone.
        if (whole == fPending.size()) {
            Out += fPending;
            fPending.clear();
        }
    }
    const qsizetype whole = utf8Prefix(p, n, bad);
    if (bad || (whole < n && Last)) {
        fError = true;
        return false;
    }
    Out.append(reinterpret_cast<const char*>(p), whole);
    if (whole < n) fPending = QByteArray(reinterpret_cast<const char*>(p + whole), n - whole);
    // Output grows by whole characters, so a mark split over several inputs arrives here in one
    // piece. Until something is written, fAtStart stays set.
    if (fAtStart && Out.size() > start) {
        fAtStart = false;
        if (QByteArrayView(Out).sliced(start).startsWith("\xEF\xBB\xBF")) Out.remove(start, 3);
    }
    return true;
}

QString TTextDecoder::DecodeAll(const QByteArray& Data, TTextEncoding Encoding, bool* Ok, bool SkipBOM)
{
    TTextDecoder d(Encoding, SkipBOM);
    QString out;
    // All the input is given at once, so Last is true and a cut character at the end makes the
    // result false.
    const bool ok = d.Decode(Data, out, true);
    if (Ok) *Ok = ok;
    return out;
}

TTextEncoding UTF16ByNulBytes(QByteArrayView Head)
{
    // With a byte-order mark there is nothing to guess, so UTF-16 is not reported even for a
    // UTF-16 mark.
    if (Head.startsWith("\xFF\xFE") || Head.startsWith("\xFE\xFF") || Head.startsWith("\xEF\xBB\xBF"))
        return TTextEncoding::UTF8;
    // Looks at no more than the first 65536 bytes; an odd last byte has no partner and is left
    // out.
    const qsizetype pairs = std::min<qsizetype>(Head.size(), 65536) / 2;
    qsizetype evenNul = 0, oddNul = 0;
    for (qsizetype i = 0; i < pairs; ++i) {
        evenNul += Head[2 * i] == '\0';
        oddNul += Head[2 * i + 1] == '\0';
    }
    // the high bytes: NUL for all but a few characters past U+00FF; the low bytes: NUL only for
    // a rare U+0000 or U+xx00
    const auto wide = [pairs](qsizetype High, qsizetype Low) { return High >= 2 && 4 * High >= 3 * pairs && 8 * Low < pairs; };
    // The bytes 48 00 69 00 make 2 pairs with 2 NULs in odd places and none in even ones: 2 >= 2,
    // 8 >= 6 and 0 < 2, so little-endian. A single pair never reaches the minimum of two and
    // counts as UTF-8, as does empty input.
    if (wide(oddNul, evenNul)) return TTextEncoding::UTF16LE;
    if (wide(evenNul, oddNul)) return TTextEncoding::UTF16BE;
    return TTextEncoding::UTF8;
}
