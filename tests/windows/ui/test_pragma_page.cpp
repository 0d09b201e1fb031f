// The Pragma page of a database window: rows read from the file, updates and side buttons.
#include "DbWindowFixture.h"
#include "KvdPragmaRules.h"
#include "TPanel.h"

#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLineEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <limits>
#include <sqlite3.h>

namespace {
// Stands in for the browser: while an object of this class lives, an https address given to
// QDesktopServices lands in Opened instead of being shown. Only https is taken over. The
// destructor gives the scheme back, since the desktop services would otherwise keep a pointer to a
// destroyed object.
class PragmaUrls : public QObject {
    Q_OBJECT
public:
    // The slot is looked up by the name "open" at run time, so the slot must keep that name, stay
    // a slot and take one QUrl. A mismatch would still compile and simply leave Opened empty.
    PragmaUrls() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    ~PragmaUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> Opened;
public slots:
    void open(const QUrl& u) { Opened << u; }
};

int rowOf(const TfrmKvdMain& W, const QString& Name)
{
    for (int i = 0; i < W.PragmaRows().size(); ++i)
        if (W.PragmaRows()[i].sName == Name) return i;
    ADD_FAILURE() << Name.toStdString();
    return 0;
}

const TfrmKvdMain::TPragmaRowControls& row(const TfrmKvdMain& W, const QString& Name)
{
    return W.PragmaControls()[rowOf(W, Name)];
}

QString boxText(const TfrmKvdMain& W, const QString& Name)
{
    return row(W, Name).xCbVal->currentText();
}

// Scrolls the control into view on the shown page; true when a user can reach it there.
bool reach(TfrmKvdMain& W, QWidget* C)
{
    // A widget on a tab page that is not current reports isVisible() as false, so the page has to
    // be shown before anything is measured.
    W.PageControl1->setCurrentWidget(W.tsPragma);
    // Finds which of the two scroll boxes holds the control. A control in neither has nothing to
    // scroll and needs only to be visible and to have a size.
    QScrollArea* area = W.scbCfgPragmaValues->isAncestorOf(C)    ? W.scbCfgPragmaValues
                        : W.scbCfgPragmaButtons->isAncestorOf(C) ? W.scbCfgPragmaButtons
                                                                 : nullptr;
    if (!area) return C->isVisible() && !C->size().isEmpty();
    // an editable box asks only for its caret: its row is what is scrolled to
    area->ensureWidgetVisible(qobject_cast<QComboBox*>(C) ? C->parentWidget() : C, 0, 0);
    // The control's rectangle in viewport coordinates, taken after the scrolling. It has to lie
    // wholly inside: in a viewport 300 wide, a control 80 wide at x = 250 would end at 329 and
    // count as out of reach.
    const QRect r(C->mapTo(area->viewport(), QPoint(0, 0)), C->size());
    return C->isVisible() && !C->size().isEmpty() && area->viewport()->rect().contains(r);
}

// The assertion returns from this helper only. A control out of reach is therefore reported and
// not clicked, while the calling test runs on.
void click(TfrmKvdMain& W, QWidget* C)
{
    ASSERT_TRUE(reach(W, C)) << C->objectName().toStdString();
    QTest::mouseClick(C, Qt::LeftButton);
}

// Picks an item of a list box or types into an editable one, as a user does.
void choose(TfrmKvdMain& W, const QString& Name, const QString& Text)
{
    QComboBox* b = row(W, Name).xCbVal;
    ASSERT_TRUE(reach(W, b));
    if (!b->isEditable()) {
        // findText gives -1 for a missing item, and setting index -1 would quietly clear the box,
        // so the index is checked before it is used.
        const int i = b->findText(Text);
        ASSERT_GE(i, 0) << Text.toStdString();
        b->setCurrentIndex(i);
        return;
    }
    // The old text is removed with its own key press, because typing an empty Text sends no keys
    // at all. That is how choose(w, "busy_timeout", "") really leaves an empty box.
    b->lineEdit()->selectAll();
    QTest::keyClick(b->lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(b->lineEdit(), Text);
}

// The statements that set a value (" = "), as the connection prepares them while it lives.
struct SetStatements {
    // Borrowed from the window's connection, which must stay open until this object is destroyed.
    sqlite3* H;
    QStringList Sent;
    // A connection holds one trace callback, so this replaces any set before and two of these
    // objects on one handle would not both collect. SQLite keeps the address of this object, which
    // must therefore stay where it is until the destructor clears the callback.
    explicit SetStatements(sqlite3* Handle) : H(Handle) { sqlite3_trace_v2(H, SQLITE_TRACE_STMT, &seen, this); }
    ~SetStatements() { sqlite3_trace_v2(H, 0, nullptr, nullptr); }
    static int seen(unsigned, void* Self, void* Stmt, void*)
    {
        const QString s = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(Stmt)));
        if (s.contains(QLatin1String(" = "))) static_cast<SetStatements*>(Self)->Sent << s;
        return 0;
    }
};

// Compares whole captions, trailing spaces included, which is what tells "Foreign Key Check " from
// "Foreign Key Check (TABLE)". A missing caption is recorded as a failure and the first button
// returned, so the list must not be empty.
QPushButton* sideButton(const TfrmKvdMain& W, const QString& Caption)
{
    for (QPushButton* b : W.PragmaSideButtons)
        if (b->text() == Caption) return b;
    ADD_FAILURE() << Caption.toStdString();
    return W.PragmaSideButtons.first();
}
}  // namespace

// Goes through the page in one window: layout, values read, Update All with none, two and one
// changed row, a refused value, and the documentation buttons. The steps build on each other,
// since each starts from the values the step before left in the file and in the boxes.
TEST(PragmaPage, ChinookRowsReadAndUpdateAll)
{
    auto k = DbWindow::Chinook("pragmachinook");
    TfrmKvdMain& w = *k->w;
    ASSERT_EQ(w.PragmaRows().size(), 35);
    EXPECT_EQ(w.PragmaSideButtons.size(), 23);
    EXPECT_EQ(w.PragmaSideHelpButtons.size(), 17);
    // Called for its check alone: it fails the test when no side button has this caption.
    sideButton(w, "Foreign Key Check (TABLE)");
    const int rowH = w.PragmaControls()[0].xPanel->height();
    // The height has room for 18 rows, which is 35 halved and rounded up, with 4 pixels added to
    // each row, plus the heading and 8 pixels more.
    EXPECT_EQ(w.pnlPragmaQryVars->height(), 18 * (rowH + 4) + w.lblCfgPragmaHeading->height() + 8);
    // every row and side button fits the page, texts uncut
    for (const auto& c : w.PragmaControls()) {
        for (QWidget* x : {static_cast<QWidget*>(c.xCbVal), static_cast<QWidget*>(c.xBtnUpdate),
                           static_cast<QWidget*>(c.xBtnSetSQL), static_cast<QWidget*>(c.xBtnDocs)})
            EXPECT_TRUE(reach(w, x)) << c.xLblName->text().toStdString() << " " << x->objectName().toStdString();
        EXPECT_GE(c.xLblName->width(), c.xLblName->sizeHint().width()) << c.xLblName->text().toStdString();
        // Each item has to fit with more than 20 pixels to spare, because the frame and the arrow
        // of the box take part of its width.
        for (int i = 0; i < c.xCbVal->count(); ++i)
            EXPECT_GT(c.xCbVal->width(), c.xCbVal->fontMetrics().horizontalAdvance(c.xCbVal->itemText(i)) + 20);
    }
    for (QPushButton* b : w.PragmaSideButtons) {
        EXPECT_TRUE(reach(w, b)) << b->text().toStdString();
        EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()) + 8) << b->text().toStdString();
    }

    // The boxes show the text of the matching item, not the raw value: SQLite reads the mode as
    // "delete" and the size as 4096, and the boxes say "Delete" and "4096 - 4KB".
    EXPECT_EQ(boxText(w, "journal_mode"), "Delete");
    EXPECT_EQ(boxText(w, "foreign_keys"), QStringLiteral("1 - On"));
    EXPECT_EQ(boxText(w, "page_size"), "4096 - 4KB");
    EXPECT_EQ(boxText(w, "encoding"), "UTF-8");
    EXPECT_EQ(boxText(w, "mmap_size"), "0");
    EXPECT_EQ(w.PageSize(), 4096);

    // nothing changed, then two rows
    click(w, w.btnCfgPragmaUpdateAll);
    EXPECT_EQ(k->status(), "No pragma values needed updating.");
    // Changing the value and setting it back must disable Update again. The button thus follows a
    // comparison with the value that was read, not the mere fact that the box was touched.
    choose(w, "journal_mode", "WAL");
    EXPECT_TRUE(row(w, "journal_mode").xBtnUpdate->isEnabled());
    choose(w, "journal_mode", "Delete");
    EXPECT_FALSE(row(w, "journal_mode").xBtnUpdate->isEnabled());
    choose(w, "journal_mode", "WAL");
    choose(w, "synchronous", "1 - Normal");
    {
        // The block limits the trace to this one click, so that statements run by later steps are
        // not collected. The expected list also fixes how values are written: the word WAL is
        // quoted, and "1 - Normal" is cut to its number 1.
        SetStatements sent(w.Connection()->Handle());
        click(w, w.btnCfgPragmaUpdateAll);
        EXPECT_EQ(sent.Sent, QStringList({"PRAGMA journal_mode = 'WAL';", "PRAGMA synchronous = 1;"}));
    }
    EXPECT_EQ(k->status(), "Success updating 2 pragmas.");
    EXPECT_EQ(boxText(w, "journal_mode"), "WAL");
    // The WAL mode is stored in the file, so it can be confirmed by reading the file apart from
    // the page. The synchronous setting belongs to a connection and is checked only through its
    // row.
    EXPECT_EQ(k->read("PRAGMA journal_mode").trimmed(), "wal");
    EXPECT_FALSE(row(w, "journal_mode").xBtnUpdate->isEnabled());
    EXPECT_FALSE(row(w, "synchronous").xBtnUpdate->isEnabled());

    // one row; a box set back in another case is unchanged
    choose(w, "journal_size_limit", "1048576 - 1MB");
    click(w, w.btnCfgPragmaUpdateAll);
    EXPECT_EQ(k->status(), "Success updating pragma journal_size_limit.");
    EXPECT_EQ(boxText(w, "journal_size_limit"), "1048576 - 1MB");
    // Typing the value that the row already has is no change, so Update stays disabled.
    choose(w, "application_id", "0");
    EXPECT_FALSE(row(w, "application_id").xBtnUpdate->isEnabled());

    // the empty busy_timeout item is no value: refused before anything runs; the edits stay
    choose(w, "busy_timeout", "");
    // A valid change is put beside the empty box on purpose: the refusal has to hold back this one
    // as well, which the file still reading "wal" shows.
    choose(w, "journal_mode", "Delete");
    click(w, w.btnCfgPragmaUpdateAll);
    EXPECT_EQ(k->status(), "Error: Not a single value for pragma busy_timeout: the box is empty");
    EXPECT_EQ(k->read("PRAGMA journal_mode").trimmed(), "wal");
    EXPECT_EQ(boxText(w, "busy_timeout"), "");
    EXPECT_EQ(boxText(w, "journal_mode"), "Delete");
    EXPECT_TRUE(row(w, "journal_mode").xBtnUpdate->isEnabled());
    // the box set back: one changed row left
    choose(w, "busy_timeout", "0");
    click(w, w.btnCfgPragmaUpdateAll);
    EXPECT_EQ(k->status(), "Success updating pragma journal_mode.");
    EXPECT_EQ(k->read("PRAGMA journal_mode").trimmed(), "delete");

    // the documentation buttons open the row's page
    PragmaUrls urls;
    click(w, row(w, "journal_mode").xBtnDocs);
    click(w, w.PragmaSideHelpButtons.first());
    // Asserted rather than expected, because the next lines index both entries.
    ASSERT_EQ(urls.Opened.size(), 2);
    EXPECT_EQ(urls.Opened[0].toString(), "https://www.sqlite.org/pragma.html#pragma_journal_mode");
    EXPECT_EQ(urls.Opened[1].toString(), "https://www.sqlite.org/pragma.html#pragma_collation_list");
}

// A value box takes one literal: SQL typed into it is refused by every command before anything runs.
TEST(PragmaPage, ValueBoxRunsNoSQL)
{
    auto k = DbWindow::Chinook("pragmainjection");
    TfrmKvdMain& w = *k->w;
    const QString typed = "'1'; DROP TABLE InvoiceLine; --";
    const QString refused = "Error: Not a single value for pragma application_id: " + typed;
    // A known text in the editor. The SQL button writes its statement there, so finding this text
    // unchanged shows that the refusal came before the writing.
    w.memQry->SetText("SELECT 1;");
    // The row's Update, Update All and the SQL button must all refuse alike. The casts give the
    // list one element type, as the buttons come from different members.
    for (QWidget* b : {static_cast<QWidget*>(row(w, "application_id").xBtnUpdate),
                       static_cast<QWidget*>(w.btnCfgPragmaUpdateAll),
                       static_cast<QWidget*>(row(w, "application_id").xBtnSetSQL)}) {
        choose(w, "application_id", typed);
        // Cleared each time, since all three buttons give the same message and one left from the
        // button before would otherwise pass for a new one.
        w.SetStatus("");
        click(w, b);
        EXPECT_EQ(k->status(), refused) << b->objectName().toStdString();
        EXPECT_EQ(w.memQry->Text(), "SELECT 1;");
    }
    // The table still has all its 2240 rows, so the DROP in the typed text did not run.
    EXPECT_EQ(k->count("InvoiceLine"), "2240");
    EXPECT_EQ(k->read("PRAGMA application_id").trimmed(), "0");
    EXPECT_EQ(k->read("PRAGMA integrity_check").trimmed(), "ok");
    EXPECT_TRUE(k->prompts.isEmpty());
    // a quoted number is one literal and is set
    choose(w, "application_id", "'77'");
    click(w, row(w, "application_id").xBtnUpdate);
    EXPECT_EQ(k->read("PRAGMA application_id").trimmed(), "77");
}

// A value pasted with a second line (Ctrl+V keeps the break in the line edit): Set runs none of it.
TEST(PragmaPage, PastedLineBreakRunsNothing)
{
    auto k = DbWindow::Chinook("pragmapaste", "CREATE TABLE victim(x); INSERT INTO victim VALUES (1), (2);");
    TfrmKvdMain& w = *k->w;
    // Each text starts like an item of the list, a value with a label, and goes on with a
    // statement after a separator: line feed, carriage return, both, vertical tab, the Unicode
    // line separator, tab or a null character. Cutting at line feeds alone would let the others
    // through.
    const QStringList boxes = {
        QStringLiteral("5 - On\nDROP TABLE PlaylistTrack"),
        QStringLiteral("7 - x\nDELETE FROM victim; --"),
        QStringLiteral("5 - On\rDROP TABLE PlaylistTrack"),
        QStringLiteral("5 - On\r\nDELETE FROM victim"),
        QStringLiteral("5 - On\vDELETE FROM victim"),
        QString::fromUtf16(u"5 - On\u2028DELETE FROM victim"),
        QStringLiteral("5 - On\tDELETE FROM victim"),
        QStringLiteral("5 - On") + QChar(0) + QStringLiteral("DELETE FROM victim"),
    };
    // Reads through the window's own connection, because busy_timeout is a setting of that
    // connection and another one would show its own value.
    auto value = [&](const char* Name) { return CSV(*w.Connection(), QString("PRAGMA ") + Name).trimmed(); };
    for (const char* name : {"user_version", "application_id", "busy_timeout"}) {
        const QString before = value(name);
        for (const QString& box : boxes) {
            QComboBox* b = row(w, name).xCbVal;
            ASSERT_TRUE(reach(w, b));
            QApplication::clipboard()->setText(box);
            b->lineEdit()->selectAll();
            QTest::keyClick(b->lineEdit(), Qt::Key_V, Qt::ControlModifier);
            // Guards the premise of the test: if the line edit dropped or replaced the separator,
            // the checks below would be about a different text.
            ASSERT_EQ(b->currentText(), box) << "the paste keeps the text as the user gave it";
            w.SetStatus("");
            click(w, row(w, name).xBtnUpdate);
            // The message quotes only the part before the separator. The first six characters of
            // the first text are "5 - On"; those of the second are "7 - x" and the line feed,
            // which trimmed() removes.
            EXPECT_EQ(k->status(),
                      QString("Error: Not a single value for pragma ") + name + ": " + box.left(6).trimmed() + " ...");
            EXPECT_EQ(value(name), before) << name;
        }
        // the value alone is set
        choose(w, name, "5 - On");
        click(w, row(w, name).xBtnUpdate);
        EXPECT_EQ(value(name), "5") << name;
    }
    EXPECT_EQ(k->count("PlaylistTrack"), "8715");
    EXPECT_EQ(k->count("victim"), "2");
    EXPECT_EQ(k->read("PRAGMA integrity_check").trimmed(), "ok");
}

// A change SQLite ignores is named with its reason, not reported as a success.
TEST(PragmaPage, ValuesSQLiteKeepsAreNamed)
{
    // One change that SQLite may silently ignore, with what brings the file or the connection into
    // the state that causes it. A null setup or begin means that no such step is needed.
    struct Case {
        const char* what;
        const char* setup;     // run on the copy first
        const char* begin;     // run in the window's editor first
        QList<QPair<const char*, const char*>> boxes;
        const char* status;
        const char* check;     // read afterwards through a second connection
        const char* value;
    };
    const Case cases[] = {
        {"journal_mode inside a transaction", nullptr, "BEGIN; INSERT INTO Genre(Name) VALUES ('open');",
         {{"journal_mode", "WAL"}}, "Error: journal_mode is still delete: it cannot change inside a transaction",
         "PRAGMA journal_mode", "delete"},
        {"page_size on a WAL file", "PRAGMA journal_mode = WAL;", nullptr, {{"page_size", "1024 - 1KB"}},
         "Error: page_size is still 4096: it cannot change while the journal mode is WAL", "PRAGMA page_size", "4096"},
        {"auto_vacuum and encoding on a file with tables", nullptr, nullptr,
         {{"auto_vacuum", "1 - Full"}, {"encoding", "UTF-16le"}},
         "Error: auto_vacuum is still 0: on a file with tables it changes only with a VACUUM; "
         "encoding is still UTF-8: it cannot change once the file has been created",
         "PRAGMA auto_vacuum", "0"},
        {"a change that takes beside one that does not", nullptr, nullptr,
         {{"synchronous", "1 - Normal"}, {"encoding", "UTF-16be"}},
         "Error: encoding is still UTF-8: it cannot change once the file has been created", "PRAGMA encoding", "UTF-8"},
        {"a change that takes", nullptr, nullptr, {{"user_version", "5"}}, "Success updating pragma user_version.",
         "PRAGMA user_version", "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The distance from the start of the array is the case's index, 0 to 4, so each case works
        // on a copy with a name of its own.
        auto k = DbWindow::Chinook(QString("pragmakept") + QString::number(&c - cases), c.setup);
        TfrmKvdMain& w = *k->w;
        if (c.begin) k->run(c.begin);
        for (const auto& [name, text] : c.boxes) choose(w, name, text);
        click(w, w.btnCfgPragmaUpdateAll);
        EXPECT_EQ(k->status(), c.status);
        // Ends the transaction that begin opened, so the added Genre row is dropped and the file
        // is read with nothing pending.
        if (c.begin) k->run("ROLLBACK;");
        EXPECT_EQ(k->read(c.check).trimmed(), c.value);
        EXPECT_EQ(k->read("PRAGMA integrity_check").trimmed(), "ok");
    }
    // the row's own Update says so too
    auto k = DbWindow::Chinook("pragmakeptrow");
    TfrmKvdMain& w = *k->w;
    choose(w, "auto_vacuum", "2 - Incremental");
    click(w, row(w, "auto_vacuum").xBtnUpdate);
    EXPECT_EQ(k->status(), "Error: auto_vacuum is still 0: on a file with tables it changes only with a VACUUM");
}

// A number SQLite would not keep for a pragma is refused by Set and by Update All before
// anything runs, naming the range; one it keeps is set and read back; one it replaces is named
// as what SQLite took. What SQLite does is asked of a second file made alike.
TEST(PragmaPage, NumbersOutsideWhatSQLiteKeepsAreRefused)
{
    const char* setup = "CREATE TABLE t(x); INSERT INTO t VALUES (1);";
    DbWindow k("pragmarange", setup);
    TfrmKvdMain& w = *k.w;
    // The second file lies in a folder of its own and gets the same setup, so its answers depend
    // on SQLite and not on anything the page has done.
    const QString oracleFile = NewTestFolder("pragmarange_sqlite") + "/alike.sqlite";
    sqlite3* oracle = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(oracleFile).constData(), &oracle), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(oracle, setup, nullptr, nullptr, nullptr), SQLITE_OK);
    // Sets Base and then Value and returns what a plain read gives. Errors are ignored on purpose:
    // when SQLite rejects or ignores Value, the read gives Base, which differs from every value
    // tried. If nothing can be read, the result is an empty string.
    auto sqliteKeeps = [&](const QString& Name, const QString& Base, const QString& Value) {
        for (const QString& v : {Base, Value})
            sqlite3_exec(oracle, ("PRAGMA " + Name + " = " + v).toUtf8().constData(), nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(oracle, ("PRAGMA " + Name).toUtf8().constData(), -1, &st, nullptr);
        // The text belongs to the statement and is gone after finalize, so it is copied into a
        // QString first.
        const QString read = sqlite3_step(st) == SQLITE_ROW ? QString::fromUtf8((const char*)sqlite3_column_text(st, 0))
                                                             : QString();
        sqlite3_finalize(st);
        return read;
    };
    auto value = [&](const QString& Name) { return CSV(*w.Connection(), "PRAGMA " + Name).trimmed(); };
    // the pragmas the file keeps are also read through a second connection
    const QStringList inFile = {"application_id", "user_version", "schema_version"};
    struct Row {
        const char* name;
        const char* base;   // set before each case, unlike every value tried
        const char* some;   // a value inside, typed without an item completing it
    };
    const Row rows[] = {{"application_id", "3", "9"},     {"user_version", "3", "9"},
                        {"schema_version", "3", "9"},     {"cache_size", "3", "9"},
                        {"busy_timeout", "3", "9"},       {"wal_autocheckpoint", "3", "9"},
                        {"journal_size_limit", "3", "9"}, {"max_page_count", "1000000", "9"},
                        {"mmap_size", "4096", "9"},       {"threads", "2", "5"}};
    const QString huge = "123456789012345678901234567890";
    int took = 0;
    for (const Row& r : rows) {
        // The range comes from the page's own rules and is then tested against SQLite from both
        // sides: the edges must be accepted, and the numbers one past them must not be kept.
        KvdPragmaRules::TPragmaRange range;
        ASSERT_TRUE(KvdPragmaRules::PragmaNumberRange(r.name, range)) << r.name;
        const QString min = QString::number(range.Min), max = QString::number(range.Max);
        // one past each edge, as text: the 64-bit edges have no number beyond them
        const QString below = range.Min == std::numeric_limits<qint64>::min() ? "-9223372036854775809"
                                                                              : QString::number(range.Min - 1);
        const QString above = range.Max == std::numeric_limits<qint64>::max() ? "9223372036854775808"
                                                                              : QString::number(range.Max + 1);
        struct Value {
            QString text;
            bool inside;
            QString means;   // the number the text stands for
        };
        // hex read as 64 bits; as 32 bits SQLite takes neither; -1 is journal_size_limit's least
        const Value values[] = {{r.some, true, r.some},
                                {min, true, min},
                                {max, true, max},
                                {below, false, below},
                                {above, false, above},
                                {huge, false, huge},
                                {"0xFFFFFFFFFFFFFFFF", QString(r.name) == "journal_size_limit", "-1"},
                                {"0xFFFFFFFF80000000", false, "-2147483648"}};
        for (const Value& v : values)
            for (const bool all : {false, true}) {
                const QString& means = v.means;
                SCOPED_TRACE(QString("%1 = %2 by %3").arg(r.name, v.text, all ? "Update All" : "Set").toStdString());
                // The base goes in past the box, directly on the connection. The refresh must
                // follow, as the page compares a box with the value it last read and would
                // otherwise judge the change against the case before.
                ASSERT_TRUE(w.Connection()->Execute(QString("PRAGMA ") + r.name + " = " + r.base + ";"));
                click(w, w.btnCfgPragmaRefreshAll);
                ASSERT_EQ(value(r.name), r.base);
                choose(w, r.name, v.text);
                click(w, all ? static_cast<QWidget*>(w.btnCfgPragmaUpdateAll) : row(w, r.name).xBtnUpdate);
                const QString sqlite = sqliteKeeps(r.name, r.base, v.text);
                if (!v.inside) {
                    // Tests the rule from the other side: if SQLite did keep the number, refusing
                    // it would be wrong, even with the right message on the page.
                    EXPECT_NE(sqlite, means) << "SQLite keeps it: the range is too narrow";
                    EXPECT_EQ(k.status(), QString("Error: pragma ") + r.name + " takes a whole number from " + min +
                                              " to " + max + ", not " + v.text);
                    EXPECT_EQ(value(r.name), r.base);
                    if (inFile.contains(r.name)) {
                        EXPECT_EQ(k.read(QString("PRAGMA ") + r.name).trimmed(), r.base);
                    }
                    continue;
                }
                // Inside the range the page must end up with what SQLite itself makes of the text,
                // whether that is the number typed or another one.
                EXPECT_EQ(value(r.name), sqlite);
                if (sqlite == means) {
                    EXPECT_EQ(k.status(), all ? QString("Success updating pragma ") + r.name + "." : "Query Success.");
                    // Takes the number in front of a label, so "1048576 - 1MB" gives 1048576. The
                    // separator includes its spaces, which keeps the sign of "-1 - Unlimited"
                    // intact.
                    EXPECT_EQ(boxText(w, r.name).section(" - ", 0, 0), means);
                    if (inFile.contains(r.name)) {
                        EXPECT_EQ(k.read(QString("PRAGMA ") + r.name).trimmed(), means);
                    }
                } else {
                    // a limit of the library or of the file: what SQLite took, as an error
                    ++took;
                    EXPECT_EQ(k.status(), "Error: SQLite took " + sqlite + " for " + r.name + " in place of " + v.text);
                }
            }
    }
    sqlite3_close(oracle);
    // max_page_count 1 is below the file's pages (mmap_size and threads meet the library's ceilings)
    EXPECT_GE(took, 2);
    EXPECT_EQ(k.read("PRAGMA integrity_check").trimmed(), "ok");
}

// The SQL and side buttons only write a statement into the editor and select the part a user is
// likely to change. The window is opened with "my table", a name that needs quoting.
TEST(PragmaPage, ShowSQLAndSideButtons)
{
    DbWindow k("pragmashow", "CREATE TABLE \"my table\"(a); CREATE TABLE t(b);", "my table");
    TfrmKvdMain& w = *k.w;
    choose(w, "journal_size_limit", "-1 - Unlimited");
    click(w, row(w, "journal_size_limit").xBtnSetSQL);
    // The box text is split up: -1 becomes the value, and the label moves into a trailing comment
    // behind the unit.
    EXPECT_EQ(w.memQry->Text(), "PRAGMA journal_size_limit = -1;   --  (Bytes)  Unlimited");
    EXPECT_EQ(w.memQry->SelText(), "-1");
    choose(w, "journal_mode", "WAL");
    click(w, row(w, "journal_mode").xBtnSetSQL);
    EXPECT_EQ(w.memQry->Text(), "PRAGMA journal_mode = 'WAL';");
    // Only the word inside the quotes is selected, so typing over it keeps the quotes. For the
    // table name below, the quotes belong to the selection.
    EXPECT_EQ(w.memQry->SelText(), "WAL");
    // showing runs nothing
    EXPECT_EQ(k.read("PRAGMA journal_mode").trimmed(), "delete");

    click(w, sideButton(w, "Table Info (TABLE)"));
    EXPECT_EQ(w.memQry->Text(), "PRAGMA table_info(\"my table\");");
    EXPECT_EQ(w.memQry->SelText(), "\"my table\"");
    click(w, sideButton(w, "Index Info (INDEX)"));
    // The current table fills a TABLE placeholder, but nothing here supplies an index. The word
    // Index stays in the statement, selected, for the user to replace.
    EXPECT_EQ(w.memQry->Text(), "PRAGMA index_info(Index);");
    EXPECT_EQ(w.memQry->SelText(), "Index");
    click(w, sideButton(w, "Foreign Key Check "));
    EXPECT_EQ(w.memQry->Text(), "PRAGMA foreign_key_check;");
}

TEST(PragmaPage, ReadingWritesNothingAndOwnUpdateRuns)
{
    // Makes a file with many free pages. Two blobs of 900 bytes do not fit on a page of 1024, so
    // 250 rows take at least 250 pages, and deleting them puts those on the free list. Incremental
    // mode (2) leaves them there until they are asked for.
    DbWindow k("pragmafree", "PRAGMA page_size=1024; PRAGMA auto_vacuum=2; VACUUM; CREATE TABLE t(x);"
                             "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM c WHERE i<250)"
                             " INSERT INTO t SELECT zeroblob(900) FROM c; DELETE FROM t;");
    TfrmKvdMain& w = *k.w;
    const QString freeBefore = k.read("PRAGMA freelist_count").trimmed();
    EXPECT_GE(freeBefore.toInt(), 250);
    // The whole file is compared, as reading the page's values must not change a single byte.
    const QByteArray bytes = k.bytes();
    w.RefreshSchema();
    click(w, w.btnCfgPragmaRefreshAll);
    EXPECT_EQ(k.bytes(), bytes);
    EXPECT_EQ(k.read("PRAGMA freelist_count").trimmed(), freeBefore);
    EXPECT_EQ(boxText(w, "incremental_vacuum"), "");
    EXPECT_FALSE(row(w, "incremental_vacuum").xBtnUpdate->isEnabled());
    // Update all leaves the unread row alone
    choose(w, "user_version", "7");
    click(w, w.btnCfgPragmaUpdateAll);
    EXPECT_EQ(k.status(), "Success updating pragma user_version.");
    EXPECT_EQ(k.read("PRAGMA freelist_count").trimmed(), freeBefore);

    // the row's own Update frees the pages; its statement stays out of the history
    choose(w, "incremental_vacuum", "512");
    click(w, row(w, "incremental_vacuum").xBtnUpdate);
    EXPECT_LT(k.read("PRAGMA freelist_count").trimmed().toInt(), freeBefore.toInt());
    EXPECT_FALSE(w.memHist->Text().contains("incremental_vacuum"));

    // a new page size is read back and kept
    EXPECT_EQ(w.PageSize(), 1024);
    EXPECT_EQ(w.CacheSize(), 1);   // -2000 is not a page count
    EXPECT_EQ(boxText(w, "cache_size"), "-2000");
    // SQLite gives an existing file a new page size only when the file is rebuilt by a VACUUM.
    // Reading 4096 from the file at the end shows that the rebuild took place and the size was not
    // just noted on the connection.
    choose(w, "page_size", "4096 - 4KB");
    choose(w, "auto_vacuum", "0 - None");
    const int drawn = w.StatsDrawn();
    click(w, w.btnCfgPragmaUpdateAll);
    EXPECT_EQ(k.status(), "Success updating 2 pragmas.");
    EXPECT_EQ(w.StatsDrawn(), drawn + 1);
    EXPECT_EQ(boxText(w, "page_size"), "4096 - 4KB");
    EXPECT_EQ(w.PageSize(), 4096);
    EXPECT_EQ(k.read("PRAGMA page_size").trimmed(), "4096");
}

#include "test_pragma_page.moc"
