#include "KvdQueryRun.h"

#include <QBuffer>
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
}  // namespace

bool QueryRowsToLines(TSQLite3Database& db, const QString& SQL, int LineNos, TQueryRows& Rows,
                      const TQueryPorts& Ports)
{
    Rows = TQueryRows();
    TProgressScope scope(db, Ports);
    QByteArray bytes;
    {
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        if (!db.QueryToCSVStream(buf, SQL, true, false, int(QueryScreenCap), LineNos, false)) return false;
    }
    Rows.Cut = bytes.size() >= QueryScreenCap;
    // line by line, so the whole text is never held twice
    QStringDecoder utf8(QStringConverter::Utf8,
                        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const char* p = bytes.constData();
    const qsizetype n = bytes.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] != '\r' && p[i] != '\n') continue;
        Rows.Lines.Add(utf8.decode(QByteArrayView(p + start, i - start)));
        if (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < n) Rows.Lines.Add(utf8.decode(QByteArrayView(p + start, n - start)));
    return true;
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
        o.Ok = QueryRowsToLines(db, o.Ran, LineNos, o.Rows, Ports);
    }
    if (!o.Ok) o.Error = db.LastError();
    return o;
}
