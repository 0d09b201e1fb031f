// Every write road of the tools to a named file, given the names that lead to an open database
// or cannot be written: the documentation's files, the import's CSV destination, the script
// and its parameter file, the script log. Each is refused, says no success, and the database
// stays byte for byte; a link swapped over the log's name while runs write it changes nothing.
#include "HeldTargetCases.h"
#include "KvdDBDocLayout.h"
#include "KvdFileImpStream.h"
#include "KvdHeldFiles.h"
#include "KvdScriptParams.h"
#include "KvdScriptRun.h"
#include "ScriptTestUtil.h"

namespace {
struct TRoad {
    const char* Name;
    // writes Target; answers the error (empty for a success)
    std::function<QString(const QString& Target)> Write;
};

// A run of Script on the held database with its log at OutFile; the run's first status.
QString runLogTo(TSQLite3Database& DB, TScriptCacheFixture& Cache, const QString& Script, const QString& OutFile)
{
    TKvdScriptRun run(DB, Cache.cache);
    TStringList params;
    QStringList status;
    run.Params = &params;
    run.EndMode = 1;   // test mode: rolled back
    run.OutFile = OutFile;
    run.Ports.Status = [&](const QString& t, int) { status << t; };
    Cache.open(Script);
    TScriptGridRows g;
    for (const QStringList& r : Cache.rows()) g.push_back({r[0].toLongLong(), r[2].toInt(), r[3].toInt()});
    run.runCommand(g, 1);
    return status.join(u'\n');
}
}  // namespace

TEST(HeldTargets, TheToolsRefuseEveryNameOfTheOpenDatabase)
{
    THeldDatabase h("held_tools");
    TScriptCacheFixture cache("held_tools_cache");
    const QString script = WriteScriptFile(cache.folder + "/s.sql", "SELECT count(*) FROM t;\n");
    ASSERT_GT(cache.open(script), 0);
    const TRoad roads[] = {
        {"documentation file", [](const QString& t) {
             QString e;
             return KvdDBDocLayout::SaveDocFile(t, "<html/>", e, ProgramHeldTest()) ? QString() : e;
         }},
        {"CSV destination", [](const QString& t) {
             auto sink = KvdFileImpStream::CSVFileSink(t, ProgramHeldTest());
             KvdFileImpStream::TSettings s;
             s.Names << "a";
             s.Types << "TEXT";
             QString e;
             if (!sink->Open(s, e)) return e;
             return sink->Finish(e) ? QString() : e;
         }},
        {"parameter file", [](const QString& t) {
             TStringList l;
             l.Add("Name=value");
             QString e;
             return KvdScriptParams::SaveParamFile(t, l, e, ProgramHeldTest()) ? QString() : e;
         }},
        {"script save", [&](const QString& t) {
             return cache.cache.saveScriptFile(t, nullptr, ProgramHeldTest()) ? QString() : cache.cache.LastError();
         }},
        {"script log", [&](const QString& t) {
             const QString s = runLogTo(h.DB, cache, script, t);
             return s.startsWith("Script not Started: Could not Create Output File: ") ? s : QString();
         }},
    };
    for (const TRoad& r : roads)
        for (const THeldTargetCase& c : h.Cases()) {
            const QString why = QString::fromLatin1(r.Name) + ": " + c.Name;
            const QString e = r.Write(c.Target);
            EXPECT_FALSE(e.isEmpty()) << why.toStdString();
            EXPECT_FALSE(e.contains("Succes", Qt::CaseInsensitive)) << why.toStdString() << ": " << e.toStdString();
            h.ExpectUnchanged(why);
        }
    // the words of the refusals
    QString e;
    EXPECT_FALSE(KvdDBDocLayout::SaveDocFile(h.Dir + "/fifo.db", "x", e, ProgramHeldTest()));
    EXPECT_TRUE(e.contains("The target is not a regular file")) << e.toStdString();
    EXPECT_EQ(runLogTo(h.DB, cache, script, h.Dir + "/sym.db").section(u'\n', 0, 0),
              "Script not Started: Could not Create Output File: The file is the database or in use by the program: " +
                  h.Dir + "/sym.db");
    EXPECT_EQ(runLogTo(h.DB, cache, script, h.Dir + "/fifo.db").section(u'\n', 0, 0),
              "Script not Started: Could not Create Output File: The target is not a regular file");
    // and a free name is written
    EXPECT_TRUE(runLogTo(h.DB, cache, script, h.Dir + "/run.output.txt").contains("Script Success."));
    EXPECT_TRUE(ReadAll(h.Dir + "/run.output.txt").contains("SELECT count(*) FROM t;"));
    h.ExpectUnchanged("the free log");
}

TEST(HeldTargets, ALinkSwappedOverTheNameOfTheScriptLogChangesNothing)
{
    THeldDatabase h("held_race_direct");
    TScriptCacheFixture cache("held_race_cache");
    const QString script = WriteScriptFile(cache.folder + "/s.sql", "SELECT * FROM t;\n");
    ASSERT_GT(cache.open(script), 0);
    const QString log = h.Dir + "/run.output.txt";
    h.RaceOver(log, [&] { runLogTo(h.DB, cache, script, log); });
}
