#pragma once

#include <vector>

#include "SoundSource.h"

namespace morv
{
namespace sound
{

// The share of each channel in the left and the right output, the usual
// downmix (ffmpeg's by default, ITU-R BS.775): front sides at full level,
// centre at -3 dB on both sides, surrounds at -3 dB on their side, a back
// centre at -6 dB on both, the LFE left out. Nothing is scaled down: the
// decoder's limiter keeps the rare peaks that would clip within full scale.
// A single channel plays at full level on both sides whatever place its
// header gives it; stereo passes unchanged.
void StereoDownmix(const std::vector<ESpeaker> &speakers, std::vector<float> &toLeft, std::vector<float> &toRight);

} // namespace sound
} // namespace morv
