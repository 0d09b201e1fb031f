#pragma once
// The files the database window writes (exports, saves, query files): checked before they are
// opened, written through a save file and kept only when everything was written.
#include <QByteArray>
#include <QString>
#include <functional>

class QIODevice;

// Whether a file belongs to an open database (its main file, an attached file or a sidecar).
using TDBFileHeld = std::function<bool(const QString& FileName)>;

// The refusal of a target: not a regular or new file, or held by an open database; empty when
// it may be written.
QString SaveTargetRefusal(const QString& FileName, const TDBFileHeld& Held);

// Writes FileName through QSaveFile: Write gets the device and answers whether all went well
// (its Error then says why not); the file is replaced only then, else it stays as it was.
// False with Error ("Export failed: ..." for a refused target, "Write Error: ..." for a write
// the system refused).
bool SaveThroughTarget(const QString& FileName, const TDBFileHeld& Held,
                       const std::function<bool(QIODevice& Out, QString& Error)>& Write, QString& Error);
bool SaveBytesToTarget(const QString& FileName, const TDBFileHeld& Held, const QByteArray& Bytes, QString& Error);
