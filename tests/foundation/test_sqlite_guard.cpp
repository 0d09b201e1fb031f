// Every connection operation leaves the connection idle and usable, whichever way it ends.
#include <QBuffer>
#include "SQLiteTestUtil.h"

namespace {

using TOp = std::function<bool(TSQLite3Database&, bool bad)>;

// One operation under test. run must succeed with bad=false on a fresh Fixture, and again on the
// same database, because the test repeats it after each fault.
struct OpCase {
    const char* name;
    TOp run;
    bool hasBadForm;   // the bad form fails while preparing or looking up
};

// Gives the writer an in-memory device opened for writing. The bytes are dropped on return, so the
// caller learns only whether the write succeeded.
bool ToBuffer(const std::function<bool(QIODevice&)>& write)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    return write(buf);
}

// The good name is the table that Fixture creates. The bad one exists nowhere, so a statement that
// uses it cannot be prepared.
QString Tbl(bool bad) { return bad ? QStringLiteral("nosuch") : QStringLiteral("t"); }
QString Sel(bool bad) { return QStringLiteral("SELECT v FROM ") + Tbl(bad); }

QList<OpCase> Operations()
{
    // Static, so the lambda for ReplaceRecFromPropList can use it without a capture and it keeps
    // its value after this function returns. The ids run 101, 102 and so on, clear of the
    // fixture's rows 1 and 2.
    static int n = 100;
    return {
        {"Execute", [](TSQLite3Database& d, bool bad) { return d.Execute("INSERT INTO " + Tbl(bad) + "(v) VALUES('x')"); }, true},
        {"ExecuteList",
         [](TSQLite3Database& d, bool bad) {
             // In the bad form the first statement is valid and the second is not, so the list
             // fails after part of it has run.
             return d.ExecuteList("INSERT INTO t(v) VALUES('x');\nUPDATE " + Tbl(bad) + " SET v='y' WHERE id=1;");
         }, true},
        {"ExecuteTransacted",
         [](TSQLite3Database& d, bool bad) {
             // The bad form fails with an insert already done inside the transaction. The
             // autocommit check in the test then shows whether that transaction was ended.
             return d.ExecuteTransacted("INSERT INTO t(v) VALUES('x');\nUPDATE " + Tbl(bad) + " SET v='y';", false);
         }, true},
        {"ExecuteBonded",
         [](TSQLite3Database& d, bool bad) {
             TStringList lines;
             lines.Add("p");
             lines.Add("q");
             return d.ExecuteBonded("INSERT INTO " + Tbl(bad) + "(v) VALUES(?)", &lines);
         }, true},
        {"QuerySingleColumn",
         [](TSQLite3Database& d, bool bad) { TStringList r; return d.QuerySingleColumn(r, Sel(bad), -1, false); }, true},
        {"QueryTypeAffinities",
         [](TSQLite3Database& d, bool bad) { TStringList r; return d.QueryTypeAffinities(r, Sel(bad)); }, true},
        {"QueryToCSV",
         [](TSQLite3Database& d, bool bad) { QString r; return d.QueryToCSV(r, Sel(bad), false, false, 0, -1, true); },
         true},
        {"QueryToJSON", [](TSQLite3Database& d, bool bad) { QString r; return d.QueryToJSON(r, Sel(bad), 0, true); }, true},
        {"QueryToXML", [](TSQLite3Database& d, bool bad) { QString r; return d.QueryToXML(r, Sel(bad), 0, true); }, true},
        {"QueryToSQL",
         [](TSQLite3Database& d, bool bad) {
             QString r;
             return d.QueryToSQL(r, Sel(bad), seoINSERT, selSQLite, "t", 1, 0);
         }, true},
        {"ExportTableScript",
         [](TSQLite3Database& d, bool bad) {
             // Capturing by reference is fine here because ToBuffer calls the lambda before it
             // returns.
             return ToBuffer([&](QIODevice& o) { return d.ExportTableScript(Tbl(bad), o, 100, true); });
         }, true},
        {"ExportDBScript",
         [](TSQLite3Database& d, bool) { return ToBuffer([&](QIODevice& o) { return d.ExportDBScript(o, 100, true); }); },
         false},
        {"EnumColNames", [](TSQLite3Database& d, bool) { TStringList r; return d.EnumColNames(r, "t") == 3; }, false},
        {"TableExists", [](TSQLite3Database& d, bool bad) { return d.TableExists(Tbl(bad), ""); }, true},
        {"ColMetaData", [](TSQLite3Database& d, bool bad) { return d.ColMetaData(Tbl(bad), "v", "").isValidColumn; }, true},
        {"InsertRecFromPropList",
         [](TSQLite3Database& d, bool bad) {
             TStringList p;
             p.Add("v=x");
             return d.InsertRecFromPropList(p, Tbl(bad));
         }, true},
        {"ReplaceRecFromPropList",
         [](TSQLite3Database& d, bool bad) {
             TStringList p;
             p.Add("id=" + QString::number(++n));
             p.Add("v=x");
             return d.ReplaceRecFromPropList(p, Tbl(bad));
         }, true},
        {"UpdateRecFromPropList",
         [](TSQLite3Database& d, bool bad) {
             TStringList p;
             p.Add("v=w");
             return d.UpdateRecFromPropList(p, Tbl(bad), "id=1");
         }, true},
        {"UpdateFromCSV",
         [](TSQLite3Database& d, bool bad) {
             TStringList csv;
             csv.Add("id,v");
             // Row 1 comes from the fixture, so the good form has a record to update.
             csv.Add("1,new");
             int changed = 0;
             return d.UpdateFromCSV(csv, Tbl(bad), changed, chUpdateItemData, u',');
         }, true},
        {"UpdateStructure",
         [](TSQLite3Database& d, bool bad) {
             TStringList s, idx;
             // Lists the same three columns that the fixture's table already has.
             s.Add("id,INTEGER,PRI");
             s.Add("v,TEXT,");
             s.Add("b,BLOB,");
             int changed = 0;
             return d.UpdateStructure(s, idx, Tbl(bad), changed, false);
         }, true},
        {"RebuildTable",
         [](TSQLite3Database& d, bool bad) {
             // The table stays valid here and the bad form names a missing column instead, in both
             // column lists.
             const QStringList cols{"id", "v", bad ? "nosuch" : "b"};
             return d.RebuildTable("t", "(id INTEGER PRIMARY KEY, v TEXT, b BLOB)", cols, cols, {}, true, true);
         }, true},
        {"BlobRead",
         [](TSQLite3Database& d, bool bad) {
             return ToBuffer([&](QIODevice& o) { return d.BlobRead("", Tbl(bad), "b", "id", "1", o); });
         }, true},
        {"BlobWrite",
         [](TSQLite3Database& d, bool bad) {
             // The length is passed explicitly. Three bytes go into a row whose blob holds two
             // (x'0102'), so the write also has to change the length of the value.
             QByteArray bytes("\x05\x06\x07", 3);
             QBuffer in(&bytes);
             in.open(QIODevice::ReadOnly);
             return d.BlobWrite("", Tbl(bad), "b", "id", "1", in);
         }, true},
    };
}

// Ways to disturb an operation: a statement that cannot be prepared, a call made from inside
// another query's progress method, a close from the operation's own progress method, and a request
// to cancel.
enum class Fault { Prepare, Busy, Closed, Cancelled };

// A new database for each pair of operation and fault, so nothing left by one case reaches the
// next. The path is kept because the Closed case has to open the same file again.
struct Fixture {
    QString path;
    std::unique_ptr<TSQLite3Database> db;
    Fixture()
    {
        path = NewDBPath("guard");
        db = std::make_unique<TSQLite3Database>();
        // EXPECT rather than ASSERT, since a fatal assertion returns from the function and cannot
        // be used in a constructor.
        EXPECT_TRUE(db->Open(path, 0, false, false, false));
        RawExec(*db, "CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT, b BLOB);"
                     "INSERT INTO t VALUES(1,'a',x'0102'),(2,'b',x'03');");
    }
};

} // namespace

// Applies each fault to each operation, then makes the same checks for all: not busy, no nested
// level, no open transaction, and the good form runs on the same connection.
TEST(SQLiteGuard, EveryOperationEndsIdleAndReady)
{
    const std::pair<Fault, const char*> faults[] = {
        {Fault::Prepare, "prepare error"}, {Fault::Busy, "busy"}, {Fault::Closed, "closed"},
        {Fault::Cancelled, "cancelled"}};
    for (const OpCase& op : Operations()) {
        for (const auto& [fault, faultName] : faults) {
            if (fault == Fault::Prepare && !op.hasBadForm) continue;
            // All pairs share the same assertion lines, so the trace is what tells which operation
            // and fault failed.
            SCOPED_TRACE(std::string(op.name) + " / " + faultName);
            Fixture f;
            TSQLite3Database& db = *f.db;
            switch (fault) {
            case Fault::Prepare:
                EXPECT_FALSE(op.run(db, true));
                break;
            case Fault::Busy: {
                // The starting values are the opposite of the expected ones, so a progress method
                // that is never called, or a call that is not refused, fails the test.
                bool tried = false, inner = true;
                QString innerError;
                // The count query holds the connection while the operation is tried from its
                // progress method. tried limits this to one attempt, and the cancel flag stays
                // untouched so that the outer query can finish.
                db.SetProgressHandler([&](TSQLite3Database* s, qint64, qint64, bool&) {
                    if (tried) return;
                    tried = true;
                    inner = op.run(*s, false);
                    innerError = s->LastError();
                    // The refused call must not clear the flag that the outer query still holds.
                    EXPECT_TRUE(s->IsBusy());
                });
                QString out;
                EXPECT_TRUE(db.QueryToCSV(out, "SELECT count(*) FROM t", false, false, 0, -1, true));
                EXPECT_TRUE(tried);
                EXPECT_FALSE(inner);
                // Compared in lower case because the operations spell it differently:
                // CheckForeignKeys gives "Database busy" and Execute gives "Database Busy".
                EXPECT_EQ(innerError.toLower(), QStringLiteral("database busy"));
                break;
            }
            case Fault::Closed: {
                // The close happens in the middle of the operation, which must then fail, leave
                // the connection closed and report the reason.
                db.SetProgressHandler([](TSQLite3Database* s, qint64, qint64, bool&) { s->Close(); });
                EXPECT_FALSE(op.run(db, false));
                EXPECT_FALSE(db.IsOpen());
                EXPECT_EQ(db.LastError(), QStringLiteral("Closing a Locked Database during Operation"));
                EXPECT_FALSE(db.IsBusy());
                // The common checks below pass the handle to SQLite and run the operation again,
                // so the connection must be open. ASSERT ends the test if it is not.
                ASSERT_TRUE(db.Open(f.path, 0, false, false, false));
                break;
            }
            case Fault::Cancelled:
                db.SetProgressHandler([](TSQLite3Database*, qint64, qint64, bool& cancelled) { cancelled = true; });
                // The result is left unchecked, since a cancel request does not have to make the
                // operation fail: a query cancelled in its begin call still succeeds.
                op.run(db, false);
                break;
            }
            EXPECT_FALSE(db.IsBusy());
            EXPECT_EQ(db.StatsQuery().QryLevel, 0);
            // Autocommit is on only when no transaction is open.
            EXPECT_TRUE(sqlite3_get_autocommit(db.Handle()));
            // Must come before the rerun, or the closing or cancelling method would disturb that
            // one too.
            db.SetProgressHandler(nullptr);
            EXPECT_TRUE(op.run(db, false)) << db.LastError().toStdString();
            EXPECT_FALSE(db.IsBusy());
        }
    }
}

// A scope opened by the operation's own code nests; one opened from its progress method is refused.
TEST(SQLiteGuard, NestedCallsRunAndCallbacksAreRefused)
{
    Fixture f;
    TSQLite3Database& db = *f.db;
    // ExecuteTransacted reads and switches foreign keys, begins, runs the list and commits
    // through operations of its own while it holds the flag.
    ASSERT_TRUE(db.ExecuteTransacted("INSERT INTO t(v) VALUES('n1');\nINSERT INTO t(v) VALUES('n2');", false));
    QString count;
    ASSERT_TRUE(db.QuerySingleValue(count, "SELECT count(*) FROM t"));
    // Two rows from the fixture and the two just inserted.
    EXPECT_EQ(count, "4");
    QString fk;
    ASSERT_TRUE(db.QuerySingleValue(fk, "PRAGMA foreign_keys"));
    // ExecuteTransacted switches foreign keys while it runs, so they must be on again afterwards.
    EXPECT_EQ(fk, "1");

    // From the progress method: the version reads "Locked", every operation is refused.
    QStringList seen;
    db.SetProgressHandler([&](TSQLite3Database* s, qint64, qint64, bool&) {
        // The method is called more than once per operation. The first call fills the list, which
        // makes later ones return here.
        if (!seen.isEmpty()) return;
        seen << s->SQLiteVersion();
        bool state = false;
        seen << (s->CheckForeignKeys(state) ? "checked" : s->LastError());
        seen << (s->Execute("DELETE FROM t") ? "ran" : s->LastError());
    });
    ASSERT_TRUE(db.ExecuteTransacted("UPDATE t SET v='u';", false));
    EXPECT_EQ(seen, QStringList({"Locked", "Database busy", "Database Busy"}));
    ASSERT_TRUE(db.QuerySingleValue(count, "SELECT count(*) FROM t WHERE v='u'"));
    // All four rows carry the update, so the DELETE tried from the progress method removed
    // nothing.
    EXPECT_EQ(count, "4");
}
