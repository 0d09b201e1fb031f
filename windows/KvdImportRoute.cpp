/*
 * Chooses between the sheet import and the large-file import from the file's size, Tag and bytes;
 * the result starts as unreadable and gains fields as the tests pass.
 */
#include "KvdImportRoute.h"

#include "StdToolsText.h"
#include "TTextDecoder.h"

#include <QFile>
#include <QFileInfo>

QString ImportTableName(const QString& FileName)
{
    // Only the last extension is cut: "Sales.2018.csv" becomes "sales2018".
    return RemoveSpaces(AlphaNumOnly(QFileInfo(FileName).completeBaseName().toLower()));
}

TImportRoute ImportRouteFor(const QString& FileName, int Tag)
{
    TImportRoute r;
    QFile f(FileName);
    if (!QFileInfo(FileName).isFile() || !f.open(QIODevice::ReadOnly) || f.size() == 0) return r;
    r.Readable = true;
    r.TableName = ImportTableName(FileName);
    // A file of exactly SheetImportMaxBytes already counts as large.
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
