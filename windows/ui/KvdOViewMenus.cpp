// The project window's pop-up menus and the commands of its file list.
#include "KvdOView.h"
#include "KvdToolHooks.h"

#include "KvdAbout.h"
#include "KvdKeyTable.h"
#include "KMessg.h"
#include "KvdMain.h"
#include "KvdQryData.h"
#include "StdTools.h"
#include "TForm.h"
#include "TMenuItem.h"

#include <QCursor>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>
#include <QScreen>

namespace {
// Null when the sender is some other kind of object. The handlers in openDBMenu use the result at
// once, so they may only be attached to menu items.
TMenuItem* senderItem(QObject* Sender)
{
    return qobject_cast<TMenuItem*>(Sender);
}

// Carries the drag and drop of the file list's viewport to the window's handlers.
class TDBFilesDragFilter : public QObject {
public:
    // The window is also the QObject parent, so the filter is deleted together with it.
    explicit TDBFilesDragFilter(TfrmKvdOview* Owner) : QObject(Owner), fOwner(Owner) {}

protected:
    // The four drag events are answered here and return true, which keeps the view's own drag and
    // drop code from seeing them. Everything else goes on to the base class.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::DragEnter: {
            auto* d = static_cast<QDragEnterEvent*>(e);
            // The dragged row is noted when the drag enters the viewport, not when it begins. A
            // drag that left and comes back is therefore picked up again, while one from another
            // widget leaves the row at -1 and is refused below.
            if (d->source() == fOwner->lbDBFiles) fOwner->lbDBFilesStartDrag();
            if (fOwner->ListDragItem() >= 0) {
                d->setDropAction(Qt::CopyAction);   // a move would make the view delete the row itself
                d->accept();
            } else {
                d->ignore();
            }
            return true;
        }
        case QEvent::DragMove: {
            auto* d = static_cast<QDragMoveEvent*>(e);
            // The position is in viewport coordinates, as itemAt() in the handlers expects. The
            // answer is worked out anew for each move, so the cursor shows whether the row under
            // it can take the drop.
            if (fOwner->lbDBFilesDragOver(d->position().toPoint())) {
                d->setDropAction(Qt::CopyAction);
                d->accept();
            } else {
                d->ignore();
            }
            return true;
        }
        case QEvent::DragLeave:
            fOwner->lbDBFilesDragLeave();
            return true;
        case QEvent::Drop: {
            auto* d = static_cast<QDropEvent*>(e);
            // The handler does the whole move on the project's entries. The action is then
            // reported as a copy, because the view must not remove a row of the list that has just
            // been put in order.
            fOwner->lbDBFilesDragDrop(d->position().toPoint());
            d->setDropAction(Qt::CopyAction);
            d->accept();
            return true;
        }
        default:
            return QObject::eventFilter(watched, e);
        }
    }

private:
    TfrmKvdOview* fOwner;
};

// An item that has a command, or a sub-item that has one.
bool hasCommand(const TMenuItem* Item)
{
    // A group without a handler of its own counts as soon as something below it has one, at any
    // depth. "Database Backup && Restore" has an empty handler but four sub-items with one, so it
    // gives true. Null children are skipped.
    if (Item->OnClick()) return true;
    for (int i = 0; i < Item->Count(); ++i)
        if (Item->Items(i) && hasCommand(Item->Items(i))) return true;
    return false;
}
}  // namespace

// Builds the file list's pop-up and the window menu, then wires the list to them. lbDBFiles must
// exist before the call. Both menus are refreshed once here, so their items have a proper state
// before anything is clicked.
void TfrmKvdOview::setupListCommands()
{
    // The caption and the handler are all that differ between these items: tag 0, no hint, not the
    // default item and image -1 are the same for all. NewMenuItem makes the item and Add puts it
    // into the menu.
    auto add = [](TMenuItem* Parent, const QString& Caption, TNotifyEvent OnClick) {
        TMenuItem* m = NewMenuItem(Parent, Caption, 0, std::move(OnClick), QString(), false, -1);
        Parent->Add(m);
        return m;
    };
    // The command travels in the item's data, where puDBFilesPopup reads it back to decide whether
    // the item is enabled. Every direct child of puDBFiles needs one; without it the data would
    // read as command 0.
    auto cmd = [](TMenuItem* Item, TDBFilesCmd Cmd) {
        Item->setData(int(Cmd));
        return Item;
    };
    // Runs at the click, not now, so it may name an item that is made only further down. It gives
    // the entry that puDBFilesPopup last stored in the hint, and the commands act on that entry
    // rather than on the selection of the moment.
    auto entryOfPopup = [this] { return puDBFilesOpenSelected1->Hint(); };

    puDBFiles = new TMenuItem(this);
    // -1 stands for no row. puDBFilesPopup replaces it with the row of the selected entry.
    puDBFiles->SetTag(-1);
    puDBFilesFindOpen1 = cmd(add(puDBFiles, QStringLiteral("Find && Open another Database..."),
                                 [this](QObject*) { openDBDialog(); }),
                             TDBFilesCmd::FindAndOpen);
    puDBFilesOpenSelected1 = cmd(add(puDBFiles, QStringLiteral("Open the selected Database"),
                                     [this, entryOfPopup](QObject*) { openSelectedDB(entryOfPopup()); }),
                                 TDBFilesCmd::OpenSelected);
    puDBFilesScriptEditor1 = cmd(add(puDBFiles, QStringLiteral("Open Script Editor for this Database"),
                                     [entryOfPopup](QObject*) {
                                         // Tested again at the click, since the enabled state only
                                         // tells how the hook stood at the last refresh.
                                         if (KvdToolHooks().OpenScriptEditor)
                                             KvdToolHooks().OpenScriptEditor(listEntryFile(entryOfPopup()), QString(),
                                                                             QString());
                                     }),
                                 TDBFilesCmd::ScriptEditor);
    puDBFilesSchemaDoc1 = cmd(add(puDBFiles, QStringLiteral("Generate Schema Documentation"),
                                  [entryOfPopup](QObject*) {
                                      if (KvdToolHooks().ShowDoc) KvdToolHooks().ShowDoc(listEntryFile(entryOfPopup()));
                                  }),
                              TDBFilesCmd::SchemaDoc);
    puDBFilesShowInFolder1 = cmd(add(puDBFiles, QStringLiteral("Show in Folder"),
                                     [entryOfPopup](QObject*) { ShowInExplorer(listEntryFile(entryOfPopup()), 1); }),
                                 TDBFilesCmd::ShowInFolder);
    puDBFilesDisconnect1 = cmd(add(puDBFiles, QStringLiteral("Disconnect Database"),
                                   [this, entryOfPopup](QObject*) { disconnectDB(entryOfPopup()); }),
                               TDBFilesCmd::Disconnect);
    puDBFilesCloseAll1 = cmd(add(puDBFiles, QStringLiteral("Close and Disconnect All"),
                                 [this](QObject*) { closeAndUnlinkAll(); }),
                             TDBFilesCmd::CloseAll);
    puDBFilesRemove1 = cmd(add(puDBFiles, QStringLiteral("Remove from Project  (File remains on-disk)"),
                               [this, entryOfPopup](QObject*) { removeDBEntry(entryOfPopup()); }),
                           TDBFilesCmd::Remove);
    puDBFilesNewDB1 = cmd(add(puDBFiles, QStringLiteral("Create a New empty Database..."),
                              [this, entryOfPopup](QObject*) { newDBClick(entryOfPopup()); }),
                          TDBFilesCmd::NewDatabase);
    puDBFilesDuplicate1 = cmd(add(puDBFiles, QStringLiteral("Duplicate (Copy) the selected Database..."),
                                  [this, entryOfPopup](QObject*) { duplicateDBClick(entryOfPopup()); }),
                              TDBFilesCmd::Duplicate);
    // Only a group, hence the empty handler. The command in its data lets the state of the entry
    // switch the whole submenu on or off.
    puDBFilesBackupRestore1 =
        cmd(add(puDBFiles, QStringLiteral("Database Backup && Restore"), {}), TDBFilesCmd::BackupRestore);
    puDBFilesQuickBackup1 = add(puDBFilesBackupRestore1, QStringLiteral("Quick-Backup the selected Database"),
                                [this, entryOfPopup](QObject*) { quickBackupDBClick(entryOfPopup()); });
    puDBFilesFullBackup1 = add(puDBFilesBackupRestore1, QStringLiteral("Full Backup (to selected file)..."),
                               [this, entryOfPopup](QObject*) { fullBackupDBClick(entryOfPopup()); });
    puDBFilesQuickRestore1 = add(puDBFilesBackupRestore1, QStringLiteral("Quick-Restore (from last Quick-Backup)"),
                                 [this, entryOfPopup](QObject*) { quickRestoreDBClick(entryOfPopup()); });
    puDBFilesFullRestore1 = add(puDBFilesBackupRestore1, QStringLiteral("Full Restore (from selected file)..."),
                                [this, entryOfPopup](QObject*) { fullRestoreDBClick(entryOfPopup()); });
    // These four carry no command data, so only the presence of a handler counts here. Whether the
    // entry allows a backup or restore is decided at their parent, each time the pop-up is
    // refreshed.
    for (TMenuItem* m : {puDBFilesQuickBackup1, puDBFilesFullBackup1, puDBFilesQuickRestore1, puDBFilesFullRestore1})
        m->setEnabled(hasCommand(m));
    puDBFilesPopup();

    puDBWindows = new TMenuItem(this);
    // Left empty here and without a handler; openDBMenu fills it and rebuilds it later. It is also
    // the pointer that openDBMenu tests before doing anything.
    mnuProjectDatabases = add(puDBWindows, QStringLiteral("Project Databases"), {});
    // There is no selected entry behind this menu, so an empty one is passed where the file list's
    // command passes its own.
    puDBWindowsNewDB1 = add(puDBWindows, QStringLiteral("Create New Database..."), [this](QObject*) { newDBClick(QString()); });
    puDBWindowsShowPopOuts1 = add(puDBWindows, QStringLiteral("Show Pop-Outs"), [](QObject*) { ShowQueryPopOuts(); });
    puDBWindowsShowAll1 = add(puDBWindows, QStringLiteral("Show All Open Databases"), [this](QObject*) {
        for (const TDBWindowRef& d : fDBs)
            if (d.Window) d.Window->Show();
    });
    puDBWindowsCascade1 = add(puDBWindows, QStringLiteral("Cascade Windows"), [this](QObject*) { cascadeDBWindows(); });
    puDBWindowsCloseAll1 = add(puDBWindows, QStringLiteral("Close All"), [this](QObject*) {
        for (const TDBWindowRef& d : fDBs)
            if (d.Window) d.Window->Close();
        HideQueryPopOuts();
    });
    puDBWindowsUnlinkAll1 =
        add(puDBWindows, QStringLiteral("Close and Unlink All"), [this](QObject*) { closeAndUnlinkAll(); });
    puDBWindowsMinimize1 = add(puDBWindows, QStringLiteral("Minimize"), [](QObject*) { Application->Minimize(); });
    puDBWindowsReportBug1 = add(puDBWindows, QStringLiteral("Report a Bug"), [](QObject*) {
        const QString mail = HelpLinks().BugReport;
        if (!mail.isEmpty()) ShellOpen(mail, QString(), 1, QString());
    });
    puDBWindowsCheckUpdates1 = add(puDBWindows, QStringLiteral("Check for Updates"),
                                   [](QObject*) { ShowAboutBox()->CheckForUpdates(); });
    puDBWindowsAbout1 = add(puDBWindows, QStringLiteral("About Lodestaff"), [](QObject*) { ShowAboutBox(); });
    puDBWindowsExit1 = add(puDBWindows, QStringLiteral("Exit Lodestaff"), [this](QObject*) { Close(); });
    // The project submenu is left out because it is still empty at this point: hasCommand would
    // give false and disable it.
    for (int i = 0; i < puDBWindows->Count(); ++i)
        if (TMenuItem* m = puDBWindows->Items(i); m != mnuProjectDatabases) m->setEnabled(hasCommand(m));
    // Must follow the loop. The item has a handler, so the loop enables it even when there is no
    // address to open.
    puDBWindowsReportBug1->setEnabled(!HelpLinks().BugReport.isEmpty());
    openDBMenu();

    lbDBFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    // The states are refreshed before the menu shows, so they fit the entry selected at this
    // click. Qt gives the point of a scroll area's context menu in viewport coordinates, so the
    // viewport has to map it to the screen.
    connect(lbDBFiles, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        puDBFilesPopup();
        puDBFiles->SubMenu()->popup(lbDBFiles->viewport()->mapToGlobal(p));
    });
    lbDBFiles->setDragEnabled(true);
    lbDBFiles->setAcceptDrops(true);
    lbDBFiles->viewport()->setAcceptDrops(true);
    lbDBFiles->setDragDropMode(QAbstractItemView::DragDrop);
    lbDBFiles->setDefaultDropAction(Qt::CopyAction);
    // Qt delivers the drag events of a list to its viewport, so a filter on lbDBFiles itself would
    // not get them.
    lbDBFiles->viewport()->installEventFilter(new TDBFilesDragFilter(this));
}

// Takes the selected entry into the menu and sets each item's enabled state from it. The row goes
// into the menu's tag and the entry's text into the hint of puDBFilesOpenSelected1, from which the
// handlers read it.
void TfrmKvdOview::puDBFilesPopup()
{
    const QList<QListWidgetItem*> sel = lbDBFiles->selectedItems();
    // Only the first selected entry counts. With no selection the row is -1 and the entry is
    // empty.
    QListWidgetItem* it = sel.isEmpty() ? nullptr : sel.first();
    const int index = it ? lbDBFiles->row(it) : -1;
    const QString entry = it ? it->text() : QString();
    puDBFiles->SetTag(index);
    puDBFilesOpenSelected1->SetHint(entry);
    const QString file = listEntryFile(entry);
    // Null when no header is known for the file. The entry can then still be selected or open, but
    // not ready.
    const TSQLite3FileHeader* h = fDBFileStatus.HeaderOf(file);
    TDBMenuEntryState st;
    st.Selected = !file.isEmpty();
    st.Open = st.Selected && hasWindow(file);
    // Only status 0 is ready. A known file with status -1 gives Selected true and Ready false.
    st.Ready = h && h->Status == 0;
    for (int i = 0; i < puDBFiles->Count(); ++i) {
        TMenuItem* m = puDBFiles->Items(i);
        const TDBFilesCmd c = TDBFilesCmd(m->data().toInt());
        // the tool commands wait for their windows
        const bool tool = (c != TDBFilesCmd::ScriptEditor || bool(KvdToolHooks().OpenScriptEditor)) &&
                          (c != TDBFilesCmd::SchemaDoc || bool(KvdToolHooks().ShowDoc));
        // All three tests must pass: the item can do something, its command suits the entry, and
        // its tool is there. With ShowDoc unset, Schema Documentation stays grey even for a ready
        // database, while commands other than the two tool commands pass the last test anyway.
        m->setEnabled(hasCommand(m) && DBFilesCmdEnabled(c, st) && tool);
    }
}

// Stops with a notice if the file has no known header or its status is -1. Any other status, not
// just 0, goes on to openDB, which gets the entry as it stands and not the file name taken from
// it.
void TfrmKvdOview::openSelectedDB(const QString& Entry)
{
    const TSQLite3FileHeader* h = fDBFileStatus.HeaderOf(listEntryFile(Entry));
    if (!h)
        ShowNotice(QStringLiteral("Open Database"),
                   QStringLiteral("Error opening Database: The selected Database Status is missing..."), 9, true);
    else if (h->Status == -1)
        ShowNotice(QStringLiteral("Open Database"),
                   QStringLiteral("Error opening Database: The selected Database file is ") + h->StatusText +
                       QStringLiteral("..."),
                   9, true);
    else
        openDB(Entry);
}

// Frees the window of the entry's database. The entry itself stays in the project; taking it out
// is the work of removeDBEntry.
void TfrmKvdOview::disconnectDB(const QString& Entry)
{
    TfrmKvdMain* w = DBWindowOf(listEntryFile(Entry));
    if (!w) {
        ShowNotice(QStringLiteral("Unlink Database"),
                   QStringLiteral("Error unlinking Database: The selected Database Status is missing..."), 9, true);
        return;
    }
    // Has to come before the window is freed: a refusal here leaves the window as it is.
    if (!confirmRollback({w}, false)) return;
    freeDBWindow(w);
}

// Takes an entry out of the project without touching the file on disk. Nothing happens for an
// empty name or while the database has a window, so it must be disconnected first.
void TfrmKvdOview::removeDBEntry(const QString& Entry)
{
    const QString file = listEntryFile(Entry);
    if (file.isEmpty() || hasWindow(file)) return;
    const int i = RemoveEntryIndex(fDBFiles, file);
    // A negative index means the file is not in the list; then nothing is deleted, redrawn or
    // saved.
    if (i >= 0) {
        fDBFiles.Delete(i);
        showFileList();
        saveProject();
    }
    // Rebuilt even when nothing was removed. The call may come from an item of that very menu,
    // which openDBMenu allows for by deleting old items later.
    openDBMenu();
}

// Rebuilds the project submenu from the entries and the known file headers. It has to be called
// after any change to either, as the items keep captions, hints and states from the time they were
// made.
void TfrmKvdOview::openDBMenu()
{
    if (!mnuProjectDatabases) return;
    // The old items go once events run: this may run from one of their own clicks.
    QList<TMenuItem*> old;
    // Collected before anything is added, because old and new items share the same parent for a
    // while and could not be told apart later.
    for (int i = 0; i < mnuProjectDatabases->Count(); ++i) old << mnuProjectDatabases->Items(i);

    const QStringList entries = FileEntries();
    // Entries beyond the limit get no menu item but stay in the project.
    const int n = std::min(int(entries.size()), ProjectMenuMaxEntries);
    auto sub = [](TMenuItem* Parent, const QString& Caption, const QString& Hint, bool Default, int Image,
                  TNotifyEvent OnClick) {
        // Asked before OnClick is moved away; afterwards it can no longer tell whether it held a
        // handler.
        const bool has = bool(OnClick);
        // The sub-item takes over its parent's tag, which is the position k of the entry.
        TMenuItem* m = NewMenuItem(Parent, Caption, int(Parent->Tag()), std::move(OnClick), Hint, Default, Image);
        m->setEnabled(has || Caption == QLatin1String("-"));
        Parent->Add(m);
    };
    for (int k = 0; k < n; ++k) {
        const QString& e = entries[k];
        const QString file = listEntryFile(e);
        const TSQLite3FileHeader* h = fDBFileStatus.HeaderOf(file);
        const bool listed = h != nullptr;
        // A file without a header also gets 0 here, the same value as a ready one. That is why
        // ready needs listed as well: an unknown file has listed false, status 0 and ready false.
        const int status = h ? h->Status : 0;
        const bool open = hasWindow(file);
        const bool ready = listed && status == 0;
        const QString stText = ProjectDBStatusText(listed, h ? h->StatusText : QString());
        // The caption shows the file, while the hint keeps the full entry. The first entry becomes
        // the default item, so the order of the project's list matters here.
        TMenuItem* m = NewMenuItem(mnuProjectDatabases, file, k, {}, e, k == 0, ready ? 10 : 0);
        // ProjectDBItems decides which lines an entry gets and in what order; the switch only
        // builds them. A new kind of item needs a case here, or it is silently left out.
        for (TProjectDBItem item : ProjectDBItems(open, listed, status)) {
            switch (item) {
            case TProjectDBItem::Open:
                // The hint carries what the handler will need, and the handler reads it from the
                // clicked item. Here it is the entry, because openSelectedDB takes the file name
                // out of it by itself.
                sub(m, QStringLiteral("Open this Database"), e, true, 10,
                    [this](QObject* s) { openSelectedDB(senderItem(s)->Hint()); });
                break;
            case TProjectDBItem::ReCheck:
                // The status is checked first, as the rebuild takes its captions and items from
                // the headers. The rebuild replaces the item whose click is running here.
                sub(m, QStringLiteral("Re-Check Status (") + stText + u')', e, false, 9, [this](QObject*) {
                    updateDBStatus();
                    openDBMenu();
                });
                break;
            case TProjectDBItem::ScriptProcessor:
                // Without the hook an empty handler is passed, and sub then leaves the item
                // disabled. A hook that is set later shows only after the next rebuild.
                sub(m, QStringLiteral("Open Script Processor for Database"), file, false, 69,
                    KvdToolHooks().OpenScriptEditor ? TNotifyEvent([](QObject* s) {
                        if (KvdToolHooks().OpenScriptEditor)
                            KvdToolHooks().OpenScriptEditor(senderItem(s)->Hint(), QString(), QString());
                    })
                                                    : TNotifyEvent());
                break;
            case TProjectDBItem::Separator:
                // The caption "-" is also what makes sub keep this item enabled without a handler.
                sub(m, QStringLiteral("-"), QString(), false, -1, {});
                break;
            case TProjectDBItem::QuickBackup:
                sub(m, QStringLiteral("Quick-Backup"), file, false, 4,
                    [this](QObject* s) { quickBackupDBClick(senderItem(s)->Hint()); });
                break;
            case TProjectDBItem::OpenInFolder:
                sub(m, QStringLiteral("Open in Folder"), file, false, 15,
                    [](QObject* s) { ShowInExplorer(senderItem(s)->Hint(), 1); });
                break;
            case TProjectDBItem::RemoveReference:
                sub(m, QStringLiteral("Remove reference (Status: ") + stText + u')', e, false, 51,
                    [this](QObject* s) { removeDBEntry(senderItem(s)->Hint()); });
                break;
            }
        }
        mnuProjectDatabases->Add(m);
    }
    // Added even with no entries, so the submenu then holds just this item. With three entries it
    // holds four.
    mnuProjectDatabases->Add(NewMenuItem(mnuProjectDatabases, QStringLiteral("-"), -1, {}, QString(), false, -1));
    // the new items are in before the old leave, so the submenu itself stays
    for (TMenuItem* m : old) {
        mnuProjectDatabases->Remove(m);
        m->deleteLater();
    }
}

void TfrmKvdOview::btnDBPurgeClick()
{
    // 1: confirm each item, or all at once, or stop
    if (fDBFiles.Count() == 0) return;
    const QString header = QStringLiteral("Remove non-Ready Items");
    // Yes means a question for each entry. No leads to a second question about removing them all
    // at once, and a No to that ends the purge with nothing changed.
    const bool confirmEach = AskYesNo(
        header, QStringLiteral("This will remove all links for missing, inaccessible or invalid databases.\rConfirm every item?"),
        30, QString(), QString());
    if (!confirmEach &&
        !AskYesNo(header, QStringLiteral("Are you sure you want to remove all bad links without confirmation?."), 30,
                  QString(), QString()))
        return;
    // 2: blank the listed entries that are not ready, until cancelled
    const TPurgeResult r = PurgeSelection(
        FileEntries(),
        [this](const QString& File) {
            // Listed and the status are filled in only when a header is known; otherwise the item
            // goes back with its defaults.
            TPurgeItem it;
            if (const TSQLite3FileHeader* h = fDBFileStatus.HeaderOf(File)) {
                it.Listed = true;
                it.Status = h->Status;
                it.StatusText = h->StatusText;
            }
            return it;
        },
        confirmEach,
        [](const QString& Question) {
            bool cancelled = false;
            const bool yes = AskYesNoCancel(QStringLiteral("Remove File..."), Question, cancelled, 30, QString(), QString());
            // Cancel is looked at first and overrides whatever AskYesNoCancel returned.
            if (cancelled) return TPurgeAnswer::Cancel;
            return yes ? TPurgeAnswer::Yes : TPurgeAnswer::No;
        });
    // 3: drop the blanks and save, or reload after a Cancel; re-check, rebuild the menu
    if (r.Cancelled) {
        loadProject();   // every removal of this purge is dropped
    } else {
        // The purge worked on a copy of the entries; only here does its result reach the project,
        // and it is saved right after.
        setFileEntries(r.Kept);
        saveProject();
    }
    updateDBStatus();
    openDBMenu();
}

void TfrmKvdOview::btnDBMenuClick()
{
    // Opens 32 pixels left of and 12 above the pointer, which puts the pointer inside the menu
    // instead of at its corner: at (500, 300) the menu starts at (468, 288).
    puDBWindows->SubMenu()->popup(QCursor::pos() - QPoint(32, 12));
}

// Lays out the open database windows on the project window's screen and returns the plan used.
// windows and heights are filled side by side, so an index from CascadeOrder fits both.
TCascadePlan TfrmKvdOview::cascadeDBWindows()
{
    // 1-2: the windows, their heights and the largest size
    QList<QPointer<TfrmKvdMain>> windows;
    QList<int> heights;
    int maxW = 0, maxH = 0;
    for (const TDBWindowRef& d : fDBs) {
        TfrmKvdMain* w = d.Window;
        if (!w) continue;
        // The frame includes title bar and borders. move() below also places the frame, so sizes
        // and positions are in the same measure.
        const QRect g = w->frameGeometry();
        windows << w;
        heights << g.height();
        maxW = std::max(maxW, g.width());
        maxH = std::max(maxH, g.height());
    }
    // Falls back to the primary screen, and to a desktop of 1024 by 768 if there is none at all.
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect desk = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const TCascadePlan plan = CascadePlan(int(windows.size()), maxW, maxH, desk.width(), desk.height());
    // 3-4: the grid; position k takes the k-th window by ascending height
    const QList<int> order = CascadeOrder(heights);
    for (int k = 0; k < order.size(); ++k) {
        // order holds indexes into windows. Heights of 700, 400 and 500 give 1, 2, 0, so the
        // window of height 400 takes the first position. The pointer is checked again because a
        // window may go away while earlier ones are shown.
        TfrmKvdMain* w = windows[order[k]];
        if (!w) continue;
        // The plan counts from the corner of the usable desktop. On a screen that starts at (1920,
        // 0), a planned (30, 30) becomes (1950, 30).
        w->move(desk.topLeft() + plan.Positions[k]);
        w->Show();
    }
    // 5: the project window in front
    if (!windows.isEmpty()) {
        raise();
        activateWindow();
    }
    return plan;
}

// Called by the drag filter on entry. With no current row it stores -1, and the drag is refused.
void TfrmKvdOview::lbDBFilesStartDrag()
{
    fListDragItem = lbDBFiles->currentRow();
}

void TfrmKvdOview::lbDBFilesDragLeave()
{
    fListDragItem = -1;
}

// True only over a row other than the dragged one. The blank space below the last row has no item
// and gives false.
bool TfrmKvdOview::lbDBFilesDragOver(const QPoint& Pos)
{
    QListWidgetItem* it = lbDBFiles->itemAt(Pos);
    return fListDragItem >= 0 && it && lbDBFiles->row(it) != fListDragItem;
}

// Works on a copy of the entries, which replaces the project's list only if MoveDraggedEntry
// reports a change. A drop on blank space is passed on as target -1.
void TfrmKvdOview::lbDBFilesDragDrop(const QPoint& Pos)
{
    QListWidgetItem* it = lbDBFiles->itemAt(Pos);
    const int to = it ? lbDBFiles->row(it) : -1;
    QStringList entries = FileEntries();
    if (MoveDraggedEntry(entries, fListDragItem, to)) {
        setFileEntries(entries);
        // The list has to be refilled before a row in it can be made current.
        lbDBFiles->setCurrentRow(to);
        saveProject();
        openDBMenu();
    }
    // Cleared whether or not anything moved, so a later drag from another widget is not taken for
    // one of this list.
    fListDragItem = -1;
}
