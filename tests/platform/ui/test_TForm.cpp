// The plain form and the application object on the offscreen platform.
#include "TForm.h"
#include <gtest/gtest.h>
#include <QAction>
#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <stdexcept>

namespace {
// Runs OnEvent on every event its parent sees.
class TEventFilterProbe : public QObject {
public:
    // The parent owns the probe and deletes it; installing it as a filter is left to the caller.
    TEventFilterProbe(QObject* Parent, std::function<void(QEvent*)> OnEvent) : QObject(Parent), fOnEvent(std::move(OnEvent)) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        fOnEvent(e);
        // Returning false lets the event go on to the watched object, so the probe changes nothing
        // it sees.
        return false;
    }

private:
    std::function<void(QEvent*)> fOnEvent;
};

// Logs a key before the base class handles it. The base call may run a handler that sends further
// keys, and those must come after their cause in the log; Key is also a reference, which the call
// could change.
class KeyLogForm : public TForm {
public:
    QStringList log;
protected:
    void KeyDown(int& Key, Qt::KeyboardModifiers Shift) override
    {
        log << "down " + QString::number(Key);
        TForm::KeyDown(Key, Shift);
    }
    void KeyUp(int& Key, Qt::KeyboardModifiers Shift) override
    {
        log << "up " + QString::number(Key);
        TForm::KeyUp(Key, Shift);
    }
};
}

TEST(TForm, ShowModalRunsItsOwnLoopUntilAResult)
{
    struct Case { const char* what; std::function<void(TForm&)> end; int expected; };
    const Case cases[] = {
        {"modal result", [](TForm& f) { f.SetModalResult(mrYes); }, mrYes},
        {"close", [](TForm& f) { f.Close(); }, mrCancel},
    };
    for (const Case& c : cases) {
        TForm f;
        bool sawModal = false;
        // Queued before ShowModal, because that call blocks until the form ends; the timer can
        // fire only inside the modal loop. With f as its context, the shot is dropped if f is gone
        // first.
        QTimer::singleShot(20, &f, [&] { sawModal = f.Modal() && f.isVisible(); c.end(f); });
        EXPECT_EQ(f.ShowModal(), c.expected) << c.what;
        // Fails if ShowModal returned without running a loop, since the lambda would then not have
        // run.
        EXPECT_TRUE(sawModal) << c.what;
        EXPECT_FALSE(f.isVisible()) << c.what;
    }
}

TEST(TForm, KeyPreviewSeesChildKeysOnceWithoutTakingThem)
{
    KeyLogForm f;
    auto* edit = new QLineEdit(&f);
    f.resize(200, 80);
    f.Show();
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));

    // Without preview, a key the edit takes never reaches the form.
    QTest::keyClick(edit, Qt::Key_A);
    // The edit accepts the key, so it does not climb to its parent.
    EXPECT_TRUE(f.log.isEmpty());
    EXPECT_EQ(edit->text(), "a");

    f.SetKeyPreview(true);
    QTest::keyClick(edit, Qt::Key_B);          // taken by the edit
    QTest::keyClick(edit, Qt::Key_F4);         // ignored by the edit, propagates to the form
    EXPECT_EQ(edit->text(), "ab");
    // B is seen though the edit took it, and F4 is logged once although it passes the preview and
    // then also reaches the form by itself.
    EXPECT_EQ(f.log, QStringList({"down " + QString::number(Qt::Key_B), "up " + QString::number(Qt::Key_B),
                                  "down " + QString::number(Qt::Key_F4), "up " + QString::number(Qt::Key_F4)}));

    // Auto-repeat: presses repeat, only the last release counts.
    f.log.clear();
    QTest::keyPress(edit, Qt::Key_F5);
    // Built by hand because QTest's press and release calls send events without the auto-repeat
    // flag, the last argument here.
    QKeyEvent rel(QEvent::KeyRelease, Qt::Key_F5, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(edit, &rel);
    QKeyEvent rep(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(edit, &rep);
    QTest::keyRelease(edit, Qt::Key_F5);
    const QString d = "down " + QString::number(Qt::Key_F5), u = "up " + QString::number(Qt::Key_F5);
    // The first press logs a down, the auto-repeat release nothing, the repeated press a second
    // down, and the real release the one up.
    EXPECT_EQ(f.log, QStringList({d, d, u}));
}

TEST(TForm, KeyPreviewSeesAKeyOnceWhenItsHandlerRunsOtherKeys)
{
    // a handler that runs events (a query's progress) or opens a window that previews keys
    // must not see its key again
    KeyLogForm f;
    auto* panel = new QWidget(&f);
    // An ignored key passes through inner, panel and f in turn, so a preview that looked at each
    // delivery would log it more than once.
    auto* inner = new QWidget(panel);   // ignores its keys, which climb to the form
    auto* other = new QLineEdit(&f);
    f.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.SetKeyPreview(true);
    f.OnKeyUp = [&f, other](TForm*, int& Key, Qt::KeyboardModifiers) {
        // The click on A below brings its own key-up here. Without this test that release would
        // click A again, without end.
        if (Key != Qt::Key_F4) return;
        // A whole press and release runs while the release of F4 is still being delivered, so
        // whatever the form remembers about F4 must outlast other keys.
        QTest::keyClick(other, Qt::Key_A);
        (new TForm(&f))->SetKeyPreview(true);
    };
    QTest::keyPress(inner, Qt::Key_F4);
    QTest::keyRelease(inner, Qt::Key_F4);
    EXPECT_EQ(f.log, QStringList({"down " + QString::number(Qt::Key_F4), "up " + QString::number(Qt::Key_F4),
                                  "down " + QString::number(Qt::Key_A), "up " + QString::number(Qt::Key_A)}));
}

TEST(TForm, AKeyReleaseActsOnlyWhereItsPressWent)
{
    // f previews its keys; box is a control of f with a key-up handler of its own
    KeyLogForm f;
    auto* edit = new QLineEdit(&f);
    auto* box = new QLineEdit(&f);
    auto* combo = new QComboBox(&f);
    combo->addItems({"one", "two"});
    combo->move(0, 60);
    f.SetKeyPreview(true);
    QStringList boxLog;
    // The probe stands for a control's own key-up handler: it asks KeyReleaseActs whether the
    // release belongs to a press that box received, and logs it only then.
    box->installEventFilter(new TEventFilterProbe(box, [box, &boxLog](QEvent* e) {
        if (e->type() == QEvent::KeyRelease && KeyReleaseActs(box, static_cast<QKeyEvent*>(e)))
            boxLog << "box up " + QString::number(static_cast<QKeyEvent*>(e)->key());
    }));
    f.Show();
    TForm other;
    auto* otherEdit = new QLineEdit(&other);
    other.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    const auto d = [](int k) { return "down " + QString::number(k); };
    const auto u = [](int k) { return "up " + QString::number(k); };
    struct Case {
        const char* what;
        std::function<void()> keys;
        QStringList log, boxLog;
    };
    // The cases share the windows and run in order; the logs are emptied before each one, but a
    // press left without its release in its own window carries over into the next case.
    const Case cases[] = {
        {"pressed and released here", [&] { QTest::keyClick(edit, Qt::Key_Return); },
         {d(Qt::Key_Return), u(Qt::Key_Return)}, {}},
        {"pressed in another window", [&] {
             // The release arrives in f although its press went to the other window, so neither
             // the form nor box may act on it.
             QTest::keyPress(otherEdit, Qt::Key_Return);
             QTest::keyRelease(edit, Qt::Key_Return);
         }, {}, {}},
        {"pressed in a window the press closed", [&] {
             auto* dialog = new QWidget;
             auto* name = new QLineEdit(dialog);
             dialog->show();
             QTest::keyPress(name, Qt::Key_Return);
             // The window that received the press is destroyed before the release comes, so the
             // press must be remembered without relying on that window still being there.
             delete dialog;
             QTest::keyRelease(edit, Qt::Key_Return);
         }, {}, {}},
        {"never pressed", [&] { QTest::keyRelease(edit, Qt::Key_F4); }, {}, {}},
        {"pressed in the drop-down list of a box of the window", [&] {
             // The list opens in a popup of its own, so f logs no presses. It still belongs to
             // combo, a control of f, and so the releases that reach combo after the list has
             // closed do count.
             combo->showPopup();
             QTest::keyPress(combo->view(), Qt::Key_Down);
             QTest::keyPress(combo->view(), Qt::Key_Return);   // picks the item, closes the list
             QTest::keyRelease(combo, Qt::Key_Down);
             QTest::keyRelease(combo, Qt::Key_Return);
         }, {u(Qt::Key_Down), u(Qt::Key_Return)}, {}},
        {"pressed in another control of the window", [&] {
             // Form and control answer differently here: f saw the press in one of its controls
             // and logs both halves, while box never had the press and stays silent.
             QTest::keyPress(edit, Qt::Key_Return);
             QTest::keyRelease(box, Qt::Key_Return);
         }, {d(Qt::Key_Return), u(Qt::Key_Return)}, {}},
        {"pressed and released in the control", [&] { QTest::keyClick(box, Qt::Key_Delete); },
         {d(Qt::Key_Delete), u(Qt::Key_Delete)}, {"box up " + QString::number(Qt::Key_Delete)}},
        {"released as another key after its modifier", [&] {
             // With the modifier given, QTest sends a press of Shift before the plus key, hence
             // the two downs. Once Shift is up, the same physical key is released as Equal, so the
             // key code alone cannot pair a release with its press.
             QTest::keyPress(edit, Qt::Key_Plus, Qt::ShiftModifier);   // Shift goes down first
             QTest::keyRelease(edit, Qt::Key_Shift);
             QTest::keyRelease(edit, Qt::Key_Equal);
         }, {d(Qt::Key_Shift), d(Qt::Key_Plus), u(Qt::Key_Shift), u(Qt::Key_Equal)}, {}},
        {"the same, pressed in another window", [&] {
             QTest::keyPress(otherEdit, Qt::Key_Plus, Qt::ShiftModifier);
             QTest::keyRelease(edit, Qt::Key_Equal);
             // Lets go of plus and then Shift where they were pressed, which leaves no key held; f
             // still logs nothing.
             QTest::keyRelease(otherEdit, Qt::Key_Plus, Qt::ShiftModifier);
         }, {}, {}},
    };
    for (const Case& c : cases) {
        f.log.clear();
        boxLog.clear();
        c.keys();
        EXPECT_EQ(f.log, c.log) << c.what;
        EXPECT_EQ(boxLog, c.boxLog) << c.what;
    }
    // The Down and Return of the drop-down case moved from "one" to "two" and picked it, so the
    // list really took those presses.
    EXPECT_EQ(combo->currentText(), "two");
}

TEST(TForm, AKeyAShortcutTookActsOnItsReleaseInItsWindow)
{
    KeyLogForm f;
    auto* edit = new QLineEdit(&f);
    f.SetKeyPreview(true);
    int shortcuts = 0;
    auto* a = new QAction(&f);
    a->setShortcut(Qt::Key_F2);
    QObject::connect(a, &QAction::triggered, [&shortcuts] { ++shortcuts; });
    f.addAction(a);
    f.Show();
    edit->setFocus();
    // A window shortcut fires only in the active window, so being exposed is not enough here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    QTest::keyClick(edit, Qt::Key_F2);
    EXPECT_EQ(shortcuts, 1);
    // The shortcut consumed the press, so no down is logged, yet the release still counts as
    // belonging to this window.
    EXPECT_EQ(f.log, QStringList({"up " + QString::number(Qt::Key_F2)}));
}

TEST(TForm, EscapeAndEnterMeanNothingByThemselves)
{
    TForm f;
    f.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QTest::keyClick(&f, Qt::Key_Escape);
    QTest::keyClick(&f, Qt::Key_Return);
    // A plain QDialog would be rejected by Escape; this form stays open.
    EXPECT_TRUE(f.isVisible());
}

TEST(TForm, AlphaBlendDrivesTheWindowOpacity)
{
    TForm f;
    f.SetAlphaBlendValue(224);
    // The blend value is kept but has no effect until blending is switched on.
    EXPECT_DOUBLE_EQ(f.windowOpacity(), 1.0);
    f.SetAlphaBlend(true);
    // 224 / 255 is about 0.878. The tolerance allows for opacity held in steps of 1/255, about
    // 0.0039.
    EXPECT_NEAR(f.windowOpacity(), 224 / 255.0, 0.005);
    f.SetAlphaBlend(false);
    EXPECT_DOUBLE_EQ(f.windowOpacity(), 1.0);
}

TEST(TApplication, MinimizeTakesEveryVisibleWindowDownAndRestoreBringsThemBack)
{
    // The third form is never shown; minimizing must not bring it up.
    TForm a, b, hidden;
    a.Show();
    b.Show();
    int minimized = 0, restored = 0;
    Application->OnMinimize = [&] { ++minimized; };
    Application->OnRestore = [&] { ++restored; };
    Application->Minimize();
    EXPECT_EQ(a.WindowState(), wsMinimized);
    EXPECT_EQ(b.WindowState(), wsMinimized);
    EXPECT_FALSE(hidden.isVisible());
    EXPECT_EQ(minimized, 1);
    Application->Restore();
    EXPECT_EQ(a.WindowState(), wsNormal);
    EXPECT_EQ(b.WindowState(), wsNormal);
    EXPECT_EQ(restored, 1);
    // Application outlives this test, while both handlers refer to its local counters, so they are
    // taken off before it returns.
    Application->OnMinimize = nullptr;
    Application->OnRestore = nullptr;
}

TEST(TApplication, AnEscapingExceptionReachesTheDefaultHandler)
{
    QStringList shown;
    // The responder answers the message in place of a user and keeps its text. It refers to a
    // local list, so it is removed again below.
    setMessgResponder([&](const MessgPrompt& p) {
        shown << p.message;
        return MessgAnswer::Ok();
    });
    // The lambda names its return type because one that only throws would be deduced as void.
    // Guarded gives false for a throw and otherwise the callback's own result.
    EXPECT_FALSE(TQtApplication::Guarded([]() -> bool { throw std::runtime_error("disk on fire"); }));
    // An int carries no message text, so the general wording is shown instead.
    EXPECT_FALSE(TQtApplication::Guarded([]() -> bool { throw 42; }));
    EXPECT_TRUE(TQtApplication::Guarded([] { return true; }));
    setMessgResponder({});
    EXPECT_EQ(shown, QStringList({"disk on fire", "Unknown exception"}));
}
