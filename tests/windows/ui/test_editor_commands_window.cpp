// The query editor's commands in the database window on a copy of Chinook: the pop-up and
// Query menu items, the gutter and bookmarks, query files, context help, and the undo list
// across the quick SQL commands.
#include "CodeExport.h"
#include "CodeExportForm.h"
#include "KMessg.h"
#include "KvdMain.h"
#include "KvdQryData.h"
#include "KvdToolHooks.h"
#include "StdToolsSettings.h"
#include "SynEdit.h"
#include "TMenuItem.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest/QTest>

#include "TestPrint.h"
#include "WindowWait.h"
#include "testmain.h"

namespace {

// Takes over https addresses handed to QDesktopServices, so the help tests can read which page was
// asked for without starting a browser. Qt calls the handler by the slot's name, which is why the
// class needs Q_OBJECT and the moc include at the end. The registration is program-wide, so it is
// tied to the object's lifetime.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher() { QDesktopServices::setUrlHandler("https", this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler("https"); }
    QStringList Opened;
public slots:
    void open(const QUrl& u) { Opened << u.toString(); }
};

// Holds a database window on its own copy of Chinook, together with the responder that answers its
// prompts. The responder is program-wide and captures this object's address, so two of these must
// not be alive at once, and the object must stay where it was made.
struct Window {
    QString folder;
    std::unique_ptr<TfrmKvdMain> w;
    // While this is empty, file dialogs are answered with Cancel.
    QString chosenFile;   // the file dialogs' answer
    MessgPrompt lastDialog;

    explicit Window(const QString& name)
    {
        const QString file = ChinookCopy(name, name + ".sqlite");
        EXPECT_FALSE(file.isEmpty());
        folder = QFileInfo(file).path();
        // Installed before the window exists, so that prompts raised while it is made or opened
        // are answered too.
        setMessgResponder([this](const MessgPrompt& p) {
            if (p.routine == "BrowseForFile") {
                lastDialog = p;
                return chosenFile.isEmpty() ? MessgAnswer::Cancel() : MessgAnswer::Accept(chosenFile);
            }
            // Modal prompts get No, so a question the test did not expect is declined instead of
            // blocking the run.
            return p.modal ? MessgAnswer::No() : MessgAnswer();
        });
        w = std::make_unique<TfrmKvdMain>();
        w->Init(file, "Track");
        w->Show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        w->curTable = "Track";
        w->curSchema = "";
        w->curTableType = "okTable";
    }
    ~Window()
    {
        // The window goes first, while its prompts can still be answered; then the responder is
        // taken out, because it points into this object.
        w.reset();
        setMessgResponder({});
    }
    // The first item whose caption starts with Caption, searched through sub-items.
    static TMenuItem* find(TMenuItem* root, const QString& caption)
    {
        // Goes depth first: an item is compared before its sub-items, and those before its next
        // sibling. With a short prefix the earliest match in that order wins, so callers depend on
        // the order of the menu.
        for (int i = 0; i < root->Count(); ++i) {
            TMenuItem* m = root->Items(i);
            if (m->Caption().startsWith(caption)) return m;
            if (TMenuItem* s = find(m, caption)) return s;
        }
        return nullptr;
    }
    // Opens the menu (so its items' states are set) and triggers the item.
    void click(const QString& caption, TMenuItem* root = nullptr)
    {
        if (!root) root = w->puQry;
        // The menu does not really pop up, so the signal is sent by hand. The search comes
        // afterwards and so sees the items as the signal's handlers left them.
        emit root->SubMenu()->aboutToShow();
        TMenuItem* m = find(root, caption);
        // A failed ASSERT returns from this helper, not from the test, which runs on with the
        // failure recorded.
        ASSERT_TRUE(m) << caption.toStdString();
        ASSERT_TRUE(m->isEnabled()) << caption.toStdString();
        m->trigger();
    }
    QString text() const { return w->memQry->Text(); }
    void set(const QString& t, int selStart = 0, int selLen = 0)
    {
        // The text is replaced before the selection is set, since the offsets refer to the new
        // text. They count characters, with CR LF as two.
        w->memQry->SetText(t);
        w->memQry->SetSelStart(selStart);
        w->memQry->SetSelLength(selLen);
    }
    // The texts Ctrl+Up (Ctrl+Down) steps through while the button shows.
    QStringList walk(Qt::Key key)
    {
        QPushButton* b = key == Qt::Key_Up ? w->btnQryHistPrev : w->btnQryHistNext;
        QStringList l;
        // The button's hiding marks the end of the undo list, so an empty list gives no texts.
        // isHidden() looks at the button's own flag and does not depend on whether its parents are
        // on screen.
        while (!b->isHidden()) {
            QTest::keyClick(w->memQry, key, Qt::ControlModifier);
            l << text();
        }
        return l;
    }
    QString gutter(TSynEdit* e, int line) const
    {
        // Zero-filled so that the string ends where the copied margin text ends; the text has to
        // stay shorter than 32 bytes.
        char buf[32] = {};
        e->SendScintilla(QsciScintillaBase::SCI_MARGINGETTEXT, static_cast<unsigned long>(line), static_cast<void*>(buf));
        return QString::fromUtf8(buf);
    }
    // Clicks the editor's gutter beside 0-based line Line.
    void clickGutter(TSynEdit* e, int line)
    {
        const long pos = e->positionFromLineIndex(line, 0);
        // The four pixels move the click from the line's top edge into the line, and x = 3 lies in
        // the leftmost margin. The line has to be scrolled into view.
        const int y = int(e->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, pos)) + 4;
        QTest::mouseClick(e->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(3, y));
    }
    void clickAtText(int pos)
    {
        TSynEdit* e = w->memQry;
        const long p = long(e->Text().left(pos).toUtf8().size());
        const QPoint at(int(e->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, p)) + 1,
                        int(e->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, p)) + 4);
        QTest::mouseClick(e->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
};

QByteArray readAll(const QString& file)
{
    QFile f(file);
    // A file that cannot be opened gives the same empty result as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write(const QString& file, const QByteArray& data)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

}  // namespace

TEST(EditorCommands, ClipboardItemsAndWhichOfThemPush)
{
    Window k("edclip");
    QClipboard* cb = QApplication::clipboard();

    // Start 7 and length 2 select "12", which is copied alone; the next case shrinks the selection
    // to one character.
    k.set("SELECT 12", 7, 2);
    k.click("Copy ");
    EXPECT_EQ(cb->text(), "12");
    k.set("SELECT 12", 7, 1);   // one character copies the whole text
    k.click("Copy ");
    EXPECT_EQ(cb->text(), "SELECT 12");

    // "Clear" keeps no undo entry
    k.set("cleared away");
    // The prefix also fits "Clear && Paste", but that item would have left the clipboard's "SELECT
    // 12" here. The empty text shows that the plain item was found first.
    k.click("Clear");
    EXPECT_EQ(k.text(), "");
    EXPECT_TRUE(k.w->btnQryHistPrev->isHidden());

    // The clipboard has a bare line feed, while the editor's text is expected with CR LF.
    cb->setText("pasted\nline");
    k.set("first");
    k.click("Clear && Paste");
    EXPECT_EQ(k.text(), "pasted\r\nline");
    k.set("SELECT x FROM t", 7, 1);
    k.click("Paste at cursor");
    EXPECT_EQ(k.text(), "SELECT pasted\r\nline FROM t");
    k.set("before right-click");
    QTest::mouseClick(k.w->btnClrQry, Qt::RightButton);
    EXPECT_EQ(k.text(), "pasted\r\nline");
    QTest::mouseClick(k.w->btnClrQry, Qt::LeftButton);
    EXPECT_EQ(k.text(), "");
    // One entry for each replacing step since "first", newest first: the left click, the right
    // click, the paste at the cursor and "Clear && Paste". "cleared away" is missing because the
    // menu's plain "Clear" does not push.
    EXPECT_EQ(k.walk(Qt::Key_Up), QStringList({"pasted\r\nline", "before right-click", "SELECT x FROM t", "first"}));

    // the Query menu's items do the same
    cb->setText("from the menu");
    k.click("Clear && Paste", k.w->mmnuQuery);
    EXPECT_EQ(k.text(), "from the menu");

    // the editor's own undo
    k.set("");
    // insert() is an edit inside the control, unlike setting the whole text, so it leaves a step
    // for the editor's own undo.
    k.w->memQry->insert("typed");
    k.click("Undo");
    EXPECT_EQ(k.text(), "");
}

TEST(EditorCommands, CalculatorValueAndComments)
{
    Window k("edcalc");
    TMenuItem* calc = Window::find(k.w->puQry, "Add Calculator value");
    ASSERT_TRUE(calc);
    EXPECT_FALSE(calc->isEnabled());   // no calculator yet
    bool submit = true;
    // The hook's result tells whether a value was submitted. It fills in 2.5 even when it returns
    // false, so the cancelled case also shows that the value is then ignored.
    KvdToolHooks().getCalcValue = [&submit](double& v) {
        v = 2.5;
        return submit;
    };
    // The item's state is worked out when the menu opens, so the new hook shows after another
    // opening.
    emit k.w->puQry->SubMenu()->aboutToShow();
    EXPECT_TRUE(calc->isEnabled());
    k.set("SELECT 10 * 3", 7, 2);
    k.click("Add Calculator value");
    EXPECT_EQ(k.text(), "SELECT 2.5 * 3");
    submit = false;   // cancelled: nothing changes
    k.click("Add Calculator value");
    EXPECT_EQ(k.text(), "SELECT 2.5 * 3");
    // The hook is program-wide and refers to the local variable submit, so it is removed before
    // the test ends.
    KvdToolHooks().getCalcValue = nullptr;

    struct Case {
        const char* item;
        QString text;
        int selStart, selLen;
        QString want;
        QString selected;
    };
    // In the second row 18 characters are 8 + 2 + 6 + 2, so the selection ends at the start of the
    // line with x. That line stays uncommented and the new selection drops the final line break.
    // The first row has no selection, and the whole text is wrapped.
    const Case cases[] = {
        {"Add C-style", "SELECT 1", 0, 0, "/*\r\nSELECT 1\r\n*/", "/*\r\nSELECT 1\r\n*/"},
        {"Add SQL Line", "SELECT 1\r\nFROM t\r\nx", 0, 18, "--SELECT 1\r\n--FROM t\r\nx", "--SELECT 1\r\n--FROM t"},
        {"Remove SQL", "--a\r\n--b", 0, 8, "a\r\nb", "a\r\nb"},
        {"Remove C-style", "/*\r\nSELECT 1\r\n*/", 0, 16, "SELECT 1", "SELECT 1"},
    };
    for (const Case& c : cases) {
        k.set(c.text, c.selStart, c.selLen);
        k.click(c.item);
        EXPECT_EQ(k.text(), c.want) << c.item;
        EXPECT_EQ(k.w->memQry->SelText(), c.selected) << c.item;
    }
    // one undo step takes a comment back
    k.w->memQry->undo();
    // This undoes the table's last row, so "Remove C-style" has to stay last.
    EXPECT_EQ(k.text(), "/*\r\nSELECT 1\r\n*/");

    // the History page uses the same toggler
    k.w->memHist->SetText("SELECT 1\r\n\r\n-------------");
    k.w->memHist->SetSelStart(0);
    k.w->memHist->SetSelLength(8);
    // The selection covers the 8 characters of the first line, so the empty line and the dashes
    // below it stay as they are.
    ToggleSQLComment(k.w->memHist, false, true);
    EXPECT_EQ(k.w->memHist->Text(), "--SELECT 1\r\n\r\n-------------");
}

TEST(EditorCommands, CopyAsCodeMenus)
{
    // These settings are shared by the program and the window builds its two menus from them, so
    // they are loaded before the window is made and put back at the end.
    LoadCodifySettings(QString());
    Window k("edcode");
    TStringList names;
    ListCodifyNames(names);
    ASSERT_GT(names.Count(), 1);
    for (TMenuItem* m : {k.w->mnuQryCopyCode1, k.w->mmnuQueryCopyCode1}) {
        // One item for each name, then a separator and the settings entry.
        ASSERT_EQ(m->Count(), names.Count() + 2);
        EXPECT_EQ(m->Items(0)->Caption(), names[0]);
        EXPECT_EQ(m->Items(m->Count() - 2)->Caption(), "-");
        EXPECT_EQ(m->Items(m->Count() - 1)->Caption(), "Codify Settings...");
    }

    QClipboard* cb = QApplication::clipboard();
    k.set("  SELECT \"a\"\r\nFROM t  ");
    k.w->mnuQryCopyCode1->Items(0)->trigger();
    // The blanks around the query are trimmed before the conversion, while the line break inside
    // it stays.
    EXPECT_EQ(cb->text(), CodifySQL("SELECT \"a\"\r\nFROM t", 0));
    EXPECT_TRUE(k.w->mnuQryCopyCode1->Items(0)->Default());
    k.w->mnuQryCopyCode1->Items(1)->trigger();
    EXPECT_TRUE(k.w->mnuQryCopyCode1->Items(1)->Default());
    EXPECT_FALSE(k.w->mnuQryCopyCode1->Items(0)->Default());
    EXPECT_FALSE(k.w->mmnuQueryCopyCode1->Items(1)->Default());   // the other menu keeps its own

    // an empty conversion (a template gone since the menu was built) leaves the clipboard alone
    cb->setText("kept");
    // Keeps just the first line of the settings. The menu was built earlier and still has its item
    // 1, which now has no template to convert with.
    LoadCodifySettings(GetCodifySettings().section("\r\n", 0, 0));
    k.w->mmnuQueryCopyCode1->Items(1)->trigger();
    EXPECT_EQ(cb->text(), "kept");
    LoadCodifySettings(QString());

    // accepted settings are stored and both menus rebuilt
    OnVisibleWindow<TfrmCodeEx>([](TfrmCodeEx* d) {
        EXPECT_EQ(d->Caption(), "Lodestaff Codify Settings");
        d->tbtnRemoveClick();
        QTest::mouseClick(d->btnAccept, Qt::LeftButton);
    });
    const int before = names.Count();
    k.w->mnuQryCopyCode1->Items(k.w->mnuQryCopyCode1->Count() - 1)->trigger();
    QApplication::processEvents();
    TStringList stored;
    LoadDataSet(stored, "CodifySettings");
    EXPECT_EQ(stored.Text().trimmed(), GetCodifySettings().trimmed());
    // One name was removed in the dialog, so there are before - 1 names plus the separator and the
    // settings entry: before + 1.
    for (TMenuItem* m : {k.w->mnuQryCopyCode1, k.w->mmnuQueryCopyCode1}) EXPECT_EQ(m->Count(), before + 1);
    LoadCodifySettings(QString());
}

TEST(EditorCommands, GutterAndBookmarks)
{
    Window k("edgutter");
    QStringList lines;
    for (int i = 1; i <= 12; ++i) lines << QString("SELECT %1;").arg(i);
    k.set(lines.join("\r\n"));
    QStringList g;
    for (int i = 0; i < 10; ++i) g << k.gutter(k.w->memQry, i);
    EXPECT_EQ(g.join(" "), "1 . . . 5 . . . . 10");
    k.w->memHist->SetText(lines.join("\r\n"));
    EXPECT_EQ(k.gutter(k.w->memHist, 4), "5");
    // The old first line moves to index 1 and must lose its "1" for a dot. Index 9, formerly the
    // ninth line, now shows "10", and index 12 is the added thirteenth line.
    k.w->memQry->insertAt("new\r\n", 0, 0);   // the texts follow inserted lines
    EXPECT_EQ(k.gutter(k.w->memQry, 1), ".");
    EXPECT_EQ(k.gutter(k.w->memQry, 12), ".");
    EXPECT_EQ(k.gutter(k.w->memQry, 9), "10");

    // a new database starts with the gutter of the query editor hidden
    EXPECT_EQ(k.w->memQry->marginWidth(0), 0);
    k.click("Show line-numbers");
    EXPECT_GT(k.w->memQry->marginWidth(0), 0);
    k.clickGutter(k.w->memQry, 6);
    EXPECT_EQ(k.w->memQry->BookMarkLine(5), 6);
    k.clickGutter(k.w->memQry, 8);   // one line per bookmark
    EXPECT_EQ(k.w->memQry->BookMarkLine(5), 8);

    // Ctrl+Shift+digit sets (and toggles), Ctrl+digit returns, in either editor
    TSynEdit* h = k.w->memHist;
    h->setFocus();
    h->setCursorPosition(3, 2);
    QTest::keyClick(h, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(h->BookMarkLine(3), 3);
    h->setCursorPosition(10, 0);
    QTest::keyClick(h, Qt::Key_3, Qt::ControlModifier);
    int line = -1, index = -1;
    h->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 3);
    QTest::keyClick(h, Qt::Key_NumberSign, Qt::ControlModifier | Qt::ShiftModifier);   // Shift+3 on a US keyboard
    EXPECT_EQ(h->BookMarkLine(3), -1);
    EXPECT_EQ(h->Text(), lines.join("\r\n"));   // the keys type nothing

    // hiding the gutter keeps the bookmarks
    k.click("Show line-numbers");
    EXPECT_EQ(k.w->memQry->marginWidth(0), 0);
    EXPECT_EQ(k.w->memQry->BookMarkLine(5), 8);
}

TEST(EditorCommands, QueryFiles)
{
    Window k("edfiles");
    const QString cafe = QStringLiteral("SELECT 'caf\u00e9'\r\nFROM t");
    struct Case {
        const char* name;
        QByteArray data;
    };
    // All three files must load as the same text: UTF-16 with its byte order mark, UTF-8 with bare
    // line feeds, and a single byte E9, which is not valid UTF-8 here. A line break at the end of
    // the file is dropped.
    const Case cases[] = {
        {"utf16.sql", QByteArray("\xFF\xFE", 2) +
                          QByteArray(reinterpret_cast<const char*>(cafe.utf16()), cafe.size() * 2)},
        {"utf8.sql", "SELECT 'caf\xC3\xA9'\nFROM t\n"},
        {"ansi.sql", "SELECT 'caf\xE9'\r\nFROM t\r\n"},
    };
    for (const Case& c : cases) {
        k.chosenFile = k.folder + "/" + c.name;
        write(k.chosenFile, c.data);
        k.set("before");
        k.click("Load Query from File...");
        EXPECT_EQ(k.text(), cafe) << c.name;
        EXPECT_EQ(k.w->lblStatus->text(), "Query Loaded successfuly.") << c.name;
    }
    EXPECT_EQ(k.lastDialog.header, "Open SQL file...");
    EXPECT_EQ(k.lastDialog.filter, "SQL files (*.sql*);;All files (*)");
    EXPECT_FALSE(k.lastDialog.save);
    QTest::keyClick(k.w->memQry, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(k.text(), "before");

    k.set("unchanged");
    k.chosenFile = k.folder + "/x.sql";
    k.click("Load Query from File...");
    EXPECT_TRUE(k.w->lblStatus->text().startsWith("Error Loading Query from \"x.sql\": ")) << k.w->lblStatus->text();
    // The status must be longer than its fixed beginning, so a reason has to follow the file's
    // name.
    EXPECT_GT(k.w->lblStatus->text().size(), QString("Error Loading Query from \"x.sql\": ").size());
    EXPECT_EQ(k.text(), "unchanged");

    k.set(cafe);
    k.chosenFile = k.folder + "/saved";   // the default extension is added
    k.click("Save Query to File...", k.w->mmnuQuery);
    EXPECT_EQ(k.w->lblStatus->text(), "Query Saved successfuly.");
    EXPECT_EQ(k.lastDialog.header, "Save SQL file...");
    EXPECT_EQ(k.lastDialog.filter, "SQL Files (*.sql*);;All files (*)");
    EXPECT_TRUE(k.lastDialog.save);
    // Saved as UTF-8 without a byte order mark, with the line break at the end that loading takes
    // off.
    EXPECT_EQ(readAll(k.folder + "/saved.sql"), QByteArray("SELECT 'caf\xC3\xA9'\r\nFROM t\r\n"));

    // The parent in this path is an ordinary file, so the save fails even for root, whom folder
    // permissions would not stop.
    k.chosenFile = k.folder + "/saved.sql/below.sql";   // a folder that cannot be written to
    k.click("Save Query to File...");
    EXPECT_TRUE(k.w->lblStatus->text().startsWith("Error Saving Query to: \"" + k.chosenFile + "\": "))
        << k.w->lblStatus->text();
    EXPECT_EQ(k.text(), cafe);

    k.chosenFile.clear();   // a cancelled dialog does nothing
    // A known status text, so that a change made by the cancelled command would show.
    k.w->SetStatus("idle");
    k.click("Load Query from File...");
    EXPECT_EQ(k.w->lblStatus->text(), "idle");
}

TEST(EditorCommands, ContextHelpAtTheCaret)
{
    Window k("edhelp");
    UrlCatcher urls;
    k.set("SELECT * FROM Track");
    // Offset 11 is the O of FROM, which starts at 9. The help for this word leads to the SELECT
    // page, so the caption names SELECT and not the word clicked.
    k.clickAtText(11);   // inside FROM
    EXPECT_EQ(k.w->memQry->CaretPos(), 11);
    EXPECT_EQ(k.w->mnuQryHelpSel1->Caption(), "\"SELECT\" Documentation  -  [ F1 ]");
    EXPECT_TRUE(k.w->mnuQryHelpSel1->isEnabled());
    EXPECT_EQ(k.w->cbDocsSQLItem->currentText(), "SELECT");
    k.w->mnuQryHelpSel1->trigger();
    EXPECT_EQ(urls.Opened, QStringList({"https://www.sqlite.org/lang_select.html"}));
    EXPECT_EQ(k.w->PageControl1->currentWidget(), k.w->tsDocs);

    urls.Opened.clear();
    k.w->PageControl1->setCurrentWidget(k.w->tsResults);
    k.w->edtDocsSearch->setText("typed before");
    k.set("SELECT a FROM t ORDER BY x");
    // ORDER covers offsets 16 to 20. It has no page of its own here, so the command searches for
    // the word in lower case and leaves the user's own search text alone.
    k.clickAtText(18);
    EXPECT_EQ(k.w->mnuQryHelpSel1->Caption(), "Find Help for \"ORDER\"  -  [ F1 ]");
    k.w->mnuQryHelpSel1->trigger();
    EXPECT_EQ(urls.Opened, QStringList({"https://www.sqlite.org/search?s=d&q=order"}));
    EXPECT_EQ(k.w->edtDocsSearch->text(), "typed before");
    EXPECT_EQ(k.w->PageControl1->currentWidget(), k.w->tsDocs);
    EXPECT_TRUE(k.w->QuickHelpStr().isEmpty());   // the word is forgotten

    k.set("x y");
    k.clickAtText(1);
    EXPECT_EQ(k.w->mnuQryHelpSel1->Caption(), "No Selection...");
    EXPECT_FALSE(k.w->mnuQryHelpSel1->isEnabled());

    // the element list: every index row, SELECT chosen at start
    EXPECT_EQ(k.w->cbDocsSQLItem->count(), 33);
    EXPECT_EQ(k.w->cbDocsSQLItem->itemText(0), "ALTER TABLE");
}

TEST(EditorCommands, CtrlUpWalksBackThroughTheQuickSQLTexts)
{
    Window k("edwalk");
    k.set("typed first");
    QList<QPushButton*> buttons = {k.w->btnSQLSelStar, k.w->btnSQLSelect, k.w->btnSQLDelete, k.w->btnDropTable,
                                   k.w->btnCreateTable, k.w->btnSQLInsert, k.w->btnSQLUpdate, k.w->btnSQLUpsert};
    QStringList shown = {"typed first"};
    for (QPushButton* b : buttons) {
        QTest::mouseClick(b, Qt::LeftButton);
        // A button that left the text unchanged would put the same text into the list twice, and
        // the walks below could not be compared with it.
        ASSERT_NE(k.text(), shown.last()) << b->objectName().toStdString();
        shown << k.text();
    }
    // Ctrl+Up: every replaced text, newest first; Ctrl+Down: forward to the last one again
    QStringList back = shown.mid(0, shown.size() - 1);
    std::reverse(back.begin(), back.end());
    // Nine texts were shown. Going up gives the eight replaced ones, from the seventh button's
    // back to "typed first"; going down then gives the eight from the first button's to the last
    // one's.
    EXPECT_EQ(k.walk(Qt::Key_Up), back);
    EXPECT_EQ(k.walk(Qt::Key_Down), shown.mid(1));
}

#include "test_editor_commands_window.moc"
