// The database window's import command with fake import slots: the file dialog, the route by
// size and Tag, the statuses, and the commands enabled while the slots are filled.
#include "DbWindowFixture.h"
#include "KvdToolHooks.h"

#include <QFile>
#include <QMenu>

namespace {
// Checks how the import command chooses between two hooks, one that gets the file's text for a
// sheet and one that gets only its path. The fake fills both hooks and logs each call as one
// string, so route, table name and size are compared together. The choice follows from the control
// used and from the file, and the outcome is read from the status line. The window brings its
// controls in line with the hooks when it is built or its menu opens, so the fake is made first
// where the commands must work.
struct FakeImports {
    QStringList calls;
    bool result = true;
    FakeImports()
    {
        KvdToolHooks().EditCSVList = [this](TSQLite3Database&, QString& Text, QString& Name, QString& e, const QString&,
                                            bool FromResults) {
            calls << QString("sheet %1 %2 %3").arg(Name).arg(Text.size()).arg(FromResults);
            if (!result) e = "User aborted Importing";
            return result;
        };
        KvdToolHooks().ImportFromFile = [this](TSQLite3Database&, const QString& File, QString& Name, QString& e) {
            calls << "file " + Name + " " + QFileInfo(File).fileName();
            if (!result) e = "User aborted Importing";
            return result;
        };
    }
    // Both slots hold this object's address, so they have to be emptied before it goes.
    ~FakeImports() { KvdToolHooks() = TKvdToolHooks(); }
};

// Fills the file to exactly Size bytes by repeating a five-byte row and cutting the rest. 6291455
// is 5 * 1258291 and ends on a whole row, while 6291456 ends with a lone "1".
QString WriteFile(const QString& Folder, const QString& Name, qint64 Size, qint64 BadAt = -1)
{
    QByteArray b("a,b\r\n");
    while (b.size() < Size) b += "1,2\r\n";
    b.truncate(Size);
    // 0xE9 followed by an ASCII byte is not valid UTF-8. At 500000, a multiple of five, it
    // replaces the "1" that starts a row.
    if (BadAt >= 0) b[BadAt] = char(0xE9);
    const QString f = Folder + "/" + Name;
    QFile out(f);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(b);
    return f;
}

TDBObjRec mainNode()
{
    TDBObjRec r;
    r.NodeKind = 0;
    r.dbObjKind = okTable;
    r.sName = "main";
    r.sDataBase = "main";
    return r;
}
}  // namespace

TEST(ImportCommand, RouteBySizeAndTag)
{
    FakeImports fake;
    DbWindow x("import_route", "CREATE TABLE t(a);");
    TfrmKvdMain& w = *x.w;
    // The two sizes lie on either side of 6 * 1024 * 1024 = 6291456: one byte less still goes to
    // the sheet, the full amount goes to the file import.
    const QString small = WriteFile(x.folder, "Small.csv", 6291455);
    const QString big = WriteFile(x.folder, "Big.csv", 6291456);
    const QString bad = WriteFile(x.folder, "Bad Bytes.txt", 1048576, 500000);
    struct Case {
        QObject* sender;
        QString file;
        QString call;
    };
    const Case cases[] = {
        {w.btnCSVFullImport, small, "sheet small 6291455 0"},
        {w.btnCSVFullImport, big, "file big Big.csv"},
        {w.btnFileFullImport, small, "file small Small.csv"},
        {w.mmnuTableCreateFromImport1, bad, "file badbytes Bad Bytes.txt"},
        {w.mmnuTableCreateFromImportLarge1, small, "file small Small.csv"},
    };
    for (const Case& c : cases) {
        fake.calls.clear();
        x.chosenFile = c.file;
        // Buttons are clicked and menu items triggered, so each case goes through its control's
        // own connection to the command.
        if (auto* b = qobject_cast<QPushButton*>(c.sender)) {
            ASSERT_TRUE(b->isEnabled());
            QTest::mouseClick(b, Qt::LeftButton);
        } else {
            auto* m = qobject_cast<TMenuItem*>(c.sender);
            ASSERT_TRUE(m->isEnabled());
            m->trigger();
        }
        EXPECT_EQ(fake.calls, QStringList{c.call}) << c.file.toStdString();
    }
    EXPECT_EQ(x.status(), "Success: Imported Table \"small\".");
    EXPECT_EQ(x.prompts.last().header, "Find CSV data file...");

    // the schema menu's items carry the command with their Tags
    w.BuildDatabaseMenu(mainNode());
    fake.calls.clear();
    for (const char* item : {"from data in small file ( < 5MB )...", "from data in large file..."}) {
        TMenuItem* m = MenuItemOf(w.puDB, item);
        ASSERT_TRUE(m && m->isEnabled()) << item;
        m->trigger();
    }
    EXPECT_EQ(fake.calls, QStringList({"sheet small 6291455 0", "file small Small.csv"}));

    fake.result = false;
    QTest::mouseClick(w.btnFileFullImport, Qt::LeftButton);
    EXPECT_EQ(x.status(), "Error Importing data - User aborted Importing");
    x.chosenFile.clear();
    QTest::mouseClick(w.btnFileFullImport, Qt::LeftButton);
    EXPECT_EQ(x.status(), "Importing Cancelled. Ready.");
    // The fake would still fail with its own text, so this different status shows that the missing
    // file is noticed before a slot's answer counts.
    x.chosenFile = x.folder + "/missing.csv";
    QTest::mouseClick(w.btnFileFullImport, Qt::LeftButton);
    EXPECT_EQ(x.status(), "Error reading Import data - Please ensure the file is accessible...");
}

TEST(ImportCommand, DisabledWhileTheSlotsAreEmpty)
{
    DbWindow x("import_disabled", "CREATE TABLE t(a);");
    TfrmKvdMain& w = *x.w;
    EXPECT_FALSE(w.btnCSVFullImport->isEnabled());
    EXPECT_FALSE(w.btnFileFullImport->isEnabled());
    EXPECT_EQ(w.btnCSVFullImport->toolTip(), "Adjust and Import data File into new SQLite Table  (Only <5MB files)");
    EXPECT_EQ(w.btnFileFullImport->toolTip(), "Import raw table data into new SQLite Table (Any size)");
    EXPECT_EQ(w.mmnuTableCreateFromImport1->Tag(), 0);
    EXPECT_EQ(w.mmnuTableCreateFromImportLarge1->Tag(), 1);
    EXPECT_FALSE(w.mmnuTableCreateFromImport1->isEnabled());
    EXPECT_FALSE(w.mmnuTableCreateFromImportLarge1->isEnabled());
    w.BuildDatabaseMenu(mainNode());
    for (const char* item : {"from Clipboard...", "from data in small file ( < 5MB )...", "from data in large file..."})
        EXPECT_FALSE(MenuItemOf(w.puDB, item)->isEnabled()) << item;
    // filled slots reach the items the next time the menu opens
    FakeImports fake;
    // The signal is sent by hand, without showing the menu, and it refreshes the window's buttons
    // as well as the items.
    emit w.mmnuDatabase->SubMenu()->aboutToShow();
    EXPECT_TRUE(w.btnCSVFullImport->isEnabled());
    EXPECT_TRUE(w.mmnuTableCreateFromImportLarge1->isEnabled());
    w.BuildDatabaseMenu(mainNode());
    EXPECT_TRUE(MenuItemOf(w.puDB, "from Clipboard...")->isEnabled());
}
