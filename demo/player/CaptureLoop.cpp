/*
 * Runs one offline capture. Each frame of the plan is rendered through the presentation into an
 * off-screen RGBA texture, read back into a buffer taken from a FrameWriter, and handed back to it
 * with its frame number. The writer then feeds the VideoEncoder and writes the stills that are
 * due. Before each frame the clock is set to frame / fps instead of following real time. After the
 * loop the writer is finished, the encoder is closed, and the outcome is logged with the process
 * status returned.
 */
#include "CaptureLoop.h"
#include "StopSignals.h"

#include "CaptureProgress.h"
#include "ClockStreams.h"
#include "FrameWriter.h"
#include "GpuHelpers.h"
#include "PlayerLog.h"
#include "Presentation.h"
#include "VideoEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <unistd.h>

#include <morv/Engine.h>
#include <morv/Gpu.h>
#include <morv/Platform.h>

using namespace morv;

namespace kelvane
{

namespace
{

// Frames in flight between drawing and ffmpeg: enough to keep both busy,
// few enough that a huge frame size stays within a few hundred megabytes.
size_t BufferCount(size_t frameBytes)
{
    const size_t budget = size_t(256) << 20;
    // A 256 MiB budget divided by the frame's size and clamped to 2..4 buffers: 1920x1080
    // (8,294,400 bytes) gets 4, and 7680x4320 (132,710,400 bytes) gets 2.
    return std::clamp<size_t>(budget / std::max<size_t>(frameBytes, 1), 2, 4);
}

// The picture is drawn into a texture of the capture's size and read back from it.
class CaptureTarget
{
public:
    CaptureTarget(gpu::IGraphicsDevice *device, unsigned width, unsigned height)
    {
        texture_.reset(device->CreateTexture());
        gpu::TextureDesc desc;
        desc.type = gpu::ETextureType::Texture2D;
        desc.width = width;
        desc.height = height;
        desc.levels = 1;
        // Four bytes a pixel, the same layout that frameBytes assumes in RunCapture.
        desc.format = gpu::ETextureFormat::RGBA8;
        texture_->Allocate(desc);
        image_ = texture_->GetImage(0, 0);
        target_.reset(device->CreateRenderTarget());
        target_->Attach(gpu::kColorAttachment0, image_);
        region_.format = gpu::ETextureFormat::RGBA8;
        region_.width = width;
        region_.height = height;
        region_.depth = 1;
    }
    gpu::IRenderTarget *Target() const { return target_.get(); }
    void Read(uint8_t *pixels, size_t size) { image_->Download(region_, static_cast<int>(size), pixels); }

private:
    GpuPtr<gpu::ITexture> texture_;
    // Owned by the texture.
    gpu::ITextureImage *image_ = nullptr;
    // Declared after texture_, so it is destroyed first, while the image attached to it still
    // exists.
    GpuPtr<gpu::IRenderTarget> target_;
    gpu::ImageRegion region_;
};

} // namespace

int RunCapture(Presentation &presentation, const CapturePlan &plan)
{
    gpu::IGraphicsDevice *device = Engine::gGraphicsDevice;
    IWindow *window = Engine::gWindow;
    IInputManager *input = Engine::gInputManager;
    // Width × height × 4 is computed in size_t, so large sizes do not overflow int.
    const size_t frameBytes = static_cast<size_t>(plan.width) * static_cast<size_t>(plan.height) * 4;

    VideoEncoder::Settings settings;
    settings.output = plan.output;
    settings.format = plan.format;
    settings.width = plan.width;
    settings.height = plan.height;
    settings.fps = plan.fps;
    settings.soundtrack = plan.soundtrack;
    // Sound starts at the first frame's time: frame 300 at 60 fps starts it at 5 s.
    settings.soundtrackStart = static_cast<double>(plan.firstFrame) / plan.fps;
    std::map<long, VideoEncoder::Settings> stills;
    for (const auto &still : plan.stills)
    {
        VideoEncoder::Settings stillSettings = settings;
        stillSettings.output = still.second;
        stillSettings.still = true;
        stillSettings.soundtrack.clear();
        // Each still gets a copy of the video settings with its own file, the still flag and no
        // soundtrack. When two stills share a frame number, only the later file is kept.
        stills[still.first] = stillSettings;
    }

    VideoEncoder video;
    // With no output, only stills are written and no encoder is opened. If opening fails, the
    // function returns before any GPU resource is made.
    if (!plan.output.empty() && !video.Open(settings))
        return 1;

    CaptureTarget target(device, static_cast<unsigned>(plan.width), static_cast<unsigned>(plan.height));
    FrameWriter writer(frameBytes, BufferCount(frameBytes));
    writer.Start(plan.output.empty() ? nullptr : &video, std::move(stills));

    // The clock's length is the end frame's time, not the range's length, because positions are
    // absolute.
    CaptureStream clock(static_cast<float>(static_cast<double>(plan.endFrame) / plan.fps));
    clock.Play();
    const long total = plan.endFrame - plan.firstFrame;
    CaptureProgress progress(total, isatty(STDERR_FILENO) == 1, morv::log::Quiet() ? nullptr : stderr);
    long done = 0;
    bool stopped = false;
    for (long frame = plan.firstFrame; frame < plan.endFrame; ++frame)
    {
        // Stop requests are checked before each frame, so a frame that has begun is always
        // submitted.
        if ((input != nullptr && input->IsKeyPressed(EKey::Escape)) || window->ShouldClose() || StopSignal() != 0)
        {
            stopped = true;
            break;
        }
        // The time depends only on the frame number, so frame 120 at 60 fps shows 2 s in any
        // capture that contains it.
        clock.SetPosition(static_cast<float>(static_cast<double>(frame) / plan.fps));
        device->SetRenderTarget(target.Target());
        presentation.RenderFrame(&clock);
        // The default target is restored before the read-back and Present.
        device->SetRenderTarget(nullptr);
        uint8_t *pixels = writer.Acquire();
        // A null buffer ends the loop without marking it stopped, so the result then rests on
        // writer.Finish.
        if (pixels == nullptr)
            break;
        target.Read(pixels, frameBytes);
        writer.Submit(pixels, frame);
        ++done;
        // Keeps the window answering (closing it, Escape).
        window->Present();
        if (input != nullptr)
            input->Update();
        progress.Update(done);
    }
    // The writer is drained before the encoder is closed. Close is evaluated ahead of the &&, so
    // it runs even when the writer failed, and it is told whether the capture is whole.
    bool ok = writer.Finish();
    progress.Finish(done);
    const bool whole = !stopped && ok;
    if (!plan.output.empty())
        ok = video.Close(whole) && ok;

    if (!whole || !ok)
    {
        // What the output's name holds now: the frames so far, or what was there before.
        std::string held;
        // The encoder's own count of frames in the file when it has one, otherwise the number of
        // frames submitted.
        const long frames = video.FramesInFile() >= 0 ? video.FramesInFile() : done;
        if (plan.output.empty())
            held = "the stills due so far are written";
        else if (video.Kept() && frames > 0)
            held = "\"" + plan.output + "\" holds " +
                   (stopped && ok ? std::string("those") : "the " + std::to_string(frames) + " frames ffmpeg wrote");
        else if (video.OutputExisted())
            held = "\"" + plan.output + "\" is left as it was (an unfinished capture does not replace it)";
        else
            held = "nothing is written";
        if (stopped)
            Log(morv::Severity::Warning) << "capture stopped "
                                         << (done == 0 ? std::string("before its first frame")
                                                       : "after " + std::to_string(done) + " of " +
                                                             std::to_string(total) + " frames")
                                         << "; " << held;
        else
            Log(morv::Severity::Error) << "capture failed after " << done << " of " << total << " frames; " << held;
        return 1;
    }
    if (plan.output.empty())
    {
        // Where they went: the names, the first few of a long list.
        std::string names;
        for (size_t i = 0; i < plan.stills.size() && i < 4; ++i)
            names += (i == 0 ? ": " : ", ") + plan.stills[i].second;
        if (plan.stills.size() > 4)
            names += ", ...";
        Log(morv::Severity::Info) << "wrote " << plan.stills.size() << " still" << (plan.stills.size() == 1 ? "" : "s")
                                  << names;
    }
    else
    {
        char rate[32];
        // The rate is measured up to now, so it covers the whole run including the encoder's
        // close.
        std::snprintf(rate, sizeof(rate), "%.1f", progress.Rate(done));
        Log(morv::Severity::Info) << "captured " << done << (done == 1 ? " frame" : " frames") << " to \""
                                  << plan.output << "\" (" << rate << " fps)";
    }
    return 0;
}

} // namespace kelvane
