#pragma once

#include <vector>

#include "SoundSource.h"

namespace morv
{
namespace sound
{

// The share of each channel in the left and the right output: the usual
// downmix (centre and low frequencies at -3 dB on both sides, surrounds at
// -3 dB on their side, a back centre at -6 dB on both), scaled down when a
// side's shares add up to more than 1 so that full channels cannot clip.
// Mono plays at full level on both sides; stereo passes unchanged.
void StereoDownmix(const std::vector<ESpeaker> &speakers, std::vector<float> &toLeft, std::vector<float> &toRight);

} // namespace sound
} // namespace morv
