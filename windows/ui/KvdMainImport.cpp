// The import command of the database window: a delimited file into a new table.
#include "KvdMain.h"
#include "KvdMainParts.h"

#include "KvdImportRoute.h"
#include "KvdToolHooks.h"
#include "StdTools.h"
#include "TMenuItem.h"

#include <QMenu>
#include <QPushButton>

using kvdmain::childByCaption;

namespace {
// Both hooks must be present for either command, because the choice between them is made only
// after the user has picked a file.
bool importSlotsFilled()
{
    return bool(KvdToolHooks().EditCSVList) && bool(KvdToolHooks().ImportFromFile);
}

// The Tag of a menu item or a control; -1 for any other sender.
int importSenderTag(QObject* Sender)
{
    // Menu items keep their Tag in a member and controls in a dynamic property. A control without
    // that property gives 0, the same value as the small file command.
    if (auto* m = qobject_cast<TMenuItem*>(Sender)) return int(m->Tag());
    if (auto* w = qobject_cast<QWidget*>(Sender)) return w->property("Tag").toInt();
    return -1;
}
}  // namespace

// Finds the two import items by caption, so these strings must match the menu's text exactly,
// spaces included. An item that is not found stays null and is skipped, here and in
// updateImportCommands.
void TfrmKvdMain::buildImportCommands()
{
    TMenuItem* addTable = childByCaption(mmnuDatabase, QStringLiteral("Add New Table"));
    mmnuTableCreateFromImport1 =
        childByCaption(addTable, QStringLiteral("from small file ( Auto Layout / Custom constraints / <5MB )"));
    mmnuTableCreateFromImportLarge1 =
        childByCaption(addTable, QStringLiteral("from large file ( Manual columns / Unconstrained / Any Size )"));
    // Four senders, two menu items and two buttons, lead to one handler. Tag 0 stands for the
    // small file command and Tag 1 for the large file one.
    const TNotifyEvent import = [this](QObject* s) { btnCSVFullImportClick(s); };
    if (mmnuTableCreateFromImport1) {
        mmnuTableCreateFromImport1->setObjectName(QStringLiteral("mmnuTableCreateFromImport1"));
        mmnuTableCreateFromImport1->SetTag(0);
        mmnuTableCreateFromImport1->SetOnClick(import);
    }
    if (mmnuTableCreateFromImportLarge1) {
        mmnuTableCreateFromImportLarge1->setObjectName(QStringLiteral("mmnuTableCreateFromImportLarge1"));
        mmnuTableCreateFromImportLarge1->SetTag(1);
        mmnuTableCreateFromImportLarge1->SetOnClick(import);
    }
    btnCSVFullImport->setProperty("Tag", 0);
    btnCSVFullImport->setToolTip(QStringLiteral("Adjust and Import data File into new SQLite Table  (Only <5MB files)"));
    btnFileFullImport->setProperty("Tag", 1);
    btnFileFullImport->setToolTip(QStringLiteral("Import raw table data into new SQLite Table (Any size)"));
    for (QPushButton* b : {btnCSVFullImport, btnFileFullImport})
        connect(b, &QPushButton::clicked, this, [this, b] { btnCSVFullImportClick(b); });
    // Hooks may be installed after this setup has run, so the state is checked again whenever the
    // Database menu opens.
    connect(mmnuDatabase->SubMenu(), &QMenu::aboutToShow, this, [this] { updateImportCommands(); });
    updateImportCommands();
}

void TfrmKvdMain::updateImportCommands()
{
    const bool on = importSlotsFilled();
    btnCSVFullImport->setEnabled(on);
    btnFileFullImport->setEnabled(on);
    for (TMenuItem* m : {mmnuTableCreateFromImport1, mmnuTableCreateFromImportLarge1})
        if (m) m->setEnabled(on);
}

void TfrmKvdMain::btnCSVFullImportClick(QObject* Sender)
{
    // The hooks are tested again because the enabled states may be out of date by now. busyRefused
    // is asked only when both are present.
    if (!importSlotsFilled() || busyRefused()) return;
    // 1
    SetStatus(QStringLiteral("Find file to Import..."));
    const QString file = BrowseForFile(QString(), QStringLiteral("*.txt; *.csv;,*.*"), QStringLiteral("Text/CSV files,All files"),
                                       QString(), false, false, false, QStringLiteral("Find CSV data file..."));
    if (file.isEmpty()) {
        SetStatus(QStringLiteral("Importing Cancelled. Ready."));
        return;
    }
    // 2, 3
    TImportRoute route = ImportRouteFor(file, importSenderTag(Sender));
    if (!route.Readable) {
        SetStatus(QStringLiteral("Error reading Import data - Please ensure the file is accessible..."));
        return;
    }
    // 4
    SetStatus(QStringLiteral("Importing \"") + file + QStringLiteral("\"..."));
    // Starts as the name the route proposes. The success message reads this variable after the
    // hook has run.
    QString name = route.TableName, e;
    // 5
    const bool ok = route.ToSheet ? KvdToolHooks().EditCSVList(*sql, route.Text, name, e, QString(), false)
                                  : KvdToolHooks().ImportFromFile(*sql, file, name, e);
    // 6
    if (ok) {
        SetStatus(QStringLiteral("Success: Imported Table \"") + name + QStringLiteral("\"."));
        // The schema is read again only after a success, so that the new table shows up in the
        // window.
        RefreshSchema();
    } else {
        SetStatus(QStringLiteral("Error Importing data - ") + e);
    }
}
