// The database window's whole-file commands: copies, backups, restores, VACUUM and new databases.
#include "KvdMain.h"
#include "KvdHeldFiles.h"
#include "KvdMainParts.h"

#include "KMessg.h"
#include "KProgress.h"
#include "KvdFileOps.h"
#include "KvdSQLTemplates.h"
#include "KvdProjects.h"
#include "StdSQLite3Schema.h"
#include "StdTools.h"
#include "TMenuItem.h"

#include <QFileInfo>
#include <QPointer>

using kvdmain::childByCaption;

namespace {
const QString kHeldTarget = QStringLiteral("Error Saving Database - The file is open in a Database window.");
const QString kAccessRights = QStringLiteral("Error Saving Database - Please check folder access rights.");
const QString kIsBackup = QStringLiteral("The Opened DB is already a Backup - Please open a normal DB File.");

// A null Item is skipped, so a caption that finds no menu entry leaves that command unbound
// without stopping the rest. The item is enabled only here, once it has a handler to run.
void bind(TMenuItem* Item, TNotifyEvent OnClick)
{
    if (!Item) return;
    Item->SetOnClick(std::move(OnClick));
    Item->setEnabled(true);
}
}  // namespace

// ---- shared with the project window ----

QString TfrmKvdMain::SaveDBDialog(const QString& InitialFile)
{
    // The chosen name is passed on unchecked and need not exist yet. Callers take an empty result
    // as no choice and stop.
    return BrowseForFile(InitialFile, QStringLiteral("*.*,*db"), QStringLiteral("All files,General DB files"),
                         QStringLiteral("sqlitedb"), false, false, false, QStringLiteral("Save DB File..."));
}

QString TfrmKvdMain::FindDBDialog(const QString& InitialFile)
{
    const QString f = BrowseForFile(InitialFile, QStringLiteral("*db,*.*"), QStringLiteral("Databases,All files"),
                                    QString(), false, false, false, QStringLiteral("Find Database..."));
    // Only an existing regular file is returned. A folder or a name that does not exist becomes
    // the empty string, the same answer as no choice.
    return QFileInfo(f).isFile() ? f : QString();
}

TKProgress* TfrmKvdMain::ShowTransferProgress()
{
    return ShowProgress(QStringLiteral("Transferring Database file..."), false, true, true, true, -1, -1);
}

bool TfrmKvdMain::AdvanceTransfer(TKProgress* Progress, qint64 iDone, qint64 iTotal)
{
    // Guards against the progress window being destroyed while advance() runs: the pointer then
    // turns null and isCancelled() is not called on a dead object. A window that is gone counts as
    // not cancelled.
    QPointer<TKProgress> prg(Progress);
    if (!prg) return false;
    // The casts keep the fraction. With 50 done and a TransferTotal of 200 this passes 0.25, where
    // integer division would pass 0.
    prg->advance(0, double(iDone) / double(TransferTotal(iTotal)), TransferProgressText(iDone, iTotal));
    return prg && prg->isCancelled();
}

// Progress refers to the caller's own pointer, so Step can reach the window while RunFileTransfer
// is still running, and a non-null value marks a transfer as under way. Failure is filled for
// OpenFailed, BackupFailed and Held, and true is returned for Done alone.
bool TfrmKvdMain::TransferUnderProgress(QPointer<TKProgress>& Progress, const TFileTransfer& T,
                                        const TBackupProgressCallback& Step, const QString& HeldText, QString& Failure,
                                        QString& NotKept)
{
    Progress = ShowTransferProgress();
    QString err;
    TTransferResult r;
    {
        TPromptWait wait;   // the window stays until the transfer has let go
        r = RunFileTransfer(T, Step, err, &NotKept);
    }
    // The window may have gone during the transfer, hence the test. Setting the pointer to null
    // afterwards is what lets TransferDBFile accept the next transfer.
    if (Progress) Progress->endProgress();
    Progress = nullptr;
    if (r == TTransferResult::OpenFailed) Failure = QStringLiteral("Error opening Source: ") + err;
    else if (r == TTransferResult::BackupFailed) Failure = QStringLiteral("Error: ") + err;
    else if (r == TTransferResult::Held) Failure = HeldText;
    return r == TTransferResult::Done;
}

// Tells whether a window other than Except has File, or a file that goes with it, in use. A
// restore passes its own window as Except, since that window is expected to hold the target.
bool TfrmKvdMain::FileOpenInWindow(const QString& File, const TfrmKvdMain* Except)
{
    for (TfrmKvdMain* w : Windows()) {
        if (w == Except) continue;
        // The window's file name counts even when it has no connection. With one, the files that
        // connection reports are added to the list.
        QStringList files{w->SqlFile()};
        if (w->Connection()) files << ConnectionFiles(*w->Connection());
        if (DBFileOrSidecarAmong(File, files)) return true;
    }
    return false;
}

// ---- transfers ----

bool TfrmKvdMain::refuseHeldTarget(const QString& Name, bool AllowOwnRestore)
{
    // the own file is written only by a restore into it; no other window may hold it then
    const bool held = AllowOwnRestore && SameDBFile(Name, sqlFile) ? FileOpenInWindow(Name, this)
                                                                    : TargetHeld(Name, ProgramHeldTest());
    // The reason is put in the status line here, so callers just return and must not overwrite it.
    if (held) SetStatus(kHeldTarget);
    return held;
}

void TfrmKvdMain::BackupProgress(TSQLite3Database*, qint64 iDone, qint64 iTotal, bool& cancelled)
{
    // TransferUnderProgress sets this pointer before the copy starts, so it is there from the
    // first step. The code below only ever raises cancelled and never resets it.
    if (!fBUProgress) return;
    // a Cancel, or the window asked to go meanwhile, stops the copy
    if (AdvanceTransfer(fBUProgress, iDone, iTotal) || fFreePending) cancelled = true;
}

// An empty SourceFile stands for the window's own file. With Reopen the window moves to TargetFile
// afterwards. The result is false on failure, but also when the copy was made and the window
// refused to switch, so callers add their own success text only on true.
bool TfrmKvdMain::TransferDBFile(const QString& SourceFile, const QString& TargetFile, bool Reopen,
                                 const QString& SourceSchema, const QString& TargetSchema)
{
    // 1-3
    const QString source = SourceFile.isEmpty() ? sqlFile : SourceFile;
    // One window runs one transfer at a time. A second one would overwrite the pointer that the
    // running transfer reports to and clears at its end.
    if (fBUProgress) {
        SetStatus(QStringLiteral("Error: A file transfer is already in Progress"));
        return false;
    }
    if (!TargetFolderExists(TargetFile)) {
        SetStatus(QStringLiteral("Error accessing the Target folder"));
        return false;
    }
    if (source.isEmpty() || !QFileInfo::exists(source)) return false;
    // the own file is written only by a restore into it, which reopens it afterwards
    const bool ownRestore = Reopen && !SameDBFile(source, sqlFile);
    // Example: restoring b.db into the open a.db gives ownRestore true, so a.db may be held by
    // this window. Saving a.db as c.db has the own file as source, so ownRestore is false and the
    // target gets the full held test.
    if (refuseHeldTarget(TargetFile, ownRestore)) return false;
    // 4: the own file through the window's connection, which holds it; any other target gets a
    // new file renamed onto it
    const bool intoOwn = ownRestore && SameDBFile(TargetFile, sqlFile) && sql && sql->IsOpen();
    // The connection is handed over only for a restore into the own, currently open file. With
    // nullptr the transfer takes the route of the new file renamed onto the target.
    TFileTransfer transfer{source, TargetFile, SourceSchema, TargetSchema, ProgramHeldTest(),
                           intoOwn ? sql.get() : nullptr};
    QString failure;
    // This member outlives the call because Save As reads it afterwards. Without the clearing, a
    // note from an earlier transfer could appear under this one.
    fTransferNotKept.clear();
    if (!TransferUnderProgress(fBUProgress, transfer,
                               [this](TSQLite3Database* s, qint64 d, qint64 t, bool& c) { BackupProgress(s, d, t, c); },
                               kHeldTarget, failure, fTransferNotKept)) {
        SetStatus(failure);
        return false;
    }
    bool reopened = true;
    // When the window has been asked to go, nothing is opened any more; reopened stays true and
    // the status reports the finished copy.
    if (Reopen && !fFreePending && QFileInfo::exists(TargetFile)) {
        // OpenDB takes no file name, so sqlFile must hold the target before the call. Only a
        // failure with fSwitchRefused set makes reopened false.
        sqlFile = TargetFile;
        reopened = OpenDB() || !fSwitchRefused;
    }
    // a kept transaction leaves the window on its file: the copy is made, nothing opened
    if (reopened)
        SetStatus(WithNote(QStringLiteral("Successfuly transferred Data to: ") + u'"' + TargetFile + u'"',
                           fTransferNotKept));
    else
        SetStatus(WithNote(QStringLiteral("Success: the copy was written to \"") + TargetFile +
                               QStringLiteral("\"; the window stays on its file."),
                           fTransferNotKept));
    return reopened;
}

// ---- the "Database" menu's commands ----

void TfrmKvdMain::mmnuDBFullBackupClick()
{
    SetStatus(QStringLiteral("Backup Database file..."));
    const QString name = SaveDBDialog(sqlFile);
    // Reopen is false, so the window stays on its file and the chosen one is merely written.
    if (!name.isEmpty()) TransferDBFile(QString(), name, false, QString(), QString());
}

void TfrmKvdMain::mmnuDBQuickBackupClick()
{
    SetStatus(QStringLiteral("Quick-Backup Database file..."));
    // Quick Restore passes the same file to QuickBackupName to find this copy again, so both
    // commands must go on deriving the name alike. A file that is itself a backup is turned away
    // in both.
    if (IsBackupFile(sqlFile))
        SetStatus(kIsBackup);
    else
        TransferDBFile(QString(), QuickBackupName(sqlFile), false, QString(), QString());
}

void TfrmKvdMain::mmnuDBFullRestoreClick()
{
    SetStatus(QStringLiteral("Restoring Database from..."));
    const QString chosen = FindDBDialog(sqlFile);
    QString date;
    // The date is read before the question because the warning quotes it. No choice, the window's
    // own file or an unreadable date ends the command before anything is written.
    if (chosen.isEmpty() || SameDBFile(chosen, sqlFile) || !FileDateText(chosen, date)) return;
    // The && order matters: the transfer overwrites the open database, so it starts only after a
    // yes. If it fails, its own error text stays in the status line.
    if (AskYesNo(QStringLiteral("WARNING:"),
                 QStringLiteral("Restoring from this Backup will revert all changes since ") + date +
                     QStringLiteral(". Continue?"),
                 30, QString(), QString()) &&
        TransferDBFile(chosen, sqlFile, true, QString(), QString()))
        SetStatus(QStringLiteral("Success: DB Restored and Opened."));
}

void TfrmKvdMain::mmnuDBQuickRestoreClick()
{
    SetStatus(QStringLiteral("Quick-Restore Database file..."));
    const QString backup = QuickBackupName(sqlFile);
    QString date;
    if (IsBackupFile(sqlFile)) {
        SetStatus(kIsBackup);
    } else if (!QFileInfo(backup).isFile() || !FileDateText(backup, date)) {
        // A backup whose date cannot be read is treated like a missing one, since the warning
        // below could not say what would be lost.
        SetStatus(QStringLiteral("There is no previously made Quick-Backup found for this database."));
    } else if (AskYesNo(QStringLiteral("WARNING:"),
                        QStringLiteral("Quick-Restoring will revert all changes since ") + date +
                            QStringLiteral(". Continue?"),
                        30, QString(), QString()) &&
               TransferDBFile(backup, sqlFile, true, QString(), QString())) {
        SetStatus(QStringLiteral("Success: DB Restored and Opened."));
    }
}

void TfrmKvdMain::mmnuDBSaveAsClick()
{
    SetStatus(QStringLiteral("Saving Database as..."));
    const QString name = SaveDBDialog(sqlFile);
    // The text replaces the one TransferDBFile has just set, so the note about what was not kept
    // has to be added again.
    if (!name.isEmpty() && TransferDBFile(QString(), name, true, QString(), QString()))
        SetStatus(WithNote(QStringLiteral("New Database Saved and Opened."), fTransferNotKept));
}

void TfrmKvdMain::mmnuDBRebuildClick()
{
    if (!AskYesNo(QStringLiteral("Rebuild Database File"),
                  QStringLiteral("This will rebuild / defragment the database using SQLite \"VACUUM\" function. "
                                 "Continue?"),
                  30, QString(), QString()))
        return;
    SetStatus(QStringLiteral("Vacuuming DB File..."));
    // Runs on the window's own connection. SQLite refuses VACUUM inside an open transaction, and
    // that refusal reaches the user through LastError.
    if (sql->Execute(QStringLiteral("VACUUM"))) {
        RefreshSchema();
        SetStatus(QStringLiteral("File Re-build (Vacuum) Success."));
    } else {
        SetStatus(sql->LastError());
    }
}

// ---- new databases ----

void TfrmKvdMain::mnuDBCreateNewEmpty1Click()
{
    // 1
    SetStatus(QStringLiteral("Creating Empty Database..."));
    const QString name = SaveDBDialog(EntryFolderPart(sqlFile) + QStringLiteral("NewDatabase.sqlitedb"));
    // Passing false allows no exception for the window's own file, which is tested like any other
    // target.
    if (name.isEmpty() || refuseHeldTarget(name, false)) return;
    // 2
    {
        // A local connection tries the file before sqlFile changes, so a folder without access
        // rights leaves the window on its present database. It is closed before OpenDB opens the
        // same file.
        TSQLite3Database db;
        const bool ok = db.Open(name, 0, false, false, false);
        db.Close();
        if (!ok) {
            SetStatus(kAccessRights);
            return;
        }
    }
    // 3
    sqlFile = name;
    // A refused switch ends the command here, so the new-table step is not started on the database
    // the window stayed on.
    if (!OpenDB() && fSwitchRefused) return;
    btnSQLNewTableClick();
    SetStatus(QStringLiteral("New Database Opened."));
}

void TfrmKvdMain::mnuDBCreateNewFromTable1Click()
{
    // 1: only a table of main is in the file that is attached afterwards
    const bool mainTable = curSchema.isEmpty() || curSchema.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0;
    // An empty schema counts as main, and so does "MAIN". With no table selected, or one from
    // another schema such as temp, the statement stays empty and the command stops before asking
    // for a file.
    const QString create = curTable.isEmpty() || !mainTable ? QString() : KvdSQLTemplates::StoredCreateStatement(*sql, curTable, QStringLiteral("main"), false);
    // 2
    SetStatus(QStringLiteral("Creating new Database..."));
    if (create.isEmpty() || sqlFile.isEmpty()) return;
    const QString name = SaveDBDialog(sqlFile);
    if (name.isEmpty()) return;
    // 3: no file a window holds is replaced
    const QString prev = sqlFile, table = curTable;
    if (refuseHeldTarget(name, false)) return;
    // 4-6: the new file is made whole before the window moves to it; a failure leaves the
    // window, its tree and the chosen file as they were
    QString err, notKept;
    // The result names the step that failed, with None for success. Each failing step returns
    // before sqlFile is touched.
    switch (BuildDatabaseFromTable(name, prev, table, create, err, ProgramHeldTest(), &notKept)) {
    case TFromTableStep::None:
        break;
    case TFromTableStep::Open:
        SetStatus(kAccessRights);
        return;
    case TFromTableStep::Held:
        SetStatus(kHeldTarget);
        return;
    case TFromTableStep::Refused:
        SetStatus(QStringLiteral("Error Saving Database - ") + err);
        return;
    case TFromTableStep::Attach:
        SetStatus(QStringLiteral("Error linking to Previous Database - Please check folder access rights."));
        return;
    case TFromTableStep::Create:
        SetStatus(QStringLiteral("Error Creating Table \"") + table + QStringLiteral("\": ") + err);
        return;
    case TFromTableStep::Import:
        SetStatus(QStringLiteral("Error Importing Table \"") + table + QStringLiteral("\": ") + err);
        return;
    }
    sqlFile = name;
    // A refused switch leaves the window as it is. After another failure the previous name is put
    // back and that file reopened, with the error text set last.
    if (!OpenDB()) {
        if (fSwitchRefused) return;
        sqlFile = prev;
        OpenDB();
        SetStatus(kAccessRights);
        return;
    }
    // Set before the ATTACH so that a failed link can replace it; the new database stays open even
    // then. The path is quoted because an apostrophe in it would otherwise end the SQL text early.
    SetStatus(WithNote(QStringLiteral("New Database Saved and Opened."), notKept));
    // the previous file stays at hand under its schema name
    if (!sql->Execute(QStringLiteral("ATTACH ") + QuoteSQLText(prev) + QStringLiteral(" AS \"PrevUsedDatabase\";")))
        SetStatus(QStringLiteral("Error linking to Previous Database - Please check folder access rights."));
    // Comes after the ATTACH so that the schema is read with PrevUsedDatabase in place.
    RefreshSchema();
}

// Items are found by their caption, so a text changed in the menu must be changed here too or the
// command stays unbound. The handlers capture this and must not run once the window is gone.
void TfrmKvdMain::buildFileCommands()
{
    TMenuItem* d = mmnuDatabase;
    bind(childByCaption(d, QStringLiteral("Save Database As...")), [this](QObject*) { mmnuDBSaveAsClick(); });
    bind(childByCaption(d, QStringLiteral("Rebuild Database File...")), [this](QObject*) { mmnuDBRebuildClick(); });
    if (TMenuItem* n = childByCaption(d, QStringLiteral("Create New Database"))) {
        mmnuDBCreateNewEmpty = childByCaption(n, QStringLiteral("as new Empty Database"));
        mmnuDBCreateNewContaining = childByCaption(n, QStringLiteral("containing the selected Table"));
        bind(mmnuDBCreateNewEmpty, [this](QObject*) { mnuDBCreateNewEmpty1Click(); });
        bind(mmnuDBCreateNewContaining, [this](QObject*) { mnuDBCreateNewFromTable1Click(); });
        // Copying the database and Save As are one operation, so both entries share a handler.
        bind(childByCaption(n, QStringLiteral("as a Copy of this Database")), [this](QObject*) { mmnuDBSaveAsClick(); });
    }
    // The doubled ampersand is how Qt menu text writes a plain "&"; a single one would mark a
    // shortcut letter.
    if (TMenuItem* b = childByCaption(d, QStringLiteral("Database Backup && Restore"))) {
        bind(childByCaption(b, QStringLiteral("Quick Backup")), [this](QObject*) { mmnuDBQuickBackupClick(); });
        bind(childByCaption(b, QStringLiteral("Full Backup (to specific file)...")),
             [this](QObject*) { mmnuDBFullBackupClick(); });
        bind(childByCaption(b, QStringLiteral("Quick Restore (from last Quick Backup)")),
             [this](QObject*) { mmnuDBQuickRestoreClick(); });
        bind(childByCaption(b, QStringLiteral("Full Restore (from specific file)...")),
             [this](QObject*) { mmnuDBFullRestoreClick(); });
    }
}

TKProgress* TfrmKvdMain::TransferProgress() const
{
    // Null when no transfer is running, so callers must test it.
    return fBUProgress;
}
