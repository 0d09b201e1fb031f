#pragma once
// The SQLite access layer: connections, statements, result CSV, exports,
// the log and the program's own SQL functions.
#include <QString>
#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <exception>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include "TStringList.h"
#include "StdSQLite3Master.h"

class TSQLite3Database;
class TSQLite3Statement;
class TSQLite3BlobHandler;
class TSQLite3DatabaseInternals;   // test access to the private statistics steps

// ---- Unit set-up -------------------------------------------------------------

// Configures the library once (log callback, shared cache off). Every routine of the
// unit that calls SQLite runs it first; it never runs before main.
void SQLite3LibrarySetUp();

// ---- In-memory log -----------------------------------------------------------

// Kinds of log entries.
enum : int { SQLiteLogSystem = 0, SQLiteLogInterface = 1, SQLiteLogQuery = 2, SQLiteLogApplication = 3 };

// Log level: 0 keeps the library's lines, 1 adds errors, 2 keeps everything, others nothing.
extern int SysLogKind;
inline int& SQLiteLogLevel = SysLogKind;

void AddLogEntry(const QString& Text, int Code, int Kind);
void LogApplicationMsg(const QString& Text);
void GetSQLiteLog(TStringList& Lines, bool ClearLog);
bool HasSQLiteLog();
void SQLiteLogCallback(void* pArg, int iErrCode, const char* zMsg);

// ---- Result CSV ----------------------------------------------------------------

// The text written for NULL values (setting ResNULLs), as 8-bit text.
extern QByteArray ResultNullText;

// Quotes a value when it is longer than 64 bytes or holds a double quote or a comma;
// unless NoLineBreaks, a CR or LF causes quoting too.
QByteArray CSVValueStr(const QByteArray& Value, bool NoLineBreaks = false);

// ---- Update hooks --------------------------------------------------------------

class TSQlite3CallbackClass;

// A method of an object: an owner/method identity (compared by UnhookDBUpdates) and the call.
struct TSQLiteUpdateCallback {
    const void* Data = nullptr;   // the object
    QByteArray Code;              // the method's identity
    std::function<void(TSQlite3CallbackClass* Sender)> Fn;

    TSQLiteUpdateCallback() = default;
    // A plain routine.
    TSQLiteUpdateCallback(void (*proc)(TSQlite3CallbackClass*))
        : Code(reinterpret_cast<const char*>(&proc), sizeof proc), Fn(proc) {}
    // Any callable, identified by the given object and tag.
    TSQLiteUpdateCallback(const void* obj, const QByteArray& tag,
                          std::function<void(TSQlite3CallbackClass*)> fn)
        : Data(obj), Code(tag), Fn(std::move(fn)) {}
    // A member function of an object.
    template <class T>
    static TSQLiteUpdateCallback Method(T* obj, void (T::*m)(TSQlite3CallbackClass*))
    {
        return TSQLiteUpdateCallback(obj, QByteArray(reinterpret_cast<const char*>(&m), sizeof m),
                                     [obj, m](TSQlite3CallbackClass* s) { (obj->*m)(s); });
    }
    bool IsEmpty() const { return !Fn; }
    bool SameAs(const TSQLiteUpdateCallback& o) const { return Data == o.Data && Code == o.Code; }
};

class TSQlite3CallbackClass {
public:
    int UpdCount = 0;      // changes seen since the last delivery
    int UpdKind = 0;       // SQLITE_INSERT, SQLITE_DELETE or SQLITE_UPDATE of the first change
    qint64 rowID = 0;      // its row id
    QString DB, Table;
    TSQLite3Database* SQLDB = nullptr;
    TSQLiteUpdateCallback Callback;
    bool Pending = false;
};

void SQLiteUpdateHookCallback(void* pArg, int iOp, const char* zDb, const char* zTable, sqlite3_int64 iRowID);
void DispatchPendingUpdates();

// ---- Progress and statistics records ---------------------------------------------

// Progress of long operations: Sender, work done, work expected; set cancelled to stop.
using TBackupProgressCallback =
    std::function<void(TSQLite3Database* Sender, qint64 iDone, qint64 iTotal, bool& cancelled)>;

constexpr int SQLiteProgressInterval = 64;

struct TSQliteSysStats {
    bool statsCompleted = false;
    qint64 memUsed = 0;
    qint64 memAllocations = 0;
    qint64 memCacheUsed = 0;
    qint64 memSchemas = 0;
    qint64 memStatement = 0;
    qint64 totRowModsToDate = 0;
    qint64 totSessionQueries = 0;
    qint64 totQueriesSinceReset = 0;
    qint64 cacheCommits = 0;
    double timeSessionStart = 0;
    double timeElapsed = 0;
};

struct TSQLiteSubQStats {
    double timeQueryStart = 0;
    double timeElapsedTot = 0;
    double timeElapsedPrepare = 0;
    double timeElapsedQry = 0;
};

struct TSQliteQueryStats {
    TSQLite3Statement* SQLStateMent = nullptr;
    bool statsCompleted = false;
    quint8 allowingProgress = 0;
    int QryLevel = 0;
    qint64 totRowModsThisQuery = 0;
    qint64 totResultRows = 0;
    qint64 totResultCols = 0;
    int totTableScanSteps = 0;
    int totSortOps = 0;
    int totAutoAssistIndexRows = 0;
    int totVMWorkDoneSteps = 0;
    TSQLiteSubQStats tMain;
    TSQLiteSubQStats tSub;
};

struct TSQliteProgStats {
    quint8 AllowProgress = 0;
    quint8 ProgressActive = 0;   // 0 none, 1 begin, 2 running, 3 end
    qint64 VMStepInterval = SQLiteProgressInterval;
    qint64 VMCurSteps = 0;
    qint64 VMNextTarg = 0;
    qint64 OpCurrent = 0;
    qint64 OpTarget = 0;
    qint64 PError = 0;           // 0 not stopped, 1 the callback raised, 4 cancelled
    TBackupProgressCallback PHandler;
};

int SQLiteProgressCallback(void* pArg);

// ---- Connection ------------------------------------------------------------------

class TSQLite3Database {
public:
    // -- connection
    TSQLite3Database();
    ~TSQLite3Database();
    TSQLite3Database(const TSQLite3Database&) = delete;
    TSQLite3Database& operator=(const TSQLite3Database&) = delete;

    QString LastError() const { return FLastErr; }
    bool Open(const QString& sFileName, int msTimeOut, bool bReadOnly, bool bFailIfNotExist, bool bSharedCache);
    void Close();
    bool IsOpen() const { return FHandle != nullptr; }
    bool IsBusy() const { return FLocked; }
    bool HookDBUpdates(const TSQLiteUpdateCallback& HookProc, const QString& TableName, const QString& DBName);
    bool UnhookDBUpdates(const TSQLiteUpdateCallback& HookProc);
    QString GetSQLiteVersion() const;
    QString GetSQLiteSoftwVersion() const;

    QString SQLiteVersion() const { return GetSQLiteVersion(); }
    QString SQLiteSoftwVersion() const { return GetSQLiteSoftwVersion(); }
    QString FileName() const { return FFile; }
    sqlite3* Handle() const { return FHandle; }
    bool TransactionOpen() const { return FTransactionOpen; }
    bool IntFuncsOk() const { return FIntFuncsOk; }

    // -- progress and statistics
    void SetProgressHandler(const TBackupProgressCallback& ProgressHandler);
    bool ReleaseMem();
    void StatResetSysCounts();
    TSQliteSysStats StatsSystem() const { return FSysStats; }
    TSQliteQueryStats StatsQuery() const { return FStats; }

    // -- execution and transactions

    // -- statement splitting

    // -- statements
    // Prepares the first statement of SQL; empty when nothing could be prepared
    // (LastError tells why; it is unchanged for a text without a statement).
    std::unique_ptr<TSQLite3Statement> Prepare(const QString& SQL);

    // -- result CSV
    bool QueryToCSVStream(QIODevice& Results, const QString& SQL, bool NoLineBreaks, bool NoHeaders,
                          int memLimit, int addLineNos, bool bConvertBlobs);
    bool QueryToCSV(QString& Results, const QString& SQL, bool NoLineBreaks, bool NoHeaders,
                    int memLimit, int addLineNos, bool bConvertBlobs);
    bool QueryToCSV(TStringList& Results, const QString& SQL, bool NoLineBreaks, bool NoHeaders,
                    int memLimit, int addLineNos, bool bConvertBlobs);

    // -- single-value queries

    // -- schema queries
    // The master rows of each schema, kept while the schema is unchanged; Open and Close drop them.
    TSQLite3MasterSnapshot& MasterSnapshot() { return FMasterSnap; }

    // -- exports

    // -- BLOB access

private:
    friend class TSQLite3Statement;
    friend class TSQLite3BlobHandler;
    friend class TSQLite3DatabaseInternals;
    friend void SQLiteUpdateHookCallback(void*, int, const char*, const char*, sqlite3_int64);
    friend int SQLiteProgressCallback(void*);

    // -- connection (private)
    bool CheckResult(int Code);
    bool CheckConnected();
    void SetError(const QString& Text);
    void RemoveUpdateHooks();
    // Keeps SQL as the last query text for the log: literals of encode()/decode() masked,
    // cut to 125 characters and "..." beyond 128, control characters as spaces.
    void SetLastQry(const QString& SQL);
    // The busy protocol of every operation: CheckBusy sets "Database Busy" and answers
    // True when the flag is set; SetBusy raises it; ReleaseBusy clears it and runs a Close
    // asked for meanwhile, answering False in that case (the operation then fails).
    bool CheckBusy();
    void SetBusy() { FLocked = true; }
    bool ReleaseBusy();
    // Prepare without the busy check, for the operations' own statements.
    std::unique_ptr<TSQLite3Statement> PrepareInternal(const QString& SQL);

    // -- progress and statistics (private)
    bool ProgressStep();
    void StatsBegin();
    void StatsPrepared(TSQLite3Statement* Statement);
    void StatsEnd();
    void RefreshMemStats(bool withCommits);
    // The current local time as days since 1899-12-30.
    static double NowDT();
    // The class name of an exception, as the error texts show it.
    static QString ExceptionClassName(const std::exception& e);
    // Every '...' literal as '***' when the text calls encode() or decode().
    static QString MaskSecretLiterals(const QString& SQL);

    bool FLocked = false;
    sqlite3* FHandle = nullptr;
    QString FFile;
    QString FLastErr;
    QString FLastQry;
    const char16_t* FHookID;
    TStringList FLog;
    QList<TSQLite3Statement*> FStatementList;
    QList<TSQLite3BlobHandler*> FBlobHandlerList;
    bool FTransactionOpen = false;
    bool FIntFuncsOk = false;
    TSQliteSysStats FSysStats;
    TSQliteQueryStats FStats;
    TSQLite3MasterSnapshot FMasterSnap;
    TSQliteProgStats FProgress;
    bool FClosePending = false;
};

// ---- Statements --------------------------------------------------------------------

// One prepared statement. Listed by its connection until freed; a Close of the connection
// finalizes and detaches it, after which every call answers SQLITE_MISUSE, 0 or empty.
class TSQLite3Statement {
public:
    TSQLite3Statement(TSQLite3Database* OwnerDatabase, const QString& SQL);
    ~TSQLite3Statement();
    TSQLite3Statement(const TSQLite3Statement&) = delete;
    TSQLite3Statement& operator=(const TSQLite3Statement&) = delete;

    sqlite3_stmt* Handle() const { return FHandle; }
    TSQLite3Database* OwnerDatabase() const { return FOwnerDatabase; }

    void BindInt(int ParamIndex, int Value);
    void BindInt64(int ParamIndex, qint64 Value);
    void BindDouble(int ParamIndex, double Value);
    void BindText(int ParamIndex, const QString& Value);
    void BindTextW(int ParamIndex, const QString& V);
    void BindNull(int ParamIndex);
    void BindBlob(int ParamIndex, const void* Data, int Size);
    void BindZeroBlob(int ParamIndex, int Size);
    void BindInt(const QString& ParamName, int Value);
    void BindInt64(const QString& ParamName, qint64 Value);
    void BindDouble(const QString& ParamName, double Value);
    void BindText(const QString& ParamName, const QString& Value);
    void BindTextW(const QString& ParamName, const QString& V);
    void BindNull(const QString& ParamName);
    void BindBlob(const QString& ParamName, const void* Data, int Size);
    void BindZeroBlob(const QString& ParamName, int Size);
    void ClearBindings();

    int ColumnCount() const;
    QString ColumnName(int ColumnIndex) const;
    int ColumnType(int ColumnIndex) const;
    int ColumnInt(int ColumnIndex) const;
    qint64 ColumnInt64(int ColumnIndex) const;
    double ColumnDouble(int ColumnIndex) const;
    QString ColumnText(int ColumnIndex) const;
    QByteArray ColumnTextRAW(int ColumnIndex) const;
    const char* ColumnTextNative(int ColumnIndex, int& lenText) const;
    const void* ColumnBlob(int ColumnIndex) const;
    QByteArray ColumnBlobText(int ColumnIndex, bool bConvertBlobs) const;
    int ColumnBytes(int ColumnIndex) const;

    int Step();
    void Reset();
    void StepAndReset();

private:
    friend class TSQLite3Database;
    int ParamIndexOf(const QString& ParamName) const;
    void Check(int Code);
    void Detach();

    sqlite3_stmt* FHandle = nullptr;
    TSQLite3Database* FOwnerDatabase = nullptr;
};
