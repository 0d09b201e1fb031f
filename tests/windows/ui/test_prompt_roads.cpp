// Prompts with a list of items, answered by Enter on their real windows: each command takes
// the text the answer field shows, whichever item comes first.
#include "KvdTableRuns.h"
#include "ResultsGridDriver.h"

#include <QComboBox>
#include <QLineEdit>

using namespace resultsgrid;

namespace {
// What the prompt showed and listed when Enter was pressed on it.
struct Seen {
    // The answer field's text at that moment, which can differ from the first entry of items.
    QString shown;
    QStringList items;
};

// The returned handler keeps a reference to S, so the Seen must outlive the prompt. It reads the
// field and its list before sending Return, because that key answers the prompt. Items are
// appended, so a Seen used for a second prompt would hold both lists.
std::function<void(TKMessg*)> enterOn(Seen& S)
{
    return [&S](TKMessg* m) {
        S.shown = m->edtResp->currentText();
        for (int i = 0; i < m->edtResp->count(); ++i) S.items << m->edtResp->itemText(i);
        QTest::keyClick(m->edtResp, Qt::Key_Return);
    };
}

struct CompareFake {
    QStringList calls;
    // The hook captures this and records its two names as "t|o"; returning true reports a
    // comparison that went well without one being made.
    CompareFake()
    {
        KvdTableCompare().compare = [this](TSQLite3Database*, const QString& t, const QString& o, QString&) {
            calls << t + "|" + o;
            return true;
        };
    }
    // Puts a default object back, since the hook would otherwise point at a destroyed fake.
    ~CompareFake() { KvdTableCompare() = TKvdTableCompare(); }
};
}  // namespace

TEST(PromptRoads, EditValueEnterLeavesTheCell)
{
    auto d = DbWindow::Chinook("promptroadsedit", nullptr, "Genre");
    d->run("SELECT * FROM Genre");
    d->w->PageControl1->setCurrentWidget(d->w->tsResults);
    RightClick(*d, Col(*d, "Name"), Row(*d, "Name", "Rock And Roll"));
    Seen s;
    d->realPrompt(enterOn(s));
    Trigger(d->w->mnuCellValueActions1, "Edit Value");
    // The cell's value is shown while "Alternative" heads the list. Had Enter taken the first
    // item, the status would not read "No Change" and genre 5 would be renamed.
    EXPECT_EQ(s.shown, "Rock And Roll");
    EXPECT_EQ(s.items.value(0), "Alternative");
    EXPECT_EQ(d->status(), "No Change in value...");
    EXPECT_EQ(d->read("SELECT GenreId, Name FROM Genre WHERE GenreId = 5"), "5,Rock And Roll\r\n");
}

TEST(PromptRoads, CompareEnterComparesTheShownTable)
{
    CompareFake fake;
    auto d = DbWindow::Chinook("promptroadscompare");
    const QString other = ChinookCopy("promptroadscompare2", "db2.sqlite");
    ASSERT_TRUE(d->w->Connection()->Execute("ATTACH DATABASE " + QuoteSQLText(other) + " AS DB2"));
    d->w->SelectTable("Track", "DB2");
    d->w->PageControl1->setCurrentWidget(d->w->tsTable);
    // The click below needs a button that is on screen and has a width.
    ASSERT_TRUE(d->w->btnTableCompare->isVisible() && d->w->btnTableCompare->width() > 0);
    Seen s;
    d->realPrompt(enterOn(s));
    QTest::mouseClick(d->w->btnTableCompare, Qt::LeftButton);
    EXPECT_EQ(s.shown, "main.Track");
    EXPECT_EQ(s.items.value(0), "Album");
    // Taking the first item would have recorded Album on the right of the bar.
    EXPECT_EQ(fake.calls, QStringList({"DB2.Track|main.Track"}));
    // the comparison kept is the one shown: the next Compare proposes it
    d->prompts.clear();
    QTest::mouseClick(d->w->btnTableCompare, Qt::LeftButton);
    ASSERT_FALSE(d->prompts.isEmpty());
    EXPECT_EQ(d->prompts.first().defaultText, "main.Track");
}

TEST(PromptRoads, SqlExportEnterNamesTheShownTable)
{
    auto d = DbWindow::Chinook("promptroadsexport", nullptr, "Track");
    d->w->memQry->SetText("SELECT * FROM Track WHERE TrackId <= 2");
    // Set before the command is triggered; the same path is opened below to read what was written.
    d->chosenFile = d->folder + "/track.sql";
    d->inputs = {"SQLite"};
    Seen s;
    d->realPrompt(enterOn(s));
    TMenuItem* insert = MenuItemOf(d->w->mmnuQryExport, "using INSERT statements");
    ASSERT_NE(insert, nullptr);
    insert->trigger();
    EXPECT_EQ(s.shown, "Track");
    EXPECT_EQ(s.items.value(0), "Album");
    EXPECT_EQ(d->status(), "Success writing Query to File.");
    QFile f(d->chosenFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // Both checks matter: the statements must name the shown Track, and not Album, the first item
    // listed.
    EXPECT_TRUE(text.contains("INSERT INTO Track (\"TrackId\", ")) << text.left(400).toStdString();
    EXPECT_FALSE(text.contains("INSERT INTO Album")) << text.left(400).toStdString();
}
