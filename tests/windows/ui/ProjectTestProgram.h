#pragma once
// The project window's test program and a responder that records every prompt, shared by the
// project window's tests.
#include "KMessg.h"
#include "KvdApp.h"
#include "KvdOView.h"
#include "KvdProgram.h"
#include "StdTools.h"

#include <gtest/gtest.h>
#include <QPointer>
#include <QtTest/QTest>

namespace projecttest {

// The program with the default project listing Entries, started; its database windows go with it.
struct Program {
    QPointer<TfrmKvdOview> o;
    explicit Program(const QStringList& Entries)
    {
        ConfigSetStr("LastOpenedProject", "! Default");
        TStringList l = TStringList::FromQStringList(Entries);
        SaveDataSet(l, "DBRecent");
        TStringList none;
        SaveDataSet(none, "AutoOpenDBs");
        CreateProgramWindows();
        o = frmKvdOview.data();
        EXPECT_TRUE(QTest::qWaitFor([this] { return o->InitDone(); }, 10000));
    }
    ~Program()
    {
        if (o) {
            o->killDBWindows();
            EXPECT_TRUE(QTest::qWaitFor([this] { return o->DBWindowCount() == 0; }, 5000));
            delete o.data();
        }
        delete frmKvdApp.data();
        TStringList none;
        SaveDataSet(none, "DBRecent");
        SaveDataSet(none, "AutoOpenDBs");
    }
};

// Answers modal prompts in turn (file dialogs with a name) and records every prompt, notices too.
struct Responder {
    QList<MessgPrompt> prompts;
    QList<MessgAnswer> answers;
    Responder()
    {
        setMessgResponder([this](const MessgPrompt& p) {
            prompts.append(p);
            if (!p.modal) return MessgAnswer::Ok();
            if (answers.isEmpty()) RejectMessgPrompt(p, "no answer left");
            MessgAnswer a = answers.takeFirst();
            if (p.routine == QLatin1String("BrowseForFile") && a.result == mrYes) a.result = mrOk;
            return a;
        });
    }
    ~Responder() { setMessgResponder({}); }
    // The notices shown, as "header|message".
    QStringList notices() const
    {
        QStringList l;
        for (const MessgPrompt& p : prompts)
            if (!p.modal) l << p.header + u'|' + p.message;
        return l;
    }
};

}  // namespace projecttest
