/*
 * Measures seconds since start_ on a steady clock counted in nanoseconds. While paused, Elapsed
 * reports the time at pauseMark_, and resuming moves start_ forward by the paused span, so the
 * pause does not count. RtDelta shares one static timestamp across all clocks.
 */
#include <morv/Clock.h>

#include <chrono>

namespace morv
{

namespace
{

int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double ToSeconds(int64_t nanoseconds)
{
    return static_cast<double>(nanoseconds) / 1000000000.0;
}

} // namespace

int64_t Clock::s_rtLastDelta_ = 0;

Clock::Clock() : start_(Now()), pauseMark_(start_), paused_(false) {}

Clock::~Clock() {}

Clock &Clock::operator=(const Clock &other)
{
    start_ = other.start_;
    pauseMark_ = other.pauseMark_;
    paused_ = other.paused_;
    return *this;
}

void Clock::Reset()
{
    start_ = Now();
    pauseMark_ = start_;
}

void Clock::Offset(double seconds)
{
    // Beyond about 290 years the nanosecond count would overflow; such offsets clamp.
    constexpr double kLimitMs = 9.0e12;
    double milliseconds = seconds * 1000.0;
    // NaN fails every comparison, lands here and becomes 0.
    if (!(milliseconds > -kLimitMs))
        milliseconds = milliseconds != milliseconds ? 0.0 : -kLimitMs;
    else if (milliseconds > kLimitMs)
        milliseconds = kLimitMs;
    // Truncated to whole milliseconds: Offset(1.5) moves start_ back 1 500 000 000 ns, so Elapsed
    // grows by 1.5 s, while Offset(0.0015) counts as 1 ms.
    start_ -= static_cast<int64_t>(milliseconds) * 1000000;
}

void Clock::Pause(bool paused)
{
    paused_ = paused;
    if (paused)
        pauseMark_ = Now();
    else
        start_ += Now() - pauseMark_;
}

bool Clock::Paused() const
{
    return paused_;
}

double Clock::Elapsed() const
{
    return ToSeconds((paused_ ? pauseMark_ : Now()) - start_);
}

double Clock::RtDelta()
{
    const int64_t now = Now();
    // s_rtLastDelta_ starts at 0, so the first call returns the time since the steady clock's
    // epoch.
    const double delta = ToSeconds(now - s_rtLastDelta_);
    s_rtLastDelta_ = now;
    return delta;
}

} // namespace morv
