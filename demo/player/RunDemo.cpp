#include "RunDemo.h"

#include "ClockStreams.h"
#include "Hud.h"
#include "LiveReload.h"
#include "Presentation.h"
#include "StopSignals.h"
#include "TrackSource.h"
#include "Transport.h"
#include "VideoEncoder.h"
#include "scene/DataText.h"

#include <chrono>
#include <cmath>
#include <iostream>
#include <memory>
#include <new>
#include <vector>

#include <morv/Audio.h>
#include <morv/Cache.h>
#include <morv/Configuration.h>
#include <morv/Engine.h>
#include <morv/Gpu.h>
#include <morv/Platform.h>

using namespace morv;

namespace
{

// The soundtrack as a stream, or null with one line saying why.
audio::IAudioStream *LoadSoundtrack(const std::string &name)
{
    if (name.empty())
    {
        std::cerr << "Kelvane: \"kelvane.demo\" names no soundtrack; playing on a silent clock\n";
        return nullptr;
    }
    if (!StaysInData(name, "soundtrack", "\"kelvane.demo\""))
        return nullptr;
    IFile *file = Engine::gFilesystem ? Engine::gFilesystem->Open(name) : nullptr;
    if (file == nullptr)
    {
        std::cerr << "Kelvane: soundtrack \"" << name << "\" not found in ./data; playing on a silent clock\n";
        return nullptr;
    }
    const long size = file->Size();
    // The audio device takes the file's bytes in one buffer of an int's size.
    const long kMaxSoundtrackBytes = 0x7fffffff;
    if (size > kMaxSoundtrackBytes)
    {
        std::cerr << "Kelvane: soundtrack \"" << name << "\" is " << size << " bytes, more than the "
                  << kMaxSoundtrackBytes << " (2 GiB) a soundtrack may have; compress it (Ogg Vorbis, FLAC); "
                  << "playing on a silent clock\n";
        delete file;
        return nullptr;
    }
    audio::IAudioStream *stream = nullptr;
    if (size > 0 && Engine::gAudioDevice != nullptr)
    {
        try
        {
            std::vector<char> bytes(static_cast<size_t>(size));
            const unsigned read = file->ReadAll(bytes.data(), static_cast<unsigned>(size));
            stream = Engine::gAudioDevice->CreateStream(bytes.data(), static_cast<int>(read));
        }
        catch (const std::bad_alloc &)
        {
            std::cerr << "Kelvane: soundtrack \"" << name << "\" (" << size
                      << " bytes) does not fit in memory; playing on a silent clock\n";
            delete file;
            return nullptr;
        }
    }
    delete file;
    if (stream != nullptr && stream->GetLength() <= 0.0f)
    {
        std::cerr << "Kelvane: soundtrack \"" << name << "\" cannot be played; playing on a silent clock\n";
        delete stream;
        stream = nullptr;
    }
    else if (stream == nullptr)
    {
        std::cerr << "Kelvane: soundtrack \"" << name << "\" cannot be played; playing on a silent clock\n";
    }
    return stream;
}

void Shutdown(Presentation &presentation, std::unique_ptr<audio::IAudioStream> &stream)
{
    presentation.ReleaseRenderer();
    // The stream's code lives in the platform plug-in, unloaded by Terminate.
    stream.reset();
    Engine::Terminate();
    presentation.Release();
}

void PlayLoop(Presentation &first, audio::IAudioStream *clock, const PlayerOptions &options,
              TrackSource *trackSource)
{
    Presentation *presentation = &first;
    IWindow *window = Engine::gWindow;
    IInputManager *input = Engine::gInputManager;
    TransportSettings settings;
    settings.tempo = presentation->Tempo();
    settings.author = options.author;
    settings.from = options.from;
    settings.to = options.to;
    settings.hud = options.hud;
    Transport transport(*clock, settings);
    Hud hud(Engine::gGraphicsDevice, options.width, options.height);
    presentation->SetOverlay(&hud);

    // A key held down through the loading counts as held, not as pressed now.
    if (input != nullptr)
    {
        input->Update();
        input->Update();
    }
    presentation->PreRoll(options.from, options.fps);
    transport.Start();
    auto last = std::chrono::steady_clock::now();
    double frameTime = 0.0;
    // In author mode and with --watch, edits of the run directory replace the
    // show while it plays, at the music's position.
    std::unique_ptr<LiveReload> reload;
    if (options.watch || options.author)
    {
        reload = std::make_unique<LiveReload>(trackSource, nullptr);
        if (!reload->Start())
            reload.reset();
    }
    const auto started = last;
    do
    {
        if (input != nullptr && input->IsKeyPressed(EKey::Escape))
            window->RequestClose();
        const Transport::Frame frame = transport.Update(input);
        if (frame.end || StopSignal() != 0)
            window->RequestClose();
        if (reload)
        {
            Presentation *next = reload->Update(
                presentation, clock, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
            if (next != presentation)
            {
                presentation = next;
                presentation->SetOverlay(&hud);
                // The new show in the state a run from 0 has at this time.
                presentation->PreRoll(transport.Position(), options.fps);
            }
        }
        if (frame.seeked)
            presentation->PreRoll(transport.Position(), options.fps);

        const auto now = std::chrono::steady_clock::now();
        const double step = std::chrono::duration<double>(now - last).count();
        last = now;
        frameTime = frameTime > 0.0 ? frameTime * 0.9 + step * 0.1 : step;
        hud.SetVisible(transport.HudVisible());
        hud.SetState(HudState{frameTime, transport.Paused(), transport.LoopBegin(), transport.LoopEnd()});
        if (transport.Paused())
            presentation->RedrawFrame(clock);
        else
            presentation->RenderFrame(clock);
        window->Present();
        if (input != nullptr)
            input->Update();
    } while (!window->ShouldClose());
    presentation->SetOverlay(nullptr);
}

bool CaptureLoop(Presentation &presentation, const PlayerOptions &options, const std::string &soundtrack,
                 float end)
{
    gpu::IGraphicsDevice *device = Engine::gGraphicsDevice;
    IWindow *window = Engine::gWindow;
    IInputManager *input = Engine::gInputManager;
    const unsigned width = static_cast<unsigned>(options.width);
    const unsigned height = static_cast<unsigned>(options.height);

    // Frames are drawn into a texture of the video's size and read back from it.
    gpu::ITexture *texture = device->CreateTexture();
    gpu::TextureDesc desc;
    desc.type = gpu::ETextureType::Texture2D;
    desc.width = width;
    desc.height = height;
    desc.levels = 1;
    desc.format = gpu::ETextureFormat::RGBA8;
    texture->Allocate(desc);
    gpu::ITextureImage *image = texture->GetImage(0, 0);
    gpu::IRenderTarget *target = device->CreateRenderTarget();
    target->Attach(gpu::kColorAttachment0, image);

    VideoEncoder::Settings settings;
    settings.output = options.capturePath;
    settings.width = options.width;
    settings.height = options.height;
    settings.fps = options.fps;
    settings.soundtrack = soundtrack;
    settings.soundtrackStart = options.from;
    VideoEncoder encoder;
    bool ok = encoder.Open(settings);

    CaptureStream clock(end);
    clock.Play();
    const long total = static_cast<long>(std::ceil((end - options.from) * options.fps - 1e-6));
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    gpu::ImageRegion region;
    region.format = gpu::ETextureFormat::RGBA8;
    region.width = width;
    region.height = height;
    region.depth = 1;

    const auto started = std::chrono::steady_clock::now();
    long frame = 0;
    for (; ok && frame < total; ++frame)
    {
        clock.SetPosition(static_cast<float>(options.from + static_cast<double>(frame) / options.fps));
        if ((input != nullptr && input->IsKeyPressed(EKey::Escape)) || window->ShouldClose() || StopSignal() != 0)
        {
            std::cerr << "\nKelvane: capture stopped after " << frame << " frames\n";
            break;
        }
        device->SetRenderTarget(target);
        presentation.RenderFrame(&clock);
        device->SetRenderTarget(nullptr);
        image->Download(region, static_cast<int>(pixels.size()), pixels.data());
        ok = encoder.WriteFrame(pixels.data());
        window->Present();
        if (input != nullptr)
            input->Update();

        if ((frame + 1) % 10 == 0 || frame + 1 == total)
        {
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            std::fprintf(stderr, "\rKelvane: capture frame %ld/%ld (%3.0f%%), %.1f fps ", frame + 1, total,
                         100.0 * static_cast<double>(frame + 1) / static_cast<double>(total),
                         seconds > 0.0 ? static_cast<double>(frame + 1) / seconds : 0.0);
        }
    }
    std::fprintf(stderr, "\n");
    ok = encoder.Close() && ok;
    delete target;
    delete texture;
    if (ok)
        std::cerr << "Kelvane: captured " << frame << " frames to \"" << options.capturePath << "\"\n";
    return ok;
}

} // namespace

int RunDemo(const PlayerOptions &options)
{
    CatchStopSignals();
    Engine::Initialize("gl44-glfw");
    if (Engine::gPlatform == nullptr)
    {
        Engine::Terminate();
        return 1;
    }
    Engine::CreateContext(static_cast<unsigned>(options.width), static_cast<unsigned>(options.height),
                          options.fullscreen);
    if (Engine::gWindow == nullptr || Engine::gGraphicsDevice == nullptr)
    {
        std::cerr << "Kelvane: no window with an OpenGL 4.4 device could be opened\n";
        Engine::Terminate();
        return 1;
    }

    const bool capture = !options.capturePath.empty();
    Presentation presentation;
    if (capture)
        presentation.UseFixedStep(1.0f / static_cast<float>(options.fps), 1);
    presentation.BeginLoading();

    const std::string demoText = Engine::gCache->LoadString("kelvane.demo");
    const std::string binary = DataTextProblem(demoText);
    const Configuration demo(binary.empty() ? demoText : std::string());
    std::unique_ptr<audio::IAudioStream> stream;
    if (demo.Count("") == 0)
    {
        if (binary.empty())
            std::cerr << "Kelvane: \"kelvane.demo\" is missing or empty in ./data; nothing to play\n";
        else
            std::cerr << "Kelvane: \"kelvane.demo\" " << binary << "; nothing to play\n";
        Shutdown(presentation, stream);
        return 1;
    }
    TypedValue soundtrackValue = demo.Get("soundtrack");
    const std::string soundtrack =
        soundtrackValue.GetType() == TypedValue::String ? soundtrackValue.AsString() : std::string();
    stream.reset(LoadSoundtrack(soundtrack));

    // Only now is the music's length known.
    const float length = stream ? stream->GetLength() : 0.0f;
    if (length > 0.0f && options.from > length)
    {
        std::cerr << "Kelvane: --from " << options.from << " lies beyond the end of the music (" << length
                  << " s)\nTry 'Kelvane --help' for more information.\n";
        Shutdown(presentation, stream);
        return 2;
    }

    float end = 0.0f;
    if (capture)
    {
        end = options.to >= 0.0 ? static_cast<float>(options.to) : (stream ? stream->GetLength() : 0.0f);
        if (end <= options.from)
        {
            std::cerr << "Kelvane: nothing to capture: the music is " << (stream ? stream->GetLength() : 0.0f)
                      << " s long (give --to for a presentation without music)\n";
            Shutdown(presentation, stream);
            return 1;
        }
    }

    SilentClockStream silentClock;
    audio::IAudioStream *clock = stream ? stream.get() : &silentClock;
    // Live work takes the tracks' text form that the demo description names.
    std::string tracksPath = options.tracksPath;
    TypedValue tracksValue = demo.Get("tracks");
    if (tracksPath.empty() && (options.watch || options.author) && tracksValue.GetType() == TypedValue::String &&
        !tracksValue.AsString().empty())
        tracksPath = "data/" + tracksValue.AsString();
    TrackSource trackSource;
    if (!tracksPath.empty())
    {
        trackSource.path = tracksPath;
        // A watched source may be mended while the show runs.
        if (!CompileTrackSourceLoudly(tracksPath, trackSource) && !options.watch && !options.author)
        {
            Shutdown(presentation, stream);
            return 1;
        }
        presentation.UseTrackSource(&trackSource);
    }
    // Build names bound tracks without keys among its other warnings.
    presentation.Build(demo, clock);

    int status = 0;
    if (capture)
    {
        std::unique_ptr<Hud> hud;
        if (options.hud)
        {
            hud = std::make_unique<Hud>(Engine::gGraphicsDevice, options.width, options.height);
            hud->SetState(HudState{1.0 / options.fps, false, -1.0, -1.0});
            presentation.SetOverlay(hud.get());
        }
        // Frames from a later start are those of a capture from 0.
        presentation.PreRoll(options.from, options.fps);
        status = CaptureLoop(presentation, options, stream ? "data/" + soundtrack : std::string(), end) ? 0 : 1;
        presentation.SetOverlay(nullptr);
    }
    else
        PlayLoop(presentation, clock, options, tracksPath.empty() ? nullptr : &trackSource);

    Shutdown(presentation, stream);
    return StopSignal() != 0 ? StopSignalExitStatus() : status;
}
