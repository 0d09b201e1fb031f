// The schema tree's records: the fill from a database, node texts, fonts, images, hints, the
// focus rule and the double-click insertion.
#include <gtest/gtest.h>
#include <QFile>

#include "KvdSchemaNodes.h"
#include "SQLiteTestUtil.h"
#include "StdSQLite3Schema.h"

namespace {

// One fill and the look-ups the tests need.
struct Fill {
    // A flat list in place of a tree: iParent holds the index of the parent record, -1 for a
    // schema, and VNode is the record's own index.
    TDBObjRecs nodes;
    // What the fill returns: the number of tables and views, without schemas, columns, indexes or
    // triggers.
    int count = 0;

    // The fill runs once, here, so changes made to the database afterwards need a new Fill. A test
    // can pass its own readers to make some layouts unreadable.
    Fill(TSQLite3Database& db, int mode = 0, const TSchemaReaders& readers = KvdSchemaNodes::DefaultReaders())
    {
        count = KvdSchemaNodes::FillSchemaNodes(db, mode, nodes, readers);
    }
    // Gives the record's index, or -1 if there is none. Kind 1 covers tables and views, kind 0 the
    // schemas; names are compared with their letter case.
    int find(const QString& schema, const QString& name, int kind = 1) const
    {
        for (const TDBObjRec& r : nodes)
            if (r.sDataBase == schema && r.sName == name && r.NodeKind == kind) return r.VNode;
        return -1;
    }
    // A miss is reported as a test failure and record 0 is returned so that the test can go on,
    // which needs a list that is not empty. The reference points into this Fill and is valid only
    // as long as it lives.
    const TDBObjRec& at(const QString& schema, const QString& name, int kind = 1) const
    {
        const int i = find(schema, name, kind);
        EXPECT_GE(i, 0) << schema.toStdString() << "." << name.toStdString();
        return nodes[qMax(0, i)];
    }
    // Returns the shown texts in record order, so comparing the list checks the sorting as well as
    // the wording.
    QStringList children(int parent) const
    {
        QStringList t;
        for (const TDBObjRec& r : nodes)
            if (r.iParent == parent) t << KvdSchemaNodes::NodeText(&r);
        return t;
    }
    QStringList schemas() const { return children(-1); }
    // Compares the bare name and not the shown text, which may also carry a type or a column
    // count. A miss fails the test and falls back to record 0.
    const TDBObjRec& child(int parent, const QString& name) const
    {
        for (const TDBObjRec& r : nodes)
            if (r.iParent == parent && r.sName == name) return r;
        ADD_FAILURE() << "no child " << name.toStdString();
        return nodes[0];
    }
};

// The test adds a trigger and a view, so it works on a copy of the sample database. An empty path
// means that the copy failed.
QString chinookCopy(const QString& name)
{
    const QString f = ChinookCopy(name);
    EXPECT_FALSE(f.isEmpty());
    return f;
}

// The trigger names one column in UPDATE OF, and the view has a computed column without a declared
// type; both are checked below.
const char* kChinookExtras =
    "CREATE TRIGGER trk_price BEFORE UPDATE OF UnitPrice ON Track WHEN NEW.UnitPrice < 0 BEGIN "
    "SELECT RAISE(ABORT, 'negative price'); END;"
    "CREATE VIEW CustomerNames AS SELECT CustomerId, FirstName || ' ' || LastName AS FullName, Country FROM Customer;";

// The name goes into the SQL as it stands, so the caller adds any quotes or schema. A failed query
// is reported and counts as 0 rows.
qint64 rowsOf(TSQLite3Database& db, const QString& table)
{
    QString n;
    EXPECT_TRUE(db.QuerySingleValue(n, "SELECT count(*) FROM " + table));
    return n.toLongLong();
}

}  // namespace

TEST(SchemaNodes, ChinookTree)
{
    TSQLite3Database db;
    ASSERT_TRUE(db.Open(chinookCopy("nodes-chinook"), 0, false, false, false));
    // This has to run before the fill, which would otherwise miss the trigger and the view.
    RawExec(db, kChinookExtras);
    const Fill f(db);
    // Eleven tables and one view; the schema node, the columns, the indexes and the trigger do not
    // count.
    EXPECT_EQ(f.count, 12);
    EXPECT_EQ(f.schemas(), QStringList{"main"});
    const TDBObjRec& main = f.nodes[0];
    const TNodeFont mf = KvdSchemaNodes::NodeFont(main);
    EXPECT_TRUE(mf.Bold && mf.Italic);
    EXPECT_EQ(mf.Size, 11);
    EXPECT_EQ(mf.Color, 0x606060);
    EXPECT_EQ(KvdSchemaNodes::NodeImage(main), 1);
    EXPECT_EQ(KvdSchemaNodes::NodeHint(&main), "  main  ");

    QStringList objects;
    // Cuts off the column count, so "Track   (9)" becomes "Track" and the order can be compared by
    // name alone.
    for (const QString& t : f.children(0)) objects << t.section("   (", 0, 0);
    // Tables come first and views after them, which puts CustomerNames last although C sorts
    // before most of the tables.
    EXPECT_EQ(objects, QStringList({"Album", "Artist", "Customer", "Employee", "Genre", "Invoice", "InvoiceLine",
                                    "MediaType", "Playlist", "PlaylistTrack", "Track", "CustomerNames"}));
    EXPECT_TRUE(f.children(0).contains("Track   (9)"));
    EXPECT_TRUE(f.children(0).contains("Employee   (15)"));
    EXPECT_EQ(f.children(0).last(), "CustomerNames   (3)");

    const int track = f.find("main", "Track");
    const QStringList kids = f.children(track);
    // Nine columns, three indexes and one trigger, in that order; mid(9) below skips the columns.
    ASSERT_EQ(kids.size(), 13);
    EXPECT_EQ(kids.mid(9), QStringList({"IFK_TrackAlbumId", "IFK_TrackGenreId", "IFK_TrackMediaTypeId", "trk_price"}));
    EXPECT_EQ(KvdSchemaNodes::NodeImage(f.child(track, "IFK_TrackAlbumId")), 5);
    EXPECT_EQ(KvdSchemaNodes::NodeImage(f.child(track, "trk_price")), 6);
    // Holds the columns listed in the trigger's UPDATE OF. The blanks around them are not part of
    // what is checked.
    EXPECT_EQ(f.child(track, "trk_price").sRefCols.trimmed(), "UnitPrice");

    struct Col {
        const char* name;
        const char* text;
        int image;
    };
    // The image follows the type affinity: 13 for text, 12 for numeric, 10 for integer. A primary
    // key comes before that, so TrackId gets 7 although it is an INTEGER like AlbumId.
    for (const Col& c : {Col{"TrackId", "TrackId  -  INTEGER", 7}, Col{"Name", "Name  -  NVARCHAR(200)", 13},
                         Col{"UnitPrice", "UnitPrice  -  NUMERIC(10,2)", 12}, Col{"AlbumId", "AlbumId  -  INTEGER", 10}}) {
        const TDBObjRec& r = f.child(track, c.name);
        EXPECT_EQ(KvdSchemaNodes::NodeText(&r), c.text);
        EXPECT_EQ(KvdSchemaNodes::NodeImage(r), c.image) << c.name;
        EXPECT_EQ(r.sTableName, "Track");
    }
    EXPECT_EQ(KvdSchemaNodes::NodeHint(&f.nodes[track]), "  Table \"Track\" with 9 Columns.  ");
    EXPECT_EQ(KvdSchemaNodes::NodeHint(&f.child(track, "TrackId")),
              "  TrackId  -  Primary Key column with INTEGER affinity.  ");
    // The declared type is named only where it differs from the affinity: NVARCHAR(200) is spelled
    // out beside TEXT, while the INTEGER key above shows its affinity alone.
    EXPECT_EQ(KvdSchemaNodes::NodeHint(&f.child(track, "Name")),
              "  Name  -  Not Null column of type NVARCHAR(200) with TEXT affinity.  ");

    const TNodeFont tf = KvdSchemaNodes::NodeFont(f.nodes[track]);
    EXPECT_EQ(tf.Size, 10);
    EXPECT_EQ(tf.Color, 0x404040);
    EXPECT_FALSE(tf.Bold);
    EXPECT_EQ(KvdSchemaNodes::NodeFont(f.at("main", "CustomerNames")).Color, 0x806020);
    EXPECT_EQ(KvdSchemaNodes::NodeFont(f.child(track, "Name")).Size, 9);
    EXPECT_EQ(KvdSchemaNodes::NodeFont(f.child(track, "Name")).Color, 0x202020);

    // no node for the automatic index
    const int pt = f.find("main", "PlaylistTrack");
    for (const QString& t : f.children(pt)) EXPECT_FALSE(t.startsWith("sqlite_autoindex")) << t.toStdString();
    // The position within a key of several columns counts from 1.
    EXPECT_EQ(f.child(pt, "PlaylistId").pkSeq, 1);

    // the view: its columns, its CREATE text and the objects it reads
    const int cn = f.find("main", "CustomerNames");
    // A view column shows the class of the value in the view's first row. That is why the computed
    // FullName has a type at all.
    EXPECT_EQ(f.children(cn), QStringList({"CustomerId  -  INTEGER", "FullName  -  TEXT", "Country  -  TEXT"}));
    EXPECT_EQ(KvdSchemaNodes::NodeImage(f.child(cn, "FullName")), 13);
    EXPECT_TRUE(f.nodes[cn].sCreate.startsWith("CREATE VIEW CustomerNames AS")) << f.nodes[cn].sCreate.toStdString();
    EXPECT_TRUE(f.nodes[cn].sCreate.contains("FirstName || ' ' || LastName"));
    EXPECT_EQ(f.nodes[cn].sRefTables, "Customer");

    // running numbers: tables and views count up, their children share the next number
    EXPECT_EQ(f.nodes[track].iSeq, f.nodes[track].iID + 1);
    EXPECT_EQ(f.child(track, "Name").iSeq, 1);
    EXPECT_EQ(f.child(track, "IFK_TrackGenreId").iSeq, 1);
}

TEST(SchemaNodes, SortOrders)
{
    auto db = OpenNewDB("nodes-sort");
    // Both pairs are created in reverse alphabetical order, so sorting by name and keeping the
    // creation order give different lists.
    RawExec(*db, "CREATE TABLE b(x); CREATE TABLE a(y); CREATE VIEW vb AS SELECT 1; CREATE VIEW va AS SELECT 2;");
    struct Case {
        int mode;
        QStringList order;
    };
    // Only mode 1 sorts by name, and only the tables: the views stay in creation order in all
    // three modes. Modes 0 and 2 give the same list for this database.
    for (const Case& c : {Case{0, {"b   (1)", "a   (1)", "vb   (1)", "va   (1)"}},
                          Case{1, {"a   (1)", "b   (1)", "vb   (1)", "va   (1)"}},
                          Case{2, {"b   (1)", "a   (1)", "vb   (1)", "va   (1)"}}}) {
        const Fill f(*db, c.mode);
        EXPECT_EQ(f.children(0), c.order) << c.mode;
        EXPECT_EQ(f.count, 4);
    }
}

TEST(SchemaNodes, TextsAndHintsOfTheEdgeCases)
{
    auto db = OpenNewDB("nodes-edges");
    // Covers a single column, a column without a type, one with a default and a trailing comment,
    // a view made of literals and a view without rows.
    RawExec(*db,
            "CREATE TABLE one(a integer);"
            "CREATE TABLE t(v VARCHAR(20) UNIQUE, u, k INTEGER NOT NULL DEFAULT 3 /* the count */);"
            "CREATE VIEW v3 AS SELECT 1 AS a, 'x' AS b, 2.5 AS c;"
            "CREATE VIEW v0 AS SELECT a FROM one WHERE 0;");
    const Fill f(*db);
    const int one = f.find("main", "one"), t = f.find("main", "t"), v3 = f.find("main", "v3");
    struct Case {
        const TDBObjRec* rec;
        const char* text;
        const char* hint;
        int image;
    };
    // A column without a type shows only its name and has BLOB affinity. A comment behind a column
    // follows its type in the text and takes a second line in the hint. For "integer" the hint
    // leaves out the declared type, as it differs from the affinity only in letter case.
    const Case cases[] = {
        {&f.nodes[one], "one   (1)", "  Table \"one\" with One Column.  ", 2},
        {&f.child(one, "a"), "a  -  integer", "  a  -  Normal column with INTEGER affinity.  ", 10},
        {&f.child(t, "v"), "v  -  VARCHAR(20)", "  v  -  Normal column of type VARCHAR(20) with TEXT affinity.  ", 13},
        {&f.child(t, "u"), "u", "  u  -  Normal column with BLOB affinity.  ", 14},
        {&f.child(t, "k"), "k  -  INTEGER  -- the count",
         "  k  -  Not Null column with INTEGER affinity.\r\n --  the count  ", 10},
        {&f.nodes[v3], "v3   (3)", "  View \"v3\" with 3 Columns.  ", 3},
        {&f.child(v3, "b"), "b  -  TEXT", "  b  -  Normal column with TEXT affinity.  ", 13},
        {&f.child(v3, "c"), "c  -  REAL", "  c  -  Normal column with REAL affinity.  ", 11},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KvdSchemaNodes::NodeText(c.rec), c.text);
        EXPECT_EQ(KvdSchemaNodes::NodeHint(c.rec), c.hint);
        EXPECT_EQ(KvdSchemaNodes::NodeImage(*c.rec), c.image) << c.text;
    }
    EXPECT_EQ(f.child(t, "k").sDefault, "3");
    EXPECT_TRUE(f.child(t, "v").bUnique);
    // a view whose rows come back empty still has its columns, as NULL
    const TDBObjRec& nullCol = f.child(f.find("main", "v0"), "a");
    EXPECT_EQ(KvdSchemaNodes::NodeText(&nullCol), "a");
    EXPECT_EQ(KvdSchemaNodes::NodeHint(&nullCol), "  a  -  Normal column with NULL affinity.  ");
    EXPECT_EQ(KvdSchemaNodes::NodeImage(nullCol), 14);

    // records that the fill never makes
    TDBObjRec other;
    other.NodeKind = 4;
    EXPECT_EQ(KvdSchemaNodes::NodeImage(other), 17);
    other.NodeKind = 1;
    // An index record posing as a table or view: the texts must cope with it, and the image falls
    // back to 0.
    other.dbObjKind = okIndex;
    other.sName = "x";
    EXPECT_EQ(KvdSchemaNodes::NodeHint(&other), "  Unkown DB Object \"x\" with No Columns.  ");
    EXPECT_EQ(KvdSchemaNodes::NodeImage(other), 0);
    EXPECT_EQ(KvdSchemaNodes::NodeText(nullptr), "---");
    // The second argument asks for another tree column, which has only a placeholder text.
    EXPECT_EQ(KvdSchemaNodes::NodeText(&other, 2), "Col: 2");
    // An explicit 0 gives the placeholder here, unlike the call without the argument, so the
    // default is some other value.
    EXPECT_EQ(KvdSchemaNodes::NodeHint(&other, 0), "  Col: 0  ");
}

TEST(SchemaNodes, RefusedTablesAreReadAndCounted)
{
    auto db = OpenNewDB("nodes-refused");
    // Four kinds of table marked as refused: STRICT, generated columns, a virtual table and a
    // foreign key that names no parent column. An ordinary table stands beside them for
    // comparison.
    RawExec(*db,
            "CREATE TABLE st(a INTEGER, b TEXT) STRICT;"
            "CREATE TABLE gc(a INT, c INT GENERATED ALWAYS AS (a + 1) STORED, d AS (a * 2));"
            "CREATE VIRTUAL TABLE ft USING fts5(title, body, tokenize = 'porter ascii');"
            "CREATE TABLE c2(a, FOREIGN KEY(a) REFERENCES p);"
            "CREATE INDEX c2_a ON c2(a); CREATE TRIGGER c2_t AFTER INSERT ON c2 BEGIN SELECT 1; END;"
            "CREATE TABLE plain(x);");
    const Fill f(*db);
    struct Case {
        const char* table;
        const char* text;
        bool refused;
    };
    // Refused tables still get their column count: gc counts both generated columns, and ft counts
    // title and body but not the tokenize option.
    for (const Case& c : {Case{"st", "st   (2)", true}, Case{"gc", "gc   (3)", true}, Case{"ft", "ft   (2)", true},
                          Case{"c2", "c2   (1)", true}, Case{"plain", "plain   (1)", false}}) {
        const TDBObjRec& r = f.at("main", c.table);
        EXPECT_EQ(KvdSchemaNodes::NodeText(&r), c.text);
        EXPECT_EQ(r.layoutRefused, c.refused) << c.table;
    }
    const int c2 = f.find("main", "c2");
    // Index and trigger still hang below a table whose layout was refused.
    EXPECT_EQ(f.children(c2), QStringList({"a", "c2_a", "c2_t"}));
    // The type is the plain declared one, without the generation clause behind it.
    EXPECT_EQ(f.child(f.find("main", "gc"), "c").sType, "INT");
    // every table of the file is listed: fts5's own tables too
    QString n;
    // fts5 creates helper tables of its own, so the expected number is read from the file instead
    // of being written here.
    ASSERT_TRUE(db->QuerySingleValue(n, "SELECT count(*) FROM sqlite_master WHERE type='table'"));
    EXPECT_EQ(f.count, n.toInt());
}

TEST(SchemaNodes, SchemasAttachedAndTemp)
{
    auto db = OpenNewDB("nodes-schemas");
    const QString empty = NewDBPath("nodes-empty");
    RawExec(*db, "CREATE TABLE t(a); CREATE TEMP TABLE tt(b); CREATE TEMP VIEW tv AS SELECT b FROM tt;");
    ASSERT_TRUE(db->Execute("ATTACH DATABASE " + QuoteSQLText(empty) + " AS aux"));
    const Fill f(*db);
    // The order is main, temp, then the attached schema; the attached one is listed even though it
    // holds nothing.
    EXPECT_EQ(f.schemas(), QStringList({"main", "temp", "aux"}));
    EXPECT_TRUE(f.children(f.find("aux", "aux", 0)).isEmpty());
    const TDBObjRec& tv = f.at("temp", "tv");
    // The stored text is rebuilt: it says TEMPORARY although the view was created with TEMP.
    EXPECT_TRUE(tv.sCreate.startsWith("CREATE TEMPORARY VIEW tv AS")) << tv.sCreate.toStdString();
    EXPECT_EQ(f.at("temp", "tt").sDataBase, "temp");
    // t, tt and tv; an empty schema adds nothing to the count.
    EXPECT_EQ(f.count, 3);
    // schema nodes select nothing
    EXPECT_FALSE(KvdSchemaNodes::FocusSelects(f.at("temp", "temp", 0), "t", "", false));
    // temp opened by a read and empty again: not shown
    RawExec(*db, "DROP VIEW tv; DROP TABLE tt;");
    QString n;
    ASSERT_TRUE(db->QuerySingleValue(n, "SELECT name FROM pragma_database_list WHERE name = 'temp'"));
    // Makes sure that temp is still open. If it had gone from the list, the check below would hold
    // without the fill leaving anything out.
    ASSERT_EQ(n, "temp");
    EXPECT_EQ(Fill(*db).schemas(), QStringList({"main", "aux"}));
}

TEST(SchemaNodes, FocusRule)
{
    // Sets just the three fields that these cases depend on.
    auto rec = [](const char* table, const char* schema, int kind) {
        TDBObjRec r;
        r.sTableName = table;
        r.sDataBase = schema;
        r.NodeKind = kind;
        return r;
    };
    struct Case {
        TDBObjRec rec;
        const char* curTable;
        const char* curSchema;
        bool lost;
        bool selects;
    };
    // A node selects when its table or schema differs from the current one, or when the lost flag
    // is set. Schemas match in any letter case, so aux equals AUX, but tables do not: T over t
    // selects. Kinds 0 and 3 do not select even with the flag set.
    const Case cases[] = {
        {rec("t", "main", 1), "t", "", false, false},        {rec("t", "main", 1), "t", "MAIN", false, false},
        {rec("t", "main", 2), "u", "", false, true},         {rec("T", "main", 1), "t", "", false, true},
        {rec("t", "a b", 1), "t", "", false, true},          {rec("t", "a b", 2), "t", "main", false, true},
        {rec("t", "aux", 1), "t", "AUX", false, false},      {rec("t", "main", 1), "t", "", true, true},
        {rec("t", "main", 3), "t", "", true, false},         {rec("", "temp", 0), "t", "", true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KvdSchemaNodes::FocusSelects(c.rec, c.curTable, c.curSchema, c.lost), c.selects)
            << c.rec.sDataBase.toStdString() << "." << c.rec.sTableName.toStdString() << " kind " << c.rec.NodeKind
            << " over " << c.curSchema << "." << c.curTable;
}

TEST(SchemaNodes, DoubleClickInsertion)
{
    TDBObjRec col;
    col.NodeKind = 2;
    col.sName = "name";
    // start and length give the old selection, counted from 0; selStart and selLength give the one
    // expected after the insertion.
    struct Case {
        const char* text;
        int start, length;
        const char* result;
        int selStart, selLength;
    };
    // A comma goes in after a column or a star but not after the word SELECT: "SELECT id" becomes
    // "SELECT id, name" with the cursor at 15. A blank added behind the name is left selected, so
    // "SELECT FROM t" at 7 gives 11 and 1, while a blank that was already there gives length 0. A
    // selection is replaced, text of blanks alone is dropped, and a start past the end, like 99 in
    // "ab", counts as the end.
    const Case cases[] = {
        {"SELECT id", 9, 0, "SELECT id, name", 15, 0},
        {"SELECT ", 7, 0, "SELECT name", 11, 0},
        {"SELECT  FROM t", 7, 0, "SELECT name FROM t", 11, 0},
        {"SELECT FROM t", 7, 0, "SELECT name FROM t", 11, 1},
        {"SELECT *FROM t", 8, 0, "SELECT *, name FROM t", 14, 1},
        {"SELECT xx FROM t", 7, 2, "SELECT name FROM t", 11, 0},
        {"SELECT x,y", 7, 1, "SELECT name ,y", 11, 1},
        {"", 0, 0, "name", 4, 0},
        {"   \r\n ", 2, 0, "name", 4, 0},
        {"x\r\n", 3, 0, "x\r\nname", 7, 0},
        {"SELECT", 0, 0, "name SELECT", 4, 1},
        {"ab", 99, 5, "ab, name", 8, 0},
    };
    for (const Case& c : cases) {
        TSQLShown s;
        ASSERT_TRUE(KvdSchemaNodes::NameInsertion(col, c.text, c.start, c.length, s)) << c.text;
        EXPECT_EQ(s.Text, c.result) << c.text;
        EXPECT_EQ(s.SelStart, c.selStart) << c.text;
        EXPECT_EQ(s.SelLength, c.selLength) << c.text;
    }
    TSQLShown s;
    TDBObjRec schema;
    schema.sName = "main";
    // A schema record is refused, and so is a column without a name below.
    EXPECT_FALSE(KvdSchemaNodes::NameInsertion(schema, "x", 1, 0, s));
    col.sName.clear();
    EXPECT_FALSE(KvdSchemaNodes::NameInsertion(col, "x", 1, 0, s));
}

TEST(SchemaNodes, Failures)
{
    // closed: nothing listed
    {
        TSQLite3Database closed;
        const Fill f(closed);
        EXPECT_EQ(f.count, 0);
        EXPECT_TRUE(f.nodes.isEmpty());
    }
    auto db = OpenNewDB("nodes-fail");
    // SQLite lets z be dropped while vz still reads from it, which leaves a view that can no
    // longer run.
    RawExec(*db,
            "CREATE TABLE z(a); CREATE VIEW vz AS SELECT a FROM z; CREATE VIEW ok AS SELECT 1 AS one;"
            "DROP TABLE z; CREATE TABLE keep(k);");
    // a view over a dropped table keeps its node without columns
    {
        const Fill f(*db);
        EXPECT_EQ(f.count, 3);
        // vz shows no brackets at all, rather than a zero, when its columns cannot be found.
        EXPECT_EQ(f.children(0), QStringList({"keep   (1)", "vz", "ok   (1)"}));
        EXPECT_EQ(KvdSchemaNodes::NodeHint(&f.at("main", "vz")), "  View \"vz\" with No Columns.  ");
    }
    // a view the reader cannot parse gets no node but is counted; a table it cannot read is left out
    {
        TSchemaReaders r = KvdSchemaNodes::DefaultReaders();
        // Refuses only the view whose SQL contains "one", which is ok, and passes the other on to
        // the real reader.
        r.readView = [](const QString& SQL, TViewLayout& V) {
            return !SQL.contains("one") && KvdViewLayout::readView(SQL, V);
        };
        r.readTable = [](TSQLite3Database&, const QString&, const QString&, TTableLayout&) { return false; };
        const Fill f(*db, 0, r);
        // Both views count, though only vz gets a node. The table keep is neither counted nor
        // listed.
        EXPECT_EQ(f.count, 2);
        EXPECT_EQ(f.children(0), QStringList{"vz"});
    }
}

// Twenty views whose first rows take long share one budget: the fill spends it once (the clock
// is the test's, a millisecond a reading), each view after it steps for the floor alone and shows
// its declared types, and a quick view still shows its class.
TEST(SchemaNodes, SlowViewsShareOneBudget)
{
    // a gets 2000 rows and b 1000, so each slow view joins two million pairs, and count(*) has to
    // see them all before the first row comes out.
    auto db = OpenNewDB("nodes-slow");
    QString sql = "CREATE TABLE a(v NUMERIC); CREATE TABLE b(t VARCHAR(9));"
                  "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 2000) "
                  "INSERT INTO a SELECT i + 0.5 FROM c;"
                  "INSERT INTO b SELECT 'x' || rowid FROM a LIMIT 1000;";
    for (int i = 0; i < 20; ++i) sql += QString("CREATE VIEW s%1 AS SELECT count(*) AS n, a.v AS v, b.t AS t FROM a, b;").arg(i);
    // Created last, so its turn comes when the slow views have used up the budget.
    sql += "CREATE VIEW quick AS SELECT 2.5 AS r;";
    RawExec(*db, sql.toUtf8().constData());
    qint64 now = 0;
    // The clock moves on by one at each reading, so the result depends on the number of readings
    // and not on the speed of the machine.
    KvdViewLayout::TViewClassBudget budget(KvdViewLayout::ClassBudgetMs, [&] { return now++; });
    TDBObjRecs nodes;
    // Two tables, twenty slow views and the quick one. A view that runs out of time still counts.
    EXPECT_EQ(KvdSchemaNodes::FillSchemaNodes(*db, 0, nodes, KvdSchemaNodes::DefaultReaders(), &budget), 23);
    EXPECT_LE(budget.LeftMs(), 0);
    // Beyond the budget itself this leaves room for three readings for each of the 21 views and
    // two more, 65 in all. A view that went on reading the clock after the budget was spent would
    // break the limit.
    EXPECT_LE(now, KvdViewLayout::ClassBudgetMs + 3 * 21 + 2);
    auto children = [&](const QString& view) {
        QStringList t;
        for (const TDBObjRec& r : nodes)
            if (r.iParent >= 0 && nodes[r.iParent].sName == view && nodes[r.iParent].NodeKind == 1)
                t << KvdSchemaNodes::NodeText(&r);
        return t;
    };
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(children(QString("s%1").arg(i)), QStringList({"n", "v  -  NUMERIC", "t  -  VARCHAR(9)"})) << i;
    // The literal 2.5 has no declared type, so REAL can only come from a row that was really read.
    EXPECT_EQ(children("quick"), QStringList{"r  -  REAL"});
}

TEST(SchemaNodes, HostileNames)
{
    auto db = OpenNewDB("nodes-hostile");
    // The quote in the file name has to survive the ATTACH statement below.
    const QString other = NewTestFolder("nodes-hostile-other") + "/it's other.db";
    // Several names contain a DROP TABLE t, so t would be gone if one of them ever ran as SQL.
    // Others only look alike: " t" beside t, and a view in main called "a b.v" beside the view v
    // of schema "a b".
    RawExec(*db,
            "CREATE TABLE t(i); INSERT INTO t VALUES (1),(2),(3),(4),(5);"
            "CREATE TABLE \"x\"\"; DROP TABLE t; --\"(c TEXT);"
            "CREATE VIEW \"v'; DROP TABLE t; --\" AS SELECT i FROM t;"
            "CREATE VIEW \"a b.v\" AS SELECT 1 AS m;"
            "CREATE VIEW v AS SELECT 'main' AS x;"
            "CREATE TABLE \" t\"(z);"
            "CREATE TABLE u(a, b); CREATE INDEX \"x'y\" ON u(a, b);");
    ASSERT_TRUE(db->Execute("ATTACH DATABASE " + QuoteSQLText(other) + " AS \"a b\""));
    RawExec(*db, "CREATE TABLE \"a b\".t(p, q, r); INSERT INTO \"a b\".t VALUES (1,2,3),(4,5,6);"
                 "CREATE VIEW \"a b\".v AS SELECT p, q FROM t;");
    const Fill f(*db);
    // Checked after the fill has read all these names: the five rows show that none of them ran as
    // a statement.
    EXPECT_EQ(rowsOf(*db, "main.t"), 5);
    EXPECT_EQ(f.schemas(), QStringList({"main", "a b"}));
    EXPECT_EQ(f.children(0), QStringList({"t   (1)", "x\"; DROP TABLE t; --   (1)", " t   (1)", "u   (2)",
                                          "v'; DROP TABLE t; --   (1)", "a b.v   (1)", "v   (1)"}));
    // The blank at the start belongs to the name and must not be trimmed, or the column would seem
    // to belong to t.
    EXPECT_EQ(f.child(f.find("main", " t"), "z").sTableName, " t");
    EXPECT_EQ(f.child(f.find("main", "u"), "x'y").dbObjKind, okIndex);

    // the attached view reads its own schema's columns and names it
    const int ab = f.find("a b", "a b", 0);
    EXPECT_EQ(f.children(ab), QStringList({"t   (3)", "v   (2)"}));
    const TDBObjRec& av = f.at("a b", "v");
    // p and q come from the t of the attached schema; main.t has only the column i.
    EXPECT_EQ(f.children(av.VNode), QStringList({"p  -  INTEGER", "q  -  INTEGER"}));
    // The rebuilt text names the schema, which the original statement's stored form would not
    // show.
    EXPECT_TRUE(av.sCreate.startsWith("CREATE VIEW \"a b\".\"v\" AS")) << av.sCreate.toStdString();
    // The v of main keeps its own column and is not mixed up with the v of the attached schema.
    EXPECT_EQ(f.children(f.find("main", "v")), QStringList{"x  -  TEXT"});
    EXPECT_EQ(rowsOf(*db, "main.t"), 5);
}

TEST(SchemaNodes, ATableNamedEmptyIsATable)
{
    auto db = OpenNewDB("nodes-empty-name");
    RawExec(*db, "CREATE TABLE \"\"(a, b); CREATE TABLE t(x);");
    const Fill f(*db);
    // The name adds nothing to the text, so only the three blanks and the column count remain.
    EXPECT_EQ(f.children(0), QStringList({"   (2)", "t   (1)"}));
}
