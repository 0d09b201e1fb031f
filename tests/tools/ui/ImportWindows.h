#pragma once
// Helpers of the import window tests: the tool hooks installed for a test, the windows driven
// once they have loaded, the user's clicks and typing on visible controls.
#include "KMessg.h"
#include "KProgress.h"
#include "KvdCSVImp.h"
#include "KvdFileImp.h"
#include "KvdToolHooks.h"
#include "KvdTools.h"
#include "SQLiteTestUtil.h"
#include "TStringGridView.h"
#include "WindowWait.h"
#include "testmain.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>

// The program's tool hooks for one test; emptied again at its end.
struct ToolHooksScope {
    ToolHooksScope() { InstallToolHooks(); }
    ~ToolHooksScope()
    {
        KvdToolHooks() = TKvdToolHooks();
        delete frmKvdCSVImp.data();
        delete frmKvdFileImp.data();
    }
};

// A control a user can reach: visible with a size at the window's default size.
inline bool Reachable(const QWidget* w)
{
    return w && w->isVisible() && w->width() > 0 && w->height() > 0;
}

inline void Click(QAbstractButton* b)
{
    ASSERT_TRUE(Reachable(b)) << b->objectName().toStdString();
    ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    // a check box or radio button takes a click on its indicator
    const bool indicator = qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b);
    QTest::mouseClick(b, Qt::LeftButton, {}, indicator ? QPoint(8, b->height() / 2) : QPoint());
}

// Sets a check box as a user does: a click when it is not in that state yet.
inline void SetChecked(QCheckBox* b, bool On)
{
    if (b->isChecked() != On) Click(b);
    EXPECT_EQ(b->isChecked(), On) << b->objectName().toStdString();
}

// Replaces the text of an edit box as a user selecting all and typing does.
inline void TypeInto(QLineEdit* e, const QString& Text)
{
    ASSERT_TRUE(Reachable(e)) << e->objectName().toStdString();
    e->setFocus();
    e->selectAll();
    if (Text.isEmpty()) QTest::keyClick(e, Qt::Key_Delete);
    else QTest::keyClicks(e, Text);
}

// Chooses an item of a drop-down list as a user does.
inline void Choose(QComboBox* b, const QString& Item)
{
    ASSERT_TRUE(Reachable(b)) << b->objectName().toStdString();
    const int i = b->findText(Item);
    ASSERT_GE(i, 0) << Item.toStdString();
    b->setCurrentIndex(i);
    emit b->activated(i);
}

// The pointer onto w and off it again, as a user moves it; the window's help follows.
inline void Hover(QWidget* w)
{
    ASSERT_TRUE(Reachable(w)) << w->objectName().toStdString();
    const QPointF local(w->width() / 2.0, w->height() / 2.0);
    QEnterEvent enter(local, w->mapTo(w->window(), local), w->mapToGlobal(local));
    QApplication::sendEvent(w, &enter);
}
inline void Unhover(QWidget* w)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w, &leave);
}

// A label's text whole: no word wider than the label, and the lines it wraps into within it.
inline void ExpectWholeText(const QLabel* l)
{
    const QFontMetrics fm = l->fontMetrics();
    const int width = l->contentsRect().width();
    if (!l->wordWrap()) {
        EXPECT_LE(fm.horizontalAdvance(l->text()), width) << l->text().toStdString();
        return;
    }
    for (const QString& word : l->text().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
        EXPECT_LE(fm.horizontalAdvance(word), width) << word.toStdString();
    EXPECT_LE(l->heightForWidth(l->width()), l->height()) << l->text().toStdString();
}

// The help panel of window W while the pointer is over Over: its title line and text, empty
// when none shows. A shown panel lies within its window, with a size and its texts whole; it
// hides as the pointer leaves.
template <class W>
QString HelpOver(W* w, QWidget* Over)
{
    Hover(Over);
    QString s;
    if (w->pnlHelp->isVisible()) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(QRect(QPoint(0, 0), w->size()).contains(w->pnlHelp->geometry())) << "the help leaves its window";
        EXPECT_GT(w->pnlHelp->height(), w->lblHelpHeader->height());
        ExpectWholeText(w->lblHelpHeader);
        ExpectWholeText(w->lblHelp);
        s = w->lblHelpHeader->text() + "|" + w->lblHelp->text();
    }
    Unhover(Over);
    EXPECT_FALSE(w->pnlHelp->isVisible()) << Over->objectName().toStdString();
    return s;
}

// The two warnings' help, alike in both import windows: the table name's, and the import's with
// the table name's error.
inline QString TableErrorHelpText(const QString& Name)
{
    return "- Table Error Warning -|The Warning displayed here should indicate why the specified Table name (" + Name +
           ") cannot be Imported.\r\rSimply Change the specified Table name in the Edit-box to the left of the "
           "warning to re-evaluet it.\r\r(Click the warning text for an automatic correction)\r";
}
inline QString ImportErrorHelpText(const QString& TableError)
{
    return "- Import Error Warning -|The Warning displayed here should indicate why the datalist as it stands "
           "currently cannot be Imported and hence why the \"Accept and Import\" button is greyed out.\r\r"
           "Note: Table Error - " + TableError + "\r\rClick the button next to Column Constraints to Refresh all "
           "Constraints and re-check the Table's Import viability.";
}

// Every progress window that shows while this lives: its header, its look and the line it showed
// last, read as it closes; AtShow notes what the test wants to know as it shows.
struct ProgressSeen : QObject {
    struct Seen {
        QString header, lastLine;
        bool dualBars = false, canCancel = false, timeRemain = false, atShow = false;
        int bar = 0, back = 0, font = 0;
    };
    QList<Seen> seen;
    std::function<bool()> AtShow;
    ProgressSeen() { qApp->installEventFilter(this); }
    ~ProgressSeen() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::Show && e->type() != QEvent::Hide) return false;
        auto* p = qobject_cast<TKProgress*>(o);
        if (!p) return false;
        if (e->type() == QEvent::Show) {
            seen << Seen();
            seen.back().atShow = AtShow && AtShow();
        } else if (!seen.isEmpty()) {
            seen.back() = Seen{p->lblProgHeader->text(), p->lblProgItemSub->text(), p->dualBars(), p->canCancel(),
                               p->timeRemainVisible(), seen.back().atShow, p->barColor(), p->backColor(), p->fontColor()};
        }
        return false;
    }
};

// Selects a cell of a sheet as a click on it does.
inline void ClickCell(TStringGridView* v, int ACol, int ARow)
{
    const QModelIndex i = v->model()->index(ARow - v->GridModel()->RowOffset(), ACol);
    v->scrollTo(i);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(i).center());
}

// Runs f on the window of class T once it has loaded what it was given. A window that never
// shows or loads fails the test after GiveUpMs and is closed, so the test does not hang.
template <class T>
void WhenLoaded(std::function<void(T*)> f, int GiveUpMs = 15000)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QElapsedTimer* since = new QElapsedTimer;
    since->start();
    QObject::connect(poll, &QTimer::timeout, [poll, since, f, GiveUpMs] {
        T* t = VisibleWindow<T>();
        if (t && t->Loaded()) {
            poll->stop();
            poll->deleteLater();
            delete since;
            f(t);
        } else if (since->elapsed() > GiveUpMs) {
            poll->stop();
            poll->deleteLater();
            delete since;
            ADD_FAILURE() << "no loaded window of the import";
            if (t) t->close();
        }
    });
    poll->start();
}

// Every prompt answered: the questions by Answers in turn (then No), text prompts by Texts
// (then Cancel), file dialogs by Files (then Cancel); each prompt is recorded.
struct Responder {
    QList<MessgPrompt> prompts;
    QList<MessgAnswer> answers;
    QStringList texts;
    QStringList files;
    Responder()
    {
        setMessgResponder([this](const MessgPrompt& p) {
            prompts << p;
            if (p.routine == "BrowseForFile") return files.isEmpty() ? MessgAnswer::Cancel() : MessgAnswer::Accept(files.takeFirst());
            if (p.routine == "InputText") return texts.isEmpty() ? MessgAnswer::Cancel() : MessgAnswer::Accept(texts.takeFirst());
            if (!p.modal) return MessgAnswer();
            if (!answers.isEmpty()) return answers.takeFirst();
            return p.HasButton(mrNo) ? MessgAnswer::No() : MessgAnswer::Ok();
        });
    }
    ~Responder() { setMessgResponder({}); }
    // header + message of every modal prompt but file dialogs
    QStringList said() const
    {
        QStringList l;
        for (const MessgPrompt& p : prompts)
            if (p.modal && p.routine != "BrowseForFile") l << p.header + "|" + p.message;
        return l;
    }
};
