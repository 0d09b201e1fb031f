// Attached databases and extensions: name proposals, statements and the generated menus.
#include "KvdAttachRules.h"
#include "StdSQLite3.h"
#include "StdSQLite3Schema.h"

#include <gtest/gtest.h>
#include <QFileInfo>
#include <unistd.h>

#include "SQLiteTestUtil.h"

using namespace KvdAttachRules;

namespace {
// Looks for an exact, case-sensitive caption and takes the first match, without descending into
// submenus. The pointer leads into Specs itself, so it holds only while that list lives unchanged.
// Null means no such item, which some tests here expect.
const TMenuSpec* find(const TMenuSpecs& Specs, const QString& Caption)
{
    for (const TMenuSpec& s : Specs)
        if (s.Caption == Caption) return &s;
    return nullptr;
}

// A missing caption is reported and then yields an empty string, so the comparison in the caller
// fails too instead of crashing. EXPECT is needed here, since the ASSERT macros work only in
// functions that return void.
QString hint(const TMenuSpec& Parent, const QString& Caption)
{
    const TMenuSpec* s = find(Parent.Items, Caption);
    EXPECT_TRUE(s) << Caption.toStdString();
    return s ? s->Hint : QString();
}
}  // namespace

TEST(AttachRules, NameProposals)
{
    // The listing has one database per row as number, name and file, parted by CR LF. The file can
    // be empty, as for temp.
    const QString listed = "0,main,/d/a.db\r\n1,temp,\r\n2,DB2,/d/b.db";
    EXPECT_EQ(ProposeDBName(listed), "DB3");
    // DB3 occurs here only inside a file path, not as a database name, and DB4 is still the
    // expected proposal.
    EXPECT_EQ(ProposeDBName("0,main,/d/a.db\r\n2,DB2,/d/b.db\r\n3,aux,/d/DB3/x.db"), "DB4");
    EXPECT_EQ(ProposeDBName("0,main,/d/a.db"), "DB2");
    // The name comes from the file name without its extension. A taken name gets a number from 2
    // upwards: sales is in use, so sales2; with sales2 in use as well, sales3.
    EXPECT_EQ(ProposeListedName("/d/sales.db", "0,main,/d/a.db\r\n2,sales,/e/s.db"), "sales2");
    EXPECT_EQ(ProposeListedName("/d/sales.db", "2,sales,/e/s.db\r\n3,sales2,/f/t.db"), "sales3");
    // Blanks and hyphens are dropped, so "my sales-2023" becomes mysales2023, a name that needs no
    // quotes.
    EXPECT_EQ(ProposeListedName("/d/my sales-2023.db", "0,main,/d/a.db"), "mysales2023");
    // Names match without regard to case, but only as a whole: AUX finds aux, while its beginning
    // "au" does not.
    EXPECT_TRUE(NameInUse("AUX", "3,aux,/d/x.db"));
    EXPECT_FALSE(NameInUse("au", "3,aux,/d/x.db"));
    // The last argument is where the numbering starts: with 1, the first free name after aux is
    // aux1.
    EXPECT_EQ(NextFreeName("aux", "3,aux,/d/x.db", 1), "aux1");
    EXPECT_EQ(NameInUseWarning("aux"), "\r(Identifier \"aux\" already exists, please use another)");
}

TEST(AttachRules, Statements)
{
    // The apostrophe in the path is doubled for the SQL literal. A plain alias stays bare unless
    // the last argument asks for quotes; one with a blank is quoted either way.
    EXPECT_EQ(AttachSQL("/d/O'Brien.db", "DB2", false), "ATTACH DATABASE '/d/O''Brien.db' AS DB2;");
    EXPECT_EQ(AttachSQL("/d/sales.db", "sales2", true), "ATTACH DATABASE '/d/sales.db' AS \"sales2\";");
    EXPECT_EQ(AttachSQL(":memory:", "my db", false), "ATTACH DATABASE ':memory:' AS \"my db\";");
    const QString s = LoadExtensionSQL("/d/it's.so");
    EXPECT_EQ(s, "-- Extension loading through SQL is off: Database > Loadable Extensions > Load an external "
                 "Extension... loads it\r\nSELECT load_extension('/d/it''s.so');");
    // The caret offset falls right behind the closing quote of the path, so what remains of the
    // text from there is ");".
    EXPECT_EQ(s.mid(LoadExtensionCaret(s)), ");");
}

TEST(AttachRules, AttachedMenuOverARealConnection)
{
    auto db = OpenNewDB("attachmenu");
    QList<TAttachedDB> list;
    // A fresh connection gives an empty list, so main is not counted among the attached databases.
    ASSERT_TRUE(AttachedDatabases(*db, list));
    EXPECT_TRUE(list.isEmpty());
    const QString folder = NewTestFolder("attachmenu_files");
    const QString pipe = folder + "/a|b.db";
    // The aliases cover a bare name, one with a blank and one with "=", the character that also
    // parts code and payload in the menu hints. The temporary byte array lives until the call has
    // ended, so the pointer stays valid.
    RawExec(*db, ("ATTACH '" + folder + "/x.db' AS aux; ATTACH '" + folder + "/y.db' AS \"my db\";"
                  "ATTACH '" + pipe + "' AS \"a=b\";").toUtf8().constData());
    ASSERT_TRUE(AttachedDatabases(*db, list));
    // Fatal on purpose: the loop and the checks below index both the list and the menus by
    // position.
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[2].Name, "a=b");
    const TMenuSpecs m = AttachedMenuSpecs(list);
    struct Case {
        const char* schema;
        const char* detach;
        const char* show;
        const char* sqlDetach;
    };
    // A hint is a code, "=" and a payload. In the SQL= hints a pair of bars marks the part to
    // stand out, and the quotes of a quoted name lie inside the bars.
    const Case cases[] = {
        {"aux", "EXC=DETACH DATABASE aux;", "QRY=SELECT * FROM aux.sqlite_master;", "SQL=DETACH DATABASE |aux|;"},
        {"my db", "EXC=DETACH DATABASE \"my db\";", "QRY=SELECT * FROM \"my db\".sqlite_master;",
         "SQL=DETACH DATABASE |\"my db\"|;"},
        {"a=b", "EXC=DETACH DATABASE \"a=b\";", "QRY=SELECT * FROM \"a=b\".sqlite_master;",
         "SQL=DETACH DATABASE |\"a=b\"|;"},
    };
    for (int i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        const QString s = QString::fromLatin1(c.schema);
        ASSERT_EQ(m[i].Caption, "Database " + s + " in " + QFileInfo(list[i].File).fileName());
        EXPECT_EQ(hint(m[i], "Detach Database " + s), c.detach);
        EXPECT_EQ(hint(m[i], "Show Schema for " + s), c.show);
        EXPECT_EQ(hint(m[i], "Show SQL to Detach this Database"), c.sqlDetach);
        EXPECT_TRUE(find(m[i].Items, "Detach Database " + s)->Default);
    }
    // The expected path is read from the list, not put together from the folder, so the check
    // holds in whatever form SQLite reports the file.
    EXPECT_EQ(hint(m[0], "Show SQL to Attach this Database"),
              "SQL=ATTACH DATABASE '" + list[0].File + "' AS |aux|;");
    EXPECT_EQ(hint(m[0], "Open Database in its own Window"), "OPN=" + list[0].File);
    // a file holding "|" cannot go through the template marks
    EXPECT_TRUE(find(m[0].Items, "Show SQL to Attach this Database")->Enabled);
    // The path of the third database contains a bar, which would be taken for a mark. Its detach
    // statement names just the alias, so that item stays enabled.
    EXPECT_FALSE(find(m[2].Items, "Show SQL to Attach this Database")->Enabled);
    EXPECT_TRUE(find(m[2].Items, "Show SQL to Detach this Database")->Enabled);
}

TEST(AttachRules, RecentMenus)
{
    TStringList files, exts;
    // Twenty-five entries exceed both menu limits checked below, 20 for files and 24 for
    // extensions. The padded numbers run from 00 to 24.
    for (int i = 0; i < 25; ++i) {
        files.Add(QString("/d/f%1.db").arg(i, 2, 10, QChar('0')));
        exts.Add(QString("/d/e%1.so").arg(i, 2, 10, QChar('0')));
    }
    // An apostrophe in a path must be doubled in the SQL hint but stay as it is in the OPE= and
    // NAV= hints, which carry the plain path.
    files[3] = "/d/it's.db";
    const TMenuSpecs r = RecentFilesMenuSpecs(files, "/d/f00.db");
    ASSERT_EQ(r.size(), 20);
    // The first entry is the file passed as the open one: it is the default item and has no
    // command to attach it to itself.
    EXPECT_TRUE(r[0].Default);
    EXPECT_FALSE(find(r[0].Items, "Attach to the current Database..."));
    EXPECT_EQ(r[1].Items.first().Caption, "Attach to the current Database...");
    EXPECT_EQ(r[1].Items.first().Handler, TMenuHandler::AttachListedFile);
    EXPECT_EQ(r[1].Handler, TMenuHandler::RecentFileItem);
    EXPECT_EQ(hint(r[3], "Show SQL to Attach Database"), "SQL=ATTACH DATABASE '/d/it''s.db' AS |DB2|;");
    EXPECT_EQ(hint(r[3], "Open Database in its own Window"), "OPE=/d/it's.db");
    EXPECT_EQ(hint(r[3], "Open in Folder"), "NAV=/d/it's.db");

    const TMenuSpecs e = RecentExtensionsMenuSpecs(exts);
    ASSERT_EQ(e.size(), 24);
    const TMenuSpec* load = find(e[5].Items, "Load this Extension now");
    ASSERT_TRUE(load);
    // The Tag tells the two commands apart: 0 loads the extension now, 1 shows the statement. The
    // hint of the load item is the bare path, without a code.
    EXPECT_EQ(load->Tag, 0);
    EXPECT_EQ(load->Hint, exts[5]);
    EXPECT_EQ(find(e[5].Items, "Show SQL to Load this Extension")->Tag, 1);
    EXPECT_TRUE(find(e[5].Items, "Show SQL to Load this Extension")->Default);
    EXPECT_EQ(find(e[5].Items, "Open in Folder")->Handler, TMenuHandler::OpenFolder);
}

// The own file and a file attached already are refused by file identity: a hard link, a symbolic
// link and a sidecar name them too.
TEST(AttachRules, OwnAndAttachedFilesRefusedByIdentity)
{
    const QString dir = NewTestFolder("attach_identity");
    const QString own = dir + "/A.db", other = dir + "/B.db", third = dir + "/C.db";
    TSQLite3Database db;
    ASSERT_TRUE(db.Open(own, 0, false, false, false));
    // Each file gets a table through a connection of its own, so that B.db and C.db have content
    // on disk before they are linked or attached.
    for (const QString& f : {other, third}) {
        TSQLite3Database o;
        ASSERT_TRUE(o.Open(f, 0, false, false, false));
        RawExec(o, "CREATE TABLE s(a);");
    }
    // A hard link is a second name for the same file, so comparing paths would not detect it.
    // link() returns 0 on success.
    ASSERT_EQ(::link(QFile::encodeName(own).constData(), QFile::encodeName(dir + "/A-hard.db").constData()), 0);
    ASSERT_EQ(::link(QFile::encodeName(other).constData(), QFile::encodeName(dir + "/B-hard.db").constData()), 0);
    ASSERT_TRUE(QFile::link(own, dir + "/A-sym.db"));
    // The alias has a blank, which shows that the refusal gives the name without quotes.
    ASSERT_TRUE(db.Execute("ATTACH " + QuoteSQLText(other) + " AS \"B two\";"));
    const QString e = "Error attaching Database: ";
    struct Case {
        QString file, refusal;
    };
    // Each refusal repeats the path as it was asked for, not the file it leads to. An empty text,
    // as for C.db, means that the file may be attached.
    const Case cases[] = {
        {own, e + own + " is this window's own database"},
        {dir + "/A-hard.db", e + dir + "/A-hard.db is this window's own database"},
        {dir + "/A-sym.db", e + dir + "/A-sym.db is this window's own database"},
        {own + "-wal", e + own + "-wal is this window's own database"},
        {other, e + other + " is already attached as B two"},
        {dir + "/B-hard.db", e + dir + "/B-hard.db is already attached as B two"},
        {other + "-journal", e + other + "-journal is already attached as B two"},
        {third, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(AttachRefusal(db, own, c.file), c.refusal) << c.file.toStdString();
}
