// The project window's searches: the file search with sub-folders and "*.*db" against GNU find
// (each without its start-up), and the table search "cust" over 500 files against one sqlite3
// shell doing the same query per file. Also the file search's peak memory rise over 100,000
// files against its list's text.
#include "BenchCommon.h"
#include "KvdSearch.h"
#include "StdSQLite3.h"
#include "StdToolsFiles.h"
#include "TStringList.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <sys/resource.h>

namespace {

long peakRssKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

bool writeFile(const QString& Path, const QByteArray& Bytes)
{
    QFile f(Path);
    return f.open(QIODevice::WriteOnly) && f.write(Bytes) == Bytes.size();
}

// 200 folders of 100 files: 500 SQLite files with a table Customer, 500 text files that also
// match "*.*db", the rest other names. The SQLite files are listed in DBList.
bool makeTree(const QString& Root, const QString& DBList)
{
    const QString tmpl = Root + "/template.sqlite";
    sqlite3* h = nullptr;
    if (sqlite3_open(tmpl.toUtf8().constData(), &h) != SQLITE_OK) return false;
    sqlite3_exec(h, "CREATE TABLE Customer(id INTEGER PRIMARY KEY, email TEXT); CREATE TABLE Orders(a);", nullptr,
                 nullptr, nullptr);
    sqlite3_close(h);
    QStringList dbs;
    int n = 0;
    for (int d = 0; d < 200; ++d) {
        const QString dir = Root + QString("/tree/d%1").arg(d, 3, 10, QChar('0'));
        if (!QDir().mkpath(dir)) return false;
        for (int i = 0; i < 100; ++i, ++n) {
            if (n % 40 == 0) {
                const QString f = dir + QString("/base%1.db").arg(i);
                if (!QFile::copy(tmpl, f)) return false;
                dbs << f;
            } else if (n % 40 == 20) {
                if (!writeFile(dir + QString("/text%1.sqlitedb").arg(i), "just some text\n")) return false;
            } else if (!writeFile(dir + QString("/other%1.txt").arg(i), "x")) {
                return false;
            }
        }
    }
    QFile::remove(tmpl);
    return writeFile(DBList, dbs.join('\n').toUtf8() + '\n');
}

// The file search itself (collect, sort, header check), timed inside the process.
int runFiles(const QString& Root)
{
    QElapsedTimer t;
    t.start();
    const QStringList kept = SearchDBFiles({{Root, true}}, "*.*db", {});
    const double seconds = t.nsecsElapsed() / 1e9;
    std::printf("seconds=%.6f\n", seconds);
    return kept.size() == 500 ? 0 : 3;
}

int runTables(const QString& ListFile)
{
    QFile f(ListFile);
    if (!f.open(QIODevice::ReadOnly)) return 2;
    const QStringList files = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    TSQLite3Database db;
    const QStringList lines = SearchSchemas(db, files, SearchLikePattern("cust"), false, {});
    return lines.size() == files.size() ? 0 : 3;
}

// The file search over 100,000 matching empty files: the rise of peak memory against the text of
// the collected names.
int runMemory(const QString& Root)
{
    const long before = peakRssKiB();
    qint64 text = 0;
    TSearchPorts p;
    const QStringList kept = SearchDBFiles({{Root, true}}, "*.*db", p);
    const long after = peakRssKiB();
    TStringList all;
    ListFilesCSV(Root, "*.*db", all, -1, true, false);
    for (int i = 0; i < all.Count(); ++i) text += all[i].toUtf8().size();
    std::printf("files=%d kept=%d list_text_kib=%lld rss_rise_kib=%ld rise/text=%.2f (target under 4)\n",
                all.Count(), int(kept.size()), static_cast<long long>(text / 1024), after - before,
                text > 0 ? double(after - before) * 1024 / double(text) : 0.0);
    return 0;
}

bool makeMemoryTree(const QString& Root)
{
    for (int d = 0; d < 1000; ++d) {
        const QString dir = Root + QString("/m%1").arg(d, 4, 10, QChar('0'));
        if (!QDir().mkpath(dir)) return false;
        for (int i = 0; i < 100; ++i)
            if (!writeFile(dir + QString("/file_number_%1.db").arg(i), QByteArray())) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("--files")) return runFiles(args[2]);
    if (args.size() >= 3 && args[1] == QLatin1String("--tables")) return runTables(args[2]);
    if (args.size() >= 3 && args[1] == QLatin1String("--memory")) return runMemory(args[2]);

    QTemporaryDir dir;
    const QString root = dir.path();
    const QString list = root + "/dbs.txt";
    if (!makeTree(root, list)) {
        std::printf("could not make the tree\n");
        return 1;
    }
    const QString find = QStandardPaths::findExecutable("find");
    const QString shell = QStandardPaths::findExecutable("sqlite3");
    if (find.isEmpty() || shell.isEmpty()) {
        std::printf("find or sqlite3 missing\n");
        return 1;
    }
    const QString out = root + "/out.txt";
    // the shell's script: each file opened read-only and queried as ours does
    QByteArray script;
    QFile lf(list);
    lf.open(QIODevice::ReadOnly);
    for (const QByteArray& f : lf.readAll().split('\n'))
        if (!f.isEmpty())
            script += ".open --readonly '" + f + "'\nSELECT tbl_name FROM sqlite_master WHERE tbl_name LIKE '%cust%' "
                      "GROUP BY tbl_name;\n";
    const QString scriptFile = root + "/tables.sql";
    writeFile(scriptFile, script);

    // ours is timed inside its process; find's time is less its start-up, the quickest of five
    // finds over an empty folder, so neither side counts its start-up
    const QString tree = root + "/tree", empty = root + "/empty";
    QDir().mkpath(empty);
    double findStart = 1e9;
    for (int i = 0; i < 5; ++i)
        findStart = std::min(findStart, RunProcess(find, {empty, "-type", "f", "-iname", "*.*db"}, QString(), out).seconds);
    BenchSide oursFiles{"SearchDBFiles", nullptr, [&] { return RunTimedSelf({"--files", tree}, out); }};
    BenchSide baseFiles{"find -iname", nullptr, [&] {
                            BenchRun r = RunProcess(find, {tree, "-type", "f", "-iname", "*.*db"}, QString(), out);
                            r.seconds -= findStart;
                            return r;
                        }};
    const BenchResult files = RunInterleaved(oursFiles, baseFiles, 5);

    const QString memRoot = root + "/mem";
    QString memLine = "memory: not measured";
    if (makeMemoryTree(memRoot)) {
        const QString memOut = root + "/mem.txt";
        RunProcess(SelfPath(), {"--memory", memRoot}, QString(), memOut);
        QFile m(memOut);
        if (m.open(QIODevice::ReadOnly)) memLine = QString::fromUtf8(m.readAll()).trimmed();
    }
    std::printf("%s\n", memLine.toUtf8().constData());
    PrintBenchLine("search_files", files, 3.0);

    BenchSide oursTables{"SearchSchemas", nullptr, [&] { return RunProcess(SelfPath(), {"--tables", list}); }};
    BenchSide baseTables{"sqlite3 .open --readonly", nullptr,
                         [&] { return RunProcess(shell, {"-batch"}, scriptFile, out); }};
    PrintBenchLine("search_tables", RunInterleaved(oursTables, baseTables, 5), 2.0);
    return 0;
}
