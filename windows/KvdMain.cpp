/*
 * Builds the database window and moves one database's settings and query history between its
 * widgets and lists stored under the file's id. Init records the file and table and calls OpenDB,
 * which first stores the previous database's lists, then opens the new file and loads its own.
 * saveSteps and applyCfg are the two directions of the settings traffic, with fCfgView holding the
 * values between them. Destruction saves once more and closes the connection before the owner gets
 * its last event.
 */
#include "KvdMain.h"

#include "KvdProjects.h"
#include "StdTools.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QHBoxLayout>
#include <QVBoxLayout>

TfrmKvdMain::TfrmKvdMain(QWidget* parent) : TKForm(parent)
{
    setObjectName(QStringLiteral("frmKvdMain"));
    auto* lay = new QVBoxLayout(this);
    pnlHeader = new QWidget(this);
    auto* hl = new QHBoxLayout(pnlHeader);
    pnlDBTables = new QWidget(pnlHeader);
    pnlDBTables->setFixedWidth(280);
    auto* q = new QWidget(pnlHeader);
    auto* ql = new QVBoxLayout(q);
    lblStatus = new QLabel(q);
    memQry = new QPlainTextEdit(q);
    ql->addWidget(lblStatus);
    ql->addWidget(memQry, 1);
    hl->addWidget(pnlDBTables);
    hl->addWidget(q, 1);
    pnlHeader->setFixedHeight(280);
    memHist = new QPlainTextEdit(this);
    lay->addWidget(pnlHeader);
    lay->addWidget(memHist, 1);
    resize(1184, 721);
    // Must come last, because it writes to lblStatus, memHist and memQry.
    FormCreate();
}

TfrmKvdMain::~TfrmKvdMain()
{
    // The child widgets still exist here, since QWidget deletes them in its own destructor, so
    // FormDestroy can read their text and sizes.
    FormDestroy();
}

QString TfrmKvdMain::FileIDOf(const QString& FileName)
{
    return EntryBaseName(FileName);
}

void TfrmKvdMain::FormCreate()
{
    SetStatus(QStringLiteral("Starting..."));
    SetCaption(QStringLiteral("Database View"));
    SetNoMinimizeApp(true);
    SetCloseOnEscape(false);
    sql = std::make_unique<TSQLite3Database>();
    memHist->clear();
    memQry->clear();
}

void TfrmKvdMain::SetStatus(const QString& Text)
{
    lblStatus->setText(Text);
}

void TfrmKvdMain::Init(const QString& DBFile, const QString& DBTable)
{
    const QString file = DBFile.trimmed();
    // A blank name leaves the window and its current database as they are.
    if (file.isEmpty()) return;
    sqlFile = file;
    fFileID = FileIDOf(sqlFile);
    LoadDataSet(fExts, QStringLiteral("DBEXT_") + fFileID);
    LoadDataSet(fFiles, QStringLiteral("FILES_") + fFileID);
    QCoreApplication::processEvents();
    // Has to be set before OpenDB, which falls back on the stored dbLastTable when this is empty.
    fLastTable = DBTable.trimmed();
    OpenDB();
}

// Gathers the live values into fCfgView and writes them to cfg in memory; the caller then stores
// the list with SaveDataSet. Flags without a control here, such as ShowLineNos, pass through as
// applyCfg last received them.
void TfrmKvdMain::saveSteps()
{
    SaveFormPlacement(cfg, QStringLiteral("FormSpec"), this);
    // Read back at once because WriteMainCfg writes FormSpec too and would otherwise put the older
    // placement over the one just saved.
    fCfgView.FormSpec = GetListValue(cfg, QStringLiteral("FormSpec"), QString());
    fCfgView.LastAttachedDB = LastAttach;
    fCfgView.LastCompare = fLastCompare;
    fCfgView.HeaderHeight = pnlHeader->height();
    fCfgView.ObjTreeWidth = pnlDBTables->width();
    fCfgView.CustHiLite1 = fHiLite1;
    fCfgView.CustHiLite2 = fHiLite2;
    fCfgView.CustHiLite3 = fHiLite3;
    fCfgView.ResultsAlignText = fResTAlign;
    fCfgView.ResultsAlignVals = fResVAlign;
    WriteMainCfg(cfg, fCfgView);
}

void TfrmKvdMain::applyCfg(const TKvdMainCfg& c)
{
    fCfgView = c;
    pnlDBTables->setFixedWidth(c.ObjTreeWidth);
    pnlHeader->setFixedHeight(c.HeaderHeight);
    memQry->setLineWrapMode(c.ShowQueryWWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    fHiLite1 = c.CustHiLite1;
    fHiLite2 = c.CustHiLite2;
    fHiLite3 = c.CustHiLite3;
    fResTAlign = c.ResultsAlignText;
    fResVAlign = c.ResultsAlignVals;
}

bool TfrmKvdMain::OpenDB()
{
    // A busy connection refuses before anything is emptied.
    if (sql->IsBusy()) {
        SetStatus(QStringLiteral("Error opening Databse - Prior Query in Progress"));
        return false;
    }
    SetStatus(QStringLiteral("Opening Database..."));
    memQry->clear();
    if (sqlFile.isEmpty()) {
        SetStatus(QStringLiteral("No Database to load."));
        return false;
    }
    // LastDB still names the last file that opened, while Init has already moved fFileID to the
    // new one. Saving must happen before cfg and the history box are refilled below.
    if (!LastDB.isEmpty()) {
        const QString id = FileIDOf(LastDB);
        if (!memHist->toPlainText().isEmpty()) {
            TStringList h;
            h.SetText(memHist->toPlainText());
            SaveDataSet(h, QStringLiteral("HIST_") + id);
        }
        saveSteps();
        SaveDataSet(cfg, QStringLiteral("CFG_") + id);
    }
    if (!sql->Open(sqlFile, 0, false, false, false)) {
        SetStatus(QStringLiteral("Error Opening \"") + sqlFile + QStringLiteral("\": ") + sql->LastError());
        return false;
    }
    fShowProgress = false;
    sql->SetProgressHandler([this](TSQLite3Database* s, qint64 d, qint64 t, bool& c) { QueryProgress(s, d, t, c); });
    fFileID = FileIDOf(sqlFile);
    // Emptied first so that no key of the previous database survives into this one.
    cfg.Clear();
    LoadDataSet(cfg, QStringLiteral("CFG_") + fFileID);
    RestoreFormPlacement(cfg, QStringLiteral("FormSpec"), this, false);
    // Follows the placement restore, so that height() is the restored height; it limits the header
    // to half the window, 360 for a height of 721.
    const TKvdMainCfg c = ReadMainCfg(cfg, pnlDBTables->width(), height());
    if (fLastTable.isEmpty()) fLastTable = c.dbLastTable;
    LastAttach = c.LastAttachedDB;
    fLastCompare = c.LastCompare;
    applyCfg(c);
    RefreshSchema();
    // Set only after a successful open, so a failed one leaves the previous id for the next save.
    LastDB = sqlFile;
    SetCaption(QStringLiteral("Database: ") + EntryNameOnly(sqlFile) + QStringLiteral("  in  [ ") +
               EntryFolderPart(sqlFile) + QStringLiteral(" ]"));
    TStringList h;
    LoadDataSet(h, QStringLiteral("HIST_") + fFileID);
    memHist->setPlainText(h.Count() ? h.ToQStringList().join(u'\n') : QString());
    dba.Clear();
    LoadDataSet(dba, QStringLiteral("DBA_") + fFileID);
    return true;
}

void TfrmKvdMain::QueryProgress(TSQLite3Database*, qint64, qint64, bool&)
{
    // The query road fills this in.
}

void TfrmKvdMain::RefreshSchema()
{
    // The schema tree and the pages that depend on the schema fill this in.
}

int TfrmKvdMain::SysCallback(int evKind, const QString& sPar1, const QString& sPar2, int iPar1, int iPar2)
{
    if (!fSysCallback) return 0;
    return fSysCallback(this, evKind, sPar1, sPar2, iPar1, iPar2);
}

void TfrmKvdMain::FormDestroy()
{
    // An empty id means that Init has not received a file, so there is no list to write to.
    if (!fFileID.isEmpty()) {
        saveSteps();
        SaveDataSet(cfg, QStringLiteral("CFG_") + fFileID);
    }
    if (!sqlFile.isEmpty() && !memHist->toPlainText().isEmpty()) {
        TStringList h;
        h.SetText(memHist->toPlainText());
        SaveDataSet(h, QStringLiteral("HIST_") + fFileID);
    }
    sql->Close();
    sql.reset();
    // The connection is gone by now: an owner that asks for Connection() during event -1 gets
    // null.
    SysCallback(-1, QString(), QString(), 0, 0);
}
