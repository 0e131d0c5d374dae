#include "LoadedShow.h"

#include "CompiledTracks.h"
#include "FindingsLog.h"
#include "PlayerLog.h"
#include "ShowFiles.h"
#include "StopSignals.h"
#include "scene/DataText.h"
#include "../../tools/common/OptionErrors.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <sstream>

#include <morv/Cache.h>
#include <morv/Configuration.h>
#include <morv/Engine.h>
#include <morv/FileAccess.h>
#include <morv/Gpu.h>
#include <morv/Platform.h>

using namespace morv;

namespace kelvane
{

namespace
{

// The soundtrack as a stream, or null with one line saying why. keep: the
// file's bytes are kept there when given (for the key editor's waveform).
PluginPtr<audio::IAudioStream> LoadSoundtrack(const std::string &name, std::vector<char> *keep)
{
    if (name.empty())
    {
        Log(morv::Severity::Warning) << "\"kelvane.demo\" names no soundtrack; playing on a silent clock";
        return nullptr;
    }
    if (!StaysInData(name, "soundtrack", "\"kelvane.demo\""))
        return nullptr;
    const PluginPtr<IFile> file(Engine::gFilesystem ? Engine::gFilesystem->Open(name) : nullptr);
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
        return nullptr;
    }
    PluginPtr<audio::IAudioStream> stream;
    if (size > 0 && Engine::gAudioDevice != nullptr)
    {
        try
        {
            std::vector<char> bytes(static_cast<size_t>(size));
            const unsigned read = file->ReadAll(bytes.data(), static_cast<unsigned>(size));
            stream.reset(Engine::gAudioDevice->CreateStream(bytes.data(), static_cast<int>(read)));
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
            return nullptr;
        }
    }
    if (stream == nullptr || stream->GetLength() <= 0.0f)
    {
        Log(morv::Severity::Warning) << "soundtrack \"" << name << "\" cannot be played; playing on a silent clock";
        return nullptr;
    }
    return stream;
}

// A stop signal (Ctrl+C, kill) while the show loads ends the run at once,
// said in one line, instead of after the loading.
bool StoppedWhileLoading(int &status)
{
    if (StopSignal() == 0)
        return false;
    Log(morv::Severity::Warning) << "stopped by signal " << StopSignal() << " while loading; nothing is played";
    status = StopSignalExitStatus();
    return true;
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

// The soundtrack's name from the demo description; empty when it names none.
std::string SoundtrackName(const Configuration &demo)
{
    TypedValue value = demo.Get("soundtrack");
    return value.GetType() == TypedValue::String ? value.AsString() : std::string();
}

} // namespace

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

// The demo description, read as the player reads it; empty when unusable (said why).
morv::Configuration ReadDemo()
{
    const std::string text = Engine::gCache->LoadString("kelvane.demo");
    const std::string problem = DataTextProblem(text);
    morv::Configuration demo(problem.empty() ? text : std::string());
    if (demo.Count("") == 0)
    {
        if (problem.empty())
            Log(morv::Severity::Error) << "\"kelvane.demo\" is missing or empty in ./data; nothing to play";
        else
            Log(morv::Severity::Error) << "\"kelvane.demo\" " << problem << "; nothing to play";
    }
    return demo;
}

bool LoadShow(const PlayerOptions &options, const CaptureRequest &request, const CaptureFormat &format,
              LoadedShow &show, int &status)
{
    const bool capture = !request.output.empty() || !request.stills.empty();
    Presentation &presentation = show.presentation;
    presentation.UseTextureShelf(&show.textures);
    presentation.UseFrameSize(options.width, options.height);
    if (capture)
        presentation.UseFixedStep(1.0f / static_cast<float>(options.fps), kParticleSeed);
    else
        presentation.UseParticleSeed(kParticleSeed);
    // What loading and building the show logs is what the author's overlay
    // and the key editor show until a reload finds anew.
    const auto heard = capture ? nullptr : std::make_unique<FindingsLog>();
    presentation.BeginLoading();

    status = 1;
    const Configuration demo = ReadDemo();
    if (demo.Count("") == 0)
        return false;
    const std::string soundtrack = SoundtrackName(demo);
    show.stream = LoadSoundtrack(soundtrack, options.editor ? &show.soundtrackBytes : nullptr);
    if (StoppedWhileLoading(status))
        return false;

    // Only now is the music's length known.
    const float length = show.stream ? show.stream->GetLength() : 0.0f;
    // A wrong command line, captured or not: a capture from the very end would have nothing to write.
    if (length > 0.0f && (capture ? options.from >= length : options.from > length))
    {
        std::ostringstream reason;
        reason << "--from " << options.from << " lies beyond the end of the music (" << length << " s)";
        status = UsageError("Kelvane", reason.str());
        return false;
    }

    if (capture && !PlanCapture(request, format, length, show.stream ? "data/" + soundtrack : std::string(), show.plan))
        return false;

    // Every mode plays the tracks' text that the demo description names; a
    // run that watches may see a missing one appear.
    const bool watching = options.watch || options.author;
    const std::string tracksPath = ChooseTrackText(options.tracksPath, demo, watching);
    const std::string namedTracks = TrackTextOfDemo(demo);
    // Author mode takes up the named text only where a run would read it: inside data/.
    show.authorTracks = namedTracks.empty() || !morv::PathOutsideRoot("data", namedTracks).empty()
                            ? std::string()
                            : "data/" + namedTracks;
    TrackSource &trackSource = show.trackSource;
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
            return false;
        }
        else
            Log(morv::Severity::Warning) << "the track files play until " << tracksPath << " compiles";
    }
    // Build names bound tracks without keys among its other warnings.
    presentation.Build(demo, show.Clock());
    if (StoppedWhileLoading(status))
        return false;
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
            return false;
        }
    }

    if (heard)
        show.findings = heard->Take();
    status = 0;
    return true;
}

} // namespace kelvane
