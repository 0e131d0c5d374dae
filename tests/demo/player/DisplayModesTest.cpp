/*
 * Tests how display modes become the list of resolutions offered, and which entry of that list is
 * preselected.
 */
#include "DisplayModes.h"

#include <gtest/gtest.h>

using namespace kelvane;

TEST(DisplayModes, AdjacentDuplicatesAndOtherDepthsDropped)
{
    const std::vector<DisplayMode> modes = {
        {1920, 1080, 32}, {1920, 1080, 32}, {1920, 1080, 16}, {1280, 720, 32},
        {1920, 1080, 32}, {800, 600, 16},   {1280, 720, 32},
    };
    const std::vector<Resolution> list = BuildResolutionList(modes, 32);
    // Only neighbouring duplicates go: the later repeats of 1920x1080 and 1280x720 stay, while the
    // 16-bit modes drop out.
    const std::vector<Resolution> expected = {{1920, 1080}, {1280, 720}, {1920, 1080}, {1280, 720}};
    EXPECT_EQ(list, expected);
    // Two entries match 1280x720 and the last one, index 3, is chosen; -1 means no entry matches.
    EXPECT_EQ(PreselectedResolution(list, {1280, 720}), 3);
    EXPECT_EQ(PreselectedResolution(list, {640, 480}), -1);
    EXPECT_TRUE(BuildResolutionList(modes, 8).empty());
}

TEST(DisplayModes, AtMost4096Entries)
{
    std::vector<DisplayMode> modes;
    for (int i = 0; i < 5000; ++i)
        modes.push_back({100 + i, 100, 32});
    // 5000 distinct sizes are cut to 4096 entries.
    EXPECT_EQ(BuildResolutionList(modes, 32).size(), 4096u);
}
