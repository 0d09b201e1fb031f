/*
 * Names, creates, copies and removes SQLite database files. The functions that write a whole file
 * give TCheckedTarget::ReplaceDatabase a callback that builds the database at the path it
 * receives, then turn the target's refusal or the callback's error into their own result. A
 * restore into an open connection bypasses this and copies straight into that connection. The
 * callbacks close their own connections before they return, and notes about what could not be kept
 * are handed back apart from the error.
 */
#include "KvdFileOps.h"

#include "KvdHeldFiles.h"
#include "KvdProjects.h"
#include "StdSQLite3Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <functional>
#include <memory>
#include <sqlite3.h>

namespace {
// The position of the name's extension dot, or -1 (a dot in a folder or leading the name is none).
qsizetype extensionDot(const QString& FileName)
{
    const qsizetype slash = FileName.lastIndexOf(u'/');
    const qsizetype dot = FileName.lastIndexOf(u'.');
    // In "/a.b/file" the dot at 2 lies before the slash at 4, and in "/a/.db" the dot at 3
    // directly follows the slash at 2, so both give -1. For "x.db" the slash is -1 and the dot at
    // 1 counts.
    return dot > slash + 1 ? dot : -1;
}
}  // namespace

// "/data/shop.db" becomes "/data/shop.dbBackup". Files that differ only in their extension share
// one backup name.
QString QuickBackupName(const QString& FileName)
{
    const qsizetype dot = extensionDot(FileName);
    return (dot < 0 ? FileName : FileName.left(dot)) + QStringLiteral(".dbBackup");
}

// Case-sensitive, and a file named just ".dbBackup" is no backup, because its leading dot is not
// an extension dot.
bool IsBackupFile(const QString& FileName)
{
    const qsizetype dot = extensionDot(FileName);
    return dot >= 0 && FileName.mid(dot) == QLatin1String(".dbBackup");
}

// The C locale keeps the month names English whatever the system's language, as in "09:05 on 03
// Feb 2024".
QString BackupDateText(const QDateTime& When)
{
    const QLocale c = QLocale::c();
    return c.toString(When, QStringLiteral("HH:mm")) + QStringLiteral(" on ") +
           c.toString(When, QStringLiteral("dd MMM yyyy"));
}

// Text is left untouched when the file is missing or has no valid time.
bool FileDateText(const QString& FileName, QString& Text)
{
    const QFileInfo fi(FileName);
    const QDateTime t = fi.exists() ? fi.lastModified() : QDateTime();
    if (!t.isValid()) return false;
    Text = BackupDateText(t);
    return true;
}

// Keeps the total at 1 or more, so an unknown or empty size does not show as "of 0".
qint64 TransferTotal(qint64 iTotal)
{
    return iTotal <= 0 ? 1 : iTotal;
}

QString TransferProgressText(qint64 iDone, qint64 iTotal)
{
    return QStringLiteral("Transferring Page ") + QString::number(iDone) + QStringLiteral(" of ") +
           QString::number(TransferTotal(iTotal));
}

// The order matters: encoding and page size have to be set before VACUUM writes the file, and the
// page size can no longer change once WAL is on. VACUUM fails inside a transaction, so the script
// must run outside one. foreign_keys and temp_store hold for the connection and are not stored in
// the file.
QString NewDatabaseScript()
{
    return QStringLiteral("  PRAGMA encoding = \"UTF-8\";     \r\n"
                          "  PRAGMA application_id=3291;    \r\n"
                          "  PRAGMA foreign_keys=1;         \r\n"
                          "  PRAGMA temp_store=2;           \r\n"
                          "  PRAGMA page_size=4096;         \r\n"
                          "  VACUUM;                        \r\n"
                          "  PRAGMA journal_mode=WAL;       \r\n");
}

bool CreateNewDatabase(const QString& FileName, QString& Error, const TWriteHeldTest& Held, const TFileOwnership& Old,
                       QString* NotKept)
{
    TCheckedTarget target(FileName, Held);
    // Has to precede ReplaceDatabase, which does the writing.
    target.KeepOwnership(Old);
    QString err;
    const bool ok = target.ReplaceDatabase(
        [](const QString& Path, QString& Err) {
            TSQLite3Database db;
            bool done = false;
            try {
                done = db.Open(Path, 0, false, false, false) && db.ExecuteList(NewDatabaseScript());
                if (!done) Err = QStringLiteral("DB Error - ") + db.LastError();
            } catch (const std::exception& e) {
                Err = QStringLiteral("DB Create Exception (") + TSQLite3Database::ExceptionClassName(e) +
                      QStringLiteral("): ") + QString::fromUtf8(e.what());
                done = false;
            }
            // Closed before returning, so that ReplaceDatabase gets back a file on which this
            // connection is no longer open.
            db.Close();
            return done;
        },
        err, QStringLiteral("a new database"));
    if (NotKept) *NotKept = target.NotKept();
    if (ok) return true;
    // An empty text means that the callback reported nothing, so the reason is taken from the
    // target.
    if (err.isEmpty()) {
        err = QStringLiteral("DB Error - ") + target.RefusalText(QStringLiteral("The target file belongs to an open database"));
    }
    Error = err;
    return false;
}

// The note goes before a final full stop: "Saved." with "owner not kept" gives "Saved; owner not
// kept."
QString WithNote(const QString& Text, const QString& Note)
{
    if (Note.isEmpty()) return Text;
    return (Text.endsWith(u'.') ? Text.chopped(1) : Text) + QStringLiteral("; ") + Note +
           (Text.endsWith(u'.') ? QStringLiteral(".") : QString());
}

QString TargetNotKeepable(const QString& FileName)
{
    return TCheckedTarget(FileName, {}).NotKeepable();
}

QStringList DBSidecarNames(const QString& FileName)
{
    return {FileName + QStringLiteral("-wal"), FileName + QStringLiteral("-shm"), FileName + QStringLiteral("-journal")};
}

// Goes on after a failure, so as many of the four files as possible are removed. A file that does
// not exist is no failure.
bool RemoveDBFile(const QString& FileName)
{
    bool ok = true;
    for (const QString& f : QStringList{FileName} + DBSidecarNames(FileName)) {
        const QFileInfo fi(f);
        // exists() follows links and is false for one whose target is gone; the second test lets
        // such a link be removed too.
        if (!fi.exists() && !fi.isSymLink()) continue;
        if (!QFile::remove(f)) ok = false;
    }
    return ok;
}

// Lists the main and attached databases that have a file. Without an open handle, the remembered
// file name is the answer.
QStringList ConnectionFiles(const TSQLite3Database& DB)
{
    QStringList files;
    sqlite3* h = DB.Handle();
    if (!h) {
        if (!DB.FileName().isEmpty()) files << DB.FileName();
        return files;
    }
    // read from the handle: no statement, so a busy connection answers too
    for (int i = 0; const char* name = sqlite3_db_name(h, i); ++i) {
        const char* f = sqlite3_db_filename(h, name);
        // In-memory and temporary databases have an empty file name.
        if (f && *f) files << QString::fromUtf8(f);
    }
    return files;
}

bool DBFileAmong(const QString& FileName, const QStringList& Files)
{
    for (const QString& f : Files)
        if (SameDBFile(f, FileName)) return true;
    return false;
}

bool DBFileOrSidecarAmong(const QString& FileName, const QStringList& Files)
{
    if (FileName.isEmpty()) return false;
    THeldSet set;
    for (const QString& f : Files) set.AddDatabase(f);
    return TargetHeld(FileName, HeldTestOf(std::move(set)));
}

bool TargetFolderExists(const QString& FileName)
{
    if (FileName.isEmpty()) return false;
    // A bare name such as "shop.db" is resolved against the current folder.
    return QFileInfo(QFileInfo(FileName).absolutePath()).isDir();
}

QString DatabaseTargetRefusal(const TCheckedTarget& Target)
{
    return Target.Refusal() == TWriteRefusal::None ? QString() : Target.RefusalText(QString());
}

namespace {
// SourceFile opened on its own connection (500 ms busy time-out, read-write) for Copy, and
// closed after whatever happened.
TTransferResult withSource(const TFileTransfer& T, QString& Error,
                           const std::function<TTransferResult(TSQLite3Database& Source)>& Copy)
{
    // Declared outside the try block so that the handler can still read its last error.
    TSQLite3Database src;
    TTransferResult r = TTransferResult::Done;
    try {
        if (!src.Open(T.SourceFile, 500, false, true, false)) {
            Error = src.LastError();
            r = TTransferResult::OpenFailed;
        } else {
            r = Copy(src);
        }
    } catch (...) {
        Error = src.LastError();
        r = TTransferResult::BackupFailed;
    }
    try {
        // A failure to close does not change the result of the copy.
        src.Close();
    } catch (...) {
    }
    return r;
}
}  // namespace

// Copies one database over another by SQLite's backup, either into an open connection or into a
// file that takes the target's place. A Held result carries no error text, so the caller has to
// word that case.
TTransferResult RunFileTransfer(const TFileTransfer& T, const TBackupProgressCallback& Progress, QString& Error,
                                QString* NotKept)
{
    if (NotKept) NotKept->clear();
    // a restore into the window's own file: SQLite writes it in place under its locks
    if (T.IntoConnection)
        return withSource(T, Error, [&](TSQLite3Database& Src) {
            if (Src.BackupDBInto(*T.IntoConnection, Progress, T.SourceSchema, T.TargetSchema)) return TTransferResult::Done;
            Error = Src.LastError();
            return TTransferResult::BackupFailed;
        });
    TCheckedTarget target(T.TargetFile, T.Held);
    const auto refused = [&] {
        if (target.Refusal() == TWriteRefusal::Held) return TTransferResult::Held;
        Error = DatabaseTargetRefusal(target);
        return TTransferResult::BackupFailed;
    };
    // Asked before the source is opened. ReplaceDatabase may still refuse later, which shows below
    // as a failure with an empty error text.
    if (target.Refusal() != TWriteRefusal::None) return refused();
    return withSource(T, Error, [&](TSQLite3Database& Src) {
        QString e;
        const bool done = target.ReplaceDatabase(
            [&](const QString& Path, QString& Err) {
                if (Src.BackupDB(Path, Progress, T.SourceSchema, T.TargetSchema)) return true;
                Err = Src.LastError();
                return false;
            },
            e, QStringLiteral("the copy of \"") + T.SourceFile + u'"');
        if (NotKept) *NotKept = target.NotKept();
        if (done) return TTransferResult::Done;
        if (e.isEmpty()) return refused();
        Error = e;
        return TTransferResult::BackupFailed;
    });
}

namespace {
// The columns of a table that take values (pragma_table_xinfo's hidden 0), quoted, in order.
QStringList storedColumns(TSQLite3Database& DB, const QString& Table, const QString& Schema)
{
    // Generated columns have another hidden value, and SQLite rejects an INSERT that names them.
    // An empty list also stands for a failed query, and FillFromPrevious treats it as a failed
    // import.
    QStringList cols;
    std::unique_ptr<TSQLite3Statement> st =
        DB.Prepare(QStringLiteral("SELECT name FROM pragma_table_xinfo(?1, ?2) WHERE hidden = 0 ORDER BY cid;"));
    if (!st) return cols;
    st->BindText(1, Table);
    st->BindText(2, Schema);
    while (st->Step() == SQLITE_ROW) cols << QuoteIdent(st->ColumnText(0), false, true);
    return cols;
}
}  // namespace

// Attaches the previous file, creates the table and copies its rows in one transaction. The file
// is still attached on return, so the caller has to detach it or close the connection.
TFromTableStep FillFromPrevious(TSQLite3Database& DB, const QString& PrevFile, const QString& Table,
                                const QString& CreateSQL, QString& Error)
{
    if (!DB.Execute(QStringLiteral("ATTACH ") + QuoteSQLText(PrevFile) + QStringLiteral(" AS \"PrevUsedDatabase\";"))) {
        Error = DB.LastError();
        return TFromTableStep::Attach;
    }
    // the pragma does nothing inside a transaction
    bool fkWas = true;
    DB.CheckForeignKeys(fkWas);
    DB.SetForeignKeys(false);
    TFromTableStep failed = TFromTableStep::None;
    if (!DB.BeginTransaction()) {
        failed = TFromTableStep::Create;
    } else if (!DB.Execute(CreateSQL)) {
        failed = TFromTableStep::Create;
    } else {
        // Read from the newly created table and used on both sides of the copy, so values are
        // matched by column name even if the old table has another order.
        const QString cols = storedColumns(DB, Table, QStringLiteral("main")).join(u',');
        if (cols.isEmpty() ||
            !DB.Execute(QStringLiteral("INSERT INTO \"main\".") + QuoteIdent(Table, false, true) + u'(' + cols +
                        QStringLiteral(") SELECT ") + cols + QStringLiteral(" FROM \"PrevUsedDatabase\".") +
                        QuoteIdent(Table, false, true) + QStringLiteral(" WHERE 1;")) ||
            !DB.Commit())
            failed = TFromTableStep::Import;
    }
    if (failed != TFromTableStep::None) {
        // Read before the rollback, whose own outcome could replace the message.
        Error = DB.LastError();
        // Some errors make SQLite roll back by itself, and then no transaction is left to end.
        if (DB.TransactionOpen()) DB.Rollback();
    }
    // Restored only after the commit or rollback, for the same reason that it was switched off
    // before the transaction began.
    DB.SetForeignKeys(fkWas);
    return failed;
}

TFromTableStep BuildDatabaseFromTable(const QString& NewFile, const QString& PrevFile, const QString& Table,
                                      const QString& CreateSQL, QString& Error, const TWriteHeldTest& Held,
                                      QString* NotKept)
{
    TCheckedTarget target(NewFile, Held);
    TFromTableStep failed = TFromTableStep::None;
    const bool ok = target.ReplaceDatabase(
        [&](const QString& Path, QString& Err) {
            TSQLite3Database db;
            if (!db.Open(Path, 0, false, false, false)) {
                Err = db.LastError();
                failed = TFromTableStep::Open;
            } else {
                failed = FillFromPrevious(db, PrevFile, Table, CreateSQL, Err);
            }
            // Closing also lets go of the attached previous file.
            db.Close();
            return failed == TFromTableStep::None;
        },
        Error, QStringLiteral("the new database holding \"") + Table + u'"');
    if (NotKept) *NotKept = target.NotKept();
    if (ok) return TFromTableStep::None;
    // The order decides which cause is reported: a Replaced or Building refusal comes first, then
    // the step that failed in the callback, and last the target's other refusals.
    switch (target.Refusal()) {
    case TWriteRefusal::Replaced:
    case TWriteRefusal::Building: Error = target.Error(); return TFromTableStep::Refused;
    default: break;
    }
    if (failed != TFromTableStep::None) return failed;
    switch (target.Refusal()) {
    case TWriteRefusal::Held: return TFromTableStep::Held;
    case TWriteRefusal::Journal:
    case TWriteRefusal::NotRegular: Error = DatabaseTargetRefusal(target); return TFromTableStep::Refused;
    case TWriteRefusal::Create:
        // a folder the writer may not change says so itself
        if (target.FolderRefused()) {
            Error = target.Error();
            return TFromTableStep::Refused;
        }
        [[fallthrough]];
    default: Error = QStringLiteral("cannot replace ") + NewFile + QStringLiteral(": ") + target.Error(); return TFromTableStep::Open;
    }
}
