// The results menu's saves and "Query to File", read back with the sqlite3 shell and python3.
#include "KMessg.h"
#include "KvdMain.h"
#include "SynEdit.h"
#include "TMenuItem.h"

#include <gtest/gtest.h>
#include <QDesktopServices>
#include <QFile>
#include <QPushButton>
#include <QLabel>
#include <QProcess>
#include <QUrl>
#include <QtTest/QTest>

#include "SQLiteTestUtil.h"
#include "testmain.h"

namespace {

class FileOpens : public QObject {
    Q_OBJECT
public:
    FileOpens() { QDesktopServices::setUrlHandler("file", this, "open"); }
    ~FileOpens() override { QDesktopServices::unsetUrlHandler("file"); }
    QStringList Opened;
public slots:
    void open(const QUrl& u) { Opened << u.toLocalFile(); }
};

// Exit code and standard output of a program started with an argument list.
std::pair<int, QString> RunProgram(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000)) return {-1, QString()};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput())};
}

QByteArray Bytes(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Rows of a table as CSV lines of our result CSV (line breaks kept).
QString TableRows(const QString& dbFile, const QString& table)
{
    TSQLite3Database db;
    if (!db.Open(dbFile, 0, false, false, false)) return QStringLiteral("cannot open");
    return CSV(db, "SELECT * FROM " + table);
}

constexpr const char* kSchema = "CREATE TABLE t(id INTEGER PRIMARY KEY, city TEXT, note TEXT, pic BLOB, r REAL);";

struct Window {
    QString folder, file;
    std::unique_ptr<TfrmKvdMain> w;
    QString chosenFile;
    QStringList inputs;         // answers to InputText, in order
    QList<MessgPrompt> prompts;
    FileOpens opens;

    Window()
    {
        folder = NewTestFolder("resultsmenu");
        file = folder + "/t.db";
        {
            TSQLite3Database db;
            EXPECT_TRUE(db.Open(file, 0, false, false, false));
            RawExec(db, kSchema);
            RawExec(db, "INSERT INTO t VALUES(1,'Paris','a,b',x'CAFE',2.5),(3,'Limerick','say \"hi\"',NULL,0.1+0.2),"
                            "(6,'Lima','line1\nline2',NULL,NULL),(7,'Bonn','café',NULL,NULL),(9,'Arles','',NULL,NULL);");
        }
        setMessgResponder([this](const MessgPrompt& p) {
            prompts << p;
            if (p.routine == "BrowseForFile")
                return chosenFile.isEmpty() ? MessgAnswer::Cancel() : MessgAnswer::Accept(chosenFile);
            if (p.routine == "InputText") return inputs.isEmpty() ? MessgAnswer::Cancel() : MessgAnswer::Accept(inputs.takeFirst());
            return p.modal ? MessgAnswer::No() : MessgAnswer();
        });
        w = std::make_unique<TfrmKvdMain>();
        w->Init(file, "t");
        w->Show();
        w->curTable = "t";
        w->curSchema = "";
    }
    ~Window()
    {
        w.reset();
        setMessgResponder({});
    }
    void run(const QString& sql)
    {
        w->memQry->SetText(sql);
        QTest::mouseClick(w->btnQry, Qt::LeftButton);
    }
    QString status() const { return w->lblStatus->text(); }
    void toFile(int tag, const QString& name)
    {
        chosenFile = folder + "/" + name;
        TMenuItem sender;
        sender.SetTag(tag);
        w->btnQryToFileClick(&sender);
    }
    bool dialogShown() const
    {
        for (const MessgPrompt& p : prompts)
            if (p.routine == "BrowseForFile") return true;
        return false;
    }
};

}  // namespace

TEST(ResultsMenu, SavesReadBack)
{
    Window x;
    x.run("SELECT * FROM t");
    ASSERT_EQ(x.w->sgResults->Cells(1, 5), "Arles");

    x.chosenFile = x.folder + "/grid.csv";
    x.w->btnSaveCSVClick();
    const QByteArray csv = Bytes(x.chosenFile);
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(csv.count("\r\n"), 6);
    EXPECT_EQ(csv.count('\n'), 6);
    EXPECT_EQ(x.opens.Opened, QStringList{x.chosenFile});
    const QString imported = x.folder + "/csv.db";
    ASSERT_EQ(RunProgram("sqlite3", {imported, ".import --csv " + x.chosenFile + " g"}).first, 0);
    {
        TSQLite3Database db;
        ASSERT_TRUE(db.Open(imported, 0, false, false, false));
        TStringList cols;
        db.EnumColNames(cols, "g");
        QStringList header, want;
        for (int c = 0; c < 5; ++c) header << x.w->sgResults->Cells(c, 0);
        EXPECT_EQ(cols.ToQStringList(), header);
        auto st = db.Prepare("SELECT * FROM g");
        int r = 0;
        while (st->Step() == SQLITE_ROW) {
            ++r;
            for (int c = 0; c < 5; ++c) EXPECT_EQ(st->ColumnText(c), x.w->sgResults->Cells(c, r)) << r << "," << c;
        }
        EXPECT_EQ(r, 5);
    }

    struct Doc { int tag; const char* name; bool bom; const char* check; };
    const Doc docs[] = {
        {2, "grid.json", false, "import json,sys; d=json.load(open(sys.argv[1],'rb')); sys.exit(0 if len(d['data'])==5 else 3)"},
        {1, "grid.xml", true, "import sys,xml.etree.ElementTree as E; E.parse(sys.argv[1])"},
    };
    for (const Doc& d : docs) {
        x.chosenFile = x.folder + "/" + d.name;
        TMenuItem sender;
        sender.SetTag(d.tag);
        x.w->btnSaveXMLClick(&sender);
        const QByteArray bytes = Bytes(x.chosenFile);
        ASSERT_FALSE(bytes.isEmpty()) << d.name;
        EXPECT_EQ(bytes.startsWith("\xEF\xBB\xBF"), d.bom) << d.name;
        EXPECT_EQ(RunProgram("python3", {"-c", d.check, x.chosenFile}).first, 0) << d.name << bytes.left(300).constData();
    }

    // a one-column result has no trailing comma; an empty result saves nothing
    x.run("SELECT city FROM t WHERE id<4");
    x.chosenFile = x.folder + "/one.csv";
    x.w->btnSaveCSVClick();
    EXPECT_EQ(Bytes(x.chosenFile), "\xEF\xBB\xBF" "city\r\nParis\r\nLimerick\r\n");
    x.run("SELECT * FROM t WHERE id<0");
    x.chosenFile = x.folder + "/none.csv";
    x.w->btnSaveCSVClick();
    EXPECT_FALSE(QFile::exists(x.chosenFile));
}

TEST(ResultsMenu, QueryToFileReadsBack)
{
    Window x;
    x.w->memQry->SetText("SELECT * FROM t");
    x.toFile(0, "all.csv");
    EXPECT_EQ(x.status(), "Success writing Query to File.");
    const QByteArray csv = Bytes(x.chosenFile);
    EXPECT_FALSE(csv.startsWith("\xEF\xBB\xBF"));
    const QString imported = x.folder + "/all.db";
    ASSERT_EQ(RunProgram("sqlite3", {imported, ".import --csv " + x.chosenFile + " g"}).first, 0);
    EXPECT_TRUE(TableRows(imported, "g").contains("0xCAFE"));
    EXPECT_TRUE(TableRows(imported, "g").contains("\"line1\nline2\""));
    EXPECT_TRUE(TableRows(imported, "g").contains(",NULL"));

    x.toFile(1, "all.xml");
    EXPECT_EQ(RunProgram("python3", {"-c", "import sys,xml.etree.ElementTree as E; E.parse(sys.argv[1])", x.chosenFile}).first, 0);
    x.toFile(2, "all.json");
    EXPECT_EQ(RunProgram("python3", {"-c", "import json,sys; json.load(open(sys.argv[1],'rb'))", x.chosenFile}).first, 0);

    x.inputs = {"t", "SQLite"};
    x.toFile(3, "all.sql");
    EXPECT_EQ(x.status(), "Success writing Query to File.");
    const QString copy = x.folder + "/copy.db";
    ASSERT_EQ(RunProgram("sqlite3", {copy, kSchema}).first, 0);
    ASSERT_EQ(RunProgram("sqlite3", {copy, ".read " + x.chosenFile}).first, 0);
    EXPECT_EQ(TableRows(copy, "t"), TableRows(x.file, "t"));
}

TEST(ResultsMenu, QueryToFileRefusals)
{
    Window x;
    x.w->memQry->SetText("SELECT * FROM t");
    x.inputs = {"nosuch"};
    x.toFile(5, "upd.sql");
    EXPECT_EQ(x.status(), "Invalid Table selected for Export...");
    EXPECT_FALSE(x.dialogShown());
    ASSERT_FALSE(x.prompts.isEmpty());
    const MessgPrompt& notice = x.prompts.last();
    EXPECT_FALSE(notice.modal);
    EXPECT_EQ(notice.header, "Export to SQL File aborted");
    EXPECT_EQ(notice.message, "\"nosuch\" is not a a valid table - UPDATE exports MUST be for a valid existing Table "
                              "with a Primary Key to link updated values to.");
    EXPECT_EQ(notice.seconds, 12);

    x.inputs = {"t", "DIE"};
    x.toFile(3, "die.sql");
    EXPECT_EQ(x.status(), "User aborted Exporting...");

    x.toFile(0, "nosuchfolder/x.csv");
    EXPECT_EQ(x.status(), "Error creating File - Please check folder/file access");
}

#include "test_results_menu.moc"
