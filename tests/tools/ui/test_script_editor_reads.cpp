// The script editor's reads of the files it names: a FIFO put at a name is never waited on,
// an activation reads the script only when its identity moved, and opening another script
// watches the file read, not the one before it.
#include "Dialogs.h"
#include "ScriptTestUtil.h"
#include "ScriptEditorActs.h"
#include "KvdMain.h"
#include "KvdScript.h"
#include "KvdScriptRead.h"
#include "KvdTools.h"
#include "ProcMemory.h"
#include "TMenuItem.h"
#include "testmain.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

QList<TfrmKvdScript*> Editors()
{
    QList<TfrmKvdScript*> out;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<TfrmKvdScript*>(t)) out << s;
    return out;
}

QByteArray Name(const QString& Path) { return QFile::encodeName(Path); }

void MakeFifo(const QString& Path)
{
    ::unlink(Name(Path).constData());
    ASSERT_EQ(::mkfifo(Name(Path).constData(), 0600), 0);
}

// Still a FIFO, and no reader holds it: a writer that does not wait finds nobody.
void ExpectFifoUnread(const QString& Path)
{
    struct stat st {};
    ASSERT_EQ(::lstat(Name(Path).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << Path.toStdString();
    const int fd = ::open(Name(Path).constData(), O_WRONLY | O_NONBLOCK);
    EXPECT_EQ(fd, -1) << Path.toStdString();
    EXPECT_EQ(errno, ENXIO) << Path.toStdString();
    if (fd >= 0) ::close(fd);
}

// Frees a reader blocked on one of the FIFOs once the test has had its time, so that a
// blocking open fails the test instead of hanging it.
class TFifoWatchdog {
public:
    explicit TFifoWatchdog(QStringList Fifos) : fFifos(std::move(Fifos))
    {
        fThread = std::thread([this] {
            std::unique_lock<std::mutex> hold(fLock);
            if (fDone.wait_for(hold, std::chrono::seconds(20), [this] { return fStop; })) return;
            while (!fStop) {
                for (const QString& f : fFifos)
                    if (const int fd = ::open(Name(f).constData(), O_WRONLY | O_NONBLOCK); fd >= 0) {
                        fFreed = true;
                        ::close(fd);
                    }
                fDone.wait_for(hold, std::chrono::milliseconds(20), [this] { return fStop; });
            }
        });
    }
    ~TFifoWatchdog()
    {
        {
            std::lock_guard<std::mutex> hold(fLock);
            fStop = true;
        }
        fDone.notify_all();
        fThread.join();
    }
    bool freed() const { return fFreed; }

private:
    QStringList fFifos;
    std::mutex fLock;
    std::condition_variable fDone;
    bool fStop = false;
    std::atomic<bool> fFreed{false};
    std::thread fThread;
};

struct ScriptEditorReads : ::testing::Test, ScriptEditorActs {
    QList<MessgPrompt> prompts;
    QString chosenFile;   // the answer of the next file dialog
    bool yes = true;      // the answer of the next question
    std::unique_ptr<QWidget> elsewhere;
    // a file dialog that, as a real one, takes the focus and gives it back to this window as it closes
    QPointer<QWidget> dialogOwner;
    void SetUp() override
    {
        setMessgResponder([this](const MessgPrompt& p) {
            prompts << p;
            if (p.routine.contains("File")) {
                if (dialogOwner) {
                    elsewhereShown()->activateWindow();
                    QTimer::singleShot(0, dialogOwner, [w = dialogOwner] { w->activateWindow(); });
                }
                return MessgAnswer::Files({chosenFile});
            }
            if (p.HasButton(mrYes)) return yes ? MessgAnswer::Yes() : MessgAnswer::No();
            return MessgAnswer::Ok();
        });
    }
    void TearDown() override
    {
        setMessgResponder({});
        ScriptReadWatch() = TScriptReadWatch();
        for (TfrmKvdScript* w : Editors()) delete w;
        elsewhere.reset();
    }
    QStringList questions() const
    {
        QStringList out;
        for (const MessgPrompt& p : prompts)
            if (!p.routine.contains("File")) out << p.header;
        return out;
    }
    QWidget* elsewhereShown()
    {
        if (!elsewhere) {
            elsewhere = std::make_unique<QWidget>();
            elsewhere->resize(200, 100);
            elsewhere->show();
        }
        return elsewhere.get();
    }
    // Another window of the program takes the focus.
    void showElsewhere()
    {
        elsewhereShown()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(elsewhere.get()));
    }
    // The user comes back to the editor from another window.
    void activate(TfrmKvdScript* W)
    {
        showElsewhere();
        W->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(W));
        QApplication::processEvents();
    }
};

}  // namespace

// A script and a parameter file replaced by FIFOs: the activation's question, Reload and Open
// come back at once with their texts, and the FIFOs are left as they were, unread.
TEST_F(ScriptEditorReads, FifosAtTheEditorsNamesAreNeverWaitedOn)
{
    const QString db = NewScriptTarget("reads-fifo", "CREATE TABLE t(id INTEGER PRIMARY KEY, v);");
    const QString folder = QFileInfo(db).absolutePath();
    const QString s = WriteScriptFile(folder + "/f.sql", "SELECT 1;\n");
    const QString params = folder + "/f.param.txt";
    const QString elsewhereFifo = folder + "/g.sql";
    MakeFifo(params);
    MakeFifo(elsewhereFifo);
    TFifoWatchdog watchdog({s, params, elsewhereFifo});

    // the parameter file is passed over; the script opens
    QPointer<TfrmKvdScript> w = OpenScriptEditor(db, s, "");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->lblStatus->text(), "The parameter file is not a regular file: " + params);
    EXPECT_EQ(w->fRunGrid.Cells(4, 1), "SELECT 1;");
    activate(w);

    MakeFifo(s);
    const QString refused = "The script is not a regular file: " + s;
    struct Step { const char* name; std::function<void()> act; QStringList asked; QString refusal; };
    const Step steps[] = {
        {"activation, Yes to the question", [&] { activate(w); }, {"Script-File updated"}, refused},
        {"the same FIFO again", [&] { activate(w); }, {}, ""},
        {"Reload", [&] { click(w->btnReload); }, {"Reset Script"}, refused},
        {"Open of the script", [&] { chosenFile = s; click(w->btnOpen); }, {}, refused},
        {"Open of another FIFO", [&] { chosenFile = elsewhereFifo; click(w->btnOpen); }, {},
         "The script is not a regular file: " + elsewhereFifo},
    };
    for (const Step& c : steps) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        w->lblStatus->clear();
        c.act();
        ASSERT_TRUE(w);
        EXPECT_EQ(questions(), c.asked);
        EXPECT_EQ(w->lblStatus->text(), c.refusal);
        // the window keeps the script it read
        EXPECT_EQ(w->fScriptFile, QFileInfo(s).absoluteFilePath());
        EXPECT_EQ(w->fRunGrid.Cells(4, 1), "SELECT 1;");
    }
    EXPECT_FALSE(watchdog.freed());
    for (const QString& f : {s, params, elsewhereFifo}) ExpectFifoUnread(f);
}

// An activation reads no byte while the script's identity (device, inode, size, both times) is
// the one read; a moved identity reads it once and the digest decides; an identity taken
// before the read catches a same-size rewrite that lands between the open and the read.
TEST_F(ScriptEditorReads, ActivationReadsTheScriptOnlyWhenItsIdentityMoved)
{
    const QString db = NewScriptTarget("reads-identity", "CREATE TABLE t(id INTEGER PRIMARY KEY, v);");
    const QString folder = QFileInfo(db).absolutePath();
    const QByteArray text = "SELECT 1;\n";
    const QString s = WriteScriptFile(folder + "/i.sql", text);
    QPointer<TfrmKvdScript> w = OpenScriptEditor(db, s, "");
    ASSERT_TRUE(w);
    activate(w);
    yes = false;
    const qint64 size = text.size();
    const auto readOn = [&](std::function<void()> Act) {
        const qint64 before = ScriptReadWatch().BytesRead;
        Act();
        return ScriptReadWatch().BytesRead - before;
    };
    // a change time just taken is not trusted: the activation after the one that read the
    // change reads the file again
    ASSERT_EQ(::utimensat(AT_FDCWD, Name(s).constData(), nullptr, 0), 0);
    prompts.clear();
    EXPECT_EQ(readOn([&] { activate(w); }), size);
    EXPECT_EQ(readOn([&] { activate(w); }), size);
    EXPECT_EQ(questions(), QStringList());

    // from here on the stamps are taken as if later, so every change time is old enough
    ScriptReadWatch().ClockAhead = 10'000'000'000;
    activate(w);
    struct stat old {};
    ASSERT_EQ(::stat(Name(s).constData(), &old), 0);
    struct Step { const char* name; std::function<void()> change; qint64 read; QStringList asked; };
    const Step steps[] = {
        {"nothing changed", [] {}, 0, {}},
        {"touch -d with the old time",
         [&] {
             const timespec times[2] = {old.st_atim, old.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, Name(s).constData(), times, 0), 0);
         },
         size, {}},
        {"and once more", [] {}, 0, {}},
        {"cp -p of other bytes of the same size", [&] { RewriteKeepingTime(s, "SELECT 2;\n", TKeepTime::Exact); }, size,
         {"Script-File updated"}},
        {"the same text again", [] {}, 0, {}},
    };
    for (const Step& c : steps) {
        SCOPED_TRACE(c.name);
        c.change();
        prompts.clear();
        EXPECT_EQ(readOn([&] { activate(w); }), c.read);
        EXPECT_EQ(questions(), c.asked);
    }

    // Reload reads "SELECT 2;"; the moment after its open another program puts a same-size
    // text with the same time at the name
    bool rewritten = false;
    ScriptReadWatch().BeforeRead = [&](const QString& File) {
        if (rewritten || File != w->fScriptFile) return;
        rewritten = true;
        const QString side = WriteScriptFile(folder + "/side.sql", "SELECT 3;\n");
        struct stat now {};
        ASSERT_EQ(::stat(Name(s).constData(), &now), 0);
        const timespec times[2] = {now.st_atim, now.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, Name(side).constData(), times, 0), 0);
        ASSERT_EQ(::rename(Name(side).constData(), Name(s).constData()), 0);
    };
    yes = true;
    click(w->btnReload);
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(w->fRunGrid.Cells(4, 1), "SELECT 2;");
    prompts.clear();
    yes = false;
    activate(w);
    EXPECT_EQ(questions(), QStringList({"Script-File updated"}));

    // a Save keeps the identity of the file it wrote
    click(w->btnSave);
    EXPECT_EQ(ReadAll(s), "SELECT 2;\r\n\r\n");
    struct stat saved {};
    ASSERT_EQ(::stat(Name(s).constData(), &saved), 0);
    EXPECT_EQ(w->fFileSpec.Id.Dev, quint64(saved.st_dev));
    EXPECT_EQ(w->fFileSpec.Id.Ino, quint64(saved.st_ino));
    EXPECT_EQ(w->fFileSpec.Id.MTime, qint64(saved.st_mtim.tv_sec) * 1000000000 + saved.st_mtim.tv_nsec);
}

// Database > Script Editor > Open from File... a script, Run, then Open... another: nothing is
// asked about the second file, and a Save leaves it as it is.
TEST_F(ScriptEditorReads, ASecondScriptOpenedAfterARunAsksNothing)
{
    InstallToolHooks();
    const QString db = NewScriptTarget("reads-second", "CREATE TABLE t(id INTEGER PRIMARY KEY, v);");
    const QString folder = QFileInfo(db).absolutePath();
    const QString first = WriteScriptFile(folder + "/first.sql", "INSERT INTO t VALUES(1, 'a');\n");
    const QByteArray secondText = "SELECT 2;\r\n\r\nSELECT 3;\r\n\r\n";
    const QString second = WriteScriptFile(folder + "/second.sql", secondText);
    auto main = std::make_unique<TfrmKvdMain>();
    main->Init(db, "t");
    main->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    chosenFile = first;
    main->mmnuDatabaseScriptFile1->trigger();
    QApplication::processEvents();
    ASSERT_EQ(Editors().size(), 1);
    QPointer<TfrmKvdScript> w = Editors()[0];
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->rbEndMode[0]->setChecked(true);
    click(w->btnRun);
    ASSERT_FALSE(w->Runner().running());
    prompts.clear();
    yes = false;   // should a question come, the window keeps what it has
    chosenFile = second;
    dialogOwner = w;
    click(w->btnOpen);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QApplication::processEvents();
    EXPECT_EQ(questions(), QStringList());
    EXPECT_EQ(w->fRunGrid.Cells(4, 1), "SELECT 2;");
    click(w->btnSave);
    EXPECT_EQ(ReadAll(second), secondText);
    EXPECT_EQ(ReadAll(first), "INSERT INTO t VALUES(1, 'a');\n");
    main.reset();
}

// The pointer comes back into the editor, which stayed active: a script changed outside is
// asked about once, also with the Enter that comes while the question is open and the one as it
// closes; No keeps the items, Yes reloads them. While nothing changed an Enter reads nothing.
TEST_F(ScriptEditorReads, PointerEnteringAsksAboutAnOutsideChangeOnce)
{
    const QString db = NewScriptTarget("reads-enter", "CREATE TABLE t(id INTEGER PRIMARY KEY, v);");
    const QString s = WriteScriptFile(QFileInfo(db).absolutePath() + "/e.sql", "SELECT 1;\n");
    QPointer<TfrmKvdScript> w = OpenScriptEditor(db, s, "");
    ASSERT_TRUE(w);
    // the stamps taken as if later, so that the change times just made are trusted
    ScriptReadWatch().ClockAhead = 10'000'000'000;
    activate(w);
    const auto enter = [&w] {
        QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(w, &e);
    };
    // the question answered; an Enter sent while it is open
    int nested = 0;
    setMessgResponder([&](const MessgPrompt& p) {
        prompts << p;
        if (nested++ == 0) enter();
        return yes ? MessgAnswer::Yes() : MessgAnswer::No();
    });
    struct stat st {};
    ASSERT_EQ(::stat(Name(s).constData(), &st), 0);
    struct Step { const char* name; QByteArray text; bool yes; QStringList asked; QString first; };
    const Step steps[] = {
        {"unchanged", {}, false, {}, "SELECT 1;"},
        {"changed, No", "SELECT 2;\nSELECT 3;\n", false, {"Script-File updated"}, "SELECT 1;"},
        {"the same change again", {}, false, {}, "SELECT 1;"},
        {"changed again, Yes", "SELECT 4;\n", true, {"Script-File updated"}, "SELECT 4;"},
        {"unchanged after the reload", {}, false, {}, "SELECT 4;"},
    };
    for (const Step& c : steps) {
        SCOPED_TRACE(c.name);
        // the change is made while the editor is active and the pointer is elsewhere
        if (!w->isActiveWindow()) activate(w);
        if (!c.text.isEmpty()) {
            WriteScriptFile(s, c.text);
            st.st_mtim.tv_sec += 10;
            const timespec times[2] = {st.st_atim, st.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, Name(s).constData(), times, 0), 0);
        }
        ASSERT_TRUE(w->isActiveWindow());
        prompts.clear();
        nested = 0;
        yes = c.yes;
        const qint64 before = ScriptReadWatch().BytesRead;
        enter();
        enter();   // as the question closed
        EXPECT_EQ(questions(), c.asked);
        EXPECT_EQ(w->fRunGrid.Cells(4, 1), c.first);
        if (c.text.isEmpty() && c.asked.isEmpty()) {
            EXPECT_EQ(ScriptReadWatch().BytesRead - before, 0);
        }
    }
}

// A sparse file of 256 MiB at the parameter file's name: the script opens with an empty list
// and a status naming the file and the limit, nothing of it read and the peak memory as it was;
// a Save says the parameter file was not written and leaves it as it is.
TEST_F(ScriptEditorReads, AParameterFilePastTheLimitIsNeitherReadNorWritten)
{
    const QString db = NewScriptTarget("reads-big-params", "CREATE TABLE t(id INTEGER PRIMARY KEY, v);");
    const QString folder = QFileInfo(db).absolutePath();
    const QString small = WriteScriptFile(folder + "/small.sql", "SELECT 0;\n");
    const QString s = WriteScriptFile(folder + "/p.sql", "SELECT 1;\n");
    const QString params = WriteScriptFile(folder + "/p.param.txt", "City=Bergen\r\n");
    const qint64 size = qint64(256) << 20;
    ASSERT_EQ(::truncate(Name(params).constData(), size), 0);
    struct stat was {};
    ASSERT_EQ(::stat(Name(params).constData(), &was), 0);
    ASSERT_LT(was.st_blocks * 512, qint64(1) << 20) << "the file is meant to be sparse";

    QPointer<TfrmKvdScript> w = OpenScriptEditor(db, small, "");
    ASSERT_TRUE(w);
    activate(w);
    // the peak from here on
    ResetPeakMemory();
    const long peakBefore = ProcStatusKiB("VmHWM:");
    const qint64 readBefore = ScriptReadWatch().BytesRead;
    chosenFile = s;
    click(w->btnOpen);
    const long rise = ProcStatusKiB("VmHWM:") - peakBefore;
    ASSERT_EQ(w->fScriptFile, QFileInfo(s).absoluteFilePath());
    EXPECT_EQ(w->fRunGrid.Cells(4, 1), "SELECT 1;");
    EXPECT_EQ(w->lblStatus->text(), "The parameter file is larger than 16 MiB and was not read: " + QFileInfo(params).absoluteFilePath());
    EXPECT_TRUE(w->lblStatus->isVisible() && w->lblStatus->width() > 0);
    EXPECT_EQ(w->fParams.Count(), 0);
    EXPECT_EQ(w->lblParamCount->text(), "0");
    EXPECT_EQ(w->fParamGrid.Cells(0, 1), "");
    EXPECT_LT(ScriptReadWatch().BytesRead - readBefore, 4096);
    ASSERT_GE(peakBefore, 0);
    EXPECT_LT(rise, 16 * 1024) << "peak rose by " << rise << " KiB";
    std::printf("opening beside a 256 MiB parameter file: peak memory rose by %ld KiB\n", rise);

    prompts.clear();
    click(w->btnSave);
    const QStringList notices = [&] {
        QStringList out;
        for (const MessgPrompt& p : prompts) out << p.header + ": " + p.message;
        return out;
    }();
    EXPECT_EQ(notices, QStringList({"Save Script: The parameter file was not written: " + QFileInfo(params).absoluteFilePath() +
                                    "\nIt is larger than 16 MiB and was not read when the script was opened."}));
    EXPECT_EQ(ReadAll(s), "SELECT 1;\r\n\r\n");
    struct stat now {};
    ASSERT_EQ(::stat(Name(params).constData(), &now), 0);
    EXPECT_EQ(now.st_ino, was.st_ino);
    EXPECT_EQ(now.st_size, was.st_size);
    EXPECT_EQ(now.st_mtim.tv_sec, was.st_mtim.tv_sec);
    EXPECT_EQ(now.st_mtim.tv_nsec, was.st_mtim.tv_nsec);
    QFile f(params);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.read(16), QByteArray("City=Bergen\r\n\0\0\0", 16));
}
