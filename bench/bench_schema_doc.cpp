// The text documentation and the HTML page of a 2,000-table file, against the sqlite3 shell's .schema.
#include "BenchCommon.h"
#include "BenchSchemaFile.h"
#include "KvdDBDocLayout.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>

// Without a mode argument the program prepares the database and times child processes of itself,
// one per mode, interleaved with the shell on the same file. A child started with --text or --html
// builds the document once and answers only through its exit code: 0 when the result is larger
// than a minimum size, 3 when it is not.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("--text")) {
        TStringList l;
        KvdDBDocLayout::GetDBDoc(l, args[2], 0);
        return l.Count() > 11 ? 0 : 3;
    }
    if (args.size() >= 3 && args[1] == QLatin1String("--html"))
        return KvdDBDocLayout::DBDocBytes(args[2], 4).size() > 1000 ? 0 : 3;

    QTemporaryDir dir;
    QString file, shell;
    if (!PrepareSchemaBench(dir, file, shell)) return 1;
    const QString nul = dir.filePath(QStringLiteral("out.txt"));
    BenchSide base{QStringLiteral("sqlite3 .schema"), nullptr,
                   [&] { return RunProcess(shell, {file, QStringLiteral(".schema")}, QString(), nul); }};
    bool ok = true;
    for (const char* mode : {"text", "html"}) {
        BenchSide ours{QString::fromLatin1(mode), nullptr,
                       [&] { return RunProcess(SelfPath(), {QStringLiteral("--") + QLatin1String(mode), file}); }};
        const BenchResult r = RunInterleaved(ours, base, 5);
        PrintBenchLine(QStringLiteral("schema_doc_") + QLatin1String(mode), r, 12.0);
        // A mode that is not ok fails the exit code, but the other one is still measured.
        ok = ok && r.ok;
    }
    return ok ? 0 : 1;
}
