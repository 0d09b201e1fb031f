#pragma once
// Whole-file operations on database files, apart from any window: names, texts, the new
// database, which files a connection holds, and the transfer by online backup.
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
// A new database at FileName: opened (created when missing) and the script run; false with
// Error ("DB Error - " + the reason).
bool CreateNewDatabase(const QString& FileName, QString& Error);

// The files beside a database that belong to it: -wal, -shm, -journal.
QStringList DBSidecarNames(const QString& FileName);
// Removes the file and its sidecars; false when one of them stays.
bool RemoveDBFile(const QString& FileName);
// The files a connection holds: main and every attached file (no in-memory or temp schema).
QStringList ConnectionFiles(const TSQLite3Database& DB);
// FileName is one of Files (the same file, SameDBFile).
bool DBFileAmong(const QString& FileName, const QStringList& Files);
// FileName is one of Files or one of their sidecars (-wal, -shm, -journal), also a sidecar that
// does not exist yet; links followed.
bool DBFileOrSidecarAmong(const QString& FileName, const QStringList& Files);
// The folder of a target exists (false for an empty name).
bool TargetFolderExists(const QString& FileName);

// A copy of SourceFile's schema into TargetFile by online backup.
struct TFileTransfer {
    QString SourceFile, TargetFile;
    QString SourceSchema, TargetSchema;   // '' = main
};
enum class TTransferResult { Done, OpenFailed, BackupFailed };
// Opens SourceFile on its own connection (500 ms busy time-out, read-write) and backs it up,
// Progress seeing every step. A target that did not exist before is removed again when the
// copy fails. Error is the connection's last error.
TTransferResult RunFileTransfer(const TFileTransfer& T, const TBackupProgressCallback& Progress, QString& Error);

// ---- a new database holding a table of the previous one ----

enum class TFromTableStep { None, Attach, Create, Import };
// On the new file's connection: attaches PrevFile as "PrevUsedDatabase", runs CreateSQL and
// copies Table's rows from there. Stops at the first failing step and answers it (None when
// all ran); Error is the connection's last error.
TFromTableStep FillFromPrevious(TSQLite3Database& DB, const QString& PrevFile, const QString& Table,
                                const QString& CreateSQL, QString& Error);
