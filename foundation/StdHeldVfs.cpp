/*
 * Forwards SQLite's file calls to the unix VFS and adds an identity check for chosen main
 * databases. ExpectDatabaseFile enters an expectation in a table guarded by a mutex, and the
 * caller then opens the path with the VFS named by VfsForFileName. SQLite passes the name through
 * xFullPathname, which leaves it byte for byte the same, because xOpen finds the expectation by
 * that exact text. The shared object behind vfs() is built on first use. The handle from
 * ExpectDatabaseFile has to outlive the open, as its release removes the expectation.
 */
#include "StdHeldVfs.h"

#include <QHash>
#include <QMutex>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {
constexpr char kPrefix[] = "/proc/self/fd/";
constexpr char kName[] = "lodestaff-held";

// Dir and Refused are borrowed: the descriptor has to stay open and the int alive until the handle
// from ExpectDatabaseFile is released.
struct TExpected {
    int Dir = -1;
    QByteArray Name;
    TFileId Id;
    int* Refused = nullptr;
};

struct TVfs {
    sqlite3_vfs Own{};
    sqlite3_vfs* Unix = nullptr;
    QMutex Lock;
    QHash<QByteArray, TExpected> Expected;
};

TVfs& vfs();

bool underProc(const char* Name)
{
    // The terminating zero is left out of the comparison, so 14 characters count:
    // "/proc/self/fd/7/a.db" matches, "/proc/self/fd" does not.
    return Name && std::strncmp(Name, kPrefix, sizeof kPrefix - 1) == 0;
}

int xOpen(sqlite3_vfs*, sqlite3_filename Name, sqlite3_file* File, int Flags, int* OutFlags)
{
    TVfs& v = vfs();
    TExpected e;
    bool expected = false;
    // Journal and WAL files come without the main database flag and temporary files may have no
    // name, so neither is matched. The entry is copied out so that the lock is not held during the
    // file calls below.
    if (Name && (Flags & SQLITE_OPEN_MAIN_DB)) {
        QMutexLocker l(&v.Lock);
        const auto it = v.Expected.constFind(QByteArray(Name));
        if (it != v.Expected.cend()) {
            e = *it;
            expected = true;
        }
    }
    const auto refuse = [&](int Why) {
        if (e.Refused) *e.Refused = Why;
        return SQLITE_CANTOPEN;
    };
    // Checked before the unix open, which with SQLITE_OPEN_CREATE would make a new file where the
    // expected one is missing.
    if (expected)
        if (const int now = FileStillThere(e.Dir, e.Name, e.Id); now != 0) return refuse(now);
    // The unix VFS is passed itself, not this VFS, because it reads its private data from that
    // argument.
    const int rc = v.Unix->xOpen(v.Unix, Name, File, Flags, OutFlags);
    if (rc != SQLITE_OK || !expected) return rc;
    // before the first page: the file opened is the one at the name, and that is the one made
    int moved = 1;
    // Stays -1 when the test below stops before the second look-up, so a moved file is reported as
    // another file.
    int now = -1;
    if (!File->pMethods || File->pMethods->xFileControl(File, SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK ||
        moved != 0 || (now = FileStillThere(e.Dir, e.Name, e.Id)) != 0) {
        // SQLite closes a file after a failed open only if pMethods is set; closing here and
        // clearing it prevents a second close.
        if (File->pMethods) File->pMethods->xClose(File);
        File->pMethods = nullptr;
        return refuse(now);
    }
    return SQLITE_OK;
}

int xFullPathname(sqlite3_vfs*, const char* Name, int Out, char* Buf)
{
    TVfs& v = vfs();
    if (!underProc(Name)) return v.Unix->xFullPathname(v.Unix, Name, Out, Buf);
    const size_t n = std::strlen(Name);
    if (Out <= 0 || n >= size_t(Out)) return SQLITE_CANTOPEN;
    std::memcpy(Buf, Name, n + 1);
    return SQLITE_OK;
}

// The rest is the unix VFS's.
int xDelete(sqlite3_vfs*, const char* Name, int SyncDir) { return vfs().Unix->xDelete(vfs().Unix, Name, SyncDir); }
int xAccess(sqlite3_vfs*, const char* Name, int Flags, int* Res) { return vfs().Unix->xAccess(vfs().Unix, Name, Flags, Res); }
void* xDlOpen(sqlite3_vfs*, const char* Name) { return vfs().Unix->xDlOpen(vfs().Unix, Name); }
void xDlError(sqlite3_vfs*, int N, char* Msg) { vfs().Unix->xDlError(vfs().Unix, N, Msg); }
void (*xDlSym(sqlite3_vfs*, void* H, const char* Sym))(void) { return vfs().Unix->xDlSym(vfs().Unix, H, Sym); }
void xDlClose(sqlite3_vfs*, void* H) { vfs().Unix->xDlClose(vfs().Unix, H); }
int xRandomness(sqlite3_vfs*, int N, char* Out) { return vfs().Unix->xRandomness(vfs().Unix, N, Out); }
int xSleep(sqlite3_vfs*, int Us) { return vfs().Unix->xSleep(vfs().Unix, Us); }
int xCurrentTime(sqlite3_vfs*, double* T) { return vfs().Unix->xCurrentTime(vfs().Unix, T); }
int xGetLastError(sqlite3_vfs*, int N, char* Out) { return vfs().Unix->xGetLastError(vfs().Unix, N, Out); }
int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* T) { return vfs().Unix->xCurrentTimeInt64(vfs().Unix, T); }
int xSetSystemCall(sqlite3_vfs*, const char* Name, sqlite3_syscall_ptr P) { return vfs().Unix->xSetSystemCall(vfs().Unix, Name, P); }
sqlite3_syscall_ptr xGetSystemCall(sqlite3_vfs*, const char* Name) { return vfs().Unix->xGetSystemCall(vfs().Unix, Name); }
const char* xNextSystemCall(sqlite3_vfs*, const char* Name) { return vfs().Unix->xNextSystemCall(vfs().Unix, Name); }

TVfs& vfs()
{
    static TVfs* v = [] {
        auto* t = new TVfs;   // lives as long as the library may call it
        t->Unix = sqlite3_vfs_find("unix");
        if (!t->Unix || t->Unix->iVersion < 3) return t;   // never registered: such names do not open
        sqlite3_vfs& o = t->Own;
        o.iVersion = 3;
        // SQLite allocates the file object by this size and the unix xOpen fills it, so the two
        // have to agree.
        o.szOsFile = t->Unix->szOsFile;
        o.mxPathname = t->Unix->mxPathname;
        o.zName = kName;
        o.xOpen = xOpen;
        o.xDelete = xDelete;
        o.xAccess = xAccess;
        o.xFullPathname = xFullPathname;
        o.xDlOpen = xDlOpen;
        o.xDlError = xDlError;
        o.xDlSym = xDlSym;
        o.xDlClose = xDlClose;
        o.xRandomness = xRandomness;
        o.xSleep = xSleep;
        o.xCurrentTime = xCurrentTime;
        o.xGetLastError = xGetLastError;
        o.xCurrentTimeInt64 = xCurrentTimeInt64;
        o.xSetSystemCall = xSetSystemCall;
        o.xGetSystemCall = xGetSystemCall;
        o.xNextSystemCall = xNextSystemCall;
        if (sqlite3_vfs_register(&o, 0) != SQLITE_OK) t->Unix = nullptr;
        return t;
    }();
    return *v;
}
}  // namespace

int FileStillThere(int Dir, const QByteArray& Name, TFileId Id)
{
    struct stat st;
    if (::fstatat(Dir, Name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? -1 : errno;
    return S_ISREG(st.st_mode) && TFileId{quint64(st.st_dev), quint64(st.st_ino)} == Id ? 0 : -1;
}

const char* VfsForFileName(const QByteArray& FileName)
{
    if (!underProc(FileName.constData())) return nullptr;
    // without the VFS such a name fails to open rather than being reached by the folder's name
    vfs();
    return kName;
}

std::shared_ptr<void> ExpectDatabaseFile(const QByteArray& Path, int Dir, const QByteArray& Name, TFileId Id,
                                         int* Refused)
{
    TVfs& v = vfs();
    {
        QMutexLocker l(&v.Lock);
        v.Expected.insert(Path, {Dir, Name, Id, Refused});
    }
    // The pointer is null, but a shared_ptr still runs its deleter when the last copy goes.
    // Testing the handle for null therefore says nothing about the expectation.
    return std::shared_ptr<void>(nullptr, [Path](void*) {
        TVfs& t = vfs();
        QMutexLocker l(&t.Lock);
        t.Expected.remove(Path);
    });
}
