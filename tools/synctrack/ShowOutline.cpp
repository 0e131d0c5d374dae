#include "ShowOutline.h"

#include "sync/TrackFile.h"
#include "sync/TrackName.h"
#include "sync/TrackStore.h"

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

} // namespace

ShowOutline ReadShowOutline(const std::string &runDirectory, std::vector<std::string> &problems)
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

    const std::string base = TrackStore().Base();
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(run, error))
    {
        ShowOutline::Track track;
        if (!DecodeTrackFileName(base, entry.path().filename().string(), track.name) || !entry.is_regular_file(error))
            continue;
        std::string bytes;
        if (!ReadSmallFile(entry.path(), bytes))
            track.problem = "cannot be read";
        else if (!ReadTrackFile(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), track.keys,
                                track.problem))
            track.keys.clear();
        if (!track.problem.empty())
            problems.push_back("track file \"" + entry.path().filename().string() + "\" rejected: " + track.problem);
        show.tracks.push_back(std::move(track));
    }
    if (error)
        problems.push_back("cannot list \"" + runDirectory + "\": " + error.message());
    std::sort(show.tracks.begin(), show.tracks.end(),
              [](const ShowOutline::Track &a, const ShowOutline::Track &b) { return a.name < b.name; });
    return show;
}
