#pragma once
// The import command's rule: which import a chosen file goes to, its text and the proposed name.
#include "TTextDecoder.h"

#include <QByteArrayView>
#include <QString>

// Files below this size, chosen with Tag 0, go to the sheet import.
constexpr qint64 SheetImportMaxBytes = 6291456;

struct TImportRoute {
    bool Readable = false;   // false: the file could not be opened or is empty
    bool ToSheet = false;    // the sheet import with Text; else the large-file import
    QString Text;
    QString TableName;
};

// The route for FileName chosen with the command's Tag (-1 when the sender has none). A small
// file is read whole and must be valid UTF-8 (a byte-order mark skipped) that does not look like
// UTF-16 to go to the sheet.
TImportRoute ImportRouteFor(const QString& FileName, int Tag);
// The file name without folder and extension, lower-cased, letters and digits only.
QString ImportTableName(const QString& FileName);
