#pragma once
// A menu item built at run time: an action with a tag, a hint, an image index,
// a default flag (shown bold) and sub-items, which form its pop-up menu.
#include <QAction>
#include <QList>
#include <QPointer>
#include "TTimer.h"

class QMenu;

class TMenuItem : public QAction {
    Q_OBJECT
public:
    explicit TMenuItem(QObject* Owner = nullptr);
    ~TMenuItem() override;

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& Value);
    qintptr Tag() const { return FTag; }
    void SetTag(qintptr Value) { FTag = Value; }
    QString Hint() const { return FHint; }
    void SetHint(const QString& Value);
    bool Default() const { return FDefault; }
    void SetDefault(bool Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value) { FImageIndex = Value; }
    const TNotifyEvent& OnClick() const { return FOnClick; }
    void SetOnClick(TNotifyEvent Value) { FOnClick = std::move(Value); }

    // Sub-items; the item does not take ownership away from the items' owner.
    int Count() const { return int(FItems.size()); }
    TMenuItem* Items(int Index) const;
    void Add(TMenuItem* Item);
    void Insert(int Index, TMenuItem* Item);
    void Remove(TMenuItem* Item);
    void Clear();
    int IndexOf(TMenuItem* Item) const;
    TMenuItem* Parent() const { return FParent; }
    // The pop-up menu of the sub-items (null while there are none).
    QMenu* SubMenu() const;

    // Runs OnClick as a click of the item would.
    void Click();

private:
    void RebuildMenu();
    qintptr FTag = 0;
    QString FHint;
    QString FCaption;
    bool FDefault = false;
    int FImageIndex = -1;
    TNotifyEvent FOnClick;
    QList<QPointer<TMenuItem>> FItems;
    QPointer<TMenuItem> FParent;
    QMenu* FMenu = nullptr;
};
