// The Documentation page's links, the database and table script exports and memory release.
#include "DbWindowFixture.h"
#include "HeldTargetCases.h"
#include "KvdAbout.h"
#include "KvdMainParts.h"
#include "KvdKeyTable.h"
#include "StdTools.h"
#include "TMenuItem.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QScreen>
#include <sys/stat.h>

namespace {
// Catches the links that the window opens, so that no browser or mail program starts, and keeps
// them in the order of the clicks. It must exist before the first click.
class DocsUrls : public QObject {
    Q_OBJECT
public:
    DocsUrls()
    {
        for (const char* s : {"https", "mailto"}) QDesktopServices::setUrlHandler(QString::fromLatin1(s), this, "open");
    }
    ~DocsUrls() override
    {
        // URL handlers apply to the whole process, so they are taken back before the object they
        // point to is gone.
        for (const char* s : {"https", "mailto"}) QDesktopServices::unsetUrlHandler(QString::fromLatin1(s));
    }
    QList<QUrl> Opened;
public slots:
    // Qt calls this by the name given to setUrlHandler, so renaming it means changing that string
    // as well.
    void open(const QUrl& u) { Opened << u; }
};

QByteArray bytesOf(const QString& File)
{
    QFile f(File);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// Replaces the whole content, since WriteOnly truncates. A failed ASSERT leaves only this
// function; the calling test runs on.
void writeFile(const QString& File, const QByteArray& Bytes)
{
    QFile f(File);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
}

// What a fresh database holds after running the script.
QString rebuilt(const QString& Folder, const QString& Script, const QString& SQL)
{
    // The result is read back from a real database instead of comparing script text. The file is
    // removed at the end so that the next call starts empty, as the script's CREATE statements
    // would otherwise meet existing tables.
    TSQLite3Database db;
    EXPECT_TRUE(db.Open(Folder + "/rebuilt.db", 0, false, false, false));
    EXPECT_TRUE(db.ExecuteList(QString::fromUtf8(bytesOf(Script)))) << db.LastError().toStdString();
    const QString r = CSV(db, SQL);
    db.Close();
    QFile::remove(Folder + "/rebuilt.db");
    return r;
}
}  // namespace

TEST(DocsPage, LinkButtonsOpenTheirAddresses)
{
    struct Setting {
        const char* key;
        const char* value;
    };
    struct Case {
        QList<Setting> settings;
        QStringList opened;   // by the enabled buttons, in turn; the rest are disabled
    };
    const QString mail = "bugs@example.org";
    // Nine buttons are tried. The first case opens nine links, the second six because the
    // tutorial, maker and mail settings are empty, and the third none. The first case relies on
    // the SQLite address in place at the start, so it has to run before the others change it. The
    // second shows that a base address without a final slash still gives "/lang.html".
    const Case cases[] = {
        {{{"SupportMailAddress", "bugs@example.org"},
          {"MakerWebURL", "https://maker.example/"},
          {"SQLTutorialURL", "https://tutorial.example/sql/sql_intro.asp"}},
         {"https://www.sqlite.org/lang.html", "https://www.sqlite.org/docs.html",
          "https://www.sqlite.org/lang_corefunc.html", "https://www.sqlite.org/lang_datefunc.html",
          "https://www.sqlite.org/lang_aggfunc.html", "https://www.sqlite.org/",
          "https://tutorial.example/sql/sql_intro.asp", "https://maker.example/", "mail"}},
        {{{"SQLiteDocBaseURL", "https://docs.example/sqlite"}},
         {"https://docs.example/sqlite/lang.html", "https://docs.example/sqlite/docs.html",
          "https://docs.example/sqlite/lang_corefunc.html", "https://docs.example/sqlite/lang_datefunc.html",
          "https://docs.example/sqlite/lang_aggfunc.html", "https://docs.example/sqlite"}},
        {{{"SQLiteDocBaseURL", ""}}, {}},
    };
    for (const Case& c : cases) {
        for (const Setting& s : c.settings) ConfigSetStr(s.key, s.value);
        QString bugLink;
        {
            // Declared before the window so that it outlives it and still receives links while the
            // window exists.
            DocsUrls urls;
            DbWindow k("docslinks", "CREATE TABLE t(a);");
            TfrmKvdMain& w = *k.w;
            bugLink = HelpLinks().BugReport;
            // Widgets on a page that is not current are not visible, so the check on each button
            // needs this.
            w.PageControl1->setCurrentWidget(w.tsDocs);
            int enabled = 0;
            for (QPushButton* b : {w.btnDocsLangRef, w.btnDocsOnlineDocs, w.btnDocsCoreFuncs, w.btnDocsDateTime,
                                   w.btnDocsAggrFuncs, w.btnDocsSQLiteWeb, w.btnDocsW3SchoolsSQL, w.btnDocsLodcWeb,
                                   w.btnDocsBugReport}) {
                EXPECT_TRUE(b->isVisible() && b->width() >= b->sizeHint().width()) << b->objectName().toStdString();
                if (!b->isEnabled()) continue;
                ++enabled;
                QTest::mouseClick(b, Qt::LeftButton);
            }
            // "  About Lodestaff" and the two menu items show the about box
            ASSERT_TRUE(w.btnDocsAbout->isEnabled());
            QTest::mouseClick(w.btnDocsAbout, Qt::LeftButton);
            ASSERT_TRUE(frmKvdAbout && frmKvdAbout->isVisible());
            // Closed after each use, so that a visible about box proves that the next command
            // opened it again.
            frmKvdAbout->Close();
            for (TMenuItem* m : {kvdmain::childByCaption(w.mmnuHelp, "About"),
                                 kvdmain::childByCaption(w.mmnuView, "SQLite && System versions (About)")}) {
                ASSERT_TRUE(m && m->isEnabled());
                m->Click();
                EXPECT_TRUE(frmKvdAbout->isVisible()) << m->Caption().toStdString();
                frmKvdAbout->Close();
            }
            EXPECT_EQ(enabled, c.opened.size());
            QStringList opened;
            // The mail link is shortened to "mail" here, because its full text is compared with
            // the window's own bug report link below.
            for (const QUrl& u : urls.Opened) opened << (u.scheme() == "mailto" ? QString("mail") : u.toString());
            EXPECT_EQ(opened, c.opened);
            // the bug report opens the Help menu's mail link
            if (c.opened.contains("mail")) {
                EXPECT_EQ(urls.Opened.last(), QUrl(bugLink));
                EXPECT_EQ(urls.Opened.last().path(), mail);
            }
        }
        for (const Setting& s : c.settings) ConfigSetStr(s.key, QString());
    }
    // The loop leaves this key empty, which would disable the links for tests that run later in
    // the same process.
    ConfigSetStr("SQLiteDocBaseURL", "https://www.sqlite.org/");
}

TEST(ScriptExports, TableAndDatabaseScripts)
{
    DbWindow k("exports", "CREATE TABLE t(a, b); INSERT INTO t VALUES (1, 'x'), (2, 'it''s');", "t");
    TfrmKvdMain& w = *k.w;
    const QString out = k.folder + "/t.sql";
    writeFile(out, "old bytes");
    k.chosenFile = out;
    // The target exists already, so the export asks first. No must leave the old bytes untouched,
    // while Yes below lets the same export replace them.
    k.answers << MessgAnswer::No();
    w.mnuTableExport1->trigger();
    EXPECT_EQ(k.status(), "Export aborted by User...");
    EXPECT_EQ(bytesOf(out), "old bytes");
    k.answers << MessgAnswer::Yes();
    // the notice as shown, and where it stands once placed
    QPointer<TKMessg> notice;
    QRect shownAt;
    // The notice is hidden again by the time the export returns, so its position has to be caught
    // while the prompt is being shown. It is found among the top-level widgets by its header text.
    k.respond = [&](const MessgPrompt& p) {
        if (p.routine == "ShowNotice" && p.header == "Exporting Table")
            for (QWidget* t : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<TKMessg*>(t); m && m->isVisible() && m->lblProgHeader->text() == p.header) {
                    notice = m;
                    shownAt = m->geometry();
                }
        return MessgAnswer();
    };
    w.mnuTableExport1->trigger();
    k.respond = nullptr;
    EXPECT_EQ(k.status(), "Success exporting Table-Script to: " + out);
    ASSERT_TRUE(notice);
    EXPECT_FALSE(notice->isVisible());
    const QRect screen = notice->screen()->availableGeometry();
    // The notice moves left by 0.8 of its width and up by 1.2 of its height, but not past the
    // screen's left and top edges. One of 500 x 100 shown at (700, 400) would end at (300, 280).
    const QPoint moved = shownAt.topLeft() - QPoint(int(shownAt.width() * 0.8), int(shownAt.height() * 1.2));
    EXPECT_EQ(notice->pos(), QPoint(std::max(moved.x(), screen.left()), std::max(moved.y(), screen.top())));
    EXPECT_TRUE(screen.contains(notice->pos()));
    // The doubled quote in 'it''s' must survive the way through the script and back.
    EXPECT_EQ(rebuilt(k.folder, out, "SELECT a, b FROM t ORDER BY a"), "1,x\r\n2,it's\r\n");

    // a table of an attached database, beside a main table of the same name
    const QString aux = k.folder + "/aux.db";
    {
        TSQLite3Database a;
        ASSERT_TRUE(a.Open(aux, 0, false, false, false));
        RawExec(a, "CREATE TABLE t(z TEXT); CREATE INDEX tz ON t(z); INSERT INTO t VALUES ('from aux');");
    }
    ASSERT_TRUE(w.Connection()->Execute("ATTACH '" + aux + "' AS aux"));
    // The ATTACH went straight to the connection, so the window has to read the schema again
    // before the table can be selected.
    w.RefreshSchema();
    w.SelectTable("t", "aux");
    ASSERT_EQ(w.curSchema, "aux");
    const QString auxOut = k.folder + "/auxt.sql";
    k.chosenFile = auxOut;
    w.mnuTableExport1->trigger();
    EXPECT_EQ(k.status(), "Success exporting Table-Script to: " + auxOut);
    // Only the attached table has a column z, so this query would fail if the main table of the
    // same name had been exported.
    EXPECT_EQ(rebuilt(k.folder, auxOut, "SELECT z FROM t"), "from aux\r\n");
    EXPECT_EQ(rebuilt(k.folder, auxOut, "SELECT name FROM sqlite_master WHERE type = 'index'"), "tz\r\n");
    // The script has to run in a database where nothing is attached as "aux", so the schema name
    // must not appear in it.
    EXPECT_FALSE(bytesOf(auxOut).contains("\"aux\""));

    // a missing folder
    k.chosenFile = k.folder + "/no/such/t.sql";
    w.mnuTableExport1->trigger();
    EXPECT_TRUE(k.status().startsWith("File creation failed: ")) << k.status().toStdString();
    EXPECT_EQ(k.prompts.last().header, "File Create Error");
    EXPECT_TRUE(k.prompts.last().message.startsWith("Could create file \"" + k.chosenFile + "\":\n"))
        << k.prompts.last().message.toStdString();

    // the database: the own file, its -wal and an attached file are refused
    const QString dbOut = k.folder + "/db.sql";
    k.chosenFile = dbOut;
    w.mmnuDatabaseFileExport1->trigger();
    EXPECT_EQ(k.status(), "Success exporting Script to: " + dbOut);
    EXPECT_EQ(rebuilt(k.folder, dbOut, "SELECT count(*) FROM t"), "2\r\n");
    // With Yes as the answer, a refusal below must come from the check on the target and not from
    // a declined question.
    k.lastAnswer = MessgAnswer::Yes();
    const QString fifo = k.folder + "/pipe.sql";
    // Opening a FIFO for writing normally waits for a reader, so an export that tried it could
    // hang instead of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString held = "Export failed: Error - The target file belongs to an open database";
    struct Target { QString file, status; };
    for (const Target& t : {Target{k.file, held}, Target{k.file + "-wal", held}, Target{aux, held},
                            Target{fifo, "Export failed: Error - The target is not a regular file"}})
        for (TMenuItem* road : {w.mmnuDatabaseFileExport1, w.mnuTableExport1}) {
            // Reading the FIFO would wait for a writer, so its content is not read; the check
            // further down makes sure that it was not replaced by a regular file.
            const QByteArray before = t.file == fifo ? QByteArray() : bytesOf(t.file);
            k.chosenFile = t.file;
            road->trigger();
            EXPECT_EQ(k.status(), t.status) << t.file.toStdString();
            if (t.file != fifo) {
                EXPECT_EQ(bytesOf(t.file), before);
            }
            EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile()) << "the FIFO stays";
        }
    // another window's file (its fixture answers the prompts from here on)
    DbWindow other("exportsother", "CREATE TABLE o(a);");
    // The file belongs to a different window and connection than the one that exports, so the
    // check must cover more than the exporting window's own databases. The status is still read
    // from the first window.
    const QByteArray before = bytesOf(other.file);
    other.chosenFile = other.file;
    other.lastAnswer = MessgAnswer::Yes();
    w.mmnuDatabaseFileExport1->trigger();
    EXPECT_EQ(k.status(), "Export failed: Error - The target file belongs to an open database");
    EXPECT_EQ(bytesOf(other.file), before);
}

// Every name that leads to an open database, or cannot be written, is refused by both exports.
TEST(ScriptExports, EveryNameOfAnOpenDatabaseIsRefused)
{
    DbWindow k("exportsheld", "CREATE TABLE t(a); INSERT INTO t VALUES(1);", "t");
    auto& w = *k.w;
    THeldDatabase h("exportsheld_db");
    k.lastAnswer = MessgAnswer::Yes();
    for (const THeldTargetCase& c : h.Cases())
        for (TMenuItem* road : {w.mmnuDatabaseFileExport1, w.mnuTableExport1}) {
            const QString why = road->text() + ": " + c.Name;
            k.chosenFile = c.Target;
            road->trigger();
            // Only the common beginning is compared, because the reason that follows depends on
            // the kind of target.
            EXPECT_TRUE(k.status().startsWith("Export failed: Error - The target")) << why.toStdString() << ": "
                                                                             << k.status().toStdString();
            h.ExpectUnchanged(why);
        }
}

// A read that fails halfway through the rows leaves the old file as it was.
TEST(ScriptExports, AFailedReadKeepsTheOldFile)
{
    // page_size only takes effect before the first table is created. 2000 rows of 200 random bytes
    // make at least 400,000 bytes, spread over several hundred pages of 1024, so many rows can be
    // read before the broken page is reached.
    DbWindow k("exportsbroken", "PRAGMA page_size=1024; CREATE TABLE big(a);"
                                "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM c WHERE i<2000)"
                                " INSERT INTO big SELECT randomblob(200) FROM c;", "big");
    // the last page broken, and the change counter raised so that the window reads it again
    {
        QFile f(k.file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const qint64 size = f.size();
        ASSERT_GT(size, 100 * 1024);
        f.seek(size - 1024);
        f.write(QByteArray(1024, '\xff'));
        // SQLite keeps the change counter as four bytes at offset 24, highest byte first, so index
        // 3 is the lowest. Adding 1 there is enough to differ from the value that the open
        // connection remembers.
        f.seek(24);
        QByteArray counter = f.read(4);
        counter[3] = char(counter[3] + 1);
        f.seek(24);
        f.write(counter);
    }
    const QString out = k.folder + "/big.sql";
    writeFile(out, "old bytes");
    k.chosenFile = out;
    k.lastAnswer = MessgAnswer::Yes();
    k.w->mnuTableExport1->trigger();
    EXPECT_TRUE(k.status().startsWith("Export failed: ")) << k.status().toStdString();
    // Overwriting was agreed to, and still the old content must survive: the target may only be
    // replaced once all rows have been read.
    EXPECT_EQ(bytesOf(out), "old bytes");
}

TEST(MemoryRelease, OnlyWithAConnection)
{
    {
        TfrmKvdMain none;
        // A marker text: if it is still there after the command, the command returned without
        // reporting anything.
        none.SetStatus("before");
        none.mnuDatabaseFreeMem1->trigger();
        EXPECT_EQ(none.lblStatus->text(), "before");
    }
    DbWindow k("freemem", "CREATE TABLE t(a);");
    // The counter is compared with its earlier value because opening the window may already have
    // drawn the statistics. The release must add exactly one more drawing.
    const int drawn = k.w->StatsDrawn();
    k.w->mnuDatabaseFreeMem1->trigger();
    EXPECT_EQ(k.status(), "Success Releasing non-essential memory allocations.");
    EXPECT_EQ(k.w->StatsDrawn(), drawn + 1);
}

#include "test_docs_exports.moc"
