// The database window moving to another file: a new database holding the selected table, the
// owner told of the move, and nothing of the old file left on show.
#include "DbWindowFixture.h"

#include "Graphics.h"
#include "KvdDesignerCalls.h"
#include "KvdProjects.h"
#include "ProjectTestProgram.h"
#include "TPanel.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace {
// The table designer answers Cancel while it lives.
struct DesignerCancels {
    DesignerCancels()
    {
        KvdDesignerCalls().GetDesignerSQL = [](TSQLite3Database*, QString&, QString&, QString&, const QString&, bool,
                                               const QString&) { return false; };
    }
    ~DesignerCancels() { ResetDesignerCalls(); }
};

int treeNodes(const DbWindow& k)
{
    return int(k.w->SchemaNodes().size());
}

// A second connection's answer on any file.
QString readFile(const QString& File, const QString& SQL)
{
    TSQLite3Database db;
    if (!db.Open(File, 0, false, true, false)) return QStringLiteral("cannot open");
    return CSV(db, SQL);
}
}  // namespace

TEST(WindowFileSwitch, NewDatabaseContainingTheSelectedTable)
{
    auto k = DbWindow::Chinook("switch_fromtable");
    const QString chinook = k->file;
    k->w->SelectTable("Track", "");
    ASSERT_EQ(k->w->curTable, "Track");
    // a target that cannot be made: the window stays on Chinook with its tree
    const int nodes = treeNodes(*k);
    k->chosenFile = k->folder + "/missing/TrackOnly.sqlite";
    k->w->mmnuDBCreateNewContaining->trigger();
    EXPECT_EQ(k->status(), "Error Saving Database - Please check folder access rights.");
    EXPECT_EQ(k->w->SqlFile(), chinook);
    EXPECT_EQ(k->w->Connection()->FileName(), chinook);
    EXPECT_EQ(treeNodes(*k), nodes);
    EXPECT_EQ(k->w->curTable, "Track");

    const QString target = k->folder + "/TrackOnly.sqlite";
    k->chosenFile = target;
    k->w->mmnuDBCreateNewContaining->trigger();
    EXPECT_EQ(k->status(), "New Database Saved and Opened.");
    EXPECT_EQ(k->w->SqlFile(), target);
    // the rows of a table whose parents are not in the new file, its CREATE text as it was
    EXPECT_EQ(readFile(target, "SELECT count(*), sum(TrackId), sum(MediaTypeId) FROM Track"),
              readFile(chinook, "SELECT count(*), sum(TrackId), sum(MediaTypeId) FROM Track"));
    EXPECT_EQ(readFile(target, "SELECT count(*) FROM Track"), "3503\r\n");
    EXPECT_EQ(readFile(target, "SELECT sql FROM sqlite_master WHERE name = 'Track'"),
              readFile(chinook, "SELECT sql FROM sqlite_master WHERE name = 'Track'"));
    EXPECT_EQ(readFile(target, "SELECT count(*) FROM pragma_index_list('Track')"), "0\r\n");
    EXPECT_EQ(readFile(target, "SELECT group_concat(name) FROM sqlite_master"), "Track\r\n");
    // enforcement is back on for the window's connection; the old file is attached
    EXPECT_EQ(CSV(*k->w->Connection(), "PRAGMA foreign_keys"), "1\r\n");
    QString attached;
    k->w->Connection()->QuerySingleValue(attached, "SELECT file FROM pragma_database_list WHERE name = 'PrevUsedDatabase'");
    EXPECT_EQ(attached, chinook);
    EXPECT_EQ(readFile(chinook, "SELECT count(*) FROM Track"), "3503\r\n");
}

TEST(WindowFileSwitch, GeneratedColumnsAreLeftToTheNewTable)
{
    DbWindow k("switch_generated",
               "CREATE TABLE g(a INTEGER PRIMARY KEY, b INTEGER GENERATED ALWAYS AS (a * 2) VIRTUAL, c TEXT, "
               "d TEXT GENERATED ALWAYS AS (c || '!') STORED);"
               "INSERT INTO g(a, c) VALUES (1, 'one'), (2, NULL), (3, '  three ');");
    k.w->SelectTable("g", "");
    const QString target = k.folder + "/g.sqlite";
    k.chosenFile = target;
    k.w->mmnuDBCreateNewContaining->trigger();
    EXPECT_EQ(k.status(), "New Database Saved and Opened.");
    EXPECT_EQ(readFile(target, "SELECT a, b, quote(c), quote(d) FROM g ORDER BY a"),
              "1,2,'one','one!'\r\n2,4,\"NULL\",\"NULL\"\r\n3,6,'  three ','  three !'\r\n");
}

TEST(WindowFileSwitch, AFailedNewDatabaseLeavesTheWindowAndTheTarget)
{
    struct Case { const char* name; const char* target; bool targetExists; const char* status; };
    const Case cases[] = {
        {"no such folder", "/missing/t.sqlite", false, "Error Saving Database - Please check folder access rights."},
        {"a row the copy refuses", "/t.sqlite", true,
         "Error Importing Table \"t\": DB Error: CHECK constraint failed: a > 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // a row that breaks the table's CHECK, made while checks were off
        DbWindow k("switch_failed", "CREATE TABLE t(a INTEGER CHECK (a > 0)); INSERT INTO t VALUES (1);"
                                    "PRAGMA ignore_check_constraints = 1; INSERT INTO t VALUES (-1);");
        const QString own = k.file, target = k.folder + c.target;
        QByteArray before;
        if (c.targetExists) {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("kept as it was");
            before = "kept as it was";
        }
        k.w->SelectTable("t", "");
        k.run("SELECT a FROM t ORDER BY a");
        const int nodes = treeNodes(k);
        k.chosenFile = target;
        k.w->mmnuDBCreateNewContaining->trigger();
        EXPECT_EQ(k.status(), c.status);
        EXPECT_EQ(k.w->SqlFile(), own);
        EXPECT_EQ(k.w->Connection()->FileName(), own);
        EXPECT_EQ(treeNodes(k), nodes);
        EXPECT_EQ(k.w->curTable, "t");
        EXPECT_EQ(k.row(1).first(), "-1");
        EXPECT_EQ(QFileInfo::exists(target), c.targetExists);
        if (c.targetExists) {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), before);
        }
        // nothing half-made is left beside it
        EXPECT_EQ(QDir(k.folder).entryList(QDir::Files | QDir::Hidden).filter(".t.sqlite"), QStringList());
        // the window still works on its own file
        k.run("CREATE TABLE marker(x)");
        EXPECT_EQ(k.read("SELECT count(*) FROM sqlite_master WHERE name = 'marker'"), "1\r\n");
    }
}

TEST(WindowFileSwitch, TheOwnerFollowsTheWindowToItsNewFile)
{
    DesignerCancels designer;
    struct Case { const char* name; std::function<void(TfrmKvdMain*)> Move; };
    const Case cases[] = {
        {"Save As", [](TfrmKvdMain* w) { w->mmnuDBSaveAsClick(); }},
        {"a new empty database", [](TfrmKvdMain* w) { w->mmnuDBCreateNewEmpty->trigger(); }},
        {"containing the selected Table",
         [](TfrmKvdMain* w) {
             w->SelectTable("Artist", "");
             w->mmnuDBCreateNewContaining->trigger();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString chinook = ChinookCopy("switch_owner");
        const QString moved = QFileInfo(chinook).absolutePath() + "/moved.sqlite";
        projecttest::Program p({chinook});
        projecttest::Responder r;
        p.o->openDB(chinook);
        QPointer<TfrmKvdMain> w = p.o->DBWindowOf(chinook);
        ASSERT_TRUE(w);
        r.answers << MessgAnswer::Accept(moved);
        c.Move(w);
        ASSERT_EQ(w->SqlFile(), moved);
        EXPECT_EQ(p.o->DBWindowOf(moved), w.data());
        EXPECT_EQ(p.o->DBWindowOf(chinook), nullptr);
        // the old file opens a window of its own, and what is typed there lands in it
        p.o->openDB(chinook);
        TfrmKvdMain* old = p.o->DBWindowOf(chinook);
        ASSERT_TRUE(old);
        EXPECT_NE(old, w.data());
        EXPECT_EQ(p.o->DBWindowCount(), 2);
        old->memQry->SetText("CREATE TABLE marker(x)");
        QTest::mouseClick(old->btnQry, Qt::LeftButton);
        EXPECT_EQ(old->lblStatus->text(), "Query Success.");
        EXPECT_EQ(readFile(chinook, "SELECT count(*) FROM sqlite_master WHERE name = 'marker'"), "1\r\n");
        EXPECT_EQ(readFile(moved, "SELECT count(*) FROM sqlite_master WHERE name = 'marker'"), "0\r\n");
    }
}

TEST(WindowFileSwitch, OpeningAnotherFileEmptiesWhatShowsTheOldOne)
{
    DesignerCancels designer;
    auto k = DbWindow::Chinook("switch_empties");
    k->w->SelectTable("Track", "");
    k->w->PageControl1->setCurrentWidget(k->w->tsEdit);
    k->run("SELECT Name FROM Artist WHERE ArtistId = 1");
    ASSERT_EQ(k->row(1).first(), "AC/DC");
    auto anyText = [](const TStringGrid& g) {
        for (int r = 0; r < g.RowCount(); ++r)
            for (int c = 0; c < g.ColCount(); ++c)
                if (!g.Cells(c, r).isEmpty()) return true;
        return false;
    };
    ASSERT_TRUE(anyText(*k->w->sgIndices));
    ASSERT_TRUE(anyText(*k->w->sgEditor));
    k->chosenFile = k->folder + "/empty.sqlite";
    k->w->mmnuDBCreateNewEmpty->trigger();
    EXPECT_EQ(k->status(), "New Database Opened.");
    EXPECT_FALSE(anyText(*k->w->sgResults));
    EXPECT_FALSE(anyText(*k->w->sgEditor));
    EXPECT_FALSE(anyText(*k->w->sgIndices));
    for (int r = 1; r < k->w->sgFields->RowCount(); ++r)
        for (int c = 0; c < k->w->sgFields->ColCount(); ++c) EXPECT_EQ(k->w->sgFields->Cells(c, r), "");
    EXPECT_TRUE(k->w->EditTrack().cur.Table.isEmpty());
    EXPECT_FALSE(k->w->mnuResultsMakeView1->isEnabled());
}

// A switch to another file while the window's connection is inside a transaction asks first,
// naming the file; No keeps the file, its transaction and its row and opens nothing; Yes rolls
// the transaction back and opens the new file.
TEST(WindowFileSwitch, AnOpenTransactionIsAskedAboutBeforeTheSwitch)
{
    auto k = DbWindow::Chinook("switch_uncommitted");
    const QString chinook = k->file;
    k->run("BEGIN; INSERT INTO Genre(Name) VALUES ('unsaved work');");
    ASSERT_TRUE(ConnectionInTransaction(k->w->Connection())) << k->status().toStdString();
    auto questions = [&] {
        QStringList l;
        for (const MessgPrompt& p : k->prompts)
            if (p.routine == "AskYesNo") l << p.header + ": " + p.message;
        return l;
    };
    const QString question = "Uncommitted Changes: Uncommitted changes in: Chinook_Sqlite.sqlite. Close and roll them back?";

    const QString kept = k->folder + "/kept.sqlite";
    k->prompts.clear();
    k->answers = {MessgAnswer::No()};
    k->chosenFile = kept;
    MenuItemOf(k->w->mmnuDatabase, "Save Database As...")->trigger();
    EXPECT_EQ(questions(), QStringList({question}));
    EXPECT_EQ(k->status(), "Success: the copy was written to \"" + kept + "\"; the window stays on its file.");
    EXPECT_EQ(readFile(kept, "SELECT count(*) FROM Genre"), readFile(chinook, "SELECT count(*) FROM Genre"));
    EXPECT_EQ(k->w->SqlFile(), chinook);
    EXPECT_EQ(k->w->Connection()->FileName(), chinook);
    EXPECT_TRUE(ConnectionInTransaction(k->w->Connection()));
    k->run("SELECT count(*) FROM Genre WHERE Name = 'unsaved work'");
    EXPECT_EQ(k->row(1).first(), "1");

    const QString moved = k->folder + "/moved.sqlite";
    k->prompts.clear();
    k->answers = {MessgAnswer::Yes()};
    k->chosenFile = moved;
    k->w->mmnuDBSaveAsClick();
    EXPECT_EQ(questions(), QStringList({question}));
    EXPECT_EQ(k->status(), "New Database Saved and Opened.");
    EXPECT_EQ(k->w->SqlFile(), moved);
    EXPECT_EQ(k->w->Connection()->FileName(), moved);
    EXPECT_FALSE(ConnectionInTransaction(k->w->Connection()));
    for (const QString& f : {chinook, kept, moved})
        EXPECT_EQ(readFile(f, "SELECT count(*) FROM Genre WHERE Name = 'unsaved work'"), "0\r\n") << f.toStdString();
    EXPECT_EQ(readFile(chinook, "PRAGMA integrity_check"), "ok\r\n");
}

// At the window's default size a status longer than the line shows whole: the line wraps (inside a
// word longer than the line) and the tool row grows for it by lines of the status font, back to its
// height for a short one. The program's own refusals are red.
TEST(WindowFileSwitch, LongStatusTextsShowWholeAndRefusalsAreRed)
{
    auto k = DbWindow::Chinook("status_whole");
    TfrmKvdMain& w = *k->w;
    QCoreApplication::processEvents();
    ASSERT_EQ(w.Panel17->height(), 81);
    const int editor = w.memQry->height();
    auto expectShown = [&](const char* What, bool Red) {
        QCoreApplication::processEvents();
        TStatusLabel* l = w.lblStatus;
        EXPECT_LE(l->heightForWidth(l->width()), l->height()) << What;
        EXPECT_EQ(l->visibleRegion().boundingRect(), l->rect()) << What << ": cut by the tool row";
        EXPECT_TRUE(l->ShownWhole()) << What;
        EXPECT_EQ(l->ShownLines().join(QString()), l->text()) << What;
        for (const QString& line : l->ShownLines())
            EXPECT_LE(l->fontMetrics().horizontalAdvance(line.trimmed()), l->contentsRect().width()) << What;
        EXPECT_EQ(l->toolTip(), "") << What;
        // one line in a line box of 24 pixels (or the font's line), each further line one line more
        const int lines = l->LineCount(l->width());
        EXPECT_EQ(l->height(), std::max(24, l->LineHeight()) + (lines - 1) * l->LineHeight()) << What;
        EXPECT_EQ(w.Panel17->height(), std::max(81, l->y() + l->height() + 3)) << What;
        EXPECT_GE(w.Panel17->height(), 81) << What;
        EXPECT_EQ(w.memQry->height() + w.Panel17->height(), editor + 81) << What;
        EXPECT_EQ(l->palette().color(QPalette::Window) == ColorToQColor(0xCECEFF), Red) << What;
        EXPECT_GE(ContrastRatio(l->palette().color(QPalette::WindowText), l->palette().color(QPalette::Window)), 4.5)
            << What;
    };

    // Save As answered No inside a transaction: the copy is written, the window stays
    k->run("BEGIN; INSERT INTO Genre(Name) VALUES ('open');");
    const QString kept = k->folder + "/a-folder-for-the-copies-of-this-database/kept-copy-of-chinook.sqlite";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(kept).path()));
    k->answers = {MessgAnswer::No()};
    k->chosenFile = kept;
    MenuItemOf(w.mmnuDatabase, "Save Database As...")->trigger();
    ASSERT_EQ(k->status(), "Success: the copy was written to \"" + kept + "\"; the window stays on its file.");
    ASSERT_GT(w.lblStatus->fontMetrics().horizontalAdvance(k->status()), w.lblStatus->width()) << "not a long text";
    expectShown("Save As", false);
    // a name with no blank in it, longer than the line, is broken at the line's end
    const QString word =
        k->folder + "/a_very_long_name_without_any_blanks_that_cannot_break_anywhere_but_at_the_lines_end_here.db";
    k->answers = {MessgAnswer::No()};
    k->chosenFile = word;
    MenuItemOf(w.mmnuDatabase, "Save Database As...")->trigger();
    ASSERT_EQ(k->status(), "Success: the copy was written to \"" + word + "\"; the window stays on its file.");
    ASSERT_GT(w.lblStatus->fontMetrics().horizontalAdvance(word), w.lblStatus->width()) << "not a long word";
    expectShown("a long word", false);
    // past the row's five lines: five shown, the last one ending in an ellipsis, the whole in the tip
    QString deep = k->folder;
    for (int i = 0; i < 4; ++i) deep += "/" + QString(120, QChar(u'a' + i));
    ASSERT_TRUE(QDir().mkpath(deep));
    deep += "/copy.db";
    k->answers = {MessgAnswer::No()};
    k->chosenFile = deep;
    MenuItemOf(w.mmnuDatabase, "Save Database As...")->trigger();
    QCoreApplication::processEvents();
    const QString tooLong = "Success: the copy was written to \"" + deep + "\"; the window stays on its file.";
    ASSERT_EQ(k->status(), tooLong);
    ASSERT_GT(w.lblStatus->LineCount(w.lblStatus->width()), 5);
    EXPECT_FALSE(w.lblStatus->ShownWhole());
    EXPECT_EQ(w.lblStatus->ShownLines().size(), 5);
    EXPECT_TRUE(w.lblStatus->ShownLines().last().endsWith(QChar(0x2026)));
    EXPECT_EQ(w.lblStatus->toolTip(), tooLong);
    EXPECT_EQ(w.lblStatus->height(), std::max(24, w.lblStatus->LineHeight()) + 4 * w.lblStatus->LineHeight());
    EXPECT_EQ(w.lblStatus->visibleRegion().boundingRect(), w.lblStatus->rect());
    k->run("ROLLBACK;");

    // the attach refusal of the window's own file
    k->chosenFile = k->file;
    MenuItemOf(w.mmnuDatabase, "Attach from Database File...")->trigger();
    ASSERT_EQ(k->status(), "Error attaching Database: " + k->file + " is this window's own database");
    expectShown("attach", true);

    // a short text takes one line again
    k->run("SELECT 1");
    QCoreApplication::processEvents();
    EXPECT_EQ(w.Panel17->height(), 81);
    EXPECT_EQ(w.memQry->height(), editor);

    // the program's refusals: an export onto the open file, a number SQLite would not keep
    k->chosenFile = k->file;
    k->lastAnswer = MessgAnswer::Yes();
    w.mmnuDatabaseFileExport1->trigger();
    ASSERT_EQ(k->status(), "Export failed: Error - The target file belongs to an open database");
    expectShown("export", true);
    const TfrmKvdMain::TPragmaRowControls* id = nullptr;
    for (int i = 0; i < w.PragmaRows().size(); ++i)
        if (w.PragmaRows()[i].sName == "application_id") id = &w.PragmaControls()[i];
    ASSERT_TRUE(id);
    w.PageControl1->setCurrentWidget(w.tsPragma);
    id->xCbVal->lineEdit()->setText("4294967295");
    QTest::mouseClick(id->xBtnUpdate, Qt::LeftButton);
    ASSERT_EQ(k->status(), "Error: pragma application_id takes a whole number from -2147483648 to 2147483647, not "
                           "4294967295");
    expectShown("pragma", true);
    EXPECT_EQ(k->read("PRAGMA application_id").trimmed(), "0");
}
