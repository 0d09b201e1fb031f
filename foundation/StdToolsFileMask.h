#pragma once
// File masks and the walk over a folder's files that the file listings share.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <functional>
#include <vector>

// A file mask matched without regard to case: "*" any run, "?" one character; a trailing ".*"
// also matches a name without a dot. "", "*" and "*.*" match every name.
class TFileMask {
public:
    explicit TFileMask(const QString& Mask);
    bool MatchesAll() const { return fAll; }
    // Name as the file system stores it (UTF-8 bytes).
    bool Matches(const char* Name, std::size_t Len) const;
    bool Matches(const QString& Name) const;

private:
    bool fAll = false;
    bool fOptionalExt = false;   // ended in ".*": the part before it alone matches too
    std::vector<char32_t> fMask; // case-folded
    std::size_t fCoreLen = 0;    // the length without the trailing ".*"
};

// Orders two file-system names (UTF-8 bytes) as CompareTextASCII orders texts: "a"-"z" as
// "A"-"Z", otherwise by character.
int CompareFileNames(const char* A, std::size_t ALen, const char* B, std::size_t BLen);

// Calls Visit for each entry of Folder that is not a folder (links followed) and whose name
// Mask takes; with Recursive then for its sub-folders (links to folders not followed), in
// case-blind name order. Names beginning with "." are skipped unless Hidden. Visit gets the
// folder as file-system bytes ending in "/", and the name. Stopped, when given, is asked before
// each folder and every 4096 entries of a large one; true ends the walk, which then answers false.
bool ForEachFile(const QString& Folder, const TFileMask& Mask, bool Recursive, bool Hidden,
                 const std::function<void(const QByteArray& Folder, const char* Name, std::size_t Len)>& Visit,
                 const std::function<bool()>& Stopped = {});
