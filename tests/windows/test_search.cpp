// The searches' logic: masks, history, candidates, the file search with its progress lines and
// the schema searches over one connection.
#include "KvdProjects.h"
#include "KvdSearch.h"
#include "SearchFixture.h"
#include "StdSQLite3.h"
#include "TStringList.h"

#include <gtest/gtest.h>
#include <QFileInfo>
#include <QMap>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

using namespace searchfixture;

namespace {
// Ports made by ports() hold a pointer to this Recorder, so it must stay alive and in place for as
// long as they are in use. Lines keeps only what was added after the last ClearLines, and Pause
// adds up the milliseconds asked for instead of sleeping.
struct Recorder {
    QStringList lines;
    int pauses = 0;
    TSearchPorts ports()
    {
        // Only three members are set here. A test that needs ReadHeader, StoredStatus or Stopped
        // assigns them on its own copy, and that copy still writes to this Recorder.
        TSearchPorts p;
        p.ClearLines = [this] { lines.clear(); };
        p.AddLine = [this](const QString& l) { lines << l; };
        p.Pause = [this](int ms) { pauses += ms; };
        return p;
    }
};
}  // namespace

TEST(Search, MasksPatternsAndHistory)
{
    // A text without an asterisk is wrapped in them, one with an asterisk keeps its own. ".*" is
    // added only when the text has no dot: "a*b" becomes "a*b.*", while "x.db" becomes "*x.db*".
    EXPECT_EQ(SearchFileMask("abc"), "*abc*.*");
    EXPECT_EQ(SearchFileMask("*.*db"), "*.*db");
    EXPECT_EQ(SearchFileMask("a*b"), "a*b.*");
    EXPECT_EQ(SearchFileMask("x.db"), "*x.db*");
    // Only a percent sign counts as the user's own pattern. "c%t" stays anchored at both ends,
    // whereas "cust" is matched anywhere in a name.
    EXPECT_EQ(SearchLikePattern("cust"), "%cust%");
    EXPECT_EQ(SearchLikePattern("c%t"), "c%t");

    QStringList h;
    // The text is trimmed before it is stored, and the stored form is what the call returns.
    EXPECT_EQ(SearchHistoryAdd(h, " abc "), "abc");
    SearchHistoryAdd(h, "x");
    // "ab" is the beginning of the entry "abc", so it adds nothing. "AB" below shows that this
    // ignores case.
    SearchHistoryAdd(h, "ab");
    EXPECT_EQ(h, QStringList({"abc", "x"}));
    SearchHistoryAdd(h, "x");
    SearchHistoryAdd(h, "AB");
    EXPECT_EQ(h, QStringList({"abc", "x"}));
    // The longer "abcd" is new although "abc" is its beginning. It goes to the front, and the
    // shorter entry stays.
    SearchHistoryAdd(h, "abcd");
    EXPECT_EQ(h, QStringList({"abcd", "abc", "x"}));

    // Empty and blank names are dropped and exact repeats go, but names differing only in case are
    // both kept. Sorting ignores case, and here the variants stay in the order they first came:
    // "b" stood before "B".
    QStringList n = {"b", "", "A", "a", "B", "a", "  "};
    SortSearchNames(n);
    EXPECT_EQ(n, QStringList({"A", "a", "b", "B"}));
}

TEST(Search, PlacesAndCandidates)
{
    const QStringList files = {"/d/x.db", "/d/y.db | T", "/e/z.db"};
    // The folders come from the files, with a table part such as " | T" cut off first. Two files
    // in /d/ give one place, and the sub-folder flag passed as true does not reach these places.
    QList<TSearchPlace> p = SearchPlaces(files, false, "/f", true);
    ASSERT_EQ(p.size(), 2);
    EXPECT_EQ(p[0].Folder, "/d/");
    EXPECT_FALSE(p[0].SubFolders);
    EXPECT_EQ(p[1].Folder, "/e/");
    // With no files to take folders from, the given folder is used, and now the sub-folder flag
    // counts.
    p = SearchPlaces({}, false, "/f", true);
    ASSERT_EQ(p.size(), 1);
    EXPECT_EQ(p[0].Folder, "/f");
    EXPECT_TRUE(p[0].SubFolders);
    // A true second argument picks the given folder even though the list has files. value(0)
    // yields an empty place instead of failing if the result were empty.
    EXPECT_EQ(SearchPlaces(files, true, "/f", false).value(0).Folder, "/f");

    const QStringList results = {"/r/r.db | X", "/d/x.db | Y"};
    // The first argument chooses the source: 0 takes the project's files, 1 the earlier results, 2
    // both. The flag adds the project's files to choice 1. Table parts are cut off, /d/x.db from
    // both lists appears once, and the paths come back sorted.
    EXPECT_EQ(SearchCandidates(0, false, files, results), QStringList({"/d/x.db", "/d/y.db", "/e/z.db"}));
    EXPECT_EQ(SearchCandidates(1, false, files, results), QStringList({"/d/x.db", "/r/r.db"}));
    EXPECT_EQ(SearchCandidates(1, true, files, results), QStringList({"/d/x.db", "/d/y.db", "/e/z.db", "/r/r.db"}));
    EXPECT_EQ(SearchCandidates(2, false, files, results), QStringList({"/d/x.db", "/d/y.db", "/e/z.db", "/r/r.db"}));
}

TEST(Search, FileSearchListsOnlyValidFiles)
{
    const QString f = MakeFolder("search_files");
    struct Case { QList<TSearchPlace> places; QString text; QStringList want; };
    // The first row finds "abcfile" through "*abc*.*", so the mask's ".*" also accepts a name
    // without a dot. Big.DB found by "*.*db" and by "big.db" shows that matching ignores case. The
    // third row gets its place from a file's folder, so sub/deep.db is missing although true was
    // passed. The last row names one folder in two spellings.
    const Case cases[] = {
        {{{f, false}}, "abc", {f + "/abc.sqlite", f + "/abcfile", f + "/xabcx.db"}},
        {{{f, true}}, "*.*db", {f + "/Big.DB", f + "/good1.db", f + "/sub/deep.db", f + "/xabcx.db"}},
        {SearchPlaces({f + "/good1.db"}, false, "/nowhere", true), "*.*db", {f + "/Big.DB", f + "/good1.db", f + "/xabcx.db"}},
        {{{f, true}}, "big.db", {f + "/Big.DB"}},
        {{{f, false}, {f + "/", false}}, "*.*db", {f + "/Big.DB", f + "/good1.db", f + "/xabcx.db"}},   // each once
    };
    for (const Case& c : cases) {
        Recorder r;
        EXPECT_EQ(SearchDBFiles(c.places, SearchFileMask(c.text), r.ports()), c.want) << c.text;
        EXPECT_EQ(r.lines, QStringList({"Finding files, please wait...", "Checking validity...", "Finding Complete."}));
        // A pause is asked for only when some file could not be read.
        EXPECT_EQ(r.pauses, 0);
    }
}

TEST(Search, NamesThatAreNotUtf8)
{
    const QString f = NewTestFolder("search_bytes");
    // A QString cannot carry a lone Latin-1 byte through to the file system, so these paths are
    // put together as bytes.
    const QByteArray dir = QFile::encodeName(f);
    // a valid file and a text file whose names hold a Latin-1 byte, a valid file in a dot-folder
    ASSERT_TRUE(QDir().mkpath(f + "/.hidden"));
    for (const QByteArray& n : {dir + "/caf\xE9.db", dir + "/.hidden/h.db"}) ASSERT_TRUE(MakeDBAt(n, "CREATE TABLE t(a)"));
    // fopen takes the raw bytes of the name. The 200 characters are more than the 100 bytes of an
    // SQLite header, so the file is turned down for its content and not for being short.
    FILE* t = std::fopen((dir + "/not\xE9.db").constData(), "w");
    // This has to stop the test, since writing through a null stream is undefined.
    ASSERT_NE(t, nullptr);
    std::fputs(QByteArray(200, 'x').constData(), t);
    std::fclose(t);
    Recorder r;
    QList<QByteArray> names;
    // Names receives the real bytes of each kept file, in step with the returned texts. The text
    // file is dropped without a line of its own, and .hidden is not entered although sub-folders
    // are searched.
    const QStringList kept = SearchDBFiles({{f, true}}, "*.*db", r.ports(), &names);
    EXPECT_EQ(kept, QStringList({f + "/caf\uFFFD.db"}));
    EXPECT_EQ(names, QList<QByteArray>({dir + "/caf\xE9.db"}));
    EXPECT_EQ(r.lines, QStringList({"Finding files, please wait...", "Checking validity...", "Finding Complete."}));
    // the listed text reaches no file; a table search's line is judged by its file part
    EXPECT_NE(SearchResultOpenRefusal(kept[0], names[0]), "");
    EXPECT_NE(SearchResultOpenRefusal(kept[0] + " | t"), "");
    // This creates a file really named with U+FFFD. The text now leads to an existing file, but
    // names[0] still holds the other file's bytes, so the pair is refused until text and bytes
    // agree.
    MakeDB(kept[0]);
    EXPECT_NE(SearchResultOpenRefusal(kept[0], names[0]), "") << "the text names the other file";
    EXPECT_EQ(SearchResultOpenRefusal(kept[0], QFile::encodeName(kept[0])), "");
    EXPECT_EQ(SearchResultOpenRefusal(kept[0] + " | t"), "");
}

// Two files whose names show alike, one not UTF-8 and one really named with U+FFFD: the schema
// searches over the file search's rows read each file by its own bytes, each line keeps its
// file's, and only the real name's lines open. The project's status of the text is the real file's.
TEST(Search, SchemaSearchesReadEachFileByItsBytes)
{
    const QString f = NewTestFolder("search_twins");
    const QByteArray dir = QFile::encodeName(f);
    // EF BF BD is U+FFFD in UTF-8, the very character that the lone E9 byte is shown as. Both
    // names therefore become the same QString.
    const QByteArray latin = dir + "/caf\xE9.db", real = dir + "/caf\xEF\xBF\xBD.db";
    // Each file gets its own table name, so a result line tells which file was really read.
    ASSERT_TRUE(MakeDBAt(latin, "CREATE TABLE tab_latin(a)"));
    ASSERT_TRUE(MakeDBAt(real, "CREATE TABLE tab_real(a)"));
    Recorder r;
    QList<QByteArray> names;
    const QStringList kept = SearchDBFiles({{f, false}}, "*.*db", r.ports(), &names);
    const QString listed = f + "/caf\uFFFD.db";
    // The same text twice is right here: rows are told apart by their bytes, and merging by text
    // would lose a file.
    ASSERT_EQ(kept, QStringList({listed, listed}));
    // the project's entry of the text and the real file's row are one file
    QList<QByteArray> candidateNames;
    // The project's entry is only a text, which encodes to the real file's bytes. It merges with
    // that row, so three inputs give two candidates.
    const QStringList candidates = SearchCandidates(1, true, {listed}, kept, names, &candidateNames);
    EXPECT_EQ(candidates, QStringList({listed, listed}));
    // Sorting makes the comparison independent of the order returned; E9 comes before EF. It moves
    // the names without their candidates, which does no harm only because both candidate texts are
    // equal.
    std::sort(candidateNames.begin(), candidateNames.end());
    EXPECT_EQ(candidateNames, QList<QByteArray>({latin, real}));

    TSQLite3Database db;
    // Returns each result line with the bytes of its file. A map would hide a missing name, so the
    // two lengths are compared first; value(i) then gives an empty name instead of asserting.
    const auto search = [&](bool Field, const TSearchPorts& Ports) {
        QList<QByteArray> lineNames;
        const QStringList lines = SearchSchemas(db, candidates, "%tab%", Field, Ports, candidateNames, &lineNames);
        EXPECT_EQ(lineNames.size(), lines.size());
        QMap<QString, QByteArray> got;
        for (qsizetype i = 0; i < lines.size(); ++i) got[lines[i]] = lineNames.value(i);
        return got;
    };
    const QMap<QString, QByteArray> both{{listed + " | tab_latin", latin}, {listed + " | tab_real", real}};
    // Both searches must find both tables. Their only column is "a", so the field search does not
    // go by column names alone.
    for (const bool field : {false, true}) {
        const QMap<QString, QByteArray> got = search(field, r.ports());
        EXPECT_EQ(got, both) << (field ? "field search" : "table search");
        for (auto i = got.cbegin(); i != got.cend(); ++i)
            EXPECT_EQ(SearchResultOpenRefusal(i.key(), i.value()).isEmpty(), i.value() == real) << i.key().toStdString();
    }
    // a status the project keeps for the text skips the real file, not the other one
    TSearchPorts p = r.ports();
    // The return value tells whether a status is stored, so s counts only when it is true. The
    // callback sees nothing but the text, which both files share.
    p.StoredStatus = [&](const QString& n, int& s) {
        s = 3;
        return n == listed;
    };
    EXPECT_EQ(search(false, p), (QMap<QString, QByteArray>{{listed + " | tab_latin", latin}}));
    ::unlink(latin.constData());
}

TEST(Search, LockedFilesAreNamedAndPause)
{
    const QString f = MakeFolder("search_locked");
    Recorder r;
    TSearchPorts p = r.ports();
    // Stands in for a file locked by another program: the header is really read, then status 3 is
    // set for one file. The order matters because the read fills the same header.
    p.ReadHeader = [&](const QString& n, TSQLite3FileHeader& h) {
        ReadDBFileHeader(n, h);
        if (n.endsWith("xabcx.db")) h.Status = 3;
    };
    // A file reported as locked is left out of the result, while the files around it are still
    // listed.
    EXPECT_EQ(SearchDBFiles({{f, false}}, "*abc*.*", p), QStringList({f + "/abc.sqlite", f + "/abcfile"}));
    EXPECT_EQ(r.lines, QStringList({"Finding files, please wait...", "Checking validity...",
                                    "Error reading Locked file: \"" + f + "/xabcx.db\"", "Finding Complete.",
                                    "Failed to read some files (see above)... "}));
    EXPECT_EQ(r.pauses, 3000);

    // a stop request ends the search at its next file
    int reads = 0;
    bool stop = false;
    // The stop flag is raised inside the first read, so that file is still finished. The wide mask
    // and the sub-folders offer more than one file, without which a count of 1 would prove
    // nothing.
    p.ReadHeader = [&](const QString& n, TSQLite3FileHeader& h) {
        ++reads;
        stop = true;
        ReadDBFileHeader(n, h);
    };
    p.Stopped = [&] { return stop; };
    SearchDBFiles({{f, true}}, "*.*", p);
    EXPECT_EQ(reads, 1);
}

TEST(Search, UnreadableFileIsNamedLocked)
{
    if (geteuid() == 0) GTEST_SKIP() << "root reads files of mode 000";
    const QString f = MakeFolder("search_mode000");
    // Empty permissions are mode 000, so here the search's own reader fails, with no ReadHeader
    // port in place.
    ASSERT_TRUE(QFile::setPermissions(f + "/xabcx.db", QFileDevice::Permissions()));
    Recorder r;
    const QStringList kept = SearchDBFiles({{f, false}}, "*abc*.*", r.ports());
    // The rights are given back before the checks, so the file is usable again even when one of
    // them fails.
    QFile::setPermissions(f + "/xabcx.db", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(kept, QStringList({f + "/abc.sqlite", f + "/abcfile"}));
    EXPECT_EQ(r.lines.value(2), "Error reading Locked file: \"" + f + "/xabcx.db\"");
    EXPECT_EQ(r.pauses, 3000);
}

TEST(Search, SchemaSearches)
{
    const QString f = MakeFolder("search_schema");
    const QString g = f + "/good1.db";
    // The quote stands in both the table's and the column's name, to try the pattern and the
    // result line with it.
    ASSERT_TRUE(MakeDB(f + "/q.db", "CREATE TABLE \"it's\"(\"it's\" TEXT); CREATE TABLE plain(a);"));
    const QFileInfo before(g);
    const QByteArray bytes = [&] { QFile x(g); x.open(QIODevice::ReadOnly); return x.readAll(); }();
    TSQLite3Database db;
    struct Case { QString text; bool field; QStringList files; QStringList want; };
    // "cust_" becomes "%cust_%", which needs one more character, so Cust drops out while
    // OldCustomers stays. "email" names a column, yet the line shows its table. The text with "OR
    // 1=1" holds a percent sign and is used as it is; it finds nothing, so its quote does not end
    // the pattern. Files that are no database or do not exist add no lines and do not stop the
    // search.
    const Case cases[] = {
        {"cust", false, {g}, {g + " | Cust", g + " | Customer", g + " | Custs", g + " | OldCustomers"}},
        {"cust_", false, {g}, {g + " | Customer", g + " | Custs", g + " | OldCustomers"}},
        {"email", true, {g}, {g + " | Customer"}},
        {"it's", true, {g, f + "/q.db"}, {f + "/q.db | it's"}},
        {"%' OR 1=1 --", true, {g, f + "/q.db"}, {}},
        {"cust", false, {f + "/notdb.db", f + "/gone.db", g + " | T"}, {g + " | Cust", g + " | Customer", g + " | Custs", g + " | OldCustomers"}},
    };
    for (const Case& c : cases) {
        Recorder r;
        QStringList got = SearchSchemas(db, c.files, SearchLikePattern(c.text), c.field, r.ports());
        EXPECT_EQ(got, c.want) << c.text;
        EXPECT_EQ(r.lines.value(0), c.field ? "Finding Table objects, please wait..." : "Finding Tables, please wait...");
        EXPECT_EQ(r.lines.value(1), "Checking validity...");
    }
    // The searches open and close the files on the caller's connection and must leave it closed.
    EXPECT_FALSE(db.IsOpen());
    // a stored status other than Ready skips the file unopened
    Recorder r;
    TSearchPorts p = r.ports();
    p.StoredStatus = [&](const QString& n, int& s) { s = 3; return n == g; };
    EXPECT_EQ(SearchSchemas(db, {g}, "%cust%", false, p), QStringList());
    // the searched file keeps its bytes and time
    QFile x(g);
    ASSERT_TRUE(x.open(QIODevice::ReadOnly));
    EXPECT_EQ(x.readAll(), bytes);
    EXPECT_EQ(QFileInfo(g).lastModified(), before.lastModified());
}

TEST(Search, HelpTextsOfTheThreeTabs)
{
    // The index is the tab number. The texts are compared line by line to the last blank, so a
    // change of wording has to be made here as well.
    const QStringList want[] = {
        {"Find Database files                                     (Click to expand Help)",
         "  ",
         "  Specify a File-name or part thereof to search for.",
         "    - Use file wildcard underscore ( _ ) to substitute a letter or",
         "    - wildcard asterisk ( * ) to substitute part of a word.",
         "  ",
         "  Tick \"I want to specify...\" to show the folder-selection and browse button.  Un-tick it to look ",
         "    within the current Project folders only.",
         "  ",
         "  Tick \"Include sub folders...\" to search the entire downward folder tree. Note that this might",
         "    cause long-running searches.",
         "  Folders and files whose names begin with a dot are skipped."},
        {"Find Data Tables                                        (Click to expand Help)",
         "  ",
         "  Specify a Table-name or part thereof to search for.",
         "",
         "    - You may use SQL wildcard underscore ( _ ) to substitue a character or",
         "    - SQL wildcard percent ( % ) to substitute any group of characters (or no group).",
         "    - Not specifying any wildcard will match the text as part of a Table-name.",
         "  ",
         "  The search results will list links to Databse files and tables (in parentheses) with Table-names",
         "    that match the search criteria.",
         "  Use the  \"Look inside...\" setting to control which Databases to search."},
        {"Find Database Fields or Objects                    (Click to expand Help)",
         "  ",
         "   Specify a Field-name, Trigger, Key or Index name or part thereof to search for.",
         "",
         "    - You may use SQL wildcard underscore ( _ ) to substitue a character or",
         "    - SQL wildcard percent ( % ) to substitute any group of characters (or no group).",
         "    - Not specifying any wildcard will match the text as part of a Table-object name.",
         "  ",
         "  The search results will list links to Databse files and tables (in parentheses) which contain database",
         "    objects that match the search criteria.",
         "  Use the  \"Look inside...\" setting to control which Databases to search."},
    };
    for (int tab = 0; tab < 3; ++tab) EXPECT_EQ(SearchHelpText(tab).split("\r\n"), want[tab]) << tab;
}

TEST(Search, AddReplacesTheSameFileOnly)
{
    // "/d/x.db2" begins with "/d/x.db" but is another file, so comparing beginnings would wrongly
    // replace it.
    TStringList l = TStringList::FromQStringList({"/d/x.db2"});
    AddSearchResult(l, "/d/x.db | T");
    EXPECT_EQ(l.ToQStringList(), QStringList({"/d/x.db2", "/d/x.db | T"}));
    l = TStringList::FromQStringList({"/a.db", "/d/x.db"});
    AddSearchResult(l, "/d/x.db | T");
    EXPECT_EQ(l.ToQStringList(), QStringList({"/a.db", "/d/x.db | T"}));
}
