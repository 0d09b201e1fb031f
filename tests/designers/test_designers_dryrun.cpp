// The guarded, always rolled back test runs of designer scripts, on real files with hostile scripts.
#include "KvdDryRun.h"
#include "KvdViewLayout.h"
#include "ParentChildFixture.h"
#include "SQLiteTestUtil.h"
#include "TStringList.h"

namespace {
// One text for the whole state, taken before and after a run. The ORDER BY clauses keep it stable,
// so two texts differ only when the schema or a row does.
QString schemaAndRows(TSQLite3Database& db)
{
    return CSV(db, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name") +
           CSV(db, "SELECT * FROM p ORDER BY id") + CSV(db, "SELECT * FROM c ORDER BY pid");
}

QString fkState(TSQLite3Database& db) { return CSV(db, "PRAGMA foreign_keys").trimmed(); }

// SQLite itself is asked here, not the wrapper's own flag, so a transaction that the wrapper has
// lost track of still shows.
bool autocommit(TSQLite3Database& db) { return sqlite3_get_autocommit(db.Handle()) != 0; }

// The parent table with children and dependants, on a file.
struct ParentChild : ::testing::Test {
    std::unique_ptr<TSQLite3Database> db;
    QString path;
    // ASSERT_TRUE needs a void function, and it returns from this one only; the test that called
    // it goes on.
    void open(const char* journalMode)
    {
        path = NewDBPath("dryrun");
        db = std::make_unique<TSQLite3Database>();
        ASSERT_TRUE(db->Open(path, 0, false, false, false));
        CreateParentChild(*db, journalMode);
    }
    // The designer's script for p with one column added.
    static TStringList alteredP(const QString& triggerBody = "INSERT INTO log VALUES (1); END;")
    {
        // The trigger body comes last and holds its own END, so a test can pass a body that closes
        // the trigger early and carries on with further statements.
        return TStringList::FromQStringList({"CREATE TABLE \"p\" (", "  \"id\" INTEGER PRIMARY KEY,", "  \"code\",",
                                             "  \"added\" TEXT", ");", "CREATE INDEX \"ix_code\" ON \"p\" (code);",
                                             "CREATE TRIGGER \"tp\" AFTER UPDATE ON \"p\" BEGIN",
                                             "  " + triggerBody});
    }
    // The hook is reached without an object and so outlives a test. Clearing it here also covers a
    // test that a failed ASSERT ends early.
    void TearDown() override { KvdDryRun::RollbackHook() = nullptr; }
};
} // namespace

TEST_F(ParentChild, TableTestPassesAndLeavesFileForeignKeysAndChildrenAsTheyWere)
{
    open("DELETE");
    // The raw bytes are compared as well as the rows: a run that wrote the same content back would
    // pass a row comparison but could still change the file.
    const QByteArray before = FileBytes(path);
    const QString rows = schemaAndRows(*db);
    QString E;
    EXPECT_TRUE(KvdDryRun::testTableScript(*db, alteredP(), "", "p", E)) << E;
    EXPECT_EQ(E, "");
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(fkState(*db), "1");
    // Both views of the transaction are checked, SQLite's own state here and the wrapper's flag on
    // the next line, since the two can disagree.
    EXPECT_TRUE(autocommit(*db));
    EXPECT_FALSE(db->TransactionOpen());
    EXPECT_EQ(schemaAndRows(*db), rows);
    // the guard is gone: pragmas and transactions work again
    EXPECT_TRUE(db->Execute("PRAGMA user_version = 7")) << db->LastError();
}

TEST_F(ParentChild, TableTestInWalModeLeavesSchemaAndRows)
{
    open("WAL");
    const QString rows = schemaAndRows(*db);
    QString E;
    // Here the schema is named as "main", while the other table tests pass an empty one. File
    // bytes are not compared in this mode, only the content.
    EXPECT_TRUE(KvdDryRun::testTableScript(*db, alteredP(), "main", "p", E)) << E;
    EXPECT_EQ(schemaAndRows(*db), rows);
    EXPECT_EQ(fkState(*db), "1");
    // a second connection sees the same
    TSQLite3Database other;
    ASSERT_TRUE(other.Open(path, 0, true, true, false));
    EXPECT_EQ(schemaAndRows(other), rows);
}

TEST_F(ParentChild, CommitCarriedPastATriggerEndIsRefused)
{
    open("DELETE");
    const QByteArray before = FileBytes(path);
    QString E;
    // The body closes the trigger with its own END, which leaves COMMIT as a statement of its own,
    // and the trailing -- comments out whatever might follow on that line. Had COMMIT run, the
    // altered table would be in the file for good.
    EXPECT_FALSE(KvdDryRun::testTableScript(*db, alteredP("SELECT 1; END; COMMIT; --"), "", "p", E));
    EXPECT_TRUE(E.contains("not authorized")) << E;
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(fkState(*db), "1");
    EXPECT_TRUE(autocommit(*db));
}

TEST_F(ParentChild, StatementsThatLeaveTheTransactionOrConnectionAreRefused)
{
    open("DELETE");
    const QByteArray before = FileBytes(path);
    const QString other = NewDBPath("other");
    // Each statement is added to a fresh copy of a script that passes by itself, so the refusal
    // can only come from the added statement.
    for (const QString& stmt : {QString("COMMIT;"), QString("END;"), QString("ROLLBACK;"), QString("BEGIN;"),
                                QString("SAVEPOINT s;"), QString("RELEASE s;"), QString("ROLLBACK TO s;"),
                                "ATTACH '" + other + "' AS o;", QString("DETACH temp;"),
                                QString("PRAGMA foreign_keys=1;"), QString("PRAGMA journal_mode=OFF;")}) {
        TStringList script = alteredP();
        script.Add(stmt);
        QString E;
        EXPECT_FALSE(KvdDryRun::testTableScript(*db, script, "", "p", E)) << stmt.toStdString();
        // This is SQLite's text for a statement that an authorizer callback denies. Checking it
        // tells a refusal apart from a statement that merely failed, such as a RELEASE without its
        // savepoint.
        EXPECT_TRUE(E.contains("not authorized")) << stmt.toStdString() << ": " << E.toStdString();
        EXPECT_TRUE(autocommit(*db)) << stmt.toStdString();
    }
    EXPECT_EQ(FileBytes(path), before);
    // The refused ATTACH must not have created its database file either.
    EXPECT_FALSE(QFile::exists(other));
    EXPECT_EQ(fkState(*db), "1");
}

TEST_F(ParentChild, FailureTexts)
{
    open("DELETE");
    QString E;
    // an open transaction: nothing runs, foreign_keys untouched
    ASSERT_TRUE(db->BeginTransaction());
    // The test needs a transaction of its own and cannot nest in the caller's, so it gives up
    // before running any of the script.
    EXPECT_FALSE(KvdDryRun::testTableScript(*db, alteredP(), "", "p", E));
    EXPECT_EQ(E, "Error starting Transaction: Transaction is already opened.");
    // The caller's transaction must still be open: a failed start may not roll back work that is
    // not the test's own.
    EXPECT_FALSE(autocommit(*db));
    ASSERT_TRUE(db->Rollback());
    EXPECT_EQ(fkState(*db), "1");

    // a script that drops the table itself gets no second DROP (which would fail the first)
    TStringList script = alteredP();
    // The statement is in lower case, so the search for an existing DROP has to ignore case.
    script.Insert(0, "drop table \"p\";");
    EXPECT_TRUE(KvdDryRun::testTableScript(*db, script, "", "p", E)) << E;

    // an invalid design fails with SQLite's text and is rolled back
    EXPECT_FALSE(KvdDryRun::testTableScript(*db, TStringList::FromQStringList({"CREATE TABLE p(id, id);"}), "", "p",
                                            E));
    EXPECT_TRUE(E.contains("duplicate column name")) << E;
    // With foreign keys enforced, DROP TABLE in SQLite deletes the parent's rows first, which can
    // fire the children's actions. Three rows left in c show that neither run above reached the
    // children.
    EXPECT_EQ(CSV(*db, "SELECT count(*) FROM c").trimmed(), "3");
}

TEST_F(ParentChild, FailedRollbackIsReportedAndNeverPassed)
{
    open("DELETE");
    // a rollback that reports failure, and one that claims success but leaves the transaction open
    for (bool claims : {false, true}) {
        // The hook stands in for the rollback and returns without doing one. With claims set to
        // true the answer looks like success, so only a look at the connection's state afterwards
        // can reveal the open transaction.
        KvdDryRun::RollbackHook() = [claims](TSQLite3Database&) { return claims; };
        QString E;
        EXPECT_FALSE(KvdDryRun::testTableScript(*db, alteredP(), "", "p", E));
        EXPECT_EQ(E, "WARNING: Transaction did not roll back, possible corruption might set in.\r"
                     "Back-up and check this database.");
        KvdDryRun::RollbackHook() = nullptr;
        // ASSERT is used because the next round needs a closed transaction: the hook left it open,
        // and the real rollback on the next line ends it.
        ASSERT_FALSE(autocommit(*db));
        ASSERT_TRUE(db->Rollback());
    }
    EXPECT_EQ(CSV(*db, "SELECT count(*) FROM c").trimmed(), "3");
}

TEST_F(ParentChild, CancelFromTheProgressMethodRollsBackAndRestoresTheMethod)
{
    open("DELETE");
    PadSchema(*db);
    const QByteArray before = FileBytes(path);
    int previousCalls = 0, calls = 0;
    // This handler is in place before the run, so that its return can be seen at the end.
    db->SetProgressHandler([&](TSQLite3Database*, qint64, qint64, bool&) { ++previousCalls; });
    QString E;
    EXPECT_FALSE(KvdDryRun::testTableScript(*db, alteredP(), "", "p", E,
                                            [&](TSQLite3Database*, qint64 done, qint64 total, bool& cancelled) {
                                                ++calls;
                                                // Cancels on any report short of the total. A report
                                                // with done equal to total leaves the run alone.
                                                cancelled = done < total;
                                            }));
    EXPECT_GT(calls, 0);
    // This is SQLite's text for an interrupted statement, so the cancel did stop SQL that was
    // running.
    EXPECT_TRUE(E.contains("interrupted")) << E;
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_TRUE(autocommit(*db));
    EXPECT_EQ(fkState(*db), "1");
    EXPECT_EQ(CSV(*db, "SELECT count(*) FROM c").trimmed(), "3");
    // the connection's own method is back
    previousCalls = 0;
    EXPECT_TRUE(db->Execute("SELECT count(*) FROM pad1"));
    // Needs the count over pad1 to take enough steps for at least one report. With a much smaller
    // table the handler could be back in place and still not be called.
    EXPECT_GT(previousCalls, 0);
}

// ---- the view designer's tests

namespace {
struct Views : ::testing::Test {
    // GoogleTest builds a new fixture object for each test, so every test gets its own database.
    std::unique_ptr<TSQLite3Database> db = OpenNewDB("views");
    void SetUp() override
    {
        // The view v is there to be replaced, and the table tv to be in the way of a view with the
        // same name.
        RawExec(*db, "CREATE TABLE t(a); INSERT INTO t VALUES (1), (2), (3);"
                     "CREATE VIEW v AS SELECT a FROM t; CREATE TABLE tv(x);");
    }
    void TearDown() override { KvdDryRun::RollbackHook() = nullptr; }
    TViewLayout view(const QString& name, const QString& select, const QString& schema = QString())
    {
        TViewLayout k;
        k.vName = name;
        k.vSelect = select;
        k.vSchema = schema;
        return k;
    }
    // Reads the views of one schema only, so a change in aux and a change in temp can be told
    // apart.
    QString stored(const QString& schema = "main")
    {
        return CSV(*db, "SELECT name, sql FROM \"" + schema + "\".sqlite_master WHERE type = 'view' ORDER BY name");
    }
};
} // namespace

TEST(ViewSelectLimit, PlacedAsTheSelectEnds)
{
    const struct {
        const char* in;
        const char* out50;
    } cases[] = {
        {"SELECT * FROM t;", "SELECT * FROM t LIMIT 50;"},
        {"SELECT * FROM t", "SELECT * FROM t LIMIT 50;"},
        {"SELECT * FROM t LIMIT 5", "SELECT * FROM t LIMIT 5"},
        {"SELECT * FROM (SELECT * FROM t LIMIT 5)", "SELECT * FROM (SELECT * FROM t LIMIT 5)"},
        {"SELECT 1; SELECT x FROM t", "SELECT 1; SELECT x FROM t LIMIT 50;"},
        {"  SELECT a FROM t ;  ", "SELECT a FROM t  LIMIT 50;"},
        {"SELECT limited FROM t", "SELECT limited FROM t LIMIT 50;"},
    };
    for (const auto& c : cases) {
        // The flag chooses between 50 rows and 1. A semicolon is taken off before the limit is
        // added, but the blank before it stays, hence the two blanks in "FROM t  LIMIT 50;". The
        // column name limited does not count as a LIMIT.
        EXPECT_EQ(KvdViewLayout::selectWithLimit(c.in, true), QString(c.out50)) << c.in;
        // Where the select has a LIMIT already, the replace finds nothing, so the same text is
        // expected for both settings of the flag.
        QString one = QString(c.out50).replace(" LIMIT 50;", " LIMIT 1;");
        EXPECT_EQ(KvdViewLayout::selectWithLimit(c.in, false), one) << c.in;
    }
}

TEST_F(Views, CreationTestReplacesTheViewOnlyInsideTheTest)
{
    const QString before = stored();
    // v exists with another select, so this can succeed only if the old view is dropped first; the
    // stored SQL checked below then shows that the drop was undone too.
    TViewLayout k = view("v", "SELECT a * 2 AS b FROM t");
    QString err;
    EXPECT_TRUE(KvdViewLayout::testViewSQL(db.get(), k, err));
    EXPECT_EQ(err, "View creation test success - SQL is valid.");
    EXPECT_EQ(stored(), before);
    EXPECT_TRUE(autocommit(*db));

    // The drop of v works and only the create fails, so this run has a change to undo even though
    // it reports an error.
    k = view("v", "SELECT a FROM t WHERE");
    EXPECT_FALSE(KvdViewLayout::testViewSQL(db.get(), k, err));
    EXPECT_TRUE(err.startsWith("Failed to create VIEW: ")) << err;
    EXPECT_EQ(stored(), before);
}

TEST_F(Views, CreationTestFailures)
{
    QString err;
    // tv is a table, and SQLite refuses DROP VIEW for a table. The run stops at the drop and must
    // still close its transaction.
    TViewLayout k = view("tv", "SELECT 1");
    EXPECT_FALSE(KvdViewLayout::testViewSQL(db.get(), k, err));
    EXPECT_TRUE(err.startsWith("Failed to DROP previous instance: ")) << err;
    EXPECT_TRUE(err.contains("use DROP TABLE to delete table")) << err;
    EXPECT_TRUE(autocommit(*db));
    EXPECT_FALSE(db->TransactionOpen());

    k = view("v", "SELECT 1");
    ASSERT_TRUE(db->BeginTransaction());
    EXPECT_FALSE(KvdViewLayout::testViewSQL(db.get(), k, err));
    EXPECT_EQ(err, "Failed to start transaction: Transaction is already opened.");
    ASSERT_TRUE(db->Rollback());

    // This hook does roll back and then reports failure. The warning must appear on the report
    // alone, and no transaction is left for the test to close.
    KvdDryRun::RollbackHook() = [](TSQLite3Database& d) { return d.Rollback() && false; };
    EXPECT_FALSE(KvdViewLayout::testViewSQL(db.get(), k, err));
    EXPECT_EQ(err, KvdDryRun::RollbackWarning());
    KvdDryRun::RollbackHook() = nullptr;

    for (const auto& [name, select, text] :
         {std::tuple{"", "SELECT 1", "Invalid View Name"}, {"w", "  ", "Missing SELECT statement for this View"}}) {
        k = view(name, select);
        EXPECT_FALSE(KvdViewLayout::testViewSQL(db.get(), k, err));
        EXPECT_EQ(err, text);
    }
    k = view("v", "SELECT 1");
    // A valid layout with no database, so the message can only come from the check of the pointer.
    EXPECT_FALSE(KvdViewLayout::testViewSQL(nullptr, k, err));
    EXPECT_EQ(err, "Database inaccessible or busy");
}

TEST_F(Views, DropNamesTheSchemaTheCreateGoesTo)
{
    const QString aux = NewDBPath("aux");
    ASSERT_TRUE(db->Execute("ATTACH '" + aux + "' AS aux"));
    // w exists in both aux and temp. SQLite looks in temp first for a name without a schema, so a
    // plain DROP VIEW w would remove the temp view, and the create in aux would then fail on the w
    // still there.
    RawExec(*db, "CREATE TABLE aux.t(a); CREATE VIEW aux.w AS SELECT a FROM aux.t;"
                 "CREATE TEMP VIEW w AS SELECT 'temp';");
    const QString inAux = stored("aux"), inTemp = stored("temp");
    QString err;
    TViewLayout k = view("w", "SELECT a + 1 FROM aux.t", "aux");
    EXPECT_TRUE(KvdViewLayout::testViewSQL(db.get(), k, err)) << err;
    k = view("w", "SELECT 'other'", "temp");
    EXPECT_TRUE(KvdViewLayout::testViewSQL(db.get(), k, err)) << err;
    EXPECT_EQ(stored("aux"), inAux);
    EXPECT_EQ(stored("temp"), inTemp);
}

TEST_F(Views, SelectTestOutcomes)
{
    QString err, ranSql;
    TStringList got;
    // Keeps the SQL and the rows handed to the callback, so the checks see what was really run.
    const auto record = [&](const QString& sql, const TStringList& rows) {
        ranSql = sql;
        got.Assign(rows);
    };
    TViewLayout k = view("v", "SELECT a FROM t ORDER BY a;");
    EXPECT_TRUE(KvdViewLayout::testViewSelect(db.get(), k, err, true, record));
    EXPECT_EQ(err, "Success - SELECT query is valid SQL.");
    // The limit goes in front of the closing semicolon; after it, it would be a statement of its
    // own and a syntax error.
    EXPECT_EQ(ranSql, "SELECT a FROM t ORDER BY a LIMIT 50;");
    // The column name is the first line, with the data rows after it.
    EXPECT_EQ(got.ToQStringList(), QStringList({"a", "1", "2", "3"}));

    const struct {
        const char* select;
        const char* err;
    } failures[] = {
        {"SELECT a FROM t WHERE a > 9", "SELECT query is valid SQL, but produces no results."},
        {"SELECT FROM", "SELECT query failed: "},
        {"", "Missing SELECT statement"},
    };
    for (const auto& f : failures) {
        // Emptied in each round, so that the check at the end of the round proves the callback was
        // not called for this select. A valid select without rows counts as a failure here too.
        ranSql.clear();
        k = view("v", f.select);
        EXPECT_FALSE(KvdViewLayout::testViewSelect(db.get(), k, err, true, record)) << f.select;
        EXPECT_TRUE(err.startsWith(f.err)) << err;
        EXPECT_EQ(ranSql, "");
    }
}
