#include "KvdAnalyzerRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace KvdAnalyzerRun {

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
    p.setProcessChannelMode(QProcess::SeparateChannels);
    QEventLoop loop;
    bool started = false, finished = false, failed = false;
    QObject::connect(&p, &QProcess::started, &loop, [&] { started = true; });
    QObject::connect(&p, &QProcess::readyReadStandardOutput, &loop, [&] { out += p.readAllStandardOutput(); });
    QObject::connect(&p, &QProcess::readyReadStandardError, &loop, [&] { p.readAllStandardError(); });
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
    if (!finished && !failed) loop.exec();
    tick.stop();
    if (failed) {
        r.Outcome = started ? TAnalyzerOutcome::NoFinish : TAnalyzerOutcome::NoStart;
        return r;
    }
    if (!finished) {
        // stopped or out of time: the process goes
        p.kill();
        p.waitForFinished(2000);
        return r;
    }
    out += p.readAllStandardOutput();
    r.Outcome = TAnalyzerOutcome::Done;
    // line by line from the bytes: the report is held once as bytes and once as lines
    qsizetype start = 0;
    while (start < out.size()) {
        qsizetype end = out.indexOf('\n', start);
        if (end < 0) end = out.size();
        qsizetype len = end - start;
        if (len > 0 && out[end - 1] == '\r') --len;
        r.Report << QString::fromUtf8(out.constData() + start, len);
        start = end + 1;
    }
    return r;
}

}  // namespace KvdAnalyzerRun
