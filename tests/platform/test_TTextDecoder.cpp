// The step-wise text decoder: characters split across inputs, invalid input, the encodings.
#include "TTextDecoder.h"

#include <gtest/gtest.h>

namespace {
const QString Sample = QString::fromUtf8("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");   // a é € 😀 z

QByteArray utf16(const QString& S, bool BigEndian)
{
    QByteArray b;
    for (QChar c : S) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        b += BigEndian ? QByteArray{&hi, 1} + QByteArray{&lo, 1} : QByteArray{&lo, 1} + QByteArray{&hi, 1};
    }
    return b;
}

// Decodes Data cut in two at every position, into UTF-16 and into UTF-8; each cut must give Want.
void expectEverySplit(const QByteArray& Data, TTextEncoding E, const QString& Want)
{
    for (qsizetype cut = 0; cut <= Data.size(); ++cut) {
        TTextDecoder d(E);
        QString out;
        ASSERT_TRUE(d.Decode(Data.left(cut), out)) << "cut " << cut;
        ASSERT_TRUE(d.Decode(Data.mid(cut), out, true)) << "cut " << cut;
        EXPECT_EQ(out, Want) << "cut " << cut;
        TTextDecoder d8(E);
        QByteArray out8;
        ASSERT_TRUE(d8.DecodeUtf8(Data.left(cut), out8)) << "cut " << cut;
        ASSERT_TRUE(d8.DecodeUtf8(Data.mid(cut), out8, true)) << "cut " << cut;
        EXPECT_EQ(out8, Want.toUtf8()) << "cut " << cut;
    }
}
}  // namespace

TEST(TextDecoder, CharactersSplitAcrossInputsStayWhole)
{
    const QByteArray bomLE("\xFF\xFE", 2), bomBE("\xFE\xFF", 2);
    expectEverySplit(Sample.toUtf8(), TTextEncoding::UTF8, Sample);
    expectEverySplit("\xEF\xBB\xBF" + Sample.toUtf8(), TTextEncoding::UTF8, Sample);
    expectEverySplit(bomLE + utf16(Sample, false), TTextEncoding::UTF16LE, Sample);
    expectEverySplit(bomBE + utf16(Sample, true), TTextEncoding::UTF16BE, Sample);
    // UTF-7 as iconv writes it: a base64 run for é, € and 😀
    expectEverySplit("a+AOkgrNg93gA-z", TTextEncoding::UTF7, Sample);
    expectEverySplit("Hi Mom -+Jjo--!", TTextEncoding::UTF7, QString::fromUtf8("Hi Mom -\xE2\x98\xBA-!"));
    expectEverySplit("plain ASCII", TTextEncoding::ASCII, "plain ASCII");
}

TEST(TextDecoder, Windows1252KeepsItsOpenBytesAsLatin1)
{
    bool ok = false;
    const QString t = TTextDecoder::DecodeAll(QByteArray("\x80\x81\x8D\x8F\x90\x9D\xE9\x9F", 8),
                                              TTextEncoding::Windows1252, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(t, QString::fromUtf8("\xE2\x82\xAC") + QChar(0x81) + QChar(0x8D) + QChar(0x8F) + QChar(0x90) +
                     QChar(0x9D) + QChar(0xE9) + QChar(0x178));
}

TEST(TextDecoder, InvalidInputIsReportedNotReplaced)
{
    struct Case {
        TTextEncoding E;
        QByteArray Data;
    };
    const Case cases[] = {
        {TTextEncoding::UTF8, QByteArray("ab\xE9z", 4)},         // a lone lead byte
        {TTextEncoding::UTF8, QByteArray("ab\xE2\x82", 4)},      // cut at the very end
        {TTextEncoding::UTF8, QByteArray("\xED\xA0\x80", 3)},    // an encoded surrogate
        {TTextEncoding::UTF8, QByteArray("\xC0\x80", 2)},        // overlong forms
        {TTextEncoding::UTF8, QByteArray("\xE0\x9F\xBF", 3)},
        {TTextEncoding::UTF8, QByteArray("\xF4\x90\x80\x80", 4)},  // past U+10FFFF
        {TTextEncoding::UTF8, QByteArray("a\x80", 2)},            // a stray continuation byte
        {TTextEncoding::UTF8, QByteArray("\xE2\x82z", 3)},       // a lead cut by a plain byte
        {TTextEncoding::UTF16LE, QByteArray("a\0b", 3)},         // an odd byte at the end
        {TTextEncoding::UTF16LE, QByteArray("\x00\xDC" "a\0", 4)},  // a lone low surrogate
        {TTextEncoding::ASCII, QByteArray("ab\x80", 3)},
        {TTextEncoding::UTF7, QByteArray("a+\x80", 3)},
    };
    for (const Case& c : cases) {
        bool ok = true;
        const QString t = TTextDecoder::DecodeAll(c.Data, c.E, &ok);
        EXPECT_FALSE(ok) << c.Data.toHex().constData();
        EXPECT_FALSE(t.contains(QChar::ReplacementCharacter)) << c.Data.toHex().constData();
        // the same fault found by the UTF-8 road, byte by byte too
        TTextDecoder d8(c.E);
        QByteArray out8;
        bool ok8 = true;
        for (qsizetype i = 0; i < c.Data.size(); ++i) ok8 = d8.DecodeUtf8(c.Data.mid(i, 1), out8, i + 1 == c.Data.size()) && ok8;
        EXPECT_FALSE(ok8) << c.Data.toHex().constData();
    }
    // once invalid, the decoder stays so
    TTextDecoder d(TTextEncoding::UTF8);
    QString out;
    EXPECT_FALSE(d.Decode(QByteArray("\xFF", 1), out));
    EXPECT_FALSE(d.Decode("ok", out, true));
    EXPECT_TRUE(d.HasError());
}

TEST(TextDecoder, ByteOrderMarkSkippedOnlyAtTheStartAndOnRequest)
{
    const QByteArray bom("\xEF\xBB\xBF", 3);
    EXPECT_EQ(TTextDecoder::DecodeAll(bom + "x" + bom, TTextEncoding::UTF8), QString("x") + QChar(0xFEFF));
    EXPECT_EQ(TTextDecoder::DecodeAll(bom + "x", TTextEncoding::UTF8, nullptr, false), QChar(0xFEFF) + QString("x"));
}
