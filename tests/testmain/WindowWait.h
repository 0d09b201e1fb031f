#pragma once
// Runs a check on a window of class T once it shows (inside its modal loop); a window still
// open after GiveUpMs is closed, so a broken check fails instead of hanging. Which, when
// given, picks the window among those of class T. Deleting the timer returned stops the wait.
#include <gtest/gtest.h>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

template <class T>
T* VisibleWindow(const std::function<bool(T*)>& Which = {})
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible() && (!Which || Which(t))) return t;
    return nullptr;
}

template <class T>
QPointer<QTimer> OnVisibleWindow(std::function<void(T*)> f, int GiveUpMs = 8000, std::function<bool(T*)> Which = {})
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    auto found = std::make_shared<QPointer<T>>();
    QObject::connect(poll, &QTimer::timeout, [poll, f, Which, found] {
        if (T* t = VisibleWindow<T>(Which)) {
            poll->stop();
            poll->deleteLater();
            *found = t;
            f(t);
        }
    });
    poll->start();
    QTimer::singleShot(GiveUpMs, [poll = QPointer<QTimer>(poll), Which, found] {
        // the window the check ran on, or any such window while none was found
        T* t = *found ? found->data() : poll ? VisibleWindow<T>(Which) : nullptr;
        if (t && t->isVisible()) {
            ADD_FAILURE() << "window left open: " << t->windowTitle().toStdString();
            t->close();
        }
        delete poll.data();
    });
    return poll;
}
