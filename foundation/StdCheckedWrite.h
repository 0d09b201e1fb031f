#pragma once
// One checked write for every file written to a name the user chose. The name is resolved
// once (links followed) and its folder held open; everything after works from that folder, so
// a link put at the name later changes nothing: a replaced file is made there under a new
// name and renamed onto the name (a rename replaces a link and never follows it), and a
// direct write opens the name without following a link and tests the file it got.
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class QFile;
class QIODevice;

// A file's identity on the system.
struct TFileId {
    quint64 Dev = 0, Ino = 0;
    bool operator==(const TFileId&) const = default;
};

// What the held test is asked: the resolved target's folder and its name there, and the file
// there now (Exists false for a file still to be made).
struct TWriteTargetFacts {
    TFileId Folder;
    QByteArray Name;
    bool Exists = false;
    TFileId File;
};
// Answers true for a target that belongs to a file the program holds.
using TWriteHeldTest = std::function<bool(const TWriteTargetFacts&)>;

// The owner, group and permissions of a file, as a replaced file takes them.
struct TFileOwnership {
    bool Known = false;
    quint32 Uid = 0, Gid = 0;
    int Mode = -1;   // the permission bits
};
// FileName's (links followed); Known false when it cannot be read.
TFileOwnership FileOwnershipOf(const QString& FileName);

enum class TWriteRefusal {
    None,
    NotRegular,   // a FIFO, device, folder, a link loop, or a name that is no file name
    Held,         // the held test refused it
    Journal,      // a database target with a -wal, -shm or -journal beside it
    Create,       // the system refused to make the file (Error says why)
    System,       // the system refused another call (Error says why)
    Replaced,     // a new database's file was not the one made when SQLite opened or closed it
    Building      // another database is being built for the name (Error says by which)
};

class TCheckedTarget {
public:
    // Resolves FileName and holds its folder; Refusal() tells whether it may be written.
    TCheckedTarget(const QString& FileName, TWriteHeldTest Held);
    ~TCheckedTarget();
    TCheckedTarget(const TCheckedTarget&) = delete;
    TCheckedTarget& operator=(const TCheckedTarget&) = delete;

    TWriteRefusal Refusal() const { return FRefusal; }
    // The system's words for a System refusal or a failed write.
    QString Error() const { return FError; }
    // Why it was refused, in words: HeldText for a held target, "The target is not a regular
    // file", "the target has a journal beside it", else the system's words.
    QString RefusalText(const QString& HeldText) const;
    // A Create refusal because the folder may not be changed by the writer (Error says so:
    // "cannot make a new file in <folder>: Permission denied - the folder must be writable to
    // replace <name>", the last part for a file that exists).
    bool FolderRefused() const { return FRefusal == TWriteRefusal::Create && FFolderRefused; }
    // The resolved path (folder and name).
    QString ResolvedName() const;

    // Writes a new file in the folder through Write (false with its Error when it fails), flushes
    // it to the disk and renames it onto the name; a failure leaves the old file. Error is
    // Write's own, or empty when the system refused (Refusal() then says which and Error() why).
    bool Replace(const std::function<bool(QIODevice& Out, QString& Error)>& Write, QString& Error);
    // The same in steps, for a writer that is not one call: the new file's device (nullptr when
    // refused), then its commit (false when refused or the system refused) or its cancel.
    QFile* BeginReplace();
    bool CommitReplace();
    void CancelReplace();
    // Opens the name for writing, truncated, without following a link; nullptr when refused.
    std::unique_ptr<QFile> OpenDirect();
    // A database built by SQLite, which opens by name: an empty new file in a private folder
    // (0700) made and held in the folder, Fill given a path that reaches it through the held
    // folder (TSQLite3Database::Open opens such a path through the program's VFS, which checks
    // that the file opened is the one made before a page is read or written), then, once it is
    // closed with no journal left, renamed onto the name. The private folder is used only when
    // it can be the one just made (the writer's, empty, no permission for group or others), and
    // nothing is removed that this build did not make. A new file takes the mode and group a
    // file made at the name would take; a replaced one the old file's. A target with a journal
    // beside it is refused, as is a second database to a name while one is being built for it
    // (Error says by which: Holder names each build).
    bool ReplaceDatabase(const std::function<bool(const QString& Path, QString& Error)>& Fill, QString& Error,
                         const QString& Holder = {});

    // A target deleted before it is replaced: the new file takes these (read before the delete).
    void KeepOwnership(const TFileOwnership& Old) { FGiven = Old; }
    // After a replace: what of the old file's owner and group the new file could not take ("its
    // group could not be kept", "its owner could not be kept", "its owner and group could not
    // be kept"), empty when it took both or there was no old file.
    QString NotKept() const;
    // Before a replace, as far as it can be told now: "its group cannot be kept" and so on.
    QString NotKeepable() const;

private:
    TWriteRefusal check();
    TWriteRefusal journalBeside(const QByteArray& Name);
    TWriteRefusal refuse(TWriteRefusal R, int Errno = 0);
    int makeTemp(QByteArray& Name);
    int makeInFolder(QByteArray& Name, const std::function<int(const char* Name)>& Make);
    void keepOwnership(int Fd);
    void removeTemp(const QByteArray& Name);
    // The private folder at Name opened, when it can be the one just made (Id its identity);
    // else -1 with the refusal set, and nothing in it changed.
    int takePrivateFolder(const QByteArray& Name, TFileId& Id);
    void removePrivateFolder(const QByteArray& Name, TFileId Id);

    TWriteHeldTest FHeld;
    int FDir = -1;
    QByteArray FFolder, FName;
    TFileId FFolderId;
    TWriteRefusal FRefusal = TWriteRefusal::None;
    QString FError;
    TFileOwnership FOwner;   // the file replaced, as found by the last check
    TFileOwnership FGiven;   // what a new file takes where there is none
    bool FExists = false;    // the last check found a file at the name
    bool FFolderRefused = false;
    int FNotKept = 0;        // 1 the owner, 2 the group
    std::unique_ptr<QFile> FTemp;   // the new file of a replace
    QByteArray FTempName;
    TFileId FTempId;
};

// Tests only: called once a new database file is made, before SQLite opens it, with the
// private folder's path and the file's name there.
extern std::function<void(const QString& Folder, const QString& Name)> CheckedDatabaseMadeHook;
// Tests only: called once the private folder is made, before it is opened, with its path.
extern std::function<void(const QString& Folder)> CheckedPrivateFolderHook;
