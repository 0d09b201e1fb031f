#include "KvdScriptRead.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A change time younger than this when the stamp was taken may not move on a later change:
// some kernels take file times from a coarse clock, and FAT keeps them to two seconds.
constexpr qint64 kTrustedAgeNs = 2'000'000'000;

qint64 Ns(const timespec& T) { return qint64(T.tv_sec) * 1'000'000'000 + T.tv_nsec; }

qint64 NowNs()
{
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return Ns(t) + ScriptReadWatch().ClockAhead;
}

TFileStamp StampOf(const struct stat& St, qint64 Taken)
{
    TFileStamp s;
    s.Dev = quint64(St.st_dev);
    s.Ino = quint64(St.st_ino);
    s.Size = qint64(St.st_size);
    s.MTime = Ns(St.st_mtim);
    s.CTime = Ns(St.st_ctim);
    s.Taken = Taken;
    return s;
}

// Counts the bytes the system gave.
class TCountedFile : public QFile {
protected:
    qint64 readData(char* Data, qint64 Len) override
    {
        const qint64 n = QFile::readData(Data, Len);
        if (n > 0) ScriptReadWatch().BytesRead += n;
        return n;
    }
};

}  // namespace

bool TFileStamp::same(const TFileStamp& Other) const
{
    return known() && Other.known() && Dev == Other.Dev && Ino == Other.Ino && Size == Other.Size &&
           MTime == Other.MTime && CTime == Other.CTime;
}

bool TFileStamp::unchangedSince(const TFileStamp& Other) const
{
    return same(Other) && Other.Taken - Other.CTime >= kTrustedAgeNs;
}

TFileStamp StampOfDescriptor(int Fd)
{
    const qint64 taken = NowNs();
    struct stat st;
    return Fd >= 0 && ::fstat(Fd, &st) == 0 ? StampOf(st, taken) : TFileStamp();
}

TScriptReadWatch& ScriptReadWatch()
{
    static TScriptReadWatch w;
    return w;
}

TScriptFileRead::TScriptFileRead(const QString& FileName)
{
    const QByteArray path = QFile::encodeName(FileName);
    const auto fail = [this](TState S, int Errno) {
        fState = S;
        fError = Errno != 0 ? QString::fromLocal8Bit(std::strerror(Errno)) : QString();
    };
    struct stat st;
    // the clock before the look-up: a stamp is never taken as older than it is
    qint64 taken = NowNs();
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0) {
        const int e = path.isEmpty() ? ENOENT : errno;
        fail(e == ENOENT || e == ENOTDIR ? Missing : Failed, e);
        return;
    }
    fStamp = StampOf(st, taken);
    // refused before the open; the open itself waits on nothing put there since
    if (!S_ISREG(st.st_mode)) {
        fail(NotRegular, 0);
        return;
    }
    taken = NowNs();
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        fail(e == ENOENT || e == ENOTDIR ? Missing : e == ENXIO ? NotRegular : Failed, e);
        if (fState == Missing) fStamp = TFileStamp();   // gone since the look-up
        return;
    }
    const bool known = ::fstat(fd, &st) == 0;
    const int e = known ? 0 : errno;
    if (known) fStamp = StampOf(st, taken);
    if (!known || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fail(known ? NotRegular : Failed, e);
        return;
    }
    // the reads wait as reads of a regular file do
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int fe = errno;
        ::close(fd);
        fail(Failed, fe);
        return;
    }
    auto f = std::make_unique<TCountedFile>();
    if (!f->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        fState = Failed;
        fError = f->errorString();
        ::close(fd);
        return;
    }
    fFile = std::move(f);
    fState = Open;
    if (ScriptReadWatch().BeforeRead) ScriptReadWatch().BeforeRead(FileName);
}

TScriptFileRead::~TScriptFileRead() = default;

QIODevice& TScriptFileRead::device()
{
    static QFile none;
    return fFile ? static_cast<QIODevice&>(*fFile) : none;
}

bool TScriptFileRead::rewind() { return fFile && fFile->seek(0); }

bool TScriptFileRead::readAll(QByteArray& Bytes, qint64 MaxBytes)
{
    Bytes.clear();
    if (!fFile) return false;
    Bytes = MaxBytes < 0 ? fFile->readAll() : fFile->read(MaxBytes);
    if (fFile->error() == QFileDevice::NoError) return true;
    fError = fFile->errorString();
    Bytes.clear();
    return false;
}
