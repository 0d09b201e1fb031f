#pragma once
// The process's memory as the kernel counts it, for the memory checks of tests and benchmarks.
#include <QByteArray>
#include <QFile>

// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:"); -1 when it cannot be read.
inline long ProcStatusKiB(const char* Key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(Key)) return line.mid(int(qstrlen(Key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The peak resident size (VmHWM) set back to the present one.
inline void ResetPeakMemory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}
