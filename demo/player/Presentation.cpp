#include "Presentation.h"

#include "FrameTimes.h"
#include "LoadingScreen.h"
#include "PlayerLog.h"
#include "ShowWarnings.h"
#include "TrackSource.h"
#include "scene/DataText.h"
#include "scene/DrawHelpers.h"
#include "scene/EntityListIndex.h"
#include "scene/LayeredSpriteRenderer.h"
#include "scene/ShaderAccess.h"
#include "scene/Scene.h"
#include "scene/SpriteLibrary.h"
#include "scene/TriggerList.h"
#include "scene/TypedKeys.h"
#include "sync/Timeline.h"

#include <algorithm>
#include <cmath>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <morv/Audio.h>
#include <morv/Cache.h>
#include <morv/Clock.h>
#include <morv/Engine.h>
#include <morv/Gpu.h>

using namespace morv;
using namespace morv::gpu;

namespace kelvane
{

namespace
{

const char *const kTriggersFile = "kelvane.triggers";

// The text of the data file that the demo description names under key; empty,
// with one line saying why, when there is none to read.
std::string LoadText(const Configuration &demo, const char *key, const char *what)
{
    TypedValue named = demo.Get(key);
    const std::string name = named.GetType() == TypedValue::String ? named.AsString() : std::string();
    if (name.empty())
    {
        Log(morv::Severity::Warning) << "\"kelvane.demo\" names no " << what << " (\"" << key << " = FILE\")";
        return std::string();
    }
    if (!StaysInData(name, key, "\"kelvane.demo\""))
        return std::string();
    const std::string text = Engine::gCache ? Engine::gCache->LoadString(name) : std::string();
    const std::string binary = DataTextProblem(text);
    if (text.empty())
        Log(morv::Severity::Warning) << what << " \"" << name << "\" is missing or empty in ./data";
    else if (!binary.empty())
        Log(morv::Severity::Warning) << what << " \"" << name << "\" " << binary << "; read as empty";
    return binary.empty() ? text : std::string();
}

// Beats per minute from the demo description; 0, which holds every track at
// its first row, when there is no usable tempo.
float ReadTempo(const Configuration &demo)
{
    TypedValue tempo = demo.Get("tempo");
    if (tempo.GetType() == TypedValue::Float && tempo.AsFloat() > 0.0f && std::isfinite(tempo.AsFloat()))
        return tempo.AsFloat();
    const std::string written = !demo.Has("tempo")                      ? std::string("missing")
                                : tempo.GetType() == TypedValue::String ? "text \"" + tempo.AsString() + "\""
                                                                        : tempo.ToString();
    Log(morv::Severity::Warning)
        << "\"tempo\" in \"kelvane.demo\" is " << written
        << ", expected a float above 0 such as float(120); the sync tracks stay at their first row";
    return 0.0f;
}

IShader *LoadShader(const char *name, EShaderStage slot)
{
    bool refused = false;
    IShader *shader = shader_access::LoadShader(name, slot, &refused);
    if (shader == nullptr && !refused)
        Log(morv::Severity::Warning) << "no shader \"" << name << "\" in ./data; the fades are not drawn";
    return shader;
}

// The frame that a still at this time shows (the capture's frame nearest to it).
long StillFrame(double time, int fps)
{
    return time > 0.0 ? static_cast<long>(std::llround(time * fps)) : 0L;
}

} // namespace

Presentation::Presentation() = default;

// The GPU objects go in their order, the sprites' textures back to the shelf.
Presentation::~Presentation()
{
    ReleaseRenderer();
}

void Presentation::UseFixedStep(float seconds, uint32_t particleSeed)
{
    fixedStep_ = seconds;
    fixedSeed_ = true;
    particleSeed_ = particleSeed;
}

void Presentation::UseParticleSeed(uint32_t particleSeed)
{
    fixedSeed_ = true;
    particleSeed_ = particleSeed;
}

void Presentation::BeginLoading()
{
    loadingScreen_ = std::make_unique<LoadingScreen>();
    loadingScreen_->Show();
}

void Presentation::Build(const Configuration &demo, audio::IAudioStream *stream)
{
    const std::string assetsText = LoadText(demo, "assets", "assets file");
    assets_.Parse(assetsText, true);
    const std::string scenesName = demo.Get("scenes").AsString();
    const std::string scenesText = LoadText(demo, "scenes", "scenes file");
    scenes_.Parse(scenesText, true);
    const std::string triggersText = Engine::gCache ? Engine::gCache->LoadString(kTriggersFile) : std::string();
    // Values of the wrong type are then named by file and line.
    NameTypedKeySource("the assets file", demo.Get("assets").AsString(), assetsText);
    NameTypedKeySource("the scenes file", scenesName, scenesText);
    NameTypedKeySource(std::string("\"") + kTriggersFile + "\"", kTriggersFile, triggersText);
    WarnChangedLiterals(demo.Get("assets").AsString(), assetsText);
    WarnChangedLiterals(scenesName, scenesText);
    WarnChangedLiterals(kTriggersFile, triggersText);

    tempo_ = ReadTempo(demo);
    timeline_ = std::make_unique<Timeline>(tempo_, stream);
    if (trackSource_ != nullptr)
        timeline_->Store().UseKeys(trackSource_->keys);

    renderer_ = std::make_unique<LayeredSpriteRenderer>();
    if (fixedSeed_)
        renderer_->Particles().Seed(particleSeed_);
    timeline_->BindValue("[PARALLAX] scale", &renderer_->Parallax());

    spriteLibrary_ = std::make_unique<SpriteLibrary>(assets_, textureShelf_);
    triggers_ = std::make_unique<TriggerList>(kTriggersFile, *spriteLibrary_);

    camera_ = Camera{0.0f, 0.0f, 1.0f};
    timeline_->BindValue("[CAMERA] x", &camera_.x);
    timeline_->BindValue("[CAMERA] y", &camera_.y);
    timeline_->BindValue("[CAMERA] scale", &camera_.scale);

    const EntityListIndex entityLists(scenes_);
    for (const std::string &key : scenes_.ListKeys("scenes"))
    {
        TypedValue value = scenes_.Get(key);
        // The entry keeps its place, so the later scenes keep their numbers.
        if (value.GetType() != TypedValue::String)
        {
            Log(morv::Severity::Warning) << "scene list entry \"" << key << "\" in \"" << scenesName
                                         << "\" is not a scene name; scene index " << sceneOrder_.size()
                                         << " is kept and shows no scene";
            sceneOrder_.emplace_back();
            continue;
        }
        const std::string name = value.AsString();
        ownedScenes_.push_back(
            std::make_unique<Scene>(name, *spriteLibrary_, scenes_, &camera_, &entityLists, &renderer_->Effects()));
        sceneTable_[name] = ownedScenes_.back().get();
        sceneOrder_.push_back(name);
    }
    // An unreadable file has been named already.
    if (sceneOrder_.empty() && !scenesText.empty())
        Log(morv::Severity::Warning) << "\"" << scenesName << "\" lists no scenes (keys starting with \"scenes\")";

    sceneIndex_ = 0.0f;
    whiteOpacity_ = 0.0f;
    blackOpacity_ = 0.0f;
    timeline_->BindValue("[SCENEID]", &sceneIndex_);
    timeline_->BindValue("[OVL:White]", &whiteOpacity_);
    timeline_->BindValue("[OVL:Black]", &blackOpacity_);
    // Every float uniform the show's shaders read, now that every pipeline is made.
    for (const auto &uniform : renderer_->Uniforms().TrackValues())
        timeline_->BindValue(kUniformTrackPrefix + uniform.first, uniform.second.get());

    if (IGraphicsDevice *device = Engine::gGraphicsDevice)
    {
        overlayPipeline_.reset(device->CreateShaderPipeline());
        overlayPipeline_->SetShader(EShaderStage::Vertex, LoadShader("shaders/overlay_vs.glsl", EShaderStage::Vertex));
        overlayPipeline_->SetShader(EShaderStage::Pixel, LoadShader("shaders/overlay_ps.glsl", EShaderStage::Pixel));
        overlayQuad_ = std::make_unique<Quad>(*device, -1.0f, 1.0f);
    }

    ShowReferences references;
    references.timeline = timeline_.get();
    references.triggers = triggers_.get();
    references.triggersFile = kTriggersFile;
    references.triggersText = triggersText;
    references.triggerScene = sceneTable_.count("scene2") ? sceneTable_["scene2"] : nullptr;
    references.library = spriteLibrary_.get();
    references.trackSource = trackSource_;
    references.uniforms = &renderer_->Uniforms();
    WarnAboutReferences(references);

    loadingScreen_.reset();
    currentScene_ = nullptr;
    firstFrame_ = true;
}

void Presentation::RenderFrame(audio::IAudioStream *stream)
{
    if (!timeline_)
        return;
    const float time = stream ? stream->GetPosition() : 0.0f;
    if (lockstepFps_ > 0)
        RenderLockstep(time);
    else
        Step(time, NextStep(), true);
    frameShown_ = true;
    DrawFrameOverlay(time);
}

void Presentation::RenderLockstep(double time)
{
    const int fps = lockstepFps_;
    const float dt = 1.0f / static_cast<float>(fps);
    const long frame = StillFrame(time, fps);
    if (frameShown_ && frame == stepped_ - 1)
    {
        // Drawn already: the window draws faster than the capture's rate.
        if (currentScene_ != nullptr)
            currentScene_->DrawAgain(*renderer_);
        else if (Engine::gGraphicsDevice != nullptr)
            Engine::gGraphicsDevice->Clear(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), 1.0f);
        DrawOverlays();
        return;
    }
    // Behind the frames simulated (the music went back without a seek): from the start again.
    if (frame < stepped_)
        PreRoll(FrameTime(0.0, frame, fps), fps);
    for (long skipped = stepped_; skipped < frame; ++skipped)
        Step(FrameTime(0.0, skipped, fps), dt, false);
    Step(FrameTime(0.0, frame, fps), dt, true);
    stepped_ = frame + 1;
}

void Presentation::RedrawFrame(audio::IAudioStream *stream)
{
    if (!timeline_)
        return;
    // In lockstep the frame at the paused position, which may be one after
    // the last drawn while the music played on until the pause.
    if (!frameShown_ || lockstepFps_ > 0)
    {
        RenderFrame(stream);
        return;
    }
    if (currentScene_ != nullptr)
        currentScene_->DrawAgain(*renderer_);
    else if (Engine::gGraphicsDevice != nullptr)
        Engine::gGraphicsDevice->Clear(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), 1.0f);
    DrawOverlays();
    // The time spent standing still is no step of the show's.
    restartStep_ = true;
    DrawFrameOverlay(stream ? stream->GetPosition() : 0.0f);
}

void Presentation::SetLockstep(int fps)
{
    // Frames simulated at another rate, or in real time, are none of a run at this one.
    if (fps != lockstepFps_)
        stepped_ = 0;
    lockstepFps_ = fps;
}

void Presentation::PreRoll(double time, int fps, bool logTriggers)
{
    if (!timeline_ || fps <= 0)
        return;
    const std::vector<bool> fired = triggers_->FiredStates();
    const float dt = fixedStep_ > 0.0f ? fixedStep_ : 1.0f / static_cast<float>(fps);
    // In lockstep the next frame drawn is the one a still at this time shows.
    const bool lockstep = lockstepFps_ > 0 && fps == lockstepFps_;
    const long frames = lockstep ? StillFrame(time, fps) : FramesBefore(time, fps);
    // The show in lockstep holds the state of a run from 0 after stepped_
    // frames: a seek ahead (the author's next beat) steps on from there.
    long first = 0;
    if (lockstep && stepped_ > 0 && frames >= stepped_)
        first = stepped_;
    else
        Rewind();
    triggers_->SetLogging(false);
    for (long frame = first; frame < frames; ++frame)
        Step(FrameTime(0.0, frame, fps), dt, false);
    triggers_->SetLogging(true);
    if (logTriggers)
        triggers_->LogChangesSince(fired);
    liveStep_ = 1.0f / static_cast<float>(fps);
    restartStep_ = true;
    frameShown_ = false;
    stepped_ = frames;
}

void Presentation::Step(float time, float dt, bool draw)
{
    timeline_->UpdateBindings(time * timeline_->RowRate());

    // Looked up by name every frame; a missing "scene2" gives the triggers no scene.
    triggers_->Update(time, sceneTable_["scene2"]);

    // Outside the scene list no scene is shown: the frame is cleared.
    const float index = std::floor(sceneIndex_);
    Scene *shown = nullptr;
    if (index >= 0.0f && index < static_cast<float>(sceneOrder_.size()) && sceneOrder_[static_cast<size_t>(index)])
        shown = sceneTable_[*sceneOrder_[static_cast<size_t>(index)]];
    if (shown != currentScene_ || firstFrame_)
    {
        currentScene_ = shown;
        renderer_->Particles().Reset();
        firstFrame_ = false;
    }

    if (!draw)
    {
        renderer_->Particles().AdvanceWithoutUpload(dt);
        if (currentScene_ != nullptr)
            currentScene_->UpdateWithoutDrawing(dt, *renderer_);
        return;
    }
    ShowUniforms &uniforms = renderer_->Uniforms();
    uniforms.time = time;
    uniforms.beat = time * tempo_ / 60.0f;
    uniforms.resolution = frameSize_;
    renderer_->Particles().Advance(dt);
    if (currentScene_ != nullptr)
        currentScene_->UpdateAndDraw(dt, *renderer_);
    else if (Engine::gGraphicsDevice != nullptr)
        Engine::gGraphicsDevice->Clear(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), 1.0f);
    DrawOverlays();
}

float Presentation::NextStep()
{
    if (fixedStep_ > 0.0f)
        return fixedStep_;
    if (restartStep_)
    {
        restartStep_ = false;
        Clock::RtDelta();
        return liveStep_;
    }
    return static_cast<float>(Clock::RtDelta());
}

void Presentation::Rewind()
{
    spriteLibrary_->Rewind();
    for (const std::unique_ptr<Scene> &scene : ownedScenes_)
        scene->Rewind();
    triggers_->Rewind();
    renderer_->Particles().Rewind();
    currentScene_ = nullptr;
    firstFrame_ = true;
}

void Presentation::DrawFrameOverlay(float time)
{
    if (overlay_ == nullptr)
        return;
    FrameStatus status;
    status.time = time;
    status.row = time * timeline_->RowRate();
    status.tempo = tempo_;
    const float index = std::floor(sceneIndex_);
    // Far outside any scene list (or not a number) it reads as none.
    status.sceneIndex = index >= -1.0e6f && index <= 1.0e6f ? static_cast<int>(index) : -1;
    if (currentScene_ != nullptr)
        status.sceneName = currentScene_->Name();
    overlay_->Draw(status);
}

void Presentation::DrawOverlays()
{
    IGraphicsDevice *device = Engine::gGraphicsDevice;
    if (device == nullptr || overlayPipeline_ == nullptr)
        return;
    IShader *pixel = overlayPipeline_->GetShader(EShaderStage::Pixel);
    IShaderVariable *colour = shader_access::Variable(pixel, "uColor");
    IShaderVariable *opacity = shader_access::Variable(pixel, "uOpacity");
    // The renderer leaves alpha blending on; a frame without a scene must have it too.
    device->SetBlendState(AlphaBlend());
    device->SetShaderPipeline(overlayPipeline_.get());
    // Black first, then white, so white covers black where both are opaque.
    shader_access::SetIf(colour, glm::vec3(0.0f, 0.0f, 0.0f));
    shader_access::SetIf(opacity, blackOpacity_);
    device->DrawIndexed(overlayQuad_->Input(), -1);
    shader_access::SetIf(colour, glm::vec3(1.0f, 1.0f, 1.0f));
    shader_access::SetIf(opacity, whiteOpacity_);
    device->DrawIndexed(overlayQuad_->Input(), -1);
    device->SetShaderPipeline(nullptr);
}

void Presentation::ReleaseRenderer()
{
    renderer_.reset();
    // Everything made by the platform plug-in goes before it is unloaded.
    overlayQuad_.reset();
    overlayPipeline_.reset();
    if (spriteLibrary_)
        spriteLibrary_->ReleaseTextures();
    loadingScreen_.reset();
}

void Presentation::Release()
{
    sceneOrder_.clear();
    sceneTable_.clear();
    currentScene_ = nullptr;
    ownedScenes_.clear();
    triggers_.reset();
    spriteLibrary_.reset();
    timeline_.reset();
    assets_.Parse("", true);
    scenes_.Parse("", true);
}

} // namespace kelvane
