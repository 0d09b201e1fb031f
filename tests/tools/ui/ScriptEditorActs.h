#pragma once
// What a user does in a script editor, for the editor's window tests.
#include <gtest/gtest.h>
#include <QPushButton>
#include <QTest>
#include "KvdScript.h"
#include "StdSQLite3.h"
#include "testmain.h"
#include "SynEdit.h"
#include "TStringGridView.h"

struct ScriptEditorActs {
    static void click(QPushButton* b)
    {
        ASSERT_TRUE(b->isVisible() && b->width() > 0 && b->height() > 0) << b->text().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    static void clickRow(TfrmKvdScript* w, int row)
    {
        const QModelIndex ix = w->sgRun->model()->index(row, 4);
        const QRect r = w->sgRun->visualRect(ix);
        ASSERT_TRUE(r.isValid() && r.height() > 0);
        QTest::mouseClick(w->sgRun->viewport(), Qt::LeftButton, {}, r.center());
    }
    static void type(TfrmKvdScript* w, const QString& text)
    {
        w->memSQL->setFocus();
        w->memSQL->selectAll();
        QTest::keyClicks(w->memSQL, text);
    }
};

// A target database target.db in a new test folder, made by SQL.
inline QString NewScriptTarget(const QString& Folder, const char* SQL)
{
    const QString f = NewTestFolder(Folder) + "/target.db";
    TSQLite3Database d;
    EXPECT_TRUE(d.Open(f, 0, false, false, false));
    EXPECT_TRUE(d.ExecuteList(SQL));
    d.Close();
    return f;
}
