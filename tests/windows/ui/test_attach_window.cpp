// Attaching databases and loading extensions from a database window's menus.
#include "DbWindowFixture.h"
#include "StdTools.h"
#include "TMenuItem.h"

#include <QTreeWidget>
#include <unistd.h>

namespace {
// Searches depth first: an item is compared before its own children, so when two items share a
// caption the first in menu order wins. A null Root or an unknown caption gives nullptr, which
// click reports as a failure.
TMenuItem* itemIn(TMenuItem* Root, const QString& Caption)
{
    for (int i = 0; Root && i < Root->Count(); ++i) {
        TMenuItem* m = Root->Items(i);
        if (m->Caption() == Caption) return m;
        if (TMenuItem* c = itemIn(m, Caption)) return c;
    }
    return nullptr;
}

// A click as a user gives it: nothing on a disabled item.
void click(TMenuItem* Root, const QString& Caption)
{
    TMenuItem* m = itemIn(Root, Caption);
    // ASSERT_TRUE returns from this helper alone. The calling test records the failure and runs
    // on, so its later checks still execute.
    ASSERT_TRUE(m) << Caption.toStdString();
    if (m->isEnabled()) m->trigger();
}

// Gives the schema names in SQLite's own order, main first and then the attachments as they were
// made. temp is left out because SQLite lists it once the connection has used it, which would
// upset the exact comparisons below.
QStringList schemas(DbWindow& K)
{
    TStringList l;
    K.w->Connection()->QuerySingleColumn(l, "SELECT name FROM pragma_database_list WHERE name != 'temp'", 0, false);
    return l.ToQStringList();
}

// Looks through all levels of the tree for a node whose text contains Text. It is a substring
// match, so a longer name holding Text would count too.
bool treeShows(DbWindow& K, const QString& Text)
{
    return !K.w->vtsDB->findItems(Text, Qt::MatchContains | Qt::MatchRecursive).isEmpty();
}

// SQLite writes nothing to a new file until something is stored, so a table is created to make it
// a real database. IF NOT EXISTS lets the helper run on a file that already has it.
void makeDB(const QString& File)
{
    TSQLite3Database db;
    ASSERT_TRUE(db.Open(File, 0, false, false, false));
    RawExec(db, "CREATE TABLE IF NOT EXISTS s(a);");
}
}  // namespace

// Walks one window through attach, refusal, renaming, detach and the two fileless kinds. Each
// block builds on the schemas the one before it left behind, so the order of the blocks matters.
TEST(AttachWindow, AttachFromTheDialogAndTheDatabaseNode)
{
    DbWindow k("attachdialog", "CREATE TABLE t(a);");
    // The apostrophe is deliberate: inside an SQL string literal it has to be doubled, so an
    // ATTACH built by plain pasting would fail on this path.
    const QString obrien = k.folder + "/O'Brien.db";
    makeDB(obrien);
    k.chosenFile = obrien;
    QStringList defaults, messages;
    // This responder just records what each name prompt proposed and said; the names themselves
    // come from the k.inputs queue.
    k.respond = [&](const MessgPrompt& p) {
        if (p.routine == "InputText") {
            defaults << p.defaultText;
            messages << p.message;
        }
        return MessgAnswer();
    };
    k.inputs << "DB2";
    // Puts a failure text in the status first, so the success text expected below must have been
    // written by this attach.
    k.w->SetStatus("Error attaching Database: an earlier failure");
    click(k.w->mmnuDatabase, "Attach from Database File...");
    EXPECT_EQ(k.status(), "Success attaching O'Brien.db as DB2");
    EXPECT_EQ(defaults, QStringList({"DB2"}));
    EXPECT_EQ(schemas(k), QStringList({"main", "DB2"}));
    EXPECT_TRUE(treeShows(k, "DB2"));
    // Attaching must leave the window on its own main file rather than switch it to the new one.
    EXPECT_EQ(k.w->Connection()->FileName(), k.file);

    // the same file again, from the database node: refused before the name is asked
    TDBObjRec rec;
    rec.sDataBase = "main";
    TMenuItem* node = k.w->BuildDatabaseMenu(rec);
    click(node, "Attach another Database...");
    EXPECT_EQ(k.status(), "Error attaching Database: " + obrien + " is already attached as DB2");
    // Still one recorded prompt, the one from the first attach, which shows the refusal came
    // before any name was asked.
    EXPECT_EQ(defaults.size(), 1);
    // another file; a typed name in use asks again
    const QString second = k.folder + "/second.db";
    makeDB(second);
    k.chosenFile = second;
    k.inputs << "db2" << "DB3";
    click(node, "Attach another Database...");
    // One prompt from the first attach plus two here makes 3. The assert stops the test before
    // defaults[1], messages[2] and defaults[2] are read from lists that are too short.
    ASSERT_EQ(defaults.size(), 3);
    // With DB2 taken the first proposal is DB3. The typed db2 clashes with DB2 because SQLite
    // schema names ignore case, and the next proposal is built from the typed text: db2 gives db3,
    // in lower case.
    EXPECT_EQ(defaults[1], "DB3");
    EXPECT_EQ(messages[2], "Identifier for the attached Database:\n(Identifier \"db2\" already exists, please use another)");
    EXPECT_EQ(defaults[2], "db3");
    EXPECT_EQ(schemas(k), QStringList({"main", "DB2", "DB3"}));
    EXPECT_EQ(k.w->AttachedFiles().ToQStringList(), QStringList({obrien, second}));
    TStringList saved;
    // The same list is also stored under a key made from the window's file id, in the order the
    // files were attached.
    LoadDataSet(saved, "FILES_" + k.w->FileID());
    EXPECT_EQ(saved.ToQStringList(), QStringList({obrien, second}));

    // the attached menu lists both; a detach through it rebuilds it
    TMenuItem* attached = k.w->mmnuDatabaseAttached1;
    ASSERT_TRUE(attached);
    EXPECT_TRUE(attached->isEnabled());
    EXPECT_EQ(attached->Count(), 2);
    // The top item is kept while its children change: each click looks its caption up afresh, so
    // no pointer to a child outlives a rebuild.
    click(attached, "Detach Database DB3");
    click(attached, "Detach Database DB2");
    EXPECT_EQ(schemas(k), QStringList({"main"}));
    EXPECT_FALSE(k.w->mmnuDatabaseAttached1->isEnabled());

    // a cancelled prompt attaches nothing
    click(k.w->mmnuDatabase, "Attach In-Memory Database");
    // DB2, db2 and DB3 have all been used, so k.inputs is empty and the name prompt gets no name.
    EXPECT_EQ(schemas(k), QStringList({"main"}));
    k.inputs << "mem" << "scratch";
    click(k.w->mmnuDatabase, "Attach In-Memory Database");
    EXPECT_EQ(k.status(), "Success attaching :memory: as mem");
    click(k.w->mmnuDatabase, "Attach Temporary Database");
    EXPECT_EQ(k.status(), "Success attaching a temporary database as scratch");
    // the rule colours it as a success
    EXPECT_EQ(k.w->lblStatus->palette().color(QPalette::Window), QColor(221, 255, 221));
}

// The window's own file is not attached (it would lock against itself); a statement that fails
// inside the user's transaction rolls nothing back and the status says the transaction is open.
TEST(AttachWindow, OwnFileRefusedAndAFailureKeepsTheTransaction)
{
    auto k = DbWindow::Chinook("attachown");
    k->chosenFile = k->file;
    // Left in the queue as a probe: a name prompt would take it out, so finding it there
    // afterwards proves that none was shown.
    k->inputs << "again";
    click(k->w->mmnuDatabase, "Attach from Database File...");
    EXPECT_EQ(k->status(), "Error attaching Database: " + k->file + " is this window's own database");
    EXPECT_EQ(schemas(*k), QStringList({"main"}));
    EXPECT_EQ(k->inputs, QStringList({"again"}));   // refused before the name is asked
    // a hard link to it is the same file
    const QString hard = k->folder + "/A-hard.db";
    // A hard link has a path of its own but shares the file's inode, so comparing paths, even
    // resolved ones, would not recognise it. encodeName gives the bytes the file system call
    // needs.
    ASSERT_EQ(::link(QFile::encodeName(k->file).constData(), QFile::encodeName(hard).constData()), 0);
    k->chosenFile = hard;
    click(k->w->mmnuDatabase, "Attach from Database File...");
    EXPECT_EQ(k->status(), "Error attaching Database: " + hard + " is this window's own database");
    EXPECT_EQ(schemas(*k), QStringList({"main"}));
    EXPECT_EQ(k->inputs, QStringList({"again"}));

    // The BEGIN has no COMMIT in the same run, so the transaction stays open across the next
    // calls.
    k->run("BEGIN; INSERT INTO Genre(Name) VALUES ('kept');");
    k->run("INSERT INTO NoSuchTable VALUES (1);");
    EXPECT_EQ(k->status(), "Error: DB Error: no such table: NoSuchTable - the transaction is still open");
    k->run("COMMIT;");
    // Counts 1 if the insert outlived the failed statement; a rollback on the error would have
    // left 0 for the COMMIT to keep.
    EXPECT_EQ(k->read("SELECT count(*) FROM Genre WHERE Name = 'kept'").trimmed(), "1");
    // outside a transaction the error says no more
    k->run("INSERT INTO NoSuchTable VALUES (1);");
    EXPECT_EQ(k->status(), "Error: DB Error: no such table: NoSuchTable");
    EXPECT_EQ(k->read("PRAGMA integrity_check").trimmed(), "ok");
}

TEST(AttachWindow, ListedFileAndTheLimit)
{
    DbWindow k("attachlisted", "CREATE TABLE t(a);");
    const QString sales = k.folder + "/sales.db";
    makeDB(sales);
    makeDB(k.folder + "/other.db");
    k.chosenFile = sales;
    k.inputs << "DB2";
    click(k.w->mmnuDatabase, "Attach from Database File...");
    // Built after the attach, so that sales.db is in the list. other.db has not gone through the
    // window yet, hence the single entry asserted below.
    k.w->BuildRecentFilesMenu();
    // attached already: the listed item refuses it, naming its schema
    TMenuItem* recent = k.w->mmnuDatabaseReopen1;
    ASSERT_EQ(recent->Count(), 1);
    click(recent, "Attach to the current Database...");
    EXPECT_EQ(k.status(), "Error attaching Database: " + sales + " is already attached as DB2");
    EXPECT_EQ(schemas(k), QStringList({"main", "DB2"}));
    ASSERT_TRUE(k.w->Connection()->Execute("DETACH DB2"));
    // Both statements go straight to the connection, past the window's commands. They free
    // sales.db for another attach and occupy the schema name sales with a different file.
    ASSERT_TRUE(k.w->Connection()->Execute("ATTACH '" + k.folder + "/other.db' AS sales"));
    QString proposed;
    k.respond = [&](const MessgPrompt& p) {
        if (p.routine == "InputText") proposed = p.defaultText;
        return p.routine == "InputText" ? MessgAnswer::Yes() : MessgAnswer();
    };
    EXPECT_EQ(recent->Items(0)->Caption(), sales);
    click(recent, "Attach to the current Database...");
    // The name comes from the file, sales.db giving sales; as that is in use, a number is added
    // and sales2 is proposed. Yes in the responder takes the proposal as it stands.
    EXPECT_EQ(proposed, "sales2");
    EXPECT_TRUE(schemas(k).contains("sales2"));
    EXPECT_TRUE(k.shown("ShowNotice"));
    EXPECT_EQ(k.prompts.last().header, "Attach File Success");
    EXPECT_EQ(k.prompts.last().message, "Attached sales.db as DB \"sales2\".");

    // up to ten attachments
    k.respond = [](const MessgPrompt& p) { return p.routine == "InputText" ? MessgAnswer::Yes() : MessgAnswer(); };
    // 11 means main plus ten attachments. The loop starts at 3 (main, sales, sales2) and runs
    // eight times; the assert inside ends it if an attach adds nothing, which would otherwise loop
    // forever.
    while (schemas(k).size() < 11) {
        const int before = int(schemas(k).size());
        click(k.w->mmnuDatabase, "Attach In-Memory Database");
        ASSERT_EQ(schemas(k).size(), before + 1);
    }
    click(k.w->mmnuDatabase, "Attach Temporary Database");
    EXPECT_EQ(k.status(), "Error attaching Database: DB Error: too many attached databases - max 10");
}

TEST(AttachWindow, ExtensionsLoadOrShowTheirSQL)
{
    DbWindow k("attachext", "CREATE TABLE t(a);");
    const QString ext = QStringLiteral(LODESTAFF_EXT_HELLO);
    k.chosenFile = ext;
    // With no extension loaded yet the recent list is hidden; the first successful load makes it
    // visible further down.
    EXPECT_FALSE(k.w->mmnuDatabaseExtensionRecent1->isVisible());
    click(k.w->mmnuDatabase, "Load an external Extension...");
    EXPECT_EQ(k.status(), "Success loading extension " + ext);
    k.run("SELECT ext_hello() AS h");
    // The function exists only if the library was loaded into the same connection that runs the
    // window's queries.
    EXPECT_EQ(k.row(1).first(), "hello");
    // Loads the same library again: the list, its stored copy and the menu must each still hold
    // one entry.
    click(k.w->mmnuDatabase, "Load an external Extension...");
    EXPECT_EQ(k.w->Extensions().ToQStringList(), QStringList({ext}));
    TStringList saved;
    LoadDataSet(saved, "DBEXT_" + k.w->FileID());
    EXPECT_EQ(saved.ToQStringList(), QStringList({ext}));
    EXPECT_TRUE(k.w->mmnuDatabaseExtensionRecent1->isVisible());
    EXPECT_EQ(k.w->mmnuDatabaseExtensionRecent1->Count(), 1);

    click(k.w->mmnuDatabase, "Show Load Extension SQL");
    const QString sql = "-- Extension loading through SQL is off: Database > Loadable Extensions > Load an external "
                        "Extension... loads it\r\nSELECT load_extension('" + ext + "');";
    EXPECT_EQ(k.w->memQry->Text(), sql);
    // Two characters before the end is just ahead of the closing bracket and semicolon.
    EXPECT_EQ(k.w->memQry->CaretPos(), sql.size() - 2);
    // Replaces the text so that the next check cannot pass on what the first command left there.
    k.w->memQry->SetText("before");
    click(k.w->mmnuDatabaseExtensionRecent1, "Show SQL to Load this Extension");
    EXPECT_EQ(k.w->memQry->Text(), sql);

    const QString text = k.folder + "/notes.txt";
    {
        // The inner block ends the QFile's life, which flushes and closes it before the load reads
        // it.
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a library\n");
    }
    k.chosenFile = text;
    click(k.w->mmnuDatabase, "Load an external Extension...");
    EXPECT_TRUE(k.status().startsWith("Extension load error: ")) << k.status().toStdString();
    // The reason after the prefix is the system loader's wording and differs between platforms, so
    // the test asks just that there is one.
    EXPECT_GT(k.status().size(), QString("Extension load error: ").size());
    k.chosenFile = k.folder + "/missing.so";
    click(k.w->mmnuDatabase, "Load an external Extension...");
    // A missing file gets its own message, unlike the text file above, which exists and fails in
    // the loader. Neither failure may add to the extension list.
    EXPECT_EQ(k.status(), "Load error - Invalid File: " + k.chosenFile);
    EXPECT_EQ(k.w->Extensions().Count(), 1);
}
