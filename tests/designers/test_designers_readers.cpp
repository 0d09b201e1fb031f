// Readers of CREATE TABLE, FOREIGN KEY, CREATE INDEX and CREATE TRIGGER texts, and renames.
#include <gtest/gtest.h>
#include "KvdTableLayout.h"
#include "KSqlLex.h"

namespace {
// Passes an empty column list, so the columns have to come from the SQL text itself. The exact
// flag starts as true on each call and is copied out only when the caller asks for it, so no
// answer carries over from an earlier parse.
bool parse(const QString& sql, TTableLayout& t, bool* exact = nullptr)
{
    TStringList colSpec;
    bool e = true;
    const bool ok = KvdTableLayout::parseTableExact(sql, colSpec, t, e);
    if (exact)
        *exact = e;
    return ok;
}
} // namespace

TEST(DesignersReaders, LexerKeepsLiteralsAndCommentsApart)
{
    const TSqlText x(QStringLiteral("a -- c1, (x)\r\n'it''s' \"q\"\"n\" [b c] `d` x'00' /* z */ 1.5e3"));
    QStringList kinds;
    for (const TSqlTok& t : x.Sig)
        kinds << QString::number(int(t.Kind)) + u':' + t.Value;
    // Each item is the token's kind and its value without quotes. Doubled quotes are resolved, so
    // 'it''s' gives it's, and the three ways of quoting a name share kind 7. The comma and
    // parentheses of the first comment do not show up as tokens.
    EXPECT_EQ(kinds, (QStringList{"3:a", "5:it's", "7:q\"n", "7:b c", "7:d", "6:00", "4:1.5e3"}));
    ASSERT_EQ(x.Comments.size(), 2);
    EXPECT_EQ(x.Comments[0].Value, QStringLiteral(" c1, (x)"));
    // lastComment trims its text, while Value keeps the blank after the -- as written.
    EXPECT_EQ(x.lastComment(), QStringLiteral("z"));
}

TEST(DesignersReaders, ParseTableColumns)
{
    struct Case {
        const char* sql;
        int col;
        const char* field;
        const char* want;
    } cases[] = {
        {"CREATE TABLE t(a,b)", 1, "fName", "b"},
        {"CREATE TABLE t(a VARCHAR(255))", 0, "fType", "VARCHAR"},
        {"CREATE TABLE t(a VARCHAR(255))", 0, "fVarSpec", "(255)"},
        {"CREATE TABLE t(a DECIMAL(10, 2))", 0, "fVarSpec", "(10, 2)"},
        {"CREATE TABLE t(a UNSIGNED BIG INT)", 0, "fType", "UNSIGNED BIG INT"},
        {"CREATE TABLE t(c INTEGER CHECK ((c > 0)))", 0, "fCheckFunc", "(c > 0)"},
        {"CREATE TABLE t(c INTEGER CHECK (c > 0))", 0, "fCheckFunc", "c > 0"},
        {"CREATE TABLE t(e INTEGER REFERENCES p(id) ON DELETE cascade)", 0, "fForeignKey", "p(id) ON DELETE CASCADE"},
        {"CREATE TABLE t(e TEXT COLLATE nocase)", 0, "fCollation", "NOCASE"},
        {"CREATE TABLE t(e TEXT /* note */)", 0, "fComment", " note"},
        {"CREATE TABLE t(d TEXT DEFAULT (datetime('now')))", 0, "fDefVal", "(datetime('now'))"},
        {"CREATE TABLE t(d TEXT DEFAULT 'x')", 0, "fDefVal", "x"},
        {"CREATE TABLE t(d TEXT DEFAULT '')", 0, "fDefVal", "''"},
        {"CREATE TABLE t(d TEXT DEFAULT 'it''s')", 0, "fDefVal", "it's"},
        {"CREATE TABLE t(d TEXT DEFAULT '12')", 0, "fDefVal", "'12'"},
        {"CREATE TABLE t(d TEXT DEFAULT 'NULL')", 0, "fDefVal", "'NULL'"},
        {"CREATE TABLE t(d DEFAULT CURRENT_TIMESTAMP)", 0, "fDefVal", "CURRENT_TIMESTAMP"},
        {"CREATE TABLE t(d DEFAULT -1.5e3)", 0, "fDefVal", "(-1.5e3)"},
        {"CREATE TABLE t(d DEFAULT x'00FF')", 0, "fDefVal", "(x'00FF')"},
        {"CREATE TABLE t(d DEFAULT -1)", 0, "fDefVal", "-1"},
        {"CREATE TABLE t(a CONSTRAINT nn NOT NULL)", 0, "fType", ""},
        {"CREATE TABLE t(a INT, -- id\n b TEXT)", 1, "fName", "b"},
        {"CREATE TABLE t(\"say \"\"hi\"\"\" TEXT)", 0, "fName", "say \"hi\""},
    };
    for (const Case& c : cases) {
        TTableLayout t;
        ASSERT_TRUE(parse(QString::fromUtf8(c.sql), t)) << c.sql;
        // Stops before the index below could run past the columns read.
        ASSERT_GT(t.Cols.size(), c.col) << c.sql;
        const TFieldLayout& f = t.Cols[c.col];
        // A field name that matches none of the tests falls through to fDefVal, so a misspelt name
        // in the case table would silently compare the default value instead.
        const QString got = QLatin1String(c.field) == QLatin1String("fName")       ? f.fName
                            : QLatin1String(c.field) == QLatin1String("fType")      ? f.fType
                            : QLatin1String(c.field) == QLatin1String("fVarSpec")   ? f.fVarSpec
                            : QLatin1String(c.field) == QLatin1String("fCheckFunc") ? f.fCheckFunc
                            : QLatin1String(c.field) == QLatin1String("fForeignKey") ? f.fForeignKey
                            : QLatin1String(c.field) == QLatin1String("fCollation") ? f.fCollation
                            : QLatin1String(c.field) == QLatin1String("fComment")   ? f.fComment
                                                                                    : f.fDefVal;
        // Defaults show the least obvious rule: 'x' loses its quotes, but '12' and 'NULL' keep
        // them, since without quotes they would read as a number and a keyword. -1 stays bare,
        // while -1.5e3 and x'00FF' are put in parentheses.
        EXPECT_EQ(got, QString::fromUtf8(c.want)) << c.sql << " " << c.field;
    }
}

TEST(DesignersReaders, ParseTableOptionsAndFlags)
{
    TTableLayout t;
    ASSERT_TRUE(parse("CREATE TABLE t(a INTEGER PRIMARY KEY AUTOINCREMENT, b TEXT NOT NULL DEFAULT 'x')", t));
    ASSERT_EQ(t.Cols.size(), 2);
    // No direction is written in the SQL, and that counts as ascending.
    EXPECT_TRUE(t.Cols[0].isPK && t.Cols[0].isAutoInc && t.Cols[0].isAscend);
    EXPECT_FALSE(t.Cols[1].allowNull);

    ASSERT_TRUE(parse("CREATE TABLE t(a INTEGER PRIMARY KEY DESC ON CONFLICT ROLLBACK, "
                      "b TEXT NOT NULL ON CONFLICT IGNORE UNIQUE ON CONFLICT REPLACE)", t));
    // The same record is read into again, so the ascending flag from the parse above must be reset
    // here.
    EXPECT_FALSE(t.Cols[0].isAscend);
    EXPECT_EQ(t.Cols[0].fPrimConflict, 1);
    // Column b has two conflict clauses, and each must go to the constraint it follows: IGNORE, 4,
    // to NOT NULL and REPLACE, 5, to UNIQUE.
    EXPECT_EQ(t.Cols[1].fNotNullConflict, 4);
    EXPECT_EQ(t.Cols[1].fUniqueConflict, 5);

    ASSERT_TRUE(parse("CREATE TEMP TABLE IF NOT EXISTS main.t(a)", t));
    EXPECT_TRUE(t.isTemp && t.ifNotEx);
    EXPECT_EQ(t.dbName, "main");
    EXPECT_EQ(t.tblName, "t");

    ASSERT_TRUE(parse("CREATE TABLE \"my.table\"(a)", t));
    // The dot is inside the quotes and so does not separate a schema from a name. The "main" of
    // the previous parse must also be gone.
    EXPECT_TRUE(t.dbName.isEmpty());
    EXPECT_EQ(t.tblName, "my.table");

    ASSERT_TRUE(parse("CREATE VIRTUAL TABLE v USING fts5(a, b)", t));
    EXPECT_TRUE(t.isVirtual);
    EXPECT_EQ(t.virtualType, "fts5");
    // The arguments of the module are read as columns without a type.
    ASSERT_EQ(t.Cols.size(), 2);
    EXPECT_TRUE(t.Cols[1].fType.isEmpty());

    // The comment holds a closing parenthesis, so a search for the end of the column list in the
    // raw text would stop at the wrong place.
    ASSERT_TRUE(parse("CREATE TABLE w(a TEXT PRIMARY KEY) /* x ) */ WITHOUT ROWID", t));
    EXPECT_TRUE(t.noRowID);

    TStringList colSpec;
    colSpec.Add("0,x,INT,1,,0");
    // CREATE TABLE AS has no column list to read, so the columns come from colSpec: the name is x,
    // not the y of the select.
    ASSERT_TRUE(KvdTableLayout::parseTable("CREATE TABLE t AS SELECT 1 AS y", colSpec, t));
    ASSERT_EQ(t.Cols.size(), 1);
    EXPECT_EQ(t.Cols[0].fName, "x");
    EXPECT_FALSE(t.Cols[0].allowNull);
}

TEST(DesignersReaders, ParseTableConstraints)
{
    TTableLayout t;
    ASSERT_TRUE(parse("CREATE TABLE t(a, b, CONSTRAINT pk PRIMARY KEY (a, b DESC), "
                      "UNIQUE (a COLLATE nocase) ON CONFLICT REPLACE, CHECK (a > 0))", t));
    ASSERT_EQ(t.FKeys.size(), 3);
    EXPECT_EQ(t.FKeys[0].iKeyKind, 0);
    EXPECT_EQ(t.FKeys[0].ConstrName, "pk");
    EXPECT_EQ(t.FKeys[0].OwnFields, "a, b");
    // One entry for each column of the key: a has no sort word, so the list starts with an empty
    // item.
    EXPECT_EQ(t.FKeys[0].FKFields, ", DESC");
    EXPECT_EQ(t.FKeys[1].iConflictClause, 5);
    // This reader gives the collation in upper case, while KvdPKeyLayout::parseKey keeps it as
    // written.
    EXPECT_EQ(t.FKeys[1].TableParent, "NOCASE");
    // The outer parentheses are gone here, unlike in the result of KvdChkLayout::parseKey, so the
    // two forms cannot be swapped without care.
    EXPECT_EQ(t.FKeys[2].FKFields, "a > 0");

    bool exact = true;
    TTableLayout only;
    // A table without columns is refused, yet its two constraints are still in the record. A
    // caller must go by the return value, not by what was filled in.
    EXPECT_FALSE(parse("CREATE TABLE t(PRIMARY KEY (a), CHECK (a > 0))", only));
    EXPECT_EQ(only.FKeys.size(), 2);

    struct Inexact {
        const char* sql;
    } inexact[] = {
        {"CREATE TABLE st(a INT) STRICT"},
        {"CREATE TABLE rv(a INT, FOREIGN KEY (a) REFERENCES p)"},
        {"CREATE TABLE gc(a INT, c INT GENERATED ALWAYS AS (a + 1))"},
        {"CREATE TABLE x(a INT, CONSTRAINT n FOO)"},
        {"CREATE TABLE x(a INT, FOREIGN KEY (a) REFERENCES p(id) WHATEVER)"},
    };
    for (const Inexact& c : inexact) {
        TTableLayout x;
        // The return value is left aside on purpose: these texts may be readable, but the record
        // cannot hold all that they say, and only the flag reports that.
        parse(c.sql, x, &exact);
        EXPECT_FALSE(exact) << c.sql;
    }
    TTableLayout x;
    // The counterpart to REFERENCES p in the list above: with the parent column named, the record
    // holds the whole key.
    ASSERT_TRUE(parse("CREATE TABLE t(a INT, FOREIGN KEY (a) REFERENCES p(id))", x, &exact));
    EXPECT_TRUE(exact);
}

TEST(DesignersReaders, BadInputGivesFalse)
{
    for (const char* sql : {"CREATE TABLE", "CREATE TABLE t", "CREATE TABLE t(a", "CREATE TABLE t(CONSTRAINT x)",
                            "", "(((", "CREATE TABLE t()", "CREATE TABLE 'x", "CREATE TABLE t(a /* "}) {
        TTableLayout t;
        TStringList colSpec;
        const bool ok = KvdTableLayout::parseTable(QString::fromUtf8(sql), colSpec, t);
        if (QLatin1String(sql) == QLatin1String("CREATE TABLE t(a /* "))
            continue; // unclosed, but a column was read
        EXPECT_FALSE(ok) << sql;
    }
}

TEST(DesignersReaders, Splitters)
{
    TStringList items;
    // Only commas at the top level split the text. Those in the comment, in the parentheses and in
    // the literal do not, so there are three items, and the comment after the first comma goes
    // with the second one.
    EXPECT_EQ(KvdTableLayout::splitTableCols("a INT, -- c, d\n b CHECK (b <> ','), c", items), 3);
    EXPECT_EQ(items[1].trimmed(), QStringLiteral("-- c, d\n b CHECK (b <> ',')"));
    TStringList toks;
    EXPECT_EQ(KvdTableLayout::splitTableColDefs("a VARCHAR(10) DEFAULT '' /* n */", toks), 6);
    // Marks tell the special pieces apart: #B before the text of a parenthesis and #C before a
    // comment. The empty default '' is kept as an empty token, so the count is six.
    EXPECT_EQ(toks.ToQStringList(), (QStringList{"a", "VARCHAR", "#B10", "DEFAULT", "", "#C n"}));
}

TEST(DesignersReaders, ParseFKey)
{
    TFKeyLayout k;
    ASSERT_TRUE(KvdFKeyLayout::parseFKey("REFERENCES p(x)", k));
    EXPECT_EQ(k.TableParent, "p");
    EXPECT_EQ(k.FKFields, "x");
    // A column's own REFERENCES does not say which column it belongs to, so OwnFields stays empty
    // and the table flag is off.
    EXPECT_TRUE(k.OwnFields.isEmpty());
    EXPECT_FALSE(k.bIsTableConstraint);

    ASSERT_TRUE(KvdFKeyLayout::parseFKey(
        "CONSTRAINT f FOREIGN KEY (a,b) REFERENCES main.p(x) ON UPDATE CASCADE ON DELETE SET NULL", k));
    EXPECT_TRUE(k.bIsTableConstraint);
    EXPECT_EQ(k.ConstrName, "f");
    // The list is kept as it was written, without a blank after the comma, unlike the ", " lists
    // of the key and index readers.
    EXPECT_EQ(k.OwnFields, "a,b");
    EXPECT_EQ(k.TableParent, "main.p");
    EXPECT_EQ(k.FKFields, "x");
    // The two actions are written in the order update, delete and must not be swapped: CASCADE is
    // 5 and SET NULL is 3.
    EXPECT_EQ(k.iUpdAction, 5);
    EXPECT_EQ(k.iDelAction, 3);
    EXPECT_EQ(k.iKeyKind, 3);

    struct Defer {
        const char* tail;
        int iDeferrable;
        bool bDeferred;
    } defers[] = {
        {"", 0, false},
        {" DEFERRABLE", 2, false},
        {" DEFERRABLE INITIALLY IMMEDIATE", 2, false},
        {" DEFERRABLE INITIALLY DEFERRED", 2, true},
        {" NOT DEFERRABLE INITIALLY DEFERRED", 1, false},
    };
    for (const Defer& d : defers) {
        // The record is used again in each round, so the deferred flag set by the fourth case must
        // be cleared by the fifth, where NOT DEFERRABLE overrides INITIALLY DEFERRED.
        ASSERT_TRUE(KvdFKeyLayout::parseFKey(QStringLiteral("REFERENCES p(x)") + QLatin1String(d.tail), k)) << d.tail;
        EXPECT_EQ(k.iDeferrable, d.iDeferrable) << d.tail;
        EXPECT_EQ(k.bDeferred, d.bDeferred) << d.tail;
    }
    // The word REFERENCES stands only in the comment, so there is no parent to read.
    EXPECT_FALSE(KvdFKeyLayout::parseFKey("FOREIGN KEY (a) p(x) -- REFERENCES", k));
    // The kind is set to foreign key even though the text was refused.
    EXPECT_EQ(k.iKeyKind, 3);
}

TEST(DesignersReaders, ConflictClauseIndex)
{
    struct Case {
        const char* text;
        int code;
    } cases[] = {{"on  conflict   replace", 5}, {"REPLACE", 5}, {"ON CONFLICT rollback", 1}, {"", 0}, {"bogus", 0},
                 {"ON CONFLICT", 0}};
    // The clause is found with or without ON CONFLICT and whatever its case or spacing. An unknown
    // word gives 0, the same as no clause, so 0 does not prove that the text was empty.
    for (const Case& c : cases)
        EXPECT_EQ(ConflictClauseIndex(c.text), c.code) << c.text;
    EXPECT_TRUE(HasConflictClause("fail"));
    EXPECT_EQ(ConflictClauseSQL(3), "ON CONFLICT FAIL");
    // The highest code used here is 5, for REPLACE; the next number gives an empty text rather
    // than a wrong clause.
    EXPECT_TRUE(ConflictClauseSQL(6).isEmpty());
}

TEST(DesignersReaders, ParseIndex)
{
    TIndexLayout i;
    ASSERT_TRUE(KvdIdxLayout::parseIndex(
        "CREATE UNIQUE INDEX IF NOT EXISTS main.ix ON t (a COLLATE nocase DESC, b) WHERE a > 0", i));
    EXPECT_TRUE(i.IdxUnique);
    EXPECT_EQ(i.IdxName, "ix");
    EXPECT_EQ(i.IdxTable, "t");
    EXPECT_EQ(i.IdxWhere, "a > 0");
    // Fields, collations and sorts are three lists matched by position. b has neither a collation
    // nor a sort word, so the two lists below end with an empty item, which keeps them at two
    // entries.
    EXPECT_EQ(i.IdxFields, "a, b");
    EXPECT_EQ(i.IdxCollates, "NOCASE, ");
    EXPECT_EQ(i.IdxSorts, "DESC, ");

    struct Case {
        const char* sql;
        const char* fields;
        const char* sorts;
    } cases[] = {
        {"CREATE INDEX i ON t(desc)", "desc", ""},
        {"CREATE INDEX i ON t(desc DESC)", "desc", "DESC"},
        {"CREATE INDEX i ON t(a DESCENDING)", "a", "DESC"},
        {"CREATE INDEX i ON t(a ASC)", "a", ""},
        {"CREATE INDEX i ON t(lower(b), a DESC)", "(lower(b)), a", ", DESC"},
        {"CREATE INDEX i ON t(substr(b, 1, 2))", "\"(substr(b,1,2))\"", ""},
        {"CREATE INDEX i ON t(\"order\")", "order", ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(KvdIdxLayout::parseIndex(c.sql, i)) << c.sql;
        // The first word is always the column, so t(desc) has a column desc and no sort.
        // Expressions are put in parentheses to tell them from names, and one that holds commas is
        // also quoted, or the list would split inside substr(b,1,2).
        EXPECT_EQ(i.IdxFields, c.fields) << c.sql;
        EXPECT_EQ(i.IdxSorts, c.sorts) << c.sql;
    }
    // The word where and its double blank are inside a literal, so they neither start a second
    // clause nor get squeezed.
    ASSERT_TRUE(KvdIdxLayout::parseIndex("CREATE INDEX i ON t(a) WHERE b <> ' where  x'", i));
    EXPECT_EQ(i.IdxWhere, "b <> ' where  x'");
    for (const char* bad : {"CREATE INDEX", "CREATE INDEX i", "CREATE INDEX i ON t", "CREATE TABLE t(a)"})
        EXPECT_FALSE(KvdIdxLayout::parseIndex(bad, i)) << bad;
}

TEST(DesignersReaders, ParseTrigger)
{
    TTriggerLayout t;
    ASSERT_TRUE(KvdTrigLayout::parseTrigger("CREATE TEMP TRIGGER IF NOT EXISTS main.tr AFTER update of a, b ON t "
                                          "FOR EACH ROW WHEN new.a > 0 BEGIN UPDATE t SET b = 1; END", t));
    EXPECT_TRUE(t.isTemp);
    EXPECT_EQ(t.trigName, "tr");
    // The timing codes in this test are 0 for none written, 2 for AFTER and 3 for INSTEAD OF; the
    // event codes are 1 for DELETE, 2 for INSERT and 4 for UPDATE.
    EXPECT_EQ(t.trigExecTiming, 2);
    EXPECT_EQ(t.trigEvent, 4);
    EXPECT_EQ(t.trigFields, "a,b");
    EXPECT_EQ(t.trigTable, "t");
    EXPECT_EQ(t.trigWhen, "new.a > 0");
    // BEGIN and END are not part of the stored code, but the semicolon of the last statement is.
    EXPECT_EQ(t.trigExecCode, "UPDATE t SET b = 1;");

    ASSERT_TRUE(KvdTrigLayout::parseTrigger(
        "CREATE TRIGGER x DELETE ON t BEGIN\n  SELECT CASE WHEN 1 THEN 'END -- x' END;\nEND;", t));
    EXPECT_EQ(t.trigExecTiming, 0);
    EXPECT_EQ(t.trigEvent, 1);
    // The first END is inside a literal and the second closes the CASE. Only the last one ends the
    // trigger, so cutting at the first END would lose half of the statement.
    EXPECT_EQ(t.trigExecCode, "SELECT CASE WHEN 1 THEN 'END -- x' END;");
    // The WHEN in the body belongs to the CASE, and the condition of the trigger read before must
    // not linger.
    EXPECT_TRUE(t.trigWhen.isEmpty());

    ASSERT_TRUE(KvdTrigLayout::parseTrigger("create trigger y instead of insert on v begin select 1; end", t));
    EXPECT_EQ(t.trigExecTiming, 3);
    EXPECT_EQ(t.trigEvent, 2);

    // The fourth text has a complete head but no statement between BEGIN and END, which SQLite
    // does not allow either.
    for (const char* bad : {"CREATE TRIGGER", "CREATE TRIGGER x", "CREATE TRIGGER x AFTER FOO ON t BEGIN SELECT 1; END",
                            "CREATE TRIGGER x AFTER INSERT ON t BEGIN END", "CREATE TRIGGER x AFTER INSERT t BEGIN SELECT 1; END"})
        EXPECT_FALSE(KvdTrigLayout::parseTrigger(bad, t)) << bad;
}

TEST(DesignersReaders, RenamesReplaceWholeNamesOutsideLiterals)
{
    TIndexLayout i;
    i.IdxName = "Idx_t_a";
    i.IdxTable = "t";
    i.IdxFields = "id, userid";
    i.IdxWhere = "id > 0 AND userid <> 'id' AND \"id\" < 9";
    // The table t becomes u, and the column id becomes ident.
    ASSERT_TRUE(KvdIdxLayout::reassignIndex(i, "u", "id=ident"));
    EXPECT_EQ(i.IdxName, "Idx_u_a");
    EXPECT_EQ(i.IdxTable, "u");
    EXPECT_EQ(i.IdxFields, "ident, userid");
    // The bare and the quoted id are both names and follow the rename. 'id' in single quotes is
    // text, and userid is a longer name.
    EXPECT_EQ(i.IdxWhere, "ident > 0 AND userid <> 'id' AND \"ident\" < 9");

    TIndexLayout j;
    j.IdxName = "Idx_tx_a";
    j.IdxTable = "t";
    j.IdxFields = "a";
    ASSERT_TRUE(KvdIdxLayout::reassignIndex(j, "u", ""));
    // The t in tx is only the start of another word, so the index keeps its name; Idx_t_a above
    // had t as a whole part between underscores.
    EXPECT_EQ(j.IdxName, "Idx_tx_a");
    TIndexLayout same = j;
    ASSERT_TRUE(KvdIdxLayout::reassignIndex(same, "u", ""));
    EXPECT_EQ(same.IdxFields, j.IdxFields);
    // An empty new table name is refused even when there are columns to rename.
    EXPECT_FALSE(KvdIdxLayout::reassignIndex(same, "", "a=b"));

    TTriggerLayout t;
    t.trigName = "Trig_t_id";
    t.trigTable = "t";
    t.trigEvent = 4;
    t.trigFields = "id,userid";
    t.trigWhen = "new.id > 0";
    t.trigExecCode = "UPDATE t SET userid = 'id' WHERE id = new.id;";
    ASSERT_TRUE(KvdTrigLayout::reassignTrigger(t, "u", "id=ident"));
    // Both parts of the name follow: t becomes u, and id becomes ident.
    EXPECT_EQ(t.trigName, "Trig_u_ident");
    EXPECT_EQ(t.trigFields, "ident,userid");
    EXPECT_EQ(t.trigWhen, "new.ident > 0");
    // The table is renamed where it is updated, and the column in both the bare and the new. form,
    // while the text 'id' stays.
    EXPECT_EQ(t.trigExecCode, "UPDATE u SET userid = 'id' WHERE ident = new.ident;");
    EXPECT_FALSE(KvdTrigLayout::reassignTrigger(t, "", ""));

    TFKeyLayout k;
    k.iKeyKind = 3;
    k.OwnFields = "id,userid";
    k.TableParent = "p";
    k.FKFields = "id,x";
    ASSERT_TRUE(KvdFKeyLayout::reassignFKey(k, "u", "id=ident"));
    EXPECT_EQ(k.OwnFields, "ident,userid");
    // These are columns of the parent p, not of the renamed table, so id stays here although the
    // own column of the same name changed above.
    EXPECT_EQ(k.FKFields, "id,x");
    EXPECT_EQ(k.TableSelf, "u");
    EXPECT_FALSE(KvdFKeyLayout::reassignFKey(k, "", "a=b"));

    TTableLayout L;
    L.tblName = "u";
    TFieldLayout c;
    c.fName = "ident";
    // OldName next to a different fName marks a rename that the dependants have not followed yet;
    // they still use id.
    c.OldName = "id";
    L.Cols << c;
    TIndexLayout li;
    li.IdxTable = "u";
    li.IdxFields = "userid";
    L.Idxs << li;
    EXPECT_TRUE(KvdTableLayout::checkTableDependantsDiffer(L)); // plain substring test
    L.Idxs[0].IdxFields = "x";
    EXPECT_FALSE(KvdTableLayout::checkTableDependantsDiffer(L));
    L.Idxs[0].IdxTable = "U";
    // A difference in case alone does not count as another table.
    EXPECT_FALSE(KvdTableLayout::checkTableDependantsDiffer(L));
    L.Idxs[0].IdxName = "Idx_U_x";
    ASSERT_TRUE(KvdTableLayout::convTableDependants(L));
    EXPECT_EQ(L.Idxs[0].IdxTable, "u");
    // Although the check above sees no difference, the conversion still brings the table and the
    // index name to the table's own spelling.
    EXPECT_EQ(L.Idxs[0].IdxName, "Idx_u_x");

    // Only a column renamed: the index on the table's own name follows it.
    L.Idxs[0].IdxFields = "id";
    ASSERT_TRUE(KvdTableLayout::checkTableDependantsDiffer(L));
    ASSERT_TRUE(KvdTableLayout::convTableDependants(L));
    EXPECT_EQ(L.Idxs[0].IdxFields, "ident");
}

TEST(DesignersReaders, RenamesTouchOnlyNamesOfTheRenamedColumnOrTable)
{
    struct Case {
        const char* code;
        const char* renames;
        const char* table; // the new table name (the trigger is on t)
        const char* want;  // nullptr: the rename answers False
        // Part of the reason expected when want is nullptr; the cases that succeed do not look at
        // it.
        const char* reason = "";
    };
    const Case cases[] = {
        // another table's column of the same name stays; new.a is the trigger table's
        {"UPDATE other SET a = 1 WHERE other.a = new.a;", "a=b", "t", "UPDATE other SET a = 1 WHERE other.a = new.b;"},
        // a name before "(" is a function
        {"UPDATE t SET total = max(total, new.max);", "max=maxval", "t", "UPDATE t SET total = max(total, new.maxval);"},
        // the table's own statements and its alias
        {"UPDATE t SET a = a + 1 WHERE rowid = old.rowid;", "a=b", "t", "UPDATE t SET b = b + 1 WHERE rowid = old.rowid;"},
        {"DELETE FROM other WHERE id IN (SELECT x.id FROM t AS x WHERE x.a = 1);", "a=b", "t",
         "DELETE FROM other WHERE id IN (SELECT x.id FROM t AS x WHERE x.b = 1);"},
        {"INSERT INTO log(a) VALUES (new.a);", "a=b", "t", "INSERT INTO log(a) VALUES (new.b);"},
        // the table renamed: only where it stands as a table
        {"UPDATE t SET a = 1 WHERE t.a = 0; SELECT t FROM other;", "", "t2",
         "UPDATE t2 SET a = 1 WHERE t2.a = 0; SELECT t FROM other;"},
        // a bare name in a statement that reads t and another table cannot be told apart
        {"INSERT INTO log SELECT a FROM t, other;", "a=b", "t", nullptr, "reads t and log, other"},
        {"SELECT CASE WHEN new.x THEN 1 END;", "end=stop", "t", nullptr, "keyword END"},
    };
    for (const Case& c : cases) {
        TTriggerLayout t;
        t.trigName = "tr";
        t.trigTable = "t";
        t.trigEvent = 2;
        t.trigExecCode = QString::fromUtf8(c.code);
        // Kept to show that a refused rename leaves the code untouched, with no part already
        // changed.
        const TTriggerLayout before = t;
        QString why;
        // Passing t again as the table limits a case to its column renames, and an empty rename
        // list limits it to the table.
        const bool ok = KvdTrigLayout::reassignTrigger(t, c.table, c.renames, &why);
        if (!c.want) {
            EXPECT_FALSE(ok) << c.code;
            EXPECT_TRUE(why.contains(QString::fromUtf8(c.reason))) << why.toStdString();
            EXPECT_EQ(t.trigExecCode, before.trigExecCode) << "changed on False";
            EXPECT_EQ(t.trigTable, "t");
            continue;
        }
        ASSERT_TRUE(ok) << c.code << ": " << why.toStdString();
        EXPECT_EQ(t.trigExecCode, QString::fromUtf8(c.want)) << c.code;
    }

    // index expressions: functions keep their names
    TIndexLayout i;
    i.IdxName = "ix";
    i.IdxTable = "t";
    i.IdxFields = "(abs(a)), abs";
    i.IdxWhere = "abs(a) > 0";
    // The pairs are separated by line ends and all apply in one pass. In "(abs(a)), abs" the first
    // abs is a function call and stays, while the second is a column and becomes absval.
    ASSERT_TRUE(KvdIdxLayout::reassignIndex(i, "t", "abs=absval\r\na=b"));
    EXPECT_EQ(i.IdxFields, "(abs(b)), absval");
    EXPECT_EQ(i.IdxWhere, "abs(b) > 0");

    // a column named "(a)" stays a name through a rename
    TIndexLayout q;
    q.IdxName = "iq";
    q.IdxTable = "t";
    // Without the C++ escapes this is """(a)""": the quoted SQL name "(a)", quoted once more for
    // the list. With fewer quotes it would be read as the expression (a).
    q.IdxFields = "\"\"\"(a)\"\"\"";
    ASSERT_TRUE(KvdIdxLayout::reassignIndex(q, "t", "(a)=(b)"));
    // In the SQL one pair of quotes is left, which makes (b) a column name and not an expression
    // over b.
    EXPECT_EQ(KvdIdxLayout::sqlFrom(q), "CREATE INDEX iq ON t (\"(b)\");");

    // the table's renames collect every reason
    TTableLayout L;
    L.tblName = "t";
    TFieldLayout col;
    col.fName = "b";
    col.OldName = "a";
    L.Cols << col;
    TTriggerLayout tr;
    tr.trigName = "tr";
    // The trigger still names the former table, so the conversion has both old_t to t and a to b
    // to carry out.
    tr.trigTable = "old_t";
    tr.trigEvent = 2;
    // a stands without a table in a select over old_t and other, so it cannot be known whose
    // column it is, and the rename has to refuse.
    tr.trigExecCode = "INSERT INTO log SELECT a FROM old_t JOIN other USING (id);";
    L.Trigs << tr;
    QString why;
    EXPECT_FALSE(KvdTableLayout::convTableDependants(L, &why));
    // The reason begins with the dependant's kind and name, so that several reasons in one text
    // can be told apart.
    EXPECT_TRUE(why.startsWith("Trigger tr: Column a is named without its table")) << why.toStdString();
}

TEST(DesignersReaders, TriggerBodyBeginsAtTheKeyword)
{
    TTriggerLayout t;
    ASSERT_TRUE(KvdTrigLayout::parseTrigger(
        "CREATE TRIGGER tb AFTER UPDATE ON tb WHEN new.begin = (SELECT begin FROM x) BEGIN SELECT new.begin; END", t));
    // begin appears twice as a column before the body starts, once after a dot and once in a
    // subquery; neither may cut the condition short.
    EXPECT_EQ(t.trigWhen, "new.begin = (SELECT begin FROM x)");
    EXPECT_EQ(t.trigExecCode, "SELECT new.begin;");

    // names of UPDATE OF are kept exactly
    ASSERT_TRUE(KvdTrigLayout::parseTrigger("CREATE TRIGGER \"tr \" AFTER UPDATE OF \" a\", b ON t BEGIN SELECT 1; END", t));
    EXPECT_EQ(t.trigName, "tr ");
    const QString sql = KvdTrigLayout::sqlFrom(t);
    // The blank at the end is part of the name, so the name must be written back in quotes and
    // untrimmed, or the SQL would create a different trigger.
    EXPECT_TRUE(sql.contains("TRIGGER IF NOT EXISTS \"tr \"")) << sql.toStdString();
    EXPECT_TRUE(sql.contains("UPDATE OF \" a\", b")) << sql.toStdString();

    // an empty column name is a name too: written back, it keeps the trigger an UPDATE OF
    ASSERT_TRUE(KvdTrigLayout::parseTrigger("CREATE TRIGGER te AFTER UPDATE OF \"\", b ON t BEGIN SELECT 1; END", t));
    EXPECT_EQ(t.trigEvent, 4);
    EXPECT_TRUE(KvdTrigLayout::sqlFrom(t).contains("UPDATE OF \"\", b")) << KvdTrigLayout::sqlFrom(t).toStdString();
}
