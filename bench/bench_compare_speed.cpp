// The table comparison on two 1,000,000-row tables that differ in 800 rows spread over the whole
// table, against sqldiff on the same tables. compare_find: ours from compare to the filled data
// page, the base sqldiff's listing. compare_fix: ours the whole road (compare, data comparison, a
// fix request for every marked value and missing row, Apply), the base sqldiff's output run into
// the right file between BEGIN and COMMIT by the sqlite3 shell. Both sides' results are checked
// with sqldiff afterwards.
#include "BenchCommon.h"
#include "BenchHome.h"
#include "Dialogs.h"
#include "KvdComp.h"
#include "StdSQLite3.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Builds three databases once, then times two jobs on them: listing the differences and removing
// them. The measured side is this same executable started again with find or fix. It drives the
// comparison window in code and prints the seconds of its own clock, which the parent reads back
// from report.txt, so building the window is not counted. The base side is sqldiff, for the second
// job followed by the sqlite3 shell. The column list here serves every table, so sqldiff meets the
// same schema on both sides.
const char* const kColumns = "(id INTEGER PRIMARY KEY, name TEXT, qty INTEGER, price REAL, note TEXT)";

// Feeds Script to the sqlite3 shell on standard input. Success needs both exit code 0 and an empty
// error stream, so a mere warning fails the call too. With -bail the shell stops at the first
// error.
bool shell(const QString& File, const QString& Script)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), File});
    if (!p.waitForStarted()) return false;
    p.write(Script.toUtf8());
    // Closing the channel gives the shell its end of input; without it the endless wait below
    // would not return.
    p.closeWriteChannel();
    p.waitForFinished(-1);
    const QByteArray err = p.readAllStandardError();
    if (!err.isEmpty()) std::fprintf(stderr, "%s\n", err.constData());
    return p.exitCode() == 0 && err.isEmpty();
}

// Fills three files: Work holds t1 and t2 side by side for the comparison window, while Left and
// Right each hold one of them under the name t, because sqldiff compares tables of the same name
// in two files.
bool makeFixture(const QString& Work, const QString& Left, const QString& Right)
{
    const QString cols = QString::fromLatin1(kColumns);
    // Each remainder of id by 5000 hits 1,000,000 / 5000 = 200 rows, so t2 gets 600 changed values
    // and lacks 200 rows. As 5000 is a multiple of 4, remainder 4 picks ids whose note is NULL in
    // t1 (4, 5004) and gives them text, while remainder 2 picks ids with a note (2, 5002) and
    // empties it. A change from and to NULL is thus both covered.
    const QString script =
        "CREATE TABLE t1" + cols + ";\n"
        "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 1000000) "
        "INSERT INTO t1 SELECT i, 'name ' || i, i % 1000, i * 0.25, CASE WHEN i % 4 = 0 THEN NULL ELSE 'note ' || i END "
        "FROM c;\n"
        "CREATE TABLE t2" + cols + ";\nINSERT INTO t2 SELECT * FROM t1;\n"
        "UPDATE t2 SET name = name || ' changed' WHERE id % 5000 = 1;\n"
        "UPDATE t2 SET note = NULL WHERE id % 5000 = 2;\n"
        "UPDATE t2 SET note = 'given ' || id WHERE id % 5000 = 4;\n"
        "DELETE FROM t2 WHERE id % 5000 = 3;\n"
        "ATTACH '" + Left + "' AS l; CREATE TABLE l.t" + cols + "; INSERT INTO l.t SELECT * FROM t1;\n"
        "ATTACH '" + Right + "' AS r; CREATE TABLE r.t" + cols + "; INSERT INTO r.t SELECT * FROM t2;\n";
    return shell(Work, script);
}

// sqldiff's listing of what turns A's t into B's.
QByteArray sqldiff(const QString& A, const QString& B)
{
    QProcess p;
    p.start(QStringLiteral("sqldiff"), {QStringLiteral("--table"), QStringLiteral("t"), A, B});
    p.waitForFinished(-1);
    // The error text is joined to the listing, so a sqldiff that fails with a message does not
    // pass for an empty difference.
    return p.readAllStandardOutput() + p.readAllStandardError();
}

bool copyFile(const QString& From, const QString& To)
{
    // QFile::copy refuses to overwrite, so the copy of the run before has to go first.
    QFile::remove(To);
    return QFile::copy(From, To);
}

// One run of ours in this process: Fix false stops at the filled data page.
int runOurs(const QString& File, bool Fix)
{
    // Nobody is there to answer: modal prompts get Yes, the others a default answer.
    setMessgResponder([](const MessgPrompt& p) { return p.modal ? MessgAnswer::Yes() : MessgAnswer(); });
    TSQLite3Database db;
    if (!db.Open(File, 0, false, true, false)) return 2;
    TfrmKvdComp w;
    QElapsedTimer clock;
    clock.start();
    if (!w.compare(&db, QStringLiteral("t1"), QStringLiteral("t2"))) return 3;
    w.btnCompareContentClick();
    // The grid's row 0 is its header, so data rows run from 1 to rows.
    const int rows = w.core.sgDataComp.RowCount() - 1;
    // The fixture's numbers are checked before any time is reported: 200 missing rows and 600
    // values, one per changed row, make 800. A comparison that finds anything else ends with code
    // 4.
    if (rows != 800 || w.core.TotRowDiffs != 200 || w.core.TotDataDiffs != 600) {
        std::fprintf(stderr, "rows %d, missing %d, values %d\n", rows, w.core.TotRowDiffs, w.core.TotDataDiffs);
        return 4;
    }
    if (Fix) {
        for (int r = 1; r <= rows; ++r) {
            w.sgDataCompSelectCell(2, r);
            // Selecting the row sets the buttons. Where the insert is enabled, one request covers
            // the whole row and its single values are skipped.
            if (w.btnRDFixInsert->isEnabled()) {
                w.btnRDFixesClick(w.btnRDFixInsert);
                continue;
            }
            // Walks the values of the selected row, again past a header, and requests a fix for
            // those where the button is enabled.
            for (int d = 1; d < w.core.sgRowData.RowCount(); ++d) {
                w.sgRowDataSelectCell(1, d);
                if (w.btnRDFixRight->isEnabled()) w.btnRDFixesClick(w.btnRDFixRight);
            }
        }
        // 200 inserts and 600 value fixes must be queued; a smaller number would make the timed
        // work too light.
        if (w.lbFixes->count() != 800) {
            std::fprintf(stderr, "%d fixes\n", w.lbFixes->count());
            return 5;
        }
        w.btnFixFixNowClick();
        // An emptied list is the sign that the fixes were applied; if entries remain, lastError is
        // printed and the run fails.
        if (w.lbFixes->count() != 0) {
            std::fprintf(stderr, "not applied: %s\n", qPrintable(w.lastError));
            return 6;
        }
    }
    // readSeconds scans for exactly this text at the start of the output, so both must change
    // together.
    std::printf("seconds=%.6f\n", double(clock.nsecsElapsed()) / 1e9);
    setMessgResponder({});
    return 0;
}

// Gives 0 when the file can't be opened or doesn't start with the expected text; the caller takes
// 0 as a failed run.
double readSeconds(const QString& File)
{
    QFile f(File);
    double s = 0;
    if (f.open(QIODevice::ReadOnly)) std::sscanf(f.readAll().constData(), "seconds=%lf", &s);
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    // The child's branch. The home folder is set before the application object is built, and the
    // temporary directory is declared first so that it outlives both.
    if (argc == 3 && (QByteArray(argv[1]) == "find" || QByteArray(argv[1]) == "fix")) {
        QTemporaryDir home;
        UseBenchHome(home.path());
        QApplication app(argc, argv);
        return runOurs(QString::fromLocal8Bit(argv[2]), QByteArray(argv[1]) == "fix");
    }
    QCoreApplication app(argc, argv);
    const QString sqldiffExe = QStandardPaths::findExecutable("sqldiff");
    const QString shellExe = QStandardPaths::findExecutable("sqlite3");
    if (sqldiffExe.isEmpty() || shellExe.isEmpty()) {
        std::fprintf(stderr, "sqldiff (sqlite3-tools) and the sqlite3 shell are needed\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString work = dir.filePath("work.db"), left = dir.filePath("left.db"), right = dir.filePath("right.db");
    if (!makeFixture(work, left, right)) {
        std::fprintf(stderr, "cannot build the tables\n");
        return 1;
    }
    const QString report = dir.filePath("report.txt"), copy = dir.filePath("copy.db"),
                  rightCopy = dir.filePath("right-copy.db"), diff = dir.filePath("diff.sql"),
                  fix = dir.filePath("fix.sql");
    const QString self = SelfPath();
    auto ours = [&](const char* mode, const QString& file) {
        BenchRun r = RunProcess(self, {QString::fromLatin1(mode), file}, QString(), report);
        // The child's own figure replaces the process time, and a run without one does not count
        // as good.
        r.seconds = readSeconds(report);
        r.ok = r.ok && r.seconds > 0;
        return r;
    };
    bool allOk = true;

    // finding the differences
    {
        const BenchSide o{"ours", {}, [&] { return ours("find", work); }};
        // The order right, left asks for the changes that turn the right table into the left one,
        // the same direction as the fixes.
        const BenchSide b{"sqldiff", {}, [&] { return RunProcess(sqldiffExe, {"--table", "t", right, left}, QString(), "/dev/null"); }};
        const BenchResult r = RunInterleaved(o, b, 5);
        PrintBenchLine(QStringLiteral("compare_find"), r, 1.00);
        allOk = allOk && r.ok;
    }

    // the whole road, each run on fresh copies
    {
        const BenchSide o{"ours", [&] { copyFile(work, copy); }, [&] { return ours("fix", copy); }};
        const BenchSide b{"sqldiff + sqlite3",
                          [&] { copyFile(right, rightCopy); },
                          [&] {
                              BenchRun d = RunProcess(sqldiffExe, {"--table", "t", rightCopy, left}, QString(), diff);
                              QElapsedTimer clock;
                              clock.start();
                              QFile in(diff), out(fix);
                              if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) return BenchRun{};
                              // One transaction around the whole listing spares the shell a commit
                              // for each statement.
                              out.write("BEGIN;\n" + in.readAll() + "COMMIT;\n");
                              // Closing flushes the script to disk before the shell reads it.
                              out.close();
                              const double glue = double(clock.nsecsElapsed()) / 1e9;
                              BenchRun s = RunProcess(shellExe, {rightCopy}, fix, "/dev/null");
                              // The three steps run one after another, so their times add up,
                              // while peak memory is the larger of the two processes' peaks, not
                              // their sum.
                              return BenchRun{d.seconds + glue + s.seconds, std::max(d.peakRssKiB, s.peakRssKiB),
                                              d.ok && s.ok, d.cpuSeconds + s.cpuSeconds};
                          }};
        const BenchResult r = RunInterleaved(o, b, 5);
        // the last copies of both sides hold their fixed tables
        const QString oursT = dir.filePath("ours-t.db");
        QFile::remove(oursT);
        // The window repaired t2 inside the work copy. It is exported as t into a file of its own
        // so that sqldiff can set it against left.db.
        const bool exported = shell(copy, "ATTACH '" + oursT + "' AS c; CREATE TABLE c.t" + QString::fromLatin1(kColumns) +
                                              "; INSERT INTO c.t SELECT * FROM t2;");
        // A failed export yields a non-empty text and so counts as a remaining difference.
        const QByteArray oursDiff = exported ? sqldiff(left, oursT) : QByteArray("export failed");
        const QByteArray baseDiff = sqldiff(left, rightCopy);
        std::printf("  sqldiff after the fixes: ours %s, base %s\n", oursDiff.isEmpty() ? "empty" : "NOT EMPTY",
                    baseDiff.isEmpty() ? "empty" : "NOT EMPTY");
        PrintBenchLine(QStringLiteral("compare_fix"), r, 3.00);
        allOk = allOk && r.ok && oursDiff.isEmpty() && baseDiff.isEmpty();
    }
    return allOk ? 0 : 1;
}
