#pragma once
// The database window's keys: what a key release does in the window, in the query editor and
// on the History page, and the Windows virtual-key code the "Key..." notice shows.
#include <QList>
#include <QString>
#include <Qt>

enum class TKeyAction {
    None,
    // the window, whatever control has the focus
    ContextHelp,
    FindNext,
    FindSet,
    RunQuery,
    RunSelected,
    QueryToFile,
    ShowPage,
    ProjectWindow,
    SelectAllQuery,
    Swallow,
    // the query editor and the History page
    HistPrev,
    HistNext,
    CalcValue,
    AddLineComment,
    AddBlockComment,
    RemoveLineComment,
    RemoveBlockComment,
    KeyNotice,
    WordFinder,
};

struct TKeyCmd {
    TKeyAction Action = TKeyAction::None;
    int Page = -1;   // ShowPage: the page index (0 "Table Structure" ... 7 "Documentation")
};

// A key release anywhere in the window. Ctrl counts when it is among the held modifiers.
TKeyCmd FormKeyAction(int Key, Qt::KeyboardModifiers Shift);
// A key release in the query editor; PrevShown/NextShown: the history buttons are showing.
// "Ctrl alone" is Control without Shift, Alt or Meta; the keypad flag never counts.
TKeyAction QueryEditorKeyAction(int Key, Qt::KeyboardModifiers Shift, bool PrevShown, bool NextShown);
// A key release on the History page: its comment keys only.
TKeyAction HistoryPageKeyAction(int Key, Qt::KeyboardModifiers Shift);

// The Windows virtual-key code of a Qt key (the keypad flag of Shift picks the keypad's codes);
// -1 for a key without one and for the modifier keys themselves.
int VirtualKeyCode(int Key, Qt::KeyboardModifiers Shift);
// "Key: 0x43 - 67".
QString KeyNoticeText(int VirtualKey);

// The key combinations (Qt key | modifiers) that mean a command of the window in an editor of it,
// so the editor's own bindings must not take them: the query editor's or the History page's.
QList<int> EditorKeysTaken(bool QueryEditor);

// The left edge of a help balloon of width Width placed at X: Align 1 centres, 2 ends at X.
int HelpBalloonLeft(int X, int Width, int Align);

// The text of a new script; Pasted: made for an empty clipboard (one blank before "New").
QString NewScriptText(const QString& Today, bool Pasted);

// The Help menu's addresses, from the global settings (an empty one disables its item).
struct THelpLinks {
    QString SQLiteHome;    // SQLiteDocBaseURL, default https://www.sqlite.org/
    QString SQLLanguage;   // its lang.html
    QString Tutorial;      // SQLTutorialURL
    QString BugReport;     // a mail link to SupportMailAddress
    QString DocBase;       // SQLiteHome ending in "/", the base of its pages
    QString OnlineDocs;    // its docs.html
    QString CoreFuncs;     // its lang_corefunc.html
    QString DateFuncs;     // its lang_datefunc.html
    QString AggrFuncs;     // its lang_aggfunc.html
    QString MakerWeb;      // MakerWebURL
};
THelpLinks HelpLinks();
// The host of an address, for a menu caption ("www.sqlite.org").
QString LinkCaption(const QString& Address);
