// Digests, Adler-32, Base64 and the AES classes, called directly.
#include <gtest/gtest.h>
#include <QBuffer>
#include <cstring>
#include <vector>
#include "StdCrypt.h"

namespace {

QByteArray unhex(const char* h) { return QByteArray::fromHex(h); }

// The text must hold at least 32 hex digits, because 16 bytes are copied whatever its length.
TAESBlock block(const char* h)
{
    TAESBlock b{};
    const QByteArray bytes = unhex(h);
    std::memcpy(b.data(), bytes.constData(), 16);
    return b;
}

// The IV, key and plaintext are the published AES-CBC example vectors. The expected ciphertexts
// below depend on all three; kPlain is 64 bytes, four blocks.
const TAESBlock kIV = block("000102030405060708090a0b0c0d0e0f");
const char* const kKey256 = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";
const char* const kPlain = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                           "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";

// A stream that claims a size it never delivers, to reach the encoder's length check.
class HugeDevice : public QIODevice {
public:
    // One byte above the encoder's limit, without allocating that much data.
    qint64 size() const override { return qint64(kBase64MaxLen) + 1; }
    bool isSequential() const override { return false; }
protected:
    // Reads always fail, so an encoder that gets past the length check receives no bytes.
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64) override { return -1; }
};

} // namespace

TEST(StdCryptDigest, KnownAnswersAndContextReset)
{
    EXPECT_EQ(MD5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(MD5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(SHA1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(SHA256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    // Updates in pieces equal one update; Final leaves the context ready for the next message.
    TSHA256Context c;
    TSHA256Digest d1, d2;
    SHA256Init(c);
    SHA256Update(c, "a", 1);
    SHA256Update(c, "bc", 2);
    SHA256Final(c, d1);
    // No second SHA256Init is called here; the digest is right only if SHA256Final has reset the
    // context.
    SHA256Update(c, "abc", 3);
    SHA256Final(c, d2);
    QByteArray h1, h2;
    SHA256DigestToHex(d1, h1);
    SHA256DigestToHex(d2, h2);
    EXPECT_EQ(h1, SHA256Hex("abc"));
    EXPECT_EQ(h2, h1);
}

TEST(StdCryptDigest, ByteSwaps)
{
    EXPECT_EQ(ByteSwap32(0x11223344u), 0x44332211u);
    const quint32 src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    quint32 dst[8] = {};
    ByteSwap160(src, dst);
    EXPECT_EQ(dst[4], 0x05000000u);
    // ByteSwap160 converts five words, so the sixth keeps its zero.
    EXPECT_EQ(dst[5], 0u);
    ByteSwap256(src, dst);
    EXPECT_EQ(dst[7], 0x08000000u);
}

// The start value is also the running state, which is why a long input can be split. An empty
// piece returns the state unchanged.
TEST(StdCryptAdler, StartValuesAndLongRuns)
{
    const QByteArray x6000(6000, 'x');
    const QByteArray ff(100000, char(0xFF));   // worst case for the deferred reduction
    struct Case { QByteArray data; quint32 start; quint32 expected; };
    const Case cases[] = {
        {"abc", 1, 38600999u}, {"abc", 0, 38404390u}, {"", 1, 1u}, {"", 0, 0u},
        {x6000, 1, 497351959u}, {x6000, 0, 104135958u},
        // zlib's adler32 of 100000 bytes of 0xFF
        {ff, 1, 0x149A302Cu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Adler32Update(c.start, c.data.constData(), int(c.data.size())), c.expected)
            << c.data.left(8).constData() << " start " << c.start;
    // Continuing over two pieces equals one pass.
    const quint32 part = Adler32Update(1, x6000.constData(), 2500);
    EXPECT_EQ(Adler32Update(part, x6000.constData() + 2500, 3500), 497351959u);
    EXPECT_EQ(Adler32Update(12345, "abc", 0), 12345u);
}

// Decoding ends at the first '=' and ignores what follows. A single leftover character yields no
// byte. An invalid character returns false, but groups completed before it are already written, so
// "QUJD-_" fails and still leaves "ABC". A caller must not treat the output as empty after a
// failure.
TEST(StdCryptBase64, DecodeRules)
{
    struct Case { const char* text; bool ok; QByteArray bytes; };
    const Case cases[] = {
        {"QUJD", true, "ABC"}, {"QUI", true, "AB"}, {"QUI=xyz", true, "AB"}, {"QQ==", true, "A"},
        {"", true, ""}, {"Q", true, ""}, {"=", true, ""}, {"QUJDQUI", true, "ABCAB"},
        {"w6k=", true, "\xC3\xA9"}, {"+/+/", true, unhex("fbffbf")},
        {"QU JD", false, ""}, {"QUJD\n", false, "ABC"}, {"QUJD-_", false, "ABC"},
    };
    for (const Case& c : cases) {
        QByteArray out;
        QBuffer buf(&out);
        buf.open(QIODevice::WriteOnly);
        EXPECT_EQ(Base64ToStream(c.text, buf), c.ok) << c.text;
        EXPECT_EQ(out, c.bytes) << c.text;
    }
}

// Encoding starts at the device's current position. From 2 with a limit of 3 it takes "ABC" and
// stops at 5; a limit of 0 then takes the remaining "DE".
TEST(StdCryptBase64, EncodeFromPositionWithLimit)
{
    QByteArray data("xxABCDE");
    QBuffer buf(&data);
    buf.open(QIODevice::ReadOnly);
    buf.seek(2);
    QByteArray r;
    Base64FromStream(buf, 3, r);
    EXPECT_EQ(r, "QUJD");
    EXPECT_EQ(buf.pos(), 5);
    QString w;
    Base64FromStreamW(buf, 0, w);
    EXPECT_EQ(w, "REU=");

    HugeDevice huge;
    huge.open(QIODevice::ReadOnly);
    try {
        Base64FromStream(huge, kBase64MaxLen + 1, r);
        FAIL() << "no length error";
    } catch (const ECryptError& e) {
        // The limit is 536870911 groups of three bytes, which become 2147483644 characters, the
        // last multiple of four that fits a signed 32-bit length.
        EXPECT_EQ(e.Message, "Maximum Base64 encoder length (1610612733) exceeded");
    }
    // The default limit cuts instead of failing; the short read then gives nothing.
    EXPECT_NO_THROW(Base64FromStream(huge, 0, r));
}

// Encryption and decryption also work in place, with the same buffer as source and target. Each
// call begins again from the IV, so one object can process independent messages, but a message
// split over several calls would not chain.
TEST(StdCryptAES, CBCVectorsAllKeySizes)
{
    const QByteArray plain = unhex(kPlain);
    const QByteArray key = unhex(kKey256);
    TAESCBC aes(key.constData(), 256, kIV);
    // The copy shares its bytes with plain until data() detaches it, so plain stays intact for the
    // later comparisons.
    QByteArray buf = plain;
    aes.Encrypt(buf.constData(), buf.data(), quint32(buf.size()));
    EXPECT_EQ(buf.toHex(), "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
                           "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b");
    QByteArray again(plain.size(), 0);
    aes.Encrypt(plain.constData(), again.data(), quint32(plain.size()));
    EXPECT_EQ(again, buf) << "each call starts from the IV";
    aes.Decrypt(buf.constData(), buf.data(), quint32(buf.size()));
    EXPECT_EQ(buf, plain);
    aes.Decrypt(again.constData(), again.data(), quint32(again.size()));
    EXPECT_EQ(again, plain);

    struct Case { const char* key; quint32 bits; const char* cipher; };
    // The shorter keys are checked on the first block of the same plaintext and IV.
    const Case cases[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c", 128, "7649abac8119b246cee98e9b12e9197d"},
        {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b", 192, "4f021db243bc633d7178183a9fa071e8"},
    };
    for (const Case& c : cases) {
        const QByteArray k = unhex(c.key);
        TAESCBC a(k.constData(), c.bits, kIV);
        QByteArray b = plain.left(16);
        a.Encrypt(b.constData(), b.data(), 16);
        EXPECT_EQ(b.toHex(), c.cipher) << c.bits;
        EXPECT_EQ(a.KeySize(), c.bits);
    }
}

// Encrypt and Decrypt keep the length of their input, also when it is not a multiple of 16. For 20
// bytes the first block matches the known vector and the last 4 bytes follow a separate rule. The
// PKCS7 pair pads instead and so grows the data.
TEST(StdCryptAES, PartialBlockAndPKCS7)
{
    const QByteArray key = unhex(kKey256);
    const QByteArray plain = unhex(kPlain).left(20);
    QByteArray buf = plain;
    {
        TAESCBC aes(key.constData(), 256, kIV);
        aes.Encrypt(buf.constData(), buf.data(), 20);
    }
    EXPECT_EQ(buf.toHex(), "f58c4c04d6e5f1ba779eabfb5f7bfbd649025c31");
    {
        // A new object shows that the key and IV alone are enough to restore the data.
        TAESCBC fresh(key.constData(), 256, kIV);
        fresh.Decrypt(buf.constData(), buf.data(), 20);
    }
    EXPECT_EQ(buf, plain);

    // Fewer than 16 bytes: only the trailing-byte rule applies, both ways.
    QByteArray shortBuf = plain.left(5);
    TAESCBC aes(key.constData(), 256, kIV);
    aes.Encrypt(shortBuf.constData(), shortBuf.data(), 5);
    EXPECT_NE(shortBuf, plain.left(5));
    aes.Decrypt(shortBuf.constData(), shortBuf.data(), 5);
    EXPECT_EQ(shortBuf, plain.left(5));

    // Padding always adds at least one byte, so empty input becomes one full block and 16 bytes
    // become 32. This lets decryption find the original length.
    const QByteArray empty = aes.EncryptPKCS7("");
    EXPECT_EQ(empty.toHex(), "7e9248e5d829ca7593f0c549db2f5b8c");
    EXPECT_EQ(aes.DecryptPKCS7(empty), "");
    EXPECT_EQ(aes.DecryptPKCS7(aes.EncryptPKCS7("0123456789abcdef")), "0123456789abcdef");

    // Bad lengths and bad padding (a wrong key) are refused.
    const QByteArray other = unhex("2b7e151628aed2a6abf7158809cf4f3c2b7e151628aed2a6abf7158809cf4f3c");
    TAESCBC wrong(other.constData(), 256, kIV);
    const QByteArray sealed = aes.EncryptPKCS7("secret text");
    // Lengths 15 and 17 are not whole blocks, and empty input lacks even the padding block. The
    // sealed text has a valid length and fails only on its padding under the other key. Another
    // text or key could by chance decrypt to valid padding, roughly once in 256, so changing
    // either may break this case.
    const QByteArray bad[] = {QByteArray(15, 'x'), QByteArray(17, 'x'), QByteArray(), sealed};
    int i = 0;
    for (const QByteArray& input : bad) {
        try {
            wrong.DecryptPKCS7(input);
            ADD_FAILURE() << "case " << i << " accepted";
        } catch (const ECryptError& e) {
            EXPECT_EQ(e.Message, "Invalid content") << "case " << i;
        }
        ++i;
    }
}

TEST(StdCryptAES, KeySizeCheckAndThreadedBlocks)
{
    // The key has 64 bytes, enough to back the 512-bit size claimed below.
    const QByteArray key(64, 'k');
    try {
        TAESCBC aes(key.constData(), 512, kIV);
        FAIL() << "512-bit key accepted";
    } catch (const ECryptError& e) {
        EXPECT_EQ(e.Message, "TAESCBC.Create key size = 512; should be either 128, 192 or 256");
    }
    // Here a bad size is reported by the return value, not by an exception as in TAESCBC, and the
    // object stays uninitialized.
    TAES probe;
    EXPECT_FALSE(probe.EncryptInit(key.constData(), 64));
    EXPECT_FALSE(probe.Initialized);

    for (bool encrypt : {true, false}) {
        // The counts lie just below and at 32768, plus 98309 blocks, which do not divide evenly
        // among two or four threads.
        for (int count : {32767, 32768, 32768 * 3 + 5}) {
            std::vector<TAESBlock> in(static_cast<size_t>(count)), single(in.size()), threaded(in.size());
            for (int b = 0; b < count; ++b)
                for (int k = 0; k < 16; ++k)
                    in[size_t(b)][size_t(k)] = quint8(b * 31 + k * 7);
            TAES aes;
            ASSERT_TRUE(aes.DoInit(key.constData(), 256, encrypt));
            // The single-threaded result serves as the reference for the threaded one.
            aes.DoBlocks(in.data(), single.data(), count, encrypt);
            // DoBlocksThread advances both pointers past the last block, so it gets copies and the
            // vectors keep their own start addresses.
            PAESBlock pi = in.data(), po = threaded.data();
            aes.DoBlocksThread(pi, po, count, encrypt);
            EXPECT_EQ(pi, in.data() + count);
            EXPECT_EQ(po, threaded.data() + count);
            EXPECT_TRUE(single == threaded) << count << (encrypt ? " encrypt" : " decrypt");
            // Without this check, blocks copied through unchanged by both paths would pass as
            // equal.
            EXPECT_FALSE(single == in);
        }
    }
}
