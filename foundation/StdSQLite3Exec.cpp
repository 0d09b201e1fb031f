// Statement execution, scripts, transactions, backup and extensions.
#include "StdSQLite3.h"
#include <QFile>
#include <QFileInfo>
#include "StdToolsText.h"

namespace {

const QString kBusy = QStringLiteral("Database Busy");

// The error text of the exception being handled; call it only inside a catch block.
QString CurrentExceptionText()
{
    QString className = QStringLiteral("unknown");
    QString what;
    try {
        throw;
    } catch (const std::exception& e) {
        className = TSQLite3Database::ExceptionClassName(e);
        what = QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Exception executing Query (") + className + QStringLiteral("): ") + what;
}

}  // namespace

// ---- Single statements and scripts -------------------------------------------------

bool TSQLite3Database::Execute(const QString& SQL)
{
    if (!CheckConnected()) return false;
    if (SQL.isEmpty()) {
        FLastErr = QStringLiteral("Empty Query: \"\"");
        return false;
    }
    DispatchPendingUpdates();
    if (CheckBusy()) return false;

    bool result = false;
    SetBusy();
    try {
        FProgress.AllowProgress = 1;
        StatsBegin();
        FProgress.OpCurrent = 0;
        FProgress.OpTarget = 1;
        FLastErr.clear();
        std::unique_ptr<TSQLite3Statement> st = PrepareInternal(SQL);
        StatsPrepared(st.get());
        if (st) {
            int rc = SQLITE_ERROR;
            try {
                rc = st->Step();
            } catch (...) {
                StatsEnd();
                throw;
            }
            result = (rc == SQLITE_ROW || rc == SQLITE_DONE) ? true : CheckResult(rc);
            StatsEnd();
        } else {
            StatsEnd();
            result = FLastErr.isEmpty();
        }
    } catch (...) {
        FLastErr = CurrentExceptionText();
        result = false;
    }
    if (!ReleaseBusy()) result = false;
    DispatchPendingUpdates();
    return result;
}

bool TSQLite3Database::ExecSQL(const QString& SQL)
{
    if (SQL.isEmpty()) {
        FLastErr = QStringLiteral("Empty Query");
        return false;
    }
    if (!CheckConnected()) return false;
    SetLastQry(SQL);
    return CheckResult(sqlite3_exec(FHandle, SQL.toUtf8().constData(), nullptr, nullptr, nullptr));
}

bool TSQLite3Database::ExecuteList(const QString& SQLScript)
{
    DispatchPendingUpdates();
    if (!CheckConnected()) return false;
    if (CheckBusy()) {
        DispatchPendingUpdates();
        return false;
    }

    bool failed = false;
    FProgress.AllowProgress = 1;
    SetBusy();
    try {
        StatsBegin();
        FProgress.OpTarget = 10;
        StatsPrepared(nullptr);
        QStringView text;
        QString buffer;
        std::vector<StdSQLite3Split::TStatementSpan> spans;
        const int count = StdSQLite3Split::ReduceToStatementSpans(SQLScript, true, text, buffer, spans);
        FLastErr.clear();
        if (count > 0) {
            FProgress.OpTarget = 16 * qint64(count);
            for (const StdSQLite3Split::TStatementSpan& span : spans) {
                const QString sql((span.inBuffer ? buffer.constData() : text.data()) + span.start, span.length);
                StatsBegin();
                std::unique_ptr<TSQLite3Statement> st = PrepareInternal(sql);
                StatsPrepared(st.get());
                if (st) {
                    const int rc = st->Step();
                    if (rc != SQLITE_ROW && rc != SQLITE_DONE) failed = !CheckResult(rc);
                    StatsEnd();
                } else {
                    StatsEnd();
                    failed = !FLastErr.isEmpty();
                }
                if (failed) break;
                // A Close asked for by the progress method stops the script.
                if (FClosePending) {
                    failed = true;
                    break;
                }
            }
        }
        StatsEnd();
    } catch (...) {
        FLastErr = CurrentExceptionText();
        failed = true;
    }
    if (!ReleaseBusy()) failed = true;
    DispatchPendingUpdates();
    return !failed;
}

bool TSQLite3Database::ExecuteList(const TStringList& SQLScript)
{
    return ExecuteList(SQLScript.Text());
}

bool TSQLite3Database::ExecuteTransacted(const QString& SQLScript, bool bSuppressForeignKeys)
{
    Q_UNUSED(bSuppressForeignKeys);   // enforcement is switched off whenever it is on
    if (!CheckConnected()) return false;
    if (CheckBusy()) return false;

    bool fkOn = false;
    if (!CheckForeignKeys(fkOn)) return false;
    if (fkOn) SetForeignKeys(false);

    bool result = false;
    if (BeginTransaction()) {
        if (ExecuteList(SQLScript)) {
            result = Commit();
            if (!result && FTransactionOpen) {
                // A COMMIT that failed leaves the transaction open: undo it, keep its error.
                const QString err = FLastErr;
                Rollback();
                FLastErr = err;
            }
        } else {
            const QString err = FLastErr;
            if (FHandle) Rollback();
            FLastErr = err;
        }
    }
    if (fkOn && FHandle) {
        const QString err = FLastErr;
        SetForeignKeys(true);
        FLastErr = err;
    }
    return result;
}

bool TSQLite3Database::ExecuteTransacted(const TStringList& SQLScript, bool bSuppressForeignKeys)
{
    return ExecuteTransacted(SQLScript.Text(), bSuppressForeignKeys);
}

bool TSQLite3Database::ExecuteBonded(const QString& SQL, const TStringList* csvLinesReplacingQuestionmarks)
{
    if (!CheckConnected()) return false;
    DispatchPendingUpdates();
    if (CheckBusy()) return false;

    SetBusy();
    bool result = false;
    const int count = csvLinesReplacingQuestionmarks ? csvLinesReplacingQuestionmarks->Count() : 0;
    std::unique_ptr<TSQLite3Statement> st;
    try {
        FProgress.AllowProgress = 1;
        StatsBegin();
        FLastErr.clear();
        st = PrepareInternal(SQL);
        if (st) {
            result = true;
            FProgress.OpCurrent = 0;
            FProgress.OpTarget = count;
            StatsPrepared(st.get());
            sqlite3_stmt* h = st->Handle();
            TStringList fields;
            for (int i = 0; i < count && result; ++i) {
                FProgress.OpCurrent = i;
                try {
                    SplitCSVFields((*csvLinesReplacingQuestionmarks)[i], fields, u',');
                    // Each line binds afresh: parameters without a field read NULL.
                    sqlite3_clear_bindings(h);
                    for (int k = 0; k < fields.Count() && result; ++k) {
                        const QString& v = fields[k];
                        result = CheckResult(sqlite3_bind_text16(h, k + 1, v.utf16(), int(v.size() * 2),
                                                                 SQLITE_TRANSIENT));
                    }
                    if (!result) break;
                    const int rc = sqlite3_step(h);
                    if (rc == SQLITE_DONE) {
                        sqlite3_reset(h);
                    } else {
                        CheckResult(rc);
                        result = false;
                    }
                } catch (...) {
                    result = false;
                }
                if (FClosePending) result = false;
            }
        } else {
            StatsPrepared(nullptr);
            result = FLastErr.isEmpty();
        }
        StatsEnd();
        st.reset();
    } catch (...) {
        FLastErr = CurrentExceptionText();
        result = false;
    }
    st.reset();
    if (!ReleaseBusy()) result = false;
    DispatchPendingUpdates();
    return result;
}

// ---- Transactions --------------------------------------------------------------------

void TSQLite3Database::SyncTransactionState()
{
    FTransactionOpen = FHandle && !sqlite3_get_autocommit(FHandle);
}

bool TSQLite3Database::BeginTransaction()
{
    DispatchPendingUpdates();
    if (CheckBusy()) return false;
    if (FTransactionOpen) {
        SetError(QStringLiteral("Transaction is already opened."));
        return false;
    }
    const bool ok = ExecSQL(QStringLiteral("BEGIN IMMEDIATE TRANSACTION;"));
    if (ok) FTransactionOpen = true;
    return ok;
}

bool TSQLite3Database::EndTransaction(const QString& Verb)
{
    if (CheckBusy()) return false;
    bool ok = false;
    if (FTransactionOpen) {
        ok = ExecSQL(Verb);
        SyncTransactionState();
    } else {
        SetError(QStringLiteral("No transaction is open"));
    }
    DispatchPendingUpdates();
    return ok;
}

bool TSQLite3Database::Commit()
{
    return EndTransaction(QStringLiteral("COMMIT;"));
}

bool TSQLite3Database::Rollback()
{
    return EndTransaction(QStringLiteral("ROLLBACK;"));
}

bool TSQLite3Database::SetForeignKeys(bool bNewState)
{
    if (FLocked) {
        FLastErr = QStringLiteral("Database busy");
        return false;
    }
    return Execute(bNewState ? QStringLiteral("PRAGMA foreign_keys=1;") : QStringLiteral("PRAGMA foreign_keys=0;"));
}

bool TSQLite3Database::CheckForeignKeys(bool& bFKeyState)
{
    if (FLocked) {
        FLastErr = QStringLiteral("Database busy");
        return false;
    }
    QString value;
    if (!QuerySingleValue(value, QStringLiteral("PRAGMA foreign_keys;"))) return false;
    bFKeyState = StrToIntSafe(value.trimmed()) > 0;
    return true;
}

qint64 TSQLite3Database::LastInsertRowID()
{
    if (!FHandle || FLocked) return -1;
    return sqlite3_last_insert_rowid(FHandle);
}

// ---- Backup ----------------------------------------------------------------------------

bool TSQLite3Database::BackupDB(const QString& DestFile, const TBackupProgressCallback& onProgressCallback,
                                const QString& SourceDBName, const QString& TargetDBName)
{
    FLastErr.clear();
    if (CheckBusy()) return false;
    if (FBackupRunning) {
        FLastErr = kBusy;
        return false;
    }
    if (!CheckConnected()) return false;

    const QByteArray sourceName = SourceDBName.isEmpty() ? QByteArray("main") : SourceDBName.toUtf8();
    const QByteArray targetName = TargetDBName.isEmpty() ? QByteArray("main") : TargetDBName.toUtf8();

    bool result = false;
    try {
        TSQLite3Database dest;
        if (!dest.Open(DestFile, 500, false, false, false)) {
            FLastErr = QStringLiteral("Could not access destination file: ") + DestFile;
            return false;
        }
        sqlite3* dh = dest.Handle();
        sqlite3_backup* b = sqlite3_backup_init(dh, targetName.constData(), FHandle, sourceName.constData());
        if (!b) {
            FLastQry = QStringLiteral("Backup to ") + DestFile;
            SetError(QStringLiteral("DB Error: ") + QString::fromUtf8(sqlite3_errmsg(dh)));
            return false;
        }

        FBackupRunning = true;
        bool cancelled = false, fatal = false;
        int rc = SQLITE_OK;
        do {
            rc = sqlite3_backup_step(b, 512);
            if (rc == SQLITE_OK) {
                const int pages = sqlite3_backup_pagecount(b);
                const int left = sqlite3_backup_remaining(b);
                if (onProgressCallback) {
                    try {
                        onProgressCallback(this, pages - left, pages, cancelled);
                    } catch (...) {
                        fatal = true;
                    }
                }
            } else if (rc == SQLITE_DONE) {
                if (onProgressCallback) {
                    const int pages = sqlite3_backup_pagecount(b);
                    bool ignored = false;
                    try {
                        onProgressCallback(this, pages, pages, ignored);
                    } catch (...) {
                    }
                }
            }
        } while (rc == SQLITE_OK && !cancelled && !fatal && !FClosePending);
        const int finishRc = sqlite3_backup_finish(b);
        FBackupRunning = false;

        if (fatal) {
            FLastErr = QStringLiteral("Fatal Exception while Backing up");
        } else if (rc == SQLITE_DONE) {
            result = true;
        } else if (cancelled) {
            FLastErr = QStringLiteral("Back-up Aborted by User");
        } else if (!FClosePending) {
            // SQLite records backup errors on the destination connection.
            const int code = finishRc == SQLITE_OK ? rc : finishRc;
            const char* msg = sqlite3_errcode(dh) != SQLITE_OK ? sqlite3_errmsg(dh) : sqlite3_errstr(code);
            FLastQry = QStringLiteral("Backup to ") + DestFile;
            SetError(QStringLiteral("DB Error: ") + QString::fromUtf8(msg));
        }
    } catch (...) {
        FBackupRunning = false;
        result = false;
    }
    // A Close asked for by the progress method runs now that the backup has let go.
    if (!ReleaseBusy()) result = false;
    return result;
}

// ---- Extensions ------------------------------------------------------------------------

bool TSQLite3Database::LoadExtension(const QString& sFileName, const QString& wEntryPoint)
{
    const QByteArray file = QFile::encodeName(sFileName);
    const QByteArray entry = wEntryPoint.toUtf8();
    if (!CheckConnected()) return false;
    if (CheckBusy()) return false;
    if (sFileName.isEmpty() || !QFileInfo(sFileName).isFile()) {
        FLastErr = QStringLiteral("Invalid File: \"") + sFileName + u'"';
        return false;
    }
    QString quoted = sFileName;
    quoted.replace(u'\'', QLatin1String("''"));
    FLastQry = QStringLiteral("Load extension '") + quoted + u'\'';
    if (!CheckResult(sqlite3_enable_load_extension(FHandle, 1))) return false;
    char* err = nullptr;
    const int rc = sqlite3_load_extension(FHandle, file.constData(), entry.isEmpty() ? nullptr : entry.constData(), &err);
    if (rc == SQLITE_OK) {
        FLastErr.clear();
        AddLogEntry(QStringLiteral("Extension Loaded: ") + sFileName, 0, SQLiteLogQuery);
        return true;
    }
    const QString msg = QString::fromUtf8(err ? err : sqlite3_errstr(rc));
    sqlite3_free(err);
    SetError(msg);
    return false;
}

// ---- Statement splitting ------------------------------------------------------------------

int TSQLite3Database::SQLReduceToStatements(const QString& sql, TSQLiteStatementArray& SL, bool bRemWhSpc)
{
    const int n = StdSQLite3Split::ReduceToStatements(sql, SL, bRemWhSpc);
    if (n < 0) {
        FLastErr = QStringLiteral("Empty Script");
        return 0;
    }
    return n;
}

QString TSQLite3Database::SQLReduceStatementToStr(const QString& sql)
{
    return StdSQLite3Split::ReduceStatementToStr(sql);
}

int TSQLite3Database::SQLReduceToLines(const QString& sql, TStringList& ResultLines, bool bClearFirst)
{
    if (bClearFirst) ResultLines.Clear();
    TSQLiteStatementArray statements;
    if (SQLReduceToStatements(sql, statements, true) <= 0) return 0;
    int added = 0;
    for (const QString& s : statements) {
        const QString line = StdSQLite3Split::ReduceStatementToStr(s).trimmed();
        if (line.isEmpty()) continue;
        ResultLines.Add(line);
        ++added;
    }
    return added;
}
