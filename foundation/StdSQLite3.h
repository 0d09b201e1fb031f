#pragma once
// The SQLite access layer: connections, statements, result CSV, exports,
// the log and the program's own SQL functions.
#include <QString>
#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <vector>
#include <sqlite3.h>
#include "TStringList.h"
#include "TGridRows.h"
#include "StdSQLite3Header.h"
#include "StdSQLite3Query.h"
#include "StdSQLite3Schema.h"
#include "StdSQLite3Split.h"
#include "StdSQLite3Master.h"

// ---- Exports: value renderings ---------------------------------------------

enum TSQLiteExportOperation { seoINSERT, seoREPLACE, seoUPDATE, seoTABLE };
enum TSQLiteExportLanguage { selSQLite, selMySQL, selPostGres, selOracle, selMSSQL };

// ---- Record writers -------------------------------------------------------------

enum TConflictHandler { chCancelConflictingItem, chCancelPendingItems, chCancelAllItems, chUpdateItemData };

QString BuildInsertSQL(const TStringList& Props, const QString& TableName, const QString& Verb);
QString BuildUpdateSQL(const TStringList& Props, const QString& TableName, const QString& WhereClause);
QString ConflictClauseStr(TConflictHandler Handler);
// Index of the first item equal to Name when both are trimmed and upper-cased; -1 otherwise.
int IndexOfItemNoCase(const QString& Name, const TStringList& List);

// The JSON token of a TEXT value (UTF-8 in, ASCII out): null/true/false words,
// bare numbers, otherwise an escaped string.
QByteArray JSONValueEncode(const QByteArray& Value);
// The value with the XML specials replaced and what XML cannot hold (controls,
// malformed UTF-8, lone surrogates, U+FFFE, U+FFFF) turned into U+FFFD.
QByteArray XMLValueEncode(const QByteArray& Value);

// ---- Table rebuilds: plan, then run -------------------------------------------------

// What a rebuild is asked to do (see TSQLite3Database::RebuildTable).
struct TRebuildRequest {
    QString Schema; // '' is main; every statement and look-up names it
    QString TableName;
    QString NewName;               // '' keeps the stored name; else the same name in another letter case
    QString CreateTail;            // "CREATE TABLE <temp name>" + CreateTail makes the new table
    QStringList NewColumns, OldColumns;
    // Per new column ('' or no list: copy its old column); else an SQL expression written as
    // given, and that column's old name is not used.
    QStringList SourceExprs;
    QStringList PostStatements; // run after the copy, in the schema as written
    bool CarryIndexes = false, CarryTriggers = false;
};

// What the planner needs to know of the database, read by the runner.
struct TRebuildFacts {
    bool Found = false;            // the table exists (its name may be '')
    QString StoredName;            // the table's name as stored
    QString StoredSQL;             // its CREATE text
    QStringList Columns;           // as PRAGMA table_info lists them
    QStringList Indexes, Triggers; // CREATE texts naming the table, case-blind, in its schema
    QStringList TempTriggers;      // those of the temp schema naming it (another schema's table)
    QStringList ChildTables;       // tables whose foreign keys name it
    QStringList VirtualTables;     // names of the schema's virtual tables
    bool HasSequenceTable = false; // sqlite_sequence exists
    bool HasRowid = true;          // a rowid table (not WITHOUT ROWID)
    QString TempName, CheckName;   // free names for the new table and the schema check
    QString ForeignKeys = QStringLiteral("1"), LegacyAlterTable = QStringLiteral("0");
};

// One check made before COMMIT, in plan order: the row count, the schema, foreign keys.
struct TRebuildCheck {
    enum TKind { ckRowCount, ckSchema, ckForeignKeys };
    TKind Kind = ckRowCount;
    QStringList Statements;        // count query; statements that must run; query that must be empty
    QString Object;                // the table a foreign-key check reads
};

struct TRebuildPlan {
    QString Table;                 // the stored name
    QString Error;                 // the refusal; the plan is empty then
    QStringList Before;            // pragmas before the transaction
    QString CountSQL;              // the row count before the copy
    QStringList Statements;        // inside the transaction, in order
    QList<TRebuildCheck> Checks;
    QStringList Restore;           // pragmas after COMMIT or ROLLBACK
    // Every statement in the order it runs, for showing.
    QStringList Script() const;
};

// The pure planner: no database is touched.
TRebuildPlan PlanTableRebuild(const TRebuildRequest& Request, const TRebuildFacts& Facts);
// A stored CREATE INDEX or CREATE TRIGGER (it names no schema) made to create its object in
// Schema; a TEMP or qualified statement is returned as it stands.
QString CreateInSchema(const QString& SQL, const QString& Schema);

namespace sqlite3export { class TOut; struct THooks; struct TOutcome; }
class TSQLite3Database;
class TSQLite3Statement;
class TSQLite3BlobHandler;
class TSQLite3DatabaseInternals;   // test access to the private statistics steps

// ---- Unit set-up -------------------------------------------------------------

// Configures the library once (log callback, shared cache off). Every routine of the
// unit that calls SQLite runs it first; it never runs before main.
void SQLite3LibrarySetUp();
// The files of every open connection of the process: main and attached files (no in-memory or
// temporary schema), as SQLite names them.
QStringList OpenConnectionFiles();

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

// Quotes a value when it is longer than 64 bytes, holds a double quote or a comma, or begins
// or ends with a blank, TAB, CR or LF; unless NoLineBreaks, a CR or LF anywhere causes
// quoting too. (Result CSV also quotes a text that equals the NULL text.)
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
    // shared: a call holds it without a copy of the function, and the handler may be
    // replaced while it runs
    std::shared_ptr<const TBackupProgressCallback> PHandler;
};

int SQLiteProgressCallback(void* pArg);

// ---- Connection ------------------------------------------------------------------

// The database, table and column a result column is read from; all empty for an expression.
struct TColumnOrigin {
    QString Database;
    QString Table;
    QString Column;
    bool operator==(const TColumnOrigin&) const = default;
};

// The refusal of an SQL text holding U+0000 (SQLite would stop reading there), with the
// 1-based position of the first one; empty for a text without.
QString SQLNulError(QStringView SQL);

class TSQLite3Database {
public:
    // -- connection
    TSQLite3Database();
    ~TSQLite3Database();
    TSQLite3Database(const TSQLite3Database&) = delete;
    TSQLite3Database& operator=(const TSQLite3Database&) = delete;

    QString LastError() const { return FLastErr; }
    bool Open(const QString& sFileName, int msTimeOut, bool bReadOnly, bool bFailIfNotExist, bool bSharedCache);
    // The same for a path given as the file system's bytes (a name that is not UTF-8 too).
    bool OpenAt(const QByteArray& Path, int msTimeOut, bool bReadOnly, bool bFailIfNotExist, bool bSharedCache);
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
    TBackupProgressCallback ProgressHandler() const
    {
        return FProgress.PHandler ? *FProgress.PHandler : TBackupProgressCallback();
    }
    bool ReleaseMem();
    void StatResetSysCounts();
    // The schemas' memory is read here, once after each call that ended since the last look.
    TSQliteSysStats StatsSystem() const;
    TSQliteQueryStats StatsQuery() const { return FStats; }

    // -- execution and transactions
    // Runs the first statement of SQL once (rows are not read).
    bool Execute(const QString& SQL);
    // Runs every statement of a script in order; stops at the first failure.
    bool ExecuteList(const QString& SQLScript);
    bool ExecuteList(const TStringList& SQLScript);
    // A script all-or-nothing in one transaction, foreign-key enforcement off while it runs.
    bool ExecuteTransacted(const QString& SQLScript, bool bSuppressForeignKeys);
    bool ExecuteTransacted(const TStringList& SQLScript, bool bSuppressForeignKeys);
    // Runs SQL once per line, the line's CSV fields bound to its parameters (missing ones NULL).
    bool ExecuteBonded(const QString& SQL, const TStringList* csvLinesReplacingQuestionmarks);
    bool BeginTransaction();
    bool Commit();
    bool Rollback();
    bool SetForeignKeys(bool bNewState);
    bool CheckForeignKeys(bool& bFKeyState);
    // Online backup of SourceDBName ('' = main) into the schema TargetDBName ('' = main) of DestFile.
    bool BackupDB(const QString& DestFile, const TBackupProgressCallback& onProgressCallback,
                  const QString& SourceDBName, const QString& TargetDBName);
    // The same into a schema of Dest, an open connection (no file opened again by name). Dest
    // answers "Database Busy" to every operation while it runs.
    bool BackupDBInto(TSQLite3Database& Dest, const TBackupProgressCallback& onProgressCallback,
                      const QString& SourceDBName, const QString& TargetDBName);
    bool LoadExtension(const QString& sFileName, const QString& wEntryPoint);
    qint64 LastInsertRowID();

    // -- statement splitting
    // The statements of sql; 0 and "Empty Script" for a blank text (SL then untouched).
    int SQLReduceToStatements(const QString& sql, TSQLiteStatementArray& SL, bool bRemWhSpc);
    // The first statement of sql as one line.
    QString SQLReduceStatementToStr(const QString& sql);
    // Each statement of sql as one line appended to ResultLines; answers how many.
    int SQLReduceToLines(const QString& sql, TStringList& ResultLines, bool bClearFirst);

    // -- statements
    // Prepares the first statement of SQL; empty when nothing could be prepared
    // (LastError tells why; it is empty for a text without a statement).
    std::unique_ptr<TSQLite3Statement> Prepare(const QString& SQL);

    // -- result CSV
    bool QueryToCSVStream(QIODevice& Results, const QString& SQL, bool NoLineBreaks, bool NoHeaders,
                          int memLimit, int addLineNos, bool bConvertBlobs);
    bool QueryToCSV(QString& Results, const QString& SQL, bool NoLineBreaks, bool NoHeaders,
                    int memLimit, int addLineNos, bool bConvertBlobs);
    bool QueryToCSV(TStringList& Results, const QString& SQL, bool NoLineBreaks, bool NoHeaders,
                    int memLimit, int addLineNos, bool bConvertBlobs);
    // The rows QueryToCSVStream writes with NoLineBreaks and headers, as the fields that
    // SplitDelimitedLine reads back from each line, appended to Cells without making the text;
    // TextBytes: the length of that text, which memLimit limits as it does there.
    bool QueryToCSVCells(TGridRows& Cells, qint64& TextBytes, const QString& SQL, int memLimit, int addLineNos,
                         bool bConvertBlobs);
    // Where each result column of the last result CSV's statement comes from; entries stay
    // empty for expressions. Kept until the next result CSV call.
    QList<TColumnOrigin> LastColumnOrigins() const { return FColOrigins; }
    // Called by the result CSV calls after each row they write, with the statement still on
    // that row; empty for none. Kept until replaced.
    void SetResultRowTap(std::function<void(sqlite3_stmt*)> Tap) { FResultRowTap = std::move(Tap); }

    // -- single-value queries
    // The first column of every row, one item per row; BLOBs as hexadecimal, NULL as ''.
    bool QuerySingleColumn(TStringList& ColValues, const QString& SQL, int memLimit, bool bConvertBlobs);
    // SELECT "refColumn" FROM refTable WHERE whereClause;
    bool QuerySingleColumn(TStringList& ColValues, const QString& refTable, const QString& refColumn,
                           const QString& whereClause, int memLimit, bool bConvertBlobs);
    // The first non-empty value of the first column, trimmed.
    bool QuerySingleValue(QString& SingleValueResult, const QString& SQL);
    // The fields of the first row.
    bool QuerySingleRecord(TStringList& RowValues, const QString& SQL, bool bConvertBlobs);
    // The first row as name=value lines.
    bool QuerySingleRecProps(TStringList& Properties_NameValuePair_List, const QString& SQL,
                             bool UpCasePropertyNames, bool bConvertBlobs);
    // name=storage class of every column of the first row.
    bool QueryTypeAffinities(TStringList& FieldAffinities_NameValuePair_List, const QString& SQL);

    // -- schema queries
    int EnumTableNames(TStringList& Results);
    int EnumColumns(TStringList& Results, const QString& TableName, bool InclHeader);
    int EnumColNames(TStringList& Results, const QString& TableName);
    TSQLiteColumnMetaData ColMetaData(const QString& sTableName, const QString& sColName, const QString& sDBName);
    QString GetPrimaryKeyFields(const QString& TableName, const QString& DBName);
    bool TableExists(const QString& TableName, const QString& Database);
    bool ViewExists(const QString& ViewName, const QString& Database);
    QString makeValidTableName(const QString& suggestedName, const QString& dbSchema, bool bAllowExistingName);
    QString QualifiedTableName(const QString& fullName);
    // The master rows of each schema, kept while the schema is unchanged; Open and Close drop them.
    TSQLite3MasterSnapshot& MasterSnapshot() { return FMasterSnap; }

    // -- exports
    // A query's rows as a JSON or XML document (UTF-8, CR LF); memLimit < 0 means
    // 16 MiB, 0 no limit. The string and list forms keep the text only on True.
    bool QueryToJSONStream(QIODevice& Results, const QString& SQL, int memLimit, bool bConvertBlobs);
    bool QueryToXMLStream(QIODevice& Results, const QString& SQL, int memLimit, bool bConvertBlobs);
    bool QueryToJSON(QString& Results, const QString& SQL, int memLimit, bool bConvertBlobs);
    bool QueryToJSON(TStringList& Results, const QString& SQL, int memLimit, bool bConvertBlobs);
    bool QueryToXML(QString& Results, const QString& SQL, int memLimit, bool bConvertBlobs);
    bool QueryToXML(TStringList& Results, const QString& SQL, int memLimit, bool bConvertBlobs);
    // A query's rows as INSERT, REPLACE or UPDATE statements of a dialect.
    bool QueryToSQLStream(QIODevice& Results, const QString& SQL, TSQLiteExportOperation exportOperation,
                          TSQLiteExportLanguage exportLang, const QString& exportTableName,
                          int valueRowsPerInsert, int memLimit);
    bool QueryToSQL(QString& Results, const QString& SQL, TSQLiteExportOperation exportOperation,
                    TSQLiteExportLanguage exportLang, const QString& exportTableName, int valueRowsPerInsert,
                    int memLimit);
    bool QueryToSQL(TStringList& Results, const QString& SQL, TSQLiteExportOperation exportOperation,
                    TSQLiteExportLanguage exportLang, const QString& exportTableName, int valueRowsPerInsert,
                    int memLimit);
    // SQL scripts that rebuild the database or one table on an empty database.
    bool ExportDBScript(QIODevice& DestStream, int QuerySize, bool InclData);
    bool ExportDBScript(const QString& DestFile, int QuerySize, bool InclData);
    // Schema names the database the table is read from (empty: main); the script names it bare.
    bool ExportTableScript(const QString& TableName, QIODevice& DestStream, int QuerySize, bool InclData,
                           const QString& Schema = QString());

    // -- record writers and bulk updates
    bool InsertRecFromPropList(const TStringList& Properties_NameValuePair_List, const QString& TableName);
    bool ReplaceRecFromPropList(const TStringList& Properties_NameValuePair_List, const QString& TableName);
    bool UpdateRecFromPropList(const TStringList& Properties_NameValuePair_List, const QString& TableName,
                               const QString& WhereClause);
    // Loads CSV lines (a header, then rows) into a table by its one-column primary key.
    // Blank lines are removed from CSVData.
    bool UpdateFromCSV(TStringList& CSVData, const QString& TableName, int& ChgCount,
                       TConflictHandler onKeyFieldExists, QChar sDelim);
    // Rebuilds a table from lines "name,type,PRI-or-empty" and index lines, keeping its rows.
    bool UpdateStructure(const TStringList& StructData, const TStringList& Indices, const QString& TableName,
                         int& ChgCount, bool AllowRemoveFields);
    // The one road for changing a table's structure: the new table is built under a free
    // name from "CREATE TABLE <name>" + CreateTail, NewColumns are filled from OldColumns
    // (same count, names unquoted), the old table is dropped and the new one renamed; then
    // PostStatements run and, when asked, the old table's indexes and triggers are made
    // again. Foreign keys are checked before COMMIT; any failure rolls everything back.
    bool RebuildTable(const QString& TableName, const QString& CreateTail, const QStringList& NewColumns,
                      const QStringList& OldColumns, const QStringList& PostStatements, bool CarryIndexes,
                      bool CarryTriggers);
    // RebuildTable in two steps: the plan made from what the database holds now, and its run
    // (all or nothing; the checks before COMMIT, the pragmas restored after).
    bool RebuildTable(const TRebuildRequest& Request);
    bool PlanRebuild(const TRebuildRequest& Request, TRebuildPlan& Plan);
    bool RunRebuildPlan(const TRebuildPlan& Plan);
    // The CREATE TRIGGER statements of the triggers on table or view Name of Schema ('' main),
    // TEMP ones too, each made to create its trigger where it is now; in master order.
    bool TriggersOf(const QString& Schema, const QString& Name, QStringList& SQL);

    // -- BLOB access
    // A handler on one BLOB cell; its handle is empty when the library refused
    // (LastError tells why). Handlers still alive when the connection closes are detached.
    std::unique_ptr<TSQLite3BlobHandler> BlobOpen(const QString& DB, const QString& Table, const QString& Column,
                                                  qint64 RowID, bool WriteAccess);
    // Streams the BLOB of the row whose IDField equals RecIDVal, in 32 KiB chunks.
    bool BlobRead(const QString& DB, const QString& Table, const QString& BlobField, const QString& IDField,
                  const QString& RecIDVal, QIODevice& BlobStream);
    bool BlobWrite(const QString& DB, const QString& Table, const QString& BlobField, const QString& IDField,
                   const QString& RecIDVal, QIODevice& BlobStream);

    // The class name of an exception, as the error texts show it.
    static QString ExceptionClassName(const std::exception& e);
    // Every exception's error text: Prefix + " (" + its class name + "): " + its message.
    static QString ExceptionText(const QString& Prefix, const std::exception& e);

    // False ("DB Error: " + the rest) when SQL holds more than St's statement and comments.
    bool CheckNoTail(TSQLite3Statement* St, const QString& SQL);
    // Prepare and CheckNoTail in one, for a caller running one text after another: the
    // statement goes into Held (made on first use, its earlier statement freed) and SQL is
    // kept for the log only when the log reads it. Answers Held's statement, or nullptr as
    // Prepare does; Whole is CheckNoTail's answer.
    TSQLite3Statement* PrepareHeld(std::unique_ptr<TSQLite3Statement>& Held, const QString& SQL, bool& Whole);

private:
    friend class TSQLite3Statement;
    friend class TSQLite3BlobHandler;
    friend class TSQLite3DatabaseInternals;
    friend void SQLiteUpdateHookCallback(void*, int, const char*, const char*, sqlite3_int64);
    friend int SQLiteProgressCallback(void*);
    friend void DispatchPendingUpdates();

    // -- connection (private)
    // Open's work: Path as the file system's bytes, FileName as the text that names it.
    bool OpenPath(const QByteArray& Path, const QString& FileName, int msTimeOut, bool bReadOnly, bool bFailIfNotExist,
                  bool bSharedCache);
    bool CheckResult(int Code);
    bool CheckConnected();
    void SetError(const QString& Text);
    void RemoveUpdateHooks();
    // Keeps SQL as the last query text for the log: literals of encode()/decode() masked,
    // cut to 125 characters and "..." beyond 128, control characters as spaces.
    void SetLastQry(const QString& SQL);
    // SQL becomes the last query text when it is read; the text must live until then, or
    // until SettleLastQry.
    void SetLastQryPending(QStringView SQL);
    // The same, the text kept (shared) until then.
    void SetLastQryPending(const QString& SQL);
    void SettleLastQry();
    // True when the busy flag is set and the caller is not the operation holding it (a
    // callback run inside it); sets "Database Busy" then.
    bool CheckBusy();
    bool LockedOut() const { return (FLocked && FCallbackDepth != FLockDepth) || FBackupTarget; }
    // Clears the busy flag and runs a Close asked for meanwhile, answering False then.
    bool ReleaseBusy();
    // Prepare without the busy check, for the operations' own statements.
    std::unique_ptr<TSQLite3Statement> PrepareInternal(const QString& SQL);
    // The guard of every operation. The outermost scope hands out pending update notices,
    // raises the busy flag, allows progress and begins the statistics; a scope the
    // operation's own code opens inside it nests (statistics only). End frees the scope's
    // statements and ends the statistics; the outermost then clears the flag (a Close asked
    // for meanwhile runs and fails the operation) and hands out pending update notices.
    class TBusyScope {
    public:
        explicit TBusyScope(TSQLite3Database* Db);
        ~TBusyScope() { End(); }
        TBusyScope(const TBusyScope&) = delete;
        TBusyScope& operator=(const TBusyScope&) = delete;
        // False when the connection was busy ("Database Busy"): the scope then does nothing.
        bool Entered() const { return FEntered; }
        // Prepares SQL as the operation's statement; it lives until the scope ends.
        TSQLite3Statement* Prepare(const QString& SQL);
        // Binds Params as text to the parameters 1..n; False (LastError set) on a failure.
        bool BindText(TSQLite3Statement* St, const QStringList& Params);
        // A Close or a Cancel was asked for since the operation began.
        bool Stopped() const;
        bool Cancelled() const;
        // Ends the scope once; False when a Close ran at its end.
        bool End();
        bool Finish(bool Ok) { return End() && Ok; }

    private:
        TSQLite3Database* Db;
        bool FEntered = false;
        bool FOuter = false;
        bool FEnded = false;
        bool FEndOk = true;
        std::vector<std::unique_ptr<TSQLite3Statement>> FStatements;
    };

    // -- exports (private)
    using TExportBodyWriter = std::function<sqlite3export::TOutcome(sqlite3_stmt*, sqlite3export::TOut&, qint64,
                                                                    const sqlite3export::THooks&)>;
    // The result protocol around one document export: Head, the rows Body writes, Tail.
    bool ExportDocumentStream(QIODevice& Results, const QString& SQL, int memLimit, const char* Head,
                              const char* Tail, const TExportBodyWriter& Body);
    // Records a failed step ("DB Error: ...") and answers the last error text.
    QString ExportStepFailed(int rc);
    // The progress and failure hooks of an export's rows.
    sqlite3export::THooks ExportHooks();
    // The first main-schema table whose name occurs in SQL, else the given name.
    QString ExportGuessTable(const QString& SQL, const QString& given);
    bool ExportTableKeys(const QString& table, QStringList& keys);
    bool ExportScriptBegin(bool& ownTransaction);
    bool ExportScriptEnd(bool ownTransaction, bool commit);
    // The rows of a schema query with bound texts; False (error recorded) when it fails.
    bool ExportReadRows(const QString& SQL, const QStringList& Binds, QList<QStringList>& Rows);
    // One table's part of a script: schema, data, indexes and triggers. Exported tells
    // whether the table counts as written (its own transaction then commits).
    bool ExportTableBody(const TBusyScope& Scope, sqlite3export::TOut& out, const QString& TableName, int QuerySize,
                         bool InclData, const QString& Version, bool& Exported, const QString& Schema);
    bool ExportTableParts(const TBusyScope& Scope, sqlite3export::TOut& out, const QString& TableName,
                          int QuerySize, bool InclData, const QString& Version, bool& Exported, const QString& Schema);
    bool ExportTableData(sqlite3export::TOut& out, const QString& Stored, int QuerySize, const QString& Schema);

    // -- table rebuilds (private)
    bool ReadRebuildFacts(const QString& Schema, const QString& TableName, TRebuildFacts& Facts);

    // -- BLOB access (private)
    // The rowid of the first row whose IDField equals RecIDVal; false when there is none
    // or the look-up failed (LastError set then).
    bool BlobFindRow(const QString& DB, const QString& Table, const QString& IDField, const QString& RecIDVal,
                     qint64& RowID);

    // -- record writers (private)
    QStringList TableColumnNames(const QString& TableName);
    QStringList TablePrimaryKey(const QString& TableName);
    // -- execution and transactions (private)
    // Hands a whole text to sqlite3_exec; used for the transaction verbs.
    bool ExecSQL(const QString& SQL);
    // ExecSQL as an operation of its own, under the busy guard.
    bool ExecGuarded(const QString& SQL);
    // The statements of a script in order; Transacted refuses statements that begin or end
    // a transaction, before running any, and stops when one ended the caller's.
    bool RunScript(const QString& SQLScript, bool Transacted);
    // The same for the UTF-8 bytes from Tail to End that a prepare left over.
    bool CheckNoTailBytes(const char* Tail, const char* End);
    // Prepares the first statement of SQL from its UTF-8 bytes, kept in Utf8; Tail is where
    // the library stopped. A failure sets the error and answers nullptr, as does no statement.
    sqlite3_stmt* PrepareUtf8(QStringView SQL, QByteArray& Utf8, const char*& Tail);
    // False with the error set when SQL holds a NUL character.
    bool CheckNoNul(QStringView SQL);
    // TransactionOpen follows whether the connection is still inside a transaction.
    void SyncTransactionState();
    // COMMIT or ROLLBACK of the open transaction ("No transaction is open" when none is).
    bool EndTransaction(const QString& Verb);
    // True while BackupDB runs; a Close asked for meanwhile waits for the backup to finish.
    bool FBackupRunning = false;
    // True while a backup writes into this connection (BackupDBInto); likewise.
    bool FBackupTarget = false;
    // The backup's steps from this connection into Dest, its errors set here.
    bool backupInto(TSQLite3Database& Dest, const QString& DestName, const TBackupProgressCallback& onProgressCallback,
                    const QString& SourceDBName, const QString& TargetDBName);

    // -- result CSV and single values with bound text parameters (private)
    // The busy guard, the statement, its column origins and statistics around Body.
    bool RunResultCSV(const QString& SQL, const QStringList& Params, sqlite3export::TOut& out,
                      const std::function<sqlite3export::TOutcome(sqlite3_stmt*)>& Body);
    bool QueryToCSVStreamWith(QIODevice& Results, const QString& SQL, const QStringList& Params,
                              bool NoLineBreaks, bool NoHeaders, int memLimit, int addLineNos, bool bConvertBlobs);
    bool QueryToCSVWith(TStringList& Results, const QString& SQL, const QStringList& Params, bool NoLineBreaks,
                        bool NoHeaders, int memLimit, int addLineNos, bool bConvertBlobs);
    bool QuerySingleColumnWith(TStringList& ColValues, const QString& SQL, const QStringList& Params,
                               int memLimit);
    // A prepared look-up in a master table: True when it yields a row.
    bool MasterHasObject(const QString& Name, const QString& Database, const char* Type);

    // -- progress and statistics (private)
    bool ProgressStep();
    void StatsBegin();
    void StatsPrepared(TSQLite3Statement* Statement);
    void StatsEnd();
    void RefreshMemStats(bool withCommits);
    // memSchemas from the library when a call ended since it was last read: the figure walks
    // every table, index and trigger, too slow to take after each statement.
    void SettleSchemaMem() const;
    // The current local time as days since 1899-12-30.
    static double NowDT();
    // Every '...' literal as '***' when the text calls encode() or decode().
    static QString MaskSecretLiterals(const QString& SQL);

    bool FLocked = false;
    sqlite3* FHandle = nullptr;
    QString FFile;
    QString FLastErr;
    QString FLastQry;
    QStringView FLastQryPending;
    QString FLastQryPendingText;   // what FLastQryPending views when the connection keeps it
    QByteArray FHeldUtf8;          // the UTF-8 text of PrepareHeld's statement
    bool FLastQryIsPending = false;
    const char16_t* FHookID;
    TStringList FLog;
    QList<TSQLite3Statement*> FStatementList;
    QList<TSQLite3BlobHandler*> FBlobHandlerList;
    bool FTransactionOpen = false;
    bool FIntFuncsOk = false;
    mutable TSQliteSysStats FSysStats;
    mutable bool FSchemaMemDue = false;
    TSQliteQueryStats FStats;
    QList<TColumnOrigin> FColOrigins;
    std::function<void(sqlite3_stmt*)> FResultRowTap;
    TSQLite3MasterSnapshot FMasterSnap;
    TSQliteProgStats FProgress;
    bool FClosePending = false;
    // Callback nesting of the process (progress methods, update notices); the busy flag
    // belongs to the depth at which it was raised.
    static inline int FCallbackDepth = 0;
    int FLockDepth = 0;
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
    // Frees the statement; the object stays listed, empty.
    void Finalize();

private:
    friend class TSQLite3Database;
    // A statement prepared by the connection itself, listed like the others.
    TSQLite3Statement(TSQLite3Database* OwnerDatabase, sqlite3_stmt* Handle);
    // Frees the statement held and holds Handle instead.
    void Replace(sqlite3_stmt* Handle);
    int ParamIndexOf(const QString& ParamName) const;
    void Check(int Code);
    void Detach();

    sqlite3_stmt* FHandle = nullptr;
    TSQLite3Database* FOwnerDatabase = nullptr;
};

// ---- BLOB access ---------------------------------------------------------------------

// An incremental BLOB handle on one cell. Listed by its connection until freed; a Close of
// the connection closes and detaches it, after which every call fails.
class TSQLite3BlobHandler {
public:
    TSQLite3BlobHandler(TSQLite3Database* OwnerDatabase, const QString& DB, const QString& Table,
                        const QString& Column, qint64 RowID, bool WriteAccess);
    ~TSQLite3BlobHandler();
    TSQLite3BlobHandler(const TSQLite3BlobHandler&) = delete;
    TSQLite3BlobHandler& operator=(const TSQLite3BlobHandler&) = delete;

    sqlite3_blob* Handle() const { return FHandle; }
    TSQLite3Database* OwnerDatabase() const { return FOwnerDatabase; }
    int Bytes() const;
    // False (LastError of the owner set) when the library refuses.
    bool Read(void* Buffer, int Size, int Offset);
    bool Write(const void* Buffer, int Size, int Offset);

private:
    friend class TSQLite3Database;
    void Detach();
    sqlite3_blob* FHandle = nullptr;
    TSQLite3Database* FOwnerDatabase = nullptr;
};
