// The waveform's lines and the music's hits, from measured levels.
#include "SoundtrackLevels.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelvane;

namespace
{

// Spans of 5 ms: a quiet pad throughout (-30 dBFS), a slow swell from 1 s to
// 2 s (no attack), and hits at 0.5 s, 2.5 s and 2.52 s (the second too close
// to be another hit).
std::vector<float> MeanSquares()
{
    std::vector<float> squares(600, 0.001f);
    for (int span = 200; span < 400; ++span)
        squares[span] = 0.001f * std::pow(100.0f, (span - 200) / 200.0f);
    for (int hit : {100, 500, 504})
        for (int span = hit; span < hit + 4; ++span)
            squares[span] = 0.5f;
    return squares;
}

TEST(SoundtrackLevels, OnsetsAreTheHitsNotTheSwells)
{
    // The pad's start out of silence is an attack too.
    EXPECT_EQ(FindOnsets(MeanSquares(), 0.005), (std::vector<int64_t>{0, 100, 500}));
    EXPECT_TRUE(FindOnsets(std::vector<float>(600, 0.0f), 0.005).empty()) << "silence has no hits";
}

TEST(SoundtrackLevels, LinesGatherTheirRows)
{
    SoundtrackLevels levels;
    EXPECT_TRUE(levels.Lines(16.0, 0, 16, 1).empty()) << "nothing before the measure";
    std::vector<float> squares = MeanSquares();
    std::vector<float> peaks(squares.size());
    for (size_t i = 0; i < squares.size(); ++i)
        peaks[i] = std::sqrt(squares[i]) * 1.4f;
    levels.Use(peaks, squares);
    // 16 rows a second: a row is 12.5 spans; the hit at 0.5 s is row 8.
    const std::vector<SoundtrackLevels::Line> lines = levels.Lines(16.0, 0, 16, 2);
    ASSERT_EQ(lines.size(), 8u);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].peak > 0.5f, i == 4) << "line " << i;
    EXPECT_EQ(levels.OnsetRows(16.0, 0, 100), (std::vector<int64_t>{0, 8, 40}));
    EXPECT_EQ(levels.OnsetRows(16.0, 9, 40), std::vector<int64_t>{});
    // Past the sound's end: lines of silence.
    const std::vector<SoundtrackLevels::Line> after = levels.Lines(16.0, 100, 104, 1);
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[3].peak, 0.0f);
}

} // namespace
