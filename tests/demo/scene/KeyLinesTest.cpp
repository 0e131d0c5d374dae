#include "scene/KeyLines.h"

#include <gtest/gtest.h>

namespace
{

TEST(KeyLines, FindsTheLineThatSetsAKeyAsTheParserReadsIt)
{
    const std::string text = "; comment\n"
                             "tempo = float(120)\n"
                             "[intro]\n"
                             "entities* = sky\n"
                             "  moon.scale = 1.4\r\n"
                             "entities* = moon\n"
                             "[*]\n"
                             "x = 1\n"
                             "[intro]\n"
                             "moon.scale = float(2)\n";
    EXPECT_EQ(2, FindKeyLine(text, "tempo"));
    EXPECT_EQ(4, FindKeyLine(text, "intro.entities*0"));
    EXPECT_EQ(6, FindKeyLine(text, "intro.entities*1"));
    // The counter runs on through "[*]" sections.
    EXPECT_EQ(8, FindKeyLine(text, "*2.x"));
    // The last line that sets a key is the one whose value counts.
    EXPECT_EQ(10, FindKeyLine(text, "intro.moon.scale"));
    EXPECT_EQ(0, FindKeyLine(text, "intro.sky"));
    EXPECT_EQ(0, FindKeyLine("", "tempo"));
}

} // namespace
