#include "KvdImportRoute.h"

#include "StdToolsText.h"
#include "TTextDecoder.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

QString ImportTableName(const QString& FileName)
{
    return RemoveSpaces(AlphaNumOnly(QFileInfo(FileName).completeBaseName().toLower()));
}

TImportRoute ImportRouteFor(const QString& FileName, int Tag)
{
    TImportRoute r;
    QFile f(FileName);
    if (!QFileInfo(FileName).isFile() || !f.open(QIODevice::ReadOnly) || f.size() == 0) return r;
    r.Readable = true;
    r.TableName = ImportTableName(FileName);
    if (f.size() < SheetImportMaxBytes && Tag == 0) {
        bool ok = false;
        const QByteArray data = f.readAll();
        const QString text = TTextDecoder::DecodeAll(data, TTextEncoding::UTF8, &ok);
        // UTF-16 of the common characters is valid UTF-8 with a NUL beside each one
        if (ok && data.size() == f.size() && UTF16ByNulBytes(data) == TTextEncoding::UTF8) r.Text = text;
    }
    r.ToSheet = !r.Text.isEmpty();
    return r;
}

TTextEncoding UTF16ByNulBytes(QByteArrayView Head)
{
    if (Head.startsWith("\xFF\xFE") || Head.startsWith("\xFE\xFF") || Head.startsWith("\xEF\xBB\xBF"))
        return TTextEncoding::UTF8;
    const qsizetype pairs = std::min<qsizetype>(Head.size(), 65536) / 2;
    qsizetype evenNul = 0, oddNul = 0;
    for (qsizetype i = 0; i < pairs; ++i) {
        evenNul += Head[2 * i] == '\0';
        oddNul += Head[2 * i + 1] == '\0';
    }
    // the high bytes: NUL for all but a few characters past U+00FF; the low bytes: NUL only for
    // a rare U+0000 or U+xx00
    const auto wide = [pairs](qsizetype High, qsizetype Low) { return High >= 2 && 4 * High >= 3 * pairs && 8 * Low < pairs; };
    if (wide(oddNul, evenNul)) return TTextEncoding::UTF16LE;
    if (wide(evenNul, oddNul)) return TTextEncoding::UTF16BE;
    return TTextEncoding::UTF8;
}
