#include "SoundLevels.h"

#include <gtest/gtest.h>

#include "SoundFiles.h"

namespace
{

// A click (10 ms of a loud tone) every half second over 2 s of silence, in
// formats decoded at their own rate: the level is high in the spans of the
// clicks and nil between them.
TEST(SoundLevels, ClicksStandOutWhereTheyAre)
{
    SoundFiles files;
    for (const char *name : {"clicks.wav", "clicks.ogg", "clicks.flac"})
    {
        const std::vector<unsigned char> bytes =
            files.Make(name, "-r 22050 -c 2", "synth 0.01 sine 1000 vol 0.8 pad 0 0.49 repeat 3");
        ASSERT_FALSE(bytes.empty()) << name;
        std::vector<float> peaks(1000, -1.0f), squares(1000, -1.0f);
        const int spans = morv::sound::MeasureLevels(bytes, 0.01f, peaks.data(), squares.data(), 1000);
        EXPECT_NEAR(spans, 200, 1) << name;
        for (int span = 0; span < spans; ++span)
        {
            const bool click = span % 50 == 0;
            if (click)
            {
                EXPECT_GT(peaks[span], 0.7f) << name << " span " << span;
                EXPECT_GT(squares[span], 0.2f) << name << " span " << span;
            }
            else if (span % 50 > 2 && span % 50 < 48)
            {
                EXPECT_LT(peaks[span], 0.05f) << name << " span " << span;
            }
            EXPECT_LE(squares[span], peaks[span] * peaks[span] + 1e-6f) << name << " span " << span;
        }
        // Fewer spans asked for than the sound has: only those are filled.
        std::vector<float> few(11, -1.0f), fewSquares(11, -1.0f);
        EXPECT_EQ(morv::sound::MeasureLevels(bytes, 0.01f, few.data(), fewSquares.data(), 10), 10) << name;
        EXPECT_EQ(few[10], -1.0f) << name;
    }
}

TEST(SoundLevels, NoSoundNoSpans)
{
    float peak = 0.0f, square = 0.0f;
    EXPECT_EQ(morv::sound::MeasureLevels({'n', 'o', 'i', 's', 'e'}, 0.01f, &peak, &square, 1), 0);
    EXPECT_EQ(morv::sound::MeasureLevels({}, 0.01f, &peak, &square, 1), 0);
    SoundFiles files;
    const std::vector<unsigned char> bytes = files.Make("tone.wav", "-r 8000 -c 1", "synth 0.1 sine 440");
    EXPECT_EQ(morv::sound::MeasureLevels(bytes, 0.0f, &peak, &square, 1), 0);
    EXPECT_EQ(morv::sound::MeasureLevels(bytes, 0.01f, &peak, &square, 0), 0);
}

} // namespace
