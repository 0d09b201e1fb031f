/*
 * Keeps a 16 by 16 see-through window that stands in for the program on the task bar while it is
 * minimised. FormCreate hooks it to the application's minimise and restore events: minimising
 * parks it off screen, and restoring hides it and brings frmKvdOview back. Closing it quits the
 * program.
 */
#include "KvdApp.h"

#include "KvdOView.h"
#include "KvdProgram.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

TfrmKvdApp::TfrmKvdApp(QWidget* parent) : TForm(parent)
{
    setObjectName(QStringLiteral("frmKvdApp"));
    setWindowFlag(Qt::FramelessWindowHint, true);
    setAttribute(Qt::WA_TranslucentBackground, true);
    setFixedSize(16, 16);
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->geometry().center() - QPoint(8, 8));
    OnClose = [](TForm*) { QCoreApplication::quit(); };
    FormCreate();
}

TfrmKvdApp::~TfrmKvdApp()
{
    // The handlers belong to this form, so they are taken out along with it.
    if (Application->OnMinimize || Application->OnRestore) {
        Application->OnMinimize = nullptr;
        Application->OnRestore = nullptr;
    }
}

void TfrmKvdApp::FormCreate()
{
    SetCaption(QStringLiteral("Lodestaff (Loading...)"));
    QPointer<TfrmKvdApp> self(this);
    Application->OnMinimize = [self] { if (self) self->AppMiniMize(); };
    Application->OnRestore = [self] { if (self) self->AppRestore(); };
}

QPoint TfrmKvdApp::TaskBarPos()
{
    QScreen* s = QGuiApplication::primaryScreen();
    const QRect desk = s ? s->virtualGeometry() : QRect();
    // With a second screen starting at x = -1920, this gives (-1984, -64), clear of both screens.
    return desk.topLeft() - QPoint(64, 64);
}

void TfrmKvdApp::AppMiniMize()
{
    move(TaskBarPos());
    showMinimized();
}

void TfrmKvdApp::WindowStateChanged(TWindowState OldState)
{
    TForm::WindowStateChanged(OldState);
    // Reacts only when the user brings the window back; changes made by code are left out, so they
    // don't trigger another restore.
    if (OldState == wsMinimized && WindowState() != wsMinimized && !StateChangeFromCode() && Application->Minimized())
        Application->Restore();
}

void TfrmKvdApp::AppRestore()
{
    hide();
    if (frmKvdOview) {
        frmKvdOview->showNormal();
        frmKvdOview->raise();
    }
}
