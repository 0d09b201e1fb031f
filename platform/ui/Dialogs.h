#pragma once
// The platform's plain dialogs (message box, error box, input box, file dialog) and the
// responder seam through which every prompt of the program can be answered without a window.
#include <QString>
#include <QStringList>
#include <QList>
#include <functional>

// Modal results, as the windows return them.
enum : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
};

struct MessgButton {
    int result = mrNone;   // what pressing it returns (mrYes, mrNo, mrCancel, mrOk)
    QString caption;
};

// What a prompt shows, as a responder sees it.
struct MessgPrompt {
    QString routine;              // "AskYesNo", "InputText", "MessageDlg", "InputBox", "BrowseForFile", ...
    QString header;               // header line or window caption
    QString message;
    QList<MessgButton> buttons;   // the buttons shown, left to right
    QString defaultText;          // proposal of an answer field
    QStringList items;            // drop-down items
    int seconds = 0;              // countdown length; 0 = none
    bool modal = true;            // false for a notice that does not wait
    // File dialogs.
    QString initialFile;
    QString filter;               // Qt filter text: "Desc (*.a *.b);;All Files (*)"
    bool save = false;
    bool multiSelect = false;

    bool HasButton(int result) const;
    QString Describe() const;     // routine, header and message, for failure reports
};

// The answer a responder gives, as if the user had given it.
struct MessgAnswer {
    int result = mrNone;          // mrYes (also Accept/Open/Save), mrNo, mrCancel, mrOk
    QString text;                 // answer field text or the chosen file
    QStringList files;            // several chosen files
    bool expire = false;          // the countdown ran out
    bool hasText = false;         // text replaces the proposal (else the proposal is accepted as is)

    static MessgAnswer Yes() { return {mrYes, {}, {}, false, false}; }
    static MessgAnswer No() { return {mrNo, {}, {}, false, false}; }
    static MessgAnswer Cancel() { return {mrCancel, {}, {}, false, false}; }
    static MessgAnswer Ok() { return {mrOk, {}, {}, false, false}; }
    static MessgAnswer Accept(const QString& t) { return {mrYes, t, {}, false, true}; }
    static MessgAnswer Files(const QStringList& f) { return {mrYes, f.value(0), f, false, true}; }
    static MessgAnswer Expire() { return {mrNone, {}, {}, true, false}; }
};

using TMessgResponder = std::function<MessgAnswer(const MessgPrompt&)>;

// Installs the responder; an empty function restores the real windows.
void setMessgResponder(TMessgResponder responder);
bool HasMessgResponder();
// Asks the responder, when one is installed. The answer is checked against the prompt:
// an answer it cannot take (a button not shown, Expire without a countdown) ends the
// process with the prompt's description, which stops the running test.
bool AskMessgResponder(const MessgPrompt& prompt, MessgAnswer& answer);
// Ends the process naming the prompt (for responders meeting an unexpected prompt, too).
[[noreturn]] void RejectMessgPrompt(const MessgPrompt& prompt, const QString& why);

// Message box buttons and kinds.
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum : int { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8 };

// How many prompts, progress windows and file dialogs wait right now (including while a
// responder answers). A handler below them on the stack may still use its window, so
// windows are not freed while this is above 0.
int PromptWaitCount();
// Raises the count for its lifetime.
class TPromptWait {
public:
    TPromptWait();
    ~TPromptWait();
    TPromptWait(const TPromptWait&) = delete;
    TPromptWait& operator=(const TPromptWait&) = delete;
};

// The platform message box; returns the modal result of the pressed button
// (closing the box counts as Cancel when shown, else No, else Ok).
int MessageDlg(const QString& Msg, TMsgDlgType DlgType, int Buttons, int HelpCtx = 0);
// An information box with one Ok button.
void ShowMessage(const QString& Msg);
// The platform's error box.
void ShowErrorBox(const QString& Msg, const QString& Caption = QString());

// The platform input box: the text on Ok, ADefault on Cancel.
QString InputBox(const QString& ACaption, const QString& APrompt, const QString& ADefault);
// The same, telling Ok from Cancel; Value keeps its text on Cancel.
bool InputQuery(const QString& ACaption, const QString& APrompt, QString& Value);

// The platform file dialog; the chosen files, empty when cancelled.
QStringList PlatformFileDialog(const QString& Title, const QString& InitialFile, const QString& Filter,
                               bool Save, bool MultiSelect, bool ShowHidden);
