// The database window's attached databases and extensions: the attach commands, the generated
// "Attached Databases", "Recent Databases" and "Recent Extensions" menus and extension loading.
#include "KvdMain.h"
#include "KvdMainParts.h"

#include "KMessg.h"
#include "KvdAttachRules.h"
#include "KvdProjects.h"
#include "StdTools.h"
#include "SynEdit.h"
#include "TMenuItem.h"

#include <QFileInfo>

using namespace KvdAttachRules;
using kvdmain::childByCaption;

namespace {
// Reads the file a generated menu item stands for from its hint. A sender that is no TMenuItem
// gives an empty string, which the attach and extension handlers take as "no file".
QString hintOf(QObject* Sender)
{
    auto* m = qobject_cast<TMenuItem*>(Sender);
    return m ? m->Hint() : QString();
}

// The status once File is attached as Name.
QString attachedStatus(const QString& File, const QString& Name)
{
    const QString what = File.isEmpty() ? QStringLiteral("a temporary database") : QFileInfo(File).fileName();
    return QStringLiteral("Success attaching ") + what + QStringLiteral(" as ") + Name;
}

// Compares with SameDBFile rather than by plain text, and serves both fFiles and fExts. Its
// callers ask here before adding, so a file that is already in the list is not entered a second
// time.
bool listed(const QString& File, const TStringList& List)
{
    for (int i = 0; i < List.Count(); ++i)
        if (SameDBFile(File, List[i])) return true;
    return false;
}
}  // namespace

// Wires menu items that exist already, found by their captions. A caption that is not found leaves
// its pointer null, which is why the Build... methods test the pointer before they fill a menu.
void TfrmKvdMain::buildAttachCommands()
{
    TMenuItem* d = mmnuDatabase;
    mmnuDatabaseReopen1 = childByCaption(d, QStringLiteral("Recent Databases"));
    if (TMenuItem* a = childByCaption(d, QStringLiteral("Attach"))) {
        const TNotifyEvent attach = [this](QObject* s) { btnSQLAttachClick(s); };
        // The tags follow the order of the captions: 0 for a file, 1 for memory, 2 for temporary.
        // btnSQLAttachClick chooses its branch by these numbers, so reordering the list changes
        // what the items do.
        int tag = 0;
        for (const char* c : {"Attach from Database File...", "Attach In-Memory Database", "Attach Temporary Database"})
            if (TMenuItem* m = childByCaption(a, QString::fromLatin1(c))) {
                m->SetTag(tag++);
                m->SetOnClick(attach);
                m->setEnabled(true);
            }
        mmnuDatabaseAttached1 = childByCaption(a, QStringLiteral("Attached Databases"));
    }
    if (TMenuItem* e = childByCaption(d, QStringLiteral("Loadable Extensions"))) {
        // Tag 0 loads the extension and tag 1 only writes its SQL into the editor;
        // mmnuDatabaseExtensionLoad1Click tells them apart by tag > 0.
        int tag = 0;
        for (const char* c : {"Load an external Extension...", "Show Load Extension SQL"})
            if (TMenuItem* m = childByCaption(e, QString::fromLatin1(c))) {
                m->SetTag(tag++);
                m->SetOnClick([this](QObject* s) { mmnuDatabaseExtensionLoad1Click(s); });
                m->setEnabled(true);
            }
        mmnuDatabaseExtensionRecent1 = childByCaption(e, QStringLiteral("Recent Extensions"));
    }
    // Both generated menus start out unavailable. BuildAttachedMenu enables the one once it has
    // databases to list, BuildRecentExtensionsMenu shows the other once it has items.
    if (mmnuDatabaseAttached1) mmnuDatabaseAttached1->setEnabled(false);
    if (mmnuDatabaseExtensionRecent1) mmnuDatabaseExtensionRecent1->setVisible(false);
}

// Asks for the source and then for a free name, and only then runs the attach statement. The last
// digit of the sender's tag is the kind, so tags 1 and 11 both attach an in-memory database.
void TfrmKvdMain::btnSQLAttachClick(QObject* Sender)
{
    // 1
    const int kind = senderTag(Sender) % 10;
    if (kind <= 2 && busyRefused()) return;
    QString file;
    if (kind == 0) {
        // LastAttach is handed to the dialog; an empty answer ends the command before the query
        // text is pushed or a list is changed.
        file = FindDBDialog(LastAttach);
        if (file.isEmpty()) return;
        // the window's own file would only lock against itself; a file attached already too
        if (const QString e = AttachRefusal(*sql, sqlFile, file); !e.isEmpty()) {
            SetStatus(e);
            return;
        }
    } else if (kind == 1) {
        file = QStringLiteral(":memory:");
    } else if (kind != 2) {
        // Kind 2 passes this test with file still empty: SQLite opens a private temporary database
        // for an empty file name, and attachedStatus words its message for that case.
        return;
    }
    // 2-4
    PushQueryText(memQry->Text(), false);
    const QString list = DatabaseListText(*sql);
    QString name = ProposeDBName(list), warning;
    // 5
    for (;;) {
        // Asks again until the name is free or the answer is blank. A name in use comes back with
        // a warning under the prompt and the next free name filled in, so accepting the proposal
        // is enough to go on.
        const QString a = InputText(QStringLiteral("Attach Database as..."),
                                    QStringLiteral("Identifier for the attached Database:") + warning, name, QString(),
                                    60, false, nullptr)
                              .trimmed();
        if (a.isEmpty()) return;
        if (!NameInUse(a, list)) {
            name = a;
            break;
        }
        warning = NameInUseWarning(a);
        name = NextFreeName(a, list, 1);
    }
    // 6
    if (kind == 0 && !listed(file, fFiles)) {
        // Only real files are remembered, never memory or temporary databases. The list is saved
        // before the statement runs, so the file stays in it even when attaching fails.
        SortedAddStr(file, fFiles, false);
        SaveDataSet(fFiles, QStringLiteral("FILES_") + fFileID);
    }
    // 7
    if (sql->Execute(AttachSQL(file, name, false))) {
        // The schema is read again only after a successful attach; on an error nothing was added
        // to show.
        RefreshSchema();
        SetStatus(attachedStatus(file, name));
    } else {
        SetStatus(QStringLiteral("Error attaching Database: ") + sql->LastError());
    }
}

// Attaches the file named in the sender's hint, with no file dialog. Unlike btnSQLAttachClick it
// asks for the name once, leaves fFiles alone and reports the outcome in a notice.
void TfrmKvdMain::puDBFilesAttachFile1Click(QObject* Sender)
{
    const QString file = hintOf(Sender);
    // 1
    if (sql->IsBusy()) {
        SetStatus(QStringLiteral("Error opening Databse - Prior Query in Progress"));
        return;
    }
    // 2-3
    if (file.isEmpty()) return;
    // The same refusal as in btnSQLAttachClick, made before the name is asked for, so that nobody
    // types a name for a file that will be turned down.
    if (const QString e = AttachRefusal(*sql, sqlFile, file); !e.isEmpty()) {
        SetStatus(e);
        return;
    }
    const QString fileName = QFileInfo(file).fileName();
    const QString name = InputText(QStringLiteral("Attach File..."),
                                   QStringLiteral("Attaching File: ") + fileName + QStringLiteral("\rDB Name to use:"),
                                   ProposeListedName(file, DatabaseListText(*sql)), QString(), 60, false, nullptr);
    if (name.isEmpty()) return;
    // 4
    if (sql->Execute(AttachSQL(file, name, true))) {
        // Set only on success. The next "Attach from Database File..." passes this file to
        // FindDBDialog.
        LastAttach = file;
        RefreshSchema();
        SetStatus(attachedStatus(file, name));
        ShowNotice(QStringLiteral("Attach File Success"),
                   QStringLiteral("Attached ") + fileName + QStringLiteral(" as DB \"") + name + QStringLiteral("\"."), 9,
                   false);
    } else {
        ShowNotice(QStringLiteral("Attach File Failed..."),
                   QStringLiteral("Failed to Attach: ") + file + QStringLiteral("\rError: ") + sql->LastError(), 9,
                   false);
    }
}

void TfrmKvdMain::BuildAttachedMenu()
{
    if (!mmnuDatabaseAttached1) return;
    QList<TAttachedDB> list;
    // The test of sql comes first because the call dereferences it. With no connection or a failed
    // listing, ok is false and the menu is filled from empty specs, so no old entries stay behind.
    const bool ok = sql && AttachedDatabases(*sql, list);
    fillMenu(mmnuDatabaseAttached1, ok ? AttachedMenuSpecs(list) : TMenuSpecs());
    mmnuDatabaseAttached1->setEnabled(ok && !list.isEmpty());
}

void TfrmKvdMain::BuildRecentFilesMenu()
{
    if (mmnuDatabaseReopen1) fillMenu(mmnuDatabaseReopen1, RecentFilesMenuSpecs(fFiles, sqlFile));
}

void TfrmKvdMain::BuildRecentExtensionsMenu()
{
    if (!mmnuDatabaseExtensionRecent1) return;
    fillMenu(mmnuDatabaseExtensionRecent1, RecentExtensionsMenuSpecs(fExts));
    // Must follow fillMenu, since the visibility is taken from the number of items just put in.
    mmnuDatabaseExtensionRecent1->setVisible(mmnuDatabaseExtensionRecent1->Count() > 0);
}

// Replaces the editor's text with the load statement without running it. The old text is pushed
// first, before SetText overwrites it, and the caret is worked out from the same string that was
// set.
void TfrmKvdMain::showLoadExtensionSQL(const QString& File)
{
    PushQueryText(memQry->Text(), false);
    const QString s = LoadExtensionSQL(File);
    memQry->SetText(s);
    memQry->SetCaretPos(LoadExtensionCaret(s));
    memQry->setFocus();
}

// Remember is true for a file picked in the dialog and false for one from the recent menu, which
// is listed already.
void TfrmKvdMain::loadExtension(const QString& File, bool Remember)
{
    if (busyRefused()) return;
    if (!sql->LoadExtension(File, QString())) {
        SetStatus(QStringLiteral("Extension load error: ") + sql->LastError());
        return;
    }
    // Reached only after a successful load, so a library that fails to load is not remembered. The
    // menu is rebuilt only when the list has grown.
    if (Remember && !listed(File, fExts)) {
        SortedAddStr(File, fExts, false);
        SaveDataSet(fExts, QStringLiteral("DBEXT_") + fFileID);
        BuildRecentExtensionsMenu();
    }
    SetStatus(QStringLiteral("Success loading extension ") + File);
}

void TfrmKvdMain::mmnuDatabaseExtensionLoad1Click(QObject* Sender)
{
    // Loading needs an idle connection, so a busy one is reported before the file dialog opens.
    // Showing the SQL only writes to the editor and may go on while a query runs.
    if (senderTag(Sender) <= 0 && busyRefused()) return;
    const QString file = BrowseForFile(QString(), QStringLiteral("*.so"), QStringLiteral("Library files"), QString(),
                                       false, true, false, QStringLiteral("Find SQLite Extension library..."));
    if (file.isEmpty()) return;
    if (!QFileInfo(file).isFile()) {
        SetStatus(QStringLiteral("Load error - Invalid File: ") + file);
        return;
    }
    if (senderTag(Sender) > 0) showLoadExtensionSQL(file);
    else loadExtension(file, true);
}

void TfrmKvdMain::mmnuDatabaseExtensionItemClick(QObject* Sender)
{
    const QString file = hintOf(Sender);
    // A remembered library may have been moved or deleted since it was listed, so the file is
    // checked at each click.
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        SetStatus(QStringLiteral("Load error - Invalid File: ") + file);
        return;
    }
    if (senderTag(Sender) > 0) showLoadExtensionSQL(file);
    else loadExtension(file, false);
}

void TfrmKvdMain::puDBFilesOpenFolder1Click(QObject* Sender)
{
    SysCallback(2, hintOf(Sender), QString(), 0, 0);
}
