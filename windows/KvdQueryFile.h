#pragma once
// Query files: SQL text read in any of the encodings such files come in, written as UTF-8.
#include <QByteArray>
#include <QString>

// Text with every CR LF, CR or LF as one CR LF.
QString CrLfText(const QString& Text);

// A byte-order mark selects UTF-8 or UTF-16; without one, valid UTF-8 is UTF-8, anything
// else Windows-1252. Line ends become CR LF; one final line end is dropped.
QString DecodeQueryFile(const QByteArray& Data);
// UTF-8 without byte-order mark, every line ended by CR LF.
QByteArray EncodeQueryFile(const QString& Text);

// False with Error set when the file cannot be read or written; a failed save leaves no
// partial file behind.
bool LoadQueryFile(const QString& FileName, QString& Text, QString& Error);
bool SaveQueryFile(const QString& FileName, const QString& Text, QString& Error);
