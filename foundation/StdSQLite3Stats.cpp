// The progress handler with its cancel machine, and the statistics of each call.
#include "StdSQLite3.h"
#include <QDateTime>
#include <cxxabi.h>
#include <cstdlib>
#include <exception>
#include <typeinfo>

// Measures each database call and drives the user's progress handler along with it. StatsBegin
// opens a level, StatsPrepared marks the end of preparing and StatsEnd closes the level; calls may
// nest, and QryLevel tells the outermost, which resets and completes the totals.
// FProgress.ProgressActive carries the phase: 1 for begin, 2 for running, 3 for end and 0 for
// idle. ProgressStep acts on that phase, called by SQLite while a statement runs and by the
// statistics methods at its edges. An exception or an accepted cancel clears AllowProgress and
// leaves its code in PError.
QString TSQLite3Database::ExceptionClassName(const std::exception& e)
{
    const std::type_info& ti = typeid(e);
    int status = 0;
    char* name = abi::__cxa_demangle(ti.name(), nullptr, nullptr, &status);
    QString s = QString::fromUtf8(status == 0 && name ? name : ti.name());
    // The demangled name is allocated with malloc, so it needs free, which also accepts the null
    // of a failed call.
    std::free(name);
    return s;
}

QString TSQLite3Database::ExceptionText(const QString& Prefix, const std::exception& e)
{
    return Prefix + QStringLiteral(" (") + ExceptionClassName(e) + QStringLiteral("): ") + QString::fromUtf8(e.what());
}

// Local time as a day count in which 25569.0 is the start of 1970. Differences are therefore in
// days: one hour is 3600000 / 86400000, about 0.0417.
double TSQLite3Database::NowDT()
{
    // Reading the local offset asks the time-zone files each time; it is read again once
    // a second, which keeps scripts of many statements from spending their time there.
    static bool offsetRead = false;
    static qint64 offsetReadAt = 0;
    static qint64 offsetMs = 0;
    const qint64 utcMs = QDateTime::currentMSecsSinceEpoch();
    // The last test catches a clock that was set back, which would otherwise keep the old offset
    // until the time caught up.
    if (!offsetRead || utcMs - offsetReadAt >= 1000 || utcMs < offsetReadAt) {
        offsetRead = true;
        offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(utcMs).offsetFromUtc()) * 1000;
        offsetReadAt = utcMs;
    }
    return 25569.0 + double(utcMs + offsetMs) / 86400000.0;
}

int SQLiteProgressCallback(void* pArg)
{
    if (!pArg) return 0;
    auto* db = static_cast<TSQLite3Database*>(pArg);
    try {
        // Zero lets SQLite go on; any other value interrupts the running statement. Exceptions are
        // caught here because they must not pass through SQLite's C code.
        return db->ProgressStep() ? 0 : 4;
    } catch (...) {
        // Something other than an exception object was raised: stop as for one.
        db->FProgress.AllowProgress = 0;
        db->FProgress.PError = 1;
        return -1;
    }
}

// An empty handler still installs the callback; ProgressStep then finds no PHandler and lets the
// statement go on. VMStepInterval must equal the interval given to SQLite, as VMCurSteps grows by
// it on each callback.
void TSQLite3Database::SetProgressHandler(const TBackupProgressCallback& ProgressHandler)
{
    if (!CheckConnected()) return;
    FProgress.VMStepInterval = SQLiteProgressInterval;
    FProgress.PHandler =
        ProgressHandler ? std::make_shared<const TBackupProgressCallback>(ProgressHandler) : nullptr;
    sqlite3_progress_handler(FHandle, SQLiteProgressInterval, SQLiteProgressCallback, this);
}

bool TSQLite3Database::ProgressStep()
{
    TSQliteProgStats& p = FProgress;
    if (p.AllowProgress == 0 || p.ProgressActive == 0) return true;
    bool due = false;
    qint64 iDone = 0, iTotal = 0;
    switch (p.ProgressActive) {
    case 1:
        p.PError = 0;
        p.VMCurSteps = 0;
        // Makes the first callback of the running phase due at once. With an interval of N, the
        // handler is called at N, then at 5N and 9N, so on every fourth callback.
        p.VMNextTarg = p.VMStepInterval;
        due = true;
        break;
    case 2:
        p.VMCurSteps += p.VMStepInterval;
        if (p.VMCurSteps >= p.VMNextTarg) {
            due = true;
            iDone = p.OpCurrent;
            iTotal = p.OpTarget;
            p.VMNextTarg = p.VMCurSteps + 4 * p.VMStepInterval;
        }
        break;
    case 3:
        due = true;
        iDone = iTotal = p.OpTarget;
        // Progress must be allowed anew before the next outermost StatsBegin, or that whole
        // operation runs without handler calls.
        p.AllowProgress = 0;
        p.ProgressActive = 0;
        break;
    default:
        break;
    }
    if (!due || !p.PHandler) return true;
    bool cancelled = false;
    try {
        // Held: the method may replace the handler while it runs.
        const std::shared_ptr<const TBackupProgressCallback> handler = p.PHandler;
        ++FCallbackDepth;
        // The guard lowers the depth on every way out, including an exception from the handler.
        struct Leave { ~Leave() { --FCallbackDepth; } } leave;
        (*handler)(this, iDone, iTotal, cancelled);
    } catch (const std::exception& e) {
        p.AllowProgress = 0;
        p.PError = 1;
        FLastErr = ExceptionText(QStringLiteral("Progress-Handler Exception"), e);
        return false;
    }
    // The begin phase reports 0 of 0 and the end phase reports equal values, so a cancel request
    // has no effect in either.
    if (cancelled && iDone != iTotal) {
        p.AllowProgress = 0;
        p.PError = 4;
        return false;
    }
    return true;
}

namespace {
// Runs a begin- or end-phase step, whose result nobody uses; whatever it raises stops
// further progress calls of the operation.
void PhaseStep(TSQliteProgStats& p, const std::function<bool()>& step)
{
    try {
        step();
    } catch (...) {
        p.AllowProgress = 0;
        p.PError = 1;
    }
}
} // namespace

void TSQLite3Database::StatsBegin()
{
    const double now = NowDT();
    // Only the outermost call clears the totals; nested calls add to them.
    if (FStats.QryLevel <= 0) {
        FStats.QryLevel = 0;
        FStats.statsCompleted = false;
        FSysStats.statsCompleted = false;
        if (FHandle) FSysStats.totRowModsToDate = sqlite3_total_changes64(FHandle);
        FSysStats.timeElapsed = now - FSysStats.timeSessionStart;
        FStats.tMain.timeQueryStart = now;
        FStats.totRowModsThisQuery = 0;
        FStats.totTableScanSteps = 0;
        FStats.totSortOps = 0;
        FStats.totAutoAssistIndexRows = 0;
        FStats.totVMWorkDoneSteps = 0;
        FStats.totResultRows = 0;
        FStats.totResultCols = 0;
        FStats.tMain.timeElapsedTot = 0;
        FStats.tMain.timeElapsedPrepare = 0;
        FStats.tMain.timeElapsedQry = 0;
        FProgress.ProgressActive = 1;
        FProgress.OpCurrent = 0;
        FProgress.OpTarget = 1;
        PhaseStep(FProgress, [this] { return ProgressStep(); });
        FProgress.ProgressActive = 2;
        // Taken after the begin step, so a handler that failed there stays switched off for all
        // nested calls too.
        FStats.allowingProgress = FProgress.AllowProgress;
    }
    ++FStats.QryLevel;
    FStats.SQLStateMent = nullptr;
    FStats.tSub.timeQueryStart = now;
    FStats.tSub.timeElapsedTot = 0;
    FStats.tSub.timeElapsedPrepare = 0;
    FStats.tSub.timeElapsedQry = 0;
    // Each level starts from the remembered setting, even if an earlier nested call had switched
    // progress off.
    FProgress.AllowProgress = FStats.allowingProgress;
}

// Call it between StatsBegin and StatsEnd. With a null Statement the times are still kept, but
// StatsEnd has no counters to read.
void TSQLite3Database::StatsPrepared(TSQLite3Statement* Statement)
{
    FStats.tSub.timeElapsedPrepare = NowDT() - FStats.tSub.timeQueryStart;
    if (Statement) FStats.SQLStateMent = Statement;
}

void TSQLite3Database::RefreshMemStats(bool withCommits)
{
    int cur = 0, hi = 0;
    if (FHandle) {
        if (sqlite3_db_status(FHandle, SQLITE_DBSTATUS_CACHE_USED, &cur, &hi, 0) == SQLITE_OK)
            FSysStats.memCacheUsed = cur;
        if (sqlite3_db_status(FHandle, SQLITE_DBSTATUS_STMT_USED, &cur, &hi, 0) == SQLITE_OK)
            FSysStats.memStatement = cur;
        if (withCommits && sqlite3_db_status(FHandle, SQLITE_DBSTATUS_CACHE_WRITE, &cur, &hi, 0) == SQLITE_OK)
            FSysStats.cacheCommits = cur;
    }
    sqlite3_int64 c64 = 0, h64 = 0;
    if (sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &c64, &h64, 0) == SQLITE_OK) FSysStats.memUsed = c64;
    // The largest allocation request is the highwater mark; the current value is undefined.
    if (sqlite3_status64(SQLITE_STATUS_MALLOC_SIZE, &c64, &h64, 0) == SQLITE_OK) FSysStats.memAllocations = h64;
    // The schema size is only marked as due here; SettleSchemaMem measures it when StatsSystem
    // asks.
    FSchemaMemDue = FHandle != nullptr;
}

void TSQLite3Database::SettleSchemaMem() const
{
    if (!FSchemaMemDue) return;
    // Cleared before measuring, so a failed query keeps the old value and is not repeated until
    // the next refresh.
    FSchemaMemDue = false;
    int cur = 0, hi = 0;
    if (FHandle && sqlite3_db_status(FHandle, SQLITE_DBSTATUS_SCHEMA_USED, &cur, &hi, 0) == SQLITE_OK)
        FSysStats.memSchemas = cur;
}

TSQliteSysStats TSQLite3Database::StatsSystem() const
{
    SettleSchemaMem();
    return FSysStats;
}

void TSQLite3Database::StatsEnd()
{
    TSQLite3Statement* st = FStats.SQLStateMent;
    // The counters live in the handle, so a statement finalized before this point adds nothing.
    // The last argument 0 leaves them running instead of resetting them.
    if (st && st->Handle()) {
        sqlite3_stmt* h = st->Handle();
        FStats.totTableScanSteps += sqlite3_stmt_status(h, SQLITE_STMTSTATUS_FULLSCAN_STEP, 0);
        FStats.totSortOps += sqlite3_stmt_status(h, SQLITE_STMTSTATUS_SORT, 0);
        FStats.totAutoAssistIndexRows += sqlite3_stmt_status(h, SQLITE_STMTSTATUS_AUTOINDEX, 0);
        FStats.totVMWorkDoneSteps += sqlite3_stmt_status(h, SQLITE_STMTSTATUS_VM_STEP, 0);
    }
    const double now = NowDT();
    TSQLiteSubQStats& s = FStats.tSub;
    s.timeElapsedTot = now - s.timeQueryStart;
    // Everything after preparing counts as query time: 10 ms in total with 2 ms of preparing
    // leaves 8 ms.
    s.timeElapsedQry = s.timeElapsedTot - s.timeElapsedPrepare;
    FStats.tMain.timeElapsedTot += s.timeElapsedTot;
    FStats.tMain.timeElapsedPrepare += s.timeElapsedPrepare;
    FStats.tMain.timeElapsedQry += s.timeElapsedQry;
    FSysStats.timeElapsed = now - FSysStats.timeSessionStart;
    ++FSysStats.totQueriesSinceReset;
    ++FSysStats.totSessionQueries;

    --FStats.QryLevel;
    if (FStats.QryLevel > 0) {
        FProgress.ProgressActive = 2;
        // A nested end counts as one more running step. PhaseStep drops the answer, but a cancel
        // still shows in AllowProgress and PError.
        PhaseStep(FProgress, [this] { return ProgressStep(); });
    } else {
        FStats.QryLevel = 0;
        if (FHandle) {
            const qint64 total = sqlite3_total_changes64(FHandle);
            // SQLite counts changes since the connection was opened: a baseline of 120 and a total
            // of 125 give 5 rows, nested calls included.
            FStats.totRowModsThisQuery = total - FSysStats.totRowModsToDate;
            FSysStats.totRowModsToDate = total;
        }
        RefreshMemStats(true);
        FSysStats.statsCompleted = true;
        FProgress.ProgressActive = 3;
        // Runs after times, row counts and memory figures are settled, so the handler can read
        // final values. FStats.statsCompleted is set only afterwards.
        PhaseStep(FProgress, [this] { return ProgressStep(); });
        // Needed because ProgressStep returns early when AllowProgress is already zero and then
        // leaves the phase at 3.
        FProgress.ProgressActive = 0;
    }
    FStats.SQLStateMent = nullptr;
    FStats.statsCompleted = true;
}

bool TSQLite3Database::ReleaseMem()
{
    if (!CheckConnected()) return false;
    if (CheckBusy()) return false;
    if (!CheckResult(sqlite3_db_release_memory(FHandle))) return false;
    // Passes false, so cacheCommits keeps the value of the last finished query.
    RefreshMemStats(false);
    return true;
}

// totSessionQueries is left running.
void TSQLite3Database::StatResetSysCounts() { FSysStats.totQueriesSinceReset = 0; }
