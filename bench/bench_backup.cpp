// Online backup of a database of about 200 MB: the sqlite3 shell's ".backup" against
// BackupDB on a connection opened on the source, through the checked write (a new file in a
// private folder reached through the program's VFS, renamed onto the target).
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include "BenchCommon.h"
#include "StdCheckedWrite.h"
#include "StdSQLite3.h"

namespace {

int RunOurs(const QString& src, const QString& dst)
{
    TSQLite3Database d;
    if (!d.Open(src, 500, false, true, false)) return 3;
    TCheckedTarget target(dst, {});
    QString e;
    if (!target.ReplaceDatabase(
            [&](const QString& Path, QString& Err) {
                if (d.BackupDB(Path, nullptr, QString(), QString())) return true;
                Err = d.LastError();
                return false;
            },
            e)) {
        std::fprintf(stderr, "%s\n", qPrintable(e.isEmpty() ? target.RefusalText("held") : e));
        return 4;
    }
    d.Close();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--ours") return RunOurs(argv[2], argv[3]);

    QTemporaryDir tmp;
    const QString src = tmp.filePath("src.db"), dst = tmp.filePath("dst.db");
    if (!MakeBackupSourceDB(src)) return 1;
    auto clean = [&] { QFile::remove(dst); };
    const BenchSide ours{"ours", clean, [&] { return RunProcess(SelfPath(), {"--ours", src, dst}); }};
    const BenchSide shell{"sqlite3", clean, [&] { return RunProcess("sqlite3", {src, ".backup '" + dst + "'"}); }};
    const BenchResult r = RunInterleaved(ours, shell, 5);
    PrintBenchLine("backup", r, 1.3);
    return r.ok ? 0 : 1;
}
