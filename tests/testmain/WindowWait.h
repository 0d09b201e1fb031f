#pragma once
// Runs a check on a window of class T once it shows (inside its modal loop); a window still
// open after GiveUpMs is closed, so a broken check fails instead of hanging.
#include <gtest/gtest.h>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <functional>

template <class T>
T* VisibleWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) return t;
    return nullptr;
}

template <class T>
void OnVisibleWindow(std::function<void(T*)> f, int GiveUpMs = 8000)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, f] {
        if (T* t = VisibleWindow<T>()) {
            poll->stop();
            poll->deleteLater();
            f(t);
        }
    });
    poll->start();
    QTimer::singleShot(GiveUpMs, [poll = QPointer<QTimer>(poll)] {
        if (T* t = VisibleWindow<T>()) {
            ADD_FAILURE() << "window left open: " << t->windowTitle().toStdString();
            t->close();
        }
        delete poll.data();
    });
}
