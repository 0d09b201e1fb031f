// The settings store of StdTools: folders, datasets, typed settings, window
// placements and the two global lists.
#include "StdToolsSettings.h"
#include "StdCrypt.h"
#include "StdToolsCSV.h"
#include "StdToolsFiles.h"
#include "StdToolsLists.h"
#include "StdToolsText.h"
#include "StdToolsInternal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QScreen>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using namespace stdtools_internal;

namespace {

// Held outside the state because it has to be chosen before the state exists; Start copies it
// once.
TStdToolsProfile g_profile = TStdToolsProfile::MainProgram;
bool g_started = false;

// Everything the store keeps for the run of the program. It is reached through S(), which starts
// it on first use, and it is ended once by FinishOnce.
struct StdToolsState {
    bool Ready = false;
    bool FirstInstance = true;
    TStdToolsProfile Profile = TStdToolsProfile::MainProgram;
    QString AppName, AppPath, DataPath, TempPath;
    bool CleanTemp = false;
    TStringList Scratch, Globals, Config;
    bool ConfigChanged = false, GlobalsChanged = false;
    bool Finished = false;

    StdToolsState();
    ~StdToolsState();
    void Start();
    void Finish();
    void FinishOnce();
};

StdToolsState& S()
{
    static StdToolsState s;
    if (!s.Ready) {
        // Ready is set before Start because Start itself comes back here, for example through
        // LoadDataSet and DataSetFileName. The inner call then gets the partly filled state
        // instead of starting again. For the same reason Start is not run by the constructor:
        // entering a static's initialization a second time from within is not allowed.
        s.Ready = true;
        s.Start();
    }
    return s;
}

// Cuts blanks and control characters, every code up to 0x20, from both ends.
QString trimCtl(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20) ++b;
    while (e > b && s[e - 1].unicode() <= 0x20) --e;
    return s.mid(b, e - b);
}

int binSearch(const QString& T, const TStringList& Items, bool Prefix, bool InsertPos)
{
    return BinSearchStrings(T, Items, Prefix, InsertPos);
}

// Finds the line that begins with T or inserts T at its sorted place (tag -1).
int sortedAdd(const QString& T, TStringList& Items) { return SortedAddStr(T, Items, true); }

// The 0 sets no length limit, so a long list is not cut short when it is stored.
QString delimStr(const TStringList& Items) { return StringsToDelimStr(Items, u';', 0); }

void delimToStrings(const QString& Text, TStringList& Items) { DelimStrToStrings(Text, Items, u';', false); }

int roundToInt(double x)
{
    const double r = std::nearbyint(x); // halves to the even neighbour
    // Written as a negated comparison so that NaN, which fails every comparison, also ends here.
    // Values outside int are held at its limits, as converting them would be undefined.
    if (!(r >= double(INT_MIN))) return INT_MIN;
    if (r > double(INT_MAX)) return INT_MAX;
    return int(r);
}

QString exePath()
{
    if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
    // Qt gives the path only once an application object exists; before that the link in /proc is
    // followed, which works on Linux.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

StdToolsState::StdToolsState()
{
    // the instance marker must outlive this state, which releases it at the end
    TouchInstanceMarker();
}

// The order matters: the name and paths come first, then the data folder, then the two datasets
// stored in it, and last the salt, which is read from the loaded Config.
void StdToolsState::Start()
{
    g_started = true;
    Profile = g_profile;
    FirstInstance = !CheckOtherInstance();

    TFormatSettings& fs = FormatSettings();
    fs.DecimalSeparator = u'.';
    fs.DateSeparator = u'/';
    fs.TimeSeparator = u':';
    fs.ListSeparator = u',';
    fs.ThousandSeparator = u' ';

    Scratch.Clear();
    Globals.Clear();
    Config.Clear();
    std::srand(unsigned(std::time(nullptr)));

    AppPath = GetExeFolder();
    AppName = QFileInfo(exePath()).completeBaseName();
    // Ends with a path delimiter because DataSetFileName appends the file name directly.
    DataPath = GetAppDataFolder() + AppName + PathDelim();
    // Other profiles keep an empty TempPath, which CleanAppTempFolder takes as nothing to delete.
    if (Profile == TStdToolsProfile::MainProgram) TempPath = MakePrivateTempFolder(GetTempFolder(), AppName);

    QDir().mkpath(DataPath);

    LoadDataSet(Config, QStringLiteral("SystemConfig"));
    LoadDataSet(Globals, QStringLiteral("SystemGlobals"));
    // a blank setting keeps the built-in salt, so envelopes stay readable
    const QString salt = GetListValue(Config, QStringLiteral("EnvelopeSalt"), QString());
    SetEnvelopeSalt(salt.isEmpty() ? QByteArray(kDefaultEnvelopeSalt) : salt.toUtf8());

    // the end runs when the application object goes, else at process exit
    if (QCoreApplication::instance()) qAddPostRoutine([] { S().FinishOnce(); });
}

// Called from the application's post routine and again from the destructor; whichever comes first
// does the work. Finished is set before Finish, so a failure is not repeated, and exceptions stop
// here because one leaving a destructor would end the program.
void StdToolsState::FinishOnce()
{
    if (!Ready || Finished) return;
    Finished = true;
    try {
        Finish();
    } catch (...) {
    }
}

void StdToolsState::Finish()
{
    // This profile writes both lists whether or not they are marked as changed; the others go
    // through the saves that check the flags. Either way the lists may be cleared only after that.
    if (Profile == TStdToolsProfile::PreviewProgram) {
        SaveDataSet(Globals, QStringLiteral("SystemGlobals"));
        SaveDataSet(Config, QStringLiteral("SystemConfig"));
    } else {
        SaveSystemConfig();
        SaveSystemGlobals();
        CleanAppTempFolder();
    }
    Config.Clear();
    Globals.Clear();
    Scratch.Clear();
    ReleaseInstanceAtoms();
}

StdToolsState::~StdToolsState() { FinishOnce(); }

} // namespace

// ---- start and folders -----------------------------------------------------

bool SetStdToolsProfile(TStdToolsProfile Profile)
{
    // Once Start has copied the profile a change would have no effect, so it is refused.
    if (g_started) return false;
    g_profile = Profile;
    return true;
}

// Fixes the moment of the start; without this call the first use of a function that needs the
// state triggers it.
void StdToolsInitialization() { S(); }

QString GetAppName() { return S().AppName; }
QString GetAppPath() { return S().AppPath; }
QString GetAppDataPath() { return S().DataPath; }
QString GetAppTempPath() { return S().TempPath; }

// Returns a folder that belongs to this user alone, with a trailing "/", or an empty text when
// none can be made. Parent "/tmp", Name "App" and user id 1000 give "/tmp/App-1000/", which later
// runs use again if it still passes the check.
QString MakePrivateTempFolder(const QString& Parent, const QString& Name)
{
    QString parent = Parent;
    if (!parent.isEmpty() && !parent.endsWith(u'/')) parent += u'/';
    const uid_t uid = getuid();
    const QString path = parent + Name + u'-' + QString::number(uid);
    const QByteArray p = QFile::encodeName(path);
    auto ours = [&]() {
        struct stat st;
        // lstat doesn't follow links, so a symbolic link at this path fails the directory test
        // even when it points to a folder.
        if (lstat(p.constData(), &st) != 0) return false;
        return S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & 0777) == 0700;
    };
    if (mkdir(p.constData(), 0700) == 0) {
        // The mode given to mkdir is reduced by the umask, so it is set again before the check
        // asks for exactly 0700.
        if (chmod(p.constData(), 0700) == 0 && ours()) return path + u'/';
    } else if (errno == EEXIST && ours()) {
        return path + u'/';
    }
    // the path is taken by something that is not our private folder
    QByteArray tmpl = QFile::encodeName(parent + Name + QStringLiteral("-XXXXXX"));
    // mkdtemp makes a new folder with mode 0700 and writes its name over the X's, so the path is
    // read back from the same buffer.
    if (!mkdtemp(tmpl.data())) return QString();
    return QFile::decodeName(tmpl) + u'/';
}

void SetCleanAppTempFolder(bool Value) { S().CleanTemp = Value; }

void CleanAppTempFolder()
{
    StdToolsState& s = S();
    // Cleaning has to be asked for through SetCleanAppTempFolder; by default the folder stays.
    if (!s.CleanTemp || s.TempPath.isEmpty() || !QFileInfo::exists(s.TempPath)) return;
    DeleteFolder(s.TempPath, false);
}

// ---- datasets --------------------------------------------------------------

QString ReduceDataSetName(const QString& Name) { return ReduceName(Name); }

// The name is reduced first, so spellings that differ only in case, blanks or punctuation share
// one file: "SystemConfig" leads to "DataSet_SYSTEMCONFIG.dblst". Empty when the name has no
// usable character or there is no data folder.
QString DataSetFileName(const QString& Name)
{
    const QString n = ReduceName(Name);
    const QString folder = S().DataPath;
    if (n.isEmpty() || folder.isEmpty()) return QString();
    return folder + QStringLiteral("DataSet_") + n + QStringLiteral(".dblst");
}

bool SaveDataSet(TStringList& List, const QString& Name)
{
    try {
        const QString file = DataSetFileName(Name);
        if (file.isEmpty()) return false;
        // written beside and renamed over: a failed write leaves the old file whole
        return List.SaveToFile(file);
    } catch (...) {
        return false;
    }
}

bool LoadDataSet(TStringList& List, const QString& Name)
{
    // Emptied before anything can fail, so a false result always comes with an empty list and
    // never with old or half-read lines.
    List.Clear();
    try {
        const QString file = DataSetFileName(Name);
        if (file.isEmpty()) return false;
        if (!QFileInfo::exists(file)) return false;
        // a file with a byte-order mark is written back in its encoding
        List.SetEncoding(TTextFileEncoding::Ansi);
        if (List.LoadFromFile(file)) return true;
        List.Clear();
        return false;
    } catch (...) {
        List.Clear();
        return false;
    }
}

// ---- settings lists --------------------------------------------------------

void SetListValue(TStringList& List, const QString& Key, const QString& Value)
{
    // Each setting is one line, so a value with a line break is refused and the former value
    // stays.
    if (Value.contains(u'\r') || Value.contains(u'\n')) return;
    const QString k = ReduceName(Key);
    if (k.isEmpty()) return;
    // The "=" belongs to the search text; without it the key "W" would also find "WIDTH=800". A
    // missing key is inserted as "KEY=" at its sorted place and then filled in.
    const int i = sortedAdd(k + u'=', List);
    if (i < 0) return;
    List.SetStrings(i, k + u'=' + Value);
}

// Gives up to 15 significant digits with a decimal point whatever the locale, and a short
// exponent: 1e+20 becomes "1E20" and 1.5e-07 becomes "1.5E-7".
QString SettingsFloatStr(double Value)
{
    if (std::isnan(Value)) return QStringLiteral("NAN");
    if (std::isinf(Value)) return Value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    QString s = QString::number(Value, 'g', 15);
    const qsizetype e = s.indexOf(u'e');
    if (e < 0) return s;
    QString mant = s.left(e), ex = s.mid(e + 1);
    QString sign;
    if (ex.startsWith(u'-')) sign = QStringLiteral("-");
    if (ex.startsWith(u'-') || ex.startsWith(u'+')) ex.remove(0, 1);
    while (ex.size() > 1 && ex.startsWith(u'0')) ex.remove(0, 1);
    return mant + u'E' + sign + ex;
}

void SetListFloat(TStringList& List, const QString& Key, double Value)
{
    SetListValue(List, Key, SettingsFloatStr(Value));
}

void SetListBool(TStringList& List, const QString& Key, bool Value)
{
    SetListValue(List, Key, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

void SetListStrings(TStringList& List, const QString& Key, TStringList& Items)
{
    // The items share one line, so they come back trimmed and without the blank ones.
    SetListValue(List, Key, delimStr(Items));
}

QString GetListValue(TStringList& List, const QString& Key, const QString& Default)
{
    const QString k = ReduceName(Key);
    if (k.isEmpty()) return Default;
    // A binary search, so the list must be in the order SetListValue keeps. A key that is present
    // with nothing after "=" gives an empty text, not Default.
    const int i = binSearch(k + u'=', List, true, false);
    if (i < 0) return Default;
    const QString& line = List[i];
    // A reduced key holds no "=", so the first one ends the key and the value may contain more.
    return trimCtl(line.mid(line.indexOf(u'=') + 1));
}

void GetListStrings(TStringList& List, const QString& Key, TStringList& Items, bool ClearFirst)
{
    TStringList& scratch = S().Scratch;
    scratch.Clear();
    const QString v = GetListValue(List, Key, QString());
    // A missing or empty value leaves Items as it was, even with ClearFirst.
    if (v.isEmpty()) return;
    delimToStrings(v, scratch);
    // The caller may pass the scratch list itself, which is already filled; clearing it below
    // would lose the result.
    if (&Items == &scratch) return;
    if (ClearFirst) Items.Clear();
    Items.AddStrings(scratch);
}

double GetListFloat(TStringList& List, const QString& Key, double Default, double Min, double Max)
{
    const QString v = GetListValue(List, Key, QString());
    // The default is returned as given, without the limits. GetListBool relies on this for its
    // marker.
    if (v.isEmpty()) return Default;
    double x = FloatOf(v);
    // Equal limits, such as 0 and 0, mean no limits at all.
    if (Min == Max) return x;
    // A limit of 0 counts only when Min is below Max. With Min 5 and Max 0 a value of 3 becomes 5,
    // while 900 stays, since the upper side is open.
    if ((Min != 0 || Min < Max) && x < Min) x = Min;
    if ((Max != 0 || Min < Max) && x > Max) x = Max;
    return x;
}

int GetListInt(TStringList& List, const QString& Key, int Default, int Min, int Max)
{
    return roundToInt(GetListFloat(List, Key, Default, Min, Max));
}

bool GetListBool(TStringList& List, const QString& Key, bool Default)
{
    // -1 can only mean that the value is missing or empty, since stored values are held within 0
    // and 1. A stored -3 becomes 0 and reads as false; 0.7 rounds to 1 and reads as true.
    const int n = roundToInt(GetListFloat(List, Key, -1, 0, 1));
    if (n < 0) return Default;
    return n > 0;
}

// ---- window placements -----------------------------------------------------

int MonitorIndexOf(const QRect& R, const QList<TMonitorRect>& Monitors)
{
    // Takes the monitor that shows the largest part of R, the first one on a tie. An empty list
    // also gives 0, so callers check for that before they index.
    int best = -1;
    qint64 bestArea = 0;
    for (int i = 0; i < Monitors.size(); ++i) {
        const QRect x = Monitors[i].Bounds.intersected(R);
        const qint64 a = x.isEmpty() ? 0 : qint64(x.width()) * x.height();
        if (a > bestArea) { bestArea = a; best = i; }
    }
    if (best >= 0 || Monitors.isEmpty()) return std::max(best, 0);
    // none holds any of it: the nearest one
    qint64 bestDist = -1;
    const QPoint c = R.center();
    for (int i = 0; i < Monitors.size(); ++i) {
        const QRect& b = Monitors[i].Bounds;
        // Distance from the centre of R to the nearest edge, 0 when it lies within the monitor's
        // span. A centre at x = -100 is 100 away from a monitor that begins at 0. The squares are
        // enough for comparing.
        const qint64 dx = c.x() < b.left() ? b.left() - c.x() : (c.x() > b.right() ? c.x() - b.right() : 0);
        const qint64 dy = c.y() < b.top() ? b.top() - c.y() : (c.y() > b.bottom() ? c.y() - b.bottom() : 0);
        const qint64 d = dx * dx + dy * dy;
        if (bestDist < 0 || d < bestDist) { bestDist = d; best = i; }
    }
    return best;
}

// The position is stored relative to its monitor, so it still fits when the monitors are arranged
// differently. A window at x = 2020 on a second monitor that begins at 1920 gives LEFT=100 and
// MONITOR=1. The entries come out sorted by key, as reading them back requires.
QString FormPlacementValue(const TFormPlacement& Form, const QList<TMonitorRect>& Monitors)
{
    TStringList l;
    SetListValue(l, QStringLiteral("STATE"), Form.Maximized ? QStringLiteral("Maximized") : QStringLiteral("Normal"));
    const int m = MonitorIndexOf(Form.Bounds, Monitors);
    const QPoint origin = Monitors.isEmpty() ? QPoint(0, 0) : Monitors[m].Bounds.topLeft();
    SetListFloat(l, QStringLiteral("LEFT"), Form.Bounds.left() - origin.x());
    SetListFloat(l, QStringLiteral("TOP"), Form.Bounds.top() - origin.y());
    SetListFloat(l, QStringLiteral("WIDTH"), Form.Bounds.width());
    SetListFloat(l, QStringLiteral("HEIGHT"), Form.Bounds.height());
    SetListFloat(l, QStringLiteral("MONITOR"), m);
    return delimStr(l);
}

bool ApplyFormPlacement(const QString& Value, TFormPlacement& Form, const QList<TMonitorRect>& Monitors, bool KeepSize)
{
    TStringList l;
    delimToStrings(Value, l);
    // An empty value leaves Form untouched.
    if (l.Count() == 0) return false;
    Form.Maximized = false;
    QRect r = Form.Bounds;
    if (!KeepSize) {
        QRect work;
        if (!Monitors.isEmpty()) work = Monitors[MonitorIndexOf(r, Monitors)].WorkArea;
        // Without monitors the work area is empty and its width 0, which GetListFloat takes as no
        // upper limit beside a positive minimum.
        r.setWidth(GetListInt(l, QStringLiteral("Width"), r.width(), Form.MinSize.width(), work.width()));
        r.setHeight(GetListInt(l, QStringLiteral("Height"), r.height(), Form.MinSize.height(), work.height()));
    }
    int m = GetListInt(l, QStringLiteral("Monitor"), -1, 0, 0);
    // The monitor may be gone since the value was stored; the first one then takes its place.
    if (m < 0 || m >= Monitors.size()) m = 0;
    const QRect M = Monitors.isEmpty() ? QRect() : Monitors[m].Bounds;
    const int t = GetListInt(l, QStringLiteral("Top"), r.top(), 0, 0);
    const int top = EnsureRangeInt(M.top() + t, M.top(), M.top() + M.height() - r.height());
    const int lft = GetListInt(l, QStringLiteral("Left"), r.left(), 0, 0);
    // Keeps the right edge on the monitor as well. With one from 1920 that is 1920 wide, a window
    // of 800 and a stored 1500, the sum 3420 is held at 3040.
    const int left = EnsureRangeInt(M.left() + lft, M.left(), M.left() + M.width() - r.width());
    r.moveTo(left, top);
    Form.Bounds = r;
    if (UpperAscii(GetListValue(l, QStringLiteral("State"), QString()).left(3)) == QLatin1String("MAX"))
        Form.Maximized = true;
    return true;
}

QList<TMonitorRect> ScreenMonitors()
{
    QList<TMonitorRect> r;
    for (QScreen* s : QGuiApplication::screens()) r.append({s->geometry(), s->availableGeometry()});
    return r;
}

// ---- the global lists ------------------------------------------------------

TStringList& SystemConfig() { return S().Config; }
TStringList& SystemGlobals() { return S().Globals; }
bool SystemConfigChanged() { return S().ConfigChanged; }
// Needed after a change made directly through SystemConfig(), as the list itself doesn't set the
// flag and SaveSystemConfig skips an unmarked list.
void MarkSystemConfigChanged() { S().ConfigChanged = true; }

void ConfigSetStr(const QString& Key, const QString& Value)
{
    SetListValue(S().Config, Key, Value);
    // Set even when the value is the same or was refused; the cost is one extra write.
    S().ConfigChanged = true;
}

void ConfigSetFloat(const QString& Key, double Value)
{
    SetListFloat(S().Config, Key, Value);
    S().ConfigChanged = true;
}

void ConfigSetBool(const QString& Key, bool Value)
{
    SetListBool(S().Config, Key, Value);
    S().ConfigChanged = true;
}

QString ConfigGetStr(const QString& Key, const QString& Default) { return GetListValue(S().Config, Key, Default); }
int ConfigGetInt(const QString& Key, int Default, int Min, int Max) { return GetListInt(S().Config, Key, Default, Min, Max); }
bool ConfigGetBool(const QString& Key, bool Default) { return GetListBool(S().Config, Key, Default); }

void SaveSystemConfig()
{
    StdToolsState& s = S();
    if (!s.ConfigChanged) return;
    // the flag stays set after a failed write, so the end of the run tries again
    if (SaveDataSet(s.Config, QStringLiteral("SystemConfig"))) s.ConfigChanged = false;
}

void SaveSystemGlobals()
{
    StdToolsState& s = S();
    if (!s.GlobalsChanged) return;
    if (SaveDataSet(s.Globals, QStringLiteral("SystemGlobals"))) s.GlobalsChanged = false;
}
