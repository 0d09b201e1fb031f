#pragma once
// Files, folders, the program version and the instance marker of StdTools.
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include "TStringList.h"

// ---- Files, folders, version and the instance marker ------------------------

// The date-time pattern of file listings (2018-08-20 13:45:00), in Qt's letters.
extern const QString ListDateTimeFormat;
void ListFilesCSV(const QString& Path, const QString& Mask, TStringList& Rows, int Attr, bool Recursive, bool AsCSV);
QString FileAttrStr(int Attr);
// The attribute value of a file: $1 read-only, $2 hidden, $10 folder, $400 link; $80 when none.
int FileAttrOf(const QString& FileName);
QString ExcludeTrailingDelims(const QString& Path);
int ShellDelete(const QString& Path, bool ToRecycleBin);
bool DeleteFolder(const QString& Path, bool ToRecycleBin);
QString GetSpecialFolder(int CSIDL);
QString GetAppDataFolder();
QString GetDesktopFolder();
QString GetDocumentsFolder();
QString GetTempFolder();
QString GetExeFolder();
bool GetFileVersionNums(qintptr Instance, int& Major, int& Minor, int& Release, int& Build);
bool GetFileVersionNums(int& Major, int& Minor, int& Release, int& Build);
QString GetAppVersionStr();
bool CheckOtherInstance();
void ReleaseInstanceAtoms();
// Starts a program with an argument list, never through a shell; True when it started.
// Pid, when given, receives the started process's id (0 when it did not start).
bool ShellStart(const QString& Program, const QStringList& Args, const QString& Folder, qint64* Pid = nullptr);
// The path delimiter text ("/").
QString PathDelim();
