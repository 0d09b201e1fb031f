/*
 * Takes a database window through its life: construction, loading a file, switching to another,
 * resizing and shutdown. Init names the file and OpenDB does the work. OpenDB stores the settings
 * and history of the file shown until now, opens the new one on the same connection object and
 * refills the pages from its stored lists. Three strings track the file: sqlFile is the one
 * wanted, LastDB the last one opened with success, and fFileID the key of the stored lists.
 * Settings travel between the controls and the cfg list through saveSteps and applyCfg, which must
 * stay mirror images of each other.
 */
#include "KvdMain.h"
#include "KvdQryData.h"
#include "TStringGridView.h"

#include "CodeExportForm.h"
#include "KMessg.h"
#include "KvdFileOps.h"
#include "KvdHeldFiles.h"
#include "KvdProgram.h"
#include "KvdProjects.h"
#include "KvdSQLDocIndex.h"
#include "KvdToolHooks.h"
#include "KvdSQLHiliter.h"
#include "SynCompletion.h"
#include "StdTools.h"
#include "StdToolsGrid.h"
#include "SynEdit.h"
#include "SynSQLLexer.h"
#include "TMenuItem.h"
#include "TPanel.h"
#include "TSplitter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

namespace {
// Appended to by the constructor and pruned first thing in the destructor, so the order is oldest
// first.
QList<TfrmKvdMain*> gWindows;
}

QList<TfrmKvdMain*> TfrmKvdMain::Windows()
{
    return gWindows;
}

TfrmKvdMain::TfrmKvdMain(QWidget* parent) : TKForm(parent)
{
    // every window's file is held, also while its connection is closed
    static const std::shared_ptr<void> held = AddHeldFiles([](THeldNames& Names) {
        // The lambda walks the list instead of capturing a window, so the single registration made
        // by the first constructor also covers windows created later.
        for (const TfrmKvdMain* w : std::as_const(gWindows)) {
            Names.Databases << w->SqlFile();
            if (w->Connection()) Names.Databases << ConnectionFiles(*w->Connection());
        }
    });
    gWindows.append(this);
    setObjectName(QStringLiteral("frmKvdMain"));
    buildLayout();
    SQLSyn1 = new TSynSQLSyn(this);
    ApplySQLSynLayout(*SQLSyn1);
    TSynSQLLexer::Attach(memQry, SQLSyn1);
    TSynSQLLexer::Attach(memHist, SQLSyn1);
    TSynSQLLexer::Attach(memEditScript, SQLSyn1);
    resize(1184, 721 + mmMain->sizeHint().height());
    OnClose = [this](TForm*) { FormClose(); };
    // Comes last because it sets captions and states on controls that buildLayout and the lines
    // above have created.
    FormCreate();
}

TfrmKvdMain::~TfrmKvdMain()
{
    // Leaves the list before FormDestroy closes and frees the connection, so code that walks
    // Windows() meanwhile no longer meets this window.
    gWindows.removeAll(this);
    FormDestroy();
    // The grids are members and go before the child views, which may still ask them while hidden.
    for (TStringGridView* v : {sgResultsView, sgFieldsView, sgIndicesView, sgEditorView, sgAnalView})
        if (v) v->SetGrid(nullptr);
}

QString TfrmKvdMain::FileIDOf(const QString& FileName)
{
    // The id holds no folder, so two files of the same name in different folders get the same id
    // and with it the same stored lists.
    return EntryBaseName(FileName);
}

void TfrmKvdMain::FormCreate()
{
    // 1-2
    SetStatus(QStringLiteral("Starting..."));
    SetCaption(QStringLiteral("Database View"));
    CodeExDialogState().Caption = QStringLiteral("Lodestaff Codify Settings");
    SetNoMinimizeApp(true);
    SetCloseOnEscape(false);
    SetKeyPreview(true);
    // 3
    sql = std::make_unique<TSQLite3Database>();
    // 5
    fQuickHelpAvail = false;
    fLastHelpIdx = -1;
    fPageSize = 1024;
    fCacheSize = 1;
    fResVAlign = 2;
    fResTAlign = 1;
    fShowProgress = false;
    fWasFiltered = false;
    fFind.clear();
    pgs = TQueryUndoList();
    fOldGridRow = 1;
    fLastSuccQry.clear();
    fLastCompare.clear();
    fSkipHist = false;
    // 7 (a button breaks its caption at LF)
    btnQry->setText(QStringLiteral(" Run Query") + u'\n' + QStringLiteral("     F5"));
    btnQryToFile->setText(QStringLiteral(" Query to File") + u'\n' + QStringLiteral("      F8"));
    btnQrySelected->setText(QStringLiteral(" Query Selected") + u'\n' + QStringLiteral("       F6"));
    btnQrySelected->setEnabled(false);
    mnuQryHelpSel1->SetCaption(QStringLiteral("Context Help"));
    mnuQryHelpSel1->setEnabled(false);
    connectQueryRoad();
    connectHistory();
    // Fills hlp, from which FillDocsItems builds the element list; the two calls cannot be
    // swapped.
    LoadSQLDocIndex(hlp);
    FillDocsItems();
    // 9
    memHist->Clear();
    memQry->Clear();
    PageControl1->setCurrentWidget(tsResults);
    pgcQRight->setCurrentWidget(tsDBQuickSQL);
    // 10
    pnlHelp->hide();
}

void TfrmKvdMain::FormClose()
{
    // closing only hides: the connection stays open; a running analyzer ends
    fAnalyzerStop = true;
}

// A blank DBFile returns before anything is touched. Otherwise the stored lists and menus are
// prepared first and OpenDB runs last.
void TfrmKvdMain::Init(const QString& DBFile, const QString& DBTable)
{
    const QString file = DBFile.trimmed();
    if (file.isEmpty()) return;
    sqlFile = file;
    fFileID = FileIDOf(sqlFile);
    LoadDataSet(fExts, QStringLiteral("DBEXT_") + fFileID);
    LoadDataSet(fFiles, QStringLiteral("FILES_") + fFileID);
    {
        TPromptWait wait;   // this window must outlive the messages that run here
        QCoreApplication::processEvents();
    }
    // Set before OpenDB, which falls back to the table stored with the file only while this is
    // empty; a table named by the caller therefore wins.
    fLastTable = DBTable.trimmed();
    BuildRecentFilesMenu();
    BuildPragmaPage();
    BuildCopyAsCodeMenus();
    OpenDB();
}

// Collects the settings from controls and fields into cfg, in memory only. The caller has to
// follow with SaveDataSet under the right file id.
void TfrmKvdMain::saveSteps()
{
    TKvdMainCfg v;
    SaveFormPlacement(cfg, QStringLiteral("FormSpec"), this);
    // The placement is written straight into cfg and read back here, so that v carries the current
    // value into WriteMainCfg and not an empty one.
    v.FormSpec = GetListValue(cfg, QStringLiteral("FormSpec"), QString());
    v.LastAttachedDB = LastAttach;
    v.LastCompare = fLastCompare;
    v.HeaderHeight = pnlHeader->height();
    v.ObjTreeWidth = pnlDBTables->width();
    v.ShowLineNos = mnuSettingsResultLineNos1->isChecked();
    v.ShowStretched = mnuSettingsResultsStretch1->isChecked();
    v.ShowHighlights = mnuSettingsResultsHilights1->isChecked();
    v.ShowQueryGutter = mnuQryShowGutter1->isChecked();
    v.ShowQueryWWrap = mnuQryWordWrap1->isChecked();
    v.CustHiLite1 = fHiLite1;
    v.CustHiLite2 = fHiLite2;
    v.CustHiLite3 = fHiLite3;
    // 1 is alphabetical, 2 by size, 0 creation order. With mmnuSortSize checked, 2 is stored, and
    // applyCfg checks that same item again on the next open.
    v.TableDesignSorted = mmnuSortAlpha->isChecked() ? 1 : mmnuSortSize->isChecked() ? 2 : 0;
    v.ResultsAlignText = fResTAlign;
    v.ResultsAlignVals = fResVAlign;
    WriteMainCfg(cfg, v);
    // OpenDB reads these two back under "dbs_" plus the spin box's objectName, so key and object
    // name must stay the same.
    SetListValue(cfg, QStringLiteral("dbs_seCfgMemScaleDB"), QString::number(seCfgMemScaleDB->value()));
    SetListValue(cfg, QStringLiteral("dbs_seCfgMemScaleSchema"), QString::number(seCfgMemScaleSchema->value()));
}

void TfrmKvdMain::applyCfg(const TKvdMainCfg& c)
{
    pnlDBTables->setFixedWidth(c.ObjTreeWidth);
    pnlHeader->setFixedHeight(c.HeaderHeight);
    // The pop-up and the main menu each have an item for this setting. Both are set here, while
    // saveSteps reads only the pop-up's.
    mnuSettingsResultLineNos1->setChecked(c.ShowLineNos);
    mmnuSettingsResultLineNos->setChecked(c.ShowLineNos);
    mnuSettingsResultsStretch1->setChecked(c.ShowStretched);
    mnuSettingsResultsHilights1->setChecked(c.ShowHighlights);
    fShowHighlights = c.ShowHighlights;
    mnuQryShowGutter1->setChecked(c.ShowQueryGutter);
    mnuQryWordWrap1->setChecked(c.ShowQueryWWrap);
    memQry->SetGutterVisible(c.ShowQueryGutter);
    memQry->SetWordWrap(c.ShowQueryWWrap);
    fHiLite1 = c.CustHiLite1;
    fHiLite2 = c.CustHiLite2;
    fHiLite3 = c.CustHiLite3;
    mmnuSortCreation->setChecked(c.TableDesignSorted == 0);
    mmnuSortAlpha->setChecked(c.TableDesignSorted == 1);
    mmnuSortSize->setChecked(c.TableDesignSorted == 2);
    fResTAlign = c.ResultsAlignText;
    fResVAlign = c.ResultsAlignVals;
    // Runs after both alignment fields are set, as it shows them on the menu items; likewise the
    // captions below need the three highlight texts.
    ApplyResultsAlignment();
    ShowHiLiteCaptions();
}

// Returns true only when the file is open and all pages are filled. The early checks leave the
// window as it was; from the status change on, the views are emptied even if the open then fails.
bool TfrmKvdMain::OpenDB()
{
    // A busy connection refuses before anything is emptied.
    fSwitchRefused = false;
    if (sql->IsBusy()) {
        SetStatus(QStringLiteral("Error opening Databse - Prior Query in Progress"));
        return false;
    }
    // the open transaction would be rolled back by the close: No keeps everything as it is
    fSwitchRefused = !LastDB.isEmpty() && ConnectionInTransaction(sql.get()) && !ConfirmRollback({LastDB});
    if (fSwitchRefused) {
        // The caller may have put the new name into sqlFile already, so it goes back to the file
        // the connection still holds. A busy connection also returns false, but with
        // fSwitchRefused off, which lets callers tell the two apart.
        sqlFile = LastDB;
        return false;
    }
    // 1: nothing of the file open until now stays on show
    const QString opening = QStringLiteral("Opening Database...");
    SetStatus(opening);
    // The editor's text goes into the undo list before it is cleared, so it can be fetched back
    // after the switch.
    PushQueryText(memQry->Text(), false);
    memQry->Clear();
    clearFileViews();
    // 2
    if (sqlFile.isEmpty()) {
        SetStatus(QStringLiteral("No Database to load."));
        return false;
    }
    // 3
    if (!LastDB.isEmpty()) {
        // Taken from LastDB and not from fFileID, because Init has already set fFileID to the new
        // file; the old history would otherwise be stored under the new file's name.
        const QString id = FileIDOf(LastDB);
        // An empty History page is not written, so it never replaces a stored history.
        if (!memHist->Text().isEmpty()) {
            TStringList h = memHist->Lines();
            SaveDataSet(h, QStringLiteral("HIST_") + id);
        }
        // Has to come before cfg is cleared further down, as it puts the old file's settings into
        // that list.
        saveSteps();
        SaveDataSet(cfg, QStringLiteral("CFG_") + id);
    }
    // 5: the pop-outs of the file open until now no longer query it
    if (LastDB != sqlFile) {
        // Skipped when the same file is opened again, so its pop-outs stay tied to the connection.
        ForgetQueryPopOutsDB(sql.get());
        if (KvdToolHooks().ForgetConnection) KvdToolHooks().ForgetConnection(sql.get());
    }
    // On failure LastDB keeps its former value, so a later OpenDB still stores settings and
    // history under the former file's id.
    if (!sql->Open(sqlFile, 0, false, false, false)) {
        SetStatus(QStringLiteral("Error Opening \"") + sqlFile + QStringLiteral("\": ") + sql->LastError());
        return false;
    }
    // 6
    fShowProgress = false;
    sql->SetProgressHandler([this](TSQLite3Database* s, qint64 d, qint64 t, bool& c) { QueryProgress(s, d, t, c); });
    // 7-9
    fFileID = FileIDOf(sqlFile);
    // Emptied first so that no setting of the previous file remains for the new one.
    cfg.Clear();
    LoadDataSet(cfg, QStringLiteral("CFG_") + fFileID);
    RestoreFormPlacement(cfg, QStringLiteral("FormSpec"), this, false);
    // Read after the placement is restored, so height() is already that of the restored window.
    const TKvdMainCfg c = ReadMainCfg(cfg, pnlDBTables->width(), height());
    if (fLastTable.isEmpty()) fLastTable = c.dbLastTable;
    LastAttach = c.LastAttachedDB;
    fLastCompare = c.LastCompare;
    applyCfg(c);
    // 10
    RefreshSchema();
    // 11: the owner maps the file to this window from now on
    const QString before = LastDB;
    LastDB = sqlFile;
    // Not sent on the first open, nor when the new path is only another spelling of the same file.
    // LastDB is already updated when the owner is called.
    if (!before.isEmpty() && !SameDBFile(before, sqlFile)) SysCallback(4, sqlFile, QString(), 0, 0);
    SetCaption(QStringLiteral("Database: ") + EntryNameOnly(sqlFile) + QStringLiteral("  in  [ ") +
               EntryFolderPart(sqlFile) + QStringLiteral(" ]"));
    // 12
    TStringList h;
    LoadDataSet(h, QStringLiteral("HIST_") + fFileID);
    memHist->SetLines(h);
    BuildRecentFilesMenu();
    BuildRecentExtensionsMenu();
    // 13
    dba.Clear();
    LoadDataSet(dba, QStringLiteral("DBA_") + fFileID);
    LoadAnalysis();
    // 14
    for (QSpinBox* se : {seCfgMemScaleDB, seCfgMemScaleSchema})
        se->setValue(GetListInt(cfg, QStringLiteral("dbs_") + se->objectName(), se->value(), se->minimum(),
                                se->maximum()));
    // the open ends with what was opened, unless a step said something of its own
    if (lblStatus->text() == opening) {
        // The underscore is a wildcard in LIKE, hence the ESCAPE: only names that really begin
        // with "sqlite_", such as sqlite_sequence, are left out of the count.
        QString n;
        sql->QuerySingleValue(n, QStringLiteral("SELECT count(*) FROM main.sqlite_master WHERE type = 'table' AND "
                                                "name NOT LIKE 'sqlite\\_%' ESCAPE '\\';"));
        // An empty answer converts to 0 and shows as "0 tables"; only exactly 1 takes the
        // singular.
        const int tables = n.toInt();
        SetStatus(QStringLiteral("Opened ") + QFileInfo(sqlFile).fileName() + QStringLiteral(": ") +
                  QString::number(tables) + (tables == 1 ? QStringLiteral(" table") : QStringLiteral(" tables")));
    }
    return true;
}

bool ConfirmRollback(const QStringList& Files)
{
    if (Files.isEmpty()) return true;
    return AskYesNo(QStringLiteral("Uncommitted Changes"), UncommittedCloseQuestion(Files), 30, QString(), QString());
}

void TfrmKvdMain::clearFileViews()
{
    ClearGrid(*sgResults, true, false);
    // Null drops the facts kept for the old result, which must not describe a grid that is now
    // empty.
    keepResultFacts(nullptr);
    fLastSuccQry.clear();
    fSelectedEnumerationLost = true;
    // With fLastSuccQry empty there is no query to make a view from, so both menu items go off.
    mnuResultsMakeView1->setEnabled(false);
    mmnuResultsMakeView->setEnabled(false);
    // Drops the tracked edits together with the table they belong to; an empty fEditShown means
    // that no table is loaded.
    fEditTrack = TEditorTrack();
    fEditShown = {};
    ClearGrid(*sgEditor, true, false);
    memEditScript->Clear();
    pnlEditor->hide();
    pnlEditHdr->hide();
    ClearGrid(*sgFields, false, false);
    ClearGrid(*sgIndices, true, false);
    // the table labels beside the grids go with them
    lblTableName->setText(QStringLiteral("(None)"));
    lblTablePriKey->clear();
    lblTableSizeCC->setText(QStringLiteral("---"));
    lblTableSizeRC->setText(QStringLiteral("---"));
}

int TfrmKvdMain::SysCallback(int evKind, const QString& sPar1, const QString& sPar2, int iPar1, int iPar2)
{
    // Without an owner callback every event answers 0; otherwise the owner's own result is passed
    // on.
    if (!fSysCallback) return 0;
    return fSysCallback(this, evKind, sPar1, sPar2, iPar1, iPar2);
}

// The order matters: settings and history are read from controls that still exist, pop-outs and
// tools let go of the connection before it is closed, and the owner hears kind -1 last, when
// Connection() is already null.
void TfrmKvdMain::FormDestroy()
{
    if (!fFileID.isEmpty()) {
        saveSteps();
        SaveDataSet(cfg, QStringLiteral("CFG_") + fFileID);
    }
    if (!sqlFile.isEmpty() && !memHist->Text().isEmpty()) {
        TStringList h = memHist->Lines();
        SaveDataSet(h, QStringLiteral("HIST_") + fFileID);
    }
    ForgetQueryPopOutsDB(sql.get());
    if (KvdToolHooks().ForgetConnection) KvdToolHooks().ForgetConnection(sql.get());
    sql->Close();
    sql.reset();
    SysCallback(-1, QString(), QString(), 0, 0);
}

void TfrmKvdMain::setVisible(bool visible)
{
    // Only showing is blocked; a hide still goes through for a window waiting to be freed.
    if (visible && fFreePending) return;
    TKForm::setVisible(visible);
    if (visible) DrawStats();
}

void TfrmKvdMain::resizeEvent(QResizeEvent* e)
{
    TKForm::resizeEvent(e);
    FormResize();
}

void TfrmKvdMain::FormResize()
{
    // Goes first because it may change the width of pnlDBTables, which the layout below takes as
    // input.
    pnlHeaderResize();
    // The window's height includes the menu bar, so a visible one is taken off to get the usable
    // height.
    const int clientH = height() - (mmMain->isVisible() ? mmMain->height() : 0);
    const TMainResize r = MainResizeLayout(width(), clientH, pnlDBTables->width(), pgcQRight->width(),
                                           pnlHeader->height());
    // Set only on a change, and never below 1 pixel.
    if (r.H != pnlHeader->height()) pnlHeader->setFixedHeight(std::max(1, r.H));
    pnlEditScriptResize();
}

void TfrmKvdMain::pnlHeaderResize()
{
    // the widths the run buttons' caption lines need
    auto need = [](const QPushButton* b) {
        // The widest caption line counts, plus 12 pixels of margin: lines of 60 and 45 pixels need
        // 72.
        int w = 0;
        for (const QString& l : b->text().split(u'\n')) w = std::max(w, b->fontMetrics().horizontalAdvance(l));
        return w + 12;
    };
    // btnQrySelected and btnQryToFile share the one width S, so the larger of their two needs is
    // passed.
    const TMainResize r = MainResizeLayout(width(), height(), pnlDBTables->width(), pgcQRight->width(),
                                           pnlHeader->height(), need(btnQry),
                                           std::max(need(btnQrySelected), need(btnQryToFile)));
    placeToolRow(r.S, r.Q);
    pnlDBTables->setFixedWidth(r.W);
}

// Lays the buttons out from x = 80 with gaps of 4. With Q = 90 and S = 100, btnQrySelected starts
// at 174 and btnQryToFile at 278.
void TfrmKvdMain::placeToolRow(int S, int Q)
{
    btnQry->setGeometry(80, btnQry->y(), Q, btnQry->height());
    btnQrySelected->setGeometry(80 + Q + 4, btnQrySelected->y(), S, btnQrySelected->height());
    btnQryToFile->setGeometry(80 + Q + 4 + S + 4, btnQryToFile->y(), S, btnQryToFile->height());
    // QRect::right() is the last pixel inside the button, so adding 5 leaves a gap of 4. In the
    // example right() is 377 and x is 382, which puts the next two columns at 432 and 454.
    const int x = btnQryToFile->geometry().right() + 5;
    btnExplain->move(x, btnExplain->y());
    btnQryPlan->move(x, btnQryPlan->y());
    btnCSVPasteImport->move(x + 50, btnCSVPasteImport->y());
    btnFileFullImport->move(x + 50, btnFileFullImport->y());
    btnCSVFullImport->move(x + 72, btnCSVFullImport->y());
    btnShowPopOuts->move(x + 72, btnShowPopOuts->y());
}
