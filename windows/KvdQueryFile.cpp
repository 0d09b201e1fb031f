/*
 * Turns the bytes of an SQL file into editor text and back. Loading reads the bytes, picks an
 * encoding, brings line breaks to CR LF and tests the result for NUL before the caller's text is
 * touched. Saving brings the breaks to CR LF again and hands UTF-8 bytes to the checked write.
 * Both directions share one walk over the SQL tokens that copies literals unchanged.
 */
#include "KvdQueryFile.h"

#include "KSqlLex.h"
#include "KvdSaveTarget.h"
#include "StdSQLite3.h"
#include "StdSQLite3Header.h"
#include "TTextDecoder.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringConverter>
#include <QStringDecoder>

namespace {
QString decodeText(const QByteArray& Data)
{
    if (Data.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(Data.mid(3));
    if (Data.startsWith("\xFF\xFE")) return QStringDecoder(QStringConverter::Utf16LE).decode(Data.mid(2));
    if (Data.startsWith("\xFE\xFF")) return QStringDecoder(QStringConverter::Utf16BE).decode(Data.mid(2));
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString t = utf8.decode(Data);
    if (!utf8.hasError()) return t;
    // A byte such as E9 followed by an ASCII letter is not valid UTF-8, so a text holding it is
    // decoded again here, where E9 is an accented e.
    return TTextDecoder::DecodeAll(Data, TTextEncoding::Windows1252);
}
}  // namespace

QString CrLfText(const QString& Text)
{
    QString t = Text;
    // The pairs must go first: if lone CRs were replaced before them, one CR LF would end up as
    // two line breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

QString CrLfOutsideLiterals(const QString& Text)
{
    QString out;
    out.reserve(Text.size() + Text.size() / 16);
    qsizetype plain = 0;   // start of the text not yet copied
    for (const TSqlTok& t : SqlLex(Text)) {
        if (t.Kind != TSqlTokKind::String && t.Kind != TSqlTokKind::QuotedName && t.Kind != TSqlTokKind::Blob)
            continue;
        out += CrLfText(Text.mid(plain, t.Pos - plain));
        out += QStringView(Text).mid(t.Pos, t.Len);
        plain = t.Pos + t.Len;
    }
    out += CrLfText(Text.mid(plain));
    return out;
}

QString DecodeQueryFile(const QByteArray& Data)
{
    QString t = CrLfOutsideLiterals(decodeText(Data));
    // This is the line end that EncodeQueryFile adds: "a" is written as "a" plus CR LF and read
    // back as "a".
    if (t.endsWith(QStringLiteral("\r\n"))) t.chop(2);
    return t;
}

QByteArray EncodeQueryFile(const QString& Text)
{
    QString t = CrLfOutsideLiterals(Text);
    if (!t.isEmpty() && !t.endsWith(QStringLiteral("\r\n"))) t += QStringLiteral("\r\n");
    return t.toUtf8();
}

bool LoadQueryFile(const QString& FileName, QString& Text, QString& Error)
{
    Error.clear();
    if (QFileInfo::exists(FileName) && !IsRegularOrNewFile(FileName)) {
        Error = QStringLiteral("Not a regular file");
        return false;
    }
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly)) {
        Error = f.errorString();
        return false;
    }
    const QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        Error = f.errorString();
        return false;
    }
    const QString text = DecodeQueryFile(data);
    // The decoded text is tested, not the bytes, because UTF-16 has zero bytes in plain letters:
    // "A" is 41 00.
    Error = SQLNulError(text);
    if (!Error.isEmpty()) return false;
    Text = text;
    return true;
}

bool SaveQueryFile(const QString& FileName, const QString& Text, QString& Error,
                   const TWriteHeldTest& Held)
{
    return SaveBytesToTarget(FileName, Held, EncodeQueryFile(Text), Error);
}
