// The one road for rebuilding a table with a new structure while keeping its rows:
// a pure planner and a runner of its plans.
#include "StdSQLite3.h"
#include "StdSQLite3Schema.h"
#include "KSqlLex.h"
#include <QRegularExpression>

namespace {

QString DQ(const QString& name)
{
    return QuoteIdent(name, false, true);
}

// The word goes into the pattern unescaped, so it must be plain letters. An underscore counts as
// part of a word: a column AUTOINCREMENT_ID is no match for AUTOINCREMENT.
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

// Fills in only the empty name; any other comes back as written, its letter case included.
QString SchemaOf(const QString& schema) { return schema.isEmpty() ? QStringLiteral("main") : schema; }

// "WITHOUT ROWID" among the table options after the column list.
bool TailWithoutRowid(const QString& tail)
{
    const TSqlText t(tail);
    // Parentheses inside the column list, as in CHECK (a > 0), raise depth to 2 and return it to
    // 1, so closed is set only by the one that ends the list. In "(a INT PRIMARY KEY) WITHOUT
    // ROWID" the two words are found after that point, while the same words within the list are
    // ignored.
    int depth = 0;
    bool closed = false;
    for (int i = 0; i < t.Sig.size(); ++i) {
        const auto& k = t.Sig[i];
        if (k.isPunct(u'(')) ++depth;
        else if (k.isPunct(u')') && --depth == 0) closed = true;
        else if (closed && depth == 0 && k.is("WITHOUT") && i + 1 < t.Sig.size() && t.Sig[i + 1].is("ROWID"))
            return true;
    }
    return false;
}

// The name under which the rowid of both tables is reached: one that no column of either takes.
QString FreeRowidName(const QStringList& oldColumns, const QStringList& newColumns)
{
    // A real column of one of these names hides the rowid under it. Both lists count because the
    // name is used in the INSERT and in the SELECT: with an old column rowid and a new column oid,
    // _rowid_ is chosen. When all three are taken the result is empty and rowids are not carried
    // over.
    for (const char* n : {"rowid", "_rowid_", "oid"}) {
        bool taken = false;
        for (const QString& c : oldColumns + newColumns) taken = taken || SameName(c, QLatin1String(n));
        if (!taken) return QLatin1String(n);
    }
    return QString();
}

} // namespace

// The stored text names no schema: run as it stands it would land in main.
QString CreateInSchema(const QString& sql, const QString& schema)
{
    const TSqlText t(sql);
    int i = 0;
    const int n = int(t.Sig.size());
    // Text that is not a CREATE INDEX or CREATE TRIGGER is handed back untouched, here and in the
    // tests below.
    if (i >= n || !t.Sig[i].is("CREATE")) return sql;
    ++i;
    // TEMP already fixes the schema, and SQLite refuses a qualified name for a temporary trigger.
    if (i < n && (t.Sig[i].is("TEMP") || t.Sig[i].is("TEMPORARY"))) return sql;
    if (i < n && t.Sig[i].is("UNIQUE")) ++i;
    if (i >= n || !(t.Sig[i].is("INDEX") || t.Sig[i].is("TRIGGER"))) return sql;
    ++i;
    if (i + 2 < n && t.Sig[i].is("IF") && t.Sig[i + 1].is("NOT") && t.Sig[i + 2].is("EXISTS")) i += 3;
    if (i >= n || !t.Sig[i].isName()) return sql;
    // A name followed by a dot already carries its schema.
    if (i + 1 < n && t.Sig[i + 1].isPunct(u'.')) return sql;
    // Inserting at the token's position keeps the rest of the text, spacing and comments included,
    // as it was. With schema aux, "CREATE INDEX i ON t(a)" gets the quoted aux and a dot before i;
    // the table after ON stays unqualified.
    return sql.left(t.Sig[i].Pos) + DQ(schema) + u'.' + sql.mid(t.Sig[i].Pos);
}

// The plan as a flat list of statements, empty for a refused plan. Only the schema check is
// included, as it fails by raising an SQL error; row counts and foreign key checks need their
// results compared, which RunRebuildPlan does.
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
    // The stored spelling is preferred; the requested one serves only to name a missing table in
    // the message.
    plan.Table = Facts.Found ? name : Request.TableName;
    auto refuse = [&](const QString& why) {
        plan.Error = Refusal(plan.Table, why);
        return plan;
    };
    // The lists are matched by index, so they must be of equal length. SourceExprs may be left
    // empty as a whole.
    const int count = int(Request.NewColumns.size());
    if (Request.OldColumns.size() != count || (!Request.SourceExprs.isEmpty() && Request.SourceExprs.size() != count))
        return refuse(QStringLiteral("column lists differ in length"));
    if (!Facts.Found || Facts.Columns.isEmpty()) return refuse(QStringLiteral("no such table"));
    const QString finalName = Request.NewName.isEmpty() ? name : Request.NewName;
    // The count, the foreign key checks and the carried indexes and triggers go on using the old
    // name after the rename; SQLite compares names without regard to case, so another casing still
    // fits them.
    if (!SameName(finalName, name)) return refuse(QStringLiteral("a new name may change only the letter case"));
    // A virtual table lives in its module, a shadow table belongs to one: a copy would be a
    // plain table and the module's data lost.
    if (QRegularExpression(QStringLiteral("^\\s*CREATE\\s+VIRTUAL\\s"), QRegularExpression::CaseInsensitiveOption)
            .match(Facts.StoredSQL)
            .hasMatch())
        return refuse(QStringLiteral("a virtual table cannot be rebuilt"));
    // The test is by prefix: with a virtual table docs, docs_data is refused, and so is any other
    // table whose name starts with docs_.
    for (const QString& v : Facts.VirtualTables)
        if (AsciiLower(name).startsWith(AsciiLower(v) + u'_'))
            return refuse(QStringLiteral("the table belongs to the virtual table ") + v + QStringLiteral(" and cannot be rebuilt"));
    // The layout must agree with the table as it is.
    QStringList sources;
    for (int i = 0; i < count; ++i) {
        // A given expression is used as raw SQL in the SELECT. An empty one, or an empty list,
        // falls back to the old column of the same position, which must exist and is quoted.
        const QString expr = Request.SourceExprs.value(i);
        if (!expr.isEmpty()) {
            sources.append(expr);
            continue;
        }
        const QString& c = Request.OldColumns[i];
        bool found = false;
        for (const QString& a : Facts.Columns) found = found || SameName(a, c);
        if (!found) return refuse(QStringLiteral("no column ") + c);
        sources.append(DQ(c));
    }

    const QString schema = SchemaOf(Request.Schema);
    const QString P = DQ(schema) + u'.';
    const QString seq = P + QStringLiteral("\"sqlite_sequence\"");
    // With foreign keys on, DROP TABLE would first delete the rows and set off actions in child
    // tables. The legacy mode, with foreign keys off, keeps the renames from rewriting references
    // elsewhere, so the children's keys go on naming the original table.
    plan.Before = {QStringLiteral("PRAGMA foreign_keys=OFF;"), QStringLiteral("PRAGMA legacy_alter_table=ON;")};
    // Puts back the values read by ReadRebuildFacts, in the reverse order of Before.
    plan.Restore = {QStringLiteral("PRAGMA legacy_alter_table=") + Facts.LegacyAlterTable + u';',
                    QStringLiteral("PRAGMA foreign_keys=") + Facts.ForeignKeys + u';'};
    // Run once before the copy and again among the checks; the same text then counts the new
    // table, which has taken over the name.
    plan.CountSQL = QStringLiteral("SELECT count(*) FROM ") + P + DQ(name) + u';';

    const QString tmp = Facts.TempName;
    QStringList& st = plan.Statements;
    // CreateTail is everything after the table name, starting with the column list.
    st.append(QStringLiteral("CREATE TABLE ") + P + DQ(tmp) + u' ' + Request.CreateTail);
    if (count > 0) {
        QStringList newList;
        // Rowids are kept, so that what names rows by rowid (an external-content index, the
        // users' own references) still finds them. An INTEGER PRIMARY KEY of the new table comes
        // later in the list and wins over it.
        const QString rowid = Facts.HasRowid && !TailWithoutRowid(Request.CreateTail)
                                  ? FreeRowidName(Facts.Columns, Request.NewColumns)
                                  : QString();
        // The rowid goes to the front of both lists, which keeps target and source aligned.
        if (!rowid.isEmpty()) {
            newList.append(rowid);
            sources.prepend(rowid);
        }
        for (const QString& c : Request.NewColumns) newList.append(DQ(c));
        // Renaming column b to a, for example, gives the target list rowid,"a" and the source list
        // rowid,"b" when the rowid is kept.
        st.append(QStringLiteral("INSERT INTO ") + P + DQ(tmp) + QStringLiteral(" (") + newList.join(u',') +
                  QStringLiteral(") SELECT ") + sources.join(u',') + QStringLiteral(" FROM ") + P + DQ(name) + u';');
    }
    // The AUTOINCREMENT counter goes on from the larger of the old one and the copied rows'.
    if (Facts.HasSequenceTable && HasWord(Request.CreateTail, "AUTOINCREMENT")) {
        // Gives the new table a counter row if the copy has not made one; NOT EXISTS prevents a
        // second row for the same name. Both counter statements must come before the DROP, which
        // removes the old table's row.
        st.append(QStringLiteral("INSERT INTO ") + seq + QStringLiteral("(\"name\",\"seq\") SELECT ") +
                  QuoteSQLText(tmp) + QStringLiteral(", \"seq\" FROM ") + seq + QStringLiteral(" WHERE \"name\"=") +
                  QuoteSQLText(name) + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ") + seq +
                  QStringLiteral(" WHERE \"name\"=") + QuoteSQLText(tmp) + QStringLiteral(");"));
        // If the old counter stood at 50 and the highest copied row is 40, the new counter becomes
        // 50, so the numbers of deleted rows are not given out again. The later rename moves this
        // counter row to the final name.
        st.append(QStringLiteral("UPDATE ") + seq + QStringLiteral(" SET \"seq\"=max(\"seq\", (SELECT \"seq\" FROM ") +
                  seq + QStringLiteral(" WHERE \"name\"=") + QuoteSQLText(name) + QStringLiteral(")) WHERE \"name\"=") +
                  QuoteSQLText(tmp) + u';');
    }
    // Frees the table's name and takes its indexes and triggers along, which frees their names
    // too. That is why they are created again below and not earlier.
    st.append(QStringLiteral("DROP TABLE ") + P + DQ(name) + u';');
    st.append(QStringLiteral("ALTER TABLE ") + P + DQ(tmp) + QStringLiteral(" RENAME TO ") + DQ(finalName) + u';');
    // The caller's statements find the new table under its final name, before the carried indexes
    // and triggers exist.
    st += Request.PostStatements;
    if (Request.CarryIndexes)
        for (const QString& s : Facts.Indexes) st.append(CreateInSchema(s, schema));
    // Triggers come last, after the copying and the caller's statements, so none of them fires on
    // those. The ones kept in temp are created in temp again, whatever schema the table is in.
    if (Request.CarryTriggers) {
        for (const QString& s : Facts.Triggers) st.append(CreateInSchema(s, schema));
        for (const QString& s : Facts.TempTriggers) st.append(CreateInSchema(s, QStringLiteral("temp")));
    }

    TRebuildCheck rows;
    rows.Kind = TRebuildCheck::ckRowCount;
    rows.Statements = {plan.CountSQL};
    plan.Checks.append(rows);
    // Renaming a table with legacy_alter_table off makes SQLite parse every view and
    // trigger again; a throw-away table keeps the users' texts as they are.
    TRebuildCheck check;
    check.Kind = TRebuildCheck::ckSchema;
    check.Statements = {QStringLiteral("PRAGMA legacy_alter_table=OFF;"),
                        QStringLiteral("CREATE TABLE ") + P + DQ(Facts.CheckName) + QStringLiteral("(x);"),
                        QStringLiteral("ALTER TABLE ") + P + DQ(Facts.CheckName) + QStringLiteral(" RENAME TO ") +
                            DQ(Facts.CheckName + QStringLiteral("_2")) + u';',
                        QStringLiteral("DROP TABLE ") + P + DQ(Facts.CheckName + QStringLiteral("_2")) + u';',
                        QStringLiteral("PRAGMA legacy_alter_table=ON;")};
    plan.Checks.append(check);
    // The rebuilt table's own keys, and those of the tables whose keys name it.
    const QString inSchema = u',' + QuoteSQLText(schema) + u')';
    TRebuildCheck own;
    own.Kind = TRebuildCheck::ckForeignKeys;
    // Any row returned is a violation in the rebuilt table, whichever parent its key names.
    own.Object = name;
    own.Statements = {QStringLiteral("SELECT \"table\" FROM pragma_foreign_key_check(") + QuoteSQLText(name) +
                      inSchema + u';'};
    plan.Checks.append(own);
    for (const QString& child : Facts.ChildTables) {
        // A table that refers to itself is covered by its own check above.
        if (SameName(child, name)) continue;
        TRebuildCheck c;
        c.Kind = TRebuildCheck::ckForeignKeys;
        c.Object = child;
        // Only keys that point to the rebuilt table count, so a child's broken references to some
        // other parent do not stop the rebuild.
        c.Statements = {QStringLiteral("SELECT \"table\" FROM pragma_foreign_key_check(") + QuoteSQLText(child) +
                        inSchema + QStringLiteral(" WHERE lower(\"parent\")=lower(") + QuoteSQLText(name) +
                        QStringLiteral(");")};
        plan.Checks.append(c);
    }
    return plan;
}

// ---- The runner --------------------------------------------------------------------------

bool TSQLite3Database::ReadRebuildFacts(const QString& Schema, const QString& TableName, TRebuildFacts& Facts)
{
    // A missing table is no failure: the result is true with Found left false, and
    // PlanTableRebuild then refuses. False means that one of the queries failed.
    Facts = TRebuildFacts();
    // Collects the first column of each row as text. The output list is emptied first, so the same
    // list can serve several queries.
    auto rows = [this](const QString& sql, const QStringList& binds, QStringList& out) -> bool {
        out.clear();
        std::unique_ptr<TSQLite3Statement> st = PrepareInternal(sql);
        if (!st) return false;
        for (int i = 0; i < binds.size(); ++i) st->BindText(i + 1, binds[i]);
        int rc;
        while ((rc = sqlite3_step(st->Handle())) == SQLITE_ROW) out.append(st->ColumnText(0));
        return rc == SQLITE_DONE || CheckResult(rc);
    };
    const QString schema = SchemaOf(Schema);
    // For a table in temp, master is already the temp master; reading it a second time would list
    // its triggers twice.
    const bool isTemp = NormalSchemaName(schema) == QLatin1String("temp");
    const QString master = DQ(schema) + QStringLiteral(".\"sqlite_master\"");
    QStringList r;
    // The stored name first: every look-up after it compares case-blind.
    if (!rows(QStringLiteral("SELECT \"name\" || char(1) || coalesce(\"sql\", '') FROM ") + master +
                  QStringLiteral(" WHERE \"type\"='table' AND lower(\"name\")=lower(?1)"),
              {TableName}, r))
        return false;
    if (r.isEmpty()) return true;
    Facts.Found = true;
    // Name and SQL arrive in a single column, as rows keeps only the first, and are split at the
    // first character 1. The coalesce is needed because joining with a NULL would make the whole
    // value NULL.
    const qsizetype sep = r[0].indexOf(QChar(1));
    Facts.StoredName = r[0].left(sep);
    Facts.StoredSQL = r[0].mid(sep + 1);
    const QString name = Facts.StoredName;
    // Rows without SQL are the indexes SQLite makes itself for UNIQUE and PRIMARY KEY; creating
    // the new table makes them again.
    const QString dependants =
        QStringLiteral(" WHERE \"type\"=?2 AND lower(\"tbl_name\")=lower(?1) AND \"sql\" IS NOT NULL");
    if (!rows(QStringLiteral("SELECT \"name\" FROM pragma_table_info(?1, ?2)"), {name, schema}, Facts.Columns) ||
        !rows(QStringLiteral("SELECT \"sql\" FROM ") + master + dependants, {name, QStringLiteral("index")},
              Facts.Indexes) ||
        !rows(QStringLiteral("SELECT \"sql\" FROM ") + master + dependants, {name, QStringLiteral("trigger")},
              Facts.Triggers) ||
        (!isTemp && !rows(QStringLiteral("SELECT \"sql\" FROM \"temp\".\"sqlite_master\"") + dependants,
                          {name, QStringLiteral("trigger")}, Facts.TempTriggers)) ||
        !rows(QStringLiteral("SELECT DISTINCT m.\"name\" FROM ") + master +
                  QStringLiteral(" m, pragma_foreign_key_list(m.\"name\", ?2) f "
                                 "WHERE m.\"type\"='table' AND lower(f.\"table\")=lower(?1)"),
              {name, schema}, Facts.ChildTables) ||
        !rows(QStringLiteral("SELECT \"name\" FROM ") + master +
                  QStringLiteral(" WHERE \"type\"='table' AND \"sql\" LIKE 'CREATE VIRTUAL %'"),
              {}, Facts.VirtualTables) ||
        !rows(QStringLiteral("SELECT 1 FROM ") + master + QStringLiteral(" WHERE \"name\"='sqlite_sequence'"), {}, r))
        return false;
    // r still holds the result of the last query of the chain, so this must come before r is used
    // again.
    Facts.HasSequenceTable = !r.isEmpty();
    if (!rows(QStringLiteral("SELECT \"wr\" FROM pragma_table_list(?1) WHERE lower(\"schema\")=lower(?2)"), {name, schema}, r)) return false;
    // The wr column is 1 for a WITHOUT ROWID table. If no row came back, the table counts as
    // having a rowid.
    Facts.HasRowid = r.value(0) != QLatin1String("1");
    QStringList fk, legacy;
    if (!rows(QStringLiteral("PRAGMA foreign_keys;"), {}, fk) || !rows(QStringLiteral("PRAGMA legacy_alter_table;"), {}, legacy))
        return false;
    Facts.ForeignKeys = fk.value(0, QStringLiteral("1"));
    Facts.LegacyAlterTable = legacy.value(0, QStringLiteral("0"));
    // Tries stem1_t, stem2_t and so on for a table t until one is free. The name with _2 added
    // must be free as well, because the schema check renames its throw-away table to that.
    auto freeName = [&](const QString& stem, QString& out) -> bool {
        for (int n = 1;; ++n) {
            out = stem + QString::number(n) + u'_' + name;
            QStringList hit;
            if (!rows(QStringLiteral("SELECT 1 FROM ") + master +
                          QStringLiteral(" WHERE lower(\"name\") IN (lower(?1), lower(?1 || '_2'))"),
                      {out}, hit))
                return false;
            if (hit.isEmpty()) return true;
        }
    };
    return freeName(QStringLiteral("lodestaff_rebuild_"), Facts.TempName) &&
           freeName(QStringLiteral("lodestaff_check_"), Facts.CheckName);
}

bool TSQLite3Database::TriggersOf(const QString& Schema, const QString& Name, QStringList& SQL)
{
    SQL.clear();
    if (!CheckConnected()) return false;
    TBusyScope scope(this);
    if (!scope.Entered()) return false;
    const QString schema = SchemaOf(Schema);
    const bool isTemp = NormalSchemaName(schema) == QLatin1String("temp");
    // Triggers in temp may belong to a table of another schema, so temp is searched too, unless it
    // is the schema asked for.
    QStringList from = {schema};
    if (!isTemp) from.append(QStringLiteral("temp"));
    for (const QString& s : from) {
        // Ordering by rowid lists the triggers as they stand in the master table. Each text is
        // then qualified with the schema it was read from, so that running it puts the trigger
        // back there.
        std::unique_ptr<TSQLite3Statement> st = PrepareInternal(
            QStringLiteral("SELECT \"sql\" FROM ") + DQ(s) +
            QStringLiteral(".\"sqlite_master\" WHERE \"type\"='trigger' AND lower(\"tbl_name\")=lower(?1) "
                           "AND \"sql\" IS NOT NULL ORDER BY rowid"));
        if (!st) return false;
        st->BindText(1, Name);
        int rc;
        while ((rc = sqlite3_step(st->Handle())) == SQLITE_ROW) SQL.append(CreateInSchema(st->ColumnText(0), s));
        if (rc != SQLITE_DONE && !CheckResult(rc)) return false;
    }
    return scope.Finish(true);
}

// Reads the facts and plans without changing the database. A refusal gives false with its reason
// both in Plan.Error and as the connection's error; if the facts cannot be read, Plan is left as
// it was.
bool TSQLite3Database::PlanRebuild(const TRebuildRequest& Request, TRebuildPlan& Plan)
{
    if (!CheckConnected()) return false;
    TBusyScope scope(this);
    if (!scope.Entered()) return false;
    TRebuildFacts facts;
    if (!ReadRebuildFacts(Request.Schema, Request.TableName, facts)) return false;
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
        // No statement and no error means that the text held nothing to run, such as a lone
        // comment, and counts as success.
        if (!st) return FLastErr.isEmpty();
        if (!CheckNoTail(st.get(), sql)) return false;
        int rc;
        bool first = true;
        // Reads on to the end, as a statement takes full effect only when stepped until done.
        while ((rc = sqlite3_step(st->Handle())) == SQLITE_ROW)
            if (first) {
                value = st->ColumnText(0);
                first = false;
            }
        return rc == SQLITE_DONE || CheckResult(rc);
    };
    const QString& table = Plan.Table;
    for (const QString& s : Plan.Before) run(s);
    // Each worker thread of the sorter holds a buffer of its own: the new indexes are sorted in
    // one, which keeps memory flat with the row count and is not slower here.
    const int threads = sqlite3_limit(FHandle, SQLITE_LIMIT_WORKER_THREADS, 0);
    // IMMEDIATE takes the write lock at once, so no other connection can change the rows between
    // the first count and the copy.
    bool ok = CheckResult(sqlite3_exec(FHandle, "BEGIN IMMEDIATE TRANSACTION;", nullptr, nullptr, nullptr));
    const bool began = ok;
    QString oldCount;
    // value is overwritten by the next run, so the count is copied out here.
    if (ok && (ok = run(Plan.CountSQL))) oldCount = value;
    for (const QString& s : Plan.Statements) {
        if (!ok) break;
        ok = run(s);
    }
    // The checks run before COMMIT, so a failed one can still undo everything; the first failure
    // ends the loop.
    for (const TRebuildCheck& c : Plan.Checks) {
        if (!ok) break;
        switch (c.Kind) {
        case TRebuildCheck::ckRowCount:
            ok = run(c.Statements.value(0));
            // Both counts are compared as text; 119 against 120 reads "copied 119 of 120 rows".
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
                // The error quoted above, behind its "DB Error: " prefix, gives "Rebuild of t:
                // view v breaks: no such column: b" for a table t. A message of another form is
                // passed on whole.
                const QRegularExpressionMatch m = re.match(FLastErr);
                SetError(m.hasMatch() ? Refusal(table, m.captured(1) + u' ' + m.captured(2) + QStringLiteral(" breaks: ") +
                                                           m.captured(3))
                                      : Refusal(table, QStringLiteral("the schema breaks: ") + FLastErr));
                ok = false;
                // Leaves only the inner loop; ok ends the outer one. legacy_alter_table may still
                // be OFF at this point, and Restore sets it back.
                break;
            }
            break;
        case TRebuildCheck::ckForeignKeys:
            ok = run(c.Statements.value(0));
            // run clears value first, so an empty value means that the check returned no row. A
            // single violating row is enough to fail.
            if (ok && !value.isEmpty()) {
                SetError(Refusal(table, QStringLiteral("foreign key violation in ") + c.Object));
                ok = false;
            }
            break;
        }
        // A request to stop is honoured after each check, while the change can still be rolled
        // back.
        if (ok && scope.Stopped()) {
            SetError(QStringLiteral("DB Error: interrupted"));
            ok = false;
        }
    }
    if (ok) ok = CheckResult(sqlite3_exec(FHandle, "COMMIT;", nullptr, nullptr, nullptr));
    // SQLite ends the transaction by itself on some errors, such as a full disk, and a ROLLBACK
    // would then fail in turn. A COMMIT that was refused leaves it open, and it is rolled back
    // here.
    if (!ok && began && !sqlite3_get_autocommit(FHandle)) {
        // The caller should see the error of the step that failed, so it is kept across the
        // ROLLBACK.
        const QString err = FLastErr;
        sqlite3_exec(FHandle, "ROLLBACK;", nullptr, nullptr, nullptr);
        FLastErr = err;
    }
    // Runs on success and failure alike, and only now that the transaction is over, since
    // foreign_keys could not be changed inside it.
    for (const QString& s : Plan.Restore) sqlite3_exec(FHandle, s.toUtf8().constData(), nullptr, nullptr, nullptr);
    // threads is the limit that was in force before it was set to 0, as sqlite3_limit returns the
    // previous value.
    sqlite3_limit(FHandle, SQLITE_LIMIT_WORKER_THREADS, threads);
    return scope.Finish(ok);
}

bool TSQLite3Database::RebuildTable(const TRebuildRequest& Request)
{
    if (!CheckConnected()) return false;
    TBusyScope scope(this);
    if (!scope.Entered()) return false;
    // Tested here as well as in RunRebuildPlan, so that nothing is read or planned for a rebuild
    // that cannot run.
    if (FTransactionOpen || !sqlite3_get_autocommit(FHandle)) {
        SetError(QStringLiteral("A table cannot be rebuilt inside an open transaction"));
        return false;
    }
    TRebuildPlan plan;
    // A refused plan is never run. The scope opened above spans both calls, whose own scopes nest
    // inside it.
    return PlanRebuild(Request, plan) && scope.Finish(RunRebuildPlan(plan));
}

// Fills a request from single arguments. Schema, NewName and SourceExprs keep their defaults, so
// callers that need them must build the request themselves.
bool TSQLite3Database::RebuildTable(const QString& TableName, const QString& CreateTail, const QStringList& NewColumns,
                                    const QStringList& OldColumns, const QStringList& PostStatements, bool CarryIndexes,
                                    bool CarryTriggers)
{
    TRebuildRequest request;
    request.TableName = TableName;
    request.CreateTail = CreateTail;
    request.NewColumns = NewColumns;
    request.OldColumns = OldColumns;
    request.PostStatements = PostStatements;
    request.CarryIndexes = CarryIndexes;
    request.CarryTriggers = CarryTriggers;
    return RebuildTable(request);
}
