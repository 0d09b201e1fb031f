// Completion in database windows: the active window's words, and a word typed in full kept.
#include "DbWindowFixture.h"

#include "SynCompletion.h"

namespace {
void activate(TfrmKvdMain* w)
{
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

// The insert texts of the items Ctrl+Space offers after Typed in W's editor.
QStringList offered(TfrmKvdMain* w, TSynCompletionProposal* p, const QString& Typed)
{
    w->memQry->SetText(QString());
    w->memQry->setFocus();
    QTest::keyClicks(w->memQry, Typed);
    QTest::keyClick(w->memQry, Qt::Key_Space, Qt::ControlModifier);
    QStringList l;
    for (int i : p->ShownIndexes()) l << p->InsertList()[i];
    p->Cancel();
    return l;
}
}  // namespace

TEST(WindowCompletion, TheActiveWindowOffersItsOwnTables)
{
    LanguageSupport ls;
    TSynCompletionProposal* p = ls.form->SynCompletion;
    auto chinook = DbWindow::Chinook("compl_chinook");
    DbWindow other("compl_other", "CREATE TABLE big(x); CREATE TABLE Trial(y);");
    // the other window opened last: the lists hold its words
    ASSERT_TRUE(QTest::qWaitForWindowActive(other.w.get()));
    EXPECT_TRUE(p->InsertList().IndexOf("big ") >= 0);

    activate(chinook->w.get());
    EXPECT_TRUE(p->InsertList().IndexOf("Track ") >= 0);
    EXPECT_EQ(p->InsertList().IndexOf("big "), -1);
    const QStringList tr = offered(chinook->w.get(), p, "SELECT * FROM Tr");
    EXPECT_TRUE(tr.contains("Track "));
    EXPECT_FALSE(tr.contains("Trial "));

    activate(other.w.get());
    EXPECT_TRUE(offered(other.w.get(), p, "SELECT * FROM Tr").contains("Trial "));
    EXPECT_EQ(p->InsertList().IndexOf("Track "), -1);

    // a window that already holds the lists does not fill them again
    p->InsertList().Add("marker ");
    p->ItemList().Add("marker");
    other.w->activateWindow();
    QTest::qWait(20);
    EXPECT_TRUE(p->InsertList().IndexOf("marker ") >= 0);
    activate(chinook->w.get());
    EXPECT_EQ(p->InsertList().IndexOf("marker "), -1);
}

TEST(WindowCompletion, AWordTypedInFullStaysAsTyped)
{
    LanguageSupport ls;
    TSynCompletionProposal* p = ls.form->SynCompletion;
    auto k = DbWindow::Chinook("compl_fullword");
    activate(k->w.get());
    struct Case { const char* before; const char* typed; Qt::Key end; const char* text; };
    const Case cases[] = {
        {"SELECT * FROM T", "rack", Qt::Key_Space, "SELECT * FROM Track "},
        {"SELECT * FROM T", "rack", Qt::Key_ParenLeft, "SELECT * FROM Track("},
        // another case picks the item, and completing gives the item's case
        {"SELECT * FROM t", "rack", Qt::Key_Return, "SELECT * FROM Track "},
        // a word still short of an item is completed as before
        {"SELECT * FROM Album WHERE Ti", "tl", Qt::Key_Return, "SELECT * FROM Album WHERE Title"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + c.typed);
        k->w->memQry->SetText(QString());
        k->w->memQry->setFocus();
        QTest::keyClicks(k->w->memQry, c.before);
        QTest::keyClick(k->w->memQry, Qt::Key_Space, Qt::ControlModifier);
        ASSERT_TRUE(p->Active());
        QTest::keyClicks(k->w->memQry, c.typed);
        ASSERT_TRUE(p->Active());
        ASSERT_GE(p->CurrentIndex(), 0);
        if (QByteArray(c.typed) == "rack") {
            EXPECT_EQ(p->InsertList()[p->CurrentIndex()], "Track ");
        }
        if (c.end == Qt::Key_ParenLeft) QTest::keyClicks(k->w->memQry, "(");
        else QTest::keyClick(k->w->memQry, c.end);
        EXPECT_EQ(k->w->memQry->Text(), c.text);
        EXPECT_FALSE(p->Active());
    }
}
