/*
 * Gathers what a run directory's show consists of, reading the files as the player reads them.
 * ReadShowOutline reads the demo description for tempo, soundtrack, tracks' text and scene list,
 * then the trigger list, then the tracks. The tracks come from the named text when one is accepted
 * and from the compiled track files otherwise. Refused files go to problems and milder remarks to
 * notes; the outline is still returned with whatever could be read. The tracks are sorted by name,
 * whichever source they came from.
 */
#include "ShowOutline.h"

#include "CompiledTracks.h"
#include "TrackText.h"

#include <morv/Configuration.h>
#include <morv/FileAccess.h>

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace
{

// A file the show names, read as the player reads it: inside data/, a
// regular file, no larger than a data file may be. Empty when it is not
// there; a problem line when it is there but refused.
std::string ReadShowFile(const std::filesystem::path &data, const std::string &name, std::vector<std::string> &problems)
{
    std::string bytes, problem;
    if (morv::ReadFileBelow(data.string(), name, bytes, morv::kMaxDataFileBytes, problem))
        return bytes;
    // Only a problem other than strerror(ENOENT) is reported, so a file that is simply absent
    // gives an empty string without a problem line.
    if (problem != std::strerror(ENOENT))
        problems.push_back((data / name).string() + " " +
                           (problem.compare(0, 3, "is ") == 0 || problem.compare(0, 6, "leads ") == 0
                                ? problem
                                : "cannot be read: " + problem) +
                           "; not read");
    return std::string();
}

std::string StringValue(const morv::Configuration &store, const std::string &key)
{
    // An absent key and a key of another type both give an empty string.
    if (!store.Has(key))
        return "";
    morv::TypedValue value = store.Get(key);
    return value.GetType() == morv::TypedValue::String ? value.AsString() : "";
}

// The soundtrack's length, from a descriptor opened as the player opens its
// files: never outside data/, never a FIFO or device.
double SoundtrackSeconds(const std::filesystem::path &data, const std::string &name, std::vector<std::string> &problems)
{
    const std::string path = (data / name).string();
    const std::string outside = morv::PathOutsideRoot(data.string(), name);
    std::string problem;
    // A name leading outside data/ is never opened; only when PathOutsideRoot returns empty is the
    // file opened.
    std::FILE *stream = outside.empty() ? morv::OpenRegularFile(path, problem) : nullptr;
    if (!outside.empty())
        problem = "leads outside " + data.string() + " (" + outside + ")";
    if (stream == nullptr)
    {
        if (!problem.empty())
            problems.push_back("soundtrack " + path + " " +
                               (outside.empty() && problem.compare(0, 3, "is ") != 0 ? "cannot be read: " : "") +
                               problem + "; not read");
        return 0.0;
    }
    SF_INFO info = {};
    // libsndfile reads through the descriptor that was already checked; SF_FALSE leaves closing it
    // to the fclose below.
    SNDFILE *file = sf_open_fd(fileno(stream), SFM_READ, &info, SF_FALSE);
    double seconds = 0.0;
    if (file != nullptr)
    {
        // Length is frames over rate: 2646000 frames at 44100 Hz is 60 s. A file libsndfile cannot
        // open, or one with no rate, gives 0.
        seconds = info.samplerate > 0 ? static_cast<double>(info.frames) / info.samplerate : 0.0;
        sf_close(file);
    }
    std::fclose(stream);
    return std::isfinite(seconds) ? seconds : 0.0;
}

// The tracks of the text the demo description names, as the player compiles them.
void ReadTrackText(const std::filesystem::path &run, ShowOutline &show, std::vector<std::string> &problems)
{
    // tracksText carries the "data/" prefix, so substr(5) gives the name below data/ again for
    // ReadFileBelow.
    const std::string path = (run / show.tracksText).string();
    std::string text, problem;
    if (!morv::ReadFileBelow((run / "data").string(), show.tracksText.substr(5), text, morv::kMaxDataFileBytes,
                             problem))
    {
        problems.push_back(path + ": cannot read the tracks: " + problem);
        show.tracksTextBroken = true;
        return;
    }
    std::vector<std::string> errors;
    std::vector<TextTrack> tracks = ParseTrackText(text, errors);
    for (const std::string &error : errors)
        problems.push_back(path + ":" + error);
    // Any error drops all of the text's tracks, so a broken text shows no tracks at all rather
    // than some of them.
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
    // Rejected files still become tracks, with their problem and no keys, so they appear in the
    // outline.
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

    // A missing or empty description leaves tempo, soundtrack, tracks' text and scenes at their
    // defaults.
    std::string text = ReadShowFile(data, "kelvane.demo", problems);
    if (!text.empty())
    {
        const morv::Configuration demo(text);
        // Only a positive, finite float tempo is taken; anything else leaves tempo and tempoKnown
        // untouched.
        if (demo.Has("tempo") && demo.Get("tempo").GetType() == morv::TypedValue::Float &&
            demo.Get("tempo").AsFloat() > 0.0f && std::isfinite(demo.Get("tempo").AsFloat()))
        {
            show.tempo = demo.Get("tempo").AsFloat();
            show.tempoKnown = true;
        }
        const std::string soundtrack = StringValue(demo, "soundtrack");
        if (!soundtrack.empty())
            show.soundtrackSeconds = SoundtrackSeconds(data, soundtrack, problems);
        const std::string named = TrackTextOfDemo(demo);
        std::error_code error;
        // A named text has three outcomes: outside data/ is a problem, absent is a note, and only
        // a present one sets tracksText. In the first two cases the track files are read instead.
        const std::string outside = named.empty() ? std::string() : morv::PathOutsideRoot(data.string(), named);
        if (!outside.empty())
            problems.push_back("\"kelvane.demo\" names the tracks' text \"" + named + "\", outside " + data.string() +
                               " (" + outside + "); not read, the track files are shown");
        else if (!named.empty() && !std::filesystem::exists(data / named, error))
            notes.push_back("\"kelvane.demo\" names the tracks' text \"" + named +
                            "\", which is not in data/; the track files are shown");
        else if (!named.empty())
            show.tracksText = "data/" + named;
        const std::string scenes = StringValue(demo, "scenes");
        // An empty scenes name reads nothing, rather than data/ itself.
        const std::string scenesText = scenes.empty() ? std::string() : ReadShowFile(data, scenes, problems);
        if (!scenesText.empty())
        {
            const morv::Configuration list(scenesText);
            // Each scenes.* entry is one scene, in the order ListKeys gives; a non-string entry
            // adds an empty name.
            for (const std::string &key : list.ListKeys("scenes.*"))
                show.scenes.push_back(StringValue(list, key));
        }
    }

    text = ReadShowFile(data, "kelvane.triggers", problems);
    if (!text.empty())
    {
        const morv::Configuration triggers(text);
        // Each triggers.* entry names a trigger whose time is the float under name.time; entries
        // with no name or no float time are skipped.
        for (const std::string &key : triggers.ListKeys("triggers.*"))
        {
            const std::string name = StringValue(triggers, key);
            const std::string timeKey = name + ".time";
            if (name.empty() || !triggers.Has(timeKey) || triggers.Get(timeKey).GetType() != morv::TypedValue::Float)
                continue;
            show.triggers.push_back({name, triggers.Get(timeKey).AsFloat()});
        }
    }

    // The tracks come from one source only: a broken text leaves tracksText set, so it yields no
    // tracks rather than falling back to the files.
    if (!show.tracksText.empty())
        ReadTrackText(run, show, problems);
    else
        ReadTrackFiles(runDirectory, show, problems);
    // Sorting puts the text's tracks in the same name order as the files, which come out of a map.
    std::sort(show.tracks.begin(), show.tracks.end(),
              [](const ShowOutline::Track &a, const ShowOutline::Track &b) { return a.name < b.name; });
    return show;
}
