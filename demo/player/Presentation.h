#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <morv/Configuration.h>

#include "FrameOverlay.h"
#include "GpuHelpers.h"
#include "scene/Camera.h"

#include <glm/vec2.hpp>

namespace morv
{
namespace audio
{
class IAudioStream;
}
} // namespace morv

class LayeredSpriteRenderer;
class Scene;
class SpriteLibrary;
class TextureShelf;
class Timeline;
class TriggerList;

namespace kelvane
{

class LoadingScreen;
struct TrackSource;

// Everything the player shows: the loading picture, then the scenes chosen
// by the "[SCENEID]" track, camera, parallax, particles, triggers and the
// black and white fades, all driven by the music's position.
class Presentation
{
public:
    Presentation();
    // Releases everything as ReleaseRenderer and Release do: destroy it
    // before the engine terminates.
    ~Presentation();
    Presentation(const Presentation &) = delete;
    Presentation &operator=(const Presentation &) = delete;

    // For reproducible captures: a fixed time step instead of the real time
    // between frames, and a fixed particle seed. Call before Build.
    void UseFixedStep(float seconds, uint32_t particleSeed);
    // A fixed particle seed for a live run, so that what it shows after a
    // pre-roll is what a capture shows. Call before Build.
    void UseParticleSeed(uint32_t particleSeed);

    // Frames in the steps of a capture at fps (0: off, the real time between
    // frames): each frame shows the capture's frame at the music's position
    // (the frame nearest to it), after simulating the frames in between
    // without drawing them, however fast or slow the window draws. For author
    // mode, whose picture must be what a capture will show.
    void SetLockstep(int fps);
    int Lockstep() const { return lockstepFps_; }

    // Tracks from their compiled text form instead of the track files; not
    // owned, read by Build. Null: the files.
    void UseTrackSource(const TrackSource *source) { trackSource_ = source; }
    // Sprite textures from a shelf that shows built one after the other
    // share (not owned; it must outlive ReleaseRenderer). Null: the show's own.
    void UseTextureShelf(TextureShelf *shelf) { textureShelf_ = shelf; }

    // The frame's size in pixels, which shaders read as "uResolution".
    void UseFrameSize(int width, int height) { frameSize_ = glm::vec2(float(width), float(height)); }

    // Shows the loading picture once.
    void BeginLoading();
    // Loads the assets, scenes and triggers named by the demo description and
    // creates every object; the stream is the music clock (not owned).
    void Build(const morv::Configuration &demo, morv::audio::IAudioStream *stream);
    // Renders the frame at the stream's position (not presented).
    void RenderFrame(morv::audio::IAudioStream *stream);
    // Draws the last frame again as it stands: nothing moves, no trigger
    // runs, no particle starts (for a paused show). Renders the frame at the
    // stream's position instead when none has been since the last pre-roll.
    void RedrawFrame(morv::audio::IAudioStream *stream);
    // Brings the show to the state in which a run from 0 at fps frames a
    // second reaches the given music time: every sprite loop, entity,
    // trigger and particle back to its state before the first frame, then
    // the frames of such a run before that time (FramesBefore), simulated
    // without drawing. Triggers log only their net change, or nothing
    // without logTriggers (a new show taking over from one that has logged
    // them already). The next RenderFrame steps by the frame step (1 / fps,
    // or the fixed step), then real time again. In lockstep a time ahead of
    // the frames simulated goes on from them: the same state, sooner.
    void PreRoll(double time, int fps, bool logTriggers = true);
    // Drawn after the fades of every frame while set; not owned.
    void SetOverlay(IFrameOverlay *overlay) { overlay_ = overlay; }
    // Releases the GPU objects; before the engine terminates.
    void ReleaseRenderer();
    // Releases the rest (no plug-in objects), before or after the engine terminates.
    void Release();

    // The scene shown by the last frame, or null.
    Scene *CurrentScene() const { return currentScene_; }
    // Beats per minute as the sync tracks use it; 0 when there is none.
    float Tempo() const { return tempo_; }
    // The timeline, once built.
    Timeline *GetTimeline() const { return timeline_.get(); }

private:
    // One frame at the music time: tracks, triggers, scene choice, particles
    // and sprite loops advanced by dt; drawn, with the fades, when asked.
    void Step(float time, float dt, bool draw);
    // The time step of the next drawn frame.
    float NextStep();
    // RenderFrame in lockstep.
    void RenderLockstep(double time);
    // Every piece of the show's state back to what Build left.
    void Rewind();
    void DrawOverlays();
    void DrawFrameOverlay(float time);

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

    // The black and white fades: the overlay shaders over the whole frame.
    GpuPtr<morv::gpu::IShaderPipeline> overlayPipeline_;
    std::unique_ptr<Quad> overlayQuad_;

    Scene *currentScene_ = nullptr;
    bool firstFrame_ = true;
    float fixedStep_ = 0.0f;
    bool fixedSeed_ = false;
    uint32_t particleSeed_ = 0;
    float tempo_ = 0.0f;
    glm::vec2 frameSize_{1920.0f, 1080.0f};

    // After a pre-roll or a redraw the next frame steps by liveStep_
    // instead of the real time since the last one.
    bool restartStep_ = false;
    float liveStep_ = 1.0f / 60.0f;
    // A frame has been simulated since the last pre-roll.
    bool frameShown_ = false;
    int lockstepFps_ = 0;
    // In lockstep: the frames of a run from 0 simulated since the last
    // pre-roll (the last one drawn is stepped_ - 1).
    long stepped_ = 0;
    IFrameOverlay *overlay_ = nullptr;
    const TrackSource *trackSource_ = nullptr;
    TextureShelf *textureShelf_ = nullptr;
};

} // namespace kelvane
