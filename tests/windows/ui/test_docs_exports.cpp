// The Documentation page's links, the database and table script exports and memory release.
#include "DbWindowFixture.h"
#include "StdTools.h"
#include "TMenuItem.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <sys/stat.h>

namespace {
class DocsUrls : public QObject {
    Q_OBJECT
public:
    DocsUrls()
    {
        for (const char* s : {"https", "mailto"}) QDesktopServices::setUrlHandler(QString::fromLatin1(s), this, "open");
    }
    ~DocsUrls() override
    {
        for (const char* s : {"https", "mailto"}) QDesktopServices::unsetUrlHandler(QString::fromLatin1(s));
    }
    QList<QUrl> Opened;
public slots:
    void open(const QUrl& u) { Opened << u; }
};

QByteArray bytesOf(const QString& File)
{
    QFile f(File);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

void writeFile(const QString& File, const QByteArray& Bytes)
{
    QFile f(File);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
}

// What a fresh database holds after running the script.
QString rebuilt(const QString& Folder, const QString& Script, const QString& SQL)
{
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
    ConfigSetStr("SupportMailAddress", "bugs@example.org");
    ConfigSetStr("MakerWebURL", "https://maker.example/");
    DocsUrls urls;
    {
        DbWindow k("docslinks", "CREATE TABLE t(a);");
        TfrmKvdMain& w = *k.w;
        w.PageControl1->setCurrentWidget(w.tsDocs);
        for (QPushButton* b : {w.btnDocsLangRef, w.btnDocsOnlineDocs, w.btnDocsCoreFuncs, w.btnDocsDateTime,
                               w.btnDocsAggrFuncs, w.btnDocsSQLiteWeb, w.btnDocsLodcWeb, w.btnDocsBugReport}) {
            EXPECT_TRUE(b->isVisible() && b->width() >= b->sizeHint().width()) << b->objectName().toStdString();
            QTest::mouseClick(b, Qt::LeftButton);
        }
        EXPECT_FALSE(w.btnDocsW3SchoolsSQL->isEnabled());
        EXPECT_FALSE(w.btnDocsAbout->isEnabled());
        QStringList opened;
        for (const QUrl& u : urls.Opened) opened << u.toString();
        ASSERT_EQ(opened.size(), 8);
        EXPECT_EQ(opened.mid(0, 7),
                  QStringList({"https://www.sqlite.org/lang.html", "https://www.sqlite.org/docs.html",
                               "https://www.sqlite.org/lang_corefunc.html", "https://www.sqlite.org/lang_datefunc.html",
                               "https://www.sqlite.org/lang_aggfunc.html", "https://www.sqlite.org/",
                               "https://maker.example/"}));
        EXPECT_EQ(urls.Opened[7].scheme(), "mailto");
        EXPECT_EQ(urls.Opened[7].path(), "bugs@example.org");
    }
    ConfigSetStr("SupportMailAddress", "");
    ConfigSetStr("MakerWebURL", "");
}

TEST(ScriptExports, TableAndDatabaseScripts)
{
    DbWindow k("exports", "CREATE TABLE t(a, b); INSERT INTO t VALUES (1, 'x'), (2, 'it''s');", "t");
    TfrmKvdMain& w = *k.w;
    const QString out = k.folder + "/t.sql";
    writeFile(out, "old bytes");
    k.chosenFile = out;
    k.answers << MessgAnswer::No();
    w.mnuTableExport1->trigger();
    EXPECT_EQ(k.status(), "Export aborted by User...");
    EXPECT_EQ(bytesOf(out), "old bytes");
    k.answers << MessgAnswer::Yes();
    w.mnuTableExport1->trigger();
    EXPECT_EQ(k.status(), "Success exporting Table-Script to: " + out);
    EXPECT_TRUE(k.shown("ShowNotice"));
    EXPECT_EQ(rebuilt(k.folder, out, "SELECT a, b FROM t ORDER BY a"), "1,x\r\n2,it's\r\n");

    // a table of an attached database, beside a main table of the same name
    const QString aux = k.folder + "/aux.db";
    {
        TSQLite3Database a;
        ASSERT_TRUE(a.Open(aux, 0, false, false, false));
        RawExec(a, "CREATE TABLE t(z TEXT); INSERT INTO t VALUES ('from aux');");
    }
    ASSERT_TRUE(w.Connection()->Execute("ATTACH '" + aux + "' AS aux"));
    w.RefreshSchema();
    w.SelectTable("t", "aux");
    ASSERT_EQ(w.curSchema, "aux");
    const QString auxOut = k.folder + "/auxt.sql";
    k.chosenFile = auxOut;
    w.mnuTableExport1->trigger();
    EXPECT_EQ(k.status(), "Success exporting Table-Script to: " + auxOut);
    EXPECT_EQ(rebuilt(k.folder, auxOut, "SELECT z FROM t"), "from aux\r\n");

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
    k.lastAnswer = MessgAnswer::Yes();
    const QString fifo = k.folder + "/pipe.sql";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString held = "Export failed: The target file belongs to an open database";
    struct Target { QString file, status; };
    for (const Target& t : {Target{k.file, held}, Target{k.file + "-wal", held}, Target{aux, held},
                            Target{fifo, "Export failed: The target is not a regular file"}})
        for (TMenuItem* road : {w.mmnuDatabaseFileExport1, w.mnuTableExport1}) {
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
    const QByteArray before = bytesOf(other.file);
    other.chosenFile = other.file;
    other.lastAnswer = MessgAnswer::Yes();
    w.mmnuDatabaseFileExport1->trigger();
    EXPECT_EQ(k.status(), "Export failed: The target file belongs to an open database");
    EXPECT_EQ(bytesOf(other.file), before);
}

TEST(MemoryRelease, OnlyWithAConnection)
{
    {
        TfrmKvdMain none;
        none.SetStatus("before");
        none.mnuDatabaseFreeMem1->trigger();
        EXPECT_EQ(none.lblStatus->text(), "before");
    }
    DbWindow k("freemem", "CREATE TABLE t(a);");
    const int drawn = k.w->StatsDrawn();
    k.w->mnuDatabaseFreeMem1->trigger();
    EXPECT_EQ(k.status(), "Success Releasing non-essential memory allocations.");
    EXPECT_EQ(k.w->StatsDrawn(), drawn + 1);
}

#include "test_docs_exports.moc"
