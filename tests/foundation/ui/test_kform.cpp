// The base form's keys and minimise handling, on real offscreen windows.
#include "StdForm.h"
#include <gtest/gtest.h>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

namespace {
// Counts key events before handing them to QLineEdit, so a test can tell that the form's key
// preview still let them through to the focused edit.
class CountingEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    int presses = 0, releases = 0;
protected:
    void keyPressEvent(QKeyEvent* e) override { ++presses; QLineEdit::keyPressEvent(e); }
    void keyReleaseEvent(QKeyEvent* e) override { ++releases; QLineEdit::keyReleaseEvent(e); }
};

// A shown form with a focused edit, which the form owns as its child. The constructor waits for
// exposure so that keys are sent to a window that is really up.
struct Shown {
    TKForm form;
    CountingEdit* edit;
    Shown()
    {
        edit = new CountingEdit(&form);
        form.SetKeyPreview(true);
        form.resize(240, 120);
        form.Show();
        edit->setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
};

// Imitates a held key: a release and a press, both flagged as auto-repeat. Code that ignores the
// flag would take the release for the real one.
void sendAutoRepeat(QWidget* w, Qt::Key k)
{
    QKeyEvent rel(QEvent::KeyRelease, k, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(w, &rel);
    QKeyEvent rep(QEvent::KeyPress, k, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(w, &rep);
}

// Declare it after the form it names, so that it is destroyed first and the application lets go of
// the form before the form dies.
struct MainFormGuard {
    explicit MainFormGuard(TForm* f) { Application->SetMainForm(f); }
    ~MainFormGuard() { Application->SetMainForm(nullptr); }
};
}

TEST(TKForm, F4TogglesMaximisedAndTheFocusedEditStillGetsTheKeys)
{
    Shown s;
    QTest::keyClick(s.edit, Qt::Key_F4);
    EXPECT_EQ(s.form.WindowState(), wsMaximized);
    QTest::keyClick(s.edit, Qt::Key_F4);
    EXPECT_EQ(s.form.WindowState(), wsNormal);
    EXPECT_EQ(s.edit->presses, 2);
    EXPECT_EQ(s.edit->releases, 2);
}

TEST(TKForm, F3CyclesTheMainForm)
{
    TKForm main;
    main.Show();
    MainFormGuard g(&main);
    Shown s;
    main.SetWindowState(wsMaximized);
    // Starting from maximised, three presses give normal, minimised, normal. The keys go to the
    // other form, whose own state must not move.
    const TWindowState expected[] = {wsNormal, wsMinimized, wsNormal};
    for (TWindowState e : expected) {
        QTest::keyClick(s.edit, Qt::Key_F3);
        EXPECT_EQ(main.WindowState(), e);
    }
    EXPECT_EQ(s.form.WindowState(), wsNormal);
}

TEST(TKForm, EscapeClosesOnlyWhenAskedAndNeverTheMainForm)
{
    struct Case { const char* what; bool closeOnEscape; bool isMain; bool stillVisible; };
    const Case cases[] = {
        {"off", false, false, true},
        {"on", true, false, false},
        {"on, main form", true, true, true},
    };
    for (const Case& c : cases) {
        Shown s;
        s.form.SetCloseOnEscape(c.closeOnEscape);
        MainFormGuard g(c.isMain ? &s.form : nullptr);
        QTest::keyClick(s.edit, Qt::Key_Escape);
        EXPECT_EQ(s.form.isVisible(), c.stillVisible) << c.what;
    }
}

TEST(TKForm, F5SeesThroughWhileHeld)
{
    {
        Shown s;
        QTest::keyPress(s.edit, Qt::Key_F5);
        // 29 / 255 is about 0.114; the tolerance of 0.003 is less than one alpha step (about
        // 0.0039), so a neighbouring value would fail.
        EXPECT_NEAR(s.form.windowOpacity(), 29 / 255.0, 0.003);
        for (int i = 0; i < 3; ++i) {
            sendAutoRepeat(s.edit, Qt::Key_F5);
            EXPECT_NEAR(s.form.windowOpacity(), 29 / 255.0, 0.003) << "repeat " << i;
        }
        QTest::keyRelease(s.edit, Qt::Key_F5);
        EXPECT_DOUBLE_EQ(s.form.windowOpacity(), 1.0);
        // Release turns blending off again, yet the value stays 29 because nobody changed it.
        EXPECT_FALSE(s.form.AlphaBlend());
        EXPECT_EQ(s.form.AlphaBlendValue(), 29);
    }
    {
        Shown s;   // a window that blends by itself
        s.form.SetAlphaBlendValue(232);
        s.form.SetAlphaBlend(true);
        QTest::keyClick(s.edit, Qt::Key_F5);
        EXPECT_TRUE(s.form.AlphaBlend());
        EXPECT_EQ(s.form.AlphaBlendValue(), 232);
    }
    {
        Shown s;   // the value changed while F5 was held
        QTest::keyPress(s.edit, Qt::Key_F5);
        s.form.SetAlphaBlendValue(200);
        QTest::keyRelease(s.edit, Qt::Key_F5);
        // The form was not blending before the press, but a value set meanwhile wins over the
        // saved state: blending stays on at 200 / 255, about 0.784.
        EXPECT_TRUE(s.form.AlphaBlend());
        EXPECT_NEAR(s.form.windowOpacity(), 200 / 255.0, 0.003);
    }
}

TEST(TKForm, F9PutsOneImageOfTheClientAreaOnTheClipboard)
{
    Shown s;
    // Old text makes the later hasText check meaningful: the image must replace the content, not
    // join it.
    QApplication::clipboard()->setText("old content");
    QTest::keyClick(s.edit, Qt::Key_F9, Qt::ControlModifier);   // modifiers are not looked at
    const QMimeData* md = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(md);
    EXPECT_TRUE(md->hasImage());
    EXPECT_FALSE(md->hasText());
    const QImage img = qvariant_cast<QImage>(md->imageData());
    // The form's size is in logical pixels and the image's in device pixels, hence the ratio.
    EXPECT_EQ(img.size(), s.form.size() * s.form.devicePixelRatio());
}

TEST(TKForm, MinimiseButtonTakesTheWindowOrTheWholeProgramDown)
{
    for (const bool onlyThis : {true, false}) {
        TKForm other;
        other.Show();
        Shown s;
        s.form.SetNoMinimizeApp(onlyThis);
        int fired = 0;
        Application->OnMinimize = [&] { ++fired; };
        // This is Qt's own call, not the form's SetWindowState, so the form learns of the
        // minimising from the state change alone.
        s.form.setWindowState(Qt::WindowMinimized);   // as the window manager does
        EXPECT_EQ(s.form.WindowState(), wsMinimized) << onlyThis;
        EXPECT_EQ(other.WindowState(), onlyThis ? wsNormal : wsMinimized) << onlyThis;
        EXPECT_EQ(fired, onlyThis ? 0 : 1) << onlyThis;
        // The handler holds a reference to fired, which ends with this pass, so it is removed
        // before anything else can call it.
        Application->OnMinimize = nullptr;
        Application->Restore();
        EXPECT_EQ(other.WindowState(), wsNormal) << onlyThis;
        // A window that went down alone is not the program's to bring back.
        EXPECT_EQ(s.form.WindowState(), onlyThis ? wsMinimized : wsNormal) << onlyThis;
    }
}
