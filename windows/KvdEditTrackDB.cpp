// The value editor on the connection: the load of a table's rows and the commit of the changes.
#include "KSqlLex.h"
#include "KvdEditTrack.h"
#include "KvdSQLTemplates.h"
#include "StdSQLite3.h"
#include "StdSQLite3ExportEngine.h"
#include "StdSQLite3Schema.h"
#include "StdToolsText.h"

#include <QHash>
#include <QStringBuilder>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>

namespace {

// A load stops once its estimated CSV size reaches this many bytes (8 * 1024 * 1024). The test
// comes after a row is stored whole, so the row that crosses the limit stays in the result.
constexpr qint64 kEditMemLimit = 8388608;
// The name is joined unquoted into SAVEPOINT, ROLLBACK TO and RELEASE, so it has to remain a plain
// identifier.
const QString kSavepoint = QStringLiteral("lodestaff_edit");

// sqlite3_errmsg describes the latest call on the connection, so take this text before another
// call on the same handle replaces it.
QString dbError(TSQLite3Database& db)
{
    const char* m = db.Handle() ? sqlite3_errmsg(db.Handle()) : "";
    return QStringLiteral("DB Error: ") + QString::fromUtf8(m ? m : "");
}

// What SQLite left after the first statement, unless only blanks and comments.
QString statementTail(TSQLite3Statement& St, const QString& SQL)
{
    // sqlite3_sql gives the text of the one statement that was compiled, so its length is where
    // the rest starts. That length counts UTF-8 bytes, hence the cut is made in the UTF-8 form and
    // not in the QString. For "SELECT a FROM t WHERE 1; DROP TABLE t" it is 24, and the rest is
    // "DROP TABLE t".
    const char* used = sqlite3_sql(St.Handle());
    const QByteArray all = SQL.toUtf8();
    const qsizetype n = used ? qsizetype(std::strlen(used)) : 0;
    if (n >= all.size()) return QString();
    const QString rest = QString::fromUtf8(all.mid(n));
    // Stray semicolons are passed over, so a clause ending in ";;" leaves no tail. The first token
    // of another kind returns the whole rest, its comments included.
    for (const TSqlTok& t : SqlLex(rest))
        if (!t.isBlankOrComment() && !t.isPunct(u';')) return rest.trimmed();
    return QString();
}

// Replaces one character by one, so the length stays the same and "\r\n" becomes two blanks.
void blankLineBreaks(QString& s)
{
    for (QChar& c : s)
        if (c == u'\r' || c == u'\n') c = u' ';
}

// ASCII text into Dst; Dst's own room is reused when no one else holds it.
void setAsciiText(QString& Dst, const char* P, int N)
{
    // Resizing a shared string would first copy its old characters, which are about to be
    // overwritten. Starting from an empty string avoids that copy.
    if (!Dst.isDetached()) Dst = QString();
    Dst.resize(N);
    char16_t* d = reinterpret_cast<char16_t*>(Dst.data());
    for (int i = 0; i < N; ++i) d[i] = char16_t(static_cast<unsigned char>(P[i]));
}

// The cell texts of one load, exact, and the bytes the result CSV takes.
struct TShownTexts {
    QString Null = QString::fromUtf8(ResultNullText);  // the NULL text
    const QString Blob = QStringLiteral("[Blob]");
    // An estimate kept while reading: into() adds the cell's share, and the loader adds the
    // separators and line ends.
    qint64 Bytes = 0;

    // Blanked once here, so a NULL cell can report no line break without being scanned.
    TShownTexts() { blankLineBreaks(Null); }

    // Column c of the current row, of SQLite type Type, into Dst; with Item, what the text
    // leaves out of the value goes there too. True when the text holds a line break.
    bool into(QString& Dst, sqlite3_stmt* St, int c, int Type, TEditFieldItem* Item = nullptr)
    {
        qint64 bytes = 0;
        bool breaks = false;
        if (Item) {
            // An item reused from a previous load may still hold the bytes of another value.
            if (!Item->oldBytes.isEmpty()) Item->oldBytes.clear();
            // The text of a REAL may be rounded, so the double itself is kept beside it.
            Item->oldReal = Type == SQLITE_FLOAT ? sqlite3_column_double(St, c) : 0;
        }
        switch (Type) {
        case SQLITE_NULL:
            Dst = Null;
            bytes = ResultNullText.size();
            break;
        case SQLITE_BLOB:
            Dst = Blob;
            bytes = 6;
            if (Item) {
                const void* p = sqlite3_column_blob(St, c);
                // SQLite returns a null pointer for a blob of zero length. The "" then gives an
                // empty array rather than a null one.
                Item->oldBytes = QByteArray(p ? static_cast<const char*>(p) : "", sqlite3_column_bytes(St, c));
            }
            break;
        case SQLITE_INTEGER: {
            // The longest 64-bit value, -9223372036854775808, takes 20 characters. to_chars writes
            // no terminator, so the length comes from the returned end.
            char buf[24];
            const auto end = std::to_chars(buf, buf + sizeof buf, sqlite3_column_int64(St, c)).ptr;
            setAsciiText(Dst, buf, int(end - buf));
            bytes = end - buf;
            break;
        }
        default: {
            // The text call has to come before sqlite3_column_bytes: it converts the value to
            // UTF-8, and the byte count then refers to that form.
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(St, c));
            const int n = p ? sqlite3_column_bytes(St, c) : 0;
            bytes = n;
            // A text counts as quoted when it is longer than 64 bytes or holds a quote or a comma,
            // and an inner quote counts twice. For a"b,c the 5 bytes become 6 for the doubled
            // quote and 8 with the enclosing pair.
            bool ascii = true, quoted = n > 64;
            for (int i = 0; i < n; ++i) {
                const char ch = p[i];
                if (ch == '"') ++bytes;
                quoted = quoted || ch == '"' || ch == ',';
                breaks = breaks || ch == '\r' || ch == '\n';
                ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
            }
            if (quoted && Type == SQLITE_TEXT) bytes += 2;
            if (ascii) {
                setAsciiText(Dst, p ? p : "", n);
            } else {
                Dst = QString::fromUtf8(p, n);
                // bytes a text cannot hold are kept as read
                if (Item && Type == SQLITE_TEXT && !QUtf8StringView(p, n).isValidUtf8()) Item->oldBytes = QByteArray(p, n);
            }
            break;
        }
        }
        if (Item) {
            static constexpr TEditValue::TKind kinds[] = {TEditValue::evNull, TEditValue::evInteger, TEditValue::evReal,
                                                          TEditValue::evText, TEditValue::evBlob, TEditValue::evNull};
            // The table is indexed by SQLite's type codes, INTEGER 1 to NULL 5, so its order must
            // follow them. Entry 0 is a filler, and a code outside the range is read as NULL.
            Item->oldKind = kinds[Type >= SQLITE_INTEGER && Type <= SQLITE_NULL ? Type : SQLITE_NULL];
            Item->oldIsNull = Type == SQLITE_NULL;
        }
        Bytes += bytes;
        return breaks;
    }
};

// A key value as SQLite holds it; text as UTF-8 whatever the database's encoding.
TEditValue keyValue(sqlite3_stmt* st, int c, int Type)
{
    TEditValue v;
    switch (Type) {
    case SQLITE_INTEGER:
        v.Kind = TEditValue::evInteger;
        v.Int = sqlite3_column_int64(st, c);
        break;
    case SQLITE_FLOAT:
        v.Kind = TEditValue::evReal;
        v.Real = sqlite3_column_double(st, c);
        break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        const bool text = Type == SQLITE_TEXT;
        v.Kind = text ? TEditValue::evText : TEditValue::evBlob;
        const void* p = text ? static_cast<const void*>(sqlite3_column_text(st, c)) : sqlite3_column_blob(st, c);
        // The bytes are copied, because SQLite's pointer is good only until the next step or
        // conversion of the column.
        v.Bytes = QByteArray(p ? static_cast<const char*>(p) : "", sqlite3_column_bytes(st, c));
        break;
    }
    default: break;
    }
    return v;
}

struct TColumnInfo {
    QString Name, Type, Dflt;
    bool NotNull = false, DfltNull = true;
    int Pk = 0;
};

bool readTableInfo(TSQLite3Database& db, const QString& Table, const QString& Schema, QList<TColumnInfo>& Cols)
{
    const std::unique_ptr<TSQLite3Statement> st = db.Prepare(
        QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1, ?2) ORDER BY cid"));
    if (!st) return false;
    st->BindText(1, Table);
    st->BindText(2, Schema);
    int rc;
    while ((rc = st->Step()) == SQLITE_ROW) {
        TColumnInfo c;
        c.Name = st->ColumnText(0);
        c.Type = st->ColumnText(1);
        c.NotNull = st->ColumnInt64(2) > 0;
        c.DfltNull = st->ColumnType(3) == SQLITE_NULL;
        c.Dflt = st->ColumnText(3);
        c.Pk = int(st->ColumnInt64(4));
        Cols.append(c);
    }
    return rc == SQLITE_DONE;
}

// Both flags stay false when the query fails or finds no such table, so the caller then treats it
// as having no rowids.
struct TTableKind {
    bool RowidTable = false;  // an ordinary table with rowids
    bool KeyIndex = false;    // its primary key has an index of its own (not the rowid)
};

TTableKind readTableKind(TSQLite3Database& db, const QString& Table, const QString& Schema)
{
    TTableKind k;
    const std::unique_ptr<TSQLite3Statement> st = db.Prepare(QStringLiteral(
        "SELECT type = 'table' AND NOT wr, EXISTS (SELECT 1 FROM pragma_index_list(?1, ?2) WHERE origin = 'pk')"
        " FROM pragma_table_list WHERE name = ?1 COLLATE NOCASE AND schema = ?2 COLLATE NOCASE"));
    if (!st) return k;
    st->BindText(1, Table);
    st->BindText(2, Schema);
    if (st->Step() == SQLITE_ROW) {
        k.RowidTable = st->ColumnInt64(0) != 0;
        k.KeyIndex = st->ColumnInt64(1) != 0;
    }
    return k;
}

// The first name of the rowid that no column takes; empty when all three are taken.
QString rowidName(const QList<TColumnInfo>& Cols)
{
    // A real column of one of these names hides the rowid alias. With a column "rowid" in the
    // table the result is "_rowid_".
    for (const char* name : {"rowid", "_rowid_", "oid"}) {
        const QString n = QString::fromLatin1(name);
        if (std::none_of(Cols.begin(), Cols.end(), [&](const TColumnInfo& c) { return SameName(c.Name, n); })) return n;
    }
    return QString();
}

bool bindValue(TSQLite3Statement& St, int i, const TEditValue& v)
{
    return KvdEditTrack::BindEditValue(St.Handle(), i, v);
}

// The first keyword of a statement, comments skipped, upper-cased.
QString firstKeyword(const QString& SQL)
{
    // A statement that starts with something other than a word, such as a parenthesis, gives an
    // empty string.
    for (const TSqlTok& t : SqlLex(SQL)) {
        if (t.isBlankOrComment()) continue;
        return t.Kind == TSqlTokKind::Word ? t.Value.toUpper() : QString();
    }
    return QString();
}

// Covers the verbs that open a transaction or savepoint as well as those that end one. The
// comparison is case-sensitive and relies on firstKeyword's upper-casing.
bool endsTransaction(const QString& Verb)
{
    static const QStringList verbs{QStringLiteral("BEGIN"),    QStringLiteral("COMMIT"),
                                   QStringLiteral("END"),      QStringLiteral("ROLLBACK"),
                                   QStringLiteral("SAVEPOINT"), QStringLiteral("RELEASE")};
    return verbs.contains(Verb);
}

// At stays -1 for a statement of the box's own text, which is then in Shown. A statement of the
// plan has At and Size, and the report cuts its text out of the built script.
struct TItemOutcome {
    QString Shown;  // the statement's text, or where it stands in the built script
    qsizetype At = -1, Size = 0;
    QString Error;  // empty: succeeded
};

}  // namespace

// Answers true without asking when no table is loaded or the box is blank, as nothing can be lost
// then. With no Ask port the reload is refused. edt is the loaded table and cur the one to load
// next; LoadEditValues resets edt, so the question has to come first.
bool ConfirmEditReload(const TEditorTrack& Track, const QString& BoxText, const TEditPorts& Ports)
{
    if (Track.edt.Table.isEmpty() || BoxText.trimmed().isEmpty()) return true;
    if (!Ports.Ask) return false;
    return Ports.Ask(QStringLiteral("Refreshing Editor values"),
                     QStringLiteral("There uncommitted changes to table \"") + Track.edt.Table +
                         QStringLiteral("\".\rDiscard it and continue loading new values for \"") + Track.cur.Table +
                         QStringLiteral("\" now?"),
                     30);
}

// Reads the table's columns and key, builds the key and edit fields from them, then runs one
// SELECT over both and fills the fields' records and the grid cells side by side. Record i of a
// field belongs to grid row i + 1, since row 0 is the header. A failed load leaves Track without
// fields and the result without cells.
TEditLoadResult LoadEditValues(TSQLite3Database& db, TEditorTrack& Track, const QString& Where,
                               const QString& DefaultWhere, const TEditPorts& Ports, QList<QStringList> Room)
{
    TEditLoadResult r;
    // The previous load's fields: a reload writes into their lists and the cells' room.
    TEditFieldSpecs spareKeys = std::move(Track.KeyFields), spareEdits = std::move(Track.EditFields);
    // Room is handed over by position and not by column name, so the moved records hold stale
    // values until item() and into() overwrite them. oldKeys is emptied because it is filled by
    // appending.
    auto withRoom = [](TEditFieldSpec& f, TEditFieldSpecs& Spare, qsizetype i) {
        if (i >= Spare.size()) return;
        f.Recs = std::move(Spare[i].Recs);
        f.oldKeys = std::move(Spare[i].oldKeys);
        f.oldKeys.clear();
    };
    Track.KeyFields.clear();
    Track.EditFields.clear();
    Track.edt = {};
    // Tested after the fields are cleared, so the old table's fields do not outlive a refused
    // load.
    if (db.IsBusy()) {
        r.Status = QStringLiteral("Error: Busy executing a prior Query...");
        return r;
    }
    if (Track.cur.Table.isEmpty()) {
        r.Status = QStringLiteral("Error: This is not an Editable Table.");
        return r;
    }
    const QString table = Track.cur.Table;
    const QString schemaName = Track.cur.Schema.trimmed().isEmpty() ? QStringLiteral("main") : Track.cur.Schema.trimmed();
    const QString quoted = QuoteIdent(table);
    // What stands before the table name. This needs QualifiedName to end in exactly the text
    // QuoteIdent gives, because that many characters are cut off.
    const QString prefix = KvdSQLTemplates::QualifiedName(Track.cur.Schema, table).chopped(quoted.size());

    // The status text is composed before the call, so db.LastError() in the argument is read
    // first. Where and Invalid in the result survive.
    auto fail = [&](const QString& Status) {
        Track.KeyFields.clear();
        Track.EditFields.clear();
        Track.edt = {};
        r.Cells.clear();
        r.Status = Status;
        return r;
    };

    QList<TColumnInfo> cols;
    const bool infoOk = readTableInfo(db, table, schemaName, cols);
    QList<TColumnInfo> keys;
    for (const TColumnInfo& c : cols)
        if (c.Pk > 0) keys.append(c);
    // Key order may differ from column order: for PRIMARY KEY(b, a) column b has Pk 1 and comes
    // first, even if a is declared before it.
    std::sort(keys.begin(), keys.end(), [](const TColumnInfo& a, const TColumnInfo& b) { return a.Pk < b.Pk; });
    const TTableKind kind = readTableKind(db, table, schemaName);
    // a key of one INTEGER column with no index of its own is the rowid: SQLite assigns it
    const bool rowidKey = kind.RowidTable && keys.size() == 1 && !kind.KeyIndex;
    const bool pseudoKey = !infoOk || keys.isEmpty();
    // Without a declared key the rowid serves as one, under a name no column hides. For a view or
    // the like, a probe has to show that the name can be read and yields a value.
    if (pseudoKey) {
        keys.clear();
        TColumnInfo k;
        k.Name = rowidName(cols);
        k.Type = QStringLiteral("INTEGER");
        // a table of rowids has one however many rows it holds; anything else shows one
        QString v, error;
        bool found = kind.RowidTable;
        if (!found && !k.Name.isEmpty()) {
            found = db.QuerySingleValue(v, QStringLiteral("SELECT ") + k.Name + QStringLiteral(" FROM ") + prefix +
                                               quoted + QStringLiteral(" LIMIT 1;"));
            if (!found) error = db.LastError();
            found = found && !v.isEmpty();
        }
        if (!found || k.Name.isEmpty()) return fail(QStringLiteral("Error: Could not read Table schema: ") + error);
        keys.append(k);
    }
    if (cols.isEmpty()) return fail(QStringLiteral("Error: Could not read Table schema: ") + db.LastError());
    if (Ports.Status) Ports.Status(QStringLiteral("Loading Editor values..."));

    // Set only now that the schema is known; ConfirmEditReload takes a non-empty edt.Table as a
    // sign of loaded values.
    Track.edt = {prefix, quoted};
    bool dropKeys = false;
    for (const TColumnInfo& c : keys) {
        TEditFieldSpec f = KvdEditTrack::MakeEditField(c.Name, c.Type, true, true, QString(), true);
        f.isRowID = pseudoKey;
        f.ValDefault.clear();
        f.hasDefault = false;
        // With a key (a, b) where b has BLOB affinity, a alone could match several rows, so one
        // such column gives up the whole key.
        dropKeys = dropKeys || f.Affinity == QLatin1String("BLOB");
        // The current size is the position the field is about to take, so the room is fetched
        // before the append.
        withRoom(f, spareKeys, Track.KeyFields.size());
        Track.KeyFields.append(std::move(f));
    }
    // A key without one of its columns would address several rows at once.
    if (dropKeys) Track.KeyFields.clear();
    QStringList untyped;
    for (const TColumnInfo& c : cols) {
        TEditFieldSpec f = KvdEditTrack::MakeEditField(c.Name, c.Type, c.NotNull, c.Pk > 0, c.Dflt, c.DfltNull);
        // Collected before the BLOB test below skips columns, so that the message can name them.
        if (c.Type.trimmed().isEmpty()) untyped << c.Name;
        if (f.Affinity == QLatin1String("BLOB")) continue;
        if (rowidKey && c.Pk > 0) {
            // Inserting NULL into a rowid column makes SQLite assign the number.
            f.ValDefault = QStringLiteral("NULL");
            f.hasDefault = false;
        }
        withRoom(f, spareEdits, Track.EditFields.size());
        Track.EditFields.append(std::move(f));
    }
    if (Track.EditFields.isEmpty() && !untyped.isEmpty()) {
        r.Invalid = QStringLiteral("Columns without a declared type cannot be edited here: ") + untyped.join(QStringLiteral(", "));
        return fail(QStringLiteral("Error: ") + r.Invalid);
    }

    r.Where = Where.trimmed();
    if (r.Where.isEmpty()) r.Where = DefaultWhere;
    QStringList names;
    for (const TEditFieldSpec& f : Track.KeyFields) names.append(f.SafeName);
    for (const TEditFieldSpec& f : Track.EditFields) names.append(f.SafeName);
    // The condition is joined in as typed and comes last, so it may go on with ORDER BY or LIMIT.
    const QString sql = QStringLiteral("SELECT ") + names.join(u',') + QStringLiteral(" FROM ") + prefix + quoted +
                        QStringLiteral(" WHERE ") + r.Where;
    const std::unique_ptr<TSQLite3Statement> st = db.Prepare(sql);
    if (!st) return fail(QStringLiteral("Error loading Editor values: ") + db.LastError());
    // SQLite compiles one statement at a time, so a second one in the condition would be dropped
    // unnoticed. It is refused here instead.
    const QString tail = statementTail(*st, sql);
    if (!tail.isEmpty()) return fail(QStringLiteral("Error loading Editor values: DB Error: ") + tail);

    // The SELECT lists the keys first, so edit field c is result column nk + c. With one key and
    // three edit fields, the key is column 0 and the fields are columns 1 to 3.
    const int nk = int(Track.KeyFields.size());
    const int ne = int(Track.EditFields.size());
    r.Cells = std::move(Room);
    r.Cells.reserve(Track.Count() + 1);
    if (r.Cells.isEmpty()) r.Cells.append(QStringList());
    r.Cells.first() = KvdEditTrack::EditGridHeader(Track);
    // the lists' items of a previous load are written over, the rest appended
    auto item = [](TEditFieldSpec& f, qsizetype Row) -> TEditFieldItem& {
        // Appending fits only because rows are read in order: Row is then exactly the size of the
        // list.
        if (Row >= f.Recs.size()) return f.Recs.emplace_back();
        TEditFieldItem& it = f.Recs[Row];
        it.iChange = 0;
        // Also drops the second hold on the previous text, which the loader shares between
        // newValEdited and oldValinDB. Otherwise setAsciiText could not reuse its room.
        it.newValEdited = QString();
        return it;
    };
    sqlite3_stmt* h = st->Handle();
    TShownTexts shown;
    qsizetype rows = 0;
    // held over the whole read, so that each column call need not take it again
    sqlite3_mutex* lock = sqlite3_db_mutex(db.Handle());
    // The connection's mutex is recursive, so SQLite's own calls on this thread can still take it.
    // The loop down to the matching leave must have no return in it, or other threads would stay
    // locked out.
    sqlite3_mutex_enter(lock);
    int rc = st->Step();
    while (rc == SQLITE_ROW) {
        // grid row rows + 1: a row of the previous load keeps its room and, when the same, its label
        if (rows + 1 == r.Cells.size()) r.Cells.append(QStringList());
        QStringList& row = r.Cells[rows + 1];
        char label[24];
        const auto labelEnd = std::to_chars(label, label + sizeof label, rows + 1).ptr;
        const QLatin1StringView labelText(label, labelEnd - label);
        if (!row.isEmpty() && row.first() == labelText) {
            // Releases the old cells, which may share their text with the field items, before
            // those items are written below.
            row.resize(1);
        } else {
            row.clear();
            row.append(labelText);
        }
        row.reserve(ne + 1);
        for (int c = 0; c < ne; ++c) {
            TEditFieldItem& it = item(Track.EditFields[c], rows);
            // The type has to be read before the value: after a conversion such as column_text,
            // sqlite3_column_type is undefined.
            const int type = sqlite3_column_type(h, nk + c);
            const bool breaks = shown.into(it.oldValinDB, h, nk + c, type, &it);
            it.newValEdited = it.oldValinDB;
            // Only the grid gets the text prepared for display; the item keeps the exact one.
            row.append(breaks ? KvdEditTrack::EditShownText(it.oldValinDB) : it.oldValinDB);
        }
        for (int k = 0; k < nk; ++k) {
            TEditFieldSpec& f = Track.KeyFields[k];
            TEditFieldItem& it = item(f, rows);
            const int type = sqlite3_column_type(h, k);
            // No item is passed, as a key's exact value goes into oldKeys instead. That list grows
            // by one per row and so stays parallel to Recs.
            shown.into(it.oldValinDB, h, k, type);
            it.oldIsNull = type == SQLITE_NULL;
            f.oldKeys.append(keyValue(h, k, type));
        }
        ++rows;
        // For one key and three edit fields this adds 5: three separators between four cells and
        // two characters for the line end.
        shown.Bytes += nk + ne + 1;  // separators and the line end
        rc = st->Step();
        // Tested after the step, so the limit matters only if another row exists, and an error
        // code from the step is left as it is. A load cut short here counts as complete.
        if (rc == SQLITE_ROW && shown.Bytes >= kEditMemLimit) rc = SQLITE_DONE;
    }
    sqlite3_mutex_leave(lock);
    for (TEditFieldSpecs* fields : {&Track.KeyFields, &Track.EditFields})
        for (TEditFieldSpec& f : *fields) f.Recs.resize(rows);
    // Rows left over from a longer previous load are cut off, as are the records above.
    r.Cells.resize(rows + 1);
    if (rc != SQLITE_DONE) return fail(QStringLiteral("Error loading Editor values: ") + dbError(db));
    r.Ok = true;
    r.Status = QStringLiteral("Editor values loaded.");
    return r;
}

// Runs the changes in one savepoint. If the box still holds the generated script, the plan's
// statements run with bound values; otherwise the box's text is split and run as typed. Later
// statements still run after a failure, so one commit reports as many errors as it can, but a
// single failure undoes the whole.
TEditCommitResult CommitEditScript(TSQLite3Database& db, const TEditorTrack& Track, const QString& BoxText,
                                   const TEditPorts& Ports)
{
    TEditCommitResult r;
    QString built;
    QList<KvdEditTrack::TEditStatement> plan;
    if (Track.Editable()) plan = KvdEditTrack::EditCommitPlan(Track, &built);
    // The comparison is exact, so one edited character makes the whole box run as text.
    const bool asBuilt = Track.Editable() && BoxText == built;
    TSQLiteStatementArray texts;
    if (!asBuilt) {
        plan.clear();
        if (db.SQLReduceToStatements(BoxText, texts, true) <= 0) texts.clear();
    }
    const qsizetype count = asBuilt ? plan.size() : texts.size();
    // Returns before the savepoint is set, and without a reload or a notice.
    if (count == 0) {
        r.Status = QStringLiteral("No items to update...");
        return r;
    }
    r.Ran = true;

    QList<TItemOutcome> items;
    items.reserve(count);
    // Tells whether the savepoint below starts the transaction or nests in one already open. Only
    // in the first case may the rollback end the transaction.
    const bool wasAutocommit = db.Handle() && sqlite3_get_autocommit(db.Handle());
    const bool opened = db.Execute(QStringLiteral("SAVEPOINT ") + kSavepoint + u';');
    const QString openError = opened ? QString() : db.LastError();
    bool lost = false;  // the transaction ended under a statement
    // The error of a statement that changed N rows other than one; empty when it changed one.
    auto oneRow = [](qint64 N) {
        // For N = 0 the text is "Changed 0 rows instead of 1".
        return N == 1 ? QString() : QStringLiteral("Changed ") + QString::number(N) + QStringLiteral(" rows instead of 1");
    };
    QHash<QString, std::shared_ptr<TSQLite3Statement>> prepared;
    // A statement of the plan, prepared once per SQL text, with its values bound.
    auto runBound = [&](const KvdEditTrack::TEditStatement& s) {
        // A reference into the hash, so it must not be used after the remove() below.
        std::shared_ptr<TSQLite3Statement>& st = prepared[s.SQL];
        if (!st) st = db.Prepare(s.SQL);
        if (!st) {
            prepared.remove(s.SQL);
            return db.LastError();
        }
        // SQLite refuses to bind to a statement that was stepped and not reset, and old bindings
        // would otherwise survive a reset.
        sqlite3_reset(st->Handle());
        sqlite3_clear_bindings(st->Handle());
        bool bound = true;
        // Parameters count from 1, so Binds[0] goes to the first. After a failed bind the others
        // are skipped.
        for (int b = 0; b < s.Binds.size(); ++b) bound = bound && bindValue(*st, b + 1, s.Binds[b]);
        // SQLITE_MISUSE merely stands for "not run", so that a failed bind takes the error branch,
        // where dbError still finds the message of the bind.
        const int rc = bound ? st->Step() : SQLITE_MISUSE;
        QString error = rc != SQLITE_DONE && rc != SQLITE_ROW ? dbError(db) : oneRow(sqlite3_changes64(db.Handle()));
        sqlite3_reset(st->Handle());
        // an UPDATE and a DELETE find their row by its loaded values
        if (rc == SQLITE_DONE && sqlite3_changes64(db.Handle()) == 0 && !s.SQL.startsWith(QLatin1String("INSERT")))
            error += QStringLiteral(": the row changed since it was loaded");
        return error;
    };
    // A statement of the box's own text: one that writes must change exactly one row.
    auto runText = [&](const QString& SQL) {
        if (endsTransaction(firstKeyword(SQL)))
            return QStringLiteral("Not run: the changes are committed in one transaction.");
        bool writes = false;
        {
            // Prepared just to learn whether the statement writes. The block closes it again
            // before Execute runs the text.
            const std::unique_ptr<TSQLite3Statement> st = db.Prepare(SQL);
            if (!st) return db.LastError();
            writes = !sqlite3_stmt_readonly(st->Handle());
        }
        // a statement other than INSERT, UPDATE and DELETE leaves the count of the last one
        const sqlite3_int64 before = sqlite3_total_changes64(db.Handle());
        if (!db.Execute(SQL)) return db.LastError();
        if (!writes) return QString();
        // After an INSERT of one row, a CREATE TABLE still finds sqlite3_changes64 at 1. The
        // unchanged total gives it away, so it counts as 0 rows and fails.
        return oneRow(sqlite3_total_changes64(db.Handle()) == before ? 0 : sqlite3_changes64(db.Handle()));
    };
    for (qsizetype i = 0; i < count; ++i) {
        TItemOutcome o;
        if (asBuilt) {
            o.At = plan[i].ShownAt;
            o.Size = plan[i].ShownSize;
        } else {
            o.Shown = texts[i];
        }
        if (!opened) o.Error = openError;
        else if (lost) o.Error = QStringLiteral("Not run: the transaction was rolled back.");
        else o.Error = asBuilt ? runBound(plan[i]) : runText(o.Shown);
        // Autocommit being on again means SQLite has rolled back by itself, as a ROLLBACK conflict
        // clause does. The savepoint is gone, and a further statement would be committed on its
        // own, so the rest is not run.
        if (opened && !lost && sqlite3_get_autocommit(db.Handle())) {
            lost = true;
            if (o.Error.isEmpty()) o.Error = QStringLiteral("The transaction was rolled back.");
        }
        if (o.Error.isEmpty()) ++r.Succeeded;
        else ++r.Failed;
        items.append(std::move(o));
    }
    // Finalizes the cached statements before the savepoint is released or rolled back.
    prepared.clear();
    // ROLLBACK TO undoes the changes but leaves the savepoint standing, hence the RELEASE after
    // it. If this commit began the transaction and it is still open, a plain ROLLBACK ends it; a
    // transaction the caller had open is left open.
    auto rollBack = [&]() {
        if (sqlite3_get_autocommit(db.Handle())) return;
        db.Execute(QStringLiteral("ROLLBACK TO ") + kSavepoint + u';');
        db.Execute(QStringLiteral("RELEASE ") + kSavepoint + u';');
        if (wasAutocommit && !sqlite3_get_autocommit(db.Handle())) db.Execute(QStringLiteral("ROLLBACK;"));
    };
    if (opened && !lost) {
        if (r.Failed > 0) {
            rollBack();
        } else if (!db.Execute(QStringLiteral("RELEASE ") + kSavepoint + u';') ||
                   (wasAutocommit && !sqlite3_get_autocommit(db.Handle()))) {
            // Releasing the outermost savepoint is a COMMIT and can fail, for instance on a
            // deferred foreign key. The failure is reported as an item of its own.
            TItemOutcome o;
            o.Shown = QStringLiteral("RELEASE ") + kSavepoint + u';';
            o.Error = db.LastError();
            items.append(o);
            ++r.Failed;
            rollBack();
        }
    }
    // The rollback has also undone the statements that ran well, so none counts as succeeded.
    if (r.Failed > 0) r.Succeeded = 0;

    r.Status = CountStr(QStringLiteral("Error: One update failed and"), QStringLiteral("Error: %d updates failed and"),
                        QStringLiteral("Success -"), r.Failed, QString()) +
               u' ' +
               CountStr(QStringLiteral("one update"), QStringLiteral("%d updates"), QStringLiteral("no updates"),
                        r.Succeeded, QString()) +
               QStringLiteral(" succeeded");
    // The new box text holds the whole script, with a comment line above a failed item. Since
    // nothing was kept, it can be corrected and committed again as a whole.
    if (r.Failed > 0) {
        for (const TItemOutcome& o : items) {
            if (!o.Error.isEmpty()) r.BoxText += QStringLiteral("  -- Item failed: ") + o.Error + QStringLiteral("\r\n");
            r.BoxText += (o.At >= 0 ? QStringView(built).mid(o.At, o.Size) : QStringView(o.Shown)) %
                         QLatin1StringView("\r\n\r\n");
        }
    }
    // Called after success and failure alike, and before the notice.
    if (Ports.Reload) Ports.Reload();
    if (r.Failed > 0 && Ports.Notice)
        Ports.Notice(QStringLiteral("Error updating Table"),
                     QStringLiteral("There ") +
                         CountStr(QStringLiteral("was an Error"), QStringLiteral("were %d Errors"), QString(), r.Failed,
                                  QString()) +
                         QStringLiteral(" during the previous updates.\r\rThe errors and Queries are shown in the "
                                        "Editor's query box. You may:\r - Copy them to edit/execute elsewhere, \r"
                                        " - Edit/fix them inside the same Query box and try to commit again, or \r"
                                        " - Discard them by Refreshing the Editor."),
                     20);
    return r;
}

TEditValue KvdEditTrack::ColumnEditValue(sqlite3_stmt* St, int Col)
{
    return keyValue(St, Col, sqlite3_column_type(St, Col));
}

bool KvdEditTrack::BindEditValue(sqlite3_stmt* h, int i, const TEditValue& v)
{
    switch (v.Kind) {
    case TEditValue::evNull: return sqlite3_bind_null(h, i) == SQLITE_OK;
    case TEditValue::evInteger: return sqlite3_bind_int64(h, i, v.Int) == SQLITE_OK;
    case TEditValue::evReal: return sqlite3_bind_double(h, i, v.Real) == SQLITE_OK;
    case TEditValue::evText:
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so v need not outlive the call. An empty
        // array still has a non-null pointer and is bound as an empty text, not as NULL.
        return sqlite3_bind_text64(h, i, v.Bytes.constData(), sqlite3_uint64(v.Bytes.size()), SQLITE_TRANSIENT,
                                   SQLITE_UTF8) == SQLITE_OK;
    case TEditValue::evBlob:
        return sqlite3_bind_blob64(h, i, v.Bytes.constData(), sqlite3_uint64(v.Bytes.size()), SQLITE_TRANSIENT) ==
               SQLITE_OK;
    }
    return false;
}
