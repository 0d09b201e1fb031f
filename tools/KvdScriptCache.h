#pragma once
// The script cache: a script file cut into items (one statement each) in a table of a private
// database, the decision to reuse or cut, the item operations and the write-back into a file.
#include "KvdScriptRead.h"
#include "StdCheckedWrite.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QDateTime;
class QIODevice;
class TSQLite3Database;
class TSQLite3Statement;
class TStringList;

// What tells a script file from its rewrites: its age, size and a digest of its bytes. A time,
// however fine, misses a rewrite that puts the old time back (cp -p); the digest does not. The
// identity it had when it was read tells when the digest needs to be read again.
struct TScriptFileSpec {
    QString Age;        // AgeText of the modification time; '' when unknown
    qint64 Size = -1;   // -1 unknown
    QByteArray Hash;    // hex digest of the bytes; '' unknown
    TFileStamp Id;      // taken before the bytes were read; not kept in the cache
    // Same bytes: the size and digest match, both known.
    bool sameBytes(const TScriptFileSpec& Other) const
    {
        return Size >= 0 && !Hash.isEmpty() && Size == Other.Size && Hash == Other.Hash;
    }
};

namespace KvdScriptCache {
// The cache file in the user data folder.
QString CacheFileName();
// The file name without folder and last extension, reduced to ASCII letters and digits, upper-cased.
QString ScriptNameOf(const QString& FileName);
// The item table of a script: its name, "_" and 16 hex digits of the SHA-1 of its full path.
QString ItemTableOf(const QString& ScriptName, const QString& FullPath);
// A modification time as an age text ("yyyy-mm-dd hh:nn:ss", local time).
QString AgeText(const QDateTime& Time);
// The age of day 1, which no file has: the next opening cuts again.
QString Day1Age();
// The file's modification time as an age text; empty when it cannot be read.
QString FileAge(const QString& FileName);
// A stamp's modification time as an age text; empty for no stamp.
QString AgeOf(const TFileStamp& Stamp);
// The digest of a file's bytes (as TScriptFileSpec keeps it); empty when it cannot be read.
QByteArray FileHash(const QString& FileName);
// The digest of an open file's bytes from its start; empty on a read error.
QByteArray HashOf(TScriptFileRead& In);
// Age, size and digest of a file as it is now; Age empty when it does not exist. The digest
// only of a regular file.
TScriptFileSpec FileSpec(const QString& FileName);
TScriptFileSpec SpecOf(TScriptFileRead& In);
// The file holds the bytes Spec describes (the digest read only when the size matches).
bool HasBytesOf(const QString& FileName, const TScriptFileSpec& Spec);
// The refusal of a name that is no regular file.
QString NotRegularText(const QString& FileName);
// A statement as the cut stores it: trimmed, a leading "sqlite>" prompt removed; empty when it
// holds only comments and blanks.
QString ItemStatement(const QString& Statement);
// The text cut like a file: the items it gives, in order.
QStringList CutText(const QString& Text);
// The file that opening FileName opens: for a ".txt" file the script beside it when that exists
// (X.output.txt and X.param.txt give X.sql, X.txt gives X.sql); else FileName itself.
QString ScriptFileOfChoice(const QString& FileName);
}  // namespace KvdScriptCache

struct TScriptCachePorts {
    // Kind: 1 information, 2 success, 3 error, other a note.
    std::function<void(const QString& Text, int Kind)> Status;
    // A progress window: Title, then Percent with Text; Percent < 0 closes it.
    std::function<void(const QString& Title, int Percent, const QString& Text)> Progress;
};

class TKvdScriptCache {
public:
    explicit TKvdScriptCache(TSQLite3Database& DBS);

    // Opens the cache file on the connection, page cache set, the file table made.
    bool openCache(const QString& FileName = KvdScriptCache::CacheFileName());
    bool ready() const;

    // The script in hand: its full path, name and item table.
    void setScript(const QString& FileName);
    QString scriptFile() const { return fScriptFile; }
    QString scriptName() const { return fScriptName; }
    QString itemTable() const { return fTable; }
    qint64 scriptSize() const { return fSpec.Size; }
    // The script file as its items were last cut, reused or saved.
    const TScriptFileSpec& scriptSpec() const { return fSpec; }

    // The stored age of a file ('' when none) and its size when it was cut (-1 unknown).
    QString storedAge(const QString& FileName);
    QString storedAge(const QString& FileName, qint64& Size);
    // Age, size and digest stored for a file (the fields unknown where none is stored).
    TScriptFileSpec storedSpec(const QString& FileName);
    // Size -1 or an empty Hash: unknown, which the next opening takes as changed.
    bool storeAge(const QString& FileName, const QString& Age, qint64 Size = -1, const QByteArray& Hash = {});
    // Reuse or cut: the file's items are cut unless its stored age, size and digest are its
    // own. Answers the count cut, 0 when reused (Reused set), -1 on failure. In: the script
    // file as the caller opened it.
    int openScript(bool& Reused);
    int openScript(TScriptFileRead& In, bool& Reused);
    // Cuts Stream (Size bytes) into the item table; the number of segments, 0 on failure. The
    // bytes read become scriptSpec()'s size and digest.
    int loadScript(QIODevice& Stream, qint64 Size);

    // Item operations; false with LastError and a status message on failure.
    bool commitItems();
    bool resetItem(qint64 ItemID);   // ItemID < 0: every item
    bool deleteItem(qint64 ItemID);  // toggles deleted
    // New items after sort position AfterSrt from Text cut like a file (one "-- New Script
    // Item" for an empty text); the first new ID, or -1.
    qint64 addItemsAfter(int AfterSrt, const QString& Text);
    bool setLogMode(qint64 ItemID, int Mode);   // ItemID < 0: every item
    bool moveItem(qint64 ItemID, int NewSrt);
    // Stores an edited text into ItemID, re-split into several items when it holds several
    // statements; then moves the item to NewSrt when that is 0 or more.
    bool saveItem(qint64 ItemID, int NewSrt, const QString& Text);

    // The item's edited text ('' and false on failure).
    bool itemText(qint64 ItemID, QString& Text);
    bool itemSrt(qint64 ItemID, int& Srt);
    // The list: a header line and one CSV line per item (ID, Sort, Status, LogMode, text).
    bool listItems(TStringList& CSV);
    // Writes the active items to Stream; WriteParams substitutes parameters when set.
    bool saveScript(QIODevice& Stream, const std::function<void(QString&)>& WriteParams);
    // saveScript into FileName through a save file (the file is left as it was on failure),
    // then the file's new age is stored.
    bool saveScriptFile(const QString& FileName, const std::function<void(QString&)>& WriteParams,
                        const TWriteHeldTest& Held = {});

    // A short read of several items in one go: a read transaction, never held while events run.
    bool beginRead();
    void endRead();
    // SELECT the Columns (in order) of the item bound to ?1.
    std::unique_ptr<TSQLite3Statement> prepareRead(const QStringList& Columns);
    QString connectionError() const;

    QString LastError() const { return fError; }
    TScriptCachePorts Ports;

private:
    bool fail(const QString& Text);
    void status(const QString& Text, int Kind);
    void progress(const QString& Title, int Percent, const QString& Text);
    bool execBound(const QString& SQL, const QStringList& Texts, const QList<qint64>& Ints = {});
    QString tbl() const;

    TSQLite3Database& fDBS;
    QString fScriptFile, fScriptName, fTable, fError;
    TScriptFileSpec fSpec;
    // the size and digest of the bytes the last saveScript wrote
    qint64 fSavedSize = -1;
    QByteArray fSavedHash;
};
