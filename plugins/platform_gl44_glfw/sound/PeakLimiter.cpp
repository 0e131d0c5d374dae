#include "PeakLimiter.h"

#include <algorithm>
#include <cmath>

namespace morv
{
namespace sound
{
namespace
{

constexpr float kFullScale = 1.0f;
constexpr double kReleaseDecibelsPerSecond = 20.0;

// The gain that keeps a peak within full scale.
float Headroom(float peak)
{
    return peak > kFullScale ? kFullScale / peak : 1.0f;
}

} // namespace

float PeakLimiter::Peak(const float *stereo, std::size_t frames)
{
    float peak = 0.0f;
    for (std::size_t i = 0; i < frames * 2; ++i)
        peak = std::max(peak, std::fabs(stereo[i]));
    return peak;
}

// The gain at the block's start and at its end both keep this block within
// full scale, and the end's keeps the next block within it too, so a straight
// ramp between them never clips.
void PeakLimiter::Apply(float *stereo, std::size_t frames, float nextPeak)
{
    if (frames == 0)
        return;
    const float here = Headroom(Peak(stereo, frames));
    const float release = float(std::pow(10.0, kReleaseDecibelsPerSecond * double(frames) / rate_ / 20.0));
    const float start = std::min(gain_, here);
    const float end = std::min({here, Headroom(nextPeak), start * release, 1.0f});
    gain_ = end;
    if (start == 1.0f && end == 1.0f)
        return;
    const float step = (end - start) / float(frames);
    for (std::size_t i = 0; i < frames; ++i)
    {
        const float gain = start + step * float(i + 1);
        stereo[i * 2] *= gain;
        stereo[i * 2 + 1] *= gain;
    }
}

} // namespace sound
} // namespace morv
