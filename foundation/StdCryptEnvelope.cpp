// The encode/decode envelope: a flag digit and Base64 of the (compressed,
// encrypted) bytes.
#include "StdCrypt.h"

#include <QBuffer>
#include <QSaveFile>
#include <openssl/crypto.h>
#include <zlib.h>
#include <cstring>

const char* const kDefaultEnvelopeSalt = "ZephyrQuoltWinks!";

static QByteArray& envelopeSaltRef()
{
    static QByteArray salt(kDefaultEnvelopeSalt);
    return salt;
}

QByteArray EnvelopeSalt() { return envelopeSaltRef(); }
void SetEnvelopeSalt(const QByteArray& Salt) { envelopeSaltRef() = Salt; }

namespace {

constexpr int kFlagEncrypted = 1;
constexpr int kFlagCompressed = 2;
constexpr qint64 kCompressAbove = 64;

// Key and IV: the ASCII of the SHA-1 hex of salt + password.
struct EnvelopeKey {
    TAESKey Key{};
    TAESBlock IV{};
    explicit EnvelopeKey(const QByteArray& password)
    {
        QByteArray hex = SHA1Hex(EnvelopeSalt() + password);
        std::memcpy(Key.data(), hex.constData(), Key.size());
        std::memcpy(IV.data(), hex.constData(), IV.size());
        OPENSSL_cleanse(hex.data(), size_t(hex.size()));
    }
    ~EnvelopeKey()
    {
        OPENSSL_cleanse(Key.data(), Key.size());
        OPENSSL_cleanse(IV.data(), IV.size());
    }
};

bool deflateBytes(const QByteArray& in, QByteArray& out)
{
    z_stream zs{};
    if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK)
        return false;
    out.resize(qsizetype(deflateBound(&zs, uLong(in.size()))));
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    zs.avail_in = uInt(in.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    const uLong written = zs.total_out;
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        return false;
    out.resize(qsizetype(written));
    return true;
}

// Inflates a whole zlib stream into Dest; false on damaged data or past maxOutput bytes.
bool inflateTo(const QByteArray& in, QIODevice& Dest, qint64 maxOutput)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return false;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    zs.avail_in = uInt(in.size());
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    qint64 total = 0;
    bool ok = false;
    for (;;) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk.data());
        zs.avail_out = uInt(chunk.size());
        const int rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        const qint64 produced = chunk.size() - qint64(zs.avail_out);
        total += produced;
        if (total > maxOutput)
            break;
        if (produced > 0 && Dest.write(chunk.constData(), produced) != produced)
            break;
        if (rc == Z_STREAM_END) {
            ok = true;
            break;
        }
        if (produced == 0 && zs.avail_in == 0)
            break;   // truncated stream
    }
    inflateEnd(&zs);
    return ok;
}

} // namespace

void EncodeStream(QIODevice& Source, const QByteArray& Password, int MaxLen, QByteArray& Result)
{
    Result.clear();
    try {
        qint64 count = Source.size() - Source.pos();
        if (MaxLen > 0 && MaxLen < count)
            count = MaxLen;
        if (count <= 0)
            return;
        QByteArray data = Source.read(count);
        if (data.size() != count)
            return;
        int flags = 0;
        QByteArray payload;
        if (count > kCompressAbove) {
            flags |= kFlagCompressed;
            if (!deflateBytes(data, payload))
                return;
        } else {
            payload = data;
        }
        OPENSSL_cleanse(data.data(), size_t(data.size()));
        if (!Password.isEmpty()) {
            flags |= kFlagEncrypted;
            const int n = 16 - int(payload.size() % 16);
            payload.append(QByteArray(n, char(n)));
            EnvelopeKey k(Password);
            TAESCBC aes(k.Key.data(), 256, k.IV);
            QByteArray cipher(payload.size(), Qt::Uninitialized);
            aes.Encrypt(payload.constData(), cipher.data(), quint32(payload.size()));
            OPENSSL_cleanse(payload.data(), size_t(payload.size()));
            payload = cipher;
        }
        QBuffer buf(&payload);
        buf.open(QIODevice::ReadOnly);
        QByteArray text;
        Base64FromStream(buf, 0, text);
        Result = char('0' + flags) + text;
    } catch (...) {
        Result.clear();
    }
}

void EncodeStr(const QByteArray& Data, const QByteArray& Password, QByteArray& Result)
{
    QByteArray copy = Data;
    QBuffer buf(&copy);
    buf.open(QIODevice::ReadOnly);
    EncodeStream(buf, Password, 0, Result);
}

bool DecodeStream(const QByteArray& Envelope, QIODevice& Dest, const QByteArray& Password, qint64 MaxOutput)
{
    if (Envelope.isEmpty())
        return false;
    try {
        const int code = quint8(Envelope[0]);
        const int flags = code >= '0' ? code - '0' : 0;
        QByteArray payload;
        {
            QBuffer buf(&payload);
            buf.open(QIODevice::WriteOnly);
            if (!Base64ToStream(Envelope.mid(1), buf))
                return false;
        }
        if (flags & kFlagEncrypted) {
            // Without a password the cipher text is no answer.
            if (Password.isEmpty() || payload.isEmpty() || payload.size() % 16 != 0)
                return false;
            EnvelopeKey k(Password);
            TAESCBC aes(k.Key.data(), 256, k.IV);
            aes.Decrypt(payload.constData(), payload.data(), quint32(payload.size()));
            const int n = quint8(payload.back());
            if (n < 1 || n > 16)
                return false;
            for (int i = 1; i <= n; ++i)
                if (quint8(payload[payload.size() - i]) != n)
                    return false;
            payload.chop(n);
        }
        if (flags & kFlagCompressed)
            return inflateTo(payload, Dest, MaxOutput);
        if (payload.size() > MaxOutput)
            return false;
        return Dest.write(payload) == payload.size();
    } catch (...) {
        return false;
    }
}

bool DecodeStr(const QByteArray& Envelope, QByteArray& Result, const QByteArray& Password, qint64 MaxOutput)
{
    Result.clear();
    QBuffer buf(&Result);
    buf.open(QIODevice::WriteOnly);
    const bool ok = DecodeStream(Envelope, buf, Password, MaxOutput);
    buf.close();
    return ok && !Result.isEmpty();
}

bool DecodeToFile(const QByteArray& Envelope, const QString& FileName, const QByteArray& Password, qint64 MaxOutput)
{
    if (FileName.isEmpty())
        return false;
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!DecodeStream(Envelope, file, Password, MaxOutput)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
