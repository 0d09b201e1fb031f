// The completion pop-up: opening, narrowing, completing and its editors.
#include "SynCompletion.h"
#include "SynEdit.h"

#include <gtest/gtest.h>
#include <QFrame>
#include <QListView>
#include <QtTest/QTest>

namespace {

// An editor joined to a proposal with six items, built afresh for each test or case. The editor is
// declared first, so it is destroyed after the proposal that refers to it.
struct Popup {
    TSynEdit ed;
    TSynCompletionProposal p;
    Popup()
    {
        // Each pair holds the text shown and the text inserted. They go into two parallel lists,
        // so an index in one must mean the same item in the other.
        const char* items[][2] = {{"tab Customers", "Customers "}, {"col CustomerId", "CustomerId"},
                                  {"key CURRENT_DATE", "CURRENT_DATE"}, {"\\color{clNavy}\\style{+B }Select", "SELECT"},
                                  {"oper From", "FROM"},                 {"tab Orders", "Orders "}};
        for (auto& i : items) {
            p.ItemList().Add(QString::fromUtf8(i[0]));
            p.InsertList().Add(QString::fromUtf8(i[1]));
        }
        p.Title = "SQLite SQL Completion:";
        p.AddEditor(&ed);
        p.SetEditor(&ed);
        ed.resize(400, 200);
        ed.show();
    }
    QStringList shownInserts() const
    {
        QStringList r;
        // The shown indexes are positions in the full list, not in the narrowed one, so they fit
        // InsertList directly.
        for (int i : p.ShownIndexes()) r << p.InsertList()[i];
        return r;
    }
    void ctrlSpace() { QTest::keyClick(&ed, Qt::Key_Space, Qt::ControlModifier); }
};

}  // namespace

TEST(SynCompletion, NarrowsToTheTypedWordAndCompletes)
{
    Popup t;
    QTest::keyClicks(&t.ed, "SELECT * FROM Cu");
    t.ctrlSpace();
    ASSERT_TRUE(t.p.Active());
    EXPECT_EQ(t.p.Form()->width(), 650);
    // Matching ignores case, so "Cu" also finds CURRENT_DATE, and the matches keep the order in
    // which they were added.
    EXPECT_EQ(t.shownInserts(), QStringList({"Customers ", "CustomerId", "CURRENT_DATE"}));
    EXPECT_EQ(t.p.InsertList()[t.p.CurrentIndex()], "Customers ");
    // typing narrows the list further
    QTest::keyClicks(&t.ed, "st");
    // The word is now "Cust", which drops CURRENT_DATE.
    EXPECT_EQ(t.shownInserts(), QStringList({"Customers ", "CustomerId"}));
    QTest::keyClick(&t.ed, Qt::Key_Return);
    EXPECT_FALSE(t.p.Active());
    // Completing replaces the whole typed word "Cust" and keeps the blank that ends the inserted
    // text.
    EXPECT_EQ(t.ed.Text(), "SELECT * FROM Customers ");
}

TEST(SynCompletion, KeysOfTheOpenList)
{
    // The key is pressed the given number of times on the open list; text and open are what must
    // hold afterwards.
    struct Case { const char* typed; Qt::Key key; int times; const char* text; bool open; };
    const Case cases[] = {
        {"x cu", Qt::Key_Tab, 1, "x Customers ", false},
        {"x cu", Qt::Key_Down, 1, "x cu", true},
        {"x cu", Qt::Key_Escape, 1, "x cu", false},
        {"x C", Qt::Key_Backspace, 1, "x ", true},   // an empty word offers everything
        {"x C", Qt::Key_Backspace, 2, "x", false},   // the caret left the word
    };
    for (const Case& c : cases) {
        // A new pair for each case, so no text or open list is carried over.
        Popup t;
        QTest::keyClicks(&t.ed, c.typed);
        t.ctrlSpace();
        ASSERT_TRUE(t.p.Active()) << c.typed;
        for (int i = 0; i < c.times; ++i) QTest::keyClick(&t.ed, c.key);
        EXPECT_EQ(t.ed.Text(), c.text) << c.typed << " " << int(c.key);
        EXPECT_EQ(t.p.Active(), c.open) << c.typed << " " << int(c.key);
    }
    // Down then Enter takes the second item; an end-of-token character completes and goes in too
    Popup t;
    QTest::keyClicks(&t.ed, "cu");
    t.ctrlSpace();
    // "cu" offers Customers, CustomerId and CURRENT_DATE, so one Down moves from the first to
    // CustomerId.
    QTest::keyClick(&t.ed, Qt::Key_Down);
    QTest::keyClick(&t.ed, Qt::Key_Return);
    EXPECT_EQ(t.ed.Text(), "CustomerId");
    QTest::keyClicks(&t.ed, " ord");
    t.ctrlSpace();
    QTest::keyClicks(&t.ed, ".");
    // The dot lands after the completed "Orders ", whose own blank therefore stands before it.
    EXPECT_EQ(t.ed.Text(), "CustomerId Orders .");
}

TEST(SynCompletion, NothingMatchingOpensNothing)
{
    Popup t;
    QTest::keyClicks(&t.ed, "zz");
    t.ctrlSpace();
    EXPECT_FALSE(t.p.Active());
    EXPECT_EQ(t.ed.Text(), "zz");
    // an empty word offers everything; typing a word nothing matches closes it
    t.ed.SetText("");
    t.ctrlSpace();
    ASSERT_TRUE(t.p.Active());
    EXPECT_EQ(t.p.ShownIndexes().size(), 6);
    QTest::keyClicks(&t.ed, "q");
    EXPECT_FALSE(t.p.Active());
}

TEST(SynCompletion, EditorsAreListedOnce)
{
    TSynCompletionProposal p;
    // Held by pointer so that the test can destroy the editor while the proposal still lists it.
    auto a = std::make_unique<TSynEdit>();
    TSynEdit b;
    p.AddEditor(a.get());
    p.AddEditor(a.get());
    p.SetEditor(a.get());
    EXPECT_EQ(p.EditorsCount(), 1);
    p.SetEditor(&b);
    // Making an unlisted editor the current one also adds it to the list.
    EXPECT_EQ(p.EditorsCount(), 2);
    EXPECT_EQ(p.Editor(), &b);
    a.reset();
    // A destroyed editor leaves the list by itself, with no call to RemoveEditor.
    EXPECT_EQ(p.EditorsCount(), 1);
    EXPECT_TRUE(p.RemoveEditor(&b));
    // Removing the current editor leaves none, and Execute then has nothing to open on and returns
    // false.
    EXPECT_EQ(p.Editor(), nullptr);
    EXPECT_FALSE(p.Execute());
}

TEST(SynCompletion, TriggerCharacterOpensAfterTheTimer)
{
    Popup t;
    t.p.TimerInterval = 10;
    QTest::keyClicks(&t.ed, "Orders.");
    // The dot only starts the timer. The list opens once the event loop runs, which qWaitFor does
    // for up to two seconds.
    EXPECT_FALSE(t.p.Active());
    EXPECT_TRUE(QTest::qWaitFor([&] { return t.p.Active(); }, 2000));
    // The word after the dot is still empty, so all six items are offered.
    EXPECT_EQ(t.p.ShownIndexes().size(), 6);
}

TEST(SynCompletion, PaintsFormattedItems)
{
    Popup t;
    QPixmap img(16, 16);
    img.fill(Qt::red);
    t.p.Images = {img};
    // Replaces only the shown text of the first item. Its \image{0} picks the red square, the
    // first entry of Images.
    t.p.ItemList().SetStrings(0, "\\image{0}  \\color{clGray}table\\column{}\\color{$00FF0000}\\style{+B }Customers"
                                 "\\style{-B}\\column{}\\color{$606060}\\column{}on main");
    t.ctrlSpace();
    ASSERT_TRUE(t.p.Active());
    const QImage shot = t.p.ListView()->viewport()->grab().toImage();
    // the image of the first row is drawn at its left
    EXPECT_EQ(shot.pixelColor(6, 9), QColor(Qt::red));
}
