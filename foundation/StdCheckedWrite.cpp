#include "StdCheckedWrite.h"
#include "StdHeldVfs.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QThreadPool>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace {
constexpr int kMaxLinks = 40;   // the system's own bound on links in one look-up

// A file that starts writing its text to the disk while it is still being written, so the
// final sync waits only for the last part instead of the whole file.
class TWriteBackFile : public QFile {
protected:
    qint64 writeData(const char* Data, qint64 Len) override
    {
        const qint64 n = QFile::writeData(Data, Len);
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

TFileId idOf(const struct stat& St)
{
    return {quint64(St.st_dev), quint64(St.st_ino)};
}

// A descriptor that turned out to reach a held file is never closed: closing any descriptor of
// a file drops every POSIX lock this process holds on it, SQLite's locks on an open database
// among them.
void keepOpenForGood(int Fd)
{
    static QMutex lock;
    static std::vector<int> kept;
    QMutexLocker hold(&lock);
    kept.push_back(Fd);
}

// The file a rename replaces, held open so that the rename only unlinks it: freeing its pages
// and blocks (tens of milliseconds for a large file, more while it is still being written
// back) happens when the hold is let go, which after the rename is on a pool thread. A file
// linked in after the last check that is held is kept open rather than closed.
class TReplacedFileHold {
public:
    TReplacedFileHold(int Dir, const QByteArray& Name, const TWriteTargetFacts& Facts, const TWriteHeldTest& Held)
        : fFd(::openat(Dir, Name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC))
    {
        struct stat st;
        if (fFd >= 0 && Held && ::fstat(fFd, &st) == 0) {
            TWriteTargetFacts f = Facts;
            f.Exists = true;
            f.File = idOf(st);
            fHeld = Held(f);
        }
    }
    ~TReplacedFileHold()
    {
        if (fFd < 0) return;
        if (fHeld) keepOpenForGood(fFd);
        else ::close(fFd);
    }
    TReplacedFileHold(const TReplacedFileHold&) = delete;
    TReplacedFileHold& operator=(const TReplacedFileHold&) = delete;
    // The file is no longer linked: its release leaves the calling thread.
    void ReleaseElsewhere()
    {
        if (fFd < 0 || fHeld) return;
        QThreadPool::globalInstance()->start([fd = std::exchange(fFd, -1)] { ::close(fd); });
    }

private:
    int fFd = -1;
    bool fHeld = false;
};

QString errnoText(int Errno)
{
    return QString::fromLocal8Bit(std::strerror(Errno));
}

TFileOwnership ownershipOf(const struct stat& St)
{
    return {true, quint32(St.st_uid), quint32(St.st_gid), int(St.st_mode & 07777)};
}

// This thread may give a file to any owner and group.
bool mayChownAny()
{
    __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &head, data) != 0) return ::geteuid() == 0;
    return (data[0].effective & (1u << CAP_CHOWN)) != 0;
}

bool inGroup(gid_t Gid)
{
    if (::getegid() == Gid) return true;
    const int n = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(size_t(n > 0 ? n : 0));
    if (n > 0 && ::getgroups(n, groups.data()) == n)
        for (const gid_t g : groups)
            if (g == Gid) return true;
    return false;
}

QString notKeptText(int Lost, bool Ahead)
{
    if (Lost == 0) return QString();
    const QString what = Lost == 3 ? QStringLiteral("its owner and group") : Lost == 1 ? QStringLiteral("its owner")
                                                                                       : QStringLiteral("its group");
    return what + (Ahead ? QStringLiteral(" cannot be kept") : QStringLiteral(" could not be kept"));
}

// The folder a new database is made in, and the file's name there.
const QByteArray kDatabaseName = "db";
const char* const kSidecars[] = {"-wal", "-shm", "-journal"};

// Removes Name in Dir when it is still the file Id.
void removeIfStill(int Dir, const QByteArray& Name, TFileId Id)
{
    const int saved = errno;
    if (FileStillThere(Dir, Name, Id) == 0) ::unlinkat(Dir, Name.constData(), 0);
    errno = saved;
}

// The targets a database is being built for now, and by which build.
struct TBuilds {
    QMutex Lock;
    QHash<QByteArray, QString> Running;   // by folder device, inode and name
};
TBuilds& builds()
{
    static TBuilds b;
    return b;
}
}  // namespace

std::function<void(const QString& Folder, const QString& Name)> CheckedDatabaseMadeHook;
std::function<void(const QString& Folder)> CheckedPrivateFolderHook;

TFileOwnership FileOwnershipOf(const QString& FileName)
{
    struct stat st;
    if (FileName.isEmpty() || ::stat(QFile::encodeName(FileName).constData(), &st) != 0) return {};
    return ownershipOf(st);
}

TCheckedTarget::TCheckedTarget(const QString& FileName, TWriteHeldTest Held) : FHeld(std::move(Held))
{
    if (FileName.isEmpty()) {
        refuse(TWriteRefusal::NotRegular);
        return;
    }
    QByteArray path = QFile::encodeName(FileName);
    if (!path.startsWith('/')) path = QFile::encodeName(QDir::currentPath()) + '/' + path;
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        const qsizetype slash = path.lastIndexOf('/');
        const QByteArray folder = slash == 0 ? QByteArray("/") : path.left(slash);
        const QByteArray name = path.mid(slash + 1);
        if (name.isEmpty() || name == "." || name == "..") {
            refuse(TWriteRefusal::NotRegular);
            return;
        }
        const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) {
            refuse(errno == ENOTDIR || errno == ELOOP ? TWriteRefusal::NotRegular : TWriteRefusal::System, errno);
            return;
        }
        struct stat st;
        if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
            char buf[PATH_MAX];
            const ssize_t n = ::readlinkat(dir, name.constData(), buf, sizeof buf);
            const int e = errno;
            ::close(dir);
            if (n <= 0 || n >= ssize_t(sizeof buf)) {
                refuse(TWriteRefusal::System, n < 0 ? e : ENAMETOOLONG);
                return;
            }
            const QByteArray next(buf, qsizetype(n));
            path = next.startsWith('/') ? next : folder + '/' + next;
            continue;
        }
        FDir = dir;
        FFolder = folder;
        FName = name;
        if (::fstat(dir, &st) == 0) FFolderId = idOf(st);
        // the folder as the system names it now, for a file opened by name
        char real[PATH_MAX];
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(dir);
        if (const ssize_t n = ::readlink(self.constData(), real, sizeof real); n > 0 && n < ssize_t(sizeof real))
            FFolder = QByteArray(real, qsizetype(n));
        check();
        return;
    }
    refuse(TWriteRefusal::NotRegular, ELOOP);
}

TCheckedTarget::~TCheckedTarget()
{
    CancelReplace();
    if (FDir >= 0) ::close(FDir);
}

QString TCheckedTarget::ResolvedName() const
{
    if (FName.isEmpty()) return QString();
    return QFile::decodeName(FFolder == "/" ? "/" + FName : FFolder + '/' + FName);
}

QString TCheckedTarget::RefusalText(const QString& HeldText) const
{
    switch (FRefusal) {
    case TWriteRefusal::Held: return HeldText;
    case TWriteRefusal::NotRegular: return QStringLiteral("The target is not a regular file");
    case TWriteRefusal::Journal: return QStringLiteral("the target has a journal beside it");
    default: return FError;
    }
}

TWriteRefusal TCheckedTarget::refuse(TWriteRefusal R, int Errno)
{
    FRefusal = R;
    FFolderRefused = false;
    FError = Errno != 0 ? errnoText(Errno) : QString();
    return R;
}

TWriteRefusal TCheckedTarget::check()
{
    TWriteTargetFacts f;
    f.Folder = FFolderId;
    f.Name = FName;
    struct stat st;
    if (::fstatat(FDir, FName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // a link found here now was put there since the name was resolved
        if (!S_ISREG(st.st_mode)) return refuse(TWriteRefusal::NotRegular);
        f.Exists = true;
        f.File = idOf(st);
        FOwner = ownershipOf(st);
    } else if (errno != ENOENT) {
        return refuse(TWriteRefusal::System, errno);
    } else {
        FOwner = FGiven;
    }
    FExists = f.Exists;
    if (FHeld && FHeld(f)) return refuse(TWriteRefusal::Held);
    FRefusal = TWriteRefusal::None;
    FFolderRefused = false;
    FError.clear();
    return FRefusal;
}

TWriteRefusal TCheckedTarget::journalBeside(const QByteArray& Name)
{
    for (const char* s : {"-wal", "-shm", "-journal"}) {
        struct stat st;
        if (::fstatat(FDir, (Name + s).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            return refuse(TWriteRefusal::Journal);
    }
    return TWriteRefusal::None;
}

int TCheckedTarget::makeInFolder(QByteArray& Name, const std::function<int(const char* Name)>& Make)
{
    // a name the folder can take however long the target's is
    const QByteArray stem = '.' + FName.left(200) + '.';
    for (int tries = 0; tries < 100; ++tries) {
        QByteArray n = stem;
        for (int k = 0; k < 6; ++k) n += "abcdefghijklmnopqrstuvwxyz0123456789"[QRandomGenerator::global()->bounded(36)];
        const int fd = Make(n.constData());
        if (fd >= 0) {
            Name = n;
            return fd;
        }
        if (errno != EEXIST) break;
    }
    const int e = errno;
    refuse(TWriteRefusal::Create, e);
    // a folder the writer may not change, while the file in it might be writable
    FFolderRefused = e == EACCES || e == EPERM;
    if (FFolderRefused) {
        FError = QStringLiteral("cannot make a new file in ") + QFile::decodeName(FFolder) + QStringLiteral(": ") +
                 errnoText(EACCES);
        if (FExists) FError += QStringLiteral(" - the folder must be writable to replace ") + QFile::decodeName(FName);
    }
    return -1;
}

int TCheckedTarget::makeTemp(QByteArray& Name)
{
    const int fd = makeInFolder(Name, [this](const char* N) {
        return ::openat(FDir, N, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    });
    if (fd < 0) return fd;
    struct stat st;
    FTempId = ::fstat(fd, &st) == 0 ? idOf(st) : TFileId{};
    keepOwnership(fd);
    return fd;
}

void TCheckedTarget::keepOwnership(int Fd)
{
    FNotKept = 0;
    if (!FOwner.Known) return;
    const uid_t uid = uid_t(FOwner.Uid);
    const gid_t gid = gid_t(FOwner.Gid);
    struct stat st;
    if (::fstat(Fd, &st) == 0 && (st.st_uid != uid || st.st_gid != gid) && ::fchown(Fd, uid, gid) != 0) {
        // the owner is not the writer's to give: the group alone, where the writer is in it
        if (st.st_gid != gid && ::fchown(Fd, uid_t(-1), gid) != 0) FNotKept |= 2;
        if (st.st_uid != uid) FNotKept |= 1;
    }
    // after the owner: a change of owner clears the set-id bits
    if (FOwner.Mode >= 0) ::fchmod(Fd, mode_t(FOwner.Mode));
}

QString TCheckedTarget::NotKept() const
{
    return notKeptText(FNotKept, false);
}

QString TCheckedTarget::NotKeepable() const
{
    if (!FOwner.Known || mayChownAny()) return QString();
    int lost = 0;
    if (FOwner.Uid != ::geteuid()) lost |= 1;
    if (!inGroup(gid_t(FOwner.Gid))) lost |= 2;
    return notKeptText(lost, true);
}

void TCheckedTarget::removeTemp(const QByteArray& Name)
{
    // a file renamed to the name meanwhile is not this write's
    if (!(FTempId == TFileId{})) removeIfStill(FDir, Name, FTempId);
}

int TCheckedTarget::takePrivateFolder(const QByteArray& Name, TFileId& Id)
{
    const QString swapped = QStringLiteral("the new file's folder was replaced before it was written");
    const auto notMade = [&] {
        FError = swapped;
        FRefusal = TWriteRefusal::Replaced;
        FFolderRefused = false;
        return -1;
    };
    const int d = ::openat(FDir, Name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (d < 0) {
        // a link or a file where the folder was made
        if (errno == ENOTDIR || errno == ELOOP) return notMade();
        refuse(TWriteRefusal::System, errno);
        return -1;
    }
    const auto give = [&](int Answer) {
        const int saved = errno;
        if (Answer < 0) ::close(d);
        errno = saved;
        return Answer;
    };
    struct stat st;
    if (::fstat(d, &st) != 0) {
        refuse(TWriteRefusal::System, errno);
        return give(-1);
    }
    // what mkdirat gives: the writer's, no permission for group or others, the setgid bit of
    // a setgid folder (the link count is no test: some file systems count 1 for a folder)
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & (S_ISUID | S_ISVTX | 077)) != 0)
        return give(notMade());
    // and empty; read through a descriptor of its own, the held one stays at the start
    const int r = ::openat(d, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* list = r >= 0 ? ::fdopendir(r) : nullptr;
    if (!list) {
        const int e = errno;
        if (r >= 0) ::close(r);
        refuse(TWriteRefusal::System, e);
        return give(-1);
    }
    bool empty = true;
    errno = 0;
    while (const dirent* ent = ::readdir(list)) {
        if (std::strcmp(ent->d_name, ".") != 0 && std::strcmp(ent->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    const int readErrno = errno;
    ::closedir(list);
    if (empty && readErrno != 0) {
        refuse(TWriteRefusal::System, readErrno);
        return give(-1);
    }
    if (!empty) return give(notMade());
    Id = idOf(st);
    return give(d);
}

void TCheckedTarget::removePrivateFolder(const QByteArray& Name, TFileId Id)
{
    struct stat st;
    if (::fstatat(FDir, Name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) && idOf(st) == Id)
        ::unlinkat(FDir, Name.constData(), AT_REMOVEDIR);
}

QFile* TCheckedTarget::BeginReplace()
{
    CancelReplace();
    if (FDir < 0 || check() != TWriteRefusal::None) return nullptr;
    const int fd = makeTemp(FTempName);
    if (fd < 0) return nullptr;
    // unbuffered: a write the system refuses fails at once
    auto f = std::make_unique<TWriteBackFile>();
    if (!f->open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        FError = f->errorString();
        FRefusal = TWriteRefusal::Create;
        ::close(fd);
        removeTemp(FTempName);
        FTempName.clear();
        return nullptr;
    }
    FTemp = std::move(f);
    return FTemp.get();
}

void TCheckedTarget::CancelReplace()
{
    if (!FTemp) return;
    FTemp.reset();
    removeTemp(FTempName);
    FTempName.clear();
}

bool TCheckedTarget::CommitReplace()
{
    if (!FTemp) return false;
    const auto fail = [this](int Errno) {
        if (Errno != 0) refuse(TWriteRefusal::System, Errno);
        CancelReplace();
        return false;
    };
    if (FTemp->error() != QFileDevice::NoError) {
        FError = FTemp->errorString();
        FRefusal = TWriteRefusal::System;
        return fail(0);
    }
    if (::fsync(FTemp->handle()) != 0) return fail(errno);
    FTemp->close();   // closes the descriptor
    // the name is judged again just before the rename puts the new file there
    if (check() != TWriteRefusal::None) return fail(0);
    TReplacedFileHold replaced(FDir, FName, {FFolderId, FName, true, {}}, FHeld);
    if (::renameat(FDir, FTempName.constData(), FDir, FName.constData()) != 0) return fail(errno);
    FTemp.reset();
    FTempName.clear();
    replaced.ReleaseElsewhere();
    return true;
}

bool TCheckedTarget::Replace(const std::function<bool(QIODevice& Out, QString& Error)>& Write, QString& Error)
{
    Error.clear();
    QFile* f = BeginReplace();
    if (!f) return false;
    errno = 0;
    if (!Write(*f, Error)) {
        FError = errno != 0 ? errnoText(errno) : f->errorString();
        FRefusal = TWriteRefusal::System;
        CancelReplace();
        return false;
    }
    return CommitReplace();
}

std::unique_ptr<QFile> TCheckedTarget::OpenDirect()
{
    if (FDir < 0 || check() != TWriteRefusal::None) return nullptr;
    const int fd = ::openat(FDir, FName.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        // a link (put there since), a FIFO with no reader, a folder
        const int e = errno;
        refuse(e == ELOOP || e == ENXIO || e == EISDIR ? TWriteRefusal::NotRegular : TWriteRefusal::Create, e);
        return nullptr;
    }
    const auto fail = [&](TWriteRefusal R, int Errno) {
        ::close(fd);
        refuse(R, Errno);
        return nullptr;
    };
    struct stat st;
    if (::fstat(fd, &st) != 0) return fail(TWriteRefusal::System, errno);
    if (!S_ISREG(st.st_mode)) return fail(TWriteRefusal::NotRegular, 0);
    TWriteTargetFacts facts{FFolderId, FName, true, idOf(st)};
    if (FHeld && FHeld(facts)) {
        // a held database's descriptor: closing it would drop its locks
        keepOpenForGood(fd);
        refuse(TWriteRefusal::Held);
        return nullptr;
    }
    if (::ftruncate(fd, 0) != 0) return fail(TWriteRefusal::System, errno);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return fail(TWriteRefusal::System, errno);
    auto f = std::make_unique<QFile>();
    if (!f->open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        FError = f->errorString();
        ::close(fd);
        FRefusal = TWriteRefusal::System;
        return nullptr;
    }
    return f;
}

bool TCheckedTarget::ReplaceDatabase(const std::function<bool(const QString& Path, QString& Error)>& Fill,
                                     QString& Error, const QString& Holder)
{
    Error.clear();
    FNotKept = 0;
    if (FDir < 0 || check() != TWriteRefusal::None || journalBeside(FName) != TWriteRefusal::None) return false;
    // one build at a time for a name: the later one would be renamed over the first
    const QByteArray key = QByteArray::number(FFolderId.Dev) + ':' + QByteArray::number(FFolderId.Ino) + '/' + FName;
    {
        TBuilds& b = builds();
        QMutexLocker l(&b.Lock);
        if (const auto it = b.Running.constFind(key); it != b.Running.cend()) {
            FRefusal = TWriteRefusal::Building;
            FError = QStringLiteral("another copy to this name is being written") +
                     (it->isEmpty() ? QString() : QStringLiteral(": ") + *it);
            return false;
        }
        b.Running.insert(key, Holder);
    }
    const std::shared_ptr<void> claim(nullptr, [key](void*) {
        TBuilds& b = builds();
        QMutexLocker l(&b.Lock);
        b.Running.remove(key);
    });

    // a private folder, made and held here: SQLite reaches the file only through it
    QByteArray priv;
    if (makeInFolder(priv, [this](const char* N) { return ::mkdirat(FDir, N, 0700); }) < 0) return false;
    if (CheckedPrivateFolderHook) CheckedPrivateFolderHook(QFile::decodeName(FFolder + '/' + priv));
    TFileId privId;
    const int dir = takePrivateFolder(priv, privId);
    if (dir < 0) return false;
    // nothing is removed that this write did not make: the file by its identity, the sidecars
    // SQLite made beside it in the folder taken (empty then, and no one else's to fill), the
    // folder by its identity
    TFileId id;
    bool made = false;   // the file is made, of identity id
    const auto fail = [&](int Errno, const QString& Why, TWriteRefusal R = TWriteRefusal::System) {
        if (Errno != 0) {
            refuse(R, Errno);
        } else if (!Why.isEmpty()) {
            FError = Why;
            FRefusal = R;
        }
        if (FRefusal == TWriteRefusal::None) FRefusal = TWriteRefusal::System;
        const int saved = errno;
        if (made) removeIfStill(dir, kDatabaseName, id);
        for (const char* side : kSidecars) {
            const QByteArray n = kDatabaseName + side;
            struct stat sst;
            if (::fstatat(dir, n.constData(), &sst, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(sst.st_mode))
                ::unlinkat(dir, n.constData(), 0);
        }
        ::close(dir);
        removePrivateFolder(priv, privId);
        errno = saved;
        return false;
    };
    const QString replaced = QStringLiteral("the new file was replaced while it was written");
    // the mode and group a file made at the target's name takes: 0666 less the umask, the
    // folder's group through the setgid bit the private folder keeps, a default ACL
    const int fd = ::openat(dir, kDatabaseName.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    struct stat st;
    if (fd < 0) return fail(errno, QString());
    made = ::fstat(fd, &st) == 0;
    const int madeErrno = errno;
    // closed before SQLite opens it: closing a second descriptor would drop SQLite's locks
    ::close(fd);
    if (!made) return fail(madeErrno, QString());
    id = idOf(st);
    if (CheckedDatabaseMadeHook)
        CheckedDatabaseMadeHook(QFile::decodeName(FFolder + '/' + priv), QFile::decodeName(kDatabaseName));
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(dir) + '/' + kDatabaseName;
    int refused = 0;
    bool filled = false;
    {
        const std::shared_ptr<void> expect = ExpectDatabaseFile(path, dir, kDatabaseName, id, &refused);
        filled = Fill(QFile::decodeName(path), Error);
    }
    if (const int now = refused != 0 ? refused : FileStillThere(dir, kDatabaseName, id); now != 0) {
        // the path's words mean nothing to the user; a look-up the system refused keeps its words
        Error.clear();
        if (now > 0) return fail(now, QString());
        return fail(0, refused ? QStringLiteral("the new file was replaced before it was written") : replaced,
                    TWriteRefusal::Replaced);
    }
    if (!filled) return fail(0, QString());
    for (const char* s : kSidecars) {
        struct stat side;
        if (::fstatat(dir, (kDatabaseName + s).constData(), &side, AT_SYMLINK_NOFOLLOW) == 0)
            return fail(0, QStringLiteral("the new file was not closed cleanly"));
    }
    if (check() != TWriteRefusal::None || journalBeside(FName) != TWriteRefusal::None) return fail(0, QString());
    // the replaced file's owner, group and permissions, and the file on the disk
    {
        const int f = ::openat(dir, kDatabaseName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (f < 0) return fail(errno, QString());
        struct stat now;
        if (::fstat(f, &now) != 0 || !(idOf(now) == id)) {
            // whatever this reaches keeps this process's locks on it
            keepOpenForGood(f);
            return fail(0, replaced, TWriteRefusal::Replaced);
        }
        keepOwnership(f);
        if (::fsync(f) != 0) {
            const int e = errno;
            ::close(f);
            return fail(e, QString());
        }
        ::close(f);
    }
    TReplacedFileHold old(FDir, FName, {FFolderId, FName, true, {}}, FHeld);
    if (::renameat(dir, kDatabaseName.constData(), FDir, FName.constData()) != 0) return fail(errno, QString());
    ::close(dir);
    removePrivateFolder(priv, privId);
    // the rename and the folder's removal on the disk; the copy is in place whatever this answers
    ::fsync(FDir);
    old.ReleaseElsewhere();
    return true;
}
