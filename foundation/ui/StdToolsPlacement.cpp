// Window placement of StdTools: a window's bounds and state to and from the settings.
#include "StdTools.h"

#include <QWidget>

void SaveFormPlacement(TStringList& List, const QString& Key, QWidget* Form)
{
    if (!Form) return;
    TFormPlacement p;
    // a minimised window is stored as normal
    p.Maximized = Form->isMaximized() && !Form->isMinimized();
    // For a maximised window the normal geometry is stored, so that there is a size to go back to.
    p.Bounds = Form->isMaximized() ? Form->normalGeometry() : Form->geometry();
    if (!p.Bounds.isValid()) p.Bounds = Form->geometry();
    SetListValue(List, Key, FormPlacementValue(p, ScreenMonitors()));
}

void RestoreFormPlacement(TStringList& List, const QString& Key, QWidget* Form, bool KeepSize)
{
    if (!Form) return;
    const QString v = GetListValue(List, Key, QString());
    TFormPlacement p;
    p.Bounds = Form->isMaximized() ? Form->normalGeometry() : Form->geometry();
    if (!p.Bounds.isValid()) p.Bounds = Form->geometry();
    p.MinSize = Form->minimumSize();
    // The present bounds and minimum size went in with p; on false the window is left untouched.
    if (!ApplyFormPlacement(v, p, ScreenMonitors(), KeepSize)) return;
    // The states are cleared before setGeometry so that the bounds become the normal ones;
    // maximising comes last, or un-maximising later would not return to them.
    Form->setWindowState(Form->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    Form->setGeometry(p.Bounds);
    if (p.Maximized) Form->setWindowState(Form->windowState() | Qt::WindowMaximized);
}

void ConfigSaveForm(const QString& Key, QWidget* Form)
{
    SaveFormPlacement(SystemConfig(), Key, Form);
    // Follows the save, since SaveFormPlacement itself only writes to the list it is given.
    MarkSystemConfigChanged();
}

void ConfigRestoreForm(const QString& Key, QWidget* Form, bool KeepSize) { RestoreFormPlacement(SystemConfig(), Key, Form, KeepSize); }
