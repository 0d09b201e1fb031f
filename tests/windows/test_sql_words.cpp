// Completion words: the built-in lines, a schema's lines, the insert and item texts, jquery.js.
#include "KvdSQLWords.h"
#include "SQLiteTestUtil.h"
#include "StdToolsCSV.h"
#include "SynHighlighterSQL.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <QFile>
#include <QSet>

namespace {

// The database window's highlighter.
struct WindowSyn {
    TSynSQLSyn syn;
    // The layout must be applied before colors() is called, because the item texts below contain
    // the colours it sets.
    WindowSyn() { ApplySQLSynLayout(syn); }
    TSQLWordColors colors() const { return SQLWordColorsOf(syn); }
    std::function<bool(const QString&)> isKeyword()
    {
        // The function refers to this object, so it must not outlive it. The tests keep a named
        // WindowSyn until the lists are filled.
        return [this](const QString& w) { return syn.IsKeyword(w); };
    }
};

// AppendBuiltInSQLWords adds to a list, so the helper starts from an empty one to make counts and
// positions meaningful.
TStringList BuiltIn(bool pragmas)
{
    TStringList L;
    AppendBuiltInSQLWords(L, pragmas);
    return L;
}

// The fields of the built-in line of word (first one of that kind).
TStringList BuiltInFields(const QString& code, const QString& word)
{
    const TStringList L = BuiltIn(true);
    TStringList f;
    // The field count is tested first, so f[0] and f[1] are not read from a line that is too
    // short. The kind must match too, since one word may occur under several kinds.
    for (int i = 0; i < L.Count(); ++i)
        if (ParseCSVLine(L[i], f) >= 4 && f[0] == code && f[1] == word) return f;
    // ADD_FAILURE records the failure but does not leave the function, so the caller receives an
    // empty list. Tests that go on to use several fields check the count first.
    ADD_FAILURE() << "no line " << code.toStdString() << " " << word.toStdString();
    return TStringList();
}

}  // namespace

TEST(SQLWords, BuiltInLines)
{
    EXPECT_EQ(BuiltIn(true).Count(), 308);
    EXPECT_EQ(BuiltIn(false).Count(), 257);
    const TStringList L = BuiltIn(true);
    for (const char* line : {
             "keyw, Select,,\"Select Query \\column{}Select * from <table> where c1 = v1\"",
             "func, substr,\"(s,i[,n])\",\"Returns all [or n] characters from s starting at i\"",
             "prag, wal_checkpoint,(m),\"Set a checkpoint - Modes: PASSIVE, FULL, RESTART, TRUNCATE\"",
             "type, BOOLEAN,,\"Boolean type, stored as Real (Numeric affinity)\""})
        EXPECT_GE(L.IndexOf(QString::fromUtf8(line)), 0) << line;
    // every line has its four fields
    TStringList f;
    // The empty fields count as well: a keyword line with nothing in its third field still has
    // four.
    for (int i = 0; i < L.Count(); ++i) EXPECT_GE(ParseCSVLine(L[i], f), 4) << L[i].toStdString();
    // The description is quoted in the line, and parsing turns its doubled quotes back into single
    // ones.
    EXPECT_EQ(BuiltInFields("unkn", "*")[3], "Asterisk or alias for \"ALL columns\"");
    EXPECT_EQ(BuiltInFields("xfnc", "pi")[3], "Ratio of Circumference to Diameter Pi. (3.14159265...)");
    EXPECT_EQ(BuiltInFields("xfnc", "maxfloat")[3], "Highest usable Float value. (1.79769313486E+308...)");
}

TEST(SQLWords, KindsAndInsertTexts)
{
    struct Case { const char* code; int kind; };
    // Blanks do not matter in a kind code, neither the padding behind "tab" nor those inside "t a
    // b". An empty code counts as unknown.
    const Case kinds[] = {{"keyw", swkKeyword}, {"type", swkType}, {"func", swkFunction}, {"oper", swkOperator},
                          {"prag", swkPragma},  {"db", swkDatabase}, {"tab  ", swkTable}, {"col", swkColumn},
                          {"ind", swkIndex},    {"tri", swkTrigger}, {"xfnc", swkExtFunction}, {"tvw  ", swkView},
                          {"unkn", swkUnknown}, {"", swkUnknown},   {"t a b", swkTable}};
    for (const Case& c : kinds) EXPECT_EQ(SQLWordKind(c.code), c.kind) << c.code;

    // pragma templates as the built-in lines carry them
    struct Ins { const char* word; const char* text; };
    const Ins pragmas[] = {{"auto_vacuum", "auto_vacuum = 1"},   {"busy_timeout", "busy_timeout = 1000"},
                           {"encoding", "encoding = \"UTF-8\""}, {"cache_size", "cache_size = "},
                           {"table_info", "table_info"},         {"query_only", "query_only = 1"},
                           {"application_id", "application_id = "}, {"stats", "stats"}};
    for (const Ins& p : pragmas) {
        const TStringList f = BuiltInFields("prag", p.word);
        if (f.Count() >= 4) {
            EXPECT_EQ(SQLWordInsertText(swkPragma, f[1], f[2]), p.text) << p.word;
        }
    }
    // The first member is a kind code here, not a word. Keywords and types come out in capitals.
    // Tables, views and extension functions get a blank behind them, while plain functions and
    // columns stay exactly as they are.
    const Ins others[] = {{"keyw", "SELECT"}, {"func", "substr"}, {"tab", "Customers "}, {"xfnc", "md5 "},
                          {"tvw", "v1 "},     {"col", "id"},      {"type", "INT"}};
    const char* words[] = {"Select", "substr", "Customers", "md5", "v1", "id", "int"};
    // The two arrays run in parallel, so a new case needs an entry in both at the same position.
    for (size_t i = 0; i < std::size(others); ++i)
        EXPECT_EQ(SQLWordInsertText(SQLWordKind(others[i].word), words[i], QString()), others[i].text) << words[i];
}

TEST(SQLWords, ItemTexts)
{
    const WindowSyn w;
    const TSQLWordColors c = w.colors();
    const TStringList sel = BuiltInFields("keyw", "Select");
    ASSERT_EQ(sel.Count(), 4);
    // The description carries its own \column{} mark, which passes through unchanged and splits
    // the text over two columns of the list.
    EXPECT_EQ(SQLWordItemText(swkKeyword, sel[1], sel[2], sel[3], c, true),
              "\\image{1}  \\color{clGray} SQL\\column{}\\color{clNavy}\\style{+B }Select\\style{-B}\\column{}"
              "\\color{$606060}Select Query \\column{}Select * from <table> where c1 = v1");
    // The arguments of a function stand in the same column as its name. The third field of a
    // column word gets a column of its own instead, as the next check shows.
    EXPECT_EQ(SQLWordItemText(swkFunction, "abs", "(x)", "d", c, false),
              "\\color{clGray}function\\column{}\\color{$000958FF}\\style{+B }abs\\style{-B}"
              "\\color{clOlive} (x)\\column{}\\column{}\\color{$606060}d");
    EXPECT_EQ(SQLWordItemText(swkColumn, "id", ".     primary key", "on main . t  - INT", c, false),
              "\\color{clGray}column\\column{}\\color{$00FF9B37}\\style{+B }id\\style{-B}\\column{}"
              "\\color{clOlive} .     primary key\\color{$606060}\\column{}on main . t  - INT");
    // With an empty description, a database line shows its name followed by "Database".
    EXPECT_EQ(SQLWordItemText(swkDatabase, "main", "", "", c, false),
              "\\color{clGray}db\\column{}\\color{$00606060}\\style{+B }main\\style{-B}\\column{}"
              "\\color{$606060}\\column{}main Database");

    // a long name shows 3 + "..." + 19 characters; its insert text stays whole
    const QString name = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123");
    ASSERT_EQ(name.size(), 30);
    // The "}" before abc pins the start of the shown name to the end of the style mark. Of 30
    // characters the first 3 and the last 19, from l onwards, remain, 25 with the dots.
    EXPECT_TRUE(SQLWordItemText(swkTable, name, "", "", c, false).contains("}abc...lmnopqrstuvwxyz0123\\style{-B}"));
    // A name of 24 characters is still shown in full.
    EXPECT_TRUE(SQLWordItemText(swkTable, name.left(24), "", "", c, false).contains(name.left(24)));
    EXPECT_EQ(SQLWordInsertText(swkTable, name, ""), name + " ");
}

TEST(SQLWords, WithoutDatabase)
{
    TStringList L;
    // A null database is accepted and still yields the two master table names. They come first
    // because the gathering runs before the built-in words are added.
    GatherSQLSchemaWords(nullptr, L);
    AppendBuiltInSQLWords(L, true);
    TSQLWordLists out;
    WindowSyn w;
    FillSQLWordLists(L, w.colors(), w.isKeyword(), true, out);
    // The sum is 308 built-in lines and the 2 master tables. Both lists have the same length, as
    // one entry pairs the text shown with the text inserted.
    EXPECT_EQ(out.ItemList.Count(), 310);
    EXPECT_EQ(out.InsertList.Count(), 310);
    EXPECT_EQ(out.TableNames.CommaText(), "SQLITE_MASTER,SQLITE_TEMP_MASTER");
    EXPECT_EQ(out.InsertList[0], "SQLITE_MASTER ");
}

TEST(SQLWords, SchemaOfAConnection)
{
    auto db = OpenNewDB("words");
    // The objects cover the awkward names: a keyword as a table name, a quote inside a name, a
    // two-column key, and a table t that exists again in the attached database with other columns.
    RawExec(*db, R"(
        CREATE TABLE Customers (id INTEGER PRIMARY KEY, name TEXT);
        CREATE TABLE "order" (no INT);
        CREATE TABLE pair (a INT, b TEXT, PRIMARY KEY (a, b));
        CREATE VIEW v1 AS SELECT id FROM Customers;
        CREATE INDEX ixName ON Customers (name);
        CREATE TRIGGER trIns AFTER INSERT ON Customers BEGIN SELECT 1; END;
        CREATE TABLE "we""ird" (x INT);
        CREATE TABLE t (mainonly INT);
        CREATE TEMP TABLE scratch (s INT);
    )");
    const QString aux = NewDBPath("words_aux");
    RawExec(*db, ("ATTACH '" + aux + "' AS \"my db\"").toUtf8().constData());
    RawExec(*db, R"(CREATE TABLE "my db".t (auxonly INT, "a,b" TEXT))");

    TStringList L;
    GatherSQLSchemaWords(db.get(), L);
    // The lines are CSV, so the column "a,b" is put in quotes, and a quote inside a quoted
    // description is doubled, as in we""ird. The same name stays single in its own unquoted field.
    // Of the two-column key of pair, the first column carries the key mark.
    for (const char* line : {"db,   main,,\"\"",
                             "tab  ,Customers,,\"on main\"",
                             "col,  id,.     primary key,\"on main . Customers  - INTEGER\"",
                             "col,  name,,\"on main . Customers  - TEXT\"",
                             "col,  a,.     primary key,\"on main . pair  - INT\"",
                             "col,  b,,\"on main . pair  - TEXT\"",
                             "tvw  ,v1,,\"on main\"",
                             "col,  id,,\"on main . v1  - INTEGER\"",
                             "ind,  ixName,,\"on main . Customers\"",
                             "tri,  trIns,,\"on main . Customers\"",
                             "tab  ,we\"ird,,\"on main\"",
                             "col,  x,,\"on main . we\"\"ird  - INT\"",
                             "db,   temp,,\"\"",
                             "tab  ,scratch,,\"on temp\"",
                             "col,  s,,\"on temp . scratch  - INT\"",
                             "db,   my db,,\"\"",
                             "tab  ,t,,\"on my db\"",
                             "col,  auxonly,,\"on my db . t  - INT\"",
                             "col,  \"a,b\",,\"on my db . t  - TEXT\"",
                             "tab  ,SQLITE_MASTER,,\"Schema Master-Table\""})
        EXPECT_GE(L.IndexOf(QString::fromUtf8(line)), 0) << line;
    // each schema's columns are its own
    EXPECT_LT(L.IndexOf("col,  mainonly,,\"on my db . t  - INT\""), 0);
    EXPECT_LT(L.IndexOf("col,  auxonly,,\"on main . t  - INT\""), 0);

    // columns follow their table, in the table's order
    const int customers = L.IndexOf("tab  ,Customers,,\"on main\"");
    EXPECT_EQ(L.IndexOf("col,  id,.     primary key,\"on main . Customers  - INTEGER\""), customers + 1);
    EXPECT_EQ(L.IndexOf("col,  name,,\"on main . Customers  - TEXT\""), customers + 2);

    AppendBuiltInSQLWords(L, true);
    TSQLWordLists out;
    WindowSyn w;
    FillSQLWordLists(L, w.colors(), w.isKeyword(), true, out);
    // Insert texts hold the parsed names, so the CSV quotes around a,b are gone again, and the
    // table order keeps its blank.
    EXPECT_GE(out.InsertList.IndexOf("order "), 0);
    EXPECT_GE(out.InsertList.IndexOf("a,b"), 0);
    // TableNames holds words to be recognised as names in the editor. Tables, views and the
    // attached database are in it, an index is not, and order is left out because the highlighter
    // knows it as a keyword.
    const QStringList names = out.TableNames.CommaText().split(u',');
    EXPECT_TRUE(names.contains("Customers"));
    EXPECT_TRUE(names.contains("mydb"));   // blanks removed
    EXPECT_TRUE(names.contains("v1"));
    EXPECT_FALSE(names.contains("order"));
    EXPECT_FALSE(names.contains("temp"));
    EXPECT_FALSE(names.contains("ixName"));
    EXPECT_EQ(names.count("t"), 1);   // main.t and "my db".t share a name
}

// A view that no longer compiles loses its columns only.
TEST(SQLWords, SchemaWithABrokenView)
{
    auto db = OpenNewDB("words_broken");
    // SQLite lets a table be dropped while a view still refers to it. The view stays in the
    // schema, and reading its columns fails.
    RawExec(*db, R"(
        CREATE TABLE gone (g INT);
        CREATE VIEW vb AS SELECT g FROM gone;
        CREATE TABLE kept (k TEXT PRIMARY KEY, n INT);
        DROP TABLE gone;
    )");
    TStringList L;
    GatherSQLSchemaWords(db.get(), L);
    const int kept = L.IndexOf("tab  ,kept,,\"on main\"");
    ASSERT_GE(kept, 0);
    // The error must not end the gathering: the columns of a sound table in the same schema are
    // still listed behind it.
    EXPECT_EQ(L[kept + 1], "col,  k,.     primary key,\"on main . kept  - TEXT\"");
    EXPECT_EQ(L[kept + 2], "col,  n,,\"on main . kept  - INT\"");
    const int view = L.IndexOf("tvw  ,vb,,\"on main\"");
    ASSERT_GE(view, 0);
    // The view itself keeps its line, and the next line belongs to something else.
    EXPECT_FALSE(L[view + 1].startsWith("col,"));
    // A failed column read must not leave a statement open on the connection.
    EXPECT_FALSE(db->IsBusy());
}

// The column reads leave the transaction state as they found it: outside a transaction no lock
// stays behind for other connections; inside one they see its own uncommitted tables.
TEST(SQLWords, ColumnReadsKeepTheTransactionState)
{
    // Both passes run the same checks. The expected results follow inTransaction, so neither state
    // can pass by accident.
    for (const bool inTransaction : {false, true}) {
        const QString path = NewDBPath(inTransaction ? "words_in_tx" : "words_no_tx");
        auto db = std::make_unique<TSQLite3Database>();
        ASSERT_TRUE(db->Open(path, 0, false, false, false));
        RawExec(*db, "CREATE TABLE a (x INT);");
        // The transaction stays open while the words are gathered, and table b exists inside it
        // alone.
        if (inTransaction) RawExec(*db, "BEGIN; CREATE TABLE b (y TEXT);");
        TStringList L;
        GatherSQLSchemaWords(db.get(), L);
        EXPECT_GE(L.IndexOf("col,  x,,\"on main . a  - INT\""), 0) << inTransaction;
        // In the first pass b was not created, so its column must be missing. In the second it
        // must be found before any commit, which works if the reading uses this same connection.
        EXPECT_EQ(L.IndexOf("col,  y,,\"on main . b  - TEXT\"") >= 0, inTransaction);
        // sqlite3_get_autocommit returns nonzero outside a transaction. This catches both a
        // transaction left open and one ended too early by the gathering.
        EXPECT_EQ(sqlite3_get_autocommit(db->Handle()) != 0, !inTransaction);
        // The open transaction would itself block the second connection, so it has to end before
        // the write test.
        if (inTransaction) RawExec(*db, "COMMIT;");
        // another connection can write at once
        TSQLite3Database other;
        ASSERT_TRUE(other.Open(path, 0, false, true, false));
        // The first connection is still open here. A read lock left behind by it would keep this
        // write from committing, and the result would not be SQLITE_OK.
        EXPECT_EQ(sqlite3_exec(other.Handle(), "CREATE TABLE c (z INT);", nullptr, nullptr, nullptr), SQLITE_OK);
    }
}

TEST(SQLWords, WriteJQueryFile)
{
    QFile src(LODESTAFF_JQUERY_JS);
    ASSERT_TRUE(src.open(QIODevice::ReadOnly));
    // The written file is compared byte by byte with the source file, so a changed line end or
    // encoding would show.
    const QByteArray js = src.readAll();
    const QString dir = NewTestFolder("jquery");

    const QString fresh = dir + "/jquery.js";
    ASSERT_TRUE(WriteJQueryFile(fresh));
    QFile out(fresh);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), js);

    // an existing file, and a link planted at the name, stay as they were
    const QString existing = dir + "/old.js";
    {
        // The inner scope closes the file, and so flushes it, before WriteJQueryFile meets it.
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    EXPECT_FALSE(WriteJQueryFile(existing));
    const QString target = dir + "/target.js";
    const QString dangling = dir + "/dangling.js";
    // The target does not exist yet. A plain test for an existing file follows the link and finds
    // nothing, and a write would then create a file at the other end.
    ASSERT_TRUE(QFile::link(target, dangling));
    EXPECT_FALSE(WriteJQueryFile(dangling));
    // Tests the target itself, which shows that nothing was written through the link. A false
    // return value alone would not prove that.
    EXPECT_FALSE(QFile::exists(target));
    const QString toOld = dir + "/toold.js";
    // This link leads to a real file, whose content is read below to show that it was not
    // overwritten.
    ASSERT_TRUE(QFile::link(existing, toOld));
    EXPECT_FALSE(WriteJQueryFile(toOld));
    QFile o(existing);
    ASSERT_TRUE(o.open(QIODevice::ReadOnly));
    EXPECT_EQ(o.readAll(), "old");

    // An empty name and a missing folder are reported as failure; the folder is not created.
    EXPECT_FALSE(WriteJQueryFile(QString()));
    EXPECT_FALSE(WriteJQueryFile(dir + "/nosuchfolder/jquery.js"));
}
