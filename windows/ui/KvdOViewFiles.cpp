// The project window's whole-file commands: new databases, duplicates, backups and restores.
#include "KvdOView.h"

#include "KvdHeldFiles.h"
#include "KMessg.h"
#include "KProgress.h"
#include "KvdFileOps.h"
#include "KvdMain.h"
#include "StdTools.h"

#include <QFileInfo>

namespace {
// One text for a held target: copyDB and newDBClick report it themselves, and copyDB also hands it
// to the transfer.
const QString kOpenInWindow = QStringLiteral("The file is open in a Database window.");

void notice(const QString& Header, const QString& Msg)
{
    ShowNotice(Header, Msg, 9, true);
}

}  // namespace

// Called through the lambda in copyDB while a transfer runs. With the progress window gone it
// returns at once and leaves cancelled as it was; otherwise it only ever sets the flag, never
// clears it.
void TfrmKvdOview::backupProgress(TSQLite3Database*, qint64 iDone, qint64 iTotal, bool& cancelled)
{
    if (!fBUProgress) return;
    // a Cancel, or the window asked to close meanwhile, stops the copy
    if (TfrmKvdMain::AdvanceTransfer(fBUProgress, iDone, iTotal) || fTransferCloseAsked) cancelled = true;
}

// Returns true only when the transfer succeeded. An empty or missing source gives false without a
// notice. The checks after that form one chain, so the first that fails supplies the message and
// nothing is copied.
bool TfrmKvdOview::copyDB(const QString& SourceFile, const QString& TargetFile, bool OpenAfter,
                          const QString& SourceSchema, const QString& TargetSchema)
{
    // 1
    if (SourceFile.isEmpty() || !QFileInfo::exists(SourceFile)) return false;
    // Empty means there is nothing to report; any text put here ends in the single error notice at
    // the bottom.
    QString msg;
    bool ok = false;
    // 2-3, and no file is written under a database window
    if (fBUProgress)
        msg = QStringLiteral("A file transfer is already in Progress");
    else if (!TargetFolderExists(TargetFile))
        msg = QStringLiteral("Error accessing the Target folder");
    else if (TargetHeld(TargetFile, ProgramHeldTest()))
        msg = kOpenInWindow;
    else {
        // 4: a new file renamed onto the target
        fTransferCloseAsked = false;
        QString notKept;
        // fBUProgress is handed over because backupProgress, TransferRunning and the busy check
        // above all read it. The close flag is cleared beforehand, since a request left from an
        // earlier transfer would cancel this one at its first progress call.
        if (TfrmKvdMain::TransferUnderProgress(
                fBUProgress, {SourceFile, TargetFile, SourceSchema, TargetSchema, ProgramHeldTest()},
                [this](TSQLite3Database* s, qint64 d, qint64 t, bool& c) { backupProgress(s, d, t, c); },
                kOpenInWindow, msg, notKept)) {
            if (OpenAfter && QFileInfo::exists(TargetFile)) openDB(TargetFile);
            notice(QStringLiteral("DB Backup"),
                   WithNote(QStringLiteral("Successfuly transferred Data to: ") + u'"' + TargetFile + u'"', notKept));
            ok = true;
        }
    }
    // 5
    if (!msg.isEmpty()) notice(QStringLiteral("DB Backup Error"), msg);
    return ok;
}

// Works with or without a list entry, which only supplies a starting folder. From the held test
// on, msg decides the path: the file is created only while it is empty, and opened only if it is
// still empty afterwards.
void TfrmKvdOview::newDBClick(const QString& Entry)
{
    // 1-2
    QString file = listEntryFile(Entry);
    if (file.isEmpty())
        file = ConfigGetStr(QStringLiteral("LastDBFile"), GetDocumentsFolder() + QStringLiteral("NewDatabase.sqlitedb"));
    // Only the folder of file is used: for /data/shop.db the dialog is given
    // /data/NewDatabase.sqlitedb.
    QString name = TfrmKvdMain::SaveDBDialog(QFileInfo(file).absolutePath() + QStringLiteral("/NewDatabase.sqlitedb"));
    if (name.isEmpty()) return;
    // 3: a file that a window holds stays; another is replaced with its sidecars, the new file
    // taking its owner, group and mode
    if (!QFileInfo::exists(name) && QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".sqlitedb");
    QString msg, notKept;
    // Must be read before RemoveDBFile, because afterwards the old file is no longer there to take
    // the values from.
    const TFileOwnership old = FileOwnershipOf(name);
    if (TargetHeld(name, ProgramHeldTest()))
        msg = kOpenInWindow;
    else if (!RemoveDBFile(name))
        msg = QStringLiteral("DB Error - The file could not be replaced.");
    // 4: made beside and renamed onto the name
    if (msg.isEmpty()) CreateNewDatabase(name, msg, ProgramHeldTest(), old, &notKept);
    // 5
    if (msg.isEmpty()) {
        openDB(name);
        // A plain success shows no notice, just the opened database; one appears only when
        // something could not be kept.
        if (!notKept.isEmpty())
            notice(QStringLiteral("New Database"),
                   WithNote(QStringLiteral("The new database \"") + name + QStringLiteral("\" was made."), notKept));
    } else
        notice(QStringLiteral("New Database Error"), QStringLiteral("Failed to Create Database:\r") + msg);
}

// The result says what was chosen, not whether the copy worked: copyDB's answer is dropped, and it
// shows its own notices.
QString TfrmKvdOview::copyToChosenFile(const QString& Entry)
{
    const QString file = listEntryFile(Entry);
    if (file.isEmpty()) return QString();
    const QString name = TfrmKvdMain::SaveDBDialog(file);
    // Choosing the entry's own file counts as choosing nothing, so a file is never copied onto
    // itself.
    if (name.isEmpty() || SameDBFile(name, file)) return QString();
    copyDB(file, name, false, QString(), QString());
    return name;
}

void TfrmKvdOview::duplicateDBClick(const QString& Entry)
{
    // opened whatever the copy's outcome: a file that is no database is not listed
    const QString name = copyToChosenFile(Entry);
    if (!name.isEmpty()) openDB(name);
}

// Differs from a duplicate only in that the copy is not opened afterwards.
void TfrmKvdOview::fullBackupDBClick(const QString& Entry)
{
    copyToChosenFile(Entry);
}

void TfrmKvdOview::quickBackupDBClick(const QString& Entry)
{
    const QString file = listEntryFile(Entry);
    if (file.isEmpty()) return;
    if (IsBackupFile(file)) {
        notice(QStringLiteral("Database Backup..."),
               QStringLiteral("The selected file is already a Backup - Please choose a normal DB File."));
        return;
    }
    // No dialog: the target name is derived from the file, and quickRestoreDBClick derives it the
    // same way to find the backup again.
    copyDB(file, QuickBackupName(file), false, QString(), QString());
}

void TfrmKvdOview::quickRestoreDBClick(const QString& Entry)
{
    const QString file = listEntryFile(Entry);
    if (file.isEmpty()) return;
    const QString header = QStringLiteral("Database Restore");
    const QString backup = QuickBackupName(file);
    // Filled by FileDateText inside the condition below, before the question that shows it. A
    // backup whose date cannot be read is treated as not found.
    QString date;
    if (IsBackupFile(file)) {
        notice(header, QStringLiteral("The Opened Database is already a Backup - Please open a normal Database File."));
    } else if (!QFileInfo(backup).isFile() || !FileDateText(backup, date)) {
        notice(header, QStringLiteral("There is no previously made Quick-Backup found for this database."));
    } else if (AskYesNo(QStringLiteral("WARNING:"),
                        WithNote(QStringLiteral("Quick-Restoring will revert all changes since ") + date + u'.',
                                 TargetNotKeepable(file)) +
                            QStringLiteral(" Continue?"),
                        30, QString(), QString())) {
        // The quick backup's copy with source and target swapped, then opened. A success shows
        // copyDB's notice and this one, a failure only copyDB's.
        if (copyDB(backup, file, true, QString(), QString()))
            notice(header, QStringLiteral("Database Restored successfuly."));
    }
}

void TfrmKvdOview::fullRestoreDBClick(const QString& Entry)
{
    const QString file = listEntryFile(Entry);
    if (file.isEmpty()) return;
    const QString header = QStringLiteral("Database Restore");
    const QString chosen = TfrmKvdMain::FindDBDialog(file);
    QString date;
    if (chosen.isEmpty()) return;
    // Checked before the date and the question, so the user is not asked to confirm a restore that
    // cannot take place.
    if (SameDBFile(chosen, file)) {
        notice(header, QStringLiteral("Restoring a file from within itself is an area of quantum physics not covered "
                                      "by this application..."));
        return;
    }
    if (!FileDateText(chosen, date)) return;
    // The && keeps the order: the copy starts only after a yes, and the notice follows only a copy
    // that succeeded.
    if (AskYesNo(QStringLiteral("WARNING:"),
                 WithNote(QStringLiteral("Restoring from this back-up will revert all changes since ") + date + u'.',
                          TargetNotKeepable(file)) +
                     QStringLiteral(" Continue?"),
                 30, QString(), QString()) &&
        copyDB(chosen, file, true, QString(), QString()))
        notice(header, QStringLiteral("Database Restored successfuly."));
}

// Null when no transfer window exists. The QPointer clears itself when the window is destroyed, so
// callers should ask again instead of storing the result.
TKProgress* TfrmKvdOview::TransferProgress() const
{
    return fBUProgress;
}
