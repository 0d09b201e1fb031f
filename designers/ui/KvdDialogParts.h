#pragma once
// Pieces shared by the small designer dialogs: named controls, SQL editors, the help button,
// the button row, the preview and the modal round.
#include <QString>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include "KvdColPick.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class TForm;
class TKForm;
class TSynEdit;

namespace KvdDlg {
// A child control whose objectName is its field name.
template <class T> T* named(QWidget* parent, const char* name)
{
    T* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
// An editable SQL editor with its gutter.
TSynEdit* sqlEditor(QWidget* parent, const char* name);
// The read-only, word-wrapped SQL preview memQry.
TSynEdit* preview(QWidget* parent);
// A label over a control, its buddy.
QLabel* caption(QWidget* parent, const char* text, QWidget* buddy);
// A documentation button: the public SQLite page (its path under the site) kept in its hint
// and opened on a click.
QPushButton* helpButton(QWidget* parent, const char* name, const QString& text, const char* page);
// The two-line text of a help button: the quoted topic, then Documentation.
QString helpText(const char* topic);
// Help at the left, Accept (modal result 1) and Cancel (2) at the right.
QHBoxLayout* buttonRow(TForm* form, QPushButton* help, QPushButton*& accept, QPushButton*& cancel);
// Resizable down to minW by minH, the base form's keys on.
void setupForm(TKForm* form, int minW, int minH);
// Centres the window on its screen.
void centre(QWidget* w);

// The preview: active off while text (which collects the controls) runs, its result or
// whenEmpty when that is empty and given; a failure keeps the old text.
void showPreview(bool& active, TSynEdit* memQry, const std::function<QString()>& text,
                 const QString& whenEmpty = QString());
// The same for a column picker's dialog: "-- No Selected Columns..." when empty, the
// columns fitted.
void showPreview(bool& active, TSynEdit* memQry, TKvdColPicker* picker, const std::function<QString()>& text);

// The modal round of a designer whose controls are filled: the highlighter on the SQL
// editors, the control events on, the preview, the dialog shown centred; the events off
// again. True on Accept.
bool runModal(TForm* form, bool& active, std::initializer_list<TSynEdit*> sqlEditors,
              const std::function<void()>& preview);
// The same for a column picker's dialog, its first used row made current first.
bool runModal(TForm* form, bool& active, TKvdColPicker* picker, TSynEdit* memQry,
              const std::function<void()>& preview);

// The dialog fields of a sorted picker's controls.
template <class D> void bindSorted(D* dlg, TKvdColPicker* picker)
{
    dlg->ColPicker = picker;
    dlg->sgIdxCols = picker->sgIdxCols;
    dlg->shCol = picker->shCol;
    dlg->lblColName = picker->lblColName;
    dlg->rgIdxIncl = picker->rgIdxIncl;
    dlg->btnIdxAsc = picker->btnIdxAsc;
    dlg->btnIdxDesc = picker->btnIdxDesc;
    dlg->cbCollate = picker->cbCollate;
}
} // namespace KvdDlg
