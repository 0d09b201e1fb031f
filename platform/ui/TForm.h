#pragma once
// The plain form and the application object.
#include "Dialogs.h"
#include <QPointer>
#include <QWidget>
#include <QApplication>
#include <functional>

class QKeyEvent;

enum TWindowState { wsNormal, wsMinimized, wsMaximized };

class TForm : public QWidget {
    Q_OBJECT
public:
    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

    void Show();
    // Application-modal; runs its own event loop until ModalResult is set or the form closes.
    int ShowModal();
    void Close();
    bool Modal() const { return FModalLoop != nullptr; }

    int ModalResult() const { return FModalResult; }
    void SetModalResult(int Value);

    TWindowState WindowState() const;
    void SetWindowState(TWindowState Value);

    bool AlphaBlend() const { return FAlphaBlend; }
    void SetAlphaBlend(bool Value);
    int AlphaBlendValue() const { return FAlphaBlendValue; }
    void SetAlphaBlendValue(int Value);

    // The form sees its children's keys first, without taking them.
    bool KeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool Value);

    // True while SetWindowState changes the state (not the user or the window manager).
    bool StateChangeFromCode() const { return FStateFromCode; }

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& s) { setWindowTitle(s); }

    std::function<void(TForm* Sender, int& Key, Qt::KeyboardModifiers Shift)> OnKeyDown;
    std::function<void(TForm* Sender, int& Key, Qt::KeyboardModifiers Shift)> OnKeyUp;
    std::function<void(TForm* Sender, bool& CanClose)> OnCloseQuery;
    std::function<void(TForm* Sender)> OnClose;
    std::function<void(TForm* Sender)> OnShow;

    // The window this one stays in front of (its transient parent), applied as it shows.
    void SetPopupOwner(QWidget* Owner) { FPopupOwner = Owner; }
    QWidget* PopupOwner() const { return FPopupOwner.data(); }

protected:
    // Key codes are Qt::Key values; a press repeats while held, a release comes once.
    virtual void KeyDown(int& Key, Qt::KeyboardModifiers Shift);
    virtual void KeyUp(int& Key, Qt::KeyboardModifiers Shift);
    // After the window state changed (minimise button, window manager or code).
    virtual void WindowStateChanged(TWindowState OldState);

    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void applyOpacity();
    void dispatchKey(QKeyEvent* e);
    int FModalResult = mrNone;
    bool FStateFromCode = false;
    bool FAlphaBlend = false;
    int FAlphaBlendValue = 255;
    bool FKeyPreview = false;
    bool isPropagation(QObject* watched, QEvent* e) const;
    QEvent* FPreviewed = nullptr;
    QPointer<QWidget> FPreviewedAt;
    int FPreviewedType = 0;
    int FPreviewedKey = 0;
    bool FPreviewedClimbing = false;
    class QEventLoop* FModalLoop = nullptr;
    QPointer<QWidget> FPopupOwner;
};

// Whether a key release acts at Control (a form, or a control with a key-up handler of its
// own): the press of the same key stroke reached Control or a widget inside it, in its window.
// The stroke is the same key, or, where the key's code changed as a modifier was let go, the
// earliest press still down in the release's window. A release whose press went elsewhere (the
// Enter that closed a file dialog, the Return that chose a menu item) acts nowhere; an
// auto-repeat release never acts.
bool KeyReleaseActs(const QWidget* Control, const QKeyEvent* Release);

// Makes Popup a transient of Owner's window, so a window manager keeps it in front of it.
void ApplyPopupOwner(QWidget* Popup, QWidget* Owner);

// The application object: main form, title, hints, the owner of pop-ups, minimise and restore
// of the whole program.
class TApplication {
public:
    TForm* MainForm() const { return FMainForm.data(); }
    void SetMainForm(TForm* f) { FMainForm = f; }
    // The program's own title; window titles stay as each window sets them.
    QString Title() const { return FTitle.isNull() ? QCoreApplication::applicationName() : FTitle; }
    void SetTitle(const QString& s);

    // Hints: the application's switch, each window's own ("ShowHint" property), and how long
    // a hint stays up in ms (-1: the style's time).
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value);
    int HintHidePause() const { return FHintHidePause; }
    void SetHintHidePause(int Ms);
    static void SetWindowShowHint(QWidget* Window, bool Value);

    // The window prompts, progress windows and file dialogs stay in front of: the active
    // window, else the fallback window, when visible and not Except; else none.
    QWidget* PopupOwner(const QWidget* Except = nullptr) const;
    void SetPopupFallback(QWidget* Window) { FPopupFallback = Window; }
    bool Terminated() const { return FTerminated; }
    void Terminate();
    // Every visible top-level window minimises; OnMinimize fires once. Origin, a window
    // that minimised itself already, comes back with the others on Restore.
    void Minimize(QWidget* Origin = nullptr);
    // The windows that Minimize took down come back; OnRestore fires.
    void Restore();
    bool Minimized() const { return FMinimized; }
    void ProcessMessages();
    // The default exception handler: the error box with the message.
    void ShowException(const QString& Message);

    std::function<void()> OnMinimize;
    std::function<void()> OnRestore;
    // Replaces the error box of ShowException (tests, logging).
    std::function<void(const QString&)> OnException;

private:
    void installHintFilter();
    QPointer<TForm> FMainForm;
    QPointer<QWidget> FPopupFallback;
    QPointer<QObject> FHintFilter;
    QString FTitle;
    bool FShowHint = true;
    int FHintHidePause = -1;
    QList<QPointer<QWidget>> FMinimizedWindows;
    bool FTerminated = false;
    bool FMinimized = false;
    bool FInMinimize = false;
};

extern TApplication* const Application;

// The QApplication of the programs: an exception a handler lets escape is caught here and
// shown by the default handler, so none crosses the event loop.
class TQtApplication : public QApplication {
public:
    TQtApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* e) override;
    // Runs f, turning an escaping exception into the default handler's error box.
    static bool Guarded(const std::function<bool()>& f);
};
