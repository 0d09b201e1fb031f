// adler, md5, sha1, sha256, base64, base64dec, encode and decode through a connection.
#include <gtest/gtest.h>
#include "SqlFuncConnection.h"
#include "StdCrypt.h"

namespace {
struct Case {
    QString sql;
    QString expected;   // "error: DB Error: ..." for a failing statement
};

// The range is half-open, and a failed comparison does not stop the remaining cases.
void runCases(SqlFuncConnection& db, const Case* begin, const Case* end)
{
    for (const Case* c = begin; c != end; ++c)
        EXPECT_EQ(db.Value(c->sql), c->expected) << c->sql.toStdString();
}
} // namespace

// Adler-32 keeps two sums, the second in the high 16 bits. For 'abc' from 1 the low sum is
// 1+97+98+99 = 295 and the high one 98+196+295 = 589, so the result is 589*65536+295 = 38600999. A
// NULL start counts as 0, and -1 as all 32 bits set.
TEST(SQLFuncDigest, DigestsAdlerAndBase64)
{
    SqlFuncConnection db;
    const QString md5Empty = "d41d8cd98f00b204e9800998ecf8427e";
    // Text is hashed as its UTF-8 bytes, NULL as empty text, and a blob only up to its first zero
    // byte, so x'610062' equals 'a'. Decoded bytes that are not valid UTF-8, such as the single
    // byte FF, come back as U+FFFD.
    const Case cases[] = {
        {"SELECT md5('')", md5Empty},
        {"SELECT md5('abc')", "900150983cd24fb0d6963f7d28e17f72"},
        {"SELECT sha1('abc')", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"SELECT sha256('abc')", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"SELECT md5(NULL)", md5Empty},
        {"SELECT md5(123) = md5('123')", "1"},
        {"SELECT md5(x'610062') = md5('a')", "1"},
        {"SELECT md5('é') = '" + QString::fromLatin1(MD5Hex("\xC3\xA9")) + "'", "1"},
        {"SELECT adler('abc',1)", "38600999"},
        {"SELECT adler('abc',0)", "38404390"},
        {"SELECT adler('',1)", "1"},
        {"SELECT adler('',0)", "0"},
        {"SELECT adler('abc',NULL)", "38404390"},
        {"SELECT adler(printf('%.*c',6000,'x'),1)", "497351959"},
        {"SELECT adler(printf('%.*c',6000,'x'),0)", "104135958"},
        {"SELECT adler('abc',-1)", QString::number(Adler32Update(0xFFFFFFFFu, "abc", 3))},
        {"SELECT base64('ABC')", "QUJD"},
        {"SELECT base64('AB')", "QUI="},
        {"SELECT base64('A')", "QQ=="},
        {"SELECT base64('')", ""},
        {"SELECT base64(NULL)", ""},
        {"SELECT base64('é')", "w6k="},
        {"SELECT base64dec('QUJD')", "ABC"},
        {"SELECT base64dec('QUI')", "AB"},
        {"SELECT base64dec('QUI=xyz')", "AB"},
        {"SELECT base64dec('')", ""},
        {"SELECT base64dec('w6k=')", "é"},
        {"SELECT base64dec('/w==')", QString(QChar(0xFFFD))},
        {"SELECT base64dec('QU JD')", "error: DB Error: Invalid base64() format"},
        {"SELECT base64dec('QUJD' || char(10))", "error: DB Error: Invalid base64() format"},
        {"SELECT typeof(md5(1)) || typeof(adler('',1)) || typeof(base64('')) || typeof(base64dec(''))",
         "texttexttexttext"},
    };
    runCases(db, std::begin(cases), std::end(cases));
}

// An envelope is one marker character followed by Base64. In the marker, bit 0 means encrypted and
// bit 1 compressed, so '0' to '3' cover the four combinations. Compression starts above 64 bytes
// in these cases: 64 letters stay plain, 65 are deflated. Empty input gives an empty string
// without a marker.
TEST(SQLFuncEnvelope, KnownEnvelopesAndRoundTrips)
{
    SqlFuncConnection db;
    const QString a64(64, 'a'), a65(65, 'a');
    // Encryption pads to whole 16-byte blocks and adds a full block when the data already fills
    // one. So 15 characters make 16 bytes and 24 Base64 characters, while 16 characters make 32
    // bytes and 44. Compressed envelopes are matched in full only when decoding, because deflate
    // output may differ between zlib builds.
    const Case cases[] = {
        {"SELECT encode('abc',NULL)", "0YWJj"},
        {"SELECT encode('abc','pw')", "1ULbML+f/bTLFqpMdy6g2cw=="},
        {"SELECT encode('0123456789abcde','pw')", "132NIGOPDItB2bLttTk/afg=="},
        {"SELECT encode('0123456789abcdef','pw')", "1keVY/AUCcjlWjEh8ZS4qAZHvdfHmyvc9S5rs0fB4yXg="},
        {"SELECT encode('',NULL)", ""},
        {"SELECT encode(NULL,NULL)", ""},
        {"SELECT decode('0YWJj',NULL)", "abc"},
        {"SELECT decode('1ULbML+f/bTLFqpMdy6g2cw==','pw')", "abc"},
        {"SELECT decode('2eJxLTKQQAAAtLxii',NULL)", a65},
        {"SELECT decode('3eAhupx0AegpnG2pFu6LJPw==','pw')", a65},
        {"SELECT typeof(encode('a','b')) || typeof(decode('0YWJj',NULL))", "texttext"},
    };
    runCases(db, std::begin(cases), std::end(cases));

    // A length of -1 leaves the size unchecked.
    struct Shape { QString data; const char* password; QString prefix; int length; };
    // 64 plain bytes take 88 Base64 characters plus the marker, 89. Encrypted they are padded to
    // 80 bytes, which take 108 plus the marker. The prefix "2eJ" is the marker and the start of a
    // zlib header.
    const Shape shapes[] = {
        {a64, nullptr, "0", 89}, {a65, nullptr, "2eJ", -1}, {a65, "pw", "3", -1},
        {a64, "pw", "1", 1 + 108}, {"héllo wörld ✓", "pässwörd", "1", -1},
        {QString(3000, QChar(0x263A)), "x", "3", -1},
    };
    for (const Shape& s : shapes) {
        const QString pw = s.password ? "'" + QString::fromUtf8(s.password) + "'" : "NULL";
        // Data and password go into the SQL unescaped, so no shape may contain a single quote.
        ASSERT_TRUE(db.Run("SELECT encode('" + s.data + "'," + pw + ")")) << db.LastError;
        // The envelope is copied because the decode below overwrites db.Text.
        const QString env = db.Text;
        EXPECT_TRUE(env.startsWith(s.prefix)) << env.toStdString();
        if (s.length >= 0) {
            EXPECT_EQ(env.size(), s.length) << s.data.toStdString();
        }
        EXPECT_EQ(db.Value("SELECT decode('" + env + "'," + pw + ")"), s.data) << env.toStdString();
    }
}

// Each refusal gives the same message, whether the Base64, the zlib stream, the padding or the
// password is at fault. A lone marker without data is refused as well. 'Y' is 0x59, whose lowest
// bit is set, so it asks for a password.
TEST(SQLFuncEnvelope, RefusedEnvelopes)
{
    SqlFuncConnection db;
    const QString invalid = "error: DB Error: Invalid Encoder format";
    const Case cases[] = {
        {"SELECT decode('',NULL)", invalid},
        {"SELECT decode('0QU JD',NULL)", invalid},
        {"SELECT decode('0',NULL)", invalid},
        {"SELECT decode('2bm90emxpYg==',NULL)", invalid},            // not a zlib stream
        {"SELECT decode('2eJxLTKQQAAAtLxi',NULL)", invalid},          // truncated zlib stream
        {"SELECT decode('1ULbML+f/bTLFqpMdy6g2cw==','')", invalid},   // encrypted, no password
        {"SELECT decode('1ULbML+f/bTLFqpMdy6g2cw==',NULL)", invalid},
        {"SELECT decode('YWJj',NULL)", invalid},                      // 'Y' has the encryption bit
        {"SELECT decode('1ULbML+f/bTLFqpMdy6g2cw==','wrong23')", invalid},   // last byte 6, the rest not
        {"SELECT decode('3eAhupx0AegpnG2pFu6LJPw==','px')", invalid},
        {"SELECT decode('3eAhupx0AegpnG2pFu6LJPw==','')", invalid},
        {"SELECT decode('1ULbML+f/bTLFqpMdy6g2c',NULL)", invalid},    // not whole blocks
    };
    runCases(db, std::begin(cases), std::end(cases));

    // Inflation stops at the connection's length limit.
    ASSERT_TRUE(db.Run("SELECT encode(printf('%.*c',2000,'x'),NULL)"));
    const QString env = db.Text;
    EXPECT_EQ(db.Value("SELECT length(decode('" + env + "',NULL))"), "2000");
    // The limit is lowered only now, since building the 2000 characters above would fail under it.
    // The envelope itself is short enough to pass, so only its inflated size breaks the limit.
    sqlite3_limit(db.Handle(), SQLITE_LIMIT_LENGTH, 1000);
    EXPECT_EQ(db.Value("SELECT decode('" + env + "',NULL)"), invalid);
}

TEST(SQLFuncEnvelope, DecodedDataStopsAt64MiB)
{
    // 87 KB of envelope that inflates to one byte over the cap, below the connection's limit
    SqlFuncConnection db;
    QByteArray envelope;
    // The encoder is called directly, which avoids creating the 64 MiB text inside SQLite.
    EncodeStr(QByteArray(64 * 1024 * 1024 + 1, 'a'), QByteArray(), envelope);
    ASSERT_LT(envelope.size(), 100000);
    // A limit of -1 only reads the current value. This check and the one before show that neither
    // the statement's size nor the connection's limit causes the refusal below.
    ASSERT_GT(sqlite3_limit(db.Handle(), SQLITE_LIMIT_LENGTH, -1), 64 * 1024 * 1024);
    EXPECT_EQ(db.Value("SELECT decode('" + QString::fromLatin1(envelope) + "',NULL)"),
              "error: DB Error: Invalid Encoder format");
}
