/*
 * Tries out SQL on a live connection and undoes it by rolling the transaction back. The two test
 * functions wrap their statements as a callback, testWork adds the progress method and turns the
 * outcome into a text, and Run does the work. The order inside Run matters: SQLite ignores a
 * foreign_keys change within a transaction, so that switch lies outside it on both ends, and the
 * authorizer is active only between the begin and the rollback, both of which it would refuse.
 */
#include "KvdDryRun.h"
#include "KvdTblDesignLayout.h"
#include "StdSQLite3.h"
#include "StdSQLite3Schema.h"
#include "TStringList.h"

#include <sqlite3.h>
#include <typeinfo>

namespace {
// Transaction control, savepoints, attaching and pragmas would let a script end the test's
// transaction, reach another file or change the connection.
int guardAuthorizer(void*, int action, const char*, const char*, const char*, const char*)
{
    switch (action) {
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_PRAGMA:
        // SQLite then rejects the statement with an error when it is prepared, so it never runs.
        return SQLITE_DENY;
    default:
        return SQLITE_OK;
    }
}

// A connection without a handle counts as not in autocommit, which makes Run report a failed
// rollback if the work closed it.
bool inAutocommit(TSQLite3Database& DB) { return DB.Handle() && sqlite3_get_autocommit(DB.Handle()) != 0; }
} // namespace

QString KvdDryRun::RollbackWarning()
{
    return QStringLiteral("WARNING: Transaction did not roll back, possible corruption might set in.") + u'\r' +
           QStringLiteral("Back-up and check this database.");
}

// One hook for the whole process; assigning an empty function through the reference brings
// DB.Rollback() back.
std::function<bool(TSQLite3Database&)>& KvdDryRun::RollbackHook()
{
    static std::function<bool(TSQLite3Database&)> hook;
    return hook;
}

KvdDryRun::TDryRunOutcome KvdDryRun::Run(TSQLite3Database& DB, const std::function<bool()>& Work, QString& err)
{
    err.clear();
    // foreign_keys can only change outside a transaction; an open one fails BeginTransaction below
    bool fkOn = false;
    if (inAutocommit(DB) && !DB.IsBusy()) {
        if (!DB.CheckForeignKeys(fkOn)) {
            err = DB.LastError();
            return drBeginFailed;
        }
        if (fkOn && !DB.SetForeignKeys(false)) {
            err = DB.LastError();
            return drBeginFailed;
        }
    }
    // Acts only if enforcement was found on and switched off here, so a connection that had it off
    // keeps it off. The handle is tested because the work may have closed the connection.
    const auto restoreForeignKeys = [&] {
        if (fkOn && DB.Handle()) DB.SetForeignKeys(true);
    };
    if (!DB.BeginTransaction()) {
        err = DB.LastError();
        restoreForeignKeys();
        return drBeginFailed;
    }

    bool ok = false;
    // Set after BeginTransaction, whose own BEGIN the guard would deny.
    sqlite3_set_authorizer(DB.Handle(), guardAuthorizer, nullptr);
    try {
        ok = Work();
        if (!ok) err = DB.LastError();
        // A failure needs a text, because testWork takes an empty one for success.
        if (!ok && err.isEmpty()) err = QStringLiteral("The test script failed.");
    } catch (const std::exception& e) {
        // Exceptions end here, so the rollback and the restoring below still take place.
        err = QStringLiteral("Exception while processing SQL (") + QString::fromLatin1(typeid(e).name()) +
              QStringLiteral("): ") + QString::fromUtf8(e.what());
    } catch (...) {
        err = QStringLiteral("Exception while processing SQL");
    }
    // Has to precede the rollback, which is itself transaction control and would be denied.
    if (DB.Handle()) sqlite3_set_authorizer(DB.Handle(), nullptr, nullptr);

    // An interrupt (Cancel) or a full disk makes SQLite roll the whole transaction back itself;
    // the guard leaves no statement that could have committed it.
    const bool endedByEngine = !ok && inAutocommit(DB);
    const auto& hook = RollbackHook();
    // endedByEngine had to be read before this call: after a rollback the connection is in
    // autocommit in any case.
    const bool rolledBack = hook ? hook(DB) : DB.Rollback();
    TDryRunOutcome outcome = ok ? drPassed : drWorkFailed;
    // A rollback that reports failure is accepted only if the engine had already ended the
    // transaction, as after an interrupt; the outcome then stays drWorkFailed. Whatever was
    // reported, a connection still outside autocommit counts as a failed rollback.
    if (!(rolledBack || endedByEngine) || !inAutocommit(DB)) {
        err = RollbackWarning();
        outcome = drRollbackFailed;
    }
    restoreForeignKeys();
    return outcome;
}

namespace {
// Work as a test: under the given progress method, rolled back, its failure in E.
bool testWork(TSQLite3Database& DB, const std::function<bool()>& Work, QString& E,
              const KvdDryRun::TDryRunProgress& Progress)
{
    QString err;
    // Without a Progress method the connection's own handler stays in place during the test.
    const TBackupProgressCallback previous = DB.ProgressHandler();
    const bool ownProgress = Progress && DB.Handle();
    if (ownProgress) DB.SetProgressHandler(Progress);
    const KvdDryRun::TDryRunOutcome outcome = KvdDryRun::Run(DB, Work, err);
    if (ownProgress) DB.SetProgressHandler(previous);
    switch (outcome) {
    case KvdDryRun::drBeginFailed:
        E = QStringLiteral("Error starting Transaction: ") + err;
        break;
    case KvdDryRun::drWorkFailed:
    case KvdDryRun::drRollbackFailed:
        E = err;
        break;
    case KvdDryRun::drPassed:
        break;
    }
    // Success is read from E alone, so callers must clear it beforehand.
    return E.isEmpty();
}
} // namespace

bool KvdDryRun::testTableScript(TSQLite3Database& DB, const TStringList& Script, const QString& Schema,
                                const QString& TableName, QString& E, const TDryRunProgress& Progress)
{
    E.clear();
    TStringList sl;
    // A copy, so that the DROP added below does not show up in the caller's script.
    sl.Assign(Script);
    // Only the first line is looked at, without regard to case. The DROP makes room for the
    // script's CREATE when the table exists, and IF EXISTS lets it pass when it does not.
    if (sl.Count() == 0 || !sl[0].toUpper().contains(QStringLiteral("DROP TABLE"))) {
        const QString prefix = Schema.isEmpty() ? QString() : QuoteIdent(Schema, false, false) + u'.';
        sl.Insert(0, QStringLiteral("DROP TABLE IF EXISTS ") + prefix + QuoteIdent(TableName, false, false) + u';');
    }
    return testWork(DB, [&] { return DB.ExecuteList(sl); }, E, Progress);
}

// Unlike testTableScript it puts no DROP in front, so the statements meet the schema as it is.
bool KvdDryRun::testCreation(TSQLite3Database& DB, const QStringList& Statements, QString& E,
                             const TDryRunProgress& Progress)
{
    E.clear();
    return testWork(DB, [&] { return KvdTblDesignLayout::runCreationStatements(DB, Statements); }, E, Progress);
}
