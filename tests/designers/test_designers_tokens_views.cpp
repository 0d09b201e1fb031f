// The quoted-text tokenizer and the view reader and writer.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <functional>
#include "KTokens.h"
#include "KvdViewLayout.h"
#include "StdSQLite3.h"

// The count returned by ParseQuoteSets must agree with the sets it fills in, and the sets must
// keep the order of the specs, since the tokenizer tries them in that order.
TEST(DesignersTokens, ParseQuoteSets)
{
    struct Case {
        // The text before ".." opens a quote and the text after it closes it. Without "..", the
        // one text does both, so "x" gives x|x. Spaces round the marks are dropped, and so is a
        // further dot in the end mark: "a..b.c" gives a|bc. An empty end, as in "--..", stands for
        // the end of the line. Specs that are empty, have no start mark or are just two double
        // quotes yield no set.
        QStringList specs;
        QStringList pairs; // start|end
    } cases[] = {
        {{"(..)", "/*..*/", "--..", "//.."}, {"(|)", "/*|*/", "--|", "//|"}},
        {{"'"}, {"'|'"}},
        {{"( .. )"}, {"(|)"}},
        {{"x"}, {"x|x"}},
        {{"a..b.c"}, {"a|bc"}},
        {{"", ".x", "\"\""}, {}},
    };
    for (const Case& c : cases) {
        TQuoteSets sets;
        EXPECT_EQ(ParseQuoteSets(c.specs, sets), c.pairs.size()) << c.specs.join(u' ').toStdString();
        QStringList got;
        // Joining start and end with a bar lets a whole row be compared as one string list.
        for (const TQuoteSet& s : sets)
            got << s.qtStart + u'|' + s.qtEnd;
        EXPECT_EQ(got, c.pairs);
    }
}

// Each quoted run is replaced by a numbered token, and the list receives a "token=content" line
// for it. The rows cover nesting, doubled and escaped end marks, line comments, unclosed quotes
// and the choice between overlapping marks.
TEST(DesignersTokens, TokenizeQuotedText)
{
    struct Case {
        const char* text;
        const char* specs;
        // The number goes between the two halves of the pattern: "#T..#" gives #T1#. A pattern
        // without ".." is used on both sides, so "Q" gives Q1Q, and an empty one falls back to the
        // #T1# form.
        const char* token;
        // When true, the stored content keeps its quote marks, so "(b, c)" is stored instead of
        // "b, c".
        bool keep;
        const char* result;
        // A doubled end mark counts as one literal character and does not close the quote. In
        // "f(a(b)) x)" the "))" becomes ")" and the last ")" closes, giving "a(b) x". In "f(a(b))"
        // the doubled mark leaves nothing to close the quote, so no line is stored and the text is
        // cut to "f".
        QStringList lines;
    } cases[] = {
        {"a (b, c) d", "(..)", "#T..#", false, "a #T1# d", {"#T1#=b, c"}},
        {"a (b, c) d", "(..)", "#T..#", true, "a #T1# d", {"#T1#=(b, c)"}},
        {"(x) and (y)", "(..)", "#T..#", false, "#T1# and #T2#", {"#T1#=x", "#T2#=y"}},
        {"f(a(b)) x)", "(..)", "#T..#", false, "f#T1#", {"#T1#=a(b) x"}},
        {"f(a(b))", "(..)", "#T..#", false, "f", {}},
        {"'it''s' ok", "'", "", false, "#T1# ok", {"#T1#=it's"}},
        {"'a\\'b' x", "'", "", false, "#T1# x", {"#T1#=a\\'b"}},
        {"x -- note\r\ny", "--..", "", false, "x #T1#\r\ny", {"#T1#= note"}},
        {"x -- note", "--..", "", true, "x #T1#", {"#T1#=-- note"}},
        {"a /* b */ c", "/*..*/,/..", "", false, "a #T1# c", {"#T1#= b "}},
        {"a /* b */ c", "/..,/*..*/", "", false, "a #T1#", {"#T1#=* b */ c"}},
        {"ab--", "--..", "", false, "ab", {}},
        {"a (b)", "", "", false, "a (b)", {}},
        {"a (b)", ",,", "", false, "a (b)", {}},
        {"(", "(..)", "", false, "(", {}},
        {"(x)(y)", "(..)", "Q", false, "Q1QQ2Q", {"Q1Q=x", "Q2Q=y"}},
    };
    for (const Case& c : cases) {
        TStringList tokens;
        // The list must be emptied even when no quote is found; rows that expect no lines would
        // otherwise still show this entry.
        tokens.Add("stale");
        const QString got = TokenizeQuotedText(QString::fromUtf8(c.text), &tokens, c.keep, c.specs, c.token);
        EXPECT_EQ(got, QString::fromUtf8(c.result)) << c.text << " / " << c.specs;
        EXPECT_EQ(tokens.ToQStringList(), c.lines) << c.text << " / " << c.specs;
    }
    // The token list is optional: with a null pointer the text is still rewritten and the contents
    // are just not collected.
    EXPECT_EQ(TokenizeQuotedText("a (b) c", nullptr, false, "(..)", ""), QStringLiteral("a #T1# c"));
}

// The reader returns false only for the bare "CREATE" here. Text that lacks CREATE or the AS
// SELECT part still returns true, and the problem is told in Comment, so a caller has to look at
// both.
TEST(DesignersViews, ReadViewText)
{
    TViewLayout k;
    EXPECT_FALSE(KvdViewLayout::readView("CREATE", k));
    EXPECT_EQ(k.Comment, QStringLiteral("View Statement invalid (CREATE)"));

    struct Case {
        const char* sql;
        const char* name;
        const char* comment;
        // Table names come back without quotes, sorted without regard to case and without
        // duplicates. For "FROM B, a, b" the result is a, B: the two spellings of b count as one
        // and the first is kept. Tables inside a subquery are not listed.
        QStringList refs;
    } cases[] = {
        {"SELECT 1 FROM t", "", "Missing CREATE statement", {}},
        {"CREATE VIEW AS SELECT 1", "", "Missing \"AS SELECT...\" directive", {}},
        {"CREATE VIEW v AS SELECT a, b FROM t1 JOIN t2 ON t1.x = t2.y WHERE a > 1", "v", "", {"t1", "t2"}},
        {"CREATE VIEW v AS SELECT * FROM [Order Details] AS od", "v", "", {"Order Details"}},
        {"CREATE VIEW v AS SELECT * FROM \"parent co\" p JOIN \"<script>alert(1)</script>\" s ON p.a = s.b", "v", "",
         {"<script>alert(1)</script>", "parent co"}},
        {"CREATE VIEW v AS SELECT * FROM main.t, `a``b` LEFT JOIN 'c d' USING (x) ORDER BY 1", "v", "",
         {"a`b", "c d", "main.t"}},
        {"CREATE VIEW v AS SELECT x FROM t WHERE x IN (SELECT y FROM u)", "v", "", {"t"}},
        // a parenthesised item with its alias, the WITH clause's names and table-valued functions
        // are no tables; each part of a compound SELECT names its own
        {"CREATE VIEW v AS SELECT x FROM (SELECT x FROM t) AS s", "v", "", {}},
        {"CREATE VIEW v AS SELECT x FROM (SELECT x FROM t) s, u", "v", "", {"u"}},
        {"CREATE VIEW v AS WITH c AS (SELECT a FROM t) SELECT a FROM c", "v", "", {}},
        {"CREATE VIEW v AS WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 5),"
         " d AS MATERIALIZED (SELECT 2) SELECT i FROM c, d JOIN t ON 1", "v", "", {"t"}},
        {"CREATE VIEW v AS SELECT j.value FROM t, json_each(t.j) AS j", "v", "", {"t"}},
        {"CREATE VIEW v AS SELECT * FROM main.t AS x JOIN main.json_each('[1]') AS e", "v", "", {"main.t"}},
        {"CREATE VIEW v AS SELECT (SELECT max(y) FROM u) FROM t", "v", "", {"t"}},
        {"CREATE VIEW v AS SELECT a, b FROM t UNION SELECT a, b FROM u ORDER BY 1", "v", "", {"t", "u"}},
        {"CREATE VIEW v AS SELECT a IS NOT DISTINCT FROM b FROM t", "v", "", {"t"}},
        {"CREATE VIEW v AS SELECT name FROM sqlite_schema", "v", "", {"sqlite_schema"}},
        {"CREATE VIEW v /* monthly totals */ AS SELECT 1", "v", "monthly totals", {}},
        {"CREATE VIEW v -- a\n /* b */ AS SELECT 1 -- c", "v", "b", {}},
        {"CREATE VIEW v AS SELECT 1 -- tail", "v", "tail", {}},
        {"CREATE VIEW IF NOT EXISTS v AS SELECT 1", "v", "", {}},
        {"CREATE VIEW \"a.b\" AS SELECT 1", "a.b", "", {}},
        {"CREATE VIEW v AS SELECT b, a FROM B, a, b", "v", "", {"a", "B"}},
    };
    for (const Case& c : cases) {
        // The same layout is reused for every row, so a read must also clear what the previous one
        // left in the name, comment and references.
        EXPECT_TRUE(KvdViewLayout::readView(QString::fromUtf8(c.sql), k)) << c.sql;
        EXPECT_EQ(k.vName, QString::fromUtf8(c.name)) << c.sql;
        EXPECT_EQ(k.Comment, QString::fromUtf8(c.comment)) << c.sql;
        EXPECT_EQ(k.vRefs, c.refs) << c.sql;
    }
    ASSERT_TRUE(KvdViewLayout::readView("CREATE TEMP VIEW v AS SELECT 'a  --b', \"x  y\"\r\nFROM t", k));
    EXPECT_TRUE(k.isTemp);
    // Runs of spaces inside quoted text or names must survive, as collapsing them would change the
    // view's result. The SELECT is given a closing CRLF even though the source had none.
    EXPECT_EQ(k.vSelect, QStringLiteral("SELECT 'a  --b', \"x  y\"\r\nFROM t\r\n"));
}

// The writer lays out one clause per line and builds the head from name, schema, temporary flag
// and comment. It takes the layout by reference and may change it, as the schema cases show.
TEST(DesignersViews, WriterIndentsAndQualifies)
{
    TViewLayout k;
    k.vName = "v";
    // Clause words are padded to line up their right edges with SELECT: FROM gets two spaces,
    // WHERE and ORDER one, HAVING none. The last line, a WHERE with nothing after it, gets two
    // spaces instead of one.
    k.vSelect = "SELECT a\r\nFROM t\r\nWHERE a > 1\r\nORDER BY a\r\nHAVING x\r\nUNION ALL\r\nWHERE\r\n";
    EXPECT_EQ(KvdViewLayout::sqlFrom(k), QStringLiteral("CREATE VIEW v AS \r\nSELECT a\r\n  FROM t\r\n WHERE a > 1\r\n"
                                                      " ORDER BY a\r\nHAVING x\r\nUNION ALL\r\n  WHERE\r\n"));
    struct Case {
        // The schema decides the head. "temp" becomes the TEMPORARY keyword, "Main" is left out
        // whatever its case, and another name such as "aux" is written in front of the view name,
        // with both quoted.
        const char* schema;
        bool temp;
        const char* head;
        // Writing with the schema "temp" also sets isTemp in the layout, so the flag is checked
        // after sqlFrom has run.
        bool tempAfter;
    } cases[] = {
        {"temp", false, "CREATE TEMPORARY VIEW v /* c * / x */ AS ", true},
        {"Main", false, "CREATE VIEW v /* c * / x */ AS ", false},
        {"aux", false, "CREATE VIEW \"aux\".\"v\" /* c * / x */ AS ", false},
    };
    for (const Case& c : cases) {
        TViewLayout r;
        r.vName = "v";
        r.vSchema = c.schema;
        r.isTemp = c.temp;
        // The end marker inside the comment is written as "* /". Left as it is, it would close the
        // comment early and the rest would be read as SQL.
        r.Comment = "c */ x";
        r.vSelect = "SELECT 1\r\n";
        EXPECT_TRUE(KvdViewLayout::sqlFrom(r).startsWith(QString::fromUtf8(c.head))) << c.schema << KvdViewLayout::sqlFrom(r).toStdString();
        EXPECT_EQ(r.isTemp, c.tempAfter) << c.schema;
    }
    TViewLayout blank;
    blank.vName = "v";
    blank.vSelect = "  \r\n \r\n";
    // A SELECT of only spaces and line ends counts as missing, and nothing is written, not even
    // the head.
    EXPECT_TRUE(KvdViewLayout::sqlFrom(blank).isEmpty());
}

// A view is read from the database, written, read again from that text and written once more. The
// second text must equal the first, so repeated saves do not make the layout drift.
TEST(DesignersViews, ReadFromDatabaseAndRecreate)
{
    TSQLite3Database db;
    ASSERT_TRUE(db.Open(":memory:", 0, false, false, false)) << db.LastError().toStdString();
    sqlite3* h = db.Handle();
    ASSERT_EQ(sqlite3_exec(h, "CREATE TABLE t(a, b); INSERT INTO t VALUES (2, 'x'); ATTACH ':memory:' AS aux;"
                              "CREATE TABLE aux.u(c); CREATE VIEW aux.w AS SELECT c FROM u;"
                              "CREATE VIEW v AS SELECT a, b, 'a  --b' AS lit\r\nFROM t\r\nWHERE a > 1;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    TViewLayout k;
    ASSERT_TRUE(KvdViewLayout::readView(&db, "v", "", k));
    const QString sql = KvdViewLayout::sqlFrom(k);
    EXPECT_EQ(sql, QStringLiteral("CREATE VIEW v AS \r\nSELECT a, b, 'a  --b' AS lit\r\n  FROM t\r\n WHERE a > 1\r\n"));
    ASSERT_TRUE(KvdViewLayout::readView(sql, k));
    EXPECT_EQ(KvdViewLayout::sqlFrom(k), sql);
    // The view has to be dropped first, since the written text is a plain CREATE VIEW with no IF
    // NOT EXISTS.
    ASSERT_EQ(sqlite3_exec(h, ("DROP VIEW v; " + sql).toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_TRUE(KvdViewLayout::readViewFields(&db, k));
    EXPECT_EQ(k.vCols, (QStringList{"a", "b", "lit"}));
    // Columns a and b have no declared type, so their types can only come from the values of the
    // first row, here 2 and 'x'.
    EXPECT_EQ(k.vTypes, (QStringList{"INTEGER", "TEXT", "TEXT"}));

    EXPECT_FALSE(KvdViewLayout::readView(&db, "x", "", k));
    EXPECT_EQ(k.Comment, QStringLiteral("View not found (x)"));
    TViewLayout untouched;
    untouched.vName = "keep";
    // A blank name returns before the layout is touched, unlike a name that is not found, which
    // sets Comment.
    EXPECT_FALSE(KvdViewLayout::readView(&db, "  ", "", untouched));
    EXPECT_EQ(untouched.vName, "keep");

    ASSERT_TRUE(KvdViewLayout::readView(&db, "w", "aux", k));
    EXPECT_EQ(k.vSchema, "aux");
    ASSERT_TRUE(KvdViewLayout::readViewFields(&db, k));
    EXPECT_EQ(k.vCols, QStringList{"c"});
    // Table u has no rows and its column no declared type, so there is neither a value nor a
    // declaration to go by and the type reads "NULL".
    EXPECT_EQ(k.vTypes, QStringList{"NULL"});
    k.vName = "nope";
    // An unknown view fails with the reason in vError, whereas readView reports its problems in
    // Comment.
    EXPECT_FALSE(KvdViewLayout::readViewFields(&db, k));
    EXPECT_FALSE(k.vError.isEmpty());
}

// Column names given in the CREATE VIEW head and a view name ending in a space must survive
// reading, writing and creating the view again. Trimming the name would make the second view
// impossible to find.
TEST(DesignersViews, ColumnListsAndNamesAreKept)
{
    TSQLite3Database db;
    ASSERT_TRUE(db.Open(":memory:", 0, false, false, false)) << db.LastError().toStdString();
    ASSERT_EQ(sqlite3_exec(db.Handle(),
                           "CREATE VIEW v2(p, \"q q\") AS SELECT 1, 2; CREATE VIEW \"v \" AS SELECT 3 AS x;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    for (const char* name : {"v2", "v "}) {
        SCOPED_TRACE(name);
        TViewLayout k;
        ASSERT_TRUE(KvdViewLayout::readView(&db, name, "", k));
        EXPECT_EQ(k.vName, QString::fromUtf8(name));
        ASSERT_TRUE(KvdViewLayout::readViewFields(&db, k)) << k.vError.toStdString();
        // The columns are kept before sqlFrom is called, as that takes the layout by reference.
        const QStringList cols = k.vCols;
        const QString sql = KvdViewLayout::sqlFrom(k);
        // A new, empty database shows that the written text alone creates the view, without help
        // from the one it was read from.
        TSQLite3Database fresh;
        ASSERT_TRUE(fresh.Open(":memory:", 0, false, false, false));
        ASSERT_EQ(sqlite3_exec(fresh.Handle(), sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sql.toStdString();
        TViewLayout back;
        ASSERT_TRUE(KvdViewLayout::readView(&fresh, name, "", back));
        ASSERT_TRUE(KvdViewLayout::readViewFields(&fresh, back));
        EXPECT_EQ(back.vCols, cols);
        EXPECT_EQ(back.vColList, k.vColList);
    }
    TViewLayout k;
    ASSERT_TRUE(KvdViewLayout::readView(&db, "v2", "", k));
    EXPECT_EQ(k.vColList, (QStringList{"p", "q q"}));

    // a statement whose name cannot be read runs no query
    TViewLayout bad;
    // The read returns true although no name was found; the empty vName is what makes
    // readViewFields stop.
    ASSERT_TRUE(KvdViewLayout::readView(QStringLiteral("CREATE VIEW (a) AS SELECT 1"), bad));
    EXPECT_TRUE(bad.vName.isEmpty());
    EXPECT_EQ(bad.Comment, "Invalid statement Name");
    EXPECT_FALSE(KvdViewLayout::readViewFields(&db, bad));
    EXPECT_EQ(bad.vError, "No View name");
}

// sqlKeeping starts from the stored text and replaces just the parts that were edited, so spacing
// and comments elsewhere stay byte for byte. sqlFrom, by contrast, lays the whole statement out
// again.
TEST(DesignersViews, AnEditedViewKeepsWhatTheEditLeftAlone)
{
    TSQLite3Database db;
    ASSERT_TRUE(db.Open(":memory:", 0, false, false, false)) << db.LastError().toStdString();
    const QString stored = "CREATE VIEW v /* head note */ AS\n"
                           "  -- why\n"
                           "  SELECT a,   b /* inline */\n"
                           "  FROM t   -- tail";
    // The newline before the semicolon is needed because the stored text ends in a line comment,
    // which would otherwise swallow the semicolon.
    ASSERT_EQ(sqlite3_exec(db.Handle(), ("CREATE TABLE t(a, b); " + stored + "\n;").toUtf8().constData(), nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    // The offset 3 skips " AS" and leaves the newline at the start, so body is everything after
    // the word AS.
    const QString body = stored.mid(stored.indexOf(" AS\n") + 3);
    struct Case {
        const char* name;
        std::function<void(TViewLayout&)> edit;
        QString want;
    };
    // Changing the name, the comment or the temporary flag touches the head alone. Changing the
    // SELECT replaces the body, so the comments and spacing inside it go and the new text gets the
    // writer's indentation. Clearing the comment leaves two spaces before AS.
    const Case cases[] = {
        {"nothing edited", [](TViewLayout&) {}, stored},
        {"the comment", [](TViewLayout& k) { k.Comment = "new note"; },
         QString(stored).replace("head note", "new note")},
        {"the comment cleared", [](TViewLayout& k) { k.Comment.clear(); },
         QString(stored).replace("/* head note */ ", " ")},
        {"the SELECT", [](TViewLayout& k) { k.vSelect = "SELECT a\r\nFROM t\r\nWHERE a > 1\r\n"; },
         "CREATE VIEW v /* head note */ AS \r\nSELECT a\r\n  FROM t\r\n WHERE a > 1\r\n"},
        {"the name", [](TViewLayout& k) { k.vName = "w w"; }, "CREATE VIEW \"w w\" /* head note */ AS" + body},
        {"temporary", [](TViewLayout& k) { k.isTemp = true; }, "CREATE TEMPORARY VIEW v /* head note */ AS" + body},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TViewLayout k;
        ASSERT_TRUE(KvdViewLayout::readView(&db, "v", "main", k));
        EXPECT_EQ(k.vStored, stored);
        c.edit(k);
        const QString out = KvdViewLayout::sqlKeeping(k);
        EXPECT_EQ(out, c.want);
        TViewLayout back;
        ASSERT_TRUE(KvdViewLayout::readView(out, back));
        EXPECT_EQ(back.vName, k.vName);
        // With the head comment cleared, the reader finds "inline" further on in the SELECT; "--
        // why" stands earlier but is a line comment and ranks lower.
        EXPECT_EQ(back.Comment, k.Comment.isEmpty() ? "inline" : k.Comment);  // the next block comment reads as the comment
    }
    // a comment that lives in the SELECT stays there, edited in place
    ASSERT_EQ(sqlite3_exec(db.Handle(), "CREATE VIEW u AS /* one */ SELECT a -- two\n FROM t;", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    TViewLayout k;
    ASSERT_TRUE(KvdViewLayout::readView(&db, "u", "", k));
    k.Comment = "uno";
    // The comment is replaced where it stands, after AS, instead of being moved to the head, and
    // the line comment after it is left alone.
    EXPECT_EQ(KvdViewLayout::sqlKeeping(k), "CREATE VIEW u AS /* uno */ SELECT a -- two\n FROM t");
    k.vSelect = "SELECT b FROM t\r\n";
    // Once the SELECT is replaced, the place where the comment stood is gone, so it is written in
    // the head. The line comment inside the old SELECT is lost with it.
    EXPECT_EQ(KvdViewLayout::sqlKeeping(k), "CREATE VIEW u /* uno */ AS \r\nSELECT b FROM t\r\n");
}

// The classes of a first row that takes long are read while the shared time lasts; past it each
// view has the floor of VM steps and then takes its declared types. The clock is the test's.
TEST(DesignersViews, TheClassBudgetIsSharedByTheViews)
{
    TSQLite3Database db;
    ASSERT_TRUE(db.Open(":memory:", 0, false, false, false));
    // The slow view joins 2000 rows with 1000 and has to count two million pairs before its one
    // row appears. The endless view's recursion has no stop condition, so it never delivers a row
    // by itself. Adding 0.5 keeps the numbers REAL in the NUMERIC column, which makes the value's
    // class differ from the declared type.
    ASSERT_EQ(sqlite3_exec(db.Handle(),
                           "CREATE TABLE a(v NUMERIC); CREATE TABLE b(t VARCHAR(9));"
                           "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 2000) "
                           "INSERT INTO a SELECT i + 0.5 FROM c;"
                           "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 1000) "
                           "INSERT INTO b SELECT 'x' || i FROM c;"
                           "CREATE VIEW slow AS SELECT count(*) AS n, a.v AS v, b.t AS t FROM a, b;"
                           "CREATE VIEW endless AS WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c) "
                           "SELECT count(*) AS n FROM c;"
                           "CREATE VIEW fast AS SELECT 1 AS one;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The first entry of the declared list is empty because count(*) is an expression and has no
    // declared type.
    const QStringList classes{"INTEGER", "REAL", "TEXT"}, declared{"", "NUMERIC", "VARCHAR(9)"};
    // Running out of budget is not an error: readViewFields must return true either way, and only
    // the types show which way was taken.
    auto types = [&](const char* view, KvdViewLayout::TViewClassBudget* budget) {
        TViewLayout k;
        k.vName = QString::fromLatin1(view);
        EXPECT_TRUE(KvdViewLayout::readViewFields(&db, k, budget)) << view << k.vError.toStdString();
        return k.vTypes;
    };
    // the steps alone give the slow view up; time left lets it finish
    EXPECT_EQ(types("slow", nullptr), declared);
    qint64 now = 0;
    // This clock never moves, so the slow view may use as many steps as it needs and nothing is
    // taken from the budget.
    KvdViewLayout::TViewClassBudget standing(1000, [&] { return now; });
    EXPECT_EQ(types("slow", &standing), classes);
    EXPECT_EQ(standing.LeftMs(), 1000);

    // each reading of a ticking clock is a millisecond: the endless view takes what is left, the
    // slow one after it has only the floor, the fast one still its class
    KvdViewLayout::TViewClassBudget ticking(1000, [&] { return now++; });
    EXPECT_EQ(types("endless", &ticking), QStringList{""});
    EXPECT_LE(ticking.LeftMs(), 0);
    // The time is checked after it has been spent, so the remainder may fall slightly below zero.
    EXPECT_GE(ticking.LeftMs(), -2);
    const qint64 spentAt = now;
    EXPECT_EQ(types("slow", &ticking), declared);
    EXPECT_EQ(types("fast", &ticking), QStringList{"INTEGER"});
    EXPECT_LE(now - spentAt, 6);  // two readings a view, and one check past the floor
    // the connection's progress handler is its own again: a query still runs
    TStringList n;
    // A handler left behind by the interrupted views could abort this unrelated query on the same
    // connection.
    ASSERT_TRUE(db.QuerySingleColumn(n, "SELECT count(*) FROM a;", 0, false));
    EXPECT_EQ(n[0], "2000");
}
