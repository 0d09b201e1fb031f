// Statement execution, scripts, transactions, backup and extensions.
#include "StdSQLite3.h"
#include "StdSQLite3Schema.h"
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstring>
#include "StdToolsText.h"

namespace {

// Shared by BackupDB and BackupDBInto for a connection that already takes part in a backup.
const QString kBusy = QStringLiteral("Database Busy");

// The error text of the exception being handled; call it only inside a catch block.
QString CurrentExceptionText()
{
    const QString prefix = QStringLiteral("Exception executing Query");
    try {
        // Rethrowing recovers the type of the exception in flight, so one helper serves every
        // catch (...) block. With no exception in flight this statement would end the program.
        throw;
    } catch (const std::exception& e) {
        return TSQLite3Database::ExceptionText(prefix, e);
    } catch (...) {
    }
    // Reached for a thrown object that is not a std::exception and so carries no text to quote.
    return prefix + QStringLiteral(" (unknown): ");
}

// The UTF-8 length of a text, without converting it.
qsizetype Utf8Length(QStringView s)
{
    // Counts one, two or three bytes per UTF-16 unit, and four for a surrogate pair. The text
    // "aé€" gives 1 + 2 + 3 = 6. CheckNoTail compares this figure with the byte length SQLite
    // consumed.
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        if (u < 0x80) n += 1;
        else if (u < 0x800) n += 2;
        else if (QChar::isHighSurrogate(u) && i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode())) {
            n += 4;
            // The pair is one character of four bytes, so its second half must not be counted
            // again.
            ++i;
        } else n += 3;
    }
    return n;
}

// Whether a statement changes the transaction state: judged by its first keyword.
bool IsTransactionStatement(QStringView st)
{
    qsizetype i = 0;
    for (;;) {
        while (i < st.size() && st[i].unicode() <= 32) ++i;
        if (st.mid(i).startsWith(u"/*")) {
            const qsizetype e = st.indexOf(u"*/", i + 2);
            // An unterminated comment swallows the rest of the text, which leaves no keyword to
            // judge.
            if (e < 0) return false;
            i = e + 2;
        } else if (st.mid(i).startsWith(u"--")) {
            while (i < st.size() && st[i] != u'\n' && st[i] != u'\r') ++i;
        } else {
            break;
        }
    }
    qsizetype e = i;
    while (e < st.size() && (st[e].isLetter() || st[e] == u'_')) ++e;
    // The whole word is compared, so BEGINNING does not match BEGIN. Only the first word counts:
    // the BEGIN and END inside a CREATE TRIGGER body are not transaction statements, while
    // ROLLBACK TO is caught by its ROLLBACK.
    const QStringView word = st.mid(i, e - i);
    for (const char* kw : {"BEGIN", "COMMIT", "END", "ROLLBACK", "RELEASE"})
        if (word.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Shortens a statement for an error message. Without a line break the whole text is used, and a
// text that starts with a break gives an empty string.
QString FirstLine(const QString& st)
{
    const qsizetype e = st.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    return (e < 0 ? st : st.left(e)).trimmed();
}

// Used twice by RunScript: before the first statement runs, and after a statement that left no
// transaction open.
const QString kTransactedRefusal = QStringLiteral("Transaction statements cannot run inside a transacted script: ");

}  // namespace

// An empty result means the text is fine. SQLite stops reading at a NUL, so the statements behind
// it would be dropped without notice. The position counts from 1: a NUL at index 2 is reported as
// 3.
QString SQLNulError(QStringView SQL)
{
    const qsizetype at = SQL.indexOf(QChar(u'\0'));
    if (at < 0) return QString();
    return QStringLiteral("DB Error: the SQL text holds a NUL character at ") + QString::number(at + 1);
}

bool TSQLite3Database::CheckNoNul(QStringView SQL)
{
    const QString e = SQLNulError(SQL);
    if (e.isEmpty()) return true;
    SetError(e);
    return false;
}

// SQL must be the very text St was prepared from, because the length of what SQLite kept serves as
// an offset into it. For "SELECT 1; SELECT 2" SQLite keeps 9 of 18 bytes, and the tail from byte 9
// on is examined.
bool TSQLite3Database::CheckNoTail(TSQLite3Statement* St, const QString& SQL)
{
    const char* used = sqlite3_sql(St->Handle());
    const qsizetype usedLen = used ? qsizetype(std::strlen(used)) : 0;
    // The usual case, in which the statement used up the whole text, is settled by lengths alone
    // and needs no conversion to UTF-8.
    if (usedLen >= Utf8Length(SQL)) return true;
    // What SQLite left over may still be blank or comments only.
    const QByteArray tail = SQL.toUtf8().mid(usedLen);
    return CheckNoTailBytes(tail.constData(), tail.constData() + tail.size());
}

// Lets SQLite itself decide whether the tail holds a statement: blanks and comments compile to no
// statement and no error. The tail is only compiled here, never run. An empty tail passes at once.
bool TSQLite3Database::CheckNoTailBytes(const char* Tail, const char* End)
{
    const char* p = Tail;
    while (p < End) {
        sqlite3_stmt* h = nullptr;
        const char* next = nullptr;
        const int rc = sqlite3_prepare_v2(FHandle, p, int(End - p), &h, &next);
        // The handle is needed only as a yes or no; h keeps its old value after this and is tested
        // below, not used.
        sqlite3_finalize(h);
        // A tail that does not compile is refused too, with SQLite's own message.
        if (rc != SQLITE_OK) return CheckResult(rc);
        if (h) break;
        // No statement and no advance means nothing is left to read; without this test the loop
        // could spin in place.
        if (!next || next <= p) return true;
        p = next;
    }
    if (p >= End) return true;
    // The loop was left with a statement at p, so the message quotes the text from there to the
    // end.
    SetError(QStringLiteral("DB Error: ") + QString::fromUtf8(p, End - p).trimmed());
    return false;
}

// Utf8 belongs to the caller and must stay unchanged for as long as Tail is used, since Tail
// points into it. A null result stands for a failure as well as for a blank text; RunScript tells
// them apart by FLastErr.
sqlite3_stmt* TSQLite3Database::PrepareUtf8(QStringView SQL, QByteArray& Utf8, const char*& Tail)
{
    // ASCII text is its own UTF-8; both loops run without a branch per character
    const char16_t* u = SQL.utf16();
    const qsizetype n = SQL.size();
    // All units are ORed together, so one unit at or above 0x80 shows in the result: 0x61 | 0xE9
    // is 0xE9, while pure ASCII stays at 0x7F or below.
    char16_t high = 0;
    for (qsizetype i = 0; i < n; ++i) high |= u[i];
    if (high >= 0x80) {
        Utf8 = SQL.toUtf8();
    } else {
        // RunScript passes the same array for each statement, so a text that fits the existing
        // allocation needs no new one.
        Utf8.resize(n);
        char* d = Utf8.data();
        for (qsizetype i = 0; i < n; ++i) d[i] = char(u[i]);
    }
    sqlite3_stmt* h = nullptr;
    Tail = nullptr;
    // the length counts the terminating NUL, which spares the library a search for it
    const int rc = sqlite3_prepare_v2(FHandle, Utf8.constData(), int(Utf8.size()) + 1, &h, &Tail);
    if (CheckResult(rc)) return h;
    if (h) sqlite3_finalize(h);
    return nullptr;
}

// ---- Single statements and scripts -------------------------------------------------

bool TSQLite3Database::Execute(const QString& SQL)
{
    if (!CheckConnected()) return false;
    if (SQL.isEmpty()) {
        // Set directly and before the busy scope: an empty text is refused without the connection
        // being entered.
        FLastErr = QStringLiteral("Empty Query: \"\"");
        return false;
    }
    TBusyScope scope(this);
    if (!scope.Entered()) return false;
    bool result = false;
    try {
        // A single statement counts as one unit of progress, from 0 of 1.
        FProgress.OpCurrent = 0;
        FProgress.OpTarget = 1;
        // Cleared before Prepare, because a null statement is judged further down by whether an
        // error has been left here.
        FLastErr.clear();
        if (TSQLite3Statement* st = scope.Prepare(SQL)) {
            // One step is enough for a statement without rows, which runs to its end. One that
            // returns rows stops at the first of them, and both count as success.
            const int rc = st->Step();
            result = (rc == SQLITE_ROW || rc == SQLITE_DONE) ? true : CheckResult(rc);
        } else {
            // No statement and no error means the text held only blanks or comments, which is
            // accepted.
            result = FLastErr.isEmpty();
        }
    } catch (...) {
        FLastErr = CurrentExceptionText();
        result = false;
    }
    // The scope has the last word on the result, so a success up to here can still be turned into
    // a failure.
    return scope.Finish(result);
}

// Runs the text directly, without a busy scope or progress figures. BeginTransaction and
// EndTransaction use it, also while ExecuteTransacted holds its own scope.
bool TSQLite3Database::ExecSQL(const QString& SQL)
{
    if (SQL.isEmpty()) {
        FLastErr = QStringLiteral("Empty Query");
        return false;
    }
    if (!CheckConnected()) return false;
    // Recorded before the NUL check, so that a refusal is reported against this text and not the
    // previous one.
    SetLastQry(SQL);
    if (!CheckNoNul(SQL)) return false;
    // sqlite3_exec runs each statement in the text in turn and discards rows, so no tail check is
    // needed here.
    return CheckResult(sqlite3_exec(FHandle, SQL.toUtf8().constData(), nullptr, nullptr, nullptr));
}

bool TSQLite3Database::ExecuteList(const QString& SQLScript)
{
    return RunScript(SQLScript, false);
}

// Runs the statements in order under one outer scope and stops at the first failure. Without
// Transacted nothing is undone, so the statements before the failure keep their effect. With it,
// the caller has opened a transaction that the script must leave open.
bool TSQLite3Database::RunScript(const QString& SQLScript, bool Transacted)
{
    if (!CheckConnected()) return false;
    if (!CheckNoNul(SQLScript)) return false;
    TBusyScope scope(this);
    if (!scope.Entered()) return false;

    bool failed = false;
    // the statements are views into these, the last one kept for the log until the end
    QStringView text;
    QString buffer;
    try {
        // A provisional target, replaced once the statements have been counted.
        FProgress.OpTarget = 10;
        StatsPrepared(nullptr);
        std::vector<StdSQLite3Split::TStatementSpan> spans;
        // Each span is a start and a length in one of two texts, chosen by inBuffer. Both text and
        // buffer must therefore stay as they are until the last view has been used.
        const int count = StdSQLite3Split::ReduceToStatementSpans(SQLScript, true, text, buffer, spans);
        auto statementAt = [&](const StdSQLite3Split::TStatementSpan& span) {
            return QStringView((span.inBuffer ? buffer.constData() : text.data()) + span.start, span.length);
        };
        FLastErr.clear();
        // The whole script is checked before its first statement runs, so a COMMIT in the tenth
        // statement is refused with nothing executed.
        if (Transacted && count > 0)
            for (const StdSQLite3Split::TStatementSpan& span : spans) {
                const QStringView sql = statementAt(span);
                if (IsTransactionStatement(sql)) {
                    SetError(kTransactedRefusal + FirstLine(sql.toString()));
                    return false;
                }
            }
        if (count > 0) {
            FProgress.OpTarget = 16 * qint64(count);
            QByteArray utf8;
            // one statement object for the whole script, holding the statement in hand
            TSQLite3Statement current(this, static_cast<sqlite3_stmt*>(nullptr));
            for (const StdSQLite3Split::TStatementSpan& span : spans) {
                const QStringView sql = statementAt(span);
                // An inner scope per statement, nested in the script's own. It is ended by hand
                // below so that a pending close or cancel is noticed between two statements.
                TBusyScope one(this);
                // the statement's text is kept for the log only when the log reads it
                SetLastQryPending(sql);
                // Stays null unless PrepareUtf8 sets it, and so tells further down which of the
                // two tail checks applies.
                const char* tail = nullptr;
                TSQLite3Statement* st = nullptr;
                if (FHandle) {
                    // The statement object is reused across the script and is handed a new handle
                    // in each round.
                    current.Replace(PrepareUtf8(sql, utf8, tail));
                    if (current.Handle()) st = &current;
                    StatsPrepared(st);
                } else {
                    // Without a raw handle the scope prepares the statement; no tail pointer comes
                    // from it, so CheckNoTail has to work from the lengths.
                    st = one.Prepare(sql.toString());
                }
                if (st) {
                    // The check comes before the step, so a span that turns out to hold a second
                    // statement is refused before its first one has run. The end excludes the
                    // terminating NUL that was passed to SQLite.
                    const bool whole =
                        tail ? CheckNoTailBytes(tail, utf8.constData() + utf8.size()) : CheckNoTail(st, sql.toString());
                    if (!whole) {
                        failed = true;
                    } else {
                        const int rc = st->Step();
                        if (rc != SQLITE_ROW && rc != SQLITE_DONE) failed = !CheckResult(rc);
                    }
                } else {
                    // A span without a statement is passed over when no error was left, as in
                    // Execute.
                    failed = !FLastErr.isEmpty();
                }
                // A Close asked for by the progress method stops the script.
                if (!one.End()) failed = true;
                // The handle is given up before the next round, also after a failure, so a SELECT
                // that stopped at its first row is not held while later statements run.
                current.Replace(nullptr);
                if (failed) break;
                // So does a Cancel, also between statements too short to be interrupted.
                if (one.Cancelled()) {
                    SetError(QStringLiteral("DB Error: interrupted"));
                    failed = true;
                    break;
                }
                // Autocommit is back on only when the transaction has ended. This catches what the
                // keyword test let through, because any further statement would commit on its own
                // and escape the caller's rollback.
                if (Transacted && sqlite3_get_autocommit(FHandle)) {
                    SetError(kTransactedRefusal + FirstLine(sql.toString()));
                    failed = true;
                    break;
                }
            }
        }
    } catch (...) {
        FLastErr = CurrentExceptionText();
        failed = true;
    }
    // Must run while SQLScript's text and buffer still exist, since the last statement is kept
    // only as a view into them. It stands behind the catch so that a throw is covered too.
    SettleLastQry();
    return scope.Finish(!failed);
}

bool TSQLite3Database::ExecuteList(const TStringList& SQLScript)
{
    return ExecuteList(SQLScript.Text());
}

bool TSQLite3Database::ExecuteTransacted(const QString& SQLScript, bool bSuppressForeignKeys)
{
    Q_UNUSED(bSuppressForeignKeys);   // enforcement is switched off whenever it is on
    if (!CheckConnected() || !CheckNoNul(SQLScript)) return false;
    TBusyScope scope(this);
    if (!scope.Entered()) return false;

    bool fkOn = false;
    // If the current state cannot be read nothing has been changed yet, so leaving here needs no
    // undo.
    if (!CheckForeignKeys(fkOn)) return false;
    if (fkOn) SetForeignKeys(false);

    bool result = false;
    if (BeginTransaction()) {
        // Any failure in the script leads to a rollback of the whole of it.
        if (RunScript(SQLScript, true)) {
            result = Commit();
            if (!result && FTransactionOpen) {
                // A COMMIT that failed leaves the transaction open: undo it, keep its error.
                const QString err = FLastErr;
                // Rollback runs a statement of its own and may overwrite FLastErr, hence the copy
                // taken before and put back after.
                Rollback();
                FLastErr = err;
            }
        } else {
            const QString err = FLastErr;
            // A close requested during the script may have taken the handle away, and then there
            // is nothing left to roll back.
            if (FHandle) Rollback();
            FLastErr = err;
        }
    }
    // Enforcement is restored after success and failure alike, but only if it was on at the start;
    // the error of the script survives the extra statement.
    if (fkOn && FHandle) {
        const QString err = FLastErr;
        SetForeignKeys(true);
        FLastErr = err;
    }
    return scope.Finish(result);
}

bool TSQLite3Database::ExecuteTransacted(const TStringList& SQLScript, bool bSuppressForeignKeys)
{
    return ExecuteTransacted(SQLScript.Text(), bSuppressForeignKeys);
}

// Runs one prepared statement once per CSV line, with the line's fields as its parameters. It
// opens no transaction, so lines done before a failure stay done unless the caller has opened one.
// With a null or empty list the statement is only prepared, and true is returned.
bool TSQLite3Database::ExecuteBonded(const QString& SQL, const TStringList* csvLinesReplacingQuestionmarks)
{
    if (!CheckConnected()) return false;
    TBusyScope scope(this);
    if (!scope.Entered()) return false;

    bool result = false;
    const int count = csvLinesReplacingQuestionmarks ? csvLinesReplacingQuestionmarks->Count() : 0;
    try {
        FLastErr.clear();
        TSQLite3Statement* st = scope.Prepare(SQL);
        // Only one statement can be bound, so text behind it is refused before the first line is
        // used.
        if (st && !CheckNoTail(st, SQL)) {
            result = false;
        } else if (st) {
            result = true;
            FProgress.OpCurrent = 0;
            FProgress.OpTarget = count;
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
                        // The length is in bytes, two per UTF-16 unit. SQLITE_TRANSIENT makes
                        // SQLite take its own copy, which is needed because fields is refilled for
                        // the next line.
                        result = CheckResult(sqlite3_bind_text16(h, k + 1, v.utf16(), int(v.size() * 2),
                                                                 SQLITE_TRANSIENT));
                    }
                    if (!result) break;
                    const int rc = sqlite3_step(h);
                    // Only a completed statement counts; one that returns a row ends the run as
                    // failed.
                    if (rc == SQLITE_DONE) {
                        // A statement that has been stepped must be reset before SQLite accepts
                        // new bindings for the next line.
                        sqlite3_reset(h);
                    } else {
                        CheckResult(rc);
                        result = false;
                    }
                } catch (...) {
                    result = false;
                }
                // The progress method may ask for a close while a line runs; the remaining lines
                // are then given up.
                if (FClosePending) result = false;
                if (result && scope.Cancelled()) {
                    SetError(QStringLiteral("DB Error: interrupted"));
                    result = false;
                }
            }
        } else {
            result = FLastErr.isEmpty();
        }
    } catch (...) {
        FLastErr = CurrentExceptionText();
        result = false;
    }
    return scope.Finish(result);
}

// ---- Transactions --------------------------------------------------------------------

void TSQLite3Database::SyncTransactionState()
{
    // Asks SQLite instead of trusting the flag, because some errors, such as a full disk, can make
    // SQLite roll back on its own.
    FTransactionOpen = FHandle && !sqlite3_get_autocommit(FHandle);
}

bool TSQLite3Database::BeginTransaction()
{
    // Inside an operation of this connection the notices wait for its end.
    if (!FLocked) DispatchPendingUpdates();
    if (CheckBusy()) return false;
    if (FTransactionOpen) {
        // Refused here because SQLite does not nest BEGIN; the flag is enough to tell without
        // running a statement.
        SetError(QStringLiteral("Transaction is already opened."));
        return false;
    }
    // IMMEDIATE takes the write lock now and not at the first write, so a conflict with another
    // connection shows before any work has been done.
    const bool ok = ExecSQL(QStringLiteral("BEGIN IMMEDIATE TRANSACTION;"));
    if (ok) FTransactionOpen = true;
    return ok;
}

// Common end for Commit and Rollback; Verb is the whole statement.
bool TSQLite3Database::EndTransaction(const QString& Verb)
{
    if (CheckBusy()) return false;
    bool ok = false;
    if (FTransactionOpen) {
        ok = ExecSQL(Verb);
        // Not simply cleared: a COMMIT refused as busy leaves the transaction open, and
        // ExecuteTransacted relies on the flag to know that it must roll back.
        SyncTransactionState();
    } else {
        SetError(QStringLiteral("No transaction is open"));
    }
    // Notices held during the transaction go out now, unless an enclosing operation such as
    // ExecuteTransacted is still running.
    if (!FLocked) DispatchPendingUpdates();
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
    if (LockedOut()) {
        FLastErr = QStringLiteral("Database busy");
        return false;
    }
    return Execute(bNewState ? QStringLiteral("PRAGMA foreign_keys=1;") : QStringLiteral("PRAGMA foreign_keys=0;"));
}

// On failure bFKeyState keeps the value the caller gave it, so the return value has to be looked
// at first.
bool TSQLite3Database::CheckForeignKeys(bool& bFKeyState)
{
    if (LockedOut()) {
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
    // -1 means that nobody could be asked. SQLite's own answer is 0 when this connection has not
    // inserted a row yet.
    if (!FHandle || LockedOut()) return -1;
    return sqlite3_last_insert_rowid(FHandle);
}

// ---- Backup ----------------------------------------------------------------------------

bool TSQLite3Database::BackupDB(const QString& DestFile, const TBackupProgressCallback& onProgressCallback,
                                const QString& SourceDBName, const QString& TargetDBName)
{
    FLastErr.clear();
    if (CheckBusy()) return false;
    // The progress callback runs while a backup is under way and could call back into here; a
    // second backup from the same source is refused.
    if (FBackupRunning) {
        FLastErr = kBusy;
        return false;
    }
    if (!CheckConnected()) return false;

    bool result = false;
    try {
        // The destination lives only inside the try block, so it is destroyed before ReleaseBusy
        // runs a close that was put off.
        TSQLite3Database dest;
        if (!dest.Open(DestFile, 500, false, false, false)) {
            FLastErr = QStringLiteral("Could not access destination file: ") + DestFile;
            return false;
        }
        result = backupInto(dest, DestFile, onProgressCallback, SourceDBName, TargetDBName);
    } catch (...) {
        // An exception jumps over the place in backupInto that clears this flag; left set, it
        // would refuse all later backups.
        FBackupRunning = false;
        result = false;
    }
    // A Close asked for by the progress method runs now that the backup has let go.
    if (!ReleaseBusy()) result = false;
    return result;
}

// Like BackupDB, but into a connection that the caller owns and that stays open, so the state of
// both connections has to be checked and restored.
bool TSQLite3Database::BackupDBInto(TSQLite3Database& Dest, const TBackupProgressCallback& onProgressCallback,
                                    const QString& SourceDBName, const QString& TargetDBName)
{
    FLastErr.clear();
    if (CheckBusy()) return false;
    // A connection cannot be its own target, and either side may already be busy with an operation
    // or another backup.
    if (FBackupRunning || &Dest == this || Dest.LockedOut() || Dest.FBackupRunning) {
        FLastErr = kBusy;
        return false;
    }
    if (!CheckConnected()) return false;
    if (!Dest.FHandle) {
        FLastErr = QStringLiteral("Could not access destination file: ") + Dest.FFile;
        return false;
    }
    bool result = false;
    // Marks the target for the length of the copy. The catch below swallows everything, so the
    // line that clears the mark is always reached.
    Dest.FBackupTarget = true;
    try {
        result = backupInto(Dest, Dest.FFile, onProgressCallback, SourceDBName, TargetDBName);
    } catch (...) {
        FBackupRunning = false;
        result = false;
    }
    Dest.FBackupTarget = false;
    // A Close of either asked for meanwhile runs now.
    if (Dest.FClosePending) {
        // The flag is taken back first, so that the Close that follows is an ordinary one and not
        // another request.
        Dest.FClosePending = false;
        Dest.Close();
        SetError(QStringLiteral("Closing a Locked Database during Operation"));
        result = false;
    }
    if (!ReleaseBusy()) result = false;
    return result;
}

// Copies page by page and returns true only when SQLite reports the copy as complete. Dest is used
// through its raw handle, and FLastErr of the source takes the error texts.
bool TSQLite3Database::backupInto(TSQLite3Database& Dest, const QString& DestName,
                                  const TBackupProgressCallback& onProgressCallback, const QString& SourceDBName,
                                  const QString& TargetDBName)
{
    // An empty name on either side stands for the main database, as opposed to an attached one.
    const QByteArray sourceName = SourceDBName.isEmpty() ? QByteArray("main") : SourceDBName.toUtf8();
    const QByteArray targetName = TargetDBName.isEmpty() ? QByteArray("main") : TargetDBName.toUtf8();
    sqlite3* dh = Dest.Handle();
    sqlite3_backup* b = sqlite3_backup_init(dh, targetName.constData(), FHandle, sourceName.constData());
    if (!b) {
        // The log text is set directly here, so a statement still marked as pending must not take
        // its place.
        FLastQryIsPending = false;
        FLastQry = QStringLiteral("Backup to ") + DestName;
        SetError(QStringLiteral("DB Error: ") + QString::fromUtf8(sqlite3_errmsg(dh)));
        return false;
    }

    FBackupRunning = true;
    bool cancelled = false, fatal = false;
    int rc = SQLITE_OK;
    do {
        // Copies up to 512 pages and then lets go of the source, so others can write to it between
        // steps. A source of 1300 pages reports 512, then 1024 done, and the third step returns
        // SQLITE_DONE.
        rc = sqlite3_backup_step(b, 512);
        if (rc == SQLITE_OK) {
            const int pages = sqlite3_backup_pagecount(b);
            const int left = sqlite3_backup_remaining(b);
            if (onProgressCallback) {
                try {
                    // The callback gets the pages done and the total, and may set cancelled, which
                    // is looked at when the step is over.
                    onProgressCallback(this, pages - left, pages, cancelled);
                } catch (...) {
                    // Recorded and not passed on, because the backup object still has to be
                    // finished below.
                    fatal = true;
                }
            }
        } else if (rc == SQLITE_DONE) {
            if (onProgressCallback) {
                const int pages = sqlite3_backup_pagecount(b);
                // The copy is complete by now, so a cancel in this last report has no effect, and
                // neither has an exception.
                bool ignored = false;
                try {
                    onProgressCallback(this, pages, pages, ignored);
                } catch (...) {
                }
            }
        }
    } while (rc == SQLITE_OK && !cancelled && !fatal && !FClosePending && !Dest.FClosePending);
    // Needed on every way out of the loop: it frees the backup object and, if the copy is
    // incomplete, rolls back what was written to the destination.
    const int finishRc = sqlite3_backup_finish(b);
    FBackupRunning = false;

    // The order decides which text is kept: an exception in the callback comes first, then
    // success, so a cancel that arrives too late does not spoil a finished copy.
    if (fatal) {
        FLastErr = QStringLiteral("Fatal Exception while Backing up");
    } else if (rc == SQLITE_DONE) {
        return true;
    } else if (cancelled) {
        FLastErr = QStringLiteral("Back-up Aborted by User");
    } else if (!FClosePending && !Dest.FClosePending) {
        // SQLite records backup errors on the destination connection.
        const int code = finishRc == SQLITE_OK ? rc : finishRc;
        const char* msg = sqlite3_errcode(dh) != SQLITE_OK ? sqlite3_errmsg(dh) : sqlite3_errstr(code);
        FLastQryIsPending = false;
        FLastQry = QStringLiteral("Backup to ") + DestName;
        // an open connection whose file no longer is at its name writes nothing
        SetError(QStringLiteral("DB Error: ") +
                 (sqlite3_extended_errcode(dh) == SQLITE_READONLY_DBMOVED
                      ? QStringLiteral("the file was renamed or replaced since it was opened")
                      : QString::fromUtf8(msg)));
    }
    return false;
}

// ---- Extensions ------------------------------------------------------------------------

bool TSQLite3Database::LoadExtension(const QString& sFileName, const QString& wEntryPoint)
{
    const QByteArray file = QFile::encodeName(sFileName);
    const QByteArray entry = wEntryPoint.toUtf8();
    if (!CheckConnected()) return false;
    TBusyScope scope(this);
    if (!scope.Entered()) return false;
    // Checked before SQLite sees the name, so a missing file gets this plain message and loading
    // is not even enabled.
    if (sFileName.isEmpty() || !QFileInfo::exists(sFileName) || !IsRegularOrNewFile(sFileName)) {
        FLastErr = QStringLiteral("Invalid File: \"") + sFileName + u'"';
        return false;
    }
    FLastQryIsPending = false;
    FLastQry = QStringLiteral("Load extension ") + QuoteSQLText(sFileName);
    // This switch allows loading through the C call only; the SQL function load_extension() stays
    // as it was.
    if (!CheckResult(sqlite3_db_config(FHandle, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 1, nullptr))) return false;
    char* err = nullptr;
    // A null entry point makes SQLite try its default names, so an empty text must not be passed
    // on as a name.
    const int rc = sqlite3_load_extension(FHandle, file.constData(), entry.isEmpty() ? nullptr : entry.constData(), &err);
    if (rc == SQLITE_OK) {
        FLastErr.clear();
        AddLogEntry(QStringLiteral("Extension Loaded: ") + sFileName, 0, SQLiteLogQuery);
        return scope.Finish(true);
    }
    // SQLite may leave err null, and then the general text for the code is used. The message is
    // copied into msg before its memory goes back to SQLite.
    const QString msg = QString::fromUtf8(err ? err : sqlite3_errstr(rc));
    sqlite3_free(err);
    SetError(msg);
    return false;
}

// ---- Statement splitting ------------------------------------------------------------------

int TSQLite3Database::SQLReduceToStatements(const QString& sql, TSQLiteStatementArray& SL, bool bRemWhSpc)
{
    const int n = StdSQLite3Split::ReduceToStatements(sql, SL, bRemWhSpc);
    // A negative count means an empty script. Callers see 0 for that as well as for a script
    // without statements, and only the first sets the error.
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

// Returns the number of lines added by this call, which is less than the size of the list when
// bClearFirst is false and the list already held some.
int TSQLite3Database::SQLReduceToLines(const QString& sql, TStringList& ResultLines, bool bClearFirst)
{
    if (bClearFirst) ResultLines.Clear();
    TSQLiteStatementArray statements;
    if (SQLReduceToStatements(sql, statements, true) <= 0) return 0;
    int added = 0;
    for (const QString& s : statements) {
        const QString line = StdSQLite3Split::ReduceStatementToStr(s).trimmed();
        // A statement that reduces to nothing is neither added nor counted.
        if (line.isEmpty()) continue;
        ResultLines.Add(line);
        ++added;
    }
    return added;
}
