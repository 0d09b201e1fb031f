// SQL scripts that rebuild a whole database or one table.
#include "StdSQLite3ExportEngine.h"
#include "SysUtils.h"
#include <QFile>
#include <cmath>

using namespace sqlite3export;

namespace {

void WriteStreamLine(TOut& out, const QString& text)
{
    out.Write(text.toUtf8());
    out.Write(CrLf());
}

QString DQ(const QString& name)
{
    QString r = name;
    r.replace(u'"', QStringLiteral("\"\""));
    return u'"' + r + u'"';
}

QString SQ(const QString& text)
{
    QString r = text;
    r.replace(u'\'', QStringLiteral("''"));
    return u'\'' + r + u'\'';
}

QString StandardDateTime(double dt)
{
    QString s = FormatDateTime(QStringLiteral("c"), dt);
    if (s.trimmed().isEmpty()) s = FormatDateTime(QStringLiteral("yyyy/mm/dd hh:nn:ss"), dt);
    return s;
}

QString ElapsedText(double days)
{
    if (days < 0) days = 0;
    const double whole = std::floor(days);
    return FormatDateTime('"' + QString::number(qint64(whole)) + QStringLiteral("d \"hh\"h \"nn\"m \"ss\".\"zzz\"s\""),
                          days - whole);
}

QString Padded(const QString& text, const QString& comment)
{
    return text.leftJustified(38, u' ') + comment;
}

} // namespace

bool TSQLite3Database::ExportScriptBegin(bool& ownTransaction)
{
    ownTransaction = false;
    if (!CheckConnected()) return false;
    if (!sqlite3_get_autocommit(FHandle)) return true;
    // A read-only connection cannot take the write lock; a read transaction still
    // gives one consistent state.
    const char* begin = sqlite3_db_readonly(FHandle, "main") == 1 ? "BEGIN DEFERRED TRANSACTION;"
                                                                   : "BEGIN IMMEDIATE TRANSACTION;";
    if (!CheckResult(sqlite3_exec(FHandle, begin, nullptr, nullptr, nullptr))) return false;
    ownTransaction = true;
    return true;
}

bool TSQLite3Database::ExportScriptEnd(bool ownTransaction, bool commit)
{
    if (!ownTransaction || !FHandle) return true;
    if (sqlite3_get_autocommit(FHandle)) return !commit;
    if (commit) {
        const int rc = sqlite3_exec(FHandle, "COMMIT TRANSACTION;", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) return true;
        CheckResult(rc);
    }
    sqlite3_exec(FHandle, "ROLLBACK TRANSACTION;", nullptr, nullptr, nullptr);
    return false;
}

namespace {

// Reads the rows of a schema query with bound texts; false (error recorded by the
// connection's statement) when it cannot be prepared or stepped.
template <class Db>
bool ReadRows(Db* db, std::unique_ptr<TSQLite3Statement> st, const QStringList& binds, QList<QStringList>& rows,
              QString& error, sqlite3* handle)
{
    rows.clear();
    if (!st) {
        error = db->LastError();
        return false;
    }
    for (int i = 0; i < binds.size(); ++i) st->BindText(i + 1, binds[i]);
    int rc;
    while ((rc = sqlite3_step(st->Handle())) == SQLITE_ROW) {
        QStringList r;
        for (int c = 0; c < sqlite3_column_count(st->Handle()); ++c) r.append(st->ColumnText(c));
        rows.append(r);
    }
    if (rc != SQLITE_DONE) {
        error = QStringLiteral("DB Error: ") + QString::fromUtf8(sqlite3_errmsg(handle));
        return false;
    }
    return true;
}

} // namespace

bool TSQLite3Database::ExportTableScript(const QString& TableName, QIODevice& DestStream, int QuerySize,
                                         bool InclData)
{
    FLastErr.clear();
    TBusyScope scope(this);
    if (!scope.Entered()) return false;
    bool own = false;
    if (!ExportScriptBegin(own)) return false;

    TOut out(DestStream);
    bool result = false;
    bool exported = false;
    const QString version = SQLiteVersion();
    auto rows = [this](const QString& sql, const QStringList& binds, QList<QStringList>& r) {
        QString err;
        const bool ok = ReadRows(this, PrepareInternal(sql), binds, r, err, FHandle);
        if (!ok) SetError(err);
        return ok;
    };

    try {
        QList<QStringList> r;
        QString stored;
        QString create;
        if (!rows(QStringLiteral("SELECT \"name\", \"sql\" FROM \"sqlite_master\" WHERE upper(\"name\")=upper(?1) "
                                 "AND \"type\"='table';"),
                  {TableName}, r)) {
            FLastErr = QStringLiteral("Failed to read Table Schema - ") + FLastErr;
        } else {
            if (!r.isEmpty()) {
                stored = r[0][0];
                create = r[0][1].trimmed();
            }
            if (create.isEmpty()) {
                FLastErr = QStringLiteral("Invalid Table Schema for ") + TableName + QStringLiteral("...");
            } else {
                WriteStreamLine(out, QStringLiteral("\r\n--   Table Schema for: ") + CommentSafe(TableName) +
                                         QStringLiteral("   [ ") + StandardDateTime(NowDT()) +
                                         QStringLiteral(" ]   SQLite ") + version);
                WriteStreamLine(out, QStringLiteral("DROP TABLE IF EXISTS ") + DQ(stored) + u';');
                WriteStreamLine(out, create + u';');
                exported = true;
                result = true;
            }
        }

        if (exported && InclData) {
            QList<QStringList> cols;
            if (!rows(QStringLiteral("SELECT \"name\" FROM pragma_table_xinfo(?1, 'main') WHERE \"hidden\"=0 "
                                     "ORDER BY \"cid\";"),
                      {stored}, cols)) {
                exported = result = false;
            } else if (!cols.isEmpty()) {
                QString list;
                for (const QStringList& c : cols) list += (list.isEmpty() ? QString() : QStringLiteral(",")) + DQ(c[0]);
                TBusyScope one(this);
                TSQLite3Statement* st = one.Prepare(QStringLiteral("SELECT ") + list + QStringLiteral(" FROM ") +
                                                    DQ(stored) + QStringLiteral(" WHERE 1;"));
                if (!st) {
                    exported = result = false;
                } else {
                    THooks hooks;
                    hooks.RowWritten = [this](qint64 n) {
                        FProgress.OpCurrent = n;
                        FProgress.OpTarget = n + 10240;
                    };
                    hooks.StepFailed = [this](int rc) { return ExportStepFailed(rc); };
                    try {
                        const TOutcome o =
                            WriteTableInserts(st->Handle(), out, DQ(stored).toUtf8(), QuerySize, hooks);
                        if (!o.Ok) exported = result = false;
                    } catch (const std::exception& e) {
                        SetError(QStringLiteral("Table Export failed - ") + QString::fromUtf8(e.what()));
                        exported = result = false;
                    }
                }
                if (!one.End()) exported = result = false;
            }
        }

        // Indexes (automatic ones have no text) and triggers, in stored order.
        struct Kind { const char* type; const char* drop; const char* readFail; const char* listFail; };
        const Kind kinds[] = {
            {"index", "DROP INDEX IF EXISTS ", " /*  Failed to read Index Schema for ", "Failed to read Table Indices - "},
            {"trigger", nullptr, " /*  Failed to read Trigger Schema for ", "Failed to read Table Triggers - "},
        };
        for (const Kind& k : kinds) {
            if (!exported) break;
            QList<QStringList> objs;
            if (!rows(QStringLiteral("SELECT \"name\", \"sql\" FROM \"sqlite_master\" WHERE (\"tbl_name\"=?1) AND "
                                     "(\"type\"=?2) AND (\"sql\" IS NOT NULL) AND (trim(\"sql\")!='');"),
                      {stored, QString::fromLatin1(k.type)}, objs)) {
                FLastErr = QString::fromLatin1(k.listFail) + FLastErr;
                continue;
            }
            for (const QStringList& o : objs) {
                if (o[0].isEmpty()) continue;
                const QString text = o[1].trimmed();
                if (k.drop)
                    WriteStreamLine(out, QString::fromLatin1(k.drop) + DQ(o[0]) + QStringLiteral(";\r\n") + text + u';');
                else
                    WriteStreamLine(out, text + u';');
            }
        }
    } catch (const std::exception& e) {
        SetError(QStringLiteral("Table Export failed - ") + QString::fromUtf8(e.what()));
        exported = result = false;
    }

    if (!ExportScriptEnd(own, exported)) result = false;
    if (!scope.End()) result = false;
    if (!result)
        WriteStreamLine(out, QStringLiteral("\r\n /*  Table Export FAILED for ") + CommentSafe(TableName) +
                                 QStringLiteral(": ") + CommentSafe(FLastErr) + QStringLiteral("  */ "));
    if (!out.Flush()) {
        FLastErr = QStringLiteral("Write Error: ") + out.ErrorString();
        result = false;
    }
    return result;
}

bool TSQLite3Database::ExportDBScript(QIODevice& DestStream, int QuerySize, bool InclData)
{
    TBusyScope scope(this);
    if (!scope.Entered()) return false;
    const double started = NowDT();
    bool own = false;
    if (!ExportScriptBegin(own)) return false;
    const QString version = SQLiteVersion();

    auto rows = [this](const QString& sql, const QStringList& binds, QList<QStringList>& r) {
        QString err;
        const bool ok = ReadRows(this, PrepareInternal(sql), binds, r, err, FHandle);
        if (!ok) SetError(err);
        return ok;
    };

    // Settings that differ from a new database's, set again at the end.
    struct Ref { const char* name; const char* ref; };
    const Ref refs[] = {{"application_id", "0"}, {"auto_vacuum", "0"}, {"automatic_index", "x"},
                        {"defer_foreign_keys", "x"}, {"foreign_keys", "x"}, {"ignore_check_constraints", "x"},
                        {"page_size", "x"}, {"recursive_triggers", "x"}, {"reverse_unordered_selects", "0"},
                        {"schema_version", "0"}, {"user_version", "0"}, {"secure_delete", "0"}};
    QStringList pragmas;
    for (const Ref& p : refs) {
        QList<QStringList> r;
        if (!rows(QStringLiteral("PRAGMA ") + QString::fromLatin1(p.name) + u';', {}, r) || r.isEmpty()) continue;
        const QString v = r[0].value(0).trimmed();
        if (v == QLatin1String(p.ref)) continue;
        // Setting the schema version of a database in use can corrupt it: only noted.
        const QString prefix = qstrcmp(p.name, "schema_version") == 0 ? QStringLiteral("-- ") : QString();
        pragmas.append(prefix + QStringLiteral("PRAGMA ") + QString::fromLatin1(p.name) + QStringLiteral(" = ") + v +
                       u';');
    }

    // AUTOINCREMENT counters, also those of tables without rows.
    QStringList sequences;
    {
        QList<QStringList> seqTable, r;
        if (rows(QStringLiteral("SELECT \"name\" FROM \"sqlite_master\" WHERE lower(\"name\")='sqlite_sequence';"), {},
                 seqTable) &&
            !seqTable.isEmpty() &&
            rows(QStringLiteral("SELECT \"name\", \"seq\" FROM ") + DQ(seqTable[0][0]) + QStringLiteral(" WHERE 1;"), {}, r))
            for (const QStringList& s : r) {
                if (s.value(0).isEmpty()) continue;
                sequences.append(QStringLiteral("DELETE FROM \"sqlite_sequence\" WHERE \"name\"=") + SQ(s[0]) + u';');
                sequences.append(QStringLiteral("INSERT INTO \"sqlite_sequence\"(\"name\",\"seq\") VALUES(") + SQ(s[0]) +
                                 u',' + s.value(1) + QStringLiteral(");"));
            }
    }

    FLastErr.clear();
    TOut out(DestStream);
    WriteStreamLine(out, QStringLiteral("--  SQLite Database Export   [ Started: ") + StandardDateTime(started) +
                             QStringLiteral(" ] - SQLite ") + version + QStringLiteral("\r\n"));
    WriteStreamLine(out, QStringLiteral("PRAGMA foreign_keys=0;               -- Switch foreign-key checking off during import."));
    WriteStreamLine(out, QStringLiteral("PRAGMA defer_foreign_keys=1;         -- Defer (A Prior transaction might prevent the checking switch above)."));
    WriteStreamLine(out, QStringLiteral("PRAGMA ignore_check_constraints=1;   -- Switch check-constraints off during import."));
    WriteStreamLine(out, QStringLiteral("BEGIN TRANSACTION;                   -- Comment out if the importer starts an automatic Transaction."));
    out.Flush();

    bool failed = false;
    QList<QStringList> tables;
    if (!rows(QStringLiteral("SELECT \"name\" FROM \"sqlite_master\" WHERE (\"type\"='table')  AND "
                             "(\"name\"<>'sqlite_sequence') AND (\"name\" NOT LIKE 'sqlite\\_stat_' ESCAPE '\\') "
                             "ORDER BY \"rootpage\";"),
              {}, tables)) {
        failed = true;
    } else if (tables.isEmpty()) {
        FLastErr = QStringLiteral("Database has no Tables");
        WriteStreamLine(out, QStringLiteral("\r\n /*  Expot FAILED: ") + FLastErr + QStringLiteral("  */ "));
        failed = true;
    } else {
        for (const QStringList& t : tables) {
            out.Flush();
            if (!ExportTableScript(t[0].trimmed(), DestStream, QuerySize, InclData)) {
                failed = true;
                break;
            }
        }
    }
    // The table scripts wrote to the device directly; go on from its end.
    out.Flush();
    TOut tail(DestStream);

    if (!failed) {
        QList<QStringList> views;
        if (!rows(QStringLiteral("SELECT \"name\", \"sql\" FROM \"sqlite_master\" WHERE \"type\"='view';"), {}, views)) {
            FLastErr = QStringLiteral("Failed to read Views - ") + FLastErr;
        } else {
            for (const QStringList& v : views) {
                WriteStreamLine(tail, QStringLiteral("\r\nDROP VIEW IF EXISTS ") + DQ(v[0]) + QStringLiteral(";\r\n") +
                                          v[1].trimmed() + u';');
                // Triggers on a view go with it.
                QList<QStringList> trig;
                if (rows(QStringLiteral("SELECT \"sql\" FROM \"sqlite_master\" WHERE \"tbl_name\"=?1 AND "
                                        "\"type\"='trigger' AND trim(\"sql\")!='';"),
                         {v[0]}, trig))
                    for (const QStringList& s : trig) WriteStreamLine(tail, s[0].trimmed() + u';');
            }
        }
    }
    if (!failed && !sequences.isEmpty())
        WriteStreamLine(tail, QStringLiteral("\r\n") + sequences.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));

    const QString elapsed = ElapsedText(NowDT() - started);
    WriteStreamLine(tail, QString());
    if (!failed) {
        WriteStreamLine(tail, Padded(QStringLiteral("COMMIT TRANSACTION;"),
                                     QStringLiteral("-- Comment out if the importer starts an automatic transaction.")));
        for (const QString& p : pragmas)
            WriteStreamLine(tail, Padded(p, QStringLiteral("-- Remove to preserve automatic or user-configured setting.")));
        WriteStreamLine(tail, Padded(QStringLiteral("ANALYZE;"), QStringLiteral("-- Suggested action. (Comment out to exclude)")));
        WriteStreamLine(tail, Padded(QStringLiteral("-- VACUUM;"), QStringLiteral("-- Suggested action. (Uncomment to include)")));
        WriteStreamLine(tail, QStringLiteral("\r\n--   Database Export Success  [ ") + elapsed + QStringLiteral(" ]  "));
    } else {
        WriteStreamLine(tail, Padded(QStringLiteral("ROLLBACK TRANSACTION;"),
                                     QStringLiteral("-- This Export failed and should not be imported automatically.")));
        WriteStreamLine(tail, QStringLiteral("\r\n /*  Database Export FAILED: ") + CommentSafe(FLastErr) +
                                  QStringLiteral("  [ ") + elapsed + QStringLiteral(" ]  */ "));
    }
    bool result = !failed;
    if (!ExportScriptEnd(own, result)) result = false;
    if (!scope.End()) result = false;
    if (!tail.Flush()) {
        FLastErr = QStringLiteral("Write Error: ") + tail.ErrorString();
        result = false;
    }
    return result;
}

bool TSQLite3Database::ExportDBScript(const QString& DestFile, int QuerySize, bool InclData)
{
    if (DestFile.isEmpty()) {
        FLastErr = QStringLiteral("Empty Destination File");
        return false;
    }
    if (!IsRegularOrNewFile(DestFile)) {
        FLastErr = QStringLiteral("Could not Create file (") + DestFile + QStringLiteral(") - not a regular file");
        return false;
    }
    QFile f(DestFile);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        FLastErr = QStringLiteral("Could not Create file (") + DestFile + QStringLiteral(") - ") + f.errorString();
        return false;
    }
    const bool ok = ExportDBScript(f, QuerySize, InclData);
    f.close();
    if (f.error() != QFileDevice::NoError && ok) {
        FLastErr = QStringLiteral("Write Error: ") + f.errorString();
        return false;
    }
    return ok;
}
