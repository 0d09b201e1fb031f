#include "KvdSaveTarget.h"

#include "StdSQLite3Header.h"

#include <QFile>
#include <QSaveFile>
#include <QThreadPool>
#include <cerrno>
#include <cstring>
#include <utility>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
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

// The file a commit replaces, held open so that the commit's rename only unlinks it: freeing
// its pages and blocks (tens of milliseconds for a large file, more while it is still being
// written back) happens when the hold is let go, which after a commit is on a pool thread.
class TReplacedFileHold {
public:
    explicit TReplacedFileHold(const QString& FileName)
    {
#ifdef Q_OS_UNIX
        fFd = ::open(QFile::encodeName(FileName).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
#else
        Q_UNUSED(FileName);
#endif
    }
    ~TReplacedFileHold()
    {
#ifdef Q_OS_UNIX
        if (fFd >= 0) ::close(fFd);
#endif
    }
    TReplacedFileHold(const TReplacedFileHold&) = delete;
    TReplacedFileHold& operator=(const TReplacedFileHold&) = delete;
    // The file is no longer linked: its release leaves the calling thread.
    void ReleaseElsewhere()
    {
#ifdef Q_OS_UNIX
        if (fFd < 0) return;
        QThreadPool::globalInstance()->start([fd = std::exchange(fFd, -1)] { ::close(fd); });
#endif
    }

private:
    int fFd = -1;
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
    TReplacedFileHold replaced(FileName);
    errno = 0;
    if (f.error() != QFileDevice::NoError || !f.commit()) {
        Error = QStringLiteral("Write Error: ") + systemError(f, errno);
        return false;
    }
    replaced.ReleaseElsewhere();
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
