#include "RunDemo.h"

#include "AuthorMarker.h"
#include "CaptureLoop.h"
#include "CaptureSetup.h"
#include "ClockStreams.h"
#include "CompiledTracks.h"
#include "EditorLink.h"
#include "EditorServer.h"
#include "FindingsLog.h"
#include "Hud.h"
#include "LiveReload.h"
#include "SoundtrackLevels.h"
#include "OpenInBrowser.h"
#include "PlayerLog.h"
#include "ScopedEnvironment.h"
#include "ShowFiles.h"
#include "Presentation.h"
#include "StopSignals.h"
#include "TrackSource.h"
#include "Transport.h"
#include "scene/DataText.h"
#include "scene/TextureShelf.h"
#include "sync/Timeline.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <vector>

#include <morv/Audio.h>
#include <morv/Cache.h>
#include <morv/Configuration.h>
#include <morv/Engine.h>
#include <morv/FileAccess.h>
#include <morv/Gpu.h>
#include <morv/Log.h>
#include <morv/Platform.h>

using namespace morv;

namespace kelvane
{

namespace
{

// Particles start from the same seed live and captured, so that a live
// picture can be the captured one.
constexpr uint32_t kParticleSeed = 1;

// The soundtrack as a stream, or null with one line saying why. keep: the
// file's bytes are kept there when given (for the key editor's waveform).
audio::IAudioStream *LoadSoundtrack(const std::string &name, std::vector<char> *keep)
{
    if (name.empty())
    {
        Log(morv::Severity::Warning) << "\"kelvane.demo\" names no soundtrack; playing on a silent clock";
        return nullptr;
    }
    if (!StaysInData(name, "soundtrack", "\"kelvane.demo\""))
        return nullptr;
    IFile *file = Engine::gFilesystem ? Engine::gFilesystem->Open(name) : nullptr;
    if (file == nullptr)
    {
        Log(morv::Severity::Warning) << "soundtrack \"" << name << "\" not found in ./data; playing on a silent clock";
        return nullptr;
    }
    const long size = file->Size();
    // The audio device takes the file's bytes in one buffer of an int's size.
    const long kMaxSoundtrackBytes = 0x7fffffff;
    if (size > kMaxSoundtrackBytes)
    {
        Log(morv::Severity::Warning) << "soundtrack \"" << name << "\" is " << size << " bytes, more than the "
                                     << kMaxSoundtrackBytes
                                     << " (2 GiB) a soundtrack may have; compress it (Ogg Vorbis, FLAC); "
                                     << "playing on a silent clock";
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
            if (keep != nullptr)
            {
                bytes.resize(read);
                keep->swap(bytes);
            }
        }
        catch (const std::bad_alloc &)
        {
            Log(morv::Severity::Warning) << "soundtrack \"" << name << "\" (" << size
                                         << " bytes) does not fit in memory; playing on a silent clock";
            delete file;
            return nullptr;
        }
    }
    delete file;
    if (stream != nullptr && stream->GetLength() <= 0.0f)
    {
        Log(morv::Severity::Warning) << "soundtrack \"" << name << "\" cannot be played; playing on a silent clock";
        delete stream;
        stream = nullptr;
    }
    else if (stream == nullptr)
    {
        Log(morv::Severity::Warning) << "soundtrack \"" << name << "\" cannot be played; playing on a silent clock";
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

// A stop signal (Ctrl+C, kill) while the show loads ends the run at once,
// said in one line, instead of after the loading.
bool StoppedWhileLoading(Presentation &presentation, std::unique_ptr<audio::IAudioStream> &stream)
{
    if (StopSignal() == 0)
        return false;
    Log(morv::Severity::Warning) << "stopped by signal " << StopSignal() << " while loading; nothing is played";
    Shutdown(presentation, stream);
    return true;
}

// Live reload for a run that watches its directory; null, said why, when it
// cannot. findings: what building the show in use logged.
std::unique_ptr<LiveReload> StartLiveReload(TrackSource &trackSource, TextureShelf &textures,
                                            const std::vector<std::string> &findings, const PlayerOptions &options)
{
    // The textures of images that did not change are taken over, not uploaded again.
    const int width = options.width;
    const int height = options.height;
    auto reload = std::make_unique<LiveReload>(trackSource.path.empty() ? nullptr : &trackSource,
                                               [&textures, width, height](Presentation &next) {
                                                   next.UseTextureShelf(&textures);
                                                   next.UseParticleSeed(kParticleSeed);
                                                   next.UseFrameSize(width, height);
                                               });
    if (!reload->Start(findings))
        reload.reset();
    return reload;
}

// The key editor's side of a run: its server and what it hears from the frame loop.
struct EditorSession
{
    EditorLink link;
    // Measured from the soundtrack's bytes in the background, for the waveform.
    SoundtrackLevels levels;
    std::vector<char> soundtrack;
    std::unique_ptr<EditorServer> server;
};

// Starts the editor's server and says where it is; false, said why, when it cannot listen.
bool StartEditor(EditorSession &editor, const PlayerOptions &options, const std::string &tracksPath)
{
    // A request wakes a paused window that sleeps with nothing to draw.
    editor.link.SetWake([] {
        if (Engine::gWindow != nullptr)
            Engine::gWindow->Wake();
    });
    editor.server = std::make_unique<EditorServer>(editor.link, tracksPath, EditorServer::NewToken());
    if (!editor.soundtrack.empty() && Engine::gAudioDevice != nullptr)
    {
        editor.levels.Start(*Engine::gAudioDevice, std::move(editor.soundtrack));
        editor.server->UseLevels(&editor.levels);
    }
    std::string error;
    if (!editor.server->Start(options.editorPort, error))
    {
        Log(morv::Severity::Error) << "the key editor cannot start: " << error;
        editor.server.reset();
        return false;
    }
    Log(morv::Severity::Info) << "key editor at " << editor.server->Address()
                              << (tracksPath.empty() ? " (it offers to create the tracks' text first)"
                                                     : " (it edits " + tracksPath + ")");
    if (!OpenInBrowser(editor.server->Address(), error, [](const std::string &why) {
            Log(morv::Severity::Info) << why << "; open the key editor's address in a browser";
        }))
        Log(morv::Severity::Info) << "the browser is not opened (" << error << "); open the address in one";
    return true;
}

// What the editor sees of the show: where the music is, every frame, and
// what the show binds and found (the overlay's lines), when that changes.
void PublishToEditor(EditorSession &editor, const Transport &transport, const Presentation &presentation,
                     audio::IAudioStream *clock, const std::vector<std::string> &findings)
{
    editor.link.PublishPosition(transport.Position(), !transport.Paused());
    const Timeline *timeline = presentation.GetTimeline();
    editor.link.PublishShow(presentation.Tempo(), clock->GetLength(),
                            timeline ? timeline->BoundNames() : std::vector<std::string>(), findings);
}

// authorTracks: the tracks' text form that author mode takes up when the A
// key turns it on in a run that uses the track files ("data/NAME"; empty:
// none). findings: what building the first show logged.
void PlayLoop(Presentation &first, audio::IAudioStream *clock, const PlayerOptions &options, TrackSource &trackSource,
              const std::string &authorTracks, TextureShelf &textures, const std::vector<std::string> &findings,
              EditorSession *editor)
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
    // In author mode the picture is the capture's frame at the music's position.
    presentation->SetLockstep(transport.Author() ? options.fps : 0);
    presentation->PreRoll(options.from, options.fps);
    transport.Start();
    auto last = std::chrono::steady_clock::now();
    double frameTime = 0.0;
    // In author mode and with --watch, edits of the run directory replace the
    // show while it plays, at the music's position.
    std::unique_ptr<LiveReload> reload;
    // Captures started beside an author's window keep their own out of sight.
    std::unique_ptr<AuthorMarker> marker;
    if (transport.Author())
        marker = std::make_unique<AuthorMarker>();
    bool watching = options.watch || options.author;
    if (watching)
        reload = StartLiveReload(trackSource, textures, findings, options);
    // What the window shows: drawn again only when something changed.
    const Presentation *drawn = nullptr;
    std::vector<std::string> drawnErrors;
    int redraws = 2;
    bool exposed = false;
    const auto started = last;
    do
    {
        if (input != nullptr && input->IsKeyPressed(EKey::Escape))
            window->RequestClose();
        Transport::Frame frame = transport.Update(input);
        if (frame.end || StopSignal() != 0)
            window->RequestClose();
        const double runTime = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        bool acted = false;
        if (editor)
        {
            EditorRequests requests = editor->link.Take();
            acted = requests.seek || requests.playing || requests.tracksText;
            if (requests.seek)
                transport.SeekTo(*requests.seek, frame);
            if (requests.playing)
                transport.SetPlaying(*requests.playing, frame);
            if (requests.tracksText && reload)
            {
                // The text the editor has just written from the track files: the show's tracks from now on.
                trackSource.path = *requests.tracksText;
                reload->UseTrackSource(&trackSource);
                reload->Touch(trackSource.path, runTime);
            }
        }
        if (transport.Author() && !marker)
            marker = std::make_unique<AuthorMarker>();
        if (!watching && transport.Author())
        {
            // Author mode turned on with A: edits show from now on, those of the tracks' text too.
            watching = true;
            const bool takeText = trackSource.path.empty() && !authorTracks.empty();
            if (takeText)
                trackSource.path = authorTracks;
            reload = StartLiveReload(trackSource, textures, findings, options);
            if (reload)
            {
                LogLine(Severity::Info, "Kelvane")
                    << "author mode: edits of the run directory show while the music plays"
                    << (takeText ? "; the tracks come from " + authorTracks : std::string());
                // The text as it stands now, also when it was edited before A.
                if (!trackSource.path.empty())
                    reload->Touch(trackSource.path, runTime);
            }
        }
        if (reload)
        {
            Presentation *next = reload->Update(presentation, clock, runTime);
            if (next != presentation)
            {
                presentation = next;
                presentation->SetOverlay(&hud);
                transport.SetTempo(presentation->Tempo());
                // The new show in the state a run from 0 has at this time;
                // its triggers that have passed were logged by the old one.
                presentation->SetLockstep(transport.Author() ? options.fps : 0);
                presentation->PreRoll(transport.Position(), options.fps, false);
            }
        }
        if (presentation->Lockstep() != (transport.Author() ? options.fps : 0))
        {
            // Author mode turned on or off (A): the show steps as a capture does, or in real time again.
            presentation->SetLockstep(transport.Author() ? options.fps : 0);
            presentation->PreRoll(transport.Position(), options.fps, false);
        }
        if (frame.seeked)
            presentation->PreRoll(transport.Position(), options.fps);

        // A paused show with nothing new to draw sleeps until something
        // happens (a key, an expose, the editor, a change on disk) instead of
        // drawing the same picture again.
        const std::vector<std::string> &errors = reload ? reload->Errors() : findings;
        if (!transport.Paused() || frame.pressed || frame.seeked || acted || presentation != drawn ||
            errors != drawnErrors || exposed)
            redraws = 2; // both buffers
        if (transport.Paused() && redraws == 0)
        {
            if (editor)
                PublishToEditor(*editor, transport, *presentation, clock, errors);
            // A burst of changes on disk is looked at again when it may be over.
            exposed = window->WaitForEvents(reload && reload->Pending() ? 0.01 : 0.05);
            if (input != nullptr)
                input->Update();
            last = std::chrono::steady_clock::now();
            continue;
        }
        drawn = presentation;
        drawnErrors = errors;
        exposed = false;
        redraws = redraws > 0 ? redraws - 1 : 0;

        const auto now = std::chrono::steady_clock::now();
        const double step = std::chrono::duration<double>(now - last).count();
        last = now;
        frameTime = frameTime > 0.0 ? frameTime * 0.9 + step * 0.1 : step;
        hud.SetVisible(transport.HudVisible());
        HudState state{frameTime, transport.Paused(), transport.LoopBegin(), transport.LoopEnd(), errors};
        hud.SetState(state);
        if (transport.Paused())
            presentation->RedrawFrame(clock);
        else
            presentation->RenderFrame(clock);
        window->Present();
        if (editor)
            PublishToEditor(*editor, transport, *presentation, clock, errors);
        if (input != nullptr)
            input->Update();
    } while (!window->ShouldClose());
    presentation->SetOverlay(nullptr);
}

// The shaders of the show (the player's and its entities' own) that were loaded but do not compile.
std::vector<std::string> UncompiledShaders(const Configuration &demo)
{
    std::vector<std::string> broken;
    for (const std::string &name : ShowShaderNames(demo))
    {
        if (Engine::gCache == nullptr || !Engine::gCache->Has(name))
            continue;
        gpu::IShader *shader = Engine::gCache->Get<gpu::IShader>(name);
        if (shader != nullptr && !shader->IsCompiled())
            broken.push_back(name);
    }
    return broken;
}

// The capture asked for on the command line.
CaptureRequest CaptureRequestFrom(const PlayerOptions &options)
{
    CaptureRequest request;
    request.output = options.capturePath;
    request.width = options.width;
    request.height = options.height;
    request.fps = options.fps;
    request.from = options.from;
    request.to = options.to;
    request.codec = options.codec;
    request.quality = options.quality;
    request.stills = options.stills;
    request.overwrite = options.overwrite;
    request.chunk = options.chunk;
    request.chunks = options.chunks;
    request.join = options.join;
    return request;
}

// The soundtrack's name from the demo description; empty when it names none.
std::string SoundtrackName(const Configuration &demo)
{
    TypedValue value = demo.Get("soundtrack");
    return value.GetType() == TypedValue::String ? value.AsString() : std::string();
}

// The soundtrack a join muxes, found as a capture finds it ("data/NAME"; empty
// for none); false, said why, when kelvane.demo cannot be read.
bool JoinSoundtrack(std::string &path)
{
    std::string text, problem;
    if (!morv::ReadFileBelow("data", "kelvane.demo", text, morv::kMaxDataFileBytes, problem) &&
        problem != std::strerror(ENOENT))
    {
        Log(morv::Severity::Error) << "data/kelvane.demo " << problem << "; nothing is joined";
        return false;
    }
    const Configuration demo(DataTextProblem(text).empty() ? text : std::string());
    const std::string name = SoundtrackName(demo);
    if (name.empty() || !StaysInData(name, "soundtrack", "\"kelvane.demo\""))
        return true;
    // ffmpeg would wait on a FIFO for ever.
    const std::string kind = morv::NonRegularKind("data/" + name);
    if (!kind.empty())
    {
        Log(morv::Severity::Warning) << "soundtrack \"" << name << "\" is " << kind
                                     << ", not a regular file; the joined video has no sound";
        return true;
    }
    path = "data/" + name;
    return true;
}

} // namespace

int RunDemo(const PlayerOptions &options)
{
    CatchStopSignals();
    const CaptureRequest request = CaptureRequestFrom(options);
    const bool capture = !request.output.empty() || !request.stills.empty();
    CaptureFormat format;
    if (capture && !CheckCaptureRequest(request, format))
        return 1;

    if (!request.join.empty())
    {
        // Joining chunks needs the soundtrack only: no engine, no display.
        std::string soundtrack;
        if (!JoinSoundtrack(soundtrack))
            return 1;
        return JoinCapture(request, format, soundtrack, [] { return StopSignal() != 0; });
    }

    Engine::Initialize("gl44-glfw", options.pluginDirectories);
    if (Engine::gPlatform == nullptr)
    {
        Engine::Terminate();
        return 1;
    }
    // A capture plays nothing: its soundtrack gives the length and is muxed by ffmpeg.
    {
        // Beside an author's window it renders unseen, leaving the keys to the author.
        std::unique_ptr<ScopedEnvironment> hidden;
        if (capture && AuthorWindowOpen())
        {
            hidden = std::make_unique<ScopedEnvironment>("MORV_HIDDEN_WINDOW", "1");
            Log(morv::Severity::Info) << "an author's window shows this run directory: the capture renders in a "
                                         "window that is never shown";
        }
        Engine::CreateContext(static_cast<unsigned>(options.width), static_cast<unsigned>(options.height),
                              options.fullscreen, !capture);
    }
    if (Engine::gWindow == nullptr || Engine::gGraphicsDevice == nullptr)
    {
        Log(morv::Severity::Error) << "no window with an OpenGL 4.4 device could be opened";
        Engine::Terminate();
        return 1;
    }

    // Before the show, whose textures it holds until the show's renderer goes.
    TextureShelf textures;
    Presentation presentation;
    presentation.UseTextureShelf(&textures);
    presentation.UseFrameSize(options.width, options.height);
    if (capture)
        presentation.UseFixedStep(1.0f / static_cast<float>(options.fps), kParticleSeed);
    else
        presentation.UseParticleSeed(kParticleSeed);
    // What loading and building the show logs is what the author's overlay
    // and the key editor show until a reload finds anew.
    auto heard = capture ? nullptr : std::make_unique<FindingsLog>();
    presentation.BeginLoading();

    const std::string demoText = Engine::gCache->LoadString("kelvane.demo");
    const std::string binary = DataTextProblem(demoText);
    const Configuration demo(binary.empty() ? demoText : std::string());
    std::unique_ptr<audio::IAudioStream> stream;
    if (demo.Count("") == 0)
    {
        if (binary.empty())
            Log(morv::Severity::Error) << "\"kelvane.demo\" is missing or empty in ./data; nothing to play";
        else
            Log(morv::Severity::Error) << "\"kelvane.demo\" " << binary << "; nothing to play";
        Shutdown(presentation, stream);
        return 1;
    }
    const std::string soundtrack = SoundtrackName(demo);
    std::unique_ptr<EditorSession> editor;
    if (options.editor)
        editor = std::make_unique<EditorSession>();
    stream.reset(LoadSoundtrack(soundtrack, editor ? &editor->soundtrack : nullptr));
    if (StoppedWhileLoading(presentation, stream))
        return StopSignalExitStatus();

    // Only now is the music's length known.
    const float length = stream ? stream->GetLength() : 0.0f;
    // A wrong command line, captured or not: a capture from the very end would have nothing to write.
    if (length > 0.0f && (capture ? options.from >= length : options.from > length))
    {
        std::cerr << "Kelvane: --from " << options.from << " lies beyond the end of the music (" << length
                  << " s)\nTry 'Kelvane --help' for more information.\n";
        Shutdown(presentation, stream);
        return 2;
    }

    CapturePlan plan;
    if (capture && !PlanCapture(request, format, length, stream ? "data/" + soundtrack : std::string(), plan))
    {
        Shutdown(presentation, stream);
        return 1;
    }

    SilentClockStream silentClock;
    audio::IAudioStream *clock = stream ? stream.get() : &silentClock;
    // Every mode plays the tracks' text that the demo description names; a
    // run that watches may see a missing one appear.
    const bool watching = options.watch || options.author;
    const std::string tracksPath = ChooseTrackText(options.tracksPath, demo, watching);
    const std::string namedTracks = TrackTextOfDemo(demo);
    // Author mode takes up the named text only where a run would read it: inside data/.
    const std::string authorTracks = namedTracks.empty() || !morv::PathOutsideRoot("data", namedTracks).empty()
                                         ? std::string()
                                         : "data/" + namedTracks;
    TrackSource trackSource;
    if (!tracksPath.empty())
    {
        trackSource.path = tracksPath;
        // A watched source may be mended while the show runs; until then the track files play.
        if (CompileTrackSourceLoudly(tracksPath, trackSource))
        {
            presentation.UseTrackSource(&trackSource);
            // Only a note: the text plays, as it should.
            WarnIfTrackFilesDiffer(trackSource, morv::Severity::Info);
        }
        else if (!watching)
        {
            Log(morv::Severity::Error) << tracksPath << " does not compile; nothing is "
                                       << (capture ? "captured" : "played");
            Shutdown(presentation, stream);
            return 1;
        }
        else
            Log(morv::Severity::Warning) << "the track files play until " << tracksPath << " compiles";
    }
    // Build names bound tracks without keys among its other warnings.
    presentation.Build(demo, clock);
    if (StoppedWhileLoading(presentation, stream))
        return StopSignalExitStatus();
    // A shader that does not compile draws a wrong picture. A live run for an
    // author keeps going (the fix is a save away); any other run stops.
    if (!options.watch && !options.author)
    {
        const std::vector<std::string> broken = UncompiledShaders(demo);
        for (const std::string &name : broken)
            Log(morv::Severity::Error) << "data/" << name << " does not compile (its compiler's lines are above)";
        if (!broken.empty())
        {
            Log(morv::Severity::Error) << (capture ? "nothing is captured" : "nothing is played");
            Shutdown(presentation, stream);
            return 1;
        }
    }

    const std::vector<std::string> findings = heard ? heard->Take() : std::vector<std::string>();
    heard.reset();

    int status = 0;
    if (capture)
    {
        std::unique_ptr<Hud> hud;
        if (options.hud)
        {
            hud = std::make_unique<Hud>(Engine::gGraphicsDevice, options.width, options.height);
            hud->SetState(HudState{1.0 / options.fps, false, -1.0, -1.0, {}});
            presentation.SetOverlay(hud.get());
        }
        // Frames from a later start are those of a capture from 0.
        presentation.PreRoll(static_cast<double>(plan.firstFrame) / plan.fps, plan.fps);
        status = RunCapture(presentation, plan);
        presentation.SetOverlay(nullptr);
    }
    else if (editor && !StartEditor(*editor, options, trackSource.path))
        status = 1;
    else
        PlayLoop(presentation, clock, options, trackSource, authorTracks, textures, findings, editor.get());
    // The editor's port closes with the window; the waveform's measure ends
    // before the device goes.
    if (editor && editor->server)
        editor->server->Stop();
    if (editor)
        editor->levels.Stop();

    Shutdown(presentation, stream);
    return StopSignal() != 0 ? StopSignalExitStatus() : status;
}

} // namespace kelvane
