#pragma once
// The database window: one database file, its own connection and its per-database settings.
#include "KvdMainLayout.h"
#include "StdForm.h"
#include "StdSQLite3.h"
#include "TStringList.h"

#include <QString>
#include <functional>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QWidget;

// The owner callback of a database window.
using TSysCallbackEvent = std::function<int(TForm* Sender, int eventKind, const QString& sPar1, const QString& sPar2,
                                            int iPar1, int iPar2)>;

class TfrmKvdMain : public TKForm {
    Q_OBJECT
public:
    explicit TfrmKvdMain(QWidget* parent = nullptr);
    ~TfrmKvdMain() override;

    TSysCallbackEvent fSysCallback;

    void Init(const QString& DBFile, const QString& DBTable);
    bool OpenDB();
    int SysCallback(int evKind, const QString& sPar1, const QString& sPar2, int iPar1, int iPar2);
    void SetStatus(const QString& Text);

    QLabel* lblStatus;
    QWidget* pnlHeader;
    QWidget* pnlDBTables;
    QPlainTextEdit* memQry;
    QPlainTextEdit* memHist;

    // Read access for the owner and the tests.
    TSQLite3Database* Connection() const { return sql.get(); }
    QString SqlFile() const { return sqlFile; }
    QString FileID() const { return fFileID; }
    QString LastTable() const { return fLastTable; }
    // The list-name id of a file: its name without folder and extension.
    static QString FileIDOf(const QString& FileName);

private:
    void FormCreate();
    void FormDestroy();
    void QueryProgress(TSQLite3Database* Sender, qint64 iDone, qint64 iTotal, bool& cancelled);
    void RefreshSchema();
    void saveSteps();
    void applyCfg(const TKvdMainCfg& c);

    std::unique_ptr<TSQLite3Database> sql;
    QString sqlFile;
    QString fFileID;
    QString LastDB;
    TStringList cfg, fExts, fFiles, dba, pgs, hlp, gdcTmp;
    QString fLastTable;
    QString LastAttach, fLastCompare;
    QString fHiLite1, fHiLite2, fHiLite3;
    int fResTAlign = 1, fResVAlign = 2;
    int fQryLimit = 1000, fEdtLimit = 200;
    bool fShowProgress = false;
    TKvdMainCfg fCfgView;   // the keys' current values until their controls arrive
};
