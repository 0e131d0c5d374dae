/*
 * Builds per-channel gains for mixing any layout to stereo: each channel's place sets its share of
 * the left and right output, which the caller applies as two weighted sums.
 */
#include "StereoDownmix.h"

namespace morv
{
namespace sound
{

void StereoDownmix(const std::vector<ESpeaker> &speakers, std::vector<float> &toLeft, std::vector<float> &toRight)
{
    // 1 / sqrt(2): a centre at this gain on both sides keeps its power.
    constexpr float kMinus3dB = 0.70710678f;
    toLeft.assign(speakers.size(), 0.0f);
    toRight.assign(speakers.size(), 0.0f);
    // Checked before places, so a lone channel never gets the -3 dB of Mono.
    if (speakers.size() == 1)
    {
        toLeft[0] = toRight[0] = 1.0f;
        return;
    }
    for (std::size_t i = 0; i < speakers.size(); ++i)
    {
        float left = 0.0f;
        float right = 0.0f;
        switch (speakers[i])
        {
        case ESpeaker::Mono:
        case ESpeaker::FrontCenter:
            left = right = kMinus3dB;
            break;
        case ESpeaker::FrontLeft:
            left = 1.0f;
            break;
        case ESpeaker::FrontRight:
            right = 1.0f;
            break;
        case ESpeaker::BackLeft:
        case ESpeaker::SideLeft:
            left = kMinus3dB;
            break;
        case ESpeaker::BackRight:
        case ESpeaker::SideRight:
            right = kMinus3dB;
            break;
        // 0.5 on each side, -6 dB.
        case ESpeaker::BackCenter:
            left = right = 0.5f;
            break;
        case ESpeaker::LowFrequency:
        case ESpeaker::Unknown:
            break;
        }
        toLeft[i] = left;
        toRight[i] = right;
    }
}

} // namespace sound
} // namespace morv
