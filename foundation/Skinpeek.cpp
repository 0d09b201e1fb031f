/*
 * Starts the separate skinpeek program and collects its answer, which comes back as the first line
 * of a file. StartSkinpeekEx settles a request still pending, launches the program and, if a reply
 * is wanted, starts a timer. Each tick runs CheckSkinpeekReply, which reads and deletes the file
 * and passes the reply to the callback. One static record holds the path, timer and callback, so
 * only one request can be waited for at a time.
 */
#include "Skinpeek.h"
#include "StdToolsFiles.h"
#include "StdToolsSettings.h"
#include "SysUtils.h"
#include "TStringList.h"

#include <QFile>
#include <QPointer>
#include <QThread>
#include <algorithm>

namespace {

const char* const kReplyName = "ViewerDataSet.cfg";

// PathReady says that the path was worked out, even if it came out empty. The QPointer turns null
// by itself if the timer is destroyed elsewhere.
struct TSkinpeekState {
    bool PathReady = false;
    QString ReplyPath;
    QPointer<TStyleCheckTimer> Timer;
    bool Pending = false;
    TStyleChosenEvent OnChosen;
};

TSkinpeekState& St()
{
    static TSkinpeekState s;
    return s;
}

void ensureReplyPath()
{
    if (!St().PathReady) InitSkinpeekReply();
}

// The unit forgets the timer; it is freed once its event has returned.
void releaseTimer()
{
    TStyleCheckTimer* t = St().Timer.data();
    St().Timer = nullptr;
    if (!t) return;
    t->SetEnabled(false);
    t->deleteLater();
}

} // namespace

TStyleCheckTimer::TStyleCheckTimer() : TTimer(nullptr) {}

void TStyleCheckTimer::DoTimer()
{
    if (OnTimer()) {
        // Runs a copy, so the handler stays alive even if OnTimer is changed during the call.
        TNotifyEvent h = OnTimer();
        h(this);
    }
}

// Returned by reference so that the program can assign its own source. While it is empty,
// StartSkinpeekEx finds no styles and returns false.
TSkinpeekStyleSource& SkinpeekStyleSource()
{
    static TSkinpeekStyleSource source;
    return source;
}

TSkinpeekLauncher& SkinpeekLauncher()
{
    static TSkinpeekLauncher launcher = DefaultSkinpeekLauncher;
    return launcher;
}

bool DefaultSkinpeekLauncher(const QStringList& Args, qint64* Pid)
{
    // The name is appended directly, which relies on GetAppPath ending in a separator.
    return ShellStart(GetAppPath() + QStringLiteral("skinpeek"), Args, QString(), Pid);
}

bool SkinpeekPending() { return St().Pending; }
TStyleCheckTimer* SkinpeekCheckTimer() { return St().Timer.data(); }

// A folder with a comma in its path is passed over: "/a,b/" and "/tmp/" give "/tmp/". An empty
// result means that no reply can be received.
QString SkinpeekReplyFolder(const QString& DataPath, const QString& TempPath)
{
    if (!DataPath.isEmpty() && !DataPath.contains(u',')) return DataPath;
    if (!TempPath.isEmpty() && !TempPath.contains(u',')) return TempPath;
    return QString();
}

QString SkinpeekReplyPath()
{
    const QString folder = SkinpeekReplyFolder(GetAppDataPath(), GetAppTempPath());
    return folder.isEmpty() ? QString() : folder + QString::fromLatin1(kReplyName);
}

QStringList SkinpeekArgs(const QPoint& Position, const QString& Caption, bool WaitForReply,
                         const QStringList& StyleNames, const QString& ActiveName, const QString& ReplyPath)
{
    QStringList a;
    // Zero and negative coordinates are left out. Position (10, 0), caption "Pick", styles A and B
    // with A active, and reply path P give x=10, c=Pick, a=A, f=P and "A,B".
    if (Position.x() > 0) a << QStringLiteral("x=") + QString::number(Position.x());
    if (Position.y() > 0) a << QStringLiteral("y=") + QString::number(Position.y());
    if (!Caption.isEmpty()) a << QStringLiteral("c=") + Caption;
    a << QStringLiteral("a=") + ActiveName;
    if (WaitForReply) a << QStringLiteral("f=") + ReplyPath;
    a << StyleNames.join(u',');
    return a;
}

void InitSkinpeekReply()
{
    TSkinpeekState& s = St();
    s.ReplyPath = SkinpeekReplyPath();
    s.PathReady = true;
    // A file left from an earlier run would otherwise be taken as the answer to the next request.
    if (!s.ReplyPath.isEmpty() && QFile::exists(s.ReplyPath)) QFile::remove(s.ReplyPath);
    s.Pending = false;
}

QString ReadSkinpeekReply()
{
    QString result;
    ensureReplyPath();
    const QString path = St().ReplyPath;
    if (path.isEmpty() || !QFile::exists(path)) return result;
    // the writer may still be at it
    QThread::msleep(40);
    TStringList lines;
    if (lines.LoadFromFile(path) && lines.Count() > 0) result = Trim(lines[0]);
    // Deleted once looked at, so that the same reply is not delivered twice.
    QFile::remove(path);
    return result;
}

void CheckSkinpeekReply()
{
    TSkinpeekState& s = St();
    QString reply;
    if (TStyleCheckTimer* t = s.Timer.data()) {
        // Tag counts the ticks that remain. A reply sets it to 0, so success and timeout both end
        // in the release below.
        t->SetTag(t->Tag() - 1);
        reply = ReadSkinpeekReply();
        if (!reply.isEmpty()) {
            t->SetEnabled(false);
            t->SetTag(0);
        }
        if (t->Tag() < 1) {
            releaseTimer();
            s.Pending = false;
        }
    } else {
        s.Pending = false;
    }
    // A timeout ends the wait without calling the callback.
    if (reply.isEmpty() || !s.OnChosen) return;
    try {
        // The callback may start skinpeek again, which clears OnChosen, so a copy is run. Timer
        // and Pending are already reset by then.
        TStyleChosenEvent cb = s.OnChosen;
        cb(reply);
    } catch (...) {
        releaseTimer();
        s.Pending = false;
        s.OnChosen = nullptr;
        throw;
    }
}

bool StartSkinpeekEx(const QPoint& Position, const QString& Caption, int TimeoutSecs, bool WaitForReply)
{
    TSkinpeekState& s = St();
    ensureReplyPath();
    if (s.Pending) {
        // a reply already written goes to the old callback, and the old timer ends
        if (s.Timer) s.Timer->SetTag(0);
        CheckSkinpeekReply();
    }
    s.OnChosen = nullptr;
    // The old callback is gone by now, even if this start fails.
    if (WaitForReply && s.ReplyPath.isEmpty()) return false;
    const TSkinpeekStyles styles = SkinpeekStyleSource() ? SkinpeekStyleSource()() : TSkinpeekStyles();
    // There must be at least two styles to choose from, and an active one.
    if (styles.Names.size() < 2 || styles.Active.isEmpty()) return false;
    const QStringList args = SkinpeekArgs(Position, Caption, WaitForReply, styles.Names, styles.Active, s.ReplyPath);
    qint64 pid = 0;
    if (!SkinpeekLauncher() || !SkinpeekLauncher()(args, &pid)) return false;
    if (WaitForReply) {
        // A timer can still exist here, for example one that the old callback started during the
        // check above.
        releaseTimer();
        auto* t = new TStyleCheckTimer();
        t->SetInterval(500);
        // Two ticks of 500 ms make a second, so 30 seconds give 60 ticks. A timeout of zero or
        // less still gets one check, at the first tick.
        t->SetTag(2 * qintptr(std::max(TimeoutSecs, 0)));
        t->SetOnTimer([](QObject*) { CheckSkinpeekReply(); });
        t->SetEnabled(true);
        s.Timer = t;
        s.Pending = true;
    } else {
        s.Pending = false;
    }
    return true;
}

bool StartSkinpeek(const QPoint& Position, const QString& Caption, int TimeoutSecs, TStyleChosenEvent OnChosen)
{
    if (!StartSkinpeekEx(Position, Caption, TimeoutSecs, true)) return false;
    // Must come after the start, because StartSkinpeekEx clears OnChosen. If the start fails, the
    // callback is dropped and never runs.
    St().OnChosen = std::move(OnChosen);
    return true;
}
