#pragma once

#include <cstdint>

namespace morv
{
namespace gpu
{
class ITexture;
}
} // namespace morv

// One sprite: an image holding a horizontal strip of equally wide frames, the
// frame range that loops and the loop's running state. The running state is
// shared by every entity that shows the definition.
struct SpriteDef
{
    // The uploaded image; not owned (see SpriteLibrary::ReleaseTextures).
    morv::gpu::ITexture *texture = nullptr;
    // Image size in pixels.
    float width = 0.0f;
    float height = 0.0f;
    uint32_t frameCount = 1;
    // Frame shown now.
    uint32_t currentFrame = 0;
    // Seconds spent in the current frame.
    float frameTime = 0.0f;
    // Seconds per frame.
    float frameDuration = 1.0f;
    uint32_t startFrame = 0;
    uint32_t endFrame = 0;

    // Back to the loop's first frame with no time spent in it.
    void Restart();
    // Back to the state it was loaded in (frame 0, no time spent), which may
    // lie before the loop's first frame.
    void Rewind();
    // Runs the loop for dt seconds: the surplus time of a frame carries over
    // to the next, and a frame past the end frame wraps to the start frame
    // (frames skipped on the way do not). Returns true when it wrapped. A frame
    // duration of 0 or less (or not a number) leaves the loop standing.
    bool Advance(float dt);
};
