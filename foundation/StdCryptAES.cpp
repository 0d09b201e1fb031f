// AES block contexts (libcrypto ECB underneath) and CBC chaining over buffers.
#include "StdCrypt.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

static const int kProcessorCount = int(std::max(1u, std::thread::hardware_concurrency()));

static const EVP_CIPHER* ecbCipher(quint32 keyBits)
{
    switch (keyBits) {
    case 128: return EVP_aes_128_ecb();
    case 192: return EVP_aes_192_ecb();
    case 256: return EVP_aes_256_ecb();
    default: return nullptr;
    }
}

// ---- TAES ----------------------------------------------------------------------

TAES::TAES() : Context(EVP_CIPHER_CTX_new()) {}

TAES::~TAES()
{
    EVP_CIPHER_CTX_free(Context);
    OPENSSL_cleanse(fKeyCopy.data(), fKeyCopy.size());
}

TAES::TAES(const TAES& Other) : TAES() { *this = Other; }

TAES& TAES::operator=(const TAES& Other)
{
    if (this == &Other)
        return *this;
    IV = Other.IV;
    Rounds = Other.Rounds;
    KeyBits = Other.KeyBits;
    fKeyCopy = Other.fKeyCopy;
    fEncrypting = Other.fEncrypting;
    Initialized = false;
    if (Other.Initialized && Context && Other.Context)
        Initialized = EVP_CIPHER_CTX_copy(Context, Other.Context) == 1;
    return *this;
}

bool TAES::init(const void* Key, quint32 KeySize, bool doEncrypt)
{
    Initialized = false;
    const EVP_CIPHER* cipher = ecbCipher(KeySize);
    if (!cipher || !Context || !Key)
        return false;
    TAESKey key{};
    std::memcpy(key.data(), Key, KeySize / 8);
    const bool ok = EVP_CipherInit_ex(Context, cipher, nullptr, key.data(), nullptr, doEncrypt ? 1 : 0) == 1
                    && EVP_CIPHER_CTX_set_padding(Context, 0) == 1;
    if (ok) {
        fKeyCopy = key;
        KeyBits = KeySize;
        Rounds = KeySize == 128 ? 10 : KeySize == 192 ? 12 : 14;
        fEncrypting = doEncrypt;
        Initialized = true;
    }
    OPENSSL_cleanse(key.data(), key.size());
    return ok;
}

bool TAES::EncryptInit(const void* Key, quint32 KeySize) { return init(Key, KeySize, true); }
bool TAES::DecryptInit(const void* Key, quint32 KeySize) { return init(Key, KeySize, false); }
bool TAES::DoInit(const void* Key, quint32 KeySize, bool doEncrypt) { return init(Key, KeySize, doEncrypt); }

void TAES::run(const quint8* in, quint8* out, int bytes, bool doEncrypt)
{
    if (bytes <= 0)
        return;
    if (Initialized && fEncrypting != doEncrypt) {
        // The context holds the other direction's schedule: expand the kept key again.
        const TAESKey key = fKeyCopy;
        init(key.data(), KeyBits, doEncrypt);
    }
    int outl = 0;
    if (!Initialized || EVP_CipherUpdate(Context, out, &outl, in, bytes) != 1 || outl != bytes)
        std::memset(out, 0, size_t(bytes));
}

void TAES::Encrypt(TAESBlock& B) { run(B.data(), B.data(), 16, true); }
void TAES::Encrypt(const TAESBlock& BI, TAESBlock& BO) { run(BI.data(), BO.data(), 16, true); }
void TAES::Decrypt(TAESBlock& B) { run(B.data(), B.data(), 16, false); }
void TAES::Decrypt(const TAESBlock& BI, TAESBlock& BO) { run(BI.data(), BO.data(), 16, false); }

void TAES::DoBlocks(PAESBlock pIn, PAESBlock pOut, PAESBlock& oIn, PAESBlock& oOut, int Count, bool doEncrypt)
{
    if (Count > 0) {
        // One update per slice keeps each call below the int byte count.
        constexpr int kSlice = 1 << 20;   // blocks
        for (int done = 0; done < Count;) {
            const int n = std::min(kSlice, Count - done);
            run(pIn[done].data(), pOut[done].data(), n * 16, doEncrypt);
            done += n;
        }
        pIn += Count;
        pOut += Count;
    }
    oIn = pIn;
    oOut = pOut;
}

void TAES::DoBlocks(PAESBlock pIn, PAESBlock pOut, int Count, bool doEncrypt)
{
    PAESBlock i, o;
    DoBlocks(pIn, pOut, i, o, Count, doEncrypt);
}

void TAES::DoBlocksThread(PAESBlock& bIn, PAESBlock& bOut, int Count, bool doEncrypt)
{
    if (Count <= 0)
        return;
    if (kProcessorCount < 2 || Count < 32768) {
        DoBlocks(bIn, bOut, bIn, bOut, Count, doEncrypt);
        return;
    }
    const int n = std::min(kProcessorCount, 8);
    const int slice = Count / n;
    if (Initialized && fEncrypting != doEncrypt)
        init(TAESKey(fKeyCopy).data(), KeyBits, doEncrypt);   // each copy starts in the right direction
    std::vector<TAES> contexts(size_t(n), *this);
    std::vector<std::thread> threads;
    threads.reserve(size_t(n));
    for (int t = 0; t < n; ++t) {
        PAESBlock in = bIn + qintptr(t) * slice;
        PAESBlock out = bOut + qintptr(t) * slice;
        TAES* ctx = &contexts[size_t(t)];
        threads.emplace_back([ctx, in, out, slice, doEncrypt] { ctx->DoBlocks(in, out, slice, doEncrypt); });
    }
    const qintptr done = qintptr(n) * slice;
    DoBlocks(bIn + done, bOut + done, int(Count - done), doEncrypt);
    for (auto& th : threads)
        th.join();
    bIn += Count;
    bOut += Count;
}

// ---- TAESAbstract / TAESCBC ------------------------------------------------------

TAESAbstract::TAESAbstract(const void* aKey, quint32 aKeySize, const TAESBlock& aIV)
    : TAESAbstract("TAESAbstract", aKey, aKeySize, aIV)
{
}

TAESAbstract::TAESAbstract(const char* aClassName, const void* aKey, quint32 aKeySize, const TAESBlock& aIV)
{
    if (aKeySize != 128 && aKeySize != 192 && aKeySize != 256)
        throw ECryptError(QStringLiteral("%1.Create key size = %2; should be either 128, 192 or 256")
                              .arg(QLatin1String(aClassName))
                              .arg(aKeySize));
    fKeySize = aKeySize;
    fKeySizeBytes = aKeySize / 8;
    std::memcpy(fKey.data(), aKey, fKeySizeBytes);
    AES.IV = aIV;
    CV = aIV;
}

TAESAbstract::~TAESAbstract()
{
    OPENSSL_cleanse(fKey.data(), fKey.size());
    OPENSSL_cleanse(CV.data(), CV.size());
}

void TAESAbstract::Encrypt(const void* BufIn, void* BufOut, quint32 Count)
{
    fIn = static_cast<const quint8*>(BufIn);
    fOut = static_cast<quint8*>(BufOut);
    fCount = Count;
    CV = AES.IV;
}

void TAESAbstract::Decrypt(const void* BufIn, void* BufOut, quint32 Count)
{
    TAESAbstract::Encrypt(BufIn, BufOut, Count);
}

void TAESAbstract::PrepareEncrypt()
{
    if (!AES.EncryptInit(fKey.data(), fKeySize))
        throw ECryptError(QStringLiteral("AES engine initialization failure"));
}

void TAESAbstract::PrepareDecrypt()
{
    if (!AES.DecryptInit(fKey.data(), fKeySize))
        throw ECryptError(QStringLiteral("AES engine initialization failure"));
}

void TAESAbstract::XorTrailingBytes()
{
    const int rest = int(fCount % 16);
    if (rest == 0)
        return;
    AES.Encrypt(CV);
    XorBytesTo(fIn, fOut, CV.data(), rest);
}

QByteArray TAESAbstract::EncryptPKCS7(const QByteArray& Input)
{
    const int n = 16 - int(Input.size() % 16);
    QByteArray buf = Input;
    buf.append(QByteArray(n, char(n)));
    Encrypt(buf.constData(), buf.data(), quint32(buf.size()));
    return buf;
}

QByteArray TAESAbstract::DecryptPKCS7(const QByteArray& Input)
{
    if (Input.size() < 16 || Input.size() % 16 != 0)
        throw ECryptError(QStringLiteral("Invalid content"));
    QByteArray buf = Input;
    Decrypt(buf.constData(), buf.data(), quint32(buf.size()));
    const int n = quint8(buf.back());
    bool ok = n >= 1 && n <= 16;
    for (int i = 1; ok && i <= n; ++i)
        ok = quint8(buf[buf.size() - i]) == n;
    if (!ok)
        throw ECryptError(QStringLiteral("Invalid content"));
    buf.chop(n);
    return buf;
}

TAESCBC::TAESCBC(const void* aKey, quint32 aKeySize, const TAESBlock& aIV)
    : TAESAbstract("TAESCBC", aKey, aKeySize, aIV)
{
}

void TAESCBC::Encrypt(const void* BufIn, void* BufOut, quint32 Count)
{
    TAESAbstract::Encrypt(BufIn, BufOut, Count);
    PrepareEncrypt();
    TAESBlock block;
    for (quint32 i = 0; i < fCount / 16; ++i) {
        std::memcpy(block.data(), fIn, 16);
        XorBlock(block, CV);
        AES.Encrypt(block, CV);
        std::memcpy(fOut, CV.data(), 16);
        fIn += 16;
        fOut += 16;
    }
    XorTrailingBytes();
}

void TAESCBC::Decrypt(const void* BufIn, void* BufOut, quint32 Count)
{
    TAESAbstract::Decrypt(BufIn, BufOut, Count);
    if (fCount >= 16) {
        PrepareDecrypt();
        TAESBlock kept, plain;
        for (quint32 i = 0; i < fCount / 16; ++i) {
            std::memcpy(kept.data(), fIn, 16);
            AES.Decrypt(kept, plain);
            XorBlock(plain, CV);
            std::memcpy(fOut, plain.data(), 16);
            CV = kept;
            fIn += 16;
            fOut += 16;
        }
        OPENSSL_cleanse(plain.data(), plain.size());
    }
    if (fCount % 16) {
        PrepareEncrypt();
        XorTrailingBytes();
    }
}
