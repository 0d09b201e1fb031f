#pragma once
// One offscreen database window for the window tests: a file made from SQL or a copy of
// Chinook, the window opened on it, every prompt recorded and answered.
#include "KMessg.h"
#include "KvdMain.h"
#include "KvdProgram.h"
#include "KvdSQLHiliter.h"
#include "KvdWindowServices.h"
#include "SynEdit.h"
#include "TMenuItem.h"
#include "TStringGridView.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QtTest/QTest>
#include <functional>
#include <memory>

#include "SQLiteTestUtil.h"
#include "WindowWait.h"
#include "testmain.h"

// The language support window as the program creates it, gone with the test (and the
// services it installed with it).
struct LanguageSupport {
    std::unique_ptr<TfrmKvdSQLHilite> form = std::make_unique<TfrmKvdSQLHilite>();
    LanguageSupport()
    {
        frmKvdSQLHilite = form.get();
        InstallWindowServices();
    }
    ~LanguageSupport() { KvdWindowServices() = TKvdWindowServices(); }
};

// The pointer onto the centre of the results grid's header of grid column Col, as a user moves it.
inline void HoverResultsHeader(TfrmKvdMain* W, int Col)
{
    QHeaderView* h = W->sgResultsView->horizontalHeader();
    const QPoint p(h->sectionViewportPosition(Col) + h->sectionSize(Col) / 2, h->height() / 2);
    QCursor::setPos(h->viewport()->mapToGlobal(p));
    QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(h->viewport()->mapToGlobal(p)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(h->viewport(), &e);
}

// The first menu item under Root (at any depth) with that caption; nil when none.
inline TMenuItem* MenuItemOf(TMenuItem* Root, const QString& Caption)
{
    for (int i = 0; i < Root->Count(); ++i) {
        TMenuItem* m = Root->Items(i);
        if (m->Caption() == Caption) return m;
        if (TMenuItem* c = MenuItemOf(m, Caption)) return c;
    }
    return nullptr;
}

struct DbWindow {
    QString folder, file;
    std::unique_ptr<TfrmKvdMain> w;
    QList<MessgPrompt> prompts;
    // answers of the modal questions, in turn; none left: lastAnswer
    QList<MessgAnswer> answers;
    MessgAnswer lastAnswer = MessgAnswer::No();
    QStringList inputs;   // answers to InputText, in turn; none left: Cancel
    QString chosenFile;   // BrowseForFile's answer; empty: Cancel
    // When set, asked first; an answer with result mrNone and no expiry falls through.
    std::function<MessgAnswer(const MessgPrompt&)> respond;

    // A window on a new file named after the test, made by SetupSQL.
    DbWindow(const QString& name, const char* SetupSQL, const QString& openTable = QString())
    {
        folder = NewTestFolder(name);
        file = folder + "/" + name + ".sqlite";
        {
            TSQLite3Database db;
            EXPECT_TRUE(db.Open(file, 0, false, false, false));
            if (SetupSQL) RawExec(db, SetupSQL);
        }
        open(openTable);
    }
    // A window on a fresh copy of Chinook (ExtraSQL run on the copy first).
    static std::unique_ptr<DbWindow> Chinook(const QString& name, const char* ExtraSQL = nullptr,
                                             const QString& openTable = QString())
    {
        return std::unique_ptr<DbWindow>(new DbWindow(name, ExtraSQL, openTable, true));
    }
    ~DbWindow()
    {
        delete realPromptWait.data();
        w.reset();
        setMessgResponder({});
    }
    DbWindow(const DbWindow&) = delete;
    DbWindow& operator=(const DbWindow&) = delete;

    QString status() const { return w->lblStatus->text(); }
    // Types SQL into the editor and clicks the run button.
    void run(const QString& sql, QPushButton* button = nullptr)
    {
        w->memQry->SetText(sql);
        QTest::mouseClick(button ? button : w->btnQry, Qt::LeftButton);
    }
    // The results grid's row r (0: the header).
    QStringList row(int r) const
    {
        QStringList l;
        for (int c = 0; c < w->sgResults->ColCount(); ++c) l << w->sgResults->Cells(c, r);
        return l;
    }
    // What a second connection to the file reads (result CSV).
    QString read(const QString& sql) const
    {
        TSQLite3Database db;
        if (!db.Open(file, 0, false, false, false)) return QStringLiteral("cannot open");
        return CSV(db, sql);
    }
    QString count(const QString& table) const { return read("SELECT count(*) FROM " + table).trimmed(); }
    QByteArray bytes() const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // header + message of each modal prompt so far
    QStringList questions() const
    {
        QStringList l;
        for (const MessgPrompt& p : prompts)
            if (p.modal) l << p.header + p.message;
        return l;
    }
    bool shown(const QString& routine) const
    {
        for (const MessgPrompt& p : prompts)
            if (p.routine == routine) return true;
        return false;
    }
    // The next prompt with an answer field shows its real window, and Act works it with real
    // keys; the prompts after it are answered as before.
    void realPrompt(std::function<void(TKMessg*)> Act)
    {
        setMessgResponder({});
        realPromptWait = OnVisibleWindow<TKMessg>([this, Act](TKMessg* m) {
            answerPrompts();
            Act(m);
        }, 8000, [](TKMessg* m) { return m->editVisible(); });
    }

private:
    QPointer<QTimer> realPromptWait;
    DbWindow(const QString& name, const char* ExtraSQL, const QString& openTable, bool)
    {
        file = ChinookCopy(name);
        folder = file.section('/', 0, -2);
        if (ExtraSQL) {
            TSQLite3Database db;
            EXPECT_TRUE(db.Open(file, 0, false, false, false));
            RawExec(db, ExtraSQL);
        }
        open(openTable);
    }
    void answerPrompts()
    {
        setMessgResponder([this](const MessgPrompt& p) { return answer(p); });
    }
    void open(const QString& openTable)
    {
        answerPrompts();
        w = std::make_unique<TfrmKvdMain>();
        w->Init(file, openTable);
        w->Show();
    }
    MessgAnswer answer(const MessgPrompt& p)
    {
        prompts << p;
        if (respond) {
            MessgAnswer a = respond(p);
            if (a.result != mrNone || a.expire) return a;
        }
        if (p.routine == "BrowseForFile")
            return chosenFile.isEmpty() ? MessgAnswer::Cancel() : MessgAnswer::Accept(chosenFile);
        if (p.routine == "InputText")
            return inputs.isEmpty() ? MessgAnswer::Cancel() : MessgAnswer::Accept(inputs.takeFirst());
        if (!p.modal) return MessgAnswer();
        return answers.isEmpty() ? lastAnswer : answers.takeFirst();
    }
};
