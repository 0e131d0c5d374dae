/*
 * Checks Clock, which counts seconds from construction. Pause(true) freezes the reading,
 * Pause(false) resumes it, Offset shifts it, Reset zeroes it, and the static RtDelta measures wall
 * time between its calls. Real sleeps drive the timing, so bounds are loose and check rough sizes
 * only.
 */
#include <morv/Clock.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

using morv::Clock;

namespace
{

void Sleep(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace

TEST(Clock, RunsFromZero)
{
    Clock clock;
    const double first = clock.Elapsed();
    EXPECT_GE(first, 0.0);
    EXPECT_LT(first, 0.05);
    Sleep(20);
    EXPECT_GE(clock.Elapsed(), 0.02);
    EXPECT_FALSE(clock.Paused());
}

TEST(Clock, PauseFreezesAndResumeContinues)
{
    Clock clock;
    Sleep(30);
    clock.Pause(true);
    EXPECT_TRUE(clock.Paused());
    const double frozen = clock.Elapsed();
    Sleep(30);
    EXPECT_EQ(clock.Elapsed(), frozen);
    clock.Pause(false);
    const double resumed = clock.Elapsed();
    EXPECT_GE(resumed, frozen);
    EXPECT_LT(resumed - frozen, 0.02);
}

TEST(Clock, OffsetsInWholeMilliseconds)
{
    struct Case
    {
        double seconds;
        double added;
    };
    // Offsets truncate toward zero to whole milliseconds: 0.0015 adds 0.001, -0.0015 takes away
    // 0.001, and 0.0009 adds nothing. The clock is paused first, so real time stays out of the
    // difference.
    const Case cases[] = {{2.0, 2.0}, {0.0015, 0.001}, {-0.0015, -0.001}, {0.0009, 0.0}};
    for (const Case &c : cases)
    {
        Clock clock;
        clock.Pause(true);
        const double before = clock.Elapsed();
        clock.Offset(c.seconds);
        EXPECT_NEAR(clock.Elapsed() - before, c.added, 1e-9) << c.seconds;
    }
}

TEST(Clock, ResumeOnRunningClockDropsTimeSinceMark)
{
    Clock clock;
    Sleep(50);
    // Pause(false) on a running clock discards the 50 ms already counted, so the reading starts
    // again near zero.
    clock.Pause(false);
    EXPECT_LT(clock.Elapsed(), 0.02);
}

TEST(Clock, ResetPausedClockShowsZeroUntilResumed)
{
    Clock clock;
    Sleep(10);
    clock.Pause(true);
    clock.Reset();
    EXPECT_TRUE(clock.Paused());
    EXPECT_EQ(clock.Elapsed(), 0.0);
    Sleep(20);
    EXPECT_EQ(clock.Elapsed(), 0.0);
    clock.Pause(false);
    EXPECT_LT(clock.Elapsed(), 0.015);
}

TEST(Clock, AbsurdOffsetsDoNotOverflow)
{
    Clock clock;
    // Offsets of 1e300, -1e300 and NaN must still leave a finite reading.
    clock.Offset(1e300);
    clock.Offset(-1e300);
    clock.Offset(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isfinite(clock.Elapsed()));
}

TEST(Clock, RtDeltaMeasuresBetweenCalls)
{
    // The first result is thrown away, since it measures from an earlier call outside this test.
    Clock::RtDelta();
    Sleep(10);
    const double delta = Clock::RtDelta();
    EXPECT_GE(delta, 0.01);
    EXPECT_LT(delta, 1.0);
    EXPECT_GE(Clock::RtDelta(), 0.0);
}
