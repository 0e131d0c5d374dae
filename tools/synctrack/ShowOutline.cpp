#include "ShowOutline.h"

#include "CompiledTracks.h"
#include "TrackText.h"

#include <morv/Configuration.h>

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{

// Data files are small; anything larger is not one of them.
constexpr std::uintmax_t kMaxDataFile = 16u << 20;

bool ReadSmallFile(const std::filesystem::path &path, std::string &bytes)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error) || std::filesystem::file_size(path, error) > kMaxDataFile)
        return false;
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::string StringValue(const morv::Configuration &store, const std::string &key)
{
    if (!store.Has(key))
        return "";
    morv::TypedValue value = store.Get(key);
    return value.GetType() == morv::TypedValue::String ? value.AsString() : "";
}

double SoundtrackSeconds(const std::filesystem::path &path)
{
    SF_INFO info = {};
    SNDFILE *file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return 0.0;
    sf_close(file);
    return info.samplerate > 0 ? static_cast<double>(info.frames) / info.samplerate : 0.0;
}

// The tracks of the text the demo description names, as the player compiles them.
void ReadTrackText(const std::filesystem::path &run, ShowOutline &show, std::vector<std::string> &problems)
{
    const std::string path = (run / show.tracksText).string();
    std::string text;
    if (!ReadSmallFile(run / show.tracksText, text))
    {
        problems.push_back(path + ": cannot read the tracks");
        show.tracksTextBroken = true;
        return;
    }
    std::vector<std::string> errors;
    std::vector<TextTrack> tracks = ParseTrackText(text, errors);
    for (const std::string &error : errors)
        problems.push_back(path + ":" + error);
    if (!errors.empty())
    {
        show.tracksTextBroken = true;
        show.tracksTextError = "line " + errors.front();
        return;
    }
    for (TextTrack &compiled : tracks)
    {
        ShowOutline::Track track;
        track.name = std::move(compiled.name);
        track.keys = std::move(compiled.keys);
        show.tracks.push_back(std::move(track));
    }
}

// The compiled track files beside the player.
void ReadTrackFiles(const std::string &runDirectory, ShowOutline &show, std::vector<std::string> &problems)
{
    std::string error;
    for (auto &[name, file] : ReadCompiledTrackFiles(runDirectory, error))
    {
        ShowOutline::Track track;
        track.name = name;
        track.keys = std::move(file.keys);
        track.problem = file.problem;
        if (!track.problem.empty())
            problems.push_back("track file \"" + file.file + "\" rejected: " + track.problem);
        show.tracks.push_back(std::move(track));
    }
    if (!error.empty())
        problems.push_back("cannot list \"" + runDirectory + "\": " + error);
}

} // namespace

ShowOutline ReadShowOutline(const std::string &runDirectory, std::vector<std::string> &problems,
                            std::vector<std::string> &notes)
{
    ShowOutline show;
    const std::filesystem::path run(runDirectory);
    const std::filesystem::path data = run / "data";

    std::string text;
    if (ReadSmallFile(data / "kelvane.demo", text))
    {
        const morv::Configuration demo(text);
        if (demo.Has("tempo") && demo.Get("tempo").GetType() == morv::TypedValue::Float &&
            demo.Get("tempo").AsFloat() > 0.0f)
        {
            show.tempo = demo.Get("tempo").AsFloat();
            show.tempoKnown = true;
        }
        const std::string soundtrack = StringValue(demo, "soundtrack");
        if (!soundtrack.empty())
            show.soundtrackSeconds = SoundtrackSeconds(data / soundtrack);
        const std::string named = TrackTextOfDemo(demo);
        std::error_code error;
        if (!named.empty() && !std::filesystem::exists(data / named, error))
            notes.push_back("\"kelvane.demo\" names the tracks' text \"" + named +
                            "\", which is not in data/; the track files are shown");
        else if (!named.empty())
            show.tracksText = "data/" + named;
        const std::string scenes = StringValue(demo, "scenes");
        std::string scenesText;
        if (!scenes.empty() && ReadSmallFile(data / scenes, scenesText))
        {
            const morv::Configuration list(scenesText);
            for (const std::string &key : list.ListKeys("scenes.*"))
                show.scenes.push_back(StringValue(list, key));
        }
    }

    text.clear();
    if (ReadSmallFile(data / "kelvane.triggers", text))
    {
        const morv::Configuration triggers(text);
        for (const std::string &key : triggers.ListKeys("triggers.*"))
        {
            const std::string name = StringValue(triggers, key);
            const std::string timeKey = name + ".time";
            if (name.empty() || !triggers.Has(timeKey) || triggers.Get(timeKey).GetType() != morv::TypedValue::Float)
                continue;
            show.triggers.push_back({name, triggers.Get(timeKey).AsFloat()});
        }
    }

    if (!show.tracksText.empty())
        ReadTrackText(run, show, problems);
    else
        ReadTrackFiles(runDirectory, show, problems);
    std::sort(show.tracks.begin(), show.tracks.end(),
              [](const ShowOutline::Track &a, const ShowOutline::Track &b) { return a.name < b.name; });
    return show;
}
