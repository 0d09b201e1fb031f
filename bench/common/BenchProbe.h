#pragma once
// Start-up probes: the driver starts this program again with posix_spawn and reads
// CLOCK_MONOTONIC; the probe prints its own clock at a window's first paint and quits.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

double MonotonicNow();
double MedianOf(std::vector<double> v);

// Prints "painted <time> checked <n>" at the watched window's first paint once Ready, then quits.
class TFirstPaintProbe : public QObject {
public:
    explicit TFirstPaintProbe(std::function<bool()> Ready, std::function<int()> Checked);
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    std::function<bool()> fReady;
    std::function<int()> fChecked;
    bool fDone = false;
};

// The floor: one empty QWidget shown, quitting at its first paint.
int ProbeFloor(char** argv);

struct ProbeRun {
    bool ok = false;
    double seconds = 0;
    long peakRssKiB = 0;
    int checked = -1;
    int exitCode = -1;
};

// Starts this program with Args and the environment Env (added over ours; the XDG folders
// follow the given HOME), and answers the time from just before posix_spawn to the probe's
// printed time. The probe's messages go to ErrFile.
ProbeRun SpawnProbe(const QStringList& Args, const QList<QPair<QByteArray, QByteArray>>& Env, const QString& ErrFile);
