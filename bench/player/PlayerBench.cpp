// The player's speed on the test presentation of tests/demo/player/presentation:
// - BM_StartUpToFirstFrame: Engine::Initialize to the return of the first
//   presented frame of the presentation, in a 1280 x 720 window, the way the
//   player starts (loading picture, demo description, soundtrack, Build, one
//   frame). Counters give the whole and the share of each step, in seconds.
// - BM_CaptureVideo720p: a whole Kelvane process capturing the presentation
//   to H.264 at 1280 x 720 and 30 frames a second through ffmpeg, under the
//   display's OpenGL (llvmpipe on a machine without a GPU). Counters give the
//   frames a second of the run and of its frame loop alone.
// - BM_RenderFrameOwnCode: one RenderFrame against a device that does
//   nothing, so that only our own work is timed (sync tracks, triggers, scene
//   choice, particles, sprite animation, draw lists and every device call).
// - BM_PreRollSampleShow: the pre-roll that a seek in live play runs, over
//   the whole sample show (68 s) at 60 frames a second, against a device that
//   does nothing: every frame's tracks, triggers, scene choice, particles and
//   sprite loops without drawing. Items are the frames simulated.
// - BM_HudOwnCode: the author's overlay of one frame (its text, the cells
//   and the device calls) against a device that does nothing: what the
//   overlay adds to a frame. BM_HudWithFindings: the same with a broken
//   show's findings in red (a 3 MB bad token, or 10^5 bad lines).
// The first two need an X display: run under Xvfb (source tools/xvfb.sh;
// ensure_display).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <morv/Audio.h>
#include <morv/Cache.h>
#include <morv/Configuration.h>
#include <morv/Engine.h>
#include <morv/Gpu.h>
#include <morv/Platform.h>

#include "BenchSupport.h"
#include "ClockStreams.h"
#include "FindingsLog.h"
#include "Hud.h"
#include "NullDevice.h"
#include "Presentation.h"

using namespace kelvane;

namespace
{

using morv::Engine;
using Seconds = std::chrono::duration<double>;

std::filesystem::path s_runDir;
std::string s_setupError;

// The presentation's run directory, made once by the test's own script.
bool MakeRunDirectory()
{
    const std::filesystem::path scratch = MakeTemporaryDirectory("morv-player-bench");
    if (scratch.empty())
    {
        s_setupError = "cannot create a temporary directory";
        return false;
    }
    s_runDir = scratch / "run";
    const std::string command = "/usr/bin/python3 " + ShellQuoted(MAKE_PRESENTATION) + " " +
                                ShellQuoted(s_runDir.string()) + " " + ShellQuoted(MORV_STAGE_DIR) + " " +
                                ShellQuoted(SHADER_DIR) + " " + ShellQuoted(SYNCTRACK) + " >/dev/null";
    if (std::system(command.c_str()) != 0)
    {
        s_setupError = "make_presentation.py failed: " + command;
        return false;
    }
    return true;
}

morv::audio::IAudioStream *LoadSoundtrack(const std::string &name)
{
    morv::IFile *file = Engine::gFilesystem ? Engine::gFilesystem->Open(name) : nullptr;
    if (file == nullptr || Engine::gAudioDevice == nullptr)
    {
        delete file;
        return nullptr;
    }
    std::vector<char> bytes(static_cast<size_t>(file->Size()));
    const unsigned read = file->ReadAll(bytes.data(), static_cast<unsigned>(bytes.size()));
    delete file;
    return Engine::gAudioDevice->CreateStream(bytes.data(), static_cast<int>(read));
}

void BM_StartUpToFirstFrame(benchmark::State &state)
{
    if (!s_setupError.empty())
    {
        state.SkipWithError(s_setupError.c_str());
        return;
    }
    WorkingDirectory inRunDir(s_runDir);
    QuietStdout quiet;
    double engine = 0.0, context = 0.0, loading = 0.0, build = 0.0, frame = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        Engine::Initialize("gl44-glfw");
        const auto engineReady = std::chrono::steady_clock::now();
        Engine::CreateContext(1280, 720, false);
        if (Engine::gWindow == nullptr || Engine::gGraphicsDevice == nullptr)
        {
            Engine::Terminate();
            state.SkipWithError("no window with an OpenGL device (is there a display?)");
            return;
        }
        const auto contextReady = std::chrono::steady_clock::now();
        Presentation presentation;
        presentation.BeginLoading();
        const auto loadingShown = std::chrono::steady_clock::now();
        const morv::Configuration demo(Engine::gCache->LoadString("kelvane.demo"));
        std::unique_ptr<morv::audio::IAudioStream> stream(LoadSoundtrack(demo.Get("soundtrack").AsString()));
        presentation.Build(demo, stream.get());
        if (stream)
            stream->Play();
        const auto built = std::chrono::steady_clock::now();
        presentation.RenderFrame(stream.get());
        Engine::gWindow->Present();
        const auto presented = std::chrono::steady_clock::now();

        state.SetIterationTime(Seconds(presented - start).count());
        engine += Seconds(engineReady - start).count();
        context += Seconds(contextReady - engineReady).count();
        loading += Seconds(loadingShown - contextReady).count();
        build += Seconds(built - loadingShown).count();
        frame += Seconds(presented - built).count();

        presentation.ReleaseRenderer();
        stream.reset();
        Engine::Terminate();
        presentation.Release();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["total"] = (engine + context + loading + build + frame) / n;
    state.counters["engine"] = engine / n;
    state.counters["window_and_devices"] = context / n;
    state.counters["loading_picture"] = loading / n;
    state.counters["build"] = build / n;
    state.counters["first_frame"] = frame / n;
}
BENCHMARK(BM_StartUpToFirstFrame)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CaptureVideo720p(benchmark::State &state)
{
    if (!s_setupError.empty())
    {
        state.SkipWithError(s_setupError.c_str());
        return;
    }
    constexpr int kFps = 30;
    constexpr double kSeconds = 3.0;
    const int frames = static_cast<int>(kFps * kSeconds);
    const std::filesystem::path log = s_runDir / "capture.log";
    const std::string command = "cd " + ShellQuoted(s_runDir.string()) + " && " + ShellQuoted(KELVANE) +
                                " --capture bench.mp4 --overwrite --fps " + std::to_string(kFps) + " --to " +
                                std::to_string(kSeconds) + " --width 1280 --height 720 >/dev/null 2>" +
                                ShellQuoted(log.string());
    double loopFps = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const int status = std::system(command.c_str());
        const double seconds = Seconds(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        if (status != 0)
        {
            state.SkipWithError(("Kelvane capture failed; see " + log.string()).c_str());
            return;
        }
        // The player's last progress line gives the frame loop's own rate.
        std::ifstream in(log);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string last = "capture frame " + std::to_string(frames) + "/" + std::to_string(frames) + " (100%), ";
        const size_t found = text.rfind(last);
        if (found != std::string::npos)
            loopFps = std::strtod(text.c_str() + found + last.size(), nullptr);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frames"] = frames;
    state.counters["run_fps"] = benchmark::Counter(frames * n, benchmark::Counter::kIsRate);
    state.counters["loop_fps"] = loopFps;
}
BENCHMARK(BM_CaptureVideo720p)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RenderFrameOwnCode(benchmark::State &state)
{
    if (!s_setupError.empty())
    {
        state.SkipWithError(s_setupError.c_str());
        return;
    }
    WorkingDirectory inRunDir(s_runDir);
    QuietStdout quiet;
    EngineWithoutWindow engine;
    if (!engine.Ready())
    {
        state.SkipWithError("no platform plug-in in ./plugins");
        return;
    }
    {
        Presentation presentation;
        presentation.UseFixedStep(1.0f / 60.0f, 1);
        const morv::Configuration demo(Engine::gCache->LoadString("kelvane.demo"));
        CaptureStream clock(4.0f);
        clock.Play();
        presentation.Build(demo, &clock);

        // The whole presentation at 60 frames a second, over and over: every
        // scene, the trigger and its reversal, both fades.
        long frame = 0;
        for (auto _ : state)
        {
            clock.SetPosition(static_cast<float>(frame % 240) / 60.0f);
            presentation.RenderFrame(&clock);
            ++frame;
        }
        presentation.ReleaseRenderer();
        presentation.Release();
    }
}
BENCHMARK(BM_RenderFrameOwnCode)->Unit(benchmark::kMicrosecond);

void BM_PreRollSampleShow(benchmark::State &state)
{
    // The staged run directory holds the sample show and its compiled tracks.
    WorkingDirectory inRunDir(MORV_STAGE_DIR);
    QuietStdout quiet;
    EngineWithoutWindow engine;
    if (!engine.Ready() || !Engine::gFilesystem->Exists("kelvane.demo"))
    {
        state.SkipWithError("no staged sample show (build the target stage)");
        return;
    }
    {
        constexpr double kShowSeconds = 68.0;
        constexpr int kFps = 60;
        Presentation presentation;
        presentation.UseParticleSeed(1);
        const morv::Configuration demo(Engine::gCache->LoadString("kelvane.demo"));
        CaptureStream clock(static_cast<float>(kShowSeconds));
        presentation.Build(demo, &clock);
        // The first pre-roll reads the track files.
        presentation.PreRoll(1.0, kFps);
        for (auto _ : state)
            presentation.PreRoll(kShowSeconds, kFps);
        state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kShowSeconds * kFps));
        presentation.ReleaseRenderer();
        presentation.Release();
    }
}
BENCHMARK(BM_PreRollSampleShow)->Unit(benchmark::kMillisecond);

void BM_HudOwnCode(benchmark::State &state)
{
    morv::gpu::IGraphicsDevice *device = CreateNullDevice();
    {
        Hud hud(device, 1920, 1080);
        hud.SetState(HudState{1.0 / 60.0, true, 32.0, 48.0, {}});
        FrameStatus status;
        status.tempo = 120.0f;
        status.sceneIndex = 1;
        status.sceneName = "scene2";
        long frame = 0;
        for (auto _ : state)
        {
            status.time = static_cast<float>(frame % 4080) / 60.0f;
            status.row = status.time * 16.0f;
            hud.Draw(status);
            ++frame;
        }
    }
    delete device;
}
BENCHMARK(BM_HudOwnCode)->Unit(benchmark::kMicrosecond);

void BM_HudWithFindings(benchmark::State &state)
{
    // A broken show's findings as the player hands them to the overlay each
    // frame: one bad token of 3 MB (0), or 10^5 short bad lines (1).
    std::vector<std::string> findings;
    if (state.range(0) == 0)
        findings.push_back("data/kelvane.tracks:1: value \"" + std::string(3 << 20, 'x') + "\" is not a finite number");
    else
        for (int i = 0; i < 100000; ++i)
            findings.push_back("data/kelvane.tracks:" + std::to_string(i + 1) + ": value \"x\" is not a finite number");
    CapShownFindings(findings);
    morv::gpu::IGraphicsDevice *device = CreateNullDevice();
    {
        Hud hud(device, 1920, 1080);
        FrameStatus status;
        status.tempo = 120.0f;
        for (auto _ : state)
        {
            hud.SetState(HudState{1.0 / 60.0, true, -1.0, -1.0, findings});
            hud.Draw(status);
        }
    }
    delete device;
}
BENCHMARK(BM_HudWithFindings)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    MakeRunDirectory();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!s_runDir.empty())
        std::filesystem::remove_all(s_runDir.parent_path());
    return 0;
}
