#pragma once
// The script editor's one way to read a file it names (the script, its parameter file, its
// log): opened without waiting (a FIFO put at the name has no writer to wait for) and without
// becoming its terminal, its identity taken from the descriptor before a byte is read, and
// nothing read unless it is a regular file.
#include <QString>
#include <functional>
#include <memory>

class QFile;
class QIODevice;

// A file's identity and times as the system gave them, and when they were taken.
struct TFileStamp {
    quint64 Dev = 0, Ino = 0;
    qint64 Size = -1;                      // -1: no stamp
    qint64 MTime = 0, CTime = 0, Taken = 0;   // ns since the epoch
    bool known() const { return Size >= 0; }
    // Device, inode, size and both times equal.
    bool same(const TFileStamp& Other) const;
    // The file is as it was when Other was taken: the same, and Other's change time was old
    // enough then that any later change moved it (file times come from a coarse clock).
    bool unchangedSince(const TFileStamp& Other) const;
};

// The stamp of an open descriptor (known() false when fstat fails).
TFileStamp StampOfDescriptor(int Fd);

class TScriptFileRead {
public:
    enum TState {
        Open,         // a regular file, open for reading
        Missing,      // nothing at the name
        NotRegular,   // a FIFO, device, socket or folder: never read
        Failed        // the system refused (errorText says why)
    };
    explicit TScriptFileRead(const QString& FileName);
    ~TScriptFileRead();
    TScriptFileRead(const TScriptFileRead&) = delete;
    TScriptFileRead& operator=(const TScriptFileRead&) = delete;

    TState state() const { return fState; }
    bool isOpen() const { return fState == Open; }
    QString errorText() const { return fError; }
    // Taken before anything was read; known also for a file that is not read, where the name
    // could be looked up.
    const TFileStamp& stamp() const { return fStamp; }
    // The file's bytes, buffered; only while isOpen().
    QIODevice& device();
    // Back to the first byte; false when the file is not open or the seek failed.
    bool rewind();
    // Every byte from the current position, at most MaxBytes when it is not negative; false
    // on a read error.
    bool readAll(QByteArray& Bytes, qint64 MaxBytes = -1);

private:
    TState fState = Failed;
    QString fError;
    TFileStamp fStamp;
    std::unique_ptr<QFile> fFile;
};

// What the editor's reads report to tests: the bytes read from files, a call between taking a
// file's identity and its first read, and a shift of the clock the stamps are taken by.
struct TScriptReadWatch {
    qint64 BytesRead = 0;
    std::function<void(const QString& FileName)> BeforeRead;
    qint64 ClockAhead = 0;   // ns
};
TScriptReadWatch& ScriptReadWatch();
