// What the small designers use of the application windows: the highlighter on every show,
// the shared completion and bookmark images of the trigger body, plain editors while the
// services are reset; and each help button's page.
#include "DesignerDialogTest.h"
#include "KvdChk.h"
#include "KvdTrig.h"
#include "KvdWindowServices.h"
#include "SynEdit.h"

#include <QEvent>
#include <QPainter>
#include <memory>

namespace {
// One row per dialog: how to make and open it on a sample record, its SQL editors, its help page.
struct TDesignerRow {
    const char* name;
    std::function<TKForm*()> make;
    std::function<bool(TKForm*)> open;
    QStringList editors;
    const char* help;
};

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
             TStringList cols;
             cols.Add("a");
             return static_cast<TfrmKvdTrig*>(f)->editTrigger(t, cols);
         },
         {"memTrigStmt", "memQry"}, "https://www.sqlite.org/lang_createtrigger.html"},
        {"check", [] { return new TfrmKvdChk(); },
         [](TKForm* f) {
             TFKeyLayout k;
             k.iKeyKind = 2;
             k.TableSelf = "t";
             k.FKFields = "a > 0";
             return static_cast<TfrmKvdChk*>(f)->editKey(k, TStringList());
         },
         {"memCheck", "memQry"}, "https://www.sqlite.org/syntax/expr.html"},
    };
}

// Puts the services back to their reset state when the test ends.
struct ServicesReset {
    ServicesReset() { KvdWindowServices() = TKvdWindowServices(); }
    ~ServicesReset() { KvdWindowServices() = TKvdWindowServices(); }
};

// Opens the dialog and accepts it; check runs on the shown dialog first.
bool openAndAccept(const TDesignerRow& row, TKForm* f, std::function<void(QWidget*)> check = {})
{
    WhenModal([check](QWidget* w) {
        if (check) check(w);
        Click(w, "btnAccept");
    });
    return row.open(f);
}
} // namespace

TEST(SmallDesignerServices, DialogsWorkWithResetServices)
{
    ServicesReset reset;
    for (const TDesignerRow& row : designerRows()) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<TKForm> f(row.make());
        EXPECT_EQ(Ctl<QPushButton>(f.get(), "btnHelp")->toolTip(), row.help);
        EXPECT_TRUE(openAndAccept(row, f.get(), [&row](QWidget* w) {
            EXPECT_FALSE(Ctl<TSynEdit>(w, "memQry")->Text().isEmpty());
            for (const QString& e : row.editors) EXPECT_EQ(Ctl<TSynEdit>(w, e.toLatin1().constData())->lexer(), nullptr);
        }));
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
        ASSERT_TRUE(openAndAccept(row, f.get()));
        ASSERT_TRUE(openAndAccept(row, f.get()));
        for (const QString& e : row.editors)
            EXPECT_EQ(highlighted.count(f->findChild<TSynEdit*>(e)), 2) << e.toStdString();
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
        p.fill(QColor(20 * i, 0, 0));
        marks.append(p);
    }
    KvdWindowServices().BookMarkImages = [&] { return marks; };

    const TDesignerRow row = designerRows()[0];
    TfrmKvdTrig dlg;
    ActivationCounter activations;
    dlg.installEventFilter(&activations);
    ASSERT_TRUE(openAndAccept(row, &dlg));
    ASSERT_TRUE(openAndAccept(row, &dlg));
    EXPECT_EQ(completed.size(), 1 + activations.n);
    EXPECT_EQ(completed.count(dlg.memTrigStmt), completed.size());
    // one more for each activation
    const qsizetype before = completed.size();
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&dlg, &activate);
    EXPECT_EQ(completed.size(), before + 1);

    for (int i = 0; i < 10; ++i) {
        const long symbol = dlg.memTrigStmt->SendScintilla(QsciScintillaBase::SCI_MARKERSYMBOLDEFINED, i);
        EXPECT_TRUE(symbol == QsciScintillaBase::SC_MARK_PIXMAP || symbol == QsciScintillaBase::SC_MARK_RGBAIMAGE)
            << i << " " << symbol;
    }
}
