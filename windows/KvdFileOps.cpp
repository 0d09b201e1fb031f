#include "KvdFileOps.h"

#include "KvdProjects.h"
#include "StdSQLite3Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <memory>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {
// The position of the name's extension dot, or -1 (a dot in a folder or leading the name is none).
qsizetype extensionDot(const QString& FileName)
{
    const qsizetype slash = FileName.lastIndexOf(u'/');
    const qsizetype dot = FileName.lastIndexOf(u'.');
    return dot > slash + 1 ? dot : -1;
}
}  // namespace

QString QuickBackupName(const QString& FileName)
{
    const qsizetype dot = extensionDot(FileName);
    return (dot < 0 ? FileName : FileName.left(dot)) + QStringLiteral(".dbBackup");
}

bool IsBackupFile(const QString& FileName)
{
    const qsizetype dot = extensionDot(FileName);
    return dot >= 0 && FileName.mid(dot) == QLatin1String(".dbBackup");
}

QString BackupDateText(const QDateTime& When)
{
    const QLocale c = QLocale::c();
    return c.toString(When, QStringLiteral("HH:mm")) + QStringLiteral(" on ") +
           c.toString(When, QStringLiteral("dd MMM yyyy"));
}

bool FileDateText(const QString& FileName, QString& Text)
{
    const QFileInfo fi(FileName);
    const QDateTime t = fi.exists() ? fi.lastModified() : QDateTime();
    if (!t.isValid()) return false;
    Text = BackupDateText(t);
    return true;
}

qint64 TransferTotal(qint64 iTotal)
{
    return iTotal <= 0 ? 1 : iTotal;
}

QString TransferProgressText(qint64 iDone, qint64 iTotal)
{
    return QStringLiteral("Transferring Page ") + QString::number(iDone) + QStringLiteral(" of ") +
           QString::number(TransferTotal(iTotal));
}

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

bool CreateNewDatabase(const QString& FileName, QString& Error, const TWriteHeldTest& Held)
{
    TCheckedTarget target(FileName, Held);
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
            db.Close();
            return done;
        },
        err);
    if (ok) return true;
    if (err.isEmpty()) {
        err = DatabaseTargetRefusal(target);
        if (target.Refusal() == TWriteRefusal::Held) err = QStringLiteral("The target file belongs to an open database");
        err = QStringLiteral("DB Error - ") + err;
    }
    Error = err;
    return false;
}

QStringList DBSidecarNames(const QString& FileName)
{
    return {FileName + QStringLiteral("-wal"), FileName + QStringLiteral("-shm"), FileName + QStringLiteral("-journal")};
}

bool RemoveDBFile(const QString& FileName)
{
    bool ok = true;
    for (const QString& f : QStringList{FileName} + DBSidecarNames(FileName)) {
        const QFileInfo fi(f);
        if (!fi.exists() && !fi.isSymLink()) continue;
        if (!QFile::remove(f)) ok = false;
    }
    return ok;
}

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

namespace {
// The path a name stands for: links followed, also for a file not made yet (through its folder)
// and for a dangling link (the path it points to, where a write through it would land).
QString resolvedPath(const QString& FileName)
{
    QString path = QFileInfo(FileName).absoluteFilePath();
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo fi(path);
        if (fi.exists()) return fi.canonicalFilePath();
        if (!fi.isSymLink()) break;
        const QString next = fi.symLinkTarget();
        if (next.isEmpty()) break;
        path = next;
    }
    const QFileInfo fi(path);
    const QString dir = QFileInfo(fi.absolutePath()).canonicalFilePath();
    return dir.isEmpty() ? fi.absoluteFilePath() : dir + u'/' + fi.fileName();
}

// Two names of one existing file, hard links too.
bool sameInode(const QByteArray& A, const QString& B)
{
    struct stat a {}, b {};
    return ::stat(A.constData(), &a) == 0 && ::stat(QFile::encodeName(B).constData(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
}  // namespace

bool DBFileOrSidecarAmong(const QString& FileName, const QStringList& Files)
{
    if (FileName.isEmpty()) return false;
    const QString target = resolvedPath(FileName);
    const QByteArray targetName = QFile::encodeName(FileName);
    for (const QString& f : Files) {
        if (f.isEmpty()) continue;
        // SQLite names the sidecars after the path it opened, links resolved
        QStringList names{f, resolvedPath(f)};
        names += DBSidecarNames(f) + DBSidecarNames(resolvedPath(f));
        for (const QString& n : names)
            if (SameDBFile(n, FileName) || resolvedPath(n) == target || sameInode(targetName, n)) return true;
    }
    return false;
}

bool TargetFolderExists(const QString& FileName)
{
    if (FileName.isEmpty()) return false;
    return QFileInfo(QFileInfo(FileName).absolutePath()).isDir();
}

QString DatabaseTargetRefusal(const TCheckedTarget& Target)
{
    switch (Target.Refusal()) {
    case TWriteRefusal::None:
    case TWriteRefusal::Held: return QString();
    case TWriteRefusal::Journal: return QStringLiteral("the target has a journal beside it");
    case TWriteRefusal::NotRegular: return QStringLiteral("The target is not a regular file");
    default: return Target.Error();
    }
}

namespace {
// A restore into the window's own file: SQLite writes it in place under its locks.
TTransferResult transferInPlace(const TFileTransfer& T, const TBackupProgressCallback& Progress, QString& Error)
{
    TSQLite3Database src;
    TTransferResult r = TTransferResult::Done;
    try {
        if (!src.Open(T.SourceFile, 500, false, true, false)) {
            Error = src.LastError();
            r = TTransferResult::OpenFailed;
        } else if (!src.BackupDB(T.TargetFile, Progress, T.SourceSchema, T.TargetSchema)) {
            Error = src.LastError();
            r = TTransferResult::BackupFailed;
        }
    } catch (...) {
        Error = src.LastError();
        r = TTransferResult::BackupFailed;
    }
    try {
        src.Close();
    } catch (...) {
    }
    return r;
}
}  // namespace

TTransferResult RunFileTransfer(const TFileTransfer& T, const TBackupProgressCallback& Progress, QString& Error)
{
    if (T.IntoOwnFile) return transferInPlace(T, Progress, Error);
    TCheckedTarget target(T.TargetFile, T.Held);
    const auto refused = [&] {
        if (target.Refusal() == TWriteRefusal::Held) return TTransferResult::Held;
        Error = DatabaseTargetRefusal(target);
        return TTransferResult::BackupFailed;
    };
    if (target.Refusal() != TWriteRefusal::None) return refused();
    TSQLite3Database src;
    TTransferResult r = TTransferResult::Done;
    try {
        if (!src.Open(T.SourceFile, 500, false, true, false)) {
            Error = src.LastError();
            r = TTransferResult::OpenFailed;
        } else {
            QString e;
            const bool ok = target.ReplaceDatabase(
                [&](const QString& Path, QString& Err) {
                    if (src.BackupDB(Path, Progress, T.SourceSchema, T.TargetSchema)) return true;
                    Err = src.LastError();
                    return false;
                },
                e);
            if (!ok) {
                if (e.isEmpty()) r = refused();
                else {
                    Error = e;
                    r = TTransferResult::BackupFailed;
                }
            }
        }
    } catch (...) {
        Error = src.LastError();
        r = TTransferResult::BackupFailed;
    }
    try {
        src.Close();
    } catch (...) {
    }
    return r;
}

namespace {
// The columns of a table that take values (pragma_table_xinfo's hidden 0), quoted, in order.
QStringList storedColumns(TSQLite3Database& DB, const QString& Table, const QString& Schema)
{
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
        const QString cols = storedColumns(DB, Table, QStringLiteral("main")).join(u',');
        if (cols.isEmpty() ||
            !DB.Execute(QStringLiteral("INSERT INTO \"main\".") + QuoteIdent(Table, false, true) + u'(' + cols +
                        QStringLiteral(") SELECT ") + cols + QStringLiteral(" FROM \"PrevUsedDatabase\".") +
                        QuoteIdent(Table, false, true) + QStringLiteral(" WHERE 1;")) ||
            !DB.Commit())
            failed = TFromTableStep::Import;
    }
    if (failed != TFromTableStep::None) {
        Error = DB.LastError();
        if (DB.TransactionOpen()) DB.Rollback();
    }
    DB.SetForeignKeys(fkWas);
    return failed;
}

TFromTableStep BuildDatabaseFromTable(const QString& NewFile, const QString& PrevFile, const QString& Table,
                                      const QString& CreateSQL, QString& Error, const TWriteHeldTest& Held)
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
            db.Close();
            return failed == TFromTableStep::None;
        },
        Error);
    if (ok) return TFromTableStep::None;
    if (failed != TFromTableStep::None) return failed;
    switch (target.Refusal()) {
    case TWriteRefusal::Held: return TFromTableStep::Held;
    case TWriteRefusal::Journal:
    case TWriteRefusal::NotRegular: Error = DatabaseTargetRefusal(target); return TFromTableStep::Refused;
    default: Error = QStringLiteral("cannot replace ") + NewFile + QStringLiteral(": ") + target.Error(); return TFromTableStep::Open;
    }
}
