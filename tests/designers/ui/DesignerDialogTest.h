#pragma once
// Driving a designer's modal dialog from a test: the drive runs once the dialog is the
// application's modal window, and ends by clicking Accept or Cancel.
#include <gtest/gtest.h>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

// Runs drive on the modal window from the event loop, as soon as there is one.
inline void WhenModal(std::function<void(QWidget*)> drive, int tries = 500)
{
    QTimer::singleShot(0, [drive, tries] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w && tries > 0) {
            WhenModal(drive, tries - 1);
            return;
        }
        if (!w) {
            ADD_FAILURE() << "no modal window";
            return;
        }
        drive(w);
    });
}

// The control named name (its field name) of the dialog w.
template <class T> T* Ctl(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(c) << name;
    return c;
}

inline void Click(QWidget* w, const char* button)
{
    if (auto* b = Ctl<QPushButton>(w, button)) QTest::mouseClick(b, Qt::LeftButton);
}
