// The status line: wrapped in lines of its font, long words broken, the rest in its tool tip.
#include "TStatusLabel.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {
// The bands of LineHeight pixels from Top that hold ink, and the rightmost inked column.
struct TInk {
    QList<int> Bands;
    // Stays -1 when nothing was drawn.
    int Right = -1;
};

// Renders the label over white and takes any pixel that is not pure white as ink. Rows are grouped
// by whole-number division: with a line height of 18 and Top 0, rows 0 to 17 are band 0 and row 18
// starts band 1.
TInk inkOf(TStatusLabel& L, int Top)
{
    QImage img(L.size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    L.render(&img);
    TInk ink;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            if (img.pixel(x, y) == qRgb(255, 255, 255)) continue;
            const int band = (y - Top) / L.LineHeight();
            if (!ink.Bands.contains(band)) ink.Bands << band;
            ink.Right = std::max(ink.Right, x);
        }
    return ink;
}
}  // namespace

TEST(TStatusLabel, WrapsAtBlanksAndInsideLongWordsAndTipsWhatItCannotShow)
{
    // Has no blank to wrap at, so a line can end only inside the word.
    const QString word = "a_very_long_name_without_any_blanks_that_no_line_of_this_label_can_hold_whole_here.db";
    struct Case {
        const char* what;
        QString text;
        int maxLines;
        bool whole;
    };
    // A limit of 0 means as many lines as the text needs; only the last case is cut short.
    const Case cases[] = {
        {"short", "Query Success.", 0, true},
        {"blanks", "Success: the copy was written to the folder beside it; the window stays on its own file.", 0, true},
        {"long word", "New Database Saved and Opened: \"/tmp/" + word + "\"", 0, true},
        {"line breaks", "first line\r\nsecond line\nthird", 0, true},
        {"looks like markup", "<b>not bold</b> <i>nor italic</i>", 0, true},
        {"past its lines", "Error: " + word + " " + word + " " + word, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TStatusLabel l;
        l.setFont(QFont("Arial", 11));
        l.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l.SetMaxLines(c.maxLines);
        l.show();
        l.setText(c.text);
        const int width = 220;
        const int lines = l.LineCount(width);
        // a line of the font, each further line one more
        EXPECT_GE(l.LineHeight(), l.fontMetrics().height());
        // A text of five lines shows two under a limit of 2, and all five under 0.
        const int shown = c.maxLines ? std::min(lines, c.maxLines) : lines;
        EXPECT_EQ(l.heightForWidth(width), shown * l.LineHeight());
        // The label gets exactly the height it asked for, so a text that is still cut was cut by
        // its line limit and not by lack of room.
        l.resize(width, l.heightForWidth(width));

        EXPECT_EQ(l.text(), c.text);
        EXPECT_EQ(l.ShownWhole(), c.whole);
        const QStringList parts = l.ShownLines();
        ASSERT_EQ(parts.size(), shown);
        // Trimmed because a line keeps the blank or line break it ended at, which may hang past
        // the edge unseen.
        for (const QString& p : parts) EXPECT_LE(l.fontMetrics().horizontalAdvance(p.trimmed()), width) << p;
        const TInk ink = inkOf(l, 0);
        EXPECT_LT(ink.Right, width) << "drawn past the line's end";
        EXPECT_EQ(ink.Bands.size(), shown) << "every line drawn";
        if (c.whole) {
            // The lines keep their blanks and line breaks, so joining them gives back the text
            // without loss.
            EXPECT_EQ(parts.join(QString()), c.text);
            EXPECT_EQ(l.toolTip(), "");
        } else {
            // U+2026 is the ellipsis: it marks the cut, and the full text moves to the tool tip.
            EXPECT_TRUE(parts.last().endsWith(QChar(0x2026))) << parts.last();
            EXPECT_EQ(l.toolTip(), c.text);
        }
    }
}

TEST(TStatusLabel, OneLineFitsTheHeightOfOneLineAndTheTipFollowsTheRoom)
{
    const QString text = "Error attaching Database: /tmp/a-folder/and-a-database-file-with-a-long-name.sqlite is this "
                         "window's own database";
    TStatusLabel l;
    l.setFont(QFont("Arial", 11));
    l.show();
    l.setText(text);
    // The text's own width plus 8 pixels to spare fits it on one line; half of that cannot.
    const int wide = l.fontMetrics().horizontalAdvance(text) + 8;
    EXPECT_EQ(l.LineCount(wide), 1);
    EXPECT_EQ(l.heightForWidth(wide), l.LineHeight());

    // given one line of height where it needs more, it tips; given the room, it takes the tip away
    l.resize(wide / 2, l.LineHeight());
    EXPECT_GT(l.LineCount(wide / 2), 1);
    EXPECT_FALSE(l.ShownWhole());
    EXPECT_EQ(l.toolTip(), text);
    // Only the size changes here, so the tip must be worked out again on a resize as well as on a
    // new text.
    l.resize(wide / 2, l.heightForWidth(wide / 2));
    EXPECT_TRUE(l.ShownWhole());
    EXPECT_EQ(l.toolTip(), "");

    // a tip of the owner's own stays whatever the room
    l.resize(wide / 2, l.LineHeight());
    l.setToolTip("the whole notice");
    // The longer text does not fit, which would normally set a tip, but the owner's tip must not
    // be overwritten.
    l.setText(text + " again");
    EXPECT_EQ(l.toolTip(), "the whole notice");
    // Now everything fits; the label may clear a tip it set itself, not this one.
    l.resize(wide * 2, l.LineHeight());
    EXPECT_EQ(l.toolTip(), "the whole notice");
    l.clear();
    EXPECT_EQ(l.text(), "");
    // An empty text counts as shown whole.
    EXPECT_TRUE(l.ShownWhole());
}
