// The one road for rebuilding a table with a new structure while keeping its rows:
// a pure planner and a runner of its plans.
#include "StdSQLite3.h"
#include "StdSQLite3Schema.h"
#include <QRegularExpression>

namespace {

QString DQ(const QString& name)
{
    return QuoteIdent(name, false, true);
}

// ASCII case-blind, as SQLite compares names.
QString AsciiLower(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z') c = QChar(c.unicode() + 32);
    return r;
}

bool SameName(const QString& a, const QString& b)
{
    return AsciiLower(a) == AsciiLower(b);
}

bool HasWord(const QString& text, const char* word)
{
    return QRegularExpression(QStringLiteral("\\b") + QLatin1String(word) + QStringLiteral("\\b"),
                              QRegularExpression::CaseInsensitiveOption)
        .match(text)
        .hasMatch();
}

QString Refusal(const QString& table, const QString& why)
{
    return QStringLiteral("Rebuild of ") + table + QStringLiteral(": ") + why;
}

} // namespace

QStringList TRebuildPlan::Script() const
{
    if (!Error.isEmpty()) return {};
    QStringList all = Before;
    all.append(QStringLiteral("BEGIN IMMEDIATE TRANSACTION;"));
    all += Statements;
    for (const TRebuildCheck& c : Checks)
        if (c.Kind == TRebuildCheck::ckSchema) all += c.Statements;
    all.append(QStringLiteral("COMMIT;"));
    all += Restore;
    return all;
}

TRebuildPlan PlanTableRebuild(const TRebuildRequest& Request, const TRebuildFacts& Facts)
{
    TRebuildPlan plan;
    const QString& name = Facts.StoredName;
    plan.Table = name.isEmpty() ? Request.TableName : name;
    auto refuse = [&](const QString& why) {
        plan.Error = Refusal(plan.Table, why);
        return plan;
    };
    if (Request.NewColumns.size() != Request.OldColumns.size()) return refuse(QStringLiteral("column lists differ in length"));
    if (name.isEmpty() || Facts.Columns.isEmpty()) return refuse(QStringLiteral("no such table"));
    // A virtual table lives in its module, a shadow table belongs to one: a copy would be a
    // plain table and the module's data lost.
    if (QRegularExpression(QStringLiteral("^\\s*CREATE\\s+VIRTUAL\\s"), QRegularExpression::CaseInsensitiveOption)
            .match(Facts.StoredSQL)
            .hasMatch())
        return refuse(QStringLiteral("a virtual table cannot be rebuilt"));
    for (const QString& v : Facts.VirtualTables)
        if (AsciiLower(name).startsWith(AsciiLower(v) + u'_'))
            return refuse(QStringLiteral("the table belongs to the virtual table ") + v + QStringLiteral(" and cannot be rebuilt"));
    // The layout must agree with the table as it is.
    for (const QString& c : Request.OldColumns) {
        bool found = false;
        for (const QString& a : Facts.Columns) found = found || SameName(a, c);
        if (!found) return refuse(QStringLiteral("no column ") + c);
    }

    plan.Before = {QStringLiteral("PRAGMA foreign_keys=OFF;"), QStringLiteral("PRAGMA legacy_alter_table=ON;")};
    plan.Restore = {QStringLiteral("PRAGMA legacy_alter_table=") + Facts.LegacyAlterTable + u';',
                    QStringLiteral("PRAGMA foreign_keys=") + Facts.ForeignKeys + u';'};
    plan.CountSQL = QStringLiteral("SELECT count(*) FROM ") + DQ(name) + u';';

    const QString tmp = Facts.TempName;
    QStringList& st = plan.Statements;
    st.append(QStringLiteral("CREATE TABLE ") + DQ(tmp) + u' ' + Request.CreateTail);
    if (!Request.NewColumns.isEmpty()) {
        QStringList newList, oldList;
        for (const QString& c : Request.NewColumns) newList.append(DQ(c));
        for (const QString& c : Request.OldColumns) oldList.append(DQ(c));
        st.append(QStringLiteral("INSERT INTO ") + DQ(tmp) + QStringLiteral(" (") + newList.join(u',') +
                  QStringLiteral(") SELECT ") + oldList.join(u',') + QStringLiteral(" FROM ") + DQ(name) + u';');
    }
    // The AUTOINCREMENT counter goes on from the larger of the old one and the copied rows'.
    if (Facts.HasSequenceTable && HasWord(Request.CreateTail, "AUTOINCREMENT")) {
        st.append(QStringLiteral("INSERT INTO \"sqlite_sequence\"(\"name\",\"seq\") SELECT ") + QuoteSQLText(tmp) +
                  QStringLiteral(", \"seq\" FROM \"sqlite_sequence\" WHERE \"name\"=") + QuoteSQLText(name) +
                  QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM \"sqlite_sequence\" WHERE \"name\"=") + QuoteSQLText(tmp) +
                  QStringLiteral(");"));
        st.append(QStringLiteral("UPDATE \"sqlite_sequence\" SET \"seq\"=max(\"seq\", (SELECT \"seq\" FROM "
                                 "\"sqlite_sequence\" WHERE \"name\"=") +
                  QuoteSQLText(name) + QStringLiteral(")) WHERE \"name\"=") + QuoteSQLText(tmp) + u';');
    }
    st.append(QStringLiteral("DROP TABLE ") + DQ(name) + u';');
    st.append(QStringLiteral("ALTER TABLE ") + DQ(tmp) + QStringLiteral(" RENAME TO ") + DQ(name) + u';');
    st += Request.PostStatements;
    if (Request.CarryIndexes) st += Facts.Indexes;
    if (Request.CarryTriggers) st += Facts.Triggers;

    TRebuildCheck count;
    count.Kind = TRebuildCheck::ckRowCount;
    count.Statements = {plan.CountSQL};
    plan.Checks.append(count);
    // Renaming a table with legacy_alter_table off makes SQLite parse every view and
    // trigger again; a throw-away table keeps the users' texts as they are.
    TRebuildCheck schema;
    schema.Kind = TRebuildCheck::ckSchema;
    schema.Statements = {QStringLiteral("PRAGMA legacy_alter_table=OFF;"),
                         QStringLiteral("CREATE TABLE ") + DQ(Facts.CheckName) + QStringLiteral("(x);"),
                         QStringLiteral("ALTER TABLE ") + DQ(Facts.CheckName) + QStringLiteral(" RENAME TO ") +
                             DQ(Facts.CheckName + QStringLiteral("_2")) + u';',
                         QStringLiteral("DROP TABLE ") + DQ(Facts.CheckName + QStringLiteral("_2")) + u';',
                         QStringLiteral("PRAGMA legacy_alter_table=ON;")};
    plan.Checks.append(schema);
    // The rebuilt table's own keys, and those of the tables whose keys name it.
    TRebuildCheck own;
    own.Kind = TRebuildCheck::ckForeignKeys;
    own.Object = name;
    own.Statements = {QStringLiteral("SELECT \"table\" FROM pragma_foreign_key_check(") + QuoteSQLText(name) + QStringLiteral(");")};
    plan.Checks.append(own);
    for (const QString& child : Facts.ChildTables) {
        if (SameName(child, name)) continue;
        TRebuildCheck c;
        c.Kind = TRebuildCheck::ckForeignKeys;
        c.Object = child;
        c.Statements = {QStringLiteral("SELECT \"table\" FROM pragma_foreign_key_check(") + QuoteSQLText(child) +
                        QStringLiteral(") WHERE lower(\"parent\")=lower(") + QuoteSQLText(name) + QStringLiteral(");")};
        plan.Checks.append(c);
    }
    return plan;
}

// ---- The runner --------------------------------------------------------------------------

bool TSQLite3Database::ReadRebuildFacts(const QString& TableName, TRebuildFacts& Facts)
{
    Facts = TRebuildFacts();
    auto rows = [this](const QString& sql, const QStringList& binds, QStringList& out) -> bool {
        out.clear();
        std::unique_ptr<TSQLite3Statement> st = PrepareInternal(sql);
        if (!st) return false;
        for (int i = 0; i < binds.size(); ++i) st->BindText(i + 1, binds[i]);
        int rc;
        while ((rc = sqlite3_step(st->Handle())) == SQLITE_ROW) out.append(st->ColumnText(0));
        return rc == SQLITE_DONE || CheckResult(rc);
    };
    QStringList r;
    // The stored name first: every look-up after it compares case-blind.
    if (!rows(QStringLiteral("SELECT \"name\" || char(1) || coalesce(\"sql\", '') FROM \"sqlite_master\" "
                             "WHERE \"type\"='table' AND lower(\"name\")=lower(?1)"),
              {TableName}, r))
        return false;
    if (r.isEmpty()) return true;
    const qsizetype sep = r[0].indexOf(QChar(1));
    Facts.StoredName = r[0].left(sep);
    Facts.StoredSQL = r[0].mid(sep + 1);
    const QString name = Facts.StoredName;
    if (!rows(QStringLiteral("SELECT \"name\" FROM pragma_table_info(?1, 'main')"), {name}, Facts.Columns) ||
        !rows(QStringLiteral("SELECT \"sql\" FROM \"sqlite_master\" WHERE \"type\"='index' AND "
                             "lower(\"tbl_name\")=lower(?1) AND \"sql\" IS NOT NULL"),
              {name}, Facts.Indexes) ||
        !rows(QStringLiteral("SELECT \"sql\" FROM \"sqlite_master\" WHERE \"type\"='trigger' AND "
                             "lower(\"tbl_name\")=lower(?1) AND \"sql\" IS NOT NULL UNION ALL "
                             "SELECT \"sql\" FROM \"sqlite_temp_master\" WHERE \"type\"='trigger' AND "
                             "lower(\"tbl_name\")=lower(?1) AND \"sql\" IS NOT NULL"),
              {name}, Facts.Triggers) ||
        !rows(QStringLiteral("SELECT DISTINCT m.\"name\" FROM \"sqlite_master\" m, pragma_foreign_key_list(m.\"name\") f "
                             "WHERE m.\"type\"='table' AND lower(f.\"table\")=lower(?1)"),
              {name}, Facts.ChildTables) ||
        !rows(QStringLiteral("SELECT \"name\" FROM \"sqlite_master\" WHERE \"type\"='table' AND "
                             "\"sql\" LIKE 'CREATE VIRTUAL %'"),
              {}, Facts.VirtualTables) ||
        !rows(QStringLiteral("SELECT 1 FROM \"sqlite_master\" WHERE \"name\"='sqlite_sequence'"), {}, r))
        return false;
    Facts.HasSequenceTable = !r.isEmpty();
    QStringList fk, legacy;
    if (!rows(QStringLiteral("PRAGMA foreign_keys;"), {}, fk) || !rows(QStringLiteral("PRAGMA legacy_alter_table;"), {}, legacy))
        return false;
    Facts.ForeignKeys = fk.value(0, QStringLiteral("1"));
    Facts.LegacyAlterTable = legacy.value(0, QStringLiteral("0"));
    auto freeName = [&](const QString& stem, QString& out) -> bool {
        for (int n = 1;; ++n) {
            out = stem + QString::number(n) + u'_' + name;
            QStringList hit;
            if (!rows(QStringLiteral("SELECT 1 FROM \"sqlite_master\" WHERE lower(\"name\") IN (lower(?1), lower(?1 || '_2'))"),
                      {out}, hit))
                return false;
            if (hit.isEmpty()) return true;
        }
    };
    return freeName(QStringLiteral("lodestaff_rebuild_"), Facts.TempName) &&
           freeName(QStringLiteral("lodestaff_check_"), Facts.CheckName);
}

bool TSQLite3Database::PlanRebuild(const TRebuildRequest& Request, TRebuildPlan& Plan)
{
    if (!CheckConnected()) return false;
    TBusyScope scope(this);
    if (!scope.Entered()) return false;
    TRebuildFacts facts;
    if (!ReadRebuildFacts(Request.TableName, facts)) return false;
    Plan = PlanTableRebuild(Request, facts);
    if (!Plan.Error.isEmpty()) {
        SetError(Plan.Error);
        return false;
    }
    return scope.Finish(true);
}

bool TSQLite3Database::RunRebuildPlan(const TRebuildPlan& Plan)
{
    if (!CheckConnected()) return false;
    TBusyScope scope(this);
    if (!scope.Entered()) return false;
    if (!Plan.Error.isEmpty()) {
        SetError(Plan.Error);
        return false;
    }
    if (FTransactionOpen || !sqlite3_get_autocommit(FHandle)) {
        SetError(QStringLiteral("A table cannot be rebuilt inside an open transaction"));
        return false;
    }
    // One statement at a time; text after the statement is refused. Rows of a query are
    // read, the first value of the first kept.
    QString value;
    auto run = [&](const QString& sql) -> bool {
        value.clear();
        std::unique_ptr<TSQLite3Statement> st = PrepareInternal(sql);
        if (!st) return FLastErr.isEmpty();
        if (!CheckNoTail(st.get(), sql)) return false;
        int rc;
        bool first = true;
        while ((rc = sqlite3_step(st->Handle())) == SQLITE_ROW)
            if (first) {
                value = st->ColumnText(0);
                first = false;
            }
        return rc == SQLITE_DONE || CheckResult(rc);
    };
    const QString& table = Plan.Table;
    for (const QString& s : Plan.Before) run(s);
    bool ok = CheckResult(sqlite3_exec(FHandle, "BEGIN IMMEDIATE TRANSACTION;", nullptr, nullptr, nullptr));
    const bool began = ok;
    QString oldCount;
    if (ok && (ok = run(Plan.CountSQL))) oldCount = value;
    for (const QString& s : Plan.Statements) {
        if (!ok) break;
        ok = run(s);
    }
    for (const TRebuildCheck& c : Plan.Checks) {
        if (!ok) break;
        switch (c.Kind) {
        case TRebuildCheck::ckRowCount:
            ok = run(c.Statements.value(0));
            if (ok && value != oldCount) {
                SetError(Refusal(table, QStringLiteral("copied ") + value + QStringLiteral(" of ") + oldCount +
                                            QStringLiteral(" rows")));
                ok = false;
            }
            break;
        case TRebuildCheck::ckSchema:
            for (const QString& s : c.Statements) {
                if (run(s)) continue;
                // "error in view v after rename: no such column: b"
                static const QRegularExpression re(
                    QStringLiteral("^DB Error: error in (\\S+) (.+?)(?: after rename)?: (.*)$"),
                    QRegularExpression::DotMatchesEverythingOption);
                const QRegularExpressionMatch m = re.match(FLastErr);
                SetError(m.hasMatch() ? Refusal(table, m.captured(1) + u' ' + m.captured(2) + QStringLiteral(" breaks: ") +
                                                           m.captured(3))
                                      : Refusal(table, QStringLiteral("the schema breaks: ") + FLastErr));
                ok = false;
                break;
            }
            break;
        case TRebuildCheck::ckForeignKeys:
            ok = run(c.Statements.value(0));
            if (ok && !value.isEmpty()) {
                SetError(Refusal(table, QStringLiteral("foreign key violation in ") + c.Object));
                ok = false;
            }
            break;
        }
        if (ok && scope.Stopped()) {
            SetError(QStringLiteral("DB Error: interrupted"));
            ok = false;
        }
    }
    if (ok) ok = CheckResult(sqlite3_exec(FHandle, "COMMIT;", nullptr, nullptr, nullptr));
    if (!ok && began && !sqlite3_get_autocommit(FHandle)) {
        const QString err = FLastErr;
        sqlite3_exec(FHandle, "ROLLBACK;", nullptr, nullptr, nullptr);
        FLastErr = err;
    }
    for (const QString& s : Plan.Restore) sqlite3_exec(FHandle, s.toUtf8().constData(), nullptr, nullptr, nullptr);
    return scope.Finish(ok);
}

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
    TRebuildRequest request;
    request.TableName = TableName;
    request.CreateTail = CreateTail;
    request.NewColumns = NewColumns;
    request.OldColumns = OldColumns;
    request.PostStatements = PostStatements;
    request.CarryIndexes = CarryIndexes;
    request.CarryTriggers = CarryTriggers;
    TRebuildPlan plan;
    return PlanRebuild(request, plan) && scope.Finish(RunRebuildPlan(plan));
}
