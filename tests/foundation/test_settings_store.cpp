/*
 * Checks how the program finds its folders, turns names into files and keeps settings as sorted
 * KEY=value lines, with typed reads, string lists and window placements on top. The tests of the
 * first group call these functions directly and compare file bytes or values. The lifecycle tests
 * need a fresh process, because settings are loaded at start and written at exit. They prepare a
 * config folder, run the disabled test at the end as a child with a step name in its environment,
 * and look at the files after it has ended. The child must set its config folder and profile
 * before StdToolsInitialization.
 */
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QThread>
#include <QStandardPaths>
#include <climits>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include "StdToolsFiles.h"
#include "StdToolsSettings.h"
#include "SysUtils.h"
#include "ChildRun.h"
#include "StdCrypt.h"
#include "testmain.h"

namespace {

// A file that can't be opened gives "<missing>", which keeps it apart from an empty file. Several
// tests expect exactly an empty file.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return f.readAll();
}

// Replaces the whole content. The ASSERT leaves only this helper, so the calling test goes on
// after a failure.
void writeBytes(const QString& path, const QByteArray& b)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(b);
}

TStringList lines(std::initializer_list<const char*> l)
{
    TStringList r;
    for (const char* s : l) r.Add(QString::fromUtf8(s));
    return r;
}

// The folder names expected below are built from the test binary's own name, less its last suffix,
// so renaming the binary doesn't break them.
QString exeName() { return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(); }

} // namespace

TEST(SettingsStore, FoldersOfTheProgram)
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    EXPECT_EQ(GetAppName(), exeName());
    EXPECT_EQ(GetAppPath(), QCoreApplication::applicationDirPath() + "/");
    EXPECT_EQ(GetAppDataPath(), config + "/" + exeName() + "/");
    EXPECT_TRUE(QFileInfo(GetAppDataPath()).isDir());
    const QString temp = GetAppTempPath();
    ASSERT_FALSE(temp.isEmpty());
    struct stat st;
    ASSERT_EQ(lstat(QFile::encodeName(temp).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Only the owner may enter the folder, and the next check makes sure that the owner is this
    // user.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());
    EXPECT_EQ(FormatSettings().DecimalSeparator, QChar(u'.'));
    EXPECT_EQ(FormatSettings().ThousandSeparator, QChar(u' '));
    EXPECT_EQ(FormatSettings().DateSeparator, QChar(u'/'));
}

TEST(SettingsStore, DataSetNames)
{
    struct Case { const char* name; const char* file; };
    // Only ASCII letters and digits survive, in upper case. Blanks, punctuation, underscores and
    // the letter ü are dropped, so different names can lead to the same file.
    const Case cases[] = {
        {"  Cfg_My DB.sqlite ", "DataSet_CFGMYDBSQLITE.dblst"},
        {"CFG_my data-2.db", "DataSet_CFGMYDATA2DB.dblst"},
        {"\tHIST_\xC3\xBC" "x", "DataSet_HISTX.dblst"},
    };
    TStringList l = lines({"one"});
    for (const Case& c : cases) {
        const QString want = GetAppDataPath() + c.file;
        // Removes the file of an earlier run, so the bytes read below must come from this save.
        QFile::remove(want);
        EXPECT_EQ(DataSetFileName(QString::fromUtf8(c.name)), want) << c.name;
        EXPECT_TRUE(SaveDataSet(l, QString::fromUtf8(c.name))) << c.name;
        EXPECT_EQ(readBytes(want), QByteArray("one\r\n")) << c.name;
    }
    const QStringList before = QDir(GetAppDataPath()).entryList(QDir::Files);
    // These names have nothing left after the reduction. They get no path, and the folder listing
    // must stay the same.
    for (const char* bad : {"--", "", "  ", "\xC3\xBC"}) {
        EXPECT_FALSE(SaveDataSet(l, QString::fromUtf8(bad))) << bad;
        EXPECT_EQ(DataSetFileName(QString::fromUtf8(bad)), "") << bad;
    }
    EXPECT_EQ(QDir(GetAppDataPath()).entryList(QDir::Files), before);

    TStringList held = lines({"a", "b"});
    // Loading empties the list first, even when no such set exists or the name is unusable.
    EXPECT_FALSE(LoadDataSet(held, "No Such Set"));
    EXPECT_EQ(held.Count(), 0);
    held.Add("x");
    EXPECT_FALSE(LoadDataSet(held, "--"));
    EXPECT_EQ(held.Count(), 0);
}

TEST(SettingsStore, ListFileFormat)
{
    TStringList l;
    // b is set before a, yet A comes first: keys are put in upper case and the lines are kept
    // sorted.
    SetListValue(l, "b", "1");
    SetListValue(l, "a", "2");
    EXPECT_EQ(l.ToQStringList(), QStringList({"A=2", "B=1"}));
    EXPECT_EQ(l.Objects(0), -1);
    ASSERT_TRUE(SaveDataSet(l, "FormatCheck"));
    EXPECT_EQ(readBytes(DataSetFileName("FormatCheck")), QByteArray("A=2\r\nB=1\r\n"));

    SetListValue(l, "a", "3");
    // A break in a value would end the line on the next load and turn the rest into a line of its
    // own. Such values are refused: k is never created and B keeps its 1. The key "--" reduces to
    // nothing and is ignored.
    SetListValue(l, "k", "x\r\ny");
    SetListValue(l, "k", "x\ny");
    SetListValue(l, "B", "y\r");
    SetListValue(l, "--", "empty key");
    EXPECT_EQ(l.ToQStringList(), QStringList({"A=3", "B=1"}));

    // The blanks around the value are stored and are trimmed only when it is read.
    SetListValue(l, "Key", " padded ");
    EXPECT_EQ(l[2], "KEY= padded ");
    EXPECT_EQ(GetListValue(l, "key", "d"), "padded");
    SetListValue(l, "Empty", "");
    // A key with an empty value counts as present for text and returns "", but an integer can't be
    // read from it, so GetListInt falls back to 42.
    EXPECT_EQ(GetListValue(l, "EMPTY", "d"), "");
    EXPECT_EQ(GetListInt(l, "EMPTY", 42, 0, 100), 42);
    EXPECT_EQ(GetListValue(l, "absent", "d"), "d");
    EXPECT_EQ(GetListValue(l, "", "d"), "d");
    // keys that reduce alike share a line; "AB" sorts after "A="
    SetListValue(l, "a b", "5");
    // Both keys become AB, so the second call overwrites the 5.
    SetListValue(l, " A_B ", "6");
    EXPECT_EQ(l.ToQStringList(), QStringList({"A=3", "AB=6", "B=1", "EMPTY=", "KEY= padded "}));

    // every break form ends a line when read
    writeBytes(DataSetFileName("Breaks"), "x\ry\nz");
    TStringList r;
    ASSERT_TRUE(LoadDataSet(r, "Breaks"));
    EXPECT_EQ(r.ToQStringList(), QStringList({"x", "y", "z"}));

    TStringList u;
    SetListValue(u, "City", QString::fromUtf8("Z\xC3\xBCrich \xE2\x9C\x93"));
    ASSERT_TRUE(SaveDataSet(u, "Unicode"));
    EXPECT_EQ(readBytes(DataSetFileName("Unicode")), QByteArray("CITY=Z\xC3\xBCrich \xE2\x9C\x93\r\n"));
    TStringList back;
    ASSERT_TRUE(LoadDataSet(back, "Unicode"));
    EXPECT_EQ(GetListValue(back, "city", ""), QString::fromUtf8("Z\xC3\xBCrich \xE2\x9C\x93"));

    // a file read with a byte-order mark is written back in its encoding
    struct Bom { const char* name; QByteArray bytes, after; };
    // UTF-16 text holds zero bytes, so its length is given: the mark and the five units of B=1 CR
    // LF make 12 bytes, and five more units make 22. The literals are split because "\0" before
    // the digit 1 and "\xBF" before the letter B would be read as longer escapes.
    const Bom boms[] = {
        {"Utf8Bom", QByteArray("\xEF\xBB\xBF" "B=1\r\n"), QByteArray("\xEF\xBB\xBF" "A=\xC3\xBC\r\nB=1\r\n")},
        {"Utf16Bom", QByteArray("\xFF\xFE" "B\0=\0" "1\0\r\0\n\0", 12),
         QByteArray("\xFF\xFE" "A\0=\0\xFC\0\r\0\n\0" "B\0=\0" "1\0\r\0\n\0", 22)},
    };
    for (const Bom& b : boms) {
        writeBytes(DataSetFileName(b.name), b.bytes);
        TStringList l2;
        ASSERT_TRUE(LoadDataSet(l2, b.name)) << b.name;
        EXPECT_EQ(GetListValue(l2, "b", ""), "1") << b.name;
        SetListValue(l2, "a", QString::fromUtf8("\xC3\xBC"));
        ASSERT_TRUE(SaveDataSet(l2, b.name)) << b.name;
        EXPECT_EQ(readBytes(DataSetFileName(b.name)), b.after) << b.name;
        // the same list loaded from a file without a mark goes back to no mark
        ASSERT_TRUE(LoadDataSet(l2, "FormatCheck"));
        ASSERT_TRUE(SaveDataSet(l2, b.name));
        EXPECT_EQ(readBytes(DataSetFileName(b.name)), QByteArray("A=2\r\nB=1\r\n")) << b.name;
    }

    TStringList none;
    ASSERT_TRUE(SaveDataSet(none, "EmptyList"));
    // An empty list still creates a file; a missing one would read as "<missing>".
    EXPECT_EQ(readBytes(DataSetFileName("EmptyList")), QByteArray());
}

TEST(SettingsStore, TypedReads)
{
    struct Case { const char* stored; int def, min, max, want; };
    // Limits apply to stored numbers only: a missing or blank value returns the default as it is,
    // even 77 with a maximum of 10. A bound of 0 sets no limit here. The minimum is applied before
    // the maximum, so 4 with 5 and 3 goes to 5 and then to 3. Halves round to the even number, 2.5
    // to 2 and 3.5 to 4, and 1e99 stops at INT_MAX.
    const Case ints[] = {
        {"5", 5, 10, 10000, 10},     {"20000", 5, 10, 10000, 10000}, {"abc", 5, 10, 10000, 10},
        {"2.5e3", 5, 10, 10000, 2500}, {nullptr, 5, 10, 10000, 5},   {"-7", 1, 0, 0, -7},
        {"2.5", 1, 0, 0, 2},         {"3.5", 1, 0, 0, 4},           {"-2.5", 1, 0, 0, -2},
        {"3", 1, 5, 0, 5},           {"99", 1, 5, 0, 99},           {"7", 1, 0, -3, -3},
        {"4", 1, 5, 3, 3},           {"   ", 77, 0, 10, 77},        {" 12 ", 1, 0, 100, 12},
        {"1e99", 1, 0, 0, INT_MAX},
    };
    for (const Case& c : ints) {
        TStringList l;
        if (c.stored) SetListValue(l, "N", c.stored);
        EXPECT_EQ(GetListInt(l, "n", c.def, c.min, c.max), c.want)
            << (c.stored ? c.stored : "<absent>") << " min " << c.min << " max " << c.max;
    }

    struct BoolCase { const char* stored; bool def, want; };
    // A stored number is true above 0.5, so -1 is false. Words such as "true" and "yes" are no
    // numbers and read as false even when the default is true. The default is used only for a
    // missing or empty value.
    const BoolCase bools[] = {
        {"0.5", true, false}, {"0.51", false, true}, {"-1", true, false}, {"7", false, true},
        {"true", true, false}, {"yes", true, false}, {"1", false, true},  {"0", true, false},
        {nullptr, true, true}, {nullptr, false, false}, {"", true, true},
    };
    for (const BoolCase& c : bools) {
        TStringList l;
        if (c.stored) SetListValue(l, "F", c.stored);
        EXPECT_EQ(GetListBool(l, "f", c.def), c.want) << (c.stored ? c.stored : "<absent>") << " default " << c.def;
    }

    TStringList l;
    SetListFloat(l, "a", 12);
    SetListFloat(l, "b", -0.5);
    SetListFloat(l, "c", 1e20);
    // The sum is slightly more than 0.3 in binary. The stored text is rounded enough to hide that.
    SetListFloat(l, "d", 0.1 + 0.2);
    SetListFloat(l, "e", 1.5e-7);
    SetListBool(l, "t", true);
    SetListBool(l, "u", false);
    EXPECT_EQ(l.ToQStringList(), QStringList({"A=12", "B=-0.5", "C=1E20", "D=0.3", "E=1.5E-7", "T=1", "U=0"}));
    EXPECT_DOUBLE_EQ(GetListFloat(l, "c", 0, 0, 0), 1e20);
    EXPECT_DOUBLE_EQ(GetListFloat(l, "e", 0, 0, 0), 1.5e-7);
    // As with integers, the default for a missing key is not limited: -9.5 comes back despite the
    // range 0 to 1.
    EXPECT_DOUBLE_EQ(GetListFloat(l, "absent", -9.5, 0, 1), -9.5);
}

TEST(SettingsStore, StringListValues)
{
    TStringList items = lines({" a ", "", "b; c", "d;.e"});
    TStringList l;
    SetListStrings(l, "Items", items);
    // Items are trimmed, blank ones are dropped, and the rest are joined with "; ". The same pair
    // inside an item is written as ";." to keep it from splitting there.
    EXPECT_EQ(l[0], "ITEMS=a; b;.c; d;.e");
    TStringList out = lines({"old"});
    GetListStrings(l, "items", out, false);
    // Reading turns ";." back into "; ", so the item d;.e returns as "d; e". With false as the
    // last argument the items are added to those already held.
    EXPECT_EQ(out.ToQStringList(), QStringList({"old", "a", "b; c", "d; e"}));
    GetListStrings(l, "items", out, true);
    EXPECT_EQ(out.ToQStringList(), QStringList({"a", "b; c", "d; e"}));
    TStringList blank = lines({" ", ""});
    SetListStrings(l, "None", blank);
    GetListStrings(l, "none", out, true);
    EXPECT_EQ(out.Count(), 3) << "an empty value leaves the items alone";
}

TEST(SettingsStore, PlacementValueAndRestore)
{
    // Each monitor is given as its full area and its work area, which is 40 pixels lower in height
    // here. Monitor 1 lies to the right of monitor 0 and starts at 1920.
    const QList<TMonitorRect> two = {{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)},
                                     {QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 984)}};
    const QList<TMonitorRect> one = {two[0]};

    TFormPlacement f;
    f.Bounds = QRect(0, 0, 1000, 700);
    TStringList l;
    SetListValue(l, "FormSpec", FormPlacementValue(f, one));
    EXPECT_EQ(l[0], "FORMSPEC=HEIGHT=700; LEFT=0; MONITOR=0; STATE=Normal; TOP=0; WIDTH=1000");

    struct Case {
        // A placement is saved for the monitors in savedOn and then applied to the window in
        // before, using restoredOn. The third member of TFormPlacement acts as the smallest
        // allowed size.
        const char* what;
        TFormPlacement saved;
        QList<TMonitorRect> savedOn, restoredOn;
        TFormPlacement before;
        bool keepSize;
        QRect want;
        bool maximized;
    };
    // The left edge 2000 is 80 pixels into monitor 1. On a single monitor the window therefore
    // lands at 80, which shows that the offset within a monitor is kept and not the desktop
    // position.
    TFormPlacement maxOn1{QRect(2000, 100, 800, 600), true, QSize()};
    TFormPlacement small{QRect(10, 10, 300, 200), false, QSize()};
    TFormPlacement tall{QRect(100, -150, 600, 1200), false, QSize()};
    TFormPlacement tallLow{QRect(100, 20, 600, 1200), false, QSize()};
    TFormPlacement minSized{QRect(0, 0, 300, 200), false, QSize(500, 400)};
    // For a 1200 high window on a 1080 monitor the upper bound is -120. A top of 20 is above it
    // and becomes -120, with no second correction. A top of -150 is not above it, so the lower
    // bound raises it to 0. Swapping the two tests would change both results.
    const Case cases[] = {
        {"monitor removed: first monitor, inside, maximised", maxOn1, two, one, small, false,
         QRect(80, 100, 800, 600), true},
        {"same monitors: back on monitor 1", maxOn1, two, two, small, false, QRect(2000, 100, 800, 600), true},
        {"KeepSize keeps the size, still moves", maxOn1, two, one, small, true, QRect(80, 100, 300, 200), true},
        // 1200 high on a 1080 monitor: the height is capped by the work area first
        {"taller than the work area", tall, one, one, small, false, QRect(100, 0, 600, 1040), false},
        // taller than the monitor: the upper bound (1080 - 1200 = -120) is tested first
        {"taller than the monitor, offset above -120", tallLow, one, one,
         TFormPlacement{QRect(0, 0, 600, 1200), false, QSize()}, true, QRect(100, -120, 600, 1200), false},
        {"taller than the monitor, offset below -120", tall, one, one,
         TFormPlacement{QRect(0, 0, 600, 1200), false, QSize()}, true, QRect(100, 0, 600, 1200), false},
        {"minimum size wins", small, one, one, minSized, false, QRect(10, 10, 500, 400), false},
    };
    for (const Case& c : cases) {
        const QString v = FormPlacementValue(c.saved, c.savedOn);
        TFormPlacement p = c.before;
        ASSERT_TRUE(ApplyFormPlacement(v, p, c.restoredOn, c.keepSize)) << c.what;
        EXPECT_EQ(p.Bounds, c.want) << c.what << " value " << v.toStdString();
        EXPECT_EQ(p.Maximized, c.maximized) << c.what;
    }
    TFormPlacement untouched = small;
    // An empty value is reported as not applied, and the placement stays as it was.
    EXPECT_FALSE(ApplyFormPlacement("", untouched, one, false));
    EXPECT_EQ(untouched.Bounds, small.Bounds);

}

TEST(SettingsStore, PrivateTempFolder)
{
    const QString parent = NewTestFolder("tmp");
    const QString name = "prog";
    const QString fixed = parent + "/prog-" + QString::number(getuid());
    const QString elsewhere = NewTestFolder("elsewhere");

    struct Case { const char* what; std::function<void()> plant; bool fixedUsed; };
    // The cases build on each other: each plant first clears what the one before left at the fixed
    // path. Removing a link deletes the link itself and not its target. The permission value has
    // one hex digit each for owner, user, group and others, so 0x7755 lets others read the folder.
    const Case cases[] = {
        {"fresh", [] {}, true},
        {"our own folder again", [] {}, true},
        {"a link", [&] { QDir(fixed).removeRecursively(); QFile::link(elsewhere, fixed); }, false},
        {"a plain file", [&] { QFile::remove(fixed); writeBytes(fixed, "x"); }, false},
        {"a shared folder", [&] { QFile::remove(fixed); QDir().mkdir(fixed); QFile::setPermissions(fixed, QFile::Permissions(0x7755)); }, false},
    };
    for (const Case& c : cases) {
        c.plant();
        const QString got = MakePrivateTempFolder(parent, name);
        ASSERT_FALSE(got.isEmpty()) << c.what;
        // If something unsuitable sits at the fixed name, another folder is made and returned, so
        // the result is still usable.
        EXPECT_EQ(got == fixed + "/", c.fixedUsed) << c.what << " " << got.toStdString();
        struct stat st;
        // The final slash is cut off because with it lstat would follow a link and report the
        // target.
        ASSERT_EQ(lstat(QFile::encodeName(got.chopped(1)).constData(), &st), 0) << c.what;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << c.what;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << c.what;
    }
    // Nothing may have been created through the link planted in the third case.
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

// ---- lifecycle in child processes -----------------------------------------

namespace {
// Must match what GetAppDataPath returns in the child, which runs the same binary with configHome
// as its config folder.
QString childDataFolder(const QString& configHome) { return configHome + "/" + exeName() + "/"; }
}

TEST(SettingsLifecycle, WrittenAtTheEndOnlyWhenChanged)
{
    const QString config = NewTestFolder("cfghome");
    const QString tmp = NewTestFolder("tmpdir");
    const QString target = NewTestFolder("target");
    // Occupies the temp folder name that the child would pick first, with a link to target.
    ASSERT_TRUE(QFile::link(target, tmp + "/" + exeName() + "-" + QString::number(getuid())));
    const QString file = childDataFolder(config) + "DataSet_SYSTEMCONFIG.dblst";

    ChildResult r = RunChildTest("ChildProcess.DISABLED_SettingsRun",
                                 {{"LODESTAFF_CHILD_CONFIG", config}, {"LODESTAFF_CHILD_STEP", "write"}, {"TMPDIR", tmp}});
    // Looking for one passed test also catches a filter that matches nothing, since such a run
    // would pass no test at all.
    ASSERT_TRUE(r.Output.contains("[  PASSED  ] 1 test")) << r.Output.toStdString();
    // The child only sets the value and never saves, so the file must have been written at its
    // exit.
    EXPECT_EQ(readBytes(file), QByteArray("QRYLIMIT=500\r\n"));
    EXPECT_TRUE(QDir(target).isEmpty()) << "the planted link was used";
    EXPECT_FALSE(QFileInfo::exists(childDataFolder(config) + "DataSet_SYSTEMGLOBALS.dblst"));

    const QDateTime written = QFileInfo(file).lastModified();
    // Leaves a gap so that a second write, even with the same bytes, would show in the file time.
    QThread::msleep(30);
    r = RunChildTest("ChildProcess.DISABLED_SettingsRun",
                     {{"LODESTAFF_CHILD_CONFIG", config}, {"LODESTAFF_CHILD_STEP", "read"}});
    ASSERT_TRUE(r.Output.contains("[  PASSED  ] 1 test")) << r.Output.toStdString();
    EXPECT_EQ(QFileInfo(file).lastModified(), written);
    EXPECT_EQ(readBytes(file), QByteArray("QRYLIMIT=500\r\n"));
}

TEST(SettingsLifecycle, FailedSaveIsRetriedAtTheEnd)
{
    const QString config = NewTestFolder("cfgfail");
    QDir().mkpath(childDataFolder(config));
    const QString file = childDataFolder(config) + "DataSet_SYSTEMCONFIG.dblst";
    writeBytes(file, "A=old\r\n");
    const ChildResult r = RunChildTest("ChildProcess.DISABLED_SettingsRun",
                                       {{"LODESTAFF_CHILD_CONFIG", config}, {"LODESTAFF_CHILD_STEP", "fail"}});
    ASSERT_TRUE(r.Output.contains("[  PASSED  ] 1 test")) << r.Output.toStdString();
    // The child's own save fails while the folder is blocked. The new value can only come from the
    // write at exit, after the folder is back.
    EXPECT_EQ(readBytes(file), QByteArray("A=new\r\n"));
}

TEST(SettingsLifecycle, PreviewProfileWritesBothListsAtEveryExit)
{
    const QString config = NewTestFolder("cfgpreview");
    const QString folder = childDataFolder(config);
    // The files are removed after each run, so the second round proves that they are written again
    // and not just left over.
    for (int run = 0; run < 2; ++run) {
        const ChildResult r = RunChildTest("ChildProcess.DISABLED_SettingsRun",
                                           {{"LODESTAFF_CHILD_CONFIG", config}, {"LODESTAFF_CHILD_STEP", "preview"}});
        ASSERT_TRUE(r.Output.contains("[  PASSED  ] 1 test")) << r.Output.toStdString();
        EXPECT_EQ(readBytes(folder + "DataSet_SYSTEMGLOBALS.dblst"), QByteArray()) << run;
        EXPECT_EQ(readBytes(folder + "DataSet_SYSTEMCONFIG.dblst"), QByteArray()) << run;
        QFile::remove(folder + "DataSet_SYSTEMGLOBALS.dblst");
        QFile::remove(folder + "DataSet_SYSTEMCONFIG.dblst");
    }
}

TEST(SettingsLifecycle, EnvelopeSaltIsReadAtStart)
{
    struct Case { QByteArray file; QString salt; };
    const Case cases[] = {
        {QByteArray(), "ZephyrQuoltWinks!"},
        {"ENVELOPESALT=pepper and salt\r\n", "pepper and salt"},
        {"ENVELOPESALT=\r\n", "ZephyrQuoltWinks!"},
    };
    for (const Case& c : cases) {
        const QString config = NewTestFolder("cfgsalt");
        QDir().mkpath(childDataFolder(config));
        // A null array means that no file exists, which is a different case from a file whose salt
        // value is empty. Both must lead to the default salt.
        if (!c.file.isNull()) writeBytes(childDataFolder(config) + "DataSet_SYSTEMCONFIG.dblst", c.file);
        const ChildResult r = RunChildTest("ChildProcess.DISABLED_SettingsRun",
                                           {{"LODESTAFF_CHILD_CONFIG", config}, {"LODESTAFF_CHILD_STEP", "salt"},
                                            {"LODESTAFF_CHILD_SALT", c.salt}});
        EXPECT_TRUE(r.Output.contains("[  PASSED  ] 1 test")) << c.file.constData() << r.Output.toStdString();
    }
}

// Plays the child's part for the lifecycle tests. The DISABLED_ prefix keeps it out of normal
// runs, where the environment variables it needs are not set.
TEST(ChildProcess, DISABLED_SettingsRun)
{
    const QByteArray step = qgetenv("LODESTAFF_CHILD_STEP");
    // Has to come before initialization, which settles the folders and loads the settings.
    qputenv("XDG_CONFIG_HOME", qgetenv("LODESTAFF_CHILD_CONFIG"));
    if (step == "preview") { ASSERT_TRUE(SetStdToolsProfile(TStdToolsProfile::PreviewProgram)); }
    StdToolsInitialization();
    EXPECT_FALSE(SetStdToolsProfile(TStdToolsProfile::MainProgram)) << "too late once started";
    const QString data = GetAppDataPath();
    // Stops the child if the data folder is not the one prepared for it; going on would change the
    // user's real settings.
    ASSERT_TRUE(data.startsWith(QString::fromLocal8Bit(qgetenv("LODESTAFF_CHILD_CONFIG")))) << data.toStdString();

    if (step == "write") {
        // QDir::tempPath follows TMPDIR, so this is the path where the parent planted its link.
        const QString tmpLink = QDir::tempPath() + "/" + GetAppName() + "-" + QString::number(getuid());
        EXPECT_NE(GetAppTempPath(), tmpLink + "/");
        EXPECT_TRUE(QFileInfo(GetAppTempPath()).isDir());
        EXPECT_FALSE(SystemConfigChanged());
        ConfigSetStr("QryLimit", "500");
        EXPECT_TRUE(SystemConfigChanged());
    } else if (step == "read") {
        // The default of 1000 differs from the stored 500, so a failed load can't go unnoticed.
        EXPECT_EQ(ConfigGetInt("QryLimit", 1000, 10, 100000), 500);
        EXPECT_EQ(ConfigGetStr("qrylimit", "x"), "500");
        // Reading must not mark the settings as changed, or the parent would find the file
        // rewritten.
        EXPECT_FALSE(SystemConfigChanged());
    } else if (step == "fail") {
        EXPECT_EQ(ConfigGetStr("A", ""), "old");
        ConfigSetStr("A", "new");
        const QString folder = data.chopped(1);
        ASSERT_TRUE(QDir().rename(folder, folder + ".away"));
        // A plain file in place of the folder makes every save fail until it is removed.
        writeBytes(folder, "not a folder");
        TStringList l;
        l.Add("x");
        EXPECT_FALSE(SaveDataSet(l, "Other"));
        SaveSystemConfig();
        EXPECT_TRUE(SystemConfigChanged()) << "a failed write keeps the flag";
        EXPECT_EQ(readBytes(folder + ".away/DataSet_SYSTEMCONFIG.dblst"), QByteArray("A=old\r\n"));
        // Clears the way before the child ends, so that the write at exit finds its folder again.
        ASSERT_TRUE(QFile::remove(folder));
        ASSERT_TRUE(QDir().rename(folder + ".away", folder));
    } else if (step == "preview") {
        EXPECT_EQ(GetAppTempPath(), "");
    } else if (step == "salt") {
        const QByteArray salt = qgetenv("LODESTAFF_CHILD_SALT");
        EXPECT_EQ(EnvelopeSalt(), salt);
        // the envelope's key follows the salt
        QByteArray envelope, back;
        EncodeStr("abc", "pw", envelope);
        // Compares two yes/no answers: this envelope must appear with the default salt and must
        // not appear with another one.
        EXPECT_EQ(envelope == "1ULbML+f/bTLFqpMdy6g2cw==", salt == kDefaultEnvelopeSalt) << envelope.constData();
        EXPECT_TRUE(DecodeStr(envelope, back, "pw"));
        EXPECT_EQ(back, QByteArray("abc"));
    } else {
        // Catches a mistyped step name, which would otherwise pass without checking anything.
        FAIL() << "unknown step " << step.constData();
    }
}
