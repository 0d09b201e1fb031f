// The SQL highlighter shown in an editor: styles per token, ranges kept in the line states.
#include "KvdMain.h"
#include "SynEdit.h"
#include "SynSQLLexer.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

int styleAt(TSynEdit& ed, int pos)
{
    return int(ed.SendScintilla(QsciScintilla::SCI_GETSTYLEAT, ulong(pos)));
}

// The style of the character at column Col of Line (byte offsets: the text here is ASCII).
int styleAt(TSynEdit& ed, int Line, int Col)
{
    return styleAt(ed, int(ed.SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, ulong(Line))) + Col);
}

void colourise(TSynEdit& ed, long to = -1)
{
    ed.SendScintilla(QsciScintilla::SCI_COLOURISE, 0UL, to);
}

int S(TtkTokenKind k) { return TSynSQLLexer::StyleOf(k); }

}   // namespace

TEST(SQLLexer, ClosingAStringRestylesTheLinesBelow)
{
    TSynEdit ed;
    TSynSQLSyn syn;
    ApplySQLSynLayout(syn);
    ASSERT_NE(TSynSQLLexer::Attach(&ed, &syn), nullptr);
    ed.SetText("'abc\r\ndef\r\ng' x");
    colourise(ed);
    EXPECT_EQ(styleAt(ed, 1, 0), S(tkString));
    EXPECT_EQ(styleAt(ed, 2, 0), S(tkString));
    EXPECT_EQ(styleAt(ed, 2, 3), S(tkIdentifier));

    // close the string on line 1 and ask for line 1 only: lines 2 and 3 follow
    ed.insertAt("'", 0, 4);
    const long line1End = long(ed.SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, 0UL));
    colourise(ed, line1End);
    EXPECT_EQ(styleAt(ed, 0, 4), S(tkString));
    EXPECT_EQ(styleAt(ed, 1, 0), S(tkIdentifier));
    EXPECT_EQ(styleAt(ed, 2, 0), S(tkIdentifier));
    EXPECT_EQ(styleAt(ed, 2, 1), S(tkString));   // the quote on line 3 now opens a string
    EXPECT_EQ(styleAt(ed, 2, 3), S(tkString));
    EXPECT_EQ(int(ed.SendScintilla(QsciScintilla::SCI_GETLINESTATE, 2UL)), rsString);
}

TEST(SQLLexer, StylesFollowTheHighlighter)
{
    TSynEdit ed;
    auto syn = std::make_unique<TSynSQLSyn>();
    ApplySQLSynLayout(*syn);
    TSynSQLLexer* lexer = TSynSQLLexer::Attach(&ed, syn.get());
    EXPECT_EQ(TSynSQLLexer::Attach(&ed, syn.get()), lexer);   // the same highlighter again: kept
    EXPECT_EQ(lexer->color(S(tkKey)), QColor(0, 0, 128));
    EXPECT_EQ(lexer->paper(S(tkString)), QColor(0xE6, 0xFF, 0xE6));
    EXPECT_TRUE(lexer->font(S(tkString)).bold());
    EXPECT_FALSE(lexer->font(S(tkKey)).bold());

    // byte offsets: a two-byte letter before the words
    ed.SetText(QString::fromUtf8("\xc3\xa9 SELECT Customers"));
    colourise(ed);
    EXPECT_EQ(styleAt(ed, 0), S(tkUnknown));
    EXPECT_EQ(styleAt(ed, 3), S(tkKey));
    EXPECT_EQ(styleAt(ed, 8), S(tkKey));
    EXPECT_EQ(styleAt(ed, 10), S(tkIdentifier));

    // new table names and attributes reach the editor at once
    TStringList names;
    names.Add("customers");
    syn->SetTableNames(names);
    colourise(ed);
    EXPECT_EQ(styleAt(ed, 10), S(tkTableName));
    syn->KeyAttri()->SetForeground(0x0000FF);
    EXPECT_EQ(lexer->color(S(tkKey)), QColor(255, 0, 0));

    // the highlighter goes: plain text, no dangling lexer
    syn.reset();
    colourise(ed);
    EXPECT_EQ(lexer->Highlighter(), nullptr);
    EXPECT_EQ(styleAt(ed, 3), 0);
    EXPECT_EQ(TSynSQLLexer::Attach(&ed, nullptr), nullptr);
    EXPECT_EQ(ed.lexer(), nullptr);
}

TEST(SQLLexer, DatabaseWindowEditorsUseItsHighlighter)
{
    TfrmKvdMain w;
    ASSERT_NE(w.SQLSyn1, nullptr);
    EXPECT_EQ(w.SQLSyn1->SQLDialect(), sqlSQLite);
    for (TSynEdit* ed : {w.memQry, w.memHist}) {
        auto* lexer = qobject_cast<TSynSQLLexer*>(ed->lexer());
        ASSERT_NE(lexer, nullptr) << ed->objectName().toStdString();
        EXPECT_EQ(lexer->Highlighter(), w.SQLSyn1);
        ed->SetText("SELECT 1");
        colourise(*ed);
        EXPECT_EQ(styleAt(*ed, 0), S(tkKey));
        EXPECT_EQ(styleAt(*ed, 7), S(tkNumber));
    }
    EXPECT_NE(w.memQry->lexer(), w.memHist->lexer());
}
