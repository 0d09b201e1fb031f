#pragma once
// Runs SQLite's analyzer over a database file as a separate process and waits for its report
// in a local event loop, reporting each tick.
#include <QString>
#include <QStringList>
#include <functional>

#include "TStringList.h"

// The outcome of a run.
enum class TAnalyzerOutcome { Done, NotFound, NoStart, NoFinish, Stopped };

struct TAnalyzerLimits {
    int TickMs = 100;
    int StartMs = 10000;     // to have started
    int FinishMs = 150000;   // to have finished, once started
};

struct TAnalyzerPorts {
    // Each tick: the bar's fraction and whether the process has started.
    std::function<void(double Fraction, bool Started)> Tick;
    // True when the run is to end at once (its window is closing).
    std::function<bool()> Stop;
};

struct TAnalyzerRun {
    TAnalyzerOutcome Outcome = TAnalyzerOutcome::NotFound;
    TStringList Report;   // the standard output's lines
    int Ticks = 0;
};

namespace KvdAnalyzerRun {
// The program beside the executable, else on PATH; empty when there is none.
QString FindAnalyzer();
// Runs Program with one argument, the database's absolute path.
TAnalyzerRun RunAnalyzer(const QString& Program, const QString& DBFile, const TAnalyzerLimits& Limits,
                         const TAnalyzerPorts& Ports);
}  // namespace KvdAnalyzerRun
