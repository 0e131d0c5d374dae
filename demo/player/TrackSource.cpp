#include "TrackSource.h"

#include "CompiledTracks.h"
#include "PlayerLog.h"
#include "TrackText.h"
#include "scene/DataText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace kelvane
{

bool CompileTrackSource(const std::string &path, TrackSource &source, std::vector<std::string> &errors)
{
    // A text below data/ is a file the show names: it stays inside data/.
    // Either way a FIFO or device is refused, not waited on, and a file too
    // large for a tracks' text is refused before it is read.
    std::string text, problem;
    if (!ReadDataText(path, text, problem))
    {
        errors.push_back(path + ": cannot read the tracks: " + problem);
        return false;
    }
    const std::string binary = FindNonTextByte(text);
    if (!binary.empty())
    {
        errors.push_back(path + ": not a text file (" + binary + ")");
        return false;
    }

    std::vector<std::string> problems;
    const std::vector<TextTrack> tracks = ParseTrackText(text, problems);
    for (const std::string &problem : problems)
        errors.push_back(path + ":" + problem);
    if (!problems.empty())
        return false;

    TrackSource compiled;
    compiled.path = path;
    compiled.usable = true;
    for (const TextTrack &track : tracks)
    {
        compiled.keys[track.name] = track.keys;
        compiled.lines[track.name] = track.line;
    }
    source = std::move(compiled);
    return true;
}

bool CompileTrackSourceLoudly(const std::string &path, TrackSource &source)
{
    std::vector<std::string> errors;
    const bool compiled = CompileTrackSource(path, source, errors);
    for (const std::string &error : errors)
        Log(morv::Severity::Error) << error;
    return compiled;
}

std::string ChooseTrackText(const std::string &option, const morv::Configuration &demo, bool keepMissing)
{
    if (!option.empty())
        return option;
    const std::string named = TrackTextOfDemo(demo);
    if (named.empty() || !StaysInData(named, "tracks", "\"kelvane.demo\""))
        return std::string();
    const std::string path = "data/" + named;
    // Anything but a missing file is the text's to report when it is compiled.
    struct stat info;
    if (keepMissing || stat(path.c_str(), &info) == 0 || errno != ENOENT)
        return path;
    Log(morv::Severity::Warning) << "\"kelvane.demo\" names the tracks' text \"" << named
                                 << "\", which is not in ./data; the track files play";
    return std::string();
}

bool WarnIfTrackFilesDiffer(const TrackSource &source, morv::Severity severity)
{
    std::string error;
    const std::map<std::string, CompiledTrackFile> files = ReadCompiledTrackFiles(".", error);
    // Without track files there is nothing stale to mistake for the show.
    if (files.empty())
        return false;
    const std::string difference = FirstTrackDifference(source.keys, files);
    if (difference.empty())
        return false;
    Log(severity) << "the track files beside the player differ from " << source.path << ", first at " << difference
                  << "; " << source.path << " plays, not the files (\"synctrack compile --prune " << source.path
                  << " .\" makes them match it)";
    return true;
}

} // namespace kelvane
