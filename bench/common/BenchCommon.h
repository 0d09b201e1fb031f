#pragma once
// Shared parts of the benchmark programs: each side runs in a process of its own,
// runs are interleaved, and the median wall time and peak RSS are reported.
#include <QString>
#include <QStringList>
#include <functional>

struct BenchRun { double seconds = 0; long peakRssKiB = 0; bool ok = false; double cpuSeconds = 0; };

// Runs a program with arguments (optionally feeding stdin from a file and sending
// stdout to a file) and measures its wall time and peak RSS.
BenchRun RunProcess(const QString& program, const QStringList& args,
                    const QString& stdinFile = QString(), const QString& stdoutFile = QString());

struct BenchSide {
    QString label;
    std::function<void()> prepare;   // runs before each measured run, not timed
    std::function<BenchRun()> run;
};

struct BenchResult { double oursMedian = 0, baseMedian = 0; long oursRss = 0, baseRss = 0; bool ok = true; };

// Interleaves `runs` runs of both sides (after one warm-up of each) and returns the medians.
BenchResult RunInterleaved(const BenchSide& ours, const BenchSide& base, int runs = 5);

// Prints the closing line: bench <name>: ours=<s> base=<s> ratio=<r> target=<t>
void PrintBenchLine(const QString& name, const BenchResult& r, double target);

// The path of the running bench executable (so it can start itself as the "ours" side).
QString SelfPath();

// Runs this bench program with Args, its output going to Out, and takes as the run's time the
// seconds the child timed itself, printed as its one line "seconds=<s>".
BenchRun RunTimedSelf(const QStringList& Args, const QString& Out);

// A file of about 1.9 million rows of an integer and 90 random bytes (roughly 200 MB), made by
// the sqlite3 shell; prints its size. False (with a message) when the shell failed.
bool MakeBackupSourceDB(const QString& File);
