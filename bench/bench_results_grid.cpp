// A query into the database window's results grid, from the click on the run button until the
// grid is filled and painted, against the sqlite3 shell writing the same rows as CSV.
#include "BenchCommon.h"
#include "KvdMain.h"
#include "ProcMemory.h"
#include "StdSQLite3.h"
#include "StdTools.h"
#include "SynEdit.h"
#include "TStringGridView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QEventLoop>
#include <cstdio>

namespace {

// What the grid shows as result CSV: its bytes, and the bytes of its last line.
void shownText(const TStringGrid& g, qint64& bytes, qint64& lastLine)
{
    bytes = lastLine = 0;
    for (int r = 0; r < g.RowCount(); ++r) {
        // Starts at 2 for the line end, and each column after the first adds 1 for its comma.
        // Fields of 1, 4 and 5 bytes give 2 + 1 + 5 + 6 = 14. Row 0, the header, is counted too.
        qint64 n = 2;
        for (int c = 0; c < g.ColCount(); ++c) n += CSVValueStr(g.Cells(c, r).toUtf8(), true).size() + (c > 0);
        bytes += n;
        lastLine = n;
    }
}

// The "ours" side: one window, one click; prints seconds, longest timer gap, memory and text.
int RunOurs(const QString& dbFile, const QString& outFile, int argc, char** argv)
{
    // Must come before QApplication is constructed, because Qt picks its platform plugin there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TfrmKvdMain w;
    w.Init(dbFile, "");
    w.memQry->SetText("SELECT * FROM t");
    w.Show();
    {
        // Runs the event loop for 50 ms so that showing the window and its first paint are over
        // before memory and time are taken.
        QEventLoop settle;
        QTimer::singleShot(50, &settle, &QEventLoop::quit);
        settle.exec();
    }
    const long rssBefore = ProcStatusKiB("VmRSS:");
    // The peak is reset only after the resident size is noted, so VmHWM later covers the query and
    // not the start-up. With 90,000 KiB before and a peak of 150,000 KiB, the reported rise is
    // 60,000 KiB.
    ResetPeakMemory();

    QElapsedTimer clock;
    // lastTick at 0 matches the start of the clock, so the first gap runs from just before the
    // click.
    qint64 lastTick = 0, longestGap = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });
    clock.start();
    ticker.start();
    w.btnQry->click();
    // repaint draws at once, whereas update would leave the painting to the event loop, after the
    // time is read.
    w.sgResultsView->viewport()->repaint();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    QCoreApplication::processEvents();   // the tick after the fill counts its gap
    // Read before shownText, whose conversion of each cell to CSV could otherwise raise the peak.
    const long hwm = ProcStatusKiB("VmHWM:");
    qint64 text = 0, lastLine = 0;
    shownText(*w.sgResults, text, lastLine);
    QFile out(outFile);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
    // Seven fields parted by spaces, which RunOursSide picks out by position, so a change in their
    // order has to be made in both places. The row count leaves out the header row.
    out.write(QString("%1 %2 %3 %4 %5 %6 %7\n")
                  .arg(seconds, 0, 'f', 4)
                  .arg(longestGap)
                  .arg(hwm - rssBefore)
                  .arg(text)
                  .arg(lastLine)
                  .arg(w.sgResults->RowCount() - 1)
                  .arg(w.lblStatus->text().startsWith("Query Success.") ? 1 : 0)
                  .toUtf8());
    return 0;
}

// Mixes plain, long, quoted and NULL values. Row 70, for example, gets code 'c70', a note of 80
// letters L followed by 70, the text say "hi" 70 with its quotes, score 17.5, a NULL qty and the
// day 2020-03-11.
bool MakeTable(const QString& dbFile, int rows)
{
    QFile::remove(dbFile);
    const QString sql = QStringLiteral(
        "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, code TEXT, note TEXT, said TEXT, score REAL, qty INTEGER,"
        " day TEXT);"
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<%1) "
        "INSERT INTO t SELECT x, 'name ' || x, 'c' || (x % 97),"
        " CASE WHEN x % 10 = 0 THEN printf('%.80c', 'L') || x ELSE 'short ' || x END,"
        " CASE WHEN x % 2 THEN 'a, b ' || x ELSE 'say \"hi\" ' || x END, x * 0.25,"
        " CASE WHEN x % 7 = 0 THEN NULL ELSE x % 1000 END, date('2020-01-01', '+' || (x % 3650) || ' days')"
        " FROM c;").arg(rows);
    return RunProcess("sqlite3", {dbFile, sql}).ok;
}

struct OursRun {
    BenchRun run;
    qint64 gapMs = 0, memKiB = 0, text = 0, lastLine = 0, rows = 0;
    bool success = false;
};

OursRun RunOursSide(const QString& self, const QString& db, const QString& out)
{
    OursRun r;
    r.run = RunProcess(self, {"--ours", db, out});
    QFile f(out);
    // The output file is shared by successive runs, so the child's result is tested first; after a
    // failed run the file may still hold the figures of an earlier one.
    if (!r.run.ok || !f.open(QIODevice::ReadOnly)) {
        r.run.ok = false;
        return r;
    }
    // Without trimmed the last field would keep its line break and never equal "1".
    const QList<QByteArray> v = f.readAll().trimmed().split(' ');
    if (v.size() < 7) {
        r.run.ok = false;
        return r;
    }
    // Replaces the process time with the child's own, which spans click to paint; the shell's time
    // stays that of its whole process.
    r.run.seconds = v[0].toDouble();
    r.gapMs = v[1].toLongLong();
    r.memKiB = v[2].toLongLong();
    r.text = v[3].toLongLong();
    r.lastLine = v[4].toLongLong();
    r.rows = v[5].toLongLong();
    r.success = v[6] == "1";
    // The child exits with 0 even when its query fails, so the status flag decides whether the run
    // counts.
    r.run.ok = r.success;
    return r;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "--ours")
        return RunOurs(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), argc, argv);

    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // the window's settings go to a folder of this run
    qputenv("HOME", dir.path().toLocal8Bit());
    // Children inherit both variables. XDG_CONFIG_HOME takes precedence over the .config folder
    // under HOME, so setting HOME alone would not be enough where it is already defined.
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit());
    const QString db = dir.filePath("grid.sqlite"), big = dir.filePath("grid1m.sqlite");
    if (!MakeTable(db, 100000) || !MakeTable(big, 1000000)) {
        std::fprintf(stderr, "could not build the tables with the sqlite3 shell\n");
        return 1;
    }
    const QString self = SelfPath(), out = dir.filePath("ours.txt");
    // The gap and the memory keep their worst value over the runs, while text holds that of the
    // latest run, which shows the same table each time.
    qint64 worstGap = 0, worstMem = 0, text = 0;
    BenchSide ours{"ours", nullptr, [&] {
                       const OursRun r = RunOursSide(self, db, out);
                       worstGap = std::max(worstGap, r.gapMs);
                       worstMem = std::max(worstMem, r.memKiB);
                       text = r.text;
                       return r.run;
                   }};
    BenchSide base{"sqlite3 shell", nullptr,
                   [&] { return RunProcess("sqlite3", {"-csv", "-header", db, "SELECT * FROM t"}, QString(), "/dev/null"); }};
    const BenchResult r = RunInterleaved(ours, base, 5);

    // A single run outside the timed comparison, used for the memory and the text cap.
    const OursRun m = RunOursSide(self, big, out);
    std::printf("  responsiveness: longest gap of a 10 ms timer %lld ms (target < 250)\n", worstGap);
    std::printf("  memory: %lld KiB for %lld KiB of text shown, %.1fx (target <= 10x)\n", worstMem, text / 1024,
                text > 0 ? double(worstMem) * 1024 / double(text) : 0.0);
    // The text fits the cap when only its last line crosses it. With a last line of 100 bytes,
    // 16,777,250 passes, as 16,777,150 remain without it, while 16,777,400 is reported as outside.
    // The memory target of 163840 KiB is 160 MiB, ten times the 16 MiB cap.
    std::printf("  1,000,000 rows: %lld KiB (target <= 163840), %lld rows, %lld bytes shown (cap 16777216, last row "
                "%lld)%s\n",
                m.memKiB, m.rows, m.text, m.lastLine,
                m.text >= 16777216 && m.text - m.lastLine < 16777216 ? "" : " (text outside the cap)");
    PrintBenchLine("results_grid", r, 2.0);
    // the peak rise of a full screen of text over the bytes of CSV text it shows
    const double riseMiB = double(m.memKiB) / 1024, textMiB = double(m.text) / 1048576;
    std::printf("bench results_grid_memory: rise=%.1f MiB text=%.1f MiB ratio=%.2f target=4.00%s\n", riseMiB, textMiB,
                textMiB > 0 ? riseMiB / textMiB : 0.0, m.run.ok ? "" : " (a run failed)");
    // Only failed runs change the exit code here; the gap, memory and cap figures are printed
    // beside their targets.
    return r.ok && m.run.ok ? 0 : 1;
}
