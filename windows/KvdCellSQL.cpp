/*
 * Builds the SQL texts for a cell or row of the results grid and runs three changes on the
 * database itself. CellRowOf turns the menu's data into a TCellRow, and the text builders read
 * that struct, answering with an empty string when a part they need is absent. RunCellAct does not
 * execute those texts: it writes its own statements with bound parameters. An act first learns the
 * text columns, then checks that the keys name one row, and only then opens a savepoint and
 * writes.
 */
#include "KvdCellSQL.h"
#include "KvdEditTrack.h"
#include "KvdSQLTemplates.h"
#include "StdSQLite3.h"
#include "StdSQLite3Schema.h"
#include "StdToolsCSV.h"
#include "StdToolsLists.h"
#include "StdToolsText.h"

#include <sqlite3.h>

namespace KvdCellSQL {

namespace {
const QString kCRLF = QStringLiteral("\r\n");

// Compares V as it stands; callers trim first when blanks around the word should not count.
bool isNullText(const QString& V) { return V.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0; }

// A value text wrapped in the selection markers, inside its quotes when it is a string.
QString mark(const QString& T)
{
    // The markers go inside the quotes so that typing over the selection keeps them: 'abc' becomes
    // '|abc|', and the empty string '' becomes '||'. A number such as 12 becomes |12|.
    if (T.size() >= 2 && T.startsWith(u'\'')) return T.left(1) + u'|' + T.mid(1, T.size() - 2) + u'|' + T.right(1);
    return u'|' + T + u'|';
}

QString keyNames(const TCellRow& Row)
{
    QStringList k;
    for (const TCellKey& key : Row.Keys) k << QuoteIdent(key.Name);
    return k.join(QStringLiteral(", "));
}
}  // namespace

// Trims again after each comma taken off, so "a, b, , " first becomes "a, b,", then "a, b". Commas
// between names stay.
QString TrimTrailingCommas(const QString& S)
{
    QString r = S.trimmed();
    while (r.endsWith(u',')) r = r.left(r.size() - 1).trimmed();
    return r;
}

QString ColumnReferences(int ColIndex, const QString& ColName, const TStringList& Fields,
                         const QStringList& RefCells)
{
    // The name is looked up only when no index is given; the loop condition ends the search at the
    // first match. A name that is not found leaves ColIndex negative, and the range test below
    // then returns an empty text.
    if (ColIndex < 0) {
        const QString name = ColName.trimmed();
        if (!name.isEmpty())
            for (int i = 0; i < Fields.Count() && ColIndex < 0; ++i)
                if (SameName(Fields[i], name)) ColIndex = i;
    }
    if (ColIndex < 0 || ColIndex >= Fields.Count()) return QString();
    const QString C = Fields[ColIndex];
    TStringList parts;
    // value() gives an empty string when RefCells is shorter than Fields. Padding to three parts
    // lets the loop below read parts[0] to parts[2] without a length check.
    DelimStrToStrings(RefCells.value(ColIndex), parts, u';', true);
    while (parts.Count() < 3) parts.Add(QString());
    struct Kind { const char* phrase; const char* one; const char* many; };
    static const Kind kinds[] = {{"' forms part of ", "Index", "Indices"},
                                 {"' is an initiator for ", "Trigger", "Triggers"},
                                 {"' is referenced by ", "Trigger", "Triggers"}};
    QString refs;
    for (int k = 0; k < 3; ++k) {
        const QString part = parts[k];
        if (part.trimmed().isEmpty()) continue;
        // The trailing comma has to go before the plural test: "ix1, " becomes "ix1" and reads
        // "Index", while "ix1, ix2, " keeps its inner comma and reads "Indices".
        QString N = u'"' + TrimTrailingCommas(part) + u'"';
        const bool plural = N.contains(u',');
        if (plural) {
            ReplaceAllStr(N, QStringLiteral(","), QStringLiteral("'\rand '"));
            ReplaceAllStr(N, QStringLiteral("' "), QStringLiteral(" "));
        }
        const QString sentence = u'\'' + C + QString::fromLatin1(kinds[k].phrase) +
                                 QString::fromLatin1(plural ? kinds[k].many : kinds[k].one) + u' ' + N;
        // The separator supplies the full stop between sentences, so the last sentence ends
        // without one.
        refs = refs.isEmpty() ? sentence : refs + QStringLiteral(".\r\r") + sentence;
    }
    return refs;
}

// Only the verdict is used; the cleaned number in n is dropped. ValueText and bindValue rely on
// the same test, so the shown and the run statements agree on what a number is.
bool IsNumberText(const QString& V)
{
    QString n;
    return KvdEditTrack::EditNumberText(V, n);
}

// NULL, the number without its blanks, or an SQL string; Null tells whether V reads NULL.
static QString valueText(const QString& V, bool Null)
{
    // NULL is tested before the number and string cases, as it would otherwise end up as a quoted
    // word. The string case passes V untrimmed, so blanks typed around a text reach the literal.
    if (Null) return QStringLiteral("NULL");
    QString n;
    if (KvdEditTrack::EditNumberText(V, n)) return n;
    return QuoteSQLText(V);
}

QString ValueText(const QString& V) { return valueText(V, isNullText(V.trimmed())); }

// Gathers what the statements need in two independent steps: the keys first, then the columns of
// the row. Either can fail alone, so a result may hold keys but no row values, and each builder
// checks the part it uses.
TCellRow CellRowOf(const TResultsMenuRes& M, const QStringList& KeyNames)
{
    TCellRow r;
    r.Schema = M.sSchema;
    r.Table = M.sTable;
    r.Field = M.sFieldOrigin;
    r.Val = M.sVal;
    // Keys are taken all or not at all. One name out of place clears the list, because a condition
    // on part of a compound key could match several rows. The values are taken by position, which
    // is why the counts must agree first.
    if (!KeyNames.isEmpty() && M.KeyCols.size() == KeyNames.size() && M.KeyValues.size() == KeyNames.size()) {
        for (int i = 0; i < KeyNames.size(); ++i) {
            if (!SameName(M.KeyCols[i], KeyNames[i])) {
                r.Keys.clear();
                break;
            }
            r.Keys.append({KeyNames[i], M.KeyValues[i]});
        }
    }
    // sRow has to hold a header line and a data line. Without them Keys, Field and Val are still
    // filled, so the single-value statements work while the whole-row ones come back empty.
    if (M.sRow.Count() != 2) return r;
    TStringList header, row;
    ParseCSVLine(M.sRow[0], header, u',');
    ParseCSVLine(M.sRow[1], row, u',');
    // Header and row are matched by position, so different field counts would put values under the
    // wrong columns.
    r.HasRow = header.Count() == row.Count() && row.Count() > 1;
    if (!r.HasRow) return r;
    // the "No" column and expressions have no origin, wherever they were dragged
    for (int c = 0; c < row.Count() && c < M.sColOrigins.Count(); ++c) {
        const QString col = M.sColOrigins[c];
        // A column that appears twice in the result is taken once, with its first value; naming it
        // twice would make the INSERT list invalid.
        if (col.isEmpty() || ContainsName(r.Columns, col)) continue;
        r.Columns << col;
        r.Values << row[c];
    }
    return r;
}

QString TableRef(const TCellRow& Row) { return KvdSQLTemplates::QualifiedName(Row.Schema, Row.Table); }

// Joins one comparison per key with AND. Marked affects the first key only, as w is still empty at
// that moment. No keys give an empty string, which the callers take as a refusal, so no UPDATE or
// DELETE text is made without a condition.
QString KeyCondition(const TCellRow& Row, bool Marked)
{
    QStringList w;
    for (const TCellKey& k : Row.Keys) {
        const QString v = KvdEditTrack::EditValueLiteral(k.Value);
        w << QuoteIdent(k.Name) + u'=' + (Marked && w.isEmpty() ? mark(v) : v);
    }
    return w.join(QStringLiteral(" AND "));
}

// Lists the columns of the row, key columns included, in SET. The condition is built from the
// separate key values, so it still finds the row after someone edits a key value in the SET part.
QString RowUpdateSQL(const TCellRow& Row, bool Marked)
{
    const QString W = KeyCondition(Row);
    if (W.isEmpty() || !Row.HasRow || Row.Columns.isEmpty()) return QString();
    QString lines;
    for (int i = 0; i < Row.Columns.size(); ++i) {
        const QString v = ValueText(Row.Values[i]);
        lines += (i ? QStringLiteral(", ") : QStringLiteral("  ")) + QuoteIdent(Row.Columns[i]) +
                 QStringLiteral(" = ") + (Marked && i == 0 ? mark(v) : v) + kCRLF;
    }
    return QStringLiteral("UPDATE ") + TableRef(Row) + QStringLiteral(" SET ") + kCRLF + lines +
           QStringLiteral(" WHERE ") + W + kCRLF + u';';
}

// A copy cannot reuse a single key, so that column gets NULL, for which SQLite assigns a new
// number when it is an INTEGER PRIMARY KEY. A compound key keeps its values, leaving the user to
// change one. Rows without keys are refused, since their key column could not be told from the
// others.
QString RowInsertSQL(const TCellRow& Row, bool Marked)
{
    if (Row.Keys.isEmpty() || !Row.HasRow || Row.Columns.isEmpty()) return QString();
    QStringList names, values;
    for (int i = 0; i < Row.Columns.size(); ++i) {
        const bool newKey = Row.Keys.size() == 1 && SameName(Row.Columns[i], Row.Keys[0].Name);
        const QString v = newKey ? QStringLiteral("NULL") : ValueText(Row.Values[i]);
        names << QuoteIdent(Row.Columns[i]);
        values << (Marked && i == 0 ? mark(v) : v);
    }
    return QStringLiteral("INSERT INTO ") + TableRef(Row) + u' ' + kCRLF + QStringLiteral(" (") +
           names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES ") + kCRLF + QStringLiteral(" (") +
           values.join(QStringLiteral(", ")) + u')' + kCRLF + u';';
}

// A DELETE has no new value to select, so the marking goes to the first key value in the
// condition.
QString RowDeleteSQL(const TCellRow& Row, bool Marked)
{
    const QString W = KeyCondition(Row, Marked);
    if (W.isEmpty()) return QString();
    return QStringLiteral("DELETE FROM ") + TableRef(Row) + QStringLiteral(" WHERE ") + W + u';';
}

// The typed value goes through ValueText: null in any case becomes NULL, a number stays bare and
// other text is quoted.
QString ValueUpdateSQL(const TCellRow& Row, const QString& NewValue, bool Marked)
{
    const QString W = KeyCondition(Row);
    if (W.isEmpty() || Row.Field.isEmpty()) return QString();
    const QString v = ValueText(NewValue);
    return QStringLiteral("UPDATE ") + TableRef(Row) + QStringLiteral(" SET ") + QuoteIdent(Row.Field) +
           QStringLiteral(" = ") + (Marked ? mark(v) : v) + QStringLiteral(" WHERE ") + W + u';';
}

QString ValueSelectSQL(const TCellRow& Row)
{
    const QString W = KeyCondition(Row);
    if (W.isEmpty() || Row.Field.isEmpty()) return QString();
    // The markers stand outside the quoted name, so the selection covers the whole identifier.
    return QStringLiteral("SELECT ") + keyNames(Row) + QStringLiteral(",|") + QuoteIdent(Row.Field) + u'|' + kCRLF +
           QStringLiteral("  FROM ") + TableRef(Row) + u' ' + kCRLF + QStringLiteral(" WHERE ") + W + u';';
}

QString ValueShowUpdateSQL(const TCellRow& Row)
{
    const QString W = KeyCondition(Row);
    if (W.isEmpty() || Row.Field.isEmpty()) return QString();
    const QString V = ValueText(Row.Val);
    return QStringLiteral("UPDATE ") + TableRef(Row) + kCRLF + QStringLiteral("   SET ") + QuoteIdent(Row.Field) +
           QStringLiteral(" = |") + V + QStringLiteral("| ") + kCRLF + QStringLiteral(" WHERE ") + W + u';';
}

// Needs no key, as it covers the whole table. WHERE 1 lets each row through and is the part to
// replace with a real condition. count() of a column skips NULL, so the NULL group shows 0.
QString UniqueValuesSQL(const TCellRow& Row, const QString& Limit, bool Marked)
{
    if (Row.Field.isEmpty()) return QString();
    const QString F = QuoteIdent(Row.Field);
    return QStringLiteral("SELECT ") + F + u',' + QStringLiteral(" count(") + F + QStringLiteral(") AS 'Count' ") +
           kCRLF + QStringLiteral("  FROM ") + TableRef(Row) + u' ' + kCRLF + QStringLiteral(" WHERE ") +
           (Marked ? QStringLiteral("|1|") : QStringLiteral("1")) + kCRLF + QStringLiteral(" GROUP BY ") + F + kCRLF +
           QStringLiteral(" ORDER BY ") + F + QStringLiteral(" ASC") + kCRLF + u' ' + Limit.trimmed() + u';';
}

// The new name is filled in with the current one, so the text has to be edited before it gives the
// table another name.
QString TableRenameSQL(const TCellRow& Row)
{
    if (Row.Table.isEmpty()) return QString();
    return QStringLiteral("ALTER TABLE ") + TableRef(Row) + QStringLiteral(" RENAME TO ") + QuoteIdent(Row.Table) +
           u';';
}

QString TableDropSQL(const TCellRow& Row)
{
    if (Row.Table.isEmpty()) return QString();
    return QStringLiteral("DROP TABLE ") + TableRef(Row) + u';';
}

// ---- the act commands ----

namespace {
const QString kSavepoint = QStringLiteral("lodestaff_cell_act");

// Binds a typed text as the value text reads it; a TEXT column keeps the text.
void bindValue(sqlite3_stmt* St, int Index, const QString& V, bool TextAffinity)
{
    // Comes before the affinity test, so a typed NULL is stored as NULL in a TEXT column too.
    if (isNullText(V.trimmed())) {
        sqlite3_bind_null(St, Index);
        return;
    }
    // In a TEXT column "007" stays as typed; elsewhere it is bound as the integer 7. Integers are
    // tried first to keep all 64 bits exact. "1.5" or a number too large for 64 bits goes on to
    // double, and one that overflows double, such as 1e999, is bound as text.
    if (!TextAffinity && IsNumberText(V)) {
        const QString n = RemoveSpaces(V);
        bool ok = false;
        const qint64 i = n.toLongLong(&ok);
        if (ok) {
            sqlite3_bind_int64(St, Index, i);
            return;
        }
        const double d = n.toDouble(&ok);
        if (ok) {
            sqlite3_bind_double(St, Index, d);
            return;
        }
    }
    const QByteArray t = V.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy, which it needs because t is gone when this
    // function returns.
    sqlite3_bind_text(St, Index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
}

// Carries out one act on one row. It keeps references to the database, the row and the error text,
// so these must outlive it. The column list is appended to and not cleared, so each object serves
// a single run.
class TCellActRun {
public:
    TCellActRun(TSQLite3Database& DB, const TCellRow& Row, QString& Error) : db(DB), row(Row), error(Error) {}

    bool run(TCellAct Act, const QString& NewValue)
    {
        QStringList conds;
        // IS matches a NULL key value, where = would match no row. The numbered parameters let one
        // condition serve the SELECT and the write: keys a and b take ?1 and ?2, and the new value
        // of an edit takes ?3.
        for (int i = 0; i < row.Keys.size(); ++i)
            conds << QuoteIdent(row.Keys[i].Name) + QStringLiteral(" IS ?") + QString::number(i + 1);
        where = conds.join(QStringLiteral(" AND "));
        R = TableRef(row);
        // Both steps only read, so a refusal here leaves before a savepoint is opened. findRow
        // needs R and where, set just above.
        if (!readTextColumns() || !findRow()) return false;
        switch (Act) {
        case TCellAct::EditValue: {
            const int n = int(row.Keys.size());
            return write(QStringLiteral("UPDATE ") + R + QStringLiteral(" SET ") + QuoteIdent(row.Field) +
                             QStringLiteral(" = ?") + QString::number(n + 1) + QStringLiteral(" WHERE ") + where,
                         [&](sqlite3_stmt* st) {
                             bindValue(st, n + 1, NewValue, isText(row.Field));
                         });
        }
        case TCellAct::Remove:
            return write(QStringLiteral("DELETE FROM ") + R + QStringLiteral(" WHERE ") + where, {});
        case TCellAct::Duplicate: {
            // The values are copied inside the database from the stored row, not from the grid's
            // text, so types, blobs and full precision survive. Table columns absent from the
            // result are not listed and get their defaults.
            QStringList names, sources;
            for (const QString& c : row.Columns) {
                names << QuoteIdent(c);
                const bool newKey = row.Keys.size() == 1 && SameName(c, row.Keys[0].Name);
                sources << (newKey ? QStringLiteral("NULL") : QuoteIdent(c));
            }
            return write(QStringLiteral("INSERT INTO ") + R + QStringLiteral(" (") + names.join(QStringLiteral(", ")) +
                             QStringLiteral(") SELECT ") + sources.join(QStringLiteral(", ")) +
                             QStringLiteral(" FROM ") + R + QStringLiteral(" WHERE ") + where,
                         {});
        }
        }
        return false;
    }

private:
    bool fail(const QString& Text)
    {
        error = Text;
        return false;
    }
    bool dbFail() { return fail(QStringLiteral("DB Error: ") + QString::fromUtf8(sqlite3_errmsg(db.Handle()))); }
    // Records the error but still returns the object, so callers have to test both the pointer and
    // its handle.
    std::unique_ptr<TSQLite3Statement> prepare(const QString& SQL)
    {
        std::unique_ptr<TSQLite3Statement> st = db.Prepare(SQL);
        if (!st || !st->Handle()) fail(db.LastError().isEmpty() ? QStringLiteral("Could not prepare ") + SQL : db.LastError());
        return st;
    }
    bool isText(const QString& Col) const { return ContainsName(textColumns, Col); }

    bool readTextColumns()
    {
        auto st = prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?1, ?2)"));
        if (!st || !st->Handle()) return false;
        const QString schema = row.Schema.trimmed().isEmpty() ? QStringLiteral("main") : row.Schema.trimmed();
        st->BindText(1, row.Table);
        st->BindText(2, schema);
        int rc;
        while ((rc = st->Step()) == SQLITE_ROW)
            if (KvdSQLTemplates::ColumnAffinity(st->ColumnText(1)) == u"TEXT") textColumns << st->ColumnText(0);
        return rc == SQLITE_DONE || dbFail();
    }

    // Binds from position 1 in the order of row.Keys, the order in which run numbered the
    // condition.
    bool bindKeys(sqlite3_stmt* St)
    {
        for (int i = 0; i < row.Keys.size(); ++i)
            if (!KvdEditTrack::BindEditValue(St, i + 1, row.Keys[i].Value)) return dbFail();
        return true;
    }

    // The row the keys name: exactly one must answer.
    bool findRow()
    {
        auto st = prepare(QStringLiteral("SELECT 1 FROM ") + R + QStringLiteral(" WHERE ") + where);
        if (!st || !st->Handle() || !bindKeys(st->Handle())) return false;
        // Counts on past the second match, so that the message can give the real number of rows.
        qint64 n = 0;
        int rc;
        while ((rc = st->Step()) == SQLITE_ROW) ++n;
        if (rc != SQLITE_DONE) return dbFail();
        if (n == 0) return fail(QStringLiteral("Row not found by its key values - nothing changed."));
        if (n > 1)
            return fail(QStringLiteral("Key values matched ") + QString::number(n) +
                        QStringLiteral(" rows - nothing changed."));
        return true;
    }

    // A savepoint also works inside a transaction that is already open, where BEGIN would fail.
    // The statement lives in an inner block, so it is gone before the savepoint is released or
    // rolled back.
    bool write(const QString& SQL, const std::function<void(sqlite3_stmt*)>& BindMore)
    {
        if (!db.Execute(QStringLiteral("SAVEPOINT ") + kSavepoint)) return fail(db.LastError());
        bool ok = false;
        {
            auto st = prepare(SQL);
            if (st && st->Handle() && bindKeys(st->Handle())) {
                if (BindMore) BindMore(st->Handle());
                if (st->Step() != SQLITE_DONE) {
                    // Reads the message at once, before the rollback calls can replace it on the
                    // connection.
                    dbFail();
                } else if (const int changed = sqlite3_changes(db.Handle()); changed != 1) {
                    // sqlite3_changes leaves out rows changed by triggers and foreign key actions.
                    // A trigger that ignores the change gives 0, and the act is then undone.
                    fail(QStringLiteral("Changed ") + QString::number(changed) + QStringLiteral(" rows instead of 1"));
                } else {
                    ok = true;
                }
            }
        }
        if (ok) {
            // Releasing an outermost savepoint commits, which can still fail, for instance on a
            // deferred foreign key. Control then falls through to the rollback.
            if (db.Execute(QStringLiteral("RELEASE ") + kSavepoint)) return true;
            fail(db.LastError());
        }
        // ROLLBACK TO undoes the changes but leaves the savepoint open, so the RELEASE is needed
        // to close it. The error text set earlier is kept.
        db.Execute(QStringLiteral("ROLLBACK TO ") + kSavepoint);
        db.Execute(QStringLiteral("RELEASE ") + kSavepoint);
        return false;
    }

    TSQLite3Database& db;
    const TCellRow& row;
    QString& error;
    QString R, where;
    QStringList textColumns;
};
}  // namespace

bool RunCellAct(TSQLite3Database& DB, TCellAct Act, const TCellRow& Row, const QString& NewValue, QString& Error)
{
    Error.clear();
    if (!DB.IsOpen()) {
        Error = QStringLiteral("database is not connected.");
        return false;
    }
    // Without keys the condition would be empty and no single row could be named, so this is
    // settled before any SQL is built.
    if (Row.Keys.isEmpty() || Row.Table.isEmpty()) {
        Error = QStringLiteral("No key values for this row - nothing changed.");
        return false;
    }
    // Expressions and foreign columns have no Field; only the edit needs it, so deleting and
    // duplicating still work from such a cell.
    if (Act == TCellAct::EditValue && Row.Field.isEmpty()) {
        Error = QStringLiteral("The column is not one of the table - nothing changed.");
        return false;
    }
    if (Act == TCellAct::Duplicate && Row.Columns.isEmpty()) {
        Error = QStringLiteral("No columns of the table in the row - nothing changed.");
        return false;
    }
    TCellActRun run(DB, Row, Error);
    return run.run(Act, NewValue);
}

}  // namespace KvdCellSQL
