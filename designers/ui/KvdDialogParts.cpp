#include "KvdDialogParts.h"
#include "SynEdit.h"
#include "TForm.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

TSynEdit* kvddlg::sqlEditor(QWidget* parent, const char* name, bool readOnly)
{
    auto* e = named<TSynEdit>(parent, name);
    e->SetReadOnly(readOnly);
    e->SetGutterVisible(!readOnly);
    return e;
}

QLabel* kvddlg::caption(QWidget* parent, const char* text, QWidget* buddy)
{
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->setBuddy(buddy);
    return l;
}

QPushButton* kvddlg::helpButton(QWidget* parent, const char* topic, const char* address)
{
    auto* b = named<QPushButton>(parent, "btnHelp");
    b->setText(u'"' + QString::fromLatin1(topic) + QStringLiteral("\"\nDocumentation"));
    b->setToolTip(QString::fromLatin1(address));
    return b;
}

QHBoxLayout* kvddlg::buttonRow(TForm* form, QPushButton* help, QPushButton*& accept, QPushButton*& cancel)
{
    accept = named<QPushButton>(form, "btnAccept");
    accept->setText(QStringLiteral("Accept"));
    cancel = named<QPushButton>(form, "btnCancel");
    cancel->setText(QStringLiteral("Cancel"));
    QObject::connect(accept, &QPushButton::clicked, form, [form] { form->SetModalResult(mrOk); });
    QObject::connect(cancel, &QPushButton::clicked, form, [form] { form->SetModalResult(mrCancel); });
    auto* row = new QHBoxLayout();
    row->addWidget(help);
    row->addStretch(1);
    row->addWidget(accept);
    row->addWidget(cancel);
    return row;
}

void kvddlg::centre(QWidget* w)
{
    const QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    QRect r = w->frameGeometry();
    r.moveCenter(s->availableGeometry().center());
    w->move(r.topLeft());
}

bool kvddlg::runModal(TForm* form, bool& active, const std::function<void()>& preview)
{
    active = true;
    preview();
    centre(form);
    const int r = form->ShowModal();
    active = false;
    return r == mrOk;
}
