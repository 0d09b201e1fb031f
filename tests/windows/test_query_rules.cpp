// The query rules: classification and the question, status colours, limits, quick queries.
#include "KvdQueryRules.h"

#include <gtest/gtest.h>

namespace {
// The road the run command takes and the message it asks with ("" when it does not ask).
struct Judged { const char* road; QString asked; bool ok; QString sqlAfter; };
// The flags come back from CheckQueryKind and are folded into one word: "row" needs a row query
// that is not a schema change, so a text flagged as both would count as "execute". The default
// answer is No, which makes a question show up as a refusal.
Judged judge(const QString& text, bool answer = false, bool skipHist = false)
{
    // CheckQueryKind takes the SQL by reference and empties it on a refusal, so it gets a working
    // copy and that copy goes back as sqlAfter.
    QString sql = text, asked;
    bool row = false, schema = false;
    // The callback runs only when a question is put, so asked stays empty otherwise. The heading
    // and the 30 second countdown are checked here, for whichever rule asked.
    const bool ok = CheckQueryKind(sql, row, schema, true, skipHist, [&](const QString& h, const QString& m, int s) {
        EXPECT_EQ(h, "WARNING: ");
        EXPECT_EQ(s, 30);
        asked = m;
        return answer;
    });
    return {row && !schema ? "row" : "execute", asked, ok, sql};
}
}  // namespace

TEST(QueryRules, TheConfirmationTable)
{
    struct Case { const char* text; const char* road; const char* message; };
    // The message shows which rule wins when several match: dropping a table beats deleting rows,
    // dropping a view beats an earlier DELETE, and DELETE beats REPLACE. The match can reach into
    // literals ('drop table x' asks) and into names (create_time turns a DELETE into "execute").
    // "SELECT 1; DELETE FROM t" asks nothing, because the row road refuses a second statement
    // anyway, as ARowQueryRunsOneStatement shows.
    const Case cases[] = {
        {"DELETE FROM notes WHERE body = 'explain'", "row", "Delete Data Rows"},
        {"DELETE FROM t; -- explain", "row", "Delete Data Rows"},
        {"WITH c(i) AS (SELECT 1) DELETE FROM t WHERE id IN c", "row", "Delete Data Rows"},
        {"CREATE TABLE x(a); DROP TABLE t", "execute", "Delete a Table"},
        {"PRAGMA foreign_keys = 0; DELETE FROM t", "execute", "Delete Data Rows"},
        {"DELETE FROM t WHERE create_time < 5", "execute", "Delete Data Rows"},
        {"DROP TABLE t; DELETE FROM u", "execute", "Delete a Table"},
        {"SELECT 'drop table x'", "execute", "Delete a Table"},
        {"EXPLAIN DELETE FROM t", "row", ""},
        {"SELECT 1; DELETE FROM t", "row", ""},
        {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN DELETE FROM u; END", "execute", ""},
        // the rules' own messages, and the rule order among statements the rules missed
        {"DROP INDEX i", "execute", "Remove an Index"},
        {"DROP VIEW v", "execute", "Remove a View"},
        {"DROP TRIGGER tr", "execute", "Remove a Trigger"},
        {"CREATE TABLE x(a); DELETE FROM u; DROP\nVIEW v", "execute", "Remove a View"},
        {"CREATE TABLE x(a); DROP /* c */ INDEX IF EXISTS i", "execute", "Remove an Index"},
        {"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT count(*) FROM c", "row", ""},
        {"CREATE TABLE \"delete\"(a); INSERT INTO x VALUES('DELETE FROM t')", "execute", ""},
        {"", "execute", ""},
        // dropping a column, and the statements that delete the rows their new rows conflict with
        {"ALTER TABLE t DROP COLUMN c", "execute", "Drop a Column"},
        {"alter table \"main\".\"t\" drop c", "execute", "Drop a Column"},
        {"ALTER TABLE t ADD COLUMN d; ALTER TABLE t DROP d", "execute", "Drop a Column"},
        {"ALTER TABLE t RENAME COLUMN \"drop\" TO e", "execute", ""},
        {"ALTER TABLE t ADD COLUMN \"drop\"", "execute", ""},
        {"DROP TABLE x; ALTER TABLE t DROP c", "execute", "Delete a Table"},
        {"REPLACE INTO t VALUES(1, 'a')", "execute", "Replace Data Rows"},
        {"insert or replace into t VALUES(1, 'a')", "execute", "Replace Data Rows"},
        {"UPDATE OR REPLACE t SET id = 2", "execute", "Replace Data Rows"},
        {"WITH c(i) AS (SELECT 1) REPLACE INTO t SELECT i, 'x' FROM c", "row", "Replace Data Rows"},
        {"INSERT OR IGNORE INTO t VALUES(1, 'replace')", "execute", ""},
        {"SELECT replace(v, 'a', 'b') FROM t", "row", ""},
        {"DELETE FROM u; REPLACE INTO t VALUES(1)", "execute", "Delete Data Rows"},
    };
    for (const Case& c : cases) {
        const Judged j = judge(c.text);
        EXPECT_STREQ(j.road, c.road) << c.text;
        // A case with an empty message expects that no question was put at all, not a question
        // with empty text.
        const QString want = *c.message ? QueryConfirmText(c.message) : QString();
        EXPECT_EQ(j.asked, want) << c.text;
        EXPECT_EQ(j.ok, !*c.message) << c.text;   // the answer is No
        // A refusal must leave no SQL behind that a caller could still run, while a text that
        // raised no question must come back unchanged, blanks and case included.
        EXPECT_EQ(j.sqlAfter, *c.message ? QString() : QString(c.text)) << c.text;
    }
    // The loop builds its expected text with QueryConfirmText itself, so a change of wording would
    // pass there unnoticed. This literal pins the wording.
    EXPECT_EQ(QueryConfirmText("Delete Data Rows"), "You are about to Delete Data Rows...  Continue?");
}

TEST(QueryRules, AnswersAndTheHistorySwitch)
{
    // Yes runs; the history switch skips the question; No also clears the schema change
    EXPECT_TRUE(judge("DROP TABLE t", true).ok);
    // The stored answer is No, so a true result can only mean that the question was skipped, not
    // that it was answered.
    const Judged skipped = judge("DROP TABLE t", false, true);
    EXPECT_TRUE(skipped.ok);
    EXPECT_TRUE(skipped.asked.isEmpty());
    QString sql = "DROP TABLE t";
    bool row = true, schema = false;
    EXPECT_FALSE(CheckQueryKind(sql, row, schema, true, false, {}));   // no way to ask: No
    EXPECT_FALSE(schema);
    EXPECT_TRUE(sql.isEmpty());
    // without AskConfirm the kind alone
    sql = "DELETE FROM t";
    // With the fourth argument false the DELETE passes although the callback is empty. The flags
    // are still set: row was true at the start and must now be false, since a DELETE is not a row
    // query.
    EXPECT_TRUE(CheckQueryKind(sql, row, schema, false, false, {}));
    EXPECT_FALSE(row);
}

TEST(QueryRules, ClassificationEdgeCases)
{
    struct Case { const char* text; bool row, schema; };
    const Case cases[] = {
        {"SELECT create_time FROM t", false, true},   // CREATE next to "_"
        {"SELECT 2CREATE", false, true},
        {"-- note\r\nSELECT 1", false, false},          // SELECT not at the first character
        {"  select 1  ", true, false},
        {"PRAGMA table_info(t)", true, false},
        {"PRAGMA foreign_keys = 1", false, false},
        {"WITH a AS (SELECT 1) SELECT * FROM a", true, false},
        {"SELECTED", false, false},
        {"ALTER TABLE t ADD b", false, true},
        {"VALUES (1)", false, false},
    };
    for (const Case& c : cases) {
        const TQueryKind k = QueryKindOf(c.text);
        EXPECT_EQ(k.IsRowQuery, c.row) << c.text;
        EXPECT_EQ(k.IsSchemaChange, c.schema) << c.text;
    }
}

TEST(QueryRules, PrefixesFromTheTag)
{
    EXPECT_EQ(QueryPrefixOf(0), "");
    EXPECT_EQ(QueryPrefixOf(1), "EXPLAIN ");
    EXPECT_EQ(QueryPrefixOf(2), "EXPLAIN QUERY PLAN ");
    // A tag without an entry, such as 10, falls back to no prefix.
    EXPECT_EQ(QueryPrefixOf(10), "");
    // The prefix is dropped when the text already starts with it in either case, so the statement
    // does not become EXPLAIN EXPLAIN.
    EXPECT_EQ(EffectivePrefix("EXPLAIN ", "explain SELECT 1"), "");
    EXPECT_EQ(EffectivePrefix("EXPLAIN QUERY PLAN ", "EXPLAIN SELECT 1"), "EXPLAIN QUERY PLAN ");
    // The two blanks after EXPLAIN keep the text from matching the prefix, so the prefix stays.
    EXPECT_EQ(EffectivePrefix("EXPLAIN QUERY PLAN ", "EXPLAIN  QUERY PLAN SELECT 1"), "EXPLAIN QUERY PLAN ");
    // The word must stand at the start of the text; "explained" further in does not count.
    EXPECT_EQ(EffectivePrefix("EXPLAIN ", "SELECT explained FROM t"), "EXPLAIN ");
}

TEST(QueryRules, StatusColoursAndLimits)
{
    // An arbitrary value that differs from the fixed colours, so a row expecting it proves that
    // the caller's background is passed through.
    const int normal = 0x123456;
    struct Case { const char* text; int font, back; };
    // "error" must end as a word, though "_" may follow it: "Error_1" matches and "errors found"
    // does not. Success matches as the start of a longer word, as in "Successfuly". When both
    // occur, the error colours win.
    const Case cases[] = {
        {"Error: x", 0x0000CC, 0xCECEFF},      {"ERROR", 0x0000CC, 0xCECEFF},
        {"Error_1", 0x0000CC, 0xCECEFF},       {"errors found", 0x676734, normal},
        {"No Query.", 0x676734, normal},       {"Successfuly transferred", 0x676734, 0xDDFFDD},
        {"Query Success.", 0x676734, 0xDDFFDD}, {"Success - but an error", 0x0000CC, 0xCECEFF},
    };
    for (const Case& c : cases) {
        const TStatusColors s = StatusColorsOf(c.text, normal);
        EXPECT_EQ(s.Font, c.font) << c.text;
        EXPECT_EQ(s.Back, c.back) << c.text;
    }
    // The first argument picks the limit: 0 takes the second argument, 1 the third and 2 none. A
    // chosen limit of 0 also gives no clause, since LIMIT 0 would return no rows.
    EXPECT_EQ(LimitClauseOf(0, 1000, 200), " LIMIT 1000");
    EXPECT_EQ(LimitClauseOf(1, 1000, 200), " LIMIT 200");
    EXPECT_EQ(LimitClauseOf(2, 1000, 200), "");
    EXPECT_EQ(LimitClauseOf(0, 0, 200), "");
}

TEST(QueryRules, QuickQueryTexts)
{
    struct Case { const char* table; const char* schema; const char* text; };
    // The schema is left out when it is empty or main, compared after trimming and without regard
    // to case. Names are quoted only where they need it, so Customers stays bare, and a quote
    // inside a name is doubled.
    const Case cases[] = {
        {"my table", "", "SELECT * FROM \"my table\" WHERE 1 LIMIT 1000;"},
        {"my table", " Main ", "SELECT * FROM \"my table\" WHERE 1 LIMIT 1000;"},
        {"my table", "temp", "SELECT * FROM temp.\"my table\" WHERE 1 LIMIT 1000;"},
        {"Customers", "my db", "SELECT * FROM \"my db\".Customers WHERE 1 LIMIT 1000;"},
        {"we\"ird", "", "SELECT * FROM \"we\"\"ird\" WHERE 1 LIMIT 1000;"},
        // names SQLite would read as a keyword or a number keep their quotes
        {"order", "", "SELECT * FROM \"order\" WHERE 1 LIMIT 1000;"},
        {"2019", "", "SELECT * FROM \"2019\" WHERE 1 LIMIT 1000;"},
    };
    for (const Case& c : cases) {
        const TQuickQuery q = QuickQueryOf(c.table, c.schema, " LIMIT 1000");
        EXPECT_EQ(q.Text, c.text) << c.table;
        // SelStart is the index of the "1" after WHERE, the part to be replaced by a real
        // condition. Going back 6 characters covers "WHERE ", and 7 characters from there include
        // the "1".
        EXPECT_EQ(q.Text.mid(q.SelStart - 6, 7), "WHERE 1") << c.table;
    }
    // The quick query may replace a blank editor or an earlier quick query, even one for another
    // table. Text of another form, such as SELECT 1, is replaced only when the last argument is
    // true.
    const TQuickQuery q = QuickQueryOf("t", "", " LIMIT 1000");
    EXPECT_TRUE(EditorTakesQuickQuery("  \r\n", q, false));
    EXPECT_TRUE(EditorTakesQuickQuery("SELECT * FROM u WHERE 1 LIMIT 1000;", q, false));
    EXPECT_FALSE(EditorTakesQuickQuery("SELECT 1", q, false));
    EXPECT_TRUE(EditorTakesQuickQuery("SELECT 1", q, true));
}

TEST(QueryRules, CachedRowCounts)
{
    EXPECT_EQ(RowCountText(0), "Empty");
    EXPECT_EQ(RowCountText(1), "One");
    EXPECT_EQ(RowCountText(12345), "12 345");
    EXPECT_TRUE(RowCountIsWhole(12345, 100000, false));
    // A count equal to the limit may have been cut off there, so 1000 of 1000 is not known to be
    // whole. A true third argument rules it out even below the limit, as with 500 of 100000.
    EXPECT_FALSE(RowCountIsWhole(1000, 1000, false));
    EXPECT_FALSE(RowCountIsWhole(500, 100000, true));
}
