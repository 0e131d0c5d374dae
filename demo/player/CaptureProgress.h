#pragma once

#include <chrono>
#include <cstdio>

namespace kelvane
{

// The capture's progress on standard error: frame, share done, frames a
// second and time left. On a terminal one line is rewritten in place; in a
// log (standard error not a terminal) a plain line is added every few
// seconds, so that nothing depends on carriage returns.
class CaptureProgress
{
public:
    // A null out prints nothing (a quiet run).
    CaptureProgress(long total, bool terminal, std::FILE *out = stderr);
    // After each frame; prints when it is time to.
    void Update(long done);
    // The last line, with the final count, and the rate of the whole run.
    void Finish(long done);

    // Frames a second so far.
    double Rate(long done) const;

private:
    void Print(long done);

    long total_;
    bool terminal_;
    std::FILE *out_;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point lastPrinted_;
    long lastDone_ = -1;
};

} // namespace kelvane
