// The documentation window: documents in the pane, saves and exports with their refusals, the
// colour settings and their keeping, and the commands of the other windows that reach it.
#include "KvdCalc.h"
#include "KvdDBDoc.h"
#include "KvdDBDocLayout.h"
#include "KvdToolHooks.h"
#include "StdTools.h"
#include "DBDocTestUtil.h"
#include "../../windows/ui/DbWindowFixture.h"
#include "../../windows/ui/ProjectTestProgram.h"

#include <QColorDialog>
#include <QListWidget>

#include <QDesktopServices>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QMenu>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {
// Stands in for the desktop's file opener while it lives: a page the window opens after an export
// lands in Opened instead of a browser. Qt calls the handler by its slot name, hence Q_OBJECT, the
// public slot and the moc include at the end.
class FileCatcher : public QObject {
    Q_OBJECT
public:
    FileCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    // The handler holds for the whole process, so it is given back here and later tests do not
    // inherit it.
    ~FileCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> Opened;
public slots:
    void open(const QUrl& u) { Opened << u; }
};

// The window as the program makes it, its settings read, every prompt answered.
struct DocWindow {
    std::unique_ptr<TfrmKvdDBDoc> w = std::make_unique<TfrmKvdDBDoc>();
    // Prompts in the order they came; notice() reads the last one, so check it right after the
    // click that caused it.
    QList<MessgPrompt> prompts;
    // The answer to the file dialog, empty for Cancel. It stays set, so a second click on an
    // export button goes to the same file.
    QString chosenFile;
    DocWindow(bool Load = true)
    {
        // The responder is global and captures this object, so a DocWindow must stay where it was
        // built and clear the responder before it goes.
        setMessgResponder([this](const MessgPrompt& p) {
            prompts << p;
            if (p.routine == "BrowseForFile")
                return chosenFile.isEmpty() ? MessgAnswer::Cancel() : MessgAnswer::Accept(chosenFile);
            return p.modal ? MessgAnswer::Ok() : MessgAnswer();
        });
        // With Load false the window never reads its settings, which is the state the last part of
        // ColourSettingsAreKept needs.
        if (Load) w->loadSettings();
    }
    ~DocWindow()
    {
        // The window goes first, while prompts raised by its closing still find the responder and
        // the members it writes to.
        w.reset();
        setMessgResponder({});
    }
    QString notice() const { return prompts.isEmpty() ? QString() : prompts.last().header + " | " + prompts.last().message; }
    // Clicks as a user could: the button must be visible and wide enough for its caption. A failed
    // ASSERT leaves this helper, not the calling test, which runs on.
    void click(QAbstractButton* b)
    {
        ASSERT_TRUE(b->isVisible() && b->width() > 0 && b->height() > 0) << b->objectName().toStdString();
        EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << b->text().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // An empty pane gives a list with one empty string, not an empty list.
    QStringList pane() const { return w->memDBDoc->toPlainText().split('\n'); }
};

void setAllColors(int V)
{
    // Entries with a Max of 18 get 12, which fits their range; the others take V.
    for (const THTMLSetting& s : HTMLSettings()) *s.Value = s.Max == 18 ? 12 : V;
}
}  // namespace

TEST(DBDocWindow, DocumentsInThePane)
{
    DocWindow d;
    const QString f = ChinookCopy("docwin_pane");
    d.w->ShowChk(f);
    ASSERT_TRUE(d.w->isVisible());
    EXPECT_EQ(d.w->windowTitle(), "SQL Documentation for Chinook_Sqlite.sqlite");
    EXPECT_EQ(d.pane().first(), "Checking Database Chinook_Sqlite with 11 tables...");
    EXPECT_EQ(d.w->btnReset->text(), "  Re-make Documentation");
    d.click(d.w->btnReset);
    // The button replaces the check report by the documentation, so the first two lines are now
    // its head.
    EXPECT_EQ(d.pane().mid(0, 2), QStringList({"Database:    Chinook_Sqlite", "Data Tables: 11"}));
    d.click(d.w->btnDocColPrototypes);
    EXPECT_TRUE(d.pane().contains("    Album (AlbumId*,  Title,  ArtistId)"));
    d.click(d.w->btnCopyText);
    EXPECT_EQ(GetClipboardText(true), d.w->memDBDoc->toPlainText());
    // nothing for an empty or a missing file: the pane and the file stay
    d.w->ShowDoc(QString());
    d.w->ShowDoc(f + ".missing");
    EXPECT_EQ(d.w->DocDB(), f);
    EXPECT_TRUE(d.pane().contains("    Album (AlbumId*,  Title,  ArtistId)"));
    // every control of the header shows whole at the default size
    for (QWidget* c : {static_cast<QWidget*>(d.w->btnSQLExport), static_cast<QWidget*>(d.w->btnHTMLExport),
                       static_cast<QWidget*>(d.w->btnSaveText), static_cast<QWidget*>(d.w->tbLineStrength),
                       static_cast<QWidget*>(d.w->colHTMLTrigs), static_cast<QWidget*>(d.w->colHTMLFonthilite),
                       static_cast<QWidget*>(d.w->btnColorMnu), static_cast<QWidget*>(d.w->memDBDoc)})
        EXPECT_TRUE(c->isVisible() && c->width() > 0 && c->height() > 0) << c->objectName().toStdString();
    // A label narrower than its text would show it cut off; hidden and empty labels are passed
    // over.
    for (QLabel* l : d.w->findChildren<QLabel*>())
        if (l->isVisible() && !l->text().isEmpty()) {
            EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << l->text().toStdString();
        }
}

TEST(DBDocWindow, SavesAndExports)
{
    DocWindow d;
    // Must exist before the first HTML export, or the page would really open on the desktop.
    FileCatcher shell;
    const QString f = ChinookCopy("docwin_export");
    // Taken before any export, to prove at the end that the refused ones left the database byte
    // for byte as it was.
    const QByteArray dbBytes = ReadBytes(f);
    d.w->ShowDoc(f);
    const QString out = NewTestFolder("docwin_out");

    // the edited pane as UTF-8 with BOM and CR LF
    d.w->memDBDoc->setPlainText("first\nzweite \u00FC");
    d.chosenFile = out + "/doc.txt";
    d.click(d.w->btnSaveText);
    // The pane's line feed becomes CR LF, the last line gets one too, and U+00FC becomes C3 BC.
    // The literal is split after BF because the f of "first" would otherwise be read as another
    // hex digit.
    EXPECT_EQ(ReadBytes(out + "/doc.txt"), QByteArray("\xEF\xBB\xBF" "first\r\nzweite \xC3\xBC\r\n"));

    d.chosenFile = out + "/schema.sql";
    d.click(d.w->btnSQLExport);
    EXPECT_EQ(d.notice(), "Success exporting SQL | SQL saved to: " + out + "/schema.sql");
    EXPECT_TRUE(ReadBytes(out + "/schema.sql").startsWith("\xEF\xBB\xBF-- Database:    Chinook_Sqlite\r\n"));

    // a folder that does not exist
    d.chosenFile = out + "/nofolder/schema.sql";
    d.click(d.w->btnSQLExport);
    EXPECT_TRUE(d.notice().startsWith("Failed to Export SQL | Exception creating output file \"schema.sql\" (EFCreateError): "))
        << d.notice().toStdString();

    d.chosenFile = out + "/page.html";
    d.click(d.w->btnHTMLExport);
    // The export puts the script beside the page. The bytes are kept to show that a repeated
    // export and a refused one leave it the same.
    const QByteArray jq = ReadBytes(out + "/jquery.js");
    EXPECT_GT(jq.size(), 10000);
    EXPECT_TRUE(ReadBytes(out + "/page.html").startsWith("\xEF\xBB\xBF<!DOCTYPE HTML><head>\r\n"));
    ASSERT_EQ(shell.Opened.size(), 1);
    EXPECT_EQ(shell.Opened[0].toLocalFile(), out + "/page.html");
    EXPECT_EQ(d.w->ExportFile(), out + "/page.html");
    d.click(d.w->btnHTMLExport);
    EXPECT_EQ(ReadBytes(out + "/jquery.js"), jq);

    // the page never replaces its own script
    d.chosenFile = out + "/jquery.js";
    d.click(d.w->btnHTMLExport);
    EXPECT_EQ(d.notice(), "Failed to Export HTML | The page cannot be named jquery.js: the page loads its script from that file");
    EXPECT_EQ(ReadBytes(out + "/jquery.js"), jq);
    // Two exports succeeded and each opened its page; the refused one opened nothing.
    EXPECT_EQ(shell.Opened.size(), 2);

    d.chosenFile = out + "/missing/page.html";
    d.click(d.w->btnHTMLExport);
    EXPECT_EQ(d.notice(), "Failed to Export HTML | Could not write Output file. Please ensure destination path is accessible.");
    EXPECT_FALSE(QFile::exists(out + "/missing/page.html"));

    // the documented database and its sidecars are never a target
    struct TRefusal {
        QAbstractButton* button;
        const char* header;
    };
    for (const TRefusal& r : {TRefusal{d.w->btnSaveText, "Failed to Save file"}, TRefusal{d.w->btnSQLExport, "Failed to Export SQL"},
                              TRefusal{d.w->btnHTMLExport, "Failed to Export HTML"}})
        for (const QString& target : {f, f + "-wal"}) {
            d.chosenFile = target;
            d.click(r.button);
            EXPECT_EQ(d.notice(), QString(r.header) + " | The target file belongs to the documented database: " + target);
        }
    EXPECT_EQ(ReadBytes(f), dbBytes);
    EXPECT_FALSE(QFile::exists(f + "-wal"));
}

TEST(DBDocWindow, ExportsOfAnUnreadableSchemaFail)
{
    DocWindow d;
    FileCatcher shell;
    const QString f = ChinookCopy("docwin_damaged");
    {
        QFile db(f);
        ASSERT_TRUE(db.open(QIODevice::ReadWrite));
        // The SQLite file header fills bytes 0 to 99 and stays whole, so the file still passes as
        // a database. Zeroing 100 to 999 destroys the start of the schema's root page, and reading
        // the schema fails.
        db.seek(100);
        db.write(QByteArray(900, '\0'));
    }
    d.w->ShowDoc(f);
    EXPECT_EQ(d.pane(), QStringList({"#ERROR: Database File not loaded (database disk image is malformed)"}));
    const QString out = NewTestFolder("docwin_damaged_out");
    for (const auto& [button, header, name] :
         {std::tuple{d.w->btnSQLExport, "Failed to Export SQL", "/schema.sql"}, {d.w->btnHTMLExport, "Failed to Export HTML", "/page.html"}}) {
        d.chosenFile = out + name;
        d.click(button);
        // The same reason as in the pane, without its "#ERROR: " mark, and no file is left behind.
        EXPECT_EQ(d.notice(), QString(header) + " | Database File not loaded (database disk image is malformed)");
        EXPECT_FALSE(QFile::exists(out + name));
    }
    EXPECT_TRUE(shell.Opened.isEmpty());
}

// A chosen header colour stays behind the "Header Text" preview; a background behind the others.
TEST(DBDocWindow, SwatchColourShowsInThePreviews)
{
    // The colours are globals shared by the tests: start from a known scheme, and set it again at
    // the end.
    ApplyHTMLScheme(0);
    DocWindow d;
    d.w->Show();
    auto choose = [&](TColorSwatch* S, const QColor& C) {
        // Queued before the click, because the click blocks in the colour dialog's own event loop.
        // The timer fires inside that loop, picks the colour and accepts, and the click returns.
        QTimer::singleShot(0, d.w.get(), [&] {
            d.w->CP->setCurrentColor(C);
            d.w->CP->accept();
        });
        ASSERT_TRUE(S->isVisible() && S->width() > 0);
        QTest::mouseClick(S, Qt::LeftButton);
    };
    choose(d.w->colHTMLKeys, QColor(0x12, 0x34, 0x56));
    // The globals keep red in the low byte: #123456 is stored as 0x563412, while the style sheet
    // has the usual order.
    EXPECT_EQ(HTMLColHdrBarKeys, 0x563412);
    EXPECT_TRUE(d.w->colHTMLFontHeader->styleSheet().contains("background-color:#123456;")) << d.w->colHTMLFontHeader->styleSheet().toStdString();
    choose(d.w->colHTMLFrame, QColor(0xAB, 0xCD, 0xEF));
    for (QLabel* l : {d.w->colHTMLFontText, d.w->colHTMLFonthilite})
        EXPECT_TRUE(l->styleSheet().contains("background-color:#abcdef;")) << l->styleSheet().toStdString();
    ApplyHTMLScheme(0);
}

TEST(DBDocWindow, ColourSettingsAreKept)
{
    setAllColors(0x102030);
    HTMLLineStrength = 10;
    QRect placed;
    {
        DocWindow d;
        // One slider step is 3 units of strength, rounded down: 10 shows as 3, and position 3
        // writes back 9.
        EXPECT_EQ(d.w->tbLineStrength->value(), 3);
        // Setting 3 on a slider that already stands at 3 signals no change and the strength would
        // stay 10, so it moves away first.
        d.w->tbLineStrength->setValue(5);
        d.w->tbLineStrength->setValue(3);
        EXPECT_EQ(HTMLLineStrength, 9);
        d.w->makeSchemeMenu();
        QList<QAction*> schemes = d.w->puColor->actions();
        ASSERT_EQ(schemes.size(), 8);
        EXPECT_EQ(schemes[1]->text(), "Light - Printer friendly");
        schemes[1]->trigger();
        EXPECT_EQ(HTMLLineStrength, 0);
        EXPECT_EQ(d.w->tbLineStrength->value(), 0);
        EXPECT_EQ(HTMLColHdrBarStd, 0xE4E4E4);
        schemes[6]->trigger();   // Dark - Blue-Gray
        d.w->Show();
        // within the offscreen screen (800 x 600), which a restore keeps the window on
        d.w->move(10, 50);
        d.w->resize(780, 500);
        // Read before Close, which stores the settings and the placement that the next window must
        // come back with.
        placed = d.w->geometry();
        d.w->Close();
    }
    // a new run: the values come from the settings
    setAllColors(0);
    // The globals now differ from the stored scheme, so the values expected below can come from
    // the settings alone.
    HTMLLineStrength = 10;
    {
        DocWindow d;
        EXPECT_EQ(HTMLColBGStd, 0x404040);
        EXPECT_EQ(HTMLColBlockBar, 0x72685C);
        EXPECT_EQ(HTMLLineStrength, 6);
        EXPECT_EQ(d.w->tbLineStrength->value(), 2);
        EXPECT_EQ(d.w->geometry(), placed);
    }
    // closed before its settings were read: the stored colours stay
    {
        DocWindow d(false);
        // A marker: had this Close stored its colours, the next window would read 0x111111 instead
        // of 0x404040.
        HTMLColBGStd = 0x111111;
        d.w->Show();
        d.w->Close();
        EXPECT_FALSE(d.w->SettingsLoaded());
    }
    HTMLColBGStd = 0;
    {
        DocWindow d;
        EXPECT_EQ(HTMLColBGStd, 0x404040);
    }
    ApplyHTMLScheme(0);
    HTMLLineStrength = 10;
}

TEST(DBDocWindow, OtherWindowsReachIt)
{
    // The hooks are global. The copy is put back at the end, so later tests find the slots as they
    // were.
    TKvdToolHooks keep = KvdToolHooks();
    InstallDBDocHooks();
    KvdToolHooks().CreateDBDoc();
    ASSERT_TRUE(frmKvdDBDoc);
    {
        LanguageSupport lang;
        auto db = DbWindow::Chinook("docwin_menu");
        QPointer<TfrmKvdDBDoc> doc = frmKvdDBDoc;
        TMenuItem* item = nullptr;
        // The item is looked up by its caption over all menus of the window; a disabled one of the
        // same name does not count.
        for (TMenuItem* root : db->w->findChildren<TMenuItem*>())
            if (root->Caption() == "Schema Documentation" && root->isEnabled()) item = root;
        ASSERT_TRUE(item);
        item->Click();
        EXPECT_TRUE(doc->isVisible());
        EXPECT_EQ(doc->DocDB(), db->file);
        EXPECT_EQ(doc->windowTitle(), "SQL Documentation for Chinook_Sqlite.sqlite");
    }
    delete frmKvdDBDoc.data();
    KvdToolHooks() = keep;
}

TEST(DBDocWindow, ProjectWindowItem)
{
    const QString f = ChinookCopy("docwin_project");
    TKvdToolHooks keep = KvdToolHooks();
    // Selects the first file and then runs the popup handler, as opening the menu would, so the
    // item's state belongs to that selection.
    auto itemFor = [](TfrmKvdOview* o) {
        o->lbDBFiles->clearSelection();
        o->lbDBFiles->setCurrentRow(0);
        o->puDBFilesPopup();
        return o->puDBFilesSchemaDoc1;
    };
    {
        // an empty slot: the item is there and disabled
        KvdToolHooks() = TKvdToolHooks();
        projecttest::Program p({f});
        EXPECT_FALSE(itemFor(p.o)->isEnabled());
    }
    InstallDBDocHooks();
    {
        projecttest::Program p({f});
        // Nothing here calls CreateDBDoc: the program made the window through the installed hook
        // while starting, so the hooks must be in place before it.
        ASSERT_TRUE(frmKvdDBDoc);
        TMenuItem* item = itemFor(p.o);
        ASSERT_TRUE(item->isEnabled());
        item->Click();
        EXPECT_TRUE(frmKvdDBDoc->isVisible());
        EXPECT_EQ(frmKvdDBDoc->DocDB(), f);
        EXPECT_EQ(frmKvdDBDoc->memDBDoc->toPlainText().section('\n', 0, 0), "Database:    Chinook_Sqlite");
    }
    // Both windows outlive the program object and are deleted by hand, so the next test starts
    // without them.
    delete frmKvdDBDoc.data();
    delete frmKvdCalc.data();
    KvdToolHooks() = keep;
}

#include "test_db_doc_window.moc"
