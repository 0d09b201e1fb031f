// SQL scripts that rebuild a whole database or one table.
#include "StdSQLite3ExportEngine.h"
#include "StdCheckedWrite.h"
#include "SysUtils.h"
#include <QFile>
#include <cerrno>
#include <cstring>
#include <cmath>

using namespace sqlite3export;

namespace {

// Empty text gives a bare line break, which is how ExportDBScript sets its closing lines apart.
void WriteStreamLine(TOut& out, const QString& text)
{
    out.Write(text.toUtf8());
    out.Write(CrLf());
    out.Written();
}

// Quotes whether the name needs it or not: a"b becomes "a""b". Keywords, spaces and dots in a
// stored name thus stay part of one identifier.
QString DQ(const QString& name)
{
    QString r = name;
    r.replace(u'"', QStringLiteral("\"\""));
    return u'"' + r + u'"';
}

// A stored statement text with its ";", which goes on a line of its own when the
// text ends in a "--" comment.
QString Terminated(const QString& text)
{
    // sqlite3_complete accepts the text only when its last ";" is a real token. In "CREATE TABLE
    // t(a) -- note" the added ";" would belong to the comment, the check fails and the ";" moves
    // to the next line.
    const QString same = text + u';';
    if (sqlite3_complete(same.toUtf8().constData())) return same;
    return text + QStringLiteral("\r\n;");
}

// The fixed pattern steps in when the "c" format yields nothing but blanks.
QString StandardDateTime(double dt)
{
    QString s = FormatDateTime(QStringLiteral("c"), dt);
    if (s.trimmed().isEmpty()) s = FormatDateTime(QStringLiteral("yyyy/mm/dd hh:nn:ss"), dt);
    return s;
}

// Takes a span in days. The whole days are put in as quoted text because the time pattern covers
// only the part below one day: 1.5 gives "1d 12h 00m 00.000s". A negative span, as after the clock
// was set back, counts as 0.
QString ElapsedText(double days)
{
    if (days < 0) days = 0;
    const double whole = std::floor(days);
    return FormatDateTime('"' + QString::number(qint64(whole)) + QStringLiteral("d \"hh\"h \"nn\"m \"ss\".\"zzz\"s\""),
                          days - whole);
}

// Text longer than 38 characters is not cut, and the comment then follows it without a gap.
QString Padded(const QString& text, const QString& comment)
{
    return text.leftJustified(38, u' ') + comment;
}

void WriteTableFailure(TOut& out, const QString& table, const QString& error)
{
    WriteStreamLine(out, QStringLiteral("\r\n /*  Table Export FAILED for ") + CommentSafe(table) +
                             QStringLiteral(": ") + CommentSafe(error) + QStringLiteral("  */ "));
}

} // namespace

// Sets ownTransaction only when it opened the transaction itself; the caller hands that flag to
// ExportScriptEnd, so a transaction that was already open is used for reading and left open.
bool TSQLite3Database::ExportScriptBegin(bool& ownTransaction)
{
    ownTransaction = false;
    if (!CheckConnected()) return false;
    // Autocommit is off while a transaction is open, and a second BEGIN would then fail.
    if (!sqlite3_get_autocommit(FHandle)) return true;
    // One read snapshot is all a script needs; it takes no write lock.
    if (!CheckResult(sqlite3_exec(FHandle, "BEGIN DEFERRED TRANSACTION;", nullptr, nullptr, nullptr))) return false;
    ownTransaction = true;
    return true;
}

// Returns true when there is nothing of its own to end or the COMMIT worked. A rollback gives
// false even when it was asked for, so callers use the result only to turn a success into a
// failure.
bool TSQLite3Database::ExportScriptEnd(bool ownTransaction, bool commit)
{
    if (!ownTransaction || !FHandle) return true;
    // Autocommit being on again means the transaction has already ended, for example because
    // SQLite rolled it back after an error. That is a failure only if a commit was wanted.
    if (sqlite3_get_autocommit(FHandle)) return !commit;
    if (commit) {
        const int rc = sqlite3_exec(FHandle, "COMMIT TRANSACTION;", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) return true;
        // The code is handed on before the ROLLBACK below, which resets the connection's own error
        // state. The ROLLBACK is needed because a COMMIT that fails with SQLITE_BUSY leaves the
        // transaction open.
        CheckResult(rc);
    }
    sqlite3_exec(FHandle, "ROLLBACK TRANSACTION;", nullptr, nullptr, nullptr);
    return false;
}

// Reads the whole result into memory as text, so it suits schema queries and not table data. After
// a failed step Rows still holds the rows read before it; check the return value first.
bool TSQLite3Database::ExportReadRows(const QString& SQL, const QStringList& Binds, QList<QStringList>& Rows)
{
    Rows.clear();
    std::unique_ptr<TSQLite3Statement> st = PrepareInternal(SQL);
    if (!st) return false;
    // SQLite numbers parameters from 1, so Binds[0] fills ?1.
    for (int i = 0; i < Binds.size(); ++i) st->BindText(i + 1, Binds[i]);
    const int cols = sqlite3_column_count(st->Handle());
    int rc;
    while ((rc = sqlite3_step(st->Handle())) == SQLITE_ROW) {
        QStringList r;
        for (int c = 0; c < cols; ++c) r.append(st->ColumnText(c));
        Rows.append(r);
    }
    // The loop also ends on an error or an interrupt; only SQLITE_DONE means that the rows are
    // complete.
    if (rc != SQLITE_DONE) return CheckResult(rc);
    return true;
}

// Writes the rows of one table through WriteTableInserts. Stored must be the name as the schema
// table holds it, and a table without ordinary columns succeeds with nothing written.
bool TSQLite3Database::ExportTableData(TOut& out, const QString& Stored, int QuerySize, const QString& Schema)
{
    QList<QStringList> cols;
    // Generated columns and hidden columns of virtual tables have a nonzero "hidden" value.
    // Generated columns accept no value in an INSERT, so they must stay out of the list.
    if (!ExportReadRows(QStringLiteral("SELECT \"name\" FROM pragma_table_xinfo(?1, ?2) WHERE \"hidden\"=0 "
                                       "ORDER BY \"cid\";"),
                        {Stored, Schema}, cols))
        return false;
    if (cols.isEmpty()) return true;
    QString list;
    // Columns a and b"c give "a","b""c". A "*" in the SELECT would bring the generated columns
    // back in.
    for (const QStringList& c : cols) list += (list.isEmpty() ? QString() : QStringLiteral(",")) + DQ(c[0]);
    TBusyScope one(this);
    bool ok = false;
    TSQLite3Statement* st =
        one.Prepare(QStringLiteral("SELECT ") + list + QStringLiteral(" FROM ") + DQ(Schema) + u'.' + DQ(Stored) +
                    QStringLiteral(" WHERE 1;"));
    if (st) {
        // Caught here and not left to ExportTableBody, so that the scope is still finished, with
        // ok at false.
        try {
            ok = WriteTableInserts(st->Handle(), out, DQ(Stored).toUtf8(), QuerySize, ExportHooks()).Ok;
        } catch (const std::exception& e) {
            SetError(QStringLiteral("Table Export failed - ") + QString::fromUtf8(e.what()));
        }
    }
    return one.Finish(ok);
}

// Turns an exception from ExportTableParts into an error text and a false result, so that both
// callers still get to end their transaction and busy scope. Exported is reset as well, since the
// table may be half written.
bool TSQLite3Database::ExportTableBody(const TBusyScope& Scope, TOut& out, const QString& TableName, int QuerySize,
                                       bool InclData, const QString& Version, bool& Exported, const QString& Schema)
{
    Exported = false;
    try {
        return ExportTableParts(Scope, out, TableName, QuerySize, InclData, Version, Exported, Schema);
    } catch (const std::exception& e) {
        SetError(QStringLiteral("Table Export failed - ") + QString::fromUtf8(e.what()));
        Exported = false;
        return false;
    }
}

// Writes DROP, CREATE, rows, indexes and triggers in that order. Triggers have to follow the rows,
// or they would fire for the INSERTs during import. Exported and the return value can differ: a
// stop after the rows returns false with Exported still true.
bool TSQLite3Database::ExportTableParts(const TBusyScope& Scope, TOut& out, const QString& TableName,
                                        int QuerySize, bool InclData, const QString& Version, bool& Exported,
                                        const QString& Schema)
{
    const QString master = DQ(Schema) + QStringLiteral(".\"sqlite_master\"");
    QList<QStringList> r;
    // Both sides are folded with upper(), so the caller may pass the name in any ASCII case. The
    // stored spelling is fetched too and used from here on: asked for "orders", a table created as
    // "Orders" is written as "Orders".
    if (!ExportReadRows(QStringLiteral("SELECT \"name\", \"sql\" FROM ") + master + QStringLiteral(" WHERE "
                                       "upper(\"name\")=upper(?1) AND \"type\"='table';"),
                        {TableName}, r)) {
        FLastErr = QStringLiteral("Failed to read Table Schema - ") + FLastErr;
        return false;
    }
    const QString stored = r.isEmpty() ? QString() : r[0][0];
    const QString create = r.isEmpty() ? QString() : r[0][1].trimmed();
    // Covers both a table that does not exist and one whose schema row has no text.
    if (create.isEmpty()) {
        FLastErr = QStringLiteral("Invalid Table Schema for ") + TableName + QStringLiteral("...");
        return false;
    }
    WriteStreamLine(out, QStringLiteral("\r\n--   Table Schema for: ") + CommentSafe(TableName) + QStringLiteral("   [ ") +
                             StandardDateTime(NowDT()) + QStringLiteral(" ]   SQLite ") + Version);
    WriteStreamLine(out, QStringLiteral("DROP TABLE IF EXISTS ") + DQ(stored) + u';');
    WriteStreamLine(out, Terminated(create));
    // Set once the definition is written and taken back if the rows fail; the callers read it to
    // choose between commit and rollback or to report the table.
    Exported = true;
    if (InclData && !ExportTableData(out, stored, QuerySize, Schema)) {
        Exported = false;
        return false;
    }

    // Indexes (automatic ones have no text) and triggers, in stored order; the table is
    // named as the CREATE text wrote it, in any case.
    struct Kind { const char* type; const char* drop; const char* listFail; };
    // The DROP TABLE above already removes the table's own indexes and triggers on import. DROP
    // INDEX matters where the target has an index of the same name on another table, as index
    // names are shared by the whole schema. A null drop means that no DROP line is written.
    const Kind kinds[] = {
        {"index", "DROP INDEX IF EXISTS ", "Failed to read Table Indices - "},
        {"trigger", nullptr, "Failed to read Table Triggers - "},
    };
    for (const Kind& k : kinds) {
        // Exported stays true here: the definition and any rows asked for are out, but the false
        // result tells the caller that the script is cut short.
        if (Scope.Stopped()) return false;
        QList<QStringList> objs;
        if (!ExportReadRows(QStringLiteral("SELECT \"name\", \"sql\" FROM ") + master + QStringLiteral(" WHERE (\"tbl_name\"=?1 "
                                           "COLLATE NOCASE) AND (\"type\"=?2) AND (\"sql\" IS NOT NULL) AND "
                                           "(trim(\"sql\")!='');"),
                            {stored, QString::fromLatin1(k.type)}, objs)) {
            // A list that cannot be read is put down in FLastErr and passed over; the other kind
            // is still tried and the function still returns true.
            FLastErr = QString::fromLatin1(k.listFail) + FLastErr;
            continue;
        }
        for (const QStringList& o : objs) {
            if (o[0].isEmpty()) continue;
            const QString text = Terminated(o[1].trimmed());
            if (k.drop) WriteStreamLine(out, QString::fromLatin1(k.drop) + DQ(o[0]) + QStringLiteral(";\r\n") + text);
            else WriteStreamLine(out, text);
        }
    }
    return true;
}

// Exports one table to an open device; an empty Schema stands for main. On failure the device
// keeps what was written so far, followed by a comment with the reason, so the return value has to
// be checked.
bool TSQLite3Database::ExportTableScript(const QString& TableName, QIODevice& DestStream, int QuerySize,
                                         bool InclData, const QString& Schema)
{
    FLastErr.clear();
    // The busy flag is held from here to the end, over every schema read too.
    TBusyScope scope(this);
    if (!scope.Entered()) return false;
    const QString version = SQLiteVersion();
    bool own = false;
    if (!ExportScriptBegin(own)) return false;

    TOut out(DestStream);
    bool exported = false;
    bool result = ExportTableBody(scope, out, TableName, QuerySize, InclData, version, exported,
                                  Schema.isEmpty() ? QStringLiteral("main") : Schema);
    // Commits on exported and not on result, so a stop between rows and indexes still ends the
    // transaction with a COMMIT.
    if (!ExportScriptEnd(own, exported)) result = false;
    if (!scope.End()) result = false;
    // Comes after both ends so that the note also covers a failure in either of them.
    if (!result) WriteTableFailure(out, TableName, FLastErr);
    // Must come last, because the failure note goes through the same TOut.
    if (!out.Finish()) {
        FLastErr = out.ErrorText();
        result = false;
    }
    return result;
}

// Reads settings and AUTOINCREMENT counters first, then writes tables, views, counters and the
// closing lines, with its reads inside one transaction. A failed export still yields a script, but
// one that ends in ROLLBACK instead of COMMIT.
bool TSQLite3Database::ExportDBScript(QIODevice& DestStream, int QuerySize, bool InclData)
{
    // The busy flag is held from here to the end, over every schema read too.
    TBusyScope scope(this);
    if (!scope.Entered()) return false;
    const double started = NowDT();
    const QString version = SQLiteVersion();
    bool own = false;
    if (!ExportScriptBegin(own)) return false;

    // Settings that differ from a new database's, set again at the end.
    struct Ref { const char* name; const char* ref; };
    const Ref refs[] = {{"application_id", "0"}, {"auto_vacuum", "0"}, {"automatic_index", "x"},
                        {"defer_foreign_keys", "x"}, {"foreign_keys", "x"}, {"ignore_check_constraints", "x"},
                        {"page_size", "x"}, {"recursive_triggers", "x"}, {"reverse_unordered_selects", "0"},
                        {"schema_version", "0"}, {"user_version", "0"}, {"secure_delete", "0"}};
    QStringList pragmas;
    for (const Ref& p : refs) {
        QList<QStringList> r;
        if (!ExportReadRows(QStringLiteral("PRAGMA ") + QString::fromLatin1(p.name) + u';', {}, r) || r.isEmpty())
            continue;
        const QString v = r[0].value(0).trimmed();
        if (v == QLatin1String(p.ref)) continue;
        // Setting the schema version of a database in use can corrupt it: only noted.
        const QString prefix = qstrcmp(p.name, "schema_version") == 0 ? QStringLiteral("-- ") : QString();
        pragmas.append(prefix + QStringLiteral("PRAGMA ") + QString::fromLatin1(p.name) + QStringLiteral(" = ") + v +
                       u';');
    }

    // AUTOINCREMENT counters, also those of tables without rows; values as literals, and
    // a counter that is not an integer only noted.
    QStringList sequences;
    {
        QList<QStringList> seqTable;
        // SQLite creates this table only with the first AUTOINCREMENT table, so it is looked up
        // before it is queried.
        if (ExportReadRows(QStringLiteral("SELECT \"name\" FROM \"sqlite_master\" WHERE "
                                          "lower(\"name\")='sqlite_sequence';"),
                           {}, seqTable) &&
            !seqTable.isEmpty()) {
            std::unique_ptr<TSQLite3Statement> st =
                PrepareInternal(QStringLiteral("SELECT \"name\", \"seq\" FROM ") + DQ(seqTable[0][0]) +
                                QStringLiteral(" WHERE 1;"));
            if (st) {
                sqlite3_stmt* h = st->Handle();
                int rc;
                // Stepped by hand because the value types are needed, which the text rows of
                // ExportReadRows do not show.
                while ((rc = sqlite3_step(h)) == SQLITE_ROW) {
                    if (sqlite3_column_type(h, 0) == SQLITE_NULL || sqlite3_column_bytes(h, 0) == 0) continue;
                    const QString name = QString::fromUtf8(SQLValueLiteral(h, 0, selSQLite));
                    if (sqlite3_column_type(h, 1) != SQLITE_INTEGER) {
                        sequences.append(QStringLiteral("-- The AUTOINCREMENT counter of ") +
                                         CommentSafe(st->ColumnText(0)) +
                                         QStringLiteral(" is not an integer and is left out."));
                        continue;
                    }
                    // The imported INSERTs make counter rows of their own, and the table has no
                    // unique key, so the old row must go first. With a highest rowid of 3 and a
                    // counter of 10, the import arrives at 3 and these two lines set it to 10.
                    sequences.append(QStringLiteral("DELETE FROM \"sqlite_sequence\" WHERE \"name\"=") + name + u';');
                    sequences.append(QStringLiteral("INSERT INTO \"sqlite_sequence\"(\"name\",\"seq\") VALUES(") + name +
                                     u',' + QString::fromUtf8(SQLValueLiteral(h, 1, selSQLite)) +
                                     QStringLiteral(");"));
                }
                if (rc != SQLITE_DONE) CheckResult(rc);
            }
        }
    }

    // Drops errors from reading settings and counters, so that they are not reported as the reason
    // for a later failure.
    FLastErr.clear();
    TOut out(DestStream);
    WriteStreamLine(out, QStringLiteral("--  SQLite Database Export   [ Started: ") + StandardDateTime(started) +
                             QStringLiteral(" ] - SQLite ") + version + QStringLiteral("\r\n"));
    // SQLite ignores a change of foreign_keys inside a transaction, so this line has to stand
    // before the BEGIN.
    WriteStreamLine(out, QStringLiteral("PRAGMA foreign_keys=0;               -- Switch foreign-key checking off during import."));
    WriteStreamLine(out, QStringLiteral("PRAGMA defer_foreign_keys=1;         -- Defer (A Prior transaction might prevent the checking switch above)."));
    WriteStreamLine(out, QStringLiteral("PRAGMA ignore_check_constraints=1;   -- Switch check-constraints off during import."));
    WriteStreamLine(out, QStringLiteral("BEGIN TRANSACTION;                   -- Comment out if the importer starts an automatic Transaction."));

    // A Close or Cancel asked for so far stops the export before its tables.
    bool failed = scope.Stopped();
    if (!failed) {
        QList<QStringList> tables;
        // In the pattern the escaped underscore is literal and the last one matches any single
        // character, so sqlite_stat1 and sqlite_stat4 are left out; the ANALYZE at the end of the
        // script builds statistics anew. sqlite_sequence is left out because SQLite makes it
        // itself and refuses a CREATE for it.
        if (!ExportReadRows(QStringLiteral("SELECT \"name\" FROM \"sqlite_master\" WHERE (\"type\"='table')  AND "
                                           "(\"name\"<>'sqlite_sequence') AND (\"name\" NOT LIKE 'sqlite\\_stat_' "
                                           "ESCAPE '\\') ORDER BY \"rootpage\";"),
                            {}, tables)) {
            failed = true;
        } else if (tables.isEmpty()) {
            // A database without tables counts as a failed export, even if it has views.
            FLastErr = QStringLiteral("Database has no Tables");
            WriteStreamLine(out, QStringLiteral("\r\n /*  Expot FAILED: ") + FLastErr + QStringLiteral("  */ "));
            failed = true;
        } else {
            for (const QStringList& t : tables) {
                bool exported = false;
                // Cleared for each table so that the failure note does not carry a message left by
                // an earlier one.
                FLastErr.clear();
                // The first table that fails ends the loop, and with it views and counters are
                // skipped too.
                if (scope.Stopped() || !ExportTableBody(scope, out, t[0], QuerySize, InclData, version, exported,
                                                                 QStringLiteral("main"))) {
                    WriteTableFailure(out, t[0], FLastErr);
                    failed = true;
                    break;
                }
            }
        }

        // Views come after the tables. Their order among themselves does not matter, since SQLite
        // resolves the names in a view when it is used and not when it is created.
        if (!failed && !scope.Stopped()) {
            QList<QStringList> views;
            if (!ExportReadRows(QStringLiteral("SELECT \"name\", \"sql\" FROM \"sqlite_master\" WHERE \"type\"='view';"),
                                {}, views)) {
                // Only noted: the export goes on without views and can still succeed.
                FLastErr = QStringLiteral("Failed to read Views - ") + FLastErr;
            } else {
                for (const QStringList& v : views) {
                    WriteStreamLine(out, QStringLiteral("\r\nDROP VIEW IF EXISTS ") + DQ(v[0]) +
                                             QStringLiteral(";\r\n") + Terminated(v[1].trimmed()));
                    // Triggers on a view go with it.
                    QList<QStringList> trig;
                    // These follow their view at once because a trigger needs it to exist. They
                    // get no DROP of their own, since DROP VIEW removes them.
                    if (ExportReadRows(QStringLiteral("SELECT \"sql\" FROM \"sqlite_master\" WHERE \"tbl_name\"=?1 "
                                                      "COLLATE NOCASE AND \"type\"='trigger' AND trim(\"sql\")!='';"),
                                       {v[0]}, trig))
                        for (const QStringList& s : trig) WriteStreamLine(out, Terminated(s[0].trimmed()));
                }
            }
        }
    }
    // Must follow the table rows, whose INSERTs would otherwise move the counters again, and stay
    // ahead of the COMMIT so that both take effect together.
    if (!failed && !sequences.isEmpty())
        WriteStreamLine(out, QStringLiteral("\r\n") + sequences.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));

    // Picks up a Close or Cancel that came while views were being written.
    failed = failed || scope.Stopped();
    if (failed && FLastErr.isEmpty()) FLastErr = QStringLiteral("DB Error: interrupted");
    const QString elapsed = ElapsedText(NowDT() - started);
    WriteStreamLine(out, QString());
    if (!failed) {
        WriteStreamLine(out, Padded(QStringLiteral("COMMIT TRANSACTION;"),
                                    QStringLiteral("-- Comment out if the importer starts an automatic transaction.")));
        // Set after the COMMIT, because some of them, such as foreign_keys, have no effect inside
        // a transaction.
        for (const QString& p : pragmas)
            WriteStreamLine(out, Padded(p, QStringLiteral("-- Remove to preserve automatic or user-configured setting.")));
        WriteStreamLine(out, Padded(QStringLiteral("ANALYZE;"), QStringLiteral("-- Suggested action. (Comment out to exclude)")));
        WriteStreamLine(out, Padded(QStringLiteral("-- VACUUM;"), QStringLiteral("-- Suggested action. (Uncomment to include)")));
        WriteStreamLine(out, QStringLiteral("\r\n--   Database Export Success  [ ") + elapsed + QStringLiteral(" ]  "));
    } else {
        // A live statement and not a comment: importing the failed script undoes the tables it had
        // loaded.
        WriteStreamLine(out, Padded(QStringLiteral("ROLLBACK TRANSACTION;"),
                                    QStringLiteral("-- This Export failed and should not be imported automatically.")));
        WriteStreamLine(out, QStringLiteral("\r\n /*  Database Export FAILED: ") + CommentSafe(FLastErr) +
                                 QStringLiteral("  [ ") + elapsed + QStringLiteral(" ]  */ "));
    }
    // The closing lines are written by now, so a failure from here on shows only in the return
    // value and not in the script.
    bool result = !failed;
    if (!ExportScriptEnd(own, result)) result = false;
    if (!scope.End()) result = false;
    if (!out.Finish()) {
        FLastErr = out.ErrorText();
        result = false;
    }
    return result;
}

// Writes the script to a replacement for DestFile and puts it in place only after the stream
// version has succeeded; the failure paths after BeginReplace cancel the replacement or come from
// its commit.
bool TSQLite3Database::ExportDBScript(const QString& DestFile, int QuerySize, bool InclData)
{
    if (DestFile.isEmpty()) {
        FLastErr = QStringLiteral("Empty Destination File");
        return false;
    }
    // the checked write: the old file stays until the whole script is written
    TCheckedTarget target(DestFile, {});
    // Tested before BeginReplace so that something other than a regular file is refused before any
    // replacement starts.
    if (target.Refusal() == TWriteRefusal::NotRegular) {
        FLastErr = QStringLiteral("Could not Create file (") + DestFile + QStringLiteral(") - not a regular file");
        return false;
    }
    QFile* f = target.BeginReplace();
    if (!f) {
        FLastErr = QStringLiteral("Could not Create file (") + DestFile + QStringLiteral(") - ") + target.Error();
        return false;
    }
    // FLastErr already holds the reason from the stream version, so only the replacement is
    // dropped.
    if (!ExportDBScript(*f, QuerySize, InclData)) {
        target.CancelReplace();
        return false;
    }
    errno = 0;
    if (f->error() != QFileDevice::NoError) {
        // a failed flush leaves the device's text unset; the system's is in errno
        FLastErr = QStringLiteral("Write Error: ") +
                   (errno != 0 ? QString::fromLocal8Bit(std::strerror(errno)) : f->errorString());
        target.CancelReplace();
        return false;
    }
    if (!target.CommitReplace()) {
        FLastErr = QStringLiteral("Write Error: ") + target.Error();
        return false;
    }
    return true;
}
