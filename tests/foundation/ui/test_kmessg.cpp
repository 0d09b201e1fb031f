// The message window: real windows on the offscreen platform, the countdown driven tick by
// tick, and the responder seam.
#include "KMessg.h"
#include "KProgress.h"
#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

namespace {
// Puts an empty responder back at the end of the scope. Without that, later tests that expect a
// real window would be answered by this one's lambda, whose captured locals are gone.
struct ResponderGuard {
    explicit ResponderGuard(TMessgResponder r) { setMessgResponder(std::move(r)); }
    ~ResponderGuard() { setMessgResponder({}); }
};

// Finds the message window among the top-level widgets, since the modal routines do not hand it
// out. Gives null while none is visible.
TKMessg* visibleMessg()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<TKMessg*>(w); m && m->isVisible()) return m;
    return nullptr;
}

// Runs f on the message window once it shows (inside its modal loop); a window that is
// still open after 8 s is closed, so a broken prompt fails instead of hanging.
void onWindow(std::function<void(TKMessg*)> f)
{
    // The timer and the clock live on the heap because this function returns before the window
    // exists. Call it before the blocking routine: the routine's modal loop is what makes the
    // timer fire, and f then runs once, inside that loop.
    auto* poll = new QTimer;
    poll->setInterval(10);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(poll, &QTimer::timeout, [poll, f, started] {
        if (TKMessg* m = visibleMessg()) {
            poll->deleteLater();
            f(m);
            return;
        }
        if (started->elapsed() > 8000) poll->deleteLater();
    });
    poll->start();
    QTimer::singleShot(8000, [] {
        if (TKMessg* m = visibleMessg()) {
            ADD_FAILURE() << "window left open: " << m->lblProgHeader->text().toStdString();
            m->SetModalResult(mrCancel);
        }
    });
}

// Calls the countdown handler directly, so that thirty seconds pass at once. Callers stop tmrClose
// first, or real ticks would add to the counted ones.
void tick(TKMessg* m, int n)
{
    for (int i = 0; i < n; ++i) m->tmrCloseTimer();
}

// Renders the widget itself, so the window's opacity does not mix into the colour and an exact
// comparison works.
QColor pixelAt(QWidget* w, int x, int y) { return w->grab().toImage().pixelColor(x, y); }
}

TEST(KMessgWindow, RealQuestionShowsItselfAndAnswersNoWhenTheCountdownEnds)
{
    bool frameless = false, onTop = false;
    int width = 0;
    double opacity = 0;
    QColor pixel;
    QStringList labels;
    onWindow([&](TKMessg* m) {
        frameless = m->windowFlags() & Qt::FramelessWindowHint;
        onTop = m->windowFlags() & Qt::WindowStaysOnTopHint;
        width = m->width();
        opacity = m->windowOpacity();
        pixel = pixelAt(m, 20, m->height() / 2);
        // The watcher is a child of the window and dies with it, so it cannot touch labels after
        // the test. It polls every 20 ms because the label's text changes while AskYesNo is still
        // blocking.
        auto* watch = new QTimer(m);
        QObject::connect(watch, &QTimer::timeout, m, [m, &labels] {
            if (m->lblProgTimeRem->isVisible() && !labels.contains(m->lblProgTimeRem->text()))
                labels << m->lblProgTimeRem->text();
        });
        watch->start(20);
    });
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(AskYesNo("Question", "Proceed?", 2, "", ""));
    // A two second countdown, with 100 ms of slack for timer inaccuracy.
    EXPECT_GE(t.elapsed(), 1900);
    EXPECT_TRUE(frameless);
    EXPECT_TRUE(onTop);
    EXPECT_EQ(width, 780);
    EXPECT_NEAR(opacity, 224 / 255.0, 0.005);
    EXPECT_EQ(pixel, QColor(80, 64, 32));
    EXPECT_TRUE(labels.contains("Auto-continue in 1s")) << labels.join(" | ").toStdString();
    EXPECT_EQ(visibleMessg(), nullptr);
}

TEST(KMessgWindow, KeysOnRealWindows)
{
    struct Case {
        const char* what;
        std::function<QString()> run;       // the routine's answer as text
        std::function<void(TKMessg*)> act;  // what the user does
        QString expected;
    };
    auto press = [](Qt::Key k) {
        // Sends the key where a user's key would go, to the focused child, or to the window itself
        // if nothing has focus.
        return [k](TKMessg* m) { QTest::keyClick(m->focusWidget() ? m->focusWidget() : m, k); };
    };
    auto typeAndEnter = [](TKMessg* m) {
        m->edtResp->lineEdit()->clear();
        QTest::keyClicks(m->edtResp->lineEdit(), "typed");
        QTest::keyClick(m->edtResp->lineEdit(), Qt::Key_Return);
    };
    auto yesNo = [] { return QString(AskYesNo("Q", "Go?", 0, "", "") ? "yes" : "no"); };
    // The cancel value differs from the proposal, so a cancelled prompt cannot pass for one
    // accepted unchanged.
    auto prompt = [] { return InputText("Name", "New name:", "proposal", "#CANCEL!#", 0, false, nullptr); };
    // ShowNote returns nothing, so the elapsed time stands in for an answer. A key closes the note
    // well under 5 s; if the key did nothing, the 8 s limit in onWindow would end it, which reads
    // as "timed out".
    auto note = [] {
        QElapsedTimer t;
        t.start();
        ShowNote("Done.", "");
        return QString(t.elapsed() < 5000 ? "closed" : "timed out");
    };
    const Case cases[] = {
        {"Escape on yes/no", yesNo, press(Qt::Key_Escape), "no"},
        {"Enter on yes/no", yesNo, press(Qt::Key_Return), "yes"},
        {"Escape on a prompt", prompt, press(Qt::Key_Escape), "#CANCEL!#"},
        {"Enter on a prompt", prompt, typeAndEnter, "typed"},
        {"Enter keeps the proposal", prompt, press(Qt::Key_Return), "proposal"},
        {"Escape on a note", note, press(Qt::Key_Escape), "closed"},
    };
    for (const Case& c : cases) {
        // Must come before run, which blocks until the window is answered.
        onWindow(c.act);
        EXPECT_EQ(c.run(), c.expected) << c.what;
    }
}

TEST(KMessgWindow, EnterAndAcceptAnswerTheShownTextWhateverTheListHolds)
{
    TStringList items;
    for (const char* i : {"Album", "Artist", "Track", "Genre"}) items.Add(i);
    // All three items begin with 1, so a prompt that completed its default would answer 10 instead
    // of 1.
    TStringList counts;
    for (const char* i : {"10", "100", "1000"}) counts.Add(i);
    const auto text = [&](const QString& def) { return InputText("Pick", "Table:", def, "#C#", 0, false, &items); };
    const auto typing = [](const char* typed) {
        // Typing "Media" over the default "Track" must give just "Media", so these cases also rely
        // on the default being selected when the prompt opens.
        return [typed](TKMessg* m) {
            // the completion works only in the focused field
            ASSERT_TRUE(QTest::qWaitFor([m] { return m->edtResp->hasFocus(); }, 2000));
            QTest::keyClicks(m->focusWidget(), typed);
        };
    };
    struct Case {
        const char* what;
        std::function<QString()> run;
        std::function<void(TKMessg*)> act;   // before Enter (or the Accept click)
        bool click;                          // Accept clicked instead of Enter
        QString expected;
    };
    // Completion adds the rest of an item but keeps the typed letters: "Ar" becomes "Artist",
    // while "ar" becomes "artist". A default such as "Al" is not typed and so stays "Al", although
    // "Album" begins with it.
    const Case cases[] = {
        {"a default among the items", [&] { return text("Track"); }, {}, false, "Track"},
        {"a default not among them", [&] { return text("Playlist"); }, {}, false, "Playlist"},
        {"an empty default", [&] { return text(""); }, {}, false, ""},
        {"a default beginning an item", [&] { return text("Al"); }, {}, false, "Al"},
        {"the same, caret after it", [&] { return InputText("Pick", "Table:", "Al", "#C#", 0, true, &items); }, {},
         false, "Al"},
        {"a typed text", [&] { return text("Track"); }, typing("Media"), false, "Media"},
        {"a typed prefix, completed", [&] { return text("Track"); }, typing("Ar"), false, "Artist"},
        {"a prefix in another case", [&] { return text("Track"); }, typing("ar"), false, "artist"},
        {"an item in another case", [&] { return text("Track"); }, typing("album"), false, "album"},
        {"Accept on the default", [&] { return text("Artist"); }, {}, true, "Artist"},
        {"Accept on a typed text", [&] { return text("Track"); }, typing("genre"), true, "genre"},
        {"a number prompt", [&] { return QString::number(InputInt("N", "Rows:", 1, -1, 0, &counts)); }, {}, false,
         "1"},
    };
    for (const Case& c : cases) {
        QString shown;
        onWindow([&](TKMessg* m) {
            if (c.act) c.act(m);
            // Read before the window is answered, so the test can compare what the user saw with
            // what the routine returned.
            shown = m->edtResp->lineEdit()->text();
            if (c.click) QTest::mouseClick(m->btnYes, Qt::LeftButton);
            else QTest::keyClick(m->focusWidget(), Qt::Key_Return);
        });
        EXPECT_EQ(c.run(), c.expected) << c.what;
        EXPECT_EQ(shown, c.expected) << c.what;
    }
}

TEST(KMessgWindow, AKeyReleaseWhosePressWentToAnotherWindowAnswersNothing)
{
    // the Enter or Escape that closed a file dialog on its press, released over the question
    QWidget dialog;
    auto* name = new QLineEdit(&dialog);
    dialog.show();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        bool open = false;
        int result = mrNone;
        onWindow([&](TKMessg* m) {
            m->tmrClose->stop();
            tick(m, 4);   // the first tick only initialises: 27 s left
            // Press and release go to different windows on purpose. The message window sees a
            // release with no press of its own and must not take it as an answer.
            QTest::keyPress(name, key);
            QTest::keyRelease(m->focusWidget(), key);
            open = m->isVisible() && m->ModalResult() == mrNone;
            // nor did it restart the countdown
            tick(m, 27);
            // With 27 s left, 27 ticks end the countdown with mrCancel. Had the release restarted
            // it at 30, 3 s would remain and the result would still be mrNone.
            result = m->ModalResult();
        });
        EXPECT_FALSE(AskYesNo("Q", "Continue?", 30, "", ""));
        EXPECT_TRUE(open) << key;
        EXPECT_EQ(result, mrCancel) << key;
    }
}

TEST(KMessgWindow, AnItemPickedFromTheOpenListWithEnterIsTheAnswer)
{
    TStringList items;
    for (const char* i : {"Album", "Artist", "Track"}) items.Add(i);
    onWindow([](TKMessg* m) {
        ASSERT_TRUE(QTest::qWaitFor([m] { return m->edtResp->hasFocus(); }, 2000));
        m->edtResp->showPopup();
        QAbstractItemView* list = m->edtResp->view();
        // Makes "Track" the current row of the list without choosing it; the Enter press does
        // that. The prompt opened with "Album", so a stale answer would show.
        list->setCurrentIndex(list->model()->index(2, 0));
        // the list, a window of its own, takes the press and closes; the release reaches the box
        QTest::keyPress(list, Qt::Key_Return);
        QTest::keyRelease(m->edtResp, Qt::Key_Return);
    });
    EXPECT_EQ(InputText("Pick", "Table:", "Album", "#C#", 0, false, &items), "Track");
}

TEST(KMessgCountdown, ThirtySecondsCountTickByTick)
{
    // AskYesNo and AskYesNoCancel, driven through the countdown handler.
    for (const bool withCancel : {false, true}) {
        QStringList seen;
        onWindow([&](TKMessg* m) {
            m->tmrClose->stop();
            tick(m, 1);   // the first tick only initialises
            for (int i = 1; i <= 30; ++i) {
                tick(m, 1);
                // Keeps just the first moment the label is visible, with the tick number: after 26
                // of 30 ticks, 4 s are left.
                if (m->lblProgTimeRem->isVisible() && seen.isEmpty())
                    seen << QString::number(i) + ":" + m->lblProgTimeRem->text();
            }
        });
        bool cancelled = false;
        const bool r = withCancel ? AskYesNoCancel("Q", "Drop?", cancelled, 30, "", "")
                                  : AskYesNo("Q", "Drop?", 30, "", "");
        EXPECT_FALSE(r);
        // An expired countdown counts as cancelling in AskYesNoCancel. AskYesNo does not get the
        // flag, so it stays false there.
        EXPECT_EQ(cancelled, withCancel);
        EXPECT_EQ(seen, QStringList({"26:Auto-continue in 4s"})) << withCancel;
    }
}

TEST(KMessgCountdown, UserActivityRestartsAndAnOpenListHolds)
{
    // at20 acts after 20 of 30 ticks, with 10 s left. Five more ticks leave 30 - 5 = 25 if the act
    // restarted the countdown, and 10 - 5 = 5 if it did not.
    struct Case { const char* what; std::function<void(TKMessg*)> at20; int leftAfter25; };
    const Case cases[] = {
        {"key release", [](TKMessg* m) { QTest::keyClick(m, Qt::Key_Shift); }, 25},
        {"mouse move", [](TKMessg* m) {
             QMouseEvent ev(QEvent::MouseMove, QPointF(100, 70), QPointF(100, 70), Qt::NoButton, Qt::NoButton,
                            Qt::NoModifier);
             // The move goes to the text box's viewport, not to the window: the countdown has to
             // notice activity over a child that receives the mouse events itself.
             QApplication::sendEvent(m->redtMessg->viewport(), &ev);
         }, 25},
        {"nothing", [](TKMessg*) {}, 5},
    };
    for (const Case& c : cases) {
        TKMessg* m = CreateMessgForm("H", "M", 30, false, true, false, false, false, false);
        m->tmrClose->stop();
        m->show();
        // One tick to initialise, then 20 that count.
        tick(m, 1 + 20);
        ASSERT_EQ(m->timeLeft(), 10) << c.what;
        c.at20(m);
        tick(m, 5);
        EXPECT_EQ(m->timeLeft(), c.leftAfter25) << c.what;
        delete m;
    }

    TKMessg* m = CreateMessgForm("H", "M", 30, true, false, true, false, false, false);
    m->edtResp->addItems({"a", "b"});
    m->tmrClose->stop();
    m->show();
    tick(m, 1 + 3);
    m->edtResp->showPopup();
    ASSERT_TRUE(m->edtResp->view()->isVisible());
    tick(m, 10);
    // Three ticks left 27 s, and the ten made while the list is open take nothing off.
    EXPECT_EQ(m->timeLeft(), 27);
    m->edtResp->hidePopup();
    tick(m, 2);
    // Closing the list resumes from 27 rather than from 30, so two ticks give 25: the open list
    // pauses the countdown and does not restart it.
    EXPECT_EQ(m->timeLeft(), 25);
    delete m;

    // Seconds 0: no countdown, no label, the window waits.
    m = CreateMessgForm("H", "M", 0, false, true, false, false, false, false);
    m->tmrClose->stop();
    tick(m, 100);
    EXPECT_FALSE(m->lblProgTimeRem->isVisible());
    EXPECT_EQ(m->ModalResult(), mrNone);
    delete m;
}

// The responder supplies the typed text, so no window is involved. Mind the argument order:
// InputInt takes the default and the failure value right after the prompt text, InputFloat one
// place later.
TEST(KMessgNumbers, InputFloatMendsItsAnswer)
{
    struct Case { const char* typed; double expected; };
    // Characters that do not fit a number are dropped, not treated as an error: "12a3" gives 123,
    // and the comma in "1,5" is no decimal point, so it gives 15. An unfinished exponent is cut
    // off, "1e" giving 1. Text without a digit gives the failure value -99, except a lone ".",
    // which is 0.
    const Case cases[] = {
        {"12a3", 123}, {"1,5", 15}, {".", 0}, {" -2.5e3 ", -2500}, {"1e", 1}, {"abc", -99},
        {"", -99}, {"-", -99}, {"CANCEL", -99}, {"7", 7},
    };
    for (const Case& c : cases) {
        ResponderGuard g([&](const MessgPrompt& p) {
            EXPECT_EQ(p.routine, "InputFloat");
            EXPECT_EQ(p.defaultText, "2.5");
            return MessgAnswer::Accept(c.typed);
        });
        EXPECT_DOUBLE_EQ(InputFloat("N", "Number:", 0, 2.5, -99, nullptr), c.expected) << c.typed;
    }
    {
        ResponderGuard g([](const MessgPrompt&) { return MessgAnswer::Accept("-7.9"); });
        // Cut towards zero; rounding down would give -8.
        EXPECT_EQ(InputInt("N", "Count:", 3, -1, 0, nullptr), -7);
    }
    {
        ResponderGuard g([](const MessgPrompt&) { return MessgAnswer::Accept("1e300"); });
        // 1e300 does not fit an int, so the failure value comes back instead of an overflowed
        // number.
        EXPECT_EQ(InputInt("N", "Count:", 3, -1, 0, nullptr), -1);
    }
    {
        ResponderGuard g([](const MessgPrompt& p) {
            EXPECT_EQ(p.defaultText, "3");
            return MessgAnswer::Yes();   // the proposal accepted as it stands
        });
        EXPECT_EQ(InputInt("N", "Count:", 3, -1, 0, nullptr), 3);
    }
}

TEST(KMessgLayout, HeightsFollowTheParts)
{
    struct Case { const char* what; bool cancel, no, edit, buttons; QString msg; int height, box; };
    QString longText;
    for (int i = 0; i < 45; ++i) longText += "line " + QString::number(i) + "\r\n";
    // A one-line question with buttons is 104 + 76 = 180 high. An edit field adds 33 (213), and
    // hiding the buttons takes away 44 (136). The long message grows the box from 32 to its cap of
    // 680, so the window grows by the same 648, to 828.
    const Case cases[] = {
        {"one-line yes/no", false, true, false, true, "Proceed?", 180, 32},
        {"one-line prompt", true, false, true, true, "Name:", 213, 32},
        {"waiting notice", false, false, false, false, "Please wait", 136, 32},
        {"long message", false, true, false, true, longText, 104 + 680 - 32 + 76, 680},
    };
    for (const Case& c : cases) {
        TKMessg* m = CreateMessgForm("H", c.msg, 0, c.cancel, c.no, c.edit, false, false, false);
        // Hiding the buttons after creation must shrink the window too, as the waiting notice's
        // 136 shows.
        m->SetbtnsVisible(c.buttons);
        EXPECT_EQ(m->redtMessg->height(), c.box) << c.what;
        EXPECT_EQ(m->height(), c.height) << c.what;
        EXPECT_EQ(m->width(), 780) << c.what;
        delete m;
    }
}

// A message of a few lines shows every line whole, whatever the font's line height, also where
// a line wraps; only a text past the box's cap scrolls.
TEST(KMessgLayout, AFewLinesShowWholeInTheBox)
{
    QString tenLines, wrapped;
    for (int i = 0; i < 10; ++i) tenLines += (i ? "\n" : "") + QString("Line %1 of the message, gjpqy").arg(i);
    // Three lines of 60, 61 and 62 words, at least 300 characters each, too long for the 780 wide
    // window, so each has to wrap.
    for (int i = 0; i < 3; ++i) wrapped += (i ? "\n" : "") + QString("word ").repeated(60 + i);
    for (const QString& text : {tenLines, wrapped}) {
        TKMessg* m = CreateMessgForm("H", text, 0, false, true, false, false, false, false);
        m->show();
        // Lets pending layout work finish, so that the scroll range read next belongs to the shown
        // window.
        QApplication::processEvents();
        // A maximum of 0 means there is nothing to scroll to, so the whole text is in view.
        EXPECT_EQ(m->redtMessg->verticalScrollBar()->maximum(), 0) << text.left(20).toStdString();
        delete m;
    }
}

TEST(KMessgTexts, NotesAndWarnings)
{
    struct Case { std::function<void()> run; QString header; QString button; QColor back; };
    // A header of spaces is replaced by "Please Note:", but " a " keeps its spaces: blankness is
    // tested without trimming the header. A warning puts its prefix before the given header.
    const Case cases[] = {
        {[] { ShowNote("x", "   "); }, "Please Note:", "Ok", QColor(80, 64, 32)},
        {[] { ShowNote("x", " a "); }, " a ", "Ok", QColor(80, 64, 32)},
        {[] { ShowWarning("Disk full", "Save"); }, "WARNING: Save", "Acknowledge", QColor(255, 216, 208)},
    };
    for (const Case& c : cases) {
        QString header, button;
        QColor back;
        int seconds = 0;
        onWindow([&](TKMessg* m) {
            header = m->lblProgHeader->text();
            button = m->btnYes->text();
            back = pixelAt(m, 20, m->height() / 2);
            seconds = m->timeOrig();
            // Comes last because it answers the window; the values above are read while it is
            // still open.
            m->btnYes->click();
        });
        c.run();
        EXPECT_EQ(header, c.header);
        EXPECT_EQ(button, c.button) << c.header.toStdString();
        EXPECT_EQ(back, c.back) << c.header.toStdString();
        // Notes wait 15 s and warnings 20 s; the button caption tells the two apart.
        EXPECT_EQ(seconds, c.button == "Ok" ? 15 : 20);
    }
}

TEST(KMessgResponder, AnswersWithoutAModalLoop)
{
    QList<MessgPrompt> prompts;
    bool loopRan = false;
    QTimer::singleShot(0, [&] { loopRan = true; });   // would fire inside any modal loop
    {
        ResponderGuard g([&](const MessgPrompt& p) {
            prompts << p;
            if (p.routine == "AskYesNo") return MessgAnswer::Yes();
            // Expire gives the same outcome as a countdown that ran out: the answer is false and
            // cancelled is set.
            if (p.routine == "AskYesNoCancel") return MessgAnswer::Expire();
            return MessgAnswer::Accept("typed answer");
        });
        EXPECT_TRUE(AskYesNo("Drop table", "Drop it?", 30, "", ""));
        bool cancelled = false;
        EXPECT_FALSE(AskYesNoCancel("Save", "Save changes?", cancelled, 30, "Save", ""));
        EXPECT_TRUE(cancelled);
        TStringList items;
        items.Add("one");
        items.Add("two");
        EXPECT_EQ(InputText("Name", "New name:", "old", "#C#", 0, true, &items), "typed answer");
    }
    EXPECT_FALSE(loopRan);
    // An assertion rather than an expectation, because the lines below index into the list.
    ASSERT_EQ(prompts.size(), 3);
    EXPECT_EQ(prompts[0].header, "Drop table");
    EXPECT_EQ(prompts[0].buttons.size(), 2);
    EXPECT_EQ(prompts[0].buttons[0].caption, "Yes");
    EXPECT_EQ(prompts[1].buttons[0].caption, "Save");
    EXPECT_EQ(prompts[1].buttons[2].caption, "Cancel");
    EXPECT_EQ(prompts[2].items, QStringList({"one", "two"}));
    EXPECT_EQ(prompts[2].defaultText, "old");
    EXPECT_EQ(prompts[2].buttons[0].caption, "Accept");
    // Lets the zero timer fire now, while loopRan still exists. Left pending, it would write to a
    // dead local in some later event loop.
    QApplication::processEvents();
}

TEST(KMessgResponderDeathTest, AnUnexpectedAnswerStopsNamingThePrompt)
{
    // The threadsafe style runs the test program anew for each death check, instead of continuing
    // in a bare fork of a process that may have threads. The responders set below live in those
    // child processes, so no guard has to remove them.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // This question has 0 seconds and thus no countdown, so Expire is an answer the real window
    // could not give.
    EXPECT_DEATH(
        {
            setMessgResponder([](const MessgPrompt&) { return MessgAnswer::Expire(); });
            AskYesNo("Drop table", "Drop it for good?", 0, "", "");
        },
        "Drop table.*Drop it for good\\?");
    // AskYesNo offers two buttons and neither is Cancel, so this answer does not fit the prompt,
    // although the question does have a countdown.
    EXPECT_DEATH(
        {
            setMessgResponder([](const MessgPrompt&) { return MessgAnswer::Cancel(); });
            AskYesNo("Overwrite", "Overwrite the file?", 9, "", "");
        },
        "Overwrite.*Overwrite the file\\?");
    EXPECT_DEATH(
        {
            // A test's responder that meets a prompt it did not expect.
            setMessgResponder([](const MessgPrompt& p) -> MessgAnswer {
                // Stops the program with the given reason followed by the routine, header and
                // text, so the failing prompt can be found from the output.
                if (p.routine != "AskYesNo") RejectMessgPrompt(p, "unexpected prompt");
                return MessgAnswer::Yes();
            });
            ShowWarning("Disk full", "Save");
        },
        "unexpected prompt.*ShowWarning.*WARNING: Save.*Disk full");
}

TEST(KMessgNotice, ClosedAndExpiredNoticesFreeThemselves)
{
    QList<MessgPrompt> reported;
    // Notices are reported to the responder but still open a real window, unlike the modal
    // prompts, which it answers in the window's place.
    ResponderGuard g([&](const MessgPrompt& p) {
        reported << p;
        return MessgAnswer::Ok();
    });
    // A QPointer turns null when its window is deleted. The notices delete themselves, so a plain
    // pointer would dangle and could not show that it happened.
    QPointer<TKMessg> wait = ShowNotice("Working", "Please wait", 0, false);
    ASSERT_TRUE(wait);
    EXPECT_TRUE(wait->isVisible());
    EXPECT_EQ(wait->height(), 136);
    wait->closeDisplay();
    // The deletion needs the event loop, so the test waits for it rather than checking right after
    // the close.
    EXPECT_TRUE(QTest::qWaitFor([&] { return wait.isNull(); }, 2000));

    QPointer<TKMessg> note = ShowNotice("Done", "Finished", 2, true);
    ASSERT_TRUE(note);
    note->tmrClose->stop();
    // One tick to initialise and two for the 2 s; the notice hides on the last one, with no modal
    // loop to end.
    tick(note, 1 + 2);
    EXPECT_FALSE(note->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return note.isNull(); }, 2000));

    ASSERT_EQ(reported.size(), 2);
    EXPECT_FALSE(reported[0].modal);
    EXPECT_TRUE(reported[0].buttons.isEmpty());
    // value(0) yields an empty entry if there are no buttons, so a regression fails the comparison
    // instead of crashing.
    EXPECT_EQ(reported[1].buttons.value(0).caption, "Ok");
}

TEST(KMessgDates, PickersKeepTheirOrderAndEarlyValuesMeanNow)
{
    TKMessg* m = CreateMessgForm("H", "Range:", 0, true, false, false, false, true, true);
    // The window has not been shown, so isVisible would be false for its children; isVisibleTo
    // asks whether they would appear along with it.
    EXPECT_TRUE(m->dtpRespDate->isVisibleTo(m));
    EXPECT_TRUE(m->dtpRespTo->isVisibleTo(m));
    // Dates are day counts in which 45292 is 2024-01-01, so the two values lie 9 days apart.
    const double jan1 = 45292, jan10 = 45301;   // 2024-01-01, 2024-01-10
    m->SetuserDate(jan1);
    m->SetuserDateTo(jan10);
    EXPECT_DOUBLE_EQ(m->userDate(), jan1);
    EXPECT_DOUBLE_EQ(m->userDateTo(), jan10);
    // 45301 + 5 = 45306 passes the second date, which is pulled along so that the range never runs
    // backwards.
    m->SetuserDate(jan10 + 5);                 // the first passes the second: the second follows
    EXPECT_DOUBLE_EQ(m->userDateTo(), jan10 + 5);
    m->SetuserDateTo(jan1);                    // the second goes before the first: the first follows
    EXPECT_DOUBLE_EQ(m->userDate(), jan1);
    // In this count 1.5 is noon on 1899-12-31, just under the limit.
    m->SetuserDate(1.5);                       // before 1900: today
    EXPECT_EQ(m->dtpRespDate->date(), QDate::currentDate());
    delete m;
}

TEST(KMessgOwner, PromptsStayInFrontOfTheActiveWindowElseTheFallback)
{
    TForm active, fallback;
    active.SetCaption("active");
    fallback.SetCaption("fallback");
    fallback.Show();
    active.Show();
    active.activateWindow();
    QTRY_VERIFY(QApplication::activeWindow() == &active);
    Application->SetPopupFallback(&fallback);
    auto ownerOf = [](QWidget* w) {
        QWindow* t = w && w->windowHandle() ? w->windowHandle()->transientParent() : nullptr;
        return t ? t->title() : QStringLiteral("<none>");
    };

    QPointer<TKMessg> notice = ShowNotice("Notice", "text", 9, true);
    EXPECT_EQ(ownerOf(notice), "active");
    notice->closeDisplay();
    QTRY_VERIFY(notice.isNull());
    // The owner is looked up when a prompt opens, so the form is made active again after the
    // notice has gone and before the question is asked.
    active.activateWindow();
    QTRY_VERIFY(QApplication::activeWindow() == &active);
    QString questionOwner;
    onWindow([&](TKMessg* m) {
        questionOwner = ownerOf(m);
        m->btnNoClick();
    });
    EXPECT_FALSE(AskYesNo("Question", "text", 30, "", ""));
    EXPECT_EQ(questionOwner, "active");

    active.hide();   // no visible active window: the fallback owns
    QPointer<TKProgress> progress = ShowProgress("Working", false, true, false, false, -1, -1);
    EXPECT_EQ(ownerOf(progress), "fallback");
    // Deleted before the fallback is hidden, so that the progress window plays no part in the last
    // case.
    delete progress.data();
    fallback.hide();   // neither: no owner
    notice = ShowNotice("Notice", "text", 9, true);
    EXPECT_EQ(ownerOf(notice), "<none>");
    notice->closeDisplay();
    // The fallback form is a local; the application must not keep its address beyond this test.
    Application->SetPopupFallback(nullptr);
}
