// One frame's CPU work of a sprite scene, as the presentation does it each
// frame: the particles advanced (2048, all uploaded), the scene's sprite
// loops advanced and its 200 entities on 5 layers drawn, 20 of them emitting a
// particle each into the full pool. Measured on the issuing thread's CPU
// clock, first against a device that does nothing (our code alone), then
// against the OpenGL platform (our code plus the plug-in and the driver; the
// rasteriser's own threads are not counted). Prints the median and mean per
// frame of each. The same again with 8 full-screen effect layers among the
// sprites, each with its own pixel shader reading the time, the beat, the
// frame's size and two "[UNIFORM]" values, and what setting those values on
// every pipeline costs per variable. Then the same for 10,000 animated
// entities: each one's x, y, scale and alpha driven by a track of 16 keys,
// the tracks evaluated every frame as the show plays forward.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include <lodepng.h>

#include <morv/Cache.h>
#include <morv/Configuration.h>
#include <morv/Engine.h>
#include <morv/Gpu.h>
#include <morv/Pixmap.h>
#include <morv/Platform.h>

#include "BenchSupport.h"
#include "NullDevice.h"
#include "scene/Camera.h"
#include "scene/LayeredSpriteRenderer.h"
#include "scene/Scene.h"
#include "scene/SpriteLibrary.h"
#include "sync/Timeline.h"

namespace
{

using morv::Engine;

constexpr int kEntities = 200;
constexpr int kAnimatedEntities = 10000;
constexpr int kTrackKeys = 16;
// Fewer frames for them: llvmpipe takes tens of milliseconds to draw each.
constexpr int kAnimatedWarmFrames = 60;
constexpr int kAnimatedFrames = 300;
constexpr int kLayers = 5;
constexpr int kEmitters = 20;
constexpr int kEffects = 8;
constexpr int kWarmFrames = 300;
constexpr int kFrames = 1200;
constexpr float kFrameSeconds = 1.0f / 60.0f;

const char *const kShaders[] = {"layered_sprite_vs.glsl", "layered_sprite_ps.glsl", "layered_particle_vs.glsl",
                                "layered_particle_ps.glsl"};

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Five strips of 8 frames of 64 x 64, one per layer.
std::string MakeData()
{
    std::filesystem::create_directory_symlink(std::filesystem::path(MORV_STAGE_DIR) / "plugins", "plugins");
    std::filesystem::create_directories("data/shaders");
    for (const char *shader : kShaders)
        std::filesystem::copy_file(std::string(SHADER_DIR) + "/" + shader, std::string("data/shaders/") + shader);
    std::string assets;
    for (int layer = 0; layer < kLayers; ++layer)
    {
        std::vector<unsigned char> texels(512 * 64 * 4);
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = static_cast<unsigned char>(i * (layer + 3));
        const std::string name = "strip" + std::to_string(layer) + ".png";
        lodepng_encode32_file(("data/" + name).c_str(), texels.data(), 512, 64);
        const std::string sprite = "s.sprite" + std::to_string(layer);
        assets += "assets." + sprite + " = x\n";
        assets += "spritedef." + sprite + ".src = " + name + "\n";
        assets += "spritedef." + sprite + ".numframes = uint(8)\n";
        assets += "spritedef." + sprite + ".frameduration = float(0." + std::to_string(layer + 1) + ")\n";
    }
    for (int effect = 0; effect < kEffects; ++effect)
    {
        std::ofstream("data/shaders/effect" + std::to_string(effect) + ".glsl")
            << "#version 440 core\n#pragma stage pixel\nuniform float uTime;\nuniform float uBeat;\n"
               "uniform vec2 uResolution;\nuniform float uPremultiplied;\nuniform float uPulse;\nuniform float uLevel"
            << effect
            << ";\nlayout(location = 0) out vec4 fragColor;\nvoid main() { vec2 p = gl_FragCoord.xy / uResolution; "
               "float a = 0.1 * fract(uTime); fragColor = vec4(vec3(p * uPulse, fract(uBeat) * uLevel"
            << effect << ") * mix(1.0, a, uPremultiplied), a); }\n";
    }
    return assets;
}

std::string MakeScene(int entities, bool animated, int effects)
{
    std::string text = "[s]\n";
    for (int i = 0; i < entities; ++i)
    {
        const std::string e = "e" + std::to_string(i);
        const int layer = i % kLayers;
        text += "entities* = " + e + "\n";
        text += e + ".sprite = sprite" + std::to_string(layer) + "\n";
        text += e + ".layer = float(" + std::to_string(layer * 0.5) + ")\n";
        text += e + ".position = vec2(" + std::to_string((i * 37) % 1800 - 900) + ", " +
                std::to_string((i * 53) % 1000 - 500) + ")\n";
        if (i < kEmitters)
            text += e + ".particlerate = uint(1)\n";
        if (animated)
            text += e + ".animated = true\n" + e + ".animatedalpha = true\n";
    }
    for (int i = 0; i < effects; ++i)
    {
        const std::string e = "fx" + std::to_string(i);
        text += "entities* = " + e + "\n" + e + ".fullscreen = true\n" + e + ".shader = effect" + std::to_string(i) +
                ".glsl\n" + e + ".layer = float(" + std::to_string(i * 0.25) + ")\n" + e +
                (i % 2 ? ".blend = add\n" : ".blend = screen\n");
    }
    return text;
}

// Keys for every track an animated entity binds: positions on screen, scales
// and alphas that move over the frames measured.
std::map<std::string, std::vector<Keyframe>> MakeTrackKeys(int entities)
{
    std::map<std::string, std::vector<Keyframe>> keys;
    for (int i = 0; i < entities; ++i)
    {
        const std::string track = "[s] e" + std::to_string(i);
        const struct
        {
            const char *name;
            float from;
            float range;
        } values[] = {
            {".x", -900.0f, 1800.0f}, {".y", -500.0f, 1000.0f}, {".scale", 0.5f, 1.0f}, {".alpha", 0.2f, 0.8f}};
        for (const auto &value : values)
        {
            std::vector<Keyframe> &list = keys[track + value.name];
            for (int k = 0; k < kTrackKeys; ++k)
            {
                const float at = static_cast<float>((i * 7 + k * 13) % 97) / 96.0f;
                list.push_back(Keyframe{k * 8 + (i % 5), value.from + value.range * at,
                                        k % 3 == 0 ? KeyInterpolation::Smoothstep : KeyInterpolation::Linear});
            }
        }
    }
    return keys;
}

struct Result
{
    double median;
    double mean;
    unsigned liveParticles;
    // Setting the show's values on every pipeline, per variable.
    double perValue;
};

Result Measure(const std::string &assets, bool present, int effects, int entities = kEntities, bool animated = false)
{
    const morv::Configuration assetConfig(assets);
    const morv::Configuration scenes(MakeScene(entities, animated, effects));
    // Before the scene, which binds its animated entities to the timeline.
    std::unique_ptr<Timeline> timeline;
    if (animated)
    {
        timeline = std::make_unique<Timeline>(120.0f, nullptr);
        timeline->Store().UseKeys(MakeTrackKeys(entities));
    }
    SpriteLibrary library(assetConfig);
    auto renderer = std::make_unique<LayeredSpriteRenderer>();
    renderer->Particles().Seed(1);
    Camera camera{100.0f, 50.0f, 1.0f};
    renderer->Parallax() = 300.0f;
    Scene scene("s", library, scenes, &camera, nullptr, &renderer->Effects());

    const int warmFrames = animated ? kAnimatedWarmFrames : kWarmFrames;
    const int frames = animated ? kAnimatedFrames : kFrames;
    std::vector<double> times;
    unsigned live = 0;
    for (int frame = 0; frame < warmFrames + frames; ++frame)
    {
        const double start = ThreadSeconds();
        if (timeline)
            timeline->UpdateBindings(static_cast<float>(frame) * kFrameSeconds * timeline->RowRate());
        renderer->Particles().Advance(kFrameSeconds);
        scene.UpdateAndDraw(kFrameSeconds, *renderer);
        const double spent = ThreadSeconds() - start;
        if (frame >= warmFrames)
        {
            times.push_back(spent);
            live += renderer->Particles().LiveCount();
        }
        if (present)
            Engine::gWindow->Present();
    }
    constexpr int kBindings = 20000;
    const double start = ThreadSeconds();
    for (int i = 0; i < kBindings; ++i)
    {
        renderer->Uniforms().time = float(i) * kFrameSeconds;
        renderer->SetShowValues();
    }
    const double perValue =
        (ThreadSeconds() - start) / kBindings / double(std::max<size_t>(renderer->ShowValueCount(), 1));
    renderer.reset();
    library.ReleaseTextures();

    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], std::accumulate(times.begin(), times.end(), 0.0) / double(times.size()),
            live / unsigned(frames), perValue};
}

// The cache owns nothing: shaders made by one device go before the next one.
void ForgetShaders()
{
    for (const char *shader : kShaders)
        delete Engine::gCache->Get<morv::gpu::IShader>(std::string("shaders/") + shader);
    for (int effect = 0; effect < kEffects; ++effect)
        delete Engine::gCache->Get<morv::gpu::IShader>("shaders/effect" + std::to_string(effect) + ".glsl");
    for (int layer = 0; layer < kLayers; ++layer)
        delete Engine::gCache->Get<morv::Pixmap>("strip" + std::to_string(layer) + ".png");
    delete Engine::gCache;
    Engine::gCache = new morv::Cache;
}

void Print(const char *what, const Result &result)
{
    std::printf("%-44s median %7.1f us   mean %7.1f us   (%u live particles)\n", what, result.median * 1e6,
                result.mean * 1e6, result.liveParticles);
}

} // namespace

int main()
{
    const std::filesystem::path root = MakeTemporaryDirectory("morv-scene-bench");
    if (root.empty())
        return 1;
    std::filesystem::current_path(root);
    const std::string assets = MakeData();

    Engine::Initialize("gl44-glfw");
    if (!Engine::gPlatform)
        return 1;

    Engine::gGraphicsDevice = CreateNullDevice();
    const Result own = Measure(assets, false, 0);
    ForgetShaders();
    const Result ownEffects = Measure(assets, false, kEffects);
    ForgetShaders();
    const Result ownAnimated = Measure(assets, false, 0, kAnimatedEntities, true);
    ForgetShaders();
    delete Engine::gGraphicsDevice;
    Engine::gGraphicsDevice = nullptr;

    Engine::CreateContext(1280, 720, false);
    if (!Engine::gGraphicsDevice)
        return 1;
    const Result withDriver = Measure(assets, true, 0);
    ForgetShaders();
    const Result withDriverEffects = Measure(assets, true, kEffects);
    ForgetShaders();
    const Result withDriverAnimated = Measure(assets, true, 0, kAnimatedEntities, true);
    ForgetShaders();
    Engine::Terminate();

    std::printf("One frame: %d entities on %d layers, %u-particle pool, %d emitters; thread CPU time per frame\n",
                kEntities, kLayers, ParticleSystem::kPoolSize, kEmitters);
    Print("our code (device that does nothing)", own);
    Print("our code + OpenGL plug-in + llvmpipe", withDriver);
    std::printf("%-44s median %7.1f us\n", "plug-in and driver (difference)", (withDriver.median - own.median) * 1e6);
    // The same figures for bench/run, one "figure NAME VALUE UNIT" a line.
    std::printf("figure own_median %.3f us\n", own.median * 1e6);
    std::printf("figure own_mean %.3f us\n", own.mean * 1e6);
    std::printf("figure with_driver_median %.3f us\n", withDriver.median * 1e6);
    std::printf("figure driver_median %.3f us\n", (withDriver.median - own.median) * 1e6);
    Print("our code, 8 effect layers more", ownEffects);
    Print("our code + plug-in + llvmpipe, 8 effect layers more", withDriverEffects);
    std::printf("figure effects_own_extra %.3f us\n", (ownEffects.median - own.median) * 1e6);
    std::printf("figure effects_driver_extra %.3f us\n",
                ((withDriverEffects.median - ownEffects.median) - (withDriver.median - own.median)) * 1e6);
    std::printf("figure show_value_own %.3f ns\n", ownEffects.perValue * 1e9);
    std::printf("figure show_value_with_driver %.3f ns\n", withDriverEffects.perValue * 1e9);

    std::printf("The same with %d animated entities (4 tracks of %d keys each)\n", kAnimatedEntities, kTrackKeys);
    Print("our code (device that does nothing)", ownAnimated);
    Print("our code + OpenGL plug-in + llvmpipe", withDriverAnimated);
    std::printf("figure animated_own_median %.3f us\n", ownAnimated.median * 1e6);
    std::printf("figure animated_with_driver_median %.3f us\n", withDriverAnimated.median * 1e6);
    std::printf("figure animated_driver_median %.3f us\n", (withDriverAnimated.median - ownAnimated.median) * 1e6);

    std::filesystem::current_path(root.parent_path());
    std::filesystem::remove_all(root);
    return 0;
}
