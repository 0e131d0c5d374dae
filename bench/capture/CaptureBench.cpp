// Video capture's speed on the sample presentation at 1280 x 720, 60 frames a
// second, measured side by side in one run:
// - render_fps: drawing into the capture's render target and presenting, no
//   read-back, no encoding;
// - encode_fps: ffmpeg encoding the same frames, held in memory, with the
//   capture's settings (H.264, soundtrack muxed);
// - limit_fps: 1 / (1 / render + 1 / encode), what a capture can reach when
//   both stages share the same cores (llvmpipe draws on them, ffmpeg encodes
//   on them);
// - capture_fps: Kelvane's capture loop (draw, read back, encode, overlapped);
// - export_s: the whole sample exported by a Kelvane process, start-up and
//   shutdown included (export_fps: its frames a second).
// A timing program: prints "figure NAME VALUE UNIT" lines for bench/run.
// Needs an X display (source tools/xvfb.sh; ensure_display).
//
//   bench_capture [--frames N] [--from SECONDS] [--no-export]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <morv/Cache.h>
#include <morv/Configuration.h>
#include <morv/Engine.h>
#include <morv/Gpu.h>
#include <morv/Platform.h>

#include "BenchSupport.h"
#include "CaptureLoop.h"
#include "ClockStreams.h"
#include "Presentation.h"
#include "VideoEncoder.h"

using namespace kelvane;

namespace
{

using morv::Engine;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFps = 60;

double Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A presentation built as a capture builds it, on a clock set frame by frame.
struct Show
{
    explicit Show(const morv::Configuration &demo) : clock(1e6f)
    {
        presentation.UseFixedStep(1.0f / kFps, 1);
        presentation.Build(demo, &clock);
        clock.Play();
    }
    ~Show() { presentation.ReleaseRenderer(); }
    void Draw(long frame, morv::gpu::IRenderTarget *target)
    {
        clock.SetPosition(static_cast<float>(static_cast<double>(frame) / kFps));
        Engine::gGraphicsDevice->SetRenderTarget(target);
        presentation.RenderFrame(&clock);
        Engine::gGraphicsDevice->SetRenderTarget(nullptr);
    }
    CaptureStream clock;
    Presentation presentation;
};

struct Target
{
    Target()
    {
        morv::gpu::IGraphicsDevice *device = Engine::gGraphicsDevice;
        texture = device->CreateTexture();
        morv::gpu::TextureDesc desc;
        desc.type = morv::gpu::ETextureType::Texture2D;
        desc.width = kWidth;
        desc.height = kHeight;
        texture->Allocate(desc);
        image = texture->GetImage(0, 0);
        target = device->CreateRenderTarget();
        target->Attach(morv::gpu::kColorAttachment0, image);
        region.width = kWidth;
        region.height = kHeight;
        region.depth = 1;
    }
    ~Target()
    {
        delete target;
        delete texture;
    }
    void Read(std::vector<uint8_t> &pixels) { image->Download(region, static_cast<int>(pixels.size()), pixels.data()); }
    morv::gpu::ITexture *texture;
    morv::gpu::ITextureImage *image;
    morv::gpu::IRenderTarget *target;
    morv::gpu::ImageRegion region;
};

void Figure(const char *name, double value, const char *unit)
{
    std::printf("figure %s %.3f %s\n", name, value, unit);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    long frames = 120;
    double from = 20.0;
    bool exportSample = true;
    for (int i = 1; i < argc; ++i)
    {
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc)
            frames = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--from") && i + 1 < argc)
            from = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--no-export"))
            exportSample = false;
    }
    const std::filesystem::path scratch = MakeTemporaryDirectory("morv-capture-bench");
    if (scratch.empty())
    {
        std::cerr << "bench_capture: cannot create a temporary directory\n";
        return 1;
    }
    if (chdir(MORV_STAGE_DIR) != 0)
    {
        std::cerr << "bench_capture: no run directory " << MORV_STAGE_DIR << "\n";
        return 1;
    }

    double render = 0.0, encode = 0.0, capture = 0.0;
    {
        QuietStdout quiet;
        morv::StartResult started = Engine::Initialize("gl44-glfw");
        if (started)
            started = Engine::CreateContext(kWidth, kHeight, false, false);
        if (!started)
        {
            std::cerr << "bench_capture: no window with an OpenGL device (" << started.component << ": "
                      << started.message << ")\n";
            return 1;
        }
        const morv::Configuration demo(Engine::gCache->LoadString("kelvane.demo"));
        const std::string soundtrack = "data/" + demo.Get("soundtrack").AsString();
        const long first = static_cast<long>(from * kFps);
        const size_t frameBytes = size_t(kWidth) * kHeight * 4;
        {
            Target target;
            std::vector<uint8_t> last(frameBytes);
            // Render only: the last read waits for the drawing to finish.
            {
                Show show(demo);
                const auto start = Clock::now();
                for (long f = first; f < first + frames; ++f)
                {
                    show.Draw(f, target.target);
                    Engine::gWindow->Present();
                }
                target.Read(last);
                render = frames / Since(start);
            }
            // The same frames in memory, then encoded alone.
            std::vector<std::vector<uint8_t>> pictures;
            {
                Show show(demo);
                for (long f = first; f < first + frames; ++f)
                {
                    show.Draw(f, target.target);
                    pictures.emplace_back(frameBytes);
                    target.Read(pictures.back());
                }
            }
            VideoEncoder::Settings settings;
            settings.output = (scratch / "encode.mp4").string();
            settings.width = kWidth;
            settings.height = kHeight;
            settings.fps = kFps;
            settings.soundtrack = soundtrack;
            settings.soundtrackStart = static_cast<double>(first) / kFps;
            VideoEncoder encoder;
            const auto start = Clock::now();
            bool ok = encoder.Open(settings);
            for (const std::vector<uint8_t> &picture : pictures)
                ok = ok && encoder.WriteFrame(picture.data());
            ok = encoder.Close() && ok;
            encode = frames / Since(start);
            if (!ok)
                return 1;
        }
        // The capture loop as Kelvane runs it.
        {
            Show show(demo);
            CapturePlan plan;
            plan.output = (scratch / "capture.mp4").string();
            plan.width = kWidth;
            plan.height = kHeight;
            plan.fps = kFps;
            plan.firstFrame = first;
            plan.endFrame = first + frames;
            plan.soundtrack = soundtrack;
            const auto start = Clock::now();
            if (RunCapture(show.presentation, plan) != 0)
                return 1;
            capture = frames / Since(start);
        }
        Engine::Terminate();
    }
    Figure("render_fps", render, "fps");
    Figure("encode_fps", encode, "fps");
    Figure("limit_fps", 1.0 / (1.0 / render + 1.0 / encode), "fps");
    Figure("capture_fps", capture, "fps");

    if (exportSample)
    {
        const std::string command = "./Kelvane --capture '" + (scratch / "export.mp4").string() +
                                    "' --width 1280 --height 720 --fps 60 >/dev/null 2>'" +
                                    (scratch / "export.log").string() + "'";
        const auto start = Clock::now();
        const int status = std::system(command.c_str());
        const double seconds = Since(start);
        if (status != 0)
        {
            std::cerr << "bench_capture: the sample's export failed (" << command << ")\n";
            return 1;
        }
        Figure("export_s", seconds, "s");
    }
    std::filesystem::remove_all(scratch);
    return 0;
}
