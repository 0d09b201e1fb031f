#pragma once
// Query files: SQL text read in any of the encodings such files come in, written as UTF-8.
#include "StdCheckedWrite.h"

#include <QByteArray>
#include <QString>
#include <functional>

// Text with every CR LF, CR or LF as one CR LF.
QString CrLfText(const QString& Text);

// CrLfText outside string literals and quoted names: a line break inside one keeps its bytes.
QString CrLfOutsideLiterals(const QString& Text);

// A byte-order mark selects UTF-8 or UTF-16; without one, valid UTF-8 is UTF-8, anything
// else Windows-1252. Line ends outside literals become CR LF; one final line end is dropped.
QString DecodeQueryFile(const QByteArray& Data);
// UTF-8 without byte-order mark, every line outside literals ended by CR LF.
QByteArray EncodeQueryFile(const QString& Text);

// False with Error set when the file cannot be read or written, or holds a NUL character; a
// failed save leaves the old file as it was.
bool LoadQueryFile(const QString& FileName, QString& Text, QString& Error);
// The save refuses a file that Held says belongs to an open database.
bool SaveQueryFile(const QString& FileName, const QString& Text, QString& Error,
                   const TWriteHeldTest& Held = {});
