#pragma once
// The files the database window writes (exports, saves, query files): checked before they are
// opened, written through the checked write and kept only when everything was written.
#include "StdCheckedWrite.h"

#include <QByteArray>
#include <QString>
#include <functional>

class QIODevice;

// The refusal of a target ("Export failed: Error - The target is not a regular file", "Export
// failed: Error - The target file belongs to an open database"); empty when it may be written.
QString SaveTargetRefusal(const QString& FileName, const TWriteHeldTest& Held);
QString SaveTargetRefusal(const TCheckedTarget& Target);

// Writes FileName through the checked write: Write gets the device and answers whether all
// went well (its Error then says why not); the file is replaced only then, else it stays as
// it was. False with Error ("Export failed: ..." for a refused target, "Write Error: ..." for a
// write the system refused).
bool SaveThroughTarget(const QString& FileName, const TWriteHeldTest& Held,
                       const std::function<bool(QIODevice& Out, QString& Error)>& Write, QString& Error);
bool SaveBytesToTarget(const QString& FileName, const TWriteHeldTest& Held, const QByteArray& Bytes, QString& Error);
