// The database window's result pop-outs and its commands that turn results into tables and views.
#include "KMessg.h"
#include "KvdDesignerCalls.h"
#include "KvdMain.h"
#include "KvdMainParts.h"
#include "KvdQryData.h"
#include "KvdQryDataText.h"
#include "KvdResultsNames.h"
#include "KvdQueryRules.h"
#include "KvdResultsTables.h"
#include "KvdToolHooks.h"
#include "KvdView.h"
#include "KvdViewLayout.h"
#include "KvdWindowServices.h"
#include "StdSQLite3Schema.h"
#include "StdTools.h"
#include "SynEdit.h"
#include "TMenuItem.h"
#include "TStringGridView.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QScreen>

using kvdmain::childByCaption;

namespace {
// The sub-menu of that caption, made when no other feature has made it yet.
TMenuItem* subMenu(TMenuItem* Parent, const QString& Caption)
{
    if (TMenuItem* m = childByCaption(Parent, Caption)) return m;
    return kvdmain::sub(Parent, Caption);
}

// Gives an item of the frame its command.
void bind(TMenuItem* Item, TNotifyEvent OnClick)
{
    // Callers pass the result of childByCaption unchecked, so an item that was not found simply
    // stays without a command.
    if (!Item) return;
    Item->SetOnClick(std::move(OnClick));
    Item->setEnabled(true);
}

// Connects the questions and warnings of the results-to-table helpers to this program's dialogs.
// The closures capture nothing, so the ports do not depend on a window's lifetime.
TResultsTablePorts tablePorts()
{
    TResultsTablePorts p;
    p.AskName = [](const QString& Msg, const QString& Proposal) {
        return InputText(QStringLiteral("Save Query to Table..."), Msg, Proposal, QString(), 60, false, nullptr);
    };
    p.AskYes = [](const QString& Msg) {
        return AskYesNo(QStringLiteral("Table already Exists..."), Msg, 30, QStringLiteral("Yes"), QStringLiteral("No"));
    };
    // The port takes the header first, ShowWarning the message first, hence the swap.
    p.Warn = [](const QString& Header, const QString& Msg) { ShowWarning(Msg, Header); };
    p.AskParent = [](const QString& Msg) {
        return AskYesNo(QStringLiteral("WARNING: Deleting Table"), Msg, 30, QStringLiteral("Yes"), QStringLiteral("No"));
    };
    return p;
}

// Passes the data to the EditCSVList hook. Name is a proposal on the way in, and the callers
// report it as the table's name on success. Without a hook the result is false and e stays as it
// was.
bool sheetImport(TSQLite3Database& DB, QString& Text, QString& Name, QString& e, const QString& ReplaceTable,
                 bool FromResults)
{
    const auto& edit = KvdToolHooks().EditCSVList;
    if (!edit) return false;
    return edit(DB, Text, Name, e, ReplaceTable, FromResults);
}

bool windowShowHint(const QWidget* W)
{
    const QVariant v = W->property("ShowHint");
    // A window without the property counts as showing hints.
    return v.isValid() ? v.toBool() : true;
}

// The cap's notice after a status, when the re-read stopped there.
QString cutNotice(qint64 CutAtRows)
{
    // A negative count means the read was not cut, so callers start with -1 and can append the
    // result in any case. The leading space separates the notice from the status before it.
    return CutAtRows < 0 ? QString() : u' ' + ScreenCapNotice(CutAtRows);
}

int popOutTop(const QWidget* W)
{
    // Takes the window's own screen, then the primary one, then 0 if there is none. On a screen
    // whose top is at -1080 the pop-out opens at -1068.
    const QScreen* s = W->screen() ? W->screen() : QGuiApplication::primaryScreen();
    return (s ? s->geometry().top() : 0) + 12;
}
}  // namespace

void TfrmKvdMain::buildPopOutsAndTables()
{
    using kvdmain::item;
    // the results pop-up
    TMenuItem* make = mnuResultsMakeView1;
    // One command for the persistent, the temporary and the main menu's item.
    // mnuResultsMakeView1Click reads the sender's tag, and only 1 asks for a temporary view.
    const TNotifyEvent makeView = [this](QObject* s) { mnuResultsMakeView1Click(s); };
    mnuResultsMakeView2 = item(make, QStringLiteral("Normal  (Persistant) View..."), false, makeView, 2);
    mnuResultsMakeTempView1 = item(make, QStringLiteral("Temporary View..."), false, makeView, 1);
    mnuResultsMakeTable2 =
        item(make, QStringLiteral("New Table..."), false, [this](QObject*) { mnuResultsMakeTable2Click(); });
    mnuResultsSaveToTable1 = item(subMenu(puQResults, QStringLiteral("Save these Results")),
                                  QStringLiteral("to New Table..."), false,
                                  [this](QObject*) { mnuResultsSaveToTable1Click(); }, 3);
    mnuResultsPopOut1 =
        item(puQResults, QStringLiteral("Open in Pop-Out"), false, [this](QObject*) { btnResultsPopOutClick(); });

    // the main menu and the editor pop-up
    bind(mmnuResultsMakeView, makeView);
    // The item is found by its caption, so the text here has to match the menu's; on a mismatch
    // bind gets nothing to work on.
    bind(childByCaption(mmnuResults, QStringLiteral("Pop this Result-set out to a separate view")),
         [this](QObject*) { btnResultsPopOutClick(); });
    bind(childByCaption(mmnuView, QStringLiteral("Show any Open pop-outs")), [](QObject*) { ShowQueryPopOuts(); });
    bind(childByCaption(mmnuQryExport, QStringLiteral("to New Table")),
         [this](QObject*) { mmnuQueryExportToTable1Click(); });
    mnuQryExportToTable1 = item(subMenu(puQry, QStringLiteral("Export full Query data")),
                                QStringLiteral("into New Table..."), false,
                                [this](QObject*) { mmnuQueryExportToTable1Click(); });
    bind(childByCaption(puTable, QStringLiteral("Show in Pop-Out")), [this](QObject*) { mnuTablePopOutClick(); });
    bind(childByCaption(childByCaption(mmnuDatabase, QStringLiteral("Add New Table")),
                        QStringLiteral("from Clipboard ( Auto Layout / Custom constraints / Pasted data )")),
         [this](QObject*) { btnCSVPasteImportClick(); });

    btnShowPopOuts->setToolTip(QStringLiteral("Show any Open Result-lists  (Pop-outs)"));
    btnShowPopOuts->setEnabled(true);
    connect(btnShowPopOuts, &QPushButton::clicked, this, [] { ShowQueryPopOuts(); });
    btnCSVPasteImport->setToolTip(
        QStringLiteral("Adjust and Import Copy-Pasted data into new SQLite Table (<5MB)"));
    connect(btnCSVPasteImport, &QPushButton::clicked, this, [this] { btnCSVPasteImportClick(); });
    // The import hook may be set after this window is built, so the commands are checked again
    // whenever one of these two menus opens, as well as once below.
    for (TMenuItem* m : {puQResults, mmnuDatabase})
        connect(m->SubMenu(), &QMenu::aboutToShow, this, [this] { updateToTableCommands(); });
    updateToTableCommands();
}

// Enables the commands that depend on the EditCSVList hook. The export of a full query is not
// among them, because it goes through QueryIntoTable.
void TfrmKvdMain::updateToTableCommands()
{
    const bool sheet = bool(KvdToolHooks().EditCSVList);
    mnuResultsMakeTable2->setEnabled(sheet);
    mnuResultsSaveToTable1->setEnabled(sheet);
    btnCSVPasteImport->setEnabled(sheet);
    if (TMenuItem* m = childByCaption(childByCaption(mmnuDatabase, QStringLiteral("Add New Table")),
                                      QStringLiteral("from Clipboard ( Auto Layout / Custom constraints / Pasted data )")))
        m->setEnabled(sheet);
}

void TfrmKvdMain::btnResultsPopOutClick()
{
    const TStringList rows = resultLines();
    // The count tells whether the call really added a pop-out. With 2 before and 3 after, last()
    // is the new one; with 2 still there, its status belongs to an older pop-out and is left
    // alone.
    const qsizetype before = QueryPopOuts().size();
    ShowQueryPopOut(x() + 16, popOutTop(this), sql.get(), fLastSuccQry, &rows, windowShowHint(this));
    // the rows handed over are the first of a result the screen cap cut: the pop-out says so
    if (fResultFacts.Cut && QueryPopOuts().size() > before)
        QueryPopOuts().last()->SetStatus(PopOutOpenedText(fResultFacts.Rows, true));
}

void TfrmKvdMain::mnuTablePopOutClick()
{
    if (curTable.trimmed().isEmpty()) return;
    const QString schema = curSchema.trimmed();
    QString prefix;
    // The temp schema gets the fixed prefix "temp.", an empty schema or main gets none, and an
    // attached one such as arch is quoted and followed by a dot. Case does not matter for temp and
    // main.
    if (schema.compare(QStringLiteral("temp"), Qt::CaseInsensitive) == 0)
        prefix = QStringLiteral("temp.");
    else if (!schema.isEmpty() && schema.compare(QStringLiteral("main"), Qt::CaseInsensitive) != 0)
        prefix = QuoteIdent(curSchema) + u'.';
    // The condition is true for every row; LimitClause is what can restrict the result.
    const QString q = QStringLiteral("SELECT * FROM ") + prefix + QuoteIdent(curTable) + QStringLiteral(" WHERE 1") +
                      LimitClause(0) + u';';
    // No rows are handed over here, unlike in btnResultsPopOutClick, only the query.
    ShowQueryPopOut(x() + 16, popOutTop(this), sql.get(), q, nullptr, windowShowHint(this));
}

void TfrmKvdMain::mnuResultsMakeView1Click(QObject* Sender)
{
    TStringList fields;
    // The column names come from the quick SQL page's list, not from a new look at the query.
    for (int i = 0; i < cbSQLField->count(); ++i) fields.Add(cbSQLField->itemText(i));
    TViewLayout k;
    k.vSelect = ViewSelectFor(fLastSuccQry, fields, curTable);
    // The check uses the open connection, so names already taken can be passed over in the
    // proposal.
    k.vName = ViewNameProposal(curTable, [this](const QString& n) { return ViewNameTaken(*sql, n); });
    k.isTemp = senderTag(Sender) == 1;
    if (!KvdDesignerCalls().editView(sql.get(), k)) {
        SetStatus(QStringLiteral("Add View - Aborted by User"));
        return;
    }
    // The statement is built from k after the editor has closed, so the name, the select and the
    // temporary flag are the ones left there by the user.
    const QString create = KvdViewLayout::sqlFrom(k);
    // A statement without any line break is taken as a failed build, and k.Comment supplies the
    // reason.
    if (!create.contains(u'\n') && !create.contains(u'\r')) {
        SetStatus(QStringLiteral("View build error: ") + k.Comment);
        return;
    }
    QString status;
    const bool ok = CreateViewFromResults(*sql, k.vName, create, status, k.isTemp);
    SetStatus(status);
    if (ok) RefreshSchema();
}

void TfrmKvdMain::mnuResultsMakeTable2Click()
{
    SetStatus(QStringLiteral("Creating Table from Query data..."));
    if (!KvdToolHooks().EditCSVList) return;
    QString text, err;
    qint64 cut = -1;
    // The last successful query is read again instead of taking the rows on screen. The line
    // number setting goes along as 1 or -1, and cut stays negative unless the read stopped at the
    // cap.
    if (!ReadResultsAgain(*sql, fLastSuccQry, mnuSettingsResultLineNos1->isChecked() ? 1 : -1, text, err, &cut)) {
        SetStatus(QStringLiteral("Error Creating Table - ") + err);
        return;
    }
    // Fewer than two line feeds count as no data: a header and one row pass only if the row's line
    // is ended too.
    if (text.count(u'\n') < 2) {
        SetStatus(QStringLiteral("No valid Query data found."));
        return;
    }
    QString name = GridTableProposal(curTable), e;
    if (sheetImport(*sql, text, name, e, QString(), true)) {
        SetStatus(QStringLiteral("Success: Created Table \"") + name + QStringLiteral("\".") + cutNotice(cut));
        // Set before the refresh, so the new name is in place while the schema is read again.
        fLastTable = name;
        RefreshSchema();
    } else {
        SetStatus(QStringLiteral("Error Creating Table - ") + e);
    }
}

void TfrmKvdMain::mnuResultsSaveToTable1Click()
{
    if (!KvdToolHooks().EditCSVList) return;
    QString text, err;
    qint64 cut = -1;
    if (!ReadResultsAgain(*sql, fLastSuccQry, mnuSettingsResultLineNos1->isChecked() ? 1 : -1, text, err, &cut)) {
        SetStatus(QStringLiteral("Error adding Table - ") + err);
        return;
    }
    // Only the length is tested here, so two characters are enough, where
    // mnuResultsMakeTable2Click asks for two line feeds.
    if (text.size() < 2) {
        SetStatus(QStringLiteral("No valid Results data found..."));
        return;
    }
    QString replace;
    // replace starts empty, which is what the other two imports pass. Whatever
    // SaveResultsTableName puts in it goes to the hook as the table to replace.
    QString name = SaveResultsTableName(*sql, curTable, replace, tablePorts()), e;
    if (sheetImport(*sql, text, name, e, replace, true)) {
        SetStatus(QStringLiteral("Success: Saved Results as Table \"") + name + QStringLiteral("\".") + cutNotice(cut));
        RefreshSchema();
    } else {
        SetStatus(QStringLiteral("Error adding Table - ") + e);
    }
}

void TfrmKvdMain::mmnuQueryExportToTable1Click()
{
    // 1
    if (sql->IsBusy()) {
        SetStatus(QStringLiteral("Error: Busy executing a prior Query..."));
        return;
    }
    // one query, refused before anything is asked or runs
    if (const QString refusal = IntoTableRefusal(memQry->Text().trimmed()); !refusal.isEmpty()) {
        SetStatus(refusal);
        return;
    }
    // The same dialogs serve the question for the name and the run in QueryIntoTable.
    const TResultsTablePorts ports = tablePorts();
    // 2-4
    const QString name = AskQueryTableName(*sql, curTable, ports);
    // An empty name is the user's cancel, and nothing has been run or opened by then.
    if (name.isEmpty()) {
        SetStatus(QStringLiteral("Importing to Table - aborted by User..."));
        return;
    }
    // 5
    const QString q = memQry->Text().trimmed();
    TPromptWait wait;
    // Closes a notice still open from before, since the next line overwrites the pointer to it.
    CloseQueryPrep();
    fQueryPrep = ShowNotice(QStringLiteral("Executing Query..."),
                            QStringLiteral("Please wait while importing, this may take a while..."), 0, false);
    // There must be no early return from here on: the flag has to be reset and the notice closed
    // after a failure as well as after success.
    fShowProgress = true;
    // 6
    QString status;
    const bool ok = QueryIntoTable(*sql, name, q, status, ports);
    SetStatus(status);
    // The refresh happens while the notice is still up, so the user sees the wait through to the
    // new schema.
    if (ok) {
        fLastTable = name;
        RefreshSchema();
    }
    // 7
    fShowProgress = false;
    EndQueryProgress();
    CloseQueryPrep();
}

void TfrmKvdMain::btnCSVPasteImportClick()
{
    SetStatus(QStringLiteral("Attempting to Import Copy-Pasted Data..."));
    if (!KvdToolHooks().EditCSVList) return;
    QString text = GetClipboardText(true);
    // Fewer than two characters on the clipboard count as nothing to import.
    if (text.size() < 2) {
        SetStatus(QStringLiteral("No valid Copy-Pasted data found."));
        return;
    }
    // Only a starting name; the status below shows the one the import left in it.
    QString name = QStringLiteral("table"), e;
    // The last argument tells the hook that this data is pasted; the two imports of results pass
    // true.
    if (sheetImport(*sql, text, name, e, QString(), false)) {
        SetStatus(QStringLiteral("Success: Imported Table \"") + name + QStringLiteral("\"."));
        RefreshSchema();
    } else {
        SetStatus(QStringLiteral("Error Importing data - ") + e);
    }
}
