// SQL templates: markers, the row statements over a table layout, the comparison and the
// small rules shared with the schema tree and the value editor.
#include "KvdSQLTemplates.h"

#include <gtest/gtest.h>
#include <QTimeZone>

#include "SQLiteTestUtil.h"

using namespace KvdSQLTemplates;

namespace {

// True when the text prepares as one statement on db, with nothing left over.
bool Prepares(TSQLite3Database& db, const QString& sql, QString* err = nullptr)
{
    const QByteArray b = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db.Handle(), b.constData(), int(b.size()), &st, &tail);
    // Copied at once into a QString, because SQLite owns the message buffer and a later call on
    // the connection may overwrite it.
    if (err) *err = QString::fromUtf8(sqlite3_errmsg(db.Handle()));
    sqlite3_finalize(st);
    // The statement is already finalized, so st serves here as a null test alone. SQLite returns
    // SQLITE_OK with a null statement for blank or comment-only text, which must not count as
    // prepared. The tail test rejects a second statement, since sqlite3_prepare_v2 compiles the
    // first one and points tail at the rest.
    return rc == SQLITE_OK && st && QByteArray(tail).trimmed().isEmpty();
}

// Builds a fixed environment, so that expected texts can be written out as constants: a frozen
// clock, a plain row limit and a clipboard that yields nothing. Tests change single fields of the
// returned copy; DB is not set here.
TSQLTemplateEnv Env(const QString& table = "t", const QString& schema = "")
{
    TSQLTemplateEnv e;
    e.Table = table;
    e.Schema = schema;
    e.Limit = "LIMIT 1000";
    // QTimeZone(3600) is a fixed offset of one hour east of UTC, so the result does not depend on
    // the time zone of the machine or on daylight saving.
    e.Now = [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 123), QTimeZone(3600)); };
    e.Clipboard = [](QString&) { return false; };
    return e;
}

// Takes the environment by value and returns the changed copy, so calls can be nested around
// Env(). The lambda holds its own copy of text and stays valid after the argument is gone.
TSQLTemplateEnv WithClipboard(TSQLTemplateEnv e, const QString& text)
{
    e.Clipboard = [text](QString& c) {
        c = text;
        return true;
    };
    return e;
}

}  // namespace

TEST(SQLTemplates, AffinityOfDeclaredTypes)
{
    // The order of the affinity rules matters. "CHARINT" contains both CHAR and INT and gives
    // INTEGER, because INT is looked for first. An absent type gives BLOB, while a type that
    // matches no rule, such as "DECIMAL", gives NUMERIC. Letter case and outer blanks have no
    // effect.
    const std::pair<const char*, const char*> cases[] = {
        {"VARCHAR(10)", "TEXT"}, {"BIGINT", "INTEGER"}, {"", "BLOB"},      {"DOUBLE", "REAL"},
        {"DECIMAL", "NUMERIC"},  {"CHARINT", "INTEGER"}, {" clob ", "TEXT"}, {"float", "REAL"},
        {"BLOB", "BLOB"},        {"NUMERIC(10,2)", "NUMERIC"}};
    for (const auto& [type, affinity] : cases) EXPECT_EQ(ColumnAffinity(type), affinity) << type;
}

TEST(SQLTemplates, QualifiedNameIsNeverSplitAtDots)
{
    // An empty schema and "main", in any case and with outer blanks, drop out of the result. A dot
    // inside a name is part of that name: schema "x.y" and table "a.b" become "x.y"."a.b" in
    // quotes, not four parts. Quotes are added where a bare name would not do, as for a blank, a
    // dot, "#" or a keyword, and a quote inside the name is doubled.
    struct Case {
        const char* schema;
        const char* name;
        // With force the table name is quoted even if it could stand bare, and so is the schema
        // "aux"; "temp" stays bare in both modes.
        bool force;
        const char* expected;
    } cases[] = {
        {"", "t", false, "t"},          {"main", "t", false, "t"},         {" MAIN ", "t", false, "t"},
        {"aux", "t", false, "aux.t"},   {"a b", "t", false, "\"a b\".t"}, {"temp", "t", false, "temp.t"},
        {"temp", "t", true, "temp.\"t\""}, {"aux", "t", true, "\"aux\".\"t\""}, {"", "t", true, "\"t\""},
        {"", "a.b", false, "\"a.b\""},  {"x.y", "a.b", false, "\"x.y\".\"a.b\""},
        {"", "my table", false, "\"my table\""}, {"", "#CPB#", false, "\"#CPB#\""},
        {"", "select", false, "\"select\""},     {"", "q\"t", false, "\"q\"\"t\""},
    };
    for (const Case& c : cases) EXPECT_EQ(QualifiedName(c.schema, c.name, c.force), c.expected) << c.schema << c.name;
}

TEST(SQLTemplates, MarkersAndSelection)
{
    // The first two "|" of a template are taken out and enclose the selection, and a further one
    // stays as text: "x|y|z|w" gives "xyz|w" with start 1 and length 1. A single "|" places a
    // caret of length 0. With none, the caret goes before the last character, so "SELECT 1;" with
    // its 9 characters gives 8, just before the ";".
    struct Case {
        QString tmpl;
        TSQLTemplateEnv env;
        QString text;
        // Both count in the expanded text, not in the template. In the UPDATE case the clipboard
        // value 'a|b' has 5 characters with its quotes and follows 17 others, and 12 more lead to
        // the caret: 17 + 5 + 12 = 34.
        int start, length;
    };
    // The template has its own "|" between the last quotes, while the clipboard brings another one
    // further left. The caret must follow the template's.
    const QString upd = "UPDATE t SET c = #CPB# WHERE c = '|';";
    const Case cases[] = {
        {"SELECT 1;", Env(), "SELECT 1;", 8, 0},
        {"x|y|z|w", Env(), "xyz|w", 1, 1},
        {"  a|b  ", Env(), "ab", 1, 0},
        // a "|" or a marker put in by a value is not scanned again
        {upd, WithClipboard(Env(), "a|b"), "UPDATE t SET c = 'a|b' WHERE c = '';", 34, 0},
        {"SELECT #CPB#|;", WithClipboard(Env(), "#TBL#"), "SELECT '#TBL#';", 14, 0},
        {"SELECT * FROM #TBL#;", Env("#CPB#"), "SELECT * FROM \"#CPB#\";", 21, 0},
        {"SELECT * FROM #TBL#;", Env("t", "main"), "SELECT * FROM t;", 15, 0},
        {"SELECT * FROM #TBL#;", Env("t", "aux"), "SELECT * FROM aux.t;", 19, 0},
        {"SELECT * FROM #TBL#;", Env("t", "a b"), "SELECT * FROM \"a b\".t;", 21, 0},
        {"SELECT * FROM #TBL#;", Env("my table"), "SELECT * FROM \"my table\";", 24, 0},
        {"SELECT #DBS#, '#dbs#', #XYZ#;", Env("t", " a b "), "SELECT \"a b\", '#dbs#', #XYZ#;", 28, 0},
        {"SELECT * FROM #TBL# WHERE |1| #LIM#;", Env(), "SELECT * FROM t WHERE 1 LIMIT 1000;", 22, 1},
        {"SELECT #LIM#;", [] { auto e = Env(); e.Limit.clear(); return e; }(), "SELECT ;", 7, 0},
    };
    for (const Case& c : cases) {
        const TSQLShown r = ExpandTemplate(c.tmpl, c.env);
        EXPECT_EQ(r.Text, c.text) << c.tmpl;
        EXPECT_EQ(r.SelStart, c.start) << c.tmpl;
        EXPECT_EQ(r.SelLength, c.length) << c.tmpl;
    }
}

TEST(SQLTemplates, ClipboardValue)
{
    // Clipboard text that reads as a number goes in bare, with blanks removed, even inner ones:
    // "12 345" becomes 12345. The cases place the length limit for this between 17 and 18 digits;
    // the longer number is quoted as text. A quote inside the text is doubled. Text of 4095
    // characters is still inserted, but 5000 leave nothing at all, not even the empty quotes.
    const std::pair<QString, QString> cases[] = {
        {"12 345", "SELECT 12345;"}, {"abc", "SELECT 'abc';"},       {"it's", "SELECT 'it''s';"},
        {QString(5000, u'x'), "SELECT ;"}, {QString(4095, u'1'), "SELECT '" + QString(4095, u'1') + "';"},
        {" -1.5 ", "SELECT -1.5;"},  {"12345678901234567", "SELECT 12345678901234567;"},
        {"123456789012345678", "SELECT '123456789012345678';"}, {"", "SELECT '';"},
    };
    for (const auto& [clip, text] : cases)
        EXPECT_EQ(ExpandTemplate("SELECT #CPB#;", WithClipboard(Env(), clip)).Text, text) << clip.left(20);
    // A clipboard function that returns false gives the same '' as an empty clipboard.
    EXPECT_EQ(ExpandTemplate("SELECT #CPB#;", Env()).Text, "SELECT '';");
}

TEST(SQLTemplates, ClockMarkersReadTheClockOnce)
{
    int reads = 0;
    TSQLTemplateEnv e = Env();
    // Counts the calls through a reference to the local counter. All three markers of one template
    // must come from a single reading; otherwise the date and the time could fall on different
    // sides of midnight.
    e.Now = [&reads] {
        ++reads;
        return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 123), QTimeZone(3600));
    };
    EXPECT_EQ(ExpandTemplate("#CDA# #CTM# #CDT#", e).Text,
              "'2024-03-05' '14:07:09' '2024-03-05T14:07:09.123+01:00'");
    EXPECT_EQ(reads, 1);
    // UTC is written as "Z", not as "+00:00".
    e.Now = [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 123), QTimeZone::utc()); };
    EXPECT_EQ(ExpandTemplate("#CDT#", e).Text, "'2024-03-05T14:07:09.123Z'");
    // The offset is -19800 seconds. The sign must apply to hours and minutes together, giving
    // -05:30; rounding the hours down on their own would give -06.
    e.Now = [] { return QDateTime(QDate(2024, 3, 5), QTime(4, 0), QTimeZone(-(5 * 3600 + 30 * 60))); };
    EXPECT_EQ(ExpandTemplate("#CDT#", e).Text, "'2024-03-05T04:00:00.000-05:30'");
}

TEST(SQLTemplates, MarkersThatReadTheDatabase)
{
    // The table name t exists in both schemas with different columns, y and z in main but x in
    // aux, so a lookup that ignores the schema shows up in the result.
    auto db = OpenNewDB("templates");
    const QString aux = NewDBPath("templates_aux");
    RawExec(*db, ("ATTACH '" + aux + "' AS aux;").toUtf8().constData());
    RawExec(*db, "CREATE TABLE t(y, z); CREATE TABLE aux.t(x); CREATE TABLE nokey(a, \"b c\");"
                 "CREATE TABLE k2(a, b, c, PRIMARY KEY(b, a));");
    // Puts the open database into the fixed environment as a plain pointer. db owns the connection
    // and is declared first, so it outlives the environments made here.
    auto env = [&](const QString& table, const QString& schema) {
        TSQLTemplateEnv e = Env(table, schema);
        e.DB = db.get();
        return e;
    };
    // the columns of the table in its own schema
    EXPECT_EQ(ExpandTemplate("#FDS#", env("t", "aux")).Text, "x");
    EXPECT_EQ(ExpandTemplate("#FDS#", env("t", "main")).Text, "y, z");
    // With no column chosen, #COL# falls back to the first column of the table. Names that need
    // quotes are quoted in both markers.
    EXPECT_EQ(ExpandTemplate("#FDS# #COL#", env("nokey", "")).Text, "a, \"b c\" a");
    // A table that cannot be found gives "*", which keeps a SELECT list usable.
    EXPECT_EQ(ExpandTemplate("#FDS#", env("nosuch", "")).Text, "*");
    auto chosen = env("nokey", "");
    chosen.Column = "b c";
    EXPECT_EQ(ExpandTemplate("#COL#", chosen).Text, "\"b c\"");

    // The key columns fill the left side of the condition. A table without a key leaves it empty,
    // which explains the two blanks after WHERE, and the caret still waits before the ";".
    TSQLShown del = ExpandTemplate(DeleteTemplate(), env("nokey", ""));
    EXPECT_EQ(del.Text, "DELETE FROM nokey WHERE  = ;");
    EXPECT_EQ(del.SelStart, int(del.Text.size()) - 1);
    // The key is listed in the order of its PRIMARY KEY clause, b before a, not in the order of
    // the table's columns.
    EXPECT_EQ(ExpandTemplate(DeleteTemplate(), env("k2", "")).Text, "DELETE FROM k2 WHERE b,a = ;");

    // every table template prepares once its caret part is filled in
    for (const QString& t : {SelectTemplate(), SelectAllTemplate(), DropTemplate(false)}) {
        // Uses the attached table on purpose: its column x is not in main.t, so a lost schema
        // prefix would make the SELECT fail to prepare.
        const TSQLShown r = ExpandTemplate(t, env("t", "aux"));
        QString err;
        EXPECT_TRUE(Prepares(*db, r.Text, &err)) << r.Text << err;
    }
    EXPECT_EQ(ExpandTemplate(SelectTemplate(), env("t", "aux")).Text,
              "SELECT x\r\n  FROM aux.t \r\n WHERE 1\r\n LIMIT 1000;");
    // The name enclosed by the selection grows from a marker to "aux.v", and the selection must
    // grow with it: it starts at 20, behind "DROP VIEW IF EXISTS ", and covers 5 characters. No
    // such view exists; the text alone is compared.
    const TSQLShown drop = ExpandTemplate(DropTemplate(true), env("v", "aux"));
    EXPECT_EQ(drop.Text, "DROP VIEW IF EXISTS aux.v;");
    EXPECT_EQ(drop.Text.mid(drop.SelStart, drop.SelLength), "aux.v");
}

namespace {

// Holds a new database for one test. The member initializer opens it before the constructor body
// runs the SQL, and build then reads table layouts back from the real schema, so the tests cover
// the path from a CREATE statement to the generated text.
struct LayoutDB {
    std::unique_ptr<TSQLite3Database> db = OpenNewDB("rowsql");
    explicit LayoutDB(const char* sql) { RawExec(*db, sql); }
    TSQLShown build(const QString& table, int kind, bool* ok = nullptr)
    {
        TTableLayout l;
        TSQLShown r;
        const bool converted = KvdTableLayout::convDBTableToLayout(db.get(), "", table, l);
        // The && keeps BuildRowSQL away from a layout that was not filled. In that case the caller
        // gets an empty result and ok is false.
        const bool built = converted && BuildRowSQL(l, "", table, kind, r);
        if (ok) *ok = built;
        return r;
    }
};

}  // namespace

TEST(SQLTemplates, RowStatementsOfALayout)
{
    // The tables cover the ways a value is chosen. An integer primary key gets NULL, so that
    // SQLite assigns the id; a column with a default gets that default; the others get an empty
    // value of their affinity: '' for text, 0 for numbers and 0x00 for a column without a type.
    LayoutDB d("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT NOT NULL, qty INT DEFAULT 1);"
               "CREATE TABLE kv(k TEXT PRIMARY KEY);"
               "CREATE TABLE d(a TEXT DEFAULT 'x', b DEFAULT NULL, c BLOB NOT NULL DEFAULT NULL, e REAL,"
               " f DEFAULT (1+2), g INTEGER);"
               "CREATE TABLE p(a TEXT, b INTEGER, c, PRIMARY KEY(b, a));");
    const QString crlf = "\r\n";
    struct Case {
        const char* table;
        // 0 builds an INSERT, 1 an INSERT with an ON CONFLICT part and 2 an UPDATE; 3 is refused
        // below. The conflict part updates the columns outside the key, so kv, which has none,
        // gets DO NOTHING.
        int kind;
        QString text;
        QString selected;  // the selected text, or "|" + the text after the caret
    } cases[] = {
        {"t", 0,
         "INSERT INTO t(id, name, qty) VALUES " + crlf + " (NULL, '', 1)" + crlf + ",(NULL, '', 1)" + crlf +
             ",(NULL, '', 1)" + crlf + ";",
         "|', 1)"},
        {"t", 2, "UPDATE t" + crlf + "   SET (name, qty)" + crlf + "     = ('', 1)" + crlf + " WHERE id = NULL" + crlf + ";",
         "NULL"},
        {"t", 1,
         "INSERT INTO t(id, name, qty) VALUES " + crlf + "  (NULL, '', 1)" + crlf + " ,(NULL, '', 1)" + crlf +
             " ,(NULL, '', 1)" + crlf + "  ON CONFLICT (id) DO UPDATE" + crlf + "  SET (name, qty)" + crlf +
             "    = (excluded.name, excluded.qty)" + crlf + ";",
         "|', 1)"},
        {"kv", 1, "INSERT INTO kv(k) VALUES " + crlf + "  ('')" + crlf + " ,('')" + crlf + " ,('')" + crlf +
                      "  ON CONFLICT (k) DO NOTHING" + crlf + ";",
         "|')"},
        // defaults: a literal stays, NULL where NULL is allowed, expressions as written
        {"d", 0,
         "INSERT INTO d(a, b, c, e, f, g) VALUES " + crlf + " ('x', NULL, 'NULL', 0, (1+2), 0)" + crlf +
             ",('x', NULL, 'NULL', 0, (1+2), 0)" + crlf + ",('x', NULL, 'NULL', 0, (1+2), 0)" + crlf + ";",
         "0"},
        // without a key the caret ends the condition; a table-constraint key keeps its order
        {"d", 2, "UPDATE d" + crlf + "   SET (a, b, c, e, f, g)" + crlf + "     = ('x', NULL, 'NULL', 0, (1+2), 0)" +
                     crlf + " WHERE " + crlf + ";",
         "|" + crlf + ";"},
        // a column of a composite key keeps its value
        {"p", 2, "UPDATE p" + crlf + "   SET (c)" + crlf + "     = (0x00)" + crlf + " WHERE a = '' AND b = 0" + crlf + ";",
         "|' AND"},
        {"p", 0, "INSERT INTO p(a, b, c) VALUES " + crlf + " ('', 0, 0x00)" + crlf + ",('', 0, 0x00)" + crlf +
                     ",('', 0, 0x00)" + crlf + ";",
         "|', 0"},
    };
    for (const Case& c : cases) {
        bool ok = false;
        const TSQLShown r = d.build(c.table, c.kind, &ok);
        ASSERT_TRUE(ok) << c.table << c.kind;
        EXPECT_EQ(r.Text, c.text) << c.table << c.kind;
        // The "|" stands for a caret, where selected text would be empty and prove nothing.
        // Instead, as many characters as follow the "|" are read from the caret on. In an INSERT
        // it sits at the first value that comes neither from a default nor from an integer key:
        // name in t, e in d.
        const QString got = c.selected.startsWith('|')
                                ? "|" + r.Text.mid(r.SelStart, c.selected.size() - 1)
                                : r.Text.mid(r.SelStart, r.SelLength);
        EXPECT_EQ(got, c.selected) << c.table << c.kind;
        if (c.selected.startsWith(QChar(u'|'))) {
            EXPECT_EQ(r.SelLength, 0);
        }
        // The UPDATE of d is left out because the table has no key. Its WHERE ends empty and
        // cannot prepare until a condition is typed.
        if (!(c.kind == 2 && c.table == QString("d"))) {
            QString err;
            EXPECT_TRUE(Prepares(*d.db, r.Text, &err)) << r.Text << err;
        }
    }
    // Behind the 36 characters up to "VALUES " come 2 for the line end and 9 for " (NULL, '",
    // which makes 47 and puts the caret between the quotes.
    EXPECT_EQ(d.build("t", 0).SelStart, 47);
    EXPECT_EQ(d.build("t", 2).SelStart, 58);
    EXPECT_EQ(d.build("t", 2).SelLength, 4);
    bool ok = true;
    d.build("t", 3, &ok);
    EXPECT_FALSE(ok);
    TSQLShown none;
    // A layout without columns is refused too, even for a valid kind.
    EXPECT_FALSE(BuildRowSQL(TTableLayout(), "", "x", 0, none));
}

TEST(SQLTemplates, RowsRepeatOnlyWhileTheValuesAreShort)
{
    std::string sql = "CREATE TABLE w(";
    for (int i = 0; i < 30; ++i) sql += (i ? ", c" : "c") + std::to_string(i) + " TEXT";
    sql += ");";
    LayoutDB d(sql.c_str());
    // 30 values of '' make a list of 118 characters: INSERT repeats once, UPSERT keeps one row
    EXPECT_EQ(d.build("w", 0).Text.count("('', "), 2);
    EXPECT_EQ(d.build("w", 1).Text.count("('', "), 2);
    // A row after the first is introduced by " ,(", so one hit means one repeated row.
    EXPECT_EQ(d.build("w", 1).Text.count(" ,("), 1);
}

TEST(SQLTemplates, KeyColumns)
{
    // The key of x names its columns in the reverse of table order, and y declares its key on the
    // column itself; both forms must be recognised.
    LayoutDB d("CREATE TABLE x(a, b, \"c d\", PRIMARY KEY(\"c d\", b)); CREATE TABLE y(a INTEGER PRIMARY KEY, b);");
    TTableLayout x, y;
    ASSERT_TRUE(KvdTableLayout::convDBTableToLayout(d.db.get(), "", "x", x));
    ASSERT_TRUE(KvdTableLayout::convDBTableToLayout(d.db.get(), "", "y", y));
    // The index is the position in the table, not in the key.
    EXPECT_FALSE(IsKeyColumn(x, 0));
    EXPECT_TRUE(IsKeyColumn(x, 1));
    EXPECT_TRUE(IsKeyColumn(x, 2));
    EXPECT_TRUE(IsKeyColumn(y, 0));
    EXPECT_FALSE(IsKeyColumn(y, 1));
    // An index past the last column gives false instead of reading outside the layout.
    EXPECT_FALSE(IsKeyColumn(y, 5));
}

TEST(SQLTemplates, StoredCreateStatement)
{
    // The table name is searched as a whole word without regard to case. In the view case "V"
    // passes over the V of VIEW and finds the v at 12; in the first case the brackets stay outside
    // the selection. "Tracks" does not count as "Track", so the caret goes to 22, the length of
    // the stored text and thus just before the added ";".
    struct Case {
        const char* stored;
        const char* table;
        int start, length;
    } cases[] = {
        {"CREATE TABLE [Track] (a)", "Track", 14, 5},
        {"CREATE TABLE Tracks(a)", "Track", 22, 0},  // no whole word: the caret before ";"
        {"CREATE VIEW v AS SELECT 1", "V", 12, 1},
    };
    for (const Case& c : cases) {
        const TSQLShown r = CreateStatementShown(c.stored, c.table);
        EXPECT_EQ(r.Text, QString(c.stored) + ";");
        EXPECT_EQ(r.SelStart, c.start) << c.stored;
        EXPECT_EQ(r.SelLength, c.length) << c.stored;
    }
}

TEST(SQLTemplates, ComparisonAtTheCaret)
{
    // The field is typed unless it already stands directly before the caret: after "qty" the
    // insertion is " = ", but after "qty AND " it is "qty = " again. An empty field adds nothing
    // of its own.
    struct Case {
        const char* text;
        int caret;
        const char* field;
        // The "|" is removed and marks where the caret goes, as between the two "%" of LIKE. At
        // the very start of the hint it does not count: "|abc" at caret 1 ends at 1 + 3 = 4,
        // behind the text.
        const char* hint;
        const char* typed;
        // A position in the whole text, not in the insertion: 22 plus the 12 characters of name
        // LIKE "% gives 34.
        int after;
    } cases[] = {
        {"SELECT * FROM t WHERE ", 22, "qty", " = |", "qty = ", 28},
        {"SELECT * FROM t WHERE qty", 25, "qty", " = |", " = ", 28},
        {"SELECT * FROM t WHERE qty AND ", 30, "qty", " = |", "qty = ", 36},
        {"SELECT * FROM t WHERE ", 22, "", " >= |", " >= ", 26},
        {"SELECT * FROM t WHERE ", 22, "name", " LIKE \"%|%\"", "name LIKE \"%%\"", 34},
        {"qty", 3, "qty", " = |", "qty = ", 9},  // a search start below 1 finds nothing
        {"x", 1, "", "|abc", "abc", 4},
    };
    for (const Case& c : cases) {
        const TCompareInsert r = CompareInsertion(c.text, c.caret, c.field, c.hint);
        EXPECT_EQ(r.Text, c.typed) << c.text;
        EXPECT_EQ(r.Caret, c.after) << c.text;
    }
}

TEST(SQLTemplates, QuickSQLPanels)
{
    // F = 340: R 64, G 32, T 90
    TQuickSQLPanels p = QuickSQLPanels(300, 400, 60);
    EXPECT_EQ(p.ColTop, 90);
    EXPECT_EQ(p.MidTop, 182);
    EXPECT_EQ(p.TableTop, 247);
    EXPECT_EQ(p.LowHeight, 64);
    EXPECT_EQ(p.Width, 298);
    // F = 100: R 49, G 0, T 1
    p = QuickSQLPanels(100, 160, 60);
    EXPECT_EQ(p.ColTop, 1);
    EXPECT_EQ(p.MidTop, 61);
    EXPECT_EQ(p.TableTop, 111);
    EXPECT_EQ(p.LowHeight, 49);
}

TEST(SQLTemplates, StoredCreateStatementOfItsSchema)
{
    auto db = OpenNewDB("stored");
    const QString aux = NewDBPath("stored_aux");
    // The schema name contains a single quote, so it breaks any query that puts it between quotes
    // without doubling it.
    RawExec(*db, ("ATTACH '" + aux + "' AS \"a'x\";").toUtf8().constData());
    RawExec(*db, "CREATE TABLE t(m); CREATE TABLE \"a'x\".t(a); CREATE VIEW v AS SELECT 1;"
                 "CREATE TABLE \"it's\"(q);");
    EXPECT_EQ(StoredCreateStatement(*db, "t", "", false), "CREATE TABLE t(m)");
    // SQLite stores the statement without the schema prefix, so the text reads t(a) although it
    // was created as "a'x".t.
    EXPECT_EQ(StoredCreateStatement(*db, "t", "a'x", false), "CREATE TABLE t(a)");
    EXPECT_EQ(StoredCreateStatement(*db, "it's", "main", false), "CREATE TABLE \"it's\"(q)");
    EXPECT_EQ(StoredCreateStatement(*db, "v", "", true), "CREATE VIEW v AS SELECT 1");
    // The last argument chooses between tables and views, and a view asked for as a table is not
    // found. This and an unknown schema both give an empty text, not an error.
    EXPECT_EQ(StoredCreateStatement(*db, "v", "", false), "");
    EXPECT_EQ(StoredCreateStatement(*db, "t", "nosuch", false), "");
}

TEST(SQLTemplates, LineEndsAsTheEditorHoldsThem)
{
    // Single CR and LF characters become CRLF, while an existing CRLF stays as it is. A position
    // moves by the characters added before it: in "a\nb|c" the start goes from 3 to 4, and a
    // selection that spans two breaks grows from 5 to 7. A break behind the selection moves
    // nothing. The "|" is ordinary text here.
    struct Case {
        QString text;
        int start, length;
        QString crlf;
        int start2, length2;
    } cases[] = {
        {"a\nb|c", 3, 1, "a\r\nb|c", 4, 1},
        {"a\rb\nc", 0, 5, "a\r\nb\r\nc", 0, 7},
        {"a\r\nb", 3, 0, "a\r\nb", 3, 0},
        {"ab\n", 1, 0, "ab\r\n", 1, 0},
    };
    for (const Case& c : cases) {
        const TSQLShown r = WithCRLF({c.text, c.start, c.length});
        EXPECT_EQ(r.Text, c.crlf);
        EXPECT_EQ(r.SelStart, c.start2) << c.text;
        EXPECT_EQ(r.SelLength, c.length2) << c.text;
    }
}
