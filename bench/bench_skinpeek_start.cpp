// Time from process start to the first paint of skinpeek's window, as the theme viewer starts it:
// the 21 styles of the main program offered and "Cyan Dusk" to start with. The probe runs the
// program's own start (RunSkinpeek) and quits at frmStyleTest's first paint; the floor is one
// empty QWidget in this binary. Each probe gets a fresh HOME. 15 runs offscreen, and on xcb
// too when DISPLAY is set (run it under xvfb-run).
#include "BenchCommon.h"
#include "BenchProbe.h"
#include "Skinpane.h"
#include "SkinpeekProgram.h"
#include "Skinpeek.h"
#include "StyleRegistry.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kRuns = 15;
constexpr double kTargetXcb = 3.0;
constexpr double kTargetOffscreen = 10.0;

// The arguments the starter sends, without a reply file.
QStringList previewArgs()
{
    QStringList names{QStringLiteral("Windows")};
    for (const auto& e : StyleRegistry::StyleSetEntries(ssKorveldesk)) names << e.first;
    return SkinpeekArgs({0, 0}, QString(), false, names, QStringLiteral("Cyan Dusk"), QString());
}

// argv: this program, "probe", then the program's own parameters.
int probeSkinpeek(int argc, char** argv)
{
    std::vector<char*> args{argv[0]};
    for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
    int n = int(args.size());
    args.push_back(nullptr);
    std::unique_ptr<TFirstPaintProbe> probe;
    return RunSkinpeek(n, args.data(), [&probe](TfrmStyleTest* f) {
        QPointer<TfrmStyleTest> w(f);
        probe.reset(new TFirstPaintProbe([w] { return w && w->isVisible(); },
                                         [w] { return w ? w->cb->count() : -1; }));
        f->installEventFilter(probe.get());
    });
}

struct Side {
    const char* key;
    QStringList args;
    int expectChecked;   // the styles offered; -1 for the floor
    std::vector<double> times;
    long peakRss = 0;
    int failed = 0;
};

int runPlatform(const QByteArray& Platform, const QString& Work)
{
    const QString home = Work + QStringLiteral("/home");
    std::vector<Side> sides;
    sides.push_back({"ours", QStringList{QStringLiteral("probe")} + previewArgs(), 21, {}, 0, 0});
    sides.push_back({"floor", {QStringLiteral("floor")}, -1, {}, 0, 0});
    for (int run = -1; run < kRuns; ++run) {   // run -1 warms the caches
        for (Side& s : sides) {
            QDir(home).removeRecursively();
            QDir().mkpath(home);
            const QString errFile = Work + QStringLiteral("/probe.err");
            const ProbeRun r = SpawnProbe(s.args, {{"HOME", home.toLocal8Bit()}, {"QT_QPA_PLATFORM", Platform}}, errFile);
            if (!r.ok || (s.expectChecked >= 0 && r.checked != s.expectChecked)) {
                QFile err(errFile);
                const QByteArray msg = err.open(QIODevice::ReadOnly) ? err.readAll().right(2000) : QByteArray();
                std::fprintf(stderr, "skinpeek_start %s %s: a run failed (exit %d, offered %d)\n%s\n",
                             Platform.constData(), s.key, r.exitCode, r.checked, msg.constData());
                ++s.failed;
                continue;
            }
            if (run < 0) continue;
            s.times.push_back(r.seconds);
            s.peakRss = std::max(s.peakRss, r.peakRssKiB);
        }
    }
    for (const Side& s : sides) {
        const double mx = s.times.empty() ? 0 : *std::max_element(s.times.begin(), s.times.end());
        std::printf("  %s %s: median=%.3f s max=%.3f s peak RSS=%ld KiB\n", Platform.constData(), s.key,
                    MedianOf(s.times), mx, s.peakRss);
    }
    BenchResult r;
    r.oursMedian = MedianOf(sides[0].times);
    r.baseMedian = MedianOf(sides[1].times);
    r.oursRss = sides[0].peakRss;
    r.baseRss = sides[1].peakRss;
    r.ok = sides[0].failed == 0 && sides[1].failed == 0 && !sides[0].times.empty();
    PrintBenchLine(Platform == "offscreen" ? QStringLiteral("skinpeek_start")
                                           : QStringLiteral("skinpeek_start_") + QString::fromLatin1(Platform),
                   r, Platform == "xcb" ? kTargetXcb : kTargetOffscreen);
    return sides[0].failed + sides[1].failed;
}

}  // namespace

int main(int argc, char** argv)
{
    const QByteArray mode = argc >= 2 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "probe") return probeSkinpeek(argc, argv);
    if (mode == "floor") return ProbeFloor(argv);

    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/lodestaff-bench-skinpeek-XXXXXX"));
    if (!work.isValid()) return 1;
    std::vector<QByteArray> platforms{"offscreen"};
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) platforms.push_back("xcb");
    int failed = 0;
    for (const QByteArray& p : platforms) failed += runPlatform(p, work.path());
    return failed == 0 ? 0 : 1;
}
