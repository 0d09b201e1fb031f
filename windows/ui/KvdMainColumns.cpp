// The database window's column, index and trigger commands: the column pop-ups' items, deleting
// and renaming columns, and adding, editing, dropping and showing indexes and triggers.
#include "KvdMain.h"
#include "KvdMainParts.h"

#include "KMessg.h"
#include "KvdDesignerCalls.h"
#include "KvdIdxLayout.h"
#include "KvdRebuildRun.h"
#include "KvdTableCells.h"
#include "KvdTableOps.h"
#include "KvdTrigLayout.h"
#include "SynEdit.h"
#include "TMenuItem.h"
#include "TStringGrid.h"
#include "TStringGridView.h"

#include <QComboBox>
#include <QPushButton>
#include <exception>

using namespace KvdTableOps;
using KvdTableCells::ExpandSchemaSQL;
using KvdTableCells::IsMainSchema;

namespace {

// Gives a menu item's Hint or a button's tooltip; any other sender, a null one included, gives an
// empty string. btnTableIndRemoveClick reads its whole command from this text, so the tooltip of
// those buttons is data as well as display.
QString senderHint(QObject* Sender)
{
    if (auto* m = qobject_cast<TMenuItem*>(Sender)) return m->Hint();
    if (auto* w = qobject_cast<QWidget*>(Sender)) return w->toolTip();
    return QString();
}

// After an index or trigger changed: the whole schema reloaded (tree, pragmas, completion), then
// the Table Structure page of Table (the reload selects the last table of main).
void schemaChanged(TfrmKvdMain& W, const QString& Table, const QString& Schema)
{
    W.RefreshSchema();
    W.SelectTable(Table, Schema);
}

TStringList comboItems(const QComboBox* Box)
{
    TStringList l;
    for (int i = 0; i < Box->count(); ++i) l.Add(Box->itemText(i));
    return l;
}

// The questions through the message window, the rebuild under the query progress window.
TRebuildRunPorts columnPorts(const std::function<bool(const std::function<bool()>&)>& Progress)
{
    TRebuildRunPorts p;
    p.Ask = kvdmain::askYesNo;
    p.Progress = Progress;
    return p;
}

} // namespace

void TfrmKvdMain::buildColumnCommands()
{
    // Four buttons share one handler. Each connection passes its own button on, because
    // btnTableIndAddClick tells index from trigger, and adding from showing, by the sender's tag
    // alone.
    for (QPushButton* b : {btnTableIndAdd, btnTableSQLAddIndex, btnTableTrigAdd, btnTableSQLAddTrigger}) {
        connect(b, &QPushButton::clicked, this, [this, b] { btnTableIndAddClick(b); });
        b->setProperty("Pending", false);
    }
    // These two share a handler as well, but there the command is read from the button's tooltip
    // and not from its tag.
    for (QPushButton* b : {btnTableIndAlter, btnTableIndRemove}) {
        connect(b, &QPushButton::clicked, this, [this, b] { btnTableIndRemoveClick(b); });
        b->setProperty("Pending", false);
    }
}

void TfrmKvdMain::mnuTableColumnItem1Click(QObject* Sender)
{
    auto* m = qobject_cast<TMenuItem*>(Sender);
    TColumnItem c;
    // A sender that is no menu item, or a hint that ColumnItemOf turns down for the grid's present
    // row count, ends here, before the selection is touched.
    if (!m || !ColumnItemOf(m->Hint(), int(m->Tag()), sgFields->RowCount(), c)) return;
    TStringGridModel* g = sgFieldsView->GridModel();
    // The item's column becomes the current one before the switch, since the commands take no
    // argument: deleting reads the view's current index and CurCol, renaming reads CurCol. The
    // offsets turn grid positions into model positions; with a RowOffset of 1, grid row 3 is model
    // row 2.
    sgFieldsView->setCurrentIndex(g->index(c.Row - g->RowOffset(), 1 - g->ColOffset()));
    sgFieldsSelectCell(1, c.Row);
    switch (c.Action.unicode()) {
    case 'A': btnTableColAddClick(); break;
    case 'D': mnuTableColDelete1Click(); break;
    case 'R': mnuTableColRename1Click(); break;
    case 'S': ShowSQL(c.Payload, true); break;
    case 'V': {
        QString refs;
        // Grid row 0 is the header, so the table's first column stands in row 1 and is passed as
        // 0.
        GetColumnReferences(c.Row - 1, QString(), refs);
        const TNoticeText n = ColumnReferencesNotice(c.Payload, refs);
        ShowNotice(n.Header, n.Text, n.Seconds, true);
        break;
    }
    default: break;
    }
}

void TfrmKvdMain::mnuTableColDelete1Click()
{
    if (!sql || curTable.isEmpty()) return;
    const QModelIndex current = sgFieldsView->currentIndex();
    const int row = current.isValid() ? sgFieldsView->GridModel()->GridRow(current.row()) : -1;
    // Row 0 is the header and -1 means that no cell is current; neither names a column.
    if (row < 1) return;
    QString refs;
    // The reference check goes by the grid row, while DeleteColumn below goes by the name in
    // CurCol. Both must stand for the same column, or the wrong one is checked.
    GetColumnReferences(row - 1, QString(), refs);
    if (!refs.isEmpty()) {
        ShowWarning(refs + QStringLiteral(".\r\rPlease drop any external references before deleting a column."),
                    QStringLiteral("Column has external references..."));
        return;
    }
    TTableLayout L;
    QString status;
    if (!ReadColumnLayout(*sql, curSchema, curTable, L, status)) {
        SetStatus(status);
        return;
    }
    const auto progress = [this](const std::function<bool()>& run) { return runUnderQueryProgress(run); };
    const TColumnRun r = DeleteColumn(*sql, curSchema, curTable, L, CurCol, columnPorts(progress));
    if (!r.Status.isEmpty()) SetStatus(r.Status);
    // The schema is reloaded only when the run reports a change, so a refused or failed deletion
    // leaves the window's selection as it was.
    if (r.Changed) RefreshSchema();
}

void TfrmKvdMain::mnuTableColRename1Click()
{
    if (!sql || CurCol.isEmpty() || curTable.isEmpty()) return;
    // The names are copied before the prompt opens, so the layout read, the question and the
    // rename all work on the same column and table.
    const QString col = CurCol, table = curTable, schema = curSchema;
    TTableLayout L;
    QString status;
    if (!ReadColumnLayout(*sql, schema, table, L, status)) {
        SetStatus(status);
        return;
    }
    // the prompt comes back until the answer is a name as it is written
    QString name, proposal = col;
    // Each round compares the trimmed answer with its adjusted form. If answer X is adjusted to Y,
    // the next prompt proposes Y under the second wording; taking Y as it stands ends the loop
    // once AdjustedColumnName leaves it unchanged.
    for (bool first = true;; first = false) {
        const QString a = InputText(QStringLiteral("Rename Column ") + col,
                                    first ? QStringLiteral("Rename column ") + col + QStringLiteral(" to: ")
                                          : QStringLiteral("Please confirm/change the adjusted name:"),
                                    proposal, QString(), 60, false, nullptr)
                              .trimmed();
        proposal = AdjustedColumnName(a);
        if (proposal == a) {
            name = a;
            break;
        }
    }
    QStringList existing;
    for (int i = 0; i < cbSQLField->count(); ++i) existing.append(cbSQLField->itemText(i));
    const auto progress = [this](const std::function<bool()>& run) { return runUnderQueryProgress(run); };
    const TColumnRun r = RenameColumn(*sql, schema, table, L, col, name, existing, columnPorts(progress));
    if (!r.Status.isEmpty()) SetStatus(r.Status);
    if (r.Changed) RefreshSchema();
}

void TfrmKvdMain::btnTableIndAddClick(QObject* Sender)
{
    if (!sql || curTable.isEmpty() || CurCol.isEmpty()) return;
    const int tag = senderTag(Sender);
    // The tens digit of the tag chooses the kind and the units digit the outcome: 0 adds an index,
    // 1 shows its SQL, 10 adds a trigger, 11 shows its SQL. For 11, 11 / 10 is 1, hence a trigger,
    // and 11 % 10 is 1, hence show.
    const bool trigger = (tag / 10) % 10 == 1, show = tag % 10 > 0;
    const TStringList cols = comboItems(cbSQLField);
    QString SQL, what;
    if (trigger) {
        TTriggerLayout t;
        NewTriggerProposal(curTable, CurCol, t);
        const QString schema = curSchema;
        const auto test = [this, schema](const TTriggerLayout& T) {
            // The dialog's layout is const here, so the test works on a copy. An exception from
            // building or testing the SQL is handed back to the dialog as text and does not pass
            // through it.
            TTriggerLayout c = T;
            try {
                return TestTrigger(*sql, c, KvdTrigLayout::sqlFrom(c), schema, nullptr);
            } catch (const std::exception& e) {
                return QString::fromUtf8(e.what());
            }
        };
        if (!KvdDesignerCalls().editTrigger(t, cols, test)) return;
        try {
            SQL = KvdTrigLayout::sqlFrom(t);
        } catch (const std::exception&) {
            return;
        }
        what = QStringLiteral("Trigger ") + t.trigName;
    } else {
        TIndexLayout i;
        NewIndexProposal(curTable, CurCol, i);
        if (!KvdDesignerCalls().editIndex(i, cols)) return;
        SQL = KvdIdxLayout::sqlFrom(i);
        what = QStringLiteral("Index ") + i.IdxName;
    }
    if (SQL.trimmed().isEmpty()) return;
    if (show) {
        // the statement as it would run: in the table's schema
        if (!IsMainSchema(curSchema)) SQL = ::CreateInSchema(SQL, curSchema.trimmed());
        // The query box's present text goes to PushQueryText before the new statement replaces it.
        PushQueryText(memQry->Text(), false);
        memQry->SetText(SQL);
        memQry->SetSelStart(int(SQL.size()));
        memQry->SetSelLength(0);
        memQry->setFocus();
        return;
    }
    TObjectPorts ports;
    ports.Status = [this](const QString& s) { SetStatus(s); };
    TObjectRun r;
    // The progress wrapper is told only success or failure; the full result, with its status text,
    // comes out through r, which the lambda captures by reference.
    runUnderQueryProgress([&] {
        r = AddObject(*sql, what, SQL, curSchema, ports);
        return r.Ok;
    });
    SetStatus(r.Status);
    // Table and schema are passed as copies because schemaChanged takes references and uses them
    // after RefreshSchema, whose reload selects another table and may change both members.
    if (r.Ok) schemaChanged(*this, QString(curTable), QString(curSchema));
}

void TfrmKvdMain::btnTableIndRemoveClick(QObject* Sender)
{
    // An open transaction blocks every action of this handler, showing the SQL included.
    if (!sql || curTable.isEmpty() || sql->TransactionOpen()) return;
    TObjectCommand c;
    if (!ObjectCommandOf(senderHint(Sender), c)) return;
    TObjectPorts ports;
    ports.Status = [this](const QString& s) { SetStatus(s); };
    if (c.Action == QLatin1String("REMOVE")) {
        ports.Ask = kvdmain::askYesNo;
        const TObjectRun r = RemoveObject(*sql, c, curTable, curSchema, ports);
        if (!r.Status.isEmpty()) SetStatus(r.Status);
        if (r.Ok) schemaChanged(*this, QString(), QString(curSchema));
    } else if (c.Action == QLatin1String("ALTER")) {
        const TStringList cols = comboItems(cbSQLField);
        QString SQL;
        if (c.isIndex()) {
            TIndexLayout i;
            // A statement that cannot be parsed never reaches the dialog, so an index is not
            // replaced from a half-read layout.
            if (!KvdIdxLayout::parseIndex(c.SQL, i)) {
                SetStatus(QStringLiteral("Error reading ") + c.Kind + u' ' + c.Name);
                return;
            }
            if (!KvdDesignerCalls().editIndex(i, cols)) return;
            SQL = KvdIdxLayout::sqlFrom(i);
        } else {
            TTriggerLayout t;
            // The dialog edits only t, so onSchema is held beside it and given to sqlFromOn twice,
            // for the test and for the final statement; both are then built the same way.
            QString onSchema;
            if (!KvdTrigLayout::parseTriggerOn(c.SQL, t, onSchema)) {
                SetStatus(QStringLiteral("Error reading ") + c.Kind + u' ' + c.Name);
                return;
            }
            const QString schema = curSchema;
            const auto test = [this, schema, onSchema, c](const TTriggerLayout& T) {
                TTriggerLayout n = T;
                try {
                    // Unlike the test for a new trigger, this one also gets the existing trigger,
                    // the one that the edited text is to replace.
                    return TestTrigger(*sql, n, KvdTrigLayout::sqlFromOn(n, onSchema), schema, &c);
                } catch (const std::exception& e) {
                    return QString::fromUtf8(e.what());
                }
            };
            if (!KvdDesignerCalls().editTrigger(t, cols, test)) return;
            try {
                SQL = KvdTrigLayout::sqlFromOn(t, onSchema);
            } catch (const std::exception&) {
                return;
            }
        }
        if (SQL.trimmed().isEmpty()) return;
        TObjectRun r;
        runUnderQueryProgress([&] {
            r = ReplaceObject(*sql, c, SQL, curSchema, ports);
            return r.Ok;
        });
        SetStatus(r.Status);
        if (r.Ok) schemaChanged(*this, QString(curTable), QString(curSchema));
    } else if (c.Action == QLatin1String("SHOWSQL")) {
        PushQueryText(memQry->Text(), false);
        memQry->SetText(ExpandSchemaSQL(c.SQL) + u';');
        memQry->setFocus();
    }
}
