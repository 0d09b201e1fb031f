// Reading the Pragma page's values on a Chinook copy, against the sqlite3 shell stepping the same
// pragmas on the same file.
#include "BenchCommon.h"
#include "KvdPragmaRules.h"
#include "StdSQLite3.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

namespace {
constexpr int Reads = 20;

// The measured side: the page's read of every value row, Reads times.
int runOurs(const QString& File)
{
    TSQLite3Database db;
    if (!db.Open(File, 0, false, true, false)) return 2;
    const TPragmaSetList rows = KvdPragmaRules::BuildPragmaPage(QString()).Values;
    for (int n = 0; n < Reads; ++n)
        for (const TPragmaSettingItem& it : rows) {
            if (!KvdPragmaRules::PragmaReadable(it)) continue;
            QString v;
            if (!KvdPragmaRules::ReadPragmaValue(db, it.sName, v)) return 3;
            // Built anew for each row, so nothing stored in it while showing one value carries
            // over to the next.
            TPragmaBox box{it.Options, -1};
            KvdPragmaRules::ShowPragmaValue(int(it.iKind), v, box);
        }
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 3 && QLatin1String(argv[1]) == QLatin1String("--ours")) return runOurs(QString::fromLocal8Bit(argv[2]));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("chinook.sqlite"));
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty() || !QFile::copy(QStringLiteral(LODESTAFF_CHINOOK), file)) {
        std::fprintf(stderr, "no sqlite3 shell or Chinook copy\n");
        return 1;
    }
    // the shell's script: the same pragmas, as many times
    const QString script = dir.filePath(QStringLiteral("pragmas.sql"));
    {
        // The inner block ends f's life, and so flushes and closes the script, before the shell is
        // started with it as input.
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        const TPragmaSetList rows = KvdPragmaRules::BuildPragmaPage(QString()).Values;
        for (int n = 0; n < Reads; ++n)
            for (const TPragmaSettingItem& it : rows)
                if (KvdPragmaRules::PragmaReadable(it)) f.write(("PRAGMA " + it.sName + ";\n").toUtf8());
    }
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    BenchSide ours{QStringLiteral("ReadPragmaValues"), nullptr,
                   [&] { return RunProcess(SelfPath(), {QStringLiteral("--ours"), file}); }};
    BenchSide base{QStringLiteral("sqlite3 PRAGMA x;"), nullptr, [&] { return RunProcess(shell, {file}, script, out); }};
    const BenchResult r = RunInterleaved(ours, base, 20);
    PrintBenchLine(QStringLiteral("pragma_read"), r, 3.0);
    return r.ok ? 0 : 1;
}
