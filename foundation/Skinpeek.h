#pragma once
// The starter of the style preview program: starts skinpeek with the styles to offer and
// polls for its reply file, handing the chosen name to a callback.
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>
#include "TTimer.h"

// Polls the reply file; its Tag counts the polls left.
class TStyleCheckTimer : public TTimer {
    Q_OBJECT
public:
    TStyleCheckTimer();

protected:
    // The callback's exception goes on to the application's default handler.
    void DoTimer() override;
};

using TStyleChosenEvent = std::function<void(const QString& StyleName)>;

bool StartSkinpeek(const QPoint& Position, const QString& Caption, int TimeoutSecs, TStyleChosenEvent OnChosen);
bool StartSkinpeekEx(const QPoint& Position, const QString& Caption, int TimeoutSecs, bool WaitForReply);
void InitSkinpeekReply();
QString ReadSkinpeekReply();
void CheckSkinpeekReply();

// The parameters of a start, one argument each: position, caption, the active style,
// the reply file (when waiting) and the comma list of the styles.
QStringList SkinpeekArgs(const QPoint& Position, const QString& Caption, bool WaitForReply,
                         const QStringList& StyleNames, const QString& ActiveName, const QString& ReplyPath);
// The folder of the reply file: the data folder, else the temporary folder when the data
// folder holds a comma (skinpeek would read the parameter as a style list); "" when both do.
QString SkinpeekReplyFolder(const QString& DataPath, const QString& TempPath);
// The reply file of this run ("" when no folder fits).
QString SkinpeekReplyPath();

// The styles registered in the program (registration order) and the active one.
struct TSkinpeekStyles {
    QStringList Names;
    QString Active;
};
using TSkinpeekStyleSource = std::function<TSkinpeekStyles()>;
// Starts skinpeek with the arguments; Pid receives the process id.
using TSkinpeekLauncher = std::function<bool(const QStringList& Args, qint64* Pid)>;

// Replaceable: the style registry of the program installs the source; the launcher starts
// GetAppPath() + "skinpeek" through ShellStart.
TSkinpeekStyleSource& SkinpeekStyleSource();
TSkinpeekLauncher& SkinpeekLauncher();
bool DefaultSkinpeekLauncher(const QStringList& Args, qint64* Pid);

// The state of the wait, for callers that show it.
bool SkinpeekPending();
TStyleCheckTimer* SkinpeekCheckTimer();
