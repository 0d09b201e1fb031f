// The envelope routines called directly: round trips, limits and DecodeToFile.
#include <gtest/gtest.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include "StdCrypt.h"
#include "testmain.h"

namespace {

// An unreadable file comes back as an empty array, so a caller comparing with expected text fails
// on a missing file too.
QByteArray readFile(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE returns from this helper only, not from the test that called it, and it needs a void
// function.
void writeFile(const QString& name, const QByteArray& data)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A text of about 300 KB: Debian's jquery.js when present, else generated lines.
QByteArray bigText()
{
    QByteArray text = readFile("/usr/share/javascript/jquery/jquery.js");
    if (text.size() > 200000)
        return text;
    text.clear();
    // The multiplier scatters the numbers so that lines differ: i = 1 gives x919 and i = 2 gives
    // x838.
    for (int i = 0; text.size() < 300000; ++i)
        text += "line " + QByteArray::number(i) + ": var x" + QByteArray::number(i * 7919 % 1000) + " = {};\r\n";
    return text;
}

} // namespace

TEST(StdCryptEnvelope, RandomBytesRoundTrip)
{
    // The fixed seed gives the same bytes on each run, so a failing length can be repeated.
    QRandomGenerator rng(20181231);
    const int lengths[] = {1, 15, 16, 17, 63, 64, 65, 200, 4096, 70001};
    for (const char* password : {"", "pw", "\xC3\xA9t\xC3\xA9\x01"}) {
        for (int len : lengths) {
            QByteArray data(len, Qt::Uninitialized);
            for (int i = 0; i < len; ++i)
                data[i] = char(rng.bounded(256));
            // A zero byte in the middle would expose code that treats the data as a C string; for
            // length 1 it is the whole content.
            data[len / 2] = 0;
            QByteArray env, back;
            EncodeStr(data, password, env);
            ASSERT_FALSE(env.isEmpty()) << len << " '" << password << "'";
            // The first character is a digit holding two flags: 2 for data over 64 bytes and 1 for
            // a password. So 64 bytes without a password give 0, and 65 bytes with "pw" give 3.
            const int flags = env[0] - '0';
            EXPECT_EQ(flags, (len > 64 ? 2 : 0) + (*password ? 1 : 0)) << len;
            EXPECT_TRUE(DecodeStr(env, back, password)) << len << " '" << password << "'";
            EXPECT_EQ(back, data) << len << " '" << password << "'";
        }
    }
}

TEST(StdCryptEnvelope, StreamLimitsSaltAndOutputCap)
{
    QByteArray data("xxabcdef");
    QBuffer src(&data);
    src.open(QIODevice::ReadOnly);
    // Encoding starts at the stream's position, not at its beginning: past "xx" and limited to 3
    // bytes, it takes "abc", whose Base64 text YWJj follows the flag digit.
    src.seek(2);
    QByteArray env;
    EncodeStream(src, "", 3, env);
    EXPECT_EQ(env, "0YWJj");
    src.seek(src.size());
    EncodeStream(src, "", 0, env);
    EXPECT_EQ(env, "");

    // The salt is part of the key: another salt does not read the envelope.
    EXPECT_EQ(EnvelopeSalt(), QByteArray("ZephyrQuoltWinks!"));
    QByteArray out;
    SetEnvelopeSalt("another salt");
    EXPECT_FALSE(DecodeStr("1ULbML+f/bTLFqpMdy6g2cw==", out, "pw"));
    EncodeStr("abc", "pw", env);
    EXPECT_TRUE(DecodeStr(env, out, "pw"));
    // The salt is shared by the envelope routines, so it must be put back before the fixed
    // envelope below, and later tests in this process, can be read.
    SetEnvelopeSalt(kDefaultEnvelopeSalt);
    EXPECT_TRUE(DecodeStr("1ULbML+f/bTLFqpMdy6g2cw==", out, "pw"));
    EXPECT_EQ(out, "abc");

    // A small envelope of a large text stops at the output cap.
    const QByteArray zeros(5000000, '\0');
    EncodeStr(zeros, "", env);
    ASSERT_LT(env.size(), 10000);
    // The cap is inclusive: one byte below the real size fails, the exact size passes.
    EXPECT_FALSE(DecodeStr(env, out, "", 4999999));
    EXPECT_TRUE(DecodeStr(env, out, "", 5000000));
    EXPECT_EQ(out, zeros);
    EXPECT_FALSE(DecodeStr("0YWJj", out, "", 2));
}

TEST(StdCryptEnvelope, DecodeToFileWritesOnlyOnSuccess)
{
    const QString dir = NewTestFolder("envelope");
    EXPECT_FALSE(DecodeToFile("0YWJj", "", ""));
    EXPECT_TRUE(QDir(dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

    const QString empty = dir + "/empty.txt";
    // A lone flag digit is a valid envelope of no data, so the file is created with size 0, while
    // the empty text in the list below is refused.
    EXPECT_TRUE(DecodeToFile("0", empty, ""));
    EXPECT_TRUE(QFileInfo::exists(empty));
    EXPECT_EQ(QFileInfo(empty).size(), 0);

    const QString existing = dir + "/existing.txt";
    writeFile(existing, "keep me");
    // The third entry opens with "pw" in the salt test, so here only the password makes it fail.
    const char* bad[] = {"0QU JD", "2bm90emxpYg==", "1ULbML+f/bTLFqpMdy6g2cw==", ""};
    for (const char* env : bad) {
        EXPECT_FALSE(DecodeToFile(env, existing, "wrong")) << env;
        EXPECT_EQ(readFile(existing), "keep me") << env;
    }
    EXPECT_FALSE(DecodeToFile("0YWJj", dir + "/missing/folder/x.txt", ""));
    // The two entries are empty.txt and existing.txt; a leftover temporary file or a created
    // "missing" folder would raise the count.
    EXPECT_EQ(QDir(dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 2) << "no stray files";

    const QByteArray text = bigText();
    for (const char* password : {"", "pw"}) {
        QByteArray env;
        EncodeStr(text, password, env);
        ASSERT_FALSE(env.isEmpty());
        EXPECT_TRUE(DecodeToFile(env, existing, password));
        EXPECT_EQ(readFile(existing), text) << "'" << password << "'";
    }
}
