// The project window's side of its database windows: the owner callback and freeing.
#include "KvdOView.h"

#include "KMessg.h"
#include "KvdMain.h"
#include "KvdProjects.h"
#include "KvdToolHooks.h"
#include "KvdQryData.h"
#include "StdTools.h"

#include <QApplication>
#include <QListWidget>
#include <QTimer>
#include <sqlite3.h>

namespace {
// A window must not be freed while its statement runs or while a handler that may still use
// it waits in a prompt, progress window or file dialog further up the stack.
bool mayFreeNow(TfrmKvdMain* Window)
{
    if (PromptWaitCount() > 0) return false;
    return !Window->Connection() || !Window->Connection()->IsBusy();
}

void interruptStatement(TfrmKvdMain* Window)
{
    if (Window->Connection())
        if (sqlite3* h = Window->Connection()->Handle()) sqlite3_interrupt(h);
}

// Checks every 10 ms; frees the window once it is idle, from the event loop.
void freeWhenIdle(QPointer<TfrmKvdMain> Window)
{
    QTimer::singleShot(10, qApp, [Window] {
        if (!Window) return;
        if (!mayFreeNow(Window)) {
            interruptStatement(Window);
            freeWhenIdle(Window);
            return;
        }
        Window->deleteLater();
    });
}
}  // namespace

int TfrmKvdOview::sysNotify(TForm* Sender, int eventKind, const QString& sPar1, const QString&, int, int)
{
    const int i = dbsIndexOfWindow(Sender);
    if (i < 0) return 0;
    switch (eventKind) {
    case -1:
        fDBs.removeAt(i);
        lbDBFiles->viewport()->update();
        break;
    case 1:
        openDB(sPar1);
        break;
    case 2:
        ShowInExplorer(sPar1, 1);
        break;
    case 4:
        // the window moved to another file: the old one may open a window of its own
        fDBs[i].File = sPar1;
        sortDBWindows();
        openDBMenu();
        lbDBFiles->viewport()->update();
        break;
    case 3:
        Show();
        raise();
        activateWindow();
        break;
    case 0:
        openDBDialog();
        break;
    default: {
        // freed after this call has returned
        QPointer<TfrmKvdMain> w(static_cast<TfrmKvdMain*>(Sender));
        QTimer::singleShot(0, this, [this, w] { if (w) freeDBWindow(w); });
        break;
    }
    }
    return 0;
}

void TfrmKvdOview::freeDBWindow(TfrmKvdMain* Window)
{
    if (!Window || Window->FreePending()) return;
    Window->hide();
    if (mayFreeNow(Window)) {
        delete Window;
        return;
    }
    Window->SetFreePending(true);
    interruptStatement(Window);
    freeWhenIdle(QPointer<TfrmKvdMain>(Window));
}

void TfrmKvdOview::killDBWindows()
{
    // a copy: each free removes its line
    const QList<TDBWindowRef> ws = fDBs;
    for (int i = int(ws.size()) - 1; i >= 0; --i)
        if (ws[i].Window) freeDBWindow(ws[i].Window);
}

bool TfrmKvdOview::confirmRollback(const QList<TfrmKvdMain*>& Windows, bool Scripts)
{
    QStringList files;
    for (TfrmKvdMain* w : Windows)
        if (w && ConnectionInTransaction(w->Connection())) files << w->SqlFile();
    if (Scripts && KvdToolHooks().FilesInTransaction) files << KvdToolHooks().FilesInTransaction();
    return ConfirmRollback(files);
}

void TfrmKvdOview::closeAndUnlinkAll()
{
    QList<TfrmKvdMain*> ws;
    for (const TDBWindowRef& d : fDBs) ws << d.Window;
    if (!confirmRollback(ws, false)) return;
    killDBWindows();
    CloseQueryPopOuts();
}
