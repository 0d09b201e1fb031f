#pragma once
// The database window: one database file, its own connection and its per-database settings.
#include "KvdEditTrack.h"
#include "KvdMainLayout.h"
#include "KvdMenuSpecs.h"
#include "KvdPragmaRules.h"
#include "KvdStatsDraw.h"
#include "KvdQueryHistory.h"
#include "KvdResultsCells.h"
#include "KvdResultsCopy.h"
#include "KvdSchemaNodes.h"
#include "KvdSQLTemplates.h"
#include "StdForm.h"
#include "StdSQLite3.h"
#include "TStringGrid.h"
#include "TStringList.h"
#include "TStatusLabel.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPainter;
class QMenuBar;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
struct TSchemaTreeData;
class QWidget;
class TKMessg;
class TKProgress;
class TMenuItem;
class TPanel;
class TSplitter;
class TStringGridView;
class TSynEdit;
class TSynSQLSyn;

// The owner callback of a database window. Kinds: -1 being destroyed, 0 pick and open a file,
// 1 open sPar1 in a window of its own, 2 show sPar1 in the file manager, 3 show the project
// window, 4 this window now works on the file sPar1.
using TSysCallbackEvent = std::function<int(TForm* Sender, int eventKind, const QString& sPar1, const QString& sPar2,
                                            int iPar1, int iPar2)>;

// Asks before a close or file switch rolls back the open transactions of Files; true when Files
// is empty or the user agrees.
bool ConfirmRollback(const QStringList& Files);

class TfrmKvdMain : public TKForm {
    Q_OBJECT
public:
    explicit TfrmKvdMain(QWidget* parent = nullptr);
    ~TfrmKvdMain() override;

    TSysCallbackEvent fSysCallback;

    void Init(const QString& DBFile, const QString& DBTable);
    // Opens sqlFile. While the open connection is inside a transaction it asks first; No keeps
    // the file open (sqlFile back to it), opens nothing and sets SwitchRefused.
    bool OpenDB();
    bool SwitchRefused() const { return fSwitchRefused; }
    int SysCallback(int evKind, const QString& sPar1, const QString& sPar2, int iPar1, int iPar2);
    void SetStatus(const QString& Text);
    // The query road: the run command (the sender's Tag picks the form), a generated query
    // into the results grid, the quick query of a table, and the row-limit clause.
    void btnQryClick(QObject* Sender);
    void RunQueryToResults(const QString& SQL, bool SwitchToResults);
    void QuickQueryTable(const QString& TableName, const QString& SchemaName, bool SwitchToResults,
                         bool ForceShowInEditor);
    QString LimitClause(int Kind) const;
    // Expands a template for the selected table into memQry, selecting the part between its
    // first two "|".
    void ShowSQL(const QString& SQL, bool Focus);
    // The quick SQL page's commands (the sender's Tag picks INSERT 0, UPSERT 1, UPDATE 2; the
    // comparison buttons type their hint).
    void btnSQLSelectClick();
    void btnSQLSelStarClick();
    void btnSQLDeleteClick();
    void btnDropTableClick();
    void btnCreateTableClick();
    void btnSQLInsertClick(QObject* Sender);
    void btnSQLNewTableClick();
    void btnSQLFieldClick();
    void btnSQLCompLIKEClick(QObject* Sender);
    void tsDBQuickSQLResize();
    void RefreshSchema();
    // Sizes the columns of a results grid after a fill.
    void AutoSizeResultColumns(TStringGrid& Grid);
    // Shows the alignment settings on their menu items and repaints the grid.
    void ApplyResultsAlignment();

    // Layout handlers.
    void FormResize();
    void pnlHeaderResize();
    void pnlEditScriptResize();

    // ---- controls ----
    TPanel* pnlHeader;
    TPanel* pnlDBTables;
    QTreeWidget* vtsDB;
    TSplitter* Splitter2;
    TPanel* pnlDBQuery;
    TPanel* Panel17;
    QPushButton* btnClrQry;
    QPushButton* btnQryHistPrev;
    QPushButton* btnQryHistNext;
    QPushButton* btnCSVPasteImport;
    QPushButton* btnCSVFullImport;
    QPushButton* btnFileFullImport;
    QPushButton* btnQry;
    QPushButton* btnQrySelected;
    QPushButton* btnQryToFile;
    QPushButton* btnExplain;
    QPushButton* btnQryPlan;
    QPushButton* btnShowPopOuts;
    QLabel* imgHelpQueryEditor;
    TStatusLabel* lblStatus;
    TSynEdit* memQry;
    QTabWidget* pgcQRight;
    QWidget* tsDBQuickSQL;
    TPanel* pnlQSQLCol;
    TPanel* pnlQSQLMid;
    TPanel* pnlQSQLTable;
    // The selected table's columns (filled by the schema tree's selection).
    QComboBox* cbSQLField;
    QPushButton* btnSQLField;
    QPushButton* btnSQLCompE;
    QPushButton* btnSQLCompEGT;
    QPushButton* btnSQLCompELT;
    QPushButton* btnSQLCompGT;
    QPushButton* btnSQLCompLT;
    QPushButton* btnSQLCompNOT;
    QPushButton* btnSQLCompLIKE;
    QPushButton* btnSQLDelete;
    QPushButton* btnSQLInsert;
    QPushButton* btnSQLUpdate;
    QPushButton* btnSQLUpsert;
    QPushButton* btnCreateTable;
    QPushButton* btnDropTable;
    QPushButton* btnSQLNewTable;
    QPushButton* btnSQLSelect;
    QPushButton* btnSQLSelStar;
    QWidget* tsDBPreview;
    QWidget* tsDBStats;
    TSplitter* Splitter1;
    QTabWidget* PageControl1;
    QWidget* tsTable;
    QWidget* tsResults;
    // The results grid: the cells and their on-screen view (objectName "sgResults").
    TStringGrid* sgResults;
    TStringGridView* sgResultsView;
    QWidget* tsEdit;
    QWidget* tsHistory;
    QWidget* tsPragma;
    QWidget* tsAnal;
    QWidget* tsSettings;
    QWidget* tsDocs;
    QLabel* imgHelpTableView;
    QLabel* imgHelpValueEditor;
    QLabel* imgHelpAnalyzer;
    TSynEdit* memHist;
    // The SQL highlighter of memQry and memHist; its table names are this database's.
    TSynSQLSyn* SQLSyn1;
    QPushButton* btnHelpHist;
    QScrollArea* scbCfgPragmaValues;
    QScrollArea* scbCfgPragmaButtons;
    QSpinBox* seCfgMemScaleDB;
    QSpinBox* seCfgMemScaleSchema;
    QLabel* lblCfgMemScaleDB;
    QLabel* lblCfgMemScaleSchema;
    TPanel* pnlHelp;
    QLabel* lblHelpHeader;
    QLabel* lblHelp;

    // ---- menus ----
    QMenuBar* mmMain;
    TMenuItem* mmnuDatabase;
    TMenuItem* mmnuQuery;
    TMenuItem* mmnuResults;
    TMenuItem* mmnuView;
    TMenuItem* mmnuHelp;
    TMenuItem* mmnuOpenAnotherDB;
    TMenuItem* mmnuSortCreation;
    TMenuItem* mmnuSortAlpha;
    TMenuItem* mmnuSortSize;
    TMenuItem* mmnuClose;
    TMenuItem* mmnuSettingsResultLineNos;
    TMenuItem* mmnuShowProjectDBs;
    TMenuItem* mmnuRunQuery;
    TMenuItem* mmnuExplainQuery;
    TMenuItem* mmnuQueryPlan;
    TMenuItem* mmnuQryExport;
    TMenuItem* mmnuResultsMakeView;
    // The editor pop-up and the results pop-up (their roots; SubMenu() is the menu).
    TMenuItem* puQry;
    TMenuItem* puQResults;
    TMenuItem* mnuQryHelpSel1;
    TMenuItem* mnuQryShowGutter1;
    TMenuItem* mnuQryWordWrap1;
    TMenuItem* mnuSettingsResultLineNos1;
    TMenuItem* mnuSettingsResultsStretch1;
    TMenuItem* mnuSettingsResultsHilights1;
    TMenuItem* mnuResultsMakeView1;
    TMenuItem* mnuSortByThisCol1;
    TMenuItem* mnuResultsAlignText1;
    TMenuItem* mnuResultsAlignVals1;
    // Left, Center, Right of text values (Tags 0-2), then of numbers (Tags 4-6).
    TMenuItem* mnuResultsAlign[6];
    TMenuItem* mnuResultsHiLite[3];
    TMenuItem* mnuResultsHiLiteClear1;

    // The table or view selected on the Table Structure page; empty until one is selected.
    QString curTable, curSchema, curTableType;

    // Read access for the owner and the tests.
    TSQLite3Database* Connection() const { return sql.get(); }
    QString SqlFile() const { return sqlFile; }
    void SetSqlFile(const QString& Value) { sqlFile = Value; }
    QString FileID() const { return fFileID; }
    QString LastTable() const { return fLastTable; }
    bool ShowHighlights() const { return fShowHighlights; }
    int ResTAlign() const { return fResTAlign; }
    int ResVAlign() const { return fResVAlign; }
    // The database windows that exist, oldest first.
    static QList<TfrmKvdMain*> Windows();
    QString HiLite(int N) const { return N == 1 ? fHiLite1 : N == 2 ? fHiLite2 : N == 3 ? fHiLite3 : QString(); }
    // The cell the results menu was last prepared for.
    using TMenuRes = TResultsMenuRes;
    const TMenuRes& MenuRes() const { return fMenuRes; }
    // The list-name id of a file: its name without folder and extension.
    static QString FileIDOf(const QString& FileName);
    // Set by the owner once it has asked for the window to be freed; such a window stays hidden.
    bool FreePending() const { return fFreePending; }
    void SetFreePending(bool Value) { fFreePending = Value; }
    void setVisible(bool visible) override;
    // Adds a successful run to the undo list and the History page.
    void AddQueryToHistory(const QString& Text);
    // Keeps an editor text in the undo list; every command that replaces the text calls it first.
    void PushQueryText(const QString& Text, bool KeepPosition);

    // ---- schema tree (KvdMainTree.cpp) ----
    // Rebuilds vtsDB (Mode 1 alphabetical, else creation order); answers the tables read plus the
    // views listed.
    int FillSchemaTree(int Mode);
    void ClearSchemaTree();
    // The records of the tree's nodes; each item holds its record's index (Qt::UserRole) and
    // its image index (TreeImageRole).
    const TDBObjRecs& SchemaNodes() const;
    // The record of a tree item; nullptr for none.
    const TDBObjRec* NodeRecord(QTreeWidgetItem* Item) const;
    static constexpr int TreeImageRole = Qt::UserRole + 1;
    // The record of the node that last took the focus.
    TDBObjRec selObj;
    void btnDBRefreshClick();
    void btnDBListTablesClick();
    // The sort items of "Sort Tables by": the sender's position picks the order.
    void mnuTableSortByDesign1Click(QObject* Sender);
    void vtsDBFocusChanging(QTreeWidgetItem* NewNode);
    void vtsDBDblClick();

    // ---- Table Structure page (KvdMainTable.cpp) ----
    // Shows a table or view (the name as stored) of a schema on the page and runs its quick query.
    void SelectTable(const QString& newTableName, const QString& schemaDBName);
    void ShowRowCountInfo();
    void btnTableSizeCCClick();
    void btnTableShowSchemaSQLClick();
    void sgFieldsDrawCell(QPainter& Canvas, int ACol, int ARow, const QRect& Rect, int State);
    void sgFieldsSelectCell(int ACol, int ARow);
    void sgFieldsDblClick();
    void sgIndicesDrawCell(QPainter& Canvas, int ACol, int ARow, const QRect& Rect, int State);
    void sgIndicesSelectCell(int ACol, int ARow);
    // The table menu's title, "[" + schema + "." + table + "]" (the name alone for main).
    QString TableMenuTitle() const { return fTableMenuTitle; }
    // The selected table was read from its pragma columns: its designer commands stay off.
    bool TableRefused() const { return fTableRefused; }
    // The page's table commands apply (a table with columns is shown).
    bool TableCommands() const { return fTableCmds; }
    QLabel* lblTableName;
    QLabel* lblTablePriKey;
    QLabel* lblTableSizeCC;
    QLabel* lblTableSizeRC;
    QPushButton* btnTableSizeCC;
    QPushButton* btnTableShowSchemaSQL;
    QPushButton* btnTableIndAlter;
    QPushButton* btnTableIndRemove;
    QPushButton* btnTableAlter;
    QPushButton* btnTableCopy;
    QPushButton* btnTableEmpty;
    QPushButton* btnTableRename;
    QPushButton* btnTableCompare;
    QPushButton* btnTableDrop;
    QPushButton* btnTableIndAdd;
    QPushButton* btnTableTrigAdd;
    QPushButton* btnTableSQLAddIndex;
    QPushButton* btnTableSQLAddTrigger;
    // The fields grid and the objects grid: their cells and their views.
    TStringGrid* sgFields;
    TStringGridView* sgFieldsView;
    TStringGrid* sgIndices;
    TStringGridView* sgIndicesView;
    // The column chosen in the fields grid.
    QString CurCol;

    // ---- generated menus and their dispatcher (KvdMainMenus.cpp) ----
    // The schema tree's pop-up menus (roots; SubMenu() is the menu), and the table menu's fixed
    // items that its builder changes.
    TMenuItem* puDB;
    TMenuItem* puTable;
    TMenuItem* puView;
    TMenuItem* puColumn;
    TMenuItem* puIndex;
    TMenuItem* puTrigger;
    TMenuItem* mnuTableSelect1;
    TMenuItem* mnuTableEditLayout1;
    TMenuItem* mnuTableDesignNew1;
    TMenuItem* mnuTableColumns1;
    TMenuItem* mnuTableIndices1;
    TMenuItem* mnuTableTriggers1;
    TMenuItem* mnuTableDesignEdit1;
    // Each empties its menu (the table menu: its three generated submenus), fills it for the
    // node and returns it.
    TMenuItem* BuildColumnMenu(const TDBObjRec& Rec);
    TMenuItem* BuildDatabaseMenu(const TDBObjRec& Rec);
    TMenuItem* BuildTableMenu(const TDBObjRec& Rec);
    TMenuItem* BuildViewMenu(const TDBObjRec& Rec);
    TMenuItem* BuildIndexMenu(const TDBObjRec& Rec);
    TMenuItem* BuildTriggerMenu(const TDBObjRec& Rec);
    // The menu of a tree node by its kind; null for a node that has none.
    TMenuItem* BuildNodeMenu(const TDBObjRec& Rec);
    // The generic dispatcher of "code=payload" hints, and the view commands.
    void mmnuDatabaseAttached1Click(QObject* Sender);
    void mmnuDatabaseViewsItem1Click(QObject* Sender);
    // Opens the table menu as last built, 40 pixels left of the mouse.
    void mnuFuncTableShowFullTableMenu1Click();

    // ---- keys, help balloons and window commands (KvdMainKeys.cpp) ----
    // Key releases: the window's (from any control), then the query editor's and the History page's.
    void FormKeyUp(int& Key, Qt::KeyboardModifiers Shift);
    void memQryKeyUp(int Key, Qt::KeyboardModifiers Shift);
    void memHistKeyUp(int Key, Qt::KeyboardModifiers Shift);
    // One wheel notch over the Pragma page; true when taken.
    bool FormMouseWheelDown();
    bool FormMouseWheelUp();
    // A page chosen on a tab by the user (keys and menu items select pages without it).
    void PageControl1Change(int Index);
    void pgcQRightChange(int Index);
    // The help balloon: left edge at X (Align 1 centred on X, 2 ending at X), top at Y.
    void ShowHelp(int X, int Y, int Align, const QString& Title, const QString& Text);
    void HideHelp();
    // The balloon's text as given (the label shows each CR as a line break).
    QString HelpText() const { return fHelpText; }
    void imgHelpQueryEditorMouseEnter();
    void imgHelpTableViewMouseEnter();
    void imgHelpValueEditorMouseEnter();
    void imgHelpAnalyzerMouseEnter();
    void btnHelpHistMouseEnter();
    void imgHelpQueryEditorMouseLeave();
    void mmnuDatabaseScriptAuto1Click(QObject* Sender);
    void mmnuDatabaseScriptNew1Click(QObject* Sender);
    void mmnuDatabaseScriptPasted1Click(QObject* Sender);
    void mmnuDatabaseScriptFile1Click(QObject* Sender);
    void mmnuDatabaseSchemaCheck1Click(QObject* Sender);
    void mmnuDatabaseSchemaDocs1Click(QObject* Sender);
    // The page items of the View, Query, Results and Help menus (the Tag is the page).
    void mmnuViewAnalysis1Click(QObject* Sender);
    // The Help menu's links: the item's hint is the address.
    void mmnuHelpSQLite1Click(QObject* Sender);
    // The tool commands are enabled while their tool's hook is set.
    void UpdateToolCommands();
    void buildKeys();
    TMenuItem* mmnuDatabaseScriptAuto1 = nullptr;
    TMenuItem* mmnuDatabaseScriptNew1 = nullptr;
    TMenuItem* mmnuDatabaseScriptPasted1 = nullptr;
    TMenuItem* mmnuDatabaseScriptFile1 = nullptr;
    TMenuItem* mmnuDatabaseSchemaCheck1 = nullptr;
    TMenuItem* mmnuDatabaseSchemaDocs1 = nullptr;

    // ---- query editor commands (KvdMainHistory.cpp, KvdMainDocs.cpp) ----
    // The editor pop-up and the Query menu. The comment items' Tag: 1 add line comments,
    // 11 add a block comment, 0 and 10 remove them; a Copy as Code item's Tag is its template.
    void mnuQryCommentAddLineCmt1Click(QObject* Sender);
    void mnuQryCalc1Click();
    void mnuQryClear1Click();
    void mnuQryPasteClear1Click();
    void mnuQryPaste1Click();
    void mnuQryCopy1Click();
    void mnuQryCopyCodeC1Click(QObject* Sender);
    void mnuQryCopyCodeEditClick();
    void mnuQryUndo1Click();
    void mnuQryQryFileLoad1Click();
    void mnuQryQryFileSave1Click();
    void btnClrQryMouseUp(Qt::MouseButton Button);
    // The word finder at the caret (also after a key release without selection) and F1.
    void memQryClick();
    void mnuQryHelpSel1Click();
    // A gutter click sets bookmark 5 of memQry on the clicked line (0-based).
    void memQryGutterClick(int Line);
    // Rebuilds both "Copy as Code" submenus from the code templates.
    void BuildCopyAsCodeMenus();
    // The documentation page's element list (from hlp) and its two commands.
    void FillDocsItems();
    void btnDocsSQLItemClick();
    void btnDocsSearchClick();
    bool QuickHelpAvail() const { return fQuickHelpAvail; }
    QString QuickHelpStr() const { return fQuickHelpStr; }
    TMenuItem* mnuQryUndo1;
    TMenuItem* mnuQryCommentAddLineCmt1;
    TMenuItem* mnuQryCommentAddBlockCmt1;
    TMenuItem* mnuQryCommentRemLineCmt1;
    TMenuItem* mnuQryCommentRemBlockCmt1;
    TMenuItem* mnuQryCalc1;
    TMenuItem* mmnuQueryCalc1;
    TMenuItem* mnuQryCopyCode1;
    TMenuItem* mmnuQueryCopyCode1;
    TMenuItem* mnuQryExport1 = nullptr;
    QComboBox* cbDocsSQLItem;
    QLineEdit* edtDocsSearch;
    QPushButton* btnDocsSQLItem;
    QPushButton* btnDocsSearch;

    // ---- results filter, find and column pop-up (KvdMainFilter.cpp, KvdMainColPopUp.cpp) ----
    TPanel* pnlResultsFilter = nullptr;
    QPushButton* btnFilterShowHide = nullptr;
    QLabel* lblFilterHeaderSQL = nullptr;
    class QLineEdit* edtFilterSpec = nullptr;
    QLabel* shFilterStatus = nullptr;
    class QCheckBox* chkFilterSwitch = nullptr;
    class QCheckBox* chkFilterNOT = nullptr;
    QPushButton* btnFilterSQL = nullptr;
    QScrollArea* scbFilterExplain = nullptr;
    QLabel* lblFilterExplain = nullptr;
    TMenuItem* mnuResultsShowFilter1 = nullptr;
    TMenuItem* mnuResultsFind1 = nullptr;
    TMenuItem* mnuResultsFindSet1 = nullptr;
    TMenuItem* mnuResultsFindNext1 = nullptr;
    TMenuItem* mnuResultsFindClear1 = nullptr;
    // Hides or shows the data rows by the filter text and builds its SQL condition.
    void ApplyResultsFilter();
    // ApplyResultsFilter's run itself, never deferred.
    void runResultsFilter();
    void DeferredFilter();
    void btnFilterShowHideClick();
    void edtFilterSpecChange();
    void chkFilterSwitchClick();
    void chkFilterNOTClick();
    void btnFilterSQLClick();
    void mnuResultsFindSet1Click();
    void mnuResultsFindNext1Click();
    void mnuResultsFindClearClick();
    bool FindInResults();
    int FilterWaiting() const { return fFilterWaiting; }
    bool WasFiltered() const { return fWasFiltered; }
    QString FindText() const { return fFind; }

    TPanel* pnlColPopUp = nullptr;
    QLabel *lblColPUName = nullptr, *lblColPUComment = nullptr, *lblColPUCard = nullptr, *lblColPUWidest = nullptr,
           *lblColPUNarrwest = nullptr, *lblColPUNulls = nullptr, *lblColPUIdx = nullptr,
           *lblColPUNotNulls = nullptr, *lblColPUFillRatio = nullptr, *lblColPUMin = nullptr, *lblColPUMax = nullptr,
           *lblColPUAvg = nullptr, *lblColPUMedian = nullptr, *lblColPUStdDev = nullptr, *lblColPUType = nullptr,
           *lblColPUIsEmpty = nullptr, *lblColPUIsUnique = nullptr, *lblColPUisSingle = nullptr;
    class TTimer* tmrColPU = nullptr;
    // The figures of a results column over the pointer's header.
    void HoverColumnPopUp(int ACol);
    void ShowColumnPopUp(int ACol);
    void HideColumnPopUp();
    void CalcColumnStats(int Index, struct TColStats& Stats) const;
    void tmrColPUTimer();
    void Label19MouseMove();
    // A release of another button than the right one over cell ACol, ARow of the results.
    void ColPopUpMouseUp(int ACol, int ARow);
    int PUHoverIdx() const { return fPUHoverIdx; }

    // ---- results menu, copies and exports (KvdMainResultsMenu.cpp) ----
    // Copies of the prepared cell (the sender's Tag picks the shape), the whole result, its
    // saves (Tag 1 XML, 2 JSON) and "Query to File" (Tag 0 CSV, 1 XML, 2 JSON, 3-5 SQL).
    void mnuCopythisValue1Click();
    void mnuCopyLineCommaSeparated1Click(QObject* Sender);
    void mnuResultsCopyColWithHeader1Click(QObject* Sender);
    void mnuResultsCopyHeaderList1Click(QObject* Sender);
    void btnCopyCSVClick();
    void btnCopyExcelClick();
    void btnCopyXMLClick(QObject* Sender);
    void btnSaveCSVClick();
    void btnSaveXMLClick(QObject* Sender);
    void btnQryToFileClick(QObject* Sender);
    TMenuItem* mnuCopythisValue1;
    TMenuItem* mnuCopyHeader1;
    TMenuItem* mnuCopyColumn1;
    TMenuItem* mnuCopyRow1;
    TMenuItem* mnuCellValueActions1;
    TMenuItem* mnuCellValue1;
    TMenuItem* mnuRowActions1;
    TMenuItem* mnuRowActionsRow1;
    TMenuItem* mnuTableActions1;
    TMenuItem* mnuTableActionsTable1;

    // ---- result pop-outs and results into tables (KvdMainToTable.cpp) ----
    // The results grid's rows in a pop-out; a table of the schema tree in one.
    void btnResultsPopOutClick();
    void mnuTablePopOutClick();
    // A view from the last query (Tag 1 temporary); a table from the grid's rows, from saved
    // results (the sheet import) or from the editor's query (CREATE TABLE ... AS); pasted text.
    void mnuResultsMakeView1Click(QObject* Sender);
    void mnuResultsMakeTable2Click();
    void mnuResultsSaveToTable1Click();
    void mmnuQueryExportToTable1Click();
    void btnCSVPasteImportClick();
    // The sheet import's commands are enabled while its slot is filled.
    void updateToTableCommands();
    // The import command: a chosen file goes to the sheet import (small, Tag 0) or the large-file
    // import; the buttons and items carry their Tags. Enabled while both import slots are filled.
    void btnCSVFullImportClick(QObject* Sender);
    void updateImportCommands();
    TMenuItem* mmnuTableCreateFromImport1 = nullptr;
    TMenuItem* mmnuTableCreateFromImportLarge1 = nullptr;
    TMenuItem* mnuResultsPopOut1;
    TMenuItem* mnuResultsMakeView2;
    TMenuItem* mnuResultsMakeTempView1;
    TMenuItem* mnuResultsMakeTable2;
    TMenuItem* mnuResultsSaveToTable1;
    TMenuItem* mnuQryExportToTable1;

    // ---- value editor (KvdMainEdit.cpp) ----
    // The Edit Data page: the header with the row commands, the table and its WHERE box; the
    // grid of the tracked rows above the change script.
    TPanel* pnlEditHdr = nullptr;
    TPanel* pnlEditorButtons = nullptr;
    QPushButton* btnEditorAddRecord = nullptr;
    QPushButton* btnEditorDeleteLine = nullptr;
    QPushButton* btnEditorResetLine = nullptr;
    QPushButton* btnEditorCopyGrid = nullptr;
    QLabel* lblEditorTableName = nullptr;
    QComboBox* edtEditorWhere = nullptr;
    QPushButton* btnEditorRefresh = nullptr;
    QPushButton* btnEditorSelectTable = nullptr;
    QLabel* lblEditorLoading = nullptr;
    QLabel* lblEditorInvalid = nullptr;
    TPanel* pnlEditor = nullptr;
    // The grid's cells and their view (objectName "sgEditor").
    TStringGrid* sgEditor = nullptr;
    TStringGridView* sgEditorView = nullptr;
    TSplitter* splEditScript = nullptr;
    TPanel* pnlEditScript = nullptr;
    TSynEdit* memEditScript = nullptr;
    QPushButton* btnEditorClear = nullptr;
    QPushButton* btnEditorCopy = nullptr;
    QPushButton* btnEditorCommit = nullptr;
    // The table selected for editing; it loads when the Edit Data page is shown (at once when
    // the page is in view with nothing loaded).
    void SetEditorTable(const QString& TableName, const QString& SchemaName);
    // Schema and table of that selection; empty before one.
    QStringList EditorTableShown() const;
    void btnEditorSelectTableClick();
    void btnEditorRefreshClick();
    void btnEditorAddRecordClick();
    void btnEditorDeleteLineClick();
    void btnEditorResetLineClick();
    void btnEditorCommitClick();
    void btnEditorCopyClick();
    void btnEditorCopyGridClick();
    void sgEditorSelectCell(int ACol, int ARow);
    void sgEditorSetEditText(int ACol, int ARow, const QString& Value);
    void memEditScriptChange();
    void edtEditorWhereKeyUp(int Key, Qt::KeyboardModifiers Shift);
    void mnuTableEditData1Click();
    // Puts the change script of the tracked changes into the script box.
    void BuildEditScript();
    // Opens Edit Data on a table with a WHERE text and loads it.
    void ShowInValueEditor(const QString& Table, const QString& Schema, const QString& Where);
    const TEditorTrack& EditTrack() const { return fEditTrack; }

    // ---- results-cell actions (KvdMainCellActions.cpp) ----
    // Row commands (Tag div 10: 0 act, 1 show; mod 10: 0 value editor, 1 copy, 2 remove), the
    // value edit (0 act, 1 show), the value SQL (2 run, 10-12 show) and the table SQL (0 rename,
    // 1 drop) of the results menu's cell.
    void mnuFuncLineEdit1Click(QObject* Sender);
    void mnuFuncValueChange1Click(QObject* Sender);
    void mnuFuncValueShowSelSQL1Click(QObject* Sender);
    void mnuFuncTableShowRenameSQL1Click(QObject* Sender);
    // The indexes and triggers of the selected table that use a column, in sentences.
    void GetColumnReferences(int ColIndex, const QString& ColName, QString& Refs);
    TMenuItem* mnuFuncValueChange1;
    TMenuItem* mnuFuncLineRemove1;

    // ---- table rebuilds: alter, add column, views (KvdMainRebuild.cpp) ----
    void btnTableAlterClick();
    void btnTableColAddClick();
    // The view read, edited in its designer and written back with its triggers.
    void editViewInDesigner(const QString& Name, const QString& Schema);

    // ---- column, index and trigger commands (KvdMainColumns.cpp) ----
    // The column pop-ups' items: the hint is code=column (or SQL=template), the Tag the column's
    // index on the Table Structure page.
    void mnuTableColumnItem1Click(QObject* Sender);
    // Delete or rename the page's current column CurCol by a rebuild of the table.
    void mnuTableColDelete1Click();
    void mnuTableColRename1Click();
    // The sender's Tag: tens digit 0 index, 1 trigger; units digit 0 create, 1 show the SQL only.
    void btnTableIndAddClick(QObject* Sender);
    // The sender's hint is an ACTION,KIND,NAME,SQL line (REMOVE, ALTER, SHOWSQL).
    void btnTableIndRemoveClick(QObject* Sender);

    // ---- table operations and new tables (KvdMainTableOps.cpp) ----
    // Copy, drop, empty and rename the selected table; compare it with another table while the
    // comparison is there.
    void btnTableCopyClick();
    void btnTableDropClick();
    void btnTableEmptyClick();
    void btnTableRenameClick();
    void btnTableCompareClick();
    // A new table from the table designer; a sender's Tag above 0 starts it from the selected table.
    void mnuCreateTableFromDesigner1Click(QObject* Sender);

    // ---- attached databases and extensions (KvdMainAttach.cpp) ----
    // The attach commands (the sender's Tag mod 10: 0 a file, 1 in-memory, 2 temporary); a listed
    // file attached by the sending item's hint; the generated menus; extensions loaded from a file
    // dialog or an item's hint (Tag > 0 shows the SQL only).
    void btnSQLAttachClick(QObject* Sender);
    void puDBFilesAttachFile1Click(QObject* Sender);
    void BuildAttachedMenu();
    void BuildRecentFilesMenu();
    void BuildRecentExtensionsMenu();
    void mmnuDatabaseExtensionLoad1Click(QObject* Sender);
    void mmnuDatabaseExtensionItemClick(QObject* Sender);
    void puDBFilesOpenFolder1Click(QObject* Sender);
    const TStringList& AttachedFiles() const { return fFiles; }
    const TStringList& Extensions() const { return fExts; }
    TMenuItem* mmnuDatabaseReopen1 = nullptr;
    TMenuItem* mmnuDatabaseAttached1 = nullptr;
    TMenuItem* mmnuDatabaseExtensionRecent1 = nullptr;

    // ---- Analysis page (KvdMainAnalysis.cpp) ----
    // Runs the analyzer and loads its report; the page's section list, grid, help and space list.
    void btnAnalReanalyzeClick();
    void LoadAnalysis();
    bool GetAnalysisSection(int Section, TStringList& List);
    void ShowAnalysisSection(const QString& Title, const QString& Name);
    void ShowAnalysisCellHelp(const QString& Item);
    void LoadSpaceUsedStats();
    bool ImportAnalysisTable();
    void lbAnalSectsClick();
    void lbAnalStatsClick();
    void sgAnalSelectCell(int ACol, int ARow);
    // ANALYZE (Tag 0) or REINDEX (Tag 1) over all attached databases.
    void btnAnalyzeClick(QObject* Sender);
    const TStringList& AnalysisReport() const { return dba; }
    QPushButton* btnAnalReanalyze = nullptr;
    class QListWidget* lbAnalSects = nullptr;
    class QListWidget* lbAnalStats = nullptr;
    TStringGrid* sgAnal = nullptr;
    TStringGridView* sgAnalView = nullptr;
    QLabel* lblAnalDataHeader = nullptr;
    QLabel* lblAnalHelp = nullptr;
    TMenuItem* mmnuDatabaseAnalyze1 = nullptr;
    TMenuItem* mmnuDatabaseReIndex1 = nullptr;
    // The analyzer's limits (tests lower them) and the chart scale of the space list.
    int AnalyzerStartMs = 10000, AnalyzerFinishMs = 150000;
    qint64 SpaceScale() const { return fSpaceScale; }
    bool AnalyzerRunning() const { return fAnalyzerRunning; }

    // ---- documentation links, script exports and memory release (KvdMainDocs.cpp) ----
    void mmnuDatabaseFileExport1Click();
    void mmnuTableExport1Click();
    void mnuDatabaseFreeMem1Click();
    QPushButton* btnDocsLangRef = nullptr;
    QPushButton* btnDocsOnlineDocs = nullptr;
    QPushButton* btnDocsCoreFuncs = nullptr;
    QPushButton* btnDocsDateTime = nullptr;
    QPushButton* btnDocsAggrFuncs = nullptr;
    QPushButton* btnDocsSQLiteWeb = nullptr;
    QPushButton* btnDocsW3SchoolsSQL = nullptr;
    QPushButton* btnDocsLodcWeb = nullptr;
    QPushButton* btnDocsBugReport = nullptr;
    QPushButton* btnDocsAbout = nullptr;
    TMenuItem* mmnuDatabaseFileExport1 = nullptr;
    TMenuItem* mnuTableExport1 = nullptr;
    TMenuItem* mnuDatabaseFreeMem1 = nullptr;
    // The export's notice while it shows.
    QPointer<TKMessg> ExportNotice() const { return fExportNotice; }

    // ---- Stats tab (KvdMainStats.cpp) ----
    // Draws the statistics picture again; the range boxes' handler.
    void DrawStats();
    void seCfgMemScaleDBChange(QObject* Sender);
    QLabel* imgStats = nullptr;
    // The last drawing, its items and how many drawings so far.
    const QImage& StatsImage() const { return fStatsImage; }
    const TStatsPicture& StatsPicture() const { return fStatsPicture; }
    int StatsDrawn() const { return fStatsDrawn; }
    const TStringList& CfgList() const { return cfg; }

    // ---- Pragma page (KvdMainPragma.cpp) ----
    // The controls of one value row.
    struct TPragmaRowControls {
        TPanel* xPanel = nullptr;
        QFrame* xShape = nullptr;
        QLabel* xLblName = nullptr;
        QLabel* xLblUnits = nullptr;
        QComboBox* xCbVal = nullptr;
        QPushButton* xBtnSetSQL = nullptr;
        QPushButton* xBtnUpdate = nullptr;
        QPushButton* xBtnDocs = nullptr;
    };
    // Builds the value rows and side buttons once; reads every value row's value.
    void BuildPragmaPage();
    // The page's geometry from the texts' widths in the current style.
    void layoutPragmaPage();
    void ReadPragmaValues();
    // The statement that sets value row Index into the editor, its value selected.
    bool ShowPragmaSQL(int Index);
    void btnCfgPragmaRefreshAllClick();
    void btnCfgPragmaUpdateAllClick();
    void btnCfgPragmaUpdateClick(QObject* Sender);
    void btnCfgPragmaUpdateSQLClick(QObject* Sender);
    void btnCfgPragmaSideActionClick(QObject* Sender);
    void cbCfgPragmaValSelectChange(QObject* Sender);
    void shCfgPragmaSetMouseEnter(QObject* Sender);
    void pnlPragmaQryVarsMouseEnter();
    // Opens the sending control's hint (the documentation buttons).
    void btnDocsLangRefClick(QObject* Sender);
    const TPragmaSetList& PragmaRows() const { return prg; }
    const QList<TPragmaRowControls>& PragmaControls() const { return prgCtl; }
    int PageSize() const { return fPageSize; }
    int CacheSize() const { return fCacheSize; }
    TPanel* pnlPragmaQryVars = nullptr;
    TPanel* pnlPragmaQryBtns = nullptr;
    QLabel* lblCfgPragmaHeading = nullptr;
    QPushButton* btnCfgPragmaRefreshAll = nullptr;
    QPushButton* btnCfgPragmaUpdateAll = nullptr;
    QList<QPushButton*> PragmaSideButtons;
    QList<QPushButton*> PragmaSideHelpButtons;

    // ---- whole-file operations and new databases (KvdMainFiles.cpp) ----
    // A database window other than Except holds File, as its file or attached to it.
    static bool FileOpenInWindow(const QString& File, const TfrmKvdMain* Except = nullptr);
    // Copies by online backup with the progress window ('' SourceFile: the own file); with
    // Reopen the window works on TargetFile afterwards. Reports on the status line.
    bool TransferDBFile(const QString& SourceFile, const QString& TargetFile, bool Reopen, const QString& SourceSchema,
                        const QString& TargetSchema);
    void BackupProgress(TSQLite3Database* Sender, qint64 iDone, qint64 iTotal, bool& cancelled);
    bool TransferRunning() const { return !fBUProgress.isNull(); }
    TKProgress* TransferProgress() const;
    // The "Database" menu's file commands.
    void mmnuDBSaveAsClick();
    void mmnuDBQuickBackupClick();
    void mmnuDBFullBackupClick();
    void mmnuDBQuickRestoreClick();
    void mmnuDBFullRestoreClick();
    void mmnuDBRebuildClick();
    void mnuDBCreateNewEmpty1Click();
    void mnuDBCreateNewFromTable1Click();
    TMenuItem* mmnuDBCreateNewEmpty = nullptr;
    TMenuItem* mmnuDBCreateNewContaining = nullptr;
    // Shared with the project window: the save dialog "Save DB File...", the open dialog
    // "Find Database..." ("" on Cancel or for a missing file), the transfer's progress window
    // and one step of it (true when the transfer is to stop).
    static QString SaveDBDialog(const QString& InitialFile);
    static QString FindDBDialog(const QString& InitialFile);
    static TKProgress* ShowTransferProgress();
    static bool AdvanceTransfer(TKProgress* Progress, qint64 iDone, qint64 iTotal);
    // The transfer under Progress (shown for it, closed and emptied after); false with the
    // failure's text ("Error opening Source: " or "Error: " + the last error, HeldText for a
    // target the program holds). NotKept: what of the replaced file's owner and group the copy
    // could not take.
    static bool TransferUnderProgress(QPointer<TKProgress>& Progress, const struct TFileTransfer& T,
                                      const TBackupProgressCallback& Step, const QString& HeldText, QString& Failure,
                                      QString& NotKept);

protected:
    void KeyUp(int& Key, Qt::KeyboardModifiers Shift) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void buildLayout();
    void buildMenus();
    void placeToolRow(int S, int Q);
    // The status line takes the tool row's width; a longer text wraps and the row grows for it.
    void placeStatusLine();
    void FormCreate();
    void FormDestroy();
    void FormClose();
    void QueryProgress(TSQLite3Database* Sender, qint64 iDone, qint64 iTotal, bool& cancelled);
    bool CheckQueryKind(QString& SQL, bool& IsRowQuery, bool& IsSchemaChange, bool AskConfirm);
    void EndQueryProgress();
    // While the connection runs a statement: the busy status, and true (the caller does nothing).
    bool busyRefused();
    // Run on the connection with the query progress window (Cancel interrupts it), closed afterwards.
    bool runUnderQueryProgress(const std::function<bool()>& Run);
    void CloseQueryPrep();
    void memQryChange();
    void memQrySelectionChange();
    bool runRowsToGrid(const QString& SQL, qint64& RowsRead, bool& Cut);
    void connectQueryRoad();
    // The Tag of a button or menu item that sent a command.
    static int senderTag(QObject* Sender);
    // The undo list and the History page.
    void connectHistory();
    void showHistButtons();
    void btnQryHistNextClick(QObject* Sender);
    void memHistDblClick(int Pos);
    void buildQuickSQL();
    TSQLTemplateEnv TemplateEnv() const;
    void showSQLText(const TSQLShown& S, bool Focus);
    // Seams of the pages and commands that arrive later; each does its part when it is built.
    void ShowDesignerSQL();
    void closeResultsFilter();
    void updateLanguageSupport();
    // The shared completion lists get this window's words again (the ones its last schema
    // refresh gave), unless they hold them already.
    void takeCompletionWords();
    TStringList fComplItems, fComplInserts;
    void saveSteps();
    // Empties what shows the open file's data: results, value editor, fields and objects grids.
    void clearFileViews();
    void applyCfg(const TKvdMainCfg& c);
    void mnuQryShowGutter1Click();
    void mnuQryWordWrap1Click();

    // The results grid and its menu items.
    void SetupResultsGrid();
    void addAutoSizeItems(TMenuItem* parent);
    TResultsCellCfg ResultsCellCfg() const;
    void sgResultsDrawCell(QPainter& Canvas, int ACol, int ARow, const QRect& Rect, int State);
    void sgResultsSelectCell(int ACol, int ARow);
    void sgResultsDblClick();
    void sgResultsKeyUp(int Key, Qt::KeyboardModifiers Shift);
    void sgResultsMouseUp(Qt::MouseButton Button, const QPoint& p);
    void sgResultsMouseMove(const QPoint& p);
    bool sgResultsMouseWheel(bool Down, Qt::KeyboardModifiers Shift);
    void mmnuResultsAlignTextLeftClick(QObject* Sender);
    void mnuResultsAutoSizeFull1Click(QObject* Sender);
    void mnuSettingsResultLineNos1Click(QObject* Sender);
    void mnuSettingsResultsStretch1Click();
    void mnuSettingsResultsHilights1Click();
    void mnuSortByThisCol1Click(QObject* Sender);
    void mnuResultsHiLiteClear1Click(QObject* Sender);
    void ShowHiLiteCaptions();
    void PrepareResultsMenu(int ACol, int ARow);
    // Seams of the later results features (value and row actions).
    void ResultsEditValue();
    void ResultsRemoveRow();

    // ---- state: schema tree ----
    void buildSchemaTree();
    // The nodes the tree shows, shared with its items.
    std::shared_ptr<TSchemaTreeData> fTreeData;
    // The order the tree was last filled in (creation order until the first fill).
    int fTreeSortMode = 0;

    // ---- state: Table Structure page ----
    void buildTablePage();
    void fillIndicesGrid();
    void selectCurrentRow(TStringGridView* View);
    TStringGrid fFieldsGrid{6, 2, 0, 1};
    TStringGrid fIndicesGrid{3, 2, 0, 1};
    int fFieldsTag = -1;
    QString fTableMenuTitle;
    bool fTableCmds = false;
    bool fTableRefused = false;

    // ---- state: generated menus ----
    void buildSchemaMenus();
    // The specs as items of Root, replacing its former items.
    void fillMenu(TMenuItem* Root, const TMenuSpecs& Specs);
    TNotifyEvent menuHandler(const TMenuSpec& Spec);
    TMenuContext MenuContext() const;
    // A result pop-out of SQL beside the window, near the top of its screen.
    void showMenuPopOut(const QString& SQL);
    // The schema of the node the view menu was last built for.
    QString fViewMenuSchema;

    // ---- state: keys and help balloons ----
    QString fHelpText;

    // ---- state: query editor commands ----
    QString fQuickHelpStr;
    // The documentation elements cbDocsSQLItem shows (hlp's names).
    TStringList fDocsItems;
    void buildEditorCommands();
    void buildDocsPage();
    // Enables the calculator items while the calculator is there, Undo while the editor can undo.
    void updateEditorCommands();

    // ---- state: results filter and column pop-up ----
    int fFilterWaiting = 0;
    int fFilterOpenWidth = 250;
    int fPUHoverIdx = -1, fPUHoverCount = 0, fPUPoppedIdx = -1;
    QRect fPUStayUpArea;
    void buildResultsFilter();
    void buildColPopUp();

    // ---- state: results menu ----
    // What the fill knew of the result, kept with the grid (origins, keys, column and row order).
    TResultFacts fResultFacts;
    bool fResultLineNos = false;   // the shown rows carry the "No" column
    // The shown rows again with the "No" column added or taken away, nothing run.
    void redrawResultLineNos(bool On);
    void buildResultsMenu();
    void keepResultFacts(TQueryRows* Rows);
    // The grid moved a column or sorted its rows: the facts follow, a filter on is run again.
    void resultsColumnMoved(int From, int To);
    TStringList resultLines() const;
    bool saveResultsFile(const QString& Text, const QString& Exts, const QString& Names, const QString& DefExt,
                         bool Bom);

    // ---- state: result pop-outs and results into tables ----
    void buildPopOutsAndTables();
    // ---- state: the import command (KvdMainImport.cpp) ----
    void buildImportCommands();

    // ---- state: value editor ----
    void buildValueEditor();
    TEditPorts editPorts();
    // The grid rows from Row on, shown again from the tracker after a row went.
    void removeEditorRow(int Row);
    // Shows the outcome of Delete or Reset on grid row Row and builds the script again.
    void rowCommandDone(int Row, KvdEditTrack::TEditRowAction Action);
    // cur := sel, with its WHERE history and captions.
    void takeEditorTable();
    // sel := the table, with the select button's caption; False for no table.
    bool selectEditorTable(const QString& TableName, const QString& SchemaName);
    bool editorPageInView() const;
    // The page came into view: the selected table loads when nothing is loaded.
    void editorPageShown();
    // Starts editing sel when it is not the table asked for already.
    void startEditing(bool Quiet);
    // The load of the refresh button; a quiet one leaves the status line alone.
    void loadEditor(bool Quiet);
    TEditorTrack fEditTrack;
    // The table whose rows the grid shows; empty while none.
    TEditTableRef fEditShown;
    // The rows of the last load, whose lists the next load writes over.
    QList<QStringList> fEditRoom;
    // Loads asked for so far (a handler that may have loaded already does not load again).
    int fEditLoads = 0;
    // The script pane's height as set (at first, or by its splitter); a resize gives it back.
    int fEditScriptWanted = 0;

    // ---- state: results-cell actions ----
    void buildCellActions();
    // Runs an act command (KvdCellSQL::TCellAct) on the menu's row; on success Done goes to
    // the status line and the last query runs again.
    void runCellAct(int Act, const QString& NewValue, const QString& Done);

    // ---- state: table rebuilds ----
    void buildTableRebuilds();
    // The table designer's type names, sorted, read once from its dialog.
    const QStringList& columnTypeNames();
    QStringList fColumnTypes;

    // ---- state: column, index and trigger commands ----
    void buildColumnCommands();

    // ---- state: table operations and new tables ----
    void buildTableOps();
    // A designer's script into the editor, the new name selected when MarkName finds it.
    void showDesignerScript(const QString& Script, const QString& Name, bool MarkName);

    // ---- state: whole-file operations ----
    void buildFileCommands();
    // A new file at Name would replace a file a window holds: refused on the status line.
    bool refuseHeldTarget(const QString& Name, bool AllowOwnRestore);
    QPointer<TKProgress> fBUProgress;
    // What of the replaced file's owner and group the last transfer could not keep.
    QString fTransferNotKept;

    std::unique_ptr<TSQLite3Database> sql;
    QString sqlFile;
    QString fFileID;
    QString LastDB;
    TStringList cfg, fExts, fFiles, dba, hlp, gdcTmp;
    TQueryUndoList pgs;
    QString fLastTable;
    QString LastAttach, fLastCompare;
    QString fHiLite1, fHiLite2, fHiLite3;
    int fResTAlign = 1, fResVAlign = 2;
    int fQryLimit = 1000, fEdtLimit = 200;
    bool fShowProgress = false;
    // the views' first rows of one schema refresh share this (its fill and its re-selection)
    KvdViewLayout::TViewClassBudget* fRefreshBudget = nullptr;
    bool fShowHighlights = true;
    bool fQuickHelpAvail = false;
    int fLastHelpIdx = -1;
    int fPageSize = 1024, fCacheSize = 1;
    void buildPragmaFrame();
    void buildAnalysisPage();
    void buildDocsLinks(class QGridLayout* G, int Row);
    void buildExportCommands();
    void exportScript(bool Table);
    QPointer<TKMessg> fExportNotice;
    TStringGrid fAnalGrid{3, 2, 0, 1};
    qint64 fSpaceScale = 0;
    bool fAnalyzerRunning = false;
    bool fAnalyzerStop = false;
    void buildAttachCommands();
    void showLoadExtensionSQL(const QString& File);
    void loadExtension(const QString& File, bool Remember);
    void buildStatsTab();
    QImage fStatsImage;
    TStatsPicture fStatsPicture;
    int fStatsDrawn = 0;
    TPragmaSetList prg;
    QList<TPragmaRowControls> prgCtl;
    bool fWasFiltered = false;
    QString fFind;
    int fOldGridRow = 1;
    TMenuRes fMenuRes;
    mutable QByteArray fNullBytes;
    mutable QString fNullText;
    QString fLastSuccQry;
    bool fSkipHist = false;
    QPointer<TKMessg> fQueryPrep;
    QPointer<TKProgress> fQryProgress;
    bool fSelectedEnumerationLost = false;
    TStringGrid fResultsGrid;
    bool fFreePending = false;
    bool fSwitchRefused = false;   // the last OpenDB kept the open transaction's file
};
