#pragma once
// The script runner: the items of a script executed one by one in one transaction of the target
// database, ended by commit, rollback or a question; Run, Step and Run to modes; the run log.
#include "KvdScriptLog.h"
#include "TPageBlocks.h"
#include "TStringList.h"

#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QFile;
class TKvdScriptCache;
class TSQLite3Database;
class TSQLite3Statement;
struct sqlite3;

struct TRunItem {
    int ExecuteResult = 0;   // 0 pending, 1 executing, 2 success, 3 failed
    int QryKind = 0;         // 1 row-returning, 0 changing
    int LogMode = 1;
    int DispIdx = 0;
    qint64 ItemID = 0;
    qint64 TableScanSteps = 0;
    qint64 vmWorkSteps = 0;
    qint64 SortOps = 0;
    qint64 ResRows = 0;
    qint64 ResCols = 0;
    qint64 RowMods = 0;
    double StartTime = 0;
    double ElapsedPrep = 0;
    double ElapsedQry = 0;
    double ElapsedTot = 0;
    QString vErr;
};
// one record per item: a long script's list is pages of its own
using TRunItems = std::vector<TRunItem, TPageAllocator<TRunItem>>;

// An item's result as the log and the Run page show it: "Pending...", "Busy...", "Success." or its error + ".".
QString RunItemResultText(const TRunItem& Item);

struct TRunData {
    int ExecuteResult = 0;   // 0 nothing yet, 1 executing, 2 success, 3 failed
    int RunMode = 0;         // 0 Run, 1 Step, 2 Run to
    int EndMode = 0;         // 0 Active, 1 Test, 2 User
    int StatLogMode = 2;     // 0 None, 1 Script, 2 Select, 3 Full
    bool FullQueries = false;
    bool FullBLOBs = false;
    int RunToIdx = 0;
    qint64 ScriptSize = 0;
    qint64 OutSize = 0;
    qint64 RowMods = 0;
    qint64 vmTotSteps = 0;
    double StartTime = 0;
    double EndTime = 0;
    double QryTime = 0;
    QString vErr;
    TRunItems RunItems;
};

// One row of the item list as the runner reads it.
struct TScriptGridRow {
    qint64 ID = 0;
    int Status = 1;
    int LogMode = 1;
};
using TScriptGridRows = std::vector<TScriptGridRow, TPageAllocator<TScriptGridRow>>;

struct TScriptRunPorts {
    // Kind: 1 information, 2 success, 3 error, other a note.
    std::function<void(const QString& Text, int Kind)> Status;
    std::function<void(const QString& Caption, const QString& Text)> Notice;
    // A question with a countdown in seconds; true for Yes (the countdown answers No).
    std::function<bool(const QString& Caption, const QString& Text, int Seconds)> Ask;
    // The progress window: Open (title), Show/Hide, Close; Advance answers false on Cancel.
    std::function<void(const QString& Title)> ProgressOpen;
    std::function<void(bool Visible)> ProgressShow;
    std::function<void()> ProgressClose;
    std::function<bool(double Main, double Sub, const QString& Text)> Advance;
    // Selects a grid row (as a click: the editor stores and loads).
    std::function<void(int Row)> SelectRow;
    // After the statistics change (the Run page's labels).
    std::function<void()> Refresh;
    // Why the log may not be written there ('' when it may): a file the program holds.
    std::function<QString(const QString& FileName)> RefusedTarget;
};

// Now as days since 1899-12-30, local time.
double NowDays();

class TKvdScriptRun {
public:
    TKvdScriptRun(TSQLite3Database& DB, TKvdScriptCache& Cache);
    ~TKvdScriptRun();

    // The settings of the next run.
    int RunMode = 0, EndMode = 2, StatLogMode = 2;
    bool FullQueries = false, FullBLOBs = false;
    QString OutFile;          // the run log
    TStringList* Params = nullptr;
    qint64 CurItem = -1;      // the item in the statement editor (for "Query Item " + it + 1)
    int BusyTimeOut = 300000;   // ms a run waits on a lock of the target
    TScriptRunPorts Ports;
    TKvdScriptLog Log;

    // The Run command: opens a run on Rows (the list in grid order) or continues the open one.
    void runCommand(const TScriptGridRows& Rows, int SelRow);
    // Run to End with the selected row.
    void runToEnd(const TScriptGridRows& Rows, int SelRow);
    // Stop (Roll back).
    void stopCommand();
    // Interrupts a running item (a closing window); the run ends as Stop does.
    void interrupt();
    // The last run's data dropped, as before any run; nothing while a run is open.
    void forgetRun();

    bool runBegin(const TScriptGridRows& Rows, int SelRow);
    bool runLoop();
    bool runEnd();

    bool running() const { return fRunning; }
    bool executing() const { return fExecuting; }
    bool looping() const { return fLooping; }
    // The last run ended with a commit.
    bool committed() const { return fCommitted; }
    const TRunData& runData() const { return fRunData; }
    int curExecuteIdx() const { return fCurExecuteIdx; }
    QString LastError() const { return fError; }

    // The kind of a statement text: 1 row-returning, 0 changing.
    static int QueryKind(const QString& Text);
    // The text an item runs as when SQLite's parser, on the connection Handle, reads its first
    // statement as BEGIN, COMMIT/END or ROLLBACK: the savepoint form of the verb ('' for another
    // statement). The statement is prepared with the verb denied, never run.
    static QString TransactionReplacement(sqlite3* Handle, const QString& Text);

private:
    static int KindOfHead(QStringView Head);
    // Now in days, on the run's own clock (the run's start plus the time since).
    double now() const;
    // Whether the progress window (or the statistics) is due again: at the first call, in the
    // step modes, and then every 50 ms, so that neither costs a run its time per item or row.
    // Fresh reads the clock; otherwise the reading of the last now() is taken.
    bool due(qint64& Last, bool Fresh = true) const;
    // The foreign_keys pragmas that run before the transaction: their run item indexes and the
    // values they set (1, 0, or -2 for a value not read back).
    std::vector<std::pair<int, int>> preTransactionItems();
    bool runItemPrepare(bool& NoneLeft);
    bool runSQLItem(int& QryKind, int& LogMode, qint64 ItemID, bool& Skipped);
    bool runExecute();
    bool runSQLQuery(const QString& SQL, int ItemIdx, bool bConvertBlobs);
    void queryError(int Code, int ItemIdx);
    void runProgress(bool Final);
    void statusMsg(const QString& Value, int Kind);
    void writeHeader();
    void writeEngineLog();
    int onProgress();
    static int ProgressThunk(void* Arg);
    int onBusy(int Count);
    static int BusyThunk(void* Arg, int Count);
    void closeRun();

    TSQLite3Database& fDB;
    TKvdScriptCache& fCache;
    TRunData fRunData;
    bool fRunning = false, fExecuting = false, fLooping = false, fCommitted = false;
    bool fWaiting = false, fWaitCancelled = false;   // in the busy handler; a wait ended by Cancel or Stop
    QElapsedTimer fWaitClock;
    bool fTxnOwned = false;   // the run's own transaction is open (checked after every item)
    int fForeignKeys = -1;    // the connection's foreign_keys before the run (-1: not read)
    int fCurExecuteIdx = -1, fNextItemIdx = -1, fPrepMode = 0, fStopped = 0;
    qint64 fCurItemID = -1;
    int fOldLogMode = 0;
    QString fError, fLogBookmark;
    QString fNotStarted;   // why the run's transaction could not be opened (its last status)
    QString fItemSQL, fItemLog;   // the text run and its lines for the log
    std::unique_ptr<QFile> fOut;
    std::vector<char, TPageAllocator<char>> fOutBuf;   // log bytes not yet written, at most a chunk
    bool flushOut();
    bool writeOut(const char* Data, qint64 N);
    // After a failed log write: the run's error set (and Item's), true.
    bool outFailed(TRunItem* Item);
    QString fOutError;   // the first failed log write's error
    std::unique_ptr<TSQLite3Statement> fReadItem;   // an item's log mode and text
    struct TAheadItem {
        int LogMode = 1;
        QString Text;
    };
    std::vector<TAheadItem> fAhead;   // the items from fAheadFrom on, read ahead
    size_t fAheadFrom = 0;
    bool readAhead(size_t From);
    std::unique_ptr<TSQLite3Statement> fRunStmt;    // the item's statement, one object for the run
    bool fProgressOpen = false;
    QElapsedTimer fClock;
    qint64 fLastAdvance = -1, fLastRefresh = -1;   // clock readings (ns) of the last refreshes
    mutable qint64 fNowNs = -1;                    // the clock's last reading
};
