#pragma once

#include <cstddef>

namespace morv
{
namespace sound
{

// Keeps stereo blocks within full scale without touching those that are:
// where a block would clip, the gain ramps down across the block before it
// (the limiter sees one block ahead) and comes back up at 20 dB per second.
// A mixdown of many channels is thus not divided by its worst case, and its
// rare peaks are not clipped either.
class PeakLimiter
{
public:
    explicit PeakLimiter(int rate) : rate_(rate) {}

    // Forgets the blocks before (a seek).
    void Reset() { gain_ = 1.0f; }
    // Scales the block in place; nextPeak is Peak of the block that follows, 0 at the end.
    void Apply(float *stereo, std::size_t frames, float nextPeak);
    // The largest magnitude in a block.
    static float Peak(const float *stereo, std::size_t frames);

private:
    int rate_;
    float gain_ = 1.0f;
};

} // namespace sound
} // namespace morv
