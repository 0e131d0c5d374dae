#pragma once

#include <vector>

namespace morv
{
namespace sound
{

// The level of an encoded sound file over time: for each span of
// spanSeconds, the largest absolute sample of its stereo mix and the mean of
// the samples' squares, decoded at the file's own rate (nothing resampled).
// Returns the spans filled, at most count; 0 when the bytes are no sound.
int MeasureLevels(std::vector<unsigned char> bytes, float spanSeconds, float *peaks, float *meanSquares, int count);

} // namespace sound
} // namespace morv
