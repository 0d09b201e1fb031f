/*
 * Runs SQL for the screen or a file and works out which result cells can be traced to a table row.
 * RunQueryCommand refuses, classifies and asks, then takes either the script road or the row road.
 * On the row road a tap on the connection collects primary-key values while the rows are written;
 * afterwards the SQL and the texts of the views it names are scanned to see whether a table is
 * read exactly once. Progress handler and row tap are set by scope objects, so they are taken off
 * again on early returns too.
 */
#include "KvdQueryRun.h"
#include "KSqlLex.h"
#include "StdSQLite3Schema.h"
#include <QHash>
#include <QSet>
#include <sqlite3.h>


#include <QIODevice>
#include <QStringDecoder>

namespace {

// The ports' progress calls for the length of one run; the connection's own handler after it.
class TProgressScope {
public:
    TProgressScope(TSQLite3Database& db, const TQueryPorts& Ports) : fDb(db)
    {
        // With neither port given nothing is installed, and the destructor then leaves the
        // connection's own handler alone.
        if (!Ports.Progress && !Ports.Cancel) return;
        fInstalled = true;
        fPrevious = db.ProgressHandler();
        TBackupProgressCallback progress = Ports.Progress;
        std::function<bool()> cancel = Ports.Cancel;
        // without a cancel test the progress port is the handler itself
        if (!cancel) {
            db.SetProgressHandler(progress);
            return;
        }
        // The callbacks are captured by value, so the handler does not refer to Ports. Progress
        // runs first and may set c itself; the cancel test can set c but does not clear it, so a
        // stop asked for by progress stays.
        db.SetProgressHandler([progress, cancel](TSQLite3Database* s, qint64 d, qint64 t, bool& c) {
            if (progress) progress(s, d, t, c);
            if (cancel && cancel()) c = true;
        });
    }
    ~TProgressScope()
    {
        // The database may have been closed during the run, in which case there is no handler to
        // put back.
        if (fInstalled && fDb.IsOpen()) fDb.SetProgressHandler(fPrevious);
    }
    TProgressScope(const TProgressScope&) = delete;
    TProgressScope& operator=(const TProgressScope&) = delete;

private:
    TSQLite3Database& fDb;
    TBackupProgressCallback fPrevious;
    bool fInstalled = false;
};


// Hands each line of the text written to it to Line as soon as it is complete; CR, LF and
// CR LF end a line. Nothing of the text is kept beyond the line being written.
class TLineSink : public QIODevice {
public:
    // The view passed to Line points into the written block or into fPart, so it is valid for the
    // duration of the call; a receiver that keeps the line must copy it.
    explicit TLineSink(std::function<void(QByteArrayView)> Line) : fLine(std::move(Line))
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    // Counts the bytes as written, line breaks included; RowsThroughSink compares this number with
    // the cap.
    qint64 Total() const { return fTotal; }
    // The last line, when the text does not end with a line break.
    void Finish()
    {
        if (!fPart.isEmpty()) fLine(fPart);
        fPart.clear();
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* d, qint64 n) override
    {
        fTotal += n;
        qint64 i = 0;
        // Finishes a CR LF split between two writes. "a" CR followed by LF "b" gives the line "a"
        // in the first call; the second skips the LF and keeps "b" as the open line. Without the
        // flag an empty line would appear between them.
        if (fSkipLF && n > 0 && d[0] == '\n') i = 1;
        fSkipLF = false;
        qint64 start = i;
        for (; i < n; ++i) {
            const char c = d[i];
            if (c != '\r' && c != '\n') continue;
            // A line lying wholly in this block goes on without a copy; fPart is needed when its
            // start came with an earlier write.
            if (fPart.isEmpty()) {
                fLine(QByteArrayView(d + start, i - start));
            } else {
                fPart.append(d + start, i - start);
                fLine(fPart);
                fPart.resize(0);
            }
            if (c == '\r') {
                if (i + 1 < n) {
                    if (d[i + 1] == '\n') ++i;
                } else {
                    // The CR is the last byte of the block, so whether an LF belongs to it shows
                    // with the next write.
                    fSkipLF = true;
                }
            }
            start = i + 1;
        }
        // The unfinished rest is copied, because the caller's buffer need not outlive this call.
        if (start < n) fPart.append(d + start, n - start);
        return n;
    }

private:
    std::function<void(QByteArrayView)> fLine;
    QByteArray fPart;
    qint64 fTotal = 0;
    bool fSkipLF = false;
};

// Keeps the values of the result's primary-key columns as each row is written.
class TKeyTap {
public:
    TKeyTap(TResultKeys& Keys, int Offset) : fKeys(Keys), fOffset(Offset) {}
    void operator()(sqlite3_stmt* st)
    {
        // The key columns are determined at the first row, when a statement is at hand. A result
        // without rows therefore leaves the keys empty.
        if (!fDecided) decide(st);
        for (qsizetype k = 0; k < fCols.size(); ++k) {
            TResultKeyColumn& col = fKeys.Cols[k];
            const int c = fCols[k];
            // Integer keys are kept as bare 64-bit numbers as long as the column has held nothing
            // else. The first other value makes Append switch the column to full values, and later
            // integers then go there too.
            if (col.Values.isEmpty() && sqlite3_column_type(st, c) == SQLITE_INTEGER)
                col.Ints.append(sqlite3_column_int64(st, c));
            else
                col.Append(KvdEditTrack::ColumnEditValue(st, c));
        }
    }

private:
    void decide(sqlite3_stmt* st)
    {
        fDecided = true;
        sqlite3* h = sqlite3_db_handle(st);
        for (int c = 0, n = sqlite3_column_count(st); c < n; ++c) {
            const char* db = sqlite3_column_database_name(st, c);
            const char* table = sqlite3_column_table_name(st, c);
            const char* column = sqlite3_column_origin_name(st, c);
            int pk = 0;
            // Expressions have no origin and give null names, so they are skipped, as are columns
            // outside the primary key.
            if (!db || !table || !column ||
                sqlite3_table_column_metadata(h, db, table, column, nullptr, nullptr, nullptr, &pk, nullptr) !=
                    SQLITE_OK ||
                !pk)
                continue;
            fCols.append(c);
            TResultKeyColumn col;
            // With line numbers shown, result column 0 is the number, so statement column 0
            // becomes result column 1.
            col.Col = c + fOffset;
            fKeys.Cols.append(std::move(col));
        }
    }

    TResultKeys& fKeys;
    const int fOffset;
    bool fDecided = false;
    QList<int> fCols;   // statement columns kept, one per entry of fKeys.Cols
};

// The connection's row tap for the length of one run.
class TTapScope {
public:
    TTapScope(TSQLite3Database& db, std::function<void(sqlite3_stmt*)> Tap) : fDb(db)
    {
        db.SetResultRowTap(std::move(Tap));
    }
    // Sets an empty tap and does not restore an earlier one, so these scopes must not be nested on
    // one connection.
    ~TTapScope() { fDb.SetResultRowTap({}); }
    TTapScope(const TTapScope&) = delete;
    TTapScope& operator=(const TTapScope&) = delete;

private:
    TSQLite3Database& fDb;
};

QHash<QString, QStringList> ViewTexts(TSQLite3Database& db);
bool IsCompound(const QHash<QString, QStringList>& Views, const QString& SQL);
TTableReads TableReadsIn(const QHash<QString, QStringList>& Views, const QString& SQL);

// The screen's result CSV of SQL (NoLineBreaks, headers, QueryScreenCap) run by Run, which
// answers the length of its text or -1 for a failure; then the facts of the rows.
bool RowsThroughSink(TSQLite3Database& db, const QString& SQL, int LineNos, TQueryRows& Rows,
                     const TQueryPorts& Ports, const std::function<qint64()>& Run)
{
    // Cleared first, so a failed run does not leave the rows or keys of an earlier one.
    Rows = TQueryRows();
    TProgressScope scope(db, Ports);
    TResultKeys keys;
    qint64 total = 0;
    {
        TKeyTap tap(keys, LineNos >= 0 ? 1 : 0);
        // std::ref makes the callback work on this one object, whose column list must persist from
        // row to row. The tap is declared before its scope and so outlives the registration.
        TTapScope tapped(db, std::ref(tap));
        total = Run();
        if (total < 0) return false;
    }
    Rows.Cut = total >= QueryScreenCap;
    // Fetched before ViewTexts runs statements of its own on the same connection.
    QList<TColumnOrigin> origins = db.LastColumnOrigins();
    const QHash<QString, QStringList> views = ViewTexts(db);
    // In a compound query the arms share the result columns, so one origin per column would not
    // hold for all rows. Origins, keys and OneRead then stay empty.
    if (!IsCompound(views, SQL)) {
        // The blank origin stands for the line-number column and keeps this list in step with the
        // shifted key columns.
        if (LineNos >= 0) origins.prepend(TColumnOrigin());
        const TTableReads reads = TableReadsIn(views, SQL);
        for (const TColumnOrigin& o : origins) Rows.OneRead.append(!o.Table.isEmpty() && reads.ReadOnce(o.Table));
        Rows.Origins = std::move(origins);
        Rows.Keys = std::move(keys);
    }
    return true;
}

// Every view of every schema: its CREATE texts by folded name.
QHash<QString, QStringList> ViewTexts(TSQLite3Database& db)
{
    QHash<QString, QStringList> views;
    for (const QString& schema : SchemaNames(db)) {
        // Views in different schemas may share a name, so the texts are gathered in a list per
        // name.
        auto st = db.Prepare(QStringLiteral("SELECT name, sql FROM ") + QuoteIdent(schema, false, true) +
                             QStringLiteral(".sqlite_schema WHERE type='view'"));
        if (!st) continue;
        while (st->Step() == SQLITE_ROW) views[AsciiLower(st->ColumnText(0))].append(st->ColumnText(1));
    }
    return views;
}

// The table reads of one text and of everything it names, each reference followed anew.
class TReadScan {
public:
    TReadScan(const QHash<QString, QStringList>& Views, TTableReads& Out) : fViews(Views), fOut(Out) {}

    void scan(const QString& Text, const QHash<QString, QString>& OuterCtes)
    {
        // Views that each name the next one twice double the work per level: 1 + 2 + 4 up to 1024
        // is 2047 scans after eleven levels. Past either limit the result is marked Unsure, which
        // makes ReadOnce false for every table.
        if (++fScans > 2000 || fDepth >= 40) {
            fOut.Unsure = true;
            return;
        }
        ++fDepth;
        const TSqlText t(Text);
        const TSqlToks& s = t.Sig;
        // The copy lets a nested text see the outer definitions and hide them with its own,
        // without changing the caller's map.
        QHash<QString, QString> ctes = OuterCtes;
        QHash<int, int> skip;   // a definition's first token -> its last
        // All WITH clauses of the text are read before the walk, so that a reference can be
        // resolved when it is met.
        for (int i = 0; i < s.size(); ++i)
            if (s[i].is("WITH")) readCtes(t, i + 1, ctes, skip);
        struct TLevel {
            bool From = false;     // in a FROM list (its ON and USING parts too)
            bool Expect = false;   // the next name is a table item
        };
        // One entry per open bracket. This keeps the comma in ON f(x, y) from being taken for the
        // start of another table item.
        QList<TLevel> levels{TLevel()};
        for (int i = 0; i < s.size(); ++i) {
            // A definition's body is not counted where it stands but where its name is read:
            // unused it adds nothing, named twice it adds its tables twice.
            if (const auto it = skip.constFind(i); it != skip.constEnd()) {
                i = *it;
                continue;
            }
            const TSqlTok& tk = s[i];
            TLevel& L = levels.last();
            if (tk.isPunct(u'(')) {
                // a parenthesised FROM item: its join or its SELECT
                TLevel inner;
                // Where a table item is expected, the bracket may hold a join such as (a JOIN b),
                // so its first name counts. If it holds a SELECT, that word ends the expectation
                // again.
                inner.From = inner.Expect = L.Expect;
                L.Expect = false;
                levels.append(inner);
            } else if (tk.isPunct(u')')) {
                // A surplus closing bracket must not empty the list, since levels.last() needs an
                // entry.
                if (levels.size() > 1) levels.removeLast();
            } else if (tk.isPunct(u',')) {
                if (L.From) L.Expect = true;
            } else if (tk.is("FROM") || tk.is("JOIN")) {
                L.From = L.Expect = true;
            } else if (endsFromList(tk)) {
                L.From = L.Expect = false;
            } else if (L.Expect) {
                // Cleared with the first token, so an alias is not counted. In FROM a x, b JOIN a
                // the counts are a 2 and b 1, and x is passed over.
                L.Expect = false;
                if (!tk.isName()) continue;
                int n = i;
                // For schema.table the walk moves to the table's name; the schema is dropped, so
                // tables of the same name in two schemas share one count.
                if (n + 2 < s.size() && s[n + 1].isPunct(u'.') && s[n + 2].isName()) n += 2;
                // A name followed by a bracket is a table-valued function such as json_each. It is
                // not counted, but its arguments are still walked for subqueries.
                const bool function = n + 1 < s.size() && s[n + 1].isPunct(u'(');
                const QString name = AsciiLower(s[n].Value);
                i = n;
                if (!function) read(name, ctes);
            }
        }
        --fDepth;
    }

private:
    static bool endsFromList(const TSqlTok& t)
    {
        for (const char* w : {"WHERE", "GROUP", "HAVING", "WINDOW", "ORDER", "LIMIT", "UNION", "EXCEPT", "INTERSECT",
                              "SELECT", "VALUES", "RETURNING"})
            if (t.is(w)) return true;
        return false;
    }

    // The definitions after WITH [RECURSIVE]: name [(columns)] AS [NOT] [MATERIALIZED] (body).
    static void readCtes(const TSqlText& t, int j, QHash<QString, QString>& Ctes, QHash<int, int>& Skip)
    {
        const TSqlToks& s = t.Sig;
        if (j < s.size() && s[j].is("RECURSIVE")) ++j;
        while (j < s.size() && s[j].isName()) {
            const int at = j;
            const QString name = AsciiLower(s[j].Value);
            ++j;
            if (j < s.size() && s[j].isPunct(u'(')) {
                j = t.matchParen(j);
                // On malformed or unfinished SQL the reading stops, and the definitions found up
                // to there stay in the map.
                if (j < 0) return;
                ++j;
            }
            if (j >= s.size() || !s[j].is("AS")) return;
            ++j;
            if (j < s.size() && s[j].is("NOT")) ++j;
            if (j < s.size() && s[j].is("MATERIALIZED")) ++j;
            if (j >= s.size() || !s[j].isPunct(u'(')) return;
            const int close = t.matchParen(j);
            if (close < 0) return;
            // The body is stored without its brackets, so scan can treat it like a statement of
            // its own.
            Ctes.insert(name, t.rawSpan(j + 1, close - 1));
            Skip.insert(at, close);
            j = close + 1;
            if (j >= s.size() || !s[j].isPunct(u',')) return;
            ++j;
        }
    }

    void read(const QString& Name, const QHash<QString, QString>& Ctes)
    {
        // The expression is looked up beside the view and preferred below, because a WITH name
        // hides a view of the same name. A name that is neither counts as a table.
        const auto cte = Ctes.constFind(Name);
        const auto view = fViews.constFind(Name);
        if (cte == Ctes.constEnd() && view == fViews.constEnd()) {
            ++fOut.Count[Name];
            return;
        }
        // a name met again inside its own expansion is a recursion
        if (fFollowing.contains(Name)) {
            fOut.Unsure = true;
            return;
        }
        // Holds the names being expanded at the moment, not those ever seen: a view used twice
        // side by side must be followed twice to count its tables twice.
        fFollowing.append(Name);
        if (cte != Ctes.constEnd())
            scan(*cte, Ctes);
        else
            for (const QString& sql : *view) scan(sql, {});
        fFollowing.removeLast();
    }

    const QHash<QString, QStringList>& fViews;
    TTableReads& fOut;
    QStringList fFollowing;
    int fScans = 0, fDepth = 0;
};
}  // namespace

QStringList SchemaNames(TSQLite3Database& db)
{
    QStringList schemas;
    // Column 1 of database_list is the schema name; attached databases are listed along with main
    // and temp.
    if (auto st = db.Prepare(QStringLiteral("PRAGMA database_list")))
        while (st->Step() == SQLITE_ROW) schemas.append(st->ColumnText(1));
    return schemas;
}

std::optional<TEditValue> TResultKeys::Value(int Col, qsizetype Row) const
{
    for (const TResultKeyColumn& c : Cols)
        if (c.Col == Col) return c.At(Row);
    return std::nullopt;
}

void TResultKeyColumn::Append(const TEditValue& V)
{
    // Moves the integers over in row order before adding V, so that an index still means the row:
    // 1 and 2 followed by a NULL become three values. Assigning an empty list then releases the
    // integers' storage.
    if (Values.isEmpty()) {
        Values.reserve(Ints.size() + 1);
        for (qint64 i : Ints) Values.append(TEditValue{TEditValue::evInteger, i, 0, {}});
        Ints = QList<qint64>();
    }
    Values.append(V);
}

std::optional<TEditValue> TResultKeyColumn::At(qsizetype Row) const
{
    // A column is held either in Values or in Ints. A row outside the stored range gives no value.
    if (!Values.isEmpty()) return Row >= 0 && Row < Values.size() ? std::optional(Values[Row]) : std::nullopt;
    if (Row < 0 || Row >= Ints.size()) return std::nullopt;
    return TEditValue{TEditValue::evInteger, Ints[Row], 0, {}};
}

bool TTableReads::ReadOnce(const QString& Table) const
{
    // A table that was not met has the count 0 and is not read once either.
    return !Unsure && Count.value(AsciiLower(Table)) == 1;
}

TTableReads TableReadsOf(TSQLite3Database& db, const QString& SQL)
{
    return TableReadsIn(ViewTexts(db), SQL);
}

bool IsCompoundQuery(TSQLite3Database& db, const QString& SQL)
{
    return IsCompound(ViewTexts(db), SQL);
}

namespace {
TTableReads TableReadsIn(const QHash<QString, QStringList>& Views, const QString& SQL)
{
    TTableReads r;
    TReadScan(Views, r).scan(SQL, {});
    return r;
}

bool IsCompound(const QHash<QString, QStringList>& views, const QString& SQL)
{
    QStringList pending{SQL};
    // Each view is searched once, which also ends the loop when views refer to each other.
    QSet<QString> seen;
    while (!pending.isEmpty()) {
        const QString text = pending.takeLast();
        for (const TSqlTok& t : SqlLex(text)) {
            // The operator counts at any depth, also inside a subquery or a WITH body.
            if (t.is("UNION") || t.is("INTERSECT") || t.is("EXCEPT")) return true;
            // Any name that matches a view is followed, even if it is a column here. This can
            // class a plain query as compound, and its rows then come without origins and keys.
            if (!t.isName()) continue;
            const QString name = AsciiLower(t.Value);
            const auto it = views.constFind(name);
            if (it == views.constEnd() || seen.contains(name)) continue;
            seen.insert(name);
            pending.append(*it);
        }
    }
    return false;
}
}  // namespace

bool QueryRowsToLines(TSQLite3Database& db, const QString& SQL, int LineNos, TQueryRows& Rows,
                      const TQueryPorts& Ports)
{
    // Stateless decoding keeps a broken sequence at the end of one line from affecting the next;
    // the other flag keeps a byte-order mark at a line's start as a character of the data.
    QStringDecoder utf8(QStringConverter::Utf8,
                        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    TStringList lines;
    const bool ok = RowsThroughSink(db, SQL, LineNos, Rows, Ports, [&]() -> qint64 {
        TLineSink sink([&](QByteArrayView l) { lines.Add(utf8.decode(l)); });
        if (!db.QueryToCSVStream(sink, SQL, true, false, int(QueryScreenCap), LineNos, false)) return -1;
        sink.Finish();
        return sink.Total();
    });
    if (ok) Rows.Lines = std::move(lines);
    return ok;
}

bool QueryRowsToCells(TSQLite3Database& db, const QString& SQL, int LineNos, TQueryRows& Rows,
                      const TQueryPorts& Ports)
{
    // each row straight into its block, as its line would be read back
    TGridRows cells;
    const bool ok = RowsThroughSink(db, SQL, LineNos, Rows, Ports, [&]() -> qint64 {
        qint64 bytes = 0;
        // The byte count takes the place of the sink's total, so the test against the cap works
        // the same for cells and lines.
        return db.QueryToCSVCells(cells, bytes, SQL, int(QueryScreenCap), LineNos, false) ? bytes : -1;
    });
    if (ok) Rows.Cells = std::move(cells);
    return ok;
}

bool QueryToFile(TSQLite3Database& db, QIODevice& Out, const TQueryFileJob& Job, const TQueryPorts& Ports)
{
    TProgressScope scope(db, Ports);
    switch (Job.Tag) {
    case 1: return db.QueryToXMLStream(Out, Job.SQL, 0, true);
    case 2: return db.QueryToJSONStream(Out, Job.SQL, 0, true);
    case 3:
    case 4:
    case 5: {
        const TSQLiteExportOperation op = Job.Tag == 3 ? seoINSERT : Job.Tag == 4 ? seoREPLACE : seoUPDATE;
        return db.QueryToSQLStream(Out, Job.SQL, op, Job.Dialect, Job.Table, Job.BatchSize, 0);
    }
    // Unlike the screen calls, this passes 0 in the place of the cap and -1 for the line numbers,
    // which means none.
    default: return db.QueryToCSVStream(Out, Job.SQL, false, false, 0, -1, true);
    }
}

TQueryFileGate QueryFileGate(TSQLite3Database& db, const QString& SQL, const TQueryAsk& Ask, QString& Error)
{
    const QString q = SQL.trimmed();
    Error = SQLNulError(q);
    if (Error.isEmpty()) Error = OneRowQueryRefusal(q);
    if (!Error.isEmpty()) return TQueryFileGate::Refused;
    {
        // The block ends the statement's life before the question is asked, so none is left open
        // while the user decides.
        const std::unique_ptr<TSQLite3Statement> st = db.Prepare(q);
        if (!st) {
            // A text without a statement, such as a lone comment, prepares to nothing and leaves
            // no error message.
            Error = db.LastError().isEmpty() ? QStringLiteral("No Query.") : db.LastError();
            return TQueryFileGate::Refused;
        }
        // SQLite itself judges whether the prepared statement writes, so a reading query goes on
        // without a question whatever words it contains.
        if (sqlite3_stmt_readonly(st->Handle())) return TQueryFileGate::Go;
    }
    const QString message = WritingStatementMessage(q);
    if (Ask && Ask(QStringLiteral("WARNING: "), QueryConfirmText(message), 30)) return TQueryFileGate::Go;
    return TQueryFileGate::Declined;
}

bool IsReadingStatement(TSQLite3Database& db, const QString& SQL)
{
    // Preparing compiles the first statement alone, so a text with a second one is turned down; a
    // write behind a SELECT would go unnoticed.
    if (SQL.trimmed().isEmpty() || !TailAfterFirstStatement(SQL).isEmpty()) return false;
    const std::unique_ptr<TSQLite3Statement> st = db.Prepare(SQL);
    return st && sqlite3_stmt_readonly(st->Handle());
}

bool ExecuteQueryScript(TSQLite3Database& db, const QString& SQL, const TQueryPorts& Ports)
{
    TProgressScope scope(db, Ports);
    return db.ExecuteList(SQL);
}

TQueryOutcome RunQueryCommand(TSQLite3Database& db, const QString& Prefix, const QString& Q, bool SkipHist,
                              int LineNos, const TQueryPorts& Ports)
{
    TQueryOutcome o;
    QString q = Q.trimmed();
    const QString p = EffectivePrefix(Prefix, q);
    // A prefix settles the road: EXPLAIN returns rows and does not carry out the statement behind
    // it. "EXPLAIN " with DROP TABLE t therefore runs as a row query and asks nothing.
    bool isRowQuery = !p.isEmpty(), isSchemaChange = false;
    // a text that cannot run as written is refused before the question
    if (!q.isEmpty()) {
        const TQueryKind kind = QueryKindOf(q);
        const bool rows = !p.isEmpty() || (kind.IsRowQuery && !kind.IsSchemaChange);
        QString refusal = SQLNulError(q);
        if (refusal.isEmpty() && rows) refusal = OneRowQueryRefusal(q);
        if (!refusal.isEmpty()) {
            // Notice is called once on each path: here for a refused text, or below after the
            // question has been answered.
            if (Ports.Notice) Ports.Notice();
            o.Road = rows ? TQueryRoad::Rows : TQueryRoad::Execute;
            o.Error = refusal;
            return o;
        }
    }
    // A refusal empties q, so the test below returns with Refused set and Ran still empty.
    if (!q.isEmpty() && p.isEmpty() && !CheckQueryKind(q, isRowQuery, isSchemaChange, true, SkipHist, Ports.Ask))
        o.Refused = true;
    if (Ports.Notice) Ports.Notice();
    if (q.isEmpty()) return o;
    o.IsSchemaChange = isSchemaChange;
    o.Ran = p + q;
    // A schema change goes to the script road even if it is also marked as a row query. The prefix
    // is empty on this road, so q and Ran are the same text.
    if (!isRowQuery || isSchemaChange) {
        o.Road = TQueryRoad::Execute;
        o.Ok = ExecuteQueryScript(db, q, Ports);
    } else {
        o.Road = TQueryRoad::Rows;
        o.Ok = QueryRowsToCells(db, o.Ran, LineNos, o.Rows, Ports);
    }
    if (!o.Ok) o.Error = db.LastError();
    return o;
}
