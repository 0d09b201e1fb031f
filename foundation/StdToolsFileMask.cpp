/*
 * Matches file names against case-blind masks and walks folder trees for the names that match. A
 * mask is folded once when it is built, and each name goes through the same fold when it is
 * compared. ForEachFile turns the folder into file-system bytes ending in "/", and walk then reads
 * one folder, hands its matching files to Visit as they come, and calls itself for the sorted
 * sub-folders. A true from Stopped unwinds the whole recursion as false.
 */
#include "StdToolsFileMask.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {
char32_t fold(char32_t c)
{
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return QChar::toCaseFolded(c);
}

// Wildcard match of a folded mask over a folded name; a failed try goes back to the last "*".
template <class Name>
bool globMatch(const char32_t* M, std::size_t MLen, const Name& S, std::size_t SLen)
{
    std::size_t mi = 0, si = 0, starM = std::size_t(-1), starS = 0;
    while (si < SLen) {
        if (mi < MLen && M[mi] == U'*') {
            starM = mi++;
            starS = si;
        } else if (mi < MLen && (M[mi] == U'?' || M[mi] == S(si))) {
            ++mi;
            ++si;
        } else if (starM != std::size_t(-1)) {
            // Gives the last star one character more and tries again. Mask "*ab" on "aab": "a"
            // matches, "b" fails against the second "a", so the star takes the first "a" and "ab"
            // fits the rest.
            mi = starM + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    while (mi < MLen && M[mi] == U'*') ++mi;
    return mi == MLen;
}

bool asciiOnly(const char* S, std::size_t Len)
{
    for (std::size_t i = 0; i < Len; ++i)
        if (static_cast<unsigned char>(S[i]) >= 0x80) return false;
    return true;
}

// False once Stopped answers true: checked per folder and every few thousand entries of one.
bool walk(const QByteArray& Dir, const TFileMask& Mask, bool Recursive, bool Hidden,
          const std::function<void(const QByteArray&, const char*, std::size_t)>& Visit,
          const std::function<bool()>& Stopped)
{
    if (Stopped && Stopped()) return false;
    DIR* d = ::opendir(Dir.constData());
    // A folder that can't be opened counts as empty, since false would end the whole walk as if it
    // had been stopped.
    if (!d) return true;
    std::vector<QByteArray> subs;
    unsigned entries = 0;
    while (const dirent* e = ::readdir(d)) {
        if (Stopped && (++entries & 4095) == 0 && Stopped()) {
            ::closedir(d);
            return false;
        }
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        if (n[0] == '.' && !Hidden) continue;
        const std::size_t len = std::strlen(n);
        unsigned char type = e->d_type;
        // Some file systems don't report the type; the entry is then examined without following
        // links, so a link stays a link.
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(::dirfd(d), n, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
        }
        if (type == DT_DIR) {
            // Kept for later, so that this folder is closed before the walk goes deeper and only
            // one is open at a time.
            if (Recursive) subs.emplace_back(n, qsizetype(len));
            continue;
        }
        if (!Mask.Matches(n, len)) continue;
        if (type == DT_LNK) {
            // a link to a folder is no file; a dangling link is listed, as the system lists it
            struct stat st;
            if (::fstatat(::dirfd(d), n, &st, 0) == 0 && S_ISDIR(st.st_mode)) continue;
        }
        Visit(Dir, n, len);
    }
    ::closedir(d);
    std::sort(subs.begin(), subs.end(), [](const QByteArray& a, const QByteArray& b) {
        return CompareFileNames(a.constData(), std::size_t(a.size()), b.constData(), std::size_t(b.size())) < 0;
    });
    for (const QByteArray& s : subs)
        if (!walk(Dir + s + '/', Mask, Recursive, Hidden, Visit, Stopped)) return false;
    return true;
}
}  // namespace

TFileMask::TFileMask(const QString& Mask)
{
    fAll = Mask.isEmpty() || Mask == QLatin1String("*") || Mask == QLatin1String("*.*");
    for (char32_t c : Mask.toUcs4()) fMask.push_back(fold(c));
    fCoreLen = fMask.size();
    // "read.*" has a core of 4 characters: "read.txt" matches the whole mask, "read" only the
    // core.
    if (Mask.size() > 2 && Mask.endsWith(QLatin1String(".*"))) {
        fOptionalExt = true;
        fCoreLen -= 2;
    }
}

bool TFileMask::Matches(const char* Name, std::size_t Len) const
{
    if (fAll) return true;
    // Bytes stand for characters only in ASCII; other names are decoded first, so that "?" takes a
    // whole character.
    if (!asciiOnly(Name, Len)) return Matches(QString::fromUtf8(Name, qsizetype(Len)));
    const auto at = [Name](std::size_t i) { return fold(static_cast<unsigned char>(Name[i])); };
    if (globMatch(fMask.data(), fMask.size(), at, Len)) return true;
    return fOptionalExt && globMatch(fMask.data(), fCoreLen, at, Len);
}

bool TFileMask::Matches(const QString& Name) const
{
    if (fAll) return true;
    std::vector<char32_t> s;
    for (char32_t c : Name.toUcs4()) s.push_back(fold(c));
    const auto at = [&s](std::size_t i) { return s[i]; };
    if (globMatch(fMask.data(), fMask.size(), at, s.size())) return true;
    return fOptionalExt && globMatch(fMask.data(), fCoreLen, at, s.size());
}

// Letters compare as upper case, so "_" (95) comes after "B" (66) and "ab" sorts before "a_"; a
// name that begins the other sorts first.
int CompareFileNames(const char* A, std::size_t ALen, const char* B, std::size_t BLen)
{
    const std::size_t n = std::min(ALen, BLen);
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char a = static_cast<unsigned char>(A[i]), b = static_cast<unsigned char>(B[i]);
        if (a >= 'a' && a <= 'z') a -= 32;
        if (b >= 'a' && b <= 'z') b -= 32;
        if (a != b) return a < b ? -1 : 1;
    }
    return ALen == BLen ? 0 : (ALen < BLen ? -1 : 1);
}

bool ForEachFile(const QString& Folder, const TFileMask& Mask, bool Recursive, bool Hidden,
                 const std::function<void(const QByteArray& Folder, const char* Name, std::size_t Len)>& Visit,
                 const std::function<bool()>& Stopped)
{
    QByteArray dir = QFile::encodeName(Folder);
    // Without this an empty folder would become "/" and the walk would start at the root.
    if (dir.isEmpty()) return true;
    if (!dir.endsWith('/')) dir += '/';
    return walk(dir, Mask, Recursive, Hidden, Visit, Stopped);
}
