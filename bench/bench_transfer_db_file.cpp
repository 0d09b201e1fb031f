// A database window's TransferDBFile of a file of about 200 MB, its progress window shown
// offscreen, against the sqlite3 shell's ".backup". Our side is timed around the transfer
// alone (the window is made before); the shell's run is its whole process.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <cstdio>
#include "BenchCommon.h"
#include "KvdMain.h"

namespace {

int RunOurs(const QString& src, const QString& dst, const QString& timeFile)
{
    TfrmKvdMain w;
    w.Init(src, QString());
    QElapsedTimer t;
    t.start();
    const bool ok = w.TransferDBFile(QString(), dst, false, QString(), QString());
    const double secs = t.nsecsElapsed() / 1e9;
    if (!ok) {
        std::fprintf(stderr, "%s\n", qPrintable(w.lblStatus->text()));
        return 4;
    }
    QFile f(timeFile);
    if (!f.open(QIODevice::WriteOnly)) return 5;
    f.write(QByteArray::number(secs, 'f', 6));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 6 && QByteArray(argv[1]) == "--ours") {
        // the window's settings go to a folder of this run
        qputenv("HOME", argv[4]);
        qputenv("XDG_CONFIG_HOME", QByteArray(argv[4]) + "/.config");
        qputenv("XDG_DATA_HOME", QByteArray(argv[4]) + "/.local/share");
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return RunOurs(argv[2], argv[3], argv[5]);
    }
    QCoreApplication app(argc, argv);

    QTemporaryDir tmp;
    const QString src = tmp.filePath("src.db"), dst = tmp.filePath("dst.db"), home = tmp.filePath("home"),
                  timeFile = tmp.filePath("ours.time");
    if (!MakeBackupSourceDB(src)) return 1;
    auto clean = [&] { QFile::remove(dst); };
    const BenchSide ours{"ours", clean, [&] {
        BenchRun r = RunProcess(SelfPath(), {"--ours", src, dst, home, timeFile});
        QFile f(timeFile);
        if (r.ok && f.open(QIODevice::ReadOnly)) r.seconds = f.readAll().toDouble();
        else r.ok = false;
        return r;
    }};
    const BenchSide shell{"sqlite3", clean, [&] { return RunProcess("sqlite3", {src, ".backup '" + dst + "'"}); }};
    const BenchResult r = RunInterleaved(ours, shell, 3);
    PrintBenchLine("transfer_db_file", r, 1.3);
    return r.ok ? 0 : 1;
}
