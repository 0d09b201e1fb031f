// The one road for rebuilding a table with a new structure while keeping its rows.
#include "StdSQLite3.h"
#include "StdSQLite3Schema.h"

namespace {

QString DQ(const QString& name)
{
    return QuoteIdent(name, false, true);
}

} // namespace

bool TSQLite3Database::RebuildTable(const QString& TableName, const QString& CreateTail,
                                    const QStringList& NewColumns, const QStringList& OldColumns,
                                    const QStringList& PostStatements, bool CarryIndexes, bool CarryTriggers)
{
    if (!CheckConnected()) return false;
    TBusyScope scope(this);
    if (!scope.Entered()) return false;
    if (FTransactionOpen || !sqlite3_get_autocommit(FHandle)) {
        SetError(QStringLiteral("A table cannot be rebuilt inside an open transaction"));
        return false;
    }
    if (NewColumns.size() != OldColumns.size()) {
        SetError(QStringLiteral("Rebuild of ") + TableName + QStringLiteral(": column lists differ in length"));
        return false;
    }

    // One statement at a time; text after the statement is refused.
    auto run = [this](const QString& sql) -> bool {
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_stmt* st = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(FHandle, utf8.constData(), int(utf8.size()), &st, &tail);
        if (rc != SQLITE_OK) return CheckResult(rc);
        if (!st || (tail && !QByteArray(tail).trimmed().isEmpty())) {
            sqlite3_finalize(st);
            SetError(QStringLiteral("DB Error: not a single statement: ") + sql.left(64));
            return false;
        }
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
        sqlite3_finalize(st);
        return rc == SQLITE_DONE || CheckResult(rc);
    };
    auto single = [this](const QString& sql, const QStringList& binds, QString& value) -> bool {
        std::unique_ptr<TSQLite3Statement> st = PrepareInternal(sql);
        if (!st) return false;
        for (int i = 0; i < binds.size(); ++i) st->BindText(i + 1, binds[i]);
        const int rc = sqlite3_step(st->Handle());
        value = rc == SQLITE_ROW ? st->ColumnText(0) : QString();
        return rc == SQLITE_ROW || rc == SQLITE_DONE || CheckResult(rc);
    };
    auto rows = [this](const QString& sql, const QStringList& binds, QStringList& out) -> bool {
        out.clear();
        std::unique_ptr<TSQLite3Statement> st = PrepareInternal(sql);
        if (!st) return false;
        for (int i = 0; i < binds.size(); ++i) st->BindText(i + 1, binds[i]);
        int rc;
        while ((rc = sqlite3_step(st->Handle())) == SQLITE_ROW) out.append(st->ColumnText(0));
        return rc == SQLITE_DONE || CheckResult(rc);
    };

    // The layout must agree with the table as it is.
    QStringList actual;
    if (!rows(QStringLiteral("SELECT \"name\" FROM pragma_table_info(?1)"), {TableName}, actual)) return false;
    if (actual.isEmpty()) {
        SetError(QStringLiteral("Rebuild of ") + TableName + QStringLiteral(": no such table"));
        return false;
    }
    for (const QString& c : OldColumns) {
        bool found = false;
        for (const QString& a : actual) found = found || a.compare(c, Qt::CaseInsensitive) == 0;
        if (!found) {
            SetError(QStringLiteral("Rebuild of ") + TableName + QStringLiteral(": no column ") + c);
            return false;
        }
    }

    QString fkWas, legacyWas, oldCount;
    if (!single(QStringLiteral("PRAGMA foreign_keys;"), {}, fkWas) ||
        !single(QStringLiteral("PRAGMA legacy_alter_table;"), {}, legacyWas))
        return false;
    QStringList carried;
    {
        QStringList idx, trg;
        if (CarryIndexes &&
            !rows(QStringLiteral("SELECT \"sql\" FROM \"sqlite_master\" WHERE \"tbl_name\"=?1 AND \"type\"='index' "
                                 "AND \"sql\" IS NOT NULL"),
                  {TableName}, idx))
            return false;
        if (CarryTriggers &&
            !rows(QStringLiteral("SELECT \"sql\" FROM \"sqlite_master\" WHERE \"tbl_name\"=?1 AND \"type\"='trigger' "
                                 "AND \"sql\" IS NOT NULL"),
                  {TableName}, trg))
            return false;
        carried = idx + trg;
    }
    QString tmp;
    for (int n = 1;; ++n) {
        tmp = QStringLiteral("lodestaff_rebuild_") + QString::number(n) + u'_' + TableName;
        QString hit;
        if (!single(QStringLiteral("SELECT 1 FROM \"sqlite_master\" WHERE lower(\"name\")=lower(?1)"), {tmp}, hit))
            return false;
        if (hit.isEmpty()) break;
    }

    sqlite3_exec(FHandle, "PRAGMA foreign_keys=OFF;", nullptr, nullptr, nullptr);
    sqlite3_exec(FHandle, "PRAGMA legacy_alter_table=ON;", nullptr, nullptr, nullptr);
    bool ok = CheckResult(sqlite3_exec(FHandle, "BEGIN IMMEDIATE TRANSACTION;", nullptr, nullptr, nullptr));
    const bool began = ok;
    QString newList, oldList;
    for (int i = 0; i < NewColumns.size(); ++i) {
        newList += (i ? QStringLiteral(",") : QString()) + DQ(NewColumns[i]);
        oldList += (i ? QStringLiteral(",") : QString()) + DQ(OldColumns[i]);
    }
    ok = ok && single(QStringLiteral("SELECT count(*) FROM ") + DQ(TableName), {}, oldCount);
    ok = ok && run(QStringLiteral("CREATE TABLE ") + DQ(tmp) + u' ' + CreateTail);
    if (ok && !NewColumns.isEmpty()) {
        ok = run(QStringLiteral("INSERT INTO ") + DQ(tmp) + QStringLiteral(" (") + newList + QStringLiteral(") SELECT ") +
                 oldList + QStringLiteral(" FROM ") + DQ(TableName));
        if (ok && QString::number(sqlite3_changes64(FHandle)) != oldCount) {
            SetError(QStringLiteral("Rebuild of ") + TableName + QStringLiteral(": copied ") +
                     QString::number(sqlite3_changes64(FHandle)) + QStringLiteral(" of ") + oldCount + QStringLiteral(" rows"));
            ok = false;
        }
    }
    ok = ok && run(QStringLiteral("DROP TABLE ") + DQ(TableName));
    ok = ok && run(QStringLiteral("ALTER TABLE ") + DQ(tmp) + QStringLiteral(" RENAME TO ") + DQ(TableName));
    for (const QString& s : PostStatements) ok = ok && run(s);
    for (const QString& s : carried) ok = ok && run(s);
    if (ok) {
        // The rebuilt table and every table whose keys name it must hold no orphan.
        QStringList children;
        ok = rows(QStringLiteral("SELECT DISTINCT m.\"name\" FROM \"sqlite_master\" m, pragma_foreign_key_list(m.\"name\") f "
                                 "WHERE m.\"type\"='table' AND lower(f.\"table\")=lower(?1)"),
                  {TableName}, children);
        children.prepend(QString());
        for (const QString& t : children) {
            QString orphan;
            if (!ok) break;
            // The table's own keys, and the children's keys that name it.
            if (t.isEmpty())
                ok = single(QStringLiteral("SELECT \"table\" FROM pragma_foreign_key_check(?1)"), {TableName}, orphan);
            else
                ok = single(QStringLiteral("SELECT \"table\" FROM pragma_foreign_key_check(?1) "
                                           "WHERE lower(\"parent\")=lower(?2)"),
                            {t, TableName}, orphan);
            if (ok && !orphan.isEmpty()) {
                SetError(QStringLiteral("Rebuild of ") + TableName + QStringLiteral(": foreign key violation in ") + (t.isEmpty() ? TableName : t));
                ok = false;
            }
        }
    }
    if (ok) ok = CheckResult(sqlite3_exec(FHandle, "COMMIT;", nullptr, nullptr, nullptr));
    if (!ok && began && !sqlite3_get_autocommit(FHandle)) sqlite3_exec(FHandle, "ROLLBACK;", nullptr, nullptr, nullptr);
    const QByteArray restoreFk = "PRAGMA foreign_keys=" + fkWas.toUtf8() + ';';
    const QByteArray restoreLegacy = "PRAGMA legacy_alter_table=" + legacyWas.toUtf8() + ';';
    sqlite3_exec(FHandle, restoreLegacy.constData(), nullptr, nullptr, nullptr);
    sqlite3_exec(FHandle, restoreFk.constData(), nullptr, nullptr, nullptr);
    return scope.Finish(ok);
}
