// The example database made at build time.
#include "StdSQLite3Header.h"

#include <gtest/gtest.h>
#include <QFile>
#include <sqlite3.h>

#include "testmain.h"

namespace {
// Returns the first column of the first row as text. A statement that can't be prepared gives
// "<error>", which matches no expected value; no row or an SQL NULL gives an empty string. The
// text is converted before the statement is finalized, since SQLite's pointer ends with it.
QString one(sqlite3* h, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK) return QStringLiteral("<error>");
    QString r;
    if (sqlite3_step(st) == SQLITE_ROW) r = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return r;
}
}  // namespace

TEST(ExampleData, MadeLikeTheProgramsNewDatabases)
{
    // The test opens the database for writing in WAL mode, so it works on a copy.
    const QString copy = NewTestFolder("example") + "/ExampleData.Lodcdb";
    ASSERT_TRUE(QFile::copy(LODESTAFF_EXAMPLE_DB, copy));
    TSQLite3FileHeader hd;
    ReadDBFileHeader(copy, hd);
    EXPECT_EQ(hd.Status, 0) << hd.StatusText.toStdString();

    sqlite3* h = nullptr;
    // Without the create flag a wrong path is an error, not a new empty database.
    ASSERT_EQ(sqlite3_open_v2(copy.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    struct Case { const char* sql; const char* expected; };
    // Some queries return a comparison, so "1" there means true. The sum of the four row counts is
    // formed before BETWEEN is applied. Indexes SQLite makes by itself have no SQL text and are
    // left out of the count. An order without items counts as 0, and 0.01 allows for floating
    // point rounding.
    const Case cases[] = {
        {"PRAGMA application_id", "3291"},
        {"PRAGMA page_size", "4096"},
        {"PRAGMA encoding", "UTF-8"},
        {"PRAGMA journal_mode", "wal"},
        {"PRAGMA integrity_check", "ok"},
        {"SELECT count(*) FROM pragma_foreign_key_check", "0"},
        {"SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE type='table' ORDER BY name)",
         "Customers,OrderItems,Orders,Products"},
        {"SELECT count(*) FROM sqlite_master WHERE type='view'", "1"},
        {"SELECT count(*) FROM sqlite_master WHERE type='index' AND sql IS NOT NULL", "1"},
        {"SELECT count(*) FROM sqlite_master WHERE type='trigger'", "1"},
        {"SELECT (SELECT count(*) FROM Customers) + (SELECT count(*) FROM Products) + (SELECT count(*) FROM Orders) "
         "+ (SELECT count(*) FROM OrderItems) BETWEEN 200 AND 2000", "1"},
        {"SELECT count(*) > 0 FROM Customers WHERE City IS NULL OR Email IS NULL", "1"},
        {"SELECT count(*) > 0 FROM Customers WHERE Notes LIKE '%,%' AND Notes LIKE '%\"%'", "1"},
        {"SELECT count(*) > 0 FROM Customers WHERE Name LIKE '%''%'", "1"},
        // every order's total is the sum of its items (the trigger kept it)
        {"SELECT count(*) FROM Orders o WHERE abs(o.Total - coalesce((SELECT sum(Quantity * UnitPrice) FROM OrderItems i "
         "WHERE i.OrderId = o.OrderId), 0)) > 0.01", "0"},
        {"SELECT count(*) FROM CustomerOrderTotals", "60"},
    };
    for (const Case& c : cases) EXPECT_EQ(one(h, c.sql).toStdString(), c.expected) << c.sql;
    sqlite3_close(h);
}
