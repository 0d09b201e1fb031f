/*
 * Checks how names are quoted, unquoted, compared and made unique, and how a database's tables,
 * columns and keys are looked up. The quoting tests call plain functions with text and need no
 * database; the schema tests build tables with awkward names and query them through
 * TSQLite3Database. Much of the data mixes quotes, blanks, keywords and letters beyond ASCII,
 * because such names end up inside SQL text or are compared with stored names. The last test
 * repeats the look-ups while a statement is running and expects each to report failure in its own
 * way.
 */
#include <gtest/gtest.h>
#include "StdSQLite3Schema.h"
#include <QSet>

TEST(Quoting, QuoteIdent)
{
    struct Case { QString name; bool splitDots, force; QString out; };
    // A name stays bare only if it is made of ASCII letters, digits and underscores, does not
    // start with a digit and is no keyword in either case. Quotes inside are doubled, and a name
    // that already has quotes is quoted again, as the input counts as a raw name. Splitting at
    // dots quotes both parts: main.t becomes "main"."t". An empty name stays empty unless quoting
    // is forced.
    const Case cases[] = {
        {"Name_1", false, false, "Name_1"},
        {"My Table", false, false, "\"My Table\""},
        {"a\"b", false, false, "\"a\"\"b\""},
        {"x", false, true, "\"x\""},
        {"", false, false, ""},
        {"", false, true, "\"\""},
        {"main.t", true, false, "\"main\".\"t\""},
        {"main.t", false, false, "\"main.t\""},
        {"order", false, false, "\"order\""},
        {"ORDER", false, false, "\"ORDER\""},
        {"1abc", false, false, "\"1abc\""},
        {"current_date", false, false, "\"current_date\""},
        {"rowid", false, false, "\"rowid\""},      // in the program's keyword list
        {"window", false, false, "\"window\""},    // a keyword of the library only
        {"Größe", false, false, "\"Größe\""},
        {"abc1", false, false, "abc1"},
        {"\"quoted\"", false, false, "\"\"\"quoted\"\"\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuoteIdent(c.name, c.splitDots, c.force), c.out) << c.name.toStdString();

    TStringList items;
    // The items are trimmed before quoting, so " a " needs no quotes, whereas the inner blank of
    // "b c" does.
    for (const char* s : {" a ", "b c", "order"}) items.Add(s);
    EXPECT_EQ(QuoteIdentList(items, false), "a, \"b c\", \"order\"");
    EXPECT_EQ(QuoteIdentList(items, true), "\"a\", \"b c\", \"order\"");
}

TEST(Quoting, UnquoteQualifyAndMasterTable)
{
    struct Case { QString in, out; };
    // Once outer quoting is found, the doubled quotes inside vanish altogether: "a""b" gives ab. A
    // quote in the middle of an unquoted name stays. Opening and closing brackets count at either
    // end, as ]a[ shows.
    const Case unquote[] = {
        {"[My Table]", "My Table"}, {"\"a\"\"b\"", "ab"}, {"'x'", "x"}, {"  abc  ", "abc"},
        {"`t`", "t"}, {"]a[", "a"}, {"a\"b", "a\"b"}, {"", ""},
    };
    for (const Case& c : unquote) EXPECT_EQ(UnquoteIdent(c.in), c.out) << c.in.toStdString();

    // Parts are always quoted here, and quoting that is already there is understood first. The raw
    // a"b and the quoted "a""b" therefore give the same result, and running the output through
    // again would not double its quotes.
    const Case qualified[] = {
        {"main.orders", "\"main\".\"orders\""},
        {"\"My Table\"", "\"My Table\""},
        {"[My Table]", "\"My Table\""},
        {"a\"b", "\"a\"\"b\""},
        {"\"a\"\"b\"", "\"a\"\"b\""},
        {" orders ", "\"orders\""},
        {"", ""},
    };
    for (const Case& c : qualified)
        EXPECT_EQ(StdSQLite3Schema::QualifiedTableName(c.in), c.out) << c.in.toStdString();

    // An empty schema means main. Names are trimmed and compared without regard to case, and names
    // other than main and temp become a quoted prefix. In the last case the quote is doubled, so
    // the semicolon and the comment mark stay inside one identifier.
    const Case master[] = {
        {"", "sqlite_master"}, {"main", "sqlite_master"}, {" MAIN ", "sqlite_master"},
        {"TEMP", "sqlite_temp_master"}, {"aux", "\"aux\".sqlite_master"},
        {"x\".sqlite_master; --", "\"x\"\".sqlite_master; --\".sqlite_master"},
    };
    for (const Case& c : master) EXPECT_EQ(MasterTableFor(c.in), c.out) << c.in.toStdString();
}

TEST(Quoting, IsSQLiteWord)
{
    struct Case { QString word; int list; bool out; };
    // The number selects a word list and is not a bit mask: strftime is found under 2 but not
    // under 3. The word is trimmed and matched in any case, and it must match one whole entry, so
    // "abs,avg" fails although both look like entries.
    const Case cases[] = {
        {"select", 1, true}, {"strftime", 2, true}, {"strftime", 3, false}, {"integer", 0, true},
        {"", 1, false}, {"  pragma ", 7, true}, {"page_size", 4, true}, {"page_size", 1, false},
        {"varchar", 3, true}, {"nosuchword", 0, false}, {"abs,avg", 2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSQLiteWord(c.word, c.list), c.out) << c.word.toStdString() << " " << c.list;
}

TEST(Quoting, CleanTableName)
{
    struct Case { QString in, out; };
    // SQLite reserves names that begin with sqlite_, so the leading sqlite is replaced by sqldb in
    // any case, while the shorter sqlit is left alone. Blanks, quotes, brackets and other
    // punctuation are removed, letters beyond ASCII stay, and empty input gets a default name.
    const Case cases[] = {
        {"", "New_Table_1"}, {"My Table (Copy)", "MyTableCopy"}, {"sqlite_data", "sqldb_data"},
        {"SQLite", "sqldb"}, {"sqlit", "sqlit"}, {"a\"b'c,d.e[f]g\\h`i", "abcdefghi"}, {"Größe", "Größe"},
    };
    for (const Case& c : cases) EXPECT_EQ(StdSQLite3Schema::CleanTableName(c.in), c.out) << c.in.toStdString();
}

TEST(Quoting, NextFreeName)
{
    // A number at the end is counted up until the callback reports the name free, and its width is
    // kept: T_007 tries T_008, which is taken, and settles on T_009. A name without a number goes
    // on with 2, so Orders skips Orders2 and becomes Orders3. The width grows when it must, from
    // A_9999999 to A_10000000.
    const QSet<QString> taken{"New_Table_1", "T_007", "T_008", "Orders", "Orders2", "x9", "x10", "A_9999999"};
    auto exists = [&](const QString& n) { return taken.contains(n); };
    struct Case { QString in, out; };
    const Case cases[] = {
        {"free", "free"}, {"New_Table_1", "New_Table_2"}, {"T_007", "T_009"}, {"Orders", "Orders3"},
        {"x9", "x11"}, {"A_9999999", "A_10000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(StdSQLite3Schema::NextFreeName(c.in, exists), c.out) << c.in.toStdString();
}

TEST(Quoting, SameNameFoldsAsciiOnly)
{
    struct Case { QString a, b; bool same; };
    const Case cases[] = {
        {"Track", "tRACK", true}, {"t", "T", true}, {"src_View_1", "SRC_VIEW_1", true},
        {"\u00e9", "\u00c9", false},  // SQLite does not fold outside ASCII
        {"a", "ab", false}, {"", "", true}, {"a b", "a\nb", false},
    };
    for (const Case& c : cases) EXPECT_EQ(SameName(c.a, c.b), c.same) << c.a.toStdString() << "/" << c.b.toStdString();
    EXPECT_EQ(AsciiLower(QStringLiteral("AbC\u00c9")), QStringLiteral("abc\u00c9"));
}

#include "SQLiteTestUtil.h"

TEST(SchemaQueries, TablesAndColumns)
{
    auto db = OpenNewDB();
    // AUTOINCREMENT makes SQLite create sqlite_sequence together with t3. The five tables declared
    // here are therefore listed as six, with sqlite_sequence in second place, and the view is not
    // counted.
    RawExec(*db, "CREATE TABLE t3(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL DEFAULT 'x,y', v REAL);"
                 "CREATE TABLE \"My Table\"(id INTEGER, note TEXT, PRIMARY KEY(id));"
                 "CREATE TABLE pk2(a, b, c, PRIMARY KEY(b, a));"
                 "CREATE TABLE \"odd\"\"name\"(\"order\" INTEGER PRIMARY KEY);"
                 "CREATE TABLE \"'x') UNION SELECT 1,2,3,4,5,6 --\"(z);"
                 "CREATE VIEW v AS SELECT 1 AS one;"
                 "INSERT INTO t3(name) VALUES('a');");

    TStringList l;
    EXPECT_EQ(db->EnumTableNames(l), 6);
    EXPECT_EQ(l.ToQStringList(), QStringList({"t3", "sqlite_sequence", "My Table", "pk2", "\"odd\"\"name\"",
                                              "\"'x') UNION SELECT 1,2,3,4,5,6 --\""}));
    // A name holding a line break is one item.
    RawExec(*db, "CREATE TABLE \"two\nlines\"(a);");
    EXPECT_EQ(db->EnumTableNames(l), 7);
    EXPECT_EQ(l[6], "\"two\nlines\"");

    // The returned count leaves out the header line, so three columns give four lines. Lines are
    // CSV: the default 'x,y' holds a comma and is wrapped in double quotes to remain one field.
    EXPECT_EQ(db->EnumColumns(l, "t3", true), 3);
    EXPECT_EQ(l.ToQStringList(), QStringList({"cid,name,type,notnull,dflt_value,pk",
                                              "0,id,INTEGER,0,NULL,1", "1,name,TEXT,1,\"'x,y'\",0",
                                              "2,v,REAL,0,NULL,0"}));
    EXPECT_EQ(db->EnumColumns(l, " \"My Table\" ", false), 2);
    EXPECT_EQ(l[1], "1,note,TEXT,0,NULL,0");
    EXPECT_EQ(db->EnumColumns(l, "[My Table]", false), 2);
    EXPECT_EQ(db->EnumColumns(l, "", true), 0);
    EXPECT_EQ(db->EnumColumns(l, "nope", true), 0);
    EXPECT_EQ(l.Count(), 1);   // the header alone
    // A name from the file is a value of the look-up, never part of its SQL.
    for (const char* evil : {"'x') UNION SELECT 1,2,3,4,5,6 --", "x') UNION SELECT 1,2,3,4,5,6 --"}) {
        // If the name were pasted into the SQL, its UNION would add a row reading 1,2,3,4,5,6,
        // which is what the loop looks for.
        db->EnumColumns(l, evil, false);
        for (const QString& line : l.ToQStringList()) EXPECT_NE(line, "1,2,3,4,5,6") << evil;
        EXPECT_EQ(db->EnumColNames(l, evil), 0) << evil;
    }

    EXPECT_EQ(db->EnumColNames(l, "t3"), 3);
    EXPECT_EQ(l.ToQStringList(), QStringList({"id", "name", "v"}));
    // A blank name gives -1, which sets it apart from the 0 of a table that does not exist.
    EXPECT_EQ(db->EnumColNames(l, "  "), -1);
    EXPECT_EQ(db->EnumColNames(l, "v"), 1);

    struct Pk { const char* table; const char* schema; const char* fields; };
    // Fields come in key order, not column order: PRIMARY KEY(b, a) on a table declared a, b, c
    // gives "b,a". A field that needs quotes is returned with them, like "order". Table and schema
    // may be passed quoted, but blanks in a table name count: " t3" is a table of its own with key
    // b, while t3 has id.
    const Pk pks[] = {
        {"pk2", "", "b,a"}, {"\"My Table\"", "", "id"}, {"My Table", "main", "id"}, {"t3", "MAIN", "id"},
        {"odd\"name", "", "\"order\""}, {"v", "", ""}, {"nope", "", ""}, {"", "", ""}, {"t3", "temp", ""},
        {"t4", "aux", "z"}, {"t4", "\"aux\"", "z"}, {"t3", "aux", ""}, {"t3", "nope", ""},
        {" t3", "", "b"},
    };
    // The schema must be attached before aux.t4 can be created and before the cases that name aux
    // run.
    ASSERT_TRUE(db->Execute("ATTACH ':memory:' AS aux"));
    RawExec(*db, "CREATE TABLE aux.t4(z PRIMARY KEY, y);");
    RawExec(*db, "CREATE TABLE \" t3\"(a, b PRIMARY KEY);");
    for (const Pk& p : pks)
        EXPECT_EQ(db->GetPrimaryKeyFields(p.table, p.schema), p.fields) << p.table << " in " << p.schema;
}

TEST(SchemaQueries, ExistenceAndMetadata)
{
    auto db = OpenNewDB();
    RawExec(*db, "CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, n TEXT NOT NULL COLLATE NOCASE);"
                 "CREATE VIEW vw AS SELECT 1; CREATE TEMP TABLE tmp(x); CREATE TABLE Orders(x);"
                 "CREATE TABLE T_007(x); CREATE TABLE New_Table_1(x); CREATE TABLE \" padded \"(x);"
                 "CREATE TABLE \"\"(x); CREATE VIEW \" pv \" AS SELECT 2; CREATE TABLE \"Äb\"(x);");
    struct Case { const char* name; const char* schema; bool table, view; };
    // Table names are matched as stored, blanks included, and even the empty name can be a table.
    // The schema argument is more lenient: it may carry blanks, quotes or another case. An empty
    // schema looks in main only, so tmp is found just when temp is given.
    const Case cases[] = {
        // names exactly as stored
        {"t", "", true, false}, {" t ", "main", false, false}, {" padded ", "", true, false},
        {"padded", "", false, false},
        // letters fold as SQLite folds names: ASCII only
        {"T", "", true, false}, {" PADDED ", "", true, false}, {"VW", "", false, true}, {"TMP", "temp", true, false},
        {"äb", "", false, false}, {"Äb", "", true, false}, {"ÄB", "", true, false},
        {"vw", "", false, true}, {"tmp", "", false, false}, {"tmp", "temp", true, false},
        {"tmp", " TEMP ", true, false}, {"t", "\"main\"", true, false}, {"", "", true, false},
        {"", "temp", false, false}, {" pv ", "", false, true}, {"pv", "", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(db->TableExists(c.name, c.schema), c.table) << c.name << " in " << c.schema;
        EXPECT_EQ(db->ViewExists(c.name, c.schema), c.view) << c.name << " in " << c.schema;
    }
    // An unknown schema is an SQL error and not merely a missing table, so the false result comes
    // with a message in LastError.
    EXPECT_FALSE(db->TableExists("t", "nope"));
    EXPECT_EQ(db->LastError(), "DB Error: no such table: nope.sqlite_master");
    // Unquoted, this schema text would make the condition true for any row. As a quoted identifier
    // it is just the name of a schema that does not exist.
    EXPECT_FALSE(db->TableExists("t", "x\".sqlite_master WHERE 1 OR \"y"));
    EXPECT_TRUE(db->LastError().startsWith("DB Error: no such table: ")) << db->LastError().toStdString();

    const TSQLiteColumnMetaData id = db->ColMetaData("t", "id", "");
    EXPECT_TRUE(id.isValidTable);
    EXPECT_TRUE(id.isValidColumn);
    EXPECT_TRUE(id.isPrimaryKey);
    EXPECT_TRUE(id.isAutoInc);
    // The primary key alone does not set the flag, as the declaration has no NOT NULL.
    EXPECT_FALSE(id.isNotNull);
    EXPECT_EQ(id.sDataType, "INTEGER");
    EXPECT_EQ(id.sCollation, "BINARY");
    const TSQLiteColumnMetaData n = db->ColMetaData("t", "n", "main");
    EXPECT_TRUE(n.isNotNull);
    EXPECT_EQ(n.sCollation, "NOCASE");
    // The look-up fails as a whole, so isValidTable is false here although table t exists. An
    // empty column name asks about the table alone and leaves isValidColumn false.
    const TSQLiteColumnMetaData none = db->ColMetaData("t", "nope", "");
    EXPECT_FALSE(none.isValidTable);
    EXPECT_EQ(db->LastError(), "DB Error: no such table column: t.nope");
    EXPECT_TRUE(db->ColMetaData("t", "", "").isValidTable);
    EXPECT_FALSE(db->ColMetaData("t", "", "").isValidColumn);

    struct Name { const char* in; const char* out; };
    // Names are cleaned first and then counted up until free. T_007 exists, so T_008 is next;
    // orders clashes with Orders because case is ignored, and becomes orders2 in the caller's
    // spelling. The temporary tmp does not block the name in main.
    const Name names[] = {
        {"", "New_Table_2"}, {"My Table (Copy)", "MyTableCopy"}, {"sqlite_data", "sqldb_data"},
        {"T_007", "T_008"}, {"Orders", "Orders2"}, {"orders", "orders2"}, {"vw", "vw"}, {"tmp", "tmp"},
    };
    for (const Name& c : names) EXPECT_EQ(db->makeValidTableName(c.in, "", false), c.out) << c.in;
    // In temp the name is taken, so it moves on to tmp2. With true as the last argument an
    // existing name is returned unchanged.
    EXPECT_EQ(db->makeValidTableName("tmp", "temp", false), "tmp2");
    EXPECT_EQ(db->makeValidTableName("Orders", "", true), "Orders");
    EXPECT_EQ(db->QualifiedTableName("[main].[Orders]"), "\"main\".\"Orders\"");
}

TEST(SchemaQueries, BusyLookups)
{
    auto db = OpenNewDB();
    RawExec(*db, "CREATE TABLE t(id INTEGER PRIMARY KEY);");
    bool done = false;
    QStringList errors;
    bool anyTrue = false;
    QString name = "x", pk = "x";
    // The handler runs inside Execute, while the connection is in use. LastError is read straight
    // after each look-up, since it holds only the latest message.
    db->SetProgressHandler([&](TSQLite3Database* s, qint64 d, qint64 tot, bool&) {
        if (done || d == tot) return;
        done = true;
        anyTrue |= s->TableExists("t", "");
        errors << s->LastError();
        anyTrue |= s->ViewExists("t", "");
        errors << s->LastError();
        anyTrue |= s->ColMetaData("t", "id", "").isValidTable;
        errors << s->LastError();
        name = s->makeValidTableName("t", "", false);
        errors << s->LastError();
        pk = s->GetPrimaryKeyFields("t", "");
        TStringList l;
        anyTrue |= s->EnumColumns(l, "t", false) != 0;
        // This look-up signals refusal with -1 and the two beside it with 0, so comparing with 0
        // here would take a refusal for a result.
        anyTrue |= s->EnumColNames(l, "t") != -1;
        anyTrue |= s->EnumTableNames(l) != 0;
    });
    EXPECT_TRUE(db->Execute(QString(kLongCTE) + " LIMIT 1 OFFSET 999999"));
    ASSERT_TRUE(done);
    EXPECT_FALSE(anyTrue);
    EXPECT_EQ(errors, QStringList({"Database Busy", "Database Busy", "Database Busy", "Database Busy"}));
    // A refused check yields an empty name, not "t", so a caller cannot mistake it for one that
    // was found free.
    EXPECT_EQ(name, "");
    EXPECT_EQ(pk, "");
}
