#include "KvdScriptRun.h"

#include "KvdHeldFiles.h"
#include "KvdScriptCache.h"
#include "KvdScriptParams.h"
#include "KvdPragmaRules.h"
#include "KSqlLex.h"
#include "KvdVersionTexts.h"
#include "StdSQLite3.h"
#include "StdSQLite3Header.h"
#include "StdSQLite3Schema.h"
#include "StdSQLite3Split.h"
#include "StdToolsCSV.h"
#include "StdToolsEscape.h"
#include "SysUtils.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>

namespace {

constexpr qsizetype kOutChunk = 1 << 20;
constexpr int kLogFailed = -9998;   // a row loop stopped by a failed log write
const QString kSavepoint = QStringLiteral("SAVEPOINT \"#MainTXLoop\";");
const QString kRollbackTo = QStringLiteral("ROLLBACK TRANSACTION TO SAVEPOINT \"#MainTXLoop\";");

bool IsWordCh(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

// The 1-based positions of the first whole words SELECT, WITH or EXPLAIN (Read) and INSERT,
// UPDATE, DELETE, CREATE, DROP, ALTER or ATTACH (Change) in Head; INT_MAX when none.
void FirstWords(QStringView Head, int& Read, int& Change)
{
    static const QLatin1StringView reads[] = {QLatin1StringView("SELECT"), QLatin1StringView("WITH"),
                                              QLatin1StringView("EXPLAIN")};
    static const QLatin1StringView changes[] = {
        QLatin1StringView("INSERT"), QLatin1StringView("UPDATE"), QLatin1StringView("DELETE"),
        QLatin1StringView("CREATE"), QLatin1StringView("DROP"),   QLatin1StringView("ALTER"),
        QLatin1StringView("ATTACH")};
    Read = Change = INT_MAX;
    const qsizetype n = Head.size();
    for (qsizetype i = 0; i < n && (Read == INT_MAX || Change == INT_MAX);) {
        if (!IsWordCh(Head[i])) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < n && IsWordCh(Head[end])) ++end;
        const QStringView word = Head.mid(i, end - i);
        auto is = [&](QLatin1StringView w) {
            return word.size() == w.size() && word[0] == QLatin1Char(w[0]) && word == w;
        };
        if (Read == INT_MAX)
            for (const QLatin1StringView w : reads)
                if (is(w)) Read = int(i) + 1;
        if (Change == INT_MAX)
            for (const QLatin1StringView w : changes)
                if (is(w)) Change = int(i) + 1;
        i = end;
    }
}

// Whether the reduction to one line leaves Text as it is, trimmed: one line, no comment
// opener, no semicolon before the last character.
bool IsOneLine(QStringView Text)
{
    const qsizetype n = Text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = Text[i].unicode();
        if (c > u';') continue;   // beyond every character looked for
        if (c == u'\r' || c == u'\n') return false;
        if ((c == u'-' || c == u'/') && i + 1 < n && Text[i + 1].unicode() == (c == u'-' ? u'-' : u'*')) return false;
        if (c == u';' && i + 1 < n) return false;
    }
    return true;
}

// A statement's head: its first 48 characters made one line, trimmed and upper-cased. ASCII
// heads are kept in place, others in a string of their own.
class THead {
public:
    explicit THead(const QString& Text);
    QStringView view() const { return fWide ? QStringView(fOther) : QStringView(fBuf, fSize); }

private:
    char16_t fBuf[64];
    qsizetype fSize = 0;
    bool fWide = false;
    QString fOther;
};

THead::THead(const QString& Text)
{
    QStringView t(Text);
    while (!t.isEmpty() && t.front().unicode() <= 32) t = t.mid(1);
    while (!t.isEmpty() && t.back().unicode() <= 32) t.chop(1);
    QString reduced;
    if (!IsOneLine(t)) {
        reduced = StdSQLite3Split::ReduceStatementToStr(Text);
        t = reduced;
    }
    const QStringView cut = t.left(64);
    // ASCII, the common case: white-space runs made single blanks, 48 kept, trimmed, upper-cased
    qsizetype n = 0;
    bool blank = false;
    for (const QChar ch : cut) {
        const char16_t c = ch.unicode();
        if (c >= 0x80) {
            fOther = cut.toString().simplified().left(48).trimmed().toUpper();
            fWide = true;
            return;
        }
        if (c == ' ' || (c >= '\t' && c <= '\r')) {
            blank = n > 0;
            continue;
        }
        if (blank) fBuf[n++] = u' ';
        blank = false;
        fBuf[n++] = (c >= 'a' && c <= 'z') ? char16_t(c - 32) : c;
    }
    n = std::min<qsizetype>(n, 48);
    while (n > 0 && fBuf[n - 1] == u' ') --n;
    fSize = n;
}

// A foreign_keys value as the run checks it: 1 or 0 for the words and digits of a plain on or
// off, -2 for another value (set, not read back).
int ForeignKeysValue(const QString& Value)
{
    const QString v = Value.trimmed();
    for (const char* on : {"ON", "TRUE", "YES", "1"})
        if (v.compare(QLatin1StringView(on), Qt::CaseInsensitive) == 0) return 1;
    for (const char* off : {"OFF", "FALSE", "NO", "0"})
        if (v.compare(QLatin1StringView(off), Qt::CaseInsensitive) == 0) return 0;
    return -2;
}

// What SQLite's parser said of a statement while it was prepared under the watch: its
// transaction verb (denied), whether it opens a savepoint, and its first pragma (denied when
// DenyPragma is set).
struct TPrepareWatch {
    bool DenyPragma = false;
    QString Verb;                 // BEGIN, COMMIT or ROLLBACK
    bool Savepoint = false;       // SAVEPOINT, which opens a transaction outside one
    bool Pragma = false;
    bool PragmaSet = false;       // with a value
    QString PragmaName, PragmaValue, PragmaSchema;
};

int WatchAuthorizer(void* Arg, int Action, const char* A1, const char* A2, const char* A3, const char*)
{
    auto* w = static_cast<TPrepareWatch*>(Arg);
    switch (Action) {
    case SQLITE_TRANSACTION:
        if (w->Verb.isEmpty()) w->Verb = QString::fromLatin1(A1 ? A1 : "");
        return SQLITE_DENY;
    case SQLITE_SAVEPOINT:
        if (A1 && std::strcmp(A1, "BEGIN") == 0) w->Savepoint = true;
        return SQLITE_OK;
    case SQLITE_PRAGMA:
        if (!w->Pragma) {
            w->Pragma = true;
            w->PragmaSet = A2 != nullptr;
            w->PragmaName = QString::fromUtf8(A1 ? A1 : "").toLower();
            w->PragmaValue = QString::fromUtf8(A2 ? A2 : "");
            w->PragmaSchema = QString::fromUtf8(A3 ? A3 : "");
        }
        return w->DenyPragma ? SQLITE_DENY : SQLITE_OK;
    default:
        return SQLITE_OK;
    }
}

// The watch on a connection for one prepare: installed here, removed at the end of the scope.
class TWatchedPrepare {
public:
    TWatchedPrepare(sqlite3* Handle, TPrepareWatch& Watch) : fHandle(Handle)
    {
        if (fHandle) sqlite3_set_authorizer(fHandle, &WatchAuthorizer, &Watch);
    }
    ~TWatchedPrepare()
    {
        if (fHandle) sqlite3_set_authorizer(fHandle, nullptr, nullptr);
    }
    TWatchedPrepare(const TWatchedPrepare&) = delete;
    TWatchedPrepare& operator=(const TWatchedPrepare&) = delete;

private:
    sqlite3* fHandle;
};

// Prepares the first statement of Utf8 under Watch and finalizes it: SQLite's result code, in
// Tail what follows the statement, in ReadOnly whether it would write nothing (nothing to run
// counts as read-only).
int WatchPrepare(sqlite3* Handle, const QByteArray& Utf8, TPrepareWatch& Watch, const char** Tail = nullptr,
                 bool* ReadOnly = nullptr)
{
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    int rc = SQLITE_MISUSE;
    {
        const TWatchedPrepare guard(Handle, Watch);
        rc = sqlite3_prepare_v3(Handle, Utf8.constData(), int(Utf8.size()), 0, &st, &tail);
    }
    if (ReadOnly) *ReadOnly = rc == SQLITE_OK && (!st || sqlite3_stmt_readonly(st));
    sqlite3_finalize(st);
    if (Tail) *Tail = tail;
    return rc;
}

bool IsBlankText(QStringView s)
{
    for (const QChar c : s)
        if (!c.isSpace()) return false;
    return true;
}

// Text's Latin-1 bytes into S, its buffer used again.
void SetLatin1(QString& S, const char* Text, qsizetype N)
{
    S.resize(N);
    char16_t* d = reinterpret_cast<char16_t*>(S.data());
    for (qsizetype i = 0; i < N; ++i) d[i] = static_cast<unsigned char>(Text[i]);
}

// The same for ASCII bytes (its own UTF-8); false, S untouched, for other bytes.
bool SetAscii(QString& S, const char* Text, qsizetype N)
{
    if (!IsAsciiBytes(Text, N)) return false;
    SetLatin1(S, Text, N);
    return true;
}

// What follows the statement St prepared from the start of SQL, trimmed, from its first
// statement that is not empty.
QString TextAfter(sqlite3_stmt* St, const QString& SQL)
{
    const char* used = sqlite3_sql(St);
    QString rest = QString::fromUtf8(SQL.toUtf8().mid(used ? qsizetype(std::strlen(used)) : 0)).trimmed();
    while (rest.startsWith(u';')) rest = rest.mid(1).trimmed();
    return rest;
}

QString TrimBreaks(QString s)
{
    while (s.startsWith(u'\r') || s.startsWith(u'\n')) s.remove(0, 1);
    while (s.endsWith(u'\r') || s.endsWith(u'\n')) s.chop(1);
    return s;
}

}  // namespace

double NowDays()
{
    // local wall-clock time counted from 1899-12-30
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 localMs = now.toMSecsSinceEpoch() + qint64(now.offsetFromUtc()) * 1000;
    return double(localMs) / 86400000.0 + 25569.0;
}

QString RunItemResultText(const TRunItem& Item)
{
    switch (Item.ExecuteResult) {
    case 0: return QStringLiteral("Pending...");
    case 1: return QStringLiteral("Busy...");
    case 2: return QStringLiteral("Success.");
    default: return Item.vErr + u'.';
    }
}

TKvdScriptRun::TKvdScriptRun(TSQLite3Database& DB, TKvdScriptCache& Cache) : fDB(DB), fCache(Cache) {}

double TKvdScriptRun::now() const
{
    if (!fClock.isValid()) return NowDays();
    fNowNs = fClock.nsecsElapsed();
    return fRunData.StartTime + double(fNowNs) / 86400e9;
}

bool TKvdScriptRun::due(qint64& Last, bool Fresh) const
{
    // the clock is read once per item: a check right after now() takes its reading
    const qint64 t = Fresh || fNowNs < 0 ? (fClock.isValid() ? fClock.nsecsElapsed() : 0) : fNowNs;
    if (Last >= 0 && fRunData.RunMode == 0 && t - Last <= 50000000) return false;
    Last = t;
    return true;
}

TKvdScriptRun::~TKvdScriptRun()
{
    if (fRunning) {
        fStopped = 1;
        runEnd();
    }
}

int TKvdScriptRun::QueryKind(const QString& Text) { return KindOfHead(THead(Text).view()); }

QString TKvdScriptRun::TransactionReplacement(sqlite3* Handle, const QString& Text)
{
    // only a statement led by one of these words can be one of SQLite's transaction statements
    const QStringView first = SqlFirstWord(Text);
    const char16_t lead = first.isEmpty() ? 0 : char16_t(first[0].unicode() | 0x20);
    if (!Handle || (lead != u'b' && lead != u'c' && lead != u'e' && lead != u'r')) return QString();
    bool may = false;
    for (const char* w : {"BEGIN", "COMMIT", "END", "ROLLBACK", "EXPLAIN"})
        may = may || first.compare(QLatin1StringView(w), Qt::CaseInsensitive) == 0;
    if (!may) return QString();
    // SQLite's parser decides: a statement it would authorize as a transaction is denied (a
    // statement with an error is left to fail as written)
    const QByteArray utf8 = Text.toUtf8();
    TPrepareWatch watch;
    const char* tail = nullptr;
    if (WatchPrepare(Handle, utf8, watch, &tail) != SQLITE_AUTH || watch.Verb.isEmpty()) return QString();
    QString out;
    if (first.compare(QLatin1StringView("EXPLAIN"), Qt::CaseInsensitive) == 0) {
        // an EXPLAIN explains the savepoint form
        const QStringView next = SqlFirstWord(QStringView(Text).mid(first.data() - Text.data() + first.size()));
        out = next.compare(QLatin1StringView("QUERY"), Qt::CaseInsensitive) == 0 ? QStringLiteral("EXPLAIN QUERY PLAN ")
                                                                                : QStringLiteral("EXPLAIN ");
    }
    out += watch.Verb == u"ROLLBACK" ? kRollbackTo : kSavepoint;
    const QString rest = tail ? QString::fromUtf8(tail, utf8.constData() + utf8.size() - tail) : QString();
    // what follows is kept for the tail check unless it is blank or comment
    if (!TSqlText(rest).Sig.isEmpty()) out += rest;
    return out;
}

int TKvdScriptRun::KindOfHead(QStringView Head)
{
    if (Head.isEmpty()) return 0;
    int d, e;
    FirstWords(Head, d, e);
    if (d <= 5) e = INT_MAX;
    return e >= d ? 1 : 0;
}

void TKvdScriptRun::statusMsg(const QString& Value, int Kind)
{
    if (Ports.Status) Ports.Status(Value, Kind);
    if (fRunning && fOut) Log.statusEntry(Value, Kind);
}

int TKvdScriptRun::ProgressThunk(void* Arg) { return static_cast<TKvdScriptRun*>(Arg)->onProgress(); }

int TKvdScriptRun::onProgress()
{
    if (fPrepMode <= 0 || !fProgressOpen || !Ports.Advance || !due(fLastAdvance)) return 0;
    const double main = fRunData.RunItems.empty() ? 0 : double(fCurExecuteIdx) / double(fRunData.RunItems.size());
    if (!Ports.Advance(main, 0, QStringLiteral("Preparation - Please wait..."))) {
        fStopped = 2;
        return 1;
    }
    return 0;
}

int TKvdScriptRun::BusyThunk(void* Arg, int Count) { return static_cast<TKvdScriptRun*>(Arg)->onBusy(Count); }

int TKvdScriptRun::onBusy(int Count)
{
    // a wait on a lock: the time-out kept, events let run, Cancel and Stop honoured at once
    if (Count == 0) {
        fWaitClock.start();
        fWaitCancelled = false;
    }
    if (fStopped != 0) {
        fWaitCancelled = true;
        return 0;
    }
    if (fWaitClock.hasExpired(BusyTimeOut)) return 0;
    fWaiting = true;
    if (Count == 0 && fProgressOpen && Ports.ProgressShow) Ports.ProgressShow(true);
    const double main = fRunData.RunItems.empty() || fCurExecuteIdx < 0
                            ? 0
                            : double(fCurExecuteIdx) / double(fRunData.RunItems.size());
    if (fProgressOpen && Ports.Advance &&
        !Ports.Advance(main, 0, QStringLiteral("Waiting for a lock on ") + QFileInfo(fDB.FileName()).fileName()))
        fStopped = 2;
    if (fStopped == 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (fStopped == 0) QThread::msleep(10);
    }
    fWaiting = false;
    if (fStopped != 0) {
        fWaitCancelled = true;
        return 0;
    }
    return 1;
}

void TKvdScriptRun::runCommand(const TScriptGridRows& Rows, int SelRow)
{
    fStopped = 0;   // a stop of an earlier run does not stop this one
    if (!fRunning) {
        fLooping = false;
        if (runBegin(Rows, SelRow))
            runLoop();
        else if (Ports.Notice)
            Ports.Notice(QStringLiteral("Failed to Start"), fError);
        return;
    }
    if (fExecuting || fLooping || fWaiting) {
        if (Ports.Notice)
            Ports.Notice(QStringLiteral("Execution in Progress"),
                         fCurExecuteIdx < fRunData.RunToIdx
                             ? QStringLiteral("Not at the break-point yet, please wait while executing...")
                             : QStringLiteral("Please wait for the previous step to complete..."));
        return;
    }
    runLoop();
}

void TKvdScriptRun::runToEnd(const TScriptGridRows& Rows, int SelRow)
{
    if (fRunning && !fRunData.RunItems.empty()) {
        const int count = int(fRunData.RunItems.size());
        int idx = count;
        for (int k = 0; k < count; ++k)
            if (fRunData.RunItems[size_t(k)].DispIdx >= SelRow) {
                idx = k;
                break;
            }
        fRunData.RunToIdx = (fNextItemIdx < 0 || fNextItemIdx > idx) ? count + 1 : idx;
    }
    runCommand(Rows, SelRow);
}

void TKvdScriptRun::stopCommand()
{
    fStopped = 1;
    // a wait on a lock sees the stop itself
    if (fRunning && !fLooping && !fExecuting && !fWaiting) runLoop();
}

void TKvdScriptRun::interrupt()
{
    fStopped = 1;
    if (fWaiting) return;
    if (fExecuting && fDB.Handle()) sqlite3_interrupt(fDB.Handle());
    else if (fRunning && !fLooping) runLoop();
}

void TKvdScriptRun::forgetRun()
{
    if (fRunning) return;
    fRunData = TRunData();
    fCurExecuteIdx = -1;
}

bool TKvdScriptRun::runBegin(const TScriptGridRows& Rows, int SelRow)
{
    if (fRunning) return false;
    fError.clear();
    fCommitted = false;
    fCurExecuteIdx = -1;
    fCurItemID = -1;
    fNextItemIdx = 0;
    fPrepMode = 0;
    fStopped = 0;
    fWaitCancelled = false;
    fNotStarted.clear();
    fOutError.clear();
    fOldLogMode = SQLiteLogLevel;
    SQLiteLogLevel = 2;
    fLogBookmark = QStringLiteral("Script ") + fCache.scriptFile() + QStringLiteral(" started at ") +
                   QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz' on 'dd MMMM'.'"));
    LogApplicationMsg(fLogBookmark);

    TRunData& R = fRunData;
    R.RunMode = RunMode;
    R.EndMode = EndMode;
    R.StatLogMode = StatLogMode;
    R.FullQueries = FullQueries;
    R.FullBLOBs = FullBLOBs;

    auto failStart = [&](const QString& e) {
        fError = e;
        R.vErr = e;
        if (fProgressOpen && Ports.ProgressClose) Ports.ProgressClose();
        fProgressOpen = false;
        fOut.reset();
        fOutBuf.clear();
        fOutBuf.shrink_to_fit();
        SQLiteLogLevel = fOldLogMode;
        if (Ports.Status) Ports.Status(QStringLiteral("Script not Started: ") + e, 0);
        return false;
    };

    if (Ports.ProgressOpen) Ports.ProgressOpen(QStringLiteral("Running Script \"") + QFileInfo(fCache.scriptFile()).fileName() + u'"');
    fProgressOpen = true;

    // the log's name is checked again right before it is opened
    if (Ports.RefusedTarget) {
        const QString refused = Ports.RefusedTarget(OutFile);
        if (!refused.isEmpty()) return failStart(QStringLiteral("Could not Create Output File: ") + refused);
    }
    // opened without following a link, and the file it got tested before it is truncated
    {
        TCheckedTarget target(OutFile, ProgramHeldTest());
        fOut = target.OpenDirect();
        if (!fOut)
            return failStart(QStringLiteral("Could not Create Output File: ") +
                             target.RefusalText(QStringLiteral("The file is the database or in use by the program: ") + OutFile));
    }
    // the log is collected and written a MiB at a time, and whenever the loop hands back
    fOutBuf.clear();
    fOutBuf.reserve(size_t(kOutChunk));
    Log.Sink = [this](const QByteArray& b) {
        // the buffer never grows past its chunk: a part that would not fit is written first
        if (!fOutError.isEmpty()) return false;   // nothing more after a part that failed
        if (qsizetype(fOutBuf.size()) + b.size() > kOutChunk && !flushOut()) return false;
        if (b.size() >= kOutChunk) return writeOut(b.constData(), b.size());
        fOutBuf.insert(fOutBuf.end(), b.begin(), b.end());
        return true;
    };
    Log.OutSize = 0;

    R.StartTime = NowDays();
    fClock.start();
    fLastAdvance = fLastRefresh = fNowNs = -1;
    R.ScriptSize = fCache.scriptSize();
    R.EndTime = 0;
    R.OutSize = R.RowMods = R.vmTotSteps = 0;
    R.QryTime = 0;
    R.RunItems.clear();
    R.RunItems.shrink_to_fit();
    R.RunItems.reserve(Rows.size());   // one block: no copy of the records while the list grows
    for (size_t k = 0; k < Rows.size(); ++k) {
        const TScriptGridRow& g = Rows[k];
        TRunItem it;
        it.LogMode = std::clamp(g.LogMode, -1, 2);
        it.ItemID = g.ID;
        it.DispIdx = int(k) + 1;
        if (g.Status > 0 && it.LogMode >= 0) R.RunItems.push_back(it);
    }
    if (R.RunItems.empty()) return failStart(QStringLiteral("No Script items to Execute..."));

    // The bound: Step stops after each item, Run after the last, Run to at the selected row.
    const int count = int(R.RunItems.size());
    if (RunMode == 1)
        R.RunToIdx = 0;
    else if (RunMode == 0)
        R.RunToIdx = count;
    else {
        R.RunToIdx = count;
        for (int k = 0; k < count; ++k)
            if (R.RunItems[size_t(k)].DispIdx >= SelRow) {
                R.RunToIdx = k;
                break;
            }
    }

    if (!fCache.ready()) return failStart(QStringLiteral("Script DB Error - ") + fCache.connectionError());
    fReadItem = fCache.prepareRead({QStringLiteral("LogMode"), QStringLiteral("SQLEdit")});
    fAhead.clear();
    fAheadFrom = 0;

    fRunning = true;
    sqlite3_progress_handler(fDB.Handle(), SQLiteProgressInterval, &TKvdScriptRun::ProgressThunk, this);
    sqlite3_busy_handler(fDB.Handle(), &TKvdScriptRun::BusyThunk, this);
    auto started = [&] {
        R.vErr.clear();
        writeHeader();
        statusMsg(QStringLiteral("Script Initialized, Started executing..."), 1);
        Log.writeOutput(QString(), false, 4, false);
    };
    // the connection's own setting, put back at the end whatever the items do to it
    bool fk = true;
    fForeignKeys = fDB.CheckForeignKeys(fk) ? int(fk) : -1;
    // a foreign_keys pragma among the first items has its effect only outside the transaction
    const std::vector<std::pair<int, int>> pre = preTransactionItems();
    if (!pre.empty()) {
        started();
        for (const auto& [k, want] : pre) {
            fCurExecuteIdx = k;
            TRunItem& it = R.RunItems[size_t(k)];
            bool skipped = false;
            if (!runSQLItem(it.QryKind, it.LogMode, it.ItemID, skipped) || !runExecute()) {
                R.ExecuteResult = 3;
                runEnd();
                return true;
            }
            bool now = false;
            if (want >= 0 && (!fDB.CheckForeignKeys(now) || int(now) != want)) {
                it.ExecuteResult = 3;
                it.vErr = QStringLiteral("Query Failed: the setting did not take effect");
                R.vErr = QStringLiteral("Script Failed in Item ") + QString::number(k) +
                         QStringLiteral(": the setting did not take effect");
                R.ExecuteResult = 3;
                runEnd();
                return true;
            }
        }
        fCurExecuteIdx = -1;
    }
    if (!fDB.BeginTransaction()) {
        // the run ends at once; its last status says why it did not start
        R.vErr = fWaitCancelled ? QStringLiteral("cancelled while waiting for a lock on ") +
                                      QFileInfo(fDB.FileName()).fileName()
                                : fDB.LastError();
        fNotStarted = fWaitCancelled ? QStringLiteral("Script not Started: ") + R.vErr
                                     : QStringLiteral("Script not Started, Database error: ") + R.vErr;
        R.ExecuteResult = 3;
        runEnd();
        return true;
    }
    fTxnOwned = true;
    if (pre.empty()) started();
    return true;
}

std::vector<std::pair<int, int>> TKvdScriptRun::preTransactionItems()
{
    // the first items up to any statement that may change data or opens a transaction (BEGIN,
    // SAVEPOINT: what follows runs inside it): blanks, comments, other pragmas and statements
    // SQLite prepares as read-only are passed over, foreign_keys pragmas taken. Each is prepared
    // with pragmas denied, so that none takes effect here, and SQLite names the pragma and its
    // value whatever the spelling.
    std::vector<std::pair<int, int>> pre;
    const int count = std::min<int>(int(fRunData.RunItems.size()), 256);
    for (int k = 0; k < count && fReadItem; ++k) {
        const TRunItem& it = fRunData.RunItems[size_t(k)];
        fReadItem->BindInt64(1, it.ItemID);
        const int rc = fReadItem->Step();
        QString text = rc == SQLITE_ROW ? fReadItem->ColumnText(1) : QString();
        const bool excluded = rc == SQLITE_ROW && fReadItem->ColumnType(0) != SQLITE_NULL && fReadItem->ColumnInt(0) < 0;
        fReadItem->Reset();
        if (rc != SQLITE_ROW) break;
        if (excluded || IsBlankText(text)) continue;
        if (Params) KvdScriptParams::writeParams(text, *Params);
        TPrepareWatch watch;
        watch.DenyPragma = true;
        bool readOnly = false;
        const int prc = WatchPrepare(fDB.Handle(), text.toUtf8(), watch, nullptr, &readOnly);
        if (watch.Savepoint || (prc == SQLITE_AUTH && watch.Verb == u"BEGIN")) break;
        if (prc == SQLITE_OK && !readOnly) break;
        if (prc == SQLITE_AUTH && watch.Pragma) {
            if (watch.PragmaName == u"foreign_keys" && watch.PragmaSet)
                pre.emplace_back(k, ForeignKeysValue(watch.PragmaValue));
            continue;
        }
        if (prc != SQLITE_OK) break;
    }
    return pre;
}

void TKvdScriptRun::writeHeader()
{
    Log.writeOutput(QStringLiteral("Processing SQL in: ") + fCache.scriptFile(), false, 0, false);
    Log.writeOutput(QStringLiteral("SQLite version %1  [ Release: %2 ]  on  Lodestaff version %3.")
                        .arg(SQLiteLibVersion, SQLiteReleaseID.left(10), AppVersionStr),
                    false, 1, false);
    const int params = Params ? Params->Count() : 0;
    Log.writeOutput(QStringLiteral("Script Items: %1   Parameter Count: %2")
                        .arg(QString::number(fRunData.RunItems.size()).leftJustified(8))
                        .arg(params),
                    false, 0, false);
    if (params > 0) {
        Log.startTable(QStringLiteral("Parameters,Name,Value"));
        for (int k = 0; k < params; ++k)
            Log.writeTable(QString::number(k + 1) + QStringLiteral(", ") +
                           CSVQuoteField(Params->Names(k), false, QStringLiteral(",")) + QStringLiteral(", ") +
                           CSVQuoteField(Params->ValueFromIndex(k), false, QStringLiteral(",")));
        Log.writeTable(QStringLiteral("<FO>"));
        Log.writeOutput(QString(), false, 1, false);
    }
}

bool TKvdScriptRun::runLoop()
{
    if (!fRunning || fExecuting) return false;
    fLooping = true;
    for (;;) {
        bool noneLeft = false;
        const bool ok = runItemPrepare(noneLeft) && runExecute();
        if (!ok) {
            // no item left ends the run as a success; a failure or a stop rolls it back
            if (!runEnd() && Ports.Notice) Ports.Notice(QStringLiteral("Failed to Complete"), fError);
            break;
        }
        if (fRunData.RunMode == 0) continue;
        if (fRunData.RunToIdx >= int(fRunData.RunItems.size()) || fCurExecuteIdx < fRunData.RunToIdx) continue;
        break;
    }
    fLooping = false;
    // between steps the log on disk is whole
    if (fRunning) flushOut();
    return true;
}

bool TKvdScriptRun::writeOut(const char* Data, qint64 N)
{
    if (!fOutError.isEmpty()) return false;
    // a short write is tried on, so that its cause is known
    while (fOut && N > 0) {
        const qint64 w = fOut->write(Data, N);
        if (w <= 0) break;
        Data += w;
        N -= w;
    }
    if (N == 0) return true;
    fOutError = fOut ? fOut->errorString() : QStringLiteral("The file is not open");
    if (fOutError.isEmpty()) fOutError = QStringLiteral("Unknown error");
    return false;
}

bool TKvdScriptRun::flushOut()
{
    if (fOutBuf.empty()) return fOutError.isEmpty();
    const bool ok = writeOut(fOutBuf.data(), qint64(fOutBuf.size()));
    fOutBuf.clear();
    return ok;
}

bool TKvdScriptRun::outFailed(TRunItem* Item)
{
    if (fOutError.isEmpty()) return false;
    fRunData.vErr = QStringLiteral("Could not write the Output File: ") + fOutError;
    if (Item) Item->vErr = QStringLiteral("Query Failed: ") + fRunData.vErr;
    fRunData.ExecuteResult = 3;
    if (Ports.Status) Ports.Status(fRunData.vErr, 3);
    return true;
}

bool TKvdScriptRun::runItemPrepare(bool& NoneLeft)
{
    NoneLeft = false;
    TRunData& R = fRunData;
    for (;;) {
        if (fNextItemIdx < 0 || fCurExecuteIdx >= fNextItemIdx) {
            NoneLeft = true;
            return false;
        }
        const int i = fNextItemIdx;
        fCurExecuteIdx = i;
        fNextItemIdx = i + 1 < int(R.RunItems.size()) ? i + 1 : -1;
        TRunItem& it = R.RunItems[size_t(i)];
        if (it.ExecuteResult == 2) continue;   // run before the transaction opened
        bool skipped = false;
        if (!runSQLItem(it.QryKind, it.LogMode, it.ItemID, skipped)) {
            R.ExecuteResult = 3;
            return false;
        }
        if ((R.RunMode != 0 || fNextItemIdx < 0) && it.DispIdx > 0 && Ports.SelectRow) Ports.SelectRow(it.DispIdx);
        if (fProgressOpen && Ports.Advance && due(fLastAdvance, false) &&
            !Ports.Advance(double(i) / double(R.RunItems.size()), 0,
                           QStringLiteral("Script Item ") + QString::number(i) + QStringLiteral("...")))
            fStopped = 2;
        if (fStopped != 0) {
            if (Ports.Status) Ports.Status(QStringLiteral("Execution stopped by User"), 1);
            return false;
        }
        if (!skipped) return true;
        // a skipped item (excluded meanwhile, or emptied) is passed over
    }
}

bool TKvdScriptRun::readAhead(size_t From)
{
    // In Run mode the next items (up to 256, or a MiB of text) are read in one short read of
    // the cache; stepping reads one at a time. No cache transaction outlives this call, so the
    // other editors write to the cache while the run is open.
    fAhead.clear();
    fAheadFrom = From;
    const size_t count = fRunData.RunItems.size();
    const size_t last = fRunData.RunMode == 0 ? std::min(count, From + 256) : std::min(count, From + 1);
    if (!fReadItem) {
        fError = fCache.LastError();
        return false;
    }
    if (!fCache.beginRead()) {
        fError = fCache.LastError();
        return false;
    }
    qsizetype chars = 0;
    bool ok = true;
    for (size_t k = From; k < last && (k == From || chars < (1 << 19)); ++k) {
        TAheadItem item;
        fReadItem->BindInt64(1, fRunData.RunItems[k].ItemID);
        const int rc = fReadItem->Step();
        if (rc == SQLITE_ROW) {
            if (fReadItem->ColumnType(0) != SQLITE_NULL) item.LogMode = std::clamp(fReadItem->ColumnInt(0), -1, 2);
            if (item.LogMode != -1) item.Text = fReadItem->ColumnText(1);
        } else if (rc != SQLITE_DONE) {
            fError = fCache.connectionError();
            ok = false;
        }
        fReadItem->Reset();
        if (!ok) break;
        chars += item.Text.size();
        fAhead.push_back(std::move(item));
    }
    fCache.endRead();
    if (!ok) fAhead.clear();
    return ok;
}

bool TKvdScriptRun::runSQLItem(int& QryKind, int& LogMode, qint64 ItemID, bool& Skipped)
{
    QryKind = 0;
    Skipped = false;
    if (!fRunning || ItemID <= 0) return false;
    fItemSQL.clear();
    fItemLog.clear();
    LogMode = 1;
    // an item whose row is gone reads as empty and is passed over
    const size_t idx = size_t(fCurExecuteIdx);
    if (fCurExecuteIdx < 0 || idx < fAheadFrom || idx >= fAheadFrom + fAhead.size()) {
        if (fCurExecuteIdx < 0 || !readAhead(idx)) {
            fRunData.vErr = QStringLiteral("Script DB Error - ") + fError;
            fError = fRunData.vErr;
            return false;
        }
    }
    TAheadItem& item = fAhead[idx - fAheadFrom];
    LogMode = item.LogMode;
    const QString text = std::move(item.Text);
    if (LogMode == -1) {
        Skipped = true;
        return true;
    }
    if (IsBlankText(text)) {
        Skipped = true;
        return true;
    }
    QryKind = KindOfHead(THead(text).view());
    // the text is judged as it will run: with its parameters
    fItemSQL = text;
    if (Params) KvdScriptParams::writeParams(fItemSQL, *Params);
    const QString tx = TransactionReplacement(fDB.Handle(), fItemSQL);
    if (!tx.isEmpty()) fItemSQL = tx;
    fItemLog = fItemSQL;
    return true;
}

bool TKvdScriptRun::runExecute()
{
    if (fExecuting) return false;
    fExecuting = true;
    if (fProgressOpen && Ports.ProgressShow) Ports.ProgressShow(true);
    TRunData& R = fRunData;
    R.ExecuteResult = 1;
    bool ok = false;
    if (fCurExecuteIdx >= 0 && fCurExecuteIdx < int(R.RunItems.size()) && !fItemSQL.isEmpty()) {
        TRunItem& it = R.RunItems[size_t(fCurExecuteIdx)];
        it.ExecuteResult = 1;
        it.vErr.clear();
        QString shown = TrimBreaks(fItemLog);
        if (!R.FullQueries && shown.size() > 512) shown = TrimBreaks(shown.left(512)) + QStringLiteral("//...");
        Log.writeOutput(shown, false, 1, true);
        if (it.QryKind == 1) Log.writeOutput(QString(), false, 1, true);
        ok = runSQLQuery(fItemSQL, fCurExecuteIdx, R.FullBLOBs);
        if (fTxnOwned && fDB.Handle() && sqlite3_get_autocommit(fDB.Handle())) {
            // the item ended the run's transaction (a commit SQLite took, a trigger's RAISE(ROLLBACK),
            // an interrupted write): what ran after it would be autocommitted
            const QString e = QStringLiteral("The Script's transaction was ended by Item ") + QString::number(fCurExecuteIdx);
            static const QString failed = QStringLiteral("Query Failed: ");
            R.vErr = ok ? e : e + QStringLiteral(": ") + (it.vErr.startsWith(failed) ? it.vErr.mid(failed.size()) : it.vErr);
            it.vErr = ok ? e : it.vErr;
            if (Ports.Status) Ports.Status(R.vErr, 3);
            ok = false;
        }
        // a log that failed fails the item (its own error, if any, is no longer the cause)
        if (outFailed(&it)) ok = false;
        it.ExecuteResult = ok ? 2 : 3;
        if (!ok) R.ExecuteResult = 3;
    }
    fExecuting = false;
    runProgress(false);
    if (fProgressOpen && Ports.ProgressShow)
        Ports.ProgressShow(R.RunMode == 0 || (fNextItemIdx >= 0 && fNextItemIdx < R.RunToIdx));
    return ok;
}

bool TKvdScriptRun::runSQLQuery(const QString& SQL, int ItemIdx, bool bConvertBlobs)
{
    const double start = now();
    if (fDB.IsBusy()) {
        if (Ports.Status && !SQL.isEmpty()) Ports.Status(QStringLiteral("Query Failed: Database Busy"), 3);
        if (ItemIdx >= 0) fRunData.RunItems[size_t(ItemIdx)].vErr = QStringLiteral("Query Failed: Database Busy");
        return false;
    }
    if (fProgressOpen && Ports.Advance && due(fLastAdvance, false))
        Ports.Advance(fRunData.RunItems.empty() ? 0 : double(ItemIdx) / double(fRunData.RunItems.size()), 1,
                      QStringLiteral("Query Item ") + QString::number(CurItem + 1));
    fPrepMode = 1;
    sqlite3* h = fDB.Handle();
    const qint64 changes0 = sqlite3_total_changes64(h);
    bool whole = false;
    // no item's statement is a transaction statement: one the mapping missed fails here
    TPrepareWatch watch;
    TSQLite3Statement* st = nullptr;
    {
        const TWatchedPrepare guard(h, watch);
        st = fDB.PrepareHeld(fRunStmt, SQL, whole);
    }
    const double prepEnd = now();
    // a pragma that SQLite leaves as it is inside a transaction is read before and after
    QString pragmaRead, pragmaBefore;
    if (st && whole && fTxnOwned && watch.PragmaSet && KvdPragmaRules::PragmaKeptInTransaction(watch.PragmaName)) {
        pragmaRead = (watch.PragmaSchema.isEmpty() ? QString() : QuoteIdent(watch.PragmaSchema, false, true) + u'.') +
                     watch.PragmaName;
        if (!KvdPragmaRules::ReadPragmaValue(fDB, pragmaRead, pragmaBefore)) pragmaRead.clear();
    }
    bool ok = true;
    qint64 rows = 0;
    int cols = 0;
    bool table = false;
    if (!st || !whole) {
        fPrepMode = 0;
        // the item's own refusals name their cause; the library's errors are passed on
        QString m;
        if (st)
            m = QStringLiteral("more than one statement in one item: ") + TextAfter(st->Handle(), SQL);
        else if (!watch.Verb.isEmpty())
            m = QStringLiteral("a transaction statement the run cannot map: ") + SQL.trimmed();
        else
            m = fDB.LastError();
        if (ItemIdx >= 0) fRunData.RunItems[size_t(ItemIdx)].vErr = QStringLiteral("Query Failed: ") + m;
        fRunData.vErr = QStringLiteral("Script Failed in Item ") + QString::number(ItemIdx) + QStringLiteral(": ") + m;
        if (Ports.Status) Ports.Status(st ? QStringLiteral("Query Failed: ") + m : m, 3);
        ok = false;
    } else {
        int rc = st->Step();
        fPrepMode = 0;
        if (rc == SQLITE_ROW) {
            cols = st->ColumnCount();
            if (cols > 0) {
                QStringList head;
                for (int c = 0; c < cols; ++c) head << CSVQuoteField(st->ColumnName(c), false, QStringLiteral(","));
                Log.startTable(head.join(u','));
                table = true;
            }
            // the row's values go to the table as they are, no CSV line between; each is made
            // in a string of its column, used again row after row
            std::vector<QString> fields(static_cast<size_t>(cols));
            const QString nullText = TKvdScriptLog::TableValue(QString::fromUtf8(ResultNullText));
            sqlite3_stmt* sh = st->Handle();
            while (rc == SQLITE_ROW) {
                for (int c = 0; c < cols; ++c) {
                    QString& f = fields[size_t(c)];
                    switch (sqlite3_column_type(sh, c)) {
                    case SQLITE_INTEGER: {   // as SQLite writes it
                        char buf[24];
                        const auto end = std::to_chars(buf, buf + sizeof buf, sqlite3_column_int64(sh, c)).ptr;
                        SetAscii(f, buf, end - buf);
                        break;
                    }
                    case SQLITE_FLOAT: {
                        int n = 0;
                        const char* p = st->ColumnTextNative(c, n);
                        SetLatin1(f, p, n);
                        break;
                    }
                    case SQLITE_TEXT: {
                        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(sh, c));
                        const qsizetype n = p ? sqlite3_column_bytes(sh, c) : 0;
                        if (!SetAscii(f, p, n)) f = TextOfUTF8(p, n);
                        if (TKvdScriptLog::TableValueDiffers(f)) f = TKvdScriptLog::TableValue(f);
                        break;
                    }
                    case SQLITE_BLOB: f = QString::fromUtf8(st->ColumnBlobText(c, bConvertBlobs)); break;
                    default:
                        f.resize(0);
                        f.append(nullText.constData(), nullText.size());
                        break;
                    }
                }
                if (table && !Log.writeRow(fields)) {
                    rc = kLogFailed;   // reported by the item's log check
                    break;
                }
                ++rows;
                rc = st->Step();
                // in Run mode the clock is looked at every 64th row
                if (fProgressOpen && Ports.Advance && (fRunData.RunMode != 0 || (rows & 63) == 0) &&
                    due(fLastAdvance) &&
                    !Ports.Advance(double(ItemIdx) / double(fRunData.RunItems.size()), double(rows) / double(rows + 1000),
                                   QString()))
                    rc = -9999;
                if (rc == -9999) break;
            }
            if (table) Log.writeTable(QStringLiteral("<FO>"));
        }
        if (rc != SQLITE_DONE) {
            queryError(rc, ItemIdx);
            ok = false;
        }
    }
    const double end = now();
    if (ItemIdx >= 0) {
        TRunItem& it = fRunData.RunItems[size_t(ItemIdx)];
        it.ResCols = cols;
        it.ResRows = rows;
        it.StartTime = start;
        it.ElapsedPrep = prepEnd - start;
        it.ElapsedQry = end - prepEnd;
        it.ElapsedTot = end - start;
        it.RowMods = sqlite3_total_changes64(h) - changes0;
        if (st) {
            it.TableScanSteps = sqlite3_stmt_status(st->Handle(), SQLITE_STMTSTATUS_FULLSCAN_STEP, 0);
            it.SortOps = sqlite3_stmt_status(st->Handle(), SQLITE_STMTSTATUS_SORT, 0);
            it.vmWorkSteps = sqlite3_stmt_status(st->Handle(), SQLITE_STMTSTATUS_VM_STEP, 0);
        }
        fRunData.RowMods += it.RowMods;
        fRunData.vmTotSteps += it.vmWorkSteps;
        fRunData.QryTime += it.ElapsedTot;
    }
    if (st) st->Finalize();
    if (ok && table) Log.writeOutput(QString(), false, 1, true);
    if (ok && !pragmaRead.isEmpty()) {
        QString after;
        const int b = watch.PragmaName == u"foreign_keys" ? ForeignKeysValue(watch.PragmaValue) : -2;
        const QString literal = b >= 0 ? QString::number(b) : watch.PragmaValue;
        if (KvdPragmaRules::ReadPragmaValue(fDB, pragmaRead, after) && KvdPragmaRules::PragmaKept(literal, pragmaBefore, after))
            statusMsg(QStringLiteral("PRAGMA ") + watch.PragmaName +
                          QStringLiteral(" has no effect inside the Script's transaction"),
                      1);
    }
    return ok;
}

void TKvdScriptRun::queryError(int Code, int ItemIdx)
{
    if (Code == SQLITE_DONE || Code == kLogFailed) return;
    if ((Code & 0xFF) == SQLITE_BUSY && fWaitCancelled) Code = -9999;
    if (Code == -9999) {
        if (Ports.Status) Ports.Status(QStringLiteral("Query Aborted by User..."), 3);
        fRunData.vErr = QStringLiteral("Query Aborted by User...");
        fStopped = fStopped ? fStopped : 2;
        return;
    }
    const QString m = QString::fromUtf8(sqlite3_errmsg(fDB.Handle()));
    if (ItemIdx >= 0) fRunData.RunItems[size_t(ItemIdx)].vErr = QStringLiteral("Query Failed: ") + m;
    fRunData.vErr = ItemIdx >= 0 ? QStringLiteral("Script Failed in Item ") + QString::number(ItemIdx) +
                                       QStringLiteral(": ") + m
                                 : QStringLiteral("Script Failed: ") + m;
    if (Ports.Status) Ports.Status(m, 3);
}

void TKvdScriptRun::runProgress(bool Final)
{
    fRunData.OutSize = Log.OutSize;
    if (Ports.Refresh && (Final || due(fLastRefresh, false))) Ports.Refresh();
    if (Final || fCurExecuteIdx < 0 || fCurExecuteIdx >= int(fRunData.RunItems.size())) return;
    const TRunItem& it = fRunData.RunItems[size_t(fCurExecuteIdx)];
    const int m = it.LogMode, s = fRunData.StatLogMode;
    if ((m < 2 && (s == 0 || s == 1)) || (m < 2 && s == 2 && it.QryKind != 1)) return;
    const bool failed = it.ExecuteResult == 3;
    // the lines are made in place, the numbers as QString::number writes them
    char buf[160];
    auto pair = [&](const char* Left, qint64 A, const char* Right, qint64 B) {
        const int n = std::snprintf(buf, sizeof buf, "%s%-8lld%s%lld", Left, static_cast<long long>(A), Right,
                                    static_cast<long long>(B));
        Log.writeOutput(QLatin1StringView(buf, std::min<int>(n, sizeof buf - 1)), false, 0, false);
    };
    auto time = [&](const char* Label, double Span) {
        const int n = int(std::strlen(Label));
        std::memcpy(buf, Label, size_t(n));
        Log.writeOutput(QLatin1StringView(buf, n + FormatRunTime(Span, buf + n)), false, 0, false);
    };
    if (m > 0) {
        pair("   Item Stats:  Item No:           ", fCurExecuteIdx + 1, "      Query Size (Chars):  ", fItemSQL.size());
        if (it.QryKind == 1)
            pair("                Result Columns:    ", it.ResCols, "      Result Rows:         ", it.ResRows);
        pair("                VM Work Steps:     ", it.vmWorkSteps, "      Rows Modified:       ", it.RowMods);
        if (m == 2) {
            pair("                Sort Operations:   ", it.SortOps, "      Table-Scan Steps:    ", it.TableScanSteps);
            time("                Prepare Time:      ", it.ElapsedPrep);
            time("                Query Run:         ", it.ElapsedQry);
        }
        time("                Full Query Time:   ", it.ElapsedTot);
        if (m == 2) time("                Script Time:       ", now() - fRunData.StartTime);
    }
    if (m > 0 || failed) {
        Log.writeOutput(QStringLiteral("                Query Result:      ") + RunItemResultText(it), false, 2, false);
    }
}

void TKvdScriptRun::writeEngineLog()
{
    TStringList lines;
    GetSQLiteLog(lines, false);
    int from = -1;
    for (int k = 0; k < lines.Count(); ++k)
        if (lines[k].contains(fLogBookmark)) {
            from = k;
            break;
        }
    if (from < 0) {
        Log.writeOutput(QStringLiteral("No DB Engine Logs recorded."), false, 0, false);
        return;
    }
    Log.writeOutput(QStringLiteral("-------  DB-Engine Logs (Contains logged information from all DB connections during "
                                   "run)  ------"),
                    false, 0, false);
    for (int k = from; k < lines.Count(); ++k) Log.writeOutput(lines[k], false, 0, false);
}

bool TKvdScriptRun::runEnd()
{
    TRunData& R = fRunData;
    R.EndTime = now();
    runProgress(true);
    if (R.StatLogMode != 0) {
        auto line = [&](const char* label, const QString& text, const QString& value) {
            Log.writeOutput(QString::fromLatin1(label).rightJustified(15) + u' ' + text + value, false, 0, false);
        };
        line("Script Stats:", QStringLiteral("Total Script Execution Time:     "), FormatRunTime(R.EndTime - R.StartTime));
        line("", QStringLiteral("Total Script Query Time:         "), FormatRunTime(R.QryTime));
        line("", QStringLiteral("Total Database Rows Changed:     "), QString::number(R.RowMods));
        line("", QStringLiteral("Total Virtual-Machine Steps:     "), QString::number(R.vmTotSteps));
        line("", QStringLiteral("Last executed Item Index:        "), QString::number(fCurExecuteIdx + 1));
        line("", QStringLiteral("Last Script Error:               "), R.vErr);
        Log.writeOutput(QString(), false, 2, false);
    }
    // what the log holds so far is on disk before anything is committed
    if (!flushOut() && R.ExecuteResult == 1 && fStopped == 0) outFailed(nullptr);
    bool commit = false, committed = false;
    if (R.ExecuteResult == 0) {
        R.ExecuteResult = 3;
        if (R.vErr.isEmpty()) R.vErr = QStringLiteral("No valid executable lines");
    } else if (R.ExecuteResult == 1 && fStopped == 0) {
        R.ExecuteResult = 2;
        statusMsg(QStringLiteral("Script Success."), 2);
        if (R.EndMode == 0)
            commit = true;
        else if (R.EndMode == 2)
            commit = Ports.Ask && Ports.Ask(QStringLiteral("Script Success"),
                                            QStringLiteral("The Script completed successfully. Would you like to "
                                                           "commit the changes?"),
                                            30);
    } else if (fNotStarted.isEmpty()) {
        statusMsg(QStringLiteral("Script failed - Rolling back..."), 1);
    }
    bool commitFailed = false;
    if (fTxnOwned && fDB.Handle() && sqlite3_get_autocommit(fDB.Handle())) {
        // ended by the script: nothing is left to end, the layer's flag is brought in line quietly
        if (fDB.TransactionOpen() && sqlite3_exec(fDB.Handle(), "BEGIN;", nullptr, nullptr, nullptr) == SQLITE_OK)
            fDB.Rollback();
    } else if (fDB.TransactionOpen()) {
        if (commit) {
            if ((committed = fCommitted = fDB.Commit())) {
                statusMsg(QStringLiteral("Transaction Committed."), 2);
            } else {
                // a commit that failed (a lock, a deferred key, a full disk) may leave the
                // transaction open: it is rolled back, so that the file is left to the others
                commitFailed = true;
                const QString e = QStringLiteral("Failed to Commit: ") + fDB.LastError();
                const bool ended = !fDB.Handle() || sqlite3_get_autocommit(fDB.Handle()) || fDB.Rollback();
                R.ExecuteResult = 3;
                R.vErr = ended ? e + QStringLiteral(" - the Script's changes were rolled back")
                               : e + QStringLiteral(" - Failed to Roll back: ") + fDB.LastError();
                fError = R.vErr;
                statusMsg(R.vErr, 3);
            }
        } else if (fDB.Rollback())
            statusMsg(QStringLiteral("Transaction Rolled back."), 2);
        else
            statusMsg(QStringLiteral("Failed to Roll back: ") + fDB.LastError(), 3);
    }
    // the connection's foreign_keys as before the run (outside a transaction, where it can change)
    if (fForeignKeys >= 0 && fDB.Handle()) {
        bool now = false;
        if (!fDB.CheckForeignKeys(now) || int(now) != fForeignKeys) {
            if (!fDB.SetForeignKeys(fForeignKeys == 1) || !fDB.CheckForeignKeys(now) || int(now) != fForeignKeys)
                statusMsg(QStringLiteral("Failed to restore PRAGMA foreign_keys: ") + fDB.LastError(), 3);
        }
    }
    fForeignKeys = -1;
    if (!fNotStarted.isEmpty()) {
        fError = fNotStarted;
        statusMsg(fError, 3);
    } else if (R.ExecuteResult == 3 && !commitFailed) {
        fError = QStringLiteral("Failed to complete: ") + R.vErr;
        statusMsg(fError, 3);
    }
    writeEngineLog();
    Log.writeOutput(QString(), false, 4, false);
    closeRun();
    if (committed && !fOutError.isEmpty() && Ports.Status)
        Ports.Status(QStringLiteral("Script Success. The output file is incomplete: ") + fOutError, 3);
    return true;
}

void TKvdScriptRun::closeRun()
{
    if (fOut) {
        flushOut();
        fOut->close();
        fOut.reset();
    }
    fOutBuf.shrink_to_fit();
    Log.Sink = nullptr;
    if (fProgressOpen && Ports.ProgressClose) Ports.ProgressClose();
    fProgressOpen = false;
    fReadItem.reset();
    fRunStmt.reset();
    fAhead.clear();
    fAhead.shrink_to_fit();
    if (fDB.Handle()) {
        sqlite3_progress_handler(fDB.Handle(), 0, nullptr, nullptr);
        sqlite3_busy_timeout(fDB.Handle(), BusyTimeOut);
    }
    fTxnOwned = false;
    SQLiteLogLevel = fOldLogMode;
    fRunning = false;
    if (Ports.Refresh) Ports.Refresh();
}
