#pragma once
// The project window's Database Info and Settings pages apart from their controls: a file's
// header as page texts, the settings edits' leave rule, the log's save and the restart's launch.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "KvdSaveTarget.h"
#include "StdSQLite3Header.h"

struct TKvdOviewCfg;

// One line of the Database Info page: caption, value and unit ("bytes", "pages" or none).
struct TDBInfoLine {
    QString Caption;
    QString Value;
    QString Unit;
    bool Visible = true;
};
struct TDBInfoPage {
    QString Title;     // the name without folder and extension, "_" as blanks; "---" for no file
    QString Folder;    // with its trailing "/"; "(Invalid selection)" for no file
    QList<TDBInfoLine> Lines;   // in page order
    // The line with that caption, or nullptr.
    const TDBInfoLine* Line(const QString& Caption) const;
};
// The page for FileName ("" for none) and its header.
TDBInfoPage DBInfoPage(const QString& FileName, const TSQLite3FileHeader& Header);
// A number with blank thousands separators, ZeroText for 0.
QString BlankThousands(qint64 Value, const QString& ZeroText);

// The three edits of the Settings page as the user left them.
struct TCfgEditTexts {
    QString QryLimit;
    QString EdtLimit;
    QString ResNULLs;
};
// Leaving an edit: the limits read leniently and kept in range, the texts written back, the
// values taken into Cfg.
void CfgEditsLeave(TKvdOviewCfg& Cfg, TCfgEditTexts& Texts);
// Stores QryLimit, EdtLimit and ResNULLs and sets the NULL text of results.
void StoreCfgEdits(const TKvdOviewCfg& Cfg);
// Stores Max_Hist and MaxSQLExportValuesLines, each kept in its range.
void StoreCfgSpins(TKvdOviewCfg& Cfg);

// Writes the log's lines with CR LF, UTF-8 without byte-order mark, through a save file, never
// onto a file an open database holds; False with Error when it cannot.
bool SaveLogLines(const QString& FileName, const QStringList& Lines, const TWriteHeldTest& Held, QString& Error);
// The notice text of a failed save.
QString LogSaveErrorText(const QString& FileName, const QString& Error);

// Starts the program again; replaceable (default ShellStart).
using TRestartLauncher = std::function<bool(const QString& Program, const QStringList& Args, const QString& Folder)>;
TRestartLauncher& RestartLauncher();
