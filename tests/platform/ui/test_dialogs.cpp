// The platform dialogs answered through the responder seam.
#include "Dialogs.h"
#include <gtest/gtest.h>

namespace {
// Puts a responder in place for one scope. The destructor sets an empty one, so no answer reaches
// a later block or test, even when an ASSERT returns early. It does not bring back an earlier
// responder, so nested guards would leave none set.
struct ResponderGuard {
    explicit ResponderGuard(TMessgResponder r) { setMessgResponder(std::move(r)); }
    ~ResponderGuard() { setMessgResponder({}); }
};
}

TEST(PlatformDialogs, MessageDlgTakesTheAnswerAndDescribesItsButtons)
{
    struct Case { int buttons; MessgAnswer answer; int expected; };
    const Case cases[] = {
        {mbYes | mbNo | mbCancel, MessgAnswer::Yes(), mrYes},
        {mbYes | mbNo | mbCancel, MessgAnswer::Cancel(), mrCancel},
        {mbYes | mbNo, MessgAnswer::No(), mrNo},
        {mbOK, MessgAnswer::Yes(), mrOk},        // accept maps onto the one Ok button
    };
    for (const Case& c : cases) {
        MessgPrompt seen;
        // The lambda holds seen and c by reference; both are declared before the guard and so
        // outlive it.
        ResponderGuard g([&](const MessgPrompt& p) { seen = p; return c.answer; });
        EXPECT_EQ(MessageDlg("Drop it?", mtConfirmation, c.buttons), c.expected) << c.buttons;
        EXPECT_EQ(seen.message, "Drop it?");
        // Buttons are asked for by result code but passed as mask bits: the two rows with mbCancel
        // must give true, the two without it false.
        EXPECT_EQ(seen.HasButton(mrCancel), bool(c.buttons & mbCancel)) << c.buttons;
    }
}

TEST(PlatformDialogs, InputBoxGivesTextOnOkAndDefaultOnCancel)
{
    {
        ResponderGuard g([](const MessgPrompt& p) {
            EXPECT_EQ(p.defaultText, "old");
            return MessgAnswer::Accept("new name");
        });
        EXPECT_EQ(InputBox("Rename", "New item name:", "old"), "new name");
    }
    {
        ResponderGuard g([](const MessgPrompt&) { return MessgAnswer::Cancel(); });
        EXPECT_EQ(InputBox("Rename", "New item name:", "old"), "old");
        // InputQuery writes through its argument, so the start value must survive a cancel;
        // InputBox returns the default instead.
        QString v = "keep";
        EXPECT_FALSE(InputQuery("Rename", "New item name:", v));
        EXPECT_EQ(v, "keep");
    }
}

TEST(PlatformDialogs, FileDialogReturnsTheResponderFiles)
{
    ResponderGuard g([](const MessgPrompt& p) {
        EXPECT_FALSE(p.save);
        EXPECT_EQ(p.filter, "CSV Files (*.csv)");
        return MessgAnswer::Files({"/a/x.csv", "/a/y.csv"});
    });
    // Both calls get the same two files from the responder. Only the fifth argument differs, and
    // with false just the first file comes back.
    EXPECT_EQ(PlatformFileDialog("t", "", "CSV Files (*.csv)", false, true, false),
              QStringList({"/a/x.csv", "/a/y.csv"}));
    EXPECT_EQ(PlatformFileDialog("t", "", "CSV Files (*.csv)", false, false, false),
              QStringList({"/a/x.csv"}));
}

TEST(PlatformDialogsDeathTest, AnAnswerThePromptCannotTakeStopsNamingIt)
{
    // The threadsafe style runs the test program afresh for the child process instead of going on
    // from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            setMessgResponder([](const MessgPrompt&) { return MessgAnswer::Expire(); });
            MessageDlg("Overwrite the file?", mtConfirmation, mbYes | mbNo);
        },
        "without a countdown.*Overwrite the file\\?");
    // Cancel is refused because this prompt has only Yes and No. The responder is set inside the
    // dying child, so the parent needs no guard.
    EXPECT_DEATH(
        {
            setMessgResponder([](const MessgPrompt&) { return MessgAnswer::Cancel(); });
            MessageDlg("Really?", mtConfirmation, mbYes | mbNo);
        },
        "not shown.*Really\\?");
}
