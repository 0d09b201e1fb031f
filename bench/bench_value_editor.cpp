// The Edit Data page on 10,000 rows of six columns: the load from the refresh click until the
// grid is filled, against the sqlite3 shell writing the same SELECT as CSV; the commit of 3,000
// changes, against the shell running the box's script in one transaction; and the wait of a
// 10 ms timer while 20 characters are typed with those changes pending.
#include "BenchCommon.h"
#include "KvdEditTrack.h"
#include "KvdMain.h"
#include "StdTools.h"
#include "SynEdit.h"
#include "TStringGridView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The ids run from 1 to Rows, and the grid has one row more for its headings, so a full load shows
// 10,001 grid rows.
constexpr int Rows = 10000;
// The three counts add up to the 3,000 that the commit's status text is compared with. The edits
// take rows 1 to 2000 and the deletions 9501 to 10000, so no change falls on a row that another
// one touches.
constexpr int EditedCells = 2000, AddedRows = 500, DeletedRows = 500;
// The limit is written out here, so it has to change together with Rows and the EdtLimit setting.
const char* const LoadSQL = "SELECT \"id\",\"id\",\"a\",\"b\",\"c\",\"d\",\"e\" FROM \"t\" WHERE 1 LIMIT 10000";

// Runs an event loop for ms milliseconds, so that events queued by earlier calls get handled
// before the caller goes on.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Answers false when the file can't be opened and also when fewer bytes were taken than given; old
// content is cut off first.
bool writeFile(const QString& name, const QByteArray& data)
{
    QFile f(name);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// The window on t with the editor loaded; the settings of this run give it all rows.
std::unique_ptr<TfrmKvdMain> openEditor(const QString& dbFile)
{
    // This limit has to cover Rows, as RunOurs gives up with exit code 2 when the grid holds
    // fewer.
    ConfigSetStr(QStringLiteral("EdtLimit"), QStringLiteral("10000"));
    auto w = std::make_unique<TfrmKvdMain>();
    w->Init(dbFile, QStringLiteral("t"));
    w->Show();
    w->PageControl1->setCurrentWidget(w->tsEdit);
    // Showing the window and changing the page queue events; handling them here keeps them out of
    // the time measured later.
    settle(50);
    return w;
}

// 2,000 edited cells, 500 added rows and 500 deleted rows, tracked as the grid's handlers track
// them, then one script built.
void makeChanges(TfrmKvdMain& w)
{
    // setup only: typing each change through the grid would rebuild the script 3,000 times
    auto& track = const_cast<TEditorTrack&>(w.EditTrack());
    // Grid rows count from 1 here, so r runs to EditedCells inclusive.
    for (int r = 1; r <= EditedCells; ++r) KvdEditTrack::SetCellText(track, 2, r, QStringLiteral("edited %1").arg(r));
    for (int r = Rows - DeletedRows + 1; r <= Rows; ++r) KvdEditTrack::DeleteEditRow(track, r);
    for (int i = 0; i < AddedRows; ++i) {
        // The row number comes from the track itself, and both cell texts below go to that row.
        const int row = KvdEditTrack::AddEditRow(track);
        KvdEditTrack::SetCellText(track, 2, row, QStringLiteral("added %1").arg(i));
        KvdEditTrack::SetCellText(track, 3, row, QString::number(i));
    }
    // The track was changed behind the grid's back, so its row count is set by hand: 10,000 loaded
    // and 500 added rows plus the headings make 10,501. Deleted rows stay in the count.
    w.sgEditor->SetRowCount(track.Count() + 1);
    w.BuildEditScript();
}

// "--ours load|commit|typing db out": one measured action in a window of its own.
int RunOurs(const QString& mode, const QString& dbFile, const QString& outFile, int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::unique_ptr<TfrmKvdMain> w = openEditor(dbFile);
    // A partly loaded table would make each mode measure less work than it claims.
    if (w->sgEditor->RowCount() != Rows + 1) return 2;
    QString result;
    if (mode == QLatin1String("load")) {
        QElapsedTimer clock;
        clock.start();
        // click() emits its signal before it returns and the clock is read straight after, with no
        // event loop between, so only work done inside the click is counted.
        w->btnEditorRefresh->click();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        const bool ok = w->sgEditor->RowCount() == Rows + 1 && w->lblStatus->text() == "Editor values loaded.";
        // The line reads like "0.1234 1": the seconds, then 1 for a correct result. oursRun splits
        // it at the space.
        result = QString("%1 %2").arg(seconds, 0, 'f', 4).arg(ok ? 1 : 0);
    } else if (mode == QLatin1String("script")) {
        makeChanges(*w);
        // Here outFile receives the SQL itself instead of a result line, hence the return before
        // the common write at the end. BEGIN and COMMIT make the shell run it as one transaction.
        if (!writeFile(outFile, ("BEGIN;\r\n" + w->memEditScript->Text() + "COMMIT;\r\n").toUtf8())) return 3;
        return 0;
    } else if (mode == QLatin1String("commit")) {
        makeChanges(*w);
        QElapsedTimer clock;
        clock.start();
        w->btnEditorCommit->click();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        // The 3000 is EditedCells + AddedRows + DeletedRows and has to follow them.
        const bool ok = w->lblStatus->text() == "Success - 3000 updates succeeded";
        // the reload that ends a commit, on its own
        clock.restart();
        w->btnEditorRefresh->click();
        const double reload = double(clock.nsecsElapsed()) / 1e9;
        // The third field lets the driver subtract the reload: 0.9000 for the commit and 0.2000
        // for the reload leave 0.7 s for the statements.
        result = QString("%1 %2 %3").arg(seconds, 0, 'f', 4).arg(ok ? 1 : 0).arg(reload, 0, 'f', 4);
    } else {
        makeChanges(*w);
        // one cell edited by keys, a key every 30 ms, while a 10 ms timer notes its longest wait
        TStringGridView* v = w->sgEditorView;
        // Row 2010 lies after the edited rows and well before the deleted ones, so typing starts
        // on a cell without a pending change.
        const QModelIndex cell = v->GridModel()->index(EditedCells + 10, 1);
        v->scrollTo(cell);
        v->setCurrentIndex(cell);
        v->edit(cell);
        QPlainTextEdit* editor = nullptr;
        // The view may own other text editors that are hidden; the one that edit() opened is
        // picked by being visible.
        for (QPlainTextEdit* e : v->findChildren<QPlainTextEdit*>())
            if (e->isVisible()) editor = e;
        if (!editor) return 4;
        // With everything selected, the first key replaces the old cell text.
        editor->selectAll();
        QElapsedTimer clock;
        qint64 last = 0, worst = 0;
        QTimer ticker;
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            // The gap between two ticks includes the interval itself, so an idle loop gives about
            // 10 ms, while a key that blocks the thread for 80 ms shows up as a gap of at least
            // 80.
            const qint64 now = clock.elapsed();
            worst = std::max(worst, now - last);
            last = now;
        });
        QEventLoop loop;
        int typed = 0;
        QTimer keys;
        keys.setInterval(30);
        QObject::connect(&keys, &QTimer::timeout, [&] {
            // The loop ends one tick after the twentieth key, which gives the ticker time to
            // record the delay that key caused.
            if (typed == 20) {
                loop.quit();
                return;
            }
            // typed runs from 0 to 19, giving the letters a to t, and the key codes move along by
            // the same offset.
            const QString ch(QChar(u'a' + typed));
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A + typed, Qt::NoModifier, ch);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + typed, Qt::NoModifier, ch);
            // sendEvent handles the event before it returns and takes no ownership, so both events
            // can live on the stack, and the work a key causes holds up the ticker.
            QCoreApplication::sendEvent(editor, &press);
            QCoreApplication::sendEvent(editor, &release);
            ++typed;
        });
        // The clock starts before the ticker because last begins at 0, which stands for this
        // moment.
        clock.start();
        ticker.start();
        keys.start();
        loop.exec();
        const QString script = w->memEditScript->Text();
        // The unbroken run of letters proves that every key reached the script in order; the count
        // of 10,500 shows that the pending rows are still tracked.
        const bool ok = script.contains("abcdefghijklmnopqrst") && w->EditTrack().Count() == Rows + AddedRows;
        result = QString("%1 %2").arg(worst).arg(ok ? 1 : 0);
    }
    return writeFile(outFile, result.toUtf8()) ? 0 : 5;
}

bool makeTable(const QString& dbFile)
{
    // CREATE TABLE would fail on a file left from before.
    QFile::remove(dbFile);
    // Only %1 is a place marker for arg: the modulo signs are followed by a space and %.40c by a
    // dot, so they pass through unchanged. Column d holds commas and quotes that CSV has to
    // escape, and e is NULL in every seventh row.
    const QString sql =
        QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, a TEXT, b INTEGER, c REAL, d TEXT, e TEXT);"
                       "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM n WHERE x<%1) "
                       "INSERT INTO t SELECT x, 'name ' || x, x % 1000, x * 0.25, 'd, \"quoted\" ' || x,"
                       " CASE WHEN x % 7 = 0 THEN NULL ELSE printf('%.40c', 'e') END FROM n;")
            .arg(Rows);
    return RunProcess("sqlite3", {dbFile, sql}).ok;
}

// One "ours" run: its measured figure and whether the result was right.
BenchRun oursRun(const QString& self, const QString& mode, const QString& db, const QString& out, qint64* figure,
                 double* reload = nullptr)
{
    BenchRun r = RunProcess(self, {"--ours", mode, db, out});
    QFile f(out);
    // The out file is used again by later runs, so its content counts only after the child exited
    // with 0; otherwise an older result could be read.
    if (!r.ok || !f.open(QIODevice::ReadOnly)) {
        r.ok = false;
        return r;
    }
    const QList<QByteArray> v = f.readAll().trimmed().split(' ');
    r.ok = v.size() >= 2 && v[1] == "1";
    // Modes that write two fields have no third one; value() then gives an empty array and the
    // reload becomes 0.
    if (reload) *reload = v.value(2).toDouble();
    // With figure given, r.seconds keeps the wall time of the whole process; without it, the
    // child's own measurement replaces that time.
    if (figure)
        *figure = v.value(0).toLongLong();
    else
        r.seconds = v.value(0).toDouble();
    return r;
}

bool copyFile(const QString& from, const QString& to)
{
    // QFile::copy refuses to overwrite, so the target has to go first.
    QFile::remove(to);
    return QFile::copy(from, to);
}
} // namespace

int main(int argc, char** argv)
{
    // The child branch returns before the QCoreApplication below, since RunOurs makes a
    // QApplication and a process may hold only one application object.
    if (argc == 5 && QByteArray(argv[1]) == "--ours")
        return RunOurs(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                       QString::fromLocal8Bit(argv[4]), argc, argv);

    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // The child processes inherit these variables, which keeps their settings inside the temporary
    // folder.
    qputenv("HOME", dir.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit());
    const QString db = dir.filePath("edit.sqlite"), work = dir.filePath("work.sqlite");
    const QString out = dir.filePath("ours.txt"), script = dir.filePath("script.sql");
    if (!makeTable(db)) {
        std::fprintf(stderr, "could not build the table with the sqlite3 shell\n");
        return 1;
    }
    const QString self = SelfPath();

    BenchSide loadOurs{"ours", nullptr, [&] { return oursRun(self, "load", db, out, nullptr); }};
    BenchSide loadBase{"sqlite3 shell", nullptr, [&] {
                           return RunProcess("sqlite3", {"-csv", db, LoadSQL}, QString(), "/dev/null");
                       }};
    const BenchResult load = RunInterleaved(loadOurs, loadBase, 5);

    // the box's script as the window builds it, for the shell
    copyFile(db, work);
    // The script is built once and serves every shell run, as each of them starts from a fresh
    // copy of the same table.
    const BenchRun built = RunProcess(self, {"--ours", "script", work, script});
    std::vector<double> statements;
    // A commit changes the file, so each run needs the untouched table again.
    BenchSide commitOurs{"ours", [&] { copyFile(db, work); },
                         [&] {
                             double reload = 0;
                             const BenchRun r = oursRun(self, "commit", work, out, nullptr, &reload);
                             statements.push_back(r.seconds - reload);
                             return r;
                         }};
    BenchSide commitBase{"sqlite3 shell", [&] { copyFile(db, work); },
                         [&] { return RunProcess("sqlite3", {work}, script, "/dev/null"); }};
    const BenchResult commit = RunInterleaved(commitOurs, commitBase, 5);

    qint64 worstWait = 0;
    bool typingOk = true;
    for (int i = 0; i < 5; ++i) {
        qint64 wait = 0;
        copyFile(db, work);
        // oursRun stands before the && so that it still runs after an earlier failure.
        typingOk = oursRun(self, "typing", work, out, &wait).ok && typingOk;
        // The worst of the five runs is reported, not their median.
        worstWait = std::max(worstWait, wait);
    }
    std::printf("  typing 20 characters with 3,000 changes pending: longest wait of a 10 ms timer %lld ms "
                "(target <= 100)%s\n",
                worstWait, typingOk ? "" : " (typing failed)");
    std::sort(statements.begin(), statements.end());
    std::printf("  commit without the reload that ends it: median %.3f s (the shell %.3f s)\n",
                statements.empty() ? 0.0 : statements[statements.size() / 2], commit.baseMedian);
    PrintBenchLine("value_editor_load", load, 3.0);
    PrintBenchLine("value_editor_commit", commit, 1.5);
    return load.ok && commit.ok && built.ok && typingOk ? 0 : 1;
}
