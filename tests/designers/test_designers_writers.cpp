// The SQL writers, byte for byte, and their texts run in SQLite.
#include "FieldFixture.h"
#include <gtest/gtest.h>
#include <sqlite3.h>
#include "KvdTableLayout.h"
#include "KvdChkLayout.h"
#include "KvdPKeyLayout.h"

namespace {
// Runs the text in a fresh in-memory database after the setup; empty when it runs.
QString runs(const QString& setup, const QString& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    char* err = nullptr;
    QString out;
    // The SQL runs only if the setup succeeded, and both share one error path, so a broken setup
    // also shows up as a non-empty result.
    if (sqlite3_exec(db, setup.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK ||
        sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK)
        out = QString::fromUtf8(err ? err : "error");
    // The message was copied into the string above, so it can be released here; sqlite3_free
    // accepts null when there was no error.
    sqlite3_free(err);
    sqlite3_close(db);
    return out;
}

// The table the script tests start from: an autoincrement key plus a required text column with a
// default and a comment. It is returned by value, so a test can alter its copy freely.
TTableLayout exampleTable()
{
    TTableLayout t;
    t.tblName = "t";
    TFieldLayout id = col("id", "INTEGER");
    id.isPK = id.isAutoInc = id.isAscend = true;
    TFieldLayout name = col("name");
    name.allowNull = false;
    name.fDefVal = "x";
    name.fComment = "c";
    t.Cols << id << name;
    return t;
}
} // namespace

// The exact text is compared first and then executed, because a string match alone would not show
// that SQLite accepts it.
TEST(DesignersWriters, TableScriptExample)
{
    TTableLayout t = exampleTable();
    const QString sql = KvdTableLayout::convTableLayoutToSQL(t);
    EXPECT_EQ(sql, QStringLiteral("CREATE TABLE \"t\" (\r\n"
                                  "  \"id\" INTEGER PRIMARY KEY AUTOINCREMENT, \r\n"
                                  "  \"name\" TEXT NOT NULL DEFAULT 'x' /* c */\r\n"
                                  ");\r\n"));
    EXPECT_EQ(runs("", sql), QString());
}

// Numbers, NULL, TRUE, FALSE, the CURRENT_ words in either case, quoted text and parenthesised
// expressions are written as they stand. Anything else becomes a quoted string with its quotes
// doubled: it's gives 'it''s'. "1 234,5" and a lone "-" are not numbers and so are quoted too.
TEST(DesignersWriters, Defaults)
{
    struct Case {
        const char* value;
        const char* written;
    } cases[] = {
        {"0", "0"}, {"-1.5", "-1.5"}, {"NULL", "NULL"}, {"null", "null"}, {"(datetime('now'))", "(datetime('now'))"},
        {"'x'", "'x'"}, {"abc", "'abc'"}, {"it's", "'it''s'"}, {"CURRENT_TIMESTAMP", "CURRENT_TIMESTAMP"},
        {"current_date", "current_date"}, {"TRUE", "TRUE"}, {"false", "false"}, {"1 234,5", "'1 234,5'"},
        {"-", "'-'"}, {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DefaultValueSQL(c.value), QString::fromUtf8(c.written)) << c.value;
        // An empty default writes nothing, and "DEFAULT" with nothing behind it would not parse,
        // so that row is not executed.
        if (*c.written) {
            EXPECT_EQ(runs("", QStringLiteral("CREATE TABLE d(a DEFAULT %1);").arg(c.written)), QString()) << c.value;
        }
    }
}

// Each row changes a new copy of the example table, then checks for a piece of text that must
// appear and one that must not, and finally runs the script.
TEST(DesignersWriters, KeysOptionsAndNames)
{
    struct Case {
        const char* what;
        std::function<void(TTableLayout&)> change;
        const char* has;
        // "@" is used where a row has nothing to exclude, as it occurs in none of these scripts.
        const char* lacks;
    } cases[] = {
        {"two key columns", [](TTableLayout& t) { t.Cols[1].isPK = true; t.Cols[0].isAutoInc = false; },
         "\"id\" INTEGER PRIMARY KEY, ", "\"name\" TEXT NOT NULL DEFAULT 'x' PRIMARY"},
        {"table key and no rowid",
         [](TTableLayout& t) {
             // SQLite refuses AUTOINCREMENT on a table WITHOUT ROWID, so the flag has to go before
             // noRowID is set.
             t.Cols[0].isAutoInc = false;
             t.noRowID = true;
             // addFKey returns the position of the new key in the list; kind 0 is a primary key.
             // As this table key covers id, the column must not carry PRIMARY KEY as well, since
             // SQLite allows one per table.
             TFKeyLayout& k = t.FKeys[KvdFKeyLayout::addFKey(t.FKeys, 0)];
             k.OwnFields = "id";
         },
         ") WITHOUT ROWID;", "INTEGER PRIMARY KEY"},
        {"unique only and no rowid",
         [](TTableLayout& t) {
             t.Cols[0].isPK = t.Cols[0].isAutoInc = false;
             // The option is asked for but must not be written: SQLite rejects WITHOUT ROWID on a
             // table that has no primary key, and a UNIQUE constraint does not count as one.
             t.noRowID = true;
             TFKeyLayout& k = t.FKeys[KvdFKeyLayout::addFKey(t.FKeys, 1)];
             k.OwnFields = "id";
         },
         "UNIQUE (id)", "WITHOUT ROWID"},
        {"if not exists with drop", [](TTableLayout& t) { t.ifNotEx = t.dropExisting = true; },
         "DROP TABLE IF EXISTS \"t\";\r\nCREATE TABLE \"t\" (", "IF NOT EXISTS"},
        {"if not exists", [](TTableLayout& t) { t.ifNotEx = true; }, "CREATE TABLE IF NOT EXISTS \"t\" (", "DROP"},
        {"temp virtual",
         [](TTableLayout& t) {
             t.isTemp = t.isVirtual = true;
             t.virtualType = "fts5";
             t.dbName = "temp";
             // The columns are rebuilt as bare names, because fts5 does not take types or
             // constraints in its column list. The temporary table is expressed by the temp
             // prefix, as a virtual table has no TEMPORARY keyword. Running this row needs an
             // SQLite with fts5.
             for (TFieldLayout& c : t.Cols) { c = col(c.fName, ""); }
         },
         "CREATE VIRTUAL TABLE temp.\"v\" USING fts5(", "TEMPORARY"},
        {"temp table", [](TTableLayout& t) { t.isTemp = true; }, "CREATE TEMPORARY TABLE \"t\" (", "VIRTUAL"},
        {"not null conflict", [](TTableLayout& t) { t.Cols[1].fNotNullConflict = 3; }, "NOT NULL ON CONFLICT FAIL", "@"},
        {"primary conflict after desc",
         [](TTableLayout& t) { t.Cols[0].isAscend = false; t.Cols[0].isAutoInc = false; t.Cols[0].fPrimConflict = 5; },
         "PRIMARY KEY DESC ON CONFLICT REPLACE", "@"},
        {"key without type", [](TTableLayout& t) { t.Cols[0].fType.clear(); t.Cols[0].isAutoInc = false; },
         "\"id\" INTEGER PRIMARY KEY", "@"},
        {"text autoincrement key", [](TTableLayout& t) { t.Cols[0].fType = "TEXT"; }, "\"id\" INTEGER PRIMARY KEY AUTOINCREMENT", "TEXT PRIMARY"},
        {"existing odd name kept", [](TTableLayout& t) { t.tblName = t.OldName = "it's \"q\""; }, "CREATE TABLE \"it's \"\"q\"\"\" (", "@"},
        {"new name cleaned", [](TTableLayout& t) { t.tblName = "it's"; }, "CREATE TABLE \"its\" (", "@"},
        {"comment with end marker", [](TTableLayout& t) { t.Cols[1].fComment = "a */ DROP TABLE x; /*"; },
         "/* a * / DROP TABLE x; /* */", "@"},
    };
    for (const Case& c : cases) {
        TTableLayout t = exampleTable();
        // The name is set here, before the change is applied, because this row expects the table
        // to be called v.
        if (QLatin1String(c.what) == QLatin1String("temp virtual"))
            t.tblName = "v";
        c.change(t);
        const QString sql = KvdTableLayout::convTableLayoutToSQL(t);
        EXPECT_TRUE(sql.contains(QString::fromUtf8(c.has))) << c.what << "\n" << sql.toStdString();
        // Absence matters as much as presence: DROP together with IF NOT EXISTS, for example, must
        // leave the latter out.
        EXPECT_FALSE(sql.contains(QString::fromUtf8(c.lacks))) << c.what << "\n" << sql.toStdString();
        EXPECT_EQ(runs("", sql), QString()) << c.what << "\n" << sql.toStdString();
    }
}

// Without columns the writer returns just a comment, even though an index is present. With
// columns, the table is followed by its indexes and triggers, each preceded by a DROP IF EXISTS.
TEST(DesignersWriters, ZeroColumnsAndDependants)
{
    TTableLayout t;
    t.tblName = "t";
    TIndexLayout i;
    i.IdxName = "ix";
    i.IdxTable = "t";
    i.IdxFields = "a";
    t.Idxs << i;
    EXPECT_EQ(KvdTableLayout::convTableLayoutToSQL(t), QStringLiteral("/*  Table has Zero columns  */"));

    t.Cols << col("a") << col("order");
    t.Idxs[0].IdxName = "idx1";
    // The copies are made from i, which still has the name "ix", so each needs a name of its own.
    TIndexLayout j = i;
    j.IdxName = "my idx";
    j.IdxFields = "order";
    TIndexLayout k = i;
    k.IdxName = "order";
    t.Idxs << j << k;
    TTriggerLayout tr;
    tr.trigName = "tr";
    tr.trigTable = "t";
    tr.trigExecTiming = 1;
    tr.trigEvent = 2;
    tr.trigExecCode = "SELECT 1;";
    t.Trigs << tr;
    const QString sql = KvdTableLayout::convTableLayoutToSQL(t);
    // A plain name is written bare, while one with a space or one that is a keyword is quoted.
    EXPECT_TRUE(sql.contains("DROP INDEX IF EXISTS idx1;\r\n"));
    EXPECT_TRUE(sql.contains("DROP INDEX IF EXISTS \"my idx\";\r\n"));
    EXPECT_TRUE(sql.contains("DROP INDEX IF EXISTS \"order\";\r\n"));
    EXPECT_TRUE(sql.contains(");\r\n\r\nDROP TRIGGER IF EXISTS tr;\r\n") || sql.contains(";\r\n\r\nDROP TRIGGER IF EXISTS tr;\r\n"));
    // The database is empty, so this also shows that the DROP statements do no harm when there is
    // nothing to drop.
    EXPECT_EQ(runs("", sql), QString()) << sql.toStdString();
}

// Each column that has an old name gives an "old=new" line, including the unchanged a=a. Column c
// has no old name, so it is new and has nothing to be copied from. The same text is also stored in
// colReassigns.
TEST(DesignersWriters, AlteredColumns)
{
    TTableLayout t;
    TFieldLayout a = col("a"), b = col("b2"), c = col("c");
    a.OldName = "a";
    b.OldName = "b";
    t.Cols << a << b << c;
    EXPECT_EQ(KvdTableLayout::convTableAlteredCols(t), QStringLiteral("a=a\r\nb=b2\r\n"));
    EXPECT_EQ(t.colReassigns, QStringLiteral("a=a\r\nb=b2\r\n"));
    EXPECT_EQ(KvdTableLayout::checkPKeyKind(t), 0);
}

// The second argument of sqlFrom chooses between one line and several. The key's own fields decide
// between the column form, which starts at REFERENCES, and the table form with FOREIGN KEY.
TEST(DesignersWriters, ForeignKeys)
{
    TFKeyLayout k;
    k.iKeyKind = 3;
    k.bIsTableConstraint = true;
    k.ConstrName = "fk1";
    k.OwnFields = "a,b";
    k.TableParent = "p";
    k.FKFields = "x,y";
    // The actions are numbers: 5 writes CASCADE and 3 writes SET NULL, while 0 writes no action at
    // all.
    k.iUpdAction = 5;
    k.iDelAction = 3;
    k.iDeferrable = 2;
    k.bDeferred = true;
    k.Comment = "c";
    const QString five = KvdFKeyLayout::sqlFrom(k, false);
    EXPECT_EQ(five, QStringLiteral("CONSTRAINT fk1 FOREIGN KEY (a, b)\r\n  REFERENCES \"p\"(x, y)\r\n"
                                   "  ON DELETE SET NULL ON UPDATE CASCADE\r\n  DEFERRABLE INITIALLY DEFERRED\r\n  /* c */"));
    EXPECT_EQ(runs("CREATE TABLE p(x, y, PRIMARY KEY (x, y));", "CREATE TABLE c(a, b, " + five + ");"), QString());

    TFKeyLayout one;
    one.iKeyKind = 3;
    one.OwnFields = "a";
    one.TableParent = "p";
    one.iDelAction = 5;
    // No parent field was given, so the key's own field name a is used for the parent too.
    EXPECT_EQ(KvdFKeyLayout::sqlFrom(one, true), QStringLiteral("REFERENCES \"p\"(a) ON DELETE CASCADE"));

    struct Defer {
        int iDeferrable;
        bool bDeferred;
        const char* tail;
    } defers[] = {{2, false, " DEFERRABLE INITIALLY IMMEDIATE"}, {0, true, " DEFERRABLE INITIALLY DEFERRED"},
                  {1, false, " NOT DEFERRABLE INITIALLY IMMEDIATE"}, {0, false, ""}};
    for (const Defer& d : defers) {
        one.iDelAction = 0;
        one.iDeferrable = d.iDeferrable;
        one.bDeferred = d.bDeferred;
        EXPECT_EQ(KvdFKeyLayout::sqlFrom(one, true), QStringLiteral("REFERENCES \"p\"(a)") + QLatin1String(d.tail));
    }
    TFKeyLayout two = one;
    two.iDeferrable = 0;
    two.bDeferred = false;
    two.OwnFields = "a,b";
    two.FKFields = "x";
    two.TableParent = "my.table";
    // Two own fields force the table form although bIsTableConstraint is not set. The parent list
    // is one short, so its second entry is filled from the own field b. The dot in "my.table" is
    // part of the name and does not split it into schema and table.
    EXPECT_EQ(KvdFKeyLayout::sqlFrom(two, true), QStringLiteral("FOREIGN KEY (a, b) REFERENCES \"my.table\"(x, b)"));
    TFKeyLayout none;
    none.iKeyKind = 3;
    none.TableParent = "p";
    // A foreign key without own fields has nothing to refer from, so the text is empty instead of
    // half a clause.
    EXPECT_TRUE(KvdFKeyLayout::sqlFrom(none, true).isEmpty());
    TFKeyLayout chk;
    chk.iKeyKind = 2;
    chk.bIsTableConstraint = true;
    chk.ConstrName = "lim";
    // For kind 2 the same field holds the CHECK expression instead of parent columns.
    chk.FKFields = "b < 100";
    EXPECT_EQ(KvdFKeyLayout::sqlFrom(chk, false), QStringLiteral("CONSTRAINT lim CHECK (b < 100)"));
}

// These writers read parallel comma lists, where the entry at a position belongs to the field at
// that position and an empty or absent entry adds nothing.
TEST(DesignersWriters, KeysIndexesTriggers)
{
    TFKeyLayout u;
    u.iKeyKind = 1;
    u.ConstrName = "u1";
    u.OwnFields = "a, b";
    // For a UNIQUE key the parent table field holds the collations and FKFields the sort orders.
    // So a takes NOCASE and no order, and b takes no collation and DESC.
    u.TableParent = "NOCASE, ";
    u.FKFields = ", DESC";
    u.iConflictClause = 5;
    EXPECT_EQ(KvdPKeyLayout::sqlFrom(u), QStringLiteral("CONSTRAINT u1 UNIQUE (a COLLATE NOCASE, b DESC) ON CONFLICT REPLACE"));
    TFKeyLayout pk;
    EXPECT_EQ(KvdPKeyLayout::sqlFrom(pk), QStringLiteral("PRIMARY KEY ()"));

    TIndexLayout i;
    i.IdxUnique = true;
    i.IdxName = "ix";
    i.IdxTable = "t";
    i.IdxFields = "a, b";
    // Shorter than the field list, so only a is affected; b is written bare.
    i.IdxCollates = "NOCASE";
    i.IdxSorts = "DESC";
    i.IdxWhere = "a > 0";
    i.Comment = "c";
    const QString idx = KvdIdxLayout::sqlFrom(i);
    EXPECT_EQ(idx, QStringLiteral("CREATE UNIQUE INDEX ix /* c */ ON t (a COLLATE NOCASE DESC, b) WHERE a > 0;"));
    EXPECT_EQ(runs("CREATE TABLE t(a, b);", idx), QString());
    TIndexLayout empty;
    EXPECT_TRUE(KvdIdxLayout::sqlFrom(empty).isEmpty());
    TIndexLayout odd;
    odd.IdxName = "my idx";
    odd.IdxTable = "t";
    // The keyword is quoted as a column name. The second entry is parenthesised inside its quotes,
    // which marks it as an expression, so the quotes come off and it is written as SQL.
    odd.IdxFields = "order, \"(lower(b))\"";
    EXPECT_EQ(KvdIdxLayout::sqlFrom(odd), QStringLiteral("CREATE INDEX \"my idx\" ON t (\"order\", (lower(b)));"));
    EXPECT_EQ(runs("CREATE TABLE t(\"order\", b);", KvdIdxLayout::sqlFrom(odd)), QString());

    TTriggerLayout t;
    t.trigName = "tr";
    t.trigTable = "t";
    t.trigExecTiming = 2;
    // Event 4 is UPDATE limited to the listed fields. Event 3, used further down, writes a plain
    // UPDATE and ignores trigFields although it is still filled.
    t.trigEvent = 4;
    t.trigFields = "a, b";
    t.Comment = "c";
    t.trigWhen = "new.a > 0";
    t.trigExecCode = "INSERT INTO log VALUES (1);";
    const QString trig = KvdTrigLayout::sqlFrom(t);
    EXPECT_EQ(trig, QStringLiteral("CREATE TRIGGER IF NOT EXISTS tr\r\n  AFTER UPDATE OF a, b /* c */ \r\n"
                                   "  ON t FOR EACH ROW WHEN new.a > 0\r\nBEGIN\r\n  INSERT INTO log VALUES (1);\r\nEND;"));
    EXPECT_EQ(runs("CREATE TABLE t(a, b); CREATE TABLE log(x);", trig), QString());
    // Timing 0 writes no BEFORE or AFTER, which leaves three spaces in front of UPDATE in the
    // expected text.
    t.trigExecTiming = 0;
    t.trigEvent = 3;
    t.Comment = "*/ x";
    const QString plain = KvdTrigLayout::sqlFrom(t);
    EXPECT_TRUE(plain.contains("\r\n   UPDATE /* * / x */ \r\n")) << plain.toStdString();
    EXPECT_EQ(runs("CREATE TABLE t(a, b); CREATE TABLE log(x);", plain), QString());
    t.trigEvent = 5;
    // An event number beyond 4 is not written as some default but ends in an exception, so a
    // caller has to pass a known one.
    EXPECT_THROW(KvdTrigLayout::sqlFrom(t), std::out_of_range);
}

// The reader has to find the end of the CHECK expression by itself, and a rename has to reach both
// the field list and the expression.
TEST(DesignersWriters, CheckDesignerTextReaderAndRenames)
{
    TFKeyLayout k;
    // The ")" inside the quoted text must not end the expression, and the two spaces after it must
    // be kept.
    ASSERT_TRUE(KvdChkLayout::parseKey("CONSTRAINT ck CHECK (a > 0 AND b <> ')  x') ON CONFLICT FAIL /* c */", k));
    EXPECT_EQ(k.iKeyKind, 2);
    EXPECT_TRUE(k.bIsTableConstraint);
    EXPECT_EQ(k.ConstrName, "ck");
    EXPECT_EQ(k.iConflictClause, 3);
    EXPECT_EQ(k.FKFields, "(a > 0 AND b <> ')  x') ");
    EXPECT_EQ(k.Comment, "c");
    // The parsed expression keeps its own parentheses and trailing space and the writer adds
    // another pair, so the text differs from the input while its meaning is the same.
    EXPECT_EQ(KvdChkLayout::sqlFrom(k), "CONSTRAINT ck CHECK ((a > 0 AND b <> ')  x') ) ON CONFLICT FAIL /* c */");
    EXPECT_FALSE(KvdChkLayout::parseKey("UNIQUE (a)", k));
    EXPECT_EQ(k.iKeyKind, 2);
    // A failed read leaves an empty CHECK key, not the expression from the successful read before
    // it.
    EXPECT_TRUE(k.FKFields.isEmpty());

    k.TableSelf = "t";
    k.OwnFields = "id,userid";
    k.FKFields = "id > 0";
    // Only whole names are replaced: id becomes ident, while userid, which contains the same
    // letters, stays. The second argument becomes the new TableSelf, and an empty one makes the
    // call fail.
    ASSERT_TRUE(KvdChkLayout::reassignKey(k, "u", "id=ident"));
    EXPECT_EQ(k.OwnFields, "ident,userid");
    EXPECT_EQ(k.FKFields, "ident > 0");
    EXPECT_EQ(k.TableSelf, "u");
    EXPECT_FALSE(KvdChkLayout::reassignKey(k, "", "a=b"));
}
