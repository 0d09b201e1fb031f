// A script of 100,000 INSERT lines: the sqlite3 shell (inside BEGIN/COMMIT) against
// ExecuteTransacted, each run on a fresh copy of the same database.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include "BenchCommon.h"
#include "StdSQLite3.h"

namespace {

constexpr int kLines = 100000;

int RunOurs(const QString& db, const QString& scriptFile)
{
    QFile f(scriptFile);
    if (!f.open(QIODevice::ReadOnly)) return 2;
    const uchar* bytes = f.map(0, f.size());
    if (!bytes) return 2;
    const QString script = QString::fromUtf8(reinterpret_cast<const char*>(bytes), f.size());
    f.unmap(const_cast<uchar*>(bytes));
    TSQLite3Database d;
    if (!d.Open(db, 0, false, true, false)) return 3;
    if (!d.ExecuteTransacted(script, false)) {
        std::fprintf(stderr, "%s\n", qPrintable(d.LastError()));
        return 4;
    }
    QString n;
    if (!d.QuerySingleValue(n, "SELECT count(*) FROM t") || n.toInt() != kLines) return 5;
    d.Close();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--ours") return RunOurs(argv[2], argv[3]);

    QTemporaryDir tmp;
    const QString base = tmp.filePath("base.db"), run = tmp.filePath("run.db");
    const QString script = tmp.filePath("script.sql"), shellScript = tmp.filePath("shell.sql");
    if (!RunProcess("sqlite3", {base, "CREATE TABLE t(a INTEGER, b TEXT, c REAL);"}).ok) {
        std::fprintf(stderr, "sqlite3 shell missing\n");
        return 1;
    }
    QByteArray body;
    body.reserve(kLines * 48);
    for (int i = 0; i < kLines; ++i)
        body += QStringLiteral("INSERT INTO t VALUES(%1,'text %1',%1.5);\n").arg(i).toUtf8();
    {
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write(body);
        QFile g(shellScript);
        if (!g.open(QIODevice::WriteOnly)) return 1;
        g.write("BEGIN;\n" + body + "COMMIT;\n");
    }
    auto fresh = [&] {
        QFile::remove(run);
        QFile::copy(base, run);
    };
    const BenchSide ours{"ours", fresh, [&] { return RunProcess(SelfPath(), {"--ours", run, script}); }};
    const BenchSide shell{"sqlite3", fresh, [&] { return RunProcess("sqlite3", {run}, shellScript, "/dev/null"); }};
    const BenchResult r = RunInterleaved(ours, shell, 5);
    PrintBenchLine("script", r, 1.3);
    return r.ok ? 0 : 1;
}
