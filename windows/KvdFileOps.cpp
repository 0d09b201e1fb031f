#include "KvdFileOps.h"

#include "KvdProjects.h"
#include "StdSQLite3Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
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

bool CreateNewDatabase(const QString& FileName, QString& Error)
{
    TSQLite3Database db;
    bool ok = false;
    try {
        ok = db.Open(FileName, 0, false, false, false) && db.ExecuteList(NewDatabaseScript());
        if (!ok) Error = QStringLiteral("DB Error - ") + db.LastError();
    } catch (const std::exception& e) {
        Error = QStringLiteral("DB Create Exception (") + TSQLite3Database::ExceptionClassName(e) +
                QStringLiteral("): ") + QString::fromUtf8(e.what());
        ok = false;
    }
    db.Close();
    return ok;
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
// The path a name stands for: links followed, also for a file not made yet (through its folder).
QString resolvedPath(const QString& FileName)
{
    const QFileInfo fi(FileName);
    if (fi.exists()) return fi.canonicalFilePath();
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

TTransferResult RunFileTransfer(const TFileTransfer& T, const TBackupProgressCallback& Progress, QString& Error)
{
    const bool targetExisted = QFileInfo::exists(T.TargetFile);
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
    // a failed copy leaves no new file behind
    if (r != TTransferResult::Done && !targetExisted) RemoveDBFile(T.TargetFile);
    return r;
}

TFromTableStep FillFromPrevious(TSQLite3Database& DB, const QString& PrevFile, const QString& Table,
                                const QString& CreateSQL, QString& Error)
{
    TFromTableStep failed = TFromTableStep::None;
    if (!DB.Execute(QStringLiteral("ATTACH ") + QuoteSQLText(PrevFile) + QStringLiteral(" AS \"PrevUsedDatabase\";")))
        failed = TFromTableStep::Attach;
    else if (!DB.Execute(CreateSQL))
        failed = TFromTableStep::Create;
    else if (!DB.Execute(QStringLiteral("INSERT INTO ") + QuoteIdent(Table, false, true) +
                         QStringLiteral(" SELECT * FROM \"PrevUsedDatabase\".") + QuoteIdent(Table, false, true) +
                         QStringLiteral(" WHERE 1;")))
        failed = TFromTableStep::Import;
    if (failed != TFromTableStep::None) Error = DB.LastError();
    return failed;
}
