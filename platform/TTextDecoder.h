#pragma once
// A text decoder that works in steps: a character split across two inputs is kept whole, and
// invalid input is reported, never replaced.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>

enum class TTextEncoding { UTF8, UTF16LE, UTF16BE, Windows1252, UTF7, ASCII };

class TTextDecoder {
public:
    // SkipBOM: a byte-order mark of UTF-8 or UTF-16 at the very start is dropped.
    explicit TTextDecoder(TTextEncoding Encoding, bool SkipBOM = true);
    ~TTextDecoder();
    TTextDecoder(const TTextDecoder&) = delete;
    TTextDecoder& operator=(const TTextDecoder&) = delete;

    // Appends the text of Bytes to Out; the bytes of an unfinished character wait for the next
    // call. Last: no more input follows, so an unfinished character is invalid. False once any
    // input was invalid (Out then holds at most the text before the fault).
    bool Decode(const QByteArray& Bytes, QString& Out, bool Last = false);
    // As Decode, but appends UTF-8, whole characters only; UTF-8 input is checked and copied as
    // it stands. One decoder takes either Decode or DecodeUtf8 calls, not both.
    bool DecodeUtf8(QByteArrayView Bytes, QByteArray& Out, bool Last = false);
    bool HasError() const { return fError; }
    TTextEncoding Encoding() const { return fEncoding; }

    // The whole of Data in one step; Ok false when it is invalid.
    static QString DecodeAll(const QByteArray& Data, TTextEncoding Encoding, bool* Ok = nullptr, bool SkipBOM = true);

private:
    struct TIconv;
    TTextEncoding fEncoding;
    bool fError = false;
    bool fAtStart;          // no character given out yet, a byte-order mark to skip
    QByteArray fPending;    // UTF-8 bytes of a character the input cut short
    struct TQt;
    std::unique_ptr<TQt> fQt;
    std::unique_ptr<TIconv> fIconv;
};

// The byte order of UTF-16 text without a byte-order mark, told by the NUL bytes of its first
// 64 KiB: UTF16LE when the odd bytes are all or nearly all NUL and the even ones (nearly) none,
// UTF16BE the other way round; UTF8 for a head with a mark or one that does not look so.
TTextEncoding UTF16ByNulBytes(QByteArrayView Head);
