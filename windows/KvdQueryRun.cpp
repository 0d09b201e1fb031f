#include "KvdQueryRun.h"
#include "KSqlLex.h"
#include "StdSQLite3Schema.h"
#include <QHash>
#include <QSet>
#include <sqlite3.h>

#include "StdToolsGridFill.h"

#include <QIODevice>
#include <QStringDecoder>

namespace {

// The ports' progress calls for the length of one run; the connection's own handler after it.
class TProgressScope {
public:
    TProgressScope(TSQLite3Database& db, const TQueryPorts& Ports) : fDb(db)
    {
        if (!Ports.Progress && !Ports.Cancel) return;
        fInstalled = true;
        fPrevious = db.ProgressHandler();
        TBackupProgressCallback progress = Ports.Progress;
        std::function<bool()> cancel = Ports.Cancel;
        db.SetProgressHandler([progress, cancel](TSQLite3Database* s, qint64 d, qint64 t, bool& c) {
            if (progress) progress(s, d, t, c);
            if (cancel && cancel()) c = true;
        });
    }
    ~TProgressScope()
    {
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
    explicit TLineSink(std::function<void(QByteArrayView)> Line) : fLine(std::move(Line))
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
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
        if (fSkipLF && n > 0 && d[0] == '\n') i = 1;
        fSkipLF = false;
        qint64 start = i;
        for (; i < n; ++i) {
            const char c = d[i];
            if (c != '\r' && c != '\n') continue;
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
                    fSkipLF = true;
                }
            }
            start = i + 1;
        }
        if (start < n) fPart.append(d + start, n - start);
        return n;
    }

private:
    std::function<void(QByteArrayView)> fLine;
    QByteArray fPart;
    qint64 fTotal = 0;
    bool fSkipLF = false;
};

bool RowsThroughSink(TSQLite3Database& db, const QString& SQL, int LineNos, TQueryRows& Rows,
                     const TQueryPorts& Ports, std::function<void(QByteArrayView)> Line)
{
    Rows = TQueryRows();
    TProgressScope scope(db, Ports);
    TLineSink sink(std::move(Line));
    if (!db.QueryToCSVStream(sink, SQL, true, false, int(QueryScreenCap), LineNos, false)) return false;
    sink.Finish();
    Rows.Cut = sink.Total() >= QueryScreenCap;
    QList<TColumnOrigin> origins = db.LastColumnOrigins();
    if (!IsCompoundQuery(db, SQL)) {
        if (LineNos >= 0) origins.prepend(TColumnOrigin());
        Rows.Origins = std::move(origins);
    }
    return true;
}
}  // namespace

QStringList SchemaNames(TSQLite3Database& db)
{
    QStringList schemas;
    if (auto st = db.Prepare(QStringLiteral("PRAGMA database_list")))
        while (st->Step() == SQLITE_ROW) schemas.append(st->ColumnText(1));
    return schemas;
}

bool IsCompoundQuery(TSQLite3Database& db, const QString& SQL)
{
    // every view of every schema, by name (case-blind)
    QHash<QString, QStringList> views;
    for (const QString& schema : SchemaNames(db)) {
        auto st = db.Prepare(QStringLiteral("SELECT name, sql FROM ") + QuoteIdent(schema, false, true) +
                             QStringLiteral(".sqlite_schema WHERE type='view'"));
        if (!st) continue;
        while (st->Step() == SQLITE_ROW) views[st->ColumnText(0).toLower()].append(st->ColumnText(1));
    }
    QStringList pending{SQL};
    QSet<QString> seen;
    while (!pending.isEmpty()) {
        const QString text = pending.takeLast();
        for (const TSqlTok& t : SqlLex(text)) {
            if (t.is("UNION") || t.is("INTERSECT") || t.is("EXCEPT")) return true;
            if (!t.isName()) continue;
            const QString name = t.Value.toLower();
            const auto it = views.constFind(name);
            if (it == views.constEnd() || seen.contains(name)) continue;
            seen.insert(name);
            pending.append(*it);
        }
    }
    return false;
}

bool QueryRowsToLines(TSQLite3Database& db, const QString& SQL, int LineNos, TQueryRows& Rows,
                      const TQueryPorts& Ports)
{
    QStringDecoder utf8(QStringConverter::Utf8,
                        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    TStringList lines;
    const bool ok = RowsThroughSink(db, SQL, LineNos, Rows, Ports,
                                    [&](QByteArrayView l) { lines.Add(utf8.decode(l)); });
    if (ok) Rows.Lines = std::move(lines);
    return ok;
}

bool QueryRowsToCells(TSQLite3Database& db, const QString& SQL, int LineNos, TQueryRows& Rows,
                      const TQueryPorts& Ports)
{
    // each line parsed once, straight into its row's block
    TGridRows cells;
    const bool ok = RowsThroughSink(db, SQL, LineNos, Rows, Ports,
                                    [&](QByteArrayView l) { AppendDelimitedUtf8(cells, l, ','); });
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
        const std::unique_ptr<TSQLite3Statement> st = db.Prepare(q);
        if (!st) {
            Error = db.LastError().isEmpty() ? QStringLiteral("No Query.") : db.LastError();
            return TQueryFileGate::Refused;
        }
        if (sqlite3_stmt_readonly(st->Handle())) return TQueryFileGate::Go;
    }
    const QString message = WritingStatementMessage(q);
    if (Ask && Ask(QStringLiteral("WARNING: "), QueryConfirmText(message), 30)) return TQueryFileGate::Go;
    return TQueryFileGate::Declined;
}

bool IsReadingStatement(TSQLite3Database& db, const QString& SQL)
{
    if (SQL.trimmed().isEmpty() || !TailAfterFirstStatement(SQL).isEmpty()) return false;
    const std::unique_ptr<TSQLite3Statement> st = db.Prepare(SQL);
    return st && sqlite3_stmt_readonly(st->Handle());
}

void SetLineNoColumn(QList<QStringList>& Cells, QList<TColumnOrigin>& Origins, bool On)
{
    for (qsizetype r = 0; r < Cells.size(); ++r) {
        if (On) Cells[r].prepend(r == 0 ? QStringLiteral("No") : QString::number(r));
        else if (!Cells[r].isEmpty()) Cells[r].removeFirst();
    }
    if (Origins.isEmpty()) return;
    if (On) Origins.prepend(TColumnOrigin());
    else Origins.removeFirst();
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
    bool isRowQuery = !p.isEmpty(), isSchemaChange = false;
    // a text that cannot run as written is refused before the question
    if (!q.isEmpty()) {
        const TQueryKind kind = QueryKindOf(q);
        const bool rows = !p.isEmpty() || (kind.IsRowQuery && !kind.IsSchemaChange);
        QString refusal = SQLNulError(q);
        if (refusal.isEmpty() && rows) refusal = OneRowQueryRefusal(q);
        if (!refusal.isEmpty()) {
            if (Ports.Notice) Ports.Notice();
            o.Road = rows ? TQueryRoad::Rows : TQueryRoad::Execute;
            o.Error = refusal;
            return o;
        }
    }
    if (!q.isEmpty() && p.isEmpty() && !CheckQueryKind(q, isRowQuery, isSchemaChange, true, SkipHist, Ports.Ask))
        o.Refused = true;
    if (Ports.Notice) Ports.Notice();
    if (q.isEmpty()) return o;
    o.IsSchemaChange = isSchemaChange;
    o.Ran = p + q;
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
