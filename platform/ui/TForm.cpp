#include "TForm.h"
#include "SysUtils.h"
#include <QCloseEvent>
#include <QComboBox>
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
// The one application filter over keys. It notes where each key press went (the first widget
// that got it), so that a release acts only where its press did; and it previews the keys of
// every form that asks. A filter per form, added while the application walks its filter list
// (a window made by a key's handler), would shift the list, and the walk would hand the same
// key to a form again.
class TKeyHub : public QObject {
public:
    QList<QPointer<TForm>> Forms;

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        const QEvent::Type t = e->type();
        if ((t != QEvent::KeyPress && t != QEvent::KeyRelease && t != QEvent::ShortcutOverride)
            || !watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        const auto* k = static_cast<QKeyEvent*>(e);
        // a press that a shortcut takes is seen only as its override
        if (t != QEvent::KeyRelease) notePress(w, k);
        else if (!k->isAutoRepeat()) releaseOf(k, w);
        if (t == QEvent::ShortcutOverride) return false;
        const QWidget* window = w->window();
        for (const QPointer<TForm>& f : QList<QPointer<TForm>>(Forms))
            if (f && f.data() == window) return static_cast<QObject*>(f.data())->eventFilter(watched, e);
        return false;
    }

    bool Acts(const QWidget* Control, const QKeyEvent* e)
    {
        if (!Control || e->type() != QEvent::KeyRelease || e->isAutoRepeat()) return false;
        const QWidget* at = pressedIn(releaseOf(e, const_cast<QWidget*>(Control)).PressAt);
        return at && (at == Control || Control->isAncestorOf(at));
    }

private:
    struct TStroke {
        int Key;
        quint32 Scan;
        QPointer<QWidget> At;      // the first widget the press reached; null once it is gone
        const QKeyEvent* Press;    // for telling the same press climbing to the parents
        QEvent::Type Type;
    };
    // A release being delivered: asked again as it climbs and by each handler on its way.
    struct TRelease {
        const QKeyEvent* Event;
        int Key;
        quint32 Scan;
        Qt::KeyboardModifiers Mods;
        quint64 Time;
        QPointer<QWidget> Window;
        QPointer<QWidget> PressAt;
    };
    QList<TStroke> fDown;          // in press order
    QList<TRelease> fReleases;     // the latest few, newest last

    // The control a press reached: a combo box's drop-down list, a window of its own, counts
    // as the box.
    static QWidget* pressedIn(QWidget* At)
    {
        QWidget* w = At ? At->window() : nullptr;
        if (w && w->windowType() == Qt::Popup)
            if (auto* box = qobject_cast<QComboBox*>(w->parentWidget())) return box;
        return At;
    }

    static bool sameKey(int Key, quint32 Scan, const QKeyEvent* e)
    {
        return Scan && e->nativeScanCode() ? Scan == e->nativeScanCode() : Key == e->key();
    }

    void notePress(QWidget* w, const QKeyEvent* e)
    {
        if (e->isAutoRepeat()) return;
        for (const TStroke& s : fDown)
            if (s.Press == e && s.Type == e->type() && s.At && w->isAncestorOf(s.At) && sameKey(s.Key, s.Scan, e))
                return;
        fDown.removeIf([e](const TStroke& s) { return sameKey(s.Key, s.Scan, e); });
        fReleases.removeIf([e](const TRelease& r) { return sameKey(r.Key, r.Scan, e); });
        fDown.append({e->key(), e->nativeScanCode(), w, e, e->type()});
        // presses whose releases went to another program
        if (fDown.size() > 32) fDown.removeFirst();
    }

    const TRelease& releaseOf(const QKeyEvent* e, QWidget* At)
    {
        QWidget* window = At->window();
        for (const TRelease& r : fReleases)
            if (r.Event == e && r.Key == e->key() && r.Scan == e->nativeScanCode() && r.Mods == e->modifiers()
                && r.Time == e->timestamp() && r.Window == window)
                return r;
        qsizetype i = -1;
        for (qsizetype n = 0; n < fDown.size() && i < 0; ++n)
            if (sameKey(fDown[n].Key, fDown[n].Scan, e)) i = n;
        // the key's code changed as a modifier was let go: the earliest press still down here
        for (qsizetype n = 0; n < fDown.size() && i < 0 && !IsModifierKey(e->key()); ++n)
            if (!IsModifierKey(fDown[n].Key) && fDown[n].At && pressedIn(fDown[n].At)->window() == window) i = n;
        QPointer<QWidget> pressAt = i < 0 ? nullptr : fDown.takeAt(i).At;
        fReleases.append({e, e->key(), e->nativeScanCode(), e->modifiers(), e->timestamp(), window, pressAt});
        if (fReleases.size() > 16) fReleases.removeFirst();
        return fReleases.last();
    }
};

TKeyHub* keyHub()
{
    static QPointer<TKeyHub> hub;
    if (!hub && qApp) {
        hub = new TKeyHub;
        hub->setParent(qApp);
        qApp->installEventFilter(hub);
    }
    return hub.data();
}

void startKeyHub() { keyHub(); }
}  // namespace

// with the application, before any key
Q_COREAPP_STARTUP_FUNCTION(startKeyHub)

bool KeyReleaseActs(const QWidget* Control, const QKeyEvent* Release)
{
    TKeyHub* hub = keyHub();
    return hub && hub->Acts(Control, Release);
}

void TForm::SetKeyPreview(bool Value)
{
    if (Value == FKeyPreview) return;
    FKeyPreview = Value;
    TKeyHub* hub = keyHub();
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
    else if (KeyReleaseActs(this, e)) KeyUp(key, e->modifiers());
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
