/*
 * Starts the running test binary again as a child whose environment is the parent's plus the given
 * pairs. StartChildTest only launches it, while RunChildTest also waits, collects the merged
 * output and deletes the process.
 */
#pragma once
// Runs one disabled test of this binary in a child process with extra environment.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <utility>
#include <vector>

struct ChildResult {
    int ExitCode = -1;
    bool Finished = false;
    QString Output;
};

// The caller owns the returned process. A pair whose name already exists in the parent's
// environment replaces that value.
inline QProcess* StartChildTest(const QString& testName, const std::vector<std::pair<QString, QString>>& env)
{
    auto* p = new QProcess();
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const auto& kv : env) e.insert(kv.first, kv.second);
    p->setProcessEnvironment(e);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(QCoreApplication::applicationFilePath(),
             {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + testName});
    return p;
}

inline ChildResult RunChildTest(const QString& testName, const std::vector<std::pair<QString, QString>>& env,
                                int timeoutMs = 60000)
{
    QProcess* p = StartChildTest(testName, env);
    ChildResult r;
    r.Finished = p->waitForFinished(timeoutMs);
    // The second wait lets the killed child end before its output and exit status are read.
    if (!r.Finished) p->kill(), p->waitForFinished(5000);
    r.Output = QString::fromLocal8Bit(p->readAll());
    r.ExitCode = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    delete p;
    return r;
}
