// The schema tree's menu specs on real connections: captions, tags, hints and what stays disabled.
#include "KvdMenuRuns.h"
#include "KvdMenuSpecs.h"
#include "KvdSQLTemplates.h"
#include "KvdViewLayout.h"
#include "StdSQLite3.h"

#include <gtest/gtest.h>
#include <QFile>

#include "SQLiteTestUtil.h"

using namespace KvdMenuSpecs;

namespace {

// The search goes depth first, an item before its submenu and the submenu before the next sibling,
// and the first equal caption wins. Captions must match to the last trailing space. The result
// points into Specs, so that list has to outlive it; nullptr means that no level has the caption.
const TMenuSpec* find(const TMenuSpecs& Specs, const QString& Caption)
{
    for (const TMenuSpec& s : Specs) {
        if (s.Caption == Caption) return &s;
        if (const TMenuSpec* c = find(s.Items, Caption)) return c;
    }
    return nullptr;
}

// A missing caption is recorded as a failure and answers an empty text, so the test goes on
// without touching a null pointer.
QString hint(const TMenuSpecs& Specs, const QString& Caption)
{
    const TMenuSpec* s = find(Specs, Caption);
    EXPECT_TRUE(s) << Caption.toStdString();
    return s ? s->Hint : QString();
}

// An absent item reads as disabled but also fails the test, so a misspelt caption cannot make an
// EXPECT_FALSE(enabled(...)) pass unnoticed.
bool enabled(const TMenuSpecs& Specs, const QString& Caption)
{
    const TMenuSpec* s = find(Specs, Caption);
    EXPECT_TRUE(s) << Caption.toStdString();
    return s && s->Enabled;
}

// Only the top level is listed; use find to reach into submenus.
QStringList captions(const TMenuSpecs& Specs)
{
    QStringList r;
    for (const TMenuSpec& s : Specs) r << s.Caption;
    return r;
}

// Builds the tree node by hand, without a tree. The menus quote values by affinity, so it is
// derived from the declared type by the same function the program uses; a node without a type
// keeps an empty affinity.
TDBObjRec node(const QString& Name, const QString& Table = {}, const QString& Schema = QStringLiteral("main"),
               const QString& Type = {}, const QString& Default = {})
{
    TDBObjRec n;
    n.sName = Name;
    n.sTableName = Table;
    n.sDataBase = Schema;
    n.sType = Type;
    n.sAffinity = Type.isEmpty() ? QString() : KvdSQLTemplates::ColumnAffinity(Type);
    n.sDefault = Default;
    return n;
}

QStringList columnsOf(TSQLite3Database& db, const QString& Table, const QString& Schema = QStringLiteral("main"))
{
    TStringList l;
    db.QuerySingleColumn(l, QStringLiteral("SELECT name FROM pragma_table_info(") + QuoteSQLText(Table) +
                                QStringLiteral(", ") + QuoteSQLText(Schema) + QStringLiteral(")"),
                         0, false);
    QStringList r;
    for (int i = 0; i < l.Count(); ++i) r << l[i];
    return r;
}

// The page's context for a selected table: its columns and its objects-grid rows.
TMenuContext selected(TSQLite3Database& db, const QString& Table, const QString& Schema = QStringLiteral("main"))
{
    // curRefused is left at its default; the tests of refused tables set it themselves afterwards.
    TMenuContext c;
    c.curTable = Table;
    c.curSchema = Schema;
    c.curIsTable = true;
    c.Fields = columnsOf(db, Table, Schema);
    c.DBFile = db.FileName();
    // Automatic indexes have a NULL in the sql column, which ifnull turns into an empty text. The
    // comparison in ORDER BY is 0 for the table and 1 for the rest, so the table's own row comes
    // first, then indexes before triggers, each by name. The order of the submenus relies on this.
    std::unique_ptr<TSQLite3Statement> st =
        db.Prepare(QStringLiteral("SELECT type, name, ifnull(sql, '') FROM ") + MasterTableFor(Schema) +
                   QStringLiteral(" WHERE tbl_name = ?1 ORDER BY type <> 'table', type, name"));
    // The name is bound rather than pasted in, so quotes and semicolons in it cannot alter the
    // query.
    st->BindText(1, Table);
    while (st->Step() == SQLITE_ROW) c.Objects.append({st->ColumnText(0), st->ColumnText(1), st->ColumnText(2)});
    return c;
}

QString scalar(TSQLite3Database& db, const QString& sql)
{
    QString v;
    EXPECT_TRUE(db.QuerySingleValue(v, sql)) << db.LastError().toStdString();
    return v;
}

// The unqualified name finds main's table before one in an attached database. In the hostile test
// main.t has five rows and the attached t has two, so even a dropped main.t would show as a wrong
// count rather than pass.
qint64 canaryRows(TSQLite3Database& db)
{
    QString n;
    EXPECT_TRUE(db.QuerySingleValue(n, QStringLiteral("SELECT count(*) FROM t")));
    return n.toLongLong();
}

// Every test gets its own copy of the sample database and its own connection, so changes made by
// one test do not reach another.
class ChinookMenus : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = ChinookCopy("menuspecs");
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs on a
        // connection that did not open.
        ASSERT_FALSE(file.isEmpty());
        ASSERT_TRUE(db.Open(file, 0, false, false, false));
        // Adds a trigger and a view for the menus to work on. The view joins two names with "||"
        // on purpose: the bar is also the mark used in the templates, and the stored text must
        // survive that.
        RawExec(db, "CREATE TRIGGER trk_price BEFORE UPDATE OF UnitPrice ON Track WHEN NEW.UnitPrice < 0 "
                    "BEGIN SELECT RAISE(ABORT, 'negative price'); END;"
                    "CREATE VIEW CustomerNames AS SELECT CustomerId, FirstName || ' ' || LastName AS FullName, "
                    "Country FROM Customer;");
    }
    QString file;
    TSQLite3Database db;
};

}  // namespace

TEST(MenuHint, CodeIsBeforeTheFirstEqualsAndPayloadMustNotBeEmpty)
{
    struct Case {
        const char* hint;
        bool ok;
        const char* code;
        const char* payload;
    };
    // The split is at the first "=", so "a=1" stays inside the payload. Both halves must hold
    // something: "=SELECT 1" lacks a code, "QRY=" lacks a payload, and "QRY" has no separator at
    // all.
    for (const Case& c : {Case{"QRY=SELECT a=1 FROM t", true, "QRY", "SELECT a=1 FROM t"},
                          Case{"Q=SELECT 1", true, "Q", "SELECT 1"}, Case{"QUERY=SELECT 1", true, "QUERY", "SELECT 1"},
                          Case{"Z=1", true, "Z", "1"}, Case{"=SELECT 1", false, "", ""}, Case{"QRY", false, "", ""},
                          Case{"QRY=", false, "", ""}, Case{"", false, "", ""}}) {
        TMenuCommand cmd;
        EXPECT_EQ(ParseMenuHint(QString::fromLatin1(c.hint), cmd), c.ok) << c.hint;
        // After a refusal the contents of cmd are not checked, so callers should not rely on them
        // either.
        if (!c.ok) continue;
        EXPECT_EQ(cmd.Code, QString::fromLatin1(c.code));
        EXPECT_EQ(cmd.Payload, QString::fromLatin1(c.payload));
    }
    TMenuCommand q;
    ASSERT_TRUE(ParseMenuHint(QStringLiteral("QUERY=SELECT 1"), q));
    // The letter is the first character of the code, so "Q", "QRY" and "QUERY" share one letter
    // and code that must tell them apart has to compare Code.
    EXPECT_EQ(q.Letter(), u'Q');
}

TEST(MenuHint, TemplateSafeRefusesBarsAndMarkers)
{
    // A hash sign alone is harmless: "#ABC#" passes because it is not one of the markers the
    // templates replace. Quotes and spaces pass too, since quoting deals with those.
    for (const char* s : {"t", "a b", "x\"y", "#ABC#", "it's other.db", " t"}) EXPECT_TRUE(TemplateSafe(QString::fromLatin1(s))) << s;
    // A name with a bar or a known marker would be changed when the template is filled in,
    // wherever in the name it stands.
    for (const char* s : {"a|b", "#TBL#", "x#CPB#y", "#PKI#", "|"}) EXPECT_FALSE(TemplateSafe(QString::fromLatin1(s))) << s;
}

TEST_F(ChinookMenus, ColumnMenusOfTheSelectedTable)
{
    const TMenuContext c = selected(db, "Track");
    const TMenuSpecs name = ColumnMenuSpecs(node("Name", "Track", "main", "NVARCHAR(200)"), c);
    EXPECT_EQ(name.first().Caption, "[ Name  NVARCHAR(200) ]");
    EXPECT_TRUE(name.first().Default);
    // A text column gets its quotes in the template with the mark between them, while the INTEGER
    // column further down gets the bare mark.
    EXPECT_EQ(hint(name, "Show SELECT filtered on Name"), "SQL=SELECT * FROM Track WHERE Name = '|';");
    EXPECT_EQ(hint(name, "Show SQL to UPDATE Column Name"), "SQL=UPDATE Track SET Name = '||' WHERE Name = '';");
    // The clipboard marker stands without quotes even for a text column, so whatever replaces it
    // has to bring its own.
    EXPECT_EQ(hint(name, "Show UPDATE for value from Clipboard"), "SQL=UPDATE Track SET Name = #CPB# WHERE Name = '|';");
    // The tag is the column's position counted from 0: Name is the second column of Track. It is
    // an index into the context's Fields, so the two must come from the same table.
    EXPECT_EQ(find(name, "Show SELECT filtered on Name")->Tag, 1);

    const TMenuSpecs album = ColumnMenuSpecs(node("AlbumId", "Track", "main", "INTEGER"), c);
    EXPECT_EQ(hint(album, "Show SELECT filtered on AlbumId"), "SQL=SELECT * FROM Track WHERE AlbumId = |;");
    EXPECT_EQ(hint(album, "Add a New Column after \"AlbumId\"..."), "ADD=AlbumId");
    // The trailing spaces belong to the caption, and the lookup fails without them.
    EXPECT_EQ(hint(album, "Rename Column \"AlbumId\"...   "), "REN=AlbumId");
    EXPECT_EQ(hint(album, "Remove Column \"AlbumId\"...   "), "DEL=AlbumId");
    EXPECT_EQ(hint(album, "Show references to \"AlbumId\""), "VWR=AlbumId");
    // The key marker is still in the hint; the menu builder leaves it to be filled in later and
    // does not look up the primary key itself.
    EXPECT_EQ(hint(album, "Show SQL to SELECT this Column"), "SQL=SELECT AlbumId FROM Track WHERE #PKI# = |;");
    EXPECT_EQ(album.last().Caption, "Edit / Alter in designer");
    EXPECT_EQ(album.last().Handler, TMenuHandler::TableAlter);
}

TEST_F(ChinookMenus, ColumnOfAnotherTableOrAViewGetsFewerItems)
{
    // Artist has a Name too: it still is not a column of the selected table
    const TMenuSpecs other = ColumnMenuSpecs(node("Name", "Artist", "main", "NVARCHAR(120)"), selected(db, "Track"));
    // What decides is the node's table, not whether the selected table has a column of that name.
    // Otherwise a rename offered on Artist's Name would act on Track.
    EXPECT_EQ(captions(other), QStringList({"[ Name  NVARCHAR(120) ]", "-", "Edit / Alter in designer"}));

    // The context is filled by hand, without curIsTable, which is what makes the difference from a
    // selected table.
    TMenuContext view;
    view.curTable = "CustomerNames";
    view.curSchema = "main";
    view.Fields = QStringList({"CustomerId", "FullName", "Country"});
    const TMenuSpecs v = ColumnMenuSpecs(node("FullName", "CustomerNames", "main", "TEXT"), view);
    // A view keeps the items that only read; renaming, removing, adding and updating a column are
    // absent rather than disabled.
    EXPECT_EQ(captions(v), QStringList({"[ FullName  TEXT ]", "-", "Show SQL to SELECT this Column",
                                        "Show SELECT filtered on FullName", "Edit / Alter in designer"}));
    // A node without a name gives an empty list, so a caller must check for that before it uses
    // first() or last().
    EXPECT_TRUE(ColumnMenuSpecs(node(""), view).isEmpty());
}

TEST_F(ChinookMenus, TableSubmenusCarryColumnAndObjectCommands)
{
    const TTableSubMenus t = TableMenuSpecs(node("Track", "Track"), selected(db, "Track"));
    ASSERT_EQ(t.Columns.size(), 9);
    // UnitPrice is the ninth and last column of Track, so its index of 8 must agree with the tag
    // checked below.
    const TMenuSpec& price = t.Columns[8];
    EXPECT_EQ(price.Caption, "UnitPrice");
    EXPECT_EQ(price.Tag, 8);
    EXPECT_EQ(hint(price.Items, "Show SELECT filtered on UnitPrice"), "SQL=SELECT * FROM Track WHERE UnitPrice = |;");
    EXPECT_EQ(hint(price.Items, "Show SQL to UPDATE Column UnitPrice"),
              "SQL=UPDATE Track SET UnitPrice = | WHERE UnitPrice = ;");
    // Every command of the submenu repeats the column's position, so its handler can tell the
    // column without knowing the parent item. Separators carry no such promise.
    for (const TMenuSpec& s : price.Items) EXPECT_TRUE(s.Caption == "-" || s.Tag == 8) << s.Caption.toStdString();

    // The create item is present before any index is listed, so the real indexes start at position
    // 1.
    EXPECT_EQ(t.Indexes.first().Caption, "Create new Index...");
    EXPECT_TRUE(t.Indexes.first().Default);
    EXPECT_EQ(captions(t.Indexes).mid(1),
              QStringList({"\"IFK_TrackAlbumId\"", "\"IFK_TrackGenreId\"", "\"IFK_TrackMediaTypeId\""}));
    const TMenuSpec* trig = find(t.Triggers, "\"trk_price\"");
    ASSERT_TRUE(trig);
    const QString edit = hint(trig->Items, "Edit Trigger... ");
    // The hint is a comma-separated record of action, kind, name and SQL. The SQL contains commas,
    // so it is wrapped in quotes, and it ends at END because the stored text has no closing
    // semicolon.
    EXPECT_TRUE(edit.startsWith("ALTER,TRIGGER,trk_price,\"CREATE TRIGGER trk_price ")) << edit.toStdString();
    EXPECT_TRUE(edit.endsWith("RAISE(ABORT, 'negative price'); END\"")) << edit.toStdString();
    EXPECT_EQ(t.Triggers.first().Tag, 10);

    // an automatic index offers only its drop
    const TTableSubMenus pt = TableMenuSpecs(node("PlaylistTrack", "PlaylistTrack"), selected(db, "PlaylistTrack"));
    // SQLite makes this index itself for the table's primary key and stores no SQL for it. There
    // is nothing to edit or show, and the drop hint ends in a comma with an empty last field.
    const TMenuSpec* ai = find(pt.Indexes, "\"sqlite_autoindex_PlaylistTrack_1\"");
    ASSERT_TRUE(ai);
    EXPECT_EQ(captions(ai->Items), QStringList({"Drop Index... "}));
    EXPECT_EQ(ai->Items[0].Hint, "REMOVE,INDEX,sqlite_autoindex_PlaylistTrack_1,");
}

TEST_F(ChinookMenus, SchemaMenuOfMain)
{
    const TMenuSpecs m = DatabaseMenu(db, node("main"), selected(db, "Track"));
    EXPECT_EQ(m.first().Caption, "[ Main Schema in Chinook_Sqlite.sqlite ]");
    EXPECT_EQ(m.first().Tag, -1);
    EXPECT_EQ(hint(m, "Show Schema for main"), "QRY=SELECT * FROM sqlite_master;");
    EXPECT_EQ(hint(m, "Open in folder"), "NAV=" + file);
    EXPECT_EQ(hint(m, "Open Database Script Editor"), "XSC=" + file);
    EXPECT_EQ(hint(m, "Show Schema Documentation"), "DOC=" + file);
    EXPECT_EQ(hint(m, "Show SQL to view this Schema"), "SQL=SELECT * FROM sqlite_master|;");
    EXPECT_TRUE(find(m, "based on \"Track\"..."));
    // The tag of this item is 2 here and 1 on the temp schema, so its handler receives a different
    // number for each.
    EXPECT_EQ(find(m, "Create View  (from current Query)...")->Tag, 2);
    // SQLite cannot detach main, so the item is left out altogether; the attached schema in the
    // hostile test does have it.
    EXPECT_FALSE(find(m, "Detach Database main"));
    EXPECT_FALSE(find(m, "Open Database in its own Window"));
}

TEST_F(ChinookMenus, SchemaMenuOfTemp)
{
    const TMenuSpecs m = DatabaseMenu(db, node("temp", {}, "temp"), selected(db, "Track"));
    // The caption still names the main file, since temp has no database file of its own to show.
    // For the same reason the file-based items checked below are missing.
    EXPECT_EQ(m.first().Caption, "[ TEMP Schema in Chinook_Sqlite.sqlite ]");
    EXPECT_FALSE(find(m, "Create new Table"));
    EXPECT_EQ(find(m, "Create View  (from current Query)...")->Tag, 1);
    for (const char* c : {"Open in folder", "Open Database Script Editor", "Show Schema Documentation"})
        EXPECT_FALSE(find(m, c)) << c;
    // The temp schema is listed in a catalogue table with a different name, so the queries cannot
    // simply reuse the text made for main.
    EXPECT_EQ(hint(m, "Show Schema for temp"), "QRY=SELECT * FROM sqlite_temp_master;");
    EXPECT_EQ(hint(m, "Show SQL to view this Schema"), "SQL=SELECT * FROM sqlite_temp_master|;");
}

TEST_F(ChinookMenus, ViewMenuOverTheStoredText)
{
    const TMenuSpecs v = ViewMenu(db, node("CustomerNames", "CustomerNames"));
    EXPECT_EQ(v.first().Caption, "[ CustomerNames ]");
    EXPECT_EQ(v.first().Tag, 2);
    // The same SELECT is offered under two codes, ACT and POP. Payloads are alike, so the code
    // before the "=" is all that tells the two commands apart.
    EXPECT_EQ(hint(v, "Show View Result-set"), "ACT=SELECT * FROM CustomerNames;");
    const TMenuSpec* pop = find(v, "Open View in Pop-Out");
    ASSERT_TRUE(pop);
    EXPECT_TRUE(pop->Default);
    EXPECT_EQ(pop->Hint, "POP=SELECT * FROM CustomerNames;");
    EXPECT_EQ(hint(v, "Remove View (Drop)..."), "EXE=DROP VIEW IF EXISTS CustomerNames;");
    EXPECT_EQ(hint(v, "Show SELECT SQL"), "SHW=SELECT * FROM CustomerNames|;");
    EXPECT_EQ(hint(v, "Edit View...        "), "CHG=CustomerNames");
    // the text holds "||": it goes in whole, the marks standing first
    const QString create = hint(v, "Show CREATE VIEW SQL");
    EXPECT_TRUE(create.startsWith("SHW=||CREATE VIEW")) << create.toStdString();
    // One pair stands in front as the marks and two come from the view's own concatenations, which
    // makes three. Fewer would mean that the view's text was altered.
    EXPECT_EQ(create.count("||"), 3);
    // FullName is an expression and has no declared type, and a column without a type is quoted
    // like text. CustomerId keeps the INTEGER of the column behind it and gets the bare mark.
    EXPECT_EQ(hint(v, "Show SELECT filtered on FullName"), "SHW=SELECT * FROM CustomerNames WHERE FullName = '|';");
    EXPECT_EQ(hint(v, "Show SELECT filtered on CustomerId"), "SHW=SELECT * FROM CustomerNames WHERE CustomerId = |;");
    EXPECT_EQ(hint(v, "Show SELECT ordered by \"Country\""),
              "SHW=SELECT * FROM CustomerNames\r\n WHERE |\r\n ORDER BY Country\r\n;");
    EXPECT_EQ(v.last().Caption, "View Structure   [ Ctrl + T ]");
    // The items in question lie two levels down: Column Functions holds one entry per column, and
    // the commands are inside those. A view's columns must offer no command that changes data or
    // structure.
    for (const char* c : {"Rename", "Remove Column", "UPDATE"})
        for (const TMenuSpec& s : find(v, "Column Functions")->Items)
            for (const TMenuSpec& x : s.Items) EXPECT_FALSE(x.Caption.contains(c)) << x.Caption.toStdString();
}

TEST_F(ChinookMenus, IndexAndTriggerMenusReadTheirSQL)
{
    const TMenuSpecs i = IndexMenu(db, node("IFK_TrackAlbumId", "Track"));
    EXPECT_EQ(captions(i), QStringList({"[ IFK_TrackAlbumId ]", "-", "Create New Index...", "Edit Index... ",
                                        "Drop Index... ", "Show SQL to create IFK_TrackAlbumId"}));
    // Unlike the edit hint, the drop hint carries the stored SQL without surrounding quotes. The
    // brackets show that it is the text as stored, not one built anew.
    EXPECT_EQ(hint(i, "Drop Index... "),
              "REMOVE,INDEX,IFK_TrackAlbumId,CREATE INDEX [IFK_TrackAlbumId] ON [Track] ([AlbumId])");
    const TMenuSpecs t = TriggerMenu(db, node("trk_price", "Track"));
    EXPECT_EQ(captions(t), QStringList({"[ trk_price ]", "-", "Create Trigger...", "Edit Trigger... ", "Drop Trigger... ",
                                        "Show SQL for \"trk_price\""}));
    EXPECT_EQ(find(t, "Create Trigger...")->Tag, 10);
    // unknown names: no stored SQL to act on
    EXPECT_EQ(captions(TriggerMenu(db, node("nosuch", "Track"))), QStringList({"[ nosuch ]", "-", "Create Trigger..."}));
    // The index menu behaves differently from the trigger menu: for an unknown name it loses just
    // one of its six items.
    EXPECT_EQ(captions(IndexMenu(db, node("nosuch", "Track"))).size(), 5);
}

TEST(MenuSpecsEdges, FiftyColumnsUnreadableViewAndRefusedTable)
{
    auto db = OpenNewDB("menuedges");
    QString wide = "CREATE TABLE w(";
    // The separator is left out before the first column, giving "c0, c1, ..." up to c49.
    for (int i = 0; i < 50; ++i) wide += QString("%1c%2").arg(i ? ", " : "").arg(i);
    RawExec(*db, (wide + ");").toUtf8().constData());
    // Dropping base leaves the view in the schema: its text can still be parsed, but asking for
    // its columns fails.
    RawExec(*db, "CREATE TABLE st(a INTEGER, b TEXT) STRICT;"
                 "CREATE TABLE base(x); CREATE VIEW broken AS SELECT x FROM base; DROP TABLE base;");

    const TTableSubMenus w = TableMenuSpecs(node("w", "w"), selected(*db, "w"));
    // The columns beyond the limit are cut, and one extra entry is added that leads to all of
    // them.
    ASSERT_EQ(w.Columns.size(), MaxMenuColumns + 1);
    EXPECT_EQ(w.Columns.last().Caption, "View / Edit All    (Some columns were omitted here)");
    EXPECT_TRUE(w.Columns.last().Enabled);

    // the view's text parses but its columns cannot be read: no column functions
    const TMenuSpecs broken = ViewMenu(*db, node("broken", "broken"));
    EXPECT_FALSE(find(broken, "Column Functions"));
    EXPECT_TRUE(find(broken, "Show CREATE VIEW SQL"));
    // Writes a text that cannot be parsed straight into the schema table, which SQLite allows only
    // while writable_schema is on.
    RawExec(*db, "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = 'CREATE VIEW broken AS nonsense' "
                 "WHERE name = 'broken'; PRAGMA writable_schema=OFF;");
    // The first connection goes on with the schema it has already read, so a new one is needed to
    // meet the altered text.
    TSQLite3Database again;
    ASSERT_TRUE(again.Open(db->FileName(), 0, false, false, false));
    // With a text that cannot be parsed nothing that depends on it is offered, neither the SELECT
    // items nor the drop; the heading and the structure page remain.
    EXPECT_EQ(captions(ViewMenu(again, node("broken", "broken"))),
              QStringList({"[ broken ]", "View Structure   [ Ctrl + T ]"}));

    // a table the layout reader refuses: its designer and column-change items are disabled
    TMenuContext st = selected(*db, "st");
    // The flag is set by hand, so this checks how the menus react to a refusal and not which
    // tables are refused.
    st.curRefused = true;
    const TMenuSpecs col = ColumnMenuSpecs(node("a", "st", "main", "INTEGER"), st);
    for (const char* c : {"Add a New Column after \"a\"...", "Rename Column \"a\"...   ", "Remove Column \"a\"...   ",
                          "Edit / Alter in designer"})
        EXPECT_FALSE(enabled(col, c)) << c;
    // The refusal concerns changes only: items that merely build a SELECT stay enabled.
    EXPECT_TRUE(enabled(col, "Show SELECT filtered on a"));
    const TTableSubMenus t = TableMenuSpecs(node("st", "st"), st);
    for (const char* c : {"Add a New Column after this one...", "Rename Column...   ", "Remove Column...   "})
        EXPECT_FALSE(enabled(t.Columns[0].Items, c)) << c;
    EXPECT_TRUE(enabled(t.Columns[0].Items, "Show SQL to SELECT this Column"));
    EXPECT_FALSE(enabled(DatabaseMenu(*db, node("main"), st), "based on \"st\"..."));
    TMenuContext wideRefused = selected(*db, "w");
    wideRefused.curRefused = true;
    // The closing entry follows the flag as well, although for the same table it was enabled
    // above.
    EXPECT_FALSE(TableMenuSpecs(node("w", "w"), wideRefused).Columns.last().Enabled);
}

TEST(MenuSpecsHostile, NamesNeverChangeTheSQL)
{
    const QString folder = NewTestFolder("menuhostile");
    // The file name holds an apostrophe and a space, so it tests quoting as an SQL literal as well
    // as its plain use as a path.
    const QString other = folder + "/it's other.db";
    {
        TSQLite3Database o;
        ASSERT_TRUE(o.Open(other, 0, false, false, false));
        // The table and the view have the same names as ones in main, so a statement that loses
        // its schema prefix would quietly act on the wrong object.
        RawExec(o, "CREATE TABLE t(p, q, r); INSERT INTO t VALUES (1,2,3),(4,5,6); CREATE VIEW v AS SELECT 2 AS two;");
    }
    TSQLite3Database db;
    ASSERT_TRUE(db.Open(folder + "/hostile.db", 0, false, false, false));
    // Each name here would end a badly quoted statement and start a DROP of t. The view named "a
    // b.v" looks like view v of the schema "a b", which is attached below, and the two must not be
    // confused.
    RawExec(db, "CREATE TABLE t(z); INSERT INTO t VALUES (1),(2),(3),(4),(5);"
                "CREATE TABLE \"x\"\"; DROP TABLE t; --\"(c TEXT);"
                "CREATE VIEW \"v'; DROP TABLE t; --\" AS SELECT 1 AS one;"
                "CREATE VIEW \"a b.v\" AS SELECT 3 AS three; CREATE VIEW v AS SELECT 1 AS one;"
                "CREATE TABLE u(a, b); CREATE INDEX \"x'y\" ON u(a, b); CREATE TABLE \"a|b\"(k TEXT);");
    ASSERT_TRUE(db.Execute("ATTACH DATABASE " + QuoteSQLText(other) + " AS \"a b\""));

    const QString hostile = "x\"; DROP TABLE t; --";
    const TMenuSpecs c = ColumnMenuSpecs(node("c", hostile, "main", "TEXT"), selected(db, hostile));
    // The double quote in the name is doubled, so the whole of it stays one identifier and the
    // DROP inside remains part of the name.
    EXPECT_EQ(hint(c, "Show SELECT filtered on c"), "SQL=SELECT * FROM \"x\"\"; DROP TABLE t; --\" WHERE c = '|';");

    const TMenuSpecs v = ViewMenu(db, node("v'; DROP TABLE t; --", "v'; DROP TABLE t; --"));
    EXPECT_EQ(hint(v, "Remove View (Drop)..."), "EXE=DROP VIEW IF EXISTS \"v'; DROP TABLE t; --\";");
    // The dot is inside the quotes, so this is one name in main. The next line has the same
    // letters as schema and view, quoted part by part, with v left bare because it needs no
    // quotes.
    EXPECT_EQ(hint(ViewMenu(db, node("a b.v", "a b.v")), "Remove View (Drop)..."), "EXE=DROP VIEW IF EXISTS \"a b.v\";");
    EXPECT_EQ(hint(ViewMenu(db, node("v", "v", "a b")), "Remove View (Drop)..."), "EXE=DROP VIEW IF EXISTS \"a b\".v;");
    const QString cv = hint(ViewMenu(db, node("v", "v", "a b")), "Show CREATE VIEW SQL");
    // The stored text has no schema in it; the prefix is put in so that running the statement
    // recreates the view in the database it came from.
    EXPECT_TRUE(cv.startsWith("SHW=CREATE VIEW \"a b\".\"v\"")) << cv.toStdString();

    const TMenuSpecs s = DatabaseMenu(db, node("a b", {}, "a b"), selected(db, "t"));
    // Captions show names as they are, without SQL quoting, while the hints below quote them.
    EXPECT_EQ(s.first().Caption, "[ a b in it's other.db ]");
    EXPECT_EQ(hint(s, "Show Schema for a b"), "QRY=SELECT * FROM \"a b\".sqlite_master;");
    EXPECT_EQ(hint(s, "Detach Database a b"), "EXC=DETACH DATABASE \"a b\";");
    // The path is an SQL text literal here, so its apostrophe is doubled, while the schema name is
    // an identifier in double quotes with the marks around it.
    EXPECT_EQ(hint(s, "Show SQL to Attach this Database"),
              "SQL=ATTACH DATABASE '" + folder + "/it''s other.db' AS |\"a b\"|;");
    EXPECT_EQ(hint(s, "Show SQL to view this Schema"), "SQL=SELECT * FROM |\"a b\"|.sqlite_master;");
    // This payload is a path and not SQL, so the apostrophe must not be doubled.
    EXPECT_EQ(hint(s, "Open Database in its own Window"), "OPN=" + other);

    const TMenuSpecs idx = IndexMenu(db, node("x'y", "u"));
    // The quotes around the index name are doubled because the SQL is itself a quoted field of the
    // record. The name field before it needs no quotes, having no comma.
    EXPECT_EQ(hint(idx, "Edit Index... "), "ALTER,INDEX,x'y,\"CREATE INDEX \"\"x'y\"\" ON u(a, b)\"");

    // a name holding "|": its templates would lose it, so they stay disabled
    const TMenuSpecs bar = ColumnMenuSpecs(node("k", "a|b", "main", "TEXT"), selected(db, "a|b"));
    // Only the SQL templates are tied to the bar rule; other items may stay enabled, since their
    // hints do not use the bar as a mark.
    for (const TMenuSpec& i : bar) {
        EXPECT_FALSE(i.Hint.startsWith("SQL=") && i.Enabled) << i.Caption.toStdString();
    }
    const TTableSubMenus barTable = TableMenuSpecs(node("a|b", "a|b"), selected(db, "a|b"));
    for (const TMenuSpec& i : barTable.Columns[0].Items) {
        EXPECT_FALSE(i.Hint.startsWith("SQL=") && i.Enabled) << i.Caption.toStdString();
    }
    // Nothing was run from the menus here, so the count proves that building them, with all the
    // schema lookups by name, executed no part of a name.
    EXPECT_EQ(canaryRows(db), 5);
}

TEST(SchemaMenuRuns, RebuiltViewOnOneLineChangesNothing)
{
    auto db = OpenNewDB("viewrebuild");
    RawExec(*db, "CREATE VIEW v AS SELECT 1 AS one;");
    TViewLayout v;
    ASSERT_TRUE(KvdViewLayout::readView(db.get(), "v", "main", v));
    // An empty SELECT stands for a rebuild that failed, with the reason in Comment, which comes
    // back in the status text.
    v.vSelect.clear();
    v.Comment = "empty";
    const TMenuRunResult r = KvdMenuRuns::ReplaceView(*db, v);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Status, "View build error: empty");
    // The old view still answers, so the refusal must come before the DROP or undo it.
    EXPECT_EQ(scalar(*db, "SELECT one FROM v"), "1");

    // a CREATE that fails rolls the DROP back
    ASSERT_TRUE(KvdViewLayout::readView(db.get(), "v", "main", v));
    // The dangling "+" gets past the check for an empty text and fails only when SQLite parses the
    // CREATE, by which time the old view has been dropped inside the transaction.
    v.vSelect = "SELECT 1 +\r\n";
    const TMenuRunResult bad = KvdMenuRuns::ReplaceView(*db, v);
    EXPECT_FALSE(bad.Ok);
    EXPECT_TRUE(bad.Status.startsWith("Error creating View: ")) << bad.Status.toStdString();
    // Reading the value 1 again shows that the old view is back with its old definition, not
    // merely that some view of that name exists.
    EXPECT_EQ(scalar(*db, "SELECT one FROM v"), "1");
}
