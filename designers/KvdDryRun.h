#pragma once
// Test runs of designer scripts on the user's connection: inside a transaction that is always
// rolled back, with statements that could end it early or reach outside it refused.
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

class TSQLite3Database;
class TStringList;

namespace KvdDryRun {
enum TDryRunOutcome {
    drBeginFailed,    // no transaction could be started; nothing ran
    drWorkFailed,     // the work failed and was rolled back
    drPassed,         // the work succeeded and was rolled back
    drRollbackFailed  // the rollback failed or left a transaction open
};

// Foreign-key enforcement off (read and switched while in autocommit), BeginTransaction, Work
// under the guard, the guard removed, Rollback, enforcement restored. err is the connection's
// error for drBeginFailed and drWorkFailed, RollbackWarning() for drRollbackFailed.
TDryRunOutcome Run(TSQLite3Database& DB, const std::function<bool()>& Work, QString& err);

QString RollbackWarning();

// Runs in place of DB.Rollback() while set (tests make the rollback fail through it).
std::function<bool(TSQLite3Database&)>& RollbackHook();

// The connection's progress method while a test runs (the previous one is put back afterwards);
// setting cancelled stops the script, which is then rolled back.
using TDryRunProgress = std::function<void(TSQLite3Database* Sender, qint64 iDone, qint64 iTotal, bool& cancelled)>;

// The table designer's creation test of Script (its preview lines): a DROP of the table goes first
// unless the first line drops a table. True when it passed; E holds the failure text otherwise.
bool testTableScript(TSQLite3Database& DB, const TStringList& Script, const QString& Schema,
                     const QString& TableName, QString& E, const TDryRunProgress& Progress = {});
// The creation test of a new table: exactly the statements its creation runs.
bool testCreation(TSQLite3Database& DB, const QStringList& Statements, QString& E, const TDryRunProgress& Progress = {});
} // namespace KvdDryRun
