// The database window's results-cell commands: value edit, row copy and removal, the
// statements shown for them, and the references text of a table column.
#include "KvdMain.h"
#include "KMessg.h"
#include "KvdCellSQL.h"
#include "StdToolsCSV.h"
#include "StdToolsLists.h"
#include "TMenuItem.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QTabWidget>

using namespace KvdCellSQL;

namespace {
// The menu's row with the key columns of its table, read as the menu read them.
TCellRow menuRow(const TResultsMenuRes& M, TSQLite3Database* DB)
{
    // The keys are asked for only when the database is open and idle and the table is known.
    // Otherwise the list stays empty and the row is built without them.
    QStringList keys;
    if (DB && DB->IsOpen() && !DB->IsBusy() && !M.sTable.isEmpty()) {
        TStringList names;
        ParseCSVLine(DB->GetPrimaryKeyFields(M.sTable, M.sSchema), names, u',');
        // Names are trimmed and blank ones dropped: " id, ,name" gives "id" and "name".
        for (int i = 0; i < names.Count(); ++i)
            if (!names[i].trimmed().isEmpty()) keys << names[i].trimmed();
    }
    return CellRowOf(M, keys);
}
}  // namespace

// Runs one change on the menu's row and, if it succeeds, repeats the last successful query so the
// grid shows the new data. On an error the results stay as they were and the status carries the
// message. The connection is dereferenced here, so sql must be set.
void TfrmKvdMain::runCellAct(int Act, const QString& NewValue, const QString& Done)
{
    SetStatus(QStringLiteral("Updating..."));
    QString err;
    if (!RunCellAct(*sql, TCellAct(Act), menuRow(fMenuRes, sql.get()), NewValue, err)) {
        SetStatus(QStringLiteral("Error: ") + err);
        return;
    }
    SetStatus(Done);
    RunQueryToResults(fLastSuccQry, true);
}

// The last digit of the tag picks the action: 0 edit, 1 duplicate, 2 remove. A tens digit of 1
// shows the statement instead of acting, so tag 12 shows the DELETE while tag 2 asks and then runs
// it.
void TfrmKvdMain::mnuFuncLineEdit1Click(QObject* Sender)
{
    // With no primary key noted for the menu's row there is nothing to address it by, so neither
    // form of the command does anything.
    if (fMenuRes.sPKeys.isEmpty()) return;
    const int tag = senderTag(Sender);
    const bool show = tag / 10 == 1;
    const TCellRow row = menuRow(fMenuRes, sql.get());
    switch (tag % 10) {
    case 0:
        if (show)
            ShowSQL(RowUpdateSQL(row, true), true);
        else if (const QString W = KeyCondition(row); !W.isEmpty())
            ShowInValueEditor(curTable, curSchema, W);
        break;
    case 1:
        if (show)
            ShowSQL(RowInsertSQL(row, true), true);
        else if (!RowInsertSQL(row, false).isEmpty())
            runCellAct(int(TCellAct::Duplicate), QString(), QStringLiteral("Success: Row duplicated."));
        break;
    case 2: {
        if (show) {
            ShowSQL(RowDeleteSQL(row, true), true);
            break;
        }
        // The condition serves twice: an empty one stops the removal before the question, and a
        // filled one is quoted in it, so the user sees which key values are about to go.
        const QString W = KeyCondition(row);
        if (W.isEmpty()) break;
        if (!AskYesNo(QStringLiteral("Delete current Row..."),
                      QStringLiteral("Permanently remove Row with key values \"") + W + QStringLiteral("\" now?"), 30,
                      QStringLiteral("Yes"), QStringLiteral("No")))
            break;
        runCellAct(int(TCellAct::Remove), QString(), QStringLiteral("Success: Row removed."));
        break;
    }
    default:
        break;
    }
}

void TfrmKvdMain::mnuFuncValueChange1Click(QObject* Sender)
{
    if (fMenuRes.sPKeys.isEmpty()) return;
    const bool show = senderTag(Sender) == 1;
    const TMenuRes& m = fMenuRes;
    // The column's values become the pick list of the prompt, sorted and without repeats.
    TStringList choices = m.sCol;
    SortStringsCI(choices);
    RemoveDuplicateLines(choices);
    QString v = InputText(QStringLiteral("Update Field Value"), QStringLiteral("New Value for \"") + m.sField +
                              QStringLiteral("\": "), m.sVal, m.sVal, 20, false, &choices);
    // Any spelling of the word, such as " null ", becomes plain NULL. This comes before the
    // comparison below, so typing "null" over a value already shown as NULL counts as no change.
    if (v.trimmed().compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) v = QStringLiteral("NULL");
    if (v == m.sVal) {
        SetStatus(QStringLiteral("No Change in value..."));
        return;
    }
    const TCellRow row = menuRow(m, sql.get());
    if (show) {
        ShowSQL(ValueUpdateSQL(row, v, true), true);
        return;
    }
    // An empty statement means no update can be built for this row, so the command ends without
    // touching the database.
    if (ValueUpdateSQL(row, v, false).isEmpty()) return;
    runCellAct(int(TCellAct::EditValue), v,
               QStringLiteral("Value for \"") + m.sField + QStringLiteral("\" Updated to: ") + ValueText(v));
}

void TfrmKvdMain::mnuFuncValueShowSelSQL1Click(QObject* Sender)
{
    if (fMenuRes.sPKeys.isEmpty()) return;
    const TCellRow row = menuRow(fMenuRes, sql.get());
    // Tag 2 runs the unique values query, and 10 to 12 show statements; 12 shows the one for the
    // query that 2 runs.
    switch (senderTag(Sender)) {
    case 2: {
        // The results page is asked for only if it is already the current one and the application
        // is active.
        const bool toPage = QGuiApplication::applicationState() == Qt::ApplicationActive &&
                            PageControl1->currentWidget() == tsResults;
        RunQueryToResults(UniqueValuesSQL(row, LimitClause(0), false), toPage);
        break;
    }
    case 10: ShowSQL(ValueSelectSQL(row), true); break;
    case 11: ShowSQL(ValueShowUpdateSQL(row), true); break;
    case 12: ShowSQL(UniqueValuesSQL(row, LimitClause(0), true), true); break;
    default: break;
    }
}

void TfrmKvdMain::mnuFuncTableShowRenameSQL1Click(QObject* Sender)
{
    // Renaming and dropping concern the whole table, so schema and table are enough and no key
    // lookup through menuRow is needed.
    TCellRow row;
    row.Schema = fMenuRes.sSchema;
    row.Table = fMenuRes.sTable;
    const int tag = senderTag(Sender);
    if (tag == 0) ShowSQL(TableRenameSQL(row), true);
    if (tag == 1) ShowSQL(TableDropSQL(row), true);
}

void TfrmKvdMain::GetColumnReferences(int ColIndex, const QString& ColName, QString& Refs)
{
    TStringList fields;
    QStringList cells;
    for (int i = 0; i < cbSQLField->count(); ++i) {
        fields.Add(cbSQLField->itemText(i));
        // Row 0 of the grid is its header, so item i of the box belongs to row i + 1: item 0 reads
        // Cells(5, 1). An item without a grid row adds an empty text, which keeps both lists
        // equally long.
        cells << (i + 1 < sgFields->RowCount() ? sgFields->Cells(5, i + 1) : QString());
    }
    Refs = ColumnReferences(ColIndex, ColName, fields, cells);
}

void TfrmKvdMain::ResultsEditValue() { mnuFuncValueChange1Click(mnuFuncValueChange1); }

// The menu item itself is passed as the sender, because the handler chooses its action by that
// item's tag.
void TfrmKvdMain::ResultsRemoveRow() { mnuFuncLineEdit1Click(mnuFuncLineRemove1); }
