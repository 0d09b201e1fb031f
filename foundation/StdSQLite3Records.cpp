// Record writers from name=value lists, CSV loads by primary key and table restructuring.
#include "StdSQLite3.h"
#include "StdSQLite3Query.h"
#include "StdSQLite3Schema.h"
#include <exception>

namespace {

QString Literal(const QString& v)
{
    // Doubling the single quotes keeps the value inside its literal: O'Brien becomes 'O''Brien'.
    // Each value is written as text, so an empty one gives '' and not NULL.
    QString r = v;
    r.replace(u'\'', QStringLiteral("''"));
    return u'\'' + r + u'\'';
}

// Cuts at the first '=' only, so a value may contain more of them: a=b=c gives name a and value
// b=c. A line without '=' is a name with an empty value. Nothing is trimmed, so blanks around the
// '=' stay part of the name or value.
void SplitProp(const QString& line, QString& name, QString& value)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) {
        name = line;
        value.clear();
    } else {
        name = line.left(eq);
        value = line.mid(eq + 1);
    }
}

} // namespace

// Builds the statement for both INSERT and REPLACE, which differ only in Verb. The lines id=5 and
// name=O'Neil give the columns "id", "name" and the values '5', 'O''Neil'. Names and values are
// appended in the same pass, which keeps the two lists aligned. An empty list gives an empty
// string instead of a statement.
QString BuildInsertSQL(const TStringList& Props, const QString& TableName, const QString& Verb)
{
    if (Props.Count() == 0) return QString();
    QStringList names, values;
    for (int i = 0; i < Props.Count(); ++i) {
        QString n, v;
        SplitProp(Props[i], n, v);
        // Column names are quoted unconditionally and not split at dots, so a dot stays part of
        // the name.
        names.append(QuoteIdent(n, false, true));
        values.append(Literal(v));
    }
    return Verb + QStringLiteral(" INTO ") + QuoteIdent(TableName) + QStringLiteral(" (") +
           names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") + values.join(QStringLiteral(", ")) +
           QStringLiteral(");");
}

// WhereClause goes in verbatim, so the caller supplies a complete, already quoted condition
// without the word WHERE. The table name is quoted as a single identifier: a dotted name is not
// split into schema and table.
QString BuildUpdateSQL(const TStringList& Props, const QString& TableName, const QString& WhereClause)
{
    if (Props.Count() == 0) return QString();
    QStringList sets;
    for (int i = 0; i < Props.Count(); ++i) {
        QString n, v;
        SplitProp(Props[i], n, v);
        sets.append(QuoteIdent(n, false, true) + u'=' + Literal(v));
    }
    return QStringLiteral("UPDATE ") + QuoteIdent(TableName, false, true) + QStringLiteral(" SET ") +
           sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + WhereClause + u';';
}

// Gives the word that follows INSERT OR. A value outside the four cases falls through to ABORT.
// UpdateFromCSV handles chUpdateItemData by an upsert of its own and does not ask for REPLACE
// here.
QString ConflictClauseStr(TConflictHandler Handler)
{
    switch (Handler) {
    case chCancelConflictingItem: return QStringLiteral("IGNORE");
    case chCancelPendingItems: return QStringLiteral("FAIL");
    case chCancelAllItems: return QStringLiteral("ABORT");
    case chUpdateItemData: return QStringLiteral("REPLACE");
    }
    return QStringLiteral("ABORT");
}

// Compares trimmed, upper-cased text and returns the first match, so of two equal items the
// earlier wins. A blank name gives -1 even when the list holds a blank item.
int IndexOfItemNoCase(const QString& Name, const TStringList& List)
{
    const QString want = Name.trimmed().toUpper();
    if (want.isEmpty()) return -1;
    for (int i = 0; i < List.Count(); ++i)
        if (List[i].trimmed().toUpper() == want) return i;
    return -1;
}

// Common path of the three record writers. The scope has to be entered before the statement runs;
// if it is refused, nothing is executed and the result is false. The outcome of ExecSQL is passed
// through Finish, which decides the returned value.
bool TSQLite3Database::ExecGuarded(const QString& SQL)
{
    TBusyScope scope(this);
    if (!scope.Entered()) return false;
    return scope.Finish(ExecSQL(SQL));
}

bool TSQLite3Database::InsertRecFromPropList(const TStringList& Properties_NameValuePair_List,
                                             const QString& TableName)
{
    return ExecGuarded(BuildInsertSQL(Properties_NameValuePair_List, TableName, QStringLiteral("INSERT")));
}

bool TSQLite3Database::ReplaceRecFromPropList(const TStringList& Properties_NameValuePair_List,
                                              const QString& TableName)
{
    return ExecGuarded(BuildInsertSQL(Properties_NameValuePair_List, TableName, QStringLiteral("REPLACE")));
}

bool TSQLite3Database::UpdateRecFromPropList(const TStringList& Properties_NameValuePair_List,
                                             const QString& TableName, const QString& WhereClause)
{
    return ExecGuarded(BuildUpdateSQL(Properties_NameValuePair_List, TableName, WhereClause));
}

QStringList TSQLite3Database::TableColumnNames(const QString& TableName)
{
    QStringList r;
    std::unique_ptr<TSQLite3Statement> st =
        PrepareInternal(QStringLiteral("SELECT \"name\" FROM pragma_table_info(?1) ORDER BY \"cid\""));
    if (!st) return r;
    st->BindText(1, TableName);
    while (sqlite3_step(st->Handle()) == SQLITE_ROW) r.append(st->ColumnText(0));
    return r;
}

QStringList TSQLite3Database::TablePrimaryKey(const QString& TableName)
{
    QStringList r;
    // The pk column is 0 outside the key and otherwise the 1-based position within it. For PRIMARY
    // KEY(b, a) the result is therefore b, a, whatever the order of the columns in the table. The
    // list is empty when no key is declared.
    std::unique_ptr<TSQLite3Statement> st =
        PrepareInternal(QStringLiteral("SELECT \"name\" FROM pragma_table_info(?1) WHERE \"pk\">0 ORDER BY \"pk\""));
    if (!st) return r;
    st->BindText(1, TableName);
    while (sqlite3_step(st->Handle()) == SQLITE_ROW) r.append(st->ColumnText(0));
    return r;
}

// Imports lines whose header names the columns, inside one transaction. If the caller already has
// a transaction open, that one is used and neither committed nor rolled back here; on failure the
// lines already applied stay in it and ChgCount still reports them. Blank lines are removed from
// the caller's own list.
bool TSQLite3Database::UpdateFromCSV(TStringList& CSVData, const QString& TableName, int& ChgCount,
                                     TConflictHandler onKeyFieldExists, QChar sDelim)
{
    ChgCount = 0;
    const QString table = TableName.trimmed();
    // Runs backwards so that a deletion does not shift the items still to be visited.
    for (int i = CSVData.Count() - 1; i >= 0; --i)
        if (CSVData[i].trimmed().isEmpty()) CSVData.Delete(i);

    if (!CheckConnected()) return false;
    TBusyScope scope(this);
    if (!scope.Entered()) return false;
    // The flag covers transactions opened through this class; the autocommit state also reveals
    // one started by plain SQL.
    const bool callerTxn = FTransactionOpen || !sqlite3_get_autocommit(FHandle);
    bool own = false;
    if (!callerTxn) {
        // IMMEDIATE takes the write lock at once, so a competing writer is met here and not in the
        // middle of the import.
        if (!CheckResult(sqlite3_exec(FHandle, "BEGIN IMMEDIATE TRANSACTION;", nullptr, nullptr, nullptr)))
            return false;
        own = true;
        FTransactionOpen = true;
    }
    auto rollbackOwn = [&] {
        if (!own) return;
        sqlite3_exec(FHandle, "ROLLBACK;", nullptr, nullptr, nullptr);
        own = false;
        FTransactionOpen = false;
    };
    // Each failure from here on has to return through this helper, otherwise a transaction begun
    // above would stay open. ChgCount is reset before the rollback because rollbackOwn clears the
    // own flag. The error text is set last, after the ROLLBACK has run.
    auto fail = [&](const QString& text) {
        // The lines of a transaction that was rolled back changed nothing.
        if (own) ChgCount = 0;
        rollbackOwn();
        SetError(text);
        return false;
    };

    if (CSVData.Count() < 2) return fail(QStringLiteral("A CSV Import must contain at least a Header row and 1 row of data"));
    const QStringList keys = table.isEmpty() ? QStringList() : TablePrimaryKey(table);
    if (keys.isEmpty()) return fail(QStringLiteral("Table \"") + table + QStringLiteral("\" has no Primary Key Index"));
    TStringList columns = TStringList::FromQStringList(TableColumnNames(table));
    if (columns.Count() == 0) return fail(QStringLiteral("Table \"") + table + QStringLiteral("\" has no Columns"));
    TStringList header;
    const int headerCount = SplitCSVFields(CSVData[0], header, sDelim);
    if (headerCount < 2) return fail(QStringLiteral("CSV Import data has no data Columns"));
    // The key is compared by its plain name; a key of several columns matches no field.
    const QString keyName = keys.size() == 1 ? keys[0].trimmed().toUpper() : QString();
    // sourceField and mappedNames run in parallel: entry j says which CSV field feeds parameter j
    // + 1 and which column receives it. With the header id,foo,name and table columns id and name,
    // they become 0, 2 and id, name. Unknown header fields are skipped, and the table's own
    // spelling of a name is used. Mapping stops after 999 fields, which also caps the number of
    // parameters.
    QList<int> sourceField;
    QStringList mappedNames;
    bool haveKey = false;
    for (int f = 0; f < header.Count() && sourceField.size() < 999; ++f) {
        const int c = IndexOfItemNoCase(header[f], columns);
        if (c < 0) continue;
        sourceField.append(f);
        mappedNames.append(columns[c]);
        if (!keyName.isEmpty() && columns[c].trimmed().toUpper() == keyName) haveKey = true;
    }
    // One field must be the key, so fewer than two would leave no data column to write.
    if (sourceField.size() < 2)
        return fail(QStringLiteral("CSV Import data does not contain columns referencing valid fields in \"") + table +
                    u'"');
    if (!haveKey)
        return fail(QStringLiteral("CSV Import does not contain a valid Primary-Key Field for \"") + table + u'"');

    QString error;
    bool ok = false;
    try {
        // An existing key updates the mapped columns of its row in place: a REPLACE would
        // delete the row, clearing the other columns and cascading to its children.
        const bool upsert = onKeyFieldExists == chUpdateItemData;
        // For the columns id and name with key id, the upsert ends in ("id","name") VALUES (?1,?2)
        // ON CONFLICT("id") DO UPDATE SET "name"=excluded."name"; where excluded stands for the
        // row that could not be inserted. The key is left out of the SET list. Only a clash on the
        // key is turned into an update; one on another unique index still fails the line.
        QString sql = (upsert ? QStringLiteral("INSERT INTO ")
                              : QStringLiteral("INSERT OR ") + ConflictClauseStr(onKeyFieldExists) +
                                    QStringLiteral(" INTO ")) +
                      QuoteIdent(table) + QStringLiteral(" (");
        QString sets;
        for (int j = 0; j < mappedNames.size(); ++j) {
            const QString col = QuoteIdent(mappedNames[j], false, true);
            sql += (j ? QStringLiteral(",") : QString()) + col;
            if (mappedNames[j].trimmed().toUpper() != keyName)
                sets += (sets.isEmpty() ? QString() : QStringLiteral(",")) + col + QStringLiteral("=excluded.") + col;
        }
        sql += QStringLiteral(") VALUES (?1");
        for (int j = 1; j < mappedNames.size(); ++j) sql += QStringLiteral(",?") + QString::number(j + 1);
        sql += u')';
        if (upsert)
            sql += QStringLiteral(" ON CONFLICT(") + QuoteIdent(keys[0], false, true) + QStringLiteral(") DO UPDATE SET ") +
                   sets;
        sql += u';';
        TSQLite3Statement* st = scope.Prepare(sql);
        FProgress.OpTarget = CSVData.Count();
        if (!st) {
            error = QStringLiteral("Import Prepare error - ") + FLastErr;
        } else {
            TStringList fields;
            ok = true;
            // Item 0 is the header, so the line number in a message is the number of the data row,
            // counted after blank lines were removed.
            for (int line = 1; line < CSVData.Count() && ok; ++line) {
                FProgress.OpCurrent = line;
                const int n = SplitCSVFields(CSVData[line], fields, sDelim);
                const QString shown = QStringLiteral("Line ") + QString::number(line) + QStringLiteral(" (") +
                                      CSVData[line].left(30) + QStringLiteral("...) contained ");
                // A line may have more fields than the header, and the surplus is ignored. A
                // shorter one stops the import before any missing field is read.
                if (n < headerCount) {
                    error = shown + QStringLiteral("a field-count mismatch");
                    ok = false;
                    break;
                }
                for (int j = 0; j < sourceField.size(); ++j) st->BindText(j + 1, fields[sourceField[j]]);
                const int rc = sqlite3_step(st->Handle());
                // The statement must be reset before the next line can be bound, and a statement
                // still in progress could get in the way of the COMMIT.
                sqlite3_reset(st->Handle());
                // Tested before rc, so an interrupted import fails even if its last step had
                // completed.
                if (scope.Stopped()) {
                    error = QStringLiteral("DB Error: interrupted");
                    ok = false;
                } else if (rc == SQLITE_DONE) {
                    ++ChgCount;
                } else {
                    error = shown + QStringLiteral("invalid data");
                    ok = false;
                }
            }
        }
    } catch (const std::exception& e) {
        error = ExceptionText(QStringLiteral("Import Exception"), e);
        ok = false;
    }
    // A close requested during the import prevents the commit. No error text may be set in that
    // case, hence the fallback to FLastErr below.
    if (FClosePending) ok = false;
    if (!ok) {
        if (error.isEmpty()) error = FLastErr;
        return fail(error);
    }
    if (own) {
        // Both flags are cleared before the COMMIT. If it fails, CheckResult runs before the
        // ROLLBACK, because that call replaces the connection's own error message.
        own = false;
        FTransactionOpen = false;
        const int rc = sqlite3_exec(FHandle, "COMMIT;", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            CheckResult(rc);
            sqlite3_exec(FHandle, "ROLLBACK;", nullptr, nullptr, nullptr);
            ChgCount = 0;
            ok = false;
        }
    }
    return scope.Finish(ok);
}

// Translates a list of column lines and index lines into a table definition and hands it to
// RebuildTable with the columns whose data survives. It refuses to run while a transaction is
// open, and returns false when the table has no columns or no line defines one.
bool TSQLite3Database::UpdateStructure(const TStringList& StructData, const TStringList& Indices,
                                       const QString& TableName, int& ChgCount, bool AllowRemoveFields)
{
    ChgCount = 0;
    const QString table = TableName.trimmed();
    if (StructData.Count() == 0 || table.isEmpty() || !CheckConnected()) return false;
    if (FTransactionOpen || !sqlite3_get_autocommit(FHandle)) return false;
    TBusyScope scope(this);
    if (!scope.Entered()) return false;
    bool ok = false;
    try {
        const QStringList oldCols = TableColumnNames(table);
        if (oldCols.isEmpty()) return false;
        TStringList oldList = TStringList::FromQStringList(oldCols);

        QStringList defs, kept;
        TStringList newNames;
        TStringList f;
        for (int i = 0; i < StructData.Count(); ++i) {
            // A column line needs at least three fields: name, type and key. Shorter lines and
            // those with an empty name are passed over.
            if (SplitCSVFields(StructData[i].trimmed(), f, u',') <= 2 || f[0].isEmpty()) continue;
            const QString name = f[0];
            QString type = f[1].trimmed().toUpper();
            // The spelling matters for a key: SQLite makes a single-column key an alias of the
            // rowid only when its type is exactly INTEGER. The line id,int,PRI thus defines an
            // INTEGER PRIMARY KEY. SQLite takes one such clause per table, so at most one line may
            // carry PRI.
            if (type == u"INT") type = QStringLiteral("INTEGER");
            const bool pk = f[2].trimmed().toUpper().startsWith(QStringLiteral("PRI"));
            defs.append(QuoteIdent(name) + u' ' + type + u' ' + (pk ? QStringLiteral("PRIMARY KEY") : QString()));
            newNames.Add(name);
            // Columns are matched by name alone, so a renamed one counts as a new column plus a
            // removed one. Its data is not carried over, and without AllowRemoveFields the whole
            // change is refused.
            if (IndexOfItemNoCase(name, oldList) >= 0) kept.append(name);
        }
        if (defs.isEmpty()) return false;
        if (!AllowRemoveFields)
            for (const QString& c : oldCols)
                if (IndexOfItemNoCase(c, newNames) < 0) {
                    SetError(QStringLiteral("Column \"") + c + QStringLiteral("\" would be removed"));
                    return false;
                }

        // Index lines: field 2 "0" = unique, 3 the name, 4 the position (1 starts one), 5 the column.
        QStringList post;
        QString idxName, idxCols;
        bool idxUnique = false;
        // Emits the index collected so far and empties the collector. PRIMARY is left out because
        // the key is already part of the column definitions. For table Orders, index by_date and
        // the columns day and no, it writes an index named idx_Orders_by_date on (day,no).
        auto flush = [&] {
            if (!idxName.isEmpty() && idxName.toUpper() != u"PRIMARY")
                post.append(QStringLiteral("CREATE ") + (idxUnique ? QStringLiteral("UNIQUE ") : QString()) +
                            QStringLiteral("INDEX ") + QuoteIdent(QStringLiteral("idx_") + table + u'_' + idxName) +
                            QStringLiteral(" ON ") + QuoteIdent(table) + QStringLiteral(" (") + idxCols +
                            QStringLiteral(");"));
            idxName.clear();
            idxCols.clear();
        };
        for (int i = 0; i < Indices.Count(); ++i) {
            if (SplitCSVFields(Indices[i], f, u',') <= 9) continue;
            // Columns are added in the order of the lines, not sorted by position, so the lines of
            // one index must be consecutive and in order. Lines ahead of the first position 1 are
            // ignored.
            if (f[3].trimmed() == u"1") {
                flush();
                idxName = f[2].trimmed();
                idxUnique = f[1].trimmed() == u"0";
                idxCols = QuoteIdent(f[4].trimmed());
            } else if (!idxName.isEmpty()) {
                idxCols += u',' + QuoteIdent(f[4].trimmed());
            }
        }
        // An index is otherwise written only when the next one starts, so the last needs this
        // extra call.
        flush();

        ok = RebuildTable(table, u'(' + defs.join(u',') + u')', kept, kept, post, false, true);
    } catch (const std::exception& e) {
        SetError(ExceptionText(QStringLiteral("Exception"), e));
        ok = false;
    }
    return scope.Finish(ok);
}
