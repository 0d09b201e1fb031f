/*
 * Builds menus from nested actions: an item holds guarded pointers to its sub-items and its
 * parent, and owns the QMenu that shows the sub-items. Insert, Remove and Clear change the list
 * first and then call RebuildMenu, which brings the QMenu into line. Triggering the action runs
 * Click, which calls the handler and logs what it throws.
 */
#include "TMenuItem.h"
#include <QMenu>
#include <QFont>
#include <QtDebug>
#include <exception>

TMenuItem::TMenuItem(QObject* Owner) : QAction(Owner)
{
    connect(this, &QAction::triggered, this, [this] { Click(); });
}

TMenuItem::~TMenuItem()
{
    // The parent drops this item from its list and menu while the object is still intact. The
    // sub-items are not deleted, only left without a parent.
    if (FParent) FParent->Remove(this);
    for (const QPointer<TMenuItem>& it : FItems)
        if (it) it->FParent = nullptr;
    delete FMenu;
}

void TMenuItem::SetCaption(const QString& Value)
{
    FCaption = Value;
    const bool line = Value == QLatin1String("-");
    // A separator shows only its line; Qt would draw the text beside it.
    setText(line ? QString() : Value);
    setSeparator(line);
}

void TMenuItem::SetHint(const QString& Value)
{
    FHint = Value;
    setStatusTip(Value);
    setToolTip(Value);
}

void TMenuItem::SetDefault(bool Value)
{
    FDefault = Value;
    QFont f = font();
    f.setBold(Value);
    setFont(f);
}

TMenuItem* TMenuItem::Items(int Index) const
{
    if (Index < 0 || Index >= FItems.size()) return nullptr;
    return FItems[Index].data();
}

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

void TMenuItem::Insert(int Index, TMenuItem* Item)
{
    if (!Item || Item == this || IndexOf(Item) >= 0) return;
    // An item has one parent at a time. Remove clears Item's FParent, so it must run before the
    // new parent is set.
    if (Item->FParent) Item->FParent->Remove(Item);
    Index = qBound(0, Index, Count());
    FItems.insert(Index, Item);
    Item->FParent = this;
    RebuildMenu();
}

void TMenuItem::Remove(TMenuItem* Item)
{
    const int i = IndexOf(Item);
    if (i < 0) return;
    FItems.removeAt(i);
    if (Item) Item->FParent = nullptr;
    RebuildMenu();
}

void TMenuItem::Clear()
{
    for (const QPointer<TMenuItem>& it : FItems)
        if (it) it->FParent = nullptr;
    FItems.clear();
    RebuildMenu();
}

int TMenuItem::IndexOf(TMenuItem* Item) const
{
    for (int i = 0; i < FItems.size(); ++i)
        if (FItems[i].data() == Item) return i;
    return -1;
}

QMenu* TMenuItem::SubMenu() const { return FMenu; }

void TMenuItem::RebuildMenu()
{
    FItems.removeAll(QPointer<TMenuItem>());
    if (FItems.isEmpty()) {
        if (FMenu) { setMenu(static_cast<QMenu*>(nullptr)); delete FMenu; FMenu = nullptr; }
        return;
    }
    if (!FMenu) {
        FMenu = new QMenu();
        setMenu(FMenu);
    }
    // a menu that shows a leading run of the items only gets the rest added
    const QList<QAction*> shown = FMenu->actions();
    // Counts the leading entries that already match. With A, B shown and A, B, C wanted, same is 2
    // and only C is added; with X put in front, same is 0, so the menu is emptied and refilled in
    // order.
    qsizetype same = 0;
    while (same < shown.size() && same < FItems.size() && shown[same] == FItems[same].data()) ++same;
    if (same < shown.size()) {
        FMenu->clear();
        same = 0;
    }
    for (qsizetype i = same; i < FItems.size(); ++i) FMenu->addAction(FItems[i].data());
}

void TMenuItem::Click()
{
    if (!FOnClick) return;
    try {
        // Calling a copy keeps the running handler intact if it assigns a new OnClick.
        TNotifyEvent h = FOnClick;
        h(this);
    } catch (const std::exception& e) {
        qWarning("Menu handler failed: %s", e.what());
    } catch (...) {
        qWarning("Menu handler failed");
    }
}
