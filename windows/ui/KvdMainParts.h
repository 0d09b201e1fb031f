#pragma once
// Control makers shared by the database window's units.
#include <QEvent>
#include <QObject>
#include <QRect>
#include <QString>
#include <functional>

class QPushButton;
class QTabWidget;
class QWidget;
class QObject;
class TMenuItem;
class TPanel;

namespace kvdmain {
// A panel without caption or bevel.
TPanel* panel(QWidget* parent, const char* name);
// A page of pc with its caption.
QWidget* page(QTabWidget* pc, const char* name, const QString& caption);
QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QRect& r);
// A menu item added to parent; one without a handler stays disabled until its command arrives.
TMenuItem* item(TMenuItem* parent, const QString& caption, bool isDefault = false,
                std::function<void(QObject*)> onClick = {}, int tag = 0);
// An item that only holds sub-items.
TMenuItem* sub(TMenuItem* parent, const QString& caption);
TMenuItem* check(TMenuItem* parent, const QString& caption, bool checked, std::function<void(QObject*)> onClick = {});
// A separator line.
void line(TMenuItem* parent);
// The first item of Parent with that caption; nil when there is none (or no Parent).
TMenuItem* childByCaption(TMenuItem* Parent, const QString& Caption);
// A Yes/No question; the countdown answers No.
bool askYesNo(const QString& Header, const QString& Msg, int Seconds);

// Runs a handler on each event of one type that reaches the watched object.
class TEventHook : public QObject {
public:
    TEventHook(QObject* parent, QEvent::Type Type, std::function<void(QEvent*)> OnEvent)
        : QObject(parent), fType(Type), fOnEvent(std::move(OnEvent)) {}
    TEventHook(QObject* parent, QEvent::Type Type, std::function<void()> OnEvent)
        : TEventHook(parent, Type, [f = std::move(OnEvent)](QEvent*) { f(); }) {}
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == fType) fOnEvent(e);
        return QObject::eventFilter(watched, e);
    }

private:
    QEvent::Type fType;
    std::function<void(QEvent*)> fOnEvent;
};
}  // namespace kvdmain
