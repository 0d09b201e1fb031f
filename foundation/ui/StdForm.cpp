/*
 * Handles the shared keys, the user's minimise action and window moves for a form. The key
 * handlers do their own work first and then pass the key on to TForm, while the state and event
 * handlers let TForm go first. F5 spans two methods: KeyDown turns the see-through blending on and
 * KeyUp takes it off.
 */
#include "StdForm.h"
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QImage>
#include <QPixmap>

TKForm::TKForm(QWidget* parent) : TForm(parent) {}

void TKForm::KeyDown(int& Key, Qt::KeyboardModifiers Shift)
{
    switch (Key) {
    case Qt::Key_F3:
        if (TForm* main = Application->MainForm())
            main->SetWindowState(main->WindowState() == wsNormal ? wsMinimized : wsNormal);
        break;
    case Qt::Key_F4:
        SetWindowState(WindowState() == wsNormal ? wsMaximized : wsNormal);
        break;
    case Qt::Key_F5:
        if (!AlphaBlend()) {
            SetAlphaBlendValue(SeeThroughAlpha);
            SetAlphaBlend(true);
        }
        break;
    default:
        break;
    }
    TForm::KeyDown(Key, Shift);
}

void TKForm::KeyUp(int& Key, Qt::KeyboardModifiers Shift)
{
    switch (Key) {
    case Qt::Key_Escape:
        if (FCloseOnESC && Application->MainForm() != this) Close();
        break;
    case Qt::Key_F5:
        // A form blended with another alpha value stays as it is.
        if (AlphaBlendValue() == SeeThroughAlpha && AlphaBlend()) SetAlphaBlend(false);
        break;
    case Qt::Key_F9: {
        const QImage image = grab().toImage();
        if (QClipboard* cb = QApplication::clipboard()) cb->setImage(image);
        QApplication::beep();
        break;
    }
    default:
        break;
    }
    TForm::KeyUp(Key, Shift);
}

void TKForm::WindowStateChanged(TWindowState OldState)
{
    TForm::WindowStateChanged(OldState);
    // The minimise button: only this window, or the whole program.
    if (WindowState() != wsMinimized || OldState == wsMinimized || StateChangeFromCode()) return;
    // Reached only on entering the minimised state other than from code.
    if (!FNoMinAll) Application->Minimize(this);
}

bool TKForm::event(QEvent* e)
{
    const bool r = TForm::event(e);
    // spontaneous() limits the call to moves reported by the window system.
    if (e->type() == QEvent::Move && e->spontaneous() && FOnMoved) FOnMoved(this);
    return r;
}
