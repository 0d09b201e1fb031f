// The language support window, its services for the designers, and completion in a database window.
#include "DbWindowFixture.h"
#include "KvdMain.h"
#include "KvdProgram.h"
#include "KvdSQLHiliter.h"
#include "KvdWindowServices.h"
#include "SynCompletion.h"
#include "SynEdit.h"
#include "SynHighlighterSQL.h"
#include "SynSQLLexer.h"
#include "TMenuItem.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QtTest/QTest>

#include "testmain.h"

namespace {

// Scintilla styles text lazily, so the whole document, from 0 to -1 for its end, is coloured
// first; otherwise the style read could be out of date.
int styleAt(TSynEdit& ed, int pos)
{
    ed.SendScintilla(QsciScintilla::SCI_COLOURISE, 0UL, -1L);
    return int(ed.SendScintilla(QsciScintilla::SCI_GETSTYLEAT, ulong(pos)));
}

int S(TtkTokenKind k) { return TSynSQLLexer::StyleOf(k); }

// Each test works on its own copy, so the example file is left alone. A failed copy is recorded,
// but the path is returned all the same.
QString ExampleCopy(const QString& name)
{
    const QString f = NewTestFolder(name) + "/ExampleData.Lodcdb";
    EXPECT_TRUE(QFile::copy(LODESTAFF_EXAMPLE_DB, f));
    return f;
}

}  // namespace

TEST(SQLHiliter, ImageListsAndTheHistoryWords)
{
    LanguageSupport ls;
    TfrmKvdSQLHilite& f = *ls.form;
    EXPECT_EQ(f.Caption(), "Lodestaff Syntax Highlighting Options");
    // The list, its expected number of images, and the side of each square image in pixels.
    struct Case { const TImageList* list; int count; int size; };
    const Case lists[] = {{&f.sqlImgs, 13, 16}, {&f.imgListBookMarks, 10, 16}, {&f.imgsMenu, 133, 16},
                          {&f.imgsTree, 20, 20}, {&f.imgsTabs, 16, 24}};
    for (const Case& c : lists) {
        EXPECT_EQ(c.list->Count(), c.count);
        for (const QPixmap& p : c.list->Images) EXPECT_EQ(p.size(), QSize(c.size, c.size));
    }
    // the history pop-up holds the built-in words and the master tables; the shared one starts empty
    EXPECT_EQ(f.SynComplHist->ItemList().Count(), 310);
    EXPECT_EQ(f.SynComplHist->InsertList().Count(), 310);
    EXPECT_EQ(f.SynComplHist->NbLinesInWindow, 24);
    EXPECT_EQ(f.SynCompletion->Title, "SQLite SQL Completion:");
    EXPECT_EQ(f.SynCompletion->ItemList().Count(), 0);
    struct Gutter { int line; const char* text; };
    for (const Gutter g : {Gutter{1, "1"}, Gutter{2, "."}, Gutter{5, "5"}, Gutter{9, "."}, Gutter{10, "10"}})
        EXPECT_EQ(TfrmKvdSQLHilite::GutterText(g.line), g.text);
}

TEST(SQLHiliter, ServicesForTheDesigners)
{
    // Declared outside the blocks so that it outlives both the database window and the language
    // support.
    TSynEdit ed;
    ed.SetText("SELECT x");
    {
        LanguageSupport ls;
        UseSQLHighlighter(&ed);
        EXPECT_EQ(styleAt(ed, 0), 0);   // no database window: plain text
        {
            TfrmKvdMain w;
            UseSQLHighlighter(&ed);
            EXPECT_EQ(styleAt(ed, 0), S(tkKey));
            // New text while the highlighter is attached has to be styled afresh, and this happens
            // only after the window has gone.
            ed.SetText("SELECT y");
        }
        EXPECT_EQ(styleAt(ed, 0), 0);   // the window went; nothing dangles
        UseSQLCompletion(&ed);
        // The second call must not register the editor again: the count stays at 2.
        UseSQLCompletion(&ed);
        EXPECT_EQ(ls.form->SynCompletion->EditorsCount(), 2);   // the preview editor and ed
        EXPECT_EQ(ls.form->SynCompletion->Editor(), &ed);
        const QList<QPixmap> marks = BookMarkImages();
        EXPECT_EQ(marks.size(), 10);
    }
    // with the struct reset the routines do nothing
    UseSQLCompletion(&ed);
    UseSQLHighlighter(&ed);
    EXPECT_TRUE(BookMarkImages().isEmpty());
    // a separator item shows only its line
    TMenuItem sep;
    sep.SetCaption("-");
    EXPECT_TRUE(sep.text().isEmpty());
    EXPECT_EQ(sep.Caption(), "-");
}

TEST(SQLHiliter, DatabaseWindowOffersItsTables)
{
    LanguageSupport ls;
    TfrmKvdMain w;
    w.Init(ExampleCopy("hiliter-complete"), "");
    ASSERT_TRUE(w.Connection()->IsOpen());
    TSynCompletionProposal* p = ls.form->SynCompletion;
    // More than the 310 built-in words, because opening the database adds its own names.
    EXPECT_GT(p->ItemList().Count(), 310);
    w.show();
    QTest::keyClicks(w.memQry, "SELECT * FROM Cu");
    QTest::keyClick(w.memQry, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(p->Active());
    ASSERT_GE(p->CurrentIndex(), 0);
    // The text to insert and the text to display are parallel lists under one index. The inserted
    // one ends in a space; the displayed one carries formatting codes.
    EXPECT_EQ(p->InsertList()[p->CurrentIndex()], "Customers ");
    EXPECT_TRUE(p->ItemList()[p->CurrentIndex()].contains("\\color{clGray}table\\column{}"));
    QTest::keyClick(w.memQry, Qt::Key_Return);
    // The typed "Cu" is replaced by the proposal, not followed by it.
    EXPECT_EQ(w.memQry->Text(), "SELECT * FROM Customers ");
    EXPECT_EQ(styleAt(*w.memQry, 0), S(tkKey));
    // "SELECT * FROM " takes 14 characters, so position 14 is the C of Customers, styled as a
    // table name because the highlighter knows the tables of the open database.
    EXPECT_EQ(styleAt(*w.memQry, 14), S(tkTableName));
    EXPECT_TRUE(w.SQLSyn1->TableNames().IndexOf("Customers") >= 0);
    // the history page has the built-in words
    EXPECT_EQ(ls.form->SynComplHist->EditorsCount(), 1);
}
