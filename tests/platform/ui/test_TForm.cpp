// The plain form and the application object on the offscreen platform.
#include "TForm.h"
#include <gtest/gtest.h>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <stdexcept>

namespace {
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
        QTimer::singleShot(20, &f, [&] { sawModal = f.Modal() && f.isVisible(); c.end(f); });
        EXPECT_EQ(f.ShowModal(), c.expected) << c.what;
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
    EXPECT_TRUE(f.log.isEmpty());
    EXPECT_EQ(edit->text(), "a");

    f.SetKeyPreview(true);
    QTest::keyClick(edit, Qt::Key_B);          // taken by the edit
    QTest::keyClick(edit, Qt::Key_F4);         // ignored by the edit, propagates to the form
    EXPECT_EQ(edit->text(), "ab");
    EXPECT_EQ(f.log, QStringList({"down " + QString::number(Qt::Key_B), "up " + QString::number(Qt::Key_B),
                                  "down " + QString::number(Qt::Key_F4), "up " + QString::number(Qt::Key_F4)}));

    // Auto-repeat: presses repeat, only the last release counts.
    f.log.clear();
    QTest::keyPress(edit, Qt::Key_F5);
    QKeyEvent rel(QEvent::KeyRelease, Qt::Key_F5, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(edit, &rel);
    QKeyEvent rep(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(edit, &rep);
    QTest::keyRelease(edit, Qt::Key_F5);
    const QString d = "down " + QString::number(Qt::Key_F5), u = "up " + QString::number(Qt::Key_F5);
    EXPECT_EQ(f.log, QStringList({d, d, u}));
}

TEST(TForm, KeyPreviewSeesAKeyOnceWhenItsHandlerRunsOtherKeys)
{
    // a handler that runs events (a query's progress) or opens a window that previews keys
    // must not see its key again
    KeyLogForm f;
    auto* panel = new QWidget(&f);
    auto* inner = new QWidget(panel);   // ignores its keys, which climb to the form
    auto* other = new QLineEdit(&f);
    f.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.SetKeyPreview(true);
    f.OnKeyUp = [&f, other](TForm*, int& Key, Qt::KeyboardModifiers) {
        if (Key != Qt::Key_F4) return;
        QTest::keyClick(other, Qt::Key_A);
        (new TForm(&f))->SetKeyPreview(true);
    };
    QTest::keyRelease(inner, Qt::Key_F4);
    EXPECT_EQ(f.log, QStringList({"up " + QString::number(Qt::Key_F4), "down " + QString::number(Qt::Key_A),
                                  "up " + QString::number(Qt::Key_A)}));
}

TEST(TForm, EscapeAndEnterMeanNothingByThemselves)
{
    TForm f;
    f.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QTest::keyClick(&f, Qt::Key_Escape);
    QTest::keyClick(&f, Qt::Key_Return);
    EXPECT_TRUE(f.isVisible());
}

TEST(TForm, AlphaBlendDrivesTheWindowOpacity)
{
    TForm f;
    f.SetAlphaBlendValue(224);
    EXPECT_DOUBLE_EQ(f.windowOpacity(), 1.0);
    f.SetAlphaBlend(true);
    EXPECT_NEAR(f.windowOpacity(), 224 / 255.0, 0.005);
    f.SetAlphaBlend(false);
    EXPECT_DOUBLE_EQ(f.windowOpacity(), 1.0);
}

TEST(TApplication, MinimizeTakesEveryVisibleWindowDownAndRestoreBringsThemBack)
{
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
    Application->OnMinimize = nullptr;
    Application->OnRestore = nullptr;
}

TEST(TApplication, AnEscapingExceptionReachesTheDefaultHandler)
{
    QStringList shown;
    setMessgResponder([&](const MessgPrompt& p) {
        shown << p.message;
        return MessgAnswer::Ok();
    });
    EXPECT_FALSE(TQtApplication::Guarded([]() -> bool { throw std::runtime_error("disk on fire"); }));
    EXPECT_FALSE(TQtApplication::Guarded([]() -> bool { throw 42; }));
    EXPECT_TRUE(TQtApplication::Guarded([] { return true; }));
    setMessgResponder({});
    EXPECT_EQ(shown, QStringList({"disk on fire", "Unknown exception"}));
}
