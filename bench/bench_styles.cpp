// Creating the application, registering both programs' styles and applying "Cyan Dusk",
// against creating the application alone.
#include "BenchCommon.h"
#include "StyleRegistry.h"
#include <QApplication>
#include <QWidget>
#include <cstdio>

namespace {
int side(bool withStyles)
{
    // Qt picks the platform plugin while QApplication is constructed, so the default must be in
    // the environment first; a value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps referring to argc and argv, so these locals are declared before app and
    // outlive it.
    int argc = 1;
    char name[] = "bench_styles";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    if (withStyles) {
        StyleRegistry& r = StyleRegistry::Instance();
        r.RegisterStyleSet(ssKorveldesk);
        r.RegisterStyleSet(ssSkinpeek);
        if (!r.TrySetStyle("Cyan Dusk")) return 1;
    }
    return 0;
}
}

int main(int argc, char** argv)
{
    if (argc == 2 && QByteArray(argv[1]) == "ours") return side(true);
    if (argc == 2 && QByteArray(argv[1]) == "base") return side(false);
    QCoreApplication app(argc, argv);
    // Each run is a new process, so none finds styles registered by an earlier one, and process
    // start counts on both sides.
    BenchSide ours{"ours", {}, [] { return RunProcess(SelfPath(), {"ours"}); }};
    BenchSide base{"base", {}, [] { return RunProcess(SelfPath(), {"base"}); }};
    const BenchResult r = RunInterleaved(ours, base, 9);
    PrintBenchLine("styles", r, 1.5);
    return r.ok ? 0 : 1;
}
