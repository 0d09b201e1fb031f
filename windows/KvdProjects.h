#pragma once
// Projects and list entries of the project window, apart from any control.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>

#include "StdSQLite3Header.h"

class TSQLite3Database;
class TStringList;

// The key that suffixes a project's list names ("" for the default project).
QString ProjectKey(const QString& ProjectName);
// The two list names of a project.
QString ProjectDBListName(const QString& ProjectName);
QString ProjectAutoOpenListName(const QString& ProjectName);

// An entry is a file name, optionally followed by "|" and a table name.
void listEntrySplit(const QString& Entry, QString& FileName, QString& TableName);
QString listEntryFile(const QString& Entry);
QString listEntryTable(const QString& Entry);

// File name parts as the list draws them: "/d/" + "x" + ".db".
QString EntryFolderPart(const QString& FileName);   // with its trailing "/", or ""
QString EntryBaseName(const QString& FileName);     // without folder and extension
QString EntryExtension(const QString& FileName);    // from the last "." of the name, or ""
QString EntryNameOnly(const QString& FileName);     // without folder

// ---- file identity -----------------------------------------------------------

// The name made absolute against the current folder ("" stays "").
QString AbsoluteDBFile(const QString& FileName);
// The entry with its file part made absolute; the table part and its "|" stay as written.
QString AbsoluteDBEntry(const QString& Entry);
// The same database file: equal canonical names when both exist, else equal absolute names.
bool SameDBFile(const QString& A, const QString& B);
// The same list entry: the same file and the same table part (case-blind).
bool SameDBEntry(const QString& A, const QString& B);
// The index of the first entry of List that is the same entry as Entry, or -1.
int IndexOfDBEntry(const TStringList& List, const QString& Entry);

// ---- state and drawing of an entry -------------------------------------------

enum class TDBEntryState { Open, Ready, NotListed, Bad };

// Open when the file has a window, else by its header status.
TDBEntryState DBEntryState(bool HasWindow, bool InStatusList, int Status);
QString DBEntrySuffix(TDBEntryState State, bool Full, const QString& StatusText);
int DBEntryColor(TDBEntryState State);

struct TDrawPart {
    QString Text;
    int Color = 0;          // $BBGGRR
    bool Bold = false;
    bool Italic = false;
};
struct TDrawnEntry {
    int Background = -1;    // -1: the list's own colour
    QList<TDrawPart> Parts;
};
// What one line of the file list (or of the search results) shows.
TDrawnEntry DBEntryDrawParts(const QString& Line, bool Full, bool HasWindow, bool InStatusList, int Status,
                             const QString& StatusText);
// The row background after focus or selection.
int DBEntryRowColor(int Background, bool Focused, bool Selected);

// ---- status list -------------------------------------------------------------

// The file parts of the entries: no empty names, no duplicates, sorted case-blind (ties by exact order).
QStringList DBStatusNames(const QStringList& Entries);
// The index of FileName in such a list, or -1 (exact match).
int DBStatusIndexOf(const QStringList& Names, const QString& FileName);

// The status list with one decoded header per name.
struct TDBStatusList {
    QStringList Names;
    QList<TSQLite3FileHeader> Headers;
    // Rebuilds from the entries and reads every header; Progress(i, n, file) runs before each read.
    void Rebuild(const QStringList& Entries, const std::function<void(int, int, const QString&)>& Progress = {});
    int IndexOf(const QString& FileName) const { return DBStatusIndexOf(Names, FileName); }
    // The header of a listed file, or nullptr.
    const TSQLite3FileHeader* HeaderOf(const QString& FileName) const;
    // Replaces a listed file's header; False when the file is not listed.
    bool Replace(const QString& FileName, const TSQLite3FileHeader& Header);
};

// ---- list editing ------------------------------------------------------------

// The first entry whose file is FilePart's, or -1.
int RemoveEntryIndex(const TStringList& List, const QString& FilePart);
// Places Entry for an open: inserted at the top when absent, moved to the top when listed below it
// and MoveToTop is set. Answers the entry's index afterwards; Changed tells whether the list changed.
int PlaceOpenedEntry(TStringList& List, const QString& Entry, bool MoveToTop, bool& Changed);
// Appends the command-line files that exist, made absolute, unless listed already; answers the
// first argument (absolute) when it is one of them.
QString TakeCommandLineFiles(TStringList& List, const QStringList& Args,
                             const std::function<bool(const QString&)>& FileExists);

// ---- settings -----------------------------------------------------------------

// The project window's global settings: read at start, the closing ones written back.
struct TKvdOviewCfg {
    bool ExpandedPane = false;
    int FileListWidth = -1;             // -1: none stored
    QString LastDocSearch;
    int Max_Hist = 300;
    int QryLimit = 1000;
    int EdtLimit = 200;
    int MaxSQLExportValuesLines = 64;
    QString ResNULLs = QStringLiteral("NULL");
    bool ShowTooltips = true;
    bool LastDBatTop = false;
    QString edtSearchDBFolder;
    QString edtSearchDBText = QStringLiteral("*.*db");
    QString edtSearchTableSearch;
    QString edtSearchFieldSearch;
    int SysLogKind = 0;
};
// Reads the keys with their defaults and ranges; SearchFolder is the folder box's default,
// LogLevel the log level's.
TKvdOviewCfg ReadOviewCfg(const QString& SearchFolder, int LogLevel);
// Writes the keys the window stores when it closes.
void WriteOviewCfg(const TKvdOviewCfg& Values);

// ---- purge -------------------------------------------------------------------

enum class TPurgeAnswer { Yes, No, Cancel };
struct TPurgeItem {
    bool Listed = false;    // the file is in the status list
    int Status = 0;
    QString StatusText;
};
struct TPurgeResult {
    bool Cancelled = false;
    QStringList Kept;       // the list after the purge (meaningless when cancelled)
};
QString PurgeQuestion(const QString& Entry, const QString& StatusText);
// Removes the entries whose file is listed and not ready; Ask is called per such entry when ConfirmEach.
TPurgeResult PurgeSelection(const QStringList& Entries, const std::function<TPurgeItem(const QString&)>& StateOf,
                            bool ConfirmEach, const std::function<TPurgeAnswer(const QString&)>& Ask);

// ---- closing with open transactions -----------------------------------------------

// Whether DB is open and inside a transaction (a close would roll it back).
bool ConnectionInTransaction(const TSQLite3Database* DB);
// The question before a close or restart that rolls back the open transactions of Files.
QString UncommittedCloseQuestion(const QStringList& Files);

// ---- auto-open ---------------------------------------------------------------

QString AutoOpenQuestion(int Remaining);
// Whether the auto-open asks before line i of n.
bool AutoOpenAsksAt(int i, int n);
// Runs the auto-open over Lines: opens while the answers are Yes, afterwards only lists.
void RunAutoOpen(const QStringList& Lines, const std::function<bool(const QString&)>& FileExists,
                 const std::function<bool(const QString&)>& AskContinue,
                 const std::function<void(const QString&)>& Open,
                 const std::function<void(const QString&)>& ListOnly);

// ---- cascade -----------------------------------------------------------------

struct TCascadePlan {
    int Cols = 0, Rows = 0, W = 0, H = 0;
    QList<QPoint> Positions;    // Left, Top per grid position k
};
TCascadePlan CascadePlan(int n, int MaxWidth, int MaxHeight, int DeskWidth, int DeskHeight);
// The window order for the grid positions: ascending height, ties in list order.
QList<int> CascadeOrder(const QList<int>& Heights);

// The "Project Databases" menu shows at most this many entries.
constexpr int ProjectMenuMaxEntries = 20;

// ---- pane layout -------------------------------------------------------------

// fExpanded after expandPane(Mode): -1 toggles, above 0 sets, 0 keeps, any other clears.
bool ExpandedAfterMode(bool Expanded, int Mode);
// The file pane's width at start: the stored width (or the current one when none is stored,
// Stored < 0), at least 280 and at most the window width times 0.8.
int FileListWidthAtStart(int Stored, int Current, int WindowWidth);

struct TPaneLayoutInput {
    bool Expanded = false;
    QRect Window;            // the window's position and size
    QRect Monitor;           // the work area of its monitor
    int DesignWidth = 280;   // the pane's design width
    int LeftMargin = 3;      // the header buttons' left margin
    int HeaderControls = 6;  // controls in the file pane's header
};
struct TPaneLayout {
    QRect Window;            // widened when expanded, then moved inside the monitor
    int PaneWidth = 0;
    int ButtonWidth = 0;
};
TPaneLayout PaneLayout(const TPaneLayoutInput& In);
// The header button texts by Tag (0 "Collapse" .. 5 "Menu").
QString PaneButtonText(int Tag);
// The caption of a header button: "  " + its text when expanded, else none.
QString PaneButtonCaption(int Tag, bool Expanded);
QString PaneExpandHint(bool Expanded);
QString SearchExpandCaption(bool Expanded);
QString SearchExpandHint(bool Expanded);

// ---- menus of the file list --------------------------------------------------

// The entry a menu works on: whether one is selected, has a window, and is ready (header status 0).
struct TDBMenuEntryState {
    bool Selected = false;
    bool Open = false;
    bool Ready = false;
};
// The commands of the file list's pop-up.
enum class TDBFilesCmd {
    FindAndOpen, OpenSelected, ScriptEditor, SchemaDoc, ShowInFolder, Disconnect, CloseAll, Remove,
    NewDatabase, Duplicate, BackupRestore
};
// Whether the pop-up offers a command for the entry.
bool DBFilesCmdEnabled(TDBFilesCmd Cmd, const TDBMenuEntryState& Entry);

// The sub-items of one entry of the "Project Databases" menu.
enum class TProjectDBItem { Open, ReCheck, ScriptProcessor, Separator, QuickBackup, OpenInFolder, RemoveReference };
// The sub-items present for a file, in menu order; Status counts only when InStatusList.
QList<TProjectDBItem> ProjectDBItems(bool Open, bool InStatusList, int Status);
// A file's status text in that menu ("*Unknown*" when it is not in the status list).
QString ProjectDBStatusText(bool InStatusList, const QString& StatusText);

// Drag and drop within the list: moves the entry at From onto the place of the entry at To.
// False, and nothing moves, unless both are entries and differ.
bool MoveDraggedEntry(QStringList& Entries, int From, int To);
