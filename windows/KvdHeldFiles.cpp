/*
 * Answers whether a write target is a file the program has in use. Sources registered at run time
 * sit in one list guarded by a mutex; ProgramHeldTest gathers their names, the open connections'
 * files and the settings files into a THeldSet and returns a closure over it. The set matches by
 * file identity and by folder identity plus name, so a hard link and a file not created yet are
 * both recognised. The closure is a snapshot: a file opened after it was built is unknown to it,
 * so it has to be built anew for each write.
 */
#include "KvdHeldFiles.h"

#include "StdSQLite3.h"
#include "StdToolsSettings.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace {
struct TSources {
    QMutex Lock;
    QHash<quint64, THeldFilesSource> List;
    quint64 Next = 0;
};
TSources& sources()
{
    static TSources s;
    return s;
}

QByteArray absolutePath(const QString& FileName)
{
    QByteArray p = QFile::encodeName(FileName);
    // A relative name is bound to the current folder at this moment; "." and ".." stay in it until
    // realPath resolves them.
    if (!p.startsWith('/')) p = QFile::encodeName(QDir::currentPath()) + '/' + p;
    return p;
}

bool statId(const QByteArray& Path, TFileId& Id)
{
    struct stat st;
    if (::stat(Path.constData(), &st) != 0) return false;
    Id = {quint64(st.st_dev), quint64(st.st_ino)};
    return true;
}

QByteArray realPath(const QByteArray& Path)
{
    char buf[PATH_MAX];
    return ::realpath(Path.constData(), buf) ? QByteArray(buf) : QByteArray();
}
}  // namespace

std::shared_ptr<void> AddHeldFiles(THeldFilesSource Source)
{
    TSources& s = sources();
    QMutexLocker l(&s.Lock);
    const quint64 key = ++s.Next;
    s.List.insert(key, std::move(Source));
    // The handle points at nothing and tests as false; its deleter still runs when the last copy
    // goes, and that removes the source. A caller that drops the result at once has registered
    // nothing.
    return std::shared_ptr<void>(nullptr, [key](void*) {
        TSources& t = sources();
        QMutexLocker m(&t.Lock);
        t.List.remove(key);
    });
}

void THeldSet::addName(const QByteArray& Path, bool Sidecars)
{
    const qsizetype slash = Path.lastIndexOf('/');
    if (slash < 0) return;
    const QByteArray name = Path.mid(slash + 1);
    TFileId folder;
    // For "/a.db" the part before the slash is empty, so "/" is named outright. A folder that
    // cannot be read leaves nothing to hold.
    if (name.isEmpty() || !statId(slash == 0 ? QByteArray("/") : Path.left(slash), folder)) return;
    FNames.insert({folder, name});
    TFileId id;
    if (statId(Path, id)) FFiles.insert(id);
    if (!Sidecars) return;
    // SQLite names them after the file's path; hard links to one that exists are held too
    for (const char* s : {"-wal", "-shm", "-journal"}) {
        FNames.insert({folder, name + s});
        if (statId(Path + s, id)) FFiles.insert(id);
    }
}

void THeldSet::AddDatabase(const QString& FileName)
{
    if (FileName.isEmpty() || FileName == u":memory:") return;
    const QByteArray p = absolutePath(FileName);
    addName(p, true);
    // the file a link names, or a file not made yet in a folder reached through links
    QByteArray r = realPath(p);
    // realpath fails for a file not made yet, so only its folder is resolved: with /lnk leading to
    // /data, "/lnk/new.db" gives "/data/new.db".
    if (r.isEmpty()) {
        const qsizetype slash = p.lastIndexOf('/');
        const QByteArray folder = slash > 0 ? realPath(p.left(slash)) : QByteArray();
        if (!folder.isEmpty()) r = folder + p.mid(slash);
    }
    if (!r.isEmpty() && r != p) addName(r, true);
}

void THeldSet::AddFile(const QString& FileName)
{
    if (FileName.isEmpty()) return;
    const QByteArray p = absolutePath(FileName);
    addName(p, false);
    if (const QByteArray r = realPath(p); !r.isEmpty() && r != p) addName(r, false);
}

bool THeldSet::Holds(const TWriteTargetFacts& Target) const
{
    // File means something only for an existing target; the name key also catches a sidecar that
    // is still to be created.
    return (Target.Exists && FFiles.contains(Target.File)) || FNames.contains({Target.Folder, Target.Name});
}

TWriteHeldTest HeldTestOf(THeldSet Set)
{
    auto s = std::make_shared<const THeldSet>(std::move(Set));
    return [s](const TWriteTargetFacts& T) { return s->Holds(T); };
}

TWriteHeldTest ProgramHeldTest(const THeldNames& Extra, const QString& Except)
{
    THeldNames names = Extra;
    names.Databases << OpenConnectionFiles();
    {
        TSources& s = sources();
        QMutexLocker l(&s.Lock);
        // Sources run under the lock, which is not recursive, so a source must not add or release
        // a handle.
        for (const THeldFilesSource& src : std::as_const(s.List))
            if (src) src(names);
    }
    // the settings files, the two global lists also before they are first written
    names.Files << DataSetFileName(QStringLiteral("SystemConfig")) << DataSetFileName(QStringLiteral("SystemGlobals"));
    if (const QString folder = GetAppDataPath(); !folder.isEmpty())
        for (const QString& f : QDir(folder).entryList({QStringLiteral("DataSet_*.dblst")}, QDir::Files | QDir::Hidden))
            names.Files << QDir(folder).filePath(f);
    THeldSet set;
    for (const QString& f : std::as_const(names.Databases)) set.AddDatabase(f);
    for (const QString& f : std::as_const(names.Files)) set.AddFile(f);
    if (Except.isEmpty()) return HeldTestOf(std::move(set));
    THeldSet except;
    except.AddFile(Except);
    auto s = std::make_shared<const THeldSet>(std::move(set));
    auto e = std::make_shared<const THeldSet>(std::move(except));
    // Except is tested on the target instead of being taken out of the set, so it wins even when a
    // source lists the same file.
    return [s, e](const TWriteTargetFacts& T) { return s->Holds(T) && !e->Holds(T); };
}

bool TargetHeld(const QString& FileName, const TWriteHeldTest& Held)
{
    return TCheckedTarget(FileName, Held).Refusal() == TWriteRefusal::Held;
}
