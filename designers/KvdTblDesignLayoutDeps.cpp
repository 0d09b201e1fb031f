// The dependants of a table being altered, checked against the columns as designed: its own
// indexes, key, UNIQUE, CHECK and foreign-key constraints and triggers by their records, and the
// views and other tables' triggers of the schema by the rebuild's own schema check, run on the
// new layout inside a transaction that is always rolled back; other tables' trigger bodies also by
// the SQL lexer, which sees the columns an UPDATE sets.
#include "KvdTblDesignLayout.h"
#include "KSqlLex.h"
#include "KvdFold.h"
#include "StdSQLite3.h"
#include "StdSQLite3Schema.h"
#include "StdSQLite3Split.h"

#include <QRegularExpression>
#include <sqlite3.h>

namespace KvdTblDesignLayout {

namespace {


// Indexed by iKeyKind, so the order is fixed: constraintName reads it for 0 to 3, and
// layoutDependants treats 2 as the CHECK kind.
const char* const KindWords[4] = {"Primary Key", "Unique Index", "Check constraint", "Foreign Key"};

// The names an expression or a list of columns uses: every name that is no function and no
// qualifier; with own set, only those qualified by NEW, OLD or table (and the unqualified ones
// when ownOnly is false).
QStringList namesIn(const QString& sql, const QString& table, bool qualifiedOnly)
{
    QStringList r;
    const TSqlText x(sql);
    const int n = int(x.Sig.size());
    for (int i = 0; i < n; ++i) {
        const TSqlTok& t = x.Sig[i];
        if (!t.isName()) continue;
        // In NEW.total > max(qty), NEW is passed over as a qualifier and max as a function. total
        // is kept because NEW qualifies it, and qty only when qualifiedOnly is false.
        if (i + 1 < n && (x.Sig[i + 1].isPunct(u'.') || x.Sig[i + 1].isPunct(u'('))) continue;
        const bool qualified = i >= 2 && x.Sig[i - 1].isPunct(u'.');
        if (qualified) {
            const TSqlTok& q = x.Sig[i - 2];
            // A column qualified by some other table or alias belongs to that one and must not
            // count as a use of this table's column of the same name.
            if (!(q.is("NEW") || q.is("OLD") || SameName(q.Value, table))) continue;
        } else if (qualifiedOnly) {
            continue;
        }
        r << t.Value;
    }
    return r;
}

QStringList listItems(const QString& list) { return kvdfold::ParseCSVLine(list); }

// The names of an index's columns: plain items as they stand, expression items by their names.
QStringList indexNames(const TIndexLayout& i)
{
    QStringList r;
    for (const QString& item : listItems(i.IdxFields)) {
        const QString t = item.trimmed();
        if (t.startsWith(u'(')) r << namesIn(t, i.IdxTable, false);
        else r << t;
    }
    // The WHERE of a partial index breaks on a lost column just as its column list does.
    r << namesIn(i.IdxWhere, i.IdxTable, false);
    return r;
}

// What a list of names means to the altered table. total also counts the columns that did not
// change, so that issueOf can tell whether removed ones are all that is left.
struct TColumnUse {
    QStringList renamed, removed;
    int total = 0;  // distinct columns of the table it names
};

// Sorts names by their fate. With old columns a, b, d and a design of a and c (was b), the names
// a, b, d give total 3, renamed "b (now c)" and removed "d".
TColumnUse useOf(const QStringList& names, const TTableLayout& tbl, const QStringList& oldColumns)
{
    TColumnUse u;
    QStringList seen;
    for (const QString& raw : names) {
        const QString n = AsciiLower(raw.trimmed());
        // Each column counts once whatever its case or number of mentions; a repeated name would
        // raise total and spoil the comparison in issueOf.
        if (n.isEmpty() || seen.contains(n)) continue;
        bool current = false, renamedCol = false, wasColumn = false, kept = false;
        QString to;
        for (const TFieldLayout& c : tbl.Cols) {
            if (AsciiLower(c.fName) == n) current = true;
            if (!c.OldName.isEmpty() && AsciiLower(c.OldName) == n) {
                kept = true;
                // A change of case alone is no rename, since the old spelling still finds the
                // column.
                if (c.OldName != c.fName && AsciiLower(c.fName) != n) {
                    renamedCol = true;
                    to = c.fName;
                }
            }
        }
        for (const QString& o : oldColumns) wasColumn = wasColumn || AsciiLower(o) == n;
        if (!current && !wasColumn) continue;  // not a column of this table
        seen << n;
        ++u.total;
        // The rename is tested first because a name can be both an old and a current one. When a
        // and b trade names, a is still a column of the table, but the dependant meant the one now
        // called b.
        if (renamedCol) u.renamed << raw.trimmed() + QStringLiteral(" (now ") + to + u')';
        else if (wasColumn && !kept && !current) u.removed << raw.trimmed();
    }
    return u;
}

TDependantIssue issueOf(TDependantIssue::TKind kind, int index, const QString& what, const TColumnUse& u, bool canDrop)
{
    TDependantIssue d;
    d.Kind = kind;
    d.Item = index;
    d.Name = what;
    d.Renamed = u.renamed;
    d.Removed = u.removed;
    // Droppable only when all the columns it names are gone. With d removed, an index on (d) has 1
    // of 1 and may go; one on (a, d) has 1 of 2 and needs a decision.
    d.Droppable = canDrop && !u.removed.isEmpty() && u.removed.size() == u.total;
    QStringList parts;
    if (!u.renamed.isEmpty()) parts << QStringLiteral("renamed ") + u.renamed.join(QStringLiteral(", "));
    if (!u.removed.isEmpty()) parts << QStringLiteral("no column ") + u.removed.join(QStringLiteral(", "));
    d.Text = what + QStringLiteral(": ") + parts.join(QStringLiteral("; "));
    return d;
}

QString constraintName(const TFKeyLayout& k, int i)
{
    // A kind outside the table gets a general word instead of reading past it. An unnamed
    // constraint is shown by its place counted from 1, so the first unnamed foreign key in the
    // list at i = 0 is "Foreign Key 1".
    const QString kind = k.iKeyKind >= 0 && k.iKeyKind <= 3 ? QString::fromLatin1(KindWords[k.iKeyKind])
                                                            : QStringLiteral("Constraint");
    const QString name = k.ConstrName.trimmed();
    return kind + u' ' + (name.isEmpty() ? QString::number(i + 1) : name);
}

// ---- the schema check ----

bool exec(sqlite3* h, const QString& sql, QString* err = nullptr)
{
    char* msg = nullptr;
    const int rc = sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &msg);
    // The message belongs to SQLite and is copied before it is freed. On success msg is null, err
    // becomes empty, and sqlite3_free does nothing.
    if (err) *err = msg ? QString::fromUtf8(msg) : QString();
    sqlite3_free(msg);
    return rc == SQLITE_OK;
}

// First column of the first row. No row, a NULL and a failed query all give an empty string, so
// callers must be able to treat these alike.
QString value(sqlite3* h, const QString& sql, const QString& bind = QString())
{
    sqlite3_stmt* st = nullptr;
    QString r;
    if (sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) return r;
    const QByteArray b = bind.toUtf8();
    if (sqlite3_bind_parameter_count(st) > 0) sqlite3_bind_text(st, 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW)
        r = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_bytes(st, 0));
    sqlite3_finalize(st);
    return r;
}

// ---- other tables' triggers, by the lexer ----

// Where the body of a stored CREATE TRIGGER starts: after its BEGIN; -1 when there is none.
int bodyStart(const QString& sql)
{
    const TSqlText x(sql);
    // BEGIN counts only outside brackets, so one inside a bracketed WHEN expression is passed
    // over. The result is an offset into the stored text, which lets the caller cut it into header
    // and body and join them again unchanged.
    int depth = 0;
    for (const TSqlTok& t : x.Sig) {
        if (t.isPunct(u'(')) ++depth;
        else if (t.isPunct(u')')) --depth;
        else if (depth == 0 && t.is("BEGIN")) return t.Pos + t.Len;
    }
    return -1;
}

// A name for column k that the text does not hold.
QString placeholder(const QString& text, int k)
{
    QString p = QStringLiteral("lodestaff_column_%1_").arg(k);
    while (text.contains(p, Qt::CaseInsensitive)) p += u'_';
    return p;
}

// One object's reading part checked and renamed.
void checkUser(TColumnUser& u, const QString& part, const QString& table,
               const QList<QPair<QString, QString>>& renames, const QStringList& removed, QString& renamed)
{
    using kvdfold::RenameInSQL;
    using kvdfold::TRenameIn;
    // The caller gets the new text in renamed only when all steps succeed. A refusal by
    // RenameInSQL sets u.Reason and leaves renamed as it was.
    QString out, reason;
    for (const QString& col : removed) {
        // A trial rename used as a search: if renaming col to col_ alters the text, the text names
        // col. The altered text itself is not used.
        if (!RenameInSQL(part, TRenameIn::Reader, table, col, col + u'_', false, out, reason)) {
            u.Reason = reason;
            return;
        }
        if (out != part) u.Removed << col;
    }
    // through placeholders, so that two columns may trade names
    QString text = part;
    QList<QPair<QString, QString>> back;
    for (int k = 0; k < renames.size(); ++k) {
        // For a to b and b to a, the first pass turns a into placeholder 0 and b into placeholder
        // 1, and the second turns these into b and a. Renaming directly would make a into b and
        // then both into a.
        const QString ph = placeholder(part, k);
        if (!RenameInSQL(text, TRenameIn::Reader, table, renames[k].first, ph, false, out, reason)) {
            u.Reason = reason;
            return;
        }
        // Unchanged text does not name this column, so it is neither reported nor given a way
        // back.
        if (out == text) continue;
        u.Renamed << renames[k].first + QStringLiteral(" (now ") + renames[k].second + u')';
        back.append({ph, renames[k].second});
        text = out;
    }
    for (const auto& b : back) {
        if (!RenameInSQL(text, TRenameIn::Reader, table, b.first, b.second, false, out, reason)) {
            u.Reason = reason;
            return;
        }
        text = out;
    }
    renamed = text;
}

}  // namespace

QString TColumnUser::Text() const
{
    QStringList parts;
    if (!Renamed.isEmpty()) parts << QStringLiteral("renamed ") + Renamed.join(QStringLiteral(", "));
    if (!Removed.isEmpty()) parts << QStringLiteral("no column ") + Removed.join(QStringLiteral(", "));
    if (!Reason.isEmpty()) parts << Reason;
    return QStringLiteral("Trigger ") + Name + QStringLiteral(": ") + parts.join(QStringLiteral("; "));
}

// Why the trigger cannot be rewritten, or an empty string when it can. An unreadable part outranks
// removed columns, because the check stopped there and the list of removed ones may be incomplete.
// A rename alone is no refusal.
QString TColumnUser::Refusal() const
{
    if (!Reason.isEmpty()) return QStringLiteral("Trigger ") + Name + QStringLiteral(": ") + Reason;
    if (!Removed.isEmpty())
        return QStringLiteral("Trigger ") + Name + QStringLiteral(" names the removed ") +
               (Removed.size() == 1 ? QStringLiteral("column ") : QStringLiteral("columns ")) +
               Removed.join(QStringLiteral(", "));
    return QString();
}

// Compares the design with the columns the table had. For old a, b, d and a design of a, c (was b)
// and a new e, Renames gets (b, c) and Removed gets d; e has no old name and appears in neither.
void columnChanges(const TTableLayout& tbl, const QStringList& oldColumns, QList<QPair<QString, QString>>& Renames,
                   QStringList& Removed)
{
    Renames.clear();
    Removed.clear();
    for (const TFieldLayout& c : tbl.Cols)
        if (!c.OldName.isEmpty() && !SameName(c.OldName, c.fName)) Renames.append({c.OldName, c.fName});
    for (const QString& o : oldColumns) {
        bool kept = false;
        for (const TFieldLayout& c : tbl.Cols) kept = kept || SameName(c.OldName, o);
        if (!kept) Removed << o;
    }
}

// Finds triggers of other tables in the schema whose body names a changed column. Each comes back
// with its new CREATE text in NewSQL, or without one when a removed column or a refusal stands in
// the way.
QList<TColumnUser> columnUsers(TSQLite3Database& DB, const QString& Schema, const QString& Table,
                               const QList<QPair<QString, QString>>& Renames, const QStringList& Removed)
{
    QList<TColumnUser> r;
    sqlite3* h = DB.Handle();
    if (!h || Table.isEmpty() || (Renames.isEmpty() && Removed.isEmpty())) return r;
    const QString schema = Schema.isEmpty() ? QStringLiteral("main") : Schema;
    const QString sql = QStringLiteral("SELECT \"name\", \"tbl_name\", \"sql\" FROM ") + QuoteIdent(schema, false, true) +
                        QStringLiteral(".\"sqlite_master\" WHERE \"type\" = 'trigger' AND \"sql\" IS NOT NULL");
    // a read of the schema only: no callback of the connection runs meanwhile
    const TBackupProgressCallback progress = DB.ProgressHandler();
    DB.SetProgressHandler({});
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK) {
        auto text = [st](int c) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
        };
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QString create = text(2);
            // the table's own triggers go with its rebuild; one that does not name the table reads none of it
            if (SameName(text(1), Table) || !create.contains(Table, Qt::CaseInsensitive)) continue;
            // Only the body is checked. The part before it, with the event's columns and the WHEN
            // expression, speaks of the trigger's own table, where an equal column name is a
            // different column.
            const int at = bodyStart(create);
            if (at < 0) continue;
            TColumnUser u;
            u.Name = text(0);
            QString part;
            checkUser(u, create.mid(at), Table, Renames, Removed, part);
            if (u.Renamed.isEmpty() && u.Removed.isEmpty() && u.Reason.isEmpty()) continue;
            // The untouched header is joined to the rewritten body. These are the same conditions
            // under which Refusal is empty.
            if (u.Reason.isEmpty() && u.Removed.isEmpty()) u.NewSQL = CreateInSchema(create.left(at) + part, schema);
            r << u;
        }
    }
    // Reached also when the prepare failed, where st is null and finalize does nothing. There is
    // no return between taking the progress handler off and putting it back.
    sqlite3_finalize(st);
    DB.SetProgressHandler(progress);
    return r;
}

// For a rebuild given as paired lists, where Targets[i] is filled from Sources[i]. An empty source
// is a new column; an existing column that is no source at all is a removed one.
QList<TColumnUser> rebuildColumnUsers(TSQLite3Database& DB, const QString& Schema, const QString& Table,
                                      const QStringList& Targets, const QStringList& Sources)
{
    sqlite3* h = DB.Handle();
    if (!h) return {};
    const QString schema = Schema.isEmpty() ? QStringLiteral("main") : Schema;
    QList<QPair<QString, QString>> renames;
    QStringList removed;
    for (int i = 0; i < Sources.size() && i < Targets.size(); ++i)
        if (!Sources[i].isEmpty() && !SameName(Sources[i], Targets[i])) renames.append({Sources[i], Targets[i]});
    sqlite3_stmt* st = nullptr;
    const TBackupProgressCallback progress = DB.ProgressHandler();
    DB.SetProgressHandler({});
    if (sqlite3_prepare_v2(h, "SELECT \"name\" FROM pragma_table_info(?1, ?2)", -1, &st, nullptr) == SQLITE_OK) {
        const QByteArray t = Table.toUtf8(), sc = schema.toUtf8();
        sqlite3_bind_text(st, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, sc.constData(), int(sc.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QString c = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                                sqlite3_column_bytes(st, 0));
            bool kept = false;
            for (const QString& s : Sources) kept = kept || SameName(s, c);
            if (!kept) removed << c;
        }
    }
    sqlite3_finalize(st);
    // Put back before columnUsers, which saves and clears the handler for itself.
    DB.SetProgressHandler(progress);
    return columnUsers(DB, schema, Table, renames, removed);
}

// Issues come out as indexes, then constraints, then triggers, each with Item rising as its place
// in the layout's list. dropRemovedDependants relies on that order.
QList<TDependantIssue> layoutDependants(const TTableLayout& tbl, const QStringList& oldColumns)
{
    QList<TDependantIssue> r;
    for (int i = 0; i < tbl.Idxs.size(); ++i) {
        const TColumnUse u = useOf(indexNames(tbl.Idxs[i]), tbl, oldColumns);
        if (!u.renamed.isEmpty() || !u.removed.isEmpty())
            r << issueOf(TDependantIssue::Index, i, QStringLiteral("Index ") + tbl.Idxs[i].IdxName, u, true);
    }
    for (int i = 0; i < tbl.FKeys.size(); ++i) {
        const TFKeyLayout& k = tbl.FKeys[i];
        // A CHECK holds an expression in FKFields, which has to be searched for names; the other
        // kinds hold a plain column list in OwnFields.
        const QStringList names = k.iKeyKind == 2 ? namesIn(k.FKFields, tbl.tblName, false) : listItems(k.OwnFields);
        const TColumnUse u = useOf(names, tbl, oldColumns);
        if (!u.renamed.isEmpty() || !u.removed.isEmpty())
            r << issueOf(TDependantIssue::Constraint, i, constraintName(k, i), u, true);
    }
    for (int i = 0; i < tbl.Trigs.size(); ++i) {
        const TTriggerLayout& t = tbl.Trigs[i];
        QStringList names = listItems(t.trigFields);
        // Only names qualified by NEW, OLD or the table count here, because a bare name in a
        // trigger body may be a column of whatever table the statement there works on.
        names << namesIn(t.trigWhen, t.trigTable, true) << namesIn(t.trigExecCode, t.trigTable, true);
        const TColumnUse u = useOf(names, tbl, oldColumns);
        if (!u.renamed.isEmpty() || !u.removed.isEmpty())
            r << issueOf(TDependantIssue::Trigger, i, QStringLiteral("Trigger ") + t.trigName, u, false);
    }
    return r;
}

int dropRemovedDependants(TTableLayout& tbl, const QStringList& oldColumns)
{
    int dropped = 0;
    const QList<TDependantIssue> issues = layoutDependants(tbl, oldColumns);
    // From the back, because Item is a position: with indexes 0 and 2 to drop, taking 0 first
    // would move the other to 1.
    for (int k = int(issues.size()) - 1; k >= 0; --k) {
        const TDependantIssue& d = issues[k];
        if (!d.Droppable) continue;
        if (d.Kind == TDependantIssue::Index) tbl.Idxs.removeAt(d.Item);
        else if (d.Kind == TDependantIssue::Constraint) tbl.FKeys.removeAt(d.Item);
        else continue;
        ++dropped;
    }
    return dropped;
}

// Collects the dependants outside the layout in three steps: foreign keys of other tables, their
// triggers by the lexer, then a trial of the new layout in which SQLite itself names the views and
// triggers that break. An empty list can also mean that the check could not run.
QList<TDependantIssue> schemaDependants(TSQLite3Database& DB, const TTableLayout& tbl, const QStringList& oldColumns)
{
    QList<TDependantIssue> r;
    sqlite3* h = DB.Handle();
    const QString table = tbl.OldName;
    if (!h || DB.IsBusy() || table.isEmpty() || !sqlite3_get_autocommit(h)) return r;
    // only a renamed or removed column can break what names the table
    bool changed = false;
    for (const QString& o : oldColumns) {
        bool same = false;
        // Compared exactly, so here even a change of case starts the check, while a new column or
        // a new type alone does not.
        for (const TFieldLayout& c : tbl.Cols) same = same || (c.OldName == o && c.fName == o);
        changed = changed || !same;
    }
    if (!changed) return r;
    QString schema = tbl.isTemp ? QStringLiteral("temp") : tbl.dbName;
    if (schema.isEmpty()) schema = QStringLiteral("main");
    const QString S = QuoteIdent(schema, false, true) + u'.';
    const QString master = S + QStringLiteral("\"sqlite_master\"");

    TTableLayout L = tbl;
    L.tblName = table;
    L.dbName = schema;
    // The schema name already says temp for a temporary table. The copy takes the table's present
    // name, so that views and triggers naming it meet the new columns.
    L.isTemp = false;
    L.dropExisting = L.ifNotEx = false;
    L.Idxs.clear();
    L.Trigs.clear();
    QStringList statements;
    StdSQLite3Split::ReduceToStatements(KvdTableLayout::convTableLayoutToSQL(L, false), statements, false);
    // Only the first statement is run in the trial, and it must be the CREATE; anything else ends
    // the check with nothing listed.
    const QString create = statements.value(0).trimmed();
    if (!create.startsWith(QLatin1String("CREATE "))) return r;
    // Both the name and the name with _2 must be free, because the check table is later renamed
    // from lodestaff_check_1 to lodestaff_check_1_2.
    auto freeName = [&](const QString& stem) {
        for (int n = 1;; ++n) {
            const QString c = stem + QString::number(n);
            if (value(h, QStringLiteral("SELECT 1 FROM ") + master + QStringLiteral(" WHERE lower(\"name\") IN (lower(?1), lower(?1 || '_2'))"),
                      c)
                    .isEmpty())
                return c;
        }
    };
    // the keys of other tables that name a renamed or removed column of this one
    {
        sqlite3_stmt* st = nullptr;
        // The function is joined to sqlite_master, so it runs for each table and gives a row per
        // key column. "to" is NULL when a key names only the table and so means its primary key;
        // no column name is at stake there.
        const QString sql = QStringLiteral("SELECT m.\"name\", f.\"to\" FROM ") + master +
                            QStringLiteral(" m, pragma_foreign_key_list(m.\"name\", ?2) f WHERE m.\"type\"='table' AND "
                                           "lower(f.\"table\")=lower(?1) AND f.\"to\" IS NOT NULL");
        if (sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK) {
            const QByteArray t = table.toUtf8(), sc = schema.toUtf8();
            sqlite3_bind_text(st, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, sc.constData(), int(sc.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(st) == SQLITE_ROW) {
                const QString child = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
                const QString to = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
                bool kept = false;
                // Kept only if the column has the same name before and after, so a renamed parent
                // column is reported as well as a removed one.
                for (const TFieldLayout& c : tbl.Cols) kept = kept || (SameName(c.OldName, to) &&
                                                                        SameName(c.fName, to));
                if (kept || SameName(child, table)) continue;
                TDependantIssue d;
                d.Kind = TDependantIssue::OtherKey;
                d.Name = QStringLiteral("Foreign Key of ") + child;
                d.Text = d.Name + QStringLiteral(": names ") + table + u'(' + to + u')';
                // Two keys of one child on the same column give equal lines; one right after the
                // other is listed once.
                if (!r.isEmpty() && r.last().Text == d.Text) continue;
                r << d;
            }
        }
        sqlite3_finalize(st);
    }
    // other tables' triggers that name a changed column, wherever in their body they name it
    {
        QList<QPair<QString, QString>> renames;
        QStringList removed;
        columnChanges(tbl, oldColumns, renames, removed);
        for (const TColumnUser& u : columnUsers(DB, schema, table, renames, removed)) {
            TDependantIssue d;
            d.Kind = TDependantIssue::OtherTrigger;
            d.Name = QStringLiteral("Trigger ") + u.Name;
            d.Renamed = u.Renamed;
            d.Removed = u.Removed;
            d.Text = u.Text();
            r << d;
        }
    }
    const QString moved = freeName(QStringLiteral("lodestaff_was_"));
    const QString check = freeName(QStringLiteral("lodestaff_check_"));

    // no callback of the connection runs meanwhile: nothing may reach the connection in between
    const TBackupProgressCallback progress = DB.ProgressHandler();
    DB.SetProgressHandler({});
    // Both settings belong to the connection, so their values are kept for the end. Foreign keys
    // are turned off before BEGIN, as SQLite ignores the change inside a transaction; left on, the
    // rename below would rewrite the REFERENCES of other tables.
    const QString fk = value(h, QStringLiteral("PRAGMA foreign_keys"));
    const QString legacy = value(h, QStringLiteral("PRAGMA legacy_alter_table"));
    exec(h, QStringLiteral("PRAGMA foreign_keys=OFF"));
    // Legacy mode makes the first rename leave views and other tables' triggers naming the old
    // name, which the new table then takes. It must be off again before the check table is
    // renamed, since only the modern rename parses the whole schema and reports what fails.
    if (exec(h, QStringLiteral("BEGIN"))) {
        // the old table steps aside with its own indexes and triggers; the new layout takes its
        // name, and whatever else names it is parsed again
        bool ok = exec(h, QStringLiteral("PRAGMA legacy_alter_table=ON")) &&
                  exec(h, QStringLiteral("ALTER TABLE ") + S + QuoteIdent(table, false, true) + QStringLiteral(" RENAME TO ") +
                              QuoteIdent(moved, false, true)) &&
                  exec(h, create) && exec(h, QStringLiteral("PRAGMA legacy_alter_table=OFF")) &&
                  exec(h, QStringLiteral("CREATE TABLE ") + S + QuoteIdent(check, false, true) + QStringLiteral("(x)"));
        // "error in view v1 after rename: no such column: b" gives view, v1 and "no such column:
        // b". The words "after rename" are optional and stay out of the name.
        static const QRegularExpression re(QStringLiteral("^error in (view|trigger) (.+?)(?: after rename)?: (.*)$"),
                                           QRegularExpression::DotMatchesEverythingOption);
        // SQLite reports only the first broken object, so each round lists that one, drops it and
        // tries again. The loop ends when the rename succeeds, the error has another form, the
        // drop fails, or after 200 rounds.
        for (int round = 0; ok && round < 200; ++round) {
            QString err;
            if (exec(h, QStringLiteral("ALTER TABLE ") + S + QuoteIdent(check, false, true) + QStringLiteral(" RENAME TO ") +
                            QuoteIdent(check + QStringLiteral("_2"), false, true),
                     &err))
                break;
            const QRegularExpressionMatch m = re.match(err);
            if (!m.hasMatch()) break;
            const QString kind = m.captured(1), name = m.captured(2);
            // one of the table's own triggers went aside with it: the record check covers those
            bool own = false;
            if (kind == QLatin1String("trigger")) {
                const QString on = value(h, QStringLiteral("SELECT \"tbl_name\" FROM ") + master +
                                                QStringLiteral(" WHERE \"type\"='trigger' AND \"name\"=?1"),
                                         name);
                // The rename moved the table's own triggers to the new name of the old table, so
                // their tbl_name is now moved.
                own = SameName(on, moved);
            }
            // one the lexer found is listed once
            for (const TDependantIssue& e : r)
                own = own || (kind == QLatin1String("trigger") && e.Kind == TDependantIssue::OtherTrigger &&
                              e.Name == QStringLiteral("Trigger ") + name);
            if (!own) {
                TDependantIssue d;
                d.Kind = kind == QLatin1String("view") ? TDependantIssue::View : TDependantIssue::OtherTrigger;
                d.Name = (kind == QLatin1String("view") ? QStringLiteral("View ") : QStringLiteral("Trigger ")) + name;
                d.Text = d.Name + QStringLiteral(": ") + m.captured(3);
                r << d;
            }
            // Dropped even when it is not listed, or the next round would stop at the same object.
            // The rollback brings it back.
            const QString drop = kind == QLatin1String("view") ? QStringLiteral("DROP VIEW ") : QStringLiteral("DROP TRIGGER ");
            // A view or trigger kept in temp may name tables of another schema, so a failed drop
            // is tried once more there.
            if (!exec(h, drop + S + QuoteIdent(name, false, true)) &&
                !exec(h, drop + QStringLiteral("\"temp\".") + QuoteIdent(name, false, true)))
                break;
        }
        // Undoes the renames, the new table and the drops, also when the set-up failed halfway. A
        // transaction still open after that gets a second attempt.
        exec(h, QStringLiteral("ROLLBACK"));
        if (!sqlite3_get_autocommit(h)) exec(h, QStringLiteral("ROLLBACK"));
    }
    // Rollback does not reset these settings, and foreign_keys can only change once the
    // transaction has ended. A value that could not be read is taken as 0.
    exec(h, QStringLiteral("PRAGMA legacy_alter_table=") + (legacy.isEmpty() ? QStringLiteral("0") : legacy));
    exec(h, QStringLiteral("PRAGMA foreign_keys=") + (fk.isEmpty() ? QStringLiteral("0") : fk));
    DB.SetProgressHandler(progress);
    return r;
}

}  // namespace KvdTblDesignLayout
