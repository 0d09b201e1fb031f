// Projects, list entries, their drawing, purge, auto-open and cascade, without windows.
#include "KvdProjects.h"
#include "StdToolsSettings.h"
#include "TStringList.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QSet>
#include <sqlite3.h>

#include "testmain.h"

namespace {

// Flattens a drawing into one string, so that a single comparison covers the background, the order
// of the parts, their texts, colours and styles. A bold and italic part ".db" in 909090 becomes "
// [.db|909090|b|i]".
QString describe(const TDrawnEntry& d)
{
    QString r = QStringLiteral("bg=%1").arg(d.Background, 0, 16);
    for (const TDrawPart& p : d.Parts)
        r += QStringLiteral(" [%1|%2%3%4]").arg(p.Text).arg(p.Color, 6, 16, QChar(u'0'))
                 .arg(p.Bold ? "|b" : "").arg(p.Italic ? "|i" : "");
    return r;
}
}  // namespace

TEST(Projects, KeysAndListNames)
{
    struct Case { const char* name; const char* key; };
    // The key keeps ASCII letters and digits: "My Proj-1" gives "MyProj1" and "Défault" loses its
    // é. If what remains spells "default" in whatever case, the key is empty, so " de fault " is
    // the default project, while "Default 2" keeps "Default2" as its key.
    const Case cases[] = {
        {"! Default", ""}, {" de fault ", ""}, {"DEFAULT", ""}, {"", ""},
        {"My Proj-1", "MyProj1"}, {"Défault", "Dfault"}, {"Default 2", "Default2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProjectKey(QString::fromUtf8(c.name)), c.key) << c.name;
        // Both list names are a fixed prefix plus the key, so the default project, whose key is
        // empty, uses the bare "DBRecent" and "AutoOpenDBs".
        EXPECT_EQ(ProjectDBListName(QString::fromUtf8(c.name)), "DBRecent" + QString(c.key)) << c.name;
        EXPECT_EQ(ProjectAutoOpenListName(QString::fromUtf8(c.name)), "AutoOpenDBs" + QString(c.key)) << c.name;
    }
}

TEST(Projects, EntrySplit)
{
    struct Case { const char* entry; const char* file; const char* table; };
    // The first bar divides file from table and later bars belong to the table, so "a|b|c" gives
    // "a" and "b|c". Both parts are trimmed at their ends; blanks inside a path stay.
    const Case cases[] = {
        {"a.db | Customers", "a.db", "Customers"}, {"a.db", "a.db", ""}, {" |x", "", "x"},
        {"a|b|c", "a", "b|c"}, {"  /d/e f.db  ", "/d/e f.db", ""}, {"", "", ""},
    };
    for (const Case& c : cases) {
        // Both outputs start with a wrong value, so a split that leaves one unwritten for an empty
        // part fails here.
        QString f = "junk", t = "junk";
        listEntrySplit(c.entry, f, t);
        EXPECT_EQ(f, c.file) << c.entry;
        EXPECT_EQ(t, c.table) << c.entry;
        // The two single-part functions have to agree with the split for the same entry, including
        // entries whose file or table is empty.
        EXPECT_EQ(listEntryFile(c.entry), c.file) << c.entry;
        EXPECT_EQ(listEntryTable(c.entry), c.table) << c.entry;
    }
}

TEST(Projects, DrawnParts)
{
    // The window flag stands for a database that is open, and listed tells whether its status is
    // known at all. Both can override the status number, as the cases below show.
    struct Case {
        const char* what; QString line; bool full, window, listed; int status; QString statusText; QString expected;
    };
    // A file line is drawn as folder (full form), bold name, bold italic extension in the status
    // colour, and a suffix. An open window gives a background and "Connected" even though the
    // status text is "Ready"; an unlisted file gets "?" although its status is 0. Lines starting
    // with a progress or failure word are drawn as one part without a suffix, but "ERRORS.db" has
    // no blank after the word and so counts as a file.
    const Case cases[] = {
        {"ready, full", "/d/ExampleData.Lodcdb", true, false, true, 0, "Ready",
         "bg=-1 [/d/|989090] [ExampleData|303030|b] [.Lodcdb|90d0a0|b|i] [ --- ✓ Ready|90d0a0]"},
        {"ready, short", "/d/ExampleData.Lodcdb", false, false, true, 0, "Ready",
         "bg=-1 [ExampleData|303030|b] [.Lodcdb|90d0a0|b|i] [ - ✓|90d0a0]"},
        {"open, short", "/d/x.db", false, true, true, 0, "Ready",
         "bg=e8ffe0 [x|303030|b] [.db|909090|b|i] [ - ✔|909090]"},
        {"open, full", "/d/x.db", true, true, true, 0, "Ready",
         "bg=e8ffe0 [/d/|989090] [x|303030|b] [.db|909090|b|i] [ --- ✔ Connected|909090]"},
        {"missing with table, full", "/d/x.db|T", true, false, true, 2, "Missing",
         "bg=-1 [/d/|989090] [x|303030|b] [.db|90a0d0|b|i] [ --- ✘ Missing|90a0d0] [ (T)|c0c0c0]"},
        {"not listed, full", "/d/x.db", true, false, false, 0, "",
         "bg=-1 [/d/|989090] [x|303030|b] [.db|40e0e0|b|i] [ --- ? Not yet listed|40e0e0]"},
        {"a bad file without extension keeps the plain short suffix", "/d/x", false, false, true, -1, "Invalid",
         "bg=-1 [x|303030|b] [ - ✘|90a0d0]"},
        {"search line", "FINDING...", true, false, false, 0, "", "bg=-1 [FINDING...|a08040|b|i]"},
        {"checking line, any case", "checking /d", true, false, false, 0, "", "bg=-1 [checking /d|a08040|b|i]"},
        {"failure line", "FAILED to read", true, false, false, 0, "", "bg=-1 [FAILED to read|4080a0|b]"},
        {"error line needs the blank", "ERRORS.db", false, false, true, 0, "Ready",
         "bg=-1 [ERRORS|303030|b] [.db|90d0a0|b|i] [ - ✓|90d0a0]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(DBEntryDrawParts(c.line, c.full, c.window, c.listed, c.status, c.statusText)),
                  c.expected) << c.what;
}

TEST(Projects, RowColours)
{
    // With both flags off the base colour comes back unchanged. The blends round in each channel:
    // towards E0 the middle byte becomes 255 - 0.4 * 31 = 242.6, thus F3, and towards 80 the low
    // byte becomes 255 - 0.4 * 127 = 204.2, thus CC.
    EXPECT_EQ(DBEntryRowColor(0xFFFFFF, false, false), 0xFFFFFF);
    // 0.4 of the way to $FFE080 from white; 0.1 of the way to grey
    EXPECT_EQ(DBEntryRowColor(0xFFFFFF, true, true), 0xFFF3CC);
    EXPECT_EQ(DBEntryRowColor(0xFFFFFF, false, true), 0xF2F2F2);
}

TEST(Projects, StatusNamesAreExactAndSorted)
{
    // Seven entries shrink to three names: the table part is cut off, entries without a file drop
    // out, and equal files merge. The order is case-sensitive, which puts "/A.db" before "/a.db"
    // and keeps them apart.
    const QStringList names = DBStatusNames({"/b.db|T", "", "/A.db", "/a.db", "/b.db", "  |x", "/a.db|U"});
    EXPECT_EQ(names, QStringList({"/A.db", "/a.db", "/b.db"}));
    struct Case { const char* file; int index; };
    // The lookup needs the exact spelling: "/B.db" is not found although "/b.db" is there. An
    // empty or unknown name gives -1.
    const Case cases[] = {{"/A.db", 0}, {"/a.db", 1}, {"/b.db", 2}, {"/B.db", -1}, {"", -1}, {"/c.db", -1}};
    for (const Case& c : cases) EXPECT_EQ(DBStatusIndexOf(names, c.file), c.index) << c.file;
}

TEST(Projects, RemoveTakesTheEntryWithThatFilePart)
{
    struct Case { QStringList list; QString entry; int index; };
    // The file part must match as a whole and in its case, so neither "/d/x.db2" nor "/d/X.db" is
    // taken for "/d/x.db". The table part plays no role: in the third case "/d/x.db | T" at index
    // 0 matches before the plain entry at index 1.
    const Case cases[] = {
        {{"/d/x.db2", "/d/x.db|T"}, "/d/x.db|T", 1},
        {{"/d/X.db", "/d/x.db"}, "/d/x.db", 1},
        {{"/d/x.db | T", "/d/x.db"}, "/d/x.db", 0},
        {{"/d/x.db2"}, "/d/x.db", -1},
    };
    for (const Case& c : cases) {
        TStringList l = TStringList::FromQStringList(c.list);
        EXPECT_EQ(RemoveEntryIndex(l, listEntryFile(c.entry)), c.index) << c.list.join(',') << " - " << c.entry;
    }
    TStringList l = TStringList::FromQStringList({"/d/x.db2", "/d/x.db|T"});
    // The search gives index 1 here, so the deletion leaves the similarly named first line alone.
    l.Delete(RemoveEntryIndex(l, listEntryFile("/d/x.db|T")));
    EXPECT_EQ(l.ToQStringList(), QStringList({"/d/x.db2"}));
}

TEST(Projects, PlacingAnOpenedEntry)
{
    struct Case { const char* what; QString entry; bool top; QStringList after; bool changed; int index; };
    const QStringList start = {"/a.db", "/b.db", "/c.db"};
    // An entry is looked up by its whole text, table part and case included. A listed entry moves
    // if the top flag is set; an unknown one goes to index 0 even without the flag. The returned
    // index is the entry's place after the call.
    const Case cases[] = {
        {"listed, keep order", "/c.db", false, start, false, 2},
        {"listed, move to top", "/c.db", true, {"/c.db", "/a.db", "/b.db"}, true, 0},
        {"already on top", "/a.db", true, start, false, 0},
        {"new entry goes on top", "/d.db", false, {"/d.db", "/a.db", "/b.db", "/c.db"}, true, 0},
        {"a table part makes another entry", "/c.db|T", false, {"/c.db|T", "/a.db", "/b.db", "/c.db"}, true, 0},
        {"case counts", "/C.db", false, {"/C.db", "/a.db", "/b.db", "/c.db"}, true, 0},
    };
    for (const Case& c : cases) {
        TStringList l = TStringList::FromQStringList(start);
        // Starts as the opposite of the expected value, so the function has to write the flag in
        // both directions, also when nothing moved.
        bool changed = !c.changed;
        EXPECT_EQ(PlaceOpenedEntry(l, c.entry, c.top, changed), c.index) << c.what;
        EXPECT_EQ(changed, c.changed) << c.what;
        EXPECT_EQ(l.ToQStringList(), c.after) << c.what;
    }
}

TEST(Projects, CommandLineFiles)
{
    // The relative names stand here as typed, so the existence check has to receive the argument
    // itself and not its absolute form.
    const QSet<QString> existing = {"a.db", "b.db", "/x.db"};
    auto exists = [&](const QString& f) { return existing.contains(f); };
    const QString here = QDir::currentPath() + "/";
    struct Case { const char* what; QStringList before, args, after; QString first; };
    // The result is the absolute name of the first argument, or empty if that one is missing,
    // whatever follows it: with "nope.db", "b.db" the second file is still listed but nothing
    // opens. New files go to the end of the list, and a file already listed under its absolute
    // name keeps its place.
    const Case cases[] = {
        {"both listed in order, absolute; first opens", {}, {"a.db", "b.db"}, {here + "a.db", here + "b.db"}, here + "a.db"},
        {"a missing first argument opens nothing", {}, {"nope.db", "b.db"}, {here + "b.db"}, ""},
        {"an empty first argument opens nothing", {}, {"", "a.db"}, {here + "a.db"}, ""},
        {"already listed stays once", {"/x.db", here + "a.db"}, {"a.db", "/x.db"}, {"/x.db", here + "a.db"}, here + "a.db"},
        {"listed with a table part: the plain file is another entry", {"/x.db|T"}, {"/x.db"}, {"/x.db|T", "/x.db"}, "/x.db"},
    };
    for (const Case& c : cases) {
        TStringList l = TStringList::FromQStringList(c.before);
        EXPECT_EQ(TakeCommandLineFiles(l, c.args, exists), c.first) << c.what;
        EXPECT_EQ(l.ToQStringList(), c.after) << c.what;
    }
}

TEST(Projects, SameFileByCanonicalOrAbsoluteName)
{
    const QString dir = NewTestFolder("same-file");
    const QString sub = dir + "/sub";
    ASSERT_TRUE(QDir().mkpath(sub));
    for (const QString& f : {dir + "/a.db", dir + "/b.db"}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The link gives the same file a second name, which differs as an absolute path and agrees as
    // a canonical one.
    ASSERT_TRUE(QFile::link(dir + "/a.db", dir + "/link.db"));
    // The current folder belongs to the whole process, and other tests build expected paths from
    // it, so it is remembered here and set back at the end.
    const QString before = QDir::currentPath();
    // From inside "sub", "../a.db" leads to the file in the parent folder and "gone.db" to a
    // missing file in "sub".
    ASSERT_TRUE(QDir::setCurrent(sub));
    struct Case { QString a, b; bool same; };
    const Case cases[] = {
        {dir + "/a.db", dir + "/a.db", true},
        {"../a.db", dir + "/a.db", true},                  // relative to the current folder
        {dir + "/sub/../a.db", dir + "/a.db", true},
        {dir + "/link.db", dir + "/a.db", true},           // both exist: the canonical names decide
        {dir + "/b.db", dir + "/a.db", false},
        {dir + "/A.db", dir + "/a.db", false},             // names compare case-sensitively
        {"gone.db", sub + "/gone.db", true},               // missing: the absolute names decide
        {dir + "/gone.db", dir + "/a.db", false},
        {"", dir + "/a.db", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SameDBFile(c.a, c.b), c.same) << c.a << " ~ " << c.b;
        // The comparison has to give the same answer with its arguments swapped, also when one of
        // the files is missing or its name is empty.
        EXPECT_EQ(SameDBFile(c.b, c.a), c.same) << c.b << " ~ " << c.a;
    }
    // Entries are the same if the files are the same, here through the link, and the tables match
    // without regard to case. Blanks around the bar do not count.
    EXPECT_TRUE(SameDBEntry("../a.db | Customers", dir + "/link.db|customers"));
    // An entry without a table differs from one with a table, even for the same file.
    EXPECT_FALSE(SameDBEntry("../a.db|Customers", dir + "/a.db"));
    // Only the file part is made absolute. The blanks at both ends go, while the " | " between
    // file and table stays as written; an entry without a file part keeps it empty.
    EXPECT_EQ(AbsoluteDBEntry(" ../a.db | T "), dir + "/a.db | T");
    EXPECT_EQ(AbsoluteDBEntry("/x/y.db|T"), "/x/y.db|T");
    EXPECT_EQ(AbsoluteDBEntry("| T"), "| T");
    ASSERT_TRUE(QDir::setCurrent(before));
}

TEST(Projects, SettingsOfTheProjectWindowKeepTheirRanges)
{
    // The member pointer lets one table check different integer fields with the same loop.
    struct Case { const char* key; const char* stored; int TKvdOviewCfg::*field; int value; };
    // Stored values outside the range are pulled to the nearest bound: Max_Hist turns 5 into 10
    // and 20000 into 10000, and leaves 1234 alone. A null stored value means the key is absent,
    // which has to give the default, such as 300.
    const Case cases[] = {
        {"Max_Hist", "5", &TKvdOviewCfg::Max_Hist, 10},
        {"Max_Hist", "20000", &TKvdOviewCfg::Max_Hist, 10000},
        {"Max_Hist", "1234", &TKvdOviewCfg::Max_Hist, 1234},
        {"Max_Hist", nullptr, &TKvdOviewCfg::Max_Hist, 300},
        {"MaxSQLExportValuesLines", "-3", &TKvdOviewCfg::MaxSQLExportValuesLines, 0},
        {"MaxSQLExportValuesLines", "10001", &TKvdOviewCfg::MaxSQLExportValuesLines, 10000},
        {"MaxSQLExportValuesLines", nullptr, &TKvdOviewCfg::MaxSQLExportValuesLines, 64},
        {"QryLimit", "3", &TKvdOviewCfg::QryLimit, 10},
        {"EdtLimit", "99999", &TKvdOviewCfg::EdtLimit, 10000},
        {"SysLogKind", "7", &TKvdOviewCfg::SysLogKind, 2},
    };
    for (const Case& c : cases) {
        // The cases share one configuration, so a case for the default must first delete the line
        // that an earlier case stored; otherwise it would read that old value.
        if (c.stored) ConfigSetStr(c.key, c.stored);
        // the store keeps its keys reduced ("MAXHIST"), so the line is found by that name
        else if (const int i = SystemConfig().IndexOfName(ReduceDataSetName(c.key)); i >= 0) SystemConfig().Delete(i);
        EXPECT_EQ(ReadOviewCfg("/folder", 1).*c.field, c.value) << c.key << "=" << (c.stored ? c.stored : "(none)");
    }
    ConfigSetStr("LastDocSearch", "groupconcat function");
    const TKvdOviewCfg v = ReadOviewCfg("/folder", 1);
    EXPECT_EQ(v.LastDocSearch, "groupconcat function");
    // The expected value comes from the same lookup with the same "/folder", so the check does not
    // depend on what the store holds for this key.
    EXPECT_EQ(v.edtSearchDBFolder, ConfigGetStr("edtSearchDBFolder", "/folder"));
}

TEST(Projects, Purge)
{
    // ok.db is ready, gone.db and bad.db|T are not, new.db is not in the status list
    const QStringList saved = {"/d/ok.db", "/d/gone.db", "/d/new.db", "/d/bad.db|T"};
    // Receives the file part without the table: the saved entry "/d/bad.db|T" is asked for as
    // "/d/bad.db". The first field tells whether the status list knows the file.
    auto stateOf = [](const QString& f) {
        if (f == "/d/ok.db") return TPurgeItem{true, 0, "Ready"};
        if (f == "/d/gone.db") return TPurgeItem{true, 2, "Missing"};
        if (f == "/d/bad.db") return TPurgeItem{true, -1, "Invalid"};
        return TPurgeItem{false, 0, ""};
    };
    struct Case {
        const char* what; bool confirm; QList<TPurgeAnswer> answers; bool cancelled; QStringList kept;
    };
    using A = TPurgeAnswer;
    // Only files that are known and not ready come up for removal, so "/d/new.db" survives even
    // without confirmation. The answers go in list order, first gone.db, then bad.db. Cancel also
    // takes back removals already confirmed, and the whole saved list is kept.
    const Case cases[] = {
        {"without confirmation", false, {}, false, {"/d/ok.db", "/d/new.db"}},
        {"yes, no", true, {A::Yes, A::No}, false, {"/d/ok.db", "/d/new.db", "/d/bad.db|T"}},
        {"no, yes", true, {A::No, A::Yes}, false, {"/d/ok.db", "/d/gone.db", "/d/new.db"}},
        {"yes then cancel drops every removal", true, {A::Yes, A::Cancel}, true, saved},
    };
    for (const Case& c : cases) {
        QStringList asked;
        const TPurgeResult r = PurgeSelection(saved, stateOf, c.confirm, [&](const QString& q) {
            asked.append(q);
            // The question was appended just before, so size - 1 is the index of its answer. A
            // surplus question gets No and then shows up in the count check below.
            return c.answers.value(asked.size() - 1, A::No);
        });
        EXPECT_EQ(r.Cancelled, c.cancelled) << c.what;
        EXPECT_EQ(r.Kept, c.kept) << c.what;
        EXPECT_EQ(asked.size(), c.answers.size()) << c.what;
        // The run without confirmation asks nothing, so the texts are read only when both
        // questions exist. They carry the status text and the file name without its folder, and
        // mention a table only if the entry has one.
        if (asked.size() == 2) {
            EXPECT_EQ(asked[0], "Remove the Missing link to database file \"gone.db\" now?");
            EXPECT_EQ(asked[1], "Remove the Invalid link to database file \"bad.db\" and Table \"T\" now?");
        }
    }
}

TEST(Projects, AutoOpenAsksEveryFourthFile)
{
    struct Case { const char* what; int n; QList<bool> answers; QList<int> askedWith; int opened; };
    // The question comes at i = 3, 7 and so on, and its number is the count of lines left,
    // including the current one: for twelve files 12 - 3 = 9, then 12 - 7 = 5. Near the end it is
    // left out: nine files would have 9 - 7 = 2 left at i = 7, twelve would have 1 at i = 11, and
    // neither asks. After a No the current file and the rest are listed instead of opened.
    const Case cases[] = {
        {"nine files, yes", 9, {true}, {6}, 9},
        {"twelve files, yes", 12, {true, true}, {9, 5}, 12},
        {"nine files, no lists the rest", 9, {false}, {6}, 3},
        {"three files never ask", 3, {}, {}, 3},
    };
    for (const Case& c : cases) {
        QStringList lines;
        for (int i = 0; i < c.n; ++i) lines << QStringLiteral("/f%1.db").arg(i);
        QList<int> asked;
        QStringList opened, listed;
        RunAutoOpen(
            lines, [](const QString&) { return true; },
            [&](const QString& q) {
                // The number is the first word of the question; building the text again from it
                // checks the complete wording.
                const int k = q.section(u' ', 0, 0).toInt();
                EXPECT_EQ(q, AutoOpenQuestion(k));
                asked.append(k);
                return c.answers.value(asked.size() - 1, false);
            },
            [&](const QString& f) { opened.append(f); }, [&](const QString& f) { listed.append(f); });
        EXPECT_EQ(asked, c.askedWith) << c.what;
        EXPECT_EQ(opened.size(), c.opened) << c.what;
        // Opened files followed by listed ones must give the input again, so no line is lost,
        // doubled or moved.
        EXPECT_EQ(opened + listed, lines) << c.what;
    }
    EXPECT_EQ(AutoOpenQuestion(6),
              "6 more Databases are selected to Auto-Open, this may take a while. Continue Auto-Opening?");
}

TEST(Projects, AutoOpenSkipsMissingAndEmptyLines)
{
    // the fourth line is missing, so nothing asks at i = 3; i = 7 asks with 5 of 12 left
    QStringList lines;
    for (int i = 0; i < 12; ++i) lines << QStringLiteral("/f%1.db").arg(i);
    // The blank line is dropped before counting. If it counted, "/f2.db" would stand at i = 3 and
    // cause a question there.
    lines.insert(2, QStringLiteral("   "));
    QList<int> asked;
    QStringList opened;
    RunAutoOpen(
        lines, [](const QString& f) { return f != "/f3.db"; },
        [&](const QString& q) { asked.append(q.section(u' ', 0, 0).toInt()); return true; },
        [&](const QString& f) { opened.append(f); }, [](const QString&) { ADD_FAILURE(); });
    EXPECT_EQ(asked, QList<int>({5}));
    // Twelve files less the missing one. That one is not listed either, since the last callback
    // reports a failure when called.
    EXPECT_EQ(opened.size(), 11);
    EXPECT_FALSE(opened.contains("/f3.db"));
}

TEST(Projects, CascadeGrid)
{
    // Seven windows are one too many for a single column, since six still fit in one in the cases
    // below; two columns then need four rows.
    const TCascadePlan p = CascadePlan(7, 800, 600, 1280, 800);
    EXPECT_EQ(p.Cols, 2);
    EXPECT_EQ(p.Rows, 4);
    EXPECT_EQ(p.W, 800);
    EXPECT_EQ(p.H, 600);
    // The room left on the desktop is shared out: dy = 200 / 4 = 50 per row and dx = 480 / 2 = 240
    // per column, while each row also shifts right by an eighth of the width, 100.
    const int dy = (800 - 600) / 4, dx = (1280 - 800) / 2, shift = 800 / 8;
    ASSERT_EQ(p.Positions.size(), 7);
    QSet<QPair<int, int>> seen;
    for (int k = 0; k < 7; ++k) {
        // Windows fill a column from top to bottom before the next begins: k = 5 is column 1, row
        // 1, at (240 + 100, 50).
        const int c = k / 4, r = k % 4;
        EXPECT_EQ(p.Positions[k], QPoint(c * dx + r * shift, r * dy)) << k;
        seen.insert({p.Positions[k].x(), p.Positions[k].y()});
    }
    EXPECT_EQ(seen.size(), 7);

    struct Case { int n, w, h, cols, rows, W, H; };
    // No windows give an empty plan with zero sizes. Thirteen need three columns, and five rows
    // hold them. The size is capped at the desktop less 64 per column and 24 per row, so the large
    // request shrinks to 1088 by 680 there and to 1216 by 776 for one window.
    const Case cases[] = {
        {0, 800, 600, 0, 0, 0, 0},
        {1, 800, 600, 1, 1, 800, 600},
        {6, 800, 600, 1, 6, 800, 600},
        {13, 5000, 5000, 3, 5, 1280 - 3 * 64, 800 - 5 * 24},   // limited by the desktop
        {1, 5000, 5000, 1, 1, 1216, 776},
    };
    for (const Case& c : cases) {
        const TCascadePlan q = CascadePlan(c.n, c.w, c.h, 1280, 800);
        EXPECT_EQ(q.Cols, c.cols) << c.n;
        EXPECT_EQ(q.Rows, c.rows) << c.n;
        EXPECT_EQ(q.W, c.W) << c.n;
        EXPECT_EQ(q.H, c.H) << c.n;
        EXPECT_EQ(q.Positions.size(), c.n);
    }
    // The result holds indexes, ordered by ascending value; the two equal values 300 at 0 and 2
    // keep their order.
    EXPECT_EQ(CascadeOrder({300, 200, 300, 100}), QList<int>({3, 1, 0, 2}));
}

TEST(Projects, StatusListReadsEveryHeader)
{
    const QString dir = NewTestFolder("status");
    const QString good = dir + "/good.db", text = dir + "/notes.db", small = dir + "/small.db",
                  gone = dir + "/gone.db";
    {
        // SQLite writes nothing to a new file until something is stored, so the table is what
        // gives this database a header to read.
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(good.toUtf8().constData(), &h), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(h, "CREATE TABLE t(x)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(h);
    }
    QFile t(text);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    // This makes 620 bytes, more than the 100 of an SQLite header, so the file is turned down for
    // its content and not for its length.
    t.write(QByteArray("just some text, not a database\n").repeated(20));
    t.close();
    QFile sm(small);
    ASSERT_TRUE(sm.open(QIODevice::WriteOnly));
    // The explicit length 16 keeps the zero byte that ends the signature. With 84 more zeros the
    // file is exactly one header long: the signature is right, but the fields behind it are empty,
    // and it must not count as ready.
    sm.write(QByteArray("SQLite format 3\0", 16) + QByteArray(84, '\0'));
    sm.close();

    TDBStatusList st;
    QStringList progress;
    // Five entries name four files, as the table part is ignored and the good file appears twice.
    // The progress callback therefore runs four times.
    st.Rebuild({gone + "|T", good, text, small, good + "|t"},
               [&](int i, int n, const QString& f) { progress << QStringLiteral("%1/%2 %3").arg(i).arg(n).arg(f); });
    ASSERT_EQ(st.Names.size(), 4);
    EXPECT_EQ(progress.size(), 4);
    struct Case { QString file; bool ready; const char* shortSuffix; };
    const Case cases[] = {{good, true, " - ✓"}, {text, false, " - ✘"}, {small, false, " - ✘"}, {gone, false, " - ✘"}};
    for (const Case& c : cases) {
        const TSQLite3FileHeader* h = st.HeaderOf(c.file);
        ASSERT_NE(h, nullptr) << c.file;
        EXPECT_EQ(h->Status == 0, c.ready) << c.file << " " << h->StatusText;
        // Feeds the status just read into the drawing, so the numbers of the header reader and the
        // marks of the list are checked against each other.
        const TDrawnEntry d = DBEntryDrawParts(c.file, false, false, true, h->Status, h->StatusText);
        EXPECT_EQ(d.Parts.last().Text, c.shortSuffix) << c.file;
    }
    EXPECT_EQ(st.HeaderOf(gone)->Status, 2);
    EXPECT_EQ(st.HeaderOf(dir + "/other.db"), nullptr);
    TSQLite3FileHeader h;
    h.Status = 3;
    // Replacing works for a file already in the list and overwrites its header; for an unknown
    // file it returns false.
    EXPECT_TRUE(st.Replace(good, h));
    EXPECT_EQ(st.HeaderOf(good)->Status, 3);
    EXPECT_FALSE(st.Replace(dir + "/other.db", h));
}
