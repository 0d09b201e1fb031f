// The designers' way to the application windows' services.
#include "KvdWindowServices.h"
#include "StdSQLite3.h"
#include "TStringList.h"

#include <gtest/gtest.h>

// KvdWindowServices() returns one shared object, so assigning to its QueryPopOut installs the hook
// that ShowQueryPopOut calls. The first argument numbers the calls, which lets the recorded list
// show which got through.
TEST(DesignerServices, QueryPopOutOnlyOutsideATransactionWithSomeSQL)
{
    TSQLite3Database db;
    ASSERT_TRUE(db.Open(":memory:", 0, false, false, false));
    struct Call { int left = 0; TSQLite3Database* db = nullptr; QString sql; const TStringList* rows = nullptr; };
    QList<Call> calls;
    KvdWindowServices().QueryPopOut = [&](int l, int, TSQLite3Database* d, const QString& q, const TStringList* r,
                                          bool) { calls.append({l, d, q, r}); };
    TStringList empty, rows;
    rows.Add("a");
    ShowQueryPopOut(1, 0, nullptr, "SELECT 1", nullptr, true);    // no connection
    ShowQueryPopOut(2, 0, &db, "  \r\n ", nullptr, true);         // blank SQL
    ASSERT_TRUE(db.BeginTransaction());
    ShowQueryPopOut(3, 0, &db, "SELECT 1", nullptr, true);        // inside a transaction
    ASSERT_TRUE(db.Rollback());
    EXPECT_TRUE(calls.isEmpty());
    ShowQueryPopOut(4, 0, &db, "SELECT 1", &empty, true);         // an empty list counts as none
    ShowQueryPopOut(5, 0, &db, "SELECT 1", &rows, true);
    // Calls 1 to 3 were refused, so the two recorded entries are calls 4 and 5.
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].left, 4);
    EXPECT_EQ(calls[0].rows, nullptr);
    EXPECT_EQ(calls[1].rows, &rows);
    EXPECT_EQ(calls[1].db, &db);
    // The installed lambda holds references to this test's locals; replacing the whole object
    // drops it before they go out of scope.
    KvdWindowServices() = TKvdWindowServices();
    ShowQueryPopOut(6, 0, &db, "SELECT 1", nullptr, true);        // nothing installed: nothing happens
    EXPECT_EQ(calls.size(), 2);
}

// The shared object is reset at both ends, so neither an earlier test's hooks nor these lambdas,
// which refer to the local list, can leak across tests.
TEST(DesignerServices, EditorServicesDoNothingUntilInstalled)
{
    KvdWindowServices() = TKvdWindowServices();
    auto* editor = reinterpret_cast<QWidget*>(0x10);   // never dereferenced
    UseSQLCompletion(editor);
    UseSQLHighlighter(editor);
    EXPECT_TRUE(BookMarkImages().isEmpty());
    QList<QWidget*> seen;
    KvdWindowServices().UseSQLCompletion = [&](QWidget* e) { seen.append(e); };
    KvdWindowServices().UseSQLHighlighter = [&](QWidget* e) { seen.append(e); };
    KvdWindowServices().BookMarkImages = [] { return QList<QPixmap>(10); };
    UseSQLCompletion(editor);
    UseSQLHighlighter(nullptr);   // no editor: not passed on
    UseSQLHighlighter(editor);
    // One entry comes from the completion hook and one from the highlighter hook; the null call
    // added none.
    EXPECT_EQ(seen, QList<QWidget*>({editor, editor}));
    EXPECT_EQ(BookMarkImages().size(), 10);
    KvdWindowServices() = TKvdWindowServices();
}
