// Kelvane: plays the presentation in ./data, locked to its soundtrack.
#include "CommandLine.h"
#include "RunDemo.h"
#include "SetupDialog.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <sys/stat.h>

namespace
{

// Capturing into a directory of frames creates the directory first.
bool PrepareCaptureDirectory(const std::string &path)
{
    if (path.empty() || path.back() != '/')
        return true;
    std::string partial;
    for (size_t i = 0; i < path.size(); ++i)
    {
        partial += path[i];
        if (path[i] == '/' && partial.size() > 1 && mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST)
        {
            std::cerr << "Kelvane: cannot create \"" << partial << "\": " << std::strerror(errno) << "\n";
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    PlayerOptions options;
    std::string error;
    if (!ParseCommandLine(argc, argv, options, error))
    {
        std::cerr << "Kelvane: " << error << "\n" << UsageText("Kelvane");
        return 2;
    }
    if (options.help)
    {
        std::cout << UsageText("Kelvane");
        return 0;
    }

    if (options.showDialog)
    {
        VideoSettings settings;
        switch (ShowSetupDialog(settings))
        {
        case SetupResult::Cancel:
            return -1;
        case SetupResult::Unavailable:
            return 1;
        case SetupResult::Run:
            break;
        }
        options.width = settings.width;
        options.height = settings.height;
        options.fullscreen = settings.windowed == 0;
    }
    if (!PrepareCaptureDirectory(options.capturePath))
        return 1;
    return RunDemo(options);
}
