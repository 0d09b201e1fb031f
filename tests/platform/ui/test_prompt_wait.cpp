// The count of prompts that wait: raised by modal loops and responder answers, back to 0 after.
#include "Dialogs.h"
#include "TForm.h"

#include <gtest/gtest.h>
#include <QTimer>

// Reads the count of waiting prompts at each depth: 0 at rest, 1 inside a modal form or a
// responder, 2 with a TPromptWait nested in the responder, and 0 again at the end.
TEST(PromptWait, ModalLoopsAndAnswersRaiseTheCount)
{
    EXPECT_EQ(PromptWaitCount(), 0);
    int inModal = -1, inAnswer = -1, nested = -1;
    TForm f;
    // Queued before ShowModal, which blocks: the timer fires inside the modal loop and its result
    // ends it.
    QTimer::singleShot(0, &f, [&] {
        inModal = PromptWaitCount();
        f.SetModalResult(mrOk);
    });
    EXPECT_EQ(f.ShowModal(), mrOk);
    EXPECT_EQ(inModal, 1);

    setMessgResponder([&](const MessgPrompt&) {
        inAnswer = PromptWaitCount();
        {
            TPromptWait inner;
            nested = PromptWaitCount();
        }
        return MessgAnswer::Cancel();
    });
    EXPECT_TRUE(PlatformFileDialog("Open", "", "All (*)", false, false, false).isEmpty());
    setMessgResponder({});
    EXPECT_EQ(inAnswer, 1);
    EXPECT_EQ(nested, 2);
    EXPECT_EQ(PromptWaitCount(), 0);
}
