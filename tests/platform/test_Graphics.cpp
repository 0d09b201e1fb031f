// Colour names.
#include "Graphics.h"

#include <gtest/gtest.h>

TEST(Graphics, ColorNames)
{
    struct Case { int color; const char* name; };
    // Blue is the high byte and red the low one, so navy is 0x800000. Colours without a name are
    // written as "$" and eight hex digits.
    const Case cases[] = {{0x800000, "clNavy"},  {0x808080, "clGray"},     {0x008080, "clOlive"},
                          {0x000000, "clBlack"}, {0xFFFFFF, "clWhite"},    {0xC0DCC0, "clMoneyGreen"},
                          {0x606060, "$00606060"}, {0xEA7500, "$00EA7500"}, {0x1FFFFBB, "$01FFFFBB"}};
    for (const Case& c : cases) {
        EXPECT_EQ(ColorToString(c.color), c.name);
        int back = -1;
        ASSERT_TRUE(IdentToColor(c.name, back)) << c.name;
        EXPECT_EQ(back, c.color) << c.name;
    }
    int v = 7;
    EXPECT_TRUE(IdentToColor("clnavy", v));
    EXPECT_EQ(v, 0x800000);
    EXPECT_TRUE(IdentToColor("$606060", v));
    EXPECT_EQ(v, 0x606060);
    // Fewer than eight digits are accepted, but a stray letter, too many digits or a name without
    // "cl" is refused.
    for (const char* bad : {"", "$", "navy", "$12345678Z", "$1234567890"}) EXPECT_FALSE(IdentToColor(bad, v)) << bad;
}
