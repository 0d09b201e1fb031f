// Files, folders, the version and the instance marker of StdTools, and the helpers
// that the settings store and the shell routines share.
#include "StdToolsFiles.h"
#include "StdToolsCSV.h"
#include "StdToolsFileMask.h"
#include "StdToolsLists.h"
#include "StdToolsText.h"
#include "LodestaffVersion.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTimeZone>
#include <memory>
#include <sys/stat.h>

#include "StdToolsInternal.h"

using namespace stdtools_internal;

// ---- helpers shared with the settings store --------------------------------

namespace stdtools_internal {

QString UpperAscii(const QString& S) { return UpperCaseASCII(S); }

QString ReduceName(const QString& S)
{
    // trimmed up to U+0020, blanks removed, ASCII letters and digits, upper-cased
    qsizetype b = 0, e = S.size();
    while (b < e && S[b].unicode() <= 0x20) ++b;
    while (e > b && S[e - 1].unicode() <= 0x20) --e;
    return UpperAscii(AlphaNumOnly(RemoveSpaces(S.mid(b, e - b))));
}

QString QuoteField(const QString& Value, const QString& Delim) { return CSVQuoteField(Value, false, Delim); }

QStringList SplitFields(const QString& Line, QChar Delim)
{
    TStringList items;
    ParseCSVLine(Line, items, Delim);
    return items.ToQStringList();
}

double FloatOf(const QString& S) { return StrToFloatSafe(S); }

// Whole days since 1899-12-30 plus the local clock time as a fraction of 24 hours: noon on
// 1900-01-01 gives 2.5.
double DayNumberOf(const QDateTime& Local)
{
    const QDateTime l = Local.toLocalTime();
    const qint64 days = QDate(1899, 12, 30).daysTo(l.date());
    return double(days) + double(l.time().msecsSinceStartOfDay()) / 86400000.0;
}

} // namespace stdtools_internal

// ---- files ------------------------------------------------------------------

const QString ListDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Each attribute has a fixed place and a missing one shows as a dot, so 0x21 gives ".RA......".
// Places 6 and 7 each serve two bits: 0x10 hides 0x8, and 0x10000 hides 0x100.
QString FileAttrStr(int Attr)
{
    QString s(9, u'.');
    if (Attr & 0x2) s[0] = u'H';
    if (Attr & 0x1) s[1] = u'R';
    if (Attr & 0x20) s[2] = u'A';
    if (Attr & 0x4) s[3] = u'S';
    if (Attr & 0x800) s[4] = u'C';
    if (Attr & 0x4000) s[5] = u'E';
    if (Attr & 0x10) s[6] = u'D';
    else if (Attr & 0x8) s[6] = u'I';
    if (Attr & 0x10000) s[7] = u'V';
    else if (Attr & 0x100) s[7] = u'T';
    if (Attr & 0x400) s[8] = u'L';
    return s;
}

namespace {
// isDir follows links, so a link to a folder carries both 0x10 and 0x400. Read-only tells of the
// owner's write permission, not of whether this process may write.
int attrOf(const QFileInfo& fi)
{
    int a = 0;
    if (fi.fileName().startsWith(u'.')) a |= 0x2;
    if (!(fi.permissions() & QFileDevice::WriteOwner)) a |= 0x1;
    if (fi.isDir()) a |= 0x10;
    if (fi.isSymLink()) a |= 0x400;
    if (a == 0) a = 0x80;
    return a;
}

// Packs the local time as year since 1980, month, day, hour, minute and half seconds, from high
// bits to low, so later times compare greater in steps of two seconds. 2018-08-20 13:45:00 gives
// 0x4D146DA0.
quint32 dosDateTime(const QDateTime& t)
{
    const QDateTime l = t.toLocalTime();
    const QDate d = l.date();
    const QTime tm = l.time();
    // Seven bits hold 127 years after 1980. An invalid date has year 0 and so gives 0 too.
    if (d.year() < 1980 || d.year() > 2107) return 0;
    return (quint32(d.year() - 1980) << 25) | (quint32(d.month()) << 21) | (quint32(d.day()) << 16)
           | (quint32(tm.hour()) << 11) | (quint32(tm.minute()) << 5) | quint32(tm.second() / 2);
}

// The base folder of the current CSV listing: set by the call that finds Rows empty, read by the
// calls that append to it, cleared by a plain listing.
QString g_listBasePath;

} // namespace

int FileAttrOf(const QString& FileName) { return attrOf(QFileInfo(FileName)); }

// A plain list takes its files from ForEachFile, which does the recursion, and adds full paths
// unsorted. A CSV list reads each folder sorted by name, adds its files and then calls itself for
// the sub-folders. Both store the packed file time as the row's object.
void ListFilesCSV(const QString& Path, const QString& Mask, TStringList& Rows, int Attr, bool Recursive, bool AsCSV)
{
    QString rel;
    if (AsCSV) {
        if (Rows.Count() == 0) {
            Rows.Add(QStringLiteral("File,BasePath,RelPath,Name,Ext,DateTime,TimeStamp,Size,Attributes,AttribValue"));
            g_listBasePath = Path;
        }
        // With base "/data/" the sub-folder "/data/in/" gives "in/"; with base "/data" it gives
        // "/in/". The first folder gives an empty text.
        rel = Path.mid(g_listBasePath.size());
    } else {
        g_listBasePath.clear();
    }
    // An Attr of -1 has bit 0x2 set as well, hence the test of the sign.
    const bool withHidden = Attr >= 0 && (Attr & 0x2);
    QString dir = Path;
    if (!dir.endsWith(u'/')) dir += u'/';
    QString mask = Mask.isEmpty() ? QStringLiteral("*") : Mask;
    if (mask == QLatin1String("*.*")) mask = QStringLiteral("*");

    const TFileMask match(mask);
    if (!AsCSV) {
        // plain lists are sorted by their callers
        const auto add = [&Rows](const QByteArray& Folder, const char* Name, std::size_t Len) {
            const QByteArray full = Folder + QByteArray(Name, qsizetype(Len));
            struct stat st;
            QDateTime mt;
            // stat follows links; for a dangling one it fails, the time stays invalid and is
            // stored as 0.
            if (::stat(full.constData(), &st) == 0)
                mt = QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
            Rows.AddObject(QFile::decodeName(full), qintptr(dosDateTime(mt)));
        };
        ForEachFile(dir, match, Recursive, withHidden, add);
        return;
    }
    QDir::Filters files = QDir::Files | QDir::System;
    if (withHidden) files |= QDir::Hidden;
    const QFileInfoList entries = QDir(dir).entryInfoList(QStringList(), files, QDir::Name | QDir::IgnoreCase);
    const QString comma = QStringLiteral(",");
    for (const QFileInfo& fi : entries) {
        try {
            if (fi.isDir()) continue;
            if (!match.Matches(fi.fileName())) continue;
            const QString full = dir + fi.fileName();
            const QDateTime mt = fi.lastModified();
            const int a = attrOf(fi);
            const QString suffix = fi.fileName().contains(u'.') ? u'.' + fi.suffix() : QString();
            // The order must follow the header row above. The fields from the date on can't
            // contain a comma and go unquoted.
            QStringList f;
            f << QuoteField(full, comma) << QuoteField(g_listBasePath, comma) << QuoteField(rel, comma)
              << QuoteField(fi.fileName(), comma) << QuoteField(suffix, comma)
              << mt.toLocalTime().toString(ListDateTimeFormat)
              << QString::number(DayNumberOf(mt), 'f', 8)
              << QString::number(fi.size()) << FileAttrStr(a) << QString::number(a);
            Rows.AddObject(f.join(u','), qintptr(dosDateTime(mt)));
        } catch (...) {
        }
    }
    if (!Recursive) return;
    QDir::Filters dirs = QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks;
    if (withHidden) dirs |= QDir::Hidden;
    const QFileInfoList subs = QDir(dir).entryInfoList(QStringList(), dirs, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& fi : subs)
        ListFilesCSV(dir + fi.fileName() + u'/', Mask, Rows, Attr, Recursive, AsCSV);
}

QString ExcludeTrailingDelims(const QString& Path)
{
    qsizetype n = Path.size();
    while (n > 0 && Path[n - 1] == u'/') --n;
    return Path.left(n);
}

// Answers 0 when deleted, 1 on failure, 2 when nothing is there and -1 for an empty path.
int ShellDelete(const QString& Path, bool ToRecycleBin)
{
    if (Path.isEmpty()) return -1;
    try {
        const QFileInfo fi(Path);
        // exists looks at a link's target, so a dangling link needs the second test to be
        // deletable.
        if (!fi.exists() && !fi.isSymLink()) return 2;
        if (ToRecycleBin) return QFile::moveToTrash(Path) ? 0 : 1;
        // Only a real folder is emptied; a link to one falls through to remove, which takes the
        // link and leaves the target's content.
        if (fi.isDir() && !fi.isSymLink()) return QDir(Path).removeRecursively() ? 0 : 1;
        return QFile::remove(Path) ? 0 : 1;
    } catch (...) {
        return 1;
    }
}

bool DeleteFolder(const QString& Path, bool ToRecycleBin)
{
    // A path of slashes alone becomes empty here, which ShellDelete refuses with -1.
    return ShellDelete(ExcludeTrailingDelims(Path), ToRecycleBin) == 0;
}

// ---- folders and version ---------------------------------------------------

namespace {
QString withDelim(const QString& p)
{
    // An empty path means no folder was found and must not turn into "/", the root.
    if (p.isEmpty()) return p;
    return p.endsWith(u'/') ? p : p + u'/';
}
} // namespace

QString GetSpecialFolder(int CSIDL)
{
    QStandardPaths::StandardLocation loc;
    switch (CSIDL) {
    case 26: loc = QStandardPaths::GenericConfigLocation; break;
    case 5: loc = QStandardPaths::DocumentsLocation; break;
    case 0: loc = QStandardPaths::DesktopLocation; break;
    default: return QString();
    }
    return withDelim(QStandardPaths::writableLocation(loc));
}

QString GetAppDataFolder() { return GetSpecialFolder(26); }
QString GetDesktopFolder() { return GetSpecialFolder(0); }
QString GetDocumentsFolder() { return GetSpecialFolder(5); }
QString GetTempFolder() { return withDelim(QDir::tempPath()); }

QString GetExeFolder()
{
    if (QCoreApplication::instance()) return withDelim(QCoreApplication::applicationDirPath());
    return withDelim(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath());
}

bool GetFileVersionNums(qintptr Instance, int& Major, int& Minor, int& Release, int& Build)
{
    Major = Minor = Release = Build = 0;
    if (Instance != 0) return false;
    // The "+ 0" keeps the line valid when a version macro is defined as empty.
    Major = LODESTAFF_VERSION_MAJOR + 0;
    Minor = LODESTAFF_VERSION_MINOR + 0;
    Release = LODESTAFF_VERSION_PATCH + 0;
    Build = LODESTAFF_VERSION_TWEAK + 0;
    return true;
}

bool GetFileVersionNums(int& Major, int& Minor, int& Release, int& Build)
{
    return GetFileVersionNums(0, Major, Minor, Release, Build);
}

QString GetAppVersionStr()
{
    int a, b, c, d;
    if (!GetFileVersionNums(a, b, c, d)) return QString();
    return QStringLiteral("%1.%2.%3.%4").arg(a).arg(b).arg(c).arg(d);
}

// ---- instance marker -------------------------------------------------------

namespace {
struct InstanceMarker {
    std::unique_ptr<QLockFile> Lock;
    int Uses = 0;
};
InstanceMarker& marker()
{
    static InstanceMarker m;
    return m;
}

QString instanceLockPath()
{
    QString exe = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    // Only the file name goes in, so copies of the program in different folders share one marker.
    const QString name = QStringLiteral("KVAppInstanceCheck_") + ReduceName(QFileInfo(exe).fileName());
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return withDelim(folder) + name;
}
} // namespace

// Builds the marker now. Static objects are destroyed in reverse order, so it outlives those
// completed after this call.
void stdtools_internal::TouchInstanceMarker() { marker(); }

// False comes only from the call that takes the lock. Later calls in this process answer true
// until ReleaseInstanceAtoms, as does a lock held by another process or a lock file that can't be
// created.
bool CheckOtherInstance()
{
    InstanceMarker& m = marker();
    if (m.Lock) {
        ++m.Uses;
        return true;
    }
    auto lock = std::make_unique<QLockFile>(instanceLockPath());
    // Turns off expiry by age, since the lock may be held as long as the program runs; a lock left
    // by a dead process is still found by its process id.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        // The lock must move to the marker, as the local object would release it on return.
        m.Lock = std::move(lock);
        m.Uses = 1;
        return false;
    }
    return true;
}

void ReleaseInstanceAtoms()
{
    InstanceMarker& m = marker();
    if (m.Lock) m.Lock->unlock();
    m.Lock.reset();
    m.Uses = 0;
}

QString PathDelim() { return QStringLiteral("/"); }

bool ShellStart(const QString& Program, const QStringList& Args, const QString& Folder, qint64* Pid)
{
    if (Pid) *Pid = 0;
    if (Program.trimmed().isEmpty()) return false;
    qint64 pid = 0;
    const bool ok = QProcess::startDetached(Program, Args, Folder, &pid);
    if (Pid) *Pid = ok ? pid : 0;
    return ok;
}
