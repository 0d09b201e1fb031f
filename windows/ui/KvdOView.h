#pragma once
// The project window: the projects, their database lists with a live status, start-up and closing.
#include "KvdProjects.h"
#include "KvdSearch.h"
#include "StdForm.h"
#include "TStringList.h"

#include <QPointer>
#include <QToolButton>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QSplitter;
class QTabWidget;
class TKProgress;
class TSQLite3Database;
class TfrmKvdMain;
class TLineLabel;
class TMenuItem;

// A header button of the file pane: icon and caption, the caption broken onto further lines
// where the button is too narrow for it on one.
class TKvdPaneButton : public QToolButton {
    Q_OBJECT
public:
    explicit TKvdPaneButton(QWidget* Parent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Where the caption is drawn: beside the icon, or under it where a word would not fit beside.
    QRect CaptionRect() const;
    // The caption's lines for a button of width Width (the current one for -1).
    QStringList CaptionLines(int Width = -1) const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    bool hasCaption() const;
    bool iconBeside(int Width) const;
    int captionWidth(int Width) const;
    int heightFor(int Width) const;
};

// An open database window and the file it shows.
struct TDBWindowRef {
    QString File;
    QPointer<TfrmKvdMain> Window;
};

class TfrmKvdOview : public TKForm {
    Q_OBJECT
public:
    explicit TfrmKvdOview(QWidget* parent = nullptr);
    ~TfrmKvdOview() override;

    // The file pane: its header (project box, buttons with Tag 0..5) and the list.
    QSplitter* splMain;
    QWidget* pnlDBFiles;
    QWidget* pnlDBFilesHeader;
    QComboBox* cbProjectName;
    TKvdPaneButton* btnDBExpand;       // Tag 0
    TKvdPaneButton* btnProjectAdd;     // Tag 1
    TKvdPaneButton* btnProjectDelete;  // Tag 2
    TKvdPaneButton* btnDBAdd;          // Tag 3
    TKvdPaneButton* btnDBPurge;        // Tag 4
    TKvdPaneButton* btnDBMenu;         // Tag 5
    QListWidget* lbDBFiles;

    // The pages.
    QTabWidget* pgcMain;
    QWidget* tsSearch;
    QWidget* tsDBInfo;
    QWidget* tsDocs;
    QWidget* tsSettings;
    QWidget* tsLog;

    // Search page: the search tabs, the help panel and the results.
    QWidget* pnlSearch;
    QTabWidget* pgcSearch;
    QWidget* tsSearchDB;
    QWidget* tsSearchTable;
    QWidget* tsSearchField;
    QLineEdit* edtSearchDBFolder;
    QToolButton* btnSearchDBBrowse;
    QComboBox* edtSearchDBText;
    QCheckBox* chkSearchDBInSpecified;
    QCheckBox* chkSearchDBSubFolders;
    QToolButton* btnSearchDBGo;
    QLabel* lblSearchLocation;
    QLabel* lblSearchProjectFolders;
    QComboBox* edtSearchTableSearch;
    QComboBox* edtSearchFieldSearch;
    QWidget* pnlSearchHelp;
    QLabel* lblSearchH1;
    QToolButton* btnSearchExpand;
    QListWidget* lbSearchResult;
    QGroupBox* rgSearchLookIn1;
    QGroupBox* rgSearchLookIn2;
    QButtonGroup* rgSearchLookIn1Items;
    QButtonGroup* rgSearchLookIn2Items;
    QToolButton* btnSearchTableGo;
    QToolButton* btnSearchFieldGo;
    QPushButton* btnSearchDBResultsOpen;
    QPushButton* btnSearchDBResultAddSelected;
    QPushButton* btnSearchDBResultAddAll;

    // Settings page.
    QLineEdit* edtCfgQryLimit;
    QLineEdit* edtCfgEdtLimit;
    QCheckBox* cbCfgHints;
    QCheckBox* cbCfgLastDBatTop;
    QComboBox* cbTheme;
    TLineLabel* lblCloseWarn;
    QSpinBox* seMaxHist;
    QSpinBox* seMaxExpVals;
    QLineEdit* edtResNULLs;
    QPushButton* btnStylePreview;

    // SQLite Log page.
    QGroupBox* rgLogKind;
    QButtonGroup* rgLogKindItems;
    QPlainTextEdit* memLog;
    QPushButton* btnLogRefresh;
    QPushButton* btnLogClear;
    QPushButton* btnLogSaveAs;

    // Database Info page: the title, the folder line and one value label per caption.
    QLabel* lblDBInfoTitle;
    QLabel* lblDBInfoFolder;
    QLabel* DBInfoValue(const QString& Caption) const;
    QLabel* DBInfoCaption(const QString& Caption) const;

    // SQL Documentation page.
    QLineEdit* edtDocsSearch;
    QPushButton* btnDocsSearch;
    QComboBox* cbDocsSQLItem;
    QPushButton* btnDocsSQLItem;
    QList<QPushButton*> DocsLinkButtons;    // in page order, the bug report last
    QPushButton* btnDocsBugReport;
    QPushButton* btnDocsAbout;

    // The deferred start-up (runs once, 100 ms after creation).
    void init();
    void loadProject();
    void saveProject();
    void updateDBStatus();
    void expandPane(int Mode);
    // Opens the project's auto-open databases.
    void autoOpenDBs();

    // Opens a list entry in its database window (one window per file).
    void openDB(const QString& Entry);
    // Lets the user pick a database file and opens it.
    void openDBDialog();

    // Projects: the box's click, "Add Project..." and "Delete Project".
    void cbProjectNameClick();
    void btnProjectAddClick();
    void btnProjectDeleteClick();
    // The search location follows "I want to specify a folder to search in".
    void rgSearchInClick();
    // The Database Info page for a list entry ("" for no file).
    void showDBInfo(const QString& FileName);
    // Fills the theme box with the registered styles.
    void getThemes();

    // ---- searches (KvdOViewSearch.cpp) ----
    void btnSearchDBGoClick();
    void btnSearchTableGoClick();
    void btnSearchFieldGoClick();
    // The file search (also 200 ms after a start with an empty list).
    void doSearchDB();
    // Either "Look inside" group was clicked: the other shows the same item.
    void rgSearchLookIn1Click(int Index);
    void btnSearchDBBrowseClick();
    void pgcSearchChange();
    void lblSearchH1Click();
    void btnSearchDBResultsOpenClick();
    void btnSearchDBResultAddSelectedClick();
    void btnSearchDBResultAddAllClick();
    bool SearchRunning() const { return fSearching; }
    // ---- end of searches ----

    // ---- pages: info, settings, theme, log, documentation (KvdOViewPages.cpp) ----
    void edtCfgQryLimitExit();
    void seMaxExpValsExit();
    void cbThemeClick();
    void btnStylePreviewClick();
    void chooseTheme(const QString& StyleName);
    void lblCloseWarnClick();
    void rgLogKindClick(int Level);
    void btnLogRefreshClick();
    void btnLogClearClick();
    void btnLogSaveAsClick();
    void loadDocIndex();
    void btnDocsSearchClick();
    void btnDocsSQLItemClick();
    void btnDocsLangRefClick(QPushButton* Sender);
    void btnDocsAboutClick();
    void pgcMainChange();
    void FormActivate();
    // ---- end of pages ----

    // ---- database windows (KvdOViewWindows.cpp) ----
    // The owner callback of the database windows.
    int sysNotify(TForm* Sender, int eventKind, const QString& sPar1, const QString& sPar2, int iPar1, int iPar2);
    // Frees every database window (each through freeDBWindow).
    void killDBWindows();
    // Asks before a close that rolls back the open transactions of Windows (and, with Scripts,
    // of the script editors' runs); true when none is open or the user agrees.
    bool confirmRollback(const QList<TfrmKvdMain*>& Windows, bool Scripts);
    // "Close and Disconnect All": asks first, then frees every database window and the pop-outs.
    void closeAndUnlinkAll();
    // Frees one database window: at once when idle; while its statement runs or a prompt,
    // progress window or file dialog waits, it is hidden, its statement interrupted, and it is
    // freed from the event loop once idle (checked every 10 ms).
    void freeDBWindow(TfrmKvdMain* Window);
    // The open database windows: file -> window.
    int DBWindowCount() const { return int(fDBs.size()); }
    TfrmKvdMain* DBWindowOf(const QString& File) const;

    // ---- menus and list commands (KvdOViewMenus.cpp) ----
    // Builds the pop-up menus and connects the list's commands; runs once at creation.
    void setupListCommands();
    // Rebuilds the "Project Databases" submenu.
    void openDBMenu();
    // The "Purge Items" and "Menu" buttons of the file pane.
    void btnDBPurgeClick();
    void btnDBMenuClick();

    // The file list's pop-up; its sub-items form the menu, its Tag is the entry's index or -1.
    TMenuItem* puDBFiles;
    TMenuItem* puDBFilesFindOpen1;          // "Find && Open another Database..."
    TMenuItem* puDBFilesOpenSelected1;      // its hint holds the entry the commands work on
    TMenuItem* puDBFilesScriptEditor1;
    TMenuItem* puDBFilesSchemaDoc1;
    TMenuItem* puDBFilesShowInFolder1;
    TMenuItem* puDBFilesDisconnect1;
    TMenuItem* puDBFilesCloseAll1;
    TMenuItem* puDBFilesRemove1;
    TMenuItem* puDBFilesNewDB1;
    TMenuItem* puDBFilesDuplicate1;
    TMenuItem* puDBFilesBackupRestore1;
    TMenuItem* puDBFilesQuickBackup1;
    TMenuItem* puDBFilesFullBackup1;
    TMenuItem* puDBFilesQuickRestore1;
    TMenuItem* puDBFilesFullRestore1;
    // The window menu of the "Menu" button.
    TMenuItem* puDBWindows;
    TMenuItem* mnuProjectDatabases;         // the generated "Project Databases" submenu
    TMenuItem* puDBWindowsNewDB1;
    TMenuItem* puDBWindowsShowPopOuts1;
    TMenuItem* puDBWindowsShowAll1;
    TMenuItem* puDBWindowsCascade1;
    TMenuItem* puDBWindowsCloseAll1;
    TMenuItem* puDBWindowsUnlinkAll1;
    TMenuItem* puDBWindowsMinimize1;
    TMenuItem* puDBWindowsReportBug1;
    TMenuItem* puDBWindowsCheckUpdates1;
    TMenuItem* puDBWindowsAbout1;
    TMenuItem* puDBWindowsExit1;

    // Stores the selected entry (or none) in the pop-up and enables its items; runs as it opens.
    void puDBFilesPopup();
    // The commands on a list entry ("Open the selected Database", "Disconnect Database", removing).
    void openSelectedDB(const QString& Entry);
    void disconnectDB(const QString& Entry);
    void removeDBEntry(const QString& Entry);
    // Places the database windows in a grid on the desktop; answers the grid used.
    TCascadePlan cascadeDBWindows();
    // Drag and drop within the file list.
    void lbDBFilesStartDrag();
    bool lbDBFilesDragOver(const QPoint& Pos);
    void lbDBFilesDragLeave();
    void lbDBFilesDragDrop(const QPoint& Pos);
    int ListDragItem() const { return fListDragItem; }
    // ---- end of menus and list commands ----

    // ---- new databases, copies, backups and restores (KvdOViewFiles.cpp) ----
    // Copies SourceFile into TargetFile by online backup with the progress window; reports
    // failures as the notice "DB Backup Error". Schemas '' are the main ones.
    bool copyDB(const QString& SourceFile, const QString& TargetFile, bool OpenAfter, const QString& SourceSchema,
                const QString& TargetSchema);
    void backupProgress(TSQLite3Database* Sender, qint64 iDone, qint64 iTotal, bool& cancelled);
    // The pop-up's file commands on a list entry (the new database also without one).
    void newDBClick(const QString& Entry);
    void duplicateDBClick(const QString& Entry);
    void quickBackupDBClick(const QString& Entry);
    void fullBackupDBClick(const QString& Entry);
    void quickRestoreDBClick(const QString& Entry);
    void fullRestoreDBClick(const QString& Entry);
    // The save dialog from the entry's file, then the copy to the chosen other file; "" when
    // nothing was chosen.
    QString copyToChosenFile(const QString& Entry);
    bool TransferRunning() const { return !fBUProgress.isNull(); }
    TKProgress* TransferProgress() const;

    // Entries of the file list, in list order; setting them does not save the project.
    QStringList FileEntries() const { return fDBFiles.ToQStringList(); }
    void setFileEntries(const QStringList& Entries);
    const TDBStatusList& DBFileStatus() const { return fDBFileStatus; }
    bool Expanded() const { return fExpanded; }
    bool InitDone() const { return fInitDone; }
    int PaneWidth() const;
    // The global settings as the window holds them.
    const TKvdOviewCfg& Cfg() const { return fCfg; }
    bool ShowTooltips() const { return fCfg.ShowTooltips; }
    bool LastDBatTop() const { return fCfg.LastDBatTop; }

    // The command line's arguments after the program name; read by init.
    QStringList CommandLine;
    // Replaced by the file search when it arrives.
    std::function<void()> OnFindDatabases;
    // Replaced by the code-export template loader when it arrives: gets the stored templates,
    // or an empty text when the stored list has at most one line (the built-in templates).
    std::function<void(const QString& Text)> OnLoadCodifySettings;

    static void listEntrySplit(const QString& Entry, QString& FileName, QString& TableName)
    {
        ::listEntrySplit(Entry, FileName, TableName);
    }
    static QString listEntryFile(const QString& Entry) { return ::listEntryFile(Entry); }
    static QString listEntryTable(const QString& Entry) { return ::listEntryTable(Entry); }

    // The design width of the file pane and the header buttons' left margin.
    static constexpr int PaneDesignWidth = 280;
    static constexpr int HeaderLeftMargin = 3;

protected:
    void changeEvent(QEvent* e) override;

private:
    void FormCreate();
    void buildSearchTabs();
    void buildSearchResults(QWidget* Results);
    void buildInfoPage();
    void buildSettingsPage();
    void buildLogPage();
    void buildDocsPage();
    TSearchPorts searchPorts();
    bool searchAllowed() const;
    // Names: the files' own bytes, one per line, kept with the rows (the file search's)
    void showSearchResults(const QStringList& Lines, const QList<QByteArray>& Names = {});
    // Why the row cannot be opened or listed by its text (a notice shown); false when it can.
    bool refuseSearchRow(const QListWidgetItem* Row);
    void setSearchBusy(bool Busy);
    void schemaSearch(bool FieldSearch);
    void FormCloseQuery(bool& CanClose);
    void saveSettings();
    // Shows the settings record in the Settings page and the search boxes.
    void showCfg();
    // Shows fDBFiles in lbDBFiles.
    void showFileList();
    QString selectedProject() const;
    bool hasWindow(const QString& File) const;
    int dbsIndexOfWindow(const TForm* Window) const;
    // fDBs in file-name order, as it is searched.
    void sortDBWindows();
    void openDBAndList(const QString& Entry, bool SaveList);
    // The entry as listed when the list holds the same one, else made absolute.
    QString listedEntry(const QString& Entry) const;
    void saveProjectNames();
    void setPaneWidth(int Width);
    void initVersions();
    // The expand button's arrow for the pane's mode; each is loaded once per style.
    QIcon expandArrow(bool Expanded);

    QList<TDBWindowRef> fDBs;
    TDBStatusList fDBFileStatus;
    TStringList hlp;
    TStringList fAutoOpen;
    QPointer<TKProgress> fBUProgress;
    // Set when the window is asked to close during its transfer: the transfer stops.
    bool fTransferCloseAsked = false;
    bool fExpanded = false;
    QIcon fExpandArrows[2];
    int fListDragItem = -1;
    TStringList fDBFiles;   // the file list that lbDBFiles shows
    TKvdOviewCfg fCfg;
    bool fInitDone = false;
    bool fClosing = false;
    bool fSettingsSaved = false;
    bool fRollbackConfirmed = false;   // the close was agreed to while transactions were open
    bool fInitStarted = false;
    bool fSearching = false;
    bool fSearchStop = false;
    int fSearchPanelFolded = 0;
    QList<QLabel*> fInfoCaptions;
    QList<QLabel*> fInfoValues;
    QList<QLabel*> fInfoUnits;
    friend class TKvdEntryDelegate;
};
