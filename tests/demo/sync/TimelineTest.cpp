/*
 * Checks how Timeline turns a tempo into a row rate, registers itself as the current timeline
 * while it exists, and binds named tracks to floats. Tests that read tracks first build a
 * TrackDirectory, so files are written to and read from a fresh working directory. A counting
 * opener shows that bindings look up their track files only on the first UpdateBindings.
 */
#include "TrackDirectory.h"

#include "sync/Timeline.h"

#include <gtest/gtest.h>

namespace
{

// Incremented by CountingOpen; tests reset it after building the timeline, so only opens made for
// bindings are counted.
int gOpenCount = 0;

std::FILE *CountingOpen(const char *name, const char *mode)
{
    ++gOpenCount;
    return std::fopen(name, mode);
}

TEST(Timeline, RowRateIsEightRowsPerBeat)
{
    // 120 beats per minute at eight rows per beat: 120 / 60 * 8 = 16 rows per second.
    Timeline timeline(120.0f, nullptr);
    EXPECT_EQ(16.0f, timeline.RowRate());
    // How the presentation turns the music position into a row.
    const float position = 1.5f;
    EXPECT_EQ(24.0f, position * timeline.RowRate());
    EXPECT_FLOAT_EQ(140.0f / 60.0f * 8.0f, Timeline(140.0f, nullptr).RowRate());
}

TEST(Timeline, IsReachableWhileItExists)
{
    EXPECT_EQ(nullptr, Timeline::Current());
    {
        Timeline timeline(120.0f, nullptr);
        EXPECT_EQ(&timeline, Timeline::Current());
    }
    EXPECT_EQ(nullptr, Timeline::Current());
}

TEST(Timeline, FirstBindingOfANameWins)
{
    TrackDirectory directory;
    // Linear from row 0 to row 10 gives 0.5 at row 5, and after the Hold key at row 10 the value
    // stays 1.0.
    directory.WriteKeys("[CAMERA] x", {{0, 0.0f, KeyInterpolation::Linear}, {10, 1.0f, KeyInterpolation::Hold}});
    Timeline timeline(120.0f, nullptr);
    float first = -1.0f;
    float second = -1.0f;
    timeline.BindValue("[CAMERA] x", &first);
    timeline.BindValue("[CAMERA] x", &second);
    timeline.UpdateBindings(5.0f);
    EXPECT_EQ(0.5f, first);
    timeline.UpdateBindings(12.0f);
    EXPECT_EQ(1.0f, first);
    // The second binding of the same name is never written, so it keeps its starting value.
    EXPECT_EQ(-1.0f, second);
}

TEST(Timeline, LoadsTracksOnTheFirstUpdateOnly)
{
    TrackDirectory directory;
    directory.WriteKeys("[OVL:White]", {{0, 0.25f, KeyInterpolation::Hold}});
    Timeline timeline(120.0f, nullptr, TrackFileReader{CountingOpen});
    gOpenCount = 0;
    float white = 9.0f;
    float scale = 1.0f;
    timeline.BindValue("[OVL:White]", &white);
    timeline.BindValue("[CAMERA] scale", &scale);
    EXPECT_EQ(0, gOpenCount);
    EXPECT_EQ(9.0f, white);

    timeline.UpdateBindings(0.0f);
    // One open for each bound name, the missing track included.
    EXPECT_EQ(2, gOpenCount);
    EXPECT_EQ(0.25f, white);
    // A missing track drives its value to 0, whatever it started at.
    EXPECT_EQ(0.0f, scale);

    // Neither the loaded nor the missing track is looked for again, even when
    // its file appears later.
    directory.WriteKeys("[CAMERA] scale", {{0, 1.0f, KeyInterpolation::Hold}});
    timeline.UpdateBindings(3.0f);
    EXPECT_EQ(2, gOpenCount);
    EXPECT_EQ(0.0f, scale);
}

TEST(Timeline, ABindingNeverUpdatedNeverOpensItsFile)
{
    TrackDirectory directory;
    gOpenCount = 0;
    {
        Timeline timeline(120.0f, nullptr, TrackFileReader{CountingOpen});
        float value = 0.0f;
        timeline.BindValue("[SCENEID]", &value);
    }
    EXPECT_EQ(0, gOpenCount);
}

} // namespace
