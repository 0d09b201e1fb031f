/*
 * Shows message, input and file dialogs, or lets an installed responder answer them without a
 * window. Each dialog function first describes itself in a MessgPrompt and hands it to
 * AskMessgResponder; when that returns true, the answer is turned into the function's result and
 * no dialog is created. Otherwise the Qt dialog is built, given its owner and run modally. The
 * responder and the count of waiting prompts are process-wide plain variables, to be used from the
 * GUI thread as Qt's widgets are.
 */
#include "Dialogs.h"
#include "TForm.h"
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>

namespace {
// A function-local static is built on first use, so a responder can be installed even while other
// static objects are still being initialised.
TMessgResponder& responderSlot()
{
    static TMessgResponder r;
    return r;
}
}

bool MessgPrompt::HasButton(int result) const
{
    for (const MessgButton& b : buttons)
        if (b.result == result) return true;
    return false;
}

QString MessgPrompt::Describe() const
{
    QString s = routine + ": \"" + header + "\" / \"" + message + "\"";
    if (!buttons.isEmpty()) {
        QStringList caps;
        for (const MessgButton& b : buttons) caps << b.caption;
        s += " [" + caps.join(", ") + "]";
    }
    if (seconds > 0) s += " (" + QString::number(seconds) + " s)";
    return s;
}

namespace {
int g_promptWaits = 0;
}

int PromptWaitCount() { return g_promptWaits; }
// A count rather than a flag lets prompts nest: a second one opened within the first makes 2, and
// its end goes back to 1, still above 0.
TPromptWait::TPromptWait() { ++g_promptWaits; }
TPromptWait::~TPromptWait() { --g_promptWaits; }

void setMessgResponder(TMessgResponder responder) { responderSlot() = std::move(responder); }

bool HasMessgResponder() { return bool(responderSlot()); }

void RejectMessgPrompt(const MessgPrompt& prompt, const QString& why)
{
    const QByteArray text = (why + " -- " + prompt.Describe()).toUtf8();
    std::fprintf(stderr, "Prompt refused the answer: %s\n", text.constData());
    std::fflush(stderr);
    std::abort();
}

bool AskMessgResponder(const MessgPrompt& prompt, MessgAnswer& answer)
{
    const TMessgResponder r = responderSlot();   // a copy: the responder may replace itself
    if (!r) return false;
    {
        // The inner block limits the count to the responder's own run, and the destructor lowers
        // it even when the responder throws.
        TPromptWait wait;
        answer = r(prompt);
    }
    if (!prompt.modal) return true;              // a notice is only reported
    if (answer.expire) {
        if (prompt.seconds <= 0) RejectMessgPrompt(prompt, "Expire given to a prompt without a countdown");
        return true;
    }
    // Exact matches come before the exchange of Ok and Yes, so a box showing both returns the one
    // named. MessgAnswer::Accept gives mrYes (6); for an input box with only OK and Cancel it
    // becomes mrOk (1), the value InputQuery tests for.
    if (prompt.HasButton(answer.result)) return true;
    // Ok and Yes both mean "accept" to a window that has only one of them.
    if (answer.result == mrYes && prompt.HasButton(mrOk)) { answer.result = mrOk; return true; }
    if (answer.result == mrOk && prompt.HasButton(mrYes)) { answer.result = mrYes; return true; }
    RejectMessgPrompt(prompt, "answer " + QString::number(answer.result) + " names a button that is not shown");
}

namespace {
struct BoxButton { int flag; int result; const char* caption; QMessageBox::ButtonRole role; };
// The order of the rows is the order in which buttons are listed in the prompt and added to the
// box.
const BoxButton kBoxButtons[] = {
    {mbYes, mrYes, "Yes", QMessageBox::YesRole},
    {mbNo, mrNo, "No", QMessageBox::NoRole},
    {mbOK, mrOk, "OK", QMessageBox::AcceptRole},
    {mbCancel, mrCancel, "Cancel", QMessageBox::RejectRole},
};

// The result when no button was identified. For mbYes | mbNo (3) the Cancel bit is absent and the
// No bit set, so it is mrNo (7).
int closeResult(int Buttons)
{
    if (Buttons & mbCancel) return mrCancel;
    if (Buttons & mbNo) return mrNo;
    return mrOk;
}

QString typeCaption(TMsgDlgType t)
{
    switch (t) {
    case mtWarning: return QStringLiteral("Warning");
    case mtError: return QStringLiteral("Error");
    case mtInformation: return QStringLiteral("Information");
    case mtConfirmation: return QStringLiteral("Confirm");
    default: break;
    }
    return Application->Title();
}

int showBox(const QString& caption, const QString& Msg, TMsgDlgType DlgType, int Buttons)
{
    if (Buttons == 0) Buttons = mbOK;
    MessgPrompt p;
    p.routine = QStringLiteral("MessageDlg");
    p.header = caption;
    p.message = Msg;
    for (const BoxButton& b : kBoxButtons)
        if (Buttons & b.flag) p.buttons.append({b.result, QString::fromLatin1(b.caption)});
    MessgAnswer a;
    if (AskMessgResponder(p, a)) return a.expire ? closeResult(Buttons) : a.result;

    QMessageBox box;
    ApplyPopupOwner(&box, Application->PopupOwner());
    box.setWindowTitle(caption);
    box.setText(Msg);
    switch (DlgType) {
    case mtWarning: box.setIcon(QMessageBox::Warning); break;
    case mtError: box.setIcon(QMessageBox::Critical); break;
    case mtInformation: box.setIcon(QMessageBox::Information); break;
    case mtConfirmation: box.setIcon(QMessageBox::Question); break;
    default: break;
    }
    // Pairs each added button with its modal result, because exec returns no usable result for
    // buttons added by caption and role.
    QList<QPair<QAbstractButton*, int>> map;
    for (const BoxButton& b : kBoxButtons)
        if (Buttons & b.flag) map.append({box.addButton(QString::fromLatin1(b.caption), b.role), b.result});
    {
        TPromptWait wait;
        box.exec();
    }
    for (const auto& m : map)
        if (box.clickedButton() == m.first) return m.second;
    return closeResult(Buttons);
}
}

int MessageDlg(const QString& Msg, TMsgDlgType DlgType, int Buttons, int /*HelpCtx*/)
{
    return showBox(typeCaption(DlgType), Msg, DlgType, Buttons);
}

void ShowMessage(const QString& Msg)
{
    showBox(Application->Title(), Msg, mtCustom, mbOK);
}

void ShowErrorBox(const QString& Msg, const QString& Caption)
{
    showBox(Caption.isEmpty() ? QStringLiteral("Error") : Caption, Msg, mtError, mbOK);
}

bool InputQuery(const QString& ACaption, const QString& APrompt, QString& Value)
{
    MessgPrompt p;
    p.routine = QStringLiteral("InputBox");
    p.header = ACaption;
    p.message = APrompt;
    p.defaultText = Value;
    p.buttons = {{mrOk, QStringLiteral("OK")}, {mrCancel, QStringLiteral("Cancel")}};
    MessgAnswer a;
    if (AskMessgResponder(p, a)) {
        if (a.expire || a.result != mrOk) return false;
        // Without hasText the proposal stands: MessgAnswer::Ok leaves Value as it was, while
        // Accept with an empty text clears it.
        if (a.hasText) Value = a.text;
        return true;
    }
    QInputDialog dlg;
    ApplyPopupOwner(&dlg, Application->PopupOwner());
    dlg.setWindowTitle(ACaption);
    dlg.setLabelText(APrompt);
    dlg.setTextValue(Value);
    // Declared after dlg and so destroyed before it: the count is down again when the dialog is
    // taken apart.
    TPromptWait wait;
    if (dlg.exec() != QDialog::Accepted) return false;
    Value = dlg.textValue();
    return true;
}

QString InputBox(const QString& ACaption, const QString& APrompt, const QString& ADefault)
{
    QString v = ADefault;
    return InputQuery(ACaption, APrompt, v) ? v : ADefault;
}

QStringList PlatformFileDialog(const QString& Title, const QString& InitialFile, const QString& Filter,
                               bool Save, bool MultiSelect, bool ShowHidden)
{
    MessgPrompt p;
    p.routine = QStringLiteral("FileDialog");
    p.header = Title;
    p.initialFile = InitialFile;
    p.filter = Filter;
    p.save = Save;
    // Several files can be chosen only for opening; a save prompt is presented as single choice
    // whatever MultiSelect says.
    p.multiSelect = MultiSelect && !Save;
    p.buttons = {{mrOk, Save ? QStringLiteral("Save") : QStringLiteral("Open")},
                 {mrCancel, QStringLiteral("Cancel")}};
    MessgAnswer a;
    if (AskMessgResponder(p, a)) {
        if (a.expire || a.result != mrOk) return {};
        QStringList files = a.files;
        // An answer made by Accept carries its file in text alone and becomes a list of one. A
        // single-choice prompt then keeps just the first of several names.
        if (files.isEmpty() && !a.text.isEmpty()) files << a.text;
        if (!p.multiSelect && files.size() > 1) files = files.mid(0, 1);
        return files;
    }
    QFileDialog dlg(nullptr, Title);
    ApplyPopupOwner(&dlg, Application->PopupOwner());
    dlg.setNameFilter(Filter);
    dlg.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(Save ? QFileDialog::AnyFile
                         : (MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile));
    // setFilter replaces the whole set of flags, so Hidden is added to those the dialog already
    // has.
    if (ShowHidden) dlg.setFilter(dlg.filter() | QDir::Hidden);
    if (!InitialFile.isEmpty()) dlg.selectFile(InitialFile);
    TPromptWait wait;
    if (dlg.exec() != QDialog::Accepted) return {};
    return dlg.selectedFiles();
}
