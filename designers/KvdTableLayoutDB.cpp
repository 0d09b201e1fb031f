// Reading a table of an open database into its layout.
#include "KvdTableLayout.h"
#include "KvdFold.h"
#include "StdToolsText.h"
#include "StdToolsCSV.h"
#include "KSqlLex.h"
#include "StdSQLite3Master.h"
#include "StdSQLite3.h"
#include "StdSQLite3Schema.h"
#include <sqlite3.h>
#include <algorithm>
#include <exception>
#include <functional>
#include <QMap>
#include <QRegularExpression>

namespace {

struct PragmaCol {
    int cid = 0;
    QString name, type, dflt;
    bool notnull = false, dfltNull = true;
    int pk = 0;
};

// Reads a column as UTF-8 by its byte count, which is asked for after the text so that it matches
// the converted form. NULL comes back as an empty string, so callers that must tell the two apart
// check the column type themselves.
QString colText(sqlite3_stmt* st, int i)
{
    const unsigned char* p = sqlite3_column_text(st, i);
    const int n = sqlite3_column_bytes(st, i);
    return p ? QString::fromUtf8(reinterpret_cast<const char*>(p), n) : QString();
}

// Runs a look-up bound to ?1 table and ?2 schema, handing each row to onRow; False on an error.
bool forEachRow(sqlite3* db, const char* sql, const QString& schema, const QString& table,
                const std::function<void(sqlite3_stmt*)>& onRow)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        // After a failed prepare the handle is null, and finalizing null does nothing.
        sqlite3_finalize(st);
        return false;
    }
    const QByteArray t = table.toUtf8(), s = schema.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copies of the bound bytes.
    sqlite3_bind_text(st, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, s.constData(), int(s.size()), SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) onRow(st);
    sqlite3_finalize(st);
    // The loop can also end on an error after some rows were already handed over, so a False
    // result means that what onRow collected may be incomplete.
    return rc == SQLITE_DONE;
}

bool readPragmaColumns(sqlite3* db, const QString& schema, const QString& table, QList<PragmaCol>& cols)
{
    // An unknown table gives no rows and still True, so the caller must check for an empty list as
    // well. notnull is quoted in the SQL because it is a keyword.
    return forEachRow(db, "SELECT cid, name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1, ?2);", schema,
                      table, [&](sqlite3_stmt* st) {
                          PragmaCol c;
                          c.cid = sqlite3_column_int(st, 0);
                          c.name = colText(st, 1);
                          c.type = colText(st, 2);
                          c.notnull = sqlite3_column_int(st, 3) != 0;
                          // The type is read before colText touches the same column, because
                          // SQLite leaves sqlite3_column_type undefined once a value has been
                          // converted.
                          c.dfltNull = sqlite3_column_type(st, 4) == SQLITE_NULL;
                          c.dflt = colText(st, 4);
                          c.pk = sqlite3_column_int(st, 5);
                          cols.append(c);
                      });
}

// Brings a type to one spelling for comparison, so that "varchar (10)" and "VARCHAR(10)" count as
// equal.
QString normType(const QString& t)
{
    QString s = CompactWhiteSpace(t.trimmed(), u' ').toUpper();
    s.replace(QLatin1String(" ("), QLatin1String("("));
    return s;
}

// What SQLite reports for a default the generator writes: outer parentheses removed.
QString reportedDefault(const QString& written)
{
    QString v = written.trimmed();
    if (v.startsWith(u'(') && v.endsWith(u')')) {
        const TSqlText x(v);
        // The parentheses go only when the first one closes at the very last token: (1+2) becomes
        // 1+2, while (1)+(2) is left alone because its first parenthesis closes earlier. One pair
        // at most is removed.
        if (!x.Sig.isEmpty() && x.matchParen(0) == x.Sig.size() - 1) v = v.mid(1, v.size() - 2).trimmed();
    }
    return v;
}

bool sameName(const QString& a, const QString& b)
{
    // SQLite compares names with ASCII case folding
    if (a.size() != b.size()) return false;
    // ID and id are equal here, but É and é are not, since characters from 128 up are compared as
    // they are.
    for (int i = 0; i < a.size(); ++i) {
        QChar x = a.at(i), y = b.at(i);
        if (x.unicode() < 128) x = x.toUpper();
        if (y.unicode() < 128) y = y.toUpper();
        if (x != y) return false;
    }
    return true;
}

// The layout's columns against PRAGMA table_info, as the generator would write them.
bool columnsAgree(const TTableLayout& t, const QList<PragmaCol>& cols)
{
    // Equal counts come first because the loops below use one index for both lists.
    if (t.Cols.size() != cols.size()) return false;
    for (int i = 0; i < cols.size(); ++i)
        if (t.Cols[i].fName != cols[i].name) return false;
    // For a virtual table the agreement of the column names is enough; types, defaults and keys
    // are not compared.
    if (t.isVirtual) return true;
    // key positions the generator gives
    QList<int> pk(cols.size(), 0);
    // Kind 0 is a table-level PRIMARY KEY. When there is one, it decides the key positions and the
    // isPK flags of the columns are not looked at.
    const TFKeyLayout* tableKey = nullptr;
    for (const TFKeyLayout& k : t.FKeys)
        if (k.iKeyKind == 0) {
            tableKey = &k;
            break;
        }
    if (tableKey) {
        const QStringList names = kvdfold::ParseCSVLine(tableKey->OwnFields);
        for (int p = 0; p < names.size(); ++p)
            for (int i = 0; i < t.Cols.size(); ++i)
                if (sameName(t.Cols[i].fName, names[p].trimmed()) && pk[i] == 0) {
                    // Positions follow the key's own order, not the table's: for columns a, b and
                    // PRIMARY KEY (b, a), pk becomes 2, 1, which is how SQLite reports it.
                    pk[i] = p + 1;
                    break;
                }
    } else {
        // Without a table-level key, the first column marked isPK is the whole key, at position 1.
        for (int i = 0; i < t.Cols.size(); ++i)
            if (t.Cols[i].isPK) {
                pk[i] = 1;
                break;
            }
    }
    for (int i = 0; i < cols.size(); ++i) {
        const TFieldLayout& c = t.Cols[i];
        if (normType(WrittenColumnType(c)) != normType(cols[i].type)) return false;
        // Key columns of a WITHOUT ROWID table are NOT NULL even if the statement doesn't say so,
        // and SQLite reports them that way.
        const bool notnull = !c.allowNull || (t.noRowID && pk[i] > 0);
        if (notnull != cols[i].notnull) return false;
        if (pk[i] != cols[i].pk) return false;
        const QString d = reportedDefault(DefaultValueSQL(c.fDefVal));
        // A NULL default must match a layout with no default at all; otherwise the texts must be
        // equal once the outer parentheses are gone.
        if (cols[i].dfltNull ? !d.isEmpty() : d != cols[i].dflt.trimmed()) return false;
    }
    return true;
}

// Code 0 and codes out of range read as NO ACTION, which is what SQLite applies when a key names
// no action.
QString actionName(int a)
{
    return a > 0 && a <= 5 ? QString::fromLatin1(ActionNames[a]) : QStringLiteral("NO ACTION");
}

// One foreign key as PRAGMA foreign_key_list reports it.
QString fkLine(const QString& parent, const QStringList& from, const QStringList& to, int upd, int del)
{
    // Puts a whole key into one string, so that the keys of the stored table and of the layout can
    // be sorted and compared as plain lists.
    return QStringList{parent, kvdfold::JoinItems(from, QStringLiteral(",")),
                       kvdfold::JoinItems(to, QStringLiteral(",")), actionName(upd), actionName(del)}
        .join(u'|');
}

// The foreign keys the generator writes for the layout against those of the stored table.
bool foreignKeysAgree(sqlite3* db, const QString& schema, const QString& table, const TTableLayout& t)
{
    static const char* sql = "SELECT id, \"table\", \"from\", \"to\", on_update, on_delete "
                             "FROM pragma_foreign_key_list(?1, ?2) ORDER BY id, seq;";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    const QByteArray tb = table.toUtf8(), sc = schema.toUtf8();
    sqlite3_bind_text(st, 1, tb.constData(), int(tb.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, sc.constData(), int(sc.size()), SQLITE_TRANSIENT);
    auto action = [](const QString& a) {
        for (int i = 1; i <= 5; ++i)
            if (a.compare(QLatin1String(ActionNames[i]), Qt::CaseInsensitive) == 0) return i;
        return 0;
    };
    QStringList stored;
    int id = -1, upd = 0, del = 0;
    QString parent;
    QStringList from, to;
    // Closes the key being collected. An id of -1 means none has started, so the first call adds
    // nothing; one more call after the loop stores the last key.
    auto flush = [&]() {
        if (id >= 0) stored.append(fkLine(parent, from, to, upd, del));
        from.clear();
        to.clear();
    };
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (sqlite3_column_int(st, 0) != id) {
            flush();
            id = sqlite3_column_int(st, 0);
            parent = colText(st, 1);
            upd = action(colText(st, 4));
            del = action(colText(st, 5));
        }
        from.append(colText(st, 2));
        // NULL here means that the key names no parent column. The marker \x01 keeps this apart
        // from a named column, and the written side uses the same marker for column references.
        to.append(sqlite3_column_type(st, 3) == SQLITE_NULL ? QStringLiteral("\x01") : colText(st, 3));
    }
    flush();
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return false;

    QStringList written;
    // Gives a child column the spelling of its definition, because a constraint may write the name
    // in another case than the column has.
    auto childName = [&](const QString& n) {
        for (const TFieldLayout& c : t.Cols)
            if (sameName(c.fName, n)) return c.fName;
        return n;
    };
    for (const TFieldLayout& c : t.Cols) {
        if (c.fForeignKey.trimmed().isEmpty()) continue;
        TFKeyLayout k;
        // The column holds its reference without the leading keyword, which the parser needs. A
        // reference that can't be parsed counts as disagreement.
        if (!KvdFKeyLayout::parseFKey(QStringLiteral("REFERENCES ") + c.fForeignKey, k)) return false;
        QStringList parentCols = kvdfold::ParseCSVLine(k.FKFields);
        if (parentCols.isEmpty()) parentCols.append(QStringLiteral("\x01"));
        written.append(fkLine(k.TableParent, {c.fName}, parentCols, k.iUpdAction, k.iDelAction));
    }
    for (const TFKeyLayout& k : t.FKeys) {
        if (k.iKeyKind != 3) continue;
        const QStringList own = kvdfold::ParseCSVLine(k.OwnFields);
        // Parent columns that are not given are filled in from the child columns at the same
        // position: own columns a, b with the parent list x give x, b.
        QStringList parentCols = kvdfold::ParseCSVLine(k.FKFields);
        while (parentCols.size() < own.size()) parentCols.append(own[parentCols.size()]);
        QStringList children;
        for (const QString& o : own) children.append(childName(o));
        written.append(fkLine(k.TableParent, children, parentCols, k.iUpdAction, k.iDelAction));
    }
    // The order of keys in the layout need not follow SQLite's ids, so both lists are sorted
    // first. Duplicates still count, as the lists must have the same length.
    stored.sort();
    written.sort();
    return stored == written;
}

// The schema whose table a TEMP trigger is on: the one it names, else the first that has the table.
QString tempTriggerSchema(sqlite3* db, const QString& named, const QString& table)
{
    if (!named.isEmpty()) return NormalSchemaName(named);
    // An unqualified table name is looked up in temp, then main, then the attached databases in
    // their sequence, which is SQLite's own search order. If the list of databases can't be read,
    // temp and main are still tried.
    QStringList order{QStringLiteral("temp"), QStringLiteral("main")};
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_database_list ORDER BY seq;", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QString n = colText(st, 0);
            if (n != QLatin1String("main") && n != QLatin1String("temp")) order.append(n);
        }
    sqlite3_finalize(st);
    const QByteArray t = table.toUtf8();
    // With a null column name this call only tests whether the table exists in that schema.
    for (const QString& n : order)
        if (sqlite3_table_column_metadata(db, n.toUtf8().constData(), t.constData(), nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr) == SQLITE_OK)
            return n;
    return QString();
}

} // namespace

// The strict reader: it parses the stored CREATE statement and accepts the layout only when
// columns, keys and foreign keys agree with what SQLite itself reports. This keeps a table from
// being taken into a layout that would write it back differently. tblLayout may already be partly
// filled when the result is False, so it must not be used then.
bool KvdTableLayout::convDBTableToLayoutOn(sqlite3* db, TSQLite3MasterSnapshot* snap, const QString& dbName,
                                           const QString& dbTableName, TTableLayout& tblLayout)
{
    const QString schemaArg = dbName.trimmed();
    const QString& table = dbTableName;
    if (!db) return false;
    try {
        const QString schema = NormalSchemaName(schemaArg);
        QList<PragmaCol> cols;
        if (!readPragmaColumns(db, schema, table, cols) || cols.isEmpty()) return false;
        TSQLite3MasterSnapshot local;
        // Without a snapshot from the caller, a local one serves for this call alone.
        TSQLite3MasterSnapshot* s = snap ? snap : &local;
        TSQLite3MasterRow tableRow;
        QList<TSQLite3MasterRow> deps;
        if (!s->TableAndDependants(db, schema, table, tableRow, deps) || tableRow.sqlIsNull) return false;
        TStringList colSpec;
        // One CSV line per column in the field order of table_info: cid, name, type, notnull,
        // default, pk. A plain integer key gives 0, id, INTEGER, 0, an empty field and 1.
        for (const PragmaCol& c : cols)
            colSpec.Add(kvdfold::StringsToCSVLine({QString::number(c.cid), c.name, c.type,
                                                   c.notnull ? QStringLiteral("1") : QStringLiteral("0"),
                                                   c.dfltNull ? QString() : c.dflt, QString::number(c.pk)},
                                                  u','));
        bool exact = true;
        if (!parseTableExact(tableRow.sql, colSpec, tblLayout, exact)) return false;
        if (!exact || !columnsAgree(tblLayout, cols) || !foreignKeysAgree(db, schema, table, tblLayout)) return false;
        // temp is kept as a flag and main is left unnamed. Another schema is entered in the
        // caller's spelling, unless parsing the statement already set a name.
        if (schema == QLatin1String("temp"))
            tblLayout.isTemp = true;
        else if (schema != QLatin1String("main") && tblLayout.dbName.isEmpty())
            tblLayout.dbName = schemaArg;
        for (const TSQLite3MasterRow& r : deps) {
            // Indexes without SQL are those SQLite makes for PRIMARY KEY and UNIQUE constraints.
            // They come back with the table's constraints and must not be listed as indexes of
            // their own.
            if (r.type != QLatin1String("index") || r.sqlIsNull || r.sql.isEmpty()) continue;
            TIndexLayout i;
            bool ie = true;
            // One index that can't be read exactly refuses the whole table, since a rebuild has to
            // re-create its indexes too.
            if (!KvdIdxLayout::parseIndexExact(r.sql, i, ie) || !ie) return false;
            // The name is taken from the master row, and the CREATE text is kept so that
            // storedIndexSQL can reuse it for an unedited index.
            i.IdxName = r.name;
            i.StoredSQL = r.sql;
            tblLayout.Idxs.append(i);
        }
        for (const TSQLite3MasterRow& r : deps) {
            if (r.type != QLatin1String("trigger")) continue;
            TTriggerLayout t;
            if (!KvdTrigLayout::parseTrigger(r.sql, t)) return false;
            t.trigName = r.name;
            t.StoredSQL = r.sql;
            tblLayout.Trigs.append(t);
        }
        // TEMP triggers on a table of another schema
        if (schema != QLatin1String("temp")) {
            // A TEMP trigger can sit on a table of another schema, but its row lies in temp's
            // master table, so the look-up above doesn't find it.
            for (const TSQLite3MasterRow* r : s->Dependants(db, QStringLiteral("temp"), table)) {
                if (r->type != QLatin1String("trigger")) continue;
                TTriggerLayout t;
                QString named;
                if (!KvdTrigLayout::parseTriggerOn(r->sql, t, named)) return false;
                // The row matches by table name alone. If main and an attached database both have
                // a table t, the trigger belongs to the one its name resolves to, and it is
                // skipped for the other.
                if (tempTriggerSchema(db, named, table).compare(schema, Qt::CaseInsensitive) != 0) continue;
                t.trigName = r->name;
                t.isTemp = true;
                tblLayout.Trigs.append(t);
            }
        }
        return true;
    } catch (const std::exception&) {
        // An exception from a step above ends as an ordinary refusal.
        return false;
    }
}

namespace {
struct XInfoCol {
    QString name, type, dflt;
    bool notnull = false;
    int pk = 0;
};

// The columns pragma_table_xinfo shows (plain and generated; the hidden ones of a virtual table left out).
bool readXInfoColumns(sqlite3* db, const QString& schema, const QString& table, QList<XInfoCol>& cols)
{
    // In the hidden field 0 is an ordinary column, 2 and 3 are virtual and stored generated
    // columns, and 1 is a hidden column of a virtual table.
    return forEachRow(db,
                      "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_xinfo(?1, ?2) "
                      "WHERE hidden IN (0, 2, 3) ORDER BY cid;",
                      schema, table, [&](sqlite3_stmt* st) {
                          XInfoCol c;
                          c.name = colText(st, 0);
                          c.type = colText(st, 1);
                          c.notnull = sqlite3_column_int(st, 2) != 0;
                          c.dflt = colText(st, 3);
                          c.pk = sqlite3_column_int(st, 4);
                          cols.append(c);
                      });
}

// The foreign keys of a refused table: a one-column key as its column's reference, a longer one
// as a table constraint.
bool readXInfoForeignKeys(sqlite3* db, const QString& schema, const QString& table, TTableLayout& t)
{
    // Collects the rows of one foreign key. toNamed turns false as soon as a row has no parent
    // column, and the reference is then written without a column list.
    struct Key {
        QString parent;
        QStringList from, to;
        int upd = 0, del = 0;
        bool toNamed = true;
    };
    auto action = [](const QString& a) {
        for (int i = 1; i <= 5; ++i)
            if (a.compare(QLatin1String(ActionNames[i]), Qt::CaseInsensitive) == 0) return i;
        return 0;
    };
    QList<Key> keys;
    int id = -1;
    const bool ok = forEachRow(db,
                               "SELECT id, \"table\", \"from\", \"to\", on_update, on_delete "
                               "FROM pragma_foreign_key_list(?1, ?2) ORDER BY id, seq;",
                               schema, table, [&](sqlite3_stmt* st) {
                                   // The rows come ordered by id, so a changed id starts a new
                                   // key.
                                   if (sqlite3_column_int(st, 0) != id || keys.isEmpty()) {
                                       id = sqlite3_column_int(st, 0);
                                       Key k;
                                       k.parent = colText(st, 1);
                                       k.upd = action(colText(st, 4));
                                       k.del = action(colText(st, 5));
                                       keys.append(k);
                                   }
                                   keys.last().from.append(colText(st, 2));
                                   // The type is tested before the next line reads the text, as
                                   // the conversion would make it undefined.
                                   keys.last().toNamed = keys.last().toNamed && sqlite3_column_type(st, 3) != SQLITE_NULL;
                                   keys.last().to.append(colText(st, 3));
                               });
    if (!ok) return false;
    for (const Key& k : keys) {
        if (k.from.size() == 1) {
            // Builds the text as fForeignKey holds it, without the leading REFERENCES. A column
            // parent_id pointing to id of table p gets p, then id in parentheses, each quoted by
            // QuoteIdent.
            QString fk = QuoteIdent(k.parent);
            if (k.toNamed) fk += u'(' + QuoteIdent(k.to.first()) + u')';
            // Codes 0 and 1 add no clause; the others are written out by name.
            if (k.upd > 1) fk += QStringLiteral(" ON UPDATE ") + QLatin1String(ActionNames[k.upd]);
            if (k.del > 1) fk += QStringLiteral(" ON DELETE ") + QLatin1String(ActionNames[k.del]);
            for (TFieldLayout& c : t.Cols)
                if (SameTextASCII(c.fName, k.from.first()) && c.fForeignKey.isEmpty()) {
                    // The old value is set along with the new one, so that a reference just read
                    // doesn't look like an edit.
                    c.fForeignKey = c.OldForeignKey = fk;
                    break;
                }
            continue;
        }
        TFKeyLayout f;
        f.iKeyKind = 3;
        f.bIsTableConstraint = f.bIsComposite = true;
        f.TableSelf = table;
        f.TableParent = k.parent;
        f.OwnFields = kvdfold::StringsToCSVLine(k.from);
        // FKFields stays empty when the key names no parent columns.
        if (k.toNamed) f.FKFields = kvdfold::StringsToCSVLine(k.to);
        f.iUpdAction = k.upd;
        f.iDelAction = k.del;
        t.FKeys.append(f);
    }
    return true;
}
// What SQLite and the stored text tell of a refused table beside its columns: each column's
// collation and AUTOINCREMENT, the UNIQUE keys SQLite made indexes for, and the CHECK constraints
// and constraint names the parser can cut out of the stored CREATE text.
void readXInfoConstraints(TSQLite3Database* dbLink, sqlite3* db, const QString& schema, const QString& table,
                          const QString& storedSQL, TTableLayout& t)
{
    // A scratch layout: the parser's findings are only a source for details, and t is filled from
    // them piece by piece. After a failed parse it is replaced by an empty one, so half-read parts
    // are not used.
    TTableLayout parsed;
    TStringList parts;
    if (!KvdTableLayout::parseTable(storedSQL, parts, parsed)) parsed = TTableLayout();
    auto parsedCol = [&](const QString& name) -> const TFieldLayout* {
        for (const TFieldLayout& c : parsed.Cols)
            if (SameTextASCII(c.fName, name)) return &c;
        return nullptr;
    };
    // Compares two column lists position by position, so a,b and b,a are different keys.
    auto sameCols = [](const QString& a, const QString& b) {
        const QStringList x = kvdfold::ParseCSVLine(a), y = kvdfold::ParseCSVLine(b);
        if (x.size() != y.size()) return false;
        for (int i = 0; i < x.size(); ++i)
            if (!SameTextASCII(x[i].trimmed(), y[i].trimmed())) return false;
        return true;
    };
    for (TFieldLayout& c : t.Cols) {
        const TSQLiteColumnMetaData md = dbLink->ColMetaData(table, c.fName, schema);
        const TFieldLayout* p = parsedCol(c.fName);
        // The collation the parser found comes first, then the one SQLite reports. BINARY is
        // SQLite's default and is left unset.
        if (p && !p->fCollation.isEmpty())
            c.fCollation = p->fCollation;
        else if (md.isValidColumn && md.sCollation.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) != 0)
            c.fCollation = md.sCollation;
        c.OldCollation = c.fCollation;
        // isPK must already be set by the caller. It is set there for a single-column key only,
        // which is the one kind that can have AUTOINCREMENT.
        c.isAutoInc = c.isPK && md.isAutoInc;
        if (p) {
            c.fCheckFunc = c.OldCheckFunc = p->fCheckFunc;
            c.fConstraintName = p->fConstraintName;
            c.fComment = c.OldComment = p->fComment;
        }
    }
    // UNIQUE keys: one column on the column, several as a table constraint
    QList<QPair<QString, QStringList>> unique;
    // Origin u marks the indexes made for UNIQUE constraints, as opposed to primary keys and
    // CREATE INDEX. The names are collected first and the columns of each are looked up
    // afterwards; there the index name is bound where other look-ups bind the table.
    forEachRow(db, "SELECT name FROM pragma_index_list(?1, ?2) WHERE origin = 'u' ORDER BY seq DESC;", schema, table,
               [&](sqlite3_stmt* st) { unique.append({colText(st, 0), {}}); });
    for (auto& u : unique)
        forEachRow(db, "SELECT name FROM pragma_index_info(?1, ?2) ORDER BY seqno;", schema, u.first,
                   [&](sqlite3_stmt* st) { u.second.append(colText(st, 0)); });
    // the parser's CHECK and UNIQUE constraints in their order, UNIQUE only where SQLite has its index
    for (const TFKeyLayout& k : parsed.FKeys) {
        // A CHECK (kind 2) is copied as parsed. A UNIQUE (kind 1) needs an index with the same
        // columns, and that index is then taken off the list so that the loop at the end doesn't
        // add the key a second time.
        if (k.iKeyKind == 1 || k.iKeyKind == 2) {
            if (k.iKeyKind == 1) {
                qsizetype at = -1;
                for (qsizetype i = 0; i < unique.size() && at < 0; ++i)
                    if (sameCols(k.OwnFields, kvdfold::StringsToCSVLine(unique[i].second))) at = i;
                if (at < 0) continue;
                unique.removeAt(at);
            }
            TFKeyLayout c = k;
            c.TableSelf = table;
            t.FKeys.append(c);
            continue;
        }
        if (k.ConstrName.isEmpty() || (k.iKeyKind != 0 && k.iKeyKind != 3)) continue;
        auto sameParent = [&](const TFKeyLayout& o) {
            return SameTextASCII(UnquoteIdent(o.TableParent), UnquoteIdent(k.TableParent));
        };
        bool named = false;
        // The name goes to the first unnamed key of the same kind and columns. Foreign keys must
        // also share the parent, as the same columns may refer to two tables.
        for (TFKeyLayout& o : t.FKeys)
            if (o.iKeyKind == k.iKeyKind && o.ConstrName.isEmpty() && sameCols(o.OwnFields, k.OwnFields) &&
                (k.iKeyKind == 0 || sameParent(o))) {
                o.ConstrName = k.ConstrName;
                named = true;
                break;
            }
        // a named one-column foreign key: from its column's reference to the table constraint it is
        if (named || k.iKeyKind != 3 || !k.bIsTableConstraint || kvdfold::ParseCSVLine(k.OwnFields).size() != 1) continue;
        for (TFieldLayout& c : t.Cols) {
            if (c.fForeignKey.isEmpty() || !sameCols(kvdfold::CSVItem(c.fName), k.OwnFields)) continue;
            TFKeyLayout f;
            // The column's reference is parsed again to get its parent columns and actions as a
            // record. If it points to another parent than the named constraint, the column is
            // passed over.
            if (!KvdFKeyLayout::parseFKey(QStringLiteral("REFERENCES ") + c.fForeignKey, f) || !sameParent(f)) continue;
            f.iKeyKind = 3;
            f.bIsTableConstraint = true;
            f.bIsComposite = false;
            f.TableSelf = table;
            f.TableParent = k.TableParent;   // as the statement writes it
            f.OwnFields = kvdfold::CSVItem(c.fName);
            f.ConstrName = k.ConstrName;
            t.FKeys.append(f);
            // The key has moved to the table constraints; left on the column as well, it would
            // appear twice.
            c.fForeignKey.clear();
            c.OldForeignKey.clear();
            break;
        }
    }
    // What remains are the UNIQUE indexes that no parsed table constraint accounted for. One
    // column sets the column's own flag, several make a table constraint without a name.
    for (const auto& u : unique) {
        if (u.second.size() == 1) {
            for (TFieldLayout& c : t.Cols)
                if (SameTextASCII(c.fName, u.second.first())) c.isUnique = true;
        } else if (u.second.size() > 1) {
            TFKeyLayout k;
            k.iKeyKind = 1;
            k.bIsTableConstraint = k.bIsComposite = true;
            k.TableSelf = table;
            k.OwnFields = u.second.join(QStringLiteral(", "));
            t.FKeys.append(k);
        }
    }
}
} // namespace

bool KvdTableLayout::convDBTableToLayoutXInfo(TSQLite3Database* dbLink, const QString& dbName,
                                              const QString& dbTableName, TTableLayout& tblLayout)
{
    if (!dbLink || !dbLink->IsOpen() || dbLink->IsBusy()) return false;
    try {
        sqlite3* db = dbLink->Handle();
        const QString schema = NormalSchemaName(dbName.trimmed());
        QList<XInfoCol> cols;
        if (!readXInfoColumns(db, schema, dbTableName, cols) || cols.isEmpty()) return false;
        TSQLite3MasterRow tableRow;
        QList<TSQLite3MasterRow> deps;
        if (!dbLink->MasterSnapshot().TableAndDependants(db, schema, dbTableName, tableRow, deps)) return false;
        // Clearing waits until the columns and master rows have been read, so a failure up to here
        // leaves the caller's layout untouched. A later failure leaves it partly filled.
        clrTableLayout(tblLayout);
        tblLayout.FKeys.clear();
        tblLayout.tblName = tblLayout.OldName = dbTableName;
        if (schema == QLatin1String("temp"))
            tblLayout.isTemp = true;
        else if (schema != QLatin1String("main"))
            tblLayout.dbName = dbName.trimmed();
        // Pairs of key position and column name. Sorting them restores the key's order: for
        // PRIMARY KEY (b, a) the table order yields 2 a, 1 b, and the sorted list reads b, a.
        QList<QPair<int, QString>> key;
        for (const XInfoCol& x : cols) {
            TFieldLayout c;
            c.fName = c.OldName = x.name;
            const QString type = x.type.trimmed();
            const qsizetype open = type.indexOf(u'(');
            // The type is split at the first parenthesis: VARCHAR(20) gives the type VARCHAR and
            // the specification (20).
            c.fType = c.OldType = open < 0 ? type : type.left(open).trimmed();
            c.fVarSpec = open < 0 ? QString() : type.mid(open);
            c.fDefVal = c.OldDefVal = x.dflt;
            c.allowNull = !x.notnull;
            c.isAscend = true;
            if (x.pk > 0) key.append({x.pk, x.name});
            tblLayout.Cols.append(c);
        }
        // one key column is the column's own; several are a table constraint
        std::sort(key.begin(), key.end());
        if (key.size() == 1) {
            for (TFieldLayout& c : tblLayout.Cols)
                if (c.fName == key.first().second) c.isPK = true;
        } else if (key.size() > 1) {
            TFKeyLayout k;
            k.iKeyKind = 0;
            k.bIsTableConstraint = k.bIsComposite = true;
            k.TableSelf = dbTableName;
            QStringList names;
            for (const auto& p : key) names.append(p.second);
            k.OwnFields = kvdfold::StringsToCSVLine(names);
            tblLayout.FKeys.append(k);
        }
        // wr is 1 for a WITHOUT ROWID table. The result of the look-up is not checked; if it
        // fails, noRowID keeps the value it had after clearing.
        forEachRow(db, "SELECT wr FROM pragma_table_list(?1) WHERE schema = ?2;", schema, dbTableName,
                   [&](sqlite3_stmt* st) { tblLayout.noRowID = sqlite3_column_int(st, 0) != 0; });
        if (!readXInfoForeignKeys(db, schema, dbTableName, tblLayout)) return false;
        readXInfoConstraints(dbLink, db, schema, dbTableName, tableRow.sql, tblLayout);
        for (const TSQLite3MasterRow& r : deps) {
            if (r.type == QLatin1String("index") && !r.sqlIsNull && !r.sql.isEmpty()) {
                TIndexLayout i;
                // Unlike the strict reader, an index that can't be parsed doesn't end the reading.
                // It stays in the list as an empty record with its name and table; the triggers
                // below are treated alike.
                if (!KvdIdxLayout::parseIndex(r.sql, i)) i = TIndexLayout();
                i.IdxName = r.name;
                i.IdxTable = dbTableName;
                tblLayout.Idxs.append(i);
            } else if (r.type == QLatin1String("trigger")) {
                TTriggerLayout t;
                if (!KvdTrigLayout::parseTrigger(r.sql, t)) t = TTriggerLayout();
                t.trigName = r.name;
                t.trigTable = dbTableName;
                tblLayout.Trigs.append(t);
            }
        }
        // Marks the layout as one to show but not to rebuild from, since parts of the original
        // statement may not be in it.
        tblLayout.layoutRefused = true;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Runs the strict reader on the connection's handle with its own master snapshot. A null, closed
// or busy connection gives False. There is no fallback to convDBTableToLayoutXInfo here, so a
// caller that wants the tolerant reading must ask for it.
bool KvdTableLayout::convDBTableToLayout(TSQLite3Database* dbLink, const QString& dbName, const QString& dbTableName,
                                         TTableLayout& tblLayout)
{
    if (!dbLink || !dbLink->IsOpen() || dbLink->IsBusy()) return false;
    return convDBTableToLayoutOn(dbLink->Handle(), &dbLink->MasterSnapshot(), dbName, dbTableName, tblLayout);
}
