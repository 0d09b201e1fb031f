#pragma once
// The project window: the projects, their database lists with a live status, start-up and closing.
#include "KvdProjects.h"
#include "StdForm.h"
#include "TStringList.h"

#include <QPointer>
#include <functional>

class QComboBox;
class QListWidget;
class QSplitter;
class QTabWidget;
class TKProgress;
class TfrmKvdMain;

class TfrmKvdOview : public TKForm {
    Q_OBJECT
public:
    explicit TfrmKvdOview(QWidget* parent = nullptr);
    ~TfrmKvdOview() override;

    QComboBox* cbProjectName;
    QListWidget* lbDBFiles;
    QTabWidget* pgcMain;
    QWidget* tsSearch;

    // The deferred start-up (runs once, 100 ms after creation).
    void init();
    void loadProject();
    void saveProject();
    void updateDBStatus();
    void expandPane(int Mode);

    // Opens a list entry in its database window (one window per file).
    void openDB(const QString& Entry);
    // Lets the user pick a database file and opens it.
    void openDBDialog();
    // ---- database windows (KvdOViewWindows.cpp) ----
    // The owner callback of the database windows.
    int sysNotify(TForm* Sender, int eventKind, const QString& sPar1, const QString& sPar2, int iPar1, int iPar2);
    // Frees every database window (each through freeDBWindow).
    void killDBWindows();
    // Frees one database window: at once when idle; while its statement runs or a prompt,
    // progress window or file dialog waits, it is hidden, its statement interrupted, and it is
    // freed from the event loop once idle (checked every 10 ms).
    void freeDBWindow(TfrmKvdMain* Window);
    // The open database windows: file -> window.
    int DBWindowCount() const { return fDBs.Count(); }
    TfrmKvdMain* DBWindowOf(const QString& File) const;

    // ---- menus and list commands (KvdOViewMenus.cpp) ----
    // Builds the pop-up menus and connects the list's commands; runs once at creation.
    void setupListCommands();
    // Rebuilds the "Project Databases" submenu.
    void openDBMenu();
    // The "Purge Items" and "Menu" buttons of the file pane.
    void btnDBPurgeClick();
    void btnDBMenuClick();
    // ---- end of menus and list commands ----

    // Entries of the file list, in list order.
    QStringList FileEntries() const;
    const TDBStatusList& DBFileStatus() const { return fDBFileStatus; }
    bool Expanded() const { return fExpanded; }
    bool InitDone() const { return fInitDone; }
    // Replaced by the file search when it arrives.
    std::function<void()> OnFindDatabases;

    static void listEntrySplit(const QString& Entry, QString& FileName, QString& TableName)
    {
        ::listEntrySplit(Entry, FileName, TableName);
    }
    static QString listEntryFile(const QString& Entry) { return ::listEntryFile(Entry); }
    static QString listEntryTable(const QString& Entry) { return ::listEntryTable(Entry); }

private:
    void FormCreate();
    void FormCloseQuery(bool& CanClose);
    void setFileEntries(const QStringList& Entries);
    QString selectedProject() const;
    bool hasWindow(const QString& File) const;
    int dbsIndexOfWindow(const TForm* Window) const;
    void openDBUnsaved(const QString& Entry);
    void openDBAndList(const QString& Entry, bool SaveList);

    TStringList fDBs;
    TDBStatusList fDBFileStatus;
    TStringList hlp;
    TStringList fAutoOpen;
    QPointer<TKProgress> fBUProgress;
    bool fExpanded = false;
    int fListDragItem = -1;
    bool fInitDone = false;
    bool fClosing = false;
    bool fShowTooltips = true;
    bool fLastDBatTop = false;
    int fQryLimit = 1000;
    int fEdtLimit = 200;
    friend class TKvdEntryDelegate;
};
