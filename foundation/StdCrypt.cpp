// Byte helpers, digests, Adler-32 and Base64.
#include "StdCrypt.h"

#include <openssl/evp.h>
#include <cstring>

// ---- Byte helpers ------------------------------------------------------------

quint32 ByteSwap32(quint32 Value)
{
    return (Value >> 24) | ((Value >> 8) & 0x0000FF00u) | ((Value << 8) & 0x00FF0000u) | (Value << 24);
}

static void byteSwapWords(const void* Source, void* Dest, int words)
{
    for (int i = 0; i < words; ++i) {
        quint32 w;
        std::memcpy(&w, static_cast<const quint8*>(Source) + 4 * i, 4);
        w = ByteSwap32(w);
        std::memcpy(static_cast<quint8*>(Dest) + 4 * i, &w, 4);
    }
}

void ByteSwap160(const void* Source, void* Dest) { byteSwapWords(Source, Dest, 5); }
void ByteSwap256(const void* Source, void* Dest) { byteSwapWords(Source, Dest, 8); }

// ---- Digests -------------------------------------------------------------------

TDigestContext::TDigestContext() : Ctx(EVP_MD_CTX_new()) {}
TDigestContext::~TDigestContext() { EVP_MD_CTX_free(Ctx); }

static void digestInit(TDigestContext& c, const EVP_MD* md)
{
    c.Md = md;
    if (c.Ctx)
        EVP_DigestInit_ex(c.Ctx, md, nullptr);
}

static void digestUpdate(TDigestContext& c, const void* Buffer, qint64 Len)
{
    if (c.Ctx && Len > 0)
        EVP_DigestUpdate(c.Ctx, Buffer, size_t(Len));
}

static void digestFinal(TDigestContext& c, quint8* out, size_t size)
{
    unsigned int n = 0;
    std::memset(out, 0, size);
    if (c.Ctx && c.Md) {
        EVP_DigestFinal_ex(c.Ctx, out, &n);
        EVP_DigestInit_ex(c.Ctx, static_cast<const EVP_MD*>(c.Md), nullptr);
    }
}

void MD5Init(TMD5Context& Context) { digestInit(Context, EVP_md5()); }
void MD5Update(TMD5Context& Context, const void* Buffer, qint64 Len) { digestUpdate(Context, Buffer, Len); }
void MD5Final(TMD5Context& Context, TMD5Digest& Digest) { digestFinal(Context, Digest.data(), Digest.size()); }
void MD5Full(TMD5Context& Context, const void* Buffer, qint64 Len, TMD5Digest& Digest)
{
    MD5Init(Context);
    MD5Update(Context, Buffer, Len);
    MD5Final(Context, Digest);
}
void MD5Buffer(const void* Buffer, qint64 Len, TMD5Digest& Digest)
{
    TMD5Context c;
    MD5Full(c, Buffer, Len, Digest);
}

void SHA1Init(TSHA1Context& Context) { digestInit(Context, EVP_sha1()); }
void SHA1Update(TSHA1Context& Context, const void* Buffer, qint64 Len) { digestUpdate(Context, Buffer, Len); }
void SHA1Final(TSHA1Context& Context, TSHA1Digest& Digest) { digestFinal(Context, Digest.data(), Digest.size()); }
void SHA1Full(TSHA1Context& Context, const void* Buffer, qint64 Len, TSHA1Digest& Digest)
{
    SHA1Init(Context);
    SHA1Update(Context, Buffer, Len);
    SHA1Final(Context, Digest);
}

void SHA256Init(TSHA256Context& Context) { digestInit(Context, EVP_sha256()); }
void SHA256Update(TSHA256Context& Context, const void* Buffer, qint64 Len) { digestUpdate(Context, Buffer, Len); }
void SHA256Final(TSHA256Context& Context, TSHA256Digest& Digest) { digestFinal(Context, Digest.data(), Digest.size()); }
void SHA256Full(TSHA256Context& Context, const void* Buffer, qint64 Len, TSHA256Digest& Digest)
{
    SHA256Init(Context);
    SHA256Update(Context, Buffer, Len);
    SHA256Final(Context, Digest);
}

static QByteArray toHex(const quint8* p, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    QByteArray r(qsizetype(2 * n), Qt::Uninitialized);
    for (size_t i = 0; i < n; ++i) {
        r[qsizetype(2 * i)] = digits[p[i] >> 4];
        r[qsizetype(2 * i + 1)] = digits[p[i] & 15];
    }
    return r;
}

void MD5DigestToHex(const TMD5Digest& Digest, QByteArray& Result) { Result = toHex(Digest.data(), Digest.size()); }
void SHA1DigestToHex(const TSHA1Digest& Digest, QByteArray& Result) { Result = toHex(Digest.data(), Digest.size()); }
void SHA256DigestToHex(const TSHA256Digest& Digest, QByteArray& Result) { Result = toHex(Digest.data(), Digest.size()); }

QByteArray MD5Hex(const QByteArray& S)
{
    TMD5Digest d;
    MD5Buffer(S.constData(), S.size(), d);
    QByteArray r;
    MD5DigestToHex(d, r);
    return r;
}

QByteArray SHA1Hex(const QByteArray& S)
{
    TSHA1Context c;
    TSHA1Digest d;
    SHA1Full(c, S.constData(), S.size(), d);
    QByteArray r;
    SHA1DigestToHex(d, r);
    return r;
}

QByteArray SHA256Hex(const QByteArray& S)
{
    TSHA256Context c;
    TSHA256Digest d;
    SHA256Full(c, S.constData(), S.size(), d);
    QByteArray r;
    SHA256DigestToHex(d, r);
    return r;
}

// ---- Adler-32 ------------------------------------------------------------------

quint32 Adler32Update(quint32 Start, const void* Buffer, int Len)
{
    constexpr quint32 kBase = 65521;
    constexpr int kMaxRun = 5552;   // longest run whose sums cannot overflow 32 bits
    if (Len <= 0 || !Buffer)
        return Start;
    quint32 s1 = (Start & 0xFFFF) % kBase;
    quint32 s2 = (Start >> 16) % kBase;
    const quint8* p = static_cast<const quint8*>(Buffer);
    while (Len > 0) {
        int run = Len < kMaxRun ? Len : kMaxRun;
        Len -= run;
        while (run--) {
            s1 += *p++;
            s2 += s1;
        }
        s1 %= kBase;
        s2 %= kBase;
    }
    return (s2 << 16) | s1;
}

// ---- Base64 --------------------------------------------------------------------

void Base64FromStream(QIODevice& Source, int MaxLen, QByteArray& Result)
{
    Result.clear();
    const qint64 limit = MaxLen <= 0 ? kBase64MaxLen : MaxLen;
    qint64 count = Source.size() - Source.pos();
    if (count > limit)
        count = limit;
    if (count > kBase64MaxLen)
        throw ECryptError(QStringLiteral("Maximum Base64 encoder length (%1) exceeded").arg(kBase64MaxLen));
    if (count <= 0)
        return;
    const QByteArray bytes = Source.read(count);
    Result = bytes.toBase64();
}

void Base64FromStreamW(QIODevice& Source, int MaxLen, QString& Result)
{
    QByteArray r;
    Base64FromStream(Source, MaxLen, r);
    Result = QString::fromLatin1(r);
}

static int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool Base64ToStream(const QByteArray& Text, QIODevice& Dest)
{
    qsizetype len = Text.indexOf('=');
    len = len < 0 ? Text.size() : len + 1;
    const char* p = Text.constData();
    for (qsizetype g = 0; g < len; g += 4) {
        quint32 bits = 0;
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            int v = 0;
            if (g + k >= len || p[g + k] == '=') {
                ++padding;
            } else {
                v = base64Value(p[g + k]);
                if (v < 0)
                    return false;
            }
            bits = (bits << 6) | quint32(v);
        }
        const int n = 3 - padding;
        if (n <= 0)
            continue;
        const char out[3] = {char(bits >> 16), char(bits >> 8), char(bits)};
        if (Dest.write(out, n) != n)
            return false;
    }
    return true;
}

// ---- Block helpers -------------------------------------------------------------

void XorBlock(TAESBlock& Block, const TAESBlock& Mask)
{
    for (int i = 0; i < 16; ++i)
        Block[i] ^= Mask[i];
}

void XorBlockTo(const TAESBlock& A, TAESBlock& Dest, const TAESBlock& B)
{
    for (int i = 0; i < 16; ++i)
        Dest[i] = A[i] ^ B[i];
}

void XorBytesTo(const void* A, void* Dest, const void* B, int Count)
{
    const quint8* a = static_cast<const quint8*>(A);
    const quint8* b = static_cast<const quint8*>(B);
    quint8* d = static_cast<quint8*>(Dest);
    for (int i = 0; i < Count; ++i)
        d[i] = a[i] ^ b[i];
}
