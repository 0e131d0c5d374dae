#pragma once

#include <string>

namespace kelvane
{

// Where the presentation stands in the frame just drawn.
struct FrameStatus
{
    // Music position of the frame, in seconds.
    float time = 0.0f;
    // Sync-track row of that position (8 rows a beat).
    float row = 0.0f;
    // Beats per minute; 0 when the show has no usable tempo.
    float tempo = 0.0f;
    // The "[SCENEID]" value rounded down.
    int sceneIndex = 0;
    // Name of the scene shown; empty when none is.
    std::string sceneName;
};

// Something drawn over every finished frame, after the fades.
class IFrameOverlay
{
public:
    virtual ~IFrameOverlay() = default;
    virtual void Draw(const FrameStatus &status) = 0;
};

} // namespace kelvane
