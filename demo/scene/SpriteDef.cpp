#include "scene/SpriteDef.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

// Past this many whole frames in one step the frames are counted at once: a
// large step (the first frame's delta is the time since boot) would otherwise
// loop for long, and a float time far above the duration stops shrinking when
// the duration is subtracted.
constexpr float kMaxFramesStepped = 4096.0f;

} // namespace

void SpriteDef::Restart()
{
    currentFrame = startFrame;
    frameTime = 0.0f;
}

void SpriteDef::Rewind()
{
    currentFrame = 0;
    frameTime = 0.0f;
}

bool SpriteDef::Advance(float dt)
{
    if (!(frameDuration > 0.0f))
        return false;
    frameTime += dt;
    if (frameTime > frameDuration * kMaxFramesStepped)
    {
        const double whole = std::floor(static_cast<double>(frameTime) / frameDuration);
        const double room = static_cast<double>(std::numeric_limits<uint32_t>::max() - currentFrame);
        currentFrame += static_cast<uint32_t>(std::min(whole, room));
        frameTime = static_cast<float>(std::fmod(static_cast<double>(frameTime), static_cast<double>(frameDuration)));
    }
    while (frameTime > frameDuration)
    {
        frameTime -= frameDuration;
        ++currentFrame;
    }
    if (currentFrame > endFrame)
    {
        currentFrame = startFrame;
        return true;
    }
    if (currentFrame < startFrame)
        currentFrame = startFrame;
    return false;
}
