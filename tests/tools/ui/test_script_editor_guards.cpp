// The script editor beside the rest of the program: the files its log may not overwrite, one
// script in one editor, outside changes, the log's kind, and the windows a committed run refreshes.
#include "Dialogs.h"
#include "HeldTargetCases.h"
#include "ScriptTestUtil.h"
#include "ScriptEditorActs.h"
#include "KvdMain.h"
#include "KvdScript.h"
#include "KvdTools.h"
#include "StdToolsSettings.h"
#include "SynEdit.h"
#include "TStringGridView.h"
#include "testmain.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTreeWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString NewTarget(const QString& Folder, const char* SQL = "CREATE TABLE t(id INTEGER PRIMARY KEY, v); INSERT INTO t VALUES(1, 'a');")
{
    return NewScriptTarget(Folder, SQL);
}

// One value read through a connection of its own.
QString ValueIn(const QString& DB, const QString& SQL)
{
    TSQLite3Database d;
    QString v;
    if (!d.Open(DB, 0, true, true, false) || !d.QuerySingleValue(v, SQL)) return "(failed)";
    return v;
}

// A write of another connection: false while a run holds the file.
bool othersCanWrite(const QString& DB)
{
    TSQLite3Database d;
    return d.Open(DB, 0, false, true, false) && d.Execute("BEGIN IMMEDIATE;") && d.Execute("ROLLBACK;");
}

QList<TfrmKvdScript*> Editors()
{
    QList<TfrmKvdScript*> out;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<TfrmKvdScript*>(t)) out << s;
    return out;
}

struct ScriptEditorGuards : ::testing::Test, ScriptEditorActs {
    QList<MessgPrompt> prompts;
    QString chosenFile;   // the answer of the next file dialog
    bool yes = true;      // the answer of the next question
    void SetUp() override
    {
        setMessgResponder([this](const MessgPrompt& p) {
            prompts << p;
            if (p.routine.contains("File")) return MessgAnswer::Files({chosenFile});
            if (p.HasButton(mrYes)) return yes ? MessgAnswer::Yes() : MessgAnswer::No();
            return MessgAnswer::Ok();
        });
    }
    void TearDown() override
    {
        setMessgResponder({});
        for (TfrmKvdScript* w : Editors()) delete w;
    }
    QStringList notices() const
    {
        QStringList out;
        for (const MessgPrompt& p : prompts)
            if (!p.routine.contains("File")) out << p.header + ": " + p.message;
        return out;
    }
};

}  // namespace

TEST_F(ScriptEditorGuards, LogIsRefusedOnEveryFileTheProgramHolds)
{
    const QString db = NewTarget("guard-log");
    const QString folder = QFileInfo(db).absolutePath();
    const QString other = folder + "/other.db";
    {
        TSQLite3Database d;
        ASSERT_TRUE(d.Open(other, 0, false, false, false));
        ASSERT_TRUE(d.ExecuteList("CREATE TABLE u(x); INSERT INTO u VALUES(7);"));
    }
    const QString script = WriteScriptFile(folder + "/guard.sql", ("ATTACH '" + other + "' AS aux;\n"
                                                                   "INSERT INTO t VALUES(2, 'b');\n").toUtf8());
    const QString link = folder + "/link.db";
    ASSERT_EQ(::link(QFile::encodeName(db).constData(), QFile::encodeName(link).constData()), 0);
    QPointer<TfrmKvdScript> w = OpenScriptEditor(db, script, "");
    ASSERT_TRUE(w);
    w->rbEndMode[0]->setChecked(true);
    click(w->btnRun);   // the editor's connection now holds other.db as well
    ASSERT_EQ(ValueIn(db, "SELECT count(*) FROM t"), "2");

    const QString refused = "Output File Error: Could not write to selected output file: The file is the database or "
                            "in use by the program: ";
    const QString logBefore = w->fOutFile;
    const QString cases[] = {KvdScriptCache::CacheFileName(), other, link, script, db + "-journal",
                             KvdScriptCache::CacheFileName() + "-journal", DataSetFileName("SystemGlobals")};
    for (const QString& f : cases) {
        SCOPED_TRACE(f.toStdString());
        const QByteArray bytes = ReadAll(f);
        const bool existed = QFileInfo::exists(f);
        prompts.clear();
        chosenFile = f;
        click(w->btnOutFile);
        EXPECT_EQ(notices(), QStringList({refused + f + "\nPlease check file name, path and access."}));
        EXPECT_EQ(ReadAll(f), bytes);
        EXPECT_EQ(QFileInfo::exists(f), existed);
        EXPECT_EQ(w->fOutFile, logBefore);
    }

    // a log name taken from the settings is checked again when the run starts
    const QByteArray target = ReadAll(db);
    w->fOutFile = link;
    prompts.clear();
    click(w->btnRun);
    EXPECT_EQ(notices(), QStringList({"Failed to Start: Could not Create Output File: The file is the database or in "
                                      "use by the program: " + link}));
    EXPECT_FALSE(w->Runner().running());
    EXPECT_EQ(ReadAll(db), target);
    EXPECT_EQ(ValueIn(db, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(ValueIn(db, "SELECT count(*) FROM t"), "2");
    EXPECT_EQ(ValueIn(other, "SELECT count(*) FROM u"), "1");
    EXPECT_EQ(ValueIn(KvdScriptCache::CacheFileName(), "PRAGMA integrity_check"), "ok");
    w->close();
}

// A Step run leaves the cache free between the clicks: another editor cuts, edits and saves.
TEST_F(ScriptEditorGuards, StepRunLeavesTheCacheToOtherEditors)
{
    const QString db = NewTarget("guard-step");
    const QString folder = QFileInfo(db).absolutePath();
    const QString a = WriteScriptFile(folder + "/a.sql", "INSERT INTO t VALUES(2, 'b');\nINSERT INTO t VALUES(3, 'c');\n");
    const QString b = WriteScriptFile(folder + "/b.sql", "SELECT 1;\n");
    QPointer<TfrmKvdScript> w = OpenScriptEditor(db, a, "");
    ASSERT_TRUE(w);
    w->rbRunMode[1]->setChecked(true);
    w->rbEndMode[0]->setChecked(true);
    click(w->btnRun);
    ASSERT_TRUE(w->Runner().running());
    QPointer<TfrmKvdScript> other = OpenScriptEditor(db, b, "");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->lblStatus->text(), "Loaded 1 Script items.");
    clickRow(other, 1);
    type(other, "SELECT 2;");
    click(other->btnSave);
    EXPECT_EQ(other->lblStatus->text(), "Success saving Script File.");
    EXPECT_EQ(ReadAll(b), "SELECT 2;\r\n\r\n");
    {
        TSQLite3Database c;   // a connection of its own writes to the cache as well
        ASSERT_TRUE(c.Open(KvdScriptCache::CacheFileName(), 0, false, true, false));
        EXPECT_TRUE(c.Execute("BEGIN IMMEDIATE;") && c.Execute("COMMIT;")) << c.LastError().toStdString();
    }
    for (int k = 0; k < 3 && w->Runner().running(); ++k) click(w->btnRun);
    EXPECT_FALSE(w->Runner().running());
    EXPECT_EQ(w->lblStatus->text(), "Transaction Committed.");
    EXPECT_EQ(ValueIn(db, "SELECT group_concat(id) FROM t"), "1,2,3");
    EXPECT_EQ(ValueIn(KvdScriptCache::CacheFileName(), "PRAGMA integrity_check"), "ok");
}

// One script, one editor: the same database gets the open editor, another one a refusal; no
// road inside an editor takes or writes a script another editor has.
TEST_F(ScriptEditorGuards, OneScriptIsOpenInOneEditor)
{
    const QString db = NewTarget("guard-one");
    const QString folder = QFileInfo(db).absolutePath();
    const QString db2 = folder + "/second.db";
    ASSERT_TRUE(QFile::copy(db, db2));
    const QString s = WriteScriptFile(folder + "/s.sql", "SELECT 1;\nSELECT 2;\n");
    const QString linked = folder + "/s-link.sql";
    ASSERT_EQ(::link(QFile::encodeName(s).constData(), QFile::encodeName(linked).constData()), 0);
    const QString mine = WriteScriptFile(folder + "/mine.sql", "SELECT 3;\n");
    QPointer<TfrmKvdScript> w = OpenScriptEditor(db, s, "");
    ASSERT_TRUE(w);
    EXPECT_EQ(OpenScriptEditor(db, s, ""), w.data());
    EXPECT_EQ(OpenScriptEditor(db, linked, ""), w.data());
    EXPECT_EQ(Editors().size(), 1);
    EXPECT_TRUE(notices().isEmpty()) << notices().join("|").toStdString();
    const QString held = "The script " + QFileInfo(s).absoluteFilePath() + " is already open in the window \"Script "
                         "Editor  [ " + QFileInfo(s).absoluteFilePath() + " ]\" of the database " + QFileInfo(db).absoluteFilePath();
    EXPECT_EQ(OpenScriptEditor(db2, s, ""), nullptr);
    EXPECT_EQ(notices(), QStringList({"Failed to Initialize Script: " + held}));
    EXPECT_EQ(Editors().size(), 1);

    // an editor of the other database: Open and As... onto the script are refused
    QPointer<TfrmKvdScript> other = OpenScriptEditor(db2, mine, "");
    ASSERT_TRUE(other);
    const QByteArray bytes = ReadAll(s);
    for (QPushButton* b : {other->btnOpen, other->btnSaveAs}) {
        SCOPED_TRACE(b->text().toStdString());
        prompts.clear();
        chosenFile = s;
        click(b);
        EXPECT_EQ(notices(), QStringList({"Script already open: " + held}));
        EXPECT_EQ(other->fScriptFile, QFileInfo(mine).absoluteFilePath());
        EXPECT_EQ(ReadAll(s), bytes);
    }
    // an editor of the same database hands the opening over and keeps its own script
    QPointer<TfrmKvdScript> third =
        OpenScriptEditor(db, WriteScriptFile(folder + "/third.sql", "SELECT 4;\n"), "");
    ASSERT_TRUE(third);
    prompts.clear();
    chosenFile = s;
    click(third->btnOpen);
    EXPECT_TRUE(notices().isEmpty()) << notices().join("|").toStdString();
    EXPECT_NE(third->fScriptFile, QFileInfo(s).absoluteFilePath());
    EXPECT_EQ(Editors().size(), 3);
    EXPECT_EQ(ReadAll(s), bytes);
}

// A Save asks about a file changed outside, whatever its time says (the old time kept, put
// back exactly as cp -p does, or a rewrite within the same second): Yes reloads it, No writes
// the editor's items over it.
TEST_F(ScriptEditorGuards, SaveAsksAboutAnOutsideChangeOfTheSameAge)
{
    // keep: how a same-size rewrite keeps the old time; none for another size at the old time
    struct Case { const char* name; bool yes; QByteArray text; std::optional<TKeepTime> keep; QByteArray file; QString firstItem; };
    const Case cases[] = {
        {"other size, reload", true, "SELECT 222;\n", std::nullopt, "SELECT 222;\n", "SELECT 222;"},
        {"other size, keep mine", false, "SELECT 222;\n", std::nullopt, "SELECT 10;\r\n\r\n", "SELECT 10;"},
        {"cp -p, reload", true, "SELECT 2;\n", TKeepTime::Exact, "SELECT 2;\n", "SELECT 2;"},
        {"cp -p, keep mine", false, "SELECT 2;\n", TKeepTime::Exact, "SELECT 10;\r\n\r\n", "SELECT 10;"},
        {"same second, reload", true, "SELECT 3;\n", TKeepTime::SameSecond, "SELECT 3;\n", "SELECT 3;"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString db = NewTarget("guard-age-" + QString::number(++n));
        const QString s = WriteScriptFile(QFileInfo(db).absolutePath() + "/s.sql", "SELECT 1;\n");
        QPointer<TfrmKvdScript> w = OpenScriptEditor(db, s, "");
        ASSERT_TRUE(w);
        clickRow(w, 1);
        type(w, "SELECT 10;");
        if (c.keep) {
            RewriteKeepingTime(s, c.text, *c.keep);
        } else {
            const QDateTime time = QFileInfo(s).lastModified();
            WriteScriptFile(s, c.text);
            QFile f(s);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
        }
        prompts.clear();
        yes = c.yes;
        click(w->btnSave);
        ASSERT_EQ(prompts.size(), 1);
        EXPECT_EQ(prompts[0].header, "Script-File updated");
        EXPECT_EQ(ReadAll(s), c.file);
        EXPECT_EQ(w->fRunGrid.Cells(4, 1), c.firstItem);
        w->close();
    }
}

// Opening again cuts a script rewritten behind the editor's back with the same size and its
// old time, not the items of the old text.
TEST_F(ScriptEditorGuards, ReopenCutsARewriteThatKeptTheTime)
{
    const QString db = NewTarget("guard-reopen");
    const QString s = WriteScriptFile(QFileInfo(db).absolutePath() + "/r.sql", "SELECT 'version A';\n");
    struct Case { TKeepTime keep; QByteArray text; };
    const Case cases[] = {{TKeepTime::Exact, "DELETE FROM t -- B;\n"}, {TKeepTime::SameSecond, "SELECT 'version C';\n"}};
    for (const Case& c : cases) {
        QPointer<TfrmKvdScript> w = OpenScriptEditor(db, s, "");
        ASSERT_TRUE(w);
        w->close();
        QApplication::processEvents();
        RewriteKeepingTime(s, c.text, c.keep);
        w = OpenScriptEditor(db, s, "");
        ASSERT_TRUE(w);
        EXPECT_EQ(w->fRunGrid.Cells(4, 1), QString::fromUtf8(c.text.trimmed()));
        w->close();
    }
}

// A FIFO named as the log is neither read for the Output page nor written by a run.
TEST_F(ScriptEditorGuards, FifoLogIsNeitherReadNorWritten)
{
    const QString db = NewTarget("guard-fifo");
    const QString folder = QFileInfo(db).absolutePath();
    const QString s = WriteScriptFile(folder + "/fifo.sql", "INSERT INTO t VALUES(2, 'b');\n");
    const QString fifo = folder + "/log.fifo";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    TStringList cfg;
    SetListValue(cfg, "OutFile", fifo);
    ASSERT_TRUE(SaveDataSet(cfg, "ScriptCfg" + KvdScriptCache::ScriptNameOf(s)));
    QPointer<TfrmKvdScript> w = OpenScriptEditor(db, s, "");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->fOutFile, fifo);
    EXPECT_EQ(w->memResult->toPlainText(), "The output file is not a regular file");
    w->rbEndMode[0]->setChecked(true);
    prompts.clear();
    click(w->btnRun);
    EXPECT_EQ(notices(), QStringList({"Failed to Start: Could not Create Output File: The target is not a regular file"}));
    EXPECT_FALSE(w->Runner().running());
    EXPECT_EQ(ValueIn(db, "SELECT count(*) FROM t"), "1");
    EXPECT_TRUE(othersCanWrite(db));
    prompts.clear();
    chosenFile = fifo;
    click(w->btnOutFile);
    EXPECT_EQ(notices(), QStringList({"Output File Error: Could not write to selected output file: The target is not a "
                                      "regular file\nPlease check file name, path and access."}));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// After a committed run every database window on the file shows the new schema; one inside a
// transaction once it has ended.
TEST_F(ScriptEditorGuards, CommittedRunRefreshesTheDatabaseWindows)
{
    InstallToolHooks();
    const QString db = NewTarget("guard-refresh");
    auto main = std::make_unique<TfrmKvdMain>();
    main->Init(db, "");
    main->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    auto shows = [&](const QString& name) {
        return !main->vtsDB->findItems(name, Qt::MatchContains | Qt::MatchRecursive, 0).isEmpty();
    };
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "idle");
        const QString table = inTransaction ? "made_in_tx" : "made_idle", view = table + "_view";
        const QString s = WriteScriptFile(QFileInfo(db).absolutePath() + "/" + table + ".sql",
                                          ("CREATE TABLE " + table + "(x);\nCREATE VIEW " + view + " AS SELECT x FROM " +
                                           table + ";\n").toUtf8());
        sqlite3* h = main->Connection()->Handle();
        if (inTransaction) {
            ASSERT_EQ(sqlite3_exec(h, "BEGIN;", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        QPointer<TfrmKvdScript> w = OpenScriptEditor(db, s, "");
        ASSERT_TRUE(w);
        w->rbEndMode[0]->setChecked(true);
        click(w->btnRun);
        ASSERT_EQ(w->lblStatus->text(), "Transaction Committed.");
        if (inTransaction) {
            QTest::qWait(600);
            EXPECT_FALSE(shows(table));
            ASSERT_EQ(sqlite3_exec(h, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        QTRY_VERIFY_WITH_TIMEOUT(shows(table) && shows(view), 3000);
        w->close();
    }
    QApplication::processEvents();
    main.reset();
}

TEST_F(ScriptEditorGuards, OutputPageUsesTheEditorsFixedFont)
{
    const QString db = NewTarget("guard-font");
    QPointer<TfrmKvdScript> w = OpenScriptEditor(db, WriteScriptFile(QFileInfo(db).absolutePath() + "/f.sql", "SELECT 1;"), "");
    ASSERT_TRUE(w);
    // what a user sees: the editor's family, every character the same width
    EXPECT_EQ(QFontInfo(w->memResult->font()).family(), QFontInfo(w->memSQL->Font()).family());
    for (const QFont& f : {w->memResult->font(), w->memSQL->Font()}) {
        const QFontMetrics m(f);
        EXPECT_EQ(m.horizontalAdvance("iiii"), m.horizontalAdvance("WWWW")) << QFontInfo(f).family().toStdString();
    }
}

// Save As, Export and "Select a new Output file" onto the names that lead to an open database
// or cannot be written; Save As beside a parameter file name planted as a link to it.
TEST_F(ScriptEditorGuards, WritesToNamedFilesRefuseEveryNameOfTheOpenDatabase)
{
    THeldDatabase h("guard-held");
    const QString script = WriteScriptFile(h.Dir + "/s.sql", "SELECT count(*) FROM t;\n");
    QPointer<TfrmKvdScript> w = OpenScriptEditor(h.File, script, "");
    ASSERT_TRUE(w);
    for (QPushButton* b : {w->btnSaveAs, w->btnExport, w->btnOutFile})
        for (const THeldTargetCase& c : h.Cases()) {
            const QString why = b->text().trimmed() + ": " + c.Name;
            SCOPED_TRACE(why.toStdString());
            prompts.clear();
            chosenFile = c.Target;
            w->pgMain->setCurrentIndex(b == w->btnExport ? 1 : 0);   // Export is on the Run page
            click(b);
            EXPECT_EQ(notices().size(), 1) << notices().join("|").toStdString();
            EXPECT_FALSE(notices().join("|").contains("Succes", Qt::CaseInsensitive));
            EXPECT_EQ(w->fScriptFile, QFileInfo(script).absoluteFilePath());
            h.ExpectUnchanged(why);
        }
    // a parameter file name planted as a link to the database: nothing is written
    w->pgMain->setCurrentIndex(0);
    const QByteArray scriptBytes = ReadAll(script);
    const QString planted = h.Dir + "/new.param.txt";
    ASSERT_EQ(::symlink(QFile::encodeName(h.File).constData(), QFile::encodeName(planted).constData()), 0);
    prompts.clear();
    chosenFile = h.Dir + "/new.sql";
    click(w->btnSaveAs);
    EXPECT_EQ(notices(), QStringList({"Save Script As...: The file is the database or in use by the program: " + planted}));
    EXPECT_FALSE(QFileInfo::exists(h.Dir + "/new.sql"));
    EXPECT_TRUE(QFileInfo(planted).isSymLink());
    EXPECT_EQ(w->fScriptFile, QFileInfo(script).absoluteFilePath());
    EXPECT_EQ(ReadAll(script), scriptBytes);
    h.ExpectUnchanged("the planted parameter file");
    // a free name takes the script and its parameter file
    prompts.clear();
    chosenFile = h.Dir + "/free.sql";
    click(w->btnSaveAs);
    EXPECT_TRUE(notices().isEmpty()) << notices().join("|").toStdString();
    EXPECT_EQ(w->fScriptFile, QFileInfo(h.Dir + "/free.sql").absoluteFilePath());
    EXPECT_TRUE(ReadAll(h.Dir + "/free.sql").contains("SELECT count(*) FROM t;"));
    EXPECT_TRUE(QFileInfo(h.Dir + "/free.param.txt").isFile());
    w->close();
}
