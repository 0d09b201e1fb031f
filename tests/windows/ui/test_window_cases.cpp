// The database window's commands that once gave a wrong result or reported a failure as success:
// each case on a copy of Chinook, its status byte for byte and what the user then sees or a
// second connection reads.
#include "EditPageDriver.h"
#include "KvdDesignerCalls.h"
#include "KvdQryData.h"
#include "KvdQueryRules.h"
#include "ResultsGridDriver.h"
#include "SynCompletion.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <sqlite3.h>

using namespace resultsgrid;

namespace {
// Runs a table of scenarios, each in a freshly opened window on its own Chinook copy. A scenario
// drives the window through clicks, keys or menu actions and returns one string that sums up what
// is seen or stored; the loop at the end compares that string first, then the status line the
// scenario left behind. Scenarios that only type in the query editor expect the opening status
// below, which shows that completion writes nothing there.
const QString kOpened = "Opened Chinook_Sqlite.sqlite: 11 tables";
// Makes 90000 rows, more than the 79945 the screen cap shows. Each text is its number padded with
// zeros to 200 characters, so row 1 holds 199 zeros and a 1.
const char* const kBig = "CREATE TABLE big(id INTEGER PRIMARY KEY, t TEXT);"
                         "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 90000) "
                         "INSERT INTO big SELECT i, printf('%0200d', i) FROM c;";

void activate(TfrmKvdMain* w)
{
    w->activateWindow();
    // A failed ASSERT leaves this helper but not its caller: the test is marked failed and the
    // scenario goes on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

// The editor's text after Before, Ctrl+Space, Keys typed and then End.
QString completed(TfrmKvdMain* w, const QString& Before, const QString& Keys, Qt::Key End = Qt::Key_unknown)
{
    w->memQry->SetText(QString());
    w->memQry->setFocus();
    QTest::keyClicks(w->memQry, Before);
    QTest::keyClick(w->memQry, Qt::Key_Space, Qt::ControlModifier);
    // Typed into the editor itself while the list is open, so the list has to follow the word as
    // it grows.
    QTest::keyClicks(w->memQry, Keys);
    // Key_unknown stands for no closing key and leaves the list open for the caller to inspect.
    if (End != Qt::Key_unknown) QTest::keyClick(w->memQry, End);
    return w->memQry->Text();
}

// The shown rows of the results grid's first column that lack Word, and the rows shown.
QString shownWithout(DbWindow& k, const QString& Word)
{
    int shown = 0, without = 0;
    for (int r = 1; r < k.w->sgResults->RowCount(); ++r) {
        // Filtered rows stay in the grid with their height shrunk, so a height of 4 or less counts
        // as hidden.
        if (k.w->sgResults->RowHeights(r) <= 4) continue;
        ++shown;
        // Blanks are dropped from the cell before the search, so "Milo Vega" would count as
        // containing "love". Word itself must therefore hold no blank.
        if (!QString(k.w->sgResults->Cells(0, r)).remove(u' ').contains(Word, Qt::CaseInsensitive)) ++without;
    }
    return QString("%1 shown, %2 without \"%3\"").arg(shown).arg(without).arg(Word);
}
}  // namespace

TEST(WindowCases, StatusesAndResults)
{
    // Outlives the whole loop, since the completion scenario captures it by reference and reads
    // the proposal list from its form.
    LanguageSupport ls;
    struct Case {
        const char* name;
        const char* extraSQL;
        std::function<QString(DbWindow&)> act;   // what is then seen or read back
        QString status;
        QString seen;
        // An invalid colour, the default, skips the colour check.
        QColor back = {};   // the status line's colour, where the case names one
    };
    const Case cases[] = {
        {"a sort of a filtered result", nullptr,
         [](DbWindow& k) {
             // Without the line number column, column 0 is Name, which shownWithout searches, and
             // column 1 is Milliseconds, which is sorted.
             LineNumbers(k, false);
             k.run("SELECT Name, Milliseconds FROM Track");
             QTest::mouseClick(k.w->btnFilterShowHide, Qt::LeftButton);
             QTest::keyClicks(k.w->edtFilterSpec, "love");
             // The filter is applied some time after the typing; the SQL button coming into view
             // marks that it is done. On a timeout the returned text fails the comparison.
             if (!QTest::qWaitFor([&] { return !k.w->btnFilterSQL->isHidden(); }, 5000)) return QString("no filter");
             // Row 1 may be filtered out, and a hidden row cannot be right-clicked, so the first
             // row with a real height is used.
             int first = 1;
             while (k.w->sgResults->RowHeights(first) <= 4) ++first;
             RightClick(k, 1, first);
             Trigger(k.w->mnuSortByThisCol1, "Numeric Descending");
             // 115 shown rows and the header make the 116 line ends expected, so rows hidden by
             // the filter must stay out of the copy even after the sort.
             k.w->btnCopyCSVClick();
             return shownWithout(k, "love") + QString(", %1 lines copied").arg(Clip().count("\r\n"));
         },
         "Query Success.", "115 shown, 0 without \"love\", 116 lines copied"},
        {"a result cut at the screen cap", kBig,
         [](DbWindow& k) {
             LineNumbers(k, false);
             k.run("SELECT * FROM big");
             const QLabel* l = k.w->lblStatus;
             // Measures the text in the label's own font: a wider text would be cut on screen
             // although text() still returns it whole.
             const bool fits = l->fontMetrics().horizontalAdvance(l->text()) <= l->contentsRect().width();
             // Row 0 is the header and is not counted. The tooltip carries the full notice where
             // the status line has a shorter one.
             return QString::number(k.w->sgResults->RowCount() - 1) + (fits ? ", whole, hint: " : ", cut, hint: ") +
                    l->toolTip();
         },
         "Query Success. Showing the first 79945 rows.",
         "79945, whole, hint: Query Success. " + ScreenCapNotice(79945)},
        {"a pop-out's result cut at the screen cap", kBig,
         [](DbWindow& k) {
             LineNumbers(k, false);
             // A marker: the pop-out reports on its own label, and the main window's status must
             // still read "before" at the end.
             k.w->SetStatus("before");
             TfrmKvdQryData* p = OpenQueryPopOut(10, 10, k.w->Connection(), "SELECT * FROM big", nullptr, true);
             (void)QTest::qWaitFor([&] { return p->lblStatus->text().startsWith("Query Success"); }, 10000);
             // Copied before the pop-outs are closed, as p is not to be used after that.
             const QString s = p->lblStatus->text();
             CloseQueryPopOuts();
             return s;
         },
         "before", "Query Success. " + ScreenCapNotice(79945)},
        {"a SELECT script with a writing tail", nullptr,
         [](DbWindow& k) {
             // All 2240 invoice lines must remain: the DELETE behind the SELECT is named in the
             // error, not run.
             k.run("SELECT 1; DELETE FROM InvoiceLine");
             return k.count("InvoiceLine");
         },
         "Error: a row query runs one statement; not run: DELETE FROM InvoiceLine", "2240"},
        {"a SELECT script with a broken tail", nullptr,
         [](DbWindow& k) {
             // The error quotes the tail's first line without its indent: "garbage here", but not
             // "more".
             k.run("SELECT 1 AS one;\n  garbage here\nmore");
             return k.row(0).first();
         },
         "Error: a row query runs one statement; not run: garbage here", ""},
        {"rows added on the Edit Data page of an INTEGER NOT NULL key", nullptr,
         [](DbWindow& k) {
             k.w->SelectTable("MediaType", "");
             EditPage p(k);
             p.show();
             for (const char* name : {"Vinyl", "Tape"}) {
                 p.click(p.w.btnEditorAddRecord);
                 // After the add, Count() is the number of the new last row, so the name goes into
                 // that row's second column.
                 p.type(2, p.w.EditTrack().Count(), name);
             }
             p.click(p.w.btnEditorCommit);
             return k.read("SELECT MediaTypeId, Name FROM MediaType WHERE MediaTypeId > 5");
         },
         "Success - 2 updates succeeded", "6,Vinyl\r\n7,Tape\r\n"},
        {"completion in the active window", nullptr,
         [&ls](DbWindow& k) {
             // Its tables big and Trial match the typed prefixes but do not exist in Chinook. Were
             // the list still taken from this window, they would join "Track " in the result.
             DbWindow other("cases_other", "CREATE TABLE big(x); CREATE TABLE Trial(y);");
             (void)QTest::qWaitForWindowActive(other.w.get());
             activate(k.w.get());
             // the tables among the items offered for "Tr" and "b"
             TSynCompletionProposal* p = ls.form->SynCompletion;
             QStringList l;
             for (const char* typed : {"SELECT * FROM Tr", "SELECT * FROM b"}) {
                 // No further keys and no closing key, so the list is still open when its items
                 // are read.
                 completed(k.w.get(), typed, "");
                 // ShownIndexes holds positions in the full item list, which is why each one is
                 // looked up in InsertList.
                 for (int i : p->ShownIndexes())
                     if (QStringList({"Track ", "Trial ", "big "}).contains(p->InsertList()[i])) l << p->InsertList()[i];
                 p->Cancel();
             }
             return l.join('|');
         },
         kOpened, "Track "},
        {"completion of a word typed in full", nullptr,
         [](DbWindow& k) {
             activate(k.w.get());
             // The inserted item already ends in a blank, so the typed one must not double it:
             // "Track " with one blank. In the second text Return takes "Title" and adds no line
             // break.
             return completed(k.w.get(), "SELECT * FROM T", "rack", Qt::Key_Space) + "|" +
                    completed(k.w.get(), "SELECT * FROM Album WHERE Ti", "tl", Qt::Key_Return);
         },
         kOpened, "SELECT * FROM Track |SELECT * FROM Album WHERE Title"},
        {"a new database after a result", nullptr,
         [](DbWindow& k) {
             k.run("SELECT Name FROM Artist WHERE ArtistId = 1");
             k.w->SelectTable("Track", "");
             const QString before = k.w->lblTableName->text();
             k.chosenFile = k.folder + "/empty.sqlite";
             // the table designer that follows is cancelled
             KvdDesignerCalls().GetDesignerSQL = [](TSQLite3Database*, QString&, QString&, QString&, const QString&,
                                                    bool, const QString&) { return false; };
             k.w->mmnuDBCreateNewEmpty->trigger();
             // The stub is global and would otherwise answer the designer in later scenarios too.
             ResetDesignerCalls();
             // Header and first data cell of column 0, both empty once the old result is gone.
             return k.w->sgResults->Cells(0, 0) + k.w->sgResults->Cells(0, 1) + "|" + before + " then " +
                    k.w->lblTableName->text() + ", " + k.w->lblTableSizeCC->text() + " columns";
         },
         "New Database Opened.", "|Track then (None), --- columns"},
        {"line numbers toggled after an UPDATE", nullptr,
         [](DbWindow& k) {
             LineNumbers(k, false);
             k.run("UPDATE Genre SET Name = Name || '!' WHERE GenreId = 1");
             // Toggled twice, so the setting ends where it began. Redrawing must not run the
             // UPDATE again: each extra run would append another mark, giving "Rock!!".
             k.w->mnuSettingsResultLineNos1->trigger();
             k.w->mnuSettingsResultLineNos1->trigger();
             return k.read("SELECT Name FROM Genre WHERE GenreId = 1");
         },
         "Query Success.", "Rock!\r\n"},
        {"ALTER TABLE DROP COLUMN answered No", nullptr,
         [](DbWindow& k) {
             k.run("ALTER TABLE Track DROP COLUMN Composer");
             return k.questions().join('|') + "|" +
                    k.read("SELECT count(*) FROM pragma_table_info('Track') WHERE name = 'Composer'");
         },
         "No Query.", "WARNING: " + QueryConfirmText("Drop a Column") + "|1\r\n"},
        {"a word typed in full in another letter case, then a blank", nullptr,
         [](DbWindow& k) {
             activate(k.w.get());
             // The typed "TRACK" is replaced by the table's own spelling.
             return completed(k.w.get(), "SELECT * FROM T", "RACK", Qt::Key_Space);
         },
         kOpened, "SELECT * FROM Track "},
        {"a paste of a text holding a NUL", nullptr,
         [](DbWindow& k) {
             activate(k.w.get());
             k.w->memQry->SetText("SELECT 1");
             k.w->memQry->setFocus();
             // "SELECT 1" has 8 characters, so the caret stands at its end.
             k.w->memQry->SetCaretPos(8);
             // The explicit length of 5 carries the text past the NUL, where a terminated read
             // would stop. The NUL has index 3, which the message counts from one as 4.
             QGuiApplication::clipboard()->setText(QString::fromUtf16(u"; x\0y", 5));
             QTest::keySequence(k.w->memQry, QKeySequence::Paste);
             return k.w->memQry->Text();
         },
         "Error: the pasted text holds a NUL character at 4", "SELECT 1", QColor(255, 206, 206)},
        {"a table of untyped columns on the Edit Data page", "CREATE TABLE untyped(a, b); INSERT INTO untyped VALUES (1, 2);",
         [](DbWindow& k) {
             k.w->SelectTable("untyped", "");
             EditPage p(k);
             p.show();
             return p.visible(k.w->lblEditorInvalid) ? k.w->lblEditorInvalid->text() : QString("no label");
         },
         "Error: Columns without a declared type cannot be edited here: a, b",
         "Columns without a declared type cannot be edited here: a, b"},
        {"a rename to another table's name in other letter case", nullptr,
         [](DbWindow& k) {
             QStringList asked;
             k.respond = [&](const MessgPrompt& p) {
                 // Notes each text prompt with the default it offers, which is how the suggested
                 // "album2" becomes visible.
                 if (p.routine == "InputText") asked << p.message + " | " + p.defaultText;
                 return MessgAnswer();
             };
             // The first answer clashes with Album apart from letter case; the empty second one
             // cancels the rename.
             k.inputs = {"album", ""};
             k.w->SelectTable("Genre", "");
             k.w->btnTableRenameClick();
             // The callback refers to the local list, so it is removed before that list goes out
             // of scope.
             k.respond = nullptr;
             return asked.join('|') + "|" + k.read("SELECT count(*) FROM sqlite_master WHERE name = 'Genre'").trimmed();
         },
         "Table Rename for Genre cancelled.",
         "New Table Name:  | Genre|This table already exists - Please accept or edit the correction:  | album2|1"},
        {"the analyzer asked inside an open transaction", nullptr,
         [](DbWindow& k) {
             // BEGIN without COMMIT leaves the new genre pending on the window's connection.
             k.run("BEGIN; INSERT INTO Genre(Name) VALUES ('unsaved work');");
             QTabBar* bar = k.w->PageControl1->tabBar();
             QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(k.w->PageControl1->indexOf(k.w->tsAnal)).center());
             QTest::mouseClick(k.w->btnAnalReanalyze, Qt::LeftButton);
             // SQLite reports autocommit as 0 inside a transaction, so a nonzero value here would
             // mean that the analyzer had ended it.
             const bool open = !sqlite3_get_autocommit(k.w->Connection()->Handle());
             QString n;
             // Asked on the window's own connection, since another one cannot see the uncommitted
             // row: 25 genres and the new one make 26.
             k.w->Connection()->QuerySingleValue(n, "SELECT count(*) FROM Genre");
             return QString(open ? "still open, " : "ended, ") + n + " rows";
         },
         "Error: The Analyzer does not run inside an open transaction - Commit or Rollback it first.",
         "still open, 26 rows"},
        {"texts with outer blanks and one reading NULL", "CREATE TABLE t(id INTEGER PRIMARY KEY, v);"
                                                         "INSERT INTO t VALUES (1, '  lead'), (2, 'trail\t'), (3, 'NULL'), (4, NULL);",
         [](DbWindow& k) {
             LineNumbers(k, false);
             // The text 'NULL' and a real NULL look alike in the grid; typeof in the second column
             // tells rows 3 and 4 apart.
             k.run("SELECT v, typeof(v) FROM t ORDER BY id");
             QStringList l;
             for (int r = 1; r < k.w->sgResults->RowCount(); ++r) l << k.row(r).join(':');
             return l.join('|');
         },
         "Query Success.", "  lead:text|trail\t:text|NULL:text|NULL:null"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The running number gives each scenario its own name, cases0, cases1 and so on, and the
        // new window keeps one scenario's writes from the next.
        auto k = DbWindow::Chinook(QString("cases%1").arg(n++), c.extraSQL);
        // Must come before the status check, which reads what the scenario left on the line.
        const QString seen = c.act(*k);
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(k->status(), c.status);
        if (c.back.isValid()) {
            EXPECT_EQ(k->w->lblStatus->palette().color(QPalette::Window), c.back);
        }
    }
}
