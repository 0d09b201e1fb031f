// Commands that need the connection while a long query runs: refused, the run's progress
// window and its Cancel left alone.
#include "DbWindowFixture.h"

#include "KProgress.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>
#include <sqlite3.h>

namespace {
// A count over a recursive query keeps the connection busy for seconds while single-shot timers,
// fired from the event loop the run keeps turning, issue one command and then press Cancel in the
// progress window. Each case records the status right after the command and whether the progress
// window survived it. Once the run returns, the test checks that the interrupt arrived quickly,
// that tree and selected table are unchanged, and that the connection answers again. The first
// case issues no command and is the baseline.
TKProgress* openProgress()
{
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TKProgress*>(t); p && p->isVisible()) return p;
    return nullptr;
}

// Walks the tree at every depth, collapsed branches included, so a rebuilt or emptied branch
// changes the count.
int treeItems(QTreeWidget* Tree)
{
    int n = 0;
    for (QTreeWidgetItemIterator it(Tree); *it; ++it) ++n;
    return n;
}
}  // namespace

TEST(WindowBusy, CommandsDuringALongCountLeaveItsCancelWorking)
{
    auto k = DbWindow::Chinook("busy_commands");
    k->w->SelectTable("Track", "");
    struct Case {
        const char* name;
        std::function<void(TfrmKvdMain*)> Command;
        // The refusal expected unless a case gives its own text, as the listed-file attach does.
        const char* said = "Error: Busy executing a prior Query...";
    };
    const Case cases[] = {
        {"none", nullptr},
        {"attach a listed file", [](TfrmKvdMain* w) { w->puDBFilesAttachFile1Click(nullptr); },
         "Error opening Databse - Prior Query in Progress"},
        {"attach from a file", [](TfrmKvdMain* w) { MenuItemOf(w->mmnuDatabase, "Attach In-Memory Database")->trigger(); }},
        {"run the analyzer", [](TfrmKvdMain* w) { w->btnAnalReanalyzeClick(); }},
        {"ANALYZE", [](TfrmKvdMain* w) { w->mmnuDatabaseAnalyze1->trigger(); }},
        {"export the database", [](TfrmKvdMain* w) { w->mmnuDatabaseFileExport1->trigger(); }},
        {"release memory", [](TfrmKvdMain* w) { w->mnuDatabaseFreeMem1->trigger(); }},
        {"load an extension", [](TfrmKvdMain* w) { MenuItemOf(w->mmnuDatabase, "Load an external Extension...")->trigger(); }},
        {"SelectTable", [](TfrmKvdMain* w) { w->SelectTable("Album", ""); }},
        {"QuickQueryTable", [](TfrmKvdMain* w) { w->QuickQueryTable("Album", "", true, false); }},
        {"btnDBRefreshClick", [](TfrmKvdMain* w) { w->btnDBRefreshClick(); }},
        {"RunQueryToResults", [](TfrmKvdMain* w) { w->RunQueryToResults("SELECT 1", true); }},
        {"the value editor's load", [](TfrmKvdMain* w) { w->btnEditorRefreshClick(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int items = treeItems(k->w->vtsDB);
        // Guards the later equality check: an unfilled tree would compare equal without proving
        // anything.
        ASSERT_GT(items, 10);
        QString during;
        bool progressKept = false;
        QElapsedTimer sinceCancel;
        QTimer command, cancel, guard;
        for (QTimer* t : {&command, &cancel, &guard}) t->setSingleShot(true);
        QObject::connect(&command, &QTimer::timeout, [&] {
            if (!c.Command) return;
            c.Command(k->w.get());
            // Read before more events run, so it is the command's own word; it stays empty if the
            // timer never fired.
            during = k->status();
            // Lets a close that the command merely queued take effect before looking for the
            // window.
            QCoreApplication::processEvents();
            progressKept = openProgress() != nullptr;
        });
        QObject::connect(&cancel, &QTimer::timeout, [&] {
            TKProgress* p = openProgress();
            if (!p) {
                // The window may not be up yet, so the click is retried every 50 ms.
                cancel.start(50);
                return;
            }
            sinceCancel.start();
            p->btnCancel->click();
        });
        // never hang
        QObject::connect(&guard, &QTimer::timeout, [&] { sqlite3_interrupt(k->w->Connection()->Handle()); });
        guard.start(30000);
        // The count must still be running at 700 ms, when Cancel follows the command by 400 ms.
        command.start(300);
        cancel.start(700);
        k->run("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 15000000) "
               "SELECT count(*) FROM c");
        // An interrupt by the guard gives the same status text; -1 here shows that Cancel was
        // never clicked.
        const qint64 afterCancel = sinceCancel.isValid() ? sinceCancel.elapsed() : -1;
        guard.stop();
        EXPECT_EQ(k->status(), "Error: DB Error: interrupted");
        ASSERT_GE(afterCancel, 0);
        EXPECT_LT(afterCancel, 1000);
        if (c.Command) {
            EXPECT_EQ(during, c.said);
            EXPECT_TRUE(progressKept);
        }
        EXPECT_EQ(openProgress(), nullptr);
        EXPECT_EQ(treeItems(k->w->vtsDB), items);
        EXPECT_EQ(k->w->curTable, "Track");
        // the window works again afterwards
        k->run("SELECT count(*) FROM Album");
        EXPECT_EQ(k->status(), "Query Success.");
        EXPECT_EQ(k->row(1).first(), "347");
    }
}
