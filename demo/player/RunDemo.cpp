#include "RunDemo.h"

#include "AuthorMarker.h"
#include "CaptureLoop.h"
#include "EditorLink.h"
#include "EditorServer.h"
#include "EngineSession.h"
#include "Hud.h"
#include "LiveReload.h"
#include "LoadedShow.h"
#include "SoundtrackLevels.h"
#include "OpenInBrowser.h"
#include "PlayerLog.h"
#include "ScopedEnvironment.h"
#include "Presentation.h"
#include "StopSignals.h"
#include "TrackSource.h"
#include "Transport.h"
#include "scene/TextureShelf.h"
#include "sync/Timeline.h"

#include <chrono>
#include <memory>
#include <vector>

#include <morv/Audio.h>
#include <morv/Engine.h>
#include <morv/Gpu.h>
#include <morv/Log.h>
#include <morv/Platform.h>

using namespace morv;

namespace kelvane
{

namespace
{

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

// Plays the loaded show in the window until the music ends, Escape or the
// window closes, with the key editor when asked; the process status.
int PlayShow(LoadedShow &show, const PlayerOptions &options)
{
    std::unique_ptr<EditorSession> editor;
    if (options.editor)
    {
        editor = std::make_unique<EditorSession>();
        editor->soundtrack = std::move(show.soundtrackBytes);
        if (!StartEditor(*editor, options, show.trackSource.path))
            return 1;
    }
    PlayLoop(show.presentation, show.Clock(), options, show.trackSource, show.authorTracks, show.textures,
             show.findings, editor.get());
    // The editor's port closes with the window.
    return 0;
}

// Renders the loaded show's capture plan; the process status.
int CaptureShow(LoadedShow &show, const PlayerOptions &options)
{
    Presentation &presentation = show.presentation;
    std::unique_ptr<Hud> hud;
    if (options.hud)
    {
        hud = std::make_unique<Hud>(Engine::gGraphicsDevice, options.width, options.height);
        hud->SetState(HudState{1.0 / options.fps, false, -1.0, -1.0, {}});
        presentation.SetOverlay(hud.get());
    }
    // Frames from a later start are those of a capture from 0.
    presentation.PreRoll(static_cast<double>(show.plan.firstFrame) / show.plan.fps, show.plan.fps);
    const int status = RunCapture(presentation, show.plan);
    presentation.SetOverlay(nullptr);
    return status;
}

// Starts the engine and opens the window, unseen for a capture beside an
// author's window; false, said why, when either cannot be done.
bool StartEngine(EngineSession &session, const PlayerOptions &options, bool capture)
{
    if (!session.Initialize(options.pluginDirectories))
    {
        // A platform that is there but cannot start has no window to give.
        if (Engine::gPlatform != nullptr)
            Log(morv::Severity::Error) << "no window with an OpenGL 4.4 device could be opened";
        return false;
    }
    // Beside an author's window a capture renders unseen, leaving the keys to the author.
    std::unique_ptr<ScopedEnvironment> hidden;
    if (capture && AuthorWindowOpen())
    {
        hidden = std::make_unique<ScopedEnvironment>("MORV_HIDDEN_WINDOW", "1");
        Log(morv::Severity::Info) << "an author's window shows this run directory: the capture renders in a "
                                     "window that is never shown";
    }
    // A capture plays nothing: its soundtrack gives the length and is muxed by ffmpeg.
    if (!session.CreateContext(options.width, options.height, options.fullscreen, !capture))
    {
        Log(morv::Severity::Error) << "no window with an OpenGL 4.4 device could be opened";
        return false;
    }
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

    // Before the show, so that everything the show holds of the plug-ins is
    // released before the engine terminates.
    EngineSession session;
    if (!StartEngine(session, options, capture))
        return 1;
    LoadedShow show;
    int status = 0;
    if (!LoadShow(options, request, format, show, status))
        return status;
    status = capture ? CaptureShow(show, options) : PlayShow(show, options);
    return StopSignal() != 0 ? StopSignalExitStatus() : status;
}

} // namespace kelvane
