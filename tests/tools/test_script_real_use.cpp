// A script of 10,000 statements on a Chinook copy: cut, parameters, a run with mixed log modes,
// the database's rows and the run log's lines; and the same run failing half-way.
#include "KvdScriptParams.h"
#include "KvdScriptRun.h"
#include "KvdVersionTexts.h"
#include "ScriptTestUtil.h"

#include <QRegularExpression>

namespace {

// The line breaks, the empty line and the double blanks must reach the database unchanged, through
// the cut into items and the run.
const QByteArray kLiteral = "line one\n\n  line three";

// The items add up to 10,000: the trigger and BEGIN, 1,000 invoices, 8,000 invoice lines, 995
// SELECTs, and the last three statements. The trigger has semicolons inside its body and must
// still be cut as one item, or the count is off.
QByteArray RealUseScript()
{
    QByteArray s =
        "CREATE TRIGGER upd_total AFTER INSERT ON InvoiceLine BEGIN UPDATE Invoice SET Total = Total + CASE WHEN "
        "NEW.Quantity > 1 THEN NEW.UnitPrice * NEW.Quantity ELSE NEW.UnitPrice END WHERE InvoiceId = NEW.InvoiceId; "
        "END;\nBEGIN TRANSACTION;\n";
    int selects = 0;
    // Invoice ids start at 1001, so the checks can tell the script's rows by InvoiceId > 1000.
    // Quantities alternate between 2 and 1, which uses both branches of the trigger's CASE; at
    // 0.99 an invoice comes to 12 * 0.99 = 11.88.
    for (int i = 1; i <= 1000; ++i) {
        const QByteArray id = QByteArray::number(1000 + i);
        s += "INSERT INTO Invoice (InvoiceId, CustomerId, InvoiceDate, BillingCity, Total) VALUES (" + id +
             ", <@ Customer DEFAULT 7 @>, '2026-01-01', '<@ City @>', 0);\n";
        for (int k = 1; k <= 8; ++k)
            s += "INSERT INTO InvoiceLine (InvoiceId, TrackId, UnitPrice, Quantity) VALUES (" + id + ", " +
                 QByteArray::number(k) + ", <@ Rate DEFAULT 0.99 @>, " + QByteArray::number(1 + (k % 2)) + ");\n";
        // Stopping at 995 instead of 1,000 leaves room for the five single statements around the
        // loop.
        if (i <= 995) {
            s += "SELECT BillingCity, count(*) FROM Invoice WHERE InvoiceId > " + QByteArray::number(i) +
                 " GROUP BY BillingCity;\n";
            ++selects;
        }
    }
    s += "SELECT * FROM Track;\n";
    s += "UPDATE Invoice SET BillingAddress = '" + kLiteral + "' WHERE InvoiceId = 1001;\n";
    s += "COMMIT;\n";
    return s;
}

struct TRealUse : TScriptCacheFixture {
    TSQLite3Database db;
    // The run is built from db and from the base's cache. Members are built in the order of their
    // declaration, so db has to stand before it; it also outlives the run that way.
    TKvdScriptRun run{db, cache};
    QString dbFile, script;
    TStringList params;
    QStringList status;
    int items = 0;

    TRealUse(const QString& Name) : TScriptCacheFixture(Name)
    {
        dbFile = ChinookCopy(Name + "-db");
        EXPECT_FALSE(dbFile.isEmpty());
        EXPECT_TRUE(db.Open(dbFile, 300000, false, true, false));
        script = WriteScriptFile(folder + "/real.sql", RealUseScript());
        items = open(script);
        TStringList texts;
        // The local list just above has the same name and hides the fixture's method, hence the
        // this->.
        QStringList all = this->texts();
        KvdScriptParams::CollectParams(all, TStringList(), params);
        // City has no default in the script and gets its value here; Customer and Rate run with
        // their defaults 7 and 0.99.
        params.SetValues("City", "Oslo");
        run.Params = &params;
        run.OutFile = folder + "/real.output.txt";
        // RunMode 0 runs all items in one call, and EndMode 0 commits at the end without asking.
        run.RunMode = 0;
        run.EndMode = 0;
        run.StatLogMode = 2;
        run.Ports.Status = [this](const QString& t, int) { status << t; };
        SQLiteVersionSet();
    }
    static void SQLiteVersionSet()
    {
        // Fixed texts for the log's first line. The release text also holds a time and a further
        // word, of which the log shows the date alone.
        SQLiteLibVersion = "3.40.1";
        SQLiteReleaseID = "2022-12-28 14:03:47 abc";
        AppVersionStr = "1.2.3.4";
    }
    TScriptGridRows grid()
    {
        TScriptGridRows g;
        for (const QStringList& r : rows()) g.push_back({r[0].toLongLong(), r[2].toInt(), r[3].toInt()});
        return g;
    }
    QString value(const QString& sql)
    {
        // Read through a connection of its own, which sees what the run has committed and not what
        // is still open in its transaction.
        TSQLite3Database other;
        EXPECT_TRUE(other.Open(dbFile, 0, true, true, false));
        QString v;
        other.QuerySingleValue(v, sql);
        return v;
    }
};

}  // namespace

TEST(ScriptRealUse, TenThousandStatements)
{
    TRealUse fx("realuse");
    ASSERT_EQ(fx.items, 10000);
    QStringList names;
    for (int k = 0; k < fx.params.Count(); ++k) names << fx.params.Names(k);
    EXPECT_EQ(names, QStringList({"City", "Customer", "Rate"}));
    const QList<QStringList> rows = fx.rows();
    // The modes are changed before fx.grid() reads the rows again, so the run gets the new ones: 2
    // for the items at 2 to 4, and 0 for those at 5 and 6.
    for (int k : {2, 3, 4}) ASSERT_TRUE(fx.cache.setLogMode(rows[k][0].toLongLong(), 2));
    for (int k : {5, 6}) ASSERT_TRUE(fx.cache.setLogMode(rows[k][0].toLongLong(), 0));
    const QString before = fx.value("SELECT count(*) FROM Invoice");
    SQLiteLogLevel = 1;
    fx.run.runCommand(fx.grid(), 1);
    EXPECT_FALSE(fx.run.running());
    // The run changes the level while it works and has to put back the value it found.
    EXPECT_EQ(SQLiteLogLevel, 1);
    EXPECT_EQ(fx.value("SELECT count(*) FROM Invoice").toInt(), before.toInt() + 1000);
    EXPECT_EQ(fx.value("SELECT count(*) FROM Invoice WHERE InvoiceId > 1000 AND BillingCity = 'Oslo' AND CustomerId = 7"),
              "1000");
    // The trigger's running totals are compared with a fresh sum. Both are sums of floating-point
    // prices, so a tiny difference is allowed rather than equality asked for.
    EXPECT_EQ(fx.value("SELECT count(*) FROM Invoice i WHERE InvoiceId > 1000 AND abs(Total - (SELECT "
                       "sum(UnitPrice * Quantity) FROM InvoiceLine l WHERE l.InvoiceId = i.InvoiceId)) > 1e-9"),
              "0");
    // Compared as hex, so that no line break or blank can be lost on the way; SQLite's hex() gives
    // capitals, hence toUpper().
    EXPECT_EQ(fx.value("SELECT hex(BillingAddress) FROM Invoice WHERE InvoiceId = 1001"), QString(kLiteral.toHex().toUpper()));

    const QByteArray raw = ReadAll(fx.run.OutFile);
    ASSERT_FALSE(raw.startsWith("\xEF\xBB\xBF"));
    const QString log = QString::fromUtf8(raw);
    EXPECT_GT(log.count("\r\n"), 10000);
    EXPECT_TRUE(log.contains(QRegularExpression(
        R"(  -- SQLite version \S+  \[ Release: \d{4}-\d\d-\d\d \]  on  Lodestaff version \d+(\.\d+){3}\.\r\n)")));
    EXPECT_TRUE(log.contains("  -- Script Items: 10000      Parameter Count: 3\r\n")) << log.left(600).toStdString();
    EXPECT_TRUE(log.contains(QRegularExpression(
        R"(  -- \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}  \|  \[Info\]       Script Initialized, Started executing\.\.\.\r\n)")));
    // The script's BEGIN is logged as the savepoint it ran as, because the run already holds a
    // transaction and SQLite does not nest them.
    EXPECT_TRUE(log.contains("\r\nSAVEPOINT \"#MainTXLoop\";\r\n"));
    EXPECT_TRUE(log.contains("VALUES (1001, 7, '2026-01-01', 'Oslo', 0);"));
    const QString pad = "  -- " + QString(16, ' ');
    EXPECT_TRUE(log.contains("  --   Script Stats: Total Script Execution Time:     "));
    // This line counts from 1, whereas the error texts count from 0: the item at rows[4999] is
    // named "Item 4999" in the failing run.
    EXPECT_TRUE(log.contains(pad + "Last executed Item Index:        10000\r\n"));
    EXPECT_TRUE(log.contains(pad + "Last Script Error:               \r\n"));
    EXPECT_TRUE(log.contains("[Success]    Script Success."));
    EXPECT_TRUE(log.contains("[Success]    Transaction Committed."));
    EXPECT_TRUE(log.contains("-------  DB-Engine Logs"));
    EXPECT_TRUE(log.contains("   Item Stats:  Item No:           3 "));
    // the Track table: 3,503 rows under one header
    EXPECT_EQ(log.count(QRegularExpression(R"(\r\n  --  +TrackId )")), 1);
}

TEST(ScriptRealUse, FailureHalfWayChangesNothing)
{
    TRealUse fx("realuse-fail");
    ASSERT_EQ(fx.items, 10000);
    const QList<QStringList> rows = fx.rows();
    // Replaces the item at 4999 by an INSERT with an invoice id that the database already has, so
    // it fails after 4,999 items have run.
    ASSERT_TRUE(fx.cache.saveItem(rows[4999][0].toLongLong(), -1,
                                  "INSERT INTO Invoice (InvoiceId, CustomerId, InvoiceDate, Total) VALUES (1, 7, '2026-01-01', 0);"));
    // Count and sum go into one text, so a single comparison shows both an added row and a changed
    // total.
    const QString before = fx.value("SELECT count(*) || '/' || sum(Total) FROM Invoice");
    fx.run.runCommand(fx.grid(), 1);
    EXPECT_EQ(fx.run.runData().vErr, "Script Failed in Item 4999: UNIQUE constraint failed: Invoice.InvoiceId");
    const QString log = QString::fromUtf8(ReadAll(fx.run.OutFile));
    EXPECT_TRUE(log.contains(
        "Last Script Error:               Script Failed in Item 4999: UNIQUE constraint failed: Invoice.InvoiceId\r\n"));
    EXPECT_EQ(fx.value("SELECT count(*) || '/' || sum(Total) FROM Invoice"), before);
    TSQLite3Database other;
    ASSERT_TRUE(other.Open(fx.dbFile, 0, false, true, false));
    // Writes without changing a value: it succeeds only if the failed run has left no lock on the
    // file.
    EXPECT_TRUE(other.Execute("UPDATE Invoice SET Total = Total WHERE InvoiceId = 1;"));
}
