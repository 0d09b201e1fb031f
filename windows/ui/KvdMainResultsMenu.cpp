// The database window's results menu: its context record, the copies, the saves and
// "Query to File".
#include "KvdMain.h"
#include "KvdHeldFiles.h"
#include "Dialogs.h"
#include "KMessg.h"
#include "KProgress.h"
#include "KvdMainParts.h"
#include "KvdFileOps.h"
#include "KvdQueryRun.h"
#include "KvdSaveTarget.h"
#include "StdTools.h"
#include "StdToolsCSV.h"
#include "StdToolsGrid.h"
#include "StdToolsLists.h"
#include "StdToolsSettings.h"
#include "SynEdit.h"
#include "TMenuItem.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>

using namespace kvdmain;

namespace {
// Gives an item of the frame's menus its handler.
void connectItem(TMenuItem* m, TNotifyEvent onClick, int tag)
{
    // Callers pass the result of childByCaption straight in, so a caption that is not found leaves
    // its item unconnected instead of ending in a null access.
    if (!m) return;
    m->SetTag(tag);
    m->SetOnClick(std::move(onClick));
    m->setEnabled(true);
}

void moveTo(TMenuItem* parent, TMenuItem* m, int index)
{
    // The entry already sits under parent when it arrives here, so it is taken out first. The
    // index therefore counts the entries that remain without it.
    parent->Remove(m);
    parent->Insert(index, m);
}
}  // namespace

// Adds entries to puQResults in two groups, the copies at the top and the action submenus right
// after mnuSortByThisCol1, then gives the main menus' items the same handlers. Several items share
// one handler, and the tag alone tells it which format is wanted. A tag and the code that reads it
// must therefore change together.
void TfrmKvdMain::buildResultsMenu()
{
    TMenuItem* p = puQResults;
    const TNotifyEvent copyValue = [this](QObject*) { mnuCopythisValue1Click(); };
    const TNotifyEvent copyRow = [this](QObject* s) { mnuCopyLineCommaSeparated1Click(s); };
    const TNotifyEvent copyCol = [this](QObject* s) { mnuResultsCopyColWithHeader1Click(s); };
    const TNotifyEvent copyHeader = [this](QObject* s) { mnuResultsCopyHeaderList1Click(s); };
    const TNotifyEvent copyCSV = [this](QObject*) { btnCopyCSVClick(); };
    const TNotifyEvent copyTab = [this](QObject*) { btnCopyExcelClick(); };
    const TNotifyEvent copyDoc = [this](QObject* s) { btnCopyXMLClick(s); };
    const TNotifyEvent saveCSV = [this](QObject*) { btnSaveCSVClick(); };
    const TNotifyEvent saveDoc = [this](QObject* s) { btnSaveXMLClick(s); };
    const TNotifyEvent toFile = [this](QObject* s) { btnQryToFileClick(s); };

    // Counts the next place from the top. The single value takes 0, the header 1, the column 2,
    // the row 3 and the full result 4.
    int at = 0;
    mnuCopythisValue1 = item(p, QStringLiteral("Copy this Value"), true, copyValue);
    moveTo(p, mnuCopythisValue1, at++);
    mnuCopyHeader1 = sub(p, QStringLiteral("Copy the Header"));
    moveTo(p, mnuCopyHeader1, at++);
    item(mnuCopyHeader1, QStringLiteral("as List"), false, copyHeader, 0);
    item(mnuCopyHeader1, QStringLiteral("of this Column only"), false, copyHeader, 2);
    TMenuItem* names = sub(mnuCopyHeader1, QStringLiteral("as comma-seperated Field-names"));
    struct TagItem { const char* caption; int tag; };
    // Used for both the header and the column submenu, so tags 10 to 14 must stand for the same
    // quoting in HeaderCopyText and in ColumnCopyText.
    const TagItem quoted[] = {{"without Quotes", 10}, {"with single Quotes     ( ' ... ' )", 11},
                              {"with double Quotes  ( \" ... \" )", 12}, {"with Back-ticks           ( ` ... ` )", 13},
                              {"with Brackets              ( [ ... ] )", 14}};
    for (const TagItem& t : quoted) item(names, QString::fromUtf8(t.caption), false, copyHeader, t.tag);

    mnuCopyColumn1 = sub(p, QStringLiteral("Copy this Column"));
    moveTo(p, mnuCopyColumn1, at++);
    for (const TagItem& t : {TagItem{"as List", 0}, TagItem{"as List - without Header", 1},
                             TagItem{"as Unique List - no duplicates", 2}})
        item(mnuCopyColumn1, QString::fromUtf8(t.caption), false, copyCol, t.tag);
    TMenuItem* joined = sub(mnuCopyColumn1, QStringLiteral("as comma-separated Values"));
    for (const TagItem& t : quoted) item(joined, QString::fromUtf8(t.caption), false, copyCol, t.tag);
    // Sits in the column submenu but goes to the header handler, where tag 2 is the same choice as
    // "of this Column only" above.
    item(mnuCopyColumn1, QStringLiteral("Column Header only"), false, copyHeader, 2);

    mnuCopyRow1 = sub(p, QStringLiteral("Copy this Row"));
    moveTo(p, mnuCopyRow1, at++);
    // The position in this array becomes the tag that RowCopyText receives: JSON, at index 7, is
    // sent as 7. Moving a caption without changing RowCopyText would pair it with another format,
    // and the loop below must match the array's length.
    const char* const rowShapes[] = {"as Comma-separated (CSV)", "as Comma-data (CSV without Header)", "as Value List",
                                     "as Property-Value pairs", "as Tab separated  (without Header)",
                                     "as Tab separated  (Spreadsheet format)", "as Structured XML",
                                     "as Structured JSON object", "as SQL VALUES(...) clause",
                                     "as SQL VALUES  (without Field-names)"};
    for (int i = 0; i < 10; ++i) item(mnuCopyRow1, QString::fromUtf8(rowShapes[i]), false, copyRow, i);

    TMenuItem* full = sub(p, QStringLiteral("Copy the full Result-set"));
    moveTo(p, full, at++);
    item(full, QStringLiteral("Comma Separated (CSV)"), false, copyCSV);
    item(full, QStringLiteral("Tab Separated (Spreadsheet)"), false, copyTab);
    // The document handlers for copying and saving share these tags: 1 is XML and 2 is JSON.
    item(full, QStringLiteral("Structured XML"), false, copyDoc, 1);
    item(full, QStringLiteral("Structured JSON object"), false, copyDoc, 2);

    // Looked up only now, because the entries moved to the top have shifted the sort item. The
    // three action submenus follow directly behind it.
    at = p->IndexOf(mnuSortByThisCol1) + 1;
    mnuCellValueActions1 = sub(p, QStringLiteral("Cell-value actions"));
    moveTo(p, mnuCellValueActions1, at++);
    // The caption is a filler until PrepareResultsMenu supplies one for the cell. A click copies
    // the value, just like the item below it.
    mnuCellValue1 = item(mnuCellValueActions1, QStringLiteral("- Empty Value -"), false, copyValue);
    item(mnuCellValueActions1, QStringLiteral("Copy this Value"), false, copyValue);
    mnuRowActions1 = sub(p, QStringLiteral("Row actions"));
    moveTo(p, mnuRowActions1, at++);
    mnuRowActionsRow1 = item(mnuRowActions1, QStringLiteral("[]"), false, copyRow, 0);
    mnuTableActions1 = sub(p, QStringLiteral("Table actions"));
    moveTo(p, mnuTableActions1, at++);
    // Created without a handler, as it serves to show the caption that PrepareResultsMenu sets.
    mnuTableActionsTable1 = item(mnuTableActions1, QStringLiteral("[]"));
    item(mnuTableActions1, QStringLiteral("Show full Table-Menu"), false,
         [this](QObject*) { mnuFuncTableShowFullTableMenu1Click(); });

    TMenuItem* save = sub(p, QStringLiteral("Save these Results"));
    item(save, QStringLiteral("as CSV File..."), false, saveCSV);
    item(save, QStringLiteral("as XML File..."), false, saveDoc, 1);
    item(save, QStringLiteral("as JSON File..."), false, saveDoc, 2);

    // the main menus' Results and Query items
    if (TMenuItem* c = childByCaption(mmnuResults, QStringLiteral("Copy this Result-set to clipboard"))) {
        // These items are found by their caption, so the texts here must agree with those in the
        // main menu. A caption changed on one side only leaves its item without this handler, and
        // no message tells of it.
        connectItem(childByCaption(c, QStringLiteral("Comma Separated (CSV)")), copyCSV, 0);
        connectItem(childByCaption(c, QStringLiteral("Tab Separated (Spreadsheet)")), copyTab, 0);
        connectItem(childByCaption(c, QStringLiteral("Structured XML")), copyDoc, 1);
        connectItem(childByCaption(c, QStringLiteral("Structured JSON object")), copyDoc, 2);
    }
    if (TMenuItem* s = childByCaption(mmnuResults, QStringLiteral("Save this Result-set"))) {
        connectItem(childByCaption(s, QStringLiteral("as CSV File...")), saveCSV, 0);
        connectItem(childByCaption(s, QStringLiteral("as XML File...")), saveDoc, 1);
        connectItem(childByCaption(s, QStringLiteral("as JSON File...")), saveDoc, 2);
    }
    // From here on the tag becomes the Tag of a TQueryFileJob: 0 is CSV, 1 XML, 2 JSON, and 3 to 5
    // are the SQL forms.
    connectItem(childByCaption(mmnuQryExport, QStringLiteral("to CSV File")), toFile, 0);
    connectItem(childByCaption(mmnuQryExport, QStringLiteral("to XML File")), toFile, 1);
    connectItem(childByCaption(mmnuQryExport, QStringLiteral("to JSON File")), toFile, 2);
    if (TMenuItem* s = childByCaption(mmnuQryExport, QStringLiteral("to SQL File"))) {
        connectItem(childByCaption(s, QStringLiteral("using INSERT statements")), toFile, 3);
        connectItem(childByCaption(s, QStringLiteral("using REPLACE statements")), toFile, 4);
        connectItem(childByCaption(s, QStringLiteral("using UPDATE on Primary Keys")), toFile, 5);
    }
    // The button passes no sender. In btnQryToFileClick a tag outside 0 to 5 is taken as 0, the
    // CSV export.
    connect(btnQryToFile, &QPushButton::clicked, this, [this] { btnQryToFileClick(nullptr); });
}

// The items of "Cell-value actions", "Row actions" and "Table actions" on the results cell.
void TfrmKvdMain::buildCellActions()
{
    const TNotifyEvent value = [this](QObject* s) { mnuFuncValueChange1Click(s); };
    const TNotifyEvent valueSQL = [this](QObject* s) { mnuFuncValueShowSelSQL1Click(s); };
    const TNotifyEvent row = [this](QObject* s) { mnuFuncLineEdit1Click(s); };
    const TNotifyEvent table = [this](QObject* s) { mnuFuncTableShowRenameSQL1Click(s); };

    // Needs the submenus made by buildResultsMenu, so that method must have run first. The line
    // separates the entries it put there from the actions added here.
    line(mnuCellValueActions1);
    mnuFuncValueChange1 = item(mnuCellValueActions1, QStringLiteral("Edit Value"), true, value, 0);
    item(mnuCellValueActions1, QStringLiteral("Show SQL to Edit this Value"), false, value, 1);
    line(mnuCellValueActions1);
    item(mnuCellValueActions1, QStringLiteral("List Unique column values"), false, valueSQL, 2);
    item(mnuCellValueActions1, QStringLiteral("Show SELECT SQL"), false, valueSQL, 10);
    item(mnuCellValueActions1, QStringLiteral("Show UPDATE SQL"), false, valueSQL, 11);
    item(mnuCellValueActions1, QStringLiteral("Show Unique column values SQL"), false, valueSQL, 12);

    line(mnuRowActions1);
    // Tags 0 to 2 stand for work on the row itself, while 10 to 12 ask for the matching SQL to be
    // shown.
    item(mnuRowActions1, QStringLiteral("Show in Value Editor"), false, row, 0);
    item(mnuRowActions1, QStringLiteral("Duplicate this Row"), false, row, 1);
    mnuFuncLineRemove1 = item(mnuRowActions1, QStringLiteral("Remove this Row"), false, row, 2);
    line(mnuRowActions1);
    item(mnuRowActions1, QStringLiteral("Show UPDATE SQL for this Row"), true, row, 10);
    item(mnuRowActions1, QStringLiteral("Show INSERT SQL to Copy Row"), false, row, 11);
    item(mnuRowActions1, QStringLiteral("Show DELETE SQL to Remove Row"), false, row, 12);

    line(mnuTableActions1);
    item(mnuTableActions1, QStringLiteral("Show RENAME SQL for this Table"), false, table, 0);
    item(mnuTableActions1, QStringLiteral("Show DROP SQL for this Table"), false, table, 1);
}

// Takes down everything about one grid cell in fMenuRes and sets the menus to match. The value,
// row and column copies read that record instead of the grid, so this must run for the wanted cell
// before they do. Callers without a current cell pass -1 for both coordinates.
void TfrmKvdMain::PrepareResultsMenu(int ACol, int ARow)
{
    TResultsMenuCtx ctx;
    ctx.LineNos = mnuSettingsResultLineNos1->isChecked();
    ctx.Schema = curSchema;
    ctx.Table = curTable;
    ctx.Facts = fResultFacts;
    // the Table Structure page shows the key of curTable in curSchema
    if (!curTable.isEmpty()) ctx.KeyNames = KeyNamesOfLabel(lblTablePriKey->text());
    // The whole record is replaced, so nothing from the cell prepared before can be left in it.
    fMenuRes = PrepareMenuRes(*sgResults, ACol, ARow, ctx);
    const TMenuRes& m = fMenuRes;
    mnuCopythisValue1->setEnabled(m.CopyValue);
    mnuCopythisValue1->SetCaption(m.CopyValueCaption);
    mnuCopyRow1->setEnabled(m.CopyRow);
    mnuCopyColumn1->setEnabled(m.CopyCol);
    mnuCellValueActions1->setEnabled(m.ValueActions);
    mnuRowActions1->setEnabled(m.RowActions);
    mnuTableActions1->setEnabled(m.TableActions);
    mnuTableActionsTable1->SetCaption(m.TableItemCaption);
    // An empty caption means there is no new text, and the item keeps what it last showed. The
    // same goes for the two captions below.
    if (!m.ValueItemCaption.isEmpty()) mnuCellValue1->SetCaption(m.ValueItemCaption);
    if (!m.RowItemCaption.isEmpty()) mnuRowActionsRow1->SetCaption(m.RowItemCaption);
    if (!m.SortCaption.isEmpty()) mnuSortByThisCol1->SetCaption(m.SortCaption);
}

// Copies the value as it was when the menu was prepared. Unlike the row and column copies it has
// no check first, so an empty value is passed on too.
void TfrmKvdMain::mnuCopythisValue1Click() { SetClipboardText(fMenuRes.sVal); }

void TfrmKvdMain::mnuCopyLineCommaSeparated1Click(QObject* Sender)
{
    // RowCopyText is given a row only when sRow holds exactly two entries. With another count the
    // clipboard keeps its content.
    if (fMenuRes.sRow.Count() != 2) return;
    SetClipboardText(RowCopyText(senderTag(Sender), fMenuRes.sRow));
}

void TfrmKvdMain::mnuResultsCopyColWithHeader1Click(QObject* Sender)
{
    // A count of 0 or 1 leaves nothing worth copying, and the clipboard stays as it was.
    if (fMenuRes.sCol.Count() <= 1) return;
    SetClipboardText(ColumnCopyText(senderTag(Sender), fMenuRes.sCol));
}

void TfrmKvdMain::mnuResultsCopyHeaderList1Click(QObject* Sender)
{
    const QString t = HeaderCopyText(senderTag(Sender), *sgResults, fMenuRes.sField);
    // An empty result does not overwrite what the clipboard already holds.
    if (!t.isEmpty()) SetClipboardText(t);
}

void TfrmKvdMain::btnCopyCSVClick()
{
    // Takes the columns from ShownCols and the rows from fResultFacts. The tab-separated copy
    // below is the same call with another separator.
    SetClipboardText(ResultClipboardText(*sgResults, fResultFacts.ShownCols(), fResultFacts.Rows, QStringLiteral(",")));
}

void TfrmKvdMain::btnCopyExcelClick()
{
    SetClipboardText(ResultClipboardText(*sgResults, fResultFacts.ShownCols(), fResultFacts.Rows, QStringLiteral("\t")));
}

void TfrmKvdMain::keepResultFacts(TQueryRows* Rows)
{
    // A null Rows resets the facts to their defaults, so those of the previous result cannot be
    // applied to a grid that no longer shows it.
    fResultFacts = Rows ? ResultFactsOf(*Rows) : TResultFacts();
    // Records whether this result has line numbers, at the moment it arrives. The menu check can
    // change later while the same result is still shown, so the two are kept apart.
    fResultLineNos = Rows && !Rows->Cells.isEmpty() && mnuSettingsResultLineNos1->isChecked();
}

void TfrmKvdMain::resultsColumnMoved(int From, int To)
{
    // Repeats in the facts the move made in the grid. Without it ShownCols would still follow the
    // old column order, and copies and saves would not match the grid.
    fResultFacts.MoveColumn(From, To, sgResults->ColCount());
}

TStringList TfrmKvdMain::resultLines() const
{
    // The common source for the CSV save and for the XML and JSON documents, which are built from
    // these lines and not from the query.
    return ResultCSVLines(*sgResults, fResultFacts.ShownCols(), fResultFacts.Rows);
}

void TfrmKvdMain::btnCopyXMLClick(QObject* Sender)
{
    // A tag other than 2 means XML here, whereas btnSaveXMLClick returns on a tag that is neither
    // 1 nor 2.
    const QString doc = ResultDocument(senderTag(Sender) == 2 ? 2 : 1, resultLines());
    if (!doc.isEmpty()) SetClipboardText(doc);
}

// Asks for a file name, writes Text there as UTF-8 and opens the file afterwards. A cancelled
// dialog returns false without a message. A failed write also returns false, but is reported in
// the status line and in an error box.
bool TfrmKvdMain::saveResultsFile(const QString& Text, const QString& Exts, const QString& Names,
                                  const QString& DefExt, bool Bom)
{
    const QString file = BrowseForFile(QString(), Exts, Names, DefExt, false, true, false);
    if (file.isEmpty()) return false;
    QByteArray bytes = Text.toUtf8();
    // These three bytes are the UTF-8 byte order mark, by which programs such as spreadsheets
    // recognise the encoding. JSON is saved without it, as its standard does not allow one to be
    // added.
    if (Bom) bytes.prepend("\xEF\xBB\xBF");
    QString error;
    if (!SaveBytesToTarget(file, ProgramHeldTest(), bytes, error)) {
        SetStatus(error);
        ShowErrorBox(error);
        return false;
    }
    ShellOpen(file, QString(), 1, QString());
    return true;
}

void TfrmKvdMain::btnSaveCSVClick()
{
    const TStringList lines = resultLines();
    // Tested before the file dialog, so the user is not asked for a name when there is no more
    // than one line.
    if (lines.Count() <= 1) return;
    saveResultsFile(lines.Text(), QStringLiteral("*.csv"), QStringLiteral("CSV Files"), QStringLiteral("csv"), true);
}

void TfrmKvdMain::btnSaveXMLClick(QObject* Sender)
{
    const int tag = senderTag(Sender);
    if (tag != 1 && tag != 2) return;
    const QString doc = ResultDocument(tag, resultLines());
    if (doc.isEmpty()) return;
    if (tag == 1)
        saveResultsFile(doc, QStringLiteral("*.xml"), QStringLiteral("XML Files"), QStringLiteral("xml"), true);
    else
        saveResultsFile(doc, QStringLiteral("*.json;*.txt"), QStringLiteral("JSON Files"), QStringLiteral("txt"), false);
}

// Runs the statement in the editor again and writes its rows to a file; the grid's content is not
// used. The questions come first, then the checks on the target and the query, and only then the
// writing. Each return before SaveThroughTarget leaves without having written anything.
void TfrmKvdMain::btnQryToFileClick(QObject* Sender)
{
    // 1
    const int tag = senderTag(Sender);
    TQueryFileJob job;
    // Tags outside 0 to 5 become 0, so the Tag >= 3 branch below handles exactly the three SQL
    // forms.
    job.Tag = tag >= 0 && tag <= 5 ? tag : 0;
    job.SQL = memQry->Text();
    job.BatchSize = ConfigGetInt(QStringLiteral("MaxSQLExportValuesLines"), 64, 0, 10000);
    job.Table = curTable;
    // 2
    QString exts = QStringLiteral("*.csv;*.txt"), names = QStringLiteral("CSV Files"), ext = QStringLiteral("csv");
    const QString aborted = QStringLiteral("User aborted Exporting...");
    if (job.Tag == 1) {
        exts = QStringLiteral("*.xml");
        names = QStringLiteral("XML Files");
        ext = QStringLiteral("xml");
    } else if (job.Tag == 2) {
        exts = QStringLiteral("*.json;*.txt");
        names = QStringLiteral("JSON Files");
        ext = QStringLiteral("json");
    } else if (job.Tag >= 3) {
        exts = QStringLiteral("*.sql;*.txt");
        names = QStringLiteral("SQL Files");
        ext = QStringLiteral("sql");
        TStringList tables;
        // The names can only be read from an open, idle database. Otherwise the list stays empty,
        // and an UPDATE export then ends at the table check below because no name matches.
        if (sql->IsOpen() && !sql->IsBusy()) sql->EnumTableNames(tables);
        SortStringsCI(tables);
        QString msg = QStringLiteral("Please supply a Table-Name for the Export:");
        if (job.Tag == 5)
            msg += QStringLiteral("\r(For UPDATE exports it must be a valid existing Table with a Primary Key)");
        const QString name = InputText(QStringLiteral("Export to SQL File"), msg, job.Table, QStringLiteral("DIE"),
                                       60, false, &tables);
        // "DIE" is the answer agreed with InputText for a cancel. An empty name is accepted for
        // INSERT and REPLACE but not for UPDATE, which has to name an existing table.
        if (name == u"DIE" || (job.Tag == 5 && name.isEmpty())) {
            SetStatus(aborted);
            return;
        }
        job.Table = name;
        if (job.Tag == 5) {
            int found = -1;
            for (int i = 0; i < tables.Count() && found < 0; ++i)
                if (SameName(tables[i], name)) found = i;
            if (found < 0) {
                ShowNotice(QStringLiteral("Export to SQL File aborted"),
                           u'"' + name + QStringLiteral("\" is not a a valid table - UPDATE exports MUST be for a valid ") +
                               QStringLiteral("existing Table with a Primary Key to link updated values to."),
                           12, false);
                SetStatus(QStringLiteral("Invalid Table selected for Export..."));
                return;
            }
            // Takes the name as the database lists it instead of as the user typed it.
            job.Table = tables[found];
        }
        // 3
        TStringList dialects;
        for (const char* d : {"SQLite", "PostgreSQL", "Oracle", "MySQL / MariaDB", "MS-SQL Server"})
            dialects.Add(QString::fromLatin1(d));
        // The answer comes back as text and DialectOfAnswer turns it into a dialect, so the names
        // offered here must be ones that function knows.
        const QString lang = InputText(QStringLiteral("Export to SQL - Select format"),
                                       QStringLiteral("Please select the preferred format from the drop-down:"),
                                       QStringLiteral("SQLite"), QStringLiteral("DIE"), 60, false, &dialects);
        // Here an empty answer ends the export as well, since no format follows from it.
        if (lang == u"DIE" || lang.isEmpty()) {
            SetStatus(aborted);
            return;
        }
        job.Dialect = DialectOfAnswer(lang);
    }
    // 4
    const QString file = BrowseForFile(QString(), exts, names, ext, false, true, false);
    if (file.isEmpty()) return;
    // Tested after the dialogs, because an earlier test would say nothing about a query started
    // while they were open.
    if (sql->IsBusy()) {
        SetStatus(QStringLiteral("Error: Busy executing a prior Query..."));
        return;
    }
    // the target and the query are judged before anything is written or runs
    if (!TargetFolderExists(file)) {
        SetStatus(QStringLiteral("Error creating File - Please check folder/file access"));
        return;
    }
    // SaveTargetRefusal returns the reason as text, and an empty text means the file may be used.
    if (const QString refusal = SaveTargetRefusal(file, ProgramHeldTest()); !refusal.isEmpty()) {
        SetStatus(refusal);
        return;
    }
    QString why;
    // Comes after the target checks, so the user is not asked about a query whose file would be
    // refused anyway. Refused carries its reason in why, while Declined is reported like a
    // cancelled dialog.
    switch (QueryFileGate(*sql, job.SQL, kvdmain::askYesNo, why)) {
    case TQueryFileGate::Refused: SetStatus(QStringLiteral("Error writing Query to File: ") + why); return;
    case TQueryFileGate::Declined: SetStatus(aborted); return;
    case TQueryFileGate::Go: break;
    }
    // 5-7: the old file stays until the whole result is written
    // the progress window between rows every 50 ms; a Cancel pressed meanwhile still counts
    QElapsedTimer since;
    TQueryPorts ports;
    ports.Progress = [this, &since](TSQLite3Database* s, qint64 d, qint64 t, bool& c) {
        // A report 20 ms after the last drawn one only reads the cancel flag, while one after 60
        // ms is drawn and starts the timer again. The final report, where d has reached t, is
        // never held back.
        if (d < t && fQryProgress && since.isValid() && since.elapsed() < 50) {
            c = fQryProgress->isCancelled();
            return;
        }
        since.start();
        QueryProgress(s, d, t, c);
    };
    QString error;
    // SaveThroughTarget supplies the open device and calls this function to fill it. The
    // database's message is fetched right after a failure, before another call can replace it.
    const bool ok = SaveThroughTarget(file, ProgramHeldTest(), [&](QIODevice& Out, QString& e) {
        const bool done = runUnderQueryProgress([&] { return QueryToFile(*sql, Out, job, ports); });
        if (!done) e = sql->LastError();
        return done;
    }, error);
    // A failure is told apart by the start of its text. If the wording "Export failed: " changes
    // where it is made, that failure ends up in the last branch.
    if (ok) SetStatus(QStringLiteral("Success writing Query to File."));
    // the target was judged above: a refusal now is a file that could not be made
    else if (error.startsWith(QStringLiteral("Export failed: ")))
        SetStatus(QStringLiteral("Error creating File - Please check folder/file access"));
    else SetStatus(QStringLiteral("Error writing Query to File: ") + error);
}
