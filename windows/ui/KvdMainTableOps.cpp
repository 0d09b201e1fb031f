// The database window's table operations (copy, drop, empty, rename, compare) and new tables
// from the table designer.
#include "KvdMain.h"
#include "KvdMainParts.h"

#include "KMessg.h"
#include "KvdDesignerCalls.h"
#include "KvdSQLTemplates.h"
#include "KvdTableOps.h"
#include "KvdTableRuns.h"
#include "StdTools.h"
#include "TMenuItem.h"

#include <QPushButton>
#include <exception>

using namespace KvdTableOps;

// Wires the table buttons and the table pop-up's items to handlers that copy, drop, empty, rename
// or compare the selected table, and creates tables from designer scripts. The click handlers work
// on the window's shared curTable and curSchema and do nothing without a connection. The ones that
// change the database ask the user first, report through SetStatus, and only after success call
// RefreshSchema, SelectTable or both, so that the window follows the database. Designer scripts
// can also end up in the SQL editor, by way of showDesignerScript.
void TfrmKvdMain::buildTableOps()
{
    const std::pair<QPushButton*, void (TfrmKvdMain::*)()> buttons[] = {
        {btnTableCopy, &TfrmKvdMain::btnTableCopyClick},
        {btnTableRename, &TfrmKvdMain::btnTableRenameClick},
        {btnTableEmpty, &TfrmKvdMain::btnTableEmptyClick},
        {btnTableDrop, &TfrmKvdMain::btnTableDropClick},
        {btnTableCompare, &TfrmKvdMain::btnTableCompareClick}};
    // the comparison stays off until its window is there
    const bool compare = bool(KvdTableCompare().compare);
    for (const auto& [b, h] : buttons) {
        // The init capture copies the member pointer into the closure. The array is local and gone
        // by the time of a click, so a reference to it would dangle.
        connect(b, &QPushButton::clicked, this, [this, h = h] { (this->*h)(); });
        // Compare is connected like the others but keeps its "Pending" property unless the hook
        // was set when this ran; a hook set later does not clear it.
        if (b != btnTableCompare || compare) b->setProperty("Pending", false);
    }
    if (TMenuItem* m = kvdmain::childByCaption(puTable, QStringLiteral("Compare to another Table...")); m && compare) {
        m->SetOnClick([this](QObject*) { btnTableCompareClick(); });
        m->setEnabled(true);
    }
    using kvdmain::item;
    item(mnuTableActions1, QStringLiteral("Copy this Table..."), false, [this](QObject*) { btnTableCopyClick(); });
    item(mnuTableActions1, QStringLiteral("Remove this Table..."), false, [this](QObject*) { btnTableDropClick(); });
    item(mnuTableActions1, QStringLiteral("Empty Table Data..."), false, [this](QObject*) { btnTableEmptyClick(); });
    item(mnuTableActions1, QStringLiteral("Rename this Table..."), false,
         [this](QObject*) { btnTableRenameClick(); });
}

void TfrmKvdMain::btnTableCopyClick()
{
    if (curTable.isEmpty() || !sql) return;
    // 1
    const QString create = KvdSQLTemplates::StoredCreateStatement(*sql, curTable, curSchema, false);
    // Statement and columns are read before the prompt, so a table with no stored CREATE text ends
    // the copy before the user is asked for a name.
    const QStringList cols = KvdSQLTemplates::TableColumns(*sql, curTable, curSchema);
    // 2
    if (create.isEmpty()) return;
    // Table Orders is offered as "CopyOfOrders".
    const QString name = InputText(QStringLiteral("Copy Table \"") + curTable + u'"', QStringLiteral("New Table Name:"),
                                   QStringLiteral("CopyOf") + curTable, QString(), 60, false, nullptr);
    // A cancelled prompt and an unchanged name both end quietly. The comparison is case-sensitive,
    // so "orders" for "Orders" goes on to CopyTable.
    if (name.isEmpty() || name == curTable) return;
    // 3-5
    TTableRunPorts ports;
    ports.Status = [this](const QString& s) { SetStatus(s); };
    TTableRunResult r;
    // Local copies keep the run on the table it was started for, even if the selection changes
    // meanwhile.
    const QString table = curTable, schema = curSchema;
    // The closure hands r.Ok to the progress wrapper, while the full result, with its status text,
    // comes out through the captured r.
    runUnderQueryProgress([&] {
        r = KvdTableRuns::CopyTable(*sql, schema, table, create, cols, name, ports);
        return r.Ok;
    });
    SetStatus(r.Status);
    if (!r.Ok) return;
    RefreshSchema();
    // The copy is selected with an empty schema, not the source's; btnTableCompareClick treats an
    // empty schema as main.
    SelectTable(name, QString());
}

void TfrmKvdMain::btnTableDropClick()
{
    if (curTable.isEmpty() || !sql) return;
    // Built before the question, so the statement names the table that was selected at the click,
    // whatever happens to curTable while the dialog is open.
    const QString q = DropTableSQL(curSchema, curTable);
    if (!AskYesNo(QStringLiteral("WARNING: Deleting Table"),
                  QStringLiteral("Do you really want to Drop Table ") + curTable + u'?', 30, QStringLiteral("Yes"),
                  QStringLiteral("No")))
        return;
    SetStatus(QStringLiteral("Executing..."));
    // Runs directly, without the progress wrapper that copying and emptying use.
    if (!sql->Execute(q)) {
        SetStatus(sql->LastError());
        return;
    }
    SetStatus(QStringLiteral("Execution Success."));
    RefreshSchema();
}

void TfrmKvdMain::btnTableEmptyClick()
{
    if (curTable.isEmpty() || !sql) return;
    const QString q = EmptyTableSQL(curSchema, curTable);
    if (!AskYesNo(QStringLiteral("WARNING: Deleting Data"),
                  QStringLiteral("Clear the contents of Table ") + curTable + QStringLiteral(" now?"), 30,
                  QStringLiteral("Yes"), QStringLiteral("No")))
        return;
    SetStatus(QStringLiteral("Executing..."));
    // Execute's result passes through the wrapper, so a failed statement still reaches the
    // LastError branch.
    if (!runUnderQueryProgress([&] { return sql->Execute(q); })) {
        SetStatus(sql->LastError());
        return;
    }
    SetStatus(QStringLiteral("Execution Success."));
    // Only rows have gone and the schema is unchanged, so selecting the same table again takes the
    // place of a full RefreshSchema.
    SelectTable(curTable, curSchema);
}

void TfrmKvdMain::btnTableRenameClick()
{
    if (curTable.isEmpty() || !sql) return;
    // 1-2
    TRenamePrompt p;
    p.Proposal = curTable;
    // p carries the state between rounds: prompt and proposal are read from it each time, and the
    // loop ends only once RenameAnswered has set Done.
    while (!p.Done) {
        const QString a = InputText(QStringLiteral("Rename Table \"") + curTable + u'"', p.Prompt, p.Proposal,
                                    QString(), 60, true, nullptr)
                              .trimmed();
        // An empty answer or the old name needs no lookup in the database; RenameAnswered then
        // gets two empty strings.
        const bool check = !a.isEmpty() && a != curTable;
        RenameAnswered(p, a, curTable, check ? sql->makeValidTableName(a, curSchema, true) : QString(),
                       check ? sql->makeValidTableName(a, curSchema, false) : QString());
    }
    // 3
    const QString name = p.Name, table = curTable, schema = curSchema;
    // Keeping the old name counts as a cancel. A change of case alone, "orders" to "Orders",
    // differs here and is carried out.
    if (name.isEmpty() || name == table) {
        SetStatus(QStringLiteral("Table Rename for ") + table + QStringLiteral(" cancelled."));
        return;
    }
    // 4-5
    const QString step = QStringLiteral("Renaming Table to \"") + name + u'"';
    SetStatus(step + QStringLiteral("..."));
    if (!sql->Execute(RenameTableSQL(schema, table, name))) {
        SetStatus(QStringLiteral("Error while ") + step + QStringLiteral(":  ") + sql->LastError());
        return;
    }
    SetStatus(QStringLiteral("Success Renaming Table \"") + table + QStringLiteral("\" to \"") + name +
              QStringLiteral("\"."));
    // The schema is read first, so that the selection is made when the new name is already known.
    RefreshSchema();
    SelectTable(name, schema);
}

void TfrmKvdMain::btnTableCompareClick()
{
    // A missing table is not a silent return here, unlike in the other handlers: it ends in the
    // notice at the bottom.
    if (!sql) return;
    QString msg, answer;
    if (curTable.isEmpty()) {
        msg = QStringLiteral("No selected Table");
    } else {
        try {
            // 2
            // the tables of every schema; proposed: the same-named table of another schema, else the best match
            TStringList candidates;
            for (const QString& n : KvdTableRuns::CompareCandidates(*sql, curSchema, curTable)) candidates.Add(n);
            // The last partner stays the proposal while it is still among the candidates.
            // Otherwise ComparePartner is asked, and BestMatchStr only if that finds nothing.
            if (fLastCompare.isEmpty() || candidates.IndexOf(fLastCompare) < 0) {
                fLastCompare = KvdTableRuns::ComparePartner(*sql, curSchema, curTable);
                if (fLastCompare.isEmpty()) fLastCompare = BestMatchStr(curTable, candidates, 50);
            }
            // 3
            answer = InputText(KvdTableRuns::CompareHeader(curSchema, curTable),
                               QStringLiteral("Table to Compare with:\r\r(Format: [ attached-db-name . ] tablename )"),
                               fLastCompare, QString(), 30, false, &candidates);
            if (answer.isEmpty()) return;
            // 4
            // a table of an attached database goes by "schema.table"
            const bool inMain = curSchema.isEmpty() || curSchema.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0;
            // Orders in main stays "Orders"; in an attached schema arch it becomes "arch.Orders".
            const QString left = inMain ? curTable : curSchema + u'.' + curTable;
            const QString typed = answer.trimmed();
            // For a table in main both "orders" and "MAIN.Orders" are recognised as the table
            // itself. The trimmed text serves this test only; the compare hook gets the answer as
            // typed.
            if (typed.compare(left.trimmed(), Qt::CaseInsensitive) == 0 ||
                (inMain && typed.compare(QStringLiteral("main.") + curTable.trimmed(), Qt::CaseInsensitive) == 0)) {
                msg = QStringLiteral("Comparing a table to itself yields very predictable results.");
                fLastCompare.clear();
            } else if (KvdTableCompare().compare) {
                // On success the partner is remembered and msg emptied, which suppresses the
                // notice. On failure the text the hook left in msg is shown.
                if (KvdTableCompare().compare(sql.get(), left, answer, msg)) {
                    fLastCompare = answer;
                    msg.clear();
                }
            }
        } catch (const std::exception& e) {
            // 5
            answer.clear();
            fLastCompare.clear();
            msg = QStringLiteral("Error: Exception Opening Comparable Tables - ") + QString::fromUtf8(e.what());
        }
    }
    // 6
    if (msg.isEmpty()) return;
    const QString text = QStringLiteral("Comparing \"") + curTable + QStringLiteral("\" to \"") + answer +
                         QStringLiteral("\":\r") + msg + u'.';
    SetStatus(text);
    ShowNotice(QStringLiteral("Compare Tables Error:"), text, 9, true);
}

void TfrmKvdMain::mnuCreateTableFromDesigner1Click(QObject* Sender)
{
    if (!sql) return;
    // 1-2
    const bool fromTable = senderTag(Sender) > 0 && !curTable.isEmpty() && curTableType == QLatin1String("okTable");
    // A table serves as template only for a sender with a positive tag and a selected object of
    // type okTable; otherwise template and name both start empty.
    const QString templ = fromTable ? curTable : QString();
    QString name = fromTable ? NewTableProposal(templ, KvdTableRuns::MainTableNames(*sql)) : QString();
    // 3
    QString script, links;
    // The name goes in as a proposal and is used afterwards as the designer left it. A false
    // result ends the command before anything is created.
    if (!KvdDesignerCalls().GetDesignerSQL(sql.get(), name, script, links, templ, true, curSchema)) return;
    // 4-7
    TTableRunPorts ports;
    ports.Status = [this](const QString& s) { SetStatus(s); };
    const TTableRunResult r = KvdTableRuns::CreateTableFromScript(*sql, script, name, ports);
    // ShowScript is heeded before Ok, so a script whose run failed can still be put in the editor.
    if (r.ShowScript) showDesignerScript(script, name, r.MarkName);
    SetStatus(r.Status);
    if (!r.Ok) return;
    RefreshSchema();
    SelectTable(name, QString());
}

// Uses the same designer, but the script is only shown in the editor and not run.
void TfrmKvdMain::ShowDesignerSQL()
{
    if (!sql) return;
    QString name, script, links;
    if (!KvdDesignerCalls().GetDesignerSQL(sql.get(), name, script, links, QString(), true, curSchema)) return;
    showDesignerScript(script, name, true);
}

void TfrmKvdMain::showDesignerScript(const QString& Script, const QString& Name, bool MarkName)
{
    // shown as written: a "|" or "#...#" of the script is SQL, not a template marker
    TSQLShown s;
    s.Text = Script;
    // ScriptNamePos counts from 1, with 0 for not found. In "CREATE TABLE Orders" the name is at
    // 14, giving SelStart 13 and SelLength 6. Without a position the cursor goes to the end, 19,
    // with nothing selected.
    const int p = MarkName ? ScriptNamePos(Script, Name) : 0;
    s.SelStart = p > 0 ? p - 1 : int(Script.size());
    s.SelLength = p > 0 ? int(Name.trimmed().size()) : 0;
    showSQLText(s, true);
}
