#pragma once

#include <morv/Export.h>
#include <cstdint>

namespace morv
{

// Stopwatch over the monotonic clock: seconds since start or reset, minus the
// time spent paused, plus any offset.
class MORV_API Clock
{
public:
    // Starts running at zero.
    Clock();
    ~Clock();
    Clock(const Clock &other) = default;
    Clock &operator=(const Clock &other);

    // Restarts at zero; a paused clock stays paused at zero.
    void Reset();
    // Adds the given seconds (whole milliseconds, truncated toward zero) to Elapsed.
    void Offset(double seconds);
    // true: freezes Elapsed now. false: drops the time since the last pause
    // mark (pause, reset or construction) from Elapsed and runs.
    void Pause(bool paused);
    bool Paused() const;
    // Seconds counted so far.
    double Elapsed() const;

    // Seconds since the previous RtDelta call in this process; the first call
    // returns the time since the monotonic clock's epoch.
    static double RtDelta();

private:
    int64_t start_;
    int64_t pauseMark_;
    bool paused_;

    static int64_t s_rtLastDelta_;
};

} // namespace morv
