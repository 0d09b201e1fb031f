/*
 * Builds the controls common to the designer dialogs and runs their modal round. A dialog calls
 * the builders in its constructor, fills its controls with its active flag off, and then calls
 * runModal, which turns the flag on until the dialog closes. showPreview uses the same flag as a
 * lock: it does nothing when the flag is off, and holds it off while the text is built, so control
 * events raised meanwhile start no second refresh.
 */
#include "KvdDialogParts.h"
#include "KvdColPickLayout.h"
#include "KvdWindowServices.h"
#include "StdForm.h"
#include "StdTools.h"
#include "SynEdit.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <exception>

TSynEdit* KvdDlg::sqlEditor(QWidget* parent, const char* name)
{
    auto* e = named<TSynEdit>(parent, name);
    e->SetReadOnly(false);
    e->SetGutterVisible(true);
    return e;
}

TSynEdit* KvdDlg::preview(QWidget* parent)
{
    auto* e = named<TSynEdit>(parent, "memQry");
    e->SetReadOnly(true);
    e->SetGutterVisible(false);
    e->SetWordWrap(true);
    e->Clear();
    return e;
}

QLabel* KvdDlg::caption(QWidget* parent, const char* text, QWidget* buddy)
{
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->setBuddy(buddy);
    return l;
}

QString KvdDlg::helpText(const char* topic)
{
    return u'"' + QString::fromLatin1(topic) + QStringLiteral("\"\nDocumentation");
}

QPushButton* KvdDlg::helpButton(QWidget* parent, const char* name, const QString& text, const char* page)
{
    auto* b = named<QPushButton>(parent, name);
    b->setText(text);
    b->setToolTip(QStringLiteral("https://www.sqlite.org/") + QString::fromLatin1(page));
    // The page is read from the hint at click time, so a later change of the tooltip also changes
    // what opens.
    QObject::connect(b, &QPushButton::clicked, b, [b] { ShellOpen(b->toolTip(), QString(), 1, QString()); });
    return b;
}

QHBoxLayout* KvdDlg::buttonRow(TForm* form, QPushButton* help, QPushButton*& accept, QPushButton*& cancel)
{
    auto modal = [form](const char* name, const QString& text, int result) {
        auto* b = named<QPushButton>(form, name);
        b->setText(text);
        QObject::connect(b, &QPushButton::clicked, form, [form, result] { form->SetModalResult(result); });
        return b;
    };
    accept = modal("btnAccept", QStringLiteral("Accept"), mrOk);
    cancel = modal("btnCancel", QStringLiteral("Cancel"), mrCancel);
    // The row has no parent here; the caller has to add it to the form's layout, which takes it
    // over.
    auto* row = new QHBoxLayout();
    row->addWidget(help);
    row->addStretch(1);
    row->addWidget(accept);
    row->addWidget(cancel);
    return row;
}

void KvdDlg::setupForm(TKForm* form, int minW, int minH)
{
    form->setMinimumSize(minW, minH);
    form->resize(minW, minH);
    form->SetKeyPreview(true);
}

void KvdDlg::centre(QWidget* w)
{
    const QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    // The frame rectangle is used because move places a window by the corner of its frame, not of
    // its client area.
    QRect r = w->frameGeometry();
    r.moveCenter(s->availableGeometry().center());
    w->move(r.topLeft());
}

void KvdDlg::showPreview(bool& active, TSynEdit* memQry, const std::function<QString()>& text,
                         const QString& whenEmpty)
{
    if (!active) return;
    active = false;
    try {
        const QString s = text();
        // With no whenEmpty given, an empty result simply clears the preview.
        memQry->SetText(s.isEmpty() && !whenEmpty.isEmpty() ? whenEmpty : s);
    } catch (const std::exception&) {
        // the preview keeps its text
    }
    active = true;
}

void KvdDlg::showPreview(bool& active, TSynEdit* memQry, TKvdColPicker* picker, const std::function<QString()>& text)
{
    showPreview(
        active, memQry,
        [&] {
            const QString s = text();
            // Fitted inside the text callback, so that it runs while active is off; if text
            // throws, the columns are not fitted.
            picker->FitCols();
            return s;
        },
        KvdColPick::sNoColumns);
}

bool KvdDlg::runModal(TForm* form, bool& active, std::initializer_list<TSynEdit*> sqlEditors,
                      const std::function<void()>& preview)
{
    for (TSynEdit* e : sqlEditors) UseSQLHighlighter(e);
    // The flag must be on before preview is called, since showPreview returns at once when it is
    // off.
    active = true;
    preview();
    centre(form);
    const int r = form->ShowModal();
    active = false;
    return r == mrOk;
}

bool KvdDlg::runModal(TForm* form, bool& active, TKvdColPicker* picker, TSynEdit* memQry,
                      const std::function<void()>& preview)
{
    const int status = picker->Kind() == TKvdColPicker::ckSorted ? int(KvdColPick::scStatus) : int(KvdColPick::rcStatus);
    active = true; // the side panel shows the row
    picker->SelectRow(KvdColPick::firstUsedRow(picker->Grid, status));
    return runModal(form, active, {memQry}, preview);
}
