#include "KvdSaveTarget.h"

#include "StdSQLite3Header.h"

#include <QSaveFile>
#include <cerrno>
#include <cstring>
#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

namespace {
// A save file that starts writing its text to the disk while it is still being written,
// so the commit's sync waits only for the last part instead of the whole file.
class TWriteBackSaveFile : public QSaveFile {
public:
    using QSaveFile::QSaveFile;

protected:
    qint64 writeData(const char* Data, qint64 Len) override
    {
        const qint64 n = QSaveFile::writeData(Data, Len);
#ifdef Q_OS_LINUX
        if (n > 0 && (fUnsynced += n) >= WriteBackBytes) {
            fUnsynced = 0;
            // pages already on their way are skipped; a refusal only leaves the work to the sync
            const int saved = errno;
            if (const int fd = handle(); fd >= 0) sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
            errno = saved;
        }
#endif
        return n;
    }

private:
    static constexpr qint64 WriteBackBytes = 4 * 1024 * 1024;
    qint64 fUnsynced = 0;
};

// The system's text of the last failed call when the device gives none of its own.
QString systemError(const QFileDevice& f, int Errno)
{
    if (Errno != 0) return QString::fromLocal8Bit(std::strerror(Errno));
    return f.errorString();
}
}  // namespace

QString SaveTargetRefusal(const QString& FileName, const TDBFileHeld& Held)
{
    if (FileName.isEmpty() || !IsRegularOrNewFile(FileName))
        return QStringLiteral("Export failed: The target is not a regular file");
    if (Held && Held(FileName)) return QStringLiteral("Export failed: The target file belongs to an open database");
    return QString();
}

bool SaveThroughTarget(const QString& FileName, const TDBFileHeld& Held,
                       const std::function<bool(QIODevice& Out, QString& Error)>& Write, QString& Error)
{
    Error = SaveTargetRefusal(FileName, Held);
    if (!Error.isEmpty()) return false;
    // unbuffered: a write the system refuses fails at once and the commit then drops the file
    TWriteBackSaveFile f(FileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        Error = QStringLiteral("Export failed: ") + f.errorString();
        return false;
    }
    errno = 0;
    if (!Write(f, Error)) {
        if (Error.isEmpty()) Error = QStringLiteral("Write Error: ") + systemError(f, errno);
        f.cancelWriting();
        return false;
    }
    errno = 0;
    if (f.error() != QFileDevice::NoError || !f.commit()) {
        Error = QStringLiteral("Write Error: ") + systemError(f, errno);
        return false;
    }
    return true;
}

bool SaveBytesToTarget(const QString& FileName, const TDBFileHeld& Held, const QByteArray& Bytes, QString& Error)
{
    return SaveThroughTarget(
        FileName, Held,
        [&Bytes](QIODevice& Out, QString&) {
            errno = 0;
            return Out.write(Bytes) == Bytes.size();
        },
        Error);
}
