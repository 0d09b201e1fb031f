#include "KvdFileImpStream.h"

#include "StdSQLite3.h"
#include "StdSQLite3Header.h"
#include "StdSQLite3Schema.h"
#include "StdToolsCSV.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <sqlite3.h>

namespace KvdFileImpStream {

QString InvalidDataText(qint64 Line)
{
    return QStringLiteral("Line ") + QString::number(Line) + QStringLiteral(" contained invalid data");
}

// ---- the state machine ----

TFieldMachine::TFieldMachine(const TSettings& Settings, TRowFn OnRow, TWarnFn OnWarn)
    : S(Settings), FOnRow(std::move(OnRow)), FOnWarn(std::move(OnWarn))
{
    FRow = QStringList(S.Names.size() + 1);
    FCRRepl = S.Sep == u';' ? u'|' : u';';
    FHeaderPending = S.HeaderRow;
}

void TFieldMachine::failLine(qint64 Line)
{
    FError = InvalidDataText(Line);
    FFailed = FStopped = true;
}

void TFieldMachine::addField()
{
    ++FCol;
    QString v = std::move(FValue);
    FValue = QString();
    FFieldStart = true;
    if (FCol >= S.Names.size()) {
        if (FOnWarn) {
            QStringList buf = FRow;
            TStringList items;
            for (const QString& b : buf) items.Add(b);
            FOnWarn(QStringLiteral("Line ") + QString::number(RowNumber()) +
                    QStringLiteral(" has more columns than the Header: ") + StringsToCSVLine(items, u',') +
                    QStringLiteral("   +[, ") + v + u']');
        }
        return;
    }
    if (!S.KeepWhiteSpace) {
        for (QChar& c : v) {
            if (c == u'\t' || c == u'\n') c = u' ';
            else if (c == u'\r') c = FCRRepl;
        }
        v = v.trimmed();
    }
    FRow[FCol] = std::move(v);
}

bool TFieldMachine::endRow()
{
    FCol = -1;
    FFieldStart = true;
    bool blank = true;
    for (const QString& v : FRow) {
        for (QChar c : v)
            if (c.unicode() > 32) {
                blank = false;
                break;
            }
        if (!blank) break;
    }
    if (blank || S.Names.isEmpty()) {
        for (QString& v : FRow) v.clear();
        return true;
    }
    ++FRowNo;
    QStringList values = FRow.mid(0, S.Names.size());
    for (QString& v : FRow) v = QString();
    if (FHeaderPending) {
        FHeaderPending = false;
        return true;
    }
    if (!FOnRow(values, FRowNo)) {
        FFailed = FStopped = true;
        return false;
    }
    ++FDataRows;
    if (S.ImpRows > 0 && FDataRows >= S.ImpRows) {
        FLimit = FStopped = true;
        return false;
    }
    return true;
}

void TFieldMachine::charOut(QChar c)
{
    if (FInQuotes) {
        if (FQuotePending) {
            FQuotePending = false;
            if (c == S.Quote) {
                FValue += c;
                return;
            }
            FInQuotes = false;   // the quote closed the field's quoted part; c is read below
        } else {
            if (c == S.Quote) FQuotePending = true;
            else FValue += c;
            if (FValue.size() > S.MaxFieldLength) failLine(FFieldRow);
            return;
        }
    }
    if (FSepPending) {
        FSepPending = false;
        if (c == S.Sep) {
            addField();
            return;
        }
        FValue += S.Sep;
        FFieldStart = false;
    }
    const bool eol = c == u'\r' || c == u'\n';
    if (FSkipEOL) {
        FSkipEOL = false;
        if (eol) return;
    }
    if (eol || (!S.LineEnd.isNull() && c == S.LineEnd)) {
        addField();
        endRow();
        FSkipEOL = eol;
        FFieldRow = RowNumber();
        return;
    }
    if (FFieldStart && FValue.isEmpty()) FFieldRow = RowNumber();
    if (!S.DoubledSep && !S.Quote.isNull() && c == S.Quote && FFieldStart) {
        FValue.clear();   // blanks before the opening quote
        FInQuotes = true;
        FFieldStart = false;
        FFieldRow = RowNumber();
        return;
    }
    if (c == S.Sep) {
        if (S.DoubledSep) FSepPending = true;
        else addField();
        return;
    }
    FValue += c;
    if (c != u' ') FFieldStart = false;
    if (FValue.size() > S.MaxFieldLength) failLine(FFieldRow);
}

bool TFieldMachine::Feed(QStringView Text)
{
    for (QChar c : Text) {
        if (FStopped) return false;
        charOut(c);
    }
    return !FStopped;
}

bool TFieldMachine::End()
{
    if (FStopped) return !FFailed;
    if (FInQuotes && !FQuotePending) {
        failLine(FFieldRow);
        return false;
    }
    Feed(QStringLiteral("\r\n"));
    return !FFailed;
}

// ---- the sinks ----

namespace {
// A value of the CSV file: quoted (inner quotes doubled) when it holds a comma, a quote or a
// line break, so that every value reads back as written.
QByteArray csvOutField(const QString& V)
{
    QByteArray u = V.toUtf8();
    if (!u.contains(',') && !u.contains('"') && !u.contains('\r') && !u.contains('\n')) return u;
    return '"' + u.replace("\"", "\"\"") + '"';
}

class TTableSink : public TRowSink {
public:
    TTableSink(TSQLite3Database& DB, const QString& TableName) : FDB(DB), FTable(TableName) {}
    ~TTableSink() override { Abandon(); }

    bool Open(const TSettings& S, QString& Err) override
    {
        QStringList defs, cols, params;
        for (qsizetype c = 0; c < S.Names.size(); ++c) {
            const QString name = QuoteIdent(S.Names[c].trimmed(), false, true);
            const QString type = S.Types.value(c).trimmed();
            defs << (type.isEmpty() ? name : name + u' ' + type);
            cols << name;
            params << u'?' + QString::number(c + 1);
        }
        const QString table = QuoteIdent(FTable);
        if (!FDB.BeginTransaction()) {
            Err = QStringLiteral("Error Importing Data: ") + FDB.LastError();
            return false;
        }
        FInTransaction = true;
        if (!FDB.Execute(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + table + QStringLiteral(" (") +
                         defs.join(QStringLiteral(", ")) + QStringLiteral(");"))) {
            Err = QStringLiteral("Failed to Create Import Table: ") + FDB.LastError();
            return false;
        }
        FStmt = FDB.Prepare(QStringLiteral("INSERT OR FAIL INTO ") + table + QStringLiteral(" (") +
                            cols.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") + params.join(u',') +
                            QStringLiteral(");"));
        if (!FStmt) {
            Err = QStringLiteral("Error Importing Data: ") + FDB.LastError();
            return false;
        }
        return true;
    }

    bool Row(QStringList& Values, qint64 LineNo, QString& Err) override
    {
        sqlite3_stmt* h = FStmt->Handle();
        // the values live until the step is done: bound in place, no copy
        for (qsizetype c = 0; c < Values.size(); ++c)
            sqlite3_bind_text16(h, int(c + 1), Values[c].utf16(), int(Values[c].size() * 2), SQLITE_STATIC);
        const int rc = sqlite3_step(h);
        sqlite3_reset(h);
        sqlite3_clear_bindings(h);
        if (rc == SQLITE_DONE) return true;
        Err = InvalidDataText(LineNo);
        return false;
    }

    bool Finish(QString& Err) override
    {
        FStmt.reset();
        if (!FDB.Commit()) {
            Err = QStringLiteral("Failed to Commit - ") + FDB.LastError();
            return false;
        }
        FInTransaction = false;
        return true;
    }

    // Undo of a finished import that the user refused; false when the database refuses.
    bool Undo(QString& Err)
    {
        FStmt.reset();
        FInTransaction = false;
        if (FDB.Rollback()) return true;
        Err = QStringLiteral("Failed to Undo - ") + FDB.LastError();
        return false;
    }

    void Abandon() override
    {
        FStmt.reset();
        if (FInTransaction) FDB.Rollback();
        FInTransaction = false;
    }

private:
    TSQLite3Database& FDB;
    QString FTable;
    std::unique_ptr<TSQLite3Statement> FStmt;
    bool FInTransaction = false;
};

class TCSVSink : public TRowSink {
public:
    explicit TCSVSink(const QString& DestFile) : FFile(DestFile) {}

    bool Open(const TSettings& S, QString& Err) override
    {
        if (!IsRegularOrNewFile(FFile.fileName()) || !FFile.open(QIODevice::WriteOnly)) {
            Err = QStringLiteral("Destination File not Accessible (") + FFile.fileName() + u')';
            return false;
        }
        for (qsizetype c = 0; c < S.Names.size(); ++c) {
            if (c > 0) FBuf += ',';
            FBuf += csvOutField(S.Names[c].trimmed());
        }
        FBuf += "\r\n";
        return true;
    }

    bool Row(QStringList& Values, qint64, QString& Err) override
    {
        for (qsizetype c = 0; c < Values.size(); ++c) {
            if (c > 0) FBuf += ',';
            FBuf += csvOutField(Values[c]);
        }
        FBuf += "\r\n";
        return FBuf.size() <= ChunkBytes || flush(Err);
    }

    bool Finish(QString& Err) override
    {
        if (!flush(Err)) return false;
        if (!FFile.commit()) {
            Err = QStringLiteral("Error Importing Data: ") + FFile.errorString();
            return false;
        }
        return true;
    }

    void Abandon() override
    {
        if (FFile.isOpen()) FFile.cancelWriting();
    }

private:
    bool flush(QString& Err)
    {
        if (FBuf.isEmpty()) return true;
        if (FFile.write(FBuf) != FBuf.size()) {
            Err = QStringLiteral("Error Importing Data: ") + FFile.errorString();
            return false;
        }
        FBuf.clear();
        return true;
    }

    QSaveFile FFile;
    QByteArray FBuf;
};
}  // namespace

std::unique_ptr<TRowSink> TableSink(TSQLite3Database& DB, const QString& TableName)
{
    return std::make_unique<TTableSink>(DB, TableName);
}

std::unique_ptr<TRowSink> CSVFileSink(const QString& DestFile)
{
    return std::make_unique<TCSVSink>(DestFile);
}

// ---- the import ----

bool importFile(const QString& FileName, const TSettings& S, TRowSink& Sink, bool AskWarnings, const TPorts& Ports,
                QString& LastError)
{
    LastError.clear();
    const QFileInfo fi(FileName);
    if (FileName.isEmpty() || !fi.exists()) {
        LastError = QStringLiteral("File \"") + FileName + QStringLiteral("\" not Found");
        return false;
    }
    QFile in(FileName);
    if (!fi.isFile() || !in.open(QIODevice::ReadOnly)) {
        LastError = QStringLiteral("File is not Accessible");
        return false;
    }
    const qint64 size = in.size();
    if (size == 0) {
        LastError = QStringLiteral("File is Empty");
        return false;
    }
    const auto fail = [&Sink, &LastError](const QString& Msg) {
        Sink.Abandon();
        LastError = Msg;
        return false;
    };
    QString err;
    if (!Sink.Open(S, err)) return fail(err);

    QString warning;
    QString rowErr;
    TFieldMachine m(
        S,
        [&Sink, &rowErr](QStringList& Values, qint64 LineNo) { return Sink.Row(Values, LineNo, rowErr); },
        [&warning](const QString& W) { warning = W; });
    TTextDecoder dec(S.Encoding);
    qint64 done = 0;
    QString text;
    QByteArray chunk;
    while (done < size) {
        chunk = in.read(ChunkBytes);
        if (chunk.isEmpty()) return fail(QStringLiteral("Error Importing Data: ") + in.errorString());
        done += chunk.size();
        text.clear();
        if (!dec.Decode(chunk, text, done >= size))
            return fail(QStringLiteral("Invalid code-point data for ") + S.EncodingName);
        if (!m.Feed(text)) break;
        if (Ports.Progress && !Ports.Progress(done, size)) return fail(QStringLiteral("User Aborted Import"));
    }
    if (!m.LimitReached() && !m.Failed()) m.End();
    if (m.Failed()) return fail(rowErr.isEmpty() ? m.Error() : rowErr);

    if (AskWarnings && !warning.isEmpty() && Ports.AskUndo && Ports.AskUndo(warning)) {
        auto* table = dynamic_cast<TTableSink*>(&Sink);
        QString undoErr;
        if (table && !table->Undo(undoErr)) return fail(undoErr);
        return fail(warning);
    }
    if (!Sink.Finish(err)) return fail(err);
    LastError = warning;
    return true;
}
}  // namespace KvdFileImpStream
