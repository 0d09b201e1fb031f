// A successful run added to a full History page (10,000 lines, Max_Hist 10000) with a full
// undo list, against one SetText of the same page in the History editor.
#include "BenchCommon.h"
#include "BenchHome.h"
#include "KvdMain.h"
#include "StdToolsSettings.h"
#include "SynEdit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {
// Times adding one run to a History page that is already at its limit, against replacing the
// page's whole text. Both sides work on the same window in one process, so their memory is not
// told apart. Ours gives its SetText as a callback of its own, outside timed(), so restoring the
// full page is not counted as part of the add.
QString historyPage()
{
    QStringList lines;
    for (int i = 0; lines.size() < 10000; ++i)
        lines << QStringLiteral("SELECT c%1, d FROM t%1 WHERE x = %1").arg(i) << QString() << QStringLiteral("-------------")
              << QString();
    // Each round adds four lines, so 2,500 rounds give exactly 10,000 and mid cuts nothing; it
    // matters once the limit is not a multiple of four.
    return lines.mid(0, 10000).join(QStringLiteral("\r\n"));
}

QString twentyLines(int n)
{
    QStringList l;
    for (int i = 0; i < 20; ++i) l << QStringLiteral("  , col%1_%2").arg(i).arg(n);
    return QStringLiteral("SELECT run%1").arg(n) + QStringLiteral("\r\n") + l.join(QStringLiteral("\r\n"));
}

BenchRun timed(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    // The callback returns no result, so a timed run always reports success; whether the text
    // reached the page is checked in main.
    return {double(t.nsecsElapsed()) / 1e9, 0, true};
}
}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    UseBenchHome(home.path());
    QApplication app(argc, argv);
    ConfigSetStr(QStringLiteral("Max_Hist"), QStringLiteral("10000"));

    const QString page = historyPage();
    TfrmKvdMain w;
    for (int i = 0; i < 300; ++i) w.PushQueryText(QStringLiteral("SELECT %1").arg(i), false);
    int n = 0;
    const BenchSide ours{"ours", [&] { w.memHist->SetText(page); },
                         [&] { return timed([&] { w.AddQueryToHistory(twentyLines(++n)); }); }};
    const BenchSide base{"base", {}, [&] { return timed([&] { w.memHist->SetText(page); }); }};
    const BenchResult r = RunInterleaved(ours, base, 5);
    const bool added = w.memHist->Lines()[0] == QStringLiteral("SELECT run%1").arg(n);
    if (!added) std::fprintf(stderr, "the run was not added to the page\n");
    PrintBenchLine("query_history", r, 2.0);
    return r.ok && added ? 0 : 1;
}
