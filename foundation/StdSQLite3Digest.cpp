// SQL bodies of adler, md5, sha1, sha256, base64/base64dec and encode/decode.
#include "StdSQLite3Functions.h"
#include "StdSQLite3FuncArgs.h"
#include "StdCrypt.h"

#include <QBuffer>
#include <algorithm>

using namespace sqlfunc;

namespace {
// The product, 67108864, is computed in int and still fits there; a cap of 2 GiB or more written
// this way would overflow before it widened to qint64.
constexpr qint64 kMaxDecodedBytes = 64 * 1024 * 1024;
}

void SQLFuncAdler(sqlite3_context* Context, int, sqlite3_value** Args)
{
    // SQLite calls this body from C code, through which an exception must not unwind, so whatever
    // is thrown ends here as an SQL error on the context.
    try {
        const QByteArray bytes = Utf8Arg(Args[0]);
        // The start value makes sums chainable: a previous result of 4294967295 is read as the int
        // -1, and the cast restores 4294967295.
        const quint32 start = quint32(sqlite3_value_int(Args[1]));
        const quint32 sum = Adler32Update(start, bytes.constData(), int(bytes.size()));
        // The unsigned sum goes out as decimal text, so a value above 2147483647 does not turn
        // negative on its way to the caller.
        ResultText(Context, QString::number(sum));
    } catch (...) {
        ReportSQLFuncError(Context, QStringLiteral("Internal adler32() function error"));
    }
}

// Common body of the three hash functions: they differ only in the hex routine and in the text
// reported when something throws. It reads Args[0] and nothing else, so each of them needs at
// least one argument.
static void digestBody(sqlite3_context* Context, sqlite3_value** Args, QByteArray (*hex)(const QByteArray&),
                       const char* internalText)
{
    try {
        ResultText(Context, QString::fromLatin1(hex(Utf8Arg(Args[0]))));
    } catch (...) {
        ReportSQLFuncError(Context, QString::fromLatin1(internalText));
    }
}

void SQLFuncMD5(sqlite3_context* Context, int, sqlite3_value** Args)
{
    digestBody(Context, Args, MD5Hex, "Internal md5() function error");
}

void SQLFuncSHA1(sqlite3_context* Context, int, sqlite3_value** Args)
{
    digestBody(Context, Args, SHA1Hex, "Internal sha1() function error");
}

void SQLFuncSHA256(sqlite3_context* Context, int, sqlite3_value** Args)
{
    digestBody(Context, Args, SHA256Hex, "Internal sha256() function error");
}

// User data 0: base64, 1: base64dec.
void SQLFuncBase64(sqlite3_context* Context, int, sqlite3_value** Args)
{
    try {
        // Not const, because the QBuffer that serves as the encoder's source takes a pointer to a
        // modifiable array.
        QByteArray bytes = Utf8Arg(Args[0]);
        // One body serves two SQL functions; the number registered with each of them picks the
        // direction, and any value other than 0 decodes.
        if (UserData(Context) == 0) {
            QBuffer source(&bytes);
            source.open(QIODevice::ReadOnly);
            QByteArray text;
            Base64FromStream(source, 0, text);
            ResultText(Context, QString::fromLatin1(text));
            return;
        }
        QByteArray decoded;
        QBuffer dest(&decoded);
        dest.open(QIODevice::WriteOnly);
        // Malformed input ends as an SQL error, and whatever was decoded up to that point is
        // dropped with the local array.
        if (!Base64ToStream(bytes, dest)) {
            ReportSQLFuncError(Context, QStringLiteral("Invalid base64() format"));
            return;
        }
        dest.close();
        // The decoded bytes are read as UTF-8 and returned as text, so a payload that is not UTF-8
        // does not come back byte for byte.
        ResultText(Context, QString::fromUtf8(decoded));
    } catch (...) {
        ReportSQLFuncError(Context, QStringLiteral("Internal base64() function error"));
    }
}

// User data 0: encode, 1: decode.
void SQLFuncEncode(sqlite3_context* Context, int, sqlite3_value** Args)
{
    try {
        const QByteArray data = Utf8Arg(Args[0]);
        const QByteArray password = Utf8Arg(Args[1]);
        if (UserData(Context) == 0) {
            QByteArray envelope;
            // The envelope is read as Latin-1 below, which maps each byte to one character, so
            // encoding the data adds no conversion that could fail.
            EncodeStr(data, password, envelope);
            ResultText(Context, QString::fromLatin1(envelope));
            return;
        }
        // Decoded data may not grow past 64 MiB, nor past what the connection accepts as a
        // value: a small envelope in a foreign file must not inflate into gigabytes.
        const qint64 limit = std::min<qint64>(kMaxDecodedBytes,
                                              sqlite3_limit(sqlite3_context_db_handle(Context), SQLITE_LIMIT_LENGTH, -1));
        QByteArray decoded;
        // The limit is the smaller of the two bounds: 67108864 on a connection that accepts
        // 1000000000 bytes, 1000000 on one lowered to that. The -1 passed to sqlite3_limit only
        // reads the setting. Whatever makes DecodeStr return false gets the same message.
        if (!DecodeStr(data, decoded, password, limit)) {
            ReportSQLFuncError(Context, QStringLiteral("Invalid Encoder format"));
            return;
        }
        ResultText(Context, QString::fromUtf8(decoded));
    } catch (...) {
        ReportSQLFuncError(Context, QStringLiteral("Internal encode()/decode() function error"));
    }
}
