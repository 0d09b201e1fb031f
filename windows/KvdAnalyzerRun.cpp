#include "KvdAnalyzerRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace KvdAnalyzerRun {

namespace {
// Moves the complete lines of Bytes (all of them when Last) into Lines, without their CR LF or LF;
// what is left is the start of a line still to come.
void takeLines(QByteArray& Bytes, TStringList& Lines, bool Last)
{
    qsizetype start = 0;
    while (start < Bytes.size()) {
        qsizetype end = Bytes.indexOf('\n', start);
        if (end < 0) {
            if (!Last) break;
            end = Bytes.size();
        }
        qsizetype len = end - start;
        if (len > 0 && Bytes[end - 1] == '\r') --len;
        Lines.Add(QString::fromUtf8(Bytes.constData() + start, len));
        start = end + 1;
    }
    Bytes.remove(0, std::min(start, Bytes.size()));
}

// The analyzer writes its report a line per write: through a pipe with a reader waiting on it,
// every line wakes the reader. Its standard output is instead a pipe of its own (1 MiB) that
// nobody waits on, drained on a timer.
struct TReportPipe {
    int Read = -1, Write = -1;
    TReportPipe()
    {
        int fd[2];
        if (::pipe2(fd, O_CLOEXEC) != 0) return;
        Read = fd[0];
        Write = fd[1];
        ::fcntl(Write, F_SETPIPE_SZ, 1 << 20);
        ::fcntl(Read, F_SETFL, ::fcntl(Read, F_GETFL) | O_NONBLOCK);
    }
    ~TReportPipe()
    {
        CloseWrite();
        if (Read >= 0) ::close(Read);
    }
    TReportPipe(const TReportPipe&) = delete;
    TReportPipe& operator=(const TReportPipe&) = delete;
    void CloseWrite()
    {
        if (Write >= 0) ::close(Write);
        Write = -1;
    }
    // Appends what the pipe holds now to Bytes; false at its end.
    bool Drain(QByteArray& Bytes) const
    {
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(Read, buf, sizeof buf);
            if (n > 0) Bytes.append(buf, n);
            else if (n == 0) return false;
            else if (errno != EINTR) return true;
        }
    }
};
}  // namespace

QString FindAnalyzer()
{
    const QString name = QStringLiteral("sqlite3_analyzer");
    const QFileInfo beside(QDir(QCoreApplication::applicationDirPath()).filePath(name));
    if (beside.isFile() && beside.isExecutable()) return beside.absoluteFilePath();
    return QStandardPaths::findExecutable(name);
}

TAnalyzerRun RunAnalyzer(const QString& Program, const QString& DBFile, const TAnalyzerLimits& Limits,
                         const TAnalyzerPorts& Ports)
{
    TAnalyzerRun r;
    if (Program.isEmpty()) return r;
    QProcess p;
    QByteArray out;
    p.setProgram(Program);
    p.setArguments({QFileInfo(DBFile).absoluteFilePath()});
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    QEventLoop loop;
    // the report is read line by line as it comes: its bytes are never held whole
    TReportPipe pipe;
    QTimer drain;
    if (pipe.Read >= 0) {
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setChildProcessModifier([fd = pipe.Write] { ::dup2(fd, STDOUT_FILENO); });
        drain.setInterval(20);
        QObject::connect(&drain, &QTimer::timeout, &loop, [&] {
            pipe.Drain(out);
            takeLines(out, r.Report, false);
        });
    } else {
        QObject::connect(&p, &QProcess::readyReadStandardOutput, &loop, [&] {
            out += p.readAllStandardOutput();
            takeLines(out, r.Report, false);
        });
    }
    bool started = false, finished = false, failed = false;
    QObject::connect(&p, &QProcess::started, &loop, [&] { started = true; });
    QObject::connect(&p, &QProcess::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QObject::connect(&p, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) {
            failed = true;
            loop.quit();
        }
    });
    QElapsedTimer since;
    since.start();
    int i = 0, j = 0;
    QTimer tick;
    tick.setInterval(Limits.TickMs);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        ++r.Ticks;
        if (Ports.Stop && Ports.Stop()) {
            r.Outcome = TAnalyzerOutcome::Stopped;
            loop.quit();
            return;
        }
        if (!started) {
            ++i;
            if (Ports.Tick) Ports.Tick(double(i) / double(i + 10), false);
            if (since.elapsed() > Limits.StartMs) {
                r.Outcome = TAnalyzerOutcome::NoStart;
                loop.quit();
            }
            return;
        }
        if (j == 0) since.restart();
        ++j;
        if (Ports.Tick) Ports.Tick(double(j) / double(j + 100), true);
        if (since.elapsed() > Limits.FinishMs) {
            r.Outcome = TAnalyzerOutcome::NoFinish;
            loop.quit();
        }
    });
    tick.start();
    p.start();
    // the child holds the pipe's end now: the pipe ends when it does
    pipe.CloseWrite();
    drain.start();
    if (!finished && !failed) loop.exec();
    tick.stop();
    drain.stop();
    if (failed) {
        r.Outcome = started ? TAnalyzerOutcome::NoFinish : TAnalyzerOutcome::NoStart;
        r.Report.Clear();
        return r;
    }
    if (!finished) {
        // stopped or out of time: the process goes, and what it wrote with it
        p.kill();
        p.waitForFinished(2000);
        r.Report.Clear();
        return r;
    }
    // up to its end, or what is there when a program the analyzer started still holds it
    if (pipe.Read >= 0) pipe.Drain(out);
    else out += p.readAllStandardOutput();
    takeLines(out, r.Report, true);
    r.Outcome = TAnalyzerOutcome::Done;
    return r;
}

}  // namespace KvdAnalyzerRun
