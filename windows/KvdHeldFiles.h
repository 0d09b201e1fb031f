#pragma once
// The files the program holds, which no write to a file the user names may reach: every open
// database with every file attached to any connection and their sidecars, the script cache,
// the settings files and the open scripts. Held by device and inode, and by folder and name for
// a sidecar not made yet.
#include "StdCheckedWrite.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>

// Files a window or tool holds: databases (their sidecars held too) and other files.
struct THeldNames {
    QStringList Databases, Files;
};
using THeldFilesSource = std::function<void(THeldNames& Names)>;
// Source is asked at every write for as long as the returned handle lives.
std::shared_ptr<void> AddHeldFiles(THeldFilesSource Source);

inline size_t qHash(const TFileId& Id, size_t Seed = 0) { return qHashMulti(Seed, Id.Dev, Id.Ino); }

class THeldSet {
public:
    void AddDatabase(const QString& FileName);
    void AddFile(const QString& FileName);
    bool Holds(const TWriteTargetFacts& Target) const;

private:
    struct TNameKey {
        TFileId Folder;
        QByteArray Name;
        bool operator==(const TNameKey&) const = default;
    };
    friend size_t qHash(const TNameKey& K, size_t Seed) { return qHashMulti(Seed, K.Folder, K.Name); }
    void addName(const QByteArray& Path, bool Sidecars);
    QSet<TFileId> FFiles;
    QSet<TNameKey> FNames;
};

// The test of a set built now.
TWriteHeldTest HeldTestOf(THeldSet Set);
// The one held test every write to a named file passes: the whole program's held set, built
// now, with Extra; Except (a script saved onto itself) is not held.
TWriteHeldTest ProgramHeldTest(const THeldNames& Extra = {}, const QString& Except = {});
// FileName resolves to a file of the held test.
bool TargetHeld(const QString& FileName, const TWriteHeldTest& Held);
