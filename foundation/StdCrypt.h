#pragma once
// Checksums, digests, hexadecimal and Base64 codecs, the AES classes and the
// encode/decode envelope. The primitives run in libcrypto; byte strings are
// QByteArray used byte for byte.
#include <QByteArray>
#include <QString>
#include <QIODevice>
#include <QtGlobal>
#include <array>
#include <exception>

struct evp_md_ctx_st;
struct evp_cipher_ctx_st;

// Raised by the AES classes and the Base64 encoder's length check.
class ECryptError : public std::exception {
public:
    explicit ECryptError(const QString& aMessage) : Message(aMessage), fUtf8(aMessage.toUtf8()) {}
    const char* what() const noexcept override { return fUtf8.constData(); }
    QString Message;
private:
    QByteArray fUtf8;
};

// ---- Byte helpers ------------------------------------------------------------

quint32 ByteSwap32(quint32 Value);
void ByteSwap160(const void* Source, void* Dest);   // 5 words
void ByteSwap256(const void* Source, void* Dest);   // 8 words

// ---- Digests -------------------------------------------------------------------

using TMD5Digest = std::array<quint8, 16>;
using TSHA1Digest = std::array<quint8, 20>;
using TSHA256Digest = std::array<quint8, 32>;

// A running digest: Init chooses the algorithm, Update feeds bytes, Final writes
// the digest and leaves the context reset for the same algorithm.
class TDigestContext {
public:
    TDigestContext();
    ~TDigestContext();
    TDigestContext(const TDigestContext&) = delete;
    TDigestContext& operator=(const TDigestContext&) = delete;
    evp_md_ctx_st* Ctx = nullptr;
    const void* Md = nullptr;
};
using TMD5Context = TDigestContext;
using TSHA1Context = TDigestContext;
using TSHA256Context = TDigestContext;

void MD5Init(TMD5Context& Context);
void MD5Update(TMD5Context& Context, const void* Buffer, qint64 Len);
void MD5Final(TMD5Context& Context, TMD5Digest& Digest);
void MD5Full(TMD5Context& Context, const void* Buffer, qint64 Len, TMD5Digest& Digest);
void MD5Buffer(const void* Buffer, qint64 Len, TMD5Digest& Digest);

void SHA1Init(TSHA1Context& Context);
void SHA1Update(TSHA1Context& Context, const void* Buffer, qint64 Len);
void SHA1Final(TSHA1Context& Context, TSHA1Digest& Digest);
void SHA1Full(TSHA1Context& Context, const void* Buffer, qint64 Len, TSHA1Digest& Digest);

void SHA256Init(TSHA256Context& Context);
void SHA256Update(TSHA256Context& Context, const void* Buffer, qint64 Len);
void SHA256Final(TSHA256Context& Context, TSHA256Digest& Digest);
void SHA256Full(TSHA256Context& Context, const void* Buffer, qint64 Len, TSHA256Digest& Digest);

void MD5DigestToHex(const TMD5Digest& Digest, QByteArray& Result);
void SHA1DigestToHex(const TSHA1Digest& Digest, QByteArray& Result);
void SHA256DigestToHex(const TSHA256Digest& Digest, QByteArray& Result);

QByteArray MD5Hex(const QByteArray& S);
QByteArray SHA1Hex(const QByteArray& S);
QByteArray SHA256Hex(const QByteArray& S);

// Continues an Adler-32 checksum from Start; Len <= 0 returns Start unchanged.
quint32 Adler32Update(quint32 Start, const void* Buffer, int Len);

// ---- Base64 --------------------------------------------------------------------

constexpr int kBase64MaxLen = 1610612733;

// Base64 of the bytes from Source's position to its end (at most MaxLen when
// MaxLen > 0). Raises ECryptError past kBase64MaxLen bytes.
void Base64FromStream(QIODevice& Source, int MaxLen, QByteArray& Result);
void Base64FromStreamW(QIODevice& Source, int MaxLen, QString& Result);
// Decodes Text into Dest at its position. False on a character outside the
// alphabet; groups before it are already written.
bool Base64ToStream(const QByteArray& Text, QIODevice& Dest);

// ---- AES -----------------------------------------------------------------------

using TAESBlock = std::array<quint8, 16>;
using PAESBlock = TAESBlock*;
using TAESKey = std::array<quint8, 32>;

void XorBlock(TAESBlock& Block, const TAESBlock& Mask);
void XorBlockTo(const TAESBlock& A, TAESBlock& Dest, const TAESBlock& B);
void XorBytesTo(const void* A, void* Dest, const void* B, int Count);

// One AES block cipher context for one direction (ECB, no padding).
struct TAES {
    TAES();
    ~TAES();
    TAES(const TAES& Other);
    TAES& operator=(const TAES& Other);

    bool EncryptInit(const void* Key, quint32 KeySize);
    bool DecryptInit(const void* Key, quint32 KeySize);
    bool DoInit(const void* Key, quint32 KeySize, bool doEncrypt);
    void Encrypt(TAESBlock& B);
    void Encrypt(const TAESBlock& BI, TAESBlock& BO);
    void Decrypt(TAESBlock& B);
    void Decrypt(const TAESBlock& BI, TAESBlock& BO);
    void DoBlocks(PAESBlock pIn, PAESBlock pOut, PAESBlock& oIn, PAESBlock& oOut, int Count, bool doEncrypt);
    void DoBlocks(PAESBlock pIn, PAESBlock pOut, int Count, bool doEncrypt);
    void DoBlocksThread(PAESBlock& bIn, PAESBlock& bOut, int Count, bool doEncrypt);

    evp_cipher_ctx_st* Context = nullptr;
    TAESBlock IV{};
    int Rounds = 0;
    quint32 KeyBits = 0;
    bool Initialized = false;

private:
    bool init(const void* Key, quint32 KeySize, bool doEncrypt);
    void run(const quint8* in, quint8* out, int bytes, bool doEncrypt);
    TAESKey fKeyCopy{};
    bool fEncrypting = true;
};

class TAESAbstract {
public:
    TAESAbstract(const void* aKey, quint32 aKeySize, const TAESBlock& aIV);
    virtual ~TAESAbstract();
    TAESAbstract(const TAESAbstract&) = delete;
    TAESAbstract& operator=(const TAESAbstract&) = delete;

    virtual void Encrypt(const void* BufIn, void* BufOut, quint32 Count);
    virtual void Decrypt(const void* BufIn, void* BufOut, quint32 Count);
    QByteArray EncryptPKCS7(const QByteArray& Input);
    QByteArray DecryptPKCS7(const QByteArray& Input);

    const TAESKey& Key() const { return fKey; }
    quint32 KeySize() const { return fKeySize; }

protected:
    TAESAbstract(const char* aClassName, const void* aKey, quint32 aKeySize, const TAESBlock& aIV);
    void PrepareEncrypt();
    void PrepareDecrypt();
    void XorTrailingBytes();

    const quint8* fIn = nullptr;
    quint8* fOut = nullptr;
    TAESBlock CV{};
    TAES AES;
    quint32 fCount = 0;
    TAESKey fKey{};
    quint32 fKeySize = 0;
    quint32 fKeySizeBytes = 0;
};

class TAESCBC : public TAESAbstract {
public:
    TAESCBC(const void* aKey, quint32 aKeySize, const TAESBlock& aIV);
    void Encrypt(const void* BufIn, void* BufOut, quint32 Count) override;
    void Decrypt(const void* BufIn, void* BufOut, quint32 Count) override;
};

// ---- Encode/decode envelope ------------------------------------------------------

// The salt joined before the password when key and IV are derived. Process-wide;
// the settings store sets it at start (default "ZephyrQuoltWinks!").
extern const char* const kDefaultEnvelopeSalt;
QByteArray EnvelopeSalt();
void SetEnvelopeSalt(const QByteArray& Salt);

// Most bytes a decoding writes before it gives up.
constexpr qint64 kEnvelopeMaxOutput = 1000000000;

void EncodeStream(QIODevice& Source, const QByteArray& Password, int MaxLen, QByteArray& Result);
void EncodeStr(const QByteArray& Data, const QByteArray& Password, QByteArray& Result);
bool DecodeStream(const QByteArray& Envelope, QIODevice& Dest, const QByteArray& Password,
                  qint64 MaxOutput = kEnvelopeMaxOutput);
bool DecodeStr(const QByteArray& Envelope, QByteArray& Result, const QByteArray& Password,
               qint64 MaxOutput = kEnvelopeMaxOutput);
// The file appears (or replaces the old one) only when decoding succeeded.
bool DecodeToFile(const QByteArray& Envelope, const QString& FileName, const QByteArray& Password,
                  qint64 MaxOutput = kEnvelopeMaxOutput);
