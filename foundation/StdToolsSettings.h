#pragma once
// The settings store of StdTools: folders of the program, datasets, typed settings,
// the two global lists and window placement values.
#include <QString>
#include <QList>
#include <QRect>
#include <QSize>
#include "TStringList.h"

// ---- Settings store --------------------------------------------------------

// How the unit starts and ends: the main program's way, or the style preview
// program's (only its data folder, both global lists written at every exit).
enum class TStdToolsProfile { MainProgram, PreviewProgram };
// Chooses the profile; answers False once the unit has started.
bool SetStdToolsProfile(TStdToolsProfile Profile);
// Starts the unit now (it also starts by itself on first use).
void StdToolsInitialization();

QString GetAppName();
QString GetAppPath();
QString GetAppDataPath();
QString GetAppTempPath();

bool SaveDataSet(TStringList& List, const QString& Name);
bool LoadDataSet(TStringList& List, const QString& Name);
// The file of a dataset ("" when the name reduces to nothing).
QString DataSetFileName(const QString& Name);
// A list or key name reduced to upper-case ASCII letters and digits.
QString ReduceDataSetName(const QString& Name);

void SetListValue(TStringList& List, const QString& Key, const QString& Value);
void SetListFloat(TStringList& List, const QString& Key, double Value);
void SetListBool(TStringList& List, const QString& Key, bool Value);
void SetListStrings(TStringList& List, const QString& Key, TStringList& Items);
QString GetListValue(TStringList& List, const QString& Key, const QString& Default);
void GetListStrings(TStringList& List, const QString& Key, TStringList& Items, bool ClearFirst);
double GetListFloat(TStringList& List, const QString& Key, double Default, double Min, double Max);
int GetListInt(TStringList& List, const QString& Key, int Default, int Min, int Max);
bool GetListBool(TStringList& List, const QString& Key, bool Default);

void ConfigSetStr(const QString& Key, const QString& Value);
void ConfigSetFloat(const QString& Key, double Value);
void ConfigSetBool(const QString& Key, bool Value);
QString ConfigGetStr(const QString& Key, const QString& Default);
int ConfigGetInt(const QString& Key, int Default, int Min, int Max);
bool ConfigGetBool(const QString& Key, bool Default);
void SaveSystemConfig();
void SaveSystemGlobals();

// The two global lists (loaded at start).
TStringList& SystemConfig();
TStringList& SystemGlobals();
bool SystemConfigChanged();
// Marks the configuration changed, so that it is written at the end.
void MarkSystemConfigChanged();
// The clean-up switch of the temporary folder (off unless switched on).
void SetCleanAppTempFolder(bool Value);
void CleanAppTempFolder();

// A number in the settings' general form: "." decimal, up to 15 digits, "E" exponent.
QString SettingsFloatStr(double Value);

// Window placements over a table of monitors (bounds and work areas in screen pixels).
struct TMonitorRect {
    QRect Bounds;
    QRect WorkArea;
};
struct TFormPlacement {
    QRect Bounds;            // the normal (not maximised) bounds
    bool Maximized = false;
    QSize MinSize;           // the minimum size constraints (0 = none)
};
// The index of the monitor that holds most of R (the nearest one when none does).
int MonitorIndexOf(const QRect& R, const QList<TMonitorRect>& Monitors);
// The stored value of a placement: 'HEIGHT=..; LEFT=..; MONITOR=..; STATE=..; TOP=..; WIDTH=..'.
QString FormPlacementValue(const TFormPlacement& Form, const QList<TMonitorRect>& Monitors);
// Applies a stored value to a placement; False (Form untouched) when Value is empty.
bool ApplyFormPlacement(const QString& Value, TFormPlacement& Form, const QList<TMonitorRect>& Monitors,
                        bool KeepSize);
// The monitors of the screen, in the screen's order.
QList<TMonitorRect> ScreenMonitors();

// The per-user temporary folder Parent/Name-<uid>/ (mode 0700, ours); a fresh private
// folder when that path is taken by a link, a file or a folder that is not ours alone.
QString MakePrivateTempFolder(const QString& Parent, const QString& Name);
