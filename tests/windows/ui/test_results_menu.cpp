// The results menu's saves and "Query to File", read back with the sqlite3 shell and python3.
#include "KMessg.h"
#include "KProgress.h"
#include "KvdMain.h"
#include "KvdMainParts.h"
#include "StdTools.h"
#include "SynEdit.h"
#include "TMenuItem.h"
#include "TStringGridView.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QLabel>
#include <QProcess>
#include <QTimer>
#include <QUrl>
#include <QtTest/QTest>

#include "SQLiteTestUtil.h"
#include "FileOpens.h"
#include "testmain.h"

namespace {

// Exit code and standard output of a program started with an argument list.
std::pair<int, QString> RunProgram(const QString& program, const QStringList& args)
{
    QProcess p;
    // The arguments go to the program as a list with no shell between, so blanks and quotes in
    // them need no shell escaping.
    p.start(program, args);
    // -1 covers a program that does not start, runs over 60 seconds or crashes, so a caller that
    // compares with 0 fails in these cases too.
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
    // The table name goes into the SQL unquoted, so it must be a plain identifier.
    return CSV(db, "SELECT * FROM " + table);
}

// Used for the source file and for the copy that reads the SQL export, so that the two tables can
// be compared.
constexpr const char* kSchema = "CREATE TABLE t(id INTEGER PRIMARY KEY, city TEXT, note TEXT, pic BLOB, r REAL);";

struct Window {
    QString folder, file;
    // Members are destroyed in reverse order, so without the explicit reset in the destructor the
    // prompts and inputs would be gone while the window still closes.
    std::unique_ptr<TfrmKvdMain> w;
    QString chosenFile;
    QStringList inputs;         // answers to InputText, in order
    QList<MessgPrompt> prompts;
    // Records in Opened the files the window hands over for opening; a grid save is expected to do
    // so, a cancelled export not.
    FileOpens opens;

    Window()
    {
        folder = NewTestFolder("resultsmenu");
        file = folder + "/t.db";
        {
            TSQLite3Database db;
            EXPECT_TRUE(db.Open(file, 0, false, false, false));
            RawExec(db, kSchema);
            // The notes hold what an export can break: a comma, quotes, a line break, a letter
            // outside ASCII and an empty text. NULL, a BLOB and 0.1+0.2 test the other types.
            RawExec(db, "INSERT INTO t VALUES(1,'Paris','a,b',x'CAFE',2.5),(3,'Limerick','say \"hi\"',NULL,0.1+0.2),"
                            "(6,'Lima','line1\nline2',NULL,NULL),(7,'Bonn','café',NULL,NULL),(9,'Arles','',NULL,NULL);");
        }
        // Prompts are told apart by routine. InputText takes the answers one by one and is
        // cancelled when none is left; other modal questions get No, and notices a default answer.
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
        // The handler tells the format by the sender's tag: 0 CSV, 1 XML, 2 JSON, then SQL with 3
        // INSERT, 4 REPLACE and 5 UPDATE. The sender lives just for this call.
        sender.SetTag(tag);
        w->btnQryToFileClick(&sender);
    }
    bool dialogShown() const
    {
        for (const MessgPrompt& p : prompts)
            if (p.routine == "BrowseForFile") return true;
        return false;
    }
    // A right-click on a data cell of the results grid, as the user gives it; the menu is closed again.
    void rightClick(int col, int row)
    {
        TStringGridView* v = w->sgResultsView;
        const TStringGridModel* m = v->GridModel();
        // col and row are grid coordinates; the offsets turn them into those of the model, which
        // leaves out the header.
        const QPoint p = v->visualRect(v->model()->index(row - m->RowOffset(), col - m->ColOffset())).center();
        for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // The press reports the right button as held and the release none, as Qt does for a
            // real click.
            QMouseEvent e(t, QPointF(p), QPointF(v->viewport()->mapToGlobal(p)), Qt::RightButton,
                          t == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(v->viewport(), &e);
        }
        // An ASSERT here ends this method and not the calling test.
        ASSERT_TRUE(w->puQResults->SubMenu()->isVisible());
        w->puQResults->SubMenu()->hide();
    }
};

QString Clip() { return QGuiApplication::clipboard()->text(); }

TKProgress* OpenProgress()
{
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TKProgress*>(t); p && p->isVisible()) return p;
    return nullptr;
}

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
    // Header and five rows make six line ends, and there is no line feed outside them, so the
    // break in Lima's note was not written as one.
    EXPECT_EQ(csv.count("\r\n"), 6);
    EXPECT_EQ(csv.count('\n'), 6);
    EXPECT_EQ(x.opens.Opened, QStringList{x.chosenFile});
    const QString imported = x.folder + "/csv.db";
    // The shell creates g and takes the column names from the first line, which lets the header be
    // checked as well.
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

    // bom tells whether the file must start with a UTF-8 byte order mark; check is a Python script
    // that exits with a code other than 0 when the file does not parse, and for JSON also when
    // there are not five rows.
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
    // The literal is split after the mark because "\xBFc" would read the c of "city" as another
    // hex digit.
    EXPECT_EQ(Bytes(x.chosenFile), "\xEF\xBB\xBF" "city\r\nParis\r\nLimerick\r\n");
    x.run("SELECT * FROM t WHERE id<0");
    x.chosenFile = x.folder + "/none.csv";
    x.w->btnSaveCSVClick();
    EXPECT_FALSE(QFile::exists(x.chosenFile));
}

TEST(ResultsMenu, QueryToFileReadsBack)
{
    Window x;
    // The query is not run: the export executes the editor's text itself, so the grid can stay
    // empty.
    x.w->memQry->SetText("SELECT * FROM t");
    x.toFile(0, "all.csv");
    EXPECT_EQ(x.status(), "Success writing Query to File.");
    const QByteArray csv = Bytes(x.chosenFile);
    // Unlike the grid's own CSV save, this one writes no byte order mark and keeps the line break
    // inside a quoted field.
    EXPECT_FALSE(csv.startsWith("\xEF\xBB\xBF"));
    const QString imported = x.folder + "/all.db";
    ASSERT_EQ(RunProgram("sqlite3", {imported, ".import --csv " + x.chosenFile + " g"}).first, 0);
    EXPECT_TRUE(TableRows(imported, "g").contains("0xCAFE"));
    EXPECT_TRUE(TableRows(imported, "g").contains("\"line1\nline2\""));
    // the shell reads the NULL text back as text, which result CSV quotes
    EXPECT_TRUE(TableRows(imported, "g").contains(",\"NULL\""));

    x.toFile(1, "all.xml");
    EXPECT_EQ(RunProgram("python3", {"-c", "import sys,xml.etree.ElementTree as E; E.parse(sys.argv[1])", x.chosenFile}).first, 0);
    x.toFile(2, "all.json");
    EXPECT_EQ(RunProgram("python3", {"-c", "import json,sys; json.load(open(sys.argv[1],'rb'))", x.chosenFile}).first, 0);

    // The SQL export asks twice, and the answers are taken in this order: the table, then
    // "SQLite".
    x.inputs = {"t", "SQLite"};
    x.toFile(3, "all.sql");
    EXPECT_EQ(x.status(), "Success writing Query to File.");
    const QString copy = x.folder + "/copy.db";
    // The table is created first, since the exported statements need one to insert into.
    ASSERT_EQ(RunProgram("sqlite3", {copy, kSchema}).first, 0);
    ASSERT_EQ(RunProgram("sqlite3", {copy, ".read " + x.chosenFile}).first, 0);
    // Equal rows mean that quotes, the line break, the BLOB, NULL and 0.1+0.2 came back the same,
    // as far as CSV shows them.
    EXPECT_EQ(TableRows(copy, "t"), TableRows(x.file, "t"));
}

TEST(ResultsMenu, QueryToFileRefusals)
{
    Window x;
    x.w->memQry->SetText("SELECT * FROM t");
    // One answer is enough: the unknown table is refused before a second question or the file
    // dialog.
    x.inputs = {"nosuch"};
    x.toFile(5, "upd.sql");
    EXPECT_EQ(x.status(), "Invalid Table selected for Export...");
    EXPECT_FALSE(x.dialogShown());
    ASSERT_FALSE(x.prompts.isEmpty());
    // The reference points into the list and holds until another prompt is recorded.
    const MessgPrompt& notice = x.prompts.last();
    EXPECT_FALSE(notice.modal);
    EXPECT_EQ(notice.header, "Export to SQL File aborted");
    EXPECT_EQ(notice.message, "\"nosuch\" is not a a valid table - UPDATE exports MUST be for a valid existing Table "
                              "with a Primary Key to link updated values to.");
    EXPECT_EQ(notice.seconds, 12);

    x.inputs = {"t", "DIE"};
    x.toFile(3, "die.sql");
    EXPECT_EQ(x.status(), "User aborted Exporting...");

    // The folder does not exist, so creating the file fails; CSV asks no input first.
    x.toFile(0, "nosuchfolder/x.csv");
    EXPECT_EQ(x.status(), "Error creating File - Please check folder/file access");
}

TEST(ResultsMenu, RightClickCaptionsFollowTheCell)
{
    Window x;
    // The keys in the menu come from the selected table, so it must be selected before the clicks.
    x.w->SelectTable("t", "");
    ASSERT_EQ(x.w->lblTablePriKey->text(), "id");
    x.run("SELECT * FROM t");
    ASSERT_EQ(x.w->sgResults->Cells(2, 2), "say \"hi\"");

    struct Case {
        int col, row;
        const char *value, *valueItem, *sort, *rowItem, *keys;
        bool copyValue, valueActions;
    };
    // Long rows are shortened: the first case stops after three of the five values and ends in "
    // ...", the other two fit whole. The keys have the form name=value with a line end.
    const Case cases[] = {
        // a text cell of t: every action, the key read from the id column
        {2, 2, "Copy [say \"hi\"]", "[say \"hi\"]", "Sort by \"note\"", "[3,Limerick,\"say \"\"hi\"\"\" ...]",
         "id=3\r\n", true, true},
        // a blank cell: nothing to copy, the row still has its key
        {2, 5, "- Empty Value -", "- Empty Value -", "Sort by \"note\"", "[9,Arles,,NULL,NULL]", "id=9\r\n", false, true},
        // a BLOB shows as its mark
        {3, 1, "Copy [[Blob]]", "[[Blob]]", "Sort by \"pic\"", "[1,Paris,\"a,b\",[Blob],2.5]", "id=1\r\n", true, true},
    };
    for (const Case& c : cases) {
        x.rightClick(c.col, c.row);
        const TResultsMenuRes& m = x.w->MenuRes();
        EXPECT_EQ(x.w->mnuCopythisValue1->Caption(), QString::fromUtf8(c.value)) << c.col << "," << c.row;
        EXPECT_EQ(x.w->mnuCopythisValue1->isEnabled(), c.copyValue) << c.col << "," << c.row;
        EXPECT_EQ(x.w->mnuCellValue1->Caption(), QString::fromUtf8(c.valueItem)) << c.col << "," << c.row;
        EXPECT_EQ(x.w->mnuSortByThisCol1->Caption(), QString::fromUtf8(c.sort)) << c.col << "," << c.row;
        EXPECT_EQ(x.w->mnuRowActionsRow1->Caption(), QString::fromUtf8(c.rowItem)) << c.col << "," << c.row;
        EXPECT_EQ(x.w->mnuTableActionsTable1->Caption(), "[t]");
        EXPECT_EQ(m.sPKeys, QString::fromUtf8(c.keys)) << c.col << "," << c.row;
        EXPECT_TRUE(x.w->mnuCopyRow1->isEnabled());
        EXPECT_TRUE(x.w->mnuRowActions1->isEnabled());
        EXPECT_EQ(x.w->mnuCellValueActions1->isEnabled(), c.valueActions);
        EXPECT_TRUE(x.w->mnuTableActions1->isEnabled());
    }
    // the value item copies the cell unchanged
    x.rightClick(2, 2);
    x.w->mnuCopythisValue1->trigger();
    EXPECT_EQ(Clip(), "say \"hi\"");

    // with line numbers the row and header copies hold the "No" column
    x.w->mnuSettingsResultLineNos1->trigger();
    x.run("SELECT id, city FROM t WHERE id<4");
    ASSERT_EQ(x.w->sgResults->Cells(0, 0), "No");
    // The line numbers take column 0, so id is column 1 and city column 2.
    x.rightClick(2, 2);
    EXPECT_EQ(x.w->MenuRes().LineNoIdx, 0);
    EXPECT_EQ(x.w->MenuRes().sPKeys, "id=3\r\n");
    kvdmain::childByCaption(x.w->mnuCopyRow1, "as Comma-separated (CSV)")->trigger();
    EXPECT_EQ(Clip(), "No,id,city\r\n2,3,Limerick\r\n");
    kvdmain::childByCaption(x.w->mnuCopyHeader1, "as List")->trigger();
    EXPECT_EQ(Clip(), "No\r\nid\r\ncity\r\n");
    // Switched off again, because the columns below are counted without it.
    x.w->mnuSettingsResultLineNos1->trigger();

    // a computed column has no origin: row actions only
    x.run("SELECT id AS k, city || '!' AS shout FROM t");
    x.rightClick(1, 4);
    EXPECT_EQ(x.w->mnuCopythisValue1->Caption(), "Copy [Bonn!]");
    // The column is called k in the result, yet the key is named id: it follows the column's
    // origin and not its alias.
    EXPECT_EQ(x.w->MenuRes().sPKeys, "id=7\r\n");
    EXPECT_TRUE(x.w->mnuRowActions1->isEnabled());
    EXPECT_FALSE(x.w->mnuCellValueActions1->isEnabled());

    // the key of an attached table, not main's: its own rows have it, main's t has not
    const QString aux = x.folder + "/aux.db";
    ASSERT_EQ(RunProgram("sqlite3", {aux, "CREATE TABLE t(k INTEGER PRIMARY KEY, city TEXT); INSERT INTO t VALUES(5,'Oslo');"}).first, 0);
    // Attached on the window's own connection, since an attached database is visible to that
    // connection alone.
    RawExec(*x.w->Connection(), QString("ATTACH '" + aux + "' AS aux").toUtf8().constData());
    x.w->SelectTable("t", "aux");
    EXPECT_EQ(x.w->lblTablePriKey->text(), "k");
    x.run("SELECT * FROM aux.t");
    x.rightClick(1, 1);
    EXPECT_EQ(x.w->MenuRes().sPKeys, "k=5\r\n");
    EXPECT_TRUE(x.w->mnuCellValueActions1->isEnabled());
    // aux.t is still selected. Both tables are called t, so the schema has to be compared too;
    // otherwise a row of main would get a key that belongs to aux.
    x.run("SELECT * FROM main.t");
    x.rightClick(1, 1);
    EXPECT_TRUE(x.w->MenuRes().sPKeys.isEmpty());
    EXPECT_FALSE(x.w->mnuRowActions1->isEnabled());
    EXPECT_FALSE(x.w->mnuCellValueActions1->isEnabled());

    // a view selected in the tree has no key
    RawExec(*x.w->Connection(), "CREATE VIEW v AS SELECT * FROM main.t");
    x.w->SelectTable("v", "");
    x.run("SELECT * FROM v");
    x.rightClick(1, 1);
    EXPECT_FALSE(x.w->mnuRowActions1->isEnabled());
    EXPECT_EQ(x.w->mnuTableActionsTable1->Caption(), "[v]");
}

TEST(ResultsMenu, FullSetCopiesAfterFiltering)
{
    Window x;
    x.run("SELECT id, city FROM t");
    QTest::mouseClick(x.w->btnFilterShowHide, Qt::LeftButton);
    // Bonn is the one city this hides, so its name tells whether a copy follows the filter.
    QTest::keyClicks(x.w->edtFilterSpec, "ar |lim");
    TMenuItem* full = kvdmain::childByCaption(x.w->puQResults, "Copy the full Result-set");
    ASSERT_NE(full, nullptr);
    // CSV and tab copies hold the rows the filter shows
    kvdmain::childByCaption(full, "Comma Separated (CSV)")->trigger();
    EXPECT_EQ(Clip(), "id,city\r\n1,Paris\r\n3,Limerick\r\n6,Lima\r\n9,Arles\r\n");
    kvdmain::childByCaption(full, "Tab Separated (Spreadsheet)")->trigger();
    EXPECT_EQ(Clip(), "id\tcity\r\n1\tParis\r\n3\tLimerick\r\n6\tLima\r\n9\tArles\r\n");
    // the documents keep the hidden row
    kvdmain::childByCaption(full, "Structured JSON object")->trigger();
    EXPECT_TRUE(Clip().contains("Bonn"));
    kvdmain::childByCaption(full, "Structured XML")->trigger();
    EXPECT_TRUE(Clip().contains("Bonn"));
    // the Results menu's copy is the same command
    QGuiApplication::clipboard()->clear();
    // The clipboard was cleared so that the text compared below comes from this command and not
    // from an earlier copy.
    TMenuItem* main = kvdmain::childByCaption(x.w->mmnuResults, "Copy this Result-set to clipboard");
    kvdmain::childByCaption(main, "Comma Separated (CSV)")->trigger();
    EXPECT_EQ(Clip(), "id,city\r\n1,Paris\r\n3,Limerick\r\n6,Lima\r\n9,Arles\r\n");
}

TEST(ResultsMenu, QueryToFileCancelledOrBusy)
{
    Window x;
    // 200000 random values sorted without an index keep the statement busy long enough for the
    // timer below to step in.
    RawExec(*x.w->Connection(), "CREATE TABLE big(id INTEGER PRIMARY KEY, v TEXT);"
                                "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM c WHERE n<200000) "
                                "INSERT INTO big SELECT n, hex(randomblob(8)) FROM c;");
    x.w->memQry->SetText("SELECT * FROM big ORDER BY v");
    const QString second = x.folder + "/second.csv";
    QString busyStatus, header;
    QTimer inside;
    // The export runs inside toFile, so the test can act during it just through a timer served by
    // the export's own event processing.
    inside.setInterval(10);
    QObject::connect(&inside, &QTimer::timeout, [&] {
        TKProgress* p = OpenProgress();
        if (!p) return;
        // Stopped before the nested call, so that this block runs once even if events are
        // processed within it.
        inside.stop();
        header = p->lblProgHeader->text();
        // a second export while the first runs
        x.chosenFile = second;
        TMenuItem sender;
        sender.SetTag(0);
        x.w->btnQryToFileClick(&sender);
        // Read before the cancel, because the first export sets the status again when it ends.
        busyStatus = x.status();
        p->btnCancel->click();
    });
    // never hang: the statement is interrupted after 20 s
    QTimer guard;
    guard.setSingleShot(true);
    // sqlite3_interrupt makes the running statement return an error, so toFile can come back even
    // when no progress window appeared.
    QObject::connect(&guard, &QTimer::timeout, [&] { sqlite3_interrupt(x.w->Connection()->Handle()); });
    guard.start(20000);
    inside.start();
    x.toFile(0, "big.csv");
    guard.stop();
    EXPECT_FALSE(header.isEmpty());
    EXPECT_EQ(busyStatus, "Error: Busy executing a prior Query...");
    EXPECT_FALSE(QFile::exists(second));
    // A cancel reaches the statement as an interrupt, so it is reported as a database error.
    EXPECT_EQ(x.status(), "Error writing Query to File: DB Error: interrupted");
    EXPECT_EQ(OpenProgress(), nullptr);
    EXPECT_TRUE(x.opens.Opened.isEmpty());

    // the connection is free again: the same export runs to its end
    x.w->memQry->SetText("SELECT * FROM big WHERE id<=3");
    x.toFile(0, "small.csv");
    EXPECT_EQ(x.status(), "Success writing Query to File.");
    EXPECT_EQ(Bytes(x.chosenFile).count('\n'), 4);
}

TEST(ResultsMenu, EditorPopUpExportsThroughTheSameCommand)
{
    Window x;
    TMenuItem* exp = kvdmain::childByCaption(x.w->puQry, "Export full Query data");
    ASSERT_NE(exp, nullptr);
    TMenuItem* toSQL = kvdmain::childByCaption(exp, "to SQL File");
    ASSERT_NE(toSQL, nullptr);
    struct Item { TMenuItem* parent; const char* caption; int tag; };
    const Item items[] = {{exp, "to CSV File...", 0},
                          {exp, "to XML File...", 1},
                          {exp, "to JSON File...", 2},
                          {toSQL, "using INSERT statements...", 3},
                          {toSQL, "using REPLACE statements...", 4},
                          {toSQL, "using UPDATE on Primary Keys...", 5}};
    for (const Item& i : items) {
        TMenuItem* m = kvdmain::childByCaption(i.parent, i.caption);
        ASSERT_NE(m, nullptr) << i.caption;
        // These tags are the ones toFile sends, so both ways reach the same format.
        EXPECT_EQ(m->Tag(), i.tag) << i.caption;
    }
    EXPECT_NE(kvdmain::childByCaption(exp, "into New Table..."), nullptr);

    // enabled for row queries only, as the Query menu's
    QMenu* pop = x.w->puQry->SubMenu();
    x.w->memQry->SetText("DELETE FROM t");
    // The signal is sent by hand because the item's enabled state is brought up to date when the
    // menu is about to show; no menu opens.
    emit pop->aboutToShow();
    EXPECT_FALSE(exp->isEnabled());
    x.w->memQry->SetText("SELECT id, city FROM t WHERE id<4");
    emit pop->aboutToShow();
    EXPECT_TRUE(exp->isEnabled());

    x.chosenFile = x.folder + "/pop.csv";
    kvdmain::childByCaption(exp, "to CSV File...")->trigger();
    EXPECT_EQ(x.status(), "Success writing Query to File.");
    EXPECT_EQ(Bytes(x.chosenFile), "id,city\r\n1,Paris\r\n3,Limerick\r\n");
    x.inputs = {"t", "SQLite"};
    x.chosenFile = x.folder + "/pop.sql";
    kvdmain::childByCaption(toSQL, "using REPLACE statements...")->trigger();
    EXPECT_EQ(x.status(), "Success writing Query to File.");
    EXPECT_TRUE(Bytes(x.chosenFile).contains("REPLACE INTO"));
}

