// The sheet import window, driven as a user drives it: its boxes, its Accept and Cancel.
#include "ImportWindows.h"

#include "../../windows/ui/DbWindowFixture.h"

#include "StdSQLite3.h"
#include "StdTools.h"
#include "TMenuItem.h"

#include <QHeaderView>
#include <QLabel>

namespace {
struct Outcome {
    bool ok = false;
    QString name, e;
};

// EditCSVList through the program's slot; Act runs on the window once its sheet shows.
Outcome Edit(TSQLite3Database& db, QString Text, const QString& Name, std::function<void(TfrmKvdCSVImp*)> Act,
             const QString& Replace = QString(), bool FromResults = false)
{
    Outcome o;
    o.name = Name;
    if (Act) WhenLoaded<TfrmKvdCSVImp>(Act);
    o.ok = KvdToolHooks().EditCSVList(db, Text, o.name, o.e, Replace, FromResults);
    return o;
}

void Accept(TfrmKvdCSVImp* w)
{
    Click(w->btnAccept);
}
}  // namespace

TEST(CSVImpWindow, PastedTextBecomesATableOnAccept)
{
    ToolHooksScope tools;
    Responder r;
    auto db = OpenNewDB("csvimp_e2e");
    QString create;
    const Outcome o = Edit(*db, "id,name\r\n1,a\r\n2,b", "t", [&](TfrmKvdCSVImp* w) {
        EXPECT_EQ(w->Caption(), "Table Data  -  Edit & Import");
        EXPECT_EQ(w->edtTableName->text(), "t");
        EXPECT_EQ(w->lblColumn->text(), "id");
        EXPECT_EQ(w->cbType->currentText(), "INTEGER");
        EXPECT_EQ(w->cbConstraint->currentText(), "PRIMARY KEY");
        EXPECT_EQ(w->lblColProps->text(), "I - Integer-Iterated\r\nU - Unique");
        Accept(w);
        create = w->LastCreateSQL();
    });
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.name, "t");
    EXPECT_EQ(o.e, "");
    EXPECT_EQ(create, "CREATE TABLE IF NOT EXISTS t (\"id\" INTEGER PRIMARY KEY, \"name\" TEXT);");
    EXPECT_EQ(CSV(*db, "SELECT * FROM t"), "1,a\r\n2,b\r\n");
}

// What the caller gets back for each kind of text, and Cancel.
TEST(CSVImpWindow, OutcomesForTheCaller)
{
    ToolHooksScope tools;
    Responder r;
    auto db = OpenNewDB("csvimp_outcomes");
    struct Case {
        const char* text;
        const char* name;
        bool accept;
        bool ok;
        const char* e;
        const char* check;    // a query and its result CSV, when set
        const char* result;
    };
    const Case cases[] = {
        {"a,b\r\n1,2", "table", true, true, "", "SELECT * FROM \"table\"", "1,2\r\n"},
        {"a,b\r\n1,2", "order", true, true, "", "SELECT count(*) FROM \"order\"", "1\r\n"},
        {"a,b\r\n1,2", "2023sales", true, true, "", "SELECT count(*) FROM \"2023sales\"", "1\r\n"},
        {"h1,h2\r\n5\" screen,x\r\ny,z", "s", true, true, "", "SELECT h1 FROM s ORDER BY rowid", "\"5\"\" screen\"\r\ny\r\n"},
        {"id,note\r\n1,\"a\r\nb\"", "n", true, true, "", "SELECT hex(note) FROM n", "610D0A62\r\n"},
        {"id,pic\r\n1,0xCAFE\r\n2,NULL", "p", true, true, "", "SELECT typeof(pic) || quote(pic) FROM p ORDER BY id",
         "blobX'CAFE'\r\nnullNULL\r\n"},
        {"\"\"\");--\",b\r\n1,2", "h", true, true, "", "SELECT group_concat(name) FROM pragma_table_info('h')", "\"\"\");--,b\"\r\n"},
        {"", "e", false, false, "Import Datalist is Empty.", nullptr, nullptr},
        {"a,b\r\n\"x,1\r\n", "u", false, false, "Import CSV Data Error - Unterminated quoted field", nullptr, nullptr},
        {"a,b\r\n1,2", "c", false, false, "User aborted Importing", "SELECT count(*) FROM sqlite_master WHERE name = 'c'", "0\r\n"},
    };
    for (const Case& c : cases) {
        const bool shows = QString(c.text).size() > 0 && !QString(c.e).startsWith("Import CSV");
        const Outcome o = Edit(*db, c.text, c.name,
                               shows ? std::function<void(TfrmKvdCSVImp*)>([&c](TfrmKvdCSVImp* w) {
                                   if (c.accept) Accept(w);
                                   else Click(w->btnCancel);
                               })
                                     : nullptr);
        EXPECT_EQ(o.ok, c.ok) << c.name << " " << o.e.toStdString();
        EXPECT_EQ(o.e, c.e) << c.name;
        if (c.ok) {
            EXPECT_EQ(o.name, c.name);
        }
        if (c.check) {
            EXPECT_EQ(CSV(*db, c.check), c.result) << c.name;
        }
    }
    // a closed connection
    TSQLite3Database closed;
    QString text = "a,b\r\n1,2", name = "x", e;
    EXPECT_FALSE(KvdToolHooks().EditCSVList(closed, text, name, e, QString(), false));
    EXPECT_EQ(e, "Database Connector failure.");
}

// A row the database refuses, or a view under the name: the warning, the window stays, nothing
// is left; the user mends the sheet and imports.
TEST(CSVImpWindow, FailedImportKeepsTheWindowOpen)
{
    ToolHooksScope tools;
    Responder r;
    auto db = OpenNewDB("csvimp_fail");
    RawExec(*db, "CREATE VIEW v AS SELECT 1 AS x;");
    bool stayed = false;
    QString lastError;
    const Outcome o = Edit(*db, "id,name\r\n1,a\r\n,b\r\n3,c", "t", [&](TfrmKvdCSVImp* w) {
        // no key is proposed for a column with an empty value: the user's own choice fails
        EXPECT_EQ(w->cbConstraint->currentText(), "---");
        Choose(w->cbConstraint, "PRIMARY KEY");
        Accept(w);
        stayed = w->isVisible();
        lastError = w->fLastError;
        EXPECT_EQ(CSV(*db, "SELECT count(*) FROM sqlite_master WHERE name = 't'"), "0\r\n");
        Choose(w->cbConstraint, "---");
        Accept(w);
    });
    EXPECT_TRUE(stayed);
    EXPECT_EQ(lastError, "Line 2 contained invalid data: datatype mismatch");
    EXPECT_TRUE(r.said().contains("WARNING: Import Error|Line 2 contained invalid data: datatype mismatch")) << r.said().join("\n").toStdString();
    EXPECT_TRUE(o.ok) << o.e.toStdString();
    EXPECT_EQ(CSV(*db, "SELECT count(*) FROM t"), "3\r\n");

    const Outcome v = Edit(*db, "a,b\r\n1,2", "v", [&](TfrmKvdCSVImp* w) {
        // the view counts as a name in use only for tables; the CREATE fails on it
        Accept(w);
        lastError = w->fLastError;
        Click(w->btnCancel);
    });
    EXPECT_FALSE(v.ok);
    EXPECT_EQ(lastError, "Failed to Create Imported Table: DB Error: cannot modify v because it is a view");
}

// Text the reader took as it stands but that may merge lines: a notice on loading, the import
// stays possible.
TEST(CSVImpWindow, StrayQuoteIsSaidWhenTheSheetLoads)
{
    ToolHooksScope tools;
    Responder r;
    auto db = OpenNewDB("csvimp_stray");
    QString error;
    const Outcome o = Edit(*db, "a,b\n1,\"x\n2,\"y\n3,z\n", "t", [&](TfrmKvdCSVImp* w) {
        error = w->lblError->text();
        Accept(w);
    });
    EXPECT_EQ(r.said().filter("Line 1").join("\n"), "Please Note:|Line 1: a quoted field runs over a line end");
    EXPECT_EQ(error, "");
    EXPECT_TRUE(o.ok) << o.e.toStdString();
    EXPECT_EQ(CSV(*db, "SELECT * FROM t"), "1,\"x\n2,y\"\r\n3,z\r\n");
}

// The name box and the column boxes: their checks and what they write to the sheet.
TEST(CSVImpWindow, NameAndColumnChecks)
{
    ToolHooksScope tools;
    Responder r;
    auto db = OpenNewDB("csvimp_names");
    RawExec(*db, "CREATE TABLE t1(x);");
    Edit(*db, "ID,id,c\r\n1,2,3\r\n2,3,4", "a b", [&](TfrmKvdCSVImp* w) {
        EXPECT_EQ(w->lblTableNameError->text(), "Tablename not accepted, try: ab");
        EXPECT_EQ(w->lblTableNameError->toolTip(), "Click to auto-fix...");
        QTest::mouseClick(w->lblTableNameError, Qt::LeftButton);
        EXPECT_EQ(w->edtTableName->text(), "ab");
        for (const auto& [typed, error] : {std::pair{"", "Tablename may not be Empty"},
                                          {"t1", "Tablename already Exists, try: t2"},
                                          {"T1", "Tablename already Exists, try: T2"},
                                          {"fresh", ""}}) {
            TypeInto(w->edtTableName, typed);
            EXPECT_EQ(w->lblTableNameError->text(), error) << typed;
        }
        // the analysis made the headers unique; ID and id typed: the duplicate blocks Accept
        EXPECT_EQ(w->sgData->Cells(1, 1), "idA");
        ClickCell(w->sgDataView, 1, 6);
        EXPECT_EQ(w->fCol, 1);
        EXPECT_EQ(w->edtColName->text(), "idA");
        TypeInto(w->edtColName, "id");
        EXPECT_EQ(w->lblError->text(), "Duplicate Column: \"id\"");
        EXPECT_FALSE(w->btnAccept->isEnabled());
        TypeInto(w->edtColName, "first name!");
        EXPECT_EQ(w->sgData->Cells(1, 1), "firstname");
        EXPECT_EQ(w->lblError->text(), "");
        EXPECT_TRUE(w->btnAccept->isEnabled());
        TypeInto(w->edtColName, "!!!");
        EXPECT_EQ(w->sgData->Cells(1, 1), w->sgData->Cells(1, 0));
        // the primary key moves to column 3
        ClickCell(w->sgDataView, 2, 5);
        Choose(w->cbConstraint, "PRIMARY KEY");
        EXPECT_EQ(w->sgData->Cells(0, 3), "");
        EXPECT_EQ(w->sgData->Cells(2, 3), "PRIMARY KEY");
        Choose(w->cbType, "TEXT");
        EXPECT_EQ(w->sgData->Cells(2, 2), "TEXT");
        Click(w->btnCancel);
    });
    // wider than the connection's column limit: refused before Accept
    QStringList cols;
    for (int c = 1; c <= 2001; ++c) cols << QString("c%1").arg(c);
    Edit(*db, cols.join(',') + "\r\n" + cols.join(',') + "\r\n", "wide", [&](TfrmKvdCSVImp* w) {
        EXPECT_EQ(w->lblError->text(), "Too many Columns for a Table: 2001 (the database allows 2000)");
        EXPECT_FALSE(w->btnAccept->isEnabled());
        Click(w->btnCancel);
    });
}

// A sheet replacing a table: Accept under its name replaces it, Cancel or another name keeps it.
TEST(CSVImpWindow, ReplaceTableIsTakenOverOnlyOnAcceptUnderItsName)
{
    ToolHooksScope tools;
    Responder r;
    auto db = OpenNewDB("csvimp_replace");
    RawExec(*db, "CREATE TABLE r(x); INSERT INTO r VALUES (1), (2), (3);");
    Edit(*db, "a,b\r\n1,2", "r", [](TfrmKvdCSVImp* w) { Click(w->btnCancel); }, "r");
    EXPECT_EQ(CSV(*db, "SELECT count(*) FROM r"), "3\r\n");
    Edit(*db, "a,b\r\n1,2", "r", [](TfrmKvdCSVImp* w) {
        TypeInto(w->edtTableName, "r2");
        Accept(w);
    }, "r");
    EXPECT_EQ(CSV(*db, "SELECT count(*) FROM r") + CSV(*db, "SELECT count(*) FROM r2"), "3\r\n1\r\n");
    const Outcome o = Edit(*db, "a,b\r\n1,2", "r", [](TfrmKvdCSVImp* w) {
        EXPECT_EQ(w->lblTableNameError->text(), "");
        Accept(w);
    }, "r");
    EXPECT_TRUE(o.ok) << o.e.toStdString();
    EXPECT_EQ(CSV(*db, "SELECT * FROM r"), "1,2\r\n");
}

// The sheet menu's commands on the current column and row.
TEST(CSVImpWindow, SheetMenuCommands)
{
    ToolHooksScope tools;
    Responder r;
    auto db = OpenNewDB("csvimp_menu");
    Edit(*db, "n,s\r\n10,abcdef\r\n9,aAa\r\n100,x", "t", [&](TfrmKvdCSVImp* w) {
        ClickCell(w->sgDataView, 0, 5);
        w->gridMenuItem("Sort by this Column/Ascending  [ upward ]/Auto")->Click();
        EXPECT_EQ(w->sgData->Cells(0, 5) + w->sgData->Cells(0, 6) + w->sgData->Cells(0, 7), "910100");
        w->gridMenuItem("Sort by this Column/Ascending  [ upward ]/Alpha  [ A...Z ]")->Click();
        EXPECT_EQ(w->sgData->Cells(0, 5) + w->sgData->Cells(0, 6) + w->sgData->Cells(0, 7), "101009");
        ClickCell(w->sgDataView, 1, 5);
        r.texts << "a" << "b";
        w->gridMenuItem("Adjust Column Values/Replace text...")->Click();
        EXPECT_EQ(w->sgData->Cells(1, 7), "bbb");
        r.texts << "XY" << "3";
        w->gridMenuItem("Adjust Column Values/Insert some text...")->Click();
        EXPECT_EQ(w->sgData->Cells(1, 5), "bbXYcdef");
        w->gridMenuItem("Copy Grid/in CSV Format")->Click();
        EXPECT_EQ(GetClipboardText(true), "n,s\r\n10,bbXYcdef\r\n100,xXY\r\n9,bbXYb\r\n");
        w->gridMenuItem("Delete Column")->Click();
        EXPECT_EQ(w->sgData->ColCount(), 2);
        Click(w->btnCancel);
    });
    EXPECT_TRUE(r.said().contains(
        "Please Note:|You need a minimum of 1 Primary Key Column and 1 data Column for an Importable CSV Table."))
        << r.said().join("\n").toStdString();
}

// Scrolled to the last of 500 rows, the five header rows stay in view.
TEST(CSVImpWindow, HeaderRowsStayInViewWhenScrolled)
{
    ToolHooksScope tools;
    Responder r;
    auto db = OpenNewDB("csvimp_scroll");
    QString text = "id,name\r\n";
    for (int i = 1; i <= 500; ++i) text += QString::number(i) + ",n" + QString::number(i) + "\r\n";
    Edit(*db, text, "t", [&](TfrmKvdCSVImp* w) {
        TStringGridView* v = w->sgDataView;
        for (int k = 0; k < 200; ++k) QTest::keyClick(v, Qt::Key_PageDown);
        QApplication::processEvents();
        EXPECT_GT(v->TopRow(), 400);
        QHeaderView* h = v->horizontalHeader();
        EXPECT_TRUE(Reachable(h));
        int total = 0;
        for (int row = 0; row < 5; ++row) total += w->sgData->RowHeights(row);
        EXPECT_EQ(h->height(), total);
        int c = -1, row = -1;
        v->MouseToCell(h->mapTo(v, QPoint(h->sectionViewportPosition(0) + 5, total - 3)), c, row);
        EXPECT_EQ(row, 4);
        Click(w->btnCancel);
    });
}

// The results of a query into a new table through the real sheet: line breaks, BLOBs, NULLs
// and the text NULL keep their values.
TEST(CSVImpWindow, ResultsIntoANewTableKeepTheirValues)
{
    ToolHooksScope tools;
    DbWindow x("csvimp_results",
               "CREATE TABLE t(id INTEGER PRIMARY KEY, note TEXT, pic BLOB);"
               "INSERT INTO t VALUES (1, 'two' || char(10) || 'lines', NULL), (2, 'x', x'CAFE'), (3, 'NULL', NULL);");
    x.run("SELECT * FROM t");
    WhenLoaded<TfrmKvdCSVImp>([](TfrmKvdCSVImp* w) {
        TypeInto(w->edtTableName, "copy");
        Click(w->btnAccept);
    });
    x.w->mnuResultsMakeTable2->trigger();
    EXPECT_EQ(x.status(), "Success: Created Table \"copy\".");
    EXPECT_EQ(x.read("SELECT group_concat(name || ' ' || type) FROM pragma_table_info('copy')"),
              "\"id INTEGER,note TEXT,pic BLOB\"\r\n");
    EXPECT_EQ(x.read("SELECT id, hex(note), typeof(pic), quote(pic) FROM copy ORDER BY id"),
              "1,74776F0A6C696E6573,null,\"NULL\"\r\n2,78,blob,X'CAFE'\r\n3,4E554C4C,null,\"NULL\"\r\n");
}

// The analysis, at load and on "Re-Analyze", works under its progress window with the sheet
// hidden, column by column; the sheet shows again afterwards.
TEST(CSVImpWindow, AnalysisShowsItsProgressWithTheSheetHidden)
{
    ToolHooksScope tools;
    Responder r;
    auto db = OpenNewDB("csvimp_analysis_progress");
    ProgressSeen progress;
    bool sheetBack = false;
    Edit(*db, "a,b,c\r\n1,x,y\r\n2,z,w", "t", [&](TfrmKvdCSVImp* w) {
        progress.AtShow = [w] { return w->sgDataView->isHidden(); };
        Click(w->btnRefreshConstraints);
        sheetBack = Reachable(w->sgDataView);
        Click(w->btnCancel);
    });
    EXPECT_TRUE(sheetBack);
    ASSERT_EQ(progress.seen.size(), 2);
    for (const ProgressSeen::Seen& s : progress.seen) {
        EXPECT_EQ(s.header, "Reading Column Constraints...");
        EXPECT_EQ(s.lastLine, "Analyzing Col: c");
        EXPECT_TRUE(s.dualBars);
        EXPECT_FALSE(s.canCancel);
        EXPECT_TRUE(s.timeRemain);
        EXPECT_EQ(s.bar, 0x00458898);   // RGB (152, 136, 69) on (80, 68, 34), text (248, 244, 224)
        EXPECT_EQ(s.back, 0x00224450);
        EXPECT_EQ(s.font, 0x00E0F4F8);
    }
    // the first one shows before the test could note the sheet; the second finds it hidden
    EXPECT_TRUE(progress.seen[1].atShow);
}

// Each control with a help text shows the panel while the pointer is over it; leaving hides it.
TEST(CSVImpWindow, HelpPanelsFollowThePointer)
{
    ToolHooksScope tools;
    Responder r;
    auto db = OpenNewDB("csvimp_help");
    Edit(*db, "id,name\r\n1,a\r\n2,b", "t", [&](TfrmKvdCSVImp* w) {
        struct Case {
            QWidget* over;
            QString title;
            QString part;   // a part of the text that only this panel shows
        };
        const Case cases[] = {
            {w->imgHelpTable, "- Table Data -", "Specify the New Table name above"},
            {w->imgHelpConstraints, "- Column Settings -", "  U - Unique\r\n  S - Single-Value"},
            {w->imgHelpSheet, "- Sheet Header Legend -", "  Line 4 - Column Constraint to use\r\n"},
            {w->imgHelpImport, "- Create Table from Data -", "Create Table \"t\" with 2 columns"},
            {w->btnAccept, "- Create Table from Data -", "  - Insert 2 rows of data into it."},
        };
        for (const Case& c : cases) {
            const QString s = HelpOver(w, c.over);
            EXPECT_TRUE(s.startsWith(c.title + "|")) << s.toStdString();
            EXPECT_TRUE(s.contains(c.part)) << s.toStdString();
        }
        // no warnings yet: their labels show no help
        EXPECT_EQ(HelpOver(w, w->lblTableNameError), "");
        EXPECT_EQ(HelpOver(w, w->lblError), "");

        TypeInto(w->edtTableName, "a b");
        ASSERT_FALSE(w->btnAccept->isEnabled());
        EXPECT_EQ(HelpOver(w, w->lblTableNameError), TableErrorHelpText("a b"));
        const QString importError = ImportErrorHelpText("Tablename not accepted, try: ab");
        EXPECT_EQ(HelpOver(w, w->lblError), importError);
        // over the disabled Accept the import error instead of what Accept does
        EXPECT_EQ(HelpOver(w, w->btnAccept), importError);
        // closed with a panel showing: the next sheet opens without it
        Hover(w->imgHelpTable);
        ASSERT_TRUE(w->pnlHelp->isVisible());
        Click(w->btnCancel);
    });
    bool helpShown = true;
    Edit(*db, "id,name\r\n1,a\r\n", "t", [&](TfrmKvdCSVImp* w) {
        helpShown = w->pnlHelp->isVisible();
        Click(w->btnCancel);
    });
    EXPECT_FALSE(helpShown);
}
