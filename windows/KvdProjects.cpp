/*
 * Holds the rules behind the lists of database files kept per project: how an entry is split into
 * file and table, compared, drawn, checked, purged and opened. Entries are plain strings of the
 * form "file | table", and the functions that need a part of one go through listEntrySplit, so the
 * format is fixed in that one place. Status data sits beside the entries in TDBStatusList, found
 * by file name alone. Most functions compute a result from their arguments, and those that must
 * ask, open or test a file take callbacks, so window code stays with the caller. Pane layout,
 * cascade positions, menu rules and the stored settings follow the same pattern.
 */
#include "KvdProjects.h"

#include "StdSQLite3.h"
#include "StdToolsSettings.h"
#include "StdToolsText.h"
#include "TStringList.h"

#include <QFileInfo>
#include <algorithm>
#include <numeric>
#include <sqlite3.h>

// Keeps only ASCII letters and digits, so "My Project-1" gives "MyProject1". An empty key stands
// for the default project.
QString ProjectKey(const QString& ProjectName)
{
    QString key;
    for (QChar c : ProjectName.trimmed()) {
        const ushort u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) key += c;
    }
    // The default project gets no suffix, so its lists are plain "DBRecent" and "AutoOpenDBs".
    if (SameTextASCII(key, QStringLiteral("Default"))) return QString();
    return key;
}

QString ProjectDBListName(const QString& ProjectName)
{
    return QStringLiteral("DBRecent") + ProjectKey(ProjectName);
}

QString ProjectAutoOpenListName(const QString& ProjectName)
{
    return QStringLiteral("AutoOpenDBs") + ProjectKey(ProjectName);
}

// Splits at the first "|" and trims both sides: "a.db | t" gives "a.db" and "t". A further "|"
// stays in the table part, and without any the table is empty.
void listEntrySplit(const QString& Entry, QString& FileName, QString& TableName)
{
    const qsizetype p = Entry.indexOf(u'|');
    if (p < 0) {
        FileName = Entry.trimmed();
        TableName.clear();
    } else {
        FileName = Entry.left(p).trimmed();
        TableName = Entry.mid(p + 1).trimmed();
    }
}

QString listEntryFile(const QString& Entry)
{
    QString f, t;
    listEntrySplit(Entry, f, t);
    return f;
}

QString listEntryTable(const QString& Entry)
{
    QString f, t;
    listEntrySplit(Entry, f, t);
    return t;
}

QString EntryFolderPart(const QString& FileName)
{
    const qsizetype p = FileName.lastIndexOf(u'/');
    return p < 0 ? QString() : FileName.left(p + 1);
}

QString EntryNameOnly(const QString& FileName)
{
    // Without a slash lastIndexOf gives -1, so mid(0) returns the whole name.
    return FileName.mid(FileName.lastIndexOf(u'/') + 1);
}

// The extension includes its dot: "/a.b/x.tar.db" gives ".db". Searching the bare name keeps a dot
// in a folder from counting, so "/a.b/x" has none.
QString EntryExtension(const QString& FileName)
{
    const QString name = EntryNameOnly(FileName);
    const qsizetype p = name.lastIndexOf(u'.');
    return p < 0 ? QString() : name.mid(p);
}

// Cuts exactly what EntryExtension returns, so base name and extension always join up to the full
// name. For ".db" the base name is empty.
QString EntryBaseName(const QString& FileName)
{
    const QString name = EntryNameOnly(FileName);
    return name.left(name.size() - EntryExtension(FileName).size());
}

QString AbsoluteDBFile(const QString& FileName)
{
    // An empty name must stay empty, since QFileInfo would not treat it as "no file".
    return FileName.isEmpty() ? QString() : QFileInfo(FileName).absoluteFilePath();
}

// Makes only the file part absolute and leaves the separator and table as written. With /home/u as
// the current folder, "x.db | t" becomes "/home/u/x.db | t". An entry without a file part, or with
// an absolute one, is just trimmed.
QString AbsoluteDBEntry(const QString& Entry)
{
    const QString trimmed = Entry.trimmed();
    const QString file = listEntryFile(trimmed);
    if (file.isEmpty() || QFileInfo(file).isAbsolute()) return trimmed;
    return AbsoluteDBFile(file) + trimmed.mid(file.size());   // the file part leads the trimmed entry
}

// Two paths name the same file when their canonical paths agree, so a symbolic link matches its
// target. An empty name matches only another empty name.
bool SameDBFile(const QString& A, const QString& B)
{
    if (A == B) return true;
    if (A.isEmpty() || B.isEmpty()) return false;
    const QFileInfo a(A), b(B);
    // canonicalFilePath returns an empty string for a missing file, which would make any two
    // missing files equal. Unless both exist, the absolute paths are compared instead.
    if (a.exists() && b.exists()) return a.canonicalFilePath() == b.canonicalFilePath();
    return a.absoluteFilePath() == b.absoluteFilePath();
}

bool SameDBEntry(const QString& A, const QString& B)
{
    QString fa, ta, fb, tb;
    listEntrySplit(A, fa, ta);
    listEntrySplit(B, fb, tb);
    // The table comparison comes first because it is cheap, while SameDBFile may have to touch the
    // disk.
    return SameTextASCII(ta, tb) && SameDBFile(fa, fb);
}

int IndexOfDBEntry(const TStringList& List, const QString& Entry)
{
    for (int i = 0; i < List.Count(); ++i)
        if (SameDBEntry(List[i], Entry)) return i;
    return -1;
}

// An open window outranks the status list. Status means something only when InStatusList is true,
// and 0 is the one value that counts as ready.
TDBEntryState DBEntryState(bool HasWindow, bool InStatusList, int Status)
{
    if (HasWindow) return TDBEntryState::Open;
    if (!InStatusList) return TDBEntryState::NotListed;
    return Status == 0 ? TDBEntryState::Ready : TDBEntryState::Bad;
}

QString DBEntrySuffix(TDBEntryState State, bool Full, const QString& StatusText)
{
    switch (State) {
    case TDBEntryState::Open: return Full ? QStringLiteral(" --- ✔ Connected") : QStringLiteral(" - ✔");
    case TDBEntryState::Ready: return Full ? QStringLiteral(" --- ✓ ") + StatusText : QStringLiteral(" - ✓");
    case TDBEntryState::NotListed:
        return Full ? QStringLiteral(" --- ? ") + QStringLiteral("Not yet listed") : QStringLiteral(" - ?");
    case TDBEntryState::Bad: return Full ? QStringLiteral(" --- ✘ ") + StatusText : QStringLiteral(" - ✘");
    }
    return QString();
}

int DBEntryColor(TDBEntryState State)
{
    switch (State) {
    case TDBEntryState::Open: return 0x909090;
    case TDBEntryState::Ready: return 0x90D0A0;
    case TDBEntryState::NotListed: return 0x40E0E0;
    case TDBEntryState::Bad: return 0x90A0D0;
    }
    return 0;
}

// Cuts one list line into coloured pieces, left to right. A ready "/d/x.db | t" in short form
// gives "x", ".db", " - ✓" and " (t)"; the full form puts "/d/" in front and uses the long suffix.
TDrawnEntry DBEntryDrawParts(const QString& Line, bool Full, bool HasWindow, bool InStatusList, int Status,
                             const QString& StatusText)
{
    TDrawnEntry d;
    // Lines beginning with one of these six-character heads are messages in the list, not entries.
    // They are drawn whole and must be caught before the split into file and table.
    const QString head = UpperCaseASCII(Line.left(6));
    if (head == QLatin1String("FINDIN") || head == QLatin1String("CHECKI")) {
        d.Parts.append({Line, 0xA08040, true, true});
        return d;
    }
    if (head == QLatin1String("FAILED") || head == QLatin1String("ERROR ")) {
        d.Parts.append({Line, 0x4080A0, true, false});
        return d;
    }
    QString file, table;
    listEntrySplit(Line, file, table);
    const TDBEntryState st = DBEntryState(HasWindow, InStatusList, Status);
    const int col = DBEntryColor(st);
    if (st == TDBEntryState::Open) d.Background = 0xE8FFE0;
    if (Full) {
        const QString folder = EntryFolderPart(file);
        if (!folder.isEmpty()) d.Parts.append({folder, 0x989090, false, false});
    }
    d.Parts.append({EntryBaseName(file), 0x303030, true, false});
    const QString ext = EntryExtension(file);
    if (!ext.isEmpty()) d.Parts.append({ext, col, true, true});
    d.Parts.append({DBEntrySuffix(st, Full, StatusText), col, false, false});
    if (!table.isEmpty()) d.Parts.append({QStringLiteral(" (") + table + QStringLiteral(")"), 0xC0C0C0, false, false});
    return d;
}

// Focus wins over selection, so a row that is both gets the focus colour only.
int DBEntryRowColor(int Background, bool Focused, bool Selected)
{
    if (Focused) return BlendColors(Background, 0xFFE080, 0.4);
    if (Selected) return BlendColors(Background, 0x808080, 0.1);
    return Background;
}

namespace {
// Order of the status names. Where CompareTextASCII finds two names equal, the exact comparison
// decides, so names that differ are never equivalent here. Both the sort and the binary search
// depend on that.
bool statusLess(const QString& a, const QString& b)
{
    const int c = CompareTextASCII(a, b);
    return c != 0 ? c < 0 : a < b;
}
}  // namespace

// Drops the table parts, so several entries for tables of one file yield a single name. The result
// is sorted by statusLess, as DBStatusIndexOf requires.
QStringList DBStatusNames(const QStringList& Entries)
{
    QStringList names;
    for (const QString& e : Entries) {
        const QString f = listEntryFile(e);
        if (!f.isEmpty()) names.append(f);
    }
    std::sort(names.begin(), names.end(), statusLess);
    // std::unique removes only neighbours, so it needs the sort before it. Names differing in case
    // alone both stay.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// Binary search; Names must be in statusLess order. The match is on exact text, so another
// spelling of the same path gives -1, unlike with SameDBFile.
int DBStatusIndexOf(const QStringList& Names, const QString& FileName)
{
    const auto it = std::lower_bound(Names.begin(), Names.end(), FileName, statusLess);
    if (it == Names.end() || *it != FileName) return -1;
    return int(it - Names.begin());
}

// Names and Headers run in parallel: Headers[i] belongs to Names[i]. Progress may be empty; it
// gets the 0-based index, the total and the name before that file is read.
void TDBStatusList::Rebuild(const QStringList& Entries, const std::function<void(int, int, const QString&)>& Progress)
{
    Names = DBStatusNames(Entries);
    // Clearing before the resize gives every name a fresh header, so no data from the previous
    // list can remain under another name.
    Headers.clear();
    Headers.resize(Names.size());
    const int n = int(Names.size());
    for (int i = 0; i < n; ++i) {
        if (Progress) Progress(i, n, Names[i]);
        ReadDBFileHeader(Names[i], Headers[i]);
    }
}

// The pointer leads into Headers and is invalid once Rebuild has run, so it should not be stored.
// It is null for a name that is not in the list.
const TSQLite3FileHeader* TDBStatusList::HeaderOf(const QString& FileName) const
{
    const int i = IndexOf(FileName);
    return i < 0 ? nullptr : &Headers[i];
}

// Swaps the header of a known file without touching Names, so the sort order holds. An unknown
// name is refused with false, not added.
bool TDBStatusList::Replace(const QString& FileName, const TSQLite3FileHeader& Header)
{
    const int i = IndexOf(FileName);
    if (i < 0) return false;
    Headers[i] = Header;
    return true;
}

// Compares files only and ignores each entry's table, so the first entry of the file is found
// whatever table it names. FilePart must come without a table part.
int RemoveEntryIndex(const TStringList& List, const QString& FilePart)
{
    for (int i = 0; i < List.Count(); ++i)
        if (SameDBFile(listEntryFile(List[i]), FilePart)) return i;
    return -1;
}

// Returns the index at which the entry now stands. A new entry always goes to the top, whatever
// MoveToTop says. A known one keeps its stored text and moves only when MoveToTop is set and it is
// not already first. Changed tells whether the list was altered.
int PlaceOpenedEntry(TStringList& List, const QString& Entry, bool MoveToTop, bool& Changed)
{
    Changed = false;
    const int i = IndexOfDBEntry(List, Entry);
    if (i < 0) {
        List.Insert(0, Entry);
        Changed = true;
        return 0;
    }
    if (i > 0 && MoveToTop) {
        List.Move(i, 0);
        Changed = true;
        return 0;
    }
    return i;
}

// Adds existing files by absolute path, skipping those already listed.
QString TakeCommandLineFiles(TStringList& List, const QStringList& Args,
                             const std::function<bool(const QString&)>& FileExists)
{
    QString first;
    for (int i = 0; i < Args.size(); ++i) {
        if (Args[i].isEmpty() || !FileExists(Args[i])) continue;
        const QString a = AbsoluteDBFile(Args[i]);
        if (IndexOfDBEntry(List, a) < 0) List.Add(a);
        // Only the very first argument can become the result, even if it was listed before. When
        // it is empty or no existing file, the result stays empty although later files are still
        // added.
        if (i == 0) first = a;
    }
    return first;
}

// SearchFolder and LogLevel serve as the defaults for their two settings.
TKvdOviewCfg ReadOviewCfg(const QString& SearchFolder, int LogLevel)
{
    TKvdOviewCfg c;
    c.ExpandedPane = ConfigGetBool(QStringLiteral("ExpandedPane"), false);
    // The default -1 marks a width that was never stored; FileListWidthAtStart replaces a negative
    // value by the current width.
    c.FileListWidth = ConfigGetInt(QStringLiteral("FileListWidth"), -1, 0, 0);
    c.LastDocSearch = ConfigGetStr(QStringLiteral("LastDocSearch"), QString());
    c.Max_Hist = ConfigGetInt(QStringLiteral("Max_Hist"), 300, 10, 10000);
    c.QryLimit = ConfigGetInt(QStringLiteral("QryLimit"), 1000, 10, 100000);
    c.EdtLimit = ConfigGetInt(QStringLiteral("EdtLimit"), 200, 10, 10000);
    c.MaxSQLExportValuesLines = ConfigGetInt(QStringLiteral("MaxSQLExportValuesLines"), 64, 0, 10000);
    c.ResNULLs = ConfigGetStr(QStringLiteral("ResNULLs"), QStringLiteral("NULL"));
    c.ShowTooltips = ConfigGetBool(QStringLiteral("ShowTooltips"), true);
    c.LastDBatTop = ConfigGetBool(QStringLiteral("LastDBatTop"), false);
    c.edtSearchDBFolder = ConfigGetStr(QStringLiteral("edtSearchDBFolder"), SearchFolder);
    c.edtSearchDBText = ConfigGetStr(QStringLiteral("edtSearchDBText"), QStringLiteral("*.*db"));
    c.edtSearchTableSearch = ConfigGetStr(QStringLiteral("edtSearchTableSearch"), QString());
    c.edtSearchFieldSearch = ConfigGetStr(QStringLiteral("edtSearchFieldSearch"), QString());
    c.SysLogKind = ConfigGetInt(QStringLiteral("SysLogKind"), LogLevel, 0, 2);
    return c;
}

// Stores only part of what ReadOviewCfg reads: LastDocSearch, Max_Hist, MaxSQLExportValuesLines
// and ResNULLs are not written here. The keys must match those of the reader.
void WriteOviewCfg(const TKvdOviewCfg& v)
{
    ConfigSetStr(QStringLiteral("FileListWidth"), QString::number(v.FileListWidth));
    ConfigSetBool(QStringLiteral("ShowTooltips"), v.ShowTooltips);
    ConfigSetBool(QStringLiteral("LastDBatTop"), v.LastDBatTop);
    ConfigSetBool(QStringLiteral("ExpandedPane"), v.ExpandedPane);
    ConfigSetStr(QStringLiteral("edtSearchDBFolder"), v.edtSearchDBFolder);
    ConfigSetStr(QStringLiteral("edtSearchDBText"), v.edtSearchDBText);
    ConfigSetStr(QStringLiteral("edtSearchTableSearch"), v.edtSearchTableSearch);
    ConfigSetStr(QStringLiteral("edtSearchFieldSearch"), v.edtSearchFieldSearch);
    ConfigSetStr(QStringLiteral("QryLimit"), QString::number(v.QryLimit));
    ConfigSetStr(QStringLiteral("EdtLimit"), QString::number(v.EdtLimit));
    ConfigSetStr(QStringLiteral("SysLogKind"), QString::number(v.SysLogKind));
}

QString PurgeQuestion(const QString& Entry, const QString& StatusText)
{
    QString file, table;
    listEntrySplit(Entry, file, table);
    QString s = QStringLiteral("Remove the ") + StatusText + QStringLiteral(" link to database") + QStringLiteral(" file ") +
                u'"' + EntryNameOnly(file) + u'"';
    if (!table.isEmpty()) s += QStringLiteral(" and Table ") + u'"' + table + u'"';
    return s + QStringLiteral(" now?");
}

// Changes nothing itself: the caller gets in Kept the entries that are to stay. Entries that are
// unlisted or have status 0 stay without a question. The others are dropped, after a Yes each if
// ConfirmEach is set.
TPurgeResult PurgeSelection(const QStringList& Entries, const std::function<TPurgeItem(const QString&)>& StateOf,
                            bool ConfirmEach, const std::function<TPurgeAnswer(const QString&)>& Ask)
{
    TPurgeResult r;
    for (const QString& e : Entries) {
        const TPurgeItem it = StateOf(listEntryFile(e));
        if (!it.Listed || it.Status == 0) {
            r.Kept.append(e);
            continue;
        }
        if (ConfirmEach) {
            const TPurgeAnswer a = Ask(PurgeQuestion(e, it.StatusText));
            if (a == TPurgeAnswer::Cancel) {
                r.Cancelled = true;
                // Cancel also takes back earlier answers: after Yes for A and No for B, cancelling
                // at C keeps A, B and C.
                r.Kept = Entries;
                return r;
            }
            if (a == TPurgeAnswer::No) {
                r.Kept.append(e);
                continue;
            }
        }
    }
    return r;
}

QString AutoOpenQuestion(int Remaining)
{
    return QString::number(Remaining) + QStringLiteral(" more Databases are selected to Auto-Open, ") +
           QStringLiteral("this may take a while. Continue Auto-Opening?");
}

// Asks before every fourth line, but only while more than three remain, counting the current one.
// With 12 lines that is at index 3 (9 left) and 7 (5 left), not at 11; with 4 lines or fewer it
// never asks.
bool AutoOpenAsksAt(int i, int n)
{
    return n - i > 3 && i % 4 == 3;
}

// Once AskContinue returns false, no further question comes and the remaining existing files go to
// ListOnly.
void RunAutoOpen(const QStringList& Lines, const std::function<bool(const QString&)>& FileExists,
                 const std::function<bool(const QString&)>& AskContinue,
                 const std::function<void(const QString&)>& Open,
                 const std::function<void(const QString&)>& ListOnly)
{
    // Blank lines are removed first, so they count neither for the question's rhythm nor for the
    // number it shows. Missing files do count, as they are skipped only in the loop.
    QStringList lines;
    for (const QString& l : Lines)
        if (!l.trimmed().isEmpty()) lines.append(l);
    const int n = int(lines.size());
    bool opening = true;
    for (int i = 0; i < n; ++i) {
        const QString& l = lines[i];
        if (!FileExists(l)) continue;
        if (opening && AutoOpenAsksAt(i, n)) opening = AskContinue(AutoOpenQuestion(n - i));
        if (opening)
            Open(l);
        else
            ListOnly(l);
    }
}

// Fills columns of at most six windows from top to bottom. For n = 10, a 1200 x 800 desk and a
// maximum of 800 x 600 this gives 2 columns, 5 rows, W = 800, H = 600, dx = 200, dy = 40 and shift
// = 80. Window 7 is in column 1, row 2, at (360, 80).
TCascadePlan CascadePlan(int n, int MaxWidth, int MaxHeight, int DeskWidth, int DeskHeight)
{
    TCascadePlan p;
    // Without windows Cols would be 0 and the divisions below would fail.
    if (n <= 0) return p;
    p.Cols = (n + 5) / 6;
    p.Rows = (n + p.Cols - 1) / p.Cols;
    // Leaves 64 pixels per column free for the offsets, but goes no lower than 96 unless the desk
    // itself is smaller. The height does the same with 24 per row.
    p.W = std::min({MaxWidth, std::max(96, DeskWidth - p.Cols * 64), DeskWidth});
    p.H = std::min({MaxHeight, std::max(96, DeskHeight - p.Rows * 24), DeskHeight});
    const int dy = (DeskHeight - p.H) / p.Rows;
    const int dx = (DeskWidth - p.W) / p.Cols;
    const int shift = p.W / (2 * p.Rows);
    for (int k = 0; k < n; ++k) {
        const int c = k / p.Rows, r = k % p.Rows;
        p.Positions.append(QPoint(c * dx + r * shift, r * dy));
    }
    return p;
}

// Returns window indexes from lowest to tallest rather than sorted heights. The stable sort keeps
// equal heights in their given order: {300, 100, 300} gives {1, 0, 2}.
QList<int> CascadeOrder(const QList<int>& Heights)
{
    QList<int> idx(Heights.size());
    std::iota(idx.begin(), idx.end(), 0);
    std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) { return Heights[a] < Heights[b]; });
    return idx;
}

// Mode -1 toggles, 0 keeps the state, a positive value expands and anything below -1 collapses.
bool ExpandedAfterMode(bool Expanded, int Mode)
{
    if (Mode == -1) return !Expanded;
    if (Mode > 0) return true;
    if (Mode == 0) return Expanded;
    return false;
}

// Keeps the width between 280 and 80 percent of the window: a stored 900 in a window 1000 wide
// becomes 800.
int FileListWidthAtStart(int Stored, int Current, int WindowWidth)
{
    return EnsureRangeInt(Stored < 0 ? Current : Stored, 280, int(WindowWidth * 0.8));
}

// On a monitor 1920 wide an expanded window gets at least 1536, and the pane half of the window's
// width, 768. Collapsing resets only the pane; the window keeps its width.
TPaneLayout PaneLayout(const TPaneLayoutInput& In)
{
    TPaneLayout r;
    r.Window = In.Window;
    if (In.Expanded) {
        const int wide = EnsureRangeInt(int(In.Monitor.width() * 0.8), 900, 1600);
        // Only widens, so a window the user has made larger is left as it is.
        if (r.Window.width() < wide) r.Window.setWidth(wide);
        r.PaneWidth = EnsureRangeInt(int(r.Window.width() * 0.5), 600, 990);
    } else {
        r.PaneWidth = In.DesignWidth;
    }
    // At least one control is assumed, to avoid a division by zero.
    const int n = std::max(1, In.HeaderControls);
    // Each button has the margin on its left and one more follows the last: pane 768, margin 8 and
    // 6 controls give 760 / 6 - 8 = 118.
    r.ButtonWidth = (r.PaneWidth - In.LeftMargin) / n - In.LeftMargin;
    // back inside the monitor: right and bottom edges first, then left and top
    if (r.Window.right() > In.Monitor.right()) r.Window.moveRight(In.Monitor.right());
    if (r.Window.bottom() > In.Monitor.bottom()) r.Window.moveBottom(In.Monitor.bottom());
    // Coming last, these two win when the window is larger than the monitor: its top left corner
    // stays visible and the excess hangs over on the right or bottom.
    if (r.Window.left() < In.Monitor.left()) r.Window.moveLeft(In.Monitor.left());
    if (r.Window.top() < In.Monitor.top()) r.Window.moveTop(In.Monitor.top());
    return r;
}

// Tag is the index into the table, so the bound 6 must change along with it. Other tags give an
// empty text.
QString PaneButtonText(int Tag)
{
    static const char* const texts[] = {"Collapse", "Add Project...", "Delete Project", "Add Database...",
                                        "Purge Items", "Menu"};
    return Tag >= 0 && Tag < 6 ? QString::fromLatin1(texts[Tag]) : QString();
}

QString PaneButtonCaption(int Tag, bool Expanded)
{
    return Expanded ? QStringLiteral("  ") + PaneButtonText(Tag) : QString();
}

QString PaneExpandHint(bool Expanded)
{
    return Expanded ? QStringLiteral(" Collapse file pane (Show names only) ")
                    : QStringLiteral(" Expand file pane (Show full file and status) ");
}

QString SearchExpandCaption(bool Expanded)
{
    return Expanded ? QStringLiteral(" Expand") : QStringLiteral(" Collapse");
}

QString SearchExpandHint(bool Expanded)
{
    return Expanded ? QStringLiteral(" Expand search results (Show full names) ")
                    : QStringLiteral(" Collapse search results ");
}

// The first group works without any entry; all other commands need a selected one. Remove is
// barred while the entry is open.
bool DBFilesCmdEnabled(TDBFilesCmd Cmd, const TDBMenuEntryState& Entry)
{
    const bool openOrReady = Entry.Selected && (Entry.Open || Entry.Ready);
    switch (Cmd) {
    case TDBFilesCmd::FindAndOpen:
    case TDBFilesCmd::SchemaDoc:
    case TDBFilesCmd::CloseAll:
    case TDBFilesCmd::NewDatabase: return true;
    case TDBFilesCmd::OpenSelected:
    case TDBFilesCmd::ScriptEditor: return openOrReady;
    case TDBFilesCmd::ShowInFolder: return Entry.Selected;
    case TDBFilesCmd::Disconnect: return Entry.Selected && Entry.Open;
    case TDBFilesCmd::Remove: return Entry.Selected && !Entry.Open;
    case TDBFilesCmd::Duplicate:
    case TDBFilesCmd::BackupRestore: return Entry.Selected && Entry.Ready;
    }
    return false;
}

// Builds the menu in display order. A closed file with status 1 gets ReCheck, Separator and
// RemoveReference; an open one that is not listed gets Open, ScriptProcessor, Separator and
// OpenInFolder.
QList<TProjectDBItem> ProjectDBItems(bool Open, bool InStatusList, int Status)
{
    const bool ready = InStatusList && Status == 0;
    QList<TProjectDBItem> items;
    if (Open || ready) items << TProjectDBItem::Open;
    else items << TProjectDBItem::ReCheck;
    if (Open || ready) items << TProjectDBItem::ScriptProcessor;
    items << TProjectDBItem::Separator;
    if (ready) items << TProjectDBItem::QuickBackup;
    if (!(InStatusList && Status == 1)) items << TProjectDBItem::OpenInFolder;
    if (!Open) items << TProjectDBItem::RemoveReference;
    return items;
}

QString ProjectDBStatusText(bool InStatusList, const QString& StatusText)
{
    return InStatusList ? StatusText : QStringLiteral("*Unknown*");
}

// To is the index the entry has afterwards: moving 0 to 2 in A, B, C gives B, C, A. Indexes out of
// range or equal return false and leave the list alone.
bool MoveDraggedEntry(QStringList& Entries, int From, int To)
{
    const int n = int(Entries.size());
    if (From < 0 || From >= n || To < 0 || To >= n || From == To) return false;
    Entries.move(From, To);
    return true;
}

bool ConnectionInTransaction(const TSQLite3Database* DB)
{
    sqlite3* h = DB ? DB->Handle() : nullptr;
    // SQLite turns autocommit off between BEGIN and the COMMIT or ROLLBACK, so 0 means an open
    // transaction. A null DB or handle counts as none.
    return h && !sqlite3_get_autocommit(h);
}

// For /a/x.db, /b/x.db and /a/y.db the names read "x.db in /a, x.db in /b, y.db".
QString UncommittedCloseQuestion(const QStringList& Files)
{
    QStringList files;
    // Repeated paths must go first, or a file given twice would count as two files sharing a name.
    for (const QString& f : Files)
        if (!files.contains(f)) files << f;
    // a name that two files share is given with its folder
    QStringList names;
    for (const QString& f : files) {
        const QString n = EntryNameOnly(f);
        const bool shared = std::count_if(files.begin(), files.end(),
                                          [&n](const QString& o) { return EntryNameOnly(o) == n; }) > 1;
        names << (shared ? n + QStringLiteral(" in ") + QFileInfo(f).absolutePath() : n);
    }
    return QStringLiteral("Uncommitted changes in: ") + names.join(QStringLiteral(", ")) +
           QStringLiteral(". Close and roll them back?");
}
