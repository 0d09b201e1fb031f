#pragma once
// Pieces shared by the small designer dialogs: named controls, SQL editors, the help button
// and the button row.
#include <QString>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class TForm;
class TSynEdit;

namespace kvddlg {
// A child control whose objectName is its field name.
template <class T> T* named(QWidget* parent, const char* name)
{
    T* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
// An SQL editor; a read-only one is the preview.
TSynEdit* sqlEditor(QWidget* parent, const char* name, bool readOnly);
// A label over a control, its buddy.
QLabel* caption(QWidget* parent, const char* text, QWidget* buddy);
// The documentation button: two lines, the quoted topic and Documentation; the page in its hint.
QPushButton* helpButton(QWidget* parent, const char* topic, const char* address);
// Help, then Accept (modal result 1) and Cancel (2) at the right.
QHBoxLayout* buttonRow(TForm* form, QPushButton* help, QPushButton*& accept, QPushButton*& cancel);
// Centres the window on its screen.
void centre(QWidget* w);
// The modal round of a designer whose controls are filled: the control events on, the
// preview, the dialog shown centred; the events off again. True on Accept.
bool runModal(TForm* form, bool& active, const std::function<void()>& preview);
} // namespace kvddlg
