#include "TrackCheck.h"

#include "sync/Timeline.h"
#include "sync/TrackName.h"

#include <filesystem>
#include <iostream>
#include <system_error>

int ReportTracksWithoutFiles(Timeline &timeline)
{
    int missing = 0;
    for (const std::string &name : timeline.BoundNames())
    {
        std::string path;
        // A name too long for a file name is named when the track is loaded.
        if (!TrackFileName(timeline.Store().Base(), name, path))
            continue;
        std::error_code error;
        if (std::filesystem::exists(path, error))
            continue;
        std::cerr << "Kelvane: no track file for \"" << name << "\" (" << path << "); it reads 0\n";
        ++missing;
    }
    return missing;
}
