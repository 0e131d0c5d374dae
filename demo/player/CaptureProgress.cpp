/*
 * Prints capture progress lines. Update throttles them by time. Print formats the frame count,
 * share done, rate and time left, measured from construction. Finish writes the final count and
 * ends an in-place line. lastDone_ holds the count last printed, so Finish can tell whether a line
 * is still due.
 */
#include "CaptureProgress.h"

#include <algorithm>
#include <cmath>

namespace kelvane
{

namespace
{

using Clock = std::chrono::steady_clock;

// "1:05" or "1:02:05".
void FormatDuration(double seconds, char *text, size_t size)
{
    // Rounded up and never negative: 3725.2 s shows "1:02:06" and 65 s shows "1:05".
    const long whole = static_cast<long>(std::ceil(std::max(seconds, 0.0)));
    if (whole >= 3600)
        std::snprintf(text, size, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, size, "%ld:%02ld", whole / 60, whole % 60);
}

} // namespace

CaptureProgress::CaptureProgress(long total, bool terminal, std::FILE *out)
    : total_(total), terminal_(terminal), out_(out), started_(Clock::now()), lastPrinted_(started_)
{}

double CaptureProgress::Rate(long done) const
{
    const double seconds = std::chrono::duration<double>(Clock::now() - started_).count();
    return seconds > 0.0 ? static_cast<double>(done) / seconds : 0.0;
}

void CaptureProgress::Update(long done)
{
    if (out_ == nullptr)
        return;
    const auto now = Clock::now();
    // A terminal shows every change at once; a log gets a line every 5 s.
    const auto every = terminal_ ? std::chrono::milliseconds(100) : std::chrono::milliseconds(5000);
    // The last frame always prints, whatever the interval.
    if (done >= total_ || now - lastPrinted_ >= every)
    {
        lastPrinted_ = now;
        Print(done);
    }
}

void CaptureProgress::Finish(long done)
{
    if (out_ == nullptr)
        return;
    if (done != lastDone_)
        Print(done);
    // The newline ends the in-place line only if a line was printed at all.
    if (terminal_ && lastDone_ >= 0)
        std::fputc('\n', out_);
    std::fflush(out_);
}

void CaptureProgress::Print(long done)
{
    lastDone_ = done;
    const double rate = Rate(done);
    char left[32];
    // Time left is the remaining frames at the average rate so far, or zero before any rate is
    // known. With no frames to do, the share reads 100%.
    FormatDuration(rate > 0.0 ? static_cast<double>(total_ - done) / rate : 0.0, left, sizeof(left));
    const double share = total_ > 0 ? 100.0 * static_cast<double>(done) / static_cast<double>(total_) : 100.0;
    std::fprintf(out_, "%sKelvane: capture frame %ld/%ld (%3.0f%%), %.1f fps, %s left%s", terminal_ ? "\r" : "", done,
                 total_, share, rate, left, terminal_ ? "  " : "\n");
    std::fflush(out_);
}

} // namespace kelvane
