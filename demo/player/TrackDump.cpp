/*
 * Reads every compiled track file in the directory, formats each one the player accepts as text in
 * the map's key order, and adds any directory error and each rejected file's problem to problems.
 */
#include "TrackDump.h"

#include "CompiledTracks.h"
#include "TrackText.h"

namespace kelvane
{

std::string DumpTrackFiles(const std::string &directory, std::vector<std::string> &problems)
{
    std::string error;
    const std::map<std::string, CompiledTrackFile> files = ReadCompiledTrackFiles(directory, error);
    // A directory error does not stop the dump: whatever files came back are still written out.
    if (!error.empty())
        problems.push_back(error);
    std::string text;
    for (const auto &entry : files)
    {
        if (!entry.second.problem.empty())
        {
            problems.push_back("track file \"" + entry.second.file + "\" left out: " + entry.second.problem);
            continue;
        }
        // A newline goes only between tracks, never before the first one.
        text += (text.empty() ? "" : "\n") + FormatTrackText(entry.first, entry.second.keys);
    }
    return text;
}

} // namespace kelvane
