/*
 * Turns the outcome of a checked file write into the message the caller shows. The save functions
 * go through one TCheckedTarget: a refusal known after construction returns before Replace is
 * called, and a failed Replace is explained by its own Error or, if that is empty, by the target's
 * refusal.
 */
#include "KvdSaveTarget.h"

#include <QIODevice>
#include <cerrno>

QString SaveTargetRefusal(const TCheckedTarget& Target)
{
    switch (Target.Refusal()) {
    case TWriteRefusal::None: return QString();
    case TWriteRefusal::Held: return QStringLiteral("Export failed: Error - The target file belongs to an open database");
    case TWriteRefusal::Create:
    case TWriteRefusal::System: return QStringLiteral("Export failed: Error - ") + Target.Error();
    default: return QStringLiteral("Export failed: Error - The target is not a regular file");
    }
}

QString SaveTargetRefusal(const QString& FileName, const TWriteHeldTest& Held)
{
    return SaveTargetRefusal(TCheckedTarget(FileName, Held));
}

bool SaveThroughTarget(const QString& FileName, const TWriteHeldTest& Held,
                       const std::function<bool(QIODevice& Out, QString& Error)>& Write, QString& Error)
{
    TCheckedTarget target(FileName, Held);
    Error = SaveTargetRefusal(target);
    if (!Error.isEmpty()) return false;
    if (target.Replace(Write, Error)) return true;
    // Error was empty before Replace, so text found here came from that call and is kept.
    if (!Error.isEmpty()) return false;
    // refused at the last look, the file not made, or a write the system refused
    Error = target.Refusal() == TWriteRefusal::System ? QStringLiteral("Write Error: ") + target.Error()
                                                      : SaveTargetRefusal(target);
    return false;
}

bool SaveBytesToTarget(const QString& FileName, const TWriteHeldTest& Held, const QByteArray& Bytes, QString& Error)
{
    return SaveThroughTarget(
        FileName, Held,
        [&Bytes](QIODevice& Out, QString&) {
            errno = 0;
            // A short write counts as failure. The lambda leaves its Error alone, so it adds no
            // message.
            return Out.write(Bytes) == Bytes.size();
        },
        Error);
}
