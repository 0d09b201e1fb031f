#pragma once
// Whole-file operations on database files, apart from any window: names, texts, the new
// database, which files a connection holds, and the transfer by online backup.
#include "StdCheckedWrite.h"
#include "StdSQLite3.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

// The quick-backup file: the name with its extension replaced by ".dbBackup".
QString QuickBackupName(const QString& FileName);
// The file already is a quick backup (extension ".dbBackup", exact case).
bool IsBackupFile(const QString& FileName);
// "14:05 on 03 Aug 2018" (C locale).
QString BackupDateText(const QDateTime& When);
// The file's modification time as BackupDateText; false when it cannot be read.
bool FileDateText(const QString& FileName, QString& Text);

// The page total a progress shows: iTotal, or 1 when it is 0 or less.
qint64 TransferTotal(qint64 iTotal);
// "Transferring Page " + done + " of " + total.
QString TransferProgressText(qint64 iDone, qint64 iTotal);

// The script that makes a new database (one statement a line, CR LF).
QString NewDatabaseScript();
// A new database at FileName: made in its resolved folder, the script run, closed and renamed
// onto FileName (the checked write; Held refuses a target the program holds); false with Error
// ("DB Error - " + the reason). The new file takes the replaced file's owner, group and mode, or
// Old's (read before the old file was deleted); NotKept gets what it could not take
// (TCheckedTarget::NotKept).
bool CreateNewDatabase(const QString& FileName, QString& Error, const TWriteHeldTest& Held = {},
                       const TFileOwnership& Old = {}, QString* NotKept = nullptr);
// Text with "; " + Note put before its closing full stop (Text alone for an empty Note).
QString WithNote(const QString& Text, const QString& Note);
// What of FileName's owner and group a replace of it cannot keep (TCheckedTarget::NotKeepable).
QString TargetNotKeepable(const QString& FileName);

// The files beside a database that belong to it: -wal, -shm, -journal.
QStringList DBSidecarNames(const QString& FileName);
// Removes the file and its sidecars; false when one of them stays.
bool RemoveDBFile(const QString& FileName);
// The files a connection holds: main and every attached file (no in-memory or temp schema).
QStringList ConnectionFiles(const TSQLite3Database& DB);
// FileName is one of Files (the same file, SameDBFile).
bool DBFileAmong(const QString& FileName, const QStringList& Files);
// FileName is one of Files or one of their sidecars (-wal, -shm, -journal), also a sidecar that
// does not exist yet; links followed, by device and inode (the held set of KvdHeldFiles).
bool DBFileOrSidecarAmong(const QString& FileName, const QStringList& Files);
// The folder of a target exists (false for an empty name).
bool TargetFolderExists(const QString& FileName);

// A copy of SourceFile's schema into TargetFile by online backup.
struct TFileTransfer {
    QString SourceFile, TargetFile;
    QString SourceSchema, TargetSchema;   // '' = main
    TWriteHeldTest Held;                  // the files no copy may replace
    // a restore into the window's own file: written through the window's connection, which
    // holds that file, in place under SQLite's own locks (no file opened again by name)
    TSQLite3Database* IntoConnection = nullptr;
};
enum class TTransferResult { Done, OpenFailed, BackupFailed, Held };
// Opens SourceFile on its own connection (500 ms busy time-out, read-write) and backs it up,
// Progress seeing every step: into a new file in the target's resolved folder, closed cleanly
// and renamed onto the target (the checked write), so a failure leaves the target as it was.
// Held: Held refused the target. Error is the connection's last error, or why the target is
// refused ("the target has a journal beside it": a left-over journal would be applied to the
// new file). NotKept gets what of the replaced file's owner and group the copy could not take.
TTransferResult RunFileTransfer(const TFileTransfer& T, const TBackupProgressCallback& Progress, QString& Error,
                                QString* NotKept = nullptr);
// Why a database target is refused (a journal beside it, not a regular file, ...), empty for
// none and for a held target.
QString DatabaseTargetRefusal(const TCheckedTarget& Target);

// ---- a new database holding a table of the previous one ----

enum class TFromTableStep { None, Open, Attach, Create, Import, Held, Refused };
// On the new file's connection: attaches PrevFile as "PrevUsedDatabase", runs CreateSQL and
// copies Table's rows from there (its stored columns by name, so generated ones are left to
// the new table), in one transaction with foreign-key enforcement off (the parents are not in
// the new file); the pragma is restored after. Stops at the first failing step and answers it
// (None when all ran); Error is the connection's last error. PrevUsedDatabase stays attached.
TFromTableStep FillFromPrevious(TSQLite3Database& DB, const QString& PrevFile, const QString& Table,
                                const QString& CreateSQL, QString& Error);
// A new database at NewFile holding Table of PrevFile (FillFromPrevious): built in NewFile's
// resolved folder on a connection of its own and renamed onto NewFile only when every step ran
// (the checked write), so a failure leaves NewFile as it was. Open: the file could not be made
// or moved in; Held: Held refused the target; Refused: the target is refused otherwise (Error
// says why: a journal beside it, not a regular file, a folder the writer may not change).
// NotKept as for RunFileTransfer.
TFromTableStep BuildDatabaseFromTable(const QString& NewFile, const QString& PrevFile, const QString& Table,
                                      const QString& CreateSQL, QString& Error, const TWriteHeldTest& Held = {},
                                      QString* NotKept = nullptr);
