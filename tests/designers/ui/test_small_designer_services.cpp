// What the five small designers use of the application windows: plain editors while the
// services are reset, the highlighter on every show, the shared completion and bookmark images
// of the trigger body; and each help button's page.
#include "DesignerDialogTest.h"
#include "KvdChk.h"
#include "KvdFKey.h"
#include "KvdIdx.h"
#include "KvdPKey.h"
#include "KvdTrig.h"

#include <QDesktopServices>
#include <QEvent>
#include <QPainter>
#include <memory>

namespace {
// Checks what five small designer dialogs take from the window services, working from one table
// that tells how to make a dialog, open it on a sample record, and which editors and help buttons
// it has. openAndClose joins a row with a modal run: an optional check on the shown dialog, then a
// click on the closing button, with true for accept and false for cancel. PageCatcher takes https
// pages in place of the browser while it lives. The trigger test also compares completion calls
// with the window activations counted by an event filter.
struct THelpButton {
    const char* name;
    const char* text;
    const char* page;
};

// One row per dialog: how to make it and open it on a sample record, its SQL editors, its help buttons.
struct TDesignerRow {
    const char* name;
    std::function<TKForm*()> make;
    std::function<bool(TKForm*)> open;
    QStringList editors;
    QList<THelpButton> help;
};

const TStringList kCols = Lines({"a", "b"});

QList<TDesignerRow> designerRows()
{
    return {
        {"trigger", [] { return new TfrmKvdTrig(); },
         [](TKForm* f) {
             TTriggerLayout t;
             t.trigName = "tr";
             t.trigTable = "t";
             t.trigEvent = 2;
             t.trigExecCode = "SELECT 1";
             return static_cast<TfrmKvdTrig*>(f)->editTrigger(t, Lines({"a"}));
         },
         {"memTrigStmt", "memQry"},
         {{"btnHelp", "\"Create Trigger\"\nDocumentation", "https://www.sqlite.org/lang_createtrigger.html"}}},
        {"check", [] { return new TfrmKvdChk(); },
         [](TKForm* f) {
             TFKeyLayout k;
             k.iKeyKind = 2;
             k.TableSelf = "t";
             k.FKFields = "a > 0";
             return static_cast<TfrmKvdChk*>(f)->editKey(k, TStringList());
         },
         {"memCheck", "memQry"},
         {{"btnHelp", "\"SQL Expression\"\nDocumentation", "https://www.sqlite.org/syntax/expr.html"}}},
        {"index", [] { return new TfrmKvdIdx(); },
         [](TKForm* f) {
             TIndexLayout i;
             i.IdxName = "ix";
             i.IdxTable = "t";
             i.IdxFields = "a";
             return static_cast<TfrmKvdIdx*>(f)->editIndex(i, kCols);
         },
         {"memQry"},
         {{"btnHelp", "\"Create Index\"\nDocumentation", "https://www.sqlite.org/lang_createindex.html"},
          {"BitBtn1", "Partial Index  Documentation", "https://www.sqlite.org/partialindex.html"}}},
        {"key", [] { return new TfrmKvdPKey(); },
         [](TKForm* f) {
             TFKeyLayout k;
             k.TableSelf = "t";
             k.OwnFields = "a";
             return static_cast<TfrmKvdPKey*>(f)->editKey(k, kCols);
         },
         {"memQry"},
         {{"btnHelp", "\"Table Constraint\"\nDocumentation", "https://www.sqlite.org/syntax/table-constraint.html"}}},
        {"foreign key", [] { return new TfrmKvdFKey(); },
         [](TKForm* f) {
             TFKeyLayout k;
             k.iKeyKind = 3;
             k.TableSelf = "t";
             k.TableParent = "p";
             k.OwnFields = "a";
             return static_cast<TfrmKvdFKey*>(f)->editFKey(k, nullptr, "t", &kCols);
         },
         {"memQry"},
         {{"btnHelp", "\"Foreign Key\"\nDocumentation", "https://www.sqlite.org/foreignkeys.html"}}},
    };
}

// Catches the web pages handed to the desktop.
class PageCatcher : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by its slot name, so open must remain a slot that takes one QUrl.
    PageCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    // Without this, Qt would still hold the handler for https after the object is gone.
    ~PageCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> Opened;
public slots:
    void open(const QUrl& u) { Opened << u; }
};

// Opens the dialog and ends it with button; check runs on the shown dialog first.
bool openAndClose(const TDesignerRow& row, TKForm* f, const char* button = "btnAccept",
                  std::function<void(QWidget*)> check = {})
{
    return RunModal([&] { return row.open(f); }, [&](QWidget* w) {
        // Calling an empty std::function throws, so a row opened without a check skips it.
        if (check) check(w);
        Click(w, button);
    });
}
} // namespace

TEST(SmallDesignerServices, DialogsWorkWithResetServices)
{
    ServicesReset reset;
    for (const TDesignerRow& row : designerRows()) {
        SCOPED_TRACE(row.name);
        // make returns a bare pointer; the unique_ptr owns the dialog and deletes it at the end of
        // the round.
        std::unique_ptr<TKForm> f(row.make());
        EXPECT_TRUE(openAndClose(row, f.get(), "btnAccept", [&row](QWidget* w) {
            EXPECT_FALSE(Preview(w).isEmpty());
            EXPECT_TRUE(Find<TSynEdit>(w, "memQry")->isReadOnly());
            for (const QString& e : row.editors)
                EXPECT_EQ(Find<TSynEdit>(w, e.toLatin1().constData())->lexer(), nullptr) << e.toStdString();
        }));
    }
}

TEST(SmallDesignerServices, HelpButtonsKeepTheirPageInTheHintAndOpenIt)
{
    PageCatcher pages;
    for (const TDesignerRow& row : designerRows()) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<TKForm> f(row.make());
        for (const THelpButton& b : row.help) {
            // The dialog has not been opened here, so captions, hints and click handlers must be
            // in place once it is constructed.
            auto* button = Find<QPushButton>(f.get(), b.name);
            ASSERT_TRUE(button);
            EXPECT_EQ(button->text(), b.text) << b.name;
            EXPECT_EQ(button->toolTip(), b.page) << b.name;
            // The index dialog has two help buttons, and the comparison below is with the whole
            // list, so pages from the button before must go.
            pages.Opened.clear();
            QTest::mouseClick(button, Qt::LeftButton);
            EXPECT_EQ(pages.Opened, QList<QUrl>({QUrl(QString::fromLatin1(b.page))})) << b.name;
        }
    }
}

TEST(SmallDesignerServices, HighlighterReachedOnEveryShow)
{
    ServicesReset reset;
    QList<QWidget*> highlighted;
    KvdWindowServices().UseSQLHighlighter = [&](QWidget* e) { highlighted.append(e); };
    for (const TDesignerRow& row : designerRows()) {
        SCOPED_TRACE(row.name);
        highlighted.clear();
        std::unique_ptr<TKForm> f(row.make());
        // One accepted and one cancelled run on the same object: the results must differ, while
        // the highlighter must be reached both times.
        EXPECT_TRUE(openAndClose(row, f.get(), "btnAccept"));
        EXPECT_FALSE(openAndClose(row, f.get(), "btnCancel"));
        for (const QString& e : row.editors)
            EXPECT_EQ(highlighted.count(f->findChild<TSynEdit*>(e)), 2) << e.toStdString();
        // The trigger and check rows name two editors and so expect 4 calls; the other rows name
        // one and expect 2.
        EXPECT_EQ(highlighted.size(), 2 * row.editors.size());
    }
}

namespace {
// Counts the activations a window gets.
struct ActivationCounter : QObject {
    int n = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::WindowActivate) ++n;
        // False passes the event on, so the dialog still handles the activation being counted.
        return false;
    }
};
} // namespace

TEST(SmallDesignerServices, TriggerBodyGetsCompletionAndBookmarks)
{
    ServicesReset reset;
    QList<QWidget*> completed;
    KvdWindowServices().UseSQLCompletion = [&](QWidget* e) { completed.append(e); };
    QList<QPixmap> marks;
    for (int i = 0; i < 10; ++i) {
        QPixmap p(12, 12);
        // Red runs from 0 to 180 in steps of 20, so the ten images differ and stay within the 0 to
        // 255 range.
        p.fill(QColor(20 * i, 0, 0));
        marks.append(p);
    }
    KvdWindowServices().BookMarkImages = [&] { return marks; };

    // Row 0 has to stay the trigger row: its open function casts the form to TfrmKvdTrig, which is
    // the type of dlg below.
    const TDesignerRow row = designerRows()[0];
    TfrmKvdTrig dlg;
    ActivationCounter activations;
    dlg.installEventFilter(&activations);
    ASSERT_TRUE(openAndClose(row, &dlg));
    ASSERT_TRUE(openAndClose(row, &dlg));
    // The number of activations depends on the window platform, so they are counted instead of
    // assumed. One further call is not tied to an activation and is not repeated by the second
    // show: with 2 activations, 3 calls are expected.
    EXPECT_EQ(completed.size(), 1 + activations.n);
    EXPECT_EQ(completed.count(dlg.memTrigStmt), completed.size());
    // one more for each activation
    const qsizetype before = completed.size();
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&dlg, &activate);
    EXPECT_EQ(completed.size(), before + 1);

    for (int i = 0; i < 10; ++i) {
        // Scintilla reports one of two symbol types for an image marker, depending on the format
        // in which it was set; either one shows that marker i has its picture.
        const long symbol = dlg.memTrigStmt->SendScintilla(QsciScintillaBase::SCI_MARKERSYMBOLDEFINED, i);
        EXPECT_TRUE(symbol == QsciScintillaBase::SC_MARK_PIXMAP || symbol == QsciScintillaBase::SC_MARK_RGBAIMAGE)
            << i << " " << symbol;
    }
}

#include "test_small_designer_services.moc"
