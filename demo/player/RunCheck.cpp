#include "RunCheck.h"

#include "ClockStreams.h"
#include "EngineSession.h"
#include "LoadedShow.h"
#include "PlayerLog.h"
#include "PluginSearch.h"
#include "Presentation.h"
#include "ScopedEnvironment.h"
#include "ShowFiles.h"
#include "TrackSource.h"
#include "scene/DataText.h"
#include "scene/PluginPtr.h"
#include "sync/Timeline.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <morv/Audio.h>
#include <morv/Cache.h>
#include <morv/Configuration.h>
#include <morv/Engine.h>
#include <morv/Platform.h>

using namespace morv;

namespace kelvane
{

namespace
{

// Takes the log's lines while it lives, in place of the sink in use before:
// written to a stream and counted, or (without one) held to be shown later.
class LogCollector : public ILogSink
{
public:
    explicit LogCollector(std::ostream *out = nullptr) : out_(out), previous_(log::SetSink(this)) {}
    ~LogCollector() override { log::SetSink(previous_); }
    LogCollector(const LogCollector &) = delete;
    LogCollector &operator=(const LogCollector &) = delete;

    void Write(Severity severity, const char *component, const std::string &text) override
    {
        if (out_ != nullptr)
            *out_ << log::Format(component, text) << '\n';
        else
            held_.push_back({severity, component, text});
        ++lines_;
    }
    int Lines() const { return lines_; }

    struct Line
    {
        Severity severity;
        std::string component;
        std::string text;
    };
    const std::vector<Line> &Held() const { return held_; }

private:
    std::ostream *out_;
    ILogSink *previous_;
    int lines_ = 0;
    std::vector<Line> held_;
};

void CheckSoundtrack(const Configuration &demo)
{
    TypedValue named = demo.Get("soundtrack");
    const std::string name = named.GetType() == TypedValue::String ? named.AsString() : std::string();
    if (name.empty())
    {
        Log(morv::Severity::Warning) << "\"kelvane.demo\" names no soundtrack (\"soundtrack = FILE\")";
        return;
    }
    const PluginPtr<IFile> file(Engine::gFilesystem->Open(name));
    const long size = file ? file->Size() : -1;
    PluginPtr<audio::IAudioStream> stream;
    if (file != nullptr && size > 0 && size <= 0x7fffffff && Engine::gAudioDevice != nullptr)
    {
        std::vector<char> bytes(static_cast<size_t>(size));
        const unsigned read = file->ReadAll(bytes.data(), static_cast<unsigned>(size));
        stream.reset(Engine::gAudioDevice->CreateStream(bytes.data(), static_cast<int>(read)));
    }
    if (size < 0)
        Log(morv::Severity::Warning) << "soundtrack \"" << name << "\" not found in ./data";
    else if (size == 0)
        Log(morv::Severity::Warning) << "soundtrack \"" << name << "\" is empty";
    else if (Engine::gAudioDevice != nullptr && (!stream || stream->GetLength() <= 0.0f))
        Log(morv::Severity::Warning) << "soundtrack \"" << name << "\" cannot be played";
}

// Names, as notes, the files below ./data that nothing of the show reads:
// left over from an earlier version of it, or a name misspelt where it is
// used (whose finding is then above).
void NoteUnreadFiles(const Configuration &demo, const std::string &tracksText)
{
    namespace fs = std::filesystem;
    std::set<std::string> read;
    for (const std::string &name : ShowFileNames(demo))
        read.insert(fs::path(name).lexically_normal().generic_string());
    read.insert("loader.png");
    TypedValue soundtrack = demo.Get("soundtrack");
    if (soundtrack.GetType() == TypedValue::String)
        read.insert(fs::path(soundtrack.AsString()).lexically_normal().generic_string());
    if (tracksText.compare(0, 5, "data/") == 0)
        read.insert(fs::path(tracksText.substr(5)).lexically_normal().generic_string());
    std::vector<std::string> unread;
    std::error_code error;
    for (fs::recursive_directory_iterator entry("data", fs::directory_options::none, error), end;
         !error && entry != end; entry.increment(error))
    {
        const std::string name = entry->path().filename().string();
        // Hidden files are an editor's or the system's own.
        if (!name.empty() && name[0] == '.')
        {
            if (entry->is_directory(error))
                entry.disable_recursion_pending();
            continue;
        }
        if (!entry->is_regular_file(error))
            continue;
        const std::string relative = entry->path().lexically_relative("data").generic_string();
        if (read.count(relative) == 0)
            unread.push_back(relative);
    }
    std::sort(unread.begin(), unread.end());
    for (const std::string &name : unread)
        std::cout << "note: data/" << name << " is never read by the show (nothing names it)\n";
}

} // namespace

int RunCheck(const PlayerOptions &options)
{
    const char *display = std::getenv("DISPLAY");
    const bool windowed = display != nullptr && *display != '\0';

    // Before everything the check makes through the plug-ins, which goes first.
    EngineSession session;
    // Without a display the platform's note that its window system cannot
    // start is expected, and not a finding.
    std::vector<LogCollector::Line> startup;
    bool started = false;
    {
        LogCollector quiet;
        started = session.Initialize(options.pluginDirectories);
        startup = quiet.Held();
    }
    if (Engine::gPlatform == nullptr || Engine::gFilesystem == nullptr)
    {
        for (const LogCollector::Line &line : startup)
            log::Write(line.severity, line.component.c_str(), line.text);
        Log(morv::Severity::Error) << "cannot check: the platform plug-in did not start";
        return 1;
    }
    // What loading the plug-ins said of the files in plugins/ (one that is no
    // plug-in, a broken loader) concerns the run directory: findings, as in a play.
    std::vector<LogCollector::Line> pluginLines;
    for (const LogCollector::Line &line : startup)
    {
        if (line.component == "morv" && line.severity >= morv::Severity::Warning)
            pluginLines.push_back(line);
    }
    // A platform that did not start has no window to give.
    if (windowed && started)
    {
        LogCollector quiet;
        // Shaders are compiled in a window that never shows.
        ScopedEnvironment hidden("MORV_HIDDEN_WINDOW", "1");
        session.CreateContext(64, 64, false, true);
        startup.insert(startup.end(), quiet.Held().begin(), quiet.Held().end());
    }

    std::cout << "Kelvane --check: checking the run directory";
    if (!options.tracksPath.empty())
        std::cout << " with the tracks of " << options.tracksPath;
    std::cout << "\n";
    // What the platform says of the machine (no sound card, ...) concerns no
    // file of the show; it matters only when there is no device to compile on.
    if (windowed && Engine::gGraphicsDevice == nullptr)
    {
        for (const LogCollector::Line &line : startup)
            std::cout << "note: " << log::Format(line.component.c_str(), line.text) << "\n";
    }
    if (Engine::gGraphicsDevice == nullptr)
        std::cout << "note: " << (windowed ? "no OpenGL device could be opened" : "no display")
                  << "; shaders are looked for but not compiled\n";
    std::cout.flush();

    int findings = static_cast<int>(pluginLines.size());
    for (const LogCollector::Line &line : pluginLines)
        std::cout << log::Format(line.component.c_str(), line.text) << "\n";
    // A show's own plug-ins are native code that would run with the user's
    // rights: named, never loaded here.
    for (const std::string &file : ShowPluginFiles())
    {
        std::cout << log::Format("Kelvane", "this show carries native code: " + file +
                                                " (not loaded; only --load-show-plugins runs it)")
                  << "\n";
        ++findings;
    }
    {
        LogCollector findingsLog(&std::cout);
        const Configuration demo = ReadDemo();
        if (demo.Count("") > 0)
        {
            CheckSoundtrack(demo);
            for (const std::string &shader : PlayerShaderNames())
            {
                if (!Engine::gFilesystem->Exists(shader))
                    Log(morv::Severity::Warning) << "shader \"" << shader << "\" is not in ./data";
            }

            // The tracks a run would play, and whether stale track files lie beside them.
            TrackSource source;
            source.path = ChooseTrackText(options.tracksPath, demo, false);
            if (!source.path.empty() && CompileTrackSourceLoudly(source.path, source))
                WarnIfTrackFilesDiffer(source, morv::Severity::Warning);
            SilentClockStream clock;
            Presentation presentation;
            if (!source.path.empty())
                presentation.UseTrackSource(&source);
            presentation.Build(demo, &clock);
            // The first frame of a run reads every bound track (track files a
            // show without a text plays): what it would say of them is said here.
            if (Timeline *timeline = presentation.GetTimeline())
                timeline->UpdateBindings(0.0f);
            findings += findingsLog.Lines();
            NoteUnreadFiles(demo, source.path);
        }
        else
            findings += findingsLog.Lines();
    }
    std::cout << "Kelvane --check: "
              << (findings == 0 ? std::string("no findings")
                                : std::to_string(findings) + (findings == 1 ? " finding" : " findings"))
              << "\n";
    return findings == 0 ? 0 : 1;
}

} // namespace kelvane
