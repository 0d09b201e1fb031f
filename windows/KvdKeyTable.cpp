/*
 * Translates Qt keys and modifiers into window commands and Windows virtual-key codes, and builds
 * the new script's text and the Help menu's addresses. The functions keep no state between calls;
 * HelpLinks alone reads the settings. The action functions decide what a key release does, while
 * EditorKeysTaken lists combinations that an editor must leave to them, so a command key added to
 * a switch has to be considered there as well.
 */
#include "KvdKeyTable.h"

#include "StdToolsSettings.h"

#include <QUrl>

namespace {
// The keypad flag is left out, so Ctrl with the keypad's minus still compares equal to Ctrl alone.
constexpr Qt::KeyboardModifiers HeldMask = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier;

Qt::KeyboardModifiers held(Qt::KeyboardModifiers Shift)
{
    return Shift & HeldMask;
}

bool ctrlAlone(Qt::KeyboardModifiers Shift)
{
    return held(Shift) == Qt::ControlModifier;
}

bool ctrlShift(Qt::KeyboardModifiers Shift)
{
    return held(Shift) == (Qt::ControlModifier | Qt::ShiftModifier);
}

// The comment keys, with or without Shift, main keyboard or keypad.
bool isLineCommentKey(int Key)
{
    // Shift can change the key that Qt reports, minus turning into underscore on many layouts, so
    // both codes stand for the one physical key.
    return Key == Qt::Key_Minus || Key == Qt::Key_Underscore;
}

bool isBlockCommentKey(int Key)
{
    return Key == Qt::Key_8 || Key == Qt::Key_Asterisk || Key == Qt::Key_Slash || Key == Qt::Key_Question;
}

// Returns None when the key is no comment key of these modifiers.
TKeyAction commentAction(int Key, Qt::KeyboardModifiers Shift)
{
    // Ctrl adds a comment and Ctrl+Shift removes it; a further Alt or Meta matches neither test
    // and gives None. Ctrl+Shift with the minus key, arriving as Key_Underscore, gives
    // RemoveLineComment.
    const bool add = ctrlAlone(Shift);
    if (!add && !ctrlShift(Shift)) return TKeyAction::None;
    if (isLineCommentKey(Key)) return add ? TKeyAction::AddLineComment : TKeyAction::RemoveLineComment;
    if (isBlockCommentKey(Key)) return add ? TKeyAction::AddBlockComment : TKeyAction::RemoveBlockComment;
    return TKeyAction::None;
}

bool isModifierKey(int Key)
{
    switch (Key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

struct TVKey {
    int Key;
    int Code;
};

// Keys off the keypad; letters and digits are their own codes.
constexpr TVKey MainKeys[] = {
    {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09}, {Qt::Key_Backtab, 0x09}, {Qt::Key_Clear, 0x0C},
    {Qt::Key_Return, 0x0D}, {Qt::Key_Enter, 0x0D}, {Qt::Key_Pause, 0x13}, {Qt::Key_CapsLock, 0x14},
    {Qt::Key_Escape, 0x1B}, {Qt::Key_Space, 0x20}, {Qt::Key_PageUp, 0x21}, {Qt::Key_PageDown, 0x22},
    {Qt::Key_End, 0x23}, {Qt::Key_Home, 0x24}, {Qt::Key_Left, 0x25}, {Qt::Key_Up, 0x26}, {Qt::Key_Right, 0x27},
    {Qt::Key_Down, 0x28}, {Qt::Key_Print, 0x2C}, {Qt::Key_Insert, 0x2D}, {Qt::Key_Delete, 0x2E},
    {Qt::Key_Help, 0x2F}, {Qt::Key_Menu, 0x5D}, {Qt::Key_NumLock, 0x90}, {Qt::Key_ScrollLock, 0x91},
    // shifted digits
    {Qt::Key_ParenRight, 0x30}, {Qt::Key_Exclam, 0x31}, {Qt::Key_At, 0x32}, {Qt::Key_NumberSign, 0x33},
    {Qt::Key_Dollar, 0x34}, {Qt::Key_Percent, 0x35}, {Qt::Key_AsciiCircum, 0x36}, {Qt::Key_Ampersand, 0x37},
    {Qt::Key_Asterisk, 0x38}, {Qt::Key_ParenLeft, 0x39},
    // punctuation, plain and shifted
    {Qt::Key_Semicolon, 0xBA}, {Qt::Key_Colon, 0xBA}, {Qt::Key_Equal, 0xBB}, {Qt::Key_Plus, 0xBB},
    {Qt::Key_Comma, 0xBC}, {Qt::Key_Less, 0xBC}, {Qt::Key_Minus, 0xBD}, {Qt::Key_Underscore, 0xBD},
    {Qt::Key_Period, 0xBE}, {Qt::Key_Greater, 0xBE}, {Qt::Key_Slash, 0xBF}, {Qt::Key_Question, 0xBF},
    {Qt::Key_QuoteLeft, 0xC0}, {Qt::Key_AsciiTilde, 0xC0}, {Qt::Key_BracketLeft, 0xDB}, {Qt::Key_BraceLeft, 0xDB},
    {Qt::Key_Backslash, 0xDC}, {Qt::Key_Bar, 0xDC}, {Qt::Key_BracketRight, 0xDD}, {Qt::Key_BraceRight, 0xDD},
    {Qt::Key_Apostrophe, 0xDE}, {Qt::Key_QuoteDbl, 0xDE},
};

// The keypad's own codes; its other keys (arrows, Home ... with Num Lock off) are the main ones.
constexpr TVKey KeypadKeys[] = {
    {Qt::Key_Asterisk, 0x6A}, {Qt::Key_Plus, 0x6B}, {Qt::Key_Minus, 0x6D}, {Qt::Key_Period, 0x6E},
    {Qt::Key_Comma, 0x6E},    {Qt::Key_Slash, 0x6F}, {Qt::Key_Enter, 0x0D},
};

template <size_t N>
int lookUp(const TVKey (&Table)[N], int Key)
{
    for (const TVKey& k : Table)
        if (k.Key == Key) return k.Code;
    // No code in the tables is negative, so -1 can stand for "not found", and VirtualKeyCode
    // passes it on as its own answer.
    return -1;
}

QString setting(const char* Key, const QString& Default)
{
    // A setting made of blanks comes out empty, which HelpLinks treats as not set.
    return ConfigGetStr(QString::fromLatin1(Key), Default).trimmed();
}
}  // namespace

TKeyCmd FormKeyAction(int Key, Qt::KeyboardModifiers Shift)
{
    // These keys are matched before the modifiers are looked at, so Shift+F5 runs the query just
    // as F5 does.
    switch (Key) {
    case Qt::Key_F1: return {TKeyAction::ContextHelp};
    case Qt::Key_F3: return {TKeyAction::FindNext};
    case Qt::Key_F5: return {TKeyAction::RunQuery};
    case Qt::Key_F6: return {TKeyAction::RunSelected};
    case Qt::Key_F8: return {TKeyAction::QueryToFile};
    case Qt::Key_Escape: return {TKeyAction::Swallow};
    default: break;
    }
    // This is a bit test, unlike ctrlAlone: Ctrl+Shift+F also opens the find, which is why
    // EditorKeysTaken lists both forms.
    if (!(Shift & Qt::ControlModifier)) return {};
    switch (Key) {
    case Qt::Key_F: return {TKeyAction::FindSet};
    case Qt::Key_T: return {TKeyAction::ShowPage, 0};
    case Qt::Key_R: return {TKeyAction::ShowPage, 1};
    case Qt::Key_E: return {TKeyAction::ShowPage, 2};
    case Qt::Key_H: return {TKeyAction::ShowPage, 3};
    case Qt::Key_P: return {TKeyAction::ShowPage, 4};
    // The page numbers skip 5, which no key reaches from here.
    case Qt::Key_S: return {TKeyAction::ShowPage, 6};
    case Qt::Key_D: return {TKeyAction::ShowPage, 7};
    case Qt::Key_L: return {TKeyAction::ProjectWindow};
    case Qt::Key_A: return {TKeyAction::SelectAllQuery};
    default: return {};
    }
}

TKeyAction QueryEditorKeyAction(int Key, Qt::KeyboardModifiers Shift, bool PrevShown, bool NextShown)
{
    // Letting go of Ctrl or Shift is a key release too; without this line it could fall through to
    // WordFinder.
    if (isModifierKey(Key)) return TKeyAction::None;
    // Has to come before the ctrlAlone test, which would turn every Ctrl+Shift comment key into
    // WordFinder.
    if (const TKeyAction c = commentAction(Key, Shift); c != TKeyAction::None) return c;
    // Plain typing ends here, and so does any combination with Shift, Alt or Meta that is no
    // comment key.
    if (!ctrlAlone(Shift)) return TKeyAction::WordFinder;
    switch (Key) {
    // Up and Down depend on the history buttons showing; Left and Right step through the history
    // regardless.
    case Qt::Key_Up: return PrevShown ? TKeyAction::HistPrev : TKeyAction::None;
    case Qt::Key_Down: return NextShown ? TKeyAction::HistNext : TKeyAction::None;
    case Qt::Key_Left: return TKeyAction::HistPrev;
    case Qt::Key_Right: return TKeyAction::HistNext;
    case Qt::Key_K:
    case Qt::Key_BracketLeft:
    case Qt::Key_BracketRight: return TKeyAction::CalcValue;
    // the editor's own keys get no notice
    case Qt::Key_A:
    case Qt::Key_C:
    case Qt::Key_V:
    case Qt::Key_X:
    case Qt::Key_Z:
    case Qt::Key_Y:
    case Qt::Key_Space:
    case Qt::Key_Home:
    case Qt::Key_End: return TKeyAction::None;
    default: return TKeyAction::KeyNotice;
    }
}

TKeyAction HistoryPageKeyAction(int Key, Qt::KeyboardModifiers Shift)
{
    return commentAction(Key, Shift);
}

int VirtualKeyCode(int Key, Qt::KeyboardModifiers Shift)
{
    if (isModifierKey(Key)) return -1;
    // The keypad is tried first because its keys share Qt codes with the main ones: 7 gives 0x67
    // here but 0x37 below. A keypad key without a code of its own, such as Home, falls through and
    // gets 0x24.
    if (Shift & Qt::KeypadModifier) {
        if (Key >= Qt::Key_0 && Key <= Qt::Key_9) return 0x60 + (Key - Qt::Key_0);
        if (const int c = lookUp(KeypadKeys, Key); c >= 0) return c;
    }
    // Qt's values for these keys equal the virtual-key codes, so Key_C is returned as 0x43.
    if ((Key >= Qt::Key_A && Key <= Qt::Key_Z) || (Key >= Qt::Key_0 && Key <= Qt::Key_9)) return Key;
    // Relies on the function keys being consecutive in both numberings: F5 is 0x70 + 4 = 0x74.
    if (Key >= Qt::Key_F1 && Key <= Qt::Key_F24) return 0x70 + (Key - Qt::Key_F1);
    return lookUp(MainKeys, Key);
}

QString KeyNoticeText(int VirtualKey)
{
    // Upper-casing and padding touch the hex digits alone, so the "0x" stays lower case: 9 gives
    // "Key: 0x09 - 9" and 186 gives "Key: 0xBA - 186".
    return QStringLiteral("Key: 0x") + QString::number(VirtualKey, 16).toUpper().rightJustified(2, u'0') +
           QStringLiteral(" - ") + QString::number(VirtualKey);
}

QList<int> EditorKeysTaken(bool QueryEditor)
{
    // Held as int so that a modifier and a key combine into one plain number, the form the
    // returned list carries.
    const int ctrl = Qt::ControlModifier;
    const int shift = Qt::ShiftModifier;
    QList<int> keys;
    // the window's pages, find and project window, with or without Shift
    for (int k : {Qt::Key_F, Qt::Key_T, Qt::Key_R, Qt::Key_E, Qt::Key_H, Qt::Key_P, Qt::Key_S, Qt::Key_D, Qt::Key_L})
        keys << (ctrl | k) << (ctrl | shift | k);
    // the comment keys (an editor binds the keypad's keys as the main ones)
    for (int k : {Qt::Key_Minus, Qt::Key_Underscore, Qt::Key_8, Qt::Key_Asterisk, Qt::Key_Slash, Qt::Key_Question})
        keys << (ctrl | k) << (ctrl | shift | k);
    // Listed without Shift, since QueryEditorKeyAction answers these with Ctrl alone; on the
    // History page they stay with the editor.
    if (QueryEditor)
        for (int k : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right, Qt::Key_K, Qt::Key_BracketLeft,
                      Qt::Key_BracketRight})
            keys << (ctrl | k);
    return keys;
}

int HelpBalloonLeft(int X, int Width, int Align)
{
    // The halving drops the remainder: X 300 and Width 101 give 250. An Align other than 1 or 2
    // leaves the edge at X.
    if (Align == 1) return X - Width / 2;
    if (Align == 2) return X - Width;
    return X;
}

QString NewScriptText(const QString& Today, bool Pasted)
{
    const QString crlf = QStringLiteral("\r\n");
    // Lines are joined with CR LF on every platform, and the closing ";" has no line end after it.
    return (Pasted ? QStringLiteral(" -- New Script - ") : QStringLiteral(" --  New Script - ")) + Today + crlf +
           crlf + QStringLiteral("SELECT * FROM \"sqlite_master\"") + crlf + QStringLiteral("UNION ALL") + crlf +
           QStringLiteral("SELECT * FROM \"sqlite_temp_master\"") + crlf + QStringLiteral(";");
}

THelpLinks HelpLinks()
{
    THelpLinks l;
    l.SQLiteHome = setting("SQLiteDocBaseURL", QStringLiteral("https://www.sqlite.org/"));
    // An empty base address leaves all the page addresses empty as well, which disables their menu
    // items. SQLiteHome keeps the form it was set in, while DocBase gains a final slash if it
    // lacks one, so that page names can simply be appended.
    if (!l.SQLiteHome.isEmpty()) {
        l.DocBase = l.SQLiteHome.endsWith(u'/') ? l.SQLiteHome : l.SQLiteHome + u'/';
        l.SQLLanguage = l.DocBase + QStringLiteral("lang.html");
        l.OnlineDocs = l.DocBase + QStringLiteral("docs.html");
        l.CoreFuncs = l.DocBase + QStringLiteral("lang_corefunc.html");
        l.DateFuncs = l.DocBase + QStringLiteral("lang_datefunc.html");
        l.AggrFuncs = l.DocBase + QStringLiteral("lang_aggfunc.html");
    }
    l.MakerWeb = setting("MakerWebURL", QString());
    l.Tutorial = setting("SQLTutorialURL", QString());
    const QString mail = setting("SupportMailAddress", QString());
    // Without this test a missing address would still yield a non-empty "mailto:" link, and the
    // menu item would stay enabled. Subject and body are already percent-encoded.
    if (!mail.isEmpty())
        l.BugReport = QStringLiteral("mailto:") + mail +
                      QStringLiteral("?subject=Lodestaff%20Bug%20Report&body=%0A%0D(Please%20explain%20as%20thorough"
                                     "%20as%20possible%20and%20include%20screenshots%20where%20relevant)");
    return l;
}

QString LinkCaption(const QString& Address)
{
    const QString host = QUrl(Address).host();
    // An address with no host part, such as a mail link, is shown whole, so the caption is empty
    // only for an empty address.
    return host.isEmpty() ? Address : host;
}
