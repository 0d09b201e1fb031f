// Connections, the in-memory log and the update hooks.
#include "StdSQLite3.h"
#include "StdSQLite3Functions.h"
#include "StdHeldVfs.h"
#include "KSqlLex.h"
#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <utility>

// Sets which kinds LevelKeeps lets into the log: 0 keeps kind 0 alone, 1 keeps kinds 0 and 1, 2
// keeps every kind, and any other value turns the log off.
int SysLogKind = 0;
QByteArray ResultNullText = "NULL";

namespace {

constexpr int kMaxLogLines = 1024;
constexpr char16_t kHookID[] = u"SQLT3HKID";

// Process-wide state: created by the unit's static object, freed at exit.
struct TUnitState {
    TStringList* Log = nullptr;
    QList<TSQlite3CallbackClass*>* Registry = nullptr;   // keys in RegistryKeys, same order
    QStringList* RegistryKeys = nullptr;
    // Holds entries that the registry also holds, so it owns nothing; the Pending flag of an entry
    // keeps it from being queued twice.
    QList<TSQlite3CallbackClass*>* PendingList = nullptr;
    bool Pending = false;
    int DispatchDepth = 0;
    QList<TSQlite3CallbackClass*> Retired;               // removed while a dispatch runs
};
TUnitState g;

// Every open connection's handle; asked from any thread (a write's test of its target).
QMutex gOpenLock;
QList<sqlite3*> gOpen;

void ListOpen(sqlite3* H)
{
    QMutexLocker l(&gOpenLock);
    gOpen.append(H);
}

void UnlistOpen(sqlite3* H)
{
    QMutexLocker l(&gOpenLock);
    gOpen.removeOne(H);
}

// A running dispatch still holds raw pointers to its batch, so an entry removed meanwhile is
// parked in Retired and deleted when the outermost dispatch ends.
void FreeEntry(TSQlite3CallbackClass* e)
{
    if (g.DispatchDepth > 0) g.Retired.append(e);
    else delete e;
}

// Removes the registry entries that match, from the registry and the pending list.
template <class Pred>
int RemoveEntries(Pred match)
{
    if (!g.Registry) return 0;
    int removed = 0;
    // Runs from the end so that a removal does not shift the entries still to be tested, and takes
    // the same index from both lists to keep entry and key paired.
    for (qsizetype i = g.Registry->size() - 1; i >= 0; --i) {
        TSQlite3CallbackClass* e = g.Registry->at(i);
        if (!match(e)) continue;
        g.Registry->removeAt(i);
        g.RegistryKeys->removeAt(i);
        g.PendingList->removeAll(e);
        e->Pending = false;
        e->SQLDB = nullptr;
        FreeEntry(e);
        ++removed;
    }
    return removed;
}

struct TUnitLifetime {
    TUnitLifetime()
    {
        g.Pending = false;
        g.Log = new TStringList;
        g.Registry = new QList<TSQlite3CallbackClass*>;
        g.RegistryKeys = new QStringList;
        g.PendingList = new QList<TSQlite3CallbackClass*>;
    }
    ~TUnitLifetime()
    {
        RemoveEntries([](TSQlite3CallbackClass*) { return true; });
        TStringList* log = g.Log;
        g.Log = nullptr;
        delete log;
        delete g.Registry;
        g.Registry = nullptr;
        delete g.RegistryKeys;
        g.RegistryKeys = nullptr;
        delete g.PendingList;
        g.PendingList = nullptr;
        qDeleteAll(g.Retired);
        g.Retired.clear();
    }
};
// Defined after g, so it is built after it and destroyed before it, and its destructor can still
// use g.
TUnitLifetime g_unitLifetime;

bool LevelKeeps(int Kind)
{
    switch (SysLogKind) {
    case 0: return Kind == 0;
    case 1: return Kind < 2;
    case 2: return true;
    default: return false;
    }
}

QString UpperKey(const QString& db, const QString& table)
{
    // Folds case and outer blanks on both sides of the match: "main" and " Users" give
    // "MAIN.USERS", whichever spelling the hook or SQLite used.
    return (db.trimmed() + u'.' + table.trimmed()).toUpper();
}

} // namespace

// Passwords given to encode()/decode() never reach the log: in a statement that calls
// either, every string literal and every double-quoted token (which SQLite may take for
// a string) is masked.
QString TSQLite3Database::MaskSecretLiterals(const QString& s)
{
    // A plain scan first: most statements hold no "code" at all.
    bool mayCall = false;
    // Both function names contain "code", so a text without these four letters cannot call either
    // and skips the lexer. Setting bit 0x20 folds ASCII upper case to lower, and a text under four
    // characters never enters the loop.
    for (qsizetype i = 0, n = s.size() - 3; i < n && !mayCall; ++i)
        mayCall = (s[i].unicode() | 0x20) == 'c' && (s[i + 1].unicode() | 0x20) == 'o' &&
                  (s[i + 2].unicode() | 0x20) == 'd' && (s[i + 3].unicode() | 0x20) == 'e';
    if (!mayCall) return s;
    const TSqlToks toks = SqlLex(s);
    auto isSecretCall = [&](qsizetype i) {
        const TSqlTok& t = toks[i];
        if (!t.isName() || (t.Value.compare(QLatin1String("encode"), Qt::CaseInsensitive) != 0 &&
                            t.Value.compare(QLatin1String("decode"), Qt::CaseInsensitive) != 0))
            return false;
        while (++i < toks.size() && toks[i].isBlankOrComment()) {
        }
        return i < toks.size() && toks[i].isPunct(u'(');
    };
    bool call = false;
    for (qsizetype i = 0; i < toks.size() && !call; ++i) call = isSecretCall(i);
    if (!call) return s;
    QString out;
    out.reserve(s.size());
    for (const TSqlTok& t : toks) {
        const QChar quote = s[t.Pos];
        // One call masks the literals of the whole statement, not just its arguments: select 'a',
        // encode(b, 'pw') becomes select '***', encode(b, '***'). The fixed mask hides the length
        // too.
        if (t.Kind == TSqlTokKind::String || (t.Kind == TSqlTokKind::QuotedName && quote == u'"')) {
            out += quote;
            out += QLatin1String("***");
            if (t.Closed) out += quote;
        } else {
            out += QStringView(s).mid(t.Pos, t.Len);
        }
    }
    return out;
}

// ---- Unit set-up -------------------------------------------------------------

void SQLite3LibrarySetUp()
{
    static bool done = false;
    if (done) return;
    done = true;
    // sqlite3_config takes effect only while the library is not initialised; afterwards it returns
    // SQLITE_MISUSE and sets nothing, so this has to come before the first open.
    sqlite3_config(SQLITE_CONFIG_LOG, SQLiteLogCallback, static_cast<void*>(g.Log));
    sqlite3_enable_shared_cache(0);
}

// ---- In-memory log -----------------------------------------------------------

void AddLogEntry(const QString& Text, int Code, int Kind)
{
    if (!g.Log || !LevelKeeps(Kind)) return;
    QString label;
    QString text = Text;
    switch (Kind) {
    case 0: label = Code == 0 ? QStringLiteral("SYSTEM") : QStringLiteral("ERROR (%1)").arg(Code); break;
    case 1: label = QStringLiteral("INTERFACE"); break;
    case 2:
        label = QStringLiteral("QUERY");
        if (text.size() > 200) text = text.left(197) + QStringLiteral("...");
        break;
    case 3: label = QStringLiteral("APPLICATION"); break;
    default: label = QStringLiteral("UNKNOWN"); break;
    }
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    // Labels are padded to 11 characters, the width of APPLICATION. A longer one, such as ERROR
    // (2067) with 12, is not cut and pushes its text one column to the right.
    g.Log->Add(u'[' + stamp + QStringLiteral("] ") + label.leftJustified(11, u' ') + QStringLiteral(" : ") + text);
    while (g.Log->Count() > kMaxLogLines) g.Log->Delete(0);
}

void LogApplicationMsg(const QString& Text) { AddLogEntry(Text, 0, SQLiteLogApplication); }

void GetSQLiteLog(TStringList& Lines, bool ClearLog)
{
    if (!g.Log || g.Log->Count() == 0) return;
    Lines.AddStrings(*g.Log);
    if (ClearLog) g.Log->Clear();
}

bool HasSQLiteLog() { return g.Log && g.Log->Count() > 0; }

namespace {
// The library repeats every failed statement in its log ("<error> in \"<sql>\"",
// "statement aborts at <n>: [<sql>] <error>", "abort at <n> in [<sql>]: <error>").
// The connection reports those failures itself, with the statement cut and its
// encode()/decode() literals masked, so the repeats are left out.
bool RepeatsFailedStatement(const QString& msg)
{
    if (msg.startsWith(QStringLiteral("statement aborts at ")) || msg.startsWith(QStringLiteral("abort at ")))
        return true;
    return msg.contains(QStringLiteral(" in \""));   // long ones arrive cut
}
} // namespace

void SQLiteLogCallback(void*, int iErrCode, const char* zMsg)
{
    // The user data is the log list; the unit's own pointer is used so nothing is
    // written once the unit has ended.
    try {
        const QString msg = QString::fromUtf8(zMsg ? zMsg : "");
        if (RepeatsFailedStatement(msg)) return;
        AddLogEntry(msg, iErrCode, SQLiteLogSystem);
    } catch (...) {
    }
}

// ---- Update hooks --------------------------------------------------------------

void SQLiteUpdateHookCallback(void*, int iOp, const char* zDb, const char* zTable, sqlite3_int64 iRowID)
{
    // SQLite forbids using the connection from inside an update hook, so the change is only noted
    // here and the callbacks run later, from DispatchPendingUpdates. No exception may pass through
    // the library's C frames, hence the catch-all.
    try {
        if (!g.Registry || g.Registry->isEmpty()) return;
        const QString key = UpperKey(QString::fromUtf8(zDb ? zDb : ""), QString::fromUtf8(zTable ? zTable : ""));
        for (qsizetype i = 0; i < g.RegistryKeys->size(); ++i) {
            if (g.RegistryKeys->at(i) != key) continue;
            TSQlite3CallbackClass* e = g.Registry->at(i);
            ++e->UpdCount;
            // The first change since the last dispatch gives the operation and row; later ones
            // only raise the count. Inserting rows 5, 6 and 7 leaves rowID 5 and UpdCount 3.
            if (!e->Pending) {
                e->UpdKind = iOp;
                e->rowID = iRowID;
                e->Pending = true;
                g.PendingList->append(e);
                g.Pending = true;
            }
        }
    } catch (...) {
    }
}

void DispatchPendingUpdates()
{
    if (!g.PendingList || !g.Pending) return;
    g.Pending = false;
    // Taken out of the shared list first, so that entries queued while the callbacks run go into a
    // fresh list and do not disturb this loop.
    const QList<TSQlite3CallbackClass*> batch = std::move(*g.PendingList);
    g.PendingList->clear();
    ++g.DispatchDepth;
    for (TSQlite3CallbackClass* e : batch) {
        if (g.Retired.contains(e)) continue;   // unhooked by an earlier callback
        ++TSQLite3Database::FCallbackDepth;
        try {
            if (e->Callback.Fn) e->Callback.Fn(e);
        } catch (...) {
        }
        --TSQLite3Database::FCallbackDepth;
        // Reset only after the call, so the callback can read the count. Pending stays set until
        // here too, which keeps changes the callback makes to its own table from queuing the entry
        // again.
        e->UpdCount = 0;
        e->Pending = false;
    }
    // Callbacks may run operations that dispatch in turn, so only the outermost level frees the
    // retired entries; an outer loop could still hold them.
    if (--g.DispatchDepth == 0) {
        qDeleteAll(g.Retired);
        g.Retired.clear();
    }
}

// ---- Connection ------------------------------------------------------------------

QStringList OpenConnectionFiles()
{
    QStringList files;
    // Held for the whole walk: Close takes the handle off the list under the same lock before it
    // closes it, so no listed handle is freed while its names are read.
    QMutexLocker l(&gOpenLock);
    // Index 0 is main, 1 is temp and attached databases follow; sqlite3_db_name gives null past
    // the last. In-memory and temporary databases have no file name and are left out.
    for (sqlite3* h : std::as_const(gOpen))
        for (int i = 0; const char* name = sqlite3_db_name(h, i); ++i)
            if (const char* f = sqlite3_db_filename(h, name); f && *f) files << QString::fromUtf8(f);
    return files;
}

TSQLite3Database::TSQLite3Database() : FHookID(kHookID) {}

TSQLite3Database::~TSQLite3Database()
{
    // Destroyed with an operation still running would leave nothing to close it later.
    FLocked = false;
    FClosePending = false;
    try {
        Close();
    } catch (...) {
    }
    // Statements and handlers outliving the object are detached by Close.
}

bool TSQLite3Database::CheckResult(int Code)
{
    if (Code == SQLITE_OK) return true;
    // sqlite3_errmsg describes the latest call on the connection, so CheckResult has to run before
    // another call is made on the handle. Without a handle the generic text for the code is used.
    const char* msg = FHandle ? sqlite3_errmsg(FHandle) : sqlite3_errstr(Code);
    SetError(QStringLiteral("DB Error: %1").arg(QString::fromUtf8(msg ? msg : "")));
    return false;
}

bool TSQLite3Database::CheckConnected()
{
    if (FHandle) return true;
    SetError(QStringLiteral("DB Error: database is not connected."));
    return false;
}

void TSQLite3Database::SetError(const QString& Text)
{
    SettleLastQry();
    FLastErr = Text;
    AddLogEntry(QStringLiteral("Failed Query: ") + MaskSecretLiterals(FLastQry), 0, SQLiteLogQuery);
    AddLogEntry(Text, 0, SQLiteLogInterface);
}

// Keeps a view, not a copy: the caller's text has to stay alive until the query is settled or
// replaced. Masking and cutting wait until then.
void TSQLite3Database::SetLastQryPending(QStringView SQL)
{
    FLastQryPendingText.clear();
    FLastQryPending = SQL;
    FLastQryIsPending = true;
}

void TSQLite3Database::SetLastQryPending(const QString& SQL)
{
    FLastQryPendingText = SQL;
    FLastQryPending = FLastQryPendingText;
    FLastQryIsPending = true;
}

void TSQLite3Database::SettleLastQry()
{
    if (!FLastQryIsPending) return;
    const QString q = FLastQryPending.toString();
    SetLastQry(q);
}

void TSQLite3Database::SetLastQry(const QString& SQL)
{
    FLastQryIsPending = false;
    // Masked before the cut. Cutting first could remove an encode() call beyond character 125 and
    // leave a password earlier in the text unrecognised.
    QString q = MaskSecretLiterals(SQL);
    FLastQryPending = QStringView();
    FLastQryPendingText.clear();
    if (q.size() > 128) q = q.left(125) + QStringLiteral("...");
    const QChar* d = q.constData();
    for (qsizetype i = 0, n = q.size(); i < n; ++i)
        if (d[i].unicode() < 32) {
            for (QChar& c : q)
                if (c.unicode() < 32) c = u' ';
            break;
        }
    FLastQry = q;
}

bool TSQLite3Database::CheckBusy()
{
    if (!LockedOut()) return false;
    FLastErr = QStringLiteral("Database Busy");
    return true;
}

bool TSQLite3Database::ReleaseBusy()
{
    // Cleared before Close, which would otherwise only mark the close as pending again.
    FLocked = false;
    if (!FClosePending) return true;
    FClosePending = false;
    Close();
    SetError(QStringLiteral("Closing a Locked Database during Operation"));
    return false;
}

// ---- The operation guard ---------------------------------------------------------------

TSQLite3Database::TBusyScope::TBusyScope(TSQLite3Database* Db) : Db(Db)
{
    if (Db->CheckBusy()) {
        FEnded = true;
        FEndOk = false;
        return;
    }
    FEntered = true;
    // A scope opened while the lock is already held, and not turned away by CheckBusy, is nested:
    // it shares the outer lock and neither dispatches, resets progress nor releases.
    FOuter = !Db->FLocked;
    if (FOuter) {
        DispatchPendingUpdates();
        Db->FLocked = true;
        Db->FLockDepth = FCallbackDepth;
        Db->FProgress.AllowProgress = 1;
        Db->FProgress.PError = 0;
    }
    Db->StatsBegin();
}

TSQLite3Statement* TSQLite3Database::TBusyScope::Prepare(const QString& SQL)
{
    // The scope owns the statement. The pointer returned stays valid until End, as a growing list
    // moves the owning pointers and not the statements.
    std::unique_ptr<TSQLite3Statement> st = Db->PrepareInternal(SQL);
    Db->StatsPrepared(st.get());
    if (!st) return nullptr;
    FStatements.push_back(std::move(st));
    return FStatements.back().get();
}

bool TSQLite3Database::TBusyScope::BindText(TSQLite3Statement* St, const QStringList& Params)
{
    // SQLite numbers parameters from 1 and takes the length in bytes: "abc" at index 0 is bound to
    // parameter 1 with 6 bytes. SQLITE_TRANSIENT makes SQLite copy the text, so Params need not
    // outlive the call.
    for (qsizetype i = 0; i < Params.size(); ++i)
        if (!Db->CheckResult(sqlite3_bind_text16(St->Handle(), int(i + 1), Params[i].utf16(),
                                                 int(Params[i].size() * 2), SQLITE_TRANSIENT)))
            return false;
    return true;
}

bool TSQLite3Database::TBusyScope::Cancelled() const
{
    return Db->FProgress.PError == 4;
}

bool TSQLite3Database::TBusyScope::Stopped() const
{
    return Db->FClosePending || Cancelled();
}

bool TSQLite3Database::TBusyScope::End()
{
    // A second call gives the stored answer and does nothing else; a scope refused by the
    // constructor answers false here.
    if (FEnded) return FEndOk;
    FEnded = true;
    // The statistics read the statement's counters before it is freed.
    Db->StatsEnd();
    // Statements go before ReleaseBusy, which may close the connection they belong to.
    FStatements.clear();
    if (!FOuter) {
        FEndOk = !Db->FClosePending;
        return FEndOk;
    }
    FEndOk = Db->ReleaseBusy();
    // Runs after the release, so the callbacks are not called under this operation's lock.
    DispatchPendingUpdates();
    return FEndOk;
}

bool TSQLite3Database::Open(const QString& sFileName, int msTimeOut, bool bReadOnly, bool bFailIfNotExist,
                            bool bSharedCache)
{
    return OpenPath(sFileName.toUtf8(), sFileName, msTimeOut, bReadOnly, bFailIfNotExist, bSharedCache);
}

bool TSQLite3Database::OpenAt(const QByteArray& Path, int msTimeOut, bool bReadOnly, bool bFailIfNotExist,
                              bool bSharedCache)
{
    return OpenPath(Path, QFile::decodeName(Path), msTimeOut, bReadOnly, bFailIfNotExist, bSharedCache);
}

bool TSQLite3Database::OpenPath(const QByteArray& Path, const QString& FileName, int msTimeOut, bool bReadOnly,
                                bool bFailIfNotExist, bool bSharedCache)
{
    // Swapping the connection under a running statement is refused.
    if (CheckBusy()) return false;
    SQLite3LibrarySetUp();
    FFile.clear();
    FMasterSnap.Clear();
    if (FHandle) Close();
    FLocked = false;
    // A pipe or device could block the open for ever; the library's special names pass.
    if (!Path.isEmpty() && Path != ":memory:" && !IsRegularOrNewFileAt(Path)) {
        SetError(QStringLiteral("DB Error: not a regular file: ") + FileName);
        return false;
    }

    // a connection is only ever used on the user-interface thread: no mutex per call
    int flags = (bSharedCache ? SQLITE_OPEN_SHAREDCACHE : SQLITE_OPEN_PRIVATECACHE) | SQLITE_OPEN_NOMUTEX;
    if (bReadOnly) flags |= SQLITE_OPEN_READONLY;
    else {
        flags |= SQLITE_OPEN_READWRITE;
        if (!bFailIfNotExist) flags |= SQLITE_OPEN_CREATE;
    }
    sqlite3* h = nullptr;
    // a new file in a held folder is reached through the folder's descriptor
    const int rc = sqlite3_open_v2(Path.constData(), &h, flags, VfsForFileName(Path));
    // Stored even when rc is an error, since CheckResult reads the message from the handle; SQLite
    // returns one unless it ran out of memory.
    FHandle = h;
    if (!CheckResult(rc)) {
        // A handle handed back for a failed open is of no use: close it.
        if (FHandle) sqlite3_close_v2(FHandle);
        FHandle = nullptr;
        return false;
    }
    FFile = FileName;
    ListOpen(FHandle);
    // From here on result codes carry detail in their higher bits: a unique violation is 2067
    // instead of 19, and 2067 & 0xff gives 19.
    sqlite3_extended_result_codes(FHandle, 1);
    sqlite3_db_config(FHandle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // extensions load through the C call only; the SQL function load_extension() stays off
    sqlite3_db_config(FHandle, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 1, nullptr);
    sqlite3_exec(FHandle, "pragma foreign_keys=1;", nullptr, nullptr, nullptr);
    sqlite3_limit(FHandle, SQLITE_LIMIT_WORKER_THREADS, 8);
    sqlite3_update_hook(FHandle, SQLiteUpdateHookCallback, const_cast<char16_t*>(FHookID));
    // SQLite keeps this raw pointer with the handle, so the object must stay at its address while
    // the connection is open.
    sqlite3_progress_handler(FHandle, SQLiteProgressInterval, SQLiteProgressCallback, this);
    if (msTimeOut > 0) sqlite3_busy_timeout(FHandle, msTimeOut);

    FProgress.VMStepInterval = SQLiteProgressInterval;
    FStats.statsCompleted = false;
    FSysStats = TSQliteSysStats();
    FSchemaMemDue = false;
    FSysStats.timeSessionStart = NowDT();

    FIntFuncsOk = RegisterSQLFunctions(FHandle);
    return true;
}

void TSQLite3Database::Close()
{
    FProgress.AllowProgress = 0;
    if (FLocked || FBackupRunning || FBackupTarget) {
        // Called from inside a running operation or backup: stop its statement; the
        // operation closes the connection when it lets go of it.
        if (FHandle) {
            FClosePending = true;
            if (FLocked) sqlite3_interrupt(FHandle);
        }
        return;
    }
    // Comes before the handle test because HookDBUpdates also takes hooks while no database is
    // open.
    RemoveUpdateHooks();
    if (!FHandle) return;
    if (FTransactionOpen) {
        try {
            Rollback();
        } catch (...) {
        }
    }
    for (qsizetype i = FStatementList.size() - 1; i >= 0; --i) FStatementList.at(i)->Detach();
    FStatementList.clear();
    for (qsizetype i = FBlobHandlerList.size() - 1; i >= 0; --i) FBlobHandlerList.at(i)->Detach();
    FBlobHandlerList.clear();
    FStats.SQLStateMent = nullptr;
    SettleSchemaMem();
    UnlistOpen(FHandle);
    // The v2 call accepts a connection with unfinished statements and frees it when the last one
    // is finalised.
    sqlite3_close_v2(FHandle);
    FHandle = nullptr;
    FMasterSnap.Clear();
    FTransactionOpen = false;
}

QString TSQLite3Database::GetSQLiteVersion() const
{
    if (LockedOut()) return QStringLiteral("Locked");
    SQLite3LibrarySetUp();
    return QString::fromUtf8(sqlite3_libversion());
}

QString TSQLite3Database::GetSQLiteSoftwVersion() const
{
    if (LockedOut()) return QStringLiteral("Locked");
    SQLite3LibrarySetUp();
    return QString::fromUtf8(sqlite3_sourceid());
}

bool TSQLite3Database::HookDBUpdates(const TSQLiteUpdateCallback& HookProc, const QString& TableName,
                                     const QString& DBName)
{
    DispatchPendingUpdates();
    const QString table = TableName.trimmed();
    QString db = DBName.trimmed();
    if (db.isEmpty()) db = QStringLiteral("Main");
    if (HookProc.IsEmpty() || !g.Registry) return false;
    // Owned by the registry once appended and deleted through FreeEntry. The callback is handed
    // this same object and must not delete it.
    auto* e = new TSQlite3CallbackClass;
    e->DB = db;
    e->Table = table;
    e->SQLDB = this;
    e->Callback = HookProc;
    g.Registry->append(e);
    g.RegistryKeys->append(UpperKey(db, table));
    // An entry is queued at most once, so this is room for every hook, and the append inside
    // SQLite's hook needs no allocation until a dispatch moves the list out.
    g.PendingList->reserve(g.Registry->size() + 2);
    return true;
}

bool TSQLite3Database::UnhookDBUpdates(const TSQLiteUpdateCallback& HookProc)
{
    // Goes by the callback alone, so every table and every connection it was registered for is
    // unhooked at once.
    const int removed = RemoveEntries([&](TSQlite3CallbackClass* e) { return e->Callback.SameAs(HookProc); });
    DispatchPendingUpdates();
    return removed > 0;
}

void TSQLite3Database::RemoveUpdateHooks()
{
    // Entries hold a bare pointer to their connection object, which must not stay in the registry
    // once that object is gone.
    RemoveEntries([this](TSQlite3CallbackClass* e) { return e->SQLDB == this; });
}
