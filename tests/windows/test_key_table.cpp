// The database window's key tables, virtual-key codes and command texts.
#include "KvdKeyTable.h"
#include "StdToolsSettings.h"

#include <gtest/gtest.h>
#include <QUrl>
#include <QUrlQuery>

namespace {
constexpr Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers CtrlShift = Qt::ControlModifier | Qt::ShiftModifier;
// Qt sets this flag for keys of the numeric pad, and on macOS for the arrow keys as well, so the
// tables must cope with it on keys that are not pad keys.
constexpr Qt::KeyboardModifiers Pad = Qt::KeypadModifier;
}  // namespace

TEST(KeyTable, WindowKeysFromAnyControl)
{
    // A page of -1 goes with each action other than ShowPage, so a caller must look at the action
    // before it uses the page.
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        TKeyAction action;
        int page;
    };
    // Ctrl only has to be among the held modifiers here: Ctrl+Shift+D still shows page 7 and
    // Ctrl+Alt+L still opens the project window. The query editor's table is stricter. A letter
    // without Ctrl gives None, so typing T or Shift+L is not caught by the window.
    const Case cases[] = {
        {Qt::Key_F1, {}, TKeyAction::ContextHelp, -1},
        {Qt::Key_F3, {}, TKeyAction::FindNext, -1},
        {Qt::Key_F5, {}, TKeyAction::RunQuery, -1},
        {Qt::Key_F6, {}, TKeyAction::RunSelected, -1},
        {Qt::Key_F8, {}, TKeyAction::QueryToFile, -1},
        {Qt::Key_Escape, {}, TKeyAction::Swallow, -1},
        {Qt::Key_F, Ctrl, TKeyAction::FindSet, -1},
        {Qt::Key_T, Ctrl, TKeyAction::ShowPage, 0},
        {Qt::Key_R, Ctrl, TKeyAction::ShowPage, 1},
        {Qt::Key_E, Ctrl, TKeyAction::ShowPage, 2},
        {Qt::Key_H, Ctrl, TKeyAction::ShowPage, 3},
        {Qt::Key_P, Ctrl, TKeyAction::ShowPage, 4},
        {Qt::Key_S, Ctrl, TKeyAction::ShowPage, 6},
        {Qt::Key_D, CtrlShift, TKeyAction::ShowPage, 7},   // Ctrl among the held modifiers
        {Qt::Key_L, Ctrl | Qt::AltModifier, TKeyAction::ProjectWindow, -1},
        {Qt::Key_A, Ctrl, TKeyAction::SelectAllQuery, -1},
        {Qt::Key_T, {}, TKeyAction::None, -1},
        {Qt::Key_L, Qt::ShiftModifier, TKeyAction::None, -1},
        {Qt::Key_K, Ctrl, TKeyAction::None, -1},
        {Qt::Key_F2, {}, TKeyAction::None, -1},
    };
    for (const Case& c : cases) {
        const TKeyCmd r = FormKeyAction(c.key, c.mods);
        // The key is printed in hex because Qt's codes for non-character keys are large numbers
        // that are easier to look up in that form.
        EXPECT_EQ(r.Action, c.action) << std::hex << c.key;
        EXPECT_EQ(r.Page, c.page) << std::hex << c.key;
    }
}

TEST(KeyTable, QueryEditorKeys)
{
    // prev and next gate Ctrl+Up and Ctrl+Down alone: Up needs prev, Down needs next, and without
    // its flag the key gives None, not a notice. Ctrl+Left and Ctrl+Right walk the history with
    // both flags false.
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        bool prev, next;
        TKeyAction action;
    };
    // Three outcomes are easy to mix up. None leaves the key without any action of this table,
    // KeyNotice answers a Ctrl key it has no use for, and WordFinder is the answer for the rows
    // without Ctrl or with a second modifier that matches no comment key. Ctrl+T gives KeyNotice
    // here although FormKeyAction maps the same key to page 0, so the two tables are not
    // interchangeable.
    const Case cases[] = {
        {Qt::Key_Up, Ctrl, true, false, TKeyAction::HistPrev},
        {Qt::Key_Up, Ctrl, false, true, TKeyAction::None},
        {Qt::Key_Down, Ctrl, false, true, TKeyAction::HistNext},
        {Qt::Key_Down, Ctrl, true, false, TKeyAction::None},
        {Qt::Key_Up, Ctrl | Pad, true, true, TKeyAction::HistPrev},   // the keypad flag never counts
        {Qt::Key_Left, Ctrl, false, false, TKeyAction::HistPrev},
        {Qt::Key_Right, Ctrl, false, false, TKeyAction::HistNext},
        {Qt::Key_K, Ctrl, false, false, TKeyAction::CalcValue},
        {Qt::Key_BracketLeft, Ctrl, false, false, TKeyAction::CalcValue},
        {Qt::Key_BracketRight, Ctrl, false, false, TKeyAction::CalcValue},
        {Qt::Key_Minus, Ctrl, false, false, TKeyAction::AddLineComment},
        {Qt::Key_Minus, Ctrl | Pad, false, false, TKeyAction::AddLineComment},
        {Qt::Key_Slash, Ctrl, false, false, TKeyAction::AddBlockComment},
        {Qt::Key_8, Ctrl, false, false, TKeyAction::AddBlockComment},
        {Qt::Key_Asterisk, Ctrl | Pad, false, false, TKeyAction::AddBlockComment},
        {Qt::Key_Slash, Ctrl | Pad, false, false, TKeyAction::AddBlockComment},
        // with Shift the same keys may arrive as their shifted symbols
        {Qt::Key_Minus, CtrlShift, false, false, TKeyAction::RemoveLineComment},
        {Qt::Key_Underscore, CtrlShift, false, false, TKeyAction::RemoveLineComment},
        {Qt::Key_Asterisk, CtrlShift, false, false, TKeyAction::RemoveBlockComment},
        {Qt::Key_Question, CtrlShift, false, false, TKeyAction::RemoveBlockComment},
        {Qt::Key_8, CtrlShift, false, false, TKeyAction::RemoveBlockComment},
        // the editor's own keys get no notice, others do
        {Qt::Key_A, Ctrl, false, false, TKeyAction::None},
        {Qt::Key_C, Ctrl, false, false, TKeyAction::None},
        {Qt::Key_V, Ctrl, false, false, TKeyAction::None},
        {Qt::Key_X, Ctrl, false, false, TKeyAction::None},
        {Qt::Key_Z, Ctrl, false, false, TKeyAction::None},
        {Qt::Key_Y, Ctrl, false, false, TKeyAction::None},
        {Qt::Key_Space, Ctrl, false, false, TKeyAction::None},
        {Qt::Key_Home, Ctrl, false, false, TKeyAction::None},
        {Qt::Key_End, Ctrl, false, false, TKeyAction::None},
        {Qt::Key_T, Ctrl, false, false, TKeyAction::KeyNotice},
        {Qt::Key_J, Ctrl, false, false, TKeyAction::KeyNotice},
        // "Ctrl alone": with Alt or Meta it is no Ctrl key
        {Qt::Key_Minus, Ctrl | Qt::AltModifier, false, false, TKeyAction::WordFinder},
        {Qt::Key_C, Ctrl | Qt::MetaModifier, false, false, TKeyAction::WordFinder},
        {Qt::Key_X, CtrlShift, false, false, TKeyAction::WordFinder},
        {Qt::Key_A, {}, false, false, TKeyAction::WordFinder},
        {Qt::Key_Left, {}, false, false, TKeyAction::WordFinder},
        // a modifier key let go on its own
        {Qt::Key_Control, Ctrl, false, false, TKeyAction::None},
        {Qt::Key_Shift, Ctrl, false, false, TKeyAction::None},
    };
    // The modifiers are part of the message because the same key stands in several rows with
    // different ones, such as Minus with Ctrl, with Ctrl and Pad, and with Ctrl and Shift.
    for (const Case& c : cases)
        EXPECT_EQ(QueryEditorKeyAction(c.key, c.mods, c.prev, c.next), c.action) << std::hex << c.key << " " << c.mods;
}

// This table takes no history flags. Ctrl+Up and Ctrl+K, which the query editor acts on, must give
// None here, and unused Ctrl keys give no KeyNotice either.
TEST(KeyTable, HistoryPageHasOnlyTheCommentKeys)
{
    EXPECT_EQ(HistoryPageKeyAction(Qt::Key_Minus, Ctrl), TKeyAction::AddLineComment);
    EXPECT_EQ(HistoryPageKeyAction(Qt::Key_Slash, Ctrl | Pad), TKeyAction::AddBlockComment);
    EXPECT_EQ(HistoryPageKeyAction(Qt::Key_Underscore, CtrlShift), TKeyAction::RemoveLineComment);
    // Shift+Slash may arrive as Slash or as Question depending on how the platform reports it; the
    // query editor's cases cover the second form, this line the first.
    EXPECT_EQ(HistoryPageKeyAction(Qt::Key_Slash, CtrlShift), TKeyAction::RemoveBlockComment);
    for (int k : {Qt::Key_Up, Qt::Key_K, Qt::Key_C, Qt::Key_3})
        EXPECT_EQ(HistoryPageKeyAction(k, Ctrl), TKeyAction::None) << std::hex << k;
    // Without Ctrl a minus is plain typing. The answer is None, where the query editor would pass
    // a plain key to its word finder.
    EXPECT_EQ(HistoryPageKeyAction(Qt::Key_Minus, {}), TKeyAction::None);
}

TEST(KeyTable, VirtualKeyCodesAndTheNoticeText)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        int code;
    };
    // The codes are the virtual-key codes of Windows, which name a physical key rather than a
    // character. Letters and digits equal their ASCII codes, and a shifted symbol maps to the key
    // that carries it on a US keyboard: Underscore gives 0xBD like Minus, Asterisk gives 0x38 like
    // 8. The pad flag picks the other code where one exists, so Minus becomes 0x6D and 5 becomes
    // 0x65, while Left stays 0x25. A modifier on its own and an unknown key give -1.
    const Case cases[] = {
        {Qt::Key_A, {}, 0x41},         {Qt::Key_Z, {}, 0x5A},          {Qt::Key_0, {}, 0x30},
        {Qt::Key_9, {}, 0x39},         {Qt::Key_Up, {}, 0x26},         {Qt::Key_Down, {}, 0x28},
        {Qt::Key_Left, Pad, 0x25},     {Qt::Key_F1, {}, 0x70},         {Qt::Key_F12, {}, 0x7B},
        {Qt::Key_Backspace, {}, 0x08}, {Qt::Key_Return, {}, 0x0D},     {Qt::Key_Escape, {}, 0x1B},
        {Qt::Key_Space, {}, 0x20},     {Qt::Key_PageUp, {}, 0x21},     {Qt::Key_Home, {}, 0x24},
        {Qt::Key_Insert, {}, 0x2D},    {Qt::Key_Delete, {}, 0x2E},     {Qt::Key_5, Pad, 0x65},
        {Qt::Key_Asterisk, Pad, 0x6A}, {Qt::Key_Plus, Pad, 0x6B},      {Qt::Key_Minus, Pad, 0x6D},
        {Qt::Key_Period, Pad, 0x6E},   {Qt::Key_Slash, Pad, 0x6F},     {Qt::Key_Minus, {}, 0xBD},
        {Qt::Key_Underscore, {}, 0xBD}, {Qt::Key_Slash, {}, 0xBF},     {Qt::Key_Asterisk, {}, 0x38},
        {Qt::Key_BracketLeft, {}, 0xDB}, {Qt::Key_BracketRight, {}, 0xDD}, {Qt::Key_Semicolon, {}, 0xBA},
        {Qt::Key_Apostrophe, {}, 0xDE}, {Qt::Key_Control, Ctrl, -1},   {Qt::Key_unknown, {}, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(VirtualKeyCode(c.key, c.mods), c.code) << std::hex << c.key;
    // The code appears first in hex with at least two upper-case digits, then in decimal without
    // padding: 0x08 becomes "0x08 - 8".
    EXPECT_EQ(KeyNoticeText(0x26), "Key: 0x26 - 38");
    EXPECT_EQ(KeyNoticeText(0x43), "Key: 0x43 - 67");
    EXPECT_EQ(KeyNoticeText(0xBD), "Key: 0xBD - 189");
    EXPECT_EQ(KeyNoticeText(0x08), "Key: 0x08 - 8");
}

TEST(KeyTable, EditorKeysTakenCoverTheTables)
{
    // every Ctrl key a table acts on is taken from the editor that sees it, Ctrl+A (select all) is left
    const QList<int> query = EditorKeysTaken(true);
    // False asks for the list of the History page and true for that of the query editor. Each
    // entry is one int holding the modifier bits and the key together, so a lookup must combine
    // them in the same way.
    const QList<int> hist = EditorKeysTaken(false);
    for (int k : {Qt::Key_T, Qt::Key_L, Qt::Key_D, Qt::Key_BracketLeft, Qt::Key_BracketRight, Qt::Key_Slash,
                  Qt::Key_Minus, Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right, Qt::Key_K})
        EXPECT_TRUE(query.contains(int(Ctrl) | k)) << std::hex << k;
    // The Shift forms have to be listed separately: an entry for Ctrl+Minus does not match
    // Ctrl+Shift+Minus, because the modifier bits are part of the number compared.
    for (int k : {Qt::Key_T, Qt::Key_L, Qt::Key_Minus, Qt::Key_Slash})
        EXPECT_TRUE(hist.contains(int(CtrlShift) | k)) << std::hex << k;
    EXPECT_FALSE(query.contains(int(Ctrl) | Qt::Key_A));
    // Copy has to stay with the editor: the key tables answer None for it, so taking it away would
    // leave Ctrl+C doing nothing.
    EXPECT_FALSE(query.contains(int(Ctrl) | Qt::Key_C));
    // the History page keeps its word moves
    EXPECT_FALSE(hist.contains(int(Ctrl) | Qt::Key_Left));
}

TEST(KeyTable, BalloonLeftEdge)
{
    // The second argument is the balloon's width and the third its alignment: 0 starts at the
    // anchor, 1 centres on it, giving 100 - 235 = -135, and 2 ends there, giving -370. An unknown
    // alignment such as 5 acts like 0. Negative results come back as they are, so keeping the
    // balloon on the screen is not done here.
    const int w = 470;
    EXPECT_EQ(HelpBalloonLeft(100, w, 0), 100);
    EXPECT_EQ(HelpBalloonLeft(100, w, 1), 100 - w / 2);
    EXPECT_EQ(HelpBalloonLeft(100, w, 2), 100 - w);
    EXPECT_EQ(HelpBalloonLeft(100, w, 5), 100);
}

TEST(KeyTable, NewScriptTexts)
{
    // The text uses CRLF throughout and quotes both catalogue names.
    const QString tail = "\r\n\r\nSELECT * FROM \"sqlite_master\"\r\nUNION ALL\r\nSELECT * FROM \"sqlite_temp_master\"\r\n;";
    // The two forms differ by one space after the dashes, and the date is put in exactly as it is
    // passed, without any parsing.
    EXPECT_EQ(NewScriptText("05/03/2024", false), " --  New Script - 05/03/2024" + tail);
    EXPECT_EQ(NewScriptText("05/03/2024", true), " -- New Script - 05/03/2024" + tail);
}

TEST(KeyTable, HelpLinksComeFromTheSettings)
{
    // the test run starts without settings
    THelpLinks l = HelpLinks();
    // These are the answers for keys that were never set. They differ from keys set to an empty
    // text, which the end of this test covers, so the order of the steps matters.
    EXPECT_EQ(l.SQLiteHome, "https://www.sqlite.org/");
    EXPECT_EQ(l.SQLLanguage, "https://www.sqlite.org/lang.html");
    EXPECT_EQ(l.Tutorial, "");
    EXPECT_EQ(l.BugReport, "");
    // The caption drops both the scheme and the closing slash.
    EXPECT_EQ(LinkCaption(l.SQLiteHome), "www.sqlite.org");

    // The spaces around the address must be trimmed, and it has no closing slash, unlike the
    // default. The language page is joined with exactly one slash in both cases.
    ConfigSetStr("SQLiteDocBaseURL", " https://docs.example.org/sqlite ");
    ConfigSetStr("SupportMailAddress", "help@example.org");
    // The struct is a snapshot of the settings, so it has to be fetched again after they change.
    l = HelpLinks();
    EXPECT_EQ(l.SQLLanguage, "https://docs.example.org/sqlite/lang.html");
    // Strict parsing rejects characters that should have been escaped, so a subject or body put in
    // with raw spaces or line breaks would fail here instead of being repaired quietly.
    const QUrl mail(l.BugReport, QUrl::StrictMode);
    ASSERT_TRUE(mail.isValid()) << l.BugReport.toStdString();
    EXPECT_EQ(mail.scheme(), "mailto");
    EXPECT_EQ(mail.path(), "help@example.org");
    EXPECT_EQ(QUrlQuery(mail).queryItemValue("subject", QUrl::FullyDecoded), "Lodestaff Bug Report");
    EXPECT_EQ(QUrlQuery(mail).queryItemValue("body", QUrl::FullyDecoded),
              "\n\r(Please explain as thorough as possible and include screenshots where relevant)");
    // Without a support address there is no mail link at all, rather than one with an empty
    // recipient.
    ConfigSetStr("SupportMailAddress", "");
    EXPECT_EQ(HelpLinks().BugReport, "");
    ConfigSetStr("SQLiteDocBaseURL", "");
    EXPECT_EQ(HelpLinks().SQLLanguage, "");   // an empty address disables both SQLite items
    // The store outlives this test, so the default address is put back for tests that run later in
    // the same process.
    ConfigSetStr("SQLiteDocBaseURL", "https://www.sqlite.org/");
}
