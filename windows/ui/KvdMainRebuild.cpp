// The database window's table rebuilds: altering a table in the designer, adding a column, and
// editing a view in its designer.
#include "KMessg.h"
#include "KvdDesignerCalls.h"
#include "KvdMain.h"
#include "KvdMainParts.h"
#include "KvdMenuRuns.h"
#include "KvdRebuildRun.h"
#include "KvdTableOps.h"
#include "KvdTblDesign.h"
#include "KvdView.h"
#include "KvdViewLayout.h"
#include "StdSQLite3.h"

#include <QComboBox>
#include <QPushButton>
#include <exception>

using namespace KvdTableOps;

namespace {

// Handed to the type and comment prompts as the answer that means Cancel, so that in the comment
// prompt an empty answer can still count as a real one.
const QString kCancel = QStringLiteral("#CANCEL!#");

// For text shown to the user: a quote inside s is not doubled, so the result must not be used as a
// quoted name in SQL.
QString inDQ(const QString& s) { return u'"' + s + u'"'; }

TStringList listOf(const QStringList& items)
{
    TStringList l;
    for (const QString& s : items) l.Add(s);
    return l;
}

// The questions through the message window; the run under the window's query progress window.
TRebuildRunPorts rebuildPorts(std::function<bool(const std::function<bool()>&)> Progress)
{
    TRebuildRunPorts p;
    p.Ask = kvdmain::askYesNo;
    p.Progress = std::move(Progress);
    return p;
}

// The table as the rebuilds read it; a table the layout reader refused is not rebuilt.
bool readRebuildLayout(TSQLite3Database& DB, const QString& Schema, const QString& Table, TTableLayout& L)
{
    // The refusal flag is read only after the conversion has succeeded. Callers get the same false
    // for both cases and show one message for them.
    return KvdTableLayout::convDBTableToLayout(&DB, Schema, Table, L) && !L.layoutRefused;
}

// Works on its own copy, so the caller's list keeps its order. Names differing only in case
// compare equal, and std::sort promises no order between them.
QStringList sortedCI(QStringList l)
{
    std::sort(l.begin(), l.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return l;
}

}  // namespace

void TfrmKvdMain::buildTableRebuilds()
{
    btnTableAlter->setProperty("Pending", false);
    // Call this once per window: a second connection would open the designer twice for one click.
    connect(btnTableAlter, &QPushButton::clicked, this, [this] { btnTableAlterClick(); });
}

// The names come from the table designer's type box, so both places offer the same types. They are
// read on first use and kept; an empty box is read again at the next call.
const QStringList& TfrmKvdMain::columnTypeNames()
{
    if (fColumnTypes.isEmpty()) {
        if (!frmKvdTblDesign) frmKvdTblDesign = new TfrmKvdTblDesign();
        QStringList l;
        for (int i = 0; i < frmKvdTblDesign->cbType->count(); ++i) l.append(frmKvdTblDesign->cbType->itemText(i));
        fColumnTypes = sortedCI(l);
    }
    return fColumnTypes;
}

// Reads the view, lets the user edit that copy, then replaces the view. Until ReplaceView runs,
// each early return leaves the database as it was.
void TfrmKvdMain::editViewInDesigner(const QString& Name, const QString& Schema)
{
    if (!sql) return;
    TViewLayout v;
    if (!TfrmKvdView::readView(sql.get(), Name, Schema, v)) {
        SetStatus(QStringLiteral("Error reading View: ") + v.Comment);
        return;
    }
    if (!KvdDesignerCalls().editView(sql.get(), v)) {
        SetStatus(QStringLiteral("Changes discarded by User"));
        return;
    }
    // A blank schema coming back from the designer means the one the view was read from; it has to
    // be filled in before ReplaceView uses it.
    if (v.vSchema.trimmed().isEmpty()) v.vSchema = Schema;
    const TMenuRunResult r = KvdMenuRuns::ReplaceView(*sql, v);
    SetStatus(r.Status);
    if (r.Ok) RefreshSchema();
}

void TfrmKvdMain::btnTableAlterClick()
{
    // a table may be named '': the selection's kind tells whether one is selected
    if (!sql || (curTableType != QLatin1String("okTable") && curTableType != QLatin1String("okView"))) return;
    // The filled-in "main" serves the existence checks and the view designer; the layout read and
    // the rebuild below get curSchema as it is, empty or not.
    const QString schema = curSchema.isEmpty() ? QStringLiteral("main") : curSchema;
    // A table also lands here while fTableCmds is off; no view has its name, so the click then
    // does nothing.
    if (!(fTableCmds && sql->TableExists(curTable, schema))) {
        if (sql->ViewExists(curTable, schema)) editViewInDesigner(curTable, schema);
        return;
    }
    // Going through runUnderQueryProgress sets fShowProgress for the run; without it QueryProgress
    // closes its window and returns before it looks at Cancel.
    auto progress = [this](const std::function<bool()>& run) { return runUnderQueryProgress(run); };
    QString msg;
    try {
        TTableLayout L;
        if (!readRebuildLayout(*sql, curSchema, curTable, L)) {
            msg = QStringLiteral("Failed to read table layout for: ") + curTable;
        } else {
            // Counted before the designer can change L: a table of 3 columns that gains 2 there
            // still hands AlterTable n = 3.
            const int n = int(L.Cols.size());
            // With n = 0 the designer is skipped and AlterTable's status tells the user the
            // outcome. Leaving the designer without accepting keeps the old status line.
            if (n > 0 && !KvdDesignerCalls().GetDesignerTableLayout(L, sql.get(), false)) return;
            const TRebuildRunResult r =
                KvdRebuildRun::AlterTable(*sql, curSchema, curTable, n, L, rebuildPorts(progress));
            msg = r.Status;
            if (r.Changed) RefreshSchema();
        }
    } catch (const std::exception& e) {
        msg = QStringLiteral("Fatal exception reading ") + inDQ(curTable) + QStringLiteral(" - ") +
              QString::fromUtf8(e.what());
    }
    // Set after the refresh, because RefreshSchema may write a status of its own, which would
    // otherwise hide the rebuild's result.
    if (!msg.isEmpty()) SetStatus(msg);
}

// Collects type, name, default and comment in turn; the table is first touched by AddColumn at the
// end, so giving up at an earlier prompt changes nothing.
void TfrmKvdMain::btnTableColAddClick()
{
    if (!sql || CurCol.isEmpty() || curTable.isEmpty()) return;
    const QString table = curTable;
    auto progress = [this](const std::function<bool()>& run) { return runUnderQueryProgress(run); };
    QString msg;
    try {
        // 1
        const TStringList types = listOf(columnTypeNames());
        const QString type = InputText(QStringLiteral("Add Column to ") + table, QStringLiteral("New column type: "),
                                       QStringLiteral("TEXT"), kCancel, 60, false, &types)
                                 .trimmed();
        if (type.isEmpty() || type == kCancel) return;
        // 2
        TTableLayout L;
        // Stops before the remaining prompts, so nobody answers them for a table that cannot be
        // rebuilt.
        if (!readRebuildLayout(*sql, curSchema, curTable, L) || L.Cols.isEmpty()) {
            SetStatus(QStringLiteral("Failed to read Table Layout for: ") + table);
            return;
        }
        // 3
        QStringList existing;
        for (const TFieldLayout& c : L.Cols)
            if (!c.fName.trimmed().isEmpty()) existing.append(c.fName);
        existing = sortedCI(existing);
        const TStringList suggestions =
            listOf(QStringList{QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("UpdateTime")} + existing);
        // 4
        QString name, proposal;
        bool first = true;
        // Repeats until ProposedColumnName returns the answer unchanged. An adjusted name is put
        // back into the prompt for the user to confirm, and an empty answer ends the whole
        // command.
        for (;;) {
            const QString a = InputText(QStringLiteral("Add ") + type + QStringLiteral(" Column to ") + table,
                                        first ? QStringLiteral("New Column Name:")
                                              : QStringLiteral("Please confirm/change the adjusted Column Name:"),
                                        proposal, QString(), 60, false, &suggestions)
                                  .trimmed();
            first = false;
            if (a.isEmpty()) return;
            proposal = ProposedColumnName(a, existing);
            if (proposal == a) {
                name = a;
                break;
            }
        }
        // 5
        if (existing.contains(name, Qt::CaseInsensitive)) {
            SetStatus(QStringLiteral("The collumn ") + inDQ(name) + QStringLiteral(" already exists in ") + table);
            return;
        }
        // 6-8
        const QString shown = name.size() > 30 ? name.left(28) + QStringLiteral("...") : name;
        const TStringList values =
            listOf({QString(), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("*"), QStringLiteral("New"),
                    QStringLiteral("NULL"), QStringLiteral("CURRENT_TIMESTAMP")});
        // An empty answer does not stop the add; the next prompt still can. The header takes the
        // shortened name: 30 characters stay whole, 31 become 28 plus three dots.
        const QString def = NewColumnDefault(
            InputText(QStringLiteral("Adding Column ") + shown + QStringLiteral(" to ") + table,
                      QStringLiteral("Default value for ") + type + QStringLiteral(" column ") + name + u'?', QString(),
                      QString(), 60, false, &values));
        const QString comment = InputText(
            QStringLiteral("Confirm Adding ") + type + QStringLiteral(" Column ") + shown + QStringLiteral(": "),
            QStringLiteral("Supply a comment if needed, then click [ Accept ] to add column ") + inDQ(name) +
                QStringLiteral(" to table ") + inDQ(table) + u'.',
            QString(), kCancel, 60, false, &values);
        // Only the cancel text stops here; an empty comment goes on to AddColumn.
        if (comment == kCancel) return;
        // 9-11
        const TRebuildRunResult r = KvdRebuildRun::AddColumn(*sql, curSchema, table, L, CurCol, name, type, def,
                                                             comment, rebuildPorts(progress));
        msg = r.Status;
        if (r.Changed) RefreshSchema();
    } catch (const std::exception& e) {
        msg = QStringLiteral("Fatal exception reading Table values for ") + table + QStringLiteral(": ") +
              QString::fromUtf8(e.what());
    }
    if (!msg.isEmpty()) SetStatus(msg);
}
