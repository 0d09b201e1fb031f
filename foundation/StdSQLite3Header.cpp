#include "StdSQLite3Header.h"
#include <QDateTime>
#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <ctime>

namespace {

constexpr int kHeaderSize = 100;

quint32 Be32(const uchar* b) { return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | b[3]; }

// A file time as days since 1899-12-30 in local time. localtime_r, unlike Qt's conversion,
// does not look the zone file up again for every file.
double ToDateTime(const struct timespec& t)
{
    struct tm l;
    const time_t secs = t.tv_sec;
    if (!localtime_r(&secs, &l)) return 0;
    const qint64 days = QDate(1899, 12, 30).daysTo(QDate(l.tm_year + 1900, l.tm_mon + 1, l.tm_mday));
    const int ms = ((l.tm_hour * 60 + l.tm_min) * 60 + l.tm_sec) * 1000 + int(t.tv_nsec / 1000000);
    return double(days) + ms / 86400000.0;
}

QString StatusTextOf(int status)
{
    switch (status) {
    case 0: return QStringLiteral("Ready");
    case -1: return QStringLiteral("Invalid");
    case 1: return QStringLiteral("Inaccessible");
    case 2: return QStringLiteral("Missing");
    case 3: return QStringLiteral("Locked");
    default: return QStringLiteral("*Error*");
    }
}

// Reads and classifies an existing regular file; the open does not wait on a FIFO put there
// since the look-up, and the file must still be a regular one.
int ReadExisting(const QByteArray& name, TSQLite3FileHeader& h)
{
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return 3;
    struct stat st;
    uchar b[kHeaderSize];
    int status = 0;
    if (::fstat(fd, &st) != 0) status = 3;
    else if (!S_ISREG(st.st_mode)) status = -1;
    else if ((h.FileSize = st.st_size) <= kHeaderSize) status = -1;   // too small to be a database; never read
    else if (::pread(fd, b, kHeaderSize, 0) != kHeaderSize) status = 3;
    ::close(fd);
    if (status != 0) return status;

    std::memcpy(h.Ident, b, 16);
    if (std::memcmp(h.Ident, "SQLite format 3\0", 16) != 0) return -1;
    h.PageSize = quint16((quint32(b[16]) << 8) | b[17]);
    h.FileFormatWriteVer = b[18];
    h.FileFormatReadVer = b[19];
    h.UnusedPageBytes = b[20];
    h.MaxPayload = b[21];
    h.MinPayload = b[22];
    h.LeafPayload = b[23];
    h.FileChangeCounter = Be32(b + 24);
    h.PagesInDB = Be32(b + 28);
    h.FirstFreelistTrunkPage = Be32(b + 32);
    h.TotalFreelistPages = Be32(b + 36);
    h.SchemaCookie = Be32(b + 40);
    h.SchemaFormat = Be32(b + 44);
    h.DefaultPageCache = Be32(b + 48);
    h.LargestRootBTree = Be32(b + 52);
    h.DBTextEncoding = Be32(b + 56);
    h.UserVersion = Be32(b + 60);
    h.IncrementalVacuumMode = Be32(b + 64);
    h.ApplicationID = Be32(b + 68);
    std::memcpy(h.Reserved, b + 72, 20);
    h.VersionValidForNo = Be32(b + 92);
    h.SQLiteVersionNo = Be32(b + 96);
    return (h.MaxPayload == 64 && h.MinPayload == 32) ? 0 : -1;
}

}  // namespace

bool IsRegularOrNewFile(const QString& FileName)
{
    return IsRegularOrNewFileAt(QFile::encodeName(FileName));
}

bool IsRegularOrNewFileAt(const QByteArray& Path)
{
    // Asked of the system, following links; a name it cannot look up is left to the open
    // to report.
    struct stat st;
    if (::stat(Path.constData(), &st) != 0) return true;
    return S_ISREG(st.st_mode);
}

void ReadDBFileHeader(const QString& FileName, TSQLite3FileHeader& Header)
{
    const QString name = FileName.trimmed();
    if (name.isEmpty()) {
        Header = TSQLite3FileHeader();
        Header.Status = -1;
        Header.StatusText = StatusTextOf(Header.Status);
        return;
    }
    ReadDBFileHeaderAt(QFile::encodeName(name), Header);
}

void ReadDBFileHeaderAt(const QByteArray& Path, TSQLite3FileHeader& Header)
{
    Header = TSQLite3FileHeader();
    if (Path.isEmpty()) {
        Header.Status = -1;
    } else {
        struct stat st;
        if (::stat(Path.constData(), &st) == 0 && !S_ISDIR(st.st_mode)) {   // follows links
            Header.Modified = ToDateTime(st.st_mtim);
            // Only regular files are opened: a pipe or device could block or never end.
            Header.Status = S_ISREG(st.st_mode) ? ReadExisting(Path, Header) : -1;
        } else {
            const qsizetype slash = Path.lastIndexOf('/');
            const QByteArray folder = slash < 0 ? QByteArray() : (slash == 0 ? QByteArray("/") : Path.left(slash));
            struct stat fs;
            Header.Status = (folder.isEmpty() || (::stat(folder.constData(), &fs) == 0 && S_ISDIR(fs.st_mode))) ? 2 : 1;
        }
    }
    Header.StatusText = StatusTextOf(Header.Status);
}
