#include "TForm.h"
#include <QCloseEvent>
#include <QEventLoop>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QToolTip>
#include <QWindow>
#include <QWindowStateChangeEvent>
#include <exception>

TForm::TForm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
}

TForm::~TForm()
{
    if (FKeyPreview) SetKeyPreview(false);
    if (FModalLoop) FModalLoop->exit(0);
}

void TForm::Show()
{
    show();
    raise();
}

int TForm::ShowModal()
{
    FModalResult = mrNone;
    const Qt::WindowModality old = windowModality();
    if (!isVisible()) setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    QPointer<TForm> self(this);
    QEventLoop loop;
    FModalLoop = &loop;
    if (FModalResult == mrNone && isVisible()) {
        TPromptWait wait;
        loop.exec(QEventLoop::DialogExec);
    }
    if (!self) return mrCancel;
    FModalLoop = nullptr;
    hide();
    setWindowModality(old);
    return FModalResult == mrNone ? mrCancel : FModalResult;
}

void TForm::Close()
{
    close();
}

void TForm::SetModalResult(int Value)
{
    FModalResult = Value;
    if (Value != mrNone && FModalLoop) FModalLoop->exit(0);
}

TWindowState TForm::WindowState() const
{
    const Qt::WindowStates s = windowState();
    if (s & Qt::WindowMinimized) return wsMinimized;
    if (s & (Qt::WindowMaximized | Qt::WindowFullScreen)) return wsMaximized;
    return wsNormal;
}

void TForm::SetWindowState(TWindowState Value)
{
    Qt::WindowStates s = windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    if (Value == wsMinimized) s |= Qt::WindowMinimized;
    else if (Value == wsMaximized) s |= Qt::WindowMaximized;
    const bool was = std::exchange(FStateFromCode, true);
    if (isVisible()) {
        if (Value == wsMinimized) showMinimized();
        else if (Value == wsMaximized) showMaximized();
        else showNormal();
    }
    setWindowState(s);
    FStateFromCode = was;
}

void TForm::SetAlphaBlend(bool Value)
{
    FAlphaBlend = Value;
    applyOpacity();
}

void TForm::SetAlphaBlendValue(int Value)
{
    FAlphaBlendValue = qBound(0, Value, 255);
    applyOpacity();
}

void TForm::applyOpacity()
{
    setWindowOpacity(FAlphaBlend ? FAlphaBlendValue / 255.0 : 1.0);
}

namespace {
// One application filter previews the keys of every form that asks. A filter per form, added
// while the application walks its filter list (a window made by a key's handler), would shift
// the list, and the walk would hand the same key to a form again.
class TKeyPreviewHub : public QObject {
public:
    QList<QPointer<TForm>> Forms;
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if ((e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) || !watched->isWidgetType())
            return false;
        const QWidget* window = static_cast<QWidget*>(watched)->window();
        for (const QPointer<TForm>& f : QList<QPointer<TForm>>(Forms))
            if (f && f.data() == window) return static_cast<QObject*>(f.data())->eventFilter(watched, e);
        return false;
    }
};

TKeyPreviewHub* previewHub()
{
    static QPointer<TKeyPreviewHub> hub;
    if (!hub && qApp) {
        hub = new TKeyPreviewHub;
        hub->setParent(qApp);
        qApp->installEventFilter(hub);
    }
    return hub.data();
}
}  // namespace

void TForm::SetKeyPreview(bool Value)
{
    if (Value == FKeyPreview) return;
    FKeyPreview = Value;
    TKeyPreviewHub* hub = previewHub();
    if (!hub) return;
    hub->Forms.removeIf([this](const QPointer<TForm>& f) { return !f || f.data() == this; });
    if (Value) hub->Forms.append(this);
}

void TForm::KeyDown(int& Key, Qt::KeyboardModifiers Shift)
{
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TForm::KeyUp(int& Key, Qt::KeyboardModifiers Shift)
{
    if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TForm::WindowStateChanged(TWindowState) {}

void TForm::dispatchKey(QKeyEvent* e)
{
    int key = e->key();
    if (e->type() == QEvent::KeyPress) KeyDown(key, e->modifiers());
    else if (!e->isAutoRepeat()) KeyUp(key, e->modifiers());
}

// With key preview the form sees a key at its first receiver inside the window; the same
// event climbing to the parents (the receiver ignored it) is not seen again.
bool TForm::isPropagation(QObject* watched, QEvent* e) const
{
    if (e != FPreviewed || !FPreviewedAt) return false;
    const QKeyEvent* k = static_cast<QKeyEvent*>(e);
    return k->type() == FPreviewedType && k->key() == FPreviewedKey
        && watched == FPreviewedAt->parentWidget();
}

bool TForm::eventFilter(QObject* watched, QEvent* e)
{
    if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) && watched->isWidgetType()) {
        QWidget* w = static_cast<QWidget*>(watched);
        if (w->window() == this) {
            const bool climbing = isPropagation(watched, e);
            FPreviewed = e;
            FPreviewedAt = w;
            FPreviewedType = e->type();
            FPreviewedKey = static_cast<QKeyEvent*>(e)->key();
            FPreviewedClimbing = climbing;
            if (!climbing && watched != this) {
                dispatchKey(static_cast<QKeyEvent*>(e));
                // a handler that ran events saw other keys: this one may still climb
                FPreviewed = e;
                FPreviewedAt = w;
                FPreviewedType = e->type();
                FPreviewedKey = static_cast<QKeyEvent*>(e)->key();
                FPreviewedClimbing = false;
            }
        }
    }
    return QWidget::eventFilter(watched, e);
}

void TForm::keyPressEvent(QKeyEvent* e)
{
    if (!FKeyPreview || !(FPreviewed == e && FPreviewedClimbing)) dispatchKey(e);
    e->ignore();
}

void TForm::keyReleaseEvent(QKeyEvent* e)
{
    if (!FKeyPreview || !(FPreviewed == e && FPreviewedClimbing)) dispatchKey(e);
    e->ignore();
}

void TForm::closeEvent(QCloseEvent* e)
{
    bool can = true;
    if (OnCloseQuery) OnCloseQuery(this, can);
    if (!can) { e->ignore(); return; }
    if (OnClose) OnClose(this);
    if (FModalLoop && FModalResult == mrNone) SetModalResult(mrCancel);
    e->accept();
}

void ApplyPopupOwner(QWidget* Popup, QWidget* Owner)
{
    if (!Popup || !Owner) return;
    Owner = Owner->window();
    if (Owner == Popup->window() || !Owner->windowHandle()) return;
    Popup->winId();   // the native window, so the link is there before it maps
    if (QWindow* w = Popup->windowHandle()) w->setTransientParent(Owner->windowHandle());
}

void TForm::showEvent(QShowEvent* e)
{
    // before the window maps: a recreated native window gets the link again too
    if (FPopupOwner) ApplyPopupOwner(this, FPopupOwner);
    QWidget::showEvent(e);
    if (OnShow) OnShow(this);
}

void TForm::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange) return;
    const Qt::WindowStates old = static_cast<QWindowStateChangeEvent*>(e)->oldState();
    TWindowState o = wsNormal;
    if (old & Qt::WindowMinimized) o = wsMinimized;
    else if (old & (Qt::WindowMaximized | Qt::WindowFullScreen)) o = wsMaximized;
    if (o != WindowState()) WindowStateChanged(o);
}

// ---- application object ----

namespace {
TApplication g_application;
}
TApplication* const Application = &g_application;

void TApplication::SetTitle(const QString& s)
{
    FTitle = s;
    // an empty display name: Qt appends nothing to the windows' titles
    QGuiApplication::setApplicationDisplayName(QString());
}

namespace {
// Shows a widget's hint unless the application's switch or its window's "ShowHint" is off.
class THintFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() != QEvent::ToolTip) return false;
        auto* w = qobject_cast<QWidget*>(Watched);
        if (!w) return false;
        if (!Application->ShowHint()) return true;
        const QVariant v = w->window()->property("ShowHint");
        if (v.isValid() && !v.toBool()) return true;
        if (w->toolTip().isEmpty()) return false;   // item views answer for their items
        QToolTip::showText(static_cast<QHelpEvent*>(Event)->globalPos(), w->toolTip(), w, QRect(),
                           Application->HintHidePause());
        return true;
    }
};
}  // namespace

void TApplication::installHintFilter()
{
    if (!FHintFilter && qApp) {
        FHintFilter = new THintFilter(qApp);
        qApp->installEventFilter(FHintFilter);
    }
}

void TApplication::SetShowHint(bool Value)
{
    installHintFilter();
    FShowHint = Value;
}

void TApplication::SetHintHidePause(int Ms)
{
    installHintFilter();
    FHintHidePause = Ms;
}

void TApplication::SetWindowShowHint(QWidget* Window, bool Value)
{
    if (Window) Window->setProperty("ShowHint", Value);
}

QWidget* TApplication::PopupOwner(const QWidget* Except) const
{
    const auto usable = [Except](QWidget* w) { return w && w != Except && w->isVisible(); };
    QWidget* active = QApplication::activeWindow();
    if (usable(active)) return active;
    if (usable(FPopupFallback)) return FPopupFallback.data();
    return nullptr;
}

void TApplication::Terminate()
{
    FTerminated = true;
    if (qApp) qApp->quit();
}

void TApplication::Minimize(QWidget* Origin)
{
    if (FInMinimize) return;
    FInMinimize = true;
    if (Origin && !FMinimizedWindows.contains(Origin)) FMinimizedWindows.append(Origin);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || (w->windowState() & Qt::WindowMinimized)) continue;
        FMinimizedWindows.append(w);
        w->setWindowState(w->windowState() | Qt::WindowMinimized);
    }
    FMinimized = true;
    FInMinimize = false;
    if (OnMinimize) OnMinimize();
}

void TApplication::Restore()
{
    const QList<QPointer<QWidget>> windows = std::exchange(FMinimizedWindows, {});
    for (const QPointer<QWidget>& w : windows)
        if (w) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    const bool was = FMinimized;
    FMinimized = false;
    if (was && OnRestore) OnRestore();
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void TApplication::ShowException(const QString& Message)
{
    if (OnException) OnException(Message);
    else ShowErrorBox(Message, Title());
}

TQtApplication::TQtApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TQtApplication::Guarded(const std::function<bool()>& f)
{
    QString msg;
    try {
        return f();
    } catch (const std::exception& ex) {
        msg = QString::fromUtf8(ex.what());
    } catch (...) {
        msg = QStringLiteral("Unknown exception");
    }
    try {
        Application->ShowException(msg);
    } catch (...) {
    }
    return false;
}

bool TQtApplication::notify(QObject* receiver, QEvent* e)
{
    // one captured pointer keeps the call in std::function's own storage: no allocation per event
    struct Call {
        TQtApplication* app;
        QObject* receiver;
        QEvent* e;
    } call{this, receiver, e};
    return Guarded([&call] { return call.app->QApplication::notify(call.receiver, call.e); });
}
