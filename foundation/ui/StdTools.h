#pragma once
// General utilities of the program: the logic headers of StdTools, and its shell,
// clipboard, run-time menus, painting and window placement.
#include "StdToolsText.h"
#include "StdToolsCSV.h"
#include "StdToolsLists.h"
#include "StdToolsGrid.h"
#include "StdToolsSettings.h"
#include "StdToolsFiles.h"
#include "TStringList.h"
#include "SysUtils.h"
#include "TTimer.h"
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <type_traits>

// ---- Window placement -------------------------------------------------------
class QWidget;

void SaveFormPlacement(TStringList& List, const QString& Key, QWidget* Form);
void RestoreFormPlacement(TStringList& List, const QString& Key, QWidget* Form, bool KeepSize);
void ConfigSaveForm(const QString& Key, QWidget* Form);
void ConfigRestoreForm(const QString& Key, QWidget* Form, bool KeepSize);

void CopyGridToClipboard(TStringGrid* Grid, const QString& Separator);

// ---- Shell, clipboard, run-time menus and timers ---------------------------
class QPainter;
class QObject;
class TMenuItem;

void DrawGradient(QPainter* Canvas, const QRect& Rect, int FromColor, int ToColor, int Direction);

TMenuItem* NewMenuItem(QObject* Owner, const QString& Caption, int Tag, TNotifyEvent OnClick,
                       const QString& Hint, bool Default, int ImageIndex);

bool ConfirmYesNoCancel(const QString& Msg, bool& Cancelled);
bool ConfirmYesNoCancel(const QString& Msg);

// Title: the dialog's caption, BrowseTitleStr when empty.
QString BrowseForFile(const QString& InitialFile, const QString& Exts, const QString& Names,
                      const QString& DefaultExt, bool MultiSelect, bool AddAllFiles, bool ShowHidden,
                      const QString& Title = QString());
// The dialog filter of BrowseForFile ("Desc|ext|Desc|ext") and its Qt form ("Desc (ext);;...").
QString BrowseFilterStr(const QString& Exts, const QString& Names, bool AddAllFiles);
QString FilterToQtFilter(const QString& Filter);
// The dialog title: the application title + " - Save File As..." or " - Open File...".
QString BrowseTitleStr(bool SaveDialog);

// A parameterless method of an object, held weakly: once the object is gone it is not called.
struct TObjProcedure {
    TObjProcedure() = default;
    TObjProcedure(QObject* Obj, std::function<void()> Proc) : Obj(Obj), Proc(std::move(Proc)), Bound(Obj != nullptr) {}
    template <class T, class M, class = std::enable_if_t<std::is_base_of_v<QObject, T> && std::is_base_of_v<M, T>>>
    TObjProcedure(T* Obj, void (M::*Method)()) : Obj(Obj), Proc([Obj, Method] { (Obj->*Method)(); }), Bound(Obj != nullptr) {}
    bool Assigned() const { return bool(Proc) && (!Bound || !Obj.isNull()); }
    bool ObjectGone() const { return Bound && Obj.isNull(); }
    void operator()() const { if (Assigned()) Proc(); }
    QPointer<QObject> Obj;
    std::function<void()> Proc;
    bool Bound = false;
};
using TStdProcedure = std::function<void()>;

class TPulseTimer : public TTimer {
    Q_OBJECT
public:
    TPulseTimer();
    ~TPulseTimer() override;
    TObjProcedure PulsedProcObj;
    TStdProcedure PulsedProcStd;
    int PulseCount = 0;
    // Pulse timers alive in the process.
    static int LiveCount();
private:
    void Tick();
};

void PulseCall(int IntervalMs, int Count, TObjProcedure Method);

bool ShellOpen(const QString& FileName, const QString& Params, int ShowCmd, const QString& Folder);
bool ShowInExplorer(const QString& FileName, int ShowCmd);
void SaveDebugList(TStringList& List, bool Open, const QString& Folder, const QString& FileName);

void SetClipboardText(const QString& S);
QString GetClipboardText(bool OnlyIfText);
