#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <morv/Configuration.h>

#include "scene/Camera.h"

namespace morv
{
namespace audio
{
class IAudioStream;
}
namespace gpu
{
class IBuffer;
class IShaderPipeline;
class IVertexInput;
} // namespace gpu
} // namespace morv

class LayeredSpriteRenderer;
class LoadingScreen;
class Scene;
class SpriteLibrary;
class Timeline;
class TriggerList;

// Everything the player shows: the loading picture, then the scenes chosen
// by the "[SCENEID]" track, camera, parallax, particles, triggers and the
// black and white fades, all driven by the music's position.
class Presentation
{
public:
    Presentation();
    ~Presentation();
    Presentation(const Presentation &) = delete;
    Presentation &operator=(const Presentation &) = delete;

    // For reproducible captures: a fixed time step instead of the real time
    // between frames, and a fixed particle seed. Call before Build.
    void UseFixedStep(float seconds, uint32_t particleSeed);

    // Shows the loading picture once.
    void BeginLoading();
    // Loads the assets, scenes and triggers named by the demo description and
    // creates every object; the stream is the music clock (not owned).
    void Build(const morv::Configuration &demo, morv::audio::IAudioStream *stream);
    // Renders the frame at the stream's position (not presented).
    void RenderFrame(morv::audio::IAudioStream *stream);
    // Releases the GPU objects; before the engine terminates.
    void ReleaseRenderer();
    // Releases the rest; after the engine terminates.
    void Release();

    // The scene shown by the last frame, or null.
    Scene *CurrentScene() const { return currentScene_; }

private:
    void DrawOverlays();

    std::unique_ptr<LoadingScreen> loadingScreen_;
    morv::Configuration assets_;
    morv::Configuration scenes_;
    std::unique_ptr<Timeline> timeline_;
    std::unique_ptr<LayeredSpriteRenderer> renderer_;
    std::unique_ptr<SpriteLibrary> spriteLibrary_;
    std::unique_ptr<TriggerList> triggers_;
    Camera camera_{0.0f, 0.0f, 1.0f};
    std::map<std::string, Scene *> sceneTable_;
    std::vector<std::unique_ptr<Scene>> ownedScenes_;
    // An entry of the scene list that names no scene keeps its index, empty.
    std::vector<std::optional<std::string>> sceneOrder_;
    float sceneIndex_ = 0.0f;
    float whiteOpacity_ = 0.0f;
    float blackOpacity_ = 0.0f;

    morv::gpu::IShaderPipeline *overlayPipeline_ = nullptr;
    morv::gpu::IBuffer *overlayVertices_ = nullptr;
    morv::gpu::IBuffer *overlayIndices_ = nullptr;
    morv::gpu::IVertexInput *overlayInput_ = nullptr;

    Scene *currentScene_ = nullptr;
    bool firstFrame_ = true;
    float fixedStep_ = 0.0f;
    bool fixedSeed_ = false;
    uint32_t particleSeed_ = 0;
};
