/*
 * Loads a grid from CSV lines and compares its clipboard text, then checks that a null grid leaves
 * the clipboard as it was.
 */
#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QClipboard>
#include "StdTools.h"

namespace {
TStringList Lines(const QStringList& l) { return TStringList::FromQStringList(l); }
} // namespace

TEST(CopyGridToClipboard, QuotesForCommaSkipsHiddenRowsEndsWithCrLf)
{
    TStringGrid g(3, 4, 0, 1);
    CSVToGrid(g, Lines({"h1,h2,h3", "\"a,b\",x", "hidden,row,here", "\"t\tab\",\"q\"\"\",\"\"\"w\"\"\""}), u',');
    g.SetRowHeights(2, 4);
    // The comma cell is quoted although the separator is a tab; row 2, only 4 high, is left out.
    const QString want = "h1\th2\th3\r\n\"a,b\"\tx\t\r\nt\tab\t\"q\"\"\"\tw\r\n";
    EXPECT_EQ(GridToClipboardText(g, "\t"), want);
    CopyGridToClipboard(&g, "\t");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), want);
    CopyGridToClipboard(nullptr, ",");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), want);
}
